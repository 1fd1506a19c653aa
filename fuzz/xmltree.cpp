// The XML tree load: the bytes are parsed into a TXMLTree (charset from the mark, else sniffed)
// and written back as markup, and loaded into a store through the tree framework's XML form
// (root element, tag names registered per class, attributes and content decoded). Every
// element must answer the same in its compact and its full form.

#include "Common/XMLTrees.h"
#include "RUV/RuvHTTP.h"
#include "fuzz/FuzzSupport.h"

namespace {

// A store of the kind the browser's XML files are: folders and bookmarks with a title
// attribute and an optional note as content.
class TFuzzItem : public TCustomNode {
    WLX_NODE_CLASS(TFuzzItem)
public:
    static QString ClassTagName() { return QStringLiteral("bookmark"); }
    QString Title;
    QString Note;

    QString GetXMLAttributes() const override
    {
        return IsRoot() ? QString() : QStringLiteral("title=\"") + EncodeHTMLEntities(Title) + QStringLiteral("\" ");
    }
    QString GetXMLContent() const override { return EncodeHTMLEntities(Note); }
    void LoadFromXML(TXMLTree*, TXMLNode* Element) override
    {
        Title = DecodeHTMLEntities(Element->GetAttribute(QStringLiteral("title")));
        Note = DecodeHTMLEntities(Element->Text());
    }
};

class TFuzzFolder : public TFuzzItem {
    WLX_NODE_CLASS(TFuzzFolder)
public:
    static QString ClassTagName() { return QStringLiteral("folder"); }
};

class TFuzzStore : public TCustomTree {
    WLX_TREE_CLASS(TFuzzStore)
public:
    void Create() override
    {
        TCustomTree::Create();
        RegisterTag<TFuzzFolder>(1);
        RegisterTag<TFuzzItem>(2);
    }
    TCustomNode* NodeFactory(TCustomNode* Parent) override
    {
        if (!Parent || CurrentClassID == 1)
            return TCustomNode::NewContainer<TFuzzFolder>(Parent);
        return TCustomNode::NewLeaf<TFuzzItem>(Parent);
    }
    QString GetRootTagName() const override { return QStringLiteral("xtestroot"); }
};

WLX_DEFINE_NODE_CLASS(TFuzzItem, TCustomNode)
WLX_DEFINE_NODE_CLASS(TFuzzFolder, TFuzzItem)
WLX_DEFINE_TREE_CLASS(TFuzzStore, TCustomTree)

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
    const QByteArray Bytes = FuzzBytes(Data, Size);
    FuzzRun([&] {
        auto XML = TCustomTree::New<TXMLTree>();
        TMemoryStream In(Bytes);
        XML->LoadFromStream(&In);
        TMemoryStream Out;
        XML->SaveToStream(&Out);
        // Every element answers the same before and after it hands out its full tag.
        for (TXMLNode* N = XML->GetFirstXML(); N; N = XML->GetNextXML(N)) {
            const QString Markup = N->GetText();
            const QString Name = N->Name();
            const QString Title = N->GetAttribute(QStringLiteral("title"));
            N->TagData();
            if (N->GetText() != Markup || N->Name() != Name || N->GetAttribute(QStringLiteral("title")) != Title)
                FuzzFault("an element answers differently in its full form");
        }
    });
    FuzzRun([&] {
        auto Store = TCustomTree::New<TFuzzStore>();
        TMemoryStream In(Bytes);
        Store->LoadFromXMLStream(&In);
        TMemoryStream Out;
        Store->SaveToXMLStream(&Out);
    });
    return 0;
}
