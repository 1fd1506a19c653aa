// The theme editor window: the property list, in-place editing, the pickers' reports, the preset
// menu and the preview.
#include "themes/uThemeEditor.h"

#include "Common/IniTrees.h"
#include "Common/VirtualTreeObjects.h"
#include "controls/CustomEditLink.h"
#include "controls/FlatTabs.h"
#include "platform/WideStrings.h"
#include "themes/LocalThemes.h"
#include "themes/ThemeValueTree.h"
#include "themes/uBitmapSelector.h"
#include "themes/uColorSelector.h"
#include "themes/uInputSetValues.h"

#include <QComboBox>
#include <QCheckBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPixmap>
#include <QProxyStyle>
#include <QStyleOptionMenuItem>
#include <QScopeGuard>
#include <QSpinBox>

namespace {

// Row handles of the property list are the value objects' own addresses. The pointer must be a
// TThemeValueNode* at the moment it becomes a void*, because ValueOfRow casts straight back to
// that type, and a pointer to another base could hold a different address.
PVirtualNode RowNode(TThemeValueNode* Node)
{
    return static_cast<void*>(Node);
}

TThemeValueNode* ValueOfRow(PVirtualNode Node)
{
    return static_cast<TThemeValueNode*>(Node);
}

// The preset items of the colour menu are drawn here: the background in the highlight colour
// while the item is selected, a swatch 40 pixels wide at the left edge (moved 4 pixels in, 3
// pixels shorter at top and bottom) outlined in black, and the caption 48 pixels from the left,
// on one line, centred in height. Such an item measures its caption's width plus the swatch's
// room by its height + 4. Every other item (the colour dialog's, the separator) keeps the
// style's own drawing.
class TPresetMenuStyle : public QProxyStyle {
public:
    // The swatch's 4 pixel inset, its 40 pixels and a gap of 4 add up to 48. Drawing and measuring
    // both use it, so they have to stay in step.
    static constexpr int CaptionLeft = 48;

    void drawControl(ControlElement Element, const QStyleOption* Option, QPainter* Painter,
                     const QWidget* Widget) const override
    {
        const auto* Item = qstyleoption_cast<const QStyleOptionMenuItem*>(Option);
        // An Index below 0 stands for everything that is no preset item, including other control
        // elements, and sends the call to the base style.
        const int Index = Element == CE_MenuItem && Item ? PresetOf(*Item) : -1;
        if (Index < 0) {
            QProxyStyle::drawControl(Element, Option, Painter, Widget);
            return;
        }
        const QRect R = Item->rect;
        const bool Selected = Item->state & State_Selected;
        Painter->save();
        Painter->fillRect(R, Selected ? Item->palette.highlight() : Item->palette.window());
        const TColor Color = TPresetColors::Instance().Colors(Index);
        Painter->setPen(Qt::black);
        // A preset whose colour is clNone has nothing to fill with, so it shows as an empty
        // outlined box over the item's background.
        Painter->setBrush(Color == clNone ? QBrush(Qt::NoBrush) : QBrush(ColorToQColor(Color)));
        // An outline drawn with a one pixel pen reaches one pixel past the rectangle's width and
        // height, so both are cut by 1. In an item 20 high the swatch covers rows 3 to 16, which
        // leaves 3 free above and below.
        Painter->drawRect(QRect(R.left() + 4, R.top() + 3, 40, R.height() - 6).adjusted(0, 0, -1, -1));
        Painter->setPen(Selected ? Item->palette.highlightedText().color() : Item->palette.text().color());
        Painter->setFont(Item->font);
        Painter->drawText(R.adjusted(CaptionLeft, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                          Item->text);
        Painter->restore();
    }

    QSize sizeFromContents(ContentsType Type, const QStyleOption* Option, const QSize& Size,
                           const QWidget* Widget) const override
    {
        const auto* Item = qstyleoption_cast<const QStyleOptionMenuItem*>(Option);
        if (Type != CT_MenuItem || !Item || PresetOf(*Item) < 0)
            return QProxyStyle::sizeFromContents(Type, Option, Size, Widget);
        const QFontMetrics Metrics(Item->font);
        // The 8 is the margin right of the caption: a caption 60 pixels wide asks for 48 + 60 + 8
        // = 116.
        return QSize(CaptionLeft + Metrics.horizontalAdvance(Item->text) + 8, Metrics.height() + 4);
    }

private:
    // The preset an item stands for, by its caption (the presets' names are distinct).
    static int PresetOf(const QStyleOptionMenuItem& Item)
    {
        return Item.menuItemType == QStyleOptionMenuItem::Normal ? TPresetColors::Instance().IndexOf(Item.text) : -1;
    }
};

} // namespace

bool TThemePropertyTree::edit(const QModelIndex& Index, EditTrigger Trigger, QEvent* Event)
{
    // The delegate first: a click on a check box is the view's own.
    if (TVirtualStringTree::edit(Index, Trigger, Event))
        return true;
    // Qt passes AllEditTriggers when edit is called from code, which counts as a request whatever
    // triggers the view has enabled. NoEditTriggers only offers an event to the delegate and never
    // starts an editor here.
    const bool Request = Trigger == AllEditTriggers || (Trigger != NoEditTriggers && (editTriggers() & Trigger));
    return Request && Index.isValid() && OnEditRequest && OnEditRequest(Index);
}

void TThemePropertyTree::drawRow(QPainter* Painter, const QStyleOptionViewItem& Option, const QModelIndex& Index) const
{
    // The row is painted first, since its cell backgrounds would otherwise cover the lines.
    TVirtualStringTree::drawRow(Painter, Option, Index);
    Painter->save();
    Painter->setPen(palette().color(QPalette::Midlight));
    const QRect& R = Option.rect;
    Painter->drawLine(R.left(), R.bottom(), R.right(), R.bottom());
    for (int C = 0; C < header()->count(); ++C) {
        // The line sits on the last pixel of the column: a section at 0 with width 120 gets it at
        // 119. The viewport position already takes horizontal scrolling into account.
        const int X = header()->sectionViewportPosition(C) + header()->sectionSize(C) - 1;
        Painter->drawLine(X, R.top(), X, R.bottom());
    }
    Painter->restore();
}

// ---------------------------------------------------------------------------------------------

int TformThemeEditor::TPropertySource::NodeChildCount(PVirtualNode Node) const
{
    // Only the root has children, which makes the list flat, and without a current group it is
    // empty.
    return Node == RootNode() && FOwner->CurrentGroup ? FOwner->CurrentGroup->ValueCount() : 0;
}

PVirtualNode TformThemeEditor::TPropertySource::NodeChild(PVirtualNode, int Index) const
{
    // Needs a current group and an Index below NodeChildCount; neither is checked here.
    return RowNode(FOwner->CurrentGroup->GetValue(Index));
}

void TformThemeEditor::WireProperties()
{
    FPropertySource = std::make_unique<TPropertySource>(this);
    BindNodeObjectEvents(vtProperties, [](PVirtualNode Node) -> IVSTNodeObject* { return ValueOfRow(Node); });
    TVirtualTreeModel* M = vtProperties->Model();
    M->OnInitNode = [](TVirtualTreeModel* Sender, PVirtualNode Node) {
        Sender->SetCheckType(Node, ctCheckBox);
        // Enabled is copied into the model when a row is initialised. Later changes to the field
        // don't reach the check box by themselves, which is why RefreshValueRow sets the state
        // again.
        Sender->SetCheckState(Node, ValueOfRow(Node)->Enabled ? csCheckedNormal : csUncheckedNormal);
    };
    M->OnChecked = [this](TVirtualTreeModel* Sender, PVirtualNode Node) {
        ValueCheckChanged(ValueOfRow(Node), CheckStateToQt(Sender->CheckState(Node)) == Qt::Checked);
    };
    // The source goes in after the callbacks, so that no row is initialised without its check box.
    // The model gets a plain pointer; the editor keeps ownership.
    M->SetSource(FPropertySource.get());
    vtProperties->OnEditRequest = [this](const QModelIndex& Cell) {
        bool Begun = false;
        // Begun is set only when EditCell returns, so an exception inside it leaves false, meaning
        // no editor was started.
        GuardedCall([&] { Begun = EditCell(Cell); });
        return Begun;
    };
    // Listening to the row rather than the cell means that moving between the two columns of one
    // value doesn't load its picker again. When there is no current row the page stays as it is.
    connect(vtProperties->selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this](const QModelIndex& Current) {
        GuardedCall([&] {
            if (PVirtualNode Node = vtProperties->Model()->NodeOf(Current))
                vtPropertiesFocusChanged(ValueOfRow(Node));
        });
    });
    // The menu acts on the focused value, not on the row under the pointer, and opens only when
    // that value is a colour. For a scroll area Pos is in viewport coordinates, hence the mapping
    // through the viewport.
    connect(vtProperties, &QWidget::customContextMenuRequested, this, [this](const QPoint& Pos) {
        TThemeValueNode* V = FocusedValue();
        if (V && V->Kind == tvkColor)
            pmenuPresetColors->popup(vtProperties->viewport()->mapToGlobal(Pos));
    });
    InputSetValues = [this](const TWideStringList& Items, QString& Value, const QPoint& TopLeft) {
        TformInputSetValues Input(this);
        Input.move(TopLeft);
        return Input.Execute(Items, Value);
    };
}

void TformThemeEditor::BuildPresetMenu()
{
    pmenuPresetColors = new QMenu(this);
    auto* Style = new TPresetMenuStyle;
    // QMenu::setStyle doesn't take ownership, so the menu is made the style's parent and frees it.
    Style->setParent(pmenuPresetColors);
    pmenuPresetColors->setStyle(Style);
    D1 = pmenuPresetColors->addAction(QStringLiteral("カラーダイアログ(&D)..."));
    connect(D1, &QAction::triggered, this, [this] { GuardedCall([this] { D1Click(); }); });
    pmenuPresetColors->addSeparator();
    const TPresetColors& Presets = TPresetColors::Instance();
    for (int I = 0; I < Presets.Count(); ++I) {
        QAction* Item = pmenuPresetColors->addAction(Presets.Names(I));
        Item->setData(uint(Presets.Colors(I)));
        connect(Item, &QAction::triggered, this, [this, I] { GuardedCall([this, I] { PresetColorClick(I); }); });
    }
}

TThemeValueGroupNode* TformThemeEditor::GroupOf(TThemeValueNode* Node)
{
    // Gives null for a missing node and also for a parent that is not a group, so callers have to
    // test the result.
    return Node ? dynamic_cast<TThemeValueGroupNode*>(Node->Parent()) : nullptr;
}

QModelIndex TformThemeEditor::PropertyIndex(TThemeValueNode* Node, int Column) const
{
    if (!Node)
        return QModelIndex();
    // The rows are made when they are first counted.
    vtProperties->Model()->rowCount();
    return vtProperties->Model()->IndexOf(RowNode(Node), Column);
}

TThemeValueNode* TformThemeEditor::FocusedValue() const
{
    PVirtualNode Node = vtProperties->Model()->NodeOf(vtProperties->currentIndex());
    return Node ? ValueOfRow(Node) : nullptr;
}

void TformThemeEditor::RefreshValueRow(TThemeValueNode* Node)
{
    // A value without a row, such as one outside CurrentGroup, is passed over.
    if (!Node || !PropertyIndex(Node).isValid())
        return;
    vtProperties->Model()->SetCheckState(RowNode(Node), Node->Enabled ? csCheckedNormal : csUncheckedNormal);
    vtProperties->Model()->NodeChanged(RowNode(Node));
}

void TformThemeEditor::ShowGroup(TThemeValueGroupNode* Group)
{
    // Showing the same group again must not reset the model, which would lose the focused row.
    if (Group == CurrentGroup)
        return;
    vtProperties->setUpdatesEnabled(false);
    // The guard turns painting on again even when the reset throws.
    const auto Updated = qScopeGuard([this] { vtProperties->setUpdatesEnabled(true); });
    // Set before Reset, because the source reads the rows from CurrentGroup.
    CurrentGroup = Group;
    vtProperties->Model()->Reset();
}

void TformThemeEditor::ValueCheckChanged(TThemeValueNode* Node, bool Checked)
{
    // Unlike ValueChanged, a check box click neither sets the group's load flag nor runs a
    // preview. The change waits for the next ApplyPreview, which takes it only if the group is
    // loaded.
    Node->Enabled = Checked;
    // What a preview or OK applies follows the check box, so the group has changes to apply.
    if (TThemeValueGroupNode* Group = GroupOf(Node)) {
        Group->Changed = true;
        vtGroups->viewport()->update();
    }
}

void TformThemeEditor::ShowBlankPage(const QString& Key)
{
    labelPropertyName->setText(Key);
    labelBlankMessage1->show();
    labelBlankMessage2->show();
    pagesPropertyEditor->SetActivePage(pageBlank);
}

void TformThemeEditor::vtPropertiesFocusChanged(TThemeValueNode* Node)
{
    if (!Node)
        return;
    switch (Node->Kind) {
    case tvkColor:
        // The selector gets its value before its page is brought up, so the page doesn't appear
        // with the previous one.
        ColorSelector->Select(Node);
        pagesPropertyEditor->SetActivePage(pageColorSelector);
        break;
    case tvkBitmap:
    case tvkIcon:
        BitmapSelector->Select(Node);
        pagesPropertyEditor->SetActivePage(pageBitmapSelector);
        break;
    default:
        ShowBlankPage(Node->Key);
    }
}

// ---------------------------------------------------------------------------------------------

void TformThemeEditor::vtPropertiesEditing(TThemeValueNode* Node, int Column, bool& Allowed)
{
    // More than a query: for a Set value the call itself runs the value-set window, whichever
    // column was asked for. Allowed stays false then, so EditCell starts no in-place editor on top
    // of it.
    Allowed = false;
    if (!Node)
        return;
    switch (Node->Kind) {
    case tvkInteger:
    case tvkBoolean:
    case tvkString:
    case tvkChoice:
        Allowed = Column == 1;
        break;
    case tvkSet:
        RunSetInput(Node);
        break;
    default:
        break;
    }
}

void TformThemeEditor::RunSetInput(TThemeValueNode* Node)
{
    if (!Node->Items || !InputSetValues)
        return;
    const QRect Cell = vtProperties->visualRect(PropertyIndex(Node, 1));
    // The window opens directly under the value cell: a cell at top 40 with height 18 puts it at
    // 58 in the viewport, which is then mapped to the screen.
    const QPoint TopLeft = vtProperties->viewport()->mapToGlobal(QPoint(Cell.left(), Cell.top() + Cell.height()));
    // The window works on a copy, so a cancelled input leaves the node untouched.
    QString Value = Node->Value;
    if (!InputSetValues(*Node->Items, Value, TopLeft))
        return;
    Node->SetValue(Value);
    RefreshValueRow(Node);
    ValueChanged(Node);
}

std::unique_ptr<TCustomEditLink> TformThemeEditor::vtPropertiesCreateEditor(TThemeValueNode* Node, const QModelIndex& Cell)
{
    std::unique_ptr<TCustomEditLink> Link;
    switch (Node->Kind) {
    case tvkInteger:
        Link = std::make_unique<TSpinEditLink>();
        break;
    case tvkBoolean:
        // The order matters: index 1 means True both when the start item is chosen below and when
        // vtPropertiesNewValue reads the box.
        Link = std::make_unique<TComboEditLink>(QStringList{QStringLiteral("False"), QStringLiteral("True")});
        break;
    case tvkString:
        Link = std::make_unique<TEditEditLink>();
        break;
    case tvkChoice: {
        QStringList Items;
        for (int I = 0; Node->Items && I < Node->Items->Count(); ++I)
            Items << Node->Items->Strings(I);
        Link = std::make_unique<TComboEditLink>(Items);
        break;
    }
    default:
        return nullptr;
    }
    if (!Link->Prepare(vtProperties, Cell))
        return nullptr;
    // Prepare shows the cell's text; the controls start where the value's kind says.
    QWidget* Control = Link->EditControl();
    // The range has to be set before the value, because setValue clamps to it: with 1 to 10 a
    // stored 25 starts at 10. A Max below Min collapses the range to Min alone.
    if (auto* Spin = qobject_cast<QSpinBox*>(Control)) {
        // A stored text that is no number starts at 0 (or the range's nearest end).
        if (Node->HasRange())
            Spin->setRange(Node->Min, std::max(Node->Min, Node->Max));
        Spin->setValue(Node->IntegerValue());
    } else if (auto* Combo = qobject_cast<QComboBox*>(Control)) {
        // Any text other than "True" in some letter case, an empty one included, starts at False.
        if (Node->Kind == tvkBoolean)
            Combo->setCurrentIndex(Node->Value.compare(u"True", Qt::CaseInsensitive) == 0 ? 1 : 0);
        else
            Combo->setCurrentIndex(Node->Items ? Node->Items->IndexOf(Node->Value) : -1);
    }
    return Link;
}

bool TformThemeEditor::EditCell(const QModelIndex& Cell)
{
    PVirtualNode Row = vtProperties->Model()->NodeOf(Cell);
    if (!Row)
        return false;
    TThemeValueNode* Node = ValueOfRow(Row);
    bool Allowed = false;
    vtPropertiesEditing(Node, Cell.column(), Allowed);
    if (!Allowed)
        return false;
    // An edit still open takes its value before the next begins; the old link may be inside one
    // of its own calls, so it goes later.
    if (FEditLink) {
        if (FEditLink->EditControl() && FEditLink->EditControl()->isVisible())
            FEditLink->End();
        FEditLink.release()->deleteLater();
    }
    std::unique_ptr<TCustomEditLink> Link = vtPropertiesCreateEditor(Node, Cell);
    if (!Link)
        return false;
    // The node is fixed when the edit starts, so the result reaches the right value even if the
    // focus has moved on by then. It must outlive the link.
    Link->OnNewValue = [this, Node](TCustomEditLink*, const QModelIndex&, int, QWidget* Editor) {
        GuardedCall([&] { vtPropertiesNewValue(Node, Editor); });
    };
    // Stored before Begin, so that EditLink() already returns the new link while the edit starts.
    FEditLink = std::move(Link);
    return FEditLink->Begin();
}

void TformThemeEditor::vtPropertiesNewValue(TThemeValueNode* Node, QWidget* Editor)
{
    if (!Node || !Editor)
        return;
    QString Text;
    switch (Node->Kind) {
    case tvkInteger: {
        auto* Spin = qobject_cast<QSpinBox*>(Editor);
        if (!Spin)
            return;
        // Takes in typed text that the spin box has not yet turned into its value.
        Spin->interpretText();
        Text = QString::number(Spin->value());
        break;
    }
    case tvkBoolean: {
        auto* Combo = qobject_cast<QComboBox*>(Editor);
        if (!Combo)
            return;
        Text = Combo->currentIndex() == 1 ? QStringLiteral("True") : QStringLiteral("False");
        break;
    }
    case tvkString: {
        auto* Edit = qobject_cast<QLineEdit*>(Editor);
        if (!Edit)
            return;
        Text = Edit->text();
        break;
    }
    case tvkChoice: {
        // A list without a chosen item keeps the value rather than emptying it.
        auto* Combo = qobject_cast<QComboBox*>(Editor);
        if (!Combo || Combo->currentIndex() < 0)
            return;
        Text = Combo->currentText();
        break;
    }
    default:
        return;
    }
    const QString Old = Node->Value;
    Node->SetValue(Text);
    RefreshValueRow(Node);
    // Compares the stored text after SetValue, so closing an editor without a change doesn't
    // enable the value, mark the group or start a preview.
    if (Node->Value != Old)
        ValueChanged(Node);
}

// ---------------------------------------------------------------------------------------------

void TformThemeEditor::PresetColorClick(int Index)
{
    // The value's kind is not checked here; the context menu handler opens the menu only for a
    // colour value.
    TThemeValueNode* Node = FocusedValue();
    const TPresetColors& Presets = TPresetColors::Instance();
    if (!Node || Index < 0 || Index >= Presets.Count())
        return;
    Node->SetValue(Presets.Names(Index));
    RefreshValueRow(Node);
    // The colour page is reloaded only when it already holds this value, so that it shows the new
    // colour.
    if (ColorSelector->State.Node == Node)
        ColorSelector->Select(Node);
    ValueChanged(Node);
}

void TformThemeEditor::D1Click()
{
    TThemeValueNode* Node = FocusedValue();
    TColor Color = clNone;
    if (!Node || !ExecuteColorDialog || !ExecuteColorDialog(Color))
        return;
    // A colour from the dialog is stored as its text form, while a preset is stored under its
    // name.
    Node->SetValue(ColorMath::ColorText(Color));
    RefreshValueRow(Node);
    if (ColorSelector->State.Node == Node)
        ColorSelector->Select(Node);
    ValueChanged(Node);
}

void TformThemeEditor::ValueChanged(TThemeValueNode* Node)
{
    // Without a node the change is booked on the group being shown. With one, the node's own group
    // takes over, which need not be CurrentGroup.
    TThemeValueGroupNode* Group = CurrentGroup;
    if (Node) {
        Node->Enabled = true;
        if (TThemeValueGroupNode* Owner = GroupOf(Node)) {
            Owner->LoadSection = true;
            Group = Owner;
            RefreshGroupRow(Owner);
        }
        RefreshValueRow(Node);
    }
    if (Group) {
        Group->Changed = true;
        vtGroups->viewport()->update();
        vtProperties->viewport()->update();
    }
    // Comes last, because ApplyPreview skips every group whose load and change flags are not both
    // set.
    if (checkAutoPreview->isChecked())
        ApplyPreview();
}

void TformThemeEditor::ApplyPreview()
{
    // The groups are written into a temporary tree and applied from there, so a preview doesn't
    // touch the theme file.
    auto Scratch = TCustomTree::New<TIniTree>();
    TWendlarixThemeManager Manager(FTargets);
    // A processor that fails part way has still changed the browser.
    const auto Done = qScopeGuard([this] {
        Previewed = true;
        vtGroups->viewport()->update();
    });
    for (int I = 0; I < ValueTree->GroupCount(); ++I) {
        TThemeValueGroupNode* Group = ValueTree->Group(I);
        // A changed group that is not loaded keeps its mark, so its changes are still applied if
        // it is loaded later.
        if (!Group->LoadSection || !Group->Changed)
            continue;
        Manager.ApplySection(Group->WriteTo(Scratch.get()));
        // Cleared only after ApplySection has returned. If that throws, this group and the ones
        // after it stay marked and the next preview tries them again.
        Group->Changed = false;
    }
}
