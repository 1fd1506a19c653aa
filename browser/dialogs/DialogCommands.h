#pragma once
// The settings dialogs as the window reaches them: the options dialog behind the window's one
// options path (a copy edited, taken over and applied on OK), and the dialogs the command
// families, the security commands and the status panels open through their hooks.

class TCommandHandlers;
class TformMain;

void RegisterDialogCommands(TCommandHandlers& Table, TformMain& Main);
// Gives the window's command families, security commands and status panels their dialogs:
// options, popup menus, link import, about, bug report, script language, folders, group
// registration, tool settings and adding bookmarks; the privacy deletion, the proxy choice and
// the page-security drop-down of a security panel.
void ConnectWindowDialogs(TformMain& Main);

// The popup-menu customizer over the window's editable menus and its customizable commands.
void actionSetupPopupMenuExecute(TformMain& Main);
