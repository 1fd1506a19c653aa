// The tab strip: its colours, its caption list, its properties, the layout of its tabs into
// rows and the self-resize. Painting, input, the sheets and the page control have files of their
// own (FlatTabsPaint.cpp, FlatTabsInput.cpp, FlatTabSheet.cpp, FlatPageControl.cpp).
#include "controls/FlatTabs.h"

#include "RUV/RuvStrings.h"

#include <QEvent>
#include <QFontInfo>
#include <QFontMetrics>
#include <QScopedValueRollback>

#include <cstdlib>

// The resource file lives in a static library: its initializer must be referenced explicitly.
static void InitFlatTabsResources()
{
    // The initializer of a static local runs once, so repeated calls cost nothing.
    static const bool Done = [] {
        Q_INIT_RESOURCE(FlatTabs);
        return true;
    }();
    (void)Done;
}

// The %d is replaced by hand where the message is thrown, since QString::arg only knows markers
// such as %1.
const QString SFlatTabsIndexNotFound = QStringLiteral("指定されたインデックスが見つかりません: %d");
const QString SFlatTabsSkinTooSmall = QStringLiteral("ActiveTabSkin must be more than 8x8 pixels.");

namespace {

// Row thickness the font gives: the character height in pixels plus 9.
int FontRowHeight(const QFont& Font)
{
    // QFontInfo gives a pixel size even for a font set in points, where QFont itself would return
    // -1. A 12 pixel font gives a row of 21.
    return std::abs(QFontInfo(Font).pixelSize()) + 9;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// TFlatTabControlColors

TFlatTabControlColors::TFlatTabControlColors(TCustomFlatTabControl* Owner)
    : FOwner(Owner),
      FColors{clBtnFace, 0x00EEF5F8, 0x00EEF5F8, clBtnShadow, clGrayText,
              0x00EEF5F8, clMenuText, clMenuText, clInfoBk}
{
}

TColor TFlatTabControlColors::GetColor(int Index) const
{
    if (Index < 0 || Index >= ColorCount)
        throw EListError(QStringLiteral("List index out of bounds (%1)").arg(Index));
    return FColors[Index];
}

void TFlatTabControlColors::SetColor(int Index, TColor Value)
{
    if (Index < 0 || Index >= ColorCount)
        throw EListError(QStringLiteral("List index out of bounds (%1)").arg(Index));
    if (FColors[Index] == Value)
        return;
    FColors[Index] = Value;
    if (FOwner)
        FOwner->update();
}

void TFlatTabControlColors::Assign(const TFlatTabControlColors& Source)
{
    // Only the colours are copied; FOwner stays, so each object keeps repainting its own control.
    FColors = Source.FColors;
    if (FOwner)
        FOwner->update();
}

void TFlatTabControlColors::Assign(const TObject* Source)
{
    if (auto* C = dynamic_cast<const TFlatTabControlColors*>(Source)) {
        Assign(*C);
        return;
    }
    // A null source ends up here too, because the cast of a null pointer yields null.
    throw EConvertError(QStringLiteral("Cannot assign a %1 to a TFlatTabControlColors")
                            .arg(Source ? Source->ClassName() : QStringLiteral("nil")));
}

// ---------------------------------------------------------------------------------------------
// TTabWideStringList

void TTabWideStringList::SetStrings(int Index, const QString& S)
{
    // The list changes first and the owner is told afterwards, here and in the methods below,
    // because the owner measures the captions from this list.
    FList.SetStrings(Index, S);
    FOwner->TabsPut();
}

int TTabWideStringList::AddObject(const QString& S, void* Obj)
{
    const int Index = Count();
    InsertObject(Index, S, Obj);
    return Index;
}

void TTabWideStringList::InsertObject(int Index, const QString& S, void* Obj)
{
    FList.InsertObject(Index, S, Obj);
    FOwner->TabsInserted(Index);
}

void TTabWideStringList::Delete(int Index)
{
    FList.Delete(Index);
    FOwner->TabsDeleted(Index);
}

void TTabWideStringList::Clear()
{
    FList.Clear();
    FOwner->TabsCleared();
}

// Moves by deleting and inserting again, so the owner's callbacks run for both steps. NewIndex is
// the position after the removal: moving 0 to 2 in A B C gives B C A.
void TTabWideStringList::Move(int CurIndex, int NewIndex)
{
    if (CurIndex == NewIndex)
        return;
    BeginUpdate();
    try {
        // Caption and object must be taken out before Delete removes the entry.
        const QString S = Strings(CurIndex);
        void* Obj = Objects(CurIndex);
        Delete(CurIndex);
        InsertObject(NewIndex, S, Obj);
    } catch (...) {
        // Keeps the depth balanced when a step throws; otherwise later updates would never reach
        // zero.
        EndUpdate();
        throw;
    }
    EndUpdate();
}

void TTabWideStringList::BeginUpdate()
{
    ++FUpdateDepth;
}

void TTabWideStringList::EndUpdate()
{
    // A call without a matching BeginUpdate is ignored. In nested pairs only the outermost one
    // reaches TabsEndUpdate.
    if (FUpdateDepth == 0)
        return;
    if (--FUpdateDepth == 0)
        FOwner->TabsEndUpdate();
}

// ---------------------------------------------------------------------------------------------
// TCustomFlatTabControl

TCustomFlatTabControl::TCustomFlatTabControl(QWidget* Parent)
    : QWidget(Parent),
      FTabs(std::make_unique<TTabWideStringList>(this)),
      FColors(std::make_unique<TFlatTabControlColors>(this))
{
    InitFlatTabsResources();
    FActiveTabSkin = DefaultActiveTabSkin();
    resize(289, 193);
    // Tells Qt that the widget paints all of its area itself, so the background is not erased
    // first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // Right clicks then arrive as plain mouse events and no context menu event is made from them.
    setContextMenuPolicy(Qt::PreventContextMenu);
    FLayout.RowHeight = FontRowHeight(font());
}

TCustomFlatTabControl::~TCustomFlatTabControl()
{
    // The handlers use members that are destroyed before QObject drops its own connections, so the
    // links are cut here.
    QObject::disconnect(FImagesChangeLink);
    QObject::disconnect(FImagesDestroyLink);
}

QImage TCustomFlatTabControl::DefaultActiveTabSkin()
{
    // This function is static and may be called before any control exists, so it registers the
    // resources itself.
    InitFlatTabsResources();
    QImage Skin(QStringLiteral(":/controls/tabskinxp"));
    return Skin.convertToFormat(QImage::Format_RGB888);
}

void TCustomFlatTabControl::SetTabs(const TWideStringList& Value)
{
    // Value is a reference, so the copy keeps the entries even if it names the list that Clear
    // empties.
    const TWideStringList Copy = Value;
    FTabs->Clear();
    // Fills the inner list directly and bypasses TabsInserted, so the layout runs once after the
    // loop and not once for each tab.
    for (int I = 0; I < Copy.Count(); ++I)
        FTabs->FList.AddObject(TrimBlanks(Copy.Strings(I)), Copy.Objects(I));
    UpdateLayout();
    update();
}

// Activates a tab, or none for a negative index: checks it, sorts the rows, scrolls the tab into
// view, repaints and raises OnChange. OnChanging is not asked here; that is left to CanChange.
void TCustomFlatTabControl::SetActiveIndex(int Value)
{
    if (Value == FActiveIndex)
        return;
    const int OldIndex = FActiveIndex;
    // Taken before the rows are sorted, to tell later whether the active line has changed.
    const int OldLine = GetActiveLine();
    try {
        // A tab that does not exist is refused before anything changes, in every mode, so
        // that no later paint or layout meets an index past the last tab.
        if (Value >= GetTabCount())
            throw Exception(QString(SFlatTabsIndexNotFound).replace(QLatin1String("%d"), QString::number(Value)));
        FActiveIndex = Value;
        FLayout.SortRows(FActiveIndex);
        if (GetActiveLine() != OldLine)
            DoActiveLineChanged();
        // Only a single row scrolls, and a negative index has no rectangle to scroll to.
        if (!MultiLine() && Value >= 0) {
            const TRect R = GetTabRect(Value);
            const int Visible = FLayout.ClientExtent(ClientRect()) - MarginRight();
            if (Value > OldIndex) {
                int End = FLayout.EndEdge(R);
                // Leaves 32 pixels of the next tab in view. With 200 pixels visible and a tab
                // ending at 230, End becomes 262 and the offset rises to 62 if it was smaller,
                // within the limits SetOffset applies.
                if (Value != GetTabCount() - 1)
                    End += 32;
                if (End - Visible > FOffset)
                    SetOffset(End - Visible);
            } else {
                int Start = FLayout.StartEdge(R);
                // The same towards the start: a tab that begins at 100 asks for offset 68, so part
                // of the previous tab stays in view.
                if (Value > 0)
                    Start -= 32;
                if (Start < FOffset)
                    SetOffset(Start);
            }
        }
        update();
        Change();
    } catch (...) {
        // Exceptions from the event handlers land here as well. The old index and its row order
        // come back before the caller sees the error.
        FActiveIndex = OldIndex;
        FLayout.SortRows(FActiveIndex);
        throw;
    }
}

void TCustomFlatTabControl::SetActiveTabSkin(const QImage& Value)
{
    QImage Skin;
    if (Value.isNull()) {
        Skin = DefaultActiveTabSkin();
    } else {
        if (Value.width() < 9 || Value.height() < 9)
            throw Exception(SFlatTabsSkinTooSmall);
        Skin = Value.convertToFormat(QImage::Format_RGB888);
    }
    FActiveTabSkin = Skin;
    // The other styles need no repaint; the skin is kept until dsWinXP is chosen.
    if (FDrawStyle == dsWinXP)
        update();
}

void TCustomFlatTabControl::SetDrawStyle(TFlatTabDrawStyle Value)
{
    if (Value == FDrawStyle)
        return;
    FDrawStyle = Value;
    update();
}

void TCustomFlatTabControl::SetImages(TImageList* Value)
{
    if (Value == FImages.data())
        return;
    // The old list must be cut off first, or its changes would go on triggering layouts here.
    QObject::disconnect(FImagesChangeLink);
    QObject::disconnect(FImagesDestroyLink);
    FImages = Value;
    if (Value) {
        FImagesChangeLink = connect(Value, &TImageList::changed, this, [this] { ImagesChanged(); });
        FImagesDestroyLink = connect(Value, &QObject::destroyed, this, [this] { ImagesDestroyed(); });
    }
    // The width of the image list is part of each measured tab, so a new list changes the layout.
    UpdateLayout();
    update();
}

void TCustomFlatTabControl::ImagesChanged()
{
    TabsChanged();
}

void TCustomFlatTabControl::ImagesDestroyed()
{
    // Must come before UpdateLayout, because MeasureTab asks FImages for its width.
    FImages = nullptr;
    QObject::disconnect(FImagesChangeLink);
    QObject::disconnect(FImagesDestroyLink);
    UpdateLayout();
    update();
}

void TCustomFlatTabControl::SetIndent(int Value)
{
    if (Value == FLayout.Indent)
        return;
    FLayout.Indent = Value;
    UpdateLayout();
    update();
}

void TCustomFlatTabControl::SetLineSwap(bool Value)
{
    if (Value == FLayout.LineSwap)
        return;
    FLayout.LineSwap = Value;
    UpdateLayout();
    update();
}

void TCustomFlatTabControl::SetMarginRight(int Value)
{
    if (Value == FLayout.MarginRight)
        return;
    FLayout.MarginRight = Value;
    UpdateLayout();
    update();
}

void TCustomFlatTabControl::SetMultiLine(bool Value)
{
    if (Value == FLayout.MultiLine)
        return;
    FLayout.MultiLine = Value;
    // The offset belongs to a single row, so neither mode starts with one left over from the
    // other.
    FOffset = 0;
    UpdateLayout();
    update();
    DoLineModeChanged();
}

void TCustomFlatTabControl::SetOffset(int Value)
{
    if (MultiLine() || GetTabCount() == 0)
        return;
    // Clamped before the comparison, so pushing against either end of the strip causes no repaint.
    Value = FLayout.ClampOffset(Value, ClientRect());
    if (Value == FOffset)
        return;
    FOffset = Value;
    update();
}

void TCustomFlatTabControl::SetSpacingH(int Value)
{
    if (Value < 0 || Value == FLayout.SpacingH)
        return;
    FLayout.SpacingH = Value;
    UpdateLayout();
    ReAlign();
    update();
}

void TCustomFlatTabControl::SetTabHeight(int Value)
{
    if (Value < 0)
        Value = -1;
    if (Value == FTabHeight)
        return;
    FTabHeight = Value;
    // A negative height gives rows of 0, zero takes the height from the font, and a positive value
    // is used as it is.
    const int NewRow = Value < 0 ? 0 : Value == 0 ? FontRowHeight(font()) : Value;
    // If the font gives 21 and 21 is now set explicitly, only the property changes and no layout
    // is needed.
    if (NewRow == FLayout.RowHeight)
        return;
    FLayout.RowHeight = NewRow;
    UpdateLayout();
    ReAlign();
    update();
}

void TCustomFlatTabControl::SetTabPosition(TFlatTabPosition Value)
{
    if (Value == FLayout.TabPosition)
        return;
    if (Value == tpTop || Value == tpBottom) {
        // The children move by one row height: down to make room for a strip at the top, up for
        // one at the bottom. Child windows are left out because their position is on the screen,
        // not in this widget.
        const int DY = Value == tpTop ? RowHeight() : -RowHeight();
        for (QWidget* Child : findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
            if (!Child->isWindow())
                Child->move(Child->x(), Child->y() + DY);
    }
    FLayout.TabPosition = Value;
    UpdateLayout();
    update();
    ReAlign();
}

void TCustomFlatTabControl::SetTabWidth(int Value)
{
    if (Value < 0 || Value == FTabWidth)
        return;
    FTabWidth = Value;
    UpdateLayout();
    update();
}

void TCustomFlatTabControl::SetHint(const QString& Value)
{
    FHint = Value;
    setToolTip(Value);
}

std::optional<TRect> TCustomFlatTabControl::FindTabRect(int Index) const
{
    return FLayout.FindTabRect(Index, ClientRect());
}

// For callers that need the rectangle to exist: a missing tab throws, where FindTabRect returns an
// empty optional. The scroll offset is not applied; InvalidateTab subtracts it itself.
TRect TCustomFlatTabControl::GetTabRect(int Index) const
{
    const std::optional<TRect> R = FindTabRect(Index);
    if (!R)
        throw Exception(QString(SFlatTabsIndexNotFound).replace(QLatin1String("%d"), QString::number(Index)));
    return *R;
}

int TCustomFlatTabControl::IndexOfTabAt(int X, int Y) const
{
    return FLayout.IndexOfTabAt(X, Y, FOffset, ClientRect());
}

void TCustomFlatTabControl::InvalidateTab(int Index)
{
    std::optional<TRect> R = FindTabRect(Index);
    if (!R)
        return;
    // Where the tab is on screen: scrolled along a single row, and an active tab stands out by
    // up to 3 pixels.
    if (!MultiLine()) {
        if (FLayout.IsHorizontal())
            R->Offset(-FOffset, 0);
        else
            R->Offset(0, -FOffset);
    }
    update(R->ToQRect().adjusted(-3, -3, 3, 3));
}

void TCustomFlatTabControl::SelectNextTab()
{
    if (GetTabCount() == 0)
        return;
    // With no active tab (-1) this selects the first one; after the last tab it wraps to 0.
    int V = FActiveIndex + 1;
    if (V >= GetTabCount())
        V = 0;
    SetActiveIndex(V);
}

void TCustomFlatTabControl::SelectPreviousTab()
{
    if (GetTabCount() == 0)
        return;
    int V = FActiveIndex - 1;
    // Both the first tab and no tab at all lead to the last one.
    if (V < 0)
        V = GetTabCount() - 1;
    SetActiveIndex(V);
}

int TCustomFlatTabControl::GetImageIndex(int Index)
{
    // A tab uses the image with its own index unless the handler writes another one.
    int Result = Index;
    if (OnGetImageIndex)
        OnGetImageIndex(this, Result);
    return Result;
}

QMenu* TCustomFlatTabControl::DoGetPopupMenu(int Index, const QPoint& APoint)
{
    // Stays null, meaning no menu, unless the handler fills it in.
    QMenu* Result = nullptr;
    if (OnGetPopupMenu)
        OnGetPopupMenu(this, Index, APoint, Result);
    return Result;
}

void TCustomFlatTabControl::DoActiveLineChanged()
{
    if (OnActiveLineChanged)
        OnActiveLineChanged(this);
}

void TCustomFlatTabControl::DoLineCountChanged()
{
    if (OnLineCountChanged)
        OnLineCountChanged(this);
}

void TCustomFlatTabControl::DoLineModeChanged()
{
    if (OnLineModeChanged)
        OnLineModeChanged(this);
}

void TCustomFlatTabControl::TabsChanged()
{
    UpdateLayout();
    update();
}

bool TCustomFlatTabControl::CanChange()
{
    // Without a handler the change is allowed; a handler vetoes it by setting the flag to false.
    bool AllowChange = true;
    if (OnChanging)
        OnChanging(this, AllowChange);
    return AllowChange;
}

void TCustomFlatTabControl::Change()
{
    if (OnChange)
        OnChange(this);
}

int TCustomFlatTabControl::MeasureTab(int Index) const
{
    // A fixed width overrides measuring. Otherwise a 50 pixel caption with 16 pixel images gives
    // 50 + 24 + 16 = 90.
    if (FTabWidth != 0)
        return FTabWidth;
    int Length = QFontMetrics(font()).horizontalAdvance(FTabs->Strings(Index)) + 24;
    if (FImages)
        Length += FImages->Width();
    return Length;
}

// Rebuilds the tab rectangles from the captions, corrects the active index, splits the tabs into
// rows and reports a changed line count. The callbacks and setters that affect tab sizes or rows
// end here.
void TCustomFlatTabControl::UpdateLayout()
{
    if (FInLayout)
        return;
    // Set until the function returns, even by an exception. DoLineCountChanged still runs under
    // it, so a handler that causes another layout gets an immediate return.
    const QScopedValueRollback Busy(FInLayout, true);
    FLayout.Clear();
    for (int I = 0; I < FTabs->Count(); ++I)
        FLayout.AddTabRect(MeasureTab(I));
    // After a drop from 5 tabs to 3 an active index of 4 becomes 2; with no tabs left it becomes
    // -1.
    if (FActiveIndex >= GetTabCount())
        FActiveIndex = GetTabCount() - 1;
    const int Available = (FLayout.IsHorizontal() ? width() : height()) - MarginRight();
    const bool CountChanged = FLayout.LayoutRows(Available, FActiveIndex);
    RebuildAccelerators();
    if (CountChanged)
        DoLineCountChanged();
}

// --- caption list callbacks

void TCustomFlatTabControl::TabsPut()
{
    UpdateLayout();
    update();
}

void TCustomFlatTabControl::TabsInserted(int Index)
{
    // Keeps the same tab active: with 2 active, an insertion at 1 makes it 3.
    if (FActiveIndex >= Index)
        ++FActiveIndex;
    UpdateLayout();
    update();
}

void TCustomFlatTabControl::TabsDeleted(int Index)
{
    // With 3 active, deleting 1 makes it 2. If the active tab itself goes, its successor takes
    // over the index, or the previous tab if it was the last. When no tab is left, UpdateLayout
    // sets the index to -1.
    if (FActiveIndex > Index)
        --FActiveIndex;
    else if (Index == FActiveIndex && Index == FTabs->Count() && Index > 0)
        FActiveIndex = Index - 1;
    UpdateLayout();
    update();
}

void TCustomFlatTabControl::TabsCleared()
{
    UpdateLayout();
}

void TCustomFlatTabControl::TabsEndUpdate()
{
    UpdateLayout();
    update();
}

// --- self-resize

void TCustomFlatTabControl::PostStripResize(int Width, int Height)
{
    // Queued because the request comes from inside a layout; the resize then runs from the event
    // loop. With this as the context, Qt drops the call if the control is destroyed first.
    QMetaObject::invokeMethod(this, [this, Width, Height] { StripResize(Width, Height); },
                              Qt::QueuedConnection);
}

void TCustomFlatTabControl::StripResize(int Width, int Height)
{
    // Makes a resizeEvent sent during resize() skip UpdateLayout, so setting the strip's size does
    // not start another layout.
    const QScopedValueRollback Busy(FInLayout, true);
    // Stored before updateGeometry, since a parent layout then asks sizeHint, which returns this
    // size.
    FStripSize = QSize(Width, Height);
    updateGeometry();
    resize(Width, Height);
}

QSize TCustomFlatTabControl::sizeHint() const
{
    return FStripSize.isValid() ? FStripSize : QWidget::sizeHint();
}

void TFlatTabControl::DoLineCountChanged()
{
    TCustomFlatTabControl::DoLineCountChanged();
    // Only the thickness across the rows follows the line count; the length along them stays.
    // Going from one row to two makes a horizontal strip taller and a vertical one wider.
    const int T = Layout().StripThickness();
    if (Layout().IsHorizontal())
        PostStripResize(width(), T);
    else
        PostStripResize(T, height());
}

// --- widget events

void TCustomFlatTabControl::resizeEvent(QResizeEvent* Event)
{
    QWidget::resizeEvent(Event);
    // ReAlign below runs in either case, because the children must follow the new size even when
    // the layout is skipped.
    if (!FInLayout) {
        UpdateLayout();
        update();
    }
    ReAlign();
}

void TCustomFlatTabControl::moveEvent(QMoveEvent* Event)
{
    QWidget::moveEvent(Event);
    update();
}

void TCustomFlatTabControl::changeEvent(QEvent* Event)
{
    QWidget::changeEvent(Event);
    if (Event->type() == QEvent::EnabledChange)
        update();
}
