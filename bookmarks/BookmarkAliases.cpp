// Alias binding: an alias names its bookmark by the bookmark's Id in a file and is turned back
// into an object link after every load or copy.

#include "bookmarks/BookmarkTrees.h"

#include <unordered_map>

void TAliasReferenceCountManager::AddReference(TBookmarkAliasNode* Alias)
{
    TBookmarkItemNode* Item = Alias ? Alias->Target() : nullptr;
    if (!Item)
        return;
    // Keyed by the bookmark: its first alias takes a fresh id, every further one shares it.
    if (!Item->FReferenced) {
        int32_t Id = std::max(FHandedOut.FirstClear(), 1);
        while (FHandedOut.GetBit(Id))
            ++Id;
        FHandedOut.SetBit(Id, true);
        FIds.SetSorted(true);
        FIds.Add(Id);
        Item->Id = Id;
        Item->FReferenced = true;
    }
    Alias->TargetId = Item->Id;
}

void TAliasReferenceCountManager::Reset()
{
    FIds.Clear();
    FHandedOut.Clear();
}

TBookmarkAliasNodeArray FindAliases(TBookmarkMenuTree* Tree, int32_t Id)
{
    TBookmarkAliasNodeArray Result;
    for (TBaseBookmarkNode* N = Tree->GetFirstNode(); N; N = Tree->GetNextNode(N))
        if (auto* A = dynamic_cast<TBookmarkAliasNode*>(N); A && A->TargetId == Id)
            Result.push_back(A);
    return Result;
}

void TBookmarkMenuTree::BindAliases()
{
    FReferences.Reset();
    std::unordered_map<int32_t, TBookmarkItemNode*> ById;
    std::vector<TBookmarkItemNode*> Items;
    std::vector<TBookmarkAliasNode*> Aliases;
    for (TBaseBookmarkNode* N = GetFirstNode(); N; N = GetNextNode(N)) {
        if (auto* I = dynamic_cast<TBookmarkItemNode*>(N)) {
            I->FReferenced = false;
            Items.push_back(I);
            if (I->Id != 0)
                ById.emplace(I->Id, I);  // the first in pre-order wins
        } else if (auto* A = dynamic_cast<TBookmarkAliasNode*>(N)) {
            Aliases.push_back(A);
        }
    }
    std::vector<TBookmarkAliasNode*> Orphans;
    for (TBookmarkAliasNode* A : Aliases) {
        const auto It = ById.find(A->TargetId);
        if (It == ById.end()) {
            A->Bind(nullptr);
            Orphans.push_back(A);
            continue;
        }
        A->Bind(It->second);
        FReferences.AddReference(A);
    }
    for (TBookmarkItemNode* I : Items)
        if (!I->FReferenced)
            I->Id = 0;
    for (TBookmarkAliasNode* A : Orphans)
        DeleteNode(A);
}

void TBookmarkMenuTree::UpdateSubstance()
{
    std::unordered_map<int32_t, TBookmarkItemNode*> ById;
    std::vector<TBookmarkAliasNode*> Aliases;
    for (TBaseBookmarkNode* N = GetFirstNode(); N; N = GetNextNode(N)) {
        if (auto* I = dynamic_cast<TBookmarkItemNode*>(N)) {
            if (I->Id >= 0)
                ById.emplace(I->Id, I);
        } else if (auto* A = dynamic_cast<TBookmarkAliasNode*>(N)) {
            Aliases.push_back(A);
        }
    }
    for (TBookmarkAliasNode* A : Aliases) {
        const auto It = ById.find(A->TargetId);
        // A bookmark outside this tree leaves the alias unbound; its item shows disabled.
        A->Bind(It == ById.end() ? nullptr : It->second);
    }
}

void TBookmarkMenuTree::EnsureAliasIds()
{
    // Before a save: every bound alias names its bookmark by an id of the manager, and no other
    // bookmark carries an id (a pasted copy keeps the id of its original), so the file binds
    // each alias to its own bookmark again.
    for (TBaseBookmarkNode* N = GetFirstNode(); N; N = GetNextNode(N))
        if (auto* A = dynamic_cast<TBookmarkAliasNode*>(N); A && A->Target())
            FReferences.AddReference(A);
    for (TBaseBookmarkNode* N = GetFirstNode(); N; N = GetNextNode(N))
        if (auto* I = dynamic_cast<TBookmarkItemNode*>(N); I && !I->FReferenced && I->Id > 0)
            I->Id = 0;
}
