#pragma once
// The labels in front of the address box, the search box and the link bar, shown and hidden
// together by the toolbar's label command. A label stands in a toolbar: it is shown and hidden
// through the toolbar's action that holds it.

class TCommandHandlers;
class TformMain;

// Registers the handler of actionToolbarShowLabel.
void RegisterToolbarLabelCommands(TCommandHandlers& Table, TformMain& Main);
// The three labels take the opposite of the link-bar label's visibility; without a link-bar
// label they follow the command's checked state. Labels the window does not have are skipped.
void actionToolbarShowLabelExecute(TformMain& Main);
// Whether the link-bar label shows (the command's tick); without one, the command's own tick.
bool LinkBarLabelShown(const TformMain& Main);
