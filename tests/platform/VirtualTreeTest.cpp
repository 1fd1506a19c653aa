// The lazy tree model of the virtual tree view: rows made only when asked for, exact row
// changes for every reported change, check boxes and the event mapping.
#include "platform/VirtualTree.h"

#include "support/ModelCheck.h"

#include <gtest/gtest.h>

#include "support/WaitUntil.h"

#include <QMimeData>
#include <QPainter>
#include <QProxyStyle>
#include <QStyleOption>
#include <algorithm>
#include <map>

namespace {

// A plain tree of integers; node 0 is the root.
struct TIntSource : IVirtualTreeSource {
    std::map<intptr_t, std::vector<intptr_t>> Kids;
    mutable int ChildCountCalls = 0;
    mutable int ChildCalls = 0;
    static PVirtualNode P(intptr_t N) { return reinterpret_cast<PVirtualNode>(N + 1); }
    static intptr_t N(PVirtualNode P) { return reinterpret_cast<intptr_t>(P) - 1; }
    PVirtualNode RootNode() const override { return P(0); }
    int NodeChildCount(PVirtualNode Node) const override
    {
        ++ChildCountCalls;
        auto It = Kids.find(N(Node));
        return It == Kids.end() ? 0 : int(It->second.size());
    }
    PVirtualNode NodeChild(PVirtualNode Node, int Index) const override
    {
        ++ChildCalls;
        return P(Kids.at(N(Node))[size_t(Index)]);
    }
};

QStringList Texts(TVirtualTreeModel& M, const QModelIndex& Parent = QModelIndex())
{
    QStringList R;
    for (int I = 0; I < M.rowCount(Parent); ++I)
        R << M.index(I, 0, Parent).data().toString();
    return R;
}

struct VirtualTreeModel : ::testing::Test {
    TIntSource S;
    TVirtualTreeModel M;
    void SetUp() override
    {
        M.OnGetText = [](TVirtualTreeModel*, PVirtualNode Node, int, TVSTTextType, QString& Text) {
            Text = QString::number(TIntSource::N(Node));
        };
    }
};

TEST_F(VirtualTreeModel, RowsAreMadeOnlyWhenAsked)
{
    for (int I = 1; I <= 100000; ++I)
        S.Kids[0].push_back(I);
    S.Kids[5] = {200001, 200002};
    M.SetSource(&S);
    S.ChildCountCalls = 0;
    EXPECT_EQ(M.rowCount(), 100000);
    EXPECT_EQ(S.ChildCountCalls, 1);  // the top level only; no row below it was fetched
    const QModelIndex Five = M.index(4, 0);
    EXPECT_EQ(Five.data().toString(), "5");
    EXPECT_EQ(Five.internalPointer(), TIntSource::P(5));
    EXPECT_TRUE(M.hasChildren(Five));
    EXPECT_EQ(Texts(M, Five), QStringList({"200001", "200002"}));
    EXPECT_EQ(M.parent(M.index(1, 0, Five)), Five);
}

TEST_F(VirtualTreeModel, ReportedChangesKeepTheTesterQuiet)
{
    S.Kids[0] = {1, 2, 3};
    S.Kids[1] = {11, 12};
    M.SetSource(&S);
    TModelCheck Check(&M);
    EXPECT_EQ(Texts(M, M.index(0, 0)), QStringList({"11", "12"}));

    // Append, insert in the middle and at the front.
    S.Kids[0].push_back(4);
    M.ChildrenChanged(TIntSource::P(0));
    S.Kids[0].insert(S.Kids[0].begin() + 2, 5);
    M.ChildrenChanged(TIntSource::P(0));
    S.Kids[0].insert(S.Kids[0].begin(), 6);
    M.ChildrenChanged(TIntSource::P(0));
    EXPECT_EQ(Texts(M), QStringList({"6", "1", "2", "5", "3", "4"}));

    // Reorder: the rows move, the expanded child list of 1 goes with its row.
    S.Kids[0] = {4, 3, 1, 2, 5, 6};
    M.ChildrenChanged(TIntSource::P(0));
    EXPECT_EQ(Texts(M), QStringList({"4", "3", "1", "2", "5", "6"}));
    EXPECT_EQ(Texts(M, M.index(2, 0)), QStringList({"11", "12"}));

    // A node moves from one parent to another: it leaves, then arrives.
    S.Kids[1] = {11};
    M.ChildrenChanged(TIntSource::P(1), TIntSource::P(12));
    S.Kids[3] = {12};
    M.ChildrenChanged(TIntSource::P(3));
    EXPECT_EQ(Texts(M, M.index(1, 0)), QStringList({"12"}));
    EXPECT_EQ(Texts(M, M.index(2, 0)), QStringList({"11"}));

    // A node that arrives while its old row is still listed leaves that row first.
    S.Kids[0].push_back(11);
    M.ChildrenChanged(TIntSource::P(0));
    EXPECT_EQ(M.rowCount(M.index(2, 0)), 0);
    EXPECT_EQ(M.IndexOf(TIntSource::P(11)).parent(), QModelIndex());

    // Removal of a run and of the last row.
    S.Kids[0] = {4, 6, 11};
    M.ChildrenChanged(TIntSource::P(0));
    S.Kids[0].pop_back();
    M.ChildrenChanged(TIntSource::P(0), TIntSource::P(11));
    EXPECT_EQ(Texts(M), QStringList({"4", "6"}));
    EXPECT_FALSE(M.IndexOf(TIntSource::P(12)).isValid());  // went with its parent's row

    M.Reset();
    EXPECT_EQ(Texts(M), QStringList({"4", "6"}));
    EXPECT_TRUE(Check.Failures().isEmpty()) << Check.Failures().join('\n').toStdString();
}

// A new order of a long list is one layout change, not a move per row, and Qt's own indexes
// (the persistent ones a view keeps) go with their rows.
TEST_F(VirtualTreeModel, ReorderIsOneLayoutChange)
{
    constexpr int N = 2000;
    for (int I = 1; I <= N; ++I)
        S.Kids[0].push_back(I);
    S.Kids[7] = {9001, 9002};
    M.SetSource(&S);
    M.rowCount();
    M.rowCount(M.index(6, 0));
    const QPersistentModelIndex Seven = M.index(6, 0);
    const QPersistentModelIndex Child = M.index(1, 0, Seven);
    int Moved = 0, Layouts = 0;
    QObject::connect(&M, &QAbstractItemModel::rowsMoved, &M, [&] { ++Moved; });
    QObject::connect(&M, &QAbstractItemModel::layoutChanged, &M, [&] { ++Layouts; });

    std::reverse(S.Kids[0].begin(), S.Kids[0].end());
    M.ChildrenChanged(TIntSource::P(0));
    EXPECT_EQ((std::pair{Moved, Layouts}), (std::pair{0, 1}));
    EXPECT_EQ(M.index(0, 0).data().toString(), QString::number(N));
    EXPECT_EQ(Seven.row(), N - 7);
    EXPECT_EQ(M.NodeOf(Seven), TIntSource::P(7));
    EXPECT_EQ(M.NodeOf(Child), TIntSource::P(9002));

    // The same through the report of a sort: every known list at once.
    std::sort(S.Kids[0].begin(), S.Kids[0].end());
    std::reverse(S.Kids[7].begin(), S.Kids[7].end());
    M.ChildrenReordered();
    EXPECT_EQ((std::pair{Moved, Layouts}), (std::pair{0, 2}));
    EXPECT_EQ(Seven.row(), 6);
    EXPECT_EQ(Child.row(), 0);
    EXPECT_EQ(Texts(M, Seven), QStringList({"9002", "9001"}));
}

// An insert or a removal the owner names touches its own row only: nothing else of the list is
// read, and row numbers stay right after many changes at the front.
TEST_F(VirtualTreeModel, NamedChangesReadNoOtherRow)
{
    for (int I = 1; I <= 1000; ++I)
        S.Kids[0].push_back(I);
    M.SetSource(&S);
    M.rowCount();
    S.ChildCountCalls = 0;
    S.ChildCalls = 0;
    for (int K = 0; K < 50; ++K) {
        S.Kids[0].insert(S.Kids[0].begin(), 5000 + K);
        M.ChildInserted(TIntSource::P(0), TIntSource::P(5000 + K), 0);
    }
    const PVirtualNode Gone = TIntSource::P(500);
    S.Kids[0].erase(std::find(S.Kids[0].begin(), S.Kids[0].end(), 500));
    M.ChildRemoved(TIntSource::P(0), Gone);
    // At most a count and the named node per report, no walk over the list.
    EXPECT_LE(S.ChildCountCalls, 51);
    EXPECT_LE(S.ChildCalls, 50);
    EXPECT_EQ(M.rowCount(), 1049);
    EXPECT_EQ(M.index(0, 0).data().toString(), "5049");
    EXPECT_EQ(M.IndexOf(TIntSource::P(1)).row(), 50);
    EXPECT_EQ(M.IndexOf(TIntSource::P(1000)).row(), 1048);
    EXPECT_FALSE(M.IndexOf(Gone).isValid());
    // A report that does not fit (two nodes came, one named) brings the whole list in line.
    S.Kids[0].push_back(7001);
    S.Kids[0].push_back(7002);
    M.ChildInserted(TIntSource::P(0), TIntSource::P(7001), 1049);
    EXPECT_EQ(M.rowCount(), 1051);
    EXPECT_EQ(M.index(1050, 0).data().toString(), "7002");
    for (int I = 0; I < M.rowCount(); ++I)
        ASSERT_EQ(M.parent(M.index(I, 0)), QModelIndex());
    ASSERT_EQ(M.IndexOf(TIntSource::P(999)).row(), 1047);
}

TEST_F(VirtualTreeModel, ChangesBelowRowsNotYetFetchedReportNothing)
{
    S.Kids[0] = {1};
    M.SetSource(&S);
    M.rowCount();
    int Inserted = 0;
    QObject::connect(&M, &QAbstractItemModel::rowsInserted, &M, [&] { ++Inserted; });
    S.Kids[1] = {7};
    M.ChildrenChanged(TIntSource::P(1));
    EXPECT_EQ(Inserted, 0);
    EXPECT_EQ(Texts(M, M.index(0, 0)), QStringList({"7"}));  // read from the source when asked
}

// Records, row by row, whether the view drew the row's expander the last time it was painted.
struct TExpanderStyle : QProxyStyle {
    QTreeView* View = nullptr;
    mutable std::map<int, bool> Expander;
    void drawPrimitive(PrimitiveElement Element, const QStyleOption* Option, QPainter* Painter,
                       const QWidget* Widget) const override
    {
        if (Element == PE_IndicatorBranch && View)
            if (const QModelIndex I = View->indexAt(QPoint(View->viewport()->width() / 2, Option->rect.center().y()));
                I.isValid() && !I.parent().isValid())
                Expander[I.row()] = Option->state & State_Children;
        QProxyStyle::drawPrimitive(Element, Option, Painter, Widget);
    }
    bool Drawn(int Row)
    {
        Expander.clear();
        View->viewport()->grab();
        return Expander[Row];
    }
};

// A row shown collapsed, whose children were never fetched, loses them all: the view stops
// drawing its expander (and a child it gets later brings it back).
TEST_F(VirtualTreeModel, ExpanderLeavesARowWhoseChildrenAllWent)
{
    struct TCase {
        const char* Name;
        bool ReportEach;  // ChildRemoved for every child, else one ChildrenChanged
        bool GoneStillListed;  // the source still lists the child while its removal is reported
    };
    for (const TCase& C : {TCase{"named", true, false}, TCase{"named, still listed", true, true},
                           TCase{"whole list", false, false}}) {
        SCOPED_TRACE(C.Name);
        TIntSource Src;
        Src.Kids[0] = {1, 2};
        Src.Kids[1] = {10, 11};
        TExpanderStyle Style;
        TVirtualStringTree View;
        Style.View = &View;
        View.setStyle(&Style);
        View.Model()->OnGetText = M.OnGetText;
        View.Model()->SetSource(&Src);
        View.resize(300, 200);
        View.show();
        ASSERT_TRUE(WaitUntil([&] { return Style.Drawn(0); }, 10000));
        EXPECT_FALSE(Style.Drawn(1));

        if (C.ReportEach) {
            while (!Src.Kids[1].empty()) {
                const intptr_t Gone = Src.Kids[1].back();
                if (!C.GoneStillListed)
                    Src.Kids[1].pop_back();
                View.Model()->ChildRemoved(TIntSource::P(1), TIntSource::P(Gone));
                if (C.GoneStillListed)
                    Src.Kids[1].pop_back();
            }
        } else {
            Src.Kids[1].clear();
            View.Model()->ChildrenChanged(TIntSource::P(1));
        }
        EXPECT_TRUE(WaitUntil([&] { return !Style.Drawn(0); }, 10000));

        Src.Kids[1] = {12};
        View.Model()->ChildInserted(TIntSource::P(1), TIntSource::P(12), 0);
        EXPECT_TRUE(WaitUntil([&] { return Style.Drawn(0); }, 10000));
        View.expand(View.Model()->index(0, 0));
        EXPECT_EQ(Texts(*View.Model(), View.Model()->index(0, 0)), QStringList({"12"}));
    }
}

TEST_F(VirtualTreeModel, CheckBoxesFollowTheRowsCheckType)
{
    S.Kids[0] = {1, 2, 3};
    M.SetSource(&S);
    M.rowCount();
    std::vector<intptr_t> Checked;
    M.OnChecked = [&](TVirtualTreeModel*, PVirtualNode Node) { Checked.push_back(TIntSource::N(Node)); };
    M.OnChecking = [](TVirtualTreeModel*, PVirtualNode Node, TCheckState&, bool& Allowed) { Allowed = TIntSource::N(Node) != 3; };
    M.SetCheckType(TIntSource::P(1), ctCheckBox);
    M.SetCheckType(TIntSource::P(2), ctTriStateCheckBox);
    M.SetCheckType(TIntSource::P(3), ctCheckBox);

    EXPECT_TRUE(M.flags(M.index(0, 0)) & Qt::ItemIsUserCheckable);
    EXPECT_FALSE(M.flags(M.index(0, 0)) & Qt::ItemIsUserTristate);
    EXPECT_TRUE(M.flags(M.index(1, 0)) & Qt::ItemIsUserTristate);
    EXPECT_TRUE(M.setData(M.index(0, 0), Qt::Checked, Qt::CheckStateRole));
    EXPECT_EQ(M.CheckState(TIntSource::P(1)), csCheckedNormal);
    EXPECT_FALSE(M.setData(M.index(2, 0), Qt::Checked, Qt::CheckStateRole));  // refused by OnChecking
    EXPECT_EQ(Checked, std::vector<intptr_t>({1}));

    // Pressed states read as the normal ones; a new check type clears the state.
    M.SetCheckState(TIntSource::P(2), csMixedPressed);
    EXPECT_EQ(M.index(1, 0).data(Qt::CheckStateRole).toInt(), int(Qt::PartiallyChecked));
    M.SetCheckType(TIntSource::P(2), ctCheckBox);
    EXPECT_EQ(M.CheckState(TIntSource::P(2)), csUncheckedNormal);
    EXPECT_FALSE(M.index(0, 0).data(Qt::CheckStateRole).isNull());
    M.SetCheckType(TIntSource::P(1), ctRadioButton);  // painted by the delegate, no Qt check box
    EXPECT_TRUE(M.index(0, 0).data(Qt::CheckStateRole).isNull());
}

TEST_F(VirtualTreeModel, EventsAnswerTheRolesAndColumnsWithoutHeaderAreMinusOne)
{
    S.Kids[0] = {1};
    M.SetSource(&S);
    std::vector<int> Columns;
    M.OnGetHint = [&](TVirtualTreeModel*, PVirtualNode, int Column, QString& Hint) { Columns.push_back(Column); Hint = "hint"; };
    M.OnEditing = [](TVirtualTreeModel*, PVirtualNode, int, bool& Allowed) { Allowed = true; };
    QString NewText;
    M.OnNewText = [&](TVirtualTreeModel*, PVirtualNode, int, const QString& T) { NewText = T; };
    const QModelIndex I = M.index(0, 0);
    EXPECT_EQ(I.data(Qt::ToolTipRole).toString(), "hint");
    EXPECT_TRUE(M.flags(I) & Qt::ItemIsEditable);
    EXPECT_FALSE(M.flags(I) & Qt::ItemIsDragEnabled);
    EXPECT_TRUE(M.setData(I, "new"));
    EXPECT_EQ(NewText, "new");

    M.SetColumns({"a", "b"});
    M.index(0, 1).data(Qt::ToolTipRole);
    EXPECT_EQ(Columns, std::vector<int>({-1, 1}));
    EXPECT_EQ(M.headerData(1, Qt::Horizontal).toString(), "b");
    // Unknown indexes and nodes map to absent.
    EXPECT_EQ(M.NodeOf(QModelIndex()), nullptr);
    EXPECT_FALSE(M.IndexOf(TIntSource::P(99)).isValid());
}

// A layout asks each row's flags twice in a row (expanded? children?): the owner answers once
// per row and pass, and again in the next pass and outside one, so a changed answer shows.
TEST_F(VirtualTreeModel, ALayoutAsksTheOwnerOnceForEachRowsFlags)
{
    S.Kids[0] = {1, 2, 3};
    TVirtualStringTree View;
    TVirtualTreeModel& VM = *View.Model();
    bool Editable = false;
    std::map<intptr_t, int> Asked;
    VM.OnEditing = [&](TVirtualTreeModel*, PVirtualNode Node, int, bool& Allowed) {
        ++Asked[TIntSource::N(Node)];
        Allowed = Editable;
    };
    VM.SetSource(&S);
    View.resize(300, 200);
    View.show();
    const std::map<intptr_t, int> OncePerRow{{1, 1}, {2, 1}, {3, 1}};
    for (const bool Now : {false, true}) {
        SCOPED_TRACE(Now ? "editable" : "not editable");
        Editable = Now;
        Asked.clear();
        View.doItemsLayout();
        EXPECT_EQ(Asked, OncePerRow);
        // The row the pass asked last, now with the other answer.
        Editable = !Now;
        EXPECT_EQ(bool(VM.flags(VM.index(2, 0)) & Qt::ItemIsEditable), !Now);
        EXPECT_EQ(Asked[3], 2);
    }
}

} // namespace
