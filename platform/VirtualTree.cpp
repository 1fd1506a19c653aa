#include "platform/VirtualTree.h"

#include <QApplication>
#include <QLineEdit>
#include <QMimeData>
#include <QPainter>
#include <QPixmap>
#include <QScopeGuard>
#include <QScopedValueRollback>
#include <QStyle>

#include <limits>
#include <unordered_set>

Qt::CheckState CheckStateToQt(TCheckState State)
{
    switch (State) {
    case csCheckedNormal:
    case csCheckedPressed:
        return Qt::Checked;
    case csMixedNormal:
    case csMixedPressed:
        return Qt::PartiallyChecked;
    default:
        return Qt::Unchecked;
    }
}

TCheckState QtToCheckState(Qt::CheckState State)
{
    switch (State) {
    case Qt::Checked:
        return csCheckedNormal;
    case Qt::PartiallyChecked:
        return csMixedNormal;
    default:
        return csUncheckedNormal;
    }
}

// The model's copy of one node: its place (parent and row) and, once fetched, its children.
// Index is exact below the parent's StaleFrom; rows from there on are renumbered when one of
// them is asked for, so an insert or a removal at the front of a long list costs no pass over
// the rows after it. The children are a QList, which keeps free room at its front: a row comes in
// at either end without moving the others, and a row without children holds no allocation.
// What the view asks of every row it lays out (the node, the check type, whether the children
// are known and how many) comes first.
struct TVirtualTreeModel::TRow {
    PVirtualNode Node = nullptr;
    QList<TRow*> Children;  // owned
    bool Populated = false;
    bool Forgotten = false;  // out of the node table, about to be freed
    TCheckType CheckType = ctNone;
    TCheckState CheckState = csUncheckedNormal;
    int Index = 0;
    int StaleFrom = std::numeric_limits<int>::max();
    TRow* Parent = nullptr;
    ~TRow() { qDeleteAll(Children); }
};

namespace {

// How far ahead index() asks the memory for the rows a view walking them in order reads next.
constexpr qsizetype kPrefetchRows = 8;

}  // namespace

TVirtualTreeModel::TVirtualTreeModel(QObject* Parent) : QAbstractItemModel(Parent)
{
    FRoot = std::make_unique<TRow>();
}

TVirtualTreeModel::~TVirtualTreeModel()
{
    DropChildren(FRoot.get());
}

void TVirtualTreeModel::SetSource(IVirtualTreeSource* Source)
{
    beginResetModel();
    DropChildren(FRoot.get());
    FSource = Source;
    FRoot->Node = Source ? Source->RootNode() : nullptr;
    endResetModel();
}

void TVirtualTreeModel::SetColumns(const QStringList& Captions)
{
    beginResetModel();
    FColumns.assign(Captions.begin(), Captions.end());
    endResetModel();
}

void TVirtualTreeModel::SetImages(std::vector<QPixmap> Images)
{
    FImages = std::move(Images);
}

void TVirtualTreeModel::Reset()
{
    beginResetModel();
    DropChildren(FRoot.get());
    FRoot->Node = FSource ? FSource->RootNode() : nullptr;
    endResetModel();
}

TVirtualTreeModel::TRow* TVirtualTreeModel::MakeRow(PVirtualNode Node, TRow* Parent, int Index) const
{
    auto Row = std::make_unique<TRow>();
    Row->Node = Node;
    Row->Parent = Parent;
    Row->Index = Index;
    TRow* R = Row.get();
    Parent->Children.insert(Index, Row.release());
    FRows.insert(Node, R);
    ForgetFlags();
    if (OnInitNode)
        OnInitNode(const_cast<TVirtualTreeModel*>(this), Node);
    return R;
}

void TVirtualTreeModel::Populate(TRow* Row) const
{
    if (Row->Populated || !FSource || !Row->Node)
        return;
    Row->Populated = true;
    const int N = FSource->NodeChildCount(Row->Node);
    for (int I = 0; I < N; ++I)
        MakeRow(FSource->NodeChild(Row->Node, I), Row, I);
}

void TVirtualTreeModel::DropChildren(TRow* Row)
{
    for (TRow* C : Row->Children) {
        DropChildren(C);
        ForgetRow(C);
        if (OnFreeNode)
            OnFreeNode(this, C->Node);
    }
    qDeleteAll(Row->Children);
    FLastRow = nullptr;
    ForgetFlags();
    Row->Children.clear();
    Row->Populated = false;
    Row->StaleFrom = std::numeric_limits<int>::max();
}

void TVirtualTreeModel::ForgetRow(TRow* Row)
{
    FRows.remove(Row->Node);
    Row->Forgotten = true;
    FLastRow = nullptr;
    ForgetFlags();
}

void TVirtualTreeModel::MarkStale(TRow* Parent, int From)
{
    Parent->StaleFrom = std::min(Parent->StaleFrom, From);
}

int TVirtualTreeModel::RowIndex(const TRow* Row) const
{
    TRow* P = Row->Parent;
    if (Row->Index < P->StaleFrom)
        return Row->Index;
    for (qsizetype I = P->StaleFrom; I < P->Children.size(); ++I)
        P->Children[I]->Index = int(I);
    P->StaleFrom = std::numeric_limits<int>::max();
    return Row->Index;
}

TVirtualTreeModel::TRow* TVirtualTreeModel::ParentRow(PVirtualNode Parent) const
{
    TRow* P = Parent == FRoot->Node ? FRoot.get() : RowOfNode(Parent);
    return P && P->Populated && FSource ? P : nullptr;
}

void TVirtualTreeModel::RemoveRows(TRow* Parent, int First, int Last)
{
    beginRemoveRows(IndexOfRow(Parent), First, Last);
    for (int I = First; I <= Last; ++I) {
        TRow* C = Parent->Children[I];
        DropChildren(C);
        ForgetRow(C);
        if (OnFreeNode)
            OnFreeNode(this, C->Node);
    }
    qDeleteAll(Parent->Children.begin() + First, Parent->Children.begin() + Last + 1);
    FLastRow = nullptr;
    ForgetFlags();
    Parent->Children.remove(First, Last - First + 1);
    MarkStale(Parent, First);
    endRemoveRows();
}

void TVirtualTreeModel::InsertRows(TRow* Parent, int Index, const PVirtualNode* Nodes, int Count)
{
    // A node that comes from another list of this model leaves its old row first.
    for (int I = 0; I < Count; ++I)
        if (TRow* Old = RowOfNode(Nodes[I])) {
            const bool Before = Old->Parent == Parent && RowIndex(Old) < Index;
            RemoveRows(Old->Parent, RowIndex(Old), RowIndex(Old));
            if (Before)
                --Index;
        }
    InsertNewRows(Parent, Index, Nodes, Count);
}

void TVirtualTreeModel::InsertNewRows(TRow* Parent, int Index, const PVirtualNode* Nodes, int Count)
{
    beginInsertRows(IndexOfRow(Parent), Index, Index + Count - 1);
    for (int I = 0; I < Count; ++I)
        MakeRow(Nodes[I], Parent, Index + I);
    // The rows that were at Index and after keep their old numbers until asked for.
    MarkStale(Parent, Index);
    endInsertRows();
}

void TVirtualTreeModel::ChildInserted(PVirtualNode Parent, PVirtualNode Node, int Index)
{
    TRow* P = ParentRow(Parent);
    if (!P)
        return;
    const TRow* Known = RowOfNode(Node);
    if (Known && Known->Parent == P)
        return;  // taken in already, with the rest of a batch
    const int Count = int(P->Children.size());
    // Anything but exactly this one node more (several nodes came in one step, a report went
    // missing): bring the whole list in line.
    if (Index < 0 || Index > Count || FSource->NodeChildCount(Parent) != Count + 1
        || FSource->NodeChild(Parent, Index) != Node) {
        ChildrenChanged(Parent);
        return;
    }
    if (Known)
        InsertRows(P, Index, &Node, 1);
    else
        InsertNewRows(P, Index, &Node, 1);
}

void TVirtualTreeModel::UnfetchedChildrenChanged(PVirtualNode Parent, PVirtualNode Gone)
{
    const TRow* R = RowOfNode(Parent);
    if (!R || R->Populated || !FSource)
        return;
    const int Count = FSource->NodeChildCount(Parent);
    if (Count > 1 || (Count == 1 && FSource->NodeChild(Parent, 0) != Gone))
        return;
    // No rows move: the layout change only has the view lay the row out again, and ask.
    const QPersistentModelIndex Index(IndexOfRow(R));
    Q_EMIT layoutAboutToBeChanged({Index});
    Q_EMIT layoutChanged({Index});
}

void TVirtualTreeModel::ChildRemoved(PVirtualNode Parent, PVirtualNode Node)
{
    TRow* P = ParentRow(Parent);
    if (!P) {
        UnfetchedChildrenChanged(Parent, Node);
        return;
    }
    TRow* R = RowOfNode(Node);
    if (R && R->Parent == P) {
        const int I = RowIndex(R);
        RemoveRows(P, I, I);
    }
    if (FSource->NodeChildCount(Parent) != int(P->Children.size()))
        ChildrenChanged(Parent, Node);
}

bool TVirtualTreeModel::ChildrenFetched(PVirtualNode Parent) const
{
    return ParentRow(Parent) != nullptr;
}

bool TVirtualTreeModel::TakeSourceOrder(TRow* P, const std::vector<PVirtualNode>& Order)
{
    auto& Old = P->Children;
    if (qsizetype(Order.size()) != Old.size())
        return false;
    for (qsizetype I = 0; I < Old.size(); ++I)
        Old[I]->Index = int(I);
    P->StaleFrom = std::numeric_limits<int>::max();
    QList<TRow*> New(Old.size(), nullptr);
    for (size_t I = 0; I < Order.size(); ++I) {
        TRow* R = RowOfNode(Order[I]);
        if (!R || R->Parent != P || !Old[R->Index]) {
            // Not a permutation of the rows: put back what was taken and leave the order.
            for (TRow* Taken : New)
                if (Taken)
                    Old[Taken->Index] = Taken;
            return false;
        }
        New[qsizetype(I)] = std::exchange(Old[R->Index], nullptr);
    }
    Old.swap(New);
    for (qsizetype I = 0; I < Old.size(); ++I)
        Old[I]->Index = int(I);
    return true;
}

std::vector<PVirtualNode> TVirtualTreeModel::SourceChildren(PVirtualNode Parent, PVirtualNode Gone) const
{
    std::vector<PVirtualNode> Cur;
    const int N = FSource->NodeChildCount(Parent);
    Cur.reserve(size_t(N));
    for (int I = 0; I < N; ++I) {
        PVirtualNode C = FSource->NodeChild(Parent, I);
        if (C != Gone)
            Cur.push_back(C);
    }
    return Cur;
}

void TVirtualTreeModel::ReorderRows(const std::vector<std::pair<TRow*, std::vector<PVirtualNode>>>& Lists,
                                    std::vector<TRow*>* Mismatched)
{
    Q_EMIT layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    const QModelIndexList From = persistentIndexList();
    for (const auto& [P, Order] : Lists)
        if (!TakeSourceOrder(P, Order) && Mismatched)
            Mismatched->push_back(P);
    QModelIndexList To;
    To.reserve(From.size());
    for (const QModelIndex& I : From)
        To.append(IndexOf(I.internalPointer(), I.column()));
    changePersistentIndexList(From, To);
    Q_EMIT layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

void TVirtualTreeModel::ChildrenReordered()
{
    if (!FSource)
        return;
    std::vector<std::pair<TRow*, std::vector<PVirtualNode>>> Lists;
    std::vector<TRow*> Stack{FRoot.get()};
    while (!Stack.empty()) {
        TRow* P = Stack.back();
        Stack.pop_back();
        if (!P->Populated || !P->Node)
            continue;
        Lists.emplace_back(P, SourceChildren(P->Node, nullptr));
        for (TRow* C : P->Children)
            Stack.push_back(C);
    }
    std::vector<TRow*> Mismatched;
    ReorderRows(Lists, &Mismatched);
    // Lists that gained or lost nodes besides the new order: compared one by one, outermost
    // first (an inner list may go with its row on the way).
    std::vector<PVirtualNode> Parents;
    for (TRow* P : Mismatched)
        Parents.push_back(P->Node);
    for (PVirtualNode Parent : Parents)
        ChildrenChanged(Parent);
}

void TVirtualTreeModel::ChildrenChanged(PVirtualNode Parent, PVirtualNode Gone)
{
    TRow* P = ParentRow(Parent);
    if (!P) {
        UnfetchedChildrenChanged(Parent, Gone);
        return;
    }
    const std::vector<PVirtualNode> Cur = SourceChildren(Parent, Gone);
    auto& Old = P->Children;

    // The usual single changes at the end of a list, without comparing the whole list.
    const qsizetype CurCount = qsizetype(Cur.size());
    if (CurCount == Old.size() + 1 && (Old.empty() || Cur[Cur.size() - 2] == Old.back()->Node)
        && !RowOfNode(Cur.back())) {
        InsertNewRows(P, int(Old.size()), &Cur.back(), 1);
        return;
    }
    if (CurCount + 1 == Old.size() && (Cur.empty() || Cur.back() == Old[Old.size() - 2]->Node)
        && (!Gone || Old.back()->Node == Gone)) {
        RemoveRows(P, int(Old.size()) - 1, int(Old.size()) - 1);
        return;
    }

    // 1. Rows whose node left the list, in runs from the end.
    const std::unordered_set<PVirtualNode> CurSet(Cur.begin(), Cur.end());
    for (int I = int(Old.size()) - 1; I >= 0;) {
        if (CurSet.count(Old[size_t(I)]->Node)) {
            --I;
            continue;
        }
        int First = I;
        while (First > 0 && !CurSet.count(Old[size_t(First - 1)]->Node))
            --First;
        RemoveRows(P, First, I);
        I = First - 1;
    }
    // 2. The remaining rows in the source's order: one layout change when it differs.
    std::unordered_set<PVirtualNode> Kept;
    for (auto& R : Old)
        Kept.insert(R->Node);
    std::vector<PVirtualNode> Order;
    for (PVirtualNode C : Cur)
        if (Kept.count(C))
            Order.push_back(C);
    bool Same = true;
    for (size_t I = 0; Same && I < Order.size(); ++I)
        Same = Old[I]->Node == Order[I];
    if (!Same)
        ReorderRows({{P, Order}}, nullptr);
    // 3. New nodes at their places, in runs.
    for (int I = 0; I < int(Cur.size());) {
        if (I < int(Old.size()) && Old[size_t(I)]->Node == Cur[size_t(I)]) {
            ++I;
            continue;
        }
        int End = I + 1;
        while (End < int(Cur.size()) && !Kept.count(Cur[size_t(End)]))
            ++End;
        InsertRows(P, I, &Cur[size_t(I)], End - I);
        I = End;
    }
}

void TVirtualTreeModel::NodeChanged(PVirtualNode Node)
{
    if (TRow* R = RowOfNode(Node))
        Q_EMIT dataChanged(IndexOfRow(R, 0), IndexOfRow(R, std::max(ColumnCount(), 1) - 1));
}

TVirtualTreeModel::TRow* TVirtualTreeModel::RowOf(const QModelIndex& Index) const
{
    if (!Index.isValid() || Index.model() != this)
        return FRoot.get();
    return RowOfNode(Index.internalPointer());
}

TVirtualTreeModel::TRow* TVirtualTreeModel::RowOfNode(PVirtualNode Node) const
{
    if (!Node)
        return nullptr;
    // A view asks several things of the row it has just made an index of (its flags, its
    // data), row after row: the last row found answers without a look in the table.
    if (FLastRow && FLastRow->Node == Node && !FLastRow->Forgotten)
        return FLastRow;
    TRow* R = FRows.value(Node, nullptr);
    if (R)
        FLastRow = R;
    return R;
}

QModelIndex TVirtualTreeModel::IndexOfRow(const TRow* Row, int Column) const
{
    if (!Row || Row == FRoot.get())
        return QModelIndex();
    return createIndex(RowIndex(Row), Column, Row->Node);
}

QModelIndex TVirtualTreeModel::IndexOf(PVirtualNode Node, int Column) const
{
    return IndexOfRow(RowOfNode(Node), Column);
}

PVirtualNode TVirtualTreeModel::NodeOf(const QModelIndex& Index) const
{
    if (!Index.isValid() || Index.model() != this)
        return nullptr;
    TRow* R = RowOfNode(Index.internalPointer());
    return R ? R->Node : nullptr;
}

TCheckType TVirtualTreeModel::CheckType(PVirtualNode Node) const
{
    const TRow* R = RowOfNode(Node);
    return R ? R->CheckType : ctNone;
}

TCheckState TVirtualTreeModel::CheckState(PVirtualNode Node) const
{
    const TRow* R = RowOfNode(Node);
    return R ? R->CheckState : csUncheckedNormal;
}

void TVirtualTreeModel::SetCheckType(PVirtualNode Node, TCheckType Type)
{
    if (TRow* R = RowOfNode(Node)) {
        if (R->CheckType != Type) {
            R->CheckType = Type;
            R->CheckState = csUncheckedNormal;
            NodeChanged(Node);
        }
    }
}

void TVirtualTreeModel::SetCheckState(PVirtualNode Node, TCheckState State)
{
    if (TRow* R = RowOfNode(Node)) {
        if (R->CheckState != State) {
            R->CheckState = State;
            NodeChanged(Node);
        }
    }
}

QModelIndex TVirtualTreeModel::index(int Row, int Column, const QModelIndex& Parent) const
{
    if (Row < 0 || Column < 0 || Column >= columnCount(Parent))
        return QModelIndex();
    TRow* P = RowOf(Parent);
    if (!P)
        return QModelIndex();
    Populate(P);
    const QList<TRow*>& Children = P->Children;
    if (Row >= Children.size())
        return QModelIndex();
    // A view lays out and paints the rows in order, and the rows' records and the owner's
    // nodes lie scattered over the heap: reading each only when it is asked for would wait on
    // the memory once per row. The records a few rows ahead, and the nodes of those half as
    // far ahead (their records fetched by now), are asked for early.
    if (Row + kPrefetchRows < Children.size()) {
        const auto* Ahead = reinterpret_cast<const char*>(Children[Row + kPrefetchRows]);
        __builtin_prefetch(Ahead);
        __builtin_prefetch(Ahead + sizeof(TRow) - 1);
    }
    if (Row + kPrefetchRows / 2 < Children.size())
        __builtin_prefetch(Children[Row + kPrefetchRows / 2]->Node);
    FLastRow = Children[Row];
    return createIndex(Row, Column, FLastRow->Node);
}

QModelIndex TVirtualTreeModel::parent(const QModelIndex& Child) const
{
    if (!Child.isValid())
        return QModelIndex();
    const TRow* R = RowOfNode(Child.internalPointer());
    return R ? IndexOfRow(R->Parent) : QModelIndex();
}

int TVirtualTreeModel::rowCount(const QModelIndex& Parent) const
{
    if (Parent.isValid() && Parent.column() != 0)
        return 0;
    TRow* P = RowOf(Parent);
    if (!P)
        return 0;
    Populate(P);
    return int(P->Children.size());
}

int TVirtualTreeModel::columnCount(const QModelIndex&) const
{
    return std::max(ColumnCount(), 1);
}

bool TVirtualTreeModel::hasChildren(const QModelIndex& Parent) const
{
    if (Parent.isValid() && Parent.column() != 0)
        return false;
    TRow* P = RowOf(Parent);
    if (!P)
        return false;
    // A view asks this of every row it lays out: a node with children answers from the source
    // without making their rows (that waits until they are asked for). A node without any is
    // fetched at once, so that a child it gets later is reported as an inserted row.
    if (!P->Populated && FSource && P->Node && FSource->NodeChildCount(P->Node) > 0)
        return true;
    Populate(P);
    return !P->Children.isEmpty();
}

QVariant TVirtualTreeModel::data(const QModelIndex& Index, int Role) const
{
    TRow* R = Index.isValid() ? RowOfNode(Index.internalPointer()) : nullptr;
    if (!R)
        return QVariant();
    ForgetFlags();
    auto* Self = const_cast<TVirtualTreeModel*>(this);
    const int Column = EventColumn(Index.column());
    switch (Role) {
    case Qt::DisplayRole:
    case Qt::EditRole: {
        QString Text;
        if (OnGetText)
            OnGetText(Self, R->Node, Column, ttNormal, Text);
        return Text;
    }
    case Qt::ToolTipRole: {
        QString Hint;
        if (OnGetHint)
            OnGetHint(Self, R->Node, Column, Hint);
        return Hint.isEmpty() ? QVariant() : QVariant(Hint);
    }
    case Qt::DecorationRole: {
        bool Ghosted = false;
        int Image = -1;
        if (OnGetImageIndex)
            OnGetImageIndex(Self, R->Node, ikNormal, Column, Ghosted, Image);
        if (Image >= 0 && Image < int(FImages.size()))
            return FImages[size_t(Image)];
        return QVariant();
    }
    case Qt::CheckStateRole:
        if (Index.column() == 0 && (R->CheckType == ctCheckBox || R->CheckType == ctTriStateCheckBox))
            return CheckStateToQt(R->CheckState);
        return QVariant();
    default:
        return QVariant();
    }
}

bool TVirtualTreeModel::setData(const QModelIndex& Index, const QVariant& Value, int Role)
{
    TRow* R = Index.isValid() ? RowOfNode(Index.internalPointer()) : nullptr;
    if (!R)
        return false;
    ForgetFlags();
    if (Role == Qt::EditRole) {
        if (OnNewText)
            OnNewText(this, R->Node, EventColumn(Index.column()), Value.toString());
        Q_EMIT dataChanged(Index, Index);
        return true;
    }
    if (Role == Qt::CheckStateRole && Index.column() == 0 && R->CheckType != ctNone) {
        TCheckState NewState = QtToCheckState(Qt::CheckState(Value.toInt()));
        bool Allowed = true;
        if (OnChecking)
            OnChecking(this, R->Node, NewState, Allowed);
        if (!Allowed)
            return false;
        R->CheckState = NewState;
        Q_EMIT dataChanged(Index, Index, {Qt::CheckStateRole});
        if (OnChecked)
            OnChecked(this, R->Node);
        return true;
    }
    return false;
}

Qt::ItemFlags TVirtualTreeModel::flags(const QModelIndex& Index) const
{
    TRow* R = Index.isValid() ? RowOfNode(Index.internalPointer()) : nullptr;
    if (!R)
        return Qt::ItemIsDropEnabled;
    if (FLayoutPass && FFlagsMemo.Row == R && FFlagsMemo.Column == Index.column())
        return FFlagsMemo.Flags;
    auto* Self = const_cast<TVirtualTreeModel*>(this);
    Qt::ItemFlags F = Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDropEnabled;
    bool Allowed = false;
    if (OnEditing) {
        OnEditing(Self, R->Node, EventColumn(Index.column()), Allowed);
        if (Allowed)
            F |= Qt::ItemIsEditable;
    }
    Allowed = false;
    if (OnDragAllowed) {
        OnDragAllowed(Self, R->Node, Allowed);
        if (Allowed)
            F |= Qt::ItemIsDragEnabled;
    }
    if (Index.column() == 0) {
        if (R->CheckType == ctCheckBox)
            F |= Qt::ItemIsUserCheckable;
        else if (R->CheckType == ctTriStateCheckBox)
            F |= Qt::ItemIsUserCheckable | Qt::ItemIsUserTristate;
    }
    if (FLayoutPass)
        FFlagsMemo = {R, Index.column(), F};
    return F;
}

QVariant TVirtualTreeModel::headerData(int Section, Qt::Orientation Orientation, int Role) const
{
    if (Orientation == Qt::Horizontal && Role == Qt::DisplayRole && Section >= 0 && Section < ColumnCount())
        return FColumns[size_t(Section)];
    return QAbstractItemModel::headerData(Section, Orientation, Role);
}

QMimeData* TVirtualTreeModel::mimeData(const QModelIndexList& Indexes) const
{
    if (!OnCreateDataObject)
        return nullptr;
    std::vector<PVirtualNode> Nodes;
    for (const QModelIndex& I : Indexes)
        if (I.column() == 0)
            if (PVirtualNode N = NodeOf(I))
                Nodes.push_back(N);
    return OnCreateDataObject(const_cast<TVirtualTreeModel*>(this), Nodes);
}

bool TVirtualTreeModel::canDropMimeData(const QMimeData* Data, Qt::DropAction Action, int Row, int, const QModelIndex& Parent) const
{
    bool Accept = false;
    if (OnDragOver)
        OnDragOver(const_cast<TVirtualTreeModel*>(this), Data, NodeOf(Parent), Row, Action, Accept);
    return Accept;
}

bool TVirtualTreeModel::dropMimeData(const QMimeData* Data, Qt::DropAction Action, int Row, int Column, const QModelIndex& Parent)
{
    if (!canDropMimeData(Data, Action, Row, Column, Parent))
        return false;
    bool Handled = false;
    if (OnDragDrop)
        OnDragDrop(this, Data, NodeOf(Parent), Row, Action, Handled);
    return Handled;
}

// ---------------------------------------------------------------------------------------------

TVirtualTreeDelegate::TVirtualTreeDelegate(TVirtualStringTree* Tree) : QStyledItemDelegate(Tree), FTree(Tree) {}

void TVirtualTreeDelegate::paint(QPainter* Painter, const QStyleOptionViewItem& Option, const QModelIndex& Index) const
{
    QStyleOptionViewItem Opt = Option;
    initStyleOption(&Opt, Index);
    TVirtualTreeModel* M = FTree->Model();
    PVirtualNode Node = M->NodeOf(Index);
    const int Column = M->ColumnCount() == 0 ? -1 : Index.column();
    const bool Selected = Opt.state & QStyle::State_Selected;
    QStyle* Style = Opt.widget ? Opt.widget->style() : QApplication::style();

    if (Node && FTree->OnBeforeCellPaint) {
        // The text alone: the text area narrowed to the text's width and Qt's text margins.
        QRect TextRect = Style->subElementRect(QStyle::SE_ItemViewItemText, &Opt, Opt.widget);
        const int Margin = Style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, Opt.widget) + 1;
        TextRect.setWidth(std::min(TextRect.width(), Opt.fontMetrics.horizontalAdvance(Opt.text) + 2 * Margin));
        Painter->save();
        FTree->OnBeforeCellPaint(FTree, Painter, Node, Column, Opt.rect, TextRect, FTree->NodeLevel(Index));
        Painter->restore();
        // The owner painted the background: Qt paints the selection only.
        if (!Selected)
            Opt.backgroundBrush = Qt::NoBrush;
    }
    if (Node && FTree->OnPaintText)
        FTree->OnPaintText(FTree, Opt, Node, Column, ttNormal, Selected);


    // Radio and button rows: the indicator is drawn here, the text moved past it.
    const TCheckType Type = Node && Index.column() == 0 ? M->CheckType(Node) : ctNone;
    if (Type == ctRadioButton || Type == ctButton) {
        const int Size = Style->pixelMetric(QStyle::PM_ExclusiveIndicatorWidth, &Opt, Opt.widget);
        QStyleOptionButton Button;
        Button.rect = QRect(Opt.rect.left() + 2, Opt.rect.top() + (Opt.rect.height() - Size) / 2, Size, Size);
        Button.state = QStyle::State_Enabled
                       | (CheckStateToQt(M->CheckState(Node)) == Qt::Checked ? QStyle::State_On : QStyle::State_Off);
        Button.palette = Opt.palette;
        Opt.rect.setLeft(Opt.rect.left() + Size + 4);
        Style->drawControl(QStyle::CE_ItemViewItem, &Opt, Painter, Opt.widget);
        Style->drawPrimitive(Type == ctRadioButton ? QStyle::PE_IndicatorRadioButton : QStyle::PE_PanelButtonBevel,
                             &Button, Painter, Opt.widget);
        return;
    }
    Style->drawControl(QStyle::CE_ItemViewItem, &Opt, Painter, Opt.widget);
}

QWidget* TVirtualTreeDelegate::createEditor(QWidget* Parent, const QStyleOptionViewItem& Option, const QModelIndex& Index) const
{
    if (FTree->OnCreateEditor) {
        const int Column = FTree->Model()->ColumnCount() == 0 ? -1 : Index.column();
        if (QWidget* W = FTree->OnCreateEditor(FTree, Parent, FTree->Model()->NodeOf(Index), Column))
            return W;
    }
    return QStyledItemDelegate::createEditor(Parent, Option, Index);
}

// ---------------------------------------------------------------------------------------------

TVirtualStringTree::TVirtualStringTree(QWidget* Parent) : QTreeView(Parent), FModel(new TVirtualTreeModel(this))
{
    setModel(FModel);
    setItemDelegate(new TVirtualTreeDelegate(this));
    setUniformRowHeights(true);
    connect(this, &QTreeView::expanded, this, [this](const QModelIndex& I) {
        if (OnExpanded)
            OnExpanded(this, FModel->NodeOf(I));
    });
    connect(this, &QTreeView::collapsed, this, [this](const QModelIndex& I) {
        if (OnCollapsed)
            OnCollapsed(this, FModel->NodeOf(I));
    });
}

TVirtualStringTree::~TVirtualStringTree() = default;

int TVirtualStringTree::NodeLevel(const QModelIndex& Index) const
{
    int Level = -1;
    for (QModelIndex I = Index; I.isValid(); I = I.parent())
        ++Level;
    return std::max(Level, 0);
}

void TVirtualStringTree::SetExpandedNode(PVirtualNode Node, bool Expanded)
{
    const QModelIndex I = FModel->IndexOf(Node);
    if (I.isValid())
        setExpanded(I, Expanded);
}

void TVirtualStringTree::SetSelectedNode(PVirtualNode Node, bool Selected)
{
    const QModelIndex I = FModel->IndexOf(Node);
    if (I.isValid())
        selectionModel()->select(I, (Selected ? QItemSelectionModel::Select : QItemSelectionModel::Deselect)
                                        | QItemSelectionModel::Rows);
}

void TVirtualStringTree::doItemsLayout()
{
    const QScopedValueRollback<bool> Pass(FModel->FLayoutPass, true);
    const auto Forget = qScopeGuard([this] { FModel->ForgetFlags(); });
    QTreeView::doItemsLayout();
}

void TVirtualStringTree::FullExpand()
{
    expandAll();
}
