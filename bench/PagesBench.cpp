// Opening 20 loopback pages in tabs of the main window and closing them again, beside the same
// work done with 20 plain web views. Each iteration is one round; the counters give the time per
// page and the resident size after each of the first five rounds' closing, so growth from round
// to round shows.
#include "browser/pages/EmbeddedWB.h"
#include "browser/window/Main.h"
#include "bench/PageBenchSupport.h"
#include "support/TestServer.h"
#include "support/WaitUntil.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QWebEngineProfile>
#include <QWebEngineView>
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <unistd.h>

#include <functional>

namespace {

constexpr int PageCount = 20;

int64_t ResidentBytes()
{
    QFile F(QStringLiteral("/proc/self/status"));
    if (!F.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& Line : F.readAll().split('\n'))
        if (Line.startsWith("VmRSS:"))
            return Line.mid(6).trimmed().split(' ').value(0).toLongLong() * 1024;
    return -1;
}

struct TPagesSetup : TPageBenchBase {
    QStringList URLs = PageURLs(PageCount);
};

TPagesSetup& Setup()
{
    static TPagesSetup S;
    return S;
}

// Runs Round once per iteration and records the resident size after each of the first rounds.
void Rounds(benchmark::State& State, const std::function<bool()>& Round)
{
    std::vector<int64_t> After;
    for (auto _ : State) {
        if (!Round()) {
            State.SkipWithError("the pages did not load");
            break;
        }
        State.PauseTiming();
        malloc_trim(0);
        After.push_back(ResidentBytes());
        State.ResumeTiming();
    }
    State.counters["SecondsPerPage"] =
        benchmark::Counter(double(State.iterations()) * PageCount, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    for (size_t I = 0; I < After.size() && I < 5; ++I)
        State.counters["RSSMBAfterRound" + std::to_string(I + 1)] = double(After[I]) / (1024.0 * 1024.0);
    if (After.size() >= 2)
        State.counters["RSSGrowthMB"] = double(After.back() - After.front()) / (1024.0 * 1024.0);
}

void BM_MainWindowTabsOpenAndClose(benchmark::State& State)
{
    TPagesSetup& S = Setup();
    TformMain Main(S.Profile.get(), {}, nullptr, QStringLiteral("wlx-bench.appinst"));
    Rounds(State, [&] {
        Main.Pages().OpenURLs(S.URLs);
        const bool Ok = WaitUntil([&] {
            for (int I = 0; I < Main.Pages().BrowserCount(); ++I)
                if (Main.Pages().Browser(I)->page()->isLoading() || Main.Pages().Browser(I)->DocumentTitle().isEmpty())
                    return false;
            return Main.Pages().BrowserCount() == PageCount;
        });
        Main.Pages().CloseAllPages();
        return Ok;
    });
}

void BM_PlainViewsOpenAndClose(benchmark::State& State)
{
    TPagesSetup& S = Setup();
    Rounds(State, [&] {
        std::vector<std::unique_ptr<QWebEngineView>> Views;
        for (const QString& U : S.URLs) {
            Views.push_back(std::make_unique<QWebEngineView>(S.Profile.get()));
            Views.back()->load(QUrl(U));
        }
        const bool Ok = WaitUntil([&] {
            for (const auto& V : Views)
                if (V->page()->isLoading() || V->title().isEmpty() || V->title() == V->url().toString())
                    return false;
            return true;
        });
        Views.clear();
        return Ok;
    });
}

}  // namespace

BENCHMARK(BM_PlainViewsOpenAndClose)->Iterations(5)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_MainWindowTabsOpenAndClose)->Iterations(5)->Unit(benchmark::kMillisecond)->UseRealTime();
