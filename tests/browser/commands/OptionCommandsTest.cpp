#include "browser/commands/OptionCommands.h"

#include "browser/pages/BrowserStates.h"
#include "settings/OptionIndexes.h"
#include "settings/WendlarixOptions.h"
#include "support/MainWindowFixture.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTimer>

#include <mutex>

namespace {

using DL = TDownloadControlOption;

// Pages as the toggles see them, and a record of what reached the window.
class TFakeOptionContext : public IOptionCommandContext {
public:
    struct TPage {
        TDownloadControlOptions Download = DefaultDownloadOptions;
        bool Silent = false;
        int AutoRefresh = 0;
    };
    explicit TFakeOptionContext(int Pages) : Pages(size_t(Pages)) {}

    TWendlarixOptions* Options() override { return HasOptions ? &O : nullptr; }
    int PageCount() const override { return int(Pages.size()); }
    TDownloadControlOptions PageDownloadOptions(int Index) const override { return Pages.at(size_t(Index)).Download; }
    void SetPageDownloadOptions(int Index, TDownloadControlOptions Options) override { Pages.at(size_t(Index)).Download = Options; }
    bool SetPageSilent(int Index, bool Silent) override
    {
        Pages.at(size_t(Index)).Silent = Silent && !RefusesSilent;
        return Pages.at(size_t(Index)).Silent;
    }
    void SetPageAutoRefresh(int Index, int Seconds) override { Pages.at(size_t(Index)).AutoRefresh = Seconds; }
    void SetActivePageAutoRefresh(int Seconds) override { Pages.at(0).AutoRefresh = Seconds; }
    void RebuildScriptsMenu() override { Log += QStringLiteral("scripts;"); }
    void ClearPageRankHint() override { Log += QStringLiteral("rank;"); }
    bool GlobalOffline() const override { return Offline; }
    void SetGlobalOffline(bool Value) override
    {
        Offline = Value;
        Log += QStringLiteral("offline;");
    }
    void ToggleTargetNavigateLock() override { Log += QStringLiteral("lock;"); }

    TWendlarixOptions O;
    bool HasOptions = true;
    bool RefusesSilent = false;
    std::vector<TPage> Pages;
    bool Offline = false;
    QString Log;
};

}  // namespace

// Each plain toggle flips its own option, back and forth, and leaves every other toggle's option
// and the pages alone.
TEST(OptionCommandsTest, PlainTogglesFlipTheirOptionOnly)
{
    for (const TOptionToggle& T : PlainOptionToggles) {
        SCOPED_TRACE(QString::fromUtf16(T.Action).toStdString());
        TFakeOptionContext F(2);
        TOptionCommands C(F);
        std::vector<bool> Before;
        for (const TOptionToggle& U : PlainOptionToggles)
            Before.push_back(GetOption(F.O, U.Group, U.Index));
        const bool Was = GetOption(F.O, T.Group, T.Index);
        ASSERT_TRUE(C.TogglePlain(QString::fromUtf16(T.Action)));
        EXPECT_EQ(GetOption(F.O, T.Group, T.Index), !Was);
        for (size_t I = 0; I < std::size(PlainOptionToggles); ++I) {
            if (&PlainOptionToggles[I] != &T) {
                EXPECT_EQ(GetOption(F.O, PlainOptionToggles[I].Group, PlainOptionToggles[I].Index), Before[I]);
            }
        }
        C.TogglePlain(QString::fromUtf16(T.Action));
        EXPECT_EQ(GetOption(F.O, T.Group, T.Index), Was);
        EXPECT_EQ(F.Pages[0].Download, DefaultDownloadOptions);
        EXPECT_TRUE(F.Log.isEmpty());
    }
    TFakeOptionContext F(0);
    EXPECT_FALSE(TOptionCommands(F).TogglePlain(QStringLiteral("actionBrowserPragmaNoCache")));
}

// The two "active new" toggles are different options: the browser's and the tab strip's.
TEST(OptionCommandsTest, TheTwoActiveNewTogglesFlipDifferentOptions)
{
    TFakeOptionContext F(0);
    TOptionCommands C(F);
    const bool Tab = F.O.Browser->Tab->GetBoolean(OptionIndex::BrowserTab::ActiveNew);
    const bool Browser = F.O.Browser->GetBoolean(OptionIndex::Browser::ActiveNewTab);
    C.TogglePlain(QStringLiteral("actionQuickOptionActiveNew"));
    EXPECT_EQ(F.O.Browser->Tab->GetBoolean(OptionIndex::BrowserTab::ActiveNew), !Tab);
    EXPECT_EQ(F.O.Browser->GetBoolean(OptionIndex::Browser::ActiveNewTab), Browser);
    C.TogglePlain(QStringLiteral("actionBrowserActiveNewWindow"));
    EXPECT_EQ(F.O.Browser->GetBoolean(OptionIndex::Browser::ActiveNewTab), !Browser);
}

// No-cache on sets the page flag on every page, off clears it; the other flags of each page stay.
TEST(OptionCommandsTest, PragmaNoCacheReachesEveryPageAndKeepsTheOtherFlags)
{
    TFakeOptionContext F(3);
    F.Pages[1].Download |= OptionBit(DL::DLCTL_NO_SCRIPTS);
    F.Pages[2].Download = OptionBit(DL::DLCTL_SILENT);
    const auto Kept = [&] {
        std::vector<TDownloadControlOptions> R;
        for (const auto& P : F.Pages)
            R.push_back(P.Download & ~OptionBit(DL::DLCTL_PRAGMA_NO_CACHE));
        return R;
    };
    const auto Others = Kept();
    TOptionCommands C(F);
    F.O.Browser->Security->SetBoolean(OptionIndex::BrowserSecurity::PragmaNoCache, false);
    C.actionBrowserPragmaNoCacheExecute();
    EXPECT_TRUE(F.O.Browser->Security->GetBoolean(OptionIndex::BrowserSecurity::PragmaNoCache));
    for (const auto& P : F.Pages)
        EXPECT_TRUE(P.Download & OptionBit(DL::DLCTL_PRAGMA_NO_CACHE));
    C.actionBrowserPragmaNoCacheExecute();
    for (const auto& P : F.Pages)
        EXPECT_FALSE(P.Download & OptionBit(DL::DLCTL_PRAGMA_NO_CACHE));
    EXPECT_EQ(Kept(), Others);
}

// Silent sets every page to the option's value; silent mode sets the page's download flag from
// the value the page holds afterwards; with no page only the option flips.
TEST(OptionCommandsTest, SilentAndSilentMode)
{
    TFakeOptionContext F(2);
    TOptionCommands C(F);
    F.O.Browser->SetBoolean(OptionIndex::Browser::Silent, false);
    C.actionBrowserSilentExecute();
    EXPECT_TRUE(F.Pages[0].Silent && F.Pages[1].Silent);
    C.actionBrowserSilentExecute();
    EXPECT_FALSE(F.Pages[0].Silent || F.Pages[1].Silent);

    F.O.Browser->Security->SetBoolean(OptionIndex::BrowserSecurity::SilentMode, false);
    C.actionBrowserSilentModeExecute();
    EXPECT_TRUE(F.Pages[1].Download & OptionBit(DL::DLCTL_SILENT));
    EXPECT_TRUE(F.Pages[1].Download & OptionBit(DL::DLCTL_DLIMAGES));
    C.actionBrowserSilentModeExecute();
    EXPECT_FALSE(F.Pages[1].Download & OptionBit(DL::DLCTL_SILENT));
    F.RefusesSilent = true;
    C.actionBrowserSilentModeExecute();
    EXPECT_TRUE(F.O.Browser->Security->GetBoolean(OptionIndex::BrowserSecurity::SilentMode));
    EXPECT_FALSE(F.Pages[0].Download & OptionBit(DL::DLCTL_SILENT));

    TFakeOptionContext None(0);
    const bool Mode = None.O.Browser->Security->GetBoolean(OptionIndex::BrowserSecurity::SilentMode);
    TOptionCommands(None).actionBrowserSilentModeExecute();
    EXPECT_EQ(None.O.Browser->Security->GetBoolean(OptionIndex::BrowserSecurity::SilentMode), !Mode);
}

// The toggles with an effect beyond their option, and what happens before the options exist.
TEST(OptionCommandsTest, SideEffectsAndNoOptions)
{
    TFakeOptionContext F(1);
    TOptionCommands C(F);
    const bool Script = F.O.General->GetBoolean(OptionIndex::General::AllowScript);
    C.actionQuickOptionAllowScriptExecute();
    EXPECT_EQ(F.O.General->GetBoolean(OptionIndex::General::AllowScript), !Script);
    const bool Rank = F.O.GetBoolean(OptionIndex::PageRankEnabled);
    C.actionPageRankEnabledExecute();
    EXPECT_EQ(F.O.GetBoolean(OptionIndex::PageRankEnabled), !Rank);
    C.actionBrowserOfflineToggleExecute();
    EXPECT_TRUE(F.Offline);
    C.actionBrowserOfflineToggleExecute();
    EXPECT_FALSE(F.Offline);
    C.actionBrowserNavigateLockExecute();
    EXPECT_EQ(F.Log, QStringLiteral("scripts;rank;offline;offline;lock;"));

    F.HasOptions = false;
    F.Log.clear();
    C.actionQuickOptionAllowScriptExecute();
    C.actionPageRankEnabledExecute();
    C.actionBrowserPragmaNoCacheExecute();
    C.actionBrowserSilentExecute();
    EXPECT_TRUE(F.Log.isEmpty());
    EXPECT_EQ(F.Pages[0].Download, DefaultDownloadOptions);
}

// The interval commands by state key, and stop-all on every page.
TEST(OptionCommandsTest, AutoRefreshIntervalsAndStopAll)
{
    const std::pair<int, int> Keys[] = {{6000, 0}, {6001, 15}, {6002, 30}, {6003, 60}, {6004, 120}, {6005, 300}, {6006, 0}, {0, 0}};
    for (const auto& [Key, Seconds] : Keys) {
        EXPECT_EQ(AutoRefreshSecondsOfKey(Key), Seconds) << Key;
        TFakeOptionContext F(1);
        F.Pages[0].AutoRefresh = 7;
        TOptionCommands(F).actionBrowserUpdateAutoExecute(Key);
        EXPECT_EQ(F.Pages[0].AutoRefresh, Seconds);
    }
    TFakeOptionContext F(3);
    for (auto& P : F.Pages)
        P.AutoRefresh = 60;
    TOptionCommands(F).actionBrowserUpdateAutoStopAllExecute();
    for (const auto& P : F.Pages)
        EXPECT_EQ(P.AutoRefresh, 0);
}

// --- on the real window

namespace {

// A server that records every request head and answers a small page that counts its loads.
class THeaderServer {
public:
    THeaderServer()
        : FServer([this](TTestConn& C) {
              const QByteArray Head = C.ReadHead();
              if (Head.isEmpty())
                  return;
              {
                  std::lock_guard<std::mutex> G(FLock);
                  FHeads.push_back(Head);
              }
              const QByteArray Body = "<html><head><title>T</title></head><body>page</body></html>";
              C.Send("HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nConnection: close\r\nContent-Length: " +
                     QByteArray::number(Body.size()) + "\r\n\r\n" + Body);
          })
    {
    }
    QString URL(const char* Path) const { return QString::fromLatin1(FServer.Base() + Path); }
    // The heads of the requests for Path.
    std::vector<QByteArray> Heads(const QByteArray& Path)
    {
        std::lock_guard<std::mutex> G(FLock);
        std::vector<QByteArray> R;
        for (const QByteArray& H : FHeads)
            if (H.startsWith(QByteArray("GET " + Path + " ")))
                R.push_back(H);
        return R;
    }

private:
    std::mutex FLock;
    std::vector<QByteArray> FHeads;
    TTestServer FServer;
};

class OptionCommandsWindowTest : public MainWindowFixture {
protected:
    static void Run(TformMain& Main, const char* Name, int Key = 0)
    {
        EXPECT_TRUE(Main.CommandHandlers().Run(TCommandInvocation{nullptr, QString::fromLatin1(Name), Key, 0})) << Name;
    }
    static bool LoadedAt(TEmbeddedWB* B, THeaderServer& S, const QByteArray& Path, size_t Count)
    {
        return WaitUntil([&] { return S.Heads(Path).size() >= Count && !B->page()->isLoading(); });
    }
};

}  // namespace

// With no-cache on, the next request of an open page says so in both headers; off again, it
// says nothing of the kind.
TEST_F(OptionCommandsWindowTest, PragmaNoCacheAddsTheHeadersToTheNextRequest)
{
    THeaderServer S;
    auto Main = NewWindow();
    Main->MainOptions()->Browser->Security->SetBoolean(OptionIndex::BrowserSecurity::PragmaNoCache, false);
    TEmbeddedWB* B = Main->Pages().OpenURL(S.URL("/p"), nullptr, true);
    ASSERT_TRUE(LoadedAt(B, S, "/p", 1));
    EXPECT_FALSE(S.Heads("/p").back().toLower().contains("pragma: no-cache"));

    Run(*Main, "actionBrowserPragmaNoCache");
    EXPECT_TRUE(Main->MainOptions()->Browser->Security->GetBoolean(OptionIndex::BrowserSecurity::PragmaNoCache));
    Main->Pages().NavigateBrowser(B, S.URL("/q"));
    ASSERT_TRUE(LoadedAt(B, S, "/q", 1));
    const QByteArray On = S.Heads("/q").back().toLower();
    EXPECT_TRUE(On.contains("pragma: no-cache")) << On.constData();
    EXPECT_TRUE(On.contains("cache-control: no-cache")) << On.constData();

    Run(*Main, "actionBrowserPragmaNoCache");
    Main->Pages().NavigateBrowser(B, S.URL("/r"));
    ASSERT_TRUE(LoadedAt(B, S, "/r", 1));
    EXPECT_FALSE(S.Heads("/r").back().toLower().contains("pragma: no-cache"));
}

// A page's alert shows no box while Silent is on; the script goes on at once.
TEST_F(OptionCommandsWindowTest, SilentSuppressesAnAlert)
{
    TPageServer S;
    S.Page("/a", "<html><head><title>A</title></head><body></body></html>");
    auto Main = NewWindow();
    Main->MainOptions()->Browser->SetBoolean(OptionIndex::Browser::Silent, false);
    Main->MainOptions()->Browser->Security->SetBoolean(OptionIndex::BrowserSecurity::SilentMode, false);
    Main->MainOptions()->Browser->Security->SetBoolean(OptionIndex::BrowserSecurity::AntiDialog, false);
    TEmbeddedWB* B = Main->Pages().OpenURL(S.URL("/a"), nullptr, true);
    ASSERT_TRUE(Loaded(*Main, B, "A"));
    B->SetSilent(false);
    Run(*Main, "actionBrowserSilent");
    ASSERT_TRUE(B->Silent());

    // Any box that opens all the same is recorded and closed, so the test cannot hang on it.
    bool BoxShown = false;
    QTimer Watch;
    QObject::connect(&Watch, &QTimer::timeout, &Watch, [&] {
        if (QWidget* W = QApplication::activeModalWidget()) {
            BoxShown = true;
            W->close();
        }
    });
    Watch.start(20);
    B->page()->runJavaScript(QStringLiteral("alert('hello'); document.title = 'after';"));
    EXPECT_TRUE(Loaded(*Main, B, "after"));
    EXPECT_FALSE(BoxShown);
}

// すべてのダイアログを無視 ticked after the page was made keeps the page's confirm boxes away,
// also through the silent toggle going on and off; unticked, the box comes back.
TEST_F(OptionCommandsWindowTest, AntiDialogReachesOpenPagesAndOutlastsTheSilentToggle)
{
    TPageServer S;
    S.Page("/a", "<html><head><title>A</title></head><body></body></html>");
    auto Main = NewWindow();
    TBrowserOptions& BO = *Main->MainOptions()->Browser;
    BO.SetBoolean(OptionIndex::Browser::Silent, false);
    BO.Security->SetBoolean(OptionIndex::BrowserSecurity::SilentMode, false);
    BO.Security->SetBoolean(OptionIndex::BrowserSecurity::AntiDialog, false);
    TEmbeddedWB* B = Main->Pages().OpenURL(S.URL("/a"), nullptr, true);
    ASSERT_TRUE(Loaded(*Main, B, "A"));

    // A box that opens is recorded and closed (the confirm then answers false).
    int Boxes = 0;
    QTimer Watch;
    QObject::connect(&Watch, &QTimer::timeout, &Watch, [&] {
        if (QWidget* W = QApplication::activeModalWidget()) {
            ++Boxes;
            W->close();
        }
    });
    Watch.start(20);
    const auto Confirm = [&] {
        const int Before = Boxes;
        Eval(B, QStringLiteral("confirm('sure?')"));
        return Boxes > Before;
    };
    Run(*Main, "actionBrowserAntiDialog");
    ASSERT_TRUE(BO.Security->GetBoolean(OptionIndex::BrowserSecurity::AntiDialog));
    EXPECT_FALSE(Confirm());
    Run(*Main, "actionBrowserSilent");
    Run(*Main, "actionBrowserSilent");
    ASSERT_FALSE(BO.GetBoolean(OptionIndex::Browser::Silent));
    EXPECT_FALSE(Confirm());
    Run(*Main, "actionBrowserSilentMode");
    Run(*Main, "actionBrowserSilentMode");
    EXPECT_FALSE(Confirm());
    Run(*Main, "actionBrowserAntiDialog");
    EXPECT_TRUE(Confirm());
}

// Offline work: a refresh sends nothing beyond the machine; back online it does again.
TEST_F(OptionCommandsWindowTest, OfflineMakesARefreshSendNothing)
{
    THeaderServer S;
    auto Main = NewWindow();
    TEmbeddedWB* B = Main->Pages().OpenURL(S.URL("/o"), nullptr, true);
    ASSERT_TRUE(LoadedAt(B, S, "/o", 1));
    ASSERT_FALSE(TEmbeddedWB::IsGlobalOffline());
    Run(*Main, "actionBrowserOfflineToggle");
    const auto Online = qScopeGuard([] { TEmbeddedWB::SetGlobalOffline(false); });
    ASSERT_TRUE(TEmbeddedWB::IsGlobalOffline());
    QSignalSpy Done(B, &QWebEngineView::loadFinished);
    B->reload();
    ASSERT_TRUE(Done.wait(20000));
    // A later request that must arrive shows that the refresh's would have come before it.
    Run(*Main, "actionBrowserOfflineToggle");
    Main->Pages().NavigateBrowser(B, S.URL("/later"));
    ASSERT_TRUE(LoadedAt(B, S, "/later", 1));
    EXPECT_EQ(S.Heads("/o").size(), 1u);
}

// An interval command of the shown page reloads it on the housekeeping ticks: 15 s refresh on the
// 16th tick; waiting while it is the shown page when the option says so; stop-all ends it.
TEST_F(OptionCommandsWindowTest, AutoRefreshReloadsOnTheHousekeepingTicks)
{
    THeaderServer S;
    auto Main = NewWindow();
    TBrowserOptions* BO = Main->MainOptions()->Browser.get();
    BO->SetBoolean(OptionIndex::Browser::DisableAutoUpdateIfCurrent, false);
    BO->SetBoolean(OptionIndex::Browser::DisableAutoUpdateIfOffline, false);
    TEmbeddedWB* B = Main->Pages().OpenURL(S.URL("/t"), nullptr, true);
    ASSERT_TRUE(LoadedAt(B, S, "/t", 1));
    ASSERT_TRUE(WaitUntil([&] { return Main->Pages().HasActiveHTMLDocument(); }));
    Run(*Main, "actionBrowserUpdateAuto15Second", 6001);
    EXPECT_EQ(Main->Pages().BrowserStatesOf(B)->AutoRefreshInterval, 15);
    for (int I = 0; I < 15; ++I)
        Main->HousekeepingTimer();
    EXPECT_EQ(S.Heads("/t").size(), 1u);
    Main->HousekeepingTimer();
    ASSERT_TRUE(LoadedAt(B, S, "/t", 2));

    // The shown page waits while the option says so.
    ASSERT_TRUE(WaitUntil([&] { return Main->Pages().HasActiveHTMLDocument(); }));
    Run(*Main, "actionBrowserUpdateAutoDisableIfCurrent");
    EXPECT_TRUE(BO->GetBoolean(OptionIndex::Browser::DisableAutoUpdateIfCurrent));
    for (int I = 0; I < 40; ++I)
        Main->HousekeepingTimer();
    Run(*Main, "actionBrowserUpdateAutoDisableIfCurrent");
    Run(*Main, "actionBrowserUpdateAutoStopAll");
    EXPECT_EQ(Main->Pages().BrowserStatesOf(B)->AutoRefreshInterval, 0);
    for (int I = 0; I < 40; ++I)
        Main->HousekeepingTimer();
    Main->Pages().NavigateBrowser(B, S.URL("/end"));
    ASSERT_TRUE(LoadedAt(B, S, "/end", 1));
    EXPECT_EQ(S.Heads("/t").size(), 2u);
}

// The navigate lock from a background tab's menu locks that tab; the next one the shown tab.
TEST_F(OptionCommandsWindowTest, NavigateLockTakesTheTargetTabOnce)
{
    auto Main = NewWindow();
    Main->Pages().OpenURLs(QStringList{QStringLiteral("about:blank#a"), QStringLiteral("about:blank#b")});
    ASSERT_EQ(Main->Pages().TabStrip()->Tabs()->Count(), 2);
    Main->Pages().ActivateBrowserTab(0);
    Main->Pages().TabStates().TargetIndex = 1;
    Run(*Main, "actionBrowserNavigateLock");
    EXPECT_TRUE(Main->Pages().BrowserStatesOf(Tab(*Main, 1))->NavigateLock);
    EXPECT_FALSE(Main->Pages().BrowserStatesOf(Tab(*Main, 0))->NavigateLock);
    EXPECT_EQ(Main->Pages().TabStates().TargetIndex, -1);
    Run(*Main, "actionBrowserNavigateLock");
    EXPECT_TRUE(Main->Pages().BrowserStatesOf(Tab(*Main, 0))->NavigateLock);
}
