#include "converter/PluginHost.h"

#include "RUV/RuvFileUtils.h"

#include <QDir>
#include <QFileInfo>
#include <QScopeGuard>

#include <dlfcn.h>
#include <sys/stat.h>

#include <cstdlib>
#include <cstring>
#include <exception>

const char* ConvertExportName(int Page)
{
    return Page == cpFromXBEL ? TRASKLET_EXPORT_CONVERT_FROM_XBEL : TRASKLET_EXPORT_CONVERT_TO_XBEL;
}

char16_t* GlobalAllocWideString(const QString& Text)
{
    if (Text.isEmpty())
        return nullptr;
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
    for (qsizetype I = 0; I < Text.size(); ++I) {
        const QChar C = Text[I];
        if (C == u'\r' || C == u'\n' || C == QChar(0x2028)) {
            if (C == u'\r' && I + 1 < Text.size() && Text[I + 1] == u'\n')
                ++I;
            Lines.append(Line);
            Line.clear();
        } else {
            Line.append(C);
        }
    }
    if (!Line.isEmpty())
        Lines.append(Line);
    return Lines;
}

QMap<QString, QString> ParseVersionInfo(const QString& Text)
{
    QMap<QString, QString> Values;
    for (const QString& Line : SplitInfoLines(Text)) {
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

TPluginLibrary::TPluginLibrary(const QString& FileName)
{
    if (!QFileInfo(FileName).isAbsolute()) {
        FError = QStringLiteral("not an absolute path");
        return;
    }
    const QByteArray Path = QFile::encodeName(FileName);
    struct stat St;
    if (::stat(Path.constData(), &St) != 0) {
        FError = QString::fromLocal8Bit(std::strerror(errno));
        return;
    }
    if (!S_ISREG(St.st_mode)) {
        FError = QStringLiteral("not a regular file");
        return;
    }
    // A library that another user may rewrite would run that user's code as ours.
    if (St.st_mode & (S_IWGRP | S_IWOTH)) {
        FRefused = true;
        FError = QStringLiteral("writable by group or others");
        return;
    }
    FHandle = ::dlopen(Path.constData(), RTLD_NOW | RTLD_LOCAL);
    if (!FHandle) {
        const char* E = ::dlerror();
        FError = E ? QString::fromLocal8Bit(E) : QStringLiteral("cannot be loaded");
    }
}

TPluginLibrary::~TPluginLibrary()
{
    if (FHandle)
        ::dlclose(FHandle);
}

void* TPluginLibrary::Symbol(const char* Name) const
{
    return FHandle ? ::dlsym(FHandle, Name) : nullptr;
}

QString TPluginLibrary::TakeString(char16_t* Text) const
{
    if (!Text)
        return QString();
    const auto Free = qScopeGuard([&] {
        if (auto FreeString = reinterpret_cast<TFreeStringFunc>(Symbol(TRASKLET_EXPORT_FREE_STRING)))
            FreeString(Text);
        else
            std::free(Text);
    });
    return QString::fromUtf16(Text);
}

namespace {

QImage PluginIcon(const TPluginLibrary& Lib)
{
    auto GetIcon = reinterpret_cast<TGetPluginIconFunc>(Lib.Symbol(TRASKLET_EXPORT_GET_PLUGIN_ICON));
    if (!GetIcon)
        return QImage();
    size_t Size = 0;
    const unsigned char* Bytes = GetIcon(&Size);
    // A picture larger than this is no list icon.
    if (!Bytes || Size == 0 || Size > 1024 * 1024)
        return QImage();
    QImage Icon;
    Icon.loadFromData(Bytes, int(Size));
    // Bytes belong to the library: the decoded image is a deep copy, so it survives unloading.
    return Icon;
}

void ReadPlugin(const QString& Path, TPluginScan& Scan, std::array<QString, 2>& LastSelected,
                bool WithIcons)
{
    TPluginLibrary Lib(Path);
    if (Lib.Refused())
        Scan.Refused.append(Path + QStringLiteral(": ") + Lib.Error());
    if (!Lib.Loaded())
        return;
    auto GetInfo = reinterpret_cast<TGetPluginInfoFunc>(Lib.Symbol(TRASKLET_EXPORT_GET_PLUGIN_INFO));
    if (!GetInfo)
        return;
    const QStringList Lines = SplitInfoLines(Lib.TakeString(GetInfo()));
    if (Lines.size() < 3)
        return;
    QMap<QString, QString> Version;
    if (auto GetVersion = reinterpret_cast<TGetPluginVersionInfoFunc>(
            Lib.Symbol(TRASKLET_EXPORT_GET_PLUGIN_VERSION_INFO)))
        Version = ParseVersionInfo(Lib.TakeString(GetVersion()));
    const QImage Icon = WithIcons ? PluginIcon(Lib) : QImage();
    for (int Page = 0; Page < 2; ++Page) {
        if (!Lib.Symbol(ConvertExportName(Page)))
            continue;
        TPluginInfo Info;
        Info.FileName = Path;
        Info.Title = PluginTitle(Version.value(QStringLiteral("ProductName")),
                                 Version.value(QStringLiteral("FileVersion")));
        Info.Author = Version.value(QStringLiteral("CompanyName"));
        Info.Description = Version.value(QStringLiteral("FileDescription"));
        Info.Icon = Icon;
        for (int I = 0; I < 3; ++I)
            Info.InfoLines[I] = Lines[I];
        Scan.Pages[Page].append(Info);
        if (!LastSelected[Page].isNull() && LastSelected[Page] == Info.Title && Scan.Selected[Page] < 0) {
            Scan.Selected[Page] = int(Scan.Pages[Page].size() - 1);
            LastSelected[Page].clear();
        }
    }
}

}  // namespace

TPluginScan LoadPlugins(const QString& Dir, std::array<QString, 2>& LastSelected, bool WithIcons)
{
    TPluginScan Scan;
    const QStringList Names = QDir(Dir).entryList({QStringLiteral("*" TRASKLET_PLUGIN_SUFFIX)},
                                                  QDir::Files | QDir::System, QDir::Unsorted);
    for (const QString& Name : Names) {
        try {
            ReadPlugin(Dir + Name, Scan, LastSelected, WithIcons);
        } catch (...) {
            // A plug-in that throws while it is inspected is left out like one that does not load.
        }
    }
    return Scan;
}

QString NormaliseOutput(const QString& OutputText, const QString& ProgramDir)
{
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
    if (!QFileInfo(Outcome.Output).isDir()) {
        Outcome.Kind = TConvertOutcome::BadOutput;
        Outcome.Message = Page == cpToXBEL
            ? QStringLiteral("有効な出力先ではありません")
            : QStringLiteral("フォルダ %1 が見つかりません").arg(Outcome.Output);
        return Outcome;
    }
    const QString Name = QFileInfo(FileName).fileName();
    TPluginLibrary Lib(FileName);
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
    try {
        Result = Lib.TakeString(Convert(Input, Output));
    } catch (const std::exception& E) {
        Outcome.Kind = TConvertOutcome::Failed;
        Outcome.Message = QStringLiteral("プラグイン %1 の変換でエラーが発生しました: %2")
                              .arg(Name, QString::fromUtf8(E.what()));
        return Outcome;
    } catch (...) {
        Outcome.Kind = TConvertOutcome::Failed;
        Outcome.Message = QStringLiteral("プラグイン %1 の変換でエラーが発生しました").arg(Name);
        return Outcome;
    }
    if (Result.isNull()) {
        Outcome.Kind = TConvertOutcome::NoResult;
        Outcome.Message = QStringLiteral("変換はおこなわれませんでした");
    } else {
        Outcome.Message = Result;
    }
    return Outcome;
}
