#pragma once
// A panel that, while it floats (not placed by its parent's layout), is resized by the user from
// one chosen edge: a strip of Sensitive pixels along that edge shows a resize cursor and drags
// the edge. The rest of the panel behaves as its client area.

#include <QFrame>

enum TaltPanelDirection { pdLeft, pdTop, pdRight, pdBottom };

class TaltPanel : public QFrame {
    Q_OBJECT
public:
    explicit TaltPanel(QWidget* Parent = nullptr);

    TaltPanelDirection Direction() const { return FDirection; }
    void SetDirection(TaltPanelDirection Value) { FDirection = Value; }
    int Sensitive() const { return FSensitive; }
    void SetSensitive(int Value) { FSensitive = Value; }
    // An aligned panel is a plain panel: no sizing strip.
    bool Aligned() const { return FAligned; }
    void SetAligned(bool Value);

    // Whether the point (panel coordinates) lies in the sizing strip.
    bool InSizingStrip(const QPoint& P) const;

protected:
    void mousePressEvent(QMouseEvent* Event) override;
    void mouseMoveEvent(QMouseEvent* Event) override;
    void mouseReleaseEvent(QMouseEvent* Event) override;

private:
    TaltPanelDirection FDirection = pdRight;
    int FSensitive = 7;
    bool FAligned = false;
    bool FSizing = false;
    QPoint FStart;
    QRect FStartGeometry;
};
