#pragma once
// The automation object on a bus, and .js scripts run in-process with the same object.

#include <QDBusConnection>
#include <QString>
#include <memory>

class TAPI;
class TAutomationContext;
class TformMain;

// /API of AutomationServiceName on Bus for as long as the server lives. The object answers
// from the start; whether a call is served is decided at the call (see AutomationApi.h).
class TAutomationServer {
public:
    // Context must outlive the server.
    TAutomationServer(TAutomationContext& Context, const QDBusConnection& Bus);
    // The window's context, owned by the server.
    TAutomationServer(TformMain& Main, const QDBusConnection& Bus);
    ~TAutomationServer();
    TAutomationServer(const TAutomationServer&) = delete;
    TAutomationServer& operator=(const TAutomationServer&) = delete;

    // Both the object and the service name are on the bus.
    bool Registered() const { return FRegistered; }
    TAPI& Object() const { return *FObject; }

private:
    void Register();

    std::unique_ptr<TAutomationContext> FOwnContext;
    std::unique_ptr<TAPI> FObject;
    QDBusConnection FBus;
    bool FRegistered = false;
};

// The program's server on the session bus; nothing when there is no session bus.
std::unique_ptr<TAutomationServer> StartAutomationServer(TformMain& Main);

// Runs a script file of the scripts folder: a ".js" file runs in a script engine whose global
// "API" is the automation object (in-process, the same members and the same gate). A ".vbs"
// file cannot run here and is refused. False with the reason in Error when the script did not
// run or ended with an uncaught error. A script that runs longer than TimeLimitMs is stopped
// (the time a box of the object waits for the user does not count; the members' work does).
bool RunAutomationScript(TAutomationContext& Context, const QString& Path, QString* Error = nullptr,
                         int TimeLimitMs = 5000);
// The same for the window, with the limit of General/ScriptTimeLimit (seconds); a script that
// did not run or failed is also shown to the user in a message that waits for no answer.
bool RunAutomationScript(TformMain& Main, const QString& Path, QString* Error = nullptr);
// Why the script file at Path cannot run here (a ".vbs" file); empty when it can.
QString ScriptCannotRunReason(const QString& Path);
// The time limit of the window's scripts in milliseconds.
int ScriptTimeLimitMs(TformMain& Main);
