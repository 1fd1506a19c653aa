#include "platform/FileContents.h"

#include "support/StoreTesting.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <algorithm>
#include <random>

namespace {

// Bytes of no pattern, long enough that the file is read in several parts (of 256 KiB).
QByteArray NoPattern(qsizetype Size)
{
    std::mt19937 Random(7);
    QByteArray Bytes(Size, Qt::Uninitialized);
    for (char& C : Bytes)
        C = char(Random());
    return Bytes;
}

constexpr qsizetype FileSize = 600 * 1024 + 13;
constexpr qsizetype ReadPart = 256 * 1024;

// Count bytes of Bytes from At on, fewer where Bytes ends.
QByteArrayView Part(const QByteArray& Bytes, qsizetype At, qsizetype Count)
{
    return QByteArrayView(Bytes.constData() + At, std::clamp<qsizetype>(Bytes.size() - At, 0, Count));
}

// Bytes handed over in parts of Step (the last one shorter).
bool HandedInParts(const QString& File, const QByteArray& Bytes, qsizetype Step, qsizetype Size)
{
    TFileComparison Comparison(File, Size);
    for (qsizetype At = 0; At < Bytes.size(); At += Step)
        Comparison.Compare(Part(Bytes, At, Step));
    return Comparison.Holds();
}

}  // namespace

// The file holds the bytes whatever the parts they come in, the file's own parts crossed anywhere,
// and whether their number was given first or not.
TEST(FileComparison, BytesInAnyPartsMatchTheFile)
{
    QTemporaryDir Dir;
    const QString File = Dir.filePath(QStringLiteral("f"));
    const QByteArray Bytes = NoPattern(FileSize);
    ASSERT_TRUE(WriteFileBytes(File, Bytes));
    for (const qsizetype Step : {FileSize, qsizetype(1), qsizetype(7), qsizetype(4096), ReadPart - 1, ReadPart + 1})
        for (const qsizetype Size : {FileSize, qsizetype(-1)}) {
            EXPECT_TRUE(HandedInParts(File, Bytes, Step, Size)) << "parts of " << Step << ", size " << Size;
            EXPECT_TRUE(FileHolds(File, Bytes));
        }
    const QString Empty = Dir.filePath(QStringLiteral("empty"));
    ASSERT_TRUE(WriteFileBytes(Empty, QByteArray()));
    EXPECT_TRUE(TFileComparison(Empty).Holds());
    EXPECT_TRUE(FileHolds(Empty, QByteArray()));
}

// A byte that differs anywhere (at either side of where the file's parts meet too), one byte more
// or less on either side, a file of another size than announced, and no file: none holds the
// bytes. Where the bytes differ, Same() turns false with the part that holds the difference, so
// that the rest need not be made; a size announced wrongly is known before anything is read.
TEST(FileComparison, AnyDifferenceIsFoundWhereItIs)
{
    QTemporaryDir Dir;
    const QString File = Dir.filePath(QStringLiteral("f"));
    const QByteArray Bytes = NoPattern(FileSize);
    ASSERT_TRUE(WriteFileBytes(File, Bytes));
    struct TCase {
        const char* What;
        qsizetype Changed;  // the byte handed over changed, -1: none
        qsizetype Handed;   // how many bytes are handed over
    };
    for (const TCase& C : {TCase{"the first byte", 0, FileSize}, TCase{"before a part of the file ends", ReadPart - 1, FileSize},
                           TCase{"where the next part begins", ReadPart, FileSize},
                           TCase{"the last byte", FileSize - 1, FileSize}, TCase{"a byte fewer", -1, FileSize - 1},
                           TCase{"no byte", -1, 0}}) {
        QByteArray Handed = Bytes.left(C.Handed);
        if (C.Changed >= 0)
            Handed[C.Changed] = char(Handed[C.Changed] ^ 0x20);
        EXPECT_FALSE(FileHolds(File, Handed)) << C.What;
        for (const qsizetype Step : {qsizetype(4096), ReadPart + 1}) {
            EXPECT_FALSE(HandedInParts(File, Handed, Step, -1)) << C.What;
            if (C.Changed < 0)
                continue;
            TFileComparison Comparison(File);
            const qsizetype Through = (C.Changed / Step + 1) * Step;
            Comparison.Compare(Part(Handed, 0, Through - Step));
            EXPECT_TRUE(Comparison.Same()) << C.What;
            Comparison.Compare(Part(Handed, Through - Step, Step));
            EXPECT_FALSE(Comparison.Same()) << C.What;
        }
    }
    // A byte more handed over than the file holds, and the other way round.
    const QByteArray Longer = Bytes + QByteArray("x");
    EXPECT_FALSE(FileHolds(File, Longer));
    EXPECT_FALSE(HandedInParts(File, Longer, 4096, -1));
    ASSERT_TRUE(WriteFileBytes(File, Longer));
    EXPECT_FALSE(FileHolds(File, Bytes));
    EXPECT_FALSE(HandedInParts(File, Bytes, 4096, -1));
    // Announced as another size than the file's.
    EXPECT_FALSE(TFileComparison(File, FileSize).Same());
    for (const QString& None : {Dir.filePath(QStringLiteral("missing")), Dir.path()}) {
        EXPECT_FALSE(TFileComparison(None).Same());
        EXPECT_FALSE(FileHolds(None, QByteArray()));
    }
}
