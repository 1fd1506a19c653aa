// The update pass of the window's command states (every command's rule over the facts of the
// window, its active page and the options) on a window with 50 pages, beside a loop that only
// reads 206 Booleans. The pass runs on every idle tick, so it must stay far below a millisecond;
// the counters give its time and its ratio to the plain reads measured in the same run.
#include "browser/commands/MainCommandSet.h"
#include "browser/pages/EmbeddedWB.h"
#include "browser/window/Main.h"
#include "browser/window/MainOptionIndexes.h"
#include "settings/WendlarixOptions.h"
#include "bench/PageBenchSupport.h"
#include "support/TestServer.h"
#include "support/WaitUntil.h"

#include <QFile>
#include <QTemporaryDir>
#include <QWebEngineProfile>
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <array>
#include <chrono>

namespace {

constexpr int PageCount = 50;
constexpr int CommandCount = 206;

struct TStateSetup : TPageBenchBase {
    TStateSetup()
    {
        Main = std::make_unique<TformMain>(Profile.get(), QStringList(), nullptr, QStringLiteral("wlx-bench-states.appinst"));
        // Room for all the pages whatever the page limit says.
        Main->MainOptions()->Browser->SetInteger(OptionIndex::BrowserMaxBrowserCount, PageCount + 10);
        Main->Pages().OpenURLs(PageURLs(PageCount));
        Ready = Main->Pages().BrowserCount() == PageCount && WaitUntil([&] {
                    for (int I = 0; I < Main->Pages().BrowserCount(); ++I)
                        if (Main->Pages().Browser(I)->page()->isLoading())
                            return false;
                    return Main->Pages().HasActiveHTMLDocument();
                });
    }
    ~TStateSetup()
    {
        Main->Pages().CloseAllPages();
        Main->Terminate();
        Main.reset();
    }
    std::unique_ptr<TformMain> Main;
    bool Ready = false;
};

TStateSetup& Setup()
{
    static TStateSetup S;
    return S;
}

// Nanoseconds of one read of 206 Booleans, the best of a few rounds.
double PlainReadsNs()
{
    std::array<bool, CommandCount> States{};
    for (size_t I = 0; I < States.size(); I += 3)
        States[I] = true;
    double Best = 1e18;
    for (int Round = 0; Round < 5; ++Round) {
        constexpr int Passes = 20000;
        const auto Start = std::chrono::steady_clock::now();
        for (int P = 0; P < Passes; ++P) {
            int On = 0;
            for (bool B : States) {
                benchmark::DoNotOptimize(B);
                On += B;
            }
            benchmark::DoNotOptimize(On);
        }
        const double Ns = std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - Start).count() / Passes;
        Best = std::min(Best, Ns);
    }
    return Best;
}

void BM_CommandStateUpdatePass(benchmark::State& State)
{
    TStateSetup& S = Setup();
    if (!S.Ready) {
        State.SkipWithError("the pages did not load");
        return;
    }
    const auto Start = std::chrono::steady_clock::now();
    int64_t Passes = 0;
    for (auto _ : State) {
        S.Main->CommandSet().UpdateStates();
        ++Passes;
    }
    const double PassNs = std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - Start).count() / double(Passes);
    const double ReadNs = PlainReadsNs();
    State.counters["pass_us"] = PassNs / 1000;
    State.counters["reads_ns"] = ReadNs;
    State.counters["ratio"] = PassNs / ReadNs;
    State.counters["under_1ms"] = PassNs < 1e6 ? 1 : 0;
}
BENCHMARK(BM_CommandStateUpdatePass)->Unit(benchmark::kMicrosecond)->MinTime(1.0);

void BM_Read206Booleans(benchmark::State& State)
{
    std::array<bool, CommandCount> States{};
    for (size_t I = 0; I < States.size(); I += 3)
        States[I] = true;
    for (auto _ : State) {
        int On = 0;
        for (bool B : States) {
            benchmark::DoNotOptimize(B);
            On += B;
        }
        benchmark::DoNotOptimize(On);
    }
}
BENCHMARK(BM_Read206Booleans);

}  // namespace
