/*
 * Shows the visited pages as a two-level tree, days with the most recent first and their records
 * below, and is itself the source the tree model asks for its structure. FDays owns the days and
 * their row order, while FDayOf maps each shown record to its day; both must change together, and
 * the model is told of each change. Fill builds everything from a list and hooks its events, after
 * which RecordAdded and RecordUpdated keep the view current. Records belong to the list and are
 * only pointed to. Sorting works inside each day and never reorders the days.
 */
#include "browser/frame/HistoryView.h"

#include "RUV/RuvDateTime.h"
#include "platform/KeptUntilExit.h"

#include <QGuiApplication>
#include <QHeaderView>
#include <QMenu>
#include <QMimeData>
#include <QUrl>
#include <QKeyEvent>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace {

const QStringList SHistoryColumns = {QStringLiteral("タイトル"), QStringLiteral("場所"), QStringLiteral("初回訪問日"),
                                     QStringLiteral("最終訪問日"), QStringLiteral("訪問回数"), QStringLiteral("満了期限")};
// One width for each entry of SHistoryColumns, in the same order.
constexpr int HistoryColumnWidths[] = {300, 350, 130, 130, 80, 130};

int CompareTimes(TDateTime A, TDateTime B) { return A < B ? -1 : A > B ? 1 : 0; }

}  // namespace

THistoryView::THistoryView(QWidget* Page)
{
    vtHistory = new TVirtualStringTree(Page);
    vtHistory->setObjectName(QStringLiteral("vtHistory"));
    vtHistory->setSelectionMode(QAbstractItemView::ExtendedSelection);
    vtHistory->setSelectionBehavior(QAbstractItemView::SelectRows);
    // Lets Qt take one row's height for all rows instead of measuring each, which counts in a long
    // history.
    vtHistory->setUniformRowHeights(true);
    vtHistory->setEditTriggers(QAbstractItemView::NoEditTriggers);
    vtHistory->setAllColumnsShowFocus(true);
    vtHistory->setDragEnabled(true);
    vtHistory->setDragDropMode(QAbstractItemView::DragOnly);
    vtHistory->setDefaultDropAction(Qt::CopyAction);
    if (Page->layout())
        Page->layout()->addWidget(vtHistory);
    TVirtualTreeModel* M = vtHistory->Model();
    M->SetColumns(SHistoryColumns);
    for (int I = 0; I < int(std::size(HistoryColumnWidths)); ++I)
        vtHistory->header()->resizeSection(I, HistoryColumnWidths[I]);
    vtHistory->header()->setSectionsClickable(true);
    vtHistory->header()->setSortIndicatorShown(false);
    // The header emits its clicks for the left button only.
    connect(vtHistory->header(), &QHeaderView::sectionClicked, this,
            [this](int Column) { HeaderClick(Column, Qt::LeftButton, QGuiApplication::keyboardModifiers()); });
    vtHistory->installEventFilter(this);
    vtHistory->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(vtHistory, &QWidget::customContextMenuRequested, this, [this](const QPoint& Pos) {
        if (pmenuHistory)
            pmenuHistory->popup(vtHistory->viewport()->mapToGlobal(Pos));
    });
    M->OnGetText = [this](TVirtualTreeModel*, PVirtualNode Node, int Column, TVSTTextType Type, QString& Text) {
        if (Type != ttNormal)
            return;
        // Day rows have text in the first column only; the other columns are blanked.
        if (TDay* Day = DayNode(Node))
            Text = Column == 0 ? Day->Day.toString(QStringLiteral("yyyy-MM-dd")) : QString();
        else if (TBrowserHistoryRec* Rec = RecordOf(Node))
            Text = CellText(*Rec, Column);
    };
    // Only records can be dragged: a day has no address to give.
    M->OnDragAllowed = [this](TVirtualTreeModel*, PVirtualNode Node, bool& Allowed) { Allowed = RecordOf(Node) != nullptr; };
    M->OnCreateDataObject = [this](TVirtualTreeModel*, const std::vector<PVirtualNode>& Nodes) -> QMimeData* {
        // The focused row, as the drag of one Internet shortcut: title and address.
        const QModelIndex Current = vtHistory->currentIndex();
        TBrowserHistoryRec* Rec = RecordOf(vtHistory->Model()->NodeOf(Current));
        if (!Rec && !Nodes.empty())
            Rec = RecordOf(Nodes.front());
        if (!Rec)
            return nullptr;
        auto* Data = new QMimeData;
        const QUrl URL(Rec->URL);
        Data->setUrls({URL});
        Data->setText(Rec->URL);
        Data->setData(QStringLiteral("text/x-moz-url"), (Rec->URL + u'\n' + Rec->Title).toUtf8());
        return Data;
    };
    connect(vtHistory, &QTreeView::doubleClicked, this, [this](const QModelIndex& Index) {
        // A day row is left to the tree view's own double click. Without this check OpenSelected
        // could open some other record that is selected.
        if (RecordOf(vtHistory->Model()->NodeOf(Index)))
            OpenSelected();
    });
    // Set last, so the handlers are in place when the model first asks for rows.
    M->SetSource(this);
}

THistoryView::~THistoryView()
{
    // The view may outlive this object by a little: it shows nothing from here on.
    vtHistory->Model()->SetSource(nullptr);
    vtHistory->Model()->OnGetText = nullptr;
    vtHistory->Model()->OnDragAllowed = nullptr;
    vtHistory->Model()->OnCreateDataObject = nullptr;
    // The list's hooks capture this object and must not outlive it. They are cleared through
    // FList, so the list has to be alive still at this point.
    if (FList) {
        FList->OnAdd = nullptr;
        FList->OnUpdate = nullptr;
    }
    // The day of every record of a long history, one entry each: freed entry by entry at the
    // program's end it would only hold that end up, as the records themselves would.
    if (ProgramEnding())
        KeepUntilExit(std::make_unique<decltype(FDayOf)>(std::move(FDayOf)));
}

// --- the pure parts

QString THistoryView::CellText(const TBrowserHistoryRec& Rec, int Column)
{
    switch (Column) {
    case 0:
        return Rec.Title.isEmpty() ? Rec.URL : Rec.Title;
    case 1:
        return Rec.URL;
    case 2:
        return DateTimeToISOText(idkDateMinutes, Rec.FirstVisit);
    case 3:
        return DateTimeToISOText(idkDateMinutes, Rec.LastVisit);
    case 4:
        return QString::number(Rec.VisitCount);
    case 5:
        // A TDateTime counts in days, so adding the number of days kept gives the expiry directly.
        return DateTimeToISOText(idkDateMinutes, Rec.LastVisit + HistoryKeepDays);
    default:
        return QString();
    }
}

// Gives a negative, zero or positive result as in ascending order; SortRows turns it round for
// descending. Texts are compared in lower case by the locale's rules, and an unknown column makes
// all records equal.
int THistoryView::CompareRecords(const TBrowserHistoryRec& Rec1, const TBrowserHistoryRec& Rec2, int Column)
{
    switch (Column) {
    case 0:
        return QString::localeAwareCompare(Rec1.Title.toLower(), Rec2.Title.toLower());
    case 1:
        return QString::localeAwareCompare(Rec1.URL.toLower(), Rec2.URL.toLower());
    case 2:
        return CompareTimes(Rec1.FirstVisit, Rec2.FirstVisit);
    case 3:
    case 5:
        // The expiry follows the last visit.
        return CompareTimes(Rec1.LastVisit, Rec2.LastVisit);
    case 4:
        return Rec1.VisitCount < Rec2.VisitCount ? -1 : Rec1.VisitCount > Rec2.VisitCount ? 1 : 0;
    default:
        return 0;
    }
}

// Steps a column through its sort states. Plain clicks on column 2 give ascending, then
// descending, then none (-1), and the next click starts again at ascending. With Shift the round
// is descending, ascending, none. A click on another column starts its round at once.
void THistoryView::NextSort(int& SortColumn, Qt::SortOrder& Order, int Column, bool Shift)
{
    if (Column != SortColumn) {
        SortColumn = Column;
        Order = Shift ? Qt::DescendingOrder : Qt::AscendingOrder;
    } else if (Order == Qt::AscendingOrder) {
        if (Shift)
            SortColumn = -1;
        else
            Order = Qt::DescendingOrder;
    } else {
        if (Shift)
            Order = Qt::AscendingOrder;
        else
            SortColumn = -1;
    }
}

QDate THistoryView::DayOf(TDateTime Value)
{
    // Day 0 of a TDateTime is 1899-12-30 and the fraction is the time of day. For example 45292.75
    // is 18:00 on 2024-01-01, and the floor drops the .75.
    return QDate(1899, 12, 30).addDays(qint64(std::floor(Value)));
}

// --- structure

THistoryView::TDay* THistoryView::DayNode(PVirtualNode Node) const
{
    // Compares addresses only and never reads through Node, so a record, the root or null may be
    // asked about; each gives null.
    for (const auto& D : FDays)
        if (D.get() == Node)
            return D.get();
    return nullptr;
}

TBrowserHistoryRec* THistoryView::RecordOf(PVirtualNode Node) const
{
    auto* Rec = static_cast<TBrowserHistoryRec*>(Node);
    // The cast pointer serves just as a key until FDayOf confirms it. A day's node is not in the
    // map, so it is not mistaken for a record.
    return Node && FDayOf.count(Rec) ? Rec : nullptr;
}

THistoryView::TDay* THistoryView::DayOfRecord(TBrowserHistoryRec* Rec) const
{
    const auto It = FDayOf.find(Rec);
    return It == FDayOf.end() ? nullptr : It->second;
}

int THistoryView::RecordCount() const { return int(FDayOf.size()); }

QDate THistoryView::DayOfRow(int Index) const
{
    // An index outside the days gives an invalid date.
    return Index >= 0 && Index < int(FDays.size()) ? FDays[size_t(Index)]->Day : QDate();
}

// The root has the days as children and a day has its records. A record is no day, so it gets 0
// and ends the tree.
int THistoryView::NodeChildCount(PVirtualNode Node) const
{
    if (Node == RootNode())
        return int(FDays.size());
    const TDay* Day = DayNode(Node);
    return Day ? int(Day->Rows.size()) : 0;
}

PVirtualNode THistoryView::NodeChild(PVirtualNode Node, int Index) const
{
    if (Node == RootNode())
        return FDays.at(size_t(Index)).get();
    const TDay* Day = DayNode(Node);
    return Day ? Day->Rows.at(size_t(Index)) : nullptr;
}

// Finds the day or makes it at its place. With 05-03 and 05-01 present, 05-02 stops at index 1 and
// goes between them. The model is told the same index, after FDays holds the day.
THistoryView::TDay* THistoryView::TakeDay(const QDate& Day)
{
    // Most recent day first.
    size_t I = 0;
    while (I < FDays.size() && FDays[I]->Day > Day)
        ++I;
    if (I < FDays.size() && FDays[I]->Day == Day)
        return FDays[I].get();
    auto New = std::make_unique<TDay>();
    New->Day = Day;
    TDay* P = New.get();
    FDays.insert(FDays.begin() + std::ptrdiff_t(I), std::move(New));
    vtHistory->Model()->ChildInserted(RootNode(), P, int(I));
    return P;
}

void THistoryView::DropDayWhenEmpty(TDay* Day)
{
    if (!Day || !Day->Rows.empty())
        return;
    const auto It = std::find_if(FDays.begin(), FDays.end(), [&](const auto& D) { return D.get() == Day; });
    if (It == FDays.end())
        return;
    // Keeps the day alive past its removal from FDays, so ChildRemoved gets a pointer to an object
    // that still exists. It is freed on return.
    std::unique_ptr<TDay> Gone = std::move(*It);
    FDays.erase(It);
    vtHistory->Model()->ChildRemoved(RootNode(), Gone.get());
}

void THistoryView::RemoveRow(TBrowserHistoryRec* Rec)
{
    // The day comes from FDayOf, not from the record's last visit: after an update that date may
    // already belong to another day than the one the row stands in.
    TDay* Day = DayOfRecord(Rec);
    if (!Day)
        return;
    const auto It = std::find(Day->Rows.begin(), Day->Rows.end(), Rec);
    if (It != Day->Rows.end()) {
        Day->Rows.erase(It);
        vtHistory->Model()->ChildRemoved(Day, Rec);
    }
    // The map entry goes before the day may be freed, so FDayOf never keeps a pointer to a day
    // that is gone.
    FDayOf.erase(Rec);
    DropDayWhenEmpty(Day);
}

// --- filling and the list's events

void THistoryView::Clear()
{
    // FList and its hooks stay, so records added later still appear.
    FDays.clear();
    FDayOf.clear();
    vtHistory->Model()->Reset();
}

void THistoryView::Fill(TBrowserHistoryList* List)
{
    // A list shown before must stop reporting here, or its records would be mixed into the new
    // one's days.
    if (FList && FList != List) {
        FList->OnAdd = nullptr;
        FList->OnUpdate = nullptr;
    }
    FList = List;
    FDays.clear();
    FDayOf.clear();
    if (List) {
        for (int I = 0; I < List->Count(); ++I) {
            TBrowserHistoryRec* Rec = List->GetItem(I);
            const QDate Day = DayOf(Rec->LastVisit);
            TDay* D = nullptr;
            for (const auto& Known : FDays)
                if (Known->Day == Day)
                    D = Known.get();
            if (!D) {
                FDays.push_back(std::make_unique<TDay>());
                D = FDays.back().get();
                D->Day = Day;
            }
            D->Rows.push_back(Rec);
            FDayOf.emplace(Rec, D);
        }
        // Only the owning pointers are moved. The days stay at their addresses, so the entries
        // already in FDayOf remain valid.
        std::sort(FDays.begin(), FDays.end(), [](const auto& A, const auto& B) { return A->Day > B->Day; });
        List->OnAdd = [this](TBrowserHistoryList*, TBrowserHistoryRec* Rec) { RecordAdded(Rec); };
        List->OnUpdate = [this](TBrowserHistoryList*, TBrowserHistoryRec* Rec) { RecordUpdated(Rec); };
    }
    // Each filling starts sorted by last visit, newest first, whatever the user had chosen before.
    FSortColumn = 3;
    FSortOrder = Qt::DescendingOrder;
    for (auto& D : FDays)
        SortRows(*D);
    vtHistory->Model()->Reset();
    ShowSortGlyph();
    // The most recent day stands open (asking for its row makes the rows of the days only).
    if (!FDays.empty())
        vtHistory->expand(vtHistory->model()->index(0, 0));
}

void THistoryView::RecordAdded(TBrowserHistoryRec* Rec)
{
    if (!Rec)
        return;
    // A record already shown is taken out first, so it never stands in two days. One from 05-01
    // visited again on 05-03 leaves the old day, which is dropped if empty, and becomes the first
    // row of the new one.
    RemoveRow(Rec);
    TDay* Day = TakeDay(DayOf(Rec->LastVisit));
    Day->Rows.insert(Day->Rows.begin(), Rec);
    FDayOf[Rec] = Day;
    vtHistory->Model()->ChildInserted(Day, Rec, 0);
    // The new row goes on top whatever the sort was, so the rows no longer follow a column and the
    // sort mark is hidden.
    FSortColumn = -1;
    ShowSortGlyph();
}

void THistoryView::RecordUpdated(TBrowserHistoryRec* Rec)
{
    RecordAdded(Rec);
    vtHistory->Model()->NodeChanged(Rec);
}

void THistoryView::DeleteRecords(const std::vector<TBrowserHistoryRec*>& Records)
{
    for (TBrowserHistoryRec* Rec : Records) {
        // A pointer that is not shown is skipped before anything is read from it.
        if (!DayOfRecord(Rec))
            continue;
        // The row goes first, so no freed record is ever shown.
        RemoveRow(Rec);
        int Index = -1;
        // Find looks up by URL, so the identity check makes sure that this very record is deleted.
        // Rec must not be used after Delete. Without a list only the row goes.
        if (FList && FList->Find(Rec->URL, Index) && FList->GetItem(Index) == Rec)
            FList->Delete(Index);
    }
}

void THistoryView::DeleteSelected()
{
    // The records are gathered before any is deleted, since deleting changes the rows and may free
    // the days being read here. A selected day stands for all its records.
    std::vector<TBrowserHistoryRec*> Records;
    const QModelIndexList Rows = vtHistory->selectionModel()->selectedRows();
    for (const QModelIndex& I : Rows) {
        PVirtualNode Node = vtHistory->Model()->NodeOf(I);
        if (TDay* Day = DayNode(Node))
            Records.insert(Records.end(), Day->Rows.begin(), Day->Rows.end());
        else if (TBrowserHistoryRec* Rec = RecordOf(Node))
            Records.push_back(Rec);
    }
    // A day selected together with one of its records yields that record twice. Sorting by address
    // brings the two together for unique; the order has no other meaning.
    std::sort(Records.begin(), Records.end());
    Records.erase(std::unique(Records.begin(), Records.end()), Records.end());
    DeleteRecords(Records);
}

void THistoryView::OpenSelected()
{
    TBrowserHistoryRec* Rec = nullptr;
    const QModelIndexList Rows = vtHistory->selectionModel()->selectedRows();
    // Opens one record only, the first among the selected rows, passing over days. With no record
    // selected the current row is tried, and if that is a day nothing happens.
    for (const QModelIndex& I : Rows)
        if ((Rec = RecordOf(vtHistory->Model()->NodeOf(I))))
            break;
    if (!Rec)
        Rec = RecordOf(vtHistory->Model()->NodeOf(vtHistory->currentIndex()));
    if (Rec && OnOpen)
        OnOpen(Rec->URL);
}

// --- sorting

void THistoryView::SortRows(TDay& Day) const
{
    if (FSortColumn < 0)
        return;
    const int Column = FSortColumn;
    const bool Down = FSortOrder == Qt::DescendingOrder;
    // The sort is stable, so records equal in this column keep their former order: sorting by
    // title and then by visit count leaves equal counts in title order.
    std::stable_sort(Day.Rows.begin(), Day.Rows.end(), [&](const TBrowserHistoryRec* A, const TBrowserHistoryRec* B) {
        const int R = CompareRecords(*A, *B, Column);
        // Descending tests R > 0 instead of negating the ascending test. Equal records must
        // compare false both ways, as std::stable_sort requires.
        return Down ? R > 0 : R < 0;
    });
}

void THistoryView::SortBy(int Column, Qt::SortOrder Order)
{
    FSortColumn = Column;
    FSortOrder = Order;
    // With -1 the rows stay as they are; no earlier order is brought back.
    if (Column >= 0) {
        for (auto& D : FDays)
            SortRows(*D);
        vtHistory->Model()->ChildrenReordered();
    }
    ShowSortGlyph();
}

void THistoryView::ShowSortGlyph()
{
    QHeaderView* H = vtHistory->header();
    H->setSortIndicatorShown(FSortColumn >= 0);
    if (FSortColumn >= 0)
        H->setSortIndicator(FSortColumn, FSortOrder);
}

void THistoryView::HeaderClick(int Column, Qt::MouseButton Button, Qt::KeyboardModifiers Modifiers)
{
    if (Button != Qt::LeftButton || Column < 0)
        return;
    // NextSort works on copies, and SortBy then stores the result, sorts the rows and updates the
    // header together.
    int NewColumn = FSortColumn;
    Qt::SortOrder NewOrder = FSortOrder;
    NextSort(NewColumn, NewOrder, Column, Modifiers & Qt::ShiftModifier);
    SortBy(NewColumn, NewOrder);
}

bool THistoryView::eventFilter(QObject* Watched, QEvent* Event)
{
    if (Watched == vtHistory && Event->type() == QEvent::KeyPress) {
        auto* E = static_cast<QKeyEvent*>(Event);
        if (E->key() == Qt::Key_Return || E->key() == Qt::Key_Enter) {
            // Return and Delete are consumed here, so the tree view does not handle them too.
            // Delete acts on the whole selection, Return on a single record.
            OpenSelected();
            return true;
        }
        if (E->key() == Qt::Key_Delete) {
            DeleteSelected();
            return true;
        }
    }
    return QObject::eventFilter(Watched, Event);
}
