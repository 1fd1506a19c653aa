#pragma once
// The quick option toggles, the page switches that are no options (offline work, navigate
// lock) and the automatic refresh of pages.
//
// A toggle flips one Boolean option; the toggles whose setting must reach the pages that are
// open already apply it to every page in tab order at once. The pages and the rest of the window
// are reached through IOptionCommandContext, so the family is tested without a window.

#include "browser/pages/EmbeddedWB.h"

#include <QString>

class TCommandHandlers;
class TWendlarixOptions;
class TformMain;

// The seconds of an automatic-refresh command by its state key: 6001 15, 6002 30, 6003 60,
// 6004 120, 6005 300; any other key 0 (off).
int AutoRefreshSecondsOfKey(int StateKey);

// Where an option lives: the group of the options object and the index within it.
enum class TOptionGroup { Main, Browser, BrowserSecurity, BrowserTab, General };

struct TOptionToggle {
    const char16_t* Action;
    TOptionGroup Group;
    int Index;
};

// The toggles that flip their option and nothing else (the pages read it when they next need
// it), and the options of the toggles with an effect beyond it.
extern const TOptionToggle PlainOptionToggles[11];

bool GetOption(TWendlarixOptions& Options, TOptionGroup Group, int Index);
void SetOption(TWendlarixOptions& Options, TOptionGroup Group, int Index, bool Value);

// What the family needs of the window. Page indexes run over the pages in tab order.
class IOptionCommandContext {
public:
    virtual ~IOptionCommandContext() = default;
    // Absent before the options are loaded: every toggle then does nothing.
    virtual TWendlarixOptions* Options() = 0;

    virtual int PageCount() const = 0;
    virtual TDownloadControlOptions PageDownloadOptions(int Index) const = 0;
    virtual void SetPageDownloadOptions(int Index, TDownloadControlOptions Options) = 0;
    // Sets the page's silent switch (script dialogs answered silently) and answers the value the
    // page holds afterwards.
    virtual bool SetPageSilent(int Index, bool Silent) = 0;
    virtual void SetPageAutoRefresh(int Index, int Seconds) = 0;
    // The shown page's automatic refresh (no shown page: nothing).
    virtual void SetActivePageAutoRefresh(int Seconds) = 0;

    // The scripts menu is built again (its items follow General/AllowScript); the automation
    // object reads the option at each call.
    virtual void RebuildScriptsMenu() = 0;
    // The PageRank panel of the status bar loses its hint and is repainted.
    virtual void ClearPageRankHint() = 0;
    virtual bool GlobalOffline() const = 0;
    // Sets the program's offline switch and repaints the offline panel.
    virtual void SetGlobalOffline(bool Offline) = 0;
    // The navigate lock of the target tab (reset afterwards), else of the shown tab, flips.
    virtual void ToggleTargetNavigateLock() = 0;
};

class TOptionCommands {
public:
    explicit TOptionCommands(IOptionCommandContext& Context) : FContext(Context) {}

    // A plain toggle by its action name; false for a name that is none.
    bool TogglePlain(const QString& Action);
    void actionQuickOptionAllowScriptExecute();
    void actionPageRankEnabledExecute();
    void actionBrowserPragmaNoCacheExecute();
    void actionBrowserSilentExecute();
    void actionBrowserSilentModeExecute();
    // Every page's silent switch takes Browser/Silent.
    void ApplySilentToBrowsers();
    void actionBrowserOfflineToggleExecute();
    void actionBrowserNavigateLockExecute();
    void actionBrowserUpdateAutoExecute(int StateKey);
    void actionBrowserUpdateAutoStopAllExecute();

private:
    // Flips the option and answers the new value; absent options: false and nothing flips.
    bool Flip(TOptionGroup Group, int Index, bool& Value);
    IOptionCommandContext& FContext;
};

void RegisterOptionCommands(TCommandHandlers& Table, TformMain& Main);
