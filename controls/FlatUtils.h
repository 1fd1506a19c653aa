#pragma once
// Drawing helpers of the flat buttons: the glyph and caption layout, a bevel frame and the grey
// embossed form of a glyph.

#include "platform/Graphics.h"

#include <QImage>
#include <QPoint>
#include <QRect>
#include <QString>

class QFont;
class QPainter;

enum TButtonLayout { blGlyphLeft, blGlyphRight, blGlyphTop, blGlyphBottom };

// Places a glyph of GlyphSize and a caption of TextSize in Client. Margin -1 centres; Spacing -1
// spreads; both -1 share the room in three. Integer division truncates toward zero.
void CalcGlyphLayout(const QRect& Client, QPoint Offset, TButtonLayout Layout, int Spacing, int Margin,
                     QSize GlyphSize, QSize TextSize, QPoint& GlyphOrigin, QRect& CaptionRect);
// The same with the glyph strip's image size and the caption measured on one line in Font.
void CalcGlyphLayout(const QRect& Client, QPoint Offset, TButtonLayout Layout, int Spacing, int Margin,
                     const QImage& Glyph, int NumGlyphs, const QString& Caption, const QFont& Font,
                     QPoint& GlyphOrigin, QRect& CaptionRect);

// Width times: TopColor from bottom-left through top-left to top-right, BottomColor from
// top-right through bottom-right to one pixel left of bottom-left; then one pixel inwards.
void DrawBevelFrame(QPainter& Canvas, const QRect& Rect, TColor TopColor, TColor BottomColor, int Width);

// The bitmap filled with FaceColor, its MonoColor pixels embossed: HighlightColor one pixel right
// and down (with WithHighlight), ShadowColor in place.
QImage CreateDisabledGlyph(const QImage& Bitmap, TColor MonoColor, TColor FaceColor, TColor HighlightColor,
                           TColor ShadowColor, bool WithHighlight);
