// XML form of the trees: every tree saves itself as an XML document whose elements its nodes
// produce, and loads itself from a parsed TXMLTree by mapping element names to node kinds
// through its tag table.

#include "Common/Trees.h"

#include "Common/XMLTrees.h"
#include "RUV/RuvStrStream.h"

#include <QSaveFile>

namespace {

const QString SRootMissing = QStringLiteral("Root element not found");

// The element writer: P's start tag, its children (leaves as one or two lines, containers
// recursively), then P's end tag (also when it is empty).
void WriteElement(TStrStream& Text, const TCustomNode* P)
{
    Text.WriteLine(P->GetXMLTag(false));
    for (int I = 0; I < P->ChildCount(); ++I) {
        const TCustomNode* C = P->Children(I);
        if (C->ChildCount() == 0) {
            Text.WriteLine(C->GetXMLTag(false));
            const QString End = C->GetXMLTag(true);
            if (!End.isEmpty())
                Text.WriteLine(End);
        } else {
            WriteElement(Text, C);
        }
    }
    Text.WriteLine(P->GetXMLTag(true));
}

} // namespace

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

QString TCustomNode::GetXMLTag(bool Closing) const
{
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
            R += CRLF + Content;
        return R;
    }
    if (IsRoot())
        return Start + u'>' + CRLF + QStringLiteral("</") + Name + u'>';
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
    TStrStream Text(Stream, 65535);
    Text.SetCharset(Charset);
    WriteXMLHeader(&Text);
    WriteElement(Text, Root());
}

void TCustomTree::SaveToXMLFile(const QString& FileName)
{
    // Written beside the old file and renamed over it, so a failure never leaves half a file.
    TMemoryStream Data;
    SaveToXMLStream(&Data);
    QSaveFile File(FileName);
    const QByteArray Bytes = Data.Bytes();
    if (!File.open(QIODevice::WriteOnly) || File.write(Bytes) != Bytes.size() || !File.commit())
        throw EFCreateError(QStringLiteral("Cannot create file \"%1\". %2").arg(FileName, File.errorString()));
}

QString TCustomTree::SaveToXMLString()
{
    // The document as text: the declaration and the elements, without a byte-order mark.
    TMemoryStream Data;
    {
        TStrStream Text(&Data, 65535);
        Text.SetCharset(csUTF16LE);
        Text.WriteXMLDeclaration(QStringLiteral("1.0"));
        WriteElement(Text, Root());
    }
    return QString::fromUtf16(reinterpret_cast<const char16_t*>(Data.Memory()), qsizetype(Data.Size() / 2));
}

void TCustomTree::LoadFromXMLStream(TStream* Stream)
{
    auto XML = TCustomTree::New<TXMLTree>();
    XML->LoadFromStream(Stream);

    // The parser lower-cases element names, so the root is looked for in lower case too.
    const QString RootName = GetRootTagName().toLower();
    TXMLNode* Element = nullptr;
    // Without the root element the tree is left as it is: loading an unrelated or damaged file
    // must not empty it (a later save would wipe the user's file).
    if (!XML->FindElement(RootName, nullptr, Element, fsChildren))
        RaiseErrorDetail(QStringLiteral("LoadFromXMLStream"), SRootMissing, GetRootTagName());

    Clear();
    Root()->LoadFromXML(XML.get(), Element);

    // Each node is created, loaded (with its subtree) and only then linked, so that a sorted
    // list places it by its loaded payload. A node whose loading fails is freed; the nodes
    // linked before it stay. A change is reported when a node (with its whole subtree) joins
    // the tree, never for a node whose parent is not linked yet.
    struct TFrame {
        TCustomNode* Node;    // the node being built
        TXMLNode* Element;    // its element
        int Next;             // the next child element to look at
    };
    std::vector<TFrame> Stack{{Root(), Element, 0}};
    auto Link = [this](TCustomNode* Node) {
        Node->Parent()->ChildList()->Add(Node);
        SetCacheDirty();
        if (Node->Parent() == Root())
            Changed(Node, ckChildAdded);
    };
    try {
        while (!Stack.empty()) {
            TFrame& F = Stack.back();
            if (F.Next >= F.Element->ChildCount()) {
                TCustomNode* Done = F.Node;
                Stack.pop_back();
                if (!Stack.empty())
                    Link(Done);
                continue;
            }
            TXMLNode* E = F.Element->XMLChildren(F.Next++);
            if (!LookupTag(E->TagData()->Name))
                continue;  // unknown elements are skipped with everything inside them
            TCustomNode* N = CreateNode(F.Node, nullptr);
            try {
                if (E->ChildCount() == 0) {
                    N->LoadFromXML(XML.get(), E);
                    Link(N);
                    continue;
                }
                N->LoadFromXML(XML.get(), E);
            } catch (...) {
                TCustomNode::FreeSilently(N);
                throw;
            }
            Stack.push_back({N, E, 0});
        }
    } catch (...) {
        // Nodes still being built are not linked yet: free them, innermost first.
        for (size_t I = Stack.size(); I-- > 1;)
            TCustomNode::FreeSilently(Stack[I].Node);
        SetCacheDirty();
        throw;
    }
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
