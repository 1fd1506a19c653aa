/*
 * Turns incoming pictures into ARGB32 cells of the list's size and paints them by index. Both ways
 * of adding end in AddCells, which cuts the picture up and has FitCell build each cell; Replace
 * uses FitCell directly, so every stored image measures FWidth x FHeight. Methods that alter the
 * images or the background report through Change, which either emits changed() or, inside an
 * update block, leaves that to EndUpdate.
 */
#include "platform/ImageList.h"

#include <QPainter>

TImageList::TImageList(QObject* Parent) : QObject(Parent) {}

TImageList::TImageList(int Width, int Height, QObject* Parent)
    : QObject(Parent), FWidth(qMax(0, Width)), FHeight(qMax(0, Height))
{
}

void TImageList::SetSize(int Width, int Height)
{
    Width = qMax(0, Width);
    Height = qMax(0, Height);
    if (Width == FWidth && Height == FHeight)
        return;
    FWidth = Width;
    FHeight = Height;
    // Cells of the old size would break the rule that all images match the list's size.
    FImages.clear();
    Change();
}

void TImageList::SetBkColor(TColor Color)
{
    if (Color == FBkColor)
        return;
    FBkColor = Color;
    Change();
}

void TImageList::Clear()
{
    if (FImages.isEmpty())
        return;
    FImages.clear();
    Change();
}

// The cell of the list's size that starts at column X of Source; what lies outside Source is
// transparent.
QImage TImageList::FitCell(const QImage& Source, int X) const
{
    // Source may be smaller than the cell or null; the fill leaves the uncovered pixels
    // transparent.
    QImage Cell(FWidth, FHeight, QImage::Format_ARGB32);
    Cell.fill(Qt::transparent);
    QPainter P(&Cell);
    P.setCompositionMode(QPainter::CompositionMode_Source);
    P.drawImage(QPoint(0, 0), Source, QRect(X, 0, FWidth, FHeight));
    P.end();
    return Cell;
}

int TImageList::AddCells(const QImage& Image)
{
    const int First = Count();
    // Also guards the division below: a list without an area takes no images.
    if (FWidth <= 0 || FHeight <= 0)
        return -1;
    const QImage Source = Image.convertToFormat(QImage::Format_ARGB32);
    // With width 16, a 40-pixel source gives 40 / 16 = 2 cells and its last 8 columns are dropped;
    // a 10-pixel one gives one padded cell.
    const int Cells = qMax(1, Source.width() / FWidth);
    for (int I = 0; I < Cells; ++I)
        FImages.append(FitCell(Source, I * FWidth));
    Change();
    return First;
}

int TImageList::Add(const QImage& Image)
{
    return AddCells(Image);
}

int TImageList::AddMasked(const QImage& Image, TColor MaskColor)
{
    QImage Masked = Image.convertToFormat(QImage::Format_ARGB32);
    // Alpha is left out of the comparison, so a pixel of the mask colour matches however
    // transparent it is.
    const QRgb Mask = ColorToQRgb(MaskColor) & 0x00FFFFFFu;
    for (int Y = 0; Y < Masked.height(); ++Y) {
        QRgb* Line = reinterpret_cast<QRgb*>(Masked.scanLine(Y));
        for (int X = 0; X < Masked.width(); ++X)
            if ((Line[X] & 0x00FFFFFFu) == Mask)
                Line[X] = qRgba(0, 0, 0, 0);
    }
    return AddCells(Masked);
}

void TImageList::Delete(int Index)
{
    if (Index < 0 || Index >= Count())
        throw EInvalidOperation(QStringLiteral("Invalid ImageList Index"));
    FImages.removeAt(Index);
    Change();
}

void TImageList::Replace(int Index, const QImage& Image)
{
    if (Index < 0 || Index >= Count())
        throw EInvalidOperation(QStringLiteral("Invalid ImageList Index"));
    FImages[Index] = FitCell(Image.convertToFormat(QImage::Format_ARGB32), 0);
    Change();
}

QImage TImageList::Image(int Index) const
{
    if (Index < 0 || Index >= Count())
        return QImage();
    return FImages.at(Index);
}

void TImageList::Draw(QPainter& Canvas, int X, int Y, int Index, bool Enabled) const
{
    if (Index < 0 || Index >= Count())
        return;
    if (FBkColor != clNone)
        Canvas.fillRect(QRect(X, Y, FWidth, FHeight), ColorToQColor(FBkColor));
    if (Enabled) {
        Canvas.drawImage(QPoint(X, Y), FImages.at(Index));
        return;
    }
    // scanLine detaches this copy, so the stored image keeps its colours.
    QImage Grey = FImages.at(Index);
    for (int Row = 0; Row < Grey.height(); ++Row) {
        QRgb* Line = reinterpret_cast<QRgb*>(Grey.scanLine(Row));
        for (int Col = 0; Col < Grey.width(); ++Col) {
            const int G = qGray(Line[Col]);
            // Halving alpha fades the image: opaque red becomes grey 87 with alpha 127.
            Line[Col] = qRgba(G, G, G, qAlpha(Line[Col]) / 2);
        }
    }
    Canvas.drawImage(QPoint(X, Y), Grey);
}

void TImageList::BeginUpdate()
{
    ++FUpdateCount;
}

void TImageList::EndUpdate()
{
    // An EndUpdate without a BeginUpdate is ignored, and nested blocks signal only when the
    // outermost ends.
    if (FUpdateCount > 0 && --FUpdateCount == 0 && FChanged) {
        // Cleared before the signal, so a change made by a slot in a new update block is not lost.
        FChanged = false;
        Q_EMIT changed();
    }
}

void TImageList::Change()
{
    if (FUpdateCount > 0) {
        FChanged = true;
        return;
    }
    Q_EMIT changed();
}
