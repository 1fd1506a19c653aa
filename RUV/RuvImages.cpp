/*
 * Reads and writes colour texts and does small jobs on QImage bitmaps: gradients, quarter turns,
 * masked redrawing, colour counting and cutting a strip into image list cells. TextToColor is the
 * general reader: it hands "#" texts to HexToColor, then tries a colour name, then a number. A
 * TColor has red in its lowest byte while a QRgb has blue there, so values pass through a
 * conversion whenever Qt pixels are involved. LoadImageStrip finishes its checks on the file
 * before it empties the list.
 */
#include "RUV/RuvImages.h"

#include "RUV/RuvStrings.h"
#include "platform/Classes.h"

#include <QFileInfo>
#include <QImageReader>
#include <QLinearGradient>
#include <QPainter>
#include <QSet>
#include <cstring>
#include <utility>

namespace {

// Integer text as the class library reads it: optional blanks, a sign, then decimal digits or
// hexadecimal digits after "$" or "0x". Decimal must fit a 32-bit signed value; hexadecimal may
// use all 32 bits.
bool ParseColorNumber(const QString& Text, TColor& Value)
{
    int I = 0;
    const int N = int(Text.size());
    while (I < N && Text.at(I) == u' ')
        ++I;
    bool Negative = false;
    if (I < N && (Text.at(I) == u'-' || Text.at(I) == u'+')) {
        Negative = Text.at(I) == u'-';
        ++I;
    }
    int Base = 10;
    if (I < N && Text.at(I) == u'$') {
        Base = 16;
        ++I;
    } else if (I + 1 < N && Text.at(I) == u'0' && (Text.at(I + 1) == u'x' || Text.at(I + 1) == u'X')) {
        Base = 16;
        I += 2;
    }
    // Nothing left after the blanks, sign or prefix, as in "", "-" or "$", is not a number.
    if (I >= N)
        return false;
    uint64_t Acc = 0;
    for (; I < N; ++I) {
        const char16_t C = Text.at(I).unicode();
        int D = -1;
        if (C >= u'0' && C <= u'9')
            D = C - u'0';
        else if (Base == 16 && C >= u'a' && C <= u'f')
            D = C - u'a' + 10;
        else if (Base == 16 && C >= u'A' && C <= u'F')
            D = C - u'A' + 10;
        if (D < 0)
            return false;
        // The limit is checked after each digit, so the 64-bit accumulator cannot overflow however
        // long the text is.
        Acc = Acc * uint64_t(Base) + uint64_t(D);
        if (Acc > 0xFFFFFFFFull)
            return false;
    }
    // The decimal limit depends on the sign: "-2147483648" is accepted, "2147483648" is refused.
    // "$FFFFFFFF" skips this test.
    if (Base == 10 && Acc > (Negative ? 0x80000000ull : 0x7FFFFFFFull))
        return false;
    // Negating as unsigned avoids signed overflow for -2147483648, whose positive value does not
    // fit 32 signed bits.
    Value = Negative ? TColor(0u - uint32_t(Acc)) : TColor(Acc);
    return true;
}

// One channel of "#RRGGBB": two characters read as hexadecimal, 0 when they are no number.
int HexChannel(const QString& Text, int From)
{
    return WideStrToIntDef(QStringLiteral("$") + Text.mid(From, 2), 0) & 0xFF;
}

QRgb ColorToOpaqueRgb(TColor Color)
{
    return ColorToQRgb(Color) | 0xFF000000u;
}

// The colour of a pixel as a TColor, alpha dropped.
TColor PixelColor(const QImage& Image, int X, int Y)
{
    return QRgbToColor(Image.pixel(X, Y));
}

void FillGradient(QPainter& Canvas, int X1, int Y1, int X2, int Y2, TColor C1, TColor C2,
                  bool Vertical)
{
    // An empty band is skipped. GradientRect relies on this for a rectangle one pixel wide, whose
    // left half has no columns.
    if (X2 <= X1 || Y2 <= Y1)
        return;
    // Pixel centres: the first row or column gets C1 exactly, the last one C2.
    QLinearGradient G = Vertical ? QLinearGradient(0, Y1 + 0.5, 0, Y2 - 0.5)
                                 : QLinearGradient(X1 + 0.5, 0, X2 - 0.5, 0);
    G.setColorAt(0, QColor(ColorToOpaqueRgb(C1)));
    G.setColorAt(1, QColor(ColorToOpaqueRgb(C2)));
    // A QRect built from two points includes both corners, hence the -1 on the exclusive right and
    // bottom edges.
    Canvas.fillRect(QRect(QPoint(X1, Y1), QPoint(X2 - 1, Y2 - 1)), G);
}

}  // namespace

TColor HexToColor(const QString& Text)
{
    if (Text.isEmpty())
        return clBtnFace;
    // Position 0 is skipped without a look at it. "#FF8000" gives R = 255, G = 128, B = 0.
    const int R = HexChannel(Text, 1);
    const int G = HexChannel(Text, 3);
    const int B = HexChannel(Text, 5);
    return RGBToColor(R, G, B);
}

TColor TextToColor(const QString& Text, TColor Default)
{
    if (Text.isEmpty())
        return Default;
    // A text starting with "#" is settled here and cannot reach the error below, because
    // HexToColor reads bad digits as 0.
    if (Text.at(0) == u'#')
        return HexToColor(Text);
    TColor Result = 0;
    if (IdentToColor(Text, Result))
        return Result;
    if (ParseColorNumber(Text, Result))
        return Result;
    throw EConvertError(QStringLiteral("'%1' は整数ではありません").arg(Text));
}

QString ColorToHexText(TColor Color)
{
    // Red sits in the low byte, so the TColor 0x0080FF is written as "#FF8000".
    const TColor C = ColorToRGB(Color);
    return QStringLiteral("#%1%2%3")
        .arg(C & 0xFF, 2, 16, QLatin1Char('0'))
        .arg((C >> 8) & 0xFF, 2, 16, QLatin1Char('0'))
        .arg((C >> 16) & 0xFF, 2, 16, QLatin1Char('0'))
        .toUpper();
}

void ColorToRGBBytes(TColor Color, std::array<uint8_t, 3>& Bytes)
{
    const TColor C = ColorToRGB(Color);
    Bytes[0] = uint8_t(C >> 16);
    Bytes[1] = uint8_t(C >> 8);
    Bytes[2] = uint8_t(C);
}

TColor GetTextColorFor(TColor Color)
{
    const TColor C = ColorToRGB(Color);
    // L = 0.3 R + 0.59 G + 0.11 B, kept in hundredths so that exactly 128 compares exactly.
    const int L100 = 30 * int(C & 0xFF) + 59 * int((C >> 8) & 0xFF) + 11 * int((C >> 16) & 0xFF);
    // A grey of 128 gives 100 * 128 = 12800 and still gets white text; 129 gives 12900 and gets
    // black. Pure green gives 59 * 255 = 15045, so black.
    return L100 <= 12800 ? clWhite : clBlack;
}

void GradientRect(QPainter& Canvas, const QRect& Rect, TColor ColorFrom, TColor ColorMiddle,
                  TColor ColorTo, uint8_t Direction)
{
    const bool Vertical = Direction <= 1;
    const bool Forward = Direction == 0 || Direction == 2;
    // Only the two end colours are exchanged for the reverse directions; ColorMiddle keeps its
    // place.
    const TColor C1 = Forward ? ColorFrom : ColorTo;
    const TColor C2 = Forward ? ColorTo : ColorFrom;
    const int Left = Rect.x();
    const int Top = Rect.y();
    const int Right = Rect.x() + Rect.width();
    const int Bottom = Rect.y() + Rect.height();

    Canvas.save();
    Canvas.setPen(Qt::NoPen);
    if (ColorMiddle == ColorFrom) {
        FillGradient(Canvas, Left, Top, Right, Bottom, C1, C2, Vertical);
    } else {
        // Split at the middle of the rectangle itself, so a rectangle that does not start at
        // 0 still gets two bands of half its width.
        const int X = Left + (Right - Left) / 2;
        // The bands lie side by side in the vertical directions too, and each then runs from top
        // to bottom. With Left 10 and width 5, X is 12 and the bands are 2 and 3 columns wide.
        FillGradient(Canvas, Left, Top, X, Bottom, C1, ColorMiddle, Vertical);
        FillGradient(Canvas, X, Top, Right, Bottom, ColorMiddle, C2, Vertical);
    }
    Canvas.restore();
}

QImage RotateBitmap(int Angle, const QImage& Bitmap)
{
    if (Angle % 90 != 0)
        throw EBitmapError(QStringLiteral("Rotate90: Angle not positive multiple of 90 degrees"));
    // Negative angles turn the other way: -90 is the same as 270.
    const int Q = ((Angle / 90) % 4 + 4) % 4;
    if (Q == 0 || Bitmap.isNull())
        return Bitmap.copy();

    // The copy loop moves whole bytes, which pixels packed below 8 bits do not allow.
    const QImage Source = Bitmap.depth() >= 8 ? Bitmap : Bitmap.convertToFormat(QImage::Format_RGB888);
    const int W = Source.width();
    const int H = Source.height();
    const int Bpp = Source.depth() / 8;
    QImage Result = Q == 2 ? QImage(W, H, Source.format()) : QImage(H, W, Source.format());
    // The copied bytes are palette indexes here and mean nothing without the same colour table.
    if (Source.format() == QImage::Format_Indexed8)
        Result.setColorTable(Source.colorTable());
    Result.setDotsPerMeterX(Source.dotsPerMeterX());
    Result.setDotsPerMeterY(Source.dotsPerMeterY());
    for (int Y = 0; Y < H; ++Y) {
        const uchar* Src = Source.constScanLine(Y);
        for (int X = 0; X < W; ++X) {
            int DX, DY;
            // With W = 3 and H = 2, case 1 sends the top right pixel (2, 0) to (0, 0), and the
            // default case sends the top left pixel (0, 0) to (1, 0).
            switch (Q) {
            case 1:  DX = Y; DY = W - 1 - X; break;          // counter-clockwise
            case 2:  DX = W - 1 - X; DY = H - 1 - Y; break;  // half turn
            default: DX = H - 1 - Y; DY = X; break;          // clockwise
            }
            std::memcpy(Result.scanLine(DY) + DX * Bpp, Src + X * Bpp, size_t(Bpp));
        }
    }
    return Result;
}

void SwapBitmaps(QImage& A, QImage& B)
{
    std::swap(A, B);
}

void DrawMaskedBitmap(QImage& Bitmap, TColor MaskColor, TColor BackColor)
{
    if (Bitmap.isNull())
        return;
    TImageList List(Bitmap.width(), Bitmap.height());
    // The list takes its masked copy first, so the bitmap can then serve as the target of its own
    // redrawing.
    List.AddMasked(Bitmap, MaskColor);
    List.SetBkColor(BackColor);
    // QPainter cannot paint on an indexed image, and fewer than 8 bits could not hold an arbitrary
    // BackColor. The caller's bitmap therefore changes format in these cases.
    if (Bitmap.format() == QImage::Format_Indexed8 || Bitmap.depth() < 8)
        Bitmap = Bitmap.convertToFormat(QImage::Format_RGB32);
    QPainter P(&Bitmap);
    List.Draw(P, 0, 0, 0);
}

int32_t CountBitmapColors(const QImage& Bitmap)
{
    if (Bitmap.width() == 0 || Bitmap.height() == 0)
        return 1;
    // In RGB32 each pixel is one QRgb, which lets the scan line be read as an array; the mask
    // below drops the unused high byte.
    const QImage Copy = Bitmap.convertToFormat(QImage::Format_RGB32);
    QSet<QRgb> Seen;
    for (int Y = 0; Y < Copy.height(); ++Y) {
        const QRgb* Line = reinterpret_cast<const QRgb*>(Copy.constScanLine(Y));
        for (int X = 0; X < Copy.width(); ++X)
            Seen.insert(Line[X] & 0x00FFFFFFu);
    }
    return int32_t(Seen.size());
}

namespace {

// Refuses a strip whose cells would exceed the limits; a size the reader cannot tell passes here
// and is checked again once decoded.
void CheckStripSize(const QSize& Size, const QString& FileName)
{
    const int64_t W = Size.width(), H = Size.height();
    if (W < 1 || H < 1)
        return;
    // Rounded up, so a narrower last cell counts: 100 x 16 gives 115 / 16 = 7 cells. A picture 1
    // wide and 4097 tall is one cell of 4097 x 4097 pixels, which is over the pixel limit.
    const int64_t Cells = (W + H - 1) / H;
    if (Cells > MaxImageStripCells || Cells * H * H > MaxImageStripPixels)
        throw EInvalidGraphic(QStringLiteral("Bitmap image is too large for an image strip (%1 x %2): %3")
                                  .arg(W)
                                  .arg(H)
                                  .arg(FileName));
}

} // namespace

void LoadImageStrip(TImageList& ImageList, const QString& FileName, TColor MaskColor)
{
    if (!QFileInfo(FileName).isFile())
        throw EFOpenError(QStringLiteral("Cannot open file \"%1\". No such file or directory").arg(FileName));
    QImageReader Reader(FileName);
    // Where the format tells its size up front, an oversized picture is refused before it is
    // decoded.
    CheckStripSize(Reader.size(), FileName);
    QImage Strip = Reader.read();
    if (Strip.isNull())
        throw EInvalidGraphic(QStringLiteral("Bitmap image is not valid: %1").arg(FileName));
    CheckStripSize(Strip.size(), FileName);
    Strip = Strip.convertToFormat(QImage::Format_RGB32);
    const int W = Strip.width();
    const int H = Strip.height();

    if (MaskColor == clNone) {
        auto IsKey = [](TColor C) { return C == clFuchsia || C == clLime; };
        const TColor BottomLeft = PixelColor(Strip, 0, H - 1);
        const TColor TopLeft = PixelColor(Strip, 0, 0);
        // A fuchsia or lime corner wins, the bottom left one before the top left one. With
        // neither, the bottom left colour is taken whatever it is.
        MaskColor = IsKey(BottomLeft) ? BottomLeft : (IsKey(TopLeft) ? TopLeft : BottomLeft);
    }

    // The checks that can refuse the file are behind us, so the old images may go. EndUpdate must
    // follow on the error path as well, hence the catch block.
    ImageList.BeginUpdate();
    try {
        ImageList.Clear();
        ImageList.SetSize(H, H);
        QImage Cell(H, H, QImage::Format_RGB32);
        // A strip 40 wide and 16 high gives cells at X = 0, 16 and 32, the last with 8 columns of
        // picture. The test of H guards against a step of 0.
        for (int X = 0; H > 0 && X < W; X += H) {
            // The same Cell serves each round, so without this fill a narrow last cell would show
            // columns of the one before it.
            Cell.fill(QColor(ColorToOpaqueRgb(MaskColor)));
            QPainter P(&Cell);
            P.setCompositionMode(QPainter::CompositionMode_Source);
            P.drawImage(QPoint(0, 0), Strip, QRect(X, 0, qMin(H, W - X), H));
            // Painting must be over before the list reads the cell.
            P.end();
            ImageList.AddMasked(Cell, MaskColor);
        }
    } catch (...) {
        ImageList.EndUpdate();
        throw;
    }
    ImageList.EndUpdate();
}
