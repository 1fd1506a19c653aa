// The window's generated menus on the real window: the bookmark menu with the bookmark-file
// history, the launcher menu from Tools.dat and the scripts menu in the main-menu bar, the
// system menu's command, the tab menu's commands, the customizer's catalogue of those menus,
// the window's image lists, the tooltip time, and a theme's strip going back to the shipped one.
#include "browser/window/MainMenus.h"
#include "browser/commands/MainCommandSet.h"

#include "bookmarks/BrowserGroups.h"
#include "bookmarks/FolderMenus.h"
#include "bookmarks/HistoryLists.h"
#include "bookmarks/SearchEngines.h"
#include "bookmarks/SearchTexts.h"
#include "bookmarks/SystemMenus.h"
#include "browser/address/MainAddressBar.h"
#include "browser/pages/BrowserStates.h"
#include "browser/stores/MainStores.h"
#include "settings/BrowserProxy.h"
#include "controls/uToolbarCustomizer.h"
#include "support/CustomizerRun.h"
#include "support/DataFolder.h"
#include "support/MainWindowFixture.h"
#include "support/Pictures.h"
#include "support/MenuItems.h"
#include "support/StoreTesting.h"
#include "browser/window/MainOptionIndexes.h"
#include "RUV/RuvImages.h"

#include <QApplication>
#include <QComboBox>
#include <QHelpEvent>
#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <QToolBar>

namespace {

class MainMenusTest : public MainWindowFixture {
protected:
    static TBaseBookmarkNode* AddBookmark(TBookmarkMenuTree* T, TBaseBookmarkNode* Parent, int32_t Kind,
                                          const QString& Caption, const QString& Href = QString())
    {
        TBaseBookmarkNode* N = T->AddNode(Parent, amAddChildLast, Kind);
        N->SetCaption(Caption);
        if (auto* B = dynamic_cast<TBookmarkItemNode*>(N))
            B->Href = Href;
        return N;
    }
    // Bookmark.xml: a folder "Sites" holding "Page", an empty folder, and "Top" at the top level.
    void WriteBookmarks(const QString& FileName, const QString& Href, const QString& TopCaption = QStringLiteral("Top"))
    {
        auto T = TCustomTree::New<TBookmarkMenuTree>();
        auto* Sites = AddBookmark(T.get(), nullptr, ntFolder, QStringLiteral("Sites"));
        AddBookmark(T.get(), Sites, ntItem, QStringLiteral("Page"), Href);
        AddBookmark(T.get(), nullptr, ntFolder, QStringLiteral("Empty"));
        AddBookmark(T.get(), nullptr, ntItem, TopCaption, Href);
        T->SaveToXMLFile(FileName);
    }
    // Tools.dat: a folder "Editors" holding "Edit" (with the page's address as parameter), a
    // separator and "Shell" at the top level.
    static void WriteTools(const QString& FileName)
    {
        auto T = TCustomTree::New<TLaunchMenuTree>();
        auto* Folder = T->AddNode(nullptr, ntFolder);
        Folder->SetCaption(QStringLiteral("Editors"));
        auto* Edit = static_cast<TLaunchItemNode*>(T->AddNode(Folder, ntItem));
        Edit->SetCaption(QStringLiteral("Edit"));
        Edit->Program = QStringLiteral("/bin/true");
        Edit->Params = QStringLiteral("--url $url --file $BOOKMARK");
        T->AddNode(nullptr, ntSeparator);
        auto* Shell = static_cast<TLaunchItemNode*>(T->AddNode(nullptr, ntItem));
        Shell->SetCaption(QStringLiteral("Shell"));
        Shell->Program = QStringLiteral("/bin/sh");
        T->SaveToFile(FileName);
    }
    static QMenu* SubmenuNamed(QMenu* Menu, const QString& Text)
    {
        for (QAction* A : Menu->actions())
            if (A->text() == Text)
                return A->menu();
        return nullptr;
    }
    // The picture file: $Variable, else Default in docs/ of the source tree.
    static QString ShotFile(const char* Variable, const char* Default)
    {
        const QString File = qEnvironmentVariable(Variable);
        return File.isEmpty() ? QStringLiteral(WLX_SOURCE_ROOT "/docs/") + QLatin1String(Default) : File;
    }
    // The page the pictures show, at "/" of Server.
    static void ServeHome(TPageServer& Server)
    {
        Server.Page("/", "<html><head><title>ホーム</title></head><body style='font-family: sans-serif'><h1>ホーム</h1>"
                         "<p>127.0.0.1 から配信されたページです。</p></body></html>");
    }
    // Shows the window for a picture: the picture font, Size at the screen's corner, the home
    // page loaded in its tab.
    static void ShowForShot(TformMain& Main, const TPageServer& Server, const QSize& Size)
    {
        QFont F(QStringLiteral("Noto Sans CJK JP"));
        F.setPixelSize(12);
        QApplication::setFont(F);
        Main.resize(Size);
        Main.move(0, 0);
        Main.show();
        Main.Pages().OpenURLs(QStringList{Server.URL("/")});
        ASSERT_TRUE(Loaded(Main, Tab(Main, 0), QStringLiteral("ホーム")));
    }
    static TTBCustomItem* Item(QMenu* Menu, const QString& Text)
    {
        TTBCustomItem* I = FindItem(Menu, Text);
        EXPECT_NE(I, nullptr) << Text.toStdString();
        return I;
    }
};

}  // namespace

// At the first activation the bar holds the bookmark menu before the tools menu; the bookmark
// menu shows the file's tree after its own history submenu (a top-level empty folder left out),
// the tools menu the launcher's tools and the scripts of the scripts folder (empty folders and
// the scripts' work folder left out, scripts greyed while scripts are not allowed).
TEST_F(MainMenusTest, MenusAreBuiltFromTheDataFolderAtTheFirstActivation)
{
    TDataFolder D;
    WriteBookmarks(D.Data + "Bookmark.xml", QStringLiteral("http://127.0.0.1:9/"));
    WriteTools(D.Data + "Tools.dat");
    const QString Other = D.Data + "Other.xml";
    WriteBookmarks(Other, QStringLiteral("http://127.0.0.1:9/"));
    EXPECT_TRUE(WriteFileBytes(D.Data + "BookmarkHistory.ini", Utf16File(Other + "\r\n" + D.Data + "gone.xml\r\n")));
    for (const char* Name : {"scripts/a.js", "scripts/C.vbs", "scripts/notes.txt", "scripts/sub/b.js",
                             "scripts/$working/w.js", "scripts/empty/readme.txt"})
        EXPECT_TRUE(WriteFileBytes(D.Data + QString::fromLatin1(Name), "//"));

    // The bookmark images come from the shipped strip.
    ASSERT_TRUE(QFile::copy(QStringLiteral(WLX_SHIPPED_DEFAULTS "/Bookmark.bmp"), D.Defaults + "Bookmark.bmp"));
    auto Main = NewWindow();
    TMainMenus* M = Main->Menus();
    ASSERT_NE(M, nullptr);
    // Not built before the first activation: the two bookmark commands and the history only.
    EXPECT_EQ(M->BookmarksMenu()->actions().size(), 4);
    Main->show();
    ASSERT_TRUE(Main->ActivateInitDone());

    QStringList Bar;
    for (QAction* A : Main->Toolbars().MainMenuBar()->actions())
        Bar << A->text();
    EXPECT_EQ(Bar, (QStringList{QStringLiteral("ファイル(&F)"), QStringLiteral("編集(&E)"), QStringLiteral("表示(&V)"),
                                QStringLiteral("移動(&G)"), QStringLiteral("ブックマーク(&B)"), QStringLiteral("ツール(&T)"),
                                QStringLiteral("ウインドウ(&W)"), QStringLiteral("ヘルプ(&H)")}));
    EXPECT_EQ(ItemTexts(M->BookmarksMenu()),
              (QStringList{QStringLiteral("ブックマークに追加(&A)"), QStringLiteral("お気に入りの整理(&O)..."), QString(),
                           QStringLiteral("最近使ったブックマークファイル(&R)"), QString(), QStringLiteral("Sites"),
                           QStringLiteral("Empty"), QStringLiteral("Top")}));
    EXPECT_FALSE(FindItem(M->BookmarksMenu(), QStringLiteral("Empty"))->isVisible());
    TTBCustomItem* Sites = Item(M->BookmarksMenu(), QStringLiteral("Sites"));
    ASSERT_NE(Sites, nullptr);
    ASSERT_NE(Sites->SubMenu(), nullptr);
    Sites->Click();  // fills the submenu, as its first opening does
    EXPECT_EQ(ItemTexts(Sites->SubMenu()), QStringList{QStringLiteral("Page")});
    EXPECT_EQ(Item(M->BookmarksMenu(), QStringLiteral("Top"))->Hint(), QStringLiteral("http://127.0.0.1:9/"));
    EXPECT_EQ(M->BookmarkImages()->Count(), 20);

    // The missing file is dropped from the history when it is built.
    EXPECT_EQ(ItemTexts(M->BookmarkFileHistoryMenu()), QStringList{QStringLiteral("&0 ") + Other});

    QMenu* Tools = Main->ToolsMenu();
    EXPECT_EQ(SubmenuNamed(Tools, QStringLiteral("ユーザー定義ツール(&U)")), M->UserToolsMenu());
    EXPECT_EQ(SubmenuNamed(Tools, QStringLiteral("スクリプト(&S)")), M->ScriptsMenu());
    EXPECT_EQ(ItemTexts(M->UserToolsMenu()),
              (QStringList{QStringLiteral("Editors"), QString(), QStringLiteral("Shell")}));  // a separator shows no "-"
    TTBCustomItem* Editors = Item(M->UserToolsMenu(), QStringLiteral("Editors"));
    ASSERT_NE(Editors, nullptr);
    ASSERT_NE(Editors->SubMenu(), nullptr);
    EXPECT_EQ(ItemTexts(Editors->SubMenu()), QStringList{QStringLiteral("Edit")});  // built in full

    EXPECT_EQ(ItemTexts(M->ScriptsMenu()), (QStringList{QStringLiteral("sub"), QStringLiteral("a.js"), QStringLiteral("C.vbs")}));
    EXPECT_FALSE(Item(M->ScriptsMenu(), QStringLiteral("a.js"))->isEnabled());
    Main->Terminate();
}

// Every menu made of the user's text shows an "&" of that text as it stands and takes no
// access key from it: bookmarks, the bookmark-file history, the launcher's tools, the scripts,
// the style sheets, the groups, the recently closed pages, the search engines, the proxies and
// the user toolbars' toggles. Where a builder numbers its items, the number alone is the key.
TEST_F(MainMenusTest, CaptionsOfTheUsersTextShowTheirAmpersands)
{
    const QString Odd = QStringLiteral("R&D &amp; Co");
    TDataFolder D;
    WriteBookmarks(D.Data + "Bookmark.xml", QStringLiteral("http://127.0.0.1:9/"), Odd);
    const QString Other = D.Data + Odd + ".xml";
    WriteBookmarks(Other, QStringLiteral("http://127.0.0.1:9/"));
    ASSERT_TRUE(WriteFileBytes(D.Data + "BookmarkHistory.ini", Utf16File(Other + "\r\n")));
    {
        auto T = TCustomTree::New<TLaunchMenuTree>();
        auto* Tool = static_cast<TLaunchItemNode*>(T->AddNode(nullptr, ntItem));
        Tool->SetCaption(Odd);
        Tool->Program = QStringLiteral("/bin/true");
        T->SaveToFile(D.Data + "Tools.dat");
    }
    ASSERT_TRUE(WriteFileBytes(D.Data + "scripts/" + Odd + ".js", "//"));
    ASSERT_TRUE(WriteFileBytes(D.Data + "css/" + Odd + ".css", "p {}"));
    {
        TBrowserProxyList Proxies;
        auto Rec = NewProxyRecord();
        Rec->Title = Odd;
        Rec->HTTP = QStringLiteral("127.0.0.1:9");
        Proxies.Add(std::move(Rec));
        Proxies.SaveToFile(D.Data + "ProxyList.ini");
    }
    ASSERT_TRUE(WriteFileBytes(D.Data + "Toolbar.ini", "<toolbarCustom1.Items>\r\n---\r\n[toolbarCustom1]\r\nName=" +
                                                          Odd.toUtf8() + "\r\nDockedTo=dockTop\r\n"));
    auto Main = NewWindow();
    Main->show();
    ASSERT_TRUE(Main->ActivateInitDone());
    Main->Stores().GroupsTree()->AddGroup(Odd);
    auto Closed = std::make_unique<TBrowserRecentryRec>();
    Closed->Title = Odd;
    Closed->URL = QStringLiteral("http://127.0.0.1:9/closed");
    Main->Stores().RecentryList()->AddRecord(std::move(Closed));
    {
        auto Engines = TCustomTree::New<TSearchEngineTree>();
        Engines->CurrentClassID = TSearchEngineNode::EngineClassID;
        auto* E = static_cast<TSearchEngineNode*>(Engines->TCustomTree::AddChild(nullptr));
        E->Title = Odd;
        E->First = QStringLiteral("http://127.0.0.1:9/?q=");
        Main->Stores().ReplaceSearchTrees(std::move(Engines), TCustomTree::New<TSearchTextTree>());
    }
    TMainAddressBar::Of(*Main)->AttachSearchEngineMenu();

    TMainMenus* M = Main->Menus();
    const auto Named = [&](const char* Name) { return Main->findChild<QMenu*>(QLatin1String(Name)); };
    struct TRow {
        const char* Builder;
        QMenu* Menu;
        QString Shown;      // the caption as the menu shows it
        QString Mnemonics;  // the access keys it has
    };
    const TRow Rows[] = {
        {"bookmarks", M->BookmarksMenu(), Odd, QString()},
        {"bookmark-file history", M->BookmarkFileHistoryMenu(), QStringLiteral("0 ") + Other, QStringLiteral("0")},
        {"launcher", M->UserToolsMenu(), Odd, QString()},
        {"scripts", M->ScriptsMenu(), Odd + ".js", QString()},
        {"style sheets", Named("mitemStyleSheets"), Odd + ".css", QString()},
        {"groups", Named("mitemGroups"), Odd, QString()},
        {"recently closed", Named("mitemBrowserRecentry"), QStringLiteral("0: ") + Odd, QString()},
        {"search engines", TMainAddressBar::Of(*Main)->SearchEngineMenu(), Odd, QString()},
        {"proxies", Named("mitemProxies"), QStringLiteral("0: ") + Odd, QStringLiteral("0")},
        {"user toolbars", Main->Toolbars().UserToolbarToggles(), Odd, QString()},
    };
    for (const TRow& R : Rows) {
        SCOPED_TRACE(R.Builder);
        ASSERT_NE(R.Menu, nullptr);
        // Opened as the user opens it: the menus built on demand fill themselves now.
        R.Menu->popup(QPoint(0, 0));
        QStringList Captions;
        bool Found = false;
        for (QAction* A : R.Menu->actions()) {
            QString Keys;
            const QString Shown = ShownCaption(A->text(), &Keys);
            Captions << A->text();
            Found = Found || (Shown == R.Shown && Keys == R.Mnemonics);
        }
        R.Menu->close();
        EXPECT_TRUE(Found) << Captions.join(u'|').toStdString();
    }
    Main->Terminate();
}

// What the menus' items do: a bookmark opens its page in a new tab and is stamped visited, a
// tool starts with "$URL" and "$BOOKMARK" replaced, a script is run by its full path.
TEST_F(MainMenusTest, ChosenBookmarkToolAndScriptReachTheWindow)
{
    TPageServer Server;
    Server.Page("/b", "<html><head><title>bookmarked</title></head><body>b</body></html>");
    TDataFolder D;
    WriteBookmarks(D.Data + "Bookmark.xml", Server.URL("/b"));
    WriteTools(D.Data + "Tools.dat");
    EXPECT_TRUE(WriteFileBytes(D.Data + "scripts/run.js", "//"));

    auto Main = NewWindow();
    Main->MainOptions()->General->SetBoolean(OptionIndex::GeneralAllowScript, true);
    TMainMenus* M = Main->Menus();
    std::vector<TLaunchCommand> Started;
    M->SetOnStartProgram([&](const TLaunchCommand& C) {
        Started.push_back(C);
        return true;
    });
    QStringList Scripts;
    M->SetOnRunScript([&](const QString& Path) { Scripts << Path; });
    Main->show();

    TTBCustomItem* Top = Item(M->BookmarksMenu(), QStringLiteral("Top"));
    ASSERT_NE(Top, nullptr);
    Top->trigger();
    ASSERT_TRUE(WaitUntil([&] { return Main->Pages().TabStrip()->Tabs()->Count() == 1; }));
    TEmbeddedWB* B = Tab(*Main, 0);
    ASSERT_TRUE(Loaded(*Main, B, QStringLiteral("bookmarked")));
    EXPECT_EQ(B->NavigatedURL(), QUrl(Server.URL("/b")));
    auto* Node = static_cast<TBookmarkItemNode*>(Main->BookmarkTree()->GetNode(Main->BookmarkTree()->Count() - 1));
    EXPECT_EQ(Node->GetCaption(), QStringLiteral("Top"));
    EXPECT_NE(Node->Visited, 0);

    TTBCustomItem* Editors = Item(M->UserToolsMenu(), QStringLiteral("Editors"));
    ASSERT_NE(Editors, nullptr);
    TTBCustomItem* Edit = Item(Editors->SubMenu(), QStringLiteral("Edit"));
    ASSERT_NE(Edit, nullptr);
    Edit->trigger();
    ASSERT_EQ(Started.size(), 1u);
    EXPECT_EQ(Started[0].Program, QStringLiteral("/bin/true"));
    EXPECT_EQ(Started[0].Arguments, (QStringList{QStringLiteral("--url"), Server.URL("/b"), QStringLiteral("--file"),
                                                 D.Data + "Bookmark.xml"}));

    TTBCustomItem* Run = Item(M->ScriptsMenu(), QStringLiteral("run.js"));
    ASSERT_NE(Run, nullptr);
    EXPECT_TRUE(Run->isEnabled());
    Run->trigger();
    EXPECT_EQ(Scripts, QStringList{D.Data + "scripts/run.js"});
    Main->Terminate();
}

// A file chosen in the history menu becomes the bookmark file: the current one is saved first
// and goes to the top of the history, the chosen one leaves it, the option names it, the menu
// shows its tree, and the history is written at close.
TEST_F(MainMenusTest, FileChosenInTheHistoryBecomesTheBookmarkFile)
{
    TDataFolder D;
    const QString First = D.Data + "Bookmark.xml";
    const QString Second = D.Data + "Second.xml";
    WriteBookmarks(First, QStringLiteral("http://127.0.0.1:9/"), QStringLiteral("FirstTop"));
    WriteBookmarks(Second, QStringLiteral("http://127.0.0.1:9/"), QStringLiteral("SecondTop"));
    EXPECT_TRUE(WriteFileBytes(D.Data + "BookmarkHistory.ini", Utf16File(Second + "\r\n")));
    {
        auto Main = NewWindow();
        Main->MainOptions()->Confirm->SetBoolean(OptionIndex::Confirm::ApplicationTerminate, false);
        TMainMenus* M = Main->Menus();
        Main->show();
        // An edit of the first file that the switch must not lose.
        AddBookmark(Main->BookmarkTree(), nullptr, ntItem, QStringLiteral("Added"), QStringLiteral("http://127.0.0.1:9/a"));
        Main->Stores().SetBookmarksModified();
        TTBCustomItem* Choice = Item(M->BookmarkFileHistoryMenu(), QStringLiteral("&0 ") + Second);
        ASSERT_NE(Choice, nullptr);
        Choice->trigger();
        EXPECT_EQ(Main->BookmarkFileName(), Second);
        EXPECT_EQ(Main->MainOptions()->Bookmark->GetString(OptionIndex::Bookmark::FileName), Second);
        EXPECT_NE(FindItem(M->BookmarksMenu(), QStringLiteral("SecondTop")), nullptr);
        EXPECT_EQ(FindItem(M->BookmarksMenu(), QStringLiteral("FirstTop")), nullptr);
        EXPECT_EQ(ItemTexts(M->BookmarkFileHistoryMenu()), QStringList{QStringLiteral("&0 ") + First});
        EXPECT_TRUE(Main->close());
    }
    auto Saved = TCustomTree::New<TBookmarkMenuTree>();
    Saved->LoadFromXMLFile(First);
    QStringList Captions;
    for (int I = 0; I < Saved->Count(); ++I)
        Captions << static_cast<TBaseMenuNode*>(Saved->GetNode(I))->GetCaption();
    EXPECT_TRUE(Captions.contains(QStringLiteral("Added"))) << Captions.join(u',').toStdString();
    EXPECT_EQ(Utf16Text(ReadFileBytes(D.Data + "BookmarkHistory.ini")), First + "\r\n");
}

// The tab menu holds the tab commands there are; each works on the tab the menu was opened on
// and leaves no target behind.
TEST_F(MainMenusTest, TabMenuCommandsWorkOnTheTabTheMenuOpenedOn)
{
    auto Main = NewWindow();
    Main->show();
    Main->Pages().OpenURLs(QStringList{QStringLiteral("about:blank#a"), QStringLiteral("about:blank#b"), QStringLiteral("about:blank#c")});
    ASSERT_EQ(Main->Pages().TabStrip()->Tabs()->Count(), 3);
    Main->Pages().ActivateBrowserTab(2);
    EXPECT_EQ(ItemTexts(Main->Pages().TabMenu()),
              (QStringList{QStringLiteral("このタブを閉じる(&T)"), QStringLiteral("このタブを閉じて左をアクティブ(&U)"), QString(),
                           QStringLiteral("ナビゲートロック(&N)"), QString(), QStringLiteral("次のタブへ移動(&N)"),
                           QStringLiteral("前のタブへ移動(&P)")}));
    auto Command = [&](const char* Name) { return Main->findChild<QAction*>(QLatin1String(Name)); };
    for (const char* Name : {"actionBrowserTabClose", "actionBrowserTabClose2", "actionBrowserNavigateLock",
                             "actionBrowserTabNext", "actionBrowserTabPrev"})
        ASSERT_NE(Command(Name), nullptr) << Name;

    TEmbeddedWB* First = Tab(*Main, 0);
    Main->Pages().TabStates().TargetIndex = 0;
    Command("actionBrowserNavigateLock")->trigger();
    EXPECT_TRUE(Main->Pages().BrowserStatesOf(First)->NavigateLock);
    EXPECT_EQ(Main->Pages().TabStates().TargetIndex, -1);
    Main->Pages().TabStates().TargetIndex = 0;
    Command("actionBrowserTabClose")->trigger();  // locked: stays
    EXPECT_EQ(Main->Pages().TabStrip()->Tabs()->Count(), 3);
    EXPECT_EQ(Main->Pages().TabStates().TargetIndex, -1);

    TEmbeddedWB* Second = Tab(*Main, 1);
    Main->Pages().TabStates().TargetIndex = 1;
    Command("actionBrowserTabClose")->trigger();
    ASSERT_EQ(Main->Pages().TabStrip()->Tabs()->Count(), 2);
    EXPECT_NE(Tab(*Main, 1), Second);
    EXPECT_EQ(Main->Pages().TabStrip()->ActiveIndex(), 1);  // the active tab stays active

    Command("actionBrowserTabNext")->trigger();  // wraps round
    EXPECT_EQ(Main->Pages().TabStrip()->ActiveIndex(), 0);
    Command("actionBrowserTabPrev")->trigger();
    EXPECT_EQ(Main->Pages().TabStrip()->ActiveIndex(), 1);
    Command("actionBrowserTabClose2")->trigger();  // no target: the active tab, the left one next
    ASSERT_EQ(Main->Pages().TabStrip()->Tabs()->Count(), 1);
    EXPECT_EQ(Main->Pages().TabStrip()->ActiveIndex(), 0);
    Main->Terminate();
}

// The system menu's command shows and hides the main-menu bar; it lives on the window, so its
// shortcut works while the bar is hidden.
TEST_F(MainMenusTest, SystemMenuCommandTogglesTheMainMenu)
{
    auto Main = NewWindow();
    Main->show();
    TMainMenus* M = Main->Menus();
    ASSERT_NE(M->SystemMenu(), nullptr);
    EXPECT_EQ(M->SystemMenu()->PopupMenu(), M->SystemPopup());
    EXPECT_EQ(M->SystemMenu()->Position(), 5);
    EXPECT_TRUE(Main->actions().contains(M->ToggleMainMenuAction()));
    EXPECT_EQ(Main->FindAction(QStringLiteral("actionVisibilityToggleMainMenu")), M->ToggleMainMenuAction());
    ASSERT_TRUE(Main->Toolbars().MainMenuBar()->isVisible());
    M->ToggleMainMenuAction()->trigger();
    EXPECT_FALSE(Main->Toolbars().MainMenuBar()->isVisible());
    M->ToggleMainMenuAction()->trigger();
    EXPECT_TRUE(Main->Toolbars().MainMenuBar()->isVisible());
    Main->Terminate();
}

// The customizer's catalogue is the main menu's commands: the two menus, their submenus, the
// theme command, and the launcher's folder and tools (its separator and the bookmarks are no
// commands).
TEST_F(MainMenusTest, CustomizerListsTheCommandsOfTheMenus)
{
    TDataFolder D;
    WriteBookmarks(D.Data + "Bookmark.xml", QStringLiteral("http://127.0.0.1:9/"));
    WriteTools(D.Data + "Tools.dat");
    auto Main = NewWindow();
    Main->show();
    QStringList Catalogue;
    int Categories = -1;
    RunCustomizer(*Main, [&](TformToolbarCustomizer* Dialog) {
        TTBItemList* All = Dialog->ItemTree()->ItemList();
        for (int I = 0; I < All->Count(); ++I)
            Catalogue << All->Items(I)->SourceItem->text();
        Categories = Dialog->comboCategories->count();
        Dialog->reject();
    });
    // The menus' own entries, the launcher's folder and tools, and the bar's commands; no bookmark
    // and no separator of the launcher.
    for (const QString& Entry : {QStringLiteral("Edit"), QStringLiteral("Editors"), QStringLiteral("Shell"),
                                 QStringLiteral("スクリプト(&S)"), QStringLiteral("ツール(&T)"),
                                 QStringLiteral("テーマの編集(&E)..."), QStringLiteral("ブックマーク(&B)"),
                                 QStringLiteral("ユーザー定義ツール(&U)"), QStringLiteral("最近使ったブックマークファイル(&R)"),
                                 QStringLiteral("ファイル(&F)"), QStringLiteral("前に戻る(&B)"), QStringLiteral("50%")})
        EXPECT_TRUE(Catalogue.contains(Entry)) << Entry.toStdString();
    EXPECT_FALSE(Catalogue.contains(QStringLiteral("Top")));
    EXPECT_FALSE(Catalogue.contains(QStringLiteral("-")));
    EXPECT_GT(Categories, 0);
    Main->Terminate();
}

// The window answers the tab-state and bookmark image lists a theme asks for; the others are
// not built yet.
TEST_F(MainMenusTest, ImageListsOfTheWindow)
{
    auto Main = NewWindow();
    EXPECT_EQ(Main->ImageList(ilBrowserState), Main->Pages().StateImages());
    EXPECT_EQ(Main->ImageList(ilBookmark), Main->Menus()->BookmarkImages());
    EXPECT_EQ(Main->ImageList(ilMain), Main->CommandSet().MainImages());
}

// A tooltip of the window stays up for the window's pause; one that names its own time keeps it.
TEST_F(MainMenusTest, TooltipsStayForTheHintHidePause)
{
    auto Main = NewWindow();
    Main->show();
    auto* Plain = new QPushButton(QStringLiteral("a"), Main->centralWidget());
    Plain->setToolTip(QStringLiteral("plain"));
    auto* Own = new QPushButton(QStringLiteral("b"), Main->centralWidget());
    Own->setToolTip(QStringLiteral("own"));
    Own->setToolTipDuration(500);
    for (QWidget* W : {static_cast<QWidget*>(Plain), static_cast<QWidget*>(Own)}) {
        QHelpEvent Help(QEvent::ToolTip, QPoint(1, 1), W->mapToGlobal(QPoint(1, 1)));
        QApplication::sendEvent(W, &Help);
    }
    EXPECT_EQ(Plain->toolTipDuration(), MainHintHidePause);
    EXPECT_EQ(MainHintHidePause, 8000);
    EXPECT_EQ(Own->toolTipDuration(), 500);
    Main->Terminate();
}

// A theme's strip for the tab strip goes back to the shipped one when a later theme names a
// strip that is not there.
TEST_F(MainMenusTest, ThemeStripRevertsToTheShippedStrip)
{
    TDataFolder D;
    const QString Shipped = QStringLiteral(WLX_SHIPPED_DEFAULTS "/");
    for (const char* Name : {"main.bmp", "mainDisabled.bmp", "BrowserTab.bmp", "SideBar.bmp", "StatusBar.bmp",
                             "StatusBarDisabled.bmp", "Bookmark.bmp", "BookmarkExpanded.bmp", "Group.bmp"}) {
        TImageList Strip;
        ASSERT_NO_THROW(LoadImageStrip(Strip, Shipped + QLatin1String(Name), clNone)) << Name;
        EXPECT_GT(Strip.Count(), 0) << Name;
        EXPECT_EQ(Strip.Width(), 16) << Name;
        // The bottom-left corner is the transparent key.
        EXPECT_EQ(Strip.Image(0).pixelColor(0, 15).alpha(), 0) << Name;
    }
    ASSERT_TRUE(QFile::copy(Shipped + "BrowserTab.bmp", D.Defaults + "BrowserTab.bmp"));
    TImageList ShippedTabs;
    LoadImageStrip(ShippedTabs, Shipped + "BrowserTab.bmp", clNone);

    auto Main = NewWindow();
    Main->show();
    TImageList* Tabs = Main->ImageList(ilBrowserState);
    ASSERT_NE(Tabs, nullptr);
    // A theme strip of two red cells, its corner the transparent key.
    QImage Red(32, 16, QImage::Format_RGB32);
    Red.fill(Qt::red);
    Red.setPixelColor(0, 15, QColor(255, 0, 255));
    ASSERT_TRUE(QDir().mkpath(D.Data + "theme"));
    ASSERT_TRUE(Red.save(D.Data + "theme/tabs.bmp"));
    EXPECT_TRUE(WriteFileBytes(D.Data + "theme/theme.ini", "[BrowserTab]\r\nImages=tabs.bmp\r\n"));
    Main->LoadCurrentTheme();
    ASSERT_EQ(Tabs->Count(), 2);
    EXPECT_EQ(Tabs->Image(0).pixelColor(8, 8), QColor(Qt::red));
    EXPECT_TRUE(WriteFileBytes(D.Data + "theme/theme.ini", "[BrowserTab]\r\nImages=none.bmp\r\n"));
    Main->LoadCurrentTheme();
    ASSERT_EQ(Tabs->Count(), ShippedTabs.Count());
    for (int I = 0; I < Tabs->Count(); ++I)
        EXPECT_EQ(Tabs->Image(I), ShippedTabs.Image(I)) << I;
    Main->Terminate();
}

// Draws docs/bookmark-menu.png (or $WLX_BOOKMARK_MENU_SHOT): the window with a page and its
// bookmark menu open. Run by hand under a display (see the README).
TEST_F(MainMenusTest, DISABLED_BookmarkMenuShot)
{
    const QString File = ShotFile("WLX_BOOKMARK_MENU_SHOT", "bookmark-menu.png");
    TPageServer Server;
    ServeHome(Server);
    TDataFolder D;
    CopyShippedDefaults(D.Defaults);
    {
        auto T = TCustomTree::New<TBookmarkMenuTree>();
        auto* News = AddBookmark(T.get(), nullptr, ntFolder, QStringLiteral("ニュース"));
        AddBookmark(T.get(), News, ntItem, QStringLiteral("今日の話題"), Server.URL("/news"));
        auto* Tools = AddBookmark(T.get(), nullptr, ntFolder, QStringLiteral("ツールとリファレンス"));
        AddBookmark(T.get(), Tools, ntItem, QStringLiteral("辞書"), Server.URL("/dict"));
        AddBookmark(T.get(), nullptr, ntSeparator, QStringLiteral("-"));
        AddBookmark(T.get(), nullptr, ntItem, QStringLiteral("ホーム"), Server.URL("/"));
        AddBookmark(T.get(), nullptr, ntItem, QStringLiteral("天気予報"), Server.URL("/weather"));
        AddBookmark(T.get(), nullptr, ntItem, QStringLiteral("Wendlarix について"), Server.URL("/about"));
        T->SaveToXMLFile(D.Data + "Bookmark.xml");
    }
    auto Main = NewWindow();
    ASSERT_NO_FATAL_FAILURE(ShowForShot(*Main, Server, QSize(900, 480)));
    auto* Button = Main->Toolbars().MainMenuBar()->widgetForAction(Main->Menus()->BookmarksMenu()->menuAction());
    ASSERT_NE(Button, nullptr);
    // The button opens its menu modally: the picture is taken from inside that run, once the
    // menu shows, and closing the menu ends the click.
    bool Saved = false;
    QMenu* Menu = Main->Menus()->BookmarksMenu();
    auto* Poll = new QTimer(Main.get());
    QObject::connect(Poll, &QTimer::timeout, Main.get(), [&, Poll] {
        if (!Menu->isVisible())
            return;
        Poll->stop();
        QTimer::singleShot(800, Main.get(), [&] {
            const QRect Area = Main->frameGeometry().united(Menu->geometry());
            Saved = Main->screen()->grabWindow(0, Area.x(), Area.y(), Area.width(), Area.height()).save(File, "PNG");
            Menu->hide();
        });
    });
    Poll->start(50);
    QTest::mouseClick(Button, Qt::LeftButton);
    ASSERT_TRUE(WaitUntil([&] { return Saved; }));
    Main->Pages().CloseAllPages();
    Main->Terminate();
}

// Draws docs/toolbars.png and docs/toolbar-customizer.png (or $WLX_TOOLBARS_SHOT and
// $WLX_CUSTOMIZER_SHOT): the window with the shipped standard toolbar and a user toolbar, read
// from its Toolbar.ini, then the customizer open on the user toolbar and the 移動 commands. Run by
// hand under a display (see the README).
TEST_F(MainMenusTest, DISABLED_ToolbarsShot)
{
    TPageServer Server;
    ServeHome(Server);
    TDataFolder D;
    CopyShippedDefaults(D.Defaults);
    WriteBookmarks(D.Data + "Bookmark.xml", Server.URL("/"), QStringLiteral("ホーム"));
    WriteTools(D.Data + "Tools.dat");
    // The shipped standard toolbar and a user toolbar beside it.
    QFile Shipped(QStringLiteral(WLX_SHIPPED_DEFAULTS "/Toolbar.ini"));
    ASSERT_TRUE(Shipped.open(QIODevice::ReadOnly));
    ASSERT_TRUE(WriteFileBytes(D.Data + "Toolbar.ini",
                               Shipped.readAll() + "Rev=2000\r\nDockedTo=dockTop\r\nDockRow=1\r\nDockPos=0\r\n"
                               "<toolbarCustom1.Items>\r\n14001: 最近使ったブックマークファイル(&R)\r\n"
                               "15001: テーマの編集(&E)...\r\n"
                               "[toolbarCustom1]\r\nLayout=1\r\nName=よく使うもの\r\nRev=2000\r\nDockedTo=dockTop\r\n"
                               "DockRow=1\r\nDockPos=1\r\n"));
    auto Main = NewWindow();
    ASSERT_NO_FATAL_FAILURE(ShowForShot(*Main, Server, QSize(900, 320)));
    ASSERT_EQ(Main->GetCustomizableToolbars().size(), 2u);
    QTest::qWait(300);
    EXPECT_TRUE(Main->grab().save(ShotFile("WLX_TOOLBARS_SHOT", "toolbars.png"), "PNG"));

    bool Saved = false;
    RunCustomizer(*Main, [&](TformToolbarCustomizer* Dialog) {
        Dialog->comboCategories->setCurrentIndex(std::max(0, Dialog->comboCategories->findText(QStringLiteral("移動"))));
        QTimer::singleShot(500, Dialog, [&, Dialog] {
            Saved = Dialog->grab().save(ShotFile("WLX_CUSTOMIZER_SHOT", "toolbar-customizer.png"), "PNG");
            Dialog->reject();
        });
    });
    EXPECT_TRUE(Saved);
    Main->Pages().CloseAllPages();
    Main->Terminate();
}
