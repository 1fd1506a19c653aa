/*
 * Keeps keywords as a tree of named, numbered nodes and converts that tree to and from lines of
 * text. A name goes in through SetKeyword, which refuses what the text form could not hold and
 * moves the node to its sorted place. FUsedIds mirrors the ids the nodes hold: making a node takes
 * the lowest clear bit, deleting one clears its bit, and a load rebuilds the set before it numbers
 * nodes that came without an id. Both loads run through the same parser, since LoadFromText only
 * wraps its text in a memory stream.
 */
#include "bookmarks/KeywordTrees.h"

#include <QRegularExpression>
#include <QStringList>

WLX_DEFINE_NODE_CLASS(TKeywordNode, TCustomNode)
WLX_DEFINE_TREE_CLASS(TKeywordTree, TCustomTree)

namespace {

const QString SNotAvailable = QStringLiteral("このメソッドは利用できません");
const QString SBadKeyword = QStringLiteral("キーワードに「:」、タブ、改行は使えません");

// Ids at or above this are refused when read from text: the used-id set is a bit array.
constexpr int32_t MaxKeywordId = 1 << 20;

int CompareKeywordNodes(const TCustomNode* A, const TCustomNode* B)
{
    return CompareKeywords(static_cast<const TKeywordNode*>(A)->Keyword(),
                           static_cast<const TKeywordNode*>(B)->Keyword());
}

// Cuts units up to U+0020 from both ends, so " 12\t" gives "12". Wider blanks such as U+3000 stay
// part of a name. Text made only of blanks ends with B equal to E and gives an empty string.
QString TrimBlanksAndControls(const QString& S)
{
    qsizetype B = 0, E = S.size();
    while (B < E && S[B].unicode() <= 0x20)
        ++B;
    while (E > B && S[E - 1].unicode() <= 0x20)
        --E;
    return S.mid(B, E - B);
}

}  // namespace

int CompareKeywords(const QString& A, const QString& B)
{
    return QString::compare(A, B, Qt::CaseInsensitive);
}

bool IsValidKeywordName(const QString& Name)
{
    for (QChar C : Name)
        if (C == u':' || C == u'\t' || C == u'\r' || C == u'\n')
            return false;
    return true;
}

std::unique_ptr<TCustomNodeList> TKeywordNode::CreateChildList()
{
    return std::make_unique<TKeywordNodeList>();
}

const TExceptionClass& TKeywordNode::GetExceptionClass() const
{
    return ExceptionClassOf<EKeywordNode>();
}

// The id is copied as it stands, so source and copy then share it, and the tree's used-id set is
// not told. A source of another class changes nothing.
void TKeywordNode::Assign(const TCustomNode* Source)
{
    if (const auto* S = dynamic_cast<const TKeywordNode*>(Source)) {
        Id = S->Id;
        FKeyword = S->FKeyword;
    }
}

void TKeywordNode::LoadFromStream(TStream*)
{
    RaiseError(QStringLiteral("LoadFromStream"), SNotAvailable);
}

void TKeywordNode::SaveToStream(TStream*) const
{
    RaiseError(QStringLiteral("SaveToStream"), SNotAvailable);
}

void TKeywordNode::SetKeyword(const QString& Value)
{
    // Checked before FKeyword is touched, so a refused name leaves the old one in place.
    if (!IsValidKeywordName(Value))
        RaiseErrorDetail(QStringLiteral("SetKeyword"), SBadKeyword, Value);
    FKeyword = Value;
    // A sorted parent list places by keyword: re-place the node under its new name.
    if (TCustomNode* P = Parent(); P && P->ChildList() && P->ChildList()->Sorted() &&
                                    P->ChildList()->IndexOfNode(this) >= 0) {
        // Reached only by a node already in the list. The load names a node before adding it;
        // IndexOfNode then finds nothing, and the later Add places it.
        P->ChildList()->Extract(this);
        P->ChildList()->Add(this);
        if (TCustomTree* T = Tree())
            T->SetCacheDirty();
    }
}

// ---------------------------------------------------------------------------------------------

void TKeywordTree::Create()
{
    TCustomTree::Create();
    SetSort(&CompareKeywordNodes, false);
}

std::unique_ptr<TCustomNodeList> TKeywordTree::CreateNodeList()
{
    return std::make_unique<TKeywordNodeList>();
}

TCustomNode* TKeywordTree::CreateRootNode()
{
    return TCustomNode::NewContainer<TKeywordNode>(nullptr);
}

const TExceptionClass& TKeywordTree::GetExceptionClass() const
{
    return ExceptionClassOf<EKeywordTree>();
}

TCustomNode* TKeywordTree::NodeFactory(TCustomNode* Parent)
{
    auto* Node = TCustomNode::NewContainer<TKeywordNode>(Parent);
    // The id comes first because the name is built from it: in an empty tree the first node gets
    // id 0 and the name "kw0".
    Node->Id = NewKeywordId();
    Node->SetKeyword(QStringLiteral("kw") + QString::number(Node->Id));
    return Node;
}

void TKeywordTree::Clear()
{
    TCustomTree::Clear();
    FUsedIds.Clear();
}

void TKeywordTree::DeleteNode(TCustomNode* Node)
{
    if (!Node)
        return;
    // The ids are read while the nodes still exist; the base call at the end deletes them. The
    // root is left out, as its Id was never taken from the set.
    TCustomNodeArray Nodes;
    Node->CollectSubtree(Nodes, Node != Root());
    for (TCustomNode* N : Nodes)
        if (const int32_t Id = static_cast<TKeywordNode*>(N)->Id; Id >= 0)
            FUsedIds.SetBit(Id, false);
    TCustomTree::DeleteNode(Node);
}

TKeywordNode* TKeywordTree::AddKeyword(TKeywordNode* Parent)
{
    return static_cast<TKeywordNode*>(AddChild(Parent));
}

TKeywordNode* TKeywordTree::InsertKeyword(TKeywordNode* Target, TNodeAttachMode Mode)
{
    return static_cast<TKeywordNode*>(InsertNode(Target, Mode));
}

int32_t TKeywordTree::NewKeywordId()
{
    // With 0, 1 and 3 in use this answers 2, so ids freed by a deletion are given out again.
    const int32_t Id = FUsedIds.FirstClear();
    FUsedIds.SetBit(Id, true);
    return Id;
}

void TKeywordTree::SetKeywordId(TKeywordNode* Node, int32_t Id)
{
    Node->Id = Id;
    // Two nodes may hold the same id, so clearing just the old bit could free an id still in use.
    // Building the set again from the nodes avoids that.
    RebuildUsedIds();
}

void TKeywordTree::RebuildUsedIds()
{
    FUsedIds.Clear();
    TCustomNodeArray Nodes;
    Root()->CollectSubtree(Nodes, false);
    // Passes over the -1 of nodes still waiting for an id, and ids so large that the bit array
    // would grow out of proportion.
    for (TCustomNode* N : Nodes)
        if (const int32_t Id = static_cast<TKeywordNode*>(N)->Id; Id >= 0 && Id < MaxKeywordId)
            FUsedIds.SetBit(Id, true);
}

bool TKeywordTree::FindById(int32_t Id, TKeywordNode*& Node)
{
    // Walks the whole tree on each call. When an id occurs twice the first node in pre-order wins;
    // on a miss Node is set to null.
    TCustomNodeArray Nodes;
    Root()->CollectSubtree(Nodes, false);
    for (TCustomNode* N : Nodes)
        if (static_cast<TKeywordNode*>(N)->Id == Id) {
            Node = static_cast<TKeywordNode*>(N);
            return true;
        }
    Node = nullptr;
    return false;
}

std::vector<TKeywordNode*> TKeywordTree::GetKeywordNodes(const TIntArray& Ids)
{
    // The result follows the order of Ids: an unknown id is dropped and a repeated one gives its
    // node twice.
    std::vector<TKeywordNode*> Result;
    for (int32_t Id : Ids)
        if (TKeywordNode* N; FindById(Id, N))
            Result.push_back(N);
    return Result;
}

QString TKeywordTree::GetKeywordsText(const TIntArray& Ids)
{
    QStringList Names;
    for (TKeywordNode* N : GetKeywordNodes(Ids))
        Names << N->Keyword();
    return Names.join(QStringLiteral(", "));
}

TKeywordNode* TKeywordTree::FindChild(TKeywordNode* Node, const QString& Keyword) const
{
    // Null stands for the root. Only direct children are compared, not deeper descendants.
    if (!Node)
        Node = KeywordRoot();
    for (int I = 0; I < Node->ChildCount(); ++I)
        if (CompareKeywords(Node->KeywordChild(I)->Keyword(), Keyword) == 0)
            return Node->KeywordChild(I);
    return nullptr;
}

void TKeywordTree::LoadFromStream(TStream* Stream)
{
    const int64_t Left = Stream->Size() - Stream->Position();
    QByteArray Bytes;
    // Rounded down to whole UTF-16 units: with 7 bytes left, 6 are read as 3 units.
    Bytes.resize(qsizetype(std::max<int64_t>(Left, 0)) & ~qsizetype(1));
    if (!Bytes.isEmpty())
        Stream->ReadBuffer(Bytes.data(), int32_t(Bytes.size()));
    // The text form has no byte-order mark: a first keyword may begin with U+FEFF or U+FFFE,
    // so the units are taken as they are (fromUtf16 would drop the one and swap on the other).
    const QString Text(reinterpret_cast<const QChar*>(Bytes.constData()), Bytes.size() / 2);

    // Only after the bytes are in, so a read that throws leaves the old keywords standing.
    Clear();
    struct TRead {
        TKeywordNode* Node;
        int Depth;
    };
    std::vector<TRead> Read;
    std::vector<TKeywordNode*> NeedId;
    const QStringList Lines = Text.split(QRegularExpression(QStringLiteral("\r\n|\r|\n")));
    for (const QString& Line : Lines) {
        int Depth = 0;
        while (Depth < Line.size() && Line[Depth] == u'\t')
            ++Depth;
        const qsizetype Colon = Line.indexOf(u':');
        if (Colon < 0)
            continue;
        const QString Name = TrimBlanksAndControls(Line.mid(Depth, Colon - Depth));
        const QString IdText = TrimBlanksAndControls(Line.mid(Colon + 1));
        // A name the text form cannot hold (a TAB inside it) is skipped like a line without
        // ':', so that one bad line never stops the load of a bookmark file.
        if (!IsValidKeywordName(Name))
            continue;
        TKeywordNode* Parent = nullptr;
        // The parent is the nearest earlier line with a smaller depth, so skipped levels do no
        // harm: with depths 0, 2, 1 the second and third lines both go under the first. Read keeps
        // file order, whatever order the sorted lists take.
        if (Depth > 0)
            for (auto It = Read.rbegin(); It != Read.rend(); ++It)
                if (It->Depth < Depth) {
                    Parent = It->Node;
                    break;
                }
        // Made directly (not through NodeFactory) so that no id is taken before the file's
        // own ids are known.
        auto* Node = TCustomNode::NewContainer<TKeywordNode>(Parent ? Parent : KeywordRoot());
        // The node's own list needs the tree and the sort order before a deeper line adds a child
        // to it.
        if (TCustomNodeList* L = Node->ChildList()) {
            L->NotifyTree = this;
            L->SetNodeCompare(SortCompare(), false);
        }
        Node->SetKeyword(Name);
        bool Ok = false;
        const int32_t Id = IdText.toInt(&Ok, 10);
        // toInt alone would accept "+5"; this refuses it. "-5" passes here and fails the range
        // test below.
        const bool Digits = !IdText.isEmpty() && (IdText[0].isDigit() || IdText[0] == u'-');
        if (Ok && Digits && Id >= 0 && Id < MaxKeywordId)
            Node->Id = Id;
        else {
            Node->Id = -1;
            NeedId.push_back(Node);
        }
        (Parent ? Parent : KeywordRoot())->ChildList()->Add(Node);
        Read.push_back({Node, Depth});
    }
    // Ids from the text are marked first, then the rest are filled in. With ids 0, none and 1, the
    // middle keyword gets 2; numbering it during the loop would have given it 1, which the next
    // line holds.
    RebuildUsedIds();
    for (TKeywordNode* N : NeedId) {
        N->Id = NewKeywordId();
    }
    SetCacheDirty();
}

void TKeywordTree::SaveToStream(TStream* Stream, TCustomNode*)
{
    const QString Text = GetAsText();
    // No length goes before the text, and the load reads to the end of its stream, so anything
    // written after it would be parsed as keywords.
    Stream->WriteBuffer(Text.utf16(), int32_t(Text.size() * 2));
}

QString TKeywordTree::GetAsText()
{
    QString Text;
    TCustomNodeArray Nodes;
    Root()->CollectSubtree(Nodes, false);
    // Parents come before their children here, which the load needs to find a parent among the
    // lines already read.
    for (TCustomNode* N : Nodes) {
        const auto* K = static_cast<TKeywordNode*>(N);
        Text += QString(K->Level(), u'\t') + K->Keyword() + u':' + QString::number(K->Id) + CRLF;
    }
    return Text;
}

void TKeywordTree::LoadFromText(const QString& Text)
{
    TMemoryStream Data(QByteArray(reinterpret_cast<const char*>(Text.utf16()), Text.size() * 2));
    LoadFromStream(&Data);
}

void TKeywordTree::SetSorted(bool On)
{
    // The load passes this same compare on to the nodes it makes, so later loads follow the
    // setting.
    FSorted = On;
    SetSort(On ? &CompareKeywordNodes : nullptr, false);
}
