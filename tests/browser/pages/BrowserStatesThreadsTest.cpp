#include "browser/pages/BrowserStatesThreads.h"

#include "bookmarks/BookmarkTrees.h"
#include "browser/commands/ActionRegistry.h"
#include "browser/pages/BrowserStates.h"
#include "browser/frame/MainStatusBar.h"
#include "browser/address/LinkBar.h"
#include "browser/window/MainServices.h"
#include "controls/IconObjs.h"
#include "controls/RuvStatusBar.h"
#include "settings/OptionIndexes.h"
#include "settings/WendlarixOptions.h"
#include "support/DataFolder.h"
#include "support/MainWindowFixture.h"
#include "support/StoreTesting.h"

#include <QBuffer>
#include <QImage>
#include <QSignalSpy>
#include <QToolButton>

#include <atomic>
#include <condition_variable>

namespace {

// A 16 x 16 icon file of one colour.
QByteArray IconFile(QRgb Colour)
{
    TIconBitmap Color;
    Color.Image = QImage(16, 16, QImage::Format_RGB32);
    Color.Image.fill(Colour);
    QImage Mask(16, 16, QImage::Format_Mono);
    Mask.setColorTable({qRgb(0, 0, 0), qRgb(255, 255, 255)});
    Mask.fill(0);
    TMemoryStream S;
    BuildIconStream(Color, Mask, S);
    return S.Bytes();
}

QByteArray Png(int Side)
{
    QImage I(Side, Side, QImage::Format_ARGB32);
    I.fill(qRgb(0, 128, 255));
    QByteArray Bytes;
    QBuffer B(&Bytes);
    B.open(QIODevice::WriteOnly);
    I.save(&B, "PNG");
    return Bytes;
}

bool Loads(const QByteArray& Body)
{
    TMemoryStream S(FavIconFileBytes(Body));
    TAdvancedIcon Icon;
    return LoadIconFromStream(S, 16, 16, Icon, false);
}

}  // namespace

// Where a page's favicon is asked for, what a PageRank reply means, and PNG favicons taken as
// icon files (bounded like any other).
TEST(BrowserStatesThreadsTest, AddressesRepliesAndPngIcons)
{
    const struct {
        const char* Link;
        const char* Page;
        const char* Icon;
    } Addresses[] = {
        {"", "http://h.example:8080/a/b.html?q", "http://h.example:8080/favicon.ico"},
        {"", "https://h.example/a", ""},
        {"", "file:///tmp/a.html", ""},
        {"https://cdn.example/i.png", "http://h.example/", "https://cdn.example/i.png"},
        {"javascript:alert(1)", "http://h.example/", "http://h.example/favicon.ico"},
        {"data:image/png;base64,AAAA", "ftp://h.example/", ""},
    };
    for (const auto& A : Addresses)
        EXPECT_EQ(FavIconAddress(QString::fromLatin1(A.Link), QString::fromLatin1(A.Page)), QString::fromLatin1(A.Icon))
            << A.Link << " " << A.Page;

    const struct {
        const char* Body;
        int Rank;
    } Replies[] = {{"Rank_1:1:5\n", 5}, {"x\r\nRank_1:2:10", 10}, {"Rank_1:1:-5", 0}, {"Rank_1:1:11", 0},
                   {"Rank_1:1:x", 0},  {"", 0},                   {"<html>", 0}};
    for (const auto& R : Replies)
        EXPECT_EQ(PageRankOfReply(QString::fromLatin1(R.Body)), R.Rank) << R.Body;

    EXPECT_TRUE(Loads(IconFile(qRgb(255, 0, 0))));
    EXPECT_TRUE(Loads(Png(16)));
    EXPECT_TRUE(Loads(Png(32)));
    EXPECT_FALSE(Loads(Png(300)));
    EXPECT_FALSE(Loads(QByteArray("\x89PNG\r\n\x1a\n", 8)));
    EXPECT_FALSE(Loads(QByteArray("<html>not an icon</html>")));
}

namespace {

// Pages, a favicon and a PageRank service; every request head is recorded. While Hold is set,
// the favicon waits until it is cleared.
class TStatesServer {
public:
    TStatesServer()
        : FServer([this](TTestConn& C) {
              const QByteArray Head = C.ReadHead();
              if (Head.isEmpty())
                  return;
              Heads.Add(Head);
              const QByteArray Target = Head.split(' ').value(1);
              QByteArray Type = "text/html", Body;
              if (Target == "/favicon.ico") {
                  std::unique_lock<std::mutex> L(FLock);
                  FWake.wait_for(L, std::chrono::seconds(20), [&] { return !Hold; });
                  Type = "image/x-icon";
                  Body = Icon;
              } else if (Target == "/static/site.ico") {
                  Type = "image/x-icon";
                  Body = Icon;
              } else if (Target == "/with-icon") {
                  Body = "<html><head><title>with-icon</title><link rel=\"icon\" href=\"static/site.ico\">"
                         "<link rel=\"alternate\" type=\"application/rss+xml\" href=\"feed.xml\"></head>"
                         "<body>w</body></html>";
              } else if (Target.startsWith("/search?")) {
                  Type = "text/plain";
                  Body = "Rank_1:1:5\n";
              } else if (Target.startsWith("/p") || Target.startsWith("/held")) {
                  if (Target.startsWith("/held")) {
                      HeldArrived = true;
                      std::unique_lock<std::mutex> L(FLock);
                      FWake.wait_for(L, std::chrono::seconds(20), [&] { return !Hold; });
                  }
                  Body = "<title>" + Target.mid(1) + "</title>" + Target;
              } else {
                  C.Send("HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
                  return;
              }
              C.Send("HTTP/1.1 200 OK\r\nContent-Type: " + Type + "\r\nConnection: close\r\nCache-Control: no-store\r\n"
                     "Content-Length: " + QByteArray::number(Body.size()) + "\r\n\r\n" + Body);
          })
    {
    }
    ~TStatesServer() { Release(); }
    QString URL(const char* Path) const { return QString::fromLatin1(FServer.Base() + Path); }
    QString Base() const { return QString::fromLatin1(FServer.Base()); }
    // Heads whose request line starts with Line ("GET /favicon.ico ").
    std::vector<QByteArray> Requests(const QByteArray& Line)
    {
        std::vector<QByteArray> R;
        for (const QByteArray& H : Heads.Items())
            if (H.startsWith(Line))
                R.push_back(H);
        return R;
    }
    void Release()
    {
        {
            std::lock_guard<std::mutex> G(FLock);
            Hold = false;
        }
        FWake.notify_all();
    }

    QByteArray Icon = IconFile(qRgb(255, 0, 0));
    bool Hold = false;
    std::atomic<bool> HeldArrived{false};
    TRecorder Heads;

private:
    std::mutex FLock;
    std::condition_variable FWake;
    TTestServer FServer;
};

class BrowserStatesWindowTest : public MainWindowFixture {
protected:
    // File: one bookmark "Docs" of Href in the link bar's folder.
    static void WriteLinkBarBookmark(const QString& File, const QString& Href)
    {
        auto T = TCustomTree::New<TBookmarkMenuTree>();
        TBaseBookmarkNode* Links = T->AddNode(nullptr, amAddChildLast, ntFolder);
        Links->SetCaption(QStringLiteral("Links"));
        auto* Item = static_cast<TBookmarkItemNode*>(T->AddNode(Links, amAddChildLast, ntItem));
        Item->SetCaption(QStringLiteral("Docs"));
        Item->Href = Href;
        T->GetRootNode()->SetSpecialFolderSilently(2, static_cast<TBookmarkFolderNode*>(Links));
        T->SaveToXMLFile(File);
    }
    // The bar's one button shows an icon of Colour (its middle pixel).
    static bool ButtonShows(const TMainLinkBar& Bar, const QColor& Colour)
    {
        const QList<QToolButton*> Buttons = Bar.Buttons();
        if (Buttons.size() != 1 || Buttons[0]->icon().isNull())
            return false;
        const QImage I = Buttons[0]->icon().pixmap(16, 16).toImage();
        return !I.isNull() && I.pixelColor(8, 8) == Colour;
    }
};

}  // namespace

// A newer favicon request of a page cancels the running one: only the second one's result
// arrives, and the cancelled transfer ends on its own without touching the page.
TEST_F(BrowserStatesWindowTest, NewerFavIconRequestCancelsTheRunningOne)
{
    TStatesServer Server;
    Server.Hold = true;
    TEmbeddedWB B(Profile);
    auto States = std::make_unique<TBrowserStates>(&B, 1);
    States->CreateInternalObjects();
    int Changes = 0;
    States->OnFavIconChange = [&](TBrowserStates*) { ++Changes; };
    States->RequestFavIcon(Server.URL("/favicon.ico"), false);
    ASSERT_TRUE(WaitUntil([&] { return Server.Requests("GET /favicon.ico ").size() == 1; }));
    QPointer<THTTPThread> First = States->FavIconThread;
    ASSERT_TRUE(First);
    States->RequestFavIcon(Server.URL("/favicon.ico"), false);
    EXPECT_NE(States->FavIconThread, First);
    ASSERT_TRUE(WaitUntil([&] { return Server.Requests("GET /favicon.ico ").size() == 2; }));
    Server.Release();
    ASSERT_TRUE(WaitUntil([&] { return Changes == 1 && !States->FavIconThread; }));
    ASSERT_TRUE(WaitUntil([&] { return !First; }));
    EXPECT_EQ(Changes, 1);
    EXPECT_FALSE(States->FavIconBytes.isEmpty());

    // A page that goes with a request still running leaves nothing behind to call it.
    Server.Hold = true;
    States->RequestFavIcon(Server.URL("/favicon.ico"), false);
    QPointer<THTTPThread> Running = States->FavIconThread;
    ASSERT_TRUE(Running);
    States.reset();
    Server.Release();
    ASSERT_TRUE(WaitUntil([&] { return !Running; }));
    EXPECT_EQ(Changes, 1);
}

// A bookmarked page without an icon gets the server's /favicon.ico (one request, with the
// user agent of the options, control characters removed), and the bookmark file holds it after
// the next save. PageRank asks nothing while its service has no address, and once it has one
// the shown page's rank reaches the PageRank panel's hint.
TEST_F(BrowserStatesWindowTest, BookmarkGetsThePagesFavIconAndThePanelItsRank)
{
    TStatesServer Server;
    TDataFolder D;
    const QString File = D.Data + QStringLiteral("Bookmark.xml");
    ASSERT_TRUE(WriteFileBytes(File, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<xbel version=\"1.0\"><bookmark href=\"" +
                                         Server.URL("/p1").toUtf8() + "\"><title>m</title></bookmark></xbel>\n"));
    ASSERT_TRUE(WriteFileBytes(D.Data + QStringLiteral("Wendlarix.ini"),
                               "[Browser]\r\nUserAgent=TestUA/\x01" "1\r\n"));
    auto Main = NewWindow();
    int Ticks = 0;
    Main->SetClockSeconds([&] { return (Ticks++ % 6) * 10; });
    Main->show();
    ASSERT_TRUE(Main->ActivateInitDone());
    TBookmarkItemNode* Item = nullptr;
    for (TBaseBookmarkNode* N = Main->BookmarkTree()->GetFirstNode(); N; N = Main->BookmarkTree()->GetNextNode(N))
        if (N->GetNodeType() == ntItem)
            Item = static_cast<TBookmarkItemNode*>(N);
    ASSERT_NE(Item, nullptr);
    ASSERT_FALSE(Item->HasIcon());

    TEmbeddedWB* B = Main->Pages().NewBrowser(Server.URL("/p1"));
    ASSERT_TRUE(B);
    ASSERT_TRUE(WaitUntil([&] { return Item->HasIcon(); }));
    const auto Fetches = Server.Requests("GET /favicon.ico ");
    ASSERT_EQ(Fetches.size(), 1u);
    EXPECT_TRUE(Fetches[0].contains("\r\nUser-Agent: TestUA/1\r\n")) << Fetches[0].constData();
    EXPECT_EQ(Item->GetIcon()->Bytes(), Main->Pages().BrowserStatesOf(B)->FavIconBytes);
    // The file came in UTF-8 and goes back in UTF-8.
    const QByteArray Written = "icon=\"data:image/x-icon;base64," + Item->GetIcon()->Bytes().toBase64();
    EXPECT_TRUE(WaitUntil([&] { return ReadFileBytes(File).contains(Written); }));
    EXPECT_TRUE(Server.Requests("GET /search?").empty());

    TRuvStatusPanel* Panel = Main->StatusBar()->Panels().Items(spPageRank);
    EXPECT_NE(Panel->Hint(), QStringLiteral("Google PageRank = 5"));
    Main->MainOptions()->Browser->SetBoolean(OptionIndex::Browser::PageRank, true);
    Main->MainOptions()->SetBoolean(OptionIndex::PageRankEnabled, true);
    Main->MainOptions()->Tree()->SetCurrent(Main->MainOptions()->Tree()->OpenSection(QStringLiteral("Main")));
    Main->MainOptions()->Tree()->WriteString(QStringLiteral("PageRankHost"), Server.Base());
    B->reload();
    ASSERT_TRUE(WaitUntil([&] { return Panel->Hint() == QStringLiteral("Google PageRank = 5"); }));
    const auto Queries = Server.Requests("GET /search?");
    ASSERT_EQ(Queries.size(), 1u);
    EXPECT_TRUE(Queries[0].contains(QByteArray(QByteArray("q=info%3A") + QUrl::toPercentEncoding(Server.URL("/p1"))))) << Queries[0].constData();
    EXPECT_EQ(Main->Pages().BrowserStatesOf(B)->PageRank, 5);
    Main->Terminate();
}

// Working offline holds for the program's own requests: a bookmarked page whose answer arrives
// after the switch to offline completes without a favicon or PageRank request.
TEST_F(BrowserStatesWindowTest, OfflineSendsNoFavIconOrPageRankRequest)
{
    TStatesServer Server;
    TDataFolder D;
    ASSERT_TRUE(WriteFileBytes(D.Data + QStringLiteral("Bookmark.xml"),
                               "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<xbel version=\"1.0\"><bookmark href=\"" +
                                   Server.URL("/held").toUtf8() + "\"><title>m</title></bookmark></xbel>\n"));
    auto Main = NewWindow();
    Main->show();
    ASSERT_TRUE(Main->ActivateInitDone());
    TWendlarixOptions* O = Main->MainOptions();
    O->Browser->SetBoolean(OptionIndex::Browser::PageRank, true);
    O->SetBoolean(OptionIndex::PageRankEnabled, true);
    O->Bookmark->SetBoolean(OptionIndex::Bookmark::DownloadFavIcon, true);
    O->Tree()->SetCurrent(O->Tree()->OpenSection(QStringLiteral("Main")));
    O->Tree()->WriteString(QStringLiteral("PageRankHost"), Server.Base());
    const auto Online = qScopeGuard([] { TEmbeddedWB::SetGlobalOffline(false); });
    Server.Hold = true;
    TEmbeddedWB* B = Main->Pages().NewBrowser(Server.URL("/held"));
    ASSERT_TRUE(B);
    ASSERT_TRUE(WaitUntil([&] { return Server.HeldArrived.load(); }));
    Main->Actions().Action(u"actionBrowserOfflineToggle")->trigger();
    ASSERT_TRUE(TEmbeddedWB::IsGlobalOffline());
    // Back online the moment the held document has ended: what the program asks for after it
    // (the document's links come on a later turn) must still go by the switch at its end.
    bool HeldComplete = false;
    QObject::connect(&Main->Pages(), &TMainPages::DocumentCompleted, Main.get(), [&](TEmbeddedWB* W) {
        if (W != B || HeldComplete)
            return;
        HeldComplete = true;
        TEmbeddedWB::SetGlobalOffline(false);
    });
    Server.Release();
    ASSERT_TRUE(WaitUntil([&] {
        return HeldComplete && B->DocumentTitle() == QStringLiteral("held") && !B->page()->isLoading();
    }));
    // The requests would have been queued at the document's end; the queue has had its turn
    // when a later page of the window has loaded too.
    TEmbeddedWB::SetGlobalOffline(false);
    TEmbeddedWB* After = Main->Pages().NewBrowser(Server.URL("/p2"));
    ASSERT_TRUE(After && WaitUntil([&] { return After->DocumentTitle() == QStringLiteral("p2") && !After->page()->isLoading(); }));
    // The later page's own answers have come back: whatever the held page had queued went out
    // before them.
    const TBrowserStates* AfterStates = Main->Pages().BrowserStatesOf(After);
    ASSERT_TRUE(WaitUntil([&] { return !AfterStates->FavIconBytes.isEmpty() && AfterStates->PageRank == 5; }));
    ASSERT_TRUE(WaitUntil([&] {
        return !Server.Requests("GET /search?").empty() && !Server.Requests("GET /favicon.ico ").empty();
    }));
    // Those of the later page only.
    EXPECT_EQ(Server.Requests("GET /search?").size(), 1u);
    EXPECT_EQ(Server.Requests("GET /favicon.ico ").size(), 1u);
    Main->Terminate();
}

// A page that names its icon with <link rel="icon"> gets that icon, not the site's
// /favicon.ico; its bookmark on the link bar shows it at once. Its feed is kept with the page.
TEST_F(BrowserStatesWindowTest, IconLinkOfThePageReachesTheLinkBar)
{
    TStatesServer Server;
    TDataFolder D;
    WriteLinkBarBookmark(D.Data + QStringLiteral("Bookmark.xml"), Server.URL("/with-icon"));
    auto Main = NewWindow();
    Main->show();
    ASSERT_TRUE(Main->ActivateInitDone());
    TMainLinkBar* Bar = TMainLinkBar::Of(*Main);
    ASSERT_TRUE(Bar);
    ASSERT_TRUE(WaitUntil([&] { return Bar->Buttons().size() == 1; }));
    const auto ButtonIsRed = [&] { return ButtonShows(*Bar, QColor(255, 0, 0)); };
    ASSERT_FALSE(ButtonIsRed());

    TEmbeddedWB* B = Main->Pages().NewBrowser(Server.URL("/with-icon"));
    ASSERT_TRUE(B);
    EXPECT_TRUE(WaitUntil(ButtonIsRed));
    EXPECT_EQ(Server.Requests("GET /static/site.ico ").size(), 1u);
    EXPECT_TRUE(Server.Requests("GET /favicon.ico ").empty());
    EXPECT_EQ(Main->Pages().BrowserStatesOf(B)->Feeds, QStringList{QStringLiteral("feed.xml")});
    Main->Terminate();
}

// A page whose icon is an SVG file shows it on its bookmark's link-bar button, drawn at 16 x 16.
// An icon address that gave no readable picture is asked for once in the run: the same page
// loaded again (a broken SVG icon) sends no second request, while another page's icon still
// comes.
TEST_F(BrowserStatesWindowTest, SvgIconReachesTheLinkBarAndABrokenOneIsAskedOnce)
{
    TRecorder Asked;
    TTestServer Server([&](TTestConn& C) {
        const QByteArray Head = C.ReadHead();
        if (Head.isEmpty())
            return;
        const QByteArray Target = Head.split(' ').value(1);
        // The request line: the program's own client speaks HTTP/1.0, the engine HTTP/1.1.
        Asked.Add(Head.left(Head.indexOf("\r\n")));
        QByteArray Type = "text/html", Body;
        if (Target == "/good") {
            Body = "<html><head><title>good</title><link rel=icon type='image/svg+xml' href='/good.svg'></head><body></body></html>";
        } else if (Target == "/broken") {
            Body = "<html><head><title>broken</title><link rel=icon href='/broken.svg'></head><body></body></html>";
        } else if (Target == "/good.svg") {
            Type = "image/svg+xml";
            Body = "<?xml version=\"1.0\"?>\n<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 64 64\">"
                   "<rect width=\"64\" height=\"64\" fill=\"#0000ff\"/></svg>\n";
        } else if (Target == "/broken.svg") {
            Type = "image/svg+xml";
            Body = "<svg xmlns=\"http://www.w3.org/2000/svg\"><rect width=";
        } else {
            C.Send("HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
            return;
        }
        C.Send("HTTP/1.1 200 OK\r\nContent-Type: " + Type + "\r\nConnection: close\r\nCache-Control: no-store\r\n"
               "Content-Length: " + QByteArray::number(Body.size()) + "\r\n\r\n" + Body);
    });
    const auto Count = [&](const QByteArray& Target) {
        const auto Items = Asked.Items();
        return std::count(Items.begin(), Items.end(), Target);
    };
    const QString Base = QString::fromLatin1(Server.Base());
    TDataFolder D;
    WriteLinkBarBookmark(D.Data + QStringLiteral("Bookmark.xml"), Base + "/good");
    auto Main = NewWindow();
    Main->show();
    ASSERT_TRUE(Main->ActivateInitDone());
    TMainLinkBar* Bar = TMainLinkBar::Of(*Main);
    ASSERT_TRUE(WaitUntil([&] { return Bar->Buttons().size() == 1; }));

    TEmbeddedWB* Broken = Main->Pages().NewBrowser(Base + "/broken");
    ASSERT_TRUE(Broken && Loaded(*Main, Broken, QStringLiteral("broken")));
    TBrowserStates* States = Main->Pages().BrowserStatesOf(Broken);
    ASSERT_TRUE(WaitUntil([&] { return Count("GET /broken.svg HTTP/1.0") == 1 && !States->FavIconThread; }));
    Broken->reload();
    ASSERT_TRUE(WaitUntil([&] { return Count("GET /broken HTTP/1.1") == 2 && !Broken->page()->isLoading(); }));
    // The page's links have been read once this answer is back (the answers come in order).
    Eval(Broken, QStringLiteral("0"));

    const auto ButtonIsBlue = [&] { return ButtonShows(*Bar, QColor(0, 0, 255)); };
    TEmbeddedWB* Good = Main->Pages().NewBrowser(Base + "/good");
    ASSERT_TRUE(Good);
    EXPECT_TRUE(WaitUntil(ButtonIsBlue));
    EXPECT_FALSE(Main->Pages().BrowserStatesOf(Good)->FavIconBytes.isEmpty());
    EXPECT_EQ(Count("GET /good.svg HTTP/1.0"), 1);
    EXPECT_EQ(Count("GET /broken.svg HTTP/1.0"), 1);
    EXPECT_TRUE(Broken->page()->isLoading() || Broken->DocumentTitle() == QStringLiteral("broken"));
    Main->Terminate();
}
