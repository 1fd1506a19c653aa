#pragma once
// What the process lets go of only by ending: a large tree read from the user's files (100,000
// bookmarks, as many history entries) whose teardown, node by node, would only delay the end
// once everything of it is written. Held from a global for the rest of the process, so leak
// checkers see it reachable; nothing of it runs a destructor.

#include <memory>

void KeepUntilExitRaw(const void* Held);

template <class T>
void KeepUntilExit(std::unique_ptr<T> Held)
{
    if (Held)
        KeepUntilExitRaw(Held.release());
}

// The program's window is going because the program ends (set once its event loop has returned):
// its large trees are kept until the exit instead of freed.
void MarkProgramEnding();
bool ProgramEnding();
