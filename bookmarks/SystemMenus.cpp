#include "bookmarks/SystemMenus.h"

#include <QAction>
#include <QMenu>
#include <QWidget>

TSystemMenu::TSystemMenu(QWidget* Owner) : QObject(Owner), FOwner(Owner) {}

TSystemMenu::~TSystemMenu()
{
    RemoveItems();
}

void TSystemMenu::SetPopupMenu(QMenu* Value)
{
    if (Value == FPopupMenu)
        return;
    RemoveItems();
    FPopupMenu = Value;
    if (FLoaded)
        UpdateSystemMenu();
}

void TSystemMenu::SetPosition(int Value)
{
    if (Value == FPosition)
        return;
    FPosition = Value;
    if (FLoaded)
        UpdateSystemMenu();
}

void TSystemMenu::SetSystemMenu(QMenu* Value)
{
    if (Value == FSystemMenu)
        return;
    RemoveItems();
    FSystemMenu = Value;
    if (FLoaded)
        UpdateSystemMenu();
}

void TSystemMenu::Loaded()
{
    FLoaded = true;
    UpdateSystemMenu();
}

void TSystemMenu::RemoveItems()
{
    for (const QPointer<QAction>& A : FInserted) {
        if (!A)
            continue;
        if (FSystemMenu)
            FSystemMenu->removeAction(A);
        if (FOwner)
            FOwner->removeAction(A);
    }
    FInserted.clear();
}

void TSystemMenu::UpdateSystemMenu()
{
    RemoveItems();
    if (!FPopupMenu)
        return;
    int I = 0;
    for (QAction* A : FPopupMenu->actions()) {
        if (!A->isVisible())
            continue;
        if (FSystemMenu) {
            const QList<QAction*> Present = FSystemMenu->actions();
            QAction* Before = FPosition >= 0 ? Present.value(FPosition + I, nullptr) : nullptr;
            FSystemMenu->insertAction(Before, A);
        }
        if (FOwner)
            FOwner->addAction(A);
        FInserted << A;
        ++I;
    }
}
