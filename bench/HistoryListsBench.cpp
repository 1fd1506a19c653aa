// The history list at the size of a long-used browser and beyond: AddVisit of 10,000, 100,000
// and 1,000,000 distinct addresses in random order, beside a QMap keyed by the case-folded
// address as the baseline (each visit takes the time of the same clock as ours, and fills the
// same record); History.dat of 100,000 records saved and loaded, beside QDataStream writing
// and reading the same fields; and the save at the end of a session in which the history did not
// change (the file is found to hold it already), each in a process of its own, beside the plain
// way of finding that: the fields written by QDataStream into one array and compared with the
// whole file read back. The first four report operations (records) per second, the last two the
// time of the one save.

#include "bench/ChildMeasure.h"
#include "bookmarks/HistoryLists.h"
#include "RUV/RuvDateTime.h"
#include "support/StoreTesting.h"

#include <QDataStream>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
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

// The file's bytes with QDataStream, as the baseline of the quiet save writes and compares them.
QByteArray DataStreamBytes(const TBrowserHistoryList& L)
{
    QByteArray Bytes;
    QDataStream Out(&Bytes, QIODevice::WriteOnly);
    Out.setByteOrder(QDataStream::LittleEndian);
    Out << qint32(L.Count());
    for (const TBrowserHistoryRec* R : L.List())
        Out << R->Title << R->URL << R->FirstVisit << R->LastVisit << qint32(R->VisitCount);
    return Bytes;
}

// The save at the end of a session in which the history did not change, in a process of its own
// as at the end (nothing of an earlier round is at hand): the history read from its file (so its
// records lie in memory as a start leaves them), then saved over that file, which holds it.
// SaveMs: the one save.
TChildFigures MeasureQuietSave()
{
    TChildFigures F;
    FixedClock Clock(StoreTestUtc());
    QTemporaryDir Dir;
    const QString File = Dir.filePath(QStringLiteral("History.dat"));
    FilledList()->Save(File);
    TBrowserHistoryList L;
    if (!L.Load(File) || L.Count() != HistoryBenchCount) {
        F.Error = QStringLiteral("the history did not load whole");
        return F;
    }
    const QDateTime Written = QFileInfo(File).lastModified();
    const auto Start = std::chrono::steady_clock::now();
    L.Save(File);
    const std::chrono::duration<double, std::milli> Ms = std::chrono::steady_clock::now() - Start;
    if (QFileInfo(File).lastModified() != Written)
        F.Error = QStringLiteral("the history was written again");
    F.Values = {{"SaveMs", Ms.count()}, {"FileMB", double(QFileInfo(File).size()) / (1024.0 * 1024.0)}};
    return F;
}
[[maybe_unused]] const bool QuietSaveRegistered = RegisterChildMeasure("history-quiet-save", &MeasureQuietSave);

// The same records, read in the same way; the plain way of finding that a file holds them: the
// fields written by QDataStream into one array, compared with the whole file read back.
TChildFigures MeasureQuietSaveBaseline()
{
    TChildFigures F;
    FixedClock Clock(StoreTestUtc());
    QTemporaryDir Dir;
    const QString File = Dir.filePath(QStringLiteral("History.qds"));
    TBrowserHistoryList L;
    const QString Ours = Dir.filePath(QStringLiteral("History.dat"));
    FilledList()->Save(Ours);
    L.Load(Ours);
    {
        QFile Out(File);
        if (!Out.open(QIODevice::WriteOnly) || Out.write(DataStreamBytes(L)) < 0) {
            F.Error = QStringLiteral("cannot write the baseline's file");
            return F;
        }
    }
    const auto Start = std::chrono::steady_clock::now();
    const QByteArray Bytes = DataStreamBytes(L);
    QFile In(File);
    const bool Held = In.open(QIODevice::ReadOnly) && In.readAll() == Bytes;
    const std::chrono::duration<double, std::milli> Ms = std::chrono::steady_clock::now() - Start;
    if (!Held)
        F.Error = QStringLiteral("the baseline's file does not hold the history");
    F.Values = {{"SaveMs", Ms.count()}};
    return F;
}
[[maybe_unused]] const bool QuietSaveBaselineRegistered =
    RegisterChildMeasure("history-quiet-save-baseline", &MeasureQuietSaveBaseline);

void BM_HistoryQuietSave(benchmark::State& State)
{
    RunChildIterations(State, "history-quiet-save", "SaveMs");
}
BENCHMARK(BM_HistoryQuietSave)->UseManualTime()->Iterations(10)->Unit(benchmark::kMillisecond);

void BM_HistoryQuietSaveBaselineReadAll(benchmark::State& State)
{
    RunChildIterations(State, "history-quiet-save-baseline", "SaveMs");
}
BENCHMARK(BM_HistoryQuietSaveBaselineReadAll)->UseManualTime()->Iterations(10)->Unit(benchmark::kMillisecond);

}  // namespace
