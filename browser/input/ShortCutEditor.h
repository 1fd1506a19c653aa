#pragma once
// The editor of the shortcut and gesture table ("アクションの編集"): every editable action of
// the main window and the bookmark editor by category, with its caption, hint, shortcut and
// gesture. It edits the table's current values, marks changed cells bold and blue, refuses a
// shortcut or gesture another action already has, and can revert all edits. The command that
// opens it saves and applies the table when it ends with 完了 and something changed; on any
// other way out the edits are reverted, so nothing half-edited stays in force.

#include "browser/input/ShortCutManager.h"

#include <QDialog>
#include <functional>

class QAction;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;
class TWendlarixOptions;
class TformMain;

class TformShortCutEditor : public QDialog {
    Q_OBJECT
public:
    explicit TformShortCutEditor(QWidget* Parent = nullptr);

    // Fills the tree and runs the window modally; True when it ended with 完了 and the table
    // is modified. Run replaces the modal loop (tests drive the open window from it).
    bool EditShortCuts(TShortCutManager& Manager, const std::vector<TActionList>& Lists,
                       const std::function<int(QDialog&)>& Run = {});
    void LoadSettings(TWendlarixOptions* Options);
    void SaveSettings(TWendlarixOptions* Options);

    // The warning box for a duplicate (tests answer it); by default a message box.
    std::function<void(const QString& Text)> OnDuplicate;

    QTreeWidget* vtShortCuts = nullptr;
    QLineEdit* editShortCut = nullptr;
    QLineEdit* editMouseGesture = nullptr;
    QToolButton* btnGestureInputLeft = nullptr;
    QToolButton* btnGestureInputRight = nullptr;
    QToolButton* btnGestureInputUp = nullptr;
    QToolButton* btnGestureInputDown = nullptr;
    QToolButton* btnGestureInputUndo = nullptr;
    QToolButton* btnInputMouseGestureButton = nullptr;
    QMenu* pmenuClickGesture = nullptr;
    QPushButton* btnApplyShortCut = nullptr;
    QPushButton* btnResetShortCut = nullptr;
    QPushButton* btnDone = nullptr;

    // The row of Action; absent when the tree does not show it.
    QTreeWidgetItem* RowOf(const QAction* Action) const;
    // Selects the row of Action (as a click does).
    void SelectAction(const QAction* Action);

    // The composing rules of the gesture edit.
    void InputArrow(const QString& Arrow);
    void InputUndo();
    void InputClick(const QString& Name);
    // 変更: sets the selected action's shortcut and gesture from the edits.
    void actionSetShortCutExecute();
    void actionResetExecute();

private:
    void FillTree();
    void PaintRow(QTreeWidgetItem* Row);
    void vtShortCutsChange();
    TActionItem* SelectedItem() const;
    void UpdateButtons();

    TShortCutManager* FManager = nullptr;
    std::vector<TActionList> FLists;
    bool FDone = false;
};

// Opens the editor on the window's table; after 完了 with changes the table is written to
// ShortCut.ini and applied (a write error is shown). The editor's settings live in the
// section "ShortCutEditor" of the options. Run as in EditShortCuts.
void ShowShortcutEditor(TformMain& Main, const std::function<int(QDialog&)>& Run = {});
