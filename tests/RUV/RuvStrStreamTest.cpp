/*
 * Checks reading and writing of text lines, tokens and raw units through TStrStream in Shift_JIS,
 * EUC-JP, UTF-8, UTF-16 and UTF-32. Encode and Hex prepare the input bytes, ReadLines runs them
 * through a stream with a chosen buffer size, and Written returns the bytes that a callback wrote.
 * Each stream works on a TMemoryStream declared before it, so the memory outlives the stream.
 * Small and odd buffer sizes are used throughout to make characters and line ends fall across
 * refills.
 */
#include "RUV/RuvStrStream.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

namespace {

QByteArray Hex(const char* H)
{
    return QByteArray::fromHex(QByteArray(H).replace(' ', ""));
}

// The text encoded as a charset would store it (code 1 through code page 932 and SJISToEUC).
QByteArray Encode(const QString& S, TStrCharset Charset)
{
    switch (Charset) {
    // Latin-1 and Shift_JIS agree for ASCII, so ASCII text comes out right; Japanese characters
    // are lost here, and callers have to allow for that.
    case csShiftJIS: return S.toLatin1();
    case csUTF8: return S.toUtf8();
    case csUTF16LE:
    case csUTF16BE: {
        QByteArray B;
        // Goes by UTF-16 units, so a character beyond U+FFFF is written as its two surrogates.
        for (QChar C : S) {
            const char Lo = char(C.unicode() & 0xFF), Hi = char(C.unicode() >> 8);
            B.append(Charset == csUTF16LE ? Lo : Hi);
            B.append(Charset == csUTF16LE ? Hi : Lo);
        }
        return B;
    }
    // Meant for the two UTF-32 charsets. EUC-JP would land here as well, so callers must not pass
    // it.
    default: {
        QByteArray B;
        // toUcs4 joins surrogate pairs into one value: U+1F600 becomes the bytes 00 F6 01 00,
        // reversed for big-endian.
        for (char32_t U : S.toUcs4()) {
            char Bytes[4] = {char(U & 0xFF), char((U >> 8) & 0xFF), char((U >> 16) & 0xFF), char(U >> 24)};
            if (Charset == csUTF32BE)
                std::reverse(Bytes, Bytes + 4);
            // The explicit length keeps the zero bytes that most units contain.
            B.append(Bytes, 4);
        }
        return B;
    }
    }
}

QStringList ReadLines(const QByteArray& Data, TStrCharset Charset, int32_t BufferSize)
{
    TMemoryStream M(Data);
    TStrStream S(&M, BufferSize);
    S.SetCharset(Charset);
    QStringList Lines;
    while (!S.Eof())
        Lines << S.ReadLine();
    // Runs for every caller: reading on after the end must give an empty string.
    EXPECT_EQ(S.ReadLine(), QString());
    return Lines;
}

QByteArray Written(TStrCharset Charset, const std::function<void(TStrStream&)>& F)
{
    TMemoryStream M;
    {
        // The inner scope destroys the stream before M.Bytes() is read, so text still held in the
        // buffer has reached the memory. The size of 7 makes even short lines cross the buffer's
        // end.
        TStrStream S(&M, 7);
        S.SetCharset(Charset);
        F(S);
    }
    return M.Bytes();
}

} // namespace

TEST(StrStream, LineEndsInEveryCharsetAndBufferSize)
{
    // Both "\r\n" and "\n\r" count as one line end, while "\r\r" counts as two, which gives the
    // empty line between "c" and "d".
    const QString Text = QStringLiteral("a\r\nb\n\rc\r\rd");
    const QStringList Want{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c"), QString(), QStringLiteral("d")};
    for (TStrCharset Cs : {csShiftJIS, csEUCJP, csUTF8, csUTF16BE, csUTF16LE, csUTF32BE, csUTF32LE}) {
        // The text is plain ASCII, which has the same bytes in EUC-JP, so the Shift_JIS branch of
        // Encode stands in for the one it lacks.
        const QByteArray Data = Encode(Text, Cs == csEUCJP ? TStrCharset(csShiftJIS) : Cs);
        // Buffer sizes that split units and line-end pairs across refills.
        for (int32_t Size : {1, 2, 3, 5, 7, 4096})
            EXPECT_EQ(ReadLines(Data, Cs, Size), Want) << "charset " << int(Cs) << " buffer " << Size;
    }
    // A final line end gives no extra empty line; a lone line end gives one empty line.
    EXPECT_EQ(ReadLines("x\r\n", csShiftJIS, 16), QStringList{QStringLiteral("x")});
    EXPECT_EQ(ReadLines("\n", csShiftJIS, 16), QStringList{QString()});
    EXPECT_EQ(ReadLines(QByteArray(), csUTF16LE, 16), QStringList());
}

TEST(StrStream, DecodesLinesOfEachCharset)
{
    // The half-width kana take one byte each in Shift_JIS (b6) and two in EUC-JP (8e b6). With a
    // buffer of 5, the third Shift_JIS character is cut after its lead byte 8c. The cases also
    // take turns with the three kinds of line end.
    const QString Line1 = QStringLiteral("日本語ｶﾅ"), Line2 = QStringLiteral("abc");
    const std::pair<TStrCharset, QByteArray> Cases[] = {
        {csShiftJIS, Hex("93fa 967b 8cea b6 c5 0d0a 616263")},
        {csEUCJP, Hex("c6fc cbdc b8ec 8eb6 8ec5 0d0a 616263")},
        {csUTF8, (Line1 + QStringLiteral("\r\n") + Line2).toUtf8()},
        {csUTF16BE, Encode(Line1 + QStringLiteral("\n") + Line2, csUTF16BE)},
        {csUTF16LE, Encode(Line1 + QStringLiteral("\r") + Line2, csUTF16LE)},
    };
    for (const auto& [Cs, Data] : Cases)
        EXPECT_EQ(ReadLines(Data, Cs, 5), (QStringList{Line1, Line2})) << int(Cs);
}

// In the first case the lead byte 85 becomes U+FFFD by itself and the 40 after it is read again as
// "@", so a bad pair doesn't swallow the character that follows. The 82 at the very end has no
// second byte and becomes U+FFFD too.
TEST(StrStream, UndecodableBytesAndUnencodableCharacters)
{
    // Code page 932: an unassigned pair and a dangling lead byte read as U+FFFD; characters it
    // lacks are written as "?".
    EXPECT_EQ(ReadLines("a\x85\x40" "b\r\nc\x82", csShiftJIS, 8),
              (QStringList{QStringLiteral("a\uFFFD@b"), QStringLiteral("c\uFFFD")}));
    // Three question marks for two characters: one for "é" and two for the emoji, which is a
    // surrogate pair and is replaced unit by unit.
    EXPECT_EQ(Written(csShiftJIS, [](TStrStream& S) { S.WriteLine(QStringLiteral("é\U0001F600あ")); }),
              Hex("3f 3f 3f 82a0 0d0a"));
    EXPECT_EQ(Written(csEUCJP, [](TStrStream& S) { S.WriteLine(QStringLiteral("éあｱ")); }), Hex("3f a4a2 8eb1 0d0a"));
    // Invalid UTF-8 becomes U+FFFD.
    EXPECT_EQ(ReadLines("a\xFF" "b", csUTF8, 8), QStringList{QStringLiteral("a\uFFFDb")});
}

TEST(StrStream, Utf32ReadsWholeCharactersAndFindsLineEndsOnUnits)
{
    const QString Text = QStringLiteral("a\U0001F600\r\n\u3042\U00020BB7");
    for (TStrCharset Cs : {csUTF32BE, csUTF32LE}) {
        QByteArray Data = Encode(Text, Cs);
        // A buffer of 6 is no multiple of four, so units are cut at its end.
        EXPECT_EQ(ReadLines(Data, Cs, 6), (QStringList{QStringLiteral("a\U0001F600"), QStringLiteral("\u3042\U00020BB7")}));
        // A unit whose bytes hold 0x0D or 0x0A in another place ends no line.
        QByteArray Odd = Encode(QString(QChar(0x0D0A)) + QStringLiteral("x"), Cs);
        EXPECT_EQ(ReadLines(Odd, Cs, 6), QStringList{QString(QChar(0x0D0A)) + QStringLiteral("x")});
        // Units that are no character, and a cut last unit.
        QByteArray Bad = Cs == csUTF32LE ? Hex("00d80000 00001100 41000000 4200") : Hex("0000d800 00110000 00000041 0000");
        // The units are a lone surrogate, D800, and 110000, one past the last code point; each
        // becomes one U+FFFD. Then comes "A", and the two bytes left over at the end are dropped
        // without a mark.
        EXPECT_EQ(ReadLines(Bad, Cs, 6), QStringList{QStringLiteral("\uFFFD\uFFFDA")});
        // Decodes the whole block at once, so the line end stays in the text.
        EXPECT_EQ(DecodeStrCharset(Data, Cs), Text);
    }
}

TEST(StrStream, Tokens)
{
    const TTokenDelimitersW Delims{u'<', u'>'};
    for (TStrCharset Cs : {csShiftJIS, csUTF8, csUTF16BE, csUTF16LE, csUTF32LE}) {
        TMemoryStream M(Encode(QStringLiteral("ab<cd"), Cs));
        TStrStream S(&M, 3);
        S.SetCharset(Cs);
        EXPECT_EQ(S.ReadToken(Delims), QStringLiteral("ab")) << int(Cs);
        // TokenDelimited belongs to the last ReadToken: true if a delimiter ended the token, false
        // if the data ran out.
        EXPECT_TRUE(S.TokenDelimited()) << int(Cs);
        EXPECT_EQ(S.ReadToken(Delims), QStringLiteral("cd")) << int(Cs);
        EXPECT_FALSE(S.TokenDelimited()) << int(Cs);  // ran to the end
        EXPECT_TRUE(S.Eof());
        EXPECT_EQ(S.ReadToken(Delims), QString()) << int(Cs);
        EXPECT_FALSE(S.TokenDelimited()) << int(Cs);

        // A delimiter as the very last unit is still found.
        TMemoryStream E(Encode(QStringLiteral("ab<"), Cs));
        TStrStream T(&E, 3);
        T.SetCharset(Cs);
        EXPECT_EQ(T.ReadToken(Delims), QStringLiteral("ab")) << int(Cs);
        // Both are true here, so a loop that stops at Eof gets no empty token after a final
        // delimiter; TokenDelimited is the way to notice it.
        EXPECT_TRUE(T.Eof());
        EXPECT_TRUE(T.TokenDelimited()) << int(Cs);

        // Any buffer size gives the same tokens, with tokens and delimiters across its refills.
        const QString Long = QStringLiteral("<xbel><title>一丁目</title><>a<b>") + QString(300, u'x') + QStringLiteral("<z");
        QStringList Expected;  // each token as the charset's encoding keeps it
        // split keeps empty parts, matching the empty tokens that ReadToken gives for the leading
        // "<" and for "<>". Passing each part through Encode and DecodeStrCharset accounts for the
        // Japanese title, which Encode can't keep in Shift_JIS.
        for (const QString& Token : Long.split(QRegularExpression(QStringLiteral("[<>]"))))
            Expected << DecodeStrCharset(Encode(Token, Cs), Cs);
        for (int32_t Size : {1, 2, 5, 7, 64, 4096}) {
            TMemoryStream L(Encode(Long, Cs));
            TStrStream R(&L, Size);
            R.SetCharset(Cs);
            QStringList Got;
            // Works as a comparison with split because the text ends in "z"; after a final
            // delimiter split would give one more empty part than this loop.
            while (!R.Eof())
                Got << R.ReadToken(Delims);
            EXPECT_EQ(Got, Expected) << int(Cs) << " buffer " << Size;
        }
    }
    // Tokens and lines mix; a multi-byte character is decoded after the token is cut.
    TMemoryStream M(Hex("82a0 3c 3e 61 0d0a 62"));
    TStrStream S(&M, 4096);
    S.SetCharset(csShiftJIS);
    EXPECT_EQ(S.ReadToken(Delims), QStringLiteral("あ"));
    EXPECT_EQ(S.ReadToken(Delims), QString());  // the empty text between < and >
    // The delimiter was consumed with the token before it, so the line starts right after ">".
    EXPECT_EQ(S.ReadLine(), QStringLiteral("a"));
    EXPECT_EQ(S.ReadLine(), QStringLiteral("b"));
}

TEST(StrStream, RawUnits)
{
    TMemoryStream M(Hex("41 3412 ff"));
    // With a buffer of 2 the first refill holds 41 34, so the word 34 12 is split across two
    // refills.
    TStrStream S(&M, 2);
    // This is the charset of a new stream before SetCharset is called.
    EXPECT_EQ(S.Charset(), csUTF16LE);
    EXPECT_EQ(S.ReadByte(), 0x41);
    // The low byte comes first: 34 12 reads as 0x1234.
    EXPECT_EQ(S.ReadWord(), 0x1234);
    EXPECT_EQ(S.ReadByte(), 0xFF);
    EXPECT_TRUE(S.Eof());
    // Reading past the end gives 0, the same as a real zero byte, so a caller needs Eof to tell
    // them apart.
    EXPECT_EQ(S.ReadByte(), 0);
}

TEST(StrStream, BomAndLinesAsWritten)
{
    const std::tuple<TStrCharset, QString, QByteArray> Cases[] = {
        {csUTF16LE, QStringLiteral("x"), Hex("fffe 7800 0d00 0a00")},
        {csUTF8, QStringLiteral("aあ"), Hex("efbbbf 61 e38182 0d0a")},
        {csShiftJIS, QStringLiteral("aあ"), Hex("61 82a0 0d0a")},
        {csEUCJP, QStringLiteral("aあ"), Hex("61 a4a2 0d0a")},
        {csUTF16LE, QString(), Hex("fffe 0d00 0a00")},
    };
    // WriteBOM adds nothing for Shift_JIS and EUC-JP, and every line ends in CR LF in the
    // charset's own unit size, even an empty one.
    for (const auto& [Cs, Line, Bytes] : Cases) {
        EXPECT_EQ(Written(Cs, [&](TStrStream& S) { S.WriteBOM(); S.WriteLine(Line); }).toHex(' '), Bytes.toHex(' '))
            << int(Cs);
    }
    // UTF-16BE gets its mark although WriteLine refuses that charset; the UTF-32 charsets get
    // none.
    EXPECT_EQ(Written(csUTF16BE, [](TStrStream& S) { S.WriteBOM(); }), Hex("feff"));
    for (TStrCharset Cs : {csUTF32BE, csUTF32LE})
        EXPECT_EQ(Written(Cs, [](TStrStream& S) { S.WriteBOM(); }), QByteArray());
    // Neither call follows the stream's charset: WriteAnsiLine passes its bytes through with a
    // one-byte CR LF, and WriteWideLine writes UTF-16LE units although Shift_JIS is set.
    EXPECT_EQ(Written(csShiftJIS, [](TStrStream& S) {
                  S.WriteAnsiLine("\x82\xA0");
                  S.WriteWideLine(QStringLiteral("y"));
              }),
              Hex("82a0 0d0a 7900 0d00 0a00"));
}

TEST(StrStream, XmlDeclaration)
{
    EXPECT_EQ(Written(csUTF8, [](TStrStream& S) { S.WriteXMLDeclaration(QStringLiteral("1.0")); }),
              QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\r\n"));
    const std::pair<TStrCharset, const char*> Names[] = {
        {csShiftJIS, "Shift_JIS"}, {csEUCJP, "EUC_JP"}, {csUTF8, "UTF-8"}, {csUTF16LE, "UTF-16"}};
    // Reading back from byte 0 with the same charset also shows that the declaration writes no
    // byte order mark of its own. UTF-16LE is announced as plain "UTF-16".
    for (const auto& [Cs, Name] : Names) {
        const QByteArray Bytes = Written(Cs, [](TStrStream& S) { S.WriteXMLDeclaration(QStringLiteral("1.0")); });
        TMemoryStream M(Bytes);
        TStrStream R(&M, 64);
        R.SetCharset(Cs);
        EXPECT_EQ(R.ReadLine(), QStringLiteral("<?xml version=\"1.0\" encoding=\"%1\" ?>").arg(QLatin1String(Name)));
    }
}

TEST(StrStream, ReadOnlyCharsetsRaiseOnWriting)
{
    for (TStrCharset Cs : {csUTF16BE, csUTF32BE, csUTF32LE}) {
        TMemoryStream M;
        {
            TStrStream S(&M, 16);
            S.SetCharset(Cs);
            // Caught by hand because the start of the message is checked as well: it names the
            // method that failed.
            try {
                S.WriteLine(QStringLiteral("x"));
                ADD_FAILURE() << int(Cs);
            } catch (const EBufStreamError& E) {
                EXPECT_TRUE(E.Message().startsWith(QStringLiteral("TStrStream.WriteLine:\r\n"))) << E.what();
            }
            EXPECT_THROW(S.WriteXMLDeclaration(QStringLiteral("1.0")), EBufStreamError);
        }
        // Checked after the stream is gone, so bytes left in its buffer would show up here.
        EXPECT_EQ(M.Size(), 0);
    }
}

TEST(StrStream, LongLinesAndRoundTrip)
{
    QString Long;
    // Cycles through 80 characters from U+3042 to U+3091, which all four charsets can encode. The
    // line takes 10000 bytes or more, far beyond the writing buffer of 7 and the reading buffer of
    // 1000.
    for (int I = 0; I < 5000; ++I)
        Long += QChar(u'あ' + I % 80);
    for (TStrCharset Cs : {csShiftJIS, csEUCJP, csUTF8, csUTF16LE}) {
        const QByteArray Bytes = Written(Cs, [&](TStrStream& S) {
            S.WriteBOM();
            S.WriteLine(Long);
            S.WriteLine(QStringLiteral("end"));
        });
        TMemoryStream M(Bytes);
        TStrStream R(&M, 1000);
        R.SetCharset(Cs);
        // Starts reading behind the mark that WriteBOM wrote; Shift_JIS and EUC-JP have none, so
        // they start at byte 0.
        if (!StrCharsetBOM(Cs).isEmpty())
            R.Seek(StrCharsetBOM(Cs).size(), soFromBeginning);
        EXPECT_EQ(R.ReadLine(), Long) << int(Cs);
        EXPECT_EQ(R.ReadLine(), QStringLiteral("end"));
        EXPECT_TRUE(R.Eof());
    }
}
