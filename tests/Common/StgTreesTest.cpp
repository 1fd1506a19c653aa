// Storage trees over compound files: nested storages read back sorted without regard to case,
// the refused operations and their texts, element moves and the flags they accept.
#include "Common/StgTrees.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

namespace {

// Gives the text of the Exception that F raises, or a null string when F returns normally, so a
// contains() check on the result fails if nothing was refused. Exceptions of other types pass
// through to the test.
QString MessageOf(const std::function<void()>& F)
{
    try {
        F();
    } catch (const Exception& E) {
        return E.Message();
    }
    return QString();
}

// Lists direct children only, in tree order. The cast is unchecked, so each child of N must be a
// TStorageElementNode.
QStringList Names(TCustomNode* N)
{
    QStringList R;
    for (int I = 0; I < N->ChildCount(); ++I)
        R << static_cast<TStorageElementNode*>(N->Children(I))->Name;
    return R;
}

TEST(StgTrees, NestedStoragesComeBackSortedWithoutRegardToCase)
{
    QTemporaryDir Dir;
    const QString File = Dir.filePath("t.dat");
    {
        // This tree lives only in the inner block, so the checks below read what a second tree
        // loads from the file.
        auto T = TCustomTree::New<TStorageTree>();
        T->Open(File);
        EXPECT_TRUE(T->IsOpen());
        TStorageNode* S = T->CreateStorage(nullptr, "beta");
        T->CreateStream(S, "Zed")->Data = "zz";
        T->CreateStream(S, "alpha")->Data = QByteArray(5000, 'a');  // beyond the small-block limit
        T->CreateStorage(S, "Inner");
        T->CreateStream(nullptr, "Alpha")->Data = "A";
        T->CreateStream(nullptr, "gamma");
        T->Close();
        EXPECT_FALSE(T->IsOpen());
    }
    auto T = TCustomTree::New<TStorageTree>();
    T->Open(File);
    EXPECT_EQ(Names(T->Root()), QStringList({"Alpha", "beta", "gamma"}));
    auto* Beta = static_cast<TStorageNode*>(T->Root()->Children(1));
    // Ordering by character code would give Inner, Zed, alpha, since capitals come before small
    // letters.
    EXPECT_EQ(Names(Beta), QStringList({"alpha", "Inner", "Zed"}));
    int Index = -1;
    ASSERT_TRUE(Beta->FindChild("ZED", Index));
    EXPECT_EQ(static_cast<TStreamNode*>(Beta->Children(Index))->Data, "zz");
    ASSERT_TRUE(Beta->FindChild("ALPHA", Index));
    EXPECT_EQ(static_cast<TStreamNode*>(Beta->Children(Index))->Data.size(), 5000);
    EXPECT_FALSE(Beta->FindChild("delta", Index));
    // A failed search still sets Index to the place where the name would sort: "delta" falls after
    // "alpha" (0) and before "Inner" (1).
    EXPECT_EQ(Index, 1);
    T->Discard();
}

TEST(StgTrees, RefusalsAndMoves)
{
    auto T = TCustomTree::New<TStorageTree>();
    T->Open(QString());
    const QString Refused = QStringLiteral("このメソッドは利用できません");
    EXPECT_TRUE(MessageOf([&] { T->SaveToFile("x"); }).contains(Refused));
    EXPECT_TRUE(MessageOf([&] { T->LoadFromFile("x"); }).contains(Refused));
    EXPECT_TRUE(MessageOf([&] { T->AddElementNode(nullptr, 7); }).contains(QStringLiteral("未知のクラスID")));
    EXPECT_TRUE(MessageOf([&] { TCustomNode::NewContainer<TStreamNode>(T->Root()); }).contains(QStringLiteral("CreateSingleness を使ってください")));
    // The root of a plain tree is no TStorageNode, so it is refused as the parent of a stream.
    auto Plain = TCustomTree::New<TCustomTree>();
    EXPECT_TRUE(MessageOf([&] { TCustomNode::NewLeaf<TStreamNode>(Plain->Root()); }).contains(QStringLiteral("親ノードは TStorageNode 型でなければなりません")));

    TStreamNode* S = T->CreateStream(nullptr, "s");
    TStorageNode* D = T->CreateStorage(nullptr, "d");
    // The refused flag must leave the tree as it was, with "s" still under the root.
    EXPECT_EQ(S->MoveElementTo(D, "moved", 2), STG_E_INVALIDFLAG);
    EXPECT_EQ(Names(T->Root()), QStringList({"d", "s"}));
    // Flag 1 copies, so S stays under the root and the next line can still move it with flag 0.
    EXPECT_EQ(S->MoveElementTo(D, "copy", 1), S_OK);
    EXPECT_EQ(S->MoveElementTo(D, "moved", 0), S_OK);
    EXPECT_EQ(Names(T->Root()), QStringList({"d"}));
    EXPECT_EQ(Names(D), QStringList({"copy", "moved"}));
    // S still points to the moved node, and renaming it re-sorts its new parent: "A first" goes
    // ahead of "copy".
    S->SetName("A first");
    EXPECT_EQ(Names(D), QStringList({"A first", "copy"}));
    T->Discard();
}

TEST(StgTrees, DamagedBytesRaise)
{
    auto T = TCustomTree::New<TStorageTree>();
    EXPECT_THROW(T->OpenBytes(QByteArray(100, 'x')), EStorageTree);
    // The failed open leaves the tree closed, so T can be used again for the truncated bytes
    // below.
    EXPECT_FALSE(T->IsOpen());
    auto Good = TCustomTree::New<TStorageTree>();
    Good->Open(QString());
    Good->CreateStream(nullptr, "a")->Data = QByteArray(3000, 'q');
    const QByteArray Bytes = Good->SaveToBytes();
    Good->Discard();
    EXPECT_ANY_THROW(T->OpenBytes(Bytes.left(Bytes.size() / 2)));
}

} // namespace
