#pragma once
// The engine's stores that the privacy clean-up and the full refresh of a page clear: the HTTP
// cache and the cookies of the pages' profile (TIECache), and its record of visited addresses
// (TUrlHistory). This is the one place that clears them. The profile keeps no enumerable cache
// index, so a clear always takes every entry the pattern names, and a single address cannot be
// removed from the cache: DeleteEntry answers the "not found" code and the caller's reload
// bypasses the cache instead.
//
// A clear the user asks for while the program runs goes through the engine: it removes the
// cookies and visited links from its stores (and so from its files); the HTTP cache starts anew
// in an empty folder (the engine's own cache clear would stall the profile's later loads).
// At the end of the program the engine may end before its background clears are done, so a
// clear marked AtExit also notes the profile's files (the cookie database, the visited-links
// table, the cache folder), which RemoveProfileFilesLeft removes once the profile is gone; the
// engine's cache clear is not started then. A profile off the record keeps none of them on disk.

#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWebEngineProfile>

#include <cstdint>

enum TSearchPattern : uint8_t { spAll, spCookies, spHistory, spUrl };

// The cache-entry kinds of the filter and their flag values.
enum class TIECacheFilter : uint8_t {
    NORMAL_ENTRY, STABLE_ENTRY, STICKY_ENTRY, COOKIE_ENTRY, URLHISTORY_ENTRY, TRACK_OFFLINE_ENTRY,
    TRACK_ONLINE_ENTRY, SPARSE_ENTRY, OCX_ENTRY
};
using TIECacheFilters = uint16_t;
constexpr TIECacheFilters CacheFilterBit(TIECacheFilter F) { return TIECacheFilters(1u << unsigned(F)); }
// The OR of the members' entry-type flags.
uint32_t CacheFilterValue(TIECacheFilters Filters);

class TIECache {
public:
    static constexpr int32_t ERROR_FILE_NOT_FOUND = 2;
    static constexpr int32_t ERROR_NO_MORE_ITEMS = 259;
    static constexpr TIECacheFilters DefaultFilters =
        CacheFilterBit(TIECacheFilter::NORMAL_ENTRY) | CacheFilterBit(TIECacheFilter::STICKY_ENTRY) |
        CacheFilterBit(TIECacheFilter::COOKIE_ENTRY) | CacheFilterBit(TIECacheFilter::URLHISTORY_ENTRY) |
        CacheFilterBit(TIECacheFilter::TRACK_OFFLINE_ENTRY) | CacheFilterBit(TIECacheFilter::TRACK_ONLINE_ENTRY);

    explicit TIECache(QWebEngineProfile* Profile);

    TSearchPattern SearchPattern = spAll;
    // The clear runs as the program ends (see above).
    bool AtExit = false;
    TIECacheFilters FilterOptions() const { return FFilters; }
    void SetFilterOptions(TIECacheFilters Value);
    uint32_t FilterValue() const { return FFilterValue; }
    // A profile to work on is there.
    bool LibraryFound() const { return bool(FProfile); }

    // 0 without a profile, else ERROR_FILE_NOT_FOUND (see above).
    int32_t DeleteEntry(const QString& URL);
    // Cookies ("Cookie:") clear the profile's cookies, visited addresses ("Visited:") its visited
    // links, URL entries its HTTP cache (its folder, see above); every entry (no pattern) clears
    // all three, each as far as the filter takes that kind.
    void ClearAll();
    // No enumeration: 2 without a profile, else ERROR_NO_MORE_ITEMS.
    int32_t FindFirst(int64_t GroupID);
    int32_t FindNext();

private:
    QPointer<QWebEngineProfile> FProfile;
    TIECacheFilters FFilters = DefaultFilters;
    uint32_t FFilterValue = 0;
};

class TUrlHistory {
public:
    explicit TUrlHistory(QWebEngineProfile* Profile) : FProfile(Profile) {}
    bool AtExit = false;
    // The engine's record of visited addresses is emptied.
    void ClearHistory();

private:
    QPointer<QWebEngineProfile> FProfile;
};

// The profile files that the clears of this run took (see above), in the order taken.
const QStringList& ProfileFilesLeft();
// Removes them; called once the profile is gone. Answers the paths it could not remove, which
// stay listed for the next call.
QStringList RemoveProfileFilesLeft();
