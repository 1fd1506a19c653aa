#pragma once
// The trail of a mouse gesture, drawn on a transparent widget laid over the page area. The
// page under it is never repainted for the trail: each new segment updates only its own
// rectangle of the overlay, and mouse input passes through to the widgets below.

#include <QPolygon>
#include <QWidget>

class TGestureTrail : public QWidget {
    Q_OBJECT
public:
    explicit TGestureTrail(QWidget* Over);
    // Starts a trail at a point on the screen (the overlay covers Over from now on).
    void Begin(const QPoint& Global);
    void Extend(const QPoint& Global);
    void End();
    const QPolygon& Points() const { return FPoints; }

protected:
    void paintEvent(QPaintEvent* Event) override;

private:
    QWidget* FOver;
    QPolygon FPoints;
};
