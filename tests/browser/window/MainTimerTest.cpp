#include "browser/pages/BrowserStates.h"
#include "browser/frame/MainStatusBar.h"
#include "support/MainWindowFixture.h"

#include <future>
#include <thread>

namespace {

class MainTimerTest : public MainWindowFixture {};

}  // namespace

// Modified bookmarks are saved once in each 10-second slot of the clock in which they were
// modified: a tick that skips second 20 saves a change of second 13 at 21, a change at 25 is
// saved at 30, one at 57 at 0. A status message holds for its seconds.
TEST_F(MainTimerTest, BookmarksAreSavedOncePerTenSecondSlot)
{
    auto Main = NewWindow();
    int Clock = 11;
    bool Modified = false;
    std::vector<int> Saves;
    Main->SetClockSeconds([&] { return Clock; });
    Main->SetBookmarkSave([&] { return Modified; },
                          [&] {
                              Saves.push_back(Clock);
                              Modified = false;
                          });
    const auto TickAt = [&](int Second) {
        Clock = Second;
        Main->HousekeepingTimer();
    };
    TickAt(12);
    Modified = true;
    for (int S : {13, 14, 15, 16, 17, 18, 19, 21, 22})
        TickAt(S);
    Modified = true;
    for (int S : {25, 26, 27, 28, 29, 30, 31})
        TickAt(S);
    for (int S = 32; S <= 56; ++S)
        TickAt(S);
    Modified = true;
    for (int S : {57, 58, 59, 0, 1})
        TickAt(S);
    EXPECT_EQ(Saves, (std::vector<int>{21, 30, 0}));

    Main->StatusBar()->ShowMessage(QStringLiteral("message"), 2);
    Main->HousekeepingTimer();
    EXPECT_EQ(Main->StatusBar()->MessageTicks(), 1);
    Main->HousekeepingTimer();
    Main->HousekeepingTimer();
    EXPECT_EQ(Main->StatusBar()->MessageTicks(), 0);
}

// A queued page that is still loading is stopped and closed at a later tick; a locked one leaves
// the queue but stays; a page a script closes goes the same way.
TEST_F(MainTimerTest, CloseQueueStopsBusyPagesAndSparesLockedOnes)
{
    TPageServer Server;
    Server.Page("/fast", "<html><head><title>Fast</title></head><body></body></html>");
    // The slow page answers once the test has seen it busy, however long the other loads take.
    std::promise<void> Release;
    std::shared_future<void> Released = Release.get_future().share();
    TTestServer Slow([Released](TTestConn& C) {
        if (C.ReadHead().isEmpty())
            return;
        Released.wait_for(std::chrono::seconds(60));
        C.Send("HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
    });
    auto Main = NewWindow();
    Main->Pages().OpenURLs(QStringList{Server.URL("/fast"), QString::fromLatin1(Slow.Base() + "/slow"), Server.URL("/fast")});
    ASSERT_EQ(Main->Pages().TabStrip()->Tabs()->Count(), 3);
    TEmbeddedWB* Fast = Tab(*Main, 0);
    TEmbeddedWB* Busy = Tab(*Main, 1);
    TEmbeddedWB* Locked = Tab(*Main, 2);
    ASSERT_TRUE(Loaded(*Main, Fast, "Fast"));
    ASSERT_TRUE(Loaded(*Main, Locked, "Fast"));
    ASSERT_TRUE(Busy->page()->isLoading());
    Main->Pages().BrowserStatesOf(Locked)->NavigateLock = true;
    Main->Pages().CloseQueue().Add(Busy);
    Main->Pages().CloseQueue().Add(Locked);

    Main->HousekeepingTimer();
    EXPECT_EQ(Main->Pages().CloseQueue().List(), std::vector<TEmbeddedWB*>{Busy});
    EXPECT_EQ(Main->Pages().TabStrip()->Tabs()->Count(), 3);
    Release.set_value();
    ASSERT_TRUE(WaitUntil([&] { return !Busy->page()->isLoading(); }, 20000));
    Main->HousekeepingTimer();
    EXPECT_EQ(Main->Pages().CloseQueue().Count(), 0);
    EXPECT_EQ(Main->Pages().TabStrip()->Tabs()->Count(), 2);
    EXPECT_EQ(Main->Pages().BrowserTabIndex(Locked), 1);

    Fast->page()->triggerAction(QWebEnginePage::RequestClose);
    ASSERT_TRUE(WaitUntil([&] { return Main->Pages().CloseQueue().Count() == 1; }));
    Main->HousekeepingTimer();
    EXPECT_EQ(Main->Pages().BrowserCount(), 1);
}
