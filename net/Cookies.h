#pragma once
// Cookie jar of the HTTP client: one TCookie per domain and path with its name=value pairs, a
// list that finds the cookies to send for an address and takes the Set-Cookie fields of a
// reply, and a stream form under the magic "CookieList".
//
// Cookies without an expiry (session cookies) live in memory only and are never saved. Every
// name=value pair keeps its own expiry, so a session pair is not saved because another pair of
// the same domain and path lasts; the record's Expires is the latest of its pairs'. Domains are
// compared without case; a domain attribute that is a public suffix is refused, and an address
// host matches only a domain equal to it.

#include "RUV/RuvList.h"
#include "platform/Classes.h"

#include <QHash>
#include <QList>

#include <memory>
#include <mutex>
#include <vector>

class TCookie : public TObject {
public:
    WLX_CLASSNAME(TCookie)
    QByteArray Domain;
    TDateTime Expires = 0;  // local time; the latest expiry of its pairs, 0 when none has one
    QByteArray Path;
    bool Secure = false;
    bool HttpOnly = false;
    QByteArray SameSite;
    // True while no pair has an expiry: the cookie is kept for this run only.
    bool Session = true;

    // Applies a Set-Cookie text.
    void Parse(const QString& Text);
    // The pairs as sent in a Cookie field: "a=1; b=2;", in name order.
    QString CookieText() const;

    // Name=value pairs, sorted by name without regard to case.
    TFieldValueList Values;
    // The expiry of each pair by lower-cased name (local time; 0: for this run only). A pair
    // without an entry takes the record's (Session, Expires).
    QHash<QString, TDateTime> PairExpires;

    TDateTime PairExpiry(const QString& Name) const;
    // Gives every pair the record's expiry (after the record was read from a stream).
    void SetAllPairsExpiry(TDateTime When);
    // Drops the pairs whose expiry is before Now; Session and Expires follow what is left.
    void PurgePairs(TDateTime Now);
    // Session and Expires from the pairs.
    void UpdateExpiry();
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

// A cookie list shared between threads: every access to List() is made while holding Mutex(),
// with a standard lock holder (std::lock_guard, std::scoped_lock).
class TCookieJar {
public:
    std::mutex& Mutex() { return FMutex; }
    TCookieList& List() { return FList; }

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
