// The layout and visibility commands on a real window: the side bar's three states on either
// side, the panels of the main area, the vertical style, auto-hide, the side tab strip, the
// toolbar lock, the state rules that follow them and the side-bar page items of the View menu.
#include "browser/commands/LayoutCommands.h"

#include "browser/commands/ActionRegistry.h"
#include "browser/commands/MainCommandSet.h"
#include "browser/frame/MainPanels.h"
#include "browser/frame/MainToolbars.h"
#include "browser/frame/SideBar.h"
#include "controls/FlatTabs.h"
#include "browser/window/MainOptionIndexes.h"
#include "controls/TBXToolbarCustomizer.h"
#include "controls/altSplitter.h"
#include "support/DataFolder.h"
#include "support/MainWindowFixture.h"
#include "support/StoreTesting.h"
#include "bookmarks/editor/BookmarkEditor.h"
#include "browser/window/MainBookmarkEditor.h"

#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QSplitter>
#include <QStackedWidget>
#include <QTabBar>
#include <QTest>
#include <QToolBar>
#include <QToolButton>
#include <QTreeView>

namespace {

class LayoutCommandsTest : public MainWindowFixture {
protected:
    static void Run(TformMain& Main, const char* Name)
    {
        EXPECT_TRUE(Main.CommandHandlers().Run(QString::fromLatin1(Name))) << Name;
    }
    static QAction* Action(TformMain& Main, const char16_t* Name) { return Main.Actions().Action(QStringView(Name)); }
    // The state rules after an update pass: enabled and checked.
    static std::pair<bool, bool> StateOf(TformMain& Main, const char16_t* Name)
    {
        Main.CommandSet().UpdateStates();
        QAction* A = Action(Main, Name);
        return {A->isEnabled(), A->isChecked()};
    }
    static QWidget* SideBarPanel(TformMain& Main) { return Main.findChild<QWidget*>(QStringLiteral("panelSideBar")); }
    // A shown window with room for the side bar and the pages.
    std::unique_ptr<TformMain> ShownWindow()
    {
        auto Main = NewWindow();
        Main->resize(1000, 700);
        Main->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(Main.get()));
        return Main;
    }
    // The side bar's width on the screen while it stands beside the pages.
    static int ShownWidth(TformMain& Main) { return SideBarPanel(Main)->width(); }
};

}  // namespace

// Ctrl+Right maximizes a left side bar, Ctrl+Left gives back the width it had, Ctrl+Left again
// hides it, Ctrl+Right shows it again at that width; the page area follows each step. On the
// right side the same keys move the other way.
TEST_F(LayoutCommandsTest, PanelSizeStepsOnEitherSide)
{
    auto Main = ShownWindow();
    TSideBar& S = Main->Frame().SideBar();
    TMainPanels& P = Main->Frame().Panels();
    S.SetSideBarWidth(240);
    ASSERT_TRUE(WaitUntil([&] { return ShownWidth(*Main) == 240; })) << ShownWidth(*Main);

    struct TStep {
        const char16_t* Command;
        bool Visible;
        bool Maximized;
    };
    const struct {
        bool Right;
        std::vector<TStep> Steps;
    } Sides[] = {
        {false,
         {{u"actionVisualChangePanelSizeRight", true, true}, {u"actionVisualChangePanelSizeLeft", true, false},
          {u"actionVisualChangePanelSizeLeft", false, false}, {u"actionVisualChangePanelSizeLeft", false, false},
          {u"actionVisualChangePanelSizeRight", true, false}}},
        {true,
         {{u"actionVisualChangePanelSizeLeft", true, true}, {u"actionVisualChangePanelSizeRight", true, false},
          {u"actionVisualChangePanelSizeRight", false, false}, {u"actionVisualChangePanelSizeRight", false, false},
          {u"actionVisualChangePanelSizeLeft", true, false}}},
    };
    for (const auto& Side : Sides) {
        if (S.RightSide() != Side.Right)
            Action(*Main, u"actionVisualToggleAlignSideBar")->trigger();
        ASSERT_EQ(S.RightSide(), Side.Right);
        for (const TStep& Step : Side.Steps) {
            Action(*Main, Step.Command)->trigger();
            const QString Where = QString::fromUtf16(Step.Command) + (Side.Right ? " right" : " left");
            EXPECT_EQ(S.SideBarVisible(), Step.Visible) << Where.toStdString();
            EXPECT_EQ(S.Maximized(), Step.Maximized) << Where.toStdString();
            EXPECT_EQ(P.isHidden(), Step.Maximized) << Where.toStdString();
            EXPECT_EQ(SideBarPanel(*Main)->isHidden(), !Step.Visible) << Where.toStdString();
            if (Step.Visible && !Step.Maximized) {
                EXPECT_TRUE(WaitUntil([&] { return ShownWidth(*Main) == 240; })) << Where.toStdString() << " " << ShownWidth(*Main);
            }
        }
    }
}

// Closing from the maximized state ends hidden with the pages at full width; the toggle opens it
// again; moving a hidden side bar to the other side opens it first. The state rules follow.
TEST_F(LayoutCommandsTest, CloseOpenToggleAndMoveWhileHidden)
{
    auto Main = ShownWindow();
    TSideBar& S = Main->Frame().SideBar();
    EXPECT_EQ(StateOf(*Main, u"actionCloseSideBar"), std::make_pair(true, false));
    EXPECT_EQ(StateOf(*Main, u"actionOpenSideBar").first, false);

    Run(*Main, "actionVisualChangePanelSizeRight");
    ASSERT_TRUE(S.Maximized());
    EXPECT_EQ(StateOf(*Main, u"actionCloseSideBar").first, false);
    Run(*Main, "actionCloseSideBar");
    EXPECT_FALSE(S.SideBarVisible());
    EXPECT_FALSE(Main->Frame().Panels().isHidden());
    EXPECT_TRUE(WaitUntil([&] { return Main->Frame().Panels().width() >= Main->Frame().SideBar().width() - 30; }));
    EXPECT_EQ(StateOf(*Main, u"actionOpenSideBar").first, true);

    Run(*Main, "actionVisibilityToggleSideBar");
    EXPECT_TRUE(S.SideBarVisible());
    EXPECT_FALSE(S.Maximized());
    Run(*Main, "actionVisibilityToggleSideBar");
    EXPECT_FALSE(S.SideBarVisible());

    EXPECT_EQ(StateOf(*Main, u"actionVisualToggleAlignSideBar").second, false);
    Run(*Main, "actionVisualToggleAlignSideBar");
    EXPECT_TRUE(S.SideBarVisible());
    EXPECT_TRUE(S.RightSide());
    EXPECT_EQ(StateOf(*Main, u"actionVisualToggleAlignSideBar").second, true);
    // The close button runs the command: two steps toward the right edge.
    Run(*Main, "actionVisualChangePanelSizeLeft");
    ASSERT_TRUE(S.Maximized());
    S.CaptionButtons()[3]->click();
    EXPECT_FALSE(S.SideBarVisible());
}

// The division inside the main area: up maximizes the browser, down from there only with a
// headline sheet; down from normal hides the browser area; the two maximize commands take two
// steps; nothing moves while the side bar fills the client area.
TEST_F(LayoutCommandsTest, HeadlineAndBrowserArea)
{
    auto Main = ShownWindow();
    TMainPanels& P = Main->Frame().Panels();
    auto State = [&] { return std::make_pair(P.HeadlineVisible(), P.ControlsVisible()); };

    Run(*Main, "actionVisualChangePanelSizeAbove");
    EXPECT_EQ(State(), std::make_pair(false, true));
    EXPECT_TRUE(StateOf(*Main, u"actionVisualMaximizeBrowser").second);
    Run(*Main, "actionVisualChangePanelSizeBelow");
    EXPECT_EQ(State(), std::make_pair(false, true)) << "no headline sheet";

    auto* Sheet = new QLabel(QStringLiteral("headline"));
    P.AddHeadlineSheet(Sheet, sbpRecentry);
    auto* History = new QLabel(QStringLiteral("history headline"));
    P.AddHeadlineSheet(History, sbpHistory);
    Main->Frame().SideBar().SetActivePageIndex(sbpHistory);
    EXPECT_EQ(P.Headline()->currentWidget(), History);
    Main->Frame().SideBar().SetActivePageIndex(sbpRecentry);
    EXPECT_EQ(P.Headline()->currentWidget(), Sheet);
    Main->Frame().SideBar().SetActivePageIndex(sbpGroup);
    EXPECT_EQ(P.Headline()->currentWidget(), Sheet) << "no sheet of its own";
    Run(*Main, "actionVisualChangePanelSizeBelow");
    EXPECT_EQ(State(), std::make_pair(true, true));
    EXPECT_TRUE(WaitUntil([&] { return Sheet->isVisible(); }));
    Run(*Main, "actionVisualMaximizeHeadlineView");
    EXPECT_EQ(State(), std::make_pair(true, false));
    EXPECT_TRUE(StateOf(*Main, u"actionVisualMaximizeHeadlineView").second);
    Run(*Main, "actionVisualMaximizeBrowser");
    EXPECT_EQ(State(), std::make_pair(false, true));
    EXPECT_TRUE(P.ShowsBrowserSheet());

    Run(*Main, "actionVisualChangePanelSizeBelow");
    Run(*Main, "actionVisualChangePanelSizeRight");
    ASSERT_TRUE(Main->Frame().SideBar().Maximized());
    Run(*Main, "actionVisualChangePanelSizeBelow");
    Run(*Main, "actionVisualChangePanelSizeAbove");
    EXPECT_EQ(State(), std::make_pair(true, true));
}

// The vertical style is refused with the box the user knows while a page shows a document, and
// switches the splitter's direction with no page open; back again gives the stacked sizes.
TEST_F(LayoutCommandsTest, VerticalStyleOnlyWithoutDocument)
{
    TPageServer Server;
    Server.Page("/a", "<title>a</title>a");
    auto Main = ShownWindow();
    auto* C = Main->Frame().LayoutCommands();
    ASSERT_TRUE(C);
    QStringList Boxes;
    C->ShowInformation = [&](QWidget*, const QString& Caption, const QString& Text) { Boxes << Caption + "|" + Text; };
    TMainPanels& P = Main->Frame().Panels();
    P.AddHeadlineSheet(new QLabel(QStringLiteral("headline")), 1);
    P.SetControlsSize(300);

    Run(*Main, "actionVisualToggleVerticalStyle");
    EXPECT_TRUE(P.VerticalStyle());
    EXPECT_EQ(P.Splitter()->orientation(), Qt::Horizontal);
    EXPECT_EQ(P.HeadlineTag, 300);
    EXPECT_GT(P.ControlsTag, 0);
    Run(*Main, "actionVisualToggleVerticalStyle");
    EXPECT_FALSE(P.VerticalStyle());
    EXPECT_TRUE(WaitUntil([&] { return P.ControlsSize() == 300; })) << P.ControlsSize();
    EXPECT_TRUE(Boxes.isEmpty());

    Main->Pages().OpenURLs(QStringList{Server.URL("/a")});
    ASSERT_TRUE(Loaded(*Main, Tab(*Main, 0), "a"));
    Main->Pages().ActivateBrowserTab(0);
    ASSERT_TRUE(WaitUntil([&] { return Main->Pages().HasActiveHTMLDocument(); }));
    Run(*Main, "actionVisualToggleVerticalStyle");
    EXPECT_FALSE(P.VerticalStyle());
    EXPECT_EQ(Boxes, QStringList{"情報|この操作は，すべてのブラウザを閉じた状態でのみ行えます"});
}

// Auto-hide: the option flips, the bar floats over the pages without a splitter; the focus in a
// page closes it, the focus in the bar's own tree does not; with auto-hide off a page's focus
// never closes it, nor while it fills the client area.
TEST_F(LayoutCommandsTest, AutoHideClosesWhenAPageTakesTheFocus)
{
    TPageServer Server;
    Server.Page("/a", "<title>a</title><input id=i>");
    auto Main = ShownWindow();
    QApplication::setActiveWindow(Main.get());
    TSideBar& S = Main->Frame().SideBar();
    TWendlarixOptions* O = Main->MainOptions();
    Main->Pages().OpenURLs(QStringList{Server.URL("/a")});
    TEmbeddedWB* Page = Tab(*Main, 0);
    ASSERT_TRUE(Loaded(*Main, Page, "a"));
    S.SetActivePageIndex(sbpHistory);
    auto FocusPage = [&] {
        S.FocusSideBarTree();
        Page->setFocus();
        QWidget* Target = Page->focusProxy() ? Page->focusProxy() : Page;
        Target->setFocus();
        return WaitUntil([&] { return QApplication::focusWidget() == Target; }, 5000);
    };

    ASSERT_TRUE(FocusPage());
    EXPECT_TRUE(S.SideBarVisible()) << "auto-hide off";

    S.CaptionButtons()[1]->click();
    EXPECT_TRUE(O->SideBar->GetBoolean(OptionIndex::SideBar::AutoHide));
    EXPECT_TRUE(S.Floating());
    EXPECT_TRUE(S.CaptionButtons()[1]->isChecked());
    EXPECT_EQ(S.Splitter()->indexOf(SideBarPanel(*Main)), -1);
    EXPECT_TRUE(SideBarPanel(*Main)->isVisible());
    EXPECT_TRUE(S.Splitter()->widget(0)->isVisible()) << "the pages stay under the bar";

    // The floating bar is widened at its sizing edge on the pages' side.
    QWidget* Edge = Main->findChild<QWidget*>(QStringLiteral("panelSideBarSizingEdge"));
    ASSERT_TRUE(Edge && Edge->isVisible());
    const int Before = S.SideBarWidth();
    auto Mouse = [&](QEvent::Type Type, int X) {
        const QPointF P(X, 40);
        QMouseEvent E(Type, P, Edge->mapToGlobal(P), Type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton,
                      Type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(Edge, &E);
    };
    Mouse(QEvent::MouseButtonPress, 1);
    Mouse(QEvent::MouseMove, 31);
    Mouse(QEvent::MouseButtonRelease, 31);
    EXPECT_EQ(S.SideBarWidth(), Before + 30);
    EXPECT_EQ(ShownWidth(*Main), Before + 30);

    // On either side it lies at that side's edge of the pages, still floating.
    for (bool Right : {true, false}) {
        Run(*Main, "actionVisualToggleAlignSideBar");
        ASSERT_EQ(S.RightSide(), Right);
        const QRect Bar = SideBarPanel(*Main)->geometry(), Pages = S.Splitter()->geometry();
        EXPECT_EQ(S.Splitter()->indexOf(SideBarPanel(*Main)), -1);
        EXPECT_EQ(Right ? Bar.right() : Bar.left(), Right ? Pages.right() : Pages.left()) << Right;
        EXPECT_EQ(Bar.width(), Before + 30);
    }

    S.FocusSideBarTree();
    EXPECT_TRUE(S.SideBarVisible());
    ASSERT_TRUE(FocusPage());
    EXPECT_FALSE(S.SideBarVisible());

    // A click into the page that has the focus already closes it too.
    Run(*Main, "actionOpenSideBar");
    ASSERT_TRUE(S.SideBarVisible());
    {
        QWidget* Target = Page->focusProxy() ? Page->focusProxy() : Page;
        ASSERT_EQ(QApplication::focusWidget(), Target);
        QMouseEvent Press(QEvent::MouseButtonPress, QPointF(600, 100), Target->mapToGlobal(QPointF(600, 100)), Qt::LeftButton,
                          Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(Target, &Press);
        EXPECT_FALSE(S.SideBarVisible());
    }

    // Opening again floats again; filling the client area never closes on a page's focus.
    Run(*Main, "actionOpenSideBar");
    EXPECT_TRUE(SideBarPanel(*Main)->isVisible());
    EXPECT_EQ(S.Splitter()->indexOf(SideBarPanel(*Main)), -1);
    Run(*Main, "actionVisualChangePanelSizeRight");
    ASSERT_TRUE(S.Maximized());
    EXPECT_GE(S.Splitter()->indexOf(SideBarPanel(*Main)), 0);
    Run(*Main, "actionVisualChangePanelSizeLeft");

    Run(*Main, "actionVisibilityToggleAutoHideSideBar");
    EXPECT_FALSE(O->SideBar->GetBoolean(OptionIndex::SideBar::AutoHide));
    EXPECT_FALSE(S.CaptionButtons()[1]->isChecked());
    EXPECT_GE(S.Splitter()->indexOf(SideBarPanel(*Main)), 0);
    ASSERT_TRUE(FocusPage());
    EXPECT_TRUE(S.SideBarVisible());
}

// The side tab strip and the pages' own tab row take turns; the button and the rule show the
// strip. The toolbar lock goes to all four docks; the main-menu bar hides and shows. The single
// click mode flips its option and tells the bookmark editor.
TEST_F(LayoutCommandsTest, TogglesOfStripToolbarsAndSingleClick)
{
    auto Main = ShownWindow();
    TSideBar& S = Main->Frame().SideBar();
    // The pages' own tab row is hidden by a negative tab height.
    TFlatPageControl* OwnTabs = S.Pages();
    ASSERT_TRUE(OwnTabs);
    Run(*Main, "actionVisibilityToggleSideTab");
    EXPECT_TRUE(S.SideTabs()->isVisible());
    EXPECT_LT(OwnTabs->TabHeight(), 0);
    EXPECT_TRUE(S.CaptionButtons()[2]->isChecked());
    EXPECT_TRUE(StateOf(*Main, u"actionVisibilityToggleSideTab").second);
    S.CaptionButtons()[2]->click();
    EXPECT_FALSE(S.SideTabVisible());
    EXPECT_GE(OwnTabs->TabHeight(), 0);

    EXPECT_FALSE(StateOf(*Main, u"actionVisibilityToggleFixedToolbar").second);
    Run(*Main, "actionVisibilityToggleFixedToolbar");
    for (const TTBDock& Dock : ToolbarDocks())
        EXPECT_FALSE(DockAllowDrag(Main.get(), Dock.Name)) << Dock.Name;
    EXPECT_FALSE(Main->Toolbars().StandardToolbar()->isMovable());
    EXPECT_TRUE(StateOf(*Main, u"actionVisibilityToggleFixedToolbar").second);
    Run(*Main, "actionVisibilityToggleFixedToolbar");
    EXPECT_TRUE(DockAllowDrag(Main.get(), "dockBottom"));

    Run(*Main, "actionVisibilityToggleMainMenu");
    EXPECT_TRUE(Main->Toolbars().MainMenuBar()->isHidden());
    EXPECT_FALSE(StateOf(*Main, u"actionVisibilityToggleMainMenu").second);
    Run(*Main, "actionVisibilityToggleMainMenu");
    EXPECT_FALSE(Main->Toolbars().MainMenuBar()->isHidden());

    auto* C = Main->Frame().LayoutCommands();
    std::vector<bool> Told;
    C->OnSingleClickModeChanged = [&](bool On) { Told.push_back(On); };
    S.CaptionButtons()[0]->click();
    EXPECT_TRUE(Main->MainOptions()->Bookmark->GetBoolean(OptionIndex::Bookmark::SingleClickMode));
    EXPECT_TRUE(S.CaptionButtons()[0]->isChecked());
    S.CaptionButtons()[0]->click();
    EXPECT_FALSE(S.CaptionButtons()[0]->isChecked());
    EXPECT_EQ(Told, (std::vector<bool>{true, false}));
}

// The caption's single-click button switches the docked editor at once: one click on a bookmark
// then opens it; switched off again, one click only selects.
TEST_F(LayoutCommandsTest, SingleClickButtonSwitchesTheEditorAtOnce)
{
    TPageServer Server;
    Server.Page("/b", "<html><head><title>b</title></head><body>b</body></html>");
    TDataFolder D;
    ASSERT_TRUE(WriteFileBytes(D.Data + QStringLiteral("Bookmark.xml"),
                               "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<xbel version=\"1.0\"><bookmark href=\"" +
                                   Server.URL("/b").toUtf8() + "\"><title>b</title></bookmark></xbel>\n"));
    auto Main = NewWindow();
    Main->show();
    ASSERT_TRUE(Main->ActivateInitDone());
    TformBookmarkEdit* Editor = BookmarkEditorOf(*Main);
    ASSERT_NE(Editor, nullptr);
    ASSERT_TRUE(WaitUntil([&] { return Editor->Tree() && Editor->Tree() == Main->BookmarkTree(); }));
    TSideBar& S = Main->Frame().SideBar();
    S.SetActivePageIndex(sbpBookmark);
    const QModelIndex Row = Editor->vtBookmark->Model()->IndexOf(Main->BookmarkTree()->GetRootNode()->Children(0));
    ASSERT_TRUE(Row.isValid());
    const auto Click = [&] {
        QTest::mouseClick(Editor->vtBookmark->viewport(), Qt::LeftButton, Qt::NoModifier,
                          Editor->vtBookmark->visualRect(Row).center());
    };
    S.CaptionButtons()[0]->click();
    EXPECT_TRUE(Editor->OpenOnSingleClick());
    Click();
    EXPECT_TRUE(WaitUntil([&] { return Server.Count("/b") == 1; }, 15000));
    S.CaptionButtons()[0]->click();
    EXPECT_FALSE(Editor->OpenOnSingleClick());
    Editor->vtBookmark->clearSelection();
    Click();
    EXPECT_EQ(Main->Pages().BrowserCount(), 1);
    Main->Pages().CloseAllPages();
    Main->Terminate();
}

// The View menu's six page items carry the tags 12070..12075 and Ctrl+1..Ctrl+6; each opens a
// hidden side bar on its page, the search results too; the keys reach them in the window.
TEST_F(LayoutCommandsTest, SideBarPageItems)
{
    auto Main = ShownWindow();
    TSideBar& S = Main->Frame().SideBar();
    const char* Names[] = {"mitemShowBookmark", "mitemShowGroup",   "mitemShowWindow",
                           "mitemShowHistory",  "mitemShowRecentry", "mitemShowSearchResult"};
    for (int I = 0; I < SideBarPageCount; ++I) {
        auto* Item = Main->findChild<QAction*>(QLatin1String(Names[I]));
        ASSERT_TRUE(Item) << Names[I];
        EXPECT_EQ(GetItemTag(Item).Id, SideBarFirstPageTag + I);
        EXPECT_EQ(Item->shortcut(), QKeySequence(Qt::CTRL | Qt::Key(Qt::Key_1 + I)));
        Run(*Main, "actionCloseSideBar");
        Item->trigger();
        EXPECT_TRUE(S.SideBarVisible()) << Names[I];
        EXPECT_EQ(S.ActivePageIndex(), I);
    }
    // No other item of the menus took one of these ids.
    QStringList Taken;
    for (QAction* A : Main->findChildren<QAction*>())
        if (GetItemTag(A).Id >= SideBarFirstPageTag && GetItemTag(A).Id < SideBarFirstPageTag + SideBarPageCount &&
            !A->objectName().startsWith(QLatin1String("mitemShow")))
            Taken << A->objectName() + ":" + QString::number(GetItemTag(A).Id);
    EXPECT_EQ(Taken, QStringList()) << Taken.join(' ').toStdString();

    Main->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(Main.get()));
    Run(*Main, "actionCloseSideBar");
    QTest::keyClick(Main.get(), Qt::Key_4, Qt::ControlModifier);
    // Ctrl is let go, so no later input sees it held.
    QTest::keyRelease(Main.get(), Qt::Key_Control);
    EXPECT_TRUE(WaitUntil([&] { return S.SideBarVisible() && S.ActivePageIndex() == sbpHistory; }, 10000));
    EXPECT_EQ(int(QGuiApplication::keyboardModifiers()), 0);
}
