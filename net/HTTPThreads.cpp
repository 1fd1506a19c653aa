#include "net/HTTPThreads.h"

#include "RUV/RuvHTTP.h"
#include "platform/CodePage.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QMetaObject>
#include <QRegularExpression>

#include <algorithm>
#include <exception>

// ---------------------------------------------------------------- THTTPThread

namespace {

// The folder a relative Location is resolved in: the address up to its last "/", looked for
// in the path only (a "/" in the query or fragment does not count), with "/" as the path of
// an address that has none.
QString RedirectBase(const QString& URL)
{
    QString Base = URL;
    const qsizetype End = Base.indexOf(QRegularExpression(QStringLiteral("[?#]")));
    if (End >= 0)
        Base.truncate(End);
    const qsizetype Sep = Base.indexOf(QLatin1String("://"));
    if (Sep >= 0 && Base.indexOf(u'/', Sep + 3) < 0)
        Base += u'/';
    return ExtractURLDir(Base);
}

// A field value folded over several lines, joined with single spaces: line ends must never
// reach a request built from it.
QString UnfoldedValue(const QString& Value)
{
    static const QRegularExpression Fold(QStringLiteral("[\\r\\n]+[ \\t]*"));
    QString V = Value;
    V.replace(Fold, QStringLiteral(" "));
    return V.trimmed();
}

}  // namespace

THTTPThread::THTTPThread(uint8_t AMethod, const QString& AURL)
    : Method(AMethod), URL(AURL), HTTP(std::make_unique<THTTPSend>())
{
    HTTP->OnBodyStart = [this](THTTPSend*) {
        if (!OnProgress)
            return;
        FireProgress();
        HTTP->OnReceive = [this](qsizetype) { FireProgress(); };
    };
    HTTP->OnBodyEnd = [this](THTTPSend*) {
        if (!OnProgress)
            return;
        FireProgress();
        HTTP->OnReceive = nullptr;
    };
}

THTTPThread::~THTTPThread()
{
    // The worker must be gone before the client and streams it uses are freed; a running one
    // is aborted rather than waited out. It may be waiting for the main thread (this thread) to
    // run one of its events: such a call is dropped unrun, which releases the worker.
    if (isRunning()) {
        FDetached = true;
        Terminate();
        while (!wait(QDeadlineTimer(20)))
            QCoreApplication::removePostedEvents(this, QEvent::MetaCall);
    }
}

void THTTPThread::TerminateRequested()
{
    HTTP->Abort();
}

void THTTPThread::Synchronize(const std::function<void()>& Proc)
{
    if (FDetached)
        return;
    if (QThread::currentThread() == thread()) {
        Proc();
        return;
    }
    std::exception_ptr Error;
    QMetaObject::invokeMethod(
        this,
        [this, &Proc, &Error] {
            if (FDetached)
                return;
            try {
                Proc();
            } catch (...) {
                Error = std::current_exception();
            }
        },
        Qt::BlockingQueuedConnection);
    if (Error)
        std::rethrow_exception(Error);
}

void THTTPThread::FireProgress()
{
    const int64_t Received = Output ? Output->Size() : 0;
    const int64_t Total = HTTP->DownloadSize;
    Synchronize([&] {
        if (OnProgress)
            OnProgress(this, Received, Total);
    });
}

void THTTPThread::Execute()
{
    // Nothing may escape the worker: an error ends the request with a failure code, and the
    // end event runs as usual.
    try {
        Run();
    } catch (...) {
        try {
            throw;
        } catch (const Exception& E) {
            ErrorMessage = E.Message();
        } catch (const std::exception& E) {
            ErrorMessage = QString::fromLocal8Bit(E.what());
        } catch (...) {
            ErrorMessage = QStringLiteral("Unknown exception");
        }
        HTTP->ResultCode = 500;
        HTTP->ResultClass = 5;
        HTTP->ResultDetail = 0;
    }
}

void THTTPThread::Run()
{
    if (Terminated())
        return;
    if (OnBegin)
        Synchronize([this] {
            if (OnBegin)
                OnBegin(this);
        });
    int Budget = RequestBudget;
    while (!Terminated()) {
        const QByteArray Address = WideToAnsi(URL);
        bool Ok = false;
        switch (Method) {
        case hmHead:
            Ok = HTTP->Head(Address);
            break;
        case hmGet:
            Assert(Output != nullptr, QStringLiteral("Output must not be nil!"));
            Ok = HTTP->Get(Address, Output.get());
            break;
        case hmPost:
            Assert(Output != nullptr && Input != nullptr, QStringLiteral("Input and Output must not be nil!"));
            Input->SetPosition(0);
            Ok = HTTP->Post(Address, Input.get(), Output.get());
            break;
        default:
            return;
        }
        // A request that failed (no connection, a reply cut short or malformed) ends the fetch
        // with the client's failure code; its partial reply is neither followed nor a result.
        if (!Ok) {
            if (ErrorMessage.isEmpty())
                ErrorMessage = HTTP->ErrorMessage;
            return;
        }
        if (HTTP->ResultClass != 3 || Terminated())
            return;
        const QString Location = UnfoldedValue(HTTP->Headers.GetValue(QStringLiteral("Location")));
        const int Detail = HTTP->ResultDetail;
        // 305 ("use proxy") is not obeyed: it would let a server pick the proxy of every later
        // request of this client. A 302 answer to a POST is not followed either.
        const bool Follow = Detail == 0 || Detail == 1 || Detail == 3 || Detail == 7 || (Detail == 2 && Method != hmPost);
        if (!Follow)
            return;
        if (!Location.isEmpty()) {
            RedirectURL = Location;
            if (OnRedirect)
                Synchronize([this] {
                    if (OnRedirect)
                        OnRedirect(this, URL, RedirectURL);
                });
            TURI Resolved;
            Resolved.Resolve(RedirectBase(URL), RedirectURL);
            RedirectURL = Resolved.GetURIWith(ucmUserInfo | ucmFragment | ucmPort | ucmNoDefaultPort);
            URL = RedirectURL;
            // "See other" asks for the new address with GET; the posted body is not sent again.
            if (Detail == 3 && Method == hmPost)
                Method = hmGet;
        }
        // A 3xx without Location repeats the same request, so it spends budget like a redirect.
        HTTP->Headers.Clear();
        if (Output) {
            Output->SetSize(0);
            Output->SetPosition(0);
        }
        if (--Budget <= 0)
            return;
    }
}

// ---------------------------------------------------------------- THTTPThreadQueue

THTTPThreadQueue::THTTPThreadQueue()
{
    FURLs.SetSorted(true);
    ClearEventFlags = QEventLoop::ExcludeUserInputEvents;
}

THTTPThreadQueue::~THTTPThreadQueue()
{
    Clear();
}

bool THTTPThreadQueue::AcceptRequest(TObject* Request)
{
    if (!TThreadQueue::AcceptRequest(Request))
        return false;
    if (!OnGetRequestURL)
        return true;
    QString Address;
    OnGetRequestURL(Request, Address);
    int Index = 0;
    if (FURLs.Find(Address, Index)) {
        if (DuplicateMode == 2)
            throw Exception(QStringLiteral("Duplicate location: ") + Address);
        return false;  // the queue frees a refused request
    }
    FURLs.AddObject(Address, Request);
    return true;
}

void THTTPThreadQueue::DoThreadCreated(TObject* Request, TThread* Thread)
{
    const int Index = FURLs.IndexOfObject(Request);
    if (Index < 0)
        return;
    FURLs.SetObjects(Index, Thread);
    // A thread whose end event belongs to its caller never passes DoThreadFinished: its entry
    // goes when the thread is freed.
    QObject::connect(Thread, &QObject::destroyed, &FContext, [this, Thread] { DoThreadFinished(Thread); });
}

void THTTPThreadQueue::DoRequestDropped(TObject* Request)
{
    // Its address may be asked for again.
    const int Index = FURLs.IndexOfObject(Request);
    if (Index >= 0)
        FURLs.Delete(Index);
}

void THTTPThreadQueue::DoThreadFinished(TThread* Thread)
{
    const int Index = FURLs.IndexOfObject(Thread);
    if (Index >= 0)
        FURLs.Delete(Index);
}

void THTTPThreadQueue::DoEmpty()
{
    TThreadQueue::DoEmpty();
}

void THTTPThreadQueue::Clear()
{
    if (FHTTPClearing)
        return;
    FHTTPClearing = true;
    const bool WasActive = Active();
    SetActive(false);
    // Abort the running transfers first, newest first, so blocking receives return at once;
    // the inherited Clear then frees the pending requests and waits, pumping the event loop,
    // until every thread has ended and its end event has run.
    const std::vector<TThread*> Running = this->Running();
    for (auto It = Running.rbegin(); It != Running.rend(); ++It) {
        if (auto* T = dynamic_cast<THTTPThread*>(*It))
            T->HTTP->Abort();
        (*It)->Terminate();
    }
    TThreadQueue::Clear();
    // Entries of requests that were freed without running.
    const std::vector<TThread*>& Left = this->Running();
    for (int I = FURLs.Count() - 1; I >= 0; --I)
        if (std::find(Left.begin(), Left.end(), static_cast<TThread*>(FURLs.Objects(I))) == Left.end())
            FURLs.Delete(I);
    FHTTPClearing = false;
    SetActive(WasActive);
}
