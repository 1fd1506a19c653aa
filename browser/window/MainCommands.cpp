// The families of the window's commands, each registering its handlers from its own file.

#include "browser/commands/EditCommands.h"
#include "browser/commands/TabCommands.h"
#include "browser/commands/WindowCommands.h"
#include "browser/window/Main.h"

void TformMain::RegisterCommands()
{
    RegisterEditCommands(FCommandHandlers, *this);
    RegisterWindowCommands(FCommandHandlers, *this);
    RegisterTabCommands(FCommandHandlers, *this);
}
