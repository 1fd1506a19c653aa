// Geometry of the tab strip without a window: tab rectangles along the strip, rows, row order,
// client rectangles on every edge, hit tests and the scroll limit.
#include "controls/TabStripLayout.h"

#include <gtest/gtest.h>

namespace {

TabStripLayout Make(TFlatTabPosition Pos, std::initializer_list<int> Lengths, bool MultiLine = false,
                    int Available = 1000, int Active = -1)
{
    TabStripLayout L;
    L.TabPosition = Pos;
    L.MultiLine = MultiLine;
    L.RowHeight = 20;
    for (int Len : Lengths)
        L.AddTabRect(Len);
    L.LayoutRows(Available, Active);
    return L;
}

const TRect Client(0, 0, 400, 300);

}  // namespace

TEST(TabStripLayout, NeighbouringTabsOverlapByTwoPixels)
{
    for (TFlatTabPosition Pos : {tpTop, tpLeft}) {
        TabStripLayout L = Make(Pos, {100, 100, 100});
        ASSERT_EQ(L.GetTabCount(), 3);
        const int Expected[3][2] = {{0, 101}, {99, 200}, {198, 299}};
        for (int I = 0; I < 3; ++I) {
            const TRect& R = L.GetTabRects()[I];
            EXPECT_EQ(L.StartEdge(R), Expected[I][0]) << "tab " << I << " pos " << Pos;
            EXPECT_EQ(L.EndEdge(R), Expected[I][1]) << "tab " << I << " pos " << Pos;
        }
    }
}

TEST(TabStripLayout, MultiLineBreaksWhereTheRowWouldOverflow)
{
    TabStripLayout L = Make(tpTop, {100, 100, 100}, true, 250);
    ASSERT_EQ(L.LineCount(), 2);
    EXPECT_EQ(L.GetRows()[0].Count(), 2);
    EXPECT_EQ(L.GetRows()[1].Count(), 1);
    // Row 1 starts at tab 2's start: its rectangle begins at 0 + Indent in that row.
    const TRect R = *L.FindTabRect(2, Client);
    EXPECT_EQ(R, TRect(1, 20 + 2 * 2, 101, 20 + 2 * 2 + 20));
    // A single tab longer than the strip still gets a row of its own, never an empty row.
    TabStripLayout Long = Make(tpTop, {500, 500}, true, 250);
    EXPECT_EQ(Long.LineCount(), 2);
    EXPECT_EQ(Long.GetRows()[0].Count(), 1);
    // Single line keeps everything in one row.
    EXPECT_EQ(Make(tpTop, {100, 100, 100}, false, 250).LineCount(), 1);
    EXPECT_EQ(Make(tpTop, {}, true, 250).LineCount(), 0);
}

TEST(TabStripLayout, TabRectsOnEveryEdge)
{
    // Rows k = 0 and 1 (tab 0 in row 0, tab 1 in row 1); r = 20, s = 2, Indent 1.
    struct Case {
        TFlatTabPosition Pos;
        TRect Tab0, Tab1;
    } Cases[] = {
        {tpTop, TRect(1, 2, 101, 22), TRect(1, 24, 101, 44)},
        {tpBottom, TRect(1, 300 - 22, 101, 300 - 2), TRect(1, 300 - 44, 101, 300 - 24)},
        {tpLeft, TRect(2, 1, 22, 101), TRect(24, 1, 44, 101)},
        {tpRight, TRect(400 - 22, 1, 400 - 2, 101), TRect(400 - 44, 1, 400 - 24, 101)},
    };
    for (const Case& C : Cases) {
        TabStripLayout L = Make(C.Pos, {100, 100}, true, 150);
        ASSERT_EQ(L.LineCount(), 2);
        EXPECT_EQ(*L.FindTabRect(0, Client), C.Tab0) << "pos " << C.Pos;
        EXPECT_EQ(*L.FindTabRect(1, Client), C.Tab1) << "pos " << C.Pos;
        EXPECT_FALSE(L.FindTabRect(2, Client).has_value());
        EXPECT_FALSE(L.FindTabRect(-1, Client).has_value());
    }
}

TEST(TabStripLayout, LineSwapPutsTheActiveRowNextToThePage)
{
    struct Case {
        int Active;
        std::vector<int> Order;
    } Cases[] = {{0, {2, 1, 0}}, {2, {1, 0, 2}}, {1, {2, 0, 1}}};
    for (const Case& C : Cases) {
        TabStripLayout L;
        L.MultiLine = true;
        L.LineSwap = true;
        L.RowHeight = 20;
        for (int I = 0; I < 3; ++I)
            L.AddTabRect(100);
        L.LayoutRows(120, C.Active);
        ASSERT_EQ(L.LineCount(), 3);
        std::vector<int> Order;
        for (const TTabLine& Row : L.GetRows())
            Order.push_back(Row.Row);
        EXPECT_EQ(Order, C.Order) << "active " << C.Active;
        EXPECT_EQ(L.GetActiveLine(C.Active), 2);
        // The active tab's row is the last one, next to the page.
        EXPECT_EQ(L.FindTabRect(C.Active, Client)->Top, 20 * 2 + 2 * 3);
    }
    // Without LineSwap the rows keep their creation order.
    TabStripLayout L = Make(tpTop, {100, 100, 100}, true, 120, 0);
    EXPECT_EQ(L.GetRows()[0].Row, 0);
    EXPECT_EQ(L.GetActiveLine(0), 0);
    EXPECT_EQ(L.GetActiveLine(7), 0);
}

TEST(TabStripLayout, HitTestsUseHalfOpenRectanglesAndTheOffset)
{
    TabStripLayout L = Make(tpTop, {100, 100, 100});
    struct Case {
        int X, Y, Offset, Expected;
    } Cases[] = {
        {1, 2, 0, 0},    {0, 2, 0, -1},    // Indent: the first pixel is not the tab's
        {100, 10, 0, 0}, {101, 10, 0, 1},  // overlap goes to the lower index
        {199, 21, 0, 1}, {199, 22, 0, -1}, // bottom edge exclusive
        {10, 10, 200, 2}, {298, 10, 0, 2}, {299, 10, 0, -1},
        {10, 1, 0, -1},
    };
    for (const Case& C : Cases)
        EXPECT_EQ(L.IndexOfTabAt(C.X, C.Y, C.Offset, Client), C.Expected)
            << C.X << "," << C.Y << " offset " << C.Offset;
    TabStripLayout V = Make(tpLeft, {100, 100});
    EXPECT_EQ(V.IndexOfTabAt(10, 150, 0, Client), 1);
    EXPECT_EQ(V.IndexOfTabAt(10, 50, 100, Client), 1);
}

TEST(TabStripLayout, OffsetIsClampedToTheLastTab)
{
    TabStripLayout L = Make(tpTop, {100, 100, 100, 100, 100});  // last tab ends at 497
    const TRect C(0, 0, 250, 40);
    struct Case {
        int Margin, Request, Expected;
    } Cases[] = {{0, -10, 0}, {0, 100, 100}, {0, 1000, 497 - 250}, {30, 1000, 497 + 30 - 250}};
    for (const Case& K : Cases) {
        L.MarginRight = K.Margin;
        EXPECT_EQ(L.ClampOffset(K.Request, C), K.Expected) << K.Request << " margin " << K.Margin;
    }
    // Everything fits: never scrolls.
    L.MarginRight = 0;
    EXPECT_EQ(L.ClampOffset(50, TRect(0, 0, 1000, 40)), 0);
}
