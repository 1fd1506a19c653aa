// Tree-view nodes and trees: the stored view states, the typed tree operations, the view
// binding under the model tester while the tree changes, and the mapping between rows and nodes.
#include "Common/TreeObjects.h"

#include "RUV/RuvClasses.h"
#include "support/ModelCheck.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QItemSelectionModel>
#include <QTemporaryDir>

namespace {

// A string-tree node with a text of its own.
class TTextNode : public TCustomVSTNode {
    WLX_NODE_CLASS(TTextNode)
public:
    QString Text;
    void GetText(TVirtualStringTree*, PVirtualNode, int Column, TVSTTextType, QString& CellText) override
    {
        if (Column <= 0)
            CellText = Text;
    }
    void SaveToStream(TStream* Stream) const override
    {
        TCustomVSTNode::SaveToStream(Stream);
        StreamWriteWideString(Stream, Text);
    }
    void LoadFromStream(TStream* Stream) override
    {
        TCustomVSTNode::LoadFromStream(Stream);
        Text = StreamReadWideString(Stream);
    }
};
WLX_DEFINE_NODE_CLASS(TTextNode, TCustomVSTNode)

class TTextTree : public TCustomVSTTree {
    WLX_TREE_CLASS(TTextTree)
public:
    TCustomNode* NodeFactory(TCustomNode* Parent) override { return TCustomNode::NewContainer<TTextNode>(Parent); }
    TTextNode* Add(TCustomNode* Parent, const QString& Text)
    {
        auto* N = static_cast<TTextNode*>(TCustomTree::AddChild(Parent));
        N->Text = Text;
        return N;
    }
};
WLX_DEFINE_TREE_CLASS(TTextTree, TCustomVSTTree)
[[maybe_unused]] const bool TextTreeRegistered = (RegisterNodeClass<TTextTree, TTextNode>(), true);

// The tree's structure and the view's, fully fetched, as "a(b c) d" texts.
QString TreeShape(TCustomNode* N)
{
    QStringList Parts;
    for (int I = 0; I < N->ChildCount(); ++I) {
        auto* C = static_cast<TTextNode*>(N->Children(I));
        Parts << (C->ChildCount() ? C->Text + '(' + TreeShape(C) + ')' : C->Text);
    }
    return Parts.join(' ');
}

QString ViewShape(TVirtualTreeModel* M, const QModelIndex& P = QModelIndex())
{
    QStringList Parts;
    for (int I = 0; I < M->rowCount(P); ++I) {
        const QModelIndex C = M->index(I, 0, P);
        Parts << (M->rowCount(C) ? C.data().toString() + '(' + ViewShape(M, C) + ')' : C.data().toString());
    }
    return Parts.join(' ');
}

struct TreeObjects : ::testing::Test {
    std::unique_ptr<TTextTree> Tree = TCustomTree::New<TTextTree>();
    TVirtualStringTree VT;
};

TEST_F(TreeObjects, ViewFollowsEveryChangeOfTheTree)
{
    TTextNode* A = Tree->Add(nullptr, "a");
    Tree->Add(A, "a1");
    TTextNode* B = Tree->Add(nullptr, "b");
    LoadVirtualTree(Tree.get(), &VT);
    TVirtualTreeModel* M = VT.Model();
    TModelCheck Check(M);
    auto Same = [&] { return ViewShape(M) == TreeShape(Tree->Root()); };
    ASSERT_TRUE(Same());

    // Insertion in all four modes, around and below a node whose rows are known.
    auto Insert = [&](TCustomNode* Target, TNodeAttachMode Mode, const QString& Text) {
        static_cast<TTextNode*>(Tree->TCustomTree::InsertNode(Target, Mode))->Text = Text;
    };
    Insert(B, amInsertBefore, "x");
    Insert(B, amInsertAfter, "y");
    Insert(A, amAddChildFirst, "a0");
    Insert(A, amAddChildLast, "a2");
    EXPECT_EQ(ViewShape(M), "a(a0 a1 a2) x b y");

    // Moves inside the tree.
    ASSERT_EQ(Tree->MoveTo(B, A, amAddChildFirst, false), mrDone);
    EXPECT_TRUE(Same()) << ViewShape(M).toStdString();
    ASSERT_EQ(Tree->MoveTo(A->Children(2), A, amInsertBefore, false), mrDone);
    EXPECT_EQ(ViewShape(M), "a1 a(b a0 a2) x y");

    // Move into another tree that a second view shows.
    auto Other = TCustomTree::New<TTextTree>();
    Other->Add(nullptr, "o");
    TVirtualStringTree VT2;
    LoadVirtualTree(Other.get(), &VT2);
    TModelCheck Check2(VT2.Model());
    ASSERT_EQ(ViewShape(VT2.Model()), "o");
    ASSERT_EQ(Tree->MoveToTree(A->Children(1), Other.get(), amAddChildLast, false), mrDone);
    EXPECT_EQ(ViewShape(M), "a1 a(b a2) x y");
    EXPECT_EQ(ViewShape(VT2.Model()), "o a0");

    // Dissolve: the children take the dissolved node's place.
    Tree->DissolveNode(A);
    EXPECT_EQ(ViewShape(M), "a1 b a2 x y");
    EXPECT_TRUE(Same());

    // Delete a node with a subtree, then clear.
    Tree->Add(Tree->Root()->Children(1), "b1");
    EXPECT_EQ(ViewShape(M), "a1 b(b1) a2 x y");
    Tree->DeleteNode(Tree->Root()->Children(1));
    EXPECT_EQ(ViewShape(M), "a1 a2 x y");
    Tree->Clear();
    EXPECT_EQ(M->rowCount(), 0);
    Other.reset();  // the second view lets go of the tree
    EXPECT_EQ(VT2.Model()->rowCount(), 0);

    EXPECT_TRUE(Check.Failures().isEmpty()) << Check.Failures().join('\n').toStdString();
    EXPECT_TRUE(Check2.Failures().isEmpty()) << Check2.Failures().join('\n').toStdString();
}

TEST_F(TreeObjects, StatesTravelInTheStreamAndEachIntegerKeepsItsLowByte)
{
    TTextNode* A = Tree->Add(nullptr, "a");
    A->CheckType = ctCheckBox;
    A->CheckState = csCheckedNormal;
    A->SetExpanded(true);
    A->SetTag(7);
    Tree->Add(A, "a1")->Selected = true;
    TMemoryStream S;
    Tree->SaveToStream(&S);
    auto Copy = TCustomTree::New<TTextTree>();
    S.Seek(0, 0);
    Copy->LoadFromStream(&S);
    auto* CA = static_cast<TTextNode*>(Copy->Root()->Children(0));
    EXPECT_EQ(CA->CheckType, ctCheckBox);
    EXPECT_EQ(CA->CheckState, csCheckedNormal);
    EXPECT_TRUE(CA->GetExpanded());
    EXPECT_FALSE(CA->Selected);
    EXPECT_EQ(CA->GetTag(), 0);  // not stored
    EXPECT_TRUE(static_cast<TTextNode*>(CA->Children(0))->Selected);

    // The payload alone: Integer 0x102, Integer 0x303, Byte 1, Byte 0.
    const char Payload[] = {2, 1, 0, 0, 3, 3, 0, 0, 1, 0};
    TMemoryStream P(QByteArray(Payload, 10));
    auto* N = static_cast<TCustomVTNode*>(Tree->TCustomTree::AddChild(nullptr));
    N->TCustomVTNode::LoadFromStream(&P);
    EXPECT_EQ(N->CheckState, csCheckedNormal);
    EXPECT_EQ(N->CheckType, ctRadioButton);
    EXPECT_TRUE(N->GetExpanded());
    EXPECT_EQ(N->GetNodeClassID(), 0);
}

TEST_F(TreeObjects, TypedOperationsVerifyTheClass)
{
    auto VTTree = TCustomTree::New<TCustomVTTree>();
    TCustomVTNode* N = VTTree->AddChild(nullptr);
    EXPECT_EQ(VTTree->GetFirst(), N);
    EXPECT_EQ(VTTree->GetNext(N), nullptr);
    EXPECT_EQ(VTTree->GetRoot(), VTTree->Root());
    LoadVirtualTree(VTTree.get(), &VT);
    // A plain tree-view node is no string-tree node.
    EXPECT_THROW(VirtualNodeToVSTNode(&VT, VT.Model()->index(0, 0), VTTree.get()), EInvalidCast);
    EXPECT_EQ(VirtualNodeToVTNode(&VT, VT.Model()->index(0, 0), VTTree.get()), N);
    N->Selected = true;
    VTTree->ClearSelection();
    EXPECT_FALSE(N->Selected);
    auto Empty = TCustomTree::New<TCustomVTTree>();
    Empty->ClearSelection();
}

TEST_F(TreeObjects, MappingAnswersAbsentOnAnyMismatch)
{
    TTextNode* A = Tree->Add(nullptr, "a");
    TTextNode* A1 = Tree->Add(A, "a1");
    TTextNode* A11 = Tree->Add(A1, "a11");
    Tree->Add(nullptr, "b");
    LoadVirtualTree(Tree.get(), &VT);
    TVirtualTreeModel* M = VT.Model();

    const QModelIndex IA11 = TreeNodeToVirtualNode(Tree.get(), A11, &VT);
    ASSERT_TRUE(IA11.isValid());
    EXPECT_EQ(M->NodeOf(IA11), A11);
    EXPECT_EQ(VirtualNodeToTreeNode(&VT, IA11, Tree.get()), A11);
    EXPECT_EQ(VirtualNodeToTreeNode(&VT, QModelIndex(), Tree.get()), nullptr);
    EXPECT_FALSE(TreeNodeToVirtualNode(Tree.get(), Tree->Root(), &VT).isValid());
    EXPECT_FALSE(TreeNodeToVirtualNode(Tree.get(), nullptr, &VT).isValid());

    // A shallower tree: the row one level deeper than it goes has no node (not its ancestor),
    // and a top-level row beyond its nodes has none either (no error).
    auto Flat = TCustomTree::New<TTextTree>();
    TTextNode* F = Flat->Add(nullptr, "f");
    Flat->Add(F, "f1");
    EXPECT_EQ(VirtualNodeToTreeNode(&VT, IA11, Flat.get()), nullptr);
    EXPECT_EQ(VirtualNodeToTreeNode(&VT, M->index(1, 0), Flat.get()), nullptr);

    // The view of Flat lacks a level of Tree's path: absent, whatever lies at the same rows.
    TVirtualStringTree FlatView;
    LoadVirtualTree(Flat.get(), &FlatView);
    EXPECT_FALSE(TreeNodeToVirtualNode(Tree.get(), A11, &FlatView).isValid());
    EXPECT_TRUE(TreeNodeToVirtualNode(Tree.get(), A1, &FlatView).isValid());

    EXPECT_EQ(M->NodeOf(GetVirtualNodeByIndex(&VT, 0)), A);
    EXPECT_EQ(M->NodeOf(GetVirtualNodeByIndex(&VT, 2)), A11);
    EXPECT_EQ(GetVirtualNodeByIndex(&VT, 3).data().toString(), "b");
    EXPECT_FALSE(GetVirtualNodeByIndex(&VT, 4).isValid());
    EXPECT_FALSE(GetVirtualNodeByIndex(&VT, -1).isValid());

    // The reverse of loading: the structure of the rows below a new root.
    auto Built = TCustomTree::New<TTextTree>();
    AddTreeNodesFromVirtual(&VT, QModelIndex(), Built->Root(), Built.get());
    EXPECT_EQ(Built->Count(), Tree->Count());
    EXPECT_EQ(Built->Root()->Children(0)->Children(0)->ChildCount(), 1);
}

TEST_F(TreeObjects, StoredStatesShowInTheView)
{
    // A stored tree: a ticked check box row that is expanded, a tri-state row in the mixed
    // state, a radio row, a selected row.
    TTextNode* Boxes = Tree->Add(nullptr, "チェック");
    Boxes->CheckType = ctCheckBox;
    Boxes->CheckState = csCheckedNormal;
    Boxes->SetExpanded(true);
    TTextNode* Tri = Tree->Add(Boxes, "三状態");
    Tri->CheckType = ctTriStateCheckBox;
    Tri->CheckState = csMixedNormal;
    TTextNode* Radio = Tree->Add(Boxes, "ラジオ");
    Radio->CheckType = ctRadioButton;
    Radio->CheckState = csCheckedNormal;
    TTextNode* Closed = Tree->Add(nullptr, "閉じた");
    Tree->Add(Closed, "hidden");
    Closed->Selected = true;
    TMemoryStream S;
    Tree->SaveToStream(&S);
    auto Stored = TCustomTree::New<TTextTree>();
    S.Seek(0, 0);
    Stored->LoadFromStream(&S);

    VT.resize(240, 120);
    LoadVirtualTreeWithStates(Stored.get(), &VT);
    TVirtualTreeModel* M = VT.Model();
    const QModelIndex IBoxes = M->index(0, 0);
    EXPECT_TRUE(VT.isExpanded(IBoxes));
    EXPECT_FALSE(VT.isExpanded(M->index(1, 0)));
    EXPECT_TRUE(VT.selectionModel()->isSelected(M->index(1, 0)));
    EXPECT_EQ(IBoxes.data(Qt::CheckStateRole).toInt(), int(Qt::Checked));  // type set before state
    EXPECT_EQ(M->index(0, 0, IBoxes).data(Qt::CheckStateRole).toInt(), int(Qt::PartiallyChecked));
    EXPECT_EQ(M->CheckType(M->NodeOf(M->index(1, 0, IBoxes))), ctRadioButton);
    EXPECT_EQ(M->CheckState(M->NodeOf(M->index(1, 0, IBoxes))), csCheckedNormal);

    // States are applied by node: a tree reordered after loading still gets its own states.
    auto* First = static_cast<TTextNode*>(Stored->Root()->Children(0));
    ASSERT_EQ(Stored->MoveTo(First, nullptr, amAddChildLast, false), mrDone);
    ApplyNodeStates(Stored.get(), &VT);
    EXPECT_TRUE(VT.isExpanded(M->IndexOf(First)));
    EXPECT_EQ(M->IndexOf(First).row(), 1);

    const QImage Shot = VT.grab().toImage();
    EXPECT_FALSE(Shot.isNull());
    // Four visible rows: two top-level ones and the two children of the expanded one.
    EXPECT_TRUE(VT.visualRect(M->index(1, 0, M->IndexOf(First))).isValid());
    EXPECT_FALSE(VT.visualRect(M->index(0, 0, M->index(0, 0))).isValid());
    QTemporaryDir Dir;
    EXPECT_TRUE(Shot.save(Dir.filePath("states.png")));
}

// ---------------------------------------------------------------------------------------------
// Sorting and the cost of single changes

int CompareTexts(const TCustomNode* A, const TCustomNode* B)
{
    return QString::compare(static_cast<const TTextNode*>(A)->Text, static_cast<const TTextNode*>(B)->Text);
}

// Counts what the model asks the binding for, so a test sees how much of a list a change reads.
class TCountingBinding : public TVirtualTreeBinding {
public:
    using TVirtualTreeBinding::TVirtualTreeBinding;
    mutable int ChildReads = 0;
    PVirtualNode NodeChild(PVirtualNode Node, int Index) const override
    {
        ++ChildReads;
        return TVirtualTreeBinding::NodeChild(Node, Index);
    }
};

// The model's signals by kind; Rows adds up the rows each insert or removal names.
struct TSignalCount {
    int Inserted = 0, Removed = 0, Moved = 0, Layouts = 0, Resets = 0, Rows = 0;
    explicit TSignalCount(QAbstractItemModel* M)
    {
        QObject::connect(M, &QAbstractItemModel::rowsInserted, M, [this](const QModelIndex&, int F, int L) {
            ++Inserted;
            Rows += L - F + 1;
        });
        QObject::connect(M, &QAbstractItemModel::rowsRemoved, M, [this](const QModelIndex&, int F, int L) {
            ++Removed;
            Rows += L - F + 1;
        });
        QObject::connect(M, &QAbstractItemModel::rowsMoved, M, [this] { ++Moved; });
        QObject::connect(M, &QAbstractItemModel::layoutChanged, M, [this] { ++Layouts; });
        QObject::connect(M, &QAbstractItemModel::modelReset, M, [this] { ++Resets; });
    }
    void Clear() { *this = TSignalCount(); }

private:
    TSignalCount() = default;
};

// Every fetched row shows the node that the row path names in the tree.
bool RowsAgreeWithTree(TVirtualStringTree* VT, TCustomTree* Tree, const QModelIndex& P = QModelIndex())
{
    TVirtualTreeModel* M = VT->Model();
    for (int I = 0; I < M->rowCount(P); ++I) {
        const QModelIndex C = M->index(I, 0, P);
        if (M->NodeOf(C) != VirtualNodeToTreeNode(VT, C, Tree))
            return false;
        if (VT->isExpanded(C) && !RowsAgreeWithTree(VT, Tree, C))
            return false;
    }
    return true;
}

TEST_F(TreeObjects, SortIsOneLayoutChangeAndTheRowsFollowIt)
{
    const QStringList Texts{"m", "c", "x", "a", "q", "f"};
    TTextNode* Folder = nullptr;
    for (const QString& T : Texts) {
        TTextNode* N = Tree->Add(nullptr, T);
        if (T == "q")
            Folder = N;
    }
    for (const QString T : {"q3", "q1", "q2"})
        Tree->Add(Folder, T);
    VT.resize(200, 300);
    LoadVirtualTree(Tree.get(), &VT);
    TVirtualTreeModel* M = VT.Model();
    TModelCheck Check(M);
    VT.setExpanded(TreeNodeToVirtualNode(Tree.get(), Folder, &VT), true);
    TCustomNode* Current = Tree->Root()->Children(2);  // "x"
    VT.selectionModel()->setCurrentIndex(TreeNodeToVirtualNode(Tree.get(), Current, &VT),
                                         QItemSelectionModel::ClearAndSelect);
    ASSERT_EQ(ViewShape(M), "m c x a q(q3 q1 q2) f");
    TSignalCount Count(M);

    struct TCase {
        TNodeCompare Compare;
        bool Descending;
        const char* Shape;
    };
    const TCase Cases[] = {
        {&CompareTexts, false, "a c f m q(q1 q2 q3) x"},
        {&CompareTexts, true, "x q(q3 q2 q1) m f c a"},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Shape);
        Count.Clear();
        Tree->SetSort(C.Compare, C.Descending);
        ASSERT_EQ(TreeShape(Tree->Root()), C.Shape);
        EXPECT_EQ(Count.Layouts, 1);
        EXPECT_EQ(Count.Moved + Count.Inserted + Count.Removed + Count.Resets, 0);
        // Row 0 shows the node the tree has first, and so does every other row.
        EXPECT_EQ(M->index(0, 0).data().toString(), QString(C.Shape).left(1));
        EXPECT_TRUE(RowsAgreeWithTree(&VT, Tree.get()));
        EXPECT_EQ(ViewShape(M), C.Shape);
        // The view's own indexes went along: the current row and the expanded folder.
        EXPECT_EQ(M->NodeOf(VT.selectionModel()->currentIndex()), Current);
        EXPECT_TRUE(VT.isExpanded(TreeNodeToVirtualNode(Tree.get(), Folder, &VT)));
    }

    // After the sort the next change is one row, in its sorted place.
    Count.Clear();
    Tree->Add(nullptr, "b");
    EXPECT_EQ(ViewShape(M), TreeShape(Tree->Root()));
    EXPECT_EQ(M->rowCount(), 7);
    EXPECT_EQ(Count.Inserted, 1);
    EXPECT_EQ(Count.Rows, 1);
    EXPECT_EQ(Count.Moved + Count.Removed + Count.Layouts + Count.Resets, 0);
    EXPECT_TRUE(Check.Failures().isEmpty()) << Check.Failures().join('\n').toStdString();
}

// Each change of a shown list of N rows costs the same whatever N: its own row in the signals
// and a fixed number of reads of the list. Reading the whole list per change (or reordering it
// row by row after a sort) shows as counts that grow with N.
TEST_F(TreeObjects, SingleChangesTouchTheirOwnRowsWhateverTheListLength)
{
    struct TCost {
        int Rows = 0, Signals = 0, Reads = 0;
        bool operator==(const TCost&) const = default;
    };
    auto Measure = [](int N, std::vector<TCost>& Costs, QString& Shape) {
        auto T = TCustomTree::New<TTextTree>();
        for (int I = N; I > 0; --I)
            T->Add(nullptr, QStringLiteral("%1").arg(I, 6, 10, QLatin1Char('0')));
        TVirtualStringTree View;
        auto* B = new TCountingBinding(&View, T.get());
        TVirtualTreeModel* M = View.Model();
        M->rowCount();
        TSignalCount Count(M);
        auto Step = [&](auto&& Change) {
            Count.Clear();
            B->ChildReads = 0;
            Change();
            Costs.push_back({Count.Rows, Count.Inserted + Count.Removed + Count.Moved + Count.Layouts + Count.Resets,
                             B->ChildReads});
        };
        T->SetSort(&CompareTexts, false);
        Step([&] { T->Add(nullptr, "x"); });  // placed while its key is empty: the front
        Step([&] { T->DeleteNode(T->Root()->Children(N / 3)); });
        // Into a list the view has not fetched (one row leaves), and back into its sorted place.
        Step([&] { T->MoveTo(T->Root()->Children(1), T->Root()->Children(0), amAddChildLast, false); });
        Step([&] { T->MoveTo(T->Root()->Children(0)->Children(0), nullptr, amAddChildLast, false); });
        T->SetSort(nullptr, false);
        Step([&] { T->TCustomTree::InsertNode(T->Root()->Children(0), amInsertBefore); });  // unsorted front
        Step([&] { T->TCustomTree::InsertNode(T->Root()->Children(N / 2), amInsertAfter); });
        Step([&] { T->DeleteNode(T->Root()->Children(0)); });
        Shape = QString::number(M->rowCount()) + '/' + QString::number(T->Root()->ChildCount())
                + (RowsAgreeWithTree(&View, T.get()) ? " agree" : " differ");
    };
    std::vector<TCost> Small, Large;
    QString SmallShape, LargeShape;
    Measure(500, Small, SmallShape);
    Measure(8000, Large, LargeShape);
    EXPECT_EQ(SmallShape, "501/501 agree");
    EXPECT_EQ(LargeShape, "8001/8001 agree");
    ASSERT_EQ(Small.size(), Large.size());
    for (size_t I = 0; I < Small.size(); ++I) {
        SCOPED_TRACE(I);
        EXPECT_EQ(Large[I].Rows, Small[I].Rows);
        EXPECT_EQ(Large[I].Signals, Small[I].Signals);
        EXPECT_EQ(Large[I].Reads, Small[I].Reads);
        EXPECT_LE(Large[I].Signals, 2);  // one row signal; a move between lists two
        EXPECT_LE(Large[I].Reads, 2);
    }
}

} // namespace
