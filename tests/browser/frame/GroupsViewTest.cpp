/*
 * Drives the saved-groups view inside a real main window. The tests fill the window's group tree
 * directly, switch the side bar to the groups page and then read the rows through the view's
 * model. From there they send keys, expand rows or ask for the context menu, and check the pages,
 * the expansion state or the menu that results.
 */
#include "browser/frame/GroupsView.h"
#include "bookmarks/BrowserGroups.h"
#include "browser/frame/MainFrame.h"
#include "browser/frame/SideBar.h"
#include "support/MainWindowFixture.h"

#include <QFile>
#include <QMenu>
#include <QTest>

// The saved groups stand in the groups view with their sites; Enter on a group
// opens every site of it as a page, Enter on a site opens that site alone.
TEST_F(MainWindowFixture, GroupsViewShowsAndOpensSavedGroups)
{
    TPageServer Server;
    Server.Page("/g1", "<title>g1</title>1");
    Server.Page("/g2", "<title>g2</title>2");
    auto Main = NewWindow();
    TBrowserGroupTree* Groups = Main->Stores().GroupsTree();
    ASSERT_NE(Groups, nullptr);
    TBrowserGroupNode* G = Groups->AddGroup(QStringLiteral("仕事"));
    // From here the tree makes sites; the group above came from AddGroup, which needs no class set
    // by the test.
    Groups->CurrentClassID = 1;
    for (const char* P : {"/g1", "/g2"}) {
        auto* Site = static_cast<TBrowserSiteNode*>(Groups->TCustomTree::AddChild(G));
        // P + 1 skips the leading slash, so the title is g1 while the location keeps the full
        // path.
        Site->Title = QString::fromLatin1(P + 1);
        Site->Location = Server.URL(P);
    }
    Main->show();
    Main->Frame().SideBar().SetActivePageIndex(sbpGroup);
    TVirtualStringTree* V = Main->Frame().Groups().View();
    ASSERT_EQ(V->model()->rowCount(), 1);
    const QModelIndex Group = V->model()->index(0, 0);
    EXPECT_EQ(Group.data().toString(), QStringLiteral("仕事"));
    ASSERT_EQ(V->model()->rowCount(Group), 2);
    // Column 1 holds the location of a site; the second row is /g2, as rows follow the order of
    // adding.
    EXPECT_EQ(V->model()->index(1, 1, Group).data().toString(), Server.URL("/g2"));

    V->setFocus();
    V->setCurrentIndex(V->model()->index(1, 0, Group));
    QTest::keyClick(V, Qt::Key_Return);
    ASSERT_EQ(Main->Pages().BrowserCount(), 1);
    EXPECT_TRUE(Loaded(*Main, Main->Pages().Browser(0), QStringLiteral("g2")));

    V->setCurrentIndex(Group);
    QTest::keyClick(V, Qt::Key_Return);
    // One page was open and the group adds two. The site g2 is opened again rather than its
    // existing page being reused, and the new pages follow the order of the group.
    ASSERT_EQ(Main->Pages().BrowserCount(), 3);
    EXPECT_TRUE(Loaded(*Main, Main->Pages().Browser(1), QStringLiteral("g1")));
    EXPECT_TRUE(Loaded(*Main, Main->Pages().Browser(2), QStringLiteral("g2")));
}

// Expanding a top-level group opens its whole subtree; the right click shows the groups' menu on
// a row and none on empty space.
TEST_F(MainWindowFixture, GroupsViewExpandsSubtreeAndHasItsMenu)
{
    auto Main = NewWindow();
    TBrowserGroupTree* Groups = Main->Stores().GroupsTree();
    ASSERT_NE(Groups, nullptr);
    TBrowserGroupNode* G = Groups->AddGroup(QStringLiteral("仕事"));
    Groups->CurrentClassID = 0;
    auto* Inner = static_cast<TBrowserGroupNode*>(Groups->TCustomTree::AddChild(G));
    Inner->Title = QStringLiteral("inner");
    Groups->CurrentClassID = 1;
    auto* Site = static_cast<TBrowserSiteNode*>(Groups->TCustomTree::AddChild(Inner));
    Site->Title = QStringLiteral("site");
    Main->resize(800, 600);
    Main->show();
    Main->Frame().SideBar().SetActivePageIndex(sbpGroup);
    TVirtualStringTree* V = Main->Frame().Groups().View();
    const QModelIndex Group = V->model()->index(0, 0);
    ASSERT_EQ(V->model()->rowCount(Group), 1);
    const QModelIndex InnerRow = V->model()->index(0, 0, Group);
    // Starts from a closed tree, so that an open inner row can come from nothing but the expand
    // call below.
    V->collapseAll();
    V->expand(Group);
    EXPECT_TRUE(V->isExpanded(InnerRow));
    V->collapseAll();
    // The view keeps the expansion state of a row even while its parent is closed, so the inner
    // group can be open under a collapsed one.
    V->expand(InnerRow);
    EXPECT_TRUE(V->isExpanded(InnerRow));
    EXPECT_FALSE(V->isExpanded(Group)) << "an inner group alone";

    // The rows need a laid-out window before their rectangles mean anything.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(Main.get()));
    const QPoint OnRow = V->visualRect(Group).center();
    QMenu* Menu = Main->Frame().Groups().GetPopupMenu(OnRow);
    ASSERT_NE(Menu, nullptr);
    EXPECT_EQ(Menu->objectName(), QStringLiteral("pmenuGroups"));
    // The outer group is collapsed, so a single row stands at the top and a point 3 pixels above
    // the bottom of the viewport hits none.
    EXPECT_EQ(Main->Frame().Groups().GetPopupMenu(QPoint(5, V->viewport()->height() - 3)), nullptr);
}
