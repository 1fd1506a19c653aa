#pragma once
// The two windows that edit the launcher's tools: "ツールの設定", the whole tree of items, folders
// and separators (added, renamed in place, deleted, dragged), and "ツールのプロパティ", one item's
// title, program, working folder and parameters with the macros the parameters may hold.
//
// While the settings window is open the launcher tree is left as it is (new nodes are only
// appended to its root); the rows alone hold the structure. When the window closes with a
// change, the tree takes the rows' order and nesting, and the nodes of deleted rows are freed.

#include "bookmarks/LaunchMenus.h"

#include <QDialog>
#include <QTreeWidget>

#include <functional>
#include <vector>

class QAction;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QStatusBar;
class TSelectionEdit;
class TWendlarixOptions;

class TformToolProperty : public QDialog {
    Q_OBJECT
public:
    explicit TformToolProperty(QWidget* Parent = nullptr);

    // Edits Item's program, folder and parameters and Title modally; true on OK, when they
    // were stored (an empty title then takes the program's text). Nothing for a node that is
    // no launcher item.
    bool Execute(QString& Title, TBaseLaunchNode* Item, const TLaunchMacroList& Macros);
    // The halves of Execute around the modal run.
    bool Prepare(const QString& Title, TBaseLaunchNode* Item, const TLaunchMacroList& Macros);
    void Store(QString& Title, TLaunchItemNode* Item) const;

    // The program and folder chosen by the user (the file dialogs); replaced by tests.
    std::function<QString(const QString& StartFolder, const QString& FileName)> ChooseProgram;
    std::function<QString(const QString& StartFolder)> ChooseFolder;

    void btnProgramClick();
    void btnDirClick();
    void vtMacroDblClick();

    QLineEdit* editTitle;
    TSelectionEdit* editProgram;
    TSelectionEdit* editDir;
    QLineEdit* editParams;
    QLabel* labelMacro;
    QTreeWidget* vtMacro;
    QPushButton* btnOK;
    QPushButton* btnCancel;
};

// The tree view of the settings window: drops follow the launcher's rules (on a row only when it
// is a folder; below a folder as its first child), and only moves.
class TToolSettingTree : public QTreeWidget {
    Q_OBJECT
public:
    explicit TToolSettingTree(QWidget* Parent = nullptr);

    // Where a drop at Pos would put the dragged rows; false when it is not allowed.
    bool DropTarget(const QPoint& Pos, QTreeWidgetItem*& Target, TNodeAttachMode& Mode) const;
    // Moves the selected rows (in view order) to Target in Mode; false when nothing moved.
    bool MoveSelection(QTreeWidgetItem* Target, TNodeAttachMode Mode);

    std::function<void()> OnMoved;

protected:
    void dragMoveEvent(QDragMoveEvent* Event) override;
    void dropEvent(QDropEvent* Event) override;
};

class TformTBToolSetting : public QDialog {
    Q_OBJECT
public:
    explicit TformTBToolSetting(QWidget* Parent = nullptr);
    ~TformTBToolSetting() override;

    // Shows Menu's tools modally; true when anything changed (the tree is then rebuilt).
    bool Execute(TTBLaunchMenu* Menu);
    // The halves of Execute around the modal run: the rows from the tree, and the tree from the
    // rows (only when Modified).
    void Prepare(TTBLaunchMenu* Menu);
    void Finish();

    void LoadSettings(TWendlarixOptions* Options);
    void SaveSettings(TWendlarixOptions* Options);

    // The property window for an item; replaced by tests. True on OK.
    std::function<bool(QString& Title, TLaunchItemNode* Item, const TLaunchMacroList& Macros)> EditProperties;

    void AddNode(int32_t Kind);
    void actionItemPropertyExecute();
    void actionDeleteExecute();

    bool Modified = false;
    static TBaseLaunchNode* NodeOfRow(const QTreeWidgetItem* Row);

    TToolSettingTree* VST;
    QMenu* pmenuMain;
    QStatusBar* StatusBar1;
    QAction* actionItemProperty;
    QAction* actionItemAdd;
    QAction* actionItemAddFolder;
    QAction* actionItemAddSeparator;
    QAction* actionDelete;
    QAction* actionClose;

private:
    QTreeWidgetItem* NewRow(TBaseLaunchNode* Node, QTreeWidgetItem* Parent, int Index);
    void AddRows(TCustomNode* Node, QTreeWidgetItem* Parent);
    void ShowRow(QTreeWidgetItem* Row);
    int ImageOfProgram(const QString& Program) const;
    void RowRenamed(QTreeWidgetItem* Row);
    void UpdateActions();

    TTBLaunchMenu* FMenu = nullptr;
    std::vector<TBaseLaunchNode*> FFreedNodes;
    bool FFilling = false;
};
