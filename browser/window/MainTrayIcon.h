#pragma once
// The window's icon in the desktop's notification area. It is shown while the window is hidden
// there, and all the time with IconVisible (General/ShowTaskTrayIcon). With MinimizeToTray
// (General/MinimizeToTray) minimizing the window hides it into the icon; a click on the icon
// brings the window back. Without a notification area the window is never hidden, only
// minimized, so it cannot get lost. One per window, a child of the window (Of finds it).

#include <QObject>

class QSystemTrayIcon;
class TformMain;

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
    // Whether the desktop offers a notification area (tests decide).
    bool TrayAvailable() const { return FTrayAvailable; }
    void SetTrayAvailable(bool Available) { FTrayAvailable = Available; }

protected:
    bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
    void UpdateIcon();

    TformMain& FMain;
    // A child of this object.
    QSystemTrayIcon* FIcon = nullptr;
    bool FTrayAvailable;
    bool FMinimizeToTray = false;
    bool FIconVisible = false;
    bool FHidden = false;
};
