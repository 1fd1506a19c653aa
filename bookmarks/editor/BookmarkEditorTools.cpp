// The bookmark editor's searches, page titles and the dialogs of the file and its nodes.
#include "bookmarks/editor/BookmarkEditor.h"

#include "bookmarks/editor/BookmarkItemEditor.h"
#include "bookmarks/editor/BookmarkProperty.h"
#include "bookmarks/editor/TitleFetch.h"
#include "platform/AppException.h"
#include "settings/OptionIndexes.h"
#include "settings/WendlarixOptions.h"

#include <QAction>
#include <QHeaderView>
#include <QLineEdit>
#include <QTimer>
#include <QMessageBox>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// The tree column whose cell text fills the third column of the query list.
constexpr int KeywordColumn = 2;

// Walks depth first, each folder ahead of its contents and Node itself left out. A root holding
// folder A with bookmark x inside, then B, gives A, x, B; FindNext relies on this order for what
// counts as the next row.
void CollectRows(TCustomNode* Node, std::vector<TCustomNode*>& Rows)
{
    for (int I = 0; I < Node->ChildCount(); ++I) {
        TCustomNode* Child = Node->Children(I);
        Rows.push_back(Child);
        CollectRows(Child, Rows);
    }
}

}  // namespace

// Parent may be some other widget or null: the dialog gets its Options only when Parent is a
// bookmark editor that has a host, and otherwise opens without them.
bool TformBookmarkEdit::RunBookmarkItemDialog(QWidget* Parent, TBookmarkMenuTree* Tree, TBaseBookmarkNode* Node)
{
    TformBookmarkItemEdit Dialog(Parent);
    if (auto* Editor = qobject_cast<TformBookmarkEdit*>(Parent); Editor && Editor->FHost)
        Dialog.Options = Editor->FHost->Options();
    return Dialog.Execute(Tree, Node);
}

// ---------------------------------------------------------------------------------------------
// Find

void TformBookmarkEdit::Find()
{
    if (!FTree)
        return;
    // Only an accepted dialog changes FFind. It also sets FindRestart there, so the search that
    // follows tests the focused row itself, while later calls of FindNext go on from the row
    // beside it.
    TformBookmarkFind Dialog(this);
    if (Dialog.Execute(FFind))
        FindNext(false);
}

void TformBookmarkEdit::FindNext(bool Backwards)
{
    // The search moves focus and selection in the tree, so it does nothing while the query list
    // stands in the tree's place.
    if (!FTree || FFind.FindText.isEmpty() || QueryShown())
        return;
    // Every row in the tree's order, those inside collapsed folders too.
    std::vector<TCustomNode*> Rows;
    CollectRows(FTree->GetRootNode(), Rows);
    TCustomNode* Focused = FocusedNode();
    const auto It = std::find(Rows.begin(), Rows.end(), Focused);
    // -1 stands for no focused row, which FindBookmarkRow takes as a start from row 0.
    const int Start = It != Rows.end() ? int(It - Rows.begin()) : -1;
    // Must be read before FindBookmarkRow, which clears FindRestart. Only a new search drops the
    // old selection below; a continued one does not clear it.
    const bool Restart = FFind.FindRestart || Start < 0;
    const int Hit = FindBookmarkRow(Rows, Start, Backwards, FFind);
    // The search does not wrap around. Without a hit the focus and the selection stay as they
    // were.
    if (Hit < 0)
        return;
    if (Restart)
        ClearSelection();
    TCustomNode* Node = Rows[size_t(Hit)];
    FocusNode(Node);
    SelectNode(Node);
    const QModelIndex I = vtBookmark->Model()->IndexOf(Node);
    if (I.isValid())
        vtBookmark->scrollTo(I, QAbstractItemView::PositionAtCenter);
}

// ---------------------------------------------------------------------------------------------
// Query

void TformBookmarkEdit::BuildQuery()
{
    // The list is built once, hidden, in the same column as the tree; RunQuery then shows one or
    // the other. Its rows are copies of cell texts with the node's pointer attached.
    vtBookmarkQuery = new QTreeWidget(this);
    vtBookmarkQuery->setObjectName(QStringLiteral("vtBookmarkQuery"));
    vtBookmarkQuery->setRootIsDecorated(false);
    vtBookmarkQuery->setColumnCount(3);
    vtBookmarkQuery->setHeaderLabels({QStringLiteral("名前"), QStringLiteral("場所"), QStringLiteral("キーワード")});
    vtBookmarkQuery->header()->resizeSection(0, 200);
    vtBookmarkQuery->header()->resizeSection(1, 230);
    vtBookmarkQuery->header()->resizeSection(2, 200);
    vtBookmarkQuery->setSelectionMode(QAbstractItemView::ExtendedSelection);
    vtBookmarkQuery->setDragEnabled(true);
    QPalette P = vtBookmarkQuery->palette();
    P.setColor(QPalette::Base, QColor(0xFF, 0xFB, 0xF0));
    vtBookmarkQuery->setPalette(P);
    vtBookmarkQuery->hide();
    if (auto* Column = qobject_cast<QVBoxLayout*>(layout()))
        Column->addWidget(vtBookmarkQuery, 1);

    // Each change of the text starts the single-shot wait again, so typing several letters quickly
    // costs one search after the last of them, not one search per letter.
    QueryTimer = new QTimer(this);
    QueryTimer->setSingleShot(true);
    QueryTimer->setInterval(BookmarkQueryDelayMs);
    connect(QueryTimer, &QTimer::timeout, this, [this] { GuardedCall([this] { RunQuery(); }); });
    connect(editBookmarkQuery, &QLineEdit::textChanged, this, [this] { QueryChanged(); });
    // OpenSelected works on the selection, so the double-clicked row must be the first selected
    // one. On an empty selection value(0) gives null, which no row equals.
    connect(vtBookmarkQuery, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* Row) {
        if (Row && Row == vtBookmarkQuery->selectedItems().value(0))
            GuardedCall([this] { OpenSelected(); });
    });
    connect(vtBookmarkQuery, &QTreeWidget::itemSelectionChanged, this, [this] { UpdateActions(); });
}

void TformBookmarkEdit::QueryChanged()
{
    QueryTimer->stop();
    QueryTimer->start();
}

// Asks isHidden and not isVisible: the answer then depends on RunQuery's own show and hide, and
// stays right while the editor window itself is not on screen. Before BuildQuery there is no list
// and the answer is false.
bool TformBookmarkEdit::QueryShown() const
{
    return vtBookmarkQuery && !vtBookmarkQuery->isHidden();
}

void TformBookmarkEdit::RunQuery()
{
    // A direct call makes a pending timer run needless.
    QueryTimer->stop();
    const QString Text = editBookmarkQuery->text();
    // Old rows go first on both paths, since they hold bare node pointers that must not outlive
    // the nodes.
    vtBookmarkQuery->clear();
    if (Text.isEmpty() || !FTree) {
        // The tree comes back as it was left, selection and all.
        vtBookmarkQuery->hide();
        vtBookmark->show();
        UpdateActions();
        return;
    }
    TWendlarixOptions* Options = FHost ? FHost->Options() : nullptr;
    // Without a host or its options the query ignores case.
    const bool CaseSensitive = Options && Options->Bookmark->GetBoolean(OptionIndex::Bookmark::CaseSensitive);
    for (TBookmarkItemNode* Item : QueryBookmarks(FTree, Text, CaseSensitive)) {
        auto* Row = new QTreeWidgetItem(vtBookmarkQuery, {CellText(Item, 0), CellText(Item, 1), CellText(Item, KeywordColumn)});
        // The row does not own the node; the pointer serves to get back from a row to its
        // bookmark.
        Row->setData(0, Qt::UserRole, QVariant::fromValue(static_cast<void*>(Item)));
    }
    if (vtBookmarkQuery->isHidden()) {
        vtBookmark->hide();
        vtBookmarkQuery->show();
    }
    UpdateActions();
}

// ---------------------------------------------------------------------------------------------
// Page titles and the file's properties

void TformBookmarkEdit::FetchTitles()
{
    if (!FTree)
        return;
    std::vector<TBookmarkItemNode*> Items;
    // An alias counts as its bookmark, so selecting both asks for the page once. Nodes without a
    // bookmark are skipped.
    for (TCustomNode* N : SelectedNodes())
        if (TBookmarkItemNode* Item = GetBookmarkItemNode(N); Item && std::find(Items.begin(), Items.end(), Item) == Items.end())
            Items.push_back(Item);
    if (Items.empty())
        return;
    // Made at the first use and kept for later runs, with the callbacks set only once.
    if (!FTitles) {
        FTitles = std::make_unique<TBookmarkTitleFetcher>();
        // A title is one undoable rename; a bookmark no longer in the file (deleted, its undo
        // holding it) is left alone.
        FTitles->OnTitle = [this](TBookmarkItemNode* Item, const QString& Title) {
            // The title for the node in FDialogNode is held in FHeldTitle instead of being applied
            // here as a rename.
            if (Item == FDialogNode) {
                FHeldTitle = Title;
                return;
            }
            // A title equal to the caption is skipped, as the rename would add an undo step that
            // changes nothing.
            if (FTree && Item->Tree() == FTree && Item->GetCaption() != Title)
                GuardedCall([&] { RenameBookmark(Item, Title); });
        };
        // A failure keeps the caption the user gave; the failures of a run are reported
        // together once it ends, each with its reason.
        FTitles->OnFailure = [this](TBookmarkItemNode* Item, const QString& Status) {
            FTitleFailures << Item->GetCaption() + QStringLiteral(": ") + Status;
        };
        FTitles->OnIdle = [this] { ReportTitleFailures(); };
    }
    FTitles->Fetch(Items);
}

void TformBookmarkEdit::ReportTitleFailures()
{
    if (FTitleFailures.isEmpty())
        return;
    const QString Text = QStringLiteral("次のページのタイトルを取得できませんでした。\n\n") + FTitleFailures.join(u'\n');
    // Emptied before the box opens, so the next run collects its own failures and does not repeat
    // these.
    FTitleFailures.clear();
    // Not modal: the run ended on its own, the user may be doing something else.
    auto* Box = new QMessageBox(QMessageBox::Warning, QStringLiteral("タイトルを取得"), Text, QMessageBox::Ok, this);
    Box->setObjectName(QStringLiteral("TitleFailures"));
    // Captions can contain characters that look like markup; as plain text they appear as they
    // are.
    Box->setTextFormat(Qt::PlainText);
    // Nobody waits for the box or keeps a pointer to it, so it deletes itself when closed.
    Box->setAttribute(Qt::WA_DeleteOnClose);
    Box->setModal(false);
    Box->show();
}

void TformBookmarkEdit::ShowFileProperties()
{
    if (!FTree)
        return;
    TformBookmarkProperty Dialog(this);
    // Only a true result from the dialog marks the file as changed.
    if (Dialog.Execute(FFileName, FTree))
        MarkDirty();
}
