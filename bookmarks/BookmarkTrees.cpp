/*
 * Implements the bookmark tree: its node types, the root's three special folders, aliases that
 * stand for items, and the tree that creates and streams them. An alias and its item point at each
 * other, and both destructors undo that link, so either may go first. The root holds plain
 * pointers to its special folders; deletion and clearing turn them back to the root. Edits reach
 * the special-folder events in two steps: BeforeMove records where nodes come from, then
 * ApplyOperation adds where they are and raises the events. Assign methods copy their own fields
 * and pass the source on to the base class.
 */
#include "bookmarks/BookmarkTrees.h"

#include "RUV/RuvClasses.h"
#include "RUV/RuvDateTime.h"

#include <QScopedValueRollback>

WLX_DEFINE_NODE_CLASS(TBaseBookmarkNode, TBaseMenuNode)
WLX_DEFINE_NODE_CLASS(TBaseBookmarkNode2, TBaseBookmarkNode)
WLX_DEFINE_NODE_CLASS(TBookmarkFolderNode, TBaseBookmarkNode2)
WLX_DEFINE_NODE_CLASS(TBookmarkRootNode, TBookmarkFolderNode)
WLX_DEFINE_NODE_CLASS(TBookmarkItemNode, TBaseBookmarkNode2)
WLX_DEFINE_NODE_CLASS(TBookmarkAliasNode, TBaseBookmarkNode)
WLX_DEFINE_NODE_CLASS(TBookmarkSeparatorNode, TBaseBookmarkNode)
WLX_DEFINE_TREE_CLASS(TBookmarkMenuTree, TBaseMenuTree)

namespace {

const QString SNewFolder = QStringLiteral("新しいフォルダ");
const QString SNewItem = QStringLiteral("新しい項目");
const QString SNewBookmark = QStringLiteral("新規ブックマーク");
const QString SUnknownClass = QStringLiteral("未知のクラス");
const QString SBadIcon = QStringLiteral("アイコンの形式が正しくありません");

// The constant exists for its initializer, which registers the node classes during static
// initialization, before a tree in this program is normally built.
const bool BookmarkClassesRegistered = [] {
    RegisterNodeClass<TBookmarkMenuTree, TBookmarkSeparatorNode>();
    RegisterNodeClass<TBookmarkMenuTree, TBookmarkFolderNode>();
    RegisterNodeClass<TBookmarkMenuTree, TBookmarkItemNode>();
    RegisterNodeClass<TBookmarkMenuTree, TBookmarkAliasNode>();
    return true;
}();

// Reads four bytes, lowest first, so 16 00 00 00 in hex gives 22. The caller must ensure At + 3
// lies inside B. The uint8_t casts keep bytes of 80 hex and above from being sign-extended over
// the higher ones.
uint32_t ReadU32(const QByteArray& B, qsizetype At)
{
    return uint32_t(uint8_t(B[At])) | uint32_t(uint8_t(B[At + 1])) << 8 | uint32_t(uint8_t(B[At + 2])) << 16 |
           uint32_t(uint8_t(B[At + 3])) << 24;
}

// A node lies inside Folder when Folder is one of its ancestors (never the node itself).
bool LiesInside(const TCustomNode* Node, const TCustomNode* Folder)
{
    if (!Folder || !Node)
        return false;
    for (const TCustomNode* P = Node->Parent(); P; P = P->Parent())
        if (P == Folder)
            return true;
    return false;
}

}  // namespace

void TBookmarkIcon::LoadFromBytes(const QByteArray& Bytes)
{
    // ICONDIR: reserved 0, type 1 (icon) or 2 (cursor), count; then 16-byte entries whose image
    // data must lie inside the file.
    auto U16 = [&](qsizetype At) { return uint16_t(uint8_t(Bytes[At]) | uint8_t(Bytes[At + 1]) << 8); };
    if (Bytes.size() < 6 || U16(0) != 0 || (U16(2) != 1 && U16(2) != 2) || U16(4) == 0)
        throw EBookmarkIcon(SBadIcon);
    const qsizetype Count = U16(4);
    // With one entry the directory ends at 6 + 16 = 22, so an image of 40 bytes at offset 22 needs
    // a file of at least 62 bytes.
    const qsizetype DirEnd = 6 + 16 * Count;
    if (DirEnd > Bytes.size())
        throw EBookmarkIcon(SBadIcon);
    for (qsizetype I = 0; I < Count; ++I) {
        // The sums are made in 64 bits because two 32-bit values from the file could wrap round in
        // 32 bits and pass the bounds check.
        const uint64_t Size = ReadU32(Bytes, 6 + 16 * I + 8);
        const uint64_t Offset = ReadU32(Bytes, 6 + 16 * I + 12);
        if (Size == 0 || Offset < uint64_t(DirEnd) || Offset + Size > uint64_t(Bytes.size()))
            throw EBookmarkIcon(SBadIcon);
    }
    // Stored after every entry has passed, so a throw leaves the earlier icon bytes as they were.
    FBytes = Bytes;
}

// ---------------------------------------------------------------------------------------------
// Nodes

TBaseBookmarkNode::TBaseBookmarkNode() : Added(LoadTime() ? *LoadTime() : Now()) {}

// While a value is set, nodes constructed on this thread take it as their Added time instead of
// calling Now(). Being thread-local, it does not affect nodes made on another thread at the same
// time.
std::optional<TDateTime>& TBaseBookmarkNode::LoadTime()
{
    thread_local std::optional<TDateTime> Time;
    return Time;
}

std::unique_ptr<TCustomNodeList> TBaseBookmarkNode::CreateChildList()
{
    return std::make_unique<TBookmarkNodeList>();
}

// Climbs to the topmost node and answers null when that is not a bookmark root, as for a node in a
// detached branch.
TBookmarkRootNode* TBaseBookmarkNode::BookmarkRoot() const
{
    const TCustomNode* N = this;
    while (N->Parent())
        N = N->Parent();
    return dynamic_cast<TBookmarkRootNode*>(const_cast<TCustomNode*>(N));
}

void TBaseBookmarkNode::Assign(const TCustomNode* Source)
{
    if (const auto* S = dynamic_cast<const TBaseBookmarkNode*>(Source)) {
        Added = S->Added;
        Desc = S->Desc;
        ForeignInfo = S->ForeignInfo;
        ForeignAttributes = S->ForeignAttributes;
        ForeignElements = S->ForeignElements;
    }
    TBaseMenuNode::Assign(Source);
}

void TBaseBookmarkNode2::Assign(const TCustomNode* Source)
{
    if (const auto* S = dynamic_cast<const TBaseBookmarkNode2*>(Source))
        NavigateLock = S->NavigateLock;
    TBaseBookmarkNode::Assign(Source);
}

TBookmarkFolderNode::TBookmarkFolderNode()
{
    SetCaption(SNewFolder);
}

void TBookmarkFolderNode::Assign(const TCustomNode* Source)
{
    if (const auto* S = dynamic_cast<const TBookmarkFolderNode*>(Source)) {
        Expanded = S->Expanded;
        FoldedText = S->FoldedText;
    }
    TBaseBookmarkNode2::Assign(Source);
}

TBookmarkRootNode::TBookmarkRootNode()
    : BookmarkName(SNewBookmark), FSpecial{{this, this, this}}, FKeywordTree(TCustomTree::New<TKeywordTree>())
{
    SetCaption(SNewBookmark);
}

TBookmarkRootNode::~TBookmarkRootNode() = default;

TBookmarkFolderNode* TBookmarkRootNode::GetSpecialFolder(int Kind) const
{
    return Kind >= 0 && Kind < 3 ? FSpecial[size_t(Kind)] : nullptr;
}

// Stores the pointer without raising OnSpecialFolderChanged, and takes null as it is; a Kind
// outside 0 to 2 is ignored.
void TBookmarkRootNode::SetSpecialFolderSilently(int Kind, TBookmarkFolderNode* Folder)
{
    if (Kind >= 0 && Kind < 3)
        FSpecial[size_t(Kind)] = Folder;
}

void TBookmarkRootNode::SetSpecialFolder(int Kind, TBookmarkFolderNode* Folder)
{
    // Null means the root here, while RestoreSpecialFolder stores null unchanged.
    RestoreSpecialFolder(Kind, Folder ? Folder : this);
}

void TBookmarkRootNode::RestoreSpecialFolder(int Kind, TBookmarkFolderNode* Folder)
{
    if (Kind < 0 || Kind > 2)
        return;
    // Setting the same folder again raises no event; the pointer is stored before the event, so a
    // handler already sees the new folder.
    if (FSpecial[size_t(Kind)] == Folder)
        return;
    FSpecial[size_t(Kind)] = Folder;
    if (OnSpecialFolderChanged)
        OnSpecialFolderChanged(this, uint8_t(Kind));
}

void TBookmarkRootNode::ClearSpecialFolders()
{
    // Null differs from the root: ShownFolder answers the root for it, but Clear and Assign treat
    // it as an unset entry.
    FSpecial = {{nullptr, nullptr, nullptr}};
    BookmarkName.clear();
    ReservedText.clear();
    SetCaption(QString());
}

void TBookmarkRootNode::Assign(const TCustomNode* Source)
{
    TBookmarkFolderNode::Assign(Source);
    const auto* S = dynamic_cast<const TBookmarkRootNode*>(Source);
    if (!S)
        return;
    ClearSpecialFolders();
    ReservedText = S->ReservedText;
    BookmarkName = S->BookmarkName;
    // Special folders map by flat pre-order index: the same place in this tree.
    TCustomNodeArray Mine, Theirs;
    // A folder found at index 4 of the source list becomes Mine[4], so this tree must already have
    // the source's shape. An index past the end of Mine, or a node there that is no folder, leaves
    // the entry null.
    CollectSubtree(Mine, false);
    S->CollectSubtree(Theirs, false);
    for (int Kind = 0; Kind < 3; ++Kind) {
        const TBookmarkFolderNode* F = S->FSpecial[size_t(Kind)];
        if (!F)
            continue;
        // The source's root maps to this root directly, without a search through the lists.
        if (F == S) {
            FSpecial[size_t(Kind)] = this;
            continue;
        }
        for (size_t I = 0; I < Theirs.size() && I < Mine.size(); ++I)
            if (Theirs[I] == F) {
                FSpecial[size_t(Kind)] = dynamic_cast<TBookmarkFolderNode*>(Mine[I]);
                break;
            }
    }
}

// Does no range check, so Kind must be 0 to 2.
const TCustomNode* TBookmarkRootNode::ShownFolder(int Kind) const
{
    return FSpecial[size_t(Kind)] ? static_cast<const TCustomNode*>(FSpecial[size_t(Kind)]) : this;
}

// Must run while the nodes still have their old parents. Bit 1 stands for special folder 0 and bit
// 4 for special folder 2; the result is handed to ApplyOperation as MoveFlags.
uint8_t TBookmarkRootNode::BeforeMove(const std::vector<TCustomNode*>& Nodes) const
{
    uint8_t Flags = 0;
    for (const TCustomNode* N : Nodes) {
        if (LiesInside(N, ShownFolder(0)))
            Flags |= 1;
        if (LiesInside(N, ShownFolder(2)))
            Flags |= 4;
    }
    return Flags;
}

void TBookmarkRootNode::ApplyOperation(uint8_t Kind, const std::vector<TCustomNode*>& Nodes, bool Undo, uint8_t MoveFlags)
{
    // A move has to report both ends. Moving a node from special folder 0 to special folder 2
    // brings 1 from BeforeMove, the loop adds 4, and the total of 5 raises the event for both.
    uint8_t Flags = Kind == 0 && !Undo ? MoveFlags : 0;
    // Kinds 2 and 3 are each other's inverse, so undoing one is handled as doing the other.
    if (Undo && (Kind == 2 || Kind == 3))
        Kind = Kind == 2 ? 3 : 2;
    for (const TCustomNode* N : Nodes) {
        if (LiesInside(N, ShownFolder(0)))
            Flags |= 1;
        if (LiesInside(N, ShownFolder(2)))
            Flags |= 4;
        // Kind 3 resets special folder 1 when the folder itself or one of its ancestors is among
        // Nodes. The test climbs through Parent, so the links above the folder must still be in
        // place.
        if (Kind == 3 && FSpecial[1] && (FSpecial[1] == N || LiesInside(FSpecial[1], N)))
            Flags |= 2;
    }
    if ((Flags & 1) && OnSpecialFolderModified)
        OnSpecialFolderModified(this, 0);
    // Null makes SetSpecialFolder choose the root and raise the change event if that differs from
    // the present folder.
    if (Flags & 2)
        SetSpecialFolder(1, nullptr);
    if ((Flags & 4) && OnSpecialFolderModified)
        OnSpecialFolderModified(this, 2);
}

TBookmarkItemNode::TBookmarkItemNode()
{
    SetCaption(SNewItem);
    // GetImageIndex works out the item's image from its state, so these stored indexes are not
    // what it answers.
    TBaseMenuNode::SetImageIndex(0, 8);
    TBaseMenuNode::SetImageIndex(2, 8);
}

TBookmarkItemNode::~TBookmarkItemNode()
{
    // Clears each pointer directly, because Bind(nullptr) would erase from FAliases while this
    // loop walks it. The aliases live on unbound and keep their TargetId.
    for (TBookmarkAliasNode* A : FAliases)
        A->FTarget = nullptr;
    // Detaches a title thread that is still running, so its OnTerminate handler cannot be called
    // for a destroyed item.
    SetTitleThread(nullptr);
}

bool IsJavaScriptURL(const QString& URL)
{
    return URL.startsWith(QStringLiteral("javascript:"), Qt::CaseInsensitive);
}

// The first match wins: a script address shows 11 even when it has an icon, an icon shows 10
// whether visited or not, and the rest show 8 once visited or 9 while Visited is 0.
int32_t TBookmarkItemNode::GetImageIndex(int) const
{
    if (IsJavaScriptURL(Href))
        return 11;
    if (HasIcon())
        return 10;
    return Visited != 0 ? 8 : 9;
}

// Creates an empty icon on the first call, so asking for it changes the node. The node keeps
// ownership of the result.
TBookmarkIcon* TBookmarkItemNode::GetIcon()
{
    if (!FIcon)
        FIcon = std::make_unique<TBookmarkIcon>();
    return FIcon.get();
}

void TBookmarkItemNode::MarkVisited()
{
    MarkVisited(Now());
}

void TBookmarkItemNode::MarkVisited(TDateTime At)
{
    ++VisitCount;
    Visited = At;
}

void TBookmarkItemNode::SetTitleThread(TThread* Thread)
{
    if (TThread* Old = FTitleThread.data(); Old && Old != Thread) {
        // The handler goes before Terminate, so the replaced thread does not report its end to it.
        // Passing the thread already held leaves it running.
        Old->OnTerminate = nullptr;
        Old->Terminate();
    }
    FTitleThread = Thread;
}

void TBookmarkItemNode::Assign(const TCustomNode* Source)
{
    if (const auto* S = dynamic_cast<const TBookmarkItemNode*>(Source)) {
        Id = S->Id;
        Modified = S->Modified;
        Visited = S->Visited;
        Href = S->Href;
        // Copies the icon's contents into an object of this node's own; a source without an icon
        // removes the one held here.
        if (S->FIcon)
            *GetIcon() = *S->FIcon;
        else
            FreeIcon();
    }
    TBaseBookmarkNode2::Assign(Source);
}

TBookmarkAliasNode::~TBookmarkAliasNode()
{
    Bind(nullptr);
}

// Keeps both sides of the link in step: the alias leaves the old item's list before it joins the
// new one. TargetId is taken from the item's Id at this moment and does not follow a later change;
// unbinding leaves it as it was.
void TBookmarkAliasNode::Bind(TBookmarkItemNode* Item)
{
    if (FTarget == Item)
        return;
    if (FTarget)
        std::erase(FTarget->FAliases, this);
    FTarget = Item;
    if (Item) {
        Item->FAliases.push_back(this);
        TargetId = Item->Id;
    }
}

// Folds every kind outside 0 to 2 into 3, so -1 and 7 both reach the target as 3.
static int AliasKind(int Kind)
{
    return Kind >= 0 && Kind <= 2 ? Kind : 3;
}

// An alias has no look of its own: while unbound it answers -1 here and an empty caption, and the
// setters drop their value.
int32_t TBookmarkAliasNode::GetImageIndex(int Kind) const
{
    return FTarget ? FTarget->GetImageIndex(AliasKind(Kind)) : -1;
}

QString TBookmarkAliasNode::GetCaption() const
{
    return FTarget ? FTarget->GetCaption() : QString();
}

void TBookmarkAliasNode::SetImageIndex(int Kind, int32_t Value)
{
    if (FTarget)
        FTarget->SetImageIndex(AliasKind(Kind), Value);
}

// Renames the bookmark itself, so the new caption shows in the item and in its other aliases too.
void TBookmarkAliasNode::SetCaption(const QString& Value)
{
    if (FTarget)
        FTarget->SetCaption(Value);
}

void TBookmarkAliasNode::Assign(const TCustomNode* Source)
{
    if (const auto* S = dynamic_cast<const TBookmarkAliasNode*>(Source)) {
        // The id is copied even when the source's bookmark lives in another tree. In that case no
        // link to the foreign item is made.
        TargetId = S->TargetId;
        XBELForm = S->XBELForm;
        // The copy stands for the same bookmark; the base copy below then goes to it unchanged.
        if (S->FTarget && S->FTarget->Tree() == Tree())
            Bind(S->FTarget);
    }
    TBaseBookmarkNode::Assign(Source);
}

TBookmarkSeparatorNode::TBookmarkSeparatorNode()
{
    SetCaption(QStringLiteral("-"));
    TBaseMenuNode::SetImageIndex(0, -1);
    TBaseMenuNode::SetImageIndex(2, -1);
}

// ---------------------------------------------------------------------------------------------
// Item data

TBookmarkItemNode* GetBookmarkItemNode(TCustomNode* Node)
{
    // Folders, separators, an unbound alias and null all give null, so callers must check the
    // answer.
    if (auto* Item = dynamic_cast<TBookmarkItemNode*>(Node))
        return Item;
    if (auto* Alias = dynamic_cast<TBookmarkAliasNode*>(Node))
        return Alias->Target();
    return nullptr;
}

void GetBookmarkItemData(const TBookmarkItemNode* Node, TBookmarkItemData& Data)
{
    // Starts from defaults, so nothing from an earlier use of Data remains, also when Node is
    // null.
    Data = TBookmarkItemData();
    if (!Node)
        return;
    Data.Caption = Node->GetCaption();
    Data.URL = Node->Href;
    Data.UseOptions = Node->UseOptions;
    Data.AutoUpdateInterval = Node->AutoUpdateInterval;
    Data.NavigateLock = Node->NavigateLock;
    Data.Securities = Node->Securities;
    // An item with options of its own takes nothing from its folders.
    if (Node->UseOptions)
        return;
    // The nearest folder with UseOptions supplies all its options together. For an item in A in B,
    // where A has none and B has an interval of 5, the data gets 5 along with B's lock and
    // securities. If no folder has options, the item's own values stay with UseOptions false.
    for (const TCustomNode* P = Node->Parent(); P; P = P->Parent()) {
        const auto* F = dynamic_cast<const TBookmarkFolderNode*>(P);
        if (!F)
            break;
        if (F->UseOptions) {
            Data.UseOptions = true;
            Data.AutoUpdateInterval = F->AutoUpdateInterval;
            Data.NavigateLock = F->NavigateLock;
            Data.Securities = F->Securities;
            break;
        }
    }
}

// ---------------------------------------------------------------------------------------------
// Tree

void TBookmarkMenuTree::Create()
{
    // The tags registered after the base setup are the same ones NodeFactory switches on, so a new
    // node type needs an entry in both.
    TBaseMenuTree::Create();
    RegisterTag<TBookmarkSeparatorNode>(ntSeparator);
    RegisterTag<TBookmarkFolderNode>(ntFolder);
    RegisterTag<TBookmarkItemNode>(ntItem);
    RegisterTag<TBookmarkAliasNode>(ntAlias);
}

std::unique_ptr<TCustomNodeList> TBookmarkMenuTree::CreateNodeList()
{
    return std::make_unique<TBookmarkNodeList>();
}

// The root is made without a parent, so its child list and its data are pointed at this tree here.
TCustomNode* TBookmarkMenuTree::CreateRootNode()
{
    auto* Root = TCustomNode::NewContainer<TBookmarkRootNode>(nullptr);
    Root->ChildList()->NotifyTree = this;
    Root->SetData(this);
    return Root;
}

const TExceptionClass& TBookmarkMenuTree::GetExceptionClass() const
{
    return ExceptionClassOf<EBookmarkMenuTree>();
}

// The kind comes from CurrentClassID rather than an argument, so it must be set before a node is
// created. Separators, items and aliases are made as leaves, and an unknown kind raises an error.
TCustomNode* TBookmarkMenuTree::NodeFactory(TCustomNode* Parent)
{
    switch (CurrentClassID) {
    case ntPlain:
        return TCustomNode::NewContainer<TBaseBookmarkNode>(Parent);
    case ntFolder:
        return TCustomNode::NewContainer<TBookmarkFolderNode>(Parent);
    case ntSeparator:
        return TCustomNode::NewLeaf<TBookmarkSeparatorNode>(Parent);
    case ntItem:
        return TCustomNode::NewLeaf<TBookmarkItemNode>(Parent);
    case ntAlias:
        return TCustomNode::NewLeaf<TBookmarkAliasNode>(Parent);
    default:
        RaiseErrorDetail(QStringLiteral("NodeFactory"), SUnknownClass, QString::number(CurrentClassID));
    }
}

TBaseBookmarkNode* TBookmarkMenuTree::AddNode(TBaseBookmarkNode* Target, TNodeAttachMode Mode, int32_t Kind)
{
    // Set before InsertNode, as this is how Kind reaches NodeFactory. The cast below holds because
    // every class made there derives from TBaseBookmarkNode.
    CurrentClassID = Kind;
    return static_cast<TBaseBookmarkNode*>(InsertNode(Target, Mode));
}

void TBookmarkMenuTree::DoDeletion(TCustomNode* Node)
{
    // A special folder that leaves the tree falls back to the root, so it never dangles.
    if (TBookmarkRootNode* R = GetRootNode())
        for (auto& F : R->FSpecial)
            if (F == Node)
                F = R;
    // The fallback above writes the entries directly, so OnSpecialFolderChanged is not raised for
    // it.
    TBaseMenuTree::DoDeletion(Node);
}

void TBookmarkMenuTree::Clear()
{
    // After this the entries may hold addresses of destroyed nodes; the loop below tests them for
    // null without following them. Entries that were null stay null.
    TBaseMenuTree::Clear();
    if (TBookmarkRootNode* R = GetRootNode())
        for (auto& F : R->FSpecial)
            if (F)
                F = R;
}

// Outside file streaming the full payload goes before the base data. DoReadNode reads in the same
// order, so a change to one needs the same change in the other, and FFileStream must have the same
// value for both.
void TBookmarkMenuTree::DoWriteNode(TStream* Stream, TCustomNode* Node)
{
    if (!FFileStream)
        if (auto* B = dynamic_cast<TBaseBookmarkNode*>(Node))
            B->WriteFullPayload(Stream);
    TBaseMenuTree::DoWriteNode(Stream, Node);
}

void TBookmarkMenuTree::DoReadNode(TStream* Stream, TCustomNode* Node)
{
    if (!FFileStream)
        if (auto* B = dynamic_cast<TBaseBookmarkNode*>(Node))
            B->ReadFullPayload(Stream);
    TBaseMenuTree::DoReadNode(Stream, Node);
}

void TBookmarkMenuTree::DoNodesCopiedIn(TCustomNodeList* Sources, TCustomNodeList* Copies)
{
    UpdateSubstance();
    TBaseMenuTree::DoNodesCopiedIn(Sources, Copies);
}
