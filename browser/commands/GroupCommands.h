#pragma once
// The group and history commands of the side bar: page operations on a page of the open-pages
// view, closing pages with their children, creating, closing, renaming and registering groups,
// adding the shown page to, cloning, deleting and opening saved groups, and deleting history
// rows.
//
// The commands work on the nodes of the two group trees; which nodes the user picked, the pages
// bound to site nodes and the questions come through IGroupCommandContext, so the family is
// tested on real trees without a window. A command that needs a node does nothing without one.

#include <QString>
#include <vector>

class TBrowserGroupNode;
class TBrowserGroupTree;
class TCommandHandlers;
class TformMain;

class IGroupCommandContext {
public:
    virtual ~IGroupCommandContext() = default;
    // The trees (absent before they are made: the commands do nothing).
    virtual TBrowserGroupTree* OpenPagesTree() = 0;
    virtual TBrowserGroupTree* GroupsTree() = 0;
    virtual TBrowserGroupNode* DefaultGroup() = 0;

    // --- the open-pages view
    virtual TBrowserGroupNode* BrowsersFocused() = 0;
    // The selected nodes in tree order.
    virtual std::vector<TBrowserGroupNode*> BrowsersSelected() = 0;
    // Shows the open-pages tree again from its nodes and their stored states.
    virtual void RebuildBrowsersView() = 0;
    // Starts editing the caption of Node's row in place.
    virtual void EditBrowsersNode(TBrowserGroupNode* Node) = 0;

    // --- the saved-groups view
    virtual TBrowserGroupNode* GroupsFocused() = 0;
    virtual std::vector<TBrowserGroupNode*> GroupsSelected() = 0;
    // Shows the saved-groups tree again from its nodes and their stored states.
    virtual void ReloadGroupsView() = 0;

    // --- the page bound to a site node of the open-pages tree (none: the calls do nothing)
    virtual bool HasPage(const TBrowserGroupNode* Node) = 0;
    // The document title, else the address; and the page's address.
    virtual QString PageTitle(const TBrowserGroupNode* Node) = 0;
    virtual QString PageLocation(const TBrowserGroupNode* Node) = 0;
    virtual void StopPage(const TBrowserGroupNode* Node) = 0;
    // A refresh; Fully reloads bypassing the cache.
    virtual void RefreshPage(const TBrowserGroupNode* Node, bool Fully) = 0;
    virtual void SavePageAs(const TBrowserGroupNode* Node) = 0;
    // Closes the page's tab with SelectLeft false (a navigate-locked page stays).
    virtual void ClosePage(const TBrowserGroupNode* Node) = 0;

    // The shown page's title and address; false when no page is shown.
    virtual bool ActivePage(QString& Title, QString& URL) = 0;
    // Opens a saved group as pages (a copy of it in the open-pages tree, a page per site).
    virtual void OpenGroup(TBrowserGroupNode* Group) = 0;
    virtual void SetClipboardText(const QString& Text) = 0;

    // Confirms/DeleteGroup, and its question with the "do not show again" box: true on Yes;
    // AskAgain false when the box was ticked.
    virtual bool ConfirmDeleteGroupEnabled() = 0;
    virtual void SetConfirmDeleteGroupEnabled(bool Value) = 0;
    virtual bool ConfirmWithCheck(const QString& Text, bool& AskAgain) = 0;

    // The registration dialog of groups over the open-pages tree, the focused node of the
    // open-pages view and the saved-groups tree; true on OK.
    virtual bool RunGroupRegister(TBrowserGroupNode* Focused) = 0;
    // Deletes the selected rows of the history view with their records.
    virtual void DeleteSelectedHistory() = 0;
};

// What the commands of the open-pages view sharing one handler do.
enum class TGroupBrowserAction {
    Abort, CloseChildren, CloseWithChildren, CopyLocation, CopyTitle, CopyTitleWithLocation, NavigateLock,
    SaveToFile, Update, UpdateFully
};

class TGroupCommands {
public:
    explicit TGroupCommands(IGroupCommandContext& Context) : FContext(Context) {}

    void actionGroupBrowserActionExecute(TGroupBrowserAction Action);
    void actionGroupCreateExecute();
    void actionGroupCloseGroupExecute();
    void actionGroupRenameExecute();
    void actionGroupRegisterExecute();
    void actionGroupAddActivePageExecute();
    void actionGroupCloneExecute();
    void actionGroupDeleteExecute();
    void actionGroupOpenExecute();
    void actionHistoryDeleteExecute();

    // The group of a saved-groups node: its top-level ancestor (itself at the top level).
    static TBrowserGroupNode* GroupOf(TBrowserGroupNode* Node);

private:
    // Closes the pages of the nodes from the last to the first.
    void ClosePages(const std::vector<TBrowserGroupNode*>& Nodes);
    IGroupCommandContext& FContext;
};

void RegisterGroupCommands(TCommandHandlers& Table, TformMain& Main);
