#pragma once
// The one way the programs write a whole file that replaces another (a store, an export, a
// converter's output, a backup copy).
//
// The bytes go into a new file in the target's folder (unnamed where the file system allows it,
// else "<name>.wlxsave-XXXXXX"); every write is checked to have taken all its bytes, the data is
// synced, the new file is renamed over the old one and the folder is synced, so that after a
// power cut the folder names either the old file or the new one. On any failure (a full disk, a
// size limit, a read-only folder, an error that only the sync sees) the old file stays as it
// was and the temporary goes; the writer tells what failed through Errno and ErrorString.
// Nothing is in place until Commit answered true.
//
// A target that is a symbolic link is written through it: the link stays and its file is
// replaced. The new file takes the old one's permission bits; a new one gets Mode (less the
// umask).
//
// WholeFileWriter.cpp needs only Qt Core, so Trasklet's plug-ins build it in as well.

#include "platform/Classes.h"

#include <QByteArrayView>
#include <QFile>
#include <QIODevice>
#include <QString>

#include <vector>

class TWholeFileWriter final : public QIODevice {
public:
    explicit TWholeFileWriter(const QString& FileName, int Mode = 0666);
    ~TWholeFileWriter() override;
    TWholeFileWriter(const TWholeFileWriter&) = delete;
    TWholeFileWriter& operator=(const TWholeFileWriter&) = delete;

    // Makes the temporary. open(WriteOnly) does the same.
    bool Open();
    bool open(OpenMode Mode) override;
    // Every byte or false; after the first failure every later write fails too.
    bool WriteAll(QByteArrayView Bytes);
    // Syncs the data, renames it over the file, syncs the folder. False on any failure, with the
    // old file as it was. A writer that is not committed removes its temporary when it goes.
    bool Commit();
    // Drops what was written; the old file stays.
    void Discard();

    const QString& FileName() const { return FFileName; }
    // The errno of the first failure (0: none).
    int Errno() const { return FErrno; }
    // The system's reason for the first failure (empty: none).
    QString ErrorString() const;
    bool Failed() const { return FErrno != 0; }

    bool isSequential() const override { return true; }

protected:
    qint64 readData(char*, qint64) override { return -1; }
    qint64 writeData(const char* Data, qint64 Size) override;

private:
    bool Fail(int Error);
    void CloseTemporary();
    int KeepBackup() const;

    QString FFileName;
    QByteArray FTarget;     // the file that is replaced (links resolved)
    QByteArray FTemporary;  // the named temporary, once there is one
    int FMode;
    int FFd = -1;
    int FErrno = 0;
    bool FUnnamed = false;  // made with O_TMPFILE: no name until Commit links it
    bool FBackupCopy = false;  // the backup a save makes: its failure is that save's
};

// While it lives, every save of this thread that fails notes here which file was not written and
// the errno that stopped it, so that a run of saves that each go on after a failure can tell at
// its end what was not saved. A file that a later save of the run writes is taken off again. The
// innermost log of a thread takes the notes.
class TSaveFailureLog {
public:
    TSaveFailureLog();
    ~TSaveFailureLog();
    TSaveFailureLog(const TSaveFailureLog&) = delete;
    TSaveFailureLog& operator=(const TSaveFailureLog&) = delete;

    struct TFailure {
        QString FileName;  // absolute
        int Errno;         // 0: the save had no errno; Message tells what failed
        QString Message;
    };
    // One for each file, in the order they failed.
    const std::vector<TFailure>& Failures() const { return FFailures; }

    // Notes a file not written into the log of this thread, when there is one.
    static void Note(const QString& FileName, int Errno, const QString& Message = QString());

private:
    friend class TWholeFileWriter;
    // FileName was written: off the log of this thread.
    static void Written(const QString& FileName);

    std::vector<TFailure> FFailures;
    TSaveFailureLog* FOuter;
};

// While it lives, the next commit of a writer over FileName keeps the file it replaces as
// "<FileName>.bak" first (a new copy beside the old backup, renamed over it). The copy is made
// once the new bytes are written and synced, just before they take the file's place: a save
// that fails leaves the file and its backup as they were.
class TBackupAtNextSave {
public:
    explicit TBackupAtNextSave(const QString& FileName);
    ~TBackupAtNextSave();
    TBackupAtNextSave(const TBackupAtNextSave&) = delete;
    TBackupAtNextSave& operator=(const TBackupAtNextSave&) = delete;
    // Whether a save took place since, with its backup.
    bool Made() const;

private:
    QString FFileName;
};

// Copies what is left to read of Source into Out (opened here), which the caller then commits.
// False when Source could not be read (its error tells) or Out failed (its ErrorString tells).
bool CopyIntoWriter(QFile& Source, TWholeFileWriter& Out);

// The suffix the writer puts between a file's name and the six letters and digits of its named
// temporaries.
inline constexpr char SWholeFileTemporaryMark[] = ".wlxsave-";

// Whether Name (a file name without folder) is a temporary of this writer.
bool IsWholeFileTemporaryName(const QString& Name);

// Why an errno stopped a save, for the user: a short text of its own for the usual reasons
// (a full disk, no permission, a read-only file system, a size limit), the system's text else.
QString FileWriteReason(int Errno);

// ---- for the programs' stores (these raise; the plug-ins use the writer above). They live in
// WholeFileSave.cpp.

// A save that did not happen: the file named in the message was left as it was.
class EFileSaveError : public EFCreateError {
public:
    EFileSaveError(const QString& Message, int Errno) : EFCreateError(Message), FErrno(Errno) {}
    QString ClassName() const override { return QStringLiteral("EFileSaveError"); }
    int Errno() const { return FErrno; }

private:
    int FErrno;
};

// Writes Bytes as the whole of FileName through TWholeFileWriter. Raises EFileSaveError
// ("Cannot write file "<name>". <reason>") when it did not happen.
void SaveWholeFile(const QString& FileName, QByteArrayView Bytes, int Mode = 0666);
// The same for a file this process reads back (a store): a damaged copy is kept aside first
// (KeepDamagedFile), and the file is noted as written once it is in place.
void SaveStateFile(const QString& FileName, QByteArrayView Bytes);
// Raises EFileSaveError for a writer that failed, or one that cannot commit.
void CommitOrRaise(TWholeFileWriter& File);
// Copies the file Source as the whole of Target; a new Target is no more open to others than
// Source. Raises EFCreateError naming Target when Source cannot be read, EFileSaveError when
// Target cannot be written.
void CopyWholeFile(const QString& Source, const QString& Target);
