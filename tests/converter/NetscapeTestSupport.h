#pragma once
// The bookmark tree of the shipped plug-in as text, one line per item, and the plug-in itself
// in a program folder of the tests.

#include "converter/plugins/NetscapeBookmarks.h"

#include "converter/ConverterTestSupport.h"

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
