#include "browser/frame/MainStatusBar.h"
#include "browser/window/MainServices.h"

#include <gtest/gtest.h>

// The window's panels on the project's own bar; a message holds the hint panel against page
// status texts until its ticks run out.
TEST(MainStatusBar, MessageHoldsTheHintPanelForItsTicks)
{
    TMainStatusBar Bar;
    ASSERT_EQ(Bar.Panels().Count(), MainStatusPanelCount);
    EXPECT_EQ(Bar.objectName(), QStringLiteral("stbarMain"));
    Bar.ShowStatusText(QStringLiteral("http://a/"));
    EXPECT_EQ(Bar.Panels().Items(spHint)->Text(), QStringLiteral("http://a/"));
    Bar.ShowMessage(QStringLiteral("error"), 2);
    Bar.ShowStatusText(QStringLiteral("http://b/"));
    EXPECT_EQ(Bar.StatusText(), QStringLiteral("error"));
    Bar.Tick();
    Bar.ShowStatusText(QStringLiteral("http://b/"));
    EXPECT_EQ(Bar.StatusText(), QStringLiteral("error"));
    Bar.Tick();
    EXPECT_FALSE(Bar.MessageShown());
    Bar.ShowStatusText(QStringLiteral("http://b/"));
    EXPECT_EQ(Bar.Panels().Items(spHint)->Text(), QStringLiteral("http://b/"));
}

TEST(MainStatusBar, ProgressShowsPercentSteps)
{
    TMainStatusBar Bar;
    Bar.ShowProgress(40);
    EXPECT_EQ(Bar.ProgressPosition(), 40);
    EXPECT_EQ(Bar.ProgressMax(), 100);
    EXPECT_TRUE(Bar.ProgressText().isEmpty());
    Bar.ShowProgress(100);
    EXPECT_EQ(Bar.ProgressPosition(), 0);
    EXPECT_EQ(Bar.ProgressText(), QStringLiteral("完了"));
    EXPECT_EQ(Bar.Panels().Items(spProgress)->Text(), QStringLiteral("完了"));
    Bar.ShowProgress(10);
    Bar.ShowProgressDone();
    EXPECT_EQ(Bar.ProgressPosition(), 0);
    EXPECT_EQ(Bar.ProgressText(), QStringLiteral("完了"));
}
