/*
 * Decides where a drag over the side bar's group trees lands and turns that into a tree move.
 * TGroupDropTree records the row and band under the cursor on each drag event. The view's handlers
 * pass these to the accept functions, which say whether a drop is taken, and to the attach
 * functions, which map the band to a TNodeAttachMode. The rules differ between the open pages
 * (Browsers...) and the saved groups (Groups...). The rest builds, reads and detaches the views
 * that share this.
 */
#include "browser/frame/GroupDrops.h"

#include "Common/TreeObjects.h"
#include "bookmarks/BrowserGroups.h"

#include <QDropEvent>
#include <QHeaderView>
#include <QLayout>
#include <QMimeData>

#include <algorithm>

const QString SGroupNodesMimeType = QStringLiteral("application/x-wendlarix-group-nodes");

QMimeData* NewGroupNodesData(const QObject* View)
{
    auto* Data = new QMimeData;
    // The payload is the view's address as decimal text. IsGroupNodesDataOf compares it with the
    // address of the view asked about, so rows dragged from another view are refused.
    Data->setData(SGroupNodesMimeType, QByteArray::number(quintptr(View)));
    return Data;
}

bool IsGroupNodesDataOf(const QMimeData* Data, const QObject* View)
{
    return Data && Data->hasFormat(SGroupNodesMimeType) && Data->data(SGroupNodesMimeType) == QByteArray::number(quintptr(View));
}

namespace {
bool IsPlaceholder(const TBrowserGroupNode* N) { return dynamic_cast<const TBrowserGroupFactoryNode*>(N); }
bool IsSite(const TBrowserGroupNode* N) { return dynamic_cast<const TBrowserSiteNode*>(N); }
// Null is not a group, so callers may ask without a check first.
bool IsGroup(const TBrowserGroupNode* N) { return N && !IsSite(N) && !IsPlaceholder(N); }
}  // namespace

bool BrowsersDropAccepted(const TBrowserGroupNode* Target, TViewDropMode Mode)
{
    if (!Target || Mode == dmNowhere || IsPlaceholder(Target))
        return false;
    return !(IsGroup(Target) && Mode == dmAbove);
}

TNodeAttachMode BrowsersDropAttachMode(const TBrowserGroupNode* Target, TViewDropMode Mode, bool TargetExpanded)
{
    // An expanded row shows its children right under it, so a drop in its lower band lands above
    // the first child and becomes amAddChildFirst. On a collapsed row the same band means after a
    // site, or at the end of a group.
    if (IsSite(Target)) {
        if (Mode == dmAbove)
            return amInsertBefore;
        if (Mode == dmBelow)
            return TargetExpanded ? amAddChildFirst : amInsertAfter;
        return amNoWhere;
    }
    if (IsGroup(Target)) {
        if (Mode == dmBelow)
            return TargetExpanded ? amAddChildFirst : amAddChildLast;
        return amNoWhere;
    }
    return amAddChildLast;
}

bool MoveBrowserNodes(TBrowserGroupTree& Tree, const std::vector<TBrowserGroupNode*>& Nodes, TBrowserGroupNode* Target, TNodeAttachMode Mode)
{
    if (!Target || Mode == amNoWhere)
        return false;
    bool Moved = false;
    // From the last to the first, modes that put a node directly behind Target keep the view
    // order: A, B, C after T gives T C, then T B C, then T A B C.
    for (auto It = Nodes.rbegin(); It != Nodes.rend(); ++It) {
        TBrowserGroupNode* N = *It;
        if (!N || IsPlaceholder(N))
            continue;
        if (Tree.MoveTo(N, Target, Mode, !IsSite(N)) == mrDone)
            Moved = true;
    }
    return Moved;
}

bool GroupsDropAccepted(const TBrowserGroupNode* Target, bool TargetTopLevel, TViewDropMode Mode, bool DraggedIsSite)
{
    if (!Target || Mode == dmNowhere)
        return false;
    // For a site the last return covers two cases: any drop on a row, and above or below a row
    // that is not top-level. Above or below a top-level row is left to groups.
    const bool Accept = TargetTopLevel && (Mode == dmAbove || Mode == dmBelow);
    if (!DraggedIsSite)
        return Accept;
    return Mode == dmOnNode || !Accept;
}

TNodeAttachMode GroupsDropAttachMode(TViewDropMode Mode)
{
    switch (Mode) {
    case dmAbove:
        return amInsertBefore;
    case dmOnNode:
        return amAddChildLast;
    case dmBelow:
        return amInsertAfter;
    default:
        return amNoWhere;
    }
}

TGroupDropTree::TGroupDropTree(QWidget* Parent) : TVirtualStringTree(Parent)
{
    setDragEnabled(true);
    setAcceptDrops(true);
    setDropIndicatorShown(true);
    setDragDropMode(QAbstractItemView::DragDrop);
    setDefaultDropAction(Qt::MoveAction);
}

TViewDropMode TGroupDropTree::ModeAt(const QPoint& Pos, const QRect& Rect)
{
    if (!Rect.isValid())
        return dmNowhere;
    // The edge bands take about a fifth of the row, within 2 to 12 pixels. A row 22 pixels high
    // gets 4: offsets 0 to 3 are above, 18 to 21 below, the rest on the node.
    const int Margin = std::clamp(int(Rect.height() / 5.5), 2, 12);
    if (Pos.y() - Rect.top() < Margin)
        return dmAbove;
    if (Rect.bottom() - Pos.y() < Margin)
        return dmBelow;
    return dmOnNode;
}

void TGroupDropTree::Track(const QPoint& Pos)
{
    const QModelIndex Index = indexAt(Pos);
    // Kept as column 0 whichever cell the cursor is over, since the handlers ask for the row's
    // node and parent.
    FDropIndex = Index.isValid() ? Index.siblingAtColumn(0) : QModelIndex();
    FDropMode = Index.isValid() ? ModeAt(Pos, visualRect(Index)) : dmNowhere;
}

void TGroupDropTree::dragEnterEvent(QDragEnterEvent* Event)
{
    Track(Event->position().toPoint());
    TVirtualStringTree::dragEnterEvent(Event);
}

void TGroupDropTree::dragMoveEvent(QDragMoveEvent* Event)
{
    Track(Event->position().toPoint());
    TVirtualStringTree::dragMoveEvent(Event);
}

void TGroupDropTree::dropEvent(QDropEvent* Event)
{
    // Tracked before the base class handles the event, because the handlers it leads to read
    // DropIndex and DropMode.
    Track(Event->position().toPoint());
    TVirtualStringTree::dropEvent(Event);
    // The views never delete rows themselves: the drop moved them already.
    Event->setDropAction(Qt::IgnoreAction);
}

TGroupDropTree* NewGroupView(QWidget* Page, const QString& Name, QAbstractItemView::SelectionMode Selection,
                             const QStringList& Columns, int LocationWidth)
{
    auto* Tree = new TGroupDropTree(Page);
    Tree->setObjectName(Name);
    Tree->setSelectionMode(Selection);
    Tree->setEditTriggers(QAbstractItemView::SelectedClicked | QAbstractItemView::EditKeyPressed);
    if (Page->layout())
        Page->layout()->addWidget(Tree);
    // The columns come before the widths: a header ignores a width for a section it does not have
    // yet.
    Tree->Model()->SetColumns(Columns);
    Tree->header()->resizeSection(0, 200);
    Tree->header()->resizeSection(1, LocationWidth);
    return Tree;
}

void DetachGroupView(TVirtualStringTree* View)
{
    delete VirtualTreeBinding(View);
    View->Model()->SetSource(nullptr);
    // The handlers may capture the view's owner, so none may stay once the owner is gone.
    View->Model()->OnGetText = nullptr;
    View->Model()->OnGetImageIndex = nullptr;
    View->Model()->OnEditing = nullptr;
    View->Model()->OnNewText = nullptr;
    View->Model()->OnDragAllowed = nullptr;
    View->Model()->OnCreateDataObject = nullptr;
    View->Model()->OnDragOver = nullptr;
    View->Model()->OnDragDrop = nullptr;
}

TBrowserGroupNode* GroupNodeAt(TVirtualStringTree* View, const QModelIndex& Index)
{
    // The dynamic_cast gives null for a node of another class, and an index without a node gives
    // null too.
    PVirtualNode N = View->Model()->NodeOf(Index);
    return N ? dynamic_cast<TBrowserGroupNode*>(static_cast<TCustomNode*>(N)) : nullptr;
}

QString GroupNodeCellText(const TBrowserGroupNode* Node, int Column)
{
    if (!Node)
        return QString();
    if (Column == 1) {
        const auto* Site = dynamic_cast<const TBrowserSiteNode*>(Node);
        return Site ? Site->GetLocation() : QString();
    }
    return Node->Title;
}
