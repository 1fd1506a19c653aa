// The life cycle of the main window: the ordered steps of creation, first activation, close and
// destruction. Empty steps belong to parts of the window that are not in the program yet; each
// is filled where it stands.
#include "browser/Main.h"

#include "RUV/RuvAppInstances.h"
#include "browser/EmbeddedWB.h"
#include "browser/MainTexts.h"
#include "controls/FlatTabs.h"

#include <QApplication>
#include <QStackedWidget>
#include <QTimer>

// --- creation

void TformMain::FormCreate()
{
    CreateSearchEngines();
    CreateLayerManager();
    CreateHistoryLists();
    LoadPopupMenus();
    CreateSideBarCaptionResources();
    EnsureDataSubfolders();
    CreateBookmarkEditor();
    CreateSecurityZones();
    CreateGestureManager();
    CreateTrayIcon();
    CreateTabStates();
    InstallMessageHooks();
    CreateOptions();
    // Plug-ins see the options from their first call, so they load after them.
    LoadPlugins();
    RegisterDropTargets();
    CreateHousekeepingTimer();
    ApplyDefaultSecurities();
    NextPageID = 1;
    LoadShortcuts();
    CreateGroupTrees();
    ListenForHandOffs();
}

void TformMain::CreateSearchEngines() {}
void TformMain::CreateLayerManager() {}
void TformMain::CreateHistoryLists() {}
void TformMain::LoadPopupMenus() {}
void TformMain::CreateSideBarCaptionResources() {}
void TformMain::EnsureDataSubfolders() {}
void TformMain::CreateBookmarkEditor() {}
void TformMain::CreateSecurityZones() {}
void TformMain::CreateGestureManager() {}
void TformMain::CreateTrayIcon() {}
void TformMain::CreateTabStates() {}
void TformMain::InstallMessageHooks() {}
void TformMain::CreateOptions() {}
void TformMain::LoadPlugins() {}
void TformMain::RegisterDropTargets() {}

void TformMain::CreateHousekeepingTimer()
{
    FHousekeepingTimer = new QTimer(this);
    FHousekeepingTimer->setInterval(1000);
    connect(FHousekeepingTimer, &QTimer::timeout, this, [this] { TEmbeddedWB::Guard([&] { HousekeepingTimer(); }); });
}

void TformMain::ApplyDefaultSecurities() {}
void TformMain::LoadShortcuts() {}
void TformMain::CreateGroupTrees() {}

// The window takes hand-offs from its creation on; those that come before the first activation
// wait in a queue, so a second start in that span loses nothing.
void TformMain::ListenForHandOffs()
{
    InstanceRegistry = std::make_unique<TFirstInstance>(FBlockName);
    InstanceRegistry->OnParams = [this](const QStringList& Lines) { WMInstanceParams(Lines); };
    InstanceRegistry->Activated();
}

// --- first activation

void TformMain::FormActivateInit()
{
    HideSiteCaption();
    RegisterInstance();
    DockBookmarkEditor();
    LoadTreeHeaders();
    StartHousekeepingTimer();
    OpenBookmarkMenus();
    LoadHistory();
    LoadRecentlyClosed();
    FillActionHints();
    UpdateCaption();
    AskDefaultBrowser();
    RestoreLastBrowsers();
    LoadCustomToolbars();
    InstallActivateHandlers();
    RestoreWindowState();
    LoadTheme();
    LoadSearchText();
    OpenArguments();
    OpenQueuedHandOffs();
}

void TformMain::HideSiteCaption() {}

void TformMain::RegisterInstance()
{
    if (InstanceRegistry)
        InstanceRegistry->Activated();
}

void TformMain::DockBookmarkEditor() {}
void TformMain::LoadTreeHeaders() {}

void TformMain::StartHousekeepingTimer()
{
    if (FHousekeepingTimer)
        FHousekeepingTimer->start();
}

void TformMain::OpenBookmarkMenus() {}
void TformMain::LoadHistory() {}
void TformMain::LoadRecentlyClosed() {}
void TformMain::FillActionHints() {}

void TformMain::UpdateCaption()
{
    auto* B = qobject_cast<TEmbeddedWB*>(pageBrowser->currentWidget());
    const QString Title = B ? B->DocumentTitle() : QString();
    setWindowTitle(Title.isEmpty() ? MainTexts::ApplicationTitle : Title + QStringLiteral(" - ") + MainTexts::ApplicationTitle);
}

void TformMain::AskDefaultBrowser() {}
void TformMain::RestoreLastBrowsers() {}
void TformMain::LoadCustomToolbars() {}

// Every activation makes this window the target of the next hand-off.
void TformMain::InstallActivateHandlers()
{
    FActivateHandler = connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState S) {
        if (S == Qt::ApplicationActive && InstanceRegistry)
            TEmbeddedWB::Guard([&] { InstanceRegistry->Activated(); });
    });
}

void TformMain::RestoreWindowState() {}
void TformMain::LoadTheme() {}
void TformMain::LoadSearchText() {}

void TformMain::OpenArguments()
{
    // Opened from a copy: a page opened on the way cannot change the list being walked.
    const QStringList Args = FArgs;
    OpenURLs(Args);
}

void TformMain::OpenQueuedHandOffs()
{
    std::vector<QStringList> Queued;
    Queued.swap(FQueuedHandOffs);
    for (const QStringList& Lines : Queued)
        OpenURLs(Lines);
}

// --- close

bool TformMain::FormCloseQuery()
{
    if (!SaveBookmarkFile())
        return false;
    return ConfirmTerminate();
}

bool TformMain::SaveBookmarkFile() { return true; }
bool TformMain::ConfirmTerminate() { return true; }

// Each save runs on its own: one that fails is reported and the others still run.
void TformMain::FormClose()
{
    for (void (TformMain::*Step)() :
         {&TformMain::StopAllPages, &TformMain::SaveGroups, &TformMain::CloseBookmarkMenus, &TformMain::SaveTreeHeaders,
          &TformMain::SaveLayout, &TformMain::SaveOptions, &TformMain::SaveFormData, &TformMain::SaveToolbars,
          &TformMain::SaveHistoryLists, &TformMain::SaveSearchEngines})
        TEmbeddedWB::Guard([&] { (this->*Step)(); });
}

void TformMain::StopAllPages()
{
    for (TEmbeddedWB* B : FBrowsers)
        B->stop();
}

void TformMain::SaveGroups() {}
void TformMain::CloseBookmarkMenus() {}
void TformMain::SaveTreeHeaders() {}
void TformMain::SaveLayout() {}
void TformMain::SaveOptions() {}
void TformMain::SaveFormData() {}
void TformMain::SaveToolbars() {}
void TformMain::SaveHistoryLists() {}
void TformMain::SaveSearchEngines() {}

// --- destruction

// The pages close before the trees that list them are freed.
void TformMain::FormDestroy()
{
    for (void (TformMain::*Step)() :
         {&TformMain::DetachActivateHandlers, &TformMain::FreePlugins, &TformMain::LeaveInstanceRegistry,
          &TformMain::FreeHousekeepingTimer, &TformMain::DeletePrivacyInfo, &TformMain::CloseAllPages,
          &TformMain::FreeGroupTrees, &TformMain::CloseBookmarkEditor})
        TEmbeddedWB::Guard([&] { (this->*Step)(); });
}

void TformMain::DetachActivateHandlers()
{
    disconnect(FActivateHandler);
}

void TformMain::FreePlugins() {}

void TformMain::LeaveInstanceRegistry()
{
    if (InstanceRegistry) {
        InstanceRegistry->Close();
        InstanceRegistry.reset();
    }
}

void TformMain::FreeHousekeepingTimer()
{
    delete FHousekeepingTimer;
    FHousekeepingTimer = nullptr;
}

void TformMain::DeletePrivacyInfo() {}
void TformMain::FreeGroupTrees() {}
void TformMain::CloseBookmarkEditor() {}
