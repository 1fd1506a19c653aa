#pragma once
// The text of a shortcut key in the shortcut files and the editor: the class library's menu
// shortcut text (bookmarks/SearchEngines.h: "Shift+Ctrl+Alt+" order, "BkSp", "Enter", "Esc",
// "Ins", "Del", "PgUp" ...), and for a key outside that table Qt's portable name of the key
// ("Shift+Ctrl+[", "Ctrl+Bar" for the field separator). Reading takes both, and Qt's portable
// text as a whole ("Ctrl+Shift+G", "Backspace", "Return"), so hand-written files and the
// command table's texts read alike.

#include <QKeySequence>
#include <QString>

class QAction;
class QKeyEvent;

// Empty for no shortcut; only the first key of a sequence is written.
QString ShortCutFileText(const QKeySequence& ShortCut);
// No shortcut (an empty sequence) for an empty or unreadable text.
QKeySequence ShortCutFromFileText(const QString& Text);

// The shortcut a key press stands for, as the commands carry it: the keypad flag dropped, Enter
// read as Return and Backtab as Tab (Shift stays). Empty for a key Qt cannot name (key 0, sent
// for a key code with no key symbol and during text input; Key_unknown).
QKeySequence PressedShortCut(const QKeyEvent& Key);
// Whether Command's shortcut is Pressed. A command without a shortcut has no key: an empty
// sequence matches nothing.
bool IsShortCutOf(const QAction* Command, const QKeySequence& Pressed);
