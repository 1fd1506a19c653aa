/*
 * Feeds a flat tree with the records of a closed-page list that it reads but never deletes. The
 * model asks this object for rows through the tree source interface, and for cell text and drags
 * through callbacks; those callbacks, like opening a page, go from node to record through
 * RecordOf. Nodes stand for positions, not records, so the model has to be reset after the list
 * changes. A double click or an Enter key ends in OpenSelected, which hands the address to OnOpen.
 */
#include "browser/frame/RecentryView.h"

#include "RUV/RuvDateTime.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QLayout>
#include <QMimeData>
#include <QUrl>

namespace {
const QStringList SRecentryColumns = {QStringLiteral("タイトル"), QStringLiteral("場所"), QStringLiteral("最終訪問日")};
constexpr int RecentryColumnWidths[] = {300, 350, 130};
}  // namespace

TRecentryView::TRecentryView(QWidget* Page)
{
    vtRecentry = new TVirtualStringTree(Page);
    vtRecentry->setObjectName(QStringLiteral("vtRecentry"));
    vtRecentry->setSelectionMode(QAbstractItemView::SingleSelection);
    vtRecentry->setSelectionBehavior(QAbstractItemView::SelectRows);
    vtRecentry->setRootIsDecorated(false);
    vtRecentry->setEditTriggers(QAbstractItemView::NoEditTriggers);
    vtRecentry->setDragEnabled(true);
    vtRecentry->setDragDropMode(QAbstractItemView::DragOnly);
    if (Page->layout())
        Page->layout()->addWidget(vtRecentry);
    TVirtualTreeModel* M = vtRecentry->Model();
    M->SetColumns(SRecentryColumns);
    for (int I = 0; I < int(std::size(RecentryColumnWidths)); ++I)
        vtRecentry->header()->resizeSection(I, RecentryColumnWidths[I]);
    // A text type other than ttNormal, or a row without a record, leaves Text as the model passed
    // it in.
    M->OnGetText = [this](TVirtualTreeModel*, PVirtualNode Node, int Column, TVSTTextType Type, QString& Text) {
        if (TBrowserRecentryRec* Rec = Type == ttNormal ? RecordOf(Node) : nullptr)
            Text = CellText(*Rec, Column);
    };
    M->OnDragAllowed = [this](TVirtualTreeModel*, PVirtualNode Node, bool& Allowed) { Allowed = RecordOf(Node) != nullptr; };
    // One row can be selected at a time, so the first node is enough. A null result means there is
    // nothing to drag.
    M->OnCreateDataObject = [this](TVirtualTreeModel*, const std::vector<PVirtualNode>& Nodes) -> QMimeData* {
        TBrowserRecentryRec* Rec = Nodes.empty() ? nullptr : RecordOf(Nodes.front());
        if (!Rec)
            return nullptr;
        auto* Data = new QMimeData;
        Data->setUrls({QUrl(Rec->URL)});
        Data->setText(Rec->URL);
        // This format is the address, a newline and the title, here in UTF-8.
        Data->setData(QStringLiteral("text/x-moz-url"), (Rec->URL + u'\n' + Rec->Title).toUtf8());
        return Data;
    };
    vtRecentry->installEventFilter(this);
    connect(vtRecentry, &QTreeView::doubleClicked, this, [this] { OpenSelected(); });
    M->SetSource(this);
}

TRecentryView::~TRecentryView()
{
    // The view may outlive this object by a little: it shows nothing from here on.
    vtRecentry->Model()->SetSource(nullptr);
    // The callbacks hold a bare pointer to this object, so they have to go together with the
    // source. The tree is a child of Page, which must therefore still exist here.
    vtRecentry->Model()->OnGetText = nullptr;
    vtRecentry->Model()->OnDragAllowed = nullptr;
    vtRecentry->Model()->OnCreateDataObject = nullptr;
}

QString TRecentryView::CellText(const TBrowserRecentryRec& Rec, int Column)
{
    switch (Column) {
    case 0:
        return Rec.Title;
    case 1:
        return Rec.URL;
    case 2:
        return DateTimeToISOText(idkDateMinutes, Rec.LastVisit);
    default:
        return QString();
    }
}

void TRecentryView::Fill(TBrowserRecentryList* List)
{
    FList = List;
    vtRecentry->Model()->Reset();
}

// A full reset is needed because a new record at the front moves the others down by one position.
void TRecentryView::ListChanged() { vtRecentry->Model()->Reset(); }

int TRecentryView::NodeChildCount(PVirtualNode Node) const
{
    return Node == RootNode() && FList ? FList->Count() : 0;
}

// A row is its index (from 1, so no row is null): a row the list has left since the last
// refresh reads as empty, never as a freed record.
PVirtualNode TRecentryView::NodeChild(PVirtualNode, int Index) const
{
    return reinterpret_cast<PVirtualNode>(quintptr(Index) + 1);
}

TBrowserRecentryRec* TRecentryView::RecordOf(PVirtualNode Node) const
{
    if (!FList || !Node || Node == RootNode())
        return nullptr;
    // Undoes the +1 of NodeChild: node 3 is index 2, and gives null if the list has meanwhile
    // shrunk to two records.
    const qint64 Index = qint64(reinterpret_cast<quintptr>(Node)) - 1;
    return Index >= 0 && Index < FList->Count() ? FList->GetItem(int(Index)) : nullptr;
}

void TRecentryView::OpenSelected()
{
    const QModelIndexList Rows = vtRecentry->selectionModel()->selectedRows();
    const QModelIndex Index = Rows.isEmpty() ? vtRecentry->currentIndex() : Rows.front();
    if (TBrowserRecentryRec* Rec = RecordOf(vtRecentry->Model()->NodeOf(Index)); Rec && OnOpen)
        OnOpen(Rec->URL);
}

bool TRecentryView::eventFilter(QObject* Watched, QEvent* Event)
{
    if (Watched == vtRecentry && Event->type() == QEvent::KeyPress) {
        const int Key = static_cast<QKeyEvent*>(Event)->key();
        if (Key == Qt::Key_Return || Key == Qt::Key_Enter) {
            OpenSelected();
            // The key is used up here even when no row could be opened.
            return true;
        }
    }
    return QObject::eventFilter(Watched, Event);
}
