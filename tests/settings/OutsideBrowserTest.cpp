/*
 * Tests how the program takes its place among the desktop's browsers: registering as the default,
 * quoting the Exec line of its desktop entry, and handing addresses to an outside browser. The
 * registration tests first build a TXdgFolders, then call RegisterShellVerb, ask the outcome back
 * through QueryDefault, IsDefaultShellVerb and gio, and undo it with UnregisterShellVerb. Where a
 * program is really started it writes its arguments to a log, and the appearance of that log tells
 * the test it has run. Tests that provoke messages replace the global OutsideBrowserMessage for
 * their duration.
 */
#include "settings/OutsideBrowser.h"

#include <QDir>
#include <QFileInfo>
#include <QUrl>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

#include "support/WaitUntil.h"
#include "support/XdgFolders.h"

#include <cstdio>
#include <sys/stat.h>

// With another browser installed and named the system's default, our registration takes: the
// user's mimeapps.list names our entry and xdg-mime and GLib accept it, because the entry's
// program can be found; started through GLib, the program gets its own path and the address.
TEST(OutsideBrowserTest, RegistrationTakesOverAnotherInstalledBrowser)
{
    // ExecStart is the expected start of the Exec value; empty means the bare path is expected,
    // with neither env nor quotes.
    struct Case { const char* Name; const char* Folder; const char* ExecStart; bool Kde; bool SystemFolders; };
    const Case Cases[] = {
        {"plain path", "bin", "", false, false},
        {"path with a blank", "my apps", "env \"", false, false},
        {"path with characters the entry reserves", "odd $`\"'%;x", "env \"", false, false},
        {"KDE session", "my apps", "env \"", true, false},
        {"with the browsers installed here", "my apps", "env \"", false, true},
    };
    for (const Case& K : Cases) {
        // Built anew for each case, so one case's registration cannot answer the next one's
        // queries.
        TXdgFolders X(K.Kde, K.SystemFolders);
        if (!X.KdeMissing.isEmpty()) {
            std::printf("%s: skipped, KDE's trader is installed without %s\n", K.Name, qPrintable(X.KdeMissing));
            // Goes on to the next case, where GTEST_SKIP would leave the whole test.
            continue;
        }
        // Pins the state before registering, so that the change seen further down is the work of
        // RegisterShellVerb.
        EXPECT_EQ(QueryDefault(u"x-scheme-handler/http"_qs), u"otherbrowser.desktop") << K.Name;
        EXPECT_FALSE(IsDefaultShellVerb(u"Wendlarix"_qs)) << K.Name;
        const QString Log = X.Dir.filePath(u"args.log"_qs);
        const QString Exe =
            X.MakeProgram(X.Dir.path() + u'/' + QString::fromUtf8(K.Folder) + u"/wendlarix"_qs, Log);

        ASSERT_TRUE(RegisterShellVerb(u"Wendlarix"_qs, Exe)) << K.Name;
        X.RefreshKdeServices();
        QFile Desktop(X.Dir.path() + u"/data/applications/wendlarix.desktop"_qs);
        ASSERT_TRUE(Desktop.open(QIODevice::ReadOnly)) << K.Name;
        const QByteArray Entry = Desktop.readAll();
        // The leading newline ties the match to the start of a line, so a TryExec key cannot
        // satisfy it. For quoted paths only the opening is compared here; ExecLineQuoting covers
        // the escapes.
        const QByteArray Want = QByteArray("\nExec=") + (*K.ExecStart ? QByteArray(K.ExecStart) : QFile::encodeName(Exe));
        EXPECT_TRUE(Entry.contains(Want))
            << K.Name << "\n" << Entry.constData();
        EXPECT_EQ(QueryDefault(u"x-scheme-handler/http"_qs), u"wendlarix.desktop") << K.Name;
        EXPECT_EQ(QueryDefault(u"text/html"_qs), u"wendlarix.desktop") << K.Name;
        EXPECT_TRUE(IsDefaultShellVerb(u"Wendlarix"_qs)) << K.Name;
        // The name is matched without regard to case.
        EXPECT_TRUE(IsDefaultShellVerb(u"WENDLARIX"_qs)) << K.Name;
        const QString Gio = RunTool(u"gio"_qs, {u"mime"_qs, u"x-scheme-handler/http"_qs});
        // Only the end of gio's first line is compared, because the wording before the colon may
        // be translated.
        EXPECT_TRUE(Gio.section(u'\n', 0, 0).endsWith(u": wendlarix.desktop"_qs)) << K.Name << Gio.toStdString();

        // The blank, the dollar sign and the backquotes would be split or expanded if a shell saw
        // this address unquoted.
        const QString URL = u"http://example.com/a b?c=$d&e=`f`"_qs;
        RunTool(u"gio"_qs, {u"launch"_qs, Desktop.fileName(), URL});
        // The return of gio does not show that the program it launched has run, so the test waits
        // for the log.
        ASSERT_TRUE(WaitUntil([&] { return QFile::exists(Log); })) << K.Name;
        QFile L(Log);
        ASSERT_TRUE(L.open(QIODevice::ReadOnly)) << K.Name;
        // One line for each argument: the program's own path and the address. A third line would
        // mean the address was split at its blank.
        const QStringList Args = QString::fromUtf8(L.readAll()).split(u'\n', Qt::SkipEmptyParts);
        ASSERT_EQ(Args.size(), 2) << K.Name << Args.join(u'|').toStdString();
        EXPECT_EQ(Args[0], Exe) << K.Name;
        // Compared as QUrl because the blank may arrive as %20, which stands for the same address.
        EXPECT_EQ(QUrl(Args[1]), QUrl(URL)) << K.Name << Args[1].toStdString();

        UnregisterShellVerb(u"Wendlarix"_qs);
        X.RefreshKdeServices();
        EXPECT_EQ(QueryDefault(u"x-scheme-handler/http"_qs), u"otherbrowser.desktop") << K.Name;
        EXPECT_FALSE(IsDefaultShellVerb(u"Wendlarix"_qs)) << K.Name;
    }
}

TEST(OutsideBrowserTest, RegisterAndUnregisterDefaultBrowser)
{
    TXdgFolders X;
    EXPECT_FALSE(IsDefaultShellVerb(u"Wendlarix"_qs));
    // Another browser's association stays through our unregistration.
    QFile Apps(X.Dir.path() + u"/config/mimeapps.list"_qs);
    // The file is written and closed before registering, so our entry has to be merged into
    // existing content and later taken out of it alone.
    ASSERT_TRUE(Apps.open(QIODevice::WriteOnly));
    Apps.write("[Default Applications]\nx-scheme-handler/mailto=mailer.desktop\n");
    Apps.close();

    const QString Exe = X.MakeProgram(X.Dir.path() + u"/opt/my apps/wendlarix"_qs, X.Dir.filePath(u"log"_qs));
    ASSERT_TRUE(RegisterShellVerb(u"Wendlarix"_qs, Exe));
    EXPECT_EQ(QueryDefault(u"x-scheme-handler/http"_qs), u"wendlarix.desktop");
    EXPECT_EQ(QueryDefault(u"text/html"_qs), u"wendlarix.desktop");
    EXPECT_TRUE(IsDefaultShellVerb(u"Wendlarix"_qs));
    QFile Desktop(X.Dir.path() + u"/data/applications/wendlarix.desktop"_qs);
    ASSERT_TRUE(Desktop.open(QIODevice::ReadOnly));
    // The path holds a blank, hence env and quotes. The closing newline makes sure nothing follows
    // the %u.
    const QByteArray Want = QByteArray("\nExec=env \"") + QFile::encodeName(Exe) + QByteArray("\" %u\n");
    EXPECT_TRUE(Desktop.readAll().contains(Want));

    UnregisterShellVerb(u"Wendlarix"_qs);
    EXPECT_NE(QueryDefault(u"x-scheme-handler/http"_qs), u"wendlarix.desktop");
    EXPECT_FALSE(IsDefaultShellVerb(u"Wendlarix"_qs));
    EXPECT_FALSE(QFile::exists(Desktop.fileName()));
    ASSERT_TRUE(Apps.open(QIODevice::ReadOnly));
    const QByteArray Left = Apps.readAll();
    EXPECT_TRUE(Left.contains("x-scheme-handler/mailto=mailer.desktop")) << Left.constData();
    EXPECT_FALSE(Left.contains("wendlarix.desktop")) << Left.constData();
}

// The Exec value by the desktop entry rules: quoted where a character is reserved, field-code
// signs doubled, and the key file's own escapes over that.
TEST(OutsideBrowserTest, ExecLineQuoting)
{
    // Two layers of escaping add up. Inside quotes a backslash goes before a quote, backquote,
    // dollar sign or backslash, and the key file then doubles every backslash: a quote ends up
    // behind two, and a single backslash becomes four. A percent sign is doubled, or it would
    // begin a field code. The quoted path with an equals sign goes without env, which would take
    // it for a variable assignment.
    const std::pair<const char*, const char*> Cases[] = {
        {"/usr/bin/wendlarix", "/usr/bin/wendlarix %u"},
        {"/opt/my apps/wendlarix", "env \"/opt/my apps/wendlarix\" %u"},
        {"/opt/a\"b`c$d\\e/w", "env \"/opt/a\\\\\"b\\\\`c\\\\$d\\\\\\\\e/w\" %u"},
        {"/opt/100%/w", "env \"/opt/100%%/w\" %u"},
        {"/opt/a=b c/w", "\"/opt/a=b c/w\" %u"},
        {"/opt/a=b/w", "/opt/a=b/w %u"},
        {"/opt/line\nbreak/w", "env \"/opt/line\\nbreak/w\" %u"},
    };
    for (const auto& [Path, Line] : Cases)
        EXPECT_EQ(ShellVerbExecLine(QString::fromUtf8(Path)), QString::fromUtf8(Line)) << Path;
}

TEST(OutsideBrowserTest, OnlyWebURLsGoToOtherPrograms)
{
    struct Case { const char* URL; bool Ok; };
    // A text with a leading dash could be read as an option by the program that receives it. An
    // http address without a host is refused as well, while ftp and file addresses pass.
    const Case Cases[] = {
        {"http://example.com/a b", true},  {"http://example.com/a%20b", true}, {"https://example.com/", true},
        {"ftp://example.com/f", true},      {"file:///tmp/x.html", true},       {"-remote http://x/", false},
        {"javascript:alert(1)", false},     {"mailto:a@b", false},              {"http://", false},
        {"", false},
    };
    for (const Case& K : Cases)
        EXPECT_EQ(IsOutsideBrowserURL(QString::fromLatin1(K.URL)), K.Ok) << K.URL;
}

// The outside browser receives the address as exactly one argument, quotes and blanks included.
TEST(OutsideBrowserTest, OutsideBrowserGetsOneArgument)
{
    QTemporaryDir Dir;
    const QString Log = Dir.filePath(u"args.log"_qs);
    const QString Script = Dir.filePath(u"browser with blank.sh"_qs);
    QFile S(Script);
    ASSERT_TRUE(S.open(QIODevice::WriteOnly));
    // Each argument gets its own bracketed line, so a split address would show as several. The
    // output goes to a .tmp name first and is then renamed, so the log never exists half written;
    // the loop below waits for nothing but its existence.
    S.write(QStringLiteral("#!/bin/sh\nfor a in \"$@\"; do printf '[%s]\\n' \"$a\"; done > '%1.tmp'\nmv '%1.tmp' '%1'\n")
                .arg(Log)
                .toUtf8());
    S.close();
    ::chmod(QFile::encodeName(Script).constData(), 0700);

    QStringList Messages;
    auto Old = OutsideBrowserMessage;
    // The replacement refers to the local Messages, so the old handler has to be back before the
    // test returns.
    OutsideBrowserMessage = [&](QWidget*, const QString& M) { Messages << M; };
    const QString URL = u"http://example.com/q?a=x y&b='c'\"d\" -e"_qs;
    ASSERT_TRUE(OpenURLWithBrowser(nullptr, URL, Script, true));
    // Waits at most 100 * 50 ms, about five seconds.
    for (int I = 0; I < 100 && !QFile::exists(Log); ++I)
        QThread::msleep(50);
    QFile L(Log);
    ASSERT_TRUE(L.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(L.readAll()), u'[' + URL + u"]\n");

    EXPECT_FALSE(OpenURLWithBrowser(nullptr, u"--help"_qs, Script, false));
    // One message in all: the refused option caused it, and the successful opening before it gave
    // none.
    EXPECT_EQ(Messages.size(), 1);
    OutsideBrowserMessage = Old;
}

// With no outside browser set and this program as the desktop's default, nothing is opened.
TEST(OutsideBrowserTest, SystemDefaultThatIsOurselvesIsRefused)
{
    TXdgFolders X;
    ASSERT_TRUE(RegisterShellVerb(u"Wendlarix"_qs, X.MakeProgram(X.Dir.filePath(u"wendlarix"_qs), X.Dir.filePath(u"log"_qs))));
    QStringList Messages;
    auto Old = OutsideBrowserMessage;
    OutsideBrowserMessage = [&](QWidget*, const QString& M) { Messages << M; };
    // An empty program path means the desktop's default. Here that is this program, so opening
    // would send the address straight back to it.
    EXPECT_FALSE(OpenURLWithBrowser(nullptr, u"http://example.com/"_qs, QString(), false));
    EXPECT_EQ(Messages.size(), 1);
    OutsideBrowserMessage = Old;
    UnregisterShellVerb(u"Wendlarix"_qs);
}

TEST(OutsideBrowserTest, CommandPathShortcutsAndTags)
{
    EXPECT_EQ(CommandProgramPath(u"\"C:\\Program Files\\Internet Explorer\\iexplore.exe\" -nohome"_qs),
              u"C:\\Program Files\\Internet Explorer\\iexplore.exe");
    EXPECT_EQ(GetIEPath(), u"");
    // The leading 3 of 0x30000001 is dropped and leaves 1; a small tag comes back unchanged.
    EXPECT_EQ(GetTagValue(0x30000001), 1);
    EXPECT_EQ(GetTagValue(3), 3);

    // Own holds the actions while Actions has plain pointers to them, so Own must live until the
    // shortcuts are restored.
    std::vector<std::unique_ptr<QAction>> Own;
    QList<QAction*> Actions;
    for (int I = 0; I < 5; ++I) {
        Own.push_back(std::make_unique<QAction>());
        Actions << Own.back().get();
    }
    Actions[1]->setShortcut(QKeySequence(u"Del"_qs));
    Actions[3]->setShortcut(QKeySequence(u"Ctrl+B"_qs));
    TShortCutList Saved;
    SuspendShortCuts(Actions, Saved);
    // Only the two actions that had a shortcut are recorded. Restoring empties the list again.
    EXPECT_EQ(Saved.size(), 2u);
    for (QAction* A : Actions)
        EXPECT_TRUE(A->shortcut().isEmpty());
    RestoreShortCuts(Saved);
    EXPECT_TRUE(Saved.empty());
    EXPECT_EQ(Actions[1]->shortcut(), QKeySequence(u"Del"_qs));
    EXPECT_EQ(Actions[3]->shortcut(), QKeySequence(u"Ctrl+B"_qs));
    EXPECT_TRUE(Actions[0]->shortcut().isEmpty());
}
