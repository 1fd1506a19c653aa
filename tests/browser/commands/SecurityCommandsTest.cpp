// The security, cookie, proxy and privacy commands on a real window with pages from 127.0.0.1:
// the script switch stops a page's script, cookie levels decide what the server sees, the
// proxy and security-group menus and their items, the route pages and the program's own
// requests take through a proxy on 127.0.0.1, and the dialogs through their hooks.
#include "browser/commands/SecurityCommands.h"

#include "browser/commands/MainCommandSet.h"
#include "browser/dialogs/SecurityOptions.h"
#include "browser/frame/MainStatusBar.h"
#include "browser/window/MainServices.h"
#include "browser/pages/SecurityZone.h"
#include "browser/window/MainTexts.h"
#include "browser/pages/BrowserStates.h"
#include "browser/pages/ProxyProbe.h"
#include "settings/BrowserProxy.h"
#include "settings/OptionIndexes.h"
#include "settings/SetupBrowserProxy.h"
#include "support/CookieServer.h"
#include "support/DataFolder.h"
#include "support/MainWindowFixture.h"
#include "support/Pictures.h"
#include "support/WhenShown.h"

#include <QAction>
#include <QApplication>
#include <QBuffer>
#include <QImage>
#include <QLineEdit>
#include <QTimer>
#include <QTreeView>
#include <QCheckBox>
#include <QMenu>
#include <QNetworkProxy>
#include <QPainter>
#include <QPushButton>
#include <QScopeGuard>
#include <QTest>

namespace {

namespace I = OptionIndex;

// A forward proxy on 127.0.0.1 that logs the request line of every request it gets and answers
// each with a page titled after the address asked for (a 404 for favicons). It never connects
// anywhere itself.
class TLoggingProxy {
public:
    TLoggingProxy()
        : FServer([this](TTestConn& C) {
              const QByteArray Head = C.ReadHead();
              if (Head.isEmpty())
                  return;
              const QByteArray Line = Head.left(Head.indexOf("\r\n"));
              Lines.Add(Line);
              if (Line.contains("/favicon.ico ")) {
                  C.Send("HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
                  return;
              }
              const QByteArray Body = "<html><head><title>" + Line.split(' ').value(1) +
                                      "</title><link rel=icon href='data:,'></head><body>proxied</body></html>";
              C.Send("HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nCache-Control: no-store\r\nConnection: close\r\n"
                     "Content-Length: " + QByteArray::number(Body.size()) + "\r\n\r\n" + Body);
          })
    {
    }
    QString Address() const { return QStringLiteral("127.0.0.1:%1").arg(FServer.Port()); }
    int Count(const QByteArray& Line)
    {
        const auto L = Lines.Items();
        return int(std::count(L.begin(), L.end(), Line));
    }
    // Every request line it got, one a line, for a failure's message.
    QByteArray Seen()
    {
        QByteArray All;
        for (const QByteArray& L : Lines.Items())
            All += L + '\n';
        return All;
    }
    TRecorder Lines;

private:
    TTestServer FServer;
};


class SecurityCommandsTest : public MainWindowFixture {
protected:
    void SetUp() override
    {
        Main = NewWindow();
        Commands = TSecurityCommands::Of(*Main);
        ASSERT_TRUE(Commands);
        Commands->ShowWarning = [this](QWidget*, const QString&, const QString& Text) { Warnings.append(Text); };
    }
    void TearDown() override
    {
        if (Main)
            Main->Pages().CloseAllPages();
        Main.reset();
    }
    QAction* Action(const char* Name) { return Main->FindAction(QString::fromLatin1(Name)); }
    // Runs the command as a click does, with the ticks the state rules give.
    void Trigger(const char* Name)
    {
        Main->CommandSet().UpdateStates();
        QAction* A = Action(Name);
        ASSERT_TRUE(A) << Name;
        A->trigger();
        Main->CommandSet().UpdateStates();
    }
    TEmbeddedWB* Open(const QString& URL, const QString& Title)
    {
        TEmbeddedWB* B = Main->Pages().OpenURL(URL, nullptr, true);
        EXPECT_TRUE(B && Loaded(*Main, B, Title));
        if (B)
            Main->Pages().ActivateBrowserTab(Main->Pages().BrowserTabIndex(B));
        return B;
    }
    bool Visit(TEmbeddedWB* B, const QString& URL, const QString& Title)
    {
        B->NavigateTo(URL);
        return Loaded(*Main, B, Title);
    }
    // The proxy list holds one entry, Title for the server HTTP; answers its item in
    // ツール → プロキシ (absent when the menu shows none).
    QAction* OnlyProxy(const QString& Title, const QString& HTTP)
    {
        TBrowserOptions& B = *Main->MainOptions()->Browser;
        B.ProxyList->Clear();
        auto Rec = NewProxyRecord();
        Rec->Title = Title;
        Rec->HTTP = HTTP;
        B.ProxyList->Add(std::move(Rec));
        Commands->RebuildProxyMenu();
        QAction* Item = nullptr;
        for (QAction* A : Main->CommandSet().MainMenu(QStringLiteral("mitemProxies"))->actions())
            if (A->property("ProxyIndex").isValid())
                Item = A;
        return Item;
    }
    // Local's address with 0.0.0.0 for its host: the engine sends it to a proxy, and the kernel
    // connects it to Local when asked directly.
    static QString Unspecified(const TPageServer& Local, const char* Path)
    {
        return Local.URL(Path).replace(QStringLiteral("127.0.0.1"), QStringLiteral("0.0.0.0"));
    }
    QStringList ProxyCaptions()
    {
        QStringList R;
        bool After = false;
        for (QAction* A : Main->CommandSet().MainMenu(QStringLiteral("mitemProxies"))->actions()) {
            if (After)
                R.append(A->text() + (A->isChecked() ? QStringLiteral(" *") : QString()));
            After = After || A->objectName() == QLatin1String("mitemSeparatorProxy");
        }
        return R;
    }

    TDataFolder D;
    std::unique_ptr<TformMain> Main;
    TSecurityCommands* Commands = nullptr;
    QStringList Warnings;
};

}  // namespace

// Scripts off on the shown page: it reloads once per change with UpdateOnChange, its script
// no longer runs, and the second change gives the old set back; without UpdateOnChange the
// switch changes but nothing reloads.
TEST_F(SecurityCommandsTest, ScriptSwitchReloadsThePageAndStopsItsScript)
{
    TCookieServer Server{"Set-Cookie: c=1; Path=/; Max-Age=3600\r\n", [](const QByteArray& Path) {
                             return Path == "/script" ? QByteArray("<html><head><title>script</title><script>fetch('/ran')</script>"
                                                                   "</head><body>x</body></html>")
                                                      : QByteArray();
                         }};
    Main->MainOptions()->Browser->Security->SetBoolean(I::BrowserSecurity::UpdateOnChange, true);
    TEmbeddedWB* B = Open(Server.URL("/script"), QStringLiteral("script"));
    ASSERT_TRUE(B);
    ASSERT_TRUE(WaitUntil([&] { return Server.Count("/ran") == 1; }));
    const TBrowserSecurities Before = TBrowserSecurities(B->Securities());
    ASSERT_TRUE(Before & SecurityBit(bsScript));

    Trigger("actionSecurityCurrentScript");
    EXPECT_FALSE(B->Securities() & SecurityBit(bsScript));
    ASSERT_TRUE(WaitUntil([&] { return Server.Count("/script") == 2 && !B->page()->isLoading(); }));
    ASSERT_TRUE(Visit(B, Server.URL("/after"), QStringLiteral("after")));
    EXPECT_EQ(Server.Count("/ran"), 1);
    B->page()->triggerAction(QWebEnginePage::Back);
    ASSERT_TRUE(Loaded(*Main, B, QStringLiteral("script")));

    Trigger("actionSecurityCurrentScript");
    EXPECT_EQ(TBrowserSecurities(B->Securities()), Before);
    EXPECT_TRUE(WaitUntil([&] { return Server.Count("/ran") == 2; }));

    Main->MainOptions()->Browser->Security->SetBoolean(I::BrowserSecurity::UpdateOnChange, false);
    const int Loads = Server.Count("/script");
    Trigger("actionSecurityCurrentDownloadImage");
    EXPECT_FALSE(B->Securities() & SecurityBit(bsDownloadImage));
    ASSERT_TRUE(Visit(B, Server.URL("/later"), QStringLiteral("later")));
    EXPECT_EQ(Server.Count("/script"), Loads);
}

// The default switches store the set of new pages; a security group's item sets it whole,
// an index out of range nothing.
TEST_F(SecurityCommandsTest, DefaultSwitchesAndSecurityGroups)
{
    TBrowserSecurityOptions& S = *Main->MainOptions()->Browser->Security;
    S.SetDefaultSecurities(AllBrowserSecurities);
    Trigger("actionSecurityDefaultJava");
    EXPECT_EQ(BrowserSecuritiesToText(S.GetDefaultSecurities()), QStringLiteral("S-XDIMV"));
    Main->CommandSet().Actions();
    Commands->actionSecurityInheritExecute();
    EXPECT_TRUE(S.GetBoolean(I::BrowserSecurity::Inherit));

    S.SecurityGroups.AddRecord(QStringLiteral("安全 & 静か"), QStringLiteral("ヒント"), SecurityBit(bsDownloadImage));
    S.SecurityGroups.AddRecord(QStringLiteral("全部"), QString(), AllBrowserSecurities);
    Commands->RebuildSecurityGroupMenu();
    QMenu* M = Main->CommandSet().MainMenu(QStringLiteral("mitemSecurityGroup"));
    ASSERT_TRUE(M);
    ASSERT_EQ(M->actions().size(), 2);
    EXPECT_EQ(M->actions()[0]->text(), QStringLiteral("安全 && 静か"));
    EXPECT_EQ(M->actions()[0]->statusTip(), QStringLiteral("ヒント"));
    M->actions()[0]->trigger();
    EXPECT_EQ(BrowserSecuritiesToText(S.GetDefaultSecurities()), QStringLiteral("----I--"));
    Commands->SecurityGroupItemClick(2);
    Commands->SecurityGroupItemClick(-1);
    EXPECT_EQ(BrowserSecuritiesToText(S.GetDefaultSecurities()), QStringLiteral("----I--"));
    Commands->RebuildSecurityGroupMenu();
    EXPECT_EQ(M->actions().size(), 2);  // rebuilt, not added to
}

// Level 0 and blocked cookies: the server sees no Cookie header; all allowed brings it back;
// the cookie toggle run twice returns the first policy, and the ticks follow the zone.
TEST_F(SecurityCommandsTest, CookieLevelsDecideWhatTheServerSees)
{
    TCookieServer Server{"Set-Cookie: c=1; Path=/; Max-Age=3600\r\n", [](const QByteArray& Path) {
                             return Path == "/script" ? QByteArray("<html><head><title>script</title><script>fetch('/ran')</script>"
                                                                   "</head><body>x</body></html>")
                                                      : QByteArray();
                         }};
    Main->Pages().CloseAllPages();
    TEmbeddedWB* B = Open(Server.URL("/set"), QStringLiteral("set"));
    ASSERT_TRUE(B);
    ASSERT_TRUE(Visit(B, Server.URL("/check"), QStringLiteral("check")));
    EXPECT_EQ(Server.CookieOf("/check"), "c=1");

    Trigger("actionBrowserCookiesIE6NoCookies");
    EXPECT_TRUE(Action("actionBrowserCookiesIE6NoCookies")->isChecked());
    EXPECT_FALSE(Action("actionBrowserCookiesIE6Low")->isChecked());
    ASSERT_TRUE(Visit(B, Server.URL("/check2"), QStringLiteral("check2")));
    EXPECT_EQ(Server.CookieOf("/check2"), QByteArray());

    Trigger("actionBrowserCookiesIE6Low");
    ASSERT_TRUE(Visit(B, Server.URL("/check3"), QStringLiteral("check3")));
    EXPECT_EQ(Server.CookieOf("/check3"), "c=1");

    TIESecurityZone* Z = TIESecurityZone::Of(*Main);
    ASSERT_TRUE(Z);
    Trigger("actionBrowserCookies");
    EXPECT_FALSE(Z->CookiesAllowed());
    EXPECT_FALSE(Action("actionBrowserCookies")->isChecked());
    EXPECT_TRUE(Main->MainOptions()->Browser->Security->GetBoolean(I::BrowserSecurity::UseCookies));
    ASSERT_TRUE(Visit(B, Server.URL("/check4"), QStringLiteral("check4")));
    EXPECT_EQ(Server.CookieOf("/check4"), QByteArray());
    Trigger("actionBrowserCookies");
    EXPECT_TRUE(Z->CookiesAllowed());
    EXPECT_TRUE(Action("actionBrowserCookies")->isChecked());
    Trigger("actionBrowserCookiesSession");
    EXPECT_FALSE(Z->SessionCookiesAllowed());
    EXPECT_FALSE(Action("actionBrowserCookiesSession")->isChecked());
    Main->Pages().CloseAllPages();
}

// Sixteen entries and the extra item; an item applies its entry and ticks alone; the direct
// connection unticks them all and the caption loses the proxy name.
TEST_F(SecurityCommandsTest, ProxyMenuItemsAndDirectConnection)
{
    std::vector<QString> Applied;
    const auto Old = SetProcessProxy;
    const auto Restore = qScopeGuard([&] { SetProcessProxy = Old; });
    SetProcessProxy = [&](const TProxySettings& S) { Applied.push_back(S.Text); };
    TBrowserOptions& B = *Main->MainOptions()->Browser;
    B.SetBoolean(I::Browser::DisplayProxyToCaption, true);
    B.ProxyList->Clear();
    for (int K = 0; K < 18; ++K) {
        auto Rec = NewProxyRecord();
        Rec->Title = K == 5 ? QStringLiteral("a&b") : QStringLiteral("p%1").arg(K);
        Rec->HTTP = QStringLiteral("127.0.0.1:%1").arg(3000 + K);
        B.ProxyList->Add(std::move(Rec));
    }
    B.ProxyList->Current = QStringLiteral("p1");
    Commands->RebuildProxyMenu();
    QStringList Captions = ProxyCaptions();
    ASSERT_EQ(Captions.size(), 17);
    EXPECT_EQ(Captions[0], QStringLiteral("&0: p0"));
    EXPECT_EQ(Captions[1], QStringLiteral("&1: p1 *"));
    EXPECT_EQ(Captions[5], QStringLiteral("&5: a&&b"));
    EXPECT_EQ(Captions[15], QStringLiteral("&F: p15"));
    EXPECT_EQ(Captions[16], QStringLiteral("more... (total 18 items)"));

    QMenu* M = Main->CommandSet().MainMenu(QStringLiteral("mitemProxies"));
    const auto Items = M->actions();
    Items[Items.size() - 17 + 10]->trigger();
    ASSERT_FALSE(Applied.empty());
    EXPECT_TRUE(Applied.back().contains(QStringLiteral("127.0.0.1:3010"))) << Applied.back().toStdString();
    EXPECT_EQ(B.ProxyList->Current, QStringLiteral("p10"));
    EXPECT_FALSE(B.GetBoolean(I::Browser::ProxySameAsInternetOption));
    Captions = ProxyCaptions();
    EXPECT_EQ(Captions.filter(QStringLiteral(" *")), QStringList{QStringLiteral("&A: p10 *")});
    EXPECT_EQ(Main->windowTitle(), MainTexts::ApplicationTitle + QStringLiteral(" <p10>"));

    // The extra item chooses among all of them.
    Commands->SelectProxy = [](QWidget*, TBrowserProxyList& List) {
        List.Apply(17);
        return true;
    };
    Items.back()->trigger();
    EXPECT_EQ(B.ProxyList->Current, QStringLiteral("p17"));
    EXPECT_EQ(ProxyCaptions().filter(QStringLiteral(" *")), QStringList());

    Trigger("actionBrowserProxyDirect");
    EXPECT_TRUE(Applied.back().isEmpty());
    EXPECT_TRUE(B.ProxyList->Current.isEmpty());
    EXPECT_EQ(ProxyCaptions().filter(QStringLiteral(" *")), QStringList());
    EXPECT_EQ(Main->windowTitle(), MainTexts::ApplicationTitle);
    EXPECT_TRUE(Action("actionBrowserProxyDirect")->isChecked());

    Trigger("actionBrowserProxySameAsInternetOption");
    EXPECT_TRUE(B.GetBoolean(I::Browser::ProxySameAsInternetOption));
    EXPECT_EQ(Warnings, QStringList{QStringLiteral("設定を有効にするには Wendlarix を再起動してください")});
}

// The proxy editor works on a copy: Cancel keeps the list, OK puts the copy in its place and
// rebuilds the menu.
TEST_F(SecurityCommandsTest, ProxySetupEditsACopy)
{
    TBrowserOptions& B = *Main->MainOptions()->Browser;
    B.ProxyList->Clear();
    const TBrowserProxyList* Before = B.ProxyList.get();
    bool Answer = false;
    Commands->EditProxies = [&](QWidget*, TBrowserProxyList& Copy) {
        EXPECT_NE(&Copy, B.ProxyList.get());
        auto Rec = NewProxyRecord();
        Rec->Title = QStringLiteral("new");
        Copy.Add(std::move(Rec));
        return Answer;
    };
    Trigger("actionBrowserProxySetup");
    EXPECT_EQ(B.ProxyList.get(), Before);
    EXPECT_EQ(B.ProxyList->Count(), 0);
    Answer = true;
    Trigger("actionBrowserProxySetup");
    EXPECT_EQ(B.ProxyList->Count(), 1);
    EXPECT_EQ(ProxyCaptions(), QStringList{QStringLiteral("&0: new")});
}

// The proxy's item in ツール → プロキシ sends page loads through the proxy, and the page's favicon
// fetch by the program's own client too; ダイレクトに接続 takes both off it again, and choosing
// the item once more puts them back. The engine never sends a loopback address to a proxy, so
// the page that must go through it is asked of 0.0.0.0 (the kernel connects that to 127.0.0.1
// when it is asked directly: the local server then logs it). Nothing here names a host that
// would be looked up in the DNS.
//
// The engine takes a change at its next proxy look-up, and the request that makes that look-up
// still goes the old way: after each change a page of the local server (never proxied) comes
// first.
TEST_F(SecurityCommandsTest, ProxyItemAndDirectConnectionChooseTheRoute)
{
    TLoggingProxy Proxy;
    TPageServer Local;
    // Each page of the local server is titled after its path.
    for (const char* Path : {"/1", "/2", "/3", "/direct"})
        Local.Page(Path, QByteArray("<html><head><title>") + Path + "</title><link rel=icon href='data:,'></head><body></body></html>");
    // Later tests of this process start from the direct connection, whatever happens here.
    const auto Restore = qScopeGuard([] { QNetworkProxy::setApplicationProxy(QNetworkProxy(QNetworkProxy::NoProxy)); });
    const auto Unspecified = [&](const char* Path) { return SecurityCommandsTest::Unspecified(Local, Path); };
    const auto ProxyFor = [](const char* URL) {
        return QNetworkProxyFactory::proxyForQuery(QNetworkProxyQuery(QUrl(QString::fromLatin1(URL)))).value(0);
    };
    ASSERT_TRUE(Main->MainOptions()->Bookmark->GetBoolean(I::Bookmark::DownloadFavIcon));
    QAction* Item = OnlyProxy(QStringLiteral("logging"), Proxy.Address());
    ASSERT_TRUE(Item);
    EXPECT_EQ(Item->text(), QStringLiteral("&0: logging"));

    Item->trigger();
    EXPECT_TRUE(Item->isChecked());
    EXPECT_EQ(ProxyFor(Unspecified("/").toLatin1().constData()).port(), quint16(Proxy.Address().section(u':', 1).toInt()));
    TEmbeddedWB* Page = Open(Local.URL("/1"), QStringLiteral("/1"));
    ASSERT_TRUE(Page);
    ASSERT_TRUE(Visit(Page, Unspecified("/proxied"), Unspecified("/proxied")));
    EXPECT_EQ(Proxy.Count("GET " + Unspecified("/proxied").toLatin1() + " HTTP/1.1"), 1);
    EXPECT_EQ(Local.Count("/proxied"), 0);
    // The favicon of the page, asked by the program's own HTTP/1.0 client through the proxy.
    ASSERT_TRUE(WaitUntil([&] { return Proxy.Count("GET " + Unspecified("/favicon.ico").toLatin1() + " HTTP/1.0") == 1; }));
    Main->Pages().CloseAllPages();

    Trigger("actionBrowserProxyDirect");
    EXPECT_FALSE(Item->isChecked());
    EXPECT_EQ(ProxyFor(Unspecified("/").toLatin1().constData()).type(), QNetworkProxy::NoProxy);
    const size_t Logged = Proxy.Lines.Items().size();
    const int Favicons = Local.Count("/favicon.ico");
    Page = Open(Local.URL("/2"), QStringLiteral("/2"));
    ASSERT_TRUE(Page);
    // The own client fetches this page's favicon from the local server itself.
    ASSERT_TRUE(WaitUntil([&] { return Local.Count("/favicon.ico") == Favicons + 1; }));
    ASSERT_TRUE(Visit(Page, Unspecified("/direct"), QStringLiteral("/direct")));
    EXPECT_EQ(Local.Count("/direct"), 1);
    EXPECT_EQ(Proxy.Lines.Items().size(), Logged);

    // Chosen again, the proxy carries the pages again.
    Item->trigger();
    ASSERT_TRUE(Visit(Page, Local.URL("/3"), QStringLiteral("/3")));
    ASSERT_TRUE(Visit(Page, Unspecified("/again"), Unspecified("/again")));
    EXPECT_EQ(Proxy.Count("GET " + Unspecified("/again").toLatin1() + " HTTP/1.1"), 1);
    EXPECT_EQ(Local.Count("/again"), 0);
    Main->Pages().CloseAllPages();
}

// The proxy chosen in ツール → プロキシ carries the very next page load, with nothing loaded in
// between; ダイレクトに接続 takes the next one off it just as at once.
TEST_F(SecurityCommandsTest, ProxyChoiceCarriesTheNextPageLoad)
{
    TLoggingProxy Proxy;
    TPageServer Local;
    for (const char* Path : {"/start", "/direct"})
        Local.Page(Path, QByteArray("<html><head><title>") + Path + "</title><link rel=icon href='data:,'></head><body></body></html>");
    const auto Restore = qScopeGuard([] { QNetworkProxy::setApplicationProxy(QNetworkProxy(QNetworkProxy::NoProxy)); });
    const auto Unspecified = [&](const char* Path) { return SecurityCommandsTest::Unspecified(Local, Path); };
    QAction* Item = OnlyProxy(QStringLiteral("logging"), Proxy.Address());
    ASSERT_TRUE(Item);
    // An earlier test of this process may have left the engine on its proxy: direct first.
    Trigger("actionBrowserProxyDirect");
    TProxyProbe* Probe = TProxyProbe::Of(&Main->Pages());
    ASSERT_TRUE(Probe);
    ASSERT_TRUE(WaitUntil([&] { return !Probe->Settling(); }));
    // The page has loaded over the direct connection before the choice.
    TEmbeddedWB* Page = Open(Unspecified("/start"), QStringLiteral("/start"));
    ASSERT_TRUE(Page);
    ASSERT_EQ(Local.Count("/start"), 1);

    // Each load goes the window's way (an address typed and sent), in the same turn as the
    // choice.
    const auto Go = [&](const QString& URL, const QString& Title) {
        Main->Pages().NavigateBrowser(Page, URL, false);
        return Loaded(*Main, Page, Title);
    };
    Item->trigger();
    ASSERT_TRUE(Go(Unspecified("/proxied"), Unspecified("/proxied")));
    EXPECT_EQ(Proxy.Count("GET " + Unspecified("/proxied").toLatin1() + " HTTP/1.1"), 1);
    EXPECT_EQ(Local.Count("/proxied"), 0);

    // The program's own favicon request for the proxied page was asked over the proxy and may
    // reach it after the switch: only the page loads are counted.
    const auto PageLoads = [&] {
        const auto L = Proxy.Lines.Items();
        return std::count_if(L.begin(), L.end(), [](const QByteArray& Line) { return !Line.contains("/favicon.ico "); });
    };
    const auto Logged = PageLoads();
    Trigger("actionBrowserProxyDirect");
    ASSERT_TRUE(Go(Unspecified("/direct"), QStringLiteral("/direct")));
    EXPECT_EQ(Local.Count("/direct"), 1);
    EXPECT_EQ(Proxy.Count("GET " + Unspecified("/direct").toLatin1() + " HTTP/1.1"), 0);
    EXPECT_EQ(PageLoads(), Logged) << Proxy.Seen().constData();
    Main->Pages().CloseAllPages();
}

// プロキシの編集 shows no stored password: each server box shows "****@host:port" as the proxy
// list does, a change of the host keeps the login, and a login typed into a box is masked once
// the box is left.
TEST_F(SecurityCommandsTest, ProxyEditorMasksTheLogin)
{
    TBrowserOptions& B = *Main->MainOptions()->Browser;
    B.ProxyList->Clear();
    auto Rec = NewProxyRecord();
    Rec->Title = QStringLiteral("office");
    Rec->HTTP = QStringLiteral("alice:s3cret@127.0.0.1:8080");
    Rec->SameSettings = false;
    B.ProxyList->Add(std::move(Rec));
    Main->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(Main.get()));
    QStringList Seen;
    bool Answered = false;
    QTimer::singleShot(0, Main.get(), [&] {
        auto* Dialog = qobject_cast<TformSetupBrowserProxy*>(QApplication::activeModalWidget());
        const auto Answer = qScopeGuard([&] { Answered = true; });
        ASSERT_NE(Dialog, nullptr);
        Dialog->vtProxyList->setCurrentIndex(Dialog->Model->index(0, 0));
        for (QLineEdit* E : Dialog->findChildren<QLineEdit*>())
            Seen << E->text();
        for (int Row = 0; Row < Dialog->Model->rowCount(); ++Row)
            for (int Column = 0; Column < Dialog->Model->columnCount(); ++Column)
                Seen << Dialog->Model->index(Row, Column).data().toString();
        EXPECT_EQ(Dialog->editHTTP->text(), QStringLiteral("****@127.0.0.1:8080"));
        // The host changed beside the mask; a new login typed into the next box.
        Dialog->editHTTP->setText(QStringLiteral("****@127.0.0.1:3128"));
        Dialog->activateWindow();
        Dialog->editSecue->setFocus();
        EXPECT_TRUE(WaitUntil([&] { return Dialog->editSecue->hasFocus(); }, 10000));
        QTest::keyClicks(Dialog->editSecue, QStringLiteral("bob:hunter2@127.0.0.1:443"));
        // Left for the next box, as Tab leaves it.
        QTest::keyClick(Dialog->editSecue, Qt::Key_Tab);
        EXPECT_TRUE(WaitUntil([&] { return !Dialog->editSecue->hasFocus(); }, 10000));
        EXPECT_EQ(Dialog->editSecue->text(), QStringLiteral("****@127.0.0.1:443"));
        Dialog->btnOK->click();
    });
    Trigger("actionBrowserProxySetup");
    ASSERT_TRUE(Answered);
    for (const QString& Text : Seen)
        EXPECT_FALSE(Text.contains(QStringLiteral("s3cret"))) << Text.toStdString();
    ASSERT_EQ(B.ProxyList->Count(), 1);
    EXPECT_EQ(B.ProxyList->GetItem(0)->HTTP, QStringLiteral("alice:s3cret@127.0.0.1:3128"));
    EXPECT_EQ(B.ProxyList->GetItem(0)->Secue, QStringLiteral("bob:hunter2@127.0.0.1:443"));
}

// A proxy that asks for a login (407 without one) gets the entry's stored login from the
// program's own client: the favicon the page names, asked through the proxy, arrives. The icon
// is asked of 0.0.0.0 so that the proxy carries it (see above).
TEST_F(SecurityCommandsTest, OwnRequestsGiveTheProxyItsLogin)
{
    const QByteArray Login = "Proxy-Authorization: Basic " + QByteArray("alice:s3cret").toBase64() + "\r\n";
    TRecorder Asked;
    TTestServer Proxy([&](TTestConn& C) {
        const QByteArray Head = C.ReadHead();
        if (Head.isEmpty())
            return;
        const QByteArray Line = Head.left(Head.indexOf("\r\n"));
        const bool WithLogin = Head.contains(Login);
        Asked.Add(Line + (WithLogin ? " +login" : ""));
        if (!WithLogin) {
            C.Send("HTTP/1.1 407 Proxy Authentication Required\r\nProxy-Authenticate: Basic realm=\"office\"\r\n"
                   "Content-Length: 0\r\nConnection: close\r\n\r\n");
            return;
        }
        QImage Picture(16, 16, QImage::Format_ARGB32);
        Picture.fill(qRgb(0, 160, 0));
        QByteArray Png;
        QBuffer Out(&Png);
        Out.open(QIODevice::WriteOnly);
        Picture.save(&Out, "PNG");
        C.Send("HTTP/1.1 200 OK\r\nContent-Type: image/png\r\nConnection: close\r\nContent-Length: " +
               QByteArray::number(Png.size()) + "\r\n\r\n" + Png);
    });
    TPageServer Local;
    const QString Icon = QStringLiteral("http://0.0.0.0:%1/site.png").arg(Proxy.Port());
    Local.Page("/page", "<html><head><title>page</title><link rel=icon href='" + Icon.toLatin1() + "'></head><body></body></html>");
    const auto Restore = qScopeGuard([] { QNetworkProxy::setApplicationProxy(QNetworkProxy(QNetworkProxy::NoProxy)); });
    QAction* Item = OnlyProxy(QStringLiteral("office"), QStringLiteral("alice:s3cret@127.0.0.1:%1").arg(Proxy.Port()));
    ASSERT_TRUE(Item);
    Item->trigger();
    // The page itself comes from 127.0.0.1, which no proxy carries.
    TEmbeddedWB* Page = Open(Local.URL("/page"), QStringLiteral("page"));
    ASSERT_TRUE(Page);
    TBrowserStates* States = Main->Pages().BrowserStatesOf(Page);
    ASSERT_TRUE(WaitUntil([&] { return !States->FavIconBytes.isEmpty(); })) << Asked.Items().size();
    const auto Lines = Asked.Items();
    EXPECT_NE(std::find(Lines.begin(), Lines.end(), "GET " + Icon.toLatin1() + " HTTP/1.0 +login"), Lines.end());
    Main->Pages().CloseAllPages();
}

// The privacy dialog's answer is what the clean-up deletes; its Cancel (0) deletes nothing.
TEST_F(SecurityCommandsTest, DeletePrivacyInfoRunsTheChosenSteps)
{
    TBrowserHistoryList& H = *Main->Stores().HistoryList();
    auto Rec = std::make_unique<TBrowserHistoryRec>();
    Rec->Title = QStringLiteral("t");
    Rec->URL = QStringLiteral("http://127.0.0.1/x");
    H.AddVisit(std::move(Rec));
    // The window gives the command its dialog; here it answers as Cancel does.
    EXPECT_TRUE(Commands->AskPrivacyFlags);
    Commands->AskPrivacyFlags = [](QWidget*) -> uint8_t { return 0; };
    Trigger("actionDeletePrivacyInfo");
    EXPECT_EQ(H.Count(), 1);
    Commands->AskPrivacyFlags = [](QWidget*) -> uint8_t { return dfHistory; };
    Trigger("actionDeletePrivacyInfo");
    EXPECT_EQ(H.Count(), 0);
    EXPECT_FALSE(Action("actionSecurityPrivacyReport")->isVisible());
}

// Every kind of data chosen in the privacy dialog, then the end of the program: the data folder
// keeps no history entry and no search text, and the profile sends no cookie.
TEST_F(SecurityCommandsTest, DeletingEveryKindLeavesNothingAfterExit)
{
    TCookieServer Site{"Set-Cookie: k=v; Path=/; Max-Age=3600\r\n"};
    // Shown, the window loads its stores at its first activation and saves them at its end.
    Main->show();
    ASSERT_TRUE(Main->ActivateInitDone());
    TEmbeddedWB* B = Open(Site.URL("/set"), QStringLiteral("set"));
    ASSERT_TRUE(B);
    ASSERT_TRUE(Visit(B, Site.URL("/one"), QStringLiteral("one")));
    ASSERT_TRUE(Site.CookieOf("/one").contains("k=v"));
    ASSERT_GT(Main->Stores().HistoryList()->Count(), 0);
    Main->Stores().SearchTextTree()->AddSearchText(QStringLiteral("secretwords"), nullptr);
    Commands->AskPrivacyFlags = [](QWidget*) -> uint8_t { return 0xFF; };
    Trigger("actionDeletePrivacyInfo");
    EXPECT_TRUE(Warnings.isEmpty()) << Warnings.join(u'\n').toStdString();
    Main->Terminate();
    Main.reset();

    TBrowserHistoryList Saved;
    ASSERT_TRUE(Saved.Load(D.Data + QStringLiteral("History.dat")));
    EXPECT_EQ(Saved.Count(), 0);
    QFile Texts(D.Data + QStringLiteral("SearchText.xml"));
    ASSERT_TRUE(Texts.open(QIODevice::ReadOnly));
    const QByteArray Bytes = Texts.readAll();
    const QString Word = QStringLiteral("secretwords");
    EXPECT_FALSE(Bytes.contains(Word.toUtf8()));
    EXPECT_FALSE(Bytes.contains(QByteArray(reinterpret_cast<const char*>(Word.utf16()), Word.size() * 2)));
    EXPECT_TRUE(ProfileSendsNoCookie(Profile, Site, "/after"));
}

// Draws docs/security-switches.png (or $WLX_SECURITY_SWITCHES_SHOT): the seven switches of the
// shown page opened by a right click on the script panel of the status bar, above the panel.
// Run by hand under a display.
TEST_F(SecurityCommandsTest, DISABLED_SecuritySwitchesShot)
{
    Main.reset();
    CopyShippedDefaults(D.Defaults);
    Main = NewWindow();
    TPageServer Server;
    Server.Page("/", "<html><head><title>ホーム</title></head><body style='font-family: sans-serif'>"
                     "<h1>ホーム</h1><p>127.0.0.1 から配信されたページです。</p></body></html>");
    UsePictureFont();
    Main->resize(900, 420);
    Main->move(0, 0);
    Main->show();
    TEmbeddedWB* B = Open(Server.URL("/"), QStringLiteral("ホーム"));
    ASSERT_TRUE(B);
    Main->Pages().SetSecurities(B, SecurityBit(bsScript) | SecurityBit(bsDownloadImage) | SecurityBit(bsSound));
    Main->CommandSet().UpdateStates();
    TMainStatusBar* Bar = Main->StatusBar();
    Bar->LayoutPanels();
    const QRect Panel = Bar->Panels().Items(spScript)->Rect();
    ASSERT_FALSE(Panel.isEmpty());
    bool Saved = false;
    WhenShown<TformSetupSecurityOptions>([&](TformSetupSecurityOptions& Dialog) {
        EXPECT_TRUE(Dialog.Boxes[0]->isChecked());
        EXPECT_FALSE(Dialog.Boxes[1]->isChecked());
        QTest::qWait(300);
        // The window with the popup drawn where it stands on the screen.
        QPixmap Shot = Main->grab();
        QPainter P(&Shot);
        P.drawPixmap(Main->mapFromGlobal(Dialog.geometry().topLeft()), Dialog.grab());
        P.end();
        Saved = Shot.save(PictureFile("WLX_SECURITY_SWITCHES_SHOT", "security-switches.png"), "PNG");
        Dialog.btnCancel->click();
    });
    QTest::mouseClick(Bar, Qt::RightButton, Qt::NoModifier, Panel.center());
    ASSERT_TRUE(WaitUntil([&] { return Saved; }));
    Main->Terminate();
}
