#pragma once
// The main window of Wendlarix and its life cycle: creation, first activation, close query,
// close and destruction, each an ordered list of named steps. A step whose subsystem is not
// part of the program yet is an empty function kept in its place, so it is filled where it runs.

#include "browser/MainServices.h"
#include "bookmarks/BookmarkTrees.h"
#include "settings/WendlarixOptions.h"

#include <QMainWindow>
#include <QPointer>
#include <QStringList>
#include <functional>
#include <memory>
#include <vector>

class ITBLaunchers;
class QMenu;
class QStackedWidget;
class QToolBar;
class TIniTree;
class TTBItemTree;
struct TToolbarArrangement;
class QStatusBar;
class QTimer;
class QWebEngineProfile;
class TEmbeddedWB;
class TCheckMessageDialog;
class TFirstInstance;
class TFlatTabControl;

class TformMain : public QMainWindow, public TMainServices {
    Q_OBJECT
public:
    // Profile serves every page and must outlive the window. Args are the command-line
    // arguments (the program name left out), opened at the first activation. BlockName names
    // the instance registry the window listens on for hand-offs.
    TformMain(QWebEngineProfile* Profile, const QStringList& Args, QWidget* Parent = nullptr,
              const QString& BlockName = QStringLiteral("hWendlarix.appinst"));
    ~TformMain() override;

    // --- pages
    // One new page per address, in order; empty texts and "javascript:" addresses open none.
    void OpenURLs(const QStringList& URLs);
    // A new page showing URL.
    TEmbeddedWB* OpenURL(const QString& URL);
    TEmbeddedWB* NewBrowser();
    int BrowserCount() const { return int(FBrowsers.size()); }
    TEmbeddedWB* Browser(int Index) const { return FBrowsers.at(size_t(Index)); }
    void CloseBrowser(TEmbeddedWB* Browser);
    void CloseAllPages();

    // The hand-off of a second start: its arguments, in order.
    void WMInstanceParams(const QStringList& Lines);

    bool ActivateInitDone() const { return FActivateInitDone; }
    // Closes the window as a termination request does: every save runs, no question is asked.
    void Terminate();
    // The bookmark tree of the bookmark file; absent until the first activation.
    TBookmarkMenuTree* BookmarkTree() const { return FBookmarkTree.get(); }
    QString BookmarkFileName() const { return FBookmarkFile; }

    // The questions of the life cycle, answered here by tests; by default the boxes are shown.
    // ExecuteDialog runs a confirmation box and answers its result; AskQuitWithoutSaving
    // answers whether to quit although the bookmark file could not be saved.
    std::function<int(TCheckMessageDialog& Dialog)> ExecuteDialog;
    std::function<bool(const QString& Text)> AskQuitWithoutSaving;
    // Called after a page was added, for those watching the window (tests, later the views).
    std::function<void(TEmbeddedWB* Browser)> OnBrowserAdded;

    // --- components the other parts of the window use
    QWidget* panelBrowser = nullptr;
    TFlatTabControl* tabsBrowser = nullptr;
    QStackedWidget* pageBrowser = nullptr;
    QStatusBar* stbarMain = nullptr;

    // --- what the other parts ask of the window
    QString DataPath() const override;
    TWendlarixOptions* MainOptions() const override { return Options.get(); }
    QAction* FindAction(const QString& Name) const override;
    QWidget* ThemeControl(const QString& Name) const override;
    TSideBarCaptionResources* SideBarCaptionResources() override { return FSideBarCaption.get(); }

    // The live options, from the window's creation on.
    std::unique_ptr<TWendlarixOptions> Options;

    // --- toolbars (MainToolbars.cpp)
    // The command source: its actions are the main menu, submenus as QAction::menu().
    QToolBar* toolbarMainMenu = nullptr;
    // The standard toolbar; user toolbars are made at run time, all with Tag 1.
    QToolBar* toolbarBrowser = nullptr;
    QMenu* pmenuToolBar = nullptr;
    QMenu* mitemToolbarPresetList = nullptr;
    QMenu* mitemUserToolbarVisibilityToggles = nullptr;
    QAction* actionToolbarShowLabel = nullptr;
    QAction* actionToolbarSetup = nullptr;
    QAction* actionToolbarSaveAs = nullptr;
    // The launcher menu's nodes, once there is a launcher menu; without it launcher lines of a
    // toolbar file are skipped.
    const ITBLaunchers* LaunchMenu = nullptr;
    // The folder of Toolbar.ini and the presets; empty: the user data folder once it is chosen.
    QString ToolbarDataPath;
    // FileName without folder gets the data folder in front, without file part "Toolbar.ini";
    // with a Tree no file is touched. A missing file changes nothing.
    void LoadToolbars(const QString& FileName, TIniTree* Tree) override;
    // Writes the arrangement; the close-time save (no name, no tree) is skipped after the
    // arrangement failed to load, so a damaged Toolbar.ini is not written over.
    void SaveToolbarsTo(const QString& FileName, TIniTree* Tree) override;
    std::vector<QToolBar*> GetCustomizableToolbars() override;
    using TMainServices::AcceptToolbarCommand;
    void AcceptToolbarCommand(TTBItemTree* Sender, QAction* Item, bool& Accept);
    void RebuildToolbarToggles() override;
    // File names matching Pattern (folders skipped), without extension, sorted.
    static QStringList ListPresetNames(const QString& Pattern);
    void mitemToolbarPresetListPopup();
    void actionToolbarSetupExecute();
    void actionToolbarSaveAsExecute();
    // The preset name prompt of the save-as command (tests replace it); false: cancelled.
    std::function<bool(const QStringList& Presets, QString& Name)> OnToolbarPresetNameQuery;

protected:
    void showEvent(QShowEvent* Event) override;
    void closeEvent(QCloseEvent* Event) override;

private:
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
    void AttachToolbarPopup(QToolBar* Toolbar);
    // The data folder with "/", empty while none is known (then no toolbar file is read or
    // written); FileName resolved against it, empty likewise.
    QString ToolbarFolder() const;
    QString ResolveToolbarFile(const QString& FileName) const;
    // This window's toolbars, commands and launcher menu, for the toolbar file routines.
    TToolbarArrangement ToolbarArrangement();

    // --- first activation, in order (runs once)
    void FormActivateInit();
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
    void LoadSearchText();
    void OpenArguments();
    void OpenQueuedHandOffs();

    // --- close
    bool FormCloseQuery();
    bool SaveBookmarkFile();
    bool ConfirmTerminate();
    void FormClose();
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
    void FreeGroupTrees();
    void CloseBookmarkEditor();

    void HousekeepingTimer();
    void ActivateBrowser(TEmbeddedWB* Browser);
    void BrowserTitleChange(TEmbeddedWB* Browser, const QString& Title);
    void tabsBrowserChange();

    QWebEngineProfile* FProfile;
    QStringList FArgs;
    QString FBlockName;
    std::unique_ptr<TFirstInstance> InstanceRegistry;
    QTimer* FHousekeepingTimer = nullptr;
    std::vector<TEmbeddedWB*> FBrowsers;
    // Hand-offs that arrived before the first activation, opened after the own arguments.
    std::vector<QStringList> FQueuedHandOffs;
    QMetaObject::Connection FActivateHandler;
    std::unique_ptr<TSideBarCaptionResources> FSideBarCaption;
    std::unique_ptr<TBookmarkMenuTree> FBookmarkTree;
    QString FBookmarkFile;
    // The bookmark file could not be read: it is left as it is at close.
    bool FBookmarkLoadFailed = false;
    bool FTerminating = false;
    int NextPageID = 1;
    bool FActivateInitDone = false;
    bool FClosed = false;
    bool FToolbarsLoadFailed = false;
    QPointer<QToolBar> FPopupToolbar;  // the toolbar pmenuToolBar was last opened on
};
