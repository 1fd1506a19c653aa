// XML form of the trees: every tree saves itself as an XML document whose elements its nodes
// produce, and loads itself from a parsed TXMLTree by mapping element names to node kinds
// through its tag table.

#include "Common/Trees.h"
#include "platform/DamagedFiles.h"
#include "platform/WholeFileWriter.h"

#include "Common/XMLTrees.h"
#include "RUV/RuvStrStream.h"

#include <QScopeGuard>
#include <QScopedValueRollback>

#include <algorithm>

namespace {

const QString SRootMissing = QStringLiteral("Root element not found");

// The node whose tag the element writer is asking for, and its level: GetIndent takes the
// level from here instead of walking up to the root for every line.
thread_local const TCustomNode* WritingNode = nullptr;
thread_local int WritingLevel = 0;

// The element writer, in pre-order with an explicit stack so that no depth of tree exhausts the
// call stack: P's start tag, its children (leaves as one or two lines, containers in the same
// way), then P's end tag (also when it is empty).
void WriteElements(TStrStream& Text, const TCustomNode* Root)
{
    qsizetype Dropped = 0;
    const auto Log = qScopeGuard([&Dropped] { TXMLWriteTarget::LogDropped(Dropped); });
    auto Put = [&Text, &Dropped](const QString& Line) {
        Text.WriteLine(EncodeUnmappable(DropXMLControls(Line, Dropped), Text.Charset()));
    };
    const auto Forget = qScopeGuard([] { WritingNode = nullptr; });
    auto Tag = [](const TCustomNode* N, int Level, bool Closing) {
        WritingNode = N;
        WritingLevel = Level;
        return N->GetXMLTag(Closing);
    };
    struct TFrame {
        const TCustomNode* Node;
        int Level;  // Level() of the node (0 for the root and the top-level nodes)
        int Next;   // the next child to write
    };
    std::vector<TFrame> Stack;
    Put(Tag(Root, 0, false));
    Stack.push_back({Root, 0, 0});
    while (!Stack.empty()) {
        TFrame& F = Stack.back();
        if (F.Next >= F.Node->ChildCount()) {
            Put(Tag(F.Node, F.Level, true));
            Stack.pop_back();
            continue;
        }
        const TCustomNode* C = F.Node->Children(F.Next++);
        const int Level = F.Node->IsRoot() ? 0 : F.Level + 1;
        if (C->ChildCount() == 0) {
            Put(Tag(C, Level, false));
            const QString End = Tag(C, Level, true);
            if (!End.isEmpty())
                Put(End);
        } else {
            Put(Tag(C, Level, false));
            Stack.push_back({C, Level, 0});
        }
    }
}

// A stream into a file being saved: what is written goes to the file as it comes (a short write
// raises EWriteError through WriteBuffer, and the file is then not committed). The text stream
// only appends, so the stream answers where it stands and moves nowhere.
class TSaveFileStream final : public TStream {
public:
    explicit TSaveFileStream(TWholeFileWriter& File) : FFile(File) {}
    int32_t Read(void*, int32_t) override { return 0; }
    int32_t Write(const void* Buffer, int32_t Count) override
    {
        if (Count <= 0 || !FFile.WriteAll(QByteArrayView(static_cast<const char*>(Buffer), Count)))
            return 0;
        FWritten += Count;
        return Count;
    }
    int64_t Seek(int64_t, int) override { return FWritten; }
    int64_t Size() override { return FWritten; }

private:
    TWholeFileWriter& FFile;
    int64_t FWritten = 0;
};

} // namespace

int SubtreeLevels(const TCustomNode* Node)
{
    // Pre-order with an explicit stack: the trees measured here are the ones too deep to recurse.
    int Deepest = 1;
    std::vector<std::pair<const TCustomNode*, int>> Path{{Node, 0}};
    while (!Path.empty()) {
        auto& [P, Next] = Path.back();
        if (Next >= P->ChildCount()) {
            Path.pop_back();
            continue;
        }
        const TCustomNode* C = P->Children(Next++);
        Path.push_back({C, 0});
        Deepest = std::max(Deepest, int(Path.size()));
    }
    return Deepest;
}

int TCustomNode::IndentLevel() const
{
    return this == WritingNode ? WritingLevel : Level();
}

// ---------------------------------------------------------------------------------------------
// Node side

QString TCustomNode::GetXMLAttributes() const
{
    return QString();
}

QString TCustomNode::GetXMLContent() const
{
    return QString();
}

void TCustomNode::LoadFromXML(TXMLTree* XMLTree, TXMLNode* Element) {}

QString TCustomNode::XMLLineEnd() const
{
    const TCustomTree* T = Tree();
    return T && T->LineFeedOnly ? QStringLiteral("\n") : CRLF;
}

QString TCustomNode::GetXMLTag(bool Closing) const
{
    // The element writer knows the level; GetIndent takes it from there.
    const TCustomTree* T = IsRoot() ? Tree() : nullptr;
    const QString Name = T ? T->GetRootTagName() : GetTagName();
    const QString Content = GetXMLContent();
    const bool Open = ChildCount() > 0 || !Content.isEmpty();
    if (Closing)
        return Open ? GetIndent(0) + QStringLiteral("</") + Name + u'>' : QString();

    const QString Attributes = GetXMLAttributes();
    QString Start = u'<' + Name;
    if (!Attributes.isEmpty())
        Start += u' ' + Attributes;
    if (Open) {
        QString R = GetIndent(0) + Start + u'>';
        if (!Content.isEmpty())
            R += XMLLineEnd() + Content;
        return R;
    }
    if (IsRoot())
        return Start + u'>' + XMLLineEnd() + QStringLiteral("</") + Name + u'>';
    return GetIndent(0) + Start + QStringLiteral(" />");
}

// ---------------------------------------------------------------------------------------------
// Tree side

QString TCustomTree::GetRootTagName() const
{
    return Root()->GetTagName();
}

void TCustomTree::WriteXMLHeader(TStrStream* TextStream)
{
    TextStream->WriteBOM();
    TextStream->WriteXMLDeclaration(QStringLiteral("1.0"));
}

void TCustomTree::SaveToXMLStream(TStream* Stream)
{
    if (SubtreeLevels(Root()) > MaxTreeDepth)
        RaiseErrorDetail(QStringLiteral("SaveToXMLStream"), QStringLiteral("Tree too deep"),
                         QStringLiteral("nesting deeper than %1 levels").arg(MaxTreeDepth));
    TStrStream Text(Stream, 65535);
    Text.SetCharset(Charset);
    Text.SetLineFeedOnly(LineFeedOnly);
    WriteXMLHeader(&Text);
    WriteElements(Text, Root());
}

void TCustomTree::SaveToXMLFile(const QString& FileName)
{
    // Written beside the old file and renamed over it, so a failure never leaves half a file;
    // the text goes straight into the new file rather than through a copy of it in memory.
    // A file that did not read cleanly is copied aside first.
    KeepDamagedFile(FileName);
    RemoveStaleSaveTemporaries(FileName);
    TWholeFileWriter File(FileName);
    if (File.Open()) {
        try {
            TXMLWriteTarget Target(FileName);
            TSaveFileStream Out(File);
            SaveToXMLStream(&Out);
        } catch (const EWriteError&) {
            // A write the file did not take: the writer holds the reason, and the commit below
            // raises it.
            if (!File.Failed())
                throw;
        }
    }
    CommitOrRaise(File);
    NoteFileWritten(FileName);
}

QString TCustomTree::SaveToXMLString()
{
    // The document as text: the declaration and the elements, without a byte-order mark.
    TMemoryStream Data;
    {
        TStrStream Text(&Data, 65535);
        Text.SetCharset(csUTF16LE);
        Text.WriteXMLDeclaration(QStringLiteral("1.0"));
        WriteElements(Text, Root());
    }
    return QString::fromUtf16(reinterpret_cast<const char16_t*>(Data.Memory()), qsizetype(Data.Size() / 2));
}

void TCustomTree::LoadFromXMLStream(TStream* Stream)
{
    auto XML = TCustomTree::New<TXMLTree>();
    try {
        XML->LoadFromStream(Stream);
    } catch (const Exception&) {
        // A store's own file keeps what stands before the fault (a cut inside a tag).
        if (!FKeepClosedElements)
            throw;
        FCutShort = true;
    }

    // The parser lower-cases element names, so the root is looked for in lower case too.
    const QString RootName = GetRootTagName().toLower();
    TXMLNode* Element = nullptr;
    // Without the root element the tree is left as it is: loading an unrelated or damaged file
    // must not empty it (a later save would wipe the user's file).
    if (!XML->FindElement(RootName, nullptr, Element, fsChildren))
        RaiseErrorDetail(QStringLiteral("LoadFromXMLStream"), SRootMissing, GetRootTagName());
    // A root element that never closes is a file cut short: what was read is only a part of
    // it, and a save of that part would write it over the whole file. (Reading stops at the
    // root's end tag, so an element still open at the end lies inside it.)
    if (!Element->Empty() && XML->EndedOpen()) {
        if (!FKeepClosedElements)
            RaiseErrorDetail(QStringLiteral("LoadFromXMLStream"), QStringLiteral("Root element not closed"),
                             GetRootTagName());
        FCutShort = true;
    }

    // The nodes are built beside the current ones and take their place only when every one of
    // them has loaded, so a failure (a node class, a list hook) leaves the tree as it was and a
    // later save cannot write half a tree over the user's file. A node is linked into its
    // parent's list only once it has loaded, so a sorted list places it by its payload; the
    // children of one parent are linked together (AddAll), which keeps a sorted load near
    // linear in any order of keys.
    struct TFrame {
        TCustomNode* Node;          // the node being built (the root for frame 0)
        TXMLNode* Element;          // its element
        int Next;                   // the next child element to look at
        TCustomNodeArray Children;  // loaded, not linked yet
    };
    std::vector<TFrame> Stack;
    Stack.push_back({Root(), Element, 0, {}});
    TCustomNodeArray Top;
    try {
        while (!Stack.empty()) {
            TFrame& F = Stack.back();
            if (F.Next >= F.Element->ChildCount()) {
                if (Stack.size() == 1) {
                    Top = std::move(F.Children);
                    Stack.pop_back();
                    break;
                }
                TCustomNode* Done = F.Node;
                const TCustomNodeArray Children = std::move(F.Children);
                F.Children.clear();
                if (!Children.empty())
                    Done->ChildList()->AddAll(Children);  // from here on they belong to Done
                Stack.pop_back();
                Stack.back().Children.push_back(Done);
                continue;
            }
            TXMLNode* E = F.Element->XMLChildren(F.Next++);
            if (!LookupTag(E->Name()))
                continue;  // unknown elements are skipped with everything inside them
            if (FKeepClosedElements && XML->LeftOpen(E))
                continue;  // cut open: what it holds is not all there
            // No deeper than the savers write (frame k holds a node of level k + 1, the root
            // counting as one).
            if (int(Stack.size()) >= MaxTreeDepth)
                RaiseErrorDetail(QStringLiteral("LoadFromXMLStream"), QStringLiteral("Syntax Error"),
                                 QStringLiteral("nesting deeper than %1 levels").arg(MaxTreeDepth));
            TCustomNode* N = CreateNode(F.Node, nullptr);
            try {
                N->LoadFromXML(XML.get(), E);
            } catch (...) {
                TCustomNode::FreeSilently(N);
                throw;
            }
            if (E->ChildCount() == 0)
                F.Children.push_back(N);
            else
                Stack.push_back({N, E, 0, {}});
        }
        // The root's own payload last: a failure there, too, leaves the tree as it was.
        Root()->LoadFromXML(XML.get(), Element);
    } catch (...) {
        for (size_t I = Stack.size(); I-- > 0;) {
            for (TCustomNode* C : Stack[I].Children)
                TCustomNode::FreeSilently(C);
            if (I > 0)
                TCustomNode::FreeSilently(Stack[I].Node);
        }
        for (TCustomNode* C : Top)
            TCustomNode::FreeSilently(C);
        SetCacheDirty();
        throw;
    }

    ReplaceTopLevel(Top);
    // Each top-level node (with its whole subtree) is reported once all are in place, taken
    // from the list itself so that a handler that deletes nodes never meets a freed one.
    const int Count = Root()->ChildCount();
    for (int I = 0; I < Count && I < Root()->ChildCount(); ++I)
        Changed(Root()->Children(I), ckChildAdded);
}

bool TCustomTree::LoadClosedElementsFromXMLStream(TStream* Stream)
{
    const QScopedValueRollback<bool> Keep(FKeepClosedElements, true);
    FCutShort = false;
    LoadFromXMLStream(Stream);
    return !FCutShort;
}

void TCustomTree::LoadFromXMLFile(const QString& FileName)
{
    TFileStream File(FileName, fmOpenRead | fmShareDenyWrite);
    LoadFromXMLStream(&File);
}

void TCustomTree::LoadFromXMLString(const QString& S)
{
    // The text's own UTF-16 units, behind a byte-order mark so that they are read as UTF-16
    // and not sniffed as Shift_JIS.
    QByteArray Bytes;
    if (!S.startsWith(QChar(0xFEFF)))
        Bytes = QByteArray("\xFF\xFE", 2);
    Bytes.append(reinterpret_cast<const char*>(S.utf16()), S.size() * 2);
    TMemoryStream Data(Bytes);
    LoadFromXMLStream(&Data);
}
