#include "browser/commands/NavigationCommands.h"

#include "browser/commands/ActionRegistry.h"
#include "browser/commands/MainCommandSet.h"

#include "browser/address/IEAddress.h"
#include "browser/address/MainAddressBar.h"
#include "browser/pages/BrowserStates.h"
#include "settings/OptionIndexes.h"
#include "support/MainWindowFixture.h"
#include "support/WhenShown.h"

#include <QFileDialog>
#include <QApplication>
#include <QLabel>
#include <QScopeGuard>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <QWebEngineFindTextResult>
#include <QWebEngineHistory>

#include <atomic>
#include <thread>

namespace {

class NavigationCommandsTest : public MainWindowFixture {
protected:
    static void Run(TformMain& Main, const char16_t* Name, int Key = 0, int Param = 0)
    {
        EXPECT_TRUE(Main.CommandHandlers().Run(TCommandInvocation{nullptr, QString::fromUtf16(Name), Key, Param}))
            << QString::fromUtf16(Name).toStdString();
    }
    // The page has loaded Title, is the active one and is known to hold an HTML document (the
    // commands that open in "the page at hand" look at that).
    static bool Ready(TformMain& Main, TEmbeddedWB* B, const char* Title)
    {
        if (!Loaded(Main, B, QString::fromLatin1(Title)))
            return false;
        if (Main.Pages().ActiveBrowser() != B)
            Main.Pages().ActivateBrowserTab(Main.Pages().BrowserTabIndex(B));
        return WaitUntil([&] { return Main.Pages().ActiveBrowser() == B && Main.Pages().HasActiveHTMLDocument(); });
    }
    static bool LoadedURL(TEmbeddedWB* B, const QString& URL)
    {
        return WaitUntil([&] { return B->url().toString() == URL && !B->page()->isLoading(); });
    }
    // The pages the server was asked for, in order (the engine's icon requests left out).
    static std::vector<QByteArray> PageRequests(TPageServer& Server, size_t From = 0)
    {
        std::vector<QByteArray> R;
        const auto Items = Server.Requests.Items();
        for (size_t I = From; I < Items.size(); ++I)
            if (!Items[I].startsWith("/favicon"))
                R.push_back(Items[I]);
        return R;
    }
    static QByteArray Html(const char* Title, const char* Body = "")
    {
        return QByteArray("<html><head><title>") + Title + "</title></head><body>" + Body + "</body></html>";
    }
};

}  // namespace

// The parent directory of an address: the document part goes, then the last directory;
// query and fragment stay; the root and an address without a path stay as they are.
TEST(ClimbDirURLTest, RemovesTheDocumentAndOneDirectory)
{
    const struct {
        const char* From;
        const char* To;
    } Cases[] = {
        {"http://h/a/b/page.html", "http://h/a/"},
        {"http://h/a/b/", "http://h/a/"},
        {"http://h/a/", "http://h/"},
        {"http://h/page.html", "http://h/"},
        {"http://h/", "http://h/"},
        {"http://h", "http://h"},
        {"http://h/a/b/page.html?q=1&r=%2F#frag", "http://h/a/?q=1&r=%2F#frag"},
        {"http://h/a%20b/c/d.html", "http://h/a b/"},
        {"http://u@h:8080/a/b/c", "http://u@h:8080/a/"},
        {"file:///home/u/x.html", "file:///home/"},
        {"about:blank", "about:blank"},
    };
    for (const auto& C : Cases)
        EXPECT_EQ(ClimbDirURL(QString::fromLatin1(C.From)), QString::fromLatin1(C.To)) << C.From;
}

// Back and forward walk the page's history; refresh asks the server again, for the active page
// or for every page.
TEST_F(NavigationCommandsTest, BackForwardAndRefresh)
{
    TPageServer Server;
    Server.Page("/one", Html("One"));
    Server.Page("/two", Html("Two"));
    Server.Page("/other", Html("Other"));
    auto Main = NewWindow();
    TEmbeddedWB* Other = Main->Pages().OpenURL(Server.URL("/other"), nullptr, true);
    ASSERT_TRUE(Loaded(*Main, Other, "Other"));
    TEmbeddedWB* B = Main->Pages().OpenURL(Server.URL("/one"), nullptr, true);
    ASSERT_TRUE(Ready(*Main, B, "One"));
    Main->Pages().NavigateBrowser(B, Server.URL("/two"));
    ASSERT_TRUE(Loaded(*Main, B, "Two"));

    Run(*Main, u"actionBrowserBack");
    ASSERT_TRUE(LoadedURL(B, Server.URL("/one")));
    EXPECT_TRUE(B->history()->canGoForward());
    Run(*Main, u"actionBrowserForward");
    ASSERT_TRUE(LoadedURL(B, Server.URL("/two")));
    EXPECT_FALSE(B->history()->canGoForward());

    const int Two = Server.Count("/two");
    Run(*Main, u"actionBrowserRefresh");
    EXPECT_TRUE(WaitUntil([&] { return Server.Count("/two") == Two + 1; }));
    ASSERT_TRUE(LoadedURL(B, Server.URL("/two")));
    EXPECT_EQ(Server.Count("/other"), 1) << "refresh of the active page only";

    Run(*Main, u"actionBrowserRefreshAll");
    EXPECT_TRUE(WaitUntil([&] { return Server.Count("/two") == Two + 2 && Server.Count("/other") == 2; }));
    ASSERT_TRUE(LoadedURL(B, Server.URL("/two")));
    ASSERT_TRUE(LoadedURL(Other, Server.URL("/other")));

    // The full reload goes to the server as well.
    Run(*Main, u"actionBrowserUpdateNoCacheAll");
    EXPECT_TRUE(WaitUntil([&] { return Server.Count("/two") == Two + 3 && Server.Count("/other") == 3; }));
}

// Stop ends a load the server keeps waiting; stop-all ends every page's.
TEST_F(NavigationCommandsTest, StopEndsTheLoad)
{
    std::atomic<bool> Release{false};
    std::atomic<int> Waiting{0};
    TTestServer Slow([&](TTestConn& C) {
        if (C.ReadHead().isEmpty())
            return;
        ++Waiting;
        for (int I = 0; I < 3000 && !Release; ++I)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    });
    const auto End = qScopeGuard([&] { Release = true; });
    const QString URL = QString::fromLatin1(Slow.Base() + "/slow");
    for (const char16_t* Command : {u"actionBrowserStop", u"actionBrowserStopAll"}) {
        auto Main = NewWindow();
        TEmbeddedWB* B = Main->Pages().OpenURL(URL, nullptr, true);
        QSignalSpy Finished(B, &QWebEngineView::loadFinished);
        const int Before = Waiting;
        ASSERT_TRUE(WaitUntil([&] { return Waiting == Before + 1; }));
        ASSERT_TRUE(B->page()->isLoading());
        Run(*Main, Command);
        ASSERT_TRUE(WaitUntil([&] { return !Finished.isEmpty(); }, 20000)) << QString::fromUtf16(Command).toStdString();
        EXPECT_FALSE(Finished.first().first().toBool());
        EXPECT_FALSE(B->page()->isLoading());
    }
}

// Home opens Browser/HomePage without its blanks in the page at hand, else "about:blank"; Go
// opens the address box's text without its blanks and does nothing for blanks only.
TEST_F(NavigationCommandsTest, HomePageAndGo)
{
    TPageServer Server;
    Server.Page("/start", Html("Start"));
    Server.Page("/home", Html("Home"));
    Server.Page("/go", Html("Go"));
    auto Main = NewWindow();
    TEmbeddedWB* B = Main->Pages().OpenURL(Server.URL("/start"), nullptr, true);
    ASSERT_TRUE(Ready(*Main, B, "Start"));
    Main->MainOptions()->Browser->SetString(OptionIndex::Browser::HomePage, QStringLiteral(" \t "));
    Run(*Main, u"actionBrowserHomePage");
    ASSERT_TRUE(LoadedURL(B, QStringLiteral("about:blank")));
    ASSERT_TRUE(WaitUntil([&] { return Main->Pages().HasActiveHTMLDocument(); }));

    Main->MainOptions()->Browser->SetString(OptionIndex::Browser::HomePage, QStringLiteral("  ") + Server.URL("/home") + u' ');
    Run(*Main, u"actionBrowserHomePage");
    ASSERT_TRUE(Ready(*Main, B, "Home"));
    EXPECT_EQ(Main->Pages().BrowserCount(), 1) << "the page at hand, not a new one";

    Main->Pages().SetAddressText(QStringLiteral(" \t\r\n "));
    Run(*Main, u"actionBrowserGo");
    Main->Pages().SetAddressText(QStringLiteral("\t") + Server.URL("/go") + QStringLiteral("  "));
    Run(*Main, u"actionBrowserGo");
    ASSERT_TRUE(Loaded(*Main, B, "Go"));
    EXPECT_EQ(PageRequests(Server), (std::vector<QByteArray>{"/start", "/home", "/go"}));
    EXPECT_EQ(Main->Pages().BrowserCount(), 1);
}

// One directory up puts the parent's address in the address box and opens it; at the root the
// address stays and nothing is asked of the server.
TEST_F(NavigationCommandsTest, ClimbDirOpensTheParent)
{
    TPageServer Server;
    Server.Page("/a/b/page.html", Html("Page"));
    Server.Page("/a/b/", Html("B"));
    Server.Page("/a/", Html("A"));
    Server.Page("/", Html("Root"));
    auto Main = NewWindow();
    TEmbeddedWB* B = Main->Pages().OpenURL(Server.URL("/a/b/page.html"), nullptr, true);
    ASSERT_TRUE(Ready(*Main, B, "Page"));
    Run(*Main, u"actionBrowserClimbDir");
    ASSERT_TRUE(Ready(*Main, B, "A"));
    EXPECT_EQ(Main->Pages().AddressText(), Server.URL("/a/"));

    Main->Pages().NavigateBrowser(B, Server.URL("/a/b/"));
    ASSERT_TRUE(Ready(*Main, B, "B"));
    Run(*Main, u"actionBrowserClimbDir");
    ASSERT_TRUE(Ready(*Main, B, "A"));
    Run(*Main, u"actionBrowserClimbDir");
    ASSERT_TRUE(Ready(*Main, B, "Root"));

    const size_t Before = Server.Requests.Items().size();
    Run(*Main, u"actionBrowserClimbDir");
    EXPECT_EQ(Main->Pages().AddressText(), Server.URL("/"));
    // A refresh is the next request the server must see.
    Run(*Main, u"actionBrowserRefresh");
    ASSERT_TRUE(WaitUntil([&] { return !PageRequests(Server, Before).empty(); }));
    EXPECT_EQ(PageRequests(Server, Before), std::vector<QByteArray>{"/"});
    EXPECT_EQ(Server.Count("/a/"), 2);
    EXPECT_EQ(Main->Pages().BrowserCount(), 1);
}

// A local document opens in the page at hand and the page is saved to the chosen file; a
// cancelled dialog does neither.
TEST_F(NavigationCommandsTest, OpenAndSaveFiles)
{
    QTemporaryDir Dir;
    const QString Local = Dir.filePath(QStringLiteral("local.html"));
    {
        QFile F(Local);
        ASSERT_TRUE(F.open(QIODevice::WriteOnly));
        F.write(Html("Local", "<p>local words</p>"));
    }
    TPageServer Server;
    Server.Page("/start", Html("Start"));
    auto Main = NewWindow();
    TEmbeddedWB* B = Main->Pages().OpenURL(Server.URL("/start"), nullptr, true);
    ASSERT_TRUE(Ready(*Main, B, "Start"));

    auto Nav = RegisterNavigationCommands(Main->CommandHandlers(), *Main);
    int Asked = 0;
    QString Answer;
    Nav->AskOpenFileName = [&](QWidget*) { return ++Asked, Answer; };
    Run(*Main, u"actionBrowserLoadFromFile");
    Answer = Local;
    Run(*Main, u"actionBrowserLoadFromFile");
    EXPECT_EQ(Asked, 2);
    ASSERT_TRUE(Loaded(*Main, B, "Local"));
    EXPECT_EQ(Main->Pages().BrowserCount(), 1);
    EXPECT_EQ(B->url(), QUrl::fromLocalFile(Local));
    ASSERT_TRUE(WaitUntil([&] { return Main->Pages().HasActiveDocument(); }));

    const QString Saved = Dir.filePath(QStringLiteral("saved.html"));
    QString Suggested;
    Answer.clear();
    Nav->AskSaveFileName = [&](TEmbeddedWB* Page, const QString& S) {
        EXPECT_EQ(Page, B);
        Suggested = S;
        return Answer;
    };
    Run(*Main, u"actionBrowserSaveToFile");
    EXPECT_EQ(Suggested, QStringLiteral("local.html"));
    Answer = Saved;
    Run(*Main, u"actionBrowserSaveToFile");
    ASSERT_TRUE(WaitUntil([&] {
        QFile F(Saved);
        return F.open(QIODevice::ReadOnly) && F.readAll().contains("local words");
    }));
    EXPECT_EQ(QDir(Dir.path()).entryList(QDir::Files).size(), 2) << "the cancelled save wrote nothing";
}

// The source opens in a page of its own; find shows the find bar over the page, which finds
// the page's words; properties shows the page's facts.
TEST_F(NavigationCommandsTest, ViewSourceFindAndProperties)
{
    TPageServer Server;
    Server.Page("/doc", Html("Doc", "a needle and another needle"));
    auto Main = NewWindow();
    // Without a page the page commands do nothing.
    for (const char16_t* Name : {u"actionBrowserViewSource", u"actionBrowserFind", u"actionBrowserProperties",
                                 u"actionBrowserBack", u"actionBrowserRefresh", u"actionBrowserSaveToFile"})
        Run(*Main, Name);
    EXPECT_EQ(Main->Pages().BrowserCount(), 0);

    TEmbeddedWB* B = Main->Pages().OpenURL(Server.URL("/doc"), nullptr, true);
    ASSERT_TRUE(Ready(*Main, B, "Doc"));

    Run(*Main, u"actionBrowserViewSource");
    ASSERT_EQ(Main->Pages().BrowserCount(), 2);
    TEmbeddedWB* Source = Main->Pages().Browser(1);
    EXPECT_TRUE(WaitUntil([&] { return Source->url().toString() == QStringLiteral("view-source:") + Server.URL("/doc"); }))
        << Source->url().toString().toStdString();
    EXPECT_EQ(B->url().toString(), Server.URL("/doc"));

    Main->Pages().ActivateBrowserTab(Main->Pages().BrowserTabIndex(B));
    ASSERT_EQ(Main->Pages().ActiveBrowser(), B);
    Run(*Main, u"actionBrowserFind");
    ASSERT_NE(B->FindBar(), nullptr);
    EXPECT_TRUE(B->FindBar()->isVisibleTo(B));
    auto* Edit = B->FindBar()->findChild<QLineEdit*>(QStringLiteral("editFind"));
    ASSERT_NE(Edit, nullptr);
    QSignalSpy Found(B->page(), &QWebEnginePage::findTextFinished);
    Edit->setText(QStringLiteral("needle"));
    QTest::keyClick(Edit, Qt::Key_Return);
    ASSERT_TRUE(WaitUntil([&] { return !Found.isEmpty(); }));
    EXPECT_EQ(Found.first().first().value<QWebEngineFindTextResult>().numberOfMatches(), 2);

    Run(*Main, u"actionBrowserProperties");
    ASSERT_NE(B->PropertiesDialog(), nullptr);
    auto* Address = B->PropertiesDialog()->findChild<QLabel*>(QStringLiteral("labelAddress"));
    ASSERT_NE(Address, nullptr);
    EXPECT_EQ(Address->text(), Server.URL("/doc"));
}

// Ctrl+S in the real window opens the save dialog in the home folder, not in the folder the
// program was started from; the next one opens where the last file was saved.
TEST_F(NavigationCommandsTest, SaveDialogOpensInTheHomeThenTheLastFolder)
{
    QTemporaryDir Started, Elsewhere;
    const QString Before = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(Started.path()));
    const auto Back = qScopeGuard([&] { QDir::setCurrent(Before); });
    TPageServer Server;
    Server.Page("/doc.html", Html("Doc", "<p>doc words</p>"));
    auto Main = NewWindow();
    Main->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(Main.get()));
    TEmbeddedWB* B = Main->Pages().OpenURL(Server.URL("/doc.html"), nullptr, true);
    ASSERT_TRUE(Ready(*Main, B, "Doc"));
    ASSERT_TRUE(WaitUntil([&] { return Main->Pages().HasActiveDocument() && B->focusProxy(); }));
    Main->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(Main.get()));
    Main->CommandSet().UpdateStates();
    ASSERT_TRUE(Main->Actions().Action(u"actionBrowserSaveToFile")->isEnabled());

    const QString Saved = QDir(Elsewhere.path()).filePath(QStringLiteral("saved.html"));
    QStringList Folders;
    const auto Save = [&](const QString& Chosen) {
        WhenShown<QFileDialog>([&, Chosen](QFileDialog& D) {
            Folders.append(QDir(D.directory()).absolutePath());
            if (Chosen.isEmpty()) {
                D.reject();
                return;
            }
            D.selectFile(Chosen);
            static_cast<QDialog&>(D).accept();
        });
        // The key goes where the user's goes: to the page of the active window, which has
        // the focus (again, after a dialog).
        Main->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(Main.get()));
        QWidget* Page = B->focusProxy();
        Page->setFocus();
        WaitUntil([&] { return Page->hasFocus(); }, 10000);
        QTest::keyClick(Page, Qt::Key_S, Qt::ControlModifier);
        QTest::keyRelease(Page, Qt::Key_Control);
    };
    Save(Saved);
    ASSERT_EQ(Folders.size(), 1);
    EXPECT_EQ(Folders[0], QDir::homePath());
    ASSERT_TRUE(WaitUntil([&] {
        QFile F(Saved);
        return F.open(QIODevice::ReadOnly) && F.readAll().contains("doc words");
    }));
    Save(QString());
    ASSERT_EQ(Folders.size(), 2);
    EXPECT_EQ(Folders[1], QFileInfo(Elsewhere.path()).absoluteFilePath());
    EXPECT_TRUE(QDir(Started.path()).isEmpty());
}

// The find bar closes with Escape typed into it through the window's own key path: the
// window's Stop (also Escape) does not take the key from the box.
TEST_F(NavigationCommandsTest, EscapeInTheFindBarClosesIt)
{
    TPageServer Server;
    Server.Page("/doc", Html("Doc", "a needle"));
    auto Main = NewWindow();
    Main->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(Main.get()));
    TEmbeddedWB* B = Main->Pages().OpenURL(Server.URL("/doc"), nullptr, true);
    ASSERT_TRUE(Ready(*Main, B, "Doc"));
    Main->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(Main.get()));
    B->ShowFindDialog();
    ASSERT_TRUE(WaitUntil([&] { return B->FindBar() && B->FindBar()->isVisible(); }));
    auto* Edit = B->FindBar()->findChild<QLineEdit*>(QStringLiteral("editFind"));
    ASSERT_NE(Edit, nullptr);
    ASSERT_TRUE(WaitUntil([&] { return Edit->hasFocus(); }));
    for (const QChar C : QStringLiteral("needle"))
        QTest::keyClick(Main->windowHandle(), C.toLatin1());
    ASSERT_TRUE(WaitUntil([&] { return Edit->text() == QStringLiteral("needle"); }));
    QTest::keyClick(Main->windowHandle(), Qt::Key_Escape);
    EXPECT_TRUE(WaitUntil([&] { return !B->FindBar()->isVisible(); }, 10000));
    EXPECT_FALSE(Edit->hasFocus());
    // Opened again, it comes back for another search.
    B->ShowFindDialog();
    EXPECT_TRUE(WaitUntil([&] { return B->FindBar()->isVisible() && Edit->hasFocus(); }));
}

// A link to a place in the same document loads nothing, and the address box still shows where
// the page now is: the address with the fragment; Back (Alt+Left in the page) shows the address
// before it again.
TEST_F(NavigationCommandsTest, FragmentLinkUpdatesTheAddressBox)
{
    TPageServer Server;
    Server.Page("/doc", Html("Doc", "<a id=go href='#part2'>to part 2</a><div style='height: 3000px'></div><h2 id=part2>2</h2>"));
    auto Main = NewWindow();
    Main->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(Main.get()));
    TEmbeddedWB* B = Main->Pages().OpenURL(Server.URL("/doc"), nullptr, true);
    ASSERT_TRUE(Ready(*Main, B, "Doc"));
    const auto Box = [&] { return TMainAddressBar::Of(*Main)->AddressBox()->currentText(); };
    ASSERT_TRUE(WaitUntil([&] { return Box() == Server.URL("/doc"); }));
    Eval(B, QStringLiteral("document.getElementById('go').click(); 0"));
    EXPECT_TRUE(WaitUntil([&] { return Box() == Server.URL("/doc#part2"); }, 10000)) << Box().toStdString();
    EXPECT_EQ(B->url().toString(), Server.URL("/doc#part2"));
    EXPECT_EQ(Server.Count("/doc"), 1);

    Main->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(Main.get()));
    ASSERT_TRUE(WaitUntil([&] { return B->history()->canGoBack(); }));
    QWidget* Page = B->focusProxy();
    Page->setFocus();
    ASSERT_TRUE(WaitUntil([&] { return Page->hasFocus(); }));
    QTest::keyClick(Page, Qt::Key_Left, Qt::AltModifier);
    EXPECT_TRUE(WaitUntil([&] { return B->url().toString() == Server.URL("/doc"); }, 10000)) << B->url().toString().toStdString();
    EXPECT_TRUE(WaitUntil([&] { return Box() == Server.URL("/doc"); }, 10000)) << Box().toStdString();
    EXPECT_EQ(Server.Count("/doc"), 1);
}
