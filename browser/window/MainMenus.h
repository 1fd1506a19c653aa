#pragma once
// The menus of the main window that are built from data: the bookmark menu (the bookmark tree
// the stores keep), the bookmark-file history menu, the launcher menu of user tools (Tools.dat),
// the scripts folder menu and the system menu; and the tab strip's menu of the tab commands.
// The menus hang in the window's main-menu bar; the window calls Open at its first activation
// and Close when it closes. This class answers the menus as their host.

#include "bookmarks/BookmarkServices.h"
#include "controls/TBXToolbarCustomizer.h"

#include <QObject>
#include <QPalette>
#include <QPointer>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

class QAction;
class QMenu;
class TFindDataTree;
class TImageList;
class TSystemMenu;
class TformBookmarkEdit;
class TformMain;

class TMainMenus : public QObject, public IMenuHost, public ITBLaunchers {
    Q_OBJECT
public:
    // Makes the menus and puts them into Window's main-menu bar and tab menu; nothing is read
    // until Open.
    explicit TMainMenus(TformMain& Window);
    ~TMainMenus() override;

    // First activation: the bookmark menu shows the stores' bookmark tree, the launcher reads
    // Tools.dat, the history menu BookmarkHistory.ini, and the scripts folder is scanned.
    void Open();
    // The same in two parts: the bookmark menu, and the others (a bookmark file read on a thread
    // of its own gets its menu when the stores hand it over).
    void OpenBookmarkMenu();
    void OpenOtherMenus();
    // Close: the bookmark menu and the history menu close; the history list is written.
    void Close();

    // --- components
    QMenu* BookmarksMenu() const { return mitemBookmarks; }
    QMenu* BookmarkFileHistoryMenu() const { return mitemBookmarkFileRecentry; }
    QMenu* UserToolsMenu() const { return mitemUserDefineTools; }
    QMenu* ScriptsMenu() const { return mitemScripts; }
    QMenu* SystemPopup() const { return pmenuSystem; }
    QAction* ToggleMainMenuAction() const { return actionVisibilityToggleMainMenu; }
    TImageList* BookmarkImages() const { return imgsBookmark; }
    TTBLaunchMenu* LaunchMenu() const { return FLaunchMenu.get(); }
    TTBHistoryMenu* BookmarkHistoryMenu() const { return FHistoryMenu.get(); }
    TSystemMenu* SystemMenu() const { return FSystemMenu; }

    // Scans the scripts folder again and rebuilds the scripts menu.
    void RebuildScriptsMenu();
    // Empties the scripts menu; it is rebuilt when it next opens.
    void ClearScriptsMenu();
    // The tool settings window over the launcher's tools (its edit event); Tools.dat is written
    // when it changed something.
    void LaunchMenuEdit(bool& Modified);

    // --- IMenuHost
    QString ActivePageURL() const override;
    QString BookmarkFileName() const override;
    void OpenBookmark(const TBookmarkItemData& Data) override;
    // Saves the current file first and reads the new one whole before switching: when either
    // fails the browser stays with the current file and the error is raised. The bookmark
    // editor, the bookmark menu and the link bar show the new file's tree after.
    void LoadBookmarkFile(const QString& FileName) override;
    // The switch without the save: FileName read whole becomes the window's tree, whatever the
    // current tree holds unsaved (the caller has asked). Raises, changing nothing, when the
    // file cannot be read.
    void ReplaceBookmarksFromFile(const QString& FileName);
    // Raises when FileName cannot be read as a bookmark file.
    static void CheckBookmarkFileReadable(const QString& FileName);
    void StartProgram(const TLaunchCommand& Command) override;
    // How a chosen tool is started (tests replace it); by default without a shell.
    void SetOnStartProgram(std::function<bool(const TLaunchCommand& Command)> Start) { OnStartProgram = std::move(Start); }
    // How a chosen script is run (tests replace it); by default the desktop opens the file.
    void SetOnRunScript(std::function<void(const QString& FileName)> Run) { OnRunScript = std::move(Run); }

    // --- the bookmark-tree focus handlers: while the editor's tree has the input focus, the main
    // menu's 編集 and 表示 also show the items of the editor's own 編集 and 表示 menus, and their
    // captions in the bar take the highlight colour. A menu popping up over the tree (one of
    // these) does not count as leaving it.
    void InstallBookmarkTreeFocusHandlers(TformBookmarkEdit* Editor);
    // Runs the focus-loss handler, then detaches both (the editor is about to close).
    void DetachBookmarkTreeFocusHandlers();
    void vtBookmarkEnter();
    void vtBookmarkExit();

    // --- ITBLaunchers: the launcher's nodes, for the toolbars
    bool Describe(TTBLauncherRef Node, TNodeInfo& Info) const override;
    std::vector<TTBLauncherRef> Nodes() const override;

protected:
    bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
    QMenu* mitemBookmarks = nullptr;
    QMenu* mitemBookmarkFileRecentry = nullptr;
    QMenu* mitemUserDefineTools = nullptr;
    QMenu* mitemScripts = nullptr;
    QMenu* pmenuSystem = nullptr;
    QAction* actionVisibilityToggleMainMenu = nullptr;
    TImageList* imgsBookmark = nullptr;
    std::function<bool(const TLaunchCommand& Command)> OnStartProgram;
    std::function<void(const QString& FileName)> OnRunScript;

    void CreateBookmarkMenus();
    void CreateToolMenus();
    void CreateSystemMenu();
    void CreateTabMenu();
    void TagLauncherItems(TTBMenuItemList& List);
    void RunScript(TTBCustomItem* Item);
    QString DataFile(const QString& Name) const;
    // The menu reads the data folder's file Name when it opens (when there is one) and writes it
    // when it closes.
    void KeepInDataFile(TBaseMenuCreator& Menu, const QString& Name);
    // The tab a tab command works on: the one the tab menu was opened on (taken, so the next
    // command does not find it again), else the active one.
    int TargetTab();

    TformMain& FWindow;
    std::unique_ptr<TTBLaunchMenu> FLaunchMenu;
    std::unique_ptr<TTBHistoryMenu> FHistoryMenu;
    std::unique_ptr<TFindDataTree> FScripts;
    bool FScriptsCleared = false;
    TSystemMenu* FSystemMenu = nullptr;
    QPointer<TTBBookmarkMenu> FBookmarkMenu;

    // A main menu showing the editor's items: what was added (a separator first) and the
    // palette its caption in the bar had before.
    struct TLinkedMenu {
        QPointer<QMenu> Menu;
        QList<QPointer<QAction>> Items;
        QPalette CaptionPalette;
    };
    void LinkSubitems(const QString& MainMenuName, QMenu* Items);
    QWidget* BarCaptionOf(QMenu* Menu) const;
    QPointer<TformBookmarkEdit> FFocusEditor;
    std::vector<TLinkedMenu> FLinkedMenus;
};

// Tooltips of the window stay up this long unless they name their own time.
constexpr int MainHintHidePause = 8000;
// Gives every widget of Window that shows a tooltip and has no time of its own the hide pause.
void InstallHintHidePause(QWidget* Window, int Milliseconds);
