#pragma once
// The engine takes a change of the process's proxy only at its next proxy look-up, and the
// request that makes that look-up still goes the old way. After each change the probe makes
// that look-up itself: a page of its own, never shown, asks a server of its own on 127.0.0.1
// (an address the engine never sends to a proxy) for an empty answer. Loads the window starts
// meanwhile wait for that answer, so the first of them already takes the new way.

#include <QObject>
#include <QPointer>

#include <functional>
#include <vector>

class QTcpServer;
class QTimer;
class QWebEngineProfile;
class QWebEnginePage;

class TProxyProbe : public QObject {
    Q_OBJECT
public:
    // Pages of Profile are probed; the probe is a child of Owner and found there by Of.
    TProxyProbe(QWebEngineProfile* Profile, QObject* Owner);
    ~TProxyProbe() override;
    static TProxyProbe* Of(const QObject* Owner);

    // True from a change of the proxy until the engine has made its look-up.
    bool Settling() const { return FSettling; }
    // Runs Step once the engine has taken the proxy: at once when it has.
    void After(std::function<void()> Step);
    // A change of the process's proxy (the probe hears of them by itself).
    void Start();

private:
    void Settled();

    QWebEngineProfile* FProfile;
    QPointer<QWebEnginePage> FPage;
    QTcpServer* FServer = nullptr;
    QTimer* FTimeout = nullptr;
    bool FSettling = false;
    std::vector<std::function<void()>> FWaiting;
};
