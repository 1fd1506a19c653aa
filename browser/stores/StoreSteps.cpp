/*
 * Logs named start marks at info level; with that level off, a call returns before reading the
 * clock.
 */
#include "browser/stores/StoreSteps.h"

#include <ctime>

Q_LOGGING_CATEGORY(lcStart, "wendlarix.start", QtWarningMsg)

void MarkStartStep(const char* What)
{
    if (!lcStart().isInfoEnabled())
        return;
    timespec Now {};
    ::clock_gettime(CLOCK_MONOTONIC, &Now);
    qCInfo(lcStart, "%.1f %s", double(Now.tv_sec) * 1000.0 + double(Now.tv_nsec) / 1e6, What);
}
