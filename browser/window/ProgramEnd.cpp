#include "browser/window/ProgramEnd.h"

#include <atomic>
#include <unistd.h>

namespace {

std::atomic<int> TermSignalsSeen{0};
std::atomic<bool> EndAtOnceAsked{false};
std::atomic<int> EndStepsRunning{0};

static_assert(std::atomic<int>::is_always_lock_free && std::atomic<bool>::is_always_lock_free,
              "read from a signal handler");

}  // namespace

bool NoteTerminationSignal()
{
    if (TermSignalsSeen.fetch_add(1) == 0)
        return true;
    // Either the step that runs sees the flag as it ends, or no step runs and none can begin
    // without seeing it.
    EndAtOnceAsked.store(true);
    if (EndStepsRunning.load() == 0)
        ::_exit(EndedBySecondSignalExitCode);
    return false;
}

TEndStep::TEndStep()
{
    EndStepsRunning.fetch_add(1);
    if (EndAtOnceAsked.load())
        ::_exit(EndedBySecondSignalExitCode);
}

TEndStep::~TEndStep()
{
    EndStepsRunning.fetch_sub(1);
    if (EndAtOnceAsked.load())
        ::_exit(EndedBySecondSignalExitCode);
}
