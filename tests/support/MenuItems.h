#pragma once
// Looking into menus that the menu creators filled: the items of a menu or bar by their text.

#include "bookmarks/MenuCreators.h"

#include <QStringList>
#include <QWidget>

// The first item of W showing Text, absent when none does.
inline TTBCustomItem* FindItem(const QWidget* W, const QString& Text)
{
    for (QAction* A : W->actions())
        if (A->text() == Text)
            return qobject_cast<TTBCustomItem*>(A);
    return nullptr;
}

// The texts W shows, in order.
inline QStringList ItemTexts(const QWidget* W)
{
    QStringList L;
    for (const QAction* A : W->actions())
        L << A->text();
    return L;
}
