#pragma once
// A page server for the cookie tests: every path answers an HTML page titled after it (or the
// body the test gives for that path), /set also sends the test's Set-Cookie lines, and each
// request's Cookie header is kept with its path; and the check that a profile sends no cookie.

#include "support/TestServer.h"
#include "support/WaitUntil.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QUrl>
#include <QWebEnginePage>
#include <QWebEngineProfile>

#include <functional>

class TCookieServer {
public:
    using TBody = std::function<QByteArray(const QByteArray& Path)>;

    explicit TCookieServer(QByteArray SetCookieLines, TBody Body = {})
        : FSetCookie(std::move(SetCookieLines)), FBody(std::move(Body)), FServer([this](TTestConn& C) { Serve(C); })
    {
    }

    QString URL(const char* Path) const { return QString::fromLatin1(FServer.Base() + Path); }
    // Requests of Path so far.
    int Count(const QByteArray& Path)
    {
        int N = 0;
        for (const QByteArray& L : Requests.Items())
            N += L.startsWith(QByteArray(Path + " "));
        return N;
    }
    // The Cookie header the last request of Path carried; "(none)" while Path was not asked for.
    QByteArray CookieOf(const QByteArray& Path)
    {
        QByteArray R = "(none)";
        for (const QByteArray& L : Requests.Items())
            if (L.startsWith(QByteArray(Path + " ")))
                R = L.mid(Path.size() + 1);
        return R;
    }

    TRecorder Requests;

private:
    void Serve(TTestConn& C)
    {
        const QByteArray Head = C.ReadHead();
        if (Head.isEmpty())
            return;
        const QByteArray Path = Head.split(' ').value(1);
        QByteArray Cookie;
        for (const QByteArray& L : Head.split('\n'))
            if (L.toLower().startsWith("cookie:"))
                Cookie = L.mid(7).trimmed();
        Requests.Add(Path + " " + Cookie);
        QByteArray Body = FBody ? FBody(Path) : QByteArray();
        if (Body.isEmpty())
            Body = "<html><head><title>" + Path.mid(1) + "</title></head><body>x</body></html>";
        const QByteArray Extra = Path == "/set" ? FSetCookie : QByteArray();
        C.Send("HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nConnection: close\r\nCache-Control: no-store\r\n" + Extra +
               "Content-Length: " + QByteArray::number(Body.size()) + "\r\n\r\n" + Body);
    }

    const QByteArray FSetCookie;
    const TBody FBody;
    TTestServer FServer;
};

// Loads Path of Site in a page of Profile until the request carries no Cookie header (a cleared
// cookie store empties in the background); false when it still carries one after 30 seconds.
inline bool ProfileSendsNoCookie(QWebEngineProfile* Profile, TCookieServer& Site, const char* Path)
{
    QWebEnginePage Page(Profile);
    return WaitUntil([&] {
        bool Done = false;
        const auto C = QObject::connect(&Page, &QWebEnginePage::loadFinished, [&] { Done = true; });
        Page.load(QUrl(Site.URL(Path)));
        WaitUntil([&] { return Done; });
        QObject::disconnect(C);
        return Site.CookieOf(Path).isEmpty();
    }, 30000);
}
