#pragma once
// Checks of the main window and its tray icon shared by the tests that hide the window there.

#include "browser/window/Main.h"
#include "browser/window/MainTrayIcon.h"

#include <gtest/gtest.h>

#include <QSystemTrayIcon>

// The window is hidden into the icon, which shows.
inline void ExpectHiddenInTray(const TformMain& Main, TMainTrayIcon& Tray)
{
    EXPECT_FALSE(Main.isVisible());
    EXPECT_TRUE(Tray.MainFormHidden());
    EXPECT_TRUE(Tray.Icon()->isVisible());
}

// A click on the icon brings the window back in normal state; the icon goes (it shows all the
// time only with IconVisible).
inline void ExpectClickBringsBack(const TformMain& Main, TMainTrayIcon& Tray)
{
    Q_EMIT Tray.Icon()->activated(QSystemTrayIcon::Trigger);
    EXPECT_TRUE(Main.isVisible());
    EXPECT_FALSE(Main.isMinimized());
    EXPECT_FALSE(Tray.Icon()->isVisible());
}
