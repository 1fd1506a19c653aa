#pragma once
// Node event objects: one object per tree-view row that answers the view's per-row questions
// itself. The form that owns a view forwards each event it wires to the row's object, calling
// the operation of the same name with the event's arguments; there is no central dispatcher.
//
// INodeObject / IVSTNodeObject carry the operations with their defaults; tree-view nodes of the
// tree framework (TCustomVTNode, TCustomVSTNode) answer the same operations. The operations take
// the view's Qt types; Sender is the view. Every default does nothing and leaves var parameters
// as they came, except: ReservedQuery answers true, GetNodeClassID 0, CreateDataObject and
// CreateDragManager set their out parameter to absent, CreateEditor answers absent and
// GetRowValue an unassigned value. No interface pointer keeps an object alive: the owner frees
// it (TNodeObjectSource owns the objects of its rows).

#include "platform/VirtualTree.h"

#include <QPointer>
#include <QRect>
#include <QString>
#include <QVariant>

#include <memory>
#include <unordered_map>
#include <vector>

class QDrag;
class QMimeData;
class QPainter;
class QStyleOptionViewItem;

// Interface identifiers of the operation tables (not looked up by anything; kept for reference).
inline constexpr const char* IID_INodeObject = "{858E6FC2-C646-4A1C-93F0-E1B8F59FACEC}";
inline constexpr const char* IID_IVSTNodeObject = "{E56F7BF3-A13D-4908-8E61-F1613127F089}";
// Operations in the table: 87 of a node object, 92 with the string operations.
inline constexpr int NodeObjectSlotCount = 87;
inline constexpr int VSTNodeObjectSlotCount = 92;

class INodeObject {
public:
    virtual ~INodeObject() = default;

    virtual bool ReservedQuery(int32_t, int32_t) { return true; }
    virtual int32_t GetNodeClassID() const { return 0; }
    virtual int32_t GetTag() const = 0;
    virtual void SetTag(int32_t Value) = 0;

    // Painting. TextRect is the rectangle of the cell's text alone; Level the row's depth.
    virtual void AfterCellPaint(TVirtualStringTree* Sender, QPainter* TargetCanvas, PVirtualNode Node, int Column, const QRect& CellRect) {}
    virtual void BeforeCellPaint(TVirtualStringTree* Sender, QPainter* TargetCanvas, PVirtualNode Node, int Column, const QRect& CellRect, const QRect& TextRect, int Level) {}
    // Check boxes.
    virtual void Checked(TVirtualStringTree* Sender, PVirtualNode Node) {}
    virtual void Checking(TVirtualStringTree* Sender, PVirtualNode Node, TCheckState& NewState, bool& Allowed) {}
    // Expansion.
    virtual void Collapsed(TVirtualStringTree* Sender, PVirtualNode Node) {}
    virtual void Expanded(TVirtualStringTree* Sender, PVirtualNode Node) {}
    virtual void CompareNodes(TVirtualStringTree* Sender, PVirtualNode Node1, PVirtualNode Node2, int Column, int& Result) {}
    // Drag and drop.
    virtual void CreateDataObject(TVirtualStringTree* Sender, QMimeData*& DataObject) { DataObject = nullptr; }
    virtual void CreateDragManager(TVirtualStringTree* Sender, QDrag*& DragManager) { DragManager = nullptr; }
    virtual void DragAllowed(TVirtualStringTree* Sender, PVirtualNode Node, int Column, bool& Allowed) {}
    virtual void DragOver(TVirtualStringTree* Sender, const QMimeData* Data, PVirtualNode Node, int Row, Qt::DropAction Action, bool& Accept) {}
    virtual void DragDrop(TVirtualStringTree* Sender, const QMimeData* Data, PVirtualNode Node, int Row, Qt::DropAction Action, bool& Handled) {}
    // Editing: the editor for the cell, or absent for the view's own.
    virtual QWidget* CreateEditor(TVirtualStringTree* Sender, QWidget* Parent, PVirtualNode Node, int Column) { return nullptr; }
    virtual void EditCancelled(TVirtualStringTree* Sender, int Column) {}
    virtual void Edited(TVirtualStringTree* Sender, PVirtualNode Node, int Column) {}
    virtual void Editing(TVirtualStringTree* Sender, PVirtualNode Node, int Column, bool& Allowed) {}
    virtual void NewValue(TVirtualStringTree* Sender, PVirtualNode Node, int Column, QWidget* Editor) {}
    // Life of the row.
    virtual void FreeNode(TVirtualStringTree* Sender, PVirtualNode Node) {}
    virtual void InitNode(TVirtualStringTree* Sender, PVirtualNode Node) {}
    virtual void InitChildren(TVirtualStringTree* Sender, PVirtualNode Node, uint32_t& ChildCount) {}
    virtual void GetImageIndex(TVirtualStringTree* Sender, PVirtualNode Node, TVTImageKind Kind, int Column, bool& Ghosted, int& ImageIndex) {}
    // The row's value for value-oriented callers.
    virtual QVariant GetRowValue(int Column, int Role) { return QVariant(); }
    // Copy and move (NodeCopying has no attach mode).
    virtual void NodeCopied(TVirtualStringTree* Sender, PVirtualNode Node) {}
    virtual void NodeCopying(TVirtualStringTree* Sender, PVirtualNode Node, PVirtualNode Target, bool& Allowed) {}
    virtual void NodeMoved(TVirtualStringTree* Sender, PVirtualNode Node) {}
    virtual void NodeMoving(TVirtualStringTree* Sender, PVirtualNode Node, PVirtualNode Target, bool& Allowed) {}
};

class IVSTNodeObject : public INodeObject {
public:
    virtual void GetHint(TVirtualStringTree* Sender, PVirtualNode Node, int Column, QString& HintText) {}
    virtual void GetText(TVirtualStringTree* Sender, PVirtualNode Node, int Column, TVSTTextType TextType, QString& CellText) {}
    virtual void NewText(TVirtualStringTree* Sender, PVirtualNode Node, int Column, const QString& NewText) {}
    // Option holds the text's font and palette; a selected row keeps the view's colours.
    virtual void PaintText(TVirtualStringTree* Sender, QStyleOptionViewItem& Option, PVirtualNode Node, int Column, TVSTTextType TextType, bool Selected) {}
    virtual void ShortenString(TVirtualStringTree* Sender, QPainter* TargetCanvas, PVirtualNode Node, int Column, const QString& S, int TextMaxWidth, QString& Result, bool& Done) {}
};

class TNodeObject : public IVSTNodeObject {
public:
    int32_t GetTag() const override { return FTag; }
    void SetTag(int32_t Value) override { FTag = Value; }

private:
    int32_t FTag = 0;
};
// The string-tree family: the same object, with the string operations.
using TVSTNodeObject = TNodeObject;

// Wires the per-row events of a view to the node objects of its rows (by the view's node of the
// row, which is the object itself for TNodeObjectSource and the tree node for tree views).
// ObjectOf answers the row's object, absent for a row without one.
void BindNodeObjectEvents(TVirtualStringTree* VT, std::function<IVSTNodeObject*(PVirtualNode)> ObjectOf);

// Rows of node event objects for views whose rows are kept in no framework tree. The source
// owns every row's object; a row dies with Delete or Clear.
class TNodeObjectSource final : public IVirtualTreeSource {
public:
    explicit TNodeObjectSource(TVirtualStringTree* VT);
    ~TNodeObjectSource();

    // Appends Object below Parent (absent: top level) and answers it.
    TNodeObject* AddChild(TNodeObject* Parent, std::unique_ptr<TNodeObject> Object);
    // Deletes Object's row with its subtree.
    void Delete(TNodeObject* Object);
    void Clear();
    int ChildCountOf(TNodeObject* Parent) const;

    PVirtualNode RootNode() const override { return const_cast<TNodeObjectSource*>(this); }
    int NodeChildCount(PVirtualNode Node) const override;
    PVirtualNode NodeChild(PVirtualNode Node, int Index) const override;

private:
    struct TEntry {
        std::unique_ptr<TNodeObject> Object;
        TNodeObject* Parent = nullptr;
        std::vector<TNodeObject*> Children;
    };
    std::vector<TNodeObject*>& ChildrenOf(PVirtualNode Node);
    const std::vector<TNodeObject*>* ChildrenOf(PVirtualNode Node) const;
    void FreeSubtree(TNodeObject* Object);

    QPointer<TVirtualTreeModel> FModel;
    std::vector<TNodeObject*> FTop;
    std::unordered_map<PVirtualNode, TEntry> FEntries;
};
