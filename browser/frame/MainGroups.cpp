// The main window's browser groups: the open pages as site nodes bound to their pages, saved
// groups opened as pages, and the pages of the previous run reopened from LastWnd.xml.
#include "browser/frame/MainGroups.h"
#include "browser/pages/MainPages.h"
#include "browser/stores/MainStores.h"
#include "browser/window/MainOptionIndexes.h"

#include "browser/pages/BrowserStates.h"
#include "browser/pages/EmbeddedWB.h"
#include "browser/window/MainTexts.h"
#include "settings/WendlarixOptions.h"

#include <QFileInfo>
#include <QGuiApplication>
#include <QLoggingCategory>
#include <QScopeGuard>
#include <QScopedValueRollback>

namespace {

Q_LOGGING_CATEGORY(lcGroups, "wendlarix.groups")

const QString SLastWnd = QStringLiteral("LastWnd.xml");

// A page's address as its site node reads it: the committed address, or the one asked for while
// nothing is committed yet, so a page closed before it loaded keeps its place in LastWnd.xml.
class TPageSite final : public TBrowserSitePage {
public:
    explicit TPageSite(const TEmbeddedWB* Browser) : FBrowser(Browser) {}
    QString LocationURL() const override
    {
        const QString URL = FBrowser->LocationURL();
        return URL.isEmpty() ? FBrowser->NavigatedURL().toString() : URL;
    }
    QByteArray TravelLog() const override { return TBrowserStates::SaveTravelLog(const_cast<TEmbeddedWB*>(FBrowser)); }

private:
    const TEmbeddedWB* FBrowser;
};

// Addresses that make no page of their own when a site is opened.
bool IsScriptLocation(const QString& URL)
{
    return URL.trimmed().startsWith(QLatin1String("javascript:"), Qt::CaseInsensitive);
}

}  // namespace

TMainGroups::TMainGroups(TMainStores& Stores, TMainPages& Pages) : FStores(Stores), FPages(Pages) {}

TMainGroups::~TMainGroups() = default;

TBrowserSiteNode* TMainGroups::SiteNodeOfBrowser(const TEmbeddedWB* Browser) const
{
    if (!FStores.OpenPagesTree() || !Browser)
        return nullptr;
    const auto It = FSitePages.find(Browser);
    if (It == FSitePages.end())
        return nullptr;
    for (TCustomVTNode* N = FStores.OpenPagesTree()->GetFirst(); N; N = FStores.OpenPagesTree()->GetNext(N))
        if (auto* Site = dynamic_cast<TBrowserSiteNode*>(N); Site && Site->Browser == It->second.get())
            return Site;
    return nullptr;
}

// The group trees live from the window's creation (CreateGroupTrees) until its destruction
// (FreeGroupTrees); outside that span there is no group to answer.
TBrowserGroupNode* TMainGroups::DefaultGroupNode()
{
    if (!FStores.OpenPagesTree())
        return nullptr;
    const auto& Top = FStores.OpenPagesTree()->Root()->ChildList()->List();
    // The pointer is only compared until it is known to be in the tree.
    if (FDefaultGroup && std::find(Top.begin(), Top.end(), FDefaultGroup) != Top.end())
        return FDefaultGroup;
    FDefaultGroup = nullptr;
    if (!Top.empty() && Top.front()->GetClassID() == 0 &&
        static_cast<TBrowserGroupNode*>(Top.front())->Title == MainTexts::DefaultGroupName)
        FDefaultGroup = static_cast<TBrowserGroupNode*>(Top.front());
    else
        FDefaultGroup = FStores.OpenPagesTree()->AddGroup(MainTexts::DefaultGroupName);
    return FDefaultGroup;
}

TBrowserGroupNode* TMainGroups::GetTargetGroupNode()
{
    if (OnTargetGroup && FStores.OpenPagesTree())
        if (TBrowserGroupNode* Group = OnTargetGroup(); Group && Group->Parent() == FStores.OpenPagesTree()->Root())
            return Group;
    return DefaultGroupNode();
}

void TMainGroups::BindSiteNode(TBrowserSiteNode* Site, TEmbeddedWB* Browser)
{
    auto& Page = FSitePages[Browser];
    if (!Page)
        Page = std::make_shared<TPageSite>(Browser);
    Site->Browser = Page.get();
}

void TMainGroups::AddSiteNode(TEmbeddedWB* Browser, const QString& Caption)
{
    if (FPages.Destroying() || !Browser || !FStores.OpenPagesTree() || SiteNodeOfBrowser(Browser))
        return;
    TBrowserGroupNode* Group = GetTargetGroupNode();
    TBrowserSiteNode* Site;
    {
        const QScopedValueRollback<int32_t> KeepClassID(FStores.OpenPagesTree()->CurrentClassID, 1);
        Site = static_cast<TBrowserSiteNode*>(FStores.OpenPagesTree()->AddChild(Group));
    }
    BindSiteNode(Site, Browser);
    const QString Title = Browser->DocumentTitle();
    Site->Title = !Title.isEmpty() ? Title : !Caption.isEmpty() ? Caption : Site->GetLocation();
    // A tab opened beside another (a copy, a link) has its site beside that one's.
    PlaceSiteOfBrowser(Browser);
}

std::unordered_map<const TBrowserSitePage*, int> TMainGroups::SiteTabs() const
{
    std::unordered_map<const TBrowserSitePage*, int> Tabs;
    std::vector<TEmbeddedWB*> Pages;
    FPages.CollectBrowsers(Pages);
    for (size_t I = 0; I < Pages.size(); ++I)
        if (const auto It = FSitePages.find(Pages[I]); It != FSitePages.end())
            Tabs.emplace(It->second.get(), int(I));
    return Tabs;
}

void TMainGroups::PlaceSite(TBrowserSiteNode* Site, const std::unordered_map<const TBrowserSitePage*, int>& Tabs)
{
    const auto TabOf = [&Tabs](const TCustomNode* N) {
        const auto* S = dynamic_cast<const TBrowserSiteNode*>(N);
        const auto It = S && S->Browser ? Tabs.find(S->Browser) : Tabs.end();
        return It == Tabs.end() ? -1 : It->second;
    };
    const int Tab = TabOf(Site);
    TCustomNode* Group = Site ? Site->Parent() : nullptr;
    if (Tab < 0 || !Group)
        return;
    const auto& Siblings = Group->ChildList()->List();
    TCustomNode* Before = nullptr;
    for (TCustomNode* N : Siblings)
        if (N != Site && TabOf(N) > Tab) {
            Before = N;
            break;
        }
    const auto At = std::find(Siblings.begin(), Siblings.end(), Site);
    if (Before) {
        if (At + 1 == Siblings.end() || *(At + 1) != Before)
            FStores.OpenPagesTree()->MoveTo(Site, Before, amInsertBefore, false);
    } else if (Siblings.back() != Site) {
        FStores.OpenPagesTree()->MoveTo(Site, Group, amAddChildLast, false);
    }
}

void TMainGroups::PlaceSiteOfBrowser(TEmbeddedWB* Browser)
{
    if (TBrowserSiteNode* Site = SiteNodeOfBrowser(Browser))
        PlaceSite(Site, SiteTabs());
}

void TMainGroups::ArrangeSitesAsTabs()
{
    if (!FStores.OpenPagesTree())
        return;
    // Placed in the strip's order, each site lands after the ones placed before it.
    const auto Tabs = SiteTabs();
    std::vector<TEmbeddedWB*> Pages;
    FPages.CollectBrowsers(Pages);
    for (TEmbeddedWB* B : Pages)
        if (TBrowserSiteNode* Site = SiteNodeOfBrowser(B))
            PlaceSite(Site, Tabs);
}

void TMainGroups::SetSiteCaption(TEmbeddedWB* Browser, const QString& Text)
{
    if (TBrowserSiteNode* Site = SiteNodeOfBrowser(Browser))
        Site->SetCaption(Text);
}

bool TMainGroups::FindSiteNodeOfPage(TEmbeddedWB* Page, TBrowserGroupNode*& Node, int Mode)
{
    Node = nullptr;
    if (FPages.Destroying())
        return false;
    TBrowserSiteNode* Site = SiteNodeOfBrowser(Page);
    if (!Site) {
        Node = DefaultGroupNode();
        return true;
    }
    if (Mode == 1) {
        FStores.OpenPagesTree()->DeleteNode(Site);
        return true;
    }
    Node = Site;
    return true;
}

void TMainGroups::RemoveSiteNode(TEmbeddedWB* Browser)
{
    const auto It = FSitePages.find(Browser);
    if (It == FSitePages.end())
        return;
    TBrowserGroupNode* Node = nullptr;
    // While the window goes the tree outlives the page: the site only lets go of it.
    if (!FindSiteNodeOfPage(Browser, Node, 1))
        if (TBrowserSiteNode* Site = SiteNodeOfBrowser(Browser))
            Site->Browser = nullptr;
    FSitePages.erase(Browser);
}

TEmbeddedWB* TMainGroups::OpenPageForSite(TBrowserSiteNode* Site)
{
    if (!Site)
        return nullptr;
    const QString URL = Site->GetLocation();
    // A stored script address or one the user ignores opens nothing; the entry stays as it is.
    if (IsScriptLocation(URL) || FPages.IsIgnoredURL(URL.trimmed()))
        return nullptr;
    TEmbeddedWB* B = FPages.CreateBrowser();
    if (!B)
        return nullptr;
    // A page of the previous run gets its back and forward entries once it has loaded.
    if (TBrowserStates* States = FPages.BrowserStatesOf(B); States && !Site->TravelLog.isEmpty())
        States->SetTravelLogStream(std::exchange(Site->TravelLog, QByteArray()));
    BindSiteNode(Site, B);
    FPages.NavigateBrowser(B, URL);
    return B;
}

void TMainGroups::OpenGroup(TBrowserGroupNode* Group)
{
    if (!Group || !FStores.OpenPagesTree() || !FStores.GroupsTree())
        return;
    FStores.OpenPagesTree()->BeginUpdate();
    FStores.GroupsTree()->BeginUpdate();
    const auto End = qScopeGuard([&] {
        FStores.GroupsTree()->EndUpdate();
        FStores.OpenPagesTree()->EndUpdate();
    });
    TCustomVTNode* Before = FStores.OpenPagesTree()->FactoryNodeAttached() ? FStores.OpenPagesTree()->FactoryNode() : nullptr;
    TBrowserGroupNode* Copy;
    {
        const QScopedValueRollback<int32_t> KeepClassID(FStores.OpenPagesTree()->CurrentClassID, 0);
        Copy = static_cast<TBrowserGroupNode*>(Before ? FStores.OpenPagesTree()->InsertNode(Before, amInsertBefore)
                                                      : FStores.OpenPagesTree()->AddChild(nullptr));
    }
    Copy->Assign(Group);
    Copy->SetExpanded(true);
    TCustomTree* Source = Group->Tree();
    if (!Source || !Group->HasChildren())
        return;
    Source->CopyTo(Group, Copy, amAddChildLast, true);
    // The copies stand in the source's order below Copy: each takes its source's title and
    // current address, and every site opens its page.
    TCustomNodeArray Sources;
    TCustomNodeArray Copies;
    Group->CollectSubtree(Sources, false);
    Copy->CollectSubtree(Copies, false);
    std::vector<TBrowserSiteNode*> Sites;
    for (size_t I = 0; I < Copies.size() && I < Sources.size(); ++I) {
        auto* C = static_cast<TBrowserGroupNode*>(Copies[I]);
        C->Assign(Sources[I]);
        C->SetExpanded(true);
        if (auto* Site = dynamic_cast<TBrowserSiteNode*>(C))
            Sites.push_back(Site);
    }
    OpenSitesInOrder(Sites);
}

// The pages get their tabs at once, at consecutive places, so they stand in the sites' order
// whichever page's first load comes first.
void TMainGroups::OpenSitesInOrder(const std::vector<TBrowserSiteNode*>& Sites)
{
    int Next = FPages.NewTabIndex();
    for (TBrowserSiteNode* Site : Sites)
        if (TEmbeddedWB* B = OpenPageForSite(Site))
            FPages.AddBrowserTab(B, Site->Title, Next++);
}

// The pages of the previous run, when the start-up options ask for them; the default group and
// the placeholder are made sure in every case.
void TMainGroups::RestoreLastBrowsers(const QString& DataPath, bool HasArgs)
{
    if (!FStores.OpenPagesTree())
        return;
    TStartupOptions* Startup = FStores.Options() ? FStores.Options()->Startup.get() : nullptr;
    const QString FileName = DataPath.isEmpty() ? QString() : DataPath + SLastWnd;
    const bool Restore = Startup && Startup->GetBoolean(OptionIndex::StartupRestoreLastBrowser) &&
                         (!Startup->GetBoolean(OptionIndex::StartupNoRestoreIfParamExists) || !HasArgs) &&
                         (!Startup->GetBoolean(OptionIndex::StartupNoRestoreIfCtrlKeyDown) ||
                          !(QGuiApplication::queryKeyboardModifiers() & Qt::ControlModifier)) &&
                         !FileName.isEmpty() && QFileInfo(FileName).isFile();
    if (Restore) {
        FDefaultGroup = nullptr;
        if (!FStores.OpenPagesTree()->Load(FileName))
            qCWarning(lcGroups).noquote() << "open pages not completely read:" << FileName
                                           << FStores.OpenPagesTree()->StoreFile().LoadError();
        std::vector<TBrowserSiteNode*> Sites;
        for (TCustomVTNode* N = FStores.OpenPagesTree()->GetFirst(); N; N = FStores.OpenPagesTree()->GetNext(N))
            if (auto* Site = dynamic_cast<TBrowserSiteNode*>(N))
                Sites.push_back(Site);
        OpenSitesInOrder(Sites);
    } else if (!FileName.isEmpty() && QFileInfo(FileName).isFile()) {
        // Read though not reopened, so a file that cannot be read is kept as LastWnd.xml.bak
        // when this run's pages replace it at close, as every other store keeps its own.
        if (!FStores.OpenPagesTree()->Load(FileName))
            qCWarning(lcGroups).noquote() << "open pages not completely read:" << FileName
                                           << FStores.OpenPagesTree()->StoreFile().LoadError();
        FStores.OpenPagesTree()->Clear();
        FDefaultGroup = nullptr;
    }
    TBrowserGroupNode* Default = DefaultGroupNode();
    Default->SetExpanded(true);
    Default->Selected = true;
    FStores.OpenPagesTree()->AddFactoryNode();
    FStores.OpenPagesTree()->AttachFactoryNode();
}
