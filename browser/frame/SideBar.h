#pragma once
// The side bar beside the page area: a painted caption line with four small buttons, six pages
// (bookmarks, groups, open pages, history, recently closed, search results) shown one at a time
// under an icon tab row, and a narrow vertical tab strip that can stay while the bar is closed.
// It sits left or right of the page area, sized by a splitter. Its states (shown, hidden,
// filling the client area, side, width, tab strip) change only through the functions below;
// the layout commands and the layout restore call them.

#include <QPointer>
#include <QWidget>

#include <array>

class QLabel;
class QStackedWidget;
class QTabBar;
class QToolButton;
class TImageList;
class TMainServices;
class TaltSplitter;
class TSideBarCaption;

enum TSideBarPage { sbpBookmark, sbpGroup, sbpBrowsers, sbpHistory, sbpRecentry, sbpSearchResult };
constexpr int SideBarPageCount = 6;
// Menu items that show a page carry this tag plus the page's index.
constexpr int SideBarFirstPageTag = 12070;

class TSideBar : public QWidget {
    Q_OBJECT
public:
    // PagePanel is the page area; it moves into the side bar's splitter. Services answers the
    // caption settings (which the window makes after this).
    TSideBar(TMainServices& Services, QWidget* PagePanel, QWidget* Parent);
    ~TSideBar() override;

    // --- pages
    // The sheet of a page: its view goes in there.
    QWidget* Page(int Index) const;
    int ActivePageIndex() const;
    // Nothing for an index outside the pages.
    void SetActivePageIndex(int Index);
    // The hint of a page, painted on the caption line.
    static QString PageHint(int Index);
    // The caption a saved layout names the active page by: "" except "pageSearchResult".
    static QString PageCaption(int Index);
    // The page of a view tag (12070..12075): opens the bar when hidden, then shows the page.
    void ShowSideBarPage(int Tag);
    // The first tree view of the active page; absent when it has none.
    QWidget* FindSideBarTree() const;
    void FocusSideBarTree();

    // --- states
    bool SideBarVisible() const { return FVisible; }
    // Hiding keeps the width for the next opening; showing docks the bar beside the pages.
    void SetSideBarVisible(bool Value);
    // The bar fills the client area (the page area hidden); false docks it again.
    bool Maximized() const { return FMaximized; }
    void SetMaximized(bool Value);
    bool RightSide() const { return FRight; }
    void SetRightSide(bool Value);
    // The docked width.
    int SideBarWidth() const;
    void SetSideBarWidth(int Width);
    bool SideTabVisible() const { return FSideTabVisible; }
    void SetSideTabVisible(bool Value);
    TaltSplitter* Splitter() const { return Splitter1; }

    // --- components
    QWidget* Caption() const;
    QStackedWidget* Pages() const { return pagesSideBar; }
    QTabBar* SideTabs() const { return tabsSideBar; }
    std::array<QToolButton*, 4> CaptionButtons() const { return FButtons; }
    TImageList* Images() const { return imgsSideBar; }

    // The side tab strip was pressed on tab Index (-1: outside every tab).
    void tabsSideBarMouseDown(int Index);

private:
    void BuildCaption(QWidget* Frame);
    void BuildPages(QWidget* Frame);
    void pagesSideBarChange(int Index);
    void PlaceInSplitter();
    void ApplyVisibility();

    TMainServices& FServices;
    QWidget* FPagePanel;
    QTabBar* tabsSideBar = nullptr;
    QWidget* panelSideBar = nullptr;
    TSideBarCaption* SideBarCaption = nullptr;
    QTabBar* FPageTabs = nullptr;
    QStackedWidget* pagesSideBar = nullptr;
    TaltSplitter* Splitter1 = nullptr;
    TImageList* imgsSideBar = nullptr;
    std::array<QToolButton*, 4> FButtons{};
    bool FVisible = true;
    bool FMaximized = false;
    bool FRight = false;
    bool FSideTabVisible = false;
    int FWidth = 280;
};
