#pragma once
// Folder chains, file and volume tests, and the version record of executable files.
// Paths are wide strings; both "\" and "/" are accepted on input, "/" is written.

#include "platform/SysUtils.h"
#include <QString>
#include <cstdint>

// File attribute bits of a find record (the values the system stores).
enum : uint32_t {
    FILE_ATTRIBUTE_READONLY = 0x01,
    FILE_ATTRIBUTE_HIDDEN = 0x02,
    FILE_ATTRIBUTE_DIRECTORY = 0x10,
    FILE_ATTRIBUTE_NORMAL = 0x80,
};

// What a file search answers about the first match.
struct TFindData {
    uint32_t dwFileAttributes = 0;
    int64_t FileSize = 0;
    TDateTime LastWriteTime = 0;  // local time
    QString cFileName;            // name without folder
};

// Flags of the fixed version information.
enum : uint32_t {
    VS_FF_DEBUG = 0x01,
    VS_FF_PRERELEASE = 0x02,
    VS_FF_PATCHED = 0x04,
    VS_FF_PRIVATEBUILD = 0x08,
    VS_FF_INFOINFERRED = 0x10,
    VS_FF_SPECIALBUILD = 0x20,
};

// The fixed (language-neutral) block of a version resource.
struct TFixedFileInfo {
    uint32_t dwSignature = 0xFEEF04BD;
    uint32_t dwStrucVersion = 0x00010000;
    uint32_t dwFileVersionMS = 0;
    uint32_t dwFileVersionLS = 0;
    uint32_t dwProductVersionMS = 0;
    uint32_t dwProductVersionLS = 0;
    uint32_t dwFileFlagsMask = 0;
    uint32_t dwFileFlags = 0;
    uint32_t dwFileOS = 0;
    uint32_t dwFileType = 0;
    uint32_t dwFileSubtype = 0;
    uint32_t dwFileDateMS = 0;
    uint32_t dwFileDateLS = 0;
};
static_assert(sizeof(TFixedFileInfo) == 52);

struct TFileVersionInfo {
    QString TypeName;
    QString CompanyName;
    QString FileDescription;
    QString FileVersion;
    QString InternalName;
    QString LegalCopyright;
    QString LegalTrademarks;
    QString OriginalFilename;
    QString ProductName;
    QString ProductVersion;
    QString Comments;
    QString SpecialBuild;
    QString PrivateBuild;
    QString FileTypeText;
    QString URL;
    QString Mail;
    QString VersionURL;
    bool Debug = false;
    bool PreRelease = false;
    bool SpecialBuildFlag = false;
    bool PrivateBuildFlag = false;
    bool Patched = false;
    bool InfoInferred = false;
};

// Creates every missing folder of Path; false at the first one that cannot be created.
bool ForceDirectoriesW(const QString& Path);

// First match of Path (which may end in a wildcard name such as "*.txt").
bool FindFileData(const QString& Path, TFindData& Data);
bool GetFileFindData(const QString& Path, TFindData& Data);
// Found, and its owner may not write to it (the file attribute, not a test of access).
bool IsReadOnlyFile(const QString& Path);
bool IsDirectoryData(const TFindData& Data);
bool VolumeExists(const QString& Root);

// The path with every "\" turned into "/": how stored paths are read here.
QString SlashPath(const QString& Path);

// Adds "/" to a non-empty path that ends in neither "/" nor "\"; removes one trailing separator.
QString IncludeTrailingBackslashW(const QString& Path);
QString ExcludeTrailingBackslashW(const QString& Path);

// Module 0 is the running program.
QString ModuleFileName(quintptr Module = 0);

// The file kind text of a fixed version block.
QString FileTypeText(uint32_t FileType, uint32_t FileSubtype);
// Fills the record from the fixed block and version strings.
void FillVersionFlags(TFileVersionInfo& Info, const TFixedFileInfo& Fixed);

// The running program carries no version resource; its values are compiled in and registered
// here by the program start (product and company names, version numbers).
struct TModuleVersion {
    TFileVersionInfo Info;
    TFixedFileInfo Fixed;
};
void RegisterModuleVersion(const TModuleVersion& Version);

void GetFileVersionInfoRec(const QString& FileName, TFileVersionInfo& Info);
bool GetFixedFileInfo(const QString& FileName, TFixedFileInfo& Fixed);
