// The editor's commands: the action list with its enabling rules, the popup menu and the two
// hidden menus, and what each command does.

#include "bookmarks/editor/BookmarkEditor.h"

#include "RUV/RuvHTTP.h"
#include "platform/WholeFileWriter.h"
#include "bookmarks/editor/BookmarkDownload.h"
#include "bookmarks/editor/BookmarkProperty.h"
#include "bookmarks/editor/KeywordEditor.h"
#include "bookmarks/editor/DelItemsDialog.h"
#include "platform/AppException.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QDesktopServices>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QProcess>
#include <QToolButton>
#include <QTreeWidget>
#include <QUrl>

#include <unordered_set>

namespace {

// Builds the bookmark editor's commands from one table and carries them out. BuildActions turns
// the table into QActions kept in FActions and connects their handlers; BuildMenus then looks
// those same objects up by name, so it must run second. A state set on an action shows in every
// menu that holds it. UpdateActions sets the enabled states from the focused node, the selection,
// the marks and the undo manager. Commands that change the tree mostly run as operations on
// FManager, while those outside the undo history call MarkDirty themselves.
struct TActionDef {
    const char16_t* Name;
    const char16_t* Caption;
    // Key text in QKeySequence form; an empty string means the command gets no shortcut.
    const char* Shortcut;
    // UpdateActions masks this with 0x0FFFFFFF and picks the enabling rule by the rest, so
    // 0x10000000 | 48 is handled as id 48. Entries with the same low part share one rule: making
    // an alias and opening in the external browser both come down to 46. Ids without a case there,
    // such as 0 or 51, are enabled whenever a manager is bound.
    uint32_t Tag;
    // The shortcut table's category (Bookmark (Item) unless given).
    const char16_t* Category = u"Bookmark (Item)";
};

// Names, captions, shortcuts and ids as the shortcut tables name them.
const TActionDef SActions[] = {
    {u"actionBookmarkAddBookmark", u"ブックマーク(&B)", "Alt+B", 0x10000000 | 51},
    {u"actionBookmarkAddBookmark2", u"追加", "", 51},
    {u"actionBookmarkAddFolder", u"フォルダ(&F)", "Alt+F", 0x10000000 | 51},
    {u"actionBookmarkAddSeparator", u"セパレータ(&S)", "Alt+S", 0x10000000 | 51},
    {u"actionBookmarkMakeAlias", u"エイリアス(&A)", "", 0x10000000 | 46},
    {u"actionBookmarkEditProperty", u"プロパティ(&P)...", "", 0x10000000 | 50},
    {u"actionBookmarkDelete", u"削除(&D)", "Del", 0x10000000 | 48},
    {u"actionBookmarkUndo", u"やり直し(&U)", "", 0x10000000 | 44},
    {u"actionBookmarkRedo", u"やり直しのやり直し(&R)", "", 0x10000000 | 45},
    {u"actionBookmarkCut", u"切り取り(&T)", "", 0x10000000},
    {u"actionBookmarkCopy", u"コピー(&C)", "", 0x10000000},
    {u"actionBookmarkPaste", u"貼り付け(&P)", "", 0x10000000 | 47},
    {u"actionBookmarkCopyTextURLWithName", u"名前と場所(&N)", "", 0x10000000},
    {u"actionBookmarkBookmarkMenu", u"ブックマークメニューに指定(&B)", "", 0x10000000 | 40},
    {u"actionBookmarkNewBookmarkFolder", u"ブックマークフォルダに指定(&N)", "", 0x10000000 | 41},
    {u"actionBookmarkToolbarFolder", u"ツールバーフォルダに指定(&T)", "", 0x10000000 | 42},
    {u"actionBookmarkOpenSelected", u"選択中のブックマークを開く(&O)", "", 0x10000000 | 43, u"Open"},
    {u"actionBookmarkOpenExternal", u"外部ブラウザで開く(&E)", "", 46, u"Open"},
    {u"actionBookmarkOutline", u"アウトライン(&O)", "Alt+O", 0x10000000, u"Bookmark (View)"},
    {u"actionSetupKeyword", u"キーワードエディタ(&K)...", "", 0x10000000, u"Bookmark (View)"},
    {u"actionBookmarkLoadFromFile", u"ブックマークファイルを開く(&O)...", "", 0x10000000, u"Bookmark (File)"},
    {u"actionBookmarkSaveToFile", u"上書き保存(&S)", "", 0x10000000, u"Bookmark (File)"},
    {u"actionBookmarkSaveAs", u"名前を付けて保存(&A)...", "", 0x10000000, u"Bookmark (File)"},
    {u"actionBookmarkCreateShortCut", u"ショートカットを作成(&S)...", "", 0x10000000, u"Bookmark (File)"},
    {u"actionBookmarkDownload", u"ダウンロード(&D)...", "", 0x10000000, u"Bookmark (Download)"},
    {u"actionBookmarkFind", u"検索(&F)...", "Ctrl+F", 0x10000000},
    {u"actionBookmarkFindNext", u"次を検索(&N)", "Ctrl+G", 0x10000000},
    {u"actionBookmarkFindPrevious", u"前を検索(&P)", "Ctrl+Shift+G", 0x10000000},
    {u"actionBookmarkGetTitle", u"タイトルを取得(&E)", "", 0x10000000, u"Bookmark (File)"},
    {u"actionBookmarkDownloadTitle", u"タイトルの更新(&T)", "", 0x10000000, u"Bookmark (Download)"},
    {u"actionBookmarkFileProperty", u"ブックマークのプロパティ(&P)...", "", 0x10000000, u"Bookmark (File)"},
};

// Set is the caption that offers to give the role and shows while the focused folder lacks it;
// Unset offers to take the role away and shows while the folder holds it. The table is indexed by
// folder kind, so its rows must stay in the order of ids 40, 41 and 42.
struct TToggleCaption {
    const char16_t* Set;
    const char16_t* Unset;
};
// Ids 40, 41, 42: the caption while the focused folder has the role, and otherwise.
const TToggleCaption SToggleCaptions[] = {
    {u"ブックマークメニューに指定(&B)", u"ブックマークメニューを解除(&B)"},
    {u"ブックマークフォルダに指定(&N)", u"ブックマークフォルダを解除(&N)"},
    {u"ツールバーフォルダに指定(&T)", u"ツールバーフォルダを解除(&T)"},
};

QString Str(const char16_t* S)
{
    return QString::fromUtf16(S);
}

// Special folder kind of ids 40-42.
int FolderKindOf(int Id)
{
    // Whatever is neither 40 nor 41 gives 2, so callers must pass only 40 to 42.
    return Id == 40 ? 0 : (Id == 41 ? 1 : 2);
}

}  // namespace

// Searches by object name and gives null for an unknown one. The callers here use the result
// without a test, so a name used in this code must also stand in SActions, spelled the same.
QAction* TformBookmarkEdit::Action(const QString& Name) const
{
    for (QAction* A : FActions)
        if (A->objectName() == Name)
            return A;
    return nullptr;
}

// Needs vtBookmark to have its model already, because the last two connections go to the view's
// current selection model, and Qt gives a view a new one whenever setModel is called.
void TformBookmarkEdit::BuildActions()
{
    for (const TActionDef& D : SActions) {
        auto* A = new QAction(Str(D.Caption), this);
        A->setObjectName(Str(D.Name));
        A->setData(uint(D.Tag));
        // What the window's shortcut tables read of a command that is not the window's own.
        A->setProperty("Tag", uint(D.Tag));
        A->setProperty("Category", Str(D.Category));
        // Tests the first character, so the empty string leaves the action without keys.
        if (D.Shortcut[0])
            A->setShortcut(QKeySequence(QString::fromLatin1(D.Shortcut)));
        // The keys work while the focus is inside the editor, not in the rest of the window.
        A->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        // A shortcut with a widget context fires only through a widget that holds the action, so
        // being in a menu is not enough for the keys to work in the tree.
        addAction(A);
        FActions.push_back(A);
    }
    Action(QStringLiteral("actionBookmarkOutline"))->setCheckable(true);
    // Fn is copied into the connection because it must outlive this function. Each command runs
    // inside GuardedCall, so a new one should be connected through On as well.
    const auto On = [this](const char* Name, auto Fn) {
        connect(Action(QString::fromLatin1(Name)), &QAction::triggered, this, [Fn] { GuardedCall(Fn); });
    };
    On("actionBookmarkAddBookmark", [this] { AddAtFocus(ntItem); });
    // Does the same as the command above, but its short caption is what the add button shows.
    On("actionBookmarkAddBookmark2", [this] { AddAtFocus(ntItem); });
    On("actionBookmarkAddFolder", [this] { AddAtFocus(ntFolder); });
    On("actionBookmarkAddSeparator", [this] { AddAtFocus(ntSeparator); });
    On("actionBookmarkMakeAlias", [this] { MakeAlias(); });
    On("actionBookmarkEditProperty", [this] { EditProperty(); });
    On("actionBookmarkDelete", [this] { DeleteSelection(); });
    On("actionBookmarkUndo", [this] { Undo(); });
    On("actionBookmarkRedo", [this] { Redo(); });
    On("actionBookmarkCut", [this] { Cut(); });
    On("actionBookmarkCopy", [this] { Copy(); });
    On("actionBookmarkPaste", [this] { Paste(); });
    On("actionBookmarkCopyTextURLWithName", [this] { CopyText(true); });
    On("actionBookmarkBookmarkMenu", [this] { ToggleSpecialFolder(0); });
    On("actionBookmarkNewBookmarkFolder", [this] { ToggleSpecialFolder(1); });
    On("actionBookmarkToolbarFolder", [this] { ToggleSpecialFolder(2); });
    On("actionBookmarkOpenSelected", [this] { OpenSelected(); });
    On("actionBookmarkOpenExternal", [this] { OpenExternal(); });
    On("actionBookmarkOutline", [this] { ToggleOutline(); });
    On("actionSetupKeyword", [this] { SetupKeyword(); });
    On("actionBookmarkLoadFromFile", [this] { LoadFromFile(); });
    On("actionBookmarkSaveToFile", [this] {
        // Asked for by the user: a failure is told again, even one the timer's saves told already.
        FSaveFailureTold.clear();
        SaveBookmarks(false);
    });
    On("actionBookmarkSaveAs", [this] { SaveBookmarks(true); });
    On("actionBookmarkCreateShortCut", [this] { CreateShortCut(); });
    On("actionBookmarkDownload", [this] { Download(); });
    On("actionBookmarkFind", [this] { Find(); });
    On("actionBookmarkFindNext", [this] { FindNext(false); });
    On("actionBookmarkFindPrevious", [this] { FindNext(true); });
    On("actionBookmarkGetTitle", [this] { FetchTitles(); });
    On("actionBookmarkDownloadTitle", [this] { FetchTitles(); });
    On("actionBookmarkFileProperty", [this] { ShowFileProperties(); });
    // A tool button takes its text and enabled state from its default action, so UpdateActions
    // governs the button too.
    btnBookmarkAdd->setDefaultAction(Action(QStringLiteral("actionBookmarkAddBookmark2")));
    btnBookmarkAdd->setToolButtonStyle(Qt::ToolButtonTextOnly);
    // Both signals are needed: some rules depend on the focused row and others on the selection,
    // and either can change without the other.
    connect(vtBookmark->selectionModel(), &QItemSelectionModel::currentChanged, this, [this] { UpdateActions(); });
    connect(vtBookmark->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] { UpdateActions(); });
}

void TformBookmarkEdit::BuildMenus()
{
    pmenuBookmark = new QMenu(this);
    pmenuBookmark->setObjectName(QStringLiteral("pmenuBookmark"));
    const auto A = [this](const char* Name) { return Action(QString::fromLatin1(Name)); };
    QMenu* P = pmenuBookmark;
    P->addAction(A("actionBookmarkOpenSelected"));
    P->addSeparator();
    P->addActions({A("actionBookmarkAddBookmark"), A("actionBookmarkAddFolder"), A("actionBookmarkAddSeparator"),
                   A("actionBookmarkMakeAlias")});
    P->addSeparator();
    P->addActions({A("actionBookmarkCut"), A("actionBookmarkCopy")});
    QMenu* Text = P->addMenu(QStringLiteral("テキストコピー(&E)"));
    Text->addAction(A("actionBookmarkCopyTextURLWithName"));
    // This action has no entry in SActions, so UpdateActions never disables it; the handler has to
    // be guarded here by hand.
    connect(Text->addAction(QStringLiteral("場所(&L)")), &QAction::triggered, this, [this] { GuardedCall([this] { CopyText(false); }); });
    P->addActions({A("actionBookmarkPaste"), A("actionBookmarkDelete")});
    P->addSeparator();
    P->addActions({A("actionBookmarkToolbarFolder"), A("actionBookmarkNewBookmarkFolder"), A("actionBookmarkBookmarkMenu")});
    P->addSeparator();
    P->addAction(A("actionBookmarkCreateShortCut"));
    QMenu* Downloads = P->addMenu(QStringLiteral("ダウンロード(&D)"));
    Downloads->addAction(A("actionBookmarkDownloadTitle"));
    Downloads->addSeparator();
    Downloads->addAction(A("actionBookmarkDownload"));
    P->addAction(A("actionBookmarkOpenExternal"));
    P->addSeparator();
    P->addAction(A("actionBookmarkEditProperty"));
    // Hides what makes no sense for the focused node just before the popup opens. Without a
    // focused node the visibility stays as it was.
    connect(P, &QMenu::aboutToShow, this, [this] {
        TBaseBookmarkNode* N = FocusedNode();
        if (!N)
            return;
        const bool Folder = dynamic_cast<TBookmarkFolderNode*>(N);
        for (const char* Name : {"actionBookmarkToolbarFolder", "actionBookmarkNewBookmarkFolder", "actionBookmarkBookmarkMenu"})
            Action(QString::fromLatin1(Name))->setVisible(Folder);
        // The two tests follow the commands themselves: CreateShortCut works on what
        // GetBookmarkItemNode returns, while Download needs the focused node itself to be a
        // TBookmarkItemNode.
        Action(QStringLiteral("actionBookmarkCreateShortCut"))->setVisible(GetBookmarkItemNode(N));
        Action(QStringLiteral("actionBookmarkDownload"))->setVisible(dynamic_cast<TBookmarkItemNode*>(N));
    });

    // The hidden menus of the window's Edit and View menus.
    mitemEdit = new QMenu(QStringLiteral("編集(&E)"), this);
    mitemEdit->setObjectName(QStringLiteral("mitemEdit"));
    mitemEdit->addActions({A("actionBookmarkUndo"), A("actionBookmarkRedo")});
    mitemEdit->addSeparator();
    mitemEdit->addActions({A("actionBookmarkCut"), A("actionBookmarkCopy"), A("actionBookmarkPaste"), A("actionBookmarkDelete")});
    mitemEdit->addSeparator();
    mitemEdit->addActions({A("actionBookmarkAddBookmark"), A("actionBookmarkAddFolder"), A("actionBookmarkAddSeparator"),
                           A("actionBookmarkMakeAlias"), A("actionBookmarkEditProperty")});
    mitemEdit->addSeparator();
    mitemEdit->addActions({A("actionBookmarkLoadFromFile"), A("actionBookmarkSaveToFile"), A("actionBookmarkSaveAs")});
    mitemEdit->addSeparator();
    mitemEdit->addActions({A("actionBookmarkFind"), A("actionBookmarkFindNext"), A("actionBookmarkFindPrevious"),
                           A("actionBookmarkGetTitle")});
    mitemView = new QMenu(QStringLiteral("表示(&V)"), this);
    mitemView->setObjectName(QStringLiteral("mitemView"));
    mitemView->addActions({A("actionBookmarkOutline"), A("actionSetupKeyword"), A("actionBookmarkFileProperty")});
    // The undo pair also sits in the popup, after the properties.
    P->addSeparator();
    // Stands after the block that fills mitemEdit, but adds to the popup, so the pair follows the
    // properties entry there.
    P->addActions({A("actionBookmarkUndo"), A("actionBookmarkRedo")});
    QMenu* File = P->addMenu(QStringLiteral("ファイル(&F)"));
    File->addActions({A("actionBookmarkLoadFromFile"), A("actionBookmarkSaveToFile"), A("actionBookmarkSaveAs")});
    File->addSeparator();
    File->addActions({A("actionBookmarkFind"), A("actionBookmarkFindNext"), A("actionBookmarkFindPrevious"),
                      A("actionBookmarkGetTitle")});
    QMenu* View = P->addMenu(mitemView->title());
    // Adds the same action objects, not copies, so mitemView must be filled before this point.
    View->addActions(mitemView->actions());
}

// Works in two passes: the first applies the rule of each id, the second overrules it while the
// query list is shown. Nothing is computed on demand, so code that changes the marks, the undo
// state or a folder role without moving the focus or selection must call this itself.
void TformBookmarkEdit::UpdateActions()
{
    TBaseBookmarkNode* Focused = FocusedNode();
    auto* Folder = dynamic_cast<TBookmarkFolderNode*>(Focused);
    const bool Selected = vtBookmark->selectionModel()->hasSelection();
    const bool Bound = FManager != nullptr;
    for (QAction* A : FActions) {
        const int Id = int(A->data().toUInt() & 0x0FFFFFFF);
        // With no manager bound every command ends up disabled, because each case below also
        // starts from Bound.
        bool On = Bound;
        switch (Id) {
        case 40:
        case 41:
        case 42: {
            const int Kind = FolderKindOf(Id);
            On = Bound && Folder;
            // Compares by identity. For id 41 the kind is 1: if the root's folder of kind 1 is the
            // focused one, the caption is SToggleCaptions[1].Unset, otherwise its Set text.
            const bool Has = Folder && FRoot && FRoot->GetSpecialFolder(Kind) == Folder;
            A->setText(Str(Has ? SToggleCaptions[Kind].Unset : SToggleCaptions[Kind].Set));
            break;
        }
        case 43:
            On = Bound && Selected;
            break;
        case 44:
            // While a name is edited in place, undo and redo must not change the tree under the
            // edit box.
            On = Bound && !Editing() && FManager->CanUndo();
            break;
        case 45:
            On = Bound && !Editing() && FManager->CanRedo();
            break;
        case 46:
            On = Bound && dynamic_cast<TBookmarkItemNode*>(Focused);
            break;
        case 47:
            // The editor's own marks are enough, whatever the clipboard holds. The clipboard may
            // have no data object, hence the test before hasUrls.
            On = Bound && (HasMarks() || (QApplication::clipboard()->mimeData() && QApplication::clipboard()->mimeData()->hasUrls()));
            break;
        case 48:
            On = Bound && Selected;
            break;
        case 50:
            On = Bound && Focused;
            break;
        default:
            break;
        }
        A->setEnabled(On);
    }
    // While the query list stands in place of the tree only its rows can be opened or deleted.
    if (QueryShown()) {
        // The query list must have both the keyboard focus and a selected row; ids other than 43
        // and 48 are switched off even if the tree behind it would allow them.
        const bool Rows = vtBookmarkQuery->hasFocus() && !vtBookmarkQuery->selectedItems().isEmpty();
        for (QAction* A : FActions) {
            const int Id = int(A->data().toUInt() & 0x0FFFFFFF);
            A->setEnabled(Bound && Rows && (Id == 43 || Id == 48));
        }
    }
}

bool TformBookmarkEdit::Editing() const
{
    return vtBookmark->IsEditing();
}

// ---------------------------------------------------------------------------------------------
// Commands

void TformBookmarkEdit::AddAtFocus(int Kind)
{
    if (!FManager)
        return;
    // The unique_ptr owns the operation until it has succeeded. If the node is not kept, leaving
    // the function destroys the operation; if it is kept, release() stops that. The other
    // operations here follow the same pattern.
    auto Op = std::make_unique<TBookmarkOperation_Add>(FManager.get());
    TBaseBookmarkNode* Made = nullptr;
    // The callback gets the new node, and its result decides whether the node stays. Made
    // remembers the node for the in-place edit after the call.
    const bool Kept = Op->ExecuteAtFocus(FocusedNode(), Kind, [this, &Made](TBaseBookmarkNode* N) {
        Made = N;
        // Without the property dialog the new node is kept, and its name is edited in place.
        return ShowBookmarkItemDialog ? ShowBookmarkItemDialog(this, FTree, N) : true;
    });
    if (!Kept)
        return;
    (void)Op.release();
    // A separator has no name to type, and with the dialog set the name was already asked for
    // there.
    if (!ShowBookmarkItemDialog && Made && Kind != ntSeparator)
        TakeFocusAfterAdd(Made);
}

void TformBookmarkEdit::TakeFocusAfterAdd(TBaseBookmarkNode* Node)
{
    // A node without a row in the view gives an invalid index, and then neither focus nor editing
    // changes.
    const QModelIndex I = vtBookmark->Model()->IndexOf(Node);
    if (!I.isValid())
        return;
    vtBookmark->setFocus();
    vtBookmark->setCurrentIndex(I);
    vtBookmark->edit(I);
}

void TformBookmarkEdit::DeleteSelection()
{
    DeleteNodes(SelectedNodes());
}

// Deletes one given row whatever was selected before. The row is looked up first, so a node
// without one leaves the selection untouched; then focus and selection move to it, so the user
// sees what the question is about.
void TformBookmarkEdit::DeleteRowOf(TBaseBookmarkNode* Node)
{
    const QModelIndex Row = RowOf(Node);
    if (!FManager || !Row.isValid())
        return;
    ClearSelection();
    FocusRow(Row);
    SelectNode(Node);
    DeleteNodes({Node});
}

// Can ask twice: first the host's general question, then the operation's own through
// TformDelItems. Refusing the first leaves before an operation is made; if Execute returns false,
// the operation is dropped.
void TformBookmarkEdit::DeleteNodes(const TCustomNodeArray& Selected)
{
    if (!FManager || Selected.empty())
        return;
    // One node is named by its caption, several by their number: three selected nodes give
    // "3件のアイテム".
    const QString Subject = Selected.size() == 1 ? static_cast<TBaseBookmarkNode*>(Selected.front())->GetCaption()
                                                 : QString::number(Selected.size()) + QStringLiteral("件のアイテム");
    // Without a host this question is skipped and the deletion goes straight on to the operation.
    if (FHost && !FHost->ConfirmDeleteBookmark(QStringLiteral("%1 を削除してもよろしいですか？").arg(Subject)))
        return;
    auto Op = std::make_unique<TBookmarkOperation_Delete>(FManager.get());
    if (Op->Execute(FRoot, Selected, [this](const std::vector<TDelItemRow>& Rows) { return TformDelItems::Confirm(this, Rows); }))
        (void)Op.release();
}

void TformBookmarkEdit::MakeAlias()
{
    // Only a focused TBookmarkItemNode can get an alias, which matches the rule for id 46.
    auto* Item = dynamic_cast<TBookmarkItemNode*>(FocusedNode());
    if (!Item || !FTree)
        return;
    // The alias becomes the next sibling of its item. It is bound before it is registered and
    // before the view is told, so both get an alias that already has its target.
    auto* Alias = static_cast<TBookmarkAliasNode*>(FTree->AddNode(Item, amInsertAfter, ntAlias));
    Alias->Bind(Item);
    FTree->ReferenceManager().AddReference(Alias);
    NodeInserted(Alias);
    // Not undoable, but the file must get it.
    MarkDirty();
}

// Gives the focused folder the role, or takes it away if the folder already has it. Kind 1 is set
// directly and marked dirty by hand, while kinds 0 and 2 go through an operation of the manager.
void TformBookmarkEdit::ToggleSpecialFolder(int Kind)
{
    auto* Folder = dynamic_cast<TBookmarkFolderNode*>(FocusedNode());
    if (!Folder || !FManager)
        return;
    TBookmarkFolderNode* New = FRoot->GetSpecialFolder(Kind) == Folder ? nullptr : Folder;
    if (Kind == 1) {
        FRoot->SetSpecialFolder(1, New);
        MarkDirty();
    } else {
        auto Op = std::make_unique<TBookmarkOperation_SpecialFolder>(FManager.get());
        // The operation takes both roles at once, so the one not being toggled must be passed with
        // its present value or it would be cleared. Toggling kind 2 on the present toolbar folder
        // passes the unchanged menu folder and a null toolbar folder.
        TBookmarkFolderNode* Menu = Kind == 0 ? New : FRoot->GetSpecialFolder(0);
        TBookmarkFolderNode* Toolbar = Kind == 2 ? New : FRoot->GetSpecialFolder(2);
        if (Op->Execute(FRoot, Menu, Toolbar))
            (void)Op.release();
    }
    vtBookmark->viewport()->update();
    // Neither focus nor selection moved, so no signal would switch the caption between its two
    // texts.
    UpdateActions();
}

void TformBookmarkEdit::ToggleOutline()
{
    QAction* A = Action(QStringLiteral("actionBookmarkOutline"));
    // Qt flips a checkable action before it emits triggered, so this is already the new state.
    const bool Outline = A->isChecked();
    TBaseBookmarkNode* Focus = FocusedNode();
    // Ordinary rows may be about to vanish, so the focus moves from anything but a folder to its
    // parent folder. Directly under the root there is no such folder, and the focus is dropped.
    if (Focus && !dynamic_cast<TBookmarkFolderNode*>(Focus)) {
        auto* P = Focus->GetBookmarkParent();
        Focus = P && !P->IsRoot() ? P : nullptr;
    }
    // Every row known to the view, hidden or shown by its kind.
    std::function<void(const QModelIndex&)> Walk = [&](const QModelIndex& Parent) {
        TVirtualTreeModel* M = vtBookmark->Model();
        for (int R = 0; R < M->rowCount(Parent); ++R) {
            const QModelIndex I = M->index(R, 0, Parent);
            TBaseBookmarkNode* N = NodeAt(I);
            // Outline mode keeps folders and separators; switching it off shows every row again.
            const bool Keep = !Outline || dynamic_cast<TBookmarkFolderNode*>(N) || dynamic_cast<TBookmarkSeparatorNode*>(N);
            vtBookmark->setRowHidden(R, Parent, !Keep);
            // Goes down even below a hidden row, so that each row gets its state in one walk.
            if (N && N->ChildCount() > 0)
                Walk(I);
        }
    };
    Walk(QModelIndex());
    // The old selection could contain rows that are now hidden, and commands would still act on
    // them.
    ClearSelection();
    FocusNode(Focus);
    if (Focus) {
        SelectNode(Focus);
        vtBookmark->scrollTo(vtBookmark->Model()->IndexOf(Focus), QAbstractItemView::PositionAtCenter);
    }
}

// Writes one line per address, each ended by CR LF, with the caption on a line before it if
// WithName is set. Two bookmarks thus give two lines, or four with names. Nodes for which
// GetBookmarkItemNode finds no item are skipped.
void TformBookmarkEdit::CopyText(bool WithName)
{
    QString Text;
    for (TCustomNode* N : SelectedNodes())
        if (TBookmarkItemNode* I = GetBookmarkItemNode(N)) {
            if (WithName)
                Text += I->GetCaption() + QStringLiteral("\r\n");
            Text += I->Href + QStringLiteral("\r\n");
        }
    QApplication::clipboard()->setText(Text);
}

// Hands the host a list without repeated addresses, in the order they were met. A single selected
// folder stands for its whole subtree; a folder selected along with other rows is not expanded.
void TformBookmarkEdit::OpenSelected()
{
    if (!FTree || !FHost)
        return;
    std::vector<TBookmarkItemNode*> Items;
    const TCustomNodeArray Selected = SelectedNodes();
    std::unordered_set<QString> Seen;
    const auto Take = [&](TCustomNode* N) {
        TBookmarkItemNode* I = GetBookmarkItemNode(N);
        if (I && Seen.insert(I->Href.toLower()).second)
            Items.push_back(I);
    };
    if (Selected.size() == 1 && dynamic_cast<TBookmarkFolderNode*>(Selected.front())) {
        TCustomNodeArray Subtree;
        Selected.front()->CollectSubtree(Subtree, false);
        for (TCustomNode* N : Subtree)
            Take(N);
    } else {
        for (TCustomNode* N : Selected)
            Take(N);
    }
    if (Items.empty())
        return;
    std::vector<TBookmarkItemData> Data(Items.size());
    for (size_t K = 0; K < Items.size(); ++K)
        GetBookmarkItemData(Items[K], Data[K]);
    FHost->OpenBookmarks(Data);
}

void TformBookmarkEdit::OpenExternal()
{
    auto* Item = dynamic_cast<TBookmarkItemNode*>(FocusedNode());
    if (!Item || Item->Href.isEmpty())
        return;
    const QUrl URL(Item->Href);
    // One argument that can never be read as an option.
    if (!URL.isValid() || Item->Href.startsWith(QLatin1Char('-')))
        return;
    // An empty program name, or no host, leaves the choice to the system's default handler.
    // Otherwise the program starts detached with the address as its single argument, without a
    // shell in between.
    const QString Program = FHost ? FHost->ExternalBrowser() : QString();
    if (Program.isEmpty())
        QDesktopServices::openUrl(URL);
    else
        QProcess::startDetached(Program, {Item->Href});
}

// Builds the text of a link entry in the freedesktop format, as UTF-8. Both values are escaped,
// because a raw line break in a caption would start a new key.
QByteArray DesktopLinkEntry(const QString& Name, const QString& URL)
{
    // A value keeps to its line: line breaks and backslashes are escaped as the format says.
    const auto Escape = [](QString S) {
        // Backslashes must go first. A line break becomes a backslash and an n; if backslashes
        // were doubled after that, it would read back as a literal backslash followed by n.
        S.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
        S.replace(QLatin1Char('\r'), QStringLiteral("\\r"));
        S.replace(QLatin1Char('\n'), QStringLiteral("\\n"));
        S.replace(QLatin1Char('\t'), QStringLiteral("\\t"));
        // Control characters without an escape of their own above become spaces.
        for (QChar& C : S)
            if (C.unicode() < 0x20)
                C = QLatin1Char(' ');
        return S;
    };
    // The two-argument form of arg() fills both places in one pass, so a name that itself contains
    // %2 is not replaced by the address.
    QString S = QStringLiteral("[Desktop Entry]\nType=Link\nName=%1\nURL=%2\nIcon=text-html\n").arg(Escape(Name), Escape(URL));
    return S.toUtf8();
}

void TformBookmarkEdit::CreateShortCut()
{
    TBookmarkItemNode* Item = GetBookmarkItemNode(FocusedNode());
    if (!Item)
        return;
    // The dialog refuses names that are no file names, so the entry stays in the chosen folder.
    TformShortCutDialog Dialog(this);
    if (!Dialog.Execute(Item))
        return;
    // Name and address are read from the dialog's fields, so what the user changed there is what
    // gets written.
    const QString Name = QDir(Dialog.Destination()).filePath(Dialog.editName->text() + QStringLiteral(".desktop"));
    SaveWholeFile(Name, DesktopLinkEntry(Dialog.editName->text(), Dialog.editLocation->text()));
}

void TformBookmarkEdit::Download()
{
    auto* Item = dynamic_cast<TBookmarkItemNode*>(FocusedNode());
    if (!Item || Item->Href.isEmpty())
        return;
    const QString Folder = QFileDialog::getExistingDirectory(this, QStringLiteral("保存先の指定"));
    if (Folder.isEmpty())
        return;
    // The download can end after the editor is gone. QPointer turns null when the widget is
    // destroyed, and the callback then does nothing.
    QPointer<TformBookmarkEdit> Self(this);
    StartBookmarkDownload(Item->Href, Folder, [Self](const QString& File, const QString& Error) {
        if (!Self)
            return;
        if (!Error.isEmpty())
            QMessageBox::warning(Self, QStringLiteral("ダウンロード"), Error);
        else if (Self->FHost)
            Self->FHost->ShowStatusMessage(File, 3000);
    });
}

void TformBookmarkEdit::EditProperty()
{
    TBaseBookmarkNode* N = FocusedNode();
    if (!N)
        return;
    // ShowBookmarkItemDialog may be unset; AddAtFocus handles the same case by keeping the node
    // and editing its name in place.
    if (!ShowBookmarkItemDialog) {
        QMessageBox::information(this, QStringLiteral("プロパティ"), QStringLiteral("プロパティのダイアログはまだありません。"));
        return;
    }
    EditBookmarkProperties(N);
}

void TformBookmarkEdit::SetupKeyword()
{
    if (!FTree)
        return;
    // Options may be null, so the keyword editor also has to work without loaded or stored
    // settings.
    TWendlarixOptions* Options = FHost ? FHost->Options() : nullptr;
    TformKeywords Editor(this);
    if (Options)
        Editor.LoadSettings(Options);
    const bool Changed = Editor.Execute(FTree, nullptr);
    // Stored before the test for changes, so the dialog's settings are kept even when the keywords
    // are not altered.
    if (Options)
        Editor.SaveSettings(Options);
    if (!Changed)
        return;
    // The keywords are the file's, outside the undo history: the next save writes them.
    MarkDirty();
    vtBookmark->viewport()->update();
}

void TformBookmarkEdit::Undo()
{
    // Asks Editing() again, because the action's enabled state is only as fresh as the last
    // UpdateActions.
    if (FManager && !Editing())
        FManager->Undo();
}

void TformBookmarkEdit::Redo()
{
    if (FManager && !Editing())
        FManager->Redo();
}

// ---------------------------------------------------------------------------------------------
// In-place editing: the editor's keys are parked so they reach the edit box.

void TformBookmarkEdit::ParkShortcuts()
{
    // Starts from the full keys if they are still parked from an earlier call, so FParked is
    // rebuilt from what the actions really have.
    RestoreShortcuts();
    for (QAction* A : FActions)
        if (!A->shortcuts().isEmpty()) {
            // Saved before they are cleared. The edit box lies inside the editor, where these
            // shortcuts are active, so Del would otherwise delete the bookmark instead of a
            // character.
            FParked[A] = A->shortcuts();
            A->setShortcuts({});
        }
}

void TformBookmarkEdit::RestoreShortcuts()
{
    for (auto& [A, Keys] : FParked)
        A->setShortcuts(Keys);
    // Emptying the map makes a second call harmless: it finds nothing to put back and does not
    // overwrite keys assigned since.
    FParked.clear();
}
