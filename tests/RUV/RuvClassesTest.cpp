/*
 * Checks the binary field routines, the buffered stream, the error raisers and the comparisons
 * against exact bytes, positions and message texts. In the stream tests, data passes through a
 * memory stream, directly or through a TBufferedStream wrapped around it, and the content or the
 * values read back are compared. A buffered stream still writes to the wrapped stream when it is
 * destroyed, so the wrapped one is declared first, and its content is complete only after a flush
 * or after the inner scope ends.
 */
#include "RUV/RuvClasses.h"
#include "RUV/RuvError.h"
#include "RUV/RuvMath.h"

#include <gtest/gtest.h>
#include <cmath>
#include <limits>

namespace {

// Spaces only group the digits for reading and are removed before decoding; an empty text gives an
// empty array.
QByteArray Hex(const char* H)
{
    return QByteArray::fromHex(QByteArray(H).replace(' ', ""));
}

// A memory stream that counts the calls made on it and can refuse to take more than a given
// number of bytes, to see what the buffered stream asks of the stream it wraps.
class TCountingStream : public TMemoryStream {
public:
    using TMemoryStream::TMemoryStream;
    int Reads = 0, Writes = 0, Seeks = 0;
    // Compared with the total size of the stream, not with the count of a single call; the default
    // never shortens a write.
    int64_t WriteLimit = std::numeric_limits<int64_t>::max();
    int Calls() const { return Reads + Writes + Seeks; }
    void ResetCounts() { Reads = Writes = Seeks = 0; }

    int32_t Read(void* Buffer, int32_t Count) override
    {
        ++Reads;
        return TMemoryStream::Read(Buffer, Count);
    }
    int32_t Write(const void* Buffer, int32_t Count) override
    {
        ++Writes;
        // The room left under the limit, held at 0 or above so that a full stream takes nothing.
        // With WriteLimit 6 and 4 bytes stored, a request for 4 is cut to 2. The minimum is taken
        // in 64 bits because the default limit does not fit an int32_t.
        const int32_t N = int32_t(std::min<int64_t>(Count, std::max<int64_t>(WriteLimit - Size(), 0)));
        return TMemoryStream::Write(Buffer, N);
    }
    int64_t Seek(int64_t Offset, int Origin) override
    {
        ++Seeks;
        return TMemoryStream::Seek(Offset, Origin);
    }
};

// A call that does not throw gives a text that differs from the expected message, so the
// comparison at the caller fails. Only Exception and classes derived from it are caught here.
QString MessageOf(const std::function<void()>& F)
{
    try {
        F();
    } catch (const Exception& E) {
        return E.Message();
    }
    return QStringLiteral("(no exception)");
}

} // namespace

// ---------------------------------------------------------------- field routines

TEST(StreamFields, WriteByteExactEncodings)
{
    struct Case {
        const char* Name;
        std::function<void(TStream*)> Write;
        const char* Bytes;
    };
    // Numbers are stored low byte first, and both string kinds start with a 4-byte count. That
    // count is in bytes for ansi text but in UTF-16 units for wide text: "abc" has the count 3
    // followed by 6 bytes.
    const Case Cases[] = {
        {"byte", [](TStream* S) { StreamWriteByte(S, 0xAB); }, "ab"},
        {"integer 1", [](TStream* S) { StreamWriteInteger(S, 1); }, "01 00 00 00"},
        {"integer -2", [](TStream* S) { StreamWriteInteger(S, -2); }, "fe ff ff ff"},
        {"integer max", [](TStream* S) { StreamWriteInteger(S, INT32_MAX); }, "ff ff ff 7f"},
        {"double 1.0", [](TStream* S) { StreamWriteDouble(S, 1.0); }, "00 00 00 00 00 00 f0 3f"},
        {"double -2.5", [](TStream* S) { StreamWriteDouble(S, -2.5); }, "00 00 00 00 00 00 04 c0"},
        {"empty ansi", [](TStream* S) { StreamWriteString(S, QByteArray()); }, "00 00 00 00"},
        {"empty wide", [](TStream* S) { StreamWriteWideString(S, QString()); }, "00 00 00 00"},
        {"ansi", [](TStream* S) { StreamWriteString(S, QByteArray("ab\x82\xA0")); }, "04 00 00 00 61 62 82 a0"},
        {"wide abc", [](TStream* S) { StreamWriteWideString(S, QStringLiteral("abc")); },
         "03 00 00 00 61 00 62 00 63 00"},
        {"wide japanese", [](TStream* S) { StreamWriteWideString(S, QStringLiteral("あ")); }, "01 00 00 00 42 30"},
    };
    for (const Case& C : Cases) {
        TMemoryStream M;
        C.Write(&M);
        EXPECT_EQ(M.Bytes().toHex(' '), Hex(C.Bytes).toHex(' ')) << C.Name;
    }
}

TEST(StreamFields, RoundTripThroughBufferedStream)
{
    TMemoryStream M;
    {
        TBufferedStream B(&M, 3);  // a tiny buffer, so every field crosses a buffer edge
        StreamWriteByte(&B, 7);
        StreamWriteInteger(&B, -123456789);
        StreamWriteDouble(&B, 45123.25);
        StreamWriteString(&B, QByteArray("Shift_JIS \x83\x41"));
        // The last character is a surrogate pair, so the text counts 6 units and takes 4 + 12
        // bytes.
        StreamWriteWideString(&B, QStringLiteral("ワイド \U0001F600"));
        StreamWriteString(&B, QByteArray());
    }
    // The writer's destructor has flushed what was left in its buffer, so M is complete only from
    // here on.
    M.SetPosition(0);
    TBufferedStream B(&M, 5);
    EXPECT_EQ(StreamReadByte(&B), 7);
    EXPECT_EQ(StreamReadInteger(&B), -123456789);
    EXPECT_EQ(StreamReadDouble(&B), 45123.25);
    EXPECT_EQ(StreamReadString(&B), QByteArray("Shift_JIS \x83\x41"));
    EXPECT_EQ(StreamReadWideString(&B), QStringLiteral("ワイド \U0001F600"));
    EXPECT_EQ(StreamReadString(&B), QByteArray());
    EXPECT_TRUE(B.Eof());
    EXPECT_THROW(StreamReadByte(&B), EReadError);
}

TEST(StreamFields, TruncatedOrCorruptFieldsRaiseReadError)
{
    struct Case {
        const char* Name;
        const char* Bytes;
        std::function<void(TStream*)> Read;
    };
    // Lengths are tried below zero, just past the data (5 announced, 2 present) and near the
    // int32_t limit. 0x40000000 wide units would need 2^31 bytes, one more than an int32_t can
    // hold, so the byte count must not be computed in 32 bits.
    const Case Cases[] = {
        {"byte at end", "", [](TStream* S) { StreamReadByte(S); }},
        {"short integer", "01 02 03", [](TStream* S) { StreamReadInteger(S); }},
        {"short double", "00 00 00 00 00 00 f0", [](TStream* S) { StreamReadDouble(S); }},
        {"negative ansi length", "ff ff ff ff 41", [](TStream* S) { StreamReadString(S); }},
        {"ansi length beyond the data", "05 00 00 00 41 42", [](TStream* S) { StreamReadString(S); }},
        {"huge ansi length", "ff ff ff 7f 41 42", [](TStream* S) { StreamReadString(S); }},
        {"negative wide count", "fe ff ff ff", [](TStream* S) { StreamReadWideString(S); }},
        {"odd wide data", "02 00 00 00 41 00 42", [](TStream* S) { StreamReadWideString(S); }},
        {"huge wide count", "00 00 00 40 41 00", [](TStream* S) { StreamReadWideString(S); }},
    };
    for (const Case& C : Cases) {
        TMemoryStream M(Hex(C.Bytes));
        EXPECT_EQ(MessageOf([&] { C.Read(&M); }), QStringLiteral("Stream read error")) << C.Name;
        // The same through a buffered stream, as the file formats read them.
        TMemoryStream M2(Hex(C.Bytes));
        TBufferedStream B(&M2, 4096);
        EXPECT_THROW(C.Read(&B), EReadError) << C.Name;
    }
}

TEST(StreamFields, ShortWriteRaisesWriteError)
{
    TCountingStream M;
    // Two of the four bytes fit; the short count from the stream has to become an exception.
    M.WriteLimit = 2;
    EXPECT_THROW(StreamWriteInteger(&M, 1), EWriteError);
}

// ---------------------------------------------------------------- TBufferedStream

TEST(BufferedStream, ErrorTexts)
{
    TMemoryStream M;
    TBufferedStream B(&M, 16);
    char C = 0;
    const std::pair<std::function<void()>, QString> Cases[] = {
        {[&] { TBufferedStream X(&M, 0); }, QStringLiteral("TBufferedStream.Create: バッファサイズが不正です")},
        {[&] { TBufferedStream X(&M, -5); }, QStringLiteral("TBufferedStream.Create: バッファサイズが不正です")},
        {[&] { B.Read(&C, -1); }, QStringLiteral("TBufferedStream.Read: Count が負です")},
        {[&] { B.Write(&C, -1); }, QStringLiteral("TBufferedStream.Write: Count が負です")},
    };
    for (const auto& [F, Text] : Cases) {
        try {
            F();
            ADD_FAILURE() << "no exception for " << Text.toStdString();
        } catch (const EBufStreamError& E) {
            EXPECT_EQ(E.Message(), Text);
        }
    }
}

TEST(BufferedStream, SeekBackInsideReadWindowMakesNoWrappedCall)
{
    TCountingStream M(QByteArray("abcdefghij"));
    TBufferedStream B(&M, 4);
    char C = 0;
    // Reading one byte fills the window with "abcd" and leaves the logical position at 1. The
    // counts are reset after this, so the fill is not among the calls checked below.
    ASSERT_EQ(B.Read(&C, 1), 1);
    ASSERT_EQ(C, 'a');
    M.ResetCounts();
    EXPECT_EQ(B.Seek(-1, soFromCurrent), 0);
    EXPECT_EQ(B.Seek(0, soFromCurrent), 0);
    EXPECT_EQ(B.Seek(3, soFromBeginning), 3);  // still inside [0, 4)
    EXPECT_EQ(B.Position(), 3);
    ASSERT_EQ(B.Read(&C, 1), 1);
    EXPECT_EQ(C, 'd');
    EXPECT_EQ(M.Calls(), 0);

    // Outside the window the wrapped stream is moved, and reading goes on from there.
    EXPECT_EQ(B.Seek(8, soFromBeginning), 8);
    EXPECT_GT(M.Calls(), 0);
    char Two[2] = {};
    EXPECT_EQ(B.Read(Two, 2), 2);
    EXPECT_EQ(QByteArray(Two, 2), "ij");
    EXPECT_EQ(B.Seek(-3, soFromEnd), 7);
    EXPECT_EQ(B.Read(Two, 2), 2);
    EXPECT_EQ(QByteArray(Two, 2), "hi");
}

TEST(BufferedStream, ReadsAcrossRefillsAndStopsAtTheEnd)
{
    QByteArray Data;
    // The byte values repeat only every 256 bytes, so a 64-byte block that was skipped or
    // delivered twice would show in the comparison.
    for (int I = 0; I < 1000; ++I)
        Data.append(char(I * 7));
    TCountingStream M(Data);
    TBufferedStream B(&M, 64);
    int ReadEvents = 0, LastCount = -1;
    B.OnRead = [&](TObject* Sender, int32_t Count) {
        EXPECT_EQ(Sender, &B);
        ++ReadEvents;
        LastCount = Count;
    };
    QByteArray Got(1200, 0);
    EXPECT_EQ(B.Read(Got.data(), 100), 100);
    EXPECT_EQ(LastCount, 100);
    EXPECT_FALSE(B.Eof());
    EXPECT_EQ(B.Read(Got.data() + 100, 1100), 900);
    EXPECT_EQ(Got.left(1000), Data);
    EXPECT_EQ(B.Read(Got.data(), 1), 0);
    EXPECT_TRUE(B.Eof());
    // One event for each Read call, including the one that returned 0, and none for the refills of
    // the 64-byte buffer.
    EXPECT_EQ(ReadEvents, 3);
    EXPECT_EQ(B.Position(), 1000);
}

TEST(BufferedStream, PositionWhileWritingAndFlushOnDestroy)
{
    TCountingStream M;
    {
        TBufferedStream B(&M, 8);
        B.WriteBuffer("hello", 5);
        EXPECT_EQ(B.Position(), 5);
        EXPECT_EQ(M.Size(), 0);  // still waiting in the buffer
        // Size() counts the waiting bytes without flushing them. A flush here would shift the
        // block edges, and 13 bytes instead of 16 would have gone out after the next write.
        EXPECT_EQ(B.Size(), 5);
        B.WriteBuffer(" world, more", 12);
        EXPECT_EQ(B.Position(), 17);
        EXPECT_EQ(M.Size(), 16);  // two full buffers went out
    }
    EXPECT_EQ(M.Bytes(), "hello world, more");
    // The wrapped stream stays alive and usable after the buffered stream is gone.
    M.WriteBuffer("!", 1);
    EXPECT_EQ(M.Bytes(), "hello world, more!");
}

TEST(BufferedStream, SeekFromEndWhileWritingFlushesFirst)
{
    TMemoryStream M(QByteArray("abc"));
    // A stream made from bytes starts at position 0; without this move "de" would overwrite "ab".
    M.SetPosition(3);
    TBufferedStream B(&M, 16);
    B.WriteBuffer("de", 2);
    // The end is 3 + 2 = 5 only once the waiting bytes are in M, so the flush must come before the
    // seek.
    EXPECT_EQ(B.Seek(0, soFromEnd), 5);
    EXPECT_EQ(M.Bytes(), "abcde");
    EXPECT_EQ(B.Seek(-4, soFromEnd), 1);
    B.WriteBuffer("X", 1);
    EXPECT_EQ(B.Seek(0, soFromCurrent), 2);
    B.SetSize(4);
    EXPECT_EQ(M.Bytes(), "aXcd");
}

TEST(BufferedStream, SwitchingBetweenReadingAndWriting)
{
    TMemoryStream M(QByteArray("0123456789"));
    TBufferedStream B(&M, 4);
    char C[3] = {};
    B.ReadBuffer(C, 2);  // the buffer read ahead to 4, the logical position is 2
    B.WriteBuffer("ab", 2);  // unread bytes are given back first, so this lands at 2
    EXPECT_EQ(B.Position(), 4);
    B.ReadBuffer(C, 3);  // flushes "ab", then reads on
    // The write ended at 4, so reading resumes with '4', and the bytes read ahead earlier must not
    // be served again.
    EXPECT_EQ(QByteArray(C, 3), "456");
    EXPECT_EQ(M.Bytes(), "01ab456789");
    B.SetStream(&M, 0);  // re-attach, keeping the buffer size
    EXPECT_EQ(B.BufferSize(), 4);
    EXPECT_EQ(B.StreamSize(), 10);
    B.Seek(0, soFromBeginning);
    B.ReadBuffer(C, 3);
    EXPECT_EQ(QByteArray(C, 3), "01a");
}

TEST(BufferedStream, ShortWrappedWriteEndsWrite)
{
    TCountingStream M;
    M.WriteLimit = 6;
    TBufferedStream B(&M, 4);
    // The result counts bytes accepted into the buffer, two blocks of 4, and not the 6 that
    // reached M. The last 2 of the 10 are not accepted.
    EXPECT_EQ(B.Write("abcdefghij", 10), 8);  // the second flush took only 2 of 4
    // M is still full when B is destroyed, so a flush that fails there must not throw out of the
    // destructor.
    EXPECT_THROW(B.WriteBuffer("abcdefghij", 10), EWriteError);
}

TEST(BufferedStream, EofAndNoStream)
{
    TMemoryStream Empty;
    TBufferedStream B(&Empty, 4);
    EXPECT_TRUE(B.Eof());
    char C;
    EXPECT_EQ(B.Read(&C, 1), 0);
    EXPECT_TRUE(B.Eof());

    // A null stream is allowed and behaves as an empty one: reads and writes return 0 instead of
    // throwing.
    TBufferedStream None(nullptr, 4);
    EXPECT_TRUE(None.Eof());
    EXPECT_EQ(None.Read(&C, 1), 0);
    EXPECT_EQ(None.Write(&C, 1), 0);
    EXPECT_EQ(None.Size(), 0);

    TByteOrderStream O(&Empty, 4);
    EXPECT_EQ(O.ByteOrder, TByteOrder::LittleEndian);
}

// ---------------------------------------------------------------- error raisers and comparisons

WLX_EXCEPTION(EOptionsTest, Exception);

namespace {
class TWendlarixOptions : public TObject {
public:
    WLX_CLASSNAME(TWendlarixOptions)
};
} // namespace

TEST(RaiseMethodError, TextLayoutAndClass)
{
    TWendlarixOptions O;
    try {
        // The exception class is the template argument, and the object supplies the class name
        // that starts the text. Class and method, message and detail are then joined by CR LF.
        RaiseMethodErrorDetail<EOptionsTest>(&O, QStringLiteral("GetBoolean"), QStringLiteral("invalid index"),
                                             QStringLiteral("7"));
        ADD_FAILURE() << "RaiseMethodErrorDetail returned";
    } catch (const EOptionsTest& E) {
        EXPECT_EQ(E.Message(), QStringLiteral("TWendlarixOptions.GetBoolean:\r\ninvalid index\r\n7"));
    }
    try {
        // Without a detail the line break before it remains, so the text ends in CR LF.
        RaiseMethodError<EOptionsTest>(&O, QStringLiteral("Load"), QStringLiteral("未知のフォーマット \u00E9"));
        ADD_FAILURE() << "RaiseMethodError returned";
    } catch (const EOptionsTest& E) {
        // Kept wide: characters outside code page 932 survive.
        EXPECT_EQ(E.Message(), QStringLiteral("TWendlarixOptions.Load:\r\n未知のフォーマット \u00E9\r\n"));
    }
    EXPECT_THROW(RaiseMethodError<EListError>(QStringLiteral("TIntList"), QStringLiteral("Get"), QStringLiteral("x")),
                 EListError);
}

TEST(Compare, IntAndFloat)
{
    // INT32_MIN - INT32_MAX would wrap to 1, so comparing by subtraction would give the wrong
    // sign. The results are exactly -1, 0 and 1.
    const std::tuple<int32_t, int32_t, int> Ints[] = {
        {1, 2, -1}, {2, 1, 1}, {5, 5, 0}, {INT32_MIN, INT32_MAX, -1}, {INT32_MAX, INT32_MIN, 1}, {-1, 0, -1}};
    for (auto [A, B, R] : Ints)
        EXPECT_EQ(CompareInt(A, B), R) << A << " " << B;
    // 1.0 - 1.5 cut to an integer would be 0, so the sign cannot come from a converted difference.
    // The two zeros count as equal.
    const std::tuple<long double, long double, int> Floats[] = {
        {2.5L, 2.5L, 0}, {1.0L, 1.5L, -1}, {-0.0L, 0.0L, 0}, {1e300L, -1e300L, 1}};
    for (auto [A, B, R] : Floats)
        EXPECT_EQ(CompareFloat(A, B), R);
}
