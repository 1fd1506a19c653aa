#include "bookmarks/BookmarkTrees.h"
#include "browser/pages/BrowserStates.h"
#include "net/PageRank.h"
#include "platform/WideStrings.h"
#include "settings/WendlarixOptions.h"
#include "support/MainWindowFixture.h"

#include <QDir>
#include <QFile>
#include <QStackedWidget>
#include <QScopeGuard>
#include <QTemporaryDir>

namespace {

class MainPagesTest : public MainWindowFixture {
protected:
    static QString Blank(const QString& Name) { return QStringLiteral("about:blank#") + Name; }
    static QStringList Blanks(const QStringList& Names)
    {
        QStringList R;
        for (const QString& N : Names)
            R.append(Blank(N));
        return R;
    }
    static void SetTabOption(TformMain& Main, int Index, int Value) { Main.MainOptions()->Browser->Tab->SetInteger(Index, Value); }
    // Three tabs a, b, c with the one at Active shown.
    static void ThreeTabs(TformMain& Main, int Active)
    {
        Main.Pages().CloseAllPages();
        SetTabOption(Main, 4, 4);
        Main.Pages().OpenURLs(Blanks({"a", "b", "c"}));
        Main.Pages().ActivateBrowserTab(Active);
    }
    static QString ActiveName(TformMain& Main)
    {
        return Main.Pages().ActiveBrowser() ? Main.Pages().ActiveBrowser()->NavigatedURL().fragment() : QString();
    }

    static constexpr int NewTabPosition = 4, NextActiveTabPosition = 5;
    static constexpr int ActiveNewTab = 7, MaxBrowserCount = 3, DisplayAlways = 2;
};

}  // namespace

// A batch of addresses stands in list order wherever new tabs go, also when each new tab becomes
// the active one; without that option the active tab stays.
TEST_F(MainPagesTest, BatchesKeepListOrderForEveryTabPosition)
{
    auto Main = NewWindow();
    struct Case {
        int Position;
        bool Activate;
        QStringList Expected;
        const char* Active;
    };
    const Case Cases[] = {
        {1, false, Blanks({"n0", "n1", "n2", "a", "b", "c"}), "b"},
        {2, false, Blanks({"a", "n0", "n1", "n2", "b", "c"}), "b"},
        {3, false, Blanks({"a", "b", "n0", "n1", "n2", "c"}), "b"},
        {0, false, Blanks({"a", "b", "c", "n0", "n1", "n2"}), "b"},
        {3, true, Blanks({"a", "b", "n0", "n1", "n2", "c"}), "n2"},
        {0, true, Blanks({"a", "b", "c", "n0", "n1", "n2"}), "n2"},
    };
    for (const Case& C : Cases) {
        ThreeTabs(*Main, 1);
        SetTabOption(*Main, NewTabPosition, C.Position);
        Main->MainOptions()->Browser->SetBoolean(ActiveNewTab, C.Activate);
        Main->Pages().OpenURLs(Blanks({"n0", "n1", "n2"}));
        EXPECT_EQ(TabURLs(*Main), C.Expected) << C.Position << ' ' << C.Activate;
        EXPECT_EQ(ActiveName(*Main), QLatin1String(C.Active)) << C.Position << ' ' << C.Activate;
    }
}

// The tab that comes forward when the active one closes follows NextActiveTabPosition; a locked
// tab stays; the last tab's close hides the strip (DisplayAlways off) and empties the address.
TEST_F(MainPagesTest, ClosingTheActiveTabBringsTheConfiguredOneForward)
{
    auto Main = NewWindow();
    struct Case {
        int Rule;
        int Active;
        const char* Expected;
    };
    const Case Cases[] = {
        {0, 0, "b"}, {0, 1, "a"}, {0, 2, "b"}, {1, 0, "b"}, {1, 2, "b"}, {1, 1, "c"}, {9, 1, ""},
    };
    for (const Case& C : Cases) {
        ThreeTabs(*Main, C.Active);
        SetTabOption(*Main, NextActiveTabPosition, C.Rule);
        Main->Pages().CloseBrowserTab(C.Active, false);
        EXPECT_EQ(Main->Pages().TabStrip()->Tabs()->Count(), 2);
        EXPECT_EQ(ActiveName(*Main), QLatin1String(C.Expected)) << C.Rule << ' ' << C.Active;
    }

    // Activation order: after a, c, b, closing b shows c; then closing c shows a.
    ThreeTabs(*Main, 0);
    SetTabOption(*Main, NextActiveTabPosition, 2);
    Main->Pages().ActivateBrowserTab(2);
    Main->Pages().ActivateBrowserTab(1);
    Main->Pages().CloseBrowserTab(1, false);
    EXPECT_EQ(ActiveName(*Main), QLatin1String("c"));
    Main->Pages().CloseBrowserTab(1, false);
    EXPECT_EQ(ActiveName(*Main), QLatin1String("a"));

    // A locked tab refuses to close, silently.
    Main->Pages().BrowserStatesOf(Tab(*Main, 0))->NavigateLock = true;
    Main->Pages().CloseBrowserTab(0, false);
    EXPECT_EQ(Main->Pages().TabStrip()->Tabs()->Count(), 1);
    Main->Pages().BrowserStatesOf(Tab(*Main, 0))->NavigateLock = false;

    Main->MainOptions()->Browser->Tab->SetBoolean(DisplayAlways, false);
    Main->Pages().SetAddressText(QStringLiteral("about:blank#a"));
    Main->Pages().CloseBrowserTab(0, false);
    EXPECT_EQ(Main->Pages().TabStrip()->Tabs()->Count(), 0);
    EXPECT_FALSE(Main->Pages().TabStrip()->isVisibleTo(Main.get()));
    EXPECT_TRUE(Main->Pages().AddressText().isEmpty());
    EXPECT_EQ(Main->Pages().BrowserCount(), 0);
    EXPECT_FALSE(Main->Pages().HasActiveBrowser());
}

// Each layer shows its own pages: a new layer starts empty and hides the pages of the others, a
// page opened there belongs to it, and going back shows the first layer's tabs and its active
// page again.
TEST_F(MainPagesTest, LayersShowOnlyTheirOwnPages)
{
    auto Main = NewWindow();
    ThreeTabs(*Main, 1);
    EXPECT_EQ(Main->Pages().LayerManager()->LayerName(0), QStringLiteral("Layer 0"));
    TBrowserList* Second = Main->Pages().LayerManager()->AddLayer(QStringLiteral("Layer 1"));
    Main->Pages().LayerStrip()->Tabs()->AddObject(QStringLiteral("Layer 1"), Second);

    Main->Pages().LayerStrip()->SetActiveIndex(1);
    EXPECT_EQ(Main->Pages().LayerManager()->CurrentLayer(), Second);
    EXPECT_EQ(Main->Pages().TabStrip()->Tabs()->Count(), 0);
    EXPECT_FALSE(Main->Pages().HasActiveBrowser());
    EXPECT_EQ(Main->Pages().PageArea()->currentWidget()->objectName(), QStringLiteral("pageBlank"));
    EXPECT_EQ(Main->Pages().BrowserCount(), 3);

    Main->Pages().OpenURLs(Blanks({"x"}));
    EXPECT_EQ(TabURLs(*Main), Blanks({"x"}));
    EXPECT_EQ(Second->Count(), 1);

    Main->Pages().LayerStrip()->SetActiveIndex(0);
    EXPECT_EQ(TabURLs(*Main), Blanks({"a", "b", "c"}));
    EXPECT_EQ(ActiveName(*Main), QStringLiteral("b"));
    EXPECT_EQ(Main->Pages().PageArea()->currentWidget(), Tab(*Main, 1));

    Main->Pages().LayerStrip()->SetActiveIndex(1);
    EXPECT_EQ(ActiveName(*Main), QStringLiteral("x"));
    // A closed page leaves its layer.
    Main->Pages().CloseBrowserTab(0, false);
    EXPECT_EQ(Second->Count(), 0);
}

// The page limit counts tabs and refuses quietly; a page with an HTML document is reused unless
// a new page is asked for; a script address runs only in a page whose scripts are on.
TEST_F(MainPagesTest, PageLimitNewOrCurrentPageAndScriptAddresses)
{
    TPageServer Server;
    for (const char* P : {"/1", "/2", "/3", "/4"})
        Server.Page(P, QByteArray("<html><head><title>T") + (P + 1) + "</title></head><body></body></html>");
    auto Main = NewWindow();
    Main->MainOptions()->Browser->SetInteger(MaxBrowserCount, 2);
    TWideStringList List;
    List.AddStrings(QStringList{Server.URL("/1"), Server.URL("/2"), Server.URL("/3")});
    auto* Data = new TBookmarkItemData;
    Data->Caption = QStringLiteral("Bookmark two");
    List.SetObjects(1, Data);
    Main->Pages().OpenURLs(List);
    ASSERT_EQ(Main->Pages().BrowserCount(), 2);
    EXPECT_EQ(List.Objects(0), Tab(*Main, 0));
    EXPECT_EQ(List.Objects(1), Tab(*Main, 1));
    EXPECT_EQ(List.Objects(2), nullptr);
    ASSERT_TRUE(Loaded(*Main, Tab(*Main, 0), "T1"));
    ASSERT_TRUE(WaitUntil([&] { return Main->Pages().HasActiveHTMLDocument(); }));
    EXPECT_EQ(Server.Count("/3"), 0);
    EXPECT_EQ(Main->Pages().NewBrowser(Server.URL("/4")), nullptr);

    // The active page is reused for an address that does not ask for a new page.
    TEmbeddedWB* Active = Main->Pages().ActiveBrowser();
    EXPECT_EQ(Main->Pages().OpenURL(Server.URL("/4"), nullptr, false), Active);
    ASSERT_TRUE(Loaded(*Main, Active, "T4"));
    EXPECT_EQ(Main->Pages().BrowserCount(), 2);

    ASSERT_TRUE(WaitUntil([&] { return Main->Pages().HasActiveHTMLDocument(); }));
    EXPECT_EQ(Main->Pages().OpenURL(QStringLiteral("JavaScript:document.title='ran'"), nullptr, true), Active);
    ASSERT_TRUE(WaitUntil([&] { return Active->DocumentTitle() == QLatin1String("ran"); }));
    Active->SetSecurities(0);
    EXPECT_EQ(Main->Pages().OpenURL(QStringLiteral("javascript:document.title='again'"), nullptr, true), nullptr);
    EXPECT_EQ(Main->Pages().BrowserCount(), 2);
}

// The address's script suffix names a file of the scripts folder, kept for after the load and
// run when scripts are allowed; a path or an unknown name is refused. A bare word is searched
// for, a word with a dot is an address.
TEST_F(MainPagesTest, ScriptSuffixAndBareWords)
{
    TPageServer Server;
    Server.Page("/page", "<html><head><title>P</title></head><body></body></html>");
    Server.Page("/search", "<html><head><title>S</title></head><body></body></html>");
    QTemporaryDir Data;
    ASSERT_TRUE(QDir(Data.path()).mkdir(QStringLiteral("scripts")));
    QFile(Data.filePath("scripts/x.js")).open(QIODevice::WriteOnly);
    QFile(Data.filePath("outside.js")).open(QIODevice::WriteOnly);
    auto Main = NewWindow();
    Main->Pages().SetScriptsPath(Data.filePath("scripts"));
    QStringList Ran;
    Main->Pages().SetRunScriptFile([&](TEmbeddedWB*, const QString& Path) { Ran.append(Path); });
    Main->MainOptions()->General->SetBoolean(OptionIndex::General::AllowScript, true);
    Main->MainOptions()->General->SetBoolean(OptionIndex::General::AllowScriptAtDocumentComplete, true);

    TEmbeddedWB* B = Main->Pages().CreateBrowser();
    Main->Pages().NavigateBrowser(B, Server.URL("/page<script=x.js>") + QStringLiteral("  \t"));
    EXPECT_EQ(B->NavigatedURL().toString(), Server.URL("/page"));
    const QString Script = QFileInfo(Data.filePath("scripts/x.js")).canonicalFilePath();
    EXPECT_EQ(Main->Pages().BrowserStatesOf(B)->ScriptAfterLoad, Script);
    ASSERT_TRUE(WaitUntil([&] { return Ran.size() == 1; }));
    EXPECT_EQ(Ran, QStringList{Script});
    EXPECT_TRUE(Main->Pages().BrowserStatesOf(B)->ScriptAfterLoad.isEmpty());

    for (const QString& Bad : QStringList{QStringLiteral("<script=../outside.js>"), QStringLiteral("<script=none.js>"),
                               QStringLiteral("<script=") + Data.filePath("outside.js") + u'>'}) {
        Main->Pages().NavigateBrowser(B, Server.URL("/page") + Bad);
        EXPECT_TRUE(Main->Pages().BrowserStatesOf(B)->ScriptAfterLoad.isEmpty()) << Bad.toStdString();
    }
    Main->Pages().NavigateBrowser(B, Server.URL("/page<script=x.js>"), false);
    EXPECT_TRUE(Main->Pages().BrowserStatesOf(B)->ScriptAfterLoad.isEmpty());

    const QString OldBase = WebServiceSettings().WebSearchBase;
    const auto RestoreBase = qScopeGuard([&] { WebServiceSettings().WebSearchBase = OldBase; });
    WebServiceSettings().WebSearchBase = Server.URL("/");
    Main->Pages().NavigateBrowser(B, QStringLiteral("wendlarixword"));
    ASSERT_TRUE(WaitUntil([&] {
        const auto R = Server.Requests.Items();
        return std::any_of(R.begin(), R.end(), [](const QByteArray& T) {
            return T.startsWith("/search?") && T.endsWith("&q=wendlarixword");
        });
    }));
    // "127.0.0.1:port/dotted" has a dot and no scheme: it is loaded from the server as it is,
    // not searched for and not taken for a file name.
    const QString Dotted = Server.URL("/dotted").mid(int(qstrlen("http://")));
    Main->Pages().NavigateBrowser(B, Dotted);
    EXPECT_EQ(B->NavigatedURL().toString(), Server.URL("/dotted"));
    ASSERT_TRUE(WaitUntil([&] { return Server.Count("/dotted") == 1; }));
}
