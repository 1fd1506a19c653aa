// The editor window: its parts, the binding to a bookmark tree, the view that mirrors the tree,
// the cell texts, files and the entry points the window calls.

#include "bookmarks/editor/BookmarkEditor.h"

#include "bookmarks/editor/TitleFetch.h"

#include "RUV/RuvDateTime.h"
#include "RUV/RuvDialogs.h"
#include "RUV/RuvHTTP.h"
#include "RUV/RuvStrings.h"
#include "platform/AppException.h"

#include <QFile>
#include <QFileDialog>
#include <QGuiApplication>
#include <QPainter>
#include <QPointer>
#include <QRegularExpression>
#include <QScopedValueRollback>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <cmath>
#include <memory>
#include <utility>

namespace {

const QStringList SColumns = {QStringLiteral("名前"),   QStringLiteral("場所"),   QStringLiteral("キーワード"),
                              QStringLiteral("最終訪問日"), QStringLiteral("作成日"), QStringLiteral("訪問回数"),
                              QStringLiteral("説明")};
// Width (0: the header's default) and display position of each column.
constexpr int SColumnWidths[] = {200, 230, 0, 120, 120, 0, 0};
constexpr int SColumnPositions[] = {0, 1, 6, 2, 3, 4, 5};
constexpr int HintCut = 128;

QString CutHint(const QString& S)
{
    return S.left(HintCut);
}

}  // namespace

std::function<bool(QWidget*, TBookmarkMenuTree*, TBaseBookmarkNode*)> TformBookmarkEdit::ShowBookmarkItemDialog;

TformBookmarkEdit::TformBookmarkEdit(IBookmarkEditorHost* Host, QWidget* Parent) : QWidget(Parent), FHost(Host)
{
    setObjectName(QStringLiteral("formBookmarkEdit"));
    BuildView();
    BuildQuery();
    BuildActions();
    BuildMenus();
}

TformBookmarkEdit::~TformBookmarkEdit()
{
    RestoreShortcuts();
    Unbind();
}

void TformBookmarkEdit::BuildView()
{
    auto* Layout = new QVBoxLayout(this);
    Layout->setContentsMargins(0, 0, 0, 0);
    Layout->setSpacing(0);
    auto* Strip = new QWidget(this);
    Strip->setObjectName(QStringLiteral("TntPanel1"));
    Strip->setFixedHeight(21 + 4);
    auto* Row = new QHBoxLayout(Strip);
    Row->setContentsMargins(1, 1, 1, 1);
    Row->setSpacing(2);
    btnBookmarkAdd = new QToolButton(Strip);
    btnBookmarkAdd->setObjectName(QStringLiteral("btnBookmarkAdd"));
    btnBookmarkAdd->setFixedWidth(36);
    labelBookmarkSearch = new QLabel(QStringLiteral("検索(&S): "), Strip);
    labelBookmarkSearch->setObjectName(QStringLiteral("labelBookmarkSearch"));
    editBookmarkQuery = new QLineEdit(Strip);
    editBookmarkQuery->setObjectName(QStringLiteral("editBookmarkQuery"));
    labelBookmarkSearch->setBuddy(editBookmarkQuery);
    Row->addWidget(btnBookmarkAdd);
    Row->addWidget(labelBookmarkSearch);
    Row->addWidget(editBookmarkQuery, 1);
    Layout->addWidget(Strip);

    vtBookmark = new TBookmarkTreeView(this, this);
    vtBookmark->setObjectName(QStringLiteral("vtBookmark"));
    vtBookmark->setSelectionMode(QAbstractItemView::ExtendedSelection);
    vtBookmark->setSelectionBehavior(QAbstractItemView::SelectRows);
    vtBookmark->setEditTriggers(QAbstractItemView::EditKeyPressed | QAbstractItemView::SelectedClicked);
    vtBookmark->setDragEnabled(true);
    vtBookmark->setAcceptDrops(true);
    vtBookmark->setDropIndicatorShown(true);
    vtBookmark->setDragDropMode(QAbstractItemView::DragDrop);
    vtBookmark->setDefaultDropAction(Qt::MoveAction);
    vtBookmark->setAutoExpandDelay(4000);
    vtBookmark->setContextMenuPolicy(Qt::CustomContextMenu);
    vtBookmark->Model()->SetColumns(SColumns);
    QHeaderView* H = vtBookmark->header();
    H->setSectionsMovable(true);
    H->setSectionsClickable(true);
    H->setSortIndicatorShown(false);
    H->setStretchLastSection(false);
    H->setContextMenuPolicy(Qt::CustomContextMenu);
    for (int C = 0; C < int(SColumns.size()); ++C)
        if (SColumnWidths[C] > 0)
            H->resizeSection(C, SColumnWidths[C]);
    // Visual positions, lowest first, so each move lands where the table puts it.
    for (int Pos = 0; Pos < int(SColumns.size()); ++Pos)
        for (int C = 0; C < int(SColumns.size()); ++C)
            if (SColumnPositions[C] == Pos)
                H->moveSection(H->visualIndex(C), Pos);
    Layout->addWidget(vtBookmark, 1);

    connect(H, &QHeaderView::sectionClicked, this, [this](int Column) {
        GuardedCall([&] { HeaderClick(Column, QGuiApplication::keyboardModifiers() & Qt::ShiftModifier); });
    });
    connect(H, &QWidget::customContextMenuRequested, this, [this, H](const QPoint& Pos) {
        QMenu Menu;
        for (int C = 0; C < int(SColumns.size()); ++C) {
            QAction* A = Menu.addAction(SColumns[C]);
            A->setCheckable(true);
            A->setChecked(!H->isSectionHidden(C));
            // The name column always stays.
            A->setEnabled(C != 0);
            connect(A, &QAction::toggled, this, [this, H, C](bool On) {
                H->setSectionHidden(C, !On);
                FitColumns();
            });
        }
        Menu.exec(H->mapToGlobal(Pos));
    });
    connect(vtBookmark, &QWidget::customContextMenuRequested, this, [this](const QPoint& Pos) {
        if (Editing())
            return;
        UpdateActions();
        pmenuBookmark->popup(vtBookmark->viewport()->mapToGlobal(Pos));
    });
    connect(vtBookmark, &QAbstractItemView::clicked, this, [this](const QModelIndex& I) { RowActivated(I, false); });
    connect(vtBookmark, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex& I) { RowActivated(I, true); });
    // Only the user's expanding and collapsing is stored: a row the editor shows (an undone
    // change, a row the link bar acts on) opens its folders for the view alone.
    vtBookmark->OnExpanded = [this](TVirtualStringTree*, PVirtualNode Node) {
        if (FShowingRow)
            return;
        if (auto* F = dynamic_cast<TBookmarkFolderNode*>(static_cast<TBaseBookmarkNode*>(Node)))
            F->Expanded = true;
    };
    vtBookmark->OnCollapsed = [this](TVirtualStringTree*, PVirtualNode Node) {
        if (FShowingRow)
            return;
        if (auto* F = dynamic_cast<TBookmarkFolderNode*>(static_cast<TBaseBookmarkNode*>(Node)))
            F->Expanded = false;
    };
    BindModelEvents();
}

void TformBookmarkEdit::BindModelEvents()
{
    TVirtualTreeModel* M = vtBookmark->Model();
    M->OnGetText = [this](TVirtualTreeModel*, PVirtualNode Node, int Column, TVSTTextType, QString& Text) {
        Text = CellText(static_cast<TBaseBookmarkNode*>(Node), Column);
    };
    M->OnGetHint = [this](TVirtualTreeModel*, PVirtualNode Node, int, QString& Hint) {
        Hint = HintText(static_cast<TBaseBookmarkNode*>(Node));
    };
    M->OnGetImageIndex = [this](TVirtualTreeModel*, PVirtualNode Node, TVTImageKind, int Column, bool&, int& Image) {
        if (Column > 0)
            return;
        auto* N = static_cast<TBaseBookmarkNode*>(Node);
        const QModelIndex I = vtBookmark->Model()->IndexOf(Node);
        Image = ImageIndex(N, I.isValid() && vtBookmark->isExpanded(I));
    };
    M->OnEditing = [](TVirtualTreeModel*, PVirtualNode Node, int Column, bool& Allowed) {
        auto* N = static_cast<TBaseBookmarkNode*>(Node);
        const bool Item = dynamic_cast<TBookmarkItemNode*>(N) || dynamic_cast<TBookmarkAliasNode*>(N);
        Allowed = (Item && Column <= 1) || (dynamic_cast<TBookmarkFolderNode*>(N) && Column <= 0);
    };
    M->OnNewText = [this](TVirtualTreeModel*, PVirtualNode Node, int Column, const QString& Text) {
        GuardedCall([&] { NewText(static_cast<TBaseBookmarkNode*>(Node), Column, Text); });
    };
    M->OnDragAllowed = [](TVirtualTreeModel*, PVirtualNode, bool& Allowed) { Allowed = true; };
    M->OnCreateDataObject = [this](TVirtualTreeModel*, const std::vector<PVirtualNode>&) -> QMimeData* {
        return CreateData(TopMostNodes(SelectedNodes()));
    };
    vtBookmark->OnPaintText = [](TVirtualStringTree*, QStyleOptionViewItem& Option, PVirtualNode Node, int, TVSTTextType, bool) {
        if (dynamic_cast<TBookmarkAliasNode*>(static_cast<TBaseBookmarkNode*>(Node)))
            Option.font.setItalic(true);
    };
    vtBookmark->OnBeforeCellPaint = [](TVirtualStringTree*, QPainter* Canvas, PVirtualNode Node, int Column,
                                       const QRect& CellRect, const QRect& TextRect, int Level) {
        auto* N = static_cast<TBaseBookmarkNode*>(Node);
        if (Column > 0 || N->BgColor == clWindowColor)
            return;
        const bool Item = dynamic_cast<TBookmarkItemNode*>(N);
        const bool Folder = dynamic_cast<TBookmarkFolderNode*>(N) && Level > 0;
        if (!Item && !Folder)
            return;
        Canvas->fillRect(QRect(TextRect.left(), CellRect.top(), CellRect.right() - TextRect.left() + 1, CellRect.height()),
                         ColorToQColor(N->BgColor));
    };
}

// ---------------------------------------------------------------------------------------------
// Binding

void TformBookmarkEdit::ShowEditor(TTBBookmarkMenu* Menu)
{
    ClearMarks();
    FDraggedItem = nullptr;
    FManager.reset();
    FMenu = Menu;
    FTree = Menu ? Menu->GetTree() : nullptr;
    FRoot = FTree ? FTree->GetRootNode() : nullptr;
    FSortColumn = -1;
    FSortDescending = false;
    FDirty = false;
    FUnreadableTold = false;
    FLeftSpecial = 0;
    if (FHost) {
        std::vector<QPixmap> Images = FHost->BookmarkImages();
        FImageCount = int(Images.size());
        vtBookmark->Model()->SetImages(std::move(Images));
    }
    vtBookmark->Model()->SetSource(FTree ? static_cast<IVirtualTreeSource*>(this) : nullptr);
    RebuildView();
    // A query that stands in place of the tree is run again on this one.
    if (QueryShown())
        RunQuery();
    if (FTree) {
        FManager = std::make_unique<TTreeOperationManager>(this, FTree);
        FManager->OnChange = [this](TTreeOperationManager*) { UpdateActions(); };
        FManager->OnOperation = [this](TTreeOperationManager*, TTreeOperation* Op, bool IsUndo) { OperationDone(Op, IsUndo); };
    }
    UpdateActions();
    show();
}

void TformBookmarkEdit::Unbind()
{
    // Title requests stop, and are waited for, before the bookmarks they rename go.
    FTitles.reset();
    ClearMarks();
    FDraggedItem = nullptr;
    // The held nodes of the history go while their tree still exists.
    FManager.reset();
    if (vtBookmark)
        vtBookmark->Model()->SetSource(nullptr);
    // The query's rows name nodes of the tree.
    if (vtBookmarkQuery)
        vtBookmarkQuery->clear();
    FMenu = nullptr;
    FTree = nullptr;
    FRoot = nullptr;
}

void TformBookmarkEdit::OperationDone(TTreeOperation* Op, bool IsUndo)
{
    auto* Move = dynamic_cast<TTreeOperation_Move*>(Op);
    const uint8_t Left = std::exchange(FLeftSpecial, 0);
    if (FRoot) {
        FRoot->ApplyOperation(Op->GetKind(), Op->GetNodes(), IsUndo, Move ? uint8_t(Move->MoveFlags) : 0);
        // Nodes that left the tree (a delete, an undone add) no longer lie in a folder: the
        // folders they left tell whether the menu or the link bar changed.
        for (const int Kind : {0, 2})
            if ((Left & (1u << Kind)) && FRoot->OnSpecialFolderModified)
                FRoot->OnSpecialFolderModified(FRoot, uint8_t(Kind));
    }
    vtBookmark->viewport()->update();
    // The query's rows name nodes: after any change they are looked up again.
    if (QueryShown())
        RunQuery();
}

void TformBookmarkEdit::RebuildView()
{
    vtBookmark->Model()->Reset();
    if (FTree)
        ExpandStored(QModelIndex());
}

void TformBookmarkEdit::ExpandStored(const QModelIndex& Parent)
{
    TVirtualTreeModel* M = vtBookmark->Model();
    const int Rows = M->rowCount(Parent);
    for (int R = 0; R < Rows; ++R) {
        const QModelIndex I = M->index(R, 0, Parent);
        auto* F = dynamic_cast<TBookmarkFolderNode*>(NodeAt(I));
        if (F && F->Expanded && F->ChildCount() > 0) {
            vtBookmark->setExpanded(I, true);
            ExpandStored(I);
        }
    }
}

PVirtualNode TformBookmarkEdit::RootNode() const
{
    return FTree ? FTree->Root() : nullptr;
}

int TformBookmarkEdit::NodeChildCount(PVirtualNode Node) const
{
    return static_cast<TCustomNode*>(Node)->ChildCount();
}

PVirtualNode TformBookmarkEdit::NodeChild(PVirtualNode Node, int Index) const
{
    return static_cast<TCustomNode*>(Node)->Children(Index);
}

// ---------------------------------------------------------------------------------------------
// The view follows the operations

void TformBookmarkEdit::BeginViewUpdate()
{
    ++FUpdateDepth;
}

void TformBookmarkEdit::EndViewUpdate()
{
    if (FUpdateDepth > 0)
        --FUpdateDepth;
}

void TformBookmarkEdit::NodeInserted(TCustomNode* Node)
{
    ClearMarks();
    TCustomNode* Parent = Node->Parent();
    vtBookmark->Model()->ChildInserted(Parent, Node, Parent->ChildList()->IndexOfNode(Node));
    // A folder that comes back opens as it was stored.
    auto* F = dynamic_cast<TBookmarkFolderNode*>(Node);
    if (const QModelIndex I = vtBookmark->Model()->IndexOf(Node); F && F->Expanded && F->ChildCount() > 0 && I.isValid()) {
        vtBookmark->setExpanded(I, true);
        ExpandStored(I);
    }
}

void TformBookmarkEdit::NodeRemoved(TCustomNode* Parent, TCustomNode* Node)
{
    // Marks and a drag may name what just left the tree.
    ClearMarks();
    // Whether it left the menu folder or the link-bar folder (the root when none is set).
    for (const int Kind : {0, 2}) {
        const TCustomNode* Folder = FRoot ? FRoot->ShownFolder(Kind) : nullptr;
        for (const TCustomNode* P = Parent; P && Folder; P = P->Parent())
            if (P == Folder)
                FLeftSpecial |= uint8_t(1u << Kind);
    }
    if (FDraggedItem)
        for (const TCustomNode* N = FDraggedItem; N; N = N->Parent())
            if (N == Node) {
                FDraggedItem = nullptr;
                break;
            }
    vtBookmark->Model()->ChildRemoved(Parent, Node);
}

void TformBookmarkEdit::NodeChanged(TCustomNode* Node)
{
    vtBookmark->Model()->NodeChanged(Node);
    // Aliases show their bookmark's values.
    vtBookmark->viewport()->update();
}

void TformBookmarkEdit::ClearSelection()
{
    vtBookmark->selectionModel()->clearSelection();
}

void TformBookmarkEdit::SelectNode(TCustomNode* Node)
{
    vtBookmark->SetSelectedNode(Node, true);
}

void TformBookmarkEdit::FocusNode(TCustomNode* Node)
{
    const QModelIndex I = Node ? vtBookmark->Model()->IndexOf(Node) : QModelIndex();
    FocusRow(I);
}

void TformBookmarkEdit::FocusRow(const QModelIndex& Row)
{
    // Making a row current scrolls to it as well, which opens its folders.
    const QScopedValueRollback<bool> Showing(FShowingRow, true);
    vtBookmark->selectionModel()->setCurrentIndex(Row, QItemSelectionModel::NoUpdate);
    if (Row.isValid())
        vtBookmark->scrollTo(Row);
}

// ---------------------------------------------------------------------------------------------
// Rows and cells

TBaseBookmarkNode* TformBookmarkEdit::NodeAt(const QModelIndex& Index) const
{
    return static_cast<TBaseBookmarkNode*>(vtBookmark->Model()->NodeOf(Index));
}

TBaseBookmarkNode* TformBookmarkEdit::FocusedNode() const
{
    const QModelIndex I = vtBookmark->currentIndex();
    return I.isValid() ? NodeAt(I.siblingAtColumn(0)) : nullptr;
}

QModelIndex TformBookmarkEdit::RowOf(TCustomNode* Node) const
{
    if (!Node || !FTree || Node->Tree() != FTree)
        return QModelIndex();
    std::vector<TCustomNode*> Folders;
    for (TCustomNode* P = Node->Parent(); P && P != FTree->Root(); P = P->Parent())
        Folders.push_back(P);
    // Asking a row for its children makes their rows.
    TVirtualTreeModel* M = vtBookmark->Model();
    (void)M->rowCount(QModelIndex());
    for (auto It = Folders.rbegin(); It != Folders.rend(); ++It)
        (void)M->rowCount(M->IndexOf(*It));
    return M->IndexOf(Node);
}

TCustomNodeArray TformBookmarkEdit::SelectedNodes() const
{
    // While the query list stands in place of the tree, its rows are the selection.
    if (QueryShown()) {
        TCustomNodeArray Nodes;
        for (QTreeWidgetItem* Row : vtBookmarkQuery->selectedItems())
            if (auto* N = static_cast<TCustomNode*>(Row->data(0, Qt::UserRole).value<void*>()))
                Nodes.push_back(N);
        return Nodes;
    }
    QModelIndexList Rows = vtBookmark->selectionModel()->selectedRows(0);
    // View order: by the rows' places on the screen from the top.
    std::sort(Rows.begin(), Rows.end(), [this](const QModelIndex& A, const QModelIndex& B) {
        return CompareTreeOrder(FTree, NodeAt(A), NodeAt(B)) < 0;
    });
    TCustomNodeArray Nodes;
    for (const QModelIndex& I : Rows)
        if (TBaseBookmarkNode* N = NodeAt(I))
            Nodes.push_back(N);
    return Nodes;
}

QString TformBookmarkEdit::CellText(TBaseBookmarkNode* Node, int Column) const
{
    if (!Node)
        return QString();
    const bool Separator = dynamic_cast<TBookmarkSeparatorNode*>(Node);
    switch (Column) {
    case -1:
    case 0:
        return Separator ? QString() : Node->GetCaption();
    case 4:
        return !Separator && Node->Added > 0 ? DateTimeToISOText(1, Node->Added) : QString();
    case 6:
        return Separator ? QString() : Node->Desc.section(QLatin1Char('\r'), 0, 0).section(QLatin1Char('\n'), 0, 0);
    default:
        break;
    }
    TBookmarkItemNode* Item = GetBookmarkItemNode(Node);
    if (!Item)
        return QString();
    switch (Column) {
    case 1:
        return Item->Href;
    case 2:
        return FRoot && FRoot->KeywordTree() ? FRoot->KeywordTree()->GetKeywordsText(Item->Keywords) : QString();
    case 3:
        return Item->Visited > 0 ? FormatVisitAge(Item->Visited) : QString();
    case 5:
        return QString::number(Item->VisitCount);
    default:
        return QString();
    }
}

QString TformBookmarkEdit::HintText(TBaseBookmarkNode* Node) const
{
    auto* Item = dynamic_cast<TBookmarkItemNode*>(Node);
    if (!Item)
        return QString();
    QString S = CutHint(Item->GetCaption()) + QLatin1Char('\n');
    S += QStringLiteral("場所=") + CutHint(Item->Href) + QLatin1Char('\n');
    S += QStringLiteral("訪問回数=") + QString::number(Item->VisitCount) + QLatin1Char('\n');
    if (const QString Age = Item->Visited > 0 ? FormatVisitAge(Item->Visited) : QString(); !Age.isEmpty())
        S += QStringLiteral("最終訪問日=") + Age + QLatin1Char('\n');
    if (!Item->Desc.isEmpty()) {
        S += QLatin1Char('\n');
        for (const QString& Line : Item->Desc.split(QRegularExpression(QStringLiteral("\r\n|\r|\n"))))
            S += CutHint(Line) + QLatin1Char('\n');
    }
    return TrimBlanks(S);
}

int TformBookmarkEdit::ImageIndex(TBaseBookmarkNode* Node, bool Expanded) const
{
    int Image = Node->GetImageIndex(0);
    if (auto* F = dynamic_cast<TBookmarkFolderNode*>(Node); F && FRoot) {
        if (Expanded)
            Image += 12;
        if (FRoot->GetSpecialFolder(0) == F && F != FRoot)
            Image += 4;
        if (FRoot->GetSpecialFolder(1) == F && F != FRoot)
            Image += 2;
        if (FRoot->GetSpecialFolder(2) == F && F != FRoot)
            Image += 1;
        // A strip without the open-folder images shows the closed ones.
        if (Image >= FImageCount && Image >= 12)
            Image -= 12;
    }
    return Image;
}

QString TformBookmarkEdit::FormatVisitAge(TDateTime Time)
{
    return FormatVisitAge(Time, Now());
}

QString TformBookmarkEdit::FormatVisitAge(TDateTime Time, TDateTime At)
{
    if (Time == 0)
        return QString();
    const TDateTime Span = At - Time;
    const int Class = ClassifyTimeSpan(Span);
    const double Fraction = Span - std::floor(Span);
    const int64_t Seconds = std::llround(Fraction * 86400.0) % 86400;
    const int H = int(Seconds / 3600), M = int(Seconds % 3600 / 60), S = int(Seconds % 60);
    const auto N = [](int64_t V) { return QString::number(V); };
    QString Text;
    switch (Class) {
    case 0:
        Text = N(S) + QStringLiteral("秒");
        break;
    case 1:
        Text = N(M) + QStringLiteral("分 ") + N(S) + QStringLiteral("秒");
        break;
    case 2:
        Text = N(int64_t(std::floor(Span * 1440.0 + 1e-9))) + QStringLiteral("分");
        break;
    case 3:
        Text = N(H) + QStringLiteral("時間 ") + N(M) + QStringLiteral("分");
        break;
    case 4:
        Text = N(24 + int64_t(std::floor(Fraction * 24.0 + 1e-9))) + QStringLiteral("時間");
        break;
    case 5:
        Text = N(int64_t(std::floor(Span))) + QStringLiteral("日+") + N(H) + QStringLiteral("時間");
        break;
    case 6:
        Text = N(int64_t(std::floor(Span))) + QStringLiteral("日");
        break;
    default:
        return DateTimeToISOText(1, Time);
    }
    return Text + QStringLiteral("前");
}

// ---------------------------------------------------------------------------------------------
// Opening rows

void TformBookmarkEdit::UpdateOpenOnClick()
{
    FSingleClick = !FSingleClick;
}

void TformBookmarkEdit::RowActivated(const QModelIndex& Index, bool DoubleClick)
{
    if (DoubleClick == FSingleClick || !Index.isValid())
        return;
    const QModelIndexList Selected = vtBookmark->selectionModel()->selectedRows(0);
    TBaseBookmarkNode* N = NodeAt(Index.siblingAtColumn(0));
    if (Selected.isEmpty() || NodeAt(Selected.front()) != N || !GetBookmarkItemNode(N))
        return;
    GuardedCall([this] { OpenSelected(); });
}

// ---------------------------------------------------------------------------------------------
// Files

bool TformBookmarkEdit::IsModified() const
{
    return FDirty || (FManager && FManager->GetModified());
}

void TformBookmarkEdit::MarkSaved(bool)
{
    FDirty = false;
    if (FManager)
        FManager->MarkSaved();
}

bool TformBookmarkEdit::SaveBookmarks(bool SaveAs)
{
    if (!FTree)
        return true;
    if (!FHost)
        return false;
    // A file that could not be read at start is never written over. The first save of the
    // session says so and offers another file; later ones only fail (the close asks again).
    if (!SaveAs && FHost->BookmarkFileUnreadable()) {
        if (FUnreadableTold) {
            FHost->ShowStatusMessage(QStringLiteral("ブックマークを保存できませんでした"), 3000);
            return false;
        }
        FUnreadableTold = true;
        if (!AskSaveElsewhere(FFileName))
            return false;
        SaveAs = true;
    }
    QString Error;
    if (SaveAs) {
        // The editor may go while the file dialog waits: the dialog goes with it and the name
        // is empty.
        const QString Name = AskXBELSaveFileName(this, QFileInfo(FFileName).absolutePath());
        if (Name.isEmpty())
            return false;
        // The new name is the file from now on: later saves write it.
        if (!FHost->SaveBookmarkFileAs(Name, Error)) {
            // The box is the editor's child and may go with it; nothing of the editor is used
            // after it.
            auto* Box = new QMessageBox(QMessageBox::Warning, QStringLiteral("ブックマーク"),
                                        QStringLiteral("ブックマークファイル %1 を保存できませんでした。\n%2").arg(Name, Error),
                                        QMessageBox::Ok, this);
            Box->setAttribute(Qt::WA_DeleteOnClose);
            Box->setTextFormat(Qt::PlainText);
            Box->exec();
            return false;
        }
        FFileName = Name;
    } else if (!FHost->SaveBookmarkFile(Error)) {
        FHost->ShowStatusMessage(Error, 3000);
        TellSaveFailure(Error);
        return false;
    }
    FSaveFailureTold.clear();
    MarkSaved(true);
    FHost->ShowStatusMessage(QStringLiteral("ブックマークを保存しました"), 3000);
    return true;
}

void TformBookmarkEdit::TellSaveFailure(const QString& Error)
{
    // The timer tries again every ten seconds: a box each time would be in the way, so each
    // kind of failure (its text names the file and the reason) is told once, without waiting.
    if (Error == FSaveFailureTold)
        return;
    FSaveFailureTold = Error;
    // One box at a time: a later failure takes the place of one still shown.
    for (QMessageBox* Shown : findChildren<QMessageBox*>(QStringLiteral("SaveFailureBox"), Qt::FindDirectChildrenOnly))
        Shown->close();
    // A file that cannot be written is tried again by every save; one another program changed is
    // not written over by any, until the user chooses which bookmarks stay.
    const QString Next = FHost && FHost->BookmarkFileChangedOutside()
                             ? QStringLiteral("他のプログラムの内容を上書きしないよう、このファイルへの保存は止めています。"
                                              "ファイルがまた変更されたときと終了するときに、どちらを残すかをたずねます。"
                                              "別の名前で保存することもできます。")
                             : QStringLiteral("書き込めるようになるまで保存を続けて試みます。別の名前で保存することもできます。");
    auto* Box = new QMessageBox(QMessageBox::Warning, QStringLiteral("ブックマーク"),
                                QStringLiteral("ブックマークを保存できませんでした。このセッションの変更はまだ保存されていません。\n\n%1\n\n%2")
                                    .arg(Error, Next),
                                QMessageBox::Ok, this);
    Box->setObjectName(QStringLiteral("SaveFailureBox"));
    Box->setTextFormat(Qt::PlainText);
    Box->setAttribute(Qt::WA_DeleteOnClose);
    Box->setModal(false);
    Box->show();
}

bool TformBookmarkEdit::AskSaveElsewhere(const QString& FileName)
{
    // The box is the editor's child: an editor that goes while it waits takes it along, and
    // the answer is No.
    const QPointer<TformBookmarkEdit> Self(this);
    auto* Box = new QMessageBox(QMessageBox::Warning, QStringLiteral("ブックマーク"), UnreadableFileText(FileName),
                                QMessageBox::Yes | QMessageBox::No, this);
    Box->setAttribute(Qt::WA_DeleteOnClose);
    Box->setTextFormat(Qt::PlainText);
    Box->setDefaultButton(QMessageBox::Yes);
    return Box->exec() == QMessageBox::Yes && Self;
}

QString TformBookmarkEdit::UnreadableFileText(const QString& FileName)
{
    return QStringLiteral("ブックマークファイル %1 は起動時に読み込めなかったため、このセッションのブックマークはそこに保存できません"
                          "（ファイルはそのまま残してあります）。\n\n別のファイルに保存しますか？")
        .arg(FileName);
}

void TformBookmarkEdit::LoadFromFile()
{
    if (!FHost)
        return;
    // The edits of the current file are written before another one is chosen; when the file
    // cannot be written the user may leave them and open another one all the same. One that
    // could not be read at start is never written: the host's switch offers another file for
    // the session's bookmarks.
    // Each dialog below runs an event loop of its own, in which the editor may go: its dialogs
    // are its children and go with it, and the command ends.
    const QPointer<TformBookmarkEdit> Self(this);
    bool DropUnsaved = false;
    if (!FHost->BookmarkFileUnreadable() && (IsModified() || FHost->WindowBookmarksModified())) {
        QString Error;
        if (FHost->SaveBookmarkFile(Error)) {
            FSaveFailureTold.clear();
            MarkSaved(true);
        } else {
            // A file that cannot be written does not hold the editor to it: the user may leave
            // the unsaved changes and open another file.
            auto* Box = new QMessageBox(QMessageBox::Warning, QStringLiteral("ブックマークファイルを開く"),
                                        QStringLiteral("ブックマークを保存できませんでした。\n%1\n\n変更を保存せずに別のファイルを開きますか？").arg(Error),
                                        QMessageBox::Yes | QMessageBox::No, this);
            Box->setAttribute(Qt::WA_DeleteOnClose);
            Box->setTextFormat(Qt::PlainText);
            Box->setDefaultButton(QMessageBox::No);
            if (Box->exec() != QMessageBox::Yes || !Self)
                return;
            DropUnsaved = true;
        }
    }
    TRuvOpenDialog OpenDialog(this);
    OpenDialog.Filter = QStringLiteral("XML Bookmark Exchange Language(*.xml)|*.xml|Netscape Bookmark Format(*.htm)|*.htm");
    if (!FFileName.isEmpty())
        OpenDialog.InitialDir = QFileInfo(FFileName).absolutePath();
    if (!OpenDialog.Execute() || !Self || OpenDialog.FileName.isEmpty())
        return;
    // The editor reads XBEL (and the own binary form); other formats are Trasklet's to convert.
    if (IsNetscapeBookmarkFile(OpenDialog.FileName)) {
        auto* Box = new QMessageBox(QMessageBox::Information, QStringLiteral("ブックマークファイルを開く"),
                                    QStringLiteral("%1 は XBEL ファイルではありません（Netscape 形式のブックマークファイルです）。\n"
                                                   "Trasklet で XBEL に変換してから開いてください。ファイルは変更していません。")
                                        .arg(OpenDialog.FileName),
                                    QMessageBox::Ok, this);
        Box->setAttribute(Qt::WA_DeleteOnClose);
        Box->setTextFormat(Qt::PlainText);
        // Nothing of the editor is used after the box: it may have gone meanwhile.
        Box->exec();
        return;
    }
    // The changes the user chose to leave go only once another file is chosen.
    if (DropUnsaved) {
        MarkSaved(true);
        FHost->DropWindowBookmarkChanges();
    }
    // The window loads the file and binds this editor to its tree again.
    FHost->LoadBookmarkFile(OpenDialog.FileName);
}

QString AskXBELSaveFileName(QWidget* Parent, const QString& Dir)
{
    // The dialog is the parent's child: a parent deleted while it waits takes it along, so it
    // lives on the heap and the answer is no name when it has gone.
    const QPointer<QFileDialog> Dialog = new QFileDialog(Parent, QString(), Dir, QStringLiteral("XML Bookmark Exchange Language (*.xml)"));
    Dialog->setAcceptMode(QFileDialog::AcceptSave);
    // Added before the dialog asks whether to replace an existing file, so it asks about the
    // file that is written.
    Dialog->setDefaultSuffix(QStringLiteral("xml"));
    const int Result = Dialog->exec();
    if (!Dialog)
        return QString();
    const std::unique_ptr<QFileDialog> Owned(Dialog.data());
    if (Result != QDialog::Accepted || Dialog->selectedFiles().isEmpty())
        return QString();
    QString Name = Dialog->selectedFiles().constFirst();
    if (QFileInfo(Name).suffix().toLower() != QLatin1String("xml"))
        Name += QStringLiteral(".xml");
    return Name;
}

bool IsNetscapeBookmarkFile(const QString& FileName)
{
    const QString Suffix = QFileInfo(FileName).suffix().toLower();
    if (Suffix == QLatin1String("htm") || Suffix == QLatin1String("html"))
        return true;
    QFile F(FileName);
    if (!F.open(QIODevice::ReadOnly))
        return false;
    // The format's first line names it; a byte-order mark or blanks may come first.
    return F.read(1024).toUpper().contains("NETSCAPE-BOOKMARK-FILE");
}

// ---------------------------------------------------------------------------------------------
// Entry points of the window

void TformBookmarkEdit::AddBookmark(const QString& Caption, const QString& URL)
{
    if (!FManager)
        return;
    auto Op = std::make_unique<TBookmarkOperation_Add>(FManager.get());
    TBookmarkItemNode* Node = Op->AddToFolder(FRoot->GetSpecialFolder(1));
    if (!Node)
        return;
    Node->SetCaption(Caption);
    Node->Href = URL;
    NodeChanged(Node);
    Op.release()->Commit();
}

void TformBookmarkEdit::EditBookmarkProperties(TBaseBookmarkNode* Node)
{
    TBaseBookmarkNode* Target = TBookmarkOperation_Edit::EditTarget(Node);
    if (!FManager || !Target)
        return;
    // A title fetched while the dialog is open waits for it: the dialog's own undo entry holds
    // the node as it was before, and a Cancel puts that back.
    const QString Caption = Target->GetCaption();
    FHeldTitle.reset();
    QScopedValueRollback<TBaseBookmarkNode*> Open(FDialogNode, Target);
    auto Op = std::make_unique<TBookmarkOperation_Edit>(FManager.get());
    if (Op->ExecuteDialog(Target, [this](TBaseBookmarkNode* N) {
            return ShowBookmarkItemDialog ? ShowBookmarkItemDialog(this, FTree, N) : false;
        }))
        (void)Op.release();
    FDialogNode = nullptr;
    const std::optional<QString> Title = std::exchange(FHeldTitle, std::nullopt);
    // The user's own name given in the dialog stands; otherwise the title becomes the caption,
    // undone on its own. The dialog may have run while the file was read again: the bookmark
    // is looked up in the tree before it is touched.
    if (!Title || !FTree)
        return;
    bool InTree = false;
    for (TBaseBookmarkNode* N = FTree->GetFirstNode(); N && !InTree; N = FTree->GetNextNode(N))
        InTree = N == Target;
    if (InTree && Target->GetCaption() == Caption && Caption != *Title)
        GuardedCall([&] { RenameBookmark(Target, *Title); });
}

void TformBookmarkEdit::RenameBookmark(TBaseBookmarkNode* Node, const QString& Caption)
{
    Node = TBookmarkOperation_Edit::EditTarget(Node);
    if (!FManager || !Node)
        return;
    (new TBookmarkOperation_Edit(FManager.get()))->RecordAndPush(Node);
    Node->SetCaption(Caption);
    FTree->Changed(Node, ckNone);
    NodeChanged(Node);
}

void TformBookmarkEdit::NewText(TBaseBookmarkNode* Node, int Column, const QString& Text)
{
    TBaseBookmarkNode* Target = TBookmarkOperation_Edit::EditTarget(Node);
    if (!FManager || !Target || Column > 1)
        return;
    auto* Item = dynamic_cast<TBookmarkItemNode*>(Target);
    if (Column == 1 && !Item)
        return;
    // The edit starts with the shown text, which is the stored one undecoded: an edit that
    // leaves it as it was changes nothing (decoding it would turn "&amp;" into "&").
    if (Text == CellText(Node, Column < 0 ? 0 : Column))
        return;
    const QString Value = DecodeHTMLEntities(Text);
    if ((Column == 1 ? Item->Href : Target->GetCaption()) == Value)
        return;
    (new TBookmarkOperation_Edit(FManager.get()))->RecordAndPush(Target);
    if (Column == 1)
        Item->Href = Value;
    else
        Target->SetCaption(Value);
    FTree->Changed(Target, ckNone);
    NodeChanged(Target);
}
