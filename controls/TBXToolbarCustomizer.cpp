// The command model: nodes, the sorted command list, binding toolbar items to commands, and the
// toolbar items made for commands.
#include "controls/TBXToolbarCustomizer.h"

#include <QAction>
#include <QMainWindow>
#include <QMenu>
#include <QRegularExpression>
#include <QToolBar>
#include <QToolButton>
#include <algorithm>

// Turns the actions of a main menu into a tree of command nodes plus a list sorted by command key,
// and ties toolbar items to those nodes. The key, layout and drop-down mode are kept as dynamic
// properties on the actions, so items and commands are matched by property and not by pointer.
// BuildFromToolbar has to run before RegisterToolbar, which looks up every non-separator item in
// the sorted list. CreateToolbarItem makes an item and stores it in its node, and
// FreeUnplacedItems deletes whatever is still bound. UpdateToolbarButtons carries the stored
// properties over to the real buttons once the items are on a toolbar.
WLX_DEFINE_NODE_CLASS(TTBItemNode, TCustomNode)
WLX_DEFINE_TREE_CLASS(TTBItemTree, TCustomTree)

namespace {

const char* const TagIdProperty = "Tag";
const char* const TagLauncherProperty = "TBLauncherNode";
const char* const LayoutProperty = "TBLayout";
const char* const PopupModeProperty = "TBPopupMode";

QMenu* SubmenuOf(const QAction* Item)
{
    return Item ? Item->menu<QMenu*>() : nullptr;
}

bool HasSubitems(const QAction* Item)
{
    // An empty submenu counts as none, so Walk makes a leaf for it.
    QMenu* Menu = SubmenuOf(Item);
    return Menu && !Menu->actions().isEmpty();
}

Qt::ToolButtonStyle ButtonStyleFor(int Layout)
{
    switch (Layout) {
    case 1: return Qt::ToolButtonTextBesideIcon;
    case 2: return Qt::ToolButtonTextUnderIcon;
    default: return Qt::ToolButtonIconOnly;
    }
}

// Caption, hint, image and state follow the command; a click runs it.
void MirrorAction(QAction* Item, QAction* Source)
{
    auto Sync = [Item, Source] {
        Item->setText(Source->text());
        Item->setIconText(Source->iconText());
        Item->setToolTip(Source->toolTip());
        Item->setStatusTip(Source->statusTip());
        Item->setIcon(Source->icon());
        Item->setEnabled(Source->isEnabled());
        Item->setCheckable(Source->isCheckable());
        Item->setChecked(Source->isChecked());
    };
    Sync();
    // Item is the context object of both connections, so they end with the item and Sync can't run
    // on a deleted one.
    QObject::connect(Source, &QAction::changed, Item, Sync);
    QObject::connect(Source, &QAction::toggled, Item, Sync);
    // Qt flips a checkable item before triggered arrives, so the state is copied back from the
    // command. If the command is the checked member of an exclusive group, it stays checked and
    // reports no change, and the item would otherwise be left unchecked. setChecked does not emit
    // triggered, so there is no loop.
    QObject::connect(Item, &QAction::triggered, Source, [Source, Item] {
        Source->trigger();
        Item->setChecked(Source->isChecked());
    });
}

} // namespace

// ---- keys

std::strong_ordering TTBCommandKey::operator<=>(const TTBCommandKey& Other) const
{
    if (IsLauncher() != Other.IsLauncher())
        return IsLauncher() ? std::strong_ordering::greater : std::strong_ordering::less;
    // compare_three_way gives a total order even for pointers to unrelated objects, which the
    // built-in comparison does not promise.
    if (IsLauncher())
        return std::compare_three_way()(Launcher, Other.Launcher);
    return Id <=> Other.Id;
}

TTBCommandKey GetItemTag(const QObject* Item)
{
    TTBCommandKey Key;
    if (!Item)
        return Key;
    // The launcher is read first and the id is left at 0 when there is one, because equality
    // compares both fields. An object without these properties gives the empty key.
    Key.Launcher = reinterpret_cast<TTBLauncherRef>(Item->property(TagLauncherProperty).value<quintptr>());
    if (!Key.Launcher)
        Key.Id = Item->property(TagIdProperty).toInt();
    return Key;
}

void SetItemTag(QObject* Item, const TTBCommandKey& Key)
{
    Item->setProperty(TagIdProperty, Key.IsLauncher() ? 0 : Key.Id);
    // The pointer is stored as a quintptr; GetItemTag must read it back as the same type.
    Item->setProperty(TagLauncherProperty, QVariant::fromValue(reinterpret_cast<quintptr>(Key.Launcher)));
}

int GetToolbarTag(const QObject* Toolbar)
{
    return Toolbar ? Toolbar->property(TagIdProperty).toInt() : 0;
}

void SetToolbarTag(QObject* Toolbar, int Tag)
{
    Toolbar->setProperty(TagIdProperty, Tag);
}

int GetItemLayout(const QAction* Item)
{
    return Item ? Item->property(LayoutProperty).toInt() : 0;
}

QString CaptionWithoutAccessKey(const QString& Caption)
{
    QString S = Caption;
    // The Japanese form: the key in brackets after the text.
    static const QRegularExpression Bracketed(QStringLiteral("\\(&[^&]\\)"));
    // Must come before the loop below, which would strip the ampersand and leave the bracketed
    // letter in the caption.
    S.remove(Bracketed);
    QString R;
    R.reserve(S.size());
    for (qsizetype I = 0; I < S.size(); ++I) {
        // Skips the ampersand and takes the next character as it is, so "A&&B" becomes "A&B". A
        // lone ampersand at the very end is kept.
        if (S[I] == u'&' && I + 1 < S.size())
            ++I;
        R += S[I];
    }
    return R;
}

bool IsSubmenuDefaultItem(const QAction* Item, const QAction* Submenu)
{
    const QMenu* Menu = Submenu ? SubmenuOf(Submenu) : nullptr;
    return Menu && !Item->isVisible() && !Menu->actions().isEmpty() && Menu->actions().first() == Item;
}

// ---- nodes and lists

std::unique_ptr<TCustomNodeList> TTBItemNode::CreateChildList()
{
    return std::make_unique<TTBItemList>();
}

void TTBItemNode::Assign(const TCustomNode* Source)
{
    TCustomNode::Assign(Source);
    // Copies the pointers, so both nodes then refer to the same actions. A source of another node
    // class gets the base assignment alone.
    if (auto* S = dynamic_cast<const TTBItemNode*>(Source)) {
        Item = S->Item;
        SourceItem = S->SourceItem;
    }
}

const TExceptionClass& TTBItemNode::GetExceptionClass() const
{
    return ExceptionClassOf<ETBItemNode>();
}

bool TTBItemList::Find(const TTBCommandKey& Tag, int& Index) const
{
    // Nodes before Lo have smaller keys and nodes after Hi larger ones. Searching 25 in 10, 20,
    // 30: Mid = 1 moves Lo to 2, Mid = 2 moves Hi to 1, and Index = 2 is the insertion point. The
    // keys are read live from SourceItem, so changing a command's tag after the list was built
    // breaks the order this search needs.
    int Lo = 0;
    int Hi = Count() - 1;
    bool Result = false;
    while (Lo <= Hi) {
        const int Mid = (Lo + Hi) / 2;
        const auto C = GetItemTag(Items(Mid)->SourceItem) <=> Tag;
        if (C < 0) {
            Lo = Mid + 1;
        } else {
            Hi = Mid - 1;
            if (C == 0) {
                Lo = Mid;
                Result = true;
                break;
            }
        }
    }
    Index = Lo;
    return Result;
}

// ---- the tree

std::unique_ptr<TCustomNodeList> TTBItemTree::CreateNodeList()
{
    return std::make_unique<TTBItemList>();
}

TCustomNode* TTBItemTree::CreateRootNode()
{
    TCustomNode* Node = TCustomNode::NewContainer<TTBItemNode>(nullptr);
    Node->SetData(this);
    return Node;
}

TCustomNode* TTBItemTree::NodeFactory(TCustomNode* Parent)
{
    // CurrentClassID is the hidden argument of AddChild: 0 makes a node that can hold children, 1
    // a leaf, and other values raise.
    switch (CurrentClassID) {
    case 0: return TCustomNode::NewContainer<TTBItemNode>(Parent);
    case 1: return TCustomNode::NewLeaf<TTBItemNode>(Parent);
    default: RaiseErrorDetail(QStringLiteral("NodeFactory"), QStringLiteral("未知のクラスID"), QString::number(CurrentClassID));
    }
}

const TExceptionClass& TTBItemTree::GetExceptionClass() const
{
    return ExceptionClassOf<ETBItemTree>();
}

void TTBItemTree::Walk(TTBItemNode* Parent, const QList<QAction*>& Items)
{
    for (QAction* Item : Items) {
        // An action met again in another menu is skipped, so the first place in depth-first order
        // wins.
        if (FWalked.contains(Item))
            continue;
        bool Accept = true;
        if (OnFilterItem)
            OnFilterItem(this, Item, Accept);
        // A rejected item drops out with its whole submenu. It isn't marked as walked, so the
        // filter is asked again if it turns up elsewhere. Without a filter everything is accepted,
        // separators included.
        if (!Accept)
            continue;
        const bool Sub = HasSubitems(Item);
        // Set anew for every item, since the recursion below leaves the value of the last item it
        // visited.
        CurrentClassID = Sub ? 0 : 1;
        TTBItemNode* Node = AddItemChild(Parent);
        Node->SourceItem = Item;
        // Marked before the descent, so a submenu that contains its own action can't recurse
        // forever.
        FWalked.insert(Item);
        if (Sub)
            Walk(Node, SubmenuOf(Item)->actions());
    }
}

void TTBItemTree::BuildFromToolbar(QWidget* Toolbar)
{
    MainMenu = Toolbar;
    FWalked.clear();
    Walk(nullptr, Toolbar->actions());
    CurrentClassID = 0;
    // The node cache is rebuilt after the walk and before FlatList is read.
    SetCacheDirty();
    UpdateNodeCache();
    TCustomNodeArray Nodes = FlatList()->ToArray();
    // Sorts a copy of the flat list by the same key order that Find relies on. Equal keys keep
    // their tree order.
    std::stable_sort(Nodes.begin(), Nodes.end(), [](TCustomNode* A, TCustomNode* B) {
        return GetItemTag(static_cast<TTBItemNode*>(A)->SourceItem) < GetItemTag(static_cast<TTBItemNode*>(B)->SourceItem);
    });
    FItems.SetItemsSilently(std::move(Nodes));
}

void TTBItemTree::RegisterToolbar(QToolBar* Toolbar)
{
    if (std::find(FToolbars.begin(), FToolbars.end(), Toolbar) != FToolbars.end())
        return;
    FToolbars.push_back(Toolbar);
    for (QAction* Item : Toolbar->actions()) {
        if (Item->isSeparator())
            continue;
        const TTBCommandKey Tag = GetItemTag(Item);
        int Index;
        // An item without a tag has the empty key and raises too, unless a command carries that
        // key.
        if (!FItems.Find(Tag, Index))
            RaiseErrorDetail(QStringLiteral("RegisterToolbar"), QStringLiteral("Command not found: "),
                             Tag.IsLauncher() ? QStringLiteral("launcher") : QString::number(Tag.Id));
        TTBItemNode* Node = FItems.Items(Index);
        // One command takes one item over all registered toolbars; the message names the item
        // bound first.
        if (Node->Item)
            RaiseErrorDetail(QStringLiteral("RegisterToolbar"), QStringLiteral("Duplicate: "), Node->Item->text());
        Node->Item = Item;
    }
}

void TTBItemTree::FreeUnplacedItems()
{
    for (int I = 0; I < FItems.Count(); ++I) {
        TTBItemNode* Node = FItems.Items(I);
        if (Node->Item) {
            // Deleting a QAction also removes it from its toolbar. An item that is to survive must
            // have its node's Item cleared before this call.
            delete Node->Item;
            Node->Item = nullptr;
        }
    }
}

// ---- items

QAction* CreateToolbarItem(QObject* Form, TTBItemNode* Node, int Layout)
{
    QAction* S = Node->SourceItem;
    auto* Item = new QAction(Form);
    if (QMenu* Menu = SubmenuOf(S)) {
        // The submenu is shared with the command, not copied. Caption, hints and icon are taken
        // over once here, while MirrorAction keeps following its command.
        Item->setMenu(Menu);
        Item->setText(S->text());
        Item->setToolTip(S->toolTip());
        Item->setStatusTip(S->statusTip());
        Item->setIcon(S->icon());
        const QList<QAction*> Subitems = Menu->actions();
        // With an empty submenu no mode is stored, and UpdateToolbarButtons leaves that button's
        // mode alone.
        if (!Subitems.isEmpty()) {
            QAction* First = Subitems.first();
            if (First->isVisible()) {
                // A button that only drops the submenu down.
                Item->setProperty(PopupModeProperty, int(QToolButton::InstantPopup));
            } else {
                // A split button: the main part runs the hidden first entry, the arrow drops down.
                Item->setProperty(PopupModeProperty, int(QToolButton::MenuButtonPopup));
                // The main part runs the hidden entry, so its icon replaces the submenu's icon set
                // above.
                Item->setIcon(First->icon());
                QObject::connect(Item, &QAction::triggered, First, &QAction::trigger);
            }
        }
    } else {
        MirrorAction(Item, S);
    }
    // Out-of-range layouts are pulled in: -1 becomes 0 and 7 becomes 2.
    Item->setProperty(LayoutProperty, std::clamp(Layout, 0, 2));
    // The copied key is what lets RegisterToolbar find the command for this item again.
    SetItemTag(Item, GetItemTag(S));
    Node->Item = Item;
    return Item;
}

void SetToolbarLayout(QToolBar* Toolbar, int Layout)
{
    Toolbar->setUpdatesEnabled(false);
    // The guard switches updates back on at every exit, including an exception.
    auto Guard = qScopeGuard([Toolbar] { Toolbar->setUpdatesEnabled(true); });
    for (QAction* Item : Toolbar->actions())
        if (!Item->isSeparator())
            Item->setProperty(LayoutProperty, std::clamp(Layout, 0, 2));
    UpdateToolbarButtons(Toolbar);
}

void UpdateToolbarButtons(QToolBar* Toolbar)
{
    const QList<QAction*> Items = Toolbar->actions();
    // A toolbar has one button style, so the first item that isn't a separator decides for all
    // buttons. With nothing but separators the style stays as it is.
    auto First = std::find_if(Items.begin(), Items.end(), [](QAction* A) { return !A->isSeparator(); });
    if (First != Items.end())
        Toolbar->setToolButtonStyle(ButtonStyleFor(GetItemLayout(*First)));
    for (QAction* Item : Items) {
        const QVariant Mode = Item->property(PopupModeProperty);
        if (!Mode.isValid())
            continue;
        // The mode belongs to the button, which the toolbar creates for the action on insertion,
        // so it has to be set again after each insert or move. Actions shown by another kind of
        // widget are skipped.
        if (auto* Button = qobject_cast<QToolButton*>(Toolbar->widgetForAction(Item)))
            Button->setPopupMode(QToolButton::ToolButtonPopupMode(Mode.toInt()));
    }
}

void InsertToolbarItem(QToolBar* Toolbar, int Index, QAction* Item)
{
    const QList<QAction*> Items = Toolbar->actions();
    // An index outside the list, negative ones included, gives a null Before, and insertAction
    // then appends.
    QAction* Before = Index >= 0 && Index < Items.size() ? Items.at(Index) : nullptr;
    Toolbar->insertAction(Before, Item);
    UpdateToolbarButtons(Toolbar);
}

void MoveToolbarItem(QToolBar* Toolbar, int From, int To)
{
    const QList<QAction*> Items = Toolbar->actions();
    if (From < 0 || From >= Items.size())
        return;
    QAction* Item = Items.at(From);
    Toolbar->removeAction(Item);
    // To counts positions after the removal: moving 0 to 2 in A, B, C, D gives B, C, A, D.
    InsertToolbarItem(Toolbar, To, Item);
}

std::vector<QToolBar*> GetCustomizableToolbars(QMainWindow* Form)
{
    std::vector<QToolBar*> Result;
    // Toolbars nested deeper in the form are left out, and one without a tag reads as 0 and is
    // skipped.
    for (QToolBar* Toolbar : Form->findChildren<QToolBar*>(Qt::FindDirectChildrenOnly))
        if (GetToolbarTag(Toolbar) == 1)
            Result.push_back(Toolbar);
    return Result;
}
