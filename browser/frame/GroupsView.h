#pragma once
// The saved groups in the side bar ("グループ"): the saved-groups tree, followed row by row.
// Double click or Enter on a group opens it as pages; on a site, its address in a new page.

#include <QObject>

class QMenu;
class QModelIndex;
class QPoint;
class TBrowserGroupNode;
class TBrowserGroupTree;
class TImageList;
class TMainGroups;
class TMainPages;
class TGroupDropTree;
class TVirtualStringTree;

class TGroupsView final : public QObject {
    Q_OBJECT
public:
    TGroupsView(TMainPages& Pages, TMainGroups& Groups, TImageList* Images, QWidget* Page);
    ~TGroupsView() override;

    TVirtualStringTree* View() const { return vtGroups; }
    // Shows Tree with its stored states; absent shows nothing.
    void Bind(TBrowserGroupTree* Tree);
    TBrowserGroupNode* NodeOf(const QModelIndex& Index) const;
    void OpenNode(TBrowserGroupNode* Node);

    static QString CellText(const TBrowserGroupNode* Node, int Column);
    // Sites are edited in both columns (title, stored location), groups in the title column.
    static bool CanEdit(const TBrowserGroupNode* Node, int Column);
    static void SetCellText(TBrowserGroupNode* Node, int Column, const QString& Text);
    // Moves the focused row to where the drag over the view was dropped; true when it moved.
    bool DropFocused();
    // The menu a right click shows on a row (none on empty space).
    void SetPopupMenu(QMenu* Menu) { pmenuGroups = Menu; }
    // The menu for a click at Pos of the view: absent on empty space.
    QMenu* GetPopupMenu(const QPoint& Pos) const;

protected:
    bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
    TMainPages& FPages;
    TMainGroups& FGroups;
    TImageList* FImages;
    TVirtualStringTree* vtGroups;
    TGroupDropTree* FDropTree;
    TBrowserGroupTree* FTree = nullptr;
    QMenu* pmenuGroups = nullptr;
    bool FExpanding = false;
};
