// The families of the window's commands, each registering its handlers from its own file.

#include "browser/window/Main.h"
#include "browser/frame/ToolbarLabels.h"

void TformMain::RegisterCommands()
{
    RegisterToolbarLabelCommands(FCommandHandlers, *this);
}
