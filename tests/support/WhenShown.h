#pragma once
// Acts on the modal dialog of class D once it is shown (the test then runs the command that
// opens it): Step drives the dialog and ends it. WhenMenuShown does the same for the pop-up
// menu that opens next.

#include <QApplication>
#include <QMenu>
#include <QTimer>

#include <functional>

// Runs Step on what Find answers once that is shown; polled every IntervalMs.
template <class W>
void WhenVisible(const std::function<W*()>& Find, const std::function<void(W&)>& Step, int IntervalMs)
{
    auto* Timer = new QTimer(qApp);
    QObject::connect(Timer, &QTimer::timeout, Timer, [Timer, Find, Step] {
        W* Shown = Find();
        if (!Shown || !Shown->isVisible())
            return;
        Timer->stop();
        Timer->deleteLater();
        Step(*Shown);
    });
    Timer->start(IntervalMs);
}

template <class D>
void WhenShown(const std::function<void(D&)>& Step, int IntervalMs = 5)
{
    WhenVisible<D>([] { return qobject_cast<D*>(QApplication::activeModalWidget()); }, Step, IntervalMs);
}

inline void WhenMenuShown(const std::function<void(QMenu&)>& Step, int IntervalMs = 5)
{
    WhenVisible<QMenu>([] { return qobject_cast<QMenu*>(QApplication::activePopupWidget()); }, Step, IntervalMs);
}
