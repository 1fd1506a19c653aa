// Copying and moving subtrees, within one tree and between trees.

#include "Common/Trees.h"

#include "RUV/RuvClasses.h"

#include <QScopedValueRollback>

namespace {

// The tree a node belongs to.
TCustomTree* TreeOfNode(const TCustomNode* Node)
{
    Assert(Node != nullptr, QStringLiteral("Node must not be nil."));
    return Node->Tree();
}

bool ValidMode(TNodeAttachMode Mode)
{
    return Mode >= amInsertBefore && Mode <= amAddChildLast;
}

}  // namespace

TCustomNode* TCustomTree::CopyTo(TCustomNode* Source, TCustomNode* Target, TNodeAttachMode Mode, bool ChildrenOnly)
{
    // A mode outside 1-4 has no placement: nothing is copied.
    if (!Source || !ValidMode(Mode))
        return nullptr;
    if (Source->IsRoot())
        ChildrenOnly = true;
    TCustomTree* DestTree;
    if (!Target) {
        DestTree = this;
        Target = FRoot.get();
        Mode = amAddChildFirst;
    } else {
        DestTree = TreeOfNode(Target);
        if (!DestTree)
            return nullptr;
        if (Target == DestTree->Root()) {
            if (Mode == amInsertBefore)
                Mode = amAddChildFirst;
            else if (Mode == amInsertAfter)
                Mode = amAddChildLast;
        }
    }

    // All items travel as node records through one memory stream, so the destination rebuilds
    // every copy with its own factory.
    const TCustomNodeArray Items = ChildrenOnly ? (Source->ChildList() ? Source->ChildList()->ToArray() : TCustomNodeArray())
                                                : TCustomNodeArray{Source};
    TMemoryStream Stream;
    for (TCustomNode* Item : Items)
        WriteNode(&Stream, Item);
    TCustomNodeList Sources;
    Source->CollectSubtree(&Sources, !ChildrenOnly);
    TCustomNodeArray CopiesArray;
    Stream.SetPosition(0);

    TCustomNode* Result = nullptr;
    // Each copy after the first goes right after the previous one when the mode would
    // otherwise reverse them (after the target, first child), so the copies keep their order.
    TCustomNode* Anchor = nullptr;
    for (TCustomNode* Item : Items) {
        DestTree->CurrentClassID = StreamReadInteger(&Stream);
        const bool Allow = DoAllowCopy(Item, Target, Mode);
        TCustomNode* Copy = Anchor ? DestTree->InsertNode(Anchor, amInsertAfter, nullptr)
                                   : DestTree->InsertNode(Target, Mode, nullptr);
        if (!Copy)
            break;
        {
            const QScopedValueRollback<bool> Reading(DestTree->FReadingCopies, true);
            DestTree->ReadNode(&Stream, Copy);
        }
        // A sorted list placed the copy before its payload was read: put it where its key goes.
        if (TCustomNodeList* L = Copy->Parent()->ChildList(); L->Sorted() && L->Count() > 1) {
            L->Extract(Copy);
            L->Add(Copy);
            DestTree->FCacheDirty = true;
        }
        if (!Allow) {
            DeleteNode(Copy);
            DestTree->FCacheDirty = true;
            Result = nullptr;
            continue;
        }
        TCustomNodeArray Subtree;
        Copy->CollectSubtree(Subtree, true);
        CopiesArray.insert(CopiesArray.end(), Subtree.begin(), Subtree.end());
        Changed(Copy, ckCopied);
        DoNodeCopied(Item, Copy);
        Result = Copy;
        if (Mode == amInsertAfter || Mode == amAddChildFirst)
            Anchor = Copy;
    }
    TCustomNodeList Copies;
    Copies.SetItemsSilently(std::move(CopiesArray));
    DoNodesCopied(&Sources, &Copies);
    if (DestTree != this)
        DestTree->DoNodesCopiedIn(&Sources, &Copies);
    return ChildrenOnly ? Target : Result;
}

TCustomNode* TCustomTree::CopyChildrenToTree(TCustomNode* Node, TCustomTree* DestTree)
{
    return CopyTo(Node, DestTree->Root(), amAddChildLast, true);
}

TCustomNode* TCustomTree::CopyAllToTree(TCustomTree* DestTree)
{
    return CopyChildrenToTree(FRoot.get(), DestTree);
}

TMoveResult TCustomTree::CanMove(TCustomNode* Source, TCustomNode* Target, TNodeAttachMode Mode)
{
    if (!Source)
        return mrNoSource;
    const TMoveResult R = Source->IsRoot() ? mrRootSource : mrDone;
    if (!Target)
        Target = FRoot.get();
    if (Source == Target)
        return mrNoChange;
    if (!ValidMode(Mode))
        return mrNoMode;
    if (Mode == amAddChildFirst || Mode == amAddChildLast) {
        if (!Target->CanHaveChildren())
            return mrLeafTarget;
        if (Target == Source->Parent()) {
            const TCustomNodeList* L = Target->ChildList();
            if (Mode == amAddChildFirst && L->List().front() == Source)
                return mrNoChange;
            if (Mode == amAddChildLast && L->List().back() == Source)
                return mrNoChange;
        }
    }
    if (HasAncestor(Target, Source))
        return mrTargetInside;
    if (Source->Parent() && Target->Parent() && Source->Parent() == Target->Parent()) {
        const TCustomNodeList* L = Source->Parent()->ChildList();
        const int S = L->IndexOfNode(Source);
        const int T = L->IndexOfNode(Target);
        if (Mode == amInsertBefore && S + 1 == T)
            return mrNoChange;
        if (Mode == amInsertAfter && S == T + 1)
            return mrNoChange;
    }
    return R;
}

TMoveResult TCustomTree::MoveToTree(TCustomNode* Source, TCustomTree* DestTree, TNodeAttachMode Mode, bool ChildrenOnly)
{
    return MoveTo(Source, DestTree->Root(), Mode, ChildrenOnly);
}

TMoveResult TCustomTree::MoveTo(TCustomNode* Source, TCustomNode* Target, TNodeAttachMode Mode, bool ChildrenOnly)
{
    if (!Target)
        Target = FRoot.get();
    const TMoveResult R = CanMove(Source, Target, Mode);
    if (R != mrDone)
        return R;
    TCustomTree* DestTree = Target->Tree();
    if (!DestTree)
        return mrNoChange;  // a detached target belongs to no tree

    TCustomNodeArray Items;
    TCustomNode* OldParent;
    if (ChildrenOnly) {
        if (Source->ChildCount() == 0)
            return mrNothingToMove;
        Items = Source->ChildList()->ToArray();
        OldParent = Source;
    } else {
        Items = {Source};
        OldParent = Source->Parent();
    }
    TCustomNodeList* OldList = OldParent->ChildList();

    // Placement, computed once before anything moves.
    TNodeAttachMode Place = Mode;
    if (Target == DestTree->Root()) {
        if (Place == amInsertBefore)
            Place = amAddChildFirst;
        else if (Place == amInsertAfter)
            Place = amAddChildLast;
    }
    TCustomNode* NewParent = (Place == amInsertBefore || Place == amInsertAfter) ? Target->Parent() : Target;
    TCustomNodeList* NewList = DestTree->ChildListFor(NewParent);
    int Index = 0;
    if (Place == amInsertBefore || Place == amInsertAfter)
        Index = NewList->IndexOfNode(Target) + (Place == amInsertAfter ? 1 : 0);
    else if (Place == amAddChildLast)
        Index = NewList->Count();
    // A sorted destination places by its order, never at an explicit index.
    const bool SortedDest = NewList->Sorted();

    // Removals from the old list must not look like deletions; OnDeletion is given back on every
    // way out.
    struct TRestoreDeletion {
        TCustomTree* Tree;
        std::function<void(TCustomTree*, TCustomNode*)> Saved;
        ~TRestoreDeletion() { Tree->OnDeletion = std::move(Saved); }
    } RestoreDeletion{this, std::move(OnDeletion)};
    OnDeletion = nullptr;

    // The items are taken last first and each is placed at the same index, so they keep their
    // order. Each leaves its old list before the handlers run, so that they always meet a whole
    // tree (no empty slot, no stale cache).
    for (size_t K = Items.size(); K-- > 0;) {
        TCustomNode* Item = Items[K];
        if (!DoAllowMove(Item, Target, Mode))
            continue;
        const int OldIndex = OldList->Remove(Item);  // reported to NodeListNotify as deleted
        if (OldList == NewList && OldIndex >= 0 && OldIndex < Index)
            --Index;
        Item->FParent = NewParent;
        if (DestTree != this) {
            // The subtree now reports to the destination and follows its order.
            TCustomNodeArray Subtree;
            Item->CollectSubtree(Subtree, true);
            for (TCustomNode* N : Subtree) {
                ForgetPending(N);
                if (TCustomNodeList* L = N->ChildList()) {
                    L->NotifyTree = DestTree;
                    L->SetNodeCompare(DestTree->FSortCompare, DestTree->FSortDescending, DestTree->FSortKey);
                }
            }
        }
        if (SortedDest)
            NewList->Add(Item);
        else
            NewList->Insert(Place == amAddChildFirst ? 0 : Index, Item);
        FCacheDirty = true;
        DestTree->FCacheDirty = true;
        DoNodeMoved(Item);
        // Reported at once, without dropping a change held back by an update block.
        const bool SavedChange = FPendingChange;
        TCustomNode* SavedNode = FPendingNode;
        const TTreeChangeKind SavedKind = FPendingKind;
        DoChange(Item, ckMoved);
        FPendingChange = SavedChange;
        FPendingNode = SavedNode;
        FPendingKind = SavedKind;
    }
    return mrDone;
}
