/*
 * Builds a plain-text bug report, lets the user complete it in a dialog and copies it to the
 * clipboard. ShowBugReport drives one run: the stored size is loaded, the options' summary goes
 * through Execute into Fill, the modal loop runs and the size is written back. The modified flag
 * of the editor's document links the steps: filling and copying clear it, and done asks before
 * closing while it is set. The report is built with CR LF line ends, which the editor does not
 * keep, so copying puts them back.
 */
#include "browser/dialogs/BugReport.h"
#include "browser/window/ProgramVersion.h"

#include "Common/IniTrees.h"
#include "RUV/RuvFileUtils.h"
#include "RUV/RuvStrings.h"
#include "settings/WendlarixOptions.h"

#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSysInfo>
#include <QVBoxLayout>
#include <QtGlobal>
#include <qtwebenginecoreversion.h>

namespace {

const QString SSection = QStringLiteral("BugReport");

QString Amount(int64_t Bytes)
{
    // ScaleByteSize sets Unit, which picks both the unit's name and the precision: units 0 and 1
    // are shown whole, larger ones with two decimals, so 2147483648 bytes read "2.00 GB".
    int Unit = 0;
    const long double V = ScaleByteSize(Unit, 5, Bytes);
    // Scaled below 1024, so the number needs no thousands separator.
    return QString::number(double(V), 'f', Unit <= 1 ? 0 : 2) + u' ' + ByteSizeUnitNames[Unit];
}

// MemTotal and MemAvailable of /proc/meminfo, in bytes; 0 when unknown.
void ReadMemory(int64_t& Total, int64_t& Free)
{
    // Both are cleared first, so a file that cannot be opened or a line that is absent leaves 0
    // behind.
    Total = Free = 0;
    QFile F(QStringLiteral("/proc/meminfo"));
    if (!F.open(QIODevice::ReadOnly))
        return;
    // Files under /proc report a size of 0, so the read names a fixed upper bound instead of
    // relying on the file's size.
    const QList<QByteArray> Lines = F.read(64 * 1024).split('\n');
    for (const QByteArray& L : Lines) {
        // The padding between name and number varies; simplified() reduces it to one space, so
        // "MemTotal:    16384 kB" splits into three parts and gives 16384 * 1024 = 16777216 bytes.
        const QList<QByteArray> Parts = L.simplified().split(' ');
        if (Parts.size() < 2)
            continue;
        const int64_t KB = Parts[1].toLongLong();
        if (Parts[0] == "MemTotal:")
            Total = KB * 1024;
        else if (Parts[0] == "MemAvailable:")
            Free = KB * 1024;
    }
}

}  // namespace

QString BugReportMemoryLine(int64_t Total, int64_t Free)
{
    return QStringLiteral("%1 (%2 Free)").arg(Amount(Total), Amount(Free));
}

QString BugReportEnvironment()
{
    int64_t Total = 0, Free = 0;
    ReadMemory(Total, Free);
    // An unset variable and an empty one both come back empty and are shown as "(none)".
    QString Desktop = qEnvironmentVariable("XDG_CURRENT_DESKTOP");
    if (Desktop.isEmpty())
        Desktop = QStringLiteral("(none)");
    // The WebEngine version is that of the headers compiled against, while qVersion() names the Qt
    // library loaded at run time, so the two need not agree.
    return QStringLiteral("OS: %1 %2, Kernel %3, \"%4\"")
               .arg(QSysInfo::prettyProductName(), QSysInfo::currentCpuArchitecture(), QSysInfo::kernelVersion(),
                    QSysInfo::productVersion()) +
           CRLF + QStringLiteral("WebEngine: %1").arg(QStringLiteral(QTWEBENGINECORE_VERSION_STR)) + CRLF +
           QStringLiteral("Qt: %1").arg(QString::fromLatin1(qVersion())) + CRLF +
           QStringLiteral("Desktop: %1").arg(Desktop) + CRLF +
           QStringLiteral("MEMORY: %1").arg(BugReportMemoryLine(Total, Free)) + CRLF;
}

// Collects the report as list entries and joins them with CR LF at the end. An entry may span
// several lines, as the environment does, but must not end in a line break of its own, or a blank
// line would appear after it.
QString BugReportTemplate(const TBugReportFacts& Facts, const QString& OptionsSummary, const QString& Hint)
{
    const QString Equals(60, u'=');
    const QString Dashes(60, u'-');
    QStringList L;
    L << Equals
      << QStringLiteral("バグレポート %1 %2 (%3)")
             .arg(Facts.ProductName, Facts.FileVersion, Facts.Now.toString(QStringLiteral("yyyy-MM-dd hh:mm")));
    L << Dashes << QStringLiteral("■ バグの概要") << QString();
    L << Dashes << QStringLiteral("■ バグの詳しい再現手順(必須)");
    L << QStringLiteral("1. ") << QStringLiteral("2. ") << QStringLiteral("3. ") << QStringLiteral("4. ")
      << QStringLiteral("n. ...");
    L << Hint << QString();
    L << Dashes << QStringLiteral("■ 使用中の環境");
    // The environment block ends in CR LF and join adds another, so the last two characters are
    // dropped; the summary below is treated the same way.
    QString Env = Facts.Environment;
    if (Env.endsWith(CRLF))
        Env.chop(2);
    L << Env << QString();
    L << Dashes << QStringLiteral("■ 常駐させているソフトウェア/ファイアウォール等") << QString();
    if (!OptionsSummary.isEmpty()) {
        QString S = OptionsSummary;
        if (S.endsWith(CRLF))
            S.chop(2);
        L << Dashes << QStringLiteral("■ オプション") << S;
    }
    L << Equals;
    return L.join(CRLF) + CRLF;
}

// Reads the clock and the memory figures anew on each call, so the report shows the state at the
// time Execute runs, not when the dialog was built.
TBugReportFacts ProgramFacts()
{
    const TFileVersionInfo Info = WendlarixVersionInfo();
    TBugReportFacts F;
    F.ProductName = Info.ProductName;
    F.FileVersion = Info.FileVersion;
    F.Now = QDateTime::currentDateTime();
    F.Environment = BugReportEnvironment();
    return F;
}

TformBugReport::TformBugReport(QWidget* Owner) : QDialog(Owner)
{
    setObjectName(QStringLiteral("formBugReport"));
    setWindowTitle(QStringLiteral("バグレポートテンプレート"));
    auto* Root = new QVBoxLayout(this);
    labelMessage = new QLabel(
        ProgramFacts().ProductName +
            QStringLiteral(" を使用していて不具合を発見された場合は，以下のテンプレートに記入してメールでご報告下さい．"
                           "できる限り不具合を修正したいと思います．"),
        this);
    labelMessage->setWordWrap(true);
    Root->addWidget(labelMessage);
    editBugReport = new QPlainTextEdit(this);
    editBugReport->setObjectName(QStringLiteral("editBugReport"));
    editBugReport->setLineWrapMode(QPlainTextEdit::NoWrap);
    Root->addWidget(editBugReport, 1);
    auto* Bottom = new QHBoxLayout;
    // A frameless read-only line edit looks like a label but still lets the user select and copy
    // the text.
    labelMailAddress = new QLineEdit(QStringLiteral("mailto:bugs@wendlarix.invalid"), this);
    labelMailAddress->setReadOnly(true);
    labelMailAddress->setFrame(false);
    labelMailAddress->setStyleSheet(QStringLiteral("background: palette(button);"));
    Bottom->addWidget(labelMailAddress, 1);
    btnCopy = new QPushButton(QStringLiteral("コピー"), this);
    btnClose = new QPushButton(QStringLiteral("閉じる"), this);
    Bottom->addWidget(btnCopy);
    Bottom->addWidget(btnClose);
    Root->addLayout(Bottom);
    connect(btnCopy, &QPushButton::clicked, this, &TformBugReport::btnCopyClick);
    connect(btnClose, &QPushButton::clicked, this, &QDialog::reject);
    // Held as a replaceable function, so a caller can answer without a message box; done skips the
    // question when it is empty.
    ConfirmClose = [this](const QString& Text) {
        return QMessageBox::question(this, QStringLiteral("確認"), Text, QMessageBox::Ok | QMessageBox::Cancel) ==
               QMessageBox::Ok;
    };
    resize(560, 520);
}

void TformBugReport::Fill(const TBugReportFacts& Facts, const QString& OptionsSummary, const QString& Hint)
{
    editBugReport->setPlainText(BugReportTemplate(Facts, OptionsSummary, Hint));
    // A fresh template counts as unedited, so closing it at once asks nothing.
    editBugReport->document()->setModified(false);
}

void TformBugReport::Execute(const QString& OptionsSummary, const QString& Hint)
{
    Fill(ProgramFacts(), OptionsSummary, Hint);
    exec();
}

void TformBugReport::btnCopyClick()
{
    QString Text = editBugReport->toPlainText();
    // toPlainText separates lines with a bare line feed; the clipboard gets the CR LF the template
    // was built with.
    Text.replace(u'\n', CRLF);
    QApplication::clipboard()->setText(Text);
    editBugReport->document()->setModified(false);
}

// Closing by button, Esc or the window frame ends up here through reject. Returning without the
// base call keeps the dialog open and its modal loop running.
void TformBugReport::done(int Result)
{
    if (editBugReport->document()->isModified() && ConfirmClose &&
        !ConfirmClose(QStringLiteral("変更されています．終了してもよろしいですか？")))
        return;
    QDialog::done(Result);
}

void TformBugReport::LoadSettings(TWendlarixOptions& Options)
{
    // The reads below refer to the section selected here, so this call has to come first.
    Options.Tree()->SelectSection(SSection);
    const int W = Options.Tree()->ReadInteger(QStringLiteral("Width"), -1);
    const int H = Options.Tree()->ReadInteger(QStringLiteral("Height"), -1);
    // Each stored dimension is used on its own: with a width of 800 and no height, the
    // constructor's height stays and the dialog becomes 800 x 520.
    if (W > 0 && H > 0)
        resize(W, H);
    else if (W > 0)
        resize(W, height());
    else if (H > 0)
        resize(width(), H);
}

void TformBugReport::SaveSettings(TWendlarixOptions& Options) const
{
    Options.Tree()->SelectSection(SSection);
    Options.Tree()->WriteInteger(QStringLiteral("Width"), width());
    Options.Tree()->WriteInteger(QStringLiteral("Height"), height());
}

void ShowBugReport(QWidget* Owner, TWendlarixOptions& Options)
{
    TformBugReport Dialog(Owner);
    Dialog.LoadSettings(Options);
    QString Summary;
    Options.GetSummary(Summary);
    Dialog.Execute(Summary, QStringLiteral("特定のページで再現されるのであれば URL も書いてください\r\n"
                                           "状況がわかる画像を添付して頂けるとデバッグの効率が上がります"));
    // The size is stored however the dialog was closed, since the report has no result to accept.
    Dialog.SaveSettings(Options);
}
