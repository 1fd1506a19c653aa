// The application's handler of exceptions that reach an event handler: the installed handler
// gets each exception, the previous one comes back for restoring, and without one the class
// name and message are logged.
#include "platform/AppException.h"
#include "platform/SysUtils.h"

#include <gtest/gtest.h>

#include <QScopeGuard>
#include <QStringList>

#include <stdexcept>

namespace {

QStringList Logged;

void CollectWarnings(QtMsgType Type, const QMessageLogContext&, const QString& Text)
{
    if (Type == QtWarningMsg)
        Logged << Text;
}

}  // namespace

TEST(AppException, HandlerGetsTheExceptionAndThePreviousOneComesBack)
{
    QStringList Outer, Inner;
    const TExceptionEvent Before =
        SetApplicationOnException([&](const std::exception& E) { Outer << QString::fromUtf8(E.what()); });
    const auto RestoreBefore = qScopeGuard([&] { SetApplicationOnException(Before); });
    ApplicationHandleException(Exception(QStringLiteral("one")));
    {
        const auto RestoreOuterHandler = qScopeGuard(
            [Old = SetApplicationOnException([&](const std::exception& E) { Inner << QString::fromUtf8(E.what()); })] {
                SetApplicationOnException(Old);
            });
        ApplicationHandleException(std::runtime_error("two"));
    }
    ApplicationHandleException(EListError(QStringLiteral("three")));
    EXPECT_EQ(Outer, (QStringList{"one", "three"}));
    EXPECT_EQ(Inner, (QStringList{"two"}));
}

TEST(AppException, WithoutAHandlerTheExceptionIsLogged)
{
    const TExceptionEvent Before = SetApplicationOnException(nullptr);
    Logged.clear();
    const QtMessageHandler OldLog = qInstallMessageHandler(CollectWarnings);
    const auto Restore = qScopeGuard([&] {
        qInstallMessageHandler(OldLog);
        SetApplicationOnException(Before);
    });
    ApplicationHandleException(EListError(QStringLiteral("List index out of bounds (9)")));
    ApplicationHandleException(std::runtime_error("plain"));
    EXPECT_EQ(Logged, (QStringList{"EListError List index out of bounds (9)", "plain"}));
}
