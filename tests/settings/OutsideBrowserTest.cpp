#include "settings/OutsideBrowser.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

// Temporary XDG folders for the registration tests.
struct TXdgFolders {
    TXdgFolders()
    {
        for (const char* Name : {"XDG_CONFIG_HOME", "XDG_DATA_HOME"})
            Old.emplace_back(Name, qgetenv(Name));
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(Dir.path() + u"/config"_qs));
        qputenv("XDG_DATA_HOME", QFile::encodeName(Dir.path() + u"/data"_qs));
        QDir().mkpath(Dir.path() + u"/config"_qs);
        QDir().mkpath(Dir.path() + u"/data"_qs);
    }
    ~TXdgFolders()
    {
        for (const auto& [Name, Value] : Old)
            if (Value.isEmpty())
                qunsetenv(Name);
            else
                qputenv(Name, Value);
    }
    QTemporaryDir Dir;
    std::vector<std::pair<const char*, QByteArray>> Old;
};

QString QueryDefault(const QString& Type)
{
    QProcess P;
    P.start(u"xdg-mime"_qs, {u"query"_qs, u"default"_qs, Type});
    P.waitForFinished();
    return QString::fromUtf8(P.readAllStandardOutput()).trimmed();
}

}  // namespace

TEST(OutsideBrowserTest, RegisterAndUnregisterDefaultBrowser)
{
    TXdgFolders X;
    EXPECT_FALSE(IsDefaultShellVerb(u"Wendlarix"_qs));
    // Another browser's association stays through our unregistration.
    QFile Apps(X.Dir.path() + u"/config/mimeapps.list"_qs);
    ASSERT_TRUE(Apps.open(QIODevice::WriteOnly));
    Apps.write("[Default Applications]\nx-scheme-handler/mailto=mailer.desktop\n");
    Apps.close();

    ASSERT_TRUE(RegisterShellVerb(u"Wendlarix"_qs, u"/opt/my apps/wendlarix"_qs));
    EXPECT_EQ(QueryDefault(u"x-scheme-handler/http"_qs), u"wendlarix.desktop");
    EXPECT_EQ(QueryDefault(u"text/html"_qs), u"wendlarix.desktop");
    EXPECT_TRUE(IsDefaultShellVerb(u"Wendlarix"_qs));
    EXPECT_TRUE(IsDefaultShellVerb(u"WENDLARIX"_qs));
    QFile Desktop(X.Dir.path() + u"/data/applications/wendlarix.desktop"_qs);
    ASSERT_TRUE(Desktop.open(QIODevice::ReadOnly));
    EXPECT_TRUE(Desktop.readAll().contains("Exec=\"/opt/my apps/wendlarix\" %u\n"));

    UnregisterShellVerb(u"Wendlarix"_qs);
    EXPECT_NE(QueryDefault(u"x-scheme-handler/http"_qs), u"wendlarix.desktop");
    EXPECT_FALSE(IsDefaultShellVerb(u"Wendlarix"_qs));
    EXPECT_FALSE(QFile::exists(Desktop.fileName()));
    ASSERT_TRUE(Apps.open(QIODevice::ReadOnly));
    const QByteArray Left = Apps.readAll();
    EXPECT_TRUE(Left.contains("x-scheme-handler/mailto=mailer.desktop")) << Left.constData();
    EXPECT_FALSE(Left.contains("wendlarix.desktop")) << Left.constData();
}

TEST(OutsideBrowserTest, OnlyWebURLsGoToOtherPrograms)
{
    struct Case { const char* URL; bool Ok; };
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
    S.write(QStringLiteral("#!/bin/sh\nfor a in \"$@\"; do printf '[%s]\\n' \"$a\"; done > '%1.tmp'\nmv '%1.tmp' '%1'\n")
                .arg(Log)
                .toUtf8());
    S.close();
    ::chmod(QFile::encodeName(Script).constData(), 0700);

    QStringList Messages;
    auto Old = OutsideBrowserMessage;
    OutsideBrowserMessage = [&](QWidget*, const QString& M) { Messages << M; };
    const QString URL = u"http://example.com/q?a=x y&b='c'\"d\" -e"_qs;
    ASSERT_TRUE(OpenURLWithBrowser(nullptr, URL, Script, true));
    for (int I = 0; I < 100 && !QFile::exists(Log); ++I)
        QThread::msleep(50);
    QFile L(Log);
    ASSERT_TRUE(L.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(L.readAll()), u'[' + URL + u"]\n");

    EXPECT_FALSE(OpenURLWithBrowser(nullptr, u"--help"_qs, Script, false));
    EXPECT_EQ(Messages.size(), 1);
    OutsideBrowserMessage = Old;
}

// With no outside browser set and this program as the desktop's default, nothing is opened.
TEST(OutsideBrowserTest, SystemDefaultThatIsOurselvesIsRefused)
{
    TXdgFolders X;
    ASSERT_TRUE(RegisterShellVerb(u"Wendlarix"_qs, u"/opt/wendlarix"_qs));
    QStringList Messages;
    auto Old = OutsideBrowserMessage;
    OutsideBrowserMessage = [&](QWidget*, const QString& M) { Messages << M; };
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
    EXPECT_EQ(GetTagValue(0x30000001), 1);
    EXPECT_EQ(GetTagValue(3), 3);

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
    EXPECT_EQ(Saved.size(), 2u);
    for (QAction* A : Actions)
        EXPECT_TRUE(A->shortcut().isEmpty());
    RestoreShortCuts(Saved);
    EXPECT_TRUE(Saved.empty());
    EXPECT_EQ(Actions[1]->shortcut(), QKeySequence(u"Del"_qs));
    EXPECT_EQ(Actions[3]->shortcut(), QKeySequence(u"Ctrl+B"_qs));
    EXPECT_TRUE(Actions[0]->shortcut().isEmpty());
}
