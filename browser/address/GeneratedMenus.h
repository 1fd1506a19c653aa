#pragma once
// The menus of the window filled from data each time they open: the saved groups (after the
// group commands), the user style sheets of the data folder's css folder (sorted by name, after
// the fixed items), and the recently closed pages (a submenu of the file menu after its three
// fixed items: the numbers in hexadecimal, "(なし)" when there are none, rebuilt only after the
// list changed).

#include <QObject>
#include <QString>
#include <QStringList>

class QMenu;
class TformMain;

// The caption of recently-closed entry Index: its number in hexadecimal digits, ": " and Title
// ("&" doubled, so it is no accelerator).
QString RecentryCaption(int Index, const QString& Title);
// The style sheets of Folder: the "*.css" files (folders left out), sorted by name.
QStringList StyleSheetFiles(const QString& Folder);

class TGeneratedMenus : public QObject {
    Q_OBJECT
public:
    explicit TGeneratedMenus(TformMain& Window);

    QMenu* RecentryMenu() const { return mitemBrowserRecentry; }
    void RebuildGroupsMenu();
    void RebuildStyleSheetMenu();
    void RebuildRecentryMenu();
    void ReopenClosedItemClick(int Index);

private:
    QMenu* Named(const char* Name) const;
    TformMain& FWindow;
    QMenu* mitemBrowserRecentry = nullptr;
    // The list has changed since the menu was built (or it never was).
    bool FRecentryBuilt = false;
    QString FRecentryShown;
};
