// The automation object on the session bus, and the in-process script engine.
#include "browser/automation/AutomationServer.h"
#include "browser/automation/AutomationApi.h"
#include "browser/automation/WindowAutomation.h"

#include <QDBusConnectionInterface>
#include <QFile>
#include <QFileInfo>
#include <QJSEngine>
#include <QLoggingCategory>

namespace {
Q_LOGGING_CATEGORY(lcAutomation, "wendlarix.automation")
}  // namespace

TAutomationServer::TAutomationServer(TAutomationContext& Context, const QDBusConnection& Bus)
    : FObject(std::make_unique<TAPI>(Context)), FBus(Bus)
{
    Register();
}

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
    if (FRegistered) {
        FBus.unregisterService(AutomationServiceName);
        FBus.unregisterObject(AutomationObjectPath);
    }
}

std::unique_ptr<TAutomationServer> StartAutomationServer(TformMain& Main)
{
    return std::make_unique<TAutomationServer>(Main, QDBusConnection::sessionBus());
}

bool RunAutomationScript(TAutomationContext& Context, const QString& Path, QString* Error)
{
    const auto Refuse = [&](const QString& Text) {
        qCWarning(lcAutomation).noquote() << Path << Text;
        if (Error)
            *Error = Text;
        return false;
    };
    const QString Ext = QFileInfo(Path).suffix().toLower();
    if (Ext == QLatin1String("vbs"))
        return Refuse(QStringLiteral("VBScript cannot run here; only .js scripts run"));
    if (Ext != QLatin1String("js"))
        return Refuse(QStringLiteral("is not a script"));
    QFile File(Path);
    if (!File.open(QIODevice::ReadOnly))
        return Refuse(File.errorString());
    const QString Source = QString::fromUtf8(File.readAll());

    QJSEngine Engine;
    Engine.installExtensions(QJSEngine::ConsoleExtension);
    TAPI Api(Context);
    QJSEngine::setObjectOwnership(&Api, QJSEngine::CppOwnership);
    Engine.globalObject().setProperty(QStringLiteral("API"), Engine.newQObject(&Api));
    const QJSValue Result = Engine.evaluate(Source, Path);
    if (Result.isError())
        return Refuse(QStringLiteral("line %1: %2")
                          .arg(Result.property(QStringLiteral("lineNumber")).toInt())
                          .arg(Result.toString()));
    if (Error)
        Error->clear();
    return true;
}

bool RunAutomationScript(TformMain& Main, const QString& Path, QString* Error)
{
    TWindowAutomation Context(Main);
    return RunAutomationScript(Context, Path, Error);
}
