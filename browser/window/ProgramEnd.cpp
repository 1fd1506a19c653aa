#include "browser/window/ProgramEnd.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <thread>
#include <unistd.h>

namespace {

std::atomic<int> TermSignalsSeen{0};
std::atomic<int> EndAtOnceCode{0};
std::atomic<int> EndStepsRunning{0};
std::atomic<bool> CleanupDone{false};

static_assert(std::atomic<int>::is_always_lock_free && std::atomic<bool>::is_always_lock_free,
              "read from a signal handler");

std::function<void()>& Cleanup()
{
    static std::function<void()> F;
    return F;
}

// Main thread only.
[[noreturn]] void EndNow()
{
    RunEndCleanup();
    ::_exit(EndAtOnceCode.load());
}

}  // namespace

bool NoteTerminationSignal(int Sig)
{
    if (TermSignalsSeen.fetch_add(1) == 0)
        return true;
    int None = 0;
    EndAtOnceCode.compare_exchange_strong(None, 128 + Sig);
    // Either the step that runs sees the code as it ends, or no step runs and none can begin
    // without seeing it. Only the main thread can remove the temporaries: until that is done,
    // it ends the process.
    if (EndStepsRunning.load() == 0 && CleanupDone.load())
        ::_exit(EndAtOnceCode.load());
    return false;
}

bool EndAtOnceAsked() { return EndAtOnceCode.load() != 0; }

void SetEndCleanup(std::function<void()> F) { Cleanup() = std::move(F); }

void RunEndCleanup()
{
    if (CleanupDone.load())
        return;
    // Taken out first: a clean-up that runs into an end step ends the process only once.
    const std::function<void()> F = std::move(Cleanup());
    Cleanup() = nullptr;
    if (F)
        F();
    CleanupDone.store(true);
}

void MarkEndCleanupDone() { CleanupDone.store(true); }

void EndAtOnceWhenIdle()
{
    if (EndAtOnceAsked() && EndStepsRunning.load() == 0)
        EndNow();
}

void EndWithinAfterSaves(int Code, int Ms)
{
    std::thread([Code, Ms] {
        std::this_thread::sleep_for(std::chrono::milliseconds(Ms));
        std::fputs("Wendlarix: the web engine did not let the process end; it ends now, its saves written\n", stderr);
        std::fflush(stderr);
        ::_exit(Code);
    }).detach();
}

TEndStep::TEndStep()
{
    if (EndAtOnceAsked() && EndStepsRunning.load() == 0)
        EndNow();
    EndStepsRunning.fetch_add(1);
}

TEndStep::~TEndStep()
{
    if (EndStepsRunning.fetch_sub(1) == 1 && EndAtOnceAsked())
        EndNow();
}
