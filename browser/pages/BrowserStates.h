#pragma once
// The browser's own state of one page: serial number, read and lock flags, automatic refresh,
// highlighting, the script to run after the load and a travel log waiting to be restored. The
// main window creates one per page, keeps it beside the page and frees it when the page goes.
//
// The engine reports document activation through its own channels, so the state keeps no
// document listeners of its own; HookTimer is kept as the page's 5-second retry clock and stops
// at its first tick. Browser helper objects (registered native code loaded into every page) have
// no place on this platform: attaching them does nothing.

#include "net/HTTPThreads.h"

#include <QByteArray>
#include <QIcon>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <memory>

class QTimer;
class TEmbeddedWB;
class TCreateThreadRequest;
class TCreateThreadRequestFavIcon;

class TBrowserStates {
public:
    TBrowserStates(TEmbeddedWB* Browser, int32_t ID);
    ~TBrowserStates();
    TBrowserStates(const TBrowserStates&) = delete;
    TBrowserStates& operator=(const TBrowserStates&) = delete;

    // The hook timer (5000 ms, stopped) and the favicon; a second call raises Exception
    // "TBrowserStates.CreateInternalObjects: Duplicate call".
    void CreateInternalObjects();
    bool HasInternalObjects() const { return bool(FHookTimer); }
    void FreeInternalObjects();
    QTimer* HookTimer() const { return FHookTimer.get(); }

    // Every committed navigation of the page, top or frame, restarts the hook timer.
    void NavigateComplete2();
    void HookTimerTimer();
    void AttachHelperObjects() {}

    // Values below 15 other than 0 are ignored; the countdown is set only when it is 0.
    void SetAutoRefresh(int32_t Seconds);
    // Called once a second: true on tick Interval + 1 and then every Interval + 1 ticks.
    bool AutoRefreshTick();

    // The page's back and forward entries in the travel-log stream form; empty for a page with
    // none.
    static QByteArray SaveTravelLog(TEmbeddedWB* Browser);
    // Keeps a travel log to restore after the first load; replaces one kept before.
    void SetTravelLogStream(const QByteArray& Stream) { TravelLogStream = Stream; }
    // Loads a kept travel log into the page and drops it: true. Without one, before the page
    // holds a document, or with a damaged one, false and the page keeps its own history.
    bool RestoreTravelLog();

    // --- favicon and PageRank requests (BrowserStatesThreads.cpp), through the program's
    // thread manager. Nothing happens without the internal objects; PageRank asks only
    // for addresses beginning with "http". A new request cancels the state's older one.
    void RequestFavIcon(const QString& URL, bool Reduce);
    void RequestPageRank(const QString& URL);
    void CancelFavIcon();
    void CancelPageRank();
    THTTPThread* CreateFavIconThread(TCreateThreadRequestFavIcon* Request);
    THTTPThread* CreatePageRankThread(TCreateThreadRequest* Request);
    void FavIconThreadTerminate(TThread* Thread);
    void PageRankThreadTerminate(TThread* Thread);

    QPointer<THTTPThread> FavIconThread;
    QPointer<THTTPThread> PageRankThread;
    // The favicon as the icon file a bookmark keeps (16 x 16).
    QByteArray FavIconBytes;
    std::function<void(TBrowserStates* Sender)> OnFavIconChange;
    std::function<void(TBrowserStates* Sender)> OnPageRankChange;

    TEmbeddedWB* Browser() const { return FBrowser; }
    int32_t ID() const { return FID; }

    // The content type of the page's current document ("text/html", "image/png", ...); empty
    // while the page has none. Cleared at every navigation and taken again at its completion.
    QString Document;
    int32_t AutoRefreshCount = 0;
    QIcon FavIcon;
    bool Highlight = false;
    bool NavigateLock = false;
    bool Read = false;
    QString HighlightText;
    // The feed links of the top document (as the document writes them), read at its completion.
    QStringList Feeds;
    int32_t AutoRefreshInterval = 0;
    double LastCompleteTime = 0;
    bool SecurityCustomized = false;
    int32_t PageRank = 0;
    bool PrivacyImpacted = false;
    // "" = the page's own styles, " " = style sheets off.
    QString UserStyleSheet;
    QString ScriptAfterLoad;
    QByteArray TravelLogStream;

    // What the page was opened as: false for a window a script opened with a reduced set of
    // window features (a pop-up), and the address of the page that opened it.
    bool ToolBar = true;
    QString OpenerURL;
    // Windows this page's window.open was let open whose calls have not returned yet, and of
    // them those that have come as new-window requests; the rest hold a place under the page
    // limit.
    int WindowsAllowed = 0;
    int WindowsCome = 0;
    int WindowsAwaited() const { return WindowsAllowed - WindowsCome; }
    // The main window started a load of this page that has not reached its navigation check:
    // that check belongs to the window's own call, not to the page.
    bool OwnNavigationPending = false;

private:
    TEmbeddedWB* FBrowser;
    int32_t FID;
    std::unique_ptr<QTimer> FHookTimer;
};
