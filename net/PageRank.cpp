/*
 * Builds the addresses for a rank query and a word search, reads the rank out of a reply and
 * paints it as a small bar. A rank query carries the same text in two forms, hashed into a
 * checksum and form-encoded as the q parameter. The base addresses and the hash's start value come
 * from one shared settings object at each call, so a change shows in the next address built.
 * Sending the query is left to the caller.
 */
#include "net/PageRank.h"

#include <QPainter>
#include <QStringList>
#include <QRegularExpression>
#include <QUrl>

#include <algorithm>
#include <cstring>

TWebServiceSettings& WebServiceSettings()
{
    static TWebServiceSettings Settings;
    return Settings;
}

namespace {

// Each statement works on the words as the ones before it left them, so reordering them changes
// the checksums. The arithmetic is unsigned and wraps at 32 bits, which the hash relies on.
inline void Mix(uint32_t& a, uint32_t& b, uint32_t& c)
{
    a -= b; a -= c; a ^= (c >> 13);
    b -= c; b -= a; b ^= (a << 8);
    c -= a; c -= b; c ^= (b >> 13);
    a -= b; a -= c; a ^= (c >> 12);
    b -= c; b -= a; b ^= (a << 16);
    c -= a; c -= b; c ^= (b >> 5);
    a -= b; a -= c; a ^= (c >> 3);
    b -= c; b -= a; b ^= (a << 10);
    c -= a; c -= b; c ^= (b >> 15);
}

}  // namespace

uint32_t PageRankChecksum(const QString& Text, uint32_t Seed)
{
    // Character codes are added at their byte positions; a code above 255 keeps its full value.
    auto K = [&Text](qsizetype I) -> uint32_t { return Text.at(I).unicode(); };
    uint32_t a = 0x9E3779B9u, b = 0x9E3779B9u, c = Seed;
    const qsizetype Len = Text.size();
    qsizetype I = 0;
    for (; Len - I >= 12; I += 12) {
        a += K(I) + (K(I + 1) << 8) + (K(I + 2) << 16) + (K(I + 3) << 24);
        b += K(I + 4) + (K(I + 5) << 8) + (K(I + 6) << 16) + (K(I + 7) << 24);
        c += K(I + 8) + (K(I + 9) << 8) + (K(I + 10) << 16) + (K(I + 11) << 24);
        Mix(a, b, c);
    }
    c += uint32_t(Len);
    // For 15 characters, one block of 12 has been mixed, c has gained 15, and the last three fall
    // through cases 3, 2 and 1 into a. A length divisible by 12 adds nothing here but still gets
    // the final Mix.
    switch (Len - I) {  // the low byte of c is taken by the length
    case 11: c += K(I + 10) << 24; [[fallthrough]];
    case 10: c += K(I + 9) << 16; [[fallthrough]];
    case 9: c += K(I + 8) << 8; [[fallthrough]];
    case 8: b += K(I + 7) << 24; [[fallthrough]];
    case 7: b += K(I + 6) << 16; [[fallthrough]];
    case 6: b += K(I + 5) << 8; [[fallthrough]];
    case 5: b += K(I + 4); [[fallthrough]];
    case 4: a += K(I + 3) << 24; [[fallthrough]];
    case 3: a += K(I + 2) << 16; [[fallthrough]];
    case 2: a += K(I + 1) << 8; [[fallthrough]];
    case 1: a += K(I); break;
    default: break;
    }
    Mix(a, b, c);
    return c;
}

uint32_t PageRankChecksum(const QString& Text)
{
    return PageRankChecksum(Text, WebServiceSettings().PageRankSeed);
}

QString FormEncode(const QByteArray& Utf8, bool LowerHex)
{
    const char* const Hex = LowerHex ? "0123456789abcdef" : "0123456789ABCDEF";
    QByteArray Out;
    Out.reserve(Utf8.size() * 3);
    for (const char Ch : Utf8) {
        const auto B = uint8_t(Ch);
        // strchr also finds the terminator of its list, so a zero byte is ruled out first and is
        // written as %00.
        const bool Kept = (B >= 'A' && B <= 'Z') || (B >= 'a' && B <= 'z') || (B >= '0' && B <= '9') ||
                          (B != 0 && std::strchr("!$'()*-.@_", B) != nullptr);
        if (Kept) {
            Out.append(char(B));
        } else if (B == ' ') {
            Out.append('+');
        } else {
            Out.append('%');
            Out.append(Hex[B >> 4]);
            Out.append(Hex[B & 15]);
        }
    }
    return QString::fromLatin1(Out);
}

QString BuildPageRankURL(const QString& URL)
{
    const TWebServiceSettings& S = WebServiceSettings();
    if (S.PageRankBase.isEmpty())
        return QString();
    const QString Scheme = QUrl(URL).scheme().toLower();
    if (Scheme != QLatin1String("http") && Scheme != QLatin1String("https"))
        return QString();
    // The checksum covers this text before encoding, prefix included, so both uses below must
    // start from the same string.
    const QString Text = QStringLiteral("info:") + URL;
    // The page address is form-encoded: sent as it stands, an "&" in it would end the query.
    return S.PageRankBase + QStringLiteral("search?client=navclient-auto&ch=6") +
           QString::number(PageRankChecksum(Text, S.PageRankSeed)) +
           QStringLiteral("&ie=UTF-8&features=Rank&q=") + FormEncode(Text.toUtf8());
}

int ParsePageRankReply(const QString& Reply)
{
    const QStringList Lines = Reply.split(QRegularExpression(QStringLiteral("\r\n|\r|\n")));
    for (const QString& Line : Lines) {
        // The first line with the mark decides the result: if no number can be read from it, the
        // answer is -1 and later lines are not tried.
        if (Line.isEmpty() || !Line.contains(QLatin1String("Rank_1:")))
            continue;
        // Drops the seven characters of the mark; the rank then follows the next colon.
        // "Rank_1:1:9" leaves "1:9" and gives 9.
        const QString Rest = Line.mid(7);
        const qsizetype Colon = Rest.indexOf(QLatin1Char(':'));
        if (Colon < 0)
            return -1;
        bool Ok = false;
        const int Rank = Rest.mid(Colon + 1).toInt(&Ok, 10);
        return Ok ? Rank : -1;
    }
    return -1;
}

void DrawPageRankBar(int Rank, QPainter* Canvas, int X, int Y, bool Enabled, int Width, int Height)
{
    if (!Canvas || Width <= 0 || Height <= 0)
        return;
    Canvas->save();
    Canvas->setRenderHint(QPainter::Antialiasing, false);
    const QRect R(X, Y, Width, Height);
    Canvas->fillRect(R, QColor(255, 255, 255));
    QColor Brush(95, 172, 96), Pen(70, 153, 71);
    if (!Enabled) {
        Brush = Pen = QColor(192, 192, 192);
        // The rank is ignored when disabled: the bar is painted full length in grey.
        Rank = 10;
    }
    if (Rank > 0) {
        // The integer division gives each rank step the same pixel count: at width 45, rank 7 is 7
        // * 4 = 28 pixels. Widths below 10 show no bar.
        const int W = std::min(Rank, 10) * (Width / 10);
        const int H = Height - 1;  // the bar's bottom is one pixel above the frame's
        if (W > 0 && H > 0) {
            // A rectangle of W x H pixels: outline in the pen colour, inside in the brush colour.
            Canvas->setPen(QPen(Pen, 0));
            Canvas->setBrush(Brush);
            Canvas->drawRect(QRect(X, Y, W - 1, H - 1));
        }
    }
    // The frame is drawn last, over the bar's left and top outline. Without NoBrush it would be
    // filled and hide the bar.
    Canvas->setBrush(Qt::NoBrush);
    Canvas->setPen(QPen(QColor(153, 152, 153), 0));
    Canvas->drawRect(QRect(X, Y, Width - 1, Height - 1));
    Canvas->restore();
}

QString BuildWebSearchURL(const QString& Words)
{
    // The words are encoded as UTF-8 to match the ie parameter: "a b&c" is sent as a+b%26c.
    return WebServiceSettings().WebSearchBase +
           QStringLiteral("search?sourceid=navclient&gfns=1&ie=UTF-8&num=50&q=") + FormEncode(Words.toUtf8());
}
