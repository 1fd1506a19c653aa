#pragma once
// "ポップアップメニューのカスタマイズ": the editable popup menus as trees of items beside the list
// of the window's commands. Items move by drag and drop (before, after, into a parent), commands
// are dropped in from the list, items dropped onto the list are deleted; no drop nests an item
// deeper than a menu file holds. OK applies the trees to
// their menus and writes their files.

#include "browser/dialogs/PopupMenuTree.h"

#include <QDialog>
#include <QTreeWidget>

class QAction;
class QComboBox;
class QPushButton;
class QSplitter;
class TWendlarixOptions;

namespace PopupMenus {

// A command the list offers.
struct TCommandEntry {
    QAction* Action;
    QString Category;
    QString Hint;
    uint32_t Tag;
};

// One editable menu under edit.
struct TMenuItemTree {
    QString Title;
    QString FileName;
    QMenu* Menu = nullptr;
    TMenuItemNode Root;
};

// The two trees of the dialog; each answers drops as the dialog's rules say.
class TMenuItemsView : public QTreeWidget {
    Q_OBJECT
public:
    using QTreeWidget::QTreeWidget;
    std::function<bool(QTreeWidgetItem* Target, TMoveMode Mode, bool FromActions)> CanDrop;
    std::function<void(QTreeWidgetItem* Target, TMoveMode Mode, bool FromActions)> OnDrop;
    // Where a drop at Pos lands: the item under it and the mode; false outside any item.
    bool DropPlace(const QPoint& Pos, QTreeWidgetItem*& Target, TMoveMode& Mode) const;

protected:
    void dragEnterEvent(QDragEnterEvent* Event) override;
    void dragMoveEvent(QDragMoveEvent* Event) override;
    void dropEvent(QDropEvent* Event) override;
    QMimeData* mimeData(const QList<QTreeWidgetItem*>& Items) const override;
};

class TformPopupCustomizer : public QDialog {
    Q_OBJECT
public:
    explicit TformPopupCustomizer(QWidget* Owner = nullptr);
    // True for OK. The trees stay the caller's; the dialog edits them in place.
    bool Execute(std::vector<TMenuItemTree*> Trees, const std::vector<TCommandEntry>& Commands);
    void LoadSettings(TWendlarixOptions& Options);
    void SaveSettings(TWendlarixOptions& Options) const;

    // The tree shown, its node of a view row, the view row of a node.
    TMenuItemTree* Current() const;
    TMenuItemNode* NodeOf(QTreeWidgetItem* Item) const;
    QTreeWidgetItem* ItemOf(const TMenuItemNode* Node) const;
    // The command of a row of the command list; nil for a category row.
    QAction* CommandOf(QTreeWidgetItem* Item) const;

    // The rules of the dialog's commands and drops, also run by tests.
    void actionAddSubmenuParentItemExecute();
    void actionAddSeparatorExecute();
    void actionDeleteItemExecute();
    // Moves the selected item to Target by Mode; false when refused.
    bool MoveSelected(TMenuItemNode* Target, TMoveMode Mode);
    // Inserts the command focused in the list at Target by Mode; false when refused.
    bool DropCommand(TMenuItemNode* Target, TMoveMode Mode);
    void SelectNode(const TMenuItemNode* Node);
    bool Changed() const { return FChanged; }
    // Asked when closing without OK after changes; true to close.
    std::function<bool(const QString& Text)> ConfirmDiscard;

    QComboBox* comboPopupMenus = nullptr;
    TMenuItemsView* vtMenuItems = nullptr;
    TMenuItemsView* vtActions = nullptr;
    QWidget* panelLeft = nullptr;
    QSplitter* Splitter = nullptr;
    QPushButton* btnOK = nullptr;
    QPushButton* btnCancel = nullptr;
    QAction* actionAddSubmenuParentItem = nullptr;
    QAction* actionAddSeparator = nullptr;
    QAction* actionDeleteItem = nullptr;

    void done(int Result) override;

private:
    void comboPopupMenusChange();
    void Rebuild();
    void FillActions(const std::vector<TCommandEntry>& Commands);
    void AddItems(QTreeWidgetItem* Parent, const TMenuItemNode& Node);
    TMenuItemNode* Selected() const;
    void MarkChanged() { FChanged = true; }

    std::vector<TMenuItemTree*> FTrees;
    bool FChanged = false;
};

// Column widths from "120, 80" into the view: a width that is no number keeps the column's, extra
// numbers are ignored.
void ApplyColumnWidths(QTreeWidget* View, const QString& Text);
QString ColumnWidthsText(const QTreeWidget* View);

// The customizer command: the editable menus of Window, the commands whose tag marks them as
// customizable; on OK the menus take the trees and their files are written into DataPath.
bool ShowPopupCustomizer(QWidget* Window, TWendlarixOptions& Options, const QString& DataPath,
                         const std::vector<TCommandEntry>& Commands);

}  // namespace PopupMenus
