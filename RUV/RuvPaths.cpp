/*
 * Resolves Windows-style CSIDL folder numbers to the desktop's own folders through Qt and the
 * user's XDG settings, and converts between full paths and aliases such as $(TEMP). SpecialFolder
 * does the lookup; GetSpecialFolderPath hands its result out with a trailing slash, while
 * BuildAliasTable stores it without one. AliasToPath, PathToAliases and ExpandPathAlias work on
 * the table that AliasTable builds on first use. GLock guards that table and the user data path,
 * which stays empty until MakeUserDataPath has run.
 */
#include "RUV/RuvPaths.h"
#include "RUV/RuvFileUtils.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStandardPaths>
#include <mutex>
#include <optional>

namespace {

struct TAliasName {
    int CSIDL;
    const char* Alias;
};

// Aliases are upper case because AliasToPath folds its argument to upper case and then compares
// exactly. An entry whose number SpecialFolder cannot resolve is dropped when the table is built.
const TAliasName AliasNames[] = {
    {0x00, "$(DESKTOP)"}, {0x02, "$(PROGRAMS)"}, {0x05, "$(PERSONAL)"}, {0x06, "$(FAVORITES)"},
    {0x07, "$(STARTUP)"}, {0x08, "$(RECENT)"}, {0x09, "$(SENDTO)"}, {0x0B, "$(STARTMENU)"},
    {0x10, "$(DESKTOPDIRECTORY)"}, {0x13, "$(NETHOOD)"}, {0x14, "$(FONTS)"},
    {0x15, "$(TEMPLATES)"}, {0x16, "$(COMMON_STARTMENU)"}, {0x17, "$(COMMON_PROGRAMS)"},
    {0x18, "$(COMMON_STARTUP)"}, {0x19, "$(COMMON_DESKTOPDIRECTORY)"}, {0x1A, "$(APPDATA)"},
    {0x1B, "$(PRINTHOOD)"}, {0x1F, "$(COMMON_FAVORITES)"}, {0x20, "$(INTERNET_CACHE)"},
    {0x21, "$(COOKIES)"}, {0x22, "$(HISTORY)"}, {0x24, "$(WINDOWS)"}, {0x25, "$(SYSTEM)"},
    {0x26, "$(PROGRAM_FILES)"}, {0x27, "$(MYPICTURES)"}, {0x28, "$(PROFILE)"},
    {0x29, "$(SYSTEMX86)"}, {0x2A, "$(PROGRAM_FILESX86)"}, {0x2B, "$(PROGRAM_FILES_COMMON)"},
    {0x2C, "$(PROGRAM_FILES_COMMONX86)"}, {0x2D, "$(COMMON_TEMPLATES)"},
    {0x2E, "$(COMMON_DOCUMENTS)"}, {0x2F, "$(COMMON_ADMINTOOLS)"}, {0x30, "$(ADMINTOOLS)"},
};

std::mutex GLock;
// Empty means "not built yet": AliasTable fills it on demand.
std::optional<std::vector<TAliasAndPath>> GTable;
QString GUserDataPath;

// An empty path stays empty, so callers can still test for a missing folder.
QString WithSlash(const QString& P) { return P.isEmpty() ? P : IncludeTrailingBackslashW(P); }

QString Std(QStandardPaths::StandardLocation L) { return QStandardPaths::writableLocation(L); }

// A folder named in the user's XDG folder file (user-dirs.dirs), e.g. XDG_TEMPLATES_DIR.
QString XdgUserDir(const QString& Key)
{
    QFile F(Std(QStandardPaths::GenericConfigLocation) + QStringLiteral("/user-dirs.dirs"));
    if (!F.open(QIODevice::ReadOnly | QIODevice::Text))
        return QString();
    // Anchored at the line start, so a line commented out with # does not match.
    const QRegularExpression Re(QStringLiteral("^\\s*%1\\s*=\\s*\"(.*)\"\\s*$").arg(Key));
    while (!F.atEnd()) {
        const QString Line = QString::fromUtf8(F.readLine()).trimmed();
        const QRegularExpressionMatch M = Re.match(Line);
        if (!M.hasMatch())
            continue;
        // With "$HOME/Templates", mid(5) drops the five characters of $HOME and leaves
        // "/Templates" to follow the home path.
        QString V = M.captured(1);
        if (V.startsWith(QStringLiteral("$HOME")))
            V = QDir::homePath() + V.mid(5);
        // A folder set to the home folder itself means "not configured".
        if (QDir::cleanPath(V) == QDir::cleanPath(QDir::homePath()))
            return QString();
        return V;
    }
    return QString();
}

// A number without a case gives an empty string, which callers take as "no such folder". This runs
// under GLock while the alias table is built, so it must not call anything that locks GLock.
QString SpecialFolder(int CSIDL)
{
    switch (CSIDL) {
    case CSIDL_DESKTOP:
    case CSIDL_DESKTOPDIRECTORY: return Std(QStandardPaths::DesktopLocation);
    case CSIDL_PERSONAL: return Std(QStandardPaths::DocumentsLocation);
    case CSIDL_MYPICTURES: return Std(QStandardPaths::PicturesLocation);
    case CSIDL_PROFILE: return QDir::homePath();
    case CSIDL_FONTS: return Std(QStandardPaths::FontsLocation);
    case CSIDL_PROGRAMS: return Std(QStandardPaths::ApplicationsLocation);
    case CSIDL_STARTUP: return Std(QStandardPaths::GenericConfigLocation) + QStringLiteral("/autostart");
    case CSIDL_TEMPLATES: return XdgUserDir(QStringLiteral("XDG_TEMPLATES_DIR"));
    case CSIDL_APPDATA: return Std(QStandardPaths::GenericConfigLocation);
    case CSIDL_INTERNET_CACHE: return Std(QStandardPaths::GenericCacheLocation);
    case CSIDL_EXEPATH: return GetExePath();
    case CSIDL_TEMP: return GetTempDir();
    default: return QString();
    }
}

}  // namespace

QString GetExePath()
{
    static const QString Path = WithSlash(QFileInfo(ModuleFileName()).absolutePath());
    return Path;
}

// The result includes the dot: "a/b.tar.GZ" gives ".gz". The scan stops at either kind of
// separator, so the dot in "dir.d/file" is not taken and the result is empty.
QString ExtractFileExtLower(const QString& FileName)
{
    for (qsizetype I = FileName.size() - 1; I >= 0; --I) {
        const QChar C = FileName[I];
        if (C == u'/' || C == u'\\')
            break;
        if (C == u'.')
            return FileName.mid(I).toLower();
    }
    return QString();
}

QString GetSpecialFolderPath(int CSIDL)
{
    const QString P = SpecialFolder(CSIDL);
    return P.isEmpty() ? P : WithSlash(SlashPath(P));
}

QString GetLocalAppDataPath()
{
    return WithSlash(Std(QStandardPaths::GenericDataLocation));
}

// Only composes and remembers the path for GetUserDataPath; no folder is created here.
QString MakeUserDataPath(const QString& Vendor, const QString& Product)
{
    const QString P = GetLocalAppDataPath() + Vendor + u'/' + Product + u'/';
    std::lock_guard<std::mutex> Guard(GLock);
    GUserDataPath = P;
    return P;
}

QString GetUserDataPath()
{
    std::lock_guard<std::mutex> Guard(GLock);
    return GUserDataPath;
}

// There are no system or Windows folders here.
QString GetSystemDir() { return QString(); }
QString GetWindowsDir() { return QString(); }
QString GetTempDir() { return WithSlash(QDir::tempPath()); }

// The position is 1-based, so 0 can mean that no bad character was found: "a:b" gives 2. Both
// separators count as bad, so pass a bare name and not a path.
int InvalidFileNameCharPos(const QString& Name)
{
    static const QString Bad = QStringLiteral("\\/:,;*?\"<>|+");
    for (qsizetype I = 0; I < Name.size(); ++I)
        if (Bad.contains(Name[I]))
            return int(I + 1);
    return 0;
}

std::vector<TAliasAndPath> BuildAliasTable()
{
    std::vector<TAliasAndPath> T;
    auto Append = [&T](int CSIDL, const QString& Alias, const QString& Path) {
        // Stored without the trailing separator, so that the rest of a path, which begins with
        // one, can be appended directly.
        const QString P = ExcludeTrailingBackslashW(SlashPath(Path));
        if (!P.isEmpty())  // a folder without a path stays out of the table
            T.push_back({CSIDL, Alias, P});
    };
    for (const TAliasName& A : AliasNames)
        Append(A.CSIDL, QString::fromLatin1(A.Alias), SpecialFolder(A.CSIDL));
    Append(CSIDL_EXEPATH, QStringLiteral("$(EXEPATH)"), GetExePath());
    Append(CSIDL_TEMP, QStringLiteral("$(TEMP)"), GetTempDir());
    return T;
}

const std::vector<TAliasAndPath>& AliasTable()
{
    // std::mutex is not recursive and stays held during BuildAliasTable, so the build must not
    // come back here or call GetUserDataPath.
    std::lock_guard<std::mutex> Guard(GLock);
    if (!GTable)
        GTable = BuildAliasTable();
    return *GTable;
}

// An empty Table does not leave the program without aliases: it discards the current one, and the
// next AliasTable call builds the default again.
void SetAliasTable(std::vector<TAliasAndPath> Table)
{
    std::lock_guard<std::mutex> Guard(GLock);
    if (Table.empty())
        GTable.reset();
    else
        GTable = std::move(Table);
}

QString AliasToPath(const QString& Alias)
{
    const QString A = Alias.toUpper();
    for (const TAliasAndPath& E : AliasTable())
        if (E.Alias == A)
            return E.Path;
    return QString();
}

// Adds one entry per alias whose folder begins the path, so one path can give several forms, for
// example when $(DESKTOP) and $(DESKTOPDIRECTORY) share a folder.
bool PathToAliases(const QString& Path, TWideStringList& List)
{
    const QString P = SlashPath(Path);
    for (const TAliasAndPath& E : AliasTable())
        if (!E.Path.isEmpty() && P.startsWith(E.Path, Qt::CaseInsensitive))
            List.Add(E.Alias + P.mid(E.Path.size()));
    return List.Count() > 0;
}

QString ExpandPathAlias(const QString& Text)
{
    const QString S = Text.trimmed();
    if (S.size() > 3 && S.startsWith(QStringLiteral("$("))) {
        const qsizetype Close = S.indexOf(u')');
        if (Close >= 2) {
            // For "$(TEMP)/x", Close is 6: left(7) is the alias and mid(7) is "/x", giving
            // "/tmp/x" when the alias stands for "/tmp". An unknown alias falls through, and the
            // trimmed text is returned as it is.
            const QString Path = AliasToPath(S.left(Close + 1));
            if (!Path.isEmpty())
                return ExcludeTrailingBackslashW(SlashPath(Path + S.mid(Close + 1)));
        }
    }
    return S;
}
