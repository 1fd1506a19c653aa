// The tray icon's menu and hiding the window into the icon, on a real window. The offscreen
// platform has no notification area, so the tests say whether there is one and use the menu's
// items and the icon's click as the desktop would.
#include "browser/window/MainTrayIcon.h"

#include "browser/window/MainMenus.h"
#include "support/DataFolder.h"
#include "support/MainWindowFixture.h"
#include "support/MenuItems.h"
#include "support/TrayIconChecks.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QMenu>
#include <QSystemTrayIcon>
#include <QTest>
#include <QToolBar>

namespace {

class MainTrayIconTest : public MainWindowFixture {
protected:
    void SetUp() override
    {
        Main = NewWindow();
        Main->show();
        ASSERT_TRUE(WaitUntil([&] { return Main->ActivateInitDone(); }));
        Tray = TMainTrayIcon::Of(*Main);
        ASSERT_TRUE(Tray);
    }
    void TearDown() override
    {
        if (Main)
            Main->Terminate();
        Main.reset();
    }
    // What the menu offers when the desktop opens it now.
    QString OpenedMenuState()
    {
        Q_EMIT Tray->TrayMenu()->aboutToShow();
        return Tray->WindowStateItem()->text();
    }
    QAction* Action(const char* Name) const { return Main->FindAction(QString::fromLatin1(Name)); }
    TDataFolder D;
    std::unique_ptr<TformMain> Main;
    TMainTrayIcon* Tray = nullptr;
};

const QString MinimizeText = QStringLiteral("ウインドウを最小化する(&M)");
const QString ShowText = QStringLiteral("ウインドウを表示する(&S)");

}  // namespace

// The icon's menu: the window-state item, then the system menu's item. The item minimizes a
// shown window and shows a hidden or minimized one; with a notification area the window hides
// into the icon, without one it is only minimized and stays on the screen.
TEST_F(MainTrayIconTest, MenuSwitchesBetweenMinimizeAndShow)
{
    QMenu* Menu = Tray->TrayMenu();
    ASSERT_TRUE(Menu);
    EXPECT_EQ(Tray->Icon()->contextMenu(), Menu);
    EXPECT_EQ(Menu->actions(), (QList<QAction*>{Tray->WindowStateItem(), Main->Menus()->ToggleMainMenuAction()}));
    EXPECT_EQ(Tray->WindowStateItem()->objectName(), QStringLiteral("pitemWindowState"));

    struct TCase {
        const char* Name;
        bool TrayAvailable;
    };
    for (const TCase& C : {TCase{"with a notification area", true}, TCase{"without one", false}}) {
        SCOPED_TRACE(C.Name);
        Tray->SetTrayAvailable(C.TrayAvailable);
        ASSERT_EQ(OpenedMenuState(), MinimizeText);
        EXPECT_EQ(Tray->WindowStateAction(), Action("actionMinimizeMainForm"));
        EXPECT_EQ(Tray->WindowStateItem()->statusTip(), Action("actionMinimizeMainForm")->statusTip());
        Tray->WindowStateItem()->trigger();
        EXPECT_EQ(Main->isVisible(), !C.TrayAvailable);
        EXPECT_TRUE(Main->isMinimized());
        EXPECT_EQ(Tray->MainFormHidden(), C.TrayAvailable);
        EXPECT_EQ(Tray->Icon()->isVisible(), C.TrayAvailable);

        ASSERT_EQ(OpenedMenuState(), ShowText);
        EXPECT_EQ(Tray->WindowStateAction(), Action("actionShowMainForm"));
        Tray->WindowStateItem()->trigger();
        EXPECT_TRUE(Main->isVisible());
        EXPECT_FALSE(Main->isMinimized());
        EXPECT_FALSE(Tray->Icon()->isVisible());
        EXPECT_EQ(OpenedMenuState(), MinimizeText);
    }
}

// The item follows the window also when the desktop shows the menu without asking first.
TEST_F(MainTrayIconTest, ItemFollowsTheWindowState)
{
    Main->showMinimized();
    EXPECT_TRUE(WaitUntil([&] { return Tray->WindowStateAction() == Action("actionShowMainForm"); }));
    EXPECT_EQ(Tray->WindowStateItem()->text(), ShowText);
    Main->showNormal();
    EXPECT_TRUE(WaitUntil([&] { return Tray->WindowStateAction() == Action("actionMinimizeMainForm"); }));
    EXPECT_EQ(Tray->WindowStateItem()->text(), MinimizeText);
}

// The system menu's item in the icon's menu hides and shows the main-menu bar.
TEST_F(MainTrayIconTest, SystemMenuItemRunsFromTheTrayMenu)
{
    QWidget* Bar = Main->Toolbars().MainMenuBar();
    ASSERT_TRUE(Bar->isVisible());
    QAction* Item = Tray->TrayMenu()->actions().value(1);
    ASSERT_TRUE(Item);
    EXPECT_EQ(Item->text(), QStringLiteral("メインメニュートグル(&V)"));
    Item->trigger();
    EXPECT_FALSE(Bar->isVisible());
    Item->trigger();
    EXPECT_TRUE(Bar->isVisible());
}

// F9 hides the window into the icon and a click on the icon brings it back; without a
// notification area F9 only minimizes, so the window cannot be lost.
TEST_F(MainTrayIconTest, F9SendsTheWindowToTheTray)
{
    const auto PressF9 = [&] {
        Main->activateWindow();
        ASSERT_TRUE(WaitUntil([&] { return QApplication::activeWindow() == Main.get() && QApplication::focusWidget(); }));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_F9);
    };
    Tray->SetTrayAvailable(false);
    PressF9();
    EXPECT_TRUE(Main->isVisible());
    EXPECT_TRUE(Main->isMinimized());
    EXPECT_FALSE(Tray->MainFormHidden());
    EXPECT_FALSE(Tray->Icon()->isVisible());
    Q_EMIT Tray->Icon()->activated(QSystemTrayIcon::DoubleClick);
    EXPECT_FALSE(Main->isMinimized());

    Tray->SetTrayAvailable(true);
    PressF9();
    ExpectHiddenInTray(*Main, *Tray);
    ExpectClickBringsBack(*Main, *Tray);
}

// The window and the tray show the program's own picture, the one the build draws into the
// shipped defaults, not the platform's generic one.
TEST_F(MainTrayIconTest, TheWindowAndTheTrayCarryTheProgramsIcon)
{
    Main->Terminate();
    Main.reset();
    const QString Shipped = D.Defaults + QStringLiteral("Wendlarix.png");
    ASSERT_TRUE(QFile::copy(QStringLiteral(WLX_SHIPPED_DEFAULTS "/Wendlarix.png"), Shipped));
    const QIcon Before = QApplication::windowIcon();
    QApplication::setWindowIcon(QIcon());
    Main = NewWindow();
    Main->show();
    ASSERT_TRUE(WaitUntil([&] { return Main->ActivateInitDone(); }));
    Tray = TMainTrayIcon::Of(*Main);
    ASSERT_TRUE(Tray);
    const auto Picture = [](const QIcon& Icon) {
        return Icon.pixmap(QSize(32, 32)).toImage().convertToFormat(QImage::Format_ARGB32);
    };
    const QImage Own = Picture(QIcon(Shipped));
    ASSERT_FALSE(Own.isNull());
    EXPECT_EQ(Picture(Tray->Icon()->icon()), Own);
    EXPECT_EQ(Picture(Main->windowIcon()), Own);
    QApplication::setWindowIcon(Before);
}
