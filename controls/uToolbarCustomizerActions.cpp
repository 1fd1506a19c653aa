// The customizer's actions and drops: every change goes to the live toolbars at once and marks
// the dialog modified.
#include "controls/uToolbarCustomizer.h"

#include "RUV/RuvStrings.h"

#include <QAction>
#include <QComboBox>
#include <QListView>
#include <QMainWindow>
#include <QMessageBox>
#include <QScrollBar>
#include <QToolBar>

// Turns the dialog's buttons and drops into edits of the live toolbars. A handler checks the
// selected row, changes the toolbar or its actions, refreshes the affected lists, restores a
// selection where one is wanted, and then calls SetModified. That call comes after the refresh and
// selection because it runs UpdateActions, which derives the enabled states from the selected rows
// and the current toolbar's action count. A command node's Item pointer links both lists: non-null
// means the command is already placed, so it has to be cleared before its action is deleted.
void TformToolbarCustomizer::SetModified()
{
    FModified = true;
    UpdateActions();
}

// Row numbers are -1 when nothing is selected, which the comparisons rely on. With 3 items, row 0
// can only go down and row 2 only up, since 2 + 1 is not below 3.
void TformToolbarCustomizer::UpdateActions()
{
    const int Command = SelectedCommandRow();
    const int Item = SelectedToolbarRow();
    const int ItemCount = FCurrentToolbar ? int(FCurrentToolbar->actions().size()) : 0;
    actionAdd->setEnabled(FCurrentToolbar && Command >= 0 && Command < FCommandList->Count()
                          && !FCommandList->Items(Command)->Item);
    actionDelete->setEnabled(Item >= 0);
    actionUp->setEnabled(Item > 0);
    actionDown->setEnabled(Item >= 0 && Item + 1 < ItemCount);
    actionSeparatorAdd->setEnabled(FCurrentToolbar != nullptr);
    actionOK->setEnabled(FModified);
    // The first chooser entry can be neither deleted nor renamed; an index of -1, no entry, is
    // excluded by the same test.
    const bool NotFirst = comboToolbars->currentIndex() > 0;
    actionToolbarDelete->setEnabled(NotFirst);
    actionToolbarRename->setEnabled(NotFirst);
}

void TformToolbarCustomizer::InsertItem(QAction* Item, int Index)
{
    const int Count = int(FCurrentToolbar->actions().size());
    // Both "no selection" (-1) and an index past the end mean append: with 4 items, -1 and 7
    // become 4, while 2 stays 2 and pushes the old row 2 down.
    if (Index < 0 || Index > Count)
        Index = Count;
    // Updates are held back during the insertion so that the toolbar does not repaint halfway
    // through it.
    FCurrentToolbar->setUpdatesEnabled(false);
    InsertToolbarItem(FCurrentToolbar, Index, Item);
    FCurrentToolbar->setUpdatesEnabled(true);
    RefreshToolbar();
    SelectToolbarRow(Index);
}

void TformToolbarCustomizer::actionAddExecute()
{
    const int Row = SelectedCommandRow();
    // Repeats the test of UpdateActions, because a handler can also be called directly without
    // going through the enabled action.
    if (!FCurrentToolbar || Row < 0 || Row >= FCommandList->Count() || FCommandList->Items(Row)->Item)
        return;
    QAction* Item = CreateToolbarItem(FOwner, FCommandList->Items(Row), comboLayout->currentIndex());
    // The new item goes in front of the selected toolbar row, or at the end when none is selected.
    InsertItem(Item, SelectedToolbarRow());
    RefreshCommands();
    SelectCommandRow(Row);
    SetModified();
}

void TformToolbarCustomizer::actionSeparatorAddExecute()
{
    if (!FCurrentToolbar)
        return;
    auto* Separator = new QAction(FOwner);
    Separator->setSeparator(true);
    InsertItem(Separator, SelectedToolbarRow());
    SetModified();
}

void TformToolbarCustomizer::actionDeleteExecute()
{
    const int Row = SelectedToolbarRow();
    if (!FCurrentToolbar || Row < 0 || Row >= FCurrentToolbar->actions().size())
        return;
    QAction* Item = FCurrentToolbar->actions().at(Row);
    // Separators stand for no command, so there is no node to release for them. For other items
    // the node is released first; otherwise it would keep a dangling pointer and its command would
    // stay struck out and unavailable.
    if (!Item->isSeparator())
        if (TTBItemNode* Node = NodeOfItem(Item))
            Node->Item = nullptr;
    // Destroying a QAction also takes it off the widgets it was added to, so no separate removal
    // from the toolbar is needed.
    delete Item;
    RefreshToolbar();
    RefreshCommands();
    SetModified();
}

void TformToolbarCustomizer::actionUpExecute()
{
    const int Row = SelectedToolbarRow();
    // Covers both no selection (-1) and the first row, which has nowhere to go.
    if (!FCurrentToolbar || Row <= 0)
        return;
    MoveToolbarItem(FCurrentToolbar, Row, Row - 1);
    RefreshToolbar();
    SelectToolbarRow(Row - 1);
    SetModified();
}

void TformToolbarCustomizer::actionDownExecute()
{
    const int Row = SelectedToolbarRow();
    if (!FCurrentToolbar || Row < 0 || Row + 1 >= FCurrentToolbar->actions().size())
        return;
    MoveToolbarItem(FCurrentToolbar, Row, Row + 1);
    RefreshToolbar();
    SelectToolbarRow(Row + 1);
    SetModified();
}

void TformToolbarCustomizer::comboLayoutChange()
{
    if (!FCurrentToolbar)
        return;
    // The combo index is itself the layout value; the same index is passed to CreateToolbarItem
    // when a command is added.
    SetToolbarLayout(FCurrentToolbar, comboLayout->currentIndex());
    SetModified();
}

void TformToolbarCustomizer::actionToolbarAddExecute()
{
    QString Name = QStringLiteral("Custom");
    if (!InputName(QStringLiteral("ツールバーの追加"), Name))
        return;
    Name = TrimBlanks(Name);
    if (Name.isEmpty())
        Name = QStringLiteral("Custom");
    auto* Toolbar = new QToolBar(Name, FOwner);
    SetToolbarTag(Toolbar, 1);
    Qt::ToolBarArea Area = Qt::TopToolBarArea;
    if (auto* Menu = qobject_cast<QToolBar*>(FMainMenu)) {
        Toolbar->setIconSize(Menu->iconSize());
        // The new toolbar joins the area where the menu toolbar is docked; the top area remains
        // the choice when the menu is not a toolbar or has no area.
        if (FOwner->toolBarArea(Menu) != Qt::NoToolBarArea)
            Area = FOwner->toolBarArea(Menu);
    }
    // Needs a non-empty list: the dialog runs over at least one toolbar, and the first chooser
    // entry cannot be deleted.
    Toolbar->setContextMenuPolicy(FToolbars.front()->contextMenuPolicy());
    FOwner->addToolBar(Area, Toolbar);
    Toolbar->show();
    if (OnToolbarCreated)
        OnToolbarCreated(Toolbar);
    FToolbars.push_back(Toolbar);
    // Stored as QObject* because the delete and rename handlers read the data back as exactly that
    // type before casting it to QToolBar.
    comboToolbars->addItem(Name, QVariant::fromValue(static_cast<QObject*>(Toolbar)));
    comboToolbars->setCurrentIndex(comboToolbars->count() - 1);
    comboToolbarsChange();
    SetModified();
}

void TformToolbarCustomizer::actionToolbarDeleteExecute()
{
    const int Index = comboToolbars->currentIndex();
    if (Index <= 0)
        return;
    auto* Toolbar = qobject_cast<QToolBar*>(comboToolbars->itemData(Index).value<QObject*>());
    // Done before the deletes so that the dialog no longer shows a toolbar whose items are about
    // to disappear.
    ShowToolbar(nullptr);
    if (Toolbar) {
        // actions() returns a list by value, so deleting items inside the loop does not disturb
        // the iteration.
        for (QAction* Item : Toolbar->actions()) {
            if (TTBItemNode* Node = NodeOfItem(Item))
                Node->Item = nullptr;
            delete Item;
        }
        std::erase(FToolbars, Toolbar);
        delete Toolbar;
    }
    RefreshCommands();
    {
        // Signals are blocked while the entry is removed and the index set, so that the explicit
        // comboToolbarsChange below handles the switch once, with the chooser in its final state.
        // Deleting entry 2 of 3 leaves 2 entries and selects min(2, 1) = 1.
        const QSignalBlocker Block(comboToolbars);
        comboToolbars->removeItem(Index);
        comboToolbars->setCurrentIndex(std::min(Index, comboToolbars->count() - 1));
    }
    comboToolbarsChange();
    SetModified();
}

void TformToolbarCustomizer::actionToolbarRenameExecute()
{
    const int Index = comboToolbars->currentIndex();
    auto* Toolbar = qobject_cast<QToolBar*>(comboToolbars->itemData(Index).value<QObject*>());
    if (Index <= 0 || !Toolbar)
        return;
    QString Name = Toolbar->windowTitle();
    if (!InputName(QStringLiteral("名前の変更"), Name))
        return;
    Name = TrimBlanks(Name);
    // A blank name leaves the old title in place, unlike adding, which falls back to "Custom".
    if (Name.isEmpty())
        return;
    Toolbar->setWindowTitle(Name);
    comboToolbars->setItemText(Index, Name);
    SetModified();
}

void TformToolbarCustomizer::ShowDropError(const QString& Message)
{
    if (ShowError)
        ShowError(Message);
    else
        QMessageBox::critical(this, QStringLiteral("error"), Message);
}

// Exceptions are turned into a message here and do not leave the drop; an exception or a refused
// drop also skips SetModified.
void TformToolbarCustomizer::DropOnToolbar(QListView* From, int TargetIndex)
{
    try {
        if (!FCurrentToolbar)
            return;
        const int Count = int(FCurrentToolbar->actions().size());
        const int Target = TargetIndex < 0 || TargetIndex > Count ? Count : TargetIndex;
        if (From == vtCurrentToolbar) {
            const int Row = SelectedToolbarRow();
            if (Row < 0)
                return;
            // Removed first, then inserted at the target index.
            const int To = std::min(Target, Count - 1);
            // The end position is one less for a move than for an insertion, as the row itself is
            // taken out first: with 5 items, a drop at -1 gives target 5 and moves the row to 4.
            MoveToolbarItem(FCurrentToolbar, Row, To);
            RefreshToolbar();
            SelectToolbarRow(To);
        } else if (From == vtCommands) {
            const int Row = SelectedCommandRow();
            if (Row < 0 || Row >= FCommandList->Count() || FCommandList->Items(Row)->Item)
                return;
            InsertItem(CreateToolbarItem(FOwner, FCommandList->Items(Row), comboLayout->currentIndex()), Target);
            RefreshCommands();
        } else {
            return;
        }
        SetModified();
        vtCurrentToolbar->horizontalScrollBar()->setValue(0);
    } catch (const Exception& E) {
        ShowDropError(E.Message());
    } catch (const std::exception& E) {
        ShowDropError(QString::fromUtf8(E.what()));
    }
}

void TformToolbarCustomizer::DropOnCommands(QListView* From)
{
    // Dragging an item back to the commands equals deleting it, and relies on the dragged row
    // being the selected one. A drag that starts in the command list is ignored.
    if (From == vtCurrentToolbar)
        actionDeleteExecute();
}
