/*
 * Checks how a page title is read from raw bytes, and how the fetcher runs such requests for many
 * bookmarks against local test servers. Fetch starts a limited number of requests and queues the
 * rest; results come back through callbacks while WaitUntil lets the test wait for them. A gate in
 * the page server holds its answers back, so a test can look at the state while requests are
 * running. The later tests cover replaced requests, bookmarks freed in between, and the wording of
 * failures.
 */
#include "bookmarks/editor/TitleFetch.h"

#include "bookmarks/BookmarkTrees.h"
#include "support/Iconv.h"
#include "support/TestServer.h"
#include "support/WaitUntil.h"

#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <gtest/gtest.h>

namespace {

// Turns text into the bytes a page in that charset would hold. It uses EXPECT because the ASSERT
// macros can't be used in a function that returns a value; a failure names the charset.
QByteArray Encoded(const char* Charset, const QString& Text)
{
    TestIconv C(Charset, "UTF-8");
    QByteArray Out;
    EXPECT_TRUE(C.Valid() && C.Convert(Text.toUtf8(), Out)) << Charset;
    return Out;
}

TEST(PageTitle, FromTheFirstBytesOfAPage)
{
    const QString Nihongo = QStringLiteral("日本語のページ");
    struct Case {
        const char* Name;
        QByteArray Body;
        // Three outcomes are kept apart: no value when the bytes don't look like a page, "[no
        // title]" for markup without a usable title, and an empty string for a title of blanks.
        std::optional<QString> Title;
    };
    const Case Cases[] = {
        {"Shift_JIS without a declaration", "<html><title>" + Encoded("CP932", Nihongo) + "</title>", Nihongo},
        {"EUC-JP detected", "<html><title>" + Encoded("EUC-JP", Nihongo) + "</title></html>", Nihongo},
        {"UTF-8 declared", "<meta charset=\"utf-8\"><title>" + Nihongo.toUtf8() + "</title>", Nihongo},
        {"ISO-2022-JP declared",
         "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=iso-2022-jp\"><title>" +
             Encoded("ISO-2022-JP", Nihongo) + "</title>",
         Nihongo},
        {"another charset iconv knows", "<meta charset=koi8-r><title>" + Encoded("KOI8-R", u"Привет"_qs) + "</title>",
         u"Привет"_qs},
        {"a title tag with attributes", "<TITLE lang=\"ja\">  Attr \t</TITLE>", u"Attr"_qs},
        {"a language attribute", "<title lang=\"ja\">x</title>", u"x"_qs},
        // Only the tag's own attributes end at the first '>': the title's text keeps its own.
        {"'>' in the title", "<title>News > World</title>", u"News > World"_qs},
        {"an arrow in the title", "<title>a -> b</title>", u"a -> b"_qs},
        {"markup as the title's text", "<title><b>x</b></title>", u"<b>x</b>"_qs},
        {"blanks only", "<title>   </title>", QString()},
        {"markup without a title", "<html><body>x</body></html>", u"[no title]"_qs},
        {"the end tag before the title", "</title><title>late", u"[no title]"_qs},
        {"no markup at all", "just text", std::nullopt},
        {"binary", "<title>\x01\x02\x03</title>", std::nullopt},
        {"entities stay", "<title>A &amp; B</title>", u"A &amp; B"_qs},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Name);
        EXPECT_EQ(ExtractPageTitle(C.Body), C.Title);
    }
    // Only the first 2000 bytes count.
    EXPECT_EQ(ExtractPageTitle(QByteArray(2000, ' ') + "<title>late</title>"), std::nullopt);
    // The quotes are dropped and the name ends at the closing one, so ";x" isn't part of it.
    EXPECT_EQ(DeclaredCharset("charset=\"utf-8\";x", 0), QByteArray("utf-8"));
}

// Serves the pages below; every request first waits at the gate until the test opens it.
class TitleServer {
    // Declared before the server, so that they outlive the handlers it waits for when it goes.
    std::mutex FLock;
    // Handlers wait on this until FOpen is true. Once opened the gate stays open, so later
    // requests pass straight through.
    std::condition_variable FGate;
    bool FOpen = false;
    // Requests being handled now, and below it the highest value this has reached. Atomic because
    // handlers run at the same time.
    std::atomic<int> FNow{0};
    std::atomic<int> FMax{0};
    QStringList FRanges;

public:
    TitleServer()
        : Server([this](TTestConn& C) { Serve(C); })
    {
    }
    // Releases handlers still waiting at the gate. Without it, a test that ends early would hang
    // while the server waits for them.
    ~TitleServer() { Open(); }

    void Open()
    {
        // The flag changes under the lock, so a handler can't miss the wake-up between testing it
        // and going to sleep.
        std::lock_guard<std::mutex> L(FLock);
        FOpen = true;
        FGate.notify_all();
    }
    int MaxAtOnce() const { return FMax.load(); }
    QStringList Ranges()
    {
        // Copies the list under the lock, as a handler may be appending to it.
        std::lock_guard<std::mutex> L(FLock);
        return FRanges;
    }
    QString URL(const char* Path) const { return QString::fromLatin1(Server.Base() + Path); }

    TTestServer Server;

private:
    void Serve(TTestConn& C)
    {
        const QByteArray Head = C.ReadHead();
        const int Now = ++FNow;
        // Raises the maximum to Now if it is higher. A failed exchange reloads M and the test runs
        // again: with Now 5 and M 3, if another handler has stored 6 meanwhile, M becomes 6 and
        // the loop ends.
        for (int M = FMax.load(); Now > M && !FMax.compare_exchange_weak(M, Now);) {
        }
        {
            std::unique_lock<std::mutex> L(FLock);
            for (const QByteArray& Line : Head.split('\n'))
                if (Line.startsWith("Range:"))
                    FRanges << QString::fromLatin1(Line.trimmed());
            // The wait gives up the lock while it sleeps, so other handlers can get in and be
            // counted.
            FGate.wait(L, [this] { return FOpen; });
        }
        // For "GET /p3 HTTP/1.1" the path starts at 4 and the next space is at 7, which gives
        // "/p3" and the title "Page p3".
        const QByteArray Path = Head.mid(4, Head.indexOf(' ', 4) - 4);
        QByteArray Body = "<html><title>Page " + Path.mid(1) + "</title>";
        QByteArray Status = "200 OK";
        if (Path == "/sjis")
            Body = "<title>" + Encoded("CP932", u"日本語"_qs) + "</title>";
        else if (Path == "/404")
            Status = "404 Not Found";
        // Counted down before the answer goes out. The client may start its next request as soon
        // as it has the answer, and counting down later could show nine at once.
        --FNow;
        C.Send("HTTP/1.1 " + Status + "\r\nContent-Length: " + QByteArray::number(Body.size()) +
               "\r\nConnection: close\r\n\r\n" + Body);
    }

};

TEST(TitleFetch, EightAtOnceFailuresKeepTheCaptionAndCloseStopsWhatRuns)
{
    auto Tree = TCustomTree::New<TBookmarkMenuTree>();
    TitleServer Pages;
    // A server that takes the request and never answers (until the client goes).
    TTestServer Silent([](TTestConn& C) {
        C.ReadHead();
        C.WaitClose();
    });
    std::vector<TBookmarkItemNode*> Items;
    const auto Add = [&](const QString& URL) {
        auto* I = static_cast<TBookmarkItemNode*>(Tree->AddNode(nullptr, amAddChildLast, ntItem));
        I->SetCaption(QStringLiteral("mine"));
        I->Href = URL;
        Items.push_back(I);
        return I;
    };
    for (int I = 0; I < 17; ++I)
        Add(Pages.URL(QByteArray("/p" + QByteArray::number(I)).constData()));
    TBookmarkItemNode* Sjis = Add(Pages.URL("/sjis"));
    TBookmarkItemNode* Missing = Add(Pages.URL("/404"));
    // Last in the list, so it is still queued while the first eight are held at the gate.
    TBookmarkItemNode* Hanging = Add(QString::fromLatin1(Silent.Base() + "/never"));

    std::map<TBookmarkItemNode*, QString> Titles, Failures;
    // Held by pointer so that the test can destroy it while a request is still running.
    auto Fetcher = std::make_unique<TBookmarkTitleFetcher>();
    Fetcher->OnTitle = [&](TBookmarkItemNode* I, const QString& T) { Titles[I] = T; };
    Fetcher->OnFailure = [&](TBookmarkItemNode* I, const QString& S) { Failures[I] = S; };
    Fetcher->Fetch(Items);
    // 17 numbered pages, the Shift_JIS one, the missing one and the silent one.
    EXPECT_EQ(Fetcher->Outstanding(), 20);

    // Eight connect; the others wait until one of them ends.
    ASSERT_TRUE(WaitUntil([&] { return Pages.Server.Accepted() + Silent.Accepted() == 8; }));
    EXPECT_EQ(Pages.Server.Accepted() + Silent.Accepted(), 8);
    Pages.Open();
    // 18 titles and one failure; the silent request is the twentieth and never ends by itself.
    ASSERT_TRUE(WaitUntil([&] { return Titles.size() + Failures.size() == 19; }));
    EXPECT_LE(Pages.MaxAtOnce(), 8);
    EXPECT_EQ(Titles[Items[3]], u"Page p3"_qs);
    EXPECT_EQ(Titles[Sjis], u"日本語"_qs);
    EXPECT_EQ(Failures[Missing], u"404 - [Not Found]"_qs);
    // Uses count, because indexing the map would add an entry.
    EXPECT_FALSE(Titles.count(Missing));
    EXPECT_EQ(Missing->GetCaption(), u"mine"_qs);
    for (const QString& R : Pages.Ranges())
        EXPECT_EQ(R, u"Range: bytes=0-2000"_qs);
    EXPECT_GE(Fetcher->Outstanding(), 1);

    // Closing with the silent request still out aborts it; nothing reports afterwards.
    Fetcher.reset();
    // The node must not keep a link to a request that is gone with its fetcher.
    EXPECT_EQ(Hanging->TitleThread(), nullptr);
}

TEST(TitleFetch, ASecondRequestReplacesTheFirst)
{
    auto Tree = TCustomTree::New<TBookmarkMenuTree>();
    TitleServer Pages;
    auto* Item = static_cast<TBookmarkItemNode*>(Tree->AddNode(nullptr, amAddChildLast, ntItem));
    Item->Href = Pages.URL("/first");
    std::vector<QString> Titles;
    bool Idle = false;
    // Declared after the tree, the server and the variables its callbacks write to, so it is
    // destroyed before all of them.
    TBookmarkTitleFetcher Fetcher;
    Fetcher.OnTitle = [&](TBookmarkItemNode*, const QString& T) { Titles.push_back(T); };
    Fetcher.OnIdle = [&] { Idle = true; };
    Fetcher.Fetch({Item});
    // The gate is still closed, so the first request can't have been answered when the second
    // Fetch takes its place. Exactly one title is expected, from the new address.
    Item->Href = Pages.URL("/second");
    Fetcher.Fetch({Item});
    Pages.Open();
    ASSERT_TRUE(WaitUntil([&] { return Idle; }));
    EXPECT_EQ(Titles, std::vector<QString>{u"Page second"_qs});

    // A bookmark freed while its request runs is never reported.
    Idle = false;
    Item->Href = Pages.URL("/gone");
    Fetcher.Fetch({Item});
    Tree->DeleteNode(Item);
    ASSERT_TRUE(WaitUntil([&] { return Idle; }));
    EXPECT_EQ(Titles.size(), 1u);
}

// The waiting requests of bookmarks that are freed (a re-read of the file frees them all) are
// dropped unsent: they stayed in the queue and were started, one after another, once a running
// one ended, only to be abandoned.
TEST(TitleFetch, WaitingRequestsOfFreedBookmarksAreNeverSent)
{
    auto Tree = TCustomTree::New<TBookmarkMenuTree>();
    TitleServer Pages;
    std::vector<TBookmarkItemNode*> Items;
    for (int I = 0; I < 17; ++I) {
        auto* Item = static_cast<TBookmarkItemNode*>(Tree->AddNode(nullptr, amAddChildLast, ntItem));
        // The temporary byte array lives until the end of the whole statement, so the pointer
        // stays valid during the call.
        Item->Href = Pages.URL(QByteArray("/p" + QByteArray::number(I)).constData());
        Items.push_back(Item);
    }
    bool Idle = false;
    int Reported = 0;
    TBookmarkTitleFetcher Fetcher;
    Fetcher.OnTitle = [&](TBookmarkItemNode*, const QString&) { ++Reported; };
    Fetcher.OnFailure = [&](TBookmarkItemNode*, const QString&) { ++Reported; };
    Fetcher.OnIdle = [&] { Idle = true; };
    Fetcher.Fetch(Items);
    // Waits until the running requests have all reached the server; the closed gate keeps them
    // there, and the rest of the 17 are still queued.
    ASSERT_TRUE(WaitUntil([&] { return Pages.Server.Accepted() == TBookmarkTitleFetcher::MaxRunning; }));
    // Frees all the bookmarks at once, so the pointers in Items must not be used from here on.
    Tree.reset();
    // The waiting ones are gone at once; the running ones end aborted.
    EXPECT_EQ(Fetcher.Outstanding(), TBookmarkTitleFetcher::MaxRunning);
    Pages.Open();
    ASSERT_TRUE(WaitUntil([&] { return Idle; }));
    EXPECT_EQ(Fetcher.Outstanding(), 0);
    // Still the number from before the tree was freed: had a queued request been started, the
    // server would have accepted more.
    EXPECT_EQ(Pages.Server.Accepted(), TBookmarkTitleFetcher::MaxRunning);
    EXPECT_EQ(Reported, 0);
}

// A failure names what happened: the server's status only when a server sent one.
TEST(TitleFetch, FailuresNameWhatHappened)
{
    struct Case {
        const char* Name;
        std::function<void(TTestConn&)> Serve;  // none: nobody listens
        QString Reason;                          // empty: the client's own reason, no status
    };
    // The last case promises 100 bytes and sends 7, so it fails although its status was 200. Its
    // wording is left open; only the general checks at the end of the loop apply.
    const Case Cases[] = {
        {"a status", [](TTestConn& C) { C.ReadHead(), C.Send("HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\n\r\n"); },
         u"404 - [Not Found]"_qs},
        {"refused", nullptr, u"接続が拒否されました"_qs},
        {"closed without a reply", [](TTestConn& C) { C.ReadHead(); }, u"応答がありません"_qs},
        {"no HTTP", [](TTestConn& C) { C.ReadHead(), C.Send("hello\r\n"); }, u"HTTP の応答ではありません"_qs},
        {"cut short after its status",
         [](TTestConn& C) { C.ReadHead(), C.Send("HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\n<title>"); }, QString()},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Name);
        std::unique_ptr<TTestServer> Server;
        QString URL;
        if (C.Serve) {
            Server = std::make_unique<TTestServer>(C.Serve);
            URL = QString::fromLatin1(Server->Base() + "/page");
        } else {
            // Lives just long enough to supply an address. It is gone at the end of this block,
            // before Fetch, so nobody listens there and the connection is refused.
            TTestServer Closed([](TTestConn&) {});
            URL = QString::fromLatin1(Closed.Base() + "/gone");
        }
        auto Tree = TCustomTree::New<TBookmarkMenuTree>();
        auto* Item = static_cast<TBookmarkItemNode*>(Tree->AddNode(nullptr, amAddChildLast, ntItem));
        Item->Href = URL;
        // Empty until a failure is reported, which tells a missing report from one with an empty
        // text.
        std::optional<QString> Reason;
        TBookmarkTitleFetcher Fetcher;
        Fetcher.OnFailure = [&](TBookmarkItemNode*, const QString& S) { Reason = S; };
        Fetcher.Fetch({Item});
        ASSERT_TRUE(WaitUntil([&] { return Fetcher.Outstanding() == 0; }));
        ASSERT_TRUE(Reason);
        if (!C.Reason.isEmpty()) {
            EXPECT_EQ(*Reason, C.Reason);
        }
        // A failure on the client's side must not be dressed up as a server status.
        EXPECT_FALSE(Reason->contains(u"500")) << Reason->toStdString();
        EXPECT_FALSE(Reason->isEmpty());
    }
}

}  // namespace
