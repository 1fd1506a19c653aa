/*
 * Routes exceptions caught in event handlers to one replaceable handler, or to the log while none
 * is set. Exceptions of unknown type are first wrapped in a standard one, so a handler sees a
 * single base class. The error box is one such handler; it logs before showing anything, so the
 * message is kept even when no box can open.
 */
#include "platform/AppException.h"

#include "platform/SysUtils.h"

#include <QApplication>
#include <QDebug>
#include <QMessageBox>
#include <QPointer>
#include <QScopedValueRollback>

#include <stdexcept>
#include <utility>

namespace {

TExceptionEvent& CurrentHandler()
{
    // Empty until a handler is set, and built on first use, so it also works during static
    // initialization.
    static TExceptionEvent Handler;
    return Handler;
}

void LogException(const std::exception& E)
{
    if (auto* Ex = dynamic_cast<const Exception*>(&E))
        qWarning().noquote() << Ex->ClassName() << Ex->Message();
    else
        qWarning().noquote() << E.what();
}

QString MessageOf(const std::exception& E)
{
    if (auto* Ex = dynamic_cast<const Exception*>(&E))
        return Ex->Message();
    return QString::fromUtf8(E.what());
}

// Set while an error box is open.
bool BoxShown = false;

} // namespace

void ApplicationHandleException(const std::exception& E)
{
    if (const TExceptionEvent& Handler = CurrentHandler()) {
        Handler(E);
        return;
    }
    LogException(E);
}

void ApplicationHandleUnknownException()
{
    ApplicationHandleException(std::runtime_error("unknown exception in an event handler"));
}

void ShowExceptionBox(const std::exception& E)
{
    LogException(E);
    if (BoxShown || !qobject_cast<QApplication*>(QCoreApplication::instance()))
        return;
    // exec runs a nested event loop in which handlers can fail again; the flag turns those calls
    // away and is reset on every way out.
    const QScopedValueRollback<bool> Shown(BoxShown, true);
    try {
        // On the heap: the window it stands over may go while the box is open, and takes it along.
        QPointer<QMessageBox> Box = new QMessageBox(QMessageBox::Critical, QGuiApplication::applicationDisplayName(),
                                                    MessageOf(E), QMessageBox::Ok, QApplication::activeWindow());
        Box->setObjectName(QStringLiteral("ApplicationErrorBox"));
        Box->exec();
        // If the parent window destroyed the box meanwhile, the QPointer is null and this delete
        // does nothing.
        delete Box.data();
    } catch (const std::exception& Inner) {
        LogException(Inner);
    } catch (...) {
        qWarning("error box: unknown exception");
    }
}

void InstallApplicationErrorBox()
{
    SetApplicationOnException(ShowExceptionBox);
}

TExceptionEvent SetApplicationOnException(TExceptionEvent Handler)
{
    return std::exchange(CurrentHandler(), std::move(Handler));
}
