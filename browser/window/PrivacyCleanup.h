#pragma once
// The deletion of private data, each kind chosen by one bit (dfAddressBar ... dfVisitCount of
// settings/WendlarixOptions.h): the typed addresses, the search texts, the recently closed
// pages, the history, and in the engine's profile the visited links, the cache and the
// cookies, and the visit counts of the bookmarks. Runs at the window's destruction with the
// Finally options and on demand from the delete-private-data command. The engine's stores go
// through its cache components (browser/pages/IECache.h); the clean-up at exit also has their
// files removed at the end of the program.

#include <QString>
#include <QStringList>
#include <cstdint>

class TformMain;

// Every chosen step runs, in the order address list, history, search text, recently closed,
// visited links, cache, cookies, visit counts; the answer holds one text per step that failed.
// A file that does not exist is simply not deleted. AtExit: the window is being destroyed (the
// engine's files of what was cleared go once the profile is gone).
QStringList RunPrivacyCleanup(TformMain& Main, uint8_t Flags, bool AtExit = false);
// Where the errors of the clean-up at exit go: the log (no window is left to show them).
void LogPrivacyErrors(const QStringList& Errors);

