/*
 * Checks how a menu creator turns a tree of nodes into actions on a target, and how it takes them
 * away again. The target may be a menu, a tool bar or a separator inside a menu. A test sets the
 * tree and the target, then calls Open, which only activates, and CreateMenuItems, which builds;
 * submenus fill on first showing unless FullyBuild is set. Events report the items made, and
 * Describe turns a widget's actions into one string to compare. Close, Rebuild and ClearMenuItems
 * must leave none of the old items behind.
 */
#include "bookmarks/MenuCreators.h"
#include "platform/AppException.h"

#include <QMenu>
#include <QToolBar>
#include <optional>
#include "support/MenuItems.h"

#include <gtest/gtest.h>

namespace {

// A creator over a plain menu tree that records what it was asked to do.
class TTestCreator : public TTBMenuCreator {
public:
    TBaseMenuTree* GetFoundationTree() override { return Tree; }
    void ItemClick(TTBCustomItem* Sender) override
    {
        // This caption makes the click fail on purpose, for the test of how errors in a handler
        // are passed on.
        if (Sender->Caption() == QStringLiteral("raise"))
            throw EMenuCreator(QStringLiteral("raised"));
        Clicked << Sender->Caption();
    }
    // Borrowed: the test that sets it owns the tree.
    TBaseMenuTree* Tree = nullptr;
    QStringList Clicked;
};

// Appends a node under Parent, or at the top level when Parent is null. The tree owns the node.
TBaseMenuNode* Add(TBaseMenuTree* T, TBaseMenuNode* Parent, const QString& Caption)
{
    TBaseMenuNode* N = T->AddMenuChild(Parent);
    N->SetCaption(Caption);
    return N;
}

// a, a separator, F (f1, G (g1)).
std::unique_ptr<TBaseMenuTree> SampleTree()
{
    // Three nodes at the top and six in all; the tests' item counts rest on these two numbers. The
    // caption "-" makes the second node a separator.
    auto T = TCustomTree::New<TBaseMenuTree>();
    Add(T.get(), nullptr, QStringLiteral("a"));
    Add(T.get(), nullptr, QStringLiteral("-"));
    TBaseMenuNode* F = Add(T.get(), nullptr, QStringLiteral("F"));
    Add(T.get(), F, QStringLiteral("f1"));
    TBaseMenuNode* G = Add(T.get(), F, QStringLiteral("G"));
    Add(T.get(), G, QStringLiteral("g1"));
    return T;
}

// The actions of a widget as "text|-|sub>|disabled!".
QString Describe(const QWidget* W)
{
    // A menu with a plain action, a separator and a submenu gives "a|-|F>", a disabled entry ends
    // in "!", and a widget without actions gives an empty string.
    QStringList Parts;
    for (const QAction* A : W->actions()) {
        QString S = A->isSeparator() ? QStringLiteral("-") : A->text();
        if (A->menu())
            S += u'>';
        if (!A->isEnabled())
            S += u'!';
        Parts << S;
    }
    return Parts.join(u'|');
}

}  // namespace

// Every tree (empty, three top-level nodes) under every target (empty, three items) in every
// mode: what the target holds afterwards, and what the event list holds.
TEST(TBMenuCreator, BuildTable)
{
    // Mode 0 is a menu as target, 1 a tool bar and 2 a separator within a menu. Only an empty menu
    // with an empty tree gets the disabled entry "(なし)", and then no event fires. Listed counts
    // the items of the top-level nodes, so neither separators added around them nor that entry are
    // included.
    struct TCase {
        bool TreeFilled;
        bool TargetFilled;
        int Mode;
        const char* Expected;
        int Listed;  // -1: no event
    };
    const TCase Cases[] = {
        {false, false, 0, "(なし)!", -1},
        {false, true, 0, "X|Y|Z", 0},
        {false, false, 1, "", 0},
        {false, true, 1, "X|Y|Z", 0},
        {false, false, 2, "-", 0},
        {false, true, 2, "X|-|Z", 0},
        {true, false, 0, "a|-|F>", 3},
        {true, true, 0, "X|Y|Z|-|a|-|F>", 3},
        {true, false, 1, "a|-|F>", 3},
        {true, true, 1, "X|Y|Z|-|a|-|F>", 3},
        {true, false, 2, "-|a|-|F>|-", 3},
        {true, true, 2, "X|-|a|-|F>|-|Z", 3},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(testing::Message() << "tree " << C.TreeFilled << " target " << C.TargetFilled << " mode " << C.Mode);
        auto Tree = C.TreeFilled ? SampleTree() : TCustomTree::New<TBaseMenuTree>();
        QMenu Menu;
        QToolBar Bar;
        QWidget* Container = C.Mode == 1 ? static_cast<QWidget*>(&Bar) : &Menu;
        QAction* Separator = nullptr;
        // The target is the separator itself, so the new items must go behind it and before
        // whatever follows. With X and Z around it, "X|-|Z" becomes "X|-|a|-|F>|-|Z": the target
        // stays, and a second separator closes the group.
        if (C.Mode == 2) {
            if (C.TargetFilled)
                Container->addAction(new QAction(QStringLiteral("X"), Container));
            Separator = new QAction(Container);
            Separator->setSeparator(true);
            Container->addAction(Separator);
            if (C.TargetFilled)
                Container->addAction(new QAction(QStringLiteral("Z"), Container));
        } else if (C.TargetFilled) {
            for (const char* T : {"X", "Y", "Z"})
                Container->addAction(new QAction(QString::fromLatin1(T), Container));
        }
        // Taken before the creator touches the widget. After Close the description must be the
        // same again, so the actions that were there first survive and the added ones are gone.
        const QString Before = Describe(Container);

        TTestCreator Creator;
        Creator.Tree = Tree.get();
        // Starts at -1 so that an event that never fired differs from one with an empty list,
        // which gives 0.
        int Listed = -1;
        Creator.OnCreatedMenuItems = [&](TBaseMenuCreator*, TTBMenuItemList& L) { Listed = L.Count(); };
        if (Separator)
            Creator.SetTargetMenuItem(Separator);
        else
            Creator.SetTargetMenuItem(Container);
        EXPECT_EQ(Creator.TargetMode(), C.Mode);
        Creator.Open();
        Creator.CreateMenuItems();
        EXPECT_EQ(Describe(Container), QString::fromUtf8(C.Expected));
        EXPECT_EQ(Listed, C.Listed);
        Creator.Close();
        EXPECT_EQ(Describe(Container), Before);
    }
}

TEST(TBMenuCreator, SubmenuFillsOnceOnFirstOpening)
{
    auto Tree = SampleTree();
    QMenu Menu;
    TTestCreator Creator;
    Creator.Tree = Tree.get();
    QList<QString> Filled;
    Creator.OnCreatedSubItems = [&](TBaseMenuCreator*, TCustomNode* Node, TTBMenuItemList& L) {
        Filled << static_cast<TBaseMenuNode*>(Node)->GetCaption() + QString::number(L.Count());
    };
    Creator.SetTargetMenuItem(&Menu);
    Creator.Open();
    Creator.CreateMenuItems();
    TTBCustomItem* F = FindItem(&Menu, QStringLiteral("F"));
    ASSERT_TRUE(F && F->SubMenu());
    EXPECT_TRUE(F->SubMenu()->actions().isEmpty());
    Q_EMIT F->SubMenu()->aboutToShow();
    // The second signal stands for opening the submenu again. It must neither double the entries
    // nor fire the event anew, so Filled holds the single entry "F2": caption F with two items.
    Q_EMIT F->SubMenu()->aboutToShow();
    EXPECT_EQ(Describe(F->SubMenu()), QStringLiteral("f1|G>"));
    EXPECT_EQ(Filled, QStringList{QStringLiteral("F2")});

    // A leaf (also a node that could hold children but has none) runs ItemClick.
    FindItem(&Menu, QStringLiteral("a"))->trigger();
    // f1 can be found only now, since its item did not exist before the submenu was shown.
    FindItem(F->SubMenu(), QStringLiteral("f1"))->trigger();
    EXPECT_EQ(Creator.Clicked, (QStringList{QStringLiteral("a"), QStringLiteral("f1")}));
}

TEST(TBMenuCreator, FullyBuildFillsEverySubmenuAtOnce)
{
    auto Tree = SampleTree();
    QMenu Menu;
    TTestCreator Creator;
    Creator.Tree = Tree.get();
    Creator.FullyBuild = true;
    QStringList Filled;
    Creator.OnCreatedSubItems = [&](TBaseMenuCreator*, TCustomNode* Node, TTBMenuItemList&) {
        Filled << static_cast<TBaseMenuNode*>(Node)->GetCaption();
    };
    Creator.SetTargetMenuItem(&Menu);
    Creator.Open();
    Creator.CreateMenuItems();
    TTBCustomItem* F = FindItem(&Menu, QStringLiteral("F"));
    ASSERT_TRUE(F);
    // No aboutToShow was emitted here, so these entries can come only from CreateMenuItems.
    EXPECT_EQ(Describe(F->SubMenu()), QStringLiteral("f1|G>"));
    EXPECT_EQ(Describe(FindItem(F->SubMenu(), QStringLiteral("G"))->SubMenu()), QStringLiteral("g1"));
    // An inner submenu is filled before its parent's event fires.
    EXPECT_EQ(Filled, (QStringList{QStringLiteral("G"), QStringLiteral("F")}));
    // Each node of the sample has an item at once. Without FullyBuild there would be three at this
    // point, for the top level alone.
    EXPECT_EQ(Creator.ItemTree()->Count(), 6);
}

// Items that a handler kept read as gone after a clear; a rebuild makes new ones.
TEST(TBMenuCreator, ClearLeavesNoItemBehind)
{
    auto Tree = SampleTree();
    QMenu Menu;
    TTestCreator Creator;
    Creator.Tree = Tree.get();
    std::optional<TTBMenuItemList> Kept;
    // Copies the list out of the event. Rebuild fires the event again, so from then on Kept refers
    // to the new items.
    Creator.OnCreatedMenuItems = [&](TBaseMenuCreator*, TTBMenuItemList& L) { Kept = L; };
    Creator.SetTargetMenuItem(&Menu);
    Creator.Open();
    Creator.CreateMenuItems();
    // Opening F adds items for f1 and G, so the rebuild has more than the top level to clear. The
    // count of 3 below shows that these went as well.
    Q_EMIT FindItem(&Menu, QStringLiteral("F"))->SubMenu()->aboutToShow();
    ASSERT_TRUE(Kept && Kept->Count() == 3 && Kept->GetItem(0));
    Creator.Rebuild();
    ASSERT_TRUE(Kept);
    EXPECT_EQ(Describe(&Menu), QStringLiteral("a|-|F>"));
    EXPECT_EQ(Creator.ItemTree()->Count(), 3);
    Creator.ClearMenuItems();
    // The copied list keeps its entries but reads each destroyed item as nullptr, so a handler
    // that holds on to a list gets no dangling pointer.
    for (int I = 0; I < Kept->Count(); ++I)
        EXPECT_EQ(Kept->GetItem(I), nullptr);
    EXPECT_TRUE(Menu.actions().isEmpty());
}

TEST(TBMenuCreator, ActivationRules)
{
    TTestCreator Creator;
    int Opened = 0;
    // Counts successful activations. An Open that throws must leave the creator inactive and must
    // not run this handler.
    Creator.OnOpen = [&](TBaseMenuCreator*) { ++Opened; };
    try {
        Creator.Open();
        FAIL() << "no error without a target";
    } catch (const EMenuCreator& E) {
        EXPECT_EQ(E.Message(), QStringLiteral("TTBMenuCreator.SetActive: ターゲットが指定されていません(B)"));
    }
    EXPECT_FALSE(Creator.Active());
    EXPECT_EQ(Opened, 0);
    // This creator takes its tree from GetFoundationTree, so handing one in from outside is
    // refused with an exception.
    EXPECT_THROW(Creator.SetFoundationTree(nullptr), ESMLError);

    // Activation builds nothing; a target that goes away leaves the creator without one.
    auto Tree = SampleTree();
    Creator.Tree = Tree.get();
    // Held by pointer so that the test can destroy the target while the creator is still active.
    auto Menu = std::make_unique<QMenu>();
    Creator.SetTargetMenuItem(Menu.get());
    Creator.Open();
    EXPECT_EQ(Opened, 1);
    EXPECT_TRUE(Menu->actions().isEmpty());
    Creator.CreateMenuItems();
    EXPECT_EQ(Menu->actions().size(), 3);
    Menu.reset();
    EXPECT_FALSE(Creator.HasTarget());
    // Closing must work although the target and its actions are already gone. The next Open then
    // fails as it did before any target was set.
    Creator.Close();
    EXPECT_THROW(Creator.Open(), EMenuCreator);

    // Edit rebuilds only when the owner reports a change.
    QMenu Other;
    Creator.SetTargetMenuItem(&Other);
    Creator.Open();
    bool Report = false;
    Creator.OnEdit = [&](TBaseMenuCreator*, bool& Modified) { Modified = Report; };
    Creator.Edit();
    // Still empty because Open builds nothing and the edit reported no change. The second Edit
    // fills the menu without a call of CreateMenuItems.
    EXPECT_TRUE(Other.actions().isEmpty());
    Report = true;
    Creator.Edit();
    EXPECT_EQ(Describe(&Other), QStringLiteral("a|-|F>"));
}

// A handler's exception never leaves the signal that ran it.
TEST(TBMenuCreator, HandlerErrorsGoToTheApplication)
{
    auto Tree = TCustomTree::New<TBaseMenuTree>();
    Tree->AddMenuChild(nullptr)->SetCaption(QStringLiteral("raise"));
    QMenu Menu;
    TTestCreator Creator;
    Creator.Tree = Tree.get();
    Creator.SetTargetMenuItem(&Menu);
    Creator.Open();
    Creator.CreateMenuItems();
    QStringList Seen;
    // The handler is shared by the whole process, so the former one is kept and put back after the
    // click.
    const auto Old = SetApplicationOnException([&](const std::exception& E) { Seen << QString::fromUtf8(E.what()); });
    // ItemClick throws inside a slot, and Qt does not support exceptions that pass through a
    // signal. The error has to be caught on the way and reach the application's handler exactly
    // once.
    Menu.actions()[0]->trigger();
    SetApplicationOnException(Old);
    EXPECT_EQ(Seen.size(), 1);
}
