#include "browser/window/WendlarixProgram.h"
#include "browser/window/ProgramVersion.h"
#include "browser/automation/AutomationServer.h"

#include "Common/XMLTrees.h"
#include "RUV/RuvAppInstances.h"
#include "RUV/RuvArgumentSpool.h"
#include "browser/pages/IECache.h"
#include "browser/stores/StoreSteps.h"
#include "browser/window/AppTranslations.h"
#include "browser/window/Main.h"
#include "browser/window/MainTexts.h"
#include "browser/window/PrivacyCleanup.h"
#include "browser/window/ProgramEnd.h"
#include "controls/CaptionText.h"
#include "platform/AppException.h"
#include "platform/InstanceIpc.h"
#include "platform/KeptUntilExit.h"
#include "browser/window/MainTrayIcon.h"
#include "settings/DataModule.h"

#include <QApplication>
#include <QEvent>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMessageBox>
#include <QMetaEnum>
#include <QProxyStyle>
#include <QScopeGuard>
#include <QSocketNotifier>
#include <QStandardPaths>
#include <QTimer>
#include <QElapsedTimer>
#include <QUrl>
#include <QWebEngineProfile>
#include <QWebEngineUrlRequestInterceptor>
#include <QPointer>
#include <atomic>
#include <utility>

#include <csignal>
#include <cstdio>
#include <cstdlib>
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

TWendlarixCommandLine ParseWendlarixCommandLine(const QStringList& Args)
{
    TWendlarixCommandLine R;
    bool OptionsEnded = false;
    for (const QString& A : Args) {
        if (OptionsEnded || !A.startsWith(u'-'))
            R.Addresses.append(A);
        else if (A == QLatin1String("--"))
            OptionsEnded = true;
        else if (A == QLatin1String("-h") || A == QLatin1String("--help"))
            R.Help = true;
        else if (A == QLatin1String("--version"))
            R.Version = true;
        else
            R.Unknown.append(A);
    }
    return R;
}

QString WendlarixUsage()
{
    return QStringLiteral(
        "使い方: wendlarix [-h | --help] [--] [URL またはファイル]...\n"
        "アドレス、ファイル名、\"javascript:\" をそれぞれ一つのページに開きます。\n"
        "Wendlarix が動いているときは、その Wendlarix に渡して終了します。\n"
        "\n"
        "  -h, --help  この説明を表示して終了します\n"
        "  --version   バージョンを表示して終了します\n"
        "  --          これより後の引数はすべてアドレスかファイル名です\n");
}

namespace {

bool IsSameOrInside(const QString& Path, const QString& Folder)
{
    return Path == Folder || Path.startsWith(Folder + u'/');
}

}  // namespace

std::unique_ptr<QWebEngineProfile> CreateEngineProfile(const QString& DataPath, const QString& Name)
{
    // The engine makes a named profile's default folder (under the user's data folder) the
    // moment the profile exists, before its storage path can be set, and writes its preferences
    // there soon after the path moves. The folders it made go again before the path moves, so
    // that write finds no folder: a stray folder in the place of the per-user data folder would
    // be taken as the data folder at the next start.
    const QString Default = QDir::cleanPath(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) +
                                            QStringLiteral("/QtWebEngine/") + Name);
    const QString Data = QDir::cleanPath(DataPath);
    QStringList Missing;  // from the deepest folder up, none of them the data folder's own
    for (QString P = Default; !P.isEmpty() && P != QLatin1String("/") && !QFileInfo::exists(P); P = QFileInfo(P).path())
        if (!IsSameOrInside(P, Data) && !IsSameOrInside(Data, P))
            Missing.append(P);
    auto Profile = std::make_unique<QWebEngineProfile>(Name);
    for (const QString& P : Missing)
        if (QFileInfo(P).isDir() && !QDir().rmdir(P))
            qWarning("%s was made by the web engine and is not empty; left alone", qPrintable(P));
    Profile->setPersistentStoragePath(DataPath + QStringLiteral("QtWebEngine"));
    Profile->setCachePath(DataPath + QStringLiteral("QtWebEngine/Cache"));
    return Profile;
}

namespace {

// Tool tips: shown after 1.5 s, again after 0.5 s when moving between items.
class THintStyle : public TCaptionStyle {
public:
    int styleHint(StyleHint Hint, const QStyleOption* Option, const QWidget* Widget,
                  QStyleHintReturn* ReturnData) const override
    {
        if (Hint == SH_ToolTip_WakeUpDelay)
            return 1500;
        if (Hint == SH_ToolTip_FallAsleepDelay)
            return 500;
        return TCaptionStyle::styleHint(Hint, Option, Widget, ReturnData);
    }
};

constexpr int LockWatchMs = 5000;
constexpr int EngineTeardownLimitMs = 10000;

int TermPipe[2] = {-1, -1};

void TermHandler(int Sig)
{
    // A second signal may end the process in here (ProgramEnd.h); the main thread hears of
    // every one.
    NoteTerminationSignal(Sig);
    const char C = char(Sig);
    [[maybe_unused]] const ssize_t N = ::write(TermPipe[1], &C, 1);
}

// SIGTERM, SIGINT (Ctrl+C in the terminal) and SIGHUP (the terminal closed) end the session
// alike: the main window closes as the user would, with every close-time save, without a
// question; the downloads are cancelled.
void InstallTerminationHandler(TformMain* Main)
{
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, TermPipe) != 0)
        return;
    auto* Notifier = new QSocketNotifier(TermPipe[0], QSocketNotifier::Read, Main);
    QObject::connect(Notifier, &QSocketNotifier::activated, Main, [Main] {
        char C[16];
        [[maybe_unused]] const ssize_t N = ::read(TermPipe[0], C, sizeof C);
        static bool Begun = false;
        if (!std::exchange(Begun, true))
            Main->Terminate();
        EndAtOnceWhenIdle();
    });
    struct sigaction Sa {};
    Sa.sa_handler = TermHandler;
    sigemptyset(&Sa.sa_mask);
    Sa.sa_flags = SA_RESTART;
    for (const int Sig : {SIGTERM, SIGINT, SIGHUP})
        ::sigaction(Sig, &Sa, nullptr);
}

// Qt ends the process with exit() when the connection to the X server breaks, from inside the
// event loop: the window is still there, and its stores are written before the process goes.
TformMain* WindowAtExit = nullptr;

void SaveAtExit()
{
    if (TformMain* Main = std::exchange(WindowAtExit, nullptr))
        Main->SaveStoresWithoutDisplay();
}

void SaveStoresIfTheDisplayGoes(TformMain& Main)
{
    static const bool Registered = std::atexit(SaveAtExit) == 0;
    if (!Registered)
        return;
    WindowAtExit = &Main;
    QObject::connect(&Main, &TformMain::Closed, qApp, [] { WindowAtExit = nullptr; });
}

// The system's program refused to run outside one platform family; on this one it always runs.
bool PlatformSupported()
{
    return true;
}

// Hand-offs are taken from the moment this process is the first instance: the registry is
// opened and the socket listens now, and what comes before the window exists (during the
// data-folder dialog of a first start too) waits for the window, which takes the registry over.
void ListenFromTheStart()
{
    auto Early = std::make_unique<TFirstInstance>();
    Early->Activated();
    TFirstInstance::SetProcessInstance(std::move(Early));
}

// Options are answered here and never handed on. The usage needs no display, so it is printed
// before the application object exists; an unknown option is found after the application took
// its own. Returns the exit code when the program ends here, else -1.
int AnswerHelp(int argc, char** argv)
{
    QStringList Raw;
    for (int I = 1; I < argc; ++I)
        Raw.append(QString::fromLocal8Bit(argv[I]));
    const TWendlarixCommandLine Line = ParseWendlarixCommandLine(Raw);
    if (!Line.Help && !Line.Version)
        return -1;
    const QString Text = Line.Help ? WendlarixUsage() : QStringLiteral("Wendlarix %1\n").arg(WendlarixVersionText());
    std::fputs(Text.toLocal8Bit().constData(), stdout);
    std::fflush(stdout);
    return 0;
}

// Without its lock a start cannot tell whether Wendlarix runs already: it says so and opens
// nothing, rather than a second window on the same data folder.
void RefuseWithoutLock(const QString& Why)
{
    std::fprintf(stderr, "Wendlarix: not started: the lock that keeps one instance cannot be had (%s)\n",
                 Why.toLocal8Bit().constData());
    std::fflush(stderr);
    QMessageBox::critical(nullptr, MainTexts::ApplicationTitle,
                          QStringLiteral("%1 を起動できません。すでに動いている %1 があるかどうかを確かめる"
                                         "ロックファイルを使えません。\n\n%2")
                              .arg(MainTexts::ApplicationTitle, Why));
}

// With the start marks on, every event that keeps the event loop from the engine for more than
// 10 ms is named in them: its type and its receiver's class and object name.
class TWendlarixApplication : public QApplication {
public:
    TWendlarixApplication(int& Argc, char** Argv) : QApplication(Argc, Argv), FTimed(lcStart().isInfoEnabled()) {}
    bool notify(QObject* Receiver, QEvent* Event) override
    {
        if (!FTimed || FDepth > 0)
            return QApplication::notify(Receiver, Event);
        // The event may delete its receiver: what names it is taken before.
        const int Type = Event->type();
        const char* Class = Receiver->metaObject()->className();
        const QString Name = Receiver->objectName();
        QElapsedTimer Clock;
        Clock.start();
        ++FDepth;
        const auto Leave = qScopeGuard([&] { --FDepth; });
        const bool Done = QApplication::notify(Receiver, Event);
        if (const qint64 Ms = Clock.elapsed(); Ms > 10)
            MarkStartStep(qPrintable(QStringLiteral("event %1 (%2) to %3 %4 took %5 ms")
                                         .arg(QLatin1String(QMetaEnum::fromType<QEvent::Type>().valueToKey(Type)))
                                         .arg(Type)
                                         .arg(QLatin1String(Class), Name)
                                         .arg(Ms)));
        return Done;
    }

private:
    const bool FTimed;
    int FDepth = 0;
};

// The window's first paint brings the engine's compositor up, which keeps the event loop for a
// few hundred milliseconds where the drawing is done in software, and the engine sends the
// pages' requests from that same loop. So the window of a start that opens pages shows a little
// after the first page's request has passed the engine's request hook (the engine sends it on
// from its next tasks), or StartShowLimitMs after the pages were asked for at the latest. The
// hook is the profile's, which sees each request before the page's own hook; it only watches,
// and goes once the window shows.
class TShowAfterFirstRequest : public QWebEngineUrlRequestInterceptor {
public:
    TShowAfterFirstRequest(TformMain& Main, QWebEngineProfile& Profile)
        : QWebEngineUrlRequestInterceptor(&Main), FMain(&Main), FProfile(&Profile)
    {
        FProfile->setUrlRequestInterceptor(this);
        QTimer::singleShot(StartShowLimitMs, this, [this] { Show(); });
    }
    ~TShowAfterFirstRequest() override
    {
        if (FProfile)
            FProfile->setUrlRequestInterceptor(nullptr);
    }
    void interceptRequest(QWebEngineUrlRequestInfo& Info) override
    {
        if (Info.resourceType() != QWebEngineUrlRequestInfo::ResourceTypeMainFrame || FSeen.exchange(true))
            return;
        QMetaObject::invokeMethod(this, [this] {
            MarkStartStep("the first page's request passed the hook");
            QTimer::singleShot(ShowAfterRequestMs, this, [this] { Show(); });
        }, Qt::QueuedConnection);
    }

private:
    static constexpr int StartShowLimitMs = 250;
    static constexpr int ShowAfterRequestMs = 40;
    void Show()
    {
        if (!FProfile)
            return;
        FProfile->setUrlRequestInterceptor(nullptr);
        FProfile.clear();
        // A hand-off may have shown the window already; a closed one stays closed.
        if (FMain && !FMain->isVisible() && !FMain->StartClosed())
            FMain->show();
        MarkStartStep("show");
        deleteLater();
    }
    QPointer<TformMain> FMain;
    QPointer<QWebEngineProfile> FProfile;
    std::atomic<bool> FSeen = false;
};

void ShowAfterFirstRequest(TformMain& Main, QWebEngineProfile& Profile)
{
    if (Main.Pages().BrowserCount() == 0) {
        Main.show();
        MarkStartStep("show");
        return;
    }
    new TShowAfterFirstRequest(Main, Profile);
}

int RefuseUnknownOptions(const TWendlarixCommandLine& Line)
{
    if (Line.Unknown.isEmpty())
        return -1;
    for (const QString& O : Line.Unknown)
        std::fprintf(stderr, "wendlarix: unknown option %s\n", O.toLocal8Bit().constData());
    std::fputs(WendlarixUsage().toLocal8Bit().constData(), stderr);
    std::fflush(stderr);
    return 2;
}

}  // namespace

QStyle* NewWendlarixStyle()
{
    return new THintStyle;
}

#if defined(__SANITIZE_ADDRESS__)
// The web engine's own library keeps objects of its threads until the process ends; the leak
// check at exit reports them against it, and so are the font cache blocks it has fontconfig
// keep. Only these two libraries are exempt, and the text reader of the PDF library, which
// keeps a page's text objects when the page holds no text.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libQt6WebEngineCore.so\n"
           "leak:libfontconfig.so\n"
           "leak:QPdfDocument::getAllText\n";
}
#endif

int WendlarixMain(int argc, char** argv)
{
    if (const int Code = AnswerHelp(argc, argv); Code >= 0)
        return Code;
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    TWendlarixApplication App(argc, argv);
    MarkStartStep("QApplication");
    const TWendlarixCommandLine Line = ParseWendlarixCommandLine(QCoreApplication::arguments().mid(1));
    if (const int Code = RefuseUnknownOptions(Line); Code >= 0)
        return Code;
    return RunWendlarix(AbsoluteArguments(Line.Addresses, QDir::currentPath()));
}

int RunWendlarix(const QStringList& Args, const QString& ProgPath)
{
    QCoreApplication::setOrganizationName(QStringLiteral("Quendrel"));
    // No display name of its own: the desktop would add it to the window's caption, which
    // names the program already.
    QCoreApplication::setApplicationName(MainTexts::ApplicationTitle);
    RegisterWendlarixVersion();
    LoadAppTranslations();
    // What a handler catches is shown in an error box and the program runs on.
    InstallApplicationErrorBox();
    // Every window of the program carries its icon, the data-folder dialog too.
    UseProgramIcon();
    // Held for the life of the process: it tells later starts that this one runs.
    TNamedMutex Mutex(QStringLiteral("hWendlarix"));
    switch (SecondStart(Mutex, Args)) {
    case TSecondStart::HandedOff:
        return 0;
    case TSecondStart::Failed:
        return SecondStartFailedExitCode;
    case TSecondStart::NoLock:
        RefuseWithoutLock(Mutex.Error());
        return NoLockExitCode;
    case TSecondStart::Run:
        break;
    }
    MarkStartStep("SecondStart");
    // A lock file removed or replaced while the program runs is made and taken again, so a
    // later start finds the lock held (it also asks the running instance's socket).
    QTimer LockWatch;
    LockWatch.setInterval(LockWatchMs);
    QObject::connect(&LockWatch, &QTimer::timeout, &LockWatch, [&Mutex] { Mutex.Renew(); });
    LockWatch.start();
    ListenFromTheStart();
    // Whatever the window did not take goes before the application does.
    const auto DropRegistry = qScopeGuard([] { TFirstInstance::SetProcessInstance(nullptr); });
    if (!PlatformSupported())
        return 0;

    qApp->setStyle(NewWendlarixStyle());
    // Chooses the data folder; a cancelled choice ends the program here. Nothing is written
    // before it (the runtime folder's lock and socket aside).
    TDataModule1 DataModule;
    DataModule.DataModuleCreate(ProgPath);
    // A run killed while it saved left the save's temporary file beside the state file.
    RemoveSaveTemporariesLeftIn(DataModule.DataPath, ProcessStartedMs());
    MarkStartStep("DataModule");
    // The engine keeps its cookies, cache and local storage inside the data folder too.
    std::unique_ptr<QWebEngineProfile> Profile = CreateEngineProfile(DataModule.DataPath);
    MarkStartStep("CreateEngineProfile");
    int Result = 0;
    {
        TformMain Main(Profile.get(), Args);
        InstallTerminationHandler(&Main);
        SaveStoresIfTheDisplayGoes(Main);
        const auto NoSaveAtExit = qScopeGuard([] { WindowAtExit = nullptr; });
        // The program ends with its main window, whatever other window is still shown.
        QObject::connect(&Main, &TformMain::Closed, qApp, &QCoreApplication::quit, Qt::QueuedConnection);
        const auto Automation = StartAutomationServer(Main);
        MarkStartStep("StartAutomationServer");
        // The start's pages are asked for before the window shows; it shows once the first of
        // their requests is on its way.
        Main.ActivateBeforeShow();
        MarkStartStep("the start's pages asked for");
        ShowAfterFirstRequest(Main, *Profile);
        QTimer::singleShot(0, qApp, [] { MarkStartStep("first turn of the event loop"); });
        if (lcStart().isInfoEnabled()) {
            auto* Beat = new QTimer(qApp);
            auto* Clock = new QElapsedTimer;
            Clock->start();
            QObject::connect(Beat, &QTimer::timeout, qApp, [Clock] {
                const qint64 Ms = Clock->restart();
                if (Ms > 25)
                    MarkStartStep(qPrintable(QStringLiteral("the event loop was busy %1 ms").arg(Ms)));
            });
            Beat->start(5);
        }
        Result = QApplication::exec();
        // The window's saves are written: what it read stays in memory for the rest of the process.
        MarkProgramEnding();
    }
    // What the privacy clean-up asked the engine to clear goes with its files.
    Profile.reset();
    LogPrivacyErrors(RemoveProfileFilesLeft());
    // Everything of the program's own is written; the engine's teardown with the application
    // object may wait for ever on threads of a page that never finished (a FIFO read).
    EndWithinAfterSaves(Result, EngineTeardownLimitMs);
    return Result;
}
