#pragma once
// The context menu of a tree view's header: one checkable item per column (at most twelve, in
// display order unless poOriginalOrder), a click toggles the column's visibility, then a
// separator and "カラムエディタ..." that opens the column editor. The last visible column cannot
// be hidden from the menu unless poAllowHideAll. The items are rebuilt at every popup.

#include <QFlags>
#include <QMenu>

#include <functional>

class QTreeView;

enum TVTHeaderPopupOption { poOriginalOrder = 0x1, poAllowHideAll = 0x2 };
Q_DECLARE_FLAGS(TVTHeaderPopupOptions, TVTHeaderPopupOption)
Q_DECLARE_OPERATORS_FOR_FLAGS(TVTHeaderPopupOptions)

// Cmd of OnAddHeaderPopupItem.
enum : int { apNormal = 0, apDisabled = 1, apHidden = 2 };

class TVTHeaderPopupMenu : public QMenu {
    Q_OBJECT
public:
    static constexpr int MaxListedColumns = 12;

    explicit TVTHeaderPopupMenu(QWidget* Parent = nullptr);

    std::function<void(QTreeView* Sender, int Column, int& Cmd)> OnAddHeaderPopupItem;
    std::function<void(QTreeView* Sender, int Column, bool Visible)> OnColumnChange;
    TVTHeaderPopupOptions Options;
    // The tree's main column (the one that cannot be hidden in the editor).
    int MainColumn = 0;

    // Rebuilds the items for Tree.
    void BuildItems(QTreeView* Tree);
    // Rebuilds the items and shows the menu at Pos (global).
    void Popup(QTreeView* Tree, const QPoint& Pos);
    // Opens the column editor for the tree of the last popup; true when closed with OK.
    bool ExecuteColumnEditor();

protected:
    virtual void DoAddHeaderPopupItem(int Column, int& Cmd);
    virtual void DoColumnChange(int Column, bool Visible);

private:
    void Toggle(QAction* Item);
    QTreeView* FTree = nullptr;
};
