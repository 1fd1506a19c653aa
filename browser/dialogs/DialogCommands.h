#pragma once
// The commands that open the settings dialogs: the options dialog, the popup-menu customizer, link
// import, the about box and the bug-report template. Each runs its dialog with the window as owner, then
// stores what the dialog changed.

class TCommandHandlers;
class TformMain;

void RegisterDialogCommands(TCommandHandlers& Table, TformMain& Main);
// Gives the window's command families, security commands and status panels their dialogs:
// options, popup menus, link import, about, bug report, script language, folders, group
// registration, tool settings and adding bookmarks; the privacy deletion, the proxy choice and
// the page-security drop-down of a security panel.
void ConnectWindowDialogs(TformMain& Main);

// The options command: the dialog on a copy of the live options, opened on the page shown last;
// on OK the copy becomes the live options and the options file is written.
void actionSetupOptionExecute(TformMain& Main);
// The popup-menu customizer over the window's editable menus and its customizable commands.
void actionSetupPopupMenuExecute(TformMain& Main);
