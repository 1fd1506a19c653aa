#include "browser/pages/IECache.h"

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
}
