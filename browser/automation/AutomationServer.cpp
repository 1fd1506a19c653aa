// The automation object on the session bus, and the in-process script engine.
#include "browser/automation/AutomationServer.h"
#include "browser/automation/AutomationApi.h"
#include "browser/automation/WindowAutomation.h"
#include "browser/dialogs/SmallDialogs.h"

#include "browser/window/Main.h"
#include "browser/window/MainOptionIndexes.h"
#include "settings/WendlarixOptions.h"

#include <QDBusConnectionInterface>
#include <QFile>
#include <QFileInfo>
#include <QJSEngine>
#include <QLoggingCategory>
#include <QMessageBox>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace {
// Offers one automation object on the session bus for the life of the server, and separately runs
// .js files against an automation object of their own. A script runs on the calling thread in a
// fresh engine, while TScriptWatchdog counts its time on a second thread and interrupts the engine
// at the limit. The object's OnUserWait hook links the two, pausing the count while a box is open.
// Failures come back as text, and the form that takes the main window also shows them in a notice.
Q_LOGGING_CATEGORY(lcAutomation, "wendlarix.automation")
}  // namespace

TAutomationServer::TAutomationServer(TAutomationContext& Context, const QDBusConnection& Bus)
    : FObject(std::make_unique<TAPI>(Context)), FBus(Bus)
{
    Register();
}

// FObject is built on *FOwnContext, so FOwnContext must be declared before it in the class:
// members are initialised in declaration order, not in the order written here.
TAutomationServer::TAutomationServer(TformMain& Main, const QDBusConnection& Bus)
    : FOwnContext(std::make_unique<TWindowAutomation>(Main)), FObject(std::make_unique<TAPI>(*FOwnContext)), FBus(Bus)
{
    Register();
}

void TAutomationServer::Register()
{
    if (!FBus.isConnected()) {
        qCWarning(lcAutomation) << "no session bus: the automation object is not offered";
        return;
    }
    // The object goes up before the name is claimed, so a program that sees the service appear
    // finds the object there. If the name cannot be had, for instance because another process owns
    // it, the object is taken down again.
    if (!FBus.registerObject(AutomationObjectPath, FObject.get(), QDBusConnection::ExportAllSlots)) {
        qCWarning(lcAutomation).noquote() << "cannot register" << AutomationObjectPath << FBus.lastError().message();
        return;
    }
    if (!FBus.registerService(AutomationServiceName)) {
        qCWarning(lcAutomation).noquote() << "cannot own" << AutomationServiceName << FBus.lastError().message();
        FBus.unregisterObject(AutomationObjectPath);
        return;
    }
    FRegistered = true;
}

TAutomationServer::~TAutomationServer()
{
    // FRegistered is set only when both steps succeeded. The name is released first, the reverse
    // of Register, so it is not offered without its object.
    if (FRegistered) {
        FBus.unregisterService(AutomationServiceName);
        FBus.unregisterObject(AutomationObjectPath);
    }
}

std::unique_ptr<TAutomationServer> StartAutomationServer(TformMain& Main)
{
    return std::make_unique<TAutomationServer>(Main, QDBusConnection::sessionBus());
}

namespace {

const QString SVbsCannotRun = QStringLiteral("VBScript のスクリプトはここでは実行できません (実行できるのは .js のスクリプトです)");
const QString SStopped = QStringLiteral("制限時間 (%1 秒) を過ぎても終わらないため停止しました");
const QString SScriptCaption = QStringLiteral("スクリプト");
const QString SScriptFailed = QStringLiteral("スクリプト %1 を実行できませんでした。");
constexpr int DefaultScriptSeconds = 5;

// Stops the engine's script from a thread of its own once the script has run past its limit.
// Only the time a box of the object waits for the user is not counted: the user may take as
// long as they like, while the members' own work is the script's (a loop of calls is stopped
// like any other).
class TScriptWatchdog {
public:
    // The thread starts inside the initialiser list and reads the other members at once, so
    // FThread has to stay the last member declared.
    TScriptWatchdog(QJSEngine& Engine, int LimitMs)
        : FEngine(Engine), FDeadline(Clock::now() + std::chrono::milliseconds(LimitMs)), FThread([this] { Watch(); })
    {
    }
    ~TScriptWatchdog()
    {
        {
            // Set under the lock, so Watch cannot miss it between testing FDone and going to
            // sleep. The block ends before join(), because Watch needs the mutex to wake up and
            // finish.
            std::lock_guard<std::mutex> Lock(FMutex);
            FDone = true;
        }
        FWake.notify_all();
        FThread.join();
    }
    TScriptWatchdog(const TScriptWatchdog&) = delete;
    TScriptWatchdog& operator=(const TScriptWatchdog&) = delete;

    // Calls may nest, and only the outermost pair counts. With a limit of 5 s, a box opened at 2 s
    // and answered at 32 s moves the deadline from 5 s to 35 s, which leaves the script its
    // remaining 3 s. A false without a matching true is ignored.
    void UserWait(bool Entering)
    {
        std::lock_guard<std::mutex> Lock(FMutex);
        if (Entering) {
            if (FWaiting++ == 0)
                FWaitStart = Clock::now();
        } else if (FWaiting > 0 && --FWaiting == 0) {
            FDeadline += Clock::now() - FWaitStart;
        }
        FWake.notify_all();
    }
    bool Fired() const
    {
        std::lock_guard<std::mutex> Lock(FMutex);
        return FFired;
    }

private:
    using Clock = std::chrono::steady_clock;
    // Each wake-up goes back to the top and tests everything again, so spurious wake-ups and a
    // moved deadline do no harm. While a box is open no deadline applies and only a notification
    // ends the wait. setInterrupted may be called from another thread.
    void Watch()
    {
        std::unique_lock<std::mutex> Lock(FMutex);
        while (!FDone) {
            if (FWaiting > 0) {
                FWake.wait(Lock);
                continue;
            }
            if (Clock::now() >= FDeadline) {
                FFired = true;
                FEngine.setInterrupted(true);
                return;
            }
            FWake.wait_until(Lock, FDeadline);
        }
    }

    QJSEngine& FEngine;
    mutable std::mutex FMutex;
    std::condition_variable FWake;
    Clock::time_point FDeadline;
    Clock::time_point FWaitStart;
    int FWaiting = 0;
    bool FDone = false;
    bool FFired = false;
    std::thread FThread;
};

}  // namespace

// An empty answer means only that the file is not VBScript: "a.txt" gives one too and is refused
// later by the extension test in RunAutomationScript.
QString ScriptCannotRunReason(const QString& Path)
{
    return QFileInfo(Path).suffix().compare(QLatin1String("vbs"), Qt::CaseInsensitive) == 0 ? SVbsCannotRun : QString();
}

bool RunAutomationScript(TAutomationContext& Context, const QString& Path, QString* Error, int TimeLimitMs)
{
    const auto Refuse = [&](const QString& Text) {
        qCWarning(lcAutomation).noquote() << Path << Text;
        if (Error)
            *Error = Text;
        return false;
    };
    if (const QString Why = ScriptCannotRunReason(Path); !Why.isEmpty())
        return Refuse(Why);
    const QString Ext = QFileInfo(Path).suffix().toLower();
    if (Ext != QLatin1String("js"))
        return Refuse(QStringLiteral("is not a script"));
    QFile File(Path);
    if (!File.open(QIODevice::ReadOnly))
        return Refuse(File.errorString());
    const QString Source = QString::fromUtf8(File.readAll());

    QJSEngine Engine;
    Engine.installExtensions(QJSEngine::ConsoleExtension);
    TAPI Api(Context);
    // Api lives on the stack, so the engine must not take ownership and delete it during garbage
    // collection.
    QJSEngine::setObjectOwnership(&Api, QJSEngine::CppOwnership);
    Engine.globalObject().setProperty(QStringLiteral("API"), Engine.newQObject(&Api));
    QJSValue Result;
    bool Stopped = false;
    {
        TScriptWatchdog Watchdog(Engine, std::max(TimeLimitMs, 1));
        Api.OnUserWait = [&Watchdog](bool Waiting) { Watchdog.UserWait(Waiting); };
        Result = Engine.evaluate(Source, Path);
        // The hook refers to Watchdog, which ends with this block, so it is cleared first. Fired
        // has to be read here for the same reason.
        Api.OnUserWait = nullptr;
        Stopped = Watchdog.Fired();
    }
    // Tested before isError, because an interrupted evaluation also yields an error and would be
    // reported as a fault in some line. A limit of 1500 ms is shown as 1.5.
    if (Stopped)
        return Refuse(SStopped.arg(QString::number(std::max(TimeLimitMs, 1) / 1000.0)));
    if (Result.isError())
        return Refuse(QStringLiteral("line %1: %2")
                          .arg(Result.property(QStringLiteral("lineNumber")).toInt())
                          .arg(Result.toString()));
    if (Error)
        Error->clear();
    return true;
}

int ScriptTimeLimitMs(TformMain& Main)
{
    const TWendlarixOptions* O = Main.MainOptions();
    const int Seconds = O ? O->General->GetInteger(OptionIndex::General::ScriptTimeLimit) : DefaultScriptSeconds;
    // Zero, a negative number or missing options fall back to the default, so the limit cannot be
    // switched off: 0 gives 5000 ms, 10 gives 10000 ms.
    return (Seconds > 0 ? Seconds : DefaultScriptSeconds) * 1000;
}

bool RunAutomationScript(TformMain& Main, const QString& Path, QString* Error)
{
    TWindowAutomation Context(Main);
    // Kept apart from Error, which may be null, because the notice needs the text in either case.
    QString Why;
    if (RunAutomationScript(Context, Path, &Why, ScriptTimeLimitMs(Main))) {
        if (Error)
            Error->clear();
        return true;
    }
    if (Error)
        *Error = Why;
    // The user hears of it without the window waiting for an answer.
    NewNoticeBox(&Main, QStringLiteral("ScriptError"), SScriptCaption, SScriptFailed.arg(QFileInfo(Path).fileName()), Why)
        ->show();
    return false;
}
