#pragma once
// The layout and visibility commands: the two divisions of the window (side bar beside the main
// area, headline beside the browser area) moved step by step, the side bar opened, closed, moved
// to the other side and switched to auto-hide, its tab strip, the vertical style, the main-menu
// toolbar and the toolbar lock. The states and their moves are TLayoutState's; these handlers
// read the state from the side bar and the panels, move it and give the widgets the new one.
// The window's layout restore replays them.

#include "browser/frame/LayoutState.h"

#include <QObject>
#include <QPointer>
#include <functional>

class QWidget;
class TCommandHandlers;
class TMainPanels;
class TSideBar;
class TformMain;

class TLayoutCommands : public QObject {
    Q_OBJECT
public:
    explicit TLayoutCommands(TformMain& Main);

    // The information box of the refused vertical style (tests answer it); by default a box.
    std::function<void(QWidget* Parent, const QString& Caption, const QString& Text)> ShowInformation;
    // Tells the bookmark editor how its rows open (true: single click), once it has a say.
    std::function<void(bool SingleClick)> OnSingleClickModeChanged;

    // The divisions as they stand now.
    TLayoutState State() const;

    void actionVisualChangePanelSizeLeftExecute();
    void actionVisualChangePanelSizeRightExecute();
    void actionVisualChangePanelSizeAboveExecute();
    void actionVisualChangePanelSizeBelowExecute();
    void actionOpenSideBarExecute();
    void actionCloseSideBarExecute();
    void actionVisibilityToggleSideBarExecute();
    void actionVisualMaximizeBrowserExecute();
    void actionVisualMaximizeHeadlineViewExecute();
    void actionVisualToggleVerticalStyleExecute();
    void actionVisibilityToggleAutoHideSideBarExecute();
    void actionVisibilityToggleSideTabExecute();
    void actionVisualToggleSideBarAlignRightExecute();
    void btnToggleBookmarkSingleClickModeClick();
    void actionVisibilityToggleMainMenuExecute();
    void actionVisibilityToggleFixedToolbarExecute();

    // The focus moved: with auto-hide on, a side bar beside the pages closes as soon as a page
    // takes the focus (never while it fills the client area).
    void SideBarActiveControlChange(QWidget* Now);

protected:
    // A press of the mouse in a page counts as the page taking the focus, also when it has it.
    bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
    void ApplySideBar(TSideBarState Old, TSideBarState New);
    void ApplyPanels(TPanelState Old, TPanelState New);
    bool AutoHide() const;

    TformMain& FMain;
    TSideBar& FSideBar;
    TMainPanels& FPanels;
};

// The commands go to the window's frame, which owns them (TMainFrame::LayoutCommands).
TLayoutCommands* RegisterLayoutCommands(TCommandHandlers& Table, TformMain& Main);
