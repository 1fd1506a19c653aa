// Glyph and caption layout, bevel frames and the disabled glyph.
#include "controls/FlatUtils.h"

#include <gtest/gtest.h>

#include <QPainter>

// Margin or Spacing of -1 asks for an automatic value. A glyph and caption too large for the
// client are not clipped: they get negative coordinates.
TEST(FlatUtils, CalcGlyphLayoutTable)
{
    // A 25 x 25 client, a 16 x 16 glyph and a 20 x 10 caption; division truncates toward zero.
    struct TCase {
        const char* Name;
        TButtonLayout Layout;
        int Margin, Spacing;
        QSize Text;
        QPoint Glyph;
        QRect Caption;
    };
    // In "left, both automatic" the leftover 25 - 16 - 20 = -11 is split in three, so margin and
    // spacing are both -3 and the caption starts at -3 + 16 - 3 = 10. Across the other axis an odd
    // leftover rounds up: 25 - 16 = 9 puts the glyph at 5.
    const TCase Cases[] = {
        {"left, centred", blGlyphLeft, -1, 4, {20, 10}, {-7, 5}, {13, 8, 20, 10}},
        {"left, both automatic", blGlyphLeft, -1, -1, {20, 10}, {-3, 5}, {10, 8, 20, 10}},
        {"left, spacing automatic", blGlyphLeft, 2, -1, {20, 10}, {2, 5}, {12, 8, 20, 10}},
        {"right, centred", blGlyphRight, -1, 4, {20, 10}, {16, 5}, {-8, 8, 20, 10}},
        {"right, both automatic", blGlyphRight, -1, -1, {20, 10}, {12, 5}, {-5, 8, 20, 10}},
        {"top, centred", blGlyphTop, -1, 4, {20, 10}, {5, -2}, {3, 18, 20, 10}},
        {"top, spacing automatic", blGlyphTop, 1, -1, {20, 10}, {5, 1}, {3, 16, 20, 10}},
        {"bottom, both automatic", blGlyphBottom, -1, -1, {20, 10}, {5, 9}, {3, -1, 20, 10}},
        {"bottom, margin 3", blGlyphBottom, 3, 4, {20, 10}, {5, 6}, {3, -8, 20, 10}},
        {"top, no caption: no spacing", blGlyphTop, -1, 4, {0, 0}, {5, 5}, {}},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        QPoint Glyph;
        QRect Caption;
        // Spacing goes before margin here, the reverse of the field order in TCase. Both are int,
        // so a swap would still compile.
        CalcGlyphLayout(QRect(0, 0, 25, 25), QPoint(0, 0), C.Layout, C.Spacing, C.Margin, QSize(16, 16), C.Text,
                        Glyph, Caption);
        EXPECT_EQ(Glyph, C.Glyph);
        EXPECT_EQ(Caption, C.Caption);
    }
    // The client's corner and the pressed offset move both.
    QPoint Glyph;
    QRect Caption;
    CalcGlyphLayout(QRect(2, 3, 25, 25), QPoint(1, 1), blGlyphLeft, 4, 3, QSize(16, 16), QSize(20, 10), Glyph, Caption);
    // Margin 3 plus corner 2 plus offset 1 gives x = 6; the centred 5 plus 3 plus 1 gives y = 9.
    EXPECT_EQ(Glyph, QPoint(3 + 3, 5 + 4));
    EXPECT_EQ(Caption, QRect(3 + 16 + 4 + 3, 8 + 4, 20, 10));
}

TEST(FlatUtils, BevelFrameAndDisabledGlyph)
{
    QImage I(6, 5, QImage::Format_RGB32);
    I.fill(Qt::white);
    {
        // The painter's scope ends before the pixels are read, so drawing is finished by then.
        QPainter P(&I);
        DrawBevelFrame(P, QRect(0, 0, 6, 5), clRed, clBlue, 1);
    }
    const QRgb Red = qRgb(255, 0, 0), Blue = qRgb(0, 0, 255), White = qRgb(255, 255, 255);
    EXPECT_EQ(I.pixel(0, 4), Red);  // bottom-left belongs to the top colour
    EXPECT_EQ(I.pixel(0, 0), Red);
    EXPECT_EQ(I.pixel(4, 0), Red);
    EXPECT_EQ(I.pixel(5, 0), Blue);
    EXPECT_EQ(I.pixel(5, 4), Blue);
    EXPECT_EQ(I.pixel(1, 4), Blue);
    EXPECT_EQ(I.pixel(2, 2), White);

    QImage G(5, 5, QImage::Format_RGB32);
    G.fill(Qt::white);
    G.setPixel(1, 1, qRgb(0, 0, 0));
    G.setPixel(3, 2, qRgb(40, 40, 40));  // not black: vanishes
    // The black pixel turns navy in place and leaves a yellow copy one pixel down and right.
    const QImage D = CreateDisabledGlyph(G, clBlack, clGreen, clYellow, clNavy, true);
    EXPECT_EQ(D.pixel(1, 1), ColorToQRgb(clNavy));
    EXPECT_EQ(D.pixel(2, 2), ColorToQRgb(clYellow));
    EXPECT_EQ(D.pixel(3, 2), ColorToQRgb(clGreen));
    EXPECT_EQ(D.pixel(0, 0), ColorToQRgb(clGreen));
    // With the last argument false that copy is left out, so (2, 2) shows the background.
    EXPECT_EQ(CreateDisabledGlyph(G, clBlack, clGreen, clYellow, clNavy, false).pixel(2, 2), ColorToQRgb(clGreen));
}
