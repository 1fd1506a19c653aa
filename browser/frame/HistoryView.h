#pragma once
// The history in the side bar: one row per history record, grouped under the day of its last
// visit (most recent day first), with the columns title, address, first visit, last visit,
// visit count and expiry. The rows hold no copy: each is the record itself. Only the days are
// made when the view opens; a day's rows are made when it is expanded, so a history of any
// length opens at once. Deleting rows removes their records from the list.

#include "bookmarks/HistoryLists.h"
#include "platform/VirtualTree.h"

#include <QDate>
#include <QObject>
#include <functional>
#include <memory>
#include <unordered_map>
#include <vector>

class QMenu;

class THistoryView final : public QObject, public IVirtualTreeSource {
    Q_OBJECT
public:
    // The view is made inside Page.
    explicit THistoryView(QWidget* Page);
    ~THistoryView() override;

    TVirtualStringTree* View() const { return vtHistory; }
    // Shows List (absent: nothing) and follows its add and update events; sorted by the last
    // visit, most recent first. The records shown must leave through DeleteRows or Clear.
    void Fill(TBrowserHistoryList* List);
    // Empties the view (before the history itself is cleared).
    void Clear();
    // Opens a record's address in a new page.
    std::function<void(const QString& URL)> OnOpen;
    // The menu of a right click on the view, wherever it is (pmenuHistory).
    void SetPopupMenu(QMenu* Menu) { pmenuHistory = Menu; }
    QMenu* GetPopupMenu() const { return pmenuHistory; }

    // The list's events: the record's row goes on top of today's rows and the sort is cleared.
    void RecordAdded(TBrowserHistoryRec* Rec);
    void RecordUpdated(TBrowserHistoryRec* Rec);
    // Deletes the records of the selected rows (a selected day deletes its rows), one row
    // removal each, then frees them.
    void DeleteSelected();
    void DeleteRecords(const std::vector<TBrowserHistoryRec*>& Records);
    // The first selected record's address opens (a day row opens nothing).
    void OpenSelected();

    // Sorting: column -1 is unsorted (the order of the visits as they came).
    int SortColumn() const { return FSortColumn; }
    Qt::SortOrder SortDirection() const { return FSortOrder; }
    void SortBy(int Column, Qt::SortOrder Order);
    void HeaderClick(int Column, Qt::MouseButton Button, Qt::KeyboardModifiers Modifiers);

    // The record shown by Node, absent for a day row or an unknown node.
    TBrowserHistoryRec* RecordOf(PVirtualNode Node) const;
    int DayCount() const { return int(FDays.size()); }
    int RecordCount() const;
    QDate DayOfRow(int Index) const;

    // --- the pure parts
    static QString CellText(const TBrowserHistoryRec& Rec, int Column);
    // <0, 0, >0: Rec1 before, with, after Rec2 in ascending order of Column.
    static int CompareRecords(const TBrowserHistoryRec& Rec1, const TBrowserHistoryRec& Rec2, int Column);
    // The sort after a left click on Column, from the sort Column/Order.
    static void NextSort(int& SortColumn, Qt::SortOrder& Order, int Column, bool Shift);
    static QDate DayOf(TDateTime Value);

    // IVirtualTreeSource
    PVirtualNode RootNode() const override { return const_cast<THistoryView*>(this); }
    int NodeChildCount(PVirtualNode Node) const override;
    PVirtualNode NodeChild(PVirtualNode Node, int Index) const override;

protected:
    bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
    struct TDay {
        QDate Day;
        std::vector<TBrowserHistoryRec*> Rows;
    };
    TDay* DayNode(PVirtualNode Node) const;
    TDay* DayOfRecord(TBrowserHistoryRec* Rec) const;
    // The day's node, made (in date order) when missing.
    TDay* TakeDay(const QDate& Day);
    void RemoveRow(TBrowserHistoryRec* Rec);
    void DropDayWhenEmpty(TDay* Day);
    void SortRows(TDay& Day) const;
    void ShowSortGlyph();

    TVirtualStringTree* vtHistory;
    TBrowserHistoryList* FList = nullptr;
    std::vector<std::unique_ptr<TDay>> FDays;
    std::unordered_map<TBrowserHistoryRec*, TDay*> FDayOf;
    int FSortColumn = -1;
    Qt::SortOrder FSortOrder = Qt::AscendingOrder;
    QMenu* pmenuHistory = nullptr;
};
