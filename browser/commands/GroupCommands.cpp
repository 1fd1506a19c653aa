/*
 * Runs each command against an open-pages tree or a saved-groups tree, both reached through the
 * context. A handler asks the context afresh for its tree and for the focused or selected nodes,
 * and returns early when something it needs is missing. Closing works from the last node to the
 * first, because closing a page can remove nodes from the tree being walked. Where a view is
 * rebuilt after a frozen edit, an inner block ends the freeze first, so the rebuild sees a
 * finished tree.
 */
#include "browser/commands/GroupCommands.h"

#include "bookmarks/BrowserGroups.h"
#include "browser/window/MainTexts.h"

#include <QScopeGuard>
#include <QScopedValueRollback>

namespace {

// The tree's changes reach its view once, when the command is done.
auto Frozen(TBrowserGroupTree* Tree)
{
    // The returned guard calls EndUpdate when it leaves scope, so a caller must keep it in a named
    // variable; a discarded result would thaw the tree at once.
    Tree->BeginUpdate();
    return qScopeGuard([Tree] { Tree->EndUpdate(); });
}

}  // namespace

TBrowserGroupNode* TGroupCommands::GroupOf(TBrowserGroupNode* Node)
{
    // Climbs until the parent is the root, known by having no parent itself. With root > G > S >
    // T, a start at T steps to S, then to G, and stops. Null skips the loop, and dynamic_cast of
    // null gives null.
    TCustomNode* N = Node;
    while (N && N->Parent() && N->Parent()->Parent())
        N = N->Parent();
    return dynamic_cast<TBrowserGroupNode*>(N);
}

void TGroupCommands::ClosePages(const std::vector<TBrowserGroupNode*>& Nodes)
{
    // A closed page takes its site node (and what is left below it) out of the tree: the last
    // collected node goes first, so no node is used after its ancestor went.
    for (auto It = Nodes.rbegin(); It != Nodes.rend(); ++It)
        if (FContext.HasPage(*It))
            FContext.ClosePage(*It);
}

void TGroupCommands::actionGroupBrowserActionExecute(TGroupBrowserAction Action)
{
    TBrowserGroupNode* Node = FContext.BrowsersFocused();
    if (!Node)
        return;
    using A = TGroupBrowserAction;
    switch (Action) {
    case A::Abort:
        FContext.StopPage(Node);
        break;
    case A::CloseChildren:
    case A::CloseWithChildren: {
        TCustomNodeArray Collected;
        Node->CollectSubtree(Collected, Action == A::CloseWithChildren);
        // The list is complete before the first page closes, since closing changes the tree that
        // was walked.
        std::vector<TBrowserGroupNode*> Nodes;
        for (TCustomNode* N : Collected)
            if (auto* G = dynamic_cast<TBrowserGroupNode*>(N))
                Nodes.push_back(G);
        ClosePages(Nodes);
        break;
    }
    case A::CopyLocation:
    case A::CopyTitle:
    case A::CopyTitleWithLocation: {
        if (!FContext.HasPage(Node))
            return;
        QString Text;
        // Each part is left out only for the action that wants the other one alone: title T and
        // address U give "T\r\n", "U\r\n" or "T\r\nU\r\n".
        if (Action != A::CopyLocation)
            Text += FContext.PageTitle(Node) + QStringLiteral("\r\n");
        if (Action != A::CopyTitle)
            Text += FContext.PageLocation(Node) + QStringLiteral("\r\n");
        FContext.SetClipboardText(Text);
        break;
    }
    case A::NavigateLock:
        // Kept as the command of the open-pages view; the tab command locks pages.
        break;
    case A::SaveToFile:
        FContext.SavePageAs(Node);
        break;
    case A::Update:
    case A::UpdateFully:
        FContext.RefreshPage(Node, Action == A::UpdateFully);
        break;
    }
}

void TGroupCommands::actionGroupCreateExecute()
{
    TBrowserGroupTree* Tree = FContext.OpenPagesTree();
    if (!Tree)
        return;
    {
        const auto Thaw = Frozen(Tree);
        // The class ID picks the kind of node the tree makes; the old value returns at the end of
        // the block.
        const QScopedValueRollback<int32_t> KeepClassID(Tree->CurrentClassID, 0);
        Tree->AddGroup(MainTexts::NewGroupName);
    }
    FContext.RebuildBrowsersView();
}

void TGroupCommands::actionGroupCloseGroupExecute()
{
    TBrowserGroupTree* Tree = FContext.OpenPagesTree();
    const std::vector<TBrowserGroupNode*> Selected = FContext.BrowsersSelected();
    if (!Tree || Selected.empty())
        return;
    {
        const auto Thaw = Frozen(Tree);
        // Backwards through tree order, a selected child is handled before its selected parent:
        // with G and its site S both picked, S goes first and G is still valid afterwards.
        for (auto It = Selected.rbegin(); It != Selected.rend(); ++It) {
            TBrowserGroupNode* Node = *It;
            if (Node == Tree->FactoryNode())
                continue;
            // A site node only has its page closed here; one without a page is left as it is.
            if (dynamic_cast<TBrowserSiteNode*>(Node)) {
                if (FContext.HasPage(Node))
                    FContext.ClosePage(Node);
                continue;
            }
            // Collected anew for each group, so nodes already removed in earlier rounds are not in
            // it.
            TCustomNodeArray Below;
            Node->CollectSubtree(Below, false);
            std::vector<TBrowserGroupNode*> Nodes;
            for (TCustomNode* N : Below)
                if (auto* G = dynamic_cast<TBrowserGroupNode*>(N))
                    Nodes.push_back(G);
            ClosePages(Nodes);
            // The default group is emptied, never removed (new pages go there).
            if (Node == FContext.DefaultGroup())
                Tree->DeleteChildren(Node);
            else
                Tree->DeleteNode(Node);
        }
    }
    FContext.RebuildBrowsersView();
}

void TGroupCommands::actionGroupRenameExecute()
{
    if (TBrowserGroupNode* Node = FContext.BrowsersFocused())
        FContext.EditBrowsersNode(Node);
}

void TGroupCommands::actionGroupRegisterExecute()
{
    TBrowserGroupTree* Saved = FContext.GroupsTree();
    if (!Saved || !FContext.OpenPagesTree())
        return;
    bool Ok = false;
    {
        const auto Thaw = Frozen(Saved);
        Ok = FContext.RunGroupRegister(FContext.BrowsersFocused());
    }
    if (Ok)
        FContext.ReloadGroupsView();
}

void TGroupCommands::actionGroupAddActivePageExecute()
{
    TBrowserGroupTree* Tree = FContext.GroupsTree();
    TBrowserGroupNode* Group = GroupOf(FContext.GroupsFocused());
    QString Title;
    QString URL;
    // ActivePage comes last in the test, so it is asked only when there is a tree and a group to
    // add to.
    if (!Tree || !Group || !FContext.ActivePage(Title, URL))
        return;
    {
        const auto Thaw = Frozen(Tree);
        TBrowserSiteNode* Site;
        {
            // The static_cast below relies on this ID making AddChild create a site node.
            const QScopedValueRollback<int32_t> KeepClassID(Tree->CurrentClassID, 1);
            Site = static_cast<TBrowserSiteNode*>(Tree->AddChild(Group));
        }
        Site->Title = Title;
        Site->Location = URL;
        Tree->ClearSelection();
        Site->Selected = true;
        Group->SetExpanded(true);
    }
    FContext.ReloadGroupsView();
}

void TGroupCommands::actionGroupCloneExecute()
{
    TBrowserGroupTree* Tree = FContext.GroupsTree();
    // Focus on a site inside a group clones the whole group, as GroupOf climbs to it.
    TBrowserGroupNode* Group = GroupOf(FContext.GroupsFocused());
    if (!Tree || !Group)
        return;
    Tree->CopyTo(Group, Tree->GetRoot(), amAddChildLast, false);
    FContext.ReloadGroupsView();
}

void TGroupCommands::actionGroupDeleteExecute()
{
    TBrowserGroupTree* Tree = FContext.GroupsTree();
    const std::vector<TBrowserGroupNode*> Selected = FContext.GroupsSelected();
    if (!Tree || Selected.empty())
        return;
    // Just the first selected node in tree order is deleted, be it a group or a site.
    TBrowserGroupNode* Node = Selected.front();
    if (FContext.ConfirmDeleteGroupEnabled()) {
        bool AskAgain = true;
        const bool Yes = FContext.ConfirmWithCheck(QString(MainTexts::DeleteQuestion).replace(QStringLiteral("%s"), Node->Title), AskAgain);
        // Stored before the answer is looked at, so a ticked box counts even when the user says
        // No.
        FContext.SetConfirmDeleteGroupEnabled(AskAgain);
        if (!Yes)
            return;
    }
    // The view follows the tree's removal row by row.
    const auto Thaw = Frozen(Tree);
    Tree->DeleteNode(Node);
}

void TGroupCommands::actionGroupOpenExecute()
{
    if (TBrowserGroupNode* Group = GroupOf(FContext.GroupsFocused()))
        FContext.OpenGroup(Group);
}

void TGroupCommands::actionHistoryDeleteExecute() { FContext.DeleteSelectedHistory(); }
