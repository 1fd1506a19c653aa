// The binary tree load: the bytes are loaded into a tree that already holds nodes. A refused
// stream must leave that tree as it was; a stream that loads must save back into a stream that
// loads and saves to the same bytes again.

#include "Common/Trees.h"
#include "RUV/RuvClasses.h"
#include "fuzz/FuzzSupport.h"
#include "support/FieldTree.h"

namespace {

QByteArray Save(TCustomTree& Tree)
{
    TMemoryStream M;
    Tree.SaveToStream(&M);
    return M.Bytes();
}

void Load(TCustomTree& Tree, const QByteArray& Bytes)
{
    TMemoryStream M(Bytes);
    Tree.LoadFromStream(&M);
}

// A container with a field leaf, and a plain leaf.
void Prefill(TCustomTree& Tree)
{
    Tree.CurrentClassID = 2;
    auto* Top = static_cast<TFieldNode*>(Tree.AddChild(nullptr));
    Top->I = 42;
    Top->W = QStringLiteral("before");
    Tree.CurrentClassID = 3;
    Tree.AddChild(Top);
    Tree.CurrentClassID = 1;
    Tree.AddChild(nullptr);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
    const QByteArray Bytes = FuzzBytes(Data, Size);
    auto Tree = TCustomTree::New<TFieldTree>();
    Prefill(*Tree);
    const QByteArray Before = Save(*Tree);
    bool Loaded = false;
    FuzzRun([&] {
        Load(*Tree, Bytes);
        Loaded = true;
    });
    if (!Loaded) {
        if (Save(*Tree) != Before)
            FuzzFault("a refused stream changed the tree");
        return 0;
    }
    const QByteArray First = Save(*Tree);
    auto Again = TCustomTree::New<TFieldTree>();
    try {
        Load(*Again, First);
    } catch (const Exception& E) {
        FuzzFault(qPrintable(QStringLiteral("a saved tree does not load: ") + E.Message()));
    }
    if (Save(*Again) != First)
        FuzzFault("a saved tree loads into a different tree");
    return 0;
}
