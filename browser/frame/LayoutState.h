#pragma once
// The two divisions of the window as states and the moves between them. Horizontally the side
// bar is shown beside the main area, hidden, or fills the client area; vertically, inside the
// main area, the headline and the browser area are both shown, the browser fills it, or the
// headline does. The panel-size commands move a division one step toward a side; a step that
// leads nowhere leaves the state as it is. The widgets follow the state (LayoutCommands).

enum class TSideBarState { Normal, Hidden, Maximized };
enum class TPanelState { Normal, BrowserMaximized, HeadlineMaximized };

struct TLayoutState {
    TSideBarState SideBar = TSideBarState::Normal;
    bool RightSide = false;
    // The main area is shown (the side bar does not fill the client area).
    bool MainVisible() const { return SideBar != TSideBarState::Maximized; }
    TPanelState Panels = TPanelState::Normal;
    // The headline stack holds at least one sheet.
    bool HeadlineHasSheet = false;

    bool operator==(const TLayoutState&) const = default;
};

// The division moved left or right: the side bar grows toward the middle or shrinks toward its
// side. False when the state does not change.
bool ChangePanelSizeLeft(TLayoutState& State);
bool ChangePanelSizeRight(TLayoutState& State);
// The division inside the main area moved up (the browser grows) or down (the headline grows).
// Nothing happens while the main area is hidden.
bool ChangePanelSizeAbove(TLayoutState& State);
bool ChangePanelSizeBelow(TLayoutState& State);
