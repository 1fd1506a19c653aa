// The labels of the address, search and link bars on the real window, the menus a right click
// on those bars and on the address box opens, and the bars hidden from that menu and shown
// again from it, from the view menu and by the keys that bring the menu bar back.
#include "browser/frame/ToolbarLabels.h"

#include "browser/address/IEAddress.h"
#include "browser/address/LinkBar.h"
#include "browser/address/MainAddressBar.h"
#include "browser/commands/MainCommandSet.h"
#include "browser/frame/MainToolbars.h"
#include "browser/window/MainMenus.h"
#include "support/CustomizerRun.h"
#include "support/DataFolder.h"
#include "support/MainWindowFixture.h"
#include "support/StoreTesting.h"
#include "support/WindowKeys.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QLineEdit>
#include <QMenu>
#include <QTest>
#include <QTimer>
#include <QToolBar>

namespace {

class ToolbarLabelsTest : public MainWindowFixture {
protected:
    static QMenu* RightClick(QWidget* W, QPoint At)
    {
        QContextMenuEvent E(QContextMenuEvent::Mouse, At, W->mapToGlobal(At));
        QApplication::sendEvent(W, &E);
        return qobject_cast<QMenu*>(QApplication::activePopupWidget());
    }
    // The tick of the bar captioned Caption in Menu, opened as the user opens it.
    static QAction* BarTick(QMenu* Menu, const QString& Caption)
    {
        if (!Menu->isVisible())
            Menu->popup(QPoint(0, 0));
        for (QAction* A : Menu->actions())
            if (A->text() == Caption && A->isCheckable())
                return A;
        return nullptr;
    }
};

}  // namespace

// The label command hides the three labels and shows them again, and they stay as it left them
// when the bars are laid out anew; its tick follows the link bar's label.
TEST_F(ToolbarLabelsTest, LabelCommandHidesAndShowsTheThreeLabels)
{
    auto Main = NewWindow();
    Main->resize(900, 600);
    Main->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(Main.get()));
    QAction* Command = Main->Toolbars().ShowLabelAction();
    std::vector<QWidget*> Labels;
    for (const char* Name : {"labelAddress", "labelSearchText", "labelLinkBar"}) {
        Labels.push_back(Main->findChild<QWidget*>(QLatin1String(Name)));
        ASSERT_NE(Labels.back(), nullptr) << Name;
    }
    const auto Shown = [&](bool Want) {
        return WaitUntil([&] {
            for (QWidget* L : Labels)
                if (L->isVisible() != Want)
                    return false;
            return true;
        }, 5000);
    };
    EXPECT_TRUE(Shown(true));
    Main->CommandSet().UpdateStates();
    EXPECT_TRUE(Command->isChecked());
    for (bool Want : {false, true}) {
        Command->trigger();
        Main->resize(Main->width() + 30, Main->height());
        EXPECT_TRUE(Shown(Want)) << Want;
        Main->CommandSet().UpdateStates();
        EXPECT_EQ(Command->isChecked(), Want);
    }
    Main->Terminate();
}

// The labels come back after a restart as they were left: shown, and hidden once hidden.
TEST_F(ToolbarLabelsTest, LabelsSurviveARestart)
{
    TDataFolder D;
    for (bool Shown : {true, true, false, false}) {
        SCOPED_TRACE(Shown);
        auto Main = NewWindow();
        Main->show();
        ASSERT_TRUE(Main->ActivateInitDone());
        auto* Label = Main->findChild<QWidget*>(QStringLiteral("labelAddress"));
        ASSERT_NE(Label, nullptr);
        // The second run of each pair starts from the file the first one left.
        const bool Hide = !Shown && Label->isVisible();
        EXPECT_TRUE(WaitUntil([&] { return Label->isVisible() == (Shown || Hide); }, 5000));
        if (Hide)
            Main->Toolbars().ShowLabelAction()->trigger();
        EXPECT_TRUE(WaitUntil([&] { return Label->isVisible() == Shown; }, 5000));
        // As in a window that has run for a while: the command's tick has caught up with the
        // labels when the file is written at close.
        EXPECT_TRUE(WaitUntil([&] { return Main->Toolbars().ShowLabelAction()->isChecked() == Shown; }, 5000));
        Main->Terminate();
    }
}

// A right click on the address or the search bar opens the toolbar menu; on the address box's
// text it opens the text's menu of clipboard and selection commands.
TEST_F(ToolbarLabelsTest, RightClickMenusOfTheBars)
{
    auto Main = NewWindow();
    Main->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(Main.get()));
    TMainAddressBar& Bar = *TMainAddressBar::Of(*Main);
    for (QToolBar* T : {Bar.AddressToolbar(), Bar.SearchToolbar()}) {
        SCOPED_TRACE(T->objectName().toStdString());
        // The bar's own handle, left of its first item.
        QMenu* Menu = RightClick(T, QPoint(2, T->height() / 2));
        ASSERT_NE(Menu, nullptr);
        EXPECT_EQ(Menu, Main->Toolbars().ToolbarMenu());
        Menu->close();
    }
    QLineEdit* Edit = Bar.AddressBox()->lineEdit();
    Edit->setText(QStringLiteral("http://127.0.0.1:9/"));
    QMenu* Menu = RightClick(Edit, Edit->rect().center());
    ASSERT_NE(Menu, nullptr);
    QStringList Items;
    for (QAction* A : Menu->actions())
        if (!A->isSeparator())
            Items << A->objectName();
    EXPECT_EQ(Items, (QStringList{"edit-cut", "edit-copy", "edit-paste", "edit-delete", "select-all"}));
    Menu->close();
    Main->Terminate();
}

// The toolbar menu opened on the address bar is the address bar's: its customizer item opens on
// the standard toolbar, not on the user toolbar the menu was opened on before and left unused.
TEST_F(ToolbarLabelsTest, CustomizerFromTheAddressBarsMenuIsNotTheLastToolbars)
{
    TDataFolder D;
    ASSERT_TRUE(WriteFileBytes(D.Data + "Toolbar.ini",
                               "<toolbarBrowser.Items>\r\n10001: 新しいブラウザ(&N)\r\n"
                               "[toolbarBrowser]\r\nLayout=0\r\nName=標準ツールバー\r\n"
                               "<toolbarCustom1.Items>\r\n10010: 印刷(&P)...\r\n"
                               "[toolbarCustom1]\r\nLayout=0\r\nName=よく使うもの\r\nDockedTo=dockTop\r\n"));
    auto Main = NewWindow();
    Main->show();
    ASSERT_TRUE(Main->ActivateInitDone());
    const std::vector<QToolBar*> Bars = Main->GetCustomizableToolbars();
    ASSERT_EQ(Bars.size(), 2u);
    ASSERT_EQ(Bars[1]->windowTitle(), QStringLiteral("よく使うもの"));
    ASSERT_TRUE(WaitUntil([&] { return Bars[1]->isVisible(); }));
    QMenu* Menu = RightClick(Bars[1], QPoint(2, Bars[1]->height() / 2));
    ASSERT_EQ(Menu, Main->Toolbars().ToolbarMenu());
    Menu->close();
    QToolBar* Address = TMainAddressBar::Of(*Main)->AddressToolbar();
    Menu = RightClick(Address, QPoint(2, Address->height() / 2));
    ASSERT_EQ(Menu, Main->Toolbars().ToolbarMenu());
    QString Shown;
    QTimer::singleShot(0, Menu, [&] {
        Menu->close();
        RunCustomizer(*Main, [&](TformToolbarCustomizer* Dialog) {
            Shown = Dialog->comboToolbars->currentText();
            Dialog->reject();
        });
    });
    ASSERT_TRUE(WaitUntil([&] { return !Shown.isEmpty(); }));
    EXPECT_EQ(Shown, Main->Toolbars().StandardToolbar()->windowTitle());
    Main->Terminate();
}

// Every bar's right click opens the toolbar menu (Qt's own list of bars never): a bar unticked
// there stays hidden after a restart, and the toolbar menu of another bar or the view menu's
// toolbar submenu shows it again, which the next start keeps. The link bar's empty area and the
// menu bar are the two that went without a way back.
TEST_F(ToolbarLabelsTest, HiddenBarsComeBackFromTheMenusAcrossARestart)
{
    TDataFolder D;
    const auto Bars = [](TformMain& Main) {
        return std::pair{TMainLinkBar::Of(Main)->Toolbar(), Main.Toolbars().MainMenuBar()};
    };
    const auto Start = [&](bool LinkShown, bool MenuShown) {
        auto Main = NewWindow();
        Main->show();
        EXPECT_TRUE(Main->ActivateInitDone());
        const auto [Link, Menu] = Bars(*Main);
        EXPECT_TRUE(WaitUntil([&, Link = Link, Menu = Menu] { return Link->isVisible() == LinkShown && Menu->isVisible() == MenuShown; }, 10000))
            << Link->isVisible() << Menu->isVisible();
        return Main;
    };
    {
        auto Main = Start(true, true);
        const auto [Link, MenuBar] = Bars(*Main);
        // The link bar's own area past its buttons, and the menu bar's handle.
        QMenu* Menu = RightClick(Link, QPoint(Link->width() - 3, Link->height() / 2));
        ASSERT_EQ(Menu, Main->Toolbars().ToolbarMenu());
        QAction* Tick = BarTick(Menu, QStringLiteral("リンクバー"));
        ASSERT_NE(Tick, nullptr);
        EXPECT_TRUE(Tick->isChecked());
        Tick->trigger();
        Menu->close();
        EXPECT_TRUE(Link->isHidden());
        Menu = RightClick(MenuBar, QPoint(2, MenuBar->height() / 2));
        ASSERT_EQ(Menu, Main->Toolbars().ToolbarMenu());
        Tick = BarTick(Menu, QStringLiteral("メニュー"));
        ASSERT_NE(Tick, nullptr);
        Tick->trigger();
        Menu->close();
        EXPECT_TRUE(MenuBar->isHidden());
        Main->Terminate();
    }
    {
        auto Main = Start(false, false);
        const auto [Link, MenuBar] = Bars(*Main);
        QToolBar* Address = TMainAddressBar::Of(*Main)->AddressToolbar();
        QMenu* Menu = RightClick(Address, QPoint(2, Address->height() / 2));
        ASSERT_EQ(Menu, Main->Toolbars().ToolbarMenu());
        QAction* Tick = BarTick(Menu, QStringLiteral("メニュー"));
        ASSERT_NE(Tick, nullptr);
        EXPECT_FALSE(Tick->isChecked());
        Tick->trigger();
        Menu->close();
        EXPECT_TRUE(WaitUntil([&, MenuBar = MenuBar] { return MenuBar->isVisible(); }, 10000));
        // 表示 → ツールバー lists the bars too.
        QMenu* View = Main->CommandSet().MainMenu(QStringLiteral("mitemToolbars"));
        ASSERT_NE(View, nullptr);
        Tick = BarTick(View, QStringLiteral("リンクバー"));
        ASSERT_NE(Tick, nullptr);
        EXPECT_FALSE(Tick->isChecked());
        Tick->trigger();
        View->close();
        EXPECT_TRUE(WaitUntil([&, Link = Link] { return Link->isVisible(); }, 10000));
        Main->Terminate();
    }
    Start(true, true)->Terminate();
}

// Hiding every bar through the bars' menus leaves the last one: its tick is greyed and stays.
// After a restart that bar's menu shows the others again, F10 and Alt pressed alone bring the
// hidden menu bar back through the window's keys, and the next start keeps what they showed.
TEST_F(ToolbarLabelsTest, LastBarStaysAndTheOthersComeBackByKeyAndMouseAcrossARestart)
{
    TDataFolder D;
    const auto OwnBars = [](TformMain& Main) {
        TMainAddressBar& Bar = *TMainAddressBar::Of(Main);
        return std::vector<QToolBar*>{Main.Toolbars().MainMenuBar(), TMainLinkBar::Of(Main)->Toolbar(),
                                      Bar.AddressToolbar(), Bar.SearchToolbar(), Main.Toolbars().StandardToolbar()};
    };
    const auto Start = [&](std::vector<bool> Shown) {
        auto Main = NewWindow();
        Main->show();
        Main->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(Main.get()));
        EXPECT_TRUE(Main->ActivateInitDone());
        const std::vector<QToolBar*> Bars = OwnBars(*Main);
        EXPECT_TRUE(WaitUntil([&] {
            for (size_t I = 0; I < Bars.size(); ++I)
                if (Bars[I]->isVisible() != Shown[I])
                    return false;
            return true;
        }, 10000));
        return Main;
    };
    // Unticks Bar in the toolbar menu opened on From, as the user does; false when the menu did
    // not hold Bar's tick.
    const auto Untick = [](TformMain& Main, QToolBar* From, QToolBar* Bar) {
        QMenu* Menu = RightClick(From, QPoint(2, From->height() / 2));
        if (Menu != Main.Toolbars().ToolbarMenu() || !Menu->actions().contains(Bar->toggleViewAction()))
            return false;
        Bar->toggleViewAction()->trigger();
        Menu->close();
        return true;
    };
    {
        auto Main = Start({true, true, true, true, true});
        const std::vector<QToolBar*> Bars = OwnBars(*Main);
        QToolBar* Last = Bars.back();
        for (QToolBar* Bar : Bars) {
            SCOPED_TRACE(Bar->objectName().toStdString());
            ASSERT_TRUE(Untick(*Main, Last, Bar));
        }
        EXPECT_FALSE(Last->toggleViewAction()->isEnabled());
        for (size_t I = 0; I + 1 < Bars.size(); ++I)
            EXPECT_TRUE(Bars[I]->isHidden()) << Bars[I]->objectName().toStdString();
        EXPECT_TRUE(WaitUntil([&] { return Last->isVisible(); }, 5000));
        Main->Terminate();
    }
    {
        auto Main = Start({false, false, false, false, true});
        const std::vector<QToolBar*> Bars = OwnBars(*Main);
        QToolBar* MenuBar = Bars[0];
        WindowKey(*Main, Qt::Key_F10);
        EXPECT_TRUE(WaitUntil([&] { return MenuBar->isVisible(); }, 5000));
        ASSERT_TRUE(Untick(*Main, Bars.back(), MenuBar));
        EXPECT_TRUE(MenuBar->isHidden());
        // The closed menu hands the activation back to the window.
        Main->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(Main.get()));
        QTest::keyPress(Main->windowHandle(), Qt::Key_Alt);
        QTest::keyRelease(Main->windowHandle(), Qt::Key_Alt);
        EXPECT_TRUE(WaitUntil([&] { return MenuBar->isVisible(); }, 5000));
        // The mouse's way: the last bar's menu ticks the link bar again.
        QMenu* Menu = RightClick(Bars.back(), QPoint(2, Bars.back()->height() / 2));
        ASSERT_EQ(Menu, Main->Toolbars().ToolbarMenu());
        QAction* Link = Bars[1]->toggleViewAction();
        ASSERT_TRUE(Menu->actions().contains(Link));
        EXPECT_TRUE(Link->isEnabled());
        Link->trigger();
        Menu->close();
        EXPECT_TRUE(WaitUntil([&] { return Bars[1]->isVisible(); }, 5000));
        Main->Terminate();
    }
    Start({true, true, false, false, true})->Terminate();
}

// A toolbar file that hides every bar (as an older run could leave it) starts with the menu bar
// shown, and the menu bar's command does not hide it while it is the only bar.
TEST_F(ToolbarLabelsTest, ArrangementWithoutAnyBarStartsWithTheMenuBar)
{
    TDataFolder D;
    {
        auto Main = NewWindow();
        Main->show();
        ASSERT_TRUE(Main->ActivateInitDone());
        for (QToolBar* Bar : Main->findChildren<QToolBar*>(Qt::FindDirectChildrenOnly))
            Bar->hide();
        Main->Terminate();
    }
    ASSERT_GE(Utf16Text(ReadFileBytes(D.Data + "Toolbar.ini")).count(u"Visible=0"_qs), 5);
    auto Main = NewWindow();
    Main->show();
    ASSERT_TRUE(Main->ActivateInitDone());
    QToolBar* MenuBar = Main->Toolbars().MainMenuBar();
    EXPECT_TRUE(WaitUntil([&] { return MenuBar->isVisible(); }, 10000));
    QAction* Toggle = Main->Menus()->ToggleMainMenuAction();
    Main->CommandSet().UpdateStates();
    EXPECT_FALSE(Toggle->isEnabled());
    Main->CommandHandlers().Run(QStringLiteral("actionVisibilityToggleMainMenu"));
    EXPECT_FALSE(MenuBar->isHidden());
    Main->Terminate();
}
