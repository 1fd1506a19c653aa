#include "browser/window/WendlarixProgram.h"

#include "browser/downloads/DownloadForm.h"
#include "bookmarks/BookmarkTrees.h"
#include "bookmarks/HistoryLists.h"
#include "bookmarks/editor/BookmarkEditor.h"
#include "browser/window/Main.h"
#include "browser/window/ProgramEnd.h"
#include "support/BookmarkFiles.h"
#include "RUV/RuvAppInstances.h"
#include "RUV/RuvArgumentSpool.h"
#include "RUV/RuvSysInfo.h"
#include "bookmarks/SearchEngines.h"
#include "platform/WholeFileWriter.h"
#include "settings/SelectDataPathForm.h"
#include "support/StoreTesting.h"
#include "support/TestServer.h"
#include "support/WaitUntil.h"
#include "support/XdgFolders.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QDirIterator>
#include <QMap>
#include <QMessageBox>
#include <QPushButton>
#include <QProcess>
#include <QRadioButton>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QUrl>
#include <QWebEngineProfile>

#include <atomic>
#include <csignal>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utime.h>

namespace {

// The program with a home, data and runtime folder of its own.
class TProgram {
public:
    // With WithData the data folder exists, so the program does not ask where to put it; else
    // the home is empty, as a new user's is.
    explicit TProgram(bool WithData = true)
    {
        const QString Root = FDir.path();
        QDir(Root).mkpath(QStringLiteral("runtime"));
        QDir(Root).mkpath(WithData ? QStringLiteral("home/.local/share/Quendrel/Wendlarix") : QStringLiteral("home"));
        QFile::setPermissions(Root + QStringLiteral("/runtime"),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        FEnv = QProcessEnvironment::systemEnvironment();
        // A child run of this executable picks its one test by name, whatever shard of the
        // suite the parent runs.
        FEnv.remove(QStringLiteral("GTEST_TOTAL_SHARDS"));
        FEnv.remove(QStringLiteral("GTEST_SHARD_INDEX"));
        FEnv.insert(QStringLiteral("HOME"), Root + QStringLiteral("/home"));
        FEnv.insert(QStringLiteral("XDG_RUNTIME_DIR"), Root + QStringLiteral("/runtime"));
        FEnv.insert(QStringLiteral("XDG_DATA_HOME"), Root + QStringLiteral("/home/.local/share"));
        FEnv.insert(QStringLiteral("XDG_CONFIG_HOME"), Root + QStringLiteral("/home/.config"));
        FEnv.insert(QStringLiteral("XDG_CACHE_HOME"), Root + QStringLiteral("/home/.cache"));
        DesktopWithWendlarixAsBrowser(FEnv, Root);
        // No session bus, and one that says so at once: without an address the bus library
        // starts a bus of its own for an X display, forking a helper from a threaded process
        // (under the address sanitizer that child can hang on a lock another thread held, and
        // the program with it, in the window's first accessibility call).
        FEnv.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), QStringLiteral("unix:path=") + Root + QStringLiteral("/runtime/no-bus"));
    }
    ~TProgram()
    {
        for (QProcess* P : FRunning) {
            P->kill();
            P->waitForFinished();
            delete P;
        }
    }
    QProcess* Start(const QStringList& Args, const QString& Program = QStringLiteral(WLX_WENDLARIX_EXE),
                    QProcess::ProcessChannelMode Channels = QProcess::ForwardedChannels)
    {
        auto* P = new QProcess;
        P->setProcessEnvironment(FEnv);
        P->setWorkingDirectory(FDir.path());
        P->setProcessChannelMode(Channels);
        P->start(Program, Args);
        FRunning.push_back(P);
        return P;
    }
    QProcessEnvironment& Env() { return FEnv; }
    // The exit code of a run that ended normally; -1 when it crashed or did not end in time.
    static int Finish(QProcess* P, int Ms = 180000)
    {
        if (!WaitUntil([&] { return P->state() == QProcess::NotRunning; }, Ms))
            return -1;
        return P->exitStatus() == QProcess::NormalExit ? P->exitCode() : -1;
    }
    QString Root() const { return FDir.path(); }
    QString Data() const { return FDir.path() + QStringLiteral("/home/.local/share/Quendrel/Wendlarix/"); }
    // Every file and folder under Rel, relative to the root.
    QStringList Tree(const QString& Rel) const
    {
        QStringList R;
        QDirIterator It(FDir.path() + u'/' + Rel, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                        QDirIterator::Subdirectories);
        while (It.hasNext())
            R.append(It.next().mid(FDir.path().size() + 1));
        R.sort();
        return R;
    }

private:
    QTemporaryDir FDir;
    QProcessEnvironment FEnv;
    std::vector<QProcess*> FRunning;
};

}  // namespace

TEST(WendlarixProgramTest, RelativeFileArgumentsBecomeAbsolute)
{
    QTemporaryDir Dir;
    QDir(Dir.path()).mkpath(QStringLiteral("sub"));
    QFile F(Dir.path() + QStringLiteral("/sub/page.html"));
    ASSERT_TRUE(F.open(QIODevice::WriteOnly));
    F.close();
    const QString Sub = Dir.path() + QStringLiteral("/sub");
    const std::pair<QString, QString> Cases[] = {
        {QStringLiteral("sub/page.html"), Sub + QStringLiteral("/page.html")},
        {QStringLiteral("./sub/../sub/page.html"), Sub + QStringLiteral("/page.html")},
        {QStringLiteral("sub"), Sub},
        {QStringLiteral("missing.html"), QStringLiteral("missing.html")},
        {QStringLiteral("example.com"), QStringLiteral("example.com")},
        {QStringLiteral("http://example.com/sub"), QStringLiteral("http://example.com/sub")},
        {QStringLiteral("javascript:alert(1)"), QStringLiteral("javascript:alert(1)")},
        {Sub + QStringLiteral("/page.html"), Sub + QStringLiteral("/page.html")},
        {QString(), QString()},
    };
    QStringList Args, Expected;
    for (const auto& [Arg, Want] : Cases) {
        Args.append(Arg);
        Expected.append(Want);
    }
    EXPECT_EQ(AbsoluteArguments(Args, Dir.path()), Expected);
}

// The program started for real: its page is fetched, a second start hands its two addresses
// over and ends with 0, one without arguments ends with 0 and fetches nothing, and SIGTERM
// ends the first instance normally with exit code 0, without a question and with every state
// file written into the data folder, where the engine keeps its own storage too.
TEST(WendlarixProgramTest, RunsHandsOffAndEndsOnSigterm)
{
    TRecorder Paths;
    TTestServer Server([&](TTestConn& C) {
        const QByteArray Head = C.ReadHead();
        if (Head.isEmpty())
            return;
        const QByteArray Path = Head.split(' ').value(1);
        // The engine fetches icons on its own schedule; only the pages count.
        if (!Path.contains("favicon"))
            Paths.Add(Path);
        const QByteArray Body = "<html><head><title>t</title></head><body></body></html>";
        C.Send("HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nConnection: close\r\nContent-Length: " +
               QByteArray::number(Body.size()) + "\r\n\r\n" + Body);
    });
    auto Count = [&](const QByteArray& Path) {
        const auto R = Paths.Items();
        return std::count(R.begin(), R.end(), Path);
    };
    const QString Base = QString::fromLatin1(Server.Base());

    TProgram Program;
    QProcess* First = Program.Start({Base + QStringLiteral("/first")});
    ASSERT_TRUE(WaitUntil([&] { return Count("/first") == 1; }));

    // A second start may come while the first is still coming up; it is queued there.
    EXPECT_EQ(TProgram::Finish(Program.Start({Base + QStringLiteral("/a"), Base + QStringLiteral("/b")})), 0);
    ASSERT_TRUE(WaitUntil([&] { return Count("/a") == 1 && Count("/b") == 1; }));

    const size_t Before = Paths.Items().size();
    EXPECT_EQ(TProgram::Finish(Program.Start({})), 0);
    // Hand-offs are taken in order: once a later one has opened, the one without arguments has
    // had its turn.
    EXPECT_EQ(TProgram::Finish(Program.Start({Base + QStringLiteral("/c")})), 0);
    ASSERT_TRUE(WaitUntil([&] { return Count("/c") == 1; }));
    EXPECT_EQ(Paths.Items().size(), Before + 1);
    EXPECT_EQ(First->state(), QProcess::Running);

    EXPECT_FALSE(QFileInfo::exists(Program.Data() + QStringLiteral("Wendlarix.ini")));
    EXPECT_FALSE(QFileInfo::exists(Program.Data() + QStringLiteral("SearchEngine.xml")));
    ::kill(pid_t(First->processId()), SIGTERM);
    EXPECT_EQ(TProgram::Finish(First), 0);
    for (const char* Name : {"Wendlarix.ini", "headers.dat", "Bookmark.xml", "StartupURL.ini", "SecurityGroup.ini",
                             "ProxyList.ini", "UserAgent.ini", "IgnoreURL.ini", "IgnoreTitle.ini", "ExceptKillPopup.ini",
                             "QtWebEngine", "History.dat", "Recentry.xml", "Groups.xml", "LastWnd.xml",
                             "SearchEngine.xml", "SearchText.xml"})
        EXPECT_TRUE(QFileInfo::exists(Program.Data() + QLatin1String(Name))) << Name;
    QFile History(Program.Data() + QStringLiteral("History.dat"));
    EXPECT_TRUE(History.open(QIODevice::ReadOnly));
    EXPECT_EQ(History.read(8), QByteArray::fromHex("42484C5702303031"));
    EXPECT_FALSE(QFileInfo::exists(Program.Root() + QStringLiteral("/home/.local/share/Wendlarix")));
}

// On an X display the window's name is the window's caption as it stands, with no second
// program name after it.
namespace {

// A display of the test's own: the server tells its number on a pipe once it is up (Number
// stays empty when it does not come up). It never resets: by default the server starts over
// when its last client leaves, and a probe leaving while the program is still connecting would
// drop the program's connection with the reset.
class TTestDisplay {
public:
    explicit TTestDisplay(const QString& Xvfb)
    {
        FServer.setProcessChannelMode(QProcess::SeparateChannels);
        FServer.start(Xvfb, {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-nolisten"), QStringLiteral("tcp"),
                             QStringLiteral("-noreset"), QStringLiteral("-screen"), QStringLiteral("0"),
                             QStringLiteral("1024x768x24")});
        if (WaitUntil([&] { return FServer.canReadLine() || FServer.state() == QProcess::NotRunning; }, 30000))
            Number = FServer.readLine().trimmed();
    }
    ~TTestDisplay()
    {
        FServer.terminate();
        FServer.waitForFinished();
    }
    // The X server goes away at once.
    void Kill()
    {
        FServer.kill();
        FServer.waitForFinished();
    }
    // The program of Program runs on this display.
    void Take(QProcessEnvironment& Env) const
    {
        Env.insert(QStringLiteral("DISPLAY"), u':' + QString::fromLatin1(Number));
        Env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        // The X and D-Bus client libraries keep allocations to the end of the process.
        Env.insert(QStringLiteral("ASAN_OPTIONS"), QStringLiteral("new_delete_type_mismatch=0:detect_leaks=0"));
    }
    QByteArray Number;

private:
    QProcess FServer;
};

}  // namespace

TEST(WendlarixProgramTest, XWindowNameIsTheCaption)
{
    const QString Xvfb = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
    const QString WinInfo = QStandardPaths::findExecutable(QStringLiteral("xwininfo"));
    if (Xvfb.isEmpty() || WinInfo.isEmpty())
        GTEST_SKIP() << "needs Xvfb and xwininfo";
    TTestServer Server([&](TTestConn& C) {
        if (C.ReadHead().isEmpty())
            return;
        const QByteArray Body = "<html><head><title>T</title></head><body></body></html>";
        C.Send("HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nConnection: close\r\nContent-Length: " +
               QByteArray::number(Body.size()) + "\r\n\r\n" + Body);
    });
    const TTestDisplay Display(Xvfb);
    const QByteArray& Number = Display.Number;
    ASSERT_FALSE(Number.isEmpty());
    TProgram Program;
    Display.Take(Program.Env());
    QProcess* Main = Program.Start({QString::fromLatin1(Server.Base()) + QStringLiteral("/t")});
    QProcessEnvironment Env = QProcessEnvironment::systemEnvironment();
    Env.insert(QStringLiteral("DISPLAY"), u':' + QString::fromLatin1(Number));
    QString Names;
    const bool Named = WaitUntil([&] {
        QProcess Info;
        Info.setProcessEnvironment(Env);
        Info.start(WinInfo, {QStringLiteral("-root"), QStringLiteral("-tree")});
        Info.waitForFinished(10000);
        Names = QString::fromUtf8(Info.readAllStandardOutput());
        return Names.contains(QStringLiteral("\"Wendlarix - [T]")) || Main->state() == QProcess::NotRunning;
    }, 120000);
    ASSERT_TRUE(Named && Main->state() == QProcess::Running)
        << (Main->state() == QProcess::Running ? "running" : "ended with " + std::to_string(Main->exitCode()))
        << "; the last windows seen:\n"
        << Names.toStdString();
    EXPECT_TRUE(Names.contains(QStringLiteral("\"Wendlarix - [T]\""))) << Names.toStdString();
    ::kill(pid_t(Main->processId()), SIGTERM);
    EXPECT_EQ(TProgram::Finish(Main), 0);
}

// Options are answered by the program and never taken for addresses: the usage needs no display
// and no running instance; an unknown option is refused before anything starts.
TEST(WendlarixProgramTest, CommandLineOptionsAreNotAddresses)
{
    const struct {
        QStringList Args;
        bool Help;
        QStringList Unknown, Addresses;
    } Cases[] = {
        {{u"http://a/"_qs, u"b.html"_qs}, false, {}, {u"http://a/"_qs, u"b.html"_qs}},
        {{u"--help"_qs}, true, {}, {}},
        {{u"x"_qs, u"-h"_qs}, true, {}, {u"x"_qs}},
        {{u"--bogus"_qs, u"-"_qs, u"y"_qs}, false, {u"--bogus"_qs, u"-"_qs}, {u"y"_qs}},
        {{u"--"_qs, u"--help"_qs, u"-x.html"_qs, u"--"_qs}, false, {}, {u"--help"_qs, u"-x.html"_qs, u"--"_qs}},
        {{u""_qs, u"javascript:alert(1)"_qs}, false, {}, {u""_qs, u"javascript:alert(1)"_qs}},
    };
    for (const auto& C : Cases) {
        const TWendlarixCommandLine L = ParseWendlarixCommandLine(C.Args);
        EXPECT_EQ(L.Help, C.Help) << C.Args.join(u' ').toStdString();
        EXPECT_EQ(L.Unknown, C.Unknown) << C.Args.join(u' ').toStdString();
        EXPECT_EQ(L.Addresses, C.Addresses) << C.Args.join(u' ').toStdString();
    }

    TProgram Program;
    // No display at all: the usage is printed all the same.
    Program.Env().insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    // The X and D-Bus client libraries keep allocations to the end of the process.
    Program.Env().insert(QStringLiteral("ASAN_OPTIONS"), QStringLiteral("new_delete_type_mismatch=0:detect_leaks=0"));
    Program.Env().remove(QStringLiteral("DISPLAY"));
    Program.Env().remove(QStringLiteral("WAYLAND_DISPLAY"));
    QProcess* Help = Program.Start({QStringLiteral("--help")}, QStringLiteral(WLX_WENDLARIX_EXE), QProcess::SeparateChannels);
    EXPECT_EQ(TProgram::Finish(Help), 0);
    EXPECT_TRUE(QString::fromLocal8Bit(Help->readAllStandardOutput()).contains(u"--help"_qs));
    Program.Env().insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    QProcess* Bogus = Program.Start({QStringLiteral("--bogus")}, QStringLiteral(WLX_WENDLARIX_EXE), QProcess::SeparateChannels);
    EXPECT_EQ(TProgram::Finish(Bogus), 2);
    EXPECT_TRUE(Bogus->readAllStandardError().contains("--bogus"));
    EXPECT_FALSE(QFileInfo::exists(Program.Root() + QStringLiteral("/runtime/hWendlarix.lock")));
}

// The engine's profile keeps everything inside the data folder, also when that is the portable
// folder beside the program: nothing appears in the place of the per-user data folder.
TEST(WendlarixProgramTest, EngineProfileLeavesNothingOutsideTheDataFolder)
{
    QTemporaryDir Root;
    const QByteArray OldData = qgetenv("XDG_DATA_HOME");
    const auto Restore = qScopeGuard([&] {
        OldData.isEmpty() ? qunsetenv("XDG_DATA_HOME") : qputenv("XDG_DATA_HOME", OldData);
    });
    qputenv("XDG_DATA_HOME", QFile::encodeName(Root.path() + QStringLiteral("/share")));
    const QString Data = Root.path() + QStringLiteral("/prog/user/taro/");
    ASSERT_TRUE(QDir().mkpath(Data));
    {
        const std::unique_ptr<QWebEngineProfile> Profile = CreateEngineProfile(Data, QStringLiteral("WlxProfileTest"));
        EXPECT_EQ(Profile->persistentStoragePath(), Data + QStringLiteral("QtWebEngine"));
        EXPECT_EQ(Profile->cachePath(), Data + QStringLiteral("QtWebEngine/Cache"));
        EXPECT_FALSE(Profile->isOffTheRecord());
    }
    EXPECT_FALSE(QFileInfo::exists(Root.path() + QStringLiteral("/share"))) << "the engine's default folder stayed";
}

namespace {

// Serves a titled page for every path and records the paths (icons left out).
class TPathServer {
public:
    TPathServer()
        : FServer([this](TTestConn& C) {
              const QByteArray Head = C.ReadHead();
              if (Head.isEmpty())
                  return;
              const QByteArray Path = Head.split(' ').value(1);
              if (!Path.contains("favicon"))
                  Paths.Add(Path);
              const QByteArray Body = "<html><head><title>t</title></head><body></body></html>";
              C.Send("HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nConnection: close\r\nContent-Length: " +
                     QByteArray::number(Body.size()) + "\r\n\r\n" + Body);
          })
    {
    }
    QString URL(const QString& Path) const { return QString::fromLatin1(FServer.Base()) + Path; }
    int Count(const QString& Path)
    {
        const auto R = Paths.Items();
        return int(std::count(R.begin(), R.end(), Path.toLatin1()));
    }
    TRecorder Paths;

private:
    TTestServer FServer;
};

}  // namespace

// Thirty second starts inside the first one's start-up: each ends with 0 and every address opens
// once in the one instance that runs.
TEST(WendlarixProgramTest, SecondStartsDuringTheStartUpAreNotLost)
{
    TPathServer Server;
    TProgram Program;
    std::vector<QProcess*> Starts{Program.Start({Server.URL(QStringLiteral("/first"))})};
    for (int I = 0; I < 30; ++I)
        Starts.push_back(Program.Start({Server.URL(QStringLiteral("/s%1").arg(I))}));
    // Every start but the one that runs ends, handing its address over.
    ASSERT_TRUE(WaitUntil(
        [&] {
            return std::count_if(Starts.begin(), Starts.end(), [](QProcess* P) { return P->state() == QProcess::NotRunning; }) ==
                   30;
        },
        300000));
    QProcess* Running = nullptr;
    for (QProcess* P : Starts) {
        if (P->state() != QProcess::NotRunning)
            Running = P;
        else
            EXPECT_EQ(P->exitStatus() == QProcess::NormalExit ? P->exitCode() : -1, 0);
    }
    ASSERT_NE(Running, nullptr);
    ASSERT_TRUE(WaitUntil(
        [&] {
            for (int I = 0; I < 30; ++I)
                if (Server.Count(QStringLiteral("/s%1").arg(I)) == 0)
                    return false;
            return Server.Count(QStringLiteral("/first")) == 1;
        },
        300000));
    ::kill(pid_t(Running->processId()), SIGTERM);
    EXPECT_EQ(TProgram::Finish(Running), 0);
    for (int I = 0; I < 30; ++I)
        EXPECT_EQ(Server.Count(QStringLiteral("/s%1").arg(I)), 1) << I;
}

// The program of the first-start test, run inside this executable so that it can answer the
// data-folder dialog: when the dialog shows, it writes down what the home and program folders
// hold, waits for the go file, chooses the folder beside the program and presses OK.
TEST(WendlarixProgramHelper, FirstStart)
{
    const QString Prog = qEnvironmentVariable("WLX_PROGRAM_HELPER_PROG");
    if (Prog.isEmpty()) {
        GTEST_SKIP() << "runs only as the program of the first-start test";
    }
    const QString Root = qEnvironmentVariable("WLX_PROGRAM_HELPER_ROOT");
    auto* Timer = new QTimer(qApp);
    bool Seen = false;
    QObject::connect(Timer, &QTimer::timeout, Timer, [&, Timer] {
        auto* Form = qobject_cast<TformSelectDataPath*>(QApplication::activeModalWidget());
        if (!Form)
            return;
        if (!Seen) {
            Seen = true;
            QStringList Found;
            for (const QString& Rel : {QStringLiteral("home"), QStringLiteral("prog")}) {
                QDirIterator It(Root + u'/' + Rel, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden,
                                QDirIterator::Subdirectories);
                while (It.hasNext())
                    Found.append(It.next());
            }
            QFile Snapshot(Root + QStringLiteral("/snapshot.txt"));
            Snapshot.open(QIODevice::WriteOnly);
            Snapshot.write(Found.join(u'\n').toUtf8() + "\n-- end --\n");
        }
        if (!QFileInfo::exists(Root + QStringLiteral("/go")))
            return;
        Timer->stop();
        if (qEnvironmentVariableIsSet("WLX_PROGRAM_HELPER_CANCEL")) {
            QTest::keyClick(Form, Qt::Key_Escape);
            return;
        }
        Form->checkExePath->setChecked(true);
        QTest::keyClick(Form, Qt::Key_Return);
    });
    Timer->start(20);
    const QStringList Args = qEnvironmentVariable("WLX_PROGRAM_HELPER_ARGS").split(u'\n');
    const int R = RunWendlarix(Args, Prog);
    delete Timer;
    std::printf("program-result=%d\n", R);
    std::fflush(stdout);
}

namespace {

// Starts the program of the first-start tests for Address with the program folder Prog, and
// waits until its data-folder dialog shows; with Cancel the dialog is cancelled once the go file
// is there, else answered. Null when the dialog did not show. Later starts run without the
// helper's leak setting.
QProcess* StartDialogHelper(TProgram& Program, const QString& Prog, const QString& Address, bool Cancel)
{
    QDir().mkpath(Prog);
    Program.Env().insert(QStringLiteral("WLX_PROGRAM_HELPER_PROG"), Prog);
    Program.Env().insert(QStringLiteral("WLX_PROGRAM_HELPER_ROOT"), Program.Root());
    Program.Env().insert(QStringLiteral("WLX_PROGRAM_HELPER_ARGS"), Address);
    if (Cancel)
        Program.Env().insert(QStringLiteral("WLX_PROGRAM_HELPER_CANCEL"), QStringLiteral("1"));
    // The program of this run is this executable; it may not leave leaks of the engine, nor
    // those of an application that a cancelled dialog ends through exit().
    Program.Env().insert(QStringLiteral("ASAN_OPTIONS"), qEnvironmentVariable("ASAN_OPTIONS") + QStringLiteral(":detect_leaks=0"));
    QProcess* First = Program.Start({QStringLiteral("--gtest_filter=WendlarixProgramHelper.FirstStart")},
                                    QCoreApplication::applicationFilePath(), QProcess::SeparateChannels);
    // The later starts of the test run with the suite's own options again (the engine's known
    // delete mismatch is allowed there).
    Program.Env().insert(QStringLiteral("ASAN_OPTIONS"), qEnvironmentVariable("ASAN_OPTIONS"));
    const QString Snapshot = Program.Root() + QStringLiteral("/snapshot.txt");
    const bool Shown = WaitUntil([&] {
        QFile F(Snapshot);
        return F.open(QIODevice::ReadOnly) && F.readAll().endsWith("-- end --\n");
    }, 300000);
    if (!Shown)
        ADD_FAILURE() << "no data-folder dialog: " << First->readAllStandardError().constData();
    return Shown ? First : nullptr;
}

}  // namespace

// A new user's first start: nothing is written before the data folder is chosen, second starts
// while the dialog is open are kept and open once it is answered, and the folder chosen (here
// the portable one beside the program) is the only one the run writes: nothing appears in the
// place of the per-user folder, which the next start would take.
TEST(WendlarixProgramTest, FirstStartWritesOnlyTheChosenFolderAndKeepsSecondStarts)
{
    TPathServer Server;
    TProgram Program(false);
    const QString Prog = Program.Root() + QStringLiteral("/prog/");
    QProcess* First = StartDialogHelper(Program, Prog, Server.URL(QStringLiteral("/first")), false);
    ASSERT_NE(First, nullptr);
    QFile F(Program.Root() + QStringLiteral("/snapshot.txt"));
    ASSERT_TRUE(F.open(QIODevice::ReadOnly));
    EXPECT_EQ(F.readAll(), QByteArray("\n-- end --\n"));

    // The dialog is open: second starts are taken and wait for the window.
    std::vector<QProcess*> Seconds;
    for (int I = 0; I < 5; ++I)
        Seconds.push_back(Program.Start({Server.URL(QStringLiteral("/d%1").arg(I))}));
    for (QProcess* P : Seconds)
        EXPECT_EQ(TProgram::Finish(P), 0);
    EXPECT_EQ(Program.Tree(QStringLiteral("home")), QStringList());
    EXPECT_EQ(Program.Tree(QStringLiteral("prog")), QStringList());
    QFile Go(Program.Root() + QStringLiteral("/go"));
    ASSERT_TRUE(Go.open(QIODevice::WriteOnly));
    Go.close();

    ASSERT_TRUE(WaitUntil([&] {
        for (int I = 0; I < 5; ++I)
            if (Server.Count(QStringLiteral("/d%1").arg(I)) != 1)
                return false;
        return Server.Count(QStringLiteral("/first")) == 1;
    }, 300000));
    ::kill(pid_t(First->processId()), SIGTERM);
    ASSERT_EQ(TProgram::Finish(First), 0);
    EXPECT_TRUE(First->readAllStandardOutput().contains("program-result=0"));
    const QString Data = Prog + QStringLiteral("user/") + GetUserNameStr() + u'/';
    for (const char* Name : {"Wendlarix.ini", "LastWnd.xml", "QtWebEngine"})
        EXPECT_TRUE(QFileInfo::exists(Data + QLatin1String(Name))) << Name;
    EXPECT_EQ(Program.Tree(QStringLiteral("home/.local/share")).join(u'\n').toStdString(), "");
}

// The real program on a SearchEngine.xml cut in half, ended by SIGTERM: it writes back the
// engines the cut file still held, and keeps the cut bytes beside them.
TEST(WendlarixProgramTest, SearchEnginesCutInHalfSurviveAStartAndSigterm)
{
    std::atomic<int> Pages{0};
    TTestServer Server([&](TTestConn& C) {
        const QByteArray Head = C.ReadHead();
        if (Head.isEmpty())
            return;
        if (!Head.split(' ').value(1).contains("favicon"))
            ++Pages;
        const QByteArray Body = "<html><head><title>t</title></head><body></body></html>";
        C.Send("HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nConnection: close\r\nContent-Length: " +
               QByteArray::number(Body.size()) + "\r\n\r\n" + Body);
    });
    TProgram Program;
    const QString File = Program.Data() + QStringLiteral("SearchEngine.xml");
    QStringList Titles;
    {
        auto T = TCustomTree::New<TSearchEngineTree>();
        for (int I = 0; I < 12; ++I) {
            T->CurrentClassID = TSearchEngineNode::EngineClassID;
            auto* E = static_cast<TSearchEngineNode*>(T->TCustomTree::AddChild(nullptr));
            E->Title = QStringLiteral("engine %1").arg(I);
            E->First = QStringLiteral("http://127.0.0.1:1/?q=");
            Titles << E->Title;
        }
        T->Save(File);
    }
    const QByteArray Whole = ReadFileBytes(File);
    const QByteArray Cut = Whole.left(Whole.size() / 2 & ~qsizetype(1));
    ASSERT_TRUE(WriteFileBytes(File, Cut));

    QProcess* P = Program.Start({QString::fromLatin1(Server.Base()) + QStringLiteral("/up")});
    ASSERT_TRUE(WaitUntil([&] { return Pages.load() >= 1; }));
    ::kill(pid_t(P->processId()), SIGTERM);
    EXPECT_EQ(TProgram::Finish(P), 0);
    EXPECT_EQ(ReadFileBytes(File + QStringLiteral(".bad")), Cut);
    auto Saved = TCustomTree::New<TSearchEngineTree>();
    EXPECT_TRUE(Saved->Load(File));
    QStringList Kept;
    for (int I = 0; I < Saved->Count(); ++I)
        if (auto* E = dynamic_cast<TSearchEngineNode*>(Saved->Nodes(I)))
            Kept << E->Title;
    EXPECT_GE(Kept.size(), 4);
    EXPECT_EQ(Kept, Titles.mid(0, Kept.size()));
}

namespace {

// Serves files to download: /a.bin and /b.bin whole, /slow.bin a first part and then nothing
// until the client goes away.
class TFileServer {
public:
    TFileServer()
        : FServer([this](TTestConn& C) {
              const QByteArray Head = C.ReadHead();
              if (Head.isEmpty())
                  return;
              const QByteArray Path = Head.split(' ').value(1);
              const QByteArray Name = Path.mid(1);
              if (Path == "/slow.bin") {
                  C.Send("HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\nConnection: close\r\n"
                         "Content-Disposition: attachment; filename=\"slow.bin\"\r\nContent-Length: 16777216\r\n\r\n" +
                         QByteArray(1 << 20, 's'));
                  C.WaitClose();
                  Gone = true;
              } else if (Path == "/a.bin" || Path == "/b.bin") {
                  const QByteArray Body = "file " + Name;
                  C.Send("HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\nConnection: close\r\n"
                         "Content-Disposition: attachment; filename=\"" + Name + "\"\r\nContent-Length: " +
                         QByteArray::number(Body.size()) + "\r\n\r\n" + Body);
              } else {
                  C.Send("HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
              }
          })
    {
    }
    QString URL(const char* Path) const { return QString::fromLatin1(FServer.Base() + Path); }
    std::atomic<bool> Gone{false};

private:
    TTestServer FServer;
};

// The download folder of the program's home, and what it holds.
QString DownloadFolder(const TProgram& Program)
{
    return Program.Root() + QStringLiteral("/home/Downloads");
}

QMap<QString, QByteArray> FolderContent(const QString& Folder)
{
    QMap<QString, QByteArray> R;
    for (const QString& Name : QDir(Folder).entryList(QDir::Files | QDir::Hidden | QDir::System)) {
        QFile F(QDir(Folder).filePath(Name));
        R.insert(Name, F.open(QIODevice::ReadOnly) ? F.readAll() : QByteArray("?"));
    }
    return R;
}

QString Names(const QMap<QString, QByteArray>& Content)
{
    return Content.keys().join(u' ');
}

}  // namespace

// A download that has ended, its window still open with OK: the end of the session (SIGTERM)
// ends the process within seconds, the download window with the main window, with exit code 0
// and the file in place.
TEST(WendlarixProgramTest, EndsOnSigtermAfterAFinishedDownload)
{
    TFileServer Server;
    TProgram Program;
    ASSERT_TRUE(QDir().mkpath(DownloadFolder(Program)));
    QProcess* Main = Program.Start({Server.URL("/a.bin")});
    const QMap<QString, QByteArray> Done{{QStringLiteral("a.bin"), QByteArray("file a.bin")}};
    ASSERT_TRUE(WaitUntil([&] { return FolderContent(DownloadFolder(Program)) == Done || Main->state() == QProcess::NotRunning; }, 180000))
        << Names(FolderContent(DownloadFolder(Program))).toStdString();
    ASSERT_EQ(Main->state(), QProcess::Running);
    ::kill(pid_t(Main->processId()), SIGTERM);
    EXPECT_EQ(TProgram::Finish(Main, 10000), 0) << "still running 10 s after SIGTERM";
    EXPECT_EQ(FolderContent(DownloadFolder(Program)), Done);
}

// SIGTERM while a download runs: the process ends within seconds, the transfer is cancelled
// (the server sees the connection go), no temporary is left in the download folder, and the
// stores are written. Two SIGTERMs that come together may cut the end short (exit code 143),
// but the download's temporary goes first.
TEST(WendlarixProgramTest, SigtermDuringADownloadEndsAndLeavesNoTemporary)
{
    for (const int Signals : {1, 2}) {
        SCOPED_TRACE(Signals);
        TFileServer Server;
        TProgram Program;
        ASSERT_TRUE(QDir().mkpath(DownloadFolder(Program)));
        QProcess* Main = Program.Start({Server.URL("/slow.bin")});
        // The transfer writes its first megabyte under a temporary name.
        ASSERT_TRUE(WaitUntil([&] {
            const auto Content = FolderContent(DownloadFolder(Program));
            return (Content.size() == 1 && Content.first().size() >= (1 << 20)) || Main->state() == QProcess::NotRunning;
        }, 180000)) << Names(FolderContent(DownloadFolder(Program))).toStdString();
        ASSERT_EQ(Main->state(), QProcess::Running);
        for (int I = 0; I < Signals; ++I)
            ::kill(pid_t(Main->processId()), SIGTERM);
        const int Code = TProgram::Finish(Main, 10000);
        if (Signals == 1) {
            EXPECT_EQ(Code, 0) << "still running 10 s after SIGTERM";
        } else {
            EXPECT_TRUE(Code == 0 || Code == EndedBySecondSignalExitCode) << Code;
        }
        EXPECT_EQ(Names(FolderContent(DownloadFolder(Program))), QString());
        if (Signals == 1) {
            EXPECT_TRUE(Server.Gone);
            for (const char* Name : {"Wendlarix.ini", "LastWnd.xml", "History.dat"})
                EXPECT_TRUE(QFileInfo::exists(Program.Data() + QLatin1String(Name))) << Name;
        }
    }
}

// The program of the closing test, run inside this executable so that it can close windows as
// a user does: once both downloads have ended it closes one download window with its OK, leaves
// the other open, writes the file "closing", closes the main window and answers はい to the
// quit question.
TEST(WendlarixProgramHelper, CloseAfterDownloads)
{
    const QString Root = qEnvironmentVariable("WLX_PROGRAM_HELPER_CLOSE");
    if (Root.isEmpty()) {
        GTEST_SKIP() << "runs only as the program of the closing test";
    }
    auto* Timer = new QTimer(qApp);
    int Stage = 0;
    QObject::connect(Timer, &QTimer::timeout, Timer, [&] {
        QList<TDownloadForm*> Forms;
        QWidget* Main = nullptr;
        for (QWidget* W : QApplication::topLevelWidgets()) {
            if (auto* F = qobject_cast<TDownloadForm*>(W))
                Forms.append(F);
            if (W->objectName() == QLatin1String("formMain"))
                Main = W;
        }
        if (Stage == 0 && Forms.size() == 2 && Forms[0]->Finished() && Forms[1]->Finished()) {
            Stage = 1;
            Forms[0]->findChild<QPushButton*>(QStringLiteral("btnCancel"))->click();
        } else if (Stage == 1 && Forms.size() == 1 && Main) {
            Stage = 2;
            QFile(Root + QStringLiteral("/closing")).open(QIODevice::WriteOnly);
            // The title bar's close, on a turn of its own: the question runs an event loop, in
            // which this timer goes on only when it is not inside its own timeout.
            QTimer::singleShot(0, Main, [Main] { Main->close(); });
        } else if (Stage == 2) {
            if (auto* Box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget()); Box && Box->isVisible()) {
                Stage = 3;
                Box->button(QMessageBox::Yes)->click();
            }
        }
    });
    Timer->start(20);
    const QStringList Args = qEnvironmentVariable("WLX_PROGRAM_HELPER_ARGS").split(u'\n');
    const int R = RunWendlarix(Args, Root + QStringLiteral("/prog/"));
    delete Timer;
    std::printf("program-result=%d stage=%d\n", R, Stage);
    std::fflush(stdout);
}

// Two finished downloads, one window closed by its OK and one left open, then the main window's
// close and はい: the process ends within seconds, the open download window with it.
TEST(WendlarixProgramTest, ClosingTheWindowAfterDownloadsEndsTheProcess)
{
    TFileServer Server;
    TProgram Program;
    ASSERT_TRUE(QDir().mkpath(DownloadFolder(Program)));
    ASSERT_TRUE(QDir().mkpath(Program.Root() + QStringLiteral("/prog")));
    Program.Env().insert(QStringLiteral("WLX_PROGRAM_HELPER_CLOSE"), Program.Root());
    Program.Env().insert(QStringLiteral("WLX_PROGRAM_HELPER_ARGS"), Server.URL("/a.bin") + u'\n' + Server.URL("/b.bin"));
    // The program of this run is this executable; it may not leave leaks of the engine.
    Program.Env().insert(QStringLiteral("ASAN_OPTIONS"), qEnvironmentVariable("ASAN_OPTIONS") + QStringLiteral(":detect_leaks=0"));
    QProcess* Main = Program.Start({QStringLiteral("--gtest_filter=WendlarixProgramHelper.CloseAfterDownloads")},
                                   QCoreApplication::applicationFilePath(), QProcess::SeparateChannels);
    const QString Closing = Program.Root() + QStringLiteral("/closing");
    ASSERT_TRUE(WaitUntil([&] { return QFileInfo::exists(Closing) || Main->state() == QProcess::NotRunning; }, 300000));
    ASSERT_TRUE(QFileInfo::exists(Closing)) << Main->readAllStandardError().constData();
    EXPECT_EQ(TProgram::Finish(Main, 10000), 0) << "still running 10 s after the close";
    const QByteArray Out = Main->readAllStandardOutput();
    EXPECT_TRUE(Out.contains("program-result=0 stage=3")) << Out.constData();
    const QMap<QString, QByteArray> Done{{QStringLiteral("a.bin"), QByteArray("file a.bin")},
                                         {QStringLiteral("b.bin"), QByteArray("file b.bin")}};
    EXPECT_EQ(FolderContent(DownloadFolder(Program)), Done);
    EXPECT_TRUE(QFileInfo::exists(Program.Data() + QStringLiteral("LastWnd.xml")));
}

// Second starts while the first start's data-folder dialog is open, which is then cancelled:
// the first start ends with 100 and drops the addresses it was handed, with a line in its log
// for each; a later start opens only its own.
TEST(WendlarixProgramTest, CancelledDataFolderDialogDropsTheAddressesHandedToIt)
{
    TPathServer Server;
    TProgram Program(false);
    QProcess* First =
        StartDialogHelper(Program, Program.Root() + QStringLiteral("/prog/"), Server.URL(QStringLiteral("/first")), true);
    ASSERT_NE(First, nullptr);
    for (int I = 0; I < 3; ++I)
        EXPECT_EQ(TProgram::Finish(Program.Start({Server.URL(QStringLiteral("/d%1").arg(I))})), 0);
    const QDir Spool(Program.Root() + QStringLiteral("/runtime/hWendlarix.appinst.spool"));
    EXPECT_EQ(Spool.entryList(QDir::Files).size(), 3);
    QFile Go(Program.Root() + QStringLiteral("/go"));
    ASSERT_TRUE(Go.open(QIODevice::WriteOnly));
    Go.close();
    EXPECT_EQ(TProgram::Finish(First), 100);
    EXPECT_EQ(Spool.entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System), QStringList());
    const QByteArray Log = First->readAllStandardError();
    EXPECT_EQ(Log.count("spooled arguments"), 3) << Log.constData();

    ASSERT_TRUE(QDir().mkpath(Program.Data()));
    QProcess* Later = Program.Start({Server.URL(QStringLiteral("/later"))});
    ASSERT_TRUE(WaitUntil([&] { return Server.Count(QStringLiteral("/later")) == 1; }, 300000));
    ::kill(pid_t(Later->processId()), SIGTERM);
    EXPECT_EQ(TProgram::Finish(Later), 0);
    for (int I = 0; I < 3; ++I)
        EXPECT_EQ(Server.Count(QStringLiteral("/d%1").arg(I)), 0) << I;
    EXPECT_EQ(Server.Count(QStringLiteral("/first")), 0);
}

// Something else in the lock file's place, a FIFO, a link or a folder, is replaced by a lock
// file at the first start: a second start's address opens once, in the first window, and the
// second start ends without a window of its own.
TEST(WendlarixProgramTest, LockFileOfAnotherKindKeepsOneInstance)
{
    TPathServer Server;
    struct TRun {
        QString Kind;
        std::unique_ptr<TProgram> Program;
        QProcess* First = nullptr;
    };
    std::vector<TRun> Runs;
    for (const char* Kind : {"fifo", "link", "folder"}) {
        TRun R{QString::fromLatin1(Kind), std::make_unique<TProgram>()};
        const QByteArray Lock = QFile::encodeName(R.Program->Root() + QStringLiteral("/runtime/hWendlarix.lock"));
        const QByteArray Elsewhere = QFile::encodeName(R.Program->Root() + QStringLiteral("/elsewhere"));
        if (R.Kind == u"fifo")
            ASSERT_EQ(::mkfifo(Lock.constData(), 0600), 0);
        else if (R.Kind == u"link")
            ASSERT_EQ(::symlink(Elsewhere.constData(), Lock.constData()), 0);
        else
            ASSERT_EQ(::mkdir(Lock.constData(), 0700), 0);
        // The pages open as they are, whatever the window was left with.
        R.First = R.Program->Start({Server.URL(u"/first-"_qs + R.Kind)});
        Runs.push_back(std::move(R));
    }
    for (TRun& R : Runs) {
        ASSERT_TRUE(WaitUntil([&] { return Server.Count(u"/first-"_qs + R.Kind) == 1; }, 300000)) << R.Kind.toStdString();
        QProcess* Second = R.Program->Start({Server.URL(u"/second-"_qs + R.Kind)});
        EXPECT_EQ(TProgram::Finish(Second, 120000), 0) << R.Kind.toStdString() << ": the second start ran a window of its own";
        EXPECT_TRUE(WaitUntil([&] { return Server.Count(u"/second-"_qs + R.Kind) == 1; }, 120000)) << R.Kind.toStdString();
        EXPECT_EQ(R.First->state(), QProcess::Running) << R.Kind.toStdString();
        struct stat St{};
        ASSERT_EQ(::lstat(QFile::encodeName(R.Program->Root() + QStringLiteral("/runtime/hWendlarix.lock")).constData(), &St), 0);
        EXPECT_TRUE(S_ISREG(St.st_mode)) << R.Kind.toStdString();
        EXPECT_FALSE(QFileInfo::exists(R.Program->Root() + QStringLiteral("/elsewhere"))) << R.Kind.toStdString();
    }
    for (TRun& R : Runs) {
        ::kill(pid_t(R.First->processId()), SIGTERM);
        EXPECT_EQ(TProgram::Finish(R.First), 0) << R.Kind.toStdString();
        EXPECT_EQ(Server.Count(u"/second-"_qs + R.Kind), 1) << R.Kind.toStdString();
    }
}

// The saving process of the next test: it saves to the file of its environment through the
// program's whole-file writer and is killed with -9 while it writes.
TEST(WendlarixProgramHelper, KilledWhileSaving)
{
    const QString Name = qEnvironmentVariable("WLX_PROGRAM_HELPER_SAVE");
    if (Name.isEmpty())
        GTEST_SKIP() << "runs only as the saving process of the kill test";
    TWholeFileWriter F(Name);
    ASSERT_TRUE(F.Open());
    ASSERT_TRUE(F.WriteAll("[half a save]\n"));
    std::printf("saving\n");
    std::fflush(stdout);
    for (;;)
        ::pause();
}

// A start clears what runs killed with -9 left: the writer's temporaries in the data folder
// ("<name>.wlxsave-XXXXXX", regular files of ours older than the start), and in the spool
// whatever is no spool file, with the arguments of starts before it, which are not opened.
// Files of the user's that only look alike stay, also those that end as the library writer's
// temporaries did ("<name>.<ext>.XXXXXX").
TEST(WendlarixProgramTest, AStartClearsWhatKilledRunsLeft)
{
    TPathServer Server;
    TProgram Program;
    const QString Data = Program.Data();
    // A save killed for real.
    Program.Env().insert(QStringLiteral("WLX_PROGRAM_HELPER_SAVE"), Data + QStringLiteral("DefaultShortCut.ini"));
    QProcess* Saving = Program.Start({QStringLiteral("--gtest_filter=WendlarixProgramHelper.KilledWhileSaving")},
                                     QCoreApplication::applicationFilePath(), QProcess::SeparateChannels);
    Program.Env().remove(QStringLiteral("WLX_PROGRAM_HELPER_SAVE"));
    QByteArray Said;
    ASSERT_TRUE(WaitUntil([&] {
        Said += Saving->readAllStandardOutput();
        return Said.contains("saving\n") || Saving->state() == QProcess::NotRunning;
    }, 120000));
    ASSERT_EQ(Saving->state(), QProcess::Running) << Said.constData();
    ::kill(pid_t(Saving->processId()), SIGKILL);
    EXPECT_EQ(TProgram::Finish(Saving), -1);
    QStringList Left = QDir(Data).entryList({QStringLiteral("DefaultShortCut.ini.*")}, QDir::Files | QDir::Hidden);
    ASSERT_LE(Left.size(), 1) << Left.join(u' ').toStdString();
    EXPECT_FALSE(QFileInfo::exists(Data + QStringLiteral("DefaultShortCut.ini")));
    auto Write = [](const QString& Path, const QByteArray& Bytes, bool Old) {
        QFile F(Path);
        ASSERT_TRUE(F.open(QIODevice::WriteOnly)) << Path.toStdString();
        F.write(Bytes);
        F.close();
        if (Old) {
            const struct utimbuf Then{1000000000, 1000000000};
            ASSERT_EQ(::utime(QFile::encodeName(Path).constData(), &Then), 0);
        }
    };
    // Where the file system has unnamed temporaries (ext4, tmpfs) the writer's vanished with the
    // process; elsewhere it left one under a name of this form.
    if (Left.isEmpty())
        Left << QStringLiteral("DefaultShortCut.ini.wlxsave-a1B2c3");
    const QStringList Stale{Left.first(), QStringLiteral("Bookmark.xml.wlxsave-Q7x2bz"), QStringLiteral("LastWnd.xml.wlxsave-000312")};
    for (const QString& N : Stale)
        if (!QFileInfo::exists(Data + N))
            Write(Data + N, "half a save", true);
    const QStringList Kept{QStringLiteral("Bookmark.xml.backup"), QStringLiteral("notes.Q7x2bz"),
                           QStringLiteral("notes.txt.Ab12Cd"), QStringLiteral("user.doc.Zz9Yy8"),
                           QStringLiteral("Groups.xml.wlxsave-Ab12cD"), QStringLiteral("History.dat.wlxsave-Zx9Yw8")};
    for (const char* Mine : {"Bookmark.xml.backup", "notes.Q7x2bz", "notes.txt.Ab12Cd", "user.doc.Zz9Yy8"})
        Write(Data + QLatin1String(Mine), "mine", true);
    Write(Program.Root() + QStringLiteral("/target"), "mine", true);
    ASSERT_TRUE(QFile::link(Program.Root() + QStringLiteral("/target"), Data + QStringLiteral("Groups.xml.wlxsave-Ab12cD")));
    // Changed after the start began (by a clock ahead of this one): not a kill's leftover.
    Write(Data + QStringLiteral("History.dat.wlxsave-Zx9Yw8"), "new", false);
    const struct utimbuf Ahead{time(nullptr) + 3600, time(nullptr) + 3600};
    ASSERT_EQ(::utime(QFile::encodeName(Data + QStringLiteral("History.dat.wlxsave-Zx9Yw8")).constData(), &Ahead), 0);

    const QString Spool = Program.Root() + QStringLiteral("/runtime/hWendlarix.appinst.spool");
    ASSERT_TRUE(QDir().mkpath(Spool + QStringLiteral("/0000000000003-1-1.args/inside")));
    ::chmod(QFile::encodeName(Spool).constData(), 0700);
    Write(Spool + QStringLiteral("/0000000000002-1-1.args"), EncodeSpoolFile({Server.URL(QStringLiteral("/stale"))}), true);

    QProcess* First = Program.Start({Server.URL(QStringLiteral("/first"))});
    ASSERT_TRUE(WaitUntil([&] { return Server.Count(QStringLiteral("/first")) == 1; }, 300000));
    for (const QString& N : Stale)
        EXPECT_FALSE(QFileInfo::exists(Data + N)) << N.toStdString();
    for (const QString& N : Kept)
        EXPECT_TRUE(QFileInfo::exists(Data + N) || QFileInfo(Data + N).isSymLink()) << N.toStdString();
    EXPECT_EQ(QDir(Spool).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System), QStringList());
    // Hand-offs are taken in order: once a later one has opened, the stale one had its chance.
    EXPECT_EQ(TProgram::Finish(Program.Start({Server.URL(QStringLiteral("/after"))})), 0);
    ASSERT_TRUE(WaitUntil([&] { return Server.Count(QStringLiteral("/after")) == 1; }, 120000));
    ::kill(pid_t(First->processId()), SIGTERM);
    EXPECT_EQ(TProgram::Finish(First), 0);
    EXPECT_EQ(Server.Count(QStringLiteral("/stale")), 0);
}

// A second start that can neither spool its arguments nor reach the window's socket (the
// runtime folder's path is too long for one) says so and ends with a failure within seconds,
// rather than waiting for a window that cannot answer.
TEST(WendlarixProgramTest, SecondStartWithNoWayToTheWindowGivesUpAtOnce)
{
    TProgram Program;
    QString Runtime = Program.Root() + QStringLiteral("/runtime");
    while (Runtime.size() < 120)
        Runtime += QStringLiteral("/a-folder-deeper");
    ASSERT_TRUE(QDir().mkpath(Runtime));
    ASSERT_EQ(::chmod(QFile::encodeName(Runtime).constData(), 0700), 0);
    Program.Env().insert(QStringLiteral("XDG_RUNTIME_DIR"), Runtime);
    // This process is the running instance, registered in that folder.
    const QByteArray OldRuntime = qgetenv("XDG_RUNTIME_DIR");
    const auto Restore = qScopeGuard([&] {
        ::chmod(QFile::encodeName(Runtime).constData(), 0700);
        qputenv("XDG_RUNTIME_DIR", OldRuntime);
    });
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(Runtime));
    TNamedMutex Mutex(QStringLiteral("hWendlarix"));
    ASSERT_TRUE(Mutex.TryAcquire());
    auto Instance = std::make_unique<TFirstInstance>();
    QStringList Opened;
    Instance->OnParams = [&](const QStringList& Lines) { Opened += Lines; };
    Instance->Activated();
    EXPECT_FALSE(Instance->Listening());
    // No spool to be had: a folder of another user with something in it in its place, or
    // (not as root) a runtime folder nobody can add to.
    const QString SpoolPath = Runtime + QStringLiteral("/hWendlarix.appinst.spool");
    ASSERT_TRUE(QDir(SpoolPath).removeRecursively());
    if (::geteuid() == 0) {
        ASSERT_TRUE(QDir().mkpath(SpoolPath + QStringLiteral("/inside")));
        ASSERT_EQ(::chown(QFile::encodeName(SpoolPath).constData(), 54321, 54321), 0);
    } else {
        ASSERT_EQ(::chmod(QFile::encodeName(Runtime).constData(), 0500), 0);
    }
    QElapsedTimer Took;
    Took.start();
    QProcess* Second = Program.Start({QStringLiteral("http://127.0.0.1:9/x")}, QStringLiteral(WLX_WENDLARIX_EXE),
                                     QProcess::SeparateChannels);
    EXPECT_EQ(TProgram::Finish(Second, 120000), SecondStartFailedExitCode);
    EXPECT_LT(Took.elapsed(), HandOffTimeoutMs / 2);
    EXPECT_TRUE(Second->readAllStandardError().contains("not handed to the running instance"));
    EXPECT_TRUE(Opened.isEmpty());
    Instance.reset();
}

namespace {

// The addresses of the pages LastWnd.xml holds, in its order.
QStringList SavedPages(const QString& Data)
{
    QStringList R;
    // The file is UTF-16 with its byte-order mark.
    const QString Text = QStringDecoder(QStringDecoder::Utf16)(ReadFileBytes(Data + QStringLiteral("LastWnd.xml")));
    static const QRegularExpression Location(QStringLiteral("location=\"([^\"]*)\""));
    for (auto It = Location.globalMatch(Text); It.hasNext();)
        R.append(It.next().captured(1));
    return R;
}

}  // namespace

// A terminal closed (SIGHUP) or Ctrl+C in it (SIGINT) ends the session as SIGTERM does: exit
// code 0, and every store written, the open page in LastWnd.xml among them.
TEST(WendlarixProgramTest, SigintAndSighupEndWithEveryStoreWritten)
{
    TPathServer Server;
    for (const int Sig : {SIGINT, SIGHUP}) {
        SCOPED_TRACE(Sig);
        TProgram Program;
        const QString Page = Server.URL(QStringLiteral("/page-%1").arg(Sig));
        QProcess* Main = Program.Start({Page});
        ASSERT_TRUE(WaitUntil([&] { return Server.Count(QStringLiteral("/page-%1").arg(Sig)) == 1; }, 300000));
        ::kill(pid_t(Main->processId()), Sig);
        EXPECT_EQ(TProgram::Finish(Main, 60000), 0);
        for (const char* Name : {"Wendlarix.ini", "Bookmark.xml", "History.dat", "Groups.xml", "SearchEngine.xml"})
            EXPECT_TRUE(QFileInfo::exists(Program.Data() + QLatin1String(Name))) << Name;
        EXPECT_EQ(SavedPages(Program.Data()), QStringList{Page});
        TBrowserHistoryList History;
        EXPECT_TRUE(History.Load(Program.Data() + QStringLiteral("History.dat")));
    }
}

// The program of the next test: once the window's start is done, it opens the property dialog
// of a new bookmark as the bookmark editor's 追加 does, and writes the file "dialog" while the
// dialog is open.
TEST(WendlarixProgramHelper, AddDialogOpen)
{
    const QString Root = qEnvironmentVariable("WLX_PROGRAM_HELPER_ADD");
    if (Root.isEmpty())
        GTEST_SKIP() << "runs only as the program of the add-dialog test";
    auto* Timer = new QTimer(qApp);
    int Stage = 0;
    QObject::connect(Timer, &QTimer::timeout, Timer, [&] {
        TformMain* Main = nullptr;
        for (QWidget* W : QApplication::topLevelWidgets())
            if (auto* M = qobject_cast<TformMain*>(W); M && M->StartDone() && M->isVisible())
                Main = M;
        if (Stage == 0 && Main) {
            auto* Editor = Main->findChild<TformBookmarkEdit*>();
            if (!Editor || !Editor->Tree())
                return;
            Stage = 1;
            QTimer::singleShot(0, Editor, [Editor] { Editor->AddAtFocus(ntItem); });
        } else if (Stage == 1) {
            if (QWidget* Modal = QApplication::activeModalWidget(); Modal && Modal->isVisible()) {
                Stage = 2;
                QFile(Root + QStringLiteral("/dialog")).open(QIODevice::WriteOnly);
            }
        }
    });
    Timer->start(20);
    const int R = RunWendlarix({}, Root + QStringLiteral("/prog/"));
    delete Timer;
    std::printf("program-result=%d stage=%d\n", R, Stage);
    std::fflush(stdout);
}

// SIGTERM while the property dialog of a bookmark being added is open: the dialog is cancelled
// and the node it was to confirm goes with it before the bookmark file is written.
TEST(WendlarixProgramTest, SigtermDuringAnAddsPropertyDialogWritesNoNewNode)
{
    TProgram Program;
    ASSERT_TRUE(QDir().mkpath(Program.Root() + QStringLiteral("/prog")));
    const QString File = Program.Data() + QStringLiteral("Bookmark.xml");
    ASSERT_TRUE(WriteFileBytes(File, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<xbel version=\"1.0\">"
                                     "<bookmark href=\"http://127.0.0.1:1/kept\"><title>kept</title></bookmark></xbel>\n"));
    Program.Env().insert(QStringLiteral("WLX_PROGRAM_HELPER_ADD"), Program.Root());
    Program.Env().insert(QStringLiteral("ASAN_OPTIONS"), qEnvironmentVariable("ASAN_OPTIONS") + QStringLiteral(":detect_leaks=0"));
    QProcess* Main = Program.Start({QStringLiteral("--gtest_filter=WendlarixProgramHelper.AddDialogOpen")},
                                   QCoreApplication::applicationFilePath(), QProcess::SeparateChannels);
    const QString Dialog = Program.Root() + QStringLiteral("/dialog");
    ASSERT_TRUE(WaitUntil([&] { return QFileInfo::exists(Dialog) || Main->state() == QProcess::NotRunning; }, 300000));
    ASSERT_TRUE(QFileInfo::exists(Dialog)) << Main->readAllStandardError().constData();
    ::kill(pid_t(Main->processId()), SIGTERM);
    EXPECT_EQ(TProgram::Finish(Main, 60000), 0);
    const QByteArray Out = Main->readAllStandardOutput();
    EXPECT_TRUE(Out.contains("program-result=0 stage=2")) << Out.constData();
    EXPECT_TRUE(BookmarkFileHolds(File, QStringLiteral("kept")));
    EXPECT_FALSE(ReadFileBytes(File).contains("新しい項目")) << ReadFileBytes(File).constData();
}

// The lock file removed, or replaced by a FIFO, while the first instance runs: a second start
// still finds that instance by its socket, hands its address over and ends; one process, the
// address opened in the first window. The running instance makes its lock file again, and its
// runtime files carry the sticky bit that keeps the runtime folder's clean-up from them.
TEST(WendlarixProgramTest, LockFileGoneUnderARunningInstanceKeepsOneInstance)
{
    TPathServer Server;
    for (const char* Kind : {"removed", "fifo"}) {
        SCOPED_TRACE(Kind);
        TProgram Program;
        const QString Runtime = Program.Root() + QStringLiteral("/runtime/");
        const QByteArray Lock = QFile::encodeName(Runtime + QStringLiteral("hWendlarix.lock"));
        QProcess* First = Program.Start({Server.URL(u"/first-"_qs + QLatin1String(Kind))});
        ASSERT_TRUE(WaitUntil([&] { return Server.Count(u"/first-"_qs + QLatin1String(Kind)) == 1; }, 300000));
        struct stat St{};
        ASSERT_EQ(::lstat(Lock.constData(), &St), 0);
        const ino_t Before = St.st_ino;
        ASSERT_EQ(::unlink(Lock.constData()), 0);
        if (QLatin1String(Kind) == QLatin1String("fifo")) {
            ASSERT_EQ(::mkfifo(Lock.constData(), 0600), 0);
        }
        QProcess* Second = Program.Start({Server.URL(u"/second-"_qs + QLatin1String(Kind))});
        EXPECT_EQ(TProgram::Finish(Second, 120000), 0);
        EXPECT_TRUE(WaitUntil([&] { return Server.Count(u"/second-"_qs + QLatin1String(Kind)) == 1; }, 120000));
        EXPECT_EQ(First->state(), QProcess::Running);
        // Taken again by the running instance: a lock file of its own in place.
        EXPECT_TRUE(WaitUntil([&] {
            struct stat Now{};
            return ::lstat(Lock.constData(), &Now) == 0 && S_ISREG(Now.st_mode) && Now.st_ino != Before;
        }, 60000));
        const QString Socket = Runtime + QStringLiteral("hWendlarix/hWendlarix.%1.%2").arg(::geteuid()).arg(First->processId());
        for (const QString& Entry : QStringList{Runtime + QStringLiteral("hWendlarix.lock"), Runtime + QStringLiteral("hWendlarix.appinst"),
                                                Runtime + QStringLiteral("hWendlarix"), Socket}) {
            struct stat E{};
            ASSERT_EQ(::lstat(QFile::encodeName(Entry).constData(), &E), 0) << Entry.toStdString();
            EXPECT_TRUE(E.st_mode & S_ISVTX) << Entry.toStdString();
        }
        ::kill(pid_t(First->processId()), SIGTERM);
        EXPECT_EQ(TProgram::Finish(First), 0);
        QStringList Saved = SavedPages(Program.Data());
        Saved.sort();
        EXPECT_EQ(Saved, (QStringList{Server.URL(u"/first-"_qs + QLatin1String(Kind)),
                                      Server.URL(u"/second-"_qs + QLatin1String(Kind))}));
    }
}

// The X server goes away under the running program: Qt ends the process (exit code 1), and the
// stores that need no display are written first: the open page in LastWnd.xml, its visit in the
// history, the options.
TEST(WendlarixProgramTest, StoresAreWrittenWhenTheDisplayGoes)
{
    const QString Xvfb = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
    if (Xvfb.isEmpty())
        GTEST_SKIP() << "needs Xvfb";
    TPathServer Server;
    TTestDisplay Display(Xvfb);
    ASSERT_FALSE(Display.Number.isEmpty());
    TProgram Program;
    Display.Take(Program.Env());
    const QString Page = Server.URL(QStringLiteral("/shown"));
    QProcess* Main = Program.Start({Page});
    // The page is in the history once it has loaded; the visit is what the test looks for.
    ASSERT_TRUE(WaitUntil([&] { return Server.Count(QStringLiteral("/shown")) == 1 || Main->state() == QProcess::NotRunning; }, 300000));
    ASSERT_EQ(Main->state(), QProcess::Running);
    Display.Kill();
    EXPECT_EQ(TProgram::Finish(Main, 60000), 1);
    EXPECT_EQ(SavedPages(Program.Data()), QStringList{Page});
    EXPECT_TRUE(QFileInfo::exists(Program.Data() + QStringLiteral("Wendlarix.ini")));
    EXPECT_TRUE(QFileInfo::exists(Program.Data() + QStringLiteral("History.dat")));
}

namespace {

// True while a thread of process Pid waits in the open of a FIFO for its writer.
bool WaitsForAFifoWriter(qint64 Pid)
{
    for (const QString& Task : QDir(QStringLiteral("/proc/%1/task").arg(Pid)).entryList(QDir::Dirs | QDir::NoDotAndDotDot))
        if (ReadFileBytes(QStringLiteral("/proc/%1/task/%2/wchan").arg(Pid).arg(Task)).trimmed() == "wait_for_partner")
            return true;
    return false;
}

}  // namespace

// A page whose address is a FIFO that nobody writes keeps a thread of the web engine waiting in
// its open, and the engine's teardown waits for that thread: SIGTERM still writes the stores,
// and the process ends after them with 0, where it used to stay until a second signal.
TEST(WendlarixProgramTest, SigtermEndsTheProcessWhileAPageWaitsOnAFifo)
{
    TProgram Program;
    const QString Fifo = Program.Root() + QStringLiteral("/page.html");
    ASSERT_EQ(::mkfifo(QFile::encodeName(Fifo).constData(), 0600), 0);
    QProcess* Main = Program.Start({QUrl::fromLocalFile(Fifo).toString()});
    ASSERT_TRUE(WaitUntil([&] { return WaitsForAFifoWriter(Main->processId()) || Main->state() == QProcess::NotRunning; }, 300000));
    ASSERT_EQ(Main->state(), QProcess::Running);
    // Once the test ends, the waiting open finds its writer.
    const auto Release = qScopeGuard([&] { ::close(::open(QFile::encodeName(Fifo).constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC)); });
    ::kill(pid_t(Main->processId()), SIGTERM);
    EXPECT_EQ(TProgram::Finish(Main, 90000), 0);
    for (const char* Name : {"Wendlarix.ini", "LastWnd.xml", "History.dat"})
        EXPECT_TRUE(QFileInfo::exists(Program.Data() + QLatin1String(Name))) << Name;
}
