// Painting of the edit's button and its two glyphs.
#include "controls/SelEdit.h"

#include <QMouseEvent>
#include <QPainter>

void PaintEllipsesGlyph(QPainter& Canvas, const QRect& Client)
{
    const int Q = Client.width() / 4;
    const int R = Q > 3 ? Q / 4 : 1;
    int Y = Client.height() / 2;
    if (Y == 0)
        Y = 1;
    Canvas.save();
    Canvas.setRenderHint(QPainter::Antialiasing, false);
    Canvas.setPen(Qt::black);
    Canvas.setBrush(Qt::black);
    // The bounding box (x - r, y - r, x + r, y + r) with its right and bottom edges exclusive; the
    // outline of a rectangle covers one pixel more than its size, hence 2r - 1.
    for (int X : {Q + 1, 2 * Q + 1, 3 * Q + 1})
        Canvas.drawEllipse(QRect(X - R, Y - R, 2 * R - 1, 2 * R - 1));
    Canvas.restore();
}

void PaintDownArrowGlyph(QPainter& Canvas, const QRect& Client)
{
    const int W = Client.width() / 4;
    const int H = Client.height() / 3;
    Canvas.save();
    Canvas.setRenderHint(QPainter::Antialiasing, false);
    Canvas.setPen(Qt::black);
    Canvas.setBrush(Qt::black);
    const QPoint Corners[3] = {QPoint(W + 1, H + 1), QPoint(3 * W - 1, H + 1), QPoint(2 * W, 2 * H - 1)};
    Canvas.drawPolygon(Corners, 3);
    Canvas.restore();
}

TSubButton::TSubButton(QWidget* Parent) : QAbstractButton(Parent)
{
    setCursor(Qt::ArrowCursor);
}

void TSubButton::SetPressed(bool Value)
{
    if (FPressed == Value)
        return;
    FPressed = Value;
    update();
}

void TSubButton::mousePressEvent(QMouseEvent* Event)
{
    QAbstractButton::mousePressEvent(Event);
    if (Event->button() == Qt::LeftButton)
        SetPressed(true);
}

void TSubButton::mouseReleaseEvent(QMouseEvent* Event)
{
    QAbstractButton::mouseReleaseEvent(Event);
    if (Event->button() == Qt::LeftButton)
        SetPressed(false);
}

void TSubButton::paintEvent(QPaintEvent*)
{
    QPainter P(this);
    const int W = width(), H = height();
    const QRect R(0, 0, W, H);
    P.fillRect(R, ColorToQColor(clBtnFace));
    if (FPressed) {
        P.setPen(ColorToQColor(clBtnShadow));
        P.setBrush(ColorToQColor(clBtnFace));
        P.drawRect(R.adjusted(0, 0, -1, -1));
    } else {
        // The speed button's raised edge: dark right and bottom, light top and left.
        P.setPen(ColorToQColor(cl3DDkShadow));
        P.drawLine(W - 1, 0, W - 1, H - 1);
        P.drawLine(0, H - 1, W - 1, H - 1);
        P.setPen(ColorToQColor(clBtnShadow));
        P.drawLine(W - 2, 1, W - 2, H - 2);
        P.drawLine(1, H - 2, W - 2, H - 2);
        P.setPen(ColorToQColor(clBtnFace));
        P.drawPolyline(QPolygon({QPoint(0, H - 2), QPoint(0, 0), QPoint(W - 1, 0)}));
        P.setPen(Qt::white);
        P.drawPolyline(QPolygon({QPoint(1, H - 3), QPoint(1, 1), QPoint(W - 2, 1)}));
    }
    if (GlyphPainter)
        GlyphPainter(P, R);
}
