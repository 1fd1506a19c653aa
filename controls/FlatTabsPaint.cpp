// Painting of the tab strip: the strip is drawn off screen, tab by tab, and copied into the
// widget. Tabs on the side and bottom edges are drawn horizontally and turned.
#include "controls/FlatTabs.h"

#include "RUV/RuvImages.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPaintEvent>

namespace {

QColor Qc(TColor Color)
{
    return ColorToQColor(Color);
}

// Draws Image onto the painter with every pixel of Key left out.
void DrawTransparent(QPainter& P, int X, int Y, const QImage& Image, QRgb Key)
{
    QImage A = Image.convertToFormat(QImage::Format_ARGB32);
    Key |= 0xFF000000u;
    for (int Row = 0; Row < A.height(); ++Row) {
        auto* Line = reinterpret_cast<QRgb*>(A.scanLine(Row));
        for (int Col = 0; Col < A.width(); ++Col)
            if ((Line[Col] | 0xFF000000u) == Key)
                Line[Col] = 0;
    }
    P.drawImage(X, Y, A);
}

}  // namespace

// The line a flat active tab is outlined with: along the page edge, around the tab and on to the
// end of the strip, in strip coordinates.
struct TCustomFlatTabControl::Outline {
    std::array<QPoint, 6> P;
};

// A tab drawn horizontally before it is turned: its image, the rectangle its image and caption
// go into, and the caption's colour.
struct TCustomFlatTabControl::TabFace {
    QImage Image;
    TRect ContentRect;
    QColor FontColor;
};

void TCustomFlatTabControl::paintEvent(QPaintEvent* Event)
{
    if (FTabs->UpdateDepth() > 0 || Event->rect().isEmpty())
        return;
    QPainter Canvas(this);
    const int T = FLayout.StripThickness();
    const int M = MarginRight();
    const QSize StripSize = FLayout.IsHorizontal() ? QSize(width() - M, T) : QSize(T, height() - M);
    if (M > 0)
        PaintMargin(Canvas);
    if (StripSize.width() <= 0 || StripSize.height() <= 0)
        return;
    Canvas.drawImage(StripOrigin(StripSize), PaintStrip(StripSize));
}

void TCustomFlatTabControl::PaintMargin(QPainter& Canvas) const
{
    const int T = FLayout.StripThickness();
    const int W = width(), H = height(), M = MarginRight();
    QRect Margin;
    switch (TabPosition()) {
    case tpTop: Margin = QRect(W - M, 0, M, T); break;
    case tpBottom: Margin = QRect(W - M, H - T, M, T); break;
    case tpLeft: Margin = QRect(0, H - M, T, M); break;
    case tpRight: Margin = QRect(W - T, H - M, T, M); break;
    }
    Canvas.fillRect(Margin, Qc(FColors->ControlAreaColor()));
}

QPoint TCustomFlatTabControl::StripOrigin(const QSize& StripSize) const
{
    if (TabPosition() == tpRight)
        return QPoint(width() - StripSize.width(), 0);
    if (TabPosition() == tpBottom)
        return QPoint(0, height() - StripSize.height());
    return QPoint(0, 0);
}

QImage TCustomFlatTabControl::PaintStrip(const QSize& StripSize)
{
    QImage Strip(StripSize, QImage::Format_RGB32);
    Strip.fill(Qc(FColors->BackgroundColor()));
    QPainter SP(&Strip);
    SP.setFont(font());
    // The active tab is painted last, over its neighbours.
    std::optional<Outline> Line;
    if (FTabHeight >= 0) {
        for (int I = GetTabCount() - 1; I >= 0; --I)
            if (I != FActiveIndex)
                PaintTab(SP, I, StripSize, Line);
        if (FActiveIndex >= 0 && FActiveIndex < GetTabCount())
            PaintTab(SP, FActiveIndex, StripSize, Line);
    }
    if (FActiveIndex >= 0 && FDrawStyle == dsOfficeXP && Line) {
        SP.setPen(QPen(Qc(FColors->BorderColor()), 0));
        SP.drawPolyline(Line->P.data(), int(Line->P.size()));
    }
    return Strip;
}

void TCustomFlatTabControl::PaintTab(QPainter& Strip, int Index, const QSize& StripSize,
                                     std::optional<Outline>& Line)
{
    const std::optional<TRect> Found = FindTabRect(Index);
    if (!Found)
        return;
    const TRect R = *Found;
    const bool Active = Index == FActiveIndex;
    const bool Skinned = Active && FDrawStyle == dsWinXP;

    // Prepared before the visibility test, so a scrolled-out active tab still has its line along
    // the page edge.
    if (Active && FDrawStyle == dsOfficeXP)
        Line = FlatOutline(R, StripSize);
    if (!MultiLine() && ScrolledOut(R))
        return;

    const int TW = FLayout.IsHorizontal() ? R.Width() : R.Height();
    const int TH = FLayout.IsHorizontal() ? R.Height() : R.Width();
    if (TW <= 0 || TH <= 0)
        return;
    // Every tab is drawn leaving out the skin's corner colour, so that the skin's corners show
    // the strip behind them. A tab colour equal to that colour (magenta with the default skin)
    // therefore turns that tab see-through; themes avoid it.
    const QRgb Key = FActiveTabSkin.pixel(0, 0);
    TabFace Face = PaintTabFace(Active, TW, TH, Key);
    PaintTabContent(Face.Image, Index, Face.ContentRect, Face.FontColor);
    const QImage Tab = TurnTab(Face.Image);
    const QPoint At = TabOrigin(R, StripSize, Skinned);
    DrawTransparent(Strip, At.x(), At.y(), Tab, Key);
}

TCustomFlatTabControl::Outline TCustomFlatTabControl::FlatOutline(const TRect& R, const QSize& StripSize) const
{
    const TFlatTabPosition Pos = TabPosition();
    const bool Horz = FLayout.IsHorizontal();
    int L = R.Left, Tp = R.Top, Rt = R.Right, B = R.Bottom;
    if (Pos == tpRight) {
        L += StripSize.width() - width();
        Rt += StripSize.width() - width();
    } else if (Pos == tpBottom) {
        Tp += StripSize.height() - height();
        B += StripSize.height() - height();
    }
    const int E = (Horz ? width() : height()) - MarginRight();
    Outline O;
    switch (Pos) {
    case tpTop:
        O.P = {QPoint(0, B - 1), QPoint(L - 1, B - 1), QPoint(L - 1, Tp - 1), QPoint(Rt, Tp - 1),
               QPoint(Rt, B - 1), QPoint(E, B - 1)};
        break;
    case tpBottom:
        O.P = {QPoint(0, Tp), QPoint(L - 1, Tp), QPoint(L - 1, B), QPoint(Rt, B), QPoint(Rt, Tp),
               QPoint(E, Tp)};
        break;
    case tpLeft:
        O.P = {QPoint(Rt - 1, 0), QPoint(Rt - 1, Tp - 1), QPoint(L - 1, Tp - 1), QPoint(L - 1, B),
               QPoint(Rt - 1, B), QPoint(Rt - 1, E)};
        break;
    case tpRight:
        O.P = {QPoint(L, 0), QPoint(L, Tp - 1), QPoint(Rt, Tp - 1), QPoint(Rt, B), QPoint(L, B),
               QPoint(L, E)};
        break;
    }
    // The scroll moves the tab and the line's start; the line's end stays at the strip's end.
    if (FOffset != 0)
        for (int K = 0; K < 5; ++K)
            O.P[K] -= Horz ? QPoint(FOffset, 0) : QPoint(0, FOffset);
    return O;
}

bool TCustomFlatTabControl::ScrolledOut(const TRect& R) const
{
    TRect V = R;
    if (FLayout.IsHorizontal()) {
        V.Offset(-FOffset, 0);
        return V.Right < 0 || V.Left > width();
    }
    V.Offset(0, -FOffset);
    return V.Bottom < 0 || V.Top > height();
}

TCustomFlatTabControl::TabFace TCustomFlatTabControl::PaintTabFace(bool Active, int TW, int TH, QRgb Key) const
{
    TabFace Face;
    Face.ContentRect = TRect(0, 0, TW, TH);
    if (Active && FDrawStyle == dsWinXP) {
        // The skin stands 3 pixels out towards the outer edge; on the bottom edge it is turned.
        Face.FontColor = Qc(FColors->ActiveFontColor());
        Face.Image = QImage(TW, TH + 3, QImage::Format_RGB32);
        Face.Image.fill(Key);
        PaintSkin(Face.Image);
        if (TabPosition() == tpBottom)
            Face.Image = RotateBitmap(180, Face.Image);
        else
            Face.ContentRect.Offset(0, 3);
    } else if (Active) {
        Face.FontColor = Qc(FColors->ActiveFontColor());
        Face.Image = QImage(TW, TH, QImage::Format_RGB32);
        Face.Image.fill(Qc(FColors->ActiveTabColor()));
    } else {
        // An inactive tab is divided from the next by a short line on its far side.
        Face.FontColor = Qc(FColors->InactiveFontColor());
        Face.Image = QImage(TW, TH, QImage::Format_RGB32);
        Face.Image.fill(Qc(FColors->InactiveTabColor()));
        const int X = TabPosition() == tpLeft ? 0 : TW - 1;
        if (TH - 4 > 4) {
            QPainter TP(&Face.Image);
            TP.setPen(QPen(Qc(FColors->BorderColor()), 0));
            TP.drawLine(X, 4, X, TH - 5);
        }
    }
    return Face;
}

void TCustomFlatTabControl::PaintTabContent(QImage& Tab, int Index, const TRect& TabRect,
                                            const QColor& FontColor)
{
    QPainter TP(&Tab);
    TP.setFont(font());
    TP.setPen(FontColor);
    TP.setBackgroundMode(Qt::TransparentMode);
    TP.setBrush(Qt::NoBrush);
    if (OnDrawTab) {
        OnDrawTab(this, &TP, Index, TabRect);
        return;
    }
    TRect C = TabRect;
    C.Top += 2;
    C.Left += 4;
    if (FImages) {
        const int ImageIndex = GetImageIndex(Index);
        if (ImageIndex >= 0 && ImageIndex < FImages->Count())
            FImages->Draw(TP, C.Left, C.Top + (C.Height() - FImages->Height()) / 2, ImageIndex, true);
        C.Left += FImages->Width() + 4;
    }
    C.Right -= 4;
    if (C.Width() > 0) {
        const QString Text = QFontMetrics(font()).elidedText(FTabs->Strings(Index), Qt::ElideRight,
                                                             C.Width(), Qt::TextShowMnemonic);
        TP.drawText(C.ToQRect(), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine | Qt::TextShowMnemonic,
                    Text);
    }
}

QImage TCustomFlatTabControl::TurnTab(const QImage& Tab) const
{
    if (TabPosition() == tpLeft)
        return RotateBitmap(90, Tab);
    if (TabPosition() == tpRight)
        return RotateBitmap(270, Tab);
    return Tab;
}

QPoint TCustomFlatTabControl::TabOrigin(const TRect& R, const QSize& StripSize, bool Skinned) const
{
    const TFlatTabPosition Pos = TabPosition();
    TRect P = R;
    if (Pos == tpRight)
        P.Offset(StripSize.width() - width(), 0);
    else if (Pos == tpBottom)
        P.Offset(0, StripSize.height() - height());
    if (Skinned) {
        if (Pos == tpTop)
            P.Top -= 3;
        else if (Pos == tpLeft)
            P.Left -= 3;
    }
    if (!MultiLine()) {
        if (FLayout.IsHorizontal())
            P.Left -= FOffset;
        else
            P.Top -= FOffset;
    }
    return QPoint(P.Left, P.Top);
}

void TCustomFlatTabControl::PaintSkin(QImage& Tab) const
{
    const QImage& Skin = FActiveTabSkin;
    const int SW = Skin.width(), SH = Skin.height();
    const int MW = SW - 8;
    const int W = Tab.width(), H = Tab.height();
    QPainter P(&Tab);
    auto Band = [&](int Y, int SrcY, int SrcH) {
        P.drawImage(QPoint(0, Y), Skin, QRect(0, SrcY, 4, SrcH));
        for (int X = 4; X < W - 4; X += MW)
            P.drawImage(QPoint(X, Y), Skin, QRect(4, SrcY, MW, SrcH));
        P.drawImage(QPoint(W - 4, Y), Skin, QRect(SW - 4, SrcY, 4, SrcH));
    };
    Band(0, 0, SH);
    for (int K = 6; K <= H; K += SH - 6)
        Band(K, 6, SH - 6);
}
