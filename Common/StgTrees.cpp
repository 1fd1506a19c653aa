/*
 * Loads a compound file through libgsf into a tree of storage and stream nodes, and writes it back
 * as a whole. Opening walks the file recursively and adds a node per element; closing walks the
 * nodes recursively into a memory image, then hands that to the file writer. The open flag decides
 * whether closing writes anything, so each failed load resets it. Name lookup is a binary search
 * and relies on child lists staying sorted by the one comparison function.
 */
#include "Common/StgTrees.h"
#include "platform/WholeFileWriter.h"

#include <QFile>
#include <QFileInfo>
#include <QtDebug>

#include <gsf/gsf.h>

WLX_DEFINE_NODE_CLASS(TStorageElementNode, TCustomNode)
WLX_DEFINE_NODE_CLASS(TStorageNode, TStorageElementNode)
WLX_DEFINE_NODE_CLASS(TStreamNode, TStorageElementNode)
WLX_DEFINE_TREE_CLASS(TStorageTree, TCustomTree)

namespace {

const QString SRefused = QStringLiteral("このメソッドは利用できません");

void InitGsf()
{
    // A static local is initialised once even when several threads arrive together, so gsf_init
    // runs a single time.
    static const bool Done = [] {
        gsf_init();
        return true;
    }();
    (void)Done;
}

// GObject references released at the end of a scope.
template <class T>
struct TGRef {
    T* P = nullptr;
    explicit TGRef(T* AP) : P(AP) {}
    ~TGRef()
    {
        if (P)
            g_object_unref(P);
    }
    // A copy would release the same reference twice.
    TGRef(const TGRef&) = delete;
    TGRef& operator=(const TGRef&) = delete;
};

} // namespace

int CompareStorageNames(const TCustomNode* Node1, const TCustomNode* Node2)
{
    // The casts are unchecked, so both nodes must be storage elements. FindChild compares names
    // the same way; changing one without the other breaks its search.
    return QString::compare(static_cast<const TStorageElementNode*>(Node1)->Name,
                            static_cast<const TStorageElementNode*>(Node2)->Name, Qt::CaseInsensitive);
}

// ---------------------------------------------------------------------------------------------

const TExceptionClass& TStorageElementNode::GetExceptionClass() const
{
    return ExceptionClassOf<EStorageElementNode>();
}

double TStorageElementNode::GetElementTime(int Kind) const
{
    // Kinds other than 1 and 2 share slot 0, which keeps the index inside the array: Kind 7 reads
    // the modification time.
    return FTimes[Kind == 1 || Kind == 2 ? Kind : 0];
}

void TStorageElementNode::SetElementTime(int Kind, double Value)
{
    FTimes[Kind == 1 || Kind == 2 ? Kind : 0] = Value;
}

TStorageNode* TStorageElementNode::ParentStorage() const
{
    return dynamic_cast<TStorageNode*>(Parent());
}

TStorageTree* TStorageElementNode::StorageTree() const
{
    // A failed search is not remembered, so a node asked before it joins a tree looks again next
    // time.
    if (!FTree)
        FTree = dynamic_cast<TStorageTree*>(Tree());
    return FTree;
}

void TStorageElementNode::SetName(const QString& AName)
{
    // This test is exact, so changing "a" to "A" still counts as a rename although both sort
    // alike.
    if (AName == Name)
        return;
    Name = AName;
    // Setting the comparison again re-sorts the siblings. Without it the node would keep its old
    // place and FindChild could miss it.
    if (TCustomNode* P = Parent())
        P->ChildList()->SetNodeCompare(&CompareStorageNames, false);
    if (TStorageTree* T = StorageTree())
        T->SetCacheDirty();
}

uint32_t TStorageElementNode::MoveElementTo(TStorageNode*, const QString&, uint32_t)
{
    return S_FALSE;
}

const TExceptionClass& TStorageNode::GetExceptionClass() const
{
    return ExceptionClassOf<EStorageNode>();
}

bool TStorageNode::FindChild(const QString& AName, int& Index) const
{
    // With children "a", "c", "e" and AName "d", Mid is 1 and "c" is smaller, so Lo becomes 2; "e"
    // is larger, so Hi becomes 1 and the loop ends with Index 2, the place before "e". An empty
    // storage gives Index 0.
    int Lo = 0, Hi = ChildCount() - 1;
    while (Lo <= Hi) {
        const int Mid = (Lo + Hi) / 2;
        const int C = QString::compare(static_cast<TStorageElementNode*>(Children(Mid))->Name, AName, Qt::CaseInsensitive);
        if (C == 0) {
            Index = Mid;
            return true;
        }
        if (C < 0)
            Lo = Mid + 1;
        else
            Hi = Mid - 1;
    }
    Index = Lo;
    return false;
}

// Moves (Flags 0) or copies (Flags 1) an element below Dest under NewName.
static uint32_t MoveOrCopy(TStorageElementNode* Node, TStorageNode* Dest, const QString& NewName, uint32_t Flags)
{
    if (Flags > 1)
        return STG_E_INVALIDFLAG;
    TStorageTree* T = Node->StorageTree();
    if (!T || !Dest)
        return S_FALSE;
    int Index = 0;
    // Names clash without regard to case. Dest may be the node's present parent, so moving it
    // there under its own name is also answered with this code.
    if (Dest->FindChild(NewName, Index))
        return STG_E_FILEALREADYEXISTS;
    if (Flags == 0) {
        Node->Name = NewName;
        if (T->MoveTo(Node, Dest, amAddChildLast, false) != mrDone)
            Node->RaiseError(QStringLiteral("MoveElementTo"), QStringLiteral("TCustomTree.MoveTo に失敗しました"));
        return S_OK;
    }
    TCustomNode* Copy = T->CopyTo(Node, Dest, amAddChildLast, false);
    // The copy already sits in Dest's list, so it is renamed through SetName, which re-sorts that
    // list; the original keeps its name.
    if (auto* C = dynamic_cast<TStorageElementNode*>(Copy))
        C->SetName(NewName);
    return S_OK;
}

uint32_t TStorageNode::MoveElementTo(TStorageNode* DestStorage, const QString& NewName, uint32_t Flags)
{
    return MoveOrCopy(this, DestStorage, NewName, Flags);
}

const TExceptionClass& TStreamNode::GetExceptionClass() const
{
    return ExceptionClassOf<EStreamNode>();
}

void TStreamNode::Create(TCustomNode*)
{
    RaiseError(QStringLiteral("Create"), QStringLiteral("CreateSingleness を使ってください"));
}

void TStreamNode::CreateSingleness(TCustomNode* Parent)
{
    // The cast fails for a null parent too, so a stream cannot be made outside a storage.
    if (!dynamic_cast<TStorageNode*>(Parent))
        RaiseError(QStringLiteral("CreateSingleness"), QStringLiteral("親ノードは TStorageNode 型でなければなりません"));
    TStorageElementNode::CreateSingleness(Parent);
}

uint32_t TStreamNode::MoveElementTo(TStorageNode* DestStorage, const QString& NewName, uint32_t Flags)
{
    return MoveOrCopy(this, DestStorage, NewName, Flags);
}


// ---------------------------------------------------------------------------------------------

void TStorageTree::Create()
{
    TCustomTree::Create();
    // FindChild depends on this order, so it is set before elements are added.
    SetSort(&CompareStorageNames, false);
}

TStorageTree::~TStorageTree()
{
    // A tree that is still open writes its file; a failure is logged, never thrown from here.
    try {
        Close();
    } catch (const std::exception& E) {
        qWarning("TStorageTree: %s", E.what());
    }
}

const TExceptionClass& TStorageTree::GetExceptionClass() const
{
    return ExceptionClassOf<EStorageTree>();
}

TCustomNode* TStorageTree::CreateRootNode()
{
    // RootStorage casts the root without a check, so the root has to be a TStorageNode whatever
    // CurrentClassID holds.
    return TCustomNode::NewContainer<TStorageNode>(nullptr);
}

TCustomNode* TStorageTree::NodeFactory(TCustomNode* Parent)
{
    // The factory receives only the parent; the wanted class reaches it through CurrentClassID,
    // which the caller sets beforehand.
    switch (CurrentClassID) {
    case 0:
        return TCustomNode::NewContainer<TStorageNode>(Parent);
    case 1:
        return TCustomNode::NewLeaf<TStreamNode>(Parent);
    default:
        RaiseError(QStringLiteral("NodeFactory"), QStringLiteral("未知のクラスID"));
    }
}

void TStorageTree::LoadFromFile(const QString&) { RaiseError(QStringLiteral("LoadFromFile"), SRefused); }
void TStorageTree::LoadFromStream(TStream*) { RaiseError(QStringLiteral("LoadFromStream"), SRefused); }
void TStorageTree::SaveToFile(const QString&) { RaiseError(QStringLiteral("SaveToFile"), SRefused); }
void TStorageTree::SaveToStream(TStream*, TCustomNode*) { RaiseError(QStringLiteral("SaveToStream"), SRefused); }

TStorageElementNode* TStorageTree::AddNamed(TStorageNode* Storage, int32_t ClassID, const QString& Name)
{
    if (!Storage)
        Storage = RootStorage();
    // The previous class is put back on success and on failure alike, so creating one element does
    // not change what later ones become.
    const int32_t Saved = CurrentClassID;
    CurrentClassID = ClassID;
    TCustomNode* N = nullptr;
    try {
        N = CreateNode(Storage, nullptr);
    } catch (...) {
        CurrentClassID = Saved;
        throw;
    }
    CurrentClassID = Saved;
    auto* E = static_cast<TStorageElementNode*>(N);
    // The name must be set before the node joins the list, because the sorted list compares names
    // to place it.
    E->Name = Name;
    Storage->ChildList()->Add(E);  // sorted by name
    SetCacheDirty();
    Changed(E, ckChildAdded);
    return E;
}

TStreamNode* TStorageTree::CreateStream(TStorageNode* Storage, const QString& Name)
{
    return static_cast<TStreamNode*>(AddNamed(Storage, 1, Name));
}

TStorageNode* TStorageTree::CreateStorage(TStorageNode* Storage, const QString& Name)
{
    return static_cast<TStorageNode*>(AddNamed(Storage, 0, Name));
}

TCustomNode* TStorageTree::AddElementNode(TStorageNode* Storage, int32_t ClassID)
{
    // Unlike AddNamed, this leaves CurrentClassID at ClassID and gives no name; SetName supplies
    // one and re-sorts.
    CurrentClassID = ClassID;
    return AddChild(Storage);
}

namespace {

// Reads the children of In below Node; Depth counts the storages above.
void ReadStorage(TStorageTree* Tree, TStorageNode* Node, GsfInfile* In, int Depth)
{
    // The root is read at depth 0, so 32 levels of storages below it pass and the 33rd raises.
    // This bounds the recursion on files with extreme nesting.
    if (Depth > TStorageTree::MaxDepth)
        Tree->RaiseError(QStringLiteral("Open"), QStringLiteral("too deeply nested storages"));
    const int N = gsf_infile_num_children(In);
    for (int I = 0; I < N; ++I) {
        TGRef<GsfInput> Child(gsf_infile_child_by_index(In, I));
        if (!Child.P)
            Tree->RaiseError(QStringLiteral("Open"), QStringLiteral("unreadable element"));
        const QString Name = QString::fromUtf8(gsf_infile_name_by_index(In, I));
        // libgsf hands out streams of a compound file as infile objects too, but with a child
        // count of -1. An empty storage has 0 and so stays a storage.
        if (GSF_IS_INFILE(Child.P) && gsf_infile_num_children(GSF_INFILE(Child.P)) >= 0) {
            TStorageNode* S = Tree->CreateStorage(Node, Name);
            ReadStorage(Tree, S, GSF_INFILE(Child.P), Depth + 1);
        } else {
            TStreamNode* S = Tree->CreateStream(Node, Name);
            const gsf_off_t Size = gsf_input_size(Child.P);
            if (Size < 0 || Size > gsf_input_size(Child.P) || Size > (gsf_off_t(1) << 30))
                Tree->RaiseError(QStringLiteral("Open"), QStringLiteral("stream too large"));
            S->Data.resize(qsizetype(Size));
            // libgsf returns no buffer for a read of zero bytes, so an empty stream skips the
            // read; otherwise it would be taken for a truncated one.
            if (Size > 0 && !gsf_input_read(Child.P, size_t(Size), reinterpret_cast<guint8*>(S->Data.data())))
                Tree->RaiseError(QStringLiteral("Open"), QStringLiteral("truncated stream ") + Name);
        }
    }
}

void WriteStorage(const TStorageNode* Node, GsfOutfile* Out)
{
    for (int I = 0; I < Node->ChildCount(); ++I) {
        auto* E = static_cast<TStorageElementNode*>(Node->Children(I));
        const bool IsStorage = E->GetClassID() == 0;
        const QByteArray Name = E->Name.toUtf8();
        TGRef<GsfOutput> Child(gsf_outfile_new_child(Out, Name.constData(), IsStorage));
        if (!Child.P)
            throw EStorageTree(QStringLiteral("cannot write ") + E->Name);
        if (IsStorage)
            WriteStorage(static_cast<TStorageNode*>(E), GSF_OUTFILE(Child.P));
        else {
            const QByteArray& D = static_cast<TStreamNode*>(E)->Data;
            if (!D.isEmpty())
                gsf_output_write(Child.P, size_t(D.size()), reinterpret_cast<const guint8*>(D.constData()));
        }
        // Each child is closed once its content is complete, nested storages included, and before
        // the storage holding it is closed.
        gsf_output_close(Child.P);
    }
}

} // namespace

void TStorageTree::OpenBytes(const QByteArray& Bytes)
{
    InitGsf();
    // Elements held before are dropped unsaved here; Open calls Close first to write them.
    // FileName is not touched, so a later Close writes to whatever name it holds, and Discard is
    // the way to end without writing.
    Clear();
    FOpen = true;
    // The memory input does not copy the data, so Bytes must stay alive until ReadStorage has
    // finished.
    TGRef<GsfInput> In(gsf_input_memory_new(reinterpret_cast<const guint8*>(Bytes.constData()), gsf_off_t(Bytes.size()), FALSE));
    GError* Err = nullptr;
    TGRef<GsfInfile> File(gsf_infile_msole_new(In.P, &Err));
    if (!File.P) {
        // The tree is already empty. Left open, it would be written by the next Close, replacing
        // the file with an empty one.
        FOpen = false;
        // The text is copied into Msg before the GError that owns it is freed.
        const QString Msg = Err ? QString::fromUtf8(Err->message) : QStringLiteral("not a compound file");
        if (Err)
            g_error_free(Err);
        RaiseError(QStringLiteral("Open"), Msg);
    }
    try {
        ReadStorage(this, RootStorage(), File.P, 0);
    } catch (...) {
        // A partly read tree must not stay open, or Close would write it back without the elements
        // not yet read.
        Discard();
        throw;
    }
}

void TStorageTree::Open(const QString& AFileName)
{
    // This writes the previous file under its old name, so it has to come before FileName changes.
    Close();
    FileName = AFileName;
    const QFileInfo Info(AFileName);
    if (Info.isFile()) {
        QFile F(AFileName);
        // Close has left the tree marked as not open, so a failure here causes no later write to
        // this file.
        if (!F.open(QIODevice::ReadOnly))
            RaiseError(QStringLiteral("Open"), F.errorString());
        OpenBytes(F.readAll());
    } else {
        Clear();
        // Marking the empty tree as open makes Close create the file.
        FOpen = true;
    }
}

QByteArray TStorageTree::SaveToBytes() const
{
    InitGsf();
    TGRef<GsfOutput> Mem(gsf_output_memory_new());
    {
        TGRef<GsfOutfile> Out(gsf_outfile_msole_new(Mem.P));
        // The root stands for the compound file itself, so writing starts with its children and
        // its own name is not stored.
        WriteStorage(RootStorage(), Out.P);
        // libgsf completes the file's directory and allocation tables on closing, so the bytes may
        // be fetched only afterwards.
        gsf_output_close(GSF_OUTPUT(Out.P));
    }
    // The array copies the bytes, because the buffer is freed along with Mem on return.
    const QByteArray R(reinterpret_cast<const char*>(gsf_output_memory_get_bytes(GSF_OUTPUT_MEMORY(Mem.P))),
                       qsizetype(gsf_output_size(Mem.P)));
    // Closing the compound file closed the memory output under it too.
    return R;
}

void TStorageTree::Discard()
{
    FOpen = false;
    Clear();
}

void TStorageTree::Close()
{
    if (!FOpen)
        return;
    // The image is built while the tree is still open, so an exception here leaves elements and
    // state as they were.
    const QByteArray Bytes = SaveToBytes();
    // From here the tree counts as closed even if writing fails: the error is raised once, and a
    // second Close, or the destructor, returns at once.
    FOpen = false;
    Clear();
    TWholeFileWriter F(FileName);
    // Commit is reached only after every byte was written; until then the old file stays in place.
    if (!F.Open() || !F.WriteAll(Bytes) || !F.Commit())
        RaiseError(QStringLiteral("Close"), F.ErrorString());
}
