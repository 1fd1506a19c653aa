#pragma once
// The main window of Wendlarix and its life cycle: creation, first activation, close query,
// close and destruction, each an ordered list of named steps. A step whose subsystem is not
// part of the program yet is an empty function kept in its place, so it is filled where it runs.

#include "browser/commands/CommandHandlers.h"
#include "browser/frame/MainFrame.h"
#include "browser/frame/MainGroups.h"
#include "browser/frame/MainSearch.h"
#include "browser/frame/MainToolbars.h"
#include "browser/pages/MainPages.h"
#include "browser/stores/MainStores.h"
#include "browser/window/MainServices.h"
#include "settings/WendlarixOptions.h"

#include <QElapsedTimer>
#include <QMainWindow>
#include <QPointer>
#include <QStringList>
#include <functional>
#include <memory>
#include <vector>

class QMenu;
class TMainMenus;
class TMainCommandSet;
class TActionRegistry;
class QTimer;
class QToolBar;
class QWebEngineProfile;
class TBookmarkMenuTree;
class TCheckMessageDialog;
class TFirstInstance;
class TIniTree;
class TMainStatusBar;
class TformThemeEditor;

class TformMain : public QMainWindow, public TMainServices {
    Q_OBJECT
public:
    // Profile serves every page and must outlive the window. Args are the command-line
    // arguments (the program name left out), opened at the first activation. BlockName names
    // the instance registry the window listens on for hand-offs.
    TformMain(QWebEngineProfile* Profile, const QStringList& Args, QWidget* Parent = nullptr,
              const QString& BlockName = QStringLiteral("hWendlarix.appinst"));
    ~TformMain() override;

    // --- the collaborators
    // The page set: every page the window owns with its state, the tab strips and the page
    // area, opening, navigating and zooming pages.
    TMainPages& Pages() const { return *FPages; }
    // The open pages as site nodes and the saved groups opened as pages.
    TMainGroups& Groups() const { return *FGroups; }
    // Web search in new pages and its search-text history.
    TMainSearch& Search() const { return *FSearch; }
    // The command source, the standard and user toolbars, their menu and files.
    TMainToolbars& Toolbars() const { return *FToolbars; }
    // The options, the bookmark tree and the stores of bookmarks/ with their load and save steps.
    TMainStores& Stores() const { return *FStores; }
    // The status bar: the hint and message panel, the progress gauge and the other panels.
    TMainStatusBar* StatusBar() const { return FStatusBar; }
    // The panel of the tab strips and the page area.
    QWidget* PagePanel() const { return panelBrowser; }
    // The side bar with its views, and the layout kept in the options.
    TMainFrame& Frame() const { return *FFrame; }

    // One second of housekeeping: the status message, the close queue, automatic refresh, the
    // bookmark save every 10 seconds.
    void HousekeepingTimer();
    // The bookmark editor's modified state and save, called by the housekeeping timer (the
    // bookmark tree whose items are marked visited is BookmarkTree()).
    void SetBookmarkSave(std::function<bool()> IsModified, std::function<void()> Save)
    {
        IsBookmarkModified = std::move(IsModified);
        SaveBookmark = std::move(Save);
    }
    // Bookmarks of this session that no save has written yet (the editor's or the window's own).
    bool BookmarksUnsaved() const { return IsBookmarkModified && IsBookmarkModified(); }
    // The clock of the housekeeping timer (seconds of the current minute); replaceable in tests.
    void SetClockSeconds(std::function<int()> Clock) { ClockSeconds = std::move(Clock); }

    // The hand-off of a second start: its arguments, in order.
    void WMInstanceParams(const QStringList& Lines);
    // Opens a handed-off list of addresses; what the page limit refuses is kept (see Main.cpp).
    void OpenHandOff(const QStringList& Lines);

    bool ActivateInitDone() const { return FActivateInitDone; }
    // The program's start: the first activation before the window shows, so that the start's
    // pages are asked for before the window's first paint. The steps after the pages wait for
    // the window to show (or to close).
    void ActivateBeforeShow();
    // The window has closed (its saves are written).
    bool StartClosed() const { return FClosed; }
    // The whole first activation ran: also the steps that wait a turn after the start's pages.
    bool StartDone() const { return FActivateRestDone; }
    // How long the views of a large bookmark file or history wait for the start's pages at most.
    static inline int StartPagesWaitMs = 2000;
    // Tells the user about a file the program could not use and set aside (kept, not written
    // over): the texts of one turn of the event loop go into one box ("FileNoticeBox") that
    // does not stop the program.
    void ShowFileNotice(const QString& Text);
    // Closes the window as a termination request does: every save runs, no question is asked,
    // the downloads are cancelled.
    void Terminate();
    // The display has gone and the process ends without a close (Qt ends it when the X server
    // goes away): the stores are written as the close writes them, save the window's placement
    // and layout, and the Finally clean-up of the data folder's files follows. Nothing in it
    // asks, paints or waits for an event. Does nothing once the window has closed.
    void SaveStoresWithoutDisplay();
    // The session is ending (Terminate): no question is asked any more.
    bool Terminating() const { return FTerminating; }
    // The bookmark tree of the bookmark file; absent until the first activation.
    TBookmarkMenuTree* BookmarkTree() const { return FStores->BookmarkTree(); }
    QString BookmarkFileName() const { return FStores->BookmarkFileName(); }

    // The questions of the life cycle, answered here by tests; by default the boxes are shown.
    // ExecuteDialog runs a confirmation box and answers its result; AskQuitWithoutSaving
    // answers whether to quit although the bookmark file could not be saved.
    void SetExecuteDialog(std::function<int(TCheckMessageDialog& Dialog)> Execute) { ExecuteDialog = std::move(Execute); }
    void SetAskQuitWithoutSaving(std::function<bool(const QString& Text)> Ask) { AskQuitWithoutSaving = std::move(Ask); }

    // --- what the other parts ask of the window
    QString DataPath() const override;
    TWendlarixOptions* MainOptions() const override { return FStores->Options(); }
    QAction* FindAction(const QString& Name) const override;
    QWidget* ThemeControl(const QString& Name) const override;
    TSideBarCaptionResources* SideBarCaptionResources() override { return FSideBarCaption.get(); }
    TImageList* ImageList(TMainImageList Which) const override;
    // What each command of the window does, by command name (MainCommands.cpp registers the
    // families); the window's actions run their handler from here.
    TCommandHandlers& CommandHandlers() { return FCommandHandlers; }
    const TCommandHandlers& CommandHandlers() const { return FCommandHandlers; }
    // The window's actions, one per command, and their states and menus (browser/commands/).
    TActionRegistry& Actions() const;
    TMainCommandSet& CommandSet() const { return *FCommandSet; }
    // The bookmark, history, launcher, scripts, system and tab menus (MainMenus.cpp).
    TMainMenus* Menus() const { return FMenus.get(); }

    // The toolbar routines, answered by the toolbars.
    void LoadToolbars(const QString& FileName, TIniTree* Tree) override;
    void SaveToolbarsTo(const QString& FileName, TIniTree* Tree) override;
    std::vector<QToolBar*> GetCustomizableToolbars() override;
    void RebuildToolbarToggles() override;

    // Carries the live options into the window: the tab strip, the pages, the user agent, the
    // generated menus, list capacities. Old is the options object the live one replaced (the
    // options dialog's OK passes it); without it (at start) nothing is compared.
    void ApplyOptions(TWendlarixOptions* Old = nullptr);

    // --- themes (MainThemes.cpp)
    QMenu* ToolsMenu() const { return mitemTools; }
    QAction* ThemeEditAction() const { return actionThemeEdit; }
    // What a theme styles of this window.
    TThemeTargets& ThemeTargets();
    // Applies theme.ini of the data folder's theme folder, when there is one.
    void LoadCurrentTheme() override;
    // Opens the theme editor, or shows the open one again.
    void actionThemeEditExecute();
    // The open theme editor; absent when there is none.
    TformThemeEditor* ThemeEditor() const;

private:
    // The live options, from the window's creation on.
    TWendlarixOptions* Options() const { return FStores->Options(); }
    std::unique_ptr<TMainStores> FStores;
    QWidget* panelBrowser = nullptr;
    QMenu* mitemTools = nullptr;
    QAction* actionThemeEdit = nullptr;
    std::function<bool()> IsBookmarkModified;
    std::function<void()> SaveBookmark;
    std::function<int()> ClockSeconds;
    std::function<int(TCheckMessageDialog& Dialog)> ExecuteDialog;
    std::function<bool(const QString& Text)> AskQuitWithoutSaving;

Q_SIGNALS:
    // The window has closed and its saves are written; the program ends with it.
    void Closed();

protected:
    void showEvent(QShowEvent* Event) override;
    // No menu of Qt's own: every bar opens the toolbar menu, whose ticks show hidden bars again.
    QMenu* createPopupMenu() override { return nullptr; }
    void closeEvent(QCloseEvent* Event) override;
    // Paces the window's frames (see FrameGapMs).
    bool event(QEvent* Event) override;

private:
    // A frame of the window is composed as a whole, with its pages' views, and handed to the
    // display (in software where there is no GPU, 10-20 ms each); a run of small changes (ten
    // pages each reporting progress, address and title) would keep the event loop composing
    // frame after frame while the engine, which serves the pages from the same loop, waits. So
    // a frame comes no sooner than one display refresh after the previous one ended (longer
    // after one that took longer), and takes in every change of that time.
    static constexpr int FrameGapMs = 16;
    qint64 NextFrameGapMs() const;
    QElapsedTimer FFrameEnded;
    qint64 FLastFrameMs = 0;
    bool FFrameQueued = false;
    // --- creation, in order
    void FormCreate();
    void CreateSearchEngines();
    void CreateLayerManager();
    void CreateHistoryLists();
    void LoadPopupMenus();
    void CreateSideBarCaptionResources();
    void EnsureDataSubfolders();
    void CreateBookmarkEditor();
    void CreateSecurityZones();
    void CreateGestureManager();
    void CreateTrayIcon();
    void CreateTabStates();
    void InstallMessageHooks();
    void CreateOptions();
    void LoadPlugins();
    void RegisterDropTargets();
    void CreateHousekeepingTimer();
    void ApplyDefaultSecurities();
    void LoadSearchEngineImages();
    void LoadShortcuts();
    void CreateGroupTrees();
    void ListenForHandOffs();
    void CreateToolbars();

    // --- first activation, in order (runs once); the part after the start's pages may wait a turn
    void FormActivateInit(bool Shown);
    void ScheduleActivateRest();
    void FormActivateRest();
    void HideSiteCaption();
    void RegisterInstance();
    void DockBookmarkEditor();
    void LoadTreeHeaders();
    void StartHousekeepingTimer();
    void OpenBookmarkMenus();
    void LoadHistory();
    void LoadRecentlyClosed();
    void FillActionHints();
    void UpdateCaption();
    void AskDefaultBrowser();
    void RestoreLastBrowsers();
    void LoadCustomToolbars();
    void InstallActivateHandlers();
    void RestoreWindowState();
    void LoadTheme();
    void AttachSearchEngineMenu();
    void LoadSearchText();
    void OpenArguments();
    void OpenQueuedHandOffs();

    // --- close
    bool FormCloseQuery();
    bool SaveBookmarkFile();
    void SaveBookmarksUnasked();
    void SaveBookmarkFileAtEnd();
    bool ConfirmTerminate();
    int ConfirmCancelDownloads();
    void FormClose();
    void CloseDownloads();
    void StopAllPages();
    void SaveGroups();
    void CloseBookmarkMenus();
    void SaveTreeHeaders();
    void SaveLayout();
    void SaveOptions();
    void SaveFormData();
    void SaveToolbars();
    void SaveHistoryLists();
    void SaveSearchEngines();

    // --- destruction, in order
    void FormDestroy();
    void DetachActivateHandlers();
    void FreePlugins();
    void LeaveInstanceRegistry();
    void FreeHousekeepingTimer();
    void DeletePrivacyInfo();
    void CloseAllPages();
    void FreeGroupTrees();
    void CloseBookmarkEditor();

    // --- pages
    void CreatePageSet();
    // --- commands (MainCommands.cpp)
    void RegisterCommands();
    TCommandHandlers FCommandHandlers;

    QWebEngineProfile* FProfile;
    QStringList FArgs;
    QString FBlockName;
    std::unique_ptr<TFirstInstance> InstanceRegistry;
    QTimer* FHousekeepingTimer = nullptr;
    TMainStatusBar* FStatusBar = nullptr;
    std::unique_ptr<TMainToolbars> FToolbars;
    std::unique_ptr<TMainPages> FPages;
    std::unique_ptr<TMainGroups> FGroups;
    std::unique_ptr<TMainSearch> FSearch;
    std::unique_ptr<TMainFrame> FFrame;
    int FLastSaveSlot = -1;
    bool FAddressBarMenuRebuild = false;
    // Hand-offs that arrived before the first activation, opened after the own arguments.
    std::vector<QStringList> FQueuedHandOffs;
    QMetaObject::Connection FActivateHandler;
    std::unique_ptr<TSideBarCaptionResources> FSideBarCaption;
    bool FTerminating = false;
    // The close question (the unsaved bookmark file, the quit question) is open.
    bool FInCloseQuery = false;
    bool FActivateInitDone = false;
    bool FActivateRestDone = false;
    // The steps after the start's pages wait for the window to show, or are queued for a turn.
    bool FActivateRestWaiting = false;
    bool FActivateRestQueued = false;
    // The bookmark file was still being read when its step came: its menu, the link bar and
    // the editor's tree are built when the stores hand it over.
    bool FBookmarkViewsWaiting = false;
    void BookmarksArrived();
    // The same for the history and its view.
    bool FHistoryViewWaiting = false;
    void HistoryArrived();
    // The start's pages are still loading: the views of a bookmark file or history large enough
    // to be read on a thread are built once every page has loaded, or StartPagesWaitMs after
    // they were asked for, so that building them does not hold up the pages' first frames.
    bool FStartPagesLoading = false;
    QPointer<QObject> FStartPagesWatch;  // holds the connections and the timer of that wait
    void WaitForStartPages();
    void StartPagesLoaded();
    bool FClosed = false;
    QStringList FFileNotices;
    void CreateThemeActions();
    std::unique_ptr<TThemeTargets> FThemeTargets;
    QPointer<QWidget> FThemeEditor;
    std::unique_ptr<TMainCommandSet> FCommandSet;
    // Last: it goes first, while the stores whose bookmark menu it shows still exist.
    std::unique_ptr<TMainMenus> FMenus;
};
