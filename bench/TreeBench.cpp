// Tree framework: building a tree of 200,000 nodes, saving and loading it through the binary
// stream, and sorting the children of a node with 10,000, 100,000 and 1,000,000 children. Each is set beside a plain
// std::vector of structs doing the same work on the same data (same field encoding, same memory
// stream), so the figures show what the framework costs on top.

#include "Common/Trees.h"
#include "RUV/RuvClasses.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <random>

namespace {

constexpr int kFolders = 2000;
constexpr int kLeavesPerFolder = 99;  // 2000 folders + 198,000 leaves = 200,000 nodes
constexpr int kNodes = kFolders * (kLeavesPerFolder + 1);

class TBenchNode : public TCustomNode {
    WLX_NODE_CLASS(TBenchNode)
    int32_t Key = 0;
    QString Title;
    int32_t GetClassID() const override { return ChildList() ? 2 : 3; }
    void SaveToStream(TStream* Stream) const override
    {
        StreamWriteInteger(Stream, Key);
        StreamWriteWideString(Stream, Title);
    }
    void LoadFromStream(TStream* Stream) override
    {
        Key = StreamReadInteger(Stream);
        Title = StreamReadWideString(Stream);
    }
};
WLX_DEFINE_NODE_CLASS(TBenchNode, TCustomNode)

class TBenchTree : public TCustomTree {
    WLX_TREE_CLASS(TBenchTree)
    TCustomNode* NodeFactory(TCustomNode* Parent) override
    {
        if (CurrentClassID == 3)
            return TCustomNode::NewLeaf<TBenchNode>(Parent);
        return TCustomNode::NewContainer<TBenchNode>(Parent);
    }
};
WLX_DEFINE_TREE_CLASS(TBenchTree, TCustomTree)

int CompareKeys(const TCustomNode* A, const TCustomNode* B)
{
    const int32_t KA = static_cast<const TBenchNode*>(A)->Key, KB = static_cast<const TBenchNode*>(B)->Key;
    return KA < KB ? -1 : KA > KB ? 1 : 0;
}

// The compare's number: the key itself, so the sort never reads a node twice.
int64_t KeyOf(const TCustomNode* N)
{
    return static_cast<const TBenchNode*>(N)->Key;
}

// The baseline's record: what a node record carries.
struct TPlainNode {
    int32_t ClassID;
    int32_t ChildCount;
    int32_t Key;
    QString Title;
};

QString TitleOf(int I)
{
    return QStringLiteral("Bookmark number %1").arg(I);
}

std::unique_ptr<TBenchTree> BuildTree()
{
    auto Tree = TCustomTree::New<TBenchTree>();
    int N = 0;
    for (int F = 0; F < kFolders; ++F) {
        Tree->CurrentClassID = 2;
        auto* Folder = static_cast<TBenchNode*>(Tree->AddChild(nullptr));
        Folder->Key = N;
        Folder->Title = TitleOf(N++);
        Tree->CurrentClassID = 3;
        for (int L = 0; L < kLeavesPerFolder; ++L) {
            auto* Leaf = static_cast<TBenchNode*>(Tree->AddChild(Folder));
            Leaf->Key = N;
            Leaf->Title = TitleOf(N++);
        }
    }
    return Tree;
}

std::vector<TPlainNode> BuildPlain()
{
    std::vector<TPlainNode> V;
    V.reserve(kNodes);
    int N = 0;
    for (int F = 0; F < kFolders; ++F) {
        V.push_back({2, kLeavesPerFolder, N, TitleOf(N)});
        ++N;
        for (int L = 0; L < kLeavesPerFolder; ++L, ++N)
            V.push_back({3, 0, N, TitleOf(N)});
    }
    return V;
}

void WritePlain(TStream* S, const std::vector<TPlainNode>& V)
{
    StreamWriteInteger(S, int32_t(V.size()));
    for (const TPlainNode& P : V) {
        StreamWriteInteger(S, P.ClassID);
        StreamWriteInteger(S, P.ChildCount);
        StreamWriteInteger(S, P.Key);
        StreamWriteWideString(S, P.Title);
    }
}

std::vector<TPlainNode> ReadPlain(TStream* S)
{
    std::vector<TPlainNode> V;
    const int32_t Count = StreamReadInteger(S);
    V.reserve(size_t(Count));
    for (int32_t I = 0; I < Count; ++I) {
        TPlainNode P;
        P.ClassID = StreamReadInteger(S);
        P.ChildCount = StreamReadInteger(S);
        P.Key = StreamReadInteger(S);
        P.Title = StreamReadWideString(S);
        V.push_back(std::move(P));
    }
    return V;
}

void BM_TreeBuild(benchmark::State& State)
{
    for (auto _ : State) {
        auto Tree = BuildTree();
        benchmark::DoNotOptimize(Tree->Count());
    }
    State.SetItemsProcessed(State.iterations() * kNodes);
}
BENCHMARK(BM_TreeBuild)->Unit(benchmark::kMillisecond);

void BM_PlainBuild(benchmark::State& State)
{
    for (auto _ : State) {
        auto V = BuildPlain();
        benchmark::DoNotOptimize(V.data());
    }
    State.SetItemsProcessed(State.iterations() * kNodes);
}
BENCHMARK(BM_PlainBuild)->Unit(benchmark::kMillisecond);

void BM_TreeSave(benchmark::State& State)
{
    auto Tree = BuildTree();
    for (auto _ : State) {
        TMemoryStream S;
        Tree->SaveToStream(&S);
        benchmark::DoNotOptimize(S.Size());
    }
    State.SetItemsProcessed(State.iterations() * kNodes);
}
BENCHMARK(BM_TreeSave)->Unit(benchmark::kMillisecond);

void BM_PlainWrite(benchmark::State& State)
{
    const auto V = BuildPlain();
    for (auto _ : State) {
        TMemoryStream S;
        WritePlain(&S, V);
        benchmark::DoNotOptimize(S.Size());
    }
    State.SetItemsProcessed(State.iterations() * kNodes);
}
BENCHMARK(BM_PlainWrite)->Unit(benchmark::kMillisecond);

void BM_TreeLoad(benchmark::State& State)
{
    TMemoryStream S;
    BuildTree()->SaveToStream(&S);
    auto Tree = TCustomTree::New<TBenchTree>();
    for (auto _ : State) {
        S.SetPosition(0);
        Tree->LoadFromStream(&S);
        benchmark::DoNotOptimize(Tree->TopCount());
    }
    if (Tree->Count() != kNodes)
        State.SkipWithError("wrong node count after load");
    State.SetItemsProcessed(State.iterations() * kNodes);
}
BENCHMARK(BM_TreeLoad)->Unit(benchmark::kMillisecond);

void BM_PlainRead(benchmark::State& State)
{
    TMemoryStream S;
    WritePlain(&S, BuildPlain());
    for (auto _ : State) {
        S.SetPosition(0);
        auto V = ReadPlain(&S);
        benchmark::DoNotOptimize(V.data());
    }
    State.SetItemsProcessed(State.iterations() * kNodes);
}
BENCHMARK(BM_PlainRead)->Unit(benchmark::kMillisecond);

std::vector<int32_t> RandomKeys(int Count)
{
    std::mt19937 Rng(12345);
    std::vector<int32_t> Keys(size_t(Count), 0);
    for (int32_t& K : Keys)
        K = int32_t(Rng() % 1000000);
    return Keys;
}

// A tree of one parent with Count children of random keys.
std::unique_ptr<TBenchTree> SortTree(int Count, TCustomNode*& Parent)
{
    auto Tree = TCustomTree::New<TBenchTree>();
    Tree->CurrentClassID = 2;
    Parent = Tree->AddChild(nullptr);
    Tree->CurrentClassID = 3;
    for (int32_t K : RandomKeys(Count))
        static_cast<TBenchNode*>(Tree->AddChild(Parent))->Key = K;
    return Tree;
}

void BM_TreeSortChildren(benchmark::State& State)
{
    TCustomNode* Parent = nullptr;
    const auto Tree = SortTree(int(State.range(0)), Parent);
    bool Descending = false;
    for (auto _ : State) {
        // Alternating the direction makes every round a full re-sort.
        Descending = !Descending;
        Tree->SetSort(&CompareKeys, Descending, &KeyOf);
        benchmark::DoNotOptimize(Parent->Children(0));
    }
    State.SetItemsProcessed(State.iterations() * State.range(0));
}
BENCHMARK(BM_TreeSortChildren)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

// The same sort with the compare alone (a tree whose compare comes with no number): every
// compare reads two nodes.
void BM_TreeSortChildrenByCompare(benchmark::State& State)
{
    TCustomNode* Parent = nullptr;
    const auto Tree = SortTree(int(State.range(0)), Parent);
    bool Descending = false;
    for (auto _ : State) {
        Descending = !Descending;
        Tree->SetSort(&CompareKeys, Descending);
        benchmark::DoNotOptimize(Parent->Children(0));
    }
    State.SetItemsProcessed(State.iterations() * State.range(0));
}
BENCHMARK(BM_TreeSortChildrenByCompare)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

// The floor of any sort of a tree's children with the tree's own compare: the same nodes, made the
// same way, sorted as a plain vector of their pointers by std::stable_sort with the same compare
// function. The keys live in the nodes, so every compare reads two nodes wherever they lie.
void BM_NodePointerSort(benchmark::State& State)
{
    TCustomNode* Parent = nullptr;
    const auto Tree = SortTree(int(State.range(0)), Parent);
    std::vector<TCustomNode*> Nodes(Parent->ChildList()->List().begin(), Parent->ChildList()->List().end());
    TNodeCompare Compare = &CompareKeys;
    benchmark::DoNotOptimize(Compare);
    bool Descending = false;
    for (auto _ : State) {
        Descending = !Descending;
        std::stable_sort(Nodes.begin(), Nodes.end(), [Compare, Descending](const TCustomNode* A, const TCustomNode* B) {
            const int C = Compare(A, B);
            return Descending ? C > 0 : C < 0;
        });
        benchmark::DoNotOptimize(Nodes.data());
    }
    State.SetItemsProcessed(State.iterations() * State.range(0));
}
BENCHMARK(BM_NodePointerSort)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

// The baseline of the tree's sort: std::sort of the same keys in a vector of records by value,
// each round from the order of the round before (the other direction), as the tree's sort runs.
// It need not keep equal keys in their order, which the tree's sort must.
void BM_PlainSort(benchmark::State& State)
{
    const auto Keys = RandomKeys(int(State.range(0)));
    std::vector<TPlainNode> V;
    V.reserve(Keys.size());
    for (int32_t K : Keys)
        V.push_back({3, 0, K, QString()});
    bool Descending = false;
    for (auto _ : State) {
        Descending = !Descending;
        std::sort(V.begin(), V.end(), [Descending](const TPlainNode& A, const TPlainNode& B) {
            return Descending ? A.Key > B.Key : A.Key < B.Key;
        });
        benchmark::DoNotOptimize(V.data());
    }
    State.SetItemsProcessed(State.iterations() * State.range(0));
}
BENCHMARK(BM_PlainSort)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

// The same sort as the tree's, done by the plain library on plain records: the records live
// each in an allocation of its own of a node's size, made in order as the nodes are, the vector holds pointers
// to them (a child list holds its nodes so), and std::stable_sort orders them by the key, read
// inline. It differs from the tree's sort only by the compare going through a function pointer
// to a node compare. The vector of records by value above is what a flat array would cost.
void BM_PlainPointerStableSort(benchmark::State& State)
{
    const auto Keys = RandomKeys(int(State.range(0)));
    struct TNodeSizedRecord : TPlainNode {
        char Rest[sizeof(TBenchNode) > sizeof(TPlainNode) ? sizeof(TBenchNode) - sizeof(TPlainNode) : 1];
    };
    std::vector<std::unique_ptr<TNodeSizedRecord>> Records;
    Records.reserve(Keys.size());
    for (int32_t K : Keys) {
        Records.push_back(std::make_unique<TNodeSizedRecord>());
        Records.back()->Key = K;
    }
    std::vector<TPlainNode*> V;
    V.reserve(Records.size());
    for (const auto& R : Records)
        V.push_back(R.get());
    bool Descending = false;
    for (auto _ : State) {
        Descending = !Descending;
        std::stable_sort(V.begin(), V.end(), [Descending](const TPlainNode* A, const TPlainNode* B) {
            return Descending ? A->Key > B->Key : A->Key < B->Key;
        });
        benchmark::DoNotOptimize(V.data());
    }
    State.SetItemsProcessed(State.iterations() * State.range(0));
}
BENCHMARK(BM_PlainPointerStableSort)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

}  // namespace
