// The collapsing splitter's state: neighbour, sizes, collapse and restore, button geometry.
#include "controls/altSplitter.h"

#include <QChildEvent>
#include <QCursor>

namespace {

// MulDiv of the platform: A * B / C rounded half away from zero.
int MulDiv(int A, int B, int C)
{
    if (C == 0)
        return -1;
    // Widening before the multiplication keeps the product from overflowing int.
    const int64_t P = int64_t(A) * B;
    // Works on magnitudes and adds half the divisor before truncating: 180 * -10 / 255 becomes
    // (3600 + 255) / 510 = 7, and the sign is put back as -7.
    const int64_t Q = (std::llabs(P) * 2 + std::llabs(C)) / (2 * std::llabs(int64_t(C)));
    return int((P < 0) != (C < 0) ? -Q : Q);
}

}  // namespace

TaltSplitter::TaltSplitter(TSplitterAlign Align, QWidget* Parent)
    : QSplitter(Align == alLeft || Align == alRight ? Qt::Horizontal : Qt::Vertical, Parent), FAlign(Align)
{
    setHandleWidth(7);
    // Keeps QSplitter from collapsing a child to zero; collapsing here means shrinking to MinSize.
    setChildrenCollapsible(false);
    setOpaqueResize(true);
}

QSplitterHandle* TaltSplitter::createHandle()
{
    // Handle() casts to this type without a check, so the splitter's handles must be created as
    // this type.
    return new TaltSplitterHandle(orientation(), this);
}

TaltSplitterHandle* TaltSplitter::Handle() const
{
    // Handle 0 belongs to the first widget and is kept hidden by QSplitter; handle 1 is the bar
    // between the two.
    return count() >= 2 ? static_cast<TaltSplitterHandle*>(handle(1)) : nullptr;
}

QWidget* TaltSplitter::FindControl() const
{
    if (count() < 2)
        return nullptr;
    return FAlign == alLeft || FAlign == alTop ? widget(0) : widget(1);
}

int TaltSplitter::ControlSize() const
{
    if (FindControl() == nullptr)
        return 0;
    const QList<int> S = sizes();
    return FAlign == alLeft || FAlign == alTop ? S.value(0) : S.value(1);
}

void TaltSplitter::SizeControl(int NewSize)
{
    if (FindControl() == nullptr)
        return;
    QList<int> S = sizes();
    // Total leaves out the bar. With 20 pixels in total and MinSize 30 the lower bound drops to
    // 20, since std::clamp needs a lower bound no greater than the upper one.
    const int Total = S.value(0) + S.value(1);
    // The limits of the bar: never below MinSize, never more than there is.
    const int N = std::clamp(NewSize, std::min(FMinSize, Total), Total);
    if (FAlign == alLeft || FAlign == alTop) {
        S[0] = N;
        S[1] = Total - N;
    } else {
        S[1] = N;
        S[0] = Total - N;
    }
    setSizes(S);
    Repaint();
}

void TaltSplitter::SetMinimized(bool Value)
{
    if (FMinimized == Value)
        return;
    if (FLoading) {
        FMinimized = Value;
        return;
    }
    if (FindControl() == nullptr)
        return;
    if (Value) {
        // Must be read before shrinking, or a later restore would give back only the collapsed
        // size.
        FRestorePos = ControlSize();
        // Far below the lower limit, so SizeControl clamps it to MinSize.
        SizeControl(-3000);
        // The flag changes before the callback, so a listener already sees the new state.
        FMinimized = true;
        DoMinimize();
    } else {
        SizeControl(FRestorePos);
        FMinimized = false;
        DoRestore();
    }
    Repaint();
}

void TaltSplitter::DoMinimize()
{
    if (OnMinimize)
        OnMinimize(this);
}

void TaltSplitter::DoRestore()
{
    if (OnRestore)
        OnRestore(this);
}

void TaltSplitter::DragEnded()
{
    if (FindControl() == nullptr)
        return;
    const bool Was = FMinimized;
    // Reaching MinSize by dragging counts as collapsed: with MinSize 30, 30 pixels collapse and 31
    // become the new RestorePos. A collapsing drag leaves RestorePos at its earlier value.
    FMinimized = FMinSize >= ControlSize();
    if (FMinimized) {
        SizeControl(FMinSize);
        if (!Was)
            DoMinimize();
    } else {
        FRestorePos = ControlSize();
        if (Was)
            DoRestore();
    }
    Repaint();
    // The bar's own drag sets the sizes directly: the listeners of a moved splitter learn of it
    // here, once the drag is over.
    if (count() >= 2) {
        const QPoint At = handle(1)->pos();
        Q_EMIT splitterMoved(Horizontal() ? At.x() : At.y(), 1);
    }
}

void TaltSplitter::SetLoading(bool Value)
{
    FLoading = Value;
    if (!Value)
        KnowRestorePos();
}

void TaltSplitter::KnowRestorePos()
{
    // Negative means not yet known. Sizes read before the splitter is shown need not match its
    // layout, so only a visible one is recorded.
    if (FRestorePos < 0 && FindControl() != nullptr && isVisible())
        FRestorePos = ControlSize();
}

void TaltSplitter::resizeEvent(QResizeEvent* Event)
{
    // The base class lays out the new sizes first; KnowRestorePos then reads them.
    QSplitter::resizeEvent(Event);
    KnowRestorePos();
}

void TaltSplitter::childEvent(QChildEvent* Event)
{
    QSplitter::childEvent(Event);
    if (Event->type() == QEvent::ChildAdded || Event->type() == QEvent::ChildRemoved)
        Repaint();
}

void TaltSplitter::Repaint()
{
    if (TaltSplitterHandle* H = Handle())
        H->update();
}

void TaltSplitter::SetColour(TColor& Field, TColor Value)
{
    if (Field == Value)
        return;
    Field = Value;
    if (FShowButton)
        Repaint();
}

void TaltSplitter::SetAllowDrag(bool Value)
{
    if (FAllowDrag == Value)
        return;
    FAllowDrag = Value;
    if (TaltSplitterHandle* H = Handle()) {
        // Tests the pointer's present place at once; otherwise the old cursor would stay until the
        // next mouse move.
        const QPoint P = H->mapFromGlobal(QCursor::pos());
        ButtonHitTest(P.x(), P.y());
    }
}

void TaltSplitter::SetAutoHighlightColor(bool Value)
{
    if (FAutoHighlightColor == Value)
        return;
    FAutoHighlightColor = Value;
    // Switching off gives the default highlight colour, not one set earlier.
    FButtonHighlightColor = Value ? AutoHighlight() : 0x00FFCFCF;
    if (FShowButton)
        Repaint();
}

void TaltSplitter::SetButtonWidth(int Value)
{
    if (FButtonWidth == Value)
        return;
    if (FButtonWidthType == btwPercentage && Value > 100)
        Value = 100;
    FButtonWidth = std::max(Value, 0);
    if (FShowButton)
        Repaint();
}

void TaltSplitter::SetButtonWidthType(TButtonWidthType Value)
{
    if (FButtonWidthType == Value)
        return;
    FButtonWidthType = Value;
    if (Value == btwPercentage && FButtonWidth > 100)
        FButtonWidth = 100;
    if (FShowButton)
        Repaint();
}

void TaltSplitter::SetBeveled(bool Value)
{
    FBeveled = Value;
    Repaint();
}

void TaltSplitter::SetShowButton(bool Value)
{
    if (FShowButton == Value)
        return;
    FShowButton = Value;
    Repaint();
}

TColor TaltSplitter::AutoHighlight()
{
    const TColor A = ColorToRGB(clActiveCaption), F = ColorToRGB(clBtnFace);
    TColor Result = 0;
    for (int Shift : {0, 8, 16}) {
        const int CA = int((A >> Shift) & 0xFF), CF = int((F >> Shift) & 0xFF);
        // Moves each channel 180/255 of the way from the caption to the button face: 0 and 240
        // give 169.
        Result |= TColor((CA + MulDiv(180, CF - CA, 255)) & 0xFF) << Shift;
    }
    return Result;
}

QRect TaltSplitter::ButtonRect() const
{
    const TaltSplitterHandle* H = Handle();
    if (H == nullptr || !FShowButton)
        return QRect();
    const QRect Client = H->rect();
    const int L = Horizontal() ? Client.height() : Client.width();
    const int B = FButtonWidthType == btwPercentage ? MulDiv(L, FButtonWidth, 100) : FButtonWidth;
    if (B <= 0)
        return QRect();
    // A 300 pixel bar with 50 percent gives a 150 pixel button starting at 75. A button longer
    // than the bar gets a negative start, -10 for 100 on 80, and the intersection cuts it to the
    // bar.
    const int Start = (L - B) / 2;
    QRect R = Horizontal() ? QRect(0, Start, Client.width(), B) : QRect(Start, 0, B, Client.height());
    R = R.intersected(Client);
    if (FBeveled)
        R = Horizontal() ? R.adjusted(3, 0, -3, 0) : R.adjusted(0, 3, 0, -3);
    return R;
}

bool TaltSplitter::ButtonHitTest(int X, int Y)
{
    const QRect R = ButtonRect();
    const bool Inside = R.contains(X, Y);
    if (TaltSplitterHandle* H = Handle()) {
        // The cursor looks only along the bar, so with a bevel it can be the button's while the
        // result is false. Without dragging the whole bar shows the button's cursor.
        const bool OnSpan = Horizontal() ? (Y >= R.top() && Y <= R.bottom() && !R.isEmpty())
                                         : (X >= R.left() && X <= R.right() && !R.isEmpty());
        H->setCursor(!FAllowDrag || OnSpan ? FButtonCursor : (Horizontal() ? Qt::SplitHCursor : Qt::SplitVCursor));
    }
    return Inside;
}
