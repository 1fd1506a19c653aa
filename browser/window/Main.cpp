#include "browser/window/Main.h"
#include "browser/dialogs/DialogCommands.h"
#include "browser/automation/AutomationServer.h"

#include "browser/commands/MainCommandSet.h"

#include "RUV/RuvAppInstances.h"
#include "RUV/RuvDateTime.h"
#include "browser/downloads/IEDownloadMgr.h"
#include "browser/stores/StoreSteps.h"
#include "browser/window/MainMenus.h"
#include "browser/window/MainOptionIndexes.h"
#include "browser/pages/BrowserStates.h"
#include "browser/frame/MainStatusBar.h"
#include "browser/frame/MainStatusPanels.h"
#include "browser/frame/MainPanels.h"
#include "browser/frame/SideBar.h"
#include "browser/pages/EmbeddedWB.h"
#include "browser/pages/ProxyProbe.h"
#include "browser/window/MainTexts.h"
#include "controls/FlatTabs.h"
#include "platform/AppException.h"
#include "settings/WendlarixOptions.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QShowEvent>
#include <QTimer>
#include <QStackedWidget>
#include <QVBoxLayout>
#include <algorithm>

TformMain::TformMain(QWebEngineProfile* Profile, const QStringList& Args, QWidget* Parent, const QString& BlockName)
    : QMainWindow(Parent), FStores(std::make_unique<TMainStores>([this] { return DataPath(); })), FProfile(Profile), FArgs(Args), FBlockName(BlockName)
{
    MarkStartStep("TformMain");
    setObjectName(QStringLiteral("formMain"));
    setWindowTitle(MainTexts::ApplicationTitle);
    resize(1024, 768);

    panelBrowser = new QWidget(this);
    panelBrowser->setObjectName(QStringLiteral("panelBrowser"));
    // The status bar is the project's own panel bar, below the pages.
    auto* Central = new QWidget(this);
    auto* Column = new QVBoxLayout(Central);
    Column->setContentsMargins(0, 0, 0, 0);
    Column->setSpacing(0);
    FStatusBar = new TMainStatusBar(Central);
    auto* Panels = new TMainPanels(panelBrowser, Central);
    auto* SideBar = new TSideBar(*this, Panels, Central);
    Column->addWidget(SideBar, 1);
    Column->addWidget(FStatusBar);
    setCentralWidget(Central);
    CreateToolbars();
    FCommandSet = std::make_unique<TMainCommandSet>(*this);
    CreateThemeActions();
    CreatePageSet();
    FFrame = std::make_unique<TMainFrame>(*this, *SideBar, *Panels);
    FMenus = std::make_unique<TMainMenus>(*this);
    FCommandSet->Attach();
    RegisterCommands();
    new TMainStatusPanels(*this);
    ConnectWindowDialogs(*this);

    MarkStartStep("window's parts");
    FormCreate();
    new TIEDownloadMgr(FProfile, Options(), this);
}

TformMain::~TformMain()
{
    FPages->SetDestroying();
    FormDestroy();
    // Pages go before the profile that serves them, whatever a step of the destruction did.
    while (FPages->BrowserCount() > 0)
        FPages->DestroyBrowser(FPages->Browser(FPages->BrowserCount() - 1));
    // The strips outlive this body by a little; none of their events reaches the page set now.
    FPages.reset();
}

// The toolbars go in first, above the pages.
void TformMain::CreateToolbars()
{
    FToolbars = std::make_unique<TMainToolbars>(*this, *this);
}

void TformMain::LoadToolbars(const QString& FileName, TIniTree* Tree)
{
    FToolbars->LoadToolbars(FileName, Tree);
}

void TformMain::SaveToolbarsTo(const QString& FileName, TIniTree* Tree)
{
    FToolbars->SaveToolbarsTo(FileName, Tree);
}

std::vector<QToolBar*> TformMain::GetCustomizableToolbars()
{
    return FToolbars->GetCustomizableToolbars();
}

void TformMain::RebuildToolbarToggles()
{
    FToolbars->RebuildToolbarToggles();
}

// The page set lays its strips and page area into the page panel; the window follows its
// titles (caption, site nodes) and the load progress of the shown page.
void TformMain::CreatePageSet()
{
    FPages = std::make_unique<TMainPages>(FProfile, *FStores, FStatusBar, this, panelBrowser);
    // A proxy chosen in the window reaches the pages' engine before the next load it starts.
    new TProxyProbe(FProfile, FPages.get());
    auto* Layout = new QVBoxLayout(panelBrowser);
    Layout->setContentsMargins(0, 0, 0, 0);
    Layout->setSpacing(0);
    Layout->addWidget(FPages->LayerStrip());
    Layout->addWidget(FPages->TabStrip());
    Layout->addWidget(FPages->PageArea(), 1);
    FPages->SetOnUpdateCaption([this] { UpdateCaption(); });
    FGroups = std::make_unique<TMainGroups>(*FStores, *FPages);
    FSearch = std::make_unique<TMainSearch>(*FStores, *FPages);
    FPages->SetOnTabAdded([this](TEmbeddedWB* Browser, const QString& Caption) { FGroups->AddSiteNode(Browser, Caption); });
    FPages->SetOnPageRemoving([this](TEmbeddedWB* Browser) {
        FGroups->RemoveSiteNode(Browser);
        FFrame->RecentryChanged();
    });
    FPages->SetRunScriptFile([this](TEmbeddedWB*, const QString& Path) { RunAutomationScript(*this, Path); });
    connect(FPages.get(), &TMainPages::TitleChanged, this, [this](TEmbeddedWB* Browser, const QString& Text) {
        FGroups->SetSiteCaption(Browser, Text);
        if (Browser == FPages->ActiveBrowser())
            UpdateCaption();
    });
    connect(FPages.get(), &TMainPages::LoadProgress, this, [this](TEmbeddedWB* Browser, int Progress) {
        if (Browser == FPages->ActiveBrowser())
            FStatusBar->ShowProgress(Progress);
    });
}

void TformMain::showEvent(QShowEvent* Event)
{
    QMainWindow::showEvent(Event);
    if (!FActivateInitDone) {
        FActivateInitDone = true;
        FormActivateInit(true);
    } else {
        ScheduleActivateRest();
    }
}

bool TformMain::event(QEvent* Event)
{
    if (Event->type() != QEvent::UpdateRequest)
        return QMainWindow::event(Event);
    const qint64 Wait = FFrameEnded.isValid() ? NextFrameGapMs() - FFrameEnded.elapsed() : 0;
    if (Wait > 0) {
        // The changes stay marked; the frame that takes them is asked for again once the gap
        // is over (a paint that the system asks for meanwhile takes them as well).
        if (!FFrameQueued) {
            FFrameQueued = true;
            QTimer::singleShot(int(Wait), Qt::PreciseTimer, this, [this] {
                FFrameQueued = false;
                QCoreApplication::postEvent(this, new QEvent(QEvent::UpdateRequest), Qt::LowEventPriority);
            });
        }
        return true;
    }
    QElapsedTimer Clock;
    Clock.start();
    const bool Done = QMainWindow::event(Event);
    FLastFrameMs = Clock.elapsed();
    FFrameEnded.start();
    return Done;
}

// At least one display refresh, and as long as the last frame took (composing then takes no
// more than half of the loop's time), but never more than a few refreshes: a frame that took
// long once (the engine's compositor starting) does not hold back the next change for as long.
qint64 TformMain::NextFrameGapMs() const
{
    return std::clamp<qint64>(FLastFrameMs, FrameGapMs, 3 * FrameGapMs);
}

void TformMain::closeEvent(QCloseEvent* Event)
{
    if (FClosed) {
        Event->accept();
        return;
    }
    bool CanClose = false;
    GuardedCall([&] { CanClose = FormCloseQuery(); });
    if (!CanClose) {
        Event->ignore();
        return;
    }
    // The steps after the start's pages load what the close writes (the toolbars, the column
    // headers): a window that closes before they ran runs them first.
    if (FActivateRestWaiting || FActivateRestQueued)
        GuardedCall([&] { FormActivateRest(); });
    FClosed = true;
    GuardedCall([&] { FormClose(); });
    Event->accept();
    Q_EMIT Closed();
}

void TformMain::WMInstanceParams(const QStringList& Lines)
{
    if (!FActivateInitDone) {
        FQueuedHandOffs.push_back(Lines);
        return;
    }
    // General/ActivateIfGetParams: the window comes to the front before the pages open.
    if (Options() && Options()->General->GetBoolean(OptionIndex::General::ActivateIfGetParams)) {
        if (isMinimized())
            showNormal();
        raise();
        activateWindow();
    }
    OpenHandOff(Lines);
}

// A hand-off opens its pages up to the page limit. The addresses it refuses are not lost: they
// go to the recently-closed list, and the status bar says how many could not be opened.
void TformMain::OpenHandOff(const QStringList& Lines)
{
    TWideStringList List;
    List.AddStrings(Lines);
    FPages->OpenURLs(List);
    TBrowserOptions* BO = Options() ? Options()->Browser.get() : nullptr;
    if (!BO || !BO->GetBoolean(OptionIndex::BrowserMaxBrowserCountEnabled) ||
        FPages->TabStrip()->Tabs()->Count() < BO->GetInteger(OptionIndex::BrowserMaxBrowserCount))
        return;
    QStringList Refused;
    for (int I = 0; I < List.Count(); ++I) {
        const QString URL = List.Strings(I).trimmed();
        if (!List.Objects(I) && !URL.isEmpty() && !URL.startsWith(QLatin1String("javascript:"), Qt::CaseInsensitive) &&
            !FPages->IsIgnoredURL(URL))
            Refused.append(URL);
    }
    if (Refused.isEmpty())
        return;
    if (TBrowserRecentryList* Recentry = FStores->RecentryList()) {
        // In reverse, so the first refused address stands first in the list.
        for (auto It = Refused.crbegin(); It != Refused.crend(); ++It) {
            auto Rec = std::make_unique<TBrowserRecentryRec>();
            Rec->Title = *It;
            Rec->URL = *It;
            Rec->LastVisit = Now();
            Recentry->AddRecord(std::move(Rec));
        }
        Recentry->Changed = true;
    }
    qCWarning(lcMain).noquote() << Refused.size() << "pages not opened: the page limit is reached";
    if (FStatusBar)
        FStatusBar->ShowMessage(MainTexts::PagesNotOpened.arg(Refused.size()), 10);
}
