// Carrying the live options into the running window: at start with no old options, and after
// the options dialog replaced them, with the options they replaced. Parts of the window that
// a test window may lack (the tray icon, the input, the bars) are looked up and skipped when
// absent.

#include "browser/window/Main.h"

#include "browser/address/IEAddress.h"
#include "browser/address/LinkBar.h"
#include "browser/address/MainAddressBar.h"
#include "browser/commands/SecurityCommands.h"
#include "browser/downloads/IEDownloadMgr.h"
#include "browser/frame/MainStatusBar.h"
#include "browser/pages/EmbeddedWB.h"
#include "browser/input/MainInput.h"
#include "browser/window/MainMenus.h"
#include "browser/window/MainTrayIcon.h"
#include "controls/FlatTabs.h"
#include "settings/OptionIndexes.h"

#include <QBoxLayout>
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

// The tab strips stand above the page area, or below it with Browser.Tab/BottomStyle. What
// moves is the panel's row that holds the strip, so the strip's buttons go with it.
void PlaceTabStrips(TMainPages& Pages, QWidget* Panel, bool Bottom)
{
    TFlatTabControl* Strip = Pages.TabStrip();
    const TFlatTabPosition Want = Bottom ? tpBottom : tpTop;
    auto* Layout = qobject_cast<QBoxLayout*>(Panel->layout());
    if (Strip->TabPosition() == Want || !Layout)
        return;
    Strip->SetTabPosition(Want);
    QWidget* Row = Strip;
    while (Row->parentWidget() && Row->parentWidget() != Panel)
        Row = Row->parentWidget();
    if (Layout->indexOf(Row) < 0)
        return;
    Layout->removeWidget(Row);
    const int Area = Layout->indexOf(Pages.PageArea());
    Layout->insertWidget(Bottom ? Area + 1 : Area, Row);
}

// Built when the extended menu is switched on (or is on at start), emptied when it is switched
// off; otherwise the menu stays as it is.
void ApplyAddressBarMenu(TMainAddressBar& Bar, TWendlarixOptions& New, TWendlarixOptions* Old)
{
    const bool Now = New.AddressBar->GetBoolean(I::AddressBar::UseExtendedMenu);
    const bool Before = Old && Old->AddressBar->GetBoolean(I::AddressBar::UseExtendedMenu);
    if (Now && !Before)
        Bar.RebuildAddressBarMenu();
    else if (!Now && Before)
        Bar.ClearAddressBarMenu();
}

// The engine box's button, the engine menu's pictures and the search box's picture. The engine
// menu is made anew only until its builder is attached at the first activation; afterwards a
// change of SearchBar/PopupShowImage changes its pictures alone.
void ApplySearchBar(TMainAddressBar& Bar, TWendlarixOptions& New)
{
    TSearchBarOptions& S = *New.SearchBar;
    Bar.SetEngineBoxForcePopup(S.GetBoolean(I::SearchBar::ForcePopup));
    const bool MenuImages = S.GetBoolean(I::SearchBar::PopupShowImage);
    if (!Bar.SearchEngineMenuAttached() && MenuImages != Bar.SearchEngineMenuHasImages())
        Bar.RecreateSearchEngineMenu();
    Bar.SetSearchEngineMenuImages(MenuImages);
    Bar.SetSearchTextImages(S.GetBoolean(I::SearchBar::ComboShowImage));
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
    TMainAddressBar* Bar = TMainAddressBar::Of(*this);
    TMainTrayIcon* Tray = TMainTrayIcon::Of(*this);
    const bool MinimizeToTray = New->General->GetBoolean(I::General::MinimizeToTray);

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
    // 5: how many typed addresses the address drop-down keeps, within what it can sensibly hold
    if (Bar)
        Bar->AddressBox()->SetMaxDropDownCount(std::clamp(B.GetInteger(I::Browser::MaxDropdownHistory), 1, 1000));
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
    // 7: the tray icon
    if (Tray)
        Tray->SetMinimizeToTray(MinimizeToTray);
    // 8-9: the automation object reads General/AllowScript at every call; the scripts menu,
    // whose items follow the switch, is built again when it next opens
    if (Old && FMenus &&
        Old->General->GetBoolean(I::General::AllowScript) != New->General->GetBoolean(I::General::AllowScript))
        FMenus->ClearScriptsMenu();
    // 10-11
    PlaceTabStrips(*FPages, panelBrowser, Tab.GetBoolean(I::BrowserTab::BottomStyle));
    Strip->SetWheelTabChange(Tab.GetBoolean(I::BrowserTab::AcceptWheel));
    // 12: gestures
    if (TMainInput* Input = TMainInput::Of(*this))
        Input->Gestures().SetEnabled(B.Mouse->GetBoolean(I::BrowserMouse::GestureAllow));
    // 13: silent pages (the pages also read silent mode and the dialog suppression themselves)
    const bool Silent = B.GetBoolean(I::Browser::Silent);
    for (int K = 0; K < FPages->BrowserCount(); ++K)
        FPages->Browser(K)->SetSilent(Silent);
    // 14: the PageRank panel
    FStatusBar->Panels().Items(spPageRank)->SetVisible(B.GetBoolean(I::Browser::PageRank));
    // 15-16: list capacities
    if (TBrowserRecentryList* R = FStores->RecentryList())
        R->SetMaxCount(New->General->GetInteger(I::General::MaxRecentryCount));
    if (TSearchTextTree* T = FStores->SearchTextTree())
        T->SetMaxCount(New->SearchBar->GetInteger(I::SearchBar::MaxCount));
    // 17: how many rows the address drop-down shows
    if (Bar)
        Bar->AddressBox()->setMaxVisibleItems(std::max(1, New->AddressBar->GetInteger(I::AddressBar::MaxCount)));
    // 18: the tray icon
    if (Tray) {
        Tray->SetIconVisible(New->General->GetBoolean(I::General::ShowTaskTrayIcon));
        Tray->SetMinimizeToTray(MinimizeToTray);
    }
    // 19-23: the address-bar menu, the engine box and menu, the search box
    if (Bar) {
        ApplyAddressBarMenu(*Bar, *New, Old);
        ApplySearchBar(*Bar, *New);
    }
    // 24: the link bar's pictures
    if (TMainLinkBar* Links = TMainLinkBar::Of(*this))
        Links->SetShowImages(New->LinkBar->GetBoolean(I::LinkBar::ShowImage));
}
