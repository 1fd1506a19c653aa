// The security, cookie, proxy and privacy commands on a real window with pages from 127.0.0.1:
// the script switch stops a page's script, cookie levels decide what the server sees, the
// proxy and security-group menus and their items, and the dialogs through their hooks.
#include "browser/commands/SecurityCommands.h"

#include "browser/commands/MainCommandSet.h"
#include "browser/pages/SecurityZone.h"
#include "browser/window/MainTexts.h"
#include "settings/BrowserProxy.h"
#include "settings/OptionIndexes.h"
#include "support/CookieServer.h"
#include "support/DataFolder.h"
#include "support/MainWindowFixture.h"

#include <QAction>
#include <QMenu>
#include <QScopeGuard>

namespace {

namespace I = OptionIndex;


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
