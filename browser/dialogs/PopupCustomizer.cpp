/*
 * Lets the user edit popup menus as trees of nodes beside a list of commands. ShowPopupCustomizer
 * fills one tree per editable menu, runs the dialog on raw pointers to them and writes menus and
 * files only after OK, so a cancelled dialog leaves both as they were. Inside the dialog the nodes
 * are the truth: a command or drop changes them, marks the dialog changed and calls Rebuild, which
 * makes all view rows anew from the nodes. Rows hold nothing but node pointers, so a row must be
 * looked up again after each Rebuild.
 */
#include "browser/dialogs/PopupCustomizer.h"

#include "Common/IniTrees.h"
#include "RUV/RuvStrings.h"
#include "settings/WendlarixOptions.h"

#include <QAction>
#include <QComboBox>
#include <QDragMoveEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QPushButton>
#include <QSplitter>
#include <QVBoxLayout>

namespace PopupMenus {

namespace {

const QString SSection = QStringLiteral("PopupMenuCustomizer");
// The format alone tells a drop which tree the drag came from. What is dragged is not in the data:
// the drop handlers take the current row of the source tree.
const QString MimeItem = QStringLiteral("application/x-wendlarix-menu-item");
const QString MimeCommand = QStringLiteral("application/x-wendlarix-command");
// Both trees use this role with different types: a node address as quintptr in vtMenuItems, a
// QAction* in vtActions. NodeOf therefore fits only rows of the first and CommandOf only rows of
// the second.
constexpr int NodeRole = Qt::UserRole + 1;

// The selection and drop colours of both trees.
const QString TreeStyle = QStringLiteral("QTreeView::item:selected:active { background: #A6CAF0; color: black; }"
                                         "QTreeView::item:selected:!active { background: #DBE9F9; color: black; }");

}  // namespace

// ---- the views

bool TMenuItemsView::DropPlace(const QPoint& Pos, QTreeWidgetItem*& Target, TMoveMode& Mode) const
{
    // Below the last row there is no item; Mode then keeps the caller's value, which both event
    // handlers preset to mmLastChild.
    Target = itemAt(Pos);
    if (!Target)
        return false;
    const QRect R = visualItemRect(Target);
    // The top and bottom quarter of a row mean before and after, the middle means into it. A row
    // 20 high with its top at 100 has Quarter 5 and bottom() 119: y 100 to 104 is before, 105 to
    // 113 into, 114 to 119 after. The minimum of 2 keeps both edges reachable on very low rows.
    const int Quarter = std::max(2, R.height() / 4);
    if (Pos.y() < R.top() + Quarter)
        Mode = mmBefore;
    else if (Pos.y() >= R.bottom() - Quarter)
        Mode = mmAfter;
    else
        Mode = mmLastChild;
    return true;
}

QMimeData* TMenuItemsView::mimeData(const QList<QTreeWidgetItem*>& Items) const
{
    auto* Data = new QMimeData;
    // The object name set in the constructor picks the format, so renaming vtActions there would
    // make its drags look like moves of menu items. The number is only filler; the drop handlers
    // test just the format.
    Data->setData(objectName() == u"vtActions" ? MimeCommand : MimeItem, QByteArray::number(Items.size()));
    return Data;
}

void TMenuItemsView::dragEnterEvent(QDragEnterEvent* Event)
{
    if (Event->mimeData()->hasFormat(MimeItem) || Event->mimeData()->hasFormat(MimeCommand))
        Event->acceptProposedAction();
    else
        Event->ignore();
}

void TMenuItemsView::dragMoveEvent(QDragMoveEvent* Event)
{
    // Qt's handler runs first for its scrolling and drop indicator. Its own verdict on the event
    // is then replaced by CanDrop's, so the order matters.
    QTreeWidget::dragMoveEvent(Event);
    QTreeWidgetItem* Target = nullptr;
    TMoveMode Mode = mmLastChild;
    const bool FromActions = Event->mimeData()->hasFormat(MimeCommand);
    const bool Place = DropPlace(Event->position().toPoint(), Target, Mode);
    if (CanDrop && CanDrop(Place ? Target : nullptr, Mode, FromActions))
        Event->acceptProposedAction();
    else
        Event->ignore();
}

void TMenuItemsView::dropEvent(QDropEvent* Event)
{
    QTreeWidgetItem* Target = nullptr;
    TMoveMode Mode = mmLastChild;
    const bool FromActions = Event->mimeData()->hasFormat(MimeCommand);
    const bool Place = DropPlace(Event->position().toPoint(), Target, Mode);
    // The model moves; the view is rebuilt from it, so Qt's own move is not wanted.
    Event->setDropAction(Qt::IgnoreAction);
    Event->accept();
    // The place is worked out afresh from the drop position, so the rule is asked again for
    // exactly that place.
    if (CanDrop && !CanDrop(Place ? Target : nullptr, Mode, FromActions))
        return;
    // OnDrop may rebuild the item tree and so delete the row Target points to; nothing after this
    // call may use it.
    if (OnDrop)
        OnDrop(Place ? Target : nullptr, Mode, FromActions);
}

// ---- column widths

void ApplyColumnWidths(QTreeWidget* View, const QString& Text)
{
    const QStringList Parts = Text.split(u',');
    for (int I = 0; I < Parts.size() && I < View->columnCount(); ++I) {
        int32_t W = 0;
        // For "abc, 80" on two columns the first part does not parse, column 0 stays as it is and
        // column 1 becomes 80. Zero and negative widths are skipped too, and an empty text changes
        // nothing.
        if (WideTryStrToInt(Parts[I].trimmed(), W) && W > 0)
            View->setColumnWidth(I, W);
    }
}

// Writes the form ApplyColumnWidths reads, such as "200, 200" for two columns; the blank after the
// comma is trimmed off there.
QString ColumnWidthsText(const QTreeWidget* View)
{
    QStringList Parts;
    for (int I = 0; I < View->columnCount(); ++I)
        Parts << QString::number(View->columnWidth(I));
    return Parts.join(QStringLiteral(", "));
}

// ---- the dialog

TformPopupCustomizer::TformPopupCustomizer(QWidget* Owner) : QDialog(Owner)
{
    setObjectName(QStringLiteral("formPopupCustomizer"));
    setWindowTitle(QStringLiteral("ポップアップメニューのカスタマイズ"));
    auto* Root = new QVBoxLayout(this);
    Splitter = new QSplitter(this);
    panelLeft = new QWidget(Splitter);
    panelLeft->setObjectName(QStringLiteral("panelLeft"));
    auto* Left = new QVBoxLayout(panelLeft);
    Left->setContentsMargins(0, 0, 0, 0);
    auto* ChooserRow = new QHBoxLayout;
    auto* ChooserLabel = new QLabel(QStringLiteral("メニュー(&M)"), panelLeft);
    comboPopupMenus = new QComboBox(panelLeft);
    comboPopupMenus->setObjectName(QStringLiteral("comboPopupMenus"));
    ChooserLabel->setBuddy(comboPopupMenus);
    ChooserRow->addWidget(ChooserLabel);
    ChooserRow->addWidget(comboPopupMenus, 1);
    Left->addLayout(ChooserRow);
    vtMenuItems = new TMenuItemsView(panelLeft);
    vtMenuItems->setObjectName(QStringLiteral("vtMenuItems"));
    vtMenuItems->setHeaderLabels({QStringLiteral("アイテム")});
    vtMenuItems->setColumnWidth(0, 300);
    vtMenuItems->setItemsExpandable(false);
    Left->addWidget(vtMenuItems, 1);
    auto* Right = new QWidget(Splitter);
    auto* RightLayout = new QVBoxLayout(Right);
    RightLayout->setContentsMargins(0, 0, 0, 0);
    RightLayout->addWidget(new QLabel(QStringLiteral("アクション一覧"), Right));
    vtActions = new TMenuItemsView(Right);
    vtActions->setObjectName(QStringLiteral("vtActions"));
    vtActions->setHeaderLabels({QStringLiteral("キャプション"), QStringLiteral("ヒント")});
    vtActions->setColumnWidth(0, 200);
    vtActions->setColumnWidth(1, 200);
    vtActions->setSelectionMode(QAbstractItemView::ExtendedSelection);
    RightLayout->addWidget(vtActions, 1);
    Splitter->addWidget(panelLeft);
    Splitter->addWidget(Right);
    Splitter->setSizes({329, 420});
    Root->addWidget(Splitter, 1);
    for (TMenuItemsView* V : {vtMenuItems, vtActions}) {
        V->setStyleSheet(TreeStyle);
        V->header()->setStretchLastSection(false);
        V->setDragEnabled(true);
        V->setAcceptDrops(true);
        V->setDropIndicatorShown(true);
        V->setDragDropMode(QAbstractItemView::DragDrop);
        V->setDefaultDropAction(Qt::MoveAction);
    }

    auto* Buttons = new QHBoxLayout;
    Buttons->addStretch(1);
    btnOK = new QPushButton(QStringLiteral("OK"), this);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnCancel = new QPushButton(QStringLiteral("キャンセル"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    Buttons->addWidget(btnOK);
    Buttons->addWidget(btnCancel);
    Root->addLayout(Buttons);
    connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);

    // Creates one command of the item tree and stores it in the member passed by reference. Since
    // the action is added to vtMenuItems with a widget-bound shortcut, Delete or Insert acts only
    // while that tree or a child of it has the focus, not in the combo box or the command list.
    auto MakeAction = [this](QAction*& A, const char* Name, const QString& Caption, const QKeySequence& Key,
                             const QString& Hint, void (TformPopupCustomizer::*Run)()) {
        A = new QAction(Caption, this);
        A->setObjectName(QString::fromLatin1(Name));
        A->setShortcut(Key);
        A->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        A->setStatusTip(Hint);
        A->setToolTip(Hint);
        vtMenuItems->addAction(A);
        connect(A, &QAction::triggered, this, Run);
    };
    MakeAction(actionAddSubmenuParentItem, "actionAddSubmenuParentItem", QStringLiteral("親アイテムの追加(&I)"),
               QKeySequence(Qt::Key_Insert), QStringLiteral("サブメニューの親となるアイテムを追加します"),
               &TformPopupCustomizer::actionAddSubmenuParentItemExecute);
    MakeAction(actionAddSeparator, "actionAddSeparator", QStringLiteral("セパレータの追加(&S)"),
               QKeySequence(Qt::CTRL | Qt::Key_Minus), QStringLiteral("セパレータを追加します"),
               &TformPopupCustomizer::actionAddSeparatorExecute);
    MakeAction(actionDeleteItem, "actionDeleteItem", QStringLiteral("削除(&D)"), QKeySequence(Qt::Key_Delete),
               QStringLiteral("選択中のアイテムを削除します"), &TformPopupCustomizer::actionDeleteItemExecute);
    // The context menu consists of the actions added above, in the order of the MakeAction calls.
    vtMenuItems->setContextMenuPolicy(Qt::ActionsContextMenu);

    connect(comboPopupMenus, &QComboBox::currentIndexChanged, this, [this] { comboPopupMenusChange(); });
    // Takes a caption typed into a row over into its node, the one place where the view changes
    // the model. Rebuild blocks this signal, so filling the rows does not come through here.
    connect(vtMenuItems, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem* Item, int) {
        TMenuItemNode* Node = NodeOf(Item);
        if (!Node || !Node->IsParent())
            return;
        const QString Text = Item->text(0);
        if (Text == Node->Caption)
            return;
        // The caption "-" is how actionAddSeparatorExecute makes a separator, so a submenu parent
        // may not take it, nor a blank one. The old caption is put back, with signals blocked so
        // that this does not call the handler again.
        if (Text.trimmed().isEmpty() || Text == u"-") {
            QSignalBlocker Block(vtMenuItems);
            Item->setText(0, Node->Caption);
            return;
        }
        Node->Caption = Text;
        MarkChanged();
    });
    // Tells whether a drop is allowed while the drag is still moving. For a drag from the list,
    // the current row there must carry a command.
    vtMenuItems->CanDrop = [this](QTreeWidgetItem* Target, TMoveMode Mode, bool FromActions) {
        if (FromActions) {
            QAction* Command = CommandOf(vtActions->currentItem());
            if (!Command)
                return false;  // category rows carry no command
        }
        TMenuItemNode* T = Target ? NodeOf(Target) : nullptr;
        // Empty space takes a drop whenever a menu is shown. MoveTo and InsertAt can still refuse
        // it when the drop is carried out.
        if (!T)
            return Current() != nullptr && Target == nullptr;
        // The rules of the move itself, the depth a menu file holds among them.
        return FromActions ? CanInsertAt(Current()->Root, T, Mode) : CanMoveTo(Current()->Root, Selected(), T, Mode);
    };
    // A drop on empty space is turned into "last child of the root", so it lands at the end of the
    // top level. With no menu shown T is null, which does no harm: MoveSelected and DropCommand
    // return before using it.
    vtMenuItems->OnDrop = [this](QTreeWidgetItem* Target, TMoveMode Mode, bool FromActions) {
        TMenuItemNode* T = Target ? NodeOf(Target) : (Current() ? &Current()->Root : nullptr);
        if (!Target)
            Mode = mmLastChild;
        if (FromActions)
            DropCommand(T, Mode);
        else
            MoveSelected(T, Mode);
    };
    // The command list accepts only rows dragged from the item tree, and such a drop deletes the
    // selected item wherever in the list it lands.
    vtActions->CanDrop = [](QTreeWidgetItem*, TMoveMode, bool FromActions) { return !FromActions; };
    vtActions->OnDrop = [this](QTreeWidgetItem*, TMoveMode, bool) { actionDeleteItemExecute(); };
    // The default question, kept in a replaceable member; No is preselected, so a hasty Enter
    // keeps the dialog open.
    ConfirmDiscard = [this](const QString& Text) {
        return QMessageBox::question(this, QStringLiteral("確認"), Text, QMessageBox::Yes | QMessageBox::No,
                                     QMessageBox::No) == QMessageBox::Yes;
    };
    resize(760, 480);
}

TMenuItemTree* TformPopupCustomizer::Current() const
{
    const int I = comboPopupMenus->currentIndex();
    // FTrees and the combo box entries share one order, set up by Execute. An empty combo box has
    // index -1 and gives null.
    return I >= 0 && I < int(FTrees.size()) ? FTrees[size_t(I)] : nullptr;
}

TMenuItemNode* TformPopupCustomizer::NodeOf(QTreeWidgetItem* Item) const
{
    // A row without data yields 0 and so a null node.
    return Item ? reinterpret_cast<TMenuItemNode*>(Item->data(0, NodeRole).value<quintptr>()) : nullptr;
}

QTreeWidgetItem* TformPopupCustomizer::ItemOf(const TMenuItemNode* Node) const
{
    // Walks the rows of all levels and compares addresses without reading Node, so a node that is
    // not in the shown tree simply gives null.
    for (QTreeWidgetItemIterator It(vtMenuItems); *It; ++It)
        if (NodeOf(*It) == Node)
            return *It;
    return nullptr;
}

QAction* TformPopupCustomizer::CommandOf(QTreeWidgetItem* Item) const
{
    return Item ? Item->data(0, NodeRole).value<QAction*>() : nullptr;
}

TMenuItemNode* TformPopupCustomizer::Selected() const
{
    return NodeOf(vtMenuItems->currentItem());
}

// Adds a row for each child of Node, then goes down into that child; Node itself gets no row,
// which is why the root never shows up as one.
void TformPopupCustomizer::AddItems(QTreeWidgetItem* Parent, const TMenuItemNode& Node)
{
    for (int I = 0; I < Node.Count(); ++I) {
        const TMenuItemNode* N = Node.Child(I);
        auto* Item = new QTreeWidgetItem(Parent);
        // Separators show as a line of 24 strokes. An item whose action is unknown shows its
        // caption with the action's name in brackets, and an item without a caption of its own
        // borrows the text of its action.
        if (N->IsSeparator())
            Item->setText(0, QString(24, u'─'));
        else if (N->IsUnknown())
            Item->setText(0, QStringLiteral("%1 (不明なアクション: %2)").arg(N->Caption, N->ActionName));
        else
            Item->setText(0, N->Caption.isEmpty() && N->Action ? N->Action->text() : N->Caption);
        if (N->Action)
            Item->setIcon(0, N->Action->icon());
        Qt::ItemFlags Flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled;
        // Renaming is open to the same rows the itemChanged handler accepts, those of parents.
        if (N->IsParent())
            Flags |= Qt::ItemIsEditable | Qt::ItemIsDropEnabled;
        Item->setFlags(Flags);
        Item->setData(0, NodeRole, QVariant::fromValue(quintptr(N)));
        AddItems(Item, *N);
    }
}

void TformPopupCustomizer::Rebuild()
{
    // Must be read before clear(), which deletes the row that carries the pointer.
    const TMenuItemNode* Keep = Selected();
    QSignalBlocker Block(vtMenuItems);
    vtMenuItems->clear();
    if (TMenuItemTree* T = Current()) {
        AddItems(vtMenuItems->invisibleRootItem(), T->Root);
        // Qt asks the flags of the invisible root for empty space, so the drop flag has to be
        // among them for a drop below the last row.
        vtMenuItems->invisibleRootItem()->setFlags(Qt::ItemIsEnabled | Qt::ItemIsDropEnabled);
    }
    // New rows start collapsed, and the constructor has switched off expanding by the user, so
    // without this submenus would stay hidden.
    vtMenuItems->expandAll();
    if (Keep)
        SelectNode(Keep);
}

void TformPopupCustomizer::SelectNode(const TMenuItemNode* Node)
{
    if (QTreeWidgetItem* Item = ItemOf(Node)) {
        vtMenuItems->setCurrentItem(Item);
        vtMenuItems->scrollToItem(Item);
    }
}

void TformPopupCustomizer::comboPopupMenusChange()
{
    // Drops the selection first, or Rebuild would try to keep a node of the menu shown before.
    vtMenuItems->setCurrentItem(nullptr);
    Rebuild();
}

void TformPopupCustomizer::FillActions(const std::vector<TCommandEntry>& Commands)
{
    vtActions->clear();
    std::vector<std::pair<QString, QTreeWidgetItem*>> Categories;
    QFont Bold = vtActions->font();
    Bold.setBold(true);
    Bold.setPointSize(10);
    for (const TCommandEntry& C : Commands) {
        // The list offers only entries with an action and a tag of at least 0x10000000; a tag of
        // 0x0FFFFFFF is left out.
        if (!C.Action || C.Tag < 0x10000000u)
            continue;
        const QString Name = C.Category.isEmpty() ? QStringLiteral("(なし)") : C.Category;
        // Categories appear in the order of their first command. Commands of the categories A, B,
        // A give two category rows, A with two commands and B with one.
        auto It = std::find_if(Categories.begin(), Categories.end(), [&](const auto& P) { return P.first == Name; });
        QTreeWidgetItem* Category = nullptr;
        if (It == Categories.end()) {
            Category = new QTreeWidgetItem(vtActions, {Name});
            Category->setFont(0, Bold);
            for (int Col = 0; Col < 2; ++Col)
                Category->setBackground(Col, QColor(0xE0, 0xFF, 0xFF));
            // Category rows can be neither selected nor dragged, and they get no NodeRole data, so
            // CommandOf returns null for them.
            Category->setFlags(Qt::ItemIsEnabled);
            // Works only on an item that is already in a tree, which the constructor call above
            // has seen to.
            Category->setFirstColumnSpanned(true);
            Categories.emplace_back(Name, Category);
        } else {
            Category = It->second;
        }
        auto* Row = new QTreeWidgetItem(Category, {C.Action->text(), C.Hint});
        Row->setIcon(0, C.Action->icon());
        Row->setData(0, NodeRole, QVariant::fromValue(C.Action));
        Row->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled);
    }
    vtActions->expandAll();
}

bool TformPopupCustomizer::Execute(std::vector<TMenuItemTree*> Trees, const std::vector<TCommandEntry>& Commands)
{
    // Only the pointers are taken over: the caller must keep the trees alive while the dialog
    // runs. They have to be set before comboPopupMenusChange, which reaches them through Current.
    FTrees = std::move(Trees);
    FillActions(Commands);
    {
        // Clearing and filling the combo box would fire its change signal along the way; blocked,
        // the tree is built just once, by the call below.
        QSignalBlocker Block(comboPopupMenus);
        comboPopupMenus->clear();
        for (TMenuItemTree* T : FTrees)
            comboPopupMenus->addItem(T->Title);
        comboPopupMenus->setCurrentIndex(FTrees.empty() ? -1 : 0);
    }
    comboPopupMenusChange();
    FChanged = false;
    return exec() == QDialog::Accepted;
}

void TformPopupCustomizer::actionAddSeparatorExecute()
{
    TMenuItemTree* T = Current();
    if (!T)
        return;
    TMenuItemNode* At = Selected();
    // The new node goes right after the selected one, on the same level, or to the end of the top
    // level when nothing is selected. A null result means the place was refused, and nothing is
    // marked as changed.
    TMenuItemNode* Node = At ? InsertAt(T->Root, At, mmAfter) : T->Root.AddChild();
    if (!Node)
        return;
    Node->Caption = QStringLiteral("-");
    MarkChanged();
    vtMenuItems->setCurrentItem(nullptr);
    Rebuild();
    SelectNode(Node);
}

void TformPopupCustomizer::actionAddSubmenuParentItemExecute()
{
    actionAddSeparatorExecute();
    TMenuItemNode* Node = Selected();
    if (!Node)
        return;
    Node->Caption = QStringLiteral("New Item");
    // Gives the row its new caption and, as a parent, the editable flag that editItem needs. The
    // row is looked up afterwards because the former ones are gone; the text typed then arrives
    // through the itemChanged handler.
    Rebuild();
    SelectNode(Node);
    if (QTreeWidgetItem* Item = ItemOf(Node))
        vtMenuItems->editItem(Item, 0);
}

void TformPopupCustomizer::actionDeleteItemExecute()
{
    TMenuItemNode* Node = Selected();
    // The root has no parent and cannot be deleted.
    if (!Node || !Node->Parent())
        return;
    TMenuItemNode* Parent = Node->Parent();
    Parent->Extract(Parent->IndexOf(Node));
    MarkChanged();
    // The current row still points to the node just taken out; clearing it keeps Rebuild from
    // looking for that node. Nothing is selected afterwards.
    vtMenuItems->setCurrentItem(nullptr);
    Rebuild();
}

bool TformPopupCustomizer::MoveSelected(TMenuItemNode* Target, TMoveMode Mode)
{
    TMenuItemTree* T = Current();
    TMenuItemNode* Node = Selected();
    // Node is used again below, so the move has to keep the same node object rather than make a
    // copy.
    if (!T || !MoveTo(T->Root, Node, Target, Mode))
        return false;
    MarkChanged();
    Rebuild();
    SelectNode(Node);
    return true;
}

bool TformPopupCustomizer::DropCommand(TMenuItemNode* Target, TMoveMode Mode)
{
    TMenuItemTree* T = Current();
    QAction* Command = CommandOf(vtActions->currentItem());
    if (!T || !Command)
        return false;
    // Inserts an empty node first and gives it the command afterwards. The list keeps its row, so
    // the same command can be dropped in again elsewhere.
    TMenuItemNode* Node = InsertAt(T->Root, Target, Mode);
    if (!Node)
        return false;
    Node->SetAction(Command);
    MarkChanged();
    Rebuild();
    SelectNode(Node);
    return true;
}

// OK, Cancel, Esc and the window's close button all end here. Returning without the base call
// keeps the dialog open. The edits are already in the caller's trees, so discarding them means
// that the caller does not apply those trees.
void TformPopupCustomizer::done(int Result)
{
    if (Result != QDialog::Accepted && FChanged && ConfirmDiscard &&
        !ConfirmDiscard(QStringLiteral("変更を破棄してもよろしいですか？")))
        return;
    QDialog::done(Result);
}

void TformPopupCustomizer::LoadSettings(TWendlarixOptions& Options)
{
    TIniTree* Tree = Options.Tree();
    Tree->SelectSection(SSection);
    // Without a stored placement the size set by the constructor stays.
    const QString Placement = Tree->ReadString(QStringLiteral("Placement"), QString());
    if (!Placement.isEmpty())
        StrToFormPlacement(Placement, this);
    ApplyColumnWidths(vtMenuItems, Tree->ReadString(QStringLiteral("vtMenuItems.Header.Columns.Width"), QString()));
    ApplyColumnWidths(vtActions, Tree->ReadString(QStringLiteral("vtActions.Header.Columns.Width"), QString()));
    const int Width = Tree->ReadInteger(QStringLiteral("panelLeft.Width"), -1);
    if (Width > 0) {
        QList<int> Sizes = Splitter->sizes();
        const int Total = Sizes.value(0) + Sizes.value(1);
        // Gives the left panel its stored width and the right one the rest. With sizes of 329 and
        // 420 a width of 300 leaves 449; a width of 900 would leave less than nothing, so the
        // right side gets at least 1. A missing setting reads as -1 and leaves the splitter alone.
        Splitter->setSizes({Width, std::max(1, Total - Width)});
    }
}

void TformPopupCustomizer::SaveSettings(TWendlarixOptions& Options) const
{
    // FormPlacementToStr is handed a non-const dialog, hence the cast in this const method.
    const QString Placement = FormPlacementToStr(const_cast<TformPopupCustomizer*>(this));
    TIniTree* Tree = Options.Tree();
    Tree->SelectSection(SSection);
    Tree->WriteString(QStringLiteral("Placement"), Placement);
    Tree->WriteString(QStringLiteral("vtMenuItems.Header.Columns.Width"), ColumnWidthsText(vtMenuItems));
    Tree->WriteString(QStringLiteral("vtActions.Header.Columns.Width"), ColumnWidthsText(vtActions));
    Tree->WriteInteger(QStringLiteral("panelLeft.Width"), panelLeft->width());
}

bool ShowPopupCustomizer(QWidget* Window, TWendlarixOptions& Options, const QString& DataPath,
                         const std::vector<TCommandEntry>& Commands)
{
    // Declared before the dialog and so destroyed after it. Each tree has its own allocation, so
    // the raw pointers given to Execute stay valid while this vector grows.
    std::vector<std::unique_ptr<TMenuItemTree>> Trees;
    for (const TEditableMenu& M : EditableMenus()) {
        auto T = std::make_unique<TMenuItemTree>();
        T->Title = QString::fromUtf16(M.Title);
        T->FileName = QString::fromUtf16(M.FileName);
        // A menu found in the window is the source of its tree. Otherwise the menu file is read,
        // and with no DataPath either, the tree starts empty.
        T->Menu = Window ? Window->findChild<QMenu*>(QString::fromUtf16(M.MenuName)) : nullptr;
        if (T->Menu)
            LoadFromMenu(T->Menu, T->Root);
        else if (!DataPath.isEmpty())
            LoadMenuFile(DataPath + T->FileName, T->Root, [&](const QString& Name) -> QAction* {
                // Turns an action name from the file into the first command whose object name
                // equals it, or null when there is none.
                for (const TCommandEntry& C : Commands)
                    if (C.Action && C.Action->objectName() == Name)
                        return C.Action;
                return nullptr;
            });
        Trees.push_back(std::move(T));
    }
    TformPopupCustomizer Dialog(Window);
    Dialog.LoadSettings(Options);
    std::vector<TMenuItemTree*> Raw;
    for (auto& T : Trees)
        Raw.push_back(T.get());
    const bool Ok = Dialog.Execute(Raw, Commands);
    if (Ok)
        for (auto& T : Trees) {
            // After OK each tree is applied, whether it was edited or not. DataPath and the file
            // name are joined as they are, so the separator must already be in one of them.
            if (T->Menu)
                ApplyToMenu(T->Root, T->Menu);
            if (!DataPath.isEmpty())
                SaveMenuFile(DataPath + T->FileName, T->Root);
        }
    // Placement and widths are kept after a cancel as well; only the menus depend on OK.
    Dialog.SaveSettings(Options);
    return Ok;
}

}  // namespace PopupMenus
