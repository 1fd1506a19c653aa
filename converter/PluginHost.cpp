/*
 * Finds the plug-in files of a folder, decides which may be loaded, and runs a conversion through
 * one of them. LoadPlugins sends each matching file through OpenPluginFile, gets its texts from
 * AskPluginReader and lets AddPluginEntries turn the answer into list entries. ConvertWithPlugin
 * settles the output folder first, then loads the library through TPluginLibrary and calls the
 * export of the page. OpenPluginFile runs in the scan and again in each TPluginLibrary
 * constructor, so a load does not rest on an earlier verdict. A text from a plug-in has to pass
 * through TakeString while its TPluginLibrary lives, because the function that frees it may lie in
 * that library.
 */
#include "converter/PluginHost.h"

#include "converter/PluginReader.h"

#include "RUV/RuvFileUtils.h"

#include <QDir>
#include <QFileInfo>
#include <QScopeGuard>

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <exception>

namespace Trasklet {

const char* ConvertExportName(int Page)
{
    return Page == cpFromXBEL ? TRASKLET_EXPORT_CONVERT_FROM_XBEL : TRASKLET_EXPORT_CONVERT_TO_XBEL;
}

char16_t* GlobalAllocWideString(const QString& Text)
{
    if (Text.isEmpty())
        return nullptr;
    // calloc supplies the terminating zero: "ab" takes 6 bytes, the copy below fills 4 and the
    // last 2 stay zero.
    auto* Block = static_cast<char16_t*>(std::calloc(1, 2 * size_t(Text.size()) + 2));
    if (!Block)
        throw std::bad_alloc();
    std::memcpy(Block, Text.utf16(), 2 * size_t(Text.size()));
    return Block;
}

QStringList SplitInfoLines(const QString& Text)
{
    QStringList Lines;
    QString Line;
    // "a", CR LF, LF, "b" gives the lines "a", "" and "b": empty lines between breaks are kept, so
    // line numbers stay meaningful to the callers.
    for (qsizetype I = 0; I < Text.size(); ++I) {
        const QChar C = Text[I];
        if (C == u'\r' || C == u'\n' || C == QChar(0x2028)) {
            // Steps over the LF of a CR LF pair, which would otherwise count as a second break and
            // add an empty line.
            if (C == u'\r' && I + 1 < Text.size() && Text[I + 1] == u'\n')
                ++I;
            Lines.append(Line);
            Line.clear();
        } else {
            Line.append(C);
        }
    }
    // Only a last line without a break is still pending here; a text that ends in a break adds no
    // empty line.
    if (!Line.isEmpty())
        Lines.append(Line);
    return Lines;
}

QMap<QString, QString> ParseVersionInfo(const QString& Text)
{
    QMap<QString, QString> Values;
    for (const QString& Line : SplitInfoLines(Text)) {
        // Only the first "=" divides the line: "A=b=c" gives the key "A" and the value "b=c". The
        // value keeps its blanks, unlike the key.
        const qsizetype Eq = Line.indexOf(u'=');
        if (Eq < 0)
            continue;
        const QString Key = Line.left(Eq).trimmed();
        if (!Key.isEmpty() && !Values.contains(Key))
            Values.insert(Key, Line.mid(Eq + 1));
    }
    return Values;
}

QString PluginTitle(const QString& ProductName, const QString& FileVersion)
{
    return ProductName + QStringLiteral("  v") + FileVersion.chopped(qMin<qsizetype>(2, FileVersion.size()));
}

namespace {

QString ErrnoText(int Error) { return QString::fromLocal8Bit(std::strerror(Error)); }

// Why a file or folder of plug-ins may not be trusted; empty when it may.
QString OwnerProblem(const struct stat& St, const QString& What)
{
    if (St.st_uid != ::geteuid() && St.st_uid != 0)
        return What + QStringLiteral(" is not owned by this user or root");
    if (St.st_mode & (S_IWGRP | S_IWOTH))
        return What + QStringLiteral(" is writable by group or others");
    return QString();
}

// Checks the folder Path (followed as the system resolves it).
QString FolderProblem(const QByteArray& Path)
{
    struct stat St;
    if (::stat(Path.constData(), &St) != 0)
        return QStringLiteral("its folder: ") + ErrnoText(errno);
    if (!S_ISDIR(St.st_mode))
        return QStringLiteral("its folder is not a folder");
    return OwnerProblem(St, QStringLiteral("its folder"));
}

QByteArray CanonicalPath(const QByteArray& Path)
{
    // With a null buffer realpath allocates the result itself, so it is released with free() after
    // the copy. An empty result means that the path could not be resolved.
    char* Real = ::realpath(Path.constData(), nullptr);
    if (!Real)
        return QByteArray();
    QByteArray Out(Real);
    std::free(Real);
    return Out;
}

QByteArray ParentOf(const QByteArray& Path)
{
    const qsizetype Slash = Path.lastIndexOf('/');
    // "/p/x.bcp" gives "/p". For "/x.bcp" the slash is at 0 and the root itself is returned, not
    // an empty path.
    return Slash <= 0 ? QByteArrayLiteral("/") : Path.left(Slash);
}

}  // namespace

TPluginFileCheck OpenPluginFile(const QString& FileName)
{
    TPluginFileCheck Check;
    // Changes Check as well as returning it; the owner check of the opened file below relies on
    // that change alone and ignores the returned copy.
    const auto Refuse = [&](const QString& Why) {
        Check.Refused = true;
        Check.Error = Why;
        return Check;
    };
    if (!QFileInfo(FileName).isAbsolute()) {
        Check.Error = QStringLiteral("not an absolute path");
        return Check;
    }
    const QByteArray Path = QFile::encodeName(FileName);
    struct stat Link;
    // lstat describes the link itself, which is what lets the code below tell a link from a
    // regular file.
    if (::lstat(Path.constData(), &Link) != 0) {
        Check.Error = ErrnoText(errno);
        return Check;
    }
    const QByteArray Folder = ParentOf(Path);
    // Whoever may write the folder may replace the file in it.
    if (const QString Problem = FolderProblem(Folder); !Problem.isEmpty())
        return Refuse(Problem);
    QByteArray Target = Path;
    if (S_ISLNK(Link.st_mode)) {
        const QByteArray CanonicalFolder = CanonicalPath(Folder);
        // Folder and target are both made canonical, so that the prefix test compares real
        // locations and neither ".." nor a linked folder distorts it.
        Target = CanonicalPath(Path);
        if (Target.isEmpty() || CanonicalFolder.isEmpty()) {
            Check.Error = QStringLiteral("a link to nothing");
            return Check;
        }
        // The closing slash makes the prefix end at a folder name: without it "/plug" would also
        // match "/plugins/x.bcp". The root already ends in one.
        const QByteArray Inside = CanonicalFolder == "/" ? CanonicalFolder : CanonicalFolder + '/';
        if (!Target.startsWith(Inside))
            return Refuse(QStringLiteral("a link to a file outside the plugin folder"));
        // Every folder between the plugin folder and the target is checked as the folder is.
        for (QByteArray Dir = ParentOf(Target); Dir.size() > CanonicalFolder.size(); Dir = ParentOf(Dir))
            if (const QString Problem = FolderProblem(Dir); !Problem.isEmpty())
                return Refuse(Problem);
    } else if (!S_ISREG(Link.st_mode)) {
        Check.Error = QStringLiteral("not a regular file");
        return Check;
    }
    // O_NOFOLLOW: a link put in the file's place since the checks above is not followed.
    const int Fd = ::open(Target.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (Fd < 0) {
        Check.Error = ErrnoText(errno);
        return Check;
    }
    // The checks are made again on the descriptor, because fstat describes the file that was
    // really opened, whatever the path names by now. For a link this is also the first look at the
    // target's type and owner. O_NONBLOCK kept a FIFO from stalling the open, so it is turned down
    // here.
    struct stat St;
    QString Problem;
    if (::fstat(Fd, &St) != 0)
        Check.Error = ErrnoText(errno);
    else if (!S_ISREG(St.st_mode))
        Check.Error = QStringLiteral("not a regular file");
    // A library that another user may rewrite would run that user's code as ours.
    else if (Problem = OwnerProblem(St, QStringLiteral("the file")); !Problem.isEmpty())
        Refuse(Problem);
    // Covers all three failures above; Check.Fd is still -1, so the caller has nothing to close.
    if (!Check.Error.isEmpty()) {
        ::close(Fd);
        return Check;
    }
    Check.Fd = Fd;
    Check.LoadPath = QFile::decodeName(Target);
    return Check;
}

TPluginLibrary::TPluginLibrary(const QString& FileName)
{
    const TPluginFileCheck Check = OpenPluginFile(FileName);
    FRefused = Check.Refused;
    FError = Check.Error;
    if (Check.Fd < 0)
        return;
    // The descriptor stays open until the constructor ends. While it is open the system cannot
    // give the file's inode number to another file, which the comparison below depends on.
    const auto Close = qScopeGuard([&] { ::close(Check.Fd); });
    // The library is loaded by its own path (the loader tells libraries apart by their names),
    // and must then still be the file that was checked.
    const QByteArray LoadPath = QFile::encodeName(Check.LoadPath);
    // RTLD_NOW makes an unresolved function fail here and not in the middle of a conversion;
    // RTLD_LOCAL keeps the plug-in's symbols from serving libraries loaded later.
    FHandle = ::dlopen(LoadPath.constData(), RTLD_NOW | RTLD_LOCAL);
    if (!FHandle) {
        // dlerror clears the message as it returns it, so it is called once and its result kept.
        const char* E = ::dlerror();
        FError = E ? QString::fromLocal8Bit(E) : QStringLiteral("cannot be loaded");
        return;
    }
    // Device and inode together identify a file. If the path now leads to another one, the library
    // is unloaded and FHandle reset, so Symbol finds nothing and the destructor does not close it
    // twice.
    struct stat Checked, Loaded;
    if (::fstat(Check.Fd, &Checked) != 0 || ::stat(LoadPath.constData(), &Loaded) != 0
        || Checked.st_dev != Loaded.st_dev || Checked.st_ino != Loaded.st_ino) {
        ::dlclose(FHandle);
        FHandle = nullptr;
        FRefused = true;
        FError = QStringLiteral("the file was replaced while it was loaded");
    }
}

TPluginLibrary::~TPluginLibrary()
{
    if (FHandle)
        ::dlclose(FHandle);
}

void* TPluginLibrary::Symbol(const char* Name) const
{
    // The test for null matters: on Linux a null handle is RTLD_DEFAULT, and dlsym would search
    // the program's own symbols.
    return FHandle ? ::dlsym(FHandle, Name) : nullptr;
}

QString TPluginLibrary::TakeString(char16_t* Text) const
{
    if (!Text)
        return QString();
    // The guard runs after the return value has been built, so the text is copied before it is
    // freed.
    const auto Free = qScopeGuard([&] {
        if (auto FreeString = reinterpret_cast<TFreeStringFunc>(Symbol(TRASKLET_EXPORT_FREE_STRING)))
            FreeString(Text);
        else
            std::free(Text);
    });
    return QString::fromUtf16(Text);
}

void AddPluginEntries(const QString& Path, const TPluginAnswer& Answer, TPluginScan& Scan,
                      std::array<QString, 2>& LastSelected)
{
    if (!Answer.Listed)
        return;
    const QStringList Lines = SplitInfoLines(Answer.Info);
    // Guarantees the three lines that are copied by index below.
    if (Lines.size() < 3)
        return;
    const QMap<QString, QString> Version = ParseVersionInfo(Answer.Version);
    for (int Page = 0; Page < 2; ++Page) {
        // Bit 0 stands for page 0 and bit 1 for page 1: a value of 3 gives an entry on both pages,
        // 2 only on page 1.
        if (!(Answer.Exports & (1u << Page)))
            continue;
        TPluginInfo Info;
        Info.FileName = Path;
        Info.Title = PluginTitle(Version.value(QStringLiteral("ProductName")),
                                 Version.value(QStringLiteral("FileVersion")));
        Info.Author = Version.value(QStringLiteral("CompanyName"));
        Info.Description = Version.value(QStringLiteral("FileDescription"));
        Info.Icon = Answer.Icon;
        for (int I = 0; I < 3; ++I)
            Info.InfoLines[I] = Lines[I];
        Scan.Pages[Page].append(Info);
        // The clear below makes the stored title null, so a later plug-in with the same title does
        // not take over the selection. A title that matches nothing stays in LastSelected for the
        // caller.
        if (!LastSelected[Page].isNull() && LastSelected[Page] == Info.Title && Scan.Selected[Page] < 0) {
            Scan.Selected[Page] = int(Scan.Pages[Page].size() - 1);
            LastSelected[Page].clear();
        }
    }
}

TPluginScan LoadPlugins(const QString& Dir, std::array<QString, 2>& LastSelected, bool WithIcons)
{
    TPluginScan Scan;
    // QDir::System also lists links whose target is gone; OpenPluginFile then turns them away.
    // Unsorted leaves the entries in the order the folder yields them.
    const QStringList Names = QDir(Dir).entryList({QStringLiteral("*" TRASKLET_PLUGIN_SUFFIX)},
                                                  QDir::Files | QDir::System, QDir::Unsorted);
    for (const QString& Name : Names) {
        // No separator is added, so Dir has to end in "/".
        const QString Path = Dir + Name;
        // Checked here as well, so a refused file never reaches a reader.
        const TPluginFileCheck Check = OpenPluginFile(Path);
        if (Check.Fd >= 0)
            ::close(Check.Fd);
        if (Check.Refused)
            Scan.Refused.append(Path + QStringLiteral(": ") + Check.Error);
        // A file that is missing or not regular is passed over without a line in Refused or
        // Failed.
        if (Check.Fd < 0)
            continue;
        QString Error;
        const std::optional<TPluginAnswer> Answer = AskPluginReader(Path, WithIcons, Error);
        if (!Answer) {
            Scan.Failed.append(Path + QStringLiteral(": ") + Error);
            continue;
        }
        AddPluginEntries(Path, *Answer, Scan, LastSelected);
    }
    return Scan;
}

QString NormaliseOutput(const QString& OutputText, const QString& ProgramDir)
{
    // "  /out dir " becomes "/out dir/": blanks inside the name stay. A text of blanks only ends
    // with B equal to E and gives ProgramDir, which is returned unchanged.
    qsizetype B = 0, E = OutputText.size();
    while (B < E && OutputText[B].unicode() <= 0x20)
        ++B;
    while (E > B && OutputText[E - 1].unicode() <= 0x20)
        --E;
    QString Output = OutputText.mid(B, E - B);
    if (Output.isEmpty())
        return ProgramDir;
    if (!Output.endsWith(u'/'))
        Output += u'/';
    return Output;
}

TConvertOutcome ConvertWithPlugin(int Page, const QString& FileName, const QString& InputText,
                                  const QString& OutputText, const QString& ProgramDir)
{
    TConvertOutcome Outcome;
    Outcome.Output = NormaliseOutput(OutputText, ProgramDir);
    ForceDirectoriesW(Outcome.Output);
    // The folder's existence decides, not the result of the creation call, so a folder that was
    // already there passes. A bad folder ends the conversion before any plug-in code is loaded.
    if (!QFileInfo(Outcome.Output).isDir()) {
        Outcome.Kind = TConvertOutcome::BadOutput;
        Outcome.Message = Page == cpToXBEL
            ? QStringLiteral("有効な出力先ではありません")
            : QStringLiteral("フォルダ %1 が見つかりません").arg(Outcome.Output);
        return Outcome;
    }
    const QString Name = QFileInfo(FileName).fileName();
    TPluginLibrary Lib(FileName);
    // Null both when the library did not load and when it lacks this page's export; only the first
    // case leaves an error text to append below.
    auto Convert = reinterpret_cast<TConvertFunc>(Lib.Symbol(ConvertExportName(Page)));
    if (!Convert) {
        Outcome.Kind = TConvertOutcome::NotLoaded;
        Outcome.Message = QStringLiteral("プラグイン %1 を読み込めません").arg(Name);
        if (!Lib.Error().isEmpty())
            Outcome.Message += QStringLiteral(" (%1)").arg(Lib.Error());
        return Outcome;
    }
    char16_t* Input = GlobalAllocWideString(InputText);
    char16_t* Output = GlobalAllocWideString(Outcome.Output);
    const auto Free = qScopeGuard([&] {
        std::free(Input);
        std::free(Output);
    });
    QString Result;
    bool ReportedFailure = false;
    try {
        Result = Lib.TakeString(Convert(Input, Output));
        auto Failed = reinterpret_cast<TConvertFailedFunc>(Lib.Symbol(TRASKLET_EXPORT_CONVERT_FAILED));
        // Asked only after a text came back, and before the warnings, which are fetched only when
        // no failure was reported.
        ReportedFailure = !Result.isNull() && Failed && Failed() != 0;
        auto Warnings = reinterpret_cast<TConvertWarningsFunc>(Lib.Symbol(TRASKLET_EXPORT_CONVERT_WARNINGS));
        if (!Result.isNull() && !ReportedFailure && Warnings)
            for (const QString& W : SplitInfoLines(Lib.TakeString(Warnings())))
                if (!W.isEmpty())
                    Outcome.Warnings << W;
    } catch (const std::exception& E) {
        Outcome.Kind = TConvertOutcome::Failed;
        // The message is copied while Lib is still loaded, as the exception's class may have its
        // code in the plug-in.
        Outcome.Message = QStringLiteral("プラグイン %1 の変換でエラーが発生しました: %2")
                              .arg(Name, QString::fromUtf8(E.what()));
        return Outcome;
    } catch (...) {
        Outcome.Kind = TConvertOutcome::Failed;
        Outcome.Message = QStringLiteral("プラグイン %1 の変換でエラーが発生しました").arg(Name);
        return Outcome;
    }
    // A reported failure comes with a text, so it is told apart before the null test. The last
    // branch sets only the message because Kind starts as Done.
    if (ReportedFailure) {
        Outcome.Kind = TConvertOutcome::Failed;
        Outcome.Message = QStringLiteral("プラグイン %1 の変換でエラーが発生しました: %2").arg(Name, Result);
    } else if (Result.isNull()) {
        Outcome.Kind = TConvertOutcome::NoResult;
        Outcome.Message = QStringLiteral("変換はおこなわれませんでした");
    } else {
        Outcome.Message = Result;
    }
    return Outcome;
}

}  // namespace Trasklet
