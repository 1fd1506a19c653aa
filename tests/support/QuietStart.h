#pragma once
// The profile of a window under test: the question of the first start whether to become the
// desktop's default browser is off, as for a user who answered it once, so a test's window
// comes up without a box of its own. A test of the question turns it on.

#include "browser/window/Main.h"
#include "settings/OptionIndexes.h"
#include "settings/WendlarixOptions.h"

#include <memory>

inline void KeepStartQuiet(TformMain& Main)
{
    if (TWendlarixOptions* O = Main.MainOptions())
        O->General->SetBoolean(OptionIndex::General::AskDefaultBrowser, false);
}

inline std::unique_ptr<TformMain> KeepStartQuiet(std::unique_ptr<TformMain> Main)
{
    KeepStartQuiet(*Main);
    return Main;
}
