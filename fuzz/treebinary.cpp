// The binary tree load: the bytes are loaded into a tree that already holds nodes. A refused
// stream must leave that tree as it was; a stream that loads must save back into a stream that
// loads and saves to the same bytes again.

#include "Common/Trees.h"
#include "RUV/RuvClasses.h"
#include "fuzz/FuzzSupport.h"

namespace {

// A node with a payload of every field type; streams of version 1 have no wide string.
class TFieldNode : public TCustomNode {
    WLX_NODE_CLASS(TFieldNode)
    static int32_t ClassVersion() { return 2; }

    uint8_t B = 0;
    bool Flag = false;
    int32_t I = 0;
    double D = 0;
    QByteArray A;
    QString W;

    int32_t GetClassID() const override { return ChildList() ? 2 : 3; }
    void SaveToStream(TStream* Stream) const override
    {
        StreamWriteByte(Stream, B);
        StreamWriteByte(Stream, Flag ? 1 : 0);
        StreamWriteInteger(Stream, I);
        StreamWriteDouble(Stream, D);
        StreamWriteString(Stream, A);
        StreamWriteWideString(Stream, W);
    }
    void LoadFromStream(TStream* Stream) override
    {
        B = StreamReadByte(Stream);
        Flag = StreamReadByte(Stream) != 0;
        I = StreamReadInteger(Stream);
        D = StreamReadDouble(Stream);
        A = StreamReadString(Stream);
        if (!Tree() || Tree()->StreamClassVersion(StaticClass()) >= 2)
            W = StreamReadWideString(Stream);
    }
};
WLX_DEFINE_NODE_CLASS(TFieldNode, TCustomNode)

// Class IDs: 0/1 plain container/leaf, 2/3 field container/leaf; others are refused.
class TFieldTree : public TCustomTree {
    WLX_TREE_CLASS(TFieldTree)
    TCustomNode* NodeFactory(TCustomNode* Parent) override
    {
        switch (CurrentClassID) {
        case 0:
            return TCustomNode::NewContainer(Parent);
        case 1:
            return TCustomNode::NewLeaf(Parent);
        case 2:
            return TCustomNode::NewContainer<TFieldNode>(Parent);
        case 3:
            return TCustomNode::NewLeaf<TFieldNode>(Parent);
        default:
            RaiseError(QStringLiteral("NodeFactory"), QStringLiteral("unknown class ID"));
        }
    }
};
WLX_DEFINE_TREE_CLASS(TFieldTree, TCustomTree)

[[maybe_unused]] const bool FieldTreeRegistered = (RegisterNodeClass<TFieldTree, TFieldNode>(), true);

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
