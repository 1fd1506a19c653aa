// The window's memory of its pages on the real window: visits of completed pages go to the
// history, closed pages to the recently-closed list, and both are in the data folder after exit.
#include "bookmarks/HistoryLists.h"
#include "browser/pages/BrowserStates.h"
#include "support/DataFolder.h"
#include "support/MainWindowFixture.h"

#include <QFileInfo>

namespace {

class PageRecordsTest : public MainWindowFixture {
protected:
    std::unique_ptr<TformMain> NewWindowWith(const QStringList& Args)
    {
        static int Serial = 0;
        return KeepStartQuiet(std::make_unique<TformMain>(Profile, Args, nullptr, QStringLiteral("wlx-test-rec-%1.appinst").arg(++Serial)));
    }
    static QByteArray Titled(const char* Title)
    {
        return QByteArray("<html><head><title>") + Title + "</title></head><body>" + Title + "</body></html>";
    }
};

struct TSeen {
    QString Title;
    int Visits;
};

}  // namespace

// Pages are visited (one twice, one in a page of its own), three tabs close (one of them showing
// about:blank), the window exits: History.dat holds every visited address once with its title
// and visit count, Recentry.xml the two closed pages with content, the last closed first; the
// pages still open at exit are in neither the closed list nor lost from the history.
TEST_F(PageRecordsTest, VisitsAndClosedPagesAreInTheDataFolderAfterExit)
{
    TPageServer Server;
    for (const char* P : {"a", "b", "c", "d"})
        Server.Page(QByteArray("/") + P, Titled(P));
    TDataFolder D;
    {
        auto Main = NewWindowWith({Server.URL("/a")});
        Main->show();
        ASSERT_EQ(Main->Pages().BrowserCount(), 1);
        TEmbeddedWB* First = Main->Pages().Browser(0);
        ASSERT_TRUE(Loaded(*Main, First, QStringLiteral("a")));

        Main->Pages().NavigateBrowser(First, Server.URL("/b"));
        ASSERT_TRUE(Loaded(*Main, First, QStringLiteral("b")));
        Main->Pages().NavigateBrowser(First, Server.URL("/a"));
        ASSERT_TRUE(Loaded(*Main, First, QStringLiteral("a")));

        TEmbeddedWB* C = Main->Pages().NewBrowser(Server.URL("/c"));
        ASSERT_TRUE(C);
        ASSERT_TRUE(Loaded(*Main, C, QStringLiteral("c")));
        TEmbeddedWB* Dp = Main->Pages().NewBrowser(Server.URL("/d"));
        ASSERT_TRUE(Dp);
        ASSERT_TRUE(Loaded(*Main, Dp, QStringLiteral("d")));
        // A list opens with its tabs at once (a single page gets its tab at its first navigation).
        Main->Pages().OpenURLs(QStringList{QStringLiteral("about:blank")});
        ASSERT_EQ(Main->Pages().TabStrip()->Tabs()->Count(), 4);
        TEmbeddedWB* Blank = nullptr;
        for (int I = 0; I < 4; ++I)
            if (Tab(*Main, I) != First && Tab(*Main, I) != C && Tab(*Main, I) != Dp)
                Blank = Tab(*Main, I);
        ASSERT_TRUE(Blank);
        ASSERT_TRUE(WaitUntil([&] { return Blank->LocationURL() == QLatin1String("about:blank") && !Blank->page()->isLoading(); }));
        ASSERT_EQ(Main->Pages().TabStrip()->Tabs()->Count(), 4);

        // Held in memory as the pages close.
        Main->Pages().CloseBrowserTab(Main->Pages().BrowserTabIndex(C), false);
        Main->Pages().CloseBrowserTab(Main->Pages().BrowserTabIndex(Blank), false);
        Main->Pages().CloseBrowserTab(Main->Pages().BrowserTabIndex(Dp), false);
        TBrowserRecentryList* Live = Main->Stores().RecentryList();
        ASSERT_EQ(Live->Count(), 2);
        EXPECT_TRUE(Live->Changed);
        EXPECT_EQ(Live->GetItem(0)->URL, Server.URL("/d"));
        // A page with neither back nor forward entries keeps no travel log.
        EXPECT_EQ(Live->GetItem(0)->Data, nullptr);
        Main->Terminate();
    }

    TBrowserHistoryList History;
    ASSERT_TRUE(History.Load(D.Data + QStringLiteral("History.dat")));
    const std::map<QString, TSeen> Expected = {
        {Server.URL("/a"), {QStringLiteral("a"), 2}},
        {Server.URL("/b"), {QStringLiteral("b"), 1}},
        {Server.URL("/c"), {QStringLiteral("c"), 1}},
        {Server.URL("/d"), {QStringLiteral("d"), 1}},
    };
    ASSERT_EQ(History.Count(), int(Expected.size()));
    for (int I = 0; I < History.Count(); ++I) {
        const TBrowserHistoryRec* R = History.GetItem(I);
        SCOPED_TRACE(R->URL.toStdString());
        const auto It = Expected.find(R->URL);
        ASSERT_NE(It, Expected.end());
        EXPECT_EQ(R->Title, It->second.Title);
        EXPECT_EQ(R->VisitCount, It->second.Visits);
        EXPECT_GT(R->LastVisit, 0);
    }

    TBrowserRecentryList Closed;
    ASSERT_TRUE(Closed.Load(D.Data + QStringLiteral("Recentry.xml")));
    ASSERT_EQ(Closed.Count(), 2);
    EXPECT_EQ(Closed.GetItem(0)->URL, Server.URL("/d"));
    EXPECT_EQ(Closed.GetItem(0)->Title, QStringLiteral("d"));
    EXPECT_EQ(Closed.GetItem(1)->URL, Server.URL("/c"));
    EXPECT_EQ(Closed.GetItem(1)->Title, QStringLiteral("c"));
    // The time of the page's last completed document, not of the close or the file's start.
    EXPECT_GT(Closed.GetItem(1)->LastVisit, 40000);
}

// A closed page that had gone back and forth keeps its entries with the record.
TEST_F(PageRecordsTest, ClosedPageKeepsItsBackEntries)
{
    TPageServer Server;
    Server.Page("/one", "<html><head><title>one</title></head><body></body></html>");
    Server.Page("/two", "<html><head><title>two</title></head><body></body></html>");
    auto Main = NewWindow();
    TEmbeddedWB* B = Main->Pages().NewBrowser(Server.URL("/one"));
    ASSERT_TRUE(B);
    ASSERT_TRUE(Loaded(*Main, B, QStringLiteral("one")));
    Main->Pages().NavigateBrowser(B, Server.URL("/two"));
    ASSERT_TRUE(Loaded(*Main, B, QStringLiteral("two")));
    Main->Pages().CloseBrowserTab(Main->Pages().BrowserTabIndex(B), false);
    TBrowserRecentryList* Live = Main->Stores().RecentryList();
    ASSERT_EQ(Live->Count(), 1);
    ASSERT_NE(Live->GetItem(0)->Data, nullptr);
    EXPECT_GT(Live->GetItem(0)->Data->Size(), 0);
}
