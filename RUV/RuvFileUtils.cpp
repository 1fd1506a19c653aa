/*
 * Answers questions about paths, folders, files and the running program's version record. Paths
 * pass through SlashPath before they reach the file system. Version queries first decide by file
 * identity whether a name means the running program, then use the registered record or build one
 * from the application object. That record is guarded by one mutex; register it before the first
 * query, or that query gets the fallback values.
 */
#include "RUV/RuvFileUtils.h"

#include "platform/Classes.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QStorageInfo>
#include <QVersionNumber>
#include <mutex>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace {

bool IsSep(QChar C) { return C == u'/' || C == u'\\'; }

std::mutex GModuleVersionLock;
std::optional<TModuleVersion> GModuleVersion;

TDateTime ToDateTime(const QDateTime& T)
{
    static const QDateTime Base(QDate(1899, 12, 30), QTime(0, 0));
    const QDateTime L = T.toLocalTime();
    const QDateTime LocalNaive(L.date(), L.time());
    // Dividing by 86400000, the milliseconds of a day, gives days with the time as a fraction: six
    // hours add 0.25.
    return double(Base.msecsTo(LocalNaive)) / 86400000.0;
}

bool SameFile(const QString& A, const QString& B)
{
    // Compares device and inode, and stat follows symbolic links, so two spellings or links of one
    // file match. If either path cannot be read, the answer is false.
    struct stat SA{}, SB{};
    if (::stat(QFile::encodeName(A).constData(), &SA) != 0 ||
        ::stat(QFile::encodeName(B).constData(), &SB) != 0)
        return false;
    return SA.st_dev == SB.st_dev && SA.st_ino == SB.st_ino;
}

// Puts Hi in the upper 16 bits and Lo in the lower: 1 and 2 give 0x00010002. Lo is masked so that
// a larger value cannot spill into Hi.
uint32_t PackVersion(uint32_t Hi, uint32_t Lo) { return (Hi << 16) | (Lo & 0xFFFF); }

TModuleVersion OwnVersion()
{
    {
        // The lock covers the copy only; the fallback below is not stored, so a later registration
        // still takes effect.
        std::lock_guard<std::mutex> Guard(GModuleVersionLock);
        if (GModuleVersion)
            return *GModuleVersion;
    }
    // Nothing registered: answer what the application object knows about itself.
    TModuleVersion V;
    V.Info.CompanyName = QCoreApplication::organizationName();
    V.Info.ProductName = QCoreApplication::applicationName();
    V.Info.InternalName = QCoreApplication::applicationName();
    V.Info.OriginalFilename = QFileInfo(ModuleFileName()).fileName();
    V.Info.FileVersion = QCoreApplication::applicationVersion();
    V.Info.ProductVersion = QCoreApplication::applicationVersion();
    // Version "1.2.3" packs into 0x00010002 and 0x00030000, since segmentAt gives 0 for a missing
    // segment.
    const QVersionNumber N = QVersionNumber::fromString(V.Info.FileVersion);
    V.Fixed.dwFileVersionMS = PackVersion(N.segmentAt(0), N.segmentAt(1));
    V.Fixed.dwFileVersionLS = PackVersion(N.segmentAt(2), N.segmentAt(3));
    V.Fixed.dwProductVersionMS = V.Fixed.dwFileVersionMS;
    V.Fixed.dwProductVersionLS = V.Fixed.dwFileVersionLS;
    // 0x3F covers all six VS_FF_ bits, while dwFileFlags stays 0, so each flag reads false.
    V.Fixed.dwFileFlagsMask = 0x3F;
    V.Fixed.dwFileType = 1;
    return V;
}

bool IsOwnModule(const QString& FileName)
{
    return !FileName.isEmpty() && SameFile(SlashPath(FileName), ModuleFileName());
}

}  // namespace

QString SlashPath(const QString& Path)
{
    QString S = Path;
    S.replace(u'\\', u'/');
    return S;
}

bool ForceDirectoriesW(const QString& Path)
{
    const QString P = SlashPath(Path);
    const QStringList Pieces = P.split(u'/', Qt::SkipEmptyParts);
    // An absolute path keeps its root, which the split would otherwise lose.
    QString Prefix = P.startsWith(u'/') ? QStringLiteral("/") : QString();
    // Grows the path one piece at a time: "/a/b" tests "/a/", then "/a/b/". An empty path has no
    // pieces and succeeds; folders made before a failure stay.
    for (const QString& Piece : Pieces) {
        Prefix += Piece + u'/';
        const QFileInfo FI(Prefix);
        if (FI.isDir())
            continue;
        // Another process may have made the folder meanwhile; only a missing folder fails.
        if (!QDir().mkdir(Prefix) && !QFileInfo(Prefix).isDir())
            return false;
    }
    return true;
}

bool FindFileData(const QString& Path, TFindData& Data)
{
    const QString P = SlashPath(ExcludeTrailingBackslashW(Path));
    if (P.isEmpty())
        return false;
    const int Slash = int(P.lastIndexOf(u'/'));
    const QString Name = P.mid(Slash + 1);
    QFileInfo Found;
    // Wildcards count in the last piece only; with several matches the first in name order is
    // taken.
    if (Name.contains(u'*') || Name.contains(u'?')) {
        const QString Folder = Slash < 0 ? QStringLiteral(".") : (Slash == 0 ? QStringLiteral("/") : P.left(Slash));
        QDir Dir(Folder);
        const QFileInfoList L = Dir.entryInfoList(QStringList{Name},
                                                  QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                                                  QDir::Name);
        if (L.isEmpty())
            return false;
        Found = L.first();
    } else {
        Found = QFileInfo(P);
        if (!Found.exists())
            return false;
    }
    // Reset only after a match, so a failed search leaves the caller's record unchanged.
    Data = TFindData();
    if (Found.isDir())
        Data.dwFileAttributes |= FILE_ATTRIBUTE_DIRECTORY;
    // The read-only attribute is the owner's missing write bit, whoever asks (root may write
    // to any file, yet a file without that bit is still read-only).
    if (!(Found.permissions() & QFileDevice::WriteOwner))
        Data.dwFileAttributes |= FILE_ATTRIBUTE_READONLY;
    if (Found.isHidden())
        Data.dwFileAttributes |= FILE_ATTRIBUTE_HIDDEN;
    if (Data.dwFileAttributes == 0)
        Data.dwFileAttributes = FILE_ATTRIBUTE_NORMAL;
    Data.FileSize = Found.isDir() ? 0 : Found.size();
    Data.LastWriteTime = ToDateTime(Found.lastModified());
    Data.cFileName = Found.fileName().isEmpty() ? P : Found.fileName();
    return true;
}

bool GetFileFindData(const QString& Path, TFindData& Data) { return FindFileData(Path, Data); }

bool IsReadOnlyFile(const QString& Path)
{
    TFindData D;
    // A missing file answers false, the same as a writable one.
    return FindFileData(Path, D) && (D.dwFileAttributes & FILE_ATTRIBUTE_READONLY);
}

bool IsDirectoryData(const TFindData& Data) { return Data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY; }

bool VolumeExists(const QString& Root)
{
    const QString P = SlashPath(Root);
    if (P.isEmpty() || !QFileInfo::exists(P))
        return false;
    const QStorageInfo S(P);
    return S.isValid() && S.isReady();
}

QString IncludeTrailingBackslashW(const QString& Path)
{
    if (Path.isEmpty() || IsSep(Path.back()))
        return Path;
    return Path + u'/';
}

QString ExcludeTrailingBackslashW(const QString& Path)
{
    // Only one separator goes: "a//" gives "a/", and "/" gives an empty text, which FindFileData
    // answers with false.
    if (!Path.isEmpty() && IsSep(Path.back()))
        return Path.left(Path.size() - 1);
    return Path;
}

QString ModuleFileName(quintptr Module)
{
    if (Module != 0)
        return QString();
    // Resolved once, on the first call, then reused. The application's own path stands in when the
    // link yields nothing.
    static const QString Exe = [] {
        const QString Link = QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget();
        return Link.isEmpty() ? QCoreApplication::applicationFilePath() : Link;
    }();
    return Exe;
}

QString FileTypeText(uint32_t FileType, uint32_t FileSubtype)
{
    static const char* const Drivers[] = {
        "Unknown Driver", "Printer Driver", "Keyboard Driver", "Language Driver",
        "Display Driver", "Mouse Driver", "Network Driver", "System Driver",
        "InstallableDriver", "Sound Driver", "Communications Driver"};
    static const char* const Fonts[] = {"Unknown Font", "Raster Font", "Vector Font", "Truetype Font"};
    switch (FileType) {
    case 0: return QStringLiteral("Unknown");
    case 1: return QStringLiteral("Application");
    case 2: return QStringLiteral("DLL");
    // The bound is the last index of the eleven names; a larger subtype gives an empty text.
    case 3: return FileSubtype <= 10 ? QString::fromLatin1(Drivers[FileSubtype]) : QString();
    case 4: return FileSubtype <= 3 ? QString::fromLatin1(Fonts[FileSubtype]) : QString();
    case 5:
        // Eight hexadecimal digits, padded with zeros: subtype 171 gives "000000AB".
        return QStringLiteral("Virtual Defice Identifier = ") +
               QStringLiteral("%1").arg(FileSubtype, 8, 16, QLatin1Char('0')).toUpper();
    case 7: return QStringLiteral("Static-link Library");
    default: return QString();
    }
}

void FillVersionFlags(TFileVersionInfo& Info, const TFixedFileInfo& Fixed)
{
    // A flag counts only if the mask also declares it: mask 0x01 with flags 0x03 leaves just
    // VS_FF_DEBUG.
    const uint32_t F = Fixed.dwFileFlagsMask & Fixed.dwFileFlags;
    Info.FileTypeText = FileTypeText(Fixed.dwFileType, Fixed.dwFileSubtype);
    Info.Debug = F & VS_FF_DEBUG;
    Info.PreRelease = F & VS_FF_PRERELEASE;
    Info.SpecialBuildFlag = F & VS_FF_SPECIALBUILD;
    Info.PrivateBuildFlag = F & VS_FF_PRIVATEBUILD;
    Info.Patched = F & VS_FF_PATCHED;
    Info.InfoInferred = F & VS_FF_INFOINFERRED;
}

void RegisterModuleVersion(const TModuleVersion& Version)
{
    // The same lock guards the copy in OwnVersion, so a reader gets the old record or the new one,
    // not a mixture.
    std::lock_guard<std::mutex> Guard(GModuleVersionLock);
    GModuleVersion = Version;
}

void GetFileVersionInfoRec(const QString& FileName, TFileVersionInfo& Info)
{
    // Cleared first, so a missing file leaves an empty record, not the caller's old values.
    Info = TFileVersionInfo();
    const QString P = SlashPath(FileName);
    if (P.isEmpty() || !QFileInfo::exists(P))
        return;
    const QString TypeName = QMimeDatabase().mimeTypeForFile(P).comment();
    // Only the running program has version values; other files answer their type name.
    if (IsOwnModule(P)) {
        const TModuleVersion V = OwnVersion();
        Info = V.Info;
        FillVersionFlags(Info, V.Fixed);
    }
    // Set last, because the assignment from V.Info replaces the whole record, including TypeName.
    Info.TypeName = TypeName;
}

bool GetFixedFileInfo(const QString& FileName, TFixedFileInfo& Fixed)
{
    // Any other file answers false, and Fixed keeps its old content.
    if (!IsOwnModule(FileName))
        return false;
    Fixed = OwnVersion().Fixed;
    return true;
}
