/*
 * Keeps the HTTP client's cookies and decides which of them go with a request. StoreSetCookies
 * takes the Set-Cookie fields of a reply, settles domain and path, turns away domains the host may
 * not set, and lets TCookie::Parse merge the pairs into the record that Find returns, or into a
 * new one. GetCookies works the other way and picks records by host, path and scheme. Both lookups
 * purge expired pairs first, so a TCookie pointer taken from the list holds good only until the
 * next lookup or Clear. Nothing here takes a lock; threads that share a list use TCookieJar's
 * mutex.
 */
#include "net/Cookies.h"

#include "RUV/RuvClasses.h"
#include "RUV/RuvDateTime.h"
#include "RUV/RuvHTTP.h"


#include <libpsl.h>

#include <algorithm>

#include <arpa/inet.h>
#include <netinet/in.h>

namespace {

// LoadFromStream reads exactly 10 bytes to compare with this text, so a change of its length has
// to be made there too.
const QByteArray Magic = "CookieList";
}  // namespace

// ---------------------------------------------------------------- TCookie

QString TCookie::CookieText() const
{
    return Values.GetText();
}

// Names are looked up in lower case because PairExpires is keyed that way. A result of 0 means the
// pair lasts for this run only. A pair without an entry falls back to the record, so callers pin
// such pairs in PairExpires before they change Session or Expires.
TDateTime TCookie::PairExpiry(const QString& Name) const
{
    const auto It = PairExpires.constFind(Name.toLower());
    if (It != PairExpires.constEnd())
        return It.value();
    return Session ? 0 : Expires;
}

void TCookie::SetAllPairsExpiry(TDateTime When)
{
    // Cleared first, so that names no longer in Values leave no entry behind.
    PairExpires.clear();
    for (int I = 0; I < Values.Count(); ++I)
        PairExpires.insert(Values.Items(I)->Name.toLower(), When);
    UpdateExpiry();
}

// PairExpiry may itself read Session and Expires, so both are written only after the loop. Pairs
// expiring at 10.5, 0 and 12.25 give Expires 12.25 and Session false; no pairs, or nothing but
// zeros, give Expires 0 and Session true.
void TCookie::UpdateExpiry()
{
    bool Any = false;
    TDateTime Latest = 0;
    for (int I = 0; I < Values.Count(); ++I) {
        const TDateTime E = PairExpiry(Values.Items(I)->Name);
        if (E != 0 && (!Any || E > Latest)) {
            Latest = E;
            Any = true;
        }
    }
    Session = !Any;
    Expires = Any ? Latest : 0;
}

void TCookie::PurgePairs(TDateTime Now)
{
    bool Changed = false;
    for (int I = Values.Count() - 1; I >= 0; --I) {
        const QString Name = Values.Items(I)->Name;
        const TDateTime E = PairExpiry(Name);
        if (E != 0 && E < Now) {
            // Later pairs may inherit the record's expiry: pin theirs before it changes.
            PairExpires.remove(Name.toLower());
            Values.Delete(I);
            Changed = true;
        }
    }
    if (Changed) {
        for (int I = 0; I < Values.Count(); ++I)
            PairExpires.insert(Values.Items(I)->Name.toLower(), PairExpiry(Values.Items(I)->Name));
        UpdateExpiry();
    }
}

// Gathers pairs and attributes in one pass and writes the pairs afterwards: in "a=1; Max-Age=60;
// b=2" both a and b get the 60 seconds. Path, Domain, SameSite and the two flags go straight into
// the record. Pairs already there under other names remain.
void TCookie::Parse(const QString& Text)
{
    // Attributes apply to the pairs of this text only, wherever they stand in it.
    QList<std::pair<QString, QString>> Pairs;
    bool HasExpiry = false, HasMaxAge = false;
    TDateTime Expiry = 0;
    for (const QString& Piece : Text.split(u';')) {
        const qsizetype Eq = Piece.indexOf(u'=');
        if (Eq < 0) {
            const QString Bare = Piece.trimmed().toLower();
            if (Bare == QLatin1String("secure"))
                Secure = true;
            else if (Bare == QLatin1String("httponly"))
                HttpOnly = true;
            continue;
        }
        const QString Name = Piece.left(Eq).trimmed();
        const QString Value = Piece.mid(Eq + 1).trimmed();
        const QString Lower = Name.toLower();
        if (Lower == QLatin1String("expires")) {
            // Cookie dates are written in GMT, which ParseDate keeps as written: shift to local
            // time. An unreadable date is ignored.
            try {
                const TDateTime D = UTCToLocalTime(ParseDate(Value));
                if (!HasMaxAge && !Value.isEmpty()) {  // max-age wins over expires
                    Expiry = D;
                    HasExpiry = true;
                }
            } catch (const Exception&) {
            }
        } else if (Lower == QLatin1String("max-age")) {
            bool Ok = false;
            const qint64 Secs = Value.toLongLong(&Ok);
            // A number that cannot be read is passed over, which leaves an expires attribute in
            // force.
            if (Ok) {
                HasMaxAge = true;
                HasExpiry = true;
                // Zero or a negative age is placed one second in the past, so a later purge
                // removes the pair; this is how a server deletes a cookie. Longer ages are cut to
                // 400 days before the seconds become days: 43200 adds 0.5.
                Expiry = Secs <= 0 ? TCookieList::NowLocal() - 1.0 / 86400.0
                                   : TCookieList::NowLocal() + double(std::min<qint64>(Secs, 400LL * 86400)) / 86400.0;
            }
        } else if (Lower == QLatin1String("path")) {
            Path = Value.toLatin1();
        } else if (Lower == QLatin1String("domain")) {
            Domain = Value.toLatin1().toLower();
        } else if (Lower == QLatin1String("samesite")) {
            SameSite = Value.toLatin1();
        } else if (Lower == QLatin1String("httponly")) {
            HttpOnly = true;
        } else if (Lower == QLatin1String("secure")) {
            Secure = true;  // "Secure=" and "Secure=1" as much as a bare "Secure"
        } else if (!Name.isEmpty()) {
            Pairs.append({Name, Value});
        }
    }
    if (Pairs.isEmpty())
        return;
    // Pairs already here keep their own expiry; pin it before the record's changes.
    for (int I = 0; I < Values.Count(); ++I)
        PairExpires.insert(Values.Items(I)->Name.toLower(), PairExpiry(Values.Items(I)->Name));
    for (const auto& [Name, Value] : Pairs) {
        Values.SetValue(Name, Value);
        // The 0 is stored on purpose: without an entry a session pair would inherit the record's
        // expiry and be saved with it.
        PairExpires.insert(Name.toLower(), HasExpiry ? Expiry : 0);
    }
    UpdateExpiry();
}

// ---------------------------------------------------------------- TCookieList

TDateTime TCookieList::NowLocal()
{
    return Now();
}

// Takes ownership and does not look for a record of the same domain and path; StoreSetCookies
// calls Find first for that reason.
void TCookieList::Add(std::unique_ptr<TCookie> Cookie)
{
    FItems.push_back(std::move(Cookie));
}

void TCookieList::Purge()
{
    const TDateTime Now = NowLocal();
    // Goes from the end so that erasing a record does not skip its neighbour. The unsigned index
    // is tested before it is lowered, which ends the loop after index 0.
    for (size_t I = FItems.size(); I-- > 0;) {
        TCookie* C = FItems[I].get();
        C->PurgePairs(Now);
        // A record whose pairs have all gone has nothing left to send.
        if (C->Values.Count() == 0)
            FItems.erase(FItems.begin() + qsizetype(I));
    }
}

// Cookie is null when the result is false. Otherwise it points to an object the list still owns,
// and with several matches it is the one added last.
bool TCookieList::Find(const QByteArray& Domain, const QByteArray& Path, TCookie*& Cookie)
{
    Purge();
    Cookie = nullptr;
    for (size_t I = FItems.size(); I-- > 0;) {
        TCookie* C = FItems[I].get();
        if (qstricmp(C->Domain.constData(), Domain.constData()) == 0 && qstricmp(C->Path.constData(), Path.constData()) == 0) {
            Cookie = C;
            return true;
        }
    }
    return false;
}

namespace {

// Brackets are stripped because inet_pton does not take them: "[::1]" is tested as "::1".
bool IsAddressHost(const QByteArray& HostIn)
{
    QByteArray Host = HostIn;
    if (Host.startsWith('[') && Host.endsWith(']'))
        Host = Host.mid(1, Host.size() - 2);
    in_addr A4;
    in6_addr A6;
    return inet_pton(AF_INET, Host.constData(), &A4) == 1 || inet_pton(AF_INET6, Host.constData(), &A6) == 1;
}

// The pairs of a cookie that outlast this run, in its stored text form, and their latest expiry.
QString LastingPairs(const TCookie& C, TDateTime& Latest)
{
    TFieldValueList Kept;
    Latest = 0;
    for (int I = 0; I < C.Values.Count(); ++I) {
        const TFieldValueRec* R = C.Values.Items(I);
        const TDateTime E = C.PairExpiry(R->Name);
        if (E == 0)
            continue;
        Kept.Add(R->Name, R->Value);
        // The first kept pair sets Latest without a comparison, because the starting 0 stands for
        // "no expiry" and is not a date to compare with.
        if (Kept.Count() == 1 || E > Latest)
            Latest = E;
    }
    return Kept.GetText();
}

}  // namespace

bool CookieDomainMatch(const QByteArray& HostIn, const QByteArray& DomainIn)
{
    const QByteArray Host = HostIn.toLower();
    const QByteArray Domain = DomainIn.toLower();
    // An address has no parent domains, and is none: only the address itself matches.
    if (IsAddressHost(Host) || IsAddressHost(Domain.startsWith('.') ? Domain.mid(1) : Domain))
        return Host == Domain;
    if (Domain.isEmpty() || !Host.endsWith(Domain))
        return false;
    if (Host.size() == Domain.size() || Domain.startsWith('.'))
        return true;
    return Host.at(Host.size() - Domain.size() - 1) == '.';
}

bool IsPublicSuffix(const QByteArray& DomainIn)
{
    QByteArray Domain = DomainIn.toLower();
    while (Domain.startsWith('.'))
        Domain.remove(0, 1);
    if (Domain.isEmpty())
        return true;
    // Loaded on the first call, which the language makes safe between threads, and kept until the
    // process ends. The built-in table of libpsl is the fallback when no newer data can be loaded.
    static const psl_ctx_t* Psl = [] {
        const psl_ctx_t* P = psl_latest(nullptr);
        return P ? P : psl_builtin();
    }();
    if (!Psl)
        return !Domain.contains('.');  // without suffix data only single labels are refused
    // An unlisted top-level label counts as a suffix too (the list's implicit "*" rule).
    return psl_is_public_suffix2(Psl, Domain.constData(), PSL_TYPE_ANY) != 0;
}

// The pointers still belong to the list and may die with its next purge, so a caller sharing the
// list keeps the lock for as long as it uses them.
bool TCookieList::GetCookies(const QString& URL, QList<TCookie*>& Cookies)
{
    Purge();
    Cookies.clear();
    TURI U;
    U.SetURI(URL);
    const QByteArray Host = U.Host().toLatin1();
    const QByteArray Path = U.GetPath().toLatin1();
    const bool Https = U.Scheme() == QLatin1String("https");
    for (size_t I = FItems.size(); I-- > 0;) {
        TCookie* C = FItems[I].get();
        if (!CookieDomainMatch(Host, C->Domain))
            continue;
        if (!Path.startsWith(C->Path))
            continue;
        if (C->Secure && !Https)
            continue;
        if (C->Values.Count() == 0)
            continue;  // a Set-Cookie without a pair gives nothing to send
        Cookies.append(C);
    }
    return !Cookies.isEmpty();
}

// Lasting records are gathered first because their number stands before them in the stream. The
// field order has to match LoadFromStream. One date is written per record, so pairs lasting 1 and
// 10 days both come back with the 10.
void TCookieList::SaveToStream(TStream* Stream) const
{
    struct TSaved {
        const TCookie* Cookie;
        QString Text;
        TDateTime Expires;
    };
    std::vector<TSaved> Saved;
    for (const auto& C : FItems) {
        TSaved S{C.get(), QString(), 0};
        S.Text = LastingPairs(*C, S.Expires);
        if (!S.Text.isEmpty())
            Saved.push_back(S);
    }
    Stream->WriteBuffer(Magic.constData(), int32_t(Magic.size()));
    StreamWriteInteger(Stream, int32_t(Saved.size()));
    for (const TSaved& S : Saved) {
        StreamWriteString(Stream, S.Cookie->Domain);
        StreamWriteString(Stream, DateTimeToISOText(idkDateMinutes, S.Expires).toLatin1());
        StreamWriteString(Stream, S.Cookie->Path);
        StreamWriteByte(Stream, S.Cookie->Secure ? 1 : 0);
        StreamWriteString(Stream, S.Text.toLatin1());
    }
}

// A record is built apart and added only once it is complete, so a read error halfway destroys it
// together with C. HttpOnly and SameSite are not part of the stream and come back with their
// defaults. A zero or negative count loads nothing.
void TCookieList::LoadFromStream(TStream* Stream)
{
    char Head[10];
    if (Stream->Read(Head, 10) != 10 || QByteArray(Head, 10) != Magic)
        return;
    Clear();
    int32_t Count = 0;
    try {
        Count = StreamReadInteger(Stream);
    } catch (const EReadError&) {
        return;
    }
    for (int32_t I = 0; I < Count; ++I) {
        auto C = std::make_unique<TCookie>();
        try {
            C->Domain = StreamReadString(Stream);
            C->Expires = ParseDate(QString::fromLatin1(StreamReadString(Stream)));
            C->Session = false;
            C->Path = StreamReadString(Stream);
            C->Secure = StreamReadByte(Stream) != 0;
            C->Values.SetText(QString::fromLatin1(StreamReadString(Stream)));
            C->SetAllPairsExpiry(C->Expires);
        } catch (const Exception&) {
            break;  // a damaged cookie ends loading; those before it stay
        }
        Add(std::move(C));
    }
}

// ---------------------------------------------------------------- StoreSetCookies

void StoreSetCookies(const QString& HostIn, const QString& Path, const THeaderList& Headers, TCookieList& List)
{
    const QByteArray Host = HostIn.toLatin1().toLower();
    for (int I = 0; I < Headers.Count(); ++I) {
        const QString Line = Headers.GetLine(I);
        if (!Line.startsWith(QLatin1String("Set-Cookie:"), Qt::CaseInsensitive))
            continue;
        QString Text = Line.mid(11);
        QByteArray Domain, CookiePath;
        bool HasDomain = false, HasPath = false;
        // Trims and lower-cases as Parse does, and like Parse lets the last duplicate win, so that
        // the key passed to Find equals the Domain and Path that Parse writes into the record.
        for (const QString& Attr : Text.split(u';')) {
            const qsizetype Eq = Attr.indexOf(u'=');
            if (Eq < 0)
                continue;
            const QString Name = Attr.left(Eq).trimmed().toLower();
            if (Name == QLatin1String("domain")) {
                HasDomain = true;
                Domain = Attr.mid(Eq + 1).trimmed().toLatin1().toLower();
            } else if (Name == QLatin1String("path")) {
                HasPath = true;
                CookiePath = Attr.mid(Eq + 1).trimmed().toLatin1();
            }
        }
        if (!HasDomain) {
            // The default is added to the text as well, because Parse is what fills the record's
            // Domain; the path below is handled in the same way.
            Text += QStringLiteral("; domain=") + QString::fromLatin1(Host);
            Domain = Host;
        }
        if (!HasPath) {
            // The default path is the request path up to and including its last slash:
            // "/shop/cart.html" gives "/shop/". Without a slash, lastIndexOf returns -1, the
            // result is empty and "/" is used.
            const QByteArray P = Path.toLatin1();
            CookiePath = P.left(P.lastIndexOf('/') + 1);
            if (CookiePath.isEmpty())
                CookiePath = "/";
            Text += QStringLiteral("; path=") + QString::fromLatin1(CookiePath);
        }
        // A suffix is refused unless it is the very host that answered (a single-label host
        // such as "localhost" then keeps its cookies to itself).
        const bool OwnHost = (Domain.startsWith('.') ? Domain.mid(1) : Domain) == Host;  // both lower case
        if (HasDomain && (!CookieDomainMatch(Host, Domain) || (IsPublicSuffix(Domain) && !OwnHost)))
            continue;
        // The raw pointer outlives the move into the list, since the list holds the object by
        // pointer and its growth does not relocate it.
        TCookie* Cookie = nullptr;
        if (!List.Find(Domain, CookiePath, Cookie)) {
            auto New = std::make_unique<TCookie>();
            Cookie = New.get();
            List.Add(std::move(New));
        }
        Cookie->Parse(Text);
    }
}
