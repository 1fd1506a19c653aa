// MenuExtContext.xml and MenuBrowserTab.xml: the whole input is the file. It reads into a tree
// of bounded size; the tree written again reads back with the same shape.

#include "browser/dialogs/PopupMenuTree.h"
#include "fuzz/FuzzSupport.h"

#include <cstddef>
#include <cstdint>

namespace {
int CountNodes(const PopupMenus::TMenuItemNode& Node)
{
    int N = Node.Count();
    for (int I = 0; I < Node.Count(); ++I)
        N += CountNodes(*Node.Child(I));
    return N;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
    FuzzRun([&] {
        PopupMenus::TMenuItemNode Root;
        PopupMenus::ReadMenuFile(FuzzBytes(Data, Size), Root, {});
        const int Count = CountNodes(Root);
        if (Count > PopupMenus::MaxMenuEntries)
            FuzzFault("a menu file read into more entries than allowed");
        PopupMenus::TMenuItemNode Again;
        PopupMenus::ReadMenuFile(PopupMenus::WriteMenuFile(Root), Again, {});
        if (CountNodes(Again) != Count)
            FuzzFault("a written menu file does not read back whole");
    });
    return 0;
}
