#pragma once
// A bookmark editor host that asks nothing and saves nowhere, for tests and benchmarks that only
// need the editor's tree and views.

#include "bookmarks/editor/BookmarkEditorHost.h"

class TQuietBookmarkEditorHost final : public IBookmarkEditorHost {
public:
    void OpenBookmarks(const std::vector<TBookmarkItemData>&) override {}
    bool SaveBookmarkFile(QString&) override { return true; }
    bool SaveBookmarkFileAs(const QString&, QString&) override { return true; }
    void LoadBookmarkFile(const QString&) override {}
    void ShowStatusMessage(const QString&, int) override {}
    bool ConfirmDeleteBookmark(const QString&) override { return true; }
    QString ExternalBrowser() const override { return QString(); }
    std::vector<QPixmap> BookmarkImages() const override { return {}; }
};
