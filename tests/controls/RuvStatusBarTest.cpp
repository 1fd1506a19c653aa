// The status bar: panel layout (spring, scroll-bar width, clipping), spring exclusivity, fit
// widths, frames on screen, clicks and panel menus, the watched image list and the size grip.
#include "controls/RuvStatusBar.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <QVBoxLayout>

namespace {

// A bar along the bottom of a shown window; the scroll-bar width is 17.
struct TWindow {
    // Bar is a child of Top, so Top's destructor deletes it and the raw pointer needs no delete.
    QWidget Top;
    TRuvStatusBar* Bar;
    explicit TWindow(int Width = 400)
    {
        Top.resize(Width, 100);
        Bar = new TRuvStatusBar(&Top);
        // A fixed metric keeps the expected rectangles the same under every desktop style.
        Bar->SetScrollBarMetric(17);
        // 81 + 19 = 100, so the bar ends at the window's bottom edge.
        Bar->setGeometry(0, 81, Width, 19);
        Top.show();
        QApplication::setActiveWindow(&Top);
        // EXPECT and not ASSERT: the fatal form returns from its function, which a constructor
        // does not allow.
        EXPECT_TRUE(QTest::qWaitForWindowActive(&Top));
    }
    TRuvStatusPanel* Add(int W)
    {
        TRuvStatusPanel* P = Bar->Panels().Add();
        P->SetWidth(W);
        return P;
    }
};

// A GDI rectangle: right and bottom exclusive.
QRect Gdi(int L, int T, int R, int B) { return QRect(QPoint(L, T), QPoint(R - 1, B - 1)); }

class TRecordingBar : public TRuvStatusBar {
public:
    using TRuvStatusBar::TRuvStatusBar;
    // The base version is not called; the test just looks at which panels were passed in and how
    // often.
    void PopupPanelMenu(TRuvStatusPanel* Panel, const QPoint& Point) override { Popped.push_back(Panel); }
    std::vector<TRuvStatusPanel*> Popped;
};

}  // namespace

TEST(RuvStatusBar, LayoutOfPanels)
{
    struct TCase {
        const char* Name;
        int BarWidth;
        std::vector<int> Widths;
        int Spring;  // -1: none
        int Hidden;  // -1: none
        std::vector<QRect> Rects;
    };
    // A panel's slot is its width, and its rectangle stops 2 pixels earlier unless it reaches the
    // bar's end. In the first row the last slot is 56 + 17 = 73, the spring gets 400 - 20 - 73 =
    // 307 and so ends at 305, and the others start at 307 and 327. In the clipped row the second
    // slot would run from 200 to 400 but is cut at 300, which leaves the third an empty rectangle.
    const TCase Cases[] = {
        {"50/20/56 with the first springing ends at 400", 400, {50, 20, 56}, 0, -1,
         {Gdi(0, 2, 305, 19), Gdi(307, 2, 325, 19), Gdi(327, 2, 400, 19)}},
        {"without a spring the last grows", 400, {50, 20, 56}, -1, -1,
         {Gdi(0, 2, 48, 19), Gdi(50, 2, 68, 19), Gdi(70, 2, 400, 19)}},
        {"a single panel gets no scroll-bar width", 400, {50}, -1, -1, {Gdi(0, 2, 400, 19)}},
        {"a hidden panel takes no room", 400, {50, 20, 56}, 2, 1, {Gdi(0, 2, 48, 19), QRect(), Gdi(50, 2, 400, 19)}},
        {"too wide: no growth, clipped, nothing after", 300, {200, 200, 200}, 0, -1,
         {Gdi(0, 2, 198, 19), Gdi(200, 2, 300, 19), QRect()}},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        TWindow W(C.BarWidth);
        for (size_t I = 0; I < C.Widths.size(); ++I) {
            TRuvStatusPanel* P = W.Add(C.Widths[I]);
            P->SetSpring(int(I) == C.Spring);
            P->SetVisible(int(I) != C.Hidden);
        }
        W.Bar->LayoutPanels();
        for (size_t I = 0; I < C.Rects.size(); ++I)
            EXPECT_EQ(W.Bar->Panels().Items(int(I))->Rect(), C.Rects[I]) << I;
    }
    // No click reaches the panel after the clipped one.
    TWindow W(300);
    for (int Width : {200, 200, 200})
        W.Add(Width);
    W.Bar->LayoutPanels();
    // The second panel covers x 200 to 299, so 299 is its last pixel. 450 would fall in the third
    // panel's slot (400 to 600) had it not been clipped away.
    EXPECT_EQ(W.Bar->PanelAt(250, 10), W.Bar->Panels().Items(1));
    EXPECT_EQ(W.Bar->PanelAt(299, 10), W.Bar->Panels().Items(1));
    EXPECT_EQ(W.Bar->PanelAt(450, 10), nullptr);
    EXPECT_EQ(W.Bar->PanelAt(199, 10), nullptr);  // the gap
}

TEST(RuvStatusBar, SpringIsExclusiveAndFitWidth)
{
    TWindow W;
    TRuvStatusPanel* A = W.Add(50);
    TRuvStatusPanel* B = W.Add(50);
    // Both are set in turn, so the second call has to clear the spring of A.
    A->SetSpring(true);
    B->SetSpring(true);
    EXPECT_FALSE(A->Spring());
    EXPECT_TRUE(B->Spring());

    A->SetText(QStringLiteral("読み込み完了"));
    A->SetFitToContent(true);
    // The text is measured with the bar's own panel font, so the test does not depend on the fonts
    // installed. Around the text come 12 pixels, and an image index adds 16 more (28), even though
    // this bar has no image list.
    const int Text = QFontMetrics(W.Bar->PanelFont()).size(Qt::TextSingleLine, A->Text()).width();
    EXPECT_EQ(A->FitWidth(), Text + 12);
    A->SetImageIndex(0);
    EXPECT_EQ(A->FitWidth(), Text + 28);
    W.Bar->LayoutPanels();
    // The fit width takes the place of the 50 set before, less the 2-pixel gap. B springs and is
    // last, so A gets no extra room.
    EXPECT_EQ(A->Rect().width(), Text + 28 - 2);
    EXPECT_EQ(W.Bar->MinHeight(), 19);
    EXPECT_EQ(W.Bar->height(), 19);
}

TEST(RuvStatusBar, FramesOnScreen)
{
    TWindow W;
    // Yellow is used by no panel, so a yellow pixel is one that the panels left uncovered.
    W.Bar->SetColor(clYellow);
    W.Bar->SetSizeGrip(false);
    TRuvStatusPanel* Sunken = W.Add(50);
    TRuvStatusPanel* Raised = W.Add(50);
    TRuvStatusPanel* Flat = W.Add(50);
    // This last panel takes up the spare width, which keeps the three under test at their 50-pixel
    // slots.
    W.Add(50)->SetBevel(pbsNoBorder);
    Raised->SetBevel(pbsRaisedBorder);
    Flat->SetBevel(pbsFlatBorder);
    for (TRuvStatusPanel* P : {Sunken, Raised, Flat}) {
        P->Colors().SetBorderShadowColor(clNavy);
        P->Colors().SetBorderHighLightColor(clWhite);
        P->Colors().SetFlatBorderColor(clRed);
        P->Colors().SetBackColor(clSilver);
    }
    const QImage I = W.Bar->grab().toImage();
    const QRgb Navy = ColorToQRgb(clNavy), White = ColorToQRgb(clWhite), Red = ColorToQRgb(clRed);
    const QRgb Silver = ColorToQRgb(clSilver), Yellow = ColorToQRgb(clYellow);
    // Sunken (0..47): shadow on top and left, highlight on right and bottom.
    EXPECT_EQ(I.pixel(0, 10), Navy);
    // The frame runs from y 2 to y 18, since the rectangle's bottom, 19, is exclusive; in the same
    // way x 47 is the last column of the 0 to 48 panel.
    EXPECT_EQ(I.pixel(20, 2), Navy);
    EXPECT_EQ(I.pixel(47, 10), White);
    EXPECT_EQ(I.pixel(20, 18), White);
    EXPECT_EQ(I.pixel(20, 10), Silver);
    EXPECT_EQ(I.pixel(20, 1), Yellow);  // 2 pixels of bar above every panel
    EXPECT_EQ(I.pixel(48, 10), Yellow);  // the gap
    // Raised (50..97): the other way round.
    EXPECT_EQ(I.pixel(50, 10), White);
    EXPECT_EQ(I.pixel(97, 10), Navy);
    // Flat (100..147): one colour all round.
    EXPECT_EQ(I.pixel(100, 10), Red);
    EXPECT_EQ(I.pixel(147, 10), Red);
    EXPECT_EQ(I.pixel(120, 2), Red);
    EXPECT_EQ(I.pixel(120, 18), Red);
    EXPECT_EQ(I.pixel(120, 10), Silver);
}

TEST(RuvStatusBar, ClicksAndPanelMenus)
{
    QWidget Top;
    Top.resize(400, 40);
    auto* Bar = new TRecordingBar(&Top);
    Bar->SetScrollBarMetric(17);
    Bar->setGeometry(0, 0, 400, 19);
    Top.show();
    TRuvStatusPanel* A = Bar->Panels().Add();
    TRuvStatusPanel* B = Bar->Panels().Add();
    std::vector<TRuvStatusPanel*> Clicked;
    int BarClicks = 0;
    // Both panels share one handler, so the order of entries in Clicked shows which panel each
    // click reached.
    A->OnClick = B->OnClick = [&](TRuvStatusPanel* P) { Clicked.push_back(P); };
    Bar->OnClick = [&](QObject*) { ++BarClicks; };
    Bar->LayoutPanels();
    QTest::mouseClick(Bar, Qt::LeftButton, {}, QPoint(10, 10));
    // B is last and grows to the bar's end, so x 200 lies in it.
    QTest::mouseClick(Bar, Qt::LeftButton, {}, QPoint(200, 10));
    EXPECT_EQ(Clicked, (std::vector<TRuvStatusPanel*>{A, B}));
    EXPECT_EQ(BarClicks, 0);
    // In simple mode the same click goes to the bar's handler and no longer to the panel under it.
    Bar->SetSimplePanel(true);
    QTest::mouseClick(Bar, Qt::LeftButton, {}, QPoint(10, 10));
    EXPECT_EQ(BarClicks, 1);
    EXPECT_EQ(Clicked.size(), 2u);
    Bar->SetSimplePanel(false);

    QTest::mouseClick(Bar, Qt::RightButton, {}, QPoint(200, 10));
    EXPECT_EQ(Bar->Popped, std::vector<TRuvStatusPanel*>{B});
    QMenu Own;
    // With a menu of the bar's own set, a right click asks for no panel menu, so the count stays
    // at 1.
    Bar->SetPopupMenu(&Own);
    QTest::mouseClick(Bar, Qt::RightButton, {}, QPoint(10, 10));
    EXPECT_EQ(Bar->Popped.size(), 1u);

    // The display rectangle of the last panel stays short of the grip in the normal state.
    EXPECT_EQ(Bar->GetDisplayRect(B).right(), B->Rect().right() - 16);
    // A is not the last panel, so nothing is taken off for the grip.
    EXPECT_EQ(Bar->GetDisplayRect(A), A->Rect());
    // The bar's last pixel is in the grip, while x 383, 16 pixels further left, is already outside
    // it.
    EXPECT_TRUE(Bar->GripHit(QPoint(399, 18)));
    EXPECT_FALSE(Bar->GripHit(QPoint(383, 18)));
}

TEST(RuvStatusBar, ImageListWatchedAndGripOnlyInNormalState)
{
    TWindow W;
    // The list is on the heap so that it can be freed below while the bar still refers to it.
    auto* List = new TImageList(16, 16);
    QImage Red(16, 16, QImage::Format_ARGB32);
    Red.fill(Qt::red);
    List->Add(Red);
    W.Bar->SetImages(List);
    TRuvStatusPanel* P = W.Add(80);
    P->SetImageIndex(0);
    P->SetText(QStringLiteral("x"));
    QImage I = W.Bar->grab().toImage();
    // The image's top left corner is at (2, 3), and adding 8 samples the middle of its 16 x 16
    // pixels.
    EXPECT_EQ(I.pixel(2 + 8, 3 + 8), qRgb(255, 0, 0));  // image at R.Left inside the frame
    delete List;
    EXPECT_EQ(W.Bar->Images(), nullptr);
    I = W.Bar->grab().toImage();  // no access to the freed list
    EXPECT_NE(I.pixel(2 + 8, 3 + 8), qRgb(255, 0, 0));

    // The grip is drawn in the normal state only (a bar without panels shows its colour else).
    W.Bar->Panels().Clear();
    W.Bar->SetColor(clYellow);
    // Counts the pixels that differ from the bar's colour in the bottom right corner, x 386 to 399
    // and y 5 to 18. The numbers rely on the 400 x 19 bar and the metric of 17 that TWindow sets
    // up.
    auto GripPixels = [&W] {
        const QImage S = W.Bar->grab().toImage();
        int N = 0;
        for (int Y = 19 - 17 + 3; Y < 19; ++Y)
            for (int X = 400 - 17 + 3; X < 400; ++X)
                N += S.pixel(X, Y) != ColorToQRgb(clYellow);
        return N;
    };
    EXPECT_GT(GripPixels(), 0);
    // The state that counts is that of the top window, not of the bar. Drawing follows it and
    // GripHit does not, so a change to one must not be carried over to the other.
    W.Top.setWindowState(Qt::WindowMaximized);
    EXPECT_EQ(GripPixels(), 0);
    EXPECT_TRUE(W.Bar->GripHit(QPoint(W.Bar->width() - 1, 18)));  // still hit-tests
}
