/*
 * Keeps the timed and restorable parts of a page's state. CreateInternalObjects comes first, since
 * NavigateComplete2 starts the hook timer only once it exists; the first tick stops it again. The
 * refresh countdown uses no timer of its own: SetAutoRefresh sets it and AutoRefreshTick counts it
 * down. SaveTravelLog turns a page's history into bytes, and RestoreTravelLog loads such bytes
 * into the state's own page.
 */
#include "browser/pages/BrowserStates.h"

#include "browser/pages/EmbeddedWB.h"
#include "browser/pages/IETravelLog.h"
#include "platform/Classes.h"
#include "platform/AppException.h"
#include "platform/SysUtils.h"

#include <QTimer>

TBrowserStates::TBrowserStates(TEmbeddedWB* Browser, int32_t ID) : FBrowser(Browser), FID(ID) {}

TBrowserStates::~TBrowserStates()
{
    // Queued requests and the end handlers of running threads hold a plain pointer to this state,
    // so they must be cancelled before it goes.
    FreeInternalObjects();
}

void TBrowserStates::CreateInternalObjects()
{
    if (FHookTimer)
        throw Exception(QStringLiteral("TBrowserStates.CreateInternalObjects: Duplicate call"));
    FHookTimer = std::make_unique<QTimer>();
    FHookTimer->setInterval(5000);
    QObject::connect(FHookTimer.get(), &QTimer::timeout, FHookTimer.get(),
                     [this] { GuardedCall([&] { HookTimerTimer(); }); });
}

void TBrowserStates::FreeInternalObjects()
{
    // A page that lost its internal objects takes no more results.
    CancelFavIcon();
    CancelPageRank();
    FHookTimer.reset();
}

void TBrowserStates::NavigateComplete2()
{
    if (FHookTimer)
        FHookTimer->start();
}

void TBrowserStates::HookTimerTimer()
{
    // The engine reports document events without hooking: nothing is left to retry.
    if (FHookTimer)
        FHookTimer->stop();
}

void TBrowserStates::SetAutoRefresh(int32_t Seconds)
{
    if (Seconds != 0 && Seconds < 15)
        return;
    AutoRefreshInterval = Seconds;
    // A countdown under way is kept: with 40 left of 60, a change to 15 still runs down the 40
    // first.
    if (AutoRefreshCount == 0)
        AutoRefreshCount = Seconds;
}

bool TBrowserStates::AutoRefreshTick()
{
    if (AutoRefreshInterval <= 0)
        return false;
    if (--AutoRefreshCount >= 0)
        return false;
    AutoRefreshCount = AutoRefreshInterval;
    return true;
}

QByteArray TBrowserStates::SaveTravelLog(TEmbeddedWB* Browser)
{
    if (!Browser)
        return QByteArray();
    TIETravelLog Log;
    Log.SetBrowser(Browser);
    TMemoryStream Stream;
    Log.SaveToStream(&Stream);
    return Stream.Bytes();
}

bool TBrowserStates::RestoreTravelLog()
{
    if (TravelLogStream.isEmpty())
        return false;
    // The kept log is taken out before the attempt, so it is tried once even when Connect or the
    // load fails.
    TMemoryStream Stream(std::exchange(TravelLogStream, QByteArray()));
    TIETravelLog Log;
    Log.SetBrowser(FBrowser);
    if (!Log.Connect())
        return false;
    // A damaged log (or one of another form) is dropped; the page keeps its own history.
    try {
        Log.LoadFromStream(&Stream);
    } catch (const Exception&) {
        return false;
    }
    return true;
}
