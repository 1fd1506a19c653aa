/*
 * Decodes a gzip member piece by piece as its bytes are written in. Write appends the input to
 * FPending and runs the step for the current FState; a step returns true once its part of the
 * format is complete, and the state then advances from 0 (header) to 7 (done). A step that lacks
 * bytes returns false and is tried again on the next Write. StepData inflates and passes the
 * output through Emit, which keeps the CRC and length that StepTrailer compares at the end.
 */
#include "net/GzipStream.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>

namespace {
// The largest decoded block handed to the destination at once; StepData keeps a buffer of this
// size on the stack.
constexpr int PortionSize = 32768;
}

// Owns the zlib state. The negative window size selects raw deflate, because the gzip header and
// trailer are parsed by the steps here and not by zlib.
struct TGzipDecompressStream::TInflater {
    z_stream Z{};
    bool Open = false;
    TInflater()
    {
        if (inflateInit2(&Z, -15) != Z_OK)
            throw EZDecompressionError(QStringLiteral("inflate could not be initialised"));
        Open = true;
    }
    ~TInflater()
    {
        if (Open)
            inflateEnd(&Z);
    }
};

TGzipDecompressStream::TGzipDecompressStream(TStream* Destination, int64_t MaxOutput)
    : FDest(Destination), FMaxOutput(MaxOutput)
{
}

TGzipDecompressStream::~TGzipDecompressStream() = default;

int64_t TGzipDecompressStream::Seek(int64_t Offset, int Origin)
{
    if ((Origin == soFromBeginning && Offset == FPosition) ||
        ((Origin == soFromCurrent || Origin == soFromEnd) && Offset == 0))
        return FPosition;
    throw EStreamError(QStringLiteral("TGzipDecompressStream can't change seek position"));
}

// Input leaves FPending through here while decoding goes on, so FConsumed gives Write its return
// value.
void TGzipDecompressStream::Consume(int N)
{
    FPending.remove(0, N);
    FConsumed += N;
}

// The result can differ from Count in both directions: a first Write of 1 byte returns 0, and a
// second of 9 bytes completes the fixed header and returns 10.
int32_t TGzipDecompressStream::Write(const void* Buffer, int32_t Count)
{
    if (Count <= 0)
        return 0;
    if (FState == 7)
        return 0;  // nothing more is decoded; trailing bytes are dropped, not stored
    const int64_t Before = FConsumed;
    FPending.append(static_cast<const char*>(Buffer), Count);
    for (;;) {
        bool Finished = false;
        switch (FState) {
        case 0: Finished = StepHeader(); break;
        case 1: Finished = StepExtra(); break;
        case 2: Finished = StepText(8, FFileName); break;
        case 3: Finished = StepText(16, FComment); break;
        case 4: Finished = StepHeaderCRC(); break;
        case 5: Finished = StepData(); break;
        case 6: Finished = StepTrailer(); break;
        default: break;
        }
        if (!Finished)
            break;
        // The case numbers follow the order of the parts in the format, so a finished step needs
        // no more than an increment. Optional parts whose flag is not set finish at once without
        // consuming anything.
        ++FState;
        if (FState == 7) {
            FPending.clear();
            break;
        }
    }
    const int32_t Result = int32_t(FConsumed - Before);
    FPosition += Result;
    return Result;
}

// The two signature bytes are checked as soon as they are there, so other data fails early.
// Nothing is consumed until all 10 bytes have arrived.
bool TGzipDecompressStream::StepHeader()
{
    const auto* P = reinterpret_cast<const uint8_t*>(FPending.constData());
    if (FPending.size() < 2)
        return false;
    if (P[0] != 0x1F || P[1] != 0x8B)
        throw EGzipInvalidFileError(QStringLiteral("This is not gzip!"));
    if (FPending.size() < 10)
        return false;
    if (P[2] != 8)
        throw EGzipUnknownMethodError(QStringLiteral("Unknown Compression Method!"));
    FFlags = P[3];
    FTextFlag = (FFlags & 1) != 0;
    const uint32_t Secs = uint32_t(P[4]) | uint32_t(P[5]) << 8 | uint32_t(P[6]) << 16 | uint32_t(P[7]) << 24;
    // The stamp counts seconds and TDateTime counts days: 86400 seconds add 1.0 and give 25570.0.
    FModifiedTime = 25569.0 + double(Secs) / 86400.0;
    FExtraFlags = P[8];
    FOS = P[9];
    Consume(10);
    return true;
}

bool TGzipDecompressStream::StepExtra()
{
    if (!(FFlags & 4))
        return true;
    if (FPending.size() < 2)
        return false;
    const auto* P = reinterpret_cast<const uint8_t*>(FPending.constData());
    // The length is stored low byte first: bytes 04 00 mean 4, so 6 bytes must be pending before
    // the field is taken.
    const int L = P[0] + 256 * P[1];
    if (FPending.size() < L + 2)
        return false;
    FExtra = FPending.mid(2, L);
    Consume(L + 2);
    return true;
}

// Consumes text even before its closing zero has come, so a long name does not pile up in
// FPending. "abc" followed by "d" and a zero byte gives "abcd" over two calls. Text beyond
// MaxHeaderText is consumed but not kept.
bool TGzipDecompressStream::StepText(uint8_t Flag, QByteArray& Text)
{
    if (!(FFlags & Flag))
        return true;
    const qsizetype Zero = FPending.indexOf('\0');
    const qsizetype Take = Zero < 0 ? FPending.size() : Zero;
    const qsizetype Room = std::max<qsizetype>(0, MaxHeaderText - Text.size());
    Text.append(FPending.constData(), std::min(Take, Room));
    if (Zero < 0) {
        Consume(int(Take));
        return false;
    }
    Consume(int(Zero + 1));
    return true;
}

bool TGzipDecompressStream::StepHeaderCRC()
{
    if (!(FFlags & 2))
        return true;
    if (FPending.size() < 2)
        return false;
    Consume(2);
    return true;
}

void TGzipDecompressStream::Emit(const uint8_t* Data, int N)
{
    if (N <= 0)
        return;
    // Checked before writing, so the destination does not receive the portion that would pass the
    // limit.
    if (FMaxOutput >= 0 && FTotalOut + N > FMaxOutput)
        throw EGzipCorruptDataError(QStringLiteral("Decoded data exceeds the size limit"));
    FCRC = uint32_t(crc32(FCRC, Data, uInt(N)));
    if (FDest)
        FDest->WriteBuffer(Data, N);
    FTotalOut += N;
}

bool TGzipDecompressStream::StepData()
{
    if (FPending.isEmpty())
        return false;
    if (!FInflater)
        FInflater = std::make_unique<TInflater>();
    z_stream& Z = FInflater->Z;
    const int Fed = int(FPending.size());
    Z.next_in = reinterpret_cast<Bytef*>(FPending.data());
    Z.avail_in = uInt(Fed);
    uint8_t Portion[PortionSize];
    bool Ended = false;
    for (;;) {
        Z.next_out = Portion;
        Z.avail_out = PortionSize;
        const int Rc = inflate(&Z, Z_NO_FLUSH);
        const int Got = PortionSize - int(Z.avail_out);
        // Z_BUF_ERROR is no failure here: it comes when the last portion was filled exactly and
        // neither input nor output is left. Got is then 0 and the loop ends.
        if (Rc != Z_OK && Rc != Z_STREAM_END && Rc != Z_BUF_ERROR) {
            const QString Msg = Z.msg ? QString::fromLatin1(Z.msg) : QStringLiteral("inflate error %1").arg(Rc);
            throw EZDecompressionError(Msg);
        }
        Emit(Portion, Got);
        if (Rc == Z_STREAM_END) {
            Ended = true;
            break;
        }
        // A full portion may mean more output is waiting inside zlib, so the loop goes on: 40000
        // decoded bytes leave as 32768 and 7232.
        if (Got < PortionSize)
            break;  // the inflater needs more input
    }
    const int Left = int(Z.avail_in);
    Consume(Fed - Left);  // unused bytes stay pending: they follow the deflate data
    if (Ended) {
        FInflater.reset();
        return true;
    }
    return false;
}

// CRC and length are stored low byte first. The length is compared in 32 bits: a total of
// 4294967301 bytes matches a stored 5.
bool TGzipDecompressStream::StepTrailer()
{
    if (FPending.size() < 8)
        return false;
    const auto* P = reinterpret_cast<const uint8_t*>(FPending.constData());
    const uint32_t Crc = uint32_t(P[0]) | uint32_t(P[1]) << 8 | uint32_t(P[2]) << 16 | uint32_t(P[3]) << 24;
    const uint32_t Len = uint32_t(P[4]) | uint32_t(P[5]) << 8 | uint32_t(P[6]) << 16 | uint32_t(P[7]) << 24;
    if (Crc != FCRC)
        throw EGzipCorruptDataError(QStringLiteral("Invalid CRC"));
    if (Len != uint32_t(FTotalOut))  // the trailer keeps the size modulo 2^32
        throw EGzipCorruptDataError(QStringLiteral("Invalid Length"));
    Consume(8);
    return true;
}
