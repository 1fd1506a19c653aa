#pragma once
// HTTP requests on worker threads. THTTPThread runs one HEAD, GET or POST with its own client,
// follows redirects within a budget of 7 requests (the first included), reports begin,
// redirects and progress to the main thread, and hands its result over in its end event there.
// THTTPThreadQueue runs such requests at most 4 at a time and shuts down by aborting the
// sockets of the running ones.

#include "RUV/RuvThreadQueue.h"
#include "net/HTTPSend.h"
#include "platform/WideStrings.h"

#include <atomic>
#include <functional>
#include <memory>

class THTTPThread : public TThread {
    Q_OBJECT
public:
    QString ClassName() const override { return QStringLiteral("THTTPThread"); }
    enum : uint8_t { hmHead = 0, hmGet = 1, hmPost = 2 };

    // Created suspended; Resume (or a queue) starts it.
    THTTPThread(uint8_t Method, const QString& URL);
    ~THTTPThread() override;

    uint8_t Method;
    QString URL;
    QString RedirectURL;
    std::unique_ptr<THTTPSend> HTTP;
    std::unique_ptr<TStream> Output;  // receives the body (GET and POST need it)
    std::unique_ptr<TStream> Input;   // the body of a POST
    int32_t UserData = 0;
    // The message of an exception that ended the request (the client's ResultCode is then 500).
    QString ErrorMessage;

    // Run on the main thread while the worker waits.
    std::function<void(THTTPThread* Sender)> OnBegin;
    std::function<void(THTTPThread* Sender, const QString& URL, QString& RedirectURL)> OnRedirect;
    std::function<void(THTTPThread* Sender, int64_t Received, int64_t Total)> OnProgress;

    // Number of requests one fetch may make.
    static constexpr int RequestBudget = 7;

protected:
    void Execute() override;
    void TerminateRequested() override;

private:
    void Run();
    // Runs Proc on the main thread while the worker waits. An exception raised there is carried
    // back and raised again on the worker, so it ends the request instead of the event loop.
    void Synchronize(const std::function<void()>& Proc);
    void FireProgress();

    // Set while the thread is being freed: the main thread no longer runs its events.
    std::atomic<bool> FDetached{false};
};

class THTTPThreadQueue : public TThreadQueue {
public:
    WLX_CLASSNAME(THTTPThreadQueue)
    THTTPThreadQueue();
    ~THTTPThreadQueue() override;

    // 1: a request for a URL already queued is dropped; 2: it is refused with an Exception.
    uint8_t DuplicateMode = 1;
    // Gives the URL of a request; while unset there is no duplicate check.
    std::function<void(TObject* Request, QString& URL)> OnGetRequestURL;

    void Clear() override;
    // Requests accepted and not yet finished, by URL (only while OnGetRequestURL is set).
    int URLCount() const { return FURLs.Count(); }

protected:
    void DoThreadCreated(TObject* Request, TThread* Thread) override;
    void DoRequestDropped(TObject* Request) override;
    void DoEmpty() override;
    void DoThreadFinished(TThread* Thread) override;
    bool AcceptRequest(TObject* Request) override;

private:
    TWideStringList FURLs;  // URL of every accepted request, with the request (later its thread)
    bool FHTTPClearing = false;
    // Context of the connections to the threads' destruction: they end with the queue.
    QObject FContext;
};
