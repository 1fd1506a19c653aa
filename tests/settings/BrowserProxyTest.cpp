/*
 * Checks how a list of proxy entries is read from ini text, repaired, saved, selected and applied,
 * and how the applied text becomes the proxy of a request. LoadText and SavedText carry UTF-16LE
 * text through memory streams, so those tests need no files on disk. Applying an entry goes
 * through the process-wide SetProcessProxy hook: TRecordProxy swaps it to capture the settings,
 * while the routing test lets it act on Qt's application proxy. The later tests pass text straight
 * to SplitProxyServer, TBrowserProxyFactory and the masking functions.
 */
#include "settings/BrowserProxy.h"

#include "platform/Classes.h"

#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <gtest/gtest.h>


namespace {

QByteArray Utf16File(const QString& Text)
{
    // The mark declares little-endian units, while utf16() hands out units in the host's byte
    // order, so the bytes match the mark on a little-endian host. Each unit takes two bytes, hence
    // the doubled size.
    QByteArray B("\xFF\xFE", 2);
    B.append(reinterpret_cast<const char*>(Text.utf16()), Text.size() * 2);
    return B;
}

void LoadText(TBrowserProxyList& L, const QString& Text)
{
    TMemoryStream S(Utf16File(Text));
    L.LoadFromStream(&S);
}

// Returns the saved text without its byte-order mark: 2 bytes are skipped and the remaining byte
// count is halved to get units. The mark is checked with EXPECT_TRUE because gtest's fatal
// assertions need a function that returns void.
QString SavedText(TBrowserProxyList& L)
{
    TMemoryStream S;
    L.SaveToStream(&S);
    const QByteArray B = S.Bytes();
    EXPECT_TRUE(B.startsWith("\xFF\xFE"));
    return QString::fromUtf16(reinterpret_cast<const char16_t*>(B.constData() + 2), (B.size() - 2) / 2);
}

// Records every proxy text the list applies.
struct TRecordProxy {
    // The hook captures this, so the recorder must stay at its address for as long as entries are
    // applied.
    TRecordProxy()
    {
        SetProcessProxy = [this](const TProxySettings& S) { Applied.push_back(S); };
    }
    // The hook outlives the test, so it is pointed back at ApplyProcessProxy; otherwise a later
    // Apply would write into a destroyed vector.
    ~TRecordProxy() { SetProcessProxy = ApplyProcessProxy; }
    std::vector<TProxySettings> Applied;
};

}  // namespace

// A server text without a usable port takes the one from the older HTTPPort or SecuePort key, and
// 80 when that key is absent or out of range. So "host:abc" with HTTPPort=8080 loads as
// "host:8080", and "host:70000" with no old key as "host:80".
TEST(BrowserProxyTest, LoadDefaultsAndPortRepair)
{
    struct Case { const char* Name; QString File; QString HTTP; QString Secue; };
    const Case Cases[] = {
        {"valid port stays", u"[Proxy]\nCount=1\nProxy0_HTTP=host:3128\n"_qs, u"host:3128"_qs, u":80"_qs},
        {"no port, no old key", u"[Proxy]\nCount=1\nProxy0_HTTP=host\n"_qs, u"host:80"_qs, u":80"_qs},
        {"no port, old key", u"[Proxy]\nCount=1\nHTTPPort=8080\nProxy0_HTTP=host\n"_qs, u"host:8080"_qs, u":80"_qs},
        {"bad port, old key", u"[Proxy]\nCount=1\nHTTPPort=8080\nSecuePort=443\nProxy0_HTTP=host:abc\nProxy0_Secue=s\n"_qs,
         u"host:8080"_qs, u"s:443"_qs},
        {"port above 65535", u"[Proxy]\nCount=1\nProxy0_HTTP=host:70000\nProxy0_Secue=s:65535\n"_qs, u"host:80"_qs,
         u"s:65535"_qs},
        {"old key above 65535", u"[Proxy]\nCount=1\nHTTPPort=70000\nProxy0_HTTP=host\n"_qs, u"host:80"_qs, u":80"_qs},
        {"bracketed IPv6", u"[Proxy]\nCount=1\nProxy0_HTTP=[::1]:3128\nProxy0_Secue=[::1]\n"_qs, u"[::1]:3128"_qs,
         u"[::1]:80"_qs},
        {"login in front", u"[Proxy]\nCount=1\nProxy0_HTTP=user:secret@proxy.example:8080\n"_qs,
         u"user:secret@proxy.example:8080"_qs, u":80"_qs},
        {"login, no port, old key", u"[Proxy]\nCount=1\nHTTPPort=3128\nProxy0_HTTP=user:s@cret@proxy.example\n"_qs,
         u"user:s@cret@proxy.example:3128"_qs, u":80"_qs},
    };
    for (const Case& K : Cases) {
        TBrowserProxyList L;
        LoadText(L, K.File);
        // Fatal, because the checks below dereference item 0.
        ASSERT_EQ(L.Count(), 1) << K.Name;
        EXPECT_EQ(L.GetItem(0)->HTTP, K.HTTP) << K.Name;
        EXPECT_EQ(L.GetItem(0)->Secue, K.Secue) << K.Name;
        // No case writes an FTP key or either flag, so these lines check the defaults for missing
        // keys.
        EXPECT_EQ(L.GetItem(0)->FTP, u":80") << K.Name;
        EXPECT_TRUE(L.GetItem(0)->SameSettings) << K.Name;
        EXPECT_TRUE(L.GetItem(0)->DisableLocal) << K.Name;
    }
    // A record made in code starts with DisableLocal off, whereas a loaded entry that lacks the
    // key has it on.
    EXPECT_FALSE(NewProxyRecord()->DisableLocal);
    EXPECT_TRUE(NewProxyRecord()->SameSettings);

    TBrowserProxyList Empty;
    // A Count in another section does not make entries.
    LoadText(Empty, u"[Other]\nCount=3\n"_qs);
    EXPECT_EQ(Empty.Count(), 0);
}

// A Count beyond the entries present is capped at the highest entry + 1.
TEST(BrowserProxyTest, CountIsCappedByTheEntriesPresent)
{
    TBrowserProxyList L;
    // The highest index present is 2, so three entries come out of a Count of two billion. Index 1
    // has no keys and still gets an entry with defaults, which keeps the later index in place.
    // Current is kept even though no loaded title equals it.
    LoadText(L, u"[Proxy]\nCount=2000000000\nCurrent=b\nProxy0_Title=a\nProxy2_Title=c\n"_qs);
    ASSERT_EQ(L.Count(), 3);
    EXPECT_EQ(L.Current, u"b");
    EXPECT_EQ(L.GetItem(1)->Title, u"");
    EXPECT_EQ(L.GetItem(1)->HTTP, u":80");
    EXPECT_EQ(L.GetItem(2)->Title, u"c");
    // The cap can lower Count but not raise it: Proxy5 exists, yet Count=1 loads a single entry.
    TBrowserProxyList Few;
    LoadText(Few, u"[Proxy]\nCount=1\nProxy0_Title=a\nProxy5_Title=f\n"_qs);
    EXPECT_EQ(Few.Count(), 1);
}

TEST(BrowserProxyTest, SaveWritesKeysInFixedOrderAndKeepsBypassLines)
{
    TBrowserProxyList L;
    auto R = NewProxyRecord();
    R->Title = u"会社"_qs;
    R->HTTP = u"proxy:8080"_qs;
    R->SameSettings = false;
    R->DisableLocal = true;
    R->DisableURL = u"*.intra\r\n10.*\r\n"_qs;
    L.Add(std::move(R));
    L.Current = u"会社"_qs;
    const QString Text = SavedText(L);
    // Empty servers are written as empty values, and the bypass lines are joined with semicolons,
    // dropping the final line break. The comparison covers the start of the file, so further text
    // after these keys would not fail it.
    const QString Want = u"[Proxy]\r\n  Count=1\r\n  Current=会社\r\n  Proxy0_Title=会社\r\n  Proxy0_HTTP=proxy:8080\r\n"
                         u"  Proxy0_Secue=\r\n  Proxy0_FTP=\r\n  Proxy0_Gopher=\r\n  Proxy0_Socks=\r\n"
                         u"  Proxy0_SameSettings=False\r\n  Proxy0_DisableLocal=True\r\n  Proxy0_DisableURL=*.intra;10.*\r\n"_qs;
    EXPECT_TRUE(Text.startsWith(Want)) << Text.toStdString();

    TBrowserProxyList Back;
    TMemoryStream S;
    L.SaveToStream(&S);
    // Rewinds so that the load begins at the byte-order mark and not where the save stopped.
    S.SetPosition(0);
    Back.LoadFromStream(&S);
    ASSERT_EQ(Back.Count(), 1);
    // The round trip is not exact: the bypass text loses its final line break, and the empty Secue
    // comes back as ":80" through the default for loading.
    EXPECT_EQ(Back.GetItem(0)->DisableURL, u"*.intra\r\n10.*");
    EXPECT_EQ(Back.GetItem(0)->Secue, u":80");
    EXPECT_EQ(Back.Current, u"会社");
}

TEST(BrowserProxyTest, ApplyTexts)
{
    TRecordProxy Rec;
    TBrowserProxyList L;
    auto Add = [&](const QString& Title, bool Same, const QString& H, const QString& S, const QString& F,
                   const QString& G, const QString& K) {
        auto R = NewProxyRecord();
        R->Title = Title;
        R->SameSettings = Same;
        R->HTTP = H, R->Secue = S, R->FTP = F, R->Gopher = G, R->Socks = K;
        L.Add(std::move(R));
    };
    // The entries stand in the same order as Want below. With SameSettings on, the bare HTTP
    // server is the whole text and the others are ignored. With it off, each filled server adds a
    // "name=server; " part; an empty Secue borrows the HTTP server, but when HTTP is empty too,
    // https is left out.
    Add(u"same"_qs, true, u"h:3128"_qs, u"s:1"_qs, u"f:21"_qs, {}, {});
    Add(u"ftp+socks"_qs, false, {}, {}, u"f:21"_qs, {}, u"s:1080"_qs);
    Add(u"http only"_qs, false, u"h:80"_qs, {}, {}, {}, {});
    Add(u"all"_qs, false, u"h:80"_qs, u"sec:443"_qs, u"f:21"_qs, u"g:70"_qs, u"k:1080"_qs);
    Add(u"none"_qs, false, {}, {}, {}, {}, {});
    const QString Want[] = {
        u"h:3128"_qs,
        u"ftp=f:21; socks=s:1080; "_qs,
        u"http=h:80; https=h:80; "_qs,
        u"http=h:80; https=sec:443; ftp=f:21; gopher=g:70; socks=k:1080; "_qs,
        u""_qs,
    };
    for (int I = 0; I < 5; ++I) {
        L.Apply(I);
        EXPECT_EQ(Rec.Applied.back().Text, Want[I]) << I;
        EXPECT_EQ(L.Current, L.GetItem(I)->Title);
    }
    // The indexes just outside the five entries mean a direct connection: an empty text is applied
    // and Current is cleared. Current is set to "x" first so that the clearing shows.
    for (int Out : {-1, 5}) {
        L.Current = u"x"_qs;
        L.Apply(Out);
        EXPECT_EQ(L.Current, u"");
        EXPECT_EQ(Rec.Applied.back().Text, u"");
    }
    const size_t N = Rec.Applied.size();
    // Titles match case-sensitively, so "ALL" finds nothing and the hook is not called.
    L.SelectByTitle(u"ALL"_qs);
    EXPECT_EQ(Rec.Applied.size(), N);
    EXPECT_EQ(L.Current, u"");
    L.SelectByTitle(u"all"_qs);
    EXPECT_EQ(L.Current, u"all");
    L.SelectByTitle(QString());
    EXPECT_EQ(L.Current, u"");
}

// An applied entry sends the program's requests through the proxy; a direct connection does not.
TEST(BrowserProxyTest, AppliedEntryRoutesRequestsThroughProxy)
{
    // A logging proxy on loopback: it records the request line and answers itself.
    QTcpServer Proxy;
    // Port 0 lets the system pick a free port, which the entry below reads back through
    // serverPort().
    ASSERT_TRUE(Proxy.listen(QHostAddress::LocalHost, 0));
    QList<QByteArray> Logged;
    QObject::connect(&Proxy, &QTcpServer::newConnection, &Proxy, [&] {
        QTcpSocket* C = Proxy.nextPendingConnection();
        QObject::connect(C, &QTcpSocket::readyRead, C, [&Logged, C] {
            // readyRead can fire before a full line has arrived and again for later pieces; the
            // property makes sure a connection is logged and answered once.
            if (!C->canReadLine() || C->property("seen").toBool())
                return;
            C->setProperty("seen", true);
            Logged << C->readLine().trimmed();
            C->write("HTTP/1.1 200 OK\r\nContent-Length: 7\r\nConnection: close\r\n\r\nproxied");
            C->disconnectFromHost();
        });
    });
    TBrowserProxyList L;
    auto R = NewProxyRecord();
    R->Title = u"test"_qs;
    R->HTTP = u"127.0.0.1:"_qs + QString::number(Proxy.serverPort());
    L.Add(std::move(R));

    // The manager has no proxy of its own, so the request follows the application proxy. The local
    // event loop also runs the proxy server's handlers in this same thread, and the timer ends a
    // stalled request after ten seconds.
    auto Fetch = [](const QString& Url) {
        QNetworkAccessManager M;
        QNetworkReply* Reply = M.get(QNetworkRequest(QUrl(Url)));
        QEventLoop Loop;
        QObject::connect(Reply, &QNetworkReply::finished, &Loop, &QEventLoop::quit);
        QTimer::singleShot(10000, &Loop, &QEventLoop::quit);
        Loop.exec();
        const QByteArray Body = Reply->readAll();
        delete Reply;
        return Body;
    };
    L.Apply(0);
    EXPECT_EQ(QNetworkProxy::applicationProxy().port(), Proxy.serverPort());
    // Names under .invalid do not resolve, so this body can come from the proxy alone. The logged
    // line carries the full URL, the form a client sends to an HTTP proxy.
    EXPECT_EQ(Fetch(u"http://example.invalid/page"_qs), "proxied");
    ASSERT_EQ(Logged.size(), 1);
    EXPECT_EQ(Logged[0], "GET http://example.invalid/page HTTP/1.1");
    // Besides being checked, this leaves the process without a proxy for the tests that follow.
    L.Apply(-1);
    EXPECT_EQ(QNetworkProxy::applicationProxy().type(), QNetworkProxy::NoProxy);
    EXPECT_NE(Fetch(u"http://example.invalid/direct"_qs), "proxied");
    EXPECT_EQ(Logged.size(), 1);
}

// A port is 0 to 65535; a wider number is refused where it is parsed and where it is applied,
// never cut to 16 bits (70000 would become 4464).
TEST(BrowserProxyTest, PortsBeyondSixteenBitsAreRefused)
{
    struct Case { const char* Server; bool Ok; const char* Host; int Port; };
    // 4294971760 is 2^32 + 4464, so it would pass as a valid port if it wrapped at 32 bits. A
    // refused text still yields its host, with the port at 0, and port 0 itself is accepted.
    const Case Cases[] = {
        {"h:3128", true, "h", 3128},      {"h:0", true, "h", 0},           {"h:65535", true, "h", 65535},
        {"h:65536", false, "h", 0},       {"h:70000", false, "h", 0},      {"h:4294971760", false, "h", 0},
        {"[::1]:70000", false, "[::1]", 0}, {"h:-1", false, "h", 0},
    };
    for (const Case& K : Cases) {
        QString Host;
        int Port = 0;
        EXPECT_EQ(SplitProxyServer(QString::fromLatin1(K.Server), Host, Port), K.Ok) << K.Server;
        EXPECT_EQ(Host, QString::fromLatin1(K.Host)) << K.Server;
        EXPECT_EQ(Port, K.Port) << K.Server;

        TProxySettings S;
        S.Text = QString::fromLatin1(K.Server);
        TBrowserProxyFactory F(S);
        const QNetworkProxy P = F.queryProxy(QNetworkProxyQuery(QUrl(u"http://www.example.com/"_qs))).first();
        // A refused port leads to a direct connection instead of a proxy at some other port.
        EXPECT_EQ(P.type(), K.Ok ? QNetworkProxy::HttpProxy : QNetworkProxy::NoProxy) << K.Server;
        if (K.Ok) {
            EXPECT_EQ(P.port(), K.Port) << K.Server;
        }
    }
}

TEST(BrowserProxyTest, FactoryBypassesLocalAndListedHosts)
{
    TProxySettings S;
    // There is no ftp part, so ftp requests fall to the socks server. A host without dots and the
    // loopback address count as local, and "*.intra" must match the whole host name: wiki.intra is
    // bypassed, wiki.intra.example.com is not.
    S.Text = u"http=p:1; https=q:2; socks=k:3; "_qs;
    S.BypassLocal = true;
    S.BypassList = {u"*.intra"_qs};
    TBrowserProxyFactory F(S);
    auto Query = [&](const char* Url) { return F.queryProxy(QNetworkProxyQuery(QUrl(QString::fromLatin1(Url)))).first(); };
    EXPECT_EQ(Query("http://www.example.com/").hostName(), u"p");
    EXPECT_EQ(Query("https://www.example.com/").hostName(), u"q");
    EXPECT_EQ(Query("ftp://www.example.com/").hostName(), u"k");
    EXPECT_EQ(Query("ftp://www.example.com/").type(), QNetworkProxy::Socks5Proxy);
    EXPECT_EQ(Query("http://intranet/").type(), QNetworkProxy::NoProxy);
    EXPECT_EQ(Query("http://127.0.0.1/").type(), QNetworkProxy::NoProxy);
    EXPECT_EQ(Query("http://wiki.intra/").type(), QNetworkProxy::NoProxy);
    EXPECT_EQ(Query("http://wiki.intra.example.com/").hostName(), u"p");
}

// A box shows a login masked; what is kept of the box is the stored login where the mask still
// stands, and whatever was typed otherwise.
TEST(BrowserProxyTest, MaskedLoginIsKeptBehindTheMask)
{
    struct Case { const char* Stored; const char* Shown; const char* Typed; const char* Kept; };
    // The mask stands for the login alone, so a new address typed behind it keeps the stored
    // login, and deleting the mask drops that login. Where nothing is stored for it to stand for,
    // "****" is taken as typed.
    const Case Cases[] = {
        {"user:secret@proxy.example:8080", "****@proxy.example:8080", "****@proxy.example:8080", "user:secret@proxy.example:8080"},
        {"user:secret@proxy.example:8080", "****@proxy.example:8080", "****@other.example:3128", "user:secret@other.example:3128"},
        {"user:secret@proxy.example:8080", "****@proxy.example:8080", "proxy.example:8080", "proxy.example:8080"},
        {"user:secret@proxy.example:8080", "****@proxy.example:8080", "bob:pw@proxy.example:8080", "bob:pw@proxy.example:8080"},
        {"user:s@cret@proxy.example", "****@proxy.example", "****@proxy.example", "user:s@cret@proxy.example"},
        {"proxy.example:8080", "proxy.example:8080", "****@proxy.example:8080", "****@proxy.example:8080"},
    };
    for (const Case& K : Cases) {
        EXPECT_EQ(ProxyDisplayText(QString::fromLatin1(K.Stored)), QString::fromLatin1(K.Shown)) << K.Stored;
        EXPECT_EQ(ProxyTextOfDisplay(QString::fromLatin1(K.Typed), QString::fromLatin1(K.Stored)), QString::fromLatin1(K.Kept))
            << K.Stored << " / " << K.Typed;
    }
}

// A login in front of the proxy's address is the proxy's user and password, never its host: the
// proxy the program's requests get is the host and port behind it, with that login.
TEST(BrowserProxyTest, LoginIsSplitOffTheProxyAddress)
{
    struct Case { const char* Server; const char* Host; int Port; const char* User; const char* Password; };
    // The last @ ends the login and the first colon inside it ends the user, so
    // "me:p@ss:word@[::1]:3128" gives user "me" and password "p@ss:word".
    const Case Cases[] = {
        {"user:secret@proxy.example:8080", "proxy.example", 8080, "user", "secret"},
        {"user@proxy.example:8080", "proxy.example", 8080, "user", ""},
        {"me:p@ss:word@[::1]:3128", "::1", 3128, "me", "p@ss:word"},
        {"proxy.example:8080", "proxy.example", 8080, "", ""},
    };
    for (const Case& K : Cases) {
        QString Host, User, Password;
        int Port = 0;
        EXPECT_TRUE(SplitProxyServer(QString::fromLatin1(K.Server), Host, Port, &User, &Password)) << K.Server;
        EXPECT_EQ(Port, K.Port) << K.Server;
        EXPECT_EQ(User, QString::fromLatin1(K.User)) << K.Server;
        EXPECT_EQ(Password, QString::fromLatin1(K.Password)) << K.Server;

        TProxySettings S;
        S.Text = QString::fromLatin1(K.Server);
        TBrowserProxyFactory F(S);
        const QNetworkProxy P = F.queryProxy(QNetworkProxyQuery(QUrl(u"http://www.example.com/"_qs))).first();
        EXPECT_EQ(P.type(), QNetworkProxy::HttpProxy) << K.Server;
        // The factory hands Qt the IPv6 address without its brackets, although SplitProxyServer
        // leaves them on the host.
        EXPECT_EQ(P.hostName(), QString::fromLatin1(K.Host)) << K.Server;
        EXPECT_EQ(P.port(), K.Port) << K.Server;
        EXPECT_EQ(P.user(), QString::fromLatin1(K.User)) << K.Server;
        EXPECT_EQ(P.password(), QString::fromLatin1(K.Password)) << K.Server;
    }
}
