// One place for exceptions that reach an event handler (a paint, a timer, a slot, a callback of
// the web engine): they are logged and, in the programs, shown in a message box, and never leave
// the event loop. Code that catches such an exception calls ApplicationHandleException; a program
// or a test replaces what happens with SetApplicationOnException.
#pragma once

#include <exception>
#include <functional>

using TExceptionEvent = std::function<void(const std::exception& E)>;

// Hands E to the current handler; without one it is logged with qWarning (class name and message
// for the program's own exceptions).
void ApplicationHandleException(const std::exception& E);

// Replaces the handler and returns the previous one (an empty function restores the logging).
TExceptionEvent SetApplicationOnException(TExceptionEvent Handler);

// The handler of the programs: logs E as the default does, then shows its message in a modal
// error box (critical icon, OK, captioned with the application's display name) over the active
// window. While one box is open a further exception is only logged, so a handler that fails on
// every paint cannot stack boxes; without a QApplication (no display) it only logs. It never
// raises: the program goes on after the user has read the message.
void ShowExceptionBox(const std::exception& E);
// Makes ShowExceptionBox the application's handler; each program calls it once at start.
void InstallApplicationErrorBox();

// Hands an exception of no std::exception class to ApplicationHandleException, as a
// std::runtime_error saying so.
void ApplicationHandleUnknownException();

// Runs Fn, the body of an event handler: what it raises goes to ApplicationHandleException,
// exceptions of any other class than std::exception's too.
template <class F>
void GuardedCall(F&& Fn)
{
    try {
        Fn();
    } catch (const std::exception& E) {
        ApplicationHandleException(E);
    } catch (...) {
        ApplicationHandleUnknownException();
    }
}
