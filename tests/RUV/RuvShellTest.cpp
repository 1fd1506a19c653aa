/*
 * Checks how programs are started and how documents are handed to the desktop. The launch tests
 * run a real shell script that records its working folder and arguments in a file, so they compare
 * what the child process received. The open tests register a catcher as URL handler, so nothing is
 * opened, and they use the OnConfirmRunnable hook to play the user's answer. RuvShellTest.moc is
 * included at the end because the catcher is a Q_OBJECT class declared in a .cpp file.
 */
#include "RUV/RuvShell.h"

#include <QDesktopServices>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QUrl>
#include <gtest/gtest.h>

// Catches the addresses the program hands to the desktop instead of opening them.
class TUrlCatcher : public QObject {
    Q_OBJECT
public:
    QList<QUrl> Urls;
public Q_SLOTS:
    // QDesktopServices calls this slot by its name, so a new name must also go into the
    // setUrlHandler call in RuvShellOpen.
    void Open(const QUrl& Url) { Urls.append(Url); }
};

namespace {

TEST(RuvShell, ParametersSplitIntoArguments)
{
    struct Case { const char* In; QStringList Out; };
    // Quotes group words and are removed, while shell characters mean nothing: "$(touch x)" is cut
    // at its blank into "$(touch" and "x)". Tabs separate as blanks do, and blank input gives an
    // empty list, not one empty argument.
    const Case Cases[] = {
        {"'a b' \"; touch /tmp/x\"", {"a b", "; touch /tmp/x"}},
        {"-a \"b c\" /x=1\ty", {"-a", "b c", "/x=1", "y"}},
        {"$(touch x) `id`", {"$(touch", "x)", "`id`"}},
        {"", {}},
        {"   ", {}},
    };
    for (const Case& C : Cases)
        EXPECT_EQ(SplitParameters(QString::fromUtf8(C.In)), C.Out) << C.In;
}

class RuvShellLaunch : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(Tmp.isValid());
        Script = Tmp.filePath(QStringLiteral("record.sh"));
        Out = Tmp.filePath(QStringLiteral("args.txt"));
        QFile F(Script);
        ASSERT_TRUE(F.open(QIODevice::WriteOnly));
        // Sleeps a little, then writes its folder and each argument on a line of its own.
        F.write("#!/bin/sh\nsleep 0.3\n{ pwd; for a in \"$@\"; do printf '%s\\n' \"$a\"; done; } > \"$WLX_RECORD_OUT\"\n");
        // The script must be closed before it is started: closing writes out the buffered text,
        // and Linux can refuse to execute a file that is still open for writing.
        F.close();
        F.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        // The child inherits this variable, so it has to be set before the launch.
        qputenv("WLX_RECORD_OUT", QFile::encodeName(Out));
        QDir(Tmp.path()).mkdir(QStringLiteral("work"));
    }
    void TearDown() override { qunsetenv("WLX_RECORD_OUT"); }

    QStringList Recorded()
    {
        QFile F(Out);
        if (!F.open(QIODevice::ReadOnly))
            return {QStringLiteral("<none>")};
        return QString::fromUtf8(F.readAll()).split(u'\n', Qt::SkipEmptyParts);
    }

    QTemporaryDir Tmp;
    QString Script, Out;
};

TEST_F(RuvShellLaunch, WaitingLaunchPassesSeparateArgumentsWithoutAShell)
{
    // This file would appear only if something ran one of the touch commands in the parameters.
    const QString Pwned = Tmp.filePath(QStringLiteral("pwned"));
    // One arg() call replaces all three %1 marks.
    const QString Params = QStringLiteral("'a b' \"; touch %1\" `touch %1` $(touch %1)").arg(Pwned);
    // The application's events keep running while the call waits.
    bool TimerRan = false;
    // The timer is due after 50 ms and the script sleeps 300 ms, so it can fire before the check
    // below only if events are handled during the wait.
    QTimer::singleShot(50, [&TimerRan] { TimerRan = true; });
    QElapsedTimer T;
    T.start();
    const qint64 H = ShellExecuteFile(0, Script, Params, QStringLiteral("open"), Tmp.filePath(QStringLiteral("work")),
                                      SW_SHOWNORMAL, true);
    EXPECT_NE(H, 0);
    // The limit is a little under the script's sleep of 300 ms, to leave room for timer tolerance.
    EXPECT_GE(T.elapsed(), 250);  // returned only after the program ended
    EXPECT_TRUE(TimerRan);
    const QStringList R = Recorded();
    // Seven lines are the folder plus six arguments: the two quoted ones, and two each from the
    // backquoted and the "$(" text, which are cut at their blanks. The assertion also guards the
    // index R[0] below.
    ASSERT_EQ(R.size(), 7) << R.join(u'|').toStdString();
    EXPECT_TRUE(R[0].endsWith(QStringLiteral("/work")));
    EXPECT_EQ(R.mid(1), (QStringList{QStringLiteral("a b"), QStringLiteral("; touch ") + Pwned,
                                     QStringLiteral("`touch"), Pwned + u'`', QStringLiteral("$(touch"),
                                     Pwned + u')'}));
    EXPECT_FALSE(QFile::exists(Pwned));
}

TEST_F(RuvShellLaunch, LaunchWithoutWaitAnswersZero)
{
    // Without waiting, a successful start answers 0 just as a failure does, so the test has to
    // look for the script's output.
    EXPECT_EQ(ShellExecuteFile(0, Script, QStringLiteral("x")), 0);
    QTRY_VERIFY_WITH_TIMEOUT(Recorded().size() == 2, 10000);
    EXPECT_EQ(Recorded().last(), QStringLiteral("x"));
}

TEST_F(RuvShellLaunch, FailuresAnswerZeroAndRunNothing)
{
    // The three calls try an unsupported verb, a file that doesn't exist and an empty name.
    EXPECT_EQ(ShellExecuteFile(0, Script, QString(), QStringLiteral("print"), QString(), SW_SHOWNORMAL, true), 0);
    EXPECT_EQ(ShellExecuteFile(0, Tmp.filePath(QStringLiteral("missing")), QString(), QString(), QString(),
                               SW_SHOWNORMAL, true), 0);
    EXPECT_EQ(ShellExecuteFile(0, QString(), QString(), QString(), QString(), SW_SHOWNORMAL, true), 0);
    // Longer than the script's sleep of 300 ms, so a script started by mistake would have had time
    // to write its file.
    QTest::qWait(400);
    EXPECT_FALSE(QFile::exists(Out));
}

class RuvShellOpen : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (const char* S : {"file", "http"})
            QDesktopServices::setUrlHandler(QString::fromLatin1(S), &Catcher, "Open");
    }
    void TearDown() override
    {
        // The handlers must go before Catcher is destroyed with the fixture, as they refer to it.
        for (const char* S : {"file", "http"})
            QDesktopServices::unsetUrlHandler(QString::fromLatin1(S));
        // The tests' hooks capture local variables by reference, so a hook left in place would use
        // variables that no longer exist.
        OnConfirmRunnable = nullptr;
    }
    TUrlCatcher Catcher;
    QTemporaryDir Tmp;
};

TEST_F(RuvShellOpen, DocumentsAndAddressesGoToTheDesktop)
{
    const QString Doc = Tmp.filePath(QStringLiteral("メモ.txt"));
    QFile F(Doc);
    ASSERT_TRUE(F.open(QIODevice::WriteOnly));
    F.write("text");
    F.close();
    // The answer is 0 for a document that was opened too, so the proof is in the catcher's list,
    // which also checks the order.
    EXPECT_EQ(ShellExecuteFile(0, Doc), 0);
    EXPECT_EQ(ShellExecuteFile(0, QStringLiteral("http://127.0.0.1:1/a")), 0);
    EXPECT_EQ(Catcher.Urls, (QList<QUrl>{QUrl::fromLocalFile(Doc), QUrl(QStringLiteral("http://127.0.0.1:1/a"))}));
}

TEST_F(RuvShellOpen, DocumentsThatRunCodeNeedConsent)
{
    const QString Entry = Tmp.filePath(QStringLiteral("evil.desktop"));
    QFile F(Entry);
    ASSERT_TRUE(F.open(QIODevice::WriteOnly));
    F.write("[Desktop Entry]\nType=Application\nExec=touch /tmp/wlx-evil\n");
    F.close();
    EXPECT_TRUE(IsRunnableDocument(Entry));
    // No hook is set yet, and without one the document is refused. The next call shows that
    // writing the same file as a file URL doesn't get past the question.
    EXPECT_EQ(ShellExecuteFile(0, Entry), 0);
    EXPECT_EQ(ShellExecuteFile(0, QUrl::fromLocalFile(Entry).toString()), 0);
    EXPECT_TRUE(Catcher.Urls.isEmpty());

    QStringList Asked;
    OnConfirmRunnable = [&](const QString& Name) { Asked.append(Name); return true; };
    ShellExecuteFile(0, Entry);
    // The hook received the plain path, and once, although the desktop gets a URL.
    EXPECT_EQ(Asked, QStringList{Entry});
    EXPECT_EQ(Catcher.Urls, QList<QUrl>{QUrl::fromLocalFile(Entry)});
}

TEST_F(RuvShellOpen, WhatRunsCodeIsToldByTheTypesAncestryAndTheExecuteBit)
{
    struct Case { const char* Name; QByteArray Data; bool Exec; bool Runs; };
    // The length is given because the data holds zero bytes, at which the constructor would
    // otherwise stop.
    const QByteArray Zip("PK\x03\x04\x14\x00\x00\x00\x08\x00", 10);
    const QByteArray Ole("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8);
    // The literal is split after \x7F because the E that follows would be read as another hex
    // digit.
    const QByteArray Elf("\x7F" "ELF\x02\x01\x01\x00", 8);
    // Pairs of rows isolate one cause: the same zip bytes run as tool.jar but not as archive.zip,
    // and notes.txt changes its answer with the execute bit alone. "program" has no extension, so
    // its content must decide.
    const Case Cases[] = {
        {"tool.jar", Zip, false, true},         // Java archive (a zip by ancestry)
        {"setup.msi", Ole, false, true},        // Windows installer
        {"setup.exe", "MZ\x90\x00", false, true},  // Windows executable
        {"program", Elf, false, true},          // an executable told by its content
        {"libx.so", Elf, false, true},          // shared library
        {"run.sh", "#!/bin/sh\n", false, true},
        {"run.py", "print(1)\n", false, true},
        {"run.pl", "print 1;\n", false, true},
        {"a.desktop", "[Desktop Entry]\n", false, true},
        {"notes.txt", "text", true, true},      // the execute bit alone
        {"notes.txt", "text", false, false},
        {"photo.png", "\x89PNG\r\n\x1A\n", false, false},
        {"archive.zip", Zip, false, false},
        {"page.html", "<html></html>", false, false},
        {"book.pdf", "%PDF-1.4\n", false, false},
    };
    int Serial = 0;
    for (const Case& C : Cases) {
        // Each case gets its own numbered folder, since notes.txt occurs twice.
        const QString Dir = Tmp.filePath(QString::number(++Serial));
        QDir().mkpath(Dir);
        const QString Name = Dir + u'/' + QString::fromLatin1(C.Name);
        QFile F(Name);
        ASSERT_TRUE(F.open(QIODevice::WriteOnly));
        F.write(C.Data);
        F.close();
        // The bit is set for others and not for the owner, so testing only the owner's right to
        // execute would miss it.
        F.setPermissions(QFile::ReadOwner | QFile::WriteOwner | (C.Exec ? QFile::ExeOther : QFile::Permissions()));
        EXPECT_EQ(IsRunnableDocument(Name), C.Runs) << C.Name << (C.Exec ? " (executable)" : "");
    }
}

TEST_F(RuvShellOpen, JavaArchivesAndInstallersNeedConsent)
{
    QStringList Asked;
    bool Answer = false;
    // Answer is captured by reference, so setting it to true later changes what this same hook
    // replies.
    OnConfirmRunnable = [&](const QString& Name) { Asked.append(Name); return Answer; };
    QStringList Files;
    // The content is just "x", so the type has to come from the name. F closes at the end of each
    // round, which writes the file out.
    for (const char* N : {"tool.jar", "setup.msi"}) {
        Files.append(Tmp.filePath(QString::fromLatin1(N)));
        QFile F(Files.last());
        ASSERT_TRUE(F.open(QIODevice::WriteOnly));
        F.write("x");
    }
    for (const QString& Name : Files)
        EXPECT_EQ(ShellExecuteFile(0, Name), 0);
    // Checked before the second round, because further questions would make the list longer.
    EXPECT_EQ(Asked, Files);
    EXPECT_TRUE(Catcher.Urls.isEmpty());
    Answer = true;
    for (const QString& Name : Files)
        ShellExecuteFile(0, Name);
    EXPECT_EQ(Catcher.Urls, (QList<QUrl>{QUrl::fromLocalFile(Files[0]), QUrl::fromLocalFile(Files[1])}));
}

}  // namespace

#include "RuvShellTest.moc"
