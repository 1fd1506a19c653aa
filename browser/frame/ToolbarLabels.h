#pragma once
// The labels in front of the address box, the search box and the link bar, shown and hidden
// together by the toolbar's label command.

class TCommandHandlers;
class TformMain;

// Registers the handler of actionToolbarShowLabel.
void RegisterToolbarLabelCommands(TCommandHandlers& Table, TformMain& Main);
// The three labels take the opposite of the link-bar label's visibility; without a link-bar
// label they follow the command's checked state. Labels the window does not have are skipped.
void actionToolbarShowLabelExecute(TformMain& Main);
