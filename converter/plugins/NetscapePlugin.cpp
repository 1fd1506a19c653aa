// The exports of the shipped conversion plug-in netscape.bcp (converter/PluginAbi.h): browser
// bookmark HTML to XBEL and back, one output file per input file, named after it.
//
// The plug-in's build defines TRASKLET_NETSCAPE_PLUGIN; in the converter library, which takes
// every source of its folder, this file compiles to nothing.
#ifdef TRASKLET_NETSCAPE_PLUGIN

#include "converter/PluginAbi.h"
#include "converter/plugins/NetscapeBookmarks.h"
#include "platform/WholeFileWriter.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>

#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <map>
#include <memory>

#define NETSCAPE_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

using namespace Trasklet::Netscape;

// Whether the conversion of this load failed, and what it warns of; asked through
// ConvertFailed and ConvertWarnings right after it.
bool PluginFailed = false;
QStringList PluginWarnings;

char16_t* AllocText(const QString& S)
{
    auto* P = static_cast<char16_t*>(std::calloc(size_t(S.size()) + 1, sizeof(char16_t)));
    if (P)
        std::memcpy(P, S.utf16(), size_t(S.size()) * sizeof(char16_t));
    return P;
}

char16_t* Failure(const QString& Message)
{
    PluginFailed = true;
    return AllocText(Message);
}

QStringList InputFiles(const char16_t* Input)
{
    QStringList Files;
    if (!Input)
        return Files;
    for (const QString& Line : QString::fromUtf16(Input).split(QRegularExpression(QStringLiteral("[\r\n]"))))
        if (!Line.trimmed().isEmpty())
            Files << Line;
    return Files;
}

bool ReadInputFile(const QString& Path, QByteArray& Bytes, QString& Error)
{
    const QString Name = QStringLiteral("入力ファイル ") + Path;
    const QFileInfo Info(Path);
    if (!Info.exists()) {
        Error = Name + QStringLiteral(" が見つかりません");
        return false;
    }
    if (Info.isDir()) {
        Error = Name + QStringLiteral(" はフォルダです");
        return false;
    }
    if (Info.size() > MaxFileSize) {
        Error = Name + QStringLiteral(" は大きすぎます (%1 MiB まで)").arg(MaxFileSize / 1024 / 1024);
        return false;
    }
    QFile F(Path);
    if (!F.open(QIODevice::ReadOnly)) {
        Error = Name + QStringLiteral(" を開けません: ") + F.errorString();
        return false;
    }
    Bytes = F.readAll();
    if (F.error() != QFileDevice::NoError) {
        Error = Name + QStringLiteral(" を読めません: ") + F.errorString();
        return false;
    }
    return true;
}

// Outputs written so far: each into a temporary file beside its target, which replaces the
// target only once every output of the conversion has been written (or none does).
struct TOutputFile {
    QString Input;
    std::unique_ptr<TWholeFileWriter> File;
};

QString WriteErrorText(const TWholeFileWriter& File)
{
    return QStringLiteral("出力ファイル %1 を書けません: %2").arg(File.FileName(), File.ErrorString());
}

// Every byte is checked written (a write that the disk took only in part fails the output).
bool WriteOutput(TOutputFile& O, const TBookmarkFile& Tree, bool ToXBEL, QString& Error)
{
    const bool Ok = O.File->Open() && (ToXBEL ? WriteXBEL(Tree, O.File.get()) : O.File->WriteAll(WriteNetscapeHTML(Tree)))
                    && !O.File->Failed();
    if (!Ok)
        Error = O.File->Failed() ? WriteErrorText(*O.File)
                                 : QStringLiteral("出力ファイル %1 を書けません").arg(O.File->FileName());
    return Ok;
}

// The files of the inputs, each looked up once: by its absolute path (a file that does not
// exist is named by it alone) and by its device and inode, which a link, a hard link or a folder
// mounted twice share. A target is then checked against all of them in constant time.
class TInputFiles {
public:
    explicit TInputFiles(const QStringList& Inputs)
    {
        for (const QString& Path : Inputs) {
            // The first input that names a file is the one a message names.
            if (const QString Key = QFileInfo(Path).absoluteFilePath(); !FPaths.contains(Key))
                FPaths.insert(Key, Path);
            struct stat S;
            if (::stat(QFile::encodeName(Path).constData(), &S) == 0)
                FNodes.emplace(std::pair{S.st_dev, S.st_ino}, Path);
        }
    }
    // The input that Target names, or an empty text.
    QString Named(const QString& Target) const
    {
        if (const auto It = FPaths.constFind(QFileInfo(Target).absoluteFilePath()); It != FPaths.cend())
            return *It;
        struct stat S;
        if (::stat(QFile::encodeName(Target).constData(), &S) != 0)
            return QString();
        const auto It = FNodes.find(std::pair{S.st_dev, S.st_ino});
        return It != FNodes.end() ? It->second : QString();
    }

private:
    QHash<QString, QString> FPaths;
    std::map<std::pair<dev_t, ino_t>, QString> FNodes;
};

char16_t* Convert(const char16_t* Input, const char16_t* Output, bool ToXBEL)
{
    PluginFailed = false;
    PluginWarnings.clear();
    const QStringList Inputs = InputFiles(Input);
    if (Inputs.isEmpty())
        return nullptr;  // nothing to convert
    if (!Output || !*Output)
        return Failure(QStringLiteral("出力先のフォルダがありません"));
    const QString Folder = QString::fromUtf16(Output);
    if (!QFileInfo(Folder).isDir())
        return Failure(QStringLiteral("出力先のフォルダ %1 が見つかりません").arg(Folder));

    std::vector<TOutputFile> Outputs;
    // The target of each output written so far, and the input it came from.
    QHash<QString, QString> Targets;
    const TInputFiles InputNames(Inputs);
    TItemCounts Total;
    for (const QString& Path : Inputs) {
        QByteArray Bytes;
        QString Error;
        if (!ReadInputFile(Path, Bytes, Error))
            return Failure(Error);
        TBookmarkFile File;
        QString Warning;
        if (!(ToXBEL ? ReadNetscapeHTML(Bytes, File, Error, Warning) : ReadXBEL(Bytes, File, Error)))
            return Failure(QStringLiteral("入力ファイル %1 は変換できません: %2").arg(Path, Error));
        Bytes = QByteArray();  // the tree holds what the file said
        const TItemCounts C = CountItems(File.Root);
        if (!Warning.isEmpty())
            PluginWarnings << QStringLiteral("入力ファイル %1: %2。読めたのはブックマーク %3 件、フォルダ %4 個、区切り線 %5 本です")
                                  .arg(Path, Warning)
                                  .arg(C.Bookmarks)
                                  .arg(C.Folders)
                                  .arg(C.Separators);
        Total.Bookmarks += C.Bookmarks;
        Total.Folders += C.Folders;
        Total.Separators += C.Separators;

        const QString Target = QDir::cleanPath(Folder + u'/' + QFileInfo(Path).completeBaseName()
                                               + (ToXBEL ? QStringLiteral(".xml") : QStringLiteral(".html")));
        if (const QString Other = InputNames.Named(Target); !Other.isEmpty())
            return Failure(QStringLiteral("出力ファイル %1 は入力ファイル %2 と同じです: 別の出力先を選んでください")
                               .arg(Target, Other));
        if (const auto It = Targets.constFind(Target); It != Targets.cend())
            return Failure(QStringLiteral("入力ファイル %1 と %2 はどちらも %3 になります: 別々に変換してください")
                               .arg(*It, Path, Target));
        Targets.insert(Target, Path);
        Outputs.push_back({Path, std::make_unique<TWholeFileWriter>(Target)});
        if (!WriteOutput(Outputs.back(), File, ToXBEL, Error))
            return Failure(Error);
    }
    for (TOutputFile& O : Outputs)
        if (!O.File->Commit())
            return Failure(WriteErrorText(*O.File));
    QString Message = QStringLiteral("%1 個のファイルを変換しました (ブックマーク %2 件、フォルダ %3 個、区切り線 %4 本)")
                          .arg(Outputs.size())
                          .arg(Total.Bookmarks)
                          .arg(Total.Folders)
                          .arg(Total.Separators);
    for (const TOutputFile& O : Outputs)
        Message += u'\n' + O.File->FileName();
    return AllocText(Message);
}

// No exception leaves the plug-in: one becomes a failed conversion.
char16_t* GuardedConvert(const char16_t* Input, const char16_t* Output, bool ToXBEL)
{
    try {
        return Convert(Input, Output, ToXBEL);
    } catch (const std::exception& E) {
        return Failure(QStringLiteral("変換できませんでした: ") + QString::fromLocal8Bit(E.what()));
    } catch (...) {
        return Failure(QStringLiteral("変換できませんでした"));
    }
}

}  // namespace

NETSCAPE_EXPORT char16_t* GetPluginInfo()
{
    return AllocText(QStringLiteral("HTML\r\n.html .htm\r\n.xml .xbel"));
}

NETSCAPE_EXPORT char16_t* GetPluginVersionInfo()
{
    return AllocText(QStringLiteral("ProductName=Netscape Bookmarks\r\nFileVersion=1.0.0.0\r\nCompanyName=Quendrel\r\n"
                                    "FileDescription=ブラウザのブックマーク HTML と XBEL の相互変換\r\n"));
}

NETSCAPE_EXPORT void FreeString(char16_t* Text)
{
    std::free(Text);
}

NETSCAPE_EXPORT int ConvertFailed()
{
    return PluginFailed;
}

NETSCAPE_EXPORT char16_t* ConvertWarnings()
{
    return PluginWarnings.isEmpty() ? nullptr : AllocText(PluginWarnings.join(u'\n'));
}

NETSCAPE_EXPORT char16_t* ConvertToXBEL(const char16_t* Input, const char16_t* Output)
{
    return GuardedConvert(Input, Output, true);
}

NETSCAPE_EXPORT char16_t* ConvertFromXBEL(const char16_t* Input, const char16_t* Output)
{
    return GuardedConvert(Input, Output, false);
}

#endif
