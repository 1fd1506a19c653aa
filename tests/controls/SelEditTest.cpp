// The edit with button: button visibility by style and focus, the text area beside the icon and
// the button, focus colours on screen, the snapped height, one click event per click, glyphs.
#include "controls/SelEdit.h"
#include "platform/AppException.h"
#include "platform/SysUtils.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <QVBoxLayout>

namespace {

// A shown, active window holding an edit and a second focus target.
struct TWindow {
    QWidget Top;
    TSelectionEdit* Edit;
    QLineEdit* Other;
    TWindow()
    {
        auto* L = new QVBoxLayout(&Top);
        Edit = new TSelectionEdit(&Top);
        Other = new QLineEdit(&Top);
        L->addWidget(Edit);
        L->addWidget(Other);
        Edit->SetButtonMetric(16);
        Top.resize(200, 80);
        Top.show();
        QApplication::setActiveWindow(&Top);
        EXPECT_TRUE(QTest::qWaitForWindowActive(&Top));
        Other->setFocus();
    }
    void FocusEdit(bool On)
    {
        (On ? static_cast<QWidget*>(Edit) : Other)->setFocus();
        QApplication::processEvents();
    }
};

bool IsBlack(const QImage& I, int X, int Y) { return (I.pixel(X, Y) & 0xFFFFFF) == 0; }

}  // namespace

TEST(SelEdit, ButtonShowsByStyleAndFocus)
{
    struct TCase {
        TEditStyle Style;
        bool Focused;
        bool Visible;
    };
    const TCase Cases[] = {{esShowBtn, false, false}, {esShowBtn, true, true},  {esAlwaysShowBtn, false, true},
                           {esAlwaysShowBtn, true, true}, {esNormal, true, false}, {esNormal, false, false}};
    TWindow W;
    for (const TCase& C : Cases) {
        SCOPED_TRACE(testing::Message() << C.Style << " focused " << C.Focused);
        W.Edit->SetEditStyle(C.Style);
        W.FocusEdit(C.Focused);
        ASSERT_EQ(W.Edit->hasFocus(), C.Focused);
        EXPECT_EQ(W.Edit->ButtonVisible(), C.Visible);
        EXPECT_EQ(W.Edit->Button()->isVisible(), C.Visible);
        if (C.Visible) {
            // Flush with the right end inside the 2-pixel frame, 17 wide, full client height.
            EXPECT_EQ(W.Edit->Button()->geometry(),
                      QRect(W.Edit->width() - 2 - 17, 2, 17, W.Edit->height() - 4));
            EXPECT_EQ(W.Edit->textMargins().right(), 17 + 2);
        } else {
            EXPECT_EQ(W.Edit->Button()->width(), 0);
            EXPECT_EQ(W.Edit->textMargins().right(), 0);  // the text uses the whole width
        }
    }
}

TEST(SelEdit, FocusColoursOnScreen)
{
    TWindow W;
    W.Edit->SetColor(clWhite);
    W.Edit->SetDeactiveColor(RGBToColor(0xE0, 0xE0, 0x40));
    W.Edit->SetEditStyle(esNormal);
    auto Background = [&W] { return W.Edit->grab().toImage().pixel(W.Edit->width() / 2, W.Edit->height() / 2) & 0xFFFFFF; };
    W.FocusEdit(false);
    EXPECT_EQ(Background(), 0xE0E040u);
    W.FocusEdit(true);
    EXPECT_EQ(Background(), 0xFFFFFFu);
    W.FocusEdit(false);
    EXPECT_EQ(Background(), 0xE0E040u);
}

TEST(SelEdit, IconMovesTheTextStart)
{
    TWindow W;
    auto* List = new TImageList(16, 16);
    QImage Red(16 * 6, 16, QImage::Format_ARGB32);
    Red.fill(Qt::red);
    List->Add(Red);
    W.Edit->SetImages(List);
    EXPECT_EQ(W.Edit->textMargins().left(), 16 + 3);
    W.Edit->SetImageIndex(3);
    W.Edit->SetImageIndex(5);
    EXPECT_EQ(W.Edit->textMargins().left(), 16 + 3);
    // The icon is painted at (1, 1) inside the frame.
    const QImage Shot = W.Edit->grab().toImage();
    EXPECT_EQ(Shot.pixel(3 + 8, 3 + 4) & 0xFFFFFF, 0xFF0000u);
    // Freeing the list clears Images and gives the text its place back.
    delete List;
    EXPECT_EQ(W.Edit->Images(), nullptr);
    EXPECT_EQ(W.Edit->textMargins().left(), 0);
    W.Edit->repaint();  // no access to the freed list
}

TEST(SelEdit, HeightSnapsToThePreferredHeight)
{
    TSelectionEdit Edit;
    Edit.show();
    const QFontMetrics F(Edit.font()), S(QApplication::font());
    EXPECT_EQ(Edit.PreferredHeight(), F.height() + std::min(S.height(), F.height()) / 4 + 5);
    for (int H : {5, 60, Edit.PreferredHeight() + 1}) {
        Edit.resize(120, H);
        EXPECT_EQ(Edit.height(), Edit.PreferredHeight()) << H;
        EXPECT_EQ(Edit.width(), 120);
    }
    Edit.setFrame(false);
    Edit.resize(120, 40);
    EXPECT_EQ(Edit.height(), F.height());
}

TEST(SelEdit, OneClickEventPerClickAndUnpressed)
{
    TWindow W;
    W.Edit->SetEditStyle(esAlwaysShowBtn);
    int Clicks = 0;
    QObject* Sender = nullptr;
    W.Edit->OnButtonClick = [&](QObject* S) {
        ++Clicks;
        Sender = S;
        EXPECT_FALSE(W.Edit->Button()->Pressed());
    };
    TSubButton* B = W.Edit->Button();
    QTest::mousePress(B, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_TRUE(B->Pressed());
    EXPECT_EQ(Clicks, 0);
    QTest::mouseRelease(B, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(Clicks, 1);
    EXPECT_EQ(Sender, W.Edit);
    EXPECT_FALSE(B->Pressed());
    QTest::mouseClick(B, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(Clicks, 2);
    // A release outside the button is no click.
    QTest::mousePress(B, Qt::LeftButton, {}, QPoint(5, 5));
    QTest::mouseRelease(B, Qt::LeftButton, {}, QPoint(50, 5));
    EXPECT_EQ(Clicks, 2);
    EXPECT_FALSE(B->Pressed());

    // An exception from the handler goes to the application's handler, not out of the loop.
    QString Seen;
    const TExceptionEvent Old = SetApplicationOnException([&](const std::exception& E) { Seen = QString::fromUtf8(E.what()); });
    W.Edit->OnButtonClick = [](QObject*) { throw EAbort(QStringLiteral("stop")); };
    QTest::mouseClick(B, Qt::LeftButton, {}, QPoint(5, 5));
    SetApplicationOnException(Old);
    EXPECT_EQ(Seen, QStringLiteral("stop"));
}

TEST(SelEdit, GlyphGeometry)
{
    // A 17 x 16 button: three dots of radius 1 at x = 5, 9, 13 on y = 8.
    // The box (x - 1, 7, x + 1, 9), right and bottom exclusive, is the 2 x 2 block at x - 1, 7.
    TSubButton B;
    B.resize(17, 16);
    B.GlyphPainter = PaintEllipsesGlyph;
    QImage I = B.grab().toImage();
    for (int X : {5, 9, 13}) {
        SCOPED_TRACE(X);
        for (int DX : {-1, 0})
            for (int Y : {7, 8})
                EXPECT_TRUE(IsBlack(I, X + DX, Y));
        EXPECT_FALSE(IsBlack(I, X - 2, 8));
        EXPECT_FALSE(IsBlack(I, X + 1, 8));
        EXPECT_FALSE(IsBlack(I, X, 9));
        EXPECT_FALSE(IsBlack(I, X, 6));
    }
    // The arrow on 17 x 21: w = 4, h = 7: top edge from (5, 8) to (11, 8), tip at (8, 13).
    B.resize(17, 21);
    B.GlyphPainter = PaintDownArrowGlyph;
    I = B.grab().toImage();
    EXPECT_TRUE(IsBlack(I, 5, 8));
    EXPECT_TRUE(IsBlack(I, 11, 8));
    EXPECT_TRUE(IsBlack(I, 8, 13));
    EXPECT_TRUE(IsBlack(I, 8, 10));
    EXPECT_FALSE(IsBlack(I, 4, 8));
    EXPECT_FALSE(IsBlack(I, 12, 8));
    EXPECT_FALSE(IsBlack(I, 8, 14));
    EXPECT_FALSE(IsBlack(I, 6, 12));
}
