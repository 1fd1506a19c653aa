// The customizer's form, its two list models, and the run of the dialog.
#include "controls/uToolbarCustomizer.h"
#include "controls/uToolbarCustomizerRows.h"

#include "Common/IniTrees.h"
#include "Common/Options.h"

#include <QAbstractListModel>
#include <QAction>
#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMainWindow>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QPushButton>
#include <QScopeGuard>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// The payload under this type names only the list the drag began in; no row number travels with
// it. The form's drop methods get the source view instead.
const QString RowMime = QStringLiteral("application/x-wlx-toolbar-customizer-row");
const QByteArray FromCommands = "commands";
const QByteArray FromToolbar = "toolbar";

// Leaves the painting to the form's PaintRow and fixes the row height, so both lists share one
// painter. Its view is its parent and destroys it.
class TRowDelegate : public QStyledItemDelegate {
public:
    TRowDelegate(TformToolbarCustomizer* Form, QListView* Tree, int Height)
        : QStyledItemDelegate(Tree), FForm(Form), FTree(Tree), FHeight(Height) {}
    void paint(QPainter* Painter, const QStyleOptionViewItem& Option, const QModelIndex& Index) const override
    {
        FForm->PaintRow(Painter, Option.rect, FTree, Index.row(), Option.state.testFlag(QStyle::State_Selected));
    }
    // Rows are as wide as the list's client area.
    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override
    {
        return QSize(FTree->viewport()->width(), FHeight);
    }

private:
    TformToolbarCustomizer* FForm;
    QListView* FTree;
    int FHeight;
};

} // namespace

// Row i is command i of the command list; placed commands cannot be dragged.
class TToolbarCommandsModel : public QAbstractListModel {
public:
    explicit TToolbarCommandsModel(TformToolbarCustomizer* Form) : QAbstractListModel(Form), FForm(Form) {}
    void Refresh()
    {
        // The model keeps no copy of the rows, so views must be told through a reset once the list
        // has changed. A reset also drops the selection without a selectionChanged signal, so
        // ShowCategory updates the actions itself.
        beginResetModel();
        endResetModel();
    }
    void Repaint()
    {
        // Redraws the rows in place and keeps the selection. An empty list has no last row, and
        // index(-1) would be invalid.
        if (rowCount() > 0)
            Q_EMIT dataChanged(index(0), index(rowCount() - 1));
    }
    TTBItemNode* Node(int Row) const { return FForm->FCommandList->Items(Row); }
    int rowCount(const QModelIndex& Parent = QModelIndex()) const override
    {
        // A flat list: rows have no children, and only the invisible root reports a count.
        return Parent.isValid() ? 0 : FForm->FCommandList->Count();
    }
    QVariant data(const QModelIndex& Index, int Role) const override
    {
        if (!Index.isValid() || Index.row() >= rowCount())
            return {};
        QAction* S = Node(Index.row())->SourceItem;
        if (Role == Qt::DisplayRole)
            return S->text();
        if (Role == Qt::ToolTipRole)
            return S->toolTip();
        return {};
    }
    Qt::ItemFlags flags(const QModelIndex& Index) const override
    {
        // An invalid index is the empty area of the list. The rows do not accept drops themselves;
        // a drop counts for the list as a whole.
        if (!Index.isValid())
            return Qt::ItemIsDropEnabled;
        Qt::ItemFlags F = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
        if (Index.row() < rowCount() && !Node(Index.row())->Item)
            F |= Qt::ItemIsDragEnabled;
        return F;
    }
    QStringList mimeTypes() const override { return {RowMime}; }
    QMimeData* mimeData(const QModelIndexList&) const override
    {
        auto* Data = new QMimeData;
        Data->setData(RowMime, FromCommands);
        return Data;
    }
    Qt::DropActions supportedDropActions() const override { return Qt::MoveAction; }
    Qt::DropActions supportedDragActions() const override { return Qt::MoveAction; }
    bool canDropMimeData(const QMimeData* Data, Qt::DropAction, int, int, const QModelIndex&) const override
    {
        // A missing format yields an empty array, so foreign drags fail the comparison, as do
        // drags begun in this same list.
        return Data->data(RowMime) == FromToolbar;
    }
    // The drop is handled here and reported as no drop, so the view removes nothing.
    bool dropMimeData(const QMimeData* Data, Qt::DropAction, int, int, const QModelIndex&) override
    {
        if (Data->data(RowMime) == FromToolbar)
            FForm->DropOnCommands(FForm->vtCurrentToolbar);
        return false;
    }

private:
    TformToolbarCustomizer* FForm;
};

// Row i is item i of the current toolbar.
class TToolbarItemsModel : public QAbstractListModel {
public:
    explicit TToolbarItemsModel(TformToolbarCustomizer* Form) : QAbstractListModel(Form), FForm(Form) {}
    void Refresh()
    {
        beginResetModel();
        endResetModel();
    }
    // value() returns null for a row outside the list, where plain indexing would be undefined.
    QAction* Item(int Row) const { return FForm->FCurrentToolbar->actions().value(Row); }
    int rowCount(const QModelIndex& Parent = QModelIndex()) const override
    {
        // Zero without a toolbar, which keeps data() from reaching Item() with a null
        // FCurrentToolbar.
        return Parent.isValid() || !FForm->FCurrentToolbar ? 0 : int(FForm->FCurrentToolbar->actions().size());
    }
    QVariant data(const QModelIndex& Index, int Role) const override
    {
        if (!Index.isValid() || Index.row() >= rowCount())
            return {};
        QAction* I = Item(Index.row());
        if (Role == Qt::DisplayRole)
            return I->isSeparator() ? QStringLiteral("-") : I->text();
        if (Role == Qt::ToolTipRole)
            return I->toolTip();
        return {};
    }
    Qt::ItemFlags flags(const QModelIndex& Index) const override
    {
        if (!Index.isValid())
            return Qt::ItemIsDropEnabled;
        // Rows accept drops too, so an item can be dropped onto another as well as between two.
        return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled | Qt::ItemIsDropEnabled;
    }
    QStringList mimeTypes() const override { return {RowMime}; }
    QMimeData* mimeData(const QModelIndexList&) const override
    {
        auto* Data = new QMimeData;
        Data->setData(RowMime, FromToolbar);
        return Data;
    }
    Qt::DropActions supportedDropActions() const override { return Qt::MoveAction; }
    Qt::DropActions supportedDragActions() const override { return Qt::MoveAction; }
    bool canDropMimeData(const QMimeData* Data, Qt::DropAction, int, int, const QModelIndex&) const override
    {
        const QByteArray From = Data->data(RowMime);
        return From == FromToolbar || From == FromCommands;
    }
    // Row >= 0: between rows (before Row); a parent: onto that row; neither: at the end.
    bool dropMimeData(const QMimeData* Data, Qt::DropAction, int Row, int, const QModelIndex& Parent) override
    {
        const QByteArray From = Data->data(RowMime);
        // A drop between rows 1 and 2 gives Row 2 and Target 2; one onto row 3 gives Row -1 and
        // Target 3; on the empty area Target is -1.
        const int Target = Row >= 0 ? Row : Parent.isValid() ? Parent.row() : -1;
        FForm->DropOnToolbar(From == FromToolbar ? FForm->vtCurrentToolbar : FForm->vtCommands, Target);
        // False here too, so that a finished move does not make the source view remove its row.
        return false;
    }

private:
    TformToolbarCustomizer* FForm;
};

// FCommandList is created before BuildForm runs, because the commands model asks it for the row
// count as soon as a view is attached.
TformToolbarCustomizer::TformToolbarCustomizer(QMainWindow* Owner)
    : QDialog(Owner), FOwner(Owner), FCommandList(std::make_unique<TTBItemList>())
{
    BuildTemplates();
    BuildForm();
}

TformToolbarCustomizer::~TformToolbarCustomizer()
{
    // The lists may still ask for rows while the widgets go.
    FCommandList->ClearSilently();
    FCurrentToolbar = nullptr;
}

// Models come before their views, and views before their delegates and selection connections:
// setModel creates the selection model that those connections need.
void TformToolbarCustomizer::BuildForm()
{
    setWindowTitle(QStringLiteral("ツールバーのカスタマイズ"));
    QFont F(QStringLiteral("MS UI Gothic"));
    F.setPixelSize(12);
    setFont(F);
    // Only the height can change, which is why the settings store nothing else.
    setFixedWidth(674);
    setMinimumHeight(340);
    resize(674, FDesignHeight);

    auto MakeAction = [this](const QString& Caption, void (TformToolbarCustomizer::*Handler)()) {
        auto* A = new QAction(Caption, this);
        connect(A, &QAction::triggered, this, Handler);
        return A;
    };
    actionAdd = MakeAction(QStringLiteral("<- 追加"), &TformToolbarCustomizer::actionAddExecute);
    actionDelete = MakeAction(QStringLiteral("削除 ->"), &TformToolbarCustomizer::actionDeleteExecute);
    actionUp = MakeAction(QStringLiteral("１つ上へ"), &TformToolbarCustomizer::actionUpExecute);
    actionDown = MakeAction(QStringLiteral("１つ下へ"), &TformToolbarCustomizer::actionDownExecute);
    actionSeparatorAdd = MakeAction(QStringLiteral("セパレータ"), &TformToolbarCustomizer::actionSeparatorAddExecute);
    actionUndo = new QAction(QStringLiteral("元に戻す"), this);
    actionOK = new QAction(QStringLiteral("OK"), this);
    connect(actionOK, &QAction::triggered, this, &QDialog::accept);
    actionToolbarAdd = MakeAction(QStringLiteral("追加(&A)"), &TformToolbarCustomizer::actionToolbarAddExecute);
    actionToolbarDelete = MakeAction(QStringLiteral("削除(&D)"), &TformToolbarCustomizer::actionToolbarDeleteExecute);
    actionToolbarRename = MakeAction(QStringLiteral("名前の変更(&M)"), &TformToolbarCustomizer::actionToolbarRenameExecute);

    // The action is the master: a click triggers it, and its changed signal carries its enabled
    // state to the button. The text is copied only once, here.
    auto Button = [this](QAction* A) {
        auto* B = new QPushButton(A->text(), this);
        connect(B, &QPushButton::clicked, A, &QAction::trigger);
        connect(A, &QAction::changed, B, [A, B] { B->setEnabled(A->isEnabled()); });
        return B;
    };
    auto List = [this](QAbstractListModel* Model) {
        auto* L = new QListView(this);
        L->setModel(Model);
        L->setFixedWidth(273);
        L->setMinimumHeight(150);  // 211 as designed, less where the dialog is kept at its minimum height
        L->setUniformItemSizes(true);
        L->setSelectionMode(QAbstractItemView::SingleSelection);
        L->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        L->setDragEnabled(true);
        L->setAcceptDrops(true);
        L->setDragDropMode(QAbstractItemView::DragDrop);
        L->setDefaultDropAction(Qt::MoveAction);
        // Drops go in between rows rather than replacing the row under the pointer.
        L->setDragDropOverwriteMode(false);
        // Lets eventFilter see when the list gains the focus.
        L->installEventFilter(this);
        return L;
    };

    labelToolbars = new QLabel(QStringLiteral("ツールバー(&T)"), this);
    comboToolbars = new QComboBox(this);
    comboToolbars->setMaxVisibleItems(32);
    labelToolbars->setBuddy(comboToolbars);
    pmenuToolbarActions = new QMenu(this);
    pmenuToolbarActions->addAction(actionToolbarAdd);
    pmenuToolbarActions->addAction(actionToolbarDelete);
    pmenuToolbarActions->addAction(actionToolbarRename);
    btnToolbarActions = new QToolButton(this);
    btnToolbarActions->setArrowType(Qt::DownArrow);
    btnToolbarActions->setAutoRaise(true);
    connect(btnToolbarActions, &QToolButton::clicked, this, [this] {
        // popup() takes screen coordinates; this opens the menu just below the button.
        pmenuToolbarActions->popup(btnToolbarActions->mapToGlobal(btnToolbarActions->rect().bottomLeft()));
    });
    FItemsModel = new TToolbarItemsModel(this);
    vtCurrentToolbar = List(FItemsModel);
    vtCurrentToolbar->setDropIndicatorShown(true);
    vtCurrentToolbar->setItemDelegate(new TRowDelegate(this, vtCurrentToolbar, RowHeight(false)));

    btnAdd = Button(actionAdd);
    btnDelete = Button(actionDelete);
    btnUp = Button(actionUp);
    btnDown = Button(actionDown);
    btnSeparator = Button(actionSeparatorAdd);
    btnUndo = Button(actionUndo);
    btnUndo->hide();

    labelCommands = new QLabel(QStringLiteral("コマンド(&D)"), this);
    comboCategories = new QComboBox(this);
    comboCategories->setMaxVisibleItems(32);
    labelCommands->setBuddy(comboCategories);
    FCommandsModel = new TToolbarCommandsModel(this);
    vtCommands = List(FCommandsModel);
    // The place of a drop means nothing here, as this model's dropMimeData ignores the row.
    vtCommands->setDropIndicatorShown(false);
    vtCommands->setItemDelegate(new TRowDelegate(this, vtCommands, RowHeight(true)));

    labelDescriptionCaption = new QLabel(QStringLiteral("説明"), this);
    labelDescription = new QLabel(this);
    labelDescription->setFrameShape(QFrame::StyledPanel);
    labelDescription->setFrameShadow(QFrame::Sunken);
    labelDescription->setMinimumHeight(34);
    labelDescription->setWordWrap(true);
    labelLayout = new QLabel(QStringLiteral("レイアウト"), this);
    comboLayout = new QComboBox(this);
    // The order must match the values of GetItemLayout, which ShowToolbar uses directly as an
    // index.
    comboLayout->addItems({QStringLiteral("アイコンのみ"), QStringLiteral("右にラベルを表示"), QStringLiteral("下にラベルを表示")});
    btnOK = Button(actionOK);
    btnOK->setDefault(true);
    btnCancel = new QPushButton(QStringLiteral("キャンセル"), this);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);

    auto* Left = new QGridLayout;
    Left->addWidget(labelToolbars, 0, 0, 1, 2);
    Left->addWidget(comboToolbars, 1, 0);
    Left->addWidget(btnToolbarActions, 1, 1);
    Left->addWidget(vtCurrentToolbar, 2, 0, 1, 2);
    auto* Middle = new QVBoxLayout;
    Middle->addSpacing(40);
    for (QPushButton* B : {btnAdd, btnDelete, btnUp, btnDown, btnSeparator, btnUndo})
        Middle->addWidget(B);
    Middle->addStretch();
    auto* Right = new QVBoxLayout;
    Right->addWidget(labelCommands);
    Right->addWidget(comboCategories);
    Right->addWidget(vtCommands);
    auto* Lists = new QHBoxLayout;
    Lists->addLayout(Left);
    Lists->addLayout(Middle);
    Lists->addLayout(Right);
    auto* Description = new QHBoxLayout;
    Description->addWidget(labelDescriptionCaption, 0, Qt::AlignTop);
    Description->addWidget(labelDescription, 1);
    auto* Bottom = new QHBoxLayout;
    Bottom->addWidget(labelLayout);
    Bottom->addWidget(comboLayout);
    Bottom->addStretch();
    Bottom->addWidget(btnOK);
    Bottom->addWidget(btnCancel);
    auto* Main = new QVBoxLayout(this);
    // Only the lists take up the extra height when the dialog grows.
    Main->addLayout(Lists, 1);
    Main->addLayout(Description);
    Main->addLayout(Bottom);

    // This signal and the next also fire when code changes the index, so Prepare blocks them while
    // it fills the combos.
    connect(comboToolbars, &QComboBox::currentIndexChanged, this, &TformToolbarCustomizer::comboToolbarsChange);
    connect(comboCategories, &QComboBox::currentIndexChanged, this, &TformToolbarCustomizer::comboCategoriesChange);
    // activated fires only on a user's choice, so ShowToolbar can set the index without running
    // comboLayoutChange.
    connect(comboLayout, &QComboBox::activated, this, &TformToolbarCustomizer::comboLayoutChange);
    connect(vtCurrentToolbar->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
        ShowDescription(vtCurrentToolbar);
        UpdateActions();
    });
    connect(vtCommands->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
        ShowDescription(vtCommands);
        UpdateActions();
    });
    // Undoes any sideways scrolling a click may cause; with the scroll bar hidden the user could
    // hardly scroll back.
    connect(vtCurrentToolbar, &QListView::clicked, this, [this] { vtCurrentToolbar->horizontalScrollBar()->setValue(0); });
    UpdateActions();
}

bool TformToolbarCustomizer::eventFilter(QObject* Watched, QEvent* Event)
{
    // Moving the focus between the lists changes no selection, so without this the description
    // would still belong to the other list. The event is only watched and goes on to the base
    // class.
    if (Event->type() == QEvent::FocusIn) {
        if (Watched == vtCurrentToolbar || Watched == vtCommands)
            ShowDescription(static_cast<QListView*>(Watched));
    }
    return QDialog::eventFilter(Watched, Event);
}

bool TformToolbarCustomizer::Execute(QWidget* MainMenu, const std::vector<QToolBar*>& Toolbars, QToolBar* InitialToolbar)
{
    // Set up before Prepare so that Unprepare also runs when Prepare throws, as well as after OK
    // or cancel.
    auto Cleanup = qScopeGuard([this] { Unprepare(); });
    Prepare(MainMenu, Toolbars, InitialToolbar);
    return exec() == QDialog::Accepted;
}

// Loads what one run needs: builds the tree from the menu, registers the toolbars in it, fills
// both combos, then shows the first lists. Execute pairs it with Unprepare.
void TformToolbarCustomizer::Prepare(QWidget* MainMenu, const std::vector<QToolBar*>& Toolbars, QToolBar* InitialToolbar)
{
    Assert(!Toolbars.empty(), QStringLiteral("TformToolbarCustomizer.Execute: 1 つ以上のツールバーが必要です"));
    FMainMenu = MainMenu;
    FToolbars = Toolbars;
    FItemTree = TCustomTree::New<TTBItemTree>();
    FItemTree->OnFilterItem = Filter;
    FItemTree->BuildFromToolbar(MainMenu);

    // Both combos stay silent to the end of this method: clearing and filling them would otherwise
    // run the change handlers on half-filled data. The handlers are called directly once the data
    // is complete.
    const QSignalBlocker B1(comboToolbars);
    const QSignalBlocker B2(comboCategories);
    comboToolbars->clear();
    comboCategories->clear();
    int Initial = 0;
    for (QToolBar* Toolbar : FToolbars) {
        FItemTree->RegisterToolbar(Toolbar);
        // count() is the index the next entry will get. When InitialToolbar is not in the list,
        // the first entry is chosen.
        if (Toolbar == InitialToolbar)
            Initial = comboToolbars->count();
        // Stored as a QObject pointer because comboToolbarsChange reads exactly that type back and
        // then casts it.
        comboToolbars->addItem(Toolbar->windowTitle(), QVariant::fromValue(static_cast<QObject*>(Toolbar)));
    }
    TTBItemNode* Root = FItemTree->ItemRoot();
    // One category for each top-level node, in the same order, since comboCategoriesChange uses
    // the combo's index as the child index.
    for (int I = 0; I < Root->ChildCount(); ++I)
        comboCategories->addItem(CaptionWithoutAccessKey(Root->ItemChildren(I)->SourceItem->text()), I);
    comboToolbars->setCurrentIndex(Initial);
    comboToolbarsChange();
    comboCategories->setCurrentIndex(0);
    // ShowCategory ignores the category it already shows; clearing the field forces the list to be
    // filled.
    FCurrentCategory = nullptr;
    comboCategoriesChange();
}

void TformToolbarCustomizer::Unprepare()
{
    FCurrentCategory = nullptr;
    // The list refers to nodes of the tree, so list and model are emptied before the tree is
    // destroyed.
    FCommandList->ClearSilently();
    FCommandsModel->Refresh();
    FItemTree.reset();
}

void TformToolbarCustomizer::LoadSettings(TOptions* Options)
{
    TIniTree* Tree = Options->Tree();
    if (!Tree->SelectSection(QStringLiteral("ToolbarCustomizer")))
        return;
    // A missing entry reads as 0 and keeps the present height; a stored 200 is raised by resize to
    // the minimum of 340.
    const int Height = Tree->ReadInteger(QStringLiteral("Height"), 0);
    if (Height > 0)
        resize(width(), Height);
}

void TformToolbarCustomizer::SaveSettings(TOptions* Options)
{
    TIniTree* Tree = Options->Tree();
    Tree->OpenSection(QStringLiteral("ToolbarCustomizer"));
    Tree->WriteInteger(QStringLiteral("Height"), height());
}

int TformToolbarCustomizer::SelectedToolbarRow() const
{
    // The list allows a single selection, so the first row is the only one; -1 tells callers that
    // nothing is selected.
    const QModelIndexList Rows = vtCurrentToolbar->selectionModel()->selectedRows();
    return Rows.isEmpty() ? -1 : Rows.first().row();
}

int TformToolbarCustomizer::SelectedCommandRow() const
{
    const QModelIndexList Rows = vtCommands->selectionModel()->selectedRows();
    return Rows.isEmpty() ? -1 : Rows.first().row();
}

void TformToolbarCustomizer::SelectToolbarRow(int Row)
{
    // A Row out of range, such as -1, gives an invalid index, which clears the selection instead
    // of failing. Otherwise the row becomes current, the only one selected, and is scrolled into
    // view.
    const QModelIndex Index = FItemsModel->index(Row);
    vtCurrentToolbar->setCurrentIndex(Index);
    vtCurrentToolbar->selectionModel()->select(Index, QItemSelectionModel::ClearAndSelect);
    vtCurrentToolbar->scrollTo(Index);
}

void TformToolbarCustomizer::SelectCommandRow(int Row)
{
    const QModelIndex Index = FCommandsModel->index(Row);
    vtCommands->setCurrentIndex(Index);
    vtCommands->selectionModel()->select(Index, QItemSelectionModel::ClearAndSelect);
}

void TformToolbarCustomizer::comboToolbarsChange()
{
    // An empty combo has no data, so the cast yields null and ShowToolbar shows an empty list.
    ShowToolbar(qobject_cast<QToolBar*>(comboToolbars->currentData().value<QObject*>()));
}

void TformToolbarCustomizer::comboCategoriesChange()
{
    const int I = comboCategories->currentIndex();
    TTBItemNode* Root = FItemTree ? FItemTree->ItemRoot() : nullptr;
    // Index -1 of an empty combo, or no tree outside a run, gives null, which empties the command
    // list.
    ShowCategory(Root && I >= 0 && I < Root->ChildCount() ? Root->ItemChildren(I) : nullptr);
}

void TformToolbarCustomizer::ShowToolbar(QToolBar* Toolbar)
{
    // Must be set before the refresh, as the items model reads its rows from this field.
    FCurrentToolbar = Toolbar;
    RefreshToolbar();
    if (Toolbar) {
        for (QAction* Item : Toolbar->actions())
            if (!Item->isSeparator()) {
                // The combo shows the layout of the first item that is not a separator; a toolbar
                // without one leaves the combo unchanged.
                comboLayout->setCurrentIndex(GetItemLayout(Item));
                break;
            }
    }
    UpdateActions();
}

void TformToolbarCustomizer::ShowCategory(TTBItemNode* Category)
{
    // Rebuilding the same category would only lose the selection.
    if (Category == FCurrentCategory)
        return;
    FCurrentCategory = Category;
    TCustomNodeArray Nodes;
    if (Category)
        Category->CollectSubtree(Nodes, false);
    // A submenu's hidden first entry is the submenu's own command, listed as the submenu.
    std::erase_if(Nodes, [](TCustomNode* N) {
        // A node without a parent, or with one of another type, is kept.
        const auto* Parent = dynamic_cast<const TTBItemNode*>(N->Parent());
        return Parent && IsSubmenuDefaultItem(static_cast<TTBItemNode*>(N)->SourceItem, Parent->SourceItem);
    });
    // The model still describes the old rows until RefreshCommands resets it, so the two calls
    // belong together.
    FCommandList->SetItemsSilently(std::move(Nodes));
    RefreshCommands();
    UpdateActions();
}

void TformToolbarCustomizer::RefreshCommands()
{
    FCommandsModel->Refresh();
}

void TformToolbarCustomizer::RefreshToolbar()
{
    FItemsModel->Refresh();
}

void TformToolbarCustomizer::ShowDescription(QListView* Tree)
{
    // Follows the current row rather than the selection; with no current row the description is
    // cleared.
    const QModelIndex Index = Tree->currentIndex();
    labelDescription->setText(Index.isValid() ? Index.data(Qt::ToolTipRole).toString() : QString());
}

TTBItemNode* TformToolbarCustomizer::NodeOfItem(QAction* Item) const
{
    // A null Item must be turned away: commands not yet placed have a null Item too, and the first
    // of them would match.
    if (!FItemTree || !Item)
        return nullptr;
    TTBItemList* List = FItemTree->ItemList();
    for (int I = 0; I < List->Count(); ++I)
        if (List->Items(I)->Item == Item)
            return List->Items(I);
    return nullptr;
}

bool TformToolbarCustomizer::InputName(const QString& Caption, QString& Value)
{
    // A set InputQuery replaces the dialog and decides both the text and the result.
    if (InputQuery)
        return InputQuery(Caption, QStringLiteral("名前"), Value);
    bool Ok = false;
    const QString Text = QInputDialog::getText(this, Caption, QStringLiteral("名前"), QLineEdit::Normal, Value, &Ok);
    // On cancel Value keeps its old text.
    if (Ok)
        Value = Text;
    return Ok;
}
