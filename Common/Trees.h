#pragma once
// The generic tree of typed nodes that every structured store stands on: TCustomNode (a node with
// an optional child list, a user pointer and a parent link), TCustomNodeList (an ordered,
// optionally sorted child list that reports removals to its tree) and TCustomTree (root, flat
// node cache, sorting, change notification with update counting, events, insertion, deletion,
// copying and moving of subtrees, binary persistence and the hooks of the XML form).
//
// Class model. Node and tree classes are described by a TClassInfo each: the exact class name
// that the binary stream writes, the ancestor, the class-level virtuals (tag name, version) and
// the virtual constructors. A class declares itself with WLX_NODE_CLASS / WLX_TREE_CLASS inside
// the class and WLX_DEFINE_NODE_CLASS / WLX_DEFINE_TREE_CLASS in its source file, which also
// enters it into the registry of classes by name (FindClassInfo). Class-level virtuals are
// static members (ClassTagName, ClassVersion) that a descendant hides with its own.
//
// Construction is two-phase, because a C++ constructor cannot make virtual calls: a node is made
// by TCustomNode::NewContainer<T> (runs the virtual Create: CreateSingleness, then the child
// list) or NewLeaf<T> (runs the virtual CreateSingleness only); a tree by TCustomTree::New<T>,
// which runs the virtual Create (root, flat list, tag table).
//
// Ownership. A tree owns its nodes through the parent links; child lists never own. A node is
// freed with Free(), which first frees its subtree and unlinks it from its parent (so events see
// a whole object), then deletes it. Nodes handed out by DetachAll belong to whoever holds them
// and are freed with Free() (TNodePtr does that).

#include "platform/Classes.h"
#include "platform/Persistent.h"
#include "RUV/RuvList.h"

#include <QString>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <type_traits>
#include <vector>

class TCustomNode;
class TCustomNodeList;
class TCustomTree;
class TXMLTree;
class TXMLNode;
class TStrStream;

WLX_EXCEPTION(ECustomNode, Exception);
WLX_EXCEPTION(ECustomTree, Exception);

// ---------------------------------------------------------------------------------------------
// Exception class references: what GetExceptionClass answers. Throw raises an instance of the
// class with the given text.
struct TExceptionClass {
    QString Name;
    void (*Throw)(const QString& Text) = nullptr;
};

template <class E>
const TExceptionClass& ExceptionClassOf()
{
    static const TExceptionClass Info{E(QString()).ClassName(), [](const QString& Text) { throw E(Text); }};
    return Info;
}

// Raises ExceptClass with the library's method error text (class name "." method ":" CRLF message
// CRLF, then the detail when there is one).
[[noreturn]] void RaiseClassError(const TExceptionClass& ExceptClass, const QString& ClassName,
                                  const QString& Method, const QString& Message);
[[noreturn]] void RaiseClassErrorDetail(const TExceptionClass& ExceptClass, const QString& ClassName,
                                        const QString& Method, const QString& Message,
                                        const QString& Detail);

// ---------------------------------------------------------------------------------------------
// Class metaobjects.
struct TClassInfo {
    QString Name;                                   // exactly as streams write it
    const TClassInfo* Parent = nullptr;             // ancestor class, absent for a family base
    QString (*TagName)() = nullptr;                 // node classes: class-level GetTagName
    int32_t (*Version)() = nullptr;                 // class-level GetVersion
    TCustomNode* (*NewContainer)(TCustomNode* Parent) = nullptr;  // node: virtual Create
    TCustomNode* (*NewLeaf)(TCustomNode* Parent) = nullptr;       // node: virtual CreateSingleness
    std::unique_ptr<TCustomTree> (*NewTree)() = nullptr;          // tree: virtual constructor

    // True when this class is Ancestor or derives from it.
    bool InheritsFrom(const TClassInfo& Ancestor) const;
};

// Registry of the node and tree classes by their exact name.
bool RegisterClassInfo(const TClassInfo& Info);
const TClassInfo* FindClassInfo(const QString& Name);

#define WLX_NODE_CLASS(Name)                                                     \
    friend class ::TCustomNode;                                                  \
                                                                                 \
public:                                                                          \
    static const TClassInfo& StaticClass();                                      \
    const TClassInfo& GetClass() const override { return StaticClass(); }        \
    QString ClassName() const override { return QStringLiteral(#Name); }

#define WLX_TREE_CLASS(Name)                                                     \
    friend class ::TCustomTree;                                                  \
                                                                                 \
public:                                                                          \
    static const TClassInfo& StaticClass();                                      \
    const TClassInfo& GetClass() const override { return StaticClass(); }        \
    QString ClassName() const override { return QStringLiteral(#Name); }

// The class table follows the C++ derivation (a class's Base is one of its C++ bases), so a
// class found to inherit from another in the table is one in C++ too.
#define WLX_DEFINE_NODE_CLASS(Name, Base)                                        \
    static_assert(std::is_base_of_v<Base, Name>, #Name " does not derive from " #Base); \
    const TClassInfo& Name::StaticClass()                                        \
    {                                                                            \
        static const TClassInfo Info = MakeNodeClassInfo<Name>(QStringLiteral(#Name), &Base::StaticClass()); \
        static const bool Registered = RegisterClassInfo(Info);                  \
        (void)Registered;                                                        \
        return Info;                                                             \
    }                                                                            \
    [[maybe_unused]] static const TClassInfo& WlxClassInfo_##Name = Name::StaticClass();

#define WLX_DEFINE_TREE_CLASS(Name, Base)                                        \
    const TClassInfo& Name::StaticClass()                                        \
    {                                                                            \
        static const TClassInfo Info = MakeTreeClassInfo<Name>(QStringLiteral(#Name), &Base::StaticClass()); \
        static const bool Registered = RegisterClassInfo(Info);                  \
        (void)Registered;                                                        \
        return Info;                                                             \
    }                                                                            \
    [[maybe_unused]] static const TClassInfo& WlxClassInfo_##Name = Name::StaticClass();

// ---------------------------------------------------------------------------------------------
// Enumerations (stored and passed as bytes).

// Where a node goes relative to a target; the numbering is the tree-view control's.
enum TNodeAttachMode : uint8_t {
    amNoWhere = 0,
    amInsertBefore = 1,
    amInsertAfter = 2,
    amAddChildFirst = 3,
    amAddChildLast = 4,
};

// Result of CanMove and MoveTo. There is no 2.
enum TMoveResult : uint8_t {
    mrDone = 0,           // done / allowed
    mrNoChange = 1,       // nothing would change
    mrRootSource = 3,     // the source is the root
    mrNoSource = 4,
    mrNoMode = 5,         // no mode (or one above 4)
    mrLeafTarget = 6,     // the target cannot hold children
    mrTargetInside = 7,   // the target lies inside the source
    mrNothingToMove = 8,  // children-only move of a node without children
};

// Kinds of OnChange.
enum TTreeChangeKind : uint8_t {
    ckNone = 0,
    ckSeveral = 1,
    ckChildAdded = 2,
    ckDeleted = 3,
    ckInserted = 4,
    ckCopied = 5,
    ckMoved = 6,
};

using TCustomNodeArray = std::vector<TCustomNode*>;

// How deep nodes may nest, the root counting as level one (as the root element of the XML form
// does): the binary and the XML loaders refuse anything deeper, so whatever loads can be saved
// in every form and read back.
constexpr int MaxTreeDepth = 1000;
// The levels of Node's subtree, Node counting as one (a root as the root element does): the
// savers refuse a tree deeper than MaxTreeDepth, so what they write loads again.
int SubtreeLevels(const TCustomNode* Node);
// Sort compare of a tree: negative, 0 or positive.
using TNodeCompare = int (*)(const TCustomNode* Node1, const TCustomNode* Node2);
// A number that a compare may come with, the compare's key: nodes compare as their numbers do
// (equal numbers, equal nodes). A sort of a child list takes the number out of each node once
// and sorts the numbers with the nodes' places (a contiguous array), then puts the nodes in
// that order in one pass, reading no node twice and calling no compare.
using TNodeSortKey = int64_t (*)(const TCustomNode* Node);

// ---------------------------------------------------------------------------------------------
// Child list: a sorted list that does not own its nodes. Every notification (added, extracted,
// deleted) goes to the owning tree's NodeListNotify first. Sorted placement is stable (a node
// goes after the nodes that compare equal to it) and removal always finds the node by identity,
// so equal keys or a key changed in place never unlink another node.
class TCustomNodeList : public TSortedList<TCustomNode> {
public:
    WLX_CLASSNAME(TCustomNodeList)
    TCustomNodeList() : TSortedList<TCustomNode>({}, false) { AllowDuplicates = true; }
    ~TCustomNodeList() override;

    // The tree whose NodeListNotify hears this list's notifications (absent: none).
    TCustomTree* NotifyTree = nullptr;

    bool Sorted() const { return bool(Compare()); }
    // Sets the order (absent: unsorted, the order stays) and re-sorts; nodes that compare equal
    // keep their order. Key, when given, is the compare's number (see TNodeSortKey) that the
    // re-sort orders by; then ChildLists, when given, receives the child lists of the nodes
    // (those that have one), read in the same pass as the numbers.
    void SetNodeCompare(TNodeCompare NodeCompare, bool Descending, TNodeSortKey Key = nullptr,
                        std::vector<TCustomNodeList*>* ChildLists = nullptr);

    // Index of Node by identity, -1 when it is not in the list.
    int IndexOfNode(const TCustomNode* Node) const;
    // Deletes Node (found by identity) and answers its former index, -1 when absent.
    int Remove(const TCustomNode* Node);
    // Replaces the item at Index; the old item is reported deleted, the new one added.
    void SetItem(int Index, TCustomNode* Node);
    // Replaces the contents by the items of List, in the same order.
    void Assign(const TCustomNodeList& List);
    TCustomNodeArray ToArray() const { return TCustomNodeArray(FItems.begin(), FItems.end()); }

    // Adds every item of Items as successive Adds would place them (in a sorted list: after
    // the items that compare equal, in arrival order), with one stable sort instead of one
    // insertion each, so a load stays near linear whatever order its keys come in. Each item
    // is then reported added, in arrival order; all of them are in the list already when a
    // report raises.
    void AddAll(const TCustomNodeArray& Items);
    // Empties the list without notifications.
    void ClearSilently();
    // Sets the contents without notifications.
    void SetItemsSilently(TCustomNodeArray&& Items);

protected:
    void Notify(TCustomNode* Item, TListNotification Action) override;
    TSortedAddResult<TCustomNode> AddItem(TCustomNode* Item) override;

private:
    // IndexOfNode without the node's hint.
    int FindNode(const TCustomNode* Node) const;
};

// ---------------------------------------------------------------------------------------------
class TCustomNode : public TObject {
    friend class TCustomTree;
    friend class TCustomNodeList;

public:
    static const TClassInfo& StaticClass();
    virtual const TClassInfo& GetClass() const { return StaticClass(); }
    QString ClassName() const override { return QStringLiteral("TCustomNode"); }

    // Class-level virtuals (descendants hide them with their own).
    static QString ClassTagName() { return QStringLiteral("item"); }
    static int32_t ClassVersion() { return 1; }

    // Virtual constructors: a container (child list made) or a leaf (no child list).
    template <class T = TCustomNode>
    static T* NewContainer(TCustomNode* Parent)
    {
        return Construct<T>(Parent, &TCustomNode::Create);
    }
    template <class T = TCustomNode>
    static T* NewLeaf(TCustomNode* Parent)
    {
        return Construct<T>(Parent, &TCustomNode::CreateSingleness);
    }

    // Frees the node: its descendants first (unless Destroying is set), then it leaves its
    // parent's child list (which reports the deletion to the tree), then the object goes.
    void Free();
    struct Deleter {
        void operator()(TCustomNode* Node) const
        {
            if (Node)
                Node->Free();
        }
    };

    TCustomNodeList* ChildList() const { return FChildList.get(); }
    void* Data() const { return FData; }
    void SetData(void* Value) { FData = Value; }
    TCustomNode* Parent() const { return FParent; }
    bool Destroying() const { return FDestroying; }
    void SetDestroying(bool Value) { FDestroying = Value; }

    TCustomNode* Children(int Index) const;
    int ChildCount() const { return FChildList ? FChildList->Count() : 0; }
    bool IsRoot() const { return FParent == nullptr; }
    // 0 for the root and for top-level nodes, 1 for their children, and so on.
    int Level() const;
    // The tree the node belongs to; absent for a node that is not under a tree's root.
    TCustomTree* Tree() const;

    // Virtual slots.
    virtual std::unique_ptr<TCustomNodeList> CreateChildList();
    virtual int32_t GetClassID() const;
    virtual const TExceptionClass& GetExceptionClass() const;
    QString GetTagName() const { return GetClass().TagName(); }
    virtual QString GetXMLAttributes() const;
    virtual QString GetXMLContent() const;
    virtual void LoadFromXML(TXMLTree* XMLTree, TXMLNode* Element);
    virtual QString GetXMLTag(bool Closing) const;
    virtual void Assign(const TCustomNode* Source);
    virtual void Create(TCustomNode* Parent);
    virtual void CreateSingleness(TCustomNode* Parent);
    int32_t GetVersion() const { return GetClass().Version(); }
    virtual void LoadFromStream(TStream* Stream);
    virtual void SaveToStream(TStream* Stream) const;

    // Frees all descendants, last first, each leaving its parent's list as it goes.
    void ClearChildren();
    // Fills List in pre-order: the node itself first when IncludeSelf, then every child followed
    // by its own subtree.
    void CollectSubtree(TCustomNodeList* List, bool IncludeSelf) const;
    void CollectSubtree(TCustomNodeArray& List, bool IncludeSelf) const;
    // 2 x (Extra + Level + 1) spaces, or 2 x Extra spaces for the root.
    QString GetIndent(int Extra) const;
    // The line end of the XML output of the node's tree (CR LF outside a tree).
    QString XMLLineEnd() const;
    // Level(), known without a walk to the root while the XML writer asks this node for its
    // tags.
    int IndentLevel() const;

    [[noreturn]] void RaiseError(const QString& Method, const QString& Message) const;
    [[noreturn]] void RaiseErrorDetail(const QString& Method, const QString& Message, const QString& Detail) const;

    // A node that has a child list, or gets one with its first child.
    bool CanHaveChildren() const { return FChildList || FChildListOnDemand; }

    // Prefer Free(). A node deleted directly while still linked leaves its parent's list too
    // (its events then see only the TCustomNode part of it).
    ~TCustomNode() override;

protected:
    TCustomNode() = default;
    TCustomNode(const TCustomNode&) = delete;
    // For a container most of whose nodes hold nothing (the elements of a document): instead of
    // a child list made up front, the tree makes one when the first child is created for it.
    void SetChildListOnDemand() { FChildListOnDemand = true; }
    TCustomNode& operator=(const TCustomNode&) = delete;

private:
    // Makes a T and runs the virtual construction step Phase on it; a failed step frees it.
    template <class T>
    static T* Construct(TCustomNode* Parent, void (TCustomNode::*Phase)(TCustomNode*))
    {
        T* Node = new T();
        try {
            (Node->*Phase)(Parent);
        } catch (...) {
            FreeSilently(Node);
            throw;
        }
        return Node;
    }
    // Free and ClearChildren with the node's tree already known.
    void FreeIn(TCustomTree* Tree);
    void ClearChildrenIn(TCustomTree* Tree);
    // Frees Node and its subtree without unlinking or reporting anything (nodes that were
    // never linked, or whose tree is clearing).
    static void FreeSilently(TCustomNode* Node);

    void* FData = nullptr;
    TCustomNode* FParent = nullptr;
    TCustomTree* FRootOf = nullptr;  // set on a tree's root only
    int FFlatIndex = -1;             // position in the tree's flat cache when it was built
    // Where the node stood in its parent's list when last looked up there: IndexOfNode tries it
    // first, so walking the siblings one by one costs no search of the list.
    mutable int FListIndex = -1;
    bool FDestroying = false;
    bool FChildListOnDemand = false;
    // Last, so that it shares a cache line with the first fields of the node's class: a sort
    // reads both from each node (its key and its children), and reads one line per node.
    std::unique_ptr<TCustomNodeList> FChildList;
};

using TNodePtr = std::unique_ptr<TCustomNode, TCustomNode::Deleter>;

template <class T>
TClassInfo MakeNodeClassInfo(const QString& Name, const TClassInfo* Parent)
{
    TClassInfo Info;
    Info.Name = Name;
    Info.Parent = Parent;
    Info.TagName = &T::ClassTagName;
    Info.Version = &T::ClassVersion;
    Info.NewContainer = [](TCustomNode* P) -> TCustomNode* { return TCustomNode::NewContainer<T>(P); };
    Info.NewLeaf = [](TCustomNode* P) -> TCustomNode* { return TCustomNode::NewLeaf<T>(P); };
    return Info;
}

// ---------------------------------------------------------------------------------------------
class TCustomTree : public TPersistent {
    friend class TCustomNode;
    friend class TCustomNodeList;

public:
    static const TClassInfo& StaticClass();
    virtual const TClassInfo& GetClass() const { return StaticClass(); }
    QString ClassName() const override { return QStringLiteral("TCustomTree"); }
    static int32_t ClassVersion() { return 1; }

    // Virtual constructor: makes the tree and runs Create.
    template <class T = TCustomTree>
    static std::unique_ptr<T> New()
    {
        std::unique_ptr<T> Tree(new T());
        Tree->Create();
        return Tree;
    }
    // Second construction phase: root, flat list and tag table.
    virtual void Create();
    ~TCustomTree() override;
    TCustomTree(const TCustomTree&) = delete;
    TCustomTree& operator=(const TCustomTree&) = delete;

    // ---- Fields
    uint8_t Charset = 4;         // charset of XML output (UTF-16LE)
    bool LineFeedOnly = false;   // XML output ends its lines with LF alone, else with CR LF
    int32_t CurrentClassID = 0;  // the class ID that NodeFactory turns into a node

    // ---- Events (Sender first)
    std::function<void(TCustomTree* Sender, TCustomNodeList* Sources, TCustomNodeList* Copies)> OnNodesCopiedIn;
    std::function<void(TCustomTree* Sender, TCustomNodeList* Sources, TCustomNodeList* Copies)> OnNodesCopied;
    std::function<void(TCustomTree* Sender, TCustomNode* Node)> OnDeletion;
    std::function<void(TCustomTree* Sender, TCustomNode* Node, TStream* Stream)> OnReadNode;
    std::function<void(TCustomTree* Sender, TCustomNode* Source, TCustomNode* Copy)> OnNodeCopied;
    std::function<void(TCustomTree* Sender, TCustomNode* Node, TCustomNode* Target, TNodeAttachMode Mode, bool& Allow)> OnAllowCopy;
    std::function<void(TCustomTree* Sender, TCustomNode* Node)> OnNodeMoved;
    std::function<void(TCustomTree* Sender, TCustomNode* Node, TCustomNode* Target, TNodeAttachMode Mode, bool& Allow)> OnAllowMove;
    std::function<void(TCustomTree* Sender, TCustomNode* Node, TStream* Stream)> OnWriteNode;
    std::function<void(TCustomTree* Sender, TCustomNode* Node, TTreeChangeKind Kind)> OnChange;

    TCustomNode* Root() const { return FRoot.get(); }
    TNodeCompare SortCompare() const { return FSortCompare; }
    TNodeSortKey SortKey() const { return FSortKey; }
    bool SortDescending() const { return FSortDescending; }
    int UpdateCount() const { return FUpdateCount; }
    bool CacheDirty() const { return FCacheDirty; }
    // Marks the flat cache stale (after a change the tree cannot see, such as a re-sort).
    void SetCacheDirty() { FCacheDirty = true; }
    const TCustomNodeList* FlatList() const { return FFlatList.get(); }
    // Class name -> version of the node classes of the last stream loaded; absent before.
    const std::map<QString, int32_t>* ClassVersions() const { return FClassVersions.get(); }
    // The version of NodeClass in which the records being read were written: the stream
    // header's while a stream loads, the class's own for records copied in memory.
    int32_t StreamClassVersion(const TClassInfo& NodeClass) const;

    // ---- Virtual slots (the Assign of TPersistent first)
    void Assign(TPersistent* Source) override;
    virtual std::unique_ptr<TCustomNodeList> CreateNodeList();
    virtual TCustomNode* CreateRootNode();
    virtual void DoChange(TCustomNode* Node, TTreeChangeKind Kind);
    virtual void DoNodesCopiedIn(TCustomNodeList* Sources, TCustomNodeList* Copies);
    virtual void DoNodesCopied(TCustomNodeList* Sources, TCustomNodeList* Copies);
    virtual void DoDeletion(TCustomNode* Node);
    virtual void DoReadNode(TStream* Stream, TCustomNode* Node);
    virtual void DoNodeCopied(TCustomNode* Source, TCustomNode* Copy);
    virtual bool DoAllowCopy(TCustomNode* Node, TCustomNode* Target, TNodeAttachMode Mode);
    virtual void DoNodeMoved(TCustomNode* Node);
    virtual bool DoAllowMove(TCustomNode* Node, TCustomNode* Target, TNodeAttachMode Mode);
    virtual void DoWriteNode(TStream* Stream, TCustomNode* Node);
    virtual const TExceptionClass& GetExceptionClass() const;
    virtual QString GetRootTagName() const;
    int32_t GetVersion() const { return GetClass().Version(); }
    // Hears every notification of the tree's child lists; a deletion reaches DoDeletion. A
    // move reports the moved node here as deleted from its old list (and then as added).
    virtual void NodeListNotify(TCustomNodeList* List, TCustomNode* Node, TListNotification Action);
    // The child lists were put in a new order in place (a new sort): no node came or went and
    // no list notification was sent. A view that mirrors the tree follows it here.
    virtual void ChildOrderChanged() {}
    virtual TCustomNode* NodeFactory(TCustomNode* Parent);
    virtual void Changed(TCustomNode* Node, TTreeChangeKind Kind);
    virtual void WriteXMLHeader(TStrStream* TextStream);
    virtual void Clear();
    virtual void DeleteNode(TCustomNode* Node);
    virtual void DeleteChildren(TCustomNode* Node);
    virtual void LoadFromXMLString(const QString& S);
    virtual void LoadFromXMLStream(TStream* Stream);
    // LoadFromXMLStream for a store's own file: a document cut short is not refused, every
    // element that closed before the cut is loaded and one cut open is left out with what it
    // holds. False when it was cut short (what was read then is only a part of the file).
    bool LoadClosedElementsFromXMLStream(TStream* Stream);
    virtual void LoadFromXMLFile(const QString& FileName);
    virtual void DetachAll();
    virtual void LoadFromFile(const QString& FileName);
    virtual void LoadFromStream(TStream* Stream);
    virtual TMoveResult MoveToTree(TCustomNode* Source, TCustomTree* DestTree, TNodeAttachMode Mode, bool ChildrenOnly);
    virtual TMoveResult MoveTo(TCustomNode* Source, TCustomNode* Target, TNodeAttachMode Mode, bool ChildrenOnly);
    virtual void SaveToFile(const QString& FileName);
    virtual void SaveToStream(TStream* Stream, TCustomNode* Node = nullptr);
    virtual QString SaveToXMLString();
    virtual void SaveToXMLStream(TStream* Stream);
    virtual void SaveToXMLFile(const QString& FileName);
    virtual TMoveResult CanMove(TCustomNode* Source, TCustomNode* Target, TNodeAttachMode Mode);

    // ---- Node creation
    // Makes a node for Parent (absent: the root) through NodeFactory; it is not linked.
    TCustomNode* CreateNode(TCustomNode* Parent, void* Data);
    TCustomNode* AddChild(TCustomNode* Parent, void* Data = nullptr);
    TCustomNode* InsertNode(TCustomNode* Target, TNodeAttachMode Mode, void* Data = nullptr);

    // ---- Removal
    void ClearNodes();
    void DissolveNode(TCustomNode* Node);

    // ---- Navigation (the root is outside the node set)
    TCustomNode* Nodes(int Index);
    TCustomNode* GetNode(int Index) { return Nodes(Index); }
    void UpdateNodeCache();
    int Count();
    int TopCount() const;
    TCustomNode* GetFirst() const;
    TCustomNode* GetFirstChild(TCustomNode* Node) const;
    TCustomNode* GetNext(TCustomNode* Node);
    TCustomNode* GetNextSibling(TCustomNode* Node) const;
    TCustomNode* GetPrevSibling(TCustomNode* Node) const;
    TCustomNodeArray GetNodePath(TCustomNode* Node) const;
    bool HasAncestor(const TCustomNode* Node, const TCustomNode* Ancestor) const;
    using TForEachCallback = std::function<void(TCustomTree* Tree, TCustomNode* Node, bool& Abort, void* Param)>;
    TCustomNode* ForEach(TCustomNode* Node, void* Param, bool ChildrenOnly, const TForEachCallback& Callback);
    void GetNodes(TCustomNode* Node, TCustomNodeArray& List, bool ChildrenOnly);

    // ---- Sorting
    // Key, when given, must order the nodes as Compare does (see TNodeSortKey); it only speeds
    // the sort, and Compare still places nodes added later.
    void SetSort(TNodeCompare Compare, bool Descending, TNodeSortKey Key = nullptr);
    void SetSortCompare(TNodeCompare Compare);

    // ---- Change reporting
    void BeginUpdate();
    void EndUpdate();

    // ---- Persistence hooks
    void WriteNode(TStream* Stream, TCustomNode* Node);
    void ReadNode(TStream* Stream, TCustomNode* Node);
    void RegisterTag(const TClassInfo& NodeClass, int32_t ClassID);
    template <class T>
    void RegisterTag(int32_t ClassID) { RegisterTag(T::StaticClass(), ClassID); }
    bool LookupTag(const QString& Tag);
    const std::map<QString, int32_t, bool (*)(const QString&, const QString&)>& TagTable() const { return FTagTable; }

    // ---- Copy and move
    TCustomNode* CopyTo(TCustomNode* Source, TCustomNode* Target, TNodeAttachMode Mode, bool ChildrenOnly);
    TCustomNode* CopyChildrenToTree(TCustomNode* Node, TCustomTree* DestTree);
    TCustomNode* CopyAllToTree(TCustomTree* DestTree);

    [[noreturn]] void RaiseError(const QString& Method, const QString& Message) const;
    [[noreturn]] void RaiseErrorDetail(const QString& Method, const QString& Message, const QString& Detail) const;

protected:
    TCustomTree();

private:
    class TUpdateBlock;
    // Node's child list, made now for a node that gets one on demand.
    TCustomNodeList* ChildListFor(TCustomNode* Node);
    void ForgetPending(const TCustomNode* Node);
    // Reports and frees the subtree below Node (with Node when IncludeSelf), last first.
    void DeleteSubtree(TCustomNode* Node, bool IncludeSelf);
    // Writes the header of this tree's class (name, node class versions, tree version).
    void WriteClassHeader(TStream* Stream);
    // Puts Nodes (built beside the tree: Parent the root, not linked) in place of the current
    // top-level nodes, which are freed. Whatever a hook raises on the way, the tree ends up
    // holding exactly Nodes; the first exception is raised again at the end.
    void ReplaceTopLevel(const TCustomNodeArray& Nodes);

    // Set while LoadClosedElementsFromXMLStream runs, and whether it met a document cut short.
    bool FKeepClosedElements = false;
    bool FCutShort = false;
    TNodeCompare FSortCompare = nullptr;
    TNodeSortKey FSortKey = nullptr;
    TCustomNode* FPendingNode = nullptr;
    TTreeChangeKind FPendingKind = ckNone;
    bool FCacheDirty = false;
    std::unique_ptr<TCustomNodeList> FFlatList;
    std::map<QString, int32_t, bool (*)(const QString&, const QString&)> FTagTable;
    TNodePtr FRoot;
    bool FSortDescending = false;
    bool FPendingChange = false;
    bool FClearing = false;
    bool FReadingCopies = false;  // records in memory, always in the current class versions
    int FUpdateCount = 0;
    std::unique_ptr<std::map<QString, int32_t>> FClassVersions;
};

template <class T>
TClassInfo MakeTreeClassInfo(const QString& Name, const TClassInfo* Parent)
{
    TClassInfo Info;
    Info.Name = Name;
    Info.Parent = Parent;
    Info.Version = &T::ClassVersion;
    Info.NewTree = []() -> std::unique_ptr<TCustomTree> { return TCustomTree::New<T>(); };
    return Info;
}

// ---------------------------------------------------------------------------------------------
// The registry of node classes and their versions, per tree class, that the binary stream
// header records. Top-level entries are tree classes; their children are node classes.

WLX_EXCEPTION(EClassVersionTree, ECustomTree);
WLX_EXCEPTION(EClassVersionNode, ECustomNode);

class TClassVersionNodeList : public TCustomNodeList {
public:
    WLX_CLASSNAME(TClassVersionNodeList)
};

class TClassVersionNode : public TCustomNode {
    WLX_NODE_CLASS(TClassVersionNode)
    // The registered class (the entry's Data).
    const TClassInfo* AClass() const { return static_cast<const TClassInfo*>(Data()); }
    std::unique_ptr<TCustomNodeList> CreateChildList() override;
    const TExceptionClass& GetExceptionClass() const override;
    // Header of a tree class entry: its name, the count and (version, name) of its node
    // classes, its own version. Node class entries write nothing.
    void SaveToStream(TStream* Stream) const override;
};

class TClassVersionTree : public TCustomTree {
    WLX_TREE_CLASS(TClassVersionTree)
    TCustomNode* NodeFactory(TCustomNode* Parent) override;
    const TExceptionClass& GetExceptionClass() const override;
    // Writes only the header of Node (an entry).
    void SaveToStream(TStream* Stream, TCustomNode* Node = nullptr) override;

    // The entry of a tree class, or absent.
    TClassVersionNode* FindEntry(const TClassInfo& TreeClass) const;
    // The entry of a tree class, appended when missing.
    TClassVersionNode* EntryFor(const TClassInfo& TreeClass);
    // Lists NodeClass and its ancestors down to TCustomNode under TreeClass, most derived first,
    // stopping at a class already listed.
    void RegisterNodeClass(const TClassInfo& TreeClass, const TClassInfo& NodeClass);
    // Entry's Data := Class, which must be a node or tree class.
    void SetAClass(TClassVersionNode* Entry, const TClassInfo* Class);
};

// The global registry, made at first use; used on the UI thread only.
TClassVersionTree& ClassVersionTree();
void RegisterNodeClass(const TClassInfo& TreeClass, const TClassInfo& NodeClass);
template <class TTree, class TNode>
void RegisterNodeClass()
{
    RegisterNodeClass(TTree::StaticClass(), TNode::StaticClass());
}
