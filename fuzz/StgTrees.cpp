// A compound file read from outside bytes (headers.dat): a refused input must raise, never
// crash; what was read is written back out once.
#include "Common/StgTrees.h"

#include <cstddef>
#include <cstdint>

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
