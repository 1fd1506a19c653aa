#pragma once
// The system menu of the main window. Linux desktops give a window no system menu of its own
// and have no hidden application window behind the taskbar button, so the popup's items go into
// the menu that stands in for it: the tray icon's menu. The popup's actions are also put on the
// owner window itself, so their shortcuts work whichever menus are hidden; this keeps the
// shortcut that shows a hidden main menu again working.

#include <QAction>
#include <QList>
#include <QMenu>
#include <QObject>
#include <QPointer>
#include <QWidget>

class TSystemMenu : public QObject {
    Q_OBJECT
public:
    explicit TSystemMenu(QWidget* Owner);
    ~TSystemMenu() override;

    QMenu* PopupMenu() const { return FPopupMenu.data(); }
    // Each inserts the items again when the value changes.
    void SetPopupMenu(QMenu* Value);
    int Position() const { return FPosition; }
    void SetPosition(int Value);
    // The menu that stands in for the system menu (the tray icon's).
    QMenu* SystemMenu() const { return FSystemMenu.data(); }
    void SetSystemMenu(QMenu* Value);

    // Called once the owner has set the component up.
    void Loaded();
    // Inserts the popup's visible top-level items at Position + i (appended when Position is
    // negative or beyond the end), after taking out the ones inserted before.
    void UpdateSystemMenu();

private:
    void RemoveItems();
    QPointer<QWidget> FOwner;
    QPointer<QMenu> FPopupMenu;
    QPointer<QMenu> FSystemMenu;
    int FPosition = -1;
    bool FLoaded = false;
    QList<QPointer<QAction>> FInserted;
};
