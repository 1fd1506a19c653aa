// The life cycle of the main window: the ordered steps of creation, first activation, close and
// destruction. Empty steps belong to parts of the window that are not in the program yet; each
// is filled where it stands.
#include "browser/window/Main.h"
#include "browser/address/LinkBar.h"
#include "browser/address/MainAddressBar.h"
#include "browser/dialogs/PopupMenuTree.h"
#include "browser/commands/ActionRegistry.h"
#include "browser/frame/MainStatusPanels.h"
#include "browser/input/ExtendedContextMenu.h"
#include "browser/input/MainInput.h"
#include "browser/window/MainServiceOps.h"
#include "browser/window/MainMenus.h"
#include "browser/window/MainOptionIndexes.h"
#include "browser/window/MainBookmarkEditor.h"
#include "browser/window/MainBookmarkSave.h"
#include "browser/window/MainPlacement.h"
#include "browser/window/MainTrayIcon.h"
#include "browser/frame/MainLayout.h"
#include "browser/plugins/PluginHost.h"
#include "browser/stores/StoreSteps.h"
#include "browser/commands/SecurityCommands.h"
#include "browser/pages/SecurityZone.h"
#include "browser/window/PrivacyCleanup.h"
#include "browser/window/ProgramEnd.h"
#include "browser/downloads/IEDownloadMgr.h"

#include "RUV/RuvAppInstances.h"
#include "browser/pages/EmbeddedWB.h"
#include "browser/window/MainTexts.h"
#include "Common/VTUtils.h"
#include "controls/FlatTabs.h"
#include "controls/MsgDlg.h"
#include "platform/AppException.h"
#include "platform/WholeFileWriter.h"
#include "settings/DataModule.h"
#include "settings/OutsideBrowser.h"
#include "settings/SideFiles.h"
#include "settings/WendlarixOptions.h"

#include <QApplication>
#include <QDialog>
#include <QScopedValueRollback>
#include <QDir>
#include <QEvent>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QStackedWidget>
#include <QThread>
#include <QTimer>
#include <QEvent>
#include <algorithm>
#include <functional>
#include <initializer_list>
#include <utility>

namespace {

const QString SHeaders = QStringLiteral("headers.dat");
const QString SBookmarkNotSaved =
    QStringLiteral("ブックマークファイル %1 を保存できませんでした。\n%2\n\n保存せずに終了しますか？");
// The files of a close that could not be written; the reasons and the files follow, each file
// name on a line of its own.
const QString SStoresNotSaved = QStringLiteral(
    "終了時に次のファイルを保存できませんでした。これらのファイルは書き換えず、元の内容のまま残してあります。");
const QString SDownloadsRunning = QStringLiteral("ダウンロード中のファイルが %1 件あります。\nダウンロードを中止して終了しますか？");
const QString SCancelDownloadsAndQuit = QStringLiteral("中止して終了(&Q)");
const QString SKeepWindow = QStringLiteral("キャンセル");

// The views whose column headers headers.dat keeps: every tree view of the window.
QList<QTreeView*> HeaderTrees(QWidget* Window)
{
    QList<QTreeView*> Trees;
    CollectVirtualTrees(Window, Trees);
    return Trees;
}

// Runs Step once on the turn of the event loop after Window first shows (an event filter of the
// window's own that goes with it).
class TWhenShown final : public QObject {
public:
    TWhenShown(QWidget* Window, std::function<void()> Step) : QObject(Window), FStep(std::move(Step))
    {
        Window->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* Watched, QEvent* Event) override
    {
        if (Event->type() == QEvent::Show && Watched == parent()) {
            Watched->removeEventFilter(this);
            QTimer::singleShot(0, this, [this] {
                // The step may run a loop of its own: nothing of this object is used after it.
                const std::function<void()> Step = std::move(FStep);
                deleteLater();
                GuardedCall([&] { Step(); });
            });
        }
        return false;
    }

private:
    std::function<void()> FStep;
};

// The text of the box that names the files of a close that were not written: the files grouped
// by their reason, in the order they failed.
QString StoresNotSavedText(const std::vector<TSaveFailureLog::TFailure>& Failures)
{
    QStringList Reasons;
    QList<QStringList> Files;
    for (const TSaveFailureLog::TFailure& F : Failures) {
        QString Why = WriteFailureReason(F.FileName, 0, F.Errno);
        if (Why.isEmpty())
            Why = F.Message.isEmpty() ? QStringLiteral("書き込めませんでした") : F.Message;
        qsizetype I = Reasons.indexOf(Why);
        if (I < 0) {
            I = Reasons.size();
            Reasons << Why;
            Files << QStringList();
        }
        Files[I] << QDir::toNativeSeparators(F.FileName);
    }
    QString Text = SStoresNotSaved;
    for (qsizetype I = 0; I < Reasons.size(); ++I)
        Text += QStringLiteral("\n\n") + Reasons[I] + u'\n' + Files[I].join(u'\n');
    return Text;
}

// Runs each step of the start on its own (see RunStoreStep), with a mark after each.
void RunStartSteps(TformMain& Window, std::initializer_list<std::pair<const char*, void (TformMain::*)()>> Steps)
{
    for (const auto& S : Steps) {
        const auto Step = S.second;
        RunStoreStep(QStringLiteral("start step failed"), [&] { (Window.*Step)(); });
        MarkStartStep(S.first);
    }
}

}  // namespace

// --- creation

void TformMain::FormCreate()
{
    // The other parts reach the window from here on, before its options exist.
    SetMainServices(this);
    // Page IDs are unique for the window's whole life: plug-ins may open pages while they load,
    // so the serial starts before any step runs and is never set back.
    FPages->ResetPageIDs();
    // Each step runs on its own: one that raises (a damaged file) is logged and the window still
    // comes up; a store whose file failed keeps it from being written over at close.
    RunStartSteps(*this, {{"CreateSearchEngines", &TformMain::CreateSearchEngines},
                          {"CreateLayerManager", &TformMain::CreateLayerManager},
                          {"CreateHistoryLists", &TformMain::CreateHistoryLists},
                          {"LoadPopupMenus", &TformMain::LoadPopupMenus},
                          {"CreateSideBarCaptionResources", &TformMain::CreateSideBarCaptionResources},
                          {"EnsureDataSubfolders", &TformMain::EnsureDataSubfolders},
                          {"CreateBookmarkEditor", &TformMain::CreateBookmarkEditor},
                          {"CreateSecurityZones", &TformMain::CreateSecurityZones},
                          {"LoadSearchEngineImages", &TformMain::LoadSearchEngineImages},
                          {"CreateGestureManager", &TformMain::CreateGestureManager},
                          {"CreateTrayIcon", &TformMain::CreateTrayIcon},
                          {"CreateTabStates", &TformMain::CreateTabStates},
                          {"InstallMessageHooks", &TformMain::InstallMessageHooks},
                          {"CreateOptions", &TformMain::CreateOptions},
                          // Plug-ins see the options from their first call, so they load after them.
                          {"LoadPlugins", &TformMain::LoadPlugins},
                          {"RegisterDropTargets", &TformMain::RegisterDropTargets},
                          {"CreateHousekeepingTimer", &TformMain::CreateHousekeepingTimer},
                          {"ApplyDefaultSecurities", &TformMain::ApplyDefaultSecurities},
                          {"LoadShortcuts", &TformMain::LoadShortcuts},
                          {"CreateGroupTrees", &TformMain::CreateGroupTrees},
                          {"ListenForHandOffs", &TformMain::ListenForHandOffs}});
}

// SearchEngine.xml of the data folder, else the shipped default, which is read but not copied:
// the data folder gets its own file when the window closes.
void TformMain::CreateSearchEngines() { FStores->CreateSearchEngines(); }
void TformMain::CreateLayerManager() {}
void TformMain::CreateHistoryLists() { FStores->CreateHistoryLists(); }
void TformMain::LoadPopupMenus()
{
    CreateExtendedContextMenu(*this);
    PopupMenus::LoadPopupMenus(this, DataPath(), [this](const QString& N) { return FindAction(N); },
                               [this](const QString& Title, const QString& File, const QString& Why, const QString& Kept) {
                                   ShowFileNotice(MainTexts::MenuFileSetAside.arg(QDir::toNativeSeparators(File), Why, Title,
                                                                                  QDir::toNativeSeparators(Kept)));
                               });
}
void TformMain::CreateSideBarCaptionResources()
{
    FSideBarCaption = std::make_unique<TSideBarCaptionResources>();
}
void TformMain::EnsureDataSubfolders()
{
    const QString Data = DataPath();
    if (Data.isEmpty())
        return;
    for (const char* Sub : {"css", "scripts"})
        if (!QDir().mkpath(Data + QLatin1String(Sub)))
            qCWarning(lcMain).noquote() << "cannot create" << Data + QLatin1String(Sub);
    FPages->SetScriptsPath(Data + QStringLiteral("scripts"));
}
void TformMain::CreateBookmarkEditor() { InstallBookmarkSave(*this); InstallBookmarkEditor(*this); }
void TformMain::CreateSecurityZones() { InstallSecurityZone(*this, DataPath(), FProfile); }
void TformMain::CreateGestureManager() { CreateMainInput(*this); }
void TformMain::CreateTrayIcon() { new TMainTrayIcon(*this); }
void TformMain::CreateTabStates() {}
void TformMain::InstallMessageHooks() { InstallInputHooks(*this); }
// The options file keeps one name whatever the program file is called. A file that cannot be
// read is logged and the defaults stand; the options' own files keep a copy of what they could
// not read before they are written again.
void TformMain::CreateOptions()
{
    FStores->CreateOptions(OptionsFileName(), [this](const QString& Name) { return FindAction(Name); });
    RestoreMainPlacement(this, Options());
    FFrame->Layout().RestoreLayout(Options());
    ApplyOptions();
}
// The plug-ins that the options enable, from the data folder's plugin folder.
void TformMain::LoadPlugins() { LoadWindowPlugins(*this); }
void TformMain::RegisterDropTargets() { StartAddressBar(*this); }

void TformMain::CreateHousekeepingTimer()
{
    FHousekeepingTimer = new QTimer(this);
    FHousekeepingTimer->setInterval(1000);
    connect(FHousekeepingTimer, &QTimer::timeout, this, [this] { GuardedCall([&] { HousekeepingTimer(); }); });
}

void TformMain::ApplyDefaultSecurities() { ApplyStartSecurities(*this); }

// The search engines' image strip comes from the shipped defaults when the data folder has
// none. No control of the window shows the engines' pictures yet, so the strip is not read here.
void TformMain::LoadSearchEngineImages() { FStores->CopySearchEngineImages(); }

// The default shortcut table: the data folder's, else the shipped one, which is then copied
// into the data folder byte for byte; then the user's ShortCut.ini over it.
void TformMain::LoadShortcuts() { LoadShortcutTables(*this); }
void TformMain::CreateGroupTrees()
{
    FStores->CreateGroupTrees();
    FFrame->GroupTreesCreated();
}

// The window takes hand-offs from its creation on; those that come before the first activation
// wait in a queue, so a second start in that span loses nothing.
void TformMain::ListenForHandOffs()
{
    InstanceRegistry = TFirstInstance::Take(FBlockName);
    InstanceRegistry->OnParams = [this](const QStringList& Lines) { WMInstanceParams(Lines); };
    InstanceRegistry->Activated();
}

// --- first activation

void TformMain::FormActivateInit(bool Shown)
{
    // As at creation, every step on its own: a file that cannot be read is reported, its store
    // marked not loaded, and the other steps still run. The pages of the start are asked for
    // first, as soon as the window and the engine's profile exist: the engine sends their
    // requests only once this returns to the event loop. When pages opened, the steps after
    // them wait for the next turn of the event loop after the window shows; the stores they
    // load are loaded by their first use before that (see TMainStores::DeferFirstLoads).
    FStores->DeferFirstLoads();
    // A large bookmark file is read on a thread of its own from here on (see OpenBookmarkMenus).
    FStores->OnBookmarksArrived = [this] { GuardedCall([&] { BookmarksArrived(); }); };
    FStores->OnHistoryArrived = [this] { GuardedCall([&] { HistoryArrived(); }); };
    RunStoreStep(QStringLiteral("bookmarks not read"), [&] { FStores->StartBookmarkRead(); });
    RunStoreStep(QStringLiteral("history not read"), [&] { FStores->StartHistoryRead(); });
    RunStartSteps(*this, {{"HideSiteCaption", &TformMain::HideSiteCaption},
                          {"RegisterInstance", &TformMain::RegisterInstance},
                          {"RestoreWindowState", &TformMain::RestoreWindowState},
                          {"RestoreLastBrowsers", &TformMain::RestoreLastBrowsers},
                          {"OpenArguments", &TformMain::OpenArguments},
                          {"OpenQueuedHandOffs", &TformMain::OpenQueuedHandOffs}});
    if (FPages->BrowserCount() == 0) {
        FormActivateRest();
        return;
    }
    WaitForStartPages();
    FActivateRestWaiting = true;
    if (Shown)
        ScheduleActivateRest();
}

void TformMain::WaitForStartPages()
{
    FStartPagesLoading = true;
    auto* Watch = new QObject(this);
    FStartPagesWatch = Watch;
    connect(FPages.get(), &TMainPages::DocumentCompleted, Watch, [this] {
        for (int I = 0; I < FPages->BrowserCount(); ++I)
            if (!FPages->Browser(I)->DocumentComplete())
                return;
        StartPagesLoaded();
    });
    QTimer::singleShot(StartPagesWaitMs, Watch, [this] { StartPagesLoaded(); });
}

void TformMain::StartPagesLoaded()
{
    if (!FStartPagesLoading)
        return;
    FStartPagesLoading = false;
    // Called from the watch's own connection: it goes on a later turn.
    if (FStartPagesWatch)
        FStartPagesWatch->deleteLater();
    GuardedCall([&] { BookmarksArrived(); });
    GuardedCall([&] { HistoryArrived(); });
}

void TformMain::ActivateBeforeShow()
{
    if (FActivateInitDone)
        return;
    FActivateInitDone = true;
    FormActivateInit(false);
}

void TformMain::ScheduleActivateRest()
{
    if (!FActivateRestWaiting)
        return;
    FActivateRestWaiting = false;
    FActivateRestQueued = true;
    QTimer::singleShot(0, this, [this] {
        if (FActivateRestQueued && !FClosed)
            FormActivateRest();
    });
}

// The first activation after the pages of the start: bookmarks, history and their menus and
// views, the toolbars, the theme.
void TformMain::FormActivateRest()
{
    if (FActivateRestDone)
        return;
    FActivateRestWaiting = false;
    FActivateRestQueued = false;
    RunStartSteps(*this, {{"DockBookmarkEditor", &TformMain::DockBookmarkEditor},
                          {"LoadTreeHeaders", &TformMain::LoadTreeHeaders},
                          {"StartHousekeepingTimer", &TformMain::StartHousekeepingTimer},
                          {"OpenBookmarkMenus", &TformMain::OpenBookmarkMenus},
                          {"LoadHistory", &TformMain::LoadHistory},
                          {"LoadRecentlyClosed", &TformMain::LoadRecentlyClosed},
                          {"FillActionHints", &TformMain::FillActionHints},
                          {"UpdateCaption", &TformMain::UpdateCaption},
                          {"AskDefaultBrowser", &TformMain::AskDefaultBrowser},
                          {"LoadCustomToolbars", &TformMain::LoadCustomToolbars},
                          {"InstallActivateHandlers", &TformMain::InstallActivateHandlers},
                          {"LoadTheme", &TformMain::LoadTheme},
                          {"AttachSearchEngineMenu", &TformMain::AttachSearchEngineMenu},
                          {"LoadSearchText", &TformMain::LoadSearchText}});
    FActivateRestDone = true;
}

void TformMain::HideSiteCaption() {}

void TformMain::RegisterInstance()
{
    if (InstanceRegistry)
        InstanceRegistry->Activated();
}

void TformMain::DockBookmarkEditor() { DockBookmarkEditorIn(*this); }
void TformMain::LoadTreeHeaders()
{
    if (!DataPath().isEmpty())
        ::LoadTreeHeaders(DataPath() + SHeaders, HeaderTrees(this));
}

void TformMain::StartHousekeepingTimer()
{
    if (FHousekeepingTimer)
        FHousekeepingTimer->start();
}

// The bookmark file named by the options (a bare name lies in the data folder), Bookmark.xml
// by default. A file that cannot be read leaves an empty tree, keeps a ".bad" copy beside it
// and is not written at close, so nothing of it is lost.
void TformMain::OpenBookmarkMenus()
{
    // Still on its thread: nothing asks for the tree before it is handed over, when
    // BookmarksArrived builds what shows it.
    if (FStores->BookmarksArriving() || (FStores->BookmarksReadApart() && FStartPagesLoading)) {
        FBookmarkViewsWaiting = true;
        FMenus->OpenOtherMenus();
        return;
    }
    FStores->FirstLoad(TMainStores::flBookmarks);
    FMenus->Open();
    RebuildLinkBar(*this);
}

// The bookmark file read on its thread is in place: the bookmark menu, the link bar and the
// editor's tree show it as they would have at their step.
void TformMain::BookmarksArrived()
{
    if (!FBookmarkViewsWaiting || FClosed || FStores->BookmarksArriving() || FStartPagesLoading)
        return;
    FBookmarkViewsWaiting = false;
    FMenus->OpenBookmarkMenu();
    RebuildLinkBar(*this);
    BindBookmarkEditor(*this);
    MarkStartStep("BookmarksArrived");
}
// History.dat; a data folder without one takes in an XML history, which is then kept as
// History.dat from the next close on.
void TformMain::LoadHistory()
{
    // Still on its thread: the view is filled when the list is handed over (and the start's
    // pages have loaded).
    if (FStores->HistoryArriving() || (FStores->HistoryReadApart() && FStartPagesLoading)) {
        FHistoryViewWaiting = true;
        return;
    }
    FStores->FirstLoad(TMainStores::flHistory);
    FFrame->HistoryLoaded();
}

void TformMain::HistoryArrived()
{
    if (!FHistoryViewWaiting || FClosed || FStores->HistoryArriving() || FStartPagesLoading)
        return;
    FHistoryViewWaiting = false;
    FFrame->HistoryLoaded();
    MarkStartStep("HistoryArrived");
}
void TformMain::LoadRecentlyClosed()
{
    FStores->FirstLoad(TMainStores::flRecentlyClosed);
    FFrame->RecentryChanged();
}
void TformMain::FillActionHints() { Actions().FillHints(); }

void TformMain::UpdateCaption()
{
    TMainServiceOps::Of(*this).UpdateCaption();
    if (auto* Panels = TMainStatusPanels::Of(*this))
        Panels->PageShown();
}

// Asked when the desktop names another program (or none) as its web browser. Yes registers this
// program as the options page's 標準のブラウザに設定する does; the check box ends the question
// for good. The box stands over the window: a start that has not shown the window yet asks once
// it shows. A termination that comes before or while it is open answers it: nothing is
// registered and the option stays.
void TformMain::AskDefaultBrowser()
{
    TWendlarixOptions* O = Options();
    if (!O || !O->General->GetBoolean(OptionIndex::General::AskDefaultBrowser) || FTerminating)
        return;
    if (O->IsDefaultBrowser ? O->IsDefaultBrowser() : IsProgramDefaultBrowser())
        return;
    const auto Ask = [this] {
        if (FTerminating || FClosed)
            return;
        TCheckMessageDialog Dialog(this);
        Dialog.SetButtons(MsgDlgButton(mbYes) | MsgDlgButton(mbNo));
        Dialog.SetDialogType(mtInformation);
        Dialog.SetCheckCaption(MainTexts::DoNotShowAgain);
        Dialog.SetChecked(false);
        Dialog.SetText({QString(MainTexts::DefaultBrowserQuestion).replace(QLatin1String("%s"), MainTexts::ApplicationTitle),
                        MainTexts::DefaultBrowserReason});
        const int Answer = ExecuteDialog ? ExecuteDialog(Dialog) : Dialog.Execute();
        // The options may have been replaced while the box waited (the options dialog): the
        // live ones take the answer.
        TWendlarixOptions* Live = Options();
        if (FTerminating || FClosed || !Live)
            return;
        if (Answer == mrYes && !RegisterProgramAsDefaultBrowser())
            QMessageBox::warning(this, MainTexts::ApplicationTitle, MainTexts::DefaultBrowserNotRegistered);
        if (Dialog.Checked())
            Live->General->SetBoolean(OptionIndex::General::AskDefaultBrowser, false);
    };
    if (isVisible())
        Ask();
    else
        new TWhenShown(this, Ask);
}
// The pages of the previous run, when the start-up options ask for them.
void TformMain::RestoreLastBrowsers()
{
    FGroups->RestoreLastBrowsers(DataPath(), !FArgs.isEmpty());
    FFrame->OpenPagesRestored();
}
// Toolbar.ini; one that cannot be read is named in the log, the toolbars keep their defaults and
// the file is not written at close.
void TformMain::LoadCustomToolbars()
{
    const QString File = FToolbars->ResolveToolbarFile(QString());
    if (!RunStoreStep(QStringLiteral("not loaded: ") + File, [&] { LoadToolbars(QString(), nullptr); }))
        ShowFileNotice(MainTexts::ToolbarFileSetAside.arg(QDir::toNativeSeparators(File)));
}

void TformMain::ShowFileNotice(const QString& Text)
{
    FFileNotices << Text;
    if (FFileNotices.size() > 1)
        return;  // the box of this turn is on its way
    QTimer::singleShot(0, this, [this] {
        const QStringList Texts = std::exchange(FFileNotices, QStringList());
        if (Texts.isEmpty() || FClosed)
            return;
        auto* Box = new QMessageBox(QMessageBox::Warning, MainTexts::ApplicationTitle, Texts.join(QStringLiteral("\n\n")),
                                    QMessageBox::Ok, this);
        Box->setObjectName(QStringLiteral("FileNoticeBox"));
        Box->setTextFormat(Qt::PlainText);
        Box->setAttribute(Qt::WA_DeleteOnClose);
        Box->setWindowModality(Qt::NonModal);
        Box->show();
    });
}

// Every activation makes this window the target of the next hand-off.
void TformMain::InstallActivateHandlers()
{
    FActivateHandler = connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState S) {
        if (S == Qt::ApplicationActive && InstanceRegistry)
            GuardedCall([&] { InstanceRegistry->Activated(); });
    });
}

void TformMain::RestoreWindowState()
{
    if (!Options())
        return;
    Options()->Tree()->SelectSection(QStringLiteral("Main"));
    // 0 normal, 1 minimised, 2 maximised; anything else is taken as the nearest of these.
    switch (std::clamp(Options()->Tree()->ReadInteger(QStringLiteral("WindowState"), 0), 0, 2)) {
    case 1:
        setWindowState(Qt::WindowMinimized);
        break;
    case 2:
        setWindowState(Qt::WindowMaximized);
        break;
    default:
        break;
    }
}
// After the search engines, whose titles the texts name.
// The engine menu fills itself from the engine tree when it first shows.
void TformMain::AttachSearchEngineMenu()
{
    if (TMainAddressBar* Bar = TMainAddressBar::Of(*this))
        Bar->AttachSearchEngineMenu();
}
void TformMain::LoadSearchText() { FStores->FirstLoad(TMainStores::flSearchText); }

// Without arguments the start-up addresses open when they are switched on; both are opened
// from a copy, so a page opened on the way cannot change the stored list or its order.
void TformMain::OpenArguments()
{
    if (!FArgs.isEmpty()) {
        const QStringList Args = FArgs;
        FPages->OpenURLs(Args);
        return;
    }
    if (!Options() || !Options()->Startup->GetBoolean(OptionIndex::StartupURLEnabled))
        return;
    QStringList URLs;
    for (int I = 0; I < Options()->Startup->StartupURLs.Count(); ++I)
        URLs.append(Options()->Startup->StartupURLs.Strings(I));
    FPages->OpenURLs(URLs);
}

void TformMain::OpenQueuedHandOffs()
{
    std::vector<QStringList> Queued;
    Queued.swap(FQueuedHandOffs);
    for (const QStringList& Lines : Queued)
        OpenHandOff(Lines);
}

// --- close

bool TformMain::FormCloseQuery()
{
    const QScopedValueRollback<bool> InQuery(FInCloseQuery, true);
    // The quit is asked first: what the user answers to the bookmark file's question is carried
    // out only once the window is to close. Running downloads make the one question of the
    // quit: they end with the window. A termination that comes while a question is open answers
    // it: the window closes.
    const int Downloads = ConfirmCancelDownloads();
    const bool Quit = Downloads >= 0 ? Downloads == 1 : ConfirmTerminate();
    if (!Quit && !FTerminating) {
        SaveBookmarksUnasked();
        return false;
    }
    return SaveBookmarkFile() || FTerminating;
}

// A quit the user declined still saves the bookmarks, as the housekeeping timer would: without
// a question, never over a file another program changed or one that could not be read.
void TformMain::SaveBookmarksUnasked()
{
    if (!BookmarksUnsaved() || FStores->BookmarkFileChangedOutside() || FStores->BookmarkFileUnreadable())
        return;
    if (SaveBookmark) {
        SaveBookmark();
        return;
    }
    QString Error;
    FStores->SaveBookmarkFile(Error);
}

// -1 when no download runs, else 1 when the user agreed to cancel them and quit, 0 when the
// window is to stay. Confirms/ApplicationTerminateDownloading off: they are cancelled unasked.
int TformMain::ConfirmCancelDownloads()
{
    const auto* Downloads = findChild<TIEDownloadMgr*>();
    const int Running = Downloads ? Downloads->RunningCount() : 0;
    if (FTerminating || Running == 0)
        return -1;
    if (!Options() || !Options()->Confirm->GetBoolean(OptionIndex::Confirm::ApplicationTerminateDownloading))
        return 1;
    QMessageBox Box(QMessageBox::Question, MainTexts::ConfirmCaption, SDownloadsRunning.arg(Running), QMessageBox::NoButton, this);
    QPushButton* Quit = Box.addButton(SCancelDownloadsAndQuit, QMessageBox::AcceptRole);
    Quit->setObjectName(QStringLiteral("btnCancelDownloadsAndQuit"));
    QPushButton* Keep = Box.addButton(SKeepWindow, QMessageBox::RejectRole);
    Keep->setObjectName(QStringLiteral("btnKeepWindow"));
    // A stray Enter keeps the downloads.
    Box.setDefaultButton(Keep);
    Box.setEscapeButton(Keep);
    Box.exec();
    return Box.clickedButton() == Quit ? 1 : 0;
}

namespace {

// While the session ends, a dialog that opens is answered as cancelled once it shows: the end
// waits for no one.
class TDismissDialogsAtEnd final : public QObject {
public:
    explicit TDismissDialogsAtEnd(QObject* Parent) : QObject(Parent)
    {
        setObjectName(QStringLiteral("DismissDialogsAtEnd"));
        qApp->installEventFilter(this);
    }
    bool eventFilter(QObject* Watched, QEvent* Event) override
    {
        if (Event->type() == QEvent::Show && Watched->isWidgetType()) {
            auto* W = static_cast<QWidget*>(Watched);
            if (W->isWindow() && W->isModal())
                QTimer::singleShot(0, W, [W] { Dismiss(W); });
        }
        return false;
    }
    static void Dismiss(QWidget* W)
    {
        if (auto* Dialog = qobject_cast<QDialog*>(W))
            Dialog->reject();
        else
            W->close();
    }
};

// Closes the window when it is deleted: deleteLater() deletes it only once control is back in
// the event loop that asked for it, after the loops opened inside that one have returned.
class TCloseWhenUnwound final : public QObject {
public:
    explicit TCloseWhenUnwound(TformMain* Main) : FMain(Main) {}
    ~TCloseWhenUnwound() override
    {
        if (FMain && !FMain->StartClosed())
            FMain->close();
    }

private:
    QPointer<TformMain> FMain;
};

}  // namespace

// The end of the session (SIGTERM, SIGINT, SIGHUP): the window closes with every save, whatever
// dialog is open. The open dialogs are dismissed as cancelled; when the close question is one of
// them, the close that asked it goes on, since a second close of a closing window does nothing.
// An end that comes inside the loop of a dialog (or any loop of its own) closes once that loop
// has returned: the code that opened the dialog finishes first, so what the dialog did not
// confirm (a bookmark being added, whose property dialog was cancelled) is gone before the saves.
void TformMain::Terminate()
{
    FTerminating = true;
    // What a second signal leaves in place: the downloads' temporaries go before the process.
    SetEndCleanup([this] { CloseDownloads(); });
    if (!findChild<QObject*>(QStringLiteral("DismissDialogsAtEnd"), Qt::FindDirectChildrenOnly))
        new TDismissDialogsAtEnd(this);
    bool DialogOpen = false;
    // A menu open over the window runs a loop of its own too.
    for (int I = 0; I < 16 && QApplication::activePopupWidget(); ++I) {
        DialogOpen = true;
        QApplication::activePopupWidget()->close();
    }
    for (int I = 0; I < 16; ++I) {
        QWidget* Modal = QApplication::activeModalWidget();
        if (!Modal)
            break;
        DialogOpen = true;
        TDismissDialogsAtEnd::Dismiss(Modal);
    }
    if (FInCloseQuery || FClosed)
        return;
    if (DialogOpen || QThread::currentThread()->loopLevel() > 1) {
        (new TCloseWhenUnwound(this))->deleteLater();
        return;
    }
    close();
}

// True when the window may close: the file was saved, there was nothing to save, or the user
// chose to quit without saving (the question defaults to No: a bookmark file that cannot be
// written never makes quitting impossible, nor loses the edits on a stray Enter).
bool TformMain::SaveBookmarkFile()
{
    // Nothing changed since the file was read or written: it is not written again, so it keeps
    // its inode and bytes, and no backup replaces the one beside it.
    if (!BookmarksUnsaved() && FStores->BookmarkFileUpToDate())
        return true;
    QString Error;
    // What another program wrote stays when this session has nothing to add to it; otherwise
    // the user decides, and a session that ends without asking keeps the other version beside.
    if (FStores->BookmarkFileChangedOutside()) {
        if (!BookmarksUnsaved())
            return true;
        if (!FTerminating && !ResolveBookmarkFileConflict(*this, true) && !FTerminating)
            return false;
        if (!BookmarksUnsaved() || !FStores->BookmarkFileChangedOutside())
            return true;
        const TEndStep Mark;
        FStores->SaveBookmarkFileOverOutside(Error);
        return true;
    }
    bool Saved = false;
    {
        const TEndStep Mark;
        Saved = FStores->SaveBookmarkFile(Error);
    }
    if (Saved || FTerminating)
        return true;
    if (FStores->BookmarkFileUnreadable())
        return !BookmarksUnsaved() || OfferBookmarksElsewhere(*this, true);
    const QString Text = SBookmarkNotSaved.arg(FStores->BookmarkFileName(), Error);
    if (AskQuitWithoutSaving)
        return AskQuitWithoutSaving(Text);
    return QMessageBox::question(this, MainTexts::ConfirmCaption, Text, QMessageBox::Yes | QMessageBox::No,
                                 QMessageBox::No) == QMessageBox::Yes;
}

bool TformMain::ConfirmTerminate()
{
    if (FTerminating || !Options() || !Options()->Confirm->GetBoolean(OptionIndex::Confirm::ApplicationTerminate))
        return true;
    TCheckMessageDialog Dialog(this);
    Dialog.SetButtons(MsgDlgButton(mbYes) | MsgDlgButton(mbNo));
    Dialog.SetDialogType(mtConfirmation);
    Dialog.SetTitle(MainTexts::ConfirmCaption);
    Dialog.SetCheckCaption(MainTexts::DoNotShowAgain);
    Dialog.SetChecked(false);
    Dialog.SetText({QString(MainTexts::QuitQuestion).replace(QLatin1String("%s"), MainTexts::ApplicationTitle)});
    const int Answer = ExecuteDialog ? ExecuteDialog(Dialog) : Dialog.Execute();
    Options()->Confirm->SetBoolean(OptionIndex::Confirm::ApplicationTerminate, !Dialog.Checked());
    return Answer == mrYes;
}

// Each save runs on its own: one that fails is logged and the others still run. Once all have
// been tried, the user who closed the window is told which files were not written and why; an
// end that no one watches (a signal, the display gone) leaves that to the log.
// The downloads go first, so that a termination that comes while the saves run leaves no
// temporary.
void TformMain::FormClose()
{
    const TSaveFailureLog NotSaved;
    for (void (TformMain::*Step)() :
         {&TformMain::CloseDownloads, &TformMain::StopAllPages, &TformMain::SaveGroups, &TformMain::CloseBookmarkMenus,
          &TformMain::SaveTreeHeaders, &TformMain::SaveLayout, &TformMain::SaveOptions, &TformMain::SaveFormData,
          &TformMain::SaveToolbars, &TformMain::SaveHistoryLists, &TformMain::SaveSearchEngines}) {
        const TEndStep Mark;
        RunStoreStep(QStringLiteral("not saved"), [&] { (this->*Step)(); });
    }
    if (FTerminating || NotSaved.Failures().empty())
        return;
    // Nothing of the window is used after it: the window's own end follows.
    auto* Box = new QMessageBox(QMessageBox::Warning, MainTexts::ApplicationTitle, StoresNotSavedText(NotSaved.Failures()),
                                QMessageBox::Ok, this);
    Box->setObjectName(QStringLiteral("StoresNotSavedBox"));
    Box->setAttribute(Qt::WA_DeleteOnClose);
    Box->setTextFormat(Qt::PlainText);
    Box->exec();
}

void TformMain::SaveStoresWithoutDisplay()
{
    if (FClosed)
        return;
    FClosed = true;
    FTerminating = true;
    for (void (TformMain::*Step)() :
         {&TformMain::CloseDownloads, &TformMain::SaveBookmarkFileAtEnd, &TformMain::SaveGroups,
          &TformMain::CloseBookmarkMenus, &TformMain::SaveTreeHeaders, &TformMain::SaveOptions,
          &TformMain::SaveToolbars, &TformMain::SaveHistoryLists, &TformMain::SaveSearchEngines}) {
        const TEndStep Mark;
        RunStoreStep(QStringLiteral("not saved"), [&] { (this->*Step)(); });
    }
    // What the engine keeps is cleared through the engine, which no longer runs its loop.
    const uint8_t EngineParts = dfIEHistory | dfIETemporary | dfIECookie;
    const uint8_t Flags = Options() ? Options()->Finally->GetDeleteFlags() : 0;
    GuardedCall([&] { LogPrivacyErrors(RunPrivacyCleanup(*this, uint8_t(Flags & ~EngineParts), true)); });
}

void TformMain::SaveBookmarkFileAtEnd() { SaveBookmarkFile(); }

// The download windows belong to the main window and close with it; running transfers are
// cancelled and their temporaries removed.
void TformMain::CloseDownloads()
{
    if (auto* Downloads = findChild<TIEDownloadMgr*>())
        Downloads->CloseAll();
    MarkEndCleanupDone();
}

void TformMain::StopAllPages()
{
    FPages->StopAllPages();
}

// LastWnd.xml lists the pages as the strip shows them, so the next start opens them so.
void TformMain::SaveGroups()
{
    FGroups->ArrangeSitesAsTabs();
    FStores->SaveGroups();
}
void TformMain::CloseBookmarkMenus() { FMenus->Close(); }
void TformMain::SaveTreeHeaders()
{
    if (!DataPath().isEmpty())
        ::SaveTreeHeaders(DataPath() + SHeaders, HeaderTrees(this));
}
void TformMain::SaveLayout()
{
    SaveMainPlacement(this, Options());
    FFrame->Layout().SaveLayout(Options());
}
// The options file and the options' side files, each written on its own.
void TformMain::SaveOptions() { FStores->SaveOptions(OptionsFileName()); }

// Forms.dat is one of the options' side files and was written with them.
void TformMain::SaveFormData() {}
void TformMain::SaveToolbars() { SaveToolbarsTo(QString(), nullptr); }
void TformMain::SaveHistoryLists() { FStores->SaveHistoryLists(); }
void TformMain::SaveSearchEngines() { FStores->SaveSearchEngines(); }

// --- destruction

// The pages close before the trees that list them are freed.
void TformMain::FormDestroy()
{
    for (void (TformMain::*Step)() :
         {&TformMain::DetachActivateHandlers, &TformMain::FreePlugins, &TformMain::LeaveInstanceRegistry,
          &TformMain::FreeHousekeepingTimer, &TformMain::DeletePrivacyInfo, &TformMain::CloseAllPages,
          &TformMain::FreeGroupTrees, &TformMain::CloseBookmarkEditor})
    {
        const TEndStep Mark;
        GuardedCall([&] { (this->*Step)(); });
    }
    if (MainServices() == this)
        SetMainServices(nullptr);
    SetEndCleanup(nullptr);
}

void TformMain::DetachActivateHandlers()
{
    disconnect(FActivateHandler);
}

void TformMain::FreePlugins() { FreeWindowPlugins(*this); }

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

void TformMain::DeletePrivacyInfo() { LogPrivacyErrors(RunPrivacyCleanup(*this, Options() ? Options()->Finally->GetDeleteFlags() : 0, true)); }
void TformMain::CloseAllPages() { FPages->CloseAllPages(); }
// The pages bound to the open-pages tree are closed by now.
void TformMain::FreeGroupTrees() { FStores->FreeGroupTrees(); }

void TformMain::CloseBookmarkEditor() { CloseBookmarkEditorOf(*this); }

// --- what the other parts ask of the window

QString TformMain::DataPath() const
{
    // No data module (a window made by a test): no folder, so nothing is read or written.
    const TDataModule1* D = TDataModule1::Instance();
    return D ? D->DataPath : QString();
}

QAction* TformMain::FindAction(const QString& Name) const
{
    if (QAction* Command = FCommandSet && !Name.isEmpty() ? Actions().Action(QStringView(Name)) : nullptr)
        return Command;
    return Name.isEmpty() ? nullptr : findChild<QAction*>(Name);
}

QWidget* TformMain::ThemeControl(const QString& Name) const
{
    return Name.isEmpty() ? nullptr : findChild<QWidget*>(Name);
}
