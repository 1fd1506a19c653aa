// The progress gauge: percentage in 64 bits, clamping and repaint on percentage changes, range
// errors, the five kinds at 0, 50 and 100 percent, the inverted text and PaintTo.
#include "controls/GaugePlus.h"
#include "platform/SysUtils.h"

#include <gtest/gtest.h>

#include <QPainter>

#include <limits>

namespace {

// A margin of 20 over both other channels accepts shades of green, where an exact match with Relay
// would allow only one.
bool Greenish(QRgb C) { return qGreen(C) > qRed(C) + 20 && qGreen(C) > qBlue(C) + 20; }
const QRgb White = qRgb(255, 255, 255);
const QRgb Relay = qRgb(0x15, 0xB9, 0x15);

}  // namespace

// Progress is clamped into the range, and a repaint is counted only when the whole percentage
// changes, not on every new position.
TEST(GaugePlus, PercentageClampAndRepaint)
{
    TGaugePlus G;
    EXPECT_EQ(G.size(), QSize(100, 100));
    EXPECT_EQ(G.Percentage(), 0);
    G.SetProgress(150);
    EXPECT_EQ(G.Progress(), 100);
    EXPECT_EQ(G.Percentage(), 100);
    G.SetMaxValue(1000);
    G.SetProgress(101);
    // Taken at 101 of 1000, which is 10 %. 105 is still 10 % after truncation, and 110 gives 11 %,
    // the single repaint expected below.
    const int Before = G.RepaintCount();
    G.SetProgress(105);  // still 10 %
    EXPECT_EQ(G.Progress(), 105);
    EXPECT_EQ(G.RepaintCount(), Before);
    G.SetProgress(110);
    EXPECT_EQ(G.RepaintCount(), Before + 1);

    // The widest range does not overflow.
    G.SetMinValue(-std::numeric_limits<int>::max());
    G.SetMaxValue(std::numeric_limits<int>::max());
    // The span is 4294967294, too wide for an int, and 0 lies 2147483647 above the minimum,
    // exactly half.
    G.SetProgress(0);
    EXPECT_EQ(G.Percentage(), 50);
    G.SetProgress(std::numeric_limits<int>::max());
    EXPECT_EQ(G.Percentage(), 100);

    // A maximum equal to the minimum is accepted and leaves a span of zero; the percentage is then
    // 0 rather than a division by zero.
    TGaugePlus Empty;
    Empty.SetMaxValue(0);
    EXPECT_EQ(Empty.Percentage(), 0);
}

TEST(GaugePlus, RangeErrors)
{
    TGaugePlus G;
    try {
        G.SetMaxValue(-5);
        // FAIL returns from the test, so a missing exception is reported here and the later checks
        // are not run.
        FAIL() << "no error";
    } catch (const EInvalidOperation& E) {
        // The limits in the message come from the other end of the range: the minimum 0 plus 1
        // here, the maximum 100 minus 1 in the next case.
        EXPECT_EQ(E.Message(), QStringLiteral("1 から 2147483647 の間の値でなければなりません"));
    }
    try {
        G.SetMinValue(200);
        FAIL() << "no error";
    } catch (const EInvalidOperation& E) {
        EXPECT_EQ(E.Message(), QStringLiteral("-2147483647 から 99 の間の値でなければなりません"));
    }
    // A rejected value leaves the old maximum in place.
    EXPECT_EQ(G.MaxValue(), 100);
    // While loading, the range check is skipped, so a maximum below the minimum is stored.
    // Progress is still pulled down to it, from 0 to -5.
    G.SetLoading(true);
    EXPECT_NO_THROW(G.SetMaxValue(-5));
    EXPECT_EQ(G.MaxValue(), -5);
    EXPECT_EQ(G.Progress(), -5);
}

// Probes sit well inside the filled or empty areas, so a small shift of an edge does not matter.
// The vertical bar fills from the bottom, the pie covers its right half first, and the needle
// stands upright at 50 and lies along the bottom row to the right at 100.
TEST(GaugePlus, KindsAtZeroHalfAndFull)
{
    struct TProbe {
        QPoint At;
        // std::function lets one table hold both the plain function Greenish and the lambdas.
        std::function<bool(QRgb)> Is;
        const char* What;
    };
    auto IsWhite = [](QRgb C) { return C == White; };
    auto IsRelay = [](QRgb C) { return C == Relay; };
    struct TCase {
        TGaugeKind Kind;
        QSize Size;
        int Pct;
        std::vector<TProbe> Probes;
    };
    const TCase Cases[] = {
        {gkHorizontalBar, {100, 20}, 0, {{{5, 10}, IsWhite, "empty"}, {{95, 10}, IsWhite, "empty"}}},
        {gkHorizontalBar, {100, 20}, 50, {{{25, 10}, Greenish, "filled"}, {{75, 10}, IsWhite, "rest"}}},
        {gkHorizontalBar, {100, 20}, 100, {{{5, 10}, Greenish, "start"}, {{97, 10}, Greenish, "end"}}},
        {gkVerticalBar, {20, 100}, 0, {{{10, 90}, IsWhite, "empty"}}},
        {gkVerticalBar, {20, 100}, 50, {{{10, 75}, IsRelay, "filled"}, {{10, 25}, IsWhite, "rest"}}},
        {gkVerticalBar, {20, 100}, 100, {{{10, 5}, IsRelay, "filled"}}},
        {gkPie, {100, 100}, 0, {{{75, 50}, IsWhite, "right"}, {{25, 50}, IsWhite, "left"}}},
        {gkPie, {100, 100}, 50, {{{75, 50}, IsRelay, "right"}, {{25, 50}, IsWhite, "left"}}},
        {gkPie, {100, 100}, 100, {{{75, 50}, IsRelay, "right"}, {{25, 50}, IsRelay, "left"}}},
        {gkNeedle, {100, 100}, 0, {{{50, 75}, IsWhite, "no needle"}}},
        {gkNeedle, {100, 100}, 50, {{{50, 75}, IsRelay, "upright needle"}, {{30, 75}, IsWhite, "beside"}}},
        {gkNeedle, {100, 100}, 100, {{{50, 75}, IsWhite, "needle lies flat"}, {{75, 99}, IsRelay, "flat needle"}}},
        {gkText, {100, 20}, 50, {{{5, 10}, IsWhite, "back"}}},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(testing::Message() << "kind " << C.Kind << " at " << C.Pct);
        TGaugePlus G;
        G.resize(C.Size);
        G.SetKind(C.Kind);
        // Without this the caption could cover a probed pixel. For gkText it leaves just the
        // background to check.
        G.SetShowText(false);
        // The default range is 0 to 100, so the percentage can be set directly as the progress.
        G.SetProgress(C.Pct);
        const QImage I = G.MakeImage();
        for (const TProbe& P : C.Probes)
            EXPECT_TRUE(P.Is(I.pixel(P.At))) << P.What << " " << std::hex << I.pixel(P.At);
    }
}

TEST(GaugePlus, TextIsInvertedAndPaintToPlaces)
{
    TGaugePlus G;
    G.resize(100, 20);
    G.SetKind(gkText);
    QImage I = G.MakeImage();
    int Black = 0;
    for (int Y = 0; Y < 20; ++Y)
        for (int X = 30; X < 70; ++X)
            Black += qGray(I.pixel(X, Y)) < 128;  // white text over white: inverted to black
    // A low threshold checks that some text was drawn without depending on the font's exact
    // shapes.
    EXPECT_GT(Black, 5);
    // The strip left of the caption stays white, so the inversion touches the text and not its
    // whole row.
    for (int X = 0; X < 25; ++X)
        EXPECT_EQ(I.pixel(X, 10), White);

    G.SetKind(gkHorizontalBar);
    G.SetProgress(100);
    G.SetText(QStringLiteral("読み込み中"));
    I = G.MakeImage();
    int Magenta = 0;
    for (int Y = 0; Y < 20; ++Y)
        for (int X = 0; X < 100; ++X)
            Magenta += qRed(I.pixel(X, Y)) > 150 && qGreen(I.pixel(X, Y)) < 120;
    // Inverting the green (21, 185, 21) gives (234, 70, 234), which passes both limits. Plain bar
    // pixels fail on red and white ones on green.
    EXPECT_GT(Magenta, 5) << "text inverted over the green bar";

    G.SetBorderStyle(gbsSingle);
    I = G.MakeImage();
    // Opposite corners are black, so the frame lies inside the 100 x 20 image and reaches its last
    // column and row.
    EXPECT_EQ(I.pixel(0, 0), qRgb(0, 0, 0));
    EXPECT_EQ(I.pixel(99, 19), qRgb(0, 0, 0));

    QImage Target(200, 50, QImage::Format_RGB32);
    // Blue is not a colour the gauge draws here, so a pixel painted outside its place would show.
    Target.fill(Qt::blue);
    {
        QPainter P(&Target);
        G.PaintTo(P, 30, 10);
    }
    // Gauge pixel (5, 10) must land at (35, 20), while column 29, just left of the gauge, keeps
    // the blue.
    EXPECT_EQ(Target.pixel(30 + 5, 10 + 10), I.pixel(5, 10));
    EXPECT_EQ(Target.pixel(29, 10), qRgb(0, 0, 255));
}
