/*
 * Fills three menus of the main window from live data at the moment they open. The constructor
 * finds the menus by name and ties each one's aboutToShow signal to a rebuild method, which
 * removes the items marked by the last rebuild, adds new ones and leaves the fixed commands alone.
 * A click does not rely on what was read at the rebuild where that may have changed: groups and
 * closed pages are checked again against the stores. The menus and the reopen command have to
 * exist before the constructor runs.
 */
#include "browser/address/GeneratedMenus.h"

#include "bookmarks/BrowserGroups.h"
#include "bookmarks/HistoryLists.h"
#include "browser/commands/ViewCommands.h"
#include "browser/frame/MainGroups.h"
#include "browser/pages/MainPages.h"
#include "browser/stores/MainStores.h"
#include "browser/window/Main.h"
#include "platform/AppException.h"
#include "settings/OptionIndexes.h"
#include "settings/WendlarixOptions.h"
#include "platform/MenuCaptions.h"

#include <QAction>
#include <QDir>
#include <QMenu>
#include <QPointer>

namespace {

// The mark that tells generated items from fixed ones. An item added without it would outlive the
// next rebuild and show up twice.
const char* const GeneratedProperty = "GeneratedMenuItem";

// Frees the items this class added to Menu.
void ClearGenerated(QMenu* Menu)
{
    // Callers pass the result of Named() unchecked, so null is allowed here.
    if (!Menu)
        return;
    // Deleting an action takes it out of the menu's own list, so the loop runs over a copy. With
    // three items it visits 2, 1, 0; an empty list ends it at once.
    const QList<QAction*> Items = Menu->actions();
    for (qsizetype I = Items.size(); I-- > 0;)
        if (Items[I]->property(GeneratedProperty).toBool())
            delete Items[I];
}

}  // namespace

QString RecentryCaption(int Index, const QString& Title)
{
    // Index 10 with the title "News" gives "A: News", index 16 gives "10: News".
    return QString::number(Index, 16).toUpper() + QLatin1String(": ") + MenuCaption(Title);
}

QStringList StyleSheetFiles(const QString& Folder)
{
    // QDir takes an empty path as the current directory, whose style sheets would be listed
    // otherwise.
    if (Folder.isEmpty())
        return {};
    return QDir(Folder).entryList({QStringLiteral("*.css")}, QDir::Files, QDir::Name);
}

TGeneratedMenus::TGeneratedMenus(TformMain& Window) : QObject(&Window), FWindow(Window)
{
    setObjectName(QStringLiteral("GeneratedMenus"));
    if (QMenu* Groups = Named("mitemGroups"))
        connect(Groups, &QMenu::aboutToShow, this, [this] { GuardedCall([&] { RebuildGroupsMenu(); }); });
    if (QMenu* Sheets = Named("mitemStyleSheets"))
        connect(Sheets, &QMenu::aboutToShow, this, [this] { GuardedCall([&] { RebuildStyleSheetMenu(); }); });
    // The recently closed pages hang in the file menu below its command that reopens the last.
    QMenu* File = Named("mitemFile");
    QAction* Reopen = FWindow.FindAction(QStringLiteral("actionBrowserOpenRecentry"));
    if (!File)
        return;
    mitemBrowserRecentry = new QMenu(QStringLiteral("最近閉じたページ(&R)"), File);
    mitemBrowserRecentry->setObjectName(QStringLiteral("mitemBrowserRecentry"));
    // The same action now stands in two menus. It carries no mark, so rebuilding the submenu keeps
    // it and its separator.
    if (Reopen) {
        mitemBrowserRecentry->addAction(Reopen);
        mitemBrowserRecentry->addSeparator();
    }
    // Inserting before the item that follows Reopen puts the submenu right below it. If Reopen is
    // missing or is the last item, Before stays null and insertMenu appends at the end.
    QAction* Before = nullptr;
    const QList<QAction*> Items = File->actions();
    for (qsizetype I = 0; I + 1 < Items.size(); ++I)
        if (Items[I] == Reopen)
            Before = Items[I + 1];
    File->insertMenu(Before, mitemBrowserRecentry);
    connect(mitemBrowserRecentry, &QMenu::aboutToShow, this, [this] { GuardedCall([&] { RebuildRecentryMenu(); }); });
}

QMenu* TGeneratedMenus::Named(const char* Name) const
{
    return FWindow.findChild<QMenu*>(QString::fromLatin1(Name));
}

void TGeneratedMenus::RebuildGroupsMenu()
{
    QMenu* Menu = Named("mitemGroups");
    ClearGenerated(Menu);
    // The old items are gone by now, so a missing tree leaves just the fixed commands instead of
    // outdated groups.
    TBrowserGroupTree* Tree = FWindow.Stores().GroupsTree();
    if (!Menu || !Tree || !Tree->Root())
        return;
    for (int I = 0; I < Tree->Root()->ChildCount(); ++I) {
        auto* Group = dynamic_cast<TBrowserGroupNode*>(Tree->Root()->Children(I));
        if (!Group)
            continue;
        QAction* A = Menu->addAction(MenuCaption(Group->Title));
        A->setProperty(GeneratedProperty, true);
        // The group is looked up again on the click: the tree may have changed meanwhile.
        connect(A, &QAction::triggered, this, [this, Group] {
            // Group is merely compared as an address until it is found among the root's children,
            // so a click on a group that has left the tree does nothing.
            TBrowserGroupTree* T = FWindow.Stores().GroupsTree();
            for (int J = 0; T && T->Root() && J < T->Root()->ChildCount(); ++J)
                if (T->Root()->Children(J) == Group) {
                    GuardedCall([&] { FWindow.Groups().OpenGroup(Group); });
                    return;
                }
        });
    }
}

void TGeneratedMenus::RebuildStyleSheetMenu()
{
    QMenu* Menu = Named("mitemStyleSheets");
    ClearGenerated(Menu);
    if (!Menu || FWindow.DataPath().isEmpty())
        return;
    // The folder name is joined without a separator, so DataPath has to end in one: "/data/" gives
    // "/data/css", "/data" would give "/datacss".
    for (const QString& Name : StyleSheetFiles(FWindow.DataPath() + QStringLiteral("css"))) {
        QAction* A = Menu->addAction(MenuCaption(Name));
        A->setProperty(GeneratedProperty, true);
        A->setData(Name);
        // Name is captured by value because the loop's reference ends with its turn, long before
        // the click.
        connect(A, &QAction::triggered, this, [this, Name] {
            TViewCommands Commands(FWindow);
            GuardedCall([&] { Commands.StyleSheetMenuClick(Name); });
        });
    }
}

void TGeneratedMenus::RebuildRecentryMenu()
{
    TBrowserRecentryList* List = FWindow.Stores().RecentryList();
    // The list's flag may be cleared by its other views: what the menu shows is compared too.
    const QString Shown = !List || List->Count() == 0
                              ? QString()
                              : QString::number(List->Count()) + u'\n' + List->GetItem(0)->URL + u'\n' + List->GetItem(0)->Title;
    if (!mitemBrowserRecentry || (FRecentryBuilt && (!List || !List->Changed) && Shown == FRecentryShown))
        return;
    if (List)
        List->Changed = false;
    FRecentryBuilt = true;
    FRecentryShown = Shown;
    ClearGenerated(mitemBrowserRecentry);
    if (!List || List->Count() == 0) {
        QAction* None = mitemBrowserRecentry->addAction(QStringLiteral("(なし)"));
        None->setEnabled(false);
        None->setProperty(GeneratedProperty, true);
        return;
    }
    TWendlarixOptions* O = FWindow.MainOptions();
    // Without options the limit is 16, which keeps the numbers to one digit, 0 to F.
    const int Max = O ? O->Browser->GetInteger(OptionIndex::Browser::MaxDropdownRecentry) : 16;
    for (int I = 0; I < std::min(Max, List->Count()); ++I) {
        QAction* A = mitemBrowserRecentry->addAction(RecentryCaption(I, List->GetItem(I)->Title));
        A->setStatusTip(List->GetItem(I)->URL);
        A->setProperty(GeneratedProperty, true);
        connect(A, &QAction::triggered, this, [this, I] { GuardedCall([&] { ReopenClosedItemClick(I); }); });
    }
}

// The record stays in the list and its travel log is not used.
void TGeneratedMenus::ReopenClosedItemClick(int Index)
{
    TBrowserRecentryList* List = FWindow.Stores().RecentryList();
    if (!List || Index < 0 || Index >= List->Count())
        return;
    // The address is copied out first, so nothing here depends on the list entry once
    // CreateBrowser has run.
    const QString URL = List->GetItem(Index)->URL;
    if (TEmbeddedWB* B = FWindow.Pages().CreateBrowser())
        FWindow.Pages().NavigateBrowser(B, URL, false);
}
