#include "RUV/RuvCommonMemoryStream.h"

#include "platform/InstanceIpc.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

QString TCommonMemoryStream::BlockPath(const QByteArray& Name)
{
    const QString Dir = UserRuntimeDir();
    return Dir.isEmpty() ? QString() : Dir + u'/' + QString::fromLocal8Bit(Name);
}

TCommonMemoryStream::TCommonMemoryStream(const QByteArray& Name, int32_t Size) : FSize(Size)
{
    auto Fail = [&Name]() {
        return EFCreateError(QStringLiteral("共有メモリ[") + QString::fromLocal8Bit(Name) +
                             QStringLiteral("]を開けません"));
    };
    if (Name.isEmpty() || Name.contains('/') || Name == "." || Name == ".." || Name.size() > 200 || Size <= 0)
        throw Fail();
    const QString Path = BlockPath(Name);
    if (Path.isEmpty())
        throw Fail();
    const QByteArray File = QFile::encodeName(Path);
    // Create the block, or open the one that exists; a block removed between the two tries
    // is created again. A link in its place is never followed: it, and anything else that is
    // not a block file of this user (a FIFO, a folder, another user's file), is replaced.
    for (int Try = 0; Try < 5 && FMapping < 0; ++Try) {
        FMapping = ::open(File.constData(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (FMapping >= 0) {
            FAlreadyExists = false;
            break;
        }
        if (errno == EEXIST) {
            FMapping = ::open(File.constData(), O_RDWR | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
            struct stat St{};
            if (FMapping >= 0 && ::fstat(FMapping, &St) == 0 && S_ISREG(St.st_mode) && St.st_uid == ::geteuid()) {
                FAlreadyExists = true;
                break;
            }
            if (FMapping >= 0)
                ::close(FMapping);
            else if (errno == ENOENT)
                continue;
            FMapping = -1;
        }
        if (!ClearRuntimeEntry(Path, TRuntimeEntry::File))
            break;
    }
    if (FMapping < 0)
        throw Fail();
    struct stat St{};
    if (::fstat(FMapping, &St) != 0 || !S_ISREG(St.st_mode) || St.st_uid != ::geteuid()) {
        ::close(FMapping);
        throw Fail();
    }
    // The sticky bit keeps the runtime folder's clean-up from removing a block that goes
    // untouched for long.
    if (!FAlreadyExists)
        ::fchmod(FMapping, 0600 | S_ISVTX);
    else if (!(St.st_mode & S_ISVTX))
        ::fchmod(FMapping, (St.st_mode & 07777) | S_ISVTX);
    // The creator may not have sized the block yet; growing it fills zeros either way.
    if (St.st_size < Size && ::ftruncate(FMapping, Size) != 0) {
        ::close(FMapping);
        throw Fail();
    }
    FView = ::mmap(nullptr, size_t(Size), PROT_READ | PROT_WRITE, MAP_SHARED, FMapping, 0);
    if (FView == MAP_FAILED) {
        FView = nullptr;
        ::close(FMapping);
        throw Fail();
    }
}

TCommonMemoryStream::~TCommonMemoryStream()
{
    if (FView)
        ::munmap(FView, size_t(FSize));
    if (FMapping >= 0)
        ::close(FMapping);
}

void TCommonMemoryStream::SetSize(int64_t) {}

int32_t TCommonMemoryStream::Read(void* Buffer, int32_t Count)
{
    if (FPosition < 0 || Count < 0 || FPosition >= FSize)
        return 0;
    const int32_t N = int32_t(std::min<int64_t>(Count, FSize - FPosition));
    std::memcpy(Buffer, static_cast<const char*>(FView) + FPosition, size_t(N));
    FPosition += N;
    Accessed(0);
    return N;
}

int32_t TCommonMemoryStream::Write(const void* Buffer, int32_t Count)
{
    if (FPosition < 0 || Count < 0 || FPosition + Count <= 0)
        return 0;
    if (FPosition + Count > FSize)
        throw EAccessViolation(QStringLiteral("共有メモリを逸脱した書き込み"));
    std::memcpy(static_cast<char*>(FView) + FPosition, Buffer, size_t(Count));
    FPosition += Count;
    Accessed(1);
    return Count;
}

int64_t TCommonMemoryStream::Seek(int64_t Offset, int Origin)
{
    switch (Origin) {
    case soFromBeginning: FPosition = Offset; break;
    case soFromCurrent: FPosition += Offset; break;
    case soFromEnd: FPosition = FSize + Offset; break;
    default: break;
    }
    return FPosition;
}

void TCommonMemoryStream::Accessed(int) {}
