// The command set on a real window: the actions and what runs them, the states the update pass
// gives them from the window's pages, the main menu bar, and who gets a key a command and a
// text box both want.

#include "browser/commands/ActionRegistry.h"
#include "browser/commands/MainCommandSet.h"
#include "browser/pages/BrowserStates.h"
#include "controls/TBXToolbarCustomizer.h"
#include "browser/window/MainMenus.h"
#include "settings/WendlarixOptions.h"
#include "support/DataFolder.h"
#include "support/MainWindowFixture.h"
#include "support/Pictures.h"

#include <QAction>
#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QScreen>
#include <QTest>
#include <QToolBar>
#include <QWebEngineHistory>

#include <set>

namespace {

class MainCommandSetTest : public MainWindowFixture {
protected:
    static QByteArray PageBody(const char* Title)
    {
        return QByteArray("<html><head><title>") + Title + "</title></head><body><p>" + Title + "</p></body></html>";
    }
    // Counts the runs of Name, replacing whatever handler it had.
    static void Count(TformMain& Main, const QString& Name, int& Runs)
    {
        Main.CommandHandlers().Add(Name, [&Runs](const TCommandInvocation&) { ++Runs; });
    }
    static void CollectActions(const QMenu* Menu, std::set<const QAction*>& Seen)
    {
        for (const QAction* A : Menu->actions()) {
            Seen.insert(A);
            if (A->menu())
                CollectActions(A->menu(), Seen);
        }
    }
};

}  // namespace

// Every command is an action of the window under its name, in table order; triggering one runs
// the handler of its name with its state key and number. The actions the window had before
// under these names are the same objects.
TEST_F(MainCommandSetTest, ActionsRunTheirHandlerByName)
{
    auto Main = NewWindow();
    TActionRegistry& R = Main->Actions();
    ASSERT_EQ(R.Count(), 206);
    for (int I = 0; I < R.Count(); ++I) {
        EXPECT_EQ(R.At(I)->objectName(), R.Def(I).NameText());
        EXPECT_EQ(Main->FindAction(R.Def(I).NameText()), R.At(I));
        EXPECT_TRUE(Main->actions().contains(R.At(I))) << R.Def(I).NameText().toStdString();
    }
    EXPECT_EQ(R.Action(314), R.Action(u"actionBrowserZoom50Percent"));
    EXPECT_EQ(R.Action(9999), nullptr);
    EXPECT_EQ(R.Action(u"actionNoSuchCommand"), nullptr);
    EXPECT_EQ(R.Action(u"actionBrowserStop")->shortcut(), QKeySequence(Qt::Key_Escape));
    EXPECT_FALSE(R.Action(u"actionBrowserBack")->isEnabled());
    EXPECT_FALSE(R.Action(u"actionVisualToggleVerticalStyle")->isVisible());

    TCommandInvocation Seen;
    Main->CommandHandlers().Add(u"actionBrowserZoom150Percent"_qs, [&](const TCommandInvocation& I) { Seen = I; });
    R.Action(u"actionBrowserZoom150Percent")->trigger();
    EXPECT_EQ(Seen.Name, u"actionBrowserZoom150Percent"_qs);
    EXPECT_EQ(Seen.Sender, R.Action(u"actionBrowserZoom150Percent"));
    EXPECT_EQ(Seen.StateKey, 314);
    EXPECT_EQ(Seen.Param, 150);
    // A command without handler does nothing.
    R.Action(u"actionMaximize")->trigger();

    EXPECT_EQ(Main->Toolbars().SetupAction(), R.Action(u"actionToolbarSetup"));
    EXPECT_EQ(Main->Toolbars().SaveAsAction(), R.Action(u"actionToolbarSaveAs"));
    EXPECT_EQ(Main->Toolbars().ShowLabelAction(), R.Action(u"actionToolbarShowLabel"));
    EXPECT_EQ(Main->ThemeEditAction(), R.Action(u"actionThemeEdit"));
    EXPECT_EQ(Main->Menus()->ToggleMainMenuAction(), R.Action(u"actionVisibilityToggleMainMenu"));
    for (const char16_t* Name : {u"actionToolbarSetup", u"actionToolbarSaveAs", u"actionThemeEdit",
                                 u"actionVisibilityToggleMainMenu", u"actionBrowserTabClose", u"actionBrowserTabClose2",
                                 u"actionBrowserNavigateLock", u"actionBrowserTabNext", u"actionBrowserTabPrev"})
        EXPECT_TRUE(Main->CommandHandlers().Contains(QString::fromUtf16(Name))) << QString::fromUtf16(Name).toStdString();
    // The hints the status bar looks commands up by.
    Main->show();
    EXPECT_EQ(R.ActionOfHint(u"ページを印刷します"_qs), R.Action(u"actionBrowserPrint"));
    Main->Terminate();
}

// The side buttons of the mouse: the default mouse settings name two commands that do not
// exist; they run back and forward.
TEST_F(MainCommandSetTest, SideButtonsRunBackAndForward)
{
    TDataFolder D;
    auto Main = NewWindow();
    TBrowserMouseOptions& Mouse = *Main->MainOptions()->Browser->Mouse;
    EXPECT_EQ(Mouse.GetAction(ma4thClick), Main->Actions().Action(u"actionBrowserBack"));
    EXPECT_EQ(Mouse.GetAction(ma5thClick), Main->Actions().Action(u"actionBrowserForward"));
    EXPECT_EQ(Main->FindAction(u"actionBrowserTabBack"_qs), Main->Actions().Action(u"actionBrowserBack"));
    Main->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(Main.get()));

    int Back = 0, Forward = 0;
    Count(*Main, u"actionBrowserBack"_qs, Back);
    Count(*Main, u"actionBrowserForward"_qs, Forward);
    Main->Actions().Action(u"actionBrowserBack")->setEnabled(true);
    Main->Actions().Action(u"actionBrowserForward")->setEnabled(true);
    const QPoint At = Main->PagePanel()->mapToGlobal(Main->PagePanel()->rect().center());
    QWidget* Target = QApplication::widgetAt(At);
    ASSERT_NE(Target, nullptr);
    for (Qt::MouseButton Button : {Qt::BackButton, Qt::ForwardButton, Qt::BackButton, Qt::LeftButton}) {
        QMouseEvent Press(QEvent::MouseButtonPress, QPointF(Target->mapFromGlobal(At)), QPointF(At), Button, Button, Qt::NoModifier);
        QApplication::sendEvent(Target, &Press);
    }
    EXPECT_EQ(Back, 2);
    EXPECT_EQ(Forward, 1);
    Main->Terminate();
}

// The update pass over a real window: the page commands follow the pages, back and forward the
// page's history.
TEST_F(MainCommandSetTest, StatesFollowThePagesAndTheirHistory)
{
    TPageServer Server;
    Server.Page("/a/b/one.html", PageBody("One"));
    Server.Page("/a/b/two.html", PageBody("Two"));
    auto Main = NewWindow();
    TActionRegistry& R = Main->Actions();
    QAction* Close = R.Action(u"actionBrowserTabClose");
    QAction* Next = R.Action(u"actionBrowserTabNext");
    QAction* Find = R.Action(u"actionBrowserFind");
    QAction* Save = R.Action(u"actionBrowserSaveToFile");
    QAction* Back = R.Action(u"actionBrowserBack");
    QAction* Forward = R.Action(u"actionBrowserForward");
    QAction* Lock = R.Action(u"actionBrowserNavigateLock");
    Main->CommandSet().UpdateStates();
    EXPECT_FALSE(Close->isEnabled());
    EXPECT_FALSE(Find->isEnabled());
    EXPECT_FALSE(Lock->isEnabled());
    EXPECT_TRUE(R.Action(u"actionBrowserCreateNew")->isEnabled());
    EXPECT_FALSE(Back->isEnabled());

    TEmbeddedWB* B = Main->Pages().OpenURL(Server.URL("/a/b/one.html"), nullptr, true);
    ASSERT_NE(B, nullptr);
    ASSERT_TRUE(Loaded(*Main, B, u"One"_qs));
    ASSERT_TRUE(WaitUntil([&] { return Main->Pages().HasActiveHTMLDocument(); }));
    Main->CommandSet().UpdateStates();
    EXPECT_TRUE(Close->isEnabled());
    EXPECT_FALSE(Next->isEnabled());
    EXPECT_TRUE(Find->isEnabled());
    EXPECT_TRUE(Save->isEnabled());
    EXPECT_TRUE(Lock->isEnabled());
    EXPECT_FALSE(Lock->isChecked());
    EXPECT_FALSE(Back->isEnabled());
    EXPECT_FALSE(Forward->isEnabled());

    Main->Pages().NavigateBrowser(B, Server.URL("/a/b/two.html"));
    ASSERT_TRUE(Loaded(*Main, B, u"Two"_qs));
    // The pass runs by itself on its timer.
    ASSERT_TRUE(WaitUntil([&] { return Back->isEnabled(); }));
    EXPECT_FALSE(Forward->isEnabled());
    B->page()->triggerAction(QWebEnginePage::Back);
    ASSERT_TRUE(Loaded(*Main, B, u"One"_qs));
    ASSERT_TRUE(WaitUntil([&] { return Forward->isEnabled(); }));
    EXPECT_FALSE(Back->isEnabled());

    // The back list of the history menu holds the earlier page after the hidden command item.
    B->page()->triggerAction(QWebEnginePage::Forward);
    ASSERT_TRUE(Loaded(*Main, B, u"Two"_qs));
    QMenu* BackList = Main->CommandSet().MainMenu(u"mitemBrowserBack"_qs);
    ASSERT_NE(BackList, nullptr);
    Q_EMIT BackList->aboutToShow();
    ASSERT_EQ(BackList->actions().size(), 2);
    EXPECT_FALSE(BackList->actions()[0]->isVisible());
    EXPECT_EQ(BackList->actions()[0]->objectName(), u"mitemBrowserBackA"_qs);
    EXPECT_EQ(BackList->actions()[1]->text(), u"One"_qs);
    BackList->actions()[1]->trigger();
    ASSERT_TRUE(Loaded(*Main, B, u"One"_qs));

    Main->Pages().BrowserStatesOf(B)->NavigateLock = true;
    Main->CommandSet().UpdateStates();
    EXPECT_TRUE(Lock->isChecked());
    Main->Pages().BrowserStatesOf(B)->NavigateLock = false;

    Main->Pages().NavigateBrowser(B, u"about:blank"_qs);
    ASSERT_TRUE(WaitUntil([&] { return B->LocationURL() == u"about:blank"_qs && !B->page()->isLoading(); }));
    ASSERT_TRUE(WaitUntil([&] {
        Main->CommandSet().UpdateStates();
        return !Save->isEnabled();
    }));
    EXPECT_FALSE(R.Action(u"actionBrowserClimbDir")->isEnabled());
    EXPECT_TRUE(Find->isEnabled());
    Main->Pages().CloseAllPages();
    Main->Terminate();
}

// The bar holds every command with a category and a caption; the named submenus exist; the page
// items of the view menu show only while a document is shown.
TEST_F(MainCommandSetTest, MainMenuBarHoldsEveryCommand)
{
    TPageServer Server;
    Server.Page("/p", PageBody("P"));
    auto Main = NewWindow();
    QStringList Titles;
    for (QAction* A : Main->Toolbars().MainMenuBar()->actions())
        Titles << A->text();
    EXPECT_EQ(Titles, (QStringList{u"ファイル(&F)"_qs, u"編集(&E)"_qs, u"表示(&V)"_qs, u"移動(&G)"_qs, u"ブックマーク(&B)"_qs,
                                   u"ツール(&T)"_qs, u"ウインドウ(&W)"_qs, u"ヘルプ(&H)"_qs}));
    std::set<const QAction*> Seen;
    for (QMenu* M : Main->CommandSet().MainMenus())
        CollectActions(M, Seen);
    std::set<QString> Mirrored;
    for (const QAction* A : Seen) {
        if (const QString Command = A->property("Command").toString(); !Command.isEmpty())
            Mirrored.insert(Command);
    }
    for (int I = 0; I < Main->Actions().Count(); ++I) {
        const TCommandDef& D = Main->Actions().Def(I);
        if (!D.CategoryText().isEmpty() && !Main->Actions().At(I)->text().isEmpty()) {
            EXPECT_TRUE(Seen.count(Main->Actions().At(I)) || Mirrored.count(D.NameText())) << D.NameText().toStdString();
        }
    }
    for (const char* Name : {"mitemEdit", "mitemView", "mitemTools", "mitemBrowserBack", "mitemBrowserForward",
                             "mitemAutoRefreshes", "mitemProxies", "mitemScripts", "mitemGroups", "mitemStyleSheets",
                             "mitemGoes", "mitemStops", "mitemZooms", "mitemBrowserFontSizes", "mitemBrowserViewSources",
                             "mitemSearchBarOperations", "mitemSecurityGroup", "mitemBookmarks"})
        EXPECT_NE(Main->CommandSet().MainMenu(QString::fromLatin1(Name)), nullptr) << Name;
    // Ids for the toolbar customizer: unique, the known ones kept.
    std::map<int, QString> Ids;
    for (const QAction* A : Seen) {
        if (const int Id = GetItemTag(A).Id; Id >= 10000 && !A->property("GeneratedMenuItem").toBool()) {
            EXPECT_TRUE(Ids.emplace(Id, A->text()).second || Ids[Id] == A->text()) << Id;
        }
    }
    EXPECT_EQ(GetItemTag(Main->Menus()->BookmarksMenu()->menuAction()).Id, 14000);
    EXPECT_EQ(GetItemTag(Main->ThemeEditAction()).Id, 15001);

    QMenu* View = Main->CommandSet().MainMenu(u"mitemView"_qs);
    QMenu* Zooms = Main->CommandSet().MainMenu(u"mitemZooms"_qs);
    QAction* Refresh = View->findChild<QAction*>(u"mitemBrowserRefresh"_qs);
    ASSERT_NE(Refresh, nullptr);
    Q_EMIT View->aboutToShow();
    EXPECT_FALSE(Refresh->isVisible());
    EXPECT_FALSE(Zooms->menuAction()->isVisible());
    EXPECT_FALSE(Refresh->isEnabled());
    TEmbeddedWB* B = Main->Pages().OpenURL(Server.URL("/p"), nullptr, true);
    ASSERT_TRUE(Loaded(*Main, B, u"P"_qs));
    ASSERT_TRUE(WaitUntil([&] { return Main->Pages().HasActiveHTMLDocument(); }));
    Q_EMIT View->aboutToShow();
    EXPECT_TRUE(Refresh->isVisible());
    EXPECT_TRUE(Zooms->menuAction()->isVisible());
    EXPECT_TRUE(Refresh->isEnabled());
    EXPECT_EQ(Refresh->text(), Main->Actions().Action(u"actionBrowserRefresh")->text());
    int Runs = 0;
    Count(*Main, u"actionBrowserRefresh"_qs, Runs);
    Refresh->trigger();
    EXPECT_EQ(Runs, 1);
    Main->Pages().CloseAllPages();
    Main->Terminate();
}

// Every row of the main menus has a caption: a command the table gives none is left out, so no
// blank row runs a command (the window menu's first one closed the active tab).
TEST_F(MainCommandSetTest, EveryMenuRowHasACaption)
{
    auto Main = NewWindow();
    std::set<const QAction*> Seen;
    for (QMenu* M : Main->CommandSet().MainMenus())
        CollectActions(M, Seen);
    ASSERT_FALSE(Seen.empty());
    for (const QAction* A : Seen) {
        if (!A->isSeparator()) {
            EXPECT_FALSE(A->text().isEmpty()) << A->objectName().toStdString();
        }
    }
    Main->Terminate();
}

// Toolbar files name a button by the id of its menu row: every row keeps the id stored files
// know it by (the fixture), also the rows after one that the menus leave out.
TEST_F(MainCommandSetTest, MenuRowsKeepTheIdsToolbarFilesNameThemBy)
{
    QFile F(QStringLiteral(WLX_SOURCE_ROOT "/tests/browser/commands/fixtures/toolbar-ids.tsv"));
    ASSERT_TRUE(F.open(QIODevice::ReadOnly));
    std::map<int, QString> Stored;
    for (const QByteArray& Line : F.readAll().split('\n'))
        if (!Line.isEmpty() && !Line.startsWith('#')) {
            const QList<QByteArray> Cells = Line.split('\t');
            ASSERT_EQ(Cells.size(), 2) << Line.toStdString();
            Stored.emplace(Cells[0].toInt(), QString::fromLatin1(Cells[1]));
        }
    ASSERT_GT(Stored.size(), 200u);

    auto Main = NewWindow();
    std::set<const QAction*> Seen;
    for (QMenu* M : Main->CommandSet().MainMenus())
        CollectActions(M, Seen);
    std::map<int, QString> Shown;
    for (const QAction* A : Seen)
        if (const int Id = GetItemTag(A).Id; Id >= 10000)
            Shown[Id] = A->menu() ? A->menu()->objectName() : A->objectName();
    for (const auto& [Id, Name] : Stored)
        EXPECT_EQ(Shown[Id], Name) << Id;
    Main->Terminate();
}

// A key both a command and a text box want: the box keeps it while it has the focus, the
// command wins while the page has it. Alt and a menu's letter open that menu.
TEST_F(MainCommandSetTest, EditingKeysStayWithTheFocusedTextBox)
{
    TPageServer Server;
    Server.Page("/p", PageBody("P"));
    auto Main = NewWindow();
    auto* Address = new QLineEdit(Main->PagePanel());
    Address->setObjectName(u"comboAddressLike"_qs);
    Main->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(Main.get()));
    QApplication::setActiveWindow(Main.get());
    TEmbeddedWB* B = Main->Pages().OpenURL(Server.URL("/p"), nullptr, true);
    ASSERT_TRUE(Loaded(*Main, B, u"P"_qs));
    ASSERT_TRUE(WaitUntil([&] { return Main->Pages().HasActiveHTMLDocument() && B->focusProxy(); }));
    Main->CommandSet().UpdateStates();

    int Stops = 0, Panels = 0;
    Count(*Main, u"actionBrowserStop"_qs, Stops);
    Count(*Main, u"actionVisualChangePanelSizeLeft"_qs, Panels);
    ASSERT_TRUE(Main->Actions().Action(u"actionBrowserStop")->isEnabled());

    Address->setText(u"one two"_qs);
    Address->setFocus();
    ASSERT_TRUE(WaitUntil([&] { return Address->hasFocus(); }));
    Address->setCursorPosition(Address->text().size());
    QTest::keyClick(Address, Qt::Key_Left, Qt::ControlModifier);
    EXPECT_EQ(Address->cursorPosition(), 4);
    QTest::keyClick(Address, Qt::Key_Escape);
    QTest::keyClick(Address, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(Stops, 0);
    EXPECT_EQ(Panels, 0);
    // A key no text box uses still runs its command from the box.
    int Backs = 0;
    Count(*Main, u"actionBrowserBack"_qs, Backs);
    Main->Actions().Action(u"actionBrowserBack")->setEnabled(true);
    QTest::keyClick(Address, Qt::Key_Left, Qt::AltModifier);
    EXPECT_EQ(Backs, 1);

    QWidget* Page = B->focusProxy();
    Page->setFocus();
    ASSERT_TRUE(WaitUntil([&] { return Page->hasFocus(); }));
    QTest::keyClick(Page, Qt::Key_Escape);
    QTest::keyClick(Page, Qt::Key_Left, Qt::ControlModifier);
    EXPECT_EQ(Stops, 1);
    EXPECT_EQ(Panels, 1);

    QMenu* File = Main->CommandSet().MainMenu(u"mitemFile"_qs);
    QTest::keyClick(Page, Qt::Key_F, Qt::AltModifier);
    EXPECT_TRUE(WaitUntil([&] { return File->isVisible(); }, 10000));
    File->hide();
    // The menu took Alt's release, so the application still counts Alt as held; later tests
    // start with no key down.
    QTest::keyRelease(Page, Qt::Key_Alt);
    EXPECT_EQ(int(QGuiApplication::keyboardModifiers()), 0);
    Main->Pages().CloseAllPages();
    Main->Terminate();
}

// Draws docs/main-menu-file.png and docs/main-menu-view.png (or $WLX_MAIN_MENU_FILE_SHOT and
// $WLX_MAIN_MENU_VIEW_SHOT): the window with a page and its ファイル, then its 表示 menu open.
// Run by hand under a display (see the README).
TEST_F(MainCommandSetTest, DISABLED_MainMenuShot)
{
    TPageServer Server;
    Server.Page("/", "<html><head><title>ホーム</title></head><body style='font-family: sans-serif'><h1>ホーム</h1>"
                     "<p>127.0.0.1 から配信されたページです。</p></body></html>");
    TDataFolder D;
    CopyShippedDefaults(D.Defaults);
    QFont F(u"Noto Sans CJK JP"_qs);
    F.setPixelSize(12);
    QApplication::setFont(F);
    auto Main = NewWindow();
    Main->resize(QSize(900, 680));
    Main->move(0, 0);
    Main->show();
    Main->Pages().OpenURLs(QStringList{Server.URL("/")});
    ASSERT_TRUE(Loaded(*Main, Tab(*Main, 0), u"ホーム"_qs));
    ASSERT_TRUE(WaitUntil([&] { return Main->Pages().HasActiveHTMLDocument(); }));
    const std::pair<const char*, const char*> Shots[] = {{"WLX_MAIN_MENU_FILE_SHOT", "main-menu-file.png"},
                                                         {"WLX_MAIN_MENU_VIEW_SHOT", "main-menu-view.png"}};
    const QString Names[] = {u"mitemFile"_qs, u"mitemView"_qs};
    for (int I = 0; I < 2; ++I) {
        QString File = qEnvironmentVariable(Shots[I].first);
        if (File.isEmpty())
            File = QStringLiteral(WLX_SOURCE_ROOT "/docs/") + QLatin1String(Shots[I].second);
        QMenu* Menu = Main->CommandSet().MainMenu(Names[I]);
        QWidget* Button = Main->Toolbars().MainMenuBar()->widgetForAction(Menu->menuAction());
        ASSERT_NE(Button, nullptr);
        Menu->popup(Button->mapToGlobal(QPoint(0, Button->height())));
        ASSERT_TRUE(WaitUntil([&] { return Menu->isVisible(); }));
        // The menu is drawn a moment after it shows.
        QTest::qWait(600);
        const QRect Area = Main->frameGeometry().united(Menu->geometry());
        EXPECT_TRUE(Main->screen()->grabWindow(0, Area.x(), Area.y(), Area.width(), Area.height()).save(File, "PNG"));
        Menu->hide();
    }
    Main->Pages().CloseAllPages();
    Main->Terminate();
}
