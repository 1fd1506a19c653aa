// The flat speed button: glyph count, groups, clicks and the inside test, auto-repeat (and a
// repeat click that raises), the shared hover highlight, and painting by state (a glyph with a mask
// colour and one with transparency of its own).
#include "controls/FlatSpdBtns.h"
#include "platform/AppException.h"
#include "platform/SysUtils.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QEnterEvent>
#include <QTest>

namespace {

// Exercises the flat speed button with synthetic mouse events and checks its state, its click
// count or the pixels of a grabbed picture. Most tests start from a shown, active window that owns
// the buttons, which are 25 x 25 unless resized. Hovering is faked by sending an enter event, and
// the highlight it causes is shared by all buttons through one static pointer. Pictures are
// snapshots, so each change of state needs a new grab before its pixels are compared.
struct TWindow {
    QWidget Top;
    TWindow()
    {
        Top.resize(200, 100);
        Top.show();
        QApplication::setActiveWindow(&Top);
        // A constructor cannot use ASSERT_, which returns from the function it stands in, so a
        // failure is noted and the test goes on.
        EXPECT_TRUE(QTest::qWaitForWindowActive(&Top));
    }
    // The window owns the button. It is already visible when the child is added, so the child
    // needs its own show(). With a width of 25, steps of 30 in X keep neighbours apart.
    TFlatSpeedButton* Add(int X)
    {
        auto* B = new TFlatSpeedButton(&Top);
        B->move(X, 10);
        B->show();
        return B;
    }
};

// Delivers the enter event directly, so the real pointer's place does not matter. No leave event
// goes to the button entered before.
void Enter(QWidget* W)
{
    QEnterEvent E(QPointF(5, 5), QPointF(5, 5), W->mapToGlobal(QPointF(5, 5)));
    QApplication::sendEvent(W, &E);
}

// A blank bitmap for tests in which only the proportions of the glyph count.
QImage Strip(int W, int H)
{
    QImage I(W, H, QImage::Format_RGB32);
    I.fill(Qt::white);
    return I;
}

}  // namespace

TEST(FlatSpdBtns, DefaultsAndGlyphCount)
{
    TFlatSpeedButton B;
    EXPECT_EQ(B.size(), QSize(25, 25));
    EXPECT_EQ(B.ColorFocused(), 0x00E1EAEBu);
    EXPECT_EQ(B.ColorDown(), 0x00C5D6D9u);
    EXPECT_EQ(B.ColorBorder(), 0x008396A0u);
    EXPECT_EQ(B.ColorHighLight(), clWhite);
    EXPECT_EQ(B.ColorShadow(), clBlack);
    EXPECT_EQ(B.Margin(), -1);
    EXPECT_EQ(B.Spacing(), 4);
    EXPECT_EQ(B.Layout(), blGlyphTop);
    // The count comes from width over height: 64 / 16 gives 4 glyphs. 80 / 16 would be 5, yet the
    // count falls to 1.
    B.SetGlyph(Strip(64, 16));
    EXPECT_EQ(B.NumGlyphs(), 4);
    B.SetGlyph(Strip(80, 16));
    EXPECT_EQ(B.NumGlyphs(), 1);
    B.SetNumGlyphs(3);
    // 30 is no multiple of 16, so nothing can be derived and the 3 set by hand stays.
    B.SetGlyph(Strip(30, 16));
    EXPECT_EQ(B.NumGlyphs(), 3);
    // Values below -1 are not kept; the margin still reads -1.
    B.SetMargin(-5);
    EXPECT_EQ(B.Margin(), -1);
}

TEST(FlatSpdBtns, GroupsAndDown)
{
    TWindow W;
    TFlatSpeedButton* A = W.Add(0);
    TFlatSpeedButton* B = W.Add(30);
    A->SetDown(true);
    EXPECT_FALSE(A->Down());  // no group: never down

    A->SetGroupIndex(1);
    B->SetGroupIndex(1);
    QTest::mouseClick(A, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_TRUE(A->Down());
    EXPECT_EQ(A->State(), bsExclusive);
    QTest::mouseClick(A, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_TRUE(A->Down());  // AllowAllUp off keeps it down
    QTest::mouseClick(B, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_TRUE(B->Down());
    EXPECT_FALSE(A->Down());  // the other of the group goes up

    B->SetAllowAllUp(true);
    EXPECT_TRUE(A->AllowAllUp());  // the group shares it
    // The same click on a button that is down left A down above; with AllowAllUp on it lifts B,
    // and the group has no button down.
    QTest::mouseClick(B, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_FALSE(B->Down());
    EXPECT_EQ(B->State(), bsUp);
}

TEST(FlatSpdBtns, ClickOnlyWhenReleasedInside)
{
    TWindow W;
    TFlatSpeedButton* B = W.Add(0);
    int Clicks = 0;
    B->OnClick = [&](QObject*) { ++Clicks; };
    struct TCase {
        QPoint Release;
        int Clicks;
    };
    // Exclusive on both axes: the column right of and the row below the button are outside.
    const TCase Cases[] = {{{5, 5}, 1}, {{24, 24}, 1}, {{0, 0}, 1}, {{25, 5}, 0}, {{5, 25}, 0}, {{-1, 5}, 0}, {{5, 60}, 0}};
    for (const TCase& C : Cases) {
        SCOPED_TRACE(testing::Message() << C.Release.x() << "," << C.Release.y());
        // Every case starts its count anew, so an extra click cannot hide behind an earlier one.
        Clicks = 0;
        QTest::mousePress(B, Qt::LeftButton, {}, QPoint(5, 5));
        EXPECT_EQ(B->State(), bsDown);
        // The look follows the pointer while the button is held: down inside, up outside. At 25 x
        // 25, (24, 24) is the last pixel inside and x = 25 or y = 25 the first outside.
        QTest::mouseMove(B, C.Release);
        EXPECT_EQ(B->State(), C.Clicks ? bsDown : bsUp);
        QTest::mouseRelease(B, Qt::LeftButton, {}, C.Release);
        EXPECT_EQ(Clicks, C.Clicks);
        EXPECT_EQ(B->State(), bsUp);
        // The hold must end with a release outside too, though that one gives no click.
        EXPECT_FALSE(B->HeldDown());
    }
}

TEST(FlatSpdBtns, RepeatWhileHeldAndOnceOnRelease)
{
    TWindow W;
    TFlatSpeedButton* B = W.Add(0);
    B->SetRepeatInterval(55);
    int Clicks = 0;
    B->OnClick = [&](QObject*) { ++Clicks; };
    QTest::mousePress(B, Qt::LeftButton, {}, QPoint(5, 5));
    QTest::qWait(300);
    const int Held = Clicks;
    // 300 ms hold five whole intervals of 55 ms; the bounds of 3 and 6 leave room for timers that
    // run late or early.
    EXPECT_GE(Held, 3);
    EXPECT_LE(Held, 6);
    QTest::mouseRelease(B, Qt::LeftButton, {}, QPoint(5, 5));
    // The release inside adds the ordinary click to those the timer made.
    EXPECT_EQ(Clicks, Held + 1);
    // Over two intervals long, so a timer still running would show up in the count.
    QTest::qWait(120);
    EXPECT_EQ(Clicks, Held + 1);  // no repeat after the release
}

TEST(FlatSpdBtns, RepeatClickThatRaisesStopsTheRepeat)
{
    TWindow W;
    TFlatSpeedButton* B = W.Add(0);
    B->SetRepeatInterval(30);
    int Clicks = 0;
    B->OnClick = [&](QObject*) {
        // The first repeat passes and the second throws, which shows that the timer was running
        // before it stopped.
        if (++Clicks == 2)
            throw EAbort(QStringLiteral("scroll failed"));
    };
    QStringList Seen;
    // The handler holds a reference to the local Seen, so the old one must be put back before the
    // test ends.
    const TExceptionEvent Old =
        SetApplicationOnException([&](const std::exception& E) { Seen << QString::fromUtf8(E.what()); });
    QTest::mousePress(B, Qt::LeftButton, {}, QPoint(5, 5));
    // Long enough for about eight intervals of 30 ms; the count of 2 below therefore means that
    // the repeat stopped.
    QTest::qWait(250);
    // Released outside the button, so that the release adds no click of its own.
    QTest::mouseRelease(B, Qt::LeftButton, {}, QPoint(50, 50));
    SetApplicationOnException(Old);
    EXPECT_EQ(Clicks, 2);
    EXPECT_EQ(Seen, QStringList{QStringLiteral("scroll failed")});
}

TEST(FlatSpdBtns, OneHoverHighlightAtATime)
{
    TWindow W;
    TFlatSpeedButton* A = W.Add(0);
    TFlatSpeedButton* B = W.Add(30);
    Enter(A);
    EXPECT_TRUE(A->HotTracked());
    EXPECT_EQ(TFlatSpeedButton::HoverButton(), A);
    // A has had no leave event; it loses the highlight only because B takes over the shared
    // pointer.
    Enter(B);
    EXPECT_FALSE(A->HotTracked());
    EXPECT_TRUE(B->HotTracked());
    EXPECT_EQ(TFlatSpeedButton::HoverButton(), B);
    // The highlighted button goes away: the shared pointer forgets it before the timer fires.
    delete B;
    EXPECT_EQ(TFlatSpeedButton::HoverButton(), nullptr);
    // Gives the hover timer time to fire with no highlighted button left, then checks that a new
    // hover still works.
    QTest::qWait(150);
    Enter(A);
    EXPECT_EQ(TFlatSpeedButton::HoverButton(), A);
}

TEST(FlatSpdBtns, PaintByState)
{
    TWindow W;
    TFlatSpeedButton* B = W.Add(0);
    B->SetColor(clWhite);
    const QRgb Face = qRgb(255, 255, 255);
    auto Shot = [B] { return B->grab().toImage(); };
    QImage I = Shot();
    EXPECT_EQ(I.pixel(12, 12), Face);
    EXPECT_EQ(I.pixel(0, 0), Face);  // up, not hot: no border
    Enter(B);
    I = Shot();
    EXPECT_EQ(I.pixel(12, 12), ColorToQRgb(B->ColorFocused()));
    EXPECT_EQ(I.pixel(0, 0), ColorToQRgb(B->ColorBorder()));
    EXPECT_EQ(I.pixel(24, 24), ColorToQRgb(B->ColorBorder()));
    QTest::mousePress(B, Qt::LeftButton, {}, QPoint(5, 5));
    I = Shot();
    EXPECT_EQ(I.pixel(12, 12), ColorToQRgb(B->ColorDown()));
    // Pressed, the border is split: shadow at the top left and highlight at the bottom right,
    // which makes the button look sunken.
    EXPECT_EQ(I.pixel(0, 0), ColorToQRgb(B->ColorShadow()));
    EXPECT_EQ(I.pixel(24, 24), ColorToQRgb(B->ColorHighLight()));
    QTest::mouseRelease(B, Qt::LeftButton, {}, QPoint(5, 5));
}

TEST(FlatSpdBtns, GlyphPlacedPerLayout)
{
    TWindow W;
    TFlatSpeedButton* B = W.Add(0);
    B->resize(80, 50);
    B->SetColor(clWhite);
    QImage Glyph(16, 16, QImage::Format_RGB32);
    Glyph.fill(Qt::red);
    Glyph.setPixel(0, 15, qRgb(0, 255, 0));  // the mask colour: transparent
    B->SetGlyph(Glyph);
    B->SetCaption(QStringLiteral("Go"));
    for (TButtonLayout L : {blGlyphLeft, blGlyphRight, blGlyphTop, blGlyphBottom}) {
        SCOPED_TRACE(int(L));
        B->SetLayout(L);
        const QImage I = B->grab().toImage();
        QPoint G;
        QRect C;
        // Works out the expected places with the button's default spacing of 4 and margin of -1,
        // for one glyph. The button has to agree with this function, and the pixels below show
        // that it also paints there.
        CalcGlyphLayout(B->rect(), QPoint(0, 0), L, 4, -1, Glyph, 1, B->Caption(), B->font(), G, C);
        EXPECT_EQ(B->GlyphOrigin(), G);
        EXPECT_EQ(B->CaptionRect(), C);
        EXPECT_EQ(I.pixel(G + QPoint(8, 8)), qRgb(255, 0, 0));
        EXPECT_EQ(I.pixel(G + QPoint(0, 15)), qRgb(255, 255, 255));
        // The pixel just left of the origin is not red, so the glyph starts exactly at G and not
        // earlier.
        EXPECT_NE(I.pixel(G + QPoint(-1, 8)), qRgb(255, 0, 0));
        EXPECT_FALSE(C.intersects(QRect(G, QSize(16, 16))));
        // Counts dark pixels in the caption's area instead of comparing letter shapes, which
        // differ from font to font.
        int Dark = 0;
        for (int Y = C.top(); Y <= C.bottom(); ++Y)
            for (int X = C.left(); X <= C.right(); ++X)
                Dark += qGray(I.pixel(X, Y)) < 128;
        EXPECT_GT(Dark, 3);
    }
}

TEST(FlatSpdBtns, DisabledGlyphIsEmbossed)
{
    TWindow W;
    TFlatSpeedButton* B = W.Add(0);
    B->SetColor(clWhite);
    QImage Glyph(8, 8, QImage::Format_RGB32);
    Glyph.fill(Qt::white);
    // A single dark pixel keeps the two halves of the embossing apart: the shadow lands on (2, 2)
    // itself and the highlight one pixel right and down, on (3, 3).
    Glyph.setPixel(2, 2, qRgb(0, 0, 0));
    B->SetGlyph(Glyph);
    B->setEnabled(false);
    const QImage I = B->grab().toImage();
    EXPECT_EQ(B->State(), bsDisabled);
    const QPoint G = B->GlyphOrigin();
    EXPECT_EQ(I.pixel(G + QPoint(2, 2)), ColorToQRgb(clBtnShadow));
    EXPECT_EQ(I.pixel(G + QPoint(3, 3)), ColorToQRgb(clBtnHighlight));
    EXPECT_EQ(I.pixel(G + QPoint(5, 5)), qRgb(255, 255, 255));  // face colour is transparent
    // A disabled button shows its border even without a hover, unlike one that is merely up.
    EXPECT_EQ(I.pixel(0, 0), ColorToQRgb(B->ColorBorder()));
}

// An icon with transparency of its own (as the tab strip's end buttons get from the icon theme)
// shows the button's face where it is see-through, up and greyed alike, not a dark square: a
// shape in the middle, and a ring whose mask pixel is covered.
TEST(FlatSpdBtns, GlyphWithItsOwnTransparencyShowsTheFace)
{
    TWindow W;
    TFlatSpeedButton* B = W.Add(0);
    B->SetColor(clWhite);
    struct TCase {
        const char* What;
        QRect Covered;
        int Ring;  // the width of the covered rim, 0: the whole of Covered
        std::vector<QPoint> Clear;
    };
    // The square leaves the bottom-left pixel clear, while the ring covers it in black. If that
    // pixel still named the mask colour, the whole ring would vanish.
    const TCase Cases[] = {
        {"square", QRect(5, 5, 6, 6), 0, {QPoint(0, 0), QPoint(0, 15), QPoint(15, 0), QPoint(15, 15), QPoint(3, 8)}},
        {"ring", QRect(0, 0, 16, 16), 2, {QPoint(4, 4), QPoint(8, 8), QPoint(11, 11), QPoint(4, 11)}},
    };
    for (const TCase& C : Cases) {
        QImage Glyph(16, 16, QImage::Format_ARGB32);
        // Transparent pixels have black as their colour, so painting that ignored the alpha would
        // give the dark square.
        Glyph.fill(Qt::transparent);
        // With a rim of 2, the 16 x 16 ring leaves columns and rows 2 to 13 clear. The covered
        // pixels are opaque, since qRgb sets full alpha.
        for (int Y = C.Covered.top(); Y <= C.Covered.bottom(); ++Y)
            for (int X = C.Covered.left(); X <= C.Covered.right(); ++X)
                if (C.Ring == 0 || !C.Covered.adjusted(C.Ring, C.Ring, -C.Ring, -C.Ring).contains(X, Y))
                    Glyph.setPixel(X, Y, qRgb(0, 0, 0));
        B->SetGlyph(Glyph);
        // One pixel in from the corner is covered in both shapes: (6, 6) in the square and (1, 1)
        // in the ring.
        const QPoint Dark = C.Covered.topLeft() + QPoint(1, 1);
        for (const bool Enabled : {true, false}) {
            SCOPED_TRACE(std::string(C.What) + (Enabled ? " up" : " greyed"));
            B->setEnabled(Enabled);
            const QImage I = B->grab().toImage();
            const QPoint G = B->GlyphOrigin();
            for (const QPoint Clear : C.Clear)
                EXPECT_EQ(I.pixel(G + Clear), qRgb(255, 255, 255)) << Clear.x() << "," << Clear.y();
            // When greyed, the highlight of the pixel up and left also falls here, so the shadow
            // must be the one on top.
            EXPECT_EQ(I.pixel(G + Dark), Enabled ? qRgb(0, 0, 0) : ColorToQRgb(clBtnShadow));
        }
    }
}
