/*
 * Drives a TSystemMenu through its life: a popup's visible actions are placed among another menu's
 * entries, moved when the position changes, run, and taken out when the object is deleted. A
 * second case types a shortcut into a real window to show that the action still runs while the
 * menu bar holding it is hidden. In both, the popup, the target menu and the position are set
 * before Loaded() is called.
 */
#include "bookmarks/SystemMenus.h"

#include <QAction>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QSignalSpy>
#include <QTest>
#include "support/MenuItems.h"

#include <gtest/gtest.h>

namespace {

}  // namespace

TEST(SystemMenu, ItemsGoIntoTheStandInAtPosition)
{
    QWidget Owner;
    QMenu Tray;
    for (int I = 0; I < 7; ++I)
        Tray.addAction(QString::number(I));
    QMenu Popup;
    QAction* A = Popup.addAction(QStringLiteral("A"));
    QAction* Hidden = Popup.addAction(QStringLiteral("hidden"));
    Hidden->setVisible(false);
    Popup.addAction(QStringLiteral("B"));

    auto* Menu = new TSystemMenu(&Owner);
    Menu->SetPopupMenu(&Popup);
    Menu->SetSystemMenu(&Tray);
    // Seven entries hold indexes 0 to 6, so position 5 puts A and B between "4" and "5"; -1
    // further down moves them to the end.
    Menu->SetPosition(5);
    Menu->Loaded();
    EXPECT_EQ(ItemTexts(&Tray), (QStringList{"0", "1", "2", "3", "4", "A", "B", "5", "6"}));
    Menu->SetPosition(-1);
    EXPECT_EQ(ItemTexts(&Tray), (QStringList{"0", "1", "2", "3", "4", "5", "6", "A", "B"}));

    // The entry in the stand-in is the popup's own action: choosing it runs it once.
    QSignalSpy Runs(A, &QAction::triggered);
    // Index 7 is A, right behind the menu's own seven entries.
    Tray.actions()[7]->trigger();
    EXPECT_EQ(Runs.count(), 1);

    // Deleted by hand, so that the checks run while its parent Owner still exists.
    delete Menu;
    EXPECT_EQ(ItemTexts(&Tray), (QStringList{"0", "1", "2", "3", "4", "5", "6"}));
    EXPECT_TRUE(Owner.actions().isEmpty());
}

// The main menu hidden, its own shortcut still brings it back.
TEST(SystemMenu, HiddenMainMenuComesBackByShortcut)
{
    QMainWindow Window;
    QMenu* View = Window.menuBar()->addMenu(QStringLiteral("表示"));
    QAction* Toggle = View->addAction(QStringLiteral("メニューバー"));
    Toggle->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_M));
    QObject::connect(Toggle, &QAction::triggered, &Window,
                     [&Window] { Window.menuBar()->setVisible(!Window.menuBar()->isVisible()); });
    QMenu Popup;
    Popup.addAction(Toggle);
    QMenu Tray;
    TSystemMenu Menu(&Window);
    Menu.SetPopupMenu(&Popup);
    Menu.SetSystemMenu(&Tray);
    Menu.SetPosition(5);
    Menu.Loaded();
    Window.resize(300, 200);
    Window.show();
    Window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&Window));

    QTest::keyClick(&Window, Qt::Key_M, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_FALSE(Window.menuBar()->isVisible());
    QTest::keyClick(&Window, Qt::Key_M, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_TRUE(Window.menuBar()->isVisible());
}
