#pragma once
// The bookmark tree of the shipped plug-in as text, one line per item, and the plug-in itself
// in a program folder of the tests.

#include "converter/plugins/NetscapeBookmarks.h"

#include "converter/BatchMode.h"
#include "converter/PluginHost.h"

#include "converter/ConverterTestSupport.h"

#include <QProcess>

#include <functional>
#include <ostream>

// Failures show the texts, not their code units.
inline void PrintTo(const QString& S, std::ostream* Os)
{
    *Os << '"' << S.toStdString() << '"';
}

// Root: "# title /desc/ name=value"; then per item, indented by two blanks a level:
// "F title", "B title <href>" or "---", then " a=" " m=" " v=" dates, " /desc/", " name=value".
inline QString DumpItems(const Trasklet::Netscape::TItem& Folder, int Level = 0)
{
    using namespace Trasklet::Netscape;
    QString S;
    for (const TItem& I : Folder.Children) {
        S += QString(Level * 2, u' ');
        if (I.Kind == TItemKind::Separator)
            S += QStringLiteral("---");
        else if (I.Kind == TItemKind::Folder)
            S += QStringLiteral("F ") + I.Title;
        else
            S += QStringLiteral("B ") + I.Title + QStringLiteral(" <") + I.Href + u'>';
        if (I.Added)
            S += QStringLiteral(" a=") + QString::number(*I.Added);
        if (I.Modified)
            S += QStringLiteral(" m=") + QString::number(*I.Modified);
        if (I.Visited)
            S += QStringLiteral(" v=") + QString::number(*I.Visited);
        if (!I.Desc.isEmpty())
            S += QStringLiteral(" /") + I.Desc + u'/';
        for (const auto& A : I.Extra)
            S += u' ' + A.first + u'=' + A.second;
        S += u'\n';
        if (I.Kind == TItemKind::Folder)
            S += DumpItems(I, Level + 1);
    }
    return S;
}

inline QString DumpFile(const Trasklet::Netscape::TBookmarkFile& File)
{
    QString S = QStringLiteral("# ") + File.Root.Title;
    if (!File.Root.Desc.isEmpty())
        S += QStringLiteral(" /") + File.Root.Desc + u'/';
    for (const auto& A : File.Root.Extra)
        S += u' ' + A.first + u'=' + A.second;
    return S + u'\n' + DumpItems(File.Root);
}

// A reader of the plug-in (ReadNetscapeHTML, ReadXBEL).
using TTreeReader = bool (*)(const QByteArray&, Trasklet::Netscape::TBookmarkFile&, QString&);

// What Read makes of Bytes as DumpFile shows it, or "error: " and the reason.
inline QString DumpRead(TTreeReader Read, const QByteArray& Bytes)
{
    Trasklet::Netscape::TBookmarkFile File;
    QString Error;
    if (!Read(Bytes, File, Error))
        return QStringLiteral("error: ") + Error;
    return DumpFile(File);
}

// Read refuses Bytes with a reason that contains Reason, and leaves the tree it was given as
// it was.
inline void ExpectRefused(TTreeReader Read, const char* Name, const QByteArray& Bytes, const QString& Reason)
{
    Trasklet::Netscape::TBookmarkFile File;
    File.Root.Title = QStringLiteral("kept");
    QString Error;
    EXPECT_FALSE(Read(Bytes, File, Error)) << Name;
    EXPECT_TRUE(Error.contains(Reason)) << Name << ": " << Error.toStdString();
    EXPECT_EQ(File.Root.Title, QStringLiteral("kept")) << Name;
    EXPECT_TRUE(File.Root.Children.empty()) << Name;
}

// Text as UTF-16 after its byte-order mark.
inline QByteArray Utf16WithMark(const QString& Text, bool BigEndian = false)
{
    QByteArray Out = BigEndian ? QByteArray("\xFE\xFF") : QByteArray("\xFF\xFE");
    for (QChar C : Text) {
        const char Hi = char(C.unicode() >> 8), Lo = char(C.unicode() & 0xFF);
        Out.append(BigEndian ? Hi : Lo).append(BigEndian ? Lo : Hi);
    }
    return Out;
}

// A tree with every kind of item and field, texts with markup characters and Japanese, a
// description with the line ends of Windows, a date of 0, an empty folder and attributes of the
// file, a folder and a bookmark.
inline Trasklet::Netscape::TBookmarkFile EveryFieldTree()
{
    using namespace Trasklet::Netscape;
    TBookmarkFile File;
    File.Root.Title = QStringLiteral("Marks & <more>");
    File.Root.Desc = QStringLiteral("the file's own");
    File.Root.Extra = {{QStringLiteral("last_modified"), QStringLiteral("5")}};
    TItem Folder;
    Folder.Title = QStringLiteral("Toolbar \"quoted\"");
    Folder.Added = 1;
    Folder.Desc = QStringLiteral("first line\r\nsecond & <last>");
    Folder.Extra = {{QStringLiteral("last_modified"), QStringLiteral("2")},
                    {QStringLiteral("personal_toolbar_folder"), QStringLiteral("true")}};
    TItem Link;
    Link.Kind = TItemKind::Bookmark;
    Link.Title = QStringLiteral("日本 <b>&amp;</b>");
    Link.Href = QStringLiteral("http://x/?a=1&b=\"2\"");
    Link.Added = 1700000000;
    Link.Modified = 1700000001;
    Link.Visited = 0;
    Link.Extra = {{QStringLiteral("shortcuturl"), QStringLiteral("k'w")}, {QStringLiteral("icon"), QStringLiteral("data:x")}};
    TItem Separator;
    Separator.Kind = TItemKind::Separator;
    TItem Empty;
    Empty.Title = QStringLiteral("empty");
    Folder.Children = {Link, Separator, Empty};
    File.Root.Children = {Folder, Link};
    return File;
}

// The files other programs wrote (a Falkon export, XBEL of GLib and KDE) are the seeds of the
// readers' fuzz targets, and the tests read them there: HTML among the HTML reader's seeds,
// the others among the XBEL reader's.
inline QByteArray FixtureBytes(const char* Name)
{
    const QString File = QString::fromUtf8(Name);
    QFile F(QStringLiteral(WLX_SOURCE_ROOT "/fuzz/corpus/")
            + (File.endsWith(QLatin1String(".html")) ? QLatin1String("netscapehtml/") : QLatin1String("netscapexbel/"))
            + File);
    EXPECT_TRUE(F.open(QIODevice::ReadOnly)) << Name;
    return F.readAll();
}

// Copies the shipped plug-in into the program folder; its path there.
inline QString AddShippedPlugin(TProgramFolder& F)
{
    const QString Target = F.PluginDir + QStringLiteral("netscape.bcp");
    EXPECT_TRUE(QFile::copy(QStringLiteral(WLX_NETSCAPE_PLUGIN), Target));
    ::chmod(QFile::encodeName(Target).constData(), 0755);
    return Target;
}

// Runs a copy of trasklet in F's program folder without a display, with its settings in F;
// Setup runs in the child before the program starts (limits, signals). The exit code, -1
// when it did not end normally; its stderr in Err.
inline int RunTrasklet(TProgramFolder& F, const QStringList& Args, QByteArray& Err,
                       const std::function<void()>& Setup = {})
{
    const QString Exe = F.Dir + QStringLiteral("trasklet");
    if (!QFile::exists(Exe)) {
        EXPECT_TRUE(QFile::copy(QStringLiteral(WLX_TRASKLET_EXE), Exe));
    }
    QProcess P;
    QProcessEnvironment Env = QProcessEnvironment::systemEnvironment();
    for (const char* Name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"})
        Env.remove(QString::fromLatin1(Name));
    Env.insert(QStringLiteral("XDG_CONFIG_HOME"), F.Dir + QStringLiteral("config"));
    P.setProcessEnvironment(Env);
    if (Setup)
        P.setChildProcessModifier(Setup);
    P.start(Exe, Args);
    EXPECT_TRUE(P.waitForFinished(120000));
    Err = P.readAllStandardError();
    return P.exitStatus() == QProcess::NormalExit ? P.exitCode() : -1;
}

// The shipped plug-in in a program folder of its own, with an output folder "out" in it.
class TShippedPluginTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Plugin = AddShippedPlugin(F);
        QDir().mkpath(F.Dir + QStringLiteral("out"));
    }

    // Converts Inputs through the plug-in into Out (default: the "out" folder).
    Trasklet::TConvertOutcome Convert(int Page, const QStringList& Inputs, const QString& Out = QString())
    {
        return Trasklet::ConvertWithPlugin(Page, Plugin, Trasklet::InputTextOf(Inputs),
                                           Out.isEmpty() ? F.Dir + QStringLiteral("out") : Out, F.Dir);
    }

    TProgramFolder F;
    QString Plugin;
};
