#pragma once
// Handing addresses to an outside browser, registering the program as the desktop's default
// browser, suspending the shortcut keys of a group of actions, and the number part of a Tag.

#include <QAction>
#include <QKeySequence>
#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

class QWidget;

// The MIME types and URL schemes the registration claims.
const QStringList& ShellVerbMimeTypes();
// The desktop id of a verb: "wendlarix.desktop" for "Wendlarix".
QString ShellVerbDesktopId(const QString& Verb);

// Only a valid http, https, ftp or file URL is handed to another program.
bool IsOutsideBrowserURL(const QString& URL);
// Shows a refusal of OpenURLWithBrowser; a message box unless replaced (tests record it).
extern std::function<void(QWidget* Wnd, const QString& Message)> OutsideBrowserMessage;
// BrowserPath empty: the desktop's default browser, unless that is this program itself. Otherwise
// BrowserPath is started with URL as its one argument (no shell). UseDDE is kept for callers: a
// running outside browser takes the address through its own instance hand-off. False when the
// URL was refused or could not be handed on.
bool OpenURLWithBrowser(QWidget* Wnd, const QString& URL, const QString& BrowserPath, bool UseDDE);

// There is no Internet Explorer here: empty.
QString GetIEPath();
// The program of a command line: its first item without one pair of enclosing quotes.
QString CommandProgramPath(const QString& Command);

// The Exec value of the desktop entry that starts ExePath with one address (%u), quoted by the
// desktop entry rules so that xdg-mime, GLib and KDE all find the program.
QString ShellVerbExecLine(const QString& ExePath);
// Writes $XDG_DATA_HOME/applications/<verb>.desktop starting ExePath with the address and makes
// it the default of every type of ShellVerbMimeTypes through xdg-mime. Only on an explicit call.
bool RegisterShellVerb(const QString& Verb, const QString& ExePath);
// A mimeapps.list text without Id in the lists of our types in its [Default Applications] and
// [Added Associations] groups; every other line stays as it was. Changed tells whether Id was there.
QString MimeAppsWithout(const QString& Text, const QString& Id, bool& Changed);
// Removes the defaults and associations that name exactly our desktop id, and our desktop file.
void UnregisterShellVerb(const QString& Verb);
// True when the default of x-scheme-handler/http is our desktop id (without regard to case).
bool IsDefaultShellVerb(const QString& Verb);
// The program's own registration, named like the application ("Wendlarix"), for the running
// program file: what the options page's 標準のブラウザに設定する and the question of the start do.
bool IsProgramDefaultBrowser();
bool RegisterProgramAsDefaultBrowser();
void UnregisterProgramAsDefaultBrowser();

struct TShortCutEntry {
    QPointer<QAction> Action;
    QKeySequence ShortCut;
};
using TShortCutList = std::vector<TShortCutEntry>;
// Saves and clears the shortcuts of the actions that have one.
void SuspendShortCuts(const QList<QAction*>& Actions, TShortCutList& SaveList);
// Gives the saved shortcuts back and empties SaveList.
void RestoreShortCuts(TShortCutList& SaveList);

// The low 28 bits of a Tag.
inline int32_t GetTagValue(int32_t Tag)
{
    return Tag & 0x0FFFFFFF;
}
