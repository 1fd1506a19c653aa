// Carrying the live options into the running window: at start with no old options, and after
// the options dialog replaced them, with the options they replaced. Parts of the window that
// do not exist (the tray icon, the gesture manager, the address and search-engine boxes before
// their part lands) are looked up by name and skipped when absent.

#include "browser/window/Main.h"

#include "browser/commands/SecurityCommands.h"
#include "browser/downloads/IEDownloadMgr.h"
#include "browser/frame/MainStatusBar.h"
#include "browser/pages/EmbeddedWB.h"
#include "browser/window/MainMenus.h"
#include "controls/FlatTabs.h"
#include "settings/OptionIndexes.h"

#include <QBoxLayout>
#include <QComboBox>
#include <QStackedWidget>
#include <QWebEngineProfile>

namespace {

namespace I = OptionIndex;

// The user agent as the engine and the HTTP header take it: no control characters.
QString CleanUserAgent(const QString& Text)
{
    QString R;
    for (const QChar C : Text)
        if (C.unicode() >= 0x20 && C.unicode() != 0x7F)
            R.append(C);
    return R.trimmed();
}

// The tab strips stand above the page area, or below it with Browser.Tab/BottomStyle.
void PlaceTabStrips(TMainPages& Pages, QWidget* Panel, bool Bottom)
{
    TFlatTabControl* Strip = Pages.TabStrip();
    const TFlatTabPosition Want = Bottom ? tpBottom : tpTop;
    auto* Layout = qobject_cast<QBoxLayout*>(Panel->layout());
    if (Strip->TabPosition() == Want || !Layout)
        return;
    Strip->SetTabPosition(Want);
    Layout->removeWidget(Strip);
    const int Area = Layout->indexOf(Pages.PageArea());
    Layout->insertWidget(Bottom ? Area + 1 : Area, Strip);
}

}  // namespace

void TformMain::ApplyOptions(TWendlarixOptions* Old)
{
    TWendlarixOptions* New = Options();
    if (!New)
        return;
    TBrowserOptions& B = *New->Browser;
    TBrowserTabOptions& Tab = *B.Tab;
    TFlatTabControl* Strip = FPages->TabStrip();

    // 1-2: the strip
    if (Strip->Tabs()->Count() == 1)
        Strip->setVisible(Tab.GetBoolean(I::BrowserTab::DisplayAlways));
    Strip->SetTabWidth(Tab.GetInteger(I::BrowserTab::Width));
    Strip->SetMultiLine(Tab.GetBoolean(I::BrowserTab::MultiLine));
    // 3: the security groups
    if (TSecurityCommands* C = TSecurityCommands::Of(*this))
        C->RebuildSecurityGroupMenu();
    // 4: every page, only while one is active (later pages take the options when made)
    if (FPages->ActiveBrowser())
        for (int K = 0; K < FPages->BrowserCount(); ++K) {
            TEmbeddedWB* P = FPages->Browser(K);
            const TUserInterfaceOptions Flat = OptionBit(TUserInterfaceOption::FLAT_SCROLLBAR);
            P->SetUserInterfaceOptions(B.GetBoolean(I::Browser::UseFlatScrollBar) ? P->UserInterfaceOptions() | Flat
                                                                                  : P->UserInterfaceOptions() & ~Flat);
        }
    // 5, 17: the address box's drop-down
    if (auto* Combo = findChild<QComboBox*>(QStringLiteral("comboAddress")))
        Combo->setMaxVisibleItems(std::max(1, New->AddressBar->GetInteger(I::AddressBar::MaxCount)));
    // 6: the user agent of pages and downloads; empty is the engine's own
    {
        static const char* const DefaultAgentProperty = "WendlarixEngineUserAgent";
        if (!FProfile->property(DefaultAgentProperty).isValid())
            FProfile->setProperty(DefaultAgentProperty, FProfile->httpUserAgent());
        const QString Agent = CleanUserAgent(B.GetString(I::Browser::UserAgent));
        FProfile->setHttpUserAgent(Agent.isEmpty() ? FProfile->property(DefaultAgentProperty).toString() : Agent);
        if (auto* Downloads = findChild<TIEDownloadMgr*>())
            Downloads->UserAgent = Agent;
    }
    // 8-9: the automation object reads General/AllowScript at every call; the scripts menu's
    // items follow the switch
    if (Old && FMenus &&
        Old->General->GetBoolean(I::General::AllowScript) != New->General->GetBoolean(I::General::AllowScript))
        FMenus->RebuildScriptsMenu();
    // 10-11
    PlaceTabStrips(*FPages, panelBrowser, Tab.GetBoolean(I::BrowserTab::BottomStyle));
    Strip->SetWheelTabChange(Tab.GetBoolean(I::BrowserTab::AcceptWheel));
    // 13: silent pages
    const bool Silent = B.GetBoolean(I::Browser::Silent) || B.Security->GetBoolean(I::BrowserSecurity::SilentMode) ||
                        B.Security->GetBoolean(I::BrowserSecurity::AntiDialog);
    for (int K = 0; K < FPages->BrowserCount(); ++K)
        FPages->Browser(K)->SetSilent(Silent);
    // 14: the PageRank panel
    FStatusBar->Panels().Items(spPageRank)->SetVisible(B.GetBoolean(I::Browser::PageRank));
    // 15-16: list capacities
    if (TBrowserRecentryList* R = FStores->RecentryList())
        R->SetMaxCount(New->General->GetInteger(I::General::MaxRecentryCount));
    if (TSearchTextTree* T = FStores->SearchTextTree())
        T->SetMaxCount(New->SearchBar->GetInteger(I::SearchBar::MaxCount));
}
