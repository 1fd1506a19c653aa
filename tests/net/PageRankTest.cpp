#include "net/PageRank.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

namespace {

// Keeps the service settings of one test from leaking into the next.
struct SettingsGuard {
    TWebServiceSettings Saved = WebServiceSettings();
    ~SettingsGuard() { WebServiceSettings() = Saved; }
};

}  // namespace

TEST(PageRank, ChecksumMatchesReferenceValues)
{
    struct Case { const char16_t* Text; uint32_t Seed; uint32_t Hash; };
    // Values from an independent implementation of the same hash.
    const Case Cases[] = {
        {u"", 0, 3175731469u},
        {u"a", 0, 703514648u},
        {u"abcdefghijkl", 0, 186334885u},               // exactly one block
        {u"abcdefghijklmnopqrstuvw", 7, 3219367913u},   // one block and 11 left over
        {u"info:http://example.com/", 0, 2741618981u},
        {u"info:http://example.com/", 0x12345678u, 2054858600u},
        {u"info:http://x/\u3042", 0, 829039215u},        // a code above 255 keeps its full value
    };
    for (const Case& C : Cases)
        EXPECT_EQ(PageRankChecksum(QString::fromUtf16(C.Text), C.Seed), C.Hash) << QString::fromUtf16(C.Text).toStdString();
}

TEST(PageRank, ParsesReplies)
{
    struct Case { const char* Reply; int Rank; };
    const Case Cases[] = {
        {"Rank_1:1:7\n", 7},
        {"\r\nRank_1:2:10\r\n", 10},
        {"other\nRank_1:1:0", 0},
        {"Rank_1:1:x", -1},
        {"Rank_1:15", -1},
        {"", -1},
        {"nothing here\n", -1},
        {"xxRank_1:1:4", -1},  // the first 7 characters are cut by position, not at the marker
    };
    for (const Case& C : Cases)
        EXPECT_EQ(ParsePageRankReply(QString::fromLatin1(C.Reply)), C.Rank) << C.Reply;
}

TEST(PageRank, FormEncodesQueries)
{
    EXPECT_EQ(FormEncode("AZaz09!$'()*-.@_"), QStringLiteral("AZaz09!$'()*-.@_"));
    EXPECT_EQ(FormEncode("a b&c=d/e?f#g%h+"), QStringLiteral("a+b%26c%3Dd%2Fe%3Ff%23g%25h%2B"));
    EXPECT_EQ(FormEncode(QByteArray("\x00\xff", 2)), QStringLiteral("%00%FF"));

    SettingsGuard G;
    WebServiceSettings().WebSearchBase = QStringLiteral("http://search.test/");
    EXPECT_EQ(BuildWebSearchURL(QStringLiteral("wendlarix 日本")),
              QStringLiteral("http://search.test/search?sourceid=navclient&gfns=1&ie=UTF-8&num=50&q=wendlarix+%E6%97%A5%E6%9C%AC"));
}

TEST(PageRank, QueryAddressOnlyForWebPagesAndWhenEnabled)
{
    SettingsGuard G;
    WebServiceSettings().PageRankBase.clear();
    EXPECT_TRUE(BuildPageRankURL(QStringLiteral("http://example.com/")).isEmpty());

    WebServiceSettings().PageRankBase = QStringLiteral("http://rank.test/");
    WebServiceSettings().PageRankSeed = 0x12345678u;
    EXPECT_EQ(BuildPageRankURL(QStringLiteral("http://example.com/")),
              QStringLiteral("http://rank.test/search?client=navclient-auto&ch=62054858600&ie=UTF-8&features=Rank&q=info%3Ahttp%3A%2F%2Fexample.com%2F"));
    // The address is encoded, so its own query cannot add keys to ours.
    EXPECT_TRUE(BuildPageRankURL(QStringLiteral("https://a.test/?x=1&features=y")).endsWith(
        QStringLiteral("q=info%3Ahttps%3A%2F%2Fa.test%2F%3Fx%3D1%26features%3Dy")));
    for (const char* Other : {"file:///home/user/secret.html", "about:blank", "ftp://intranet/x", "javascript:alert(1)"})
        EXPECT_TRUE(BuildPageRankURL(QString::fromLatin1(Other)).isEmpty()) << Other;
}

TEST(PageRank, DrawsTheBar)
{
    const QRgb White = qRgb(255, 255, 255), Frame = qRgb(153, 152, 153), Fill = qRgb(95, 172, 96),
               Edge = qRgb(70, 153, 71), Silver = qRgb(192, 192, 192);
    auto Paint = [](int Rank, bool Enabled) {
        QImage Img(75, 20, QImage::Format_RGB32);
        Img.fill(qRgb(0, 0, 0));
        QPainter P(&Img);
        DrawPageRankBar(Rank, &P, 5, 3, Enabled, 65, 14);
        P.end();
        return Img;
    };
    // Width of the bar: the last x whose middle row is not white, inside the frame.
    auto BarWidth = [&](const QImage& Img) {
        int W = 0;
        for (int X = 6; X < 69; ++X)
            if (Img.pixel(X, 9) != White)
                W = X - 5 + 1;
        return W;
    };
    struct Case { int Rank; bool Enabled; int Width; };
    for (const Case C : {Case{0, true, 0}, Case{5, true, 30}, Case{10, true, 60}, Case{12, true, 60}, Case{3, false, 60}}) {
        const QImage Img = Paint(C.Rank, C.Enabled);
        SCOPED_TRACE(testing::Message() << "rank " << C.Rank << " enabled " << C.Enabled);
        EXPECT_EQ(BarWidth(Img), C.Width);
        // The frame surrounds the whole rectangle and nothing is drawn outside it.
        EXPECT_EQ(Img.pixel(5, 3), Frame);
        EXPECT_EQ(Img.pixel(69, 16), Frame);
        EXPECT_EQ(Img.pixel(4, 9), qRgb(0, 0, 0));
        EXPECT_EQ(Img.pixel(70, 9), qRgb(0, 0, 0));
        if (C.Width > 0) {
            EXPECT_EQ(Img.pixel(10, 9), C.Enabled ? Fill : Silver);
            EXPECT_EQ(Img.pixel(5 + C.Width - 1, 9), C.Enabled ? Edge : Silver);  // right edge of the bar
            EXPECT_EQ(Img.pixel(10, 15), C.Enabled ? Edge : Silver);              // bar bottom, 1 px above the frame's
            EXPECT_EQ(Img.pixel(5 + C.Width, 9), White);
        } else {
            EXPECT_EQ(Img.pixel(10, 9), White);
        }
    }
    EXPECT_EQ(Paint(12, true), Paint(10, true));
}
