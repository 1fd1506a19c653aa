// The editor's tree view: painting of separators and site icons, in-place editing, the header
// sort, the column fit, and the view's own drag, drop and keys.

#include "bookmarks/editor/BookmarkEditor.h"

#include "platform/AppException.h"

#include <QDrag>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMimeData>
#include <QPainter>
#include <QScrollBar>

// Paints what the tree view's own painting leaves out: a separator's line and description,
// and a bookmark's site icon over its image; parks the editor's keys while a cell is edited.
class TBookmarkEditDelegate : public TVirtualTreeDelegate {
public:
    TBookmarkEditDelegate(TBookmarkTreeView* Tree, TformBookmarkEdit* Editor) : TVirtualTreeDelegate(Tree), FEditor(Editor) {}

    // The base paints the whole cell first and the additions go on top, so a cell without a node,
    // or a bookmark without a usable icon, keeps its ordinary look.
    void paint(QPainter* Painter, const QStyleOptionViewItem& Option, const QModelIndex& Index) const override
    {
        TVirtualTreeDelegate::paint(Painter, Option, Index);
        TBaseBookmarkNode* Node = FEditor->NodeAt(Index);
        if (!Node)
            return;
        if (dynamic_cast<TBookmarkSeparatorNode*>(Node)) {
            Painter->save();
            // Each cell of a separator row draws its own piece of the line at half the row's
            // height: a row at top 40 with height 20 gets it at y 50.
            const int Y = Option.rect.top() + Option.rect.height() / 2;
            Painter->setPen(QColor(0, 0, 255));
            Painter->drawLine(Option.rect.left() + 2, Y, Option.rect.right(), Y);
            // Cut at the first CR and then at the first LF, so any style of line end leaves just
            // the first line.
            const QString Desc = Node->Desc.section(QLatin1Char('\r'), 0, 0).section(QLatin1Char('\n'), 0, 0);
            if (!Desc.isEmpty() && Index.column() == 0) {
                // The description sits centred across the whole row.
                QRect Row = Option.rect;
                // Option.rect covers one cell only; the description is centred on the view's width
                // instead.
                Row.setLeft(0);
                Row.setRight(FEditor->vtBookmark->viewport()->width());
                const QFontMetrics FM(Option.font);
                // Eight pixels more than the text. In a view 400 pixels wide a text of 92 gives a
                // box of 100 starting at x 150; filling it first keeps the line already drawn here
                // from running through the letters.
                const int W = FM.horizontalAdvance(Desc) + 8;
                const QRect Box(Row.center().x() - W / 2, Option.rect.top(), W, Option.rect.height());
                const bool Selected = Option.state & QStyle::State_Selected;
                Painter->fillRect(Box, Selected ? Option.palette.highlight() : Option.palette.base());
                Painter->setPen(Option.palette.color(Selected ? QPalette::HighlightedText : QPalette::WindowText));
                Painter->drawText(Box, Qt::AlignCenter | Qt::TextSingleLine, Desc);
            }
            // Gives back the pen changed above, as the view goes on to use the same painter for
            // other cells.
            Painter->restore();
            return;
        }
        TBookmarkItemNode* Item = GetBookmarkItemNode(Node);
        // The site icon replaces only image index 10, so a bookmark with another image keeps that
        // one even when it has an icon. For an alias the image and icon are those of its bookmark.
        if (Index.column() == 0 && Item && Item->GetImageIndex(0) == 10 && Item->HasIcon()) {
            QPixmap Icon;
            // Decoded anew at each paint. Bytes that do not load as ICO leave the image painted by
            // the base in place.
            if (Icon.loadFromData(Item->GetIcon()->Bytes(), "ICO")) {
                const int Size = Option.decorationSize.height() > 0 ? Option.decorationSize.height() : 16;
                const QRect Deco = Option.widget->style()->subElementRect(QStyle::SE_ItemViewItemDecoration, &Option, Option.widget);
                // Drawn at the left edge of the decoration and centred in height: an icon of 16 in
                // a row of 24 starts 4 pixels below the row's top.
                Painter->drawPixmap(QRect(Deco.left(), Option.rect.top() + (Option.rect.height() - Size) / 2, Size, Size), Icon);
            }
        }
    }

    // Parking and restoring are a pair: the shortcuts are parked before the cell's editor exists
    // and come back in destroyEditor. Skipping either call would leave the editor's keys in the
    // wrong state for typing or for the tree.
    QWidget* createEditor(QWidget* Parent, const QStyleOptionViewItem& Option, const QModelIndex& Index) const override
    {
        FEditor->ParkShortcuts();
        return TVirtualTreeDelegate::createEditor(Parent, Option, Index);
    }

    void destroyEditor(QWidget* Editor, const QModelIndex& Index) const override
    {
        FEditor->RestoreShortcuts();
        TVirtualTreeDelegate::destroyEditor(Editor, Index);
    }

private:
    TformBookmarkEdit* FEditor;
};

TBookmarkTreeView::TBookmarkTreeView(TformBookmarkEdit* Editor, QWidget* Parent) : TVirtualStringTree(Parent), FEditor(Editor)
{
    setItemDelegate(new TBookmarkEditDelegate(this, Editor));
    setAllColumnsShowFocus(true);
}

// Splits a row into an upper edge, a middle and a lower edge. A height of 22 gives a margin of 4:
// offsets 0 to 3 are above, 4 to 17 on the item, 18 to 21 below. The clamp keeps the edges between
// 2 and 12 pixels for very low or very high rows. Empty space has an invalid rectangle and gives
// dpNowhere.
TBookmarkDropPosition TBookmarkTreeView::PositionIn(const QRect& Row, const QPoint& Pos)
{
    if (!Row.isValid() || !Row.contains(Pos))
        return dpNowhere;
    const int Margin = std::clamp(int(Row.height() / 5.5), 2, 12);
    if (Pos.y() - Row.top() < Margin)
        return dpAbove;
    if (Row.bottom() - Pos.y() < Margin)
        return dpBelow;
    return dpOnItem;
}

namespace {

QPoint EventPos(const QDropEvent* Event)
{
    return Event->position().toPoint();
}

}  // namespace

void TBookmarkTreeView::dragEnterEvent(QDragEnterEvent* Event)
{
    TVirtualStringTree::dragEnterEvent(Event);
    // Accepted whatever the data is, because Qt sends move events only to a widget that accepted
    // the enter. Whether a drop is possible is decided at each move.
    Event->acceptProposedAction();
}

void TBookmarkTreeView::dragMoveEvent(QDragMoveEvent* Event)
{
    // The base runs first; its verdict on the event is then overwritten by the one from
    // DropAllowed.
    TVirtualStringTree::dragMoveEvent(Event);
    const QModelIndex I = indexAt(EventPos(Event));
    const TBookmarkDropPosition Position = PositionIn(visualRect(I), EventPos(Event));
    // Nodes are looked up through column 0, so the pointer may be over any cell of the row.
    // dropEvent finds its target in the same way, and the two must stay alike or a drop would land
    // elsewhere than the move announced.
    if (FEditor->DropAllowed(Event->mimeData(), FEditor->NodeAt(I.siblingAtColumn(0)), Position)) {
        // Anything proposed other than a copy is shown as a move.
        Event->setDropAction(Event->proposedAction() == Qt::CopyAction ? Qt::CopyAction : Qt::MoveAction);
        Event->accept();
    } else {
        Event->ignore();
    }
}

void TBookmarkTreeView::dropEvent(QDropEvent* Event)
{
    const QModelIndex I = indexAt(EventPos(Event));
    const TBookmarkDropPosition Position = PositionIn(visualRect(I), EventPos(Event));
    const bool Own = Event->source() == this;
    // Only a drag that began in this view can move nodes; data from elsewhere is added as a copy.
    // Ctrl held at the moment of the drop also makes a copy, even if the drop action says move.
    const bool Move = Own && Event->dropAction() != Qt::CopyAction && !(Event->modifiers() & Qt::ControlModifier);
    GuardedCall([&] { FEditor->DropData(Event->mimeData(), FEditor->NodeAt(I.siblingAtColumn(0)), Position, Move); });
    // Nothing is reported as dropped: the tree changed here, the source removes nothing.
    Event->setDropAction(Qt::IgnoreAction);
    Event->accept();
    // The base's dropEvent is not called, so its closing work is done here: without it the view
    // would stay in its dragging state.
    stopAutoScroll();
    setState(NoState);
    viewport()->update();
}

// DragStarted and DragEnded enclose the whole drag. exec returns only once the drag is over,
// dropped or cancelled, so DragEnded comes after any drop; it is also called when nothing was
// selected and no drag took place.
void TBookmarkTreeView::startDrag(Qt::DropActions Actions)
{
    FEditor->DragStarted(FEditor->FocusedNode());
    const TCustomNodeArray Nodes = TopMostNodes(FEditor->SelectedNodes());
    if (!Nodes.empty()) {
        auto* Drag = new QDrag(this);
        Drag->setMimeData(FEditor->CreateData(Nodes));
        // Copy and link are offered beside the actions of the view, with move as the default.
        Drag->exec(Actions | Qt::CopyAction | Qt::LinkAction, Qt::MoveAction);
    }
    FEditor->DragEnded();
}

namespace {

// The editing keys the tree takes for itself before any window shortcut sees them.
bool IsTreeEditKey(const QKeyEvent* Event)
{
    // Other flags, such as the one for the keypad, are masked out so that the exact comparisons
    // below hold. Ctrl+Alt+C still differs from Ctrl+C and is left to others.
    const Qt::KeyboardModifiers Mods = Event->modifiers() & (Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier);
    switch (Event->key()) {
    case Qt::Key_C:
    case Qt::Key_V:
    case Qt::Key_X:
        return Mods == Qt::ControlModifier;
    case Qt::Key_Z:
    case Qt::Key_G:
        return Mods == Qt::ControlModifier || Mods == (Qt::ControlModifier | Qt::ShiftModifier);
    case Qt::Key_F:
        return Mods == Qt::ControlModifier;
    case Qt::Key_F2:
        // The rename of the row (the window has F2 for its tabs).
        return Mods == Qt::NoModifier;
    default:
        return false;
    }
}

}  // namespace

// While a cell is edited no key is claimed, so Ctrl+C or Ctrl+Z there belongs to the text being
// typed.
bool TBookmarkTreeView::TakesKey(const QKeyEvent& Key) const
{
    return state() != EditingState && IsTreeEditKey(&Key);
}

bool TBookmarkTreeView::event(QEvent* Event)
{
    // Accepting a ShortcutOverride tells Qt to deliver the key as an ordinary press instead of
    // firing a shortcut; the press then arrives in keyPressEvent. A key added to IsTreeEditKey
    // therefore needs handling there or in the base.
    if (Event->type() == QEvent::ShortcutOverride && TakesKey(*static_cast<QKeyEvent*>(Event))) {
        Event->accept();
        return true;
    }
    return TVirtualStringTree::event(Event);
}

void TBookmarkTreeView::keyPressEvent(QKeyEvent* Event)
{
    if (state() != EditingState && (Event->modifiers() & Qt::ControlModifier)) {
        const bool Shift = Event->modifiers() & Qt::ShiftModifier;
        // Stays empty when no case fits, and the key then goes on to the base class. So does F2,
        // which comes without Ctrl, and Ctrl+Shift+F.
        std::function<void()> Fn;
        switch (Event->key()) {
        case Qt::Key_C:
            Fn = [this] { FEditor->Copy(); };
            break;
        case Qt::Key_V:
            Fn = [this] { FEditor->Paste(); };
            break;
        case Qt::Key_X:
            Fn = [this] { FEditor->Cut(); };
            break;
        case Qt::Key_Z:
            Fn = Shift ? std::function<void()>([this] { FEditor->Redo(); }) : std::function<void()>([this] { FEditor->Undo(); });
            break;
        case Qt::Key_F:
            if (!Shift)
                Fn = [this] { FEditor->Find(); };
            break;
        case Qt::Key_G:
            // Shift turns the direction: Ctrl+G looks forwards, Ctrl+Shift+G backwards.
            Fn = [this, Shift] { FEditor->FindNext(Shift); };
            break;
        default:
            break;
        }
        if (Fn) {
            GuardedCall(Fn);
            Event->accept();
            return;
        }
    }
    TVirtualStringTree::keyPressEvent(Event);
}

void TBookmarkTreeView::resizeEvent(QResizeEvent* Event)
{
    TVirtualStringTree::resizeEvent(Event);
    // After the base call, so that the columns are measured against the new viewport width.
    FEditor->FitColumns();
}

// ---------------------------------------------------------------------------------------------
// Header sort

namespace {

// CompareForSort is handed over as a plain function and cannot carry a column, so HeaderClick sets
// it here just before the sort and puts -1 back afterwards.
int GSortColumn = -1;

// Folders first, then bookmarks and aliases, then the rest.
int KindRank(const TCustomNode* N)
{
    if (dynamic_cast<const TBookmarkFolderNode*>(N))
        return 0;
    if (dynamic_cast<const TBookmarkItemNode*>(N) || dynamic_cast<const TBookmarkAliasNode*>(N))
        return 1;
    return 2;
}

// Needs only operator< of T and gives -1, 0 or 1.
template <class T>
int Cmp(const T& A, const T& B)
{
    return A < B ? -1 : (B < A ? 1 : 0);
}

int TextCmp(const QString& A, const QString& B)
{
    const int C = QString::localeAwareCompare(A, B);
    return C < 0 ? -1 : (C > 0 ? 1 : 0);
}

// Column -1 is the stored order; -2 the stored order within the kind groups (column 2).
int CompareForSort(const TCustomNode* N1, const TCustomNode* N2)
{
    // Tested ahead of the kind groups: restoring the stored order must also bring back a bookmark
    // that stood before a folder.
    if (GSortColumn == -1)
        return Cmp(static_cast<const TBaseBookmarkNode*>(N1)->SortIndex, static_cast<const TBaseBookmarkNode*>(N2)->SortIndex);
    if (const int R = Cmp(KindRank(N1), KindRank(N2)))
        return R;
    const auto* A = static_cast<const TBaseBookmarkNode*>(N1);
    const auto* B = static_cast<const TBaseBookmarkNode*>(N2);
    // Columns of bookmark values compare what the rows show: an alias its bookmark's; an alias
    // without bookmark compares equal.
    const TBookmarkItemNode* IA = GetBookmarkItemNode(const_cast<TBaseBookmarkNode*>(A));
    const TBookmarkItemNode* IB = GetBookmarkItemNode(const_cast<TBaseBookmarkNode*>(B));
    switch (GSortColumn) {
    case 0:
        return TextCmp(A->GetCaption(), B->GetCaption());
    case 1:
        return IA && IB ? TextCmp(IA->Href, IB->Href) : 0;
    case 3:
        return IA && IB ? Cmp(IA->Visited, IB->Visited) : 0;
    case 4:
        return Cmp(A->Added, B->Added);
    case 5:
        return IA && IB ? Cmp(IA->VisitCount, IB->VisitCount) : 0;
    case 6:
        return TextCmp(A->Desc, B->Desc);
    default:
        return Cmp(A->SortIndex, B->SortIndex);
    }
}

}  // namespace

// Plain clicks on one column go through ascending, descending and unsorted; with Shift the cycle
// is descending, ascending, unsorted. Another column starts its own cycle. The sort changes the
// order of the nodes in the tree itself, not just their display.
void TformBookmarkEdit::HeaderClick(int Column, bool Shift)
{
    if (!FTree)
        return;
    // Taken only when leaving the unsorted state. Going from one sorted column to another must not
    // renumber, or the sorted order would replace the stored one. The index is a position among
    // siblings, so each folder counts from 0.
    if (FSortColumn < 0) {
        // The stored order, so that "unsorted" can bring it back.
        TCustomNodeArray All;
        FTree->Root()->CollectSubtree(All, true);
        for (TCustomNode* N : All)
            for (int I = 0; I < N->ChildCount(); ++I)
                static_cast<TBaseBookmarkNode*>(N->Children(I))->SortIndex = I;
    }
    if (Column == FSortColumn) {
        if (!FSortDescending && !Shift) {
            // Reached by a plain click on an ascending column. The next branch takes Shift on
            // ascending or a plain click on descending and ends the sort; what remains is Shift on
            // descending, which turns to ascending.
            FSortDescending = true;
        } else if (!FSortDescending || !Shift) {
            FSortColumn = -1;
            FSortDescending = false;
        } else {
            FSortDescending = false;
        }
    } else {
        FSortColumn = Column;
        FSortDescending = Shift;
    }
    QHeaderView* H = vtBookmark->header();
    H->setSortIndicatorShown(FSortColumn >= 0);
    if (FSortColumn >= 0)
        H->setSortIndicator(FSortColumn, FSortDescending ? Qt::DescendingOrder : Qt::AscendingOrder);
    // Column 2 and "unsorted" restore the stored order through SortIndex.
    GSortColumn = FSortColumn == 2 ? -2 : FSortColumn;
    ClearMarks();
    // The comparison is detached again at once: with GSortColumn back at -1 it would order by
    // SortIndex and undo the sort just made. Descending is passed only for a real column, so
    // "unsorted" is never restored in reverse.
    FTree->SetSort(&CompareForSort, FSortDescending && FSortColumn >= 0);
    FTree->SetSort(nullptr, false);
    GSortColumn = -1;
    RebuildView();
    // The new order is saved with the file, and the menu shows it.
    FTree->Changed(nullptr, ckSeveral);
    MarkDirty();
}

// ---------------------------------------------------------------------------------------------
// Column fit

void TformBookmarkEdit::FitColumns()
{
    // Resizing sections can lead to another resize of the view and so back here; the flag stops
    // that round. The guard below clears it on every return.
    if (FFitting || !vtBookmark)
        return;
    FFitting = true;
    const auto Done = qScopeGuard([this] { FFitting = false; });
    QHeaderView* H = vtBookmark->header();
    const int Flexible[] = {0, 1, 5, 6};
    int Count = 0;
    for (int C : Flexible)
        if (!H->isSectionHidden(C))
            ++Count;
    // Without a flexible column there is nothing to widen.
    if (Count == 0)
        return;
    int Total = 0;
    for (int C = 0; C < H->count(); ++C)
        if (!H->isSectionHidden(C))
            Total += H->sectionSize(C);
    // Only spare width is shared out: a view narrower than its columns (the docked side bar)
    // scrolls instead of squeezing the names away.
    const int Spare = vtBookmark->viewport()->width() - Total;
    // Whole pixels only: a spare width of 403 over four visible columns adds 100 to each and
    // leaves 3 unused. A spare width below the number of columns, or a negative one, changes
    // nothing, so columns grow here but never shrink.
    const int Each = Spare / Count;
    if (Each <= 0)
        return;
    for (int C : Flexible)
        if (!H->isSectionHidden(C))
            H->resizeSection(C, H->sectionSize(C) + Each);
}
