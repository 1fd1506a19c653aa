// Binary bookmark files: the whole input is the file. Any input either loads or is refused with
// the library's exception; a loaded tree must save and load again.

#include "bookmarks/BookmarkTrees.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
    auto Tree = TCustomTree::New<TBookmarkMenuTree>();
    TMemoryStream Input(QByteArray(reinterpret_cast<const char*>(Data), qsizetype(Size)));
    try {
        Tree->LoadFromStream(&Input);
    } catch (const Exception&) {
        return 0;
    }
    TMemoryStream Output;
    Tree->SaveToStream(&Output);
    Output.SetPosition(0);
    auto Again = TCustomTree::New<TBookmarkMenuTree>();
    Again->LoadFromStream(&Output);
    return 0;
}
