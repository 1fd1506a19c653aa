// Layout and drawing helpers of the flat buttons.
#include "controls/FlatUtils.h"

#include <QFontMetrics>
#include <QPainter>

// Works out where a button's glyph and caption go and paints two decorations, a bevel and an
// embossed disabled glyph. The overload that takes an image and a string turns them into sizes and
// hands over to the one that takes sizes, which does the arithmetic relative to the client corner
// and shifts the results at the end. The two painting helpers stand apart from the layout, and
// nothing here keeps state between calls.
void CalcGlyphLayout(const QRect& Client, QPoint Offset, TButtonLayout Layout, int Spacing, int Margin,
                     QSize GlyphSize, QSize TextSize, QPoint& GlyphOrigin, QRect& CaptionRect)
{
    const QSize ClientSize = Client.size();
    const bool Horizontal = Layout == blGlyphLeft || Layout == blGlyphRight;
    QPoint TextPos;
    if (Horizontal) {
        // Adding 1 before halving puts an odd leftover pixel above: height 25 with a 16 high glyph
        // gives 5, not 4.
        GlyphOrigin.setY((ClientSize.height() - GlyphSize.height() + 1) / 2);
        TextPos.setY((ClientSize.height() - TextSize.height() + 1) / 2);
    } else {
        GlyphOrigin.setX((ClientSize.width() - GlyphSize.width() + 1) / 2);
        TextPos.setX((ClientSize.width() - TextSize.width() + 1) / 2);
    }
    // With one part missing there is no gap to share, so a Spacing of -1 becomes 0 too and a
    // Margin of -1 simply centres the other part.
    if (TextSize.width() == 0 || GlyphSize.width() == 0)
        Spacing = 0;
    // Everything below runs along the layout axis.
    const int Room = Horizontal ? ClientSize.width() : ClientSize.height();
    const int G = Horizontal ? GlyphSize.width() : GlyphSize.height();
    const int T = Horizontal ? TextSize.width() : TextSize.height();
    // Room 100, G 16 and T 30 leave 54, so margin and gap are 18 and a left glyph's caption starts
    // at 52.
    if (Margin == -1 && Spacing == -1) {
        Margin = (Room - (G + T)) / 3;
        Spacing = Margin;
    } else if (Margin == -1) {
        Margin = (Room - (G + Spacing + T) + 1) / 2;
    } else if (Spacing == -1) {
        // Centres the caption in what the glyph leaves: Room 100, Margin 10, G 16, T 30 give a gap
        // of 22 on both sides.
        Spacing = ((Room - Margin - G) - T) / 2;
    }
    switch (Layout) {
    case blGlyphLeft:
        GlyphOrigin.setX(Margin);
        TextPos.setX(Margin + G + Spacing);
        break;
    case blGlyphRight:
        // Measured back from the far edge, so the glyph must be placed before the caption.
        GlyphOrigin.setX(Room - Margin - G);
        TextPos.setX(GlyphOrigin.x() - Spacing - T);
        break;
    case blGlyphTop:
        GlyphOrigin.setY(Margin);
        TextPos.setY(Margin + G + Spacing);
        break;
    case blGlyphBottom:
        GlyphOrigin.setY(Room - Margin - G);
        TextPos.setY(GlyphOrigin.y() - Spacing - T);
        break;
    }
    const QPoint Shift = Client.topLeft() + Offset;
    GlyphOrigin += Shift;
    CaptionRect = TextSize.width() == 0 && TextSize.height() == 0
                      ? QRect()
                      : QRect(TextPos + Shift, TextSize);
}

void CalcGlyphLayout(const QRect& Client, QPoint Offset, TButtonLayout Layout, int Spacing, int Margin,
                     const QImage& Glyph, int NumGlyphs, const QString& Caption, const QFont& Font,
                     QPoint& GlyphOrigin, QRect& CaptionRect)
{
    // A strip 64 wide with 4 glyphs gives 16; a count below 1 is taken as 1.
    const QSize GlyphSize = Glyph.isNull() ? QSize(0, 0) : QSize(Glyph.width() / std::max(NumGlyphs, 1), Glyph.height());
    QSize TextSize(0, 0);
    if (!Caption.isEmpty())
        TextSize = QFontMetrics(Font).size(Qt::TextSingleLine | Qt::TextShowMnemonic, Caption);
    CalcGlyphLayout(Client, Offset, Layout, Spacing, Margin, GlyphSize, TextSize, GlyphOrigin, CaptionRect);
}

void DrawBevelFrame(QPainter& Canvas, const QRect& Rect, TColor TopColor, TColor BottomColor, int Width)
{
    Canvas.save();
    Canvas.setRenderHint(QPainter::Antialiasing, false);
    // Right and bottom as the last pixel inside.
    int L = Rect.left(), T = Rect.top(), R = Rect.left() + Rect.width() - 1, B = Rect.top() + Rect.height() - 1;
    for (int I = 0; I < Width; ++I) {
        Canvas.setPen(ColorToQColor(TopColor));
        Canvas.drawLine(L, B, L, T);
        Canvas.drawLine(L, T, R, T);
        Canvas.setPen(ColorToQColor(BottomColor));
        Canvas.drawLine(R, T, R, B);
        // Stops at L + 1 so that the bottom-left pixel keeps TopColor.
        Canvas.drawLine(R, B, L + 1, B);
        ++L, ++T, --R, --B;
    }
    Canvas.restore();
}

QImage CreateDisabledGlyph(const QImage& Bitmap, TColor MonoColor, TColor FaceColor, TColor HighlightColor,
                           TColor ShadowColor, bool WithHighlight)
{
    const QImage Source = Bitmap.convertToFormat(QImage::Format_RGB32);
    const QRgb Mono = ColorToQRgb(MonoColor) & 0xFFFFFF;
    QImage Out(Source.size(), QImage::Format_RGB32);
    Out.fill(ColorToQColor(FaceColor));
    // The bounds test lets the highlight ask for X - 1 and Y - 1 at the edges.
    auto Marked = [&](int X, int Y) {
        return X >= 0 && Y >= 0 && X < Source.width() && Y < Source.height() && (Source.pixel(X, Y) & 0xFFFFFF) == Mono;
    };
    const QRgb High = ColorToQRgb(HighlightColor), Shadow = ColorToQRgb(ShadowColor);
    for (int Y = 0; Y < Out.height(); ++Y)
        for (int X = 0; X < Out.width(); ++X) {
            // Shadow is tested first, so it wins where a marked pixel also lies diagonally below
            // another.
            if (Marked(X, Y))
                Out.setPixel(X, Y, Shadow);
            else if (WithHighlight && Marked(X - 1, Y - 1))
                Out.setPixel(X, Y, High);
        }
    return Out;
}
