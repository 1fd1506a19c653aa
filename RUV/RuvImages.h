#pragma once
// Colour texts and small bitmap routines: reading and writing colour texts, a readable text
// colour for a background, gradient fills, quarter-turn rotation, masked redrawing, colour
// counting and loading an image list from a horizontal strip of square cells. Bitmaps are
// QImage; scan-line work is done on 24-bit RGB pixels.

#include "platform/Graphics.h"
#include "platform/ImageList.h"
#include <QImage>
#include <QRect>
#include <array>

class QPainter;

WLX_EXCEPTION(EBitmapError, Exception);

// Empty text -> Default; "#RRGGBB" -> HexToColor; a colour identifier (any letter case);
// a decimal or "$"-hexadecimal number taken as the TColor itself. Anything else raises
// EConvertError "'<text>' は整数ではありません".
TColor TextToColor(const QString& Text, TColor Default);
// "#RRGGBB", red first. Each channel is read leniently (no hex digits -> 0); a short text gives
// 0 for the missing channels; an empty text gives clBtnFace. Never raises.
TColor HexToColor(const QString& Text);
// "#" and six upper-case hex digits (red, green, blue) of the colour after ColorToRGB.
QString ColorToHexText(TColor Color);
// Blue, green, red of the colour after ColorToRGB: the byte order of a 24-bit scan line.
void ColorToRGBBytes(TColor Color, std::array<uint8_t, 3>& Bytes);
// clWhite on dark backgrounds (luminance <= 128), clBlack on light ones.
TColor GetTextColorFor(TColor Color);

// Fills Rect (right and bottom edges exclusive, as x() + width(), y() + height()) with a linear
// gradient. Direction: 0 top to bottom From..To, 1 top to bottom To..From, 2 left to right
// From..To, anything else left to right To..From. When ColorMiddle differs from ColorFrom the
// rectangle is split at its horizontal middle: the left part runs from the start colour to
// ColorMiddle, the right part from ColorMiddle to the end colour.
void GradientRect(QPainter& Canvas, const QRect& Rect, TColor ColorFrom, TColor ColorMiddle,
                  TColor ColorTo, uint8_t Direction);

// A rotated copy of Bitmap (which is not changed). Angle must be a multiple of 90 (EBitmapError
// otherwise); 90 turns counter-clockwise, 270 and -90 clockwise, 0 and 360 copy. The copy keeps
// the source's pixel format; sources of fewer than 8 bits per pixel are rotated as 24-bit.
QImage RotateBitmap(int Angle, const QImage& Bitmap);
// Exchanges the two bitmaps (puts a converted copy in the place of the source).
void SwapBitmaps(QImage& A, QImage& B);
// Redraws Bitmap onto itself with every pixel of MaskColor replaced by BackColor.
void DrawMaskedBitmap(QImage& Bitmap, TColor MaskColor, TColor BackColor);
// The number of distinct colours (alpha ignored); 1 for an empty bitmap.
int32_t CountBitmapColors(const QImage& Bitmap);
// The most cells one strip is cut into, and the most pixels all its cells hold together: far
// above any toolbar strip, far below what a tall or a very wide picture would make the list
// allocate (every cell is as tall as the strip and as wide as it is tall).
constexpr int MaxImageStripCells = 4096;
constexpr int64_t MaxImageStripPixels = int64_t(16) * 1024 * 1024;

// Replaces the list's images with the square cells (height x height) of the bitmap file. MaskColor
// clNone picks the mask colour from the bitmap's corners. A narrower last cell is padded with the
// mask colour, so its missing columns are transparent. A file that cannot be read raises
// (EFOpenError or EInvalidGraphic) and leaves the list as it was; so does a strip of more cells
// or cell pixels than the limits above, before anything is allocated for its cells.
void LoadImageStrip(TImageList& ImageList, const QString& FileName, TColor MaskColor = clNone);
