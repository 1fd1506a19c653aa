/*
 * Implements the undoable changes of a bookmark tree: marking special folders, adding, deleting
 * and editing nodes, plus hooks for the generic copy and move. The Execute methods call Push only
 * once the change has been carried through; a refused or cancelled dialog returns false before
 * that. Undo and Redo work from what the operation kept, such as detached nodes, old folder marks
 * or a saved node state. Delete contains a special-folder operation, so marks on folders that go
 * are moved to the root and come back on undo. The view may be null and is told of changes when
 * present.
 */
#include "bookmarks/editor/BookmarkOperations.h"

#include "RUV/RuvClasses.h"

#include <QScopeGuard>
#include <unordered_map>
#include <unordered_set>

namespace {

TBookmarkMenuTree* BookmarkTreeOf(const TTreeOperation* Op)
{
    return static_cast<TBookmarkMenuTree*>(Op->GetTree());
}

// Every bound alias of the tree by the bookmark it stands for, in tree order.
std::unordered_map<const TBookmarkItemNode*, std::vector<TBookmarkAliasNode*>> AliasesByItem(TBookmarkMenuTree* Tree)
{
    std::unordered_map<const TBookmarkItemNode*, std::vector<TBookmarkAliasNode*>> Map;
    for (TBaseBookmarkNode* N = Tree->GetFirstNode(); N; N = Tree->GetNextNode(N))
        if (auto* A = dynamic_cast<TBookmarkAliasNode*>(N); A && A->Target())
            Map[A->Target()].push_back(A);
    return Map;
}

// The bookmarks in Node's subtree (Node included).
std::vector<TBookmarkItemNode*> ItemsIn(TCustomNode* Node)
{
    std::vector<TBookmarkItemNode*> Items;
    TCustomNodeArray Subtree;
    Node->CollectSubtree(Subtree, true);
    for (TCustomNode* N : Subtree)
        if (auto* I = dynamic_cast<TBookmarkItemNode*>(N))
            Items.push_back(I);
    return Items;
}

// A node lies in itself, so a special folder that is deleted directly counts just like one deeper
// in a deleted subtree.
bool LiesIn(const TCustomNode* Node, const TCustomNode* Ancestor)
{
    for (const TCustomNode* N = Node; N; N = N->Parent())
        if (N == Ancestor)
            return true;
    return false;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Node state

QByteArray SaveBookmarkNodeState(const TBaseBookmarkNode* Node)
{
    // LoadBookmarkNodeState reads the parts back in exactly this order. Each list is preceded by
    // its length, as nothing else marks its end, and FileId is written for bookmarks only; a state
    // must therefore be loaded into a node of the kind it was saved from.
    TMemoryStream S;
    Node->SaveToStream(&S);
    Node->WriteFullPayload(&S);
    for (const QStringList* Kept : {&Node->ForeignInfo, &Node->ForeignElements}) {
        StreamWriteInteger(&S, int32_t(Kept->size()));
        for (const QString& Markup : *Kept)
            StreamWriteWideString(&S, Markup);
    }
    StreamWriteWideString(&S, Node->ForeignAttributes);
    if (const auto* I = dynamic_cast<const TBookmarkItemNode*>(Node))
        StreamWriteWideString(&S, I->FileId);
    return S.Bytes();
}

void LoadBookmarkNodeState(TBaseBookmarkNode* Node, const QByteArray& State)
{
    TMemoryStream S;
    S.WriteBuffer(State.constData(), int32_t(State.size()));
    S.SetPosition(0);
    auto* Folder = dynamic_cast<TBookmarkFolderNode*>(Node);
    // Taken before the streams are read into the node and put back at the end, so undoing an edit
    // does not open or close the folder.
    const bool Expanded = Folder && Folder->Expanded;
    Node->LoadFromStream(&S);
    Node->ReadFullPayload(&S);
    for (QStringList* Kept : {&Node->ForeignInfo, &Node->ForeignElements}) {
        const int32_t N = StreamReadInteger(&S);
        QStringList Markup;
        for (int32_t K = 0; K < N; ++K)
            Markup << StreamReadWideString(&S);
        *Kept = Markup;
    }
    Node->ForeignAttributes = StreamReadWideString(&S);
    if (auto* I = dynamic_cast<TBookmarkItemNode*>(Node))
        I->FileId = StreamReadWideString(&S);
    if (Folder)
        Folder->Expanded = Expanded;
}

// ---------------------------------------------------------------------------------------------
// Special folders

bool TBookmarkOperation_SpecialFolder::Execute(TBookmarkRootNode* ARoot, TBookmarkFolderNode* MenuFolder,
                                               TBookmarkFolderNode* ToolbarFolder)
{
    // The folder asked for, absent meaning the root; a value that is the current one stays
    // exactly as it is, so a file without the other mark does not get one.
    const auto Asked = [ARoot](int Kind, TBookmarkFolderNode* Folder) {
        TBookmarkFolderNode* Current = ARoot->GetSpecialFolder(Kind);
        return Folder == Current ? Current : (Folder ? Folder : ARoot);
    };
    // Kind 1 is passed through with its present value. If all three end up the same, SetAll
    // returns false and no undo step is pushed.
    if (!SetAll(ARoot, {Asked(0, MenuFolder), ARoot->GetSpecialFolder(1), Asked(2, ToolbarFolder)}))
        return false;
    Push();
    return true;
}

bool TBookmarkOperation_SpecialFolder::SetAll(TBookmarkRootNode* ARoot, const std::array<TBookmarkFolderNode*, 3>& Folders)
{
    Root = ARoot;
    for (int K = 0; K < 3; ++K)
        OldFolders[size_t(K)] = Root->GetSpecialFolder(K);
    if (OldFolders == Folders)
        return false;
    for (int K = 0; K < 3; ++K)
        Root->RestoreSpecialFolder(K, Folders[size_t(K)]);
    return true;
}

// Exchanges the present marks with OldFolders, so the same code serves both directions: if the
// toolbar mark went from one folder to another, the first call restores the old one and keeps the
// new, and the next call does the reverse.
void TBookmarkOperation_SpecialFolder::Swap()
{
    // Undo and redo put back exactly what was there, none included: the root standing in for
    // an absent mark would be written into the file as a mark of its own.
    std::array<TBookmarkFolderNode*, 3> Now{};
    for (int K = 0; K < 3; ++K)
        Now[size_t(K)] = Root->GetSpecialFolder(K);
    for (int K = 0; K < 3; ++K)
        Root->RestoreSpecialFolder(K, OldFolders[size_t(K)]);
    OldFolders = Now;
    if (ITreeOperationView* View = GetView())
        for (TBookmarkFolderNode* F : Now)
            if (F && F != Root)
                View->NodeChanged(F);
}

// ---------------------------------------------------------------------------------------------
// Add

TNodeAttachMode TBookmarkOperation_Add::PlacementMode(const TBaseBookmarkNode* Target)
{
    // The new node goes where it will be visible: a collapsed folder gets it as the next sibling,
    // since a child would be hidden. With no target or the root there is no sibling place, so it
    // becomes the first child.
    if (!Target || Target->IsRoot())
        return amAddChildFirst;
    const auto* Folder = dynamic_cast<const TBookmarkFolderNode*>(Target);
    return Folder && Folder->Expanded ? amAddChildFirst : amInsertAfter;
}

TBaseBookmarkNode* TBookmarkOperation_Add::Perform()
{
    TBookmarkMenuTree* Tree = BookmarkTreeOf(this);
    TBaseBookmarkNode* Node = Tree->AddNode(Target ? Target : Tree->GetRootNode(), Mode, NodeKind);
    if (!Node)
        return nullptr;
    AddedNodes.push_back(Node);
    if (ITreeOperationView* View = GetView())
        View->NodeInserted(Node);
    return Node;
}

TBaseBookmarkNode* TBookmarkOperation_Add::AddAt(TBaseBookmarkNode* ATarget, TNodeAttachMode AMode, int Kind)
{
    // The list starts empty so that Undo takes out only the node of this run; the arguments are
    // kept in members for Perform.
    AddedNodes.clear();
    Target = ATarget;
    Mode = AMode;
    NodeKind = Kind;
    return Perform();
}

TBookmarkItemNode* TBookmarkOperation_Add::AddToFolder(TBookmarkFolderNode* Folder)
{
    // Always inside the folder, even when the editor shows it collapsed: that is where the user
    // asked new bookmarks to go.
    return static_cast<TBookmarkItemNode*>(AddAt(Folder, amAddChildFirst, ntItem));
}

bool TBookmarkOperation_Add::ExecuteAtFocus(TBaseBookmarkNode* ATarget, int Kind, const TBookmarkItemDialog& Dialog)
{
    TBaseBookmarkNode* Node = AddAt(ATarget, PlacementMode(ATarget), Kind);
    if (!Node)
        return false;
    ITreeOperationView* View = GetView();
    if (View) {
        View->ClearSelection();
        View->FocusNode(Node);
        View->SelectNode(Node);
    }
    // Turns true only by the dialog's answer or its absence, so the guard also removes the node
    // when the dialog throws. The guard must therefore be set up before the dialog is called.
    bool Kept = false;
    // Whatever the dialog does, a node that is not kept leaves the tree again.
    const auto Drop = qScopeGuard([&] {
        if (Kept)
            return;
        // Taken out (the view told), then freed with the holder.
        TDetachedNodes Gone;
        Gone.Detach(GetTree(), {Node}, View);
        AddedNodes.clear();
        if (View) {
            View->ClearSelection();
            View->FocusNode(ATarget);
            if (ATarget)
                View->SelectNode(ATarget);
        }
    });
    Kept = !Dialog || Dialog(Node);
    if (!Kept)
        return false;
    Push();
    return true;
}

void TBookmarkOperation_Add::Undo()
{
    // The nodes are held in FDetached, from which Redo puts them back. A copy is sorted, leaving
    // AddedNodes in its own order.
    TCustomNodeArray Nodes = AddedNodes;
    SortTreeOrder(GetTree(), Nodes);
    FDetached.Detach(GetTree(), Nodes, GetView());
}

void TBookmarkOperation_Add::Redo()
{
    FDetached.Reattach(GetTree(), GetView());
}

// ---------------------------------------------------------------------------------------------
// Delete

TBookmarkOperation_Delete::~TBookmarkOperation_Delete() = default;

// Lists the bookmarks whose deletion would take along aliases standing outside the selection. Set
// first receives every node under the top-most selected ones, so an alias already going is passed
// over. A bookmark with 3 aliases, one of them selected, gives one row with the count 3, not 2:
// the row shows all its aliases.
std::vector<TDelItemRow> TBookmarkOperation_Delete::ConfirmRows(TBookmarkMenuTree* Tree, const TCustomNodeArray& Selected)
{
    const TCustomNodeArray Top = TopMostNodes(Selected);
    std::unordered_set<const TCustomNode*> Set;
    std::vector<TBookmarkItemNode*> Items;
    for (TCustomNode* N : Top) {
        TCustomNodeArray Subtree;
        N->CollectSubtree(Subtree, true);
        for (TCustomNode* S : Subtree) {
            Set.insert(S);
            if (auto* I = dynamic_cast<TBookmarkItemNode*>(S))
                Items.push_back(I);
        }
    }
    const auto Aliases = AliasesByItem(Tree);
    std::vector<TDelItemRow> Rows;
    for (TBookmarkItemNode* I : Items) {
        const auto It = Aliases.find(I);
        if (It == Aliases.end())
            continue;
        bool Listed = false;
        for (TBookmarkAliasNode* A : It->second) {
            if (!Set.insert(A).second)
                continue;
            if (!Listed) {
                Rows.push_back({I->GetCaption(), I->Href, int(It->second.size())});
                Listed = true;
            }
        }
    }
    return Rows;
}

bool TBookmarkOperation_Delete::Execute(TBookmarkRootNode* ARoot, const TCustomNodeArray& Selected, const TDeleteConfirm& Confirm)
{
    if (Selected.empty())
        return false;
    const std::vector<TDelItemRow> Rows = ConfirmRows(BookmarkTreeOf(this), Selected);
    // An absent Confirm counts as consent. Nothing has been changed yet, so a refusal needs no
    // cleanup.
    if (!Rows.empty() && Confirm && !Confirm(Rows))
        return false;
    Root = ARoot;
    FSelected = TopMostNodes(Selected);
    Perform();
    Push();
    return true;
}

// Runs for the first deletion and for each Redo, working out aliases, marks and the node set
// afresh from FSelected. That list holds plain pointers, so Redo relies on the same nodes being
// back in the tree.
void TBookmarkOperation_Delete::Perform()
{
    TBookmarkMenuTree* Tree = BookmarkTreeOf(this);
    const auto Aliases = AliasesByItem(Tree);
    std::unordered_set<const TCustomNode*> InSet;
    TCustomNodeArray Nodes;
    const auto Add = [&](TCustomNode* N) {
        if (InSet.insert(N).second)
            Nodes.push_back(N);
    };
    std::array<bool, 3> Noted{};
    for (TCustomNode* N : FSelected) {
        Add(N);
        for (TBookmarkItemNode* I : ItemsIn(N))
            if (const auto It = Aliases.find(I); It != Aliases.end())
                for (TBookmarkAliasNode* A : It->second)
                    Add(A);
        // Notes each kind whose marked folder is about to go, either N itself or something below
        // it. A mark on the root is passed over, since the root is where a reset would put it
        // anyway.
        for (int K = 0; K < 3; ++K)
            if (TBookmarkFolderNode* F = Root->GetSpecialFolder(K); F && F != Root && LiesIn(F, N))
                Noted[size_t(K)] = true;
    }
    // An alias inside a node that goes goes with it: it is taken out on its own only when it
    // stands elsewhere, so the set holds each subtree once.
    TCustomNodeArray Kept;
    // Walks up from each node and drops it if an ancestor is in the set. Take a selected folder
    // holding a bookmark with two aliases, one in the folder and one at the top level: Nodes is
    // the folder and both aliases, Kept the folder and the outer alias.
    for (TCustomNode* N : Nodes) {
        bool Inside = false;
        for (const TCustomNode* P = N->Parent(); P && !Inside; P = P->Parent())
            Inside = InSet.count(P) != 0;
        if (!Inside)
            Kept.push_back(N);
    }
    SortTreeOrder(Tree, Kept);

    FolderReset.reset();
    if (Noted[0] || Noted[1] || Noted[2]) {
        // Not pushed on its own, as it is a part of this deletion; it gets the tree and the view
        // by hand. Noted kinds go to the root and the others keep their present value: with only
        // kind 2 noted, Folders is the present 0, the present 1 and Root.
        auto Reset = std::make_unique<TBookmarkOperation_SpecialFolder>(nullptr);
        Reset->SetContext(Tree, GetView());
        std::array<TBookmarkFolderNode*, 3> Folders{};
        for (int K = 0; K < 3; ++K)
            Folders[size_t(K)] = Noted[size_t(K)] ? Root : Root->GetSpecialFolder(K);
        if (Reset->SetAll(Root, Folders))
            FolderReset = std::move(Reset);
    }
    // The marks are moved away before the nodes leave. If the removal throws, they are put back,
    // so a failed deletion does not leave them reset.
    try {
        TTreeOperation_Delete::Perform(Kept);
    } catch (...) {
        if (FolderReset) {
            FolderReset->Undo();
            FolderReset.reset();
        }
        throw;
    }
}

void TBookmarkOperation_Delete::Undo()
{
    // Reverse order of Perform: the folders have to be in the tree again before the marks can
    // point at them.
    TTreeOperation_Delete::Undo();
    if (FolderReset) {
        FolderReset->Undo();
        FolderReset.reset();
    }
}

void TBookmarkOperation_Delete::Redo()
{
    Perform();
}

// ---------------------------------------------------------------------------------------------
// Edit

TBaseBookmarkNode* TBookmarkOperation_Edit::EditTarget(TBaseBookmarkNode* Node)
{
    // The bookmark behind an alias is edited, not the alias; an unbound one gives null, which
    // makes ExecuteDialog return false.
    if (auto* A = dynamic_cast<TBookmarkAliasNode*>(Node))
        return A->Target();
    return Node;
}

void TBookmarkOperation_Edit::RecordAndPush(TBaseBookmarkNode* ANode)
{
    Record(EditTarget(ANode));
    Push();
}

bool TBookmarkOperation_Edit::ExecuteDialog(TBaseBookmarkNode* ANode, const TBookmarkItemDialog& Dialog)
{
    TBaseBookmarkNode* Target = EditTarget(ANode);
    if (!Target)
        return false;
    // Recorded before the dialog runs, since the dialog may write straight into the node. The
    // saved state also serves the guard, which loads it back when the dialog is cancelled or
    // throws.
    Record(Target);
    bool Ok = false;
    const auto Restore = qScopeGuard([&] {
        if (!Ok)
            LoadState(Target, SavedState);
    });
    Ok = !Dialog || Dialog(Target);
    if (!Ok)
        return false;
    if (ITreeOperationView* View = GetView())
        View->NodeChanged(Target);
    Push();
    return true;
}

QByteArray TBookmarkOperation_Edit::SaveState(const TCustomNode* ANode) const
{
    return SaveBookmarkNodeState(static_cast<const TBaseBookmarkNode*>(ANode));
}

void TBookmarkOperation_Edit::LoadState(TCustomNode* ANode, const QByteArray& State) const
{
    LoadBookmarkNodeState(static_cast<TBaseBookmarkNode*>(ANode), State);
}

// ---------------------------------------------------------------------------------------------
// Copy and move hooks

void PrepareBookmarkCopy(TTreeOperation_Copy& Op)
{
    Op.OnCopied = [](TTreeOperation_Copy* Sender) {
        // Copied bookmarks give up their ids at every depth, because aliases are looked up by id
        // and a copy must not share one with its original. All ids are cleared before
        // UpdateSubstance runs once for the tree.
        for (TCustomNode* C : Sender->Copies)
            for (TBookmarkItemNode* I : ItemsIn(C))
                I->Id = -1;
        BookmarkTreeOf(Sender)->UpdateSubstance();
    };
}

void PrepareBookmarkMove(TTreeOperation_Move& Op, TBookmarkRootNode* Root)
{
    // A special folder that moves stays special: the tree takes a node that leaves its list for
    // one that leaves the tree, so the folders are put back once the nodes are in place.
    auto Held = std::make_shared<std::array<TBookmarkFolderNode*, 3>>();
    Op.OnBeforeMove = [Root, Held](TTreeOperation_Move* Sender) {
        Sender->MoveFlags = Root->BeforeMove(Sender->Sources);
        for (int K = 0; K < 3; ++K)
            (*Held)[size_t(K)] = Root->GetSpecialFolder(K);
    };
    Op.OnAfterMove = [Root, Held](TTreeOperation_Move*) {
        // A kind that had no mark before the move is left alone.
        for (int K = 0; K < 3; ++K)
            if ((*Held)[size_t(K)])
                Root->SetSpecialFolderSilently(K, (*Held)[size_t(K)]);
    };
}
