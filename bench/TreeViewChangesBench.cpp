// Changes of a tree that a view shows, at 2,000, 10,000, 16,000 and 100,000 top-level rows (the
// sort also at 1,000,000): sorting them (the order reversed every iteration, so each one really
// moves every row), and N/5 inserts at the front, one at a time. Each ends with the view laid
// out and its first page painted. Beside each, a QStandardItemModel in a plain QTreeView doing
// the same: sort() of the model, insertRow(0) of a new item. The counts per change stay flat on
// both sides: the figures grow with N only by what moving N pointers costs.

#include "Common/TreeObjects.h"
#include "platform/VirtualTree.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QStandardItemModel>
#include <QTreeView>

#include <memory>

namespace {

constexpr int kViewWidth = 400;
constexpr int kViewHeight = 600;

QString TextOf(int I)
{
    return QStringLiteral("Bookmark %1").arg(I, 6, 10, QLatin1Char('0'));
}

bool HaveWidgets(benchmark::State& State)
{
    if (!qobject_cast<QApplication*>(QCoreApplication::instance())) {
        State.SkipWithError("the tree-view benchmarks need a QApplication");
        return false;
    }
    return true;
}

class TChangeBenchNode : public TCustomVSTNode {
    WLX_NODE_CLASS(TChangeBenchNode)
public:
    QString Text;
    void GetText(TVirtualStringTree*, PVirtualNode, int Column, TVSTTextType, QString& CellText) override
    {
        if (Column <= 0)
            CellText = Text;
    }
};
WLX_DEFINE_NODE_CLASS(TChangeBenchNode, TCustomVSTNode)

class TChangeBenchTree : public TCustomVSTTree {
    WLX_TREE_CLASS(TChangeBenchTree)
public:
    TCustomNode* NodeFactory(TCustomNode* Parent) override { return TCustomNode::NewContainer<TChangeBenchNode>(Parent); }
};
WLX_DEFINE_TREE_CLASS(TChangeBenchTree, TCustomVSTTree)

int CompareTexts(const TCustomNode* A, const TCustomNode* B)
{
    return QString::compare(static_cast<const TChangeBenchNode*>(A)->Text, static_cast<const TChangeBenchNode*>(B)->Text);
}

void SettleAndPaint(QTreeView* View, QImage& Canvas)
{
    QCoreApplication::processEvents();
    View->viewport()->render(&Canvas);
}

// Our side: the framework tree bound to the tree view.
struct TOurs {
    std::unique_ptr<TChangeBenchTree> Tree = TCustomTree::New<TChangeBenchTree>();
    std::unique_ptr<TVirtualStringTree> View = std::make_unique<TVirtualStringTree>();
    bool Descending = false;
    int Made = 0;

    explicit TOurs(int Rows)
    {
        for (int I = 0; I < Rows; ++I)
            Add(nullptr, TextOf(Made++));
        View->resize(kViewWidth, kViewHeight);
        LoadVirtualTree(Tree.get(), View.get());
        View->show();
    }
    ~TOurs()
    {
        View.reset();  // the view (and its binding) before the tree
        Tree.reset();
    }
    void Add(TCustomNode* Before, const QString& Text)
    {
        TCustomNode* N = Before ? Tree->TCustomTree::InsertNode(Before, amInsertBefore) : Tree->TCustomTree::AddChild(nullptr);
        static_cast<TChangeBenchNode*>(N)->Text = Text;
    }
    void Sort()
    {
        Descending = !Descending;
        Tree->SetSort(&CompareTexts, Descending);
    }
    void InsertFront() { Add(Tree->Root()->Children(0), TextOf(Made++)); }
    QTreeView* Widget() const { return View.get(); }
    bool FirstRowAgrees() const
    {
        const QModelIndex First = View->Model()->index(0, 0);
        return View->Model()->NodeOf(First) == Tree->Root()->Children(0)
               && First.data().toString() == static_cast<TChangeBenchNode*>(Tree->Root()->Children(0))->Text;
    }
};

// The baseline: the same rows in a QStandardItemModel.
struct TBaseline {
    std::unique_ptr<QStandardItemModel> Model = std::make_unique<QStandardItemModel>();
    std::unique_ptr<QTreeView> View = std::make_unique<QTreeView>();
    bool Descending = false;
    int Rows = 0;
    int Made = 0;

    explicit TBaseline(int Count) : Rows(Count)
    {
        QStandardItem* Root = Model->invisibleRootItem();
        QList<QStandardItem*> Items;
        Items.reserve(Rows);
        for (int I = 0; I < Rows; ++I)
            Items.append(new QStandardItem(TextOf(Made++)));
        Root->appendRows(Items);
        View->resize(kViewWidth, kViewHeight);
        View->setUniformRowHeights(true);  // as the virtual tree view sets it
        View->setModel(Model.get());
        View->show();
    }
    ~TBaseline()
    {
        View.reset();
        // A deleted item looks itself up in its parent's list, starting where it last knew
        // itself to be: after inserts at the front every older row is found only after a walk
        // over the newer ones, which makes deleting the model quadratic. The rows are taken out
        // so that each is where it knows itself to be (the newest first, one at a time, then
        // the rest at once), keeping the untimed end of an iteration short.
        for (int I = Rows; I < Made; ++I)
            Model->removeRow(0);
        Model->removeRows(0, Model->rowCount());
        Model.reset();
    }
    void Sort()
    {
        Descending = !Descending;
        Model->sort(0, Descending ? Qt::DescendingOrder : Qt::AscendingOrder);
    }
    void InsertFront() { Model->insertRow(0, new QStandardItem(TextOf(Made++))); }
    QTreeView* Widget() const { return View.get(); }
    bool FirstRowAgrees() const { return true; }
};

QImage MakeCanvas()
{
    return QImage(kViewWidth, kViewHeight, QImage::Format_ARGB32_Premultiplied);
}

// One sort of N shown rows, up to the painted first page.
template <class TSide>
void BM_TreeViewSort(benchmark::State& State)
{
    if (!HaveWidgets(State))
        return;
    const int Rows = int(State.range(0));
    QImage Canvas = MakeCanvas();
    TSide Side(Rows);
    SettleAndPaint(Side.Widget(), Canvas);
    for (auto _ : State) {
        Side.Sort();
        SettleAndPaint(Side.Widget(), Canvas);
    }
    if (!Side.FirstRowAgrees())
        State.SkipWithError("the view's first row is not the tree's first node");
    State.SetItemsProcessed(State.iterations() * Rows);
}

// N/5 inserts at the front of N shown rows, one at a time, up to the painted first page.
template <class TSide>
void BM_TreeViewFrontInserts(benchmark::State& State)
{
    if (!HaveWidgets(State))
        return;
    const int Rows = int(State.range(0));
    const int Inserts = Rows / 5;
    QImage Canvas = MakeCanvas();
    for (auto _ : State) {
        State.PauseTiming();
        auto Side = std::make_unique<TSide>(Rows);
        SettleAndPaint(Side->Widget(), Canvas);
        State.ResumeTiming();
        for (int I = 0; I < Inserts; ++I)
            Side->InsertFront();
        SettleAndPaint(Side->Widget(), Canvas);
        State.PauseTiming();
        if (!Side->FirstRowAgrees())
            State.SkipWithError("the view's first row is not the tree's first node");
        Side.reset();
        State.ResumeTiming();
    }
    State.SetItemsProcessed(State.iterations() * Inserts);
    State.counters["inserts"] = Inserts;
}

BENCHMARK_TEMPLATE(BM_TreeViewSort, TOurs)->Arg(2000)->Arg(10000)->Arg(16000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_TreeViewSort, TBaseline)->Arg(2000)->Arg(10000)->Arg(16000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_TreeViewFrontInserts, TOurs)->Arg(2000)->Arg(10000)->Arg(16000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_TreeViewFrontInserts, TBaseline)->Arg(2000)->Arg(10000)->Arg(16000)->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace
