#include "browser/frame/SideBar.h"
#include "browser/frame/MainFrame.h"
#include "browser/frame/SideBarCaption.h"
#include "support/MainWindowFixture.h"

#include <QStackedWidget>
#include <QTabBar>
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
    ASSERT_EQ(S.Pages()->count(), SideBarPageCount);
    for (int I = 0; I < SideBarPageCount; ++I) {
        S.SetActivePageIndex(I);
        EXPECT_EQ(S.Page(I)->objectName(), QString::fromUtf8(Pages[I].Sheet));
        EXPECT_EQ(static_cast<TSideBarCaption*>(S.Caption())->Text(), QString::fromUtf8(Pages[I].Hint));
        EXPECT_EQ(S.SideTabs()->currentIndex(), I);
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
    EXPECT_TRUE(Main->PagePanel()->isHidden());
    S.SetMaximized(false);
    EXPECT_FALSE(Main->PagePanel()->isHidden());
    // The other side keeps the states.
    S.SetRightSide(true);
    EXPECT_TRUE(S.RightSide());
    EXPECT_EQ(S.Splitter()->widget(1)->objectName(), QStringLiteral("panelSideBar"));
    EXPECT_EQ(S.SideBarWidth(), 222);
}
