/*
 * Shows the tree of groups and sites in a tree widget and ties its rows to the browser tabs.
 * RebuildBrowsersView loads a tree and installs the handlers, through which the widget then asks
 * for texts, pictures, editing and dragging straight from the nodes. Focusing a row,
 * double-clicking it or pressing Enter leads through PageOfNode to the page's tab, while a drop
 * changes the tree itself and loads it anew. FTree is the tree now shown and may be null, so the
 * methods that work on it test it first. FRebuilding mutes the focus handler while code, not the
 * user, moves the current row.
 */
#include "browser/frame/BrowsersView.h"

#include "bookmarks/BrowserGroups.h"
#include "browser/frame/GroupDrops.h"
#include "browser/frame/MainGroups.h"
#include "browser/pages/BrowserStates.h"
#include "browser/pages/EmbeddedWB.h"
#include "browser/pages/MainPages.h"
#include "platform/ImageList.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QLayout>
#include <QMenu>
#include <QScopedValueRollback>
#include <QStyleOptionViewItem>

#include <algorithm>

namespace {

const QStringList SBrowsersColumns = {QStringLiteral("タイトル"), QStringLiteral("場所")};

// Pictures of the group strip: a group, a site not yet viewed, a viewed site, the placeholder.
enum { imgGroup = 0, imgSiteReadShipped = 2, imgSite = 3, imgSiteRead = 4, imgPlaceholder = 5 };

// The title column of a page on automatic refresh shows the seconds left after the title.
class TBrowsersDelegate final : public TVirtualTreeDelegate {
public:
    TBrowsersDelegate(TVirtualStringTree* Tree, const TBrowsersView& View) : TVirtualTreeDelegate(Tree), FView(View) {}

protected:
    // The seconds are added to the painted text only, after the base class has filled it in, so
    // the node's title stays plain. A page titled News with 12 seconds left is drawn as "News (12
    // sec)".
    void initStyleOption(QStyleOptionViewItem* Option, const QModelIndex& Index) const override
    {
        TVirtualTreeDelegate::initStyleOption(Option, Index);
        if (Index.column() != 0)
            return;
        const QString Static = FView.StaticText(FView.NodeOf(Index));
        if (!Static.isEmpty())
            Option->text += u' ' + Static;
    }

private:
    const TBrowsersView& FView;
};

// The rows' place in the view: parents before children, siblings in order.
std::vector<int> RowPath(QModelIndex Index)
{
    // Collected from the row upwards and then reversed. The third child of the second top row
    // gives 2, 1 and so becomes {1, 2}. Vectors compare element by element and a prefix sorts
    // first, so {1} comes before {1, 2}, and that before {2}.
    std::vector<int> Path;
    for (; Index.isValid(); Index = Index.parent())
        Path.push_back(Index.row());
    std::reverse(Path.begin(), Path.end());
    return Path;
}

// Sites and the placeholder are also handled through pointers to the group type, so a group is
// recognised by being neither of them. Null is no group.
bool IsGroupNode(const TBrowserGroupNode* N)
{
    return N && !dynamic_cast<const TBrowserSiteNode*>(N) && !dynamic_cast<const TBrowserGroupFactoryNode*>(N);
}

}  // namespace

TBrowsersView::TBrowsersView(TMainPages& Pages, TMainGroups& Groups, TImageList* Images, QWidget* Page)
    : FPages(Pages), FGroups(Groups), FImages(Images)
{
    // One widget kept under two types: FDropTree gives access to the drop position, vtBrowsers
    // serves for the rest.
    FDropTree = NewGroupView(Page, QStringLiteral("vtBrowsers"), QAbstractItemView::ExtendedSelection, SBrowsersColumns, 500);
    vtBrowsers = FDropTree;
    vtBrowsers->setItemDelegate(new TBrowsersDelegate(vtBrowsers, *this));
    vtBrowsers->installEventFilter(this);
    connect(vtBrowsers, &QTreeView::doubleClicked, this, [this](const QModelIndex& Index) { OpenNode(NodeOf(Index)); });
    // A retitled page repaints its row (the groups retitled the site before).
    connect(&FPages, &TMainPages::TitleChanged, this, [this](TEmbeddedWB* Browser, const QString&) {
        // A page without a site node has no row to repaint. The node is converted to TCustomNode*
        // before it is passed on, because the handlers cast the model's node pointer back to
        // exactly that type.
        if (TBrowserSiteNode* Site = FGroups.SiteNodeOfBrowser(Browser))
            vtBrowsers->Model()->NodeChanged(static_cast<TCustomNode*>(Site));
    });
    connect(vtBrowsers->selectionModel(), &QItemSelectionModel::currentChanged, this, [this](const QModelIndex& Now) {
        // Without this test, the current row set by a rebuild or by TargetGroup would switch the
        // browser tab.
        if (!FRebuilding)
            vtBrowsersFocusChanged(Now);
    });
    // The groups keep a function that captures this object, so the destructor has to clear it
    // again.
    FGroups.OnTargetGroup = [this] { return TargetGroup(); };
    vtBrowsers->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(vtBrowsers, &QWidget::customContextMenuRequested, this, [this](const QPoint& Pos) {
        // The position arrives in viewport coordinates, hence the mapping through the viewport and
        // not the tree, whose header would shift the menu.
        if (QMenu* Menu = GetPopupMenu())
            Menu->popup(vtBrowsers->viewport()->mapToGlobal(Pos));
    });
}

QMenu* TBrowsersView::GetPopupMenu() const
{
    const QModelIndexList Rows = vtBrowsers->selectionModel()->selectedRows(0);
    // Only the placeholder selected by itself suppresses the menu; an empty selection or one of
    // several rows still gets it.
    if (Rows.size() == 1 && dynamic_cast<TBrowserGroupFactoryNode*>(NodeOf(Rows.first())))
        return nullptr;
    return pmenuBrowsers;
}

// The seconds are worked out at painting time and stored in no node, so a changed count shows only
// after its row is repainted. Pages without automatic refresh are passed over.
void TBrowsersView::RepaintRefreshingRows()
{
    if (!FTree)
        return;
    for (int I = 0; I < FPages.BrowserCount(); ++I) {
        const TBrowserStates* States = FPages.BrowserStatesOf(FPages.Browser(I));
        if (!States || States->AutoRefreshInterval <= 0)
            continue;
        if (TBrowserSiteNode* Site = FGroups.SiteNodeOfBrowser(FPages.Browser(I)))
            vtBrowsers->Model()->NodeChanged(static_cast<TCustomNode*>(Site));
    }
}

TBrowsersView::~TBrowsersView()
{
    FGroups.OnTargetGroup = nullptr;
    // The view may outlive this object by a little: it shows no tree from here on.
    DetachGroupView(vtBrowsers);
    QAbstractItemDelegate* Delegate = vtBrowsers->itemDelegate();
    // The old delegate holds a reference to this object, so the tree gets a plain one before the
    // old one is deleted. Qt's setItemDelegate does not delete the delegate it replaces.
    vtBrowsers->setItemDelegate(new TVirtualTreeDelegate(vtBrowsers));
    delete Delegate;
}

QString TBrowsersView::StaticText(const TBrowserGroupNode* Node) const
{
    const TBrowserStates* States = FPages.BrowserStatesOf(PageOfNode(Node));
    if (!States || States->AutoRefreshInterval <= 0)
        return QString();
    // A count below zero is shown as 0.
    return QStringLiteral("(%1 sec)").arg(std::max(States->AutoRefreshCount, 0));
}

bool TBrowsersView::CanRename(const TBrowserGroupNode* Node) const
{
    return IsGroupNode(Node) && Node != FGroups.DefaultGroup();
}

// Tests CanRename again instead of relying on OnEditing, and refuses a text of nothing but spaces,
// leaving the old title.
bool TBrowsersView::Rename(TBrowserGroupNode* Node, const QString& Text)
{
    if (!CanRename(Node) || Text.trimmed().isEmpty())
        return false;
    Node->Title = Text;
    return true;
}

void TBrowsersView::DropSelection()
{
    if (!FTree)
        return;
    TBrowserGroupNode* Target = NodeOf(FDropTree->DropIndex());
    const TViewDropMode Mode = FDropTree->DropMode();
    // The same test that OnDragOver makes, repeated on the position where the drop really
    // happened.
    if (!BrowsersDropAccepted(Target, Mode))
        return;
    QModelIndexList Rows = vtBrowsers->selectionModel()->selectedRows(0);
    // The selection model promises no display order, so the rows are sorted to hand the nodes over
    // from top to bottom.
    std::sort(Rows.begin(), Rows.end(), [](const QModelIndex& A, const QModelIndex& B) { return RowPath(A) < RowPath(B); });
    std::vector<TBrowserGroupNode*> Nodes;
    for (const QModelIndex& R : Rows)
        if (TBrowserGroupNode* N = NodeOf(R))
            Nodes.push_back(N);
    // Whether the target is expanded has an influence on where the nodes go, so it is read before
    // the move and the rebuild, which expands everything.
    const TNodeAttachMode AttachMode = BrowsersDropAttachMode(Target, Mode, vtBrowsers->isExpanded(FDropTree->DropIndex()));
    if (MoveBrowserNodes(*FTree, Nodes, Target, AttachMode))
        RebuildBrowsersView(FTree);
}

QString TBrowsersView::CellText(const TBrowserGroupNode* Node, int Column)
{
    return GroupNodeCellText(Node, Column);
}

TBrowserGroupNode* TBrowsersView::NodeOf(const QModelIndex& Index) const
{
    return GroupNodeAt(vtBrowsers, Index);
}

void TBrowsersView::InstallHandlers()
{
    TVirtualTreeModel* M = vtBrowsers->Model();
    M->OnGetText = [this](TVirtualTreeModel*, PVirtualNode Node, int Column, TVSTTextType Type, QString& Text) {
        // Other text types keep the value they came with.
        if (Type == ttNormal)
            Text = CellText(dynamic_cast<TBrowserGroupNode*>(static_cast<TCustomNode*>(Node)), Column);
    };
    // Pictures belong to the title column and to the normal and selected kinds; for others Image
    // stays untouched. With a strip of four pictures, a viewed site goes from 4 to 2, the
    // placeholder from 5 to -1, and an unviewed site keeps 3.
    M->OnGetImageIndex = [this](TVirtualTreeModel*, PVirtualNode Node, TVTImageKind Kind, int Column, bool&, int& Image) {
        if ((Kind != ikNormal && Kind != ikSelected) || Column > 0)
            return;
        auto* N = static_cast<TCustomNode*>(Node);
        if (dynamic_cast<TBrowserGroupFactoryNode*>(N))
            Image = imgPlaceholder;
        else if (auto* Site = dynamic_cast<TBrowserSiteNode*>(N))
        {
            const TBrowserStates* States = FPages.BrowserStatesOf(PageOfNode(Site));
            Image = States && States->Read ? imgSiteRead : imgSite;
        }
        else
            Image = imgGroup;
        // The shipped strip has four pictures (two folders, two pages): a viewed page takes the
        // other page there, and the placeholder goes without.
        if (FImages && Image >= FImages->Count())
            Image = Image == imgSiteRead ? imgSiteReadShipped : -1;
    };
    auto NodeOfPtr = [](PVirtualNode Node) { return dynamic_cast<TBrowserGroupNode*>(static_cast<TCustomNode*>(Node)); };
    // Groups are renamed in the title column; the default group keeps its name.
    M->OnEditing = [this, NodeOfPtr](TVirtualTreeModel*, PVirtualNode Node, int Column, bool& Allowed) {
        Allowed = Column <= 0 && CanRename(NodeOfPtr(Node));
    };
    M->OnNewText = [this, NodeOfPtr](TVirtualTreeModel*, PVirtualNode Node, int Column, const QString& Text) {
        if (Column <= 0)
            Rename(NodeOfPtr(Node), Text);
    };
    M->OnDragAllowed = [NodeOfPtr](TVirtualTreeModel*, PVirtualNode Node, bool& Allowed) {
        Allowed = !dynamic_cast<TBrowserGroupFactoryNode*>(NodeOfPtr(Node));
    };
    M->OnCreateDataObject = [this](TVirtualTreeModel*, const std::vector<PVirtualNode>& Nodes) -> QMimeData* {
        // The node list only decides whether there is anything to drag; the data is made from the
        // view, and DropSelection likewise reads the view's selection.
        return Nodes.empty() ? nullptr : NewGroupNodesData(vtBrowsers);
    };
    M->OnDragOver = [this](TVirtualTreeModel*, const QMimeData* Data, PVirtualNode, int, Qt::DropAction, bool& Accept) {
        // Target and mode come from the tree widget and not from the arguments, so that the answer
        // during the drag and the later drop rest on the same position.
        Accept = IsGroupNodesDataOf(Data, vtBrowsers) && BrowsersDropAccepted(NodeOf(FDropTree->DropIndex()), FDropTree->DropMode());
    };
    // The drop moves the tree and rebuilds the view; it reports no drop, so nothing is deleted.
    M->OnDragDrop = [this](TVirtualTreeModel*, const QMimeData*, PVirtualNode, int, Qt::DropAction, bool& Handled) {
        Handled = false;
        DropSelection();
    };
    if (FImages) {
        std::vector<QPixmap> Pictures;
        // The order is kept, since the numbers given by OnGetImageIndex are positions in this
        // list.
        for (int I = 0; I < FImages->Count(); ++I)
            Pictures.push_back(QPixmap::fromImage(FImages->Image(I)));
        M->SetImages(std::move(Pictures));
    }
}

void TBrowsersView::RebuildBrowsersView(TBrowserGroupTree* Tree)
{
    // Holds until the method returns, on each path, and then restores the earlier value, so calls
    // may nest.
    const QScopedValueRollback<bool> Rebuilding(FRebuilding, true);
    FTree = Tree;
    if (!Tree) {
        vtBrowsers->Model()->SetSource(nullptr);
        return;
    }
    LoadVirtualTreeWithStates(Tree, vtBrowsers);
    InstallHandlers();
    vtBrowsers->FullExpand();
    // The first selected row is the focused one again.
    QModelIndexList Rows = vtBrowsers->selectionModel()->selectedRows(0);
    if (!Rows.isEmpty()) {
        std::sort(Rows.begin(), Rows.end(), [](const QModelIndex& A, const QModelIndex& B) { return RowPath(A) < RowPath(B); });
        // NoUpdate moves the focus alone; a selecting command could reduce a selection of several
        // rows to this one.
        vtBrowsers->selectionModel()->setCurrentIndex(Rows.first(), QItemSelectionModel::NoUpdate);
    }
}

void TBrowsersView::vtBrowsersFocusChanged(const QModelIndex& Index)
{
    TBrowserGroupNode* Node = NodeOf(Index);
    // With several rows selected, moving the focus neither clears the tree's selection nor
    // switches tabs, so a selection can be extended undisturbed.
    if (!Node || !FTree || vtBrowsers->selectionModel()->selectedRows(0).size() > 1)
        return;
    FTree->ClearSelection();
    // Qt applies a selection change before it reports the new current row, so this is already the
    // new state. It is false when the focus moved without selecting.
    Node->Selected = vtBrowsers->selectionModel()->isSelected(Index);
    if (TEmbeddedWB* Page = PageOfNode(Node))
        if (const int Tab = FPages.BrowserTabIndex(Page); Tab >= 0)
            FPages.ActivateBrowserTab(Tab);
}

TBrowserGroupNode* TBrowsersView::TargetGroup()
{
    if (!FTree || vtBrowsers->Model()->Source() == nullptr)
        return nullptr;
    QModelIndex Focused = vtBrowsers->currentIndex();
    if (!Focused.isValid()) {
        // With no focused row, the first one takes the focus, quietly and without being selected,
        // so that asking for the target does not switch tabs.
        Focused = vtBrowsers->Model()->index(0, 0);
        if (!Focused.isValid())
            return nullptr;
        const QScopedValueRollback<bool> Quiet(FRebuilding, true);
        vtBrowsers->selectionModel()->setCurrentIndex(Focused, QItemSelectionModel::NoUpdate);
    }
    TCustomNode* Top = NodeOf(Focused);
    // Climbs until the parent is the root. For a site in a group at the top level, one step
    // reaches the group; a group already there stays as it is. If the climb ends at the
    // placeholder or at a site, the answer is null.
    while (Top && Top->Parent() && Top->Parent() != FTree->Root())
        Top = Top->Parent();
    auto* Group = dynamic_cast<TBrowserGroupNode*>(Top);
    return IsGroupNode(Group) ? Group : nullptr;
}

TEmbeddedWB* TBrowsersView::PageOfNode(const TBrowserGroupNode* Node) const
{
    const auto* Site = dynamic_cast<const TBrowserSiteNode*>(Node);
    if (!Site || !Site->Browser)
        return nullptr;
    // The page is looked up among the open ones instead of being taken from the node, so a node
    // whose page is no longer open yields null. This runs whenever a site's picture or seconds are
    // asked for, so it should stay cheap.
    for (int I = 0; I < FPages.BrowserCount(); ++I)
        if (FGroups.SiteNodeOfBrowser(FPages.Browser(I)) == Site)
            return FPages.Browser(I);
    return nullptr;
}

void TBrowsersView::OpenNode(TBrowserGroupNode* Node)
{
    if (!Node)
        return;
    // The placeholder stands for a group yet to be made and asks for one through OnCreateGroup, if
    // that is assigned. A group has no page, so opening it does nothing.
    if (dynamic_cast<TBrowserGroupFactoryNode*>(Node)) {
        if (OnCreateGroup)
            OnCreateGroup();
        return;
    }
    if (TEmbeddedWB* Page = PageOfNode(Node)) {
        const int Tab = FPages.BrowserTabIndex(Page);
        if (Tab >= 0)
            FPages.ActivateBrowserTab(Tab);
    }
}

bool TBrowsersView::eventFilter(QObject* Watched, QEvent* Event)
{
    if (Watched == vtBrowsers && Event->type() == QEvent::KeyPress) {
        const int Key = static_cast<QKeyEvent*>(Event)->key();
        if (Key == Qt::Key_Return || Key == Qt::Key_Enter) {
            OpenNode(NodeOf(vtBrowsers->currentIndex()));
            // The key counts as handled even if nothing was opened, and the tree does not see it.
            return true;
        }
    }
    return QObject::eventFilter(Watched, Event);
}
