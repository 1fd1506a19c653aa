/*
 * Runs the string reader over memory streams and temporary files. Opening a source settles its
 * charset, from a byte order mark if there is one and otherwise from the default or the detection
 * callback, and leaves the stream just after the mark or where it stood. Lines, tokens and the
 * remaining text are then taken from one shared reading position. Closing returns the reader to a
 * state in which another source can be opened, and a failed open must end in that same state.
 */
#include "RUV/RuvStringReader.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Spaces in the literal only group the bytes for the eye, so "feff 3042" gives the four bytes FE
// FF 30 42.
QByteArray Hex(const char* H)
{
    return QByteArray::fromHex(QByteArray(H).replace(' ', ""));
}

} // namespace

TEST(StringReader, DetectsTheBomAndReadsAfterIt)
{
    // Where a case is less plain: after FF FE, the bytes 00 00 41 00 are the two UTF-16 units
    // U+0000 and "A". In the half mark, EF gives U+FFFD, BB is a half-width katakana and 41 is
    // "A", so the two bytes EF BB are not dropped as a mark.
    const std::tuple<const char*, const char*, TStrCharset, QString> Cases[] = {
        {"UTF-8", "efbbbf 616263", csUTF8, QStringLiteral("abc")},
        {"UTF-16BE", "feff 3042 0041 000d 000a 0062", csUTF16BE, QStringLiteral("あA")},
        {"UTF-16LE", "fffe 4230 4100", csUTF16LE, QStringLiteral("あA")},
        {"UTF-32LE mark reads as UTF-16LE", "fffe 0000 4100", csUTF16LE, QString(QChar(0)) + QStringLiteral("A")},
        {"UTF-32BE", "0000feff 00003042", csUTF32BE, QStringLiteral("あ")},
        {"no mark", "82a0 41", csShiftJIS, QStringLiteral("あA")},
        {"one byte", "41", csShiftJIS, QStringLiteral("A")},
        {"empty", "", csShiftJIS, QString()},
        {"half a UTF-8 mark", "efbb 41", csShiftJIS, QStringLiteral("\uFFFDｻA")},
    };
    for (const auto& [Name, Bytes, Charset, Line] : Cases) {
        TMemoryStream M(Hex(Bytes));
        TStringReader R;
        R.Open(&M);
        EXPECT_EQ(R.Text()->Charset(), Charset) << Name;
        EXPECT_EQ(R.ReadLine(), Line) << Name;
        // A stream handed to Open stays the caller's. M is declared before R, so the reader is
        // destroyed first.
        EXPECT_FALSE(R.OwnsSource());
    }
}

TEST(StringReader, CallbackDecidesWithoutBom)
{
    TMemoryStream M(Hex("41 a4a2"));
    M.SetPosition(1);  // reading starts where the stream stands
    TStringReader R;
    int Calls = 0;
    // The callback receives the default charset already filled in and overrides it by assigning to
    // the reference.
    R.OnDetectCharset = [&](TStream* Stream, TStrCharset& Charset) {
        ++Calls;
        EXPECT_EQ(Stream, &M);
        EXPECT_EQ(Charset, csShiftJIS);
        char B[2];
        Stream->ReadBuffer(B, 2);  // it may read; the stream is put back afterwards
        Charset = csEUCJP;
    };
    R.Open(&M);
    EXPECT_EQ(Calls, 1);
    EXPECT_EQ(R.Text()->Charset(), csEUCJP);
    // The text is still complete although the callback consumed both bytes. Without the rewind
    // this line would come out empty.
    EXPECT_EQ(R.ReadLine(), QStringLiteral("あ"));
    EXPECT_TRUE(R.Eof());

    // With a mark the callback is not asked.
    TMemoryStream B(Hex("efbbbf 41"));
    TStringReader R2;
    R2.OnDetectCharset = [&](TStream*, TStrCharset&) { ++Calls; };
    R2.Open(&B);
    // Both callbacks count in the same variable, so an unchanged 1 proves the second one never
    // ran.
    EXPECT_EQ(Calls, 1);
}

TEST(StringReader, OpenTwiceRaisesAndReopensAfterClose)
{
    TMemoryStream A(QByteArray("first")), B(QByteArray("second"));
    TStringReader R;
    R.Open(&A);
    try {
        R.Open(&B);
        ADD_FAILURE();
    } catch (const EStringReader& E) {
        EXPECT_EQ(E.Message(), QStringLiteral("TStringReader.Open: ストリームが開かれています"));
    }
    // The exception is EStringReader and not EFOpenError, so the check for an open source comes
    // before the path is tried.
    EXPECT_THROW(R.OpenFile(QStringLiteral("/nonexistent")), EStringReader);
    // The refused calls must leave the first source and its reading position untouched.
    EXPECT_EQ(R.Source(), &A);
    EXPECT_EQ(R.ReadLine(), QStringLiteral("first"));
    R.Close();
    // Close drops the text stream, so callers must not keep the pointer from Text() across it. Eof
    // still answers on a closed reader.
    EXPECT_EQ(R.Text(), nullptr);
    EXPECT_TRUE(R.Eof());
    R.Open(&B);
    EXPECT_EQ(R.ReadLine(), QStringLiteral("second"));
}

TEST(StringReader, Files)
{
    QTemporaryDir D;
    // Writes the bytes to a file in the temporary folder and returns its path for OpenFile.
    auto Make = [&](const char* Name, const QByteArray& Bytes) {
        const QString Path = D.filePath(QString::fromLatin1(Name));
        TMemoryStream M(Bytes);
        M.SaveToFile(Path);
        return Path;
    };
    TStringReader R;
    R.OpenFile(Make("utf8.txt", Hex("efbbbf 616263 0d0a 78")));
    // OpenFile creates the stream itself and therefore owns it, unlike Open. Close gives up both
    // stream and ownership.
    EXPECT_TRUE(R.OwnsSource());
    EXPECT_EQ(R.Text()->Charset(), csUTF8);
    EXPECT_EQ(R.ReadLine(), QStringLiteral("abc"));
    EXPECT_EQ(R.ReadLine(), QStringLiteral("x"));
    EXPECT_TRUE(R.Eof());
    R.Close();
    EXPECT_FALSE(R.OwnsSource());

    R.OpenFile(Make("utf16.txt", Hex("fffe 4230 0d00 0a00 4100 42")));
    EXPECT_EQ(R.ReadAll(), QStringLiteral("あ\r\nA"));  // the odd last byte is dropped
    R.Close();

    R.OpenFile(Make("empty.txt", QByteArray()));
    // An empty file has neither mark nor text and falls back to the default charset without an
    // error.
    EXPECT_EQ(R.Text()->Charset(), csShiftJIS);
    EXPECT_EQ(R.ReadAll(), QString());
    R.Close();

    // With the reader closed the path is really tried, so this time the file error comes through.
    EXPECT_THROW(R.OpenFile(D.filePath(QStringLiteral("missing.txt"))), EFOpenError);
    EXPECT_FALSE(R.IsOpen());
}

TEST(StringReader, ReadAllInEachCharsetFromTheReadingPosition)
{
    // Line breaks are kept as they stand, CR LF as well as a lone LF. The third case ends in half
    // a UTF-16 unit, which is dropped, and U+1F600 in the last becomes a surrogate pair.
    const std::tuple<const char*, QString> Cases[] = {
        {"82a0 0d0a 41", QStringLiteral("あ\r\nA")},
        {"efbbbf e38182 0a 41", QStringLiteral("あ\nA")},
        {"feff 3042 0041 00", QStringLiteral("あA")},
        {"0000feff 0001f600", QStringLiteral("\U0001F600")},
    };
    for (const auto& [Bytes, Text] : Cases) {
        TMemoryStream M(Hex(Bytes));
        TStringReader R;
        R.Open(&M);
        EXPECT_EQ(R.ReadAll(), Text) << Bytes;
        // The first call consumed the source, so a second one yields an empty string and no error.
        EXPECT_EQ(R.ReadAll(), QString());
    }
    // After a line was read the text stream has buffered ahead of the source; ReadAll goes on
    // from the line that follows.
    TMemoryStream M(QByteArray("one\r\ntwo\r\nthree"));
    TStringReader R;
    R.Open(&M);
    EXPECT_EQ(R.ReadLine(), QStringLiteral("one"));
    EXPECT_EQ(R.ReadAll(), QStringLiteral("two\r\nthree"));
    // The caller may change the charset after Open.
    TMemoryStream E(Hex("a4a2"));
    TStringReader R2;
    R2.Open(&E);
    // The change comes before anything is read. Under the default charset A4 A2 would be two
    // half-width characters instead of one kana.
    R2.Text()->SetCharset(csEUCJP);
    EXPECT_EQ(R2.ReadAll(), QStringLiteral("あ"));
    // A three-byte EUC-JP character is one unit and leaves the line feed after it.
    TMemoryStream E3(Hex("8fa2b7 0a 41 8fb0a1 0a"));
    TStringReader R3;
    R3.Open(&E3);
    R3.Text()->SetCharset(csEUCJP);
    // The second three-byte sequence, 8F B0 A1, comes out as a single "?", so none of its bytes is
    // left over in front of the line feed.
    EXPECT_EQ(R3.ReadAll(), QStringLiteral("\uFF5E\nA?\n"));
}

TEST(StringReader, Tokens)
{
    TMemoryStream M(QByteArray("<a>text<b/>"));
    TStringReader R;
    R.Open(&M);
    const TTokenDelimitersW D{u'<', u'>'};
    // The first "<" closes an empty token, because nothing stands before it. The final ">" closes
    // "b/" and reaches the end, so no empty token follows.
    QStringList Got;
    while (!R.Eof())
        Got << R.ReadToken(D);
    EXPECT_EQ(Got, (QStringList{QString(), QStringLiteral("a"), QStringLiteral("text"), QStringLiteral("b/")}));
}

// A detection that raises leaves the reader closed: it neither keeps a text stream over a
// stream that OpenFile has already freed nor refuses the next Open.
TEST(StringReader, FailedDetectionLeavesTheReaderClosed)
{
    QTemporaryDir D;
    const QString Path = D.filePath(QStringLiteral("plain.txt"));
    TMemoryStream(QByteArray("line one\r\nline two")).SaveToFile(Path);
    auto Raising = [](TStream*, TStrCharset&) { throw Exception(QStringLiteral("detection failed")); };

    TStringReader R;
    R.OnDetectCharset = Raising;
    EXPECT_THROW(R.OpenFile(Path), Exception);
    EXPECT_FALSE(R.IsOpen());
    EXPECT_EQ(R.Source(), nullptr);
    EXPECT_TRUE(R.Eof());
    EXPECT_EQ(R.ReadLine(), QString());  // read freed memory while the reader stayed open
    EXPECT_EQ(R.ReadAll(), QString());

    TMemoryStream M(QByteArray("abc"));
    // The same holds for a stream the caller owns. M survives the failure and is opened again
    // below, still at its start.
    EXPECT_THROW(R.Open(&M), Exception);
    EXPECT_FALSE(R.IsOpen());

    // Without a callback the default charset applies again, which is enough for the ASCII text.
    R.OnDetectCharset = nullptr;
    R.OpenFile(Path);
    EXPECT_EQ(R.ReadLine(), QStringLiteral("line one"));
    R.Close();
    R.Open(&M);
    EXPECT_EQ(R.ReadLine(), QStringLiteral("abc"));
}

TEST(StringReader, DetectUTF8CharsetPicksUtf8WithoutBom)
{
    // Pure ASCII gives no evidence for UTF-8 and stays Shift_JIS. A single incomplete sequence at
    // the end is enough to reject UTF-8 for the whole text; its empty Line means the decoded text
    // is not compared.
    const std::tuple<const char*, QByteArray, TStrCharset, QString> Cases[] = {
        {"UTF-8", QStringLiteral("[日本]\r\nキー=値").toUtf8(), csUTF8, QStringLiteral("[日本]")},
        {"Shift_JIS", Hex("93fa 967b 0d0a 41"), csShiftJIS, QStringLiteral("日本")},
        {"ASCII", QByteArray("[Main]\r\n"), csShiftJIS, QStringLiteral("[Main]")},
        {"UTF-8 with a broken last byte", QStringLiteral("日本").toUtf8() + Hex("e3"), csShiftJIS, QString()},
        {"a mark decides without the handler", Hex("fffe 4230"), csUTF16LE, QStringLiteral("あ")},
    };
    for (const auto& [Name, Bytes, Charset, Line] : Cases) {
        // A long ASCII head puts the first non-ASCII byte beyond the handler's first piece.
        for (const QByteArray& Head : {QByteArray(), QByteArray(20000, ' ')}) {
            // A mark counts only at the very start, so the ASCII head is not put before the marked
            // bytes.
            const bool Marked = Bytes.startsWith("\xFF\xFE");
            TMemoryStream M(Marked ? Bytes : Head + Bytes);
            TStringReader R;
            R.OnDetectCharset = DetectUTF8Charset;
            R.Open(&M);
            EXPECT_EQ(R.Text()->Charset(), Charset) << Name;
            EXPECT_EQ(M.Position(), Marked ? 2 : 0) << Name;  // reading starts where it stood
            if (!Line.isEmpty()) {
                // Trimming removes the 20000 blanks of the head, so both rounds can share one
                // expected line.
                EXPECT_EQ(R.ReadLine().trimmed(), Line) << Name;
            }
        }
    }
}
