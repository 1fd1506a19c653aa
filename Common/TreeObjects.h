#pragma once
// Tree-view nodes and trees: nodes of the tree framework that answer a view's per-row events
// themselves (the operation table of node event objects) and remember four view states of their
// row (check state, check type, expanded, selected), which travel with the node in the binary
// tree stream; trees whose every node is such a node; and the routines that show a tree in a
// TVirtualStringTree and map rows and nodes both ways.
//
// A view shows a tree through a TVirtualTreeBinding: the view's model asks the binding for the
// tree's structure, every view node is the tree node itself, and the binding follows every
// change of the tree's child lists (add, insert, delete, move inside and between trees,
// dissolve, clear) with exact row changes, and a new sort with one layout change. The mapping routines answer absent on any mismatch;
// they never fall back to an ancestor or to another node.

#include "Common/Trees.h"
#include "Common/VirtualTreeObjects.h"

#include <QModelIndex>
#include <QObject>
#include <QPointer>

WLX_EXCEPTION(EInvalidCast, Exception);
WLX_EXCEPTION(ECustomVTNode, ECustomNode);
WLX_EXCEPTION(ECustomVTTree, ECustomTree);
WLX_EXCEPTION(ECustomVSTTree, ECustomVTTree);

class TVirtualTreeBinding;

class TCustomVTNode : public TCustomNode, public IVSTNodeObject {
    WLX_NODE_CLASS(TCustomVTNode)
public:
    // View states, zero after construction. Only the owning code sets them; the view reads
    // them through ApplyNodeStates.
    TCheckState CheckState = csUncheckedNormal;
    TCheckType CheckType = ctNone;
    bool Selected = false;
    // Expanded is reached through accessors: the name is also the operation of the table.
    bool GetExpanded() const { return FExpanded; }
    void SetExpanded(bool Value) { FExpanded = Value; }

    int32_t GetClassID() const override { return 0; }
    // Payload: Integer CheckState, Integer CheckType, Byte Expanded, Byte Selected. Each Integer
    // is kept by its low byte.
    void LoadFromStream(TStream* Stream) override;
    void SaveToStream(TStream* Stream) const override;
    void Assign(const TCustomNode* Source) override;

    bool HasChildren() const { return ChildCount() > 0; }

    int32_t GetNodeClassID() const override { return GetClassID(); }
    int32_t GetTag() const override { return FTag; }
    void SetTag(int32_t Value) override { FTag = Value; }

protected:
    TCustomVTNode() = default;
    ~TCustomVTNode() override = default;

private:
    bool FExpanded = false;
    int32_t FTag = 0;  // not stored
};

class TCustomVSTNode : public TCustomVTNode {
    WLX_NODE_CLASS(TCustomVSTNode)
public:
    // The child by index, not verified.
    TCustomVSTNode* GetChild(int Index) const { return static_cast<TCustomVSTNode*>(Children(Index)); }

protected:
    TCustomVSTNode() = default;
    ~TCustomVSTNode() override = default;
};

class TCustomVTTree : public TCustomTree {
    WLX_TREE_CLASS(TCustomVTTree)
public:
    ~TCustomVTTree() override;
    // Every node can hold children, whatever the class ID.
    TCustomNode* NodeFactory(TCustomNode* Parent) override;
    const TExceptionClass& GetExceptionClass() const override;
    void NodeListNotify(TCustomNodeList* List, TCustomNode* Node, TListNotification Action) override;
    void ChildOrderChanged() override;
    void DetachAll() override;

    // Verified: a node of another class raises EInvalidCast.
    TCustomVTNode* AddChild(TCustomVTNode* Parent, void* Data = nullptr);
    TCustomVTNode* InsertNode(TCustomVTNode* Target, TNodeAttachMode Mode, void* Data = nullptr);
    TCustomVTNode* GetFirst() const;
    TCustomVTNode* GetNext(TCustomVTNode* Node);
    TCustomVTNode* GetRoot() const;
    // Not verified.
    TCustomVTNode* GetNode(int Index) { return static_cast<TCustomVTNode*>(TCustomTree::GetNode(Index)); }
    // Selected := false on every node (the root excluded).
    void ClearSelection();

    // The view binding that follows this tree, absent when none.
    TVirtualTreeBinding* Binding() const { return FBinding; }

protected:
    TCustomVTTree() = default;

private:
    friend class TVirtualTreeBinding;
    TVirtualTreeBinding* FBinding = nullptr;
};

class TCustomVSTTree : public TCustomVTTree {
    WLX_TREE_CLASS(TCustomVSTTree)
public:
    TCustomNode* NodeFactory(TCustomNode* Parent) override;
    const TExceptionClass& GetExceptionClass() const override;

    TCustomVSTNode* AddChild(TCustomVSTNode* Parent, void* Data = nullptr);
    TCustomVSTNode* InsertNode(TCustomVSTNode* Target, TNodeAttachMode Mode, void* Data = nullptr);
    TCustomVSTNode* GetFirst() const;
    TCustomVSTNode* GetNext(TCustomVSTNode* Node);
    TCustomVSTNode* GetRoot() const;
    TCustomVSTNode* GetNode(int Index) { return static_cast<TCustomVSTNode*>(TCustomTree::GetNode(Index)); }

protected:
    TCustomVSTTree() = default;
};

// Verified conversion: absent stays absent, another class raises EInvalidCast.
template <class T>
T* VerifiedCast(TCustomNode* Node)
{
    if (!Node)
        return nullptr;
    T* R = dynamic_cast<T*>(Node);
    if (!R)
        throw EInvalidCast(QStringLiteral("Invalid class typecast"));
    return R;
}

// Shows a tree in a view. The binding belongs to the view (it goes with it) and lets go of the
// tree when either ends. A TCustomVTTree is followed change by change; any other tree is shown
// as it is and reloaded with LoadVirtualTree after changes. Per-row events go to the nodes that
// answer the operation table.
class TVirtualTreeBinding : public QObject, public IVirtualTreeSource {
    Q_OBJECT
public:
    TVirtualTreeBinding(TVirtualStringTree* VT, TCustomTree* Tree);
    ~TVirtualTreeBinding() override;

    TCustomTree* Tree() const { return FTree; }
    TVirtualStringTree* View() const { return FVT; }
    TVirtualTreeModel* Model() const { return FModel; }

    PVirtualNode RootNode() const override;
    int NodeChildCount(PVirtualNode Node) const override;
    PVirtualNode NodeChild(PVirtualNode Node, int Index) const override;

    // From the tree: a child list changed (Node added, extracted or deleted); only that row
    // is told.
    void ListNotify(TCustomNode* Node, TListNotification Action);
    // From the tree: its lists were sorted anew.
    void OrderChanged();
    void TreeDestroyed();

private:
    TVirtualStringTree* FVT;
    // The view's model goes before this binding (it is the view's first child), which then
    // has nothing left to tell.
    QPointer<TVirtualTreeModel> FModel;
    TCustomTree* FTree;
};

// The binding of VT, absent when VT shows no tree.
TVirtualTreeBinding* VirtualTreeBinding(TVirtualStringTree* VT);

// Shows Tree in VT (structure only; rows are made when the view asks for them).
void LoadVirtualTree(TCustomTree* Tree, TVirtualStringTree* VT);
// Shows Tree in VT with every node's remembered states.
void LoadVirtualTreeWithStates(TCustomVTTree* Tree, TVirtualStringTree* VT);
// Copies the remembered states of every node into VT's row of the same node: check type, then
// check state (a new check type resets the state), expanded, selected.
void ApplyNodeStates(TCustomVTTree* Tree, TVirtualStringTree* VT);
// Below Node, one new tree node per child row of VirtualNode, recursively (AddChild of Tree, so
// the kind is the tree's current class ID).
void AddTreeNodesFromVirtual(TVirtualStringTree* VT, const QModelIndex& VirtualNode, TCustomNode* Node, TCustomTree* Tree);
// The tree node at the same row path as VirtualNode; absent on any mismatch (logged).
TCustomNode* VirtualNodeToTreeNode(TVirtualStringTree* VT, const QModelIndex& VirtualNode, TCustomTree* Tree);
TCustomVTNode* VirtualNodeToVTNode(TVirtualStringTree* VT, const QModelIndex& VirtualNode, TCustomTree* Tree);
TCustomVSTNode* VirtualNodeToVSTNode(TVirtualStringTree* VT, const QModelIndex& VirtualNode, TCustomTree* Tree);
// The row at Node's index path; absent for the root, an absent node or any missing level.
QModelIndex TreeNodeToVirtualNode(TCustomTree* Tree, TCustomNode* Node, TVirtualStringTree* VT);
// The Index-th row (from 0) of VT in pre-order; absent beyond the end or for a negative index.
QModelIndex GetVirtualNodeByIndex(TVirtualStringTree* VT, int Index);
