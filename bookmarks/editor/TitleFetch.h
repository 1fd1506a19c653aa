#pragma once
// Renaming bookmarks after the titles of their pages: the first 2,000 bytes of each page are
// fetched on HTTP request threads, at most 8 at once (the rest wait suspended in a semaphore
// queue), and the text of the page's title element becomes the caption. A second request for
// the same bookmark replaces the first. A failed request leaves the caption alone and is
// reported. A request whose bookmark is freed before it started is dropped unsent. Freeing the
// fetcher (the editor closing) stops every request and waits for it.

#include <QByteArray>
#include <QObject>
#include <QString>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

class TBookmarkItemNode;
class THTTPThread;
class TSemaphoreQueue;

// The title of a page from the first bytes of its body: nothing when the body holds no markup
// (no "<" or binary), "[no title]" when it has no title element, else the element's text
// decoded by the page's charset declaration (any charset iconv knows; without one, ISO-2022-JP
// and EUC-JP as detected, else code page 932) and trimmed. Entity references stay as they are.
std::optional<QString> ExtractPageTitle(const QByteArray& Body);

// The charset name of a "charset=" declaration at Pos of the lower-cased text, empty for none.
QByteArray DeclaredCharset(const QByteArray& Lower, qsizetype Pos);

class TBookmarkTitleFetcher : public QObject {
    Q_OBJECT
public:
    static constexpr int MaxRunning = 8;
    static constexpr int TitleBytes = 2000;

    explicit TBookmarkTitleFetcher(QObject* Parent = nullptr);
    ~TBookmarkTitleFetcher() override;

    // Starts a request for each item (aliases are the caller's to resolve to their items).
    void Fetch(const std::vector<TBookmarkItemNode*>& Items);
    // Requests not yet ended (running or waiting).
    int Outstanding() const { return int(FRequests.size()); }

    // A title arrived; the caller sets the caption (as one undoable change of its own).
    std::function<void(TBookmarkItemNode* Item, const QString& Title)> OnTitle;
    // A request failed: the status line text "%d - [%s]" when a server replied with a status,
    // else what happened (the connection refused or failed, no reply, the client's reason).
    std::function<void(TBookmarkItemNode* Item, const QString& Status)> OnFailure;
    // The last outstanding request ended.
    std::function<void()> OnIdle;

private:
    void RequestEnded(THTTPThread* Thread);
    void RequestGone(THTTPThread* Thread);
    // A request asked to stop before it started: it is never sent.
    void DropWaiting(THTTPThread* Thread);

    std::unique_ptr<TSemaphoreQueue> FQueue;
    // Every request thread still alive, with the bookmark it was made for. The bookmark is
    // touched only while the thread's end event is still set: freeing a bookmark, or a newer
    // request for it, clears that event.
    std::map<THTTPThread*, TBookmarkItemNode*> FRequests;
};
