#include "platform/RuvThread.h"

#include "platform/AppException.h"

#include <QScopeGuard>
#include <QtGlobal>

namespace {
std::atomic<bool> GApplicationTerminated{false};
}

TThread::TThread()
{
    // Delivered through the event loop of the thread this object lives on (the main thread).
    connect(this, &QThread::finished, this, &TThread::DoTerminate, Qt::QueuedConnection);
}

TThread::~TThread()
{
    // A thread deleted by its owner while still running is asked to stop first; a started
    // thread is always joined, so the worker has left its last line before the memory goes.
    if (isRunning())
        Terminate();
    if (!Suspended())
        wait();
}

void TThread::Resume()
{
    if (FStarted.exchange(true))
        throw EThread(QStringLiteral("Thread already started"));
    start();
}

void TThread::Terminate()
{
    requestInterruption();
    TerminateRequested();
}

QString TThread::FatalException() const
{
    return Finished() ? FFatal : QString();
}

bool TThread::ApplicationTerminated()
{
    return GApplicationTerminated.load();
}

void TThread::SetApplicationTerminated(bool Value)
{
    GApplicationTerminated.store(Value);
}

void TThread::run()
{
    try {
        Execute();
    } catch (const Exception& E) {
        FFatal = E.Message();
    } catch (const std::exception& E) {
        FFatal = QString::fromUtf8(E.what());
    } catch (...) {
        FFatal = QStringLiteral("unknown exception");
    }
    FFinished.store(true);
}

void TThread::DoTerminate()
{
    // The handler may raise; the thread is still released.
    const auto Release = qScopeGuard([this] {
        if (FreeOnTerminate)
            deleteLater();
    });
    // Nothing may leave a slot of the event loop by an exception.
    try {
        if (OnTerminate)
            OnTerminate(this);
    } catch (const std::exception& E) {
        ApplicationHandleException(E);
    }
}
