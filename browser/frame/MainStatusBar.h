#pragma once
// The main window's status bar: the project's own panel bar with the window's fifteen panels
// (TMainStatusPanel order). Panel spHint shows a page's status text, or a message that holds it
// for a number of housekeeping seconds; panel spProgress the load progress of the active page.

#include "controls/RuvStatusBar.h"

#include <QString>

class TMainStatusBar : public TRuvStatusBar {
    Q_OBJECT
public:
    explicit TMainStatusBar(QWidget* Parent = nullptr);

    // The hint panel's text.
    QString StatusText() const { return FStatusText; }
    // A page's status text; ignored while a message holds the panel.
    void ShowStatusText(const QString& Text);
    // Shows Text for Seconds housekeeping ticks, over any status text.
    void ShowMessage(const QString& Text, int Seconds);
    // Ticks a message still holds the panel for.
    int MessageTicks() const { return FMessageTicks; }
    bool MessageShown() const { return FMessageTicks > 0; }
    // One second of the housekeeping timer.
    void Tick();

    // The progress gauge: Position of Max, and its text ("完了" when the load is complete).
    int ProgressPosition() const { return FProgressPosition; }
    int ProgressMax() const { return FProgressMax; }
    QString ProgressText() const { return FProgressText; }
    // A page's load progress in percent; steps that do not change the shown percentage are
    // dropped.
    void ShowProgress(int Progress);
    void ShowProgressDone();

private:
    void SetHintText(const QString& Text);
    QString FStatusText;
    int FMessageTicks = 0;
    int FProgressPosition = 0;
    int FProgressMax = 0;
    QString FProgressText;
};
