#pragma once
// The window's icon in the desktop's notification area. It is shown while the window is hidden
// there, and all the time with IconVisible (General/ShowTaskTrayIcon). With MinimizeToTray
// (General/MinimizeToTray) minimizing the window hides it into the icon; a click on the icon
// brings the window back. Without a notification area the window is never hidden, only
// minimized, so it cannot get lost. One per window, a child of the window (Of finds it).
//
// The icon's menu pmenuTrayIcon starts with pitemWindowState, which minimizes the window while
// it is shown and shows it while it is hidden or minimized; the window's system-menu items
// follow it (the desktop gives the window no system menu of its own).

#include <QAction>
#include <QObject>
#include <QPointer>

class QMenu;
class QSystemTrayIcon;
class TformMain;

// Makes the program's own picture (Wendlarix.png of the shipped defaults) the icon of every
// window of the application, unless one is set already.
void UseProgramIcon();

class TMainTrayIcon : public QObject {
    Q_OBJECT
public:
    explicit TMainTrayIcon(TformMain& Main);
    static TMainTrayIcon* Of(const TformMain& Main);

    bool MinimizeToTray() const { return FMinimizeToTray; }
    void SetMinimizeToTray(bool Value) { FMinimizeToTray = Value; }
    bool IconVisible() const { return FIconVisible; }
    void SetIconVisible(bool Value);

    // Minimizes the window and hides it into the icon (only minimizes it without a
    // notification area).
    void HideMainForm();
    // The window restored, shown and in front; the icon stays only with IconVisible.
    void ShowMainForm();
    // Whether the window is hidden into the icon.
    bool MainFormHidden() const { return FHidden; }

    QSystemTrayIcon* Icon() const { return FIcon; }
    QMenu* TrayMenu() const { return pmenuTrayIcon; }
    QAction* WindowStateItem() const { return pitemWindowState; }
    // The command pitemWindowState runs now.
    QAction* WindowStateAction() const { return FWindowStateAction.data(); }
    // Before the menu opens: pitemWindowState takes actionMinimizeMainForm while the window is
    // visible and not minimized, else actionShowMainForm.
    void pmenuTrayIconPopup();
    // A click on the icon.
    void TrayIconClick();

    // Whether the desktop offers a notification area (tests decide).
    bool TrayAvailable() const { return FTrayAvailable; }
    void SetTrayAvailable(bool Available) { FTrayAvailable = Available; }

protected:
    bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
    void UpdateIcon();
    void CreateTrayMenu();
    // pitemWindowState shows Action's text, hint and state and runs it when chosen.
    void BindWindowStateItem(QAction* Action);

    TformMain& FMain;
    // A child of this object.
    QSystemTrayIcon* FIcon = nullptr;
    // The menu is a child of the window (a menu needs a widget parent), the item of the menu.
    QMenu* pmenuTrayIcon = nullptr;
    QAction* pitemWindowState = nullptr;
    QPointer<QAction> FWindowStateAction;
    bool FTrayAvailable;
    bool FMinimizeToTray = false;
    bool FIconVisible = false;
    bool FHidden = false;
};
