/*
 * Holds back page loads after a proxy change until an unshown page has fetched once from a local
 * server. Start makes the server and page when needed, raises FSettling and loads; After queues
 * steps while that flag is up. The end of the load or the timer leads to Settled, which lowers the
 * flag, closes the server and runs the queue in order.
 */
#include "browser/pages/ProxyProbe.h"

#include "platform/AppException.h"
#include "settings/BrowserProxy.h"

#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QWebEnginePage>

namespace {
const QString SProxyProbeName = QStringLiteral("ProxyProbe");
// The engine answers within a moment; loads never wait longer than this for it.
constexpr int MaxProxySettleMs = 3000;
}  // namespace

TProxyProbe::TProxyProbe(QWebEngineProfile* Profile, QObject* Owner) : QObject(Owner), FProfile(Profile)
{
    setObjectName(SProxyProbeName);
    FTimeout = new QTimer(this);
    FTimeout->setSingleShot(true);
    FTimeout->setInterval(MaxProxySettleMs);
    connect(FTimeout, &QTimer::timeout, this, &TProxyProbe::Settled);
    connect(&ProcessProxyChanges(), &TProcessProxyChanges::Changed, this, &TProxyProbe::Start);
}

TProxyProbe::~TProxyProbe()
{
    // The page is made without a parent, so it has to be deleted here; the pointer is null when no
    // probe ever ran.
    delete FPage.data();
}

TProxyProbe* TProxyProbe::Of(const QObject* Owner)
{
    return Owner ? Owner->findChild<TProxyProbe*>(SProxyProbeName, Qt::FindDirectChildrenOnly) : nullptr;
}

void TProxyProbe::Start()
{
    if (!FServer) {
        // Every request gets an empty answer: the probe page shows nothing, no document is made.
        FServer = new QTcpServer(this);
        connect(FServer, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* S = FServer->nextPendingConnection()) {
                connect(S, &QTcpSocket::disconnected, S, &QObject::deleteLater);
                connect(S, &QTcpSocket::readyRead, S, [S] {
                    S->readAll();
                    S->write("HTTP/1.1 204 No Content\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
                    S->disconnectFromHost();
                });
            }
        });
    }
    // Port 0 lets the system pick a free port. If listening fails, the flag is not raised here, so
    // no load starts waiting for an answer that cannot come.
    if (!FServer->isListening() && !FServer->listen(QHostAddress::LocalHost, 0))
        return;
    if (!FPage) {
        FPage = new QWebEnginePage(FProfile);
        connect(FPage, &QWebEnginePage::loadFinished, this, [this] { Settled(); });
    }
    FSettling = true;
    FTimeout->start();
    FPage->load(QUrl(QStringLiteral("http://127.0.0.1:%1/").arg(FServer->serverPort())));
}

void TProxyProbe::After(std::function<void()> Step)
{
    if (!FSettling) {
        Step();
        return;
    }
    FWaiting.push_back(std::move(Step));
}

void TProxyProbe::Settled()
{
    // Both the load's end and the timeout arrive here; whichever comes second finds the flag down.
    if (!FSettling)
        return;
    FSettling = false;
    FTimeout->stop();
    FServer->close();
    // A change made while a step runs starts a new probe; its waiters wait for that one.
    std::vector<std::function<void()>> Steps;
    Steps.swap(FWaiting);
    for (auto& Step : Steps)
        GuardedCall(Step);
}
