#include "browser/input/InputCommands.h"

#include "browser/commands/CommandHandlers.h"
#include "browser/input/ShortCutEditor.h"
#include "browser/window/Main.h"

void RegisterInputCommands(TCommandHandlers& Table, TformMain& Main)
{
    Table.Add(QStringLiteral("actionSetupAction"), [&Main](const TCommandInvocation&) { ShowShortcutEditor(Main); });
}
