#include "browser/pages/IECache.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QWebEngineCookieStore>

#include <array>

namespace {

QStringList& FilesLeft()
{
    static QStringList Files;
    return Files;
}

void RememberProfileFile(bool AtExit, const QWebEngineProfile& Profile, const QString& Path)
{
    if (!AtExit || Profile.isOffTheRecord() || Path.isEmpty() || FilesLeft().contains(Path))
        return;
    FilesLeft().append(Path);
}

// The engine's own cache clear stalls the profile's later loads, so the cache starts anew
// instead: a memory cache is replaced by an empty one, a disk cache moves to the other of two
// folders, and the folder it leaves is removed at once. The second folder goes at the end of the
// program (the next start uses the first one).
void StartFreshCache(QWebEngineProfile& Profile)
{
    if (Profile.httpCacheType() != QWebEngineProfile::DiskHttpCache || Profile.isOffTheRecord()) {
        const QWebEngineProfile::HttpCacheType Type = Profile.httpCacheType();
        Profile.setHttpCacheType(QWebEngineProfile::NoCache);
        Profile.setHttpCacheType(Type);
        return;
    }
    const QString Old = QDir::cleanPath(Profile.cachePath());
    const QString First = QDir::cleanPath(Profile.persistentStoragePath() + QStringLiteral("/Cache"));
    const QString Second = First + QStringLiteral("-2");
    const QString Fresh = Old == First ? Second : First;
    QDir(Fresh).removeRecursively();
    Profile.setCachePath(Fresh);
    QDir(Old).removeRecursively();
    if (Fresh == Second)
        RememberProfileFile(true, Profile, Second);
}

}  // namespace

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
        RememberProfileFile(AtExit, *FProfile, FProfile->persistentStoragePath() + QStringLiteral("/Cookies"));
        RememberProfileFile(AtExit, *FProfile, FProfile->persistentStoragePath() + QStringLiteral("/Cookies-journal"));
    }
    if (Visited) {
        TUrlHistory History(FProfile);
        History.AtExit = AtExit;
        History.ClearHistory();
    }
    if (Files) {
        if (AtExit)
            RememberProfileFile(AtExit, *FProfile, FProfile->cachePath());
        else
            StartFreshCache(*FProfile);
    }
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
    if (!FProfile)
        return;
    FProfile->clearAllVisitedLinks();
    RememberProfileFile(AtExit, *FProfile, FProfile->persistentStoragePath() + QStringLiteral("/Visited Links"));
}

const QStringList& ProfileFilesLeft()
{
    return FilesLeft();
}

QStringList RemoveProfileFilesLeft()
{
    QStringList Failed;
    for (const QString& Path : std::as_const(FilesLeft())) {
        const QFileInfo Info(Path);
        if (Info.isDir() ? !QDir(Path).removeRecursively() : (Info.exists() && !QFile::remove(Path)))
            Failed.append(Path);
    }
    // What could not go yet (the engine may still be writing into a folder as its profile
    // ends) stays on the list for a later call.
    FilesLeft() = Failed;
    return Failed;
}
