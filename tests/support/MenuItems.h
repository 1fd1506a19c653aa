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

// What a caption shows: "&&" is one "&", a single "&" marks the next character and is not
// shown. Mnemonic gets the marked characters, in order.
inline QString ShownCaption(const QString& Caption, QString* Mnemonics = nullptr)
{
    QString R;
    for (qsizetype I = 0; I < Caption.size(); ++I) {
        if (Caption[I] != u'&') {
            R += Caption[I];
            continue;
        }
        if (++I >= Caption.size())
            break;
        if (Caption[I] != u'&' && Mnemonics)
            *Mnemonics += Caption[I];
        R += Caption[I];
    }
    return R;
}
