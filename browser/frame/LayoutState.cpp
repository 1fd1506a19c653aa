#include "browser/frame/LayoutState.h"

namespace {

// One step of the side bar toward the middle (Grow) or toward its own side.
bool StepSideBar(TLayoutState& S, bool Grow)
{
    const TSideBarState Old = S.SideBar;
    switch (S.SideBar) {
    case TSideBarState::Hidden:
        if (Grow)
            S.SideBar = TSideBarState::Normal;
        break;
    case TSideBarState::Normal:
        S.SideBar = Grow ? TSideBarState::Maximized : TSideBarState::Hidden;
        break;
    case TSideBarState::Maximized:
        if (!Grow)
            S.SideBar = TSideBarState::Normal;
        break;
    }
    return S.SideBar != Old;
}

}  // namespace

// Left grows a side bar on the right and shrinks one on the left; Right the mirror image.
bool ChangePanelSizeLeft(TLayoutState& State) { return StepSideBar(State, State.RightSide); }

bool ChangePanelSizeRight(TLayoutState& State) { return StepSideBar(State, !State.RightSide); }

bool ChangePanelSizeAbove(TLayoutState& State)
{
    if (!State.MainVisible())
        return false;
    switch (State.Panels) {
    case TPanelState::HeadlineMaximized:
        State.Panels = TPanelState::Normal;
        return true;
    case TPanelState::Normal:
        State.Panels = TPanelState::BrowserMaximized;
        return true;
    case TPanelState::BrowserMaximized:
        return false;
    }
    return false;
}

bool ChangePanelSizeBelow(TLayoutState& State)
{
    if (!State.MainVisible())
        return false;
    switch (State.Panels) {
    case TPanelState::Normal:
        State.Panels = TPanelState::HeadlineMaximized;
        return true;
    case TPanelState::BrowserMaximized:
        // Without a headline sheet there is nothing to give the room to.
        if (!State.HeadlineHasSheet)
            return false;
        State.Panels = TPanelState::Normal;
        return true;
    case TPanelState::HeadlineMaximized:
        return false;
    }
    return false;
}
