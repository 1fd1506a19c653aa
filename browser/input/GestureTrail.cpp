/*
 * Collects the points of a stroke in the coordinates of the covered widget and draws them as one
 * line. Begin empties the list and shows the overlay, Extend adds points while it is visible, and
 * End empties and hides it again.
 */
#include "browser/input/GestureTrail.h"

#include <QPaintEvent>
#include <QPainter>

namespace {

constexpr int PenWidth = 3;
// A trail of a long gesture keeps its last points only; the overlay never grows without end.
constexpr int MaxPoints = 4096;

}  // namespace

TGestureTrail::TGestureTrail(QWidget* Over) : QWidget(Over), FOver(Over)
{
    setObjectName(QStringLiteral("GestureTrail"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::NoFocus);
    hide();
}

void TGestureTrail::Begin(const QPoint& Global)
{
    FPoints.clear();
    FPoints.append(FOver->mapFromGlobal(Global));
    // The overlay covers FOver exactly, so points mapped to FOver need no shift when drawn. The
    // size is taken anew at each Begin.
    setGeometry(FOver->rect());
    raise();
    show();
}

void TGestureTrail::Extend(const QPoint& Global)
{
    if (!isVisible())
        return;
    const QPoint P = FOver->mapFromGlobal(Global);
    if (!FPoints.isEmpty() && FPoints.last() == P)
        return;
    // At 4096 points the oldest 2048 go at once, so the costly shift is rare.
    if (FPoints.size() >= MaxPoints)
        FPoints.remove(0, MaxPoints / 2);
    const QPoint From = FPoints.isEmpty() ? P : FPoints.last();
    FPoints.append(P);
    // Widened by the pen width, because the line is painted beyond its points.
    update(QRect(From, P).normalized().adjusted(-PenWidth, -PenWidth, PenWidth, PenWidth));
}

void TGestureTrail::End()
{
    FPoints.clear();
    hide();
}

void TGestureTrail::paintEvent(QPaintEvent* Event)
{
    if (FPoints.size() < 2)
        return;
    QPainter P(this);
    P.setClipRect(Event->rect());
    P.setRenderHint(QPainter::Antialiasing);
    P.setPen(QPen(QColor(0, 0, 255, 200), PenWidth, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    P.drawPolyline(FPoints);
}
