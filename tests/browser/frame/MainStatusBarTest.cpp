#include "browser/frame/MainStatusBar.h"
#include "browser/window/MainServices.h"

#include "support/WaitUntil.h"

#include <gtest/gtest.h>

#include <QPaintEvent>
#include <vector>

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

namespace {

// Records the rectangle of every paint event the bar gets.
class TPaintSpy : public QObject {
public:
    std::vector<QRect> Painted;
    bool eventFilter(QObject*, QEvent* Event) override
    {
        if (Event->type() == QEvent::Paint)
            Painted.push_back(static_cast<QPaintEvent*>(Event)->rect());
        return false;
    }
};

}  // namespace

// A new status text repaints the text panel alone, however often it comes; a change that moves
// panels (a width) repaints the whole bar.
TEST(MainStatusBar, AHintRepaintsItsPanelAlone)
{
    TMainStatusBar Bar;
    Bar.resize(1000, 22);
    TPaintSpy Spy;
    Bar.installEventFilter(&Spy);
    Bar.show();
    ASSERT_TRUE(WaitUntil([&] { return !Spy.Painted.empty(); }));
    Bar.LayoutPanels();
    const QRect Hint = Bar.Panels().Items(spHint)->Rect();
    ASSERT_FALSE(Hint.isEmpty());
    for (const char* Text : {"http://127.0.0.1/a", "http://127.0.0.1/b"}) {
        Spy.Painted.clear();
        Bar.ShowStatusText(QString::fromLatin1(Text));
        ASSERT_TRUE(WaitUntil([&] { return !Spy.Painted.empty(); }));
        for (const QRect& R : Spy.Painted)
            EXPECT_TRUE(Hint.contains(R)) << R.x() << "," << R.y() << " " << R.width() << "x" << R.height();
    }
    Spy.Painted.clear();
    Bar.Panels().Items(spZoom)->SetWidth(80);
    ASSERT_TRUE(WaitUntil([&] { return !Spy.Painted.empty(); }));
    EXPECT_EQ(Spy.Painted.back(), Bar.rect());
}
