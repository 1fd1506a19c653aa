#pragma once
// A tree whose nodes carry a payload of every field type, shared by the tree tests and the fuzz
// target of the binary load (tests/Common/fixtures/field-tree*.bin are streams of it). Include it
// in one source file of an executable: it defines the classes.

#include "Common/Trees.h"
#include "RUV/RuvClasses.h"

namespace {

// A node with a payload of every field type. Version 2 added the wide string.
class TFieldNode : public TCustomNode {
    WLX_NODE_CLASS(TFieldNode)
    static int32_t ClassVersion() { return 2; }
    static QString ClassTagName() { return QStringLiteral("field"); }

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
        // Streams of version 1 have no wide string.
        if (!Tree() || Tree()->StreamClassVersion(StaticClass()) >= 2)
            W = StreamReadWideString(Stream);
    }
};
WLX_DEFINE_NODE_CLASS(TFieldNode, TCustomNode)

// Class IDs: 0/1 plain container/leaf, 2/3 field container/leaf; others are unknown.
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
            RaiseError(QStringLiteral("NodeFactory"), QStringLiteral("未知のクラスID"));
        }
    }
};
WLX_DEFINE_TREE_CLASS(TFieldTree, TCustomTree)

[[maybe_unused]] const bool FieldTreeRegistered = (RegisterNodeClass<TFieldTree, TFieldNode>(), true);

} // namespace
