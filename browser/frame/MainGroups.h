#pragma once
// The main window's browser groups: the open pages as site nodes of the open-pages tree bound to
// their pages, saved groups opened as pages, and the pages of the previous run reopened from
// LastWnd.xml. The trees themselves belong to the stores.

#include "bookmarks/BrowserGroups.h"

#include <QString>
#include <functional>
#include <memory>
#include <unordered_map>
#include <vector>

class TEmbeddedWB;
class TMainPages;
class TMainStores;

class TMainGroups {
public:
    TMainGroups(TMainStores& Stores, TMainPages& Pages);
    ~TMainGroups();
    TMainGroups(const TMainGroups&) = delete;
    TMainGroups& operator=(const TMainGroups&) = delete;

    // The open-pages group "標準" that takes the sites of new pages; see DefaultGroupNode.
    TBrowserGroupNode* DefaultGroup() const { return FDefaultGroup; }
    // The site node of OpenPagesTree bound to the page; absent when none.
    TBrowserSiteNode* SiteNodeOfBrowser(const TEmbeddedWB* Browser) const;
    // The group that takes the site node of a new page: OnTargetGroup's answer, else the
    // default group.
    TBrowserGroupNode* GetTargetGroupNode();
    // The open-pages view's choice of a group for new pages (absent: none).
    std::function<TBrowserGroupNode*()> OnTargetGroup;
    // DefaultGroup while it is a top-level node of OpenPagesTree; otherwise the first top-level
    // group titled "標準", or a new one appended, becomes it.
    TBrowserGroupNode* DefaultGroupNode();
    // A new page bound to Site and navigated to its address; absent at the page limit and for
    // script and ignored addresses (no page is made for them).
    TEmbeddedWB* OpenPageForSite(TBrowserSiteNode* Site);
    // Opens a saved group as pages: a copy of it goes before the placeholder of OpenPagesTree and
    // each of its sites opens a page bound to its copy.
    void OpenGroup(TBrowserGroupNode* Group);
    // False while the window is being destroyed. Otherwise Node is the site node bound to Page,
    // or the default group when there is none. Mode 1 deletes the site node found (Node then
    // becomes absent).
    bool FindSiteNodeOfPage(TEmbeddedWB* Page, TBrowserGroupNode*& Node, int Mode);

    // What the page set tells the groups: a tabbed page without a site node gets one under
    // GetTargetGroupNode, titled with the document title, else Caption (the tab's), else the
    // page's address; a page being freed leaves the tree (while the window is destroyed it only
    // lets go); a retitled page's site takes the title.
    void AddSiteNode(TEmbeddedWB* Browser, const QString& Caption);
    // The sites of a group stand in their tabs' order: a page's site moves before the first
    // sibling whose page's tab stands right of its own (sites without a tab, of another layer,
    // stay where they are). ArrangeSitesAsTabs does so for every site, in the strip's order.
    void PlaceSiteOfBrowser(TEmbeddedWB* Browser);
    void ArrangeSitesAsTabs();
    void RemoveSiteNode(TEmbeddedWB* Browser);
    void SetSiteCaption(TEmbeddedWB* Browser, const QString& Text);

    // The pages of the previous run from DataPath's LastWnd.xml, when the start-up options ask
    // for them (HasArgs: the command line named pages); the default group and the placeholder
    // are made sure in every case.
    void RestoreLastBrowsers(const QString& DataPath, bool HasArgs);

private:
    void BindSiteNode(TBrowserSiteNode* Site, TEmbeddedWB* Browser);
    // The tab index of every bound page's site binding.
    std::unordered_map<const TBrowserSitePage*, int> SiteTabs() const;
    void PlaceSite(TBrowserSiteNode* Site, const std::unordered_map<const TBrowserSitePage*, int>& Tabs);
    void OpenSitesInOrder(const std::vector<TBrowserSiteNode*>& Sites);

    TMainStores& FStores;
    TMainPages& FPages;
    TBrowserGroupNode* FDefaultGroup = nullptr;
    // What a site node asks of its page, one per bound page.
    std::unordered_map<const TEmbeddedWB*, std::shared_ptr<TBrowserSitePage>> FSitePages;
};
