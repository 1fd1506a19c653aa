/*
 * Replaces a file as a whole: the bytes go to a temporary in the target's folder, which is renamed
 * over the target once it is synced. Control runs from Open through WriteAll to Commit; Fail
 * stores the first error and removes the temporary, and later writes and the commit then answer
 * false. Two pieces of state outlive a single writer: a per-thread chain of failure logs, and a
 * table under a mutex of the files whose old content Commit first copies to a backup, through a
 * second writer.
 */
#include "platform/WholeFileWriter.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMutex>
#include <QRandomGenerator>
#include <QRegularExpression>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace {

// Links are followed this far before the name itself is replaced.
constexpr int MaxLinkHops = 40;
// Names of a named temporary tried before the writer gives up.
constexpr int MaxTemporaryNames = 100;

// Resolves one link per turn, so a link whose file does not exist yet still yields the path to
// create. Links that form a circle end the loop after 40 hops with a link as the result.
QString FollowLinks(const QString& FileName)
{
    QString Path = QFileInfo(FileName).absoluteFilePath();
    for (int I = 0; I < MaxLinkHops; ++I) {
        const QFileInfo Info(Path);
        if (!Info.isSymLink())
            break;
        Path = Info.symLinkTarget();
    }
    return Path;
}

QByteArray TemporaryName(const QByteArray& Target)
{
    static const char Letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    QByteArray Name = Target + SWholeFileTemporaryMark;
    // sizeof counts the closing NUL, so 63 - 1 = 62 is the bound; bounded excludes it, and the
    // indexes run from 0 to 61.
    for (int I = 0; I < 6; ++I)
        Name += Letters[QRandomGenerator::global()->bounded(int(sizeof(Letters) - 1))];
    return Name;
}

QByteArray FolderOf(const QByteArray& Path)
{
    const qsizetype Slash = Path.lastIndexOf('/');
    return Slash <= 0 ? QByteArray("/") : Path.left(Slash);
}

// Makes the renames in Folder last over a power cut. A file system that cannot sync a folder
// (EINVAL) has nothing more to do.
int SyncFolder(const QByteArray& Folder)
{
    const int Fd = ::open(Folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (Fd < 0)
        return errno;
    int Error = ::fsync(Fd) == 0 ? 0 : errno;
    ::close(Fd);
    return Error == EINVAL ? 0 : Error;
}

// The files whose next save keeps a backup (absolute names), and whether it was made.
struct TBackups {
    QMutex Lock;
    QHash<QString, bool> Made;
};

TBackups& Backups()
{
    static TBackups B;
    return B;
}

thread_local TSaveFailureLog* CurrentFailureLog = nullptr;

}  // namespace

// The key is the absolute name without following links, the same form that Commit and KeepBackup
// look up. A save under another name of the same file does not find it.
TBackupAtNextSave::TBackupAtNextSave(const QString& FileName) : FFileName(QFileInfo(FileName).absoluteFilePath())
{
    const QMutexLocker Locker(&Backups().Lock);
    Backups().Made.insert(FFileName, false);
}

TBackupAtNextSave::~TBackupAtNextSave()
{
    const QMutexLocker Locker(&Backups().Lock);
    Backups().Made.remove(FFileName);
}

bool TBackupAtNextSave::Made() const
{
    const QMutexLocker Locker(&Backups().Lock);
    return Backups().Made.value(FFileName);
}

// Puts itself in as the innermost log. Logs must therefore end in reverse order of their making
// and on the same thread, as the destructor puts FOuter back.
TSaveFailureLog::TSaveFailureLog() : FOuter(std::exchange(CurrentFailureLog, this)) {}

TSaveFailureLog::~TSaveFailureLog()
{
    CurrentFailureLog = FOuter;
}

void TSaveFailureLog::Note(const QString& FileName, int Errno, const QString& Message)
{
    if (!CurrentFailureLog)
        return;
    const QString Full = QFileInfo(FileName).absoluteFilePath();
    auto& Failures = CurrentFailureLog->FFailures;
    const auto Known =
        std::find_if(Failures.begin(), Failures.end(), [&](const TFailure& F) { return F.FileName == Full; });
    if (Known == Failures.end())
        Failures.push_back({Full, Errno, Message});
    else
        *Known = {Full, Errno, Message};
}

void TSaveFailureLog::Written(const QString& FileName)
{
    if (!CurrentFailureLog)
        return;
    const QString Full = QFileInfo(FileName).absoluteFilePath();
    std::erase_if(CurrentFailureLog->FFailures, [&](const TFailure& F) { return F.FileName == Full; });
}

bool CopyIntoWriter(QFile& Source, TWholeFileWriter& Out)
{
    constexpr qint64 Chunk = 1 << 20;
    if (!Out.Open())
        return false;
    while (!Source.atEnd()) {
        const QByteArray Bytes = Source.read(Chunk);
        if (Source.error() != QFileDevice::NoError || !Out.WriteAll(Bytes))
            return false;
    }
    return !Out.Failed();
}

TWholeFileWriter::TWholeFileWriter(const QString& FileName, int Mode) : FFileName(FileName), FMode(Mode) {}

TWholeFileWriter::~TWholeFileWriter()
{
    Discard();
}

bool TWholeFileWriter::open(OpenMode Mode)
{
    if (!(Mode & WriteOnly) || (Mode & (ReadOnly | Append)))
        return Fail(EINVAL);
    return Open();
}

bool TWholeFileWriter::Open()
{
    if (FFd >= 0 || isOpen())
        return true;
    FErrno = 0;
    FTarget = QFile::encodeName(FollowLinks(FFileName));
    const QByteArray Folder = FolderOf(FTarget);
    // The new file takes the permission bits of the one it replaces.
    struct stat Old {};
    const bool Replaces = ::stat(FTarget.constData(), &Old) == 0;
    if (Replaces && S_ISDIR(Old.st_mode))
        return Fail(EISDIR);
    const mode_t Mode = Replaces ? mode_t(Old.st_mode & 07777) : mode_t(FMode);

    // While replacing, the temporary starts as 0600, so other users cannot open it before fchmod
    // gives it the old bits; fchmod is also not subject to the umask.
    FFd = ::open(Folder.constData(), O_TMPFILE | O_WRONLY | O_CLOEXEC, Replaces ? 0600 : Mode);
    FUnnamed = FFd >= 0;
    // These three errnos mean that an unnamed file is not to be had here, so a named one is tried;
    // others, such as EACCES, end the save.
    if (FFd < 0 && errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL)
        return Fail(errno);
    for (int I = 0; FFd < 0 && I < MaxTemporaryNames; ++I) {
        FTemporary = TemporaryName(FTarget);
        FFd = ::open(FTemporary.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, Replaces ? 0600 : Mode);
        if (FFd < 0) {
            const int Error = errno;
            FTemporary.clear();
            if (Error != EEXIST)
                return Fail(Error);
        }
    }
    if (FFd < 0)
        return Fail(EEXIST);
    if (Replaces && ::fchmod(FFd, Mode) != 0)
        return Fail(errno);
    // Unbuffered hands the bytes straight to writeData, so the result of write tells of a disk
    // error at once instead of at a later flush.
    QIODevice::open(WriteOnly | Unbuffered);
    return true;
}

qint64 TWholeFileWriter::writeData(const char* Data, qint64 Size)
{
    if (FErrno != 0 || FFd < 0)
        return -1;
    qint64 Done = 0;
    while (Done < Size) {
        // The kernel may take fewer bytes than asked: of 10 with 4 taken, the next turn writes 6
        // from Data + 4.
        const ssize_t N = ::write(FFd, Data + Done, size_t(Size - Done));
        if (N < 0 && errno == EINTR)
            continue;
        if (N <= 0) {
            // A write that takes nothing has run out of room.
            Fail(N < 0 ? errno : ENOSPC);
            return -1;
        }
        Done += N;
    }
    return Done;
}

bool TWholeFileWriter::WriteAll(QByteArrayView Bytes)
{
    if (!isOpen() || FErrno != 0)
        return false;
    return Bytes.isEmpty() || write(Bytes.data(), Bytes.size()) == Bytes.size();
}

bool TWholeFileWriter::Commit()
{
    if (FErrno != 0 || FFd < 0) {
        if (FErrno == 0)
            Fail(EBADF);
        Discard();
        return false;
    }
    // Some file systems tell of a full disk only here.
    if (::fdatasync(FFd) != 0)
        return Fail(errno);
    if (FUnnamed) {
        // linkat cannot replace an existing name, so the file first gets a temporary one for
        // rename to move. The /proc path is a link to the open file, hence AT_SYMLINK_FOLLOW; the
        // AT_EMPTY_PATH form does without /proc.
        const QByteArray Self = "/proc/self/fd/" + QByteArray::number(FFd);
        for (int I = 0; FTemporary.isEmpty() && I < MaxTemporaryNames; ++I) {
            const QByteArray Name = TemporaryName(FTarget);
            if (::linkat(AT_FDCWD, Self.constData(), AT_FDCWD, Name.constData(), AT_SYMLINK_FOLLOW) == 0
                || ::linkat(FFd, "", AT_FDCWD, Name.constData(), AT_EMPTY_PATH) == 0) {
                FTemporary = Name;
            } else if (errno != EEXIST) {
                return Fail(errno);
            }
        }
        if (FTemporary.isEmpty())
            return Fail(EEXIST);
    }
    const int Fd = FFd;
    // Forgotten before close, so that CloseTemporary cannot close the same number again, by then
    // perhaps another thread's file.
    FFd = -1;
    if (::close(Fd) != 0 && errno != EINTR)
        return Fail(errno);
    // Must come before the rename, while FTarget still names the old bytes.
    if (const int Error = KeepBackup(); Error != 0)
        return Fail(Error);
    if (::rename(FTemporary.constData(), FTarget.constData()) != 0)
        return Fail(errno);
    FTemporary.clear();
    QIODevice::close();
    TSaveFailureLog::Written(FFileName);
    {
        const QMutexLocker Locker(&Backups().Lock);
        const QString Full = QFileInfo(FFileName).absoluteFilePath();
        if (Backups().Made.contains(Full))
            Backups().Made[Full] = true;
    }
    // The file is in place; a folder that cannot be synced is logged, as the save itself stands.
    if (const int Error = SyncFolder(FolderOf(FTarget)); Error != 0)
        qWarning("%s: the folder could not be synced after the save (%s)", FTarget.constData(), std::strerror(Error));
    return true;
}

// The backup a save asked for, made from the file the new bytes are about to replace. 0, or the
// errno that stopped it.
int TWholeFileWriter::KeepBackup() const
{
    const QString Full = QFileInfo(FFileName).absoluteFilePath();
    {
        // The lock ends with this block: Copy.Commit below takes the same mutex, which is not
        // recursive, and would wait for ever.
        const QMutexLocker Locker(&Backups().Lock);
        if (!Backups().Made.contains(Full))
            return 0;
    }
    const int Fd = ::open(FTarget.constData(), O_RDONLY | O_CLOEXEC);
    if (Fd < 0)
        return errno == ENOENT ? 0 : errno;  // nothing to keep of a file that is not there yet
    struct stat St {};
    QFile Source;
    if (::fstat(Fd, &St) != 0 || !S_ISREG(St.st_mode) || !Source.open(Fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        const int Error = S_ISREG(St.st_mode) ? EIO : EINVAL;
        ::close(Fd);
        return Error;
    }
    // The name comes from FFileName, so for a link the backup lies beside the link. The mode
    // counts for a new backup; an existing one keeps its own bits.
    TWholeFileWriter Copy(Full + QStringLiteral(".bak"), int(St.st_mode & 0777));
    // Keeps Fail from logging the .bak file; the errno goes back to Commit, whose own Fail logs it
    // under the saved file's name.
    Copy.FBackupCopy = true;
    if (CopyIntoWriter(Source, Copy) && Copy.Commit())
        return 0;
    return Copy.Failed() ? Copy.Errno() : EIO;
}

void TWholeFileWriter::Discard()
{
    CloseTemporary();
    if (isOpen())
        QIODevice::close();
}

void TWholeFileWriter::CloseTemporary()
{
    if (FFd >= 0)
        ::close(FFd);
    FFd = -1;
    // An unnamed temporary is gone with its last descriptor; a named one has to be unlinked. Both
    // fields are reset, so a repeated call does nothing.
    if (!FTemporary.isEmpty())
        ::unlink(FTemporary.constData());
    FTemporary.clear();
}

bool TWholeFileWriter::Fail(int Error)
{
    if (FErrno == 0) {
        FErrno = Error == 0 ? EIO : Error;
        if (!FBackupCopy)
            TSaveFailureLog::Note(FFileName, FErrno);
    }
    CloseTemporary();
    setErrorString(ErrorString());
    return false;
}

QString TWholeFileWriter::ErrorString() const
{
    return FErrno == 0 ? QString() : QString::fromLocal8Bit(std::strerror(FErrno));
}

bool IsWholeFileTemporaryName(const QString& Name)
{
    // "a.txt.wlxsave-x7Qb2Z" matches; with nothing before the mark, or with five characters after
    // it, a name does not. The mark is escaped because its dot would otherwise match other
    // characters too.
    static const QRegularExpression Pattern(QStringLiteral("^.+%1[A-Za-z0-9]{6}$")
                                                .arg(QRegularExpression::escape(QLatin1String(SWholeFileTemporaryMark))));
    return Pattern.match(Name).hasMatch();
}

QString FileWriteReason(int Errno)
{
    QString Why;
    switch (Errno) {
    case ENOSPC:
    case EDQUOT: Why = QStringLiteral("ディスクの空き容量が足りません"); break;
    case EFBIG: Why = QStringLiteral("ファイルの大きさの上限を超えます"); break;
    case EACCES:
    case EPERM: Why = QStringLiteral("書き込む権限がありません"); break;
    case EROFS: Why = QStringLiteral("読み取り専用のファイルシステムです"); break;
    case ENOENT:
    case ENOTDIR: Why = QStringLiteral("フォルダがありません"); break;
    case EIO: Why = QStringLiteral("ディスクの読み書きに失敗しました"); break;
    default: return QString::fromLocal8Bit(std::strerror(Errno));
    }
    // The system's text follows in brackets, so ENOSPC and EDQUOT, which share the text before it,
    // can still be told apart.
    return QStringLiteral("%1（%2）").arg(Why, QString::fromLocal8Bit(std::strerror(Errno)));
}
