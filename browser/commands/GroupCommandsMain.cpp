// The group and history commands on the main window: its two group views and trees, the pages
// bound to the open-pages tree, the history view; and the registration of the family.
#include "bookmarks/BrowserGroups.h"
#include "browser/commands/CommandDialogs.h"
#include "browser/commands/CommandHandlers.h"
#include "browser/commands/GroupCommands.h"
#include "browser/frame/BrowsersView.h"
#include "browser/frame/GroupsView.h"
#include "browser/frame/HistoryView.h"
#include "browser/frame/MainFrame.h"
#include "browser/pages/EmbeddedWB.h"
#include "browser/window/Main.h"
#include "browser/window/MainServiceOps.h"
#include "platform/VirtualTree.h"
#include "settings/OptionIndexes.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QItemSelectionModel>
#include <QObject>
#include <QWebEnginePage>

#include <unordered_set>

namespace {

// Turns a view row into a group node. An invalid index, a row without a node and a node of another
// class all give null, which the commands take as nothing picked.
TBrowserGroupNode* NodeAt(TVirtualStringTree* View, const QModelIndex& Index)
{
    PVirtualNode N = Index.isValid() ? View->Model()->NodeOf(Index) : nullptr;
    return N ? dynamic_cast<TBrowserGroupNode*>(static_cast<TCustomNode*>(N)) : nullptr;
}

// The selected rows of View in the order of Tree.
std::vector<TBrowserGroupNode*> SelectedInTreeOrder(TVirtualStringTree* View, TBrowserGroupTree* Tree)
{
    std::vector<TBrowserGroupNode*> R;
    // Without a tree or a selection model the list is empty, and the commands that need a
    // selection then return at once.
    if (!Tree || !View->selectionModel())
        return R;
    // The selection model lists rows in no promised order, so the picked nodes go into a set and
    // the tree is walked from its first node. Rows picked as C, A, B come out as A, B, C, the
    // order the backward closing loop depends on.
    std::unordered_set<const TCustomNode*> Picked;
    for (const QModelIndex& I : View->selectionModel()->selectedRows())
        if (TBrowserGroupNode* N = NodeAt(View, I))
            Picked.insert(N);
    for (TCustomVTNode* N = Tree->GetFirst(); N; N = Tree->GetNext(N))
        if (Picked.count(N))
            if (auto* G = dynamic_cast<TBrowserGroupNode*>(N))
                R.push_back(G);
    return R;
}

// Answers the commands' questions from the main window's parts. It keeps nothing but the window
// reference and looks up trees, views and pages on each call, so it never holds a stale tree. As a
// QObject child of the window it is deleted with it; the commands hold it by plain reference and
// must not run after that.
class TMainGroupContext : public QObject, public IGroupCommandContext {
public:
    explicit TMainGroupContext(TformMain& Main) : QObject(&Main), FMain(Main) {}

    TBrowserGroupTree* OpenPagesTree() override { return FMain.Stores().OpenPagesTree(); }
    TBrowserGroupTree* GroupsTree() override { return FMain.Stores().GroupsTree(); }
    TBrowserGroupNode* DefaultGroup() override { return FMain.Groups().DefaultGroup(); }

    // The focused node is the view's current row, which may differ from the selected rows.
    TBrowserGroupNode* BrowsersFocused() override { return NodeAt(BrowsersView(), BrowsersView()->currentIndex()); }
    std::vector<TBrowserGroupNode*> BrowsersSelected() override
    {
        return SelectedInTreeOrder(BrowsersView(), OpenPagesTree());
    }
    void RebuildBrowsersView() override { FMain.Frame().Browsers().RebuildBrowsersView(OpenPagesTree()); }
    void EditBrowsersNode(TBrowserGroupNode* Node) override
    {
        TVirtualStringTree* View = BrowsersView();
        const QModelIndex Index = View->Model()->IndexOf(static_cast<TCustomNode*>(Node));
        // A node without a valid row is not edited. The row is made current first, so the editor
        // opens on the focused row.
        if (Index.isValid()) {
            View->setCurrentIndex(Index);
            View->edit(Index);
        }
    }

    TBrowserGroupNode* GroupsFocused() override { return NodeAt(GroupsView(), GroupsView()->currentIndex()); }
    std::vector<TBrowserGroupNode*> GroupsSelected() override { return SelectedInTreeOrder(GroupsView(), GroupsTree()); }
    // Binding the same tree again is what refreshes the view after a handler has changed its
    // nodes.
    void ReloadGroupsView() override { FMain.Frame().Groups().Bind(GroupsTree()); }

    bool HasPage(const TBrowserGroupNode* Node) override { return Page(Node) != nullptr; }
    QString PageTitle(const TBrowserGroupNode* Node) override
    {
        TEmbeddedWB* B = Page(Node);
        // A node without a page yields an empty string; the copy commands check HasPage first, so
        // they never put that on the clipboard.
        return B ? B->DocumentTitle() : QString();
    }
    QString PageLocation(const TBrowserGroupNode* Node) override
    {
        TEmbeddedWB* B = Page(Node);
        return B ? B->LocationURL() : QString();
    }
    void StopPage(const TBrowserGroupNode* Node) override
    {
        if (TEmbeddedWB* B = Page(Node))
            B->stop();
    }
    void RefreshPage(const TBrowserGroupNode* Node, bool Fully) override
    {
        // The cache cannot drop one address (see browser/pages/IECache.h): the full refresh
        // reloads past the cache, which stores the page afresh.
        if (TEmbeddedWB* B = Page(Node))
            B->page()->triggerAction(Fully ? QWebEnginePage::ReloadAndBypassCache : QWebEnginePage::Reload);
    }
    void SavePageAs(const TBrowserGroupNode* Node) override
    {
        if (TEmbeddedWB* B = Page(Node))
            B->ShowSaveAsDialog();
    }
    void ClosePage(const TBrowserGroupNode* Node) override
    {
        TEmbeddedWB* B = Page(Node);
        // A missing page and a page without a tab both end as a negative index, and nothing is
        // closed. The index is looked up right before use because closing tabs shifts the ones
        // after them.
        const int Index = B ? FMain.Pages().BrowserTabIndex(B) : -1;
        if (Index >= 0)
            FMain.Pages().CloseBrowserTab(Index, false);
    }

    bool ActivePage(QString& Title, QString& URL) override
    {
        TEmbeddedWB* B = FMain.Pages().ActiveBrowser();
        // Title and URL are left untouched when this returns false, so callers must test the
        // result before using them.
        if (!B)
            return false;
        Title = B->DocumentTitle();
        URL = B->LocationURL();
        return true;
    }
    void OpenGroup(TBrowserGroupNode* Group) override { FMain.Groups().OpenGroup(Group); }
    void SetClipboardText(const QString& Text) override { QGuiApplication::clipboard()->setText(Text); }

    bool ConfirmDeleteGroupEnabled() override
    {
        TWendlarixOptions* O = FMain.MainOptions();
        // Without options the answer is false, and the delete command goes ahead without its
        // question.
        return O && O->Confirm->GetBoolean(OptionIndex::Confirm::DeleteGroup);
    }
    void SetConfirmDeleteGroupEnabled(bool Value) override
    {
        if (TWendlarixOptions* O = FMain.MainOptions())
            O->Confirm->SetBoolean(OptionIndex::Confirm::DeleteGroup, Value);
    }
    bool ConfirmWithCheck(const QString& Text, bool& AskAgain) override
    {
        return TMainServiceOps::Of(FMain).ConfirmWithCheck(Text, AskAgain);
    }
    bool RunGroupRegister(TBrowserGroupNode* Focused) override
    {
        // The dialog is an optional entry of a shared table. While none is set, a notice is shown
        // and false is returned, so the saved-groups view is not reloaded.
        if (const auto& Dialog = CommandDialogs().GroupRegister)
            return Dialog(FMain, Focused);
        ShowDialogNotThereYet(&FMain, QStringLiteral("グループを登録する"));
        return false;
    }
    void DeleteSelectedHistory() override { FMain.Frame().History().DeleteSelected(); }

private:
    TVirtualStringTree* BrowsersView() const { return FMain.Frame().Browsers().View(); }
    TVirtualStringTree* GroupsView() const { return FMain.Frame().Groups().View(); }
    // The single way from a node to its page. The null check here lets the page calls above pass
    // on whatever node they are given.
    TEmbeddedWB* Page(const TBrowserGroupNode* Node) const { return Node ? FMain.Frame().Browsers().PageOfNode(Node) : nullptr; }

    TformMain& FMain;
};

}  // namespace

// Builds the context and the command object, then adds one handler per command name to the table.
// The name strings are the keys under which the commands are found, so renaming a method is
// harmless while changing a string breaks its callers.
void RegisterGroupCommands(TCommandHandlers& Table, TformMain& Main)
{
    // No delete is needed: the constructor makes the window the parent, and the parent deletes it.
    auto* Context = new TMainGroupContext(Main);
    // Each handler copies this pointer, so the command object lives as long as any handler in the
    // table.
    auto C = std::make_shared<TGroupCommands>(*Context);
    using A = TGroupBrowserAction;
    // These names share one method and differ only in the action passed to it; a new page action
    // needs an entry here and a case in the method's switch.
    const std::pair<const char16_t*, A> PageActions[] = {
        {u"actionGroupBrowserAbort", A::Abort},
        {u"actionGroupBrowserCloseChildren", A::CloseChildren},
        {u"actionGroupBrowserCloseWithChildren", A::CloseWithChildren},
        {u"actionGroupBrowserCopyLocation", A::CopyLocation},
        {u"actionGroupBrowserCopyTitle", A::CopyTitle},
        {u"actionGroupBrowserCopyTitleWithLocation", A::CopyTitleWithLocation},
        {u"actionGroupBrowserNavigateLock", A::NavigateLock},
        {u"actionGroupBrowserSaveToFile", A::SaveToFile},
        {u"actionGroupBrowserUpdate", A::Update},
        {u"actionGroupBrowserUpdateFully", A::UpdateFully},
    };
    // The init-capture copies the action into the handler. It is needed because a structured
    // binding cannot be captured by its plain name before C++20.
    for (const auto& [Name, Action] : PageActions)
        Table.Add(QString::fromUtf16(Name), [C, Action = Action](const TCommandInvocation&) { C->actionGroupBrowserActionExecute(Action); });
    const auto On = [&](const char16_t* Name, void (TGroupCommands::*F)()) {
        // Captures the shared pointer and the member pointer by value, since the handler outlives
        // this function; the outer lambda may use references because it is called only here.
        Table.Add(QString::fromUtf16(Name), [C, F](const TCommandInvocation&) { ((*C).*F)(); });
    };
    On(u"actionGroupCreate", &TGroupCommands::actionGroupCreateExecute);
    On(u"actionGroupClose", &TGroupCommands::actionGroupCloseGroupExecute);
    On(u"actionGroupRename", &TGroupCommands::actionGroupRenameExecute);
    On(u"actionGroupRegister", &TGroupCommands::actionGroupRegisterExecute);
    On(u"actionGroupAddActivePage", &TGroupCommands::actionGroupAddActivePageExecute);
    On(u"actionGroupClone", &TGroupCommands::actionGroupCloneExecute);
    On(u"actionGroupDelete", &TGroupCommands::actionGroupDeleteExecute);
    On(u"actionGroupOpen", &TGroupCommands::actionGroupOpenExecute);
    On(u"actionHistoryDelete", &TGroupCommands::actionHistoryDeleteExecute);
}
