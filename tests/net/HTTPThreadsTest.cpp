/*
 * Runs HTTP threads and their queue against local servers whose handlers send canned replies, then
 * compares status, body, final address and number of requests with what each case expects. Most
 * single requests go through one helper: it creates a suspended thread, lets the test set it up,
 * resumes it and copies the outcome inside the end event, the last moment the thread may be
 * touched. Counters written by server handlers are atomics, while state written by thread events
 * is plain because those events run on the main thread. The queue tests share a fixture that turns
 * each queued address into a GET thread and tallies the end events.
 */
#include "net/HTTPThreads.h"

#include "support/TestServer.h"
#include "support/WaitUntil.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

namespace {

// The path of a request head's first line.
QByteArray PathOf(const QByteArray& Head)
{
    // "GET /a HTTP/1.0" splits into three parts and gives "/a"; an empty head has no second part
    // and gives an empty path. Through a proxy the result is the whole absolute address.
    const QList<QByteArray> Parts = Head.left(Head.indexOf('\r')).split(' ');
    return Parts.size() > 1 ? Parts[1] : QByteArray();
}

// The result of a thread, taken in its end event (the thread frees itself afterwards).
struct TResult {
    bool Ended = false;
    bool OnMainThread = false;
    // Stays -1 until the end event has run, so a missing event cannot pass for an HTTP status.
    int Code = -1;
    QByteArray Body;
    QString URL;
    QString Error;
};

// Starts a fetch and waits for its end event.
TResult Fetch(uint8_t Method, const QByteArray& URL, const std::function<void(THTTPThread*)>& Setup = nullptr)
{
    TResult R;
    auto* T = new THTTPThread(Method, QString::fromLatin1(URL));
    // The end event casts Output back to TMemoryStream without a check, so a Setup that replaces
    // it must keep that type.
    T->Output = std::make_unique<TMemoryStream>();
    // R is a local of this function captured by reference, which is why the function waits for
    // Ended before it returns.
    T->OnTerminate = [&R](TThread* Sender) {
        auto* H = static_cast<THTTPThread*>(Sender);
        R.Ended = true;
        R.OnMainThread = QThread::currentThread() == QCoreApplication::instance()->thread();
        R.Code = H->HTTP->ResultCode;
        R.Body = static_cast<TMemoryStream*>(H->Output.get())->Bytes();
        R.URL = H->URL;
        R.Error = H->ErrorMessage;
    };
    // Must come before Resume: handlers, the POST body, the proxy and even an early Terminate have
    // to be in place before the worker starts.
    if (Setup)
        Setup(T);
    T->Resume();
    EXPECT_TRUE(WaitUntil([&] { return R.Ended; }));
    return R;
}

// /chain/K/N answers 301 to the bare name N+1 (relative to its folder) while N < K, else 200.
struct TChainServer {
    std::atomic<int> Hits{0};
    TRecorder Paths;
    TTestServer Server{[this](TTestConn& C) {
        const QByteArray Head = C.ReadHead();
        ++Hits;
        const QByteArray Path = PathOf(Head);
        Paths.Add(Path);
        const QList<QByteArray> P = Path.split('/');
        // "/chain/7/1" splits into "", "chain", "7" and "1", hence four parts with K and N in the
        // last two.
        if (P.size() == 4 && P[1] == "chain") {
            const int K = P[2].toInt(), N = P[3].toInt();
            if (N < K) {
                // For /chain/7/1 the Location is just "2", which the client has to resolve to
                // /chain/7/2. The five-byte body gives the tests something that must not end up in
                // the output.
                C.Send("HTTP/1.0 301 Moved\r\nLocation: " + QByteArray::number(N + 1) + "\r\nContent-Length: 5\r\n\r\nmoved");
                return;
            }
            C.Send("HTTP/1.0 200 OK\r\nContent-Length: 3\r\n\r\nend");
            return;
        }
        C.Send("HTTP/1.0 404 Not Found\r\nContent-Length: 0\r\n\r\n");
    }};
};

}  // namespace

// A chain K entered at 1 needs K-1 redirects. /chain/7/1 takes six, so seven requests, and ends
// with 200; /chain/8/1 would take a seventh and stops at the 301 sent for /chain/8/7.
TEST(HTTPThread, FollowsAtMostSixRedirects)
{
    TChainServer S;
    const TResult Six = Fetch(THTTPThread::hmGet, S.Server.Base() + "/chain/7/1");
    EXPECT_TRUE(Six.OnMainThread);
    EXPECT_EQ(Six.Code, 200);
    EXPECT_EQ(Six.Body, QByteArray("end"));
    EXPECT_EQ(S.Hits.load(), 7);
    EXPECT_EQ(Six.URL, QString::fromLatin1(S.Server.Base() + "/chain/7/7"));
    const auto Paths = S.Paths.Items();
    EXPECT_EQ(Paths[1], QByteArray("/chain/7/2"));  // the bare name resolved in the current folder

    // The server is shared by both fetches, so the count starts over; the seven hits below belong
    // to the second chain alone.
    S.Hits = 0;
    const TResult Seven = Fetch(THTTPThread::hmGet, S.Server.Base() + "/chain/8/1");
    EXPECT_EQ(Seven.Code, 301);
    // The last redirect did carry the body "moved", but a redirect's body is not written to
    // Output, even when the redirect is not followed any further.
    EXPECT_TRUE(Seven.Body.isEmpty());
    EXPECT_EQ(S.Hits.load(), 7);
    // The eighth address was prepared but not fetched.
    EXPECT_EQ(Seven.URL, QString::fromLatin1(S.Server.Base() + "/chain/8/8"));
}

TEST(HTTPThread, EventsRunOnTheMainThreadAndRedirectsCanBeChanged)
{
    TChainServer S;
    QStringList Log;
    const QThread* Main = QCoreApplication::instance()->thread();
    // Handlers only ever clear this flag through &=, so one call on a wrong thread is enough to
    // fail the check at the end.
    bool AllOnMain = true;
    int64_t LastReceived = -1, LastTotal = -1;
    const TResult R = Fetch(THTTPThread::hmGet, S.Server.Base() + "/chain/9/1", [&](THTTPThread* T) {
        T->OnBegin = [&](THTTPThread*) {
            AllOnMain &= QThread::currentThread() == Main;
            Log << QStringLiteral("begin");
        };
        // From is a full address and is cut to its last segment, while To arrives as the server
        // wrote it, not yet resolved. The first entry is therefore "1>2".
        T->OnRedirect = [&](THTTPThread*, const QString& From, QString& To) {
            AllOnMain &= QThread::currentThread() == Main;
            Log << From.mid(From.lastIndexOf(u'/') + 1) + u'>' + To;
            // In /chain/2/9 N is 9 and K is 2, so the server answers 200 at once. Without the
            // change, /chain/9/1 would need eight redirects and run out of budget.
            if (To == QLatin1String("3"))
                To = QStringLiteral("/chain/2/9");  // jump to the end of a shorter chain
        };
        T->OnProgress = [&](THTTPThread*, int64_t Received, int64_t Total) {
            AllOnMain &= QThread::currentThread() == Main;
            LastReceived = Received;
            LastTotal = Total;
        };
    });
    EXPECT_TRUE(AllOnMain);
    // "begin" appears once although three requests were sent: the event belongs to the thread's
    // whole run, not to each address. The jump to /chain/2/9 causes no further redirect entry.
    EXPECT_EQ(Log, (QStringList{QStringLiteral("begin"), QStringLiteral("1>2"), QStringLiteral("2>3")}));
    EXPECT_EQ(R.Code, 200);
    EXPECT_EQ(R.Body, QByteArray("end"));
    // These hold the values of the last progress call, which must describe the final three-byte
    // "end" and not a redirect's five-byte "moved".
    EXPECT_EQ(LastReceived, 3);
    EXPECT_EQ(LastTotal, 3);
}

TEST(HTTPThread, WhichRepliesAreFollowed)
{
    TRecorder Seen;
    std::atomic<int> Hits{0};
    TTestServer S([&](TTestConn& C) {
        QByteArray Head = C.ReadHead();
        // 16 is the length of "Content-Length: ". For "Content-Length: 3" the cut leaves "3", and
        // the three body bytes are appended to Head, so the recorded text covers head and body.
        const qsizetype L = Head.indexOf("Content-Length: ");
        if (L >= 0)
            Head += C.ReadBytes(Head.mid(L + 16, Head.indexOf('\r', L) - L - 16).toInt());
        ++Hits;
        // Recorded before the reply goes out, so the entry is there by the time the fetch has
        // ended.
        Seen.Add(Head);
        const QByteArray Path = PathOf(Head);
        if (Path == "/302")
            C.Send("HTTP/1.0 302 Found\r\nLocation: /end\r\n\r\n");
        else if (Path == "/303")
            C.Send("HTTP/1.0 303 See Other\r\nLocation: /end\r\n\r\n");
        else if (Path == "/305")
            C.Send("HTTP/1.0 305 Use Proxy\r\nLocation: http://127.0.0.1:1/\r\n\r\n");
        else if (Path == "/nolocation")
            C.Send("HTTP/1.0 301 Moved\r\n\r\n");
        else if (Path == "/file")
            C.Send("HTTP/1.0 301 Moved\r\nLocation: file:///etc/passwd\r\n\r\n");
        else if (Path == "/" || Path == "/q?next=/x/y")
            C.Send("HTTP/1.0 301 Moved\r\nLocation: rel\r\n\r\n");
        else
            C.Send("HTTP/1.0 200 OK\r\nContent-Length: 3\r\n\r\nend");
    });
    // Makes a new stream for each fetch, since the thread takes ownership of its Input.
    auto Post = [&](THTTPThread* T) { T->Input = std::make_unique<TMemoryStream>(QByteArray("x=1")); };
    // Hits counts every request of the case, the first included; LastLine is the request line of
    // the last one and so shows both the method and the address that were finally used.
    struct Case { const char* Name; uint8_t Method; const char* Path; int Code; int Hits; const char* LastLine; };
    // In the query case, cutting at the last "/" of the whole address would ask for /q?next=/x/rel
    // instead of /rel. The redirect to a file ends as a 500 after one request, unlike the 305,
    // whose own status is kept.
    const Case Cases[] = {
        {"302 after GET", THTTPThread::hmGet, "/302", 200, 2, "GET /end HTTP/1.0"},
        {"302 after HEAD", THTTPThread::hmHead, "/302", 200, 2, "HEAD /end HTTP/1.0"},
        {"302 after POST stays", THTTPThread::hmPost, "/302", 302, 1, "POST /302 HTTP/1.0"},
        // "See other" fetches the new address with GET; the form is not posted again.
        {"303 after POST", THTTPThread::hmPost, "/303", 200, 2, "GET /end HTTP/1.0"},
        // A server does not get to choose the proxy.
        {"305 is not obeyed", THTTPThread::hmGet, "/305", 305, 1, "GET /305 HTTP/1.0"},
        // Repeats without a Location spend the budget.
        {"no location", THTTPThread::hmGet, "/nolocation", 301, 7, "GET /nolocation HTTP/1.0"},
        {"redirect to a file", THTTPThread::hmGet, "/file", 500, 1, "GET /file HTTP/1.0"},
        // A bare name resolves in the folder of the path: an address without a path has "/",
        // and a "/" inside the query is not a folder.
        {"from an address without a path", THTTPThread::hmGet, "", 200, 2, "GET /rel HTTP/1.0"},
        {"from an address with a query", THTTPThread::hmGet, "/q?next=/x/y", 200, 2, "GET /rel HTTP/1.0"},
    };
    for (const Case& C : Cases) {
        Hits = 0;
        // Both branches need one type, hence the explicit std::function; nullptr becomes an empty
        // function, which Fetch skips.
        const TResult R = Fetch(C.Method, S.Base() + C.Path, C.Method == THTTPThread::hmPost ? std::function<void(THTTPThread*)>(Post) : nullptr);
        EXPECT_EQ(R.Code, C.Code) << C.Name;
        EXPECT_EQ(Hits.load(), C.Hits) << C.Name;
        const QByteArray Last = Seen.Last();
        EXPECT_EQ(Last.left(Last.indexOf('\r')), QByteArray(C.LastLine)) << C.Name;
        // This matters for the 303 after a POST: the method has changed to GET and the form body
        // must be gone as well.
        if (QByteArray(C.LastLine).startsWith("GET /end")) {
            EXPECT_FALSE(Last.contains("x=1")) << C.Name;
        }
    }
    // The body of a POST that is answered directly.
    const TResult Posted = Fetch(THTTPThread::hmPost, S.Base() + "/form", Post);
    EXPECT_EQ(Posted.Code, 200);
    EXPECT_TRUE(Seen.Last().endsWith("\r\n\r\nx=1"));
}

TEST(HTTPThread, ErrorsEndTheRequestWithAFailure)
{
    TTestServer S([](TTestConn& C) {
        C.ReadHead();
        C.Send("HTTP/1.0 200 OK\r\nContent-Encoding: gzip\r\nContent-Length: 12\r\n\r\nnot gzip at all");
    });
    const TResult R = Fetch(THTTPThread::hmGet, S.Base() + "/");
    // The server said 200; the failed decoding replaces that status with 500 and leaves its
    // message in ErrorMessage.
    EXPECT_EQ(R.Code, 500);
    EXPECT_EQ(R.Error, QStringLiteral("This is not gzip!"));

    // Terminated before it ran: no request, the end event still comes.
    std::atomic<int> Hits{0};
    TTestServer Counting([&](TTestConn& C) {
        // Counted before the head is read, so even a connection that sends no request would show
        // up.
        ++Hits;
        C.ReadHead();
    });
    // Setup runs before Resume, so the thread is already terminated when its worker starts.
    const TResult Early = Fetch(THTTPThread::hmGet, Counting.Base() + "/", [](THTTPThread* T) { T->Terminate(); });
    EXPECT_TRUE(Early.Ended);
    EXPECT_EQ(Hits.load(), 0);
}

TEST(HTTPThread, AReplyCutShortIsAFailureAndNotFollowed)
{
    std::atomic<int> Hits{0};
    TTestServer S([&](TTestConn& C) {
        ++Hits;
        const QByteArray Path = PathOf(C.ReadHead());
        // Announces ten bytes and delivers three; the /moved reply does the same with two, so its
        // Location arrives intact but its body does not.
        if (Path == "/short")
            C.Send("HTTP/1.0 200 OK\r\nContent-Length: 10\r\n\r\nabc");
        else if (Path == "/moved")
            C.Send("HTTP/1.0 301 Moved\r\nLocation: /short\r\nContent-Length: 10\r\n\r\nab");
        else
            C.Send("HTTP/1.0 200 OK\r\nContent-Length: 2\r\n\r\nok");
    });
    const TResult Short = Fetch(THTTPThread::hmGet, S.Base() + "/short");
    EXPECT_EQ(Short.Code, 500);
    EXPECT_FALSE(Short.Error.isEmpty());
    Hits = 0;
    const TResult Moved = Fetch(THTTPThread::hmGet, S.Base() + "/moved");
    EXPECT_EQ(Moved.Code, 500);
    EXPECT_FALSE(Moved.Error.isEmpty());
    // One hit means that /short was never requested: the incomplete redirect failed before its
    // Location was used.
    EXPECT_EQ(Hits.load(), 1);
    // The counterpart: a complete reply from the same server leaves the status alone and the error
    // text empty.
    const TResult Good = Fetch(THTTPThread::hmGet, S.Base() + "/good");
    EXPECT_EQ(Good.Code, 200);
    EXPECT_TRUE(Good.Error.isEmpty());
}

// In HTTP a header line that starts with a space or tab continues the one before it. The two
// replies place such a continuation after the path and after the port of a Location; neither may
// turn into a line of its own in the next request.
TEST(HTTPThread, AFoldedLocationCannotInjectHeaderLines)
{
    // Through a proxy the next target and Host field come from the Location.
    TRecorder Heads;
    TTestServer Proxy([&](TTestConn& C) {
        const QByteArray Head = C.ReadHead();
        Heads.Add(Head);
        // A proxy is sent the absolute address, with port 80 written out even though the start
        // address has none.
        if (PathOf(Head) == "http://origin.test:80/start")
            C.Send("HTTP/1.0 302 Found\r\nLocation: http://origin.test/next\r\n X-Injected: 1\r\nContent-Length: 0\r\n\r\n");
        else if (PathOf(Head) == "http://origin.test:80/port")
            C.Send("HTTP/1.0 302 Found\r\nLocation: http://origin.test:81\r\n\tX-Injected: 1/\r\nContent-Length: 0\r\n\r\n");
        else
            C.Send("HTTP/1.0 200 OK\r\nContent-Length: 0\r\n\r\n");
    });
    // The host name is never looked up by the test itself: each request is directed to the local
    // server through the proxy fields.
    for (const char* Start : {"http://origin.test/start", "http://origin.test/port"}) {
        Fetch(THTTPThread::hmGet, Start, [&](THTTPThread* T) {
            T->HTTP->ProxyHost = "127.0.0.1";
            T->HTTP->ProxyPort = QByteArray::number(Proxy.Port());
        });
    }
    // Checks the recorded heads of both fetches, first requests included. Trimming removes a
    // leading space or tab, so a line that is still folded counts as a failure too.
    for (const QByteArray& Head : Heads.Items())
        for (const QByteArray& Line : Head.split('\n'))
            EXPECT_FALSE(Line.trimmed().startsWith("X-Injected")) << Head.toStdString();
}

TEST(HTTPThread, AnEventHandlerThatRaisesEndsTheRequest)
{
    std::atomic<int> Hits{0};
    TTestServer S([&](TTestConn& C) {
        ++Hits;
        C.ReadHead();
        C.Send("HTTP/1.0 200 OK\r\nContent-Length: 3\r\n\r\nabc");
    });
    // Hits differ because begin runs before anything is sent, giving 0, while progress needs a
    // reply to report on, giving 1.
    struct Case { const char* Name; std::function<void(THTTPThread*)> Setup; int Hits; };
    const Case Cases[] = {
        {"begin", [](THTTPThread* T) { T->OnBegin = [](THTTPThread*) { throw Exception(QStringLiteral("handler failed")); }; }, 0},
        {"progress", [](THTTPThread* T) {
             T->OnProgress = [](THTTPThread*, int64_t, int64_t) { throw Exception(QStringLiteral("handler failed")); };
         }, 1},
    };
    for (const Case& C : Cases) {
        Hits = 0;
        // The exception goes back to the worker instead of through the main thread's event loop.
        const TResult R = Fetch(THTTPThread::hmGet, S.Base() + "/", C.Setup);
        EXPECT_TRUE(R.Ended) << C.Name;
        EXPECT_EQ(R.Code, 500) << C.Name;
        EXPECT_EQ(R.Error, QStringLiteral("handler failed")) << C.Name;
        EXPECT_EQ(Hits.load(), C.Hits) << C.Name;
    }
}

TEST(HTTPThread, FreedWhileWaitingForTheMainThread)
{
    std::atomic<int> Hits{0};
    TTestServer S([&](TTestConn& C) {
        ++Hits;
        C.ReadHead();
    });
    bool Began = false;
    // Made by hand instead of through Fetch, because here the test deletes the thread itself
    // before any end event.
    auto* T = new THTTPThread(THTTPThread::hmGet, QString::fromLatin1(S.Base() + "/"));
    T->Output = std::make_unique<TMemoryStream>();
    T->OnBegin = [&Began](THTTPThread*) { Began = true; };
    T->Resume();
    QThread::msleep(100);  // the worker now waits for its begin event; this thread runs no events
    QElapsedTimer Timer;
    Timer.start();
    // The destructor has to release a worker that is waiting for this very thread; merely joining
    // it would leave the two waiting for each other.
    delete T;
    EXPECT_LT(Timer.elapsed(), 5000);
    EXPECT_FALSE(Began);  // the event was dropped, not run for a thread being freed
    EXPECT_EQ(Hits.load(), 0);
}

namespace {

// Derives from TObject because the queue handles requests as TObject pointers; the callbacks cast
// back to this type, so nothing else may be added to the fixture's queue.
struct TURLRequest : TObject {
    explicit TURLRequest(QByteArray U) : URL(std::move(U)) {}
    QByteArray URL;
};

// A queue whose requests become GET threads; every end event is counted and reported back.
struct TQueueFixture {
    // The callbacks set in the constructor capture this, so a fixture must stay where it was built
    // and not be copied or moved.
    THTTPThreadQueue Queue;
    int Ended = 0;
    std::vector<int> Codes;
    TQueueFixture()
    {
        // The address is copied out of the request here, so the thread keeps no pointer to the
        // request itself.
        Queue.OnCreateThread = [this](TObject*, TObject* Request, TThread*& Thread) {
            auto* T = new THTTPThread(THTTPThread::hmGet, QString::fromLatin1(static_cast<TURLRequest*>(Request)->URL));
            T->Output = std::make_unique<TMemoryStream>();
            // Set well above the 5000 that the Clear test allows, so a Clear that waited for reads
            // to time out would be noticed.
            T->HTTP->ReadTimeout = 20000;
            T->OnTerminate = [this](TThread* Sender) {
                ++Ended;
                // The status is read before the thread is handed to ThreadFinished, while Sender
                // is certainly still alive.
                Codes.push_back(static_cast<THTTPThread*>(Sender)->HTTP->ResultCode);
                Queue.ThreadFinished(Sender);
            };
            Thread = T;
        };
    }
    void Add(const QByteArray& URL) { Queue.Add(std::make_unique<TURLRequest>(URL)); }
};

}  // namespace

TEST(HTTPThreadQueue, RunsAtMostFourAtATime)
{
    std::atomic<int> Now{0}, Max{0};
    TTestServer S([&](TTestConn& C) {
        C.ReadHead();
        const int N = ++Now;
        int M = Max.load();
        // Raises Max to N without a lock. A failed exchange reloads M: with N = 3 and M = 2, if
        // another handler has just stored 4, M becomes 4 and the loop ends with the higher value
        // kept.
        while (N > M && !Max.compare_exchange_weak(M, N)) {
        }
        // Holds each request open long enough for others to overlap it; otherwise the lower bound
        // on Max could fail.
        QThread::msleep(150);
        // Must precede Send: once the reply is out, the client can finish and the queue can start
        // the next thread, which would then be counted on top of this one.
        --Now;
        C.Send("HTTP/1.0 200 OK\r\nContent-Length: 2\r\n\r\nok");
    });
    TQueueFixture F;
    for (int I = 0; I < 10; ++I)
        F.Add(S.Base() + "/" + QByteArray::number(I));
    EXPECT_LE(F.Queue.GetRunningCount(), 4);
    EXPECT_TRUE(WaitUntil([&] { return F.Ended == 10; }));
    EXPECT_LE(Max.load(), 4);
    EXPECT_GE(Max.load(), 2);  // they did run side by side
    EXPECT_EQ(F.Codes, std::vector<int>(10, 200));
}

TEST(HTTPThreadQueue, ClearAbortsRunningRequestsAndWaitsForTheirEndEvents)
{
    std::atomic<int> Waiting{0};
    TTestServer Slow([&](TTestConn& C) {
        C.ReadHead();
        // Four of the announced 1000 bytes, after which the connection stays open, so each client
        // is stuck in the middle of its body.
        C.Send("HTTP/1.0 200 OK\r\nContent-Length: 1000\r\n\r\nslow");
        ++Waiting;
        C.WaitClose();  // until the client goes away
    });
    TQueueFixture F;
    for (int I = 0; I < 7; ++I)
        F.Add(Slow.Base() + "/" + QByteArray::number(I));
    // ASSERT, because the counts below only make sense once four requests are really under way:
    // seven were added, four run and three wait.
    ASSERT_TRUE(WaitUntil([&] { return Waiting.load() == 4; }));
    EXPECT_EQ(F.Queue.GetRunningCount(), 4);
    EXPECT_EQ(F.Queue.GetPendingCount(), 3);
    QElapsedTimer T;
    T.start();
    F.Queue.Clear();
    EXPECT_LT(T.elapsed(), 5000);  // the sockets were aborted, not waited out
    EXPECT_EQ(F.Ended, 4);         // every running thread's end event has run; pending ones never ran
    EXPECT_EQ(F.Queue.GetRunningCount(), 0);
    EXPECT_EQ(F.Queue.GetPendingCount(), 0);
    // Clear empties the queue but does not shut it down.
    EXPECT_TRUE(F.Queue.Active());
    // Let the freed threads' deferred deletions run.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

TEST(HTTPThreadQueue, DuplicateLocations)
{
    TTestServer S([](TTestConn& C) {
        C.ReadHead();
        QThread::msleep(30);
        C.Send("HTTP/1.0 200 OK\r\nContent-Length: 0\r\n\r\n");
    });
    TQueueFixture F;
    // Gives the queue the address by which it recognises duplicates.
    F.Queue.OnGetRequestURL = [](TObject* Request, QString& URL) { URL = QString::fromLatin1(static_cast<TURLRequest*>(Request)->URL); };
    F.Add(S.Base() + "/a");
    F.Add(S.Base() + "/a");  // dropped
    F.Add(S.Base() + "/b");
    // Three were added, but the second /a was dropped silently, which is what the default mode
    // does; mode 2 below raises instead.
    EXPECT_EQ(F.Queue.URLCount(), 2);
    F.Queue.DuplicateMode = 2;
    try {
        F.Add(S.Base() + "/b");
        // Reached only if Add did not raise.
        ADD_FAILURE();
    } catch (const Exception& E) {
        EXPECT_EQ(E.Message(), QStringLiteral("Duplicate location: ") + QString::fromLatin1(S.Base() + "/b"));
    }
    // Exactly /a and /b end; neither the dropped nor the refused request became a thread.
    EXPECT_TRUE(WaitUntil([&] { return F.Ended == 2; }));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(F.Queue.URLCount(), 0);
    // Once finished, the same address may be fetched again.
    F.Add(S.Base() + "/a");
    // Ended is cumulative, hence 3. DuplicateMode is still 2, so a leftover entry for /a would
    // have raised in Add.
    EXPECT_TRUE(WaitUntil([&] { return F.Ended == 3; }));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

TEST(HTTPThreadQueue, ARequestWithoutAThreadFreesItsAddress)
{
    TTestServer S([](TTestConn& C) {
        C.ReadHead();
        C.Send("HTTP/1.0 200 OK\r\nContent-Length: 0\r\n\r\n");
    });
    TQueueFixture F;
    F.Queue.OnGetRequestURL = [](TObject* Request, QString& URL) { URL = QString::fromLatin1(static_cast<TURLRequest*>(Request)->URL); };
    // With mode 2 an address left behind by the dropped request makes the second Add raise, rather
    // than vanish unnoticed.
    F.Queue.DuplicateMode = 2;
    // Copied before the handler is replaced, so that the new one can pass requests on to the
    // fixture's own creator.
    auto Create = F.Queue.OnCreateThread;
    bool Refuse = true;
    // While Refuse is true, Thread is left as the queue passed it in. Refuse is captured by
    // reference, so changing it below takes effect without installing the handler again.
    F.Queue.OnCreateThread = [&](TObject* Sender, TObject* Request, TThread*& Thread) {
        if (!Refuse)
            Create(Sender, Request, Thread);
    };
    F.Add(S.Base() + "/a");  // no thread comes back: the request is dropped
    EXPECT_EQ(F.Queue.URLCount(), 0);
    Refuse = false;
    F.Add(S.Base() + "/a");  // not refused as a duplicate of the dropped one
    EXPECT_TRUE(WaitUntil([&] { return F.Ended == 1; }));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(F.Queue.URLCount(), 0);
}
