#pragma once
// The dialog in which the user edits the proxy list: entries listed by name, added, deleted,
// reordered and renamed; the servers and bypass settings of the focused entry; entries added
// from the clipboard. It always works on the caller's copy of the list.

#include <QAbstractTableModel>
#include <QDialog>
#include <QString>

#include <array>

class QAction;
class QCheckBox;
class QGroupBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QToolButton;
class QTreeView;
class TBrowserProxyList;
struct TBrowserProxyRec;
class TWendlarixOptions;

// Row i shows entry i: column 0 its title (editable), column 1 its number.
class TProxyListModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit TProxyListModel(QObject* Parent = nullptr) : QAbstractTableModel(Parent) {}
    void SetList(TBrowserProxyList* List);
    TBrowserProxyList* List() const { return FList; }
    void Reset();

    int rowCount(const QModelIndex& Parent = {}) const override;
    int columnCount(const QModelIndex& Parent = {}) const override;
    QVariant data(const QModelIndex& Index, int Role) const override;
    bool setData(const QModelIndex& Index, const QVariant& Value, int Role) override;
    QVariant headerData(int Section, Qt::Orientation Orientation, int Role) const override;
    Qt::ItemFlags flags(const QModelIndex& Index) const override;
    Qt::DropActions supportedDropActions() const override;
    QStringList mimeTypes() const override;
    QMimeData* mimeData(const QModelIndexList& Indexes) const override;
    bool canDropMimeData(const QMimeData* Data, Qt::DropAction Action, int Row, int Column,
                         const QModelIndex& Parent) const override;
    bool dropMimeData(const QMimeData* Data, Qt::DropAction Action, int Row, int Column,
                      const QModelIndex& Parent) override;

Q_SIGNALS:
    // The rows of a drop; the dialog moves them and selects them again.
    void RowsDropped(int Target, const QList<int>& Rows);

private:
    TBrowserProxyList* FList = nullptr;
};

class TformSetupBrowserProxy : public QDialog {
    Q_OBJECT
public:
    explicit TformSetupBrowserProxy(QWidget* Parent = nullptr);

    // Edits List (the caller's copy) modally; true when the dialog ended with OK.
    bool Execute(TBrowserProxyList* List);
    // The two halves of Execute, for callers that run the dialog themselves.
    void BeginEdit(TBrowserProxyList* List);
    void EndEdit(bool Ok);

    void LoadPlacement(TWendlarixOptions* Options);
    void SavePlacement(TWendlarixOptions* Options);

    void ShowEntry(TBrowserProxyRec* Entry);
    void StoreFields(TBrowserProxyRec* Entry);
    // Moves the rows (in index order) as one block before Target and selects them.
    void MoveRows(int Target, const QList<int>& Rows);
    QList<int> SelectedRows() const;
    void SelectRows(const QList<int>& Rows);
    TBrowserProxyRec* Shown() const { return FShown; }

    QTreeView* vtProxyList;
    TProxyListModel* Model;
    QToolButton* btnNewProxyEntry;
    QToolButton* btnDeleteProxyEntry;
    QToolButton* btnItemUp;
    QToolButton* btnItemDown;
    QGroupBox* groupServer;
    QLineEdit* editHTTP;
    QLineEdit* editSecue;
    QLineEdit* editFTP;
    QLineEdit* editGopher;
    QLineEdit* editSocks;
    QCheckBox* checkUseSameSettings;
    QCheckBox* checkDisableLocal;
    QGroupBox* groupDisableURL;
    QPlainTextEdit* editDisableURL;
    QPushButton* btnGetFromClipboard;
    QPushButton* btnCheckConnection;
    QPushButton* btnOK;
    QPushButton* btnCancel;
    QAction* actionItemUp;
    QAction* actionItemDown;
    QAction* actionItemNew;
    QAction* actionItemDelete;
    QAction* actionUseSameSettings;
    QAction* actionCopyFromClipboard;
    QAction* actionCheckPing;

private:
    // The five server boxes, and the field of Entry that a box edits.
    std::array<QLineEdit*, 5> ServerEdits() const;
    QString& ServerField(TBrowserProxyRec& Entry, const QLineEdit* Edit) const;
    void SetServerControlsEnabled(bool Enabled);
    void checkUseSameSettingsClick();
    void actionItemUpDownExecute(QAction* Sender);
    void actionItemNewExecute();
    void actionItemDeleteExecute();
    void actionCopyFromClipboardExecute();
    void UpdateActions();

    TBrowserProxyList* FList = nullptr;
    TBrowserProxyRec* FShown = nullptr;
};
