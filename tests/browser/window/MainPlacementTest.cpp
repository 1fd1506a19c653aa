// The real window comes back where it was: its placement and state are kept in the options
// file across a restart.
#include "support/DataFolder.h"
#include "support/MainWindowFixture.h"

namespace {

class MainPlacementTest : public MainWindowFixture {
protected:
    std::unique_ptr<TformMain> Start()
    {
        static int Serial = 0;
        auto Main = KeepStartQuiet(std::make_unique<TformMain>(Profile, QStringList(), nullptr,
                                                               QStringLiteral("wlx-test-place-%1.appinst").arg(++Serial)));
        Main->show();
        return Main;
    }
};

}  // namespace

TEST_F(MainPlacementTest, SizePositionAndStateSurviveARestart)
{
    TDataFolder D;
    const QRect Normal(130, 140, 720, 480);
    {
        auto Main = Start();
        Main->setGeometry(Normal);
        ASSERT_TRUE(WaitUntil([&] { return Main->geometry() == Normal; }));
        Main->Terminate();
    }
    {
        auto Main = Start();
        EXPECT_EQ(Main->geometry(), Normal);
        EXPECT_FALSE(Main->isMaximized());
        Main->showMaximized();
        ASSERT_TRUE(WaitUntil([&] { return Main->isMaximized(); }));
        Main->Terminate();
    }
    auto Main = Start();
    EXPECT_TRUE(Main->isMaximized());
    EXPECT_EQ(Main->normalGeometry(), Normal);
    Main->Terminate();
}
