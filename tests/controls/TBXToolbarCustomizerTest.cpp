// The command model: building, the sorted list and its search, binding toolbar items, and the
// items made for commands.
#include "controls/TBXToolbarCustomizer.h"
#include "support/ToolbarFixture.h"

#include <QPointer>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {

// Checks a toolbar command model built from a fixture window's main menu. The tree keeps the
// menu's nesting, while its ItemList holds the commands flat and sorted by tag, so the tests look
// up a node with Find and then index ItemNodes with the result. Registering a toolbar ties its
// actions to nodes through Item, and freeing the unplaced items deletes what is still tied. The
// last tests make actions from nodes, put them on toolbars and move them by index. SortedIds reads
// the sorted list back as plain numbers, with -1 for a launcher.
std::vector<int32_t> SortedIds(TTBItemTree& Tree)
{
    std::vector<int32_t> Ids;
    for (int I = 0; I < Tree.ItemList()->Count(); ++I) {
        const TTBCommandKey K = GetItemTag(Tree.ItemNodes(I)->SourceItem);
        Ids.push_back(K.IsLauncher() ? -1 : K.Id);
    }
    return Ids;
}

} // namespace

TEST(TTBItemTreeTest, BuildsAcceptedCommandsSortedByTagWithTheirSubmenus)
{
    TToolbarFixture F;
    auto Tree = F.NewItemTree();
    // Separators and untagged entries are no commands; launcher separators neither.
    EXPECT_EQ(SortedIds(*Tree), (std::vector<int32_t>{10000, 10001, 10002, 12000, 12030, 12031, 12040, 12041, 12042,
                                                     12050, 12051, 12052, 13000, -1, -1}));
    // The tree keeps the menu's shape: top menus with their entries below.
    ASSERT_EQ(Tree->ItemRoot()->ChildCount(), 3);
    TTBItemNode* Go = Tree->ItemRoot()->ItemChildren(1);
    EXPECT_EQ(GetItemTag(Go->SourceItem).Id, 12000);
    EXPECT_EQ(Go->ChildCount(), 4);
    EXPECT_EQ(Go->ItemChildren(2)->ChildCount(), 2);
    EXPECT_EQ(Go->ItemChildren(0)->ChildList(), nullptr);  // a leaf

    // A rejected entry is skipped with everything below it.
    auto Filtered = TCustomTree::New<TTBItemTree>();
    // The filter turns away 12000 alone. 12030 would pass it, yet is missing below because its
    // parent was refused; 10001 sits under another top menu and stays.
    Filtered->OnFilterItem = [](TTBItemTree*, QAction* Item, bool& Accept) { Accept = GetItemTag(Item).Id != 12000; };
    Filtered->BuildFromToolbar(F.toolbarMainMenu);
    int Index;
    EXPECT_FALSE(Filtered->ItemList()->Find(TTBCommandKey{12030}, Index));
    EXPECT_TRUE(Filtered->ItemList()->Find(TTBCommandKey{10001}, Index));
}

TEST(TTBItemTreeTest, FindAnswersTheMatchOrTheInsertionPoint)
{
    TToolbarFixture F;
    auto Tree = F.NewItemTree();
    struct Case {
        int32_t Id;
        bool Found;
        // A miss answers the index where the key would go: 12031 is at 5 and 12040 at 6, so 12035
        // gives 6. 20000 gives 13, not the end of the list, because the two launchers at 13 and 14
        // sort after every numbered command.
        int Index;
    } Cases[] = {{9999, false, 0}, {10000, true, 0}, {12030, true, 4}, {12035, false, 6}, {13000, true, 12}, {20000, false, 13}};
    for (const Case& C : Cases) {
        int Index = -1;
        EXPECT_EQ(Tree->ItemList()->Find(TTBCommandKey{C.Id}, Index), C.Found) << C.Id;
        EXPECT_EQ(Index, C.Index) << C.Id;
    }
    int Index;
    // A launcher is looked up by its pointer with Id 0. SortedIds shows launchers only as -1, so
    // this is the check that tells one from another.
    EXPECT_TRUE(Tree->ItemList()->Find(TTBCommandKey{0, F.LaunchProgram}, Index));
    EXPECT_EQ(GetItemTag(Tree->ItemNodes(Index)->SourceItem).Launcher, F.LaunchProgram);
    EXPECT_FALSE(Tree->ItemList()->Find(TTBCommandKey{0, F.LaunchSeparator}, Index));
}

TEST(TTBItemTreeTest, NodeFactoryRefusesUnknownClassIds)
{
    auto Tree = TCustomTree::New<TTBItemTree>();
    // The class id is set before AddChild because the node is made during that call, and the
    // exception comes out of it.
    Tree->CurrentClassID = 2;
    try {
        Tree->AddChild(nullptr);
        FAIL() << "no exception";
    } catch (const ETBItemTree& E) {
        EXPECT_TRUE(E.Message().contains(QStringLiteral("TTBItemTree.NodeFactory:")));
        EXPECT_TRUE(E.Message().contains(QStringLiteral("未知のクラスID")));
        EXPECT_TRUE(E.Message().contains(QStringLiteral("2")));
    }
}

TEST(TTBItemTreeTest, RegisterToolbarBindsItemsAndRefusesUnknownAndDuplicateCommands)
{
    TToolbarFixture F;
    auto Tree = F.NewItemTree();
    Tree->RegisterToolbar(F.toolbarBrowser);
    int Index;
    ASSERT_TRUE(Tree->ItemList()->Find(TTBCommandKey{12030}, Index));
    EXPECT_EQ(Tree->ItemNodes(Index)->Item, F.toolbarBrowser->actions().at(0));
    // A second call for the same toolbar changes nothing (and does not see duplicates).
    Tree->RegisterToolbar(F.toolbarBrowser);

    // The same command on a second toolbar.
    QToolBar* Other = F.AddUserToolbar(QStringLiteral("Other"));
    auto* Copy = new QAction(QStringLiteral("copy"), F.Form.get());
    // 12031 is already bound to the Forward action of toolbarBrowser. The message names the
    // command by its menu caption, not by this action's own text "copy".
    SetItemTag(Copy, TTBCommandKey{12031});
    Other->addAction(Copy);
    try {
        Tree->RegisterToolbar(Other);
        FAIL() << "no exception";
    } catch (const ETBItemTree& E) {
        EXPECT_TRUE(E.Message().contains(QStringLiteral("Duplicate: ")));
        EXPECT_TRUE(E.Message().contains(QStringLiteral("次に進む(&O)")));
    }

    // A new tree has no bindings yet, so with the tag changed to 55555 the only thing that can
    // fail is the lookup. There is no caption to show for an unknown command, and the message
    // carries the number instead.
    auto Fresh = F.NewItemTree();
    SetItemTag(Copy, TTBCommandKey{55555});
    try {
        Fresh->RegisterToolbar(Other);
        FAIL() << "no exception";
    } catch (const ETBItemTree& E) {
        EXPECT_TRUE(E.Message().contains(QStringLiteral("Command not found: ")));
        EXPECT_TRUE(E.Message().contains(QStringLiteral("55555")));
    }
}

TEST(TTBItemTreeTest, FreeUnplacedItemsFreesWhatIsStillBound)
{
    TToolbarFixture F;
    auto Tree = F.NewItemTree();
    Tree->RegisterToolbar(F.toolbarBrowser);
    // QPointer turns null when its object is deleted, which tells a freed action from one merely
    // taken off the toolbar.
    QPointer<QAction> Back = F.toolbarBrowser->actions().at(0);
    int Index;
    ASSERT_TRUE(Tree->ItemList()->Find(TTBCommandKey{12031}, Index));
    Tree->ItemNodes(Index)->Item = nullptr;  // Forward counts as placed again
    Tree->FreeUnplacedItems();
    EXPECT_TRUE(Back.isNull());
    // Forward survives because its node no longer pointed to it. The separator survives because it
    // is no command and was never bound to a node.
    EXPECT_EQ(ItemCaptions(F.toolbarBrowser), (QStringList{QStringLiteral("次に進む(&O)"), QStringLiteral("-")}));
    // No node may keep a pointer to an action that was just deleted.
    for (int I = 0; I < Tree->ItemList()->Count(); ++I)
        EXPECT_EQ(Tree->ItemNodes(I)->Item, nullptr);
}

TEST(CreateToolbarItemTest, ItemsMirrorTheirCommandAndRunIt)
{
    TToolbarFixture F;
    auto Tree = F.NewItemTree();
    // EXPECT_TRUE is used because the ASSERT macros return void and do not compile in a lambda
    // that returns a node.
    auto NodeOf = [&](int32_t Id) {
        int Index;
        EXPECT_TRUE(Tree->ItemList()->Find(TTBCommandKey{Id}, Index));
        return Tree->ItemNodes(Index);
    };
    QToolBar* T = F.AddUserToolbar(QStringLiteral("T"));

    // A plain command: caption, hint and state follow the command; a click runs it.
    TTBItemNode* Open = NodeOf(10002);
    QAction* Item = CreateToolbarItem(F.Form.get(), Open, 1);
    // Making an item also binds it to its node, just as RegisterToolbar does for actions that
    // already exist.
    EXPECT_EQ(Open->Item, Item);
    EXPECT_EQ(Item->parent(), F.Form.get());
    EXPECT_EQ(GetItemTag(Item).Id, 10002);
    EXPECT_EQ(GetItemLayout(Item), 1);
    EXPECT_EQ(Item->toolTip(), QStringLiteral("開く(&O)...の説明"));
    Open->SourceItem->setEnabled(false);
    EXPECT_FALSE(Item->isEnabled());
    Open->SourceItem->setEnabled(true);
    Item->trigger();
    // LastRun holds the menu's own action, not the toolbar item: the click is passed on to the
    // command.
    EXPECT_EQ(F.LastRun, Open->SourceItem);

    // A submenu whose first entry is visible: a button that only drops the menu down.
    QAction* History = CreateToolbarItem(F.Form.get(), NodeOf(12040), 0);
    // A submenu whose first entry is hidden: a split button running that entry.
    QAction* Reload = CreateToolbarItem(F.Form.get(), NodeOf(12050), 0);
    // The actions need to be on the toolbar first, since widgetForAction has no button to return
    // before that. Inserting at the current size appends.
    for (QAction* A : {Item, History, Reload})
        InsertToolbarItem(T, T->actions().size(), A);
    EXPECT_EQ(qobject_cast<QToolButton*>(T->widgetForAction(History))->popupMode(), QToolButton::InstantPopup);
    EXPECT_EQ(qobject_cast<QToolButton*>(T->widgetForAction(Reload))->popupMode(), QToolButton::MenuButtonPopup);
    // The button shares the menu object of the command instead of holding a copy.
    EXPECT_EQ(History->menu<QMenu*>(), NodeOf(12040)->SourceItem->menu<QMenu*>());
    // Open was the last command run, so LastRun is cleared to let the null check after History's
    // trigger mean something.
    F.LastRun = nullptr;
    History->trigger();
    EXPECT_EQ(F.LastRun, nullptr);
    Reload->trigger();
    EXPECT_EQ(F.LastRun, NodeOf(12051)->SourceItem);
    // Item was made with layout 1 and the two submenu buttons with 0; the toolbar shows text
    // beside the icons.
    EXPECT_EQ(T->toolButtonStyle(), Qt::ToolButtonTextBesideIcon);

    // A new layout changes the toolbar's style and is also stored on each item, so that the two
    // agree.
    SetToolbarLayout(T, 2);
    EXPECT_EQ(T->toolButtonStyle(), Qt::ToolButtonTextUnderIcon);
    for (QAction* A : T->actions())
        EXPECT_EQ(GetItemLayout(A), 2);
}

TEST(ToolbarItemListTest, InsertAndMoveFollowTheListRules)
{
    TToolbarFixture F;
    QToolBar* T = F.AddUserToolbar(QStringLiteral("T"));
    for (const char* C : {"a", "b", "c", "d"})
        T->addAction(new QAction(QString::fromLatin1(C), F.Form.get()));
    // Move removes first, then inserts at the target index.
    MoveToolbarItem(T, 0, 2);
    // Taking "a" out leaves b, c, d; index 2 of that shorter list lies between c and d. The target
    // therefore counts positions after the removal.
    EXPECT_EQ(ItemCaptions(T), (QStringList{"b", "c", "a", "d"}));
    MoveToolbarItem(T, 3, 0);
    EXPECT_EQ(ItemCaptions(T), (QStringList{"d", "b", "c", "a"}));
    InsertToolbarItem(T, 1, new QAction(QStringLiteral("x"), F.Form.get()));
    // The list holds five items by now, so index 5 is its end and the item is appended.
    InsertToolbarItem(T, 5, new QAction(QStringLiteral("y"), F.Form.get()));
    EXPECT_EQ(ItemCaptions(T), (QStringList{"d", "x", "b", "c", "a", "y"}));
    // The main menu's toolbar is not among the customizable ones, and the standard toolbar comes
    // before the user's.
    EXPECT_EQ(GetCustomizableToolbars(F.Form.get()), (std::vector<QToolBar*>{F.toolbarBrowser, T}));
}
