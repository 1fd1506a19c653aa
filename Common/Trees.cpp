#include "Common/Trees.h"

#include "RUV/RuvError.h"

#include <QScopeGuard>

#include <algorithm>
#include <cstdint>
#include <exception>
#include <map>
#include <memory>
#include <utility>
#include <vector>

namespace {

const QString SCannotHaveChildren = QStringLiteral("指定されたノードは子を持てません");

// Registry of classes by name. A function-local static, so that classes registering themselves
// from any unit's static initialisation find it constructed.
std::map<QString, const TClassInfo*>& ClassRegistry()
{
    static std::map<QString, const TClassInfo*> Registry;
    return Registry;
}

bool LessCaseInsensitive(const QString& A, const QString& B)
{
    return QString::compare(A, B, Qt::CaseInsensitive) < 0;
}

// A stable sort of a node list that leaves the list as it was when the compare raises: the
// sort runs on a copy, as one sorting in place would leave some nodes listed twice and others
// not at all (and the tree frees what its lists hold).
template <class TLess>
void StableSortNodes(QList<TCustomNode*>& Items, TLess Less)
{
    std::vector<TCustomNode*> Sorted(Items.begin(), Items.end());
    std::stable_sort(Sorted.begin(), Sorted.end(), Less);
    std::copy(Sorted.begin(), Sorted.end(), Items.begin());
}

// How many nodes ahead a pass over a list asks for a node's memory.
constexpr qsizetype NodePrefetchDistance = 32;

// Asks for the line of a node that a sort reads: the child list, the last field of a node,
// with the first fields of the node's class behind it (a node is aligned to 16 bytes, so these
// 16 bytes never straddle two lines). Always inlined: a function whose only effect is a prefetch
// counts as pure to the compiler, which then drops every call of it as having no effect.
[[gnu::always_inline]] inline void PrefetchNode(const QList<TCustomNode*>& Items, qsizetype I)
{
    if (I < Items.size())
        __builtin_prefetch(reinterpret_cast<const char*>(Items[I]) + sizeof(TCustomNode) - sizeof(void*));
}

// A stable least-significant-digit radix sort of N records by DigitOf(Record), a number up to
// Range, from From into the array To of the same size (both are used): one pass per digit
// of Range. Answers the array that holds the sorted records.
template <class T, class TDigitOf>
T* RadixSort(T* From, T* To, size_t N, uint64_t Range, TDigitOf DigitOf)
{
    constexpr int DigitBits = 11;
    constexpr size_t DigitValues = size_t(1) << DigitBits;
    int Digits = 0;
    while (Digits * DigitBits < 64 && (Range >> (Digits * DigitBits)) != 0)
        ++Digits;
    // The counts of every digit come from one pass.
    std::vector<uint32_t> Counts(size_t(Digits) * DigitValues, 0u);
    for (size_t I = 0; I < N; ++I) {
        const uint64_t K = DigitOf(From[I]);
        for (int D = 0; D < Digits; ++D)
            ++Counts[size_t(D) * DigitValues + ((K >> (D * DigitBits)) & (DigitValues - 1))];
    }
    for (int D = 0; D < Digits; ++D) {
        const int Shift = D * DigitBits;
        uint32_t* Count = Counts.data() + size_t(D) * DigitValues;
        uint32_t Sum = 0;
        for (size_t V = 0; V < DigitValues; ++V)
            Sum += std::exchange(Count[V], Sum);
        for (size_t I = 0; I < N; ++I)
            To[Count[(DigitOf(From[I]) >> Shift) & (DigitValues - 1)]++] = From[I];
        std::swap(From, To);
    }
    return From;
}

// StableSortNodes by the nodes' keys: each node is read once, in list order, for its key (into a
// contiguous array) and its child list (to ChildLists, when given); the order is then worked out
// from the keys alone and the list rewritten at most once, reading no node again.
//
// A list in the wanted order already stays as it is. One in the opposite order (a second click
// on a column header) is turned round, each run of equal keys then turned back so that it keeps
// its order. Any other order takes a radix sort of the keys' distances from the smallest key
// (from the largest one when descending), one pass per digit of the keys' range: linear in the
// count, and stable, so nodes of equal keys keep their order as the compare alone would keep
// it. Short lists take a stable comparison sort instead.
void SortNodesByKey(QList<TCustomNode*>& Items, TNodeSortKey Key, bool Descending,
                    std::vector<TCustomNodeList*>* ChildLists)
{
    const size_t N = size_t(Items.size());
    const auto Keys = std::make_unique_for_overwrite<int64_t[]>(N);
    // The nodes lie wherever they were made, in no order the list knows of: each is asked for
    // ahead of its turn, so the reads of many nodes overlap instead of waiting one by one. The
    // loop does nothing else, so that it is never held up by anything but those reads.
    const QList<TCustomNode*>& Nodes = Items;
    for (size_t I = 0; I < N; ++I) {
        PrefetchNode(Nodes, qsizetype(I) + NodePrefetchDistance);
        const TCustomNode* Node = Nodes[qsizetype(I)];
        Keys[I] = Key(Node);
        if (ChildLists)
            if (TCustomNodeList* Own = Node->ChildList())
                ChildLists->push_back(Own);
    }
    bool Climbs = false, Drops = false, Ties = false;
    for (size_t I = 1; I < N; ++I) {
        Climbs |= Keys[I - 1] < Keys[I];
        Drops |= Keys[I - 1] > Keys[I];
        Ties |= Keys[I - 1] == Keys[I];
    }
    const bool Rising = !Drops, Falling = !Climbs;
    if (Descending ? Falling : Rising)
        return;
    TCustomNode** Out = Items.data();
    if (Descending ? Rising : Falling) {
        std::reverse(Out, Out + N);
        // A run of equal keys at [Run, Last] now stands turned round at [N - 1 - Last, N - Run).
        for (size_t Last = 1; Ties && Last < N; ++Last) {
            if (Keys[Last] != Keys[Last - 1])
                continue;
            const size_t Run = Last - 1;
            while (Last + 1 < N && Keys[Last + 1] == Keys[Run])
                ++Last;
            std::reverse(Out + (N - 1 - Last), Out + (N - Run));
        }
        return;
    }
    struct TKeyed {
        uint64_t Key;
        TCustomNode* Node;
    };
    constexpr size_t RadixFrom = 256;
    const bool Radix = N >= RadixFrom;
    // Both arrays of the radix sort in one allocation (each is written whole before it is
    // read): the allocator then keeps its memory for the next sort of that size rather than
    // handing it back to the system and faulting it in anew.
    const auto Buffer = std::make_unique_for_overwrite<TKeyed[]>(Radix ? 2 * N : N);
    TKeyed* Sorted = Buffer.get();
    const auto [MinAt, MaxAt] = std::minmax_element(Keys.get(), Keys.get() + N);
    const int64_t Min = *MinAt, Max = *MaxAt;
    const uint64_t Base = uint64_t(Descending ? Max : Min);
    for (size_t I = 0; I < N; ++I)
        Sorted[I] = {Descending ? Base - uint64_t(Keys[I]) : uint64_t(Keys[I]) - Base, Out[I]};
    if (!Radix)
        std::stable_sort(Sorted, Sorted + N, [](const TKeyed& A, const TKeyed& B) { return A.Key < B.Key; });
    else
        Sorted = RadixSort(Sorted, Sorted + N, N, uint64_t(Max) - uint64_t(Min), [](const TKeyed& K) { return K.Key; });
    for (size_t I = 0; I < N; ++I)
        Out[I] = Sorted[I].Node;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Errors and classes

void RaiseClassError(const TExceptionClass& ExceptClass, const QString& ClassName, const QString& Method,
                     const QString& Message)
{
    ExceptClass.Throw(MethodErrorText(ClassName, Method, Message));
    std::terminate();  // Throw never returns
}

void RaiseClassErrorDetail(const TExceptionClass& ExceptClass, const QString& ClassName, const QString& Method,
                           const QString& Message, const QString& Detail)
{
    ExceptClass.Throw(MethodErrorText(ClassName, Method, Message, Detail));
    std::terminate();
}

bool TClassInfo::InheritsFrom(const TClassInfo& Ancestor) const
{
    for (const TClassInfo* C = this; C; C = C->Parent)
        if (C == &Ancestor)
            return true;
    return false;
}

bool RegisterClassInfo(const TClassInfo& Info)
{
    ClassRegistry()[Info.Name] = &Info;
    return true;
}

const TClassInfo* FindClassInfo(const QString& Name)
{
    const auto& Registry = ClassRegistry();
    const auto It = Registry.find(Name);
    return It == Registry.end() ? nullptr : It->second;
}

const TClassInfo& TCustomNode::StaticClass()
{
    static const TClassInfo Info = MakeNodeClassInfo<TCustomNode>(QStringLiteral("TCustomNode"), nullptr);
    static const bool Registered = RegisterClassInfo(Info);
    (void)Registered;
    return Info;
}
[[maybe_unused]] static const TClassInfo& WlxClassInfo_TCustomNode = TCustomNode::StaticClass();

const TClassInfo& TCustomTree::StaticClass()
{
    static const TClassInfo Info = MakeTreeClassInfo<TCustomTree>(QStringLiteral("TCustomTree"), nullptr);
    static const bool Registered = RegisterClassInfo(Info);
    (void)Registered;
    return Info;
}
[[maybe_unused]] static const TClassInfo& WlxClassInfo_TCustomTree = TCustomTree::StaticClass();

// ---------------------------------------------------------------------------------------------
// TCustomNodeList

TCustomNodeList::~TCustomNodeList()
{
    // The list never owns its nodes; going away reports nothing.
    SuppressNotify = true;
}

int TCustomNodeList::IndexOfNode(const TCustomNode* Node) const
{
    if (!Node)
        return -1;
    if (const int Hint = Node->FListIndex; Hint >= 0 && Hint < Count() && FItems[Hint] == Node)
        return Hint;
    const int Found = FindNode(Node);
    Node->FListIndex = Found;
    return Found;
}

int TCustomNodeList::FindNode(const TCustomNode* Node) const
{
    if (Sorted()) {
        // The run of nodes equal to Node starts where the binary search lands.
        int Index;
        if (Find(Node, Index)) {
            for (int I = Index; I < Count() && CompareItems(FItems[size_t(I)], Node) == 0; ++I)
                if (FItems[size_t(I)] == Node)
                    return I;
        }
    }
    // Unsorted, or the node is not where its key says (explicit positions, a key changed in
    // place): scan from both ends at once. Nodes are mostly looked for near an end (inserts at
    // the front, removals from the end during bulk deletion), which is found at once however
    // long the list is.
    size_t Lo = 0, Hi = FItems.size();
    while (Lo < Hi) {
        if (FItems[--Hi] == Node)
            return int(Hi);
        if (Lo < Hi && FItems[Lo] == Node)
            return int(Lo);
        ++Lo;
    }
    return -1;
}

int TCustomNodeList::Remove(const TCustomNode* Node)
{
    const int Index = IndexOfNode(Node);
    if (Index >= 0)
        Delete(Index);
    return Index;
}

void TCustomNodeList::SetItem(int Index, TCustomNode* Node)
{
    CheckIndex(Index);
    TCustomNode* Old = FItems[size_t(Index)];
    if (Old == Node)
        return;
    FItems[size_t(Index)] = Node;
    if (Old)
        DoNotify(Old, lnDeleted);
    if (Node)
        DoNotify(Node, lnAdded);
}

void TCustomNodeList::Assign(const TCustomNodeList& List)
{
    if (&List == this)
        return;
    const TCustomNodeArray Items = List.ToArray();
    Clear();
    for (TCustomNode* Node : Items)
        InsertRaw(Count(), Node);
}

void TCustomNodeList::SetNodeCompare(TNodeCompare NodeCompare, bool Descending, TNodeSortKey Key,
                                     std::vector<TCustomNodeList*>* ChildLists)
{
    // The list's own compare is set while it is empty (nothing to sort), then the nodes are
    // sorted stably with the plain function.
    QList<TCustomNode*> Items;
    Items.swap(FItems);
    try {
        SetCompare(NodeCompare ? TCompare(NodeCompare) : TCompare(), Descending);
        const auto Less = [NodeCompare, Descending](const TCustomNode* A, const TCustomNode* B) {
            const int C = NodeCompare(A, B);
            return Descending ? C > 0 : C < 0;
        };
        if (NodeCompare && Key)
            SortNodesByKey(Items, Key, Descending, ChildLists);
        else if (NodeCompare)
            StableSortNodes(Items, Less);
    } catch (...) {
        FItems.swap(Items);
        throw;
    }
    FItems.swap(Items);
}

void TCustomNodeList::AddAll(const TCustomNodeArray& Items)
{
    if (Items.empty())
        return;
    FItems.append(QList<TCustomNode*>(Items.begin(), Items.end()));
    if (Sorted()) {
        // The old items are in order already; a stable sort keeps equal keys in arrival order.
        StableSortNodes(FItems, [this](const TCustomNode* A, const TCustomNode* B) { return CompareItems(A, B) < 0; });
    }
    for (TCustomNode* Item : Items)
        DoNotify(Item, lnAdded);
}

void TCustomNodeList::ClearSilently()
{
    FItems.clear();
}

void TCustomNodeList::SetItemsSilently(TCustomNodeArray&& Items)
{
    FItems = QList<TCustomNode*>(Items.begin(), Items.end());
    Items.clear();
}

void TCustomNodeList::Notify(TCustomNode* Item, TListNotification Action)
{
    if (NotifyTree)
        NotifyTree->NodeListNotify(this, Item, Action);
    TSortedList<TCustomNode>::Notify(Item, Action);
}

TSortedAddResult<TCustomNode> TCustomNodeList::AddItem(TCustomNode* Item)
{
    TSortedAddResult<TCustomNode> R;
    if (!Sorted()) {
        R.Index = InsertRaw(Count(), Item);
        R.Inserted = true;
        return R;
    }
    // After the last node that is not greater than Item: equal keys keep their order of arrival.
    // (Searching for "the first greater node" never meets an equal one.)
    int Index;
    RuvListDetail::SearchLeftmost(
        Count(), [&](int I) { return CompareItems(FItems[size_t(I)], Item) <= 0 ? -1 : 1; }, Index);
    R.Duplicate = Index > 0 && CompareItems(FItems[size_t(Index) - 1], Item) == 0;
    R.Index = InsertRaw(Index, Item);
    R.Inserted = true;
    return R;
}

// ---------------------------------------------------------------------------------------------
// TCustomNode

TCustomNode::~TCustomNode()
{
    // Deleted directly instead of through Free: leave no pointer to this node behind.
    if (FParent && !FRootOf) {
        if (!FDestroying)
            ClearChildren();
        if (FParent->FChildList)
            FParent->FChildList->Remove(this);
        if (TCustomTree* Tree = this->Tree()) {
            Tree->FCacheDirty = true;
            Tree->ForgetPending(this);
        }
    }
    // Whatever is still in the list has been freed or handed over already.
    if (FChildList)
        FChildList->SuppressNotify = true;
}

void TCustomNode::FreeSilently(TCustomNode* Node)
{
    if (!Node)
        return;
    TCustomNodeArray Nodes;
    Node->CollectSubtree(Nodes, true);
    TCustomTree* Tree = Node->Tree();
    for (size_t I = Nodes.size(); I-- > 0;) {
        TCustomNode* N = Nodes[I];
        if (Tree)
            Tree->ForgetPending(N);
        N->FParent = nullptr;
        N->FDestroying = true;
        if (N->FChildList)
            N->FChildList->ClearSilently();
        delete N;
    }
}

void TCustomNode::Free()
{
    FreeIn(Tree());
}

void TCustomNode::FreeIn(TCustomTree* Tree)
{
    if (!FRootOf) {
        if (!FDestroying) {
            ClearChildrenIn(Tree);
            if (Tree)
                Tree->FCacheDirty = true;
        }
        if (FParent && FParent->FChildList)
            FParent->FChildList->Remove(this);
    }
    if (Tree)
        Tree->ForgetPending(this);
    FParent = nullptr;
    delete this;
}

TCustomNode* TCustomNode::Children(int Index) const
{
    if (!FChildList)
        throw EListError(QStringLiteral("List index out of bounds (%1)").arg(Index));
    TCustomNode* Child = FChildList->Items(Index);
    Child->FListIndex = Index;
    return Child;
}

int TCustomNode::Level() const
{
    int Ancestors = 0;
    for (const TCustomNode* P = FParent; P; P = P->FParent)
        ++Ancestors;
    return Ancestors > 0 ? Ancestors - 1 : 0;
}

TCustomTree* TCustomNode::Tree() const
{
    const TCustomNode* N = this;
    while (N->FParent)
        N = N->FParent;
    return N->FRootOf;
}

std::unique_ptr<TCustomNodeList> TCustomNode::CreateChildList()
{
    return std::make_unique<TCustomNodeList>();
}

int32_t TCustomNode::GetClassID() const
{
    return CanHaveChildren() ? 0 : 1;
}

const TExceptionClass& TCustomNode::GetExceptionClass() const
{
    return ExceptionClassOf<ECustomNode>();
}

void TCustomNode::Assign(const TCustomNode* Source)
{
    if (Source)
        FData = Source->FData;
}

void TCustomNode::Create(TCustomNode* Parent)
{
    CreateSingleness(Parent);
    FChildList = CreateChildList();
    FData = nullptr;
}

void TCustomNode::CreateSingleness(TCustomNode* Parent)
{
    FParent = Parent;
    FChildList.reset();
    FData = nullptr;
}

void TCustomNode::LoadFromStream(TStream* Stream) {}

void TCustomNode::SaveToStream(TStream* Stream) const {}

void TCustomNode::ClearChildren()
{
    if (FChildList && FChildList->Count() > 0)
        ClearChildrenIn(Tree());
}

void TCustomNode::ClearChildrenIn(TCustomTree* Tree)
{
    if (!FChildList || FChildList->Count() == 0)
        return;
    TCustomNodeArray Nodes;
    CollectSubtree(Nodes, false);
    for (size_t I = Nodes.size(); I-- > 0;) {
        Nodes[I]->FDestroying = true;
        Nodes[I]->FreeIn(Tree);
    }
}

void TCustomNode::CollectSubtree(TCustomNodeArray& List, bool IncludeSelf) const
{
    List.clear();
    // Explicit stack: deep trees must not exhaust the call stack.
    std::vector<const TCustomNode*> Stack;
    auto PushChildren = [&Stack](const TCustomNode* N) {
        if (N->FChildList)
            for (size_t I = N->FChildList->List().size(); I-- > 0;)
                Stack.push_back(N->FChildList->List()[I]);
    };
    if (IncludeSelf)
        Stack.push_back(this);
    else
        PushChildren(this);
    while (!Stack.empty()) {
        const TCustomNode* N = Stack.back();
        Stack.pop_back();
        List.push_back(const_cast<TCustomNode*>(N));
        PushChildren(N);
    }
}

void TCustomNode::CollectSubtree(TCustomNodeList* List, bool IncludeSelf) const
{
    TCustomNodeArray Nodes;
    CollectSubtree(Nodes, IncludeSelf);
    List->SetItemsSilently(std::move(Nodes));
}

QString TCustomNode::GetIndent(int Extra) const
{
    const int Count = IsRoot() ? 2 * Extra : 2 * (Extra + IndentLevel() + 1);
    return QString(std::max(Count, 0), QLatin1Char(' '));
}

void TCustomNode::RaiseError(const QString& Method, const QString& Message) const
{
    RaiseClassError(GetExceptionClass(), ClassName(), Method, Message);
}

void TCustomNode::RaiseErrorDetail(const QString& Method, const QString& Message, const QString& Detail) const
{
    RaiseClassErrorDetail(GetExceptionClass(), ClassName(), Method, Message, Detail);
}

// ---------------------------------------------------------------------------------------------
// TCustomTree: construction

// Update block that ends also when an exception passes; an exception raised while ending it
// during unwinding gives way to the one already in flight.
class TCustomTree::TUpdateBlock {
public:
    explicit TUpdateBlock(TCustomTree* Tree) : FTree(Tree), FExceptions(std::uncaught_exceptions())
    {
        FTree->BeginUpdate();
    }
    ~TUpdateBlock() noexcept(false)
    {
        if (std::uncaught_exceptions() > FExceptions) {
            try {
                FTree->EndUpdate();
            } catch (...) {
            }
        } else
            FTree->EndUpdate();
    }

private:
    TCustomTree* FTree;
    int FExceptions;
};

TCustomTree::TCustomTree() : FTagTable(&LessCaseInsensitive) {}

void TCustomTree::Create()
{
    FRoot.reset(CreateRootNode());
    FRoot->FRootOf = this;
    FFlatList = CreateNodeList();
    FFlatList->NotifyTree = nullptr;
    Charset = 4;
}

TCustomTree::~TCustomTree()
{
    if (FRoot) {
        ClearNodes();
        FRoot.reset();
    }
}

std::unique_ptr<TCustomNodeList> TCustomTree::CreateNodeList()
{
    return std::make_unique<TCustomNodeList>();
}

TCustomNode* TCustomTree::CreateRootNode()
{
    const int32_t Saved = CurrentClassID;
    CurrentClassID = 0;
    TCustomNode* Node;
    try {
        Node = CreateNode(nullptr, this);
    } catch (...) {
        CurrentClassID = Saved;
        throw;
    }
    CurrentClassID = Saved;
    return Node;
}

TCustomNode* TCustomTree::CreateNode(TCustomNode* Parent, void* Data)
{
    if (!Parent)
        Parent = FRoot.get();
    if (Parent && !Parent->CanHaveChildren())
        RaiseError(QStringLiteral("CreateNode"), SCannotHaveChildren);
    if (Parent)
        ChildListFor(Parent);
    TCustomNode* Node = NodeFactory(Parent);
    if (TCustomNodeList* List = Node->ChildList()) {
        List->NotifyTree = this;
        if (FSortCompare)
            List->SetNodeCompare(FSortCompare, FSortDescending);
    }
    Node->FData = Data;
    return Node;
}

TCustomNodeList* TCustomTree::ChildListFor(TCustomNode* Node)
{
    if (!Node->FChildList && Node->FChildListOnDemand) {
        Node->FChildList = Node->CreateChildList();
        Node->FChildList->NotifyTree = this;
        if (FSortCompare)
            Node->FChildList->SetNodeCompare(FSortCompare, FSortDescending);
    }
    return Node->FChildList.get();
}

TCustomNode* TCustomTree::NodeFactory(TCustomNode* Parent)
{
    if (CurrentClassID == 0)
        return TCustomNode::NewContainer<TCustomNode>(Parent);
    return TCustomNode::NewLeaf<TCustomNode>(Parent);
}

TCustomNode* TCustomTree::AddChild(TCustomNode* Parent, void* Data)
{
    if (!Parent)
        Parent = FRoot.get();
    TCustomNode* Node = CreateNode(Parent, Data);
    Parent->ChildList()->Add(Node);
    FCacheDirty = true;
    Changed(Node, ckChildAdded);
    return Node;
}

TCustomNode* TCustomTree::InsertNode(TCustomNode* Target, TNodeAttachMode Mode, void* Data)
{
    if (Mode == amNoWhere)
        return nullptr;
    TCustomNode* Node = nullptr;
    if (FSortCompare) {
        TUpdateBlock Block(this);
        if (Mode == amInsertBefore || Mode == amInsertAfter)
            Node = AddChild(Target ? Target->Parent() : nullptr, Data);
        else
            Node = AddChild(Target, Data);
        FPendingKind = ckNone;
        Changed(Node, ckInserted);
        return Node;
    }
    if (!Target)
        Target = FRoot.get();
    if (Target == FRoot.get()) {
        if (Mode == amInsertBefore)
            Mode = amAddChildFirst;
        else if (Mode == amInsertAfter)
            Mode = amAddChildLast;
    }
    {
        TUpdateBlock Block(this);
        switch (Mode) {
        case amInsertBefore:
        case amInsertAfter: {
            TCustomNode* P = Target->Parent();
            if (!P)
                break;
            const int I = P->ChildList()->IndexOfNode(Target);
            Node = CreateNode(P, Data);
            P->ChildList()->Insert(Mode == amInsertBefore ? I : I + 1, Node);
            break;
        }
        case amAddChildFirst:
            Node = CreateNode(Target, Data);
            Target->ChildList()->Insert(0, Node);
            break;
        case amAddChildLast:
            Node = AddChild(Target, Data);
            break;
        default:
            break;
        }
        FCacheDirty = true;
        if (Node) {
            FPendingKind = ckNone;
            Changed(Node, ckInserted);
        }
    }
    return Node;
}

// ---------------------------------------------------------------------------------------------
// Removal

void TCustomTree::DeleteNode(TCustomNode* Node)
{
    if (!Node)
        return;
    // The root lives as long as the tree: deleting it deletes what hangs below it.
    DeleteSubtree(Node, Node != FRoot.get());
}

void TCustomTree::DeleteChildren(TCustomNode* Node)
{
    if (!Node) {
        Clear();
        return;
    }
    DeleteSubtree(Node, false);
}

void TCustomTree::DeleteSubtree(TCustomNode* Node, bool IncludeSelf)
{
    TCustomNodeArray Nodes;
    Node->CollectSubtree(Nodes, IncludeSelf);
    // The node may belong to another tree (a refused copy): its own tree forgets it.
    TCustomTree* Owner = Node->Tree();
    FCacheDirty = true;
    for (size_t I = Nodes.size(); I-- > 0;) {
        TCustomNode* N = Nodes[I];
        Changed(N, ckDeleted);
        N->FDestroying = true;
        N->FreeIn(Owner);
        if (Owner != this)
            ForgetPending(N);
    }
    FCacheDirty = true;
}

void TCustomTree::Clear()
{
    ClearNodes();
    FCacheDirty = true;
}

void TCustomTree::ClearNodes()
{
    if (!FRoot)
        return;
    TCustomNodeArray Nodes;
    FRoot->CollectSubtree(Nodes, false);
    // The top-level nodes are reported while they still exist; OnDeletion stays silent. Then
    // everything goes, last first, without per-node bookkeeping.
    auto FreeAll = [this, &Nodes] {
        for (size_t I = Nodes.size(); I-- > 0;) {
            Nodes[I]->FParent = nullptr;
            Nodes[I]->FDestroying = true;
            delete Nodes[I];
        }
        FFlatList->ClearSilently();
        FClearing = false;
        FPendingNode = nullptr;
        FCacheDirty = true;
    };
    FClearing = true;
    try {
        FRoot->ChildList()->Clear();
    } catch (...) {
        FRoot->ChildList()->ClearSilently();
        FreeAll();
        throw;
    }
    FreeAll();
}

void TCustomTree::ReplaceTopLevel(const TCustomNodeArray& Nodes)
{
    std::exception_ptr Failure;
    try {
        Clear();
    } catch (...) {
        Failure = std::current_exception();  // the old nodes are gone all the same
    }
    try {
        FRoot->ChildList()->AddAll(Nodes);
    } catch (...) {
        if (!Failure)
            Failure = std::current_exception();
    }
    FCacheDirty = true;
    if (Failure)
        std::rethrow_exception(Failure);
}

void TCustomTree::DissolveNode(TCustomNode* Node)
{
    if (!Node || !Node->Parent())
        return;
    TCustomNode* P = Node->Parent();
    TCustomNodeList* L = P->ChildList();
    if (TCustomNodeList* Own = Node->ChildList()) {
        const TCustomNodeArray Children = Own->ToArray();
        const int Index = std::max(L->IndexOfNode(Node), 0);
        // The children leave silently: they live on in the parent's list.
        Own->ClearSilently();
        for (size_t I = Children.size(); I-- > 0;) {
            Children[I]->FParent = P;
            if (L->Sorted())
                L->Add(Children[I]);
            else
                L->Insert(Index, Children[I]);
        }
    }
    FCacheDirty = true;
    Node->FDestroying = true;
    Node->FreeIn(this);
    FCacheDirty = true;
}

void TCustomTree::DetachAll()
{
    TCustomNodeArray Nodes;
    FRoot->CollectSubtree(Nodes, false);
    for (size_t I = Nodes.size(); I-- > 0;) {
        TCustomNode* N = Nodes[I];
        N->FParent = nullptr;
        if (TCustomNodeList* L = N->ChildList()) {
            L->Clear();
            // The node no longer belongs to this tree: its list reports to nobody.
            L->NotifyTree = nullptr;
        }
    }
    FRoot->ChildList()->Clear();
    FFlatList->ClearSilently();
    ForgetPending(nullptr);
    FCacheDirty = true;
}

void TCustomTree::ForgetPending(const TCustomNode* Node)
{
    if (FPendingNode && (!Node || FPendingNode == Node))
        FPendingNode = nullptr;
}

// ---------------------------------------------------------------------------------------------
// Navigation

void TCustomTree::UpdateNodeCache()
{
    if (!FCacheDirty)
        return;
    TCustomNodeArray Nodes;
    FRoot->CollectSubtree(Nodes, false);
    for (size_t I = 0; I < Nodes.size(); ++I)
        Nodes[I]->FFlatIndex = int(I);
    FFlatList->SetItemsSilently(std::move(Nodes));
    FCacheDirty = false;
}

TCustomNode* TCustomTree::Nodes(int Index)
{
    UpdateNodeCache();
    if (Index < 0 || Index >= FFlatList->Count())
        return nullptr;
    return FFlatList->List()[size_t(Index)];
}

int TCustomTree::Count()
{
    UpdateNodeCache();
    return FFlatList->Count();
}

int TCustomTree::TopCount() const
{
    return FRoot->ChildCount();
}

TCustomNode* TCustomTree::GetFirst() const
{
    return FRoot->ChildCount() > 0 ? FRoot->ChildList()->List()[0] : nullptr;
}

TCustomNode* TCustomTree::GetFirstChild(TCustomNode* Node) const
{
    return Node && Node->ChildCount() > 0 ? Node->ChildList()->List()[0] : nullptr;
}

TCustomNode* TCustomTree::GetNext(TCustomNode* Node)
{
    if (!Node)
        return GetFirst();
    UpdateNodeCache();
    const auto& Flat = FFlatList->List();
    int Index = Node->FFlatIndex;
    if (Index < 0 || Index >= Flat.size() || Flat[Index] != Node)
        Index = FFlatList->IndexOf(Node);
    if (Index < 0 || Index + 1 >= Flat.size())
        return nullptr;
    return Flat[Index + 1];
}

TCustomNode* TCustomTree::GetNextSibling(TCustomNode* Node) const
{
    if (!Node || !Node->Parent())
        return nullptr;
    const TCustomNodeList* L = Node->Parent()->ChildList();
    const int I = L->IndexOfNode(Node);
    if (I < 0 || I + 1 >= L->Count())
        return nullptr;
    TCustomNode* Next = L->List()[I + 1];
    Next->FListIndex = I + 1;
    return Next;
}

TCustomNode* TCustomTree::GetPrevSibling(TCustomNode* Node) const
{
    if (!Node || !Node->Parent())
        return nullptr;
    const TCustomNodeList* L = Node->Parent()->ChildList();
    const int I = L->IndexOfNode(Node);
    if (I <= 0)
        return nullptr;
    TCustomNode* Prev = L->List()[I - 1];
    Prev->FListIndex = I - 1;
    return Prev;
}

TCustomNodeArray TCustomTree::GetNodePath(TCustomNode* Node) const
{
    TCustomNodeArray Path;
    for (TCustomNode* N = Node; N && N->Parent(); N = N->Parent())
        Path.push_back(N);
    std::reverse(Path.begin(), Path.end());
    return Path;
}

bool TCustomTree::HasAncestor(const TCustomNode* Node, const TCustomNode* Ancestor) const
{
    if (!Node || !Ancestor || Node == Ancestor)
        return false;
    for (const TCustomNode* P = Node->Parent(); P; P = P->Parent())
        if (P == Ancestor)
            return true;
    return false;
}

TCustomNode* TCustomTree::ForEach(TCustomNode* Node, void* Param, bool ChildrenOnly, const TForEachCallback& Callback)
{
    bool Abort = false;
    if (Node) {
        const int StartLevel = Node->Level();
        TCustomNode* N = ChildrenOnly ? GetFirstChild(Node) : Node;
        // The root is not in the flat cache, so a walk from the root ends with the root.
        while (N && (N == Node || (Node != FRoot.get() && N->Level() > StartLevel))) {
            Callback(this, N, Abort, Param);
            if (Abort)
                return N;
            N = N == FRoot.get() ? nullptr : GetNext(N);
        }
        return nullptr;
    }
    TCustomNode* Last = nullptr;
    for (TCustomNode* N = Nodes(0); N; N = GetNext(N)) {
        Last = N;
        Callback(this, N, Abort, Param);
        if (Abort)
            return N;
    }
    return Last;
}

void TCustomTree::GetNodes(TCustomNode* Node, TCustomNodeArray& List, bool ChildrenOnly)
{
    ForEach(Node, nullptr, ChildrenOnly,
            [&List](TCustomTree*, TCustomNode* N, bool&, void*) { List.push_back(N); });
}

// ---------------------------------------------------------------------------------------------
// Sorting

void TCustomTree::SetSort(TNodeCompare Compare, bool Descending, TNodeSortKey Key)
{
    if (Compare == FSortCompare && Descending == FSortDescending)
        return;
    FSortCompare = Compare;
    FSortKey = Compare ? Key : nullptr;
    FSortDescending = Descending;
    // Every child list, empty ones too (they keep the order for the nodes added later), each
    // sorted before its children are visited: a sort moves nodes only within their list. No
    // flat list of all nodes is made for it; the flat cache is rebuilt when next asked for.
    std::vector<TCustomNodeList*> Lists;
    if (FRoot->ChildList())
        Lists.push_back(FRoot->ChildList());
    // Told also when a compare raises half-way: the lists sorted so far have moved.
    const auto Told = qScopeGuard([this] {
        FCacheDirty = true;
        ChildOrderChanged();
    });
    while (!Lists.empty()) {
        TCustomNodeList* L = Lists.back();
        Lists.pop_back();
        if (Compare && FSortKey) {
            // The child lists come from the pass that reads the nodes' keys.
            L->SetNodeCompare(Compare, Descending, FSortKey, &Lists);
            continue;
        }
        L->SetNodeCompare(Compare, Descending);
        const QList<TCustomNode*>& Nodes = L->List();
        for (qsizetype I = 0; I < Nodes.size(); ++I) {
            PrefetchNode(Nodes, I + NodePrefetchDistance);
            if (TCustomNodeList* Own = Nodes[I]->ChildList())
                Lists.push_back(Own);
        }
    }
}

void TCustomTree::SetSortCompare(TNodeCompare Compare)
{
    if (Compare != FSortCompare)
        SetSort(Compare, FSortDescending);
}

// ---------------------------------------------------------------------------------------------
// Change reporting

void TCustomTree::Changed(TCustomNode* Node, TTreeChangeKind Kind)
{
    FPendingChange = true;
    FPendingNode = Node;
    if (FPendingKind == ckNone)
        FPendingKind = Kind;
    else if (Kind != ckNone)
        FPendingKind = ckSeveral;
    if (FUpdateCount == 0)
        DoChange(Node, Kind);
}

void TCustomTree::BeginUpdate()
{
    ++FUpdateCount;
}

void TCustomTree::EndUpdate()
{
    if (FUpdateCount > 0)
        --FUpdateCount;
    if (FUpdateCount == 0 && FPendingChange)
        DoChange(FPendingNode, FPendingKind);
}

void TCustomTree::DoChange(TCustomNode* Node, TTreeChangeKind Kind)
{
    const auto ClearPending = qScopeGuard([this] {
        FPendingChange = false;
        FPendingNode = nullptr;
        FPendingKind = ckNone;
    });
    if (OnChange)
        OnChange(this, Node, Kind);
}

void TCustomTree::DoNodesCopiedIn(TCustomNodeList* Sources, TCustomNodeList* Copies)
{
    if (OnNodesCopiedIn)
        OnNodesCopiedIn(this, Sources, Copies);
}

void TCustomTree::DoNodesCopied(TCustomNodeList* Sources, TCustomNodeList* Copies)
{
    if (OnNodesCopied)
        OnNodesCopied(this, Sources, Copies);
}

void TCustomTree::DoDeletion(TCustomNode* Node)
{
    if (Node && Node->Parent() && !FClearing && OnDeletion)
        OnDeletion(this, Node);
}

void TCustomTree::DoReadNode(TStream* Stream, TCustomNode* Node)
{
    if (OnReadNode)
        OnReadNode(this, Node, Stream);
}

void TCustomTree::DoNodeCopied(TCustomNode* Source, TCustomNode* Copy)
{
    if (OnNodeCopied)
        OnNodeCopied(this, Source, Copy);
}

bool TCustomTree::DoAllowCopy(TCustomNode* Node, TCustomNode* Target, TNodeAttachMode Mode)
{
    bool Allow = true;
    if (OnAllowCopy)
        OnAllowCopy(this, Node, Target, Mode, Allow);
    return Allow;
}

void TCustomTree::DoNodeMoved(TCustomNode* Node)
{
    if (OnNodeMoved)
        OnNodeMoved(this, Node);
}

bool TCustomTree::DoAllowMove(TCustomNode* Node, TCustomNode* Target, TNodeAttachMode Mode)
{
    bool Allow = true;
    if (OnAllowMove)
        OnAllowMove(this, Node, Target, Mode, Allow);
    return Allow;
}

void TCustomTree::DoWriteNode(TStream* Stream, TCustomNode* Node)
{
    if (OnWriteNode)
        OnWriteNode(this, Node, Stream);
}

const TExceptionClass& TCustomTree::GetExceptionClass() const
{
    return ExceptionClassOf<ECustomTree>();
}

void TCustomTree::NodeListNotify(TCustomNodeList* List, TCustomNode* Node, TListNotification Action)
{
    if (Action == lnDeleted)
        DoDeletion(Node);
}

void TCustomTree::RaiseError(const QString& Method, const QString& Message) const
{
    RaiseClassError(GetExceptionClass(), ClassName(), Method, Message);
}

void TCustomTree::RaiseErrorDetail(const QString& Method, const QString& Message, const QString& Detail) const
{
    RaiseClassErrorDetail(GetExceptionClass(), ClassName(), Method, Message, Detail);
}

// ---------------------------------------------------------------------------------------------
// Tags

void TCustomTree::RegisterTag(const TClassInfo& NodeClass, int32_t ClassID)
{
    FTagTable[NodeClass.TagName ? NodeClass.TagName() : NodeClass.Name] = ClassID;
}

bool TCustomTree::LookupTag(const QString& Tag)
{
    const auto It = FTagTable.find(Tag);
    if (It == FTagTable.end())
        return false;
    CurrentClassID = It->second;
    return true;
}
