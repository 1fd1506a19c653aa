#include "browser/input/ShortCutText.h"

#include "bookmarks/SearchEngines.h"

#include <QAction>
#include <QKeyEvent>
#include <QStringList>
#include <span>

namespace {

struct TKeyName {
    Qt::Key Key;
    const char16_t* Name;
};

// Keys the library's table leaves out that need a name of their own: the field separator of
// the table files is never written as itself. Other keys go by Qt's portable name.
constexpr TKeyName KeyNames[] = {
    {Qt::Key_Bar, u"Bar"},
};

// Names read besides the written ones.
constexpr TKeyName KeyAliases[] = {
    {Qt::Key_Backspace, u"Backspace"}, {Qt::Key_Return, u"Return"},    {Qt::Key_Enter, u"Enter"},
    {Qt::Key_Escape, u"Escape"},       {Qt::Key_PageUp, u"PageUp"},     {Qt::Key_PageDown, u"PageDown"},
    {Qt::Key_Insert, u"Insert"},       {Qt::Key_Delete, u"Delete"},
};

QString KeyName(Qt::Key Key)
{
    for (const TKeyName& N : KeyNames)
        if (N.Key == Key)
            return QString::fromUtf16(N.Name);
    return QKeySequence(Key).toString(QKeySequence::PortableText);
}

// Key 0 for a name that is no single key.
Qt::Key KeyOfName(const QString& Name)
{
    for (std::span<const TKeyName> Table : {std::span<const TKeyName>(KeyNames), std::span<const TKeyName>(KeyAliases)})
        for (const TKeyName& N : Table)
            if (Name.compare(QString::fromUtf16(N.Name), Qt::CaseInsensitive) == 0)
                return N.Key;
    if (Name.size() == 1 && Name[0].isLetter() && Name[0].unicode() < 0x80)
        return Qt::Key(Qt::Key_A + (Name[0].toUpper().unicode() - u'A'));
    const QKeySequence S = QKeySequence::fromString(Name, QKeySequence::PortableText);
    if (S.count() != 1 || S[0].keyboardModifiers() != Qt::NoModifier)
        return Qt::Key(0);
    const Qt::Key Key = S[0].key();
    // Only keys whose written name reads back as the same key.
    if (Key == Qt::Key_unknown || Key == Qt::Key_Bar || KeyName(Key).isEmpty() ||
        QKeySequence::fromString(KeyName(Key), QKeySequence::PortableText) != QKeySequence(Key))
        return Qt::Key(0);
    return Key;
}

}  // namespace

QString ShortCutFileText(const QKeySequence& ShortCut)
{
    if (ShortCut.isEmpty())
        return QString();
    const QString Library = ShortCutToText(ShortCut);
    if (!Library.isEmpty())
        return Library;
    const QKeyCombination C = ShortCut[0];
    const Qt::KeyboardModifiers M = C.keyboardModifiers();
    QString Text;
    if (M & Qt::ShiftModifier)
        Text += QStringLiteral("Shift+");
    if (M & Qt::ControlModifier)
        Text += QStringLiteral("Ctrl+");
    if (M & Qt::AltModifier)
        Text += QStringLiteral("Alt+");
    if (M & Qt::MetaModifier)
        Text += QStringLiteral("Meta+");
    return Text + KeyName(C.key());
}

QKeySequence ShortCutFromFileText(const QString& Text)
{
    const QString T = Text.trimmed();
    if (const QKeySequence Library = TextToShortCut(T); !Library.isEmpty())
        return Library;
    // Bounded: a key text is a few words; anything longer is no shortcut.
    if (T.isEmpty() || T.size() > 64)
        return QKeySequence();
    // "+" itself may be the key: "Ctrl++" names Ctrl and the plus key.
    QStringList Parts = T.split(u'+');
    QString Last = Parts.takeLast();
    if (Last.isEmpty() && !Parts.isEmpty() && Parts.last().isEmpty()) {
        Parts.removeLast();
        Last = QStringLiteral("+");
    }
    Qt::KeyboardModifiers Mods;
    for (const QString& Part : Parts) {
        const QString P = Part.trimmed();
        if (P.compare(u"Shift", Qt::CaseInsensitive) == 0)
            Mods |= Qt::ShiftModifier;
        else if (P.compare(u"Ctrl", Qt::CaseInsensitive) == 0)
            Mods |= Qt::ControlModifier;
        else if (P.compare(u"Alt", Qt::CaseInsensitive) == 0)
            Mods |= Qt::AltModifier;
        else if (P.compare(u"Meta", Qt::CaseInsensitive) == 0)
            Mods |= Qt::MetaModifier;
        else
            return QKeySequence();
    }
    const Qt::Key Key = KeyOfName(Last.trimmed());
    if (Key == Qt::Key(0))
        return QKeySequence();
    return QKeySequence(QKeyCombination(Mods, Key));
}

QKeySequence PressedShortCut(const QKeyEvent& Key)
{
    Qt::Key K = Qt::Key(Key.key());
    if (K == Qt::Key(0) || K == Qt::Key_unknown)
        return QKeySequence();
    if (K == Qt::Key_Enter)
        K = Qt::Key_Return;
    if (K == Qt::Key_Backtab)
        K = Qt::Key_Tab;
    return QKeySequence(QKeyCombination(Key.modifiers() & ~Qt::KeypadModifier, K));
}

bool IsShortCutOf(const QAction* Command, const QKeySequence& Pressed)
{
    return Command && !Pressed.isEmpty() && !Command->shortcut().isEmpty() && Command->shortcut() == Pressed;
}
