// The window's input hook on a real window with a page from 127.0.0.1: shortcut keys with the
// page and with a text box focused, gestures, chords and the middle button over the page, the
// context menu of a plain right click, and the shortcut files across a restart.
#include "browser/input/MainInput.h"
#include "browser/input/ShortCutEditor.h"

#include "browser/address/IEAddress.h"
#include "browser/address/MainAddressBar.h"
#include "browser/commands/ActionRegistry.h"
#include "browser/commands/MainCommandSet.h"
#include "browser/dialogs/PopupCustomizer.h"
#include "browser/dialogs/PopupMenuTree.h"
#include "browser/frame/MainStatusPanels.h"
#include "support/DataFolder.h"
#include "support/MainWindowFixture.h"
#include "support/StoreTesting.h"
#include "support/WhenShown.h"
#include "settings/OptionIndexes.h"
#include "settings/WendlarixOptions.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>
#include <map>

namespace {

const QString ShippedTable = QStringLiteral(WLX_SOURCE_ROOT "/default/DefaultShortCut.ini$");

QString Codes(std::initializer_list<char16_t> C)
{
    QString S;
    for (char16_t X : C)
        S.append(QChar(X));
    return S;
}

class MainInputTest : public MainWindowFixture {
protected:
    void SetUp() override { ASSERT_TRUE(QFile::copy(ShippedTable, D.Defaults + "DefaultShortCut.ini$")); }

    // A shown, active window with one page: a link block at the top left, a tall body.
    TEmbeddedWB* OpenWindowWithPage(bool FocusPage = true)
    {
        Server.Page("/p", "<html><head><title>P</title></head><body style='margin:0;height:3000px'>"
                          "<a id='l' href='/t' style='position:absolute;left:0;top:0;width:300px;height:100px;"
                          "display:block'>link</a></body></html>");
        Server.Page("/t", "<html><head><title>T</title></head><body>t</body></html>");
        Main = NewWindow();
        Main->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(Main.get()));
        QApplication::setActiveWindow(Main.get());
        TEmbeddedWB* B = Main->Pages().OpenURL(Server.URL("/p"), nullptr, true);
        EXPECT_TRUE(Loaded(*Main, B, u"P"_qs));
        EXPECT_TRUE(WaitUntil([&] { return Main->Pages().HasActiveHTMLDocument() && B->focusProxy(); }));
        EXPECT_TRUE(Painted(B));
        Main->CommandSet().UpdateStates();
        if (FocusPage) {
            B->focusProxy()->setFocus();
            EXPECT_TRUE(WaitUntil([&] { return B->focusProxy()->hasFocus(); }));
        }
        return B;
    }
    void Count(const QString& Name)
    {
        Main->CommandHandlers().Add(Name, [this, Name](const TCommandInvocation&) { ++Runs[Name]; });
    }
    QAction* Action(const QString& Name) const { return Main->Actions().Action(Name); }
    TMainInput& Input() const { return *TMainInput::Of(*Main); }

    // A mouse message as the engine's input widget gets it, Local in that widget.
    static void Mouse(QWidget* W, QEvent::Type Type, Qt::MouseButton Button, Qt::MouseButtons Held, QPoint Local)
    {
        QMouseEvent E(Type, QPointF(Local), QPointF(W->mapToGlobal(Local)), Button, Held, Qt::NoModifier);
        QApplication::sendEvent(W, &E);
    }
    static void Wheel(QWidget* W, QPoint Local, int Delta, Qt::MouseButtons Held)
    {
        QWheelEvent E(QPointF(Local), QPointF(W->mapToGlobal(Local)), QPoint(), QPoint(0, Delta), Held, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
        QApplication::sendEvent(W, &E);
    }
    static QMenu* OpenMenu()
    {
        return qobject_cast<QMenu*>(QApplication::activePopupWidget());
    }
    void Finish()
    {
        if (QMenu* M = OpenMenu())
            M->close();
        Main->Pages().CloseAllPages();
        Main->Terminate();
        Main.reset();
    }

    TDataFolder D;
    TPageServer Server;
    std::unique_ptr<TformMain> Main;
    std::map<QString, int> Runs;
};

}  // namespace

// Built-in shortcuts run their command with the page focused and with a text box focused, where
// the box keeps its editing keys; Ctrl+Backspace runs Back once (and still deletes a word in the
// box), Ctrl+F4 closes the tab,
// Ctrl+Tab moves on and wraps.
TEST_F(MainInputTest, ShortcutsRunTheirCommandsByFocus)
{
    TEmbeddedWB* B = OpenWindowWithPage();
    auto* Address = new QLineEdit(Main->PagePanel());
    Address->setObjectName(u"comboAddressLike"_qs);
    Address->show();
    const struct {
        Qt::Key Key;
        Qt::KeyboardModifiers Mods;
        const char16_t* Command;
        bool FromPage, FromBox;
    } Keys[] = {
        {Qt::Key_F3, Qt::NoModifier, u"actionBrowserTabNext", true, true},
        {Qt::Key_F2, Qt::NoModifier, u"actionBrowserTabPrev", true, true},
        {Qt::Key_F, Qt::ControlModifier, u"actionBrowserFind", true, true},
        {Qt::Key_L, Qt::ControlModifier, u"actionBrowserOpenRecentry", true, true},
        {Qt::Key_F5, Qt::NoModifier, u"actionBrowserRefresh", true, true},
        {Qt::Key_F5, Qt::ControlModifier, u"actionBrowserUpdateNoCache", true, true},
        {Qt::Key_G, Qt::ControlModifier | Qt::ShiftModifier, u"actionBrowserCopyLinkSelection", true, true},
        {Qt::Key_F4, Qt::ControlModifier, u"actionBrowserTabClose", true, true},
        {Qt::Key_Escape, Qt::NoModifier, u"actionBrowserStop", true, false},
        {Qt::Key_Left, Qt::ControlModifier, u"actionVisualChangePanelSizeLeft", true, false},
    };
    for (const auto& K : Keys)
        Count(QString::fromUtf16(K.Command));
    Count(u"actionBrowserBack"_qs);
    Action(u"actionBrowserBack"_qs)->setEnabled(true);
    // Bound to Back as well: the fixed key must still run it once.
    Action(u"actionBrowserBack"_qs)->setShortcut(QKeySequence(Qt::ControlModifier | Qt::Key_Backspace));

    for (bool Page : {true, false}) {
        QWidget* Target = Page ? B->focusProxy() : static_cast<QWidget*>(Address);
        Target->setFocus();
        ASSERT_TRUE(WaitUntil([&] { return Target->hasFocus(); }));
        Runs.clear();
        // Some follow the page's state (a second tab, a selection); the keys are under test here.
        for (const auto& K : Keys)
            Action(QString::fromUtf16(K.Command))->setEnabled(true);
        Action(u"actionBrowserBack"_qs)->setEnabled(true);
        for (const auto& K : Keys)
            QTest::keyClick(Target, K.Key, K.Mods);
        QTest::keyClick(Target, Qt::Key_Backspace, Qt::ControlModifier);
        for (const auto& K : Keys) {
            const QString Name = QString::fromUtf16(K.Command);
            EXPECT_EQ(Runs[Name], (Page ? K.FromPage : K.FromBox) ? 1 : 0) << Name.toStdString() << (Page ? " page" : " box");
        }
        EXPECT_EQ(Runs[u"actionBrowserBack"_qs], 1) << (Page ? "page" : "box");
    }
    // In the box the key goes on after Back: it deletes the word before the cursor.
    Address->setText(u"words to keep"_qs);
    Address->setFocus();
    ASSERT_TRUE(WaitUntil([&] { return Address->hasFocus(); }));
    Address->end(false);
    Runs.clear();
    Action(u"actionBrowserBack"_qs)->setEnabled(true);
    QTest::keyClick(Address, Qt::Key_Backspace, Qt::ControlModifier);
    EXPECT_EQ(Address->text(), u"words to "_qs);
    EXPECT_EQ(Runs[u"actionBrowserBack"_qs], 1);

    TEmbeddedWB* Second = Main->Pages().OpenURL(Server.URL("/t"), nullptr, true);
    ASSERT_TRUE(Loaded(*Main, Second, u"T"_qs));
    Main->Pages().ActivateBrowserTab(1);
    Second->focusProxy()->setFocus();
    QTest::keyClick(Second->focusProxy(), Qt::Key_Tab, Qt::ControlModifier);
    EXPECT_EQ(Main->Pages().TabStrip()->ActiveIndex(), 0) << "from the last tab to the first";
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(Main->Pages().TabStrip()->ActiveIndex(), 1) << "from the first tab to the last";
    Finish();
}

// Down then right with the right button over the page runs the bound command and no menu
// opens; a right click without movement opens the page's context menu afterwards (so the menu
// would have shown by then); the status bar shows the gesture while it is made.
TEST_F(MainInputTest, GestureOverThePageRunsItsCommandAndAPlainClickOpensTheMenu)
{
    TEmbeddedWB* B = OpenWindowWithPage();
    Count(u"actionBrowserTabNext"_qs);
    Input().ShortCuts().FindByAction(Action(u"actionBrowserTabNext"_qs))->Gesture = Codes({gcDown, gcRight});
    Action(u"actionBrowserTabNext"_qs)->setEnabled(true);
    QWidget* W = B->focusProxy();
    const QPoint Start(400, 300);
    Mouse(W, QEvent::MouseButtonPress, Qt::RightButton, Qt::RightButton, Start);
    for (int Y = 10; Y <= 60; Y += 10)
        Mouse(W, QEvent::MouseMove, Qt::NoButton, Qt::RightButton, Start + QPoint(0, Y));
    QString Hint = TMainStatusPanels::Of(*Main)->PanelView(0).Text;
    EXPECT_TRUE(Hint.startsWith(u"ジェスチャー ↓"_qs)) << Hint.toStdString();
    EXPECT_EQ(TMainStatusPanels::Of(*Main)->PanelView(0).Image, 10);
    for (int X = 10; X <= 60; X += 10)
        Mouse(W, QEvent::MouseMove, Qt::NoButton, Qt::RightButton, Start + QPoint(X, 60));
    Hint = TMainStatusPanels::Of(*Main)->PanelView(0).Text;
    EXPECT_EQ(Hint, u"ジェスチャー ↓→ (次のタブへ移動)"_qs);
    Mouse(W, QEvent::MouseButtonRelease, Qt::RightButton, Qt::NoButton, Start + QPoint(60, 60));
    EXPECT_EQ(Runs[u"actionBrowserTabNext"_qs], 1);
    EXPECT_NE(TMainStatusPanels::Of(*Main)->PanelView(0).Image, 10);

    Mouse(W, QEvent::MouseButtonPress, Qt::RightButton, Qt::RightButton, Start);
    Mouse(W, QEvent::MouseMove, Qt::NoButton, Qt::RightButton, Start + QPoint(3, 2));
    Mouse(W, QEvent::MouseButtonRelease, Qt::RightButton, Qt::NoButton, Start + QPoint(3, 2));
    ASSERT_TRUE(WaitUntil([] { return OpenMenu() != nullptr; }, 20000)) << "the page's context menu";
    EXPECT_EQ(Runs[u"actionBrowserTabNext"_qs], 1);
    OpenMenu()->close();
    // Only one menu came: the gesture's release opened none that is still waiting.
    ASSERT_TRUE(WaitUntil([] { return OpenMenu() == nullptr; }));
    Finish();
}

// Right held, left clicked: the chord's command; the right release goes to no one. Right held
// and the wheel turned: the tabs switch (WheelAction 1) and no menu opens.
TEST_F(MainInputTest, ChordAndWheelWithTheRightButtonHeld)
{
    TEmbeddedWB* B = OpenWindowWithPage();
    Count(u"actionBrowserRefreshAll"_qs);
    Count(u"actionBrowserTabPrev"_qs);
    Count(u"actionBrowserTabNext"_qs);
    Main->MainOptions()->Browser->Mouse->SetAction(maRightWithLeftClick, Action(u"actionBrowserRefreshAll"_qs));
    for (const char16_t* Name : {u"actionBrowserRefreshAll", u"actionBrowserTabPrev", u"actionBrowserTabNext"})
        Action(QString::fromUtf16(Name))->setEnabled(true);
    QWidget* W = B->focusProxy();
    const QPoint P(400, 300);
    Mouse(W, QEvent::MouseButtonPress, Qt::RightButton, Qt::RightButton, P);
    Mouse(W, QEvent::MouseButtonPress, Qt::LeftButton, Qt::RightButton | Qt::LeftButton, P);
    Mouse(W, QEvent::MouseButtonRelease, Qt::LeftButton, Qt::RightButton, P);
    Mouse(W, QEvent::MouseButtonRelease, Qt::RightButton, Qt::NoButton, P);
    EXPECT_EQ(Runs[u"actionBrowserRefreshAll"_qs], 1);

    Mouse(W, QEvent::MouseButtonPress, Qt::RightButton, Qt::RightButton, P);
    Wheel(W, P, 120, Qt::RightButton);
    Wheel(W, P, -120, Qt::RightButton);
    Wheel(W, P, -120, Qt::RightButton);
    Mouse(W, QEvent::MouseButtonRelease, Qt::RightButton, Qt::NoButton, P);
    EXPECT_EQ(Runs[u"actionBrowserTabPrev"_qs], 1);
    EXPECT_EQ(Runs[u"actionBrowserTabNext"_qs], 2);

    // A plain click after them shows that neither left a menu to open.
    Mouse(W, QEvent::MouseButtonPress, Qt::RightButton, Qt::RightButton, P);
    Mouse(W, QEvent::MouseButtonRelease, Qt::RightButton, Qt::NoButton, P);
    ASSERT_TRUE(WaitUntil([] { return OpenMenu() != nullptr; }, 20000));
    OpenMenu()->close();
    ASSERT_TRUE(WaitUntil([] { return OpenMenu() == nullptr; }));
    Finish();
}

// The middle button on the link opens it in a page behind the shown one; on empty space it
// opens nothing (the click on empty space comes first, so its page would be there by then).
TEST_F(MainInputTest, MiddleButtonOnALinkOpensABackgroundPage)
{
    TEmbeddedWB* B = OpenWindowWithPage();
    QWidget* W = B->focusProxy();
    for (const QPoint P : {QPoint(500, 400), QPoint(40, 40)}) {
        Mouse(W, QEvent::MouseButtonPress, Qt::MiddleButton, Qt::MiddleButton, P);
        Mouse(W, QEvent::MouseButtonRelease, Qt::MiddleButton, Qt::NoButton, P);
    }
    ASSERT_TRUE(WaitUntil([&] { return Main->Pages().BrowserCount() >= 2; }, 30000));
    EXPECT_EQ(Main->Pages().BrowserCount(), 2);
    EXPECT_EQ(Main->Pages().ActiveBrowser(), B);
    Finish();
}

// A shortcut and a gesture changed in the editor are written to ShortCut.ini, applied at once
// and again at the next start, where the key runs its command.
TEST_F(MainInputTest, EditedShortcutIsSavedAndSurvivesARestart)
{
    Main = NewWindow();
    Main->show();
    QAction* Next = Action(u"actionBrowserTabNext"_qs);
    ShowShortcutEditor(*Main, [&](QDialog& Dialog) {
        auto& E = static_cast<TformShortCutEditor&>(Dialog);
        E.SelectAction(Next);
        E.editShortCut->setText(u"Ctrl+K"_qs);
        E.InputArrow(u"↑"_qs);
        E.btnApplyShortCut->click();
        E.btnDone->click();
        return 0;
    });
    EXPECT_EQ(Next->shortcut(), QKeySequence(Qt::ControlModifier | Qt::Key_K));
    ASSERT_TRUE(QFileInfo::exists(D.Data + "ShortCut.ini"));
    Main->Terminate();
    Main.reset();

    Main = NewWindow();
    Main->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(Main.get()));
    QApplication::setActiveWindow(Main.get());
    EXPECT_EQ(Action(u"actionBrowserTabNext"_qs)->shortcut(), QKeySequence(Qt::ControlModifier | Qt::Key_K));
    EXPECT_EQ(Input().ShortCuts().FindByGesture(Codes({gcUp})), Action(u"actionBrowserTabNext"_qs));
    Count(u"actionBrowserTabNext"_qs);
    // The command is enabled with two tabs only; the window's state pass, which may run at any
    // time from here on, disables it without them.
    Server.Page("/t", "<html><head><title>T</title></head><body>t</body></html>");
    Main->Pages().OpenURLs(QStringList{Server.URL("/t"), Server.URL("/t")});
    ASSERT_TRUE(WaitUntil([&] { return Main->Pages().BrowserCount() == 2; }));
    for (int I = 0; I < 2; ++I)
        ASSERT_TRUE(Loaded(*Main, Tab(*Main, I), u"T"_qs));
    Main->CommandSet().UpdateStates();
    ASSERT_TRUE(Action(u"actionBrowserTabNext"_qs)->isEnabled());
    auto* Box = new QLineEdit(Main->PagePanel());
    Box->show();
    Box->setFocus();
    ASSERT_TRUE(WaitUntil([&] { return Box->hasFocus(); }));
    // The hook acts for the active window with nothing in front of it.
    ASSERT_TRUE(WaitUntil([&] {
        return QApplication::activeWindow() == Main.get() && !QApplication::activeModalWidget() &&
               !QApplication::activePopupWidget();
    }));
    QTest::keyClick(Box, Qt::Key_K, Qt::ControlModifier);
    EXPECT_EQ(Runs[u"actionBrowserTabNext"_qs], 1);
    Finish();
}

// A ShortCut.ini that cannot be read: the window starts with the defaults, and a later 完了 in
// the editor leaves the file as it was.
TEST_F(MainInputTest, DamagedShortcutFileStartsWithTheDefaultsAndIsKept)
{
    const QByteArray Damaged(5 * 1024 * 1024, '\x01');
    {
        QFile F(D.Data + "ShortCut.ini");
        ASSERT_TRUE(F.open(QIODevice::WriteOnly));
        F.write(Damaged);
    }
    Main = NewWindow();
    Main->show();
    QAction* Next = Action(u"actionBrowserTabNext"_qs);
    EXPECT_EQ(Next->shortcut(), QKeySequence(Qt::Key_F3));
    QString Warning;
    auto* Editor = new TformShortCutEditor(Main.get());
    bool Changed = Editor->EditShortCuts(Input().ShortCuts(), Input().ActionLists(), [&](QDialog&) {
        Editor->SelectAction(Next);
        Editor->editShortCut->setText(u"Ctrl+K"_qs);
        Editor->btnApplyShortCut->click();
        Editor->btnDone->click();
        return 0;
    });
    ASSERT_TRUE(Changed);
    EXPECT_FALSE(Input().SaveShortcutTable(Warning));
    EXPECT_FALSE(Warning.isEmpty());
    EXPECT_EQ(ReadFileBytes(D.Data + "ShortCut.ini"), Damaged);
    Finish();
}

TEST(EdgeScrollBandTest, BandsOfThePageArea)
{
    const QRect Area(0, 0, 800, 600);
    const struct {
        QPoint P;
        int Band;
    } Cases[] = {
        {{100, 10}, -1}, {{100, 19}, -1}, {{100, 20}, 0}, {{100, 300}, 0}, {{100, 579}, 0},
        {{100, 580}, 1}, {{100, 599}, 1}, {{790, 10}, 0}, {{783, 590}, 1}, {{785, 300}, 0},
    };
    for (const auto& C : Cases)
        EXPECT_EQ(EdgeScrollBand(Area, 16, 20, C.P), C.Band) << C.P.x() << "," << C.P.y();
    EXPECT_EQ(WheelActionName(1, true), u"actionBrowserTabPrev"_qs);
    EXPECT_EQ(WheelActionName(4, false), u"actionBrowserZoomIn"_qs);
    EXPECT_EQ(WheelActionName(2, true), QString());
    EXPECT_EQ(WheelActionName(7, true), QString());
}
// A double click in the band along the top jumps to the top of the document; one in the
// middle runs the double-click command instead.
TEST_F(MainInputTest, DoubleClickAtTheTopEdgeJumpsToTheTop)
{
    TEmbeddedWB* B = OpenWindowWithPage();
    Count(u"actionBrowserRefreshAll"_qs);
    Action(u"actionBrowserRefreshAll"_qs)->setEnabled(true);
    Main->MainOptions()->Browser->Mouse->SetAction(maLeftDblClick, Action(u"actionBrowserRefreshAll"_qs));
    Eval(B, u"window.scrollTo(0, 1200)"_qs);
    ASSERT_TRUE(WaitUntil([&] { return Eval(B, u"window.scrollY"_qs).toInt() >= 1000; }));
    QWidget* W = B->focusProxy();
    Mouse(W, QEvent::MouseButtonDblClick, Qt::LeftButton, Qt::LeftButton, QPoint(400, W->height() / 2));
    Mouse(W, QEvent::MouseButtonRelease, Qt::LeftButton, Qt::NoButton, QPoint(400, W->height() / 2));
    EXPECT_EQ(Runs[u"actionBrowserRefreshAll"_qs], 1);
    Mouse(W, QEvent::MouseButtonDblClick, Qt::LeftButton, Qt::LeftButton, QPoint(400, 10));
    Mouse(W, QEvent::MouseButtonRelease, Qt::LeftButton, Qt::NoButton, QPoint(400, 10));
    EXPECT_TRUE(WaitUntil([&] { return Eval(B, u"window.scrollY"_qs).toInt() == 0; }, 20000));
    EXPECT_EQ(Runs[u"actionBrowserRefreshAll"_qs], 1);
    Finish();
}

// The focus outside the page keeps the page rules from applying, but the press the recogniser
// held back still reaches the page with its release: the context menu opens.
TEST_F(MainInputTest, RightClickWithTheFocusElsewhereStillOpensTheMenu)
{
    TEmbeddedWB* B = OpenWindowWithPage(false);
    QWidget* W = B->focusProxy();
    const QPoint Start(400, 300);
    Mouse(W, QEvent::MouseButtonPress, Qt::RightButton, Qt::RightButton, Start);
    Mouse(W, QEvent::MouseButtonRelease, Qt::RightButton, Qt::NoButton, Start);
    EXPECT_TRUE(WaitUntil([] { return OpenMenu() != nullptr; }, 20000));
    Finish();
}

namespace {

// The commands of an open menu by name, "-" for a separator.
QStringList MenuItemNames(const QMenu* Menu)
{
    QStringList Names;
    for (const QAction* A : Menu->actions())
        Names << (A->isSeparator() ? u"-"_qs : A->objectName());
    return Names;
}

}  // namespace

// A right click while the left button is held over the page opens the extended context menu
// with its designed items, not the page's menu, and the left release afterwards runs no chord;
// actionExtendedMenuPopup opens the same menu. A customizer edit shows in the menu, and again
// after a restart.
TEST_F(MainInputTest, RightClickWithTheLeftButtonHeldOpensTheExtendedMenu)
{
    TEmbeddedWB* B = OpenWindowWithPage();
    Count(u"actionBrowserRefreshAll"_qs);
    Main->MainOptions()->Browser->Mouse->SetAction(maRightWithLeftClick, Action(u"actionBrowserRefreshAll"_qs));
    Action(u"actionBrowserRefreshAll"_qs)->setEnabled(true);
    QMenu* Extended = Main->findChild<QMenu*>(u"pmenuExtendedContext"_qs);
    ASSERT_NE(Extended, nullptr);
    const QStringList Design = {u"actionBrowserBack"_qs, u"actionBrowserForward"_qs, u"actionBrowserRefresh"_qs,
                                u"-"_qs, u"actionBrowserTabClose"_qs, u"actionBrowserOpenRecentry"_qs, u"-"_qs,
                                u"actionBrowserCopyLocation"_qs, u"actionBrowserCopyTitle"_qs,
                                u"actionBrowserCopyTitleWithLocation"_qs, u"-"_qs, u"actionBrowserAddBookmark"_qs,
                                u"actionBrowserViewSource"_qs};
    QWidget* W = B->focusProxy();
    const QPoint P(400, 300);
    Mouse(W, QEvent::MouseButtonPress, Qt::LeftButton, Qt::LeftButton, P);
    Mouse(W, QEvent::MouseButtonPress, Qt::RightButton, Qt::LeftButton | Qt::RightButton, P);
    Mouse(W, QEvent::MouseButtonRelease, Qt::RightButton, Qt::LeftButton, P);
    ASSERT_TRUE(WaitUntil([] { return OpenMenu() != nullptr; }, 20000));
    EXPECT_EQ(OpenMenu(), Extended);
    EXPECT_EQ(MenuItemNames(Extended), Design);
    Extended->close();
    Mouse(W, QEvent::MouseButtonRelease, Qt::LeftButton, Qt::NoButton, P);
    EXPECT_EQ(Runs[u"actionBrowserRefreshAll"_qs], 0) << "the menu took the left button's press";

    // A plain right click after it: the page's own menu, which shows no extended one was waiting.
    Mouse(W, QEvent::MouseButtonPress, Qt::RightButton, Qt::RightButton, P);
    Mouse(W, QEvent::MouseButtonRelease, Qt::RightButton, Qt::NoButton, P);
    ASSERT_TRUE(WaitUntil([] { return OpenMenu() != nullptr; }, 20000));
    EXPECT_NE(OpenMenu(), Extended);
    OpenMenu()->close();
    ASSERT_TRUE(WaitUntil([] { return OpenMenu() == nullptr; }));

    Main->CommandHandlers().Run(u"actionExtendedMenuPopup"_qs);
    ASSERT_TRUE(WaitUntil([] { return OpenMenu() != nullptr; }));
    EXPECT_EQ(OpenMenu(), Extended);
    Extended->close();

    // The customizer shows the menu's items and its edit reaches the menu and the file.
    QStringList Shown;
    WhenShown<PopupMenus::TformPopupCustomizer>([&Shown](PopupMenus::TformPopupCustomizer& Dialog) {
        Dialog.comboPopupMenus->setCurrentIndex(0);
        const PopupMenus::TMenuItemNode& Root = Dialog.Current()->Root;
        for (int I = 0; I < Root.Count(); ++I)
            Shown << (Root.Child(I)->IsSeparator() ? u"-"_qs : Root.Child(I)->ActionName);
        Dialog.SelectNode(Root.Child(0));
        Dialog.actionDeleteItemExecute();
        Dialog.btnOK->click();
    });
    Main->CommandHandlers().Run(u"actionSetupPopupMenu"_qs);
    EXPECT_EQ(Shown, Design);
    EXPECT_EQ(MenuItemNames(Extended), Design.mid(1));
    EXPECT_TRUE(QFile::exists(D.Data + u"MenuExtContext.xml"_qs));
    Finish();

    B = OpenWindowWithPage();
    W = B->focusProxy();
    Mouse(W, QEvent::MouseButtonPress, Qt::LeftButton, Qt::LeftButton, P);
    Mouse(W, QEvent::MouseButtonPress, Qt::RightButton, Qt::LeftButton | Qt::RightButton, P);
    Mouse(W, QEvent::MouseButtonRelease, Qt::RightButton, Qt::LeftButton, P);
    ASSERT_TRUE(WaitUntil([] { return OpenMenu() != nullptr; }, 20000));
    EXPECT_EQ(MenuItemNames(OpenMenu()), Design.mid(1));
    OpenMenu()->close();
    Mouse(W, QEvent::MouseButtonRelease, Qt::LeftButton, Qt::NoButton, P);
    Finish();
}

// A key Qt cannot name (key 0: a key code without a key symbol, also seen while Japanese text is
// typed) runs no command wherever the focus is: a command without a shortcut is no match for
// it, and no option changes.
TEST_F(MainInputTest, KeyWithoutANameRunsNothing)
{
    OpenWindowWithPage();
    Main->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(Main.get()));
    QStringList Fired;
    for (QAction* A : Main->Actions().Actions())
        QObject::connect(A, &QAction::triggered, Main.get(), [&Fired, A] { Fired << A->objectName(); });
    TWendlarixOptions& O = *Main->MainOptions();
    const bool ActiveNewTab = O.Browser->GetBoolean(OptionIndex::Browser::ActiveNewTab);
    QLineEdit* Address = TMainAddressBar::Of(*Main)->AddressBox()->lineEdit();
    for (QWidget* Focus : {static_cast<QWidget*>(Main->Pages().ActiveBrowser()->focusProxy()), static_cast<QWidget*>(Address)}) {
        SCOPED_TRACE(Focus->metaObject()->className());
        Focus->setFocus();
        ASSERT_TRUE(WaitUntil([&] { return Focus->hasFocus(); }));
        for (const QString& Text : {QString(), QStringLiteral("あ")})
            QTest::sendKeyEvent(QTest::Click, Main->windowHandle(), Qt::Key(0), Text, Qt::NoModifier);
        // A named key after them still runs its command: the keys above did reach the filter.
        Action(u"actionBrowserTabNext"_qs)->setEnabled(true);
        QTest::keyClick(Main->windowHandle(), Qt::Key_F3);
        EXPECT_EQ(Fired, QStringList{QStringLiteral("actionBrowserTabNext")});
        Fired.clear();
    }
    EXPECT_EQ(O.Browser->GetBoolean(OptionIndex::Browser::ActiveNewTab), ActiveNewTab);
    Finish();
}
