/*
 * Builds the main area as a splitter with the headline at index 0 and the browser area at index 1,
 * and keeps the wished states apart from what the widgets show. Each setter stores its wish and
 * then has the visibility or the sizes applied. FControlsSize is the wanted size that ApplySize
 * fits into the room there is, again on every resize.
 */
#include "browser/frame/MainPanels.h"

#include <QResizeEvent>
#include <QSplitter>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace {

const char* const STagProperty = "HeadlineTag";

QWidget* Panel(const QString& Name, QWidget* Parent, QWidget* Content)
{
    auto* P = new QWidget(Parent);
    P->setObjectName(Name);
    auto* L = new QVBoxLayout(P);
    L->setContentsMargins(0, 0, 0, 0);
    L->setSpacing(0);
    L->addWidget(Content);
    return P;
}

}  // namespace

TMainPanels::TMainPanels(QWidget* PagePanel, QWidget* Parent) : QWidget(Parent)
{
    setObjectName(QStringLiteral("panelMain"));
    auto* L = new QVBoxLayout(this);
    L->setContentsMargins(0, 0, 0, 0);
    Splitter2 = new QSplitter(Qt::Vertical, this);
    Splitter2->setObjectName(QStringLiteral("Splitter2"));
    Splitter2->setChildrenCollapsible(false);
    L->addWidget(Splitter2);

    pagesHeadline = new QStackedWidget;
    pagesHeadline->setObjectName(QStringLiteral("pagesHeadline"));
    panelHeadline = Panel(QStringLiteral("panelHeadline"), Splitter2, pagesHeadline);
    pagesControls = new QStackedWidget;
    pagesControls->setObjectName(QStringLiteral("pagesControls"));
    pageBrowser = Panel(QStringLiteral("pageBrowser"), pagesControls, PagePanel);
    pagesControls->addWidget(pageBrowser);
    panelControls = Panel(QStringLiteral("panelControls"), Splitter2, pagesControls);
    // A splitter takes in its child widgets as they are created; adding them again fixes the
    // order, on which the stretch factors and sizes().value(1) depend.
    Splitter2->addWidget(panelHeadline);
    Splitter2->addWidget(panelControls);
    Splitter2->setStretchFactor(0, 1);
    Splitter2->setStretchFactor(1, 0);
    // The signal comes from moving the handle, not from setSizes, so a size that ApplySize cut
    // down for a small window never replaces the wanted one.
    connect(Splitter2, &QSplitter::splitterMoved, this, [this] {
        if (SplitterVisible())
            FControlsSize = Splitter2->sizes().value(1, FControlsSize);
    });
    ApplyVisibility();
}

int TMainPanels::HeadlineCount() const { return pagesHeadline->count(); }

void TMainPanels::AddHeadlineSheet(QWidget* Sheet, int Tag)
{
    Sheet->setProperty(STagProperty, Tag);
    pagesHeadline->addWidget(Sheet);
    ApplyVisibility();
}

bool TMainPanels::ShowHeadlineForTag(int Tag)
{
    for (int I = 0; I < pagesHeadline->count(); ++I)
        if (pagesHeadline->widget(I)->property(STagProperty).toInt() == Tag) {
            pagesHeadline->setCurrentIndex(I);
            return true;
        }
    return false;
}

int TMainPanels::ActiveHeadlineTag() const
{
    const QWidget* W = pagesHeadline->currentWidget();
    return W ? W->property(STagProperty).toInt() : -1;
}

int TMainPanels::ControlsActivePageIndex() const { return pagesControls->currentIndex(); }

void TMainPanels::SetControlsActivePageIndex(int Index)
{
    if (Index >= 0 && Index < pagesControls->count())
        pagesControls->setCurrentIndex(Index);
}

bool TMainPanels::ShowsBrowserSheet() const { return pagesControls->currentWidget() == pageBrowser; }

void TMainPanels::SetHeadlineVisible(bool Value)
{
    FHeadlineVisible = Value;
    ApplyVisibility();
}

void TMainPanels::SetControlsVisible(bool Value)
{
    // Has to come before the flag changes: afterwards SplitterVisible is false and the live size
    // can no longer be read.
    if (!Value && SplitterVisible())
        FControlsSize = ControlsSize();
    FControlsVisible = Value;
    ApplyVisibility();
}

void TMainPanels::SetVerticalStyle(bool Value)
{
    // The wanted size is one number for both directions, so a former height now applies as a width
    // until SetControlsSize gives another.
    FVerticalStyle = Value;
    Splitter2->setOrientation(Value ? Qt::Horizontal : Qt::Vertical);
    ApplySize();
}

int TMainPanels::ControlsSize() const
{
    // QSplitter reports 0 for a hidden widget, so the live sizes count only while both panels
    // really show.
    if (SplitterVisible() && !panelHeadline->isHidden() && Splitter2->width() > 0)
        return Splitter2->sizes().value(1, FControlsSize);
    return FControlsSize;
}

void TMainPanels::SetControlsSize(int Size)
{
    FControlsSize = std::max(0, Size);
    ApplySize();
}

void TMainPanels::ApplyVisibility()
{
    // An empty headline stays out of the way of the pages unless it is all there is to show.
    const bool HeadlineShown = FHeadlineVisible && (pagesHeadline->count() > 0 || !FControlsVisible);
    panelHeadline->setVisible(HeadlineShown);
    panelControls->setVisible(FControlsVisible);
    ApplySize();
}

void TMainPanels::ApplySize()
{
    if (!SplitterVisible() || panelHeadline->isHidden())
        return;
    const int Total = Splitter2->orientation() == Qt::Vertical ? Splitter2->height() : Splitter2->width();
    // Before the first layout the splitter divides by its stretch; the size is set again on resize.
    if (Total <= 0)
        return;
    // Leaves the headline at least one pixel. With a handle of 5 and 280 wanted, a total of 600
    // gives 315 and 280; a total of 200 gives 1 and 194, and FControlsSize stays 280 for when
    // there is room again.
    const int Size = std::min(FControlsSize, std::max(1, Total - Splitter2->handleWidth() - 1));
    Splitter2->setSizes({std::max(1, Total - Size - Splitter2->handleWidth()), Size});
}

void TMainPanels::resizeEvent(QResizeEvent* Event)
{
    QWidget::resizeEvent(Event);
    ApplySize();
}
