#pragma once
// The open pages in the side bar ("ウインドウ"): the open-pages tree, grouped, with the
// placeholder that creates a group last. The view follows the tree's changes row by row; a
// retitled page repaints its row. Moving the focus to a page's row (a click, an arrow key) shows
// that page; the row picked stays picked over a rebuild, and its group takes the new pages.

#include <QObject>
#include <functional>

class QMenu;
class QModelIndex;
class TBrowserGroupNode;
class TBrowserGroupTree;
class TEmbeddedWB;
class TImageList;
class TMainGroups;
class TMainPages;
class TGroupDropTree;
class TVirtualStringTree;

class TBrowsersView final : public QObject {
    Q_OBJECT
public:
    // The view is made inside Page; Images is the group strip (absent: no pictures).
    TBrowsersView(TMainPages& Pages, TMainGroups& Groups, TImageList* Images, QWidget* Page);
    ~TBrowsersView() override;

    TVirtualStringTree* View() const { return vtBrowsers; }
    // Shows Tree with its stored states, fully expanded; absent shows nothing.
    void RebuildBrowsersView(TBrowserGroupTree* Tree);
    // The page of a site row; absent for groups, the placeholder and unbound sites.
    TEmbeddedWB* PageOfNode(const TBrowserGroupNode* Node) const;
    // The tree node of a row.
    TBrowserGroupNode* NodeOf(const QModelIndex& Index) const;
    // Double click and Enter: a site's page is shown; the placeholder runs OnCreateGroup.
    void OpenNode(TBrowserGroupNode* Node);
    std::function<void()> OnCreateGroup;

    static QString CellText(const TBrowserGroupNode* Node, int Column);
    // Shown after the title of a page on automatic refresh: "(N sec)" left; empty otherwise.
    QString StaticText(const TBrowserGroupNode* Node) const;
    // Groups other than the default one are renamed; a name of blanks only is refused (false).
    bool CanRename(const TBrowserGroupNode* Node) const;
    bool Rename(TBrowserGroupNode* Node, const QString& Text);
    // Moves the selected rows to where the drag over the view was dropped.
    void DropSelection();
    // The menu of a right click: none while the placeholder alone is selected.
    void SetPopupMenu(QMenu* Menu) { pmenuBrowsers = Menu; }
    QMenu* GetPopupMenu() const;
    // Repaints the rows of the pages on automatic refresh (their seconds left changed).
    void RepaintRefreshingRows();
    // The focus moved to Index: alone selected, it is the selection a rebuild restores, and a
    // page's row shows its page.
    void vtBrowsersFocusChanged(const QModelIndex& Index);
    // The group that takes a new page's site: the top-level group of the focused row (the first
    // row is focused when none is); absent for the placeholder and without a tree.
    TBrowserGroupNode* TargetGroup();

protected:
    bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
    void InstallHandlers();

    TMainPages& FPages;
    TMainGroups& FGroups;
    TImageList* FImages;
    TVirtualStringTree* vtBrowsers;
    TGroupDropTree* FDropTree;
    TBrowserGroupTree* FTree = nullptr;
    bool FRebuilding = false;
    QMenu* pmenuBrowsers = nullptr;
};
