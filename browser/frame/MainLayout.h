#pragma once
// The window's arrangement kept in section "Main" of the options and in a few option groups:
// the side bar (shown, hidden or filling the client area, its width, side, active page and tab
// strip), its splitter, the headline and browser areas and their splitter, the main-menu bar,
// the tab strip's width and line mode, the current search engine and the side bar's toggles.
// The restore replays the layout commands, so it ends in the states a user reaches with them.
// The side of the side bar is kept in "Splitter1.AlignRight".

#include <QString>
#include <functional>

class TIniTree;
class TMainPanels;
class TSideBar;
class TWendlarixOptions;
class TformMain;

// The keys read and written back as they were: the splitter of the main area has no collapse
// button here, and a saved browser-area sheet that this window does not have.
struct TKeptLayout {
    int ControlsActivePageIndex = 0;
    bool Splitter2Minimized = false;
    int Splitter2RestorePos = 260;
};

class TMainLayout {
public:
    TMainLayout(TformMain& Main, TSideBar& SideBar, TMainPanels& Panels) : FMain(Main), FSideBar(SideBar), FPanels(Panels) {}

    // Runs a layout command by name; by default the window's command of that name.
    std::function<void(const QString& Name)> RunCommand;

    // An absent options object changes nothing.
    void RestoreLayout(TWendlarixOptions* Options);
    void SaveLayout(TWendlarixOptions* Options);
    const TKeptLayout& Kept() const { return FKept; }

private:
    void Run(const char* Name);
    void RestoreSideBar(TIniTree* T);
    void RestorePanels(TIniTree* T);
    void RestoreOthers(TWendlarixOptions* Options);

    TformMain& FMain;
    TSideBar& FSideBar;
    TMainPanels& FPanels;
    TKeptLayout FKept;
};
