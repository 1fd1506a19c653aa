// The shipped plug-in netscape.bcp as Trasklet loads and calls it: round trips of real files,
// bad input reported with the file and the reason, nothing half written, and what the window
// and the command line show of it.

#include "converter/BatchMode.h"
#include "converter/MainForm.h"
#include "converter/PluginHost.h"

#include "converter/NetscapeTestSupport.h"
#include "support/WhenShown.h"

#include <QCheckBox>

using namespace Trasklet;
using namespace Trasklet::Netscape;

namespace {

class NetscapePlugin : public TShippedPluginTest {
protected:
    // The files of a folder, temporary ones included.
    static QStringList FilesIn(const QString& Dir)
    {
        return QDir(Dir).entryList(QDir::Files | QDir::Hidden | QDir::System);
    }
};

TBookmarkFile HtmlTree(const QByteArray& Bytes)
{
    TBookmarkFile File;
    QString Error;
    EXPECT_TRUE(ReadNetscapeHTML(Bytes, File, Error)) << Error.toStdString();
    return File;
}

}  // namespace

TEST_F(NetscapePlugin, RealFilesGoToXBELAndBackWithoutLoss)
{
    // Each file: an HTML export, or an XBEL file that becomes HTML first. Its HTML goes to XBEL
    // and back to HTML, and the two HTML trees must be the same; an XBEL file's tree must be
    // the HTML's (dates to the second, as HTML holds them).
    struct Case {
        const char* Fixture;
        bool Xbel;
        TItemCounts Counts;
    };
    const Case Cases[] = {
        {"falkon-export.html", false, {5, 7, 1}},  // exported by Falkon
        {"glib-bookmarks.xbel", true, {3, 0, 0}},  // written through GLib's GBookmarkFile
        {"kde-bookmarks.xml", true, {5, 8, 1}},    // written by KDE's bookmark editor
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Fixture);
        const QString Source = F.Write(QString::fromLatin1(C.Fixture), FixtureBytes(C.Fixture));
        const QString Base = QFileInfo(Source).completeBaseName();
        QByteArray Html;
        if (C.Xbel) {
            const TConvertOutcome First = Convert(cpFromXBEL, {Source});
            ASSERT_EQ(First.Kind, TConvertOutcome::Done) << First.Message.toStdString();
            Html = F.Read(QStringLiteral("out/") + Base + QStringLiteral(".html"));
            TBookmarkFile Xbel;
            QString Error;
            ASSERT_TRUE(ReadXBEL(FixtureBytes(C.Fixture), Xbel, Error));
            EXPECT_EQ(DumpFile(HtmlTree(Html)), DumpFile(Xbel));
        } else {
            Html = FixtureBytes(C.Fixture);
        }
        const TBookmarkFile Before = HtmlTree(Html);
        const TItemCounts Counts = CountItems(Before.Root);
        EXPECT_EQ(Counts.Bookmarks, C.Counts.Bookmarks);
        EXPECT_EQ(Counts.Folders, C.Counts.Folders);
        EXPECT_EQ(Counts.Separators, C.Counts.Separators);

        const QString HtmlFile = F.Write(QStringLiteral("step.html"), Html);
        const TConvertOutcome ToXbel = Convert(cpToXBEL, {HtmlFile});
        ASSERT_EQ(ToXbel.Kind, TConvertOutcome::Done) << ToXbel.Message.toStdString();
        EXPECT_TRUE(ToXbel.Message.contains(QStringLiteral("ブックマーク %1 件、フォルダ %2 個、区切り線 %3 本")
                                                .arg(Counts.Bookmarks)
                                                .arg(Counts.Folders)
                                                .arg(Counts.Separators)))
            << ToXbel.Message.toStdString();
        EXPECT_TRUE(ToXbel.Message.contains(F.Dir + QStringLiteral("out/step.xml"))) << ToXbel.Message.toStdString();
        const QString XbelFile = F.Write(QStringLiteral("step.xml"), F.Read(QStringLiteral("out/step.xml")));
        const TConvertOutcome Back = Convert(cpFromXBEL, {XbelFile});
        ASSERT_EQ(Back.Kind, TConvertOutcome::Done) << Back.Message.toStdString();
        const TBookmarkFile After = HtmlTree(F.Read(QStringLiteral("out/step.html")));
        EXPECT_EQ(DumpFile(After), DumpFile(Before));
        EXPECT_TRUE(After == Before);
    }
}

TEST_F(NetscapePlugin, BadInputFailsNamingTheFileAndItsReasonAndWritesNothing)
{
    const QString Good = F.Write(QStringLiteral("good.html"), FixtureBytes("falkon-export.html"));
    const QString Page = F.Write(QStringLiteral("page.html"), "<html><body>no list</body></html>");
    const QString Broken = F.Write(QStringLiteral("broken.xml"), "<xbel><folder><title>cut");
    // A file of that name in the output folder stays as it was when the conversion fails.
    const QString Kept = F.Write(QStringLiteral("out/good.xml"), "old contents");
    QDir().mkpath(F.Dir + QStringLiteral("folder.html"));
    struct Case {
        int Page;
        QStringList Inputs;
        QString Reason;
    };
    const Case Cases[] = {
        {cpToXBEL, {F.Dir + QStringLiteral("gone.html")}, QStringLiteral("入力ファイル %1gone.html が見つかりません").arg(F.Dir)},
        {cpToXBEL, {F.Dir + QStringLiteral("folder.html")}, QStringLiteral("入力ファイル %1folder.html はフォルダです").arg(F.Dir)},
        // The second of two files is bad: neither is written.
        {cpToXBEL, {Good, Page}, QStringLiteral("入力ファイル %1 は変換できません: ブックマークの HTML ではありません").arg(Page)},
        {cpFromXBEL, {Broken}, QStringLiteral("入力ファイル %1 は変換できません: XML として読めません (1 行").arg(Broken)},
        {cpFromXBEL, {Good}, QStringLiteral("入力ファイル %1 は変換できません: XBEL ではありません").arg(Good)},
    };
    for (const Case& C : Cases) {
        const TConvertOutcome O = Convert(C.Page, C.Inputs);
        EXPECT_EQ(O.Kind, TConvertOutcome::Failed) << C.Reason.toStdString();
        EXPECT_TRUE(O.Message.contains(C.Reason)) << O.Message.toStdString();
        EXPECT_EQ(FilesIn(F.Dir + QStringLiteral("out")), QStringList{QStringLiteral("good.xml")}) << C.Reason.toStdString();
        EXPECT_EQ(F.Read(QStringLiteral("out/good.xml")), "old contents");
    }

    // An output that would replace an input, and an output folder that cannot be written.
    const QString SameName = F.Write(QStringLiteral("same.xml"), FixtureBytes("glib-bookmarks.xbel"));
    const QString Html = F.Write(QStringLiteral("same.html"), FixtureBytes("falkon-export.html"));
    TConvertOutcome O = Convert(cpToXBEL, {Html, SameName}, F.Dir);
    EXPECT_EQ(O.Kind, TConvertOutcome::Failed);
    EXPECT_TRUE(O.Message.contains(QStringLiteral("%1 は入力ファイル %1 と同じです").arg(SameName))) << O.Message.toStdString();
    EXPECT_EQ(F.Read(QStringLiteral("same.xml")), FixtureBytes("glib-bookmarks.xbel"));

    // A folder where the output file would go: the file cannot be written, and the other
    // output of the same conversion is not written either.
    const QString Blocked = F.Dir + QStringLiteral("blocked");
    QDir().mkpath(Blocked + QStringLiteral("/page.xml"));
    QDir().mkpath(F.Dir + QStringLiteral("other"));
    const QString Other = F.Write(QStringLiteral("other/page.html"), FixtureBytes("falkon-export.html"));
    O = Convert(cpToXBEL, {Good, Other}, Blocked);
    EXPECT_EQ(O.Kind, TConvertOutcome::Failed);
    EXPECT_TRUE(O.Message.contains(QStringLiteral("出力ファイル %1/page.xml を書けません").arg(Blocked))) << O.Message.toStdString();
    EXPECT_TRUE(FilesIn(Blocked).isEmpty()) << FilesIn(Blocked).join(u' ').toStdString();
}

TEST_F(NetscapePlugin, TheWindowAndTheCommandLineReportItsOutcome)
{
    const QString Good = F.Write(QStringLiteral("good.html"), FixtureBytes("falkon-export.html"));
    const QString Page = F.Write(QStringLiteral("page.html"), "<html><body>no list</body></html>");

    struct TShown {
        QMessageBox::Icon Icon;
        QString Caption, Text;
    };
    std::vector<TShown> Shown;
    {
        TformMain Form(F.Dir + QStringLiteral("trasklet.ini"), F.PluginDir, F.Dir);
        Form.OnMessageBox = [&](QMessageBox::Icon Icon, const QString& Caption, const QString& Text,
                                QMessageBox::StandardButtons) {
            Shown.push_back({Icon, Caption, Text});
            return QMessageBox::Ok;
        };
        ASSERT_EQ(Form.Plugins(cpToXBEL).size(), 1);
        ASSERT_EQ(Form.Plugins(cpFromXBEL).size(), 1);
        EXPECT_EQ(Form.Plugins(cpToXBEL)[0].Title, QStringLiteral("Netscape Bookmarks  v1.0.0"));
        Form.checkConfirm[cpToXBEL]->setChecked(false);
        Form.SelectPlugin(cpToXBEL, 0);
        Form.editOutput[cpToXBEL]->setText(F.Dir + QStringLiteral("out"));
        Form.SetInputLines(cpToXBEL, {Page});
        Form.actionConvert[cpToXBEL]->trigger();
        Form.SetInputLines(cpToXBEL, {Good});
        Form.actionConvert[cpToXBEL]->trigger();
    }
    // The box itself shows the plug-in's reason as plain text: "<DL>" in it is no markup.
    {
        TformMain Form(F.Dir + QStringLiteral("trasklet.ini"), F.PluginDir, F.Dir);
        Form.checkConfirm[cpToXBEL]->setChecked(false);
        Form.SelectPlugin(cpToXBEL, 0);
        Form.editOutput[cpToXBEL]->setText(F.Dir + QStringLiteral("out"));
        Form.SetInputLines(cpToXBEL, {Page});
        Qt::TextFormat Format = Qt::AutoText;
        QString BoxText;
        WhenShown<QMessageBox>([&](QMessageBox& Box) {
            Format = Box.textFormat();
            BoxText = Box.text();
            Box.accept();
        });
        Form.actionConvert[cpToXBEL]->trigger();
        EXPECT_EQ(Format, Qt::PlainText);
        EXPECT_TRUE(BoxText.contains(QStringLiteral("<DL> がありません"))) << BoxText.toStdString();
    }
    ASSERT_EQ(Shown.size(), 2u);
    EXPECT_EQ(Shown[0].Icon, QMessageBox::Critical);
    EXPECT_TRUE(Shown[0].Text.contains(Page + QStringLiteral(" は変換できません: ブックマークの HTML ではありません")))
        << Shown[0].Text.toStdString();
    EXPECT_EQ(Shown[1].Caption, QStringLiteral("変換しました"));
    EXPECT_TRUE(Shown[1].Text.contains(QStringLiteral("ブックマーク 5 件"))) << Shown[1].Text.toStdString();

    // The program itself, without a display: 147 and the reason for the bad file, 0 for the
    // good one.
    const auto Run = [&](const QStringList& Args, QByteArray& Err) { return RunTrasklet(F, Args, Err); };
    QByteArray Err;
    EXPECT_EQ(Run({QStringLiteral("-x"), QStringLiteral("netscape"), Page, F.Dir + QStringLiteral("cli")}, Err), 147);
    EXPECT_TRUE(QString::fromUtf8(Err).contains(Page + QStringLiteral(" は変換できません"))) << Err.toStdString();
    EXPECT_TRUE(FilesIn(F.Dir + QStringLiteral("cli")).isEmpty());
    EXPECT_EQ(Run({QStringLiteral("-x"), QStringLiteral("netscape"), Good, F.Dir + QStringLiteral("cli")}, Err), 0)
        << Err.toStdString();
    EXPECT_EQ(FilesIn(F.Dir + QStringLiteral("cli")), QStringList{QStringLiteral("good.xml")});
}
