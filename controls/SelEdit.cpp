// The edit with button: colours by focus, text area, button placement and the snapped height.
#include "controls/SelEdit.h"
#include "platform/AppException.h"

#include <QApplication>
#include <QFocusEvent>
#include <QPainter>
#include <QStyle>

namespace {

// The 3-D single border of the edit.
constexpr int FrameWidth = 2;

}  // namespace

// ---------------------------------------------------------------------------------------------
// TCustomSelectionEdit

TCustomSelectionEdit::TCustomSelectionEdit(QWidget* Parent)
    : QLineEdit(Parent), FButton(new TSubButton(this))
{
    FButton->hide();
    // A click must not take the focus from the edit: an esShowBtn button is hidden on focus loss
    // and would vanish under the mouse.
    FButton->setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_MacShowFocusRect, false);
    // Created with the designed colour, shown unfocused.
    ShowColor(FDeactiveColor);
    resize(width(), PreferredHeight());
}

void TCustomSelectionEdit::ShowColor(TColor Value)
{
    FShownColor = Value;
    QPalette P = palette();
    P.setColor(QPalette::Base, ColorToQColor(Value));
    setPalette(P);
}

void TCustomSelectionEdit::SetColor(TColor Value)
{
    // The colour is stored in any case but shown just while focused; otherwise focusInEvent brings
    // it up later. SetDeactiveColor is the mirror image.
    FActiveColor = Value;
    if (hasFocus())
        ShowColor(Value);
}

void TCustomSelectionEdit::SetDeactiveColor(TColor Value)
{
    FDeactiveColor = Value;
    if (!hasFocus())
        ShowColor(Value);
}

void TCustomSelectionEdit::SetEditStyle(TEditStyle Value)
{
    if (FEditStyle == Value)
        return;
    FEditStyle = Value;
    UpdateEditRect();
}

void TCustomSelectionEdit::SetImages(TImageList* Value)
{
    if (FImages.data() == Value)
        return;
    disconnect(FImagesChanged);
    // Both connections to the old list must go first, or its later destruction would clear the
    // pointer to the new list.
    disconnect(FImagesGone);
    FImages = Value;
    if (Value != nullptr) {
        FImagesChanged = connect(Value, &TImageList::changed, this, [this] { update(); });
        // The list may go first: the edit then forgets it and gives the text its place back.
        FImagesGone = connect(Value, &QObject::destroyed, this, [this] {
            FImages = nullptr;
            UpdateEditRect();
            update();
        });
    }
    UpdateEditRect();
    update();
}

void TCustomSelectionEdit::SetImageIndex(int Value)
{
    if (FImageIndex == Value)
        return;
    // The layout runs again when the index changes between negative and valid, such as -1 to 0. A
    // change from 2 to 5 just repaints.
    const bool Relayout = FImageIndex < 0 || Value < 0;
    FImageIndex = Value;
    if (Relayout)
        UpdateEditRect();
    else
        update();
}

int TCustomSelectionEdit::TextLeft() const
{
    // The space is reserved as soon as a list is set, even with a negative image index. A 16 pixel
    // wide list gives 19.
    return FImages ? FImages->Width() + 3 : 0;
}

void TCustomSelectionEdit::UpdateEditRect()
{
    setTextMargins(TextLeft(), 0, 0, 0);
    update();
}

int TCustomSelectionEdit::PreferredHeight() const
{
    const int F = QFontMetrics(font()).height();
    if (!hasFrame())
        return F;
    const int S = QFontMetrics(QApplication::font()).height();
    // Integer division: font height 16 and application font height 13 give 16 + 3 + 4 + 1 = 24.
    // With a font height of 10 the smaller value counts: 10 + 2 + 5 = 17.
    return F + std::min(S, F) / 4 + 4 * 1 + 1;
}

QSize TCustomSelectionEdit::sizeHint() const
{
    return QSize(QLineEdit::sizeHint().width(), PreferredHeight());
}

QSize TCustomSelectionEdit::minimumSizeHint() const
{
    return QSize(QLineEdit::minimumSizeHint().width(), PreferredHeight());
}

void TCustomSelectionEdit::focusInEvent(QFocusEvent* Event)
{
    QLineEdit::focusInEvent(Event);
    // The call is virtual: in TSelectionEdit the button's visibility depends on the focus, so each
    // focus change lays out the button and the text margin again.
    UpdateEditRect();
    ShowColor(FActiveColor);
}

void TCustomSelectionEdit::focusOutEvent(QFocusEvent* Event)
{
    QLineEdit::focusOutEvent(Event);
    UpdateEditRect();
    ShowColor(FDeactiveColor);
}

void TCustomSelectionEdit::resizeEvent(QResizeEvent* Event)
{
    QLineEdit::resizeEvent(Event);
    // A wrong height is corrected by a second resize, whose event finds the heights equal and does
    // the layout. A height of 30 with a preferred 24 takes this way.
    const int H = PreferredHeight();
    if (H == height())
        UpdateEditRect();
    else
        resize(width(), H);  // comes back here once more
}

void TCustomSelectionEdit::paintEvent(QPaintEvent* Event)
{
    QLineEdit::paintEvent(Event);
    // Painted after the line edit so the icon lies on top, at offset 3 with a frame and 1 without.
    if (FImages && FImageIndex >= 0) {
        QPainter P(this);
        FImages->Draw(P, 1 + (hasFrame() ? FrameWidth : 0), 1 + (hasFrame() ? FrameWidth : 0), FImageIndex);
    }
}

// ---------------------------------------------------------------------------------------------
// TSelectionEdit

TSelectionEdit::TSelectionEdit(QWidget* Parent) : TCustomSelectionEdit(Parent)
{
    connect(FButton, &QAbstractButton::clicked, this, [this] { ButtonClick(); });
    FEditStyle = esShowBtn;
    // Virtual calls made while the base constructor runs don't reach this class, so the layout for
    // esShowBtn is done here.
    UpdateEditRect();
}

void TSelectionEdit::SetButtonType(TButtonType Value)
{
    FButtonType = Value;
    switch (Value) {
    case btEllipses: FButton->GlyphPainter = PaintEllipsesGlyph; break;
    case btDownArrow: FButton->GlyphPainter = PaintDownArrowGlyph; break;
    // btCustom clears the painter, so a caller's own GlyphPainter has to be set after this call.
    default: FButton->GlyphPainter = nullptr; break;
    }
    FButton->update();
}

void TSelectionEdit::SetEditStyle(TEditStyle Value)
{
    if (FEditStyle == Value)
        return;
    FEditStyle = Value;
    UpdateEditRect();
}

void TSelectionEdit::SetButtonMetric(int Value)
{
    FButtonMetric = Value;
    UpdateEditRect();
}

int TSelectionEdit::ButtonMetric() const
{
    // Any negative value selects the style's scroll-bar width; zero is taken literally.
    return FButtonMetric >= 0 ? FButtonMetric : style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
}

bool TSelectionEdit::ButtonVisible() const
{
    return FEditStyle == esAlwaysShowBtn || (FEditStyle == esShowBtn && hasFocus());
}

void TSelectionEdit::UpdateEditRect()
{
    int Right = 0;
    if (ButtonVisible()) {
        // Example with a frame, width 200, height 24 and W = 17: the button is 18 wide at x = 180,
        // y = 2, and 20 high, so it ends at the frame. Without a frame it is 17 wide at x = 183.
        const int W = ButtonMetric();
        // Flush with the right end of the client area, inside the frame.
        if (hasFrame())
            FButton->setGeometry(width() - FrameWidth - (W + 1), FrameWidth, W + 1, height() - 2 * FrameWidth);
        else
            FButton->setGeometry(width() - W, 0, W, height());
        FButton->show();
        // Read after the geometry is set, so the margin includes the extra pixel of the framed
        // case: 18 + 2 = 20.
        Right = FButton->width() + 2;
    } else {
        FButton->setGeometry(FButton->x(), FButton->y(), 0, FButton->height());
        FButton->hide();
    }
    setTextMargins(TextLeft(), 0, Right, 0);
}

void TSelectionEdit::ButtonClick()
{
    // Qt emits clicked from inside the base release handler, before TSubButton resets its own
    // pressed state. Without this line the button would look pressed for as long as the handler
    // runs, for instance while it shows a modal dialog.
    FButton->SetPressed(false);
    if (!OnButtonClick)
        return;
    // A std::exception is reported here and does not travel on through Qt's signal and event code.
    try {
        OnButtonClick(this);
    } catch (const std::exception& E) {
        ApplicationHandleException(E);
    }
}
