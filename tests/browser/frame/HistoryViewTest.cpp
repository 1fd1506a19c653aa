/*
 * Tests the history view from its static helpers up to its behaviour in a main window. The first
 * tests call the sort cycle, the cell texts and the comparison directly, without a window. The
 * others put dated records into the window's history list, let the view take them in with Fill,
 * and then act on it by header clicks, keys and a context menu event. They check both the rows and
 * the list behind them, and one reads the saved file back.
 */
#include "browser/frame/HistoryView.h"
#include "browser/frame/MainFrame.h"
#include "browser/frame/SideBar.h"
#include "RUV/RuvDateTime.h"
#include "support/DataFolder.h"
#include "support/MainWindowFixture.h"
#include "browser/window/MainOptionIndexes.h"
#include "settings/WendlarixOptions.h"

#include <cmath>

#include <QFileInfo>
#include <QHeaderView>
#include <QApplication>
#include <QContextMenuEvent>
#include <QMenu>
#include <QTest>

namespace {

// One step of the sort cycle: the sort before the click, the clicked column with or without Shift,
// and the sort wanted after it. Column -1 means unsorted.
struct TSortCase {
    int Column;
    Qt::SortOrder Order;
    int Clicked;
    bool Shift;
    int WantColumn;
    Qt::SortOrder WantOrder;
};

// The header's cycle: without Shift ascending, descending, unsorted; with Shift a new column
// starts descending, ascending goes unsorted and descending goes ascending.
TEST(HistoryViewSort, HeaderClickCycle)
{
    const TSortCase Cases[] = {
        {-1, Qt::AscendingOrder, 0, false, 0, Qt::AscendingOrder},
        {0, Qt::AscendingOrder, 0, false, 0, Qt::DescendingOrder},
        {0, Qt::DescendingOrder, 0, false, -1, Qt::DescendingOrder},
        {3, Qt::DescendingOrder, 1, false, 1, Qt::AscendingOrder},
        {-1, Qt::AscendingOrder, 2, true, 2, Qt::DescendingOrder},
        {2, Qt::AscendingOrder, 2, true, -1, Qt::AscendingOrder},
        {2, Qt::DescendingOrder, 2, true, 2, Qt::AscendingOrder},
        {1, Qt::AscendingOrder, 4, true, 4, Qt::DescendingOrder},
    };
    for (const TSortCase& C : Cases) {
        int Column = C.Column;
        Qt::SortOrder Order = C.Order;
        // Column and Order go in as the current sort and come back changed, so each case works on
        // its own copies.
        THistoryView::NextSort(Column, Order, C.Clicked, C.Shift);
        EXPECT_EQ(Column, C.WantColumn) << C.Column << " " << C.Clicked << " " << C.Shift;
        // Once the view is unsorted the direction has no meaning, so it is not compared.
        if (C.WantColumn >= 0) {
            EXPECT_EQ(Order, C.WantOrder) << C.Column << " " << C.Clicked << " " << C.Shift;
        }
    }
}

TEST(HistoryViewText, ColumnsOfARecord)
{
    TBrowserHistoryRec Rec;
    Rec.URL = QStringLiteral("http://127.0.0.1/a");
    // A TDateTime counts days, with the time of day as the fraction, so a date and a time can
    // simply be added.
    Rec.FirstVisit = EncodeDate(2026, 5, 1) + EncodeTime(9, 30, 0, 0);
    Rec.LastVisit = EncodeDate(2026, 5, 2) + EncodeTime(23, 59, 0, 0);
    Rec.VisitCount = 12;
    // Without a title, column 0 falls back to the URL. The last column is the last visit plus 15
    // days: 2 May 23:59 becomes 17 May 23:59.
    const QString Want[] = {Rec.URL, Rec.URL, QStringLiteral("2026-05-01 09:30"), QStringLiteral("2026-05-02 23:59"),
                            QStringLiteral("12"), QStringLiteral("2026-05-17 23:59")};
    for (int Column = 0; Column < 6; ++Column)
        EXPECT_EQ(THistoryView::CellText(Rec, Column), Want[Column]) << Column;
    Rec.Title = QStringLiteral("題名");
    EXPECT_EQ(THistoryView::CellText(Rec, 0), QStringLiteral("題名"));
}

// The expiry column sorts by the last visit, the texts without regard to case.
TEST(HistoryViewText, CompareByColumn)
{
    TBrowserHistoryRec A, B;
    A.Title = QStringLiteral("apple");
    B.Title = QStringLiteral("Banana");
    A.URL = QStringLiteral("http://b/");
    B.URL = QStringLiteral("HTTP://A/");
    A.FirstVisit = 2;
    B.FirstVisit = 1;
    A.LastVisit = 10;
    B.LastVisit = 20;
    A.VisitCount = 9;
    B.VisitCount = 10;
    // The title column gives -1 just because case is ignored: by character code, the capital B of
    // Banana would come before apple. The visit counts compare as numbers, 9 before 10, where text
    // would put 10 first.
    const int Want[] = {-1, 1, 1, -1, -1, -1};
    for (int Column = 0; Column < 6; ++Column) {
        const int R = THistoryView::CompareRecords(A, B, Column);
        // Reduces the result to its sign, as no particular size of it is required.
        EXPECT_EQ((R > 0) - (R < 0), Want[Column]) << Column;
    }
}

// Adds helpers for history records and their rows to the main window fixture.
class HistoryViewTest : public MainWindowFixture {
protected:
    // Adds a visited address and dates it LastVisit.
    static TBrowserHistoryRec* Visit(TformMain& Main, const QString& URL, TDateTime LastVisit, const QString& Title = QString())
    {
        auto Rec = std::make_unique<TBrowserHistoryRec>();
        Rec->URL = URL;
        Rec->Title = Title;
        // The list takes the record over, so it has to be fetched again by its index. The dates
        // are set after the adding and straight on the stored record; the tests therefore call
        // Fill after their visits to have the view built from these dates.
        const int Index = Main.Stores().HistoryList()->AddVisit(std::move(Rec));
        TBrowserHistoryRec* Stored = Main.Stores().HistoryList()->GetItem(Index);
        Stored->FirstVisit = LastVisit;
        Stored->LastVisit = LastVisit;
        return Stored;
    }
    // The texts of column 0 below Parent in row order; an invalid index gives the top-level day
    // rows.
    static QStringList Column0(TVirtualStringTree* View, const QModelIndex& Parent)
    {
        QStringList R;
        for (int I = 0; I < View->model()->rowCount(Parent); ++I)
            R.append(View->model()->index(I, 0, Parent).data().toString());
        return R;
    }
};

}  // namespace

// The history shows one row per day of the last visits, newest day first, and below each day
// its records most recent first; a new visit goes on top of today and clears the sort.
TEST_F(HistoryViewTest, ShowsTheHistoryByDay)
{
    auto Main = NewWindow();
    Main->show();
    // Midnight of today, so that an added fraction is a time of day: 0.25 is 06:00, 0.3 is 07:12
    // and 0.01 is about 00:14.
    const TDateTime Today = std::floor(Now());
    Visit(*Main, QStringLiteral("http://127.0.0.1/old"), Today - 2 + 0.5, QStringLiteral("old"));
    Visit(*Main, QStringLiteral("http://127.0.0.1/a"), Today + 0.25, QStringLiteral("a"));
    Visit(*Main, QStringLiteral("http://127.0.0.1/b"), Today + 0.01, QStringLiteral("b"));
    Visit(*Main, QStringLiteral("http://127.0.0.1/c"), Today + 0.3, QStringLiteral("c"));
    Main->Frame().SideBar().SetActivePageIndex(sbpHistory);
    THistoryView& H = Main->Frame().History();
    H.Fill(Main->Stores().HistoryList());
    TVirtualStringTree* V = H.View();
    // Today and the day before yesterday; the day between has no visits and gets no row.
    ASSERT_EQ(V->model()->rowCount(), 2);
    EXPECT_EQ(Column0(V, QModelIndex()), (QStringList{THistoryView::DayOf(Today).toString(Qt::ISODate),
                                                      THistoryView::DayOf(Today - 2).toString(Qt::ISODate)}));
    // The records were added as a, b, c, so this order comes from their times 07:12, 06:00 and
    // 00:14.
    EXPECT_EQ(Column0(V, V->model()->index(0, 0)), (QStringList{"c", "a", "b"}));
    // Column 3 is the last visit, the sort that Fill leaves in place.
    EXPECT_EQ(H.SortColumn(), 3);
    EXPECT_TRUE(V->header()->isSortIndicatorShown());

    // Three clicks on the title: ascending, descending, unsorted.
    const QStringList Want[] = {{"a", "b", "c"}, {"c", "b", "a"}, {"c", "b", "a"}};
    // The third click turns sorting off but leaves the rows as they stand, which is why the last
    // two lists are equal.
    for (const QStringList& Titles : Want) {
        QTest::mouseClick(V->header()->viewport(), Qt::LeftButton, {},
                          QPoint(V->header()->sectionViewportPosition(0) + 5, V->header()->height() / 2));
        EXPECT_EQ(Column0(V, V->model()->index(0, 0)), Titles);
    }
    EXPECT_EQ(H.SortColumn(), -1);
    // Sorts once more, so that there is a sort for the next visit to clear.
    H.SortBy(0, Qt::AscendingOrder);

    // A page visited again comes first of today, unsorted.
    Main->Stores().HistoryList()->AddVisit(std::make_unique<TBrowserHistoryRec>(TBrowserHistoryRec{"b2", "http://127.0.0.1/b"}));
    // The address was already known, so its record takes the new title and moves from the middle
    // of a, b, c to the top. No Fill is called: the view follows the list by itself.
    EXPECT_EQ(Column0(V, V->model()->index(0, 0)), (QStringList{"b2", "a", "c"}));
    EXPECT_EQ(H.SortColumn(), -1);
    EXPECT_FALSE(V->header()->isSortIndicatorShown());
    // A new address likewise; the old day is still there.
    Main->Stores().HistoryList()->AddVisit(std::make_unique<TBrowserHistoryRec>(TBrowserHistoryRec{"n", "http://127.0.0.1/n"}));
    // value(0) gives an empty string for an empty list, so a missing row fails the comparison
    // instead of stopping the program.
    EXPECT_EQ(Column0(V, V->model()->index(0, 0)).value(0), QStringLiteral("n"));
    EXPECT_EQ(V->model()->rowCount(), 2);
    // The four first visits and n; the second visit to b added no record.
    EXPECT_EQ(H.RecordCount(), 5);
}

// A long history opens without making its rows: only the days are there, and a day's rows come
// when it is expanded.
TEST_F(HistoryViewTest, LongHistoryOpensByDays)
{
    auto Main = NewWindow();
    Main->show();
    TBrowserHistoryList* List = Main->Stores().HistoryList();
    const TDateTime Today = std::floor(Now());
    for (int I = 0; I < 50000; ++I) {
        auto Rec = std::make_unique<TBrowserHistoryRec>();
        Rec->URL = QStringLiteral("http://127.0.0.1/%1").arg(I, 6, 10, QLatin1Char('0'));
        // I % 14 spreads the records evenly over today and the 13 days before it, each at noon.
        Rec->LastVisit = Today - (I % 14) + 0.5;
        // Add, unlike the AddVisit used elsewhere, is given a record that already carries its
        // date.
        List->Add(std::move(Rec));
    }
    THistoryView& H = Main->Frame().History();
    H.Fill(List);
    TVirtualStringTree* V = H.View();
    ASSERT_EQ(V->model()->rowCount(), 14);
    TVirtualTreeModel* M = V->Model();
    // The newest day stands open; the others hold no rows yet.
    EXPECT_TRUE(V->isExpanded(V->model()->index(0, 0)));
    // Asks the model's own flag for each closed day. Day 0 is left out because it stands open.
    for (int Day = 1; Day < 14; ++Day)
        EXPECT_FALSE(M->ChildrenFetched(M->NodeOf(V->model()->index(Day, 0)))) << Day;
    V->expand(V->model()->index(13, 0));
    // 50000 is 14 times 3571 with 6 left over. The six newest days take one more record each, so
    // the oldest day holds exactly the rounded-down 3571.
    EXPECT_EQ(V->model()->rowCount(V->model()->index(13, 0)), 50000 / 14);
}

// Deleting rows removes their records, one row each; the next save leaves them out of
// History.dat. Enter on a row opens its address in a new page.
TEST_F(HistoryViewTest, DeleteAndOpenRows)
{
    // Outlives the inner block, so History.dat can still be read after the window is gone.
    TDataFolder D;
    TPageServer Server;
    Server.Page("/kept", "<title>kept</title>kept");
    const QString Kept = Server.URL("/kept");
    {
        auto Main = NewWindow();
        // Keeps a question about quitting from holding up the close() at the end of the block.
        Main->MainOptions()->Confirm->SetBoolean(OptionIndex::Confirm::ApplicationTerminate, false);
        Main->show();
        const TDateTime Today = std::floor(Now());
        Visit(*Main, Kept, Today + 0.5, QStringLiteral("kept"));
        Visit(*Main, QStringLiteral("http://127.0.0.1:9/gone1"), Today + 0.4, QStringLiteral("gone1"));
        Visit(*Main, QStringLiteral("http://127.0.0.1:9/gone2"), Today - 1 + 0.4, QStringLiteral("gone2"));
        Main->Frame().SideBar().SetActivePageIndex(sbpHistory);
        THistoryView& H = Main->Frame().History();
        H.Fill(Main->Stores().HistoryList());
        TVirtualStringTree* V = H.View();
        V->expandAll();
        int Removed = 0;
        // Counts rows through the model's signal. First and Last are both included, hence the + 1.
        // A removed parent is reported without its children, so a total of 3 also shows that the
        // record of yesterday went as a row of its own before its day did.
        QObject::connect(V->model(), &QAbstractItemModel::rowsAboutToBeRemoved, V,
                         [&](const QModelIndex&, int First, int Last) { Removed += Last - First + 1; });
        // Today's second row and the whole of yesterday.
        V->selectionModel()->select(V->model()->index(1, 0, V->model()->index(0, 0)),
                                    QItemSelectionModel::Select | QItemSelectionModel::Rows);
        // A top-level row stands for its day, so selecting it takes in the records below it.
        V->selectionModel()->select(V->model()->index(1, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
        QTest::keyClick(V, Qt::Key_Delete);
        // Two records and the day that was left empty.
        EXPECT_EQ(Removed, 3);
        EXPECT_EQ(Main->Stores().HistoryList()->Count(), 1);
        EXPECT_EQ(V->model()->rowCount(), 1);
        EXPECT_EQ(H.RecordCount(), 1);

        // Enter should act on the one row made current next, with nothing left over from the
        // deletion.
        V->selectionModel()->clearSelection();
        V->setCurrentIndex(V->model()->index(0, 0, V->model()->index(0, 0)));
        QTest::keyClick(V, Qt::Key_Return);
        ASSERT_EQ(Main->Pages().BrowserCount(), 1);
        EXPECT_TRUE(Loaded(*Main, Main->Pages().Browser(0), QStringLiteral("kept")));
        // The close has to succeed before the file is read below, as that is the save being
        // tested.
        EXPECT_TRUE(Main->close());
    }
    // A separate list filled from the file alone, so what the window held in memory cannot hide a
    // record that was wrongly saved.
    TBrowserHistoryList Saved;
    ASSERT_TRUE(Saved.Load(D.Data + "History.dat"));
    QStringList URLs;
    for (int I = 0; I < Saved.Count(); ++I)
        URLs.append(Saved.GetItem(I)->URL);
    // Kept appears once, although its page was opened again after the deletion.
    EXPECT_EQ(URLs, QStringList{Kept});
}

// A right click on the history opens its menu; its delete command takes the selected row's
// record out of the history.
TEST_F(HistoryViewTest, RightClickOpensTheHistoryMenu)
{
    auto Main = NewWindow();
    Main->show();
    const TDateTime Today = std::floor(Now());
    Visit(*Main, QStringLiteral("http://127.0.0.1:9/a"), Today + 0.5, QStringLiteral("a"));
    Visit(*Main, QStringLiteral("http://127.0.0.1:9/b"), Today + 0.4, QStringLiteral("b"));
    Main->Frame().SideBar().SetActivePageIndex(sbpHistory);
    THistoryView& H = Main->Frame().History();
    H.Fill(Main->Stores().HistoryList());
    TVirtualStringTree* V = H.View();
    V->expandAll();
    const QModelIndex Row = V->model()->index(0, 0, V->model()->index(0, 0));
    ASSERT_EQ(Row.data().toString(), QStringLiteral("a"));
    // The delete command works on the selection, so the row is selected before the click rather
    // than by it.
    V->selectionModel()->select(Row, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    const QPoint At = V->visualRect(Row).center();
    // The event carries the position twice, in viewport and in screen coordinates. It goes to the
    // viewport, where a scroll area receives its mouse input.
    QContextMenuEvent Click(QContextMenuEvent::Mouse, At, V->viewport()->mapToGlobal(At));
    QApplication::sendEvent(V->viewport(), &Click);
    // sendEvent has already returned, so the menu must open without blocking. The cast gives null
    // both when no popup is open and when the popup is not a menu.
    auto* Menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    ASSERT_NE(Menu, nullptr);
    EXPECT_EQ(Menu->objectName(), QStringLiteral("pmenuHistory"));
    QAction* Delete = nullptr;
    // Finds the command by its object name, so the search does not depend on the translated label
    // checked afterwards.
    for (QAction* A : Menu->actions())
        if (A->objectName() == QStringLiteral("actionHistoryDelete"))
            Delete = A;
    ASSERT_NE(Delete, nullptr);
    EXPECT_EQ(Delete->text(), QStringLiteral("削除(&D)"));
    // The menu is closed first and the action triggered directly, so the action has to stay alive
    // after the menu closes.
    Menu->close();
    Delete->trigger();
    // The list and the view must agree: a is gone from both and b remains.
    EXPECT_EQ(Main->Stores().HistoryList()->Count(), 1);
    EXPECT_EQ(H.RecordCount(), 1);
    Main->Terminate();
}
