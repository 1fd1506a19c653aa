#include "browser/frame/BrowsersView.h"
#include "bookmarks/BrowserGroups.h"
#include "browser/frame/MainFrame.h"
#include "browser/frame/MainGroups.h"
#include "browser/frame/SideBar.h"
#include "support/DoubleClick.h"
#include "support/MainWindowFixture.h"

#include "browser/pages/BrowserStates.h"
#include "browser/pages/MainPages.h"
#include "browser/window/Main.h"

#include <QLineEdit>
#include <QMenu>
#include <set>
#include <QMimeData>
#include <QSignalSpy>
#include <QTest>

namespace {

class BrowsersViewTest : public MainWindowFixture {
protected:
    // "title|location" of every row, groups at the top level and their sites indented.
    static QStringList Rows(TVirtualStringTree* V, const QModelIndex& Parent = QModelIndex(), const QString& Indent = QString())
    {
        QStringList R;
        QAbstractItemModel* M = V->model();
        for (int I = 0; I < M->rowCount(Parent); ++I) {
            const QModelIndex Row = M->index(I, 0, Parent);
            const QString Location = M->index(I, 1, Parent).data().toString();
            R.append(Indent + Row.data().toString() + (Location.isEmpty() ? QString() : "|" + Location));
            R += Rows(V, Row, Indent + "  ");
        }
        return R;
    }
    static QModelIndex SiteRow(TVirtualStringTree* V, int Group, int Site)
    {
        return V->model()->index(Site, 0, V->model()->index(Group, 0));
    }
    // A shown window with the side bar on the open pages.
    std::unique_ptr<TformMain> NewWindowOnOpenPages()
    {
        auto Main = NewWindow();
        Main->show();
        Main->Frame().SideBar().SetActivePageIndex(sbpBrowsers);
        return Main;
    }
    // Pages /a, /b and /c titled "page a" ... "page c".
    static void ServeThreePages(TPageServer& Server)
    {
        for (const char* P : {"/a", "/b", "/c"})
            Server.Page(P, QByteArray("<title>page ") + (P + 1) + "</title>" + P);
    }
};

}  // namespace

// The open pages appear under the default group as their tabs come, with their titles once
// loaded; a closed page leaves; moving tabs keeps every row bound to its page, so Enter on a
// row shows that row's page wherever its tab went.
TEST_F(BrowsersViewTest, FollowsOpeningClosingAndMovingTabs)
{
    TPageServer Server;
    ServeThreePages(Server);
    auto Main = NewWindowOnOpenPages();
    TVirtualStringTree* V = Main->Frame().Browsers().View();
    EXPECT_EQ(Rows(V), (QStringList{"標準", "グループの作成"}));

    Main->Pages().OpenURLs(QStringList{Server.URL("/a"), Server.URL("/b"), Server.URL("/c")});
    ASSERT_EQ(Main->Pages().BrowserCount(), 3);
    for (int I = 0; I < 3; ++I)
        ASSERT_TRUE(Loaded(*Main, Tab(*Main, I), QStringLiteral("page ") + QChar(u'a' + I)));
    const QStringList Open = {"標準", "  page a|" + Server.URL("/a"), "  page b|" + Server.URL("/b"),
                              "  page c|" + Server.URL("/c"), "グループの作成"};
    ASSERT_TRUE(WaitUntil([&] { return Rows(V) == Open; })) << Rows(V).join(u'\n').toStdString();

    TEmbeddedWB* PageA = Tab(*Main, 0);
    Main->Pages().TabStrip()->Tabs()->Move(0, 2);
    ASSERT_EQ(Tab(*Main, 2), PageA);
    V->setFocus();
    V->setCurrentIndex(SiteRow(V, 0, 0));
    QTest::keyClick(V, Qt::Key_Return);
    EXPECT_EQ(Main->Pages().ActiveBrowser(), PageA);
    EXPECT_EQ(Rows(V), Open);

    // Closing page b (now the first tab) removes its row only.
    int Removed = 0;
    QObject::connect(V->model(), &QAbstractItemModel::rowsRemoved, V, [&](const QModelIndex&, int F, int L) { Removed += L - F + 1; });
    ASSERT_EQ(Tab(*Main, 0)->DocumentTitle(), QStringLiteral("page b"));
    Main->Pages().CloseBrowserTab(0, false);
    EXPECT_EQ(Removed, 1);
    EXPECT_EQ(Rows(V), (QStringList{"標準", "  page a|" + Server.URL("/a"), "  page c|" + Server.URL("/c"), "グループの作成"}));

    // Double-clicking a page makes no group; the placeholder does.
    DoubleClick(V->viewport(), V->visualRect(SiteRow(V, 0, 1)).center());
    EXPECT_EQ(V->model()->rowCount(), 2);
    const QModelIndex Placeholder = V->model()->index(1, 0);
    DoubleClick(V->viewport(), V->visualRect(Placeholder).center());
    ASSERT_EQ(V->model()->rowCount(), 3);
    EXPECT_EQ(V->model()->index(1, 0).data().toString(), QStringLiteral("新規グループ"));
    EXPECT_EQ(V->model()->index(2, 0).data().toString(), QStringLiteral("グループの作成"));
}

// Groups are renamed in place; the default group cannot be, and a name of
// blanks only leaves the old one.
TEST_F(BrowsersViewTest, RenamesGroupsButNotTheDefaultOneNorToBlanks)
{
    auto Main = NewWindowOnOpenPages();
    TBrowsersView& Browsers = Main->Frame().Browsers();
    TVirtualStringTree* V = Browsers.View();
    ASSERT_EQ(Rows(V), (QStringList{"標準", "グループの作成"}));
    Browsers.OpenNode(Browsers.NodeOf(V->model()->index(1, 0)));
    ASSERT_EQ(Rows(V), (QStringList{"標準", "新規グループ", "グループの作成"}));

    // A row opens its editor only when it may be renamed.
    auto Edit = [&](int Row) -> QLineEdit* {
        const QModelIndex Index = V->model()->index(Row, 0);
        V->setCurrentIndex(Index);
        V->edit(Index);
        return qobject_cast<QLineEdit*>(V->indexWidget(Index));
    };
    // The editor hands its text over once the key was handled: wait for the model to take it.
    auto Commit = [&](QLineEdit* Editor, const QString& Text) {
        QSignalSpy Taken(V->model(), &QAbstractItemModel::dataChanged);
        Editor->setText(Text);
        QTest::keyClick(Editor, Qt::Key_Return);
        return WaitUntil([&] { return Taken.count() > 0 && !V->indexWidget(V->model()->index(1, 0)); });
    };
    EXPECT_EQ(Edit(0), nullptr) << "the default group";
    EXPECT_EQ(Edit(2), nullptr) << "the placeholder";

    struct Case {
        QString Text;
        QString Title;
    };
    const Case Cases[] = {
        {u"   "_qs, u"新規グループ"_qs},
        {QString(), u"新規グループ"_qs},
        {u" 仕事 "_qs, u" 仕事 "_qs},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Text.toStdString());
        QLineEdit* Editor = Edit(1);
        ASSERT_NE(Editor, nullptr);
        ASSERT_TRUE(Commit(Editor, C.Text));
        EXPECT_EQ(V->model()->index(1, 0).data().toString(), C.Title);
        EXPECT_EQ(Browsers.NodeOf(V->model()->index(1, 0))->Title, C.Title);
    }
    EXPECT_EQ(Main->Groups().DefaultGroup()->Title, QStringLiteral("標準"));
}

// A page on automatic refresh shows the seconds left after its title; others show nothing.
TEST_F(BrowsersViewTest, AutoRefreshingPageShowsSecondsLeft)
{
    TPageServer Server;
    Server.Page("/a", "<title>page a</title>a");
    Server.Page("/b", "<title>page b</title>b");
    auto Main = NewWindowOnOpenPages();
    Main->Pages().OpenURLs(QStringList{Server.URL("/a"), Server.URL("/b")});
    ASSERT_TRUE(Loaded(*Main, Tab(*Main, 0), u"page a"_qs));
    ASSERT_TRUE(Loaded(*Main, Tab(*Main, 1), u"page b"_qs));
    TBrowsersView& Browsers = Main->Frame().Browsers();
    TVirtualStringTree* V = Browsers.View();
    ASSERT_TRUE(WaitUntil([&] { return V->model()->rowCount(V->model()->index(0, 0)) == 2; }));
    TBrowserStates* States = Main->Pages().BrowserStatesOf(Tab(*Main, 0));
    ASSERT_NE(States, nullptr);
    States->SetAutoRefresh(60);
    const TBrowserGroupNode* A = Browsers.NodeOf(SiteRow(V, 0, 0));
    const TBrowserGroupNode* B = Browsers.NodeOf(SiteRow(V, 0, 1));
    EXPECT_EQ(Browsers.StaticText(A), QStringLiteral("(60 sec)"));
    EXPECT_EQ(Browsers.StaticText(B), QString());
    EXPECT_EQ(Browsers.StaticText(Browsers.NodeOf(V->model()->index(0, 0))), QString()) << "a group";
    EXPECT_FALSE(States->AutoRefreshTick());
    EXPECT_EQ(Browsers.StaticText(A), QStringLiteral("(59 sec)"));
    // The title itself, which an editor would take, stays without it.
    EXPECT_EQ(SiteRow(V, 0, 0).data().toString(), QStringLiteral("page a"));

    // Each second of the housekeeping timer repaints the refreshing page's row, and only that.
    QSignalSpy Changed(V->model(), &QAbstractItemModel::dataChanged);
    Main->HousekeepingTimer();
    std::set<int> Rows;
    for (const QList<QVariant>& Args : Changed)
        if (const QModelIndex I = Args.at(0).value<QModelIndex>(); I.parent() == V->model()->index(0, 0))
            Rows.insert(I.row());
    EXPECT_EQ(Rows, std::set<int>{0});
}

// The right click's menu: the page commands and the group commands, none while the placeholder
// alone is selected.
TEST_F(BrowsersViewTest, PopupMenuExceptOnThePlaceholder)
{
    TPageServer Server;
    Server.Page("/a", "<title>page a</title>a");
    auto Main = NewWindowOnOpenPages();
    Main->Pages().OpenURLs(QStringList{Server.URL("/a")});
    TBrowsersView& Browsers = Main->Frame().Browsers();
    TVirtualStringTree* V = Browsers.View();
    ASSERT_TRUE(WaitUntil([&] { return V->model()->rowCount(V->model()->index(0, 0)) == 1; }));
    const QModelIndex Placeholder = V->model()->index(V->model()->rowCount() - 1, 0);
    V->selectionModel()->select(Placeholder, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    EXPECT_EQ(Browsers.GetPopupMenu(), nullptr);
    V->selectionModel()->select(SiteRow(V, 0, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    QMenu* Menu = Browsers.GetPopupMenu();
    ASSERT_NE(Menu, nullptr);
    EXPECT_EQ(Menu->objectName(), QStringLiteral("pmenuBrowsers"));
    QStringList Names;
    for (QAction* A : Menu->actions())
        Names << A->objectName();
    EXPECT_TRUE(Names.contains("actionGroupBrowserUpdate"));
    EXPECT_TRUE(Names.contains("actionGroupClose"));
    V->selectionModel()->select(SiteRow(V, 0, 0), QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    EXPECT_EQ(Browsers.GetPopupMenu(), Menu);
}

// Dropping two selected pages into the lower band of a site puts them after it in their order;
// the drop reports no effect, so the view deletes nothing; a drag from elsewhere is no drop.
TEST_F(BrowsersViewTest, DroppingSelectedPagesBelowASite)
{
    TPageServer Server;
    ServeThreePages(Server);
    auto Main = NewWindowOnOpenPages();
    Main->Pages().OpenURLs(QStringList{Server.URL("/a"), Server.URL("/b"), Server.URL("/c")});
    for (int I = 0; I < 3; ++I)
        ASSERT_TRUE(Loaded(*Main, Tab(*Main, I), QStringLiteral("page ") + QChar(u'a' + I)));
    TVirtualStringTree* V = Main->Frame().Browsers().View();
    auto Titles = [&] {
        QStringList R;
        for (const QString& Row : Rows(V))
            R << Row.section(u'|', 0, 0);
        return R;
    };
    ASSERT_TRUE(WaitUntil([&] { return Titles() == QStringList({"標準", "  page a", "  page b", "  page c", "グループの作成"}); }))
        << Titles().join(u'\n').toStdString();

    auto Drop = [&](QMimeData* Data, const QModelIndex& Target) {
        const QRect Rect = V->visualRect(Target);
        const QPointF Pos(Rect.center().x(), Rect.bottom() - 1);
        QDragEnterEvent Enter(Pos.toPoint(), Qt::MoveAction, Data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(V->viewport(), &Enter);
        QDragMoveEvent Move(Pos.toPoint(), Qt::MoveAction, Data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(V->viewport(), &Move);
        QDropEvent Event(Pos, Qt::MoveAction, Data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(V->viewport(), &Event);
        return Event.dropAction();
    };
    // Pages a and b, picked b first: the view's order counts, not the order of picking.
    V->selectionModel()->clearSelection();
    V->selectionModel()->select(SiteRow(V, 0, 1), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    V->selectionModel()->select(SiteRow(V, 0, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);

    QMimeData Foreign;
    Foreign.setText(u"x"_qs);
    Drop(&Foreign, SiteRow(V, 0, 2));
    EXPECT_EQ(Titles(), QStringList({"標準", "  page a", "  page b", "  page c", "グループの作成"}));

    std::unique_ptr<QMimeData> Data(V->model()->mimeData(V->selectionModel()->selectedRows(0)));
    ASSERT_NE(Data, nullptr);
    EXPECT_EQ(Drop(Data.get(), SiteRow(V, 0, 2)), Qt::IgnoreAction);
    EXPECT_EQ(Titles(), QStringList({"標準", "  page c", "  page a", "  page b", "グループの作成"}));
    EXPECT_EQ(Main->Pages().BrowserCount(), 3);
}

// Moving the focus to a page's row, by a click or an arrow key, shows that page; the row stays
// picked when the view is rebuilt; a new page joins the group of the picked row.
TEST_F(BrowsersViewTest, PickedRowShowsItsPageSurvivesARebuildAndTakesNewPages)
{
    TPageServer Server;
    ServeThreePages(Server);
    auto Main = NewWindowOnOpenPages();
    Main->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(Main.get()));
    TVirtualStringTree* V = Main->Frame().Browsers().View();
    Main->Pages().OpenURLs(QStringList{Server.URL("/a"), Server.URL("/b")});
    ASSERT_EQ(Main->Pages().BrowserCount(), 2);
    for (int I = 0; I < 2; ++I)
        ASSERT_TRUE(Loaded(*Main, Tab(*Main, I), QStringLiteral("page ") + QChar(u'a' + I)));
    Main->Pages().ActivateBrowserTab(0);
    ASSERT_TRUE(WaitUntil([&] { return V->model()->rowCount(V->model()->index(0, 0)) == 2; }));

    const auto Click = [V](const QModelIndex& Row) {
        QTest::mouseClick(V->viewport(), Qt::LeftButton, Qt::NoModifier, V->visualRect(Row).center());
    };
    Click(SiteRow(V, 0, 1));
    EXPECT_EQ(Main->Pages().TabStrip()->ActiveIndex(), 1);
    V->setFocus();
    ASSERT_TRUE(WaitUntil([&] { return V->hasFocus(); }));
    QTest::keyClick(Main->windowHandle(), Qt::Key_Up);
    EXPECT_EQ(Main->Pages().TabStrip()->ActiveIndex(), 0);
    EXPECT_EQ(V->currentIndex(), SiteRow(V, 0, 0));

    // A new group rebuilds the view.
    Main->CommandHandlers().Run(QStringLiteral("actionGroupCreate"));
    ASSERT_EQ(V->model()->index(1, 0).data().toString(), QStringLiteral("新規グループ"));
    EXPECT_EQ(V->currentIndex(), SiteRow(V, 0, 0));
    EXPECT_EQ(V->selectionModel()->selectedRows(0), QModelIndexList{SiteRow(V, 0, 0)});

    Click(V->model()->index(1, 0));
    TEmbeddedWB* PageC = Main->Pages().OpenURL(Server.URL("/c"), nullptr, true);
    ASSERT_NE(PageC, nullptr);
    ASSERT_TRUE(Loaded(*Main, PageC, QStringLiteral("page c")));
    const QStringList Want = {"標準", "  page a|" + Server.URL("/a"), "  page b|" + Server.URL("/b"), "新規グループ",
                              "  page c|" + Server.URL("/c"), "グループの作成"};
    EXPECT_TRUE(WaitUntil([&] { return Rows(V) == Want; })) << Rows(V).join(u'\n').toStdString();
    // The placeholder sends new pages to the default group.
    Click(V->model()->index(2, 0));
    ASSERT_NE(Main->Pages().OpenURL(Server.URL("/a"), nullptr, true), nullptr);
    EXPECT_TRUE(WaitUntil([&] { return V->model()->rowCount(V->model()->index(0, 0)) == 3; }));
    Main->Pages().CloseAllPages();
    Main->Terminate();
}
