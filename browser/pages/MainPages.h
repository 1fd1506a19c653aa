#pragma once
// The main window's page set: every page the window owns (tabbed or not, in creation order) with
// its state, the activation order, the close queue, the tab layers and tab states, the tab strip
// and layer strip with their handlers, the page area, and opening, navigating and zooming pages.
// Events that several parts of the window follow (title, address, load progress, securities,
// favicon) are signals; the hooks of a single listener are set once by the window.

#include "browser/pages/BrowserLists.h"
#include "browser/pages/PatternList.h"

#include <QIcon>
#include <QObject>
#include <QPoint>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <unordered_map>
#include <vector>

class QMenu;
class QMimeData;
class QPainter;
class QStackedWidget;
class QUrl;
class QWebEngineNewWindowRequest;
class QWebEngineProfile;
class TBookmarkMenuTree;
class TBrowserStates;
class TEmbeddedWB;
enum class TWindowOpenStep;
class TFlatTabControl;
class TImageList;
class TMainStatusBar;
class TMainStores;
class TObject;
class TTabStripInput;
class TWendlarixOptions;
class TWideStringList;
struct TBookmarkItemData;
struct TRect;

class TMainPages : public QObject {
    Q_OBJECT
public:
    // The strips and the page area are made as children of Panel (the window lays them out),
    // the tab menu as a child of Window. Profile serves every page; Stores gives the options and
    // the bookmark tree; the status bar shows messages, link texts and the zoom.
    TMainPages(QWebEngineProfile* Profile, TMainStores& Stores, TMainStatusBar* StatusBar, QWidget* Window,
               QWidget* Panel);
    ~TMainPages() override;
    TMainPages(const TMainPages&) = delete;
    TMainPages& operator=(const TMainPages&) = delete;

    // --- components
    TFlatTabControl* TabStrip() const { return tabsBrowser; }
    TFlatTabControl* LayerStrip() const { return tabsBrowserLayer; }
    QStackedWidget* PageArea() const { return pageBrowser; }
    QMenu* TabMenu() const { return pmenuTabsBrowser; }
    // The pictures of the tab states (the strip draws them; a theme may replace them).
    TImageList* StateImages() const { return imgsBrowserState; }

    // --- hooks of a single listener
    // The window's caption follows the shown page.
    void SetOnUpdateCaption(std::function<void()> Hook) { FOnUpdateCaption = std::move(Hook); }
    // A page got its tab (Caption is the tab's text) / a page is being freed; the groups bind
    // and unbind its site node.
    void SetOnTabAdded(std::function<void(TEmbeddedWB*, const QString&)> Hook) { FOnTabAdded = std::move(Hook); }
    void SetOnPageRemoving(std::function<void(TEmbeddedWB*)> Hook) { FOnPageRemoving = std::move(Hook); }
    // The scripts folder of the data folder ("<script=NAME>" names a file there).
    void SetScriptsPath(const QString& Path) { FScriptsPath = Path; }
    const QString& ScriptsPath() const { return FScriptsPath; }
    // Runs a script file after a page's load (nil: scripts are not run).
    void SetRunScriptFile(std::function<void(TEmbeddedWB* Browser, const QString& Path)> Hook)
    {
        FRunScriptFile = std::move(Hook);
    }
    // From the window's destruction on no page is made.
    void SetDestroying() { FDestroying = true; }
    bool Destroying() const { return FDestroying; }
    void ResetPageIDs() { NextPageID = 1; }

    // --- pages
    int BrowserCount() const { return int(FBrowsers.size()); }
    TEmbeddedWB* Browser(int Index) const { return FBrowsers.at(size_t(Index)); }
    TBrowserStates* BrowserStatesOf(const TEmbeddedWB* Browser) const;
    // The page with the serial number ID (its state's ID); absent once that page is gone.
    TEmbeddedWB* BrowserOfID(int32_t ID) const;
    int BrowserTabIndex(const TEmbeddedWB* Browser) const;
    TEmbeddedWB* ActiveBrowser() const { return FActiveBrowser; }
    bool HasActiveBrowser() const { return FActiveBrowser != nullptr; }
    bool HasActiveDocument() const;
    bool HasActiveHTMLDocument() const;
    void CollectBrowsers(std::vector<TEmbeddedWB*>& List) const;
    bool IsBrowserFocused() const;

    // --- page creation and tabs
    TEmbeddedWB* CreateBrowser();
    // Index < 0 places the tab by Browser.Tab/NewTabPosition.
    void AddBrowserTab(TEmbeddedWB* Browser, const QString& Caption, int Index = -1);
    // Where a new tab goes by Browser.Tab/NewTabPosition.
    int NewTabIndex() const;
    void CloseBrowserTab(int Index, bool SelectLeft);
    void CloseAllPages();
    // Removes every trace of the page from the window and deletes it (BrowserDestroy's work
    // runs before the page is half gone).
    void DestroyBrowser(TEmbeddedWB* Browser);
    // Makes the tab active and shows its page (also when it is active already).
    void ActivateBrowserTab(int Index);
    void StopAllPages();

    // --- opening and navigating
    TEmbeddedWB* OpenURL(const QString& URL, const TBookmarkItemData* Data, bool NewPage);
    TEmbeddedWB* NewBrowser(const QString& URL);
    // Entries may carry a TBookmarkItemData (owned by the list) as object; on return every
    // object is the entry's page or nil.
    void OpenURLs(TWideStringList& List);
    void OpenURLs(const QStringList& URLs);
    void NavigateBrowser(TEmbeddedWB* Browser, const QString& URL, bool Trusted = true);
    TEmbeddedWB* GetBrowserForNavigate();
    bool IsIgnoredURL(const QString& URL);
    // Sets the page's securities and tells the listeners.
    void SetSecurities(TEmbeddedWB* Browser, uint32_t Securities);

    // --- housekeeping (one second of the window's timer)
    // Works off the close queue: a loading page is stopped first, the others are closed.
    void CloseQueuedPages();
    // Reloads the pages whose automatic refresh is due.
    void RefreshPages();
    void CountBlockedPopup();
    int BlockedPopupCount() const { return FBlockedPopupCount; }

    // --- zoom and highlighting of the active page / a page
    void SetZoom(int Percent);
    void ZoomBy(int Delta);
    // The last zoom value read or written for the active page, "1.00" style ("" = none).
    // The body zoom of the shown document as its style holds it ("" is 100 %), read again
    // whenever another document is shown.
    const QString& ZoomText() const { return FZoomText; }
    void HighlightWords(TEmbeddedWB* Browser, const QString& Words);

    // --- the tab strip's handlers
    void tabsBrowserChange(TObject* Sender);
    void FlatTabsChanging(TObject* Sender, bool& AllowChange);
    void tabsBrowserDrawTab(TObject* Sender, QPainter* Canvas, int Index, const TRect& TabRect);
    void tabsBrowserLayerChange(TObject* Sender);
    void TabMouseAction(int Code);
    int TabImageIndex(int Index) const;
    // Builds the drag data of a tab: the address as uri-list and text, the title with it, and a
    // mark of this process's tab strip naming the page by its serial number.
    QMimeData* CreateTabMimeData(int Index) const;
    // Whether Data is a tab drag of this strip (see CreateTabMimeData); Dragged is its page,
    // absent once that page is gone.
    bool IsTabDrag(const QMimeData& Data, TEmbeddedWB*& Dragged) const;
    void actionBrowserNavigateLockExecute();

    // --- the page lists and the tab strip's state
    TBrowserList& CloseQueue() { return FCloseQueue; }
    const TActiveOrderList& ActiveOrder() const { return FActiveOrder; }
    TBrowserLayerManager* LayerManager() const { return FLayerManager.get(); }
    TBrowserTabStates& TabStates() { return FTabStates; }
    // A page asked for a new window since the page set was made or the flag was cleared.
    bool NewWindowRequested() const { return FNewWindowRequested; }
    void SetNewWindowRequested(bool Value) { FNewWindowRequested = Value; }
    // Where a tab drag began; (-1, -1) while none is under way.
    QPoint DragStart() const { return FDragStart; }
    // The address box's text (the box itself belongs to the tool bars).
    const QString& AddressText() const { return FAddressText; }
    // Tells the listeners when the text changes.
    void SetAddressText(const QString& Text);

Q_SIGNALS:
    // A tabbed page's title changed (its tab shows Text by now).
    void TitleChanged(TEmbeddedWB* Browser, const QString& Text);
    // The address of the shown page, as the address box shows it.
    void AddressChanged(const QString& Address);
    // A tabbed page's load progress in percent.
    void LoadProgress(TEmbeddedWB* Browser, int Progress);
    // The page's securities were set.
    void SecuritiesChanged(TEmbeddedWB* Browser);
    // A tabbed page's favicon changed.
    void IconChanged(TEmbeddedWB* Browser, const QIcon& Icon);
    // A page's document completed (its back and forward entries may have changed with it).
    void DocumentCompleted(TEmbeddedWB* Browser);
    // The shown document's zoom (ZoomText) changed.
    void ZoomChanged();

private:
    TWendlarixOptions* Options() const;
    void CreatePageComponents();
    void DetachPageComponents();
    void AttachPageEvents(TEmbeddedWB* Browser);
    void AttachTabEvents(TEmbeddedWB* Browser);
    // Favicon and PageRank of pages (MainPageRequests.cpp): the requests a completed document
    // makes, and the window's answers to their results.
    void AttachStateEvents(TBrowserStates* States);
    void RequestPageStates(TEmbeddedWB* Browser, const QUrl& URL, bool Visited);
    void BrowserStatesFavIconChange(TBrowserStates* States);
    // The page's icon for the bookmarks of Address that have none.
    void SetBookmarkIcons(TBookmarkMenuTree* Tree, const QString& Address, const QByteArray& Bytes);
    void BrowserStatesPageRankChange(TBrowserStates* States);
    void BrowserDestroy(TEmbeddedWB* Browser);
    void BrowserBeforeNavigate2(TEmbeddedWB* Sender, const QUrl& URL, int Type, bool IsMainFrame, bool& Cancel);
    void BrowserNewWindow2(TEmbeddedWB* Sender, QWebEngineNewWindowRequest& Request);
    void BrowserDocumentComplete(TEmbeddedWB* Sender, const QUrl& URL, bool Ok);
    void BrowserProgressChange(TEmbeddedWB* Sender, int Progress);
    void BrowserStatusTextChange(TEmbeddedWB* Sender, const QString& Text);
    void BrowserTitleChange(TEmbeddedWB* Sender, const QString& Text);
    void BrowserCloseQuery(TEmbeddedWB* Sender, bool& CanClose);
    void BrowserScriptError(TEmbeddedWB* Sender, int Line, const QString& Message);
    bool RunMailer(const QString& URL);
    bool IsExceptedPopup(const TBrowserStates* States) const;
    bool IsExceptedPopupAddress(const QString& URL) const;
    bool BrowserPopupQuery(TEmbeddedWB* Opener, TWindowOpenStep Step);
    // Whether the page limit (Browser/MaxBrowserCount) leaves room for one more page, the
    // windows scripts were allowed that have not come yet counted in.
    bool RoomForNewWindow() const;
    // The windows scripts were allowed that have not come yet: each holds a place under the
    // limit until it comes or its window.open returns without one.
    int AwaitedWindows() const;
    void ApplyBookmarkData(TEmbeddedWB* Browser, const TBookmarkItemData* Data);
    void SetActiveBrowser(TEmbeddedWB* Browser);
    void UpdateCaption();
    void RepaintTab(TEmbeddedWB* Browser);
    void ShowStatusMessage(const QString& Text, int Seconds);
    void UpdateStripVisibility();
    void tabsBrowserMouseDown(Qt::MouseButton Button, const QPoint& Pt);
    void tabsBrowserMouseUp(Qt::MouseButton Button, const QPoint& Pt);
    void tabsBrowserMouseMove(const QPoint& Pt);
    void tabsBrowserDblClick(const QPoint& Pt);
    void RunZoomScript(const QString& Script);
    void ReadShownZoom();
    void SetZoomText(const QString& Text);
    friend class TTabStripInput;

    QWebEngineProfile* FProfile;
    TMainStores& FStores;
    TMainStatusBar* FStatusBar;
    QWidget* FWindow;
    TFlatTabControl* tabsBrowser = nullptr;
    TFlatTabControl* tabsBrowserLayer = nullptr;
    QStackedWidget* pageBrowser = nullptr;
    TImageList* imgsBrowserState = nullptr;
    QMenu* pmenuTabsBrowser = nullptr;
    std::function<void()> FOnUpdateCaption;
    std::function<void(TEmbeddedWB*, const QString&)> FOnTabAdded;
    std::function<void(TEmbeddedWB*)> FOnPageRemoving;
    std::function<void(TEmbeddedWB*, const QString&)> FRunScriptFile;
    QString FScriptsPath;

    std::vector<TEmbeddedWB*> FBrowsers;
    std::unordered_map<const TEmbeddedWB*, std::unique_ptr<TBrowserStates>> FStates;
    TEmbeddedWB* FActiveBrowser = nullptr;
    TBrowserList FCloseQueue;
    TActiveOrderList FActiveOrder;
    std::unique_ptr<TBrowserLayerManager> FLayerManager;
    TBrowserTabStates FTabStates;
    bool FNewWindowRequested = false;
    QPoint FDragStart{-1, -1};
    QString FAddressText;
    TTabStripInput* FTabStripInput = nullptr;
    TPatternList FIgnoreURLs;
    TPatternList FIgnoreTitles;
    int FBlockedPopupCount = 0;
    int FChangingDepth = 0;
    QPoint FMousePos;
    QString FZoomText;
    bool FDestroying = false;
    int NextPageID = 1;
};
