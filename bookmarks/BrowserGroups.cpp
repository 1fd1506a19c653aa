#include "bookmarks/BrowserGroups.h"

#include "Common/XMLTrees.h"
#include "RUV/RuvClasses.h"
#include "RUV/RuvHTTP.h"

#include <QScopeGuard>
#include <QScopedValueRollback>

WLX_DEFINE_NODE_CLASS(TBrowserGroupNode, TCustomVTNode)
WLX_DEFINE_NODE_CLASS(TBrowserSiteNode, TBrowserGroupNode)
WLX_DEFINE_NODE_CLASS(TBrowserGroupFactoryNode, TBrowserGroupNode)
WLX_DEFINE_TREE_CLASS(TBrowserGroupTree, TCustomVTTree)

[[maybe_unused]] static const bool BrowserGroupClassesRegistered = [] {
    RegisterNodeClass<TBrowserGroupTree, TBrowserSiteNode>();
    RegisterNodeClass<TBrowserGroupTree, TBrowserGroupFactoryNode>();
    return true;
}();

// ---------------------------------------------------------------------------------------------
// Nodes

QString TBrowserGroupNode::GetXMLContent() const
{
    if (Title.isEmpty())
        return QString();
    // 2 x (2 x level + 1) blanks: the title of a top-level node stands at its start tag's
    // column, deeper ones one step further in.
    return GetIndent(IndentLevel()) + QStringLiteral("<title>") + EncodeHTMLEntities(DecodeHTMLEntities(Title))
           + QStringLiteral("</title>");
}

void TBrowserGroupNode::LoadFromXML(TXMLTree* XMLTree, TXMLNode* Element)
{
    // The root stands for the document element, which has no title of its own.
    if (IsRoot())
        return;
    TXMLNode* TitleElement = nullptr;
    if (XMLTree->FindElement(QStringLiteral("title"), Element, TitleElement, fsChildren) && TitleElement)
        Title = ElementText(TitleElement);
}

void TBrowserGroupNode::Assign(const TCustomNode* Source)
{
    TCustomVTNode::Assign(Source);
    if (auto* G = dynamic_cast<const TBrowserGroupNode*>(Source))
        Title = G->Title;
}

void TBrowserGroupNode::LoadFromStream(TStream* Stream)
{
    TCustomVTNode::LoadFromStream(Stream);
    Title = StreamReadWideString(Stream);
}

void TBrowserGroupNode::SaveToStream(TStream* Stream) const
{
    TCustomVTNode::SaveToStream(Stream);
    StreamWriteWideString(Stream, Title);
}

QString TBrowserSiteNode::GetLocation() const
{
    return Browser ? Browser->LocationURL() : Location;
}

QByteArray TBrowserSiteNode::GetTravelLog() const
{
    return Browser ? Browser->TravelLog() : TravelLog;
}

QString TBrowserSiteNode::GetXMLAttributes() const
{
    const QString L = GetLocation();
    QString R = L.isEmpty() ? QString() : QStringLiteral("location=\"") + EncodeHTMLEntities(L) + u'"';
    if (const QByteArray Log = GetTravelLog(); !Log.isEmpty()) {
        if (!R.isEmpty())
            R += u' ';
        R += QStringLiteral("travellog=\"") + QString::fromLatin1(Log.toBase64()) + u'"';
    }
    return R;
}

void TBrowserSiteNode::LoadFromXML(TXMLTree* XMLTree, TXMLNode* Element)
{
    TBrowserGroupNode::LoadFromXML(XMLTree, Element);
    Location = ElementAttribute(Element, QStringLiteral("location"));
    // Anything that is not Base64 gives no log rather than a damaged one.
    const auto Log = QByteArray::fromBase64Encoding(ElementAttribute(Element, QStringLiteral("travellog")).toLatin1(),
                                                    QByteArray::AbortOnBase64DecodingErrors);
    TravelLog = Log ? *Log : QByteArray();
}

void TBrowserSiteNode::Assign(const TCustomNode* Source)
{
    TBrowserGroupNode::Assign(Source);
    if (auto* S = dynamic_cast<const TBrowserSiteNode*>(Source))
        Location = S->GetLocation();
}

void TBrowserSiteNode::LoadFromStream(TStream* Stream)
{
    TBrowserGroupNode::LoadFromStream(Stream);
    Location = StreamReadWideString(Stream);
}

void TBrowserSiteNode::SaveToStream(TStream* Stream) const
{
    TBrowserGroupNode::SaveToStream(Stream);
    StreamWriteWideString(Stream, Location);
}

void TBrowserGroupFactoryNode::CreateSingleness(TCustomNode* Parent)
{
    TBrowserGroupNode::CreateSingleness(Parent);
    Title = QStringLiteral("グループの作成");
}

// ---------------------------------------------------------------------------------------------
// Tree

TBrowserGroupTree::~TBrowserGroupTree()
{
    // An attached placeholder goes with the other nodes; a detached one belongs to the tree.
    if (FFactoryNode && !FactoryNodeAttached())
        FFactoryNode->Free();
    FFactoryNode = nullptr;
}

void TBrowserGroupTree::Create()
{
    TCustomVTTree::Create();
    RegisterTag<TBrowserGroupNode>(0);
    RegisterTag<TBrowserSiteNode>(1);
}

const TExceptionClass& TBrowserGroupTree::GetExceptionClass() const
{
    return ExceptionClassOf<EBrowserGroupTree>();
}

TCustomNode* TBrowserGroupTree::NodeFactory(TCustomNode* Parent)
{
    switch (CurrentClassID) {
    case 0:
        return TCustomNode::NewContainer<TBrowserGroupNode>(Parent);
    case 1:
        return TCustomNode::NewContainer<TBrowserSiteNode>(Parent);
    case 2:
        return TCustomNode::NewLeaf<TBrowserGroupFactoryNode>(Parent);
    default:
        RaiseErrorDetail(QStringLiteral("NodeFactory"), QStringLiteral("未知のクラスID"), QString::number(CurrentClassID));
    }
}

void TBrowserGroupTree::NodeListNotify(TCustomNodeList* List, TCustomNode* Node, TListNotification Action)
{
    if (Action == lnDeleted && Node == FFactoryNode)
        FFactoryNode = nullptr;
    TCustomVTTree::NodeListNotify(List, Node, Action);
}

bool TBrowserGroupTree::FactoryNodeAttached() const
{
    return FFactoryNode && Root()->ChildList()->IndexOfNode(FFactoryNode) >= 0;
}

void TBrowserGroupTree::AddFactoryNode()
{
    if (FFactoryNode)
        return;
    const QScopedValueRollback<int32_t> KeepClassID(CurrentClassID, 2);
    FFactoryNode = static_cast<TBrowserGroupFactoryNode*>(TCustomTree::AddChild(nullptr));
}

bool TBrowserGroupTree::DetachFactoryNode()
{
    if (!FactoryNodeAttached())
        return false;
    // Taken out without being reported deleted: the node lives on.
    Root()->ChildList()->Extract(FFactoryNode);
    SetCacheDirty();
    return true;
}

void TBrowserGroupTree::AttachFactoryNode()
{
    if (!FFactoryNode || FactoryNodeAttached())
        return;
    Root()->ChildList()->Add(FFactoryNode);
    SetCacheDirty();
}

void TBrowserGroupTree::Clear()
{
    DetachFactoryNode();
    TCustomVTTree::Clear();
}

void TBrowserGroupTree::LoadFromXMLStream(TStream* Stream)
{
    // The load replaces the top level; the placeholder is kept out of it.
    DetachFactoryNode();
    TCustomVTTree::LoadFromXMLStream(Stream);
}

void TBrowserGroupTree::LoadFromStream(TStream* Stream)
{
    DetachFactoryNode();
    TCustomVTTree::LoadFromStream(Stream);
}

void TBrowserGroupTree::SaveToXMLStream(TStream* Stream)
{
    const bool Attached = DetachFactoryNode();
    const auto Reattach = qScopeGuard([&] {
        if (Attached)
            AttachFactoryNode();
    });
    TCustomVTTree::SaveToXMLStream(Stream);
}

void TBrowserGroupTree::SaveToStream(TStream* Stream, TCustomNode* Node)
{
    const bool Attached = DetachFactoryNode();
    const auto Reattach = qScopeGuard([&] {
        if (Attached)
            AttachFactoryNode();
    });
    TCustomVTTree::SaveToStream(Stream, Node);
}

TBrowserGroupNode* TBrowserGroupTree::AddGroup(const QString& Name)
{
    const bool Attached = DetachFactoryNode();
    const auto Reattach = qScopeGuard([&] {
        if (Attached)
            AttachFactoryNode();
    });
    TBrowserGroupNode* Group;
    {
        const QScopedValueRollback<int32_t> KeepClassID(CurrentClassID, 0);
        Group = static_cast<TBrowserGroupNode*>(TCustomTree::AddChild(nullptr));
    }
    // The new node takes part with its empty title, so an empty name becomes " (2)".
    QString Candidate = Name;
    for (int N = 1;;) {
        bool Taken = false;
        for (TCustomNode* C : Root()->ChildList()->List())
            if (static_cast<TBrowserGroupNode*>(C)->Title == Candidate) {
                Taken = true;
                break;
            }
        if (!Taken)
            break;
        ++N;
        Candidate = Name + QStringLiteral(" (") + QString::number(N) + u')';
    }
    Group->Title = Candidate;
    return Group;
}

bool TBrowserGroupTree::Load(const QString& FileName)
{
    return FStore.LoadXMLTree(this, FileName);
}

void TBrowserGroupTree::Save(const QString& FileName)
{
    FStore.SaveXMLTree(this, FileName);
}
