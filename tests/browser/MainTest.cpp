#include "browser/Main.h"

#include "RUV/RuvAppInstances.h"
#include "browser/EmbeddedWB.h"
#include "controls/FlatTabs.h"
#include "platform/InstanceIpc.h"
#include "support/TestServer.h"
#include "support/WaitUntil.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <QWebEngineProfile>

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
        if (!WaitUntil([&] { return P.state() == QProcess::NotRunning; }, 60000)) {
            P.kill();
            P.waitForFinished();
            return -1;
        }
        return P.exitStatus() == QProcess::NormalExit ? P.exitCode() : -1;
    }

    static QStringList NavigatedURLs(const TformMain& Main)
    {
        QStringList R;
        for (int I = 0; I < Main.BrowserCount(); ++I)
            R.append(Main.Browser(I)->NavigatedURL().toString());
        return R;
    }

    static QStringList TabCaptions(const TformMain& Main)
    {
        QStringList R;
        for (int I = 0; I < Main.tabsBrowser->Tabs()->Count(); ++I)
            R.append(Main.tabsBrowser->Tabs()->Strings(I));
        return R;
    }

    static inline QTemporaryDir* Runtime = nullptr;
    static inline TNamedMutex* Mutex = nullptr;
    static inline QWebEngineProfile* Profile = nullptr;
};

}  // namespace

// The arguments open at the first activation, one page each in their order; a script address
// opens nothing; every title reaches its tab.
TEST_F(MainTest, ArgumentsOpenInOrderAndTitlesReachTheTabs)
{
    TTitledServer Server;
    TformMain Main(Profile, {Server.URL("/a"), QStringLiteral("javascript:alert(1)"), QString(), Server.URL("/b")});
    EXPECT_EQ(Main.BrowserCount(), 0);
    Main.show();
    ASSERT_TRUE(Main.ActivateInitDone());
    EXPECT_EQ(NavigatedURLs(Main), QStringList({Server.URL("/a"), Server.URL("/b")}));
    ASSERT_TRUE(WaitUntil([&] { return TabCaptions(Main) == QStringList({"Page a", "Page b"}); }))
        << TabCaptions(Main).join(u'|').toStdString();
    EXPECT_EQ(Main.windowTitle(), QStringLiteral("Page a - Wendlarix"));
}

// A second start with two addresses ends with 0 and the running window opens both, in order.
// One with no arguments ends with 0 and opens nothing; a script address opens no page.
TEST_F(MainTest, SecondStartHandsItsArgumentsToTheRunningWindow)
{
    TTitledServer Server;
    TformMain Main(Profile, {});
    Main.show();
    ASSERT_EQ(Main.BrowserCount(), 0);

    EXPECT_EQ(RunSecondStart({Server.URL("/one"), Server.URL("/two")}), 0);
    EXPECT_EQ(NavigatedURLs(Main), QStringList({Server.URL("/one"), Server.URL("/two")}));
    ASSERT_TRUE(WaitUntil([&] {
        const auto R = Server.Requests.Items();
        return std::count(R.begin(), R.end(), "/one") == 1 && std::count(R.begin(), R.end(), "/two") == 1;
    }));

    EXPECT_EQ(RunSecondStart({}), 0);
    EXPECT_EQ(RunSecondStart({QStringLiteral("javascript:document.title='x'")}), 0);
    QCoreApplication::processEvents(QEventLoop::AllEvents, 200);
    EXPECT_EQ(Main.BrowserCount(), 2);
}

// A hand-off that comes before the window's first activation waits for it and opens after the
// window's own arguments.
TEST_F(MainTest, HandOffBeforeFirstActivationIsQueued)
{
    TTitledServer Server;
    TformMain Main(Profile, {Server.URL("/own")});
    EXPECT_EQ(RunSecondStart({Server.URL("/early")}), 0);
    EXPECT_EQ(Main.BrowserCount(), 0);
    Main.show();
    EXPECT_EQ(NavigatedURLs(Main), QStringList({Server.URL("/own"), Server.URL("/early")}));
}

// A page that asks to close goes with its tab; closing the window closes every page.
TEST_F(MainTest, PagesCloseWithTheirTabs)
{
    TTitledServer Server;
    auto Main = std::make_unique<TformMain>(Profile, QStringList{Server.URL("/x"), Server.URL("/y")});
    Main->show();
    ASSERT_EQ(Main->BrowserCount(), 2);
    TEmbeddedWB* First = Main->Browser(0);
    ASSERT_TRUE(WaitUntil([&] { return First->DocumentTitle() == QLatin1String("Page x"); }));
    First->page()->triggerAction(QWebEnginePage::RequestClose);
    ASSERT_TRUE(WaitUntil([&] { return Main->BrowserCount() == 1; }));
    EXPECT_EQ(Main->tabsBrowser->Tabs()->Count(), 1);
    EXPECT_EQ(Main->Browser(0)->NavigatedURL().toString(), Server.URL("/y"));
    EXPECT_TRUE(Main->close());
    Main.reset();
}
