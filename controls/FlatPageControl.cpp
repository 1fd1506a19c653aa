// The page control: the strip with one child sheet per tab, the page area beside the strip,
// switching sheets with the focus, Ctrl+Tab paging and docking a form as a sheet.
#include "controls/FlatTabs.h"

#include "platform/AppException.h"

#include <QApplication>
#include <QScopedValueRollback>
#include <QShortcut>
#include <QVBoxLayout>

#include <algorithm>

TFlatPageControl::TFlatPageControl(QWidget* Parent) : TCustomFlatTabControl(Parent)
{
    // The page control paints its background; only the sheets take child controls.
    setAttribute(Qt::WA_OpaquePaintEvent, false);
    setAutoFillBackground(true);

    FNextShortcut = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Tab), this);
    FNextShortcut->setContext(Qt::WidgetWithChildrenShortcut);
    connect(FNextShortcut, &QShortcut::activated, this, [this] { KeyboardPaging(this, true); });
    connect(FNextShortcut, &QShortcut::activatedAmbiguously, this, [] { KeyboardPaging(nullptr, true); });
    // Qt reports Shift+Tab as Backtab.
    FPrevShortcut = new QShortcut(this);
    FPrevShortcut->setKeys({QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Backtab),
                            QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Tab)});
    FPrevShortcut->setContext(Qt::WidgetWithChildrenShortcut);
    connect(FPrevShortcut, &QShortcut::activated, this, [this] { KeyboardPaging(this, false); });
    connect(FPrevShortcut, &QShortcut::activatedAmbiguously, this, [] { KeyboardPaging(nullptr, false); });
}

void TFlatPageControl::KeyboardPaging(TFlatPageControl* Target, bool GoForward)
{
    // Page controls inside the sheets of another make Ctrl+Tab ambiguous: the outermost page
    // control that holds the focus pages, as the key reaches it first on its way down.
    if (!Target) {
        for (QWidget* W = QApplication::focusWidget(); W; W = W->parentWidget())
            if (auto* PC = qobject_cast<TFlatPageControl*>(W))
                Target = PC;
        if (!Target)
            return;
    }
    try {
        Target->SelectNextPage(GoForward);
    } catch (const std::exception& E) {
        ApplicationHandleException(E);
    }
}

TFlatPageControl::~TFlatPageControl()
{
    // The sheets are destroyed after the control; they must not call back into it.
    for (TFlatTabSheet* S : FPages) {
        S->FHostControl = nullptr;
        S->FTabShown = false;
    }
    FPages.clear();
    FActivePage = nullptr;
}

TFlatTabSheet* TFlatPageControl::GetPage(int Index) const
{
    if (Index < 0 || Index >= GetPageCount())
        throw EListError(QStringLiteral("List index out of bounds (%1)").arg(Index));
    return FPages[Index];
}

int TFlatPageControl::GetActivePageIndex() const
{
    return FActivePage ? FActivePage->PageIndex() : -1;
}

void TFlatPageControl::SetActivePageIndex(int Index)
{
    SetActivePage(Index >= 0 && Index < GetPageCount() ? FPages[Index] : nullptr);
}

void TFlatPageControl::SetActivePage(TFlatTabSheet* Page)
{
    if (Page && Page->FHostControl != this)
        return;
    SwitchActivePage(Page);
    if (!Page)
        SetActiveIndex(-1);
    else if (FActivePage == Page)
        SetActiveIndex(Page->VisibleTabIndex());
}

void TFlatPageControl::UpdateActivePage()
{
    TFlatTabSheet* Page = nullptr;
    if (ActiveIndex() >= 0 && ActiveIndex() < Tabs()->Count())
        Page = static_cast<TFlatTabSheet*>(Tabs()->Objects(ActiveIndex()));
    SetActivePage(Page);
}

void TFlatPageControl::Change()
{
    // A write-back of the index made while the sheet is being switched (the old tab restored
    // when the focus cannot leave its sheet) neither switches again nor reports a second change.
    if (FChangeDepth > 0)
        return;
    {
        const QScopedValueRollback Depth(FChangeDepth, FChangeDepth + 1);
        UpdateActivePage();
    }
    TCustomFlatTabControl::Change();
}

void TFlatPageControl::SelectNextPage(bool GoForward)
{
    TFlatTabSheet* Page = FindNeighbourPage(FActivePage, GoForward, true);
    if (Page && Page != FActivePage && CanChange())
        SetActiveIndex(Page->VisibleTabIndex());
}

TFlatTabSheet* TFlatPageControl::FindNeighbourPage(TFlatTabSheet* Current, bool GoForward,
                                                   bool CheckTabVisible) const
{
    const int N = GetPageCount();
    if (N == 0)
        return nullptr;
    const auto It = std::find(FPages.begin(), FPages.end(), Current);
    const int Start = It != FPages.end() ? int(It - FPages.begin()) : GoForward ? N - 1 : 0;
    int I = Start;
    do {
        I = GoForward ? (I + 1) % N : (I + N - 1) % N;
        if (!CheckTabVisible || FPages[I]->TabVisible())
            return FPages[I];
    } while (I != Start);
    return nullptr;
}

int TFlatPageControl::GetImageIndex(int Index)
{
    if (OnGetImageIndex)
        return TCustomFlatTabControl::GetImageIndex(Index);
    int K = 0;
    for (TFlatTabSheet* S : FPages) {
        if (!S->TabVisible())
            continue;
        if (K == Index)
            return S->ImageIndex();
        ++K;
    }
    return -1;
}

bool TFlatPageControl::CanShowTab(int Index)
{
    return Index >= 0 && Index < GetPageCount() && FPages[Index]->isEnabled();
}

void TFlatPageControl::DoLineCountChanged()
{
    TCustomFlatTabControl::DoLineCountChanged();
    ReAlign();
}

TRect TFlatPageControl::GetPageArea() const
{
    const TRect C = ClientRect();
    const int W = FBorderWidth;
    const int T = LineCount() * (RowHeight() + SpacingH());
    switch (TabPosition()) {
    case tpLeft: return TRect(C.Left + T + W, C.Top + W + 1, C.Right - W - 1, C.Bottom - W - 1);
    case tpTop: return TRect(C.Left + W + 1, C.Top + T + W, C.Right - W - 1, C.Bottom - W - 1);
    case tpRight: return TRect(C.Left + W + 1, C.Top + W + 1, C.Right - T - W, C.Bottom - W);
    case tpBottom: return TRect(C.Left + W + 1, C.Top + W + 1, C.Right - W - 1, C.Bottom - T - W);
    }
    return C;
}

void TFlatPageControl::ReAlign()
{
    const TRect A = GetPageArea();
    const QRect G(A.Left, A.Top, std::max(A.Width(), 0), std::max(A.Height(), 0));
    for (TFlatTabSheet* S : FPages)
        S->setGeometry(G);
}

void TFlatPageControl::SetBorderWidth(int Value)
{
    if (Value == FBorderWidth)
        return;
    FBorderWidth = Value;
    ReAlign();
}

void TFlatPageControl::ShowControl(QWidget* Control)
{
    auto* Sheet = qobject_cast<TFlatTabSheet*>(Control);
    if (Sheet && Sheet->FHostControl == this)
        SetActivePage(Sheet);
}

TFlatTabSheet* TFlatPageControl::DockForm(QWidget* Form)
{
    if (!Form)
        return nullptr;
    const bool Visible = !Form->isHidden();
    auto* Sheet = new TFlatTabSheet(this);
    FDockingSheet = Sheet;
    Sheet->SetCaption(Form->windowTitle());
    auto* Box = new QVBoxLayout(Sheet);
    Box->setContentsMargins(0, 0, 0, 0);
    Form->setParent(Sheet);
    Box->addWidget(Form);
    FDockingSheet = nullptr;
    Sheet->SetTabVisible(Visible);
    if (Visible) {
        Form->show();
        SetActivePage(Sheet);
    }
    return Sheet;
}

void TFlatPageControl::AttachPage(TFlatTabSheet* Page)
{
    FPages.push_back(Page);
    Page->FHostControl = this;
    ReAlign();
    Page->UpdateTabShowing();
}

void TFlatPageControl::DetachPage(TFlatTabSheet* Page)
{
    Page->SetTabShown(false);
    Page->FHostControl = nullptr;
    FPages.erase(std::remove(FPages.begin(), FPages.end(), Page), FPages.end());
    // A sheet without a tab can still be the shown one; it must not stay behind as a
    // dangling active page.
    if (FActivePage == Page) {
        FActivePage = nullptr;
        Page->hide();
    }
}

void TFlatPageControl::AddPageTab(TFlatTabSheet* Page)
{
    Tabs()->InsertObject(Page->VisibleTabIndex(), Page->Caption(), Page);
    UpdateActivePage();
}

void TFlatPageControl::RemovePageTab(TFlatTabSheet* Page, int Index)
{
    Tabs()->Delete(Index);
    if (Page == FActivePage)
        SetActiveIndex(std::min(Index, Tabs()->Count() - 1));
    UpdateActivePage();
}

void TFlatPageControl::MovePageTab(int From, int To)
{
    Tabs()->Move(From, To);
    // Moving the entry is a delete and an insert, which keeps the active number, not the
    // active tab: point the strip at the active sheet's tab again.
    if (FActivePage && FActivePage->TabShown() && FActivePage->VisibleTabIndex() != ActiveIndex()) {
        SetActiveIndexDirect(FActivePage->VisibleTabIndex());
    }
}

void TFlatPageControl::RefreshPageTab(TFlatTabSheet* Page)
{
    if (Page->TabShown())
        Tabs()->SetStrings(Page->VisibleTabIndex(), Page->Caption());
}

bool TFlatPageControl::MoveFocusTo(QWidget* W)
{
    if (!W->isEnabled() || W->focusPolicy() == Qt::NoFocus)
        return false;
    W->setFocus(Qt::OtherFocusReason);
    return window()->focusWidget() == W;
}

void TFlatPageControl::SwitchActivePage(TFlatTabSheet* Page)
{
    if (Page == FActivePage)
        return;
    TFlatTabSheet* Old = FActivePage;
    QWidget* Form = window();
    if (Old) {
        QWidget* Focus = Form->focusWidget();
        if (Focus && (Focus == Old || Old->isAncestorOf(Focus))) {
            if (!MoveFocusTo(Old)) {
                // The focus cannot leave the old sheet: the strip returns to its tab.
                SetActiveIndex(Old->VisibleTabIndex());
                return;
            }
        }
    }
    const bool OldHadFocus = Old && Form->focusWidget() == Old;
    if (Page) {
        Page->raise();
        Page->show();
        if (OldHadFocus && !MoveFocusTo(Page))
            MoveFocusTo(this);
    }
    if (Old)
        Old->hide();
    FActivePage = Page;
    if (Page && Form->focusWidget() == Page) {
        for (QWidget* W = Page->nextInFocusChain(); W && W != Page; W = W->nextInFocusChain()) {
            if (!Page->isAncestorOf(W))
                continue;
            if ((W->focusPolicy() & Qt::TabFocus) && W->isEnabled() && W->isVisibleTo(Page)) {
                W->setFocus(Qt::TabFocusReason);
                break;
            }
        }
    }
}
