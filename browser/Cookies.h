#pragma once
// Cookie jar of the HTTP client: one TCookie per domain and path with its name=value pairs, a
// list that finds the cookies to send for an address and takes the Set-Cookie fields of a
// reply, and a stream form under the magic "CookieList".
//
// Cookies without an expiry (session cookies) live in memory only and are never saved. Domains
// are compared without case; a domain attribute that is a public suffix is refused.

#include "RUV/RuvList.h"
#include "platform/Classes.h"

#include <QList>

#include <memory>
#include <mutex>
#include <vector>

class TCookie : public TObject {
public:
    WLX_CLASSNAME(TCookie)
    QByteArray Domain;
    TDateTime Expires = 0;  // local time; 0 when the cookie has no expiry
    QByteArray Path;
    bool Secure = false;
    bool HttpOnly = false;
    QByteArray SameSite;
    // True while the cookie has no expiry: it is kept for this run only.
    bool Session = true;

    // Applies a Set-Cookie text.
    void Parse(const QString& Text);
    // The pairs as sent in a Cookie field: "a=1; b=2;", in name order.
    QString CookieText() const;

    // Name=value pairs, sorted by name without regard to case.
    TFieldValueList Values;
};

class TCookieList {
public:
    int Count() const { return int(FItems.size()); }
    TCookie* Item(int Index) const { return FItems[size_t(Index)].get(); }
    void Add(std::unique_ptr<TCookie> Cookie);
    void Clear() { FItems.clear(); }
    // The cookie of that domain and path (compared without case); purges expired cookies.
    bool Find(const QByteArray& Domain, const QByteArray& Path, TCookie*& Cookie);
    // The cookies to send for URL, most recently added first; purges expired cookies.
    bool GetCookies(const QString& URL, QList<TCookie*>& Cookies);
    // A stream that does not begin with the magic changes nothing; a cookie that cannot be read
    // ends loading, keeping those before it.
    void LoadFromStream(TStream* Stream);
    // Session cookies are left out.
    void SaveToStream(TStream* Stream) const;

    // The local time expiry is measured against.
    static TDateTime NowLocal();

private:
    void Purge();
    std::vector<std::unique_ptr<TCookie>> FItems;
};

// A cookie list with the lock every access takes.
class TCookieJar {
public:
    class TLock {
    public:
        explicit TLock(TCookieJar& Jar) : FJar(Jar), FGuard(Jar.FMutex) {}
        TCookieList& List() { return FJar.FList; }

    private:
        TCookieJar& FJar;
        std::lock_guard<std::mutex> FGuard;
    };

private:
    std::mutex FMutex;
    TCookieList FList;
};

// True when Host lies in Domain: Host ends with Domain and either equals it, has a dot before
// it, or Domain begins with a dot. Both are compared in lower case.
bool CookieDomainMatch(const QByteArray& Host, const QByteArray& Domain);
// True when Domain (without a leading dot) is a public suffix such as "com" or "co.jp", or a
// single label that the suffix list does not name.
bool IsPublicSuffix(const QByteArray& Domain);

// Hands the Set-Cookie fields of a reply for a request to Host and Path over to the list.
void StoreSetCookies(const QString& Host, const QString& Path, const THeaderList& Headers, TCookieList& List);
