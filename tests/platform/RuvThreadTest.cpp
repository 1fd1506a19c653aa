/*
 * Runs a thread whose OnTerminate handler throws, and pumps the main thread's events until the
 * thread object is gone. The exception must reach the application's handler exactly once and must
 * not prevent the deletion.
 */
#include "platform/AppException.h"
#include "platform/RuvThread.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QPointer>
#include <QScopeGuard>
#include <gtest/gtest.h>

namespace {

class TQuickThread : public TThread {
protected:
    void Execute() override {}
};

TEST(RuvThread, RaisingTerminateHandlerReachesTheApplicationAndTheThreadIsStillFreed)
{
    std::vector<QString> Reported;
    const TExceptionEvent Old = SetApplicationOnException([&](const std::exception& E) {
        Reported.push_back(static_cast<const Exception&>(E).Message());
    });
    const auto Restore = qScopeGuard([&] { SetApplicationOnException(Old); });
    // QPointer becomes null once the object is destroyed, which ends the wait below before its
    // ten-second limit.
    QPointer<TThread> T = new TQuickThread;
    T->OnTerminate = [](TThread*) { throw Exception(QStringLiteral("handler failed")); };
    T->Resume();
    QElapsedTimer Timer;
    Timer.start();
    while (T && Timer.elapsed() < 10000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        // With no event loop running, processEvents leaves deferred deletes pending, so they are
        // sent explicitly.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    EXPECT_TRUE(T.isNull());
    EXPECT_EQ(Reported, std::vector<QString>{QStringLiteral("handler failed")});
}

}  // namespace
