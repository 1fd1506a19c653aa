#pragma once
// A small file system of the test's own: a tmpfs of a few MiB mounted on a temporary folder, or
// over the folder At (the tests run as root), which Fill makes full and Free gives room again.
// Writes onto it fail as they do on a full disk, with ENOSPC from the write or the sync.

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/mount.h>
#include <unistd.h>

class TSmallDisk {
public:
    explicit TSmallDisk(int SizeKiB = 4096, const QString& At = QString())
        : FAt(At.isEmpty() ? FDir.path() : QDir::cleanPath(At))
    {
        const QByteArray Path = QFile::encodeName(FAt);
        const std::string Options = "size=" + std::to_string(SizeKiB) + "k,mode=0755";
        if (::mount("tmpfs", Path.constData(), "tmpfs", 0, Options.c_str()) == 0)
            FMounted = true;
        else
            FWhy = QStringLiteral("no tmpfs could be mounted: %1").arg(QString::fromLocal8Bit(std::strerror(errno)));
    }
    ~TSmallDisk()
    {
        if (FMounted)
            ::umount2(QFile::encodeName(FAt).constData(), MNT_DETACH);
    }
    TSmallDisk(const TSmallDisk&) = delete;
    TSmallDisk& operator=(const TSmallDisk&) = delete;

    bool Mounted() const { return FMounted; }
    // Why it is not mounted.
    const QString& Why() const { return FWhy; }
    // The mounted folder, with a trailing "/".
    QString Path() const { return FAt + u'/'; }

    // Writes a filler file until the file system takes no more byte, then gives RoomKiB back:
    // a write larger than that fails part way, as on a disk that fills up while it is written.
    bool Fill(int RoomKiB = 0)
    {
        const QByteArray Name = QFile::encodeName(Path() + QStringLiteral(".filler"));
        const int Fd = ::open(Name.constData(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
        if (Fd < 0)
            return false;
        const QByteArray Chunk(64 * 1024, 'f');
        for (qsizetype Size = Chunk.size(); Size > 0; Size /= 2)
            while (::write(Fd, Chunk.constData(), size_t(Size)) == Size) {
            }
        bool Full = ::write(Fd, "f", 1) < 0 && errno == ENOSPC;
        if (Full && RoomKiB > 0) {
            const off_t Size = ::lseek(Fd, 0, SEEK_END);
            Full = Size >= off_t(RoomKiB) * 1024 && ::ftruncate(Fd, Size - off_t(RoomKiB) * 1024) == 0;
        }
        ::close(Fd);
        return Full;
    }
    // Removes the filler: the file system has room again.
    void Free() { QFile::remove(Path() + QStringLiteral(".filler")); }

    // The names in the folder other than the filler.
    QStringList Names(const QString& Sub = QString()) const
    {
        QStringList L = QDir(Path() + Sub).entryList(QDir::Files | QDir::Hidden | QDir::System);
        L.removeAll(QStringLiteral(".filler"));
        return L;
    }

private:
    QTemporaryDir FDir;
    QString FAt;
    bool FMounted = false;
    QString FWhy;
};
