// The families of the window's commands, each registering its handlers from its own file.

#include "browser/window/Main.h"

#include "browser/address/MainAddressBar.h"
#include "browser/commands/EditCommands.h"
#include "browser/commands/LayoutCommands.h"
#include "browser/commands/FormDataCommands.h"
#include "browser/commands/GroupCommands.h"
#include "browser/commands/LinkTextCommands.h"
#include "browser/commands/NavigationCommands.h"
#include "browser/commands/OptionCommands.h"
#include "browser/commands/PageSearchCommands.h"
#include "browser/commands/PrintCommands.h"
#include "browser/commands/SecurityCommands.h"
#include "browser/commands/SetupCommands.h"
#include "browser/commands/TabCommands.h"
#include "browser/commands/ViewCommands.h"
#include "browser/commands/WindowCommands.h"
#include "browser/dialogs/DialogCommands.h"
#include "browser/frame/ToolbarLabels.h"
#include "browser/input/InputCommands.h"

// Fills the window's single handler table, FCommandHandlers, by passing it to one registrar per
// command family in turn. Nearly all of them also receive the window itself, so a handler can
// reach the window's other parts through it. A family left out of this list adds nothing to the
// table here.
void TformMain::RegisterCommands()
{
    // The calls follow one another without a guard: an exception from one leaves the families
    // after it unregistered, unlike the steps of FormCreate, which each run on their own.
    RegisterNavigationCommands(FCommandHandlers, *this);
    RegisterViewCommands(FCommandHandlers, *this);
    RegisterPrintCommands(FCommandHandlers, *this);
    RegisterToolbarLabelCommands(FCommandHandlers, *this);
    // This family works on the toolbars object instead of the window; FToolbars is dereferenced
    // here, so it must be set before RegisterCommands runs.
    RegisterToolbarCommands(FCommandHandlers, *FToolbars);
    RegisterEditCommands(FCommandHandlers, *this);
    RegisterWindowCommands(FCommandHandlers, *this);
    RegisterTabCommands(FCommandHandlers, *this);
    RegisterLayoutCommands(FCommandHandlers, *this);
    RegisterSecurityCommands(FCommandHandlers, *this);
    RegisterDialogCommands(FCommandHandlers, *this);
    RegisterAddressCommands(FCommandHandlers, *this);
    RegisterOptionCommands(FCommandHandlers, *this);
    RegisterGroupCommands(FCommandHandlers, *this);
    RegisterLinkTextCommands(FCommandHandlers, *this);
    RegisterSetupCommands(FCommandHandlers, *this);
    RegisterFormDataCommands(FCommandHandlers, *this);
    RegisterInputCommands(FCommandHandlers, *this);
    RegisterPageSearchCommands(FCommandHandlers, *this);
}
