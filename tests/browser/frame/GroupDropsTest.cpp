/*
 * Checks the rules that turn a drag over the group views into a move inside a TBrowserGroupTree.
 * The table tests ask whether a drop is accepted and which attach mode it gives, carry out the
 * accepted moves, and compare the whole tree with a short text dump. Each case starts from a
 * freshly built tree, so no case sees the moves of another. The last two tests need no tree: they
 * cover the owner check of the drag data and the split of a row into drop bands.
 */
#include "browser/frame/GroupDrops.h"
#include "bookmarks/BrowserGroups.h"

#include <QMimeData>
#include <gtest/gtest.h>

#include <map>
#include <memory>

namespace {

// An open-pages tree: groups "G1" (a, b, c) and "G2" (d, e), then the placeholder "P".
class GroupDropsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Tree = TCustomTree::New<TBrowserGroupTree>();
        TBrowserGroupNode* G1 = Add(nullptr, 0, u"G1"_qs);
        for (const char* S : {"a", "b", "c"})
            Add(G1, 1, QString::fromLatin1(S));
        TBrowserGroupNode* G2 = Add(nullptr, 0, u"G2"_qs);
        for (const char* S : {"d", "e"})
            Add(G2, 1, QString::fromLatin1(S));
        Add(nullptr, 2, u"P"_qs);
    }

    // CurrentClassID picks the class of the node made next: 0 for a group, 1 for a site, 2 for the
    // placeholder. It goes back to 0 after the call. The title is also the key in Nodes, so two
    // nodes with one title would leave just the later one reachable.
    TBrowserGroupNode* Add(TCustomNode* Parent, int32_t ClassID, const QString& Title)
    {
        Tree->CurrentClassID = ClassID;
        // The qualified name runs the base class's AddChild even where TBrowserGroupTree has its
        // own.
        auto* N = static_cast<TBrowserGroupNode*>(Tree->TCustomTree::AddChild(Parent));
        Tree->CurrentClassID = 0;
        N->Title = Title;
        Nodes[Title] = N;
        return N;
    }

    // "G1[a,b,c] G2[d,e] P"
    QString Dump() const
    {
        QStringList Top;
        TCustomNode* Root = Tree->Root();
        for (int I = 0; I < Root->ChildCount(); ++I) {
            auto* N = static_cast<TBrowserGroupNode*>(Root->Children(I));
            QString Text = N->Title;
            // The placeholder prints bare and an emptied group prints as G1[], so the two stay
            // apart. A site that wrongly landed at the top level would print as a[] and fail the
            // comparison.
            if (!dynamic_cast<TBrowserGroupFactoryNode*>(N)) {
                QStringList Children;
                for (int J = 0; J < N->ChildCount(); ++J)
                    Children << static_cast<TBrowserGroupNode*>(N->Children(J))->Title;
                Text += u'[' + Children.join(u',') + u']';
            }
            Top << Text;
        }
        return Top.join(u' ');
    }

    std::unique_ptr<TBrowserGroupTree> Tree;
    // Raw pointers into Tree, good until the next SetUp replaces it.
    std::map<QString, TBrowserGroupNode*> Nodes;
};

}  // namespace

// Drops in the open-pages view: whether they are taken, the insert mode they give, and the
// order the selected rows (in view order) end up in, moved from the last to the first.
TEST_F(GroupDropsTest, OpenPagesDropsMoveTheSelectionInTheirOrder)
{
    struct Case {
        const char* Name;
        QStringList Selected;
        QString Target;
        TViewDropMode Mode;
        bool Expanded;
        bool Accepted;
        TNodeAttachMode AttachMode;
        QString After;
    };
    const QString Unchanged = u"G1[a,b,c] G2[d,e] P"_qs;
    // Moving from the last to the first is what reverses some results. With b and c added as last
    // children of G2, c goes first (d,e,c) and b follows (d,e,c,b). Inserted after d, c gives
    // d,c,e and then b gives d,b,c,e, which keeps their order.
    const Case Cases[] = {
        {"below a collapsed group: last children, reversed", {u"b"_qs, u"c"_qs}, u"G2"_qs, dmBelow, false, true, amAddChildLast, u"G1[a] G2[d,e,c,b] P"_qs},
        {"below an expanded group: first children, in order", {u"b"_qs, u"c"_qs}, u"G2"_qs, dmBelow, true, true, amAddChildFirst, u"G1[a] G2[b,c,d,e] P"_qs},
        {"below a site: after it, in order", {u"b"_qs, u"c"_qs}, u"d"_qs, dmBelow, false, true, amInsertAfter, u"G1[a] G2[d,b,c,e] P"_qs},
        {"above a site: before it, reversed", {u"b"_qs, u"c"_qs}, u"e"_qs, dmAbove, false, true, amInsertBefore, u"G1[a] G2[d,c,b,e] P"_qs},
        {"a group gives its sites and stays", {u"G1"_qs}, u"d"_qs, dmBelow, false, true, amInsertAfter, u"G1[] G2[d,a,b,c,e] P"_qs},
        {"the placeholder in the selection stays", {u"a"_qs, u"P"_qs}, u"G2"_qs, dmBelow, false, true, amAddChildLast, u"G1[b,c] G2[d,e,a] P"_qs},
        {"on a site does nothing", {u"a"_qs}, u"d"_qs, dmOnNode, false, true, amNoWhere, Unchanged},
        {"on a group does nothing", {u"a"_qs}, u"G2"_qs, dmOnNode, false, true, amNoWhere, Unchanged},
        {"above a group is refused", {u"a"_qs}, u"G2"_qs, dmAbove, false, false, amNoWhere, Unchanged},
        {"the placeholder is no target", {u"a"_qs}, u"P"_qs, dmBelow, false, false, amAddChildLast, Unchanged},
        {"nowhere is refused", {u"a"_qs}, u"d"_qs, dmNowhere, false, false, amNoWhere, Unchanged},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Name);
        // Replaces the tree the previous case changed. The same titles are added again, so every
        // entry of Nodes is overwritten and no pointer to the old tree remains.
        SetUp();
        TBrowserGroupNode* Target = Nodes.at(C.Target);
        EXPECT_EQ(BrowsersDropAccepted(Target, C.Mode), C.Accepted);
        // Asked for refused drops too. The placeholder yields amAddChildLast although it is no
        // target, so the mode alone does not tell whether a drop is taken.
        const TNodeAttachMode Mode = BrowsersDropAttachMode(Target, C.Mode, C.Expanded);
        EXPECT_EQ(Mode, C.AttachMode);
        if (C.Accepted) {
            std::vector<TBrowserGroupNode*> Selected;
            for (const QString& S : C.Selected)
                Selected.push_back(Nodes.at(S));
            // The result tells whether anything moved: an accepted drop with amNoWhere returns
            // false and leaves the tree as it was.
            EXPECT_EQ(MoveBrowserNodes(*Tree, Selected, Target, Mode), C.After != Unchanged);
        }
        EXPECT_EQ(Dump(), C.After);
    }
}

// Drops in the saved-groups view: a group goes above or below a top-level row, a site onto a
// row or beside a row that is not top-level; above/on/below give before/last child/after.
TEST_F(GroupDropsTest, SavedGroupsDropsAndTheirMoves)
{
    struct Case {
        const char* Name;
        QString Dragged;
        QString Target;
        TViewDropMode Mode;
        bool Accepted;
        QString After;
    };
    const QString Unchanged = u"G1[a,b,c] G2[d,e] P"_qs;
    const Case Cases[] = {
        {"group above a group", u"G2"_qs, u"G1"_qs, dmAbove, true, u"G2[d,e] G1[a,b,c] P"_qs},
        {"group below a group", u"G1"_qs, u"G2"_qs, dmBelow, true, u"G2[d,e] G1[a,b,c] P"_qs},
        {"group onto a group", u"G1"_qs, u"G2"_qs, dmOnNode, false, Unchanged},
        {"group beside a site", u"G1"_qs, u"d"_qs, dmBelow, false, Unchanged},
        {"site above a site", u"a"_qs, u"e"_qs, dmAbove, true, u"G1[b,c] G2[d,a,e] P"_qs},
        {"site below a site", u"c"_qs, u"a"_qs, dmBelow, true, u"G1[a,c,b] G2[d,e] P"_qs},
        {"site onto a group: its last child", u"a"_qs, u"G2"_qs, dmOnNode, true, u"G1[b,c] G2[d,e,a] P"_qs},
        {"site beside a group", u"a"_qs, u"G2"_qs, dmAbove, false, Unchanged},
        {"nowhere", u"a"_qs, u"d"_qs, dmNowhere, false, Unchanged},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Name);
        SetUp();
        TBrowserGroupNode* Dragged = Nodes.at(C.Dragged);
        TBrowserGroupNode* Target = Nodes.at(C.Target);
        // True for G1, G2 and P; the sites hang one level lower, under their group.
        const bool Top = Target->Parent() == Tree->Root();
        const bool Site = dynamic_cast<TBrowserSiteNode*>(Dragged);
        // A mismatch ends the whole test here, before a move that the table does not expect.
        ASSERT_EQ(GroupsDropAccepted(Target, Top, C.Mode, Site), C.Accepted);
        if (C.Accepted) {
            EXPECT_EQ(Tree->MoveTo(Dragged, Target, GroupsDropAttachMode(C.Mode), false), mrDone);
        }
        EXPECT_EQ(Dump(), C.After);
    }
    // Checked apart from the table, because dmNowhere is refused there and its attach mode is
    // never asked for.
    EXPECT_EQ(GroupsDropAttachMode(dmAbove), amInsertBefore);
    EXPECT_EQ(GroupsDropAttachMode(dmOnNode), amAddChildLast);
    EXPECT_EQ(GroupsDropAttachMode(dmBelow), amInsertAfter);
    EXPECT_EQ(GroupsDropAttachMode(dmNowhere), amNoWhere);
}

// The drag data names its view: a drag from another view, or from outside, is no drop here.
TEST(GroupDropsData, BelongsToTheViewItStartedIn)
{
    // Two plain objects stand in for two views; the check rests on which object it is, not on its
    // type.
    QObject A, B;
    std::unique_ptr<QMimeData> Data(NewGroupNodesData(&A));
    EXPECT_TRUE(IsGroupNodesDataOf(Data.get(), &A));
    EXPECT_FALSE(IsGroupNodesDataOf(Data.get(), &B));
    QMimeData Text;
    Text.setText(u"x"_qs);
    EXPECT_FALSE(IsGroupNodesDataOf(&Text, &A));
    EXPECT_FALSE(IsGroupNodesDataOf(nullptr, &A));
}

// The band of a row a drag is over: near its top edge above, near its bottom edge below.
TEST(GroupDropsBand, EdgesOfTheRow)
{
    // The row covers y 100 to 121. A margin of 4 leaves 100 to 103 for above, 104 to 117 for on
    // the node and 118 to 121 for below, and the points sit on both sides of each border.
    const QRect Row(0, 100, 200, 22);  // margin 4
    EXPECT_EQ(TGroupDropTree::ModeAt(QPoint(5, 100), Row), dmAbove);
    EXPECT_EQ(TGroupDropTree::ModeAt(QPoint(5, 103), Row), dmAbove);
    EXPECT_EQ(TGroupDropTree::ModeAt(QPoint(5, 104), Row), dmOnNode);
    EXPECT_EQ(TGroupDropTree::ModeAt(QPoint(5, 117), Row), dmOnNode);
    EXPECT_EQ(TGroupDropTree::ModeAt(QPoint(5, 118), Row), dmBelow);
    EXPECT_EQ(TGroupDropTree::ModeAt(QPoint(5, 121), Row), dmBelow);
    // An empty rectangle means no row, even for a point that would lie in the middle of the row
    // above.
    EXPECT_EQ(TGroupDropTree::ModeAt(QPoint(5, 110), QRect()), dmNowhere);
}
