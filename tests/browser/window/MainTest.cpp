#include "browser/window/Main.h"

#include "RUV/RuvAppInstances.h"
#include "browser/pages/EmbeddedWB.h"
#include "browser/frame/MainStatusBar.h"
#include "RUV/RuvDateTime.h"
#include "controls/FlatTabs.h"
#include "controls/MsgDlg.h"
#include "support/DataFolder.h"
#include "support/QuietStart.h"
#include "platform/InstanceIpc.h"
#include "support/StoreTesting.h"
#include "support/TestServer.h"
#include "support/WaitUntil.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTest>
#include <QTimer>
#include <QTemporaryDir>
#include <QWebEngineProfile>

#include <functional>
#include <utility>

namespace {

// Pages titled after their path ("/a" -> "Page a").
class TTitledServer {
public:
    TTitledServer()
        : FServer([this](TTestConn& C) {
              const QByteArray Head = C.ReadHead();
              if (Head.isEmpty())
                  return;
              const QByteArray Path = Head.split(' ').value(1);
              Requests.Add(Path);
              if (Path.contains("favicon")) {
                  C.Send("HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
                  return;
              }
              const QByteArray Body = "<html><head><title>Page " + Path.mid(1) + "</title></head><body></body></html>";
              C.Send("HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nConnection: close\r\nContent-Length: " +
                     QByteArray::number(Body.size()) + "\r\n\r\n" + Body);
          })
    {
    }
    QString URL(const char* Path) const { return QString::fromLatin1(FServer.Base() + Path); }
    TRecorder Requests;

private:
    TTestServer FServer;
};

// The window runs as the first instance of a private runtime folder: this process holds the
// mutex, the program started as a second instance finds it there.
class MainTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        Runtime = new QTemporaryDir;
        QFile::setPermissions(Runtime->path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(Runtime->path()));
        Mutex = new TNamedMutex(QStringLiteral("hWendlarix"));
        ASSERT_TRUE(Mutex->TryAcquire());
        Profile = new QWebEngineProfile;
    }
    static void TearDownTestSuite()
    {
        delete Profile;
        delete Mutex;
        delete Runtime;
        qunsetenv("XDG_RUNTIME_DIR");
    }

    // Runs the program with Args while this process goes on serving; its exit code, -1 when
    // it did not end in time.
    static int RunSecondStart(const QStringList& Args)
    {
        QProcess P;
        P.setProcessChannelMode(QProcess::ForwardedChannels);
        P.start(QStringLiteral(WLX_WENDLARIX_EXE), Args);
        // Long enough for a sanitized start on a machine under heavy load.
        if (!WaitUntil([&] { return P.state() == QProcess::NotRunning; }, 180000)) {
            P.kill();
            P.waitForFinished();
            return -1;
        }
        return P.exitStatus() == QProcess::NormalExit ? P.exitCode() : -1;
    }

    static QStringList NavigatedURLs(const TformMain& Main)
    {
        QStringList R;
        for (int I = 0; I < Main.Pages().BrowserCount(); ++I)
            R.append(Main.Pages().Browser(I)->NavigatedURL().toString());
        return R;
    }

    static QStringList TabCaptions(const TformMain& Main)
    {
        QStringList R;
        for (int I = 0; I < Main.Pages().TabStrip()->Tabs()->Count(); ++I)
            R.append(Main.Pages().TabStrip()->Tabs()->Strings(I));
        return R;
    }

    static inline QTemporaryDir* Runtime = nullptr;
    static inline TNamedMutex* Mutex = nullptr;
    static inline QWebEngineProfile* Profile = nullptr;
};

// A search-engine file holding one engine titled Title.
void WriteEngineFile(const QString& Path, const QString& Title)
{
    auto T = TCustomTree::New<TSearchEngineTree>();
    T->CurrentClassID = TSearchEngineNode::EngineClassID;
    static_cast<TSearchEngineNode*>(T->TCustomTree::AddChild(nullptr))->Title = Title;
    T->Save(Path);
}

const QByteArray HistoryMagic = QByteArray::fromHex("42484C5702303031");

}  // namespace

// The arguments open at the first activation, one page each in their order; a script address
// opens nothing; every title reaches its tab.
TEST_F(MainTest, ArgumentsOpenInOrderAndTitlesReachTheTabs)
{
    TTitledServer Server;
    TformMain Main(Profile, {Server.URL("/a"), QStringLiteral("javascript:alert(1)"), QString(), Server.URL("/b")});
    KeepStartQuiet(Main);
    EXPECT_EQ(Main.Pages().BrowserCount(), 0);
    Main.show();
    ASSERT_TRUE(Main.ActivateInitDone());
    EXPECT_EQ(NavigatedURLs(Main), QStringList({Server.URL("/a"), Server.URL("/b")}));
    ASSERT_TRUE(WaitUntil([&] { return TabCaptions(Main) == QStringList({"Page a", "Page b"}); }))
        << TabCaptions(Main).join(u'|').toStdString();
    // The caption names the page once its document is complete.
    EXPECT_TRUE(WaitUntil([&] { return Main.windowTitle() == QStringLiteral("Wendlarix - [Page a]"); }))
        << Main.windowTitle().toStdString();
}

// Counts the paint events a widget gets; OnPaint runs once, at the next one.
class TPaintCounter : public QObject {
public:
    explicit TPaintCounter(QWidget* Widget) { Widget->installEventFilter(this); }
    int Paints = 0;
    std::function<void()> OnPaint;

protected:
    bool eventFilter(QObject*, QEvent* Event) override
    {
        if (Event->type() == QEvent::Paint) {
            ++Paints;
            if (auto F = std::exchange(OnPaint, nullptr))
                F();
        }
        return false;
    }
};

// The window paces its frames. A tab that takes its page's title is painted with it, and a
// change made on the turn right after a frame (inside the gap before the next) is painted too.
TEST_F(MainTest, ChangesAreStillPaintedWhenTheWindowPacesItsFrames)
{
    TTitledServer Server;
    TformMain Main(Profile, {Server.URL("/a")});
    KeepStartQuiet(Main);
    Main.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&Main));
    TPaintCounter Tabs(Main.Pages().TabStrip());
    int PaintsAtTitle = -1;
    QObject::connect(&Main.Pages(), &TMainPages::TitleChanged, &Main, [&] { PaintsAtTitle = Tabs.Paints; });
    ASSERT_TRUE(WaitUntil([&] { return TabCaptions(Main) == QStringList{"Page a"}; }))
        << TabCaptions(Main).join(u'|').toStdString();
    ASSERT_GE(PaintsAtTitle, 0);
    EXPECT_TRUE(WaitUntil([&] { return Tabs.Paints > PaintsAtTitle; }));

    TPaintCounter Bar(Main.StatusBar());
    for (int Round = 0; Round < 3; ++Round) {
        SCOPED_TRACE(Round);
        const int Start = Bar.Paints;
        Bar.OnPaint = [&] { QTimer::singleShot(0, &Main, [&] { Main.StatusBar()->update(); }); };
        Main.StatusBar()->update();
        EXPECT_TRUE(WaitUntil([&] { return Bar.Paints >= Start + 2; })) << Bar.Paints - Start;
    }
}

// A second start with two addresses ends with 0 and the running window opens both, in order.
// One with no arguments ends with 0 and opens nothing; a script address opens no page.
TEST_F(MainTest, SecondStartHandsItsArgumentsToTheRunningWindow)
{
    TTitledServer Server;
    TformMain Main(Profile, {});
    KeepStartQuiet(Main);
    Main.show();
    ASSERT_EQ(Main.Pages().BrowserCount(), 0);

    EXPECT_EQ(RunSecondStart({Server.URL("/one"), Server.URL("/two")}), 0);
    EXPECT_EQ(NavigatedURLs(Main), QStringList({Server.URL("/one"), Server.URL("/two")}));
    ASSERT_TRUE(WaitUntil([&] {
        const auto R = Server.Requests.Items();
        return std::count(R.begin(), R.end(), "/one") == 1 && std::count(R.begin(), R.end(), "/two") == 1;
    }));

    EXPECT_EQ(RunSecondStart({}), 0);
    EXPECT_EQ(RunSecondStart({QStringLiteral("javascript:document.title='x'")}), 0);
    // Hand-offs are handled in order before their starts end: once a later one has opened its
    // page, the two before it have had their turn.
    EXPECT_EQ(RunSecondStart({Server.URL("/three")}), 0);
    EXPECT_EQ(NavigatedURLs(Main), QStringList({Server.URL("/one"), Server.URL("/two"), Server.URL("/three")}));
}

// A hand-off that comes before the window's first activation waits for it and opens after the
// window's own arguments.
TEST_F(MainTest, HandOffBeforeFirstActivationIsQueued)
{
    TTitledServer Server;
    TformMain Main(Profile, {Server.URL("/own")});
    KeepStartQuiet(Main);
    EXPECT_EQ(RunSecondStart({Server.URL("/early")}), 0);
    EXPECT_EQ(Main.Pages().BrowserCount(), 0);
    Main.show();
    EXPECT_EQ(NavigatedURLs(Main), QStringList({Server.URL("/own"), Server.URL("/early")}));
}

// A page that asks to close goes with its tab; closing the window closes every page.
TEST_F(MainTest, PagesCloseWithTheirTabs)
{
    TTitledServer Server;
    auto Main = KeepStartQuiet(std::make_unique<TformMain>(Profile, QStringList{Server.URL("/x"), Server.URL("/y")}));
    Main->show();
    ASSERT_EQ(Main->Pages().BrowserCount(), 2);
    TEmbeddedWB* First = Main->Pages().Browser(0);
    ASSERT_TRUE(WaitUntil([&] { return First->DocumentTitle() == QLatin1String("Page x"); }));
    First->page()->triggerAction(QWebEnginePage::RequestClose);
    ASSERT_TRUE(WaitUntil([&] { return Main->Pages().BrowserCount() == 1; }));
    EXPECT_EQ(Main->Pages().TabStrip()->Tabs()->Count(), 1);
    EXPECT_EQ(Main->Pages().Browser(0)->NavigatedURL().toString(), Server.URL("/y"));
    Main->SetExecuteDialog([](TCheckMessageDialog&) { return mrYes; });
    EXPECT_TRUE(Main->close());
    Main.reset();
}

// A first start in an empty data folder: the shipped image strip and shortcut table are copied
// byte for byte, the folders css/ and scripts/ appear, and the search engines are read from the
// shipped default but not written before the window closes. A data folder's own copy is never
// replaced by the default.
TEST_F(MainTest, FirstStartCopiesDefaultsOnlyWhenMissing)
{
    TDataFolder D;
    EXPECT_TRUE(WriteFileBytes(D.Defaults + "SearchEngine.bmp", "BM-default-strip"));
    EXPECT_TRUE(WriteFileBytes(D.Defaults + "DefaultShortCut.ini$", "[Shortcuts]\r\ndefault\r\n"));
    WriteEngineFile(D.Defaults + "SearchEngine.xml$", QStringLiteral("Shipped engine"));
    {
        TformMain Main(Profile, {});
        KeepStartQuiet(Main);
        Main.show();
        EXPECT_NE(Main.Stores().SearchEngineTree()->FindByTitle(QStringLiteral("Shipped engine")), nullptr);
        EXPECT_EQ(ReadFileBytes(D.Data + "SearchEngine.bmp"), "BM-default-strip");
        EXPECT_EQ(ReadFileBytes(D.Data + "DefaultShortCut.ini"), "[Shortcuts]\r\ndefault\r\n");
        EXPECT_FALSE(QFileInfo::exists(D.Data + "SearchEngine.xml"));
        EXPECT_FALSE(QFileInfo::exists(D.Data + "DefaultShortCut.ini$"));
        EXPECT_TRUE(QFileInfo(D.Data + "css").isDir());
        EXPECT_TRUE(QFileInfo(D.Data + "scripts").isDir());
        Main.Terminate();
        EXPECT_TRUE(QFileInfo::exists(D.Data + "SearchEngine.xml"));
    }
    EXPECT_TRUE(WriteFileBytes(D.Data + "DefaultShortCut.ini", "mine"));
    QFile::remove(D.Data + "SearchEngine.bmp");
    EXPECT_TRUE(WriteFileBytes(D.Defaults + "SearchEngine.bmp", "BM-newer-default"));
    WriteEngineFile(D.Defaults + "SearchEngine.xml$", QStringLiteral("Newer shipped engine"));
    {
        TformMain Main(Profile, {});
        KeepStartQuiet(Main);
        Main.show();
        EXPECT_NE(Main.Stores().SearchEngineTree()->FindByTitle(QStringLiteral("Shipped engine")), nullptr);
        EXPECT_EQ(Main.Stores().SearchEngineTree()->FindByTitle(QStringLiteral("Newer shipped engine")), nullptr);
        EXPECT_EQ(ReadFileBytes(D.Data + "DefaultShortCut.ini"), "mine");
        EXPECT_EQ(ReadFileBytes(D.Data + "SearchEngine.bmp"), "BM-newer-default");
    }
}

// What one window keeps at close the next reads at its start: the history, the recently closed
// pages, the saved groups and the search texts, each in its own file of the data folder.
TEST_F(MainTest, StoresWrittenAtCloseAreReadByTheNextWindow)
{
    TDataFolder D;
    const QString Visited = QStringLiteral("http://127.0.0.1/visited?a=1&b=2");
    const QString Closed = QStringLiteral("http://127.0.0.1/closed");
    {
        TformMain Main(Profile, {});
        KeepStartQuiet(Main);
        Main.show();
        auto V = std::make_unique<TBrowserHistoryRec>();
        V->Title = QStringLiteral("Visited");
        V->URL = Visited;
        Main.Stores().HistoryList()->AddVisit(std::move(V));
        auto R = std::make_unique<TBrowserRecentryRec>();
        R->Title = QStringLiteral("Closed");
        R->URL = Closed;
        R->LastVisit = Now();
        Main.Stores().RecentryList()->AddRecord(std::move(R));
        Main.Stores().GroupsTree()->AddGroup(QStringLiteral("Saved group"));
        Main.Stores().SearchTextTree()->AddSearchText(QStringLiteral("AT&T <x>"), nullptr);
        Main.Terminate();
    }
    EXPECT_TRUE(ReadFileBytes(D.Data + "History.dat").startsWith(HistoryMagic));
    for (const char* Name : {"Recentry.xml", "Groups.xml", "LastWnd.xml", "SearchText.xml", "SearchEngine.xml"})
        EXPECT_TRUE(QFileInfo::exists(D.Data + QLatin1String(Name))) << Name;

    TformMain Main(Profile, {});
    KeepStartQuiet(Main);
    Main.show();
    int Index = -1;
    EXPECT_TRUE(Main.Stores().HistoryList()->Find(Visited, Index));
    EXPECT_EQ(Main.Stores().HistoryList()->Count(), 1);
    EXPECT_EQ(Main.Stores().RecentryList()->IndexOfURL(Closed), 0);
    ASSERT_GE(Main.Stores().GroupsTree()->Root()->ChildCount(), 1);
    EXPECT_EQ(static_cast<TBrowserGroupNode*>(Main.Stores().GroupsTree()->Root()->Children(0))->Title, QStringLiteral("Saved group"));
    ASSERT_NE(Main.Stores().SearchTextTree()->GetItem(0), nullptr);
    EXPECT_EQ(Main.Stores().SearchTextTree()->GetItem(0)->Text, QStringLiteral("AT&T <x>"));
}

// Without History.dat the XML history is taken in and stored as History.dat at close, the XML
// file left as it was; a History.dat that could not be read whole is kept as History.dat.bad
// before the close writes it again.
TEST_F(MainTest, HistoryIsImportedWhenMissingAndAnUnreadableOneIsKept)
{
    const QString NowText = DateTimeToISOText(idkISO8601, Now());
    const QByteArray XMLHistory = Utf16File(
        QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-16\" ?>\r\n<document>\r\n"
                       "<item href=\"http://127.0.0.1/imported\" lastVisit=\"%1\" firstVisit=\"%1\">Imported</item>\r\n"
                       "</document>\r\n").arg(NowText));
    // The magic and a count of five records, none of which follows.
    const QByteArray Truncated = HistoryMagic + QByteArray::fromHex("05000000");
    const struct {
        const char* Name;
        QByteArray Dat, XML;
        int Count;
    } Cases[] = {
        {"xml only", {}, XMLHistory, 1},
        {"truncated", Truncated, {}, 0},
        {"truncated beside xml", Truncated, XMLHistory, 0},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Name);
        TDataFolder D;
        if (!C.Dat.isEmpty()) {
            EXPECT_TRUE(WriteFileBytes(D.Data + "History.dat", C.Dat));
        }
        if (!C.XML.isEmpty()) {
            EXPECT_TRUE(WriteFileBytes(D.Data + "History.xml", C.XML));
        }
        {
            TformMain Main(Profile, {});
            KeepStartQuiet(Main);
            Main.show();
            EXPECT_EQ(Main.Stores().HistoryList()->Count(), C.Count);
            Main.Terminate();
        }
        EXPECT_TRUE(ReadFileBytes(D.Data + "History.dat").startsWith(HistoryMagic));
        EXPECT_EQ(ReadFileBytes(D.Data + "History.dat.bad"), C.Dat);
        EXPECT_EQ(ReadFileBytes(D.Data + "History.xml"), C.XML);
        TformMain Main(Profile, {});
        KeepStartQuiet(Main);
        Main.show();
        EXPECT_EQ(Main.Stores().HistoryList()->Count(), C.Count);
    }
}

// The options come from Wendlarix.ini of the data folder and go back there at close, with the
// tree headers and the bookmark file; a restart sees what the first run stored.
TEST_F(MainTest, OptionsBookmarksAndHeadersAreStoredAtCloseAndReadAtStart)
{
    TDataFolder D;
    {
        TformMain Main(Profile, {});
        KeepStartQuiet(Main);
        Main.show();
        ASSERT_NE(Main.MainOptions(), nullptr);
        ASSERT_NE(Main.BookmarkTree(), nullptr);
        EXPECT_EQ(Main.OptionsFileName(), D.Data + "Wendlarix.ini");
        EXPECT_EQ(Main.BookmarkFileName(), D.Data + "Bookmark.xml");
        EXPECT_EQ(MainServices(), &Main);
        EXPECT_EQ(MainServices()->MainOptions(), Main.MainOptions());
        Main.MainOptions()->Confirm->SetBoolean(OptionIndex::Confirm::ApplicationTerminate, false);
        Main.MainOptions()->General->SetBoolean(OptionIndex::General::ActivateIfGetParams, true);
        Main.BookmarkTree()->AddNode(nullptr, amAddChildLast, ntFolder)->SetCaption(QStringLiteral("Ordner"));
        EXPECT_TRUE(Main.close());
    }
    EXPECT_NE(MainServices(), nullptr);
    EXPECT_EQ(MainServices()->MainOptions(), nullptr);
    for (const char* Name : {"Wendlarix.ini", "headers.dat", "Bookmark.xml", "StartupURL.ini"})
        EXPECT_TRUE(QFileInfo::exists(D.Data + QLatin1String(Name))) << Name;
    TformMain Again(Profile, {});
    KeepStartQuiet(Again);
    Again.show();
    EXPECT_FALSE(Again.MainOptions()->Confirm->GetBoolean(OptionIndex::Confirm::ApplicationTerminate));
    EXPECT_TRUE(Again.MainOptions()->General->GetBoolean(OptionIndex::General::ActivateIfGetParams));
    ASSERT_NE(Again.BookmarkTree()->GetFirstNode(), nullptr);
    EXPECT_EQ(Again.BookmarkTree()->GetFirstNode()->GetCaption(), QStringLiteral("Ordner"));
}

// A bookmark file that cannot be read leaves the window working with an empty tree; at close
// it is not written over, and a copy of it waits beside it as ".bad".
TEST_F(MainTest, BookmarkFileThatFailedToLoadIsNotOverwritten)
{
    TDataFolder D;
    // No bookmark root: another program's file, or one cut short before its root.
    const QByteArray Damaged = "<?xml version=\"1.0\"?><html><body>not bookmarks</body></html>";
    EXPECT_TRUE(WriteFileBytes(D.Data + "Bookmark.xml", Damaged));
    {
        TformMain Main(Profile, {});
        KeepStartQuiet(Main);
        Main.show();
        ASSERT_NE(Main.BookmarkTree(), nullptr);
        Main.MainOptions()->Confirm->SetBoolean(OptionIndex::Confirm::ApplicationTerminate, false);
        Main.BookmarkTree()->AddNode(nullptr, amAddChildLast, ntFolder)->SetCaption(QStringLiteral("neu"));
        EXPECT_TRUE(Main.close());
    }
    EXPECT_EQ(ReadFileBytes(D.Data + "Bookmark.xml"), Damaged);
    EXPECT_EQ(ReadFileBytes(D.Data + "Bookmark.xml.bad"), Damaged);
    EXPECT_TRUE(QFileInfo::exists(D.Data + "Wendlarix.ini"));
}

// The quit confirmation comes first: No keeps the window and nothing is asked of the bookmark
// file. After Yes a bookmark file that cannot be saved asks whether to quit anyway: No keeps the
// window open, Yes lets it close; the ticked box with Yes switches the quit question off.
TEST_F(MainTest, CloseQueryAsksAboutTheQuitAndThenAnUnsavedBookmarkFile)
{
    TDataFolder D;
    // A file where the bookmark file's folder should be: no one can write there, root neither.
    EXPECT_TRUE(WriteFileBytes(D.Data + "blocked", "x"));
    TformMain Main(Profile, {});
    KeepStartQuiet(Main);
    Main.MainOptions()->Bookmark->SetString(OptionIndex::Bookmark::FileName, D.Data + "blocked/Bookmark.xml");
    Main.show();
    QStringList Asked;
    bool Quit = false;
    Main.SetAskQuitWithoutSaving([&](const QString& Text) {
        Asked.append(Text);
        return Quit;
    });
    int Confirms = 0;
    int Answer = mrNo;
    bool Tick = false;
    Main.SetExecuteDialog([&](TCheckMessageDialog& Dialog) {
        ++Confirms;
        EXPECT_EQ(Dialog.Title(), QStringLiteral("確認"));
        EXPECT_EQ(Dialog.Text(), QStringList{QStringLiteral("Wendlarix を終了しますか？")});
        EXPECT_EQ(Dialog.CheckCaption(), QStringLiteral("今後このメッセージを表示しない"));
        Dialog.SetChecked(Tick);
        return Answer;
    });
    EXPECT_FALSE(Main.close());
    EXPECT_EQ(Confirms, 1);
    EXPECT_TRUE(Asked.isEmpty()) << "the bookmark file was asked about before the quit";
    EXPECT_TRUE(Main.MainOptions()->Confirm->GetBoolean(OptionIndex::Confirm::ApplicationTerminate));

    Answer = mrYes;
    EXPECT_FALSE(Main.close());
    EXPECT_EQ(Confirms, 2);
    ASSERT_EQ(Asked.size(), 1);
    EXPECT_TRUE(Asked[0].contains(D.Data + "blocked/Bookmark.xml"));

    Quit = true;
    Tick = true;
    EXPECT_TRUE(Main.close());
    EXPECT_EQ(Confirms, 3);
    EXPECT_EQ(Asked.size(), 2);
    EXPECT_FALSE(Main.MainOptions()->Confirm->GetBoolean(OptionIndex::Confirm::ApplicationTerminate));
}

// Without arguments the start-up addresses open when they are switched on, in their order, and
// the stored list keeps it; with arguments only the arguments open.
TEST_F(MainTest, StartupAddressesOpenOnlyWithoutArguments)
{
    TTitledServer Server;
    TDataFolder D;
    EXPECT_TRUE(WriteFileBytes(D.Data + "Wendlarix.ini", "[Startup]\r\nStartupURLEnabled=True\r\n"));
    EXPECT_TRUE(WriteFileBytes(D.Data + "StartupURL.ini", (Server.URL("/s1") + "\r\n" + Server.URL("/s2") + "\r\n").toUtf8()));
    {
        TformMain Main(Profile, {});
        KeepStartQuiet(Main);
        Main.show();
        EXPECT_EQ(NavigatedURLs(Main), QStringList({Server.URL("/s1"), Server.URL("/s2")}));
        Main.MainOptions()->Confirm->SetBoolean(OptionIndex::Confirm::ApplicationTerminate, false);
        EXPECT_TRUE(Main.close());
    }
    TWideStringList Stored;
    Stored.LoadFromFile(D.Data + "StartupURL.ini");
    ASSERT_EQ(Stored.Count(), 2);
    EXPECT_EQ(Stored.Strings(0), Server.URL("/s1"));
    EXPECT_EQ(Stored.Strings(1), Server.URL("/s2"));
    TformMain Main(Profile, {Server.URL("/arg")});
    KeepStartQuiet(Main);
    Main.show();
    EXPECT_EQ(NavigatedURLs(Main), QStringList({Server.URL("/arg")}));
}

// A hand-off brings a minimised window back before its pages open when ActivateIfGetParams is
// on, and leaves it where it is when it is off.
TEST_F(MainTest, HandOffRestoresTheWindowOnlyWhenAskedTo)
{
    TTitledServer Server;
    TformMain Main(Profile, {});
    KeepStartQuiet(Main);
    Main.show();
    for (const bool Activate : {false, true}) {
        Main.MainOptions()->General->SetBoolean(OptionIndex::General::ActivateIfGetParams, Activate);
        Main.showMinimized();
        ASSERT_TRUE(Main.isMinimized());
        Main.WMInstanceParams({Server.URL("/m")});
        EXPECT_EQ(Main.isMinimized(), !Activate) << Activate;
    }
    EXPECT_EQ(Main.Pages().BrowserCount(), 2);
}
