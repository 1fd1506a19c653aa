/*
 * Cuts a buffered byte stream into decoded lines and tokens, and writes lines back in the current
 * charset. ReadLine and ReadToken choose their path by FCharset: 16-bit units, 32-bit units, or
 * raw bytes that are decoded once the whole piece is collected. The byte and 16-bit paths take
 * runs straight from FBuffer and advance FBufPos themselves; they fall back to Read when the
 * buffer runs short, the mode is not bmRead or OnRead is set. A line end is settled by reading one
 * unit ahead and seeking back if that unit belongs to the next line.
 */
#include "RUV/RuvStrStream.h"

#include "RUV/RuvError.h"
#include "RUV/jconvert.h"
#include "platform/CodePage.h"

#include <QtEndian>
#include <algorithm>
#include <cstring>

namespace {

constexpr uint8_t CR = 13, LF = 10;

// Two different line-end units form one line end in either order, while two equal ones are
// separate: CR CR ends two lines. The parameters are 32 bits wide so that bytes, 16-bit and 32-bit
// units all fit.
inline bool IsLineEndPair(uint32_t First, uint32_t Second)
{
    return (First == CR && Second == LF) || (First == LF && Second == CR);
}

// One UTF-32 unit into UTF-16; what is no character (a surrogate or beyond U+10FFFF) becomes
// U+FFFD.
inline void AppendUnit32(QString& S, uint32_t U)
{
    // U+1F600, for example, becomes the pair D83D DE00, so one unit of input can add two to S.
    if (U >= 0x10000 && U <= 0x10FFFF) {
        S += QChar(QChar::highSurrogate(U));
        S += QChar(QChar::lowSurrogate(U));
    } else if (U > 0x10FFFF || (U >= 0xD800 && U <= 0xDFFF)) {
        S += QChar(QChar::ReplacementCharacter);
    } else {
        S += QChar(char16_t(U));
    }
}

} // namespace

QString StrCharsetXMLName(TStrCharset Charset)
{
    switch (Charset) {
    case csShiftJIS: return QStringLiteral("Shift_JIS");
    case csEUCJP: return QStringLiteral("EUC_JP");
    case csUTF8: return QStringLiteral("UTF-8");
    case csUTF16LE: return QStringLiteral("UTF-16");
    // The empty name is what makes WriteXMLDeclaration raise.
    default: return QString();
    }
}

QByteArray StrCharsetBOM(TStrCharset Charset)
{
    switch (Charset) {
    case csUTF8: return QByteArray("\xEF\xBB\xBF", 3);
    case csUTF16BE: return QByteArray("\xFE\xFF", 2);
    case csUTF16LE: return QByteArray("\xFF\xFE", 2);
    default: return QByteArray();
    }
}

QString DecodeStrCharset(const char* Data, qsizetype Len, TStrCharset Charset)
{
    switch (Charset) {
    case csShiftJIS: return AnsiToWide(Data, Len);
    // fromRawData does not copy, so Data has to stay valid until the conversion has finished.
    case csEUCJP: return AnsiToWide(EUCToSJIS(QByteArray::fromRawData(Data, Len)));
    case csUTF8: return QString::fromUtf8(Data, Len);
    case csUTF16BE:
    case csUTF16LE: {
        // Every unit is filled by the loop, so S need not be initialized. Len / 2 rounds down: 5
        // bytes give 2 units. Surrogates are copied unchecked, unlike in the UTF-32 branch.
        QString S(Len / 2, Qt::Uninitialized);
        auto* Out = reinterpret_cast<char16_t*>(S.data());
        const auto* In = reinterpret_cast<const uint8_t*>(Data);
        for (qsizetype I = 0; I < Len / 2; ++I)
            Out[I] = Charset == csUTF16BE ? qFromBigEndian<uint16_t>(In + 2 * I) : qFromLittleEndian<uint16_t>(In + 2 * I);
        return S;
    }
    case csUTF32BE:
    case csUTF32LE: {
        QString S;
        // Only a first estimate: a character above U+FFFF takes two units, and S then grows by
        // itself.
        S.reserve(Len / 4);
        const auto* In = reinterpret_cast<const uint8_t*>(Data);
        for (qsizetype I = 0; I + 4 <= Len; I += 4)
            AppendUnit32(S, Charset == csUTF32BE ? qFromBigEndian<uint32_t>(In + I) : qFromLittleEndian<uint32_t>(In + I));
        return S;
    }
    default:
        // Not a charset code of ours: the bytes as code page 932, as for code 0.
        return AnsiToWide(Data, Len);
    }
}

// ---------------------------------------------------------------- TStrStream

TStrStream::TStrStream(TStream* Stream, int32_t BufferSize) : TByteOrderStream(Stream, BufferSize) {}

bool TStrStream::NextByte(uint8_t& B)
{
    return TakeBufferedByte(B) || Read(&B, 1) == 1;
}

bool TStrStream::NextUnit16(uint16_t& U)
{
    uint8_t B[2];
    // The direct copy needs both bytes in the buffer. A single byte left over is a case for Read,
    // so a unit that straddles a refill needs no handling here.
    if (FMode == bmRead && !OnRead && FBufCount - FBufPos >= 2) {
        std::memcpy(B, FBuffer.data() + FBufPos, 2);
        FBufPos += 2;
    } else if (Read(B, 2) != 2) {
        return false;
    }
    // Any charset other than UTF-16BE counts as little-endian, also when ReadWideLine is called
    // directly under a byte charset.
    U = FCharset == csUTF16BE ? qFromBigEndian<uint16_t>(B) : qFromLittleEndian<uint16_t>(B);
    return true;
}

bool TStrStream::NextUnit32(uint32_t& U)
{
    uint8_t B[4];
    if (FMode == bmRead && !OnRead && FBufCount - FBufPos >= 4) {
        std::memcpy(B, FBuffer.data() + FBufPos, 4);
        FBufPos += 4;
    } else if (Read(B, 4) != 4) {
        return false;
    }
    U = FCharset == csUTF32BE ? qFromBigEndian<uint32_t>(B) : qFromLittleEndian<uint32_t>(B);
    return true;
}

uint8_t TStrStream::ReadByte()
{
    uint8_t B = 0;
    // The result is dropped because B keeps its 0 at the end. A stored zero byte looks the same,
    // so callers need Eof to tell them apart.
    NextByte(B);
    return B;
}

uint16_t TStrStream::ReadWord()
{
    // Zeroed so that the end of the stream gives 0.
    uint8_t B[2] = {0, 0};
    Read(B, 2);
    return qFromLittleEndian<uint16_t>(B);
}

// Each round either copies a run from the buffer or, when that is empty, gets one byte through
// Read. Comparing single bytes is enough, since CR and LF do not occur inside a multi-byte
// character of Shift_JIS, EUC-JP or UTF-8.
QByteArray TStrStream::ReadAnsiLine()
{
    QByteArray R;
    for (;;) {
        uint8_t B;
        if (FMode == bmRead && !OnRead && FBufPos < FBufCount) {
            // Take the run of line bytes in the buffer at once.
            const uint8_t* P = FBuffer.data();
            int32_t I = FBufPos;
            while (I < FBufCount && P[I] != CR && P[I] != LF)
                ++I;
            R.append(reinterpret_cast<const char*>(P) + FBufPos, I - FBufPos);
            FBufPos = I;
            if (I == FBufCount)
                continue;  // the buffer is used up: the next round refills it
            B = P[FBufPos++];
        } else {
            // A last line without a line end is returned as it stands. At the very end that is
            // empty, just like a blank line.
            if (Read(&B, 1) != 1)
                return R;
            if (B != CR && B != LF) {
                R.append(char(B));
                continue;
            }
        }
        uint8_t Next;
        // Only a matching partner is swallowed. In "a LF LF b" the second LF is given back and
        // ends an empty line of its own; in "a CR LF b" the LF is consumed here.
        if (NextByte(Next) && !IsLineEndPair(B, Next))
            Seek(-1, soFromCurrent);
        return R;
    }
}

namespace {

// Appends N 16-bit units stored at P (in the given byte order) to R, growing R geometrically.
void AppendUnits16(QString& R, const uint8_t* P, int32_t N, bool BigEndian)
{
    if (N <= 0)
        return;
    const qsizetype Old = R.size();
    // Doubling keeps the copying low when a long line arrives in many runs. An empty R with
    // capacity 0 that takes 10 units reserves 138.
    if (R.capacity() < Old + N)
        R.reserve(std::max<qsizetype>(2 * R.capacity(), Old + N + 128));
    R.resize(Old + N);
    auto* Out = reinterpret_cast<char16_t*>(R.data()) + Old;
    if (BigEndian) {
        for (int32_t I = 0; I < N; ++I)
            Out[I] = char16_t(P[2 * I] << 8 | P[2 * I + 1]);
    } else {
        // On a little-endian host these units already have the layout of char16_t, so they need no
        // conversion.
        std::memcpy(Out, P, size_t(N) * 2);
    }
}

// Appends the units at P up to the first one that Stop accepts (at most Avail), answers how many
// were taken; U is the stopping unit when fewer than Avail were taken.
template <class TStop>
int32_t TakeUnits16(QString& R, const uint8_t* P, int32_t Avail, bool BigEndian, uint16_t& U, TStop Stop)
{
    int32_t N = 0;
    for (; N < Avail; ++N) {
        // U is a stopping unit only after an early break. When N reaches Avail it is just the last
        // unit taken, so callers test N before they use U.
        U = BigEndian ? uint16_t(P[2 * N] << 8 | P[2 * N + 1]) : uint16_t(P[2 * N] | P[2 * N + 1] << 8);
        if (Stop(U))
            break;
    }
    AppendUnits16(R, P, N, BigEndian);
    return N;
}

}  // namespace

QString TStrStream::ReadWideLine()
{
    QString R;
    const bool BigEndian = FCharset == csUTF16BE;
    for (;;) {
        uint16_t U;
        if (FMode == bmRead && !OnRead && FBufCount - FBufPos >= 2) {
            // Take the run of whole line units in the buffer at once.
            const uint8_t* P = FBuffer.data() + FBufPos;
            const int32_t Avail = (FBufCount - FBufPos) / 2;
            const int32_t N = TakeUnits16(R, P, Avail, BigEndian, U, [](uint16_t C) { return C == CR || C == LF; });
            // With 7 bytes in the buffer Avail is 3. If none of these units ends the line, 6 bytes
            // are taken and the odd one goes through NextUnit16 in the next round.
            FBufPos += 2 * N;
            if (N == Avail)
                continue;  // the buffer is used up (or holds half a unit): the next round goes on
            // Steps over the line end itself, which U keeps for the pair test below.
            FBufPos += 2;
        } else {
            if (!NextUnit16(U))
                return R;
            if (U != CR && U != LF) {
                R += QChar(U);
                continue;
            }
        }
        uint16_t Next;
        if (NextUnit16(Next) && !IsLineEndPair(U, Next))
            Seek(-2, soFromCurrent);
        return R;
    }
}

QString TStrStream::ReadUnit32Line()
{
    QString R;
    uint32_t U;
    // An incomplete last unit makes NextUnit32 fail as the end does, so it is dropped and the line
    // so far is returned.
    while (NextUnit32(U)) {
        if (U == CR || U == LF) {
            uint32_t Next;
            if (NextUnit32(Next) && !IsLineEndPair(U, Next))
                Seek(-4, soFromCurrent);
            break;
        }
        AppendUnit32(R, U);
    }
    return R;
}

QString TStrStream::ReadLine()
{
    switch (FCharset) {
    case csUTF16BE:
    case csUTF16LE: return ReadWideLine();
    case csUTF32BE:
    case csUTF32LE: return ReadUnit32Line();
    default: {
        // Decoding waits for the whole line, so a multi-byte character cut by a buffer refill is
        // complete again by then.
        const QByteArray Line = ReadAnsiLine();
        return DecodeStrCharset(Line, FCharset);
    }
    }
}

QString TStrStream::ReadToken(const TTokenDelimitersW& Delimiters)
{
    // Cleared before the Eof test, so that a call at the end does not report the delimiter of the
    // call before.
    FTokenDelimited = false;
    if (Eof())
        return QString();
    // Delimiters have 16 bits, so a UTF-32 unit above 0xFFFF matches none of them.
    auto IsDelimiter = [&](uint32_t U) {
        for (char16_t D : Delimiters)
            if (D == U)
                return true;
        return false;
    };
    switch (FCharset) {
    case csUTF16BE:
    case csUTF16LE: {
        QString R;
        const bool BigEndian = FCharset == csUTF16BE;
        for (;;) {
            uint16_t U;
            if (FMode == bmRead && !OnRead && FBufCount - FBufPos >= 2) {
                // Take the run of token units in the buffer at once.
                const uint8_t* P = FBuffer.data() + FBufPos;
                const int32_t Avail = (FBufCount - FBufPos) / 2;
                const int32_t N = TakeUnits16(R, P, Avail, BigEndian, U, IsDelimiter);
                FBufPos += 2 * N;
                if (N == Avail)
                    continue;  // the buffer is used up (or holds half a unit): the next round goes on
                FBufPos += 2;
            } else {
                if (!NextUnit16(U))
                    return R;
                if (!IsDelimiter(U)) {
                    R += QChar(U);
                    continue;
                }
            }
            // Delimiters are not paired as line ends are: with CR and LF both in the set, "a CR LF
            // b" gives "a", an empty token and "b".
            FTokenDelimited = true;
            return R;
        }
    }
    case csUTF32BE:
    case csUTF32LE: {
        QString R;
        uint32_t U;
        while (NextUnit32(U)) {
            if (IsDelimiter(U)) {
                FTokenDelimited = true;
                break;
            }
            AppendUnit32(R, U);
        }
        return R;
    }
    default: {
        // One lookup per byte replaces a search through the delimiters. Only the low byte counts,
        // so a delimiter 0x3042 stops at the byte 0x42.
        bool Set[256] = {};
        for (char16_t D : Delimiters)
            Set[D & 0xFF] = true;
        QByteArray R;
        for (;;) {
            if (FMode == bmRead && !OnRead && FBufPos < FBufCount) {
                // Take the run of token bytes in the buffer at once.
                const uint8_t* P = FBuffer.data();
                int32_t I = FBufPos;
                while (I < FBufCount && !Set[P[I]])
                    ++I;
                R.append(reinterpret_cast<const char*>(P) + FBufPos, I - FBufPos);
                FBufPos = I;
                if (I == FBufCount)
                    continue;  // the buffer is used up: the next round refills it
                ++FBufPos;
            } else {
                uint8_t B;
                // Leaves FTokenDelimited false; the bytes collected so far are still decoded and
                // returned.
                if (!NextByte(B))
                    break;
                if (!Set[B]) {
                    R.append(char(B));
                    continue;
                }
            }
            FTokenDelimited = true;
            break;
        }
        return DecodeStrCharset(R, FCharset);
    }
    }
}

void TStrStream::WriteBOM()
{
    const QByteArray BOM = StrCharsetBOM(FCharset);
    // The mark goes to the current position, so this call belongs before the first line.
    if (!BOM.isEmpty())
        WriteBuffer(BOM.constData(), int32_t(BOM.size()));
}

void TStrStream::WriteAnsiLine(const QByteArray& S)
{
    if (!S.isEmpty())
        WriteBuffer(S.constData(), int32_t(S.size()));
    if (FLineFeedOnly)
        WriteBuffer("\n", 1);
    else
        WriteBuffer("\r\n", 2);
}

void TStrStream::WriteWideLine(const QString& S)
{
    // size() counts UTF-16 units of two bytes each, surrogates included.
    if (!S.isEmpty())
        WriteBuffer(S.constData(), int32_t(S.size() * 2));
    // The literals contain zero bytes, so their lengths are given explicitly.
    if (FLineFeedOnly)
        WriteBuffer("\n\0", 2);
    else
        WriteBuffer("\r\0\n\0", 4);
}

void TStrStream::RaiseUnwritable(const QString& Method)
{
    RaiseMethodErrorDetail<EBufStreamError>(this, Method, QStringLiteral("この文字コードでは書き込めません"),
                                            QString::number(FCharset));
}

void TStrStream::WriteLine(const QString& S)
{
    switch (FCharset) {
    case csShiftJIS: WriteAnsiLine(WideToAnsi(S)); break;
    // EUC is reached through code page 932, so only characters that page can hold come through.
    case csEUCJP: WriteAnsiLine(SJISToEUC(WideToAnsi(S))); break;
    case csUTF8: WriteAnsiLine(S.toUtf8()); break;
    case csUTF16LE: WriteWideLine(S); break;
    default: RaiseUnwritable(QStringLiteral("WriteLine"));
    }
}

void TStrStream::WriteXMLDeclaration(const QString& Version)
{
    // Checked before anything is written, so a refused charset adds nothing to the stream.
    const QString Name = StrCharsetXMLName(FCharset);
    if (Name.isEmpty())
        RaiseUnwritable(QStringLiteral("WriteXMLDeclaration"));
    // The name "UTF-16" does not tell the byte order. The mark does, and it has to be written
    // first with WriteBOM.
    WriteLine(QStringLiteral("<?xml version=\"") + Version + QStringLiteral("\" encoding=\"") + Name +
              QStringLiteral("\" ?>"));
}
