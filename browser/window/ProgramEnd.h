#pragma once
// The end of the session by a termination signal (SIGTERM, SIGINT, SIGHUP). The first signal
// closes the main window as the user would, without a question and with every save. A second
// one during that end shortens it, but never below two things: the temporaries of running
// work (downloads) are removed, and the save in progress runs to its end. The saves after it
// are left out.

#include <csignal>
#include <functional>

// The exit code of a process that a second SIGTERM ended; a second SIGINT or SIGHUP ends with
// 128 plus its own number.
constexpr int EndedBySecondSignalExitCode = 128 + SIGTERM;

// Counts a termination signal Sig and answers whether it is the first (the end begins). A
// later one ends the process here when no end step runs and the temporaries are gone already;
// otherwise the main thread ends it (EndAtOnceWhenIdle, or the end step that runs, as it ends).
// Safe to call from a signal handler.
bool NoteTerminationSignal(int Sig);
// True once a second termination signal came.
bool EndAtOnceAsked();

// What removes the temporaries of running work; run once, on the main thread, before an end
// that a second signal shortened. Set by the program before the signals are handled.
void SetEndCleanup(std::function<void()> Cleanup);
// Runs the clean-up now, once.
void RunEndCleanup();
// The temporaries are gone (the close removes them as its first step): from then on a second
// signal may end the process in its handler.
void MarkEndCleanupDone();

// On the main thread, outside any end step: when a second signal came, removes the temporaries
// and ends the process.
void EndAtOnceWhenIdle();

// Once the saves are written: the process ends with Code within Ms milliseconds, even when a
// library's threads do not let go (the web engine waits on a page whose address is a FIFO
// that nobody writes). What the process still does in that time (the engine's own teardown)
// runs as long as it takes up to then.
void EndWithinAfterSaves(int Code, int Ms);

// Marks a step of the end (a save, the downloads' clean-up) for its lifetime. When a second
// signal has come, the process ends before the step begins or as soon as it has ended, the
// temporaries removed first.
class TEndStep {
public:
    TEndStep();
    ~TEndStep();
    TEndStep(const TEndStep&) = delete;
    TEndStep& operator=(const TEndStep&) = delete;
};
