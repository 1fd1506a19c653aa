// The undo machinery on a bookmark tree without any view: the operations, the stacks, the save
// point, and long random runs in which undoing everything gives back the very same nodes.

#include "bookmarks/editor/BookmarkOperations.h"
#include "bookmarks/editor/TreeOperations.h"

#include <gtest/gtest.h>

#include <random>
#include <unordered_map>

namespace {

std::unique_ptr<TBookmarkMenuTree> NewTree()
{
    // Every test makes its own tree, so nothing that one test does to nodes, ids or special
    // folders can reach another.
    return TCustomTree::New<TBookmarkMenuTree>();
}

// A null Parent puts the node at the top level. The caller may static_cast the result, because
// Kind decides which class AddNode creates: ntFolder gives a folder, ntItem a bookmark.
TBaseBookmarkNode* Add(TBookmarkMenuTree* T, TCustomNode* Parent, int Kind, const QString& Caption)
{
    auto* N = T->AddNode(static_cast<TBaseBookmarkNode*>(Parent), amAddChildLast, Kind);
    // Separators and aliases are left without a caption of their own; an alias shows the caption
    // of the bookmark it is bound to.
    if (Kind != ntSeparator && Kind != ntAlias)
        N->SetCaption(Caption);
    // The caption becomes the last part of the URL, and the delete tests rely on that when they
    // check the URL in a confirmation row.
    if (auto* I = dynamic_cast<TBookmarkItemNode*>(N))
        I->Href = QStringLiteral("http://127.0.0.1/") + Caption;
    return N;
}

// Makes an alias that is fully wired up. Binding comes before AddReference, so the alias already
// has its target when it is handed to the reference manager.
TBookmarkAliasNode* AddAlias(TBookmarkMenuTree* T, TCustomNode* Parent, TBookmarkItemNode* Item)
{
    auto* A = static_cast<TBookmarkAliasNode*>(T->AddNode(static_cast<TBaseBookmarkNode*>(Parent), amAddChildLast, ntAlias));
    A->Bind(Item);
    T->ReferenceManager().AddReference(A);
    return A;
}

// Every node in pre-order: its depth, class, every field, the bookmark an alias is bound to
// (by pre-order index) and the special folders.
QString Dump(TBookmarkMenuTree* T)
{
    // The numbering needs a pass of its own because an alias may stand before its bookmark. In the
    // fixture A is 0, a1 is 1 and b1 is 5, so the last top-level alias prints "-> 5".
    std::unordered_map<const TCustomNode*, int> Index;
    int K = 0;
    for (TCustomNode* N = T->GetFirst(); N; N = T->GetNext(N))
        Index[N] = K++;
    QString S;
    for (TCustomNode* N = T->GetFirst(); N; N = T->GetNext(N)) {
        auto* B = static_cast<TBaseBookmarkNode*>(N);
        S += QString(N->Level() * 2, QLatin1Char(' ')) + N->ClassName() + QLatin1Char(' ') + B->GetCaption();
        // Hex keeps the saved state on one line even when a description holds line breaks, and it
        // lets two nodes with the same caption still differ in the dump.
        S += QLatin1Char(' ') + QString::fromLatin1(SaveBookmarkNodeState(B).toHex());
        // The open state is written out in words, so a folder that comes back closed instead of
        // open makes two dumps unequal.
        if (auto* F = dynamic_cast<TBookmarkFolderNode*>(N))
            S += F->Expanded ? QStringLiteral(" open") : QStringLiteral(" closed");
        // The target appears as a position rather than an address, with -1 for an alias without
        // one. A target that is no longer in the tree makes at() throw instead of yielding a
        // plausible dump.
        if (auto* A = dynamic_cast<TBookmarkAliasNode*>(N))
            S += QStringLiteral(" -> %1").arg(A->Target() ? Index.at(A->Target()) : -1);
        S += QLatin1Char('\n');
    }
    for (int Kind = 0; Kind < 3; ++Kind) {
        // The walk does not visit the root, so the root has no index; -1 stands for a special
        // folder that is the root itself.
        TBookmarkFolderNode* F = T->GetRootNode()->GetSpecialFolder(Kind);
        S += QStringLiteral("special %1 %2\n").arg(Kind).arg(F == T->GetRootNode() ? -1 : Index.at(F));
    }
    return S;
}

// The node addresses in pre-order. Dump contains no address, so a tree rebuilt from equal copies
// would pass a comparison of dumps; comparing these lists as well proves that undo put the same
// objects back.
std::vector<const TCustomNode*> Identities(TBookmarkMenuTree* T)
{
    std::vector<const TCustomNode*> R;
    for (TCustomNode* N = T->GetFirst(); N; N = T->GetNext(N))
        R.push_back(N);
    return R;
}

// A view that keeps its own copy of the child lists from what it is told; after every step it
// must equal the tree.
class TMirrorView final : public ITreeOperationView {
public:
    // Starts from the tree as it is now, so the view must be created before the first operation
    // and told of each change from then on.
    explicit TMirrorView(TBookmarkMenuTree* T) : FTree(T) { Take(T->Root()); }
    // Must be called once the node is in the tree, since the parent and the position are read from
    // the node itself.
    void NodeInserted(TCustomNode* Node) override
    {
        auto& L = FChildren[Node->Parent()];
        const int At = Node->Parent()->ChildList()->IndexOfNode(Node);
        // The copy may lag behind the tree by this one node only. A larger index means that an
        // earlier insertion was not reported. A failed ASSERT leaves this method but not the
        // running test, which then fails on Matches.
        ASSERT_LE(At, int(L.size()));
        L.insert(L.begin() + At, Node);
        Take(Node);
    }
    // The former parent is passed in, and the node is looked up by address in the copied list, so
    // neither the node's own parent nor its old index is needed. The lists below the node stay in
    // the map until Take refreshes them.
    void NodeRemoved(TCustomNode* Parent, TCustomNode* Node) override
    {
        auto& L = FChildren[Parent];
        const auto It = std::find(L.begin(), L.end(), Node);
        ASSERT_NE(It, L.end());
        L.erase(It);
    }
    // Only structure is mirrored, so a change to a node's fields alters nothing here.
    void NodeChanged(TCustomNode*) override {}
    // Compares by address and order, going down the whole subtree. A node without an entry counts
    // as one without children.
    bool Matches(TCustomNode* Node) const
    {
        const auto It = FChildren.find(Node);
        const std::vector<TCustomNode*> Empty;
        const auto& Mine = It == FChildren.end() ? Empty : It->second;
        if (int(Mine.size()) != Node->ChildCount())
            return false;
        for (int I = 0; I < Node->ChildCount(); ++I)
            if (Mine[size_t(I)] != Node->Children(I) || !Matches(Node->Children(I)))
                return false;
        return true;
    }

private:
    // A node that comes in brings its subtree along.
    void Take(TCustomNode* Node)
    {
        // The recursion below adds keys to the same map while L is in use. That works because an
        // unordered_map keeps references to its elements valid when it grows; with a container
        // that moves its elements L would dangle.
        auto& L = FChildren[Node];
        // A node that was removed and comes back still has its old list here; without clearing it
        // the children would be listed twice.
        L.clear();
        for (int I = 0; I < Node->ChildCount(); ++I) {
            L.push_back(Node->Children(I));
            Take(Node->Children(I));
        }
    }
    TBookmarkMenuTree* FTree;
    std::unordered_map<TCustomNode*, std::vector<TCustomNode*>> FChildren;
};

// The sample tree for these tests. Top level: A, B, top, an alias of a1, an alias of b1. A holds
// a1, a2 and a separator; B holds b1 and an alias of a1. The raw pointers belong to Tree. Many
// tests use fixed child positions and alias counts, so adding a node here changes their expected
// numbers.
struct TFixture {
    // Initialised before the constructor body runs, which fills it. Tests declare the manager
    // after the fixture, so the manager and the nodes it holds are destroyed while the tree still
    // exists.
    std::unique_ptr<TBookmarkMenuTree> Tree = NewTree();
    TBookmarkFolderNode* A;
    TBookmarkFolderNode* B;
    TBookmarkItemNode* A1;
    TBookmarkItemNode* A2;
    TBookmarkItemNode* B1;
    TBookmarkItemNode* Top;
    TFixture()
    {
        TBookmarkMenuTree* T = Tree.get();
        A = static_cast<TBookmarkFolderNode*>(Add(T, nullptr, ntFolder, QStringLiteral("A")));
        A1 = static_cast<TBookmarkItemNode*>(Add(T, A, ntItem, QStringLiteral("a1")));
        A2 = static_cast<TBookmarkItemNode*>(Add(T, A, ntItem, QStringLiteral("a2")));
        Add(T, A, ntSeparator, QString());
        B = static_cast<TBookmarkFolderNode*>(Add(T, nullptr, ntFolder, QStringLiteral("B")));
        // The placement test needs a closed folder next to the open A.
        B->Expanded = false;
        B1 = static_cast<TBookmarkItemNode*>(Add(T, B, ntItem, QStringLiteral("b1")));
        // With the top-level one added below, a1 has two aliases, the count the delete
        // confirmation is checked against.
        AddAlias(T, B, A1);
        Top = static_cast<TBookmarkItemNode*>(Add(T, nullptr, ntItem, QStringLiteral("top")));
        // These fields get values that stand out, with line breaks and non-Latin text among them,
        // so a field lost in a snapshot shows up in the dump.
        Top->Desc = QStringLiteral("説明\r\n二行目");
        Top->VisitCount = 3;
        Top->Keywords = {4, 7};
        Top->BgColor = 0x00FFEEDD;
        AddAlias(T, nullptr, A1);
        AddAlias(T, nullptr, B1);
    }
    QStringList Captions(TCustomNode* Parent) const
    {
        QStringList R;
        for (int I = 0; I < Parent->ChildCount(); ++I)
            R << static_cast<TBaseBookmarkNode*>(Parent->Children(I))->GetCaption();
        return R;
    }
};

}  // namespace

// Undo and Redo on empty stacks must be silent, and so must marking a save point that is already
// in place: neither event may fire.
TEST(TreeOperationManager, EmptyStacksDoNothingAndFireNothing)
{
    TFixture F;
    TTreeOperationManager M(nullptr, F.Tree.get());
    int Changes = 0, Operations = 0;
    M.OnChange = [&](TTreeOperationManager*) { ++Changes; };
    M.OnOperation = [&](TTreeOperationManager*, TTreeOperation*, bool) { ++Operations; };
    M.Undo();
    M.Redo();
    M.MarkSaved();  // the save point is 0 already
    EXPECT_EQ(Changes, 0);
    EXPECT_EQ(Operations, 0);
    EXPECT_FALSE(M.GetModified());
    EXPECT_EQ(M.GetTopStamp(), 0u);
}

TEST(TreeOperationManager, SavePointFollowsTheTopOfTheUndoStack)
{
    TFixture F;
    TTreeOperationManager M(nullptr, F.Tree.get());
    std::vector<bool> UndoFlags;
    M.OnOperation = [&](TTreeOperationManager*, TTreeOperation*, bool IsUndo) { UndoFlags.push_back(IsUndo); };
    const auto Edit = [&](const QString& Caption) {
        // Created with new because a pushed operation belongs to the manager, which is why the
        // test never deletes it.
        auto* Op = new TBookmarkOperation_Edit(&M);
        // Recording comes before the change: the snapshot has to hold the old caption, or the undo
        // would have nothing different to put back.
        Op->RecordAndPush(F.Top);
        F.Top->SetCaption(Caption);
    };
    Edit(QStringLiteral("one"));
    Edit(QStringLiteral("two"));  // within the same clock tick: serials still differ
    EXPECT_TRUE(M.GetModified());
    M.MarkSaved();
    EXPECT_FALSE(M.GetModified());
    M.Undo();
    // The saved state is the operation on top at the time of MarkSaved, not a flag that editing
    // sets: undoing past it makes the tree modified, and redoing it makes it unmodified again.
    EXPECT_TRUE(M.GetModified());
    EXPECT_EQ(F.Top->GetCaption(), QStringLiteral("one"));
    M.Redo();
    EXPECT_FALSE(M.GetModified());
    EXPECT_EQ(F.Top->GetCaption(), QStringLiteral("two"));
    // Two pushes, one undo, one redo: only the undo reports true, so a listener sees a push and a
    // redo alike.
    EXPECT_EQ(UndoFlags, (std::vector<bool>{false, false, true, false}));

    // Two undos, then a new operation: both undone operations are gone.
    M.Undo();
    M.Undo();
    // Both edits now wait for redo, the saved one included. Pushing "three" drops them, so the
    // saved state can no longer be reached by undo or redo and the tree stays modified.
    EXPECT_EQ(M.RedoCount(), 2);
    Edit(QStringLiteral("three"));
    EXPECT_FALSE(M.CanRedo());
    EXPECT_TRUE(M.GetModified());

    // Saved with nothing done, then undoing to that point again.
    TTreeOperationManager Fresh(nullptr, F.Tree.get());
    Fresh.MarkSaved();
    EXPECT_EQ(Fresh.SavedStamp(), 0u);
}

TEST(TreeOperationManager, AnEditSnapshotKeepsEveryField)
{
    TFixture F;
    TTreeOperationManager M(nullptr, F.Tree.get());
    const QString Before = Dump(F.Tree.get());
    // The snapshot is taken first; the fields are then changed directly, without telling the
    // operation, so the undo has only that snapshot to work from.
    auto* Op = new TBookmarkOperation_Edit(&M);
    Op->RecordAndPush(F.Top);
    F.Top->SetCaption(QStringLiteral("変更"));
    F.Top->Href = QStringLiteral("http://127.0.0.1/\u00e9\u4e00");
    F.Top->Desc = QStringLiteral("ü");
    F.Top->VisitCount = 99;
    F.Top->Keywords = {1};
    F.Top->BgColor = 0x123456;
    F.Top->Securities = 0x7F;
    F.Top->ForeignInfo = QStringList{QStringLiteral("<x/>")};
    M.Undo();
    EXPECT_EQ(Dump(F.Tree.get()), Before);
    // The field was empty before the edit, so undo must empty it again and not merely leave the
    // fields it knows nothing about.
    EXPECT_TRUE(F.Top->ForeignInfo.isEmpty());
}

TEST(TreeOperationManager, CopyAndMoveKeepOrderAfterATargetAndReverseAsFirstChildren)
{
    struct TCase {
        const char* Name;
        bool Move;
        TNodeAttachMode Mode;
        QStringList Expected;
    };
    // Sources go in the order a1, a2, top. After b1 they keep that order. As first children each
    // one lands in front of the one before, which gives top, a2, a1.
    const TCase Cases[] = {
        {"copy after", false, amInsertAfter, {QStringLiteral("b1"), QStringLiteral("a1"), QStringLiteral("a2"), QStringLiteral("top"), QString()}},
        {"copy first", false, amAddChildFirst, {QStringLiteral("top"), QStringLiteral("a2"), QStringLiteral("a1"), QStringLiteral("b1"), QString()}},
        {"move after", true, amInsertAfter, {QStringLiteral("b1"), QStringLiteral("a1"), QStringLiteral("a2"), QStringLiteral("top"), QString()}},
        {"move first", true, amAddChildFirst, {QStringLiteral("top"), QStringLiteral("a2"), QStringLiteral("a1"), QStringLiteral("b1"), QString()}},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        TFixture F;
        TMirrorView View(F.Tree.get());
        TTreeOperationManager M(&View, F.Tree.get());
        const QString Before = Dump(F.Tree.get());
        // The sources come from two levels, two from A and one from the top level, so undoing a
        // move has to give nodes back to different parents.
        const TCustomNodeArray Sources{F.A1, F.A2, F.Top};
        // The attach mode decides what the target means: for amInsertAfter it is the sibling b1,
        // for amAddChildFirst the receiving folder B.
        TCustomNode* Target = C.Mode == amInsertAfter ? static_cast<TCustomNode*>(F.B1) : F.B;
        bool Done;
        if (C.Move) {
            auto Op = std::make_unique<TTreeOperation_Move>(&M);
            // Preparing sets the operation up for bookmarks and has to come before Execute.
            PrepareBookmarkMove(*Op, F.Tree->GetRootNode());
            Done = Op->Execute(Sources, Target, C.Mode);
            // A successful Execute has pushed the operation, so the manager owns it and the
            // unique_ptr must let go, or it would be deleted twice. After a failure the unique_ptr
            // still owns it and frees it.
            if (Done)
                (void)Op.release();
        } else {
            auto Op = std::make_unique<TTreeOperation_Copy>(&M);
            PrepareBookmarkCopy(*Op);
            Done = Op->Execute(Sources, Target, C.Mode);
            if (Done)
                (void)Op.release();
        }
        ASSERT_TRUE(Done);
        QStringList Got = F.Captions(F.B);
        // What remains to compare is b1, a2, top for the "after" cases and top, a2, b1 for the
        // "first" cases.
        Got.removeAll(QStringLiteral("a1"));  // the alias shows a1's caption
        QStringList Want = C.Expected;
        Want.removeAll(QStringLiteral("a1"));
        Want.removeAll(QString());
        Got.removeAll(QString());
        EXPECT_EQ(Got, Want);
        EXPECT_TRUE(View.Matches(F.Tree->Root()));
        M.Undo();
        EXPECT_EQ(Dump(F.Tree.get()), Before);
        EXPECT_TRUE(View.Matches(F.Tree->Root()));
    }
}

TEST(TreeOperationManager, ACopiedBookmarkGetsANewIdAndItsCopiedAliasStaysBound)
{
    TFixture F;
    TTreeOperationManager M(nullptr, F.Tree.get());
    // Without an id on the original, the -1 expected of the copy below would prove nothing.
    ASSERT_GE(F.A1->Id, 0);
    auto* Op = new TTreeOperation_Copy(&M);
    PrepareBookmarkCopy(*Op);
    ASSERT_TRUE(Op->Execute({F.A, F.B}, nullptr, amAddChildLast));
    // Copies follows the order of the sources: 0 is the copy of A, with a1 as its first child, and
    // 1 is the copy of B, with the alias as its second.
    auto* CopyA1 = static_cast<TBookmarkItemNode*>(Op->Copies[0]->Children(0));
    auto* CopyAlias = static_cast<TBookmarkAliasNode*>(Op->Copies[1]->Children(1));
    EXPECT_EQ(CopyA1->Id, -1);
    // The copied alias points to the original a1, although a1 was copied in the same operation.
    EXPECT_EQ(CopyAlias->Target(), F.A1);
    // The delete confirmation of a1 lists the original once with all its aliases.
    const auto Rows = TBookmarkOperation_Delete::ConfirmRows(F.Tree.get(), {F.A1});
    ASSERT_EQ(Rows.size(), 1u);
    // One alias in B, one at the top level and the one just copied. The copy of a1 has none, so
    // asking about it gives no row.
    EXPECT_EQ(Rows[0].AliasCount, 3);
    EXPECT_TRUE(TBookmarkOperation_Delete::ConfirmRows(F.Tree.get(), {CopyA1}).empty());
}

TEST(TreeOperationManager, AMoveIntoItsOwnSubtreeIsSkippedAndNothingIsPushed)
{
    TFixture F;
    TTreeOperationManager M(nullptr, F.Tree.get());
    // The operation can live on the stack only because Execute is expected to fail; a pushed one
    // would be deleted by the manager.
    TTreeOperation_Move Op(&M);
    // a1 is a child of A, so placing A after it would make A its own descendant.
    EXPECT_FALSE(Op.Execute({F.A}, F.A1, amInsertAfter));
    EXPECT_FALSE(M.CanUndo());
}

TEST(BookmarkOperationDelete, TwoSiblingsComeBackInTheirOrder)
{
    TFixture F;
    TMirrorView View(F.Tree.get());
    TTreeOperationManager M(&View, F.Tree.get());
    const QString Before = Dump(F.Tree.get());
    const auto Ids = Identities(F.Tree.get());
    auto* Op = new TBookmarkOperation_Delete(&M);
    int Asked = 0;
    // Children(2) is the separator right behind a2. With two neighbours going at once, an undo in
    // the wrong order would show as swapped lines in the dump.
    ASSERT_TRUE(Op->Execute(F.Tree->GetRootNode(), {F.A2, F.A->Children(2)}, [&](const auto&) { return ++Asked, true; }));
    EXPECT_EQ(Asked, 0);  // no alias goes: no question
    EXPECT_EQ(F.A->ChildCount(), 1);
    EXPECT_TRUE(View.Matches(F.Tree->Root()));
    M.Undo();
    EXPECT_EQ(Dump(F.Tree.get()), Before);
    EXPECT_EQ(Identities(F.Tree.get()), Ids);
    EXPECT_TRUE(View.Matches(F.Tree->Root()));
}

TEST(BookmarkOperationDelete, ABookmarkWithAliasesIsListedOnceWithItsAliasCount)
{
    struct TCase {
        const char* Name;
        bool WithAlias;  // one of a1's aliases is selected too
        bool Cancel;
    };
    for (const TCase C : {TCase{"bookmark", false, false}, TCase{"with an alias", true, false}, TCase{"cancel", false, true}}) {
        SCOPED_TRACE(C.Name);
        TFixture F;
        TTreeOperationManager M(nullptr, F.Tree.get());
        const QString Before = Dump(F.Tree.get());
        // a1 has two aliases. Selecting one of them as well must neither add a second row nor
        // change the count of 2.
        TCustomNodeArray Selected{F.A1};
        if (C.WithAlias)
            Selected.push_back(F.B->Children(1));
        std::vector<TDelItemRow> Seen;
        auto Op = std::make_unique<TBookmarkOperation_Delete>(&M);
        const bool Done = Op->Execute(F.Tree->GetRootNode(), Selected, [&](const std::vector<TDelItemRow>& Rows) {
            // The rows are copied out, as the checks run after Execute has returned.
            Seen = Rows;
            return !C.Cancel;
        });
        ASSERT_EQ(Seen.size(), 1u);
        EXPECT_EQ(Seen[0].Caption, QStringLiteral("a1"));
        EXPECT_EQ(Seen[0].URL, QStringLiteral("http://127.0.0.1/a1"));
        EXPECT_EQ(Seen[0].AliasCount, 2);
        // A refusal makes Execute return false and leaves the tree untouched; the unique_ptr then
        // frees the operation.
        if (C.Cancel) {
            EXPECT_FALSE(Done);
            EXPECT_EQ(Dump(F.Tree.get()), Before);
            continue;
        }
        ASSERT_TRUE(Done);
        (void)Op.release();
        // Deleting a bookmark takes its aliases along, wherever they are. Reading the id of a1 is
        // valid here because the operation on the undo stack still holds the node.
        EXPECT_TRUE(FindAliases(F.Tree.get(), F.A1->Id).empty());
        // Only b1 is left in B.
        EXPECT_EQ(F.B->ChildCount(), 1);
        M.Undo();
        EXPECT_EQ(Dump(F.Tree.get()), Before);
    }
}

TEST(BookmarkOperationDelete, AFolderWithTheSpecialFoldersResetsThemAndUndoRestores)
{
    TFixture F;
    TBookmarkRootNode* R = F.Tree->GetRootNode();
    auto* Inner = static_cast<TBookmarkFolderNode*>(Add(F.Tree.get(), F.A, ntFolder, QStringLiteral("inner")));
    // One special folder is the deleted folder itself and the other two lie inside it, so both the
    // direct and the nested case are covered.
    R->SetSpecialFolder(0, F.A);
    R->SetSpecialFolder(1, Inner);
    R->SetSpecialFolder(2, Inner);
    TTreeOperationManager M(nullptr, F.Tree.get());
    // Passes each push, undo and redo on to the root node, which keeps the special folders. Only a
    // move has flags to hand over; other operations send 0.
    M.OnOperation = [](TTreeOperationManager*, TTreeOperation* Op, bool Undo) {
        auto* Move = dynamic_cast<TTreeOperation_Move*>(Op);
        static_cast<TBookmarkMenuTree*>(Op->GetTree())->GetRootNode()->ApplyOperation(Op->GetKind(), Op->GetNodes(), Undo, Move ? uint8_t(Move->MoveFlags) : 0);
    };
    // Taken after the special folders are set. In this dump A is 0 and inner is 4, so the undo
    // must bring back 0, 4 and 4 where the deletion had left -1.
    const QString Before = Dump(F.Tree.get());
    auto* Op = new TBookmarkOperation_Delete(&M);
    ASSERT_TRUE(Op->Execute(R, {F.A}, [](const auto&) { return true; }));
    for (int K = 0; K < 3; ++K)
        EXPECT_EQ(R->GetSpecialFolder(K), R) << K;
    M.Undo();
    EXPECT_EQ(Dump(F.Tree.get()), Before);
    M.Redo();
    EXPECT_EQ(R->GetSpecialFolder(2), R);
    // Freed with the manager while done: the held nodes go, nothing dangles (ASan).
}

TEST(BookmarkOperationSpecialFolder, TheSameFoldersPushNothing)
{
    TFixture F;
    TBookmarkRootNode* R = F.Tree->GetRootNode();
    TTreeOperationManager M(nullptr, F.Tree.get());
    {
        // A null folder stands for the root, which each special folder is until set, so this asks
        // for no change. Execute then returns false and pushes nothing, which lets the operation
        // live on the stack.
        TBookmarkOperation_SpecialFolder Op(&M);
        EXPECT_FALSE(Op.Execute(R, nullptr, nullptr));
    }
    auto* Op = new TBookmarkOperation_SpecialFolder(&M);
    ASSERT_TRUE(Op->Execute(R, F.A, F.B));
    EXPECT_EQ(R->GetSpecialFolder(0), F.A);
    M.Undo();
    EXPECT_EQ(R->GetSpecialFolder(0), R);
    EXPECT_EQ(R->GetSpecialFolder(2), R);
}

TEST(BookmarkOperationAdd, PlacementAndCancel)
{
    struct TCase {
        const char* Name;
        int Target;  // 0 none, 1 open folder A, 2 closed folder B, 3 bookmark a1
        // A function instead of a node, because each case builds a new fixture and its nodes do
        // not exist yet when the table is made.
        TCustomNode* (*Parent)(TFixture&);
        int Index;
    };
    // The index follows from the target. No target gives the start of the top level, an open
    // folder its own first place. B is closed and stands at 1, so the new node becomes its sibling
    // at 2; a1 stands at 0 in A, so the node gets 1.
    const TCase Cases[] = {
        {"no target", 0, [](TFixture& F) -> TCustomNode* { return F.Tree->Root(); }, 0},
        {"open folder", 1, [](TFixture& F) -> TCustomNode* { return F.A; }, 0},
        {"closed folder", 2, [](TFixture& F) -> TCustomNode* { return F.Tree->Root(); }, 2},
        {"bookmark", 3, [](TFixture& F) -> TCustomNode* { return F.A; }, 1},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        TFixture F;
        TMirrorView View(F.Tree.get());
        TTreeOperationManager M(&View, F.Tree.get());
        // In the order of the numbers in TCase::Target.
        TBaseBookmarkNode* Targets[] = {nullptr, F.A, F.B, F.A1};
        const QString Before = Dump(F.Tree.get());
        TBaseBookmarkNode* Made = nullptr;
        auto* Op = new TBookmarkOperation_Add(&M);
        // The callback receives the node before the operation is final, and its result decides
        // whether the node stays.
        ASSERT_TRUE(Op->ExecuteAtFocus(Targets[C.Target], ntSeparator, [&](TBaseBookmarkNode* N) { return Made = N, true; }));
        ASSERT_NE(Made, nullptr);
        EXPECT_EQ(Made->Parent(), C.Parent(F));
        EXPECT_EQ(Made->Parent()->ChildList()->IndexOfNode(Made), C.Index);
        M.Undo();
        EXPECT_EQ(Dump(F.Tree.get()), Before);
        M.Redo();
        EXPECT_EQ(Made->Parent(), C.Parent(F));  // the same node comes back
        EXPECT_TRUE(View.Matches(F.Tree->Root()));

        // Cancel leaves no trace and pushes nothing.
        const QString Now = Dump(F.Tree.get());
        // A cancelled operation is never pushed, so it can be a local object. The one entry left
        // on the undo stack is the separator added above.
        TBookmarkOperation_Add Cancelled(&M);
        EXPECT_FALSE(Cancelled.ExecuteAtFocus(Targets[C.Target], ntFolder, [](TBaseBookmarkNode*) { return false; }));
        EXPECT_EQ(Dump(F.Tree.get()), Now);
        EXPECT_EQ(M.UndoCount(), 1);
        EXPECT_TRUE(View.Matches(F.Tree->Root()));
    }
    // A new bookmark for a collapsed folder goes inside it.
    TFixture F;
    TTreeOperationManager M(nullptr, F.Tree.get());
    auto* Op = new TBookmarkOperation_Add(&M);
    // Unlike ExecuteAtFocus, which puts a node beside a closed folder, this goes inside, at the
    // front. The node is handed out first, and Commit finishes the operation.
    TBookmarkItemNode* N = Op->AddToFolder(F.B);
    Op->Commit();
    EXPECT_EQ(N->Parent(), F.B);
    EXPECT_EQ(F.B->ChildList()->IndexOfNode(N), 0);
}

// Random runs: add, edit, delete, move, copy and special folders with undo and redo at random
// points. After undoing everything the tree is the original (the same nodes, every field);
// after redoing everything it is the final state; the modified flag follows the save point.
TEST(TreeOperationManager, RandomRunsUndoAndRedoEverything)
{
    int Seeds = 1000;
    // The variable sets the number of runs. Text that is not a number gives 0, and then no run
    // takes place.
    if (const QByteArray E = qgetenv("WLX_UNDO_SEEDS"); !E.isEmpty())
        Seeds = E.toInt();
    for (int Seed = 1; Seed <= Seeds; ++Seed) {
        // The first failed ASSERT ends the whole test, and this trace then names the seed to
        // repeat.
        SCOPED_TRACE(Seed);
        std::mt19937 Rng{uint32_t(Seed)};
        // Gives 0 to N - 1, so N must be at least 1; the helpers below avoid calling it for an
        // empty list.
        const auto Pick = [&Rng](int N) { return int(std::uniform_int_distribution<int>(0, N - 1)(Rng)); };
        TFixture F;
        TBookmarkMenuTree* T = F.Tree.get();
        TBookmarkRootNode* R = T->GetRootNode();
        TMirrorView View(T);
        TTreeOperationManager M(&View, T);
        M.OnOperation = [R](TTreeOperationManager*, TTreeOperation* Op, bool Undo) {
            auto* Move = dynamic_cast<TTreeOperation_Move*>(Op);
            R->ApplyOperation(Op->GetKind(), Op->GetNodes(), Undo, Move ? uint8_t(Move->MoveFlags) : 0);
        };
        const QString Original = Dump(T);
        const auto OriginalIds = Identities(T);
        // The test's own account of the stacks, for the save point.
        std::vector<int> Done, Undone;
        // Ids start at 1 and are never reused, so 0 can mean an empty stack. Save at operation 2,
        // undo it and push a new one: that gets id 3, which differs from 2, so the tree counts as
        // modified until the next save.
        int NextId = 1, SavedId = 0;
        // The tree before and after each done operation: an undo must give back the one, a
        // redo the other.
        std::vector<std::pair<std::string, std::string>> DoneDumps, UndoneDumps;
        std::string Before;
        int LastChoice = 0;
        std::vector<int> Kinds, UndoneKinds;
        // Call it after a successful operation and after all its changes to the tree, since the
        // dump taken here is what a later redo must give. Clearing the undone lists mirrors the
        // manager, which drops its redo stack on a push.
        const auto Pushed = [&] {
            Kinds.push_back(LastChoice);
            UndoneKinds.clear();
            Done.push_back(NextId++);
            Undone.clear();
            DoneDumps.emplace_back(Before, Dump(T).toStdString());
            UndoneDumps.clear();
        };
        const auto Nodes = [&] {
            std::vector<TBaseBookmarkNode*> All;
            for (TBaseBookmarkNode* N = T->GetFirstNode(); N; N = T->GetNextNode(N))
                All.push_back(N);
            return All;
        };
        const auto RandomNodes = [&](int Max) {
            const auto All = Nodes();
            TCustomNodeArray Some;
            if (All.empty())
                return Some;
            const int N = 1 + Pick(Max);
            for (int I = 0; I < N; ++I)
                if (std::find(Some.begin(), Some.end(), All[size_t(Pick(int(All.size())))]) == Some.end())
                    Some.push_back(All[size_t(Pick(int(All.size())))]);
            return Some;
        };
        const auto RandomTarget = [&]() -> TBaseBookmarkNode* {
            const auto All = Nodes();
            // One pick in six gives no target, so operations without a focused node are tried too.
            // The test for an empty list comes first and keeps Pick from being called with 0.
            return All.empty() || Pick(6) == 0 ? nullptr : All[size_t(Pick(int(All.size())))];
        };
        const auto RandomFolder = [&]() -> TBookmarkFolderNode* {
            // The null entry asks for the root and keeps the list from being empty.
            std::vector<TBookmarkFolderNode*> Folders{nullptr};
            for (TBaseBookmarkNode* N : Nodes())
                if (auto* Fo = dynamic_cast<TBookmarkFolderNode*>(N))
                    Folders.push_back(Fo);
            return Folders[size_t(Pick(int(Folders.size())))];
        };
        for (int Step = 0; Step < 200; ++Step) {
            // Taken before the choice is carried out, because Pushed stores it as the state an
            // undo must return to.
            Before = Dump(T).toStdString();
            // Out of ten: 0 to 5 are one each for the operations, 6 and 7 undo, 8 redo, and 9
            // saves half the time. Undo outweighs redo, so new operations often hit a filled redo
            // stack.
            const int Choice = Pick(10);
            LastChoice = Choice;
            switch (Choice) {
            case 0: {
                auto Op = std::make_unique<TBookmarkOperation_Add>(&M);
                const int Kinds[] = {ntItem, ntFolder, ntSeparator};
                // One new node in five is refused after its description has been changed. No dump
                // is recorded then, but the mirror and the save point are still checked below.
                if (Op->ExecuteAtFocus(RandomTarget(), Kinds[Pick(3)], [&](TBaseBookmarkNode* N) {
                        N->Desc = QStringLiteral("new %1").arg(Step);
                        return Pick(5) != 0;
                    })) {
                    (void)Op.release();
                    Pushed();
                }
                break;
            }
            case 1: {
                // The node returned is the one recorded and changed, which need not be the one
                // picked; without one the step does nothing.
                TBaseBookmarkNode* N = TBookmarkOperation_Edit::EditTarget(RandomTarget());
                if (!N)
                    break;
                (new TBookmarkOperation_Edit(&M))->RecordAndPush(N);
                N->SetCaption(QStringLiteral("edit %1").arg(Step));
                N->Desc = QStringLiteral("d%1").arg(Pick(100));
                N->BgColor = TColor(Pick(1 << 24));
                if (auto* I = dynamic_cast<TBookmarkItemNode*>(N)) {
                    I->Href = QStringLiteral("http://127.0.0.1/%1").arg(Step);
                    I->VisitCount = Pick(50);
                    I->Keywords = {Pick(9)};
                }
                Pushed();
                break;
            }
            case 2: {
                auto Op = std::make_unique<TBookmarkOperation_Delete>(&M);
                // One confirmation in four is refused. The question comes only when aliases are
                // affected, so other deletions go ahead without this pick.
                if (Op->Execute(R, RandomNodes(3), [&](const auto&) { return Pick(4) != 0; })) {
                    (void)Op.release();
                    Pushed();
                }
                break;
            }
            case 3: {
                auto Op = std::make_unique<TTreeOperation_Move>(&M);
                PrepareBookmarkMove(*Op, R);
                // The cast runs through the attach modes with the values 1 to 4.
                if (Op->Execute(TopMostNodes(RandomNodes(3)), RandomTarget(), TNodeAttachMode(1 + Pick(4)))) {
                    (void)Op.release();
                    Pushed();
                }
                break;
            }
            case 4: {
                // Copying a folder can multiply the tree, and each step dumps it at least once, so
                // the limit keeps a run short. It is checked beforehand, which lets a single copy
                // go beyond 150.
                if (T->Count() > 150)
                    break;
                auto Op = std::make_unique<TTreeOperation_Copy>(&M);
                PrepareBookmarkCopy(*Op);
                if (Op->Execute(TopMostNodes(RandomNodes(2)), RandomTarget(), TNodeAttachMode(1 + Pick(4)))) {
                    (void)Op.release();
                    Pushed();
                }
                break;
            }
            case 5: {
                auto Op = std::make_unique<TBookmarkOperation_SpecialFolder>(&M);
                if (Op->Execute(R, RandomFolder(), RandomFolder())) {
                    (void)Op.release();
                    Pushed();
                }
                break;
            }
            case 6:
            case 7:
                if (M.CanUndo()) {
                    M.Undo();
                    Undone.push_back(Done.back());
                    Done.pop_back();
                    // The back entries still belong to the operation just undone, so they are
                    // compared and printed before they move to the undone lists.
                    ASSERT_EQ(Dump(T).toStdString(), DoneDumps.back().first) << "undo at step " << Step << " of choice " << Kinds.back();
                    UndoneKinds.push_back(Kinds.back());
                    Kinds.pop_back();
                    UndoneDumps.push_back(DoneDumps.back());
                    DoneDumps.pop_back();
                }
                break;
            case 8:
                if (M.CanRedo()) {
                    M.Redo();
                    Done.push_back(Undone.back());
                    Undone.pop_back();
                    // A redo is compared with the second dump of the pair, the state right after
                    // the operation was first done.
                    ASSERT_EQ(Dump(T).toStdString(), UndoneDumps.back().second) << "redo at step " << Step << " of choice " << UndoneKinds.back();
                    Kinds.push_back(UndoneKinds.back());
                    UndoneKinds.pop_back();
                    DoneDumps.push_back(UndoneDumps.back());
                    UndoneDumps.pop_back();
                }
                break;
            default:
                if (Pick(2) == 0) {
                    M.MarkSaved();
                    // The expected flag comes from the test's own ids and not from the manager's
                    // stamps, so both accounts must agree.
                    SavedId = Done.empty() ? 0 : Done.back();
                }
                break;
            }
            ASSERT_TRUE(View.Matches(T->Root())) << "step " << Step;
            ASSERT_EQ(M.GetModified(), (Done.empty() ? 0 : Done.back()) != SavedId) << "step " << Step;
        }
        // Redoing everything ends where the last operation that is still redoable left it.
        const std::string Final = UndoneDumps.empty() ? Dump(T).toStdString() : UndoneDumps.front().second;
        while (M.CanUndo()) {
            M.Undo();
            ASSERT_EQ(Dump(T).toStdString(), DoneDumps.back().first) << "final undo of choice " << Kinds.back();
            UndoneDumps.push_back(DoneDumps.back());
            DoneDumps.pop_back();
            UndoneKinds.push_back(Kinds.back());
            Kinds.pop_back();
        }
        // Equal dumps show that every field is back, the next check that the nodes are the
        // original objects.
        ASSERT_EQ(Dump(T).toStdString(), Original.toStdString());
        ASSERT_EQ(Identities(T), OriginalIds);
        // With everything undone the current id is 0, so the tree is unmodified only if the save
        // point is the empty stack.
        ASSERT_EQ(M.GetModified(), SavedId != 0);
        while (M.CanRedo()) {
            M.Redo();
            ASSERT_EQ(Dump(T).toStdString(), UndoneDumps.back().second) << "final redo of choice " << UndoneKinds.back();
            UndoneDumps.pop_back();
            UndoneKinds.pop_back();
        }
        // The undone list fills from the latest operation backwards. If 3 and then 2 were undone,
        // its front is 3, whose second dump is where redoing everything must end.
        ASSERT_EQ(Dump(T).toStdString(), Final);
        ASSERT_TRUE(View.Matches(T->Root()));
    }
}
