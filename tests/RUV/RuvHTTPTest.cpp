#include "RUV/RuvHTTP.h"

#include <QElapsedTimer>
#include <gtest/gtest.h>

namespace {

QString Segs(const TURI& U)
{
    QStringList L;
    for (int I = 0; I < U.Segments()->Count(); ++I)
        L << U.Segments()->Strings(I);
    return L.join(u'|');
}

struct ParseCase {
    const char* In;
    const char* Scheme;
    const char* User;
    const char* Password;
    const char* Host;
    const char* Port;
    const char* Segments;
    const char* Document;
    const char* Query;
    const char* Fragment;
    const char* URI;       // GetURI under the default mask 15
    const char* URIWith7;  // GetURIWith(7): default ports written
};

const ParseCase ParseCases[] = {
    {"http://joe:secret@www.example.com:8080/a/./b/../c/d.html?x=1#top", "http", "joe", "secret",
     "www.example.com", "8080", "a|c", "d.html", "x=1", "top",
     "http://joe:secret@www.example.com:8080/a/c/d.html?x=1#top",
     "http://joe:secret@www.example.com:8080/a/c/d.html?x=1#top"},
    {"https://www.example.com/", "https", "", "", "www.example.com", "443", "", "", "", "",
     "https://www.example.com/", "https://www.example.com:443/"},
    {"http://www.example.com:abc/x", "http", "", "", "www.example.com:abc", "", "", "x", "", "",
     "http://www.example.com:abc/x", "http://www.example.com:abc/x"},
    // Ports are 1-5 digits up to 65535; anything else stays with the host.
    {"http://h:x1f/", "http", "", "", "h:x1f", "", "", "", "", "", "http://h:x1f/", "http://h:x1f/"},
    {"http://h:-12/", "http", "", "", "h:-12", "", "", "", "", "", "http://h:-12/", "http://h:-12/"},
    {"http://h:70000/", "http", "", "", "h:70000", "", "", "", "", "", "http://h:70000/", "http://h:70000/"},
    {"http://h:80/", "http", "", "", "h", "80", "", "", "", "", "http://h/", "http://h:80/"},
    {"http://h/dir/sub/?q=1", "http", "", "", "h", "", "dir|sub", "", "q=1", "",
     "http://h/dir/sub/?q=1", "http://h/dir/sub/?q=1"},
    // The fragment is cut first, so "?" inside it is kept with it.
    {"http://h/p#f?x", "http", "", "", "h", "", "", "p", "", "f?x", "http://h/p#f?x", "http://h/p#f?x"},
    {"ftp://h/../a", "ftp", "", "", "h", "21", "..", "a", "", "", "ftp://h/../a", "ftp://h:21/../a"},
    {"http://h/a/.", "http", "", "", "h", "", "a", "", "", "", "http://h/a/", "http://h/a/"},
    {"http://h/a/b/..", "http", "", "", "h", "", "a", "", "", "", "http://h/a/", "http://h/a/"},
    {"http://h/a//b", "http", "", "", "h", "", "a", "b", "", "", "http://h/a/b", "http://h/a/b"},
    {"http://h", "http", "", "", "h", "", "", "", "", "", "http://h/", "http://h/"},
    {" HTTP://u@h/x ", "http", "u", "", "h", "", "", "x", "", "", "http://u@h/x", "http://u@h/x"},
    // "scheme:///" has an empty authority.
    {"file:///home/x/a.txt", "file", "", "", "", "", "home|x", "a.txt", "", "", "file:///home/x/a.txt",
     "file:///home/x/a.txt"},
    // Without a scheme there is no path.
    {"www.x.com/a", "", "", "", "www.x.com", "", "", "a", "", "", "www.x.com", "www.x.com"},
    {"", "", "", "", "", "", "", "", "", "", "", ""},
    {"/", "", "", "", "", "", "", "", "", "", "", ""},
    {"?q#f", "", "", "", "", "", "", "", "q", "f", "?q#f", "?q#f"},
};

} // namespace

TEST(URI, ParseAndComposeTable)
{
    for (const ParseCase& C : ParseCases) {
        SCOPED_TRACE(C.In);
        TURI U;
        U.SetURI(QString::fromUtf8(C.In));
        EXPECT_EQ(U.Scheme(), QString::fromUtf8(C.Scheme));
        EXPECT_EQ(U.User(), QString::fromUtf8(C.User));
        EXPECT_EQ(U.Password(), QString::fromUtf8(C.Password));
        EXPECT_EQ(U.Host(), QString::fromUtf8(C.Host));
        EXPECT_EQ(U.Port(), QString::fromUtf8(C.Port));
        EXPECT_EQ(Segs(U), QString::fromUtf8(C.Segments));
        EXPECT_EQ(U.Document(), QString::fromUtf8(C.Document));
        EXPECT_EQ(U.Query(), QString::fromUtf8(C.Query));
        EXPECT_EQ(U.Fragment(), QString::fromUtf8(C.Fragment));
        EXPECT_EQ(U.GetURI(), QString::fromUtf8(C.URI));
        EXPECT_EQ(U.GetURIWith(7), QString::fromUtf8(C.URIWith7));
        EXPECT_FALSE(U.Modified());
    }
}

TEST(URI, MasksPartsAndModifiedState)
{
    TURI U;
    U.SetURI(QStringLiteral("http://joe:pw@h:8080/a/d.html?q=1#frag"));
    EXPECT_TRUE(U.Modified());
    EXPECT_EQ(U.GetURI(), QStringLiteral("http://joe:pw@h:8080/a/d.html?q=1#frag"));

    // Composing under another mask leaves the cache and the state alone.
    EXPECT_EQ(U.GetURIWith(0), QStringLiteral("http://h/a/d.html?q=1"));
    EXPECT_EQ(U.GetURIWith(ucmPort | ucmFragment), QStringLiteral("http://h:8080/a/d.html?q=1#frag"));
    EXPECT_EQ(U.GetDisplayURI(), QStringLiteral("http://h:8080/a/d.html?q=1#frag"));
    EXPECT_FALSE(U.Modified());
    EXPECT_EQ(U.ComposeMask(), 15);

    // SetPart marks a change only when the value differs; the scheme is lower-cased.
    U.SetPart(upHost, QStringLiteral("h"));
    EXPECT_FALSE(U.Modified());
    U.SetPart(upScheme, QStringLiteral("HTTPS"));
    EXPECT_TRUE(U.Modified());
    // Another mask composes the new parts but leaves the rebuild of the cache pending.
    EXPECT_EQ(U.GetURIWith(0), QStringLiteral("https://h/a/d.html?q=1"));
    EXPECT_TRUE(U.Modified());
    EXPECT_EQ(U.GetPart(upScheme), QStringLiteral("https"));
    EXPECT_EQ(U.GetURI(), QStringLiteral("https://joe:pw@h:8080/a/d.html?q=1#frag"));
    EXPECT_EQ(U.GetPart(8), QString());
    EXPECT_EQ(U.GetPart(-1), QString());
    U.SetPart(42, QStringLiteral("x"));
    EXPECT_FALSE(U.Modified());

    // Editing the segment list marks the URI for rebuilding.
    U.Segments()->Add(QStringLiteral("b"));
    EXPECT_TRUE(U.Modified());
    EXPECT_EQ(U.GetPath(), QStringLiteral("/a/b/d.html"));
    EXPECT_EQ(U.GetURI(), QStringLiteral("https://joe:pw@h:8080/a/b/d.html?q=1#frag"));

    U.SetComposeMask(ucmAll & ~ucmUserInfo);
    EXPECT_EQ(U.GetURI(), QStringLiteral("https://h:8080/a/b/d.html?q=1#frag"));

    U.Clear();
    EXPECT_EQ(U.ComposeMask(), 15);
    EXPECT_FALSE(U.Modified());
    EXPECT_EQ(U.GetURI(), QString());
    EXPECT_EQ(U.Segments()->Count(), 0);
}

TEST(URI, ResolveTable)
{
    struct Case {
        const char* Base;
        const char* Ref;
        const char* Out;
    };
    const Case Cases[] = {
        {"http://h:81/a/", "/x/y.html", "http://h:81/x/y.html"},
        {"http://u:p@h:8080/a/", "/r", "http://u:p@h:8080/r"},
        {"http://h/a", "c", "http://h/a/c"},
        {"http://h/a/", "../b", "http://h/b"},
        {"http://h/a/", "https://o/z", "https://o/z"},
        {"http://h/a/", "user@example.com", "user@example.com"},
        // A colon or an address inside the query does not make a reference absolute.
        {"http://h/a/", "page?t=12:00", "http://h/a/page?t=12:00"},
        {"http://h/a/", "list?to=a@b.com", "http://h/a/list?to=a@b.com"},
        // A network-path reference takes the base's scheme only.
        {"https://h/a/", "//cdn.example/y.js", "https://cdn.example/y.js"},
        {"https://h/a/", "", "https://h/a/"},
        {"  http://h/a/  ", "b", "http://h/a/b"},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(std::string(C.Base) + " + " + C.Ref);
        TURI U;
        U.Resolve(QString::fromUtf8(C.Base), QString::fromUtf8(C.Ref));
        EXPECT_EQ(U.GetURI(), QString::fromUtf8(C.Out));
    }
}

TEST(URI, MailAddressAndUrlHelpers)
{
    EXPECT_TRUE(TURI::IsMailAddress(QStringLiteral("mailto:joe.x-y@mail.example.co.jp")));
    EXPECT_TRUE(TURI::IsMailAddress(QStringLiteral("see a@b.com here")));
    EXPECT_FALSE(TURI::IsMailAddress(QStringLiteral("a@localhost")));
    EXPECT_FALSE(TURI::IsMailAddress(QStringLiteral("http://h/")));
    // \d is ASCII only: full-width digits are no address characters.
    EXPECT_FALSE(TURI::IsMailAddress(QStringLiteral("１@２.３")));

    struct Case {
        const char* In;
        const char* Dir;
        const char* File;
    };
    const Case Cases[] = {
        {"http://h/a/b.cgi?x=1/2", "http://h/a/b.cgi?x=1/", "2"},
        {"http://h/a/b.cgi?x=1", "http://h/a/", "b.cgi"},
        {"b.cgi?x?y", "b.cgi?x?y", "b.cgi?x"},
        {"http://h/", "http://h/", ""},
        {"", "", ""},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.In);
        EXPECT_EQ(ExtractURLDir(QString::fromUtf8(C.In)), QString::fromUtf8(C.Dir));
        EXPECT_EQ(ExtractURLFileName(QString::fromUtf8(C.In)), QString::fromUtf8(C.File));
    }
}

TEST(Entities, EncodeTable)
{
    // Only the four characters markup needs are written as references; the rest stays as it
    // is, so any XML reader reads the result (HTML names such as "&eacute;" are not XML).
    struct Case {
        QString In;
        QString Out;
    };
    const Case Cases[] = {
        {QStringLiteral("\"&<>é α'"), QStringLiteral("&quot;&amp;&lt;&gt;é α'")},
        {QString(QChar(153)) + QChar(0x2122), QString(QChar(153)) + QChar(0x2122)},
        {QStringLiteral("\u00A0\u00FF\u03A1\u03C9\u2026\u20AC\u2666"), QStringLiteral("\u00A0\u00FF\u03A1\u03C9\u2026\u20AC\u2666")},
        {QStringLiteral("日本語 plain text"), QStringLiteral("日本語 plain text")},
        {QStringLiteral("&lt;DVD版&gt;"), QStringLiteral("&amp;lt;DVD版&amp;gt;")},
        {QString(), QString()},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.In.toStdString());
        EXPECT_EQ(EncodeHTMLEntities(C.In), C.Out);
    }
}

TEST(Entities, DecodeTable)
{
    struct Case {
        QString In;
        QString Out;
    };
    const Case Cases[] = {
        {QStringLiteral("&lt x"), QStringLiteral("< x")},
        {QStringLiteral("&lt;&gt;&quot;&apos;"), QStringLiteral("<>\"'")},
        {QStringLiteral("&foo;"), QStringLiteral("&foo;")},
        {QStringLiteral("&LT;"), QStringLiteral("&LT;")},
        {QStringLiteral("&ltx;"), QStringLiteral("&ltx;")},
        {QStringLiteral("&#65;&#x41;&#X41"), QStringLiteral("AAA")},
        {QStringLiteral("&#8;&#9;"), QStringLiteral("&#8;\t")},
        {QStringLiteral("&trade;"), QString(QChar(0x2122))},
        {QStringLiteral("&#128512;&#x1F600;"), QStringLiteral("\U0001F600\U0001F600")},
        {QStringLiteral("&#xD800;"), QStringLiteral("&#xD800;")},
        {QStringLiteral("&#1114112;&#99999999999;"), QStringLiteral("&#1114112;&#99999999999;")},
        {QStringLiteral("a&&lt;b"), QStringLiteral("a&<b")},
        {QStringLiteral("&#; & &a &amp"), QStringLiteral("&#; & &a &")},
        {QStringLiteral("&lt&gt;;"), QStringLiteral("<>;")},
        {QStringLiteral("&#x;&#12ab;"), QStringLiteral("&#x;&#12ab;")},
        // Each reference is decoded exactly once: what it produced is never read again.
        {QStringLiteral("&amp;lt;"), QStringLiteral("&lt;")},
        {QStringLiteral("&amp;amp;lt;"), QStringLiteral("&amp;lt;")},
        {QStringLiteral("&#38;lt;"), QStringLiteral("&lt;")},
        {QStringLiteral("&amp;lt;DVD版&amp;gt;"), QStringLiteral("&lt;DVD版&gt;")},
        // Without ";": legacy names only, and never before "=" (query parameters).
        {QStringLiteral("?a=1&or=Outlook"), QStringLiteral("?a=1&or=Outlook")},
        {QStringLiteral("?a=1&ne_lat=35"), QStringLiteral("?a=1&ne_lat=35")},
        {QStringLiteral("?a=1&lt=5&copy=2&reg=3&not=4&and=5"), QStringLiteral("?a=1&lt=5&copy=2&reg=3&not=4&and=5")},
        {QStringLiteral("&not &or &ne &and"), QStringLiteral("&not &or &ne &and")},
        {QStringLiteral("&copy 2024 &reg, &eacute.&nbsp&amp"), QStringLiteral("© 2024 ®, é.\u00A0&")},
        {QStringLiteral("&or;&ne;&not;&and;"), QStringLiteral("\u2228\u2260\u00AC\u2227")},
        {QStringLiteral("&ampx &amp1 &amp="), QStringLiteral("&ampx &amp1 &amp=")},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.In.toStdString());
        EXPECT_EQ(DecodeHTMLEntities(C.In), C.Out);
    }
}

TEST(Entities, RoundTrip)
{
    const QString Plain = QStringLiteral("Tom & \"Jerry\" <b> café Ωμέγα → ∑ 日本 'x' &weird");
    EXPECT_EQ(DecodeHTMLEntities(EncodeHTMLEntities(Plain)), Plain);
    // Text that itself holds a reference comes back as it was, however often it is saved.
    QString S = QStringLiteral("&lt;DVD版&gt; &amp; ?a=1&lt=5");
    for (int Round = 0; Round < 3; ++Round)
        S = DecodeHTMLEntities(EncodeHTMLEntities(S));
    EXPECT_EQ(S, QStringLiteral("&lt;DVD版&gt; &amp; ?a=1&lt=5"));
    // Old files wrote HTML names: they still read.
    EXPECT_EQ(DecodeHTMLEntities(QStringLiteral("caf&eacute;&nbsp;&alpha;&hellip;&trade;")),
              QStringLiteral("café\u00A0α…\u2122"));
}

TEST(Entities, DecodingIsLinear)
{
    // "&" followed by many "amp;" once took one pass per "amp;" (seconds here; now well under
    // a millisecond).
    const QString S = u'&' + QStringLiteral("amp;").repeated(20000);
    QElapsedTimer Timer;
    Timer.start();
    const QString R = DecodeHTMLEntities(S);
    EXPECT_EQ(R, u'&' + QStringLiteral("amp;").repeated(19999));
    EXPECT_LT(Timer.elapsed(), 2000);
}
