// Turning an .ico stream into a small single-image icon: image choice, rendering to a colour
// bitmap and a mask, colour reduction and writing the result as an .ico.
#include "controls/IconObjs.h"
#include "RUV/RuvImages.h"

#include <QHash>
#include <QPainter>

#include <algorithm>
#include <cstdlib>

namespace {

// The cell size of the intermediate image, as the favicon image list keeps it.
constexpr int CellSize = 16;

// The 16 colours of a default 4-bit bitmap.
const QRgb Vga16[16] = {0xFF000000, 0xFF800000, 0xFF008000, 0xFF808000, 0xFF000080, 0xFF800080,
                        0xFF008080, 0xFF808080, 0xFFC0C0C0, 0xFFFF0000, 0xFF00FF00, 0xFFFFFF00,
                        0xFF0000FF, 0xFFFF00FF, 0xFF00FFFF, 0xFFFFFFFF};

int NearestIndex(const QList<QRgb>& Table, QRgb C)
{
    int Best = 0;
    int64_t BestD = INT64_MAX;
    for (int I = 0; I < Table.size(); ++I) {
        const int DR = qRed(Table[I]) - qRed(C), DG = qGreen(Table[I]) - qGreen(C), DB = qBlue(Table[I]) - qBlue(C);
        const int64_t D = int64_t(DR) * DR + int64_t(DG) * DG + int64_t(DB) * DB;
        if (D < BestD) {
            BestD = D;
            Best = I;
        }
    }
    return Best;
}

// The distinct colours of an RGB32 image, in order of first appearance; empty when there are
// more than Limit.
QList<QRgb> DistinctColors(const QImage& Rgb, int Limit)
{
    QList<QRgb> Colors;
    QHash<QRgb, int> Seen;
    for (int Y = 0; Y < Rgb.height(); ++Y) {
        const auto* Line = reinterpret_cast<const QRgb*>(Rgb.constScanLine(Y));
        for (int X = 0; X < Rgb.width(); ++X) {
            const QRgb C = Line[X] | 0xFF000000u;
            if (!Seen.contains(C)) {
                if (Colors.size() == Limit)
                    return {};
                Seen.insert(C, int(Colors.size()));
                Colors.append(C);
            }
        }
    }
    return Colors;
}

// An indexed copy of an RGB32 image with the given colour table (each pixel takes the nearest).
QImage ToIndexed(const QImage& Rgb, const QList<QRgb>& Table)
{
    QImage Out(Rgb.size(), QImage::Format_Indexed8);
    Out.setColorTable(Table);
    QHash<QRgb, int> Cache;
    for (int Y = 0; Y < Rgb.height(); ++Y) {
        const auto* Line = reinterpret_cast<const QRgb*>(Rgb.constScanLine(Y));
        uchar* O = Out.scanLine(Y);
        for (int X = 0; X < Rgb.width(); ++X) {
            const QRgb C = Line[X] | 0xFF000000u;
            auto It = Cache.constFind(C);
            if (It == Cache.constEnd())
                It = Cache.insert(C, NearestIndex(Table, C));
            O[X] = uchar(*It);
        }
    }
    return Out;
}

// A palette bitmap of the given depth from an RGB32 image: its own colours when few enough,
// else the default colours of the depth.
TIconBitmap MakeBitmap(const QImage& Rgb, int Bits)
{
    TIconBitmap B;
    B.PixelBits = Bits;
    switch (Bits) {
    case 1: {
        QImage Mono = ToIndexed(Rgb, {qRgb(0, 0, 0), qRgb(255, 255, 255)});
        B.Image = Mono.convertToFormat(QImage::Format_Mono, Mono.colorTable());
        break;
    }
    case 4: {
        QList<QRgb> Table = DistinctColors(Rgb, 16);
        if (Table.isEmpty())
            Table = QList<QRgb>(std::begin(Vga16), std::end(Vga16));
        B.Image = ToIndexed(Rgb, Table);
        break;
    }
    case 8: {
        QList<QRgb> Table = DistinctColors(Rgb, 256);
        if (Table.isEmpty()) {
            // A 6 x 6 x 6 colour cube.
            for (int R = 0; R < 6; ++R)
                for (int G = 0; G < 6; ++G)
                    for (int Bl = 0; Bl < 6; ++Bl)
                        Table.append(qRgb(R * 51, G * 51, Bl * 51));
        }
        B.Image = ToIndexed(Rgb, Table);
        break;
    }
    default:
        B.PixelBits = 24;
        B.Image = Rgb.convertToFormat(QImage::Format_RGB32);
        break;
    }
    return B;
}

void PutWord(QByteArray& Out, uint16_t V)
{
    Out.append(char(V & 0xFF));
    Out.append(char(V >> 8));
}
void PutDWord(QByteArray& Out, uint32_t V)
{
    for (int I = 0; I < 4; ++I)
        Out.append(char((V >> (8 * I)) & 0xFF));
}

// The picture with binary transparency that the icon is built from: alpha 0 stays transparent,
// every other pixel is blended against the window colour and made opaque.
QImage Flatten(const QImage& Argb, TColor Background)
{
    const TColor C = ColorToRGB(Background);
    const int BR = int(C & 0xFF), BG = int((C >> 8) & 0xFF), BB = int((C >> 16) & 0xFF);
    QImage Out = Argb.convertToFormat(QImage::Format_ARGB32);
    for (int Y = 0; Y < Out.height(); ++Y) {
        auto* Line = reinterpret_cast<QRgb*>(Out.scanLine(Y));
        for (int X = 0; X < Out.width(); ++X) {
            const QRgb P = Line[X];
            const int A = qAlpha(P);
            if (A == 0) {
                Line[X] = 0;
                continue;
            }
            auto Mix = [A](int Ch, int Bg) { return (Ch * A + Bg * (255 - A) + 127) / 255; };
            Line[X] = qRgba(Mix(qRed(P), BR), Mix(qGreen(P), BG), Mix(qBlue(P), BB), 255);
        }
    }
    return Out;
}

// The intermediate 16 x 16 cell: scaled when the image has another size; after smooth scaling a
// pixel that is at least half covered counts as opaque.
QImage RenderCell(const QImage& Picture)
{
    QImage Cell = Picture;
    if (Cell.size() != QSize(CellSize, CellSize)) {
        Cell = Cell.convertToFormat(QImage::Format_ARGB32_Premultiplied)
                   .scaled(CellSize, CellSize, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                   .convertToFormat(QImage::Format_ARGB32);
        for (int Y = 0; Y < Cell.height(); ++Y) {
            auto* Line = reinterpret_cast<QRgb*>(Cell.scanLine(Y));
            for (int X = 0; X < Cell.width(); ++X)
                Line[X] = qAlpha(Line[X]) >= 128 ? (Line[X] | 0xFF000000u) : 0;
        }
    }
    return Flatten(Cell, clWindow);
}

}  // namespace

int ChooseIconImage(const TMultiIcon& Icons, int Width, int Height)
{
    int Best = -1;
    int64_t BestDistance = 10000;
    int BestDepth = 0;
    for (int I = 0; I < Icons.Images().Count(); ++I) {
        const TIconImage* Image = Icons.Images().Items(I);
        if (Image == nullptr || !Image->Valid())
            continue;
        const int64_t Distance =
            std::llabs(int64_t(Image->ImageWidth() - Width) + int64_t(Image->ImageHeight() - Height));
        const int Depth = Image->Entry().wBitCount == 0 ? 24 : Image->Entry().wBitCount;
        if (Distance <= BestDistance && Depth >= BestDepth) {
            BestDistance = Distance;
            BestDepth = Depth;
            Best = I;
        }
    }
    // The platform draws alpha, so a 32-bit choice is kept (no swap for a shallower image).
    return Best;
}

bool LoadIconFromStream(TStream& Stream, int Width, int Height, TAdvancedIcon& Icon, bool Reduce)
{
    if (Width < 1 || Height < 1 || Width > MaxIconSide || Height > MaxIconSide)
        return false;
    TMultiIcon Icons;
    Stream.SetPosition(0);
    if (!Icons.LoadFromStream(Stream))
        return false;
    const int Index = ChooseIconImage(Icons, Width, Height);
    if (Index < 0)
        return false;
    TIconImage* Chosen = Icons.Images().Items(Index);
    const QImage Picture = Chosen->GetHandle();
    if (Picture.isNull())
        return false;
    const QImage Cell = RenderCell(Picture);

    // New bitmaps start white; the cell is drawn at (0, 0) with its transparent parts left so.
    QImage Rgb(Width, Height, QImage::Format_RGB32);
    Rgb.fill(Qt::white);
    QImage Mask(Width, Height, QImage::Format_Mono);
    Mask.setColorTable({qRgb(0, 0, 0), qRgb(255, 255, 255)});
    Mask.fill(1);
    for (int Y = 0; Y < std::min(Height, Cell.height()); ++Y) {
        const auto* Line = reinterpret_cast<const QRgb*>(Cell.constScanLine(Y));
        auto* Out = reinterpret_cast<QRgb*>(Rgb.scanLine(Y));
        for (int X = 0; X < std::min(Width, Cell.width()); ++X) {
            if (qAlpha(Line[X]) != 0) {
                Out[X] = Line[X] | 0xFF000000u;
                Mask.setPixel(X, Y, 0);
            }
        }
    }

    const int Depth = Chosen->IsPng() ? 24 : Chosen->HeaderBitCount();
    TIconBitmap Color = MakeBitmap(Rgb, Depth == 1 || Depth == 4 || Depth == 8 ? Depth : 24);
    if (Reduce)
        ReduceColors(Color);

    TMemoryStream Out;
    BuildIconStream(Color, Mask, Out);
    return Icon.LoadFromBytes(Out.Bytes());
}

void ReduceColors(TIconBitmap& Bitmap)
{
    if (Bitmap.PixelBits == 1 || Bitmap.Image.isNull())
        return;
    const int N = CountBitmapColors(Bitmap.Image);
    if (N > 256)
        return;
    const int Target = N > 16 ? 8 : 4;
    if (Bitmap.PixelBits == Target)
        return;
    // With at most 256 colours an exact palette is the best a quantizer can give.
    const QImage Rgb = Bitmap.Image.convertToFormat(QImage::Format_RGB32);
    TIconBitmap Reduced;
    Reduced.PixelBits = Target;
    Reduced.Image = ToIndexed(Rgb, DistinctColors(Rgb, 256));
    Bitmap = Reduced;
}

void BuildIconStream(const TIconBitmap& Color, const QImage& Mask, TStream& Stream)
{
    const int W = Color.Image.width(), H = Color.Image.height();
    const int Bits = Color.PixelBits;
    const QImage M = Mask.convertToFormat(QImage::Format_Mono, {qRgb(0, 0, 0), qRgb(255, 255, 255)});
    auto Transparent = [&M](int X, int Y) {
        return X < M.width() && Y < M.height() && M.pixelIndex(X, Y) == 1;
    };

    QList<QRgb> Table;
    if (Bits <= 8) {
        Table = Color.Image.colorTable();
        Table.resize(1 << Bits, qRgb(0, 0, 0));
    }
    const int Black = Bits <= 8 ? NearestIndex(Table, qRgb(0, 0, 0)) : 0;

    // Colour pixels bottom-up, rows padded to 4 bytes; transparent pixels black.
    const int Stride = ((W * (Bits == 24 ? 24 : Bits) + 31) / 32) * 4;
    QByteArray Pixels(qsizetype(Stride) * H, '\0');
    for (int Y = 0; Y < H; ++Y) {
        auto* Row = reinterpret_cast<uint8_t*>(Pixels.data()) + int64_t(H - 1 - Y) * Stride;
        for (int X = 0; X < W; ++X) {
            const bool T = Transparent(X, Y);
            if (Bits == 24) {
                const QRgb C = T ? qRgb(0, 0, 0) : Color.Image.pixel(X, Y);
                Row[3 * X] = uint8_t(qBlue(C));
                Row[3 * X + 1] = uint8_t(qGreen(C));
                Row[3 * X + 2] = uint8_t(qRed(C));
                continue;
            }
            const int Index = T ? Black : Color.Image.pixelIndex(X, Y);
            if (Bits == 1)
                Row[X >> 3] |= uint8_t((Index & 1) << (7 - (X & 7)));
            else if (Bits == 4)
                Row[X >> 1] |= uint8_t((Index & 0x0F) << ((X & 1) ? 0 : 4));
            else
                Row[X] = uint8_t(Index);
        }
    }
    const int MaskStride = ((W + 31) / 32) * 4;
    QByteArray MaskBits(qsizetype(MaskStride) * H, '\0');
    for (int Y = 0; Y < H; ++Y) {
        auto* Row = reinterpret_cast<uint8_t*>(MaskBits.data()) + int64_t(H - 1 - Y) * MaskStride;
        for (int X = 0; X < W; ++X)
            if (Transparent(X, Y))
                Row[X >> 3] |= uint8_t(0x80 >> (X & 7));
    }

    QByteArray Out;
    PutWord(Out, 0);
    PutWord(Out, 1);
    PutWord(Out, 1);
    Out.append(char(W & 0xFF));
    Out.append(char(H & 0xFF));
    Out.append(char(Bits == 4 ? 16 : 0));
    Out.append('\0');
    PutWord(Out, 1);
    PutWord(Out, uint16_t(Bits));
    PutDWord(Out, 0);  // byte size, below
    PutDWord(Out, 22);
    // BITMAPINFOHEADER with the height doubled (colour and mask rows) and no resolutions.
    PutDWord(Out, 40);
    PutDWord(Out, uint32_t(W));
    PutDWord(Out, uint32_t(2 * H));
    PutWord(Out, 1);
    PutWord(Out, uint16_t(Bits));
    PutDWord(Out, 0);
    PutDWord(Out, uint32_t(Pixels.size() + MaskBits.size()));
    PutDWord(Out, 0);
    PutDWord(Out, 0);
    PutDWord(Out, 0);
    PutDWord(Out, 0);
    for (QRgb C : Table) {
        Out.append(char(qBlue(C)));
        Out.append(char(qGreen(C)));
        Out.append(char(qRed(C)));
        Out.append('\0');
    }
    Out += Pixels;
    Out += MaskBits;
    const uint32_t Size = uint32_t(Out.size() - 22);
    for (int I = 0; I < 4; ++I)
        Out[14 + I] = char((Size >> (8 * I)) & 0xFF);
    Stream.WriteBuffer(Out.constData(), int32_t(Out.size()));
}
