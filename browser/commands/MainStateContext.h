#pragma once
// The facts of the state rules as the main window has them. Parts of the frame the window does
// not have yet (side bar, headline view, security zones, the open-pages view) answer the fixed
// defaults of TCommandStateFacts.

#include "browser/commands/CommandStates.h"

class TformMain;

class TMainStateContext : public ICommandStateContext {
public:
    explicit TMainStateContext(TformMain& Window) : FWindow(Window) {}
    void ReadFacts(TCommandStateFacts& Facts) const override;

private:
    TformMain& FWindow;
};
