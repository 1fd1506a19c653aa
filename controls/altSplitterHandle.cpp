// The collapsing splitter's bar: painting of the button with its arrows and grip, dragging with
// the MinSize limit, and clicks on the button.
#include "controls/altSplitter.h"
#include "platform/AppException.h"

#include <QMouseEvent>
#include <QPainter>

TaltSplitterHandle::TaltSplitterHandle(Qt::Orientation Orientation, TaltSplitter* Parent)
    : QSplitterHandle(Orientation, Parent)
{
    // Highlight and cursor must follow the pointer with no button held.
    setMouseTracking(true);
}

TaltSplitter* TaltSplitterHandle::Splitter() const { return static_cast<TaltSplitter*>(splitter()); }

int TaltSplitterHandle::Along(const QPoint& P) const
{
    return orientation() == Qt::Horizontal ? P.x() : P.y();
}

void TaltSplitterHandle::paintEvent(QPaintEvent*)
{
    QPainter P(this);
    P.fillRect(rect(), palette().color(QPalette::Window));
    TaltSplitter* S = Splitter();
    if (!S->ShowButton() || !isEnabled())
        return;
    // Setting an unchanged colour returns early, so this does not repaint endlessly; a changed one
    // schedules one more paint.
    if (S->AutoHighlightColor())
        S->SetButtonHighlightColor(TaltSplitter::AutoHighlight());
    const QRect BR = S->ButtonRect();
    if (BR.isEmpty())
        return;
    QImage B(BR.size(), QImage::Format_RGB32);
    {
        QPainter G(&B);
        G.setRenderHint(QPainter::Antialiasing, false);
        // GDI corners: right and bottom exclusive.
        int L = 0, T = 0, R = BR.width(), Bo = BR.height();
        G.setPen(ColorToQColor(0x00808080));
        G.setBrush(Qt::NoBrush);
        // drawRect covers one pixel more than its width and height, so a 7 by 100 button needs 6
        // and 99 to end on its last pixels.
        G.drawRect(0, 0, R - 1, Bo - 1);
        ++L, ++T, --R, --Bo;
        G.setPen(Qt::white);
        G.drawLine(L, Bo - 1, L, T);
        G.drawLine(L, T, R - 1, T);
        ++L, ++T;
        // The two-point QRect includes both corners, hence R - 1 and Bo - 1: a 7 by 100 button is
        // filled from 2,2 to 5,98.
        G.fillRect(QRect(QPoint(L, T), QPoint(R - 1, Bo - 1)),
                   ColorToQColor(FHighlighted ? S->ButtonHighlightColor() : S->ButtonColor()));

        G.setPen(ColorToQColor(S->ArrowColor()));
        G.setBrush(ColorToQColor(S->ArrowColor()));
        auto Triangle = [&G](QPoint A, QPoint B2, QPoint C) {
            const QPoint Pts[3] = {A, B2, C};
            G.drawPolygon(Pts, 3);
        };
        // The arrows point where the next click sends the bar.
        if (!S->Horizontal()) {
            // A top neighbour grows downward, so its arrows point down when it is collapsed and up
            // when it is open; alBottom reverses both.
            const bool Down = (S->Align() == alTop) == S->Minimized();
            if (S->ButtonWidth() > 13) {
                if (Down)
                    Triangle({L + 4, T + 1}, {L + 6, T + 3}, {L + 8, T + 1});
                else
                    Triangle({L + 4, T + 2}, {L + 6, T}, {L + 8, T + 2});
                L += 10;
            }
            if (S->ButtonWidth() > 24) {
                if (Down)
                    Triangle({R - 5, T + 1}, {R - 7, T + 3}, {R - 9, T + 1});
                else
                    Triangle({R - 5, T + 2}, {R - 7, T}, {R - 9, T + 2});
                R -= 10;
            }
        } else {
            const bool Right = (S->Align() == alLeft) == S->Minimized();
            if (S->ButtonWidth() > 13) {
                if (Right)
                    Triangle({L + 1, T + 4}, {L + 3, T + 6}, {L + 1, T + 8});
                else
                    Triangle({L + 2, T + 4}, {L, T + 6}, {L + 2, T + 8});
                // Moving T down by 10, and Bo up by 10 below, keeps the grip out of the arrows'
                // room.
                T += 10;
            }
            if (S->ButtonWidth() > 24) {
                if (Right)
                    Triangle({L + 1, Bo - 5}, {L + 3, Bo - 7}, {L + 1, Bo - 9});
                else
                    Triangle({L + 2, Bo - 5}, {L, Bo - 7}, {L + 2, Bo - 9});
                Bo -= 10;
            }
        }
        // The dotted grip between the arrows.
        if (B.width() > 2 && B.height() > 2) {
            const QRgb C1 = ColorToQRgb(S->TextureColor1()), C2 = ColorToQRgb(S->TextureColor2());
            auto Dot = [&B](int X, int Y, QRgb C) {
                // A button only 3 pixels across has no pixel at offset 3, so those dots are
                // dropped.
                if (B.rect().contains(X, Y))
                    B.setPixel(X, Y, C);
            };
            // The painter ends first because the dots are written straight into the image's
            // pixels.
            G.end();
            if (!S->Horizontal() && R - L >= 7) {
                for (int I = 0; I <= (R - L - 6) / 3; ++I) {
                    const int X = L + 3 * I + 3;
                    Dot(X, 2, C1);
                    Dot(X + 1, 3, C2);
                }
            } else if (S->Horizontal() && Bo - T >= 7) {
                for (int I = 0; I <= (Bo - T - 6) / 3; ++I) {
                    const int Y = T + 3 * I + 3;
                    Dot(2, Y, C1);
                    Dot(3, Y + 1, C2);
                }
            }
        }
    }
    P.drawImage(BR.topLeft(), B);
}

void TaltSplitterHandle::mousePressEvent(QMouseEvent* Event)
{
    // The base handler is not called here, nor in the move and release handlers: QSplitterHandle's
    // own dragging knows nothing of MinSize.
    if (Event->button() != Qt::LeftButton || !isEnabled())
        return;
    TaltSplitter* S = Splitter();
    const QPoint P = Event->position().toPoint();
    FButtonDown = S->ButtonHitTest(P.x(), P.y());
    if (FButtonDown) {
        FDownPos = Event->globalPosition().toPoint();
        FSizesAtPress = S->sizes();
    }
    // A press on the button prepares both a click and a drag; the release decides between them.
    if (S->AllowDrag()) {
        FDragging = true;
        FDragOffset = Along(P);
    }
}

void TaltSplitterHandle::mouseMoveEvent(QMouseEvent* Event)
{
    TaltSplitter* S = Splitter();
    const QPoint P = Event->position().toPoint();
    if (!S->AllowDrag()) {
        S->ButtonHitTest(P.x(), P.y());
        return;
    }
    if (FDragging && (Event->buttons() & Qt::LeftButton)) {
        // The neighbour's size follows the pointer, never below MinSize.
        const int Pos = Along(mapToParent(P)) - FDragOffset;
        const QList<int> Sizes = S->sizes();
        // Take sizes 200 and 393 and a 7 pixel bar held at offset 3. The pointer at 253 gives Pos
        // 250, so a left neighbour gets 250 and a right one 593 - 250 = 343.
        const int Total = Sizes.value(0) + Sizes.value(1);
        S->SizeControl(S->Align() == alLeft || S->Align() == alTop ? Pos : Total - Pos);
    }
    const bool Hit = S->ButtonHitTest(P.x(), P.y());
    if (Hit != FHighlighted) {
        FHighlighted = Hit;
        update();
    }
}

void TaltSplitterHandle::mouseReleaseEvent(QMouseEvent* Event)
{
    if (Event->button() != Qt::LeftButton)
        return;
    TaltSplitter* S = Splitter();
    const bool WasDragging = FDragging;
    FDragging = false;
    const QPoint P = Event->position().toPoint();
    const QPoint G = Event->globalPosition().toPoint();
    // OnMinimize and OnRestore run inside these calls and may throw.
    try {
        // Measured in global positions, since the bar itself moves during a drag. FDownPos counts
        // only when FButtonDown is set.
        const int Moved = S->Horizontal() ? std::abs(FDownPos.x() - G.x()) : std::abs(FDownPos.y() - G.y());
        if (FButtonDown && S->ButtonRect().contains(P) && Moved <= 5) {
            // A click: whatever the small drag did is undone before the toggle.
            FButtonDown = false;
            // Going back first also makes SetMinimized record the size before the press: 200, not
            // the 204 of a 4 pixel slip.
            S->setSizes(FSizesAtPress);
            S->SetMinimized(!S->Minimized());
        } else {
            FButtonDown = false;
            // A release off the button, or more than 5 pixels away, ends as a drag, which may
            // itself collapse the neighbour in DragEnded.
            if (S->AllowDrag() && WasDragging)
                S->DragEnded();
        }
    } catch (const std::exception& E) {
        ApplicationHandleException(E);
    }
    update();
}

void TaltSplitterHandle::enterEvent(QEnterEvent* Event)
{
    QSplitterHandle::enterEvent(Event);
    const QPoint P = Event->position().toPoint();
    const bool Hit = Splitter()->ButtonHitTest(P.x(), P.y());
    if (Hit != FHighlighted) {
        FHighlighted = Hit;
        update();
    }
}

void TaltSplitterHandle::leaveEvent(QEvent* Event)
{
    QSplitterHandle::leaveEvent(Event);
    if (FHighlighted) {
        FHighlighted = false;
        update();
    }
    // Once the pointer has left, a later release is no click; FDragging stays set, so a drag goes
    // on.
    FButtonDown = false;
}
