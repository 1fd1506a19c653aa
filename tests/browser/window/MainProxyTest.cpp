// The proxy entry the options name is applied at the start of the real window: pages and the
// program's own HTTP client go through it, and the client follows a later change of the entry;
// an entry whose port is beyond 65535 is never cut to 16 bits (which would name another port).
#include "net/HTTPSend.h"
#include "settings/BrowserProxy.h"
#include "support/DataFolder.h"
#include "support/MainWindowFixture.h"
#include "support/StoreTesting.h"

#include <QNetworkProxy>
#include <QScopeGuard>

namespace {

class MainProxyTest : public MainWindowFixture {};

// Answers every request with a page titled "proxied" and keeps each request line.
struct TTestProxy {
    TRecorder Lines;
    TTestServer Server{[this](TTestConn& C) {
        const QByteArray Head = C.ReadHead();
        if (Head.isEmpty())
            return;
        Lines.Add(Head.left(Head.indexOf("\r\n")));
        const QByteArray Body = "<html><head><title>proxied</title></head><body></body></html>";
        C.Send("HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nConnection: close\r\nContent-Length: " +
               QByteArray::number(Body.size()) + "\r\n\r\n" + Body);
    }};
    bool Saw(const QByteArray& Path)
    {
        for (const QByteArray& L : Lines.Items())
            if (L.contains(QByteArray("http://wendlarix-proxy.test" + Path + " ")) ||
                L.contains(QByteArray("http://wendlarix-proxy.test:80" + Path + " ")))
                return true;
        return false;
    }
};

void WriteProxyList(const QString& Data, const QString& Server)
{
    TBrowserProxyList List;
    auto Rec = NewProxyRecord();
    Rec->Title = QStringLiteral("test proxy");
    Rec->HTTP = Server;
    List.Add(std::move(Rec));
    List.Current = QStringLiteral("test proxy");
    List.SaveToFile(Data + QStringLiteral("ProxyList.ini"));
}

}  // namespace

TEST_F(MainProxyTest, CurrentEntryReachesPagesAndTheHTTPClient)
{
    const auto Reset = qScopeGuard([] { QNetworkProxy::setApplicationProxy(QNetworkProxy(QNetworkProxy::NoProxy)); });
    for (const bool Wrapped : {false, true}) {
        SCOPED_TRACE(Wrapped);
        TTestProxy Proxy;
        TDataFolder D;
        ASSERT_TRUE(WriteFileBytes(D.Data + QStringLiteral("Wendlarix.ini"), "[Browser]\r\nProxySameAsInternetOption=False\r\n"));
        const int Port = Proxy.Server.Port() + (Wrapped ? 65536 : 0);
        WriteProxyList(D.Data, QStringLiteral("127.0.0.1:%1").arg(Port));
        {
            auto Main = KeepStartQuiet(std::make_unique<TformMain>(Profile, QStringList(), nullptr,
                                                                   QStringLiteral("wlx-test-proxy-%1.appinst").arg(int(Wrapped))));
            Main->show();
            EXPECT_EQ(Main->MainOptions()->Browser->ProxyList->Current, QStringLiteral("test proxy"));
            TEmbeddedWB* B = Main->Pages().NewBrowser(QStringLiteral("http://wendlarix-proxy.test/page"));
            ASSERT_TRUE(B);
            bool Finished = false;
            QObject::connect(B->page(), &QWebEnginePage::loadFinished, B, [&](bool) { Finished = true; });
            ASSERT_TRUE(WaitUntil([&] { return Finished; }));
            EXPECT_EQ(Proxy.Saw("/page"), !Wrapped);

            THTTPSend H;
            TMemoryStream Out;
            EXPECT_EQ(H.Get("http://wendlarix-proxy.test/client", &Out), !Wrapped);
            EXPECT_EQ(Proxy.Saw("/client"), !Wrapped);

            // A change of the entry reaches the client at its next request: direct, then the
            // entry again.
            TBrowserProxyList* List = Main->MainOptions()->Browser->ProxyList.get();
            List->Apply(-1);
            EXPECT_FALSE(H.Get("http://wendlarix-proxy.test/direct", &Out));
            EXPECT_FALSE(Proxy.Saw("/direct"));
            List->Apply(0);
            EXPECT_EQ(H.Get("http://wendlarix-proxy.test/again", &Out), !Wrapped);
            EXPECT_EQ(Proxy.Saw("/again"), !Wrapped);
            Main->Terminate();
        }
        QNetworkProxy::setApplicationProxy(QNetworkProxy(QNetworkProxy::NoProxy));
    }
}
