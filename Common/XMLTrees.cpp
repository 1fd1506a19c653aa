#include "Common/XMLTrees.h"

#include "RUV/RuvHTTP.h"
#include "RUV/RuvStringReader.h"
#include "RUV/RuvStrings.h"
#include "platform/CodePage.h"

WLX_DEFINE_NODE_CLASS(TXMLNode, TCustomNode)
WLX_DEFINE_TREE_CLASS(TXMLTree, TCustomTree)

namespace {

bool ItemHasWrittenValue(const QString& Item)
{
    const qsizetype Eq = Item.indexOf(u'=');
    return Eq >= 0 && QStringView(Item).mid(Eq + 1) != u"\"\"";
}

QString Tabs(int Count)
{
    return QString(Count, u'\t');
}

} // namespace

QString EncodeUnmappable(const QString& Line, uint8_t Charset)
{
    if (Charset != csShiftJIS && Charset != csEUCJP)
        return Line;
    // Held means read back as the same character: a one-way mapping (U+301C written as the
    // code that reads as U+FF5E) would change the text.
    auto Unmappable = [](const QChar* P) {
        if (P->isSurrogate())
            return true;
        if (P->unicode() < 0x80)
            return false;
        const int Code = WideCharToCP932(P->unicode());
        return Code < 0 || CP932ToWideChar(uint16_t(Code)) != P->unicode();
    };
    const QChar* Begin = Line.constData();
    const QChar* End = Begin + Line.size();
    const QChar* P = Begin;
    while (P < End && !Unmappable(P))
        ++P;
    if (P == End)
        return Line;
    QString R(Begin, P - Begin);
    while (P < End) {
        if (!Unmappable(P)) {
            R += *P++;
            continue;
        }
        char32_t Code = P->unicode();
        if (P->isHighSurrogate() && P + 1 < End && (P + 1)->isLowSurrogate()) {
            Code = QChar::surrogateToUcs4(*P, *(P + 1));
            ++P;
        }
        ++P;
        // A lone surrogate cannot be written in any charset; it is dropped.
        if (Code < 0xD800 || Code > 0xDFFF)
            R += QStringLiteral("&#") + QString::number(uint32_t(Code)) + u';';
    }
    return R;
}

// ---------------------------------------------------------------------------------------------
// TXMLNodeList

TXMLNode* TXMLNodeList::XMLItems(int Index) const
{
    return static_cast<TXMLNode*>(Items(Index));
}

TXMLNode* TXMLNodeList::XMLLast() const
{
    return Count() > 0 ? XMLItems(Count() - 1) : nullptr;
}

// ---------------------------------------------------------------------------------------------
// TXMLNode

TXMLNode::TXMLNode() : FTagData(std::make_unique<TTagData>()) {}

TXMLNode::~TXMLNode() = default;

std::unique_ptr<TCustomNodeList> TXMLNode::CreateChildList()
{
    return std::make_unique<TXMLNodeList>();
}

const TExceptionClass& TXMLNode::GetExceptionClass() const
{
    return ExceptionClassOf<EXMLNode>();
}

TXMLNode* TXMLNode::XMLParent() const
{
    return static_cast<TXMLNode*>(Parent());
}

TXMLNode* TXMLNode::XMLChildren(int Index) const
{
    return static_cast<TXMLNode*>(Children(Index));
}

QString TXMLNode::GetText() const
{
    const TTagData& T = *FTagData;
    if (T.Kind != tkElement)
        return T.GetSource();
    QString R = u'<' + T.Name;
    for (int I = 0; I < T.Attributes.Count(); ++I) {
        const QString& Item = T.Attributes.Strings(I);
        if (!ItemHasWrittenValue(Item))
            continue;
        // Written as XML wants it, whatever the source had: in double quotes, with its
        // references read once and only what markup needs encoded.
        const qsizetype Eq = Item.indexOf(u'=');
        R += u' ' + QStringView(Item).left(Eq) + QStringLiteral("=\"")
             + EncodeHTMLEntities(DecodeHTMLEntities(Dequote(Item.mid(Eq + 1)))) + u'"';
    }
    if (T.Empty)
        return R + QStringLiteral(" />");
    R += u'>';
    if (!T.Text.isEmpty())
        R += EncodeHTMLEntities(DecodeHTMLEntities(T.Text));
    return R;
}

// ---------------------------------------------------------------------------------------------
// TXMLTree

TCustomNode* TXMLTree::NodeFactory(TCustomNode* Parent)
{
    return TCustomNode::NewContainer<TXMLNode>(Parent);
}

const TExceptionClass& TXMLTree::GetExceptionClass() const
{
    return ExceptionClassOf<EXMLTree>();
}

void TXMLTree::LoadFromStream(TStream* Stream)
{
    const QString Method = QStringLiteral("LoadFromStream");
    const QString SyntaxError = QStringLiteral("Syntax Error");
    Clear();

    TStringReader Reader;
    Reader.Open(Stream);
    if (Reader.Text()->Charset() == csShiftJIS)
        Reader.Text()->SetCharset(SniffCharset(Stream));

    TTagTokenizer Tokens;
    QString Lead;
    Tokens.Open(&Reader, Lead);

    // Current is the innermost open element; its parent is taken before a handler may free it.
    auto Complete = [this](TXMLNode* Node) {
        if (OnNodeComplete)
            OnNodeComplete(this, Node);
    };
    TXMLNode* Current = XMLRoot();
    int Depth = 0;
    int Index = 1;
    for (; Tokens.Next(); ++Index) {
        const TTagData& T = *Tokens.TagData();
        if (T.Kind == tkElement && T.IsEndTag) {
            if (Current == XMLRoot() || Current->TagData()->Name != T.Name) {
                RaiseErrorDetail(Method, SyntaxError,
                                 QStringLiteral("No.") + QString::number(Index) + QStringLiteral(": ")
                                     + Current->TagData()->Name + QStringLiteral(" != ") + T.Name);
            }
            TXMLNode* Done = Current;
            Current = Current->XMLParent();
            --Depth;
            Complete(Done);
            if (Current == XMLRoot())
                break;  // anything after the first complete top-level element is ignored
            continue;
        }
        switch (T.Kind) {
        case tkComment:
            Current->TagData()->AppendText(EncodeHTMLEntities(DecodeHTMLEntities(T.Text)));
            break;
        case tkBracketed:
            Current->TagData()->Text = EncodeHTMLEntities(DecodeHTMLEntities(T.Text));
            break;
        default: {
            // Deeper nesting than anyone writes is refused before it can exhaust the stack of
            // whoever walks the tree recursively; an empty element counts as a level too.
            if (Depth >= MaxDepth) {
                RaiseErrorDetail(Method, SyntaxError,
                                 QStringLiteral("No.") + QString::number(Index)
                                     + QStringLiteral(": nesting deeper than ") + QString::number(MaxDepth));
            }
            TXMLNode* Node = AddXMLChild(Current);
            Node->TagData()->Assign(T);
            const bool Open = !T.Empty;
            if (OnNodeAdded)
                OnNodeAdded(this, Node);
            if (Open) {
                Current = Node;
                ++Depth;
            } else {
                Complete(Node);
            }
            break;
        }
        }
    }
    // Elements left open at the end of the stream are taken as they are.
    while (Current != XMLRoot()) {
        TXMLNode* Done = Current;
        Current = Current->XMLParent();
        Complete(Done);
    }
}

void TXMLTree::SaveToStream(TStream* Stream, TCustomNode* Node)
{
    TStrStream Text(Stream, 32768);
    TXMLNode* First = GetFirstXML();
    const bool FirstIsDeclaration = First && First->TagData()->Kind == tkProcessing
                                    && First->TagData()->Name.compare(u"xml", Qt::CaseInsensitive) == 0;
    if (FirstIsDeclaration) {
        const QString Encoding = First->TagData()->GetAttribute(QStringLiteral("encoding")).toUpper();
        if (Encoding == u"SHIFT_JIS" || Encoding == u"ISO-2022-JP")
            Text.SetCharset(csShiftJIS);
        else if (Encoding == u"UTF-8")
            Text.SetCharset(csUTF8);
        else if (Encoding == u"EUC-JP" || Encoding == u"EUC_JP")
            Text.SetCharset(csEUCJP);
    }
    Text.WriteBOM();
    Text.WriteXMLDeclaration(QStringLiteral("1.0"));

    struct TOpen {
        TXMLNode* Node;
        int Level;
    };
    std::vector<TOpen> Stack;
    const bool Whole = Node == nullptr;
    TXMLNode* N = Whole ? First : static_cast<TXMLNode*>(Node);
    const int NodeLevel = Whole ? 0 : N->Level();
    for (; N; N = GetNextXML(N)) {
        // The declaration was written above already.
        if (Whole && N == First && FirstIsDeclaration)
            continue;
        const int L = N->Level();
        // With a given node, its subtree ends at the next node that is not below it.
        if (!Whole && N != Node && L <= NodeLevel)
            break;
        QString Line;
        while (!Stack.empty() && Stack.back().Level >= L) {
            const TOpen T = Stack.back();
            Stack.pop_back();
            Line += Tabs(T.Level) + QStringLiteral("</") + T.Node->TagData()->Name + u'>' + CRLF;
        }
        Line += Tabs(L);
        const TTagData& T = *N->TagData();
        const bool Element = T.Kind == tkElement;
        if (Element && !T.Empty && !T.Text.isEmpty() && N->ChildCount() == 0) {
            Line += N->GetText() + QStringLiteral("</") + T.Name + u'>';
        } else if (Element && !T.Empty) {
            // Still open: its children follow (an element with text and children keeps them
            // inside it).
            Stack.push_back({N, L});
            Line += N->GetText();
        } else {
            Line += N->GetText();
        }
        Text.WriteLine(EncodeUnmappable(Line, Text.Charset()));
        if (!Whole && Stack.empty())
            break;
    }
    QString Last;
    while (!Stack.empty()) {
        const TOpen T = Stack.back();
        Stack.pop_back();
        Last += Tabs(T.Level) + QStringLiteral("</") + T.Node->TagData()->Name + u'>';
    }
    Text.WriteLine(EncodeUnmappable(Last, Text.Charset()));
}

bool TXMLTree::FindElement(const QString& Name, TXMLNode* Start, TXMLNode*& Found, int Scope)
{
    Found = nullptr;
    if (!Start)
        Start = XMLRoot();
    auto Matches = [&Name](const TCustomNode* C) {
        return static_cast<const TXMLNode*>(C)->TagData()->Name == Name;
    };
    if (Scope != fsSubtree) {
        const TCustomNode* Parent = Scope == fsChildren ? Start : (Start->IsRoot() ? Start : Start->Parent());
        for (int I = 0; I < Parent->ChildCount(); ++I) {
            if (Matches(Parent->Children(I))) {
                Found = static_cast<TXMLNode*>(Parent->Children(I));
                return true;
            }
        }
        return false;
    }
    // Pre-order below Start, without recursion.
    std::vector<std::pair<const TCustomNode*, int>> Path{{Start, 0}};
    while (!Path.empty()) {
        auto& [P, Next] = Path.back();
        if (Next >= P->ChildCount()) {
            Path.pop_back();
            continue;
        }
        TCustomNode* C = P->Children(Next++);
        if (Matches(C)) {
            Found = static_cast<TXMLNode*>(C);
            return true;
        }
        if (C->ChildCount() > 0)
            Path.push_back({C, 0});
    }
    return false;
}
