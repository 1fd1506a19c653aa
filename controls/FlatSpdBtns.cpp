// The flat speed button's state machine: properties, groups, mouse input, hover and repeat.
#include "controls/FlatSpdBtns.h"
#include "platform/AppException.h"

#include <QAction>
#include <QApplication>
#include <QCursor>
#include <QDialog>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>

namespace {

// Shared by every button: one highlight at a time, checked by one timer.
QTimer* HoverTimer = nullptr;
// TakeHover sets this and StopHoverTimer clears it. The timer's tick and HoverButton only read it.
TFlatSpeedButton* CurrentHover = nullptr;
// Counts the live buttons, so the first one creates the shared timer and the last one deletes it.
int ButtonCount = 0;

}  // namespace

TFlatSpeedButton::TFlatSpeedButton(QWidget* Parent) : QWidget(Parent)
{
    resize(25, 25);
    setMouseTracking(true);
    // The test sees the count before the increment: 0 for the first button, 1 or more for later
    // ones. The timer is only prepared here; TakeHover starts it.
    if (ButtonCount++ == 0) {
        HoverTimer = new QTimer;
        HoverTimer->setInterval(100);
        QObject::connect(HoverTimer, &QTimer::timeout, HoverTimer, [] {
            if (CurrentHover != nullptr)
                CurrentHover->CheckHover();
        });
    }
}

TFlatSpeedButton::~TFlatSpeedButton()
{
    // The shared pointer must not outlive the button it names.
    StopHoverTimer();
    // After the last button is gone the count is 0 again, so a button created later builds a fresh
    // timer.
    if (--ButtonCount == 0) {
        delete HoverTimer;
        HoverTimer = nullptr;
    }
}

TFlatSpeedButton* TFlatSpeedButton::HoverButton() { return CurrentHover; }

void TFlatSpeedButton::SetTransparentMode(TTransparentMode Value)
{
    FTransparentMode = Value;
    update();
}

void TFlatSpeedButton::SetAllowAllUp(bool Value)
{
    FAllowAllUp = Value;
    UpdateGroup();
}

TColor TFlatSpeedButton::Color() const
{
    // While no own colour is set, the parent's palette is read on each call, so a changed parent
    // background shows at the next paint.
    if (FParentColor && parentWidget() != nullptr)
        return QRgbToColor(parentWidget()->palette().color(QPalette::Window).rgb());
    return FParentColor ? ColorToRGB(clBtnFace) : FColor;
}

void TFlatSpeedButton::SetColor(TColor Value)
{
    FColor = Value;
    FParentColor = false;
    update();
}

void TFlatSpeedButton::SetIndexedColor(int Index, TColor Value)
{
    if (Index < 0 || Index > 4)
        return;
    FColors[Index] = Value;
    update();
}

void TFlatSpeedButton::SetGroupIndex(int Value)
{
    FGroupIndex = Value;
    UpdateGroup();
}

// Latches or releases the button. Outside a group the value is forced to false, so a lone button
// can't latch, and a latched one refuses to go up unless FAllowAllUp is set. A sibling releases it
// through ButtonPressed instead, which bypasses this check.
void TFlatSpeedButton::SetDown(bool Value)
{
    if (FGroupIndex == 0)
        Value = false;
    if (Value == FDown || (FDown && !FAllowAllUp))
        return;
    FDown = Value;
    if (Value) {
        if (FState == bsUp)
            update();
        FState = bsExclusive;
        // Must follow the change of FDown, because the siblings test Sender->FDown before they let
        // go.
        UpdateGroup();
    } else {
        FState = bsUp;
        repaint();
    }
}

void TFlatSpeedButton::SetCaption(const QString& Value)
{
    FCaption = Value;
    update();
}

void TFlatSpeedButton::SetGlyph(const QImage& Value)
{
    FGlyph = Value;
    // One pixel with alpha below 255 is enough to set the flag. An image that has an alpha channel
    // but is fully opaque still uses its bottom-left pixel as the mask colour.
    FGlyphOwnAlpha = false;
    if (Value.hasAlphaChannel())
        for (int Y = 0; Y < Value.height() && !FGlyphOwnAlpha; ++Y)
            for (int X = 0; X < Value.width() && !FGlyphOwnAlpha; ++X)
                FGlyphOwnAlpha = qAlpha(Value.pixel(X, Y)) < 255;
    // A 64x16 image gives 4 glyphs, 80x16 gives 5 and so falls back to 1, and 40x16 leaves the
    // count as it was. A count of one's own must therefore be set after the glyph.
    if (!Value.isNull() && Value.height() > 0 && Value.width() % Value.height() == 0) {
        const int N = Value.width() / Value.height();
        FNumGlyphs = N > 4 ? 1 : N;
    }
    update();
}

void TFlatSpeedButton::SetLayout(TButtonLayout Value)
{
    FLayout = Value;
    update();
}

void TFlatSpeedButton::SetMargin(int Value)
{
    if (Value < -1)
        return;
    FMargin = Value;
    update();
}

void TFlatSpeedButton::SetNumGlyphs(int Value)
{
    // The lower bound also keeps the division by FNumGlyphs in paintEvent valid.
    FNumGlyphs = std::clamp(Value, 1, 4);
    update();
}

void TFlatSpeedButton::SetSpacing(int Value)
{
    FSpacing = Value;
    update();
}

void TFlatSpeedButton::SetAction(QAction* Value)
{
    // Held through a QPointer, so once the action is destroyed Click falls back to OnClick.
    FAction = Value;
    if (Value != nullptr && FGlyph.isNull() && !Value->icon().isNull()) {
        // The action's image on magenta, which the bottom-left pixel then makes transparent.
        QImage G(16, 16, QImage::Format_RGB32);
        G.fill(ColorToQColor(0x00FF00FF));
        QPainter P(&G);
        Value->icon().paint(&P, QRect(0, 0, 16, 16));
        P.end();
        SetGlyph(G);
    }
    update();
}

// Tells the direct children of the parent, this button included, that its group settings or latch
// have changed. Each receiver checks for itself in ButtonPressed whether it belongs to the same
// group.
void TFlatSpeedButton::UpdateGroup()
{
    if (FGroupIndex == 0 || parentWidget() == nullptr)
        return;
    const auto Buttons = parentWidget()->findChildren<TFlatSpeedButton*>(Qt::FindDirectChildrenOnly);
    for (TFlatSpeedButton* B : Buttons)
        B->ButtonPressed(this);
}

void TFlatSpeedButton::ButtonPressed(TFlatSpeedButton* Sender)
{
    if (Sender->FGroupIndex != FGroupIndex)
        return;
    if (Sender != this) {
        // The fields are written directly because SetDown would refuse the release while
        // FAllowAllUp is false.
        if (Sender->FDown && FDown) {
            FDown = false;
            FState = bsUp;
            update();
        }
        // The whole group shares one setting: the button that last broadcast passes its value on
        // to the others.
        FAllowAllUp = Sender->FAllowAllUp;
    }
}

// Ends the dialog first if a modal result is set, then runs either the action or OnClick, never
// both. Exceptions pass through to the caller; the mouse and repeat handlers catch them.
void TFlatSpeedButton::Click()
{
    if (FModalResult != 0)
        if (auto* Dialog = qobject_cast<QDialog*>(window()))
            Dialog->done(FModalResult);
    if (FAction)
        FAction->trigger();
    else if (OnClick)
        OnClick(this);
}

// Handler exceptions are reported here because Qt does not support letting them escape from an
// event handler.
void TFlatSpeedButton::Fire(const std::function<void(QObject*)>& Event)
{
    try {
        if (Event)
            Event(this);
    } catch (const std::exception& E) {
        ApplicationHandleException(E);
    }
}

bool TFlatSpeedButton::IsInside(const QPoint& P) const
{
    // Exclusive on both axes: the pixel row below the button is outside.
    return P.x() >= 0 && P.x() < width() && P.y() >= 0 && P.y() < height();
}

bool TFlatSpeedButton::UnderCursor() const
{
    return QApplication::widgetAt(QCursor::pos()) == this;
}

void TFlatSpeedButton::mousePressEvent(QMouseEvent* Event)
{
    QWidget::mousePressEvent(Event);
    if (Event->button() != Qt::LeftButton || !isEnabled())
        return;
    // A latched button keeps bsExclusive while pressed, which also keeps RepeatTick from clicking
    // it.
    if (!FDown) {
        FState = bsDown;
        update();
    }
    if (FRepeatInterval > 0 && !FRepeatTimer) {
        FRepeatTimer = std::make_unique<QTimer>();
        FRepeatTimer->setInterval(FRepeatInterval);
        connect(FRepeatTimer.get(), &QTimer::timeout, this, [this] { RepeatTick(); });
        FRepeatTimer->start();
    }
    FHeldDown = true;
}

void TFlatSpeedButton::RepeatTick()
{
    if (!FRepeatTimer)
        return;
    // Reads the property again, so an interval changed while the button is held applies from the
    // next tick.
    FRepeatTimer->setInterval(FRepeatInterval);
    // Dragging out of the button sets FState to bsUp, which pauses the clicks without stopping the
    // timer. Dragging back in resumes them.
    if (FState != bsDown || !FHeldDown)
        return;
    try {
        Click();
    } catch (const std::exception& E) {
        // A failing click ends the repeat; the timer goes once its signal has returned.
        if (FRepeatTimer) {
            FRepeatTimer->stop();
            FRepeatTimer.release()->deleteLater();
        }
        ApplicationHandleException(E);
    }
}

void TFlatSpeedButton::mouseMoveEvent(QMouseEvent* Event)
{
    QWidget::mouseMoveEvent(Event);
    if (CurrentHover != this && IsInside(Event->position().toPoint()))
        TakeHover();
    // Qt keeps sending moves to the pressed widget even outside its bounds, so the pressed look
    // can follow the pointer out and back in.
    if (FHeldDown) {
        TButtonState New = FDown ? bsExclusive : bsUp;
        if (IsInside(Event->position().toPoint()))
            New = FDown ? bsExclusive : bsDown;
        if (New != FState) {
            FState = New;
            update();
        }
    }
}

void TFlatSpeedButton::mouseReleaseEvent(QMouseEvent* Event)
{
    QWidget::mouseReleaseEvent(Event);
    FRepeatTimer.reset();
    if (!FHeldDown || Event->button() != Qt::LeftButton)
        return;
    // Cleared before the calls below, since MouseLeft keeps the highlight for as long as the
    // button is held.
    FHeldDown = false;
    const bool Inside = IsInside(Event->position().toPoint());
    if (FGroupIndex == 0) {
        FState = bsUp;
        FHotTracked = false;
        update();
    } else if (Inside) {
        SetDown(!FDown);
        if (FDown)
            repaint();
        else if (FState == bsDown)  // a latched button that may not go up
            FState = bsExclusive;
    } else {
        FState = FDown ? bsExclusive : bsUp;
        repaint();
    }
    if (Inside) {
        try {
            // Runs after the state has settled, so a handler that reads Down() gets the new value.
            Click();
        } catch (const std::exception& E) {
            ApplicationHandleException(E);
        }
    } else {
        MouseLeft();
    }
    UpdateHover();
}

void TFlatSpeedButton::mouseDoubleClickEvent(QMouseEvent* Event)
{
    // Qt sends a double click in place of the second press, so the press logic has to run here
    // too. OnDblClick then fires only for a latched button.
    mousePressEvent(Event);
    if (FDown)
        Fire(OnDblClick);
}

void TFlatSpeedButton::TakeHover()
{
    if (CurrentHover != nullptr && CurrentHover != this)
        CurrentHover->MouseLeft();
    // With no active window the application is in the background: the old highlight has gone, but
    // no new one is taken.
    if (QApplication::activeWindow() == nullptr)
        return;
    if (HoverTimer != nullptr)
        HoverTimer->stop();
    CurrentHover = this;
    if (HoverTimer != nullptr)
        HoverTimer->start();
    MouseEntered();
}

void TFlatSpeedButton::enterEvent(QEnterEvent* Event)
{
    QWidget::enterEvent(Event);
    if (CurrentHover != this)
        TakeHover();
    Fire(OnMouseEnter);
}

void TFlatSpeedButton::leaveEvent(QEvent* Event)
{
    QWidget::leaveEvent(Event);
    MouseLeft();
    Fire(OnMouseLeave);
}

void TFlatSpeedButton::MouseEntered()
{
    if (isEnabled() && !FHotTracked) {
        FHotTracked = true;
        update();
    }
}

void TFlatSpeedButton::MouseLeft()
{
    if (isEnabled() && FHotTracked && !FHeldDown) {
        FHotTracked = false;
        StopHoverTimer();
        update();
    }
}

void TFlatSpeedButton::CheckHover()
{
    // Catches the cases where the pointer is gone but no leave event has removed the highlight.
    if (!UnderCursor())
        MouseLeft();
}

void TFlatSpeedButton::StopHoverTimer()
{
    // Only the button that holds the shared highlight may stop the timer; otherwise one button
    // could end another's checks.
    if (CurrentHover == this) {
        if (HoverTimer != nullptr)
            HoverTimer->stop();
        CurrentHover = nullptr;
    }
}

void TFlatSpeedButton::UpdateHover()
{
    if (!isEnabled())
        return;
    if (UnderCursor()) {
        // The flag is preset to the opposite value so that the guard in MouseEntered, or in
        // MouseLeft below, lets the call through and a repaint follows.
        FHotTracked = false;
        MouseEntered();
    } else {
        FHotTracked = true;
        MouseLeft();
    }
}

void TFlatSpeedButton::changeEvent(QEvent* Event)
{
    QWidget::changeEvent(Event);
    if (Event->type() == QEvent::EnabledChange) {
        if (!isEnabled()) {
            // Reset by hand because MouseLeft does nothing on a disabled button. After enabling,
            // FState stays bsDisabled until paintEvent turns it into bsExclusive or bsUp.
            FHotTracked = false;
            FState = bsDisabled;
            StopHoverTimer();
        }
        UpdateHover();
        update();
    } else if (Event->type() == QEvent::FontChange) {
        update();
    }
}
