#pragma once
// The main window of Wendlarix and its life cycle: creation, first activation, close query,
// close and destruction, each an ordered list of named steps. A step whose subsystem is not
// part of the program yet is an empty function kept in its place, so it is filled where it runs.

#include "browser/pages/MainPages.h"
#include "browser/window/MainServices.h"
#include "browser/stores/MainStores.h"
#include "bookmarks/BrowserGroups.h"
#include "bookmarks/SearchTexts.h"
#include "settings/WendlarixOptions.h"

#include <QMainWindow>
#include <QPoint>
#include <QPointer>
#include <QStringList>
#include <functional>
#include <memory>
#include <unordered_map>
#include <vector>

class ITBLaunchers;
class QMenu;
class QPainter;
class QStackedWidget;
class QToolBar;
class TIniTree;
class TTBItemTree;
struct TToolbarArrangement;
class TMainStatusBar;
class QTimer;
class QWebEngineProfile;
class TEmbeddedWB;
class TformThemeEditor;
class TCheckMessageDialog;
class TFirstInstance;
class TFlatTabControl;
class TBookmarkMenuTree;
class TBrowserStates;
class TImageList;
class TObject;
class TTabStripInput;
class TWendlarixOptions;
class TWideStringList;
struct TBookmarkItemData;
struct TRect;

class TformMain : public QMainWindow, public TMainServices {
    Q_OBJECT
public:
    // Profile serves every page and must outlive the window. Args are the command-line
    // arguments (the program name left out), opened at the first activation. BlockName names
    // the instance registry the window listens on for hand-offs.
    TformMain(QWebEngineProfile* Profile, const QStringList& Args, QWidget* Parent = nullptr,
              const QString& BlockName = QStringLiteral("hWendlarix.appinst"));
    ~TformMain() override;

    // --- the page set: every page the window owns with its state, the tab strips and the page
    // area, opening, navigating and zooming pages.
    TMainPages& Pages() const { return *FPages; }

    // Housekeeping.
    void HousekeepingTimer();

    // The bookmark editor's modified state and save, called by the housekeeping timer (the
    // bookmark tree whose items are marked visited is BookmarkTree()).
    std::function<bool()> IsBookmarkModified;
    std::function<void()> SaveBookmark;
    // The clock of the housekeeping timer (seconds of the current minute); replaceable in tests.
    std::function<int()> ClockSeconds;


    // The hand-off of a second start: its arguments, in order.
    void WMInstanceParams(const QStringList& Lines);
    // Opens a handed-off list of addresses; what the page limit refuses is kept (see Main.cpp).
    void OpenHandOff(const QStringList& Lines);

    bool ActivateInitDone() const { return FActivateInitDone; }
    // Closes the window as a termination request does: every save runs, no question is asked.
    void Terminate();
    // The bookmark tree of the bookmark file; absent until the first activation.
    TBookmarkMenuTree* BookmarkTree() const { return FStores->BookmarkTree(); }
    QString BookmarkFileName() const { return FStores->BookmarkFileName(); }
    // The options, the bookmark tree and the stores of bookmarks/ with their load and save steps.
    TMainStores& Stores() const { return *FStores; }

    // The questions of the life cycle, answered here by tests; by default the boxes are shown.
    // ExecuteDialog runs a confirmation box and answers its result; AskQuitWithoutSaving
    // answers whether to quit although the bookmark file could not be saved.
    std::function<int(TCheckMessageDialog& Dialog)> ExecuteDialog;
    std::function<bool(const QString& Text)> AskQuitWithoutSaving;

    // --- components the other parts of the window use
    QWidget* panelBrowser = nullptr;
    // The status bar: the hint and message panel, the progress gauge and the other panels.
    TMainStatusBar* StatusBar() const { return FStatusBar; }

    // --- what the other parts ask of the window
    QString DataPath() const override;
    TWendlarixOptions* MainOptions() const override { return FStores->Options(); }
    QAction* FindAction(const QString& Name) const override;
    QWidget* ThemeControl(const QString& Name) const override;
    TSideBarCaptionResources* SideBarCaptionResources() override { return FSideBarCaption.get(); }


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

    // --- themes (MainThemes.cpp)
    QMenu* mitemTools = nullptr;
    QAction* actionThemeEdit = nullptr;
    // What a theme styles of this window.
    TThemeTargets& ThemeTargets();
    // Applies theme.ini of the data folder's theme folder, when there is one.
    void LoadCurrentTheme() override;
    // Opens the theme editor, or shows the open one again.
    void actionThemeEditExecute();
    // The open theme editor; absent when there is none.
    TformThemeEditor* ThemeEditor() const;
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

    // --- groups and search (MainGroups.cpp, MainSearch.cpp), over the stores above: the open
    // pages (LastWnd.xml, one site node per page), the saved groups (Groups.xml), the search
    // engines and the search texts.
    // The open-pages group "標準" that takes the sites of new pages; see DefaultGroupNode.
    TBrowserGroupNode* DefaultGroup = nullptr;
    // The site node of OpenPagesTree bound to the page; absent when none.
    TBrowserSiteNode* SiteNodeOfBrowser(const TEmbeddedWB* Browser) const;
    // The group that takes the site node of a new page: the default group.
    TBrowserGroupNode* GetTargetGroupNode();
    // DefaultGroup while it is a top-level node of OpenPagesTree; otherwise the first top-level
    // group titled "標準", or a new one appended, becomes it.
    TBrowserGroupNode* DefaultGroupNode();
    // A new page bound to Site and navigated to its address; absent at the page limit and for
    // script and ignored addresses (no page is made for them).
    TEmbeddedWB* OpenPageForSite(TBrowserSiteNode* Site);
    // Opens a saved group as pages: a copy of it goes before the placeholder of OpenPagesTree and
    // each of its sites opens a page bound to its copy.
    void OpenGroup(TBrowserGroupNode* Group);
    // False while the window is being destroyed. Otherwise Node is the site node bound to Page,
    // or the default group when there is none. Mode 1 deletes the site node found (Node then
    // becomes absent).
    bool FindSiteNodeOfPage(TEmbeddedWB* Page, TBrowserGroupNode*& Node, int Mode);
    // Searches Text with Engine in new pages: a "group:" engine searches with each engine it
    // names (one level deep). The text is recorded once in the search-text history with Engine
    // when a page opened and the text is not empty.
    void WebSearch(TSearchEngineNode* Engine, const QString& Text);

private:
    // The live options, from the window's creation on.
    TWendlarixOptions* Options() const { return FStores->Options(); }
    std::unique_ptr<TMainStores> FStores;
    void BindSiteNode(TBrowserSiteNode* Site, TEmbeddedWB* Browser);
    // A tabbed page without a site node gets one under GetTargetGroupNode, titled with the
    // document title, else Caption (the tab's), else the page's address.
    void AddSiteNode(TEmbeddedWB* Browser, const QString& Caption);
    // A page being freed leaves the tree (while the window is destroyed it only lets go).
    void RemoveSiteNode(TEmbeddedWB* Browser);
    void OpenSitesInOrder(const std::vector<TBrowserSiteNode*>& Sites);
    TEmbeddedWB* SearchInNewPage(TSearchEngineNode* Engine, const QString& Text);
    // What a site node asks of its page, one per bound page.
    std::unordered_map<const TEmbeddedWB*, std::shared_ptr<TBrowserSitePage>> FSitePages;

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
    void CloseAllPages();
    void FreeGroupTrees();
    void CloseBookmarkEditor();

    // --- pages
    void CreatePageSet();

    QWebEngineProfile* FProfile;
    QStringList FArgs;
    QString FBlockName;
    std::unique_ptr<TFirstInstance> InstanceRegistry;
    QTimer* FHousekeepingTimer = nullptr;
    TMainStatusBar* FStatusBar = nullptr;
    std::unique_ptr<TMainPages> FPages;
    int FLastSaveSlot = -1;
    bool FAddressBarMenuRebuild = false;
    bool FDestroying = false;
    // Hand-offs that arrived before the first activation, opened after the own arguments.
    std::vector<QStringList> FQueuedHandOffs;
    QMetaObject::Connection FActivateHandler;
    std::unique_ptr<TSideBarCaptionResources> FSideBarCaption;
    bool FTerminating = false;
    // The close question (the unsaved bookmark file, the quit question) is open.
    bool FInCloseQuery = false;
    bool FActivateInitDone = false;
    bool FClosed = false;
    bool FToolbarsLoadFailed = false;
    QPointer<QToolBar> FPopupToolbar;  // the toolbar pmenuToolBar was last opened on
    void CreateThemeActions();
    std::unique_ptr<TThemeTargets> FThemeTargets;
    QPointer<QWidget> FThemeEditor;
};
