/*
 * Checks the streams, the code page conversion and the wide string list against literal bytes and
 * strings. The tests share no state, but the steps inside one depend on their order: the stream
 * position, sorted list or file contents that one check leaves are the input of the next. Files
 * are written under a QTemporaryDir, which removes them when the test ends.
 */
#include "platform/Classes.h"
#include "platform/CodePage.h"
#include "platform/WideStrings.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

TEST(Streams, MemoryStreamReadWriteSeek)
{
    TMemoryStream M;
    M.WriteBuffer("abcdef", 6);
    EXPECT_EQ(M.Size(), 6);
    // Two back from the end of 6 is position 4, so the four-byte read below gets only two bytes.
    EXPECT_EQ(M.Seek(-2, soFromEnd), 4);
    char Buf[4] = {};
    EXPECT_EQ(M.Read(Buf, 4), 2);
    EXPECT_EQ(QByteArray(Buf, 2), "ef");
    EXPECT_EQ(M.Read(Buf, 1), 0);
    // At the end Read returns a count of 0, while ReadBuffer throws if it cannot fill the request.
    EXPECT_THROW(M.ReadBuffer(Buf, 1), EReadError);
    M.SetSize(3);
    // The position stood at 6; cutting the stream to 3 bytes pulls it back to the new end.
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
        TFileStream F(Name, fmCreate);
        F.WriteBuffer("hello", 5);
    }
    // The inner block has already destroyed the writing stream, so this reads a closed file.
    TFileStream F(Name, fmOpenRead);
    EXPECT_EQ(F.Size(), 5);
    char Buf[5];
    F.ReadBuffer(Buf, 5);
    EXPECT_EQ(QByteArray(Buf, 5), "hello");
}

TEST(CodePage932, VendorRowsUndecodableAndUnencodable)
{
    // 0x87 0x40 is a vendor row that plain Shift_JIS lacks.
    EXPECT_EQ(AnsiToWide(QByteArray("\x87\x40", 2)), QStringLiteral("①"));
    // The literal is split because A is a hex digit and would otherwise extend the \xA0 escape.
    EXPECT_EQ(AnsiToWide(QByteArray("\x82\xA0" "A", 3)), QStringLiteral("あA"));
    // A lead byte at the end, or before a byte that cannot trail, is undecodable on its own.
    EXPECT_EQ(AnsiToWide(QByteArray("a\x82", 2)), QStringLiteral("a\uFFFD"));
    EXPECT_EQ(AnsiToWide(QByteArray("\x82" "1", 2)), QStringLiteral("\uFFFD" "1"));
    // Single bytes the code page leaves unassigned read as U+FFFD too; 0x5C and 0x7E stay ASCII.
    EXPECT_EQ(AnsiToWide(QByteArray("\x80\xA0\xFD\xFE\xFF\x5C\x7E", 7)),
              QStringLiteral("\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD\\~"));
    EXPECT_EQ(WideToAnsi(QStringLiteral("あ①")), QByteArray("\x82\xA0\x87\x40", 4));
    // The emoji is two UTF-16 units and yields two question marks, the accented letter one: three
    // in all.
    EXPECT_EQ(WideToAnsi(QStringLiteral("a\u00E9\U0001F600b")), QByteArray("a???b"));
    EXPECT_EQ(WideToAnsi(QStringLiteral("ｱ")), QByteArray("\xB1", 1));
}

TEST(WideStringList, TextNamesValuesAndCommaText)
{
    TWideStringList L;
    // CRLF, LF and a lone CR each end a line, and the final one adds no empty fourth item.
    L.SetText(QStringLiteral("a=1\r\nb=2\nc\r"));
    ASSERT_EQ(L.Count(), 3);
    EXPECT_EQ(L.Values(QStringLiteral("B")), QStringLiteral("2"));
    EXPECT_EQ(L.Names(2), QString());
    EXPECT_EQ(L.Text(), QStringLiteral("a=1\r\nb=2\r\nc\r\n"));
    L.SetCommaText(QStringLiteral("x, \"y z\",\"q\"\"\""));
    EXPECT_EQ(L.ToStringList(), (QStringList{QStringLiteral("x"), QStringLiteral("y z"), QStringLiteral("q\"")}));
    EXPECT_EQ(L.CommaText(), QStringLiteral("x,\"y z\",\"q\"\"\""));
}

TEST(WideStringList, SortedFindAndDuplicates)
{
    TWideStringList L;
    L.SetSorted(true);
    // By default a duplicate is dropped silently, and case is ignored: "a" is lost to the "A"
    // already there.
    for (const char* S : {"b", "A", "c", "a"})
        L.Add(QString::fromLatin1(S));
    EXPECT_EQ(L.ToStringList(), (QStringList{QStringLiteral("A"), QStringLiteral("b"), QStringLiteral("c")}));
    L.Duplicates = dupError;
    EXPECT_THROW(L.Add(QStringLiteral("B")), EStringListError);
    int Index;
    EXPECT_FALSE(L.Find(QStringLiteral("bb"), Index));
    // A miss yields the insertion point: after A (0) and b (1), before c.
    EXPECT_EQ(Index, 2);
}

TEST(WideStringList, FileRoundTripAndAnsiFallback)
{
    QTemporaryDir D;
    const QString Name = D.filePath(QStringLiteral("l.txt"));
    TWideStringList L;
    L.Add(QStringLiteral("日本語"));
    L.Add(QStringLiteral("x"));
    L.SaveToFile(Name);
    TWideStringList R;
    R.LoadFromFile(Name);
    EXPECT_EQ(R.ToStringList(), L.ToStringList());

    QFile F(Name);
    ASSERT_TRUE(F.open(QIODevice::WriteOnly));
    // 0x93 cannot start a UTF-8 sequence, so the bytes must be read as code page 932.
    F.write("\x93\xfa\x96\x7b\r\nq");
    F.close();
    R.LoadFromFile(Name);
    EXPECT_EQ(R.ToStringList(), (QStringList{QStringLiteral("日本"), QStringLiteral("q")}));
}
