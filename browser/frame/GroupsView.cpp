#include "browser/frame/GroupsView.h"

#include "bookmarks/BrowserGroups.h"
#include "browser/frame/MainGroups.h"
#include "browser/pages/MainPages.h"
#include "platform/ImageList.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QLayout>

namespace {
const QStringList SGroupsColumns = {QStringLiteral("タイトル"), QStringLiteral("場所")};
enum { imgGroup = 0, imgSite = 3 };
}  // namespace

TGroupsView::TGroupsView(TMainPages& Pages, TMainGroups& Groups, TImageList* Images, QWidget* Page)
    : FPages(Pages), FGroups(Groups), FImages(Images)
{
    vtGroups = new TVirtualStringTree(Page);
    vtGroups->setObjectName(QStringLiteral("vtGroups"));
    vtGroups->setSelectionMode(QAbstractItemView::SingleSelection);
    vtGroups->setEditTriggers(QAbstractItemView::NoEditTriggers);
    if (Page->layout())
        Page->layout()->addWidget(vtGroups);
    vtGroups->Model()->SetColumns(SGroupsColumns);
    vtGroups->header()->resizeSection(0, 200);
    vtGroups->header()->resizeSection(1, 400);
    vtGroups->installEventFilter(this);
    connect(vtGroups, &QTreeView::doubleClicked, this, [this](const QModelIndex& Index) { OpenNode(NodeOf(Index)); });
}

TGroupsView::~TGroupsView()
{
    // The view may outlive this object by a little: it shows no tree from here on.
    delete VirtualTreeBinding(vtGroups);
    vtGroups->Model()->SetSource(nullptr);
    vtGroups->Model()->OnGetText = nullptr;
    vtGroups->Model()->OnGetImageIndex = nullptr;
}

QString TGroupsView::CellText(const TBrowserGroupNode* Node, int Column)
{
    if (!Node)
        return QString();
    if (Column == 1) {
        const auto* Site = dynamic_cast<const TBrowserSiteNode*>(Node);
        return Site ? Site->GetLocation() : QString();
    }
    return Node->Title;
}

TBrowserGroupNode* TGroupsView::NodeOf(const QModelIndex& Index) const
{
    PVirtualNode N = vtGroups->Model()->NodeOf(Index);
    return N ? dynamic_cast<TBrowserGroupNode*>(static_cast<TCustomNode*>(N)) : nullptr;
}

void TGroupsView::Bind(TBrowserGroupTree* Tree)
{
    if (!Tree) {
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
        if (Column <= 0)
            Image = dynamic_cast<TBrowserSiteNode*>(static_cast<TCustomNode*>(Node)) ? imgSite : imgGroup;
    };
    M->OnEditing = [](TVirtualTreeModel*, PVirtualNode, int, bool& Allowed) { Allowed = false; };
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
            OpenNode(NodeOf(vtGroups->currentIndex()));
            return true;
        }
    }
    return QObject::eventFilter(Watched, Event);
}
