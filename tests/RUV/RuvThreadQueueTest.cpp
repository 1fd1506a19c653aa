#include "RUV/RuvThreadQueue.h"
#include "platform/AppException.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QScopeGuard>
#include <QSemaphore>
#include <atomic>
#include <gtest/gtest.h>
#include <thread>

namespace {

std::atomic<int> ThreadsAlive{0};
std::atomic<int> RunningNow{0};
std::atomic<int> MostRunning{0};
std::atomic<int> RequestsAlive{0};

struct Request : TObject {
    int Id;
    explicit Request(int I) : Id(I) { ++RequestsAlive; }
    ~Request() override { --RequestsAlive; }
};

// A worker that runs until its gate opens or it is told to stop; a stubborn one ignores Terminate.
class Worker : public TThread {
public:
    explicit Worker(int Id, bool Stubborn = false) : Id(Id), FStubborn(Stubborn) { ++ThreadsAlive; }
    ~Worker() override { --ThreadsAlive; }
    const int Id;
    QSemaphore Gate;

protected:
    void Execute() override
    {
        const int Now = ++RunningNow;
        int Most = MostRunning.load();
        while (Now > Most && !MostRunning.compare_exchange_weak(Most, Now)) {
        }
        while (!Gate.tryAcquire(1, 5))
            if (Terminated() && !FStubborn)
                break;
        --RunningNow;
    }

private:
    bool FStubborn;
};

// Pumps the main thread's events (and deferred deletes) until Done or a timeout.
template <class F>
bool PumpUntil(F Done, int TimeoutMs = 10000)
{
    QElapsedTimer T;
    T.start();
    while (!Done()) {
        if (T.elapsed() > TimeoutMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    return true;
}

void Drain()
{
    EXPECT_TRUE(PumpUntil([] { return ThreadsAlive == 0; })) << "threads left alive";
}

// A queue that records what reaches its hooks and on which thread.
class TestQueue : public TThreadQueue {
public:
    std::vector<int> Created;
    int Finished = 0;
    int EmptyAt = -1;  // Finished when DoEmpty ran
    int EmptyCount = 0;
    bool AllOnMainThread = true;
    std::vector<Worker*> Workers;
    std::function<void()> DuringFinish;
    std::function<void(int Id)> DuringCreated;

    TestQueue()
    {
        OnCreateThread = [this](TObject*, TObject* R, TThread*& Thread) {
            auto* W = new Worker(static_cast<Request*>(R)->Id);
            Workers.push_back(W);
            Thread = W;
        };
    }
    ~TestQueue() override { Clear(); }

protected:
    void DoThreadCreated(TObject* R, TThread*) override
    {
        Created.push_back(static_cast<Request*>(R)->Id);
        if (DuringCreated)
            DuringCreated(static_cast<Request*>(R)->Id);
    }
    void DoThreadFinished(TThread* T) override
    {
        ++Finished;
        AllOnMainThread = AllOnMainThread && QThread::currentThread() == QCoreApplication::instance()->thread();
        Workers.erase(std::find(Workers.begin(), Workers.end(), T));
        if (DuringFinish)
            DuringFinish();
    }
    void DoEmpty() override
    {
        ++EmptyCount;
        EmptyAt = Finished;
        TThreadQueue::DoEmpty();
    }
};

class ThreadQueueTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        RunningNow = 0;
        MostRunning = 0;
    }
    void TearDown() override
    {
        Drain();
        EXPECT_EQ(RequestsAlive, 0) << "requests leaked";
    }
};

}  // namespace

TEST_F(ThreadQueueTest, RunsAtMostMaxThreadsAndEmptiesOnceAtTheEnd)
{
    TestQueue Q;
    for (int I = 0; I < 10; ++I)
        Q.Add(std::make_unique<Request>(I));
    EXPECT_EQ(Q.GetRunningCount(), 4);
    EXPECT_EQ(Q.GetPendingCount(), 6);
    EXPECT_EQ(Q.Created, (std::vector<int>{0, 1, 2, 3}));
    EXPECT_EQ(RequestsAlive, 6);  // the started ones are freed
    ASSERT_TRUE(PumpUntil([] { return RunningNow == 4; }));

    // Open the gates one at a time; each end starts one more.
    while (!Q.Workers.empty()) {
        Q.Workers.front()->Gate.release();
        const int Before = Q.Finished;
        ASSERT_TRUE(PumpUntil([&] { return Q.Finished > Before; }));
        EXPECT_LE(Q.GetRunningCount(), 4);
    }
    EXPECT_EQ(Q.Finished, 10);
    EXPECT_EQ(Q.EmptyCount, 1);
    EXPECT_EQ(Q.EmptyAt, 10);
    EXPECT_TRUE(Q.AllOnMainThread);
    EXPECT_EQ(MostRunning, 4);
    EXPECT_EQ(Q.Created.size(), 10u);
    EXPECT_EQ(Q.GetPendingCount(), 0);
}

TEST_F(ThreadQueueTest, InactiveRefusedDroppedAndFailingRequests)
{
    TestQueue Q;
    Q.MaxThreads = 2;
    Q.SetActive(false);
    for (int I = 0; I < 3; ++I)
        Q.Add(std::make_unique<Request>(I));
    EXPECT_EQ(Q.GetRunningCount(), 0);
    EXPECT_EQ(Q.GetPendingCount(), 3);
    Q.SetActive(true);
    EXPECT_EQ(Q.GetRunningCount(), 2);
    EXPECT_EQ(Q.GetPendingCount(), 1);

    // Refused: freed at once.
    Q.OnAcceptRequest = [](TObject*, TObject* R, bool& Accept) { Accept = static_cast<Request*>(R)->Id != 99; };
    Q.Add(std::make_unique<Request>(99));
    EXPECT_EQ(Q.GetPendingCount(), 1);
    EXPECT_EQ(RequestsAlive, 1);

    ASSERT_TRUE(PumpUntil([&] {
        for (Worker* W : Q.Workers)
            if (W->Gate.available() == 0)
                W->Gate.release();
        return Q.Finished == 3;
    }));

    // No thread for a request: the request is freed and nothing runs.
    const auto Create = Q.OnCreateThread;
    Q.OnCreateThread = [](TObject*, TObject*, TThread*&) {};
    Q.Add(std::make_unique<Request>(5));
    EXPECT_EQ(RequestsAlive, 0);
    EXPECT_EQ(Q.GetRunningCount(), 0);

    // A callback that raises still frees the request and leaves the queue usable.
    Q.OnCreateThread = [](TObject*, TObject*, TThread*&) { throw Exception(QStringLiteral("no thread")); };
    EXPECT_THROW(Q.Add(std::make_unique<Request>(6)), Exception);
    EXPECT_EQ(RequestsAlive, 0);
    Q.OnCreateThread = Create;
    Q.Add(std::make_unique<Request>(7));
    ASSERT_EQ(Q.GetRunningCount(), 1);
    Q.Workers.front()->Gate.release();
    ASSERT_TRUE(PumpUntil([&] { return Q.Finished == 4; }));
    EXPECT_EQ(Q.EmptyCount, 2);

    // While the program terminates nothing is queued.
    TThread::SetApplicationTerminated(true);
    Q.Add(std::make_unique<Request>(8));
    TThread::SetApplicationTerminated(false);
    EXPECT_EQ(Q.GetPendingCount() + Q.GetRunningCount(), 0);
}

TEST_F(ThreadQueueTest, RequestsWithoutAThreadLeaveNoSlotIdle)
{
    // Odd requests get no thread: each is dropped and the next pending one takes the slot, so
    // nothing is left waiting and the queue reports empty only at the very end.
    TestQueue Q;
    Q.MaxThreads = 1;
    const auto Create = Q.OnCreateThread;
    Q.OnCreateThread = [&](TObject* Sender, TObject* R, TThread*& Thread) {
        if (static_cast<Request*>(R)->Id % 2 == 0)
            Create(Sender, R, Thread);
    };
    for (int I = 0; I < 5; ++I)
        Q.Add(std::make_unique<Request>(I));
    EXPECT_EQ(Q.GetPendingCount(), 4);
    for (int Round = 1; Round <= 3; ++Round) {
        ASSERT_EQ(Q.Workers.size(), 1u) << Round;
        Q.Workers.front()->Gate.release();
        ASSERT_TRUE(PumpUntil([&] { return Q.Finished == Round; }));
    }
    EXPECT_EQ(Q.Created, (std::vector<int>{0, 2, 4}));
    EXPECT_EQ(Q.GetPendingCount(), 0);
    EXPECT_EQ(Q.EmptyCount, 1);
    EXPECT_EQ(Q.EmptyAt, 3);
    EXPECT_EQ(RequestsAlive, 0);
}

TEST_F(ThreadQueueTest, HooksThatRaiseWhileAThreadEndsStopNothing)
{
    // A thread's end starts the next request; what OnCreateThread or DoThreadCreated raise
    // there has no caller to go to. It reaches the application's handler, the request is
    // dropped and the queue goes on with the next one, and still reports empty at the end.
    std::vector<QString> Reported;
    const TExceptionEvent Old = SetApplicationOnException([&](const std::exception& E) {
        Reported.push_back(static_cast<const Exception&>(E).Message());
    });
    const auto Restore = qScopeGuard([&] { SetApplicationOnException(Old); });
    TestQueue Q;
    Q.MaxThreads = 1;
    const auto Create = Q.OnCreateThread;
    Q.OnCreateThread = [&](TObject* Sender, TObject* R, TThread*& Thread) {
        const int Id = static_cast<Request*>(R)->Id;
        if (Id == 1 || Id == 2)
            throw Exception(QStringLiteral("no thread for %1").arg(Id));
        Create(Sender, R, Thread);
    };
    Q.DuringCreated = [](int Id) {
        if (Id == 4)
            throw Exception(QStringLiteral("not indexed: 4"));
    };
    for (int I = 0; I < 6; ++I)
        Q.Add(std::make_unique<Request>(I));
    ASSERT_TRUE(PumpUntil([&] {
        for (Worker* W : Q.Workers)
            if (W->Gate.available() == 0)
                W->Gate.release();
        return Q.EmptyCount > 0 || (Q.GetPendingCount() + Q.GetRunningCount() == 0 && ThreadsAlive == 0);
    }));
    // Request 4's thread was made, so it runs although its hook raised.
    EXPECT_EQ(Q.Created, (std::vector<int>{0, 3, 4, 5}));
    EXPECT_EQ(Q.Finished, 4);
    EXPECT_EQ(Q.EmptyCount, 1);
    EXPECT_EQ(Q.EmptyAt, 4);
    EXPECT_EQ(Q.GetPendingCount(), 0);
    EXPECT_EQ(Reported, (std::vector<QString>{QStringLiteral("no thread for 1"), QStringLiteral("no thread for 2"),
                                              QStringLiteral("not indexed: 4")}));
    EXPECT_EQ(RequestsAlive, 0);

    // Still usable.
    Q.Add(std::make_unique<Request>(7));
    ASSERT_EQ(Q.GetRunningCount(), 1);
    Q.Workers.front()->Gate.release();
    ASSERT_TRUE(PumpUntil([&] { return Q.EmptyCount == 2; }));
    EXPECT_EQ(Q.Created.back(), 7);
}

TEST_F(ThreadQueueTest, RaisingHookWhileAnOwnedThreadIsFreed)
{
    // A thread with its owner's OnTerminate leaves the queue when it is freed: the next
    // request starts from inside that deletion, where nothing may raise.
    std::vector<QString> Reported;
    const TExceptionEvent Old = SetApplicationOnException([&](const std::exception& E) {
        Reported.push_back(static_cast<const Exception&>(E).Message());
    });
    const auto Restore = qScopeGuard([&] { SetApplicationOnException(Old); });
    TThreadQueue Q;
    Q.MaxThreads = 1;
    int Empty = 0;
    std::vector<Worker*> Workers;
    Q.OnEmpty = [&](TObject*) { ++Empty; };
    Q.OnCreateThread = [&](TObject*, TObject* R, TThread*& Thread) {
        if (static_cast<Request*>(R)->Id == 1)
            throw Exception(QStringLiteral("no thread"));
        auto* W = new Worker(static_cast<Request*>(R)->Id);
        W->OnTerminate = [](TThread*) {};
        Workers.push_back(W);
        Thread = W;
    };
    for (int I = 0; I < 3; ++I)
        Q.Add(std::make_unique<Request>(I));
    ASSERT_EQ(Workers.size(), 1u);
    Workers[0]->Gate.release();
    ASSERT_TRUE(PumpUntil([&] { return Workers.size() == 2; }));
    EXPECT_EQ(Workers[1]->Id, 2);
    Workers[1]->Gate.release();
    ASSERT_TRUE(PumpUntil([&] { return ThreadsAlive == 0 && Empty == 1; }));
    EXPECT_EQ(Reported, std::vector<QString>{QStringLiteral("no thread")});
    EXPECT_EQ(Q.GetPendingCount() + Q.GetRunningCount(), 0);
}

TEST_F(ThreadQueueTest, ClearStopsThreadsInFlightAndRefusesReentry)
{
    TestQueue Q;
    for (int I = 0; I < 7; ++I)
        Q.Add(std::make_unique<Request>(I));
    int Nested = 0;
    Q.DuringFinish = [&] {
        if (!Q.Clearing())
            return;
        Q.Add(std::make_unique<Request>(100));  // ignored while clearing
        Q.Clear();                               // refused: returns at once
        ++Nested;
    };
    Q.Clear();
    EXPECT_FALSE(Q.Clearing());
    EXPECT_EQ(Q.GetRunningCount(), 0);
    EXPECT_EQ(Q.GetPendingCount(), 0);
    EXPECT_EQ(Q.Finished, 4);
    EXPECT_EQ(Nested, 4);
    EXPECT_EQ(Q.EmptyCount, 1);
    EXPECT_EQ(RequestsAlive, 0);
}

TEST_F(ThreadQueueTest, ClearGivesUpOnAStuckThreadAndTheQueueMayGo)
{
    Worker* Stuck = nullptr;
    {
        TThreadQueue Q;
        Q.ClearTimeout = 100;
        Q.OnCreateThread = [&](TObject*, TObject*, TThread*& Thread) { Thread = Stuck = new Worker(0, true); };
        Q.Add(std::make_unique<Request>(0));
        ASSERT_EQ(Q.GetRunningCount(), 1);
        QElapsedTimer T;
        T.start();
        Q.Clear();
        EXPECT_LT(T.elapsed(), 5000);
        EXPECT_EQ(Q.GetRunningCount(), 0);
    }
    // The queue is gone; the thread ends later and must not call into it.
    Stuck->Gate.release();
}

TEST_F(ThreadQueueTest, ThreadWithItsOwnTerminateHandlerLeavesRunningWhenFreed)
{
    TThreadQueue Q;
    int OwnerSaw = 0, Empty = 0;
    Worker* W = nullptr;
    Q.OnEmpty = [&](TObject*) { ++Empty; };
    Q.OnCreateThread = [&](TObject*, TObject*, TThread*& Thread) {
        W = new Worker(0);
        W->OnTerminate = [&](TThread*) { ++OwnerSaw; };
        Thread = W;
    };
    Q.Add(std::make_unique<Request>(0));
    W->Gate.release();
    ASSERT_TRUE(PumpUntil([&] { return ThreadsAlive == 0; }));
    EXPECT_EQ(OwnerSaw, 1);
    EXPECT_EQ(Q.GetRunningCount(), 0);
    EXPECT_EQ(Empty, 1);
}

// ---------------------------------------------------------------------------------------------
// TSemaphoreQueue

TEST_F(ThreadQueueTest, SemaphoreQueueResumesUpToMaxCount)
{
    TSemaphoreQueue S;
    std::vector<Worker*> W;
    std::vector<int> Popped;
    std::atomic<int> CountSeenFromAnotherThread{-1};
    S.OnPop = [&](TThread* T) {
        Popped.push_back(static_cast<Worker*>(T)->Id);
        // The list must not be locked here: another thread can read the count.
        std::thread Reader([&] { CountSeenFromAnotherThread = S.Count(); });
        Reader.join();
    };
    int Pushed = 0;
    S.OnPush = [&](TThread*) { ++Pushed; };
    for (int I = 0; I < 5; ++I) {
        W.push_back(new Worker(I));
        S.Push(W.back());
    }
    EXPECT_EQ(Pushed, 5);
    EXPECT_EQ(S.Count(), 5);
    auto States = [&] {
        std::vector<bool> R;
        for (Worker* T : W)
            R.push_back(!T->Suspended());
        return R;
    };
    EXPECT_EQ(States(), (std::vector<bool>{true, true, true, false, false}));

    // The first one ends: its handler pops it and the fourth starts.
    W[0]->Gate.release();
    ASSERT_TRUE(PumpUntil([&] { return Popped.size() == 1; }));
    EXPECT_EQ(Popped, std::vector<int>{0});
    EXPECT_EQ(CountSeenFromAnotherThread, 4);
    EXPECT_TRUE(!W[3]->Suspended());
    EXPECT_TRUE(W[4]->Suspended());

    // Lowering the count stops nothing; raising it resumes the waiting one at once.
    S.SetMaxCount(1);
    EXPECT_TRUE(!W[1]->Suspended() && !W[2]->Suspended());
    S.SetMaxCount(5);
    EXPECT_EQ(S.MaxCount(), 5);
    EXPECT_FALSE(W[4]->Suspended());

    // Pop without a thread takes the first queued one.
    EXPECT_EQ(S.Pop(nullptr), W[1]);
    EXPECT_EQ(Popped.back(), 1);
    for (int I = 1; I < 5; ++I)
        W[size_t(I)]->Gate.release();
    ASSERT_TRUE(PumpUntil([&] { return S.Count() == 0 && ThreadsAlive == 0; }));
    EXPECT_THROW(S.Pop(nullptr), EListError);
}

TEST_F(ThreadQueueTest, SemaphoreQueueFreesThreadsThatNeverRan)
{
    {
        TSemaphoreQueue S;
        S.SetMaxCount(0);
        S.Push(new Worker(0));
        S.Push(new Worker(1));
        EXPECT_EQ(ThreadsAlive, 2);
    }
    EXPECT_EQ(ThreadsAlive, 0);
}

// ---------------------------------------------------------------------------------------------
// locked object holder

TEST_F(ThreadQueueTest, LockedObjectHolderSerialisesThreads)
{
    struct Counter : TObject {
        int64_t N = 0;
    };
    TLockedObjectHolder Holder;
    Holder.Object = std::make_unique<Counter>();
    auto Work = [&] {
        for (int I = 0; I < 20000; ++I) {
            LockObject(Holder);
            const auto Unlock = qScopeGuard([&] { UnlockObject(Holder); });
            auto* C = static_cast<Counter*>(LockObject(Holder));  // the lock is re-entrant
            const auto UnlockAgain = qScopeGuard([&] { UnlockObject(Holder); });
            ++C->N;
        }
    };
    std::thread A(Work), B(Work);
    {
        Counter* C = static_cast<Counter*>(LockObject(Holder));
        C->N += 0;
        UnlockObject(Holder);
    }
    A.join();
    B.join();
    EXPECT_EQ(static_cast<Counter*>(Holder.Object.get())->N, 40000);
}
