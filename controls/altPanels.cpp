// Edge sizing of the floating panel.
#include "controls/altPanels.h"

#include <QMouseEvent>

TaltPanel::TaltPanel(QWidget* Parent) : QFrame(Parent)
{
    // Without tracking, moves arrive only while a button is held, so the resize cursor could not
    // appear on mere hovering.
    setMouseTracking(true);
}

void TaltPanel::SetAligned(bool Value)
{
    FAligned = Value;
    if (Value)
        unsetCursor();
}

bool TaltPanel::InSizingStrip(const QPoint& P) const
{
    if (FAligned || !rect().contains(P))
        return false;
    switch (FDirection) {
    case pdLeft: return P.x() < FSensitive;
    case pdTop: return P.y() < FSensitive;
    // The strip counts inward: in a panel 100 pixels wide with FSensitive 7 it covers x 93 to 99.
    case pdRight: return P.x() >= width() - FSensitive;
    case pdBottom: return P.y() >= height() - FSensitive;
    }
    return false;
}

void TaltPanel::mousePressEvent(QMouseEvent* Event)
{
    if (Event->button() == Qt::LeftButton && InSizingStrip(Event->position().toPoint())) {
        FSizing = true;
        // Global coordinates stay valid while a left or top drag moves the panel itself under the
        // pointer.
        FStart = Event->globalPosition().toPoint();
        FStartGeometry = geometry();
        Event->accept();
        return;
    }
    // Outside the strip the panel is client area: the usual handling.
    QFrame::mousePressEvent(Event);
}

void TaltPanel::mouseMoveEvent(QMouseEvent* Event)
{
    if (FSizing) {
        const QPoint D = Event->globalPosition().toPoint() - FStart;
        // Each step starts from the geometry at the press, so clamping does not accumulate. The
        // clamps leave at least one pixel: left 10, right 109 and a drag of 150 give left 109.
        QRect G = FStartGeometry;
        switch (FDirection) {
        case pdLeft: G.setLeft(std::min(G.left() + D.x(), G.right())); break;
        case pdTop: G.setTop(std::min(G.top() + D.y(), G.bottom())); break;
        case pdRight: G.setRight(std::max(G.right() + D.x(), G.left())); break;
        case pdBottom: G.setBottom(std::max(G.bottom() + D.y(), G.top())); break;
        }
        setGeometry(G);
        return;
    }
    if (InSizingStrip(Event->position().toPoint()))
        setCursor(FDirection == pdLeft || FDirection == pdRight ? Qt::SizeHorCursor : Qt::SizeVerCursor);
    else
        unsetCursor();
    QFrame::mouseMoveEvent(Event);
}

void TaltPanel::mouseReleaseEvent(QMouseEvent* Event)
{
    if (FSizing && Event->button() == Qt::LeftButton) {
        FSizing = false;
        return;
    }
    QFrame::mouseReleaseEvent(Event);
}
