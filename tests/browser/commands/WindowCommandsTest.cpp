// The focus and window commands and the window's application events on a real window.
#include "browser/commands/WindowCommands.h"

#include "browser/frame/MainFrame.h"
#include "browser/frame/MainStatusBar.h"
#include "browser/frame/SideBar.h"
#include "browser/window/MainOptionIndexes.h"
#include "browser/window/MainTrayIcon.h"
#include "controls/MsgDlg.h"
#include "support/DataFolder.h"
#include "support/MainWindowFixture.h"

#include <QApplication>
#include <QCursor>
#include <QLineEdit>
#include <QStatusTipEvent>
#include <QSystemTrayIcon>
#include <QTest>

namespace {

class WindowCommandsTest : public MainWindowFixture {
protected:
    void Run(TformMain& Main, const char16_t* Name)
    {
        EXPECT_TRUE(Main.CommandHandlers().Run(TCommandInvocation{nullptr, QString::fromUtf16(Name), 0, 0}));
    }
};

}  // namespace

// The pointer over a link: the page is shift-clicked there and the link opens in a new page,
// which sets the new-window flag. Over empty space nothing opens and the flag stays clear (seen
// once a later click on the link has opened its page).
TEST_F(WindowCommandsTest, OpenNewBrowserAtThePointer)
{
    TPageServer Server;
    Server.Page("/links", "<html><head><title>links</title><style>body{margin:0}</style></head><body>"
                          "<a href='/n' style='display:block;height:100px;background:#ccf'>link</a></body></html>");
    Server.Page("/n", "<html><head><title>n</title></head><body>n</body></html>");
    auto Main = NewWindow();
    Main->resize(800, 600);
    Main->show();
    Main->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(Main.get()));
    TEmbeddedWB* B = Main->Pages().OpenURL(Server.URL("/links"), nullptr, true);
    ASSERT_TRUE(Loaded(*Main, B, QStringLiteral("links")));
    ASSERT_TRUE(Painted(B));

    QCursor::setPos(B->mapToGlobal(QPoint(B->width() / 2, B->height() - 20)));
    Run(*Main, u"actionOpenNewBrowser");
    EXPECT_FALSE(Main->Pages().NewWindowRequested());

    QCursor::setPos(B->mapToGlobal(QPoint(B->width() / 2, 50)));
    Run(*Main, u"actionOpenNewBrowser");
    ASSERT_TRUE(WaitUntil([&] { return Main->Pages().BrowserCount() >= 2; }));
    EXPECT_TRUE(Main->Pages().NewWindowRequested());
    // Shift is not left held for what the program does next.
    EXPECT_EQ(int(QGuiApplication::keyboardModifiers()), 0);
    ASSERT_TRUE(WaitUntil([&] { return Server.Count("/n") == 1; }));
    EXPECT_EQ(Main->Pages().BrowserCount(), 2);

    // The pointer outside every page: nothing, and the flag is cleared.
    QCursor::setPos(Main->mapToGlobal(QPoint(-50, -50)));
    Run(*Main, u"actionOpenNewBrowser");
    EXPECT_FALSE(Main->Pages().NewWindowRequested());
    EXPECT_EQ(Main->Pages().BrowserCount(), 2);
}

// The focus commands move the focus to their control once the window has it; before that they
// do nothing.
TEST_F(WindowCommandsTest, FocusCommands)
{
    auto Main = NewWindow();
    Main->show();
    Main->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(Main.get()));
    for (const char16_t* Name : {u"actionFocusAddressBar", u"actionFocusSearchBar", u"actionFocusSideBar"})
        Run(*Main, Name);
    struct TCase {
        const char16_t* Command;
        const char* Control;
    };
    const TCase Cases[] = {{u"actionFocusAddressBar", "comboAddress"}, {u"actionFocusSearchBar", "comboSearchText"}};
    std::vector<QLineEdit*> Controls;
    for (const TCase& C : Cases) {
        auto* Control = new QLineEdit(Main->PagePanel());
        Control->setObjectName(QString::fromLatin1(C.Control));
        Control->show();
        Controls.push_back(Control);
    }
    for (size_t I = 0; I < std::size(Cases); ++I) {
        SCOPED_TRACE(Cases[I].Control);
        Run(*Main, Cases[I].Command);
        EXPECT_TRUE(WaitUntil([&] { return QApplication::focusWidget() == Controls[I]; }));
    }
}

// Alt+X gives the focus to the tree of the side bar's page, opening a closed bar first.
TEST_F(WindowCommandsTest, AltXFocusesTheSideBarsTree)
{
    auto Main = NewWindow();
    Main->show();
    Main->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(Main.get()));
    TSideBar& S = Main->Frame().SideBar();
    auto* Away = Main->findChild<QLineEdit*>(QStringLiteral("comboSearchText"));
    ASSERT_NE(Away, nullptr);
    const struct {
        int Page;
        bool Open;
        const char* Tree;
    } Cases[] = {{sbpHistory, true, "vtHistory"}, {sbpBrowsers, false, "vtBrowsers"}, {sbpRecentry, true, "vtRecentry"}};
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Tree);
        S.SetActivePageIndex(C.Page);
        S.SetSideBarVisible(C.Open);
        Away->setFocus();
        ASSERT_TRUE(WaitUntil([&] { return Away->hasFocus(); }));
        QTest::keyClick(Main->windowHandle(), Qt::Key_X, Qt::AltModifier);
        QTest::keyRelease(Main->windowHandle(), Qt::Key_Alt, Qt::NoModifier);
        EXPECT_TRUE(S.SideBarVisible());
        EXPECT_TRUE(WaitUntil([&] {
            return QApplication::focusWidget() && QApplication::focusWidget()->objectName() == QLatin1String(C.Tree);
        }, 5000)) << (QApplication::focusWidget() ? QApplication::focusWidget()->objectName().toStdString() : "none");
    }
    Main->Terminate();
}

// Minimise goes into the notification area when the desktop has one (the window is hidden, the
// icon shown), else the window is minimised; Show brings it back in normal state.
TEST_F(WindowCommandsTest, MinimizeAndShow)
{
    auto Main = NewWindow();
    Main->show();
    TMainTrayIcon* Tray = TMainTrayIcon::Of(*Main);
    ASSERT_TRUE(Tray);

    Tray->SetTrayAvailable(false);
    Run(*Main, u"actionMinimizeMainForm");
    EXPECT_TRUE(Main->isMinimized());
    EXPECT_FALSE(Tray->Icon()->isVisible());
    Run(*Main, u"actionShowMainForm");
    EXPECT_FALSE(Main->isMinimized());
    EXPECT_TRUE(Main->isVisible());

    Tray->SetTrayAvailable(true);
    Run(*Main, u"actionMinimizeMainForm");
    EXPECT_FALSE(Main->isVisible());
    EXPECT_TRUE(Tray->Icon()->isVisible());
    Run(*Main, u"actionShowMainForm");
    EXPECT_TRUE(Main->isVisible());
    EXPECT_FALSE(Main->isMinimized());
    EXPECT_FALSE(Tray->Icon()->isVisible());
}

// Exit closes the window through its close question.
TEST_F(WindowCommandsTest, ExitClosesTheWindow)
{
    TDataFolder D;
    auto Main = NewWindow();
    Main->show();
    Main->MainOptions()->Confirm->SetBoolean(OptionIndex::Confirm::ApplicationTerminate, true);
    int Asked = 0;
    Main->SetExecuteDialog([&](TCheckMessageDialog&) { return ++Asked == 1 ? int(mrNo) : int(mrYes); });
    Run(*Main, u"actionExit");
    EXPECT_TRUE(Main->isVisible());
    Run(*Main, u"actionExit");
    EXPECT_FALSE(Main->isVisible());
    EXPECT_EQ(Asked, 2);
}

// Hints of the window's controls and menu items go to the status bar's hint panel, unless a
// message holds it.
TEST_F(WindowCommandsTest, HintsGoToTheStatusBar)
{
    auto Main = NewWindow();
    QStatusTipEvent Tip(QStringLiteral("ヒント"));
    QCoreApplication::sendEvent(Main->PagePanel(), &Tip);
    EXPECT_EQ(Main->StatusBar()->StatusText(), QStringLiteral("ヒント"));
    Main->StatusBar()->ShowMessage(QStringLiteral("message"), 3);
    QStatusTipEvent Other(QStringLiteral("other"));
    QCoreApplication::sendEvent(Main->PagePanel(), &Other);
    EXPECT_EQ(Main->StatusBar()->StatusText(), QStringLiteral("message"));
}
