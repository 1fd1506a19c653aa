#include "support/Deflate.h"
#include "net/GzipStream.h"
#include "net/HTTPSend.h"

#include "support/TestServer.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <netdb.h>

#include <thread>

#include <QElapsedTimer>
#include <QFile>
#include <QNetworkProxyFactory>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QThread>

namespace {

const QByteArray UA = "User-Agent: Mozilla/4.0 (compatible; MSIE 6.0; Win32)\r\n";

QString Fixture(const char* Name)
{
    return QStringLiteral(WLX_FIXTURES "/") + QLatin1String(Name);
}

QByteArray Gzip(const QByteArray& Data) { return DeflateBytes(Data, 15 + 16); }

// A server that records every request head (and body, by its Content-Length) and answers with
// a fixed reply, then closes.
struct TRecordingServer {
    TRecorder Heads;
    QByteArray Reply = "HTTP/1.0 200 OK\r\nContent-Length: 2\r\n\r\nok";
    TTestServer Server{[this](TTestConn& C) {
        const QByteArray Head = C.ReadHead();
        QByteArray Body;
        const qsizetype L = Head.indexOf("Content-Length: ");
        if (L >= 0)
            Body = C.ReadBytes(Head.mid(L + 16, Head.indexOf('\r', L) - L - 16).toInt());
        Heads.Add(Head + Body);
        C.Send(Reply);
    }};
    QByteArray Host() const { return "Host: 127.0.0.1:" + QByteArray::number(Server.Port()) + "\r\n"; }
};

// A server that answers every request with Reply and closes.
struct TReplyServer {
    explicit TReplyServer(QByteArray R) : Reply(std::move(R)) {}
    QByteArray Reply;
    TTestServer Server{[this](TTestConn& C) {
        C.ReadHead();
        C.Send(Reply);
    }};
};

}  // namespace

TEST(HTTPSend, RequestHeadsAreWrittenInTheFixedOrder)
{
    TRecordingServer S;
    struct Case {
        const char* Name;
        std::function<void(THTTPSend&)> Setup;
        QByteArray Path;
        std::function<QByteArray(const TRecordingServer&)> Expected;
    };
    const Case Cases[] = {
        {"default", [](THTTPSend&) {}, "/", [](auto& S) -> QByteArray { return "GET / HTTP/1.0\r\n" + UA + S.Host() + "\r\n"; }},
        {"range", [](THTTPSend& H) { H.RangeEnd = 2000; }, "/t?a=1",
         [](auto& S) -> QByteArray { return "GET /t?a=1 HTTP/1.0\r\n" + UA + "Range: bytes=0-2000\r\n" + S.Host() + "\r\n"; }},
        {"gz target", [](THTTPSend&) {}, "/files/a.GZ",
         [](auto& S) -> QByteArray { return "GET /files/a.GZ HTTP/1.0\r\nAccept-Encoding: compress, gzip\r\n" + UA + S.Host() + "\r\n"; }},
        {"caller's encoding kept", [](THTTPSend& H) { H.Headers.Add(QStringLiteral("Accept-Encoding: identity")); }, "/a.gz",
         [](auto& S) -> QByteArray { return "GET /a.gz HTTP/1.0\r\nAccept-Encoding: identity\r\n" + UA + S.Host() + "\r\n"; }},
        {"close, 1.1, no agent", [](THTTPSend& H) { H.KeepAlive = false; H.Protocol = "1.1"; H.UserAgent.clear(); }, "/",
         [](auto& S) -> QByteArray { return "GET / HTTP/1.1\r\nConnection: close\r\n" + S.Host() + "\r\n"; }},
        {"basic auth from settings", [](THTTPSend& H) { H.AuthUser = "u"; H.AuthPass = "p"; }, "/",
         [](auto& S) -> QByteArray { return "GET / HTTP/1.0\r\n" + UA + "Authorization: Basic dTpw\r\n" + S.Host() + "\r\n"; }},
        {"asterisk", [](THTTPSend&) {}, "/*", [](auto& S) -> QByteArray { return "GET * HTTP/1.0\r\n" + UA + S.Host() + "\r\n"; }},
        {"control bytes in the target", [](THTTPSend&) {}, "/a b\r\nX-Injected: 1",
         [](auto& S) -> QByteArray { return "GET /a%20b%0D%0AX-Injected:%201 HTTP/1.0\r\n" + UA + S.Host() + "\r\n"; }},
    };
    for (const Case& C : Cases) {
        THTTPSend H;
        C.Setup(H);
        TMemoryStream Out;
        EXPECT_TRUE(H.Get(S.Server.Base() + C.Path, &Out)) << C.Name;
        EXPECT_EQ(S.Heads.Last(), C.Expected(S)) << C.Name;
        EXPECT_EQ(H.ResultCode, 200) << C.Name;
        // Per-request settings are gone after the head: the next request is plain again.
        EXPECT_EQ(H.RangeEnd, 0);
        EXPECT_EQ(H.MimeType, QByteArray("text/html"));
    }

    // The range applies to one request only.
    THTTPSend H;
    H.RangeEnd = 10;
    TMemoryStream Out;
    H.Get(S.Server.Base() + "/", &Out);
    H.Headers.Clear();
    H.Get(S.Server.Base() + "/", &Out);
    EXPECT_EQ(S.Heads.Last(), "GET / HTTP/1.0\r\n" + UA + S.Host() + "\r\n");

    // A user in the URL wins over the settings.
    H.AuthUser = "other";
    H.Headers.Clear();
    H.Get("http://me:secret@127.0.0.1:" + QByteArray::number(S.Server.Port()) + "/", &Out);
    EXPECT_EQ(S.Heads.Last(), "GET / HTTP/1.0\r\n" + UA + "Authorization: Basic bWU6c2VjcmV0\r\n" + S.Host() + "\r\n");
}

TEST(HTTPSend, PostSendsLengthTypeAndBody)
{
    TRecordingServer S;
    THTTPSend H;
    H.MimeType = "application/x-www-form-urlencoded";
    TMemoryStream Source(QByteArray("a=1&b=2")), Out;
    EXPECT_TRUE(H.Post(S.Server.Base() + "/form", &Source, &Out));
    EXPECT_EQ(S.Heads.Last(), "POST /form HTTP/1.0\r\nContent-Length: 7\r\nContent-Type: application/x-www-form-urlencoded\r\n" + UA +
                                  S.Host() + "\r\na=1&b=2");
    EXPECT_EQ(H.UploadSize, 7);
    TMemoryStream Empty;
    H.Headers.Clear();
    H.Post(S.Server.Base() + "/form", &Empty, &Out);
    EXPECT_EQ(S.Heads.Last(), "POST /form HTTP/1.0\r\nContent-Length: 0\r\n" + UA + S.Host() + "\r\n");
    EXPECT_THROW(H.Post(S.Server.Base(), nullptr, &Out), EAssertionFailed);
    EXPECT_THROW(H.Get(S.Server.Base(), nullptr), EAssertionFailed);
}

TEST(HTTPSend, ThroughAProxyTheTargetIsAbsolute)
{
    TRecordingServer Proxy;
    THTTPSend H;
    H.ProxyHost = "127.0.0.1";
    H.ProxyPort = QByteArray::number(Proxy.Server.Port());
    H.ProxyUser = "pu";
    H.ProxyPass = "pp";
    TMemoryStream Out;
    EXPECT_TRUE(H.Get("http://origin.test/dir/page.html?q=1", &Out));
    EXPECT_EQ(Proxy.Heads.Last(), "GET http://origin.test:80/dir/page.html?q=1 HTTP/1.0\r\n" + UA +
                                      "Proxy-Authorization: Basic cHU6cHA=\r\nHost: origin.test\r\n\r\n");
    EXPECT_EQ(Out.Bytes(), QByteArray("ok"));
}

TEST(HTTPSend, HttpsVerifiesCertificateAndHostName)
{
    TRecorder Heads;
    TTestServer Tls([&](TTestConn& C) {
        if (!C.StartTLS(Fixture("localhost.crt"), Fixture("localhost.key")))
            return;
        Heads.Add(C.ReadHead());
        C.Send("HTTP/1.0 200 OK\r\nContent-Length: 6\r\n\r\nsecret");
    });
    const QByteArray Url = "https://127.0.0.1:" + QByteArray::number(Tls.Port()) + "/s";
    struct Case { const char* Name; const char* CA; int Code; };
    for (const Case C : {Case{"trusted", "localhost.crt", 200}, Case{"unknown issuer", "", 500}, Case{"other name", "other.crt", 500}}) {
        THTTPSend H;
        if (*C.CA)
            H.CAFile = Fixture(C.CA);
        TMemoryStream Out;
        H.Get(Url, &Out);
        EXPECT_EQ(H.ResultCode, C.Code) << C.Name;
        EXPECT_EQ(Out.Bytes(), C.Code == 200 ? QByteArray("secret") : QByteArray()) << C.Name;
    }
    EXPECT_EQ(Heads.Last(), "GET /s HTTP/1.0\r\n" + UA + "Host: 127.0.0.1:" + QByteArray::number(Tls.Port()) + "\r\n\r\n");

    // The certificate names localhost and 127.0.0.1, not other names: a server whose
    // certificate names another host is refused even when its issuer is trusted.
    TTestServer Other([](TTestConn& C) { C.StartTLS(Fixture("other.crt"), Fixture("other.key")); });
    THTTPSend H;
    H.CAFile = Fixture("other.crt");
    TMemoryStream Out;
    EXPECT_FALSE(H.Get("https://localhost:" + QByteArray::number(Other.Port()) + "/", &Out));
    EXPECT_EQ(H.ResultCode, 500);
}

TEST(HTTPSend, HttpsThroughAProxyUsesATunnel)
{
    TRecorder Seen;
    TTestServer Proxy([&](TTestConn& C) {
        Seen.Add(C.ReadHead());
        C.Send("HTTP/1.0 200 Connection established\r\nProxy-Agent: test\r\n\r\n");
        if (!C.StartTLS(Fixture("localhost.crt"), Fixture("localhost.key")))
            return;
        Seen.Add(C.ReadHead());
        C.Send("HTTP/1.0 200 OK\r\nContent-Length: 3\r\n\r\nabc");
    });
    THTTPSend H;
    H.CAFile = Fixture("localhost.crt");
    H.ProxyHost = "127.0.0.1";
    H.ProxyPort = QByteArray::number(Proxy.Port());
    H.ProxyUser = "pu";
    H.ProxyPass = "pp";
    TMemoryStream Out;
    EXPECT_TRUE(H.Get("https://localhost/x", &Out));
    EXPECT_EQ(H.ResultCode, 200);
    EXPECT_EQ(Out.Bytes(), QByteArray("abc"));
    const auto Items = Seen.Items();
    ASSERT_EQ(Items.size(), 2u);
    EXPECT_EQ(Items[0], QByteArray("CONNECT localhost:443 HTTP/1.0\r\nHost: localhost:443\r\n"
                                   "Proxy-Authorization: Basic cHU6cHA=\r\n\r\n"));
    // Inside the tunnel the request goes as to the origin, without proxy credentials.
    EXPECT_EQ(Items[1], "GET /x HTTP/1.0\r\n" + UA + "Host: localhost:443\r\n\r\n");

    TTestServer Refusing([](TTestConn& C) {
        C.ReadHead();
        C.Send("HTTP/1.0 403 Forbidden\r\n\r\n");
    });
    H.ProxyPort = QByteArray::number(Refusing.Port());
    EXPECT_FALSE(H.Get("https://localhost/x", &Out));
    EXPECT_EQ(H.ResultCode, 500);
}

TEST(HTTPSend, ReadsBodiesByLengthChunksAndUntilClose)
{
    const QByteArray Big = QByteArray("0123456789abcdef").repeated(20000);  // 320 KB
    struct Case { const char* Name; QByteArray Reply; QByteArray Method; int Code; QByteArray Body; QByteArray Reason; };
    const Case Cases[] = {
        {"length cuts", "HTTP/1.0 200 OK\r\nContent-Length: 5\r\n\r\n123456789", "GET", 200, "12345", "OK"},
        {"length, big", "HTTP/1.0 200 OK\r\nContent-Length: 320000\r\n\r\n" + Big, "GET", 200, Big, "OK"},
        {"chunked", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nhello\r\n0\r\n\r\n", "GET", 200, "hello", "OK"},
        {"chunks with extensions", "HTTP/1.1 200 OK\r\nTransfer-Encoding: Chunked\r\n\r\n3;x=y\r\nabc\r\n2 \r\nde\r\n0\r\n\r\n", "GET", 200, "abcde", "OK"},
        {"until close", "HTTP/1.0 200 Fine\r\nContent-Length: nope\r\n\r\n" + Big, "GET", 200, Big, "Fine"},
        {"gzip", "HTTP/1.0 200 OK\r\nContent-Encoding: gzip\r\nContent-Length: " + QByteArray::number(Gzip(Big).size()) + "\r\n\r\n" + Gzip(Big), "GET", 200, Big, "OK"},
        {"x-gzip chunked", "HTTP/1.1 200 OK\r\nContent-Encoding: X-GZIP\r\nTransfer-Encoding: chunked\r\n\r\n" +
                               QByteArray::number(Gzip("zipped").size(), 16) + "\r\n" + Gzip("zipped") + "\r\n0\r\n\r\n", "GET", 200, "zipped", "OK"},
        {"head reads no body", "HTTP/1.0 200 OK\r\nContent-Length: 5\r\n\r\n12345", "HEAD", 200, "", "OK"},
        {"204", "HTTP/1.0 204 No Content\r\nContent-Length: 5\r\n\r\n12345", "GET", 204, "", "No Content"},
        {"304", "HTTP/1.0 304 Not Modified\r\nContent-Length: 5\r\n\r\n12345", "GET", 304, "", "Not Modified"},
        {"no reason phrase", "HTTP/1.0 404\r\nContent-Length: 1\r\n\r\nx", "GET", 404, "x", ""},
        {"no status line", "<html>hi\r\nthere", "GET", 0, "<html>hi\r\nthere", ""},
        {"interim 100 skipped", "HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok", "GET", 200, "ok", "OK"},
        {"interim 103 with fields skipped", "HTTP/1.1 103 Early Hints\r\nLink: </s.css>\r\n\r\nHTTP/1.1 100 Continue\r\n\r\n"
                                            "HTTP/1.1 404 Nope\r\nContent-Length: 1\r\n\r\nn", "GET", 404, "n", "Nope"},
        {"blank lines before status", "\r\n\r\nHTTP/1.0 200 OK\r\nContent-Length: 1\r\n\r\ny", "GET", 200, "y", "OK"},
    };
    for (const Case& C : Cases) {
        TReplyServer S(C.Reply);
        THTTPSend H;
        TMemoryStream Out;
        H.Execute(C.Method, S.Server.Base() + "/", &Out, nullptr);
        EXPECT_EQ(H.ResultCode, C.Code) << C.Name;
        EXPECT_EQ(H.ResultClass, C.Code / 100) << C.Name;
        EXPECT_EQ(H.ResultString, C.Reason) << C.Name;
        EXPECT_TRUE(Out.Bytes() == C.Body) << C.Name << ": " << Out.Bytes().left(80).toStdString();
        EXPECT_EQ(Out.Position(), 0) << C.Name;
    }
}

TEST(HTTPSend, ReplyFieldsAreKept)
{
    TReplyServer S("HTTP/1.0 200 OK\r\nContent-Type: image/png\r\nX-Long: a\r\n b\r\nContent-Length: 0\r\n\r\n");
    THTTPSend H;
    TMemoryStream Out;
    EXPECT_TRUE(H.Get(S.Server.Base() + "/", &Out));
    EXPECT_EQ(H.MimeType, QByteArray("image/png"));
    EXPECT_EQ(H.Headers.GetValue(QStringLiteral("content-type")), QStringLiteral("image/png"));
    EXPECT_EQ(H.Headers.Count(), 3);
}

TEST(HTTPSend, KeepsTheConnectionFor11AndReopensWhenTheServerClosed)
{
    std::atomic<int> Served{0};
    std::atomic<bool> Closed{false};
    TTestServer S([&](TTestConn& C) {
        for (int I = 0; I < 2; ++I) {
            if (C.ReadHead().isEmpty())
                return;
            ++Served;
            C.Send("HTTP/1.1 200 OK\r\nContent-Length: 1\r\n\r\n" + QByteArray::number(I));
        }
        // After two replies this connection closes; the client must notice and reconnect.
        C.Close();
        Closed = true;
    });
    THTTPSend H;
    H.Protocol = "1.1";
    for (const char* Expected : {"0", "1", "0"}) {
        TMemoryStream Out;
        H.Headers.Clear();
        EXPECT_TRUE(H.Get(S.Base() + "/", &Out));
        EXPECT_EQ(Out.Bytes(), QByteArray(Expected));
        if (QByteArray(Expected) == "1") {
            for (int I = 0; I < 500 && !Closed; ++I)
                QThread::msleep(10);
            QThread::msleep(20);  // let the close arrive
        }
    }
    EXPECT_EQ(Served.load(), 3);
    EXPECT_EQ(S.Accepted(), 2);
}

TEST(HTTPSend, FailuresEndCleanly)
{
    THTTPSend H;
    TMemoryStream Out;
    for (const char* Url : {"ftp://127.0.0.1/x", "file:///etc/passwd", "gopher://x/", "http:///nohost"}) {
        EXPECT_FALSE(H.Get(Url, &Out)) << Url;
        EXPECT_EQ(H.ResultCode, 500) << Url;
    }
    // Nothing listens on a port just closed: connect fails with the system's text.
    int Port;
    {
        TTestServer S([](TTestConn&) {});
        Port = S.Port();
    }
    EXPECT_FALSE(H.Get("http://127.0.0.1:" + QByteArray::number(Port) + "/", &Out));
    EXPECT_EQ(H.ResultCode, 500);
    EXPECT_FALSE(H.ResultString.isEmpty());

    // No status line in time: code 0 and a body of just CR LF.
    TTestServer Silent([](TTestConn& C) { C.WaitClose(); });
    H.ReadTimeout = 300;
    TMemoryStream Out2;
    EXPECT_FALSE(H.Get(Silent.Base() + "/", &Out2));
    EXPECT_EQ(H.ResultCode, 0);
    EXPECT_EQ(Out2.Bytes(), QByteArray("\r\n"));
}

TEST(HTTPSend, HostileRepliesEndWithBoundedMemory)
{
    const QByteArray Bomb = Gzip(QByteArray(32 * 1024 * 1024, 'z'));
    struct Case { const char* Name; std::function<void(TTestConn&)> Serve; };
    const Case Cases[] = {
        {"huge content length", [](TTestConn& C) { C.ReadHead(); C.Send("HTTP/1.0 200 OK\r\nContent-Length: 999999999999\r\n\r\nabc"); C.WaitClose(); }},
        {"huge chunk", [](TTestConn& C) { C.ReadHead(); C.Send("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\nFFFFFFFFFFFFFFFFFF\r\nabc"); C.WaitClose(); }},
        {"chunks past the limit", [](TTestConn& C) {
             C.ReadHead();
             C.Send("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n");
             const QByteArray Chunk = "100000\r\n" + QByteArray(0x100000, 'c') + "\r\n";
             for (int I = 0; I < 8 && C.Send(Chunk); ++I) {
             }
         }},
        {"endless empty chunk lines", [](TTestConn& C) {
             C.ReadHead();
             C.Send("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n");
             const QByteArray Empty = QByteArray("\r\n").repeated(0x8000);
             for (int I = 0; I < 64 && C.Send(Empty); ++I) {
             }
         }},
        {"endless until close", [](TTestConn& C) {
             C.ReadHead();
             C.Send("HTTP/1.0 200 OK\r\n\r\n");
             const QByteArray Block(0x100000, 'u');
             for (int I = 0; I < 8 && C.Send(Block); ++I) {
             }
         }},
        {"endless header line", [](TTestConn& C) {
             C.ReadHead();
             C.Send("HTTP/1.0 200 OK\r\nX-Long: ");
             const QByteArray Block(0x10000, 'h');
             for (int I = 0; I < 64 && C.Send(Block); ++I) {
             }
         }},
        {"endless status line", [](TTestConn& C) {
             C.ReadHead();
             const QByteArray Block(0x10000, 's');
             for (int I = 0; I < 64 && C.Send(Block); ++I) {
             }
         }},
        {"endless header fields", [](TTestConn& C) {
             C.ReadHead();
             C.Send("HTTP/1.0 200 OK\r\n");
             for (int I = 0; I < 100000 && C.Send("X-A: b\r\n"); ++I) {
             }
         }},
        {"gzip bomb", [&Bomb](TTestConn& C) {
             C.ReadHead();
             C.Send("HTTP/1.0 200 OK\r\nContent-Encoding: gzip\r\n\r\n" + Bomb);
         }},
    };
    for (const Case& C : Cases) {
        TTestServer S(C.Serve);
        THTTPSend H;
        H.MaxBodySize = 2 * 1024 * 1024;
        H.ReadTimeout = 5000;
        TMemoryStream Out;
        int64_t Received = 0;
        H.OnReceive = [&Received](qsizetype N) { Received += N; };
        bool Ok = true;
        try {
            Ok = H.Get(S.Base() + "/", &Out);
        } catch (const EGzipError&) {
            Ok = false;  // the decoder's own limit
        }
        EXPECT_FALSE(Ok) << C.Name;
        EXPECT_NE(H.ResultCode, 200) << C.Name;
        EXPECT_LE(Out.Size(), H.MaxBodySize) << C.Name;
        // The client stops reading soon after a limit: what it took from the peer stays near
        // the limits, however much the server would send.
        EXPECT_LE(Received, H.MaxBodySize + H.MaxHeadSize + 1024 * 1024) << C.Name;
    }
}

TEST(HTTPSend, AbortFromAnotherThreadEndsABlockingReceive)
{
    TTestServer S([](TTestConn& C) {
        C.ReadHead();
        C.Send("HTTP/1.0 200 OK\r\nContent-Length: 100\r\n\r\npart");
        C.WaitClose();
    });
    THTTPSend H;
    H.ReadTimeout = 60000;
    std::atomic<bool> Started{false};
    H.OnBodyStart = [&](THTTPSend*) { Started = true; };
    TMemoryStream Out;
    bool Result = true;
    QElapsedTimer T;
    T.start();
    std::thread Worker([&] { Result = H.Get(S.Base() + "/", &Out); });
    while (!Started && T.elapsed() < 5000)
        QThread::msleep(5);
    QThread::msleep(50);
    H.Abort();
    Worker.join();
    EXPECT_LT(T.elapsed(), 5000);
    EXPECT_FALSE(Result);
    EXPECT_EQ(Out.Bytes(), QByteArray("part"));
    // An aborted client stays aborted.
    EXPECT_FALSE(H.Get(S.Base() + "/", &Out));
    EXPECT_EQ(H.ResultCode, 500);
}

TEST(HTTPSend, SplitsURLs)
{
    struct Case { const char* Url; const char* Scheme; const char* User; const char* Pass; const char* Host; const char* Port; const char* Path; const char* Query; };
    const Case Cases[] = {
        {"http://h/", "http", "", "", "h", "80", "/", ""},
        {"HTTPS://U:P@Host.Test:8443/a/b.html?x=1#frag", "https", "U", "P", "Host.Test", "8443", "/a/b.html", "x=1"},
        {"example.com/x", "http", "", "", "example.com", "80", "/x", ""},
        {"https://[::1]/", "https", "", "", "::1", "443", "/", ""},
        {"http://[::1]:81?q", "http", "", "", "::1", "81", "/", "q"},
        {"ftp://f/", "ftp", "", "", "f", "21", "/", ""},
    };
    for (const Case& C : Cases) {
        const THTTPURLParts P = SplitHTTPURL(C.Url);
        EXPECT_EQ(P.Scheme, QByteArray(C.Scheme)) << C.Url;
        EXPECT_EQ(P.User, QByteArray(C.User)) << C.Url;
        EXPECT_EQ(P.Pass, QByteArray(C.Pass)) << C.Url;
        EXPECT_EQ(P.Host, QByteArray(C.Host)) << C.Url;
        EXPECT_EQ(P.Port, QByteArray(C.Port)) << C.Url;
        EXPECT_EQ(P.Path, QByteArray(C.Path)) << C.Url;
        EXPECT_EQ(P.Query, QByteArray(C.Query)) << C.Url;
    }
}

TEST(HTTPSend, TruncatedOrMalformedRepliesFail)
{
    const QByteArray Data = QByteArray("gzip body ").repeated(50);
    QByteArray NoTrailer = Gzip(Data);
    NoTrailer.chop(8);
    QByteArray CutDeflate = Gzip(Data);
    CutDeflate.truncate(CutDeflate.size() / 2);
    struct Case { const char* Name; QByteArray Reply; QByteArray Method = "GET"; };
    const Case Cases[] = {
        {"fewer bytes than Content-Length", "HTTP/1.0 200 OK\r\nContent-Length: 10\r\n\r\nabc"},
        {"chunk cut inside", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nhel"},
        {"cut before the last chunk", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nhello\r\n"},
        {"cut inside a chunk line", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nhello\r\n3"},
        {"negative chunk size", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n-5\r\nhello\r\n0\r\n\r\n"},
        {"chunk size not hex", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\nzz\r\nhello\r\n0\r\n\r\n"},
        {"chunk data without its line end", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nhelloXY\r\n0\r\n\r\n"},
        {"gzip without trailer, until close", "HTTP/1.0 200 OK\r\nContent-Encoding: gzip\r\n\r\n" + NoTrailer},
        {"gzip without trailer, by length", "HTTP/1.0 200 OK\r\nContent-Encoding: gzip\r\nContent-Length: " +
                                                QByteArray::number(NoTrailer.size()) + "\r\n\r\n" + NoTrailer},
        {"gzip cut in the deflate data", "HTTP/1.1 200 OK\r\nContent-Encoding: gzip\r\nTransfer-Encoding: chunked\r\n\r\n" +
                                             QByteArray::number(CutDeflate.size(), 16) + "\r\n" + CutDeflate + "\r\n0\r\n\r\n"},
        {"close inside the head", "HTTP/1.0 200 OK\r\nContent-Length: 5\r\n"},
        {"close inside the head of a HEAD", "HTTP/1.0 200 OK\r\nContent-Length: 5\r\n", "HEAD"},
        {"close inside the status line", "HTTP/1.0 200 O"},
    };
    for (const Case& C : Cases) {
        TReplyServer S(C.Reply);
        THTTPSend H;
        H.ReadTimeout = 5000;
        TMemoryStream Out;
        bool Ok = true;
        try {
            Ok = H.Execute(C.Method, S.Server.Base() + "/", C.Method == "HEAD" ? nullptr : &Out, nullptr);
        } catch (const EGzipError&) {
            Ok = false;
        }
        EXPECT_FALSE(Ok) << C.Name;
        EXPECT_EQ(H.ResultCode, 500) << C.Name;
        EXPECT_EQ(H.ResultClass, 5) << C.Name;
        EXPECT_FALSE(H.ErrorMessage.isEmpty()) << C.Name;
    }
    // A complete reply leaves no error behind on the same client.
    TReplyServer Good("HTTP/1.0 200 OK\r\nContent-Length: 2\r\n\r\nok");
    THTTPSend H;
    TMemoryStream Out;
    TReplyServer Bad("HTTP/1.0 200 OK\r\nContent-Length: 9\r\n\r\nok");
    EXPECT_FALSE(H.Get(Bad.Server.Base() + "/", &Out));
    H.Headers.Clear();
    EXPECT_TRUE(H.Get(Good.Server.Base() + "/", &Out));
    EXPECT_EQ(H.ResultCode, 200);
    EXPECT_TRUE(H.ErrorMessage.isEmpty());
}

TEST(HTTPSend, PortsThatAreNotNumbersCannotInjectHeaderLines)
{
    TRecordingServer Proxy;
    const char* Bad[] = {
        "http://origin.test:8\r\nX-Injected: 1/x", "http://origin.test:8\nX-Injected: 1/x", "http://origin.test:8 0/",
        "http://origin.test:65536/", "http://origin.test:123456/", "http://origin.test:+80/", "http://origin.test:-1/",
        "http://origin.test:8a/", "http://origin.test:0x50/", "http://[::1]:8\r\nX-Injected: 1/", "https://origin.test:443\r\nX-Injected: 1/",
    };
    for (const char* Url : Bad) {
        THTTPSend H;
        H.ProxyHost = "127.0.0.1";
        H.ProxyPort = QByteArray::number(Proxy.Server.Port());
        TMemoryStream Out;
        EXPECT_FALSE(H.Get(Url, &Out)) << Url;
        EXPECT_EQ(H.ResultCode, 500) << Url;
        EXPECT_FALSE(H.ErrorMessage.isEmpty()) << Url;
    }
    // A proxy port from the settings is held to the same rule.
    THTTPSend P;
    P.ProxyHost = "127.0.0.1";
    P.ProxyPort = QByteArray::number(Proxy.Server.Port()) + "\r\nX-Injected: 1";
    TMemoryStream Out;
    EXPECT_FALSE(P.Get("http://origin.test/", &Out));
    for (const QByteArray& Head : Proxy.Heads.Items())
        EXPECT_FALSE(Head.contains("X-Injected")) << Head.toStdString();
    EXPECT_TRUE(Proxy.Heads.Items().empty());

    THTTPSend H;
    H.ProxyHost = "127.0.0.1";
    H.ProxyPort = QByteArray::number(Proxy.Server.Port());
    EXPECT_TRUE(H.Get("http://origin.test:65535/x", &Out));
    EXPECT_EQ(Proxy.Heads.Last(), "GET http://origin.test:65535/x HTTP/1.0\r\n" + UA + "Host: origin.test:65535\r\n\r\n");
}

TEST(HTTPSend, AnOverallDeadlineEndsATricklingReply)
{
    // One byte every 50 ms: each receive is well within ReadTimeout, the whole is not.
    TTestServer S([](TTestConn& C) {
        C.ReadHead();
        if (!C.Send("HTTP/1.0 200 OK\r\nContent-Length: 100\r\n\r\n"))
            return;
        for (int I = 0; I < 100 && C.Send("x"); ++I)
            QThread::msleep(50);
    });
    THTTPSend H;
    H.ReadTimeout = 5000;
    H.RequestTimeout = 400;
    TMemoryStream Out;
    EXPECT_FALSE(H.Get(S.Base() + "/", &Out));
    EXPECT_EQ(H.ResultCode, 500);
    EXPECT_FALSE(H.ErrorMessage.isEmpty());
    EXPECT_LT(Out.Size(), 60);
}

namespace {
std::atomic<bool> SlowResolveRelease{false};
int SlowResolve(const char* Host, const char* Port, const addrinfo* Hints, addrinfo** Result)
{
    for (int I = 0; I < 300 && !SlowResolveRelease; ++I)
        QThread::msleep(10);
    return ::getaddrinfo(Host, Port, Hints, Result);
}
}  // namespace

TEST(HTTPSend, NameResolutionIsBoundedAndAbortable)
{
    SlowResolveRelease = false;
    const auto Old = TBlockSocket::ResolveFunction;
    TBlockSocket::ResolveFunction = &SlowResolve;
    {
        THTTPSend H;
        H.ReadTimeout = 20000;
        H.RequestTimeout = 200;
        TMemoryStream Out;
        QElapsedTimer T;
        T.start();
        EXPECT_FALSE(H.Get("http://slow.invalid/", &Out));
        EXPECT_EQ(H.ResultCode, 500);
        EXPECT_LT(T.elapsed(), 2500);
    }
    {
        THTTPSend H;
        H.ReadTimeout = 20000;
        TMemoryStream Out;
        QElapsedTimer T;
        T.start();
        std::thread Aborter([&H] {
            QThread::msleep(100);
            H.Abort();
        });
        EXPECT_FALSE(H.Get("http://slow.invalid/", &Out));
        Aborter.join();
        EXPECT_EQ(H.ResultCode, 500);
        EXPECT_LT(T.elapsed(), 2500);
    }
    SlowResolveRelease = true;
    TBlockSocket::ResolveFunction = Old;
}

TEST(HTTPSend, OneTLSContextServesEveryClientOfTheSameTrust)
{
    TTestServer Tls([&](TTestConn& C) {
        if (!C.StartTLS(Fixture("localhost.crt"), Fixture("localhost.key")))
            return;
        C.ReadHead();
        C.Send("HTTP/1.0 200 OK\r\nContent-Length: 2\r\n\r\nok");
    });
    const QByteArray Url = "https://127.0.0.1:" + QByteArray::number(Tls.Port()) + "/";
    // The trust file is read when the context is built; a later client with the same setting
    // uses that context and does not read it again.
    QTemporaryDir Dir;
    const QString CA = Dir.filePath(QStringLiteral("ca.pem"));
    ASSERT_TRUE(QFile::copy(Fixture("localhost.crt"), CA));
    for (int I = 0; I < 2; ++I) {
        THTTPSend H;
        H.CAFile = CA;
        TMemoryStream Out;
        EXPECT_TRUE(H.Get(Url, &Out)) << I;
        EXPECT_EQ(Out.Bytes(), QByteArray("ok")) << I;
        QFile::remove(CA);
    }
}

TEST(HTTPSend, AConnectionHandedOverIsUsedAsItIs)
{
    int Fds[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, Fds), 0);
    // The whole reply is there before the request: a kept connection showing data unasked
    // would be dropped, one handed over is not.
    const QByteArray Reply = "HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nhello";
    ASSERT_EQ(::send(Fds[1], Reply.constData(), size_t(Reply.size()), MSG_NOSIGNAL), Reply.size());
    ::shutdown(Fds[1], SHUT_WR);
    THTTPSend H;
    H.Protocol = "1.1";
    ASSERT_TRUE(H.UseConnection(Fds[0], "http://peer.invalid/"));
    TMemoryStream Out;
    EXPECT_TRUE(H.Get("http://peer.invalid/page", &Out));
    EXPECT_EQ(H.ResultCode, 200);
    EXPECT_EQ(Out.Bytes(), QByteArray("hello"));
    char Buf[512];
    const ssize_t N = ::recv(Fds[1], Buf, sizeof Buf, 0);
    ASSERT_GT(N, 0);
    EXPECT_EQ(QByteArray(Buf, int(N)), "GET /page HTTP/1.1\r\n" + UA + "Host: peer.invalid\r\n\r\n");
    ::close(Fds[1]);

    // Only for a server the client would connect to itself, and only plain http.
    int Other[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, Other), 0);
    EXPECT_FALSE(H.UseConnection(Other[0], "https://peer.invalid/"));
    ::close(Other[1]);
}

namespace {

// Answers the proxy for every address but the hosts of Direct.
class TTestProxyFactory : public QNetworkProxyFactory {
public:
    TTestProxyFactory(QNetworkProxy Proxy, QString Direct) : FProxy(std::move(Proxy)), FDirect(std::move(Direct)) {}
    QList<QNetworkProxy> queryProxy(const QNetworkProxyQuery& Query) override
    {
        if (Query.peerHostName() == FDirect)
            return {QNetworkProxy(QNetworkProxy::NoProxy)};
        return {FProxy};
    }

private:
    QNetworkProxy FProxy;
    QString FDirect;
};

}  // namespace

// A client without a proxy of its own goes the way of the process's proxy, per address: through
// an HTTP proxy, directly for a host the proxy factory exempts and for loopback addresses, and
// not at all through a SOCKS proxy, which it cannot speak (never around it). A proxy of its own
// comes first.
TEST(HTTPSend, WithoutAProxyOfItsOwnTheProcessProxyIsTaken)
{
    const auto Reset = qScopeGuard([] { QNetworkProxy::setApplicationProxy(QNetworkProxy(QNetworkProxy::NoProxy)); });
    TRecordingServer Proxy, Origin, Own;
    const QNetworkProxy Http(QNetworkProxy::HttpProxy, QStringLiteral("127.0.0.1"), quint16(Proxy.Server.Port()));
    const QByteArray Loopback = Origin.Server.Base() + "/loop";
    const struct {
        const char* Name;
        QNetworkProxy Applied;
        bool ViaFactory;
        QByteArray URL;
        bool OwnProxy;
        bool Ok;
        QByteArray ProxySees;  // the request line the process proxy gets, empty: none
    } Cases[] = {
        {"application proxy", Http, false, "http://origin.test/a", false, true, "GET http://origin.test:80/a HTTP/1.0"},
        {"factory", Http, true, "http://origin.test/b", false, true, "GET http://origin.test:80/b HTTP/1.0"},
        {"exempt host", Http, true, "http://direct.test/c", false, false, ""},
        {"loopback", Http, false, Loopback, false, true, ""},
        {"own proxy", Http, false, "http://origin.test/d", true, true, ""},
        {"socks", QNetworkProxy(QNetworkProxy::Socks5Proxy, QStringLiteral("127.0.0.1"), quint16(Proxy.Server.Port())),
         false, "http://origin.test/e", false, false, ""},
        {"direct", QNetworkProxy(QNetworkProxy::NoProxy), false, Loopback, false, true, ""},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Name);
        if (C.ViaFactory)
            QNetworkProxyFactory::setApplicationProxyFactory(new TTestProxyFactory(C.Applied, QStringLiteral("direct.test")));
        else
            QNetworkProxy::setApplicationProxy(C.Applied);
        const size_t Before = Proxy.Heads.Items().size();
        THTTPSend H;
        if (C.OwnProxy) {
            H.ProxyHost = "127.0.0.1";
            H.ProxyPort = QByteArray::number(Own.Server.Port());
        }
        TMemoryStream Out;
        EXPECT_EQ(H.Get(C.URL, &Out), C.Ok) << H.ErrorMessage.toStdString();
        const auto Heads = Proxy.Heads.Items();
        if (C.ProxySees.isEmpty()) {
            EXPECT_EQ(Heads.size(), Before);
        } else {
            ASSERT_EQ(Heads.size(), Before + 1);
            EXPECT_TRUE(Heads.back().startsWith(QByteArray(C.ProxySees + "\r\n"))) << Heads.back().toStdString();
        }
    }
    EXPECT_TRUE(Origin.Heads.Last().startsWith("GET /loop HTTP/1.0\r\n"));
    EXPECT_TRUE(Own.Heads.Last().startsWith("GET http://origin.test:80/d HTTP/1.0\r\n"));
}
