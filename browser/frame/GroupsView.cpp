/*
 * Shows the saved-groups tree in a side bar view and carries out what the user does there. Bind
 * loads the tree and sets the model's handlers for text, pictures, editing and dragging, which
 * work straight on the tree's nodes. A drag is checked in OnDragOver and carried out by
 * DropFocused, both from the position that FDropTree tracks. Double click and Enter meet in
 * OpenNode, which hands a site to FPages and a group to FGroups. The tree is borrowed: it is
 * neither made nor freed here.
 */
#include "browser/frame/GroupsView.h"

#include "bookmarks/BrowserGroups.h"
#include "browser/frame/GroupDrops.h"
#include "browser/frame/MainGroups.h"
#include "browser/pages/MainPages.h"
#include "platform/ImageList.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QLayout>
#include <QMenu>
#include <QScopedValueRollback>

namespace {
const QStringList SGroupsColumns = {QStringLiteral("タイトル"), QStringLiteral("場所")};
// Positions in the image list given to the constructor. Bind copies the pictures in list order, so
// these numbers hold for the model too.
enum { imgGroupsGroup = 0, imgGroupsSite = 3 };
}  // namespace

TGroupsView::TGroupsView(TMainPages& Pages, TMainGroups& Groups, TImageList* Images, QWidget* Page)
    : FPages(Pages), FGroups(Groups), FImages(Images)
{
    FDropTree = NewGroupView(Page, QStringLiteral("vtGroups"), QAbstractItemView::SingleSelection, SGroupsColumns, 400);
    vtGroups = FDropTree;
    vtGroups->installEventFilter(this);
    connect(vtGroups, &QTreeView::doubleClicked, this, [this](const QModelIndex& Index) { OpenNode(NodeOf(Index)); });
    // Opening a group opens all of it.
    connect(vtGroups, &QTreeView::expanded, this, [this](const QModelIndex& Index) {
        // expandRecursively can raise this signal again for rows it opens. FExpanding stops that
        // re-entry, and rows below the top level open by themselves alone.
        if (FExpanding || Index.parent().isValid())
            return;
        const QScopedValueRollback<bool> Guard(FExpanding, true);
        vtGroups->expandRecursively(Index);
    });
    vtGroups->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(vtGroups, &QWidget::customContextMenuRequested, this, [this](const QPoint& Pos) {
        // The position of the request is in viewport coordinates, so both indexAt and mapToGlobal
        // work from the viewport.
        if (QMenu* Menu = GetPopupMenu(Pos))
            Menu->popup(vtGroups->viewport()->mapToGlobal(Pos));
    });
}

QMenu* TGroupsView::GetPopupMenu(const QPoint& Pos) const
{
    return vtGroups->indexAt(Pos).isValid() ? pmenuGroups : nullptr;
}

TGroupsView::~TGroupsView()
{
    // The view may outlive this object by a little: it shows no tree from here on.
    DetachGroupView(vtGroups);
}

bool TGroupsView::CanEdit(const TBrowserGroupNode* Node, int Column)
{
    if (!Node)
        return false;
    // A column of 0 or less counts as the title column. A group is thus refused for column 1,
    // while a site is allowed in both.
    return dynamic_cast<const TBrowserSiteNode*>(Node) || Column <= 0;
}

void TGroupsView::SetCellText(TBrowserGroupNode* Node, int Column, const QString& Text)
{
    if (!CanEdit(Node, Column))
        return;
    // CanEdit lets column 1 through for sites only, which is what makes the static_cast valid.
    if (Column == 1)
        static_cast<TBrowserSiteNode*>(Node)->Location = Text;
    else
        Node->Title = Text;
}

bool TGroupsView::DropFocused()
{
    // Without a row under the cursor the index is invalid and Target is null. Its missing parent
    // would read as top-level, but GroupsDropAccepted refuses a null target first.
    TBrowserGroupNode* Target = NodeOf(FDropTree->DropIndex());
    // The view selects a single row, so the current row stands for the dragged one.
    TBrowserGroupNode* Dragged = NodeOf(vtGroups->currentIndex());
    const TViewDropMode Mode = FDropTree->DropMode();
    if (!FTree || !Dragged || !GroupsDropAccepted(Target, !FDropTree->DropIndex().parent().isValid(), Mode,
                                                  dynamic_cast<TBrowserSiteNode*>(Dragged)))
        return false;
    const TNodeAttachMode AttachMode = GroupsDropAttachMode(Mode);
    // The view follows the tree's move row by row.
    return AttachMode != amNoWhere && FTree->MoveTo(Dragged, Target, AttachMode, false) == mrDone;
}

QString TGroupsView::CellText(const TBrowserGroupNode* Node, int Column)
{
    return GroupNodeCellText(Node, Column);
}

TBrowserGroupNode* TGroupsView::NodeOf(const QModelIndex& Index) const
{
    return GroupNodeAt(vtGroups, Index);
}

void TGroupsView::Bind(TBrowserGroupTree* Tree)
{
    FTree = Tree;
    if (!Tree) {
        // Only the source is taken away here. The handlers stay set, and a later Bind with a tree
        // replaces them.
        vtGroups->Model()->SetSource(nullptr);
        return;
    }
    LoadVirtualTreeWithStates(Tree, vtGroups);
    TVirtualTreeModel* M = vtGroups->Model();
    M->OnGetText = [](TVirtualTreeModel*, PVirtualNode Node, int Column, TVSTTextType Type, QString& Text) {
        if (Type == ttNormal)
            Text = CellText(dynamic_cast<TBrowserGroupNode*>(static_cast<TCustomNode*>(Node)), Column);
    };
    M->OnGetImageIndex = [](TVirtualTreeModel*, PVirtualNode Node, TVTImageKind, int Column, bool&, int& Image) {
        // Only the title column gets a picture; for the others Image is left as it came.
        if (Column <= 0)
            Image = dynamic_cast<TBrowserSiteNode*>(static_cast<TCustomNode*>(Node)) ? imgGroupsSite : imgGroupsGroup;
    };
    auto NodeOfPtr = [](PVirtualNode Node) { return dynamic_cast<TBrowserGroupNode*>(static_cast<TCustomNode*>(Node)); };
    M->OnEditing = [NodeOfPtr](TVirtualTreeModel*, PVirtualNode Node, int Column, bool& Allowed) {
        Allowed = CanEdit(NodeOfPtr(Node), Column);
    };
    M->OnNewText = [NodeOfPtr](TVirtualTreeModel*, PVirtualNode Node, int Column, const QString& Text) {
        SetCellText(NodeOfPtr(Node), Column, Text);
    };
    M->OnDragAllowed = [](TVirtualTreeModel*, PVirtualNode, bool& Allowed) { Allowed = true; };
    M->OnCreateDataObject = [this](TVirtualTreeModel*, const std::vector<PVirtualNode>& Nodes) -> QMimeData* {
        return Nodes.empty() ? nullptr : NewGroupNodesData(vtGroups);
    };
    M->OnDragOver = [this](TVirtualTreeModel*, const QMimeData* Data, PVirtualNode, int, Qt::DropAction, bool& Accept) {
        TBrowserGroupNode* Dragged = NodeOf(vtGroups->currentIndex());
        // The data must come from this very view, as Dragged is read from its current row and not
        // from the data. The same rule is checked again in DropFocused, so the cursor shows what
        // the drop will do.
        Accept = IsGroupNodesDataOf(Data, vtGroups) && Dragged
                 && GroupsDropAccepted(NodeOf(FDropTree->DropIndex()), !FDropTree->DropIndex().parent().isValid(),
                                       FDropTree->DropMode(), dynamic_cast<TBrowserSiteNode*>(Dragged));
    };
    // The drop moves the tree; it reports no drop, so the view deletes nothing itself.
    M->OnDragDrop = [this](TVirtualTreeModel*, const QMimeData*, PVirtualNode, int, Qt::DropAction, bool& Handled) {
        Handled = false;
        DropFocused();
    };
    if (FImages) {
        std::vector<QPixmap> Pictures;
        for (int I = 0; I < FImages->Count(); ++I)
            Pictures.push_back(QPixmap::fromImage(FImages->Image(I)));
        M->SetImages(std::move(Pictures));
    }
}

void TGroupsView::OpenNode(TBrowserGroupNode* Node)
{
    if (!Node)
        return;
    // Sites are tested first; whatever else the tree holds is opened as a group.
    if (auto* Site = dynamic_cast<TBrowserSiteNode*>(Node))
        FPages.NewBrowser(Site->GetLocation());
    else
        FGroups.OpenGroup(Node);
}

bool TGroupsView::eventFilter(QObject* Watched, QEvent* Event)
{
    if (Watched == vtGroups && Event->type() == QEvent::KeyPress) {
        const int Key = static_cast<QKeyEvent*>(Event)->key();
        if (Key == Qt::Key_Return || Key == Qt::Key_Enter) {
            // With no current row NodeOf gives null and OpenNode does nothing. The key is consumed
            // all the same, so the tree view does not act on it as well.
            OpenNode(NodeOf(vtGroups->currentIndex()));
            return true;
        }
    }
    return QObject::eventFilter(Watched, Event);
}
