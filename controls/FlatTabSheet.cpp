// The tab sheet: one page of a page control.
#include "controls/FlatTabs.h"

#include "platform/AppException.h"

#include <algorithm>

// Keeps one page in step with its page control: caption, image, tab visibility and place in the
// host's page list. Changes that affect the strip go to the host, which adds, removes, moves or
// refreshes the tab. FTabVisible holds the wish and FTabShown the actual state; UpdateTabShowing
// joins them, so a page without a host shows no tab. Positions are counted in two ways, among all
// pages and among shown tabs, and the two differ once an earlier page has its tab hidden.
TFlatTabSheet::TFlatTabSheet(QWidget* Parent) : QWidget(Parent)
{
    setFocusPolicy(Qt::ClickFocus);
    hide();
    if (auto* Host = qobject_cast<TFlatPageControl*>(Parent))
        SetHostControl(Host);
}

TFlatTabSheet::~TFlatTabSheet()
{
    if (FHostControl) {
        // Otherwise the host would keep a pointer to a destroyed sheet.
        if (FHostControl->FUndockingSheet == this)
            FHostControl->FUndockingSheet = nullptr;
        FHostControl->DetachPage(this);
    }
}

void TFlatTabSheet::SetHostControl(TFlatPageControl* Value)
{
    if (Value == FHostControl)
        return;
    // Leaves the old host before joining the new one, so the two never list the page at once.
    if (FHostControl)
        FHostControl->DetachPage(this);
    if (parentWidget() != Value) {
        setParent(Value);
        hide();
    }
    if (Value)
        Value->AttachPage(this);
}

void TFlatTabSheet::SetCaption(const QString& Value)
{
    if (Value == FCaption)
        return;
    FCaption = Value;
    if (FHostControl)
        FHostControl->RefreshPageTab(this);
}

void TFlatTabSheet::SetHint(const QString& Value)
{
    FHint = Value;
    setToolTip(Value);
}

void TFlatTabSheet::SetImageIndex(int Value)
{
    if (Value == FImageIndex)
        return;
    FImageIndex = Value;
    if (FHostControl)
        FHostControl->RefreshPageTab(this);
}

void TFlatTabSheet::SetTabVisible(bool Value)
{
    if (Value == FTabVisible)
        return;
    FTabVisible = Value;
    UpdateTabShowing();
}

void TFlatTabSheet::UpdateTabShowing()
{
    SetTabShown(FHostControl && FTabVisible);
}

void TFlatTabSheet::SetTabShown(bool Value)
{
    if (Value == FTabShown)
        return;
    if (Value) {
        FTabShown = true;
        FHostControl->AddPageTab(this);
    } else {
        // Read before the flag is cleared, because VisibleTabIndex returns -1 for a page whose tab
        // is not shown.
        const int Index = VisibleTabIndex();
        FTabShown = false;
        FHostControl->RemovePageTab(this, Index);
    }
}

int TFlatTabSheet::PageIndex() const
{
    if (!FHostControl)
        return -1;
    const auto& Pages = FHostControl->FPages;
    const auto It = std::find(Pages.begin(), Pages.end(), this);
    return It == Pages.end() ? -1 : int(It - Pages.begin());
}

void TFlatTabSheet::SetPageIndex(int Value)
{
    if (!FHostControl)
        return;
    auto& Pages = FHostControl->FPages;
    const int Last = int(Pages.size()) - 1;
    // Out-of-range values wrap: with 4 pages, 4 becomes 0 and -1 becomes 3.
    if (Value > Last)
        Value = 0;
    else if (Value < 0)
        Value = Last;
    const int Old = PageIndex();
    if (Old < 0 || Old == Value)
        return;
    // The tab's old place must be taken before the list changes. Value is the final position:
    // moving A from 0 to 2 in A B C D gives B C A D.
    const int OldTab = VisibleTabIndex();
    Pages.erase(Pages.begin() + Old);
    Pages.insert(Pages.begin() + Value, this);
    if (FTabShown)
        FHostControl->MovePageTab(OldTab, VisibleTabIndex());
}

int TFlatTabSheet::VisibleTabIndex() const
{
    if (!FTabShown || !FHostControl)
        return -1;
    int Result = 0;
    for (TFlatTabSheet* S : FHostControl->FPages) {
        if (S == this)
            return Result;
        if (S->FTabShown)
            ++Result;
    }
    return -1;
}

void TFlatTabSheet::showEvent(QShowEvent* Event)
{
    QWidget::showEvent(Event);
    try {
        if (OnShow)
            OnShow(this);
    } catch (const std::exception& E) {
        ApplicationHandleException(E);
    }
}

void TFlatTabSheet::hideEvent(QHideEvent* Event)
{
    QWidget::hideEvent(Event);
    try {
        if (OnHide)
            OnHide(this);
    } catch (const std::exception& E) {
        ApplicationHandleException(E);
    }
}
