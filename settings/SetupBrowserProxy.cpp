/*
 * Edits a list of proxy entries in place: a tree view shows names and numbers through a thin table
 * model, and the boxes beside it show the fields of one entry. FShown is the entry the boxes
 * belong to; a new current row runs ShowEntry, which stores the boxes into the old entry before
 * loading the next. Commands change the list first, then reset the model, then select rows anew
 * where needed, because a reset drops the selection. BeginEdit has to precede the editing and
 * EndEdit follows it; Execute wraps both around the modal loop.
 */
#include "settings/SetupBrowserProxy.h"

#include "Common/IniTrees.h"
#include "settings/BrowserProxy.h"
#include "settings/OutsideBrowser.h"
#include "settings/WendlarixOptions.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QPushButton>
#include <QScreen>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>

#include <algorithm>

namespace {

const QString SRowsMime = QStringLiteral("application/x-wendlarix-proxy-rows");
const QString SNewProxy = QStringLiteral("New Proxy");

// Identifies drags that come from this very model, so an outside drop never moves rows.
QByteArray ModelToken(const void* Model)
{
    // The token is the model's own address in hexadecimal, so it differs between two models alive
    // at the same time, even within one program.
    return QByteArray::number(quintptr(Model), 16);
}

}  // namespace

// ---- the model

void TProxyListModel::SetList(TBrowserProxyList* List)
{
    // The pointer changes between begin and end of the reset, so the view gives up its indexes
    // into the old list. The model only keeps the pointer; a null List gives an empty model.
    beginResetModel();
    FList = List;
    endResetModel();
}

// To be called after the list was changed behind the model's back. Indexes, selection and current
// row are gone afterwards, so callers work with plain row numbers across this call.
void TProxyListModel::Reset()
{
    beginResetModel();
    endResetModel();
}

int TProxyListModel::rowCount(const QModelIndex& Parent) const
{
    // The list is flat: only the invisible root has children, and a row reports none.
    return Parent.isValid() || !FList ? 0 : FList->Count();
}

int TProxyListModel::columnCount(const QModelIndex& Parent) const
{
    return Parent.isValid() ? 0 : 2;
}

QVariant TProxyListModel::data(const QModelIndex& Index, int Role) const
{
    if (!FList || !Index.isValid() || Index.row() >= FList->Count())
        return {};
    // Column 0 is the name, column 1 the position counted from 1: row 0 shows "1". The number is
    // computed from the row, so it is right again after each move without being stored.
    if (Role == Qt::DisplayRole || Role == Qt::EditRole)
        return Index.column() == 1 ? QVariant(QString::number(Index.row() + 1)) : QVariant(FList->GetItem(Index.row())->Title);
    if (Role == Qt::TextAlignmentRole && Index.column() == 1)
        return int(Qt::AlignRight | Qt::AlignVCenter);
    return {};
}

bool TProxyListModel::setData(const QModelIndex& Index, const QVariant& Value, int Role)
{
    // Only names can be edited. An invalid index has column -1 and so fails the column test before
    // the list is touched.
    if (!FList || Role != Qt::EditRole || Index.column() != 0 || Index.row() >= FList->Count())
        return false;
    const QString Text = Value.toString();
    // An empty name is refused and the old one stays.
    if (Text.isEmpty())
        return false;
    FList->GetItem(Index.row())->Title = Text;
    Q_EMIT dataChanged(Index, Index);
    return true;
}

QVariant TProxyListModel::headerData(int Section, Qt::Orientation Orientation, int Role) const
{
    if (Orientation != Qt::Horizontal)
        return {};
    if (Role == Qt::DisplayRole)
        return Section == 0 ? QStringLiteral("名前") : QStringLiteral("No.");
    if (Role == Qt::TextAlignmentRole && Section == 1)
        return int(Qt::AlignRight | Qt::AlignVCenter);
    return {};
}

Qt::ItemFlags TProxyListModel::flags(const QModelIndex& Index) const
{
    // The invalid index stands for the space between and below the rows. Only it accepts drops;
    // the rows lack that flag, so the view offers no drop onto them.
    if (!Index.isValid())
        return Qt::ItemIsDropEnabled;
    Qt::ItemFlags F = Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled;
    if (Index.column() == 0)
        F |= Qt::ItemIsEditable;
    return F;
}

Qt::DropActions TProxyListModel::supportedDropActions() const
{
    return Qt::MoveAction;
}

QStringList TProxyListModel::mimeTypes() const
{
    return {SRowsMime};
}

QMimeData* TProxyListModel::mimeData(const QModelIndexList& Indexes) const
{
    auto* M = new QMimeData;
    // The dragged rows are not part of the data: the token only proves where the drag began, and
    // the dialog reads the selection when the drop arrives.
    M->setData(SRowsMime, ModelToken(this));
    return M;
}

bool TProxyListModel::canDropMimeData(const QMimeData* Data, Qt::DropAction, int, int, const QModelIndex& Parent) const
{
    // Drops go between rows or below the last one, never onto a row.
    return Data && Data->data(SRowsMime) == ModelToken(this) && !Parent.isValid();
}

bool TProxyListModel::dropMimeData(const QMimeData* Data, Qt::DropAction Action, int Row, int Column,
                                   const QModelIndex& Parent)
{
    if (!FList || !canDropMimeData(Data, Action, Row, Column, Parent))
        return false;
    // A drop below the last row comes with Row -1 and is turned into Count(), the position after
    // the end. The second argument stays empty because the receiver takes the selected rows
    // itself.
    Q_EMIT RowsDropped(Row < 0 ? FList->Count() : Row, {});
    // The view must not remove the source rows itself: the move is done by the dialog.
    return false;
}

// ---- the dialog

TformSetupBrowserProxy::TformSetupBrowserProxy(QWidget* Parent) : QDialog(Parent)
{
    setObjectName(QStringLiteral("formSetupBrowserProxy"));
    setWindowTitle(QStringLiteral("プロキシの設定"));
    resize(590, 380);
    setMinimumSize(560, 380);

    auto MakeAction = [this](const char* Name, const QString& Text) {
        auto* A = new QAction(Text, this);
        A->setObjectName(QString::fromLatin1(Name));
        return A;
    };
    actionItemUp = MakeAction("actionItemUp", QStringLiteral("上へ"));
    // The data holds the direction plus 2: 1 means one row up, 3 one row down.
    // actionItemUpDownExecute subtracts the 2 again.
    actionItemUp->setData(1);
    actionItemDown = MakeAction("actionItemDown", QStringLiteral("下へ"));
    actionItemDown->setData(3);
    actionItemNew = MakeAction("actionItemNew", QStringLiteral("新規"));
    actionItemDelete = MakeAction("actionItemDelete", QStringLiteral("削除"));
    actionItemDelete->setShortcut(QKeySequence(Qt::Key_Delete));
    actionUseSameSettings = MakeAction("actionUseSameSettings", QString());
    actionCopyFromClipboard = MakeAction("actionCopyFromClipboard", QStringLiteral("クリップボードから追加"));
    actionCheckPing = MakeAction("actionCheckPing", QStringLiteral("接続チェック"));

    auto* Layout = new QVBoxLayout(this);
    auto* Caption = new QHBoxLayout;
    Caption->addWidget(new QLabel(QStringLiteral(" プロキシリスト"), this), 1);
    auto Button = [&](const char* Name, QAction* A) {
        auto* B = new QToolButton(this);
        B->setObjectName(QString::fromLatin1(Name));
        // The default action gives the button its text, its enabled state and its click, so these
        // buttons need no connection of their own, unlike the push buttons at the bottom.
        B->setDefaultAction(A);
        B->setAutoRaise(true);
        Caption->addWidget(B);
        return B;
    };
    btnNewProxyEntry = Button("btnNewProxyEntry", actionItemNew);
    btnDeleteProxyEntry = Button("btnDeleteProxyEntry", actionItemDelete);
    btnItemUp = Button("btnItemUp", actionItemUp);
    btnItemDown = Button("btnItemDown", actionItemDown);
    Layout->addLayout(Caption);

    auto* Body = new QHBoxLayout;
    vtProxyList = new QTreeView(this);
    vtProxyList->setObjectName(QStringLiteral("vtProxyList"));
    Model = new TProxyListModel(this);
    // The view creates its selection model here, so the connections to selectionModel() further
    // down have to come after this line.
    vtProxyList->setModel(Model);
    vtProxyList->setRootIsDecorated(false);
    vtProxyList->setSelectionMode(QAbstractItemView::ExtendedSelection);
    vtProxyList->setEditTriggers(QAbstractItemView::EditKeyPressed | QAbstractItemView::SelectedClicked);
    vtProxyList->setDragEnabled(true);
    vtProxyList->setAcceptDrops(true);
    vtProxyList->setDropIndicatorShown(true);
    // DragDrop mode would also take drags from elsewhere; the token test in canDropMimeData is
    // what limits drops to this list's own rows.
    vtProxyList->setDragDropMode(QAbstractItemView::DragDrop);
    vtProxyList->setDefaultDropAction(Qt::MoveAction);
    vtProxyList->header()->resizeSection(0, 500);
    vtProxyList->header()->resizeSection(1, 40);
    // Only the display order changes: the number is drawn first, yet it keeps the logical column 1
    // that the model's methods test for.
    vtProxyList->header()->moveSection(1, 0);
    // The Delete key acts only while the list itself has the focus, never inside an editor.
    actionItemDelete->setShortcutContext(Qt::WidgetShortcut);
    vtProxyList->addAction(actionItemDelete);
    Body->addWidget(vtProxyList, 1);

    auto* Right = new QVBoxLayout;
    groupServer = new QGroupBox(QStringLiteral("サーバー"), this);
    auto* Grid = new QGridLayout(groupServer);
    Grid->addWidget(new QLabel(QStringLiteral("種類"), groupServer), 0, 0);
    Grid->addWidget(new QLabel(QStringLiteral("使用するプロキシのアドレス"), groupServer), 0, 1);
    auto Edit = [&](const char* Name, const QString& Label, int Row) {
        Grid->addWidget(new QLabel(Label, groupServer), Row, 0);
        auto* E = new QLineEdit(groupServer);
        E->setObjectName(QString::fromLatin1(Name));
        Grid->addWidget(E, Row, 1);
        return E;
    };
    editHTTP = Edit("editHTTP", QStringLiteral("HTTP:"), 1);
    editSecue = Edit("editSecue", QStringLiteral("Secue:"), 2);
    editFTP = Edit("editFTP", QStringLiteral("FTP:"), 3);
    editGopher = Edit("editGopher", QStringLiteral("Gopher:"), 4);
    editSocks = Edit("editSocks", QStringLiteral("Socks:"), 5);
    // A login typed into a box is masked as soon as the box is left, as the stored ones are.
    for (QLineEdit* E : ServerEdits())
        connect(E, &QLineEdit::editingFinished, this, [this, E] {
            // Without a shown entry there is no field to write to, and leaving a box must do
            // nothing.
            if (!FShown)
                return;
            QString& Field = ServerField(*FShown, E);
            // The stored value goes in together with the typed text, because the box may hold a
            // masked login that is not the real one.
            Field = ProxyTextOfDisplay(E->text().trimmed(), Field);
            E->setText(ProxyDisplayText(Field));
        });
    checkUseSameSettings = new QCheckBox(QStringLiteral("すべてのプロトコルに同じプロキシサーバーを利用する(&P)"), groupServer);
    checkUseSameSettings->setObjectName(QStringLiteral("checkUseSameSettings"));
    checkDisableLocal = new QCheckBox(QStringLiteral("ローカルアドレスにはプロキシサーバーを利用しない(&L)"), groupServer);
    checkDisableLocal->setObjectName(QStringLiteral("checkDisableLocal"));
    Grid->addWidget(checkUseSameSettings, 6, 0, 1, 2);
    Grid->addWidget(checkDisableLocal, 7, 0, 1, 2);
    Right->addWidget(groupServer);
    groupDisableURL = new QGroupBox(QStringLiteral("例外"), this);
    auto* Except = new QVBoxLayout(groupDisableURL);
    Except->addWidget(new QLabel(QStringLiteral("次の文字列を含むホストに対してはプロキシを使用しない(&N):"), groupDisableURL));
    editDisableURL = new QPlainTextEdit(groupDisableURL);
    editDisableURL->setObjectName(QStringLiteral("editDisableURL"));
    Except->addWidget(editDisableURL);
    Right->addWidget(groupDisableURL);
    Body->addLayout(Right, 1);
    Layout->addLayout(Body, 1);

    auto* Buttons = new QHBoxLayout;
    btnGetFromClipboard = new QPushButton(actionCopyFromClipboard->text(), this);
    btnGetFromClipboard->setObjectName(QStringLiteral("btnGetFromClipboard"));
    btnCheckConnection = new QPushButton(actionCheckPing->text(), this);
    btnCheckConnection->setObjectName(QStringLiteral("btnCheckConnection"));
    btnCheckConnection->hide();
    btnOK = new QPushButton(QStringLiteral("OK"), this);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnCancel = new QPushButton(QStringLiteral("キャンセル"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    Buttons->addWidget(btnGetFromClipboard);
    Buttons->addWidget(btnCheckConnection);
    Buttons->addStretch();
    Buttons->addWidget(btnOK);
    Buttons->addWidget(btnCancel);
    Layout->addLayout(Buttons);

    connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(btnGetFromClipboard, &QPushButton::clicked, actionCopyFromClipboard, &QAction::trigger);
    connect(btnCheckConnection, &QPushButton::clicked, actionCheckPing, &QAction::trigger);
    connect(actionItemUp, &QAction::triggered, this, [this] { actionItemUpDownExecute(actionItemUp); });
    connect(actionItemDown, &QAction::triggered, this, [this] { actionItemUpDownExecute(actionItemDown); });
    connect(actionItemNew, &QAction::triggered, this, [this] { actionItemNewExecute(); });
    connect(actionItemDelete, &QAction::triggered, this, [this] { actionItemDeleteExecute(); });
    connect(actionCopyFromClipboard, &QAction::triggered, this, [this] { actionCopyFromClipboardExecute(); });
    connect(checkUseSameSettings, &QCheckBox::toggled, this, [this] { checkUseSameSettingsClick(); });
    // A selection and a current row are separate things in Qt: the selection decides which
    // commands are enabled, while the current row decides which entry the boxes show.
    connect(vtProxyList->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] { UpdateActions(); });
    connect(vtProxyList->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& Current) {
                // An invalid current row is ignored, so the boxes keep the entry they show until
                // another one is picked or the entry is deleted.
                if (Current.isValid() && FList && Current.row() < FList->Count())
                    ShowEntry(FList->GetItem(Current.row()));
            });
    // The rows are read from the selection at the moment of the drop, before MoveRows resets the
    // model and loses it.
    connect(Model, &TProxyListModel::RowsDropped, this,
            [this](int Target, const QList<int>&) { MoveRows(Target, SelectedRows()); });
    connect(QApplication::clipboard(), &QClipboard::dataChanged, this, [this] { UpdateActions(); });
    SetServerControlsEnabled(false);
    UpdateActions();
}

// List is changed while the dialog is open, not on OK, so Cancel does not bring back earlier
// names, order or deleted entries. Returns true when the dialog was accepted.
bool TformSetupBrowserProxy::Execute(TBrowserProxyList* List)
{
    BeginEdit(List);
    const bool Ok = exec() == QDialog::Accepted;
    EndEdit(Ok);
    return Ok;
}

void TformSetupBrowserProxy::BeginEdit(TBrowserProxyList* List)
{
    // The list is not owned, and FList and FShown stay set after EndEdit, so List has to live as
    // long as the dialog can still be used.
    FList = List;
    // Has to be cleared before any row is shown: ShowEntry would otherwise store the boxes into an
    // entry of the previous list.
    FShown = nullptr;
    Model->SetList(List);
    SetServerControlsEnabled(false);
    UpdateActions();
}

void TformSetupBrowserProxy::EndEdit(bool Ok)
{
    const QModelIndex Current = vtProxyList->currentIndex();
    // The check boxes and the exceptions reach an entry only when StoreFields runs, so the current
    // row needs this last store; after Cancel it is left out.
    if (Ok && FList && Current.isValid() && Current.row() < FList->Count())
        StoreFields(FList->GetItem(Current.row()));
}

void TformSetupBrowserProxy::LoadPlacement(TWendlarixOptions* Options)
{
    TIniTree* Tree = Options->Tree();
    // SelectSection sets the section that the following read uses, so it has to come first.
    // SavePlacement uses the same section and key.
    Tree->SelectSection(QStringLiteral("ImportProxy"));
    const QString Text = Tree->ReadString(QStringLiteral("Placement"), QString());
    if (!Text.isEmpty()) {
        StrToFormPlacement(Text, this);
    } else if (QScreen* S = screen()) {
        // With no saved placement the window is centred on its screen, measured with its frame and
        // within the area that panels leave free.
        QRect R = frameGeometry();
        R.moveCenter(S->availableGeometry().center());
        move(R.topLeft());
    }
}

void TformSetupBrowserProxy::SavePlacement(TWendlarixOptions* Options)
{
    TIniTree* Tree = Options->Tree();
    Tree->SelectSection(QStringLiteral("ImportProxy"));
    Tree->WriteString(QStringLiteral("Placement"), FormPlacementToStr(this));
}

std::array<QLineEdit*, 5> TformSetupBrowserProxy::ServerEdits() const
{
    return {editHTTP, editSecue, editFTP, editGopher, editSocks};
}

// Returns a reference into Entry, so writing to the result changes the entry itself. An edit that
// is none of the four tested ones falls through to HTTP.
QString& TformSetupBrowserProxy::ServerField(TBrowserProxyRec& Entry, const QLineEdit* Edit) const
{
    if (Edit == editSecue)
        return Entry.Secue;
    if (Edit == editFTP)
        return Entry.FTP;
    if (Edit == editGopher)
        return Entry.Gopher;
    if (Edit == editSocks)
        return Entry.Socks;
    return Entry.HTTP;
}

void TformSetupBrowserProxy::SetServerControlsEnabled(bool Enabled)
{
    for (QWidget* W : {static_cast<QWidget*>(editHTTP), static_cast<QWidget*>(editSecue),
                       static_cast<QWidget*>(editFTP), static_cast<QWidget*>(editGopher),
                       static_cast<QWidget*>(editSocks), static_cast<QWidget*>(checkUseSameSettings),
                       static_cast<QWidget*>(checkDisableLocal), static_cast<QWidget*>(editDisableURL)})
        W->setEnabled(Enabled);
    // The loop has just enabled all boxes, even those that a shared proxy makes useless; this call
    // turns the latter off again.
    if (Enabled)
        checkUseSameSettingsClick();
}

void TformSetupBrowserProxy::checkUseSameSettingsClick()
{
    // A disabled check box means that no entry is shown, and a toggle must not enable single boxes
    // then.
    if (!checkUseSameSettings->isEnabled())
        return;
    const bool Own = !checkUseSameSettings->isChecked();
    for (QLineEdit* E : {editSecue, editFTP, editGopher, editSocks})
        E->setEnabled(Own);
}

void TformSetupBrowserProxy::ShowEntry(TBrowserProxyRec* Entry)
{
    // Showing the same entry again must not reload it, since that would overwrite typed text that
    // is not stored yet.
    if (Entry == FShown)
        return;
    // The boxes still hold the old entry's values here, so they have to be stored before the code
    // below fills them anew.
    if (FShown)
        StoreFields(FShown);
    if (Entry) {
        if (!FShown)
            SetServerControlsEnabled(true);
        // The boxes show a login as the proxy list does: "****@host:port".
        for (QLineEdit* E : ServerEdits())
            E->setText(ProxyDisplayText(ServerField(*Entry, E)));
        checkUseSameSettings->setChecked(Entry->SameSettings);
        // setChecked signals only a real change, so the direct call brings the four boxes in line
        // in either case.
        checkUseSameSettingsClick();
        checkDisableLocal->setChecked(Entry->DisableLocal);
        editDisableURL->setPlainText(Entry->DisableURL);
    } else {
        SetServerControlsEnabled(false);
    }
    // Set last, so that FShown names the old entry until its values are stored. With a null Entry
    // the boxes keep their text but belong to nothing.
    FShown = Entry;
}

void TformSetupBrowserProxy::StoreFields(TBrowserProxyRec* Entry)
{
    if (!Entry)
        return;
    // The old field value is read before it is replaced, as the box may show only a masked login.
    // HTTP has to be stored before the name below is made from it.
    for (QLineEdit* E : ServerEdits()) {
        QString& Field = ServerField(*Entry, E);
        Field = ProxyTextOfDisplay(E->text().trimmed(), Field);
    }
    // A name made of the address shows no login.
    if (Entry->Title == SNewProxy && !Entry->HTTP.isEmpty())
        Entry->Title = ProxyDisplayText(Entry->HTTP);
    Entry->SameSettings = checkUseSameSettings->isChecked();
    Entry->DisableLocal = checkDisableLocal->isChecked();
    QString Text;
    for (const QString& L : editDisableURL->toPlainText().split(u'\n'))
        Text += L.trimmed() + QStringLiteral("\r\n");
    // Splitting an empty text gives one empty line, which the loop turns into a lone line break;
    // no exceptions must be stored as an empty string.
    if (editDisableURL->toPlainText().isEmpty())
        Text.clear();
    Entry->DisableURL = Text;
}

QList<int> TformSetupBrowserProxy::SelectedRows() const
{
    QList<int> Rows;
    // selectedRows() reports a row only when all its columns are selected, which is why SelectRows
    // below selects both columns.
    for (const QModelIndex& I : vtProxyList->selectionModel()->selectedRows())
        Rows << I.row();
    // The selection comes in no fixed order, but the delete and the up/down commands rely on
    // ascending rows.
    std::sort(Rows.begin(), Rows.end());
    return Rows;
}

void TformSetupBrowserProxy::SelectRows(const QList<int>& Rows)
{
    QItemSelection Sel;
    for (int R : Rows)
        Sel.select(Model->index(R, 0), Model->index(R, 1));
    // Replaces the whole selection; an empty Rows clears it. The current row is not set, so the
    // boxes are not switched to another entry.
    vtProxyList->selectionModel()->select(Sel, QItemSelectionModel::ClearAndSelect);
}

void TformSetupBrowserProxy::MoveRows(int Target, const QList<int>& Rows)
{
    if (!FList || Rows.isEmpty())
        return;
    const std::vector<int32_t> Indexes(Rows.begin(), Rows.end());
    // Split is the gap the rows go into, counted before the move; a Target outside the list means
    // the end.
    const int Split = Target < 0 || Target >= FList->Count() ? FList->Count() : Target;
    // Selected rows above the gap leave their places, so the block starts that much earlier. With
    // five rows, rows 1 and 3 moved to 4 give 4 - 2 = 2, and the block is selected again at 2 and
    // 3.
    const int Before = Split - int(std::count_if(Rows.begin(), Rows.end(), [&](int R) { return R < Split; }));
    FList->MoveItems(Target, Indexes);
    Model->Reset();
    QList<int> Moved;
    for (int I = 0; I < Rows.size(); ++I)
        Moved << Before + I;
    SelectRows(Moved);
}

void TformSetupBrowserProxy::actionItemUpDownExecute(QAction* Sender)
{
    // Turns the stored 1 or 3 into -1 (up) or 1 (down).
    const int Delta = GetTagValue(Sender->data().toInt()) - 2;
    Q_ASSERT_X(Delta == 1 || Delta == -1, "TformSetupBrowserProxy.actionItemUpDownExecute", "Tag must be 1 or -1");
    // The assertion above is dropped from release builds, so a wrong value is also turned away
    // here.
    if (!FList || (Delta != 1 && Delta != -1))
        return;
    QList<int> Selected = SelectedRows();
    // Now follows where the selected rows are at each step, while Selected keeps the order in
    // which they are handled.
    QList<int> Now = Selected;
    auto IsSelected = [&](int R) { return Now.contains(R); };
    // The row nearest the edge goes first to make room for the next. Moving rows 1 and 2 down
    // takes 2 to 3, then 1 to 2; in the other order row 1 would be blocked by row 2.
    if (Delta > 0)
        std::reverse(Selected.begin(), Selected.end());
    for (int R : Selected) {
        const int To = R + Delta;
        // A selected row at the edge stays, and so does a block behind it: with rows 0 and 1 moved
        // up, 0 has nowhere to go and 1 finds 0 selected. Rows 0 and 2 become 0 and 1.
        if (To < 0 || To >= FList->Count() || IsSelected(To))
            continue;
        FList->Move(R, To);
        Now.removeAll(R);
        Now << To;
    }
    Model->Reset();
    SelectRows(Now);
}

void TformSetupBrowserProxy::actionItemNewExecute()
{
    if (!FList)
        return;
    auto Rec = NewProxyRecord();
    Rec->Title = SNewProxy;
    FList->Add(std::move(Rec));
    // The model has to know the added row before an index for it can be made.
    Model->Reset();
    const QModelIndex Row = Model->index(FList->Count() - 1, 0);
    // Making the row current also runs ShowEntry, so the fields of the entry shown before are
    // stored and the new one gets the boxes.
    vtProxyList->selectionModel()->setCurrentIndex(Row, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    vtProxyList->edit(Row);
}

void TformSetupBrowserProxy::actionItemDeleteExecute()
{
    // While a name is edited the editor has the focus, not the list.
    if (!FList || !vtProxyList->hasFocus())
        return;
    const QList<int> Rows = SelectedRows();
    // Goes from the last row to the first, so a deletion does not shift rows still to be deleted.
    // With rows 1 and 3, deleting 1 first would turn 3 into 2.
    for (auto It = Rows.rbegin(); It != Rows.rend(); ++It) {
        // The shown entry gives up the server fields before it is freed.
        if (FList->GetItem(*It) == FShown)
            ShowEntry(nullptr);
        FList->Delete(*It);
    }
    Model->Reset();
    if (FList->Count() == 0)
        SetServerControlsEnabled(false);
    // A model reset clears the selection without a selectionChanged signal, so the actions have to
    // be updated by hand.
    UpdateActions();
}

void TformSetupBrowserProxy::actionCopyFromClipboardExecute()
{
    if (!FList)
        return;
    const QMimeData* Data = QApplication::clipboard()->mimeData();
    if (!Data || !Data->hasText())
        return;
    QList<int> Added;
    for (const QString& Raw : Data->text().split(QRegularExpression(QStringLiteral("\r\n|\r|\n")))) {
        const QString Line = Raw.trimmed();
        // Only a line with a dot counts as an address, which also drops empty lines: from
        // "a.b:80", an empty line and "abc" only the first is added.
        if (!Line.contains(u'.'))
            continue;
        auto Rec = NewProxyRecord();
        // The name gets the masked form, while HTTP keeps the full line with its login.
        Rec->Title = ProxyDisplayText(Line);
        Rec->HTTP = Line;
        FList->Add(std::move(Rec));
        // Add appends, so the new entry's row is the last one; the numbers stay valid because
        // nothing is moved before SelectRows uses them.
        Added << FList->Count() - 1;
    }
    Model->Reset();
    SelectRows(Added);
}

void TformSetupBrowserProxy::UpdateActions()
{
    // Called on each change of selection or clipboard, and directly after a reset, which signals
    // neither.
    const bool Any = vtProxyList->selectionModel()->hasSelection();
    for (QAction* A : {actionItemUp, actionItemDown, actionItemDelete, actionCheckPing})
        A->setEnabled(Any);
    const QMimeData* Data = QApplication::clipboard()->mimeData();
    actionCopyFromClipboard->setEnabled(Data && Data->hasText());
    // A push button has no default action, so its enabled state is copied from the action here.
    btnGetFromClipboard->setEnabled(actionCopyFromClipboard->isEnabled());
}
