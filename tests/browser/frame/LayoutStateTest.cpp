#include "browser/frame/LayoutState.h"

#include <gtest/gtest.h>

namespace {

using S = TSideBarState;
using P = TPanelState;

const char* Name(S V) { return V == S::Normal ? "normal" : V == S::Hidden ? "hidden" : "maximized"; }
const char* Name(P V) { return V == P::Normal ? "normal" : V == P::BrowserMaximized ? "browser" : "headline"; }

}  // namespace

// Every cell of the horizontal division: a side bar on the left grows with Right and shrinks with
// Left, one on the right the other way round; the ends of the row change nothing.
TEST(LayoutStateTest, SideBarCells)
{
    struct TCell {
        bool Right;
        S From;
        bool LeftCommand;
        S To;
    };
    const TCell Cells[] = {
        {false, S::Normal, true, S::Hidden},     {false, S::Maximized, true, S::Normal},
        {false, S::Hidden, true, S::Hidden},     {false, S::Normal, false, S::Maximized},
        {false, S::Hidden, false, S::Normal},    {false, S::Maximized, false, S::Maximized},
        {true, S::Normal, true, S::Maximized},   {true, S::Hidden, true, S::Normal},
        {true, S::Maximized, true, S::Maximized}, {true, S::Maximized, false, S::Normal},
        {true, S::Normal, false, S::Hidden},     {true, S::Hidden, false, S::Hidden},
    };
    for (const TCell& C : Cells) {
        TLayoutState State;
        State.RightSide = C.Right;
        State.SideBar = C.From;
        const bool Changed = C.LeftCommand ? ChangePanelSizeLeft(State) : ChangePanelSizeRight(State);
        EXPECT_EQ(State.SideBar, C.To) << (C.Right ? "right " : "left ") << Name(C.From) << (C.LeftCommand ? " Left" : " Right");
        EXPECT_EQ(Changed, C.From != C.To) << Name(C.From);
        EXPECT_EQ(State.RightSide, C.Right);
    }
}

// Every cell of the division inside the main area; the step down out of the browser-maximized
// state needs a headline sheet; nothing moves while the side bar fills the client area.
TEST(LayoutStateTest, PanelCells)
{
    struct TCell {
        P From;
        bool Above;
        bool Sheet;
        P To;
    };
    const TCell Cells[] = {
        {P::HeadlineMaximized, true, false, P::Normal}, {P::Normal, true, false, P::BrowserMaximized},
        {P::BrowserMaximized, true, true, P::BrowserMaximized}, {P::Normal, false, false, P::HeadlineMaximized},
        {P::BrowserMaximized, false, false, P::BrowserMaximized}, {P::BrowserMaximized, false, true, P::Normal},
        {P::HeadlineMaximized, false, true, P::HeadlineMaximized},
    };
    for (const TCell& C : Cells) {
        for (S Side : {S::Normal, S::Hidden, S::Maximized}) {
            TLayoutState State;
            State.SideBar = Side;
            State.Panels = C.From;
            State.HeadlineHasSheet = C.Sheet;
            const bool Changed = C.Above ? ChangePanelSizeAbove(State) : ChangePanelSizeBelow(State);
            const P Want = Side == S::Maximized ? C.From : C.To;
            EXPECT_EQ(State.Panels, Want) << Name(C.From) << (C.Above ? " Above" : " Below") << " side bar " << Name(Side);
            EXPECT_EQ(Changed, Want != C.From);
        }
    }
}
