#pragma once
// Acts on the modal dialog of class D once it is shown (the test then runs the command that
// opens it): Step drives the dialog and ends it. WhenMenuShown does the same for the pop-up
// menu that opens next.

#include <QApplication>
#include <QMenu>
#include <QTimer>

#include <functional>

template <class D>
void WhenShown(const std::function<void(D&)>& Step, int IntervalMs = 5)
{
    auto* Timer = new QTimer(qApp);
    QObject::connect(Timer, &QTimer::timeout, Timer, [Timer, Step] {
        auto* Dialog = qobject_cast<D*>(QApplication::activeModalWidget());
        if (!Dialog || !Dialog->isVisible())
            return;
        Timer->stop();
        Timer->deleteLater();
        Step(*Dialog);
    });
    Timer->start(IntervalMs);
}

inline void WhenMenuShown(const std::function<void(QMenu&)>& Step, int IntervalMs = 5)
{
    auto* Timer = new QTimer(qApp);
    QObject::connect(Timer, &QTimer::timeout, Timer, [Timer, Step] {
        auto* Menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!Menu || !Menu->isVisible())
            return;
        Timer->stop();
        Timer->deleteLater();
        Step(*Menu);
    });
    Timer->start(IntervalMs);
}
