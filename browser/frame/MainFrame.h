#pragma once
// The side bar's views and the window's layout: the open pages and the saved groups, the
// history, the recently closed pages and the search results, each in its side-bar page, and
// the restore and save of the arrangement. The window calls the steps below from its life
// cycle; the views reach the stores and the pages through the window.

#include <initializer_list>
#include <memory>

class QMenu;
class TBrowsersView;
class TTabStripButtons;
class TGroupsView;
class THistoryView;
class TImageList;
class TMainLayout;
class TMainPanels;
class TLayoutCommands;
class TRecentryView;
class TSearchResultView;
class TSideBar;
class TWendlarixOptions;
class TformMain;

class TMainFrame {
public:
    // Panels is the main area beside the side bar (headline and browser area).
    TMainFrame(TformMain& Main, TSideBar& SideBar, TMainPanels& Panels);
    ~TMainFrame();
    TMainFrame(const TMainFrame&) = delete;
    TMainFrame& operator=(const TMainFrame&) = delete;

    TSideBar& SideBar() const { return FSideBar; }
    TMainPanels& Panels() const { return FPanels; }
    TBrowsersView& Browsers() const { return *FBrowsers; }
    TGroupsView& Groups() const { return *FGroups; }
    THistoryView& History() const { return *FHistory; }
    TRecentryView& Recentry() const { return *FRecentry; }
    TSearchResultView& SearchResult() const { return *FSearchResult; }
    TMainLayout& Layout() const { return *FLayout; }
    TTabStripButtons& TabButtons() const { return *FTabButtons; }
    // The layout commands, once registered; they go with the frame, before the widgets.
    TLayoutCommands* LayoutCommands() const { return FLayoutCommands.get(); }
    void SetLayoutCommands(std::unique_ptr<TLayoutCommands> Commands);

    // --- life-cycle steps of the window
    // The group trees exist: both views show them.
    void GroupTreesCreated();
    // The open-pages tree was made again from LastWnd.xml.
    void OpenPagesRestored();
    void HistoryLoaded();
    void RecentryChanged();

private:
    QMenu* NewViewMenu(const char* Name, std::initializer_list<const char16_t*> Commands);

    TformMain& FMain;
    TSideBar& FSideBar;
    TMainPanels& FPanels;
    // The group strip of both group views.
    TImageList* imgsGroup = nullptr;
    std::unique_ptr<TBrowsersView> FBrowsers;
    TTabStripButtons* FTabButtons = nullptr;
    std::unique_ptr<TGroupsView> FGroups;
    std::unique_ptr<THistoryView> FHistory;
    std::unique_ptr<TRecentryView> FRecentry;
    std::unique_ptr<TSearchResultView> FSearchResult;
    std::unique_ptr<TMainLayout> FLayout;
    std::unique_ptr<TLayoutCommands> FLayoutCommands;
};
