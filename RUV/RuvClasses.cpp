/*
 * Converts numbers and strings to and from little-endian stream fields, and buffers the traffic to
 * a wrapped stream. The string routines build on the integer ones: a length goes first, then the
 * payload. In the buffered stream one buffer serves either reading or writing, so Read, Write and
 * Seek go through Sync before its use changes. FStreamPos mirrors the wrapped position while a
 * mode is active, which holds only if nothing else moves the wrapped stream meanwhile.
 */
#include "RUV/RuvClasses.h"

#include <QtEndian>
#include <algorithm>
#include <cstring>
#include <limits>

static_assert(Q_BYTE_ORDER == Q_LITTLE_ENDIAN, "wide strings are stored as the host's UTF-16 units");

namespace {

const QString SReadError = QStringLiteral("Stream read error");

// Lengths up to this many bytes are read straight away (a short read raises anyway); longer
// ones are first checked against what the stream still holds, so that a corrupt length cannot
// make us allocate gigabytes.
constexpr int64_t SmallField = 65536;

void CheckFieldLength(TStream* Stream, int64_t Bytes)
{
    if (Bytes < 0)
        throw EReadError(SReadError);
    if (Bytes > SmallField) {
        const int64_t Remaining = Stream->Size() - Stream->Position();
        // The 32-bit limit matters for wide strings: 1,200,000,000 characters make 2,400,000,000
        // bytes, too many for the int32_t count handed to ReadBuffer.
        if (Bytes > Remaining || Bytes > std::numeric_limits<int32_t>::max())
            throw EReadError(SReadError);
    }
}

} // namespace

// ---------------------------------------------------------------- field routines

uint8_t StreamReadByte(TStream* Stream)
{
    uint8_t B;
    Stream->ReadBuffer(&B, 1);
    return B;
}

void StreamWriteByte(TStream* Stream, uint8_t Value)
{
    Stream->WriteBuffer(&Value, 1);
}

int32_t StreamReadInteger(TStream* Stream)
{
    uint8_t B[4];
    Stream->ReadBuffer(B, 4);
    return qFromLittleEndian<int32_t>(B);
}

void StreamWriteInteger(TStream* Stream, int32_t Value)
{
    uint8_t B[4];
    qToLittleEndian<int32_t>(Value, B);
    Stream->WriteBuffer(B, 4);
}

double StreamReadDouble(TStream* Stream)
{
    uint8_t B[8];
    Stream->ReadBuffer(B, 8);
    const uint64_t Bits = qFromLittleEndian<uint64_t>(B);
    double D;
    // Copying the bit pattern avoids reading the integer through a double pointer, which the
    // language does not allow.
    std::memcpy(&D, &Bits, 8);
    return D;
}

void StreamWriteDouble(TStream* Stream, double Value)
{
    uint64_t Bits;
    std::memcpy(&Bits, &Value, 8);
    uint8_t B[8];
    qToLittleEndian<uint64_t>(Bits, B);
    Stream->WriteBuffer(B, 8);
}

QByteArray StreamReadString(TStream* Stream)
{
    const int32_t Len = StreamReadInteger(Stream);
    CheckFieldLength(Stream, Len);
    QByteArray S;
    if (Len > 0) {
        S.resize(Len);
        Stream->ReadBuffer(S.data(), Len);
    }
    return S;
}

void StreamWriteString(TStream* Stream, const QByteArray& S)
{
    StreamWriteInteger(Stream, int32_t(S.size()));
    if (!S.isEmpty())
        Stream->WriteBuffer(S.constData(), int32_t(S.size()));
}

QString StreamReadWideString(TStream* Stream)
{
    const int32_t Count = StreamReadInteger(Stream);
    // Widened before doubling, so a huge count cannot overflow on its way to the check; a negative
    // one stays negative and is refused there.
    CheckFieldLength(Stream, int64_t(Count) * 2);
    QString S;
    if (Count > 0) {
        S.resize(Count);
        Stream->ReadBuffer(S.data(), Count * 2);
    }
    return S;
}

void StreamWriteWideString(TStream* Stream, const QString& S)
{
    StreamWriteInteger(Stream, int32_t(S.size()));
    if (!S.isEmpty())
        Stream->WriteBuffer(S.constData(), int32_t(S.size() * 2));
}

// ---------------------------------------------------------------- TBufferedStream

TBufferedStream::TBufferedStream(TStream* Stream, int32_t BufferSize)
{
    if (BufferSize <= 0)
        throw EBufStreamError(QStringLiteral("TBufferedStream.Create: バッファサイズが不正です"));
    // FStream is still null here, so the Sync inside SetStream has nothing to write or give back.
    TBufferedStream::SetStream(Stream, BufferSize);
}

TBufferedStream::~TBufferedStream()
{
    try {
        Sync();
    } catch (...) {
        // A destructor must not throw; a failing wrapped stream loses the waiting bytes.
    }
}

void TBufferedStream::SetStream(TStream* Stream, int32_t BufferSize)
{
    if (BufferSize < 0)
        throw EBufStreamError(QStringLiteral("TBufferedStream.SetStream: バッファサイズが不正です"));
    // Must run while FStream still names the old stream, since waiting bytes belong to that one.
    Sync();
    FStream = Stream;
    FStreamSize = Stream ? Stream->Size() : 0;
    if (BufferSize != 0)
        FBufferSize = BufferSize;
    FBuffer.assign(size_t(FBufferSize), 0);
    FBufPos = 0;
    FBufCount = 0;
    FMode = bmIdle;
    FStreamPos = 0;
}

int64_t TBufferedStream::WrappedPosition()
{
    // FStreamPos is not kept up to date while idle, so the wrapped stream is asked then.
    return FMode == bmIdle ? FStream->Position() : FStreamPos;
}

// Replaces the whole window, so it is called only once the old one is used up. A result of zero or
// less leaves FBufCount at 0, which Read takes as the end of the data.
void TBufferedStream::Fill()
{
    const int32_t N = FStream->Read(FBuffer.data(), FBufferSize);
    FBufCount = std::max(N, 0);
    FBufPos = 0;
    FStreamPos += FBufCount;
}

// Returns how many bytes the wrapped stream accepted, so that Write can notice a short write.
int32_t TBufferedStream::Flush()
{
    int32_t N = 0;
    if (FBufPos > 0) {
        N = std::max(FStream->Write(FBuffer.data(), FBufPos), 0);
        FStreamPos += N;
    }
    FBufPos = 0;
    return N;
}

void TBufferedStream::Sync()
{
    if (FStream) {
        if (FMode == bmRead) {
            // The wrapped stream stands at the end of the window, ahead of the logical position:
            // with 4096 bytes buffered and 100 consumed, it goes back 3996.
            const int32_t Back = FBufCount - FBufPos;
            if (Back > 0)
                FStream->Seek(-Back, soFromCurrent);
        } else if (FMode == bmWrite) {
            Flush();
        }
    }
    FBufPos = 0;
    FBufCount = 0;
    FMode = bmIdle;
}

int32_t TBufferedStream::Read(void* Buffer, int32_t Count)
{
    if (Count < 0)
        throw EBufStreamError(QStringLiteral("TBufferedStream.Read: Count が負です"));
    if (OnRead)
        OnRead(this, Count);
    if (!FStream)
        return 0;
    if (FMode != bmRead) {
        Sync();
        FMode = bmRead;
        // Taken after Sync, which may itself move the wrapped stream; Fill then advances it to the
        // end of the window.
        FStreamPos = FStream->Position();
        Fill();
    }
    auto* Dest = static_cast<uint8_t*>(Buffer);
    int32_t Done = 0;
    while (FBufCount != 0) {
        const int32_t N = std::min(FBufCount - FBufPos, Count - Done);
        if (N > 0) {
            std::memcpy(Dest + Done, FBuffer.data() + FBufPos, size_t(N));
            FBufPos += N;
            Done += N;
        }
        if (Done == Count)
            return Done;
        Fill();
    }
    return Done;
}

int32_t TBufferedStream::Write(const void* Buffer, int32_t Count)
{
    if (Count < 0)
        throw EBufStreamError(QStringLiteral("TBufferedStream.Write: Count が負です"));
    if (!FStream)
        return 0;
    if (FMode != bmWrite) {
        Sync();
        FMode = bmWrite;
        FStreamPos = FStream->Position();
    }
    const auto* Src = static_cast<const uint8_t*>(Buffer);
    int32_t Done = 0;
    // The buffer goes out only when it is full and more bytes remain. With a buffer of 8, writing
    // 20 bytes flushes twice and leaves 4 waiting.
    for (;;) {
        const int32_t N = std::min(FBufferSize - FBufPos, Count - Done);
        if (N > 0) {
            std::memcpy(FBuffer.data() + FBufPos, Src + Done, size_t(N));
            FBufPos += N;
            Done += N;
        }
        if (Done == Count)
            return Done;
        // The buffer is full here, so any smaller result is a short write and ends the loop.
        if (Flush() < FBufferSize)
            return Done;
    }
}

int64_t TBufferedStream::Seek(int64_t Offset, int Origin)
{
    if (!FStream)
        return 0;
    int64_t Target = 0;
    switch (Origin) {
    case soFromCurrent: {
        int64_t Current = 0;
        switch (FMode) {
        // FStreamPos marks the window's end: at 8192 with 4096 bytes buffered and 904 consumed,
        // the logical position is 5000.
        case bmRead: Current = FStreamPos - FBufCount + FBufPos; break;
        case bmWrite: Current = FStreamPos + FBufPos; break;
        default: Current = FStream->Position(); break;
        }
        // A plain position query returns before any Sync, so it neither flushes waiting bytes nor
        // discards the read window.
        if (Offset == 0)
            return Current;
        Target = Current + Offset;
        break;
    }
    case soFromEnd:
        // Waiting bytes may extend the wrapped stream, so they go out before its size is taken.
        if (FMode == bmWrite)
            Sync();
        Target = Offset + FStream->Size();
        break;
    default:
        Target = Offset;
        break;
    }
    if (FMode == bmRead) {
        const int64_t WindowStart = FStreamPos - FBufCount;
        // The upper bound is exclusive: a target at FStreamPos has no byte in the buffer and takes
        // the full seek below.
        if (Target >= WindowStart && Target < FStreamPos) {
            FBufPos = int32_t(Target - WindowStart);
            return Target;
        }
    }
    Sync();
    FStream->Seek(Target, soFromBeginning);
    return Target;
}

void TBufferedStream::SetSize(int64_t NewSize)
{
    // Waiting bytes must go out before the resize, or a later flush could extend the stream again;
    // a read window could likewise keep bytes that were cut off.
    Sync();
    if (FStream)
        FStream->SetSize(NewSize);
}

int64_t TBufferedStream::Size()
{
    if (!FStream)
        return 0;
    const int64_t S = FStream->Size();
    // With a wrapped size of 100, a position of 90 and 20 bytes waiting, the result is 110; writes
    // inside the existing data leave it at 100.
    return FMode == bmWrite ? std::max(S, FStreamPos + FBufPos) : S;
}

bool TBufferedStream::Eof()
{
    if (!FStream)
        return true;
    // FBufCount stays 0 while writing, so waiting bytes alone make this false.
    return FBufPos == FBufCount && WrappedPosition() == FStreamSize;
}
