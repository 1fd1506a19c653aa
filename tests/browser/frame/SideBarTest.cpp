#include "browser/frame/SideBar.h"
#include "browser/commands/ActionRegistry.h"
#include "controls/FlatTabs.h"
#include "browser/frame/MainFrame.h"
#include "browser/frame/MainPanels.h"
#include "browser/frame/SideBarCaption.h"
#include "support/DataFolder.h"
#include "support/MainWindowFixture.h"
#include "support/Pictures.h"
#include "browser/frame/HistoryView.h"
#include "browser/frame/BrowsersView.h"

#include <QApplication>
#include <QMouseEvent>
#include <QTest>

#include <QToolButton>
#include <QTreeView>
#include "controls/altSplitter.h"

namespace {
class SideBarTest : public MainWindowFixture {};
}  // namespace

// The six pages in their order, each with its hint on the caption line and its tree.
TEST_F(SideBarTest, PagesHintsAndTrees)
{
    const struct {
        const char* Sheet;
        const char* Hint;
        const char* Tree;
    } Pages[] = {
        {"pageBookmark", "ブックマーク", nullptr},       {"pageGroup", "グループ", "vtGroups"},
        {"pageBrowsers", "ウインドウ", "vtBrowsers"},    {"pageHistory", "履歴", "vtHistory"},
        {"pageRecentry", "最近閉じたページ", "vtRecentry"}, {"pageSearchResult", "検索結果", "vtSearchResult"},
    };
    auto Main = NewWindow();
    TSideBar& S = Main->Frame().SideBar();
    ASSERT_EQ(S.Pages()->GetPageCount(), SideBarPageCount);
    for (int I = 0; I < SideBarPageCount; ++I) {
        S.SetActivePageIndex(I);
        EXPECT_EQ(S.Page(I)->objectName(), QString::fromUtf8(Pages[I].Sheet));
        EXPECT_EQ(static_cast<TSideBarCaption*>(S.Caption())->Text(), QString::fromUtf8(Pages[I].Hint));
        EXPECT_EQ(S.SideTabs()->ActiveIndex(), I);
        EXPECT_EQ(S.Pages()->GetActivePageIndex(), I);
        QWidget* Tree = S.FindSideBarTree();
        EXPECT_EQ(Tree ? Tree->objectName() : QString(), Pages[I].Tree ? QString::fromUtf8(Pages[I].Tree) : QString()) << I;
    }
    EXPECT_EQ(TSideBar::PageCaption(sbpSearchResult), QStringLiteral("pageSearchResult"));
    EXPECT_EQ(TSideBar::PageCaption(sbpHistory), QString());
}

// A view item opens a hidden side bar on its page; the side tab strip outside every tab changes
// nothing, on a tab it opens the bar; the close button hides it and keeps the width.
TEST_F(SideBarTest, ShowPageAndTabStrip)
{
    auto Main = NewWindow();
    Main->show();
    TSideBar& S = Main->Frame().SideBar();
    // The caption line tops the bar and the pages take the rest of its height.
    QWidget* Line = S.Caption()->parentWidget();
    QWidget* Column = S.Pages()->parentWidget();
    EXPECT_EQ(Line->y(), 0);
    EXPECT_EQ(Line->height(), Line->sizeHint().height());
    EXPECT_EQ(S.Pages()->y(), Line->geometry().bottom() + 1);
    EXPECT_EQ(S.Pages()->geometry().bottom(), Column->rect().bottom());
    S.SetSideBarWidth(222);
    S.CaptionButtons()[3]->click();
    EXPECT_FALSE(S.SideBarVisible());
    EXPECT_EQ(S.SideBarWidth(), 222);
    S.ShowSideBarPage(SideBarFirstPageTag + sbpHistory);
    EXPECT_TRUE(S.SideBarVisible());
    EXPECT_EQ(S.ActivePageIndex(), sbpHistory);

    S.SetSideBarVisible(false);
    S.tabsSideBarMouseDown(-1);
    EXPECT_FALSE(S.SideBarVisible());
    EXPECT_EQ(S.ActivePageIndex(), sbpHistory);
    S.tabsSideBarMouseDown(sbpRecentry);
    EXPECT_TRUE(S.SideBarVisible());
    EXPECT_EQ(S.ActivePageIndex(), sbpRecentry);
    EXPECT_EQ(Main->focusWidget() ? Main->focusWidget()->objectName() : QString(), QStringLiteral("vtRecentry"));

    S.CaptionButtons()[2]->click();
    EXPECT_TRUE(S.SideTabVisible());
    EXPECT_FALSE(S.SideTabs()->isHidden());

    // Filling the client area hides the pages; docking again shows them.
    S.SetMaximized(true);
    EXPECT_TRUE(Main->Frame().Panels().isHidden());
    S.SetMaximized(false);
    EXPECT_FALSE(Main->Frame().Panels().isHidden());
    // The other side keeps the states.
    S.SetRightSide(true);
    EXPECT_TRUE(S.RightSide());
    EXPECT_EQ(S.Splitter()->widget(1)->objectName(), QStringLiteral("panelSideBar"));
    EXPECT_EQ(S.SideBarWidth(), 222);
}

// A width set by dragging the bar's splitter stays when the bar closes and opens again, and after
// a restart.
TEST_F(SideBarTest, DraggedWidthSurvivesClosingAndARestart)
{
    TDataFolder D;
    const auto Shown = [this] {
        auto Main = NewWindow();
        Main->resize(1000, 700);
        Main->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(Main.get()));
        return Main;
    };
    const auto BarWidth = [](TSideBar& S) { return S.Splitter()->sizes().value(0); };
    auto Main = Shown();
    TSideBar& S = Main->Frame().SideBar();
    ASSERT_TRUE(WaitUntil([&] { return BarWidth(S) == 280; }));
    QSplitterHandle* Handle = S.Splitter()->handle(1);
    // The pointer on the screen: the handle follows it, so its own coordinates change.
    const QPoint At = Handle->mapToGlobal(QPoint(Handle->width() / 2, Handle->height() / 2));
    const auto Mouse = [Handle](QEvent::Type Type, QPoint Global, Qt::MouseButtons Held) {
        QMouseEvent E(Type, QPointF(Handle->mapFromGlobal(Global)), QPointF(Global), Qt::LeftButton, Held, Qt::NoModifier);
        QApplication::sendEvent(Handle, &E);
    };
    Mouse(QEvent::MouseButtonPress, At, Qt::LeftButton);
    Mouse(QEvent::MouseMove, At + QPoint(60, 0), Qt::LeftButton);
    Mouse(QEvent::MouseMove, At + QPoint(120, 0), Qt::LeftButton);
    Mouse(QEvent::MouseButtonRelease, At + QPoint(120, 0), Qt::NoButton);
    ASSERT_EQ(BarWidth(S), 400);

    Main->CommandHandlers().Run(QStringLiteral("actionCloseSideBar"));
    ASSERT_FALSE(S.SideBarVisible());
    Main->CommandHandlers().Run(QStringLiteral("actionOpenSideBar"));
    EXPECT_EQ(S.SideBarWidth(), 400);
    EXPECT_TRUE(WaitUntil([&] { return BarWidth(S) == 400; }, 5000)) << BarWidth(S);
    Main->Terminate();
    Main.reset();

    auto Next = Shown();
    TSideBar& N = Next->Frame().SideBar();
    EXPECT_EQ(N.SideBarWidth(), 400);
    EXPECT_TRUE(WaitUntil([&] { return BarWidth(N) == 400; }, 5000)) << BarWidth(N);
    Next->Terminate();
}

namespace {

class SideBarShotTest : public MainWindowFixture {
protected:
    // The window with three pages of Server loaded, at the screen's corner, in the picture font.
    static void ShowWithPages(TformMain& Main, TPageServer& Server)
    {
        UsePictureFont();
        const char* Titles[] = {"ニュース", "天気予報", "辞書"};
        const char* Paths[] = {"/news", "/weather", "/dict"};
        for (int I = 0; I < 3; ++I)
            Server.Page(Paths[I], QByteArray("<html><head><title>") + Titles[I] +
                                      "</title></head><body style='font-family: sans-serif'><h1>" + Titles[I] +
                                      "</h1><p>127.0.0.1 から配信されたページです。</p></body></html>");
        Main.resize(900, 520);
        Main.move(0, 0);
        Main.show();
        Main.Pages().OpenURLs(QStringList{Server.URL("/news"), Server.URL("/weather"), Server.URL("/dict")});
        for (int I = 0; I < 3; ++I)
            ASSERT_TRUE(Loaded(Main, Tab(Main, I), QString::fromUtf8(Titles[I])));
        Main.Frame().SideBar().SetSideBarWidth(330);
    }
};

}  // namespace

// The pictures of the README: the side bar on the history and on the open pages.
TEST_F(SideBarShotTest, DISABLED_HistoryShot)
{
    TPageServer Server;
    auto Main = NewWindow();
    ASSERT_NO_FATAL_FAILURE(ShowWithPages(*Main, Server));
    TBrowserHistoryList* List = Main->Stores().HistoryList();
    // A few older visits beside the three of today.
    const char* Older[][2] = {{"/2", "旅行の計画"}, {"/3", "料理のレシピ"}, {"/4", "図書館"}};
    for (int I = 0; I < 3; ++I) {
        auto Rec = std::make_unique<TBrowserHistoryRec>();
        Rec->URL = Server.URL(Older[I][0]);
        Rec->Title = QString::fromUtf8(Older[I][1]);
        const int Index = List->AddVisit(std::move(Rec));
        List->GetItem(Index)->LastVisit -= 1 + I / 2;
        List->GetItem(Index)->FirstVisit -= 3;
    }
    Main->Frame().History().Fill(List);
    Main->Frame().History().View()->expandAll();
    Main->Frame().SideBar().SetActivePageIndex(sbpHistory);
    QTest::qWait(300);
    EXPECT_TRUE(Main->grab().save(PictureFile("WLX_SIDEBAR_HISTORY_SHOT", "sidebar-history.png"), "PNG"));
    Main->Pages().CloseAllPages();
    Main->Terminate();
}

TEST_F(SideBarShotTest, DISABLED_PagesShot)
{
    TPageServer Server;
    auto Main = NewWindow();
    ASSERT_NO_FATAL_FAILURE(ShowWithPages(*Main, Server));
    Main->Frame().SideBar().SetActivePageIndex(sbpBrowsers);
    QTest::qWait(300);
    EXPECT_TRUE(Main->grab().save(PictureFile("WLX_SIDEBAR_PAGES_SHOT", "sidebar-pages.png"), "PNG"));
    Main->Pages().CloseAllPages();
    Main->Terminate();
}

// The pictures of the layout commands: the side bar filling the window (Ctrl+Right), and in
// auto-hide mode floating over the page it was opened on.
TEST_F(SideBarShotTest, DISABLED_MaximizedShot)
{
    TPageServer Server;
    auto Main = NewWindow();
    ASSERT_NO_FATAL_FAILURE(ShowWithPages(*Main, Server));
    Main->Frame().SideBar().SetActivePageIndex(sbpBrowsers);
    Main->CommandHandlers().Run(QStringLiteral("actionVisualChangePanelSizeRight"));
    ASSERT_TRUE(Main->Frame().SideBar().Maximized());
    QTest::qWait(300);
    EXPECT_TRUE(Main->grab().save(PictureFile("WLX_SIDEBAR_MAXIMIZED_SHOT", "sidebar-maximized.png"), "PNG"));
    Main->Pages().CloseAllPages();
    Main->Terminate();
}

TEST_F(SideBarShotTest, DISABLED_AutoHideShot)
{
    TPageServer Server;
    auto Main = NewWindow();
    ASSERT_NO_FATAL_FAILURE(ShowWithPages(*Main, Server));
    Main->Frame().SideBar().SetActivePageIndex(sbpBrowsers);
    Main->CommandHandlers().Run(QStringLiteral("actionVisibilityToggleAutoHideSideBar"));
    ASSERT_TRUE(Main->Frame().SideBar().Floating());
    // The page's text beside the bar, which now lies over the page's left part.
    Eval(Tab(*Main, 0), QStringLiteral("document.body.style.marginLeft = '360px'; "
                                       "new Promise(r => requestAnimationFrame(() => r(true)))"));
    QTest::qWait(300);
    EXPECT_TRUE(Main->grab().save(PictureFile("WLX_SIDEBAR_AUTOHIDE_SHOT", "sidebar-autohide.png"), "PNG"));
    Main->Pages().CloseAllPages();
    Main->Terminate();
}

// The pictures of the README's themes: the window with three pages and the side bar on the
// history, under its default look, then under the sample theme Ajisai put into the theme folder
// and applied by ツール → テーマを読み直す.
TEST_F(SideBarShotTest, DISABLED_ThemeShot)
{
    TPageServer Server;
    TDataFolder D;
    CopyShippedDefaults(D.Defaults);
    auto Main = NewWindow();
    ASSERT_NO_FATAL_FAILURE(ShowWithPages(*Main, Server));
    Main->Frame().SideBar().SetActivePageIndex(sbpHistory);
    QTest::qWait(300);
    EXPECT_TRUE(Main->grab().save(PictureFile("WLX_THEME_DEFAULT_SHOT", "theme-default.png"), "PNG"));
    QDir().mkpath(D.Data + QStringLiteral("theme"));
    ASSERT_TRUE(QFile::copy(QStringLiteral(WLX_SHIPPED_DEFAULTS "/themes/Ajisai/theme.ini"), D.Data + QStringLiteral("theme/theme.ini")));
    // What テーマを読み直す runs; the command itself is offered once the menu sees the theme.
    Main->LoadCurrentTheme();
    QTest::qWait(300);
    EXPECT_TRUE(Main->grab().save(PictureFile("WLX_THEME_AJISAI_SHOT", "theme-ajisai.png"), "PNG"));
    Main->Pages().CloseAllPages();
    Main->Terminate();
}
