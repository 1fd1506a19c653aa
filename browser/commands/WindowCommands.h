#pragma once
// The focus and window commands and the window's application events: opening the link under
// the pointer in a new page, moving the keyboard focus to the address box, the search box or the
// side bar, ending the program, hiding the window into the notification area and bringing it
// back; on activation the page keeps the focus, and hints of menus and controls go to the status
// bar. One per window, a child of the window (Of finds it).

#include <QObject>

class TCommandHandlers;
class TformMain;

class TMainWindowCommands : public QObject {
    Q_OBJECT
public:
    explicit TMainWindowCommands(TformMain& Main);
    static TMainWindowCommands* Of(TformMain& Main);

    // Shift-clicks the page under the pointer, so a link there opens in a new page; the page set's
    // new-window flag is cleared first and set when the page asks for the window.
    void actionOpenNewBrowserExecute();
    void actionFocusAddressBarExecute();
    void actionFocusSearchBarExecute();
    void actionFocusSideBarExecute();
    void actionExitExecute();
    // Into the window's notification-area icon when the desktop has one, else minimised; also
    // the handler of actionToTaskTray.
    void actionMinimizeMainFormExecute();
    void actionShowMainFormExecute();

    void ApplicationActivate();
    // The hint of the control or menu item under the pointer for the status bar's hint panel.
    void ApplicationHint(const QString& Hint);

protected:
    bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
    void FocusControl(const QString& Name);
    TformMain& FMain;
};

void RegisterWindowCommands(TCommandHandlers& Table, TformMain& Main);
