// Trasklet's shipped plug-in on a large export: a bookmark HTML file of 100,000 bookmarks (in
// 1,000 folders of two levels, with dates, descriptions and separators) converted to an XBEL
// file, beside the baseline: a plain QXmlStreamWriter writing the same tree, already in memory,
// to an XBEL file (folders, bookmarks with their dates, titles and descriptions, separators).
//
// Time: each side over the same work in the same run. Peak memory: each side in a fresh process
// per iteration (bench/ChildMeasure.h): GrowthMiB is the peak resident set during the work minus
// the resident set before it, ProcessPeakMiB the process's whole peak. The conversion's growth
// includes its tree (read from the file); the baseline's tree is built before it starts.

#include "bench/ChildMeasure.h"
#include "converter/plugins/NetscapeBookmarks.h"
#include "platform/WholeFileWriter.h"

#include <QFile>
#include <QTemporaryDir>
#include <QXmlStreamWriter>
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QStandardPaths>

#include <chrono>
#include <malloc.h>

using namespace Trasklet::Netscape;

namespace {

// Measures turning a large bookmark export into XBEL, against a plain XML writer and against
// xmllint. BenchTree makes the data; BenchHtml turns it into the export, which TBenchFiles puts in
// a temporary folder for Convert to read, while BaselineWrite starts from the tree itself. The
// timed benchmarks call these two directly, MeasurePeak runs them between memory readings under a
// registered name, and BM_TraskletAgainstXmllint starts whole programs on the same file. A
// conversion counts as good only if all 100,000 bookmarks come through.
constexpr int NetscapeBenchFolders = 1000;
constexpr int NetscapeBenchPerFolder = 100;
constexpr double NetscapeMiB = 1024.0 * 1024.0;

TBookmarkFile BenchTree()
{
    TBookmarkFile File;
    File.Root.Title = QStringLiteral("Bookmarks");
    // 100 groups of 10 folders with 100 links each give the 100,000 bookmarks. Kind is set only on
    // links and separators; groups and folders keep the default of TItem.
    for (int G = 0; G < NetscapeBenchFolders / 10; ++G) {
        TItem Group;
        Group.Title = QStringLiteral("グループ %1").arg(G);
        Group.Added = 1600000000 + G;
        for (int F = 0; F < 10; ++F) {
            TItem Folder;
            Folder.Title = QStringLiteral("フォルダ %1-%2 & more").arg(G).arg(F);
            Folder.Added = 1600000000 + G * 10 + F;
            Folder.Extra = {{QStringLiteral("last_modified"), QStringLiteral("1700000000")}};
            for (int B = 0; B < NetscapeBenchPerFolder; ++B) {
                TItem Link;
                Link.Kind = TItemKind::Bookmark;
                // A running number over the whole tree: group 3, folder 4, link 50 gives 34 * 100
                // + 50 = 3450. It keeps titles, addresses and dates distinct from link to link.
                const int N = (G * 10 + F) * NetscapeBenchPerFolder + B;
                // The angle brackets here, like the ampersands in the folder titles and addresses,
                // make the writers escape text in both formats.
                Link.Title = QStringLiteral("ページ %1 の題名 <%2>").arg(N).arg(B);
                Link.Href = QStringLiteral("https://www.example%1.com/path/%2/page.html?id=%3&x=1").arg(N % 397).arg(N).arg(B);
                Link.Added = 1600000000 + N;
                Link.Visited = 1700000000 + N;
                Link.Modified = 1650000000 + N;
                if (B % 10 == 0)
                    Link.Desc = QStringLiteral("説明 %1").arg(N);
                Folder.Children.push_back(std::move(Link));
                // One separator per folder, after the link with B = 50. It is an extra child and
                // does not count towards the 100 bookmarks.
                if (B == NetscapeBenchPerFolder / 2) {
                    TItem Separator;
                    Separator.Kind = TItemKind::Separator;
                    Folder.Children.push_back(std::move(Separator));
                }
            }
            Group.Children.push_back(std::move(Folder));
        }
        File.Root.Children.push_back(std::move(Group));
    }
    return File;
}

// Built on the first call and handed out as a changeable reference, because MeasurePeak empties
// it. The static is not built again, so after that later calls in the same process get an empty
// array; whoever needs the bytes must use them before.
QByteArray& BenchHtml()
{
    static QByteArray Html = WriteNetscapeHTML(BenchTree());
    return Html;
}

// The plain routine: the tree's folders, bookmarks and separators as XBEL elements.
void PlainWrite(QXmlStreamWriter& W, const TItem& Folder)
{
    for (const TItem& I : Folder.Children) {
        if (I.Kind == TItemKind::Separator) {
            W.writeEmptyElement(QStringLiteral("separator"));
            continue;
        }
        const bool IsFolder = I.Kind == TItemKind::Folder;
        W.writeStartElement(IsFolder ? QStringLiteral("folder") : QStringLiteral("bookmark"));
        // Attributes have to be written before the title: once an element has content, the stream
        // writer can add none to its start tag.
        if (!IsFolder)
            W.writeAttribute(QStringLiteral("href"), I.Href);
        // The dates are optional; an unset one leaves its attribute out. Groups and folders carry
        // only Added here.
        if (I.Added)
            W.writeAttribute(QStringLiteral("added"), XBELDateText(*I.Added));
        if (I.Modified)
            W.writeAttribute(QStringLiteral("modified"), XBELDateText(*I.Modified));
        if (I.Visited)
            W.writeAttribute(QStringLiteral("visited"), XBELDateText(*I.Visited));
        W.writeTextElement(QStringLiteral("title"), I.Title);
        if (!I.Desc.isEmpty())
            W.writeTextElement(QStringLiteral("desc"), I.Desc);
        // Recursion takes place between the title and the end tag, so the children nest inside
        // their folder. It goes as deep as the tree, two folder levels here.
        if (IsFolder)
            PlainWrite(W, I);
        W.writeEndElement();
    }
}

bool BaselineWrite(const TBookmarkFile& File, const QString& Name)
{
    TWholeFileWriter Out(Name);
    if (!Out.Open())
        return false;
    QXmlStreamWriter W(&Out);
    W.setAutoFormatting(true);
    W.writeStartDocument();
    W.writeStartElement(QStringLiteral("xbel"));
    W.writeAttribute(QStringLiteral("version"), QStringLiteral("1.0"));
    W.writeTextElement(QStringLiteral("title"), File.Root.Title);
    PlainWrite(W, File.Root);
    // Also closes the xbel element, which is still open. It has to come before Commit, so that the
    // closing tag is part of the finished file.
    W.writeEndDocument();
    return Out.Commit();
}

// The plug-in's conversion of one file, as it makes it: read, parse, write through a temporary
// file.
bool Convert(const QString& HtmlName, const QString& XbelName, int& Bookmarks)
{
    QFile In(HtmlName);
    if (!In.open(QIODevice::ReadOnly))
        return false;
    TBookmarkFile File;
    QString Error;
    if (!ReadNetscapeHTML(In.readAll(), File, Error))
        return false;
    // Counted from the parsed tree, before anything is written. When opening or parsing fails, the
    // caller's number is left as it was, so the return value must be checked as well.
    Bookmarks = CountItems(File.Root).Bookmarks;
    TWholeFileWriter Out(XbelName);
    // The chain stops at the first failure, so Commit is reached only after a complete write.
    return Out.Open() && WriteXBEL(File, &Out) && Out.Commit();
}

struct TBenchFiles {
    // Removes the folder and the files in it when the object goes, so the paths are good only as
    // long as the TBenchFiles lives.
    QTemporaryDir Dir;
    QString Html, Xbel;
    bool Ok = false;
    TBenchFiles()
    {
        Html = Dir.filePath(QStringLiteral("bookmarks.html"));
        Xbel = Dir.filePath(QStringLiteral("bookmarks.xml"));
        QFile F(Html);
        // A short write counts as a failure too: the number of bytes written must equal the size
        // of the export. The file is closed when the constructor ends, before a benchmark opens it
        // for reading.
        Ok = Dir.isValid() && F.open(QIODevice::WriteOnly) && F.write(BenchHtml()) == BenchHtml().size();
    }
};

void SetNetscapeCounters(benchmark::State& State)
{
    // Counts bookmarks, so the reported rate is bookmarks per second; folders and separators are
    // not included.
    State.SetItemsProcessed(State.iterations() * NetscapeBenchFolders * NetscapeBenchPerFolder);
    State.counters["HtmlMiB"] = double(BenchHtml().size()) / NetscapeMiB;
}

void BM_NetscapeHtmlToXBEL(benchmark::State& State)
{
    TBenchFiles Files;
    if (!Files.Ok) {
        State.SkipWithError("the HTML file cannot be written");
        return;
    }
    for (auto _ : State) {
        // Starts from zero in each pass, so a count left from the pass before cannot hide a loss.
        int Bookmarks = 0;
        if (!Convert(Files.Html, Files.Xbel, Bookmarks) || Bookmarks != NetscapeBenchFolders * NetscapeBenchPerFolder)
            State.SkipWithError("the conversion lost bookmarks or failed");
    }
    SetNetscapeCounters(State);
    State.counters["XbelMiB"] = double(QFile(Files.Xbel).size()) / NetscapeMiB;
}

void BM_NetscapeHtmlToXBELBaselinePlainWriter(benchmark::State& State)
{
    TBenchFiles Files;
    // Built outside the loop: the baseline is timed for writing alone, whereas Convert also reads
    // and parses.
    const TBookmarkFile Tree = BenchTree();
    for (auto _ : State)
        if (!BaselineWrite(Tree, Files.Xbel))
            State.SkipWithError("the baseline file cannot be written");
    SetNetscapeCounters(State);
    State.counters["XbelMiB"] = double(QFile(Files.Xbel).size()) / NetscapeMiB;
}

template <bool Baseline>
TChildFigures MeasurePeak()
{
    TChildFigures F;
    TBenchFiles Files;
    // Made before the first reading, so the baseline's tree is part of Before and not of the
    // growth. For the conversion it stays empty.
    const TBookmarkFile Tree = Baseline ? BenchTree() : TBookmarkFile();
    if (!Baseline) {
        // The file alone: the bytes made for it are freed before the measurement.
        BenchHtml().clear();
        BenchHtml().squeeze();
    }
    // Gives freed heap back to the system. Without it the work could fill pages that Before
    // already counts, and the growth would come out too small.
    malloc_trim(0);
    // The peak mark only rises, so it is reset after the data is made and before the work;
    // otherwise High could still show the peak of making the export.
    const bool CanReset = ResetPeak();
    const int64_t Before = StatusBytes("VmRSS:");
    const auto Start = std::chrono::steady_clock::now();
    // Starts at the expected number because BaselineWrite reports no count and must still pass the
    // check below. Convert overwrites it once it has parsed the file, and an earlier failure shows
    // in Ok.
    int Bookmarks = NetscapeBenchFolders * NetscapeBenchPerFolder;
    const bool Ok = Baseline ? BaselineWrite(Tree, Files.Xbel) : Convert(Files.Html, Files.Xbel, Bookmarks);
    const std::chrono::duration<double, std::milli> Ms = std::chrono::steady_clock::now() - Start;
    const int64_t High = StatusBytes("VmHWM:");
    // A failed conversion is reported ahead of a missing memory reading, since the figures mean
    // nothing without the work.
    if (!Files.Ok || !Ok || Bookmarks != NetscapeBenchFolders * NetscapeBenchPerFolder)
        F.Error = QStringLiteral("the conversion failed or lost bookmarks");
    else if (!CanReset || Before < 0 || High < 0)
        F.Error = QStringLiteral("no peak resident size");
    F.Values = {{"Ms", Ms.count()},
                {"GrowthMiB", double(High - Before) / NetscapeMiB},
                {"ProcessPeakMiB", double(High) / NetscapeMiB}};
    return F;
}

[[maybe_unused]] const bool NetscapePeakRegistered = RegisterChildMeasure("netscape-html-to-xbel-peak", &MeasurePeak<false>);
[[maybe_unused]] const bool NetscapeBaselinePeakRegistered =
    RegisterChildMeasure("netscape-html-to-xbel-peak-baseline", &MeasurePeak<true>);

void BM_NetscapeHtmlToXBELPeak(benchmark::State& State)
{
    // The last argument names the entry of Values that holds the time, so it must match the key
    // set in MeasurePeak.
    RunChildIterations(State, "netscape-html-to-xbel-peak", "Ms");
    SetNetscapeCounters(State);
}

void BM_NetscapeHtmlToXBELPeakBaselinePlainWriter(benchmark::State& State)
{
    RunChildIterations(State, "netscape-html-to-xbel-peak-baseline", "Ms");
    SetNetscapeCounters(State);
}

// Trasklet converting the 100,000-bookmark file each way, beside xmllint reading the same file
// into a tree and writing it out again (--html for the HTML side): each a process of its own,
// run in turn in every iteration, so that both sides meet the same load.
void BM_TraskletAgainstXmllint(benchmark::State& State)
{
    const QString Trasklet = QCoreApplication::applicationDirPath() + QStringLiteral("/trasklet");
    const QString Xmllint = QStandardPaths::findExecutable(QStringLiteral("xmllint"));
    if (!QFile::exists(Trasklet) ||
        !QFile::exists(QCoreApplication::applicationDirPath() + QStringLiteral("/plugin/netscape.bcp"))) {
        State.SkipWithError("trasklet or its plug-in is not built beside the benchmark");
        return;
    }
    if (Xmllint.isEmpty()) {
        State.SkipWithError("xmllint is not installed (libxml2-utils)");
        return;
    }
    TBenchFiles Files;
    const QString XbelDir = Files.Dir.filePath(QStringLiteral("xbel"));
    const QString HtmlDir = Files.Dir.filePath(QStringLiteral("html"));
    const QString Xbel = XbelDir + QStringLiteral("/bookmarks.xml");
    const QString Peer = Files.Dir.filePath(QStringLiteral("peer.out"));
    // Both output folders are made before the loop, since each Trasklet run is given one of them
    // as its target.
    QDir().mkpath(XbelDir);
    QDir().mkpath(HtmlDir);
    double Sums[4] = {}, Peaks[4] = {};
    for (auto _ : State) {
        // A braced list is evaluated from left to right, so the runs follow one another in this
        // order. That matters: the third and fourth read the XBEL file in the folder the first run
        // writes to. Both xmllint runs use the same output file, which is not read here.
        const TChildFigures Runs[4] = {
            MeasureProgram(Trasklet, {QStringLiteral("-x"), QStringLiteral("netscape"), Files.Html, XbelDir}),
            MeasureProgram(Xmllint, {QStringLiteral("--html"), QStringLiteral("--output"), Peer, Files.Html}),
            MeasureProgram(Trasklet, {QStringLiteral("-b"), QStringLiteral("netscape"), Xbel, HtmlDir}),
            MeasureProgram(Xmllint, {QStringLiteral("--output"), Peer, Xbel}),
        };
        for (int I = 0; I < 4; ++I) {
            if (!Runs[I].Error.isEmpty()) {
                State.SkipWithError(qPrintable(Runs[I].Error));
                return;
            }
            // Times are summed and divided by the iterations later, while for memory the highest
            // run counts: peaks of 80, 95 and 90 MiB report 95.
            Sums[I] += Runs[I].Values.at("Ms");
            Peaks[I] = std::max(Peaks[I], Runs[I].Values.at("PeakMiB"));
        }
    }
    const double N = double(State.iterations());
    // In the order of Runs; the index ties each name to its sums and peaks, so a change to one
    // list needs the same change in the other.
    const char* Names[4] = {"ToXBEL", "XmllintHtml", "FromXBEL", "XmllintXml"};
    for (int I = 0; I < 4; ++I) {
        State.counters[std::string(Names[I]) + "Ms"] = Sums[I] / N;
        State.counters[std::string(Names[I]) + "PeakMiB"] = Peaks[I];
    }
    SetNetscapeCounters(State);
}

}  // namespace

// Real time, because the work happens in other processes and the CPU time of this one would miss
// it.
BENCHMARK(BM_TraskletAgainstXmllint)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_NetscapeHtmlToXBEL)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_NetscapeHtmlToXBELBaselinePlainWriter)->Unit(benchmark::kMillisecond)->MinTime(2.0);
// Manual time leaves the start of the child process and the making of its data out of the result;
// the time comes from the Ms figure measured around the work.
BENCHMARK(BM_NetscapeHtmlToXBELPeak)->Unit(benchmark::kMillisecond)->Iterations(3)->UseManualTime();
BENCHMARK(BM_NetscapeHtmlToXBELPeakBaselinePlainWriter)->Unit(benchmark::kMillisecond)->Iterations(3)->UseManualTime();
