/*
 * Builds, fills and stores the options dialog's list editors: the security-group grid, the two
 * lists of ignored entries, the form data table, the user-agent combo box and six mouse-command
 * combo boxes. BuildPage creates a page's widgets on the first request and Load keeps a pointer to
 * the options; whichever comes second fills the editors through FillPage. Edits in the grid and
 * lists go straight into the options, and adding, deleting or moving an entry refills the view,
 * which keeps view rows equal to list indices. FFilling mutes the change handlers during a refill.
 * User agents and mouse commands wait in their combo boxes until Store.
 */
#include "browser/dialogs/SetupOptionLists.h"

#include "RUV/RuvDateTime.h"
#include "RUV/RuvImages.h"
#include "platform/AppException.h"
#include "platform/ImageList.h"
#include "settings/SideFiles.h"
#include "settings/WendlarixOptions.h"

#include <QAction>
#include <QComboBox>
#include <QDropEvent>
#include <QFileInfo>
#include <QIcon>
#include <QPixmap>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

const char16_t* const SwitchHints[BrowserSecurityCount] = {
    u"スクリプトの実行",   u"JAVA の実行",    u"ActiveX の実行", u"ActiveX のダウンロード",
    u"画像のダウンロード", u"サウンドの再生", u"ビデオの再生",
};
// One heading letter per switch, in the order of SwitchHints: the S at index 0 heads column 1 and
// the V at index 6 heads column 7. Another order here would put the letters over the wrong bits.
const char16_t SwitchLetters[] = u"SJXDIMV";

// Ties one combo box to one mouse action. Name becomes the box's object name, Label the caption
// beside it, and Action is the key under which the binding is read and written.
struct TMouseList {
    const char* Name;
    const char16_t* Label;
    TBrowserMouseAction Action;
};
const TMouseList MouseListTable[6] = {
    {"editMouseLeftDblClick", u"左ダブルクリック(&L):", maLeftDblClick},
    {"editMouseRightDblClick", u"右ダブルクリック(&):", maRightDblClick},
    {"editMouseLRClickClick", u"右押し左クリック(&C)", maRightWithLeftClick},
    {"editMouseWheelClick", u"ホイールクリック(&W)", maWheelClick},
    {"editMouse4thButtonClick", u"第４ボタン(&4):", ma4thClick},
    {"editMouse5thButtonClick", u"第５ボタン(&5):", ma5thClick},
};

// The page must already have a QVBoxLayout: the cast does not check the type, and the callers use
// the result without testing it.
QVBoxLayout* PageLayout(QWidget* Page)
{
    return static_cast<QVBoxLayout*>(Page->layout());
}

// Parent owns the new button through Qt's parent-child tree, so the callers need the pointer just
// to place and connect it.
QPushButton* Button(QWidget* Parent, const char* Name, const QString& Caption)
{
    auto* B = new QPushButton(Caption, Parent);
    B->setObjectName(QString::fromLatin1(Name));
    return B;
}

}  // namespace

// Both indices count in the list as it stands before the move. The record is taken out and put
// back as the same object, so pointers to it survive; the drop handler of the grid relies on this
// to find it again.
void MoveSecurityGroup(TBrowserSecuritiesList& List, int From, int Target, bool Below)
{
    const int Count = List.Count();
    if (From == Target || From < 0 || From >= Count || Target < 0 || Target >= Count)
        return;
    std::unique_ptr<TBrowserSecuritiesRec> Rec = List.Extract(From);
    // Taking From out moves the later entries down by one index. Moving 1 to 3: the target now
    // stands at 2, so At is 2 for above it and 3 for below. Moving 3 to 1: the target has not
    // shifted, so At is 1 for above and 2 for below.
    int At = From < Target ? Target - 1 : Target;
    if (Below)
        ++At;
    List.Insert(At, std::move(Rec));
}

// These are object names of QActions, not captions. LoadMouseLists passes them to FindAction and
// looks for the bound action's objectName among them, so a name spelled differently from its
// action would be listed by its raw name and never be recognised as bound.
const std::vector<QString>& MouseCommandNames()
{
    static const std::vector<QString> Names = {
        QStringLiteral("actionBrowserBack"),
        QStringLiteral("actionBrowserForward"),
        QStringLiteral("actionBrowserTabClose"),
        QStringLiteral("actionBrowserTabClose2"),
        QStringLiteral("actionBrowserTabCloseAll"),
        QStringLiteral("actionBrowserTabCloseRight"),
        QStringLiteral("actionBrowserTabCloseRead"),
        QStringLiteral("actionBrowserTabCloseLeft"),
        QStringLiteral("actionBrowserTabNext"),
        QStringLiteral("actionBrowserTabPrev"),
        QStringLiteral("actionBrowserTabCloseDeactiveAll"),
        QStringLiteral("actionOpenNewBrowser"),
        QStringLiteral("actionBrowserClimbDir"),
        QStringLiteral("actionBrowserStop"),
        QStringLiteral("actionBrowserStopAll"),
        QStringLiteral("actionBrowserRefresh"),
        QStringLiteral("actionBrowserRefreshAll"),
        QStringLiteral("actionBrowserNavigateLock"),
        QStringLiteral("actionMaximize"),
        QStringLiteral("actionBrowserImportLink"),
        QStringLiteral("actionGroupBrowserAddBookmark"),
    };
    return Names;
}

// Cuts at the half-width parenthesis that opens a menu mnemonic; a full-width one does not match.
// A caption without any is returned whole.
QString MouseCommandCaption(const QString& Caption)
{
    const int Cut = Caption.indexOf(u'(');
    return Cut < 0 ? Caption : Caption.left(Cut);
}

// ---- the security-group grid

TSecurityGroupView::TSecurityGroupView(QWidget* Parent) : QTableWidget(Parent)
{
    setObjectName(QStringLiteral("vtSecurityGroups"));
    // Column 0 holds the title, 1 to 7 the switches and 8 the hint. The count has to be set before
    // the labels, since Qt applies labels just to columns that exist.
    setColumnCount(9);
    QStringList Headers{QStringLiteral("グループ名")};
    for (int I = 0; I < BrowserSecurityCount; ++I)
        Headers << QString(QChar(SwitchLetters[I]));
    Headers << QStringLiteral("ヒント");
    setHorizontalHeaderLabels(Headers);
    // The header items exist from setHorizontalHeaderLabels on; before that call
    // horizontalHeaderItem would return null here.
    for (int I = 0; I < BrowserSecurityCount; ++I)
        horizontalHeaderItem(I + 1)->setToolTip(QString::fromUtf16(SwitchHints[I]));
    setColumnWidth(0, 160);
    for (int I = 1; I <= 7; ++I)
        setColumnWidth(I, 24);
    setColumnWidth(8, 300);
    verticalHeader()->hide();
    setShowGrid(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    // Double-click is left out of the edit triggers because a double click on columns 1 to 7
    // toggles a switch.
    setEditTriggers(QAbstractItemView::EditKeyPressed | QAbstractItemView::SelectedClicked);
    setDragEnabled(true);
    setAcceptDrops(true);
    setDragDropMode(QAbstractItemView::InternalMove);
    setDropIndicatorShown(true);
    // Parent is a page inside the dialog, so window() gives the dialog and its parentWidget() the
    // window that owns it. This works only if the page is already placed in the dialog when the
    // grid is built; otherwise the search for the owner's strip finds nothing and the file is
    // tried.
    const QWidget* Dialog = Parent ? Parent->window() : nullptr;
    const QWidget* Owner = Dialog ? Dialog->parentWidget() : nullptr;
    if (const auto* Strip = Owner ? Owner->findChild<TImageList*>(QStringLiteral("imgsStatusBar")) : nullptr;
        Strip && Strip->Count() > BrowserSecurityCount) {
        SetHeaderImages(*Strip);
    } else if (const QString Shipped = DefaultFilesDir() + QStringLiteral("StatusBar.bmp"); QFileInfo(Shipped).isFile()) {
        // A local list is enough, because SetHeaderImages makes a separate pixmap of each picture.
        // If loading leaves too few pictures in it, the count test there keeps the letters.
        TImageList Own(16, 16);
        GuardedCall([&] { LoadImageStrip(Own, Shipped, clNone); });
        SetHeaderImages(Own);
    }
}

void TSecurityGroupView::SetHeaderImages(const TImageList& Images)
{
    // Picture 0 is skipped, so seven switches need pictures 1 to 7 and therefore a list of at
    // least eight.
    if (Images.Count() <= BrowserSecurityCount)
        return;
    for (int I = 0; I < BrowserSecurityCount; ++I) {
        QTableWidgetItem* Head = horizontalHeaderItem(I + 1);
        Head->setIcon(QIcon(QPixmap::fromImage(Images.Image(I + 1))));
        // The letter goes once its picture is in place; the tooltip set in the constructor stays
        // and still names the switch.
        Head->setText(QString());
    }
}

// The view itself changes nothing here: the handler moves the list entry and refills the rows.
// With no handler set, the drop has no effect.
void TSecurityGroupView::DropRow(int From, int Target, bool Below)
{
    if (OnDropRow)
        OnDropRow(From, Target, Below);
}

void TSecurityGroupView::dropEvent(QDropEvent* Event)
{
    // Only rows of this view, dropped above or below another row, move.
    Event->setDropAction(Qt::IgnoreAction);
    // The base class is not called. Reporting IgnoreAction instead of a move also keeps Qt from
    // clearing the source row's cells when the drag ends, since that is its follow-up to a
    // MoveAction.
    Event->accept();
    if (Event->source() != this)
        return;
    // rowAt gives -1 for a point below the last row, and such a drop is refused below, as is one
    // onto the middle of a row.
    const int Target = rowAt(Event->position().toPoint().y());
    // With single selection the dragged row is also the current row, so the source need not be
    // read from the drag's data.
    const int From = currentRow();
    const DropIndicatorPosition Where = dropIndicatorPosition();
    if (Target < 0 || From < 0 || (Where != AboveItem && Where != BelowItem))
        return;
    DropRow(From, Target, Where == BelowItem);
}

// ---- the editors

TOptionListEditors::TOptionListEditors(QObject* Parent, const std::function<QWidget*(int Page)>& Pages)
    : QObject(Parent), FPages(Pages)
{
    setObjectName(QStringLiteral("OptionListEditors"));
}

// Works in either order with Load: built before it, the editors stay empty until Load fills them;
// built after it, they are filled at the end of this call. A negative index is ignored.
void TOptionListEditors::BuildPage(int Index)
{
    if (Index < 0)
        return;
    // Grows on demand. If page 13 is the first one asked for, the vector gets 14 entries and pages
    // 0 to 12 stay marked as not built.
    if (size_t(Index) >= FBuilt.size())
        FBuilt.resize(size_t(Index) + 1, false);
    if (FBuilt[size_t(Index)])
        return;
    FBuilt[size_t(Index)] = true;
    QWidget* Page = FPages(Index);
    switch (Index) {
    // The numbers are positions in OptionPages(), such as 9 for pageBrowser and 18 for
    // pageFormData. Inserting a page there means changing them here and in FillPage, and also the
    // base 15 that turns pages 15 and 16 into Which 0 and 1.
    case 9:
        BuildUserAgents(Page);
        break;
    case 12:
        BuildMouseLists(Page);
        break;
    case 13:
        BuildSecurityGroups(Page);
        break;
    case 15:
    case 16:
        BuildIgnoreList(Page, Index - 15);
        break;
    case 18:
        BuildFormDatas(Page);
        break;
    default:
        return;
    }
    // FOptions is null until Load has run, and the fill methods use it without a test.
    if (FOptions)
        FillPage(Index);
}

// Must be called only for a page whose editors exist and after FOptions is set, which BuildPage
// and Load both ensure. Pages without list editors fall through to the default.
void TOptionListEditors::FillPage(int Index)
{
    switch (Index) {
    case 9:
        LoadUserAgents();
        break;
    case 12:
        LoadMouseLists();
        break;
    case 13:
        FillSecurityGroups();
        break;
    case 15:
    case 16:
        FillIgnore(Index - 15, -1);
        break;
    case 18:
        FillFormDatas();
        break;
    default:
        break;
    }
}

void TOptionListEditors::BuildUserAgents(QWidget* Page)
{
    auto* Row = new QHBoxLayout;
    Row->addWidget(new QLabel(QStringLiteral("User-Agent:"), Page));
    comboBrowserUserAgent = new QComboBox(Page);
    comboBrowserUserAgent->setObjectName(QStringLiteral("comboBrowserUserAgent"));
    comboBrowserUserAgent->setEditable(true);
    // Pressing Enter in the edit field adds nothing to the list. Entries come in through the Add
    // button, which also refuses duplicates.
    comboBrowserUserAgent->setInsertPolicy(QComboBox::NoInsert);
    // Sized by the page, not by the agents it lists: the dialog keeps one size for every page.
    comboBrowserUserAgent->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    comboBrowserUserAgent->setMinimumContentsLength(30);
    Row->addWidget(comboBrowserUserAgent, 1);
    auto* Add = Button(Page, "btnBrowserUserAgentAdd", QStringLiteral("追加"));
    auto* Delete = Button(Page, "btnBrowserUserAgentDelete", QStringLiteral("削除"));
    Row->addWidget(Add);
    Row->addWidget(Delete);
    PageLayout(Page)->addLayout(Row);
    PageLayout(Page)->addWidget(
        new QLabel(QStringLiteral("※ User-Agent を変更すると、ページが正常に開けない事があります"), Page));
    connect(Add, &QPushButton::clicked, this, [this] { btnBrowserUserAgentAddClick(); });
    connect(Delete, &QPushButton::clicked, this, [this] { btnBrowserUserAgentDeleteClick(); });
}

void TOptionListEditors::BuildMouseLists(QWidget* Page)
{
    auto* Group = new QGroupBox(QStringLiteral("クリック割り当て"), Page);
    auto* Grid = new QGridLayout(Group);
    for (int I = 0; I < 6; ++I) {
        auto* Combo = new QComboBox(Group);
        Combo->setObjectName(QString::fromLatin1(MouseListTable[I].Name));
        // As wide as the grid gives, not as the longest command caption.
        Combo->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
        Combo->setMinimumContentsLength(14);
        auto* Label = new QLabel(QString::fromUtf16(MouseListTable[I].Label), Group);
        // The buddy gives the label's mnemonic a target, so Alt with that key moves the focus to
        // the combo box.
        Label->setBuddy(Combo);
        // Two label and box pairs share a grid row. For I = 3 the row is 1, the label stands in
        // column 2 and the box in column 3.
        Grid->addWidget(Label, I / 2, (I % 2) * 2);
        Grid->addWidget(Combo, I / 2, (I % 2) * 2 + 1);
        MouseLists[size_t(I)] = Combo;
    }
    PageLayout(Page)->addWidget(Group);
}

void TOptionListEditors::BuildSecurityGroups(QWidget* Page)
{
    PageLayout(Page)->addWidget(new QLabel(QStringLiteral("セキュリティグループ"), Page));
    vtSecurityGroups = new TSecurityGroupView(Page);
    PageLayout(Page)->addWidget(vtSecurityGroups, 1);
    auto* Row = new QHBoxLayout;
    Row->addStretch(1);
    auto* Add = Button(Page, "btnSecurityGroupAdd", QStringLiteral("追加"));
    auto* Delete = Button(Page, "btnSecurityGroupDelete", QStringLiteral("削除"));
    Row->addWidget(Add);
    Row->addWidget(Delete);
    PageLayout(Page)->addLayout(Row);
    connect(Add, &QPushButton::clicked, this, [this] { btnSecurityGroupAddClick(); });
    connect(Delete, &QPushButton::clicked, this, [this] { btnSecurityGroupDeleteClick(); });
    connect(vtSecurityGroups, &QTableWidget::cellDoubleClicked, this,
            [this](int Row, int Column) { vtSecurityGroupsDblClick(Row, Column); });
    // Writes a typed title or hint into the record with the same index as the row. Filling the
    // grid raises this signal too, hence the FFilling test. The switch columns are not editable
    // and are changed by double click, so they need no branch.
    connect(vtSecurityGroups, &QTableWidget::cellChanged, this, [this](int Row, int Column) {
        if (FFilling || !FOptions)
            return;
        TBrowserSecuritiesRec* Rec = FOptions->Browser->Security->SecurityGroups.GetItem(Row);
        const QString Text = vtSecurityGroups->item(Row, Column)->text();
        if (Column == 0)
            Rec->Title = Text;
        else if (Column == 8)
            Rec->Hint = Text;
    });
    vtSecurityGroups->OnDropRow = [this](int From, int Target, bool Below) {
        TBrowserSecuritiesList& List = FOptions->Browser->Security->SecurityGroups;
        // The record's address is noted before the move because its index changes. IndexOf then
        // finds the new place, and the selection follows the moved group.
        const TBrowserSecuritiesRec* Moved = From >= 0 && From < List.Count() ? List.GetItem(From) : nullptr;
        MoveSecurityGroup(List, From, Target, Below);
        FillSecurityGroups();
        if (Moved)
            vtSecurityGroups->selectRow(List.IndexOf(Moved));
    };
}

void TOptionListEditors::BuildIgnoreList(QWidget* Page, int Which)
{
    PageLayout(Page)->addWidget(
        new QLabel(Which == 0 ? QStringLiteral(" 禁止 URL リスト") : QStringLiteral(" 禁止タイトルリスト"), Page));
    auto* View = new QListWidget(Page);
    View->setObjectName(Which == 0 ? QStringLiteral("vtIgnoreURL") : QStringLiteral("vtIgnoreTitle"));
    View->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                          QAbstractItemView::SelectedClicked);
    View->setStyleSheet(QStringLiteral("QListWidget::item { padding-left: 8px; }"));
    vtIgnore[size_t(Which)] = View;
    PageLayout(Page)->addWidget(View, 1);
    auto* Row = new QHBoxLayout;
    Row->addStretch(1);
    const QString Prefix = Which == 0 ? QStringLiteral("btnIgnoreURL") : QStringLiteral("btnIgnoreTitle");
    const std::pair<const char16_t*, const char16_t*> Buttons[] = {
        {u"Add", u"追加(&A)"}, {u"Delete", u"削除(&D)"}, {u"Up", u"上へ(&U)"}, {u"Down", u"下へ(&N)"}};
    for (const auto& [Name, Caption] : Buttons) {
        auto* B = new QPushButton(QString::fromUtf16(Caption), Page);
        B->setObjectName(Prefix + QString::fromUtf16(Name));
        Row->addWidget(B);
        // The handler compares a copy of the name it captured, as the click comes long after this
        // function and its Buttons array are gone.
        const QString N = QString::fromUtf16(Name);
        connect(B, &QPushButton::clicked, this, [this, Which, N] {
            if (N == u"Add")
                IgnoreAdd(Which);
            else if (N == u"Delete")
                IgnoreDelete(Which);
            else if (N == u"Up")
                IgnoreUp(Which);
            else
                IgnoreDown(Which);
        });
    }
    PageLayout(Page)->addLayout(Row);
    // Filling the list raises itemChanged as well, for instance through setFlags, so without the
    // FFilling test a refill would be taken for typing by the user.
    connect(View, &QListWidget::itemChanged, this, [this, Which, View](QListWidgetItem* Item) {
        if (!FFilling)
            IgnoreEdited(Which, View->row(Item), Item->text());
    });
}

void TOptionListEditors::BuildFormDatas(QWidget* Page)
{
    vtFormDatas = new QTableWidget(Page);
    vtFormDatas->setObjectName(QStringLiteral("vtFormDatas"));
    vtFormDatas->setColumnCount(3);
    vtFormDatas->setHorizontalHeaderLabels(
        {QStringLiteral("サイト名"), QStringLiteral("場所"), QStringLiteral("作成日時")});
    vtFormDatas->setColumnWidth(0, 150);
    vtFormDatas->setColumnWidth(1, 300);
    vtFormDatas->setColumnWidth(2, 130);
    vtFormDatas->verticalHeader()->hide();
    vtFormDatas->setSelectionBehavior(QAbstractItemView::SelectRows);
    vtFormDatas->setSelectionMode(QAbstractItemView::ExtendedSelection);
    vtFormDatas->installEventFilter(this);
    PageLayout(Page)->addWidget(vtFormDatas, 1);
    connect(vtFormDatas, &QTableWidget::cellChanged, this, [this](int Row, int Column) {
        // Only the title in column 0 can be edited; the address and the date are shown for
        // reading.
        if (FFilling || !FOptions || Column != 0)
            return;
        FOptions->Browser->FormDatas->GetItem(Row)->Title = vtFormDatas->item(Row, 0)->text();
    });
}

// Receives the events of the form data table, where BuildFormDatas installed it. Returning true
// ends the handling of the key, so the table does not see Delete even if no entry was removed.
bool TOptionListEditors::eventFilter(QObject* Watched, QEvent* Event)
{
    if (Watched == vtFormDatas && Event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(Event)->key() == Qt::Key_Delete) {
        // An open cell editor has the keys itself; this is the view's own Delete.
        vtFormDatasDelete();
        return true;
    }
    return QObject::eventFilter(Watched, Event);
}

// ---- loading and storing

void TOptionListEditors::Load(TWendlarixOptions& Options)
{
    // Keeps the address, not a copy. Later edits write through this pointer, so Options has to
    // outlive the use of the editors.
    FOptions = &Options;
    for (size_t I = 0; I < FBuilt.size(); ++I)
        if (FBuilt[I])
            FillPage(int(I));
}

// The edit text is set last: Qt makes the first item added to an empty combo box current and shows
// its text. Setting the text afterwards also shows a user agent that is not among the listed ones.
void TOptionListEditors::LoadUserAgents()
{
    comboBrowserUserAgent->clear();
    const TWideStringList& Agents = FOptions->Browser->UserAgents;
    for (int I = 0; I < Agents.Count(); ++I)
        comboBrowserUserAgent->addItem(Agents.Strings(I));
    comboBrowserUserAgent->setEditText(FOptions->Browser->GetString(OptionIndex::Browser::UserAgent));
}

// Item 0 stands for no command and carries no data; each later item carries its action name as
// data. Store relies on this, so neither captions nor item positions are used to identify a
// command.
void TOptionListEditors::LoadMouseLists()
{
    TBrowserMouseOptions& Mouse = *FOptions->Browser->Mouse;
    for (int L = 0; L < 6; ++L) {
        QComboBox* Combo = MouseLists[size_t(L)];
        Combo->clear();
        Combo->addItem(QStringLiteral("（なし）"));
        for (const QString& Name : MouseCommandNames()) {
            // Without a FindAction callback, or when it finds no action, the raw name serves as
            // the caption.
            QAction* A = Mouse.FindAction ? Mouse.FindAction(Name) : nullptr;
            Combo->addItem(MouseCommandCaption(A ? A->text() : Name), Name);
        }
        QAction* Bound = Mouse.GetAction(MouseListTable[L].Action);
        FLoadedMouse[size_t(L)] = Bound ? Bound->objectName() : QString();
        // A command outside the list shows no item; OK then keeps it.
        Combo->setCurrentIndex(Bound ? Combo->findData(Bound->objectName()) : 0);
    }
}

// Takes everything from the widgets and uses the options passed in, not FOptions. The null tests
// skip editors whose page was never opened.
void TOptionListEditors::Store(TWendlarixOptions& Options)
{
    if (comboBrowserUserAgent) {
        Options.Browser->SetString(OptionIndex::Browser::UserAgent, comboBrowserUserAgent->currentText());
        TWideStringList& Agents = Options.Browser->UserAgents;
        // The stored list is rebuilt from the items. The text in the edit field is stored as the
        // agent in use, but it enters the list only if it was added as an item.
        Agents.Clear();
        for (int I = 0; I < comboBrowserUserAgent->count(); ++I)
            Agents.Add(comboBrowserUserAgent->itemText(I));
    }

    TBrowserMouseOptions& Mouse = *Options.Browser->Mouse;
    // The six boxes are created together, so the first one tells whether they all exist.
    for (int L = 0; L < 6 && MouseLists[0]; ++L) {
        QComboBox* Combo = MouseLists[size_t(L)];
        // An index of -1 comes from findData when the bound command is not in the list. Skipping
        // the action leaves that binding as it is, whereas item 0 passes nullptr.
        if (Combo->currentIndex() < 0)
            continue;
        const QString Name = Combo->currentData().toString();
        Mouse.SetAction(MouseListTable[L].Action,
                        Name.isEmpty() || !Mouse.FindAction ? nullptr : Mouse.FindAction(Name));
    }
}

// ---- security groups

void TOptionListEditors::FillSecurityRow(int Row)
{
    const TBrowserSecuritiesRec* Rec = FOptions->Browser->Security->SecurityGroups.GetItem(Row);
    // The former value is put back at the end rather than false. Otherwise the first row of
    // FillSecurityGroups would end the muting for all rows after it.
    const bool Was = FFilling;
    FFilling = true;
    auto Cell = [&](int Column, const QString& Text, bool Editable) {
        auto* Item = new QTableWidgetItem(Text);
        Qt::ItemFlags Flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled;
        if (Editable)
            Flags |= Qt::ItemIsEditable;
        Item->setFlags(Flags);
        if (!Editable) {
            Item->setTextAlignment(Qt::AlignCenter);
            Item->setBackground(Qt::white);
        }
        vtSecurityGroups->setItem(Row, Column, Item);
    };
    Cell(0, Rec->Title, true);
    for (int I = 0; I < BrowserSecurityCount; ++I)
        Cell(I + 1, (Rec->Options & (1u << I)) ? QStringLiteral("✓") : QString(), false);
    Cell(8, Rec->Hint, true);
    FFilling = Was;
}

void TOptionListEditors::FillSecurityGroups()
{
    FFilling = true;
    const TBrowserSecuritiesList& List = FOptions->Browser->Security->SecurityGroups;
    vtSecurityGroups->setRowCount(List.Count());
    for (int R = 0; R < List.Count(); ++R)
        FillSecurityRow(R);
    FFilling = false;
}

void TOptionListEditors::btnSecurityGroupAddClick()
{
    TBrowserSecuritiesList& List = FOptions->Browser->Security->SecurityGroups;
    const int Focused = vtSecurityGroups->currentRow();
    // The new group goes directly below the current row: with row 1 current it gets index 2. With
    // no current row it goes to the end.
    const int At = Focused >= 0 && Focused < List.Count() ? Focused + 1 : List.Count();
    auto Rec = std::make_unique<TBrowserSecuritiesRec>();
    Rec->Title = QStringLiteral("新規グループ");
    List.Insert(At, std::move(Rec));
    FillSecurityGroups();
    // The refill has replaced the items, so the new row is made current and its fresh title item
    // is opened for typing.
    vtSecurityGroups->setCurrentCell(At, 0);
    vtSecurityGroups->selectRow(At);
    vtSecurityGroups->editItem(vtSecurityGroups->item(At, 0));
}

void TOptionListEditors::btnSecurityGroupDeleteClick()
{
    TBrowserSecuritiesList& List = FOptions->Browser->Security->SecurityGroups;
    const int Focused = vtSecurityGroups->currentRow();
    if (Focused < 0 || Focused >= List.Count())
        return;
    List.Delete(Focused);
    FillSecurityGroups();
}

void TOptionListEditors::vtSecurityGroupsDblClick(int Row, int Column)
{
    TBrowserSecuritiesList& List = FOptions->Browser->Security->SecurityGroups;
    if (Row < 0 || Row >= List.Count() || Column < 1 || Column > 7)
        return;
    // Flips one bit and leaves the others alone: column 3 gives 1 << 2, that is 4, so Options 5
    // becomes 1 and a second double click makes it 5 again.
    List.GetItem(Row)->Options ^= TBrowserSecurities(1u << (Column - 1));
    FillSecurityRow(Row);
}

// ---- ignored addresses and titles

TWideStringList& TOptionListEditors::IgnoreList(int Which)
{
    return Which == 0 ? FOptions->Browser->IgnoreURLs : FOptions->Browser->IgnoreTitles;
}

// Select is the row to make current afterwards; -1 or an index past the end selects none. The old
// items are destroyed by clear(), so no item pointer may be kept across this call.
void TOptionListEditors::FillIgnore(int Which, int Select)
{
    FFilling = true;
    QListWidget* View = vtIgnore[size_t(Which)];
    View->clear();
    const TWideStringList& List = IgnoreList(Which);
    for (int I = 0; I < List.Count(); ++I) {
        auto* Item = new QListWidgetItem(List.Strings(I), View);
        Item->setFlags(Item->flags() | Qt::ItemIsEditable);
    }
    if (Select >= 0 && Select < View->count())
        View->setCurrentRow(Select);
    FFilling = false;
}

void TOptionListEditors::IgnoreAdd(int Which)
{
    TWideStringList& List = IgnoreList(Which);
    const int At = List.Add(QString());
    FillIgnore(Which, At);
    QListWidget* View = vtIgnore[size_t(Which)];
    View->editItem(View->item(At));
}

void TOptionListEditors::IgnoreDelete(int Which)
{
    TWideStringList& List = IgnoreList(Which);
    const int Row = vtIgnore[size_t(Which)]->currentRow();
    if (Row < 0 || Row >= List.Count())
        return;
    List.Delete(Row);
    // Keeps the selection near the deleted place. Deleting row 2 of three leaves two entries and
    // selects min(2, 1) = 1; deleting the only entry gives -1 and selects nothing.
    FillIgnore(Which, std::min(Row, List.Count() - 1));
}

void TOptionListEditors::IgnoreUp(int Which)
{
    TWideStringList& List = IgnoreList(Which);
    const int Row = vtIgnore[size_t(Which)]->currentRow();
    // Row 0 has nothing above it, and -1 means that no row is current.
    if (Row <= 0 || Row >= List.Count())
        return;
    List.Exchange(Row, Row - 1);
    FillIgnore(Which, Row - 1);
}

void TOptionListEditors::IgnoreDown(int Which)
{
    TWideStringList& List = IgnoreList(Which);
    const int Row = vtIgnore[size_t(Which)]->currentRow();
    // The last row cannot go down. In an empty list the current row is -1, which the first test
    // catches.
    if (Row < 0 || Row >= List.Count() - 1)
        return;
    List.Exchange(Row, Row + 1);
    FillIgnore(Which, Row + 1);
}

void TOptionListEditors::IgnoreEdited(int Which, int Row, const QString& Text)
{
    TWideStringList& List = IgnoreList(Which);
    if (Row < 0 || Row >= List.Count())
        return;
    if (Text.isEmpty()) {
        // IgnoreDelete removes the current row, so the emptied row is made current first. Until
        // the queued call runs, the list still holds the old text.
        vtIgnore[size_t(Which)]->setCurrentRow(Row);
        // Deleting the row inside its own change signal would free the item being reported.
        QMetaObject::invokeMethod(
            this, [this, Which] { IgnoreDelete(Which); }, Qt::QueuedConnection);
        return;
    }
    List.SetStrings(Row, Text);
}

// ---- form data

void TOptionListEditors::FillFormDatas()
{
    FFilling = true;
    const THTMLFormDataList& List = *FOptions->Browser->FormDatas;
    vtFormDatas->setRowCount(List.Count());
    for (int R = 0; R < List.Count(); ++R) {
        const THTMLFormDataRec* Rec = List.GetItem(R);
        const QString Texts[3] = {Rec->Title, Rec->URL, DateTimeToISOText(2, Rec->Date)};
        for (int C = 0; C < 3; ++C) {
            auto* Item = new QTableWidgetItem(Texts[C]);
            Qt::ItemFlags Flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
            if (C == 0)
                Flags |= Qt::ItemIsEditable;
            Item->setFlags(Flags);
            vtFormDatas->setItem(R, C, Item);
        }
    }
    FFilling = false;
}

void TOptionListEditors::vtFormDatasDelete()
{
    const QModelIndexList Rows = vtFormDatas->selectionModel()->selectedRows();
    // Several rows can be selected in this table, but deleting works on a single one, so any other
    // number does nothing.
    if (Rows.size() != 1)
        return;
    const int Row = Rows.first().row();
    THTMLFormDataList& List = *FOptions->Browser->FormDatas;
    if (Row < 0 || Row >= List.Count())
        return;
    // If no Confirm callback is set, nothing is deleted, the same as when the answer is no.
    if (!Confirm || !Confirm(QStringLiteral("指定されたフォームデータを破棄してもよろしいですか？")))
        return;
    List.Delete(List.GetItem(Row)->URL);
    FillFormDatas();
}

// ---- user agents

void TOptionListEditors::btnBrowserUserAgentAddClick()
{
    // The comparison is exact and case-sensitive; a text already listed is not added again.
    const QString Text = comboBrowserUserAgent->currentText();
    for (int I = 0; I < comboBrowserUserAgent->count(); ++I)
        if (comboBrowserUserAgent->itemText(I) == Text)
            return;
    comboBrowserUserAgent->addItem(Text);
    comboBrowserUserAgent->setEditText(Text);
}

void TOptionListEditors::btnBrowserUserAgentDeleteClick()
{
    const int Index = comboBrowserUserAgent->currentIndex();
    if (Index < 0)
        return;
    // Removing the current item makes the combo box show another entry. Putting the text back
    // keeps it in the edit field, from where Store takes the agent in use.
    const QString Text = comboBrowserUserAgent->currentText();
    comboBrowserUserAgent->removeItem(Index);
    comboBrowserUserAgent->setEditText(Text);
}
