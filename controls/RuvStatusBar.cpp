// The status bar's panels, layout and input.
#include "controls/RuvStatusBar.h"
#include "platform/AppException.h"

#include <QApplication>
#include <QHelpEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QStyle>
#include <QToolTip>
#include <QWindow>

namespace {

// Runs a caller's handler from inside a Qt event method. Exceptions must not travel through Qt's
// event loop, so those derived from std::exception are handed to the application's handler here;
// other thrown types still pass through.
template <typename F> void Guarded(F&& Call)
{
    try {
        Call();
    } catch (const std::exception& E) {
        ApplicationHandleException(E);
    }
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Colours and panels

void TRuvPanelColors::Set(TColor& Field, TColor Value)
{
    // An unchanged colour ends here and costs no layout or repaint.
    if (Field == Value)
        return;
    Field = Value;
    FOwner->Changed();
}

// Goes through the setters, so each colour that differs notifies the owning panel separately.
// FOwner is left alone: the colours keep reporting to their own panel.
void TRuvPanelColors::Assign(const TRuvPanelColors& Source)
{
    SetBackColor(Source.FBackColor);
    SetBorderShadowColor(Source.FBorderShadowColor);
    SetBorderHighLightColor(Source.FBorderHighLightColor);
    SetFlatBorderColor(Source.FFlatBorderColor);
}

TRuvStatusPanel::TRuvStatusPanel(TRuvStatusBar* Bar) : FBar(Bar) {}

// Searched afresh on each call, so it stays right after panels before this one are deleted. A
// panel that is not in the list gives -1.
int TRuvStatusPanel::Index() const { return FBar->Panels().IndexOf(this); }

void TRuvStatusPanel::Changed()
{
    if (FBar != nullptr)
        FBar->PanelChanged(this);
}

void TRuvStatusPanel::SetFitToContent(bool Value)
{
    FFitToContent = Value;
    if (FBar != nullptr)
        FBar->UpdateFitWidth(this);
    Changed();
}

void TRuvStatusPanel::SetSpring(bool Value)
{
    if (FSpring == Value)
        return;
    // The flag is set before the other panels are cleared, because clearing one already runs a
    // layout, and that layout has to find this panel as the spring.
    FSpring = Value;
    if (Value && FBar != nullptr)
        FBar->SpringChanged(this);
    Changed();
}

// Copies settings and handlers but not the bar, the fitted width or the rectangle; the last two
// are worked out again for this bar. Changed values notify the bar one by one, and a copied spring
// takes the spring away from this bar's other panels.
void TRuvStatusPanel::Assign(const TRuvStatusPanel& Source)
{
    SetAlignment(Source.FAlignment);
    SetBevel(Source.FBevel);
    FColors.Assign(Source.FColors);
    SetFitToContent(Source.FFitToContent);
    SetHint(Source.FHint);
    SetImageIndex(Source.FImageIndex);
    SetSpring(Source.FSpring);
    SetStyle(Source.FStyle);
    SetTag(Source.FTag);
    SetText(Source.FText);
    SetVisible(Source.FVisible);
    SetWidth(Source.FWidth);
    OnClick = Source.OnClick;
    OnDblClick = Source.OnDblClick;
    OnHint = Source.OnHint;
}

TRuvStatusPanel* TRuvStatusPanels::Add()
{
    // The panel must be in the list before Changed runs, since the bar's layout walks the list and
    // looks up the panel's index. The list holds pointers, so growing it does not move existing
    // panels.
    FItems.push_back(std::make_unique<TRuvStatusPanel>(FBar));
    TRuvStatusPanel* P = FItems.back().get();
    P->Changed();
    return P;
}

// Destroys the panel, so pointers to it end here. Index must lie in 0 to Count() - 1. The
// remaining panels keep their old rectangles until the next layout.
void TRuvStatusPanels::Delete(int Index)
{
    FItems.erase(FItems.begin() + Index);
    if (FBar != nullptr)
        FBar->update();
}

void TRuvStatusPanels::Clear()
{
    FItems.clear();
    if (FBar != nullptr)
        FBar->update();
}

void TRuvStatusPanels::Assign(const TRuvStatusPanels& Source)
{
    // Without this test, clearing the list would destroy the source before it is copied.
    if (&Source == this)
        return;
    FItems.clear();
    // Each panel is added to the list first and filled afterwards, so its setters already work on
    // a panel the bar knows.
    for (const auto& P : Source.FItems)
        Add()->Assign(*P);
}

int TRuvStatusPanels::IndexOf(const TRuvStatusPanel* Panel) const
{
    for (size_t I = 0; I < FItems.size(); ++I)
        if (FItems[I].get() == Panel)
            return int(I);
    return -1;
}

// ---------------------------------------------------------------------------------------------
// The bar

TRuvStatusBar::TRuvStatusBar(QWidget* Parent) : QWidget(Parent)
{
    // Qt no longer clears the background before painting, so painting must cover every pixel of
    // the bar.
    setAttribute(Qt::WA_OpaquePaintEvent);
    resize(width(), 19);
}

TRuvStatusBar::~TRuvStatusBar()
{
    // From here on PanelChanged returns at once, so a late notification starts no layout on a bar
    // that is being taken down.
    FDestroying = true;
    disconnect(FImagesChanged);
}

void TRuvStatusBar::SetImages(TImageList* Value)
{
    // The old list must be let go first, or its changes would go on repainting this bar.
    disconnect(FImagesChanged);
    FImages = Value;  // a guarded pointer: a destroyed list reads as none
    if (Value != nullptr)
        FImagesChanged = connect(Value, &TImageList::changed, this, [this] { update(); });
    update();
}

void TRuvStatusBar::SetSimplePanel(bool Value)
{
    FSimplePanel = Value;
    update();
}

void TRuvStatusBar::SetSimpleText(const QString& Value)
{
    FSimpleText = Value;
    // In panel mode the simple text is just stored; switching to simple mode repaints anyway.
    if (FSimplePanel)
        update();
}

void TRuvStatusBar::SetSizeGrip(bool Value)
{
    FSizeGrip = Value;
    update();
}

void TRuvStatusBar::SetUseSystemFont(bool Value)
{
    FUseSystemFont = Value;
    // Drops a minimum left over from the widget's own font; without the system font
    // EnsureMinHeight works it out anew.
    if (Value)
        FMinHeight = 19;
    // The switch changes what PanelFont returns, so each fitted width has to be measured again.
    for (int I = 0; I < FPanels.Count(); ++I)
        UpdateFitWidth(FPanels.Items(I));
    EnsureMinHeight();
    update();
}

void TRuvStatusBar::SetColor(TColor Value)
{
    FColor = Value;
    update();
}

void TRuvStatusBar::SetScrollBarMetric(int Value)
{
    FScrollBarMetric = Value;
    update();
}

int TRuvStatusBar::ScrollBarMetric() const
{
    return FScrollBarMetric >= 0 ? FScrollBarMetric : style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
}

QFont TRuvStatusBar::PanelFont() const
{
    return FUseSystemFont ? QApplication::font("QMenu") : font();
}

void TRuvStatusBar::UpdateFitWidth(TRuvStatusPanel* Panel)
{
    // A text 40 pixels wide gives 40 + 12 = 52, or 68 with an image index of 0 or more. An empty
    // text without an image still gives 12.
    const int W = QFontMetrics(PanelFont()).size(Qt::TextSingleLine, Panel->FText).width();
    Panel->FFitWidth = W + 12 + (Panel->FImageIndex >= 0 ? 16 : 0);
}

void TRuvStatusBar::PanelChanged(TRuvStatusPanel* Panel)
{
    if (FDestroying)
        return;
    // Measured before the layout, which reads the fitted width.
    UpdateFitWidth(Panel);
    // A change that leaves every panel where it was (a new text, image or colour) repaints that
    // panel alone, so a stream of hints does not redraw the whole bar.
    std::vector<QRect> Before;
    for (int I = 0; I < FPanels.Count(); ++I)
        Before.push_back(FPanels.Items(I)->FRect);
    LayoutPanels();
    // The second test catches a changed panel that had no rectangle and still has none: there is
    // no area of its own to repaint, so the whole bar is.
    for (int I = 0; I < FPanels.Count(); ++I)
        if (FPanels.Items(I)->FRect != Before[size_t(I)] || (I == Panel->Index() && Before[size_t(I)].isEmpty())) {
            update();
            return;
        }
    InvalidatePanel(Panel);
}

void TRuvStatusBar::SpringChanged(TRuvStatusPanel* Panel)
{
    // Clears the flag directly and then calls Changed, so each panel that loses the spring gets a
    // layout without coming back into this method.
    for (int I = 0; I < FPanels.Count(); ++I) {
        TRuvStatusPanel* P = FPanels.Items(I);
        if (P != Panel && P->FSpring) {
            P->FSpring = false;
            P->Changed();
        }
    }
}

bool TRuvStatusBar::IsLast(const TRuvStatusPanel& Panel) const
{
    return FPanels.Count() > 0 && FPanels.Items(FPanels.Count() - 1) == &Panel;
}

// Right holds the running right edge of each panel, and rectangles are cut from it at the end.
// Three panels of 50 with a metric of 16 give 50, 100 and 166; in a bar 200 wide the last edge
// moves to 200, and the panels cover x 0 to 47, 50 to 97 and 100 to 199.
void TRuvStatusBar::LayoutPanels()
{
    const int N = FPanels.Count();
    if (N == 0)
        return;
    const QRect C = rect();
    const int CRight = C.left() + C.width();
    const int Metric = ScrollBarMetric();
    const int Last = N - 1;
    auto Effective = [this](int I) {
        const TRuvStatusPanel* P = FPanels.Items(I);
        return !P->FVisible ? 0 : P->FFitToContent ? P->FFitWidth : P->FWidth;
    };
    std::vector<int> Right(static_cast<size_t>(N));
    auto Accumulate = [&](int From) {
        for (int I = From; I < N; ++I) {
            Right[size_t(I)] = (I == 0 ? C.left() : Right[size_t(I - 1)]) + Effective(I);
            // The last panel gets one scroll bar metric extra, whether or not the grip is on. A
            // panel that is alone in the list gets none.
            if (I == Last && I != 0 && FPanels.Items(I)->FVisible)
                Right[size_t(I)] += Metric;
        }
    };
    Accumulate(0);
    int Spring = -1;
    // Should several visible panels spring, the rightmost one wins. A hidden panel cannot spring.
    for (int I = 0; I < N; ++I)
        if (FPanels.Items(I)->FVisible && FPanels.Items(I)->FSpring)
            Spring = I;
    if (Right[size_t(Last)] <= CRight) {
        if (Spring < 0)
            Spring = Last;
        // Slack goes to the springing panel, and the edges after it must be summed again. With the
        // first of three 50-wide panels springing in 200 pixels, its edge goes from 50 to 84 and
        // the others become 134 and 200.
        Right[size_t(Spring)] += CRight - Right[size_t(Last)];
        Accumulate(Spring + 1);
    }
    bool Clipped = false;
    for (int I = 0; I < N; ++I) {
        TRuvStatusPanel* P = FPanels.Items(I);
        const int L = I == 0 ? C.left() : Right[size_t(I - 1)];
        // Panels other than the last give up two pixels on the right, which form the gap to the
        // next one.
        int R = I == Last ? Right[size_t(I)] : Right[size_t(I)] - 2;
        // A panel crossing the right edge is cut there; those after it get no rectangle, so no
        // click or hint reaches a panel that is not shown.
        if (Clipped || !P->FVisible || L >= CRight) {
            P->FRect = QRect();
            continue;
        }
        if (R > CRight) {
            R = CRight;
            Clipped = true;
        }
        // This QRect constructor includes both corners, hence R - 1. The top two pixel rows belong
        // to no panel.
        P->FRect = QRect(QPoint(L, C.top() + 2), QPoint(R - 1, C.bottom()));
    }
}

// Tests the rectangles of the last layout, so the layout must be current. The gaps between panels
// and the strip above them give null.
TRuvStatusPanel* TRuvStatusBar::PanelAt(int X, int Y) const
{
    for (int I = 0; I < FPanels.Count(); ++I)
        if (FPanels.Items(I)->FRect.contains(X, Y))
            return FPanels.Items(I);
    return nullptr;
}

bool TRuvStatusBar::NormalWindowState() const
{
    return (window()->windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen | Qt::WindowMinimized)) == 0;
}

// Leaves room for the grip on the last panel, in a normal window only. With a metric of 16 a right
// edge of 199 becomes 184.
QRect TRuvStatusBar::GetDisplayRect(const TRuvStatusPanel* Panel) const
{
    QRect R = Panel->FRect;
    if (IsLast(*Panel) && FSizeGrip && NormalWindowState())
        R.setRight(R.right() - (ScrollBarMetric() - 1));
    return R;
}

void TRuvStatusBar::InvalidatePanel(const TRuvStatusPanel* Panel)
{
    QRect R = Panel->FRect;
    if (Panel->FBevel != pbsNoBorder)
        R.adjust(1, 1, -1, -1);
    update(R);
}

// The menu starts as null and the handler fills it in by reference; if it stays null, nothing pops
// up.
QMenu* TRuvStatusBar::DoGetPopupMenu(TRuvStatusPanel* Panel)
{
    QMenu* Menu = nullptr;
    if (OnGetPopupMenu)
        OnGetPopupMenu(this, Panel, Menu);
    return Menu;
}

void TRuvStatusBar::PopupPanelMenu(TRuvStatusPanel* Panel, const QPoint& Point)
{
    // popup() returns while the menu is still open, so the menu has to outlive this call.
    if (QMenu* Menu = DoGetPopupMenu(Panel))
        Menu->popup(mapToGlobal(Point));
}

bool TRuvStatusBar::GripHit(const QPoint& P) const
{
    const int M = ScrollBarMetric();
    // In a bar 200 wide with a metric of 16 the grip starts at x = 185, just past the area
    // GetDisplayRect leaves to the last panel.
    return FSizeGrip && P.x() > width() - M && P.y() > height() - M;
}

void TRuvStatusBar::EnsureMinHeight()
{
    if (!FUseSystemFont)
        FMinHeight = QFontMetrics(font()).size(Qt::TextSingleLine, QStringLiteral("Xy")).height() + 6;
    if (height() < FMinHeight)
        resize(width(), FMinHeight);
}

void TRuvStatusBar::mousePressEvent(QMouseEvent* Event)
{
    // The grip answers as the window's bottom-right corner in every window state.
    if (Event->button() == Qt::LeftButton && GripHit(Event->position().toPoint())) {
        // The window handle is null until the native window has been created.
        if (QWindow* W = window()->windowHandle())
            W->startSystemResize(Qt::RightEdge | Qt::BottomEdge);
        return;
    }
    QWidget::mousePressEvent(Event);
}

void TRuvStatusBar::mouseReleaseEvent(QMouseEvent* Event)
{
    const QPoint P = Event->position().toPoint();
    if (Event->button() == Qt::RightButton) {
        if (FPopupMenu)
            return;
        // Brings the rectangles up to date before the hit test, since deleting panels or resizing
        // the bar does not lay them out.
        LayoutPanels();
        if (TRuvStatusPanel* Panel = PanelAt(P.x(), P.y()))
            Guarded([&] { PopupPanelMenu(Panel, P); });
        return;  // no right-button release is passed on
    }
    QWidget::mouseReleaseEvent(Event);
    // The widget that took the press also gets the release after the pointer has left it; such a
    // release is no click.
    if (Event->button() != Qt::LeftButton || !rect().contains(P))
        return;
    if (FSimplePanel) {
        if (OnClick)
            Guarded([&] { OnClick(this); });
    } else if (TRuvStatusPanel* Panel = PanelAt(P.x(), P.y())) {
        if (Panel->OnClick)
            Guarded([&] { Panel->OnClick(Panel); });
    }
}

void TRuvStatusBar::mouseDoubleClickEvent(QMouseEvent* Event)
{
    QWidget::mouseDoubleClickEvent(Event);
    const QPoint P = Event->position().toPoint();
    if (FSimplePanel) {
        if (OnDblClick)
            Guarded([&] { OnDblClick(this); });
    } else if (TRuvStatusPanel* Panel = PanelAt(P.x(), P.y())) {
        if (Panel->OnDblClick)
            Guarded([&] { Panel->OnDblClick(Panel); });
    }
}

void TRuvStatusBar::resizeEvent(QResizeEvent* Event)
{
    QWidget::resizeEvent(Event);
    EnsureMinHeight();
    update();
}

void TRuvStatusBar::changeEvent(QEvent* Event)
{
    QWidget::changeEvent(Event);
    // The font decides both the minimum height and, without the system font, the text widths.
    if (Event->type() == QEvent::FontChange) {
        EnsureMinHeight();
        for (int I = 0; I < FPanels.Count(); ++I)
            UpdateFitWidth(FPanels.Items(I));
        update();
    }
}

bool TRuvStatusBar::event(QEvent* Event)
{
    if (Event->type() != QEvent::ToolTip)
        return QWidget::event(Event);
    auto* Help = static_cast<QHelpEvent*>(Event);
    if (FSimplePanel) {
        // The handler runs before the hint is read, so it can still set the text that is about to
        // be shown.
        if (OnHint)
            Guarded([&] { OnHint(this); });
        QToolTip::showText(Help->globalPos(), FHint, this);
        return true;
    }
    LayoutPanels();
    if (TRuvStatusPanel* Panel = PanelAt(Help->pos().x(), Help->pos().y())) {
        if (Panel->OnHint)
            Guarded([&] { Panel->OnHint(Panel); });
        // The rectangle ties the tip to this panel: Qt hides it once the pointer leaves that area.
        QToolTip::showText(Help->globalPos(), Panel->FHint, this, Panel->FRect);
    } else {
        QToolTip::hideText();
    }
    return true;
}
