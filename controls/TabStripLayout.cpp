/*
 * Arranges the tabs of a strip in one or more rows and answers hit tests and scroll limits from
 * the result. AddTabRect strings the tabs end to end, LayoutRows distributes copies of those
 * rectangles over Rows, and FindTabRect turns a copy into client coordinates for the side the
 * strip is on. Hit testing and offset clamping build on FindTabRect, so LayoutRows has to run
 * after the tabs change and before either is asked.
 */
#include "controls/TabStripLayout.h"

#include <algorithm>

void TabStripLayout::Clear()
{
    TabRects.clear();
}

void TabStripLayout::AddTabRect(int Length)
{
    // Neighbours overlap by 2: two tabs of length 50 span 0 to 51 and 49 to 100. The coordinates
    // across the strip stay 0 until FindTabRect.
    const int Start = TabRects.empty() ? 0 : EndEdge(TabRects.back()) - 2;
    const int End = Start + Length + 1;
    if (IsHorizontal())
        TabRects.emplace_back(Start, 0, End, 0);
    else
        TabRects.emplace_back(0, Start, 0, End);
}

// Returns whether the number of rows changed, and with it possibly StripThickness.
bool TabStripLayout::LayoutRows(int Available, int ActiveIndex)
{
    const int OldCount = LineCount();
    Rows.clear();
    if (!TabRects.empty()) {
        Rows.push_back(TTabLine{0, {}});
        if (MultiLine) {
            int RowStart = 0;
            for (int I = 0; I < GetTabCount(); ++I) {
                const TRect& R = TabRects[I];
                // With 120 available, tabs ending at 51, 100 and 149 put the third in a new row.
                // The count check keeps an overlong tab from leaving an empty row before it.
                if (EndEdge(R) - RowStart > Available && Rows.back().Count() > 0) {
                    Rows.push_back(TTabLine{LineCount(), {}});
                    RowStart = StartEdge(R);
                }
                Rows.back().Records.push_back({I, R});
            }
            SortRows(ActiveIndex);
        } else {
            for (int I = 0; I < GetTabCount(); ++I)
                Rows.back().Records.push_back({I, TabRects[I]});
        }
    }
    return LineCount() != OldCount;
}

// Reverses the rows and moves the active one last, farthest from the strip's outer edge: rows 0,
// 1, 2 with 1 active become 2, 0, 1.
void TabStripLayout::SortRows(int ActiveIndex)
{
    if (!LineSwap)
        return;
    std::stable_sort(Rows.begin(), Rows.end(),
                     [](const TTabLine& A, const TTabLine& B) { return A.Row > B.Row; });
    const int Active = GetActiveLine(ActiveIndex);
    if (Active >= 0 && Active < LineCount()) {
        TTabLine Line = std::move(Rows[Active]);
        Rows.erase(Rows.begin() + Active);
        Rows.push_back(std::move(Line));
    }
}

// An index found in no row also gives 0.
int TabStripLayout::GetActiveLine(int ActiveIndex) const
{
    for (int K = 0; K < LineCount(); ++K)
        for (const TTabLineRecord& Rec : Rows[K].Records)
            if (Rec.TabIndex == ActiveIndex)
                return K;
    return 0;
}

std::optional<TRect> TabStripLayout::FindTabRect(int Index, const TRect& ClientRect) const
{
    for (int K = 0; K < LineCount(); ++K) {
        const TTabLine& Line = Rows[K];
        for (const TTabLineRecord& Rec : Line.Records) {
            if (Rec.TabIndex != Index)
                continue;
            TRect R = Rec.Rect;
            // Moves the row's first tab to the start: a second row beginning at 98 is shifted back
            // by 98, before Indent is added.
            const int Shift = StartEdge(Line.Records.front().Rect);
            const int R0 = RowHeight, S = SpacingH;
            int Across = 0;
            switch (TabPosition) {
            case tpTop:
            case tpLeft:
                // With height 20 and spacing 2, rows start at 2 and 24.
                Across = R0 * K + S * (K + 1);
                break;
            case tpBottom:
                Across = ClientRect.Bottom - (R0 + S) * (K + 1);
                break;
            case tpRight:
                Across = ClientRect.Right - (R0 + S) * (K + 1);
                break;
            }
            if (IsHorizontal()) {
                R.Left -= Shift;
                R.Right -= Shift;
                R.Top = Across;
                R.Left += Indent;
                R.Bottom = R.Top + R0;
            } else {
                R.Top -= Shift;
                R.Bottom -= Shift;
                R.Left = Across;
                R.Top += Indent;
                R.Right = R.Left + R0;
            }
            return R;
        }
    }
    return std::nullopt;
}

int TabStripLayout::IndexOfTabAt(int X, int Y, int Offset, const TRect& ClientRect) const
{
    // Turns the scrolled point into layout coordinates. Where tabs overlap, the lower index wins.
    if (IsHorizontal())
        X += Offset;
    else
        Y += Offset;
    for (int I = 0; I < GetTabCount(); ++I) {
        const std::optional<TRect> R = FindTabRect(I, ClientRect);
        if (R && R->Contains(X, Y))
            return I;
    }
    return -1;
}

int TabStripLayout::ClampOffset(int Value, const TRect& ClientRect) const
{
    if (TabRects.empty())
        return 0;
    const std::optional<TRect> LastRect = FindTabRect(GetTabCount() - 1, ClientRect);
    if (LastRect) {
        // With the last tab ending at 300, 200 visible and a margin of 20, a value of 150 is cut
        // to 120. If everything fits, the result drops to 0.
        const int Last = EndEdge(*LastRect);
        const int Visible = ClientExtent(ClientRect);
        if (Last - Value < Visible - MarginRight)
            Value = Last + MarginRight - Visible;
    }
    return std::max(Value, 0);
}

int TabStripLayout::StripThickness() const
{
    // An empty strip keeps the thickness of one row.
    return std::max(LineCount(), 1) * (RowHeight + SpacingH);
}
