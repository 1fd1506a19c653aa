#pragma once
// The list of named proxy configurations the user switches between; one entry at a time is
// current. ProxyList.ini holds it as one key section "Proxy" whose keys are written in a fixed
// order. Applying an entry sets the proxy of the whole process.

#include "RUV/RuvList.h"

#include <QNetworkProxyFactory>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>

struct TBrowserProxyRec {
    QString Title;
    // Each "host:port" (with "user:password@" in front for a proxy that asks for a login); an
    // IPv6 host is written in brackets.
    QString HTTP, Secue, FTP, Gopher, Socks;
    bool SameSettings = true;
    bool DisableLocal = false;
    // The bypass texts, one per line (CR LF between lines).
    QString DisableURL;
};

// Every text empty, SameSettings on, DisableLocal off.
std::unique_ptr<TBrowserProxyRec> NewProxyRecord();

// What applying an entry asks of the process: the proxy list text (empty: direct) and the hosts
// that bypass it.
struct TProxySettings {
    QString Text;
    bool BypassLocal = false;
    QStringList BypassList;
};

// The process-wide proxy setter. The default installs a TBrowserProxyFactory as the
// application's proxy factory (pages follow its answer for a query without URL, that is the
// HTTP proxy or else the SOCKS one; the program's own network requests get the proxy of their
// scheme and the bypass list). Replaceable, e.g. by tests that record the texts.
extern std::function<void(const TProxySettings& Settings)> SetProcessProxy;
void ApplyProcessProxy(const TProxySettings& Settings);

// Tells of each change of the process's proxy (ApplyProcessProxy and the WinInet-style setter
// send it once the new proxy is in place), for those that must pass it on, like the pages'
// engine.
class TProcessProxyChanges : public QObject {
    Q_OBJECT
Q_SIGNALS:
    void Changed();
};
TProcessProxyChanges& ProcessProxyChanges();

// Splits "host:port" (also "[v6]:port"); false when there is no port of 0 to 65535 (a wider
// number is refused, never cut to 16 bits). A login in front, "user:password@host:port", is
// split off into User and Password (when asked for) and is never part of Host. The program's
// own HTTP client takes its proxy host and port from here, or from
// TBrowserProxyFactory::queryProxy for the URL it fetches.
bool SplitProxyServer(const QString& Entry, QString& Host, int& Port, QString* User = nullptr, QString* Password = nullptr);

// The proxy text as the dialogs show it: a login before the "@" is masked ("****@host:port").
QString ProxyDisplayText(const QString& Proxy);
// The text to keep of a box that showed ProxyDisplayText(Stored) and now holds Shown: where the
// mask still stands before the "@", the stored login stays; anything else is taken as typed.
QString ProxyTextOfDisplay(const QString& Shown, const QString& Stored);

class TBrowserProxyFactory : public QNetworkProxyFactory {
public:
    explicit TBrowserProxyFactory(const TProxySettings& Settings);
    QList<QNetworkProxy> queryProxy(const QNetworkProxyQuery& Query) override;
    bool Bypassed(const QString& Host) const;

private:
    QNetworkProxy FHTTP{QNetworkProxy::NoProxy}, FHTTPS{QNetworkProxy::NoProxy}, FFTP{QNetworkProxy::NoProxy},
        FSocks{QNetworkProxy::NoProxy};
    TProxySettings FSettings;
};

class TBrowserProxyList : public TCustomRecordList<TBrowserProxyRec> {
public:
    WLX_CLASSNAME(TBrowserProxyList)
    TBrowserProxyList() : TCustomRecordList(true) {}

    // The Title of the entry applied last; empty for a direct connection.
    QString Current;

    TBrowserProxyRec* GetItem(int Index) const { return Items(Index); }
    // An index outside the list is the direct connection.
    void Apply(int Index);
    // The proxy list text Apply passes for Rec.
    static QString ProxyText(const TBrowserProxyRec& Rec);
    // Empty: direct. Otherwise the first entry of that exact title; no match changes nothing.
    void SelectByTitle(const QString& Title);
    // Copies of Source's records in order, and its Current.
    void Assign(const TBrowserProxyList& Source);

    // No section "Proxy": an empty list. Count is capped at the highest entry present + 1 and at
    // 1000; server fields without a valid port get the old "<Proto>Port" key (default 80, also
    // for a key beyond 65535).
    void LoadFromStream(TStream* Stream) override;
    void SaveToStream(TStream* Stream) override;
};
