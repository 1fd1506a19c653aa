/*
 * Implements the stream helpers once, on top of the virtual Read, Write and Seek, and then the
 * memory and file streams that supply them. Read and Write report a short transfer through their
 * count; ReadBuffer and WriteBuffer turn it into an exception, and copying and loading go through
 * these two. Each stream has a single position shared by reading and writing, so an operation that
 * moves it affects the next transfer.
 */
#include "platform/Classes.h"
#include "platform/DamagedFiles.h"
#include "platform/WholeFileWriter.h"

#include <QFile>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
const QString SReadError = QStringLiteral("Stream read error");
const QString SWriteError = QStringLiteral("Stream write error");
}

// The default for streams of fixed size; a stream that can be resized overrides it.
void TStream::SetSize(int64_t)
{
    throw EStreamError(ClassName() + QStringLiteral(": the size of this stream cannot be changed"));
}

int64_t TStream::Size()
{
    // Measures by seeking to the end, so the old position is saved first and restored afterwards.
    // This needs a stream that can seek.
    const int64_t Pos = Seek(0, soFromCurrent);
    const int64_t Result = Seek(0, soFromEnd);
    Seek(Pos, soFromBeginning);
    return Result;
}

void TStream::ReadBuffer(void* Buffer, int32_t Count)
{
    if (Count != 0 && Read(Buffer, Count) != Count)
        throw EReadError(SReadError);
}

void TStream::WriteBuffer(const void* Buffer, int32_t Count)
{
    if (Count != 0 && Write(Buffer, Count) != Count)
        throw EWriteError(SWriteError);
}

int64_t TStream::CopyFrom(TStream* Source, int64_t Count)
{
    // Zero means the whole source, which is rewound first; the target is written from its current
    // position. An empty source leaves the count at 0 and copies nothing.
    if (Count == 0) {
        Source->SetPosition(0);
        Count = Source->Size();
    }
    const int64_t Result = Count;
    // Long copies go in pieces of at most 0xF000 + 1 = 61441 bytes: 100000 bytes take two passes,
    // of 61441 and 38559. If a pass raises, the pieces already written stay in the target.
    std::vector<uint8_t> Buf(size_t(std::min<int64_t>(Count, 0xF000)) + 1);
    while (Count > 0) {
        const int32_t N = int32_t(std::min<int64_t>(Count, int64_t(Buf.size())));
        Source->ReadBuffer(Buf.data(), N);
        WriteBuffer(Buf.data(), N);
        Count -= N;
    }
    return Result;
}

// ---------------------------------------------------------------- TMemoryStream

TMemoryStream::TMemoryStream(const QByteArray& Data)
    : FData(reinterpret_cast<const uint8_t*>(Data.constData()),
            reinterpret_cast<const uint8_t*>(Data.constData()) + Data.size())
{
}

int32_t TMemoryStream::Read(void* Buffer, int32_t Count)
{
    // Seek may leave the position before the start or past the end; both read as end of data.
    if (Count <= 0 || FPosition < 0 || FPosition >= Size())
        return 0;
    const int64_t N = std::min<int64_t>(Count, Size() - FPosition);
    std::memcpy(Buffer, FData.data() + FPosition, size_t(N));
    FPosition += N;
    return int32_t(N);
}

int32_t TMemoryStream::Write(const void* Buffer, int32_t Count)
{
    if (Count <= 0 || FPosition < 0)
        return 0;
    const int64_t End = FPosition + Count;
    // Grows only when the write passes the end. If the position was already beyond it, resize
    // fills the gap with zeros: 2 bytes written at position 10 of a 4-byte stream make it 12 long,
    // with bytes 4 to 9 zero.
    if (End > Size())
        FData.resize(size_t(End));
    std::memcpy(FData.data() + FPosition, Buffer, size_t(Count));
    FPosition = End;
    return Count;
}

int64_t TMemoryStream::Seek(int64_t Offset, int Origin)
{
    // The position is not clamped here; Read and Write check it. From the end, a negative offset
    // moves back into the data.
    switch (Origin) {
    case soFromBeginning: FPosition = Offset; break;
    case soFromCurrent: FPosition += Offset; break;
    case soFromEnd: FPosition = Size() + Offset; break;
    }
    return FPosition;
}

void TMemoryStream::SetSize(int64_t NewSize)
{
    FData.resize(size_t(std::max<int64_t>(NewSize, 0)));
    if (FPosition > NewSize)
        FPosition = NewSize;
}

void TMemoryStream::Clear()
{
    FData.clear();
    FPosition = 0;
}

void TMemoryStream::LoadFromStream(TStream* Stream)
{
    // Loads the source from its start, wherever it stood, and replaces the old contents. The
    // buffer is resized before reading, so a short read raises with the old data already gone.
    Stream->SetPosition(0);
    const int64_t N = Stream->Size();
    SetSize(N);
    if (N > 0)
        Stream->ReadBuffer(FData.data(), int32_t(N));
    FPosition = 0;
}

void TMemoryStream::SaveToStream(TStream* Stream)
{
    // Writes the full contents whatever this stream's position is, and leaves that position alone.
    if (!FData.empty())
        Stream->WriteBuffer(FData.data(), int32_t(FData.size()));
}

void TMemoryStream::LoadFromFile(const QString& FileName)
{
    TFileStream F(FileName, fmOpenRead | fmShareDenyWrite);
    LoadFromStream(&F);
}

void TMemoryStream::SaveToFile(const QString& FileName)
{
    SaveWholeFile(FileName, QByteArrayView(reinterpret_cast<const char*>(FData.data()), qsizetype(FData.size())));
}

// ---------------------------------------------------------------- TFileStream

TFileStream::TFileStream(const QString& FileName, uint16_t Mode) : FFileName(FileName)
{
    const QByteArray Path = QFile::encodeName(FileName);
    // Comparing the high byte lets share flags accompany fmCreate: 0xFF20 still creates the file.
    if (Mode == fmCreate || (Mode & 0xFF00) == fmCreate) {
        FHandle = ::open(Path.constData(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (FHandle < 0)
            throw EFCreateError(QStringLiteral("Cannot create file \"%1\". %2")
                                    .arg(FileName, QString::fromLocal8Bit(std::strerror(errno))));
        return;
    }
    int Flags = O_CLOEXEC;
    // The low two bits alone choose the access; without O_CREAT a missing file is an error here.
    switch (Mode & 3) {
    case fmOpenWrite: Flags |= O_WRONLY; break;
    case fmOpenReadWrite: Flags |= O_RDWR; break;
    default: Flags |= O_RDONLY; break;
    }
    FHandle = ::open(Path.constData(), Flags);
    if (FHandle >= 0) {
        struct stat St {};
        // Opening a directory for reading succeeds on POSIX, so it is detected here and treated as
        // a failed open. The descriptor must be closed at this point, because the destructor does
        // not run when a constructor throws.
        if (::fstat(FHandle, &St) == 0 && S_ISDIR(St.st_mode)) {
            ::close(FHandle);
            FHandle = -1;
            // Set after close, which may change errno, so the message below gives this reason.
            errno = EISDIR;
        } else if ((Mode & 3) == fmOpenRead) {
            // What is read here is what a later save of the file may write over.
            NoteFileReadFrom(FileName, St);
        }
    }
    if (FHandle < 0)
        throw EFOpenError(QStringLiteral("Cannot open file \"%1\". %2")
                              .arg(FileName, QString::fromLocal8Bit(std::strerror(errno))));
}

TFileStream::~TFileStream()
{
    if (FHandle >= 0)
        ::close(FHandle);
}

int32_t TFileStream::Read(void* Buffer, int32_t Count)
{
    if (Count <= 0)
        return 0;
    int32_t Done = 0;
    // One read may deliver less than asked, so it repeats until Count is reached, the file ends or
    // an error occurs. A signal's interruption is retried; on an error the bytes read so far are
    // returned.
    while (Done < Count) {
        const ssize_t N = ::read(FHandle, static_cast<char*>(Buffer) + Done, size_t(Count - Done));
        if (N < 0 && errno == EINTR)
            continue;
        if (N <= 0)
            break;
        Done += int32_t(N);
    }
    return Done;
}

int32_t TFileStream::Write(const void* Buffer, int32_t Count)
{
    if (Count <= 0)
        return 0;
    int32_t Done = 0;
    // Partial writes are continued in the same way; on a full disk the count falls short and
    // WriteBuffer raises.
    while (Done < Count) {
        const ssize_t N = ::write(FHandle, static_cast<const char*>(Buffer) + Done, size_t(Count - Done));
        if (N < 0 && errno == EINTR)
            continue;
        if (N <= 0)
            break;
        Done += int32_t(N);
    }
    return Done;
}

int64_t TFileStream::Seek(int64_t Offset, int Origin)
{
    const int Whence = Origin == soFromCurrent ? SEEK_CUR : Origin == soFromEnd ? SEEK_END : SEEK_SET;
    const off_t R = ::lseek(FHandle, off_t(Offset), Whence);
    // A descriptor that cannot seek, such as a pipe, gives -1, which Position then returns as
    // well.
    return R < 0 ? -1 : int64_t(R);
}

void TFileStream::SetSize(int64_t NewSize)
{
    const int64_t Pos = Position();
    if (::ftruncate(FHandle, off_t(NewSize)) != 0)
        throw EStreamError(QStringLiteral("Cannot set the size of \"%1\"").arg(FFileName));
    // ftruncate leaves the file offset where it was. After cutting to 40 bytes from position 100,
    // the next write would leave a gap of zeros, so the position is moved back to 40.
    if (Pos > NewSize)
        Seek(NewSize, soFromBeginning);
}
