// Loading and saving a user's bookmark file: an XBEL document of 10,000 and of 100,000 bookmarks
// (the size of a large real file) read into the bookmark tree, beside a plain QXmlStreamReader
// scan of the same bytes as the baseline, and the tree written back in its own UTF-16 form, to
// memory and to a file. The save to a file is set beside KDE's bookmark library saving the same
// document in the same run (bench/kbookmarks, a program of its own: that library is built on
// Qt 5). The peak and the per-scan figures take WLX_BENCH_XBEL_BOOKMARKS bookmarks (10,000 by
// default).
//
// The goals for 100,000 bookmarks: the load within 1.5 times the scan, and the load's peak
// resident memory under 110 MiB. The peak is measured in a fresh process per iteration (see
// bench/ChildMeasure.h), so it reads the same whichever benchmarks ran before; it reports the
// growth of the resident set during the load and the whole process's peak. The ratio benchmark
// alternates a scan and a load in every iteration, so both see the same machine load.

#include "bench/ChildMeasure.h"
#include "bench/XBELGenerator.h"
#include "bookmarks/BookmarkMenus.h"
#include "bookmarks/BookmarkTrees.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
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
    const int Bookmarks = int(State.range(0));
    const QByteArray& Bytes = BenchXBELDocumentOf(Bookmarks);
    for (auto _ : State)
        Scan(State, Bytes);
    SetXBELCounters(State, Bookmarks);
}

// The load alone: the tree is freed outside the timed part, as the scan builds nothing to free.
void BM_BookmarkXBELLoad(benchmark::State& State)
{
    const int Bookmarks = int(State.range(0));
    const QByteArray& Bytes = BenchXBELDocumentOf(Bookmarks);
    for (auto _ : State) {
        auto T = Load(Bytes);
        benchmark::DoNotOptimize(T.get());
        State.PauseTiming();
        T.reset();
        State.ResumeTiming();
    }
    SetXBELCounters(State, Bookmarks);
}

// A scan and a load in every iteration, timed apart: LoadPerScan is the goal's ratio.
void BM_BookmarkXBELLoadPerScan(benchmark::State& State)
{
    RunLoadPerScan(State, "Load", [](const QByteArray& Bytes) -> std::shared_ptr<void> { return Load(Bytes); });
}

// A tree of the document of the benchmark's size that holds every bookmark.
std::unique_ptr<TBookmarkMenuTree> LoadChecked(benchmark::State& State, int Bookmarks)
{
    auto T = Load(BenchXBELDocumentOf(Bookmarks));
    // A load that lost bookmarks would make every figure meaningless.
    if (ItemCount(T.get()) != Bookmarks)
        State.SkipWithError("the loaded tree does not hold every bookmark");
    return T;
}

// The loaded tree written in its own form (UTF-16LE, CR LF); SavedMB is what the file would hold.
void BM_BookmarkXBELSave(benchmark::State& State)
{
    const int Bookmarks = int(State.range(0));
    auto T = LoadChecked(State, Bookmarks);
    int64_t Saved = 0;
    for (auto _ : State) {
        TMemoryStream M;
        T->SaveToXMLStream(&M);
        Saved = M.Size();
        benchmark::DoNotOptimize(Saved);
    }
    SetXBELCounters(State, Bookmarks);
    State.counters["SavedMB"] = double(Saved) / MiB;
}

// The same save through the file form (a temporary file renamed over the target).
void BM_BookmarkXBELSaveFile(benchmark::State& State)
{
    QTemporaryDir Dir;
    if (!Dir.isValid()) {
        State.SkipWithError("no temporary folder");
        return;
    }
    const int Bookmarks = int(State.range(0));
    const QString Name = Dir.filePath(QStringLiteral("Bookmark.xml"));
    auto T = LoadChecked(State, Bookmarks);
    for (auto _ : State)
        T->SaveToXMLFile(Name);
    SetXBELCounters(State, Bookmarks);
    State.counters["SavedMB"] = double(QFile(Name).size()) / MiB;
}

// The benchmarks' document of the benchmark's size as a file in Dir.
QString WriteDocument(benchmark::State& State, const QTemporaryDir& Dir, int Bookmarks)
{
    const QString Name = Dir.filePath(QStringLiteral("Bookmark.xml"));
    QFile F(Name);
    const QByteArray& Bytes = BenchXBELDocumentOf(Bookmarks);
    if (!Dir.isValid() || !F.open(QIODevice::WriteOnly) || F.write(Bytes) != Bytes.size()) {
        State.SkipWithError("the document cannot be written to a file");
        return QString();
    }
    return Name;
}

// Runs KDE's bookmark library's program (bench/kbookmarks) with Args and the iteration count
// last; each iteration's time is the one the program measured for its round (What: "save",
// "read"). False (the benchmark skipped with the reason) when it cannot run or fails.
bool RunKBookmarksPeer(benchmark::State& State, QStringList Args, const char* What)
{
    const QString Peer = QCoreApplication::applicationDirPath() + QStringLiteral("/wlx_kbookmarks_peer");
    if (!QFileInfo(Peer).isExecutable()) {
        State.SkipWithError("wlx_kbookmarks_peer is missing: install libkf5bookmarks-dev (scripts/deps.sh: "
                            "wlx_install_deps bench) and build again");
        return false;
    }
    QProcess P;
    P.start(Peer, Args << QString::number(State.max_iterations));
    if (!P.waitForFinished(600000) || P.exitStatus() != QProcess::NormalExit || P.exitCode() != 0) {
        const QByteArray Why = P.readAllStandardError().trimmed();
        State.SkipWithError(QByteArray("the KBookmarks peer failed: " + Why).constData());
        return false;
    }
    const QList<QByteArray> Times = P.readAllStandardOutput().trimmed().split(' ');
    if (Times.size() != qsizetype(State.max_iterations)) {
        State.SkipWithError(QByteArray(QByteArray("the KBookmarks peer reported no time for some rounds: ") + What).constData());
        return false;
    }
    qsizetype I = 0;
    for (auto _ : State)
        State.SetIterationTime(Times[I++].toDouble() / 1000.0);
    return true;
}

// KDE's bookmark library saving the same document to a file: its program loads the document
// once and saves it once per iteration; each iteration's time is that save as the program
// measured it (its start and its load are not counted).
void BM_KBookmarksXBELSaveFile(benchmark::State& State)
{
    QTemporaryDir Dir;
    const int Bookmarks = int(State.range(0));
    const QString In = WriteDocument(State, Dir, Bookmarks), Out = Dir.filePath(QStringLiteral("Out.xml"));
    if (In.isEmpty() || !RunKBookmarksPeer(State, {In, Out}, "save"))
        return;
    SetXBELCounters(State, Bookmarks);
    State.counters["SavedMB"] = double(QFileInfo(Out).size()) / MiB;
}

// Each iteration hands the file of the benchmarks' document of State.range(0) bookmarks to Read.
template <typename TRead>
void ReadDocumentFile(benchmark::State& State, TRead Read)
{
    QTemporaryDir Dir;
    const int Bookmarks = int(State.range(0));
    const QString Name = WriteDocument(State, Dir, Bookmarks);
    if (Name.isEmpty())
        return;
    for (auto _ : State)
        Read(Name, Bookmarks);
    SetXBELCounters(State, Bookmarks);
}

// The bookmark file read as the program reads it at the start (on its own thread): the file's
// bytes read and parsed into a new bookmark tree. The tree is freed outside the timed part.
void BM_BookmarkXBELReadFile(benchmark::State& State)
{
    ReadDocumentFile(State, [&State](const QString& Name, int Bookmarks) {
        auto Read = TTBBookmarkMenu::ReadFile(Name);
        benchmark::DoNotOptimize(Read.get());
        State.PauseTiming();
        if (!Read->Tree || ItemCount(Read->ReadTree()) != Bookmarks)
            State.SkipWithError("the read tree does not hold every bookmark");
        Read.reset();
        State.ResumeTiming();
    });
}

// The floor of any reader: the file's bytes read and passed over by QXmlStreamReader, every
// element, attribute value and text taken as a QString, nothing built.
void BM_BookmarkXBELScanFile(benchmark::State& State)
{
    ReadDocumentFile(State, [&State](const QString& Name, int) {
        QFile F(Name);
        if (!F.open(QIODevice::ReadOnly) || !ScanWithQXmlStreamReader(F.readAll()))
            State.SkipWithError("the document does not scan");
    });
}

// KDE's bookmark library reading the same file: a manager of its own per iteration, timed by
// the peer program from asking for the manager until its bookmarks are there.
void BM_KBookmarksXBELReadFile(benchmark::State& State)
{
    QTemporaryDir Dir;
    const int Bookmarks = int(State.range(0));
    const QString Name = WriteDocument(State, Dir, Bookmarks);
    if (Name.isEmpty() || !RunKBookmarksPeer(State, {QStringLiteral("--read"), Name}, "read"))
        return;
    SetXBELCounters(State, Bookmarks);
}

// The saved file loaded back through the file form; the reload must find every bookmark again.
void BM_BookmarkXBELLoadSavedFile(benchmark::State& State)
{
    QTemporaryDir Dir;
    if (!Dir.isValid()) {
        State.SkipWithError("no temporary folder");
        return;
    }
    const int Bookmarks = int(State.range(0));
    const QString Name = Dir.filePath(QStringLiteral("Bookmark.xml"));
    LoadChecked(State, Bookmarks)->SaveToXMLFile(Name);
    for (auto _ : State) {
        auto T = TCustomTree::New<TBookmarkMenuTree>();
        T->LoadFromXMLFile(Name);
        benchmark::DoNotOptimize(T.get());
        State.PauseTiming();
        if (ItemCount(T.get()) != Bookmarks)
            State.SkipWithError("the reloaded tree does not hold every bookmark");
        T.reset();
        State.ResumeTiming();
    }
    SetXBELCounters(State, Bookmarks);
    State.counters["SavedMB"] = double(QFile(Name).size()) / MiB;
}

} // namespace

BENCHMARK(BM_BookmarkXBELLoadPeak)->Unit(benchmark::kMillisecond)->Iterations(3)->UseManualTime();
BENCHMARK(BM_BookmarkXBELScan)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_BookmarkXBELLoad)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_BookmarkXBELLoadPerScan)->Unit(benchmark::kMillisecond)->MinTime(4.0);
BENCHMARK(BM_BookmarkXBELSave)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_BookmarkXBELSaveFile)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_KBookmarksXBELSaveFile)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(10)->UseManualTime();
BENCHMARK(BM_BookmarkXBELReadFile)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_BookmarkXBELScanFile)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_KBookmarksXBELReadFile)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(5)->UseManualTime();
BENCHMARK(BM_BookmarkXBELLoadSavedFile)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->MinTime(2.0);
