#include "browser/window/MainTrayIcon.h"

#include "browser/window/Main.h"
#include "platform/AppException.h"

#include <QApplication>
#include <QEvent>
#include <QStyle>
#include <QSystemTrayIcon>

TMainTrayIcon::TMainTrayIcon(TformMain& Main)
    : QObject(&Main), FMain(Main), FTrayAvailable(QSystemTrayIcon::isSystemTrayAvailable())
{
    setObjectName(QStringLiteral("TrayIcon"));
    FIcon = new QSystemTrayIcon(this);
    QIcon Picture = Main.windowIcon();
    if (Picture.isNull())
        Picture = QApplication::windowIcon();
    // The notification area shows nothing for an empty icon.
    if (Picture.isNull())
        Picture = Main.style()->standardIcon(QStyle::SP_ComputerIcon);
    FIcon->setIcon(Picture);
    FIcon->setToolTip(Main.windowTitle());
    connect(FIcon, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason Reason) {
        if (Reason == QSystemTrayIcon::Trigger || Reason == QSystemTrayIcon::DoubleClick)
            GuardedCall([this] { FMain.CommandHandlers().Run(QStringLiteral("actionShowMainForm")); });
    });
    Main.installEventFilter(this);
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
    FIcon->setVisible(FTrayAvailable && (FIconVisible || FHidden));
}

void TMainTrayIcon::HideMainForm()
{
    if (!FMain.isMinimized())
        FMain.showMinimized();
    if (!FTrayAvailable)
        return;
    FHidden = true;
    UpdateIcon();
    FMain.hide();
}

void TMainTrayIcon::ShowMainForm()
{
    FHidden = false;
    FMain.showNormal();
    FMain.raise();
    FMain.activateWindow();
    UpdateIcon();
}

bool TMainTrayIcon::eventFilter(QObject* Watched, QEvent* Event)
{
    // Hiding the window inside its own state change confuses the window manager: the window
    // goes once the change is through.
    if (Watched == &FMain && Event->type() == QEvent::WindowStateChange && FMinimizeToTray && FTrayAvailable &&
        !FHidden && FMain.isMinimized())
        QMetaObject::invokeMethod(
            this,
            [this] {
                if (FMain.isMinimized() && !FHidden && FMinimizeToTray)
                    GuardedCall([this] { HideMainForm(); });
            },
            Qt::QueuedConnection);
    return false;
}
