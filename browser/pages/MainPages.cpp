// The main window's page set: the lookups between pages, tabs and page states, page creation with
// the page settings of the options, tabs, closing, and the activation order.
#include "browser/pages/MainPages.h"
#include "browser/stores/MainStores.h"

#include "browser/pages/BrowserStates.h"
#include "browser/pages/EmbeddedWB.h"
#include "browser/frame/MainStatusBar.h"
#include "browser/pages/PageOptions.h"
#include "browser/window/MainOptionIndexes.h"
#include "controls/FlatTabs.h"
#include "settings/WendlarixOptions.h"

#include <QApplication>
#include <QStackedWidget>
#include <QWebEngineSettings>
#include <algorithm>

TMainPages::TMainPages(QWebEngineProfile* Profile, TMainStores& Stores, TMainStatusBar* StatusBar, QWidget* Window,
                       QWidget* Panel)
    : FProfile(Profile), FStores(Stores), FStatusBar(StatusBar), FWindow(Window)
{
    tabsBrowserLayer = new TFlatTabControl(Panel);
    tabsBrowserLayer->setObjectName(QStringLiteral("tabsBrowserLayer"));
    tabsBrowser = new TFlatTabControl(Panel);
    tabsBrowser->setObjectName(QStringLiteral("tabsBrowser"));
    pageBrowser = new QStackedWidget(Panel);
    pageBrowser->setObjectName(QStringLiteral("pageBrowser"));
    CreatePageComponents();
}

// The strips outlive the page set by a little; none of their events reaches it now.
TMainPages::~TMainPages()
{
    DetachPageComponents();
}

TWendlarixOptions* TMainPages::Options() const
{
    return FStores.Options();
}

// --- lookups

TBrowserStates* TMainPages::BrowserStatesOf(const TEmbeddedWB* Browser) const
{
    const auto It = FStates.find(Browser);
    return It == FStates.end() ? nullptr : It->second.get();
}

TEmbeddedWB* TMainPages::BrowserOfID(int32_t ID) const
{
    for (TEmbeddedWB* B : FBrowsers)
        if (const TBrowserStates* S = BrowserStatesOf(B); S && S->ID() == ID)
            return B;
    return nullptr;
}

int TMainPages::BrowserTabIndex(const TEmbeddedWB* Browser) const
{
    if (!tabsBrowser || !Browser)
        return -1;
    return tabsBrowser->Tabs()->IndexOfObject(Browser);
}

bool TMainPages::HasActiveDocument() const
{
    const TBrowserStates* S = BrowserStatesOf(FActiveBrowser);
    return S && !S->Document.isEmpty();
}

bool TMainPages::HasActiveHTMLDocument() const
{
    const TBrowserStates* S = BrowserStatesOf(FActiveBrowser);
    return S && (S->Document == QLatin1String("text/html") || S->Document == QLatin1String("application/xhtml+xml"));
}

void TMainPages::CollectBrowsers(std::vector<TEmbeddedWB*>& List) const
{
    for (int I = 0; I < tabsBrowser->Tabs()->Count(); ++I)
        List.push_back(static_cast<TEmbeddedWB*>(tabsBrowser->Tabs()->Objects(I)));
}

bool TMainPages::IsBrowserFocused() const
{
    if (!FActiveBrowser)
        return false;
    for (QWidget* W = QApplication::focusWidget(); W; W = W->parentWidget())
        if (qobject_cast<TEmbeddedWB*>(W))
            return true;
    return false;
}

// --- creation

TEmbeddedWB* TMainPages::CreateBrowser()
{
    using namespace OptionIndex;
    if (FDestroying)
        return nullptr;
    TBrowserOptions* BO = Options()->Browser.get();
    // The limit counts tabs (pages without a tab are freed by the housekeeping timer) and the
    // places of the windows scripts were let open that have not come yet.
    if (BO->GetBoolean(BrowserMaxBrowserCountEnabled) &&
        tabsBrowser->Tabs()->Count() + AwaitedWindows() >= BO->GetInteger(BrowserMaxBrowserCount))
        return nullptr;
    TEmbeddedWB* Parent = FActiveBrowser;

    auto* B = new TEmbeddedWB(FProfile, pageBrowser);
    B->setObjectName(QStringLiteral("Browser%1").arg(NextPageID));
    FBrowsers.push_back(B);
    FActiveOrder.Add(B);
    auto& States = FStates[B];
    States = std::make_unique<TBrowserStates>(B, NextPageID++);
    pageBrowser->addWidget(B);

    // Script dialogs stay silent in silent mode and while dialogs are suppressed; the page asks
    // the options at each dialog, so a change reaches the pages open already.
    TBrowserSecurityOptions* SO = BO->Security.get();
    B->SetSilent(false);
    B->SilentByOptions = [this] {
        TWendlarixOptions* O = Options();
        if (!O)
            return false;
        TBrowserSecurityOptions& S = *O->Browser->Security;
        return S.GetBoolean(SecuritySilentMode) || S.GetBoolean(SecurityAntiDialog) || O->Browser->GetBoolean(BrowserSilent);
    };
    // Windows a script opens reach the pop-up rules of this window instead of the engine's
    // own blocker.
    B->page()->settings()->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, true);
    AttachPageEvents(B);
    B->OutsideAnswers = Options()->Tree();

    const TBrowserStates* ParentStates = BrowserStatesOf(Parent);
    if (Parent && SO->GetBoolean(SecurityInherit) && ParentStates && !ParentStates->SecurityCustomized)
        SetSecurities(B, Parent->Securities());
    else
        SetSecurities(B, SO->GetDefaultSecurities());
    ApplyPageOptions(B, Options());
    return B;
}

int TMainPages::NewTabIndex() const
{
    const int Active = tabsBrowser->ActiveIndex();
    switch (Options()->Browser->Tab->GetInteger(OptionIndex::TabNewTabPosition)) {
    case 1:
        return 0;
    case 2:
        return std::max(Active, 0);
    case 3:
        return Active < 0 ? 0 : Active + 1;
    default:
        return tabsBrowser->Tabs()->Count();
    }
}

void TMainPages::AddBrowserTab(TEmbeddedWB* Browser, const QString& Caption, int Index)
{
    if (!Browser || BrowserTabIndex(Browser) >= 0)
        return;
    TBrowserStates* States = BrowserStatesOf(Browser);
    if (States && !States->HasInternalObjects()) {
        States->CreateInternalObjects();
        AttachTabEvents(Browser);
    }
    const QString Text = Caption.isEmpty() ? Browser->LocationURL() : Caption;
    if (Index < 0)
        Index = NewTabIndex();
    Index = std::clamp(Index, 0, tabsBrowser->Tabs()->Count());
    const bool HadActive = FActiveBrowser != nullptr;
    tabsBrowser->Tabs()->InsertObject(Index, Text, Browser);
    if (FOnTabAdded)
        FOnTabAdded(Browser, Text);
    // A page belongs to the layer it was opened in, so it comes back with that layer.
    if (FLayerManager->CurrentLayer() && !FLayerManager->CurrentLayer()->Contains(Browser))
        FLayerManager->CurrentLayer()->Add(Browser);
    UpdateStripVisibility();
    if (!HadActive || Options()->Browser->GetBoolean(OptionIndex::BrowserActiveNewTab))
        ActivateBrowserTab(Index);
}

void TMainPages::ActivateBrowserTab(int Index)
{
    if (Index < 0 || Index >= tabsBrowser->Tabs()->Count())
        return;
    if (tabsBrowser->ActiveIndex() == Index)
        tabsBrowserChange(nullptr);
    else
        tabsBrowser->SetActiveIndex(Index);
}

void TMainPages::UpdateStripVisibility()
{
    const bool Always = Options()->Browser->Tab->GetBoolean(OptionIndex::TabDisplayAlways);
    tabsBrowser->setVisible(tabsBrowser->Tabs()->Count() > 1 || (Always && tabsBrowser->Tabs()->Count() > 0));
    tabsBrowserLayer->setVisible(tabsBrowserLayer->Tabs()->Count() > 1);
}

// --- closing

void TMainPages::CloseBrowserTab(int Index, bool SelectLeft)
{
    TTabWideStringList* Tabs = tabsBrowser->Tabs();
    if (Index < 0 || Index >= Tabs->Count())
        return;
    auto* B = static_cast<TEmbeddedWB*>(Tabs->Objects(Index));
    TBrowserStates* States = BrowserStatesOf(B);
    if (States && States->NavigateLock)
        return;

    if (Index == tabsBrowser->ActiveIndex()) {
        int Next = -1;
        const int Position = Options()->Browser->Tab->GetInteger(OptionIndex::TabNextActiveTabPosition);
        if (SelectLeft || Position == 0) {
            Next = Index - 1;
            if (Next < 0 && Tabs->Count() > 1)
                Next = 1;
        } else if (Position == 1) {
            Next = Index + 1 < Tabs->Count() ? Index + 1 : Index - 1;
        } else if (Position == 2) {
            Next = BrowserTabIndex(FActiveOrder.PreviousBrowser());
        }
        if (Next >= 0)
            tabsBrowser->SetActiveIndex(Next);
    }

    if (States)
        States->FreeInternalObjects();
    DestroyBrowser(B);

    if (!Options()->Browser->Tab->GetBoolean(OptionIndex::TabDisplayAlways))
        tabsBrowser->setVisible(Tabs->Count() > 1);
    if (!HasActiveHTMLDocument())
        SetAddressText(QString());
}

void TMainPages::CloseAllPages()
{
    for (auto& [B, S] : FStates)
        S->NavigateLock = false;
    while (tabsBrowser->Tabs()->Count() > 0)
        CloseBrowserTab(tabsBrowser->Tabs()->Count() - 1, false);
    // Pages that never got a tab (blocked pop-ups, ignored addresses) go too.
    while (!FBrowsers.empty())
        DestroyBrowser(FBrowsers.back());
}

void TMainPages::DestroyBrowser(TEmbeddedWB* Browser)
{
    const auto It = std::find(FBrowsers.begin(), FBrowsers.end(), Browser);
    if (It == FBrowsers.end())
        return;
    BrowserDestroy(Browser);
    FBrowsers.erase(std::find(FBrowsers.begin(), FBrowsers.end(), Browser));
    pageBrowser->removeWidget(Browser);
    // A page whose own box or event is still on the stack goes once that has returned.
    Browser->Release();
}

void TMainPages::StopAllPages()
{
    for (TEmbeddedWB* B : FBrowsers)
        B->stop();
}

void TMainPages::SetSecurities(TEmbeddedWB* Browser, uint32_t Securities)
{
    Browser->SetSecurities(Securities);
    Q_EMIT SecuritiesChanged(Browser);
}

void TMainPages::SetAddressText(const QString& Text)
{
    if (Text == FAddressText)
        return;
    FAddressText = Text;
    Q_EMIT AddressChanged(FAddressText);
}

void TMainPages::UpdateCaption()
{
    if (FOnUpdateCaption)
        FOnUpdateCaption();
}

// --- housekeeping

void TMainPages::CloseQueuedPages()
{
    // Closing one page takes it out of every list, so the queue is worked off from a copy.
    const std::vector<TEmbeddedWB*> Queue = FCloseQueue.List();
    for (TEmbeddedWB* B : Queue) {
        if (!FCloseQueue.Contains(B))
            continue;
        if (B->page()->isLoading()) {
            B->stop();
            continue;
        }
        FCloseQueue.Remove(B);
        const int Tab = BrowserTabIndex(B);
        if (Tab >= 0)
            CloseBrowserTab(Tab, false);
        else
            DestroyBrowser(B);
    }
}

void TMainPages::RefreshPages()
{
    if (!HasActiveHTMLDocument())
        return;
    std::vector<TEmbeddedWB*> Pages;
    CollectBrowsers(Pages);
    // The countdown waits while the page is the shown one or the program works offline, when
    // the options say so.
    TBrowserOptions* BO = Options() ? Options()->Browser.get() : nullptr;
    const bool WaitIfCurrent = BO && BO->GetBoolean(OptionIndex::Browser::DisableAutoUpdateIfCurrent);
    const bool WaitIfOffline = BO && BO->GetBoolean(OptionIndex::Browser::DisableAutoUpdateIfOffline) &&
                               TEmbeddedWB::IsGlobalOffline();
    for (TEmbeddedWB* B : Pages) {
        TBrowserStates* S = BrowserStatesOf(B);
        if (WaitIfOffline || (WaitIfCurrent && B == FActiveBrowser))
            continue;
        if (S && !S->Document.isEmpty() && S->AutoRefreshInterval > 0 && S->AutoRefreshTick())
            B->reload();
    }
}

void TMainPages::CountBlockedPopup()
{
    ++FBlockedPopupCount;
    FStatusBar->update();
}

void TMainPages::SetActiveBrowser(TEmbeddedWB* Browser)
{
    FActiveBrowser = Browser;
    if (!Browser) {
        pageBrowser->setCurrentIndex(0);
        SetZoomText(QString());
    }
}
