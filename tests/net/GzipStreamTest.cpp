/*
 * Pushes gzip data through TGzipDecompressStream in blocks of various sizes and checks the
 * unpacked bytes, the header fields, the position and the errors. Input goes in by Write, which
 * keeps its state between calls, passes plain data on to the destination stream and raises an
 * exception on bad input. One test uses a fixture pair; the others build members with MakeMember,
 * so that a single byte can be altered at a known offset. A null destination serves where the
 * output does not matter.
 */
#include "support/Deflate.h"
#include "net/GzipStream.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <QFile>

namespace {

QByteArray ReadFixture(const char* Name)
{
    QFile F(QStringLiteral(WLX_FIXTURES "/") + QLatin1String(Name));
    // An ASSERT cannot be used in a function that returns a value, so a missing file is reported
    // and an empty array returned.
    EXPECT_TRUE(F.open(QIODevice::ReadOnly)) << Name;
    return F.readAll();
}

// Negative window bits ask zlib for raw deflate data without its own header and checksum, since
// the gzip member brings both.
QByteArray RawDeflate(const QByteArray& Data) { return DeflateBytes(Data, -15, 9); }

// Low byte first, as gzip stores its numbers: 86400 (0x15180) becomes 80 51 01 00.
void PutLE32(QByteArray& B, uint32_t V)
{
    for (int I = 0; I < 4; ++I)
        B.append(char(V >> (8 * I)));
}

// A gzip member with the header fields chosen by Flags (2 header CRC, 4 extra, 8 name, 16 comment).
QByteArray MakeMember(const QByteArray& Data, uint8_t Flags, const QByteArray& Name = "file.txt",
                      const QByteArray& Comment = "a comment")
{
    // The fixed part is ten bytes long; several tests rely on that for their offsets. The optional
    // fields must follow in the order used here: extra, name, comment, header CRC. Flag 1 adds no
    // bytes.
    QByteArray B;
    B.append("\x1f\x8b\x08", 3);
    B.append(char(Flags));
    PutLE32(B, 86400);  // one day after 1970-01-01
    // These two bytes come back as ExtraFlags (2) and OperatingSystem (3) in
    // HeaderFieldCombinations.
    B.append(char(2));
    B.append(char(3));
    // The extra field carries a 16-bit length, low byte first, instead of an end mark.
    if (Flags & 4) {
        B.append(char(4));
        B.append(char(0));
        B.append("XYZW", 4);
    }
    if (Flags & 8)
        B.append(Name).append('\0');
    if (Flags & 16)
        B.append(Comment).append('\0');
    // Fixed bytes, not a checksum of the header: the cases with flag 2 pass only as long as the
    // decoder steps over them without comparing.
    if (Flags & 2)
        B.append("\x12\x34", 2);
    B.append(RawDeflate(Data));
    // Both trailer values describe the plain data, not the packed bytes: first the CRC, then the
    // length. TrailerMismatchesRaiseAfterTheDataWasDelivered alters them by their distance from
    // the end.
    PutLE32(B, uint32_t(crc32(0, reinterpret_cast<const Bytef*>(Data.constData()), uInt(Data.size()))));
    PutLE32(B, uint32_t(Data.size()));
    return B;
}

}  // namespace

TEST(GzipStream, DecodesWhatGzipWroteInOneBlockAndByteByByte)
{
    const QByteArray Plain = ReadFixture("sample.txt");
    const QByteArray Packed = ReadFixture("sample.txt.gz");
    ASSERT_FALSE(Plain.isEmpty());
    // One whole block, single bytes, a step that fits no field boundary, and a common buffer size
    // must all give the same result.
    for (const int Step : {int(Packed.size()), 1, 7, 4096}) {
        TMemoryStream Out;
        TGzipDecompressStream Gz(&Out);
        int64_t Consumed = 0;
        for (qsizetype I = 0; I < Packed.size(); I += Step)
            Consumed += Gz.Write(Packed.constData() + I, int32_t(std::min<qsizetype>(Step, Packed.size() - I)));
        EXPECT_TRUE(Gz.Done()) << Step;
        EXPECT_EQ(Out.Bytes(), Plain) << Step;
        // Single calls may return less or more than they were given, but the sum must cover the
        // whole file, trailer included.
        EXPECT_EQ(Consumed, Packed.size()) << Step;
        EXPECT_EQ(Gz.FileName(), QByteArray("sample.txt"));
        EXPECT_EQ(Gz.Flags(), 8);
        EXPECT_EQ(Gz.TotalOut(), Plain.size());
    }
}

TEST(GzipStream, HeaderFieldCombinations)
{
    const QByteArray Plain = QByteArray("Wendlarix gzip header test. ").repeated(300);
    struct Case { uint8_t Flags; const char* Name; const char* Comment; const char* Extra; };
    // The empty strings matter as well: a field whose flag is not set must stay empty, even though
    // MakeMember always receives a name and a comment by default.
    const Case Cases[] = {
        {0, "", "", ""},
        {8, "file.txt", "", ""},
        {16, "", "a comment", ""},
        {2, "", "", ""},
        {4, "", "", "XYZW"},
        {1 | 2 | 4 | 8 | 16, "file.txt", "a comment", "XYZW"},
    };
    for (const Case& C : Cases) {
        const QByteArray Member = MakeMember(Plain, C.Flags);
        for (const int Step : {int(Member.size()), 1}) {
            TMemoryStream Out;
            TGzipDecompressStream Gz(&Out);
            for (qsizetype I = 0; I < Member.size(); I += Step)
                Gz.Write(Member.constData() + I, int32_t(std::min<qsizetype>(Step, Member.size() - I)));
            SCOPED_TRACE(testing::Message() << "flags " << int(C.Flags) << " step " << Step);
            EXPECT_TRUE(Gz.Done());
            EXPECT_EQ(Out.Bytes(), Plain);
            EXPECT_EQ(Gz.FileName(), QByteArray(C.Name));
            EXPECT_EQ(Gz.Comment(), QByteArray(C.Comment));
            EXPECT_EQ(Gz.Extra(), QByteArray(C.Extra));
            EXPECT_EQ(Gz.TextFlag(), (C.Flags & 1) != 0);
            // Days since 1899-12-30: 1970-01-01 is day 25569, and the 86400 seconds in the header
            // add one more.
            EXPECT_DOUBLE_EQ(Gz.ModifiedTime(), 25570.0);
            EXPECT_EQ(Gz.ExtraFlags(), 2);
            EXPECT_EQ(Gz.OperatingSystem(), 3);
        }
    }
}

TEST(GzipStream, NameArrivingInPiecesKeepsCollecting)
{
    const QByteArray Member = MakeMember("x", 8, "a-rather-long-name.html");
    TMemoryStream Out;
    TGzipDecompressStream Gz(&Out);
    EXPECT_EQ(Gz.Write(Member.constData(), 15), 15);  // header and the first 5 name bytes
    // State stays at 2 while the null that ends the name has not arrived; the part read so far can
    // already be seen.
    EXPECT_EQ(Gz.State(), 2);
    EXPECT_EQ(Gz.FileName(), QByteArray("a-rat"));
    Gz.Write(Member.constData() + 15, int32_t(Member.size() - 15));
    EXPECT_EQ(Gz.FileName(), QByteArray("a-rather-long-name.html"));
    EXPECT_EQ(Out.Bytes(), QByteArray("x"));
}

// The ten fixed header bytes are consumed as a unit. Nine single writes return 0 although the
// bytes are kept, and the tenth returns 10, more than it was given. A caller must therefore not
// send bytes again because a call returned 0.
TEST(GzipStream, PendingBytesAreCountedByTheCallThatConsumesThem)
{
    const QByteArray Member = MakeMember("abc", 0);
    TGzipDecompressStream Gz(nullptr);
    for (int I = 0; I < 9; ++I)
        EXPECT_EQ(Gz.Write(Member.constData() + I, 1), 0);
    EXPECT_EQ(Gz.Write(Member.constData() + 9, 1), 10);
    EXPECT_EQ(Gz.Position(), 10);
}

TEST(GzipStream, TrailerMismatchesRaiseAfterTheDataWasDelivered)
{
    const QByteArray Plain = QByteArray("payload ").repeated(2000);
    struct Case { int Offset; const char* Text; };
    // Offset counts back from the end of the member: 8 is the first byte of the CRC, 4 the first
    // byte of the length. Only one of them is altered at a time, so each error text is tied to its
    // own field.
    for (const Case C : {Case{8, "Invalid CRC"}, Case{4, "Invalid Length"}}) {
        QByteArray Member = MakeMember(Plain, 8);
        Member[Member.size() - C.Offset] = char(Member[Member.size() - C.Offset] ^ 0x55);
        TMemoryStream Out;
        TGzipDecompressStream Gz(&Out);
        try {
            Gz.Write(Member.constData(), int32_t(Member.size()));
            ADD_FAILURE() << "no error for " << C.Text;
        } catch (const EGzipCorruptDataError& E) {
            EXPECT_EQ(E.Message(), QString::fromLatin1(C.Text));
        }
        // The plain data has already reached the destination when the error is raised, so a caller
        // must not take it as verified before Done is true.
        EXPECT_EQ(Out.Bytes(), Plain);
    }
}

TEST(GzipStream, BadHeadersRaise)
{
    QByteArray NotGzip("\x1f\x8c\x08\x00\x00\x00\x00\x00\x00\x03", 10);
    TGzipDecompressStream A(nullptr);
    try {
        // Two bytes are enough: the magic is compared before the ten header bytes are complete.
        A.Write(NotGzip.constData(), 2);
        ADD_FAILURE();
    } catch (const EGzipInvalidFileError& E) {
        EXPECT_EQ(E.Message(), QStringLiteral("This is not gzip!"));
    }
    QByteArray Deflate64 = MakeMember("abc", 0);
    // Index 2 is the compression method, where 8 stands for deflate.
    Deflate64[2] = 9;
    TGzipDecompressStream B(nullptr);
    try {
        B.Write(Deflate64.constData(), int32_t(Deflate64.size()));
        ADD_FAILURE();
    } catch (const EGzipUnknownMethodError& E) {
        EXPECT_EQ(E.Message(), QStringLiteral("Unknown Compression Method!"));
    }
    QByteArray Corrupt = MakeMember(QByteArray("corrupt me ").repeated(50), 0);
    Corrupt[10] = char(0xFF);  // first deflate byte: reserved block type
    TGzipDecompressStream C(nullptr);
    // Errors in the compressed data come from inflating and have a different exception type from
    // those for a bad header or trailer.
    EXPECT_THROW(C.Write(Corrupt.constData(), int32_t(Corrupt.size())), EZDecompressionError);
}

TEST(GzipStream, TrailingBytesAreIgnoredAndInputMayEndEarly)
{
    const QByteArray Plain("the body");
    QByteArray Member = MakeMember(Plain, 16);
    const int Full = int(Member.size());
    // The second member is complete and valid, yet it must not be unpacked: Write stops after the
    // first one and returns Full, which tells the caller where the rest begins.
    Member.append(MakeMember("second member", 0));
    Member.append("garbage");
    TMemoryStream Out;
    TGzipDecompressStream Gz(&Out);
    EXPECT_EQ(Gz.Write(Member.constData(), int32_t(Member.size())), Full);
    EXPECT_EQ(Gz.Write("more", 4), 0);
    EXPECT_TRUE(Gz.Done());
    EXPECT_EQ(Out.Bytes(), Plain);

    TMemoryStream Out2;
    TGzipDecompressStream Short(&Out2);
    // Leaves three of the eight trailer bytes. All compressed data is there, so the text is
    // complete, and the missing end raises nothing; a caller has to ask Done or State to notice
    // it.
    EXPECT_NO_THROW(Short.Write(Member.constData(), Full - 5));
    EXPECT_EQ(Short.State(), 6);
    EXPECT_EQ(Out2.Bytes(), Plain);
}

// Seek serves only to ask for the position. Any origin is accepted as long as the target is where
// the stream stands, and the current position also counts as the end.
TEST(GzipStream, SeekOnlyWhereItStands)
{
    const QByteArray Member = MakeMember("seek", 0);
    TGzipDecompressStream Gz(nullptr);
    Gz.Write(Member.constData(), 8);   // header still incomplete: nothing consumed
    EXPECT_EQ(Gz.Seek(0, soFromCurrent), 0);
    Gz.Write(Member.constData() + 8, 4);  // header and two compressed bytes
    EXPECT_EQ(Gz.Seek(0, soFromCurrent), 12);
    EXPECT_EQ(Gz.Seek(0, soFromEnd), 12);
    EXPECT_EQ(Gz.Seek(12, soFromBeginning), 12);
    char Buf[4];
    EXPECT_EQ(Gz.Read(Buf, 4), 0);
    // With the stream at 12 these targets are 0, 13 and 11, so moving back, ahead or away from the
    // end is refused in each case.
    for (const auto& [Offset, Origin] : {std::pair{0, int(soFromBeginning)}, {1, int(soFromCurrent)}, {-1, int(soFromEnd)}}) {
        try {
            Gz.Seek(Offset, Origin);
            ADD_FAILURE();
        } catch (const EStreamError& E) {
            EXPECT_EQ(E.Message(), QStringLiteral("TGzipDecompressStream can't change seek position"));
        }
    }
}

TEST(GzipStream, BoundsOutputAndHeaderTexts)
{
    // 8 MB of zeros packs into a few KB; a 1 MB limit stops it early.
    const QByteArray Bomb = MakeMember(QByteArray(8 * 1024 * 1024, '\0'), 0);
    // Makes sure the packed input is small, so that the limit below can only be reached by the
    // output.
    ASSERT_LT(Bomb.size(), 64 * 1024);
    TMemoryStream Out;
    TGzipDecompressStream Gz(&Out, 1024 * 1024);
    EXPECT_THROW(Gz.Write(Bomb.constData(), int32_t(Bomb.size())), EGzipCorruptDataError);
    // The limit holds for what was written too: the destination never receives more than 1 MB
    // before the error.
    EXPECT_LE(Out.Size(), 1024 * 1024);

    // Both texts are far longer than MaxHeaderText. The surplus must be dropped but still read up
    // to the closing null, or the comment and the data after it would start at the wrong byte.
    // Blocks of 3000 spread each text over many calls.
    const QByteArray LongName(200 * 1024, 'n');
    const QByteArray Member = MakeMember("tiny", 8 | 16, LongName, LongName);
    TMemoryStream Out2;
    TGzipDecompressStream Named(&Out2);
    for (qsizetype I = 0; I < Member.size(); I += 3000)
        Named.Write(Member.constData() + I, int32_t(std::min<qsizetype>(3000, Member.size() - I)));
    EXPECT_TRUE(Named.Done());
    EXPECT_EQ(Named.FileName().size(), TGzipDecompressStream::MaxHeaderText);
    EXPECT_EQ(Named.Comment().size(), TGzipDecompressStream::MaxHeaderText);
    EXPECT_EQ(Out2.Bytes(), QByteArray("tiny"));
}

TEST(GzipStream, NullDestinationStillVerifies)
{
    QByteArray Member = MakeMember("counted only", 0);
    TGzipDecompressStream Gz(nullptr);
    Gz.Write(Member.constData(), int32_t(Member.size()));
    EXPECT_TRUE(Gz.Done());
    // Output is counted even when it goes nowhere: "counted only" has 12 characters.
    EXPECT_EQ(Gz.TotalOut(), 12);
    // Flips one bit in the first CRC byte; the checksum must be compared without a destination as
    // well.
    Member[Member.size() - 8] = char(Member[Member.size() - 8] ^ 1);
    TGzipDecompressStream Bad(nullptr);
    EXPECT_THROW(Bad.Write(Member.constData(), int32_t(Member.size())), EGzipCorruptDataError);
}
