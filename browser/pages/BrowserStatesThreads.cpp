/*
 * Fetches favicons and PageRank values for pages through one shared queue. A request made by a
 * page state waits in the queue until HTTPThreadQueueNext calls back into that state to build the
 * thread. When the transfer ends, the state's end handler gives the queue its place back, converts
 * the reply, stores the result and calls the change callback. Cancelling removes a request that
 * still waits, or detaches a thread that already runs. Both sides meet in GlobalManager, which
 * exists only after the first request or other use of its accessor.
 */
#include "browser/pages/BrowserStatesThreads.h"

#include "browser/pages/BrowserStates.h"
#include "browser/pages/EmbeddedWB.h"
#include "controls/IconObjs.h"
#include "net/PageRank.h"
#include "platform/AppException.h"
#include "platform/Classes.h"

#include <QApplication>
#include <QMessageBox>
#include <QPixmap>
#include <QUrl>

#include <algorithm>

// ---------------------------------------------------------------- addresses and replies

QString FavIconAddress(const QString& Link, const QString& PageURL)
{
    const QUrl L(Link);
    // A link of another scheme falls through to the page's address, as an empty one does.
    if (!Link.isEmpty() && L.isValid() && (L.scheme() == QLatin1String("http") || L.scheme() == QLatin1String("https")))
        return L.toString();
    const QUrl Page(PageURL);
    if (!Page.isValid() || Page.scheme() != QLatin1String("http") || Page.host().isEmpty())
        return QString();
    QUrl Icon;
    Icon.setScheme(Page.scheme());
    Icon.setHost(Page.host());
    // A page on port 8080 asks port 8080 for its icon; without an explicit port this is -1, which
    // leaves the port out.
    Icon.setPort(Page.port());
    Icon.setPath(QStringLiteral("/favicon.ico"));
    return Icon.toString();
}

QByteArray FavIconFileBytes(const QByteArray& Body)
{
    if (IsSvgIcon(Body)) {
        const QByteArray Png = SvgIconToPng(Body, 16);
        // The drawn PNG goes through this function once more to get its icon header.
        return Png.isEmpty() ? QByteArray() : FavIconFileBytes(Png);
    }
    static const QByteArray PngSignature("\x89PNG\r\n\x1a\n", 8);
    // Signature, IHDR length and type, width and height (big-endian).
    if (!Body.startsWith(PngSignature) || Body.size() < 24 || Body.mid(12, 4) != "IHDR")
        return Body;
    auto Be32 = [&](int At) {
        // The bytes pass through uint8_t because char may be signed, and a byte such as 0x89 would
        // otherwise spread its sign over the higher bits.
        return (uint32_t(uint8_t(Body[At])) << 24) | (uint32_t(uint8_t(Body[At + 1])) << 16) |
               (uint32_t(uint8_t(Body[At + 2])) << 8) | uint32_t(uint8_t(Body[At + 3]));
    };
    // The signature takes 8 bytes, the chunk length 4 and the type 4, so the width starts at 16
    // and the height at 20; the size check of 24 covers both.
    const uint32_t W = Be32(16), H = Be32(20);
    // The icon directory holds sides of 1..256 (0 stands for 256); the reader refuses others.
    auto Side = [](uint32_t V) { return char(V >= 256 || V == 0 ? 0 : V); };
    QByteArray Ico;
    auto Le16 = [&](uint16_t V) { Ico.append(char(V & 0xff)).append(char(V >> 8)); };
    auto Le32 = [&](uint32_t V) { Le16(uint16_t(V & 0xffff)); Le16(uint16_t(V >> 16)); };
    // The icon file header: a reserved 0, type 1 for an icon, and one image. The 16-byte directory
    // entry follows.
    Le16(0);
    Le16(1);
    Le16(1);
    Ico.append(Side(W)).append(Side(H)).append(char(0)).append(char(0));
    Le16(1);
    Le16(32);
    Le32(uint32_t(Body.size()));
    // The offset of the image data: 6 bytes of header plus 16 of the single entry.
    Le32(22);
    // Side would write 0 for a width of 300, which reads as 256, so larger pictures give no icon
    // file.
    if (W > 256 || H > 256)
        return QByteArray();
    return Ico + Body;
}

int32_t PageRankOfReply(const QString& Body)
{
    const int Rank = ParsePageRankReply(Body);
    return Rank < 0 || Rank > 10 ? 0 : Rank;
}

// ---------------------------------------------------------------- TBrowserStatesThreadManager

namespace {
TBrowserStatesThreadManager* GlobalManager = nullptr;
}

TBrowserStatesThreadManager& BrowserStatesThreadManager()
{
    if (!GlobalManager) {
        GlobalManager = new TBrowserStatesThreadManager;
        // The end handlers of the transfers its end waits for still find it.
        qAddPostRoutine([] {
            delete GlobalManager;
            GlobalManager = nullptr;
        });
    }
    return *GlobalManager;
}

TBrowserStatesThreadManager::TBrowserStatesThreadManager()
{
    // The window must not be re-entered by user input while the queue waits at its end.
    Queue.ClearEventFlags = QEventLoop::ExcludeUserInputEvents;
    Queue.OnCreateThread = [this](TObject* Sender, TObject* Request, TThread*& Thread) {
        HTTPThreadQueueNext(Sender, Request, Thread);
    };
}

void TBrowserStatesThreadManager::MarkFavIconFailed(const QString& URL)
{
    // Bounded: a run that meets this many unreadable icons starts the list again.
    constexpr qsizetype MaxFailedFavIcons = 4096;
    if (FFailedFavIcons.size() >= MaxFailedFavIcons)
        FFailedFavIcons.clear();
    FFailedFavIcons.insert(URL);
}

TBrowserStatesThreadManager::~TBrowserStatesThreadManager()
{
    // The waiting requests go first, so that none of them starts a transfer while the detached
    // ones are being waited for.
    Queue.Clear();
    // Cancelled transfers run on outside the queue: none may outlive the manager.
    for (const QPointer<THTTPThread>& T : std::as_const(FDetached))
        if (T) {
            T->HTTP->Abort();
            T->Terminate();
            T->wait();
        }
}

void TBrowserStatesThreadManager::HTTPThreadQueueNext(TObject*, TObject* Request, TThread*& Thread)
{
    auto* R = dynamic_cast<TCreateThreadRequest*>(Request);
    // A request of a foreign class gives 0 and ends in the exception below.
    const int32_t ID = R ? R->RequestID() : 0;
    switch (ID) {
    case 1:
        // The static cast holds because only the favicon request class answers 1.
        Thread = R->States->CreateFavIconThread(static_cast<TCreateThreadRequestFavIcon*>(R));
        break;
    case 2:
        Thread = R->States->CreatePageRankThread(R);
        break;
    default:
        throw Exception(QStringLiteral("TBrowserStatesThreadManager.HTTPThreadQueueNext: Unknown ID"));
    }
}

void TBrowserStatesThreadManager::CancelRequest(TBrowserStates* States, int32_t ID)
{
    Queue.RemovePending([&](TObject* Request) {
        auto* R = dynamic_cast<TCreateThreadRequest*>(Request);
        // Both state and kind must match, so the page's other request and those of other pages
        // stay queued.
        return R && R->States == States && R->RequestID() == ID;
    });
}

void TBrowserStatesThreadManager::Detach(THTTPThread* Thread)
{
    // The handler points into a page state that may be freed before the transfer ends, so it is
    // cleared first. As it can no longer tell the queue that the thread is done, the call to
    // ThreadFinished below does so.
    Thread->OnTerminate = nullptr;
    // Entries whose thread object is gone have turned null; dropping them here keeps the list from
    // growing.
    FDetached.removeAll(nullptr);
    FDetached.append(Thread);
    Queue.ThreadFinished(Thread);
    Thread->HTTP->Abort();
}

// ---------------------------------------------------------------- TBrowserStates

namespace {

THTTPThread* NewGetThread(const TBrowserStatesThreadManager* Manager, const QString& URL)
{
    auto* T = new THTTPThread(THTTPThread::hmGet, URL);
    // Both end handlers cast Output to TMemoryStream, so the type must stay the same here and
    // there.
    T->Output = std::make_unique<TMemoryStream>();
    T->HTTP->RequestTimeout = Manager->Timeout;
    T->HTTP->ReadTimeout = Manager->Timeout;
    if (!Manager->UserAgent.isEmpty())
        T->HTTP->UserAgent = Manager->UserAgent;
    return T;
}

}  // namespace

void TBrowserStates::RequestFavIcon(const QString& URL, bool Reduce)
{
    // Working offline holds for the program's own requests too.
    if (!HasInternalObjects() || URL.isEmpty() || TEmbeddedWB::IsGlobalOffline())
        return;
    // The older request is dropped even when the new address is known to fail, so a late icon of
    // the previous address cannot reach the page.
    CancelFavIcon();
    if (BrowserStatesThreadManager().FavIconFailed(URL))
        return;
    BrowserStatesThreadManager().Queue.Add(std::make_unique<TCreateThreadRequestFavIcon>(this, URL, Reduce));
}

void TBrowserStates::RequestPageRank(const QString& URL)
{
    if (!URL.startsWith(QLatin1String("http")) || !HasInternalObjects() || TEmbeddedWB::IsGlobalOffline())
        return;
    CancelPageRank();
    BrowserStatesThreadManager().Queue.Add(std::make_unique<TCreateThreadRequestPageRank>(this, URL));
}

void TBrowserStates::CancelFavIcon()
{
    // Reads the pointer directly, since the accessor would create a manager just to cancel
    // nothing. A page freed after the manager's end finds null here.
    TBrowserStatesThreadManager* Manager = GlobalManager;
    if (!Manager)
        return;
    // A set pointer means the request has left the queue and runs; otherwise it can only be
    // waiting there.
    if (THTTPThread* T = FavIconThread.data()) {
        FavIconThread = nullptr;
        Manager->Detach(T);
    } else {
        Manager->CancelRequest(this, 1);
    }
}

void TBrowserStates::CancelPageRank()
{
    TBrowserStatesThreadManager* Manager = GlobalManager;
    if (!Manager)
        return;
    if (THTTPThread* T = PageRankThread.data()) {
        PageRankThread = nullptr;
        Manager->Detach(T);
    } else {
        Manager->CancelRequest(this, 2);
    }
}

THTTPThread* TBrowserStates::CreateFavIconThread(TCreateThreadRequestFavIcon* Request)
{
    THTTPThread* T = NewGetThread(GlobalManager, Request->URL);
    // Carries the request's Reduce flag to the end handler, which sees only the thread.
    T->UserData = Request->Reduce ? 1 : 0;
    T->OnTerminate = [this](TThread* Sender) { FavIconThreadTerminate(Sender); };
    FavIconThread = T;
    return T;
}

THTTPThread* TBrowserStates::CreatePageRankThread(TCreateThreadRequest* Request)
{
    const QString Query = BuildPageRankURL(Request->URL);
    // Without a query address (the service is not set up) nothing goes out.
    if (Query.isEmpty())
        return nullptr;
    THTTPThread* T = NewGetThread(GlobalManager, Query);
    T->OnTerminate = [this](TThread* Sender) { PageRankThreadTerminate(Sender); };
    PageRankThread = T;
    return T;
}

void TBrowserStates::FavIconThreadTerminate(TThread* Thread)
{
    auto* T = static_cast<THTTPThread*>(Thread);
    // Cleared first, so that a cancel made from here on does not detach a finished thread.
    FavIconThread = nullptr;
    // Comes before the early returns, because a failed transfer must give up its place in the
    // queue too.
    GlobalManager->Queue.ThreadFinished(T);
    // A reply other than 200 is not recorded as failed, so the address may be asked again at a
    // later load; only a 200 reply with an unreadable picture is recorded.
    if (T->HTTP->ResultCode != 200 || !OnFavIconChange)
        return;
    try {
        const QByteArray Body = static_cast<TMemoryStream*>(T->Output.get())->Bytes();
        TMemoryStream Stream(FavIconFileBytes(Body));
        TAdvancedIcon Icon;
        if (!LoadIconFromStream(Stream, 16, 16, Icon, T->UserData != 0)) {
            GlobalManager->MarkFavIconFailed(T->URL);
            return;
        }
        // The bytes and the icon are both set before the callback, which can therefore read
        // either. After a failed read the page keeps its former icon.
        FavIconBytes = Icon.Bytes();
        FavIcon = QIcon(QPixmap::fromImage(Icon.Image()));
        OnFavIconChange(this);
    } catch (const Exception& E) {
        QMessageBox::warning(QApplication::activeWindow(), QStringLiteral("ThreadTerminateFavIcon"), E.Message());
    }
}

void TBrowserStates::PageRankThreadTerminate(TThread* Thread)
{
    auto* T = static_cast<THTTPThread*>(Thread);
    PageRankThread = nullptr;
    GlobalManager->Queue.ThreadFinished(T);
    if (T->HTTP->ResultCode != 200)
        return;
    const QByteArray Body = static_cast<TMemoryStream*>(T->Output.get())->Bytes();
    // The rank is stored even without a callback. A reply other than 200 leaves the former rank,
    // while a 200 reply with a rank out of range, such as 11, sets 0.
    PageRank = PageRankOfReply(QString::fromLatin1(Body));
    if (OnPageRankChange)
        OnPageRankChange(this);
}
