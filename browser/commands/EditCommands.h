#pragma once
// The edit commands: copy, cut, paste, select all and undo on whatever has the keyboard focus (a
// page, the address or search box, a tree view). Each goes to that control by its own operation;
// nothing is typed into the system's input, so no other window can receive it.

class QWidget;
class TCommandHandlers;
class TformMain;

enum class TEditOperation { Copy, Cut, Paste, SelectAll, Undo };

// Runs Operation on Target: a page (or a widget inside one) by the page's own action, a line
// edit, an editable combo box or a text edit by its slot (select all also on an item view), any
// other widget by the operation's key chord sent to it alone. Nothing for a nil target.
void RunEditOperation(QWidget* Target, TEditOperation Operation);

void RegisterEditCommands(TCommandHandlers& Table, TformMain& Main);
