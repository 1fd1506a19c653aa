// The theme editor window: its components, the group outline, settings, loading and closing.
#include "themes/uThemeEditor.h"

#include "Common/IniTrees.h"
#include "Common/VirtualTreeObjects.h"
#include "controls/CustomEditLink.h"
#include "controls/FlatTabs.h"
#include "controls/altSplitter.h"
#include "platform/WideStrings.h"
#include "settings/WendlarixOptions.h"
#include "themes/LocalThemes.h"
#include "themes/ThemeValueTree.h"
#include "themes/uBitmapSelector.h"
#include "themes/uColorSelector.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QColorDialog>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QScopeGuard>
#include <QVBoxLayout>

namespace {

// Shared by LoadSettings and SaveSettings, so that what one writes the other finds.
const QString SettingsSection = QStringLiteral("ThemeEditor");

} // namespace

// ---------------------------------------------------------------------------------------------

// A row of the group outline: the group it stands for answers the row's text and paint, and its
// check box is the group's load flag.
class TformThemeEditor::TGroupRow : public TNodeObject {
public:
    explicit TGroupRow(TThemeValueGroupNode* Group) : FGroup(Group) {}
    TThemeValueGroupNode* Group() const { return FGroup; }

    void GetText(TVirtualStringTree* Sender, PVirtualNode Node, int Column, TVSTTextType TextType, QString& CellText) override
    {
        // Other text types leave CellText as the caller passed it.
        if (TextType == ttNormal)
            CellText = FGroup->Title;
    }
    void PaintText(TVirtualStringTree* Sender, QStyleOptionViewItem& Option, PVirtualNode Node, int Column, TVSTTextType TextType, bool Selected) override
    {
        FGroup->PaintText(Sender, Option, Node, Column, TextType, Selected);
    }
    void Checked(TVirtualStringTree* Sender, PVirtualNode Node) override
    {
        // Carries the user's tick from the box to the group. The other direction, from flag to
        // box, is done by OnInitNode for a new row and by RefreshGroupRow later.
        FGroup->LoadSection = CheckStateToQt(Sender->Model()->CheckState(Node)) == Qt::Checked;
    }

private:
    TThemeValueGroupNode* FGroup;
};

// ---------------------------------------------------------------------------------------------

TformThemeEditor::TformThemeEditor(TThemeTargets& Targets, QWidget* Owner)
    : QWidget(Owner, Qt::Window | Qt::WindowStaysOnTopHint), FTargets(Targets)
{
    // close() therefore ends in the deletion of the window, and a pointer to it must not be used
    // after that.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("テーマの編集"));
    resize(695, 684);
    // The order matters: the selectors are placed on pages made by CreateComponents, and
    // WireGroups creates FGroupSource, which BuildGroupTree needs when the schema is loaded below.
    CreateComponents();
    CreateSelectors();
    BuildPresetMenu();
    WireGroups();
    WireProperties();

    ValueTree = TCustomTree::New<TThemeValueTree>();
    const QString Schema = ThemeSchemaFileName(FTargets.ProgramFolder());
    // Without a schema file the window still opens, with an empty value tree and no group rows.
    if (QFileInfo(Schema).isFile()) {
        // Set before LoadFromFile, because the outline is handed over through this callback and
        // the group rows are built from it.
        ValueTree->OnLoadOutline = [this](TThemeValueTree* Sender, TIniNode* Outline, TWideStringList* Groups) {
            BuildGroupTree(Sender, Outline, Groups);
        };
        ValueTree->LoadFromFile(Schema);
    }
}

TformThemeEditor::~TformThemeEditor()
{
    // The views and pickers outlive the value tree (they are children): they let go of its
    // nodes first.
    FEditLink.reset();
    ColorSelector->State.Node = nullptr;
    BitmapSelector->Node = nullptr;
    vtProperties->Model()->SetSource(nullptr);
    FGroupSource.reset();
}

void TformThemeEditor::CreateComponents()
{
    // Both trees are created without a parent; adding them to altSplitter1 below gives them one.
    vtGroups = new TVirtualStringTree;
    vtGroups->setObjectName(QStringLiteral("vtGroups"));
    vtGroups->setHeaderHidden(true);
    vtGroups->setEditTriggers(QAbstractItemView::NoEditTriggers);

    vtProperties = new TThemePropertyTree;
    vtProperties->setObjectName(QStringLiteral("vtProperties"));
    vtProperties->Model()->SetColumns({QStringLiteral("プロパティ"), QStringLiteral("設定値")});
    vtProperties->setRootIsDecorated(false);
    vtProperties->setSelectionBehavior(QAbstractItemView::SelectRows);
    vtProperties->setSelectionMode(QAbstractItemView::SingleSelection);
    // A click on a row that is already selected, or the edit key, opens the in-place editor, which
    // is what labelBlankMessage2 tells the user.
    vtProperties->setEditTriggers(QAbstractItemView::SelectedClicked | QAbstractItemView::EditKeyPressed);
    vtProperties->setContextMenuPolicy(Qt::CustomContextMenu);
    // With no stretching the last column keeps its own width, so the widths that SaveSettings
    // stores are the ones the user set.
    vtProperties->header()->setStretchLastSection(false);
    vtProperties->header()->resizeSection(0, 250);
    vtProperties->header()->resizeSection(1, 150);

    altSplitter1 = new TaltSplitter(alLeft, this);
    altSplitter1->setObjectName(QStringLiteral("altSplitter1"));
    altSplitter1->addWidget(vtGroups);
    altSplitter1->addWidget(vtProperties);
    // When the window is resized, the property list takes the extra width and the group outline
    // keeps its own.
    altSplitter1->setStretchFactor(0, 0);
    altSplitter1->setStretchFactor(1, 1);
    altSplitter1->setSizes({193, 695 - 193});

    panelBottom = new QWidget(this);
    panelBottom->setFixedHeight(233);
    pagesPropertyEditor = new TFlatPageControl(panelBottom);
    pagesPropertyEditor->setObjectName(QStringLiteral("pagesPropertyEditor"));
    pagesPropertyEditor->SetTabHeight(-1);
    pageBlank = new TFlatTabSheet(pagesPropertyEditor);
    pageColorSelector = new TFlatTabSheet(pagesPropertyEditor);
    pageBitmapSelector = new TFlatTabSheet(pagesPropertyEditor);

    labelPropertyName = new QLabel(pageBlank);
    QFont Bold = labelPropertyName->font();
    Bold.setBold(true);
    labelPropertyName->setFont(Bold);
    labelBlankMessage1 = new QLabel(QStringLiteral("この項目の設定にはインプレースエディタを利用してください"), pageBlank);
    labelBlankMessage2 = new QLabel(QStringLiteral("インプレースエディタを表示するには，選択状態の設定値をクリックします．"), pageBlank);
    labelBlankMessage1->hide();
    labelBlankMessage2->hide();
    auto* BlankLayout = new QVBoxLayout(pageBlank);
    BlankLayout->addWidget(labelPropertyName);
    BlankLayout->addWidget(labelBlankMessage1);
    BlankLayout->addWidget(labelBlankMessage2);
    BlankLayout->addStretch();

    checkAutoPreview = new QCheckBox(QStringLiteral("オートプレビュー"), panelBottom);
    btnOK = new QPushButton(QStringLiteral("OK"), panelBottom);
    btnCancel = new QPushButton(QStringLiteral("キャンセル"), panelBottom);
    connect(btnOK, &QPushButton::clicked, this, [this] { GuardedCall([this] { OK(); }); });
    connect(btnCancel, &QPushButton::clicked, this, [this] { GuardedCall([this] { Cancel(); }); });
    auto* Buttons = new QHBoxLayout;
    Buttons->addWidget(checkAutoPreview);
    Buttons->addStretch();
    Buttons->addWidget(btnOK);
    Buttons->addWidget(btnCancel);
    auto* BottomLayout = new QVBoxLayout(panelBottom);
    BottomLayout->setContentsMargins(4, 4, 4, 4);
    BottomLayout->addWidget(pagesPropertyEditor, 1);
    BottomLayout->addLayout(Buttons);

    auto* Layout = new QVBoxLayout(this);
    Layout->setContentsMargins(0, 0, 0, 0);
    Layout->setSpacing(0);
    Layout->addWidget(altSplitter1, 1);
    Layout->addWidget(panelBottom);

    ColorDialog = new QColorDialog(this);
    ColorDialog->setOption(QColorDialog::DontUseNativeDialog);
    // Color is written after acceptance only, so a cancelled dialog leaves the caller's colour as
    // it was.
    ExecuteColorDialog = [this](TColor& Color) {
        if (ColorDialog->exec() != QDialog::Accepted)
            return false;
        Color = QRgbToColor(ColorDialog->selectedColor().rgb());
        return true;
    };
    pagesPropertyEditor->SetActivePage(pageBlank);
}

void TformThemeEditor::CreateSelectors()
{
    ColorSelector = new TformColorSelector(pageColorSelector);
    auto* ColorLayout = new QVBoxLayout(pageColorSelector);
    ColorLayout->setContentsMargins(0, 0, 0, 0);
    ColorLayout->addWidget(ColorSelector);
    // The pickers report from their own buttons' handlers.
    ColorSelector->State.OnValueChanged = [this](TThemeValueNode* Node) {
        GuardedCall([&] {
            RefreshValueRow(Node);
            ValueChanged(Node);
        });
    };
    ColorSelector->show();

    BitmapSelector = new TformBitmapSelector(pageBitmapSelector);
    auto* BitmapLayout = new QVBoxLayout(pageBitmapSelector);
    BitmapLayout->setContentsMargins(0, 0, 0, 0);
    BitmapLayout->addWidget(BitmapSelector);
    BitmapSelector->ThemeFolder = FTargets.ThemeFolder();
    BitmapSelector->OnValueChanged = [this](TThemeValueNode* Node) {
        GuardedCall([&] {
            RefreshValueRow(Node);
            ValueChanged(Node);
        });
    };
    BitmapSelector->show();
}

void TformThemeEditor::WireGroups()
{
    FGroupSource = std::make_unique<TNodeObjectSource>(vtGroups);
    TVirtualTreeModel* M = vtGroups->Model();
    M->OnInitNode = [](TVirtualTreeModel* Sender, PVirtualNode Node) {
        // A node is the row's TNodeObject pointer, so it is converted to that type before the step
        // down to TGroupRow. The downcast is unchecked and relies on BuildGroupTree adding no
        // other kind of row.
        auto* Row = static_cast<TGroupRow*>(static_cast<TNodeObject*>(Node));
        Sender->SetCheckType(Node, ctCheckBox);
        Sender->SetCheckState(Node, Row->Group()->LoadSection ? csCheckedNormal : csUncheckedNormal);
    };
    connect(vtGroups->selectionModel(), &QItemSelectionModel::currentChanged, this, [this](const QModelIndex& Current) {
        GuardedCall([&] {
            // A current index that belongs to no group row, as after the selection is cleared,
            // leaves the shown group in place.
            if (TThemeValueGroupNode* G = GroupOfRow(Current))
                ShowGroup(G);
        });
    });
}

TThemeValueGroupNode* TformThemeEditor::GroupOfRow(const QModelIndex& Index) const
{
    PVirtualNode Node = vtGroups->Model()->NodeOf(Index);
    // The node is compared by address with the known rows and not cast, so an unknown one gives
    // nullptr.
    for (const auto& [Row, Depth] : FGroupRows)
        if (static_cast<TNodeObject*>(Row) == Node)
            return Row->Group();
    return nullptr;
}

QModelIndex TformThemeEditor::GroupIndex(TThemeValueGroupNode* Group) const
{
    // The reverse of GroupOfRow. A group that the outline does not list has no row and gives an
    // invalid index.
    for (const auto& [Row, Depth] : FGroupRows)
        if (Row->Group() == Group)
            return vtGroups->Model()->IndexOf(static_cast<TNodeObject*>(Row));
    return QModelIndex();
}

void TformThemeEditor::BuildGroupTree(TThemeValueTree*, TIniNode* Outline, TWideStringList* Groups)
{
    // Adds a row for each outline entry that names a group still in Groups, in outline order.
    // Matched groups are taken out of the list, so what is left in it afterwards are the groups
    // the outline did not place.
    vtGroups->setUpdatesEnabled(false);
    // The guard turns painting on again however the function is left, also by an exception.
    const auto Updated = qScopeGuard([this] { vtGroups->setUpdatesEnabled(true); });
    for (int I = 0; I < Outline->ChildCount(); ++I) {
        QString Name = static_cast<const TIniNode*>(Outline->Children(I))->Name;
        int Level = 0;
        // Leading dashes give the level: "-- Menu" has level 2 and, after trimming, the name
        // "Menu".
        while (Level < Name.size() && Name[Level] == u'-')
            ++Level;
        Name = TrimControls(Name.mid(Level));
        int Found = -1;
        for (int G = 0; G < Groups->Count() && Found < 0; ++G)
            if (CompareIniNames(Groups->Strings(G), Name) == 0)
                Found = G;
        // An entry without a matching group adds no row, so entries below it attach to the nearest
        // shallower row that does exist.
        if (Found < 0)
            continue;
        // The parent is the nearest row above, counting back from the last, that lies shallower.
        TGroupRow* Parent = nullptr;
        // Depth is the real depth in the tree, not the number of dashes, so skipped levels close
        // up. For "A", "--B", "-C", "--D": B goes under A at depth 1; C passes over B (1 is not
        // below 1) and goes under A at depth 1; D goes under C at depth 2. A dashed entry with no
        // row before it becomes a top row.
        int Depth = 0;
        if (Level > 0)
            for (auto It = FGroupRows.rbegin(); It != FGroupRows.rend(); ++It)
                if (It->second < Level) {
                    Parent = It->first;
                    Depth = It->second + 1;
                    break;
                }
        auto* Group = static_cast<TThemeValueGroupNode*>(Groups->Objects(Found));
        // FGroupSource takes ownership of the row. FGroupRows keeps plain pointers, which are
        // valid only as long as the source lives.
        auto* Row = static_cast<TGroupRow*>(FGroupSource->AddChild(Parent, std::make_unique<TGroupRow>(Group)));
        FGroupRows.emplace_back(Row, Depth);
        // Comes after the group was read, because deleting shifts the indexes. A later entry
        // repeating the name no longer finds this group and cannot add it twice.
        Groups->Delete(Found);
    }
    vtGroups->FullExpand();
}

void TformThemeEditor::RefreshGroupRow(TThemeValueGroupNode* Group)
{
    // Copies the flag to the box, for changes to LoadSection that did not come from a click on it.
    // A group without a row changes nothing here.
    for (const auto& [Row, Depth] : FGroupRows)
        if (Row->Group() == Group)
            vtGroups->Model()->SetCheckState(static_cast<TNodeObject*>(Row), Group->LoadSection ? csCheckedNormal : csUncheckedNormal);
    vtGroups->viewport()->update();
}

void TformThemeEditor::RefreshGroupChecks()
{
    // The boxes do not follow LoadSection by themselves, so LoadTheme calls this after it has read
    // a theme.
    for (const auto& [Row, Depth] : FGroupRows)
        RefreshGroupRow(Row->Group());
}

// ---------------------------------------------------------------------------------------------

void TformThemeEditor::LoadSettings(TWendlarixOptions* Options)
{
    TIniTree* Tree = Options->Tree();
    // Selects the section that the reads below refer to, so it has to come first.
    Tree->SelectSection(SettingsSection);
    const QString Placement = Tree->ReadString(QStringLiteral("Placement"), QString());
    // Restored before the splitter, since a new window size also changes the total width that is
    // divided below.
    if (!Placement.isEmpty())
        StrToFormPlacement(Placement, this);
    const int GroupsWidth = Tree->ReadInteger(QStringLiteral("vtGroups.Width"), 0);
    // A missing entry reads as 0 and keeps the default split.
    if (GroupsWidth > 0) {
        const QList<int> Sizes = altSplitter1->sizes();
        const int Total = Sizes.size() == 2 ? Sizes[0] + Sizes[1] : width();
        // With sizes 193 and 502 the total is 695, so a stored 250 gives 250 and 445. A stored 800
        // would leave -105, which is raised to 1 so that no negative size is passed.
        altSplitter1->setSizes({GroupsWidth, std::max(Total - GroupsWidth, 1)});
    }
    checkAutoPreview->setChecked(Tree->ReadBool(QStringLiteral("AutoPreview"), false));
    StrToHeaderColumnWidths(Tree->ReadString(QStringLiteral("vtProperties.Header.Columns.Width"), QString()),
                            vtProperties->header());
}

void TformThemeEditor::SaveSettings(TWendlarixOptions* Options)
{
    TIniTree* Tree = Options->Tree();
    Tree->SelectSection(SettingsSection);
    Tree->WriteString(QStringLiteral("Placement"), FormPlacementToStr(this));
    // The outline's own width is the fallback should the splitter report no sizes.
    Tree->WriteInteger(QStringLiteral("vtGroups.Width"), altSplitter1->sizes().value(0, vtGroups->width()));
    Tree->WriteBool(QStringLiteral("AutoPreview"), checkAutoPreview->isChecked());
    Tree->WriteString(QStringLiteral("vtProperties.Header.Columns.Width"), HeaderColumnWidthsToStr(vtProperties->header()));
}

void TformThemeEditor::LoadTheme(const QString& FileName)
{
    // Remembered even when the file does not exist yet, because OK saves to this name.
    ThemeFileName = FileName;
    QDir().mkpath(QFileInfo(FileName).absolutePath());
    // For a theme without a file the editor keeps the values it already holds.
    if (!QFileInfo(FileName).isFile())
        return;
    ValueTree->LoadTheme(FileName);
    RefreshGroupChecks();
    // Makes the property list read its rows again, now that the values behind them have been
    // replaced.
    vtProperties->Model()->Reset();
}

// ---------------------------------------------------------------------------------------------

void TformThemeEditor::OK()
{
    // Repeated from LoadTheme, as the folder may have been removed while the editor was open.
    QDir().mkpath(QFileInfo(ThemeFileName).absolutePath());
    ValueTree->SaveToFile(ThemeFileName);
    bool AnyChanged = false;
    for (int I = 0; I < ValueTree->GroupCount(); ++I)
        AnyChanged = AnyChanged || ValueTree->Group(I)->Changed;
    // One changed group is enough to apply the theme; with none changed the file is still written,
    // but nothing is applied.
    if (AnyChanged)
        ApplyPreview();
    // Set before close(), which calls closeEvent at once; with another kind there, a previewed
    // theme would be loaded again from disk.
    FCloseKind = ckOK;
    close();
}

void TformThemeEditor::Cancel()
{
    // The close box does not pass through here, so closeEvent tests for ckOK and treats all else
    // as a cancel.
    FCloseKind = ckCancel;
    close();
}

void TformThemeEditor::closeEvent(QCloseEvent* Event)
{
    // Cancel and the close box alike give the browser the theme on disk back once a preview
    // changed it; OK has just written and applied what the editor holds.
    if (FCloseKind != ckOK && Previewed)
        GuardedCall([this] { LoadCurrentTheme(FTargets); });
    // A window can receive more than one close event, and the flag lets OnClose run for the first
    // alone. It is set before the call, so a close triggered from inside OnClose does not report
    // again.
    if (!FCloseReported) {
        FCloseReported = true;
        if (OnClose)
            GuardedCall([this] { OnClose(this); });
    }
    // Lets the close go through, after which WA_DeleteOnClose deletes the window; OnClose above
    // still received a complete object.
    Event->accept();
}
