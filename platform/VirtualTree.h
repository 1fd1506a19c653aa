#pragma once
// The virtual tree view: a QTreeView (TVirtualStringTree) over one lazy item model
// (TVirtualTreeModel) that knows nothing about the rows it shows. The owner supplies the
// structure through IVirtualTreeSource and answers every per-row question through the model's
// events, the way the system's tree-view control asks its owner.
//
// Event mapping (control event -> where it is asked):
//   GetText          data(DisplayRole / EditRole)         OnGetText (TextType ttNormal)
//   GetImageIndex    data(DecorationRole)                  OnGetImageIndex -> Images()
//   GetHint          data(ToolTipRole)                     OnGetHint
//   Editing          flags() (ItemIsEditable)              OnEditing
//   NewText          setData(EditRole)                     OnNewText
//   Checking/Checked setData(CheckStateRole)               OnChecking, then OnChecked
//   InitNode         first time a row is made              OnInitNode
//   FreeNode         a row is dropped (delete, clear)      OnFreeNode
//   DragAllowed      flags() (ItemIsDragEnabled)           OnDragAllowed
//   CreateDataObject mimeData()                            OnCreateDataObject
//   DragOver         canDropMimeData()                     OnDragOver
//   DragDrop         dropMimeData()                        OnDragDrop
//   BeforeCellPaint  delegate, before the item is drawn    TVirtualStringTree::OnBeforeCellPaint
//   PaintText        delegate, the text colours            TVirtualStringTree::OnPaintText
//   CreateEditor     delegate createEditor                 TVirtualStringTree::OnCreateEditor
//   Expanded/Collapsed QTreeView::expanded/collapsed       TVirtualStringTree::OnExpanded/OnCollapsed
//   header events    header() (QHeaderView) signals
//
// Check boxes are state of the control, as in the system: every row holds a check type and a
// check state (SetCheckType, SetCheckState). ctCheckBox rows are user-checkable, ctTriStateCheckBox
// rows tristate; radio and button rows are painted by the view's delegate. The pressed states
// read as the normal ones.
//
// Laziness: a row exists only once Qt asked for it. The children of a node are fetched from the
// source the first time Qt asks for their count or an index below the node (whether it has
// children is answered from the source's count; a node without any is fetched then, so that its
// first child is reported); until then no change below it is reported, but the last of them
// going has the view ask again (one layout change of that row). After that the model keeps its
// own copy of the child list, so every change the owner reports is turned into exact row signals: an
// insert or a removal it names (ChildInserted, ChildRemoved) into one beginInsertRows or
// beginRemoveRows of that row alone, without looking at the rest of the list; a new order of
// every list (ChildrenReordered, after a sort) into one layout change with the persistent
// indexes moved along; any other change (ChildrenChanged) into removed runs, at most one layout
// change and inserted runs. Reset() is the only full reset. The owner must report every change
// of a child list whose rows Qt knows before it frees a node that was removed from it.

#include <QAbstractItemModel>
#include <QHash>
#include <QStyledItemDelegate>
#include <QTreeView>

#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

class QImage;
class QPixmap;

// A node of the owner's structure; compared by identity only.
using PVirtualNode = void*;

// Stored ordinals: keep these values.
enum TCheckType : uint8_t {
    ctNone = 0,
    ctTriStateCheckBox = 1,
    ctCheckBox = 2,
    ctRadioButton = 3,
    ctButton = 4,
};
enum TCheckState : uint8_t {
    csUncheckedNormal = 0,
    csUncheckedPressed = 1,
    csCheckedNormal = 2,
    csCheckedPressed = 3,
    csMixedNormal = 4,
    csMixedPressed = 5,
};
enum TVTImageKind : uint8_t { ikNormal = 0, ikSelected = 1, ikState = 2, ikOverlay = 3 };
enum TVSTTextType : uint8_t { ttNormal = 0, ttStatic = 1 };

// The check state as Qt shows it; the pressed states map to the normal ones.
Qt::CheckState CheckStateToQt(TCheckState State);
TCheckState QtToCheckState(Qt::CheckState State);

// The structure the model shows. Node answers for the root too.
class IVirtualTreeSource {
public:
    virtual PVirtualNode RootNode() const = 0;
    virtual int NodeChildCount(PVirtualNode Node) const = 0;
    virtual PVirtualNode NodeChild(PVirtualNode Node, int Index) const = 0;

protected:
    ~IVirtualTreeSource() = default;
};

class TVirtualTreeModel : public QAbstractItemModel {
    Q_OBJECT
public:
    explicit TVirtualTreeModel(QObject* Parent = nullptr);
    ~TVirtualTreeModel() override;

    // The structure shown; absent: an empty model. Setting it resets the model.
    void SetSource(IVirtualTreeSource* Source);
    IVirtualTreeSource* Source() const { return FSource; }

    // Header columns; none: one unnamed column, and the events get Column -1.
    void SetColumns(const QStringList& Captions);
    int ColumnCount() const { return int(FColumns.size()); }

    // Images by index for DecorationRole.
    void SetImages(std::vector<QPixmap> Images);

    // ---- Change reports of the owner
    // Node came into Parent's list at Index (the source lists it there already). A report that
    // does not fit (more than this node changed) compares the whole list instead.
    void ChildInserted(PVirtualNode Parent, PVirtualNode Node, int Index);
    // Node left Parent's list (the source no longer lists it; Node still exists).
    void ChildRemoved(PVirtualNode Parent, PVirtualNode Node);
    // Every list holds the same nodes as before in a new order (the owner sorted them).
    void ChildrenReordered();
    // Brings the rows below Parent in line with the source. Gone is a node that has left the
    // list (it is not looked up in the source any more).
    void ChildrenChanged(PVirtualNode Parent, PVirtualNode Gone = nullptr);
    // True when the rows below Parent are known, so that changes below it are reported; an
    // owner may skip working out a report the model would not use.
    bool ChildrenFetched(PVirtualNode Parent) const;
    // The row of Node shows new data.
    void NodeChanged(PVirtualNode Node);
    // Drops every row and asks the source again.
    void Reset();

    // ---- Mapping; both answer absent for a node or index the model does not know.
    QModelIndex IndexOf(PVirtualNode Node, int Column = 0) const;
    PVirtualNode NodeOf(const QModelIndex& Index) const;

    // ---- Check boxes of the rows
    TCheckType CheckType(PVirtualNode Node) const;
    TCheckState CheckState(PVirtualNode Node) const;
    // Changing the check type resets the check state to unchecked, as the system's control does.
    void SetCheckType(PVirtualNode Node, TCheckType Type);
    void SetCheckState(PVirtualNode Node, TCheckState State);

    // ---- Events (Sender first)
    std::function<void(TVirtualTreeModel* Sender, PVirtualNode Node, int Column, TVSTTextType TextType, QString& CellText)> OnGetText;
    std::function<void(TVirtualTreeModel* Sender, PVirtualNode Node, TVTImageKind Kind, int Column, bool& Ghosted, int& ImageIndex)> OnGetImageIndex;
    std::function<void(TVirtualTreeModel* Sender, PVirtualNode Node, int Column, QString& HintText)> OnGetHint;
    std::function<void(TVirtualTreeModel* Sender, PVirtualNode Node, int Column, bool& Allowed)> OnEditing;
    std::function<void(TVirtualTreeModel* Sender, PVirtualNode Node, int Column, const QString& NewText)> OnNewText;
    std::function<void(TVirtualTreeModel* Sender, PVirtualNode Node, TCheckState& NewState, bool& Allowed)> OnChecking;
    std::function<void(TVirtualTreeModel* Sender, PVirtualNode Node)> OnChecked;
    std::function<void(TVirtualTreeModel* Sender, PVirtualNode Node)> OnInitNode;
    std::function<void(TVirtualTreeModel* Sender, PVirtualNode Node)> OnFreeNode;
    std::function<void(TVirtualTreeModel* Sender, PVirtualNode Node, bool& Allowed)> OnDragAllowed;
    std::function<QMimeData*(TVirtualTreeModel* Sender, const std::vector<PVirtualNode>& Nodes)> OnCreateDataObject;
    std::function<void(TVirtualTreeModel* Sender, const QMimeData* Data, PVirtualNode Target, int Row, Qt::DropAction Action, bool& Accept)> OnDragOver;
    std::function<void(TVirtualTreeModel* Sender, const QMimeData* Data, PVirtualNode Target, int Row, Qt::DropAction Action, bool& Handled)> OnDragDrop;

    // ---- QAbstractItemModel
    QModelIndex index(int Row, int Column, const QModelIndex& Parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex& Child) const override;
    int rowCount(const QModelIndex& Parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& Parent = QModelIndex()) const override;
    bool hasChildren(const QModelIndex& Parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& Index, int Role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& Index, const QVariant& Value, int Role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex& Index) const override;
    QVariant headerData(int Section, Qt::Orientation Orientation, int Role = Qt::DisplayRole) const override;
    QMimeData* mimeData(const QModelIndexList& Indexes) const override;
    bool canDropMimeData(const QMimeData* Data, Qt::DropAction Action, int Row, int Column, const QModelIndex& Parent) const override;
    bool dropMimeData(const QMimeData* Data, Qt::DropAction Action, int Row, int Column, const QModelIndex& Parent) override;
    Qt::DropActions supportedDropActions() const override { return Qt::MoveAction | Qt::CopyAction; }

private:
    friend class TVirtualStringTree;
    struct TRow;
    // While the view lays its rows out it asks each row for its flags twice in a row (whether
    // it is expanded, whether it has children), with nothing in between that the owner sees:
    // within that pass a row's flags are worked out once. Any other question to the owner, or a
    // row going, forgets them.
    struct TFlagsMemo {
        const TRow* Row = nullptr;
        int Column = 0;
        Qt::ItemFlags Flags;
    };
    void ForgetFlags() const { FFlagsMemo.Row = nullptr; }
    TRow* RowOf(const QModelIndex& Index) const;
    TRow* RowOfNode(PVirtualNode Node) const;
    QModelIndex IndexOfRow(const TRow* Row, int Column = 0) const;
    // Fetches the children of Row from the source the first time they are asked for.
    void Populate(TRow* Row) const;
    TRow* MakeRow(PVirtualNode Node, TRow* Parent, int Index) const;
    // Takes Row out of the node table (the caller frees it).
    void ForgetRow(TRow* Row);
    // Forgets Row's subtree (not Row itself), firing OnFreeNode for each.
    void DropChildren(TRow* Row);
    void RemoveRows(TRow* Parent, int First, int Last);
    void InsertRows(TRow* Parent, int Index, const PVirtualNode* Nodes, int Count);
    // InsertRows of nodes that have no row yet.
    void InsertNewRows(TRow* Parent, int Index, const PVirtualNode* Nodes, int Count);
    // Row's place among its siblings (renumbering the stale part of the list on the way).
    int RowIndex(const TRow* Row) const;
    // The indexes of Parent's rows from From on may be stale.
    static void MarkStale(TRow* Parent, int From);
    // Parent's row when its children are known and a source is set, else absent.
    TRow* ParentRow(PVirtualNode Parent) const;
    // A change below a row whose children were never fetched: when none is left (Gone aside),
    // the view, told by hasChildren that the row has some, is made to ask again.
    void UnfetchedChildrenChanged(PVirtualNode Parent, PVirtualNode Gone);
    std::vector<PVirtualNode> SourceChildren(PVirtualNode Parent, PVirtualNode Gone) const;
    // Puts P's rows in Order; false (order unchanged) when Order is not a permutation of them.
    bool TakeSourceOrder(TRow* P, const std::vector<PVirtualNode>& Order);
    // One layout change putting each list in its order; lists whose order did not fit are
    // added to Mismatched.
    void ReorderRows(const std::vector<std::pair<TRow*, std::vector<PVirtualNode>>>& Lists, std::vector<TRow*>* Mismatched);
    int EventColumn(int Column) const { return FColumns.empty() ? -1 : Column; }

    IVirtualTreeSource* FSource = nullptr;
    std::vector<QString> FColumns;
    std::vector<QPixmap> FImages;
    std::unique_ptr<TRow> FRoot;
    mutable QHash<PVirtualNode, TRow*> FRows;
    // The row last found or made an index of; cleared whenever rows are freed, so it is always
    // alive (a row taken out of the table but not yet freed is marked and not answered).
    mutable TRow* FLastRow = nullptr;
    bool FLayoutPass = false;
    mutable TFlagsMemo FFlagsMemo;
};

// Paints what the owner asks for around Qt's own item painting: the cell background before
// (OnBeforeCellPaint), the text colours (OnPaintText), radio and button rows. Editors come from
// OnCreateEditor; without one the delegate's own line edit is used.
class TVirtualTreeDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    explicit TVirtualTreeDelegate(class TVirtualStringTree* Tree);
    void paint(QPainter* Painter, const QStyleOptionViewItem& Option, const QModelIndex& Index) const override;
    QWidget* createEditor(QWidget* Parent, const QStyleOptionViewItem& Option, const QModelIndex& Index) const override;

private:
    TVirtualStringTree* FTree;
};

class TVirtualStringTree : public QTreeView {
    Q_OBJECT
public:
    explicit TVirtualStringTree(QWidget* Parent = nullptr);
    ~TVirtualStringTree() override;

    TVirtualTreeModel* Model() const { return FModel; }

    // The row's depth: 0 for top-level rows.
    int NodeLevel(const QModelIndex& Index) const;
    void SetExpandedNode(PVirtualNode Node, bool Expanded);
    void SetSelectedNode(PVirtualNode Node, bool Selected);
    // Expands every row (fetching the whole structure).
    void FullExpand();

    // CellRect is the whole cell; TextRect the extent of the text alone (with its margins).
    std::function<void(TVirtualStringTree* Sender, QPainter* TargetCanvas, PVirtualNode Node, int Column, const QRect& CellRect, const QRect& TextRect, int Level)> OnBeforeCellPaint;
    // Option carries the font and palette of the text; Selected tells whether the row is.
    std::function<void(TVirtualStringTree* Sender, QStyleOptionViewItem& Option, PVirtualNode Node, int Column, TVSTTextType TextType, bool Selected)> OnPaintText;
    std::function<QWidget*(TVirtualStringTree* Sender, QWidget* Parent, PVirtualNode Node, int Column)> OnCreateEditor;
    std::function<void(TVirtualStringTree* Sender, PVirtualNode Node)> OnExpanded;
    std::function<void(TVirtualStringTree* Sender, PVirtualNode Node)> OnCollapsed;

    void doItemsLayout() override;

private:
    TVirtualTreeModel* FModel;
};
