#include "RUV/RuvTrash.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUrl>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A free name is looked for among this many in the trash before it gives up.
constexpr int MaxTrashNames = 1000;

QByteArray TrashLocal(const QString& Path) { return QFile::encodeName(Path); }

QString TrashReason(int Error) { return QString::fromLocal8Bit(std::strerror(Error)); }

QString TrashClean(const QString& Path) { return QDir::cleanPath(QFileInfo(Path).absoluteFilePath()); }

QString HomeTrash()
{
    QString Data = qEnvironmentVariable("XDG_DATA_HOME");
    if (Data.isEmpty() || !QDir::isAbsolutePath(Data))
        Data = QDir::homePath() + QStringLiteral("/.local/share");
    return QDir::cleanPath(Data) + QStringLiteral("/Trash");
}

QString TrashParent(const QString& Path)
{
    const qsizetype Slash = Path.lastIndexOf(u'/');
    return Slash <= 0 ? QStringLiteral("/") : Path.left(Slash);
}

// The device of Path, or of its nearest ancestor that exists (a trash not made yet).
bool TrashDeviceOf(QString Path, dev_t& Device)
{
    for (;;) {
        struct stat St {};
        if (::stat(TrashLocal(Path).constData(), &St) == 0) {
            Device = St.st_dev;
            return true;
        }
        if (Path == u"/")
            return false;
        Path = TrashParent(Path);
    }
}

// The top folder of the file system of Device that holds Path: the last ancestor on it.
QString TrashTopFolder(const QString& Path, dev_t Device)
{
    QString Top = TrashParent(Path);
    while (Top != u"/") {
        const QString Up = TrashParent(Top);
        struct stat St {};
        if (::stat(TrashLocal(Up).constData(), &St) != 0 || St.st_dev != Device)
            break;
        Top = Up;
    }
    return Top;
}

QString TrashJoined(const QString& Folder, const QString& Name)
{
    return Folder.endsWith(u'/') ? QString(Folder + Name) : QString(Folder + u'/' + Name);
}

// A folder of the trash: made (0700) when missing; it must be a real folder of ours.
bool EnsureTrashFolder(const QString& Folder, QString& Why)
{
    if (::mkdir(TrashLocal(Folder).constData(), 0700) != 0 && errno != EEXIST) {
        Why = TrashReason(errno);
        return false;
    }
    struct stat St {};
    if (::lstat(TrashLocal(Folder).constData(), &St) != 0) {
        Why = TrashReason(errno);
        return false;
    }
    if (!S_ISDIR(St.st_mode)) {
        Why = QStringLiteral("%1 はフォルダではありません").arg(Folder);
        return false;
    }
    if (St.st_uid != ::geteuid()) {
        Why = QStringLiteral("%1 は他のユーザーのフォルダです").arg(Folder);
        return false;
    }
    return true;
}

bool TrashWriteAll(int Fd, const QByteArray& Bytes)
{
    // The descriptor stays the caller's to close; the record is on the disk before the move.
    QFile Out;
    if (!Out.open(Fd, QIODevice::WriteOnly | QIODevice::Unbuffered, QFileDevice::DontCloseHandle))
        return false;
    return Out.write(Bytes) == Bytes.size() && ::fsync(Fd) == 0;
}

// The name of try N (from 1) of Name in the trash: "name", "name.2", ...
QString TrashName(const QString& Name, int N) { return N == 1 ? Name : Name + u'.' + QString::number(N); }

} // namespace

QString TrashFolderFor(const QString& Path)
{
    const QString Full = TrashClean(Path);
    struct stat St {};
    if (::lstat(TrashLocal(Full).constData(), &St) != 0)
        return QString();
    const QString Home = HomeTrash();
    dev_t HomeDevice = 0;
    if (TrashDeviceOf(Home, HomeDevice) && HomeDevice == St.st_dev)
        return Home;
    const QString Top = TrashTopFolder(Full, St.st_dev);
    const QString Uid = QString::number(::geteuid());
    // The administrator's shared trash counts only as a sticky folder that is no link.
    const QString Shared = TrashJoined(Top, QStringLiteral(".Trash"));
    struct stat SharedSt {};
    if (::lstat(TrashLocal(Shared).constData(), &SharedSt) == 0 && S_ISDIR(SharedSt.st_mode) && (SharedSt.st_mode & S_ISVTX))
        return TrashJoined(Shared, Uid);
    return TrashJoined(Top, QStringLiteral(".Trash-") + Uid);
}

bool MoveToTrashW(const QString& Path, QString& Error)
{
    Error.clear();
    const QString Full = TrashClean(Path);
    const QString Trash = TrashFolderFor(Full);
    auto Fail = [&](const QString& Why) {
        // The names on lines of their own: a message box shortens a line that runs too long.
        Error = QStringLiteral("ごみ箱に移せません: %3\n%1\nごみ箱: %2").arg(QDir::toNativeSeparators(Full), Trash, Why);
        return false;
    };
    if (Trash.isEmpty()) {
        Error = QStringLiteral("%1 がありません").arg(QDir::toNativeSeparators(Full));
        return false;
    }
    QString Why;
    // The home trash may be the first thing in a fresh data folder.
    if (Trash == HomeTrash())
        QDir().mkpath(TrashParent(Trash));
    const QString Files = Trash + QStringLiteral("/files");
    const QString Info = Trash + QStringLiteral("/info");
    for (const QString& Folder : {Trash, Files, Info})
        if (!EnsureTrashFolder(Folder, Why))
            return Fail(Why);

    const QString Name = QFileInfo(Full).fileName();
    const QByteArray Record = "[Trash Info]\nPath=" + QUrl::toPercentEncoding(Full, "/") + "\nDeletionDate="
                              + QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")).toLatin1()
                              + "\n";
    for (int N = 1; N <= MaxTrashNames; ++N) {
        const QString Entry = TrashName(Name, N);
        const QString InfoFile = Info + u'/' + Entry + QStringLiteral(".trashinfo");
        // The record is made first and exclusively: it reserves the name.
        const int Fd = ::open(TrashLocal(InfoFile).constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (Fd < 0) {
            if (errno == EEXIST)
                continue;
            return Fail(TrashReason(errno));
        }
        const QString Target = Files + u'/' + Entry;
        struct stat St {};
        if (::lstat(TrashLocal(Target).constData(), &St) == 0) {
            ::close(Fd);
            ::unlink(TrashLocal(InfoFile).constData());
            continue;
        }
        const bool Written = TrashWriteAll(Fd, Record);
        const int WriteError = errno;
        ::close(Fd);
        if (!Written) {
            ::unlink(TrashLocal(InfoFile).constData());
            return Fail(TrashReason(WriteError ? WriteError : EIO));
        }
        // A rename only: across file systems it fails rather than copies.
        if (::rename(TrashLocal(Full).constData(), TrashLocal(Target).constData()) != 0) {
            const int RenameError = errno;
            ::unlink(TrashLocal(InfoFile).constData());
            return Fail(TrashReason(RenameError));
        }
        return true;
    }
    return Fail(QStringLiteral("空いている名前がありません"));
}
