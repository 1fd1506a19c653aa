#include "browser/pages/BrowserStates.h"

#include "browser/pages/EmbeddedWB.h"
#include "platform/SysUtils.h"

#include "support/WaitUntil.h"

#include <gtest/gtest.h>

#include <QTimer>
#include <QWebEngineHistory>
#include <QWebEngineProfile>

// Automatic refresh: intervals under 15 seconds (0 aside) are ignored, a running countdown is
// kept, and the refresh comes on tick interval + 1 and every interval + 1 ticks after.
TEST(BrowserStatesTest, AutoRefreshComesEveryIntervalPlusOneTicks)
{
    TBrowserStates S(nullptr, 1);
    for (int Ignored : {10, 1, -5, 14}) {
        S.SetAutoRefresh(Ignored);
        EXPECT_EQ(S.AutoRefreshInterval, 0) << Ignored;
    }
    EXPECT_FALSE(S.AutoRefreshTick());
    S.SetAutoRefresh(15);
    EXPECT_EQ(S.AutoRefreshCount, 15);
    std::vector<int> Fired;
    for (int Tick = 1; Tick <= 48; ++Tick)
        if (S.AutoRefreshTick())
            Fired.push_back(Tick);
    EXPECT_EQ(Fired, (std::vector<int>{16, 32, 48}));

    S.AutoRefreshCount = 5;
    S.SetAutoRefresh(30);
    EXPECT_EQ(S.AutoRefreshInterval, 30);
    EXPECT_EQ(S.AutoRefreshCount, 5);
    S.SetAutoRefresh(0);
    EXPECT_EQ(S.AutoRefreshInterval, 0);
    EXPECT_FALSE(S.AutoRefreshTick());
}

// The internal objects exist once: a second creation raises, and after freeing they can be made
// again. The hook timer runs 5 seconds and starts with each committed navigation.
TEST(BrowserStatesTest, InternalObjectsAreCreatedOnce)
{
    TBrowserStates S(nullptr, 7);
    EXPECT_EQ(S.ID(), 7);
    EXPECT_FALSE(S.HasInternalObjects());
    S.NavigateComplete2();
    S.CreateInternalObjects();
    ASSERT_TRUE(S.HasInternalObjects());
    EXPECT_EQ(S.HookTimer()->interval(), 5000);
    EXPECT_FALSE(S.HookTimer()->isActive());
    try {
        S.CreateInternalObjects();
        FAIL() << "no exception";
    } catch (const Exception& E) {
        EXPECT_EQ(E.Message(), QStringLiteral("TBrowserStates.CreateInternalObjects: Duplicate call"));
    }
    S.NavigateComplete2();
    EXPECT_TRUE(S.HookTimer()->isActive());
    S.FreeInternalObjects();
    EXPECT_FALSE(S.HasInternalObjects());
    S.CreateInternalObjects();
    EXPECT_TRUE(S.HasInternalObjects());
}

// A kept travel log is restored once; without one, or before the page holds a document, the
// answer is false and the kept log is dropped (restoring around a document: IETravelLogTest).
TEST(BrowserStatesTest, TravelLogRestoreFailsSoft)
{
    QWebEngineProfile Profile;
    TEmbeddedWB B(&Profile);
    TBrowserStates S(&B, 1);
    EXPECT_TRUE(TBrowserStates::SaveTravelLog(&B).isEmpty());
    EXPECT_FALSE(S.RestoreTravelLog());
    S.SetTravelLogStream(QByteArray("\x00\x00\x00\x01garbage from another browser", 33));
    EXPECT_FALSE(S.RestoreTravelLog());
    EXPECT_TRUE(S.TravelLogStream.isEmpty());
    EXPECT_FALSE(S.RestoreTravelLog());
}
