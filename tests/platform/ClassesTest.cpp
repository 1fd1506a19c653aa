/*
 * Checks that the streams report short reads, seeks and resizes exactly, and that a failed open
 * carries its path in the exception message.
 */
#include "platform/Classes.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

TEST(Streams, MemoryStreamReadWriteSeek)
{
    TMemoryStream M;
    M.WriteBuffer("abcdef", 6);
    EXPECT_EQ(M.Size(), 6);
    // Size 6 less 2 gives position 4, so the four-byte read below gets only "ef" and returns 2.
    EXPECT_EQ(M.Seek(-2, soFromEnd), 4);
    char Buf[4] = {};
    EXPECT_EQ(M.Read(Buf, 4), 2);
    EXPECT_EQ(QByteArray(Buf, 2), "ef");
    EXPECT_EQ(M.Read(Buf, 1), 0);
    EXPECT_THROW(M.ReadBuffer(Buf, 1), EReadError);
    // Shrinking to 3 also pulls the position back from 6 to the new end.
    M.SetSize(3);
    EXPECT_EQ(M.Position(), 3);
    EXPECT_EQ(M.Bytes(), "abc");
    // A position before the start reads and writes nothing.
    EXPECT_EQ(M.Seek(-2, soFromBeginning), -2);
    EXPECT_EQ(M.Read(Buf, 4), 0);
    EXPECT_EQ(M.Write("x", 1), 0);
    EXPECT_EQ(M.Bytes(), "abc");
}

TEST(Streams, FileStreamErrorsNameTheFile)
{
    try {
        TFileStream F(QStringLiteral("/nonexistent/dir/x.bin"), fmOpenRead);
        FAIL();
    } catch (const EFOpenError& E) {
        EXPECT_TRUE(E.Message().contains(QStringLiteral("/nonexistent/dir/x.bin")));
    }
    QTemporaryDir D;
    const QString Name = D.filePath(QStringLiteral("f.bin"));
    {
        // The inner scope destroys the writer before the file is opened again for reading.
        TFileStream F(Name, fmCreate);
        F.WriteBuffer("hello", 5);
    }
    TFileStream F(Name, fmOpenRead);
    EXPECT_EQ(F.Size(), 5);
    char Buf[5];
    F.ReadBuffer(Buf, 5);
    EXPECT_EQ(QByteArray(Buf, 5), "hello");
}
