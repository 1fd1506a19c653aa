/*
 * Adds the window's panels to the bar and decides which text and progress reach them. Status texts
 * and messages share the hint panel, and a countdown driven by Tick decides whether a status text
 * may replace what is there.
 */
#include "browser/frame/MainStatusBar.h"

#include "browser/window/MainServices.h"

#include <cmath>

TMainStatusBar::TMainStatusBar(QWidget* Parent) : TRuvStatusBar(Parent)
{
    setObjectName(QStringLiteral("stbarMain"));
    for (int I = 0; I < MainStatusPanelCount; ++I)
        Panels().Add();
    Panels().Items(spHint)->SetSpring(true);
}

void TMainStatusBar::SetHintText(const QString& Text)
{
    FStatusText = Text;
    Panels().Items(spHint)->SetText(Text);
}

void TMainStatusBar::ShowStatusText(const QString& Text)
{
    if (MessageShown() || FStatusText == Text)
        return;
    SetHintText(Text);
}

void TMainStatusBar::ShowMessage(const QString& Text, int Seconds)
{
    SetHintText(Text);
    FMessageTicks = Seconds;
}

void TMainStatusBar::Tick()
{
    // Running out clears nothing: the message stays readable until the next differing status text
    // replaces it.
    if (FMessageTicks > 0)
        --FMessageTicks;
}

void TMainStatusBar::ShowProgress(int Progress)
{
    const int Max = 100;
    if (Max == FProgressMax && Progress == FProgressPosition)
        return;
    // FProgressMax is 0 until the first step, so this test avoids a division by zero and lets that
    // step through, even one of 0 percent.
    if (FProgressMax > 0 &&
        std::lround(double(FProgressPosition) / FProgressMax * 100) == std::lround(double(Progress) / Max * 100))
        return;
    FProgressMax = Max;
    if (Progress < Max) {
        FProgressText.clear();
        FProgressPosition = Progress;
    } else {
        FProgressPosition = 0;
        FProgressText = QStringLiteral("完了");
    }
    Panels().Items(spProgress)->SetText(FProgressText);
    // The gauge is drawn from the position, which changes without the text.
    LayoutPanels();
    InvalidatePanel(Panels().Items(spProgress));
}

void TMainStatusBar::ShowProgressDone()
{
    FProgressPosition = 0;
    FProgressText = QStringLiteral("完了");
    Panels().Items(spProgress)->SetText(FProgressText);
    update();
}
