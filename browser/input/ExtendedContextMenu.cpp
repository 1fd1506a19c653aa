/*
 * Builds a popup menu from a fixed list of command names and shows it on request. No pointer to
 * the menu is kept: the window owns it, and each use looks it up by its object name. Popping it up
 * before it was created does nothing.
 */
#include "browser/input/ExtendedContextMenu.h"

#include "browser/window/Main.h"

#include <QAction>
#include <QMenu>

namespace {

const QString SMenuName = QStringLiteral("pmenuExtendedContext");

}  // namespace

const QStringList& ExtendedContextMenuDesign()
{
    // Built at the first call and kept, so the returned reference stays valid.
    static const QStringList Design = {
        QStringLiteral("actionBrowserBack"),          QStringLiteral("actionBrowserForward"),
        QStringLiteral("actionBrowserRefresh"),       QStringLiteral("-"),
        QStringLiteral("actionBrowserTabClose"),      QStringLiteral("actionBrowserOpenRecentry"),
        QStringLiteral("-"),                          QStringLiteral("actionBrowserCopyLocation"),
        QStringLiteral("actionBrowserCopyTitle"),     QStringLiteral("actionBrowserCopyTitleWithLocation"),
        QStringLiteral("-"),                          QStringLiteral("actionBrowserAddBookmark"),
        QStringLiteral("actionBrowserViewSource"),
    };
    return Design;
}

QMenu* ExtendedContextMenu(const TformMain& Main)
{
    return Main.findChild<QMenu*>(SMenuName, Qt::FindDirectChildrenOnly);
}

QMenu* CreateExtendedContextMenu(TformMain& Main)
{
    if (QMenu* Existing = ExtendedContextMenu(Main))
        return Existing;
    auto* Menu = new QMenu(&Main);
    Menu->setObjectName(SMenuName);
    // A name for which FindAction returns null is left out, and the items after it close up.
    for (const QString& Name : ExtendedContextMenuDesign()) {
        if (Name == u"-")
            Menu->addSeparator();
        else if (QAction* A = Main.FindAction(Name))
            Menu->addAction(A);
    }
    return Menu;
}

void PopupExtendedContextMenu(TformMain& Main, const QPoint& Global)
{
    // popup returns at once, so the chosen command runs after this function has ended.
    if (QMenu* Menu = ExtendedContextMenu(Main); Menu && !Menu->actions().isEmpty())
        Menu->popup(Global);
}
