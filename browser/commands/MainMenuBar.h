#pragma once
// The main menu bar of the window: every command with a category, in the menus ファイル, 編集,
// 表示, 移動, ブックマーク (the bookmark menu), ツール, ウインドウ and ヘルプ, with the named
// submenus the window's other parts fill. Items that only make sense on a document are hidden
// while the active page shows none; the back and forward lists come from the page's history.

#include <QObject>
#include <QString>
#include <functional>
#include <unordered_map>
#include <vector>

class QAction;
class QMenu;
class TActionRegistry;
class TformMain;

class TMainMenuBar : public QObject {
    Q_OBJECT
public:
    TMainMenuBar(TformMain& Window, TActionRegistry& Actions, QObject* Parent);

    // The top menus in bar order.
    const std::vector<QMenu*>& TopMenus() const { return FTop; }
    // A menu of the bar (at any depth) by its object name; absent when there is none.
    QMenu* Menu(const QString& ObjectName) const;
    // Called before a menu opens (the update pass of the command states).
    std::function<void()> OnBeforeShow;

    // Page items of the edit, view, auto-refresh and tools menus: shown while HTMLDocument.
    void ShowPageItems(QMenu* Menu, bool HTMLDocument);
    // The back (false) or forward (true) list of the active page's history.
    void FillHistoryMenu(bool Forward);

    // The generated part of a menu (after its separator, or all of it) is freed.
    void ClearGroupsMenu();
    void ClearProxiesMenu();
    void ClearStyleSheetMenu();
    void ClearSecurityGroupMenu();

private:
    QMenu* Top(const char* Name, const QString& Title, int Tag);
    QMenu* Sub(QMenu* Parent, const char* Name, const QString& Title);
    // Adds the commands of Names ("-" a separator) to Menu.
    void Add(QMenu* Menu, std::initializer_list<const char16_t*> Names);
    // An item of its own for a command, so this menu alone can hide it.
    QAction* PageItem(QMenu* Menu, const char* Name, const char16_t* Command);
    QAction* Separator(QMenu* Menu, const char* Name);
    void Build();
    void TagItems(QMenu* Menu, int& Next);

    TformMain& FWindow;
    TActionRegistry& FActions;
    std::vector<QMenu*> FTop;
    // The items each menu shows only on a document.
    std::vector<std::pair<QMenu*, std::vector<QAction*>>> FPageItems;
    // Where in each menu a command without a caption was left out (the row it would have had):
    // its id stays taken.
    std::unordered_map<QMenu*, std::vector<int>> FKeptIds;
};

// The item that stands for Command in one menu takes the command's caption, image, hint,
// enabled state and tick (it runs the command through its own connection).
void MirrorCommand(QAction* Item, const QAction* Command);
