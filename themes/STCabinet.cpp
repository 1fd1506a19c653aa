/*
 * Packs files into a cabinet and unpacks one through libgcab, reporting failures as ESTCabinet
 * exceptions with numbered codes. The writer gathers entries in the current folder of an open
 * cabinet: Open, then AddFile or AddFiles, then FlushCabinet or Close(true), which builds the
 * cabinet in memory before writing it out. The reader loads a cabinet, turns stored names into
 * relative paths, settles the destinations, and has libgcab extract the chosen entries before
 * dates and read-only marks are restored. GLib errors are mapped to a cabinet code plus an errno,
 * from which the English and Japanese messages are built.
 */
#include "themes/STCabinet.h"

#include "platform/CodePage.h"
#include "platform/WholeFileWriter.h"
#include "themes/ThemeProcessors.h"

#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>

#include <libgcab.h>

#include <cerrno>
#include <cstring>
#include <map>
#include <vector>

// ---------------------------------------------------------------------------------------------
// Errors

QString CabinetErrorText(int Code, bool FromWriter)
{
    // The position in the table is the code, so the order must match the fci constants:
    // fciCreateCabinet is 6 and picks the seventh text.
    static const char* const FCI[] = {"No error",
                                      "Failure opening file to be stored in cabinet",
                                      "Failure reading file to be stored in cabinet",
                                      "Out of memory in FCI",
                                      "Could not create a temporary file",
                                      "Unknown compression type",
                                      "Could not create cabinet file",
                                      "Client requested abort",
                                      "Failure compressing data"};
    // Indexed the same way by the fdi constants; fdiTargetFile is 8 and picks "Failure writing to
    // target file".
    static const char* const FDI[] = {"No error",
                                      "Cabinet not found",
                                      "Cabinet file does not have the correct format",
                                      "Cabinet file has an unknown version number",
                                      "Cabinet file is corrupt",
                                      "Could not allocate enough memory",
                                      "Unknown compression type in a cabinet folder",
                                      "Failure decompressing data from a cabinet file",
                                      "Failure writing to target file",
                                      "Cabinets in a set do not have the same RESERVE sizes",
                                      "Cabinet returned on fdintNEXT_CABINET is incorrect",
                                      "FDI aborted"};
    // A code outside the table, such as -1 or 9, gets the general text instead of reading past the
    // array.
    if (FromWriter)
        return Code >= 0 && Code < int(std::size(FCI)) ? QString::fromLatin1(FCI[Code]) : QStringLiteral("FCI error");
    return Code >= 0 && Code < int(std::size(FDI)) ? QString::fromLatin1(FDI[Code]) : QStringLiteral("FDI error");
}

namespace {

// Works as CabinetErrorText does, with tables that must keep the same order and length. The texts
// are not Latin-1, so they are decoded as UTF-8.
QString JapaneseErrorText(int Code, bool FromWriter)
{
    static const char* const FCI[] = {"エラーはありません",
                                      "キャビネットに入れるファイルを開けません",
                                      "キャビネットに入れるファイルを読めません",
                                      "メモリが足りません",
                                      "一時ファイルを作れません",
                                      "未知の圧縮形式です",
                                      "キャビネットファイルを作れません",
                                      "中止されました",
                                      "データを圧縮できません"};
    static const char* const FDI[] = {"エラーはありません",
                                      "キャビネットファイルが見つかりません",
                                      "キャビネットファイルの形式ではありません",
                                      "キャビネットファイルのバージョンが未知です",
                                      "キャビネットファイルが壊れています",
                                      "メモリが足りません",
                                      "キャビネットの中に未知の圧縮形式があります",
                                      "キャビネットファイルのデータを展開できません",
                                      "展開先のファイルに書き込めません",
                                      "キャビネットセットの予約領域の大きさが揃っていません",
                                      "次のキャビネットが正しくありません",
                                      "展開が中止されました"};
    if (FromWriter)
        return Code >= 0 && Code < int(std::size(FCI)) ? QString::fromUtf8(FCI[Code]) : QStringLiteral("キャビネットを作成できません");
    return Code >= 0 && Code < int(std::size(FDI)) ? QString::fromUtf8(FDI[Code]) : QStringLiteral("キャビネットを展開できません");
}

QString Hex4(int N)
{
    // Four digits are the minimum, not a limit: 8 gives [0x0008], while -1 becomes unsigned and
    // gives [0xFFFFFFFF]. toUpper applies to the digits alone, so the "x" stays small.
    return QStringLiteral("[0x") + QStringLiteral("%1").arg(uint32_t(N), 4, 16, QLatin1Char('0')).toUpper() + u']';
}

QString CabinetMessage(int Code, int SystemError, bool HasError, bool FromWriter, const QString& SystemText)
{
    if (!HasError)
        return FromWriter ? QStringLiteral("FCI error") : QStringLiteral("FDI error");
    // Code 8 with system error 13 gives "Failure writing to target file [0x0008].", a line break,
    // then the system's text and "[0x000D].". Without a system error the message ends after the
    // first bracket, with no full stop.
    QString Msg = CabinetErrorText(Code, FromWriter) + u' ' + Hex4(Code);
    if (SystemError != 0)
        Msg += u'.' + CRLF + SystemText + u' ' + Hex4(SystemError) + u'.';
    return Msg;
}

[[noreturn]] void Raise(int Code, bool FromWriter, int SystemError = 0)
{
    // The system text is fetched here, at the time of the throw, and only for a nonzero error, so
    // that a plain cabinet error carries an empty text.
    throw ESTCabinet(Code, SystemError, true, FromWriter,
                     SystemError != 0 ? QString::fromLocal8Bit(std::strerror(SystemError)) : QString());
}

// The errno behind a GIO error, where there is one.
int ErrnoOf(const GError* E)
{
    // Zero means "no system error" to the callers, and CabinetMessage then leaves out the second
    // line. The numbers of other error domains mean something else and must not be read as GIO
    // codes.
    if (E == nullptr || E->domain != G_IO_ERROR)
        return 0;
    switch (E->code) {
    case G_IO_ERROR_NOT_FOUND: return ENOENT;
    case G_IO_ERROR_PERMISSION_DENIED: return EACCES;
    case G_IO_ERROR_NO_SPACE: return ENOSPC;
    case G_IO_ERROR_IS_DIRECTORY: return EISDIR;
    case G_IO_ERROR_NOT_DIRECTORY: return ENOTDIR;
    default: return 0;
    }
}

// The FDI code of a failed load or extract.
int ReaderCode(const GError* E, bool Loading)
{
    // A failure that left no error object still needs a code, and is reported as a corrupt
    // cabinet.
    if (E == nullptr)
        return fdiCorruptCabinet;
    if (E->domain == GCAB_ERROR) {
        switch (E->code) {
        // The same library error means different things by phase: a bad format while loading says
        // the file is no cabinet, while one met during extraction says a loaded cabinet is
        // damaged.
        case GCAB_ERROR_FORMAT: return Loading ? fdiNotACabinet : fdiCorruptCabinet;
        case GCAB_ERROR_NOT_SUPPORTED: return fdiBadCompression;
        case GCAB_ERROR_INVALID_DATA: return fdiCorruptCabinet;
        default: return Loading ? fdiCorruptCabinet : fdiDecompressFail;
        }
    }
    // While loading, the file being accessed is the cabinet itself; while extracting, a file error
    // is put down to the destination. GIO errors that ErrnoOf cannot map fall through to the
    // corrupt code.
    if (E->domain == G_IO_ERROR && ErrnoOf(E) != 0)
        return Loading ? fdiCabinetNotFound : fdiTargetFile;
    return fdiCorruptCabinet;
}

// Frees the GLib error on every way out of a scope, including the exceptions thrown by Raise. E
// must start as null, because GLib expects an empty slot to report into.
struct TGError {
    GError* E = nullptr;
    ~TGError() { g_clear_error(&E); }
};

// Takes over one reference that the caller already holds and drops it at the end of the scope; it
// adds none of its own. Copying is disabled because two holders would drop the same reference
// twice.
template <class T>
struct TGObject {
    T* P = nullptr;
    explicit TGObject(T* Ptr = nullptr) : P(Ptr) {}
    ~TGObject() { if (P) g_object_unref(P); }
    TGObject(const TGObject&) = delete;
    TGObject& operator=(const TGObject&) = delete;
};

// Returns a new reference that the caller must release, which is why the results go straight into
// a TGObject.
GFile* FileOf(const QString& Path)
{
    return g_file_new_for_path(QFile::encodeName(Path).constData());
}

bool IsAscii(const QString& S)
{
    for (QChar C : S)
        if (C.unicode() >= 0x80)
            return false;
    return true;
}

// The name of a file inside a cabinet, decoded by its attributes.
QString DecodedName(GCabFile* File)
{
    // A null name is read as empty. List then shows an empty entry, while Extract refuses the
    // cabinet.
    const char* Raw = gcab_file_get_name(File);
    const QByteArray Bytes(Raw ? Raw : "");
    if ((gcab_file_get_attributes(File) & GCAB_FILE_ATTRIBUTE_NAME_IS_UTF) != 0)
        return QString::fromUtf8(Bytes);
    return AnsiToWide(Bytes);
}

} // namespace

// The base class is built before the members, so the message is made from the parameters and not
// from the fields.
ESTCabinet::ESTCabinet(int AErrorCode, int ASystemError, bool AHasError, bool AFromWriter, const QString& ASystemText)
    : Exception(CabinetMessage(AErrorCode, ASystemError, AHasError, AFromWriter, ASystemText)),
      ErrorCode(AErrorCode), SystemError(ASystemError), HasError(AHasError), FromWriter(AFromWriter),
      SystemText(ASystemText)
{
}

QString CabinetUserMessage(const ESTCabinet& E)
{
    // -1 lies outside both tables, so this picks the general text for the writer or the reader.
    if (!E.HasError)
        return JapaneseErrorText(-1, E.FromWriter);
    QString Msg = JapaneseErrorText(E.ErrorCode, E.FromWriter) + u' ' + Hex4(E.ErrorCode);
    if (E.SystemError != 0)
        Msg += QStringLiteral("。") + CRLF + E.SystemText + u' ' + Hex4(E.SystemError);
    return Msg;
}

QString CabinetNameToPath(const QString& Name)
{
    // Separators are unified before the check, so that "\" and "/" are judged alike: "img\a.png"
    // is tested and returned as "img/a.png". A NUL is refused because it would cut the path short
    // once it is passed on as a C string.
    QString N = Name;
    N.replace(u'\\', u'/');
    if (!IsPlainThemeName(N) || N.contains(QChar(0)))
        return QString();
    return QDir::cleanPath(N);
}

// ---------------------------------------------------------------------------------------------
// Writer

struct TSTCabWriter::TState {
    GCabFolder* Folder = nullptr;  // the folder files are added to; owned by the cabinet
};

TSTCabWriter::TSTCabWriter() : FState(std::make_unique<TState>()) {}

TSTCabWriter::~TSTCabWriter()
{
    // Nothing is flushed here: unwritten entries are dropped, and the destructor does not run into
    // the exceptions that FlushCabinet can throw.
    Close(false);
}

// Gives the code for the compression asked for, even though NewFolder makes an MSZIP folder for
// cctLzx. Level 21 gives 21 * 256 + 3 = 5379.
int TSTCabWriter::CompressionCode() const
{
    switch (CompressionType) {
    case cctNone: return 0;
    case cctMsZip: return 1;
    default: return CompressionLzxLevel * 256 + 3;
    }
}

// Adds an empty folder to the open cabinet and makes it the current one. FCabinet must be set
// before the call. In a cabinet, compression belongs to the folder and not to the single file.
void TSTCabWriter::NewFolder()
{
    // libgcab cannot write LZX: such files go into an MSZIP folder.
    const int Comp = CompressionType == cctNone ? GCAB_COMPRESSION_NONE : GCAB_COMPRESSION_MSZIP;
    GCabFolder* Folder = gcab_folder_new(Comp);
    TGError Err;
    if (!gcab_cabinet_add_folder(static_cast<GCabCabinet*>(FCabinet), Folder, &Err.E)) {
        // The cabinet did not take the folder, so our reference is the last one and has to be
        // dropped before the throw.
        g_object_unref(Folder);
        Raise(fciCreateCabinet, true);
    }
    g_object_unref(Folder);  // the cabinet holds it
    // This pointer holds no reference of its own; it stays valid only as long as the cabinet does.
    FState->Folder = Folder;
    // The count restarts with each folder, since FolderFileCountThreshold limits files per folder
    // and not per cabinet.
    FFolderFileCount = 0;
}

void TSTCabWriter::Open(const QString& FileName)
{
    // An earlier cabinet is discarded first, so if a step below fails before a new one is made,
    // IsOpen stays false.
    Close(false);
    // Made absolute now, so that a later change of the working directory does not move the file
    // written by FlushCabinet.
    FFileName = QFileInfo(FileName).absoluteFilePath();
    const QFileInfo Info(FFileName);
    // mkpath reports only success or failure, so EACCES is supplied as the system error.
    if (!QDir().mkpath(Info.absolutePath()))
        Raise(fciCreateCabinet, true, EACCES);
    if (Info.exists() && !QFile::remove(FFileName))
        Raise(fciCreateCabinet, true, EACCES);
    FCabinet = gcab_cabinet_new();
    FFileCount = 0;
    NewFolder();
}

// Adds one entry to the current folder. The skip question comes first, so a skipped file neither
// starts a folder nor changes the counts.
void TSTCabWriter::AddFile(const QString& SourceFile, const QString& NameInCabinet, bool Execute)
{
    if (FCabinet == nullptr)
        throw EInvalidOperation(QStringLiteral("TSTCabWriter.AddFile: no cabinet is open"));
    if (OnBeforeFileAdd) {
        bool Skip = false;
        OnBeforeFileAdd(this, SourceFile, Skip);
        if (Skip)
            return;
    }
    // Checked before adding: with a threshold of 2, the third file finds a count of 2 and goes
    // into a new folder.
    if (FolderFileCountThreshold != 0 && uint32_t(FFolderFileCount) >= FolderFileCountThreshold)
        FlushFolder();
    // Names are stored relative and with "\" as separator: "//img/a.png" becomes "img\a.png".
    QString Name = NameInCabinet;
    while (Name.startsWith(u'\\') || Name.startsWith(u'/'))
        Name.remove(0, 1);
    Name.replace(u'/', u'\\');
    const QFileInfo Source(SourceFile);
    // A folder is refused here just like a missing file.
    if (!Source.isFile())
        Raise(fciOpenSource, true, ENOENT);

    TGObject<GFile> Path(FileOf(Source.absoluteFilePath()));
    // The entry refers to the source file; libgcab reads its contents when the cabinet is written,
    // so the source has to stay in place until FlushCabinet.
    GCabFile* File = gcab_file_new_with_file(Name.toUtf8().constData(), Path.P);
    TGError Err;
    if (!gcab_folder_add_file(FState->Folder, File, FALSE, nullptr, &Err.E)) {
        g_object_unref(File);
        Raise(fciReadSource, true, ErrnoOf(Err.E));
    }
    // Attributes and date are set after the entry has joined the folder, so that these values are
    // the ones that stand.
    guint32 Attrs = GCAB_FILE_ATTRIBUTE_ARCH;
    if (!(Source.permissions() & QFile::WriteOwner))  // the mode bits: root may write anything
        Attrs |= GCAB_FILE_ATTRIBUTE_RDONLY;
    if (Execute)
        Attrs |= GCAB_FILE_ATTRIBUTE_EXEC;
    // Without this mark DecodedName would read the UTF-8 bytes in the ANSI code page. ASCII names
    // read the same either way and need no mark.
    if (!IsAscii(Name))
        Attrs |= GCAB_FILE_ATTRIBUTE_NAME_IS_UTF;
    gcab_file_set_attributes(File, Attrs);
    // Cabinet dates carry no time zone, so local time is stored. A time GLib cannot represent
    // yields null, and the date is then left alone.
    if (GDateTime* When = g_date_time_new_from_unix_local(Source.lastModified().toSecsSinceEpoch())) {
        gcab_file_set_date_time(File, When);
        g_date_time_unref(When);
    }
    g_object_unref(File);  // the folder holds it
    ++FFileCount;
    ++FFolderFileCount;
    // The entry is already added and counted when this is called. An abort raises an exception but
    // does not close the cabinet; that remains for the caller to do.
    if (OnFilePlaced) {
        bool Abort = false;
        OnFilePlaced(this, Name, Source.size(), Abort);
        if (Abort)
            Raise(fciUserAbort, true);
    }
}

void TSTCabWriter::AddFiles(const QString& FileMask, const QString& CabPath, bool Recurse)
{
    QString Mask = FileMask;
    Mask.replace(u'\\', u'/');
    const int Slash = Mask.lastIndexOf(u'/');
    const QString Folder = Slash < 0 ? QStringLiteral(".") : Mask.left(Slash);
    QString Pattern = Slash < 0 ? Mask : Mask.mid(Slash + 1);
    // Qt takes the dot in "*.*" literally and would miss names without one, such as "README".
    if (Pattern == u"*.*" || Pattern.isEmpty())
        Pattern = QStringLiteral("*");
    // The separator is put in only between two non-empty parts, so an empty CabPath gives "a.png"
    // and not "\a.png".
    auto Join = [](const QString& A, const QString& B, QChar Sep) {
        return A.isEmpty() ? B : (B.isEmpty() ? A : A + Sep + B);
    };
    const QDir Dir(Folder);
    // Without these filters Qt would leave hidden files out of the listing.
    const QDir::Filters Plain = QDir::NoDotAndDotDot | QDir::Hidden | QDir::System;
    for (const QFileInfo& F : Dir.entryInfoList({Pattern}, QDir::Files | Plain, QDir::Name)) {
        // Links, pipes, sockets and devices are no files of the theme.
        if (F.isSymLink() || !F.isFile())
            continue;
        AddFile(F.absoluteFilePath(), Join(CabPath, F.fileName(), u'\\'), false);
    }
    if (!Recurse)
        return;
    // The pattern is not applied to folder names: "*.png" still enters a subfolder "img" and is
    // matched against the files there.
    for (const QFileInfo& D : Dir.entryInfoList(QDir::Dirs | Plain, QDir::Name)) {
        if (D.isSymLink())
            continue;  // a linked folder may lead back up: never followed
        // With CabPath "S" and subfolder "img", the files found below are stored as "S\img\...". A
        // folder without matching files leaves no entry.
        AddFiles(Join(D.absoluteFilePath(), Pattern, u'/'), Join(CabPath, D.fileName(), u'\\'), true);
    }
}

void TSTCabWriter::FlushFolder()
{
    // An empty current folder is kept for the next file, so repeated calls do not pile up empty
    // folders.
    if (FCabinet == nullptr || FFolderFileCount == 0)
        return;
    NewFolder();
}

void TSTCabWriter::FlushCabinet(bool GetNextCab)
{
    if (FCabinet == nullptr)
        return;
    if (GetNextCab)
        throw ESTCabinet(fciCreateCabinet, 0, true, true);  // sets of cabinets are not written here
    // The cabinet is made in memory, then written as the whole file: a cabinet that cannot be
    // written leaves the file that was there as it was.
    TGError Err;
    TGObject<GOutputStream> Memory(g_memory_output_stream_new_resizable());
    const bool Written = gcab_cabinet_write_simple(static_cast<GCabCabinet*>(FCabinet), Memory.P, nullptr, nullptr,
                                                   nullptr, &Err.E);
    // The stream is closed even after a failed write. The error slot is passed only if the write
    // succeeded, because GLib must not be given a slot that already holds an error.
    const bool Closed = g_output_stream_close(Memory.P, nullptr, Written ? &Err.E : nullptr);
    if (!Written || !Closed)
        Raise(fciCompress, true, ErrnoOf(Err.E));
    auto* Bytes = G_MEMORY_OUTPUT_STREAM(Memory.P);
    TWholeFileWriter File(FFileName);
    // Commit comes last, after the bytes have been written in full; a failure at any of the three
    // steps is reported with the writer's errno.
    if (!File.Open()
        || !File.WriteAll(QByteArrayView(static_cast<const char*>(g_memory_output_stream_get_data(Bytes)),
                                         qsizetype(g_memory_output_stream_get_data_size(Bytes))))
        || !File.Commit())
        Raise(fciCreateCabinet, true, File.Errno());
    // A cabinet that was written is done; later files start a new one.
    g_object_unref(static_cast<GCabCabinet*>(FCabinet));
    // The current folder went away with the old cabinet, so NewFolder has to run before AddFile
    // can be used again.
    FCabinet = gcab_cabinet_new();
    FFileCount = 0;
    NewFolder();
}

void TSTCabWriter::Close(bool Flush)
{
    if (FCabinet == nullptr)
        return;
    // Runs on leaving the function even when FlushCabinet throws, so a failed write still leaves
    // the writer closed. After a successful flush it releases the fresh empty cabinet made there.
    const auto Forget = qScopeGuard([this] {
        if (FCabinet != nullptr)
            g_object_unref(static_cast<GCabCabinet*>(FCabinet));
        FCabinet = nullptr;
        FState->Folder = nullptr;
        FFileCount = 0;
        FFolderFileCount = 0;
    });
    if (Flush)
        FlushCabinet(false);
}

// ---------------------------------------------------------------------------------------------
// Reader

TSTCabReader::TSTCabReader() = default;
TSTCabReader::~TSTCabReader() = default;

void TSTCabReader::SetOptions(TSTCabReaderOptions Value)
{
    // Tested before storing, so a refused call leaves the earlier options in force.
    if ((Value & croExecuteOnExtract) != 0)
        throw EInvalidOperation(QStringLiteral("croExecuteOnExtract is not supported: extracted files are never run"));
    FOptions = Value;
}

namespace {

// The file pointers are borrowed, so they must not be used once Cabinet is gone.
struct TLoadedCabinet {
    TGObject<GCabCabinet> Cabinet{gcab_cabinet_new()};
    std::vector<GCabFile*> Files;  // held by the cabinet's folders, in cabinet order
};

void LoadCabinet(const QString& CabFileName, TLoadedCabinet& Cab)
{
    TGObject<GFile> Path(FileOf(QFileInfo(CabFileName).absoluteFilePath()));
    TGError Err;
    // Opened apart from the parsing, so that a file that cannot be opened is told from one that is
    // no cabinet. ENOENT stands in where GIO gives no errno we map.
    GFileInputStream* In = g_file_read(Path.P, nullptr, &Err.E);
    if (In == nullptr)
        Raise(fdiCabinetNotFound, false, ErrnoOf(Err.E) != 0 ? ErrnoOf(Err.E) : ENOENT);
    TGObject<GFileInputStream> Holder(In);
    if (!gcab_cabinet_load(Cab.Cabinet.P, G_INPUT_STREAM(In), nullptr, &Err.E))
        Raise(ReaderCode(Err.E, true), false);
    GPtrArray* Folders = gcab_cabinet_get_folders(Cab.Cabinet.P);
    for (guint I = 0; Folders != nullptr && I < Folders->len; ++I) {
        // The list is ours to free, but the files in it still belong to the folder.
        GSList* List = gcab_folder_get_files(static_cast<GCabFolder*>(g_ptr_array_index(Folders, I)));
        for (GSList* L = List; L != nullptr; L = L->next)
            Cab.Files.push_back(static_cast<GCabFile*>(L->data));
        g_slist_free(List);
    }
}

// Whether Path's nearest existing folder lies inside Root (a canonical path).
bool StaysInside(const QString& Root, const QString& Path)
{
    // Climbs to an existing folder because a missing path has no canonical form. If "/t/a" is a
    // link to "/home", then "/t/a/b/c.png" climbs to "/t/a", resolves to "/home" and is refused
    // for root "/t".
    QFileInfo Folder(QFileInfo(Path).absolutePath());
    while (!Folder.exists() && !Folder.isRoot())
        Folder = QFileInfo(Folder.absolutePath());
    const QString Canonical = Folder.canonicalFilePath();
    // The added "/" keeps "/t2" from counting as inside "/t". An empty root, from a destination
    // that could not be resolved, refuses everything.
    return !Root.isEmpty() && (Canonical == Root || Canonical.startsWith(Root + u'/'));
}

// Keyed by entry and not by name, so two entries with equal names stay distinct.
struct TExtractState {
    std::map<GCabFile*, QString> Wanted;  // file -> destination
};

// libgcab asks this for each entry; FALSE leaves the entry out of the extraction.
gboolean ExtractThis(GCabFile* File, gpointer User)
{
    auto* State = static_cast<TExtractState*>(User);
    return State->Wanted.count(File) != 0;
}

} // namespace

QStringList TSTCabReader::List(const QString& CabFileName)
{
    // The names are returned unchecked: List does not pass them through CabinetNameToPath as
    // Extract does.
    TLoadedCabinet Cab;
    LoadCabinet(CabFileName, Cab);
    QStringList Names;
    for (GCabFile* F : Cab.Files)
        Names << DecodedName(F);
    return Names;
}

// Works in passes: check names and sizes, settle destinations, prepare them on disk, extract, then
// finish the written files. Relative and Targets run parallel to Cab.Files, so their indexes must
// stay in step.
void TSTCabReader::Extract(const QString& CabFileName, const QString& DestFolder, bool /*SingleCabinet*/)
{
    TLoadedCabinet Cab;
    LoadCabinet(CabFileName, Cab);
    const QString Dest = QDir(DestFolder).absolutePath() + u'/';

    // Every name is checked, and the sizes summed, before anything is written.
    std::vector<QString> Relative;
    // A 64-bit sum, because cabinet sizes are 32-bit and a few large entries would overflow a
    // 32-bit total.
    int64_t Total = 0;
    for (GCabFile* F : Cab.Files) {
        const QString Path = CabinetNameToPath(DecodedName(F));
        if (Path.isEmpty())
            Raise(fdiCorruptCabinet, false);
        Relative.push_back(Path);
        Total += gcab_file_get_size(F);
    }
    if (MaxTotalSize > 0 && Total > MaxTotalSize)
        Raise(fdiCorruptCabinet, false);

    // The destinations, each checked before any is written: a link already in the destination
    // folder must not lead a name out of it.
    QDir().mkpath(Dest);
    // Taken after the folder is created, because a missing folder has no canonical path. If
    // creation failed, this is empty and StaysInside refuses the default destinations.
    const QString DestRoot = QFileInfo(Dest).canonicalFilePath();
    std::vector<QString> Targets(Cab.Files.size());
    for (size_t I = 0; I < Cab.Files.size(); ++I) {
        GCabFile* F = Cab.Files[I];
        const QString Default = Dest + Relative[I];
        QString Target = Default;
        if (OnCopyFile) {
            bool Abort = false;
            // The callback is asked about the entries before the first one is extracted, so an
            // abort here leaves no extracted files behind.
            OnCopyFile(this, DecodedName(F), gcab_file_get_size(F), uint16_t(gcab_file_get_attributes(F)), Target, Abort);
            if (Abort)
                Raise(fdiAborted, false);
        }
        // Covers destinations built from cabinet names. One that the callback changed is used as
        // given, and an emptied one marks the entry as skipped.
        if (Target == Default && !StaysInside(DestRoot, Target))
            Raise(fdiTargetFile, false);
        Targets[I] = Target;
    }

    TExtractState State;
    for (size_t I = 0; I < Cab.Files.size(); ++I) {
        GCabFile* F = Cab.Files[I];
        const QString& Target = Targets[I];
        if (Target.isEmpty())
            continue;
        const QFileInfo Info(Target);
        if (Info.isSymLink())
            QFile::remove(Target);  // the file takes the link's place; the link's target is left alone
        else if (Info.exists() && !(Info.permissions() & QFile::WriteOwner)) {
            // With this option an existing read-only file is left untouched, and its entry is
            // neither extracted nor reported to OnCloseFile.
            if ((FOptions & croDontOverwriteReadOnlyFiles) != 0)
                continue;
            // The owner's write permission is added so that the old file can be overwritten.
            QFile::setPermissions(Target, QFile::permissions(Target) | QFile::WriteOwner);
        }
        if (!QDir().mkpath(Info.absolutePath()))
            Raise(fdiTargetFile, false, EACCES);
        State.Wanted[F] = Info.absoluteFilePath();
        gcab_file_set_extract_name(F, QFile::encodeName(Info.absoluteFilePath()).constData());
    }
    // With nothing left to extract, the cabinet's data is not unpacked at all.
    if (State.Wanted.empty())
        return;

    TGObject<GFile> Root(FileOf(Dest));
    TGError Err;
    if (!gcab_cabinet_extract_simple(Cab.Cabinet.P, Root.P, ExtractThis, &State, nullptr, &Err.E))
        Raise(ReaderCode(Err.E, false), false, ErrnoOf(Err.E));

    for (GCabFile* F : Cab.Files) {
        const auto It = State.Wanted.find(F);
        if (It == State.Wanted.end())
            continue;
        QFile Out(It->second);
        if (GDateTime* When = gcab_file_get_date_time(F)) {
            const QDateTime Local = QDateTime::fromSecsSinceEpoch(g_date_time_to_unix(When));
            g_date_time_unref(When);
            // The date is set before the read-only mark below, which would make this open for
            // writing fail. ExistingOnly keeps a missing file from being created empty.
            if (Out.open(QIODevice::ReadWrite | QIODevice::ExistingOnly)) {
                Out.setFileTime(Local, QFileDevice::FileModificationTime);
                Out.close();
            }
        }
        if ((gcab_file_get_attributes(F) & GCAB_FILE_ATTRIBUTE_RDONLY) != 0)
            Out.setPermissions(Out.permissions() & ~(QFile::WriteOwner | QFile::WriteUser | QFile::WriteGroup |
                                                     QFile::WriteOther));
        // Called once the whole extraction has succeeded and this file's date and permissions are
        // done, not while entries are still being unpacked.
        if (OnCloseFile)
            OnCloseFile(this, DecodedName(F), It->second);
    }
}
