// Binary form of the trees: the stream header with the class-version registry, the node records,
// and the files.

#include "Common/Trees.h"
#include "platform/DamagedFiles.h"
#include "platform/WholeFileWriter.h"

#include "RUV/RuvClasses.h"
#include "platform/CodePage.h"

#include <QScopedValueRollback>

namespace {

const QString SUnknownFormat = QStringLiteral("未知のフォーマット");
const QString SNotNodeOrTreeClass =
    QStringLiteral("登録するクラスは TCustomNode または TCustomTree の派生でなければなりません");

// Reads an AnsiString whose byte count must lie in 0..Limit and within the rest of the stream,
// so that a damaged count can never make a huge allocation. False when the count is out of range
// (the stream then stands after the count).
bool ReadBoundedString(TStream* Stream, int32_t Limit, QByteArray& S)
{
    const int32_t Len = StreamReadInteger(Stream);
    if (Len < 0 || Len > Limit || Len > Stream->Size() - Stream->Position())
        return false;
    S.resize(Len);
    if (Len > 0)
        Stream->ReadBuffer(S.data(), Len);
    return true;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Node records

void TCustomTree::WriteNode(TStream* Stream, TCustomNode* Node)
{
    // Pre-order with an explicit stack, so the depth of a tree never exhausts the call stack.
    struct TFrame {
        TCustomNode* Node;
        int Next;
    };
    auto WriteOne = [this, Stream](TCustomNode* N) {
        StreamWriteInteger(Stream, N->GetClassID());
        StreamWriteInteger(Stream, N->ChildCount());
        N->SaveToStream(Stream);
        DoWriteNode(Stream, N);
    };
    std::vector<TFrame> Stack;
    WriteOne(Node);
    Stack.push_back({Node, 0});
    while (!Stack.empty()) {
        TFrame& F = Stack.back();
        if (F.Next >= F.Node->ChildCount()) {
            Stack.pop_back();
            continue;
        }
        TCustomNode* Child = F.Node->ChildList()->List()[size_t(F.Next++)];
        WriteOne(Child);
        if (Child->ChildCount() > 0)
            Stack.push_back({Child, 0});
    }
}

void TCustomTree::ReadNode(TStream* Stream, TCustomNode* Node)
{
    // Frame 0 is Node, which the caller links. A node's children are linked into its list
    // together once the last of them has been read, so that a sorted list places them by their
    // loaded payload with one sort (AddAll) instead of one insertion each.
    struct TFrame {
        TCustomNode* Node;
        int32_t Left;
        TCustomNodeArray Children;  // read completely, not linked yet
    };
    std::vector<TFrame> Stack;
    auto ReadBody = [this, Stream, &Stack](TCustomNode* N) {
        // Streams from outside nest no deeper than any form can read back (the root and Node
        // are levels one and two when a whole tree loads); copies in memory are exempt.
        if (!FReadingCopies && int(Stack.size()) + 1 >= MaxTreeDepth)
            RaiseErrorDetail(QStringLiteral("LoadFromStream"), SUnknownFormat,
                             QStringLiteral("nesting deeper than %1 levels").arg(MaxTreeDepth));
        Stack.push_back({N, 0, {}});
        const int32_t Children = StreamReadInteger(Stream);
        N->LoadFromStream(Stream);
        DoReadNode(Stream, N);
        Stack.back().Left = Children;
    };
    auto FreeFrame = [](TFrame& F) {
        for (TCustomNode* C : F.Children)
            TCustomNode::FreeSilently(C);
        F.Children.clear();
    };
    try {
        ReadBody(Node);
        while (!Stack.empty()) {
            TFrame& Top = Stack.back();
            if (Top.Left <= 0) {
                TCustomNode* Done = Top.Node;
                TCustomNodeArray Children = std::move(Top.Children);
                Top.Children.clear();
                // Once AddAll has started, the children belong to the list (and are freed with
                // Done should a hook raise).
                if (!Children.empty())
                    Done->ChildList()->AddAll(Children);
                Stack.pop_back();
                if (!Stack.empty())
                    Stack.back().Children.push_back(Done);
                continue;
            }
            --Top.Left;
            CurrentClassID = StreamReadInteger(Stream);
            TCustomNode* Child = CreateNode(Top.Node, nullptr);
            try {
                ReadBody(Child);
            } catch (...) {
                // Its frame may be on the stack already; it is freed there.
                if (Stack.back().Node != Child)
                    TCustomNode::FreeSilently(Child);
                throw;
            }
        }
    } catch (...) {
        // Nodes not yet linked would be lost: free them (with what was linked below them).
        for (size_t I = Stack.size(); I-- > 0;) {
            FreeFrame(Stack[I]);
            if (I > 0)
                TCustomNode::FreeSilently(Stack[I].Node);
        }
        FCacheDirty = true;
        throw;
    }
    FCacheDirty = true;
}

// ---------------------------------------------------------------------------------------------
// Stream header and whole-tree streams

void TCustomTree::WriteClassHeader(TStream* Stream)
{
    TClassVersionTree& Registry = ClassVersionTree();
    Registry.SaveToStream(Stream, Registry.EntryFor(GetClass()));
}

void TCustomTree::SaveToStream(TStream* Stream, TCustomNode* Node)
{
    // Nothing deeper than the reader takes is written (the node written alone is read as a
    // top-level node, level two).
    const TCustomNode* Top = Node ? Node : FRoot.get();
    if (SubtreeLevels(Top) + (Top == FRoot.get() ? 0 : 1) > MaxTreeDepth)
        RaiseErrorDetail(QStringLiteral("SaveToStream"), SUnknownFormat,
                         QStringLiteral("nesting deeper than %1 levels").arg(MaxTreeDepth));
    const QScopedValueRollback<int32_t> KeepClassID(CurrentClassID);
    WriteClassHeader(Stream);
    StreamWriteInteger(Stream, CurrentClassID);
    StreamWriteInteger(Stream, FSortDescending ? 1 : 0);
    if (Node && Node != FRoot.get()) {
        StreamWriteInteger(Stream, 1);
        WriteNode(Stream, Node);
    } else {
        const TCustomNodeArray Top = FRoot->ChildList()->ToArray();
        StreamWriteInteger(Stream, int32_t(Top.size()));
        for (TCustomNode* N : Top)
            WriteNode(Stream, N);
    }
}

void TCustomTree::LoadFromStream(TStream* Stream)
{
    const QString Method = QStringLiteral("LoadFromStream");
    const int32_t NameLen = StreamReadInteger(Stream);
    if (NameLen > 255 || NameLen < 0)
        RaiseError(Method, SUnknownFormat);
    Stream->Seek(-4, soFromCurrent);
    QByteArray TreeClassName;
    if (!ReadBoundedString(Stream, 255, TreeClassName))
        RaiseError(Method, SUnknownFormat);
    if (TreeClassName != WideToAnsi(GetClass().Name))
        RaiseErrorDetail(Method, SUnknownFormat, AnsiToWide(TreeClassName));

    auto Versions = std::make_unique<std::map<QString, int32_t>>();
    const int32_t N = StreamReadInteger(Stream);
    for (int32_t I = 0; I < N; ++I) {
        const int32_t Version = StreamReadInteger(Stream);
        QByteArray NodeClassName;
        if (!ReadBoundedString(Stream, INT32_MAX, NodeClassName))
            RaiseError(Method, SUnknownFormat);
        (*Versions)[AnsiToWide(NodeClassName)] = Version;
    }
    StreamReadInteger(Stream);  // the tree class's version: not used
    const int32_t HeaderClassID = StreamReadInteger(Stream);
    const int32_t Sort = StreamReadInteger(Stream);

    // The nodes are read beside the current ones and take their place only when the whole
    // stream has been read, so a damaged stream leaves the tree as it was. Lists created while
    // reading take the stream's sort direction.
    QScopedValueRollback<bool> KeepDescending(FSortDescending, Sort != 0);
    QScopedValueRollback<int32_t> KeepClassID(CurrentClassID);
    // The payload readers may ask for the versions the stream was written with.
    std::swap(FClassVersions, Versions);
    const int32_t Top = StreamReadInteger(Stream);
    TCustomNodeArray Read;
    try {
        for (int32_t I = 0; I < Top; ++I) {
            CurrentClassID = StreamReadInteger(Stream);
            TCustomNode* Node = CreateNode(FRoot.get(), nullptr);
            Read.push_back(Node);
            ReadNode(Stream, Node);
        }
    } catch (...) {
        for (TCustomNode* Node : Read)
            TCustomNode::FreeSilently(Node);
        std::swap(FClassVersions, Versions);
        FCacheDirty = true;
        throw;
    }
    // The stream's direction and class ID stay once it has been read whole.
    KeepDescending.commit();
    CurrentClassID = HeaderClassID;
    KeepClassID.commit();
    ReplaceTopLevel(Read);
}

int32_t TCustomTree::StreamClassVersion(const TClassInfo& NodeClass) const
{
    const int32_t Current = NodeClass.Version ? NodeClass.Version() : 1;
    if (!FClassVersions || FReadingCopies)
        return Current;
    const auto It = FClassVersions->find(NodeClass.Name);
    return It == FClassVersions->end() ? Current : It->second;
}

void TCustomTree::SaveToFile(const QString& FileName)
{
    TMemoryStream Data;
    SaveToStream(&Data, nullptr);
    // Written beside the old file and renamed over it, so a failure never leaves half a file.
    SaveStateFile(FileName, QByteArrayView(reinterpret_cast<const char*>(Data.Memory()), qsizetype(Data.Size())));
}

void TCustomTree::LoadFromFile(const QString& FileName)
{
    TMemoryStream Data;
    Data.LoadFromFile(FileName);
    Data.SetPosition(0);
    LoadFromStream(&Data);
}

void TCustomTree::Assign(TPersistent* Source)
{
    if (auto* Tree = dynamic_cast<TCustomTree*>(Source)) {
        if (Tree == this)
            return;
        TMemoryStream Data;
        Tree->SaveToStream(&Data, nullptr);
        Data.SetPosition(0);
        LoadFromStream(&Data);
        FCacheDirty = true;
        return;
    }
    TPersistent::Assign(Source);
}

// ---------------------------------------------------------------------------------------------
// Class-version registry

WLX_DEFINE_NODE_CLASS(TClassVersionNode, TCustomNode)
WLX_DEFINE_TREE_CLASS(TClassVersionTree, TCustomTree)

std::unique_ptr<TCustomNodeList> TClassVersionNode::CreateChildList()
{
    return std::make_unique<TClassVersionNodeList>();
}

const TExceptionClass& TClassVersionNode::GetExceptionClass() const
{
    return ExceptionClassOf<EClassVersionNode>();
}

void TClassVersionNode::SaveToStream(TStream* Stream) const
{
    // Only a tree class entry (a top-level one) has a header.
    if (!Parent() || Parent()->Parent() || !AClass())
        return;
    StreamWriteString(Stream, WideToAnsi(AClass()->Name));
    StreamWriteInteger(Stream, ChildCount());
    for (int I = 0; I < ChildCount(); ++I) {
        const auto* Entry = static_cast<const TClassVersionNode*>(ChildList()->List()[size_t(I)]);
        StreamWriteInteger(Stream, Entry->AClass() && Entry->AClass()->Version ? Entry->AClass()->Version() : 1);
        StreamWriteString(Stream, Entry->AClass() ? WideToAnsi(Entry->AClass()->Name) : QByteArray());
    }
    StreamWriteInteger(Stream, AClass()->Version ? AClass()->Version() : 1);
}

TCustomNode* TClassVersionTree::NodeFactory(TCustomNode* Parent)
{
    if (!Parent || Parent == Root())
        return TCustomNode::NewContainer<TClassVersionNode>(Parent);
    return TCustomNode::NewLeaf<TClassVersionNode>(Parent);
}

const TExceptionClass& TClassVersionTree::GetExceptionClass() const
{
    return ExceptionClassOf<EClassVersionTree>();
}

void TClassVersionTree::SaveToStream(TStream* Stream, TCustomNode* Node)
{
    if (Node)
        Node->SaveToStream(Stream);
}

TClassVersionNode* TClassVersionTree::FindEntry(const TClassInfo& TreeClass) const
{
    for (TCustomNode* N : *Root()->ChildList())
        if (static_cast<TClassVersionNode*>(N)->AClass() == &TreeClass)
            return static_cast<TClassVersionNode*>(N);
    return nullptr;
}

namespace {
bool IsNodeOrTreeClass(const TClassInfo* Class)
{
    return Class && (Class->InheritsFrom(TCustomNode::StaticClass()) || Class->InheritsFrom(TCustomTree::StaticClass()));
}
}  // namespace

TClassVersionNode* TClassVersionTree::EntryFor(const TClassInfo& TreeClass)
{
    if (TClassVersionNode* Entry = FindEntry(TreeClass))
        return Entry;
    // Checked before the entry is made, so a refused class leaves no empty entry behind.
    if (!IsNodeOrTreeClass(&TreeClass))
        RaiseClassErrorDetail(ExceptionClassOf<EClassVersionNode>(), QStringLiteral("TClassVersionNode"),
                              QStringLiteral("SetAClass"), SNotNodeOrTreeClass, TreeClass.Name);
    auto* Entry = static_cast<TClassVersionNode*>(AddChild(nullptr, nullptr));
    SetAClass(Entry, &TreeClass);
    return Entry;
}

void TClassVersionTree::RegisterNodeClass(const TClassInfo& TreeClass, const TClassInfo& NodeClass)
{
    if (!IsNodeOrTreeClass(&NodeClass))
        RaiseClassErrorDetail(ExceptionClassOf<EClassVersionNode>(), QStringLiteral("TClassVersionNode"),
                              QStringLiteral("SetAClass"), SNotNodeOrTreeClass, NodeClass.Name);
    TClassVersionNode* Entry = EntryFor(TreeClass);
    for (const TClassInfo* C = &NodeClass; C; C = C->Parent) {
        bool Listed = false;
        for (TCustomNode* N : *Entry->ChildList())
            if (static_cast<TClassVersionNode*>(N)->AClass() == C) {
                Listed = true;
                break;
            }
        if (Listed)
            break;
        auto* Child = static_cast<TClassVersionNode*>(AddChild(Entry, nullptr));
        SetAClass(Child, C);
        if (C == &TCustomNode::StaticClass())
            break;
    }
}

void TClassVersionTree::SetAClass(TClassVersionNode* Entry, const TClassInfo* Class)
{
    if (!IsNodeOrTreeClass(Class))
        Entry->RaiseErrorDetail(QStringLiteral("SetAClass"), SNotNodeOrTreeClass, Class ? Class->Name : QString());
    Entry->SetData(const_cast<TClassInfo*>(Class));
}

TClassVersionTree& ClassVersionTree()
{
    static const std::unique_ptr<TClassVersionTree> Registry = TCustomTree::New<TClassVersionTree>();
    return *Registry;
}

void RegisterNodeClass(const TClassInfo& TreeClass, const TClassInfo& NodeClass)
{
    ClassVersionTree().RegisterNodeClass(TreeClass, NodeClass);
}
