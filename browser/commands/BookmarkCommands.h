#pragma once
// The window's commands that reach the bookmark editor.

class TCommandHandlers;
class TformMain;

void RegisterBookmarkCommands(TCommandHandlers& Table, TformMain& Main);
