#pragma once
// What the window remembers of its pages: a completed page is a visit in the history list, a
// page that closes goes to the top of the recently-closed list with the time of its last
// completed document and its back and forward entries.

#include <QString>

class TBrowserHistoryList;
class TBrowserRecentryList;
class TBrowserStates;
class TEmbeddedWB;

// Adds a visit of URL with Title; nothing without a list or for an empty address.
void RecordVisit(TBrowserHistoryList* List, const QString& Title, const QString& URL);

// Adds the closing Page to the list (first place) unless it shows nothing or "about:blank";
// States gives the time of its last completed document (0 when absent). Answers whether a
// record was added; the list is then flagged changed.
bool RecordClosedPage(TBrowserRecentryList* List, TEmbeddedWB* Page, const TBrowserStates* States);
