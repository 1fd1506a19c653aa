#pragma once
// Schedulers for worker threads and the locked object holder.
//
// TThreadQueue turns queued request objects into threads, at most MaxThreads at a time. It is
// used on the main thread only; finished threads report there through their OnTerminate.
// TSemaphoreQueue holds threads created suspended and resumes them while fewer than MaxCount
// run; its list is locked, so threads may ask for the count.

#include "platform/RuvThread.h"
#include "platform/SysUtils.h"

#include <QEventLoop>

#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

class TThreadQueue : public TObject {
public:
    WLX_CLASSNAME(TThreadQueue)
    TThreadQueue();
    // Clears (the overrides of a subclass no longer run here: a subclass that needs them calls
    // Clear in its own destructor).
    ~TThreadQueue() override;
    TThreadQueue(const TThreadQueue&) = delete;
    TThreadQueue& operator=(const TThreadQueue&) = delete;

    int MaxThreads = 4;
    std::function<void(TObject* Sender)> OnEmpty;
    // Must create the worker for Request suspended and hand it back in Thread, or leave Thread
    // empty to drop the request. The request is freed when the callback returns.
    std::function<void(TObject* Sender, TObject* Request, TThread*& Thread)> OnCreateThread;
    std::function<void(TObject* Sender, TObject* Request, bool& Accept)> OnAcceptRequest;
    // Longest time Clear waits for running threads to end, in milliseconds (above the 20 s
    // timeout of the HTTP workers); threads still running then are left to end on their own,
    // without the queue.
    int ClearTimeout = 30000;
    // Events that Clear lets through while it waits; a queue that the user must not re-enter
    // through the window (the HTTP threads) leaves user input out.
    QEventLoop::ProcessEventsFlags ClearEventFlags = QEventLoop::AllEvents;

    bool Active() const { return FActive; }
    // Switched on: starts pending requests up to MaxThreads threads.
    void SetActive(bool Value);
    bool Clearing() const { return FClearing; }
    int GetPendingCount() const { return int(FPending.size()); }
    int GetRunningCount() const { return int(FRunning.size()); }
    const std::vector<TThread*>& Running() const { return FRunning; }

    // Queues Request (the queue owns it) when it is accepted, and starts it when Active. While
    // clearing, while the program terminates, or when refused, the request is freed.
    void Add(std::unique_ptr<TObject> Request);
    // Frees the pending requests, asks the running threads to stop and waits (pumping the
    // event loop) until they have finished or ClearTimeout has passed. A Clear called while one
    // runs returns at once.
    virtual void Clear();
    // Frees the first pending request Match accepts; true when there was one.
    bool RemovePending(const std::function<bool(TObject* Request)>& Match);
    // Starts the first pending request when a thread slot is free; requests for which
    // OnCreateThread gives no thread are freed and the next one is tried.
    void StartNext();
    // The end of a running thread (from its OnTerminate, on the main thread). Starts the next
    // request; what the hooks raise here goes to the application's exception handler, a
    // request whose thread could not be made is dropped and the next one tried.
    void ThreadFinished(TThread* Thread);

protected:
    virtual void DoThreadCreated(TObject* Request, TThread* Thread) {}
    // Request is about to be freed without a thread (none came back, or creating it raised).
    virtual void DoRequestDropped(TObject* Request) {}
    virtual void DoEmpty();
    virtual void DoThreadFinished(TThread* Thread) {}
    virtual bool AcceptRequest(TObject* Request);

private:
    // Thread has left Running (Report: it ended through ThreadFinished); starts the next
    // request and reports an empty queue.
    void ThreadLeft(TThread* Thread, bool Report);

    bool FActive = true;
    bool FClearing = false;
    std::deque<std::unique_ptr<TObject>> FPending;
    std::vector<TThread*> FRunning;
    // Handlers given to threads hold this weakly, so a thread that outlives the queue finds
    // nothing to call.
    std::shared_ptr<TThreadQueue*> FSelf;
};

class TSemaphoreQueue : public TObject {
public:
    WLX_CLASSNAME(TSemaphoreQueue)
    TSemaphoreQueue();
    ~TSemaphoreQueue() override;
    TSemaphoreQueue(const TSemaphoreQueue&) = delete;
    TSemaphoreQueue& operator=(const TSemaphoreQueue&) = delete;

    // Fired when a thread leaves the queue through Pop, always outside the list's lock.
    std::function<void(TThread* Thread)> OnPop;
    // Fired after a thread was queued.
    std::function<void(TThread* Thread)> OnPush;

    int MaxCount() const;
    // A larger count resumes waiting threads at once; a smaller one stops nothing.
    void SetMaxCount(int Value);
    int Count() const;

    // Queues a suspended thread and resumes it while the count allows. A thread without
    // OnTerminate gets one that pops it when it ends.
    void Push(TThread* Thread);
    // With a thread: removes it (OnPop when it was queued) and resumes waiting threads; answers
    // nullptr. With nullptr: removes and answers the first queued thread (EListError when the
    // queue is empty).
    TThread* Pop(TThread* Thread);
    // Resumes suspended threads in queue order until MaxCount run.
    void ResumeWaiting();

private:
    void ResumeWaitingLocked();

    mutable std::recursive_mutex FLock;
    std::vector<TThread*> FThreads;
    int FMaxCount = 3;
    std::shared_ptr<TSemaphoreQueue*> FSelf;
};

// An object shared between threads together with its lock.
struct TLockedObjectHolder {
    std::unique_ptr<TObject> Object;
    std::recursive_mutex Lock;
};
// Enters the holder's lock and answers the object; pair every call with UnlockObject, also when
// the work in between raises (a qScopeGuard around the work).
TObject* LockObject(TLockedObjectHolder& Holder);
void UnlockObject(TLockedObjectHolder& Holder);
