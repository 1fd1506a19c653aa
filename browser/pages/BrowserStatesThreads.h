#pragma once
// The favicon and PageRank requests of pages. Every page's requests share one HTTP thread queue
// (at most four transfers at a time, in arrival order); a page has at most one request of each
// kind queued or running, and a newer one, or the page's end, cancels the older. Results reach
// the page state on the main thread, in the threads' end events.

#include "net/HTTPThreads.h"
#include "platform/SysUtils.h"

#include <QByteArray>
#include <QList>
#include <QPointer>
#include <QSet>
#include <QString>

#include <cstdint>

class TBrowserStates;

class TCreateThreadRequest : public TObject {
public:
    WLX_CLASSNAME(TCreateThreadRequest)
    TCreateThreadRequest(TBrowserStates* AStates, const QString& AURL) : States(AStates), URL(AURL) {}
    virtual int32_t RequestID() const = 0;

    TBrowserStates* States;
    QString URL;
};

class TCreateThreadRequestFavIcon : public TCreateThreadRequest {
public:
    WLX_CLASSNAME(TCreateThreadRequestFavIcon)
    TCreateThreadRequestFavIcon(TBrowserStates* AStates, const QString& AURL, bool AReduce)
        : TCreateThreadRequest(AStates, AURL), Reduce(AReduce)
    {
    }
    int32_t RequestID() const override { return 1; }
    bool Reduce;
};

class TCreateThreadRequestPageRank : public TCreateThreadRequest {
public:
    WLX_CLASSNAME(TCreateThreadRequestPageRank)
    using TCreateThreadRequest::TCreateThreadRequest;
    int32_t RequestID() const override { return 2; }
};

// One for the program, made at its first use (after the application object) and freed as the
// application object ends; its end waits for every transfer it started, cancelled ones too.
class TBrowserStatesThreadManager {
public:
    TBrowserStatesThreadManager();
    ~TBrowserStatesThreadManager();
    TBrowserStatesThreadManager(const TBrowserStatesThreadManager&) = delete;
    TBrowserStatesThreadManager& operator=(const TBrowserStatesThreadManager&) = delete;

    // The queue's thread factory: kind 1 makes a favicon thread, kind 2 a PageRank thread;
    // any other kind raises "TBrowserStatesThreadManager.HTTPThreadQueueNext: Unknown ID".
    void HTTPThreadQueueNext(TObject* Queue, TObject* Request, TThread*& Thread);
    // Drops the first queued request of that state and kind.
    void CancelRequest(TBrowserStates* States, int32_t ID);
    // A running thread whose result is no longer wanted: it leaves the queue at once, its
    // transfer is aborted, and it ends on its own (the manager's end waits for it).
    void Detach(THTTPThread* Thread);

    // Icon addresses whose reply was no picture the program can read: they are not asked for
    // again while the program runs (a page of such a site would fetch its icon at every load).
    bool FavIconFailed(const QString& URL) const { return FFailedFavIcons.contains(URL); }
    void MarkFavIconFailed(const QString& URL);

    THTTPThreadQueue Queue;
    // Sent with every request; empty: the client's own.
    QByteArray UserAgent;
    // Longest time of one request.
    int Timeout = 20000;

private:
    QList<QPointer<THTTPThread>> FDetached;
    QSet<QString> FFailedFavIcons;
};

TBrowserStatesThreadManager& BrowserStatesThreadManager();

// The favicon address of a page: Link (the document's own, http or https) when given, else
// "http://host/favicon.ico" of an http page; empty for any other page.
QString FavIconAddress(const QString& Link, const QString& PageURL);
// A PNG or SVG favicon as the single-image icon file the icon reader takes (an SVG drawn at
// 16 x 16; empty when it cannot be drawn); other bytes unchanged.
QByteArray FavIconFileBytes(const QByteArray& Body);
// The rank a reply body gives: -11..-1 count as 0, anything outside 0..10 as 0.
int32_t PageRankOfReply(const QString& Body);
