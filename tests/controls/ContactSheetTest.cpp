// The contact sheet of the small controls in docs/. Disabled in ordinary runs; made on demand:
//   build-test/test_controls --gtest_also_run_disabled_tests --gtest_filter='*ContactSheet*'
// (QT_QPA_PLATFORM=offscreen is the default). WLX_CONTROLS_SHEET names another output file.
#include "controls/FlatSpdBtns.h"
#include "controls/GaugePlus.h"
#include "controls/IconObjs.h"
#include "controls/RuvStatusBar.h"
#include "controls/SelEdit.h"
#include "controls/altSplitter.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QGridLayout>
#include <QLabel>
#include <QPainter>
#include <QTest>

namespace {

// Builds one window of sample controls by hand and saves a picture of it as a PNG. Each group
// takes one grid row, with its label in column 0 and its samples in column 1; the status bar comes
// last and spans both. The image list is filled on the way to the edit boxes and used again by the
// status bar, so that step has to stay ahead of both. Only when the rows are complete is the
// window shown, given time to lay itself out, and grabbed.
QImage ArrowGlyph()
{
    QImage G(16, 16, QImage::Format_RGB32);
    // The triangle never reaches the bottom-left pixel (0, 15), so that one stays magenta. The
    // button takes the colour found there as the transparent one, which keeps the backdrop out of
    // the picture.
    G.fill(QColor(255, 0, 255));
    QPainter P(&G);
    P.setPen(Qt::NoPen);
    P.setBrush(QColor(0, 0, 0));
    const QPoint Pts[3] = {QPoint(4, 2), QPoint(12, 8), QPoint(4, 14)};
    P.drawPolygon(Pts, 3);
    return G;
}

QLabel* Caption(const QString& Text, QWidget* Parent)
{
    auto* L = new QLabel(Text, Parent);
    L->setStyleSheet(QStringLiteral("color: #444;"));
    return L;
}

}  // namespace

TEST(ControlsSheet, DISABLED_ContactSheet)
{
    QString File = qEnvironmentVariable("WLX_CONTROLS_SHEET");
    // An unset variable and an empty one both read as empty, so either way the picture goes to the
    // docs folder, found relative to the fixtures.
    if (File.isEmpty())
        File = QStringLiteral(WLX_FIXTURES "/../../../docs/controls.png");

    QWidget Sheet;
    Sheet.setWindowTitle(QStringLiteral("Wendlarix controls"));
    QFont F(QStringLiteral("Noto Sans CJK JP"));
    // A size in pixels, not points, keeps the text the same height whatever the screen's
    // resolution.
    F.setPixelSize(12);
    Sheet.setFont(F);
    Sheet.setAutoFillBackground(true);
    auto* Grid = new QGridLayout(&Sheet);
    int Row = 0;

    // Speed buttons in their states.
    Grid->addWidget(Caption(QStringLiteral("ボタン"), &Sheet), Row, 0);
    auto* Buttons = new QWidget(&Sheet);
    // The buttons are placed by hand without a layout, so the grid learns the space they need only
    // from this minimum. The last one ends at 3 * 86 + 80 = 338 of 360.
    Buttons->setMinimumSize(360, 34);
    const char16_t* Names[] = {u"通常", u"ホバー", u"押下", u"無効"};
    for (int I = 0; I < 4; ++I) {
        auto* B = new TFlatSpeedButton(Buttons);
        B->setGeometry(I * 86, 2, 80, 28);
        B->SetGlyph(ArrowGlyph());
        B->SetLayout(blGlyphLeft);
        B->SetCaption(QString::fromUtf16(Names[I]));
        // No pointer moves here, so the hover state is entered by a direct call.
        if (I == 1)
            B->MouseEntered();
        if (I == 2) {
            // The group must come first: a button outside any group refuses to go down.
            B->SetGroupIndex(1);
            B->SetDown(true);
        }
        if (I == 3)
            B->setEnabled(false);
    }
    Grid->addWidget(Buttons, Row++, 1);

    // Edit boxes with buttons and an icon.
    Grid->addWidget(Caption(QStringLiteral("入力欄"), &Sheet), Row, 0);
    auto* Edits = new QWidget(&Sheet);
    auto* EditRow = new QHBoxLayout(Edits);
    EditRow->setContentsMargins(0, 0, 0, 0);
    auto* Icons = new TImageList(16, 16, &Sheet);
    {
        QFile Ico(QStringLiteral(WLX_FIXTURES "/icons/png32.ico"));
        // A failed ASSERT_ leaves the test at once, so an unreadable icon yields no picture at all
        // instead of one with gaps.
        ASSERT_TRUE(Ico.open(QIODevice::ReadOnly));
        TMemoryStream S(Ico.readAll());
        TAdvancedIcon Icon;
        ASSERT_TRUE(LoadIconFromStream(S, 16, 16, Icon, false));
        Icons->Add(Icon.Image());
    }
    auto* Search = new TSelectionEdit(Edits);
    Search->SetButtonType(btDownArrow);
    Search->SetEditStyle(esAlwaysShowBtn);
    Search->SetImages(Icons);
    Search->SetImageIndex(0);
    Search->setText(QStringLiteral("検索語"));
    auto* Path = new TSelectionEdit(Edits);
    Path->SetButtonType(btEllipses);
    Path->SetEditStyle(esAlwaysShowBtn);
    Path->SetDeactiveColor(RGBToColor(0xF0, 0xF0, 0xE0));
    Path->setText(QStringLiteral("/home/user/bookmarks.xml"));
    EditRow->addWidget(Search);
    EditRow->addWidget(Path);
    Grid->addWidget(Edits, Row++, 1);

    // Gauges: kinds by 0, 50, 100 percent.
    Grid->addWidget(Caption(QStringLiteral("進捗"), &Sheet), Row, 0);
    auto* Gauges = new QWidget(&Sheet);
    Gauges->setMinimumSize(520, 150);
    const TGaugeKind Kinds[] = {gkText, gkHorizontalBar, gkVerticalBar, gkPie, gkNeedle};
    for (int K = 0; K < 5; ++K)
        for (int P = 0; P < 3; ++P) {
            // Kinds go across in steps of 104 and percentages down in steps of 50: the pie (K = 3)
            // at 100 percent (P = 2) ends up at (312, 100). Text and horizontal bars are 96 x 20,
            // the other kinds 44 x 44, and those get their row from the move below.
            auto* G = new TGaugePlus(Gauges);
            G->SetKind(Kinds[K]);
            G->SetBorderStyle(gbsSingle);
            G->SetColor(clWhite);
            const bool Bar = Kinds[K] == gkText || Kinds[K] == gkHorizontalBar;
            G->setGeometry(K * 104, Bar ? P * 50 : 0, Bar ? 96 : 44 + (Kinds[K] == gkVerticalBar ? 0 : 0), Bar ? 20 : 44);
            if (!Bar)
                G->move(K * 104 + P * 0, P * 50);
            G->SetProgress(P * 50);
            G->SetTextColor(clWhite);
            G->setFont(F);
        }
    Grid->addWidget(Gauges, Row++, 1);

    // A splitter open and one collapsed.
    Grid->addWidget(Caption(QStringLiteral("分割"), &Sheet), Row, 0);
    auto* Splits = new QWidget(&Sheet);
    Splits->setMinimumSize(520, 90);
    for (int I = 0; I < 2; ++I) {
        auto* S = new TaltSplitter(alLeft, Splits);
        S->setGeometry(I * 264, 0, 256, 90);
        auto* A = new QLabel(QStringLiteral("サイドバー"));
        auto* B = new QLabel(QStringLiteral("ページ"));
        A->setAutoFillBackground(true);
        B->setAutoFillBackground(true);
        S->addWidget(A);
        S->addWidget(B);
        S->SetButtonWidth(60);
        // The two parts take 249 of the 256 pixels and leave 7 for the handle between them.
        S->setSizes({100, 149});
        S->show();
        if (I == 1)
            S->SetMinimized(true);
    }
    Grid->addWidget(Splits, Row++, 1);

    // The status bar with panels of each bevel, an image, an owner-drawn gauge and the grip.
    auto* Bar = new TRuvStatusBar(&Sheet);
    Bar->setMinimumHeight(19);
    Bar->SetImages(Icons);
    TRuvStatusPanel* Text = Bar->Panels().Add();
    Text->SetText(QStringLiteral("ページが表示されました"));
    Text->SetSpring(true);
    TRuvStatusPanel* Image = Bar->Panels().Add();
    Image->SetImageIndex(0);
    Image->SetText(QStringLiteral("保護"));
    Image->SetFitToContent(true);
    Image->SetBevel(pbsRaisedBorder);
    TRuvStatusPanel* Progress = Bar->Panels().Add();
    Progress->SetWidth(110);
    Progress->SetStyle(pdsOwnerDraw);
    TRuvStatusPanel* Flat = Bar->Panels().Add();
    Flat->SetText(QStringLiteral("100%"));
    Flat->SetBevel(pbsFlatBorder);
    Flat->SetWidth(60);
    auto* Gauge = new TGaugePlus(&Sheet);
    // This gauge serves only as a brush for the owner-drawn panel. Left visible, it would appear
    // with the other children at the sheet's top-left corner.
    Gauge->hide();
    Gauge->SetProgress(64);
    Gauge->SetTextColor(clWhite);
    Bar->OnDrawPanel = [Gauge](TRuvStatusBar*, QPainter& Canvas, TRuvStatusPanel*, const QRect& R) {
        // The gauge takes the panel's size before each painting, so it follows the panel when the
        // bar is laid out anew.
        Gauge->resize(R.size());
        Gauge->PaintTo(Canvas, R.left(), R.top());
    };
    Grid->addWidget(Bar, Row++, 0, 1, 2);

    // A height of 10 is less than the rows need; the layout's minimum raises it, so the sheet
    // becomes just as tall as its contents.
    Sheet.resize(660, 10);
    Sheet.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&Sheet));
    // Pending layout and paint events run before the grab, which renders the widgets themselves
    // and so needs no real screen.
    QApplication::processEvents();
    ASSERT_TRUE(Sheet.grab().save(File, "PNG")) << File.toStdString();
}
