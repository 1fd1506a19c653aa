/*
 * Runs the embedded browser against a small local HTTP server and checks security switches, page
 * loading, title events, closing and zoom. The engine answers asynchronously, so a test sets its
 * handlers first, starts the action and then waits until a handler has noted the result. The
 * server records each request line before it replies, which lets a test show that something was
 * not fetched. In each browser test the profile is declared before the browser and so outlives it.
 */
#include "browser/EmbeddedWB.h"

#include "platform/AppException.h"
#include "support/TestServer.h"
#include "support/WaitUntil.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QWebEngineProfile>
#include <stdexcept>

namespace {

// Serves Page for every path but the icon.
class TPageServer {
public:
    explicit TPageServer(QByteArray Page)
        : FServer([this, Page](TTestConn& C) {
              // A connection that brings no request is neither recorded nor answered.
              const QByteArray Head = C.ReadHead();
              if (Head.isEmpty())
                  return;
              const QByteArray Line = Head.left(Head.indexOf("\r\n"));
              Requests.Add(Line);
              // The engine may ask for an icon on its own; an empty 404 settles that without
              // serving the page a second time.
              if (Line.contains("favicon")) {
                  C.Send("HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
                  return;
              }
              // The length counts bytes, not characters, and closing means each request comes on a
              // new connection.
              C.Send("HTTP/1.1 200 OK\r\nContent-Type: text/html; charset=utf-8\r\nConnection: close\r\nContent-Length: " +
                     QByteArray::number(Page.size()) + "\r\n\r\n" + Page);
          })
    {
    }
    QString URL(const char* Path) const { return QString::fromLatin1(FServer.Base() + Path); }
    // Declared before FServer, so it is created earlier and destroyed later: the handler, which
    // writes to it, cannot outlive it.
    TRecorder Requests;

private:
    TTestServer FServer;
};

}  // namespace

TEST(EmbeddedWBTest, SecuritiesTextShowsOneLetterPerSetBit)
{
    // Bit 0 is the leftmost letter. 0x14 has bits 2 and 4 set, hence "--X-I--"; in 0xFF the eighth
    // bit has no letter and is ignored.
    const std::pair<uint32_t, const char*> Cases[] = {
        {0, "-------"}, {0x7F, "SJXDIMV"}, {1, "S------"}, {0x40, "------V"}, {0x14, "--X-I--"}, {0xFF, "SJXDIMV"}};
    for (const auto& [Bits, Text] : Cases)
        EXPECT_EQ(BrowserSecuritiesToText(Bits), QString::fromLatin1(Text)) << Bits;
}

// A served page loads, its title reaches the title event, and a script of the page runs.
TEST(EmbeddedWBTest, PageFromLoopbackOpensAndItsTitleArrives)
{
    TPageServer Server("<html><head><title>Erste Seite</title></head><body>"
                       "<script>document.title = document.title + ' *';</script></body></html>");
    QWebEngineProfile Profile;
    TEmbeddedWB B(&Profile);
    QStringList Titles;
    bool Complete = false;
    B.OnTitleChange = [&](TEmbeddedWB* Sender, const QString& T) {
        EXPECT_EQ(Sender, &B);
        Titles.append(T);
    };
    B.OnDocumentComplete = [&](TEmbeddedWB*, const QUrl&, bool Ok) { Complete = Ok; };
    B.NavigateTo(Server.URL("/page"));
    // The requested address is available at once, before anything has loaded.
    EXPECT_EQ(B.NavigatedURL(), QUrl(Server.URL("/page")));
    // Waits for both events, so their order does not matter. The ending " *" exists only if the
    // script ran.
    ASSERT_TRUE(WaitUntil([&] { return Complete && Titles.contains(QStringLiteral("Erste Seite *")); }))
        << Titles.join(u'|').toStdString();
    EXPECT_EQ(B.DocumentTitle(), QStringLiteral("Erste Seite *"));
    EXPECT_EQ(B.LocationURL(), Server.URL("/page"));
}

// With every switch off the page's script does not run (and images are not fetched).
TEST(EmbeddedWBTest, SecuritiesOffRunNoScriptAndLoadNoImages)
{
    TPageServer Server("<html><head><title>Still</title></head><body><img src=\"/image.png\">"
                       "<script>document.title = 'ran';</script></body></html>");
    QWebEngineProfile Profile;
    TEmbeddedWB B(&Profile);
    // Set before navigating, so the page loads with the switches already off.
    B.SetSecurities(0);
    EXPECT_EQ(BrowserSecuritiesToText(B.Securities()), QStringLiteral("-------"));
    bool Complete = false;
    B.OnDocumentComplete = [&](TEmbeddedWB*, const QUrl&, bool) { Complete = true; };
    B.NavigateTo(Server.URL("/still"));
    ASSERT_TRUE(WaitUntil([&] { return Complete; }));
    // Something that must not happen cannot be waited for, so late events get up to 300 ms to show
    // a script or image after all.
    QCoreApplication::processEvents(QEventLoop::AllEvents, 300);
    EXPECT_EQ(B.DocumentTitle(), QStringLiteral("Still"));
    for (const QByteArray& Line : Server.Requests.Items())
        EXPECT_FALSE(Line.contains("image.png")) << Line.constData();
}

// window.close() asks the close query: refused, the page stays; agreed, the owner is told.
// What a handler raises goes to the application's handler, not into the engine.
TEST(EmbeddedWBTest, WindowCloseAsksTheCloseQueryAndExceptionsStayAtTheBoundary)
{
    TPageServer Server("<html><head><title>Closing</title></head><body>c</body></html>");
    QWebEngineProfile Profile;
    TEmbeddedWB B(&Profile);
    bool Complete = false;
    B.OnDocumentComplete = [&](TEmbeddedWB*, const QUrl&, bool) { Complete = true; };
    B.NavigateTo(Server.URL("/close"));
    ASSERT_TRUE(WaitUntil([&] { return Complete; }));

    int Queries = 0, Closes = 0;
    // The handler reads this by reference, so the same handler refuses first and agrees later.
    bool Allow = false;
    B.OnCloseQuery = [&](TEmbeddedWB*, bool& CanClose) {
        ++Queries;
        CanClose = Allow;
    };
    B.OnClose = [&](TEmbeddedWB*) { ++Closes; };
    B.page()->triggerAction(QWebEnginePage::RequestClose);
    ASSERT_TRUE(WaitUntil([&] { return Queries == 1; }));
    EXPECT_EQ(Closes, 0);

    Allow = true;
    B.page()->triggerAction(QWebEnginePage::RequestClose);
    ASSERT_TRUE(WaitUntil([&] { return Closes == 1; }));

    QStringList Caught;
    // The handler applies to the whole application and refers to the local Caught.
    const TExceptionEvent Old = SetApplicationOnException(
        [&](const std::exception& E) { Caught.append(QString::fromUtf8(E.what())); });
    B.OnCloseQuery = [&](TEmbeddedWB*, bool&) { throw std::runtime_error("'x' not supported."); };
    B.page()->triggerAction(QWebEnginePage::RequestClose);
    const bool Reported = WaitUntil([&] { return !Caught.isEmpty(); });
    // Restored before the ASSERT, which returns on failure and would otherwise leave a handler
    // referring to a dead local.
    SetApplicationOnException(Old);
    ASSERT_TRUE(Reported);
    EXPECT_EQ(Caught.front(), QStringLiteral("'x' not supported."));
    // Still the one from the agreed request: a query that throws does not close the browser.
    EXPECT_EQ(Closes, 1);
}

// The text-size step stays within 0..4 whatever is asked; the page's zoom factor follows it.
TEST(EmbeddedWBTest, TextSizeStepIsClampedToItsRange)
{
    QWebEngineProfile Profile;
    TEmbeddedWB B(&Profile);
    EXPECT_EQ(B.GetZoom(), 2);
    EXPECT_EQ(B.ZoomRangeLow(), 0);
    EXPECT_EQ(B.ZoomRangeHigh(), 4);
    // Values outside the range end at the nearer limit, 1000 at 4 and -3 at 0; the limits
    // themselves stay as they are.
    const std::pair<int, int> Cases[] = {{1000, 4}, {-3, 0}, {3, 3}, {0, 0}, {4, 4}};
    for (const auto& [Asked, Got] : Cases) {
        B.SetZoom(Asked);
        EXPECT_EQ(B.GetZoom(), Got) << Asked;
    }
    // The middle step is the normal size, factor 1.0.
    B.SetZoom(2);
    EXPECT_DOUBLE_EQ(B.zoomFactor(), 1.0);
    B.SetZoom(4);
    EXPECT_GT(B.zoomFactor(), 1.0);
}
