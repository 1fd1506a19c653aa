// The application's handler of exceptions that reach an event handler: the installed handler
// gets each exception, the previous one comes back for restoring, and without one the class
// name and message are logged.
#include "platform/AppException.h"
#include "platform/SysUtils.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QMessageBox>
#include <QScopeGuard>
#include <QStringList>
#include <QTimer>
#include <QWidget>

#include <functional>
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

// The programs' handler: the message goes to the log and into one modal error box captioned with
// the program's name over the active window; an exception raised while that box is open is only
// logged; once the user closes the box the code after the catching handler runs on.
TEST(AppException, ErrorBoxShowsTheMessageOnceAndTheProgramGoesOn)
{
    const TExceptionEvent Before = SetApplicationOnException(nullptr);
    InstallApplicationErrorBox();
    Logged.clear();
    const QtMessageHandler OldLog = qInstallMessageHandler(CollectWarnings);
    const QString OldName = QGuiApplication::applicationDisplayName();
    QGuiApplication::setApplicationDisplayName(QStringLiteral("Wendlarix"));
    const auto Restore = qScopeGuard([&] {
        qInstallMessageHandler(OldLog);
        SetApplicationOnException(Before);
        QGuiApplication::setApplicationDisplayName(OldName);
    });
    QWidget Window;
    Window.show();
    Window.activateWindow();
    QApplication::setActiveWindow(&Window);

    struct TSeen {
        QString Text, Caption;
        QMessageBox::Icon Icon = QMessageBox::NoIcon;
        QWidget* Parent = nullptr;
        int Boxes = 0;
    } Seen;
    // Runs inside the box's own event loop: looks at the box, raises a second exception while it
    // is open, then closes it as the user would.
    QTimer Look;
    QObject::connect(&Look, &QTimer::timeout, [&] {
        QMessageBox* Box = nullptr;
        for (QWidget* W : QApplication::topLevelWidgets())
            if (auto* B = qobject_cast<QMessageBox*>(W); B && B->isVisible()) {
                Box = B;
                ++Seen.Boxes;
            }
        if (!Box)
            return;
        Look.stop();
        Seen.Text = Box->text();
        Seen.Caption = Box->windowTitle();
        Seen.Icon = Box->icon();
        Seen.Parent = Box->parentWidget();
        GuardedCall([] { throw std::runtime_error("while the box is open"); });
        for (QWidget* W : QApplication::topLevelWidgets())
            if (qobject_cast<QMessageBox*>(W) && W->isVisible() && W != Box)
                ++Seen.Boxes;
        Box->accept();
    });
    Look.start(0);
    bool After = false;
    GuardedCall([] { throw EListError(QStringLiteral("テーマを読めません")); });
    After = true;
    EXPECT_TRUE(After);
    EXPECT_EQ(Seen.Boxes, 1);
    EXPECT_EQ(Seen.Text, QStringLiteral("テーマを読めません"));
    EXPECT_EQ(Seen.Caption, QStringLiteral("Wendlarix"));
    EXPECT_EQ(Seen.Icon, QMessageBox::Critical);
    EXPECT_EQ(Seen.Parent, &Window);
    // (The platform plug-in may log its own warnings around the box.)
    const qsizetype First = Logged.indexOf(QStringLiteral("EListError テーマを読めません"));
    const qsizetype Second = Logged.indexOf(QStringLiteral("while the box is open"));
    EXPECT_TRUE(First >= 0 && Second > First) << Logged.join(u'|').toStdString();
    EXPECT_EQ(Logged.filter(QStringLiteral("テーマを読めません")).size(), 1);
    // The box is gone with the handler's return.
    for (QWidget* W : QApplication::topLevelWidgets())
        EXPECT_EQ(qobject_cast<QMessageBox*>(W), nullptr);
}

// The guard of event handlers: whatever the body raises reaches the application's handler once,
// exceptions of no std::exception class as a runtime_error that says so, and the code after the
// guard runs on; a body that raises nothing leaves the handler alone.
TEST(AppException, GuardedCallHandsEveryKindOfExceptionToTheHandler)
{
    struct TCase {
        const char* Name;
        std::function<void()> Body;
        QStringList Expected;
    };
    struct TNoStdClass {};
    const TCase Cases[] = {
        {"nothing", [] {}, {}},
        {"program's own", [] { throw EListError(QStringLiteral("List index out of bounds (3)")); },
         {QStringLiteral("List index out of bounds (3)")}},
        {"std::exception", [] { throw std::runtime_error("plain"); }, {QStringLiteral("plain")}},
        {"an int", [] { throw 42; }, {QStringLiteral("unknown exception in an event handler")}},
        {"a class of its own", [] { throw TNoStdClass(); },
         {QStringLiteral("unknown exception in an event handler")}},
    };
    for (const TCase& C : Cases) {
        QStringList Seen;
        const TExceptionEvent Before = SetApplicationOnException([&](const std::exception& E) {
            auto* Own = dynamic_cast<const Exception*>(&E);
            Seen << (Own ? Own->Message() : QString::fromUtf8(E.what()));
        });
        const auto Restore = qScopeGuard([&] { SetApplicationOnException(Before); });
        bool After = false;
        GuardedCall(C.Body);
        After = true;
        EXPECT_TRUE(After) << C.Name;
        EXPECT_EQ(Seen, C.Expected) << C.Name;
    }
}
