/*
 * Checks the list of recently closed pages against a real window and a local page server. The
 * window tests load two titled pages, close both, and read the rows back through the view's model.
 * From there one reopens a page by mouse and the other by keyboard, and each checks which page
 * comes back. The text of single cells is checked apart, on a bare record with no window.
 */
#include "browser/frame/RecentryView.h"
#include "browser/frame/MainFrame.h"
#include "browser/frame/SideBar.h"
#include "support/DoubleClick.h"
#include "support/MainWindowFixture.h"

#include <QTest>

// A closed page comes first in the recently-closed view; double click opens it again in a new
// page.
TEST_F(MainWindowFixture, RecentryViewFollowsClosedPages)
{
    // Declared before Main, so it is destroyed after the window that loads pages from it.
    TPageServer Server;
    Server.Page("/x", "<title>x</title>x");
    Server.Page("/y", "<title>y</title>y");
    auto Main = NewWindow();
    Main->show();
    Main->Frame().SideBar().SetActivePageIndex(sbpRecentry);
    TVirtualStringTree* V = Main->Frame().Recentry().View();
    EXPECT_EQ(V->model()->rowCount(), 0);
    Main->Pages().OpenURLs(QStringList{Server.URL("/x"), Server.URL("/y")});
    ASSERT_TRUE(Loaded(*Main, Tab(*Main, 0), QStringLiteral("x")));
    ASSERT_TRUE(Loaded(*Main, Tab(*Main, 1), QStringLiteral("y")));
    Main->Pages().CloseBrowserTab(0, false);
    ASSERT_EQ(V->model()->rowCount(), 1);
    // Closing tab 0 moves the other page down to index 0, so the same call now closes y. The
    // closing order is x, y, which puts y in row 0 and x in row 1.
    Main->Pages().CloseBrowserTab(0, false);
    ASSERT_EQ(V->model()->rowCount(), 2);
    EXPECT_EQ(V->model()->index(0, 0).data().toString(), QStringLiteral("y"));
    EXPECT_EQ(V->model()->index(1, 1).data().toString(), Server.URL("/x"));
    EXPECT_EQ(V->model()->index(1, 2).data().toString().size(), 16);

    // An empty rectangle would leave the double click no row to hit, so the test stops here and
    // prints the view's state.
    const QRect Row = V->visualRect(V->model()->index(1, 0));
    ASSERT_FALSE(Row.isEmpty()) << V->isVisible() << " " << V->width() << "x" << V->height();
    DoubleClick(V->viewport(), Row.center());
    ASSERT_EQ(Main->Pages().BrowserCount(), 1);
    EXPECT_TRUE(Loaded(*Main, Main->Pages().Browser(0), QStringLiteral("x")));
}

TEST(RecentryViewText, Columns)
{
    TBrowserRecentryRec Rec;
    Rec.Title = QStringLiteral("t");
    Rec.URL = QStringLiteral("http://127.0.0.1/");
    EXPECT_EQ(TRecentryView::CellText(Rec, 0), QStringLiteral("t"));
    EXPECT_EQ(TRecentryView::CellText(Rec, 1), Rec.URL);
    EXPECT_EQ(TRecentryView::CellText(Rec, 3), QString());
}

// Reopening the last closed page with Ctrl+L takes its row out of the view at once.
TEST_F(MainWindowFixture, RecentryViewLosesTheRowOfAReopenedPage)
{
    TPageServer Server;
    Server.Page("/x", "<title>x</title>x");
    Server.Page("/y", "<title>y</title>y");
    auto Main = NewWindow();
    Main->show();
    Main->activateWindow();
    // Qt matches window shortcuts only in the active window, so the key press below has to wait
    // for this.
    ASSERT_TRUE(QTest::qWaitForWindowActive(Main.get()));
    Main->Frame().SideBar().SetActivePageIndex(sbpRecentry);
    TVirtualStringTree* V = Main->Frame().Recentry().View();
    Main->Pages().OpenURLs(QStringList{Server.URL("/x"), Server.URL("/y")});
    ASSERT_TRUE(Loaded(*Main, Tab(*Main, 0), QStringLiteral("x")));
    ASSERT_TRUE(Loaded(*Main, Tab(*Main, 1), QStringLiteral("y")));
    Main->Pages().CloseBrowserTab(0, false);
    Main->Pages().CloseBrowserTab(0, false);
    ASSERT_EQ(V->model()->rowCount(), 2);
    V->setFocus();
    QTest::keyClick(Main->windowHandle(), Qt::Key_L, Qt::ControlModifier);
    QTest::keyRelease(Main->windowHandle(), Qt::Key_Shift, Qt::NoModifier);
    ASSERT_EQ(Main->Pages().BrowserCount(), 1);
    // Checked before waiting for the page to load: the row must go without the load's help.
    EXPECT_EQ(V->model()->rowCount(), 1);
    EXPECT_EQ(V->model()->index(0, 0).data().toString(), QStringLiteral("x"));
    EXPECT_TRUE(Loaded(*Main, Main->Pages().Browser(0), QStringLiteral("y")));
    Main->Pages().CloseAllPages();
    Main->Terminate();
}
