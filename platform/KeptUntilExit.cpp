#include "platform/KeptUntilExit.h"

#include <atomic>
#include <mutex>
#include <vector>

namespace {

std::atomic<bool> Ending{false};

}  // namespace

void KeepUntilExitRaw(const void* Held)
{
    static std::mutex Lock;
    // Never freed: it would run at exit and free what is kept.
    static auto* Kept = new std::vector<const void*>;
    const std::lock_guard<std::mutex> Guard(Lock);
    Kept->push_back(Held);
}

void MarkProgramEnding() { Ending.store(true); }

bool ProgramEnding() { return Ending.load(); }
