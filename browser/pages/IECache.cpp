#include "browser/pages/IECache.h"

#include <QWebEngineCookieStore>
#include <QWebEngineProfile>

#include <array>

uint32_t CacheFilterValue(TIECacheFilters Filters)
{
    static constexpr std::array<uint32_t, 9> Flags = {0x1, 0x2, 0x4, 0x100000, 0x200000, 0x10, 0x20, 0x10000, 0x20000};
    uint32_t V = 0;
    for (size_t I = 0; I < Flags.size(); ++I)
        if (Filters & (1u << I))
            V |= Flags[I];
    return V;
}

TIECache::TIECache(QWebEngineProfile* Profile) : FProfile(Profile), FFilterValue(CacheFilterValue(FFilters)) {}

void TIECache::SetFilterOptions(TIECacheFilters Value)
{
    FFilters = Value;
    FFilterValue = CacheFilterValue(Value);
}

int32_t TIECache::DeleteEntry(const QString&)
{
    return FProfile ? ERROR_FILE_NOT_FOUND : 0;
}

void TIECache::ClearAll()
{
    if (!FProfile)
        return;
    const bool Cookies = (SearchPattern == spAll || SearchPattern == spCookies) &&
                         (FFilters & CacheFilterBit(TIECacheFilter::COOKIE_ENTRY));
    const bool Visited = (SearchPattern == spAll || SearchPattern == spHistory) &&
                         (FFilters & CacheFilterBit(TIECacheFilter::URLHISTORY_ENTRY));
    const bool Files = (SearchPattern == spAll || SearchPattern == spUrl) &&
                       (FFilters & (CacheFilterBit(TIECacheFilter::NORMAL_ENTRY) | CacheFilterBit(TIECacheFilter::STICKY_ENTRY) |
                                    CacheFilterBit(TIECacheFilter::STABLE_ENTRY)));
    if (Cookies) {
        FProfile->cookieStore()->deleteAllCookies();
        FProfile->cookieStore()->deleteSessionCookies();
    }
    if (Visited)
        FProfile->clearAllVisitedLinks();
    if (Files)
        FProfile->clearHttpCache();
}

int32_t TIECache::FindFirst(int64_t)
{
    return FProfile ? ERROR_NO_MORE_ITEMS : 2;
}

int32_t TIECache::FindNext()
{
    return FProfile ? ERROR_NO_MORE_ITEMS : 2;
}

void TUrlHistory::ClearHistory()
{
    if (FProfile)
        FProfile->clearAllVisitedLinks();
}
