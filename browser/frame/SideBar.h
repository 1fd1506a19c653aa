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
#include <functional>

class QAction;
class QLabel;
class QMenu;
class QToolButton;
class TCustomFlatTabControl;
class TFlatPageControl;
class TFlatTabControl;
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
    // The View menu's items of the six pages (mitemShowBookmark .. mitemShowSearchResult, tags
    // 12070..12075, Ctrl+1..Ctrl+6) go into Menu before Before; their shortcuts work anywhere in
    // Window.
    void AddPageItems(QMenu* Menu, QAction* Before, QWidget* Window);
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
    // Auto-hide arrangement: while shown beside the pages (not filling the client area) the bar
    // floats over the page area at its side, with no splitter; it keeps its width.
    bool Floating() const { return FFloating; }
    void SetFloating(bool Value);
    // The bar is shown and the page area too (not hidden, not filling the client area).
    bool Docked() const { return FVisible && !FMaximized; }
    TaltSplitter* Splitter() const { return Splitter1; }

    // --- components
    QWidget* Caption() const;
    // The page control with its own tab row, and the narrow side tab strip: the project's tab
    // strips, which a theme's [SideBar] section styles.
    TFlatPageControl* Pages() const { return pagesSideBar; }
    TFlatTabControl* SideTabs() const { return tabsSideBar; }
    std::array<QToolButton*, 4> CaptionButtons() const { return FButtons; }
    TImageList* Images() const { return imgsSideBar; }

    // The side tab strip was pressed on tab Index (-1: outside every tab).
    void tabsSideBarMouseDown(int Index);

    // What the caption buttons and the openings run (the layout commands); while one is not
    // set, the bar changes its own state.
    std::function<void()> OnOpen;
    std::function<void()> OnCloseClick;
    std::function<void()> OnAutoHideClick;
    std::function<void()> OnSideTabClick;
    std::function<void()> OnSingleClickModeClick;
    // The active page changed (its index): the headline shows the sheet of that page.
    std::function<void(int Index)> OnPageChange;

    // The floating bar's sizing edge on the pages' side, in pixels.
    static constexpr int Sensitive = 4;

protected:
    void resizeEvent(QResizeEvent* Event) override;
    // The floating bar is widened or narrowed by dragging its sizing edge.
    bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
    void BuildCaption(QWidget* Frame);
    void BuildPages(QWidget* Frame);
    void pagesSideBarChange(int Index);
    // Presses, clicks and hints on one of the two tab rows.
    bool TabRowEvent(TCustomFlatTabControl* Row, QEvent* Event);
    void PlaceInSplitter();
    void ApplyVisibility();
    void PlaceFloating();
    void Open();
    // A caption button ran Hook, else Fallback.
    void ButtonClicked(const std::function<void()>& Hook, const std::function<void()>& Fallback);

    TMainServices& FServices;
    QWidget* FPagePanel;
    TFlatTabControl* tabsSideBar = nullptr;
    QWidget* panelSideBar = nullptr;
    TSideBarCaption* SideBarCaption = nullptr;
    TFlatPageControl* pagesSideBar = nullptr;
    TaltSplitter* Splitter1 = nullptr;
    TImageList* imgsSideBar = nullptr;
    std::array<QToolButton*, 4> FButtons{};
    bool FVisible = true;
    bool FMaximized = false;
    bool FRight = false;
    bool FSideTabVisible = false;
    bool FFloating = false;
    // The two tab rows are set to the active page without calling back.
    bool FSyncing = false;
    // The pointer's x on the screen and the width when a drag of the sizing edge began; -1: none.
    QWidget* FSizingEdge = nullptr;
    int FDragX = -1;
    int FDragWidth = 0;
    int FWidth = 280;
};
