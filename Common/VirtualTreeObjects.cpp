/*
 * Connects a tree view's per-row events to objects that answer for their own rows, and supplies
 * such rows from a set of owned objects. Each installed handler looks up the row's object when the
 * event fires, so rows may come and go without rebinding, and a row without an object leaves the
 * event's arguments as they came. In the source, an object's address doubles as its node handle
 * and the source's own address is the root. The map owns the objects, while the child lists hold
 * plain pointers that give the order. Changes reach the lists before the model is told, and
 * removed objects are destroyed only after that.
 */
#include "Common/VirtualTreeObjects.h"

#include <algorithm>

void BindNodeObjectEvents(TVirtualStringTree* VT, std::function<IVSTNodeObject*(PVirtualNode)> ObjectOf)
{
    TVirtualTreeModel* M = VT->Model();
    M->OnGetText = [VT, ObjectOf](TVirtualTreeModel*, PVirtualNode Node, int Column, TVSTTextType TextType, QString& CellText) {
        if (IVSTNodeObject* O = ObjectOf(Node))
            O->GetText(VT, Node, Column, TextType, CellText);
    };
    M->OnGetHint = [VT, ObjectOf](TVirtualTreeModel*, PVirtualNode Node, int Column, QString& Hint) {
        if (IVSTNodeObject* O = ObjectOf(Node))
            O->GetHint(VT, Node, Column, Hint);
    };
    M->OnGetImageIndex = [VT, ObjectOf](TVirtualTreeModel*, PVirtualNode Node, TVTImageKind Kind, int Column, bool& Ghosted, int& Image) {
        if (IVSTNodeObject* O = ObjectOf(Node))
            O->GetImageIndex(VT, Node, Kind, Column, Ghosted, Image);
    };
    M->OnEditing = [VT, ObjectOf](TVirtualTreeModel*, PVirtualNode Node, int Column, bool& Allowed) {
        if (IVSTNodeObject* O = ObjectOf(Node))
            O->Editing(VT, Node, Column, Allowed);
    };
    M->OnNewText = [VT, ObjectOf](TVirtualTreeModel*, PVirtualNode Node, int Column, const QString& Text) {
        if (IVSTNodeObject* O = ObjectOf(Node))
            O->NewText(VT, Node, Column, Text);
    };
    M->OnChecking = [VT, ObjectOf](TVirtualTreeModel*, PVirtualNode Node, TCheckState& State, bool& Allowed) {
        if (IVSTNodeObject* O = ObjectOf(Node))
            O->Checking(VT, Node, State, Allowed);
    };
    M->OnChecked = [VT, ObjectOf](TVirtualTreeModel*, PVirtualNode Node) {
        if (IVSTNodeObject* O = ObjectOf(Node))
            O->Checked(VT, Node);
    };
    M->OnDragAllowed = [VT, ObjectOf](TVirtualTreeModel*, PVirtualNode Node, bool& Allowed) {
        // The model's event carries no column, so the object is given column 0.
        if (IVSTNodeObject* O = ObjectOf(Node))
            O->DragAllowed(VT, Node, 0, Allowed);
    };
    // A drop on a spot whose node has no object, such as the source's root, leaves Accept
    // unchanged.
    M->OnDragOver = [VT, ObjectOf](TVirtualTreeModel*, const QMimeData* Data, PVirtualNode Node, int Row, Qt::DropAction Action, bool& Accept) {
        if (IVSTNodeObject* O = ObjectOf(Node))
            O->DragOver(VT, Data, Node, Row, Action, Accept);
    };
    M->OnDragDrop = [VT, ObjectOf](TVirtualTreeModel*, const QMimeData* Data, PVirtualNode Node, int Row, Qt::DropAction Action, bool& Handled) {
        if (IVSTNodeObject* O = ObjectOf(Node))
            O->DragDrop(VT, Data, Node, Row, Action, Handled);
    };
    // The view's own events pass the view as Sender, so from here on the handlers need not capture
    // VT.
    VT->OnBeforeCellPaint = [ObjectOf](TVirtualStringTree* Sender, QPainter* P, PVirtualNode Node, int Column, const QRect& Cell, const QRect& Text, int Level) {
        if (IVSTNodeObject* O = ObjectOf(Node))
            O->BeforeCellPaint(Sender, P, Node, Column, Cell, Text, Level);
    };
    VT->OnPaintText = [ObjectOf](TVirtualStringTree* Sender, QStyleOptionViewItem& Option, PVirtualNode Node, int Column, TVSTTextType TextType, bool Selected) {
        if (IVSTNodeObject* O = ObjectOf(Node))
            O->PaintText(Sender, Option, Node, Column, TextType, Selected);
    };
    VT->OnCreateEditor = [ObjectOf](TVirtualStringTree* Sender, QWidget* Parent, PVirtualNode Node, int Column) -> QWidget* {
        IVSTNodeObject* O = ObjectOf(Node);
        return O ? O->CreateEditor(Sender, Parent, Node, Column) : nullptr;
    };
    VT->OnExpanded = [ObjectOf](TVirtualStringTree* Sender, PVirtualNode Node) {
        if (IVSTNodeObject* O = ObjectOf(Node))
            O->Expanded(Sender, Node);
    };
    VT->OnCollapsed = [ObjectOf](TVirtualStringTree* Sender, PVirtualNode Node) {
        if (IVSTNodeObject* O = ObjectOf(Node))
            O->Collapsed(Sender, Node);
    };
}

// ---------------------------------------------------------------------------------------------

TNodeObjectSource::TNodeObjectSource(TVirtualStringTree* VT) : FModel(VT->Model())
{
    // The map is asked before the cast, so the root and handles no longer in the map answer null
    // instead of being treated as objects.
    BindNodeObjectEvents(VT, [this](PVirtualNode Node) -> IVSTNodeObject* {
        return FEntries.count(Node) ? static_cast<TNodeObject*>(Node) : nullptr;
    });
    FModel->SetSource(this);
}

TNodeObjectSource::~TNodeObjectSource()
{
    // FModel turns null if the model dies first. The comparison keeps a source that was set later
    // from being detached.
    if (FModel && FModel->Source() == this)
        FModel->SetSource(nullptr);
}

std::vector<TNodeObject*>& TNodeObjectSource::ChildrenOf(PVirtualNode Node)
{
    // An unknown node throws std::out_of_range here, whereas the const overload answers null.
    return Node == RootNode() ? FTop : FEntries.at(Node).Children;
}

const std::vector<TNodeObject*>* TNodeObjectSource::ChildrenOf(PVirtualNode Node) const
{
    if (Node == RootNode())
        return &FTop;
    auto It = FEntries.find(Node);
    return It == FEntries.end() ? nullptr : &It->second.Children;
}

TNodeObject* TNodeObjectSource::AddChild(TNodeObject* Parent, std::unique_ptr<TNodeObject> Object)
{
    TNodeObject* O = Object.get();
    PVirtualNode P = Parent ? static_cast<PVirtualNode>(Parent) : RootNode();
    // Done before the map changes: a Parent that is no row of this source throws here, and Object
    // is freed with nothing added.
    ChildrenOf(P).push_back(O);
    // The entry must exist before the model is notified, since the model may ask for the new row's
    // children at once.
    FEntries[O] = TEntry{std::move(Object), Parent, {}};
    if (FModel)
        FModel->ChildrenChanged(P);
    return O;
}

// Destroys children before their parent. It touches neither the parent's child list nor the model,
// so the caller must have unlinked Object first.
void TNodeObjectSource::FreeSubtree(TNodeObject* Object)
{
    auto It = FEntries.find(Object);
    if (It == FEntries.end())
        return;
    const std::vector<TNodeObject*> Children = It->second.Children;
    for (TNodeObject* C : Children)
        FreeSubtree(C);
    FEntries.erase(Object);
}

void TNodeObjectSource::Delete(TNodeObject* Object)
{
    auto It = FEntries.find(Object);
    if (It == FEntries.end())
        return;
    PVirtualNode P = It->second.Parent ? static_cast<PVirtualNode>(It->second.Parent) : RootNode();
    auto& L = ChildrenOf(P);
    // The find succeeds because every entry stands in exactly one list, its parent's or FTop.
    // Deleting a top-level A with children B and C takes A out of FTop, then frees B, C and A.
    L.erase(std::find(L.begin(), L.end(), Object));
    // The row leaves the view while its object still exists.
    if (FModel)
        FModel->ChildrenChanged(P, Object);
    FreeSubtree(Object);
}

void TNodeObjectSource::Clear()
{
    // Emptied first, so a model that queries during Reset sees no rows while the objects still
    // exist.
    FTop.clear();
    if (FModel)
        FModel->Reset();
    FEntries.clear();
}

int TNodeObjectSource::ChildCountOf(TNodeObject* Parent) const
{
    const auto* L = ChildrenOf(Parent ? static_cast<PVirtualNode>(Parent) : RootNode());
    // An unknown parent counts as having no children.
    return L ? int(L->size()) : 0;
}

int TNodeObjectSource::NodeChildCount(PVirtualNode Node) const
{
    const auto* L = ChildrenOf(Node);
    return L ? int(L->size()) : 0;
}

PVirtualNode TNodeObjectSource::NodeChild(PVirtualNode Node, int Index) const
{
    const auto* L = ChildrenOf(Node);
    // Null for an unknown node or an index out of range: with three children, 0 to 2 answer a row
    // and 3 or -1 answer null.
    return L && Index >= 0 && Index < int(L->size()) ? (*L)[size_t(Index)] : nullptr;
}
