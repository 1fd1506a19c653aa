#pragma once
// The window's arrangement kept in section "Main" of the options: the side bar (shown, hidden
// or filling the client area, its width, side, active page and tab strip), its splitter, and
// the keys of the panels this window does not have (control and headline panels, their
// splitter, the main-menu flag), which are kept as they were read so a save gives them back.
// The side of the side bar is kept in "Splitter1.AlignRight".

#include <QString>

class TIniTree;
class TSideBar;
class TWendlarixOptions;

struct TKeptLayout {
    bool MainMenuVisible = true;
    int ControlsActivePageIndex = 0;
    int Splitter2Tag = 280;
    int PanelControlsTag = 0;
    int PanelHeadlineTag = 0;
    bool PanelHeadlineVisible = true;
    bool PanelControlsVisible = true;
    bool VerticalStyle = false;
    bool Splitter2Minimized = false;
    int Splitter2RestorePos = 260;
};

class TMainLayout {
public:
    explicit TMainLayout(TSideBar& SideBar) : FSideBar(SideBar) {}

    // Sets the side bar's states through its state functions, in the order the layout commands
    // would reach them; an absent options object changes nothing.
    void RestoreLayout(TWendlarixOptions* Options);
    void SaveLayout(TWendlarixOptions* Options);
    const TKeptLayout& Kept() const { return FKept; }

private:
    TSideBar& FSideBar;
    TKeptLayout FKept;
};
