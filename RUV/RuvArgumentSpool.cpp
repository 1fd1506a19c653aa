/*
 * Carries a later start's command line to the running instance through files in a folder named
 * after the registry block. Put writes the encoded arguments under a hidden temporary name and
 * renames the file into place; TakeSome lists the folder, decodes and removes spool files and
 * passes their arguments on; DropLeftOver clears out what is no longer to be opened. The folder is
 * the state the processes share, and no lock guards it: a file appears whole by its rename and
 * belongs to whoever manages to unlink it. Watch merely signals that another pass may be
 * worthwhile.
 */
#include "RUV/RuvArgumentSpool.h"

#include "RUV/RuvAppInstances.h"
#include "platform/InstanceIpc.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QTimer>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const QByteArray SpoolMagic = QByteArrayLiteral("Wendlarix arguments 1\n");

// A file in place: <milliseconds since 1970, 13 digits>-<process id>-<serial>.args, so the
// names sort in the order of the starts. Anything else in the folder is no spool file.
const QRegularExpression& SpoolName()
{
    static const QRegularExpression Re(QStringLiteral("^[0-9]{13}-[0-9]{1,10}-[0-9]{1,10}\\.args$"));
    return Re;
}

// A start killed while writing leaves its temporary file; after this long it is no start's.
constexpr qint64 StaleTemporaryMs = 10 * 60 * 1000;

// When the program was loaded: this process's start.
const qint64 LoadedMs = QDateTime::currentMSecsSinceEpoch();

// A temporary file of a start writing its arguments: ".<stamp>-<process>-<serial>.tmp".
bool IsTemporaryName(const QString& Name) { return Name.startsWith(u'.') && Name.endsWith(QStringLiteral(".tmp")); }

bool IsStaleTemporary(const QString& Name, qint64 Now)
{
    // Skips the leading dot. ".1700000000000-…" gives 1700000000000 and is stale once Now passes
    // 1700000600000; a name without a number there gives 0 and is left alone.
    const qint64 Stamp = Name.mid(1, 13).toLongLong();
    return Stamp > 0 && Now - Stamp > StaleTemporaryMs;
}

// Loops because write may take only part of the bytes. On failure errno is left for the caller to
// report.
bool WriteAll(int Fd, const QByteArray& Bytes)
{
    const char* P = Bytes.constData();
    qsizetype Left = Bytes.size();
    while (Left > 0) {
        const ssize_t N = ::write(Fd, P, size_t(Left));
        if (N < 0 && errno == EINTR)
            continue;
        if (N <= 0)
            return false;
        P += N;
        Left -= N;
    }
    return true;
}

// The bytes of a spool file of this user, or false when it is not one that may be read.
bool ReadSpoolFile(const QString& Path, QByteArray& Bytes, QString& Why)
{
    // O_NOFOLLOW refuses a symbolic link in the file's place, and O_NONBLOCK keeps a FIFO from
    // blocking the open before fstat can reject it.
    const int Fd = ::open(QFile::encodeName(Path).constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (Fd < 0) {
        Why = QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    const auto CloseFd = qScopeGuard([Fd] { ::close(Fd); });
    struct stat St{};
    // Asked of the open descriptor, not the path, so the checks hold for the very file that is
    // read below.
    if (::fstat(Fd, &St) != 0 || !S_ISREG(St.st_mode)) {
        Why = QStringLiteral("not a regular file");
        return false;
    }
    if (St.st_uid != ::geteuid()) {
        Why = QStringLiteral("it belongs to another user");
        return false;
    }
    if (St.st_size > SpoolFileMaxSize) {
        Why = QStringLiteral("it is too large");
        return false;
    }
    // The spare byte reveals growth: a 40-byte file gets a 41-byte buffer, and a 41st byte read
    // means it is no longer the file that was measured.
    Bytes.resize(qsizetype(St.st_size) + 1);
    qsizetype Got = 0;
    while (Got < Bytes.size()) {
        const ssize_t N = ::read(Fd, Bytes.data() + Got, size_t(Bytes.size() - Got));
        if (N < 0 && errno == EINTR)
            continue;
        if (N < 0) {
            Why = QString::fromLocal8Bit(std::strerror(errno));
            return false;
        }
        if (N == 0)
            break;
        Got += N;
    }
    // A file that grew after its rename is none that a start wrote.
    if (Got > St.st_size) {
        Why = QStringLiteral("it changed while it was read");
        return false;
    }
    Bytes.resize(Got);
    return true;
}

}  // namespace

QByteArray EncodeSpoolFile(const QStringList& Args)
{
    // The lengths in the text count UTF-16 units, not bytes: "é" is framed as 1 though it takes
    // two bytes here. The reader must therefore decode UTF-8 before splitting.
    return SpoolMagic + BuildHandOffText(Args).toUtf8();
}

bool DecodeSpoolFile(const QByteArray& Bytes, QStringList& Args)
{
    Args.clear();
    if (Bytes.size() > SpoolFileMaxSize || !Bytes.startsWith(SpoolMagic))
        return false;
    // Stateless treats the bytes as the complete input, so a sequence cut off at the end counts as
    // an error instead of waiting for more.
    QStringDecoder Utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString Text = Utf8(QByteArrayView(Bytes).sliced(SpoolMagic.size()));
    // Meaningful only after the conversion, which runs when the result is assigned to the QString
    // above.
    if (Utf8.hasError())
        return false;
    bool Whole = false;
    // All or nothing: a damaged text yields no arguments here, although SplitHandOffText returns
    // those before the break.
    QStringList Read = SplitHandOffText(Text, &Whole);
    if (!Whole || Read.isEmpty())
        return false;
    Args = std::move(Read);
    return true;
}

TArgumentSpool::TArgumentSpool(const QString& BlockName) : FBlockName(BlockName) {}

TArgumentSpool::~TArgumentSpool() = default;

QString TArgumentSpool::Folder() const
{
    const QString Runtime = UserRuntimeDir();
    // A slash in the name would lead out of the runtime folder. Callers take the empty result as
    // "no spool".
    if (Runtime.isEmpty() || FBlockName.isEmpty() || FBlockName.contains(u'/'))
        return QString();
    const QString Dir = Runtime + u'/' + FBlockName + QStringLiteral(".spool");
    if (!EnsurePrivateRuntimeFolder(Dir)) {
        qWarning("%s is not a folder of this user alone; no arguments are spooled there", qPrintable(Dir));
        return QString();
    }
    return Dir;
}

QString TArgumentSpool::Put(const QStringList& Args, QString* Error) const
{
    QString Ignored;
    QString& Why = Error ? *Error : Ignored;
    const QString Dir = Folder();
    if (Dir.isEmpty()) {
        Why = QStringLiteral("no private runtime folder");
        return QString();
    }
    const QByteArray Bytes = EncodeSpoolFile(Args);
    if (Bytes.size() > SpoolFileMaxSize) {
        Why = QStringLiteral("they are too long");
        return QString();
    }
    static std::atomic<int> Serial{0};
    // Zero padding gives names such as 1700000000000-0000004242-0000000001, so sorting by name is
    // sorting by time; process id and serial keep starts within one millisecond apart.
    const QString Stem = QStringLiteral("%1-%2-%3")
                             .arg(QDateTime::currentMSecsSinceEpoch(), 13, 10, QLatin1Char('0'))
                             .arg(qint64(::getpid()), 10, 10, QLatin1Char('0'))
                             .arg(++Serial, 10, 10, QLatin1Char('0'));
    const QString Temporary = Dir + QStringLiteral("/.") + Stem + QStringLiteral(".tmp");
    const QString Final = Dir + u'/' + Stem + QStringLiteral(".args");
    const QByteArray T = QFile::encodeName(Temporary);
    const int Fd = ::open(T.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (Fd < 0) {
        Why = QString::fromLocal8Bit(std::strerror(errno));
        return QString();
    }
    // Flushed before the rename, so the final name is not given to contents that failed to reach
    // the file system.
    const bool Written = WriteAll(Fd, Bytes) && ::fsync(Fd) == 0;
    // Saved because close may overwrite errno.
    const int WriteErrno = errno;
    ::close(Fd);
    if (!Written || ::rename(T.constData(), QFile::encodeName(Final).constData()) != 0) {
        Why = QString::fromLocal8Bit(std::strerror(Written ? errno : WriteErrno));
        ::unlink(T.constData());
        return QString();
    }
    // SecondStart uses this path to withdraw the file: if it can still remove it, no instance has
    // taken the arguments.
    return Final;
}

bool TArgumentSpool::TakeSome(const std::function<void(const QStringList& Args)>& Take) const
{
    const QString Dir = Folder();
    if (Dir.isEmpty())
        return false;
    QDir D(Dir);
    // Hidden is needed to see the temporary files, whose names start with a dot.
    const QStringList Names = D.entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
    const qint64 Now = QDateTime::currentMSecsSinceEpoch();
    int Taken = 0;
    for (const QString& Name : Names) {
        const QString Path = Dir + u'/' + Name;
        if (IsTemporaryName(Name)) {
            // A temporary file as old as this is left by a start that was killed while writing.
            if (IsStaleTemporary(Name, Now))
                QFile::remove(Path);
            continue;
        }
        if (!SpoolName().match(Name).hasMatch())
            continue;
        // Tested before the next file is touched, so true means at least one spool file is left
        // over. TakeSpooled then continues from the event loop. Dropped files count towards the
        // limit too.
        if (Taken == SpoolFilesPerPass)
            return true;
        ++Taken;
        QByteArray Bytes;
        QString Why;
        QStringList Args;
        const bool Read = ReadSpoolFile(Path, Bytes, Why);
        if (Read && !DecodeSpoolFile(Bytes, Args))
            Why = QStringLiteral("it is not a list of arguments");
        // Removed before its arguments open: a file is taken once, also when two readers look.
        if (::unlink(QFile::encodeName(Path).constData()) != 0)
            continue;
        if (!Why.isEmpty()) {
            qWarning("spooled arguments %s dropped: %s", qPrintable(Path), qPrintable(Why));
            continue;
        }
        Take(Args);
    }
    return false;
}

qint64 ProcessStartedMs() { return LoadedMs; }

void TArgumentSpool::DropLeftOver(qint64 BeforeMs, const char* Why) const
{
    const QString Dir = Folder();
    if (Dir.isEmpty())
        return;
    const qint64 Now = QDateTime::currentMSecsSinceEpoch();
    const QFileInfoList Entries =
        QDir(Dir).entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System, QDir::Name);
    for (const QFileInfo& E : Entries) {
        const QString Name = E.fileName();
        const QString Path = E.filePath();
        if (IsTemporaryName(Name) && E.isFile() && !E.isSymLink()) {
            // A start may be writing it right now.
            if (IsStaleTemporary(Name, Now))
                QFile::remove(Path);
            continue;
        }
        if (SpoolName().match(Name).hasMatch() && E.isFile() && !E.isSymLink()) {
            // A file stamped exactly BeforeMs is kept. Close passes the largest qint64, which no
            // 13-digit stamp reaches, so it spares none.
            if (Name.left(13).toLongLong() >= BeforeMs)
                continue;
            if (QFile::remove(Path))
                qWarning("spooled arguments %s dropped: %s", qPrintable(Path), Why);
            continue;
        }
        // A link is removed itself; the isSymLink test keeps removeRecursively from following it
        // into a folder elsewhere.
        const bool Removed = E.isDir() && !E.isSymLink() ? QDir(Path).removeRecursively() : QFile::remove(Path);
        if (Removed)
            qWarning("%s removed from the spool: it is no spool file", qPrintable(Path));
    }
}

void TArgumentSpool::Watch(const std::function<void()>& OnArrival)
{
    FWatcher.reset();
    FTimer.reset();
    const QString Dir = Folder();
    if (!Dir.isEmpty()) {
        FWatcher = std::make_unique<QFileSystemWatcher>();
        if (FWatcher->addPath(Dir)) {
            // Fires on any change to the folder's entries, including temporary files and
            // TakeSome's own removals, so OnArrival must cope with finding nothing. The watcher is
            // also the context object, which ends the connection with it.
            QObject::connect(FWatcher.get(), &QFileSystemWatcher::directoryChanged, FWatcher.get(),
                             [OnArrival](const QString&) { OnArrival(); });
            return;
        }
        FWatcher.reset();
    }
    // No file watch to be had (the system's limit on watches reached, or no folder yet).
    FTimer = std::make_unique<QTimer>();
    // Polls each second whether or not anything arrived; TakeSome looks the folder up again each
    // time, so one that becomes available later is still served.
    FTimer->setInterval(1000);
    QObject::connect(FTimer.get(), &QTimer::timeout, FTimer.get(), [OnArrival] { OnArrival(); });
    FTimer->start();
}
