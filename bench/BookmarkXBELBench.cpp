// Loading and saving a user's bookmark file: an XBEL document of WLX_BENCH_XBEL_BOOKMARKS
// bookmarks (10,000 by default; 100,000 is the size of a large real file) read into the bookmark
// tree, beside a plain QXmlStreamReader scan of the same bytes as the baseline, and the tree
// written back in its own UTF-16 form, to memory and to a file.
//
// The goals for 100,000 bookmarks: the load within 1.5 times the scan, and the load's peak
// resident memory under 110 MiB. The peak is measured in a fresh process per iteration (see
// bench/ChildMeasure.h), so it reads the same whichever benchmarks ran before; it reports the
// growth of the resident set during the load and the whole process's peak. The ratio benchmark
// alternates a scan and a load in every iteration, so both see the same machine load.

#include "bench/ChildMeasure.h"
#include "bench/XBELGenerator.h"
#include "bookmarks/BookmarkTrees.h"

#include <QFile>
#include <QTemporaryDir>
#include <QXmlStreamReader>
#include <benchmark/benchmark.h>
#include <chrono>
#include <malloc.h>

namespace {

constexpr double MiB = 1024.0 * 1024.0;

void Scan(benchmark::State& State, const QByteArray& Bytes)
{
    if (!ScanWithQXmlStreamReader(Bytes))
        State.SkipWithError("the document does not scan");
}

std::unique_ptr<TBookmarkMenuTree> Load(const QByteArray& Bytes)
{
    auto T = TCustomTree::New<TBookmarkMenuTree>();
    TBenchBytesStream M(Bytes);
    T->LoadFromXMLStream(&M);
    return T;
}

int ItemCount(TBookmarkMenuTree* T)
{
    int Items = 0;
    for (TBaseBookmarkNode* N = T->GetFirstNode(); N; N = T->GetNextNode(N))
        if (N->GetClassID() == ntItem)
            ++Items;
    return Items;
}

// A load that lost bookmarks would make every figure meaningless.
void CheckItems(benchmark::State& State, TBookmarkMenuTree* T)
{
    if (ItemCount(T) != BenchXBELBookmarks())
        State.SkipWithError("the loaded tree does not hold every bookmark");
}

// One load in a process of its own, so that no earlier benchmark's heap takes it in.
// LoadGrowthMiB: the peak resident set during the load minus the resident set before it (the
// load reads the document's bytes in place, as a load from a file leaves them to the page cache).
// ProcessPeakMiB: the whole process's peak during the load, the document and libraries included.
// TreeMiB: what stays resident while the loaded tree is kept (freed heap given back first).
TChildFigures MeasureLoadPeak()
{
    TChildFigures F;
    const QByteArray& Bytes = BenchXBELDocument();
    malloc_trim(0);
    const bool CanReset = ResetPeak();
    const int64_t Before = StatusBytes("VmRSS:");
    const auto Start = std::chrono::steady_clock::now();
    auto T = Load(Bytes);
    const std::chrono::duration<double, std::milli> Ms = std::chrono::steady_clock::now() - Start;
    const int64_t High = StatusBytes("VmHWM:");
    malloc_trim(0);
    const int64_t After = StatusBytes("VmRSS:");
    if (!CanReset || Before < 0 || High < 0 || After < 0)
        F.Error = QStringLiteral("no peak resident size");
    else if (ItemCount(T.get()) != BenchXBELBookmarks())
        F.Error = QStringLiteral("the loaded tree does not hold every bookmark");
    F.Values = {{"LoadMs", Ms.count()},
                {"LoadGrowthMiB", double(High - Before) / MiB},
                {"ProcessPeakMiB", double(High) / MiB},
                {"TreeMiB", double(After - Before) / MiB}};
    return F;
}
[[maybe_unused]] const bool LoadPeakRegistered = RegisterChildMeasure("xbel-bookmark-load-peak", &MeasureLoadPeak);

// Each iteration is one child; the time is the child's load alone, the counters the highest.
void BM_BookmarkXBELLoadPeak(benchmark::State& State)
{
    RunChildIterations(State, "xbel-bookmark-load-peak", "LoadMs");
    SetXBELCounters(State);
}

void BM_BookmarkXBELScan(benchmark::State& State)
{
    const QByteArray& Bytes = BenchXBELDocument();
    for (auto _ : State)
        Scan(State, Bytes);
    SetXBELCounters(State);
}

// The load alone: the tree is freed outside the timed part, as the scan builds nothing to free.
void BM_BookmarkXBELLoad(benchmark::State& State)
{
    const QByteArray& Bytes = BenchXBELDocument();
    for (auto _ : State) {
        auto T = Load(Bytes);
        benchmark::DoNotOptimize(T.get());
        State.PauseTiming();
        T.reset();
        State.ResumeTiming();
    }
    SetXBELCounters(State);
}

// A scan and a load in every iteration, timed apart: LoadPerScan is the goal's ratio.
void BM_BookmarkXBELLoadPerScan(benchmark::State& State)
{
    RunLoadPerScan(State, "Load", [](const QByteArray& Bytes) -> std::shared_ptr<void> { return Load(Bytes); });
}

// The loaded tree written in its own form (UTF-16LE, CR LF); SavedMB is what the file would hold.
void BM_BookmarkXBELSave(benchmark::State& State)
{
    auto T = Load(BenchXBELDocument());
    CheckItems(State, T.get());
    int64_t Saved = 0;
    for (auto _ : State) {
        TMemoryStream M;
        T->SaveToXMLStream(&M);
        Saved = M.Size();
        benchmark::DoNotOptimize(Saved);
    }
    SetXBELCounters(State);
    State.counters["SavedMB"] = double(Saved) / MiB;
}

// The same save through the file form (a temporary file renamed over the target), then the
// saved file loaded back through the file form; the reload must find every bookmark again.
void BM_BookmarkXBELSaveFile(benchmark::State& State)
{
    QTemporaryDir Dir;
    if (!Dir.isValid()) {
        State.SkipWithError("no temporary folder");
        return;
    }
    const QString Name = Dir.filePath(QStringLiteral("Bookmark.xml"));
    auto T = Load(BenchXBELDocument());
    for (auto _ : State)
        T->SaveToXMLFile(Name);
    SetXBELCounters(State);
    State.counters["SavedMB"] = double(QFile(Name).size()) / MiB;
}

void BM_BookmarkXBELLoadSavedFile(benchmark::State& State)
{
    QTemporaryDir Dir;
    if (!Dir.isValid()) {
        State.SkipWithError("no temporary folder");
        return;
    }
    const QString Name = Dir.filePath(QStringLiteral("Bookmark.xml"));
    Load(BenchXBELDocument())->SaveToXMLFile(Name);
    for (auto _ : State) {
        auto T = TCustomTree::New<TBookmarkMenuTree>();
        T->LoadFromXMLFile(Name);
        benchmark::DoNotOptimize(T.get());
        State.PauseTiming();
        CheckItems(State, T.get());
        T.reset();
        State.ResumeTiming();
    }
    SetXBELCounters(State);
    State.counters["SavedMB"] = double(QFile(Name).size()) / MiB;
}

} // namespace

BENCHMARK(BM_BookmarkXBELLoadPeak)->Unit(benchmark::kMillisecond)->Iterations(3)->UseManualTime();
BENCHMARK(BM_BookmarkXBELScan)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_BookmarkXBELLoad)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_BookmarkXBELLoadPerScan)->Unit(benchmark::kMillisecond)->MinTime(4.0);
BENCHMARK(BM_BookmarkXBELSave)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_BookmarkXBELSaveFile)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_BookmarkXBELLoadSavedFile)->Unit(benchmark::kMillisecond)->MinTime(2.0);
