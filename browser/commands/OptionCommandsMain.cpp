// The option toggles on the main window: its options, the pages of its tab strip, the status
// bar and the scripts menu; and the registration of the family.
#include "browser/commands/CommandHandlers.h"
#include "browser/commands/OptionCommands.h"
#include "browser/frame/MainStatusBar.h"
#include "browser/pages/BrowserStates.h"
#include "browser/pages/EmbeddedWB.h"
#include "browser/window/Main.h"
#include "browser/window/MainMenus.h"
#include "browser/window/MainServiceOps.h"
#include "controls/FlatTabs.h"
#include "platform/Classes.h"

#include <QObject>

namespace {

// Answers the option commands from the window's own parts. Options, pages, menus and the status
// bar are fetched through FMain at each call and not kept, so the answer follows the window as it
// is now; where a page, the menus or the status bar is absent, the call does nothing or returns a
// default. The object is a QObject child of the window and is deleted with it.
class TMainOptionContext : public QObject, public IOptionCommandContext {
public:
    explicit TMainOptionContext(TformMain& Main) : QObject(&Main), FMain(Main) {}

    TWendlarixOptions* Options() override { return FMain.MainOptions(); }
    int PageCount() const override { return FMain.Pages().TabStrip()->Tabs()->Count(); }
    TDownloadControlOptions PageDownloadOptions(int Index) const override
    {
        const TEmbeddedWB* B = Page(Index);
        // A tab without a browser reports the default download options, so a caller looping up to
        // PageCount needs no null test of its own.
        return B ? B->DownloadOptions() : DefaultDownloadOptions;
    }
    void SetPageDownloadOptions(int Index, TDownloadControlOptions Options) override
    {
        if (TEmbeddedWB* B = Page(Index))
            B->SetDownloadOptions(Options);
    }
    // The result is the silence now in force on that tab: the value just set, or false when the
    // tab has no browser and nothing was set.
    bool SetPageSilent(int Index, bool Silent) override
    {
        TEmbeddedWB* B = Page(Index);
        if (!B)
            return false;
        B->SetSilent(Silent);
        // The property holds what was set; the download switch is what the caller adds.
        return Silent;
    }
    void SetPageAutoRefresh(int Index, int Seconds) override
    {
        if (TBrowserStates* S = FMain.Pages().BrowserStatesOf(Page(Index)))
            S->SetAutoRefresh(Seconds);
    }
    void SetActivePageAutoRefresh(int Seconds) override { TMainServiceOps::Of(FMain).SetActivePageAutoRefresh(Seconds); }
    void RebuildScriptsMenu() override
    {
        if (TMainMenus* M = FMain.Menus())
            M->RebuildScriptsMenu();
    }
    void ClearPageRankHint() override
    {
        if (TMainStatusBar* Bar = FMain.StatusBar()) {
            // The panel index is checked against the panels that exist, since a bar may hold
            // fewer; the bar is repainted either way.
            if (spPageRank < Bar->Panels().Count())
                Bar->Panels().Items(spPageRank)->SetHint(QString());
            Bar->update();
        }
    }
    bool GlobalOffline() const override { return TEmbeddedWB::IsGlobalOffline(); }
    void SetGlobalOffline(bool Offline) override
    {
        // The offline state is static, shared by the browsers of the process, while the repaint
        // below reaches this window's bar alone.
        TEmbeddedWB::SetGlobalOffline(Offline);
        if (TMainStatusBar* Bar = FMain.StatusBar())
            Bar->update();
    }
    void ToggleTargetNavigateLock() override { FMain.Pages().actionBrowserNavigateLockExecute(); }

private:
    TEmbeddedWB* Page(int Index) const { return TMainServiceOps::Of(FMain).PageOfTab(Index); }
    TformMain& FMain;
};

}  // namespace

void RegisterOptionCommands(TCommandHandlers& Table, TformMain& Main)
{
    auto* Context = new TMainOptionContext(Main);
    auto C = std::make_shared<TOptionCommands>(*Context);
    for (const TOptionToggle& T : PlainOptionToggles) {
        // Name is copied into the handler, which runs long after this loop has ended.
        const QString Name = QString::fromUtf16(T.Action);
        Table.Add(Name, [C, Name](const TCommandInvocation&) { C->TogglePlain(Name); });
    }
    // On captures by reference because it is used only inside this function; the handler it stores
    // copies C and F, and those copies keep the TOptionCommands object alive.
    const auto On = [&](const char16_t* Name, void (TOptionCommands::*F)()) {
        Table.Add(QString::fromUtf16(Name), [C, F](const TCommandInvocation&) { ((*C).*F)(); });
    };
    On(u"actionQuickOptionAllowScript", &TOptionCommands::actionQuickOptionAllowScriptExecute);
    On(u"actionPageRankEnabled", &TOptionCommands::actionPageRankEnabledExecute);
    On(u"actionBrowserPragmaNoCache", &TOptionCommands::actionBrowserPragmaNoCacheExecute);
    On(u"actionBrowserSilent", &TOptionCommands::actionBrowserSilentExecute);
    On(u"actionBrowserSilentMode", &TOptionCommands::actionBrowserSilentModeExecute);
    On(u"actionBrowserOfflineToggle", &TOptionCommands::actionBrowserOfflineToggleExecute);
    On(u"actionBrowserNavigateLock", &TOptionCommands::actionBrowserNavigateLockExecute);
    On(u"actionBrowserUpdateAutoStopAll", &TOptionCommands::actionBrowserUpdateAutoStopAllExecute);
    // The six intervals share one handler, and the StateKey of the invocation tells it which one
    // was chosen.
    Table.Add({u"actionBrowserUpdateAutoNone"_qs, u"actionBrowserUpdateAuto15Second"_qs, u"actionBrowserUpdateAuto30Second"_qs,
               u"actionBrowserUpdateAuto1Minute"_qs, u"actionBrowserUpdateAuto2Minute"_qs, u"actionBrowserUpdateAuto5Minute"_qs},
              [C](const TCommandInvocation& Run) { C->actionBrowserUpdateAutoExecute(Run.StateKey); });
}
