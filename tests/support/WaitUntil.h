#pragma once
// Runs the event loop until Cond holds or Ms milliseconds pass; answers whether Cond held. The
// default is long because the page and program tests start processes under the sanitizers.

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

#include <functional>

inline bool WaitUntil(const std::function<bool()>& Cond, int Ms = 60000)
{
    QElapsedTimer T;
    T.start();
    while (!Cond()) {
        if (T.elapsed() > Ms)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(1);
    }
    return true;
}
