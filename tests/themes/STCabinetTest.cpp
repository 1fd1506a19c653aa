/*
 * Packs small folder trees into cabinets, extracts them and compares the trees, then tries damaged
 * files, names and links that lead out of the destination, encodings, options and events.
 * MakeSource builds the usual tree and Pack turns it into a cabinet, while PackNames stores one
 * payload under chosen names. For an outside view, gcab and cabextract read and write cabinets
 * where they are installed, and LzxCabinet assembles one byte by byte. A writer is used in a fixed
 * order: compression, Open, the files, then Close, where true writes the cabinet and false drops
 * it.
 */
#include "themes/STCabinet.h"

#include "platform/CodePage.h"
#include "themes/ThemeFixture.h"

#include <QDirIterator>
#include <QProcess>
#include <QStandardPaths>

#include <libgcab.h>

namespace {

// Every file below Folder as "relative/path=contents", sorted.
QStringList TreeOf(const QString& Folder)
{
    QStringList Out;
    // Hidden files are listed so that a stray one spoils the comparison. Empty folders do not
    // appear, so two trees that differ just in those count as equal.
    QDirIterator It(Folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (It.hasNext()) {
        const QString Path = It.next();
        QFile F(Path);
        // EXPECT, since the ASSERT macros return without a value and do not compile in a function
        // that returns something.
        EXPECT_TRUE(F.open(QIODevice::ReadOnly));
        // The contents are in hex, so binary pictures compare exactly and print readably: a file
        // a.ini holding "a" becomes "a.ini=61".
        Out << QDir(Folder).relativeFilePath(Path) + u'=' + QString::fromLatin1(F.readAll().toHex());
    }
    // The iterator promises no order, and the lists are compared element by element.
    Out.sort();
    return Out;
}

// Runs a tool of the system; false (and the test is skipped by the caller) when it is missing.
bool RunTool(const QString& Program, const QStringList& Args, const QString& Dir, QString* Output = nullptr)
{
    // A missing tool is told apart from a failing one here. False means that it is not installed;
    // a bad exit code is a test failure below, and the function still returns true.
    if (QStandardPaths::findExecutable(Program).isEmpty())
        return false;
    QProcess P;
    P.setWorkingDirectory(Dir);
    P.start(Program, Args);
    EXPECT_TRUE(P.waitForFinished(60000));
    EXPECT_EQ(P.exitCode(), 0) << qPrintable(Program) << ": " << P.readAllStandardError().constData();
    if (Output)
        *Output = QString::fromUtf8(P.readAllStandardOutput());
    return true;
}

// A cabinet of one file in an LZX folder (window 2^21) whose data is one uncompressed LZX block:
// Debian has no tool that writes LZX cabinets, so the fixture is assembled here.
QByteArray LzxCabinet(const QByteArray& Name, const QByteArray& Data)
{
    // Appends the low Bytes bytes of V, lowest first, as the cabinet format stores its numbers:
    // Le(B, 0x1503, 2) adds 03 15.
    auto Le = [](QByteArray& B, uint32_t V, int Bytes) {
        for (int I = 0; I < Bytes; ++I)
            B.append(char((V >> (8 * I)) & 0xFF));
    };
    // 1 bit: no E8 translation; 3 bits: block type 3 (uncompressed); 24 bits: the block length;
    // padding to the 16-bit word; the three repeated offsets; the bytes (and one pad if odd).
    const uint32_t N = uint32_t(Data.size());
    // From the top: one zero bit, type 3 in bits 30 to 28, the length in bits 27 to 4 and four
    // bits of padding. For 32 bytes of data this is 0x30000200.
    const uint32_t Bits = (uint32_t(3) << 28) | (N << 4);
    QByteArray Lzx;
    // The high half goes first, but each half is stored low byte first, because LZX reads its bits
    // from 16-bit little-endian words, starting at the top bit.
    Le(Lzx, Bits >> 16, 2);
    Le(Lzx, Bits & 0xFFFF, 2);
    // LZX starts with its three repeated offsets at 1. An uncompressed block carries them as
    // 32-bit numbers before its bytes.
    for (int I = 0; I < 3; ++I)
        Le(Lzx, 1, 4);
    Lzx += Data;
    // LZX goes on at a 16-bit boundary, so an odd block gets a pad byte. It counts in Lzx.size()
    // but not in N, which is why both sizes are stored below.
    if (N & 1)
        Lzx.append('\0');
    // XORs the data as little-endian 32-bit words. The one to three bytes left over are packed the
    // other way round, first byte highest: for 33 bytes of data the last two are 'x' and the pad,
    // giving 0x7800. The casts to uint8_t stop bytes from 0x80 up from being sign-extended.
    auto Checksum = [](const QByteArray& D, uint32_t Sum) {
        const int Words = int(D.size() / 4);
        for (int I = 0; I < Words; ++I)
            Sum ^= uint32_t(uint8_t(D[4 * I])) | uint32_t(uint8_t(D[4 * I + 1])) << 8 |
                   uint32_t(uint8_t(D[4 * I + 2])) << 16 | uint32_t(uint8_t(D[4 * I + 3])) << 24;
        uint32_t Tail = 0;
        for (int I = Words * 4; I < D.size(); ++I)
            Tail = (Tail << 8) | uint8_t(D[I]);
        return Sum ^ Tail;
    };
    QByteArray Sizes;
    // Both sizes have 16 bits and a data block holds at most 32768 unpacked bytes, so Data must
    // stay within one block.
    Le(Sizes, uint32_t(Lzx.size()), 2);
    Le(Sizes, N, 2);
    // The sum of the packed data seeds the sum over the two size fields, so both are covered by
    // one checksum.
    const uint32_t Sum = Checksum(Sizes, Checksum(Lzx, 0));

    // The header takes 36 bytes and the one folder entry 8, so the files start at 44. A file entry
    // is 16 bytes plus the name and its zero: for "theme.ini" the data starts at 44 + 16 + 9 + 1 =
    // 70.
    const uint32_t FilesAt = 36 + 8, DataAt = FilesAt + 16 + uint32_t(Name.size()) + 1;
    QByteArray Cab("MSCF");
    Le(Cab, 0, 4);
    // The whole cabinet size. The 8 is the head of the data block: four bytes of checksum and two
    // sizes of two bytes.
    Le(Cab, DataAt + 8 + uint32_t(Lzx.size()), 4);
    Le(Cab, 0, 4);
    Le(Cab, FilesAt, 4);
    Le(Cab, 0, 4);
    Cab.append(char(3)).append(char(1));  // version 1.3
    Le(Cab, 1, 2);                         // folders
    Le(Cab, 1, 2);                         // files
    Le(Cab, 0, 2);                         // flags
    Le(Cab, 0, 2);                         // set id
    Le(Cab, 0, 2);                         // cabinet number
    Le(Cab, DataAt, 4);                    // folder: first data block, one block, LZX 21
    Le(Cab, 1, 2);
    // The type is in the low byte and the window in the next: 3 + 21 * 256 = 0x1503.
    Le(Cab, 3 | (21 << 8), 2);
    Le(Cab, N, 4);                         // file: size, offset, folder, date, time, attributes
    Le(Cab, 0, 4);
    Le(Cab, 0, 2);
    Le(Cab, 0x5A21, 2);
    Le(Cab, 0x6000, 2);
    // The archive bit alone. The UTF-8 bit 0x80 stays clear, which is fine for the ASCII name the
    // test passes.
    Le(Cab, 0x20, 2);
    Cab += Name;
    Cab.append('\0');
    Le(Cab, Sum, 4);
    Cab += Sizes + Lzx;
    return Cab;
}

class STCabinetTest : public ::testing::Test {
protected:
    TThemeFolderFixture F;

    // theme.ini, a picture in a subfolder and a file with a Japanese name.
    QString MakeSource()
    {
        // Ends with a slash because callers append names and masks to it directly.
        const QString Src = F.Root() + "src/";
        TThemeFolderFixture::WriteText(Src + "theme.ini", "[Main]\nimages=sub/pic.bmp\n");
        TThemeFolderFixture::WriteStrip(Src + "sub/pic.bmp", 3);
        TThemeFolderFixture::WriteText(Src + QStringLiteral("日本語.txt"), QByteArray(5000, 'a'));
        return Src;
    }
    QString Pack(const QString& Src, TSTCabCompressionType Type = cctMsZip)
    {
        // Outside the source folder, so the package cannot pick itself up. Nothing here creates
        // "out", so the writer has to. A second Pack in one test would replace the first cabinet.
        const QString Cab = F.Root() + "out/theme.cab";
        TSTCabWriter W;
        W.CompressionType = Type;
        W.Open(Cab);
        W.AddFiles(Src + "*.*", QString(), true);
        W.Close(true);
        return Cab;
    }
    // A cabinet holding one file under each of Names (as given, "\" kept).
    QString PackNames(const QStringList& Names)
    {
        // One payload serves for all names, since just the stored name matters to the tests that
        // use this.
        TThemeFolderFixture::WriteText(F.Root() + "payload", "evil");
        const QString Cab = F.Root() + "hostile.cab";
        TSTCabWriter W;
        W.CompressionType = cctNone;
        W.Open(Cab);
        for (const QString& N : Names)
            W.AddFile(F.Root() + "payload", N);
        W.Close(true);
        return Cab;
    }
};

TEST_F(STCabinetTest, WrittenPackageListsAndExtractsTheSameTree)
{
    const QString Src = MakeSource();
    const QString Cab = Pack(Src);
    TSTCabReader R;
    // Stored names use backslashes, and the files of a folder come before those of its subfolders.
    EXPECT_EQ(R.List(Cab), (QStringList{"theme.ini", QStringLiteral("日本語.txt"), "sub\\pic.bmp"}));
    R.Extract(Cab, F.Root() + "back", false);
    EXPECT_EQ(TreeOf(F.Root() + "back"), TreeOf(Src));
    // Cabinets keep DOS times, which count in steps of two seconds. Halving puts seconds 100 and
    // 101 both at 50, so the lost odd second does not matter.
    EXPECT_EQ(QFileInfo(F.Root() + "back/sub/pic.bmp").lastModified().toSecsSinceEpoch() / 2,
              QFileInfo(Src + "sub/pic.bmp").lastModified().toSecsSinceEpoch() / 2);
}

TEST_F(STCabinetTest, OtherToolsReadOurPackages)
{
    const QString Src = MakeSource();
    const QString Cab = Pack(Src);
    QString Listing;
    // The skip leaves the test at once, so without gcab the cabextract half is not run either.
    if (!RunTool("gcab", {"-t", Cab}, F.Root(), &Listing)) {
        GTEST_SKIP() << "gcab is not installed";
    }
    EXPECT_TRUE(Listing.contains(u"sub\\pic.bmp")) << qPrintable(Listing);
    EXPECT_TRUE(Listing.contains(QStringLiteral("日本語.txt"))) << qPrintable(Listing);
    // gcab unpacks into its working directory, which has to exist before the process starts.
    // cabextract gets its target through -d instead.
    QDir().mkpath(F.Root() + "gx");
    ASSERT_TRUE(RunTool("gcab", {"-x", Cab}, F.Root() + "gx"));
    EXPECT_EQ(TreeOf(F.Root() + "gx"), TreeOf(Src));

    if (!RunTool("cabextract", {"-l", Cab}, F.Root(), &Listing)) {
        GTEST_SKIP() << "cabextract is not installed";
    }
    EXPECT_TRUE(Listing.contains(QStringLiteral("日本語.txt"))) << qPrintable(Listing);
    ASSERT_TRUE(RunTool("cabextract", {"-q", "-d", F.Root() + "cx", Cab}, F.Root()));
    EXPECT_EQ(TreeOf(F.Root() + "cx"), TreeOf(Src));
}

TEST_F(STCabinetTest, CabinetsOfGcabExtract)
{
    const QString Src = MakeSource();
    // Two flags make a compressed cabinet and one flag a plain one; the count also picks the file
    // name.
    for (const QStringList& Flags : {QStringList{"-c", "-z"}, QStringList{"-c"}}) {
        const QString Cab = F.Root() + (Flags.size() > 1 ? "zip.cab" : "plain.cab");
        // Run inside Src with relative names, so that the stored paths match those of TreeOf.
        if (!RunTool("gcab", Flags + QStringList{Cab, "theme.ini", "sub/pic.bmp", QStringLiteral("日本語.txt")}, Src)) {
            GTEST_SKIP() << "gcab is not installed";
        }
        // The base name gives each cabinet a destination of its own, "zip" or "plain", so files
        // left by the first cannot hide a failure of the second.
        const QString Dest = F.Root() + QFileInfo(Cab).baseName();
        TSTCabReader().Extract(Cab, Dest, true);
        EXPECT_EQ(TreeOf(Dest), TreeOf(Src)) << qPrintable(Cab);
    }
}

TEST_F(STCabinetTest, LzxCabinetsExtract)
{
    const QByteArray Text = "[Main]\r\nworkArea.Color=#102030\r\n";
    // 32 and 33 bytes: an even block, and an odd one that needs the pad byte, which must not turn
    // up in the extracted file.
    for (const QByteArray& Data : QList<QByteArray>{Text, Text + "x"}) {
        TThemeFolderFixture::WriteText(F.Root() + "lzx.cab", LzxCabinet("theme.ini", Data));
        const QString Dest = F.Root() + QStringLiteral("lzx%1").arg(Data.size());
        TSTCabReader().Extract(F.Root() + "lzx.cab", Dest);
        QFile Out(Dest + "/theme.ini");
        ASSERT_TRUE(Out.open(QIODevice::ReadOnly));
        EXPECT_EQ(Out.readAll(), Data);
    }
}

// A name that leaves the destination fails the whole extract before any file is written.
TEST_F(STCabinetTest, EscapingNamesFailBeforeWriting)
{
    // Two levels deep, so a name that climbs out still lands inside the test's own folder, where
    // it can be looked for: "..\evil" would become dest/evil.
    const QString Dest = F.Root() + "dest/inner";
    for (const QString& Bad : {QStringLiteral("..\\evil"), QStringLiteral("../evil"), QStringLiteral("C:\\evil"),
                               QStringLiteral("sub\\..\\..\\evil"), QStringLiteral("..")}) {
        // The good name comes first. If names were checked one at a time during the extract,
        // good.txt would already be on disk when the bad one is met.
        const QString Cab = PackNames({"good.txt", Bad});
        try {
            TSTCabReader().Extract(Cab, Dest, false);
            ADD_FAILURE() << "extracted " << qPrintable(Bad);
        } catch (const ESTCabinet& E) {
            EXPECT_EQ(E.ErrorCode, fdiCorruptCabinet);
            EXPECT_FALSE(E.FromWriter);
            EXPECT_EQ(E.Message(), QStringLiteral("Cabinet file is corrupt [0x0004]"));
        }
        EXPECT_FALSE(QFileInfo::exists(Dest + "/good.txt")) << qPrintable(Bad);
        EXPECT_FALSE(QFileInfo::exists(F.Root() + "dest/evil")) << qPrintable(Bad);
        EXPECT_FALSE(QFileInfo::exists(F.Root() + "evil")) << qPrintable(Bad);
    }
    // A ".." that stays inside is resolved rather than refused: a\b\..\c.bmp steps back from b and
    // gives a/c.bmp. A name that starts at the root gives an empty path.
    EXPECT_EQ(CabinetNameToPath(QStringLiteral("a\\b\\..\\c.bmp")), QStringLiteral("a/c.bmp"));
    EXPECT_TRUE(CabinetNameToPath(QStringLiteral("\\etc\\x")).isEmpty());
}

// A link that is already in the destination does not lead the extract out of it.
TEST_F(STCabinetTest, LinksInTheDestinationDoNotLeadOut)
{
    const QString Cab = Pack(MakeSource());
    const QString Dest = F.Root() + "linked/";
    QDir().mkpath(Dest);
    QDir().mkpath(F.Root() + "elsewhere");
    TThemeFolderFixture::WriteText(F.Root() + "victim.ini", "victim");
    // Two kinds of link are set up: one in place of a file to be written, one in place of a folder
    // on the way. The folder link makes the extract fail; the file link is replaced.
    ASSERT_TRUE(QFile::link(F.Root() + "victim.ini", Dest + "theme.ini"));
    ASSERT_TRUE(QFile::link(F.Root() + "elsewhere", Dest + "sub"));
    try {
        TSTCabReader().Extract(Cab, Dest);
        ADD_FAILURE() << "extracted through a linked folder";
    } catch (const ESTCabinet& E) {
        EXPECT_EQ(E.ErrorCode, fdiTargetFile);
    }
    EXPECT_TRUE(QDir(F.Root() + "elsewhere").isEmpty());
    EXPECT_FALSE(QFileInfo::exists(Dest + QStringLiteral("日本語.txt"))) << "nothing is written before the check";

    // Removes the link itself and not the folder it points to. Just the file link is left for the
    // second try.
    QFile::remove(Dest + "sub");
    TSTCabReader().Extract(Cab, Dest);
    QFile Victim(F.Root() + "victim.ini");
    ASSERT_TRUE(Victim.open(QIODevice::ReadOnly));
    EXPECT_EQ(Victim.readAll(), QByteArray("victim"));
    // The link has become a plain file, which is how the new contents were written without
    // touching victim.ini.
    EXPECT_FALSE(QFileInfo(Dest + "theme.ini").isSymLink());
}

TEST_F(STCabinetTest, TruncatedAndForeignFilesAreRefused)
{
    const QString Cab = Pack(MakeSource());
    QFile In(Cab);
    ASSERT_TRUE(In.open(QIODevice::ReadOnly));
    const QByteArray Whole = In.readAll();
    // The cuts run from an empty file through a part of the header and the bare 36-byte header to
    // a cabinet that lacks its last byte alone. Each goes to its own destination.
    for (int Cut : {0, 10, 36, 60, int(Whole.size() / 2), int(Whole.size() - 1)}) {
        const QString Part = F.Root() + QStringLiteral("cut%1.cab").arg(Cut);
        TThemeFolderFixture::WriteText(Part, Whole.left(Cut));
        EXPECT_THROW(TSTCabReader().Extract(Part, F.Root() + QStringLiteral("cut%1").arg(Cut)), ESTCabinet) << Cut;
    }
    TThemeFolderFixture::WriteText(F.Root() + "text.cab", "just some text, long enough to be read as a header");
    try {
        TSTCabReader().Extract(F.Root() + "text.cab", F.Root() + "t");
        ADD_FAILURE();
    } catch (const ESTCabinet& E) {
        EXPECT_EQ(E.ErrorCode, fdiNotACabinet);
    }
    try {
        TSTCabReader().Extract(F.Root() + "missing.cab", F.Root() + "t");
        ADD_FAILURE();
    } catch (const ESTCabinet& E) {
        EXPECT_EQ(E.ErrorCode, fdiCabinetNotFound);
        // The system's error follows the cabinet error on a second line. Its text comes from
        // strerror because it can vary with the locale, while 0x0002 is ENOENT.
        EXPECT_EQ(E.Message(), QStringLiteral("Cabinet not found [0x0001].") + CRLF +
                                   QString::fromLocal8Bit(strerror(ENOENT)) + QStringLiteral(" [0x0002]."));
    }
}

TEST_F(STCabinetTest, ErrorMessages)
{
    // The third argument decides whether the code counts: when false, code 4 gives just the
    // general text. The last one picks the writer's texts (FCI) or the reader's (FDI).
    EXPECT_EQ(ESTCabinet(4, 0, false, false).Message(), QStringLiteral("FDI error"));
    EXPECT_EQ(ESTCabinet(4, 0, false, true).Message(), QStringLiteral("FCI error"));
    EXPECT_EQ(ESTCabinet(6, 0, true, true).Message(), QStringLiteral("Could not create cabinet file [0x0006]"));
    // A code without a text of its own falls back to the general one, followed by the number in
    // hex.
    EXPECT_EQ(ESTCabinet(0x1A, 0, true, false).Message(), QStringLiteral("FDI error [0x001A]"));
    // With a second, system code the message takes its two-line form, in which both parts end with
    // a point.
    EXPECT_EQ(ESTCabinet(11, 0x2F, true, false, QStringLiteral("OS")).Message(),
              QStringLiteral("FDI aborted [0x000B].\r\nOS [0x002F]."));
    // The same number can be known on one side alone: 9 has a text for the reader and none for the
    // writer.
    EXPECT_EQ(CabinetErrorText(9, true), QStringLiteral("FCI error"));
    EXPECT_EQ(CabinetErrorText(9, false), QStringLiteral("Cabinets in a set do not have the same RESERVE sizes"));
}

// Names without the UTF-8 flag are code page 932, with it UTF-8; the writer flags non-ASCII.
TEST_F(STCabinetTest, NameEncodings)
{
    const QString Japanese = QStringLiteral("画像.bmp");
    const QString Cab = F.Root() + "sjis.cab";
    {
        // Built with the library directly, because the name has to go in as code page 932 bytes,
        // which TSTCabWriter does not do.
        GCabCabinet* C = gcab_cabinet_new();
        GCabFolder* Folder = gcab_folder_new(GCAB_COMPRESSION_NONE);
        gcab_cabinet_add_folder(C, Folder, nullptr);
        GBytes* Data = g_bytes_new("x", 1);
        GCabFile* File = gcab_file_new_with_bytes(WideToAnsi(Japanese).constData(), Data);
        gcab_file_set_attributes(File, GCAB_FILE_ATTRIBUTE_ARCH);
        ASSERT_TRUE(gcab_folder_add_file(Folder, File, FALSE, nullptr, nullptr));
        GFile* Out = g_file_new_for_path(QFile::encodeName(Cab).constData());
        GFileOutputStream* S = g_file_replace(Out, nullptr, FALSE, G_FILE_CREATE_NONE, nullptr, nullptr);
        ASSERT_TRUE(gcab_cabinet_write_simple(C, G_OUTPUT_STREAM(S), nullptr, nullptr, nullptr, nullptr));
        g_output_stream_close(G_OUTPUT_STREAM(S), nullptr, nullptr);
        for (gpointer P : {gpointer(S), gpointer(Out), gpointer(File), gpointer(Folder), gpointer(C)})
            g_object_unref(P);
        // GBytes is not a GObject and has its own unref, so it stays out of the loop above.
        g_bytes_unref(Data);
    }
    // The library flags every non-ASCII name as UTF-8; a cabinet of the old programs has no flag.
    QFile Patch(Cab);
    ASSERT_TRUE(Patch.open(QIODevice::ReadWrite));
    QByteArray Bytes = Patch.readAll();
    const qsizetype At = Bytes.indexOf(WideToAnsi(Japanese));
    // indexOf gives -1 when the name is not found, and the patch below needs the two bytes before
    // it.
    ASSERT_GT(At, 2);
    // The 16-bit attributes stand right before the name, low byte first, so At - 2 is the low
    // byte. The mask clears bit 0x80, the UTF-8 flag, and keeps the rest: 0xA0 becomes 0x20.
    Bytes[At - 2] = char(uint8_t(Bytes[At - 2]) & 0x7F);
    // Reading moved the position to the end. The patched bytes have the same length, so writing
    // from the start replaces the file exactly.
    Patch.seek(0);
    Patch.write(Bytes);
    Patch.close();
    TSTCabReader R;
    EXPECT_EQ(R.List(Cab), QStringList{Japanese});
    R.Extract(Cab, F.Root() + "sj");
    EXPECT_TRUE(QFileInfo::exists(F.Root() + "sj/" + Japanese));

    TThemeFolderFixture::WriteText(F.Root() + "u/" + Japanese, "y");
    const QString Utf = F.Root() + "utf.cab";
    TSTCabWriter W;
    W.Open(Utf);
    W.AddFile(F.Root() + "u/" + Japanese, Japanese);
    W.AddFile(F.Root() + "u/" + Japanese, QStringLiteral("plain.bmp"));
    W.Close(true);
    std::vector<uint16_t> Attrs;
    // Collects the attributes of the files being extracted. Two entries after one List and one
    // Extract also show that listing does not raise this event.
    R.OnCopyFile = [&](TSTCabReader*, const QString&, int64_t, uint16_t A, QString&, bool&) { Attrs.push_back(A); };
    EXPECT_EQ(R.List(Utf), (QStringList{Japanese, "plain.bmp"}));
    R.Extract(Utf, F.Root() + "ut");
    ASSERT_EQ(Attrs.size(), 2u);
    EXPECT_TRUE(Attrs[0] & GCAB_FILE_ATTRIBUTE_NAME_IS_UTF);
    EXPECT_FALSE(Attrs[1] & GCAB_FILE_ATTRIBUTE_NAME_IS_UTF);
}

TEST_F(STCabinetTest, WriterOpenCloseAndCompression)
{
    TThemeFolderFixture::WriteText(F.Root() + "a.txt", QByteArray(20000, 'z'));
    const QString Cab = F.Root() + "new/dir/p.cab";
    TSTCabWriter W;
    // A new writer is set to LZX with window 21, the same code that LzxCabinet stores in its
    // folder entry.
    EXPECT_EQ(W.CompressionCode(), 21 * 256 + 3);
    W.CompressionType = cctNone;
    EXPECT_EQ(W.CompressionCode(), 0);
    W.CompressionType = cctMsZip;
    EXPECT_EQ(W.CompressionCode(), 1);

    TThemeFolderFixture::WriteText(Cab, "old");
    W.Open(Cab);
    EXPECT_FALSE(QFileInfo::exists(Cab)) << "Open deletes an existing file of the name";
    // The leading backslash is on purpose: the writer has to accept such a name.
    W.AddFile(F.Root() + "a.txt", "\\a.txt");
    W.Close(false);
    EXPECT_FALSE(QFileInfo::exists(Cab)) << "Close(false) writes no cabinet";

    // LZX is not written by the library: the files go into an MSZIP folder instead.
    W.CompressionType = cctLzx;
    W.Open(Cab);
    W.AddFile(F.Root() + "a.txt", "a.txt");
    W.Close(true);
    QFile C(Cab);
    ASSERT_TRUE(C.open(QIODevice::ReadOnly));
    const QByteArray Bytes = C.readAll();
    // Makes sure that byte 42, read next, exists.
    ASSERT_GT(Bytes.size(), 42);
    // The folder entry starts at 36, after the header; four bytes of offset and two of block count
    // put the low byte of the compression at 42.
    EXPECT_EQ(uint8_t(Bytes[36 + 6]), GCAB_COMPRESSION_MSZIP) << "the first folder's compression";
    EXPECT_LT(Bytes.size(), 20000);
    TSTCabReader R;
    EXPECT_EQ(R.List(Cab), QStringList{"a.txt"});
    // The same writer is opened for a third time, so Close must leave it ready for use. The final
    // Close(false) drops the cabinet.
    W.Open(F.Root() + "set.cab");
    EXPECT_THROW(W.FlushCabinet(true), ESTCabinet) << "sets of cabinets are not written";
    W.Close(false);
}

TEST_F(STCabinetTest, ReaderOptionsAndEvents)
{
    TSTCabReader R;
    EXPECT_THROW(R.SetOptions(croExecuteOnExtract), EInvalidOperation);
    // A refused option must leave the old set unchanged.
    EXPECT_EQ(R.Options(), 0);

    const QString Src = MakeSource();
    const QString Cab = Pack(Src);
    const QString Dest = F.Root() + "ro/";
    TThemeFolderFixture::WriteText(Dest + "theme.ini", "read-only");
    QFile::setPermissions(Dest + "theme.ini", QFile::ReadOwner);
    R.SetOptions(croDontOverwriteReadOnlyFiles);
    // With this option the read-only file is passed over without an error and the other files are
    // still extracted.
    R.Extract(Cab, Dest);
    QFile Kept(Dest + "theme.ini");
    ASSERT_TRUE(Kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(Kept.readAll(), QByteArray("read-only"));
    Kept.close();
    EXPECT_TRUE(QFileInfo::exists(Dest + "sub/pic.bmp"));

    R.SetOptions(0);
    QStringList Closed;
    // Clearing the target path is how a handler skips one file. A skipped file raises no
    // OnCloseFile, so it is missing from Closed below.
    R.OnCopyFile = [](TSTCabReader*, const QString& Name, int64_t, uint16_t, QString& Dst, bool&) {
        if (Name.startsWith(u"sub"))
            Dst.clear();
    };
    R.OnCloseFile = [&](TSTCabReader*, const QString& Name, const QString&) { Closed << Name; };
    R.Extract(Cab, F.Root() + "ev/");
    EXPECT_FALSE(QFileInfo::exists(F.Root() + "ev/sub/pic.bmp"));
    EXPECT_EQ(Closed, (QStringList{"theme.ini", QStringLiteral("日本語.txt")}));
    // The handlers are still attached, so the picture is skipped again; this call is about
    // theme.ini, which is still read-only.
    R.Extract(Cab, Dest);
    // Opened again by name, so the new contents are read even if the file was replaced and not
    // rewritten in place.
    Kept.open(QIODevice::ReadOnly);
    EXPECT_NE(Kept.readAll(), QByteArray("read-only")) << "without the option a read-only file is overwritten";
}

TEST_F(STCabinetTest, AddFilesSkipsLinksAndEmptyFolders)
{
    const QString Src = F.Root() + "links/";
    TThemeFolderFixture::WriteText(Src + "a.ini", "a");
    QDir().mkpath(Src + "empty");
    TThemeFolderFixture::WriteText(F.Root() + "secret", "outside");
    ASSERT_TRUE(QFile::link(F.Root() + "secret", Src + "secret-link"));
    // Points back at the folder that holds it. A walk that followed links would go round in it
    // without end.
    ASSERT_TRUE(QFile::link(Src, Src + "loop"));
    const QString Cab = Pack(Src);
    EXPECT_EQ(TSTCabReader().List(Cab), QStringList{"a.ini"});

    TSTCabWriter W;
    W.Open(F.Root() + "none.cab");
    // Neither an empty folder nor a mask without a match is an error; both add nothing, so the
    // count stays at 0.
    W.AddFiles(Src + "empty/*.*", QString(), true);
    W.AddFiles(Src + "*.nothing", QString(), false);
    EXPECT_EQ(W.FileCount(), 0);
}

} // namespace
