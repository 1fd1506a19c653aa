#pragma once
// The address-bar menu: commands that take the address box's text, read from
// AddressBarMenu.ini. A line is trimmed; empty lines and lines beginning with "#" or "/" are
// skipped, "-" is a separator, "[" opens a submenu captioned with the rest of the line and "]"
// closes it (a "]" with no submenu open is ignored), any other line is "caption | command".
// The caption may begin with ">" (the default command, run by Ctrl+Enter) and then "$" or "!"
// (a browser command opens in the active page). The command is "wendlarix:NAME" (a built-in:
// Go, SearchEngine, SearchPage, Hilight, SearchFavorites, Reload; an unknown name is Go),
// "application:PROGRAM ARGUMENTS" or else an address template. Templates take {URL} (the
// address text), {EXE_DIR} (the program folder) and {INI_DIR} (the data folder), both with "/".

#include <QByteArray>
#include <QMetaType>
#include <QString>
#include <QStringList>
#include <vector>

class QAction;
class QMenu;

enum TAddressbarMenuCommandKind { akNone = 0, akBrowser = 1, akApplication = 2, akWendlarix = 3 };
enum TAddressbarBuiltin { abGo, abSearchEngine, abSearchPage, abHilight, abSearchFavorites, abReload };

// An item's command, held by value in its menu item's data, so it lives and goes with the item.
struct TAddressbarMenuCommand {
    TAddressbarMenuCommandKind Kind = akNone;
    bool Default = false;
    // The template (browser, application) as written after the kind's prefix.
    QString Text;
    // The "!" and "$" signs of a browser command.
    bool Bang = false;
    bool Dollar = false;
    TAddressbarBuiltin Builtin = abGo;
};
Q_DECLARE_METATYPE(TAddressbarMenuCommand)

struct TAddressMenuEntry {
    enum TType { etItem, etSeparator, etSubmenu } Type = etItem;
    QString Caption;
    // The whole command text of an item.
    QString Hint;
    TAddressbarMenuCommand Command;
    std::vector<TAddressMenuEntry> Children;
};

// Submenus nest at most this deep (deeper "[" lines add their items to the deepest one), and a
// file gives at most this many entries; the rest is left out.
constexpr int AddressMenuMaxDepth = 16;
constexpr int AddressMenuMaxEntries = 4096;

// The entries of a file's bytes (with a byte-order mark as it says, else UTF-8 when valid, else
// code page 932).
std::vector<TAddressMenuEntry> ParseAddressBarMenu(const QByteArray& Bytes);
// One line's entry as the reader makes it (items only: no separator or bracket lines).
TAddressMenuEntry ParseAddressMenuItem(const QString& Line);

// Appends the entries to Menu; each item carries its command.
void BuildAddressBarMenu(QMenu* Menu, const std::vector<TAddressMenuEntry>& Entries);
// The command of an item of the menu; absent for other items.
const TAddressbarMenuCommand* CommandOfItem(const QAction* Item, TAddressbarMenuCommand& Store);
// The first item, depth first in menu order, whose command is the default; absent when none.
QAction* FindDefaultCommand(const QMenu* Menu);
// Whether Menu holds any item at all.
bool HasAddressMenuItems(const QMenu* Menu);

// The folders the templates name, each ending in "/".
struct TAddressMenuFolders {
    QString ExeDir;
    QString IniDir;
};
// An address template with {URL}, then {EXE_DIR}, then {INI_DIR} replaced (exact case).
QString ComposeAddressTemplate(const QString& Template, const QString& Address, const TAddressMenuFolders& Folders);
// What an application command starts: the template is split into words first (blanks and tabs
// outside double quotes), then the macros are replaced inside each word, so the address text is
// always part of one argument and never adds one. The program is the first word, in which
// {URL} is not replaced: the address never names the program.
struct TAddressMenuProgram {
    QString Program;
    QStringList Arguments;
};
TAddressMenuProgram ComposeApplicationCommand(const QString& Template, const QString& Address,
                                              const TAddressMenuFolders& Folders);
