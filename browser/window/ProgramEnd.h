#pragma once
// The end of the session by a termination signal (SIGTERM). The first signal closes the main
// window as the user would, without a question and with every save. A second one during that
// end ends the process at once, but never in the middle of a save: the save in progress runs
// to its end first, and the saves after it are left out.

#include <csignal>

// The exit code of a process that a second termination signal ended.
constexpr int EndedBySecondSignalExitCode = 128 + SIGTERM;

// Counts a termination signal and answers whether it is the first (the end begins). A later
// one ends the process here unless an end step runs, and else when that step ends. Safe to
// call from a signal handler.
bool NoteTerminationSignal();

// Marks a step of the end (a save, the downloads' clean-up) for its lifetime. When a second
// signal has come, the process ends before the step begins or as soon as it has ended.
class TEndStep {
public:
    TEndStep();
    ~TEndStep();
    TEndStep(const TEndStep&) = delete;
    TEndStep& operator=(const TEndStep&) = delete;
};
