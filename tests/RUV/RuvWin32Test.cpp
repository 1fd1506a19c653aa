#include "RUV/RuvWin32.h"
#include "RUV/RuvFileUtils.h"

#include <QApplication>
#include <QFileInfo>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>

namespace {

class RuvWin32 : public ::testing::Test {
protected:
    void TearDown() override { SetWindowLister({}); }
};

TEST_F(RuvWin32, FindTakesTheFirstVisibleWindowWithoutOwner)
{
    SetWindowLister([] {
        return std::vector<TTopLevelWindow>{
            {11, 100, false, false},  // hidden
            {12, 100, true, true},    // owned
            {13, 200, true, false},   // another process
            {14, 100, true, false},
            {15, 100, true, false},
        };
    });
    TEnumWindows E;
    EXPECT_TRUE(E.Find(100));
    EXPECT_EQ(E.Found, 14);
    EXPECT_FALSE(E.Find(300));
    EXPECT_EQ(E.Found, 0);
}

TEST_F(RuvWin32, FindProcessMainWindow)
{
    EXPECT_EQ(FindProcessMainWindow(QStringLiteral("no-such-program-wlx.exe")), 0);
    EXPECT_EQ(FindProcessMainWindow(QString()), 0);

    const QString Exe = QFileInfo(ModuleFileName()).fileName();
    const qint64 Pid = FindProcessId(Exe.toUpper());  // names compare ignoring case
    ASSERT_NE(Pid, 0);
    // The program runs but shows no window.
    SetWindowLister([] { return std::vector<TTopLevelWindow>{}; });
    EXPECT_EQ(FindProcessMainWindow(Exe), 0);
    // Other processes of the same name (another test run, a child of a two-process test) may
    // come and go, so the window is given to whichever of them the search picks.
    qint64 Listed = 0;
    SetWindowLister([&] {
        Listed = FindProcessId(Exe);
        return std::vector<TTopLevelWindow>{{HWND(Listed), Listed, true, false}};
    });
    const HWND Found = FindProcessMainWindow(QStringLiteral("C:\\bin\\") + Exe);
    EXPECT_NE(Found, 0);
    EXPECT_EQ(Found, HWND(Listed));
}

TEST_F(RuvWin32, OwnWindowsAreListedAndBroughtForward)
{
    QWidget Main;
    Main.resize(200, 100);
    Main.show();
    QWidget Other;
    Other.resize(100, 100);
    Other.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&Main));
    TEnumWindows E;
    EXPECT_TRUE(E.Find(ProcessWindowHandle()));
    EXPECT_EQ(E.Found, ProcessWindowHandle());

    ForceForegroundWindow(&Main);
    EXPECT_TRUE(QTest::qWaitForWindowActive(&Main));
    ForceForegroundWindow(&Other);
    EXPECT_TRUE(QTest::qWaitForWindowActive(&Other));
    ForceForegroundWindow(HWND(0));  // not a window of ours: nothing happens
    ForceForegroundWindow(static_cast<QWidget*>(nullptr));
    EXPECT_EQ(QApplication::activeWindow(), &Other);
}

}  // namespace
