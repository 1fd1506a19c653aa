/*
 * Checks the group commands: closing, copying, creating, adding, cloning, deleting and registering
 * groups and pages. The plain tests run the commands over a fake context that has two real trees,
 * one for open pages and one for saved groups, and compare the tree's shape, the closed titles and
 * a log of calls. The window tests run the same commands by name, after picking rows in the views,
 * because the commands take their target from focus and selection. Where a file is checked, the
 * window is closed first and the file is read afterwards.
 */
#include "browser/commands/GroupCommands.h"

#include "bookmarks/BrowserGroups.h"
#include "browser/commands/CommandHandlers.h"
#include "browser/frame/BrowsersView.h"
#include "browser/frame/GroupsView.h"
#include "browser/frame/HistoryView.h"
#include "RUV/RuvDateTime.h"
#include "browser/frame/MainFrame.h"
#include "controls/MsgDlg.h"
#include "platform/VirtualTree.h"
#include "settings/OptionIndexes.h"
#include "support/DataFolder.h"
#include "support/MainWindowFixture.h"

#include <gtest/gtest.h>

#include <QClipboard>
#include <QFile>
#include <QGuiApplication>
#include <QItemSelectionModel>
#include <QLineEdit>

#include <cmath>
#include <set>

namespace {

TBrowserSiteNode* AddSite(TBrowserGroupTree* Tree, TBrowserGroupNode* Parent, const QString& Title,
                          const QString& URL = QString())
{
    Tree->CurrentClassID = 1;
    auto* S = static_cast<TBrowserSiteNode*>(Tree->AddChild(Parent));
    Tree->CurrentClassID = 0;
    S->Title = Title;
    S->Location = URL.isEmpty() ? QStringLiteral("http://x/") + Title : URL;
    return S;
}

// The titles below Node in pre-order, as "Group(a b(c))".
QString Shape(const TCustomNode* Node)
{
    // Brackets appear only around children, so an empty group is just its title: a group G with
    // site s beside an empty H gives "G(s) H".
    QStringList Parts;
    for (int I = 0; I < Node->ChildCount(); ++I) {
        const auto* N = static_cast<const TBrowserGroupNode*>(Node->Children(I));
        // The placeholder node is left out, so the expected strings name real groups and sites
        // only.
        if (dynamic_cast<const TBrowserGroupFactoryNode*>(N))
            continue;
        Parts.append(N->Title + (N->ChildCount() ? u'(' + Shape(N) + u')' : QString()));
    }
    return Parts.join(u' ');
}

// Two real trees; every site of the open pages is a page (its title names it) that closes as
// the window's pages do: its node leaves the tree, unless it is navigate-locked.
class TFakeGroups : public IGroupCommandContext {
public:
    TFakeGroups()
    {
        Open = TCustomTree::New<TBrowserGroupTree>();
        Saved = TCustomTree::New<TBrowserGroupTree>();
        // The default group is added first and the placeholder after it; tests look for them at
        // the first and the last place below the root.
        Default = Open->AddGroup(QStringLiteral("標準"));
        Open->AddFactoryNode();
    }

    TBrowserGroupTree* OpenPagesTree() override { return Open.get(); }
    TBrowserGroupTree* GroupsTree() override { return Saved.get(); }
    TBrowserGroupNode* DefaultGroup() override { return Default; }
    TBrowserGroupNode* BrowsersFocused() override { return Focused; }
    std::vector<TBrowserGroupNode*> BrowsersSelected() override { return Selected; }
    // Calls are appended to Log, each ending in ";", so one string comparison checks which calls
    // were made and in what order.
    void RebuildBrowsersView() override { Log += QStringLiteral("rebuild;"); }
    void EditBrowsersNode(TBrowserGroupNode* Node) override { Log += QStringLiteral("edit ") + Node->Title + u';'; }
    TBrowserGroupNode* GroupsFocused() override { return SavedFocused; }
    std::vector<TBrowserGroupNode*> GroupsSelected() override { return SavedSelected; }
    void ReloadGroupsView() override { Log += QStringLiteral("reload;"); }
    // The cast gives null for a plain group and also for a null node, so both count as having no
    // page.
    bool HasPage(const TBrowserGroupNode* Node) override { return dynamic_cast<const TBrowserSiteNode*>(Node) != nullptr; }
    QString PageTitle(const TBrowserGroupNode* Node) override { return Node->Title; }
    QString PageLocation(const TBrowserGroupNode* Node) override
    {
        // The cast needs a site node, so this may be asked only where HasPage is true.
        return static_cast<const TBrowserSiteNode*>(Node)->Location;
    }
    void StopPage(const TBrowserGroupNode* Node) override { Log += QStringLiteral("stop ") + Node->Title + u';'; }
    void RefreshPage(const TBrowserGroupNode* Node, bool Fully) override
    {
        Log += (Fully ? QStringLiteral("full ") : QStringLiteral("refresh ")) + Node->Title + u';';
    }
    void SavePageAs(const TBrowserGroupNode* Node) override { Log += QStringLiteral("save ") + Node->Title + u';'; }
    void ClosePage(const TBrowserGroupNode* Node) override
    {
        // The title is noted before the node can be deleted, and also for a locked page. Closed
        // therefore lists the attempts, not the pages that really went.
        Closed.append(Node->Title);
        // Deleting a node takes its whole subtree along. Pointers to it, such as Focused, must be
        // set anew before the next command.
        if (!Locked.count(Node->Title))
            Open->DeleteNode(const_cast<TBrowserGroupNode*>(Node));
    }
    bool ActivePage(QString& Title, QString& URL) override
    {
        // Both outputs are set even when the result is false; an empty title stands for "no page
        // shown".
        Title = ActiveTitle;
        URL = ActiveURL;
        return !ActiveTitle.isEmpty();
    }
    void OpenGroup(TBrowserGroupNode* Group) override { Log += QStringLiteral("open ") + Group->Title + u';'; }
    void SetClipboardText(const QString& Text) override { Clipboard = Text; }
    bool ConfirmDeleteGroupEnabled() override { return AskDelete; }
    void SetConfirmDeleteGroupEnabled(bool Value) override { AskDelete = Value; }
    bool ConfirmWithCheck(const QString& Text, bool& AskAgain) override
    {
        Asked.append(Text);
        // The output is the reverse of the tick box: ticked means not to ask again.
        AskAgain = !TickBox;
        return Answer;
    }
    bool RunGroupRegister(TBrowserGroupNode* Node) override
    {
        Log += QStringLiteral("register ") + (Node ? Node->Title : QString()) + u';';
        return RegisterOk;
    }
    void DeleteSelectedHistory() override { Log += QStringLiteral("history;"); }

    std::unique_ptr<TBrowserGroupTree> Open;
    std::unique_ptr<TBrowserGroupTree> Saved;
    // The node pointers here do not own anything; the nodes belong to the trees Open and Saved.
    TBrowserGroupNode* Default = nullptr;
    TBrowserGroupNode* Focused = nullptr;
    std::vector<TBrowserGroupNode*> Selected;
    TBrowserGroupNode* SavedFocused = nullptr;
    std::vector<TBrowserGroupNode*> SavedSelected;
    // Pages are locked by title, so titles within a test should differ.
    std::set<QString> Locked;
    QStringList Closed;
    QStringList Asked;
    QString Log;
    QString Clipboard;
    QString ActiveTitle;
    QString ActiveURL;
    bool AskDelete = true;
    bool TickBox = false;
    bool Answer = true;
    bool RegisterOk = true;
};

}  // namespace

// Close children / close with children: the collected pages close from the last to the first;
// groups close nothing; a navigate-locked page stays.
TEST(GroupCommandsTest, CloseWithChildrenClosesLastCollectedFirst)
{
    TFakeGroups F;
    // The tree is p(a(a1) b) and q, both in the default group.
    TBrowserSiteNode* P = AddSite(F.Open.get(), F.Default, "p");
    TBrowserSiteNode* A = AddSite(F.Open.get(), P, "a");
    AddSite(F.Open.get(), A, "a1");
    AddSite(F.Open.get(), P, "b");
    AddSite(F.Open.get(), F.Default, "q");
    TGroupCommands C(F);
    F.Focused = P;
    C.actionGroupBrowserActionExecute(TGroupBrowserAction::CloseChildren);
    // Collected in pre-order are a, a1 and b; closed backwards, a1 goes before its parent a. The
    // other way round, deleting a would take a1 along while it was still to be closed. The focused
    // p is not among them.
    EXPECT_EQ(F.Closed, (QStringList{"b", "a1", "a"}));
    EXPECT_EQ(Shape(F.Open->Root()), QStringLiteral("標準(p q)"));

    F.Closed.clear();
    AddSite(F.Open.get(), P, "c");
    F.Locked.insert("c");
    // The collected pages are p and c. The locked c survives its own close, but its node goes when
    // its parent p is deleted, so the tree ends with q alone.
    C.actionGroupBrowserActionExecute(TGroupBrowserAction::CloseWithChildren);
    EXPECT_EQ(F.Closed, (QStringList{"c", "p"}));
    EXPECT_EQ(Shape(F.Open->Root()), QStringLiteral("標準(q)"));

    // A group node collects its pages, and closes no page of its own.
    F.Closed.clear();
    // The old focused node p is deleted by now, so the focus has to move before the next command.
    F.Focused = F.Default;
    C.actionGroupBrowserActionExecute(TGroupBrowserAction::CloseWithChildren);
    EXPECT_EQ(F.Closed, (QStringList{"q"}));
    EXPECT_EQ(Shape(F.Open->Root()), QStringLiteral("標準"));
}

// The page operations of the open-pages view act on the focused node; the three copies.
TEST(GroupCommandsTest, PageOperationsAndCopies)
{
    TFakeGroups F;
    TGroupCommands C(F);
    F.Focused = AddSite(F.Open.get(), F.Default, "Title", "http://h/u");
    using A = TGroupBrowserAction;
    // Each part ends with a line break of its own, the last one too, so title with location gives
    // two complete lines.
    const std::pair<A, QString> Copies[] = {
        {A::CopyLocation, "http://h/u\r\n"},
        {A::CopyTitle, "Title\r\n"},
        {A::CopyTitleWithLocation, "Title\r\nhttp://h/u\r\n"},
    };
    for (const auto& [Action, Text] : Copies) {
        C.actionGroupBrowserActionExecute(Action);
        EXPECT_EQ(F.Clipboard, Text);
    }
    // Five actions run but the log has four entries: the navigate lock makes none of the logged
    // calls.
    for (A Action : {A::Abort, A::SaveToFile, A::Update, A::UpdateFully, A::NavigateLock})
        C.actionGroupBrowserActionExecute(Action);
    EXPECT_EQ(F.Log, QStringLiteral("stop Title;save Title;refresh Title;full Title;"));

    // Nothing is focused: nothing happens.
    F.Focused = nullptr;
    F.Clipboard.clear();
    F.Log.clear();
    for (A Action : {A::Abort, A::CloseWithChildren, A::CopyTitle, A::UpdateFully})
        C.actionGroupBrowserActionExecute(Action);
    C.actionGroupRenameExecute();
    EXPECT_TRUE(F.Clipboard.isEmpty());
    EXPECT_TRUE(F.Log.isEmpty());
    EXPECT_TRUE(F.Closed.isEmpty());
}

// Create appends "新規グループ", then "新規グループ (2)", before the placeholder.
TEST(GroupCommandsTest, CreateNumbersTakenTitles)
{
    TFakeGroups F;
    TGroupCommands C(F);
    C.actionGroupCreateExecute();
    C.actionGroupCreateExecute();
    // The first title is free and used as it is; the second create finds it taken and appends "
    // (2)".
    EXPECT_EQ(Shape(F.Open->Root()), QStringLiteral("標準 新規グループ 新規グループ (2)"));
    // The placeholder must still be the last child after new groups were added.
    EXPECT_EQ(F.Open->Root()->Children(F.Open->Root()->ChildCount() - 1), F.Open->FactoryNode());
    // A site is also a group node by inheritance, so the second cast is needed to show that a
    // plain group was made.
    EXPECT_TRUE(dynamic_cast<TBrowserGroupNode*>(F.Open->Root()->Children(1)) &&
                !dynamic_cast<TBrowserSiteNode*>(F.Open->Root()->Children(1)));
    // Each create rebuilds the view once.
    EXPECT_EQ(F.Log, QStringLiteral("rebuild;rebuild;"));
}

// Close of selected nodes, last first: pages close, the default group is emptied, another
// group is removed with its pages closed; a locked page of the default group stays.
TEST(GroupCommandsTest, CloseEmptiesTheDefaultGroupAndRemovesOthers)
{
    TFakeGroups F;
    AddSite(F.Open.get(), F.Default, "d1");
    AddSite(F.Open.get(), F.Default, "d2");
    TBrowserGroupNode* Work = F.Open->AddGroup("Work");
    AddSite(F.Open.get(), Work, "w1");
    TBrowserSiteNode* W2 = AddSite(F.Open.get(), Work, "w2");
    TBrowserGroupNode* Other = F.Open->AddGroup("Other");
    TBrowserSiteNode* O1 = AddSite(F.Open.get(), Other, "o1");
    TGroupCommands C(F);

    // Work and its own page w2 are both selected. Going backwards, o1 closes first, then w2, and
    // Work then closes only the remaining w1, so w2 is not closed twice.
    F.Selected = {Work, W2, O1};
    C.actionGroupCloseGroupExecute();
    EXPECT_EQ(F.Closed, (QStringList{"o1", "w2", "w1"}));
    // Other keeps its place although its only page went, because the group itself was not
    // selected.
    EXPECT_EQ(Shape(F.Open->Root()), QStringLiteral("標準(d1 d2) Other"));

    F.Closed.clear();
    // ClosePage leaves the node of the locked d2 in place, so this run shows what becomes of a
    // node that its own close did not remove.
    F.Locked.insert("d2");
    F.Selected = {F.Default};
    C.actionGroupCloseGroupExecute();
    EXPECT_EQ(F.Closed, (QStringList{"d2", "d1"}));
    // The default group ends without children but is itself kept, as the same node at the first
    // place.
    EXPECT_EQ(Shape(F.Open->Root()), QStringLiteral("標準 Other"));
    EXPECT_EQ(F.Open->Root()->Children(0), F.Default);

    // Selected still holds the old nodes, so it is emptied; with no selection not even a rebuild
    // is logged.
    F.Selected.clear();
    F.Log.clear();
    C.actionGroupCloseGroupExecute();
    EXPECT_TRUE(F.Log.isEmpty());
}

// Add the shown page: a site at the end of the focused node's top-level group, the only node
// selected; with no focused node or no page nothing changes.
TEST(GroupCommandsTest, AddActivePageGoesToTheTopLevelGroup)
{
    TFakeGroups F;
    TBrowserGroupNode* G = F.Saved->AddGroup("G");
    TBrowserSiteNode* S = AddSite(F.Saved.get(), G, "s");
    TBrowserGroupNode* H = F.Saved->AddGroup("H");
    // H is selected beforehand to show that adding a page moves the selection to the new site.
    H->Selected = true;
    TGroupCommands C(F);
    F.ActiveTitle = "New";
    F.ActiveURL = "http://new/";

    // H is selected but nothing is focused: the target comes from the focus, not from the
    // selection.
    C.actionGroupAddActivePageExecute();
    EXPECT_EQ(Shape(F.Saved->Root()), QStringLiteral("G(s) H"));
    // The focus is on the site s, yet the page goes into its group G, after s and not below it.
    F.SavedFocused = S;
    C.actionGroupAddActivePageExecute();
    EXPECT_EQ(Shape(F.Saved->Root()), QStringLiteral("G(s New) H"));
    auto* Added = static_cast<TBrowserSiteNode*>(G->Children(1));
    EXPECT_EQ(Added->Location, QStringLiteral("http://new/"));
    EXPECT_TRUE(Added->Selected);
    EXPECT_FALSE(H->Selected || S->Selected || G->Selected);
    // One reload for two calls: the call without a focus did not touch the view.
    EXPECT_EQ(F.Log, QStringLiteral("reload;"));

    // The empty title makes ActivePage answer false, which stands for a window with no page.
    F.ActiveTitle.clear();
    C.actionGroupAddActivePageExecute();
    EXPECT_EQ(Shape(F.Saved->Root()), QStringLiteral("G(s New) H"));
}

// Clone copies the whole group to the end; open opens the focused node's group.
TEST(GroupCommandsTest, CloneAndOpen)
{
    TFakeGroups F;
    TBrowserGroupNode* G = F.Saved->AddGroup("G");
    TBrowserSiteNode* S = AddSite(F.Saved.get(), G, "s", "http://s/");
    F.Saved->AddGroup("H");
    TGroupCommands C(F);
    // With no focused node neither command changes the tree or makes a logged call.
    C.actionGroupCloneExecute();
    C.actionGroupOpenExecute();
    EXPECT_EQ(Shape(F.Saved->Root()), QStringLiteral("G(s) H"));
    EXPECT_TRUE(F.Log.isEmpty());

    // Focusing a site is enough: both commands go up to its top-level group.
    F.SavedFocused = S;
    C.actionGroupCloneExecute();
    // The copy brings its children and goes after H, not beside the original G.
    EXPECT_EQ(Shape(F.Saved->Root()), QStringLiteral("G(s) H G(s)"));
    EXPECT_EQ(static_cast<TBrowserSiteNode*>(F.Saved->Root()->Children(2)->Children(0))->Location, QStringLiteral("http://s/"));
    // Two groups are titled G by now; the log holds only titles and cannot tell them apart.
    C.actionGroupOpenExecute();
    EXPECT_EQ(F.Log, QStringLiteral("reload;open G;"));
}

// Delete asks "<title> を削除します。" / "よろしいですか？" while the option is on: No keeps
// the group, the ticked box switches the question off; a selected site deletes only itself.
TEST(GroupCommandsTest, DeleteAsksAsTheOptionSays)
{
    TFakeGroups F;
    TBrowserGroupNode* G = F.Saved->AddGroup("G");
    TBrowserSiteNode* S = AddSite(F.Saved.get(), G, "s");
    F.Saved->AddGroup("H");
    TGroupCommands C(F);

    // An empty selection must not even bring up the question.
    C.actionGroupDeleteExecute();
    EXPECT_TRUE(F.Asked.isEmpty());

    F.SavedSelected = {G};
    F.Answer = false;
    C.actionGroupDeleteExecute();
    ASSERT_EQ(F.Asked.size(), 1);
    // Only the start and the end of the text are compared, so the break between the two sentences
    // is left open.
    EXPECT_TRUE(F.Asked[0].startsWith(QStringLiteral("G を削除します。")));
    EXPECT_TRUE(F.Asked[0].endsWith(QStringLiteral("よろしいですか？")));
    EXPECT_EQ(Shape(F.Saved->Root()), QStringLiteral("G(s) H"));
    // The box was not ticked, so the option stays on after a No.
    EXPECT_TRUE(F.AskDelete);

    // The question comes for a site as well. It is answered Yes with the box ticked, so s goes, G
    // stays and the option is now off.
    F.SavedSelected = {S};
    F.Answer = true;
    F.TickBox = true;
    C.actionGroupDeleteExecute();
    EXPECT_EQ(Shape(F.Saved->Root()), QStringLiteral("G H"));
    EXPECT_FALSE(F.AskDelete);

    F.SavedSelected = {G};
    C.actionGroupDeleteExecute();
    EXPECT_EQ(Shape(F.Saved->Root()), QStringLiteral("H"));
    // The last delete went through without a question: two entries remain from the three deletes
    // that had a selection.
    EXPECT_EQ(F.Asked.size(), 2);
}

// Register runs the dialog with the focused open-pages node and reloads the saved groups on OK.
TEST(GroupCommandsTest, RegisterReloadsOnOk)
{
    TFakeGroups F;
    TGroupCommands C(F);
    F.Focused = F.Default;
    // The first run ends with OK and reloads; the second is cancelled and leaves only its
    // "register" entry. The reload thus depends on the dialog's result.
    C.actionGroupRegisterExecute();
    F.RegisterOk = false;
    C.actionGroupRegisterExecute();
    C.actionHistoryDeleteExecute();
    EXPECT_EQ(F.Log, QStringLiteral("register 標準;reload;register 標準;history;"));
}

// --- on the real window, through the views

namespace {

class GroupCommandsWindowTest : public MainWindowFixture {
protected:
    static void Run(TformMain& Main, const char* Name)
    {
        EXPECT_TRUE(Main.CommandHandlers().Run(QString::fromLatin1(Name))) << Name;
    }
    // Makes the node's row both the current and the only selected one, since some commands take
    // the focused node and others the selection. The node must already be in the view's model.
    static void Pick(TVirtualStringTree* View, TCustomNode* Node)
    {
        const QModelIndex I = View->Model()->IndexOf(Node);
        ASSERT_TRUE(I.isValid());
        View->selectionModel()->setCurrentIndex(I, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    }
};

}  // namespace

// Create, rename, add the shown page, open and delete go through the two views; the site added
// to a saved group is in Groups.xml after the window closed.
TEST_F(GroupCommandsWindowTest, GroupsThroughTheViews)
{
    // The folder outlasts the inner block, so the file can be read after the window is gone.
    TDataFolder D;
    TPageServer S;
    S.Page("/g", "<html><head><title>Gpage</title></head><body></body></html>");
    {
        auto Main = NewWindow();
        Main->SetExecuteDialog([](TCheckMessageDialog&) { return int(mrYes); });
        Main->show();
        // The question is switched off, so the delete further down runs without a confirmation.
        Main->MainOptions()->Confirm->SetBoolean(OptionIndex::Confirm::DeleteGroup, false);
        TBrowserGroupTree* Open = Main->Stores().OpenPagesTree();
        TBrowserGroupTree* Saved = Main->Stores().GroupsTree();
        ASSERT_TRUE(Open && Saved);
        TVirtualStringTree* Browsers = Main->Frame().Browsers().View();
        TVirtualStringTree* Groups = Main->Frame().Groups().View();

        Run(*Main, "actionGroupCreate");
        // The last child is the placeholder, so the newest group is the one before it: index
        // ChildCount() - 2.
        auto* Created = dynamic_cast<TBrowserGroupNode*>(Open->Root()->Children(Open->Root()->ChildCount() - 2));
        ASSERT_NE(Created, nullptr);
        EXPECT_EQ(Created->Title, QStringLiteral("新規グループ"));
        ASSERT_TRUE(Browsers->Model()->IndexOf(Created).isValid());

        Pick(Browsers, Created);
        Run(*Main, "actionGroupRename");
        // An open line edit inside the view shows that the rename started editing; the title
        // itself is not changed here.
        EXPECT_NE(Browsers->findChild<QLineEdit*>(), nullptr);

        TBrowserGroupNode* Group = Saved->AddGroup(QStringLiteral("Saved"));
        // The group was added straight to the tree, not by a command, so the view has to be bound
        // again before Pick can find its row.
        Main->Frame().Groups().Bind(Saved);
        TEmbeddedWB* B = Main->Pages().OpenURL(S.URL("/g"), nullptr, true);
        // The page must be loaded before it is added, because its title becomes the title of the
        // site.
        ASSERT_TRUE(Loaded(*Main, B, "Gpage"));
        Pick(Groups, Group);
        Run(*Main, "actionGroupAddActivePage");
        ASSERT_EQ(Group->ChildCount(), 1);
        auto* Site = static_cast<TBrowserSiteNode*>(Group->Children(0));
        EXPECT_EQ(Site->Title, QStringLiteral("Gpage"));
        EXPECT_EQ(Site->Location, S.URL("/g"));
        EXPECT_TRUE(Groups->Model()->IndexOf(Site).isValid());

        // Opening the group makes a copy in the open pages and a page for its site.
        const int Pages = Main->Pages().BrowserCount();
        // The site is picked, not its group, so this also shows that a site leads to the group
        // around it. The group has one site, hence one more page.
        Pick(Groups, Site);
        Run(*Main, "actionGroupOpen");
        EXPECT_EQ(Main->Pages().BrowserCount(), Pages + 1);

        // A group of its own to delete, with the question off.
        TBrowserGroupNode* Gone = Saved->AddGroup(QStringLiteral("Gone"));
        // The view is bound again for the same reason as above: Gone was added behind its back.
        Main->Frame().Groups().Bind(Saved);
        Pick(Groups, Gone);
        Run(*Main, "actionGroupDelete");
        // Only Saved is left below the root; opening it put the copy into the other tree.
        EXPECT_EQ(Saved->Root()->ChildCount(), 1);
        EXPECT_TRUE(Main->close());
    }
    QFile F(D.Data + QStringLiteral("Groups.xml"));
    ASSERT_TRUE(F.open(QIODevice::ReadOnly));
    const QByteArray Bytes = F.readAll();
    ASSERT_GT(Bytes.size(), 2);
    // The file is read as UTF-16: the first two bytes are skipped and the rest is taken in pairs,
    // so 10 bytes give 4 characters. The size check before keeps the length from going negative.
    const QString Xml = QString::fromUtf16(reinterpret_cast<const char16_t*>(Bytes.constData() + 2), (Bytes.size() - 2) / 2);
    EXPECT_TRUE(Xml.contains(S.URL("/g"))) << Xml.toStdString();
    // Only the title of the deleted group is searched for; it had no sites whose addresses could
    // remain.
    EXPECT_FALSE(Xml.contains(QStringLiteral("Gone")));
}

// Copy location of a page row of the open-pages view.
TEST_F(GroupCommandsWindowTest, CopyLocationOfAPageRow)
{
    TPageServer S;
    S.Page("/c", "<html><head><title>Cpage</title></head><body></body></html>");
    auto Main = NewWindow();
    Main->show();
    TEmbeddedWB* B = Main->Pages().OpenURL(S.URL("/c"), nullptr, true);
    ASSERT_TRUE(Loaded(*Main, B, "Cpage"));
    // The row is found through the page's browser, so the test does not depend on where the page
    // stands in the tree.
    TBrowserSiteNode* Site = Main->Groups().SiteNodeOfBrowser(B);
    ASSERT_NE(Site, nullptr);
    Pick(Main->Frame().Browsers().View(), Site);
    Run(*Main, "actionGroupBrowserCopyTitleWithLocation");
    // The text has the same form as with the fake context: title and address, each followed by a
    // line break.
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("Cpage\r\n") + S.URL("/c") + QStringLiteral("\r\n"));
}

// The history command deletes the selected row's record: after the window closed, History.dat
// holds the kept address and not the deleted one.
TEST_F(GroupCommandsWindowTest, HistoryDeleteLeavesTheFile)
{
    TDataFolder D;
    {
        auto Main = NewWindow();
        Main->SetExecuteDialog([](TCheckMessageDialog&) { return int(mrYes); });
        Main->show();
        TBrowserHistoryList* List = Main->Stores().HistoryList();
        ASSERT_NE(List, nullptr);
        for (const char* Name : {"kept", "gone"}) {
            auto Rec = std::make_unique<TBrowserHistoryRec>();
            Rec->Title = QString::fromLatin1(Name);
            Rec->URL = QStringLiteral("http://127.0.0.1:9/") + QString::fromLatin1(Name);
            // The list takes over the record, so Rec is empty after the move. The stored record is
            // fetched by the index that AddVisit returns, and its times are set there.
            TBrowserHistoryRec* Stored = List->GetItem(List->AddVisit(std::move(Rec)));
            // Both visits get the middle of the current day, whatever the hour of the run: a time
            // of 100.9 becomes 100.5. They therefore fall under the same day node.
            Stored->FirstVisit = Stored->LastVisit = std::floor(Now()) + 0.5;
        }
        THistoryView& H = Main->Frame().History();
        // The records went straight into the list, so the view is filled from it before a row can
        // be picked.
        H.Fill(List);
        TVirtualStringTree* V = H.View();
        V->expandAll();
        // The first top row is the day node, and the two records are its children.
        const QModelIndex Day = V->model()->index(0, 0);
        ASSERT_EQ(V->model()->rowCount(Day), 2);
        for (int Row = 0; Row < 2; ++Row) {
            const QModelIndex I = V->model()->index(Row, 0, Day);
            // The row is found by its record's title, because the order of the two rows is not
            // taken for granted.
            if (H.RecordOf(V->Model()->NodeOf(I))->Title == "gone")
                V->selectionModel()->select(I, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        }
        Run(*Main, "actionHistoryDelete");
        EXPECT_EQ(List->Count(), 1);
        EXPECT_TRUE(Main->close());
    }
    QFile F(D.Data + QStringLiteral("History.dat"));
    ASSERT_TRUE(F.open(QIODevice::ReadOnly));
    const QByteArray Bytes = F.readAll();
    // The text is looked for as UTF-8 and as UTF-16 bytes, two for each character unit. The check
    // for the deleted address thus does not rest on one encoding.
    const auto Holds = [&](const QString& Text) {
        return Bytes.contains(Text.toUtf8()) ||
               Bytes.contains(QByteArray(reinterpret_cast<const char*>(Text.utf16()), Text.size() * 2));
    };
    // Finding the kept address shows that the search works on this file, which gives the next
    // check its meaning.
    EXPECT_TRUE(Holds(QStringLiteral("http://127.0.0.1:9/kept")));
    EXPECT_FALSE(Holds(QStringLiteral("http://127.0.0.1:9/gone")));
}
