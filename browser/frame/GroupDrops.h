#pragma once
// Dragging rows of the group trees in the side bar: where a drop lands (the row under the
// cursor and the band of it: above, on, below), whether it is taken and how the tree moves.
// The moves themselves work on the trees alone, so they are checked without a window.

#include "Common/Trees.h"
#include "platform/VirtualTree.h"

#include <QAbstractItemView>
#include <QPersistentModelIndex>
#include <QStringList>
#include <vector>

class QMimeData;
class TBrowserGroupNode;
class TBrowserGroupTree;

enum TViewDropMode : uint8_t { dmNowhere = 0, dmAbove = 1, dmOnNode = 2, dmBelow = 3 };

// The drag format of the group views; the data names the view the drag started in.
extern const QString SGroupNodesMimeType;
QMimeData* NewGroupNodesData(const QObject* View);
bool IsGroupNodesDataOf(const QMimeData* Data, const QObject* View);

// Open pages: a drop needs a target that is not the placeholder, and not the band above a group.
bool BrowsersDropAccepted(const TBrowserGroupNode* Target, TViewDropMode Mode);
// amNoWhere when the drop does nothing.
TNodeAttachMode BrowsersDropAttachMode(const TBrowserGroupNode* Target, TViewDropMode Mode, bool TargetExpanded);
// Moves Nodes (in view order) from the last to the first; a group gives its sites, not itself;
// the placeholder stays. True when at least one move was made.
bool MoveBrowserNodes(TBrowserGroupTree& Tree, const std::vector<TBrowserGroupNode*>& Nodes, TBrowserGroupNode* Target, TNodeAttachMode Mode);

// Saved groups: a group goes above or below a top-level row; a site onto any row, or above or
// below a row that is not top-level.
bool GroupsDropAccepted(const TBrowserGroupNode* Target, bool TargetTopLevel, TViewDropMode Mode, bool DraggedIsSite);
TNodeAttachMode GroupsDropAttachMode(TViewDropMode Mode);

// A tree view that knows where a drag over it would land. Both group views are one: Name, the
// selection mode, the columns and the width of the location column differ; the view is added to
// Page's layout.
class TGroupDropTree;
TGroupDropTree* NewGroupView(QWidget* Page, const QString& Name, QAbstractItemView::SelectionMode Selection,
                             const QStringList& Columns, int LocationWidth);
// Unbinds a group view from its tree and its handlers (the view may outlive its owner by a little).
void DetachGroupView(TVirtualStringTree* View);
// The node of a group view's row, and the text of its cell (column 1 the site's location).
TBrowserGroupNode* GroupNodeAt(TVirtualStringTree* View, const QModelIndex& Index);
QString GroupNodeCellText(const TBrowserGroupNode* Node, int Column);

// A tree view that knows where a drag over it would land.
class TGroupDropTree : public TVirtualStringTree {
    Q_OBJECT
public:
    explicit TGroupDropTree(QWidget* Parent = nullptr);

    // The row under the cursor of the drag going on (or the drop), and its band.
    QModelIndex DropIndex() const { return FDropIndex; }
    TViewDropMode DropMode() const { return FDropMode; }
    // The band of Pos in the row Rect (rows close to their top or bottom edge are above/below).
    static TViewDropMode ModeAt(const QPoint& Pos, const QRect& Rect);

protected:
    void dragEnterEvent(QDragEnterEvent* Event) override;
    void dragMoveEvent(QDragMoveEvent* Event) override;
    void dropEvent(QDropEvent* Event) override;

private:
    void Track(const QPoint& Pos);

    QPersistentModelIndex FDropIndex;
    TViewDropMode FDropMode = dmNowhere;
};
