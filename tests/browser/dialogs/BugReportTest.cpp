/*
 * Checks the bug report's text against fixed facts, the report window's question before closing,
 * and three small dialogs: script language, about box and folder picker. The text tests call free
 * functions and compare strings; the dialog tests click the real buttons and read the result
 * afterwards. Where Execute blocks until its dialog ends, the clicks are queued on a zero timer
 * before the call, so that they run inside the dialog's own event loop.
 */
#include "browser/dialogs/BugReport.h"

#include "browser/dialogs/SmallDialogs.h"
#include "settings/BrowserProxy.h"
#include "settings/WendlarixOptions.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFileSystemModel>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeView>
#include <gtest/gtest.h>

namespace {
// Values that would differ from run to run are fixed here, so that a whole report can be compared
// as one string.
TBugReportFacts Facts()
{
    TBugReportFacts F;
    F.ProductName = u"Wendlarix"_qs;
    F.FileVersion = u"1.2.3.4"_qs;
    // With 59 seconds, the expected 21:05 shows that the seconds are cut off and not rounded up to
    // 21:06.
    F.Now = QDateTime(QDate(2026, 12, 16), QTime(21, 5, 59));
    F.Environment = u"OS: a\r\nWebEngine: b\r\nQt: c\r\nDesktop: d\r\nMEMORY: e\r\n"_qs;
    return F;
}
}  // namespace

TEST(BugReportTest, TemplateFollowsTheSkeleton)
{
    // The part both reports share. It stops before the closing rule, so that the options section
    // can be put in between.
    const QString E(60, u'='), D(60, u'-');
    const QStringList Skeleton = {E,
                                  u"バグレポート Wendlarix 1.2.3.4 (2026-12-16 21:05)"_qs,
                                  D,
                                  u"■ バグの概要"_qs,
                                  QString(),
                                  D,
                                  u"■ バグの詳しい再現手順(必須)"_qs,
                                  u"1. "_qs,
                                  u"2. "_qs,
                                  u"3. "_qs,
                                  u"4. "_qs,
                                  u"n. ..."_qs,
                                  u"hint one"_qs,
                                  u"hint two"_qs,
                                  QString(),
                                  D,
                                  u"■ 使用中の環境"_qs,
                                  u"OS: a"_qs,
                                  u"WebEngine: b"_qs,
                                  u"Qt: c"_qs,
                                  u"Desktop: d"_qs,
                                  u"MEMORY: e"_qs,
                                  QString(),
                                  D,
                                  u"■ 常駐させているソフトウェア/ファイアウォール等"_qs,
                                  QString()};
    // An empty summary leaves out the options section together with its rule: the closing line of
    // equals signs comes straight after the software section.
    const QString Without = BugReportTemplate(Facts(), QString(), u"hint one\r\nhint two"_qs);
    EXPECT_EQ(Without, (Skeleton + QStringList{E}).join(u"\r\n"_qs) + u"\r\n"_qs);
    // The line break at the end of the summary must not give an empty line: the closing rule
    // follows the last option directly.
    const QString With = BugReportTemplate(Facts(), u"* a: [ b ]\r\n* c: [ d ]\r\n"_qs, u"hint one\r\nhint two"_qs);
    EXPECT_EQ(With,
              (Skeleton + QStringList{D, u"■ オプション"_qs, u"* a: [ b ]"_qs, u"* c: [ d ]"_qs, E}).join(u"\r\n"_qs) +
                  u"\r\n"_qs);
    // The real environment depends on the machine, so only its shape is checked: five line breaks,
    // as in Facts().
    EXPECT_EQ(BugReportEnvironment().count(u"\r\n"_qs), 5);
    EXPECT_TRUE(BugReportEnvironment().contains(u"MEMORY: "_qs));
}

TEST(BugReportTest, MemoryLineNamesTotalThenFree)
{
    // 2LL << 30 is 2 * 1024 * 1024 * 1024 bytes, thus 2.00 GB. The free part picks its unit on its
    // own, here MB.
    EXPECT_EQ(BugReportMemoryLine(2LL << 30, 512LL << 20), u"2.00 GB (512.00 MB Free)");
    // KB values have no decimals. 1000 bytes are 0.98 KB and must read 1 KB, not 0.
    EXPECT_EQ(BugReportMemoryLine(900LL << 10, 1000), u"900 KB (1 KB Free)");
}

// The summary the report embeds names switches only: no proxy address or credential, no form
// data, no password.
TEST(BugReportTest, TheOptionsSummaryHoldsNoSecrets)
{
    TWendlarixOptions O;
    O.IsDefaultBrowser = [] { return false; };
    auto R = NewProxyRecord();
    R->Title = u"office"_qs;
    R->HTTP = u"alice:s3cret@proxy.example:3128"_qs;
    O.Browser->ProxyList->Add(std::move(R));
    O.Browser->ProxyList->Current = u"office"_qs;
    O.Browser->SetBoolean(OptionIndex::Browser::ProxySameAsInternetOption, false);
    O.Browser->SetString(OptionIndex::Browser::UserAgent, u"Secret-Agent/9"_qs);
    THTMLFormDataRec* F = O.Browser->FormDatas->FindOrAdd(u"https://bank.example/login"_qs);
    F->Values.Add(u"password=hunter2"_qs);
    QString Summary;
    O.GetSummary(Summary);
    const QString Report = BugReportTemplate(Facts(), Summary, QString());
    // Title, user, password and host are looked for one by one, so that a report holding just a
    // part of the proxy entry fails too.
    for (const char16_t* Secret :
         {u"s3cret", u"alice", u"proxy.example", u"office", u"hunter2", u"bank.example", u"Secret-Agent"})
        EXPECT_FALSE(Report.contains(QString::fromUtf16(Secret))) << QString::fromUtf16(Secret).toStdString();
    // Shows that the summary did get into the report; with an empty one the checks above would
    // pass without proving anything.
    EXPECT_TRUE(Report.contains(u"■ オプション"_qs));
}

// ConfirmClose is replaced by a recorder that answers no. A question therefore leaves the window
// open, and a close without one leaves the count unchanged.
TEST(BugReportTest, ClosingAfterEditsAsksUnlessCopied)
{
    TformBugReport D;
    QStringList Asked;
    bool Answer = false;
    D.ConfirmClose = [&](const QString& Text) {
        Asked << Text;
        return Answer;
    };
    // Filling in the template must not count as an edit, as the close that follows has to ask
    // nothing.
    D.Fill(Facts(), QString(), QString());
    D.show();
    D.btnClose->click();
    EXPECT_TRUE(Asked.isEmpty());
    D.show();
    D.editBugReport->appendPlainText(u"typed"_qs);
    D.btnClose->click();
    ASSERT_EQ(Asked.size(), 1);
    EXPECT_EQ(Asked[0], u"変更されています．終了してもよろしいですか？");
    EXPECT_TRUE(D.isVisible());
    // Copying settles the edits: the next close goes through with the count still 1, although
    // Answer is still false.
    D.btnCopy->click();
    EXPECT_TRUE(QApplication::clipboard()->text().contains(u"typed\r\n"_qs) ||
                QApplication::clipboard()->text().endsWith(u"typed"_qs));
    D.btnClose->click();
    EXPECT_EQ(Asked.size(), 1);
    EXPECT_FALSE(D.isVisible());
}

TEST(BugReportTest, NewScriptDialogAnswersTheLanguageClicked)
{
    TformSelectScriptLanguage D;
    EXPECT_EQ(D.ScriptName(), u"新規スクリプト");
    QTimer::singleShot(0, &D, [&] {
        D.checkVisualBasicScript->click();
        D.btnOK->click();
    });
    EXPECT_TRUE(D.Execute());
    EXPECT_EQ(D.Language(), 1);
    QTimer::singleShot(0, &D, [&] {
        D.checkJavaScript->click();
        D.btnCancel->click();
    });
    // Language() reads 0 after Cancel, which is also the value for JavaScript, so only the result
    // of Execute tells the two apart.
    EXPECT_FALSE(D.Execute());
    EXPECT_EQ(D.Language(), 0);
    // The first slash becomes a hyphen and the second stays.
    EXPECT_EQ(TfrmAbout::DragTitle(u"Quendrel/Labs/X"_qs), u"Quendrel-Labs/X");
}

// The credits grow the about box by their lines, so every line shows.
TEST(BugReportTest, AboutBoxGrowsForTheCredits)
{
    TfrmAbout Short;
    TfrmAbout Long;
    Short.SetMessage(u"one"_qs);
    Long.SetMessage(u"one\ntwo\nthree\nfour\nfive\nsix"_qs);
    EXPECT_TRUE(Long.labelVersion->text().startsWith(u"version: "_qs));
    // One line against six: the windows must differ by exactly five line heights, as everything
    // else in them is the same.
    EXPECT_EQ(Long.height() - Short.height(), 5 * Long.editMessage->fontMetrics().height());
    EXPECT_GE(Long.editMessage->minimumHeight(), 6 * Long.editMessage->fontMetrics().height());
}

TEST(BugReportTest, FolderDialogAnswersTheChosenFolder)
{
    QTemporaryDir Dir;
    QDir().mkpath(Dir.path() + u"/inner"_qs);
    TformFolderDialog D(nullptr, Dir.path());
    D.SetStatusText(u"インターネットショートカットを作成する場所を指定してください"_qs);
    // Until something is chosen, the folder given to the constructor is the answer.
    EXPECT_EQ(D.SelectedPath(), Dir.path());
    QTimer::singleShot(0, &D, [&] {
        D.vtExplorer->setCurrentIndex(D.Model->index(Dir.path() + u"/inner"_qs));
        D.btnOK->click();
    });
    EXPECT_TRUE(D.Execute());
    EXPECT_EQ(D.SelectedPath(), Dir.path() + u"/inner"_qs);
}
