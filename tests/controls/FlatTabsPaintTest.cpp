// Painting of the tab strip, checked at the pixels it fixes: the default skin, the lifted
// skinned active tab, separators, the flat outline, turned tabs on the side edges, owner
// drawing, the margin and the empty strip.
#include "controls/FlatTabs.h"

#include <gtest/gtest.h>

#include <QPainter>

namespace {

// Colours chosen so that every part of the strip can be told apart.
constexpr TColor Background = 0x00102030;  // #302010
constexpr TColor Inactive = 0x00A0A0A0;
constexpr TColor Border = 0x000000C0;  // #C00000
constexpr TColor ActiveFlat = 0x00E0E0E0;
constexpr TColor ControlArea = 0x00008000;

QRgb Rgb(TColor C)
{
    return qRgb(C & 0xFF, (C >> 8) & 0xFF, (C >> 16) & 0xFF);
}

// Three tabs of 100 (0-101, 99-200, 198-299), rows 20 thick, spacing 2, captions blank so only
// the tab shapes show.
std::unique_ptr<TFlatTabControl> MakeStrip(TFlatTabPosition Pos, int Active, TFlatTabDrawStyle Style = dsWinXP)
{
    auto W = std::make_unique<TFlatTabControl>();
    W->SetTabHeight(20);
    W->SetTabWidth(100);
    W->SetTabPosition(Pos);
    W->resize(TabStripLayout::IsHorizontal(Pos) ? QSize(400, 60) : QSize(60, 400));
    W->Colors()->SetBackgroundColor(Background);
    W->Colors()->SetInactiveTabColor(Inactive);
    W->Colors()->SetBorderColor(Border);
    W->Colors()->SetActiveTabColor(ActiveFlat);
    W->Colors()->SetControlAreaColor(ControlArea);
    W->SetDrawStyle(Style);
    for (int I = 0; I < 3; ++I)
        W->Tabs()->Add(QString());
    W->SetActiveIndex(Active);
    return W;
}

QImage Render(QWidget& W)
{
    QImage Img(W.size(), QImage::Format_RGB32);
    Img.fill(Qt::black);
    W.render(&Img, QPoint(), QRegion(), QWidget::DrawChildren);
    return Img;
}

}  // namespace

TEST(FlatTabsPaint, DefaultSkinFollowsThePixelTable)
{
    const QImage S = TCustomFlatTabControl::DefaultActiveTabSkin();
    ASSERT_EQ(S.size(), QSize(11, 11));
    EXPECT_EQ(S.format(), QImage::Format_RGB888);
    const QRgb M = qRgb(0xFF, 0x00, 0xFF);

    // Every pixel, row by row: a magenta top, the orange edge, a white body with grey sides.
    auto Row = [](QRgb First, QRgb Second, QRgb Middle, QRgb NextToLast, QRgb Last) {
        std::vector<QRgb> R{First, Second};
        R.insert(R.end(), 7, Middle);
        R.push_back(NextToLast);
        R.push_back(Last);
        return R;
    };
    std::vector<std::vector<QRgb>> Rows = {
        std::vector<QRgb>(11, M),
        std::vector<QRgb>(11, M),
        {M, 0xE1C68E, 0xEE9F31, 0xE68B2C, 0xE68B2C, 0xE68B2C, 0xE68B2C, 0xE68B2C, 0xE4973C, 0xE1C68E, M},
        {0xE1C68E, 0xEE9F31, 0xF9B938, 0xFFC83C, 0xFFC83C, 0xFFC83C, 0xFFC83C, 0xFFC83C, 0xF9B938, 0xEE9F31,
         0xE1C68E},
        Row(0xDDA153, 0xF9B938, 0xFFC83C, 0xF9B838, 0xDDA153),
    };
    for (int Y = 5; Y <= 10; ++Y)
        Rows.push_back(Row(0x7F7F7F, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0x7F7F7F));
    for (int Y = 0; Y < 11; ++Y)
        for (int X = 0; X < 11; ++X)
            EXPECT_EQ(S.pixel(X, Y) & 0xFFFFFF, Rows[Y][X] & 0xFFFFFF) << X << "," << Y;
}

TEST(FlatTabsPaint, SkinnedActiveTabStandsThreePixelsOut)
{
    auto W = MakeStrip(tpTop, 1);
    const QImage Img = Render(*W);
    // Inactive tabs start at Top = SpacingH = 2; the active tab's skin starts 3 pixels higher,
    // so its orange top edge (skin row 2) lies on y = 1, its magenta corners are see-through.
    EXPECT_EQ(Img.pixel(50, 1), Rgb(Background));
    EXPECT_EQ(Img.pixel(50, 2), Rgb(Inactive));
    EXPECT_EQ(Img.pixel(150, 1), qRgb(0xE6, 0x8B, 0x2C));
    EXPECT_EQ(Img.pixel(150, 2), qRgb(0xFF, 0xC8, 0x3C));
    EXPECT_EQ(Img.pixel(150, 10), qRgb(0xFF, 0xFF, 0xFF));
    EXPECT_EQ(Img.pixel(100, 1), Rgb(Background));  // skin corner (0, 2) is magenta
    EXPECT_EQ(Img.pixel(100, 10), qRgb(0x7F, 0x7F, 0x7F));  // grey side
    // The active tab lies on top of both neighbours: tab 0 ends at 101, tab 2 starts at 198.
    EXPECT_EQ(Img.pixel(199, 10), qRgb(0x7F, 0x7F, 0x7F));
    // The tab is 23 high and placed at y -1: its bottom meets the other tabs' bottom.
    EXPECT_EQ(Img.pixel(150, 21), qRgb(0xFF, 0xFF, 0xFF));
    EXPECT_EQ(Img.pixel(50, 21), Rgb(Inactive));
    // Inactive separator at the tab's far end, rows 4 .. height-4 of the tab.
    EXPECT_EQ(Img.pixel(298, 2 + 4), Rgb(Border));
    EXPECT_EQ(Img.pixel(298, 2 + 3), Rgb(Inactive));
    EXPECT_EQ(Img.pixel(298, 2 + 15), Rgb(Border));
    EXPECT_EQ(Img.pixel(298, 2 + 16), Rgb(Inactive));
}

TEST(FlatTabsPaint, BottomEdgeTurnsTheSkin)
{
    auto W = MakeStrip(tpBottom, 1);
    const QImage Img = Render(*W);
    // Row 0 lies at 60 - 22 = 38 .. 58; the active tab is 3 pixels taller towards the outer
    // edge and turned, so its orange edge is at 58 + 3 - 1 - 2 = 58.
    EXPECT_EQ(Img.pixel(150, 58), qRgb(0xE6, 0x8B, 0x2C));
    EXPECT_EQ(Img.pixel(150, 57), qRgb(0xFF, 0xC8, 0x3C));
    EXPECT_EQ(Img.pixel(50, 58), Rgb(Background));
    EXPECT_EQ(Img.pixel(50, 57), Rgb(Inactive));
    EXPECT_EQ(Img.pixel(150, 38), qRgb(0xFF, 0xFF, 0xFF));
}

TEST(FlatTabsPaint, SideEdgesTurnTheTabs)
{
    // A marker along the left part of the horizontal tab's top edge: turned counter-clockwise
    // on the left edge it runs down the tab's left side from the bottom; clockwise on the
    // right edge it runs down the right side from the top.
    for (TFlatTabPosition Pos : {tpLeft, tpRight}) {
        auto W = MakeStrip(Pos, -1);
        W->OnDrawTab = [](TObject*, QPainter* C, int, const TRect& R) {
            C->fillRect(QRect(0, 0, R.Width() / 2, 1), Qt::green);
        };
        const QImage Img = Render(*W);
        const TRect R = W->GetTabRect(1);  // 100 .. 200 down the strip
        const int Side = Pos == tpLeft ? R.Left : R.Right - 1;
        const int Near = Pos == tpLeft ? R.Bottom - 5 : R.Top + 5;
        const int Far = Pos == tpLeft ? R.Top + 5 : R.Bottom - 5;
        EXPECT_EQ(Img.pixel(Side, Near), qRgb(0, 255, 0)) << Pos;
        EXPECT_NE(Img.pixel(Side, Far), qRgb(0, 255, 0)) << Pos;
        // The separator ends up at the tab's far end along the strip.
        const int Mid = (R.Left + R.Right) / 2;
        EXPECT_EQ(Img.pixel(Mid, R.Bottom - 1), Rgb(Border)) << Pos;
        EXPECT_EQ(Img.pixel(Mid, R.Bottom - 2), Rgb(Inactive)) << Pos;
    }
    // The skinned active tab stands 3 pixels further out than the inactive ones: on the left
    // its orange edge is column 2 - 3 + 2 = 1; on the right the tab is turned the other way and
    // reaches 3 pixels past the others' outer edge (58), its orange edge on column 58.
    struct Lift {
        TFlatTabPosition Pos;
        int Orange, Yellow, InactiveEdge;
    } Lifts[] = {{tpLeft, 1, 2, 2}, {tpRight, 58, 57, 57}};
    for (const Lift& C : Lifts) {
        auto W = MakeStrip(C.Pos, 1);
        const QImage Img = Render(*W);
        EXPECT_EQ(Img.pixel(C.Orange, 150), qRgb(0xE6, 0x8B, 0x2C)) << C.Pos;
        EXPECT_EQ(Img.pixel(C.Yellow, 150), qRgb(0xFF, 0xC8, 0x3C)) << C.Pos;
        EXPECT_EQ(Img.pixel(C.Orange, 50), Rgb(Background)) << C.Pos;
        EXPECT_EQ(Img.pixel(C.InactiveEdge, 50), Rgb(Inactive)) << C.Pos;
    }
}

TEST(FlatTabsPaint, SkinIsTiledInNineParts)
{
    // A 9 x 9 skin whose every pixel has a colour of its own: the middle part is the single
    // column 4 and the body the three rows 6 to 8, repeated down the tab.
    QImage Skin(9, 9, QImage::Format_RGB32);
    for (int Y = 0; Y < 9; ++Y)
        for (int X = 0; X < 9; ++X)
            Skin.setPixel(X, Y, qRgb(10 + 20 * X, 10 + 20 * Y, 100));
    Skin.setPixel(0, 0, qRgb(0xFF, 0x00, 0xFF));
    auto W = MakeStrip(tpTop, 1);
    W->SetActiveTabSkin(Skin);
    const QImage Img = Render(*W);
    // Tab 1 is 100 x 20 at (100, 2); its skinned bitmap is 100 x 23 and placed at (100, -1).
    int Wrong = 0;
    for (int BY = 1; BY < 23; ++BY) {
        const int SY = BY < 6 ? BY : 6 + (BY - 6) % 3;
        for (int BX = 0; BX < 100; ++BX) {
            const int SX = BX < 4 ? BX : BX >= 96 ? BX - 96 + 5 : 4;
            if (Img.pixel(100 + BX, BY - 1) != Skin.pixel(SX, SY) && ++Wrong <= 5) {
                ADD_FAILURE() << "tab pixel " << BX << "," << BY << " is not skin pixel " << SX << "," << SY;
            }
        }
    }
    EXPECT_EQ(Wrong, 0);
}

TEST(FlatTabsPaint, FlatStyleOutlinesTheActiveTab)
{
    auto W = MakeStrip(tpTop, 1, dsOfficeXP);
    const QImage Img = Render(*W);
    // Active tab 100 .. 200, rows 2 .. 22: the outline runs along y = 21 on both sides of the
    // tab, up x = 99, across y = 1 and down x = 200.
    EXPECT_EQ(Img.pixel(20, 21), Rgb(Border));
    EXPECT_EQ(Img.pixel(350, 21), Rgb(Border));
    EXPECT_EQ(Img.pixel(99, 10), Rgb(Border));
    EXPECT_EQ(Img.pixel(150, 1), Rgb(Border));
    EXPECT_EQ(Img.pixel(200, 10), Rgb(Border));
    EXPECT_EQ(Img.pixel(150, 10), Rgb(ActiveFlat));
    EXPECT_EQ(Img.pixel(150, 21), Rgb(ActiveFlat));  // no line under the active tab
    // No active tab: no outline.
    auto None = MakeStrip(tpTop, -1, dsOfficeXP);
    const QImage N = Render(*None);
    EXPECT_EQ(N.pixel(350, 21), Rgb(Background));
    EXPECT_EQ(N.pixel(20, 21), Rgb(Inactive));
}

TEST(FlatTabsPaint, FlatOutlineOnEveryEdge)
{
    // Active tab 1 lies 100 .. 200 along the strip. Page: the line along the page edge on both
    // sides of the tab and not under it; Outer: the line across the tab's outer end; Mid: across
    // the middle of the tab, where the lines up its sides at 99 and 200 are looked for.
    struct Case {
        TFlatTabPosition Pos;
        int Page, Outer, Mid;
    } Cases[] = {
        {tpTop, 21, 1, 10},
        {tpBottom, 38, 58, 48},
        {tpLeft, 21, 1, 10},
        {tpRight, 38, 58, 48},
    };
    for (const Case& C : Cases) {
        auto W = MakeStrip(C.Pos, 1, dsOfficeXP);
        const QImage Img = Render(*W);
        const bool Horz = TabStripLayout::IsHorizontal(C.Pos);
        // Pixel at a position along the strip and across it.
        auto At = [&](int Along, int Across) { return Horz ? Img.pixel(Along, Across) : Img.pixel(Across, Along); };
        EXPECT_EQ(At(20, C.Page), Rgb(Border)) << C.Pos;
        EXPECT_EQ(At(350, C.Page), Rgb(Border)) << C.Pos;
        EXPECT_EQ(At(150, C.Page), Rgb(ActiveFlat)) << C.Pos;
        EXPECT_EQ(At(150, C.Outer), Rgb(Border)) << C.Pos;
        EXPECT_EQ(At(99, C.Mid), Rgb(Border)) << C.Pos;
        EXPECT_EQ(At(200, C.Mid), Rgb(Border)) << C.Pos;
        EXPECT_EQ(At(150, C.Mid), Rgb(ActiveFlat)) << C.Pos;
    }
    // Scrolled: the tab's part of the outline moves with the tab, the line along the page still
    // reaches the strip's end. Ten tabs in 250 pixels; activating tab 5 (496 .. 596) scrolls by
    // 596 + 32 - 250 = 378, so the tab stands at 118 .. 218.
    auto W = MakeStrip(tpTop, -1, dsOfficeXP);
    for (int I = 0; I < 7; ++I)
        W->Tabs()->Add(QString());
    W->resize(250, 60);
    W->SetActiveIndex(5);
    ASSERT_EQ(W->Offset(), 378);
    const QImage Img = Render(*W);
    EXPECT_EQ(Img.pixel(117, 10), Rgb(Border));
    EXPECT_EQ(Img.pixel(218, 10), Rgb(Border));
    EXPECT_EQ(Img.pixel(150, 1), Rgb(Border));
    EXPECT_EQ(Img.pixel(150, 10), Rgb(ActiveFlat));
    EXPECT_EQ(Img.pixel(20, 21), Rgb(Border));
    EXPECT_EQ(Img.pixel(249, 21), Rgb(Border));
}

TEST(FlatTabsPaint, OutlineOfAScrolledOutTabStillRunsAlongThePage)
{
    auto W = MakeStrip(tpTop, -1, dsOfficeXP);
    for (int I = 0; I < 7; ++I)
        W->Tabs()->Add(QString());
    W->resize(250, 60);
    W->SetActiveIndex(9);
    W->SetActiveIndex(0);
    W->SetOffset(700);
    ASSERT_GT(W->Offset(), 200);
    const QImage Img = Render(*W);
    EXPECT_EQ(Img.pixel(125, 21), Rgb(Border));
}

TEST(FlatTabsPaint, OwnerDrawingGetsAPreparedCanvas)
{
    auto W = MakeStrip(tpTop, 1);
    std::vector<std::pair<int, TRect>> Calls;
    std::vector<QColor> Pens;
    W->OnDrawTab = [&](TObject*, QPainter* C, int Index, const TRect& R) {
        Calls.emplace_back(Index, R);
        Pens.push_back(C->pen().color());
        EXPECT_EQ(C->backgroundMode(), Qt::TransparentMode);
    };
    Render(*W);
    ASSERT_EQ(Calls.size(), 3u);
    // Last to first, the active tab at the end; the active skinned tab's rectangle is 3 lower.
    EXPECT_EQ(Calls[0].first, 2);
    EXPECT_EQ(Calls[1].first, 0);
    EXPECT_EQ(Calls[2].first, 1);
    EXPECT_EQ(Calls[0].second, TRect(0, 0, 100, 20));
    EXPECT_EQ(Calls[2].second, TRect(0, 3, 100, 23));
    EXPECT_EQ(Pens[0], ColorToQColor(W->Colors()->InactiveFontColor()));
    EXPECT_EQ(Pens[2], ColorToQColor(W->Colors()->ActiveFontColor()));

    // The active skinned tab's rectangle is 3 pixels lower on the top and side edges; on the
    // bottom edge the tab is turned before drawing, and its rectangle is not moved. Flat tabs
    // never move it. The canvas carries the control's font.
    struct Case {
        TFlatTabPosition Pos;
        TFlatTabDrawStyle Style;
        TRect Active;
    } Cases[] = {
        {tpTop, dsWinXP, TRect(0, 3, 100, 23)},    {tpLeft, dsWinXP, TRect(0, 3, 100, 23)},
        {tpRight, dsWinXP, TRect(0, 3, 100, 23)},  {tpBottom, dsWinXP, TRect(0, 0, 100, 20)},
        {tpTop, dsOfficeXP, TRect(0, 0, 100, 20)}, {tpLeft, dsOfficeXP, TRect(0, 0, 100, 20)},
    };
    for (const Case& C : Cases) {
        auto S = MakeStrip(C.Pos, 1, C.Style);
        QFont F = S->font();
        F.setPixelSize(17);
        S->setFont(F);
        std::vector<TRect> Rects;
        bool FontSet = true;
        S->OnDrawTab = [&](TObject*, QPainter* Canvas, int Index, const TRect& R) {
            if (Index == 1)
                Rects.push_back(R);
            FontSet = FontSet && Canvas->font().pixelSize() == 17;
        };
        Render(*S);
        EXPECT_EQ(Rects, std::vector<TRect>{C.Active}) << C.Pos << " " << C.Style;
        EXPECT_TRUE(FontSet) << C.Pos;
    }
}

TEST(FlatTabsPaint, CaptionStaysInsideItsRectangle)
{
    // The caption rectangle is the tab less 4 pixels at the left and right and 2 at the top;
    // with images the caption starts after the image width and a 4 pixel gap, also where no
    // image is drawn. A long caption is cut short with an ellipsis inside that rectangle.
    constexpr TColor Ink = 0x00000000;
    for (bool WithImages : {false, true}) {
        auto W = MakeStrip(tpTop, -1);
        W->Colors()->SetInactiveFontColor(Ink);
        W->Colors()->SetBorderColor(Inactive);  // no separator among the ink
        TImageList Images(16, 16);
        if (WithImages)
            W->SetImages(&Images);  // empty list: no image is drawn
        W->Tabs()->SetStrings(1, QStringLiteral("MMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMM"));
        const QImage Img = Render(*W);
        const TRect R = W->GetTabRect(1);  // 100 .. 200, 2 .. 22
        int MinX = 10000, MaxX = -1, MinY = 10000;
        for (int Y = R.Top; Y < R.Bottom; ++Y)
            for (int X = R.Left; X < R.Right; ++X)
                if (Img.pixel(X, Y) != Rgb(Inactive)) {
                    MinX = std::min(MinX, X);
                    MaxX = std::max(MaxX, X);
                    MinY = std::min(MinY, Y);
                }
        ASSERT_GE(MaxX, 0) << "no caption drawn";
        const int Left = R.Left + 4 + (WithImages ? 16 + 4 : 0);
        EXPECT_GE(MinX, Left) << WithImages;
        EXPECT_LT(MinX, Left + 4) << WithImages;
        EXPECT_LT(MaxX, R.Right - 4) << WithImages;
        EXPECT_GT(MaxX, R.Right - 4 - 20) << WithImages;  // the text runs up to the limit
        EXPECT_GE(MinY, R.Top + 2) << WithImages;
    }
}

TEST(FlatTabsPaint, ImagesAndCaptions)
{
    auto W = MakeStrip(tpTop, -1);
    TImageList Images(16, 16);
    QImage Red(16, 16, QImage::Format_RGB32);
    Red.fill(Qt::red);
    Images.Add(Red);
    W->SetTabWidth(0);
    W->SetImages(&Images);
    W->Tabs()->SetStrings(0, QStringLiteral("Caption that is long"));
    W->OnGetImageIndex = [](TObject*, int& Index) { Index = Index == 0 ? 0 : 5; };
    const QImage Img = Render(*W);
    // Image at (C.Left, C.Top + (C.Height - 16) / 2) = (1 + 4, 2 + 2 + (18 - 16) / 2).
    EXPECT_EQ(Img.pixel(5, 5), qRgb(255, 0, 0));
    EXPECT_EQ(Img.pixel(4, 5), Rgb(Inactive));
    EXPECT_EQ(Img.pixel(5, 4), Rgb(Inactive));
    EXPECT_EQ(Img.pixel(20, 20), qRgb(255, 0, 0));
    // Tab 1 asks for an image the list does not have: nothing drawn, the caption still moves.
    const int Tab1 = W->GetTabRect(1).Left;
    EXPECT_EQ(Img.pixel(Tab1 + 4, 10), Rgb(Inactive));
}

TEST(FlatTabsPaint, MarginEmptyStripHiddenTabsAndUpdates)
{
    {
        auto W = MakeStrip(tpTop, 0);
        W->SetMarginRight(50);
        const QImage Img = Render(*W);
        EXPECT_EQ(Img.pixel(360, 5), Rgb(ControlArea));
        EXPECT_EQ(Img.pixel(349, 5), Rgb(Background));
        EXPECT_EQ(Img.pixel(360, 21), Rgb(ControlArea));
        EXPECT_EQ(Img.pixel(360, 22), qRgb(0, 0, 0));  // below the strip nothing is painted
    }
    {
        auto W = MakeStrip(tpTop, -1);
        W->Tabs()->Clear();
        const QImage Img = Render(*W);
        EXPECT_EQ(Img.pixel(10, 0), Rgb(Background));
        EXPECT_EQ(Img.pixel(10, 21), Rgb(Background));
        EXPECT_EQ(Img.pixel(10, 22), qRgb(0, 0, 0));
    }
    {
        auto W = MakeStrip(tpTop, 1);
        W->SetTabHeight(-5);
        const QImage Img = Render(*W);
        EXPECT_EQ(Img.pixel(150, 1), Rgb(Background));
        EXPECT_EQ(Img.pixel(150, 2), qRgb(0, 0, 0));  // the strip is only SpacingH thick
    }
    {
        auto W = MakeStrip(tpTop, 1);
        W->Tabs()->BeginUpdate();
        EXPECT_EQ(Render(*W).pixel(150, 10), qRgb(0, 0, 0));
        W->Tabs()->EndUpdate();
        EXPECT_EQ(Render(*W).pixel(150, 10), qRgb(255, 255, 255));
    }
}

TEST(FlatTabsPaint, DisabledLooksTheSame)
{
    auto W = MakeStrip(tpTop, 1);
    W->Tabs()->SetStrings(0, QStringLiteral("Text"));
    const QImage Enabled = Render(*W);
    W->setEnabled(false);
    EXPECT_EQ(Render(*W), Enabled);
}

TEST(FlatTabsPaint, ScrolledToTheEndShowsTheLastTabAtTheVisibleEnd)
{
    auto W = MakeStrip(tpTop, 0);
    for (int I = 0; I < 7; ++I)
        W->Tabs()->Add(QString());
    W->resize(250, 60);
    for (int I = 0; I < 100; ++I)
        W->ScrollTabs(16);
    const QImage Img = Render(*W);
    // The last tab's separator is the strip's last column.
    EXPECT_EQ(Img.pixel(249, 10), Rgb(Border));
    EXPECT_EQ(Img.pixel(248, 10), Rgb(Inactive));
}
