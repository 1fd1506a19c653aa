/*
 * Flips quick options and carries the change to the pages already open. The toggles go through
 * Flip, which reads the option, writes its opposite back and hands out the new value; a toggle
 * with a wider effect then acts on it, often page by page in tab order. If the options are absent
 * Flip answers false and the effect is skipped. Offline work, the navigate lock and automatic
 * refresh are no options and go straight to the context.
 */
#include "browser/commands/OptionCommands.h"

#include "settings/OptionIndexes.h"
#include "settings/WendlarixOptions.h"

namespace I = OptionIndex;

// The action name and the option's name can differ, as in the first row, so look options up by
// index. The size 11 is also in the header's declaration; a new row needs both raised.
const TOptionToggle PlainOptionToggles[11] = {
    {u"actionBrowserActiveNewWindow", TOptionGroup::Browser, I::Browser::ActiveNewTab},
    {u"actionBrowserIgnoreChangeTitle", TOptionGroup::Browser, I::Browser::IgnoreChangeTitle},
    {u"actionBrowserStatusTextOnlyAcceptURL", TOptionGroup::Browser, I::Browser::StatusTextOnlyURL},
    {u"actionBrowserUpdateAutoDisableIfOffline", TOptionGroup::Browser, I::Browser::DisableAutoUpdateIfOffline},
    {u"actionBrowserUpdateAutoDisableIfCurrent", TOptionGroup::Browser, I::Browser::DisableAutoUpdateIfCurrent},
    {u"actionQuickOptionIgnoreTitleEnabled", TOptionGroup::Browser, I::Browser::IgnoreTitleEnabled},
    {u"actionQuickOptionIgnoreURLEnabled", TOptionGroup::Browser, I::Browser::IgnoreURLEnabled},
    {u"actionQuickOptionMaxBrowserCountEnabled", TOptionGroup::Browser, I::Browser::MaxBrowserCountEnabled},
    {u"actionBrowserKillPopup", TOptionGroup::BrowserSecurity, I::BrowserSecurity::KillPopup},
    {u"actionBrowserAntiDialog", TOptionGroup::BrowserSecurity, I::BrowserSecurity::AntiDialog},
    {u"actionQuickOptionActiveNew", TOptionGroup::BrowserTab, I::BrowserTab::ActiveNew},
};

int AutoRefreshSecondsOfKey(int StateKey)
{
    switch (StateKey) {
    case 6001: return 15;
    case 6002: return 30;
    case 6003: return 60;
    case 6004: return 120;
    case 6005: return 300;
    default: return 0;
    }
}

namespace {

// The group still belongs to Options, so the pointer must not be kept beyond it. The switch has no
// default, which lets a compiler warn when a new group is not handled; GetOption and SetOption use
// the answer without a null test.
TOptionAccessors* GroupOf(TWendlarixOptions& Options, TOptionGroup Group)
{
    switch (Group) {
    case TOptionGroup::Main: return &Options;
    case TOptionGroup::Browser: return Options.Browser.get();
    case TOptionGroup::BrowserSecurity: return Options.Browser->Security.get();
    case TOptionGroup::BrowserTab: return Options.Browser->Tab.get();
    case TOptionGroup::General: return Options.General.get();
    }
    return nullptr;
}

// Changes one member and leaves the rest: clearing binary 100 in 101 gives 001.
void SetBit(TDownloadControlOptions& Set, TDownloadControlOption Member, bool On)
{
    if (On)
        Set |= OptionBit(Member);
    else
        Set &= ~OptionBit(Member);
}

}  // namespace

bool GetOption(TWendlarixOptions& Options, TOptionGroup Group, int Index)
{
    return GroupOf(Options, Group)->GetBoolean(Index);
}

void SetOption(TWendlarixOptions& Options, TOptionGroup Group, int Index, bool Value)
{
    GroupOf(Options, Group)->SetBoolean(Index, Value);
}

bool TOptionCommands::Flip(TOptionGroup Group, int Index, bool& Value)
{
    TWendlarixOptions* O = FContext.Options();
    if (!O)
        return false;
    // A stored true gives Value false, and false is written back. When options are absent Value is
    // not touched, so callers must go by the returned answer.
    Value = !GetOption(*O, Group, Index);
    SetOption(*O, Group, Index, Value);
    return true;
}

bool TOptionCommands::TogglePlain(const QString& Action)
{
    // The name must match exactly, including case.
    for (const TOptionToggle& T : PlainOptionToggles)
        if (Action == QString::fromUtf16(T.Action)) {
            bool Value = false;
            Flip(T.Group, T.Index, Value);
            // True means the name was found, not that something flipped: without options the name
            // still counts as handled, as Flip's answer is not used.
            return true;
        }
    return false;
}

void TOptionCommands::actionQuickOptionAllowScriptExecute()
{
    bool Value = false;
    // The menu is rebuilt after the flip because its items follow the option's new value.
    if (Flip(TOptionGroup::General, I::General::AllowScript, Value))
        FContext.RebuildScriptsMenu();
}

void TOptionCommands::actionPageRankEnabledExecute()
{
    bool Value = false;
    if (Flip(TOptionGroup::Main, I::PageRankEnabled, Value))
        FContext.ClearPageRankHint();
}

void TOptionCommands::actionBrowserPragmaNoCacheExecute()
{
    bool Value = false;
    if (!Flip(TOptionGroup::BrowserSecurity, I::BrowserSecurity::PragmaNoCache, Value))
        return;
    for (int P = 0; P < FContext.PageCount(); ++P) {
        // Read, change one bit, write back: each page may hold other download options, and these
        // must survive.
        TDownloadControlOptions Set = FContext.PageDownloadOptions(P);
        SetBit(Set, TDownloadControlOption::DLCTL_PRAGMA_NO_CACHE, Value);
        FContext.SetPageDownloadOptions(P, Set);
    }
}

void TOptionCommands::ApplySilentToBrowsers()
{
    TWendlarixOptions* O = FContext.Options();
    if (!O)
        return;
    // The value is read from the option, not passed in, so pages can also be brought in line when
    // nothing was flipped.
    const bool Value = GetOption(*O, TOptionGroup::Browser, I::Browser::Silent);
    for (int P = 0; P < FContext.PageCount(); ++P)
        FContext.SetPageSilent(P, Value);
}

void TOptionCommands::actionBrowserSilentExecute()
{
    bool Value = false;
    if (Flip(TOptionGroup::Browser, I::Browser::Silent, Value))
        ApplySilentToBrowsers();
}

void TOptionCommands::actionBrowserSilentModeExecute()
{
    bool Value = false;
    if (!Flip(TOptionGroup::BrowserSecurity, I::BrowserSecurity::SilentMode, Value))
        return;
    for (int P = 0; P < FContext.PageCount(); ++P) {
        // The silent switch goes first because its answer decides the bit. If Value is true but
        // the page answers false, DLCTL_SILENT is cleared, so the flag follows what the page holds
        // and not what was asked.
        const bool Held = FContext.SetPageSilent(P, Value);
        TDownloadControlOptions Set = FContext.PageDownloadOptions(P);
        SetBit(Set, TDownloadControlOption::DLCTL_SILENT, Held);
        FContext.SetPageDownloadOptions(P, Set);
    }
}

void TOptionCommands::actionBrowserOfflineToggleExecute() { FContext.SetGlobalOffline(!FContext.GlobalOffline()); }

void TOptionCommands::actionBrowserNavigateLockExecute() { FContext.ToggleTargetNavigateLock(); }

void TOptionCommands::actionBrowserUpdateAutoExecute(int StateKey)
{
    // Key 6003 sets 60 seconds. A key outside the known five gives 0, which turns the shown page's
    // refresh off.
    FContext.SetActivePageAutoRefresh(AutoRefreshSecondsOfKey(StateKey));
}

void TOptionCommands::actionBrowserUpdateAutoStopAllExecute()
{
    // An interval of 0 means off, here for every page and not just the shown one.
    for (int P = 0; P < FContext.PageCount(); ++P)
        FContext.SetPageAutoRefresh(P, 0);
}
