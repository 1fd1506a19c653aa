/*
 * Builds a menu of checkable column items from a tree's header and applies each click to that
 * header at once. BuildItems keeps the tree in FTree, which Toggle and ExecuteColumnEditor use
 * later, so the tree must outlive the menu's use of it. The two callbacks let the owner alter
 * items while they are built and hear of changes made by clicks.
 */
#include "controls/VTHeaderPopup.h"

#include "controls/VTHeaderColumnEditor.h"

#include <QHeaderView>
#include <QTreeView>

TVTHeaderPopupMenu::TVTHeaderPopupMenu(QWidget* Parent) : QMenu(Parent) {}

void TVTHeaderPopupMenu::DoAddHeaderPopupItem(int Column, int& Cmd)
{
    Cmd = apNormal;
    if (OnAddHeaderPopupItem)
        OnAddHeaderPopupItem(FTree, Column, Cmd);
}

void TVTHeaderPopupMenu::DoColumnChange(int Column, bool Visible)
{
    if (OnColumnChange)
        OnColumnChange(FTree, Column, Visible);
}

void TVTHeaderPopupMenu::BuildItems(QTreeView* Tree)
{
    FTree = Tree;
    clear();
    if (!Tree || !Tree->model())
        return;
    QHeaderView* H = Tree->header();
    QAbstractItemModel* M = Tree->model();
    int VisibleCount = 0;
    QAction* LastVisible = nullptr;
    const int N = std::min(H->count(), MaxListedColumns);
    for (int I = 0; I < N; ++I) {
        // If column 2 is displayed first, I = 0 lists column 2, or column 0 with poOriginalOrder.
        const int Column = Options & poOriginalOrder ? I : H->logicalIndex(I);
        const bool Visible = !H->isSectionHidden(Column);
        // Counted before the callback is asked, so a visible column it leaves out of the menu
        // still counts: with two visible and one left out, the other can still be hidden.
        if (Visible)
            ++VisibleCount;
        int Cmd = apNormal;
        DoAddHeaderPopupItem(Column, Cmd);
        if (Cmd == apHidden)
            continue;
        QAction* A = addAction(M->headerData(Column, Qt::Horizontal).toString());
        A->setData(Column);
        A->setToolTip(M->headerData(Column, Qt::Horizontal, Qt::ToolTipRole).toString());
        A->setIcon(M->headerData(Column, Qt::Horizontal, Qt::DecorationRole).value<QIcon>());
        A->setCheckable(true);
        A->setChecked(Visible);
        if (Cmd == apDisabled)
            A->setEnabled(false);
        else if (Visible)
            LastVisible = A;
        connect(A, &QAction::triggered, this, [this, A] { Toggle(A); });
    }
    addSeparator();
    QAction* Editor = addAction(QStringLiteral("カラムエディタ..."));
    connect(Editor, &QAction::triggered, this, [this] { ExecuteColumnEditor(); });
    if (VisibleCount == 1 && LastVisible && !(Options & poAllowHideAll))
        LastVisible->setEnabled(false);
}

void TVTHeaderPopupMenu::Popup(QTreeView* Tree, const QPoint& Pos)
{
    BuildItems(Tree);
    popup(Pos);
}

void TVTHeaderPopupMenu::Toggle(QAction* Item)
{
    if (!FTree)
        return;
    const int Column = Item->data().toInt();
    // The action is already toggled: its new state is the column's.
    const bool Visible = Item->isChecked();
    // The header changes first, so OnColumnChange finds it in its new state.
    FTree->header()->setSectionHidden(Column, !Visible);
    DoColumnChange(Column, Visible);
}

bool TVTHeaderPopupMenu::ExecuteColumnEditor()
{
    if (!FTree)
        return false;
    TformHeaderColumnEditor Form(this);
    const QString Caption = QStringLiteral("カラムエディタ...");
    // Cuts the three dots off the menu text for the window title.
    Form.setWindowTitle(Caption.left(Caption.size() - 3));
    return Form.Execute(FTree, MainColumn);
}
