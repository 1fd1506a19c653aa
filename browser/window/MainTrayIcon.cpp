/*
 * Keeps the notification-area icon and the main window's hidden state in step. Clicks and the menu
 * item run window commands, while an event filter on the window watches for it being shown, hidden
 * or minimized and queues the matching reaction. FHidden is the shared state: hiding sets it,
 * showing clears it, and both then recompute whether the icon is visible.
 */
#include "browser/window/MainTrayIcon.h"

#include "bookmarks/SystemMenus.h"
#include "browser/commands/ActionRegistry.h"
#include "browser/commands/MainMenuBar.h"
#include "browser/window/Main.h"
#include "browser/window/MainMenus.h"
#include "platform/AppException.h"
#include "settings/SideFiles.h"

#include <QAction>
#include <QApplication>
#include <QEvent>
#include <QMenu>
#include <QStyle>
#include <QSystemTrayIcon>

void UseProgramIcon()
{
    if (!QApplication::windowIcon().isNull())
        return;
    const QIcon Picture(DefaultFilesDir() + QStringLiteral("Wendlarix.png"));
    // An icon built from a file name need not be null when the file is missing, so the sizes tell
    // whether a picture was found.
    if (!Picture.availableSizes().isEmpty())
        QApplication::setWindowIcon(Picture);
}

TMainTrayIcon::TMainTrayIcon(TformMain& Main)
    : QObject(&Main), FMain(Main), FTrayAvailable(QSystemTrayIcon::isSystemTrayAvailable())
{
    setObjectName(QStringLiteral("TrayIcon"));
    FIcon = new QSystemTrayIcon(this);
    // Runs before the window's icon is read, because a window without an icon of its own reports
    // the application's.
    UseProgramIcon();
    QIcon Picture = Main.windowIcon();
    if (Picture.isNull())
        Picture = QApplication::windowIcon();
    // The notification area shows nothing for an empty icon (the program's picture is missing).
    if (Picture.isNull())
        Picture = Main.style()->standardIcon(QStyle::SP_ComputerIcon);
    FIcon->setIcon(Picture);
    FIcon->setToolTip(Main.windowTitle());
    // Other activation reasons, such as the request for the context menu, are ignored here.
    connect(FIcon, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason Reason) {
        if (Reason == QSystemTrayIcon::Trigger || Reason == QSystemTrayIcon::DoubleClick)
            GuardedCall([this] { TrayIconClick(); });
    });
    CreateTrayMenu();
    Main.installEventFilter(this);
}

void TMainTrayIcon::CreateTrayMenu()
{
    pmenuTrayIcon = new QMenu(&FMain);
    pmenuTrayIcon->setObjectName(QStringLiteral("pmenuTrayIcon"));
    pitemWindowState = new QAction(pmenuTrayIcon);
    pitemWindowState->setObjectName(QStringLiteral("pitemWindowState"));
    // The target is looked up when the item is chosen, so this one connection serves whichever
    // command is bound at that moment.
    connect(pitemWindowState, &QAction::triggered, this, [this] {
        if (FWindowStateAction)
            GuardedCall([this] { FWindowStateAction->trigger(); });
    });
    pmenuTrayIcon->addAction(pitemWindowState);
    connect(pmenuTrayIcon, &QMenu::aboutToShow, this, [this] { GuardedCall([this] { pmenuTrayIconPopup(); }); });
    // Binds the item once now, so it has its text and command before the menu is first opened.
    pmenuTrayIconPopup();
    FIcon->setContextMenu(pmenuTrayIcon);
    // The system menu's items follow: the desktop gives the window no system menu to hold them.
    if (TMainMenus* Menus = FMain.Menus(); Menus && Menus->SystemMenu())
        Menus->SystemMenu()->SetSystemMenu(pmenuTrayIcon);
}

void TMainTrayIcon::pmenuTrayIconPopup()
{
    // Qt still counts a minimized window as visible, so both tests are needed.
    const bool Shown = FMain.isVisible() && !FMain.isMinimized();
    BindWindowStateItem(FMain.Actions().Action(Shown ? u"actionMinimizeMainForm" : u"actionShowMainForm"));
}

void TMainTrayIcon::BindWindowStateItem(QAction* Action)
{
    // Without this return every opening of the menu would add another connection to the same
    // action.
    if (Action == FWindowStateAction)
        return;
    // Otherwise later changes of the former command would overwrite the item's text and state.
    if (FWindowStateAction)
        disconnect(FWindowStateAction, nullptr, this, nullptr);
    FWindowStateAction = Action;
    pitemWindowState->setVisible(Action != nullptr);
    if (!Action)
        return;
    MirrorCommand(pitemWindowState, Action);
    connect(Action, &QAction::changed, this, [this, Action] { MirrorCommand(pitemWindowState, Action); });
}

void TMainTrayIcon::TrayIconClick()
{
    FMain.CommandHandlers().Run(QStringLiteral("actionShowMainForm"));
}

TMainTrayIcon* TMainTrayIcon::Of(const TformMain& Main)
{
    return Main.findChild<TMainTrayIcon*>(QStringLiteral("TrayIcon"), Qt::FindDirectChildrenOnly);
}

void TMainTrayIcon::SetIconVisible(bool Value)
{
    FIconVisible = Value;
    UpdateIcon();
}

void TMainTrayIcon::UpdateIcon()
{
    // With IconVisible off, hiding the window makes the icon appear and showing it removes the
    // icon again; with it on, the icon stays in both cases.
    FIcon->setVisible(FTrayAvailable && (FIconVisible || FHidden));
}

void TMainTrayIcon::HideMainForm()
{
    if (!FMain.isMinimized())
        FMain.showMinimized();
    if (!FTrayAvailable)
        return;
    // Set before the queued call that showMinimized may have caused gets to run; that call then
    // sees the window as hidden and does nothing. The icon is shown before the window goes, so
    // there is a way back.
    FHidden = true;
    UpdateIcon();
    FMain.hide();
}

void TMainTrayIcon::ShowMainForm()
{
    // Cleared first, so that UpdateIcon at the end leaves the icon only if IconVisible asks for
    // it.
    FHidden = false;
    FMain.showNormal();
    FMain.raise();
    FMain.activateWindow();
    UpdateIcon();
}

bool TMainTrayIcon::eventFilter(QObject* Watched, QEvent* Event)
{
    // The menu also reads right when the desktop shows it without asking first.
    if (Watched == &FMain &&
        (Event->type() == QEvent::Show || Event->type() == QEvent::Hide || Event->type() == QEvent::WindowStateChange))
        QMetaObject::invokeMethod(this, [this] { GuardedCall([this] { pmenuTrayIconPopup(); }); }, Qt::QueuedConnection);
    // Hiding the window inside its own state change confuses the window manager: the window
    // goes once the change is through.
    if (Watched == &FMain && Event->type() == QEvent::WindowStateChange && FMinimizeToTray && FTrayAvailable &&
        !FHidden && FMain.isMinimized())
        QMetaObject::invokeMethod(
            this,
            [this] {
                // Asked again because the window may have been restored, or already hidden,
                // between the event and this call.
                if (FMain.isMinimized() && !FHidden && FMinimizeToTray)
                    GuardedCall([this] { HideMainForm(); });
            },
            Qt::QueuedConnection);
    // The events are only observed; the window still handles them itself.
    return false;
}
