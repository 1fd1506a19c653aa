/*
 * Checks an image list through the pixels it stores and paints and through the signal it emits.
 * Images are cut or padded to the cell size, then drawn onto small canvases to show masking,
 * background colour and the disabled look. The last test counts change signals in and out of an
 * update block.
 */
#include "platform/ImageList.h"

#include <QPainter>
#include <QSignalSpy>
#include <gtest/gtest.h>

namespace {

QImage Filled(int W, int H, QRgb C)
{
    QImage I(W, H, QImage::Format_RGB32);
    I.fill(C);
    return I;
}

}  // namespace

TEST(ImageList, AddCutsWideImagesIntoCells)
{
    TImageList L(4, 4);
    QImage Strip(10, 4, QImage::Format_RGB32);
    for (int X = 0; X < 10; ++X)
        for (int Y = 0; Y < 4; ++Y)
            Strip.setPixel(X, Y, qRgb(X, 0, 0));
    EXPECT_EQ(L.Add(Strip), 0);  // two whole cells; the two left-over columns are dropped
    EXPECT_EQ(L.Count(), 2);
    // Red holds the source column, so 4 shows that the second cell starts at column 4.
    EXPECT_EQ(qRed(L.Image(1).pixel(0, 0)), 4);
    EXPECT_EQ(L.Add(Filled(2, 2, qRgb(9, 9, 9))), 2);  // a smaller image is padded
    EXPECT_EQ(qAlpha(L.Image(2).pixel(1, 1)), 255);
    EXPECT_EQ(qAlpha(L.Image(2).pixel(3, 3)), 0);
    EXPECT_TRUE(L.Image(3).isNull());
    EXPECT_TRUE(L.Image(-1).isNull());

    L.Delete(0);
    EXPECT_EQ(L.Count(), 2);
    // The former image 1 has moved down to index 0.
    EXPECT_EQ(qRed(L.Image(0).pixel(0, 0)), 4);
    EXPECT_THROW(L.Delete(2), EInvalidOperation);
    EXPECT_THROW(L.Replace(-1, Strip), EInvalidOperation);
    L.SetSize(8, 8);  // a new size empties the list
    EXPECT_EQ(L.Count(), 0);
}

TEST(ImageList, MaskBackgroundAndDisabledDrawing)
{
    TImageList L(2, 1);
    QImage I(2, 1, QImage::Format_RGB32);
    I.setPixel(0, 0, qRgb(255, 0, 255));
    I.setPixel(1, 0, qRgb(200, 100, 0));
    L.AddMasked(I, clFuchsia);

    QImage Canvas = Filled(2, 1, qRgb(1, 1, 1));
    {
        // The painter's scope ends before the canvas pixels are read.
        QPainter P(&Canvas);
        L.Draw(P, 0, 0, 0);
        L.Draw(P, 0, 0, 5);  // a bad index draws nothing
    }
    EXPECT_EQ(Canvas.pixel(0, 0), qRgb(1, 1, 1));  // masked pixel shows what lies beneath
    EXPECT_EQ(Canvas.pixel(1, 0), qRgb(200, 100, 0));

    // The colour keeps red in its lowest byte, so 0x00030201 is red 1, green 2, blue 3.
    L.SetBkColor(0x00030201);
    Canvas = Filled(2, 1, qRgb(1, 1, 1));
    {
        QPainter P(&Canvas);
        L.Draw(P, 0, 0, 0);
    }
    EXPECT_EQ(Canvas.pixel(0, 0), qRgb(1, 2, 3));

    L.SetBkColor(clNone);
    Canvas = Filled(2, 1, qRgb(255, 255, 255));
    {
        QPainter P(&Canvas);
        L.Draw(P, 0, 0, 0, false);
    }
    // The source pixel (200, 100, 0) has unequal channels, so equal ones here come from the
    // disabled drawing.
    const QRgb D = Canvas.pixel(1, 0);
    EXPECT_EQ(qRed(D), qGreen(D));  // grey
    EXPECT_EQ(qGreen(D), qBlue(D));
    EXPECT_NE(D, qRgb(255, 255, 255));
}

TEST(ImageList, ChangedIsRaisedOncePerUpdate)
{
    TImageList L(2, 2);
    QSignalSpy Spy(&L, &TImageList::changed);
    L.Add(Filled(2, 2, qRgb(1, 2, 3)));
    EXPECT_EQ(Spy.count(), 1);
    L.BeginUpdate();
    L.Clear();
    L.Add(Filled(6, 2, qRgb(1, 2, 3)));
    L.SetBkColor(clRed);
    EXPECT_EQ(Spy.count(), 1);
    L.EndUpdate();
    EXPECT_EQ(Spy.count(), 2);
    // Only this call raises the count to 3; setting the same size on the empty list adds nothing.
    L.Clear();
    L.Clear();  // nothing to clear: no notification
    L.SetSize(2, 2);
    EXPECT_EQ(Spy.count(), 3);
    EXPECT_EQ(L.Count(), 0);
}
