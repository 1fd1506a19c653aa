#pragma once
// The program's own folder, the per-user data path, the system folders and the table of path
// aliases such as $(DESKTOP) or $(EXEPATH) that tool settings and the launcher expand.

#include "platform/WideStrings.h"
#include <QString>
#include <vector>

// Folder codes of the alias table (the values the system stores).
enum : int {
    CSIDL_DESKTOP = 0x00, CSIDL_PROGRAMS = 0x02, CSIDL_PERSONAL = 0x05, CSIDL_FAVORITES = 0x06,
    CSIDL_STARTUP = 0x07, CSIDL_RECENT = 0x08, CSIDL_SENDTO = 0x09, CSIDL_STARTMENU = 0x0B,
    CSIDL_DESKTOPDIRECTORY = 0x10, CSIDL_NETHOOD = 0x13, CSIDL_FONTS = 0x14, CSIDL_TEMPLATES = 0x15,
    CSIDL_COMMON_STARTMENU = 0x16, CSIDL_COMMON_PROGRAMS = 0x17, CSIDL_COMMON_STARTUP = 0x18,
    CSIDL_COMMON_DESKTOPDIRECTORY = 0x19, CSIDL_APPDATA = 0x1A, CSIDL_PRINTHOOD = 0x1B,
    CSIDL_COMMON_FAVORITES = 0x1F, CSIDL_INTERNET_CACHE = 0x20, CSIDL_COOKIES = 0x21,
    CSIDL_HISTORY = 0x22, CSIDL_WINDOWS = 0x24, CSIDL_SYSTEM = 0x25, CSIDL_PROGRAM_FILES = 0x26,
    CSIDL_MYPICTURES = 0x27, CSIDL_PROFILE = 0x28, CSIDL_SYSTEMX86 = 0x29,
    CSIDL_PROGRAM_FILESX86 = 0x2A, CSIDL_PROGRAM_FILES_COMMON = 0x2B,
    CSIDL_PROGRAM_FILES_COMMONX86 = 0x2C, CSIDL_COMMON_TEMPLATES = 0x2D,
    CSIDL_COMMON_DOCUMENTS = 0x2E, CSIDL_COMMON_ADMINTOOLS = 0x2F, CSIDL_ADMINTOOLS = 0x30,
    CSIDL_EXEPATH = 0x8000, CSIDL_TEMP = 0x8001,
};

struct TAliasAndPath {
    int CSIDL = 0;
    QString Alias;
    QString Path;  // without trailing separator
};

// The program's folder with trailing "/".
QString GetExePath();
// The extension with its dot, lower-cased ("" when the name has none).
QString ExtractFileExtLower(const QString& FileName);
// The folder of a CSIDL code with trailing "/", empty when it has no folder here.
QString GetSpecialFolderPath(int CSIDL);
// The user's local data folder with trailing "/".
QString GetLocalAppDataPath();
// GetLocalAppDataPath + Vendor/Product/; remembered for GetUserDataPath.
QString MakeUserDataPath(const QString& Vendor, const QString& Product);
QString GetUserDataPath();
QString GetSystemDir();
QString GetTempDir();
QString GetWindowsDir();

// 1-based position of the first character not allowed in a file name, 0 when none.
int InvalidFileNameCharPos(const QString& Name);

// The alias table, built on first use from the folders above.
const std::vector<TAliasAndPath>& AliasTable();
// Replaces the table (for callers that know their folders); an empty vector rebuilds it.
void SetAliasTable(std::vector<TAliasAndPath> Table);
// Builds a fresh table from the current folders.
std::vector<TAliasAndPath> BuildAliasTable();

QString AliasToPath(const QString& Alias);
// Adds every alias form of Path to List (not cleared first); true when List is not empty.
bool PathToAliases(const QString& Path, TWideStringList& List);
QString ExpandPathAlias(const QString& Text);
