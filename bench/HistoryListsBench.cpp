// The history list at the size of a long-used browser and beyond: AddVisit of 10,000, 100,000
// and 1,000,000 distinct addresses in random order, beside a QMap keyed by the case-folded
// address as the baseline (each visit takes the time of the same clock as ours, and fills the
// same record); and History.dat of 100,000 records saved and loaded, beside QDataStream writing
// and reading the same fields. Each reports operations (records) per second.

#include "bookmarks/HistoryLists.h"
#include "RUV/RuvDateTime.h"
#include "support/StoreTesting.h"

#include <QDataStream>
#include <QMap>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <map>
#include <random>

namespace {

constexpr int HistoryBenchCount = 100000;

const std::vector<QString>& Addresses(int Count = HistoryBenchCount)
{
    static std::map<int, std::vector<QString>> Made;
    if (const auto It = Made.find(Count); It != Made.end())
        return It->second;
    const std::vector<QString> A = [Count] {
        std::vector<QString> R;
        R.reserve(size_t(Count));
        for (int I = 0; I < Count; ++I)
            R.push_back(QStringLiteral("http://www.example%1.com/path/%2/page.html?id=%3").arg(I % 997).arg(I).arg(I * 7));
        std::mt19937 Random(42);
        std::shuffle(R.begin(), R.end(), Random);
        return R;
    }();
    return Made.emplace(Count, A).first->second;
}

std::unique_ptr<TBrowserHistoryList> FilledList(int Count = HistoryBenchCount)
{
    auto L = std::make_unique<TBrowserHistoryList>();
    for (const QString& U : Addresses(Count)) {
        auto R = std::make_unique<TBrowserHistoryRec>();
        R->Title = QStringLiteral("ページの題名");
        R->URL = U;
        L->AddVisit(std::move(R));
    }
    return L;
}

void BM_HistoryAddVisit(benchmark::State& State)
{
    const int Count = int(State.range(0));
    // The addresses are made before the clock starts (the baseline finds them made), and the
    // visits take the system's time as the program's do: a stand-in clock would cost more.
    Addresses(Count);
    for (auto _ : State) {
        auto L = FilledList(Count);
        if (L->Count() != Count)
            State.SkipWithError("an address was lost");
        benchmark::DoNotOptimize(L);
    }
    State.SetItemsProcessed(State.iterations() * Count);
}
BENCHMARK(BM_HistoryAddVisit)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

void BM_HistoryAddVisitBaselineQMap(benchmark::State& State)
{
    const int Count = int(State.range(0));
    Addresses(Count);
    for (auto _ : State) {
        QMap<QString, TBrowserHistoryRec> M;
        for (const QString& U : Addresses(Count)) {
            const TDateTime T = Now();
            TBrowserHistoryRec& R = M[U.toCaseFolded()];
            R.Title = QStringLiteral("ページの題名");
            R.URL = U;
            if (R.VisitCount++ == 0)
                R.FirstVisit = T;
            R.LastVisit = T;
        }
        benchmark::DoNotOptimize(M);
    }
    State.SetItemsProcessed(State.iterations() * Count);
}
BENCHMARK(BM_HistoryAddVisitBaselineQMap)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

void BM_HistorySaveLoad(benchmark::State& State)
{
    FixedClock Clock(StoreTestUtc());
    const auto L = FilledList();
    size_t Bytes = 0;
    for (auto _ : State) {
        TMemoryStream S;
        L->SaveToStream(&S);
        Bytes = size_t(S.Size());
        S.SetPosition(0);
        TBrowserHistoryList Again;
        Again.LoadFromStream(&S);
        if (Again.Count() != HistoryBenchCount)
            State.SkipWithError("the history did not load whole");
    }
    State.SetItemsProcessed(State.iterations() * HistoryBenchCount);
    State.counters["FileMB"] = double(Bytes) / (1024.0 * 1024.0);
}
BENCHMARK(BM_HistorySaveLoad)->Unit(benchmark::kMillisecond);

void BM_HistorySaveLoadBaselineQDataStream(benchmark::State& State)
{
    FixedClock Clock(StoreTestUtc());
    const auto L = FilledList();
    for (auto _ : State) {
        QByteArray Bytes;
        {
            QDataStream Out(&Bytes, QIODevice::WriteOnly);
            Out.setByteOrder(QDataStream::LittleEndian);
            Out << qint32(L->Count());
            for (const TBrowserHistoryRec* R : L->List())
                Out << R->Title << R->URL << R->FirstVisit << R->LastVisit << qint32(R->VisitCount);
        }
        QDataStream In(Bytes);
        In.setByteOrder(QDataStream::LittleEndian);
        qint32 N = 0;
        In >> N;
        std::vector<TBrowserHistoryRec> Read(size_t(std::max(N, 0)));
        for (TBrowserHistoryRec& R : Read)
            In >> R.Title >> R.URL >> R.FirstVisit >> R.LastVisit >> R.VisitCount;
        if (int(Read.size()) != HistoryBenchCount)
            State.SkipWithError("the baseline lost records");
        benchmark::DoNotOptimize(Read);
    }
    State.SetItemsProcessed(State.iterations() * HistoryBenchCount);
}
BENCHMARK(BM_HistorySaveLoadBaselineQDataStream)->Unit(benchmark::kMillisecond);

}  // namespace
