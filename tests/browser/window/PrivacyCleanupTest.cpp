// The deletion of private data on a real window with its data folder: each flag deletes its
// own store and file and nothing else, the profile's cookies go, and at the window's end the
// Finally options leave no history entry and no cookie behind.
#include "browser/window/PrivacyCleanup.h"

#include "browser/frame/HistoryView.h"
#include "browser/frame/MainFrame.h"
#include "browser/pages/IECache.h"
#include "browser/window/WendlarixProgram.h"
#include "settings/OptionIndexes.h"
#include "support/CookieServer.h"
#include "support/DataFolder.h"
#include "support/MainWindowFixture.h"
#include "support/StoreTesting.h"

#include <QComboBox>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QWebEnginePage>

#include <atomic>

namespace {


class PrivacyCleanupTest : public MainWindowFixture {
protected:
    void SetUp() override { Main = NewWindow(); }
    void TearDown() override
    {
        if (Main)
            Main->Pages().CloseAllPages();
        Main.reset();
    }
    // One entry in every store and every file of the data folder.
    void Fill()
    {
        TMainStores& S = Main->Stores();
        auto H = std::make_unique<TBrowserHistoryRec>();
        H->Title = QStringLiteral("h");
        H->URL = QStringLiteral("http://127.0.0.1/h");
        S.HistoryList()->AddVisit(std::move(H));
        S.HistoryList()->Save(D.Data + QStringLiteral("History.dat"));
        Main->Frame().History().Fill(S.HistoryList());
        S.SearchTextTree()->AddSearchText(QStringLiteral("words"), nullptr);
        S.SearchTextTree()->Save(D.Data + QStringLiteral("SearchText.xml"));
        auto R = std::make_unique<TBrowserRecentryRec>();
        R->Title = QStringLiteral("r");
        R->URL = QStringLiteral("http://127.0.0.1/r");
        S.RecentryList()->AddRecord(std::move(R));
        S.RecentryList()->Save(D.Data + QStringLiteral("Recentry.xml"));
        ASSERT_TRUE(WriteFileBytes(D.Data + QStringLiteral("AddressList.ini"), "\xff\xfe"));
    }
    // What is left: history, search texts, recently closed, address list file.
    std::vector<bool> Left()
    {
        TMainStores& S = Main->Stores();
        TBrowserHistoryList Saved;
        Saved.Load(D.Data + QStringLiteral("History.dat"));
        TBrowserRecentryList Closed;
        Closed.Load(D.Data + QStringLiteral("Recentry.xml"));
        return {S.HistoryList()->Count() > 0 && Saved.Count() > 0,
                S.SearchTextTree()->Root()->ChildCount() > 0 && QFileInfo::exists(D.Data + QStringLiteral("SearchText.xml")),
                S.RecentryList()->Count() > 0 && Closed.Count() > 0,
                QFileInfo::exists(D.Data + QStringLiteral("AddressList.ini"))};
    }

    TDataFolder D;
    std::unique_ptr<TformMain> Main;
};

}  // namespace

// Each flag alone deletes its store with its file, and the others stay.
TEST_F(PrivacyCleanupTest, EachFlagDeletesItsOwnStore)
{
    const struct {
        uint8_t Flags;
        std::vector<bool> Left;
    } Cases[] = {
        {0, {true, true, true, true}},
        {dfHistory, {false, true, true, true}},
        {dfSearchText, {true, false, true, true}},
        {dfRecentry, {true, true, false, true}},
        {dfAddressBar, {true, true, true, false}},
        {dfHistory | dfSearchText | dfRecentry | dfAddressBar, {false, false, false, false}},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(int(C.Flags));
        Fill();
        EXPECT_EQ(RunPrivacyCleanup(*Main, C.Flags), QStringList());
        EXPECT_EQ(Left(), C.Left);
        RunPrivacyCleanup(*Main, dfHistory | dfSearchText | dfRecentry | dfAddressBar);
    }
    // Nothing to delete is no error.
    EXPECT_EQ(RunPrivacyCleanup(*Main, 0xFF), QStringList());
    EXPECT_TRUE(Main->Stores().RecentryList()->Changed);
}

// The cookies of the profile go: the next request carries none.
TEST_F(PrivacyCleanupTest, CookieFlagEmptiesTheProfilesCookies)
{
    TCookieServer Site{"Set-Cookie: k=v; Path=/; Max-Age=3600\r\n"};
    TEmbeddedWB* B = Main->Pages().OpenURL(Site.URL("/set"), nullptr, true);
    ASSERT_TRUE(B && Loaded(*Main, B, QStringLiteral("set")));
    B->NavigateTo(Site.URL("/one"));
    ASSERT_TRUE(Loaded(*Main, B, QStringLiteral("one")));
    EXPECT_EQ(Site.CookieOf("/one"), "k=v");
    EXPECT_EQ(RunPrivacyCleanup(*Main, dfIECookie), QStringList());
    EXPECT_TRUE(WaitUntil([&] {
        B->NavigateTo(Site.URL("/two"));
        return Loaded(*Main, B, QStringLiteral("two")) && Site.CookieOf("/two").isEmpty();
    }, 30000));
    // The cache and the visited links go too, and pages still load afterwards.
    EXPECT_EQ(RunPrivacyCleanup(*Main, dfIETemporary | dfIEHistory), QStringList());
    B->NavigateTo(Site.URL("/three"));
    EXPECT_TRUE(Loaded(*Main, B, QStringLiteral("three")));
}

namespace {

// Whether a file under Folder holds Bytes.
bool FolderHolds(const QString& Folder, const QByteArray& Bytes)
{
    QDirIterator It(Folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (It.hasNext())
        if (ReadFileBytes(It.next()).contains(Bytes))
            return true;
    return false;
}

}  // namespace

// A window on a profile on disk visits a page that sets a lasting cookie and ends. With
// Finally/DeleteHistory and DeleteIECookie on, History.dat holds no entry, a profile over the
// same folder sends no cookie, and no file of the profile folder holds the cookie; the search
// texts, not chosen, stay. With the two options off the same run keeps the visit, and the
// cookie reaches the profile folder, so the check of the folder sees it where it is.
TEST_F(PrivacyCleanupTest, FinallyOptionsLeaveNoHistoryAndNoCookieOnDisk)
{
    Main.reset();
    TCookieServer Site{"Set-Cookie: wlxkept=1; Path=/; Max-Age=3600\r\n"};
    int Serial = 0;
    for (const bool Delete : {false, true}) {
        SCOPED_TRACE(Delete ? "deleted" : "kept");
        TDataFolder Run;
        const QString Name = QStringLiteral("WendlarixFinallyTest%1").arg(++Serial);
        QString Store;
        {
            auto Disk = CreateEngineProfile(Run.Data, Name);
            Store = Disk->persistentStoragePath();
            TformMain Window(Disk.get(), QStringList(), nullptr, QStringLiteral("wlx-test-finally-%1.appinst").arg(Serial));
            KeepStartQuiet(Window);
            Window.show();
            TFinallyOptions& F = *Window.MainOptions()->Finally;
            F.SetBoolean(OptionIndex::Finally::DeleteHistory, Delete);
            F.SetBoolean(OptionIndex::Finally::DeleteIECookie, Delete);
            Window.Stores().SearchTextTree()->AddSearchText(QStringLiteral("words"), nullptr);
            TEmbeddedWB* B = Window.Pages().OpenURL(Site.URL("/set"), nullptr, true);
            ASSERT_TRUE(B && Loaded(Window, B, QStringLiteral("set")));
            ASSERT_EQ(Window.Stores().HistoryList()->Count(), 1);
            Window.Terminate();
        }
        EXPECT_EQ(RemoveProfileFilesLeft(), QStringList());

        TBrowserHistoryList Saved;
        ASSERT_TRUE(Saved.Load(Run.Data + QStringLiteral("History.dat")));
        EXPECT_EQ(Saved.Count(), Delete ? 0 : 1);
        EXPECT_TRUE(QFileInfo::exists(Run.Data + QStringLiteral("SearchText.xml")));
        if (!Delete) {
            // The engine writes its cookies out as the profile ends.
            EXPECT_TRUE(WaitUntil([&] { return FolderHolds(Store, "wlxkept"); }, 30000));
            continue;
        }
        auto Again = CreateEngineProfile(Run.Data, Name);
        EXPECT_TRUE(ProfileSendsNoCookie(Again.get(), Site, "/after"));
        EXPECT_FALSE(FolderHolds(Store, "wlxkept"));
    }
}

// The user's clean-up while the program runs: the cache is cleared at once (the same address
// is asked for again), and a cookie set after it is kept through the end of the program when
// the Finally options keep cookies; no file is taken at exit.
TEST_F(PrivacyCleanupTest, UserCleanUpClearsAtOnceAndKeepsLaterCookies)
{
    Main.reset();
    TCookieServer Site{"Set-Cookie: wlxlater=1; Path=/; Max-Age=3600\r\n"};
    // Pages that share a script the cache may keep for an hour.
    std::atomic<int> CachedServed{0};
    TTestServer Cached([&](TTestConn& C) {
        const QByteArray Head = C.ReadHead();
        if (Head.isEmpty())
            return;
        const QByteArray Path = Head.split(' ').value(1);
        if (Path == "/kept.js") {
            ++CachedServed;
            const QByteArray Body = "document.title = 'cached';";
            C.Send("HTTP/1.1 200 OK\r\nContent-Type: text/javascript\r\nConnection: close\r\n"
                   "Cache-Control: max-age=3600\r\nContent-Length: " + QByteArray::number(Body.size()) + "\r\n\r\n" + Body);
            return;
        }
        const QByteArray Body = "<html><head><title>" + Path.mid(1) + "</title><script src=/kept.js></script></head><body>c</body></html>";
        C.Send("HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nConnection: close\r\nCache-Control: no-store\r\n"
               "Content-Length: " + QByteArray::number(Body.size()) + "\r\n\r\n" + Body);
    });
    int Visit = 0;
    const auto CachedURL = [&]() -> QString { return QString::fromLatin1(Cached.Base() + "/page") + QString::number(++Visit); };
    const QString Name = QStringLiteral("WendlarixUserCleanupTest");
    {
        auto Disk = CreateEngineProfile(D.Data, Name);
        TformMain Window(Disk.get(), QStringList(), nullptr, QStringLiteral("wlx-test-usercleanup.appinst"));
        KeepStartQuiet(Window);
        Window.show();
        TFinallyOptions& F = *Window.MainOptions()->Finally;
        F.SetBoolean(OptionIndex::Finally::DeleteIECookie, false);
        F.SetBoolean(OptionIndex::Finally::DeleteIETemporary, false);
        TEmbeddedWB* B = Window.Pages().OpenURL(CachedURL(), nullptr, true);
        ASSERT_TRUE(B && Loaded(Window, B, QStringLiteral("cached")));
        B->NavigateTo(Site.URL("/set"));
        ASSERT_TRUE(Loaded(Window, B, QStringLiteral("set")));
        B->NavigateTo(CachedURL());
        ASSERT_TRUE(Loaded(Window, B, QStringLiteral("cached")));
        ASSERT_EQ(CachedServed.load(), 1) << "the second page takes the script from the cache";
        const QString Store = Disk->persistentStoragePath();
        ASSERT_TRUE(WaitUntil([&] { return FolderHolds(Store, "document.title = 'cached'"); }));

        EXPECT_EQ(RunPrivacyCleanup(Window, dfIETemporary | dfIECookie), QStringList());
        for (const QString& F : ProfileFilesLeft())
            EXPECT_FALSE(F.contains(QStringLiteral("Cookies"))) << F.toStdString();
        EXPECT_TRUE(WaitUntil([&] {
            B->NavigateTo(Site.URL("/two"));
            return Loaded(Window, B, QStringLiteral("two")) && Site.CookieOf("/two").isEmpty();
        }, 30000));
        // The cache's files are gone at once, and pages load on.
        EXPECT_FALSE(FolderHolds(Store, "document.title = 'cached'"));
        B->NavigateTo(CachedURL());
        ASSERT_TRUE(Loaded(Window, B, QStringLiteral("cached")));

        // A cookie set after the clean-up.
        B->NavigateTo(Site.URL("/set"));
        ASSERT_TRUE(Loaded(Window, B, QStringLiteral("set")));
        B->NavigateTo(Site.URL("/three"));
        ASSERT_TRUE(Loaded(Window, B, QStringLiteral("three")));
        EXPECT_EQ(Site.CookieOf("/three"), "wlxlater=1");
        Window.Terminate();
    }
    // The engine may still write into the old cache folder for a moment after the window ends.
    EXPECT_TRUE(WaitUntil([] { return RemoveProfileFilesLeft().isEmpty(); })) << ProfileFilesLeft().join(u' ').toStdString();
    auto Again = CreateEngineProfile(D.Data, Name);
    {
        QWebEnginePage Page(Again.get());
        bool Done = false;
        QObject::connect(&Page, &QWebEnginePage::loadFinished, [&] { Done = true; });
        Page.load(QUrl(Site.URL("/after")));
        ASSERT_TRUE(WaitUntil([&] { return Done; }));
    }
    EXPECT_EQ(Site.CookieOf("/after"), "wlxlater=1");
}

// A profile on disk: what the clean-up at exit asked to clear (the cache folder, the cookie
// files) is gone once the window and the profile are, and a second removal has nothing left to do.
TEST_F(PrivacyCleanupTest, ProfileFilesGoAfterTheProfile)
{
    Main.reset();
    auto Disk = CreateEngineProfile(D.Data, QStringLiteral("WendlarixCleanupTest"));
    const QString Cache = Disk->cachePath(), Cookies = Disk->persistentStoragePath() + QStringLiteral("/Cookies");
    {
        TformMain Window(Disk.get(), QStringList(), nullptr, QStringLiteral("wlx-test-cleanup.appinst"));
        KeepStartQuiet(Window);
        ASSERT_TRUE(QDir().mkpath(Cache));
        ASSERT_TRUE(WriteFileBytes(Cache + QStringLiteral("/entry"), "cached"));
        EXPECT_EQ(RunPrivacyCleanup(Window, dfIETemporary | dfIECookie, true), QStringList());
        Window.Pages().CloseAllPages();
    }
    Disk.reset();
    ASSERT_TRUE(QDir().mkpath(Cache));  // whatever the engine left at its end
    ASSERT_TRUE(WriteFileBytes(Cookies, "cookies"));
    EXPECT_EQ(RemoveProfileFilesLeft(), QStringList());
    EXPECT_FALSE(QFileInfo::exists(Cache));
    EXPECT_FALSE(QFileInfo::exists(Cookies));
    EXPECT_EQ(RemoveProfileFilesLeft(), QStringList());
}
