#pragma once
// "バグレポートテンプレート": a report template to fill in and mail, with the program version,
// the environment and the options' summary. The summary holds switches only: no password,
// proxy address or credential, and no saved form data.

#include <QDateTime>
#include <QDialog>
#include <functional>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class TWendlarixOptions;

struct TBugReportFacts {
    QString ProductName;
    QString FileVersion;
    QDateTime Now;
    // Five lines, each ending in CR LF (BugReportEnvironment()).
    QString Environment;
};

// The environment block: OS, web engine, Qt, desktop shell and memory, one line each.
QString BugReportEnvironment();
// Total and free memory as the MEMORY line shows them: "2.00 GB (512.00 MB Free)".
QString BugReportMemoryLine(int64_t Total, int64_t Free);
// The template: rules of 60 "=" and "-", "■" headings, the options section only when Summary is
// not empty. Lines end in CR LF.
QString BugReportTemplate(const TBugReportFacts& Facts, const QString& OptionsSummary, const QString& Hint);
// The product name and version of the running program.
TBugReportFacts ProgramFacts();

class TformBugReport : public QDialog {
    Q_OBJECT
public:
    explicit TformBugReport(QWidget* Owner = nullptr);
    // Fills the memo, marks it not modified and runs the dialog.
    void Execute(const QString& OptionsSummary, const QString& Hint);
    void Fill(const TBugReportFacts& Facts, const QString& OptionsSummary, const QString& Hint);
    void LoadSettings(TWendlarixOptions& Options);
    void SaveSettings(TWendlarixOptions& Options) const;
    void btnCopyClick();
    // After edits since the fill or the last copy: asked (true to close).
    std::function<bool(const QString& Text)> ConfirmClose;

    QLabel* labelMessage = nullptr;
    QPlainTextEdit* editBugReport = nullptr;
    QLineEdit* labelMailAddress = nullptr;
    QPushButton* btnCopy = nullptr;
    QPushButton* btnClose = nullptr;

    void done(int Result) override;
};

// The bug-report command: the template with the options' summary, sized from and back into the
// section "BugReport".
void ShowBugReport(QWidget* Owner, TWendlarixOptions& Options);
