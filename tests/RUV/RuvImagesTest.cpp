#include "RUV/RuvImages.h"
#include "platform/Classes.h"

#include <QFile>
#include <QGuiApplication>
#include <QPalette>
#include <QPainter>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <cstdlib>

namespace {

// A small image whose every pixel has its own colour: red = x, green = y, blue = 0x40.
QImage NumberedImage(int W, int H, QImage::Format Format = QImage::Format_RGB888)
{
    QImage I(W, H, Format);
    for (int Y = 0; Y < H; ++Y)
        for (int X = 0; X < W; ++X)
            I.setPixel(X, Y, qRgb(X * 10, Y * 10, 0x40));
    return I;
}

TColor At(const QImage& I, int X, int Y)
{
    return QRgbToColor(I.pixel(X, Y));
}

// Equal within Tol per channel (gradient interpolation rounds).
::testing::AssertionResult Near(TColor A, TColor B, int Tol = 2)
{
    for (int Shift = 0; Shift < 24; Shift += 8)
        if (std::abs(int((A >> Shift) & 0xFF) - int((B >> Shift) & 0xFF)) > Tol)
            return ::testing::AssertionFailure()
                   << std::hex << "0x" << A << " is not near 0x" << B;
    return ::testing::AssertionSuccess();
}

}  // namespace

TEST(ColorTexts, TextsBothWays)
{
    // System colours take the RGB of the palette's roles; fix the ones used below.
    const QPalette Saved = QGuiApplication::palette();
    QPalette P = Saved;
    P.setColor(QPalette::Button, QColor(0x12, 0x34, 0x56));
    P.setColor(QPalette::ToolTipBase, QColor(0xFF, 0xFF, 0xE1));
    P.setColor(QPalette::Shadow, QColor(0x40, 0x41, 0x42));
    QGuiApplication::setPalette(P);

    // Each text is read with TextToColor and the colour it gives is written back with
    // ColorToHexText; a system colour is written as its current RGB, never as its identifier.
    // Hex is null where the text raises.
    struct Case {
        const char16_t* Text;
        TColor Color;
        const char* Hex;
    };
    const TColor Def = 0x00123456;
    const Case Cases[] = {
        {u"", Def, "#563412"},
        // #RRGGBB, red first; channels read leniently
        {u"#FF8000", 0x000080FF, "#FF8000"},
        {u"#ff8000", 0x000080FF, "#FF8000"},
        {u"#EFCDAB", 0x00ABCDEF, "#EFCDAB"},
        {u"#0000FF", clBlue, "#0000FF"},
        {u"#", 0, "#000000"},
        {u"#GG0000", 0, "#000000"},       // a channel that is no number reads as 0
        {u"#12", 0x00000012, "#120000"},  // missing channels read as 0
        // identifiers, any letter case
        {u"clNone", clNone, "#FFFFFF"},
        {u"clFuchsia", 0x00FF00FF, "#FF00FF"},
        {u"clwhite", 0x00FFFFFF, "#FFFFFF"},
        {u"CLBTNFACE", 0x8000000F, "#123456"},
        {u"clScrollBar", 0x80000000, "#123456"},
        {u"clInfoBk", 0x80000018, "#FFFFE1"},
        {u"cl3DDkShadow", 0x80000015, "#404142"},
        // decimal and $hex numbers are the TColor itself
        {u"255", 0x000000FF, "#FF0000"},
        {u"0", 0, "#000000"},
        {u"-1", 0xFFFFFFFF, "#FFFFFF"},
        {u"$00FF0000", clBlue, "#0000FF"},
        {u"$1fffffff", clNone, "#FFFFFF"},
        {u"$FFFFFFFF", 0xFFFFFFFF, "#FFFFFF"},
        {u"0x10", 0x10, "#100000"},
        // no colour: not an identifier of the table, no number, or out of range
        {u"Left", 0, nullptr},
        {u"clSkyBlue", 0, nullptr},
        {u"12a", 0, nullptr},
        {u"$", 0, nullptr},
        {u"4294967296", 0, nullptr},
        {u"$100000000", 0, nullptr},
    };
    for (const Case& C : Cases) {
        const QString Text = QString::fromUtf16(C.Text);
        SCOPED_TRACE(Text.toStdString());
        if (C.Hex == nullptr) {
            try {
                TextToColor(Text, Def);
                ADD_FAILURE() << "no error";
            } catch (const EConvertError& E) {
                EXPECT_EQ(E.Message(), QStringLiteral("'%1' は整数ではありません").arg(Text));
            }
            continue;
        }
        const TColor Color = TextToColor(Text, Def);
        EXPECT_EQ(Color, C.Color);
        const QString Hex = ColorToHexText(Color);
        EXPECT_EQ(Hex, QLatin1String(C.Hex));
        // The written text reads back as the colour's RGB.
        EXPECT_EQ(TextToColor(Hex, 1), ColorToRGB(Color) & 0x00FFFFFFu);
    }
    QGuiApplication::setPalette(Saved);

    EXPECT_EQ(HexToColor(QString()), clBtnFace);
    EXPECT_EQ(HexToColor(QStringLiteral("#80FF00")), 0x0000FF80u);
}

TEST(ColorTexts, IdentifierTable)
{
    // The identifiers that colour files may hold, with their values: the basic colours, the
    // system colours in the order of their indexes, and clNone.
    struct Case {
        const char16_t* Name;
        TColor Color;
    };
    std::vector<Case> Cases = {
        {u"clBlack", 0x000000}, {u"clMaroon", 0x000080}, {u"clGreen", 0x008000}, {u"clOlive", 0x008080},
        {u"clNavy", 0x800000},  {u"clPurple", 0x800080}, {u"clTeal", 0x808000},  {u"clGray", 0x808080},
        {u"clSilver", 0xC0C0C0}, {u"clRed", 0x0000FF},   {u"clLime", 0x00FF00},  {u"clYellow", 0x00FFFF},
        {u"clBlue", 0xFF0000},  {u"clFuchsia", 0xFF00FF}, {u"clAqua", 0xFFFF00}, {u"clWhite", 0xFFFFFF},
        {u"clNone", 0x1FFFFFFF},
    };
    const char16_t* const System[] = {
        u"clScrollBar", u"clBackground", u"clActiveCaption", u"clInactiveCaption", u"clMenu",
        u"clWindow", u"clWindowFrame", u"clMenuText", u"clWindowText", u"clCaptionText",
        u"clActiveBorder", u"clInactiveBorder", u"clAppWorkSpace", u"clHighlight",
        u"clHighlightText", u"clBtnFace", u"clBtnShadow", u"clGrayText", u"clBtnText",
        u"clInactiveCaptionText", u"clBtnHighlight", u"cl3DDkShadow", u"cl3DLight", u"clInfoText",
        u"clInfoBk"};
    TColor Next = clSystemColor;
    for (const char16_t* Name : System)
        Cases.push_back({Name, Next++});
    for (const Case& C : Cases) {
        const QString Name = QString::fromUtf16(C.Name);
        TColor Back = 0;
        EXPECT_TRUE(IdentToColor(Name.toUpper(), Back)) << Name.toStdString();
        EXPECT_EQ(Back, C.Color) << Name.toStdString();
        EXPECT_EQ(ColorToIdent(C.Color), Name);
    }
    EXPECT_EQ(ColorToIdent(clSystemColor | 0x19), QString());
    EXPECT_EQ(ColorToRGB(clSystemColor | 0x19), 0u);  // beyond the table
    EXPECT_EQ(ColorToRGB(0x00112233), 0x00112233u);
}

TEST(ColorTexts, RGBBytesAndTextColour)
{
    std::array<uint8_t, 3> B{};
    ColorToRGBBytes(0x00112233, B);
    EXPECT_EQ(B, (std::array<uint8_t, 3>{0x11, 0x22, 0x33}));  // blue, green, red

    struct Case {
        TColor Background;
        TColor Text;
    };
    for (const Case& C : {Case{0x00808080, clWhite},  // luminance exactly 128
                          Case{0x00818181, clBlack}, Case{clYellow, clBlack}, Case{clNavy, clWhite},
                          Case{clWhite, clBlack}, Case{clBlack, clWhite}})
        EXPECT_EQ(GetTextColorFor(C.Background), C.Text) << std::hex << C.Background;
}

TEST(Gradients, OneBandWhenMiddleEqualsFrom)
{
    QImage I(100, 20, QImage::Format_RGB32);
    I.fill(Qt::white);
    {
        QPainter P(&I);
        GradientRect(P, QRect(0, 0, 100, 20), clRed, clRed, clBlue, 2);
    }
    EXPECT_TRUE(Near(At(I, 0, 10), clRed));
    EXPECT_TRUE(Near(At(I, 99, 10), clBlue));
    EXPECT_TRUE(Near(At(I, 50, 0), RGBToColor(0x7F, 0, 0x80), 4));
}

TEST(Gradients, SplitAtTheMiddleOfTheRectangle)
{
    const TColor Mid = clLime;
    struct Case {
        QRect Rect;
        int Split;
    };
    // A rectangle that does not start at 0 is split at its own middle too.
    for (const Case& C : {Case{QRect(0, 0, 100, 20), 50}, Case{QRect(20, 0, 80, 20), 60}}) {
        QImage I(100, 20, QImage::Format_RGB32);
        I.fill(Qt::white);
        {
            QPainter P(&I);
            GradientRect(P, C.Rect, clRed, Mid, clBlue, 2);
        }
        EXPECT_TRUE(Near(At(I, C.Rect.x(), 5), clRed));
        EXPECT_TRUE(Near(At(I, C.Split - 1, 5), Mid, 12));
        EXPECT_TRUE(Near(At(I, C.Split, 5), Mid));
        EXPECT_TRUE(Near(At(I, 99, 5), clBlue));
        if (C.Rect.x() > 0) {
            EXPECT_EQ(At(I, C.Rect.x() - 1, 5), clWhite);  // nothing drawn outside
        }
    }

    // A vertical gradient is split along X as well: two top-to-bottom bands side by side.
    QImage V(100, 20, QImage::Format_RGB32);
    {
        QPainter P(&V);
        GradientRect(P, QRect(0, 0, 100, 20), clRed, Mid, clBlue, 0);
    }
    EXPECT_TRUE(Near(At(V, 10, 0), clRed));
    EXPECT_TRUE(Near(At(V, 10, 19), Mid));
    EXPECT_TRUE(Near(At(V, 60, 0), Mid));
    EXPECT_TRUE(Near(At(V, 60, 19), clBlue));
}

TEST(Gradients, DirectionChoosesAxisAndEnds)
{
    struct Case {
        uint8_t Direction;
        bool Vertical;
        TColor Start;
        TColor End;
    };
    for (const Case& C : {Case{0, true, clRed, clBlue}, Case{1, true, clBlue, clRed},
                          Case{2, false, clRed, clBlue}, Case{3, false, clBlue, clRed},
                          Case{9, false, clBlue, clRed}}) {
        QImage I(30, 30, QImage::Format_RGB32);
        {
            QPainter P(&I);
            GradientRect(P, QRect(0, 0, 30, 30), clRed, clRed, clBlue, C.Direction);
        }
        const TColor S = At(I, 0, 0);
        const TColor E = C.Vertical ? At(I, 0, 29) : At(I, 29, 0);
        const TColor Across = C.Vertical ? At(I, 29, 0) : At(I, 0, 29);
        EXPECT_TRUE(Near(S, C.Start)) << int(C.Direction);
        EXPECT_TRUE(Near(E, C.End)) << int(C.Direction);
        EXPECT_EQ(Across, S) << int(C.Direction);
    }
}

TEST(Rotation, QuarterTurnsMoveEveryPixel)
{
    const QImage Src = NumberedImage(3, 2);
    struct Case {
        int Angle;
        int Q;  // effective quarter turns counter-clockwise
    };
    // Negative angles turn clockwise: -90 is the same as 270.
    for (const Case& C : {Case{0, 0}, Case{90, 1}, Case{180, 2}, Case{270, 3}, Case{360, 0},
                          Case{450, 1}, Case{-90, 3}, Case{-180, 2}, Case{-270, 1}, Case{-360, 0}}) {
        const QImage R = RotateBitmap(C.Angle, Src);
        ASSERT_FALSE(R.isNull()) << C.Angle;
        EXPECT_EQ(R.format(), Src.format());
        const QSize Expected = C.Q % 2 ? QSize(2, 3) : QSize(3, 2);
        ASSERT_EQ(R.size(), Expected) << C.Angle;
        for (int Y = 0; Y < 2; ++Y)
            for (int X = 0; X < 3; ++X) {
                QPoint D;
                switch (C.Q) {
                case 0: D = QPoint(X, Y); break;
                case 1: D = QPoint(Y, 3 - 1 - X); break;
                case 2: D = QPoint(3 - 1 - X, 2 - 1 - Y); break;
                default: D = QPoint(2 - 1 - Y, X); break;
                }
                EXPECT_EQ(R.pixel(D), Src.pixel(X, Y)) << C.Angle << " " << X << "," << Y;
            }
    }
    // The top-left pixel of a quarter turn is the source's top-right one.
    EXPECT_EQ(RotateBitmap(90, Src).pixel(0, 0), Src.pixel(2, 0));
}

TEST(Rotation, ErrorsAndOtherPixelFormats)
{
    const QImage Src = NumberedImage(3, 2);
    try {
        RotateBitmap(45, Src);
        FAIL();
    } catch (const EBitmapError& E) {
        EXPECT_EQ(E.Message(), QStringLiteral("Rotate90: Angle not positive multiple of 90 degrees"));
    }
    EXPECT_THROW(RotateBitmap(-100, Src), EBitmapError);

    const QImage Argb = NumberedImage(3, 2, QImage::Format_ARGB32);
    const QImage R = RotateBitmap(270, Argb);
    EXPECT_EQ(R.format(), QImage::Format_ARGB32);
    EXPECT_EQ(R.pixel(1, 0), Argb.pixel(0, 0));

    QImage Mono(3, 2, QImage::Format_Mono);
    Mono.fill(0);
    Mono.setPixel(2, 0, 1);
    const QImage M = RotateBitmap(90, Mono);
    EXPECT_EQ(M.size(), QSize(2, 3));
    EXPECT_EQ(M.pixel(0, 0), Mono.pixel(2, 0));
    EXPECT_NE(M.pixel(1, 0), M.pixel(0, 0));

    QImage A = Src, B = R;
    SwapBitmaps(A, B);
    EXPECT_EQ(A, R);
    EXPECT_EQ(B, Src);
}

TEST(BitmapColours, CountEveryDistinctColour)
{
    // Row 0 brings three colours, row 1 two more: all five count, not one new colour per row.
    QImage I(3, 2, QImage::Format_RGB32);
    const QRgb Row0[] = {qRgb(1, 0, 0), qRgb(2, 0, 0), qRgb(3, 0, 0)};
    const QRgb Row1[] = {qRgb(4, 0, 0), qRgb(1, 0, 0), qRgb(5, 0, 0)};
    for (int X = 0; X < 3; ++X) {
        I.setPixel(X, 0, Row0[X]);
        I.setPixel(X, 1, Row1[X]);
    }
    EXPECT_EQ(CountBitmapColors(I), 5);
    EXPECT_EQ(CountBitmapColors(QImage()), 1);
    QImage Plain(4, 4, QImage::Format_Indexed8);
    Plain.setColorTable({qRgb(9, 9, 9)});
    Plain.fill(0);
    EXPECT_EQ(CountBitmapColors(Plain), 1);
    EXPECT_EQ(CountBitmapColors(NumberedImage(20, 20)), 400);
}

TEST(BitmapColours, DrawMaskedBitmapReplacesTheMaskColour)
{
    QImage I(2, 2, QImage::Format_RGB32);
    I.setPixel(0, 0, qRgb(255, 0, 255));
    I.setPixel(1, 0, qRgb(1, 2, 3));
    I.setPixel(0, 1, qRgb(255, 0, 255));
    I.setPixel(1, 1, qRgb(255, 0, 254));
    DrawMaskedBitmap(I, clFuchsia, 0x00332211);
    EXPECT_EQ(At(I, 0, 0), 0x00332211u);
    EXPECT_EQ(At(I, 0, 1), 0x00332211u);
    EXPECT_EQ(At(I, 1, 0), RGBToColor(1, 2, 3));
    EXPECT_EQ(At(I, 1, 1), RGBToColor(255, 0, 254));
}

class ImageStrips : public ::testing::Test {
protected:
    // A strip W x 16 of cells with their own colour; the corner pixels get the given colours.
    QString WriteStrip(const QString& Name, int W, QRgb TopLeft, QRgb BottomLeft)
    {
        QImage I(W, 16, QImage::Format_RGB32);
        for (int X = 0; X < W; ++X)
            for (int Y = 0; Y < 16; ++Y)
                I.setPixel(X, Y, qRgb(10 + X / 16 * 40, 100, 100));
        I.setPixel(0, 0, TopLeft);
        I.setPixel(0, 15, BottomLeft);
        const QString Path = Dir.filePath(Name);
        EXPECT_TRUE(I.save(Path, "BMP"));
        return Path;
    }
    QTemporaryDir Dir;
};

TEST_F(ImageStrips, CellsAreSquaresOfTheStripHeight)
{
    TImageList L;
    LoadImageStrip(L, WriteStrip(QStringLiteral("a.bmp"), 64, qRgb(1, 1, 1), qRgb(1, 1, 1)), 0x00FFFFFF);
    EXPECT_EQ(L.Count(), 4);
    EXPECT_EQ(L.Width(), 16);
    EXPECT_EQ(L.Height(), 16);
    EXPECT_EQ(qRed(L.Image(3).pixel(5, 5)), 10 + 3 * 40);

    // 40 wide: the third cell holds 8 columns of the strip, the rest is transparent.
    LoadImageStrip(L, WriteStrip(QStringLiteral("b.bmp"), 40, qRgb(1, 1, 1), qRgb(1, 1, 1)), 0x00FFFFFF);
    ASSERT_EQ(L.Count(), 3);
    const QImage Last = L.Image(2);
    EXPECT_EQ(qAlpha(Last.pixel(7, 5)), 255);
    EXPECT_EQ(qRed(Last.pixel(7, 5)), 10 + 2 * 40);
    for (int X = 8; X < 16; ++X)
        EXPECT_EQ(qAlpha(Last.pixel(X, 5)), 0) << X;
}

TEST_F(ImageStrips, AutomaticMaskColourFromTheCorners)
{
    const QRgb Magenta = qRgb(255, 0, 255), Lime = qRgb(0, 255, 0), Other = qRgb(7, 7, 7);
    struct Case {
        QRgb TopLeft, BottomLeft;
        bool TopLeftClear, BottomLeftClear;
    };
    for (const Case& C : {Case{Other, Magenta, false, true}, Case{Lime, Other, true, false},
                          Case{Magenta, Lime, false, true}, Case{Other, qRgb(8, 8, 8), false, true}}) {
        TImageList L;
        LoadImageStrip(L, WriteStrip(QStringLiteral("c.bmp"), 32, C.TopLeft, C.BottomLeft));
        ASSERT_EQ(L.Count(), 2);
        EXPECT_EQ(qAlpha(L.Image(0).pixel(0, 0)) == 0, C.TopLeftClear) << std::hex << C.TopLeft;
        EXPECT_EQ(qAlpha(L.Image(0).pixel(0, 15)) == 0, C.BottomLeftClear) << std::hex << C.BottomLeft;
        EXPECT_EQ(qAlpha(L.Image(0).pixel(5, 5)), 255);
    }
}

TEST_F(ImageStrips, ReadErrorsLeaveTheListAlone)
{
    TImageList L;
    LoadImageStrip(L, WriteStrip(QStringLiteral("a.bmp"), 32, 0, 0));
    ASSERT_EQ(L.Count(), 2);
    EXPECT_THROW(LoadImageStrip(L, Dir.filePath(QStringLiteral("missing.bmp"))), EFOpenError);
    QFile Bad(Dir.filePath(QStringLiteral("bad.bmp")));
    ASSERT_TRUE(Bad.open(QIODevice::WriteOnly));
    Bad.write("BM this is no bitmap");
    Bad.close();
    EXPECT_THROW(LoadImageStrip(L, Bad.fileName()), EInvalidGraphic);
    EXPECT_EQ(L.Count(), 2);
    EXPECT_EQ(L.Width(), 16);
}

// The cells of a strip are as tall as the strip and as wide as they are tall: a tall picture or a
// very wide one is refused before its cells are made, and the list keeps what it had. A strip
// right at the limits is cut as usual.
TEST_F(ImageStrips, StripsBeyondTheCellLimitsAreRefused)
{
    const struct {
        int W, H;
        const char* Format;
        bool Refused;
    } Cases[] = {
        {MaxImageStripCells, 1, "PNG", false},
        {MaxImageStripCells + 1, 1, "PNG", true},
        {1000000, 1, "BMP", true},
        {16, 4097, "PNG", true},
        {16, 12000, "PNG", true},
        {4 * 1024, 1024, "PNG", false},
        {5 * 2048 - 1, 2048, "PNG", true},
    };
    for (const auto& C : Cases) {
        QImage I(C.W, C.H, QImage::Format_RGB32);
        I.fill(qRgb(10, 100, 100));
        const QString Path = Dir.filePath(QStringLiteral("strip.") + QString::fromLatin1(C.Format).toLower());
        ASSERT_TRUE(I.save(Path, C.Format)) << C.W << "x" << C.H;
        TImageList L;
        LoadImageStrip(L, WriteStrip(QStringLiteral("a.bmp"), 32, 0, 0));
        ASSERT_EQ(L.Count(), 2);
        if (C.Refused) {
            EXPECT_THROW(LoadImageStrip(L, Path), EInvalidGraphic) << C.W << "x" << C.H;
            EXPECT_EQ(L.Count(), 2) << C.W << "x" << C.H;
            EXPECT_EQ(L.Height(), 16) << C.W << "x" << C.H;
        } else {
            EXPECT_NO_THROW(LoadImageStrip(L, Path)) << C.W << "x" << C.H;
            EXPECT_EQ(L.Count(), (C.W + C.H - 1) / C.H) << C.W << "x" << C.H;
        }
    }
}
