#include "RUV/RuvThreadQueue.h"
#include "platform/AppException.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QScopeGuard>
#include <algorithm>
#include <stdexcept>

// ---------------------------------------------------------------------------------------------
// TThreadQueue

TThreadQueue::TThreadQueue() : FSelf(std::make_shared<TThreadQueue*>(this)) {}

TThreadQueue::~TThreadQueue()
{
    Clear();
    FSelf.reset();
}

bool TThreadQueue::AcceptRequest(TObject* Request)
{
    bool Accept = true;
    if (OnAcceptRequest)
        OnAcceptRequest(this, Request, Accept);
    return Accept;
}

void TThreadQueue::DoEmpty()
{
    if (OnEmpty)
        OnEmpty(this);
}

void TThreadQueue::Add(std::unique_ptr<TObject> Request)
{
    if (!Request || FClearing || TThread::ApplicationTerminated())
        return;  // freed here
    if (!AcceptRequest(Request.get()))
        return;
    FPending.push_back(std::move(Request));
    if (FActive)
        StartNext();
}

void TThreadQueue::SetActive(bool Value)
{
    FActive = Value;
    if (FActive)
        for (int I = 0; I < MaxThreads; ++I)
            StartNext();
}

void TThreadQueue::StartNext()
{
    if (int(FRunning.size()) >= MaxThreads || !OnCreateThread)
        return;
    // A request for which no thread comes back is dropped, and the next one is tried in its
    // place: otherwise the free slot would stay unused and the requests behind it would wait
    // with nothing left to start them.
    TThread* Thread = nullptr;
    std::unique_ptr<TObject> Request;
    while (!Thread) {
        if (FPending.empty())
            return;
        // The request is freed when this returns, also when the callback raises.
        Request = std::move(FPending.front());
        FPending.pop_front();
        try {
            OnCreateThread(this, Request.get(), Thread);
        } catch (...) {
            DoRequestDropped(Request.get());
            throw;
        }
        if (!Thread)
            DoRequestDropped(Request.get());
    }
    FRunning.push_back(Thread);
    const std::weak_ptr<TThreadQueue*> Self = FSelf;
    if (!Thread->OnTerminate)
        Thread->OnTerminate = [Self](TThread* T) {
            if (auto S = Self.lock())
                (*S)->ThreadFinished(T);
        };
    // A thread freed without reporting through ThreadFinished (its owner gave it another
    // OnTerminate) must not stay in Running.
    QObject::connect(Thread, &QObject::destroyed, Thread, [Self, Thread] {
        if (auto S = Self.lock())
            (*S)->ThreadLeft(Thread, false);
    });
    try {
        DoThreadCreated(Request.get(), Thread);
    } catch (...) {
        Thread->Resume();  // a thread that never runs would never leave Running
        throw;
    }
    Thread->Resume();
}

void TThreadQueue::ThreadFinished(TThread* Thread)
{
    ThreadLeft(Thread, true);
}

namespace {

// Runs a hook where nothing may leave by an exception (a thread's end, reported from the event
// loop or from the thread's deletion): what it raises goes to the application's handler.
template <class F>
void Reporting(F&& Hook)
{
    try {
        Hook();
    } catch (const std::exception& E) {
        ApplicationHandleException(E);
    } catch (...) {
        ApplicationHandleException(std::runtime_error("unknown exception"));
    }
}

}  // namespace

void TThreadQueue::ThreadLeft(TThread* Thread, bool Report)
{
    auto It = std::find(FRunning.begin(), FRunning.end(), Thread);
    if (It == FRunning.end())
        return;
    FRunning.erase(It);
    if (Report)
        Reporting([&] { DoThreadFinished(Thread); });
    // A request whose thread could not be made is dropped (StartNext frees it) and the next
    // one gets the slot, so a raising hook never leaves requests waiting with nothing left to
    // start them. Every round takes one request out of Pending, so this ends.
    while (FActive) {
        bool Raised = false;
        Reporting([&] {
            try {
                StartNext();
            } catch (...) {
                Raised = true;
                throw;
            }
        });
        if (!Raised)
            break;
    }
    if (FRunning.empty())
        Reporting([&] { DoEmpty(); });
}

bool TThreadQueue::RemovePending(const std::function<bool(TObject* Request)>& Match)
{
    for (auto It = FPending.begin(); It != FPending.end(); ++It)
        if (Match(It->get())) {
            std::unique_ptr<TObject> Request = std::move(*It);
            FPending.erase(It);
            DoRequestDropped(Request.get());
            return true;
        }
    return false;
}

void TThreadQueue::Clear()
{
    if (FClearing)
        return;  // the event loop pumped below may call Clear again
    FClearing = true;
    const auto Reset = qScopeGuard([this] { FClearing = false; });

    FPending.clear();
    if (FRunning.empty())
        return;
    for (auto It = FRunning.rbegin(); It != FRunning.rend(); ++It)
        (*It)->Terminate();
    QElapsedTimer Timer;
    Timer.start();
    for (;;) {
        // Finished threads report through queued calls.
        QCoreApplication::processEvents(ClearEventFlags);
        if (FRunning.empty())
            break;
        if (Timer.elapsed() >= ClearTimeout) {
            // Left to end on their own; their handlers no longer find them here.
            FRunning.clear();
            break;
        }
        // Up to 200 ms, less when the first running thread ends sooner.
        FRunning.front()->wait(QDeadlineTimer(200));
    }
}

// ---------------------------------------------------------------------------------------------
// TSemaphoreQueue

TSemaphoreQueue::TSemaphoreQueue() : FSelf(std::make_shared<TSemaphoreQueue*>(this)) {}

TSemaphoreQueue::~TSemaphoreQueue()
{
    FSelf.reset();
    // Threads still waiting would never run, so they would never free themselves.
    std::lock_guard<std::recursive_mutex> Lock(FLock);
    for (TThread* T : FThreads)
        if (T->Suspended() && T->FreeOnTerminate)
            delete T;
    FThreads.clear();
}

int TSemaphoreQueue::MaxCount() const
{
    std::lock_guard<std::recursive_mutex> Lock(FLock);
    return FMaxCount;
}

void TSemaphoreQueue::SetMaxCount(int Value)
{
    std::lock_guard<std::recursive_mutex> Lock(FLock);
    const bool Larger = Value > FMaxCount;
    FMaxCount = Value;
    if (Larger && !FThreads.empty())
        ResumeWaitingLocked();
}

int TSemaphoreQueue::Count() const
{
    std::lock_guard<std::recursive_mutex> Lock(FLock);
    return int(FThreads.size());
}

void TSemaphoreQueue::Push(TThread* Thread)
{
    if (!Thread)
        return;
    if (!Thread->OnTerminate) {
        const std::weak_ptr<TSemaphoreQueue*> Self = FSelf;
        Thread->OnTerminate = [Self](TThread* T) {
            if (auto S = Self.lock())
                (*S)->Pop(T);
        };
    }
    {
        std::lock_guard<std::recursive_mutex> Lock(FLock);
        FThreads.push_back(Thread);
        if (FMaxCount >= int(FThreads.size()) && Thread->Suspended())
            Thread->Resume();
    }
    if (OnPush)
        OnPush(Thread);
}

TThread* TSemaphoreQueue::Pop(TThread* Thread)
{
    if (Thread) {
        bool Found = false;
        {
            std::lock_guard<std::recursive_mutex> Lock(FLock);
            auto It = std::find(FThreads.begin(), FThreads.end(), Thread);
            if (It != FThreads.end()) {
                FThreads.erase(It);
                Found = true;
            }
        }
        // Outside the lock: a handler that waits for another thread cannot deadlock the queue.
        if (Found && OnPop)
            OnPop(Thread);
        ResumeWaiting();
        return nullptr;
    }
    TThread* First;
    {
        std::lock_guard<std::recursive_mutex> Lock(FLock);
        if (FThreads.empty())
            throw EListError(QStringLiteral("List index out of bounds (0)"));
        First = FThreads.front();
        FThreads.erase(FThreads.begin());
    }
    if (OnPop)
        OnPop(First);
    return First;
}

void TSemaphoreQueue::ResumeWaiting()
{
    std::lock_guard<std::recursive_mutex> Lock(FLock);
    ResumeWaitingLocked();
}

void TSemaphoreQueue::ResumeWaitingLocked()
{
    int Running = int(std::count_if(FThreads.begin(), FThreads.end(), [](TThread* T) { return !T->Suspended(); }));
    for (TThread* T : FThreads) {
        if (Running >= FMaxCount)
            break;
        if (T->Suspended()) {
            T->Resume();
            ++Running;
        }
    }
}

// ---------------------------------------------------------------------------------------------
// locked object holder

TObject* LockObject(TLockedObjectHolder& Holder)
{
    Holder.Lock.lock();
    return Holder.Object.get();
}

void UnlockObject(TLockedObjectHolder& Holder)
{
    Holder.Lock.unlock();
}
