// The tree view over a framework tree of 100,000 nodes (1,000 folders of 99 bookmarks), shown
// offscreen: setting up the model and showing it (and the showing alone, with the data built
// already), expanding every row, and scrolling the
// expanded view from the top to the bottom page by page, painting each page. Each is set beside
// a QStandardItemModel holding the same rows and texts in a plain QTreeView, so the figures show
// what the lazy adapter and the binding cost (or save) against Qt's own item model.
//
// Widgets need a QApplication: when none exists yet one is made here, on the offscreen platform.
// When the entry point made a plain QCoreApplication the benchmarks report that and skip.

#include "Common/TreeObjects.h"
#include "platform/VirtualTree.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QScrollBar>
#include <QStandardItemModel>
#include <QTreeView>

#include <memory>

namespace {

constexpr int kFolders = 1000;
constexpr int kLeavesPerFolder = 99;  // 1,000 folders + 99,000 leaves = 100,000 rows
constexpr int kRows = kFolders * (kLeavesPerFolder + 1);
constexpr int kViewWidth = 400;
constexpr int kViewHeight = 600;

QString TitleOf(int I)
{
    return QStringLiteral("Bookmark number %1").arg(I);
}

// True when widgets can be made; makes the application on first use if there is none.
bool HaveWidgets(benchmark::State& State)
{
    if (!QCoreApplication::instance()) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        static int Argc = 1;
        static char Name[] = "wlx_bench";
        static char* Argv[] = {Name, nullptr};
        new QApplication(Argc, Argv);  // lives until the process ends
    }
    if (!qobject_cast<QApplication*>(QCoreApplication::instance())) {
        State.SkipWithError("the tree-view benchmarks need a QApplication, the entry point made a QCoreApplication");
        return false;
    }
    // The first view shown loads fonts and styles; no benchmark should pay for that.
    static const bool Warm = [] {
        QTreeView View;
        View.show();
        QCoreApplication::processEvents();
        QImage Canvas(16, 16, QImage::Format_ARGB32_Premultiplied);
        View.viewport()->render(&Canvas);
        return true;
    }();
    return Warm;
}

// A string-tree node that answers its text, as the forms' nodes do.
class TBenchVSTNode : public TCustomVSTNode {
    WLX_NODE_CLASS(TBenchVSTNode)
public:
    QString Text;
    void GetText(TVirtualStringTree*, PVirtualNode, int Column, TVSTTextType, QString& CellText) override
    {
        if (Column <= 0)
            CellText = Text;
    }
};
WLX_DEFINE_NODE_CLASS(TBenchVSTNode, TCustomVSTNode)

class TBenchVSTTree : public TCustomVSTTree {
    WLX_TREE_CLASS(TBenchVSTTree)
public:
    TCustomNode* NodeFactory(TCustomNode* Parent) override { return TCustomNode::NewContainer<TBenchVSTNode>(Parent); }
    void Add(TCustomNode* Parent, const QString& Text)
    {
        static_cast<TBenchVSTNode*>(TCustomTree::AddChild(Parent))->Text = Text;
    }
};
WLX_DEFINE_TREE_CLASS(TBenchVSTTree, TCustomVSTTree)

// The view lays itself out after events have been handled; this waits for that.
void Settle()
{
    QCoreApplication::processEvents();
}

// Paints the viewport as it shows now.
void PaintViewport(QTreeView* View, QImage& Canvas)
{
    View->viewport()->render(&Canvas);
}

// Scrolls from the top to the bottom page by page, painting every page. Answers the pages.
int ScrollTopToBottom(QTreeView* View, QImage& Canvas)
{
    QScrollBar* Bar = View->verticalScrollBar();
    int Pages = 0;
    Bar->setValue(0);
    for (int V = 0;; V += Bar->pageStep()) {
        Bar->setValue(V);
        PaintViewport(View, Canvas);
        ++Pages;
        if (V >= Bar->maximum())
            break;
    }
    return Pages;
}

// Our side: the framework tree bound to the tree view.
struct TOurs {
    std::unique_ptr<TBenchVSTTree> Tree;
    std::unique_ptr<TVirtualStringTree> View;

    void Build()
    {
        BuildData();
        Show();
    }
    void BuildData()
    {
        Tree = TCustomTree::New<TBenchVSTTree>();
        int N = 0;
        for (int F = 0; F < kFolders; ++F) {
            Tree->Add(nullptr, TitleOf(N++));
            TCustomNode* Folder = Tree->Root()->Children(F);
            for (int L = 0; L < kLeavesPerFolder; ++L)
                Tree->Add(Folder, TitleOf(N++));
        }
    }
    void Show()
    {
        View = std::make_unique<TVirtualStringTree>();
        View->resize(kViewWidth, kViewHeight);
        LoadVirtualTree(Tree.get(), View.get());
        View->show();
    }
    QTreeView* Widget() const { return View.get(); }
    void ExpandAll() { View->FullExpand(); }
    void Free()
    {
        View.reset();  // the view (and its binding) before the tree
        Tree.reset();
    }
};

// The baseline: the same rows in a QStandardItemModel.
struct TBaseline {
    std::unique_ptr<QStandardItemModel> Model;
    std::unique_ptr<QTreeView> View;

    void Build()
    {
        BuildData();
        Show();
    }
    void BuildData()
    {
        Model = std::make_unique<QStandardItemModel>();
        QStandardItem* Root = Model->invisibleRootItem();
        int N = 0;
        for (int F = 0; F < kFolders; ++F) {
            auto* Folder = new QStandardItem(TitleOf(N++));
            QList<QStandardItem*> Leaves;
            Leaves.reserve(kLeavesPerFolder);
            for (int L = 0; L < kLeavesPerFolder; ++L)
                Leaves.append(new QStandardItem(TitleOf(N++)));
            Folder->appendRows(Leaves);
            Root->appendRow(Folder);
        }
    }
    void Show()
    {
        View = std::make_unique<QTreeView>();
        View->resize(kViewWidth, kViewHeight);
        View->setModel(Model.get());
        View->show();
    }
    QTreeView* Widget() const { return View.get(); }
    void ExpandAll() { View->expandAll(); }
    void Free()
    {
        View.reset();
        Model.reset();
    }
};

QImage MakeCanvas()
{
    return QImage(kViewWidth, kViewHeight, QImage::Format_ARGB32_Premultiplied);
}

// Filling the model and showing it: the first page is painted.
template <class TSide>
void BM_VirtualTreeSetUp(benchmark::State& State)
{
    if (!HaveWidgets(State))
        return;
    QImage Canvas = MakeCanvas();
    for (auto _ : State) {
        TSide Side;
        Side.Build();
        Settle();
        PaintViewport(Side.Widget(), Canvas);
        State.PauseTiming();
        Side.Free();
        State.ResumeTiming();
    }
    State.SetItemsProcessed(State.iterations() * kRows);
}

// Showing data that is there already: binding it to the view and painting the first page.
template <class TSide>
void BM_VirtualTreeShow(benchmark::State& State)
{
    if (!HaveWidgets(State))
        return;
    QImage Canvas = MakeCanvas();
    for (auto _ : State) {
        State.PauseTiming();
        TSide Side;
        Side.BuildData();
        State.ResumeTiming();
        Side.Show();
        Settle();
        PaintViewport(Side.Widget(), Canvas);
        State.PauseTiming();
        Side.Free();
        State.ResumeTiming();
    }
    State.SetItemsProcessed(State.iterations() * kRows);
}

// Expanding every row of a freshly shown view, up to the laid-out first page.
template <class TSide>
void BM_VirtualTreeExpandAll(benchmark::State& State)
{
    if (!HaveWidgets(State))
        return;
    QImage Canvas = MakeCanvas();
    for (auto _ : State) {
        State.PauseTiming();
        TSide Side;
        Side.Build();
        Settle();
        PaintViewport(Side.Widget(), Canvas);
        State.ResumeTiming();
        Side.ExpandAll();
        Settle();
        PaintViewport(Side.Widget(), Canvas);
        State.PauseTiming();
        Side.Free();
        State.ResumeTiming();
    }
    State.SetItemsProcessed(State.iterations() * kRows);
}

// Scrolling the expanded view from the first row to the last, painting each page.
template <class TSide>
void BM_VirtualTreeScroll(benchmark::State& State)
{
    if (!HaveWidgets(State))
        return;
    QImage Canvas = MakeCanvas();
    TSide Side;
    Side.Build();
    Side.ExpandAll();
    Settle();
    int Pages = 0;
    for (auto _ : State) {
        Pages = ScrollTopToBottom(Side.Widget(), Canvas);
        benchmark::DoNotOptimize(Pages);
    }
    if (Side.Widget()->model()->rowCount() != kFolders)
        State.SkipWithError("the view does not show the tree");
    State.counters["pages"] = Pages;
    State.SetItemsProcessed(State.iterations() * kRows);
    Side.Free();
}

// The first 100,000-node build of the process takes many times longer than the next ones (fresh
// heap); a minimum time keeps that one run from being the figure.
BENCHMARK_TEMPLATE(BM_VirtualTreeSetUp, TOurs)->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK_TEMPLATE(BM_VirtualTreeSetUp, TBaseline)->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK_TEMPLATE(BM_VirtualTreeShow, TOurs)->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK_TEMPLATE(BM_VirtualTreeShow, TBaseline)->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK_TEMPLATE(BM_VirtualTreeExpandAll, TOurs)->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK_TEMPLATE(BM_VirtualTreeExpandAll, TBaseline)->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK_TEMPLATE(BM_VirtualTreeScroll, TOurs)->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_VirtualTreeScroll, TBaseline)->Unit(benchmark::kMillisecond);

}  // namespace
