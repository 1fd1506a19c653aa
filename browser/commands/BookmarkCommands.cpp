/*
 * Adds the command that bookmarks the shown page; its handler keeps a reference to the window,
 * which must outlive the table's use.
 */
#include "browser/commands/BookmarkCommands.h"

#include "bookmarks/editor/BookmarkEditor.h"
#include "browser/commands/CommandHandlers.h"
#include "browser/pages/EmbeddedWB.h"
#include "browser/window/Main.h"
#include "browser/window/MainBookmarkEditor.h"

void RegisterBookmarkCommands(TCommandHandlers& Table, TformMain& Main)
{
    // The shown page becomes an undoable bookmark in the new-bookmark folder.
    Table.Add(QStringLiteral("actionBrowserAddBookmark"), [&Main](const TCommandInvocation&) {
        TEmbeddedWB* Page = Main.Pages().ActiveBrowser();
        TformBookmarkEdit* Editor = BookmarkEditorOf(Main);
        if (!Page || !Editor)
            return;
        // Comes after the test, so nothing is bound when there is no page to add.
        BindBookmarkEditor(Main);
        const QString URL = Page->LocationURL();
        const QString Title = Page->DocumentTitle();
        // A page without a title is listed under its address.
        Editor->AddBookmark(Title.isEmpty() ? URL : Title, URL);
    });
}
