#pragma once
// The command that opens the shortcut and gesture editor.

class TCommandHandlers;
class TformMain;

void RegisterInputCommands(TCommandHandlers& Table, TformMain& Main);
