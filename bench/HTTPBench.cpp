// Fetching a 20 MB body from a loopback server through the program's HTTP client, plain and
// gzip-encoded, beside curl fetching the same URL in the same run. curl writes the body to
// /dev/null, so the client's body goes to a stream that drops it too: both sides do the same work.
// The plain fetch into a memory stream (BM_HTTPClientPlainToMemory) shows what keeping the body
// costs on top: growing 20 MB of fresh memory, page by page.
#include "support/Deflate.h"
#include "net/HTTPSend.h"
#include "support/TestServer.h"

#include <benchmark/benchmark.h>
#include <zlib.h>

#include <QProcess>
#include <QRandomGenerator>

#include <algorithm>

namespace {

constexpr int BodySize = 20 * 1024 * 1024;

QByteArray MakeBody()
{
    // Text-like data: words from a small vocabulary, so gzip has something to do.
    static const char* Words[] = {"wendlarix ", "page ", "favicon ", "title ", "rank ", "bookmark\n", "tab ", "layer "};
    QRandomGenerator Rng(42);
    QByteArray B;
    B.reserve(BodySize + 16);
    while (B.size() < BodySize)
        B.append(Words[Rng.bounded(8)]);
    B.truncate(BodySize);
    return B;
}

QByteArray GzipOf(const QByteArray& Data) { return DeflateBytes(Data, 15 + 16); }

struct TBenchServer {
    QByteArray Plain = MakeBody();
    QByteArray Packed = GzipOf(Plain);
    QByteArray PlainReply = "HTTP/1.0 200 OK\r\nContent-Type: text/plain\r\nContent-Length: " +
                            QByteArray::number(Plain.size()) + "\r\n\r\n" + Plain;
    QByteArray GzipReply = "HTTP/1.0 200 OK\r\nContent-Type: text/plain\r\nContent-Encoding: gzip\r\nContent-Length: " +
                           QByteArray::number(Packed.size()) + "\r\n\r\n" + Packed;
    TTestServer Server{[this](TTestConn& C) {
        const QByteArray Head = C.ReadHead();
        C.Send(Head.startsWith("GET /gz") ? GzipReply : PlainReply);
    }};
};

TBenchServer& Server()
{
    static TBenchServer S;
    return S;
}

// A stream that counts what is written to it and keeps nothing, as /dev/null does for curl.
class TDiscardStream : public TStream {
public:
    int32_t Read(void*, int32_t) override { return 0; }
    int32_t Write(const void*, int32_t Count) override
    {
        FSize += std::max(Count, 0);
        return Count;
    }
    int64_t Seek(int64_t, int) override { return FSize; }
    int64_t Size() override { return FSize; }

private:
    int64_t FSize = 0;
};

template <class TTarget>
void FetchWithClient(benchmark::State& State, const char* Path)
{
    TBenchServer& S = Server();
    const QByteArray Url = S.Server.Base() + Path;
    for (auto _ : State) {
        THTTPSend H;
        TTarget Out;
        H.Get(Url, &Out);
        if (H.ResultCode != 200 || Out.Size() != BodySize) {
            State.SkipWithError("fetch failed");
            break;
        }
        benchmark::DoNotOptimize(Out.Size());
    }
    State.SetBytesProcessed(int64_t(State.iterations()) * BodySize);
}

void FetchWithCurl(benchmark::State& State, const char* Path, bool Compressed)
{
    TBenchServer& S = Server();
    const QString Url = QString::fromLatin1(S.Server.Base() + Path);
    for (auto _ : State) {
        QProcess P;
        QStringList Args{QStringLiteral("-s"), QStringLiteral("-o"), QStringLiteral("/dev/null"),
                         QStringLiteral("-w"), QStringLiteral("%{size_download}")};
        if (Compressed)
            Args << QStringLiteral("--compressed");
        Args << Url;
        P.start(QStringLiteral("curl"), Args);
        if (!P.waitForFinished(60000) || P.exitCode() != 0) {
            State.SkipWithError("curl failed");
            break;
        }
    }
    State.SetBytesProcessed(int64_t(State.iterations()) * BodySize);
}

void BM_HTTPClientPlain(benchmark::State& State) { FetchWithClient<TDiscardStream>(State, "/plain"); }
void BM_HTTPClientPlainToMemory(benchmark::State& State) { FetchWithClient<TMemoryStream>(State, "/plain"); }
void BM_CurlPlain(benchmark::State& State) { FetchWithCurl(State, "/plain", false); }
void BM_HTTPClientGzip(benchmark::State& State) { FetchWithClient<TDiscardStream>(State, "/gz"); }
void BM_CurlGzip(benchmark::State& State) { FetchWithCurl(State, "/gz", true); }

}  // namespace

BENCHMARK(BM_HTTPClientPlain)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_HTTPClientPlainToMemory)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_CurlPlain)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_HTTPClientGzip)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_CurlGzip)->Unit(benchmark::kMillisecond)->UseRealTime();
