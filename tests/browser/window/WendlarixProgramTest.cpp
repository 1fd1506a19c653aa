#include "browser/window/WendlarixProgram.h"

#include "support/TestServer.h"
#include "support/WaitUntil.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <csignal>

namespace {

// The program with a home, data and runtime folder of its own.
class TProgram {
public:
    TProgram()
    {
        const QString Root = FDir.path();
        // The data folder exists, so the program does not ask where to put it.
        for (const char* Sub : {"home/.local/share/Quendrel/Wendlarix", "runtime"})
            QDir(Root).mkpath(QString::fromLatin1(Sub));
        QFile::setPermissions(Root + QStringLiteral("/runtime"),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        FEnv = QProcessEnvironment::systemEnvironment();
        FEnv.insert(QStringLiteral("HOME"), Root + QStringLiteral("/home"));
        FEnv.insert(QStringLiteral("XDG_RUNTIME_DIR"), Root + QStringLiteral("/runtime"));
        FEnv.insert(QStringLiteral("XDG_DATA_HOME"), Root + QStringLiteral("/home/.local/share"));
        FEnv.insert(QStringLiteral("XDG_CONFIG_HOME"), Root + QStringLiteral("/home/.config"));
        FEnv.insert(QStringLiteral("XDG_CACHE_HOME"), Root + QStringLiteral("/home/.cache"));
    }
    ~TProgram()
    {
        for (QProcess* P : FRunning) {
            P->kill();
            P->waitForFinished();
            delete P;
        }
    }
    QProcess* Start(const QStringList& Args)
    {
        auto* P = new QProcess;
        P->setProcessEnvironment(FEnv);
        P->setWorkingDirectory(FDir.path());
        P->setProcessChannelMode(QProcess::ForwardedChannels);
        P->start(QStringLiteral(WLX_WENDLARIX_EXE), Args);
        FRunning.push_back(P);
        return P;
    }
    // The exit code of a run that ended normally; -1 when it crashed or did not end in time.
    static int Finish(QProcess* P, int Ms = 60000)
    {
        if (!WaitUntil([&] { return P->state() == QProcess::NotRunning; }, Ms))
            return -1;
        return P->exitStatus() == QProcess::NormalExit ? P->exitCode() : -1;
    }
    QString Root() const { return FDir.path(); }
    QString Data() const { return FDir.path() + QStringLiteral("/home/.local/share/Quendrel/Wendlarix/"); }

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
    QCoreApplication::processEvents(QEventLoop::AllEvents, 500);
    EXPECT_EQ(Paths.Items().size(), Before);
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
