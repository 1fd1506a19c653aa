// Tools.dat, the launcher's tree: the whole input is the file. It either loads or is refused with
// the library's exception, and a refused file leaves the tree that held the previous tools as it
// was; a loaded tree saves into bytes that load again and save to the same bytes.

#include "bookmarks/LaunchMenus.h"
#include "fuzz/FuzzSupport.h"

namespace {

QByteArray Save(TLaunchMenuTree& Tree)
{
    TMemoryStream M;
    Tree.SaveToStream(&M);
    return M.Bytes();
}

void Load(TLaunchMenuTree& Tree, const QByteArray& Bytes)
{
    TMemoryStream M(Bytes);
    Tree.LoadFromStream(&M);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
    auto Tree = TCustomTree::New<TLaunchMenuTree>();
    auto* Item = static_cast<TLaunchItemNode*>(Tree->AddNode(Tree->AddNode(nullptr, ntFolder), ntItem));
    Item->Program = QStringLiteral("/bin/true");
    const QByteArray Before = Save(*Tree);
    bool Loaded = false;
    FuzzRun([&] {
        Load(*Tree, FuzzBytes(Data, Size));
        Loaded = true;
    });
    if (!Loaded) {
        if (Save(*Tree) != Before)
            FuzzFault("a refused Tools.dat changed the tree");
        return 0;
    }
    const QByteArray Saved = Save(*Tree);
    auto Again = TCustomTree::New<TLaunchMenuTree>();
    FuzzRun([&] { Load(*Again, Saved); });
    if (Save(*Again) != Saved)
        FuzzFault("a saved Tools.dat does not load back to the same bytes");
    return 0;
}
