/*
 * Edits the keywords of a bookmark tree on a working copy and ticks those of one node. Prepare
 * loads the copy, collects which bookmarks use each keyword and builds the rows; adding, renaming
 * and deleting then change only the copy, and Apply hands it to the tree after OK. Rows,
 * FReferences and FCurrentKeyword hold plain pointers to nodes of the copy, so they must be
 * dropped before a node is freed or the copy given away. FFilling marks changes made by the code,
 * which RowEdited ignores.
 */
#include "bookmarks/editor/KeywordEditor.h"

#include "Common/IniTrees.h"
#include "RUV/RuvDateTime.h"
#include "bookmarks/BookmarkTrees.h"
#include "controls/TreeWidgetRows.h"
#include "platform/Classes.h"
#include "platform/ImageList.h"
#include "settings/WendlarixOptions.h"

#include <QAbstractItemDelegate>
#include <QAction>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIcon>
#include <QPainter>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QSplitter>
#include <QToolBar>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// Column 0 holds the row's keyword node under this role, as a void pointer.
constexpr int KeywordRole = Qt::UserRole;
const QString SettingsSection = QStringLiteral("KeywordEditor");

// The dialog's pictures: 0 delete (a red cross), 1 a keyword beside the focused one (a green
// plus), 2 a keyword below it (the plus hanging from a bent arrow).
TImageList* KeywordImages(QObject* Owner)
{
    auto* List = new TImageList(16, 16, Owner);
    const auto Draw = [List](const std::function<void(QPainter&)>& Paint) {
        QImage I(16, 16, QImage::Format_ARGB32_Premultiplied);
        I.fill(Qt::transparent);
        QPainter P(&I);
        P.setRenderHint(QPainter::Antialiasing);
        Paint(P);
        // Painting ends before the list takes the picture, so the image has no active painter by
        // then.
        P.end();
        List->Add(I);
    };
    const auto Plus = [](QPainter& P, const QPointF& Centre, qreal Arm) {
        P.setPen(QPen(QColor(0x1E, 0x82, 0x2E), 3, Qt::SolidLine, Qt::FlatCap));
        P.drawLine(Centre - QPointF(Arm, 0), Centre + QPointF(Arm, 0));
        P.drawLine(Centre - QPointF(0, Arm), Centre + QPointF(0, Arm));
    };
    // The order of the three Draw calls sets the picture numbers that the constructor asks for.
    Draw([](QPainter& P) {
        P.setPen(QPen(QColor(0xC8, 0x28, 0x28), 3, Qt::SolidLine, Qt::RoundCap));
        P.drawLine(QPointF(4, 4), QPointF(12, 12));
        P.drawLine(QPointF(12, 4), QPointF(4, 12));
    });
    Draw([&](QPainter& P) { Plus(P, QPointF(8, 8), 5); });
    Draw([&](QPainter& P) {
        P.setPen(QPen(QColor(0x50, 0x50, 0x50), 1.5));
        P.drawPolyline(QPolygonF({QPointF(3, 2), QPointF(3, 11), QPointF(7, 11)}));
        Plus(P, QPointF(11, 11), 4);
    });
    return List;
}

// A date to the hour ("yyyy-mm-dd hh"), empty for none.
QString HourText(TDateTime Value)
{
    // Cuts the colon and the minutes off: 2024-05-01 13:45 becomes 2024-05-01 13. Zero and
    // negative values count as no date.
    return Value > 0 ? DateTimeToISOText(1, Value).chopped(3) : QString();
}

}  // namespace

TformKeywords::TformKeywords(QWidget* Parent) : QDialog(Parent)
{
    setWindowTitle(QStringLiteral("キーワードの編集"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    resize(489, 335);

    Toolbar = new QToolBar(this);
    Toolbar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    actionKeywordAddSibling = Toolbar->addAction(QStringLiteral("追加"));
    actionKeywordAddSibling->setToolTip(QStringLiteral("同じ階層に追加"));
    actionKeywordAddChild = Toolbar->addAction(QStringLiteral("追加"));
    actionKeywordAddChild->setToolTip(QStringLiteral("下の階層に追加"));
    actionKeywordDelete = Toolbar->addAction(QStringLiteral("削除"));
    const TImageList* Images = KeywordImages(this);
    actionKeywordAddSibling->setIcon(QIcon(QPixmap::fromImage(Images->Image(1))));
    actionKeywordAddChild->setIcon(QIcon(QPixmap::fromImage(Images->Image(2))));
    actionKeywordDelete->setIcon(QIcon(QPixmap::fromImage(Images->Image(0))));

    vtKeywords = new QTreeWidget(this);
    vtKeywords->setColumnCount(3);
    vtKeywords->setHeaderLabels({QStringLiteral("キーワード"), QStringLiteral("ID"), QStringLiteral("参照数")});
    vtKeywords->header()->resizeSection(0, 381);
    vtKeywords->setSelectionMode(QAbstractItemView::ExtendedSelection);
    // A double click is not among the triggers, so it keeps its usual task of opening and closing
    // a row.
    vtKeywords->setEditTriggers(QAbstractItemView::EditKeyPressed | QAbstractItemView::SelectedClicked);
    vtItems = new QTreeWidget(this);
    vtItems->setColumnCount(6);
    vtItems->setHeaderLabels({QStringLiteral("名前"), QStringLiteral("場所"), QStringLiteral("最終訪問日"),
                              QStringLiteral("作成日"), QStringLiteral("訪問回数"), QStringLiteral("説明")});
    vtItems->setRootIsDecorated(false);
    vtItems->setSelectionMode(QAbstractItemView::ExtendedSelection);
    for (auto [Column, Width] : {std::pair{0, 202}, {1, 230}, {2, 120}, {3, 120}})
        vtItems->header()->resizeSection(Column, Width);

    auto* Splitter = new QSplitter(Qt::Vertical, this);
    Splitter->addWidget(vtKeywords);
    Splitter->addWidget(vtItems);
    Splitter->setSizes({225, 110});
    auto* OK = new QPushButton(QStringLiteral("OK"), this);
    auto* Cancel = new QPushButton(QStringLiteral("キャンセル"), this);
    auto* Buttons = new QHBoxLayout;
    Buttons->addStretch();
    Buttons->addWidget(OK);
    Buttons->addWidget(Cancel);
    auto* Layout = new QVBoxLayout(this);
    Layout->addWidget(Toolbar);
    Layout->addWidget(Splitter, 1);
    Layout->addLayout(Buttons);

    connect(OK, &QPushButton::clicked, this, &QDialog::accept);
    connect(Cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(actionKeywordAddSibling, &QAction::triggered, this, [this] { actionKeywordAddExecute(false); });
    connect(actionKeywordAddChild, &QAction::triggered, this, [this] { actionKeywordAddExecute(true); });
    connect(actionKeywordDelete, &QAction::triggered, this, [this] { actionKeywordDeleteExecute(); });
    // The row is null when no row is current any more; KeywordOfRow turns that into a null
    // keyword, and ShowKeyword then just empties the lower list.
    connect(vtKeywords, &QTreeWidget::currentItemChanged, this,
            [this](QTreeWidgetItem* Row) { ShowKeyword(KeywordOfRow(Row)); });
    // Qt sends this for every change of a cell, a check box or a text set by the code included;
    // RowEdited sorts those out.
    connect(vtKeywords, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem* Row) { RowEdited(Row); });
    // Escape closes the editor with RevertModelCache. Enter or a loss of focus commits the text
    // first, so RowEdited has already run when EditClosed is called.
    connect(vtKeywords->itemDelegate(), &QAbstractItemDelegate::closeEditor, this,
            [this](QWidget*, QAbstractItemDelegate::EndEditHint Hint) {
                EditClosed(Hint == QAbstractItemDelegate::RevertModelCache);
            });
}

TformKeywords::~TformKeywords() = default;

void TformKeywords::LoadSettings(TWendlarixOptions* Options)
{
    TIniTree* Tree = Options->Tree();
    // The reads below apply to the selected section, so the selection has to come first.
    Tree->SelectSection(SettingsSection);
    const QString Placement = Tree->ReadString(QStringLiteral("Placement"), QString());
    // Without a stored placement the window keeps the size given in the constructor.
    if (!Placement.isEmpty())
        StrToFormPlacement(Placement, this);
    StrToHeaderColumnWidths(Tree->ReadString(QStringLiteral("vtKeywords.Header.Columns.Width"), QString()),
                            vtKeywords->header());
    StrToHeaderColumnWidths(Tree->ReadString(QStringLiteral("vtItems.Header.Columns.Width"), QString()),
                            vtItems->header());
}

void TformKeywords::SaveSettings(TWendlarixOptions* Options)
{
    TIniTree* Tree = Options->Tree();
    // Section and key names must stay the same as in LoadSettings, or the stored layout is not
    // found again.
    Tree->SelectSection(SettingsSection);
    Tree->WriteString(QStringLiteral("Placement"), FormPlacementToStr(this));
    Tree->WriteString(QStringLiteral("vtKeywords.Header.Columns.Width"), HeaderColumnWidthsToStr(vtKeywords->header()));
    Tree->WriteString(QStringLiteral("vtItems.Header.Columns.Width"), HeaderColumnWidthsToStr(vtItems->header()));
}

bool TformKeywords::Execute(TBookmarkMenuTree* Tree, TBaseBookmarkNode2* Node)
{
    Prepare(Tree, Node);
    // Cancel needs no undoing, as the edits went into the working copy alone.
    if (exec() != QDialog::Accepted)
        return false;
    Apply();
    return true;
}

// Base, when given, replaces the tree's own keywords as the source of the copy, and Checked
// replaces the node's ids as the first ticks. Without Node the rows have no check boxes; without
// Tree there are no references and Apply does nothing.
void TformKeywords::Prepare(TBookmarkMenuTree* Tree, TBaseBookmarkNode2* Node, TKeywordTree* Base,
                            const TIntArray* Checked)
{
    FTree = Tree;
    FNode = Node;
    // Both may still point to a node or row of an earlier run.
    FCurrentKeyword = nullptr;
    FNewKeywordPending = nullptr;
    // The copy goes through the text form, as the file stores it, and keeps the stored order.
    if (!Base && Tree)
        Base = Tree->GetRootNode()->KeywordTree();
    FWorking = TCustomTree::New<TKeywordTree>();
    // Set before the load, so the stored order holds while the nodes come in.
    FWorking->SetSorted(false);
    if (Base)
        FWorking->LoadFromText(Base->GetAsText());
    // Needs the loaded copy, and must come before the rows, which show the reference counts.
    BuildReferences();

    const QScopedValueRollback<bool> Filling(FFilling, true);
    vtKeywords->clear();
    vtItems->clear();
    AddRows(FWorking->KeywordRoot(), nullptr);
    if (FNode) {
        const TIntArray& Ids = Checked ? *Checked : FNode->Keywords;
        // Goes through the rows rather than the ids, so an id that no keyword has ticks nothing.
        for (QTreeWidgetItemIterator It(vtKeywords); *It; ++It) {
            const TKeywordNode* K = KeywordOfRow(*It);
            const bool On = std::find(Ids.begin(), Ids.end(), K->Id) != Ids.end();
            (*It)->setCheckState(0, On ? Qt::Checked : Qt::Unchecked);
        }
    }
    vtKeywords->expandAll();
}

void TformKeywords::BuildReferences()
{
    FReferences.clear();
    if (!FTree)
        return;
    // Maps each keyword of the copy to the bookmarks carrying its id; ids unknown to the copy are
    // skipped. The bookmark pointers belong to FTree, which therefore must not lose nodes while
    // the dialog is open.
    for (int I = 0; I < FTree->Count(); ++I) {
        auto* Item = dynamic_cast<TBookmarkItemNode*>(FTree->GetNode(I));
        if (!Item)
            continue;
        for (int32_t Id : Item->Keywords) {
            TKeywordNode* K = nullptr;
            if (FWorking->FindById(Id, K) && K)
                FReferences[K].push_back(Item);
        }
    }
}

void TformKeywords::AddRows(TKeywordNode* Keyword, QTreeWidgetItem* Parent)
{
    // Goes down depth first. Each row is inserted at the current end of its parent, so the rows
    // have the order of the nodes.
    for (int I = 0; I < Keyword->ChildCount(); ++I) {
        TKeywordNode* Child = Keyword->KeywordChild(I);
        QTreeWidgetItem* Row = NewRow(Child, Parent, Parent ? Parent->childCount() : vtKeywords->topLevelItemCount());
        AddRows(Child, Row);
    }
}

QTreeWidgetItem* TformKeywords::NewRow(TKeywordNode* Keyword, QTreeWidgetItem* Parent, int Index)
{
    // The rollback restores the earlier value instead of false, so the flag stays set when
    // Prepare, which set it already, is filling the tree.
    const QScopedValueRollback<bool> Filling(FFilling, true);
    auto* Row = new QTreeWidgetItem;
    // Must be stored before ShowCells, which finds the keyword through it.
    Row->setData(0, KeywordRole, QVariant::fromValue(static_cast<void*>(Keyword)));
    Qt::ItemFlags Flags = Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemIsEditable;
    if (FNode)
        Flags |= Qt::ItemIsUserCheckable;
    Row->setFlags(Flags);
    // Qt draws a check box only once a state has been set; the flag alone is not enough.
    if (FNode)
        Row->setCheckState(0, Qt::Unchecked);
    Row->setTextAlignment(1, Qt::AlignRight | Qt::AlignVCenter);
    Row->setTextAlignment(2, Qt::AlignRight | Qt::AlignVCenter);
    if (Parent)
        Parent->insertChild(Index, Row);
    else
        vtKeywords->insertTopLevelItem(Index, Row);
    ShowCells(Row);
    return Row;
}

void TformKeywords::ShowCells(QTreeWidgetItem* Row)
{
    const QScopedValueRollback<bool> Filling(FFilling, true);
    const TKeywordNode* K = KeywordOfRow(Row);
    Row->setText(0, K->Keyword());
    Row->setText(1, QString::number(K->Id));
    const auto R = FReferences.find(K);
    // A keyword used by no bookmark has no entry and shows an empty cell instead of 0.
    Row->setText(2, R != FReferences.end() ? QString::number(R->second.size()) : QString());
}

TKeywordNode* TformKeywords::KeywordOfRow(const QTreeWidgetItem* Row) const
{
    // The pointer was stored from a TKeywordNode pointer, so the cast has to go back to exactly
    // that type.
    return Row ? static_cast<TKeywordNode*>(Row->data(0, KeywordRole).value<void*>()) : nullptr;
}

QTreeWidgetItem* TformKeywords::RowOfKeyword(const TKeywordNode* Keyword) const
{
    // Searches row by row. A null keyword finds nothing, as every row carries a node.
    for (QTreeWidgetItemIterator It(vtKeywords); *It; ++It)
        if (KeywordOfRow(*It) == Keyword)
            return *It;
    return nullptr;
}

TIntArray TformKeywords::CheckedIds() const
{
    // The ids come in row order, top to bottom, with closed branches included. A node holding 7, 2
    // gets 2, 7 back when keyword 2 stands above 7.
    TIntArray Ids;
    for (QTreeWidgetItemIterator It(vtKeywords); *It; ++It)
        if ((*It)->checkState(0) != Qt::Unchecked)
            Ids.push_back(KeywordOfRow(*It)->Id);
    return Ids;
}

void TformKeywords::ShowKeyword(TKeywordNode* Keyword)
{
    FCurrentKeyword = Keyword;
    vtItems->clear();
    // No keyword and a keyword without references both end up at end(), and the list stays empty.
    const auto R = Keyword ? FReferences.find(Keyword) : FReferences.end();
    if (R == FReferences.end())
        return;
    for (const TBookmarkItemNode* Item : R->second) {
        auto* Row = new QTreeWidgetItem(vtItems);
        Row->setText(0, Item->GetCaption());
        Row->setText(1, Item->Href);
        Row->setText(2, HourText(Item->Visited));
        Row->setText(3, HourText(Item->Added));
        Row->setText(4, QString::number(Item->VisitCount));
        Row->setTextAlignment(4, Qt::AlignRight | Qt::AlignVCenter);
        // Only the first line of the description fits the cell; the text is cut at the first
        // carriage return.
        Row->setText(5, Item->Desc.section(u'\r', 0, 0));
    }
}

void TformKeywords::actionKeywordAddExecute(bool Child)
{
    // Gives null when nothing is selected, and the keyword is then added at the end of the top
    // level. Of several selected rows the first in the list is the target.
    QTreeWidgetItem* Selected = vtKeywords->selectedItems().value(0);
    TKeywordNode* Target = KeywordOfRow(Selected);
    TKeywordNode* Keyword;
    QTreeWidgetItem* Row;
    if (!Target) {
        Keyword = FWorking->AddKeyword(nullptr);
        Row = NewRow(Keyword, nullptr, vtKeywords->topLevelItemCount());
    } else if (Child) {
        Keyword = FWorking->InsertKeyword(Target, amAddChildLast);
        Row = NewRow(Keyword, Selected, Selected->childCount());
        // A new row in a closed branch would be hidden, and so would its editor.
        Selected->setExpanded(true);
    } else {
        Keyword = FWorking->InsertKeyword(Target, amInsertAfter);
        QTreeWidgetItem* P = Selected->parent();
        // The row gets the place the node got, right after the selected one: index 2 leads to 3.
        // Top-level rows have no parent, so their index comes from the tree.
        Row = NewRow(Keyword, P, (P ? P->indexOfChild(Selected) : vtKeywords->indexOfTopLevelItem(Selected)) + 1);
    }
    vtKeywords->clearSelection();
    vtKeywords->setCurrentItem(Row);
    Row->setSelected(true);
    vtKeywords->scrollToItem(Row, QAbstractItemView::PositionAtCenter);
    // Set before the editor opens, so that cancelling this first edit removes the keyword.
    // RowEdited or EditClosed clears it again.
    FNewKeywordPending = Row;
    vtKeywords->editItem(Row, 0);
}

bool TformKeywords::AcceptableName(TKeywordNode* Keyword, const QString& Name) const
{
    // The caller trims the name, so one made of blanks alone arrives empty.
    if (Name.isEmpty() || Name.contains(u'*') || !IsValidKeywordName(Name))
        return false;
    // Names have to differ among siblings only; the same name may stand under another parent. The
    // keyword itself is skipped, so a spelling that compares equal to its old name is still
    // accepted.
    TCustomNode* Parent = Keyword->Parent();
    for (int I = 0; Parent && I < Parent->ChildCount(); ++I) {
        auto* Sibling = static_cast<TKeywordNode*>(Parent->Children(I));
        if (Sibling != Keyword && CompareKeywords(Sibling->Keyword(), Name) == 0)
            return false;
    }
    return true;
}

void TformKeywords::RowEdited(QTreeWidgetItem* Row)
{
    if (FFilling)
        return;
    TKeywordNode* K = KeywordOfRow(Row);
    if (!K || Row->text(0) == K->Keyword())
        return;  // a check box, or the text as it was
    // Once a changed text is committed, the keyword stays, even when the name is refused and it
    // keeps the one it was created with.
    if (Row == FNewKeywordPending)
        FNewKeywordPending = nullptr;
    const QString Name = Row->text(0).trimmed();
    // A refused name keeps the keyword's text: no message, as the edit simply did not take.
    if (AcceptableName(K, Name))
        K->SetKeyword(Name);
    // Writes the stored name back, which shows the trimmed text or undoes a refused one. ShowCells
    // sets FFilling, so this does not lead back here.
    ShowCells(Row);
}

void TformKeywords::EditClosed(bool Cancelled)
{
    QTreeWidgetItem* Pending = FNewKeywordPending;
    // Cleared on every close, so Escape in a later edit of the same row only drops the text and
    // not the keyword.
    FNewKeywordPending = nullptr;
    if (!Cancelled || !Pending)
        return;
    // The first edit of a new keyword cancelled: the keyword is not wanted.
    TKeywordNode* K = KeywordOfRow(Pending);
    // The node was fetched first, as it is reached through the row. The row then goes before the
    // node, so no row points to a freed one. A keyword this new has no entry in FReferences.
    delete Pending;
    if (K)
        FWorking->DeleteNode(K);
}

void TformKeywords::actionKeywordDeleteExecute()
{
    // Only the outermost rows: a selected row inside another one goes with it and must not be
    // deleted a second time.
    const QList<QTreeWidgetItem*> Rows = OutermostSelectedRows(vtKeywords);
    // If the keyword whose bookmarks are listed lies in a branch to be deleted, the lower list is
    // emptied first.
    if (QTreeWidgetItem* Current = RowOfKeyword(FCurrentKeyword)) {
        for (QTreeWidgetItem* Row : Rows)
            if (IsRowInside(Current, Row)) {
                FCurrentKeyword = nullptr;
                vtItems->clear();
                break;
            }
    }
    for (auto It = Rows.rbegin(); It != Rows.rend(); ++It) {
        TKeywordNode* K = KeywordOfRow(*It);
        // The references of the subtree's keywords go with it (the nodes are freed next).
        for (QTreeWidgetItemIterator Sub(*It); *Sub && IsRowInside(*Sub, *It); ++Sub)
            FReferences.erase(KeywordOfRow(*Sub));
        // Deleting the row takes its child rows along and may make another row current, which
        // calls ShowKeyword at once. That is why the nodes are freed only afterwards.
        delete *It;
        FWorking->DeleteNode(K);
    }
}

void TformKeywords::Apply()
{
    if (!FTree || !FWorking)
        return;
    // Ids whose keyword is gone leave every bookmark and folder (a freed id is handed out again
    // to the next new keyword), the others keep their order.
    for (int I = 0; I < FTree->Count(); ++I) {
        auto* Node2 = dynamic_cast<TBaseBookmarkNode2*>(FTree->GetNode(I));
        if (!Node2)
            continue;
        // With keyword 9 deleted, 4, 9, 2 becomes 4, 2.
        std::erase_if(Node2->Keywords, [this](int32_t Id) {
            TKeywordNode* K = nullptr;
            return !FWorking->FindById(Id, K) || !K;
        });
    }
    // Has to run while the rows still exist, as the ticks are kept only there.
    if (FNode)
        FNode->Keywords = CheckedIds();
    // References and rows point into the working copy, so they are dropped before it changes
    // hands. The dialog needs a new Prepare before it can be used again.
    FReferences.clear();
    FCurrentKeyword = nullptr;
    const QScopedValueRollback<bool> Filling(FFilling, true);
    vtKeywords->clear();
    vtItems->clear();
    FTree->GetRootNode()->SetKeywordTree(std::move(FWorking));
}
