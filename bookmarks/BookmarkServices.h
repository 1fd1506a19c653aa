#pragma once
// What the bookmarks, menus, history and search subsystem offers the rest of the browser, and
// the little it needs of the main window in return. The main window implements IMenuHost; the
// bookmark editor registers itself as the one IBookmarkEditForm for the program's life.

#include "bookmarks/BookmarkFileHistoryMenus.h"
#include "bookmarks/BookmarkMenus.h"
#include "bookmarks/LaunchMenus.h"

class QMenu;
class QKeyEvent;
class QWidget;
class TAdvancedIcon;
class TVirtualStringTree;

// The bookmark editor window as the theme and the data module reach it.
class IBookmarkEditForm {
public:
    virtual ~IBookmarkEditForm() = default;
    // The bookmark tree view: the "Bookmark" theme section's target; its images are the main
    // window's bookmark images and its header popup the data module's column chooser.
    virtual TVirtualStringTree* vtBookmark() const = 0;
    // The editor's window: while the focus is inside it, the window's key hook runs the
    // editor's shortcuts instead of its own.
    virtual QWidget* formWidget() const = 0;
    virtual QList<QAction*> actionsBookmark() const = 0;
    virtual QMenu* pmenuBookmark() const = 0;
    // Whether Key, going to Focus, is one the editor's tree takes for itself (F2 renames there
    // whatever the window binds to it).
    virtual bool TreeTakesKey(const QWidget* Focus, const QKeyEvent& Key) const = 0;
};

// The editor registers itself once it exists and leaves with nullptr when it goes.
IBookmarkEditForm* formBookmarkEdit();
void SetFormBookmarkEdit(IBookmarkEditForm* Form);

// The bookmark item editor keeps at most three icons, the site icon being the third.
constexpr int MaxItemEditIcons = 3;
// The item editor's favicon button: with fewer than MaxItemEditIcons icons, FileName is read as
// an .ico file through the checked icon reader (16 x 16, colours reduced). False when the list
// is full or the file holds no usable icon; Icon is then unchanged.
bool LoadItemEditIcon(const QString& FileName, int IconCount, TAdvancedIcon& Icon);

// What the menus need of the main window.
class IMenuHost {
public:
    virtual ~IMenuHost() = default;
    // The active page's address; empty when no page is open.
    virtual QString ActivePageURL() const = 0;
    // The bookmark file the editor has open.
    virtual QString BookmarkFileName() const = 0;
    // Opens a bookmark in a new page with the page options of Data.
    virtual void OpenBookmark(const TBookmarkItemData& Data) = 0;
    // Switches the browser to another bookmark file.
    virtual void LoadBookmarkFile(const QString& FileName) = 0;
    // Starts a launcher tool (StartLaunchCommand does it without a shell).
    virtual void StartProgram(const TLaunchCommand& Command) = 0;
};

// The launcher's macro names and their descriptions for the settings window.
TLaunchMacroList StandardLaunchMacros();

// Gives the menus the host's answers: a bookmark chosen in the menu or on the link bar opens
// with the data of the tree's own node and is stamped visited; "$URL" is the active page's
// address and "$BOOKMARK" the bookmark file's name, each taken as it is into its argument (an
// argument list needs no quotes); a chosen tool starts through the host; a file chosen in the
// history menu becomes the bookmark file. Any menu may be absent.
void ConnectMenuHost(IMenuHost* Host, TTBBookmarkMenu* Bookmarks, TTBLaunchMenu* Launcher, TTBHistoryMenu* History);
