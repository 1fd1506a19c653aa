/*
 * Carries out deletes, copies and moves on a tree so that they can be undone, and swaps saved node
 * states for edits. A copy or move changes the tree first and is then pushed to its manager, which
 * owns it from there and shifts it between the undo and redo stacks. Nodes taken out are kept in a
 * holding tree with a record of their place, so the same node objects come back and pointers to
 * them in other operations still fit. A place is relative to a neighbour, so the order of taking
 * out and putting back matters.
 */
#include "bookmarks/editor/TreeOperations.h"

#include "RUV/RuvClasses.h"

#include <QScopeGuard>
#include <algorithm>
#include <unordered_map>
#include <unordered_set>

namespace {

// Serials of the operations: unique for the run, never 0 (0 is "nothing done").
uint64_t NextStamp()
{
    static uint64_t Last = 0;
    // Incremented before it is returned, so the first stamp is 1 and 0 stays free for an empty
    // undo stack.
    return ++Last;
}

// Begins the view update now and ends it on every way out.
class TViewUpdate {
public:
    // View may be null; the update calls are then skipped.
    explicit TViewUpdate(ITreeOperationView* View) : FView(View)
    {
        if (FView)
            FView->BeginViewUpdate();
    }
    ~TViewUpdate()
    {
        if (FView)
            FView->EndViewUpdate();
    }
    // Not copyable: a second object would end the same view update twice.
    TViewUpdate(const TViewUpdate&) = delete;
    TViewUpdate& operator=(const TViewUpdate&) = delete;

private:
    ITreeOperationView* FView;
};

// Describes where a node sits by what comes before it, for putting it back later. The third child
// (index 2) gets child 1 as anchor and returns with amInsertAfter; a first child gets its parent
// and returns with amAddChildFirst. The record holds only as long as the anchor itself is back in
// place when it is used.
TreeNodeOperationRec PlaceOf(TCustomNode* Node)
{
    TreeNodeOperationRec R;
    R.Node = Node;
    TCustomNode* Parent = Node->Parent();
    const int Index = Parent ? Parent->ChildList()->IndexOfNode(Node) : -1;
    if (Index > 0) {
        R.Anchor = Parent->Children(Index - 1);
    } else {
        // Also reached for a node without a parent, where the anchor stays null.
        R.Anchor = Parent;
        R.AnchorIsParent = true;
    }
    return R;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Order helpers

int CompareTreeOrder(TCustomTree* Tree, const TCustomNode* A, const TCustomNode* B)
{
    if (A == B)
        return 0;
    // The paths from the root decide at the first level where they part.
    const TCustomNodeArray PA = Tree->GetNodePath(const_cast<TCustomNode*>(A));
    const TCustomNodeArray PB = Tree->GetNodePath(const_cast<TCustomNode*>(B));
    const size_t N = std::min(PA.size(), PB.size());
    for (size_t I = 0; I < N; ++I) {
        if (PA[I] == PB[I])
            continue;
        TCustomNode* Parent = PA[I]->Parent();
        const TCustomNodeList* L = Parent ? Parent->ChildList() : nullptr;
        // Both nodes have the same parent here, since the paths agreed up to this level, so one
        // child list serves for both. Without a parent both indexes are 0 and the nodes compare as
        // equal.
        const int IA = L ? L->IndexOfNode(PA[I]) : 0;
        const int IB = L ? L->IndexOfNode(PB[I]) : 0;
        return IA < IB ? -1 : (IA > IB ? 1 : 0);
    }
    // One path is the beginning of the other: the shorter one belongs to the ancestor, which comes
    // before its descendants.
    return PA.size() < PB.size() ? -1 : (PA.size() > PB.size() ? 1 : 0);
}

void SortTreeOrder(TCustomTree* Tree, TCustomNodeArray& Nodes)
{
    if (Nodes.size() < 2)
        return;
    // One pre-order walk numbers the nodes; a node outside the walk keeps its place at the end.
    std::unordered_map<const TCustomNode*, size_t> Order;
    Order.reserve(Nodes.size());
    // A node listed twice gets a single entry, so Order.size() counts distinct nodes and the walk
    // below can stop as soon as that many were seen.
    for (const TCustomNode* N : Nodes)
        Order.emplace(N, SIZE_MAX);
    size_t Seen = 0;
    size_t Index = 0;
    for (TCustomNode* N = Tree->GetFirst(); N && Seen < Order.size(); N = Tree->GetNext(N), ++Index)
        if (auto It = Order.find(N); It != Order.end()) {
            It->second = Index;
            ++Seen;
        }
    // Nodes the walk did not meet still have SIZE_MAX and sort last; being stable, the sort leaves
    // them in the order given.
    std::stable_sort(Nodes.begin(), Nodes.end(),
                     [&Order](const TCustomNode* A, const TCustomNode* B) { return Order[A] < Order[B]; });
}

// Drops nodes that lie below another listed node, and repeats. With A1 a child of A, the list A1,
// A, B, A gives A, B. The order of the input is kept, not turned into tree order.
TCustomNodeArray TopMostNodes(const TCustomNodeArray& Nodes)
{
    const std::unordered_set<const TCustomNode*> Set(Nodes.begin(), Nodes.end());
    TCustomNodeArray Result;
    for (TCustomNode* N : Nodes) {
        bool Inside = false;
        for (const TCustomNode* P = N->Parent(); P && !Inside; P = P->Parent())
            Inside = Set.count(P) != 0;
        if (!Inside && std::find(Result.begin(), Result.end(), N) == Result.end())
            Result.push_back(N);
    }
    return Result;
}

bool MoveTreeNode(TCustomTree* Tree, TCustomNode* Node, TCustomNode* Target, TNodeAttachMode Mode, ITreeOperationView* View)
{
    // Read before the move, because afterwards the node reports its new parent and the view could
    // not be told where it left.
    TCustomNode* OldParent = Node->Parent();
    if (Tree->MoveTo(Node, Target, Mode, false) != mrDone)
        return false;
    if (View) {
        View->NodeRemoved(OldParent, Node);
        View->NodeInserted(Node);
    }
    return true;
}

// ---------------------------------------------------------------------------------------------
// Operation and manager

TTreeOperation::TTreeOperation(TTreeOperationManager* Manager) : FStamp(NextStamp()), FManager(Manager) {}

TTreeOperation::~TTreeOperation() = default;

TCustomTree* TTreeOperation::GetTree() const
{
    // The manager's tree wins over the operation's own, which serves only when there is no
    // manager.
    return FManager ? FManager->Tree() : FTree;
}

ITreeOperationView* TTreeOperation::GetView() const
{
    return FManager ? FManager->View() : FView;
}

// Gives the operation itself to the manager, which deletes it in the end. Without a manager
// nothing happens and ownership stays where it was.
void TTreeOperation::Push()
{
    if (FManager)
        FManager->Execute(this);
}

TTreeOperationManager::TTreeOperationManager(ITreeOperationView* View, TCustomTree* Tree) : FView(View), FTree(Tree) {}

TTreeOperationManager::~TTreeOperationManager()
{
    // Undone operations hold the nodes they took back; done ones the nodes they took out.
    FRedo.clear();
    // Newest first, so an operation is gone before the older ones beneath it.
    while (!FUndo.empty())
        FUndo.pop_back();
}

// Only records Op: its change to the tree has already been made. The redo stack is emptied because
// its operations were undone from a state that this change has replaced.
void TTreeOperationManager::Execute(TTreeOperation* Op)
{
    // Owned from the first line, so Op is freed if a later step throws before the stack has it.
    std::unique_ptr<TTreeOperation> Owned(Op);
    FreeRedo();
    FUndo.push_back(std::move(Owned));
    DoChange();
    DoOperation(Op, false);
}

void TTreeOperationManager::FreeRedo()
{
    // The top of the stack (the latest undone) may name nodes the ones below it hold: it goes first.
    while (!FRedo.empty())
        FRedo.pop_back();
}

void TTreeOperationManager::Undo()
{
    if (FUndo.empty())
        return;
    std::unique_ptr<TTreeOperation> Op = std::move(FUndo.back());
    FUndo.pop_back();
    TTreeOperation* Raw = Op.get();
    try {
        Raw->Undo();
    } catch (...) {
        // What could not be undone stays done.
        FUndo.push_back(std::move(Op));
        throw;
    }
    // The stacks are settled before the events go out, so a handler that asks for GetTopStamp sees
    // the state after the undo. Raw stays valid because the redo stack now owns the operation.
    FRedo.push_back(std::move(Op));
    DoChange();
    DoOperation(Raw, true);
}

void TTreeOperationManager::Redo()
{
    if (FRedo.empty())
        return;
    std::unique_ptr<TTreeOperation> Op = std::move(FRedo.back());
    FRedo.pop_back();
    TTreeOperation* Raw = Op.get();
    try {
        Raw->Redo();
    } catch (...) {
        FRedo.push_back(std::move(Op));
        throw;
    }
    FUndo.push_back(std::move(Op));
    DoChange();
    DoOperation(Raw, false);
}

// Names the present state of the tree by its latest operation. Saved at stamp 5, an undo gives an
// older stamp and a redo gives 5 again; a new operation after the undo gets a fresh number, so it
// can't pass for the saved state.
uint64_t TTreeOperationManager::GetTopStamp() const
{
    return FUndo.empty() ? 0 : FUndo.back()->Stamp();
}

void TTreeOperationManager::MarkSaved()
{
    const uint64_t Top = GetTopStamp();
    if (Top == FSavedStamp)
        return;
    FSavedStamp = Top;
    DoChange();
}

void TTreeOperationManager::DoChange()
{
    if (OnChange)
        OnChange(this);
}

void TTreeOperationManager::DoOperation(TTreeOperation* Op, bool IsUndo)
{
    if (OnOperation)
        OnOperation(this, Op, IsUndo);
}

// ---------------------------------------------------------------------------------------------
// Detached nodes

TDetachedNodes::~TDetachedNodes() = default;

// Takes Nodes out and records their places; Nodes must be in tree order. It works from the last to
// the first, so that each place is noted while the nodes before it are still there. With siblings
// A, B, C and Nodes B, C, first C is recorded as after B, then B as after A.
void TDetachedNodes::Detach(TCustomTree* Tree, const TCustomNodeArray& Nodes, ITreeOperationView* View)
{
    // The holding tree is made once and kept for later rounds of undo and redo; it comes from the
    // tree's own class factory when there is one.
    if (!FHolding) {
        const TClassInfo& Class = Tree->GetClass();
        FHolding = Class.NewTree ? Class.NewTree() : TCustomTree::New<TCustomTree>();
    }
    FRecords.assign(Nodes.size(), TreeNodeOperationRec());
    TViewUpdate Update(View);
    for (size_t I = Nodes.size(); I-- > 0;) {
        TCustomNode* Node = Nodes[I];
        FRecords[I] = PlaceOf(Node);
        TCustomNode* OldParent = Node->Parent();
        if (Tree->MoveTo(Node, FHolding->Root(), amAddChildLast, false) != mrDone)
            throw ECustomTree(QStringLiteral("TDetachedNodes.Detach: the node cannot leave the tree"));
        if (View)
            View->NodeRemoved(OldParent, Node);
    }
    Tree->SetCacheDirty();
}

// Goes through the records forwards, the reverse of Detach, so an anchor that was itself taken out
// is back before the node that needs it: B after A, then C after B.
void TDetachedNodes::Reattach(TCustomTree* Tree, ITreeOperationView* View)
{
    if (!FHolding)
        return;
    TViewUpdate Update(View);
    if (View)
        View->ClearSelection();
    for (const TreeNodeOperationRec& R : FRecords) {
        const TNodeAttachMode Mode = R.AnchorIsParent ? amAddChildFirst : amInsertAfter;
        // The move is asked of the holding tree, where the node is now, so the receiving tree is
        // notified separately below.
        if (FHolding->MoveTo(R.Node, R.Anchor, Mode, false) != mrDone)
            throw ECustomTree(QStringLiteral("TDetachedNodes.Reattach: the node cannot go back"));
        Tree->Changed(R.Node, ckInserted);
        if (View) {
            View->NodeInserted(R.Node);
            View->SelectNode(R.Node);
        }
    }
    Tree->SetCacheDirty();
    if (View && !FRecords.empty())
        View->FocusNode(FRecords.front().Node);
    // The places are used up; another Reattach without a Detach moves nothing.
    FRecords.clear();
}

// ---------------------------------------------------------------------------------------------
// Edit

void TTreeOperation_Edit::Record(TCustomNode* ANode)
{
    Node = ANode;
    SavedState = SaveState(ANode);
}

QByteArray TTreeOperation_Edit::SaveState(const TCustomNode* ANode) const
{
    TMemoryStream S;
    ANode->SaveToStream(&S);
    return S.Bytes();
}

void TTreeOperation_Edit::LoadState(TCustomNode* ANode, const QByteArray& State) const
{
    TMemoryStream S;
    S.WriteBuffer(State.constData(), int32_t(State.size()));
    // Writing left the position at the end; loading has to start at the beginning.
    S.SetPosition(0);
    ANode->LoadFromStream(&S);
}

// Exchanges the node's state with the saved one, so the same call serves both directions. With X
// saved and Y in the node, the first call puts back X and keeps Y, the next one puts back Y.
void TTreeOperation_Edit::Swap()
{
    if (!Node)
        return;
    // Taken before LoadState overwrites the node, or the way back would be lost.
    QByteArray Current = SaveState(Node);
    LoadState(Node, SavedState);
    SavedState = std::move(Current);
    if (TCustomTree* Tree = GetTree())
        Tree->Changed(Node, ckNone);
    if (ITreeOperationView* View = GetView())
        View->NodeChanged(Node);
}

// ---------------------------------------------------------------------------------------------
// Delete

TCustomNodeArray TTreeOperation_Delete::GetNodes() const
{
    return FNodes;
}

// Nodes must be in tree order: Detach relies on it, and it keeps the row chosen for the focus from
// being one of the deleted nodes.
void TTreeOperation_Delete::Perform(const TCustomNodeArray& Nodes)
{
    FNodes = Nodes;
    if (Nodes.empty())
        return;
    ITreeOperationView* View = GetView();
    // The row before the first node keeps the focus once the nodes are gone.
    TCustomNode* First = Nodes.front();
    TCustomNode* Parent = First->Parent();
    const int Index = Parent ? Parent->ChildList()->IndexOfNode(First) : -1;
    // Worked out before Detach, while First still has its parent. A first node at index 2 gives
    // child 1, one at index 0 gives its parent, and one at index 0 directly under the root gives
    // null, which leaves nothing selected.
    TCustomNode* Focus = Index > 0 ? Parent->Children(Index - 1) : (Parent && !Parent->IsRoot() ? Parent : nullptr);
    FDetached.Detach(GetTree(), Nodes, View);
    if (View) {
        View->ClearSelection();
        View->FocusNode(Focus);
        if (Focus)
            View->SelectNode(Focus);
    }
}

void TTreeOperation_Delete::Undo()
{
    FDetached.Reattach(GetTree(), GetView());
}

void TTreeOperation_Delete::Redo()
{
    Perform(FNodes);
}

// ---------------------------------------------------------------------------------------------
// Copy

bool TTreeOperation_Copy::Execute(const TCustomNodeArray& ASources, TCustomNode* ATarget, TNodeAttachMode AMode)
{
    Sources = ASources;
    Target = ATarget;
    Mode = AMode;
    // When nothing was copied the operation is not pushed, and the caller still owns it.
    if (!Perform())
        return false;
    Push();
    return true;
}

bool TTreeOperation_Copy::Perform()
{
    Copies.clear();
    TCustomTree* Tree = GetTree();
    ITreeOperationView* View = GetView();
    TCustomNode* To = Target ? Target : Tree->Root();
    if ((Mode == amAddChildFirst || Mode == amAddChildLast) && !To->CanHaveChildren())
        return false;
    TViewUpdate Update(View);
    // Backwards after a target keeps the sources' order; first-child copies come out reversed.
    TCustomNodeArray Order = Sources;
    // Sources A, B after T: B goes in first (T, B), then A directly after T (T, A, B).
    if (Mode == amInsertAfter)
        std::reverse(Order.begin(), Order.end());
    for (TCustomNode* Source : Order) {
        // The source is written out whole before its copy goes in, so even a copy into its
        // own subtree copies what was there.
        TCustomNode* Copy = Tree->CopyTo(Source, To, Mode, false);
        if (!Copy)
            continue;
        Copies.push_back(Copy);
        if (View)
            View->NodeInserted(Copy);
    }
    Tree->SetCacheDirty();
    if (!Copies.empty() && OnCopied)
        OnCopied(this);
    if (View && !Copies.empty()) {
        View->ClearSelection();
        for (TCustomNode* C : Copies)
            View->SelectNode(C);
        View->FocusNode(Copies.front());
    }
    return !Copies.empty();
}

void TTreeOperation_Copy::Undo()
{
    // Copies is in the order of insertion, which is backwards for amInsertAfter, while Detach
    // needs tree order. The sorting is done on a local array.
    TCustomNodeArray Nodes = Copies;
    SortTreeOrder(GetTree(), Nodes);
    FDetached.Detach(GetTree(), Nodes, GetView());
}

void TTreeOperation_Copy::Redo()
{
    // Brings back the very nodes that Undo took out instead of copying again, so later operations
    // that name them can be redone too.
    FDetached.Reattach(GetTree(), GetView());
}

// ---------------------------------------------------------------------------------------------
// Move

TTreeOperation_Move::~TTreeOperation_Move() = default;

bool TTreeOperation_Move::Execute(const TCustomNodeArray& ASources, TCustomNode* ATarget, TNodeAttachMode AMode)
{
    Sources = ASources;
    Target = ATarget;
    Mode = AMode;
    if (OnBeforeMove)
        OnBeforeMove(this);
    if (!PerformMove())
        return false;
    Push();
    return true;
}

bool TTreeOperation_Move::PerformMove()
{
    TCustomTree* Tree = GetTree();
    ITreeOperationView* View = GetView();
    TViewUpdate Update(View);
    // Declared after Update and so destroyed before it: OnAfterMove runs while the view update is
    // still open, also when nothing moved or a move threw.
    const auto After = qScopeGuard([this] {
        if (OnAfterMove)
            OnAfterMove(this);
    });
    FPlaces.clear();
    TCustomNodeArray Order = Sources;
    if (Mode == amInsertAfter)
        std::reverse(Order.begin(), Order.end());
    try {
        for (TCustomNode* Source : Order) {
            if (Tree->CanMove(Source, Target, Mode) != mrDone)
                continue;
            // The place is recorded before the node moves, so a failure can put it back.
            const TreeNodeOperationRec Place = PlaceOf(Source);
            if (!MoveTreeNode(Tree, Source, Target, Mode, View))
                continue;
            // Added only after the move succeeded, so FPlaces lists exactly the nodes that
            // MoveBack has to return, in the order they were moved.
            FPlaces.push_back(Place);
        }
    } catch (...) {
        MoveBack();
        throw;
    }
    Tree->SetCacheDirty();
    if (View && !FPlaces.empty()) {
        View->ClearSelection();
        for (const TreeNodeOperationRec& R : FPlaces)
            View->SelectNode(R.Node);
        View->FocusNode(FPlaces.front().Node);
    }
    return !FPlaces.empty();
}

// Returns the nodes last moved first, because each place was noted with the earlier moves already
// done. If A and then B leave A, B, C, both are recorded as first child. Putting back B gives B, C
// and then A gives A, B, C; the other way round would end as B, A, C.
void TTreeOperation_Move::MoveBack()
{
    TCustomTree* Tree = GetTree();
    ITreeOperationView* View = GetView();
    TViewUpdate Update(View);
    const auto After = qScopeGuard([this] {
        if (OnAfterMove)
            OnAfterMove(this);
    });
    for (size_t I = FPlaces.size(); I-- > 0;) {
        const TreeNodeOperationRec& R = FPlaces[I];
        MoveTreeNode(Tree, R.Node, R.Anchor, R.AnchorIsParent ? amAddChildFirst : amInsertAfter, View);
    }
    Tree->SetCacheDirty();
    if (View && !FPlaces.empty()) {
        View->ClearSelection();
        for (const TreeNodeOperationRec& R : FPlaces)
            View->SelectNode(R.Node);
        View->FocusNode(FPlaces.front().Node);
    }
}

void TTreeOperation_Move::Undo()
{
    if (OnBeforeMove)
        OnBeforeMove(this);
    MoveBack();
}

void TTreeOperation_Move::Redo()
{
    if (OnBeforeMove)
        OnBeforeMove(this);
    // Moves again from the stored sources, target and mode, and records the places afresh; FPlaces
    // still holds the old ones until PerformMove clears it.
    PerformMove();
}
