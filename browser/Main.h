#pragma once
// The main window of Wendlarix and its life cycle: creation, first activation, close query,
// close and destruction, each an ordered list of named steps. A step whose subsystem is not
// part of the program yet is an empty function kept in its place, so it is filled where it runs.

#include "browser/MainServices.h"
#include "bookmarks/BookmarkTrees.h"
#include "bookmarks/BrowserGroups.h"
#include "bookmarks/HistoryLists.h"
#include "bookmarks/SearchTexts.h"
#include "settings/WendlarixOptions.h"

#include <QMainWindow>
#include <QStringList>
#include <functional>
#include <memory>
#include <vector>

class QStackedWidget;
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
    // The stores of the data folder, from the window's creation on (the group trees until its
    // destruction); the search texts name engines of the search-engine tree, which outlives them.
    std::unique_ptr<TSearchEngineTree> SearchEngineTree;
    std::unique_ptr<TSearchTextTree> SearchTextTree;
    std::unique_ptr<TBrowserHistoryList> HistoryList;
    std::unique_ptr<TBrowserRecentryList> RecentryList;
    std::unique_ptr<TBrowserGroupTree> OpenPagesTree;
    std::unique_ptr<TBrowserGroupTree> GroupsTree;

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
};
