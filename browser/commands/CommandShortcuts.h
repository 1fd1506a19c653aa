#pragma once
// Who gets a key that is both a command's shortcut and an editing key. While a text box of the
// window has the focus, the box keeps its editing keys (word moves, undo, Escape and the other
// standard editing keys); while the page has the focus, a command's shortcut wins over the
// page's own use of the key. The side buttons of the mouse run the commands the mouse options
// give them.

#include <QObject>
#include <functional>

class QAction;
class QKeyEvent;
class QWidget;

class TCommandShortcutFilter : public QObject {
    Q_OBJECT
public:
    // Commands answers the command whose shortcut a key press is (absent for none); SideButton
    // the command of the back (false) or forward (true) side button.
    TCommandShortcutFilter(QWidget& Window, std::function<QAction*(const QKeyEvent&)> Commands,
                           std::function<QAction*(bool Forward)> SideButton);
    ~TCommandShortcutFilter() override;

    // Whether a text box keeps Key when it has the focus.
    static bool IsEditingKey(const QKeyEvent& Key);
    // Whether Widget shows the page (the web view or one of its inner widgets).
    static bool IsPageWidget(const QWidget* Widget);
    static bool IsTextBox(const QWidget* Widget);

    bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
    QWidget& FWindow;
    std::function<QAction*(const QKeyEvent&)> FCommands;
    std::function<QAction*(bool Forward)> FSideButton;
};
