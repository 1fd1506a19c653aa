/*
 * Reports the engine's Chromium version and turns a proxy text into the application-wide Qt proxy.
 * Setting a proxy parses the text, picks one entry of a per-scheme list, splits it into host and
 * port, stores the result and then signals the change. A port that is no number from 1 to 65535
 * gives NoProxy, just as a missing host does.
 */
#include "browser/pages/IEFunctions.h"
#include "settings/BrowserProxy.h"

#include <QRegularExpression>
#include <QStringList>
#include <QtWebEngineCore/qtwebenginecoreglobal.h>

QString GetIEVersion()
{
    return QString::fromLatin1(qWebEngineChromiumVersion());
}

namespace {

QNetworkProxy ProxyOf(QNetworkProxy::ProxyType Type, QString HostPort)
{
    HostPort = HostPort.trimmed();
    // A scheme in front ("http://host:port") is the same proxy.
    const qsizetype Scheme = HostPort.indexOf(QLatin1String("://"));
    if (Scheme >= 0)
        HostPort = HostPort.mid(Scheme + 3);
    while (HostPort.endsWith(QLatin1Char('/')))
        HostPort.chop(1);
    QString Host = HostPort;
    int Port = Type == QNetworkProxy::Socks5Proxy ? 1080 : 80;
    // The port is split off before the brackets go, because they tell an address colon from a port
    // colon: "[::1]" has its last colon at 2, before the bracket at 4, so it keeps the default
    // port and becomes "::1".
    qsizetype Colon = HostPort.lastIndexOf(QLatin1Char(':'));
    // "[::1]:8080" keeps the brackets' colons in the host.
    if (Colon >= 0 && !(HostPort.startsWith(QLatin1Char('[')) && Colon < HostPort.indexOf(QLatin1Char(']')))) {
        bool Ok = false;
        const int P = HostPort.mid(Colon + 1).toInt(&Ok);
        if (!Ok || P <= 0 || P > 65535)
            return QNetworkProxy(QNetworkProxy::NoProxy);
        Port = P;
        Host = HostPort.left(Colon);
    }
    if (Host.startsWith(QLatin1Char('[')) && Host.endsWith(QLatin1Char(']')))
        Host = Host.mid(1, Host.size() - 2);
    if (Host.isEmpty())
        return QNetworkProxy(QNetworkProxy::NoProxy);
    return QNetworkProxy(Type, Host, quint16(Port));
}

}  // namespace

QNetworkProxy ParseWinInetProxy(const QString& Proxy)
{
    const QString Text = Proxy.trimmed();
    if (Text.isEmpty())
        return QNetworkProxy(QNetworkProxy::NoProxy);
    if (!Text.contains(QLatin1Char('=')))
        return ProxyOf(QNetworkProxy::HttpProxy, Text);
    QString First, FirstScheme, Http;
    for (const QString& Entry : Text.split(QRegularExpression(QStringLiteral("[;\\s]+")), Qt::SkipEmptyParts)) {
        const qsizetype Eq = Entry.indexOf(QLatin1Char('='));
        if (Eq <= 0)
            continue;
        const QString Scheme = Entry.left(Eq).trimmed().toLower();
        const QString Value = Entry.mid(Eq + 1);
        // An entry with an empty value leaves First empty, so the next one replaces it, scheme
        // included: "ftp=;socks=h:1" ends as "h:1" over SOCKS.
        if (First.isEmpty()) {
            First = Value;
            FirstScheme = Scheme;
        }
        if (Scheme == QLatin1String("http") && Http.isEmpty())
            Http = Value;
    }
    if (!Http.isEmpty())
        return ProxyOf(QNetworkProxy::HttpProxy, Http);
    if (First.isEmpty())
        return QNetworkProxy(QNetworkProxy::NoProxy);
    return ProxyOf(FirstScheme == QLatin1String("socks") ? QNetworkProxy::Socks5Proxy : QNetworkProxy::HttpProxy, First);
}

void SetWinInetProxy(const QString& Proxy)
{
    // Stored before the signal, so a receiver that reads the application proxy finds the new one.
    QNetworkProxy::setApplicationProxy(ParseWinInetProxy(Proxy));
    Q_EMIT ProcessProxyChanges().Changed();
}
