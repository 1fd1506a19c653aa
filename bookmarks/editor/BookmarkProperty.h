#pragma once
// Two small windows of the bookmark editor: "ブックマークのプロパティ", the counts of a bookmark
// file's nodes with the file's name, size and dates and the collection's name to edit; and
// "ショートカットの作成", the name, address and folder of a shortcut for one bookmark.

#include <QDialog>

class QFileSystemModel;
class QLabel;
class QLineEdit;
class QPushButton;
class QTreeView;
class TBookmarkItemNode;
class TBookmarkMenuTree;

class TformBookmarkProperty : public QDialog {
    Q_OBJECT
public:
    explicit TformBookmarkProperty(QWidget* Parent = nullptr);

    // Shows the facts of Tree and its file modally; on OK the collection takes the edited name.
    bool Execute(const QString& FileName, TBookmarkMenuTree* Tree);
    void Prepare(const QString& FileName, TBookmarkMenuTree* Tree);
    void Store();

    QLineEdit* editBookmarkName;
    QLabel* labelCountItem;
    QLabel* labelCountFolder;
    QLabel* labelCountSeparator;
    QLabel* labelCountTotal;
    QLineEdit* editFileName;
    QLabel* labelFileSize;
    QLabel* labelDateCreated;
    QLabel* labelLastWrite;
    QPushButton* btnOK;
    QPushButton* btnCancel;

protected:
    bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
    QString FFullFileName;
    TBookmarkMenuTree* FTree = nullptr;
};

// "1,234 個": the count with explicit "," grouping (the C locale has none).
QString FormatNodeCount(int64_t Count);

class TformShortCutDialog : public QDialog {
    Q_OBJECT
public:
    explicit TformShortCutDialog(QWidget* Parent = nullptr);

    // True when the user confirmed a name that can be a file name; the caller then reads the
    // name, the address and Destination().
    bool Execute(TBookmarkItemNode* Item);
    void Prepare(TBookmarkItemNode* Item);
    // The folder chosen in the tree, the desktop at first.
    QString Destination() const;

    // The OK button: a name trimmed to nothing, or holding a character no file name may have,
    // keeps the dialog open (the caret after that character, a beep).
    void btnOKClick();

    QLineEdit* editName;
    QLineEdit* editLocation;
    QTreeView* vtDestination;
    QPushButton* btnOK;
    QPushButton* btnCancel;

private:
    QFileSystemModel* FFolders;
};
