#include "browser/window/WendlarixProgram.h"

#include "RUV/RuvAppInstances.h"
#include "browser/window/Main.h"
#include "browser/window/MainTexts.h"
#include "platform/InstanceIpc.h"
#include "settings/DataModule.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QProxyStyle>
#include <QSocketNotifier>
#include <QStandardPaths>
#include <QUrl>
#include <QWebEngineProfile>

#include <csignal>
#include <sys/socket.h>
#include <unistd.h>

QStringList AbsoluteArguments(const QStringList& Args, const QString& Cwd)
{
    QStringList R;
    R.reserve(Args.size());
    const QDir Dir(Cwd);
    for (const QString& A : Args) {
        // "C:" or "x:" style single letters are no schemes here; "http:" and "file:" are.
        const bool HasScheme = QUrl(A).scheme().size() > 1;
        if (!A.isEmpty() && !HasScheme && QFileInfo(A).isRelative() && QFileInfo::exists(Dir.filePath(A)))
            R.append(QDir::cleanPath(Dir.absoluteFilePath(A)));
        else
            R.append(A);
    }
    return R;
}

namespace {

// Tool tips: shown after 1.5 s, again after 0.5 s when moving between items.
class THintStyle : public QProxyStyle {
public:
    int styleHint(StyleHint Hint, const QStyleOption* Option, const QWidget* Widget,
                  QStyleHintReturn* ReturnData) const override
    {
        if (Hint == SH_ToolTip_WakeUpDelay)
            return 1500;
        if (Hint == SH_ToolTip_FallAsleepDelay)
            return 500;
        return QProxyStyle::styleHint(Hint, Option, Widget, ReturnData);
    }
};

int TermPipe[2] = {-1, -1};

void TermHandler(int)
{
    const char C = 1;
    [[maybe_unused]] const ssize_t N = ::write(TermPipe[1], &C, 1);
}

// SIGTERM closes the main window as the user would, with every close-time save.
void InstallTerminationHandler(TformMain* Main)
{
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, TermPipe) != 0)
        return;
    auto* Notifier = new QSocketNotifier(TermPipe[0], QSocketNotifier::Read, Main);
    QObject::connect(Notifier, &QSocketNotifier::activated, Main, [Main, Notifier] {
        char C;
        [[maybe_unused]] const ssize_t N = ::read(TermPipe[0], &C, 1);
        Notifier->setEnabled(false);
        Main->Terminate();
    });
    struct sigaction Sa {};
    Sa.sa_handler = TermHandler;
    sigemptyset(&Sa.sa_mask);
    Sa.sa_flags = SA_RESTART;
    ::sigaction(SIGTERM, &Sa, nullptr);
}

// The system's program refused to run outside one platform family; on this one it always runs.
bool PlatformSupported()
{
    return true;
}

}  // namespace

#if defined(__SANITIZE_ADDRESS__)
// The web engine's own library keeps objects of its threads until the process ends; the leak
// check at exit reports them against it, and so are the font cache blocks it has fontconfig
// keep. Only these two libraries are exempt.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libQt6WebEngineCore.so\n"
           "leak:libfontconfig.so\n";
}
#endif

int WendlarixMain(int argc, char** argv)
{
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication App(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("Quendrel"));
    QCoreApplication::setApplicationName(MainTexts::ApplicationTitle);
    QGuiApplication::setApplicationDisplayName(MainTexts::ApplicationTitle);

    const QStringList Args = AbsoluteArguments(QCoreApplication::arguments().mid(1), QDir::currentPath());
    // Held for the life of the process: it tells later starts that this one runs.
    TNamedMutex Mutex(QStringLiteral("hWendlarix"));
    switch (SecondStart(Mutex, Args)) {
    case TSecondStart::HandedOff:
        return 0;
    case TSecondStart::Failed:
        return SecondStartFailedExitCode;
    case TSecondStart::Run:
        break;
    }
    if (!PlatformSupported())
        return 0;

    App.setStyle(new THintStyle);
    // Chooses the data folder; a cancelled choice ends the program here.
    TDataModule1 DataModule;
    DataModule.DataModuleCreate();
    // The engine keeps its cookies, cache and local storage inside the data folder too.
    QWebEngineProfile Profile(QStringLiteral("Wendlarix"));
    Profile.setPersistentStoragePath(DataModule.DataPath + QStringLiteral("QtWebEngine"));
    Profile.setCachePath(DataModule.DataPath + QStringLiteral("QtWebEngine/Cache"));
    int Result = 0;
    {
        TformMain Main(&Profile, Args);
        InstallTerminationHandler(&Main);
        Main.show();
        Result = App.exec();
    }
    return Result;
}
