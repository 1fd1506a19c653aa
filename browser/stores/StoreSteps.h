#pragma once
// One loader or save of the main window's life cycle run on its own: what it raises is logged
// and the next step runs, so one damaged file neither stops the window from coming up nor keeps
// the others unsaved.

#include "platform/SysUtils.h"

#include <QLoggingCategory>
#include <QString>
#include <exception>

Q_DECLARE_LOGGING_CATEGORY(lcMain)
// The marks of the start (off unless switched on, e.g. QT_LOGGING_RULES=wendlarix.start.info=true):
// each names a step with the monotonic clock in milliseconds, the clock bench/startup.py reads.
Q_DECLARE_LOGGING_CATEGORY(lcStart)

void MarkStartStep(const char* What);

inline QString StoreErrorMessage(const std::exception& E)
{
    if (auto* Ex = dynamic_cast<const Exception*>(&E))
        return Ex->Message();
    return QString::fromUtf8(E.what());
}

template <class F>
bool RunStoreStep(const QString& What, F&& Fn)
{
    try {
        Fn();
        return true;
    } catch (const std::exception& E) {
        qCWarning(lcMain).noquote() << What << ":" << StoreErrorMessage(E);
    } catch (...) {
        qCWarning(lcMain).noquote() << What << ": unknown error";
    }
    return false;
}
