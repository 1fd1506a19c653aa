// Painting of the flat speed button: background and border by state, the glyph of the state,
// the caption (embossed when disabled).
#include "controls/FlatSpdBtns.h"

#include <QBitmap>
#include <QPainter>

namespace {

// The image of the strip for the state: (first image, last image), the last one reaching to the
// strip's end.
std::pair<int, bool> GlyphIndex(int NumGlyphs, TButtonState State)
{
    switch (NumGlyphs) {
    case 2: return {State == bsDisabled ? 1 : 0, State == bsDisabled};
    case 3:
        if (State == bsDisabled)
            return {1, false};
        return State == bsDown || State == bsExclusive ? std::pair{2, true} : std::pair{0, false};
    case 4:
        switch (State) {
        case bsDisabled: return {1, false};
        case bsDown: return {2, false};
        case bsExclusive: return {3, true};
        default: return {0, false};
        }
    default: return {0, true};
    }
}

}  // namespace

void TFlatSpeedButton::paintEvent(QPaintEvent*)
{
    QPainter P(this);
    P.setFont(font());
    const QRect Client = rect();
    // A glyph with transparency of its own has no mask colour: it is drawn as it is, and laid on
    // white, which then stands for what it leaves uncovered, to be greyed.
    const bool OwnAlpha = FGlyphOwnAlpha;
    const QRgb Mask = FGlyph.isNull() ? 0 : OwnAlpha ? qRgb(255, 255, 255) : FGlyph.pixel(0, FGlyph.height() - 1);
    const QPoint Offset = FState == bsDown || FState == bsExclusive ? QPoint(1, 1) : QPoint(0, 0);
    CalcGlyphLayout(Client, Offset, FLayout, FSpacing, FMargin, FGlyph, FNumGlyphs, FCaption, font(),
                    FGlyphOrigin, FCaptionRect);

    if (isEnabled()) {
        if (FState == bsDisabled)
            FState = FDown && FGroupIndex != 0 ? bsExclusive : bsUp;
    } else {
        FState = bsDisabled;
        FHeldDown = false;
    }

    TColor Fill = clNone;
    if (FTransparentMode == tmNotFocused && FHotTracked) {
        const TColor ByState[4] = {ColorFocused(), Color(), ColorDown(), ColorFocused()};
        Fill = ByState[FState];
    } else if (FTransparentMode == tmNone) {
        switch (FState) {
        case bsUp: Fill = FHotTracked ? ColorFocused() : Color(); break;
        case bsDisabled: Fill = Color(); break;
        case bsDown: Fill = ColorDown(); break;
        case bsExclusive: Fill = FHotTracked ? ColorFocused() : ColorDown(); break;
        }
    }
    if (Fill != clNone)
        P.fillRect(Client, ColorToQColor(Fill));

    if (FState == bsDisabled || (FState == bsUp && FHotTracked))
        DrawBevelFrame(P, Client, ColorBorder(), ColorBorder(), 1);
    else if (FState == bsDown || FState == bsExclusive)
        DrawBevelFrame(P, Client, ColorShadow(), ColorHighLight(), 1);

    if (!FGlyph.isNull()) {
        const int W = FGlyph.width() / FNumGlyphs, H = FGlyph.height();
        const auto [Index, ToEnd] = GlyphIndex(FNumGlyphs, FState);
        const int Left = Index * W;
        const QRect Cell(Left, 0, std::min(ToEnd ? FGlyph.width() - Left : W, W), H);
        const bool Greyed = FNumGlyphs == 1 && FState == bsDisabled;
        if (OwnAlpha && !Greyed) {
            P.drawImage(FGlyphOrigin, FGlyph, Cell);
        } else {
            QImage Image(W, H, QImage::Format_RGB32);
            Image.fill(QColor::fromRgb(Mask));
            {
                QPainter G(&Image);
                G.drawImage(QPoint(0, 0), FGlyph, Cell);
            }
            QRgb Transparent = Mask;
            if (Greyed) {
                Image = CreateDisabledGlyph(Image, clBlack, clBtnFace, clBtnHighlight, clBtnShadow, true);
                // What the glyph left uncovered has become the face colour.
                Transparent = OwnAlpha ? ColorToQRgb(clBtnFace) : Image.pixel(0, H - 1);
            }
            QPixmap Pix = QPixmap::fromImage(Image);
            Pix.setMask(QBitmap::fromImage(Image.createMaskFromColor(Transparent, Qt::MaskInColor)));
            P.drawPixmap(FGlyphOrigin, Pix);
        }
    }

    if (!FCaption.isEmpty()) {
        const int Flags = Qt::AlignCenter | Qt::TextSingleLine | Qt::TextShowMnemonic;
        if (FState == bsDisabled) {
            P.setPen(ColorToQColor(clBtnHighlight));
            P.drawText(FCaptionRect.translated(1, 1), Flags, FCaption);
            P.setPen(ColorToQColor(clBtnShadow));
        } else {
            P.setPen(palette().color(QPalette::ButtonText));
        }
        P.drawText(FCaptionRect, Flags, FCaption);
    }
}
