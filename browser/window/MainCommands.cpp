// The families of the window's commands, each registering its handlers from its own file.

#include "browser/window/Main.h"

#include "browser/commands/EditCommands.h"
#include "browser/commands/NavigationCommands.h"
#include "browser/commands/PageSearchCommands.h"
#include "browser/commands/PrintCommands.h"
#include "browser/commands/TabCommands.h"
#include "browser/commands/ViewCommands.h"
#include "browser/commands/WindowCommands.h"
#include "browser/frame/ToolbarLabels.h"

void TformMain::RegisterCommands()
{
    RegisterNavigationCommands(FCommandHandlers, *this);
    RegisterViewCommands(FCommandHandlers, *this);
    RegisterPrintCommands(FCommandHandlers, *this);
    RegisterToolbarLabelCommands(FCommandHandlers, *this);
    RegisterToolbarCommands(FCommandHandlers, *FToolbars);
    RegisterEditCommands(FCommandHandlers, *this);
    RegisterWindowCommands(FCommandHandlers, *this);
    RegisterTabCommands(FCommandHandlers, *this);
    RegisterPageSearchCommands(FCommandHandlers, *this);
}
