/*
 * Paints a one-line caption and works out its look afresh at each paint, so no look is stored that
 * could go stale. paintEvent asks the resource callback for the settings and ActiveLook for the
 * focus state, then picks font and fill from the two. A new text or a move of the focus therefore
 * just schedules a repaint. The widget does not watch the settings, so a change to them shows at
 * the next repaint.
 */
#include "browser/frame/SideBarCaption.h"

#include "platform/Graphics.h"
#include "themes/ThemeTargets.h"

#include <QApplication>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>

TSideBarCaption::TSideBarCaption(std::function<TSideBarCaptionResources*()> Resources, QWidget* Inside, QWidget* Parent)
    : QWidget(Parent), FResources(std::move(Resources)), FInside(Inside)
{
    setObjectName(QStringLiteral("SideBarCaption"));
    setFixedHeight(17);
    // Focus moving in or out of the side bar switches the look.
    connect(qApp, &QApplication::focusChanged, this, [this] { update(); });
}

void TSideBarCaption::SetText(const QString& Text)
{
    if (FText == Text)
        return;
    FText = Text;
    update();
}

bool TSideBarCaption::ActiveLook() const
{
    // The equality test is needed because isAncestorOf does not count a widget as its own
    // ancestor. Without a focused widget, or without FInside, the look is inactive.
    const QWidget* Focus = QApplication::focusWidget();
    return window()->isActiveWindow() && Focus && FInside && (Focus == FInside || FInside->isAncestorOf(Focus));
}

void TSideBarCaption::paintEvent(QPaintEvent*)
{
    // Static, so it is built once and outlives the paint while R points at it.
    static const TSideBarCaptionResources Defaults;
    const TSideBarCaptionResources* R = FResources ? FResources() : nullptr;
    if (!R)
        R = &Defaults;
    QPainter P(this);
    const QRect Box = rect();
    const bool Active = ActiveLook();
    const TSideBarCaptionResources::TCaptionFont& Font = Active ? R->ActiveFont : R->InactiveFont;
    // Colours 0, 1 and 2 are the start, middle and end of the active look; colour 3 fills the
    // inactive one. Without Gradient the active fill is colour 0 alone.
    if (Active && R->Gradient) {
        QLinearGradient G(Box.topLeft(), Box.topRight());
        G.setColorAt(0, ColorToQColor(R->GetColor(0)));
        // A middle colour equal to the start runs the gradient straight to the end colour.
        if (R->GetColor(1) != R->GetColor(0))
            G.setColorAt(0.5, ColorToQColor(R->GetColor(1)));
        G.setColorAt(1, ColorToQColor(R->GetColor(2)));
        P.fillRect(Box, G);
    } else {
        P.fillRect(Box, ColorToQColor(Active ? R->GetColor(0) : R->GetColor(3)));
    }
    P.setFont(Font.Font);
    P.setPen(ColorToQColor(Font.Color));
    P.drawText(Box.adjusted(4, 1, -4, -1), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, FText);
}

void TSideBarCaption::mousePressEvent(QMouseEvent* Event)
{
    QWidget::mousePressEvent(Event);
    // The callback is optional; an empty std::function would throw when called.
    if (OnMouseDown)
        OnMouseDown();
}
