// Groups.xml and LastWnd.xml: the whole input is the file. It loads or is refused with the
// library's exception; a tree that loaded must save and load again with as many nodes.

#include "bookmarks/BrowserGroups.h"
#include "fuzz/FuzzSupport.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
    FuzzRun([&] {
        auto Tree = TCustomTree::New<TBrowserGroupTree>();
        Tree->AddFactoryNode();
        TMemoryStream Input(FuzzBytes(Data, Size));
        Tree->LoadFromXMLStream(&Input);
        Tree->AttachFactoryNode();
        TMemoryStream Output;
        Tree->SaveToXMLStream(&Output);
        Output.SetPosition(0);
        auto Again = TCustomTree::New<TBrowserGroupTree>();
        Again->LoadFromXMLStream(&Output);
        if (Again->Count() + 1 != Tree->Count())
            FuzzFault("a saved group tree does not load again");
    });
    return 0;
}
