#include "browser/pages/BrowserStates.h"

#include "browser/pages/EmbeddedWB.h"
#include "platform/AppException.h"
#include "platform/SysUtils.h"

#include <QDataStream>
#include <QIODevice>
#include <QTimer>
#include <QWebEngineHistory>

TBrowserStates::TBrowserStates(TEmbeddedWB* Browser, int32_t ID) : FBrowser(Browser), FID(ID) {}

TBrowserStates::~TBrowserStates()
{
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
    QByteArray Bytes;
    if (!Browser || Browser->history()->count() == 0)
        return Bytes;
    QDataStream S(&Bytes, QIODevice::WriteOnly);
    S << *Browser->history();
    return Bytes;
}

bool TBrowserStates::RestoreTravelLog()
{
    if (TravelLogStream.isEmpty())
        return false;
    const QByteArray Bytes = std::exchange(TravelLogStream, QByteArray());
    QDataStream S(Bytes);
    S >> *FBrowser->history();
    // The engine skips a log of a version it does not know; only a log read to its end counts.
    return S.status() == QDataStream::Ok && S.atEnd();
}
