#include "browser/commands/WindowCommands.h"

#include "browser/commands/CommandHandlers.h"
#include "browser/frame/MainFrame.h"
#include "browser/frame/MainStatusBar.h"
#include "browser/frame/SideBar.h"
#include "browser/pages/EmbeddedWB.h"
#include "browser/window/Main.h"
#include "browser/window/MainTrayIcon.h"
#include "platform/AppException.h"

#include <QApplication>
#include <QComboBox>
#include <QCursor>
#include <QLineEdit>
#include <QMouseEvent>
#include <QStatusTipEvent>

TMainWindowCommands::TMainWindowCommands(TformMain& Main) : QObject(&Main), FMain(Main)
{
    setObjectName(QStringLiteral("WindowCommands"));
    connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState State) {
        if (State == Qt::ApplicationActive)
            GuardedCall([this] { ApplicationActivate(); });
    });
    Main.installEventFilter(this);
}

TMainWindowCommands* TMainWindowCommands::Of(TformMain& Main)
{
    return Main.findChild<TMainWindowCommands*>(QStringLiteral("WindowCommands"), Qt::FindDirectChildrenOnly);
}

void TMainWindowCommands::actionOpenNewBrowserExecute()
{
    FMain.Pages().SetNewWindowRequested(false);
    const QPoint Global = QCursor::pos();
    QWidget* Under = QApplication::widgetAt(Global);
    TEmbeddedWB* Page = nullptr;
    for (QWidget* W = Under; W && !Page; W = W->parentWidget())
        Page = qobject_cast<TEmbeddedWB*>(W);
    if (!Page || Page->window() != &FMain)
        return;
    // The click goes to the page's own input widget and to no other window.
    QWidget* Target = Page->focusProxy() ? Page->focusProxy() : Page;
    const QPointF Local = Target->mapFromGlobal(QPointF(Global));
    const Qt::KeyboardModifiers Held = QGuiApplication::keyboardModifiers();
    QMouseEvent Press(QEvent::MouseButtonPress, Local, QPointF(Global), Qt::LeftButton, Qt::LeftButton, Held | Qt::ShiftModifier);
    QMouseEvent Release(QEvent::MouseButtonRelease, Local, QPointF(Global), Qt::LeftButton, Qt::NoButton, Held | Qt::ShiftModifier);
    QCoreApplication::sendEvent(Target, &Press);
    QCoreApplication::sendEvent(Target, &Release);
}

void TMainWindowCommands::FocusControl(const QString& Name)
{
    // A control the window does not have yet is left alone.
    QWidget* Control = FMain.ThemeControl(Name);
    if (!Control || !Control->isVisible())
        return;
    Control->setFocus(Qt::ShortcutFocusReason);
    // A box selects its text when the focus comes in; one that had the focus already does so
    // too, so what is typed next replaces the text rather than joining it.
    auto* Edit = qobject_cast<QLineEdit*>(Control);
    if (auto* Combo = qobject_cast<QComboBox*>(Control))
        Edit = Combo->lineEdit();
    if (Edit)
        Edit->selectAll();
}

void TMainWindowCommands::actionFocusAddressBarExecute()
{
    FocusControl(QStringLiteral("comboAddress"));
}

void TMainWindowCommands::actionFocusSearchBarExecute()
{
    FocusControl(QStringLiteral("comboSearchText"));
}

void TMainWindowCommands::actionFocusSideBarExecute()
{
    FMain.CommandHandlers().Run(QStringLiteral("actionOpenSideBar"));
    // The tree of the page shown, as a click on the caption gives it.
    FMain.Frame().SideBar().FocusSideBarTree();
}

void TMainWindowCommands::actionExitExecute()
{
    FMain.close();
}

void TMainWindowCommands::actionMinimizeMainFormExecute()
{
    if (TMainTrayIcon* Tray = TMainTrayIcon::Of(FMain))
        Tray->HideMainForm();
    else
        FMain.showMinimized();
}

void TMainWindowCommands::actionShowMainFormExecute()
{
    if (TMainTrayIcon* Tray = TMainTrayIcon::Of(FMain)) {
        Tray->ShowMainForm();
        return;
    }
    FMain.showNormal();
    FMain.raise();
    FMain.activateWindow();
}

// The window's registry entry is written by the window itself when it becomes active; here the
// page that had the focus gets it back.
void TMainWindowCommands::ApplicationActivate()
{
    TEmbeddedWB* Active = FMain.Pages().ActiveBrowser();
    if (Active && FMain.Pages().IsBrowserFocused())
        Active->setFocus(Qt::ActiveWindowFocusReason);
}

void TMainWindowCommands::ApplicationHint(const QString& Hint)
{
    // A held message keeps the panel (the status bar ignores a status text meanwhile).
    if (TMainStatusBar* Bar = FMain.StatusBar())
        Bar->ShowStatusText(Hint);
}

bool TMainWindowCommands::eventFilter(QObject* Watched, QEvent* Event)
{
    if (Watched == &FMain && Event->type() == QEvent::StatusTip) {
        const QString Tip = static_cast<QStatusTipEvent*>(Event)->tip();
        GuardedCall([&] { ApplicationHint(Tip); });
        return true;
    }
    return false;
}

void RegisterWindowCommands(TCommandHandlers& Table, TformMain& Main)
{
    auto* C = TMainWindowCommands::Of(Main);
    if (!C)
        C = new TMainWindowCommands(Main);
    const std::pair<const char16_t*, void (TMainWindowCommands::*)()> Commands[] = {
        {u"actionOpenNewBrowser", &TMainWindowCommands::actionOpenNewBrowserExecute},
        {u"actionFocusAddressBar", &TMainWindowCommands::actionFocusAddressBarExecute},
        {u"actionFocusSearchBar", &TMainWindowCommands::actionFocusSearchBarExecute},
        {u"actionFocusSideBar", &TMainWindowCommands::actionFocusSideBarExecute},
        {u"actionExit", &TMainWindowCommands::actionExitExecute},
        {u"actionMinimizeMainForm", &TMainWindowCommands::actionMinimizeMainFormExecute},
        // Showing the icon and hiding the window is what minimizing into the tray does.
        {u"actionToTaskTray", &TMainWindowCommands::actionMinimizeMainFormExecute},
        {u"actionShowMainForm", &TMainWindowCommands::actionShowMainFormExecute}};
    for (const auto& [Name, Method] : Commands)
        Table.Add(QString::fromUtf16(Name), [C, Method = Method](const TCommandInvocation&) { (C->*Method)(); });
}
