/*
 * Keeps view states on tree nodes and connects a tree to a virtual string tree, whose model reads
 * the structure through a binding. List changes pass from the notification overrides of
 * TCustomVTTree to the binding, which reports them to the model as rows added, removed or
 * reordered. Such a tree and its binding point at each other, so each clears the other's pointer
 * when it goes. The routines that map rows and nodes work by row numbers from the top, so they
 * depend on both sides having the same shape.
 */
#include "Common/TreeObjects.h"

#include "RUV/RuvClasses.h"

#include <QItemSelectionModel>
#include <QtDebug>

WLX_DEFINE_NODE_CLASS(TCustomVTNode, TCustomNode)
WLX_DEFINE_NODE_CLASS(TCustomVSTNode, TCustomVTNode)
WLX_DEFINE_TREE_CLASS(TCustomVTTree, TCustomTree)
WLX_DEFINE_TREE_CLASS(TCustomVSTTree, TCustomVTTree)

// ---------------------------------------------------------------------------------------------
// Nodes

void TCustomVTNode::LoadFromStream(TStream* Stream)
{
    // Reads in the order SaveToStream writes, base part first. The casts keep the low byte only,
    // so a stored 258 becomes 2.
    TCustomNode::LoadFromStream(Stream);
    CheckState = TCheckState(uint8_t(StreamReadInteger(Stream)));
    CheckType = TCheckType(uint8_t(StreamReadInteger(Stream)));
    FExpanded = StreamReadByte(Stream) != 0;
    Selected = StreamReadByte(Stream) != 0;
}

void TCustomVTNode::SaveToStream(TStream* Stream) const
{
    TCustomNode::SaveToStream(Stream);
    StreamWriteInteger(Stream, CheckState);
    StreamWriteInteger(Stream, CheckType);
    StreamWriteByte(Stream, FExpanded ? 1 : 0);
    StreamWriteByte(Stream, Selected ? 1 : 0);
}

void TCustomVTNode::Assign(const TCustomNode* Source)
{
    TCustomNode::Assign(Source);
    // A source that is null or of a plain node class leaves the four states as they were.
    if (auto* S = dynamic_cast<const TCustomVTNode*>(Source)) {
        CheckState = S->CheckState;
        CheckType = S->CheckType;
        FExpanded = S->FExpanded;
        Selected = S->Selected;
    }
}

// ---------------------------------------------------------------------------------------------
// Trees

TCustomVTTree::~TCustomVTTree()
{
    // Must happen here: the base destructor frees the nodes, and by then virtual calls no longer
    // reach this class's NodeListNotify.
    if (FBinding)
        FBinding->TreeDestroyed();
}

TCustomNode* TCustomVTTree::NodeFactory(TCustomNode* Parent)
{
    return TCustomNode::NewContainer<TCustomVTNode>(Parent);
}

const TExceptionClass& TCustomVTTree::GetExceptionClass() const
{
    return ExceptionClassOf<ECustomVTTree>();
}

void TCustomVTTree::NodeListNotify(TCustomNodeList* List, TCustomNode* Node, TListNotification Action)
{
    TCustomTree::NodeListNotify(List, Node, Action);
    if (FBinding)
        FBinding->ListNotify(Node, Action);
}

void TCustomVTTree::ChildOrderChanged()
{
    TCustomTree::ChildOrderChanged();
    if (FBinding)
        FBinding->OrderChanged();
}

void TCustomVTTree::DetachAll()
{
    // The base nulls each node's parent before clearing the lists, so ListNotify returns early and
    // the model hears nothing until the Reset.
    TCustomTree::DetachAll();
    // The nodes left without reporting it: the view starts again.
    if (FBinding && FBinding->Model())
        FBinding->Model()->Reset();
}

TCustomVTNode* TCustomVTTree::AddChild(TCustomVTNode* Parent, void* Data)
{
    return VerifiedCast<TCustomVTNode>(TCustomTree::AddChild(Parent, Data));
}

TCustomVTNode* TCustomVTTree::InsertNode(TCustomVTNode* Target, TNodeAttachMode Mode, void* Data)
{
    // Null for amNoWhere passes through. The cast comes after the insert, so a node of the wrong
    // class is already in the tree when EInvalidCast is raised.
    return VerifiedCast<TCustomVTNode>(TCustomTree::InsertNode(Target, Mode, Data));
}

TCustomVTNode* TCustomVTTree::GetFirst() const
{
    return VerifiedCast<TCustomVTNode>(TCustomTree::GetFirst());
}

TCustomVTNode* TCustomVTTree::GetNext(TCustomVTNode* Node)
{
    return VerifiedCast<TCustomVTNode>(TCustomTree::GetNext(Node));
}

TCustomVTNode* TCustomVTTree::GetRoot() const
{
    return VerifiedCast<TCustomVTNode>(Root());
}

void TCustomVTTree::ClearSelection()
{
    const int N = Count();
    for (int I = 0; I < N; ++I)
        if (auto* V = dynamic_cast<TCustomVTNode*>(TCustomTree::GetNode(I)))
            V->Selected = false;
}

TCustomNode* TCustomVSTTree::NodeFactory(TCustomNode* Parent)
{
    return TCustomNode::NewContainer<TCustomVSTNode>(Parent);
}

const TExceptionClass& TCustomVSTTree::GetExceptionClass() const
{
    return ExceptionClassOf<ECustomVSTTree>();
}

TCustomVSTNode* TCustomVSTTree::AddChild(TCustomVSTNode* Parent, void* Data)
{
    return VerifiedCast<TCustomVSTNode>(TCustomTree::AddChild(Parent, Data));
}

TCustomVSTNode* TCustomVSTTree::InsertNode(TCustomVSTNode* Target, TNodeAttachMode Mode, void* Data)
{
    return VerifiedCast<TCustomVSTNode>(TCustomTree::InsertNode(Target, Mode, Data));
}

TCustomVSTNode* TCustomVSTTree::GetFirst() const
{
    return VerifiedCast<TCustomVSTNode>(TCustomTree::GetFirst());
}

TCustomVSTNode* TCustomVSTTree::GetNext(TCustomVSTNode* Node)
{
    return VerifiedCast<TCustomVSTNode>(TCustomTree::GetNext(Node));
}

TCustomVSTNode* TCustomVSTTree::GetRoot() const
{
    return VerifiedCast<TCustomVSTNode>(Root());
}

// ---------------------------------------------------------------------------------------------
// Binding

TVirtualTreeBinding::TVirtualTreeBinding(TVirtualStringTree* VT, TCustomTree* Tree)
    : QObject(VT), FVT(VT), FModel(VT->Model()), FTree(Tree)
{
    // A TCustomVTTree has one binding at a time, so showing it in a second view takes it from the
    // first. The old binding's destructor nulls FBinding, which is why the new pointer is stored
    // afterwards.
    if (auto* T = dynamic_cast<TCustomVTTree*>(Tree)) {
        if (T->FBinding)
            delete T->FBinding;
        T->FBinding = this;
    }
    BindNodeObjectEvents(VT, [](PVirtualNode Node) -> IVSTNodeObject* {
        // Asked several times of every row a view lays out (its flags twice, each with two
        // events): the class table answers for a tree-view node without a dynamic_cast.
        auto* N = static_cast<TCustomNode*>(Node);
        // InheritsFrom climbs the class table; the dynamic_cast below covers the rest and gives
        // null for plain nodes. Casting to TCustomVTNode first lets the compiler adjust the
        // pointer, as IVSTNodeObject is its second base.
        if (N && N->GetClass().InheritsFrom(TCustomVTNode::StaticClass()))
            return static_cast<TCustomVTNode*>(N);
        return dynamic_cast<TCustomVTNode*>(N);
    });
    FModel->SetSource(this);
}

TVirtualTreeBinding::~TVirtualTreeBinding()
{
    // After TreeDestroyed FTree is null, so a freed tree is not touched. The comparisons with this
    // keep a later binding or source in place.
    if (auto* T = dynamic_cast<TCustomVTTree*>(FTree); T && T->FBinding == this)
        T->FBinding = nullptr;
    if (FModel && FModel->Source() == this)
        FModel->SetSource(nullptr);
}

void TVirtualTreeBinding::TreeDestroyed()
{
    FTree = nullptr;
    if (FModel)
        FModel->SetSource(nullptr);
}

PVirtualNode TVirtualTreeBinding::RootNode() const
{
    return FTree ? FTree->Root() : nullptr;
}

int TVirtualTreeBinding::NodeChildCount(PVirtualNode Node) const
{
    return Node ? static_cast<TCustomNode*>(Node)->ChildCount() : 0;
}

PVirtualNode TVirtualTreeBinding::NodeChild(PVirtualNode Node, int Index) const
{
    return static_cast<TCustomNode*>(Node)->Children(Index);
}

void TVirtualTreeBinding::ListNotify(TCustomNode* Node, TListNotification Action)
{
    TCustomNode* Parent = Node ? Node->Parent() : nullptr;
    if (!Parent)
        return;
    if (!FModel)
        return;
    // Extraction and deletion look alike to the view. FreeIn takes the node off its list before
    // deleting it, so Node is still alive here.
    if (Action != lnAdded) {
        FModel->ChildRemoved(Parent, Node);
        return;
    }
    // Rows not fetched yet need no insert: the list already holds Node, so NodeChildCount includes
    // it when the model asks.
    if (!FModel->ChildrenFetched(Parent))
        return;
    // Nodes mostly arrive at either end; elsewhere the list finds them (by binary search when
    // it is sorted).
    const TCustomNodeList* L = Parent->ChildList();
    const int Count = L ? L->Count() : 0;
    int Index = -1;
    if (Count > 0 && L->List().front() == Node)
        Index = 0;
    else if (Count > 0 && L->List().back() == Node)
        Index = Count - 1;
    else if (L)
        Index = L->IndexOfNode(Node);
    FModel->ChildInserted(Parent, Node, Index);
}

void TVirtualTreeBinding::OrderChanged()
{
    if (FModel)
        FModel->ChildrenReordered();
}

TVirtualTreeBinding* VirtualTreeBinding(TVirtualStringTree* VT)
{
    return dynamic_cast<TVirtualTreeBinding*>(VT->Model()->Source());
}

// ---------------------------------------------------------------------------------------------
// Routines

void LoadVirtualTree(TCustomTree* Tree, TVirtualStringTree* VT)
{
    // The same tree needs only a Reset. Otherwise the old binding goes first; the new one is owned
    // by VT through its QObject parent, so the pointer is not kept here.
    TVirtualTreeBinding* B = VirtualTreeBinding(VT);
    if (B && B->Tree() == Tree)
        VT->Model()->Reset();
    else {
        delete B;
        new TVirtualTreeBinding(VT, Tree);
    }
}

void LoadVirtualTreeWithStates(TCustomVTTree* Tree, TVirtualStringTree* VT)
{
    LoadVirtualTree(Tree, VT);
    ApplyNodeStates(Tree, VT);
}

void ApplyNodeStates(TCustomVTTree* Tree, TVirtualStringTree* VT)
{
    TVirtualTreeModel* M = VT->Model();
    const int N = Tree->Count();
    for (int I = 0; I < N; ++I) {
        // The qualified call returns a plain TCustomNode, so this cast really tests the class;
        // TCustomVTTree::GetNode casts unverified.
        auto* Node = dynamic_cast<TCustomVTNode*>(Tree->TCustomTree::GetNode(I));
        if (!Node)
            continue;
        // Pre-order: the parent's row exists; asking for its rows makes this one.
        const QModelIndex P = Node->Parent() == Tree->Root() ? QModelIndex() : M->IndexOf(Node->Parent());
        M->rowCount(P);
        if (!M->IndexOf(Node).isValid())
            continue;
        M->SetCheckType(Node, Node->CheckType);
        M->SetCheckState(Node, Node->CheckState);
        VT->SetExpandedNode(Node, Node->GetExpanded());
        VT->SetSelectedNode(Node, Node->Selected);
    }
}

void AddTreeNodesFromVirtual(TVirtualStringTree* VT, const QModelIndex& VirtualNode, TCustomNode* Node, TCustomTree* Tree)
{
    TVirtualTreeModel* M = VT->Model();
    const int N = M->rowCount(VirtualNode);
    for (int I = 0; I < N; ++I) {
        const QModelIndex C = M->index(I, 0, VirtualNode);
        // A null Node adds at the top level. In a sorted tree the compare places the new nodes,
        // not the row order. Each call reports a change unless the caller holds an update block.
        TCustomNode* New = Tree->AddChild(Node);
        if (M->hasChildren(C))
            AddTreeNodesFromVirtual(VT, C, New, Tree);
    }
}

TCustomNode* VirtualNodeToTreeNode(TVirtualStringTree* VT, const QModelIndex& VirtualNode, TCustomTree* Tree)
{
    if (!VirtualNode.isValid() || !Tree || VirtualNode.model() != VT->Model())
        return nullptr;
    std::vector<int> Path;
    // Climbs to the top, putting each row in front: the second child of the third top-level row
    // gives 2, 1.
    for (QModelIndex I = VirtualNode.siblingAtColumn(0); I.isValid(); I = I.parent())
        Path.insert(Path.begin(), I.row());
    TCustomNode* N = Tree->Root();
    for (int Row : Path) {
        if (Row >= N->ChildCount()) {
            qWarning("VirtualNodeToTreeNode: the view and the tree differ");
            return nullptr;
        }
        N = N->Children(Row);
    }
    return N;
}

TCustomVTNode* VirtualNodeToVTNode(TVirtualStringTree* VT, const QModelIndex& VirtualNode, TCustomTree* Tree)
{
    return VerifiedCast<TCustomVTNode>(VirtualNodeToTreeNode(VT, VirtualNode, Tree));
}

TCustomVSTNode* VirtualNodeToVSTNode(TVirtualStringTree* VT, const QModelIndex& VirtualNode, TCustomTree* Tree)
{
    return VerifiedCast<TCustomVSTNode>(VirtualNodeToTreeNode(VT, VirtualNode, Tree));
}

QModelIndex TreeNodeToVirtualNode(TCustomTree* Tree, TCustomNode* Node, TVirtualStringTree* VT)
{
    if (!Node || !Tree || Node == Tree->Root())
        return QModelIndex();
    std::vector<int> Path;
    for (TCustomNode* N = Node; N != Tree->Root(); N = N->Parent()) {
        if (!N->Parent())
            return QModelIndex();  // not a node of Tree
        // IndexOfNode answers -1 for a node absent from its parent's list, which the test for a
        // negative Row below turns into an invalid index.
        Path.insert(Path.begin(), N->Parent()->ChildList()->IndexOfNode(N));
    }
    TVirtualTreeModel* M = VT->Model();
    QModelIndex R;
    for (int Row : Path) {
        if (Row < 0 || Row >= M->rowCount(R))
            return QModelIndex();
        R = M->index(Row, 0, R);
    }
    return R;
}

QModelIndex GetVirtualNodeByIndex(TVirtualStringTree* VT, int Index)
{
    if (Index < 0)
        return QModelIndex();
    TVirtualTreeModel* M = VT->Model();
    // Pre-order walk with an explicit stack of (parent, next row).
    std::vector<std::pair<QModelIndex, int>> Stack{{QModelIndex(), 0}};
    int K = 0;
    while (!Stack.empty()) {
        // P and Row refer into the stack, so they must not be used after pop_back or emplace_back.
        // Row is advanced before the child is pushed, so the walk resumes at the next sibling.
        auto& [P, Row] = Stack.back();
        if (Row >= M->rowCount(P)) {
            Stack.pop_back();
            continue;
        }
        const QModelIndex C = M->index(Row++, 0, P);
        // K counts rows as they are met: for A with children A1 and A2, then B, index 3 passes 0,
        // 1 and 2 and returns B.
        if (K++ == Index)
            return C;
        Stack.emplace_back(C, 0);
    }
    return QModelIndex();
}
