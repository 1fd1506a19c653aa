#pragma once
// Geometry of the tab strip, kept apart from the widget so it can be computed and checked
// without a window: the rectangles of the tabs along the strip, their rows, the row order,
// the client rectangles of the tabs, hit testing and the clamping of the scroll offset.

#include "platform/Rect.h"

#include <optional>
#include <vector>

enum TFlatTabPosition { tpLeft, tpTop, tpRight, tpBottom };
enum TFlatTabDrawStyle { dsOfficeXP, dsWinXP };

// One row of tabs: Row is the number the row got when it was created (0, 1, 2 ...); the
// records hold the tab index and a copy of its rectangle along the strip, in tab order.
struct TTabLineRecord {
    int TabIndex = 0;
    TRect Rect;
};

struct TTabLine {
    int Row = 0;
    std::vector<TTabLineRecord> Records;
    int Count() const { return int(Records.size()); }
};

using TTabLines = std::vector<TTabLine>;

class TabStripLayout {
public:
    // Settings the geometry depends on.
    TFlatTabPosition TabPosition = tpTop;
    bool MultiLine = false;
    bool LineSwap = false;
    int Indent = 1;
    int SpacingH = 2;
    int RowHeight = 0;
    int MarginRight = 0;

    static bool IsHorizontal(TFlatTabPosition P) { return P == tpTop || P == tpBottom; }
    bool IsHorizontal() const { return IsHorizontal(TabPosition); }

    // Forgets every tab and row.
    void Clear();
    // Appends a tab of the given length: it starts 2 pixels before the end of the previous tab
    // (at 0 for the first) and ends at start + Length + 1 along the strip.
    void AddTabRect(int Length);
    int GetTabCount() const { return int(TabRects.size()); }
    const std::vector<TRect>& GetTabRects() const { return TabRects; }

    // Breaks the tabs into rows for the available length (a single row unless MultiLine) and
    // sorts them. Answers true when the number of rows changed.
    bool LayoutRows(int Available, int ActiveIndex);
    // With LineSwap: rows by Row descending, then the row holding ActiveIndex moved to the end.
    void SortRows(int ActiveIndex);
    // Position in Rows of the row that holds ActiveIndex, 0 when none does.
    int GetActiveLine(int ActiveIndex) const;
    int LineCount() const { return int(Rows.size()); }
    const TTabLines& GetRows() const { return Rows; }

    // Client rectangle of a tab (ClientRect is needed for the bottom and right edges); empty
    // when no row holds the tab.
    std::optional<TRect> FindTabRect(int Index, const TRect& ClientRect) const;
    // The tab under a client point, the scroll offset added along the strip; -1 when none.
    int IndexOfTabAt(int X, int Y, int Offset, const TRect& ClientRect) const;

    // Start and end edges of a rectangle along the strip.
    int StartEdge(const TRect& R) const { return IsHorizontal() ? R.Left : R.Top; }
    int EndEdge(const TRect& R) const { return IsHorizontal() ? R.Right : R.Bottom; }
    // Client extent along the strip.
    int ClientExtent(const TRect& ClientRect) const
    {
        return IsHorizontal() ? ClientRect.Width() : ClientRect.Height();
    }
    // The scroll offset a request for Value ends at: never past the point where the last tab
    // (plus MarginRight) reaches the visible end, never negative.
    int ClampOffset(int Value, const TRect& ClientRect) const;
    // Strip thickness that shows every row: max(LineCount, 1) x (RowHeight + SpacingH).
    int StripThickness() const;

private:
    std::vector<TRect> TabRects;
    TTabLines Rows;
};
