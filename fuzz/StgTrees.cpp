// A compound file read from outside bytes (headers.dat): a refused input must raise, never
// crash; what was read is written back out once.
#include "Common/StgTrees.h"

#include <cstddef>
#include <cstdint>

// libgsf's reader leaks the directory entries it made when it meets an entry twice (a loop in a
// damaged directory) and gives up; the reader answers NULL and the tree raises, so only the
// library's own allocations are lost. The leak report is kept for everything else: the
// allocation stacks are taken the slow way, since glib has no frame pointers to follow.
extern "C" const char* __asan_default_options() { return "fast_unwind_on_malloc=0"; }
extern "C" const char* __lsan_default_suppressions() { return "leak:gsf_infile_msole_new\n"; }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
    auto Tree = TCustomTree::New<TStorageTree>();
    try {
        Tree->OpenBytes(QByteArray(reinterpret_cast<const char*>(Data), qsizetype(Size)));
        Tree->SaveToBytes();
    } catch (const std::exception&) {
    }
    Tree->Discard();
    return 0;
}
