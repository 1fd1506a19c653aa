// Parsing what users load, an XBEL bookmark file (text content, nesting, Japanese titles), into
// the tolerant TXMLTree, beside a plain QXmlStreamReader scan of the same bytes as the baseline;
// and loading and saving a 20 MB store in the UTF-16 tree form every tree writes by default.
//
// The XBEL document has WLX_BENCH_XBEL_BOOKMARKS bookmarks (10,000 by default; 100,000 is the
// size of a large real file). The peak benchmark reports the parse's peak memory, counted as the
// growth of the resident set, against the file size, each parse in a fresh process.

#include "Common/XMLTrees.h"
#include "RUV/RuvHTTP.h"
#include "bench/ChildMeasure.h"
#include "bench/XBELGenerator.h"

#include <QFile>
#include <QXmlStreamReader>
#include <benchmark/benchmark.h>
#include <chrono>
#include <malloc.h>

namespace {

class TBenchItem : public TCustomNode {
    WLX_NODE_CLASS(TBenchItem)
public:
    static QString ClassTagName() { return QStringLiteral("bookmark"); }
    QString Title;
    QString Href;
    QString GetXMLAttributes() const override
    {
        if (IsRoot())
            return QString();
        return QStringLiteral("title=\"") + EncodeHTMLEntities(Title) + QStringLiteral("\" href=\"")
               + EncodeHTMLEntities(Href) + QStringLiteral("\" ");
    }
    void LoadFromXML(TXMLTree*, TXMLNode* Element) override
    {
        Title = DecodeHTMLEntities(Element->GetAttribute(QStringLiteral("title")));
        Href = DecodeHTMLEntities(Element->GetAttribute(QStringLiteral("href")));
    }
};

class TBenchFolder : public TBenchItem {
    WLX_NODE_CLASS(TBenchFolder)
public:
    static QString ClassTagName() { return QStringLiteral("folder"); }
};

class TBenchTree : public TCustomTree {
    WLX_TREE_CLASS(TBenchTree)
public:
    void Create() override
    {
        TCustomTree::Create();
        RegisterTag<TBenchFolder>(1);
        RegisterTag<TBenchItem>(2);
    }
    TCustomNode* NodeFactory(TCustomNode* Parent) override
    {
        if (!Parent || CurrentClassID == 1)
            return TCustomNode::NewContainer<TBenchFolder>(Parent);
        return TCustomNode::NewLeaf<TBenchItem>(Parent);
    }
    QString GetRootTagName() const override { return QStringLiteral("benchstore"); }
};

WLX_DEFINE_NODE_CLASS(TBenchItem, TCustomNode)
WLX_DEFINE_NODE_CLASS(TBenchFolder, TBenchItem)
WLX_DEFINE_TREE_CLASS(TBenchTree, TCustomTree)

// A store of folders with 100 bookmarks each, saved until the file reaches 20 MB.
const QByteArray& Document()
{
    static const QByteArray Bytes = [] {
        auto T = TCustomTree::New<TBenchTree>();
        const int64_t Target = 20 * 1024 * 1024;
        int64_t Estimate = 0;
        for (int F = 0; Estimate < Target; ++F) {
            T->CurrentClassID = 1;
            auto* Folder = static_cast<TBenchItem*>(T->AddChild(nullptr));
            Folder->Title = QStringLiteral("フォルダ %1").arg(F);
            for (int I = 0; I < 100; ++I) {
                T->CurrentClassID = 2;
                auto* B = static_cast<TBenchItem*>(T->AddChild(Folder));
                B->Title = QStringLiteral("ブックマーク %1 & <more> %2").arg(F).arg(I);
                B->Href = QStringLiteral("http://www.example.com/path/%1/page%2.html?x=1&y=2").arg(F).arg(I);
                Estimate += 2 * (B->GetXMLTag(false).size() + 2);
            }
        }
        TMemoryStream M;
        T->SaveToXMLStream(&M);
        return M.Bytes();
    }();
    return Bytes;
}

// Every element, attribute value and text run, as a reader that builds something would take them.
void BM_XBELQXmlStreamReaderScan(benchmark::State& State)
{
    const QByteArray& Bytes = BenchXBELDocument();
    for (auto _ : State)
        if (!ScanWithQXmlStreamReader(Bytes))
            State.SkipWithError("the document does not scan");
    SetXBELCounters(State);
}

// The parse alone: the tree is freed outside the timed part, as the scan builds nothing to free.
void BM_XBELXMLTreeLoad(benchmark::State& State)
{
    const QByteArray& Bytes = BenchXBELDocument();
    for (auto _ : State) {
        auto T = TCustomTree::New<TXMLTree>();
        TBenchBytesStream M(Bytes);
        T->LoadFromStream(&M);
        benchmark::DoNotOptimize(T->Count());
        State.PauseTiming();
        T.reset();
        State.ResumeTiming();
    }
    SetXBELCounters(State);
}

// A scan and a parse in every iteration, timed apart, so that both see the same machine load:
// ParsePerScan is the goal's ratio.
void BM_XBELXMLTreeLoadPerScan(benchmark::State& State)
{
    RunLoadPerScan(State, "Parse", [](const QByteArray& Bytes) -> std::shared_ptr<void> {
        auto T = TCustomTree::New<TXMLTree>();
        TBenchBytesStream M(Bytes);
        T->LoadFromStream(&M);
        return std::shared_ptr<TXMLTree>(std::move(T));
    });
}

// One parse in a process of its own, so that no earlier benchmark's heap takes it in: the
// growth of the resident set at its peak against the file size.
TChildFigures MeasureParsePeak()
{
    TChildFigures F;
    const QByteArray& Bytes = BenchXBELDocument();
    malloc_trim(0);
    const bool CanReset = ResetPeak();
    const int64_t Before = StatusBytes("VmRSS:");
    const auto Start = std::chrono::steady_clock::now();
    auto T = TCustomTree::New<TXMLTree>();
    TBenchBytesStream M(Bytes);
    T->LoadFromStream(&M);
    benchmark::DoNotOptimize(T->TopCount());
    const std::chrono::duration<double, std::milli> Ms = std::chrono::steady_clock::now() - Start;
    const int64_t Peak = StatusBytes("VmHWM:");
    if (!CanReset || Before < 0 || Peak < 0)
        F.Error = QStringLiteral("no peak resident size");
    F.Values = {{"ParseMs", Ms.count()}, {"PeakPerFileByte", double(Peak - Before) / double(Bytes.size())}};
    return F;
}
[[maybe_unused]] const bool ParsePeakRegistered = RegisterChildMeasure("xbel-xmltree-load-peak", &MeasureParsePeak);

void BM_XBELXMLTreeLoadPeak(benchmark::State& State)
{
    RunChildIterations(State, "xbel-xmltree-load-peak", "ParseMs");
    SetXBELCounters(State);
}

void SetBytes(benchmark::State& State)
{
    State.SetBytesProcessed(int64_t(State.iterations()) * Document().size());
    State.counters["MB"] = double(Document().size()) / (1024.0 * 1024.0);
}

void BM_QXmlStreamReaderScan(benchmark::State& State)
{
    const QByteArray& Bytes = Document();
    for (auto _ : State) {
        QXmlStreamReader R(Bytes);
        int64_t Elements = 0;
        while (!R.atEnd()) {
            if (R.readNext() == QXmlStreamReader::StartElement) {
                ++Elements;
                benchmark::DoNotOptimize(R.attributes().value(QLatin1String("title")));
            }
        }
        if (R.hasError())
            State.SkipWithError("the document does not scan");
        benchmark::DoNotOptimize(Elements);
    }
    SetBytes(State);
}

void BM_XMLTreeLoad(benchmark::State& State)
{
    const QByteArray& Bytes = Document();
    for (auto _ : State) {
        auto T = TCustomTree::New<TXMLTree>();
        TMemoryStream M(Bytes);
        T->LoadFromStream(&M);
        benchmark::DoNotOptimize(T->Count());
    }
    SetBytes(State);
}

void BM_TreeLoadFromXML(benchmark::State& State)
{
    const QByteArray& Bytes = Document();
    for (auto _ : State) {
        auto T = TCustomTree::New<TBenchTree>();
        TMemoryStream M(Bytes);
        T->LoadFromXMLStream(&M);
        benchmark::DoNotOptimize(T->Count());
    }
    SetBytes(State);
}

void BM_TreeSaveToXML(benchmark::State& State)
{
    auto T = TCustomTree::New<TBenchTree>();
    {
        TMemoryStream M(Document());
        T->LoadFromXMLStream(&M);
    }
    for (auto _ : State) {
        TMemoryStream M;
        T->SaveToXMLStream(&M);
        if (M.Size() != Document().size())
            State.SkipWithError("the saved document differs in size");
    }
    SetBytes(State);
}

void BM_TreeLoadAndSave(benchmark::State& State)
{
    const QByteArray& Bytes = Document();
    for (auto _ : State) {
        auto T = TCustomTree::New<TBenchTree>();
        TMemoryStream In(Bytes);
        T->LoadFromXMLStream(&In);
        TMemoryStream Out;
        T->SaveToXMLStream(&Out);
        benchmark::DoNotOptimize(Out.Size());
    }
    SetBytes(State);
}

} // namespace

BENCHMARK(BM_XBELQXmlStreamReaderScan)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_XBELXMLTreeLoad)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_XBELXMLTreeLoadPeak)->Unit(benchmark::kMillisecond)->Iterations(3)->UseManualTime();
BENCHMARK(BM_XBELXMLTreeLoadPerScan)->Unit(benchmark::kMillisecond)->MinTime(4.0);
BENCHMARK(BM_QXmlStreamReaderScan)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_XMLTreeLoad)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_TreeLoadFromXML)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_TreeSaveToXML)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_TreeLoadAndSave)->Unit(benchmark::kMillisecond)->MinTime(2.0);
