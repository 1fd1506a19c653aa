#pragma once
// The link bar (toolbarLink): after its label "リンク " one button per entry of the bookmark
// file's link-bar folder (the first 128): a folder drops down its contents, a separator
// separates, a bookmark or alias opens its address (in a new page with LinkBar/NewTabOpen) and
// shows it as its hint. Buttons are at most 200 pixels wide. A right click on a button opens
// pmenuLinkBar (and no other menu): copy name and address, delete, rename, open in the outside
// browser, properties. The bookmark editor owns the tree: delete, rename and properties run
// its own commands, so they are undoable and its view stays true.

#include <QObject>
#include <QPointer>

class QAction;
class QIcon;
class QLabel;
class QMenu;
class QToolBar;
class QToolButton;
class TBaseBookmarkNode;
class TCustomNode;
class TformBookmarkEdit;
class TformMain;

constexpr int LinkBarMaxButtons = 128;
constexpr int LinkBarButtonMaxWidth = 200;

class TMainLinkBar : public QObject {
    Q_OBJECT
public:
    explicit TMainLinkBar(TformMain& Window);
    static TMainLinkBar* Of(const TformMain& Window);

    QToolBar* Toolbar() const { return toolbarLink; }
    QMenu* PopupMenu() const { return pmenuLinkBar; }
    // The bookmark buttons, in order (the label not counted).
    QList<QToolButton*> Buttons() const;

    // While a menu of the bar is open the rebuild waits for it to close, then runs.
    void RebuildLinkBar();
    // Whether the buttons and their folder menus show the bookmarks' pictures (favicons or the
    // bookmark images); the buttons follow at once.
    void SetShowImages(bool Show);
    bool ShowImages() const { return FShowImages; }
    void ClearLinkBar();
    void LinkBarItemClick(TCustomNode* Node);
    // The right-click menu for Button (nothing for the label).
    void PopupFor(QToolButton* Button, const QPoint& Global);
    // The text "copy name and address" puts on the clipboard for Node.
    static QString NameWithLocation(TCustomNode* Node);

private:
    bool eventFilter(QObject* Watched, QEvent* Event) override;
    // Node, when it is still a node of the window's bookmark tree; absent otherwise.
    TBaseBookmarkNode* Live(TCustomNode* Node) const;
    // The editor bound to the window's tree, which changes Node; absent without one.
    TformBookmarkEdit* EditorOf(TBaseBookmarkNode* Node) const;
    void FillFolderMenu(QMenu* Menu, TCustomNode* Folder);
    // The bar's menu that shows now (a folder's menu, one of its submenus, or pmenuLinkBar).
    QMenu* OpenMenu() const;
    void WatchTree();
    QIcon ImageOf(TCustomNode* Node) const;

    TformMain& FWindow;
    QToolBar* toolbarLink = nullptr;
    QLabel* labelLinkBar = nullptr;
    QMenu* pmenuLinkBar = nullptr;
    QAction* pitemLinkBarOpenExternal = nullptr;
    TCustomNode* FPopupNode = nullptr;
    bool FRebuildPending = false;
    // The open menu whose closing a waiting rebuild follows.
    QPointer<QMenu> FWaitFor;
    bool FShowImages = true;
    // The root whose folder events already rebuild the bar (only compared, never used).
    const void* FWatchedRoot = nullptr;
};

// Rebuilds Window's link bar from its bookmark tree.
void RebuildLinkBar(TformMain& Window);
