// Fetching a 20 MB body from a loopback server through the program's HTTP client, plain and
// gzip-encoded, beside libcurl fetching the same URL in the same process and the same run. Both
// sides start a new connection for each fetch, decode the gzip body, and hand the body to a sink
// that drops it (libcurl's write callback, a stream that only counts for the client), so both do
// the same work; no process start is timed on either side. The plain fetch into a memory stream
// (BM_HTTPClientPlainToMemory) shows what keeping the body costs on top: growing 20 MB of fresh
// memory, page by page. Without libcurl's headers (libcurl4-openssl-dev) when the build was
// configured, the curl benchmarks stop with an error that says so, and the table shows it.
#include "support/Deflate.h"
#include "net/HTTPSend.h"
#include "support/TestServer.h"

#include <benchmark/benchmark.h>
#include <zlib.h>

#include <QRandomGenerator>

#ifdef WLX_BENCH_LIBCURL
#include <curl/curl.h>
#endif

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

// A stream that counts what is written to it and keeps nothing, as libcurl's sink does.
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

#ifdef WLX_BENCH_LIBCURL
size_t CurlSink(char*, size_t Size, size_t Count, void* Total)
{
    *static_cast<int64_t*>(Total) += int64_t(Size * Count);
    return Size * Count;
}

void FetchWithCurl(benchmark::State& State, const char* Path, bool Compressed)
{
    TBenchServer& S = Server();
    const QByteArray Url = S.Server.Base() + Path;
    curl_global_init(CURL_GLOBAL_DEFAULT);
    for (auto _ : State) {
        CURL* C = curl_easy_init();
        int64_t Total = 0;
        curl_easy_setopt(C, CURLOPT_URL, Url.constData());
        curl_easy_setopt(C, CURLOPT_WRITEFUNCTION, &CurlSink);
        curl_easy_setopt(C, CURLOPT_WRITEDATA, &Total);
        curl_easy_setopt(C, CURLOPT_NOSIGNAL, 1L);
        if (Compressed)
            curl_easy_setopt(C, CURLOPT_ACCEPT_ENCODING, "gzip");
        const CURLcode R = curl_easy_perform(C);
        long Code = 0;
        curl_easy_getinfo(C, CURLINFO_RESPONSE_CODE, &Code);
        curl_easy_cleanup(C);
        if (R != CURLE_OK || Code != 200 || Total != BodySize) {
            State.SkipWithError("libcurl's fetch failed");
            break;
        }
        benchmark::DoNotOptimize(Total);
    }
    State.SetBytesProcessed(int64_t(State.iterations()) * BodySize);
}
#endif

void BM_HTTPClientPlain(benchmark::State& State) { FetchWithClient<TDiscardStream>(State, "/plain"); }
void BM_HTTPClientPlainToMemory(benchmark::State& State) { FetchWithClient<TMemoryStream>(State, "/plain"); }
void BM_HTTPClientGzip(benchmark::State& State) { FetchWithClient<TDiscardStream>(State, "/gz"); }
#ifdef WLX_BENCH_LIBCURL
void BM_CurlPlain(benchmark::State& State) { FetchWithCurl(State, "/plain", false); }
void BM_CurlGzip(benchmark::State& State) { FetchWithCurl(State, "/gz", true); }
#else
void NoCurl(benchmark::State& State)
{
    State.SkipWithError("libcurl was not found when this build was configured: install the bench group "
                        "(scripts/deps.sh: wlx_install_deps bench) and configure again");
}
void BM_CurlPlain(benchmark::State& State) { NoCurl(State); }
void BM_CurlGzip(benchmark::State& State) { NoCurl(State); }
#endif

}  // namespace

BENCHMARK(BM_HTTPClientPlain)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_HTTPClientPlainToMemory)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_HTTPClientGzip)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_CurlPlain)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_CurlGzip)->Unit(benchmark::kMillisecond)->UseRealTime();
