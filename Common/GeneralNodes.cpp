/*
 * Gives string trees a folder row whose title, colour and image index sit in three fields, and
 * derives everything the row shows or stores from them. The view asks for fill, image, text and
 * text colour in separate calls, which read those fields and leave them alone. The stream pair and
 * the XML pair carry the same three fields, so a change to one side of a pair needs its
 * counterpart in the other. The tree tries the group factory first and falls back to its base
 * class.
 */
#include "Common/GeneralNodes.h"

#include "Common/XMLTrees.h"
#include "RUV/RuvClasses.h"
#include "RUV/RuvHTTP.h"
#include "RUV/RuvImages.h"

#include <QPainter>
#include <QStyleOptionViewItem>

WLX_DEFINE_NODE_CLASS(TGroupNode, TCustomVSTNode)
WLX_DEFINE_TREE_CLASS(TGroupNodeTree, TCustomVSTTree)

[[maybe_unused]] static const bool GroupTreeRegistered = (RegisterNodeClass<TGroupNodeTree, TGroupNode>(), true);

void TGroupNode::Create(TCustomNode* Parent)
{
    TCustomVSTNode::Create(Parent);
    Title = QStringLiteral("新しいグループ");
    BgColor = 0xFCFDE3;
    ImgIndex = -1;
}

const TExceptionClass& TGroupNode::GetExceptionClass() const
{
    return ExceptionClassOf<EGroupNode>();
}

QString TGroupNode::GetXMLAttributes() const
{
    // Each piece ends with a blank, so the attributes can be joined in any combination.
    QString S;
    if (!GetExpanded())
        S += QStringLiteral("folded=\"no\" ");
    if (BgColor != clWindow)
        S += QStringLiteral("bgColor=\"") + ColorToHexText(BgColor) + QStringLiteral("\" ");
    if (ImgIndex >= 0)
        S += QStringLiteral("imgIndex=\"") + QString::number(ImgIndex) + QStringLiteral("\" ");
    return S;
}

QString TGroupNode::GetXMLContent() const
{
    return GetIndent(1) + QStringLiteral("<title>") + EncodeHTMLEntities(Title) + QStringLiteral("</title>");
}

void TGroupNode::LoadFromXML(TXMLTree* XMLTree, TXMLNode* Element)
{
    const TTagData* Tag = Element->TagData();
    SetExpanded(Tag->GetAttribute(QStringLiteral("folded")) != QStringLiteral("no"));
    const QString Color = Tag->GetAttribute(QStringLiteral("bgColor"));
    BgColor = Color.isEmpty() ? clWindow : HexToColor(Color);
    bool Ok = false;
    // Ok is false for a missing or non-numeric text: "7" gives 7, "7x" gives -1, the value the
    // writer leaves out.
    const int N = Tag->GetAttribute(QStringLiteral("imgIndex")).toInt(&Ok);
    ImgIndex = Ok ? N : -1;
    TXMLNode* TitleElement = nullptr;
    // Only direct children are searched, so the title of a nested group is not taken for this one.
    // Without a title element, Title keeps its earlier value.
    if (XMLTree->FindElement(QStringLiteral("title"), Element, TitleElement, fsChildren) && TitleElement)
        Title = DecodeHTMLEntities(TitleElement->TagData()->Text.trimmed());
}

void TGroupNode::LoadFromStream(TStream* Stream)
{
    // The stream holds no field names: the base part and the three fields must be read in exactly
    // the order SaveToStream writes them.
    TCustomVSTNode::LoadFromStream(Stream);
    Title = StreamReadWideString(Stream);
    BgColor = TColor(StreamReadInteger(Stream));
    ImgIndex = StreamReadInteger(Stream);
}

void TGroupNode::SaveToStream(TStream* Stream) const
{
    TCustomVSTNode::SaveToStream(Stream);
    StreamWriteWideString(Stream, Title);
    StreamWriteInteger(Stream, int32_t(BgColor));
    StreamWriteInteger(Stream, ImgIndex);
}

void TGroupNode::Assign(const TCustomNode* Source)
{
    TCustomVSTNode::Assign(Source);
    // From a source of another class only the base part is copied.
    if (auto* G = dynamic_cast<const TGroupNode*>(Source)) {
        Title = G->Title;
        BgColor = G->BgColor;
        ImgIndex = G->ImgIndex;
    }
}

void TGroupNode::BeforeCellPaint(TVirtualStringTree*, QPainter* TargetCanvas, PVirtualNode, int Column, const QRect& CellRect, const QRect& TextRect, int Level)
{
    const QColor Fill = ColorToQColor(BgColor);
    if (Level == 0) {
        TargetCanvas->fillRect(CellRect, Fill);
        return;
    }
    if (Column > 0)
        return;
    // The text extent is clipped to the cell: a cell from 0 to 99 with text from 20 to 140 is
    // filled from 20 to 99. Without overlap Right falls below Left and nothing is drawn.
    const int Left = std::max(TextRect.left(), CellRect.left());
    const int Right = std::min(TextRect.right(), CellRect.right());
    if (Right >= Left)
        TargetCanvas->fillRect(QRect(QPoint(Left, CellRect.top()), QPoint(Right, CellRect.bottom())), Fill);
}

void TGroupNode::GetImageIndex(TVirtualStringTree*, PVirtualNode, TVTImageKind Kind, int Column, bool&, int& ImageIndex)
{
    if (Column <= 0 && (Kind == ikNormal || Kind == ikSelected))
        ImageIndex = ImgIndex;
}

void TGroupNode::GetText(TVirtualStringTree*, PVirtualNode, int Column, TVSTTextType TextType, QString& CellText)
{
    if (TextType == ttNormal && (Column == 0 || Column == -1))
        CellText = Title;
}

void TGroupNode::PaintText(TVirtualStringTree*, QStyleOptionViewItem& Option, PVirtualNode, int, TVSTTextType, bool Selected)
{
    if (!Selected)
        Option.palette.setColor(QPalette::Text, ColorToQColor(GetTextColorFor(BgColor)));
}

TCustomNode* GroupNodeFactory(int32_t ClassID, TCustomNode* Parent)
{
    return ClassID == TGroupNode::GroupClassID ? TCustomNode::NewContainer<TGroupNode>(Parent) : nullptr;
}

void TGroupNodeTree::Create()
{
    TCustomVSTTree::Create();
    RegisterTag<TGroupNode>(TGroupNode::GroupClassID);
}

TCustomNode* TGroupNodeTree::NodeFactory(TCustomNode* Parent)
{
    // CurrentClassID must already hold the ID of the node being made.
    if (TCustomNode* G = GroupNodeFactory(CurrentClassID, Parent))
        return G;
    return TCustomVSTTree::NodeFactory(Parent);
}
