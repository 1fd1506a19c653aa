#pragma once
// What the browser needs of two outside web services: the address of a PageRank query for a
// page and reading the rank from its reply, the rank bar of the status bar, and the address of
// a web search for words typed into the address bar. The services' base addresses and the
// query checksum's start value are settings; an empty PageRank base switches the query off.

#include <QByteArray>
#include <QString>
#include <cstdint>

class QPainter;

struct TWebServiceSettings {
    QString PageRankBase;   // e.g. "http://host/" — empty: no PageRank queries
    uint32_t PageRankSeed = 0;
    // The web search of typed words when no search engine is chosen; never empty in use, so
    // a search address is never read as a file name.
    QString WebSearchBase = QStringLiteral("https://www.google.com/");
};

// The settings in force (main thread; set from the options when they are applied).
TWebServiceSettings& WebServiceSettings();

// Lookup2 hash of the characters of Text with the settings' start value in the third word.
uint32_t PageRankChecksum(const QString& Text, uint32_t Seed);
uint32_t PageRankChecksum(const QString& Text);

// Form encoding of bytes (UTF-8 or another charset): letters, digits and !$'()*-.@_ stay, a
// space becomes "+", every other byte "%XX", in upper case unless LowerHex.
QString FormEncode(const QByteArray& Utf8, bool LowerHex = false);

// The query address for a page address; empty when the service is switched off or the page is
// not an http or https address (nothing else is sent out).
QString BuildPageRankURL(const QString& URL);

// The rank in a reply body, or -1.
int ParsePageRankReply(const QString& Reply);

// Paints the rank bar into (X, Y, X + Width, Y + Height).
void DrawPageRankBar(int Rank, QPainter* Canvas, int X, int Y, bool Enabled, int Width, int Height);

// The web-search address for typed words.
QString BuildWebSearchURL(const QString& Words);
