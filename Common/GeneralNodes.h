#pragma once
// The group node: a ready-made folder row for string trees, with a title, a background colour
// and an image, that paints its own row and stores itself in the binary tree stream and in XML
// as a "group" element.
//
// XML: <group folded="no" bgColor="#RRGGBB" imgIndex="N" > with a <title> child. folded is
// written only for a collapsed group and read as collapsed only when exactly "no"; bgColor is
// left out only for clWindow, so a missing bgColor reads as clWindow; imgIndex only when >= 0.
// The title is written entity-encoded and read decoded, so no title can break or forge markup;
// the reader trims the element text, so leading and trailing blanks of a title do not survive.

#include "Common/TreeObjects.h"
#include "platform/Graphics.h"

WLX_EXCEPTION(EGroupNode, ECustomNode);

class TGroupNode : public TCustomVSTNode {
    WLX_NODE_CLASS(TGroupNode)
public:
    static QString ClassTagName() { return QStringLiteral("group"); }
    static int32_t ClassVersion() { return 1; }
    // The class ID that every tree holding groups maps to this class.
    static constexpr int32_t GroupClassID = 2;

    QString Title;
    TColor BgColor = 0xFCFDE3;
    int32_t ImgIndex = -1;

    void Create(TCustomNode* Parent) override;
    int32_t GetClassID() const override { return GroupClassID; }
    const TExceptionClass& GetExceptionClass() const override;
    QString GetXMLAttributes() const override;
    QString GetXMLContent() const override;
    void LoadFromXML(TXMLTree* XMLTree, TXMLNode* Element) override;
    // The view states, then WideString Title, Integer BgColor, Integer ImgIndex.
    void LoadFromStream(TStream* Stream) override;
    void SaveToStream(TStream* Stream) const override;
    void Assign(const TCustomNode* Source) override;

    // The row: level 0 fills the whole cell of every column; deeper rows only the extent of the
    // text in column 0. Unselected text takes the colour readable on BgColor.
    void BeforeCellPaint(TVirtualStringTree* Sender, QPainter* TargetCanvas, PVirtualNode Node, int Column, const QRect& CellRect, const QRect& TextRect, int Level) override;
    void GetImageIndex(TVirtualStringTree* Sender, PVirtualNode Node, TVTImageKind Kind, int Column, bool& Ghosted, int& ImageIndex) override;
    void GetText(TVirtualStringTree* Sender, PVirtualNode Node, int Column, TVSTTextType TextType, QString& CellText) override;
    void PaintText(TVirtualStringTree* Sender, QStyleOptionViewItem& Option, PVirtualNode Node, int Column, TVSTTextType TextType, bool Selected) override;

protected:
    TGroupNode() = default;
    ~TGroupNode() override = default;
};

// The node of class ID 2 for a tree that holds groups: a TGroupNode; absent for other IDs.
TCustomNode* GroupNodeFactory(int32_t ClassID, TCustomNode* Parent);

// A string tree that holds groups: class ID 2 makes a TGroupNode, every other ID a
// TCustomVSTNode. Trees that hold groups derive from it.
class TGroupNodeTree : public TCustomVSTTree {
    WLX_TREE_CLASS(TGroupNodeTree)
public:
    // Registers the "group" tag for the XML form.
    void Create() override;
    TCustomNode* NodeFactory(TCustomNode* Parent) override;

protected:
    TGroupNodeTree() = default;
};
