/*
 * Checks how a WinInet-style proxy text becomes the Qt application proxy and whether page loads
 * follow it. The table test calls the parser alone and touches no network. The last test sets the
 * proxy for the whole process, loads pages of a made-up host through a loopback server that logs
 * request lines, and takes that log as proof of the route. Its steps build on each other, so their
 * order matters.
 */
#include "browser/pages/IEFunctions.h"

#include "browser/pages/EmbeddedWB.h"
#include "support/TestServer.h"
#include "support/WaitUntil.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QNetworkProxy>
#include <QScopeGuard>
#include <QWebEngineProfile>

TEST(IEFunctionsTest, ProxyTextsGiveTheProxyTheEngineCanUse)
{
    struct Case {
        const char* Text;
        QNetworkProxy::ProxyType Type;
        const char* Host;
        int Port;
    };
    // Without a port, HTTP gets 80 and SOCKS 1080. In a per-scheme list the http entry wins even
    // when it comes second, as h.example:8000 does; without one, the ftp entry is taken over a
    // later https. A port of 0, above 65535 or not a number gives no proxy at all, as does a
    // missing host.
    const Case Cases[] = {
        {"", QNetworkProxy::NoProxy, "", 0},
        {"   ", QNetworkProxy::NoProxy, "", 0},
        {"proxy.example:8080", QNetworkProxy::HttpProxy, "proxy.example", 8080},
        {"http://proxy.example:3128/", QNetworkProxy::HttpProxy, "proxy.example", 3128},
        {"proxy.example", QNetworkProxy::HttpProxy, "proxy.example", 80},
        {"[::1]:8080", QNetworkProxy::HttpProxy, "::1", 8080},
        {"https=s.example:443;http=h.example:8000", QNetworkProxy::HttpProxy, "h.example", 8000},
        {"ftp=f.example:21 https=s.example:8443", QNetworkProxy::HttpProxy, "f.example", 21},
        {"socks=sock.example:1081", QNetworkProxy::Socks5Proxy, "sock.example", 1081},
        {"socks=sock.example", QNetworkProxy::Socks5Proxy, "sock.example", 1080},
        {"proxy.example:0", QNetworkProxy::NoProxy, "", 0},
        {"proxy.example:99999", QNetworkProxy::NoProxy, "", 0},
        {"proxy.example:abc", QNetworkProxy::NoProxy, "", 0},
        {":8080", QNetworkProxy::NoProxy, "", 0},
        {"http=", QNetworkProxy::NoProxy, "", 0},
    };
    for (const Case& C : Cases) {
        const QNetworkProxy P = ParseWinInetProxy(QString::fromUtf8(C.Text));
        EXPECT_EQ(P.type(), C.Type) << C.Text;
        if (C.Type != QNetworkProxy::NoProxy) {
            EXPECT_EQ(P.hostName(), QString::fromUtf8(C.Host)) << C.Text;
            EXPECT_EQ(P.port(), C.Port) << C.Text;
        }
    }
}

TEST(IEFunctionsTest, VersionIsTheEnginesVersion)
{
    const QString V = GetIEVersion();
    // Must stop the test here, since at(0) needs a non-empty string.
    ASSERT_FALSE(V.isEmpty());
    EXPECT_TRUE(V.at(0).isDigit()) << V.toStdString();
    EXPECT_TRUE(V.contains(QLatin1Char('.'))) << V.toStdString();
}

// A logging proxy on loopback sees the page loads made while it is set and none once it is
// cleared, in the open page and in a new one. The page's host is a name only the proxy can
// reach. The engine takes a change with the next request it makes, which still goes the old
// way, so one load passes unchecked after the change.
TEST(IEFunctionsTest, PagesLoadThroughTheProxyOnlyWhileItIsSet)
{
    TRecorder Log;
    TTestServer Proxy([&](TTestConn& C) {
        const QByteArray Head = C.ReadHead();
        if (Head.isEmpty())
            return;
        Log.Add(Head.left(Head.indexOf("\r\n")));
        const QByteArray Body = "<html><head><title>Through the proxy</title></head><body>p</body></html>";
        C.Send("HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nConnection: close\r\nContent-Length: " +
               QByteArray::number(Body.size()) + "\r\n\r\n" + Body);
    });
    // A proxied plain HTTP request names the full address in its first line. The space after the
    // path ends the match, so "/settle" does not match "/settle-again".
    auto Seen = [&](const QByteArray& Path) {
        for (const QByteArray& L : Log.Items())
            if (L.contains(QByteArray("http://wendlarix-proxy.test" + Path + " ")))
                return true;
        return false;
    };
    // True means only that the load ended, failed or not: without the proxy the host cannot be
    // reached, yet the load still completes. The handler refers to the local Done, so it is
    // removed before returning.
    auto Load = [](TEmbeddedWB& B, const char* Path) {
        bool Done = false;
        B.OnDocumentComplete = [&](TEmbeddedWB*, const QUrl&, bool) { Done = true; };
        B.NavigateTo(QStringLiteral("http://wendlarix-proxy.test") + QLatin1String(Path));
        const bool Ok = WaitUntil([&] { return Done; });
        B.OnDocumentComplete = nullptr;
        return Ok;
    };
    // The application proxy is shared by the process; the guard resets it even when an ASSERT
    // leaves early.
    const auto Restore = qScopeGuard([] { QNetworkProxy::setApplicationProxy(QNetworkProxy(QNetworkProxy::NoProxy)); });
    QWebEngineProfile Profile;
    SetWinInetProxy(QStringLiteral("127.0.0.1:%1").arg(Proxy.Port()));
    TEmbeddedWB B(&Profile);
    ASSERT_TRUE(Load(B, "/first"));
    EXPECT_TRUE(Seen("/first"));
    EXPECT_EQ(B.DocumentTitle(), QStringLiteral("Through the proxy"));

    SetWinInetProxy(QString());
    EXPECT_EQ(QNetworkProxy::applicationProxy().type(), QNetworkProxy::NoProxy);
    ASSERT_TRUE(Load(B, "/settle"));
    ASSERT_TRUE(Load(B, "/open-page"));
    EXPECT_FALSE(Seen("/open-page"));
    TEmbeddedWB New(&Profile);
    ASSERT_TRUE(Load(New, "/new-page"));
    EXPECT_FALSE(Seen("/new-page"));

    // Only the http entry leads to the logging server, so seeing "/again" there shows which entry
    // was used.
    SetWinInetProxy(QStringLiteral("http=127.0.0.1:%1;https=127.0.0.1:1").arg(Proxy.Port()));
    ASSERT_TRUE(Load(B, "/settle-again"));
    ASSERT_TRUE(Load(B, "/again"));
    EXPECT_TRUE(Seen("/again"));
}
