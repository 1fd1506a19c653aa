#pragma once
// What the bookmark editor asks of the window that hosts it. The editor lives below the
// browser: the window implements this and hands it over when it creates the editor.

#include "bookmarks/BookmarkTrees.h"

#include <QPixmap>
#include <QString>
#include <vector>

class TWendlarixOptions;

class IBookmarkEditorHost {
public:
    // Opens bookmarks in pages, each with its page options.
    virtual void OpenBookmarks(const std::vector<TBookmarkItemData>& Items) = 0;
    // Writes the bookmark file through the window's save (atomic; a file that could not be
    // read at start is not written over). False with Error when it could not be written.
    virtual bool SaveBookmarkFile(QString& Error) = 0;
    // Writes the tree to FileName, which becomes the browser's bookmark file; false with Error
    // when it could not be written.
    virtual bool SaveBookmarkFileAs(const QString& FileName, QString& Error) = 0;
    // The bookmark file could not be read at start, so this session's bookmarks cannot be
    // saved there.
    virtual bool BookmarkFileUnreadable() const { return false; }
    // Another program wrote the bookmark file since this session read or wrote it: the saves
    // leave it as it is until the user decides (the window asks when the file changes again and
    // at the close).
    virtual bool BookmarkFileChangedOutside() const { return false; }
    // The window's own changes of the tree that no save has written yet (visits), beside the
    // editor's; and their end when the user drops the session's changes.
    virtual bool WindowBookmarksModified() const { return false; }
    virtual void DropWindowBookmarkChanges() {}
    // Makes FileName the browser's bookmark file, the editor bound to its tree afresh (an empty
    // undo history). A file that cannot be read leaves the current one, and raises.
    virtual void LoadBookmarkFile(const QString& FileName) = 0;
    virtual void ShowStatusMessage(const QString& Text, int Milliseconds) = 0;
    // The delete question, asked only while the user has not switched it off; true to go on.
    virtual bool ConfirmDeleteBookmark(const QString& Text) = 0;
    // The program that opens addresses outside (empty: the desktop's default).
    virtual QString ExternalBrowser() const = 0;
    // The bookmark images by index (16 folder images, then the bookmark images).
    virtual std::vector<QPixmap> BookmarkImages() const = 0;
    // Where the editor's dialogs keep their settings (the bookmark options among them); absent
    // when there are none.
    virtual TWendlarixOptions* Options() const { return nullptr; }

protected:
    ~IBookmarkEditorHost() = default;
};
