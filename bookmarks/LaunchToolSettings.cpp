/*
 * Lets the user edit the launcher's tree of tools in a window of rows, with a second dialog for
 * the fields of one tool. The rows point at nodes the menu's tree owns, and while the window is
 * open only the rows show the new order and nesting. Captions and tool fields go to the nodes at
 * once; moves and deletions wait until Finish rebuilds the tree from the rows, so Prepare, the
 * editing and Finish must run in that order. Modified tells Finish and the caller whether there is
 * anything to keep, and FFilling marks row changes made by code.
 */
#include "bookmarks/LaunchToolSettings.h"

#include "Common/IniTrees.h"
#include "RUV/RuvPaths.h"
#include "bookmarks/SystemImageLists.h"
#include "controls/SelEdit.h"
#include "controls/TreeWidgetRows.h"
#include "platform/WideStrings.h"
#include "settings/WendlarixOptions.h"

#include <QDir>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPixmap>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QSet>
#include <QStatusBar>
#include <QVBoxLayout>

namespace {

// Column 0 of a settings row holds its node under this role as a void pointer. NewRow stores it
// from a TBaseLaunchNode pointer and NodeOfRow casts back to that same type; the two must stay in
// step.
constexpr int NodeRole = Qt::UserRole;

const QString SNewItem = QStringLiteral("新しい項目");
const QString SNewFolder = QStringLiteral("新しいフォルダ");
const QString SNewSeparator = QStringLiteral("<区切り線>");

bool IsFolderRow(const QTreeWidgetItem* Row)
{
    const TBaseLaunchNode* N = TformTBToolSetting::NodeOfRow(Row);
    return N && N->GetNodeType() == ntFolder;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Tool properties

TformToolProperty::TformToolProperty(QWidget* Parent) : QDialog(Parent)
{
    setWindowTitle(QStringLiteral("ツールのプロパティ"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    editTitle = new QLineEdit(this);
    editProgram = new TSelectionEdit(this);
    editDir = new TSelectionEdit(this);
    for (TSelectionEdit* E : {editProgram, editDir}) {
        E->SetButtonType(btEllipses);
        E->SetEditStyle(esAlwaysShowBtn);
    }
    editParams = new QLineEdit(this);
    labelMacro = new QLabel(QStringLiteral("マクロ(&C): "), this);
    vtMacro = new QTreeWidget(this);
    vtMacro->setColumnCount(2);
    vtMacro->setHeaderLabels({QStringLiteral("マクロ"), QStringLiteral("コメント")});
    vtMacro->header()->resizeSection(0, 130);
    vtMacro->header()->resizeSection(1, 217);
    vtMacro->setRootIsDecorated(false);
    labelMacro->setBuddy(vtMacro);
    btnOK = new QPushButton(QStringLiteral("OK"), this);
    btnOK->setDefault(true);
    btnCancel = new QPushButton(QStringLiteral("キャンセル"), this);

    auto* Form = new QFormLayout;
    Form->addRow(QStringLiteral("タイトル(&T): "), editTitle);
    Form->addRow(QStringLiteral("プログラム(&P): "), editProgram);
    Form->addRow(QStringLiteral("実行時のディレクトリ(&W): "), editDir);
    Form->addRow(QStringLiteral("実行時引数(&A): "), editParams);
    auto* Buttons = new QHBoxLayout;
    Buttons->addStretch();
    Buttons->addWidget(btnOK);
    Buttons->addWidget(btnCancel);
    auto* Layout = new QVBoxLayout(this);
    Layout->addLayout(Form);
    Layout->addWidget(labelMacro);
    Layout->addWidget(vtMacro, 1);
    Layout->addLayout(Buttons);
    resize(389, 331);

    connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    editProgram->OnButtonClick = [this](QObject*) { btnProgramClick(); };
    editDir->OnButtonClick = [this](QObject*) { btnDirClick(); };
    connect(vtMacro, &QTreeWidget::itemDoubleClicked, this, [this] { vtMacroDblClick(); });

    // The two choosers are function members, so a caller can put others in their place. An empty
    // result means that nothing was chosen, and the click handlers then leave the fields alone.
    ChooseProgram = [this](const QString& StartFolder, const QString& FileName) {
        return QFileDialog::getOpenFileName(this, QStringLiteral("プログラムの選択"),
                                            QDir(StartFolder).filePath(FileName),
                                            QStringLiteral("実行ファイル (*)"));
    };
    ChooseFolder = [this](const QString& StartFolder) {
        return QFileDialog::getExistingDirectory(this, QString(), StartFolder);
    };
}

// Title goes in and out separately from the node: the caller sets the caption from it after true.
// On cancel neither Title nor the node is touched.
bool TformToolProperty::Execute(QString& Title, TBaseLaunchNode* Item, const TLaunchMacroList& Macros)
{
    if (!Prepare(Title, Item, Macros))
        return false;
    if (exec() != QDialog::Accepted)
        return false;
    // The static cast holds because Prepare has returned true, which it does only for a
    // TLaunchItemNode.
    Store(Title, static_cast<TLaunchItemNode*>(Item));
    return true;
}

// Fills the fields from Item without showing the dialog. Returns false for a null node, a folder
// or a separator, before any widget is changed.
bool TformToolProperty::Prepare(const QString& Title, TBaseLaunchNode* Item, const TLaunchMacroList& Macros)
{
    auto* Tool = dynamic_cast<TLaunchItemNode*>(Item);
    if (!Tool)
        return false;
    vtMacro->clear();
    if (Macros.Count() == 0) {
        // Without macros the list goes and the window is shorter by its height.
        const int Height = labelMacro->sizeHint().height() + vtMacro->height();
        labelMacro->hide();
        vtMacro->hide();
        // The floor keeps the remaining fields visible. With a label 15 high and a list 180 high,
        // a window of 331 shrinks to 136, or to the minimum hint if that is larger.
        resize(width(), std::max(minimumSizeHint().height(), height() - Height));
    } else {
        for (int I = 0; I < Macros.Count(); ++I)
            new QTreeWidgetItem(vtMacro, {Macros.GetMacro(I), Macros.GetComment(I)});
    }
    editTitle->setText(Title);
    editProgram->setText(Tool->Program);
    editDir->setText(Tool->Directory);
    editParams->setText(Tool->Params);
    return true;
}

// Writes the fields back as typed, with path aliases left unexpanded. An empty title takes the
// whole program text, so "tools/a" becomes the caption "tools/a" and not "a"; with both empty the
// title stays empty.
void TformToolProperty::Store(QString& Title, TLaunchItemNode* Item) const
{
    Title = editTitle->text();
    Item->Program = editProgram->text();
    Item->Directory = editDir->text();
    Item->Params = editParams->text();
    if (Title.isEmpty() && !Item->Program.isEmpty())
        Title = Item->Program;
}

// Lets the user choose a program and fills in title, program and working folder together from the
// one choice. The chooser opens in the folder of the current program, aliases expanded, or in the
// current folder when none is entered.
void TformToolProperty::btnProgramClick()
{
    QString Start = QFileInfo(ExpandPathAlias(editProgram->text())).path();
    if (editProgram->text().isEmpty() || Start.isEmpty())
        Start = QStringLiteral(".");
    const QString Chosen = ChooseProgram(Start, QFileInfo(editTitle->text()).fileName());
    if (Chosen.isEmpty())
        return;
    editTitle->setText(QFileInfo(Chosen).fileName());
    editTitle->setFocus();
    editTitle->setCursorPosition(editTitle->text().size());
    TWideStringList Aliases;
    // Without an alias form the full path is kept and the folder ends in a slash: "/usr/bin/foo"
    // gives "/usr/bin/".
    if (!PathToAliases(Chosen, Aliases)) {
        editProgram->setText(Chosen);
        editDir->setText(QFileInfo(Chosen).path() + u'/');
        return;
    }
    // The first alias form is the one used. The folder is cut from that form and not from the full
    // path, so it keeps the alias too; here the slash is dropped, and "tools/a" gives "tools". A
    // form without a slash leaves the folder empty, which stands for the current one.
    const QString Form = Aliases.Strings(0);
    editProgram->setText(Form);
    const int Slash = Form.lastIndexOf(u'/');
    editDir->setText(Slash >= 0 ? Form.left(Slash) : QString());
}

void TformToolProperty::btnDirClick()
{
    QString Start = editDir->text();
    // The chooser starts one level up, with the separator kept: "a/b/c" gives "a/b/". A colon
    // counts as a separator as well, so "X:c" gives "X:". Text with neither is passed on whole.
    const int Cut = std::max(Start.lastIndexOf(u'/'), Start.lastIndexOf(u':'));
    if (Cut >= 0)
        Start = Start.left(Cut + 1);
    const QString Chosen = ChooseFolder(ExpandPathAlias(Start));
    if (!Chosen.isEmpty())
        editDir->setText(Chosen);
}

// Inserts the chosen macro name at the cursor of the parameter field with a space before it, so
// that it starts an argument of its own. With the cursor at the end, "-a" and macro M give "-a M".
void TformToolProperty::vtMacroDblClick()
{
    QTreeWidgetItem* Row = vtMacro->currentItem();
    if (!Row)
        return;
    QString Text = editParams->text();
    Text.insert(editParams->cursorPosition(), u' ' + Row->text(0));
    // In an empty field the added space would come first, so leading spaces are cut: " M" becomes
    // "M". The cursor then goes to the end, and a further double click appends.
    int Lead = 0;
    while (Lead < Text.size() && Text.at(Lead) == u' ')
        ++Lead;
    editParams->setText(Text.mid(Lead));
    editParams->setCursorPosition(editParams->text().size());
}

// ---------------------------------------------------------------------------------------------
// The settings tree view

TToolSettingTree::TToolSettingTree(QWidget* Parent) : QTreeWidget(Parent)
{
    setHeaderHidden(true);
    setColumnCount(1);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setDragDropMode(QAbstractItemView::InternalMove);
    setDefaultDropAction(Qt::MoveAction);
    setEditTriggers(QAbstractItemView::EditKeyPressed | QAbstractItemView::SelectedClicked);
}

// Works out where a drop at Pos would go. Target and Mode are meaningful only when the result is
// true. Empty space below the rows has no target and is refused.
bool TToolSettingTree::DropTarget(const QPoint& Pos, QTreeWidgetItem*& Target, TNodeAttachMode& Mode) const
{
    Target = itemAt(Pos);
    const QList<QTreeWidgetItem*> Selected = selectedItems();
    if (!Target || Selected.isEmpty())
        return false;
    // Not onto the first dragged row nor into it.
    if (IsRowInside(Target, Selected.first()))
        return false;
    const QRect R = visualItemRect(Target);
    // The row is split into an upper edge, a middle and a lower edge. For a row 20 high the margin
    // is 5: offsets 0 to 4 insert before, 5 to 13 go into a folder, and 14 to 19 insert after. The
    // minimum of 2 keeps both edges reachable on very low rows.
    const int Margin = std::max(2, R.height() / 4);
    if (Pos.y() < R.top() + Margin) {
        Mode = amInsertBefore;
    } else if (Pos.y() >= R.bottom() - Margin) {
        // The place right below a folder's row is where its first child stands, so a drop there
        // goes into the folder as its first child.
        Mode = IsFolderRow(Target) ? amAddChildFirst : amInsertAfter;
    } else {
        // Only folders may have children, so the middle of a tool or separator takes no drop.
        if (!IsFolderRow(Target))
            return false;
        Mode = amAddChildLast;
    }
    return true;
}

// Moves the selected rows as a block next to or into Target, keeping their order. Only rows move
// here; their nodes follow in Finish.
bool TToolSettingTree::MoveSelection(QTreeWidgetItem* Target, TNodeAttachMode Mode)
{
    // Rows inside another dragged row travel with it.
    const QList<QTreeWidgetItem*> Rows = OutermostSelectedRows(this);
    // DropTarget tested the first selected row only, so the others are tested here. This must come
    // before any row is taken out: a refusal then leaves the view as it was, and Target is sure to
    // still be in the view later.
    for (QTreeWidgetItem* Row : Rows)
        if (IsRowInside(Target, Row))
            return false;
    QTreeWidgetItem* Anchor = Target;
    // All rows are taken out before the first is put back, and the insert positions are looked up
    // only afterwards. An index read earlier would be off once a row above it had gone.
    for (QTreeWidgetItem* Row : Rows) {
        QTreeWidgetItem* From = Row->parent();
        if (From)
            From->takeChild(From->indexOfChild(Row));
        else
            takeTopLevelItem(indexOfTopLevelItem(Row));
    }
    auto InsertAt = [this](QTreeWidgetItem* Parent, int Index, QTreeWidgetItem* Row) {
        if (Parent)
            Parent->insertChild(Index, Row);
        else
            insertTopLevelItem(Index, Row);
    };
    // Only the first row uses Mode; the later ones go right after the row before them. Dropping A
    // and B before T gives A, B, T, whereas using Mode for both with a fixed anchor could reverse
    // them, as with amAddChildFirst.
    for (int I = 0; I < Rows.size(); ++I) {
        QTreeWidgetItem* Row = Rows.at(I);
        switch (I == 0 ? Mode : amInsertAfter) {
        case amInsertBefore: {
            QTreeWidgetItem* P = Anchor->parent();
            InsertAt(P, P ? P->indexOfChild(Anchor) : indexOfTopLevelItem(Anchor), Row);
            break;
        }
        case amInsertAfter: {
            QTreeWidgetItem* P = Anchor->parent();
            InsertAt(P, (P ? P->indexOfChild(Anchor) : indexOfTopLevelItem(Anchor)) + 1, Row);
            break;
        }
        case amAddChildFirst:
            Anchor->insertChild(0, Row);
            Anchor->setExpanded(true);
            break;
        default:
            Anchor->addChild(Row);
            Anchor->setExpanded(true);
            break;
        }
        Anchor = Row;
        // A row loses its selection when it is taken out of the view, so it is selected again.
        Row->setSelected(true);
    }
    if (OnMoved)
        OnMoved();
    return true;
}

void TToolSettingTree::dragMoveEvent(QDragMoveEvent* Event)
{
    QTreeWidgetItem* Target = nullptr;
    TNodeAttachMode Mode = amNoWhere;
    // The base class handles scrolling at the edges but also accepts or ignores the event by its
    // own rules, so it has to run before the decision below.
    QTreeWidget::dragMoveEvent(Event);
    if (Event->source() == this && DropTarget(Event->position().toPoint(), Target, Mode)) {
        Event->setDropAction(Qt::MoveAction);
        Event->accept();
    } else {
        Event->ignore();
    }
}

void TToolSettingTree::dropEvent(QDropEvent* Event)
{
    // Only moves: a copy would give two rows one launcher node.
    QTreeWidgetItem* Target = nullptr;
    TNodeAttachMode Mode = amNoWhere;
    if (Event->source() == this && DropTarget(Event->position().toPoint(), Target, Mode))
        MoveSelection(Target, Mode);
    // The view that started the drag removes the selected rows itself when the drag ends as a
    // move. MoveSelection has already placed them, so the drop reports no action to keep them from
    // being deleted.
    Event->setDropAction(Qt::IgnoreAction);
    Event->accept();
}

// ---------------------------------------------------------------------------------------------
// The settings window

TformTBToolSetting::TformTBToolSetting(QWidget* Parent) : QDialog(Parent)
{
    setWindowTitle(QStringLiteral("ツールの設定"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    resize(358, 443);

    actionItemProperty = new QAction(QStringLiteral("プロパティ(&P)..."), this);
    actionItemProperty->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_E));
    actionItemAdd = new QAction(QStringLiteral("アイテム(&I)"), this);
    actionItemAddFolder = new QAction(QStringLiteral("フォルダ(&F)"), this);
    actionItemAddSeparator = new QAction(QStringLiteral("セパレータ(&S)"), this);
    actionDelete = new QAction(QStringLiteral("削除(&D)"), this);
    actionDelete->setShortcut(QKeySequence(Qt::Key_Delete));
    actionClose = new QAction(QStringLiteral("閉じる(&C)"), this);
    // With this context a shortcut works only while the focus is in a widget that holds the action
    // or in a child of it, so both actions are added to the dialog as well as to the menus.
    for (QAction* A : {actionItemProperty, actionDelete}) {
        A->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        addAction(A);
    }

    auto* Bar = new QMenuBar(this);
    // The file commands (new, open, save, save as) and rename have no behaviour of their own
    // (renaming is done in place): the menu holds Close only.
    QMenu* File = Bar->addMenu(QStringLiteral("ファイル(&F)"));
    File->addAction(actionClose);
    QMenu* Edit = Bar->addMenu(QStringLiteral("編集(&E)"));
    pmenuMain = new QMenu(this);
    // The menu bar and the context menu share the same action objects, so UpdateActions has to
    // enable or disable them only once.
    for (QMenu* M : {Edit, pmenuMain}) {
        QMenu* New = M->addMenu(QStringLiteral("新規作成(&N)"));
        New->addActions({actionItemAdd, actionItemAddFolder, actionItemAddSeparator});
        M->addAction(actionDelete);
        M->addSeparator();
        M->addAction(actionItemProperty);
        M->setDefaultAction(actionItemProperty);
    }

    VST = new TToolSettingTree(this);
    VST->setContextMenuPolicy(Qt::CustomContextMenu);
    StatusBar1 = new QStatusBar(this);
    StatusBar1->setSizeGripEnabled(true);
    auto* Layout = new QVBoxLayout(this);
    Layout->setContentsMargins(0, 0, 0, 0);
    Layout->setMenuBar(Bar);
    Layout->addWidget(VST, 1);
    Layout->addWidget(StatusBar1);

    connect(actionItemProperty, &QAction::triggered, this, [this] { actionItemPropertyExecute(); });
    connect(actionItemAdd, &QAction::triggered, this, [this] { AddNode(ntItem); });
    connect(actionItemAddFolder, &QAction::triggered, this, [this] { AddNode(ntFolder); });
    connect(actionItemAddSeparator, &QAction::triggered, this, [this] { AddNode(ntSeparator); });
    connect(actionDelete, &QAction::triggered, this, [this] { actionDeleteExecute(); });
    connect(actionClose, &QAction::triggered, this, &QDialog::accept);
    connect(VST, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& P) { pmenuMain->popup(VST->viewport()->mapToGlobal(P)); });
    connect(VST, &QTreeWidget::itemDoubleClicked, this, [this] { actionItemPropertyExecute(); });
    // This signal also comes for texts and icons set by code, which is why those places raise
    // FFilling first.
    connect(VST, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem* Row) { RowRenamed(Row); });
    connect(VST, &QTreeWidget::itemSelectionChanged, this, [this] { UpdateActions(); });
    connect(VST, &QTreeWidget::itemExpanded, this, [this](QTreeWidgetItem* Row) { ShowRow(Row); });
    connect(VST, &QTreeWidget::itemCollapsed, this, [this](QTreeWidgetItem* Row) { ShowRow(Row); });
    VST->OnMoved = [this] { Modified = true; };

    // A new dialog is made for each call, so the hidden macro list and reduced height of one call
    // don't carry over to the next. Like the choosers, the function can be replaced.
    EditProperties = [this](QString& Title, TLaunchItemNode* Item, const TLaunchMacroList& Macros) {
        TformToolProperty Property(this);
        return Property.Execute(Title, Item, Macros);
    };
    UpdateActions();
}

TformTBToolSetting::~TformTBToolSetting() = default;

// Returns null for a null row, so callers can pass a parent or a first selected row that may be
// absent.
TBaseLaunchNode* TformTBToolSetting::NodeOfRow(const QTreeWidgetItem* Row)
{
    return Row ? static_cast<TBaseLaunchNode*>(Row->data(0, NodeRole).value<void*>()) : nullptr;
}

void TformTBToolSetting::LoadSettings(TWendlarixOptions* Options)
{
    TIniTree* Tree = Options->Tree();
    Tree->SelectSection(QStringLiteral("ToolSetting"));
    const QString Text = Tree->ReadString(QStringLiteral("Placement"), QString());
    if (!Text.isEmpty())
        StrToFormPlacement(Text, this);
}

void TformTBToolSetting::SaveSettings(TWendlarixOptions* Options)
{
    TIniTree* Tree = Options->Tree();
    Tree->SelectSection(QStringLiteral("ToolSetting"));
    Tree->WriteString(QStringLiteral("Placement"), FormPlacementToStr(this));
}

// The result of exec is ignored: however the window is closed, the edits are kept, as there is no
// cancel. Finish leaves Modified as it is, so it can be returned afterwards.
bool TformTBToolSetting::Execute(TTBLaunchMenu* Menu)
{
    Prepare(Menu);
    exec();
    Finish();
    return Modified;
}

// Resets the state of an earlier run and builds the rows from the menu's tree. A null menu gives
// an empty window.
void TformTBToolSetting::Prepare(TTBLaunchMenu* Menu)
{
    FMenu = Menu;
    Modified = false;
    FFreedNodes.clear();
    const QScopedValueRollback<bool> Filling(FFilling, true);
    VST->clear();
    if (Menu && Menu->IconSize() == icLarge)
        VST->setIconSize(QSize(32, 32));
    if (Menu && Menu->GetTree())
        AddRows(Menu->GetTree()->GetRootNode(), nullptr);
}

// Adds a row for each descendant of Node, depth first; a null Parent means the top level.
void TformTBToolSetting::AddRows(TCustomNode* Node, QTreeWidgetItem* Parent)
{
    for (int I = 0; I < Node->ChildCount(); ++I) {
        auto* Child = static_cast<TBaseLaunchNode*>(Node->Children(I));
        QTreeWidgetItem* Row = NewRow(Child, Parent, Parent ? Parent->childCount() : VST->topLevelItemCount());
        AddRows(Child, Row);
        // Setting the state needs a row that is already in the view, which NewRow has seen to.
        // ShowRow follows because a folder's icon depends on whether its row is unfolded.
        if (auto* Folder = dynamic_cast<TLaunchFolderNode*>(Child))
            Row->setExpanded(Folder->Expanded != 0);
        ShowRow(Row);
    }
}

// Makes the row for Node and inserts it at Index. The row only refers to the node, so deleting the
// row leaves the node in the tree.
QTreeWidgetItem* TformTBToolSetting::NewRow(TBaseLaunchNode* Node, QTreeWidgetItem* Parent, int Index)
{
    const QScopedValueRollback<bool> Filling(FFilling, true);
    auto* Row = new QTreeWidgetItem;
    Row->setData(0, NodeRole, QVariant::fromValue(static_cast<void*>(Node)));
    Row->setText(0, Node->GetCaption());
    Qt::ItemFlags Flags = Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemIsEditable | Qt::ItemIsDragEnabled;
    if (Node->GetNodeType() == ntFolder)
        Flags |= Qt::ItemIsDropEnabled;
    Row->setFlags(Flags);
    if (Parent)
        Parent->insertChild(Index, Row);
    else
        VST->insertTopLevelItem(Index, Row);
    return Row;
}

// Sets the row's icon again from its node and fold state. A separator keeps index -1 and gets an
// empty icon; without an image list the row is left alone.
void TformTBToolSetting::ShowRow(QTreeWidgetItem* Row)
{
    const TBaseLaunchNode* Node = NodeOfRow(Row);
    TSystemImageList* Images = FMenu ? FMenu->SystemImages() : nullptr;
    if (!Node || !Images)
        return;
    const QScopedValueRollback<bool> Filling(FFilling, true);
    int Index = -1;
    if (Node->GetNodeType() == ntFolder)
        Index = Row->isExpanded() ? Images->OpenFolderIndex() : Images->FolderIndex();
    else if (Node->GetNodeType() != ntSeparator)
        Index = Node->GetImageIndex(0);
    Row->setIcon(0, Index >= 0 ? QIcon(QPixmap::fromImage(Images->Image(Index))) : QIcon());
}

// Aliases are expanded first because the image list looks up real paths. Returns -1, no icon, when
// there is no image list.
int TformTBToolSetting::ImageOfProgram(const QString& Program) const
{
    TSystemImageList* Images = FMenu ? FMenu->SystemImages() : nullptr;
    return Images ? Images->PathIndex(ExpandPathAlias(Program)) : -1;
}

void TformTBToolSetting::UpdateActions()
{
    actionItemProperty->setEnabled(!VST->selectedItems().isEmpty());
}

// Adds a node of type Kind with its row, and for a tool opens the properties at once.
void TformTBToolSetting::AddNode(int32_t Kind)
{
    if (!FMenu || !FMenu->GetTree())
        return;
    const QString Caption = Kind == ntItem ? SNewItem : Kind == ntFolder ? SNewFolder : SNewSeparator;
    // Under a selected folder as its last child, else after the selected row, else at the end.
    QTreeWidgetItem* Selected = VST->selectedItems().value(0);
    QTreeWidgetItem* Parent = nullptr;
    int Index = VST->topLevelItemCount();
    if (Selected && IsFolderRow(Selected)) {
        Parent = Selected;
        Index = Selected->childCount();
    } else if (Selected) {
        Parent = Selected->parent();
        // With the selected row at index 2 the new one goes to index 3 under the same parent.
        Index = (Parent ? Parent->indexOfChild(Selected) : VST->indexOfTopLevelItem(Selected)) + 1;
    }
    // The node goes under the root even when its row goes into a folder. Finish moves it to the
    // row's place, which it does only because Modified is set below.
    TBaseLaunchNode* Node = FMenu->GetTree()->AddNode(nullptr, Kind);
    Node->SetCaption(Caption);
    int Image = -1;
    if (Kind == ntItem)
        Image = ImageOfProgram(QString());
    else if (Kind == ntFolder && FMenu->SystemImages())
        Image = FMenu->SystemImages()->FolderIndex();
    Node->SetImageIndex(0, Image);
    Node->SetImageIndex(2, Image);
    Modified = true;

    QTreeWidgetItem* Row = NewRow(Node, Parent, Index);
    ShowRow(Row);
    VST->clearSelection();
    Row->setSelected(true);
    VST->setCurrentItem(Row);
    if (Parent)
        Parent->setExpanded(true);

    if (Kind != ntItem)
        return;
    QString Title = Caption;
    auto* Item = static_cast<TLaunchItemNode*>(Node);
    // After true the tool's fields are already stored in Item; only the caption and the images,
    // which depend on the new program, are left to set.
    if (EditProperties(Title, Item, FMenu->Macros())) {
        const int Program = ImageOfProgram(Item->Program);
        Item->SetImageIndex(0, Program);
        Item->SetImageIndex(2, Program);
        Item->SetCaption(Title);
        const QScopedValueRollback<bool> Filling(FFilling, true);
        Row->setText(0, Title);
        ShowRow(Row);
    } else {
        // A cancelled new tool is gone again.
        FFreedNodes.push_back(Node);
        delete Row;
    }
}

// Serves the menu, the shortcut and the double click, and acts on the first selected row. With no
// selection, or on a folder or separator, the cast gives null and nothing happens.
void TformTBToolSetting::actionItemPropertyExecute()
{
    QTreeWidgetItem* Row = VST->selectedItems().value(0);
    auto* Item = dynamic_cast<TLaunchItemNode*>(NodeOfRow(Row));
    if (!Item || !FMenu)
        return;
    QString Title = Item->GetCaption();
    if (!EditProperties(Title, Item, FMenu->Macros()))
        return;
    Modified = true;
    Item->SetCaption(Title);
    const int Program = ImageOfProgram(Item->Program);
    Item->SetImageIndex(0, Program);
    Item->SetImageIndex(2, Program);
    const QScopedValueRollback<bool> Filling(FFilling, true);
    Row->setText(0, Title);
    ShowRow(Row);
}

void TformTBToolSetting::actionDeleteExecute()
{
    // Deleting a row deletes its child rows too, so only the outermost selected rows are taken; a
    // selected child of a selected folder would otherwise be deleted twice.
    const QList<QTreeWidgetItem*> Rows = OutermostSelectedRows(VST);
    if (Rows.isEmpty())
        return;
    // A row's children go with it, and so do their nodes, wherever those nodes stand in the tree
    // now (a row may have been dragged into a folder that is deleted later).
    for (QTreeWidgetItem* Row : Rows) {
        FFreedNodes.push_back(NodeOfRow(Row));
        // The iterator runs in view order from Row, so the rows below it come first and the loop
        // ends at the first row outside. The nodes must be collected before qDeleteAll, which
        // destroys the rows that name them.
        for (QTreeWidgetItemIterator It(Row); *It && IsRowInside(*It, Row); ++It)
            if (*It != Row)
                FFreedNodes.push_back(NodeOfRow(*It));
    }
    qDeleteAll(Rows);
    Modified = true;
    UpdateActions();
}

// Takes over a caption edited in place. Comparing it first keeps an edit that changed nothing from
// setting Modified.
void TformTBToolSetting::RowRenamed(QTreeWidgetItem* Row)
{
    if (FFilling)
        return;
    TBaseLaunchNode* Node = NodeOfRow(Row);
    if (!Node || Node->GetCaption() == Row->text(0))
        return;
    Node->SetCaption(Row->text(0));
    Modified = true;
}

// Brings the tree into line with the rows, then frees the nodes of deleted rows. Without Modified
// the tree is left untouched, so folding or unfolding alone is not stored.
void TformTBToolSetting::Finish()
{
    TLaunchMenuTree* Tree = FMenu ? FMenu->GetTree() : nullptr;
    if (!Modified || !Tree) {
        FFreedNodes.clear();
        return;
    }
    // Every row's node becomes the last child of its parent row's node, in view order, so the
    // tree takes the rows' order and nesting. A parent is placed before its children, so no node
    // is ever moved below itself.
    TCustomNode* Root = Tree->GetRootNode();
    // Moving each node to the end leaves those without a row in front. With nodes A, D, B, where D
    // was deleted and B dragged before A, moving B gives A, D, B and moving A gives D, B, A;
    // freeing D leaves B, A. The moves must come before the freeing: a tool dragged out of a
    // folder that was then deleted is still that folder's child until it is moved here.
    for (QTreeWidgetItemIterator It(VST); *It; ++It) {
        TBaseLaunchNode* Node = NodeOfRow(*It);
        TCustomNode* Parent = (*It)->parent() ? NodeOfRow((*It)->parent()) : Root;
        Tree->MoveTo(Node, Parent, amAddChildLast, false);
        if (auto* Folder = dynamic_cast<TLaunchFolderNode*>(Node))
            Folder->Expanded = (*It)->isExpanded() ? 1 : 0;
    }
    // What is left of the deleted rows now holds nothing that is shown: free the outermost ones.
    const QSet<TBaseLaunchNode*> Freed(FFreedNodes.begin(), FFreedNodes.end());
    std::vector<TBaseLaunchNode*> Outermost;
    // Deleting a node takes its children with it, so a node with a noted ancestor is left out. The
    // outermost ones are gathered before any deletion, because the walk up through Parent must not
    // meet a freed node.
    for (TBaseLaunchNode* Node : Freed) {
        bool Inner = false;
        for (TCustomNode* P = Node->Parent(); P && !Inner; P = P->Parent())
            Inner = Freed.contains(static_cast<TBaseLaunchNode*>(P));
        if (!Inner)
            Outermost.push_back(Node);
    }
    for (TBaseLaunchNode* Node : Outermost)
        Tree->DeleteNode(Node);
    FFreedNodes.clear();
    VST->clear();
}
