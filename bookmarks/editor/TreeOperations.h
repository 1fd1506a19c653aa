#pragma once
// Undo and redo of tree edits. Every change the bookmark editor makes to its tree is an
// operation object: it changes the tree, tells the view what changed, and can reverse itself.
// A manager keeps the done operations (undo stack) and the undone ones (redo stack), knows
// whether the tree differs from the last save, and reports every do, undo and redo.
//
// Nodes an operation takes out of the tree (a delete, or the undo of an add or a copy) are moved
// into a holding tree inside the operation, so they stay alive with every field and are put
// back as the very same objects: a later operation on the redo stack that names one of them
// still finds it. The holding tree is freed with the operation, and with it whatever it holds.
//
// The view is told through ITreeOperationView after each tree change; without a view (tests,
// headless use) the operations work on the tree alone.

#include "Common/Trees.h"

#include <QByteArray>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class TTreeOperationManager;

// What a view that mirrors the tree hears. Every call comes after the tree changed.
class ITreeOperationView {
public:
    virtual void BeginViewUpdate() {}
    virtual void EndViewUpdate() {}
    // Node is now in its parent's child list.
    virtual void NodeInserted(TCustomNode* Node) = 0;
    // Node has left Parent's child list (it still exists).
    virtual void NodeRemoved(TCustomNode* Parent, TCustomNode* Node) = 0;
    // Node shows new data.
    virtual void NodeChanged(TCustomNode* Node) = 0;
    virtual void ClearSelection() {}
    virtual void SelectNode(TCustomNode*) {}
    // Absent: no focused row.
    virtual void FocusNode(TCustomNode*) {}

protected:
    ~ITreeOperationView() = default;
};

// Operation kinds, as the bookmark root's ApplyOperation reads them.
enum TTreeOperationKind : uint8_t { okMove = 0, okEdit = 1, okCopy = 2, okDelete = 3 };

class TTreeOperation {
public:
    // Manager absent: an operation nested inside another one, never pushed.
    explicit TTreeOperation(TTreeOperationManager* Manager);
    virtual ~TTreeOperation();
    TTreeOperation(const TTreeOperation&) = delete;
    TTreeOperation& operator=(const TTreeOperation&) = delete;

    virtual uint8_t GetKind() const = 0;
    // The nodes the operation concerns (for the special-folder report).
    virtual TCustomNodeArray GetNodes() const { return {}; }
    virtual void Redo() = 0;
    virtual void Undo() = 0;

    // Serial of this operation, unique for the run of the program; the save point names it.
    uint64_t Stamp() const { return FStamp; }
    TTreeOperationManager* Manager() const { return FManager; }
    TCustomTree* GetTree() const;
    ITreeOperationView* GetView() const;
    // A nested operation works on the tree and view of its owner.
    void SetContext(TCustomTree* Tree, ITreeOperationView* View)
    {
        FTree = Tree;
        FView = View;
    }

protected:
    // Hands the operation to its manager after it made its change (ownership passes).
    void Push();

private:
    uint64_t FStamp;
    TTreeOperationManager* FManager;
    TCustomTree* FTree = nullptr;
    ITreeOperationView* FView = nullptr;
};

class TTreeOperationManager {
public:
    TTreeOperationManager(ITreeOperationView* View, TCustomTree* Tree);
    // Frees every operation; the nodes held by done deletes go with them.
    ~TTreeOperationManager();
    TTreeOperationManager(const TTreeOperationManager&) = delete;
    TTreeOperationManager& operator=(const TTreeOperationManager&) = delete;

    TCustomTree* Tree() const { return FTree; }
    ITreeOperationView* View() const { return FView; }

    // Takes Op, which has just made its change: the redo stack is freed, Op goes on the undo
    // stack, and OnChange and OnOperation(Op, false) fire.
    void Execute(TTreeOperation* Op);
    bool CanUndo() const { return !FUndo.empty(); }
    bool CanRedo() const { return !FRedo.empty(); }
    // Nothing (and no event) when the stack is empty.
    void Undo();
    void Redo();
    int UndoCount() const { return int(FUndo.size()); }
    int RedoCount() const { return int(FRedo.size()); }

    // The serial of the top undo operation, 0 for an empty undo stack.
    uint64_t GetTopStamp() const;
    uint64_t SavedStamp() const { return FSavedStamp; }
    bool GetModified() const { return GetTopStamp() != FSavedStamp; }
    // The tree as it is now is the saved one.
    void MarkSaved();

    std::function<void(TTreeOperationManager* Sender)> OnChange;
    std::function<void(TTreeOperationManager* Sender, TTreeOperation* Op, bool IsUndo)> OnOperation;

private:
    void DoChange();
    void DoOperation(TTreeOperation* Op, bool IsUndo);
    void FreeRedo();

    ITreeOperationView* FView;
    TCustomTree* FTree;
    uint64_t FSavedStamp = 0;
    std::vector<std::unique_ptr<TTreeOperation>> FUndo;
    std::vector<std::unique_ptr<TTreeOperation>> FRedo;
};

// Where a node stood before it left the tree: after its previous sibling, or first below its
// parent.
struct TreeNodeOperationRec {
    TCustomNode* Node = nullptr;
    TCustomNode* Anchor = nullptr;
    bool AnchorIsParent = false;
};

// Nodes taken out of a tree and kept alive, in a holding tree of the same class, until they go
// back or the holder is freed.
class TDetachedNodes {
public:
    TDetachedNodes() = default;
    ~TDetachedNodes();
    TDetachedNodes(const TDetachedNodes&) = delete;
    TDetachedNodes& operator=(const TDetachedNodes&) = delete;

    // Takes Nodes out of Tree. Nodes must be in tree order, each at most once (a node may lie
    // inside another of them); they are taken last first, so each anchor is a node that stays
    // or one that goes back before it.
    void Detach(TCustomTree* Tree, const TCustomNodeArray& Nodes, ITreeOperationView* View);
    // Puts every node back where it stood, in record order.
    void Reattach(TCustomTree* Tree, ITreeOperationView* View);
    bool Holding() const { return FHolding && !FRecords.empty(); }
    const std::vector<TreeNodeOperationRec>& Records() const { return FRecords; }

private:
    std::unique_ptr<TCustomTree> FHolding;
    std::vector<TreeNodeOperationRec> FRecords;
};

// Nodes sorted into the pre-order of their tree (all in one tree).
void SortTreeOrder(TCustomTree* Tree, TCustomNodeArray& Nodes);
// -1, 0 or 1 by the pre-order position of A and B in Tree.
int CompareTreeOrder(TCustomTree* Tree, const TCustomNode* A, const TCustomNode* B);
// Nodes without those that lie inside another one of them, order kept.
TCustomNodeArray TopMostNodes(const TCustomNodeArray& Nodes);

// An edit of one node's fields: undo and redo swap the saved state with the node's.
class TTreeOperation_Edit : public TTreeOperation {
public:
    using TTreeOperation::TTreeOperation;
    uint8_t GetKind() const override { return okEdit; }
    TCustomNodeArray GetNodes() const override { return {Node}; }
    void Redo() override { Swap(); }
    void Undo() override { Swap(); }

    // Writes Node's state into SavedState (before the caller changes the node).
    void Record(TCustomNode* ANode);

    TCustomNode* Node = nullptr;
    QByteArray SavedState;

protected:
    // The node's state as bytes and back; the base uses the node's own payload.
    virtual QByteArray SaveState(const TCustomNode* ANode) const;
    virtual void LoadState(TCustomNode* ANode, const QByteArray& State) const;

private:
    void Swap();
};

// Nodes taken out of the tree; they are owned by the operation while it is done.
class TTreeOperation_Delete : public TTreeOperation {
public:
    using TTreeOperation::TTreeOperation;
    uint8_t GetKind() const override { return okDelete; }
    TCustomNodeArray GetNodes() const override;
    void Redo() override;
    void Undo() override;
    bool OwnsNodes() const { return FDetached.Holding(); }

protected:
    // Takes Nodes (tree order) out; the focus goes to the row before the first of them.
    void Perform(const TCustomNodeArray& Nodes);
    TCustomNodeArray FNodes;
    TDetachedNodes FDetached;
};

// Copies of nodes with their subtrees at a target.
class TTreeOperation_Copy : public TTreeOperation {
public:
    using TTreeOperation::TTreeOperation;
    uint8_t GetKind() const override { return okCopy; }
    TCustomNodeArray GetNodes() const override { return Copies; }
    void Redo() override;
    void Undo() override;

    // Copies Sources to Target (absent: the root) with Mode; pushes and answers true when at
    // least one copy was made.
    bool Execute(const TCustomNodeArray& Sources, TCustomNode* Target, TNodeAttachMode Mode);
    // Each top-level copy is made; the bookmark editor binds aliases and renews ids here.
    std::function<void(TTreeOperation_Copy* Sender)> OnCopied;

    TCustomNodeArray Copies;
    TCustomNodeArray Sources;
    TCustomNode* Target = nullptr;
    TNodeAttachMode Mode = amNoWhere;

protected:
    bool Perform();

private:
    TDetachedNodes FDetached;
};

// Nodes moved to a target; undo puts each back after its old previous sibling or first below
// its old parent.
class TTreeOperation_Move : public TTreeOperation_Delete {
public:
    using TTreeOperation_Delete::TTreeOperation_Delete;
    ~TTreeOperation_Move() override;
    uint8_t GetKind() const override { return okMove; }
    TCustomNodeArray GetNodes() const override { return Sources; }
    void Redo() override;
    void Undo() override;

    // Moves Sources to Target (absent: the root) with Mode; a node the tree refuses (into its
    // own subtree) is skipped. Pushes and answers true when one moved. A failure half-way puts
    // back what moved and raises again.
    bool Execute(const TCustomNodeArray& ASources, TCustomNode* ATarget, TNodeAttachMode AMode);

    std::function<void(TTreeOperation_Move* Sender)> OnBeforeMove;
    // After every move of nodes (done, undone, redone, rolled back).
    std::function<void(TTreeOperation_Move* Sender)> OnAfterMove;
    int32_t MoveFlags = 0;
    TCustomNodeArray Sources;
    TCustomNode* Target = nullptr;
    TNodeAttachMode Mode = amNoWhere;

protected:
    bool PerformMove();
    void MoveBack();
    std::vector<TreeNodeOperationRec> FPlaces;
};

// Moves Node to Target with Mode in its tree and tells the view; false when the tree refused.
bool MoveTreeNode(TCustomTree* Tree, TCustomNode* Node, TCustomNode* Target, TNodeAttachMode Mode, ITreeOperationView* View);
