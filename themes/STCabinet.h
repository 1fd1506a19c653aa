#pragma once
// Cabinet (.cab) files over libgcab: a writer that packs files under names inside the cabinet
// and a reader that extracts a cabinet into a folder. One cabinet per package: sets that span
// several cabinets are neither written nor followed. libgcab writes stored and MSZIP folders
// and reads MSZIP and LZX; a writer asked for LZX writes MSZIP instead.
//
// Cabinets arrive from other users, so the reader checks every name inside before it writes
// anything: "\" is read as "/", and a name that is absolute, carries a drive letter or climbs
// out with ".." fails the whole extract as a corrupt cabinet (FDI code 4). Names are UTF-8 when
// the file's 0x80 attribute says so and code page 932 otherwise; the writer marks non-ASCII
// names as UTF-8. Extracted files are never run.

#include "platform/SysUtils.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <memory>

enum TSTCabCompressionType { cctNone, cctMsZip, cctLzx };
using TSTCabLzxLevel = int;  // 15..21

enum TSTCabReaderOption : uint8_t {
    croExecuteOnExtract = 1,  // refused: extracted files are never run
    croDontOverwriteReadOnlyFiles = 2,
};
using TSTCabReaderOptions = uint8_t;

class ESTCabinet : public Exception {
public:
    // HasError false: "FCI error" / "FDI error"; else the code's text, " [0x%04X]", and with a
    // system error ".", CR LF, its text and " [0x%04X].".
    ESTCabinet(int ErrorCode, int SystemError, bool HasError, bool FromWriter, const QString& SystemText = QString());
    QString ClassName() const override { return QStringLiteral("ESTCabinet"); }

    int ErrorCode;
    int SystemError;
    bool HasError;
    bool FromWriter;
    // The system's text of SystemError (empty without one).
    QString SystemText;
};

// The texts of the operation codes 0..11 (others: "FCI error" / "FDI error").
QString CabinetErrorText(int Code, bool FromWriter);
// The error as the Japanese interface tells it: the operation code's text in Japanese with the
// same codes and system text as the message.
QString CabinetUserMessage(const ESTCabinet& E);

// FDI codes the reader raises.
enum {
    fdiCabinetNotFound = 1, fdiNotACabinet = 2, fdiUnknownVersion = 3, fdiCorruptCabinet = 4,
    fdiAllocFail = 5, fdiBadCompression = 6, fdiDecompressFail = 7, fdiTargetFile = 8, fdiAborted = 11
};
// FCI codes the writer raises.
enum { fciOpenSource = 1, fciReadSource = 2, fciCreateCabinet = 6, fciUserAbort = 7, fciCompress = 8 };

// A name inside a cabinet as a relative path with "/", or empty when it would leave the folder
// it is extracted into.
QString CabinetNameToPath(const QString& Name);

class TSTCabWriter {
public:
    TSTCabWriter();
    ~TSTCabWriter();  // Close(false)
    TSTCabWriter(const TSTCabWriter&) = delete;
    TSTCabWriter& operator=(const TSTCabWriter&) = delete;

    uint32_t FolderFileCountThreshold = 0;  // files per folder before a new folder; 0 no limit
    uint16_t SetID = 0;                     // kept; libgcab writes its own set id
    // Of every file added from now on. cctLzx is written as MSZIP.
    TSTCabCompressionType CompressionType = cctLzx;
    TSTCabLzxLevel CompressionLzxLevel = 21;
    // The code the cabinet format gives the compression: 0, 1, or level * 256 + 3.
    int CompressionCode() const;

    std::function<void(TSTCabWriter* Sender, const QString& FileName, bool& Skip)> OnBeforeFileAdd;
    std::function<void(TSTCabWriter* Sender, const QString& NameInCabinet, int64_t FileSize, bool& Abort)> OnFilePlaced;

    // Starts a cabinet that will be written to FileName: its folder is created, an existing
    // file of that name deleted. Discards a cabinet still open.
    void Open(const QString& FileName);
    bool IsOpen() const { return FCabinet != nullptr; }
    // A leading "\" or "/" of the name is dropped; Execute sets the run-after-extraction flag.
    void AddFile(const QString& SourceFile, const QString& NameInCabinet, bool Execute = false);
    // Every file matching FileMask (folder + wildcard; "*.*" matches every name) as CabPath +
    // "\" + name; with Recurse the subfolders follow (symbolic links are not followed).
    void AddFiles(const QString& FileMask, const QString& CabPath, bool Recurse);
    // Closes the current folder: later files go into a new one.
    void FlushFolder();
    // Writes the cabinet file. GetNextCab (a following cabinet of a set) is refused.
    void FlushCabinet(bool GetNextCab = false);
    // Flush: write the cabinet first. Without, nothing is written.
    void Close(bool Flush);

    QString FileName() const { return FFileName; }
    int FileCount() const { return FFileCount; }

private:
    void NewFolder();
    struct TState;
    std::unique_ptr<TState> FState;
    void* FCabinet = nullptr;
    QString FFileName;
    int FFileCount = 0;
    int FFolderFileCount = 0;
};

class TSTCabReader {
public:
    TSTCabReader();
    ~TSTCabReader();
    TSTCabReader(const TSTCabReader&) = delete;
    TSTCabReader& operator=(const TSTCabReader&) = delete;

    TSTCabReaderOptions Options() const { return FOptions; }
    // croExecuteOnExtract is refused with EInvalidOperation.
    void SetOptions(TSTCabReaderOptions Value);
    // Largest sum of the files' sizes an extract accepts (0: no limit); more fails the extract
    // before anything is written (FDI code 4).
    int64_t MaxTotalSize = 0;

    // Destination: may be changed; emptied, the file is skipped. Abort fails the extract.
    std::function<void(TSTCabReader* Sender, const QString& SrcFileName, int64_t Size, uint16_t Attrs,
                       QString& DstFullFileName, bool& Abort)> OnCopyFile;
    std::function<void(TSTCabReader* Sender, const QString& SrcFileName, const QString& DstFullFileName)> OnCloseFile;

    // Extracts the cabinet into DestFolder (created when missing). SingleCabinet is accepted
    // for the callers' sake: a set's following cabinets are never followed.
    void Extract(const QString& CabFileName, const QString& DestFolder, bool SingleCabinet = true);
    // The names inside the cabinet, as stored ("\" separators), in cabinet order.
    QStringList List(const QString& CabFileName);

private:
    TSTCabReaderOptions FOptions = 0;
};
