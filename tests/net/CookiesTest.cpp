/*
 * Drives the cookie list from both ends: whole header lines go in as a server would send them, and
 * the Cookie texts that come back for an address are compared. Most tests work through Store and
 * then Sent on a list of their own, so that storing, matching and expiry are checked together. The
 * others call the parser directly, write the list to a memory stream and load it again, or let
 * THTTPSend share a TCookieJar across two requests to a local server. Times are day counts in
 * local time, so seconds appear divided by 86400.
 */
#include "net/Cookies.h"
#include "net/HTTPSend.h"

#include "RUV/RuvClasses.h"
#include "RUV/RuvDateTime.h"
#include "support/TestServer.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QLocale>
#include <QTimeZone>

namespace {

// Host and Path are those of the request that was answered; they serve when a line names no domain
// or path. Lines are complete header lines, field name included, so other headers can be mixed in.
// Calls on the same List add up.
void Store(TCookieList& List, const char* Host, const char* Path, std::initializer_list<const char*> Lines)
{
    THeaderList H;
    for (const char* L : Lines)
        H.Add(QString::fromLatin1(L));
    StoreSetCookies(QString::fromLatin1(Host), QString::fromLatin1(Path), H, List);
}

// The Cookie texts the list gives for URL, in order.
QStringList Sent(TCookieList& List, const char* URL)
{
    // List is not const here because a search also drops pairs that have expired. The texts are
    // copied out, so the result does not depend on the cookie pointers later. When GetCookies
    // returns false the result is an empty list.
    QList<TCookie*> Cookies;
    QStringList Texts;
    if (List.GetCookies(QString::fromLatin1(URL), Cookies))
        for (TCookie* C : Cookies)
            Texts << C->CookieText();
    return Texts;
}

}  // namespace

TEST(Cookies, StoredWithTheRequestHostAndFolderAndUpdatedInPlace)
{
    TCookieList List;
    Store(List, "www.example.com", "/dir/page.html", {"Set-Cookie: id=1"});
    ASSERT_EQ(List.Count(), 1);
    EXPECT_EQ(List.Item(0)->Domain, QByteArray("www.example.com"));
    // Without a path attribute the path is the request path up to and including its last slash, so
    // "/dir/page.html" gives "/dir/".
    EXPECT_EQ(List.Item(0)->Path, QByteArray("/dir/"));
    // Another page of the same folder yields the same domain and path, so id is replaced and no
    // second record appears. The lower-case field name must be recognised too, and the
    // Content-Type line passed over.
    Store(List, "www.example.com", "/dir/other.html", {"set-cookie: id=2", "Content-Type: text/html"});
    ASSERT_EQ(List.Count(), 1);
    // Without an expiry the cookie lives for this run: it is sent, not purged.
    EXPECT_EQ(Sent(List, "http://www.example.com/dir/x"), QStringList{QStringLiteral("id=2;")});
    EXPECT_EQ(Sent(List, "http://www.example.com/other/"), QStringList{});
}

TEST(Cookies, SetCookieLinesAgainstAddresses)
{
    // From is the host that answered; when null, the host of URL is used. An empty Expected means
    // that nothing may be sent.
    struct Case { const char* Line; const char* URL; const char* Expected; const char* From = nullptr; };
    // The first row also fixes the order: pairs are sent sorted by name, not as they arrived. Each
    // row gives a path, so the request folder plays no part in this table.
    const Case Cases[] = {
        {"Set-Cookie: b=2; a=1; path=/", "http://h.test/", "a=1; b=2;"},
        {"Set-Cookie: s=1; domain=example.com; path=/", "http://www.example.com/", "s=1;"},
        {"Set-Cookie: s=1; domain=example.com; path=/", "http://WWW.Example.COM/", "s=1;"},
        {"Set-Cookie: s=1; domain=example.com; path=/", "http://example.com/", "s=1;"},
        {"Set-Cookie: s=1; domain=example.com; path=/", "http://badexample.com/", ""},
        {"Set-Cookie: s=1; domain=.example.com; path=/", "http://a.b.example.com/", "s=1;"},
        {"Set-Cookie: p=1; path=/app", "http://www.example.com/app/x", "p=1;"},
        {"Set-Cookie: p=1; path=/app", "http://www.example.com/other", ""},
        {"Set-Cookie: sec=1; Secure; path=/", "http://www.example.com/", ""},
        {"Set-Cookie: sec=1; Secure; path=/", "https://www.example.com/", "sec=1;"},
        // Attributes are not values.
        {"Set-Cookie: v=1; Max-Age=3600; HttpOnly; SameSite=Lax; path=/", "http://www.example.com/", "v=1;"},
        // A domain the host does not lie in, and public suffixes, are refused.
        {"Set-Cookie: x=1; domain=other.test; path=/", "http://other.test/", "", "www.example.com"},
        {"Set-Cookie: x=1; domain=.com; path=/", "http://a.com/", ""},
        {"Set-Cookie: x=1; domain=com; path=/", "http://www.example.com/", ""},
        {"Set-Cookie: x=1; domain=co.jp; path=/", "http://shop.co.jp/", ""},
        {"Set-Cookie: x=1; domain=test; path=/", "http://a.test/", ""},
        // The host that answered may name itself, even a single label.
        {"Set-Cookie: x=1; domain=localhost; path=/", "http://localhost/", "x=1;"},
        // Already expired, by date or by max-age: stored and gone at the next search.
        {"Set-Cookie: old=1; expires=Thu, 01-Jan-1970 00:00:01 GMT; path=/", "http://www.example.com/", ""},
        {"Set-Cookie: old=1; max-age=0; path=/", "http://www.example.com/", ""},
        {"Set-Cookie: new=1; expires=Fri, 01 Jan 2100 00:00:00 GMT; path=/", "http://www.example.com/", "new=1;"},
        // "Secure" with a value still makes the cookie secure (and is no value of its own).
        {"Set-Cookie: sec=1; Secure=; path=/", "http://www.example.com/", ""},
        {"Set-Cookie: sec=1; Secure=1; path=/", "http://www.example.com/", ""},
        {"Set-Cookie: sec=1; SECURE=1; path=/", "https://www.example.com/", "sec=1;"},
        // An address host matches only itself, never a suffix of its digits.
        {"Set-Cookie: x=1; domain=0.0.1; path=/", "http://10.0.0.1/", "", "127.0.0.1"},
        {"Set-Cookie: x=1; domain=.0.0.1; path=/", "http://10.0.0.1/", "", "127.0.0.1"},
        {"Set-Cookie: x=1; path=/", "http://x.127.0.0.1/", "", "127.0.0.1"},
        {"Set-Cookie: x=1; path=/", "http://[::1]/", "x=1;", "[::1]"},
        {"Set-Cookie: x=1; path=/", "http://[1::1]/", "", "[::1]"},
        {"Set-Cookie: x=1; domain=127.0.0.1; path=/", "http://127.0.0.1/", "x=1;"},
        {"Set-Cookie: x=1; path=/", "http://127.0.0.1/", "x=1;"},
    };
    // A fresh list for each row keeps a cookie of one row from answering the next.
    for (const Case& C : Cases) {
        TCookieList List;
        const char* Host = C.URL + (QByteArray(C.URL).startsWith("https") ? 8 : 7);
        const QByteArray HostOnly = QByteArray(Host).left(QByteArray(Host).indexOf('/')).toLower();
        Store(List, C.From ? C.From : HostOnly.constData(), "/", {C.Line});
        const QStringList Got = Sent(List, C.URL);
        // Joining with a bar shows two records as "x=1;|y=2;", so a pair sent from an unexpected
        // second record fails the comparison.
        EXPECT_EQ(Got.join(u'|'), QString::fromLatin1(C.Expected)) << C.Line << " for " << C.URL;
    }
}

TEST(Cookies, ExpiryAndAttributesAreParsed)
{
    // Parse takes the text after the field name and knows no host, so the domain is kept as given;
    // it is not checked against a sender here.
    TCookie C;
    C.Parse(QStringLiteral("a=1; expires=Fri, 01 Jan 2100 00:00:00 GMT; HttpOnly; SameSite=Strict; secure; path=/p; domain=d.test"));
    EXPECT_FALSE(C.Session);
    // The unit is days, so this asks for more than about 50 years ahead. The wide margin makes the
    // check independent of the time zone.
    EXPECT_GT(C.Expires, TCookieList::NowLocal() + 365 * 50);
    EXPECT_TRUE(C.HttpOnly);
    EXPECT_TRUE(C.Secure);
    EXPECT_EQ(C.SameSite, QByteArray("Strict"));
    EXPECT_EQ(C.Path, QByteArray("/p"));
    EXPECT_EQ(C.Domain, QByteArray("d.test"));
    EXPECT_EQ(C.CookieText(), QStringLiteral("a=1;"));
    TCookie M;
    M.Parse(QStringLiteral("m=1; max-age=60"));
    // Max-age counts from the moment of parsing: 60 seconds are 60/86400 of a day. The 5 seconds
    // allow for the time between Parse and this line.
    EXPECT_NEAR(M.Expires, TCookieList::NowLocal() + 60.0 / 86400, 5.0 / 86400);
}

// With a zone five hours behind GMT and an expiry 30 minutes ahead, each wrong shift shows.
// Shifted twice, the cookie would have expired 4.5 hours ago and not be sent; left unshifted, it
// would last 5.5 hours and miss the expected time.
TEST(Cookies, ExpiryInGMTIsShiftedToLocalTimeOnce)
{
    struct FixedZone : TimeZoneSource {
        QTimeZone Zone() const override { return QTimeZone(-5 * 3600); }
    };
    // The zone source is shared beyond this test, so the previous one is kept and put back at the
    // end.
    auto Old = SetTimeZoneSource(std::make_unique<FixedZone>());
    // The C locale gives English day and month names whatever the system language, and the quotes
    // make GMT literal text instead of format letters.
    const QString Soon = QLocale::c().toString(QDateTime::currentDateTimeUtc().addSecs(1800),
                                               QStringLiteral("ddd, dd MMM yyyy hh:mm:ss 'GMT'"));
    TCookieList List;
    THeaderList H;
    H.Add(QStringLiteral("Set-Cookie: soon=1; path=/; expires=") + Soon);
    StoreSetCookies(QStringLiteral("h.test"), QStringLiteral("/"), H, List);
    EXPECT_EQ(Sent(List, "http://h.test/"), QStringList{QStringLiteral("soon=1;")});
    ASSERT_EQ(List.Count(), 1);
    // Now() follows the replaced zone, as the stored expiry must. One minute of tolerance covers
    // the running time and the seconds lost in the text.
    EXPECT_NEAR(List.Item(0)->Expires, Now() + 1800.0 / 86400, 60.0 / 86400);
    SetTimeZoneSource(std::move(Old));
}

TEST(Cookies, StreamFormat)
{
    TCookieList List;
    Store(List, "a.test", "/", {"Set-Cookie: one=1; expires=Fri, 01 Jan 2100 00:00:00 GMT; path=/"});
    Store(List, "b.test", "/x/", {"Set-Cookie: two=2; b=3; expires=Fri, 01 Jan 2100 00:00:00 GMT; secure"});
    Store(List, "c.test", "/", {"Set-Cookie: three=3; expires=Fri, 01 Jan 2100 00:00:00 GMT; path=/"});
    Store(List, "d.test", "/", {"Set-Cookie: session=1; path=/"});
    ASSERT_EQ(List.Count(), 4);
    TMemoryStream S;
    List.SaveToStream(&S);
    const QByteArray Bytes = S.Bytes();
    EXPECT_TRUE(Bytes.startsWith("CookieList\x03\0\0\0"));  // the session cookie is not saved
    // A string is stored as a 32-bit length, low byte first, followed by its bytes: 6 for
    // "b.test". The explicit size 10 (4 + 6) is needed because the literal contains null bytes.
    EXPECT_TRUE(Bytes.contains(QByteArray("\x06\0\0\0b.test", 10)));
    // The pairs are written as one text in name order: "b=3; two=2;" has 11 characters, hence 0x0b
    // and 4 + 11 = 15 bytes.
    EXPECT_TRUE(Bytes.contains(QByteArray("\x0b\0\0\0b=3; two=2;", 15)));

    TCookieList Loaded;
    // Saving leaves the stream at its end, so it must be rewound before loading.
    S.SetPosition(0);
    Loaded.LoadFromStream(&S);
    ASSERT_EQ(Loaded.Count(), 3);
    // The session record was stored last, so leaving it out does not move the others: index 1 is
    // b.test in both lists.
    EXPECT_EQ(Loaded.Item(1)->Domain, QByteArray("b.test"));
    EXPECT_EQ(Loaded.Item(1)->Path, QByteArray("/x/"));
    EXPECT_TRUE(Loaded.Item(1)->Secure);
    EXPECT_EQ(Loaded.Item(1)->CookieText(), QStringLiteral("b=3; two=2;"));
    // Allows a minute (1/1440 of a day) of difference, so the saved form of the time need not be
    // exact to the last digit.
    EXPECT_NEAR(Loaded.Item(1)->Expires, List.Item(1)->Expires, 1.0 / 1440);

    // A wrong magic leaves the list as it was.
    TMemoryStream Bad(QByteArray("CookieLisX\x01\0\0\0", 14));
    Loaded.LoadFromStream(&Bad);
    EXPECT_EQ(Loaded.Count(), 3);

    // A stream cut inside the third cookie gives the first two.
    TMemoryStream Cut(Bytes.left(Bytes.indexOf("c.test") + 3));
    // The cut falls after "c.t", short of the six characters of that domain, so the third record
    // must be dropped whole and not added half filled.
    TCookieList Partial;
    Partial.LoadFromStream(&Cut);
    ASSERT_EQ(Partial.Count(), 2);
    EXPECT_EQ(Partial.Item(0)->Domain, QByteArray("a.test"));
}

TEST(Cookies, SessionPairsAreNeverSaved)
{
    // A session pair and a lasting pair of the same domain and path share one record; only the
    // lasting pair reaches the stream, and a record of session pairs only is left out.
    TCookieList List;
    Store(List, "a.test", "/", {"Set-Cookie: s=1; path=/", "Set-Cookie: p=2; expires=Fri, 01 Jan 2100 00:00:00 GMT; path=/"});
    // The lasting pair comes first here and the session pair second, the reverse of a.test: a
    // later session pair must not turn its neighbour into one.
    Store(List, "b.test", "/", {"Set-Cookie: keep=1; expires=Fri, 01 Jan 2100 00:00:00 GMT; path=/", "Set-Cookie: s2=1; path=/"});
    Store(List, "c.test", "/", {"Set-Cookie: only=1; path=/"});
    ASSERT_EQ(List.Count(), 3);
    // In memory every pair is sent.
    EXPECT_EQ(Sent(List, "http://a.test/"), QStringList{QStringLiteral("p=2; s=1;")});
    TMemoryStream S;
    List.SaveToStream(&S);
    // Two records are counted, not three: c.test holds a session pair only. The size 14 is ten
    // letters of magic and four bytes of count.
    EXPECT_TRUE(S.Bytes().startsWith(QByteArray("CookieList\x02\0\0\0", 14)));
    EXPECT_FALSE(S.Bytes().contains("s=1")) << S.Bytes().toStdString();
    EXPECT_FALSE(S.Bytes().contains("s2=1"));
    EXPECT_FALSE(S.Bytes().contains("only=1"));
    S.SetPosition(0);
    TCookieList Loaded;
    Loaded.LoadFromStream(&S);
    EXPECT_EQ(Sent(Loaded, "http://a.test/"), QStringList{QStringLiteral("p=2;")});
    EXPECT_EQ(Sent(Loaded, "http://b.test/"), QStringList{QStringLiteral("keep=1;")});

    // Each pair keeps its own expiry: one that has passed goes, its neighbour stays.
    TCookieList Mixed;
    Store(Mixed, "m.test", "/", {"Set-Cookie: late=1; expires=Fri, 01 Jan 2100 00:00:00 GMT; path=/",
                                 "Set-Cookie: gone=1; max-age=0; path=/"});
    // max-age=0 has already run out at the first search, which removes that pair but must leave
    // the record and its other pair.
    EXPECT_EQ(Sent(Mixed, "http://m.test/"), QStringList{QStringLiteral("late=1;")});
}

TEST(Cookies, TheClientSendsAndStoresCookiesThroughAJar)
{
    TRecorder Heads;
    TTestServer S([&](TTestConn& C) {
        Heads.Add(C.ReadHead());
        C.Send("HTTP/1.0 200 OK\r\nSet-Cookie: sid=abc; path=/\r\nSet-Cookie: theme=dark; path=/\r\nContent-Length: 0\r\n\r\n");
    });
    TCookieJar Jar;
    // The client only holds a pointer to the jar, so the jar is declared first and outlives it.
    THTTPSend H;
    H.CookieJar = &Jar;
    TMemoryStream Out;
    H.Get(S.Base() + "/page", &Out);
    EXPECT_FALSE(Heads.Last().contains("Cookie:"));
    // Drops header lines left from the first request, so the Cookie field of the second can come
    // only from the jar.
    H.Headers.Clear();
    H.Get(S.Base() + "/page", &Out);
    // Both pairs belong to the one cookie of that host and path.
    EXPECT_TRUE(Heads.Last().contains("\r\nCookie: sid=abc; theme=dark;\r\nHost: ")) << Heads.Last().toStdString();
    // The jar's list is read with its mutex held. L is declared last, so the lock is released
    // before the jar is destroyed.
    std::lock_guard<std::mutex> L(Jar.Mutex());
    EXPECT_EQ(Jar.List().Count(), 1);
}

TEST(Cookies, ASetCookieWithoutAPairSendsNoEmptyField)
{
    TRecorder Heads;
    TTestServer S([&](TTestConn& C) {
        Heads.Add(C.ReadHead());
        // No line here yields a pair: one has nothing before its attributes, one is an attribute
        // alone, and one has a value without a name.
        C.Send("HTTP/1.0 200 OK\r\nSet-Cookie: ; path=/\r\nSet-Cookie: Secure\r\nSet-Cookie: =v; path=/\r\nContent-Length: 0\r\n\r\n");
    });
    TCookieJar Jar;
    THTTPSend H;
    H.CookieJar = &Jar;
    TMemoryStream Out;
    H.Get(S.Base() + "/page", &Out);
    H.Headers.Clear();
    H.Get(S.Base() + "/page", &Out);
    // Only the second request can show the outcome, since the first leaves before any reply has
    // been stored.
    EXPECT_FALSE(Heads.Last().contains("Cookie:")) << Heads.Last().toStdString();
}
