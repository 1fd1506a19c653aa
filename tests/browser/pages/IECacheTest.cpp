#include "browser/pages/IECache.h"

#include "browser/window/WendlarixProgram.h"
#include "support/DataFolder.h"
#include "support/StoreTesting.h"

#include <QFileInfo>
#include <gtest/gtest.h>

// The filter's value is the OR of its members' entry-type flags; without a profile nothing is
// there to clear or enumerate.
TEST(IECacheTest, FilterValuesAndNoProfile)
{
    using F = TIECacheFilter;
    const struct {
        TIECacheFilters Filters;
        uint32_t Value;
    } Cases[] = {
        {TIECache::DefaultFilters, 0x300035},
        {0, 0},
        {CacheFilterBit(F::COOKIE_ENTRY), 0x100000},
        {CacheFilterBit(F::STABLE_ENTRY) | CacheFilterBit(F::SPARSE_ENTRY) | CacheFilterBit(F::OCX_ENTRY), 0x30002},
    };
    for (const auto& C : Cases)
        EXPECT_EQ(CacheFilterValue(C.Filters), C.Value) << C.Filters;
    TIECache None(nullptr);
    EXPECT_EQ(None.FilterValue(), 0x300035u);
    EXPECT_FALSE(None.LibraryFound());
    EXPECT_EQ(None.DeleteEntry(QStringLiteral("http://h/")), 0);
    EXPECT_EQ(None.FindFirst(0), 2);
    EXPECT_EQ(None.FindNext(), 2);
    None.ClearAll();
    TUrlHistory(nullptr).ClearHistory();
    EXPECT_EQ(RemoveProfileFilesLeft(), QStringList());
}

// On a profile on disk each pattern takes its own store and leaves the others: cookies the
// cookie files, URL entries the cache folder, visited addresses the visited-links table, no
// pattern all three; a filter without the kind takes nothing, and a profile off the record has
// no files to take. An address is never found in the cache.
TEST(IECacheTest, EachPatternTakesOnlyItsOwnStore)
{
    using F = TIECacheFilter;
    const QStringList Cookies = {u"/Cookies"_qs, u"/Cookies-journal"_qs};
    const QStringList Cache = {u"/Cache"_qs};
    const QStringList Visited = {u"/Visited Links"_qs};
    const struct {
        const char* Name;
        TSearchPattern Pattern;
        TIECacheFilters Filters;
        QStringList Taken;
    } Cases[] = {
        {"cookies", spCookies, TIECache::DefaultFilters, Cookies},
        {"addresses", spUrl, TIECache::DefaultFilters, Cache},
        {"visited", spHistory, TIECache::DefaultFilters, Visited},
        {"all", spAll, TIECache::DefaultFilters, Cookies + Visited + Cache},
        {"cookies without their kind", spCookies, TIECacheFilters(TIECache::DefaultFilters & ~CacheFilterBit(F::COOKIE_ENTRY)), {}},
        {"all of the cookie kind", spAll, CacheFilterBit(F::COOKIE_ENTRY), Cookies},
    };
    TDataFolder D;
    auto Profile = CreateEngineProfile(D.Data, QStringLiteral("WendlarixCacheTest"));
    const QString Store = Profile->persistentStoragePath();
    ASSERT_EQ(Profile->cachePath(), Store + QStringLiteral("/Cache"));
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Name);
        TIECache IECache(Profile.get());
        IECache.AtExit = true;
        IECache.SearchPattern = C.Pattern;
        IECache.SetFilterOptions(C.Filters);
        IECache.ClearAll();
        EXPECT_EQ(IECache.DeleteEntry(QStringLiteral("http://127.0.0.1/")), TIECache::ERROR_FILE_NOT_FOUND);
        QStringList Taken;
        for (const QString& P : ProfileFilesLeft())
            Taken.append(P.mid(Store.size()));
        EXPECT_EQ(Taken, C.Taken);
        // Empties the list for the next case.
        EXPECT_EQ(RemoveProfileFilesLeft(), QStringList());
    }
    QWebEngineProfile OffTheRecord;
    TIECache Memory(&OffTheRecord);
    Memory.AtExit = true;
    Memory.ClearAll();
    TUrlHistory MemoryHistory(&OffTheRecord);
    MemoryHistory.AtExit = true;
    MemoryHistory.ClearHistory();
    EXPECT_EQ(ProfileFilesLeft(), QStringList());
}
