#pragma once
// A desktop of the test's own for what asks the desktop for its default programs (xdg-mime).

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <utility>
#include <vector>

// A desktop of its own for the registration tests: every XDG folder is temporary, the desktop
// is the generic one (no KDE or GNOME session is detected), and another browser is installed
// system-wide in its data folders, its mimeinfo.cache and its mimeapps.list, as on a machine
// with Falkon or Konqueror.
// With Kde the session looks like a KDE one; with SystemFolders the machine's own data and
// config folders follow the test's, so the browsers installed here take part too.
struct TXdgFolders {
    explicit TXdgFolders(bool Kde = false, bool SystemFolders = false)
    {
        const QString Root = Dir.path();
        Set("XDG_CONFIG_HOME", Root + u"/config"_qs);
        Set("XDG_DATA_HOME", Root + u"/data"_qs);
        Set("XDG_CACHE_HOME", Root + u"/cache"_qs);
        Set("XDG_DATA_DIRS", Root + u"/sys/share"_qs + (SystemFolders ? u":/usr/local/share:/usr/share"_qs : QString()));
        Set("XDG_CONFIG_DIRS", Root + u"/sys/etc"_qs + (SystemFolders ? u":/etc/xdg"_qs : QString()));
        for (const char* Name : {"XDG_MENU_PREFIX", "XDG_SESSION_DESKTOP", "DESKTOP_SESSION", "KDE_FULL_SESSION",
                                 "KDE_SESSION_VERSION", "KDE_SESSION_UID", "GNOME_DESKTOP_SESSION_ID",
                                 "MATE_DESKTOP_SESSION_ID", "LXQT_SESSION_CONFIG", "BROWSER"})
            Set(Name, QString());
        Set("XDG_CURRENT_DESKTOP", Kde ? u"KDE"_qs : u"X-Generic"_qs);
        if (Kde) {
            Set("KDE_FULL_SESSION", u"true"_qs);
            Set("KDE_SESSION_VERSION", u"5"_qs);
        }
        for (const char* Sub : {"/config", "/data", "/cache", "/sys/etc", "/sys/share/applications"})
            QDir().mkpath(Root + QString::fromLatin1(Sub));
        Write(Root + u"/sys/share/applications/otherbrowser.desktop"_qs,
              "[Desktop Entry]\nType=Application\nName=Other\nExec=/bin/true %u\n"
              "MimeType=x-scheme-handler/http;x-scheme-handler/https;text/html;\nInitialPreference=9\n");
        Write(Root + u"/sys/share/applications/mimeinfo.cache"_qs,
              "[MIME Cache]\nx-scheme-handler/http=otherbrowser.desktop;\ntext/html=otherbrowser.desktop;\n");
        Write(Root + u"/sys/etc/mimeapps.list"_qs,
              "[Default Applications]\nx-scheme-handler/http=otherbrowser.desktop;\n");
        if (Kde)
            PrepareKdeServices();
    }
    // In a KDE session xdg-mime asks KDE's trader (ktraderclient5) when it is installed, and the
    // trader answers from KDE's service cache, which the session's service daemon rebuilds
    // whenever an entry or mimeapps.list changes. The test's session has a cache of its own in
    // its cache folder, built from its own folders: a menu, a MIME database that knows the
    // types asked for, and the entries. Without the trader xdg-mime reads the files itself, as
    // outside a KDE session.
    void PrepareKdeServices()
    {
        if (QStandardPaths::findExecutable(u"ktraderclient5"_qs).isEmpty())
            return;
        for (const char* Tool : {"kbuildsycoca5", "update-mime-database"})
            if (QStandardPaths::findExecutable(QString::fromLatin1(Tool)).isEmpty())
                KdeMissing = QString::fromLatin1(Tool);
        if (!KdeMissing.isEmpty())
            return;
        const QString Root = Dir.path();
        Write(Root + u"/sys/etc/menus/kf5-applications.menu"_qs,
              "<!DOCTYPE Menu PUBLIC \"-//freedesktop//DTD Menu 1.0//EN\" "
              "\"http://www.freedesktop.org/standards/menu-spec/menu-1.0.dtd\">\n"
              "<Menu><Name>Applications</Name><DefaultAppDirs/><Include><All/></Include></Menu>\n");
        Write(Root + u"/sys/share/mime/packages/browsers.xml"_qs,
              "<?xml version=\"1.0\"?>\n"
              "<mime-info xmlns=\"http://www.freedesktop.org/standards/shared-mime-info\">\n"
              "<mime-type type=\"x-scheme-handler/http\"><comment>http</comment></mime-type>\n"
              "<mime-type type=\"x-scheme-handler/https\"><comment>https</comment></mime-type>\n"
              "<mime-type type=\"text/html\"><comment>HTML</comment><glob pattern=\"*.html\"/></mime-type>\n"
              "</mime-info>\n");
        QProcess::execute(u"update-mime-database"_qs, {Root + u"/sys/share/mime"_qs});
        KdeCache = true;
        RefreshKdeServices();
    }
    // What the service daemon does after a change: the cache is built again.
    void RefreshKdeServices() const
    {
        if (KdeCache)
            QProcess::execute(u"kbuildsycoca5"_qs, {u"--noincremental"_qs});
    }
    ~TXdgFolders()
    {
        for (auto It = Old.rbegin(); It != Old.rend(); ++It)
            if (It->second.isNull())
                qunsetenv(It->first);
            else
                qputenv(It->first, It->second);
    }
    void Set(const char* Name, const QString& Value)
    {
        Old.emplace_back(Name, qEnvironmentVariableIsSet(Name) ? qgetenv(Name) : QByteArray());
        if (Value.isEmpty())
            qunsetenv(Name);
        else
            qputenv(Name, QFile::encodeName(Value));
    }
    static void Write(const QString& Name, const QByteArray& Bytes)
    {
        QDir().mkpath(QFileInfo(Name).absolutePath());
        QFile F(Name);
        ASSERT_TRUE(F.open(QIODevice::WriteOnly)) << Name.toStdString();
        F.write(Bytes);
    }
    // A program that exists: it writes its own path and its arguments, one a line, into Log.
    QString MakeProgram(const QString& Path, const QString& Log) const
    {
        Write(Path, QStringLiteral("#!/bin/sh\nprintf '%s\\n' \"$0\" \"$@\" > '%1.tmp'\nmv '%1.tmp' '%1'\n")
                        .arg(Log)
                        .toUtf8());
        ::chmod(QFile::encodeName(Path).constData(), 0755);
        return Path;
    }
    QTemporaryDir Dir;
    std::vector<std::pair<const char*, QByteArray>> Old;
    bool KdeCache = false;
    QString KdeMissing;  // a KDE tool the KDE session of this test needs and the machine lacks
};

inline QString RunTool(const QString& Program, const QStringList& Args)
{
    QProcess P;
    QProcessEnvironment Env = QProcessEnvironment::systemEnvironment();
    Env.insert(u"LC_ALL"_qs, u"C.UTF-8"_qs);
    P.setProcessEnvironment(Env);
    P.start(Program, Args);
    P.waitForFinished(60000);
    return QString::fromUtf8(P.readAllStandardOutput()).trimmed();
}

inline QString QueryDefault(const QString& Type)
{
    return RunTool(u"xdg-mime"_qs, {u"query"_qs, u"default"_qs, Type});
}


// For the program started by a test: a desktop of the test's own under Root (beside the
// program's home, which stays as the program leaves it) whose web browser is already this
// program, so its first start has no default-browser question to ask.
inline void DesktopWithWendlarixAsBrowser(QProcessEnvironment& Env, const QString& Root)
{
    const QString Etc = Root + u"/desktop/etc"_qs, Share = Root + u"/desktop/share"_qs;
    TXdgFolders::Write(Etc + u"/mimeapps.list"_qs, "[Default Applications]\nx-scheme-handler/http=wendlarix.desktop;\n");
    TXdgFolders::Write(Share + u"/applications/wendlarix.desktop"_qs,
                       "[Desktop Entry]\nType=Application\nName=Wendlarix\nExec=/bin/true %u\n"
                       "MimeType=x-scheme-handler/http;\n");
    const QString Dirs = Env.value(u"XDG_DATA_DIRS"_qs, u"/usr/local/share:/usr/share"_qs);
    Env.insert(u"XDG_DATA_DIRS"_qs, Share + u':' + Dirs);
    Env.insert(u"XDG_CONFIG_DIRS"_qs, Etc + u':' + Env.value(u"XDG_CONFIG_DIRS"_qs, u"/etc/xdg"_qs));
    for (const char* Name : {"XDG_MENU_PREFIX", "XDG_SESSION_DESKTOP", "DESKTOP_SESSION", "KDE_FULL_SESSION",
                             "KDE_SESSION_VERSION", "KDE_SESSION_UID", "GNOME_DESKTOP_SESSION_ID",
                             "MATE_DESKTOP_SESSION_ID", "LXQT_SESSION_CONFIG"})
        Env.remove(QString::fromLatin1(Name));
    Env.insert(u"XDG_CURRENT_DESKTOP"_qs, u"X-Generic"_qs);
}
