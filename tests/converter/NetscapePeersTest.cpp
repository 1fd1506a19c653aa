// The shipped plug-in with the files of the programs that share them: an output folder that is
// the inputs' own folder through a link, the XBEL KDE's editor made of the plug-in's, GLib's
// groups and applications, the toolbar folder, an HTML file cut short, and a disk that is full.

#include "converter/BatchMode.h"
#include "converter/MainForm.h"
#include "converter/PluginHost.h"

#include "converter/NetscapeTestSupport.h"
#include "support/SmallDisk.h"
#include "support/StoreTesting.h"

#include <QCheckBox>

#include <sys/resource.h>
#include <unistd.h>

#include <csignal>
#include <cstring>

using namespace Trasklet;
using namespace Trasklet::Netscape;

namespace {

class NetscapePeers : public TShippedPluginTest {
protected:
    // Converts Fixture (its bytes written as Name) and answers the output's bytes.
    QByteArray Converted(int Page, const char* Fixture, const QString& Name)
    {
        const QString In = F.Write(Name, FixtureBytes(Fixture));
        const TConvertOutcome O = Convert(Page, {In});
        EXPECT_EQ(O.Kind, TConvertOutcome::Done) << O.Message.toStdString();
        return F.Read(QStringLiteral("out/") + QFileInfo(In).completeBaseName()
                      + (Page == cpToXBEL ? QStringLiteral(".xml") : QStringLiteral(".html")));
    }
};

TBookmarkFile Read(TTreeReader Reader, const QByteArray& Bytes)
{
    TBookmarkFile File;
    QString Error;
    EXPECT_TRUE(Reader(Bytes, File, Error)) << Error.toStdString();
    return File;
}

}  // namespace

TEST_F(NetscapePeers, AnOutputFolderThatIsTheInputsFolderThroughALinkIsRefusedAndTheInputKept)
{
    // Inputs whose outputs take their own names: HTML named .xml, XBEL named .html.
    QDir().mkpath(F.Dir + QStringLiteral("same"));
    const QByteArray Html = FixtureBytes("toolbar-export.html"), Xbel = FixtureBytes("glib-groups.xbel");
    const QString HtmlIn = F.Write(QStringLiteral("same/b.xml"), Html);
    const QString XbelIn = F.Write(QStringLiteral("same/c.html"), Xbel);
    // A link to the folder, a folder whose files are hard links of the inputs, and a path that
    // takes a way round.
    ASSERT_EQ(::symlink(QFile::encodeName(F.Dir + QStringLiteral("same")).constData(),
                        QFile::encodeName(F.Dir + QStringLiteral("lnk")).constData()), 0);
    QDir().mkpath(F.Dir + QStringLiteral("hard"));
    ASSERT_EQ(::link(QFile::encodeName(HtmlIn).constData(), QFile::encodeName(F.Dir + QStringLiteral("hard/b.xml")).constData()), 0);
    ASSERT_EQ(::link(QFile::encodeName(XbelIn).constData(), QFile::encodeName(F.Dir + QStringLiteral("hard/c.html")).constData()), 0);
    QDir().mkpath(F.Dir + QStringLiteral("other"));
    for (const char* Out : {"lnk", "hard", "other/../same"}) {
        for (const auto& [Page, In, Name] : {std::tuple{int(cpToXBEL), HtmlIn, "b.xml"}, std::tuple{int(cpFromXBEL), XbelIn, "c.html"}}) {
            SCOPED_TRACE(std::string(Out) + " " + Name);
            const TConvertOutcome O = Convert(Page, {In}, F.Dir + QLatin1String(Out));
            EXPECT_EQ(O.Kind, TConvertOutcome::Failed);
            EXPECT_TRUE(O.Message.contains(QStringLiteral("%1/%2 は入力ファイル %3 と同じです")
                                               .arg(QDir::cleanPath(F.Dir + QLatin1String(Out)), QLatin1String(Name), In)))
                << O.Message.toStdString();
            EXPECT_EQ(F.Read(QStringLiteral("same/b.xml")), Html);
            EXPECT_EQ(F.Read(QStringLiteral("same/c.html")), Xbel);
        }
    }

    // From the command line as the direct case: 147, both files named, the input as it was.
    for (const char* Switch : {"-x", "-b"}) {
        const bool ToXbel = Switch[1] == 'x';
        const QString In = ToXbel ? HtmlIn : XbelIn;
        QByteArray Err;
        EXPECT_EQ(RunTrasklet(F, {QLatin1String(Switch), QStringLiteral("netscape"), In, F.Dir + QStringLiteral("lnk")}, Err), 147)
            << Err.toStdString();
        EXPECT_TRUE(QString::fromUtf8(Err).contains(QStringLiteral("は入力ファイル %1 と同じです").arg(In))) << Err.toStdString();
        EXPECT_EQ(F.Read(QStringLiteral("same/b.xml")), Html);
        EXPECT_EQ(F.Read(QStringLiteral("same/c.html")), Xbel);
    }
}

TEST_F(NetscapePeers, TheXBELThatKDEEditedIsReadWithTheBookmarkItAdded)
{
    // The plug-in's XBEL of toolbar-export.html, a bookmark added in KDE: through its library
    // and in its editor (keditbookmarks) to the XBEL an earlier version of the plug-in wrote,
    // which declared no prefixes, and in the editor to the XBEL written now. KDE writes the
    // bookmark's icon as <bookmark:icon> and declares no prefix for it.
    struct Case {
        const char* Fixture;
        QString Added;
        bool Declared;
    };
    const Case Cases[] = {
        {"kde-edited.xml", QStringLiteral("B Added in KDE <https://kde-added.example/> "
                                          "freedesktop_metadata=<bookmark:icon name=\"applications-internet\"/>"), false},
        {"keditbookmarks-edited-old.xml", QStringLiteral("B Added in keditbookmarks <https://kedit.example/> "
                                                         "freedesktop_metadata=<bookmark:icon name=\"www\"/>"), false},
        {"keditbookmarks-edited.xml", QStringLiteral("B Added in keditbookmarks <https://kedit.example/> "
                                                     "freedesktop_metadata=<bookmark:icon name=\"www\"/>"), true},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Fixture);
        const QByteArray Kde = FixtureBytes(C.Fixture);
        ASSERT_TRUE(Kde.contains("<bookmark:icon name="));
        ASSERT_EQ(Kde.contains("xmlns:bookmark"), C.Declared);
        const TBookmarkFile File = Read(ReadXBEL, Kde);
        EXPECT_TRUE(DumpItems(File.Root).split(u'\n').contains(C.Added)) << DumpItems(File.Root).toStdString();
        EXPECT_EQ(CountItems(File.Root), (TItemCounts{5, 2, 1}));

        // Through the plug-in to HTML with that bookmark and the toolbar folder, and back to
        // XBEL that declares the prefix and holds the icon.
        const QByteArray Html = Converted(cpFromXBEL, C.Fixture, QStringLiteral("kde.xml"));
        const QByteArray Link = "<DT><A HREF=\"" + C.Added.section(u'<', 1).section(u'>', 0, 0).toUtf8() + '"';
        EXPECT_TRUE(Html.contains(Link)) << Html.toStdString();
        EXPECT_EQ(Html.count("PERSONAL_TOOLBAR_FOLDER=\"true\""), 1) << Html.toStdString();
        const QString HtmlFile = F.Write(QStringLiteral("again.html"), Html);
        ASSERT_EQ(Convert(cpToXBEL, {HtmlFile}).Kind, TConvertOutcome::Done);
        const QByteArray Again = F.Read(QStringLiteral("out/again.xml"));
        EXPECT_TRUE(Again.contains("xmlns:bookmark=\"http://www.freedesktop.org/standards/desktop-bookmarks\"")) << Again.toStdString();
        EXPECT_TRUE(Again.contains("<metadata owner=\"http://freedesktop.org\">\n        <bookmark:icon name=")) << Again.toStdString();
        EXPECT_EQ(DumpFile(Read(ReadXBEL, Again)), DumpFile(File));
    }
}

TEST_F(NetscapePeers, TitleAndH1TheToolbarFolderAndGLibsGroupsComeBack)
{
    // A common export: TITLE "Bookmarks", H1 "Bookmarks Menu", a toolbar folder, tags.
    const QByteArray Xbel = Converted(cpToXBEL, "toolbar-export.html", QStringLiteral("export.html"));
    const QString XbelFile = F.Write(QStringLiteral("export.xml"), Xbel);
    ASSERT_EQ(Convert(cpFromXBEL, {XbelFile}).Kind, TConvertOutcome::Done);
    const QByteArray Back = F.Read(QStringLiteral("out/export.html"));
    EXPECT_TRUE(Back.contains("<TITLE>Bookmarks</TITLE>\n<H1>Bookmarks Menu</H1>")) << Back.toStdString();
    EXPECT_TRUE(Read(ReadNetscapeHTML, Back) == Read(ReadNetscapeHTML, FixtureBytes("toolbar-export.html")));

    // The toolbar folder carries KDE's mark and, first of its metadata, Wendlarix's link-bar mark.
    EXPECT_TRUE(Xbel.contains("<folder toolbar=\"yes\" added=\"2023-11-14T22:13:20Z\">\n"
                              "    <title>Bookmarks Toolbar</title>\n"
                              "    <info>\n"
                              "      <metadata owner=\"http://wendlarix.quendrel.example/folder/info/1.0/\" toolbar=\"1\"/>"))
        << Xbel.toStdString();
    EXPECT_EQ(Xbel.count("toolbar=\"yes\""), 1);
    // And KDE's own toolbar folder, as its library marks it, becomes the HTML's.
    const QByteArray FromKde = Converted(cpFromXBEL, "kde-toolbar.xml", QStringLiteral("kde-toolbar.xml"));
    EXPECT_TRUE(FromKde.contains("<DT><H3 PERSONAL_TOOLBAR_FOLDER=\"true\">Toolbar Folder</H3>")) << FromKde.toStdString();
    EXPECT_EQ(FromKde.count("PERSONAL_TOOLBAR_FOLDER"), 1);

    // GLib's groups become TAGS, its mime types and applications an attribute of their own;
    // the XBEL made of that HTML holds them as GLib wrote them.
    const QByteArray FromGLib = Converted(cpFromXBEL, "glib-groups.xbel", QStringLiteral("glib.xbel"));
    EXPECT_TRUE(FromGLib.contains("TAGS=\"Work,日本語\"")) << FromGLib.toStdString();
    const QString GLibHtml = F.Write(QStringLiteral("glib.html"), FromGLib);
    ASSERT_EQ(Convert(cpToXBEL, {GLibHtml}).Kind, TConvertOutcome::Done);
    const QByteArray GLibAgain = F.Read(QStringLiteral("out/glib.xml"));
    for (const char* Part : {"<bookmark:group>Work</bookmark:group>", "<bookmark:group>日本語</bookmark:group>",
                             "<mime:mime-type type=\"text/html\"/>",
                             "<bookmark:application name=\"gedit\" exec=\"'gedit %u'\" modified=\"2026-12-17T15:20:55.356031Z\" count=\"1\"/>",
                             "<bookmark:application name=\"org.gnome.TextEditor\""})
        EXPECT_TRUE(GLibAgain.contains(Part)) << Part << "\n" << GLibAgain.toStdString();
    EXPECT_EQ(DumpFile(Read(ReadXBEL, GLibAgain)), DumpFile(Read(ReadXBEL, FixtureBytes("glib-groups.xbel"))));
}

TEST_F(NetscapePeers, AFileCutShortIsConvertedAndToldInTheWindowAndOnTheCommandLine)
{
    // toolbar-export.html cut inside its first folder's list.
    const QString Cut = F.Write(QStringLiteral("cut.html"), FixtureBytes("cut-export.html"));
    const QString Told = QStringLiteral("入力ファイル %1: ファイルがフォルダの一覧の途中で終わっています (閉じていない <DL> があります)。"
                                        "読めたのはブックマーク 1 件、フォルダ 1 個、区切り線 0 本です")
                             .arg(Cut);
    const TConvertOutcome O = Convert(cpToXBEL, {Cut});
    ASSERT_EQ(O.Kind, TConvertOutcome::Done) << O.Message.toStdString();
    EXPECT_EQ(O.Warnings, QStringList{Told});
    EXPECT_TRUE(F.Read(QStringLiteral("out/cut.xml")).contains("https://www.debian.org/"));
    // A whole file is converted without a word.
    const QString Whole = F.Write(QStringLiteral("whole.html"), FixtureBytes("toolbar-export.html"));
    EXPECT_TRUE(Convert(cpToXBEL, {Whole}).Warnings.isEmpty());

    // In the window: the result box is a warning that names the file and what was read.
    {
        TformMain Form(F.Dir + QStringLiteral("trasklet.ini"), F.PluginDir, F.Dir);
        Form.checkConfirm[cpToXBEL]->setChecked(false);
        Form.SelectPlugin(cpToXBEL, 0);
        Form.editOutput[cpToXBEL]->setText(F.Dir + QStringLiteral("out"));
        Form.SetInputLines(cpToXBEL, {Cut});
        std::vector<std::pair<QMessageBox::Icon, QString>> Shown;
        Form.OnMessageBox = [&](QMessageBox::Icon Icon, const QString&, const QString& Text, QMessageBox::StandardButtons) {
            Shown.emplace_back(Icon, Text);
            return QMessageBox::Ok;
        };
        Form.actionConvert[cpToXBEL]->trigger();
        ASSERT_EQ(Shown.size(), 1u);
        EXPECT_EQ(Shown[0].first, QMessageBox::Warning);
        EXPECT_TRUE(Shown[0].second.startsWith(Told)) << Shown[0].second.toStdString();
        EXPECT_TRUE(Shown[0].second.contains(QStringLiteral("1 個のファイルを変換しました"))) << Shown[0].second.toStdString();
    }

    // On the command line: converted (no exit code means "partly"), and told on stderr.
    QByteArray Err;
    EXPECT_EQ(RunTrasklet(F, {QStringLiteral("-x"), QStringLiteral("netscape"), Cut, F.Dir + QStringLiteral("cli")}, Err), 0);
    EXPECT_EQ(QString::fromUtf8(Err), QStringLiteral("trasklet: warning: ") + Told + u'\n');
    EXPECT_TRUE(QFile::exists(F.Dir + QStringLiteral("cli/cut.xml")));
}

TEST_F(NetscapePeers, AnOutputThatCannotBeWrittenIsToldWithTheSystemsReason)
{
    // A file size limit makes every write beyond a few bytes fail as a full disk does, with a
    // reason of the system's own.
    const QString In = F.Write(QStringLiteral("big.html"), FixtureBytes("toolbar-export.html"));
    QDir().mkpath(F.Dir + QStringLiteral("cli"));
    QByteArray Err;
    const int Code = RunTrasklet(F, {QStringLiteral("-x"), QStringLiteral("netscape"), In, F.Dir + QStringLiteral("cli")}, Err, [] {
        std::signal(SIGXFSZ, SIG_IGN);
        const struct rlimit Limit{64, 64};
        ::setrlimit(RLIMIT_FSIZE, &Limit);
    });
    EXPECT_EQ(Code, 147) << Err.toStdString();
    const QString Text = QString::fromUtf8(Err);
    EXPECT_TRUE(Text.contains(QStringLiteral("出力ファイル %1cli/big.xml を書けません: %2")
                                  .arg(F.Dir, QString::fromLocal8Bit(std::strerror(EFBIG)))))
        << Err.toStdString();
    EXPECT_FALSE(Text.contains(QStringLiteral("Unknown error"))) << Err.toStdString();
    EXPECT_TRUE(QDir(F.Dir + QStringLiteral("cli")).entryList(QDir::Files | QDir::Hidden).isEmpty());
}

// Either way of the command line onto a disk that fills up while the output (well over the
// buffers of a file) is written, 64 KiB into it: the run ends with the failure code, names the
// output and the system's reason, and leaves the previous output whole and no temporary beside
// it.
TEST_F(NetscapePeers, AnOutputOntoAFullDiskLeavesThePreviousOneWhole)
{
    TSmallDisk Disk(1024);
    if (!Disk.Mounted())
        GTEST_SKIP() << Disk.Why().toStdString();
    QByteArray Html("<!DOCTYPE NETSCAPE-Bookmark-file-1>\n<META HTTP-EQUIV=\"Content-Type\" CONTENT=\"text/html; charset=UTF-8\">\n"
                    "<TITLE>Bookmarks</TITLE>\n<H1>Bookmarks</H1>\n<DL><p>\n");
    QByteArray Xbel("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<xbel version=\"1.0\">\n");
    for (int I = 0; I < 3000; ++I) {
        const QByteArray N = QByteArray::number(I);
        Html += "    <DT><A HREF=\"http://site" + N + ".example/page\">Page " + N + "</A>\n";
        Xbel += "  <bookmark href=\"http://site" + N + ".example/page\"><title>Page " + N + "</title></bookmark>\n";
    }
    Html += "</DL><p>\n";
    Xbel += "</xbel>\n";
    const struct {
        const char* Switch;
        const char* Input;
        const QByteArray& Bytes;
        const char* Output;
    } Cases[] = {{"-x", "big.html", Html, "big.xml"}, {"-b", "big.xml", Xbel, "big.html"}};
    const QByteArray Previous("the previous output\n");
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Switch);
        const QString In = F.Write(QLatin1String(C.Input), C.Bytes);
        const QString Out = Disk.Path() + QLatin1String(C.Output);
        const QStringList Args{QLatin1String(C.Switch), QStringLiteral("netscape"), In, Disk.Path()};
        Disk.Free();
        ASSERT_TRUE(WriteFileBytes(Out, Previous));
        ASSERT_TRUE(Disk.Fill(64));
        QByteArray Err;
        EXPECT_EQ(RunTrasklet(F, Args, Err), 147) << Err.toStdString();
        EXPECT_TRUE(QString::fromUtf8(Err).contains(
            QStringLiteral("出力ファイル %1 を書けません: %2").arg(Out, QString::fromLocal8Bit(std::strerror(ENOSPC)))))
            << Err.toStdString();
        EXPECT_EQ(ReadFileBytes(Out), Previous);
        EXPECT_EQ(Disk.Names(), QStringList{QLatin1String(C.Output)});
        // With room again the same run writes the output whole.
        Disk.Free();
        EXPECT_EQ(RunTrasklet(F, Args, Err), 0) << Err.toStdString();
        EXPECT_GT(ReadFileBytes(Out).size(), 64 * 1024);
        EXPECT_TRUE(ReadFileBytes(Out).contains("Page 2999"));
        QFile::remove(Out);
    }
}
