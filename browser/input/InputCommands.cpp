/*
 * Ties two command names to the functions that carry them out.
 */
#include "browser/input/InputCommands.h"

#include "browser/commands/CommandHandlers.h"
#include "browser/input/ExtendedContextMenu.h"
#include "browser/input/ShortCutEditor.h"
#include "browser/window/Main.h"

#include <QCursor>

void RegisterInputCommands(TCommandHandlers& Table, TformMain& Main)
{
    Table.Add(QStringLiteral("actionSetupAction"), [&Main](const TCommandInvocation&) { ShowShortcutEditor(Main); });
    // The cursor is read when the command runs, so the menu opens where the mouse is then.
    Table.Add(QStringLiteral("actionExtendedMenuPopup"),
              [&Main](const TCommandInvocation&) { PopupExtendedContextMenu(Main, QCursor::pos()); });
}
