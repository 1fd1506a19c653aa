#pragma once
// Small windows of the browser's commands: the new-script dialog, the folder picker, the
// about box and the notice of something that went wrong.

#include <QDialog>
#include <QPoint>

class QButtonGroup;
class QFileSystemModel;
class QLabel;
class QMessageBox;
class QMenu;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QTreeView;

// "スクリプトの新規作成": a name and the language (0 JavaScript, 1 VisualBasic Script).
class TformSelectScriptLanguage : public QDialog {
    Q_OBJECT
public:
    explicit TformSelectScriptLanguage(QWidget* Owner = nullptr);
    bool Execute();
    int Language() const { return FLanguage; }
    QString ScriptName() const;

    QLineEdit* editScriptName = nullptr;
    QRadioButton* checkJavaScript = nullptr;
    QRadioButton* checkVisualBasicScript = nullptr;
    QPushButton* btnOK = nullptr;
    QPushButton* btnCancel = nullptr;

private:
    int FLanguage = 0;
};

// A folder tree from the file-system root; the caller reads the chosen folder after OK.
class TformFolderDialog : public QDialog {
    Q_OBJECT
public:
    explicit TformFolderDialog(QWidget* Owner = nullptr, const QString& Start = QString());
    bool Execute();
    QString SelectedPath() const;
    void SetStatusText(const QString& Text);

    QLabel* labelStatusText = nullptr;
    QTreeView* vtExplorer = nullptr;
    QFileSystemModel* Model = nullptr;
    QPushButton* btnOK = nullptr;
    QPushButton* btnCancel = nullptr;
};

// "バージョン情報": product name, "version: " + the file version, the copyright line and, when the
// caller gives one, a credits text that grows the window so every line shows. The maker's
// address can be dragged out as a link.
class TfrmAbout : public QDialog {
    Q_OBJECT
public:
    explicit TfrmAbout(QWidget* Owner = nullptr);
    void SetMessage(const QString& Credits);
    // The title a dragged link carries: the company name with its first "/" made "-".
    static QString DragTitle(const QString& CompanyName);

    QLabel* labelAppName = nullptr;
    QLabel* labelVersion = nullptr;
    QLabel* labelURL = nullptr;
    QMenu* pmenuURL = nullptr;
    QPlainTextEdit* editMessage = nullptr;
    QPushButton* btnOK = nullptr;
    QString URL;
    QString CompanyName;

protected:
    bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
    QPoint FDownAt;
    bool FDown = false;
};

void ShowAbout(QWidget* Owner, const QString& Credits = QString());
// A warning that waits for no answer and goes when closed, named Name, with Text above Detail
// (both plain text); shown when the caller shows it.
QMessageBox* NewNoticeBox(QWidget* Owner, const QString& Name, const QString& Caption, const QString& Text,
                          const QString& Detail);
