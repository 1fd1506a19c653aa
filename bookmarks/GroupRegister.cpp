#include "bookmarks/GroupRegister.h"

#include "Common/IniTrees.h"
#include "bookmarks/BrowserGroups.h"
#include "controls/TreeWidgetRows.h"
#include "settings/OptionIndexes.h"
#include "settings/WendlarixOptions.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

const QString SettingsSection = QStringLiteral("GroupRegister");

// What a row carries: a copy of its source node's title and (current) address.
constexpr int TitleRole = Qt::UserRole;
constexpr int LocationRole = Qt::UserRole + 1;

}  // namespace

// ---------------------------------------------------------------------------------------------
// The question

TformQueryCollisionGroup::TformQueryCollisionGroup(QWidget* Parent) : QDialog(Parent)
{
    setWindowTitle(QStringLiteral("グループの追加"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    labelText = new QLabel(this);
    labelText->setWordWrap(true);
    btnOverwrite = new QPushButton(QStringLiteral("上書きする"), this);
    btnUniqueName = new QPushButton(QStringLiteral("ユニークな連番を付ける"), this);
    btnCancel = new QPushButton(QStringLiteral("キャンセル"), this);
    checkIgnoreCollision = new QCheckBox(QStringLiteral("今後この確認を行わない"), this);

    auto* Buttons = new QHBoxLayout;
    Buttons->addStretch();
    for (QPushButton* B : {btnOverwrite, btnUniqueName, btnCancel})
        Buttons->addWidget(B);
    auto* Layout = new QVBoxLayout(this);
    Layout->addWidget(labelText);
    Layout->addWidget(checkIgnoreCollision);
    Layout->addLayout(Buttons);

    connect(btnOverwrite, &QPushButton::clicked, this, [this] { btnOverwriteClick(gcpOverwrite); });
    connect(btnUniqueName, &QPushButton::clicked, this, [this] { btnOverwriteClick(gcpUniqueName); });
    connect(btnCancel, &QPushButton::clicked, this, [this] { btnOverwriteClick(gcpCancel); });
}

int32_t TformQueryCollisionGroup::Execute(const QString& Name)
{
    FTag = gcpCancel;
    labelText->setText(QStringLiteral("グループ %1 は既に存在します。").arg(Name) + QStringLiteral("\r\n")
                       + QStringLiteral("どのように処理しますか？"));
    exec();
    return FTag;
}

void TformQueryCollisionGroup::btnOverwriteClick(int32_t SenderTag)
{
    FTag = SenderTag;
    accept();
}

// ---------------------------------------------------------------------------------------------
// The registration dialog

TformGroupRegister::TformGroupRegister(QWidget* Parent) : QDialog(Parent)
{
    setWindowTitle(QStringLiteral("グループの登録"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    setSizeGripEnabled(true);
    resize(400, 360);

    TntLabel1 = new QLabel(QStringLiteral("グループに名前を付けて「グループリスト」に登録します"), this);
    editGroupName = new QComboBox(this);
    editGroupName->setEditable(true);
    editGroupName->setInsertPolicy(QComboBox::NoInsert);
    vtSites = new QTreeWidget(this);
    vtSites->setHeaderHidden(true);
    vtSites->setColumnCount(1);
    vtSites->setSelectionMode(QAbstractItemView::ExtendedSelection);
    vtSites->setDragDropMode(QAbstractItemView::InternalMove);
    vtSites->setDefaultDropAction(Qt::MoveAction);
    vtSites->installEventFilter(this);
    btnOK = new QPushButton(QStringLiteral("OK"), this);
    btnOK->setDefault(true);
    btnCancel = new QPushButton(QStringLiteral("キャンセル"), this);

    auto* Buttons = new QHBoxLayout;
    Buttons->addStretch();
    Buttons->addWidget(btnOK);
    Buttons->addWidget(btnCancel);
    auto* Layout = new QVBoxLayout(this);
    Layout->addWidget(TntLabel1);
    Layout->addWidget(editGroupName);
    Layout->addWidget(vtSites, 1);
    Layout->addLayout(Buttons);

    connect(btnOK, &QPushButton::clicked, this, [this] { btnOKClick(); });
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    // A drop moves rows (on a row: as its last child, above or below: before or after it); the
    // whole tree is shown open again afterwards.
    connect(vtSites->model(), &QAbstractItemModel::rowsInserted, this,
            [this] { QTimer::singleShot(0, vtSites, [this] { vtSites->expandAll(); }); });

    QueryCollision = [](QWidget* Parent, const QString& Name, bool& IgnoreFromNowOn) {
        TformQueryCollisionGroup Query(Parent);
        const int32_t Answer = Query.Execute(Name);
        IgnoreFromNowOn = Query.checkIgnoreCollision->isChecked();
        return Answer;
    };
}

void TformGroupRegister::LoadSettings(TWendlarixOptions* Options)
{
    TIniTree* Tree = Options->Tree();
    Tree->SelectSection(SettingsSection);
    const QString Placement = Tree->ReadString(QStringLiteral("Placement"), QString());
    const int32_t State = Tree->ReadInteger(QStringLiteral("WindowState"), 0);
    const int32_t Proc = Tree->ReadInteger(QStringLiteral("CollisionProc"), gcpOverwrite);
    CollisionProc = Proc == gcpUniqueName ? gcpUniqueName : gcpOverwrite;
    AskOnCollision = Options->Confirm->GetBoolean(OptionIndex::Confirm::GroupRegister);
    if (!Placement.isEmpty())
        StrToFormPlacement(Placement, this);
    if (State == 2)
        setWindowState(windowState() | Qt::WindowMaximized);
}

void TformGroupRegister::SaveSettings(TWendlarixOptions* Options)
{
    TIniTree* Tree = Options->Tree();
    Tree->SelectSection(SettingsSection);
    Tree->WriteString(QStringLiteral("Placement"), FormPlacementToStr(this));
    Tree->WriteInteger(QStringLiteral("WindowState"), isMaximized() ? 2 : 0);
    Tree->WriteInteger(QStringLiteral("CollisionProc"), CollisionProc);
    Options->Confirm->SetBoolean(OptionIndex::Confirm::GroupRegister, AskOnCollision);
}

bool TformGroupRegister::Execute(TBrowserGroupNode* SourceGroup, TBrowserGroupTree* GroupsTree)
{
    Prepare(SourceGroup, GroupsTree);
    if (exec() != QDialog::Accepted)
        return false;
    Store();
    return true;
}

void TformGroupRegister::Prepare(TBrowserGroupNode* SourceGroup, TBrowserGroupTree* GroupsTree)
{
    FGroupsTree = GroupsTree;
    editGroupName->clear();
    if (TCustomNode* Root = GroupsTree ? GroupsTree->GetRoot() : nullptr) {
        for (int I = 0; I < Root->ChildCount(); ++I) {
            auto* Group = dynamic_cast<TBrowserGroupNode*>(Root->Children(I));
            // Only groups: the placeholder that creates a new group is no name to register under.
            if (Group && !dynamic_cast<TBrowserSiteNode*>(Group) && !dynamic_cast<TBrowserGroupFactoryNode*>(Group))
                editGroupName->addItem(Group->GetCaption(), QVariant::fromValue(static_cast<void*>(Group)));
        }
    }
    editGroupName->setEditText(SourceGroup ? SourceGroup->GetCaption() : QString());
    FillSites(SourceGroup);
}

void TformGroupRegister::FillSites(TBrowserGroupNode* SourceGroup)
{
    vtSites->setUpdatesEnabled(false);
    vtSites->clear();
    const std::function<void(TCustomNode*, QTreeWidgetItem*)> Add = [&](TCustomNode* Node, QTreeWidgetItem* Parent) {
        for (int I = 0; I < Node->ChildCount(); ++I) {
            auto* Source = dynamic_cast<TBrowserGroupNode*>(Node->Children(I));
            if (!Source)
                continue;
            auto* Row = Parent ? new QTreeWidgetItem(Parent) : new QTreeWidgetItem(vtSites);
            Row->setText(0, Source->GetCaption());
            Row->setData(0, TitleRole, Source->Title);
            if (auto* Site = dynamic_cast<TBrowserSiteNode*>(Source))
                Row->setData(0, LocationRole, Site->GetLocation());
            Add(Source, Row);
        }
    };
    if (SourceGroup)
        Add(SourceGroup, nullptr);
    vtSites->expandAll();
    vtSites->setUpdatesEnabled(true);
}

TBrowserGroupNode* TformGroupRegister::ListedGroup(const QString& Name) const
{
    for (int I = 0; I < editGroupName->count(); ++I)
        if (editGroupName->itemText(I) == Name)
            return static_cast<TBrowserGroupNode*>(editGroupName->itemData(I).value<void*>());
    return nullptr;
}

void TformGroupRegister::btnOKClick()
{
    const QString Name = editGroupName->currentText();
    if (AskOnCollision && ListedGroup(Name)) {
        bool Ignore = false;
        const int32_t Answer = QueryCollision(this, Name, Ignore);
        // Cancel answers this one question only: it is neither kept as the rule nor stops the
        // question, or a later OK could never close the dialog again.
        if (Answer != gcpOverwrite && Answer != gcpUniqueName)
            return;
        CollisionProc = Answer;
        AskOnCollision = !Ignore;
    }
    accept();
}

void TformGroupRegister::Store()
{
    if (!FGroupsTree)
        return;
    const QString Name = editGroupName->currentText();
    TBrowserGroupNode* Target = ListedGroup(Name);
    if (!Target || CollisionProc != gcpOverwrite) {
        Target = FGroupsTree->AddGroup(Name);
    } else {
        FGroupsTree->DeleteChildren(Target);
    }
    for (int I = 0; I < vtSites->topLevelItemCount(); ++I)
        StoreSites(vtSites->topLevelItem(I), Target);
}

void TformGroupRegister::StoreSites(QTreeWidgetItem* Row, TBrowserGroupNode* Target)
{
    TBrowserSiteNode* Site;
    {
        const QScopedValueRollback<int32_t> SiteClass(FGroupsTree->CurrentClassID, 1);
        Site = static_cast<TBrowserSiteNode*>(FGroupsTree->AddChild(Target));
    }
    Site->Title = Row->data(0, TitleRole).toString();
    Site->Location = Row->data(0, LocationRole).toString();
    for (int I = 0; I < Row->childCount(); ++I)
        StoreSites(Row->child(I), Site);
}

bool TformGroupRegister::eventFilter(QObject* Watched, QEvent* Event)
{
    if (Watched == vtSites && Event->type() == QEvent::KeyPress
        && static_cast<QKeyEvent*>(Event)->key() == Qt::Key_Delete) {
        vtSitesKeyDown();
        return true;
    }
    return QDialog::eventFilter(Watched, Event);
}

void TformGroupRegister::vtSitesKeyDown()
{
    // Children go with their row.
    qDeleteAll(OutermostSelectedRows(vtSites));
    if (vtSites->topLevelItemCount() == 0)
        reject();
}

bool RegisterGroup(QWidget* Parent, TWendlarixOptions* Options, TBrowserGroupNode* SourceGroup,
                   TBrowserGroupTree* GroupsTree)
{
    TformGroupRegister Dialog(Parent);
    Dialog.LoadSettings(Options);
    if (!Dialog.Execute(SourceGroup, GroupsTree))
        return false;
    Dialog.SaveSettings(Options);
    return true;
}
