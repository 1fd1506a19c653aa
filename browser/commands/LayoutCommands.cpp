/*
 * Changes how the main window is divided between the side bar, the headline list and the browser
 * area. The size commands read the widgets into a TLayoutState, let a rule function move that
 * state one step, and apply the difference between old and new; no state is kept between calls, so
 * repeated steps start from what is really shown. The larger commands, such as opening, closing
 * and maximizing, are built from these steps. Focus changes and mouse presses feed the auto-hide
 * of the side bar. Registration hands the object to the frame, and the command handlers watch it
 * through a guarded pointer.
 */
#include "browser/commands/LayoutCommands.h"

#include "browser/commands/CommandHandlers.h"
#include "browser/frame/MainPanels.h"
#include "browser/frame/SideBar.h"
#include "browser/frame/MainToolbars.h"
#include "bookmarks/editor/BookmarkEditor.h"
#include "browser/window/Main.h"
#include "browser/window/MainBookmarkEditor.h"
#include "browser/window/MainOptionIndexes.h"
#include "controls/TBXToolbarCustomizer.h"
#include "settings/WendlarixOptions.h"

#include <QApplication>
#include <memory>
#include <QMessageBox>
#include <QSplitter>
#include <QStackedWidget>
#include <QToolBar>
#include <QToolButton>
#include <QWebEngineView>

namespace {

const QString SInformation = QStringLiteral("情報");
const QString SVerticalStyleRefused = QStringLiteral("この操作は，すべてのブラウザを閉じた状態でのみ行えます");

// Position of the single-click button among the side bar's caption buttons; it must follow their
// order.
enum { btnSingleClickMode = 0 };

// Looks at W itself and then at its ancestors, because focus and clicks can land on a child widget
// inside the web view. Null gives false.
bool InsidePage(QWidget* W)
{
    for (; W; W = W->parentWidget())
        if (qobject_cast<QWebEngineView*>(W))
            return true;
    return false;
}

}  // namespace

TLayoutCommands::TLayoutCommands(TformMain& Main)
    : FMain(Main), FSideBar(Main.Frame().SideBar()), FPanels(Main.Frame().Panels())
{
    // Held in a function member, so the modal box can be replaced by something that does not
    // block.
    ShowInformation = [](QWidget* Parent, const QString& Caption, const QString& Text) {
        QMessageBox::information(Parent, Caption, Text);
    };
    // The side bar's own buttons run the same methods as the commands, so both ways follow the
    // same rules.
    FSideBar.OnOpen = [this] { actionOpenSideBarExecute(); };
    FSideBar.OnCloseClick = [this] { actionCloseSideBarExecute(); };
    FSideBar.OnAutoHideClick = [this] { actionVisibilityToggleAutoHideSideBarExecute(); };
    FSideBar.OnSideTabClick = [this] { actionVisibilityToggleSideTabExecute(); };
    FSideBar.OnSingleClickModeClick = [this] { btnToggleBookmarkSingleClickModeClick(); };
    // With this object as context, Qt drops the connection when the object is destroyed.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* Now) { SideBarActiveControlChange(Now); });
    // The filter sits on the application because a press on a page that already has focus emits no
    // focusChanged, and the side bar would stay open.
    qApp->installEventFilter(this);
}

bool TLayoutCommands::eventFilter(QObject* Watched, QEvent* Event)
{
    // isWidgetType must be tested before the static_cast, as an application filter also sees
    // events of objects that are not widgets. Presses matter only while the bar floats.
    if (Event->type() == QEvent::MouseButtonPress && Watched->isWidgetType() && FSideBar.Floating())
        SideBarActiveControlChange(static_cast<QWidget*>(Watched));
    // The press is passed on, so a click that hides the bar still reaches the page.
    return QObject::eventFilter(Watched, Event);
}

// Takes a snapshot of the layout from the widgets. The tests run in order: a hidden bar counts as
// Hidden even if it is also maximized, and hidden controls count as HeadlineMaximized before the
// headline is looked at.
TLayoutState TLayoutCommands::State() const
{
    TLayoutState S;
    S.SideBar = !FSideBar.SideBarVisible() ? TSideBarState::Hidden
                : FSideBar.Maximized()     ? TSideBarState::Maximized
                                           : TSideBarState::Normal;
    S.RightSide = FSideBar.RightSide();
    S.Panels = !FPanels.ControlsVisible()   ? TPanelState::HeadlineMaximized
               : !FPanels.HeadlineVisible() ? TPanelState::BrowserMaximized
                                            : TPanelState::Normal;
    S.HeadlineHasSheet = FPanels.HeadlineCount() > 0;
    return S;
}

bool TLayoutCommands::AutoHide() const
{
    const TWendlarixOptions* O = FMain.MainOptions();
    // Without options auto-hide counts as off.
    return O && O->SideBar->GetBoolean(OptionIndex::SideBar::AutoHide);
}

// The side bar keeps its width through every state; the floating arrangement of auto-hide is
// the side bar's own while it is shown beside the pages.
void TLayoutCommands::ApplySideBar(TSideBarState Old, TSideBarState New)
{
    if (Old == New)
        return;
    switch (New) {
    case TSideBarState::Hidden:
        FSideBar.SetSideBarVisible(false);
        break;
    case TSideBarState::Normal:
        // Leaving Maximized only drops that flag, as the bar is already shown; any other way into
        // Normal starts from Hidden and has to show it.
        if (Old == TSideBarState::Maximized)
            FSideBar.SetMaximized(false);
        else
            FSideBar.SetSideBarVisible(true);
        break;
    case TSideBarState::Maximized:
        FSideBar.SetMaximized(true);
        break;
    }
}

void TLayoutCommands::ApplyPanels(TPanelState Old, TPanelState New)
{
    if (Old == New)
        return;
    if (Old == TPanelState::Normal && New == TPanelState::BrowserMaximized) {
        // The size is read while the headline is still shown and kept in Splitter2Tag, so that the
        // way back can restore the same division.
        FPanels.Splitter2Tag = FPanels.ControlsSize();
        FPanels.SetHeadlineVisible(false);
    } else if (Old == TPanelState::BrowserMaximized && New == TPanelState::Normal) {
        // The counterpart of the branch above: a size of 300 stored on maximizing is set again
        // here before the headline reappears.
        FPanels.SetControlsSize(FPanels.Splitter2Tag);
        FPanels.SetHeadlineVisible(true);
    } else if (New == TPanelState::HeadlineMaximized) {
        // These two branches only hide or show the browser controls; no size is stored or
        // restored.
        FPanels.SetControlsVisible(false);
    } else if (Old == TPanelState::HeadlineMaximized) {
        FPanels.SetControlsVisible(true);
    }
}

void TLayoutCommands::actionVisualChangePanelSizeLeftExecute()
{
    TLayoutState S = State();
    // Kept apart because the rule function changes S in place, and ApplySideBar needs both ends of
    // the step. A false result means there is nothing to apply.
    const TSideBarState Old = S.SideBar;
    if (ChangePanelSizeLeft(S))
        ApplySideBar(Old, S.SideBar);
}

void TLayoutCommands::actionVisualChangePanelSizeRightExecute()
{
    TLayoutState S = State();
    const TSideBarState Old = S.SideBar;
    if (ChangePanelSizeRight(S))
        ApplySideBar(Old, S.SideBar);
}

void TLayoutCommands::actionVisualChangePanelSizeAboveExecute()
{
    TLayoutState S = State();
    // As with the side bar, the old state is saved before S changes; here it is the panels that
    // move between headline and browser.
    const TPanelState Old = S.Panels;
    if (ChangePanelSizeAbove(S))
        ApplyPanels(Old, S.Panels);
}

void TLayoutCommands::actionVisualChangePanelSizeBelowExecute()
{
    TLayoutState S = State();
    const TPanelState Old = S.Panels;
    if (ChangePanelSizeBelow(S))
        ApplyPanels(Old, S.Panels);
}

void TLayoutCommands::actionOpenSideBarExecute()
{
    if (FSideBar.SideBarVisible())
        return;
    // Opening moves away from the side the bar sits on: a bar on the right grows to the left, one
    // on the left grows to the right.
    if (FSideBar.RightSide())
        actionVisualChangePanelSizeLeftExecute();
    else
        actionVisualChangePanelSizeRightExecute();
}

// Two steps toward the side: the first leaves the maximized state, the second hides.
void TLayoutCommands::actionCloseSideBarExecute()
{
    if (!FSideBar.SideBarVisible())
        return;
    // Each round reads the state afresh. A maximized bar goes to Normal and then to Hidden, while
    // a bar in Normal is hidden by the first round already.
    for (int I = 0; I < 2; ++I)
        if (FSideBar.RightSide())
            actionVisualChangePanelSizeRightExecute();
        else
            actionVisualChangePanelSizeLeftExecute();
}

void TLayoutCommands::actionVisibilityToggleSideBarExecute()
{
    if (FSideBar.SideBarVisible())
        actionCloseSideBarExecute();
    else
        actionOpenSideBarExecute();
}

void TLayoutCommands::actionVisualMaximizeBrowserExecute()
{
    // The browser's sheet is brought to the front first, so that the area about to be enlarged
    // shows pages.
    FPanels.SetControlsActivePageIndex(FPanels.Controls()->indexOf(FPanels.BrowserSheet()));
    // Two steps, because Normal lies between a maximized headline and a maximized browser; one
    // step would stop halfway.
    actionVisualChangePanelSizeAboveExecute();
    actionVisualChangePanelSizeAboveExecute();
    // Focus moves only when there is a document to receive it, and by command name, so the focus
    // command's own handler does the work.
    if (FMain.Pages().HasActiveHTMLDocument())
        FMain.CommandHandlers().Run(QStringLiteral("actionFocusToDocument"));
}

void TLayoutCommands::actionVisualMaximizeHeadlineViewExecute()
{
    // The same two steps in the other direction, from a maximized browser through Normal to a
    // maximized headline.
    actionVisualChangePanelSizeBelowExecute();
    actionVisualChangePanelSizeBelowExecute();
}

void TLayoutCommands::actionVisualToggleVerticalStyleExecute()
{
    // The check comes before any change, so a refusal leaves the arrangement and the remembered
    // sizes alone.
    if (FMain.Pages().HasActiveHTMLDocument()) {
        ShowInformation(&FMain, SInformation, SVerticalStyleRefused);
        return;
    }
    // One area filling the main area: nothing to arrange.
    if (!FPanels.SplitterVisible())
        return;
    if (!FPanels.VerticalStyle()) {
        // Remembers the size used before the switch; the else branch sets it again on the way
        // back.
        FPanels.HeadlineTag = FPanels.ControlsSize();
        // Zero means no width has been remembered yet, so half is taken. In a width of 1000 with a
        // handle of 4, the headline gets 500 and the browser area 1000 - 500 - 4 = 496.
        if (FPanels.ControlsTag == 0)
            FPanels.ControlsTag = FPanels.width() / 2;
        FPanels.SetVerticalStyle(true);
        // The headline gets the remembered width, the browser area the rest.
        FPanels.SetControlsSize(std::max(1, FPanels.width() - FPanels.ControlsTag - FPanels.Splitter()->handleWidth()));
    } else {
        FPanels.ControlsTag = FPanels.ControlsSize();
        FPanels.SetVerticalStyle(false);
        FPanels.SetControlsSize(FPanels.HeadlineTag);
    }
}

void TLayoutCommands::actionVisibilityToggleAutoHideSideBarExecute()
{
    TWendlarixOptions* O = FMain.MainOptions();
    if (!O)
        return;
    const bool On = !O->SideBar->GetBoolean(OptionIndex::SideBar::AutoHide);
    O->SideBar->SetBoolean(OptionIndex::SideBar::AutoHide, On);
    // The stored option alone moves nothing; this call makes the new mode take effect at once.
    FSideBar.SetFloating(On);
}

void TLayoutCommands::actionVisibilityToggleSideTabExecute()
{
    FSideBar.SetSideTabVisible(!FSideBar.SideTabVisible());
}

void TLayoutCommands::actionVisualToggleSideBarAlignRightExecute()
{
    // A hidden bar is opened first, on its present side, because opening chooses its direction by
    // RightSide(); after that the side is switched.
    if (!FSideBar.SideBarVisible())
        actionOpenSideBarExecute();
    FSideBar.SetRightSide(!FSideBar.RightSide());
}

void TLayoutCommands::btnToggleBookmarkSingleClickModeClick()
{
    TWendlarixOptions* O = FMain.MainOptions();
    if (!O)
        return;
    const bool On = !O->Bookmark->GetBoolean(OptionIndex::Bookmark::SingleClickMode);
    O->Bookmark->SetBoolean(OptionIndex::Bookmark::SingleClickMode, On);
    QToolButton* B = FSideBar.CaptionButtons()[btnSingleClickMode];
    // setChecked would otherwise emit toggled and could start another round; the option is already
    // stored, and the button only has to show it.
    const QSignalBlocker Blocker(B);
    B->setChecked(On);
    // Optional, and called last, so the listener finds the new option value in place.
    if (OnSingleClickModeChanged)
        OnSingleClickModeChanged(On);
}

void TLayoutCommands::actionVisibilityToggleMainMenuExecute()
{
    QToolBar* Bar = FMain.Toolbars().MainMenuBar();
    // The last bar shown stays: without it nothing would show a bar again.
    if (!Bar->isHidden() && FMain.Toolbars().IsLastShownBar(Bar))
        return;
    // isHidden tells whether the bar itself was hidden, whereas isVisible would also be false for
    // a bar whose window is not shown.
    Bar->setVisible(Bar->isHidden());
}

void TLayoutCommands::actionVisibilityToggleFixedToolbarExecute()
{
    // The top dock decides for all of them: if it allows dragging, every listed dock is fixed,
    // even when some already were, so mixed docks end up alike.
    const bool AllowDrag = !DockAllowDrag(&FMain, "dockTop");
    for (const TTBDock& Dock : ToolbarDocks())
        SetDockAllowDrag(&FMain, Dock.Name, AllowDrag);
}

void TLayoutCommands::SideBarActiveControlChange(QWidget* Now)
{
    // Closes the bar only when auto-hide is on, a browser is active, the bar is docked and Now
    // lies within a page. InsidePage is false for null, which is what makes the use of Now below
    // valid.
    if (!AutoHide() || !FMain.Pages().HasActiveBrowser() || !FSideBar.Docked() || !InsidePage(Now))
        return;
    // A page in another window must not close this window's side bar.
    if (Now->window() != &FMain)
        return;
    actionCloseSideBarExecute();
}

TLayoutCommands* RegisterLayoutCommands(TCommandHandlers& Table, TformMain& Main)
{
    auto Owned = std::make_unique<TLayoutCommands>(Main);
    // Taken before the move below, which leaves Owned empty. The frame then owns the object; this
    // pointer only observes it.
    TLayoutCommands* C = Owned.get();
    // The caption's button switches the editor at once, not at the next start.
    C->OnSingleClickModeChanged = [&Main](bool SingleClick) {
        // There may be no editor yet, and one that already has the wanted mode is not updated
        // again.
        if (TformBookmarkEdit* Editor = BookmarkEditorOf(Main); Editor && Editor->OpenOnSingleClick() != SingleClick)
            Editor->UpdateOpenOnClick();
    };
    Main.Frame().SetLayoutCommands(std::move(Owned));
    // Becomes null when the frame destroys the object, so a handler left in the table does nothing
    // instead of calling into a dead one.
    const QPointer<TLayoutCommands> P(C);
    const auto Add = [&](const QString& Name, void (TLayoutCommands::*Handler)()) {
        Table.Add(Name, [P, Handler](const TCommandInvocation&) {
            if (P)
                (P.data()->*Handler)();
        });
    };
    Add(QStringLiteral("actionVisualChangePanelSizeLeft"), &TLayoutCommands::actionVisualChangePanelSizeLeftExecute);
    Add(QStringLiteral("actionVisualChangePanelSizeRight"), &TLayoutCommands::actionVisualChangePanelSizeRightExecute);
    Add(QStringLiteral("actionVisualChangePanelSizeAbove"), &TLayoutCommands::actionVisualChangePanelSizeAboveExecute);
    Add(QStringLiteral("actionVisualChangePanelSizeBelow"), &TLayoutCommands::actionVisualChangePanelSizeBelowExecute);
    Add(QStringLiteral("actionOpenSideBar"), &TLayoutCommands::actionOpenSideBarExecute);
    Add(QStringLiteral("actionCloseSideBar"), &TLayoutCommands::actionCloseSideBarExecute);
    Add(QStringLiteral("actionVisibilityToggleSideBar"), &TLayoutCommands::actionVisibilityToggleSideBarExecute);
    Add(QStringLiteral("actionVisualMaximizeBrowser"), &TLayoutCommands::actionVisualMaximizeBrowserExecute);
    Add(QStringLiteral("actionVisualMaximizeHeadlineView"), &TLayoutCommands::actionVisualMaximizeHeadlineViewExecute);
    Add(QStringLiteral("actionVisualToggleVerticalStyle"), &TLayoutCommands::actionVisualToggleVerticalStyleExecute);
    Add(QStringLiteral("actionVisibilityToggleAutoHideSideBar"), &TLayoutCommands::actionVisibilityToggleAutoHideSideBarExecute);
    Add(QStringLiteral("actionVisibilityToggleSideTab"), &TLayoutCommands::actionVisibilityToggleSideTabExecute);
    // The command name differs from the method's name here; callers must use the string.
    Add(QStringLiteral("actionVisualToggleAlignSideBar"), &TLayoutCommands::actionVisualToggleSideBarAlignRightExecute);
    Add(QStringLiteral("actionVisibilityToggleMainMenu"), &TLayoutCommands::actionVisibilityToggleMainMenuExecute);
    Add(QStringLiteral("actionVisibilityToggleFixedToolbar"), &TLayoutCommands::actionVisibilityToggleFixedToolbarExecute);
    return C;
}
