#include "converter/TraskletMain.h"

#include "converter/BatchMode.h"
#include "converter/DovetraskOptions.h"
#include "converter/MainForm.h"
#include "converter/PluginReader.h"

#include "platform/AppException.h"
#include "platform/QtTranslations.h"
#include "RUV/RuvPaths.h"

#include <QApplication>
#include <QLocale>
#include <QScopeGuard>
#include <QTextStream>

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

using namespace Trasklet;

namespace {

void PrintUsageToStderr(const char* Why)
{
    std::fprintf(stderr, "trasklet: %s\n\n%s", Why, HelpText().toUtf8().constData());
    std::fflush(stderr);
}

// Whether the platform the window would open on has a display to connect to. Only the display
// kinds that need one are judged; a platform such as offscreen needs none.
bool DisplayConfigured(int argc, char** argv)
{
    QString Platform = qEnvironmentVariable("QT_QPA_PLATFORM");
    for (int I = 1; I + 1 < argc; ++I)
        if (std::strcmp(argv[I], "-platform") == 0)
            Platform = QString::fromLocal8Bit(argv[I + 1]);
    const bool NeedsDisplay = Platform.isEmpty() || Platform.contains(QLatin1String("xcb"))
        || Platform.contains(QLatin1String("wayland"));
    return !NeedsDisplay || !qEnvironmentVariableIsEmpty("DISPLAY")
        || !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
}

QtMessageHandler PreviousMessageHandler = nullptr;

// While the application object connects to the display: a display that is named but cannot be
// reached ends Qt with a fatal message, which becomes the usage and exit status 2 instead of an
// abort.
void StartMessageHandler(QtMsgType Type, const QMessageLogContext& Context, const QString& Message)
{
    if (Type != QtFatalMsg) {
        PreviousMessageHandler(Type, Context, Message);
        return;
    }
    std::fprintf(stderr, "%s\n", Message.toLocal8Bit().constData());
    PrintUsageToStderr("the window cannot be opened without a display");
    std::_Exit(2);
}

int RunReader(int argc, char** argv, const QStringList& Args)
{
    // Only the answer goes to the real standard output; what the plug-in prints goes to stderr.
    std::fflush(stdout);
    const int AnswerFd = ::fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 3);
    if (AnswerFd < 0 || ::dup2(STDERR_FILENO, STDOUT_FILENO) < 0)
        return 1;
    // Image formats (ICO) come as Qt plug-ins, which need an application object.
    QCoreApplication App(argc, argv);
    return RunPluginReader(Args[1], Args.size() > 2, AnswerFd);
}

int RunHidden(int argc, char** argv)
{
    QCoreApplication App(argc, argv);
    SetPluginReaderProgram(QCoreApplication::applicationFilePath());
    QTextStream Err(stderr);
    try {
        const TCommandLine Line = ParseCommandLine(App.arguments().mid(1));
        return ExitStatusOf(RunHiddenBatch(Line, GetExePath(), DovetraskOptionsFileName(), Err));
    } catch (const std::exception& E) {
        Err << QStringLiteral("trasklet: ") << QString::fromUtf8(E.what()) << Qt::endl;
    } catch (...) {
        Err << QStringLiteral("trasklet: unexpected error") << Qt::endl;
    }
    return 1;
}

int RunWindow(int argc, char** argv)
{
    PreviousMessageHandler = qInstallMessageHandler(StartMessageHandler);
    QApplication App(argc, argv);
    qInstallMessageHandler(PreviousMessageHandler);
    // Qt's own texts (the Cancel button, the line edits' menu) in the window's language.
    InstallQtTranslation(QLocale(QLocale::Japanese, QLocale::Japan), QStringLiteral("qtbase"));
    SetPluginReaderProgram(QCoreApplication::applicationFilePath());
    TformMain Form(DovetraskOptionsFileName(), GetExePath() + QStringLiteral("plugin/"), GetExePath());
    const TExceptionEvent Previous = InstallApplicationErrorHandler(Form);
    const auto Restore = qScopeGuard([&] { SetApplicationOnException(Previous); });
    if (const std::optional<int> Status = Form.ProcessCommandLine(App.arguments().mid(1)))
        return *Status;
    Form.show();
    return App.exec();
}

}  // namespace

int TraskletMain(int argc, char** argv)
{
    QStringList Args;
    for (int I = 1; I < argc; ++I)
        Args.append(QString::fromLocal8Bit(argv[I]));
    switch (StartKindOf(Args)) {
    case TStartKind::ReadPlugin: return RunReader(argc, argv, Args);
    case TStartKind::Help: std::fputs(HelpText().toUtf8().constData(), stdout); return 0;
    case TStartKind::Version: std::printf("%s\n", VersionText().toUtf8().constData()); return 0;
    case TStartKind::Hidden: return RunHidden(argc, argv);
    case TStartKind::Window: break;
    }
    if (!DisplayConfigured(argc, argv)) {
        PrintUsageToStderr("the window cannot be opened without a display");
        return 2;
    }
    try {
        return RunWindow(argc, argv);
    } catch (const std::exception& E) {
        std::fprintf(stderr, "trasklet: %s\n", E.what());
    } catch (...) {
        std::fputs("trasklet: unexpected error\n", stderr);
    }
    return 1;
}
