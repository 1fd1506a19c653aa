// XBEL bookmark files: the whole input is the file. Any input either loads or is refused with
// the library's exception; a loaded tree must save again.

#include "bookmarks/BookmarkTrees.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
    auto Tree = TCustomTree::New<TBookmarkMenuTree>();
    TMemoryStream Input(QByteArray(reinterpret_cast<const char*>(Data), qsizetype(Size)));
    try {
        Tree->LoadFromXMLStream(&Input);
    } catch (const Exception&) {
        return 0;
    }
    TMemoryStream Output;
    Tree->SaveToXMLStream(&Output);
    return 0;
}
