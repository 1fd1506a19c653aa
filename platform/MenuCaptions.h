#pragma once
// Captions of menu items, tool buttons and toggles made from outside text (a bookmark title, a
// file name, a user's name for a toolbar): every "&" is doubled, so it shows as itself and
// marks no access key.

#include <QString>

inline QString MenuCaption(const QString& Text)
{
    return QString(Text).replace(u'&', QStringLiteral("&&"));
}
