// The families of the window's commands, each registering its handlers from its own file.

#include "browser/window/Main.h"

void TformMain::RegisterCommands()
{
    RegisterToolbarCommands(FCommandHandlers, *FToolbars);
}
