/*
 * Builds a synthetic bookmark document, scans it as a baseline and gives benchmarks what they need
 * to time a loader against that scan. MakeXBELDocument draws its texts from a seeded generator,
 * and BenchXBELDocumentOf keeps each size once made, so benchmarks of one size read the same
 * bytes. RunLoadPerScan times a scan and a load back to back over them; SetXBELCounters needs the
 * final iteration count, so it runs after the loop. TBenchBytesStream offers such bytes through
 * the stream interface.
 */
#include "bench/XBELGenerator.h"

#include <QXmlStreamReader>
#include <benchmark/benchmark.h>

#include <QString>
#include <QStringList>
#include <algorithm>
#include <chrono>
#include <cstring>
#include <map>

namespace {

// Picked by index from the random sequence, so adding, removing or reordering entries changes the
// generated bytes and makes earlier figures incomparable.
const char* const Words[] = {
    "日本語", "ニュース", "天気予報", "東京", "大阪", "レシピ", "技術情報", "ブログ", "掲示板", "辞書",
    "地図", "旅行", "写真", "音楽", "映画", "図書館", "株価", "求人", "料理", "健康",
};
const char* const Hosts[] = {
    "www.example.jp", "news.example.com", "blog.example.ne.jp", "search.example.org", "wiki.example.net",
};

// A small linear congruential generator: the document is the same on every run.
struct TRandom {
    uint32_t State;
    uint32_t Next()
    {
        // Unsigned arithmetic wraps modulo 2^32 by definition. The low bits of such a generator
        // repeat after short periods, so the lowest eight are dropped before callers take a
        // remainder.
        State = State * 1664525u + 1013904223u;
        return State >> 8;
    }
    const char* Word() { return Words[Next() % (sizeof(Words) / sizeof(Words[0]))]; }
};

QString Escaped(QString S)
{
    // The ampersand must go first, or those of the later entities would be escaped again: "<"
    // would end as "&amp;lt;" instead of "&lt;".
    S.replace(u'&', QStringLiteral("&amp;"));
    S.replace(u'<', QStringLiteral("&lt;"));
    S.replace(u'>', QStringLiteral("&gt;"));
    S.replace(u'"', QStringLiteral("&quot;"));
    return S;
}

} // namespace

QByteArray MakeXBELDocument(int Bookmarks)
{
    TRandom R{12345};
    QString Out;
    Out.reserve(qsizetype(Bookmarks) * 230);
    Out += QStringLiteral(
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<!DOCTYPE xbel PUBLIC \"+//IDN python.org//DTD XML Bookmark Exchange Language 1.0//EN//XML\" "
        "\"http://pyxml.sourceforge.net/topics/dtds/xbel.dtd\">\n"
        "<xbel version=\"1.0\" xmlns:bookmark=\"http://www.freedesktop.org/standards/desktop-bookmarks\" "
        "xmlns:mime=\"http://www.freedesktop.org/standards/shared-mime-info\">\n");
    const int PerFolder = 50;
    int Made = 0;
    // All three loops test Made, so the count is exact and the last folder may be short: 120
    // bookmarks give one group with folders of 50, 50 and 20. Zero gives a root element without
    // folders.
    for (int Group = 0; Made < Bookmarks; ++Group) {
        Out += QStringLiteral("  <folder id=\"g%1\">\n    <title>グループ %1 %2</title>\n")
                   .arg(Group)
                   .arg(QString::fromUtf8(R.Word()));
        for (int F = 0; F < PerFolder && Made < Bookmarks; ++F) {
            Out += QStringLiteral("    <folder id=\"f%1-%2\" folded=\"yes\">\n      <title>%3の%4 (%2)</title>\n")
                       .arg(Group)
                       .arg(F)
                       .arg(QString::fromUtf8(R.Word()), QString::fromUtf8(R.Word()));
            for (int B = 0; B < PerFolder && Made < Bookmarks; ++B, ++Made) {
                // The 5 is the length of Hosts and has to follow it. The raw ampersands are
                // escaped only when the address is written out.
                const QString Href = QStringLiteral("https://%1/%2/item%3.html?id=%4&lang=ja&ref=bm")
                                         .arg(QString::fromLatin1(Hosts[R.Next() % 5]))
                                         .arg(R.Next() % 1000)
                                         .arg(Made)
                                         .arg(R.Next() % 100000);
                const QString Title = QStringLiteral("%1 - %2 & %3 <%4>")
                                          .arg(QString::fromUtf8(R.Word()), QString::fromUtf8(R.Word()),
                                               QString::fromUtf8(R.Word()))
                                          .arg(Made);
                // Each arg() call fills the lowest marker left, also within text already inserted;
                // the address can go first because it holds no percent sign. Months run from 01 to
                // 09 and days from 10 to 19, so every date is valid.
                Out += QStringLiteral("      <bookmark href=\"%1\" id=\"b%2\" added=\"2024-0%3-1%4T12:34:56Z\">\n"
                                      "        <title>%5</title>\n")
                           .arg(Escaped(Href))
                           .arg(Made)
                           .arg(1 + R.Next() % 9)
                           .arg(R.Next() % 10)
                           .arg(Escaped(Title));
                // Bookmarks 0, 3, 6 and so on get the block. Its extra draw shifts all later
                // random values, so changing this condition alters the rest of the document too.
                if (Made % 3 == 0)
                    Out += QStringLiteral(
                        "        <info>\n"
                        "          <metadata owner=\"http://www.freedesktop.org\">\n"
                        "            <mime:mime-type type=\"text/html\"/>\n"
                        "            <bookmark:applications><bookmark:application name=\"wendlarix\" "
                        "count=\"%1\"/></bookmark:applications>\n"
                        "          </metadata>\n"
                        "        </info>\n")
                               .arg(1 + R.Next() % 50);
                Out += QStringLiteral("      </bookmark>\n");
            }
            Out += QStringLiteral("    </folder>\n");
        }
        Out += QStringLiteral("  </folder>\n");
    }
    Out += QStringLiteral("</xbel>\n");
    return Out.toUtf8();
}

bool ScanWithQXmlStreamReader(const QByteArray& Bytes)
{
    QXmlStreamReader R(Bytes);
    int64_t Elements = 0;
    // atEnd() also turns true on a parse error, so malformed input ends the loop and only
    // hasError() tells the two apart.
    while (!R.atEnd()) {
        switch (R.readNext()) {
        case QXmlStreamReader::StartElement:
            ++Elements;
            for (const QXmlStreamAttribute& A : R.attributes())
                benchmark::DoNotOptimize(A.value().toString());
            break;
        case QXmlStreamReader::Characters:
            // The indentation between elements arrives here as text runs too, and is converted
            // like the titles.
            benchmark::DoNotOptimize(R.text().toString());
            break;
        default:
            break;
        }
    }
    benchmark::DoNotOptimize(Elements);
    return !R.hasError();
}

int BenchXBELBookmarks()
{
    // An unset or non-numeric variable reads as 0, so it gets the default just as zero and
    // negative values do.
    const int N = qEnvironmentVariableIntValue("WLX_BENCH_XBEL_BOOKMARKS");
    return N > 0 ? N : 10000;
}

const QByteArray& BenchXBELDocument()
{
    return BenchXBELDocumentOf(BenchXBELBookmarks());
}

const QByteArray& BenchXBELDocumentOf(int Bookmarks)
{
    // Map entries stay in place when others are added, so a returned reference remains valid after
    // another size is made.
    static std::map<int, QByteArray> Made;
    auto It = Made.find(Bookmarks);
    if (It == Made.end())
        It = Made.emplace(Bookmarks, MakeXBELDocument(Bookmarks)).first;
    return It->second;
}

void SetXBELCounters(benchmark::State& State)
{
    SetXBELCounters(State, BenchXBELBookmarks());
}

void SetXBELCounters(benchmark::State& State, int Bookmarks)
{
    const QByteArray& Bytes = BenchXBELDocumentOf(Bookmarks);
    State.SetBytesProcessed(int64_t(State.iterations()) * Bytes.size());
    State.counters["MB"] = double(Bytes.size()) / (1024.0 * 1024.0);
    State.counters["Bookmarks"] = Bookmarks;
}

void RunLoadPerScan(benchmark::State& State, const std::string& Name,
                    const std::function<std::shared_ptr<void>(const QByteArray& Bytes)>& Load)
{
    using TClock = std::chrono::steady_clock;
    // Fetched before the loop, so generating the document is never timed.
    const QByteArray& Bytes = BenchXBELDocument();
    double ScanSeconds = 0, LoadSeconds = 0;
    for (auto _ : State) {
        const auto T0 = TClock::now();
        if (!ScanWithQXmlStreamReader(Bytes))
            State.SkipWithError("the document does not scan");
        // One reading ends the scan and starts the load, leaving no gap between the two spans.
        const auto T1 = TClock::now();
        std::shared_ptr<void> Loaded = Load(Bytes);
        benchmark::DoNotOptimize(Loaded.get());
        const auto T2 = TClock::now();
        ScanSeconds += std::chrono::duration<double>(T1 - T0).count();
        LoadSeconds += std::chrono::duration<double>(T2 - T1).count();
        State.PauseTiming();
        Loaded.reset();
        State.ResumeTiming();
    }
    SetXBELCounters(State);
    const double N = double(State.iterations());
    State.counters["ScanMs"] = N > 0 ? 1000.0 * ScanSeconds / N : 0;
    State.counters[Name + "Ms"] = N > 0 ? 1000.0 * LoadSeconds / N : 0;
    // A ratio of the sums, not a mean of ratios: 2 s of scans and 6 s of loads over 10 iterations
    // give 200 ms, 600 ms and 3.
    State.counters[Name + "PerScan"] = ScanSeconds > 0 ? LoadSeconds / ScanSeconds : 0;
}

int32_t TBenchBytesStream::Read(void* Buffer, int32_t Count)
{
    // Limits the read to what is left, and a negative Count to nothing: at position 90 of 100
    // bytes, a request for 20 copies 10, and the next one answers 0.
    const int64_t N = std::clamp<int64_t>(FBytes.size() - FPosition, 0, std::max(Count, 0));
    std::memcpy(Buffer, FBytes.constData() + FPosition, size_t(N));
    FPosition += N;
    return int32_t(N);
}

int64_t TBenchBytesStream::Seek(int64_t Offset, int Origin)
{
    // Any origin other than the first two counts from the end. The clamp keeps the position
    // between 0 and the size, which Read relies on for its pointer and remaining length.
    const int64_t Base = Origin == soFromBeginning ? 0 : Origin == soFromCurrent ? FPosition : FBytes.size();
    FPosition = std::clamp<int64_t>(Base + Offset, 0, FBytes.size());
    return FPosition;
}
