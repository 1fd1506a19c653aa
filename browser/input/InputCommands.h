#pragma once
// The commands that open the shortcut and gesture editor and the extended context menu.

class TCommandHandlers;
class TformMain;

void RegisterInputCommands(TCommandHandlers& Table, TformMain& Main);
