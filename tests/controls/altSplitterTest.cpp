// The collapsing splitter: button rectangle, collapse and exact restore by clicks, clicks that
// move too far, drags that end at MinSize, button-only bars, arrows by button width.
#include "controls/altSplitter.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>

namespace {

// A shown splitter with two panes and a bar 7 pixels thick; the counters tell how often each
// callback ran.
struct TWindow {
    TaltSplitter Splitter;
    QWidget* First;
    QWidget* Second;
    int Minimized = 0, Restored = 0;
    explicit TWindow(TSplitterAlign Align, QSize Size = QSize(600, 600)) : Splitter(Align)
    {
        First = new QWidget;
        Second = new QWidget;
        // The splitter becomes the parent and deletes the panes. Their order matters: alLeft and
        // alTop collapse the first one, alRight and alBottom the second.
        Splitter.addWidget(First);
        Splitter.addWidget(Second);
        Splitter.resize(Size);
        Splitter.OnMinimize = [this](QObject*) { ++Minimized; };
        Splitter.OnRestore = [this](QObject*) { ++Restored; };
        Splitter.show();
        // EXPECT, because ASSERT returns from the function and does not compile in a constructor.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&Splitter));
        // The bar takes 7 of the 600 pixels along the axis, so the panes share 593 as 200 and 393.
        const int Total = (Splitter.Horizontal() ? Size.width() : Size.height()) - 7;
        Splitter.setSizes({200, Total - 200});
    }
    TaltSplitterHandle* Bar() { return Splitter.Handle(); }
    QPoint ButtonCentre() { return Splitter.ButtonRect().center(); }
    // Press at At and release where Release was before the press: the pointer moves on the
    // screen while the bar follows it.
    void Click(QPoint At, QPoint Release)
    {
        // Fixed on the screen before the bar can move, then mapped back for each event. With the
        // bar at 200, a release at local x 13 is 213 on the splitter; once the bar has followed to
        // 210, the same point is local x 3.
        const QPoint Target = Bar()->mapToGlobal(Release);
        QTest::mousePress(Bar(), Qt::LeftButton, {}, At);
        QTest::mouseMove(Bar(), Bar()->mapFromGlobal(Target));
        QTest::mouseRelease(Bar(), Qt::LeftButton, {}, Bar()->mapFromGlobal(Target));
    }
};

// Compares whole pixels including alpha, so C needs the full alpha that qRgb gives.
int CountColour(const QImage& I, QRgb C)
{
    int N = 0;
    for (int Y = 0; Y < I.height(); ++Y)
        for (int X = 0; X < I.width(); ++X)
            N += I.pixel(X, Y) == C;
    return N;
}

}  // namespace

TEST(altSplitter, ButtonRectangle)
{
    TWindow W(alTop);
    EXPECT_EQ(W.Bar()->width(), 600);
    EXPECT_EQ(W.Bar()->height(), 7);
    W.Splitter.SetButtonWidthType(btwPercentage);
    W.Splitter.SetButtonWidth(50);
    // Half of 600 is 300, centred at (600 - 300) / 2 = 150.
    EXPECT_EQ(W.Splitter.ButtonRect(), QRect(150, 0, 300, 7));
    W.Splitter.SetButtonWidth(150);
    // A percentage is capped at 100, and the capped value is what the getter returns.
    EXPECT_EQ(W.Splitter.ButtonWidth(), 100);
    EXPECT_EQ(W.Splitter.ButtonRect(), QRect(0, 0, 600, 7));
    W.Splitter.SetButtonWidthType(btwPixels);
    W.Splitter.SetButtonWidth(100);
    EXPECT_EQ(W.Splitter.ButtonRect(), QRect(250, 0, 100, 7));
    W.Splitter.SetBeveled(true);
    // The bevel leaves 3 pixels free on either side of the button, so 1 of the 7 remains.
    EXPECT_EQ(W.Splitter.ButtonRect(), QRect(250, 3, 100, 1));
    W.Splitter.SetBeveled(false);
    W.Splitter.SetButtonWidth(0);
    EXPECT_TRUE(W.Splitter.ButtonRect().isEmpty());

    TWindow Side(alLeft);
    // Untouched defaults: 100 pixels centred in 600, so the button covers rows 250 to 349 and row
    // 249 is already outside.
    EXPECT_EQ(Side.Splitter.ButtonRect(), QRect(0, 250, 7, 100));
    // Painted where it says.
    const QImage I = Side.Bar()->grab().toImage();
    EXPECT_EQ(I.pixel(0, 250), qRgb(0x80, 0x80, 0x80));
    EXPECT_EQ(I.pixel(0, 349), qRgb(0x80, 0x80, 0x80));
    EXPECT_NE(I.pixel(0, 249), qRgb(0x80, 0x80, 0x80));
}

TEST(altSplitter, ClickCollapsesAndRestoresExactly)
{
    for (TSplitterAlign Align : {alLeft, alTop, alRight, alBottom}) {
        SCOPED_TRACE(int(Align));
        TWindow W(Align);
        const bool NeighbourFirst = Align == alLeft || Align == alTop;
        const int Open = W.Splitter.ControlSize();
        EXPECT_EQ(Open, NeighbourFirst ? 200 : 593 - 200);
        // Three pixels along the drag axis still count as a click. RestorePos must then be the
        // size before the press, not one shifted by that movement.
        W.Click(W.ButtonCentre(), W.ButtonCentre() + (W.Splitter.Horizontal() ? QPoint(3, 0) : QPoint(0, 3)));
        EXPECT_TRUE(W.Splitter.Minimized());
        EXPECT_EQ(W.Splitter.ControlSize(), W.Splitter.MinSize());
        EXPECT_EQ(W.Splitter.RestorePos(), Open);
        EXPECT_EQ(W.Minimized, 1);
        W.Click(W.ButtonCentre(), W.ButtonCentre());
        EXPECT_FALSE(W.Splitter.Minimized());
        EXPECT_EQ(W.Splitter.ControlSize(), Open);
        EXPECT_EQ(W.Restored, 1);
        // Whatever one pane gives up the other takes, so the sum stays 593.
        EXPECT_EQ(W.Splitter.sizes().value(0) + W.Splitter.sizes().value(1), 593);
    }
}

TEST(altSplitter, DragsAndButtonOnlyBars)
{
    TWindow W(alLeft);
    // Ten pixels along the drag axis: a drag, no toggle.
    const QPoint C = W.ButtonCentre();
    W.Click(C, C + QPoint(10, 0));
    EXPECT_FALSE(W.Splitter.Minimized());
    EXPECT_EQ(W.Splitter.ControlSize(), 210);
    EXPECT_EQ(W.Splitter.RestorePos(), 210);
    // A drag past MinSize ends collapsed at MinSize.
    W.Click(QPoint(3, 20), QPoint(-400, 20));
    EXPECT_TRUE(W.Splitter.Minimized());
    EXPECT_EQ(W.Splitter.ControlSize(), 30);
    EXPECT_EQ(W.Minimized, 1);
    // Dragging out again restores and refreshes RestorePos.
    W.Click(QPoint(3, 20), QPoint(3 + 120, 20));
    EXPECT_FALSE(W.Splitter.Minimized());
    EXPECT_EQ(W.Splitter.ControlSize(), 150);
    EXPECT_EQ(W.Splitter.RestorePos(), 150);
    EXPECT_EQ(W.Restored, 1);

    // Without dragging: the hand cursor everywhere, no resize, the button still works.
    W.Splitter.SetAllowDrag(false);
    // Called directly, it sets the cursor for that point without a real hover.
    W.Splitter.ButtonHitTest(3, 20);
    EXPECT_EQ(W.Bar()->cursor().shape(), Qt::PointingHandCursor);
    W.Click(QPoint(3, 20), QPoint(100, 20));
    EXPECT_EQ(W.Splitter.ControlSize(), 150);
    W.Click(W.ButtonCentre(), W.ButtonCentre());
    EXPECT_TRUE(W.Splitter.Minimized());
    W.Splitter.SetAllowDrag(true);
    W.Splitter.ButtonHitTest(3, 20);
    EXPECT_EQ(W.Bar()->cursor().shape(), Qt::SplitHCursor);
    W.Splitter.ButtonHitTest(3, W.ButtonCentre().y());
    EXPECT_EQ(W.Bar()->cursor().shape(), Qt::PointingHandCursor);

    // A splitter without a neighbour ignores Minimized.
    TaltSplitter Lonely(alLeft);
    Lonely.addWidget(new QWidget);
    Lonely.SetMinimized(true);
    EXPECT_FALSE(Lonely.Minimized());
}

TEST(altSplitter, ArrowsByButtonWidth)
{
    TWindow W(alTop);
    W.Splitter.SetArrowColor(clRed);
    const QRgb Red = qRgb(255, 0, 0);
    // Only the arrows are painted red, so the number of red pixels stands for the number of
    // arrows: none at 13, one at 20 and 24, two at 40.
    auto Arrows = [&W, Red](int Width) {
        W.Splitter.SetButtonWidth(Width);
        return CountColour(W.Bar()->grab().toImage(), Red);
    };
    EXPECT_EQ(Arrows(13), 0);
    const int One = Arrows(20);
    EXPECT_GT(One, 0);
    EXPECT_EQ(Arrows(24), One);
    EXPECT_EQ(Arrows(40), 2 * One);
    // Open top bar: the arrows point up (tip on the top row); collapsed: down.
    W.Splitter.SetButtonWidth(40);
    const QRect B = W.Splitter.ButtonRect();
    QImage I = W.Bar()->grab().toImage();
    // The first arrow's tip is 8 pixels into the button, here at column 280 + 8 = 288.
    EXPECT_EQ(I.pixel(B.left() + 2 + 6, 2), Red);
    W.Splitter.SetMinimized(true);
    // The earlier image is a copy, so the collapsed bar has to be grabbed again. The tip is now
    // three rows lower, and row 2 is clear in that column.
    I = W.Bar()->grab().toImage();
    EXPECT_EQ(I.pixel(B.left() + 2 + 6, 2 + 3), Red);
    EXPECT_NE(I.pixel(B.left() + 2 + 6, 2), Red);

    // The automatic highlight colour.
    const TColor A = ColorToRGB(clActiveCaption), F = ColorToRGB(clBtnFace);
    // The int casts keep the difference signed when the face is darker than the caption. The
    // highlight lies 180/255 of the way from caption to face: 0 and 240 would give 169.4, rounded
    // to 169. Only the lowest byte, red, is compared.
    const int CA = int(A & 0xFF), CF = int(F & 0xFF);
    const int Expected = CA + int(std::lround(180.0 * (CF - CA) / 255.0));
    EXPECT_EQ(int(TaltSplitter::AutoHighlight() & 0xFF), Expected);
}
