#pragma once
// Runs the window's toolbar customizer as the command does (modally), with Drive acting on the
// dialog once it is up; Drive ends the dialog.

#include "browser/frame/MainToolbars.h"
#include "browser/window/Main.h"
#include "controls/uToolbarCustomizer.h"

#include <QApplication>
#include <QTimer>
#include <functional>

inline void RunCustomizer(TformMain& Main, const std::function<void(TformToolbarCustomizer*)>& Drive)
{
    auto* Poll = new QTimer(&Main);
    QObject::connect(Poll, &QTimer::timeout, &Main, [Poll, Drive] {
        auto* D = qobject_cast<TformToolbarCustomizer*>(QApplication::activeModalWidget());
        if (!D)
            return;
        Poll->stop();
        Poll->deleteLater();
        Drive(D);
    });
    Poll->start(10);
    Main.Toolbars().actionToolbarSetupExecute();
}
