/*
 * Checks the string helpers: tokenizers, quote and split routines, appending, searching, trimming,
 * number conversion and byte-size text. Several routines exist for wide strings and for Shift_JIS
 * byte strings, and the tests pin down where the two forms differ, mainly on odd input and on
 * double-byte characters. Tables hold the input beside the expected result, with limits and
 * malformed text among the ordinary cases. The last test builds a locale of its own to show that
 * size text does not follow the C library's number format.
 */
#include "RUV/RuvStrings.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

// Collects tokens up to and including the first empty one, which marks the end, so the expected
// lists close with an empty string. Rec carries the position from StrTokFirst to the StrTokNext
// calls.
QStringList Tokens(const QString& S, const TSysCharSet& Delims)
{
    QStringList Out;
    TStrTokRecW Rec;
    QString T = StrTokFirst(S, Delims, Rec);
    Out << T;
    while (!T.isEmpty()) {
        T = StrTokNext(Delims, Rec);
        Out << T;
    }
    return Out;
}

QList<QByteArray> TokensA(const QByteArray& S, const TSysCharSet& Delims)
{
    QList<QByteArray> Out;
    TStrTokRec Rec;
    QByteArray T = StrTokFirstA(S, Delims, Rec);
    Out << T;
    while (!T.isEmpty()) {
        T = StrTokNextA(Delims, Rec);
        Out << T;
    }
    return Out;
}

} // namespace

TEST(StrTok, WideTokens)
{
    // Runs of delimiters count as one, and leading ones are skipped, so no empty token appears
    // between "a" and "b". U+013B has the low byte 0x3B, which is ";".
    const std::pair<QString, QStringList> Cases[] = {
        {QStringLiteral("a;;b;"), {QStringLiteral("a"), QStringLiteral("b"), QString()}},
        {QStringLiteral(";a;b"), {QStringLiteral("a"), QStringLiteral("b"), QString()}},
        {QString(), {QString()}},
        {QStringLiteral("one"), {QStringLiteral("one"), QString()}},
        // Characters above 255 are never delimiters, even when their low byte is.
        {QStringLiteral("x\u013By"), {QStringLiteral("x\u013By"), QString()}},
    };
    for (const auto& [S, Want] : Cases)
        EXPECT_EQ(Tokens(S, ";"), Want) << S.toStdString();
    // The comma and the tab after it form one run, although they are different members of the set.
    EXPECT_EQ(Tokens(QStringLiteral(" a,\tb "), {' ', ',', '\t'}),
              (QStringList{QStringLiteral("a"), QStringLiteral("b"), QString()}));
}

TEST(StrTok, DelimitersOnlyRaisesInWideFormOnly)
{
    TStrTokRecW Rec;
    try {
        // The message names StrTokNext and quotes the text, although the call is to StrTokFirst.
        StrTokFirst(QStringLiteral(";;"), ";", Rec);
        ADD_FAILURE();
    } catch (const Exception& E) {
        EXPECT_EQ(E.Message(), QStringLiteral("StrTokNext: ;;"));
    }
    // After a token, a rest of delimiters is skipped with the token, so no raise follows.
    EXPECT_EQ(Tokens(QStringLiteral("a;;"), ";"), (QStringList{QStringLiteral("a"), QString()}));
    // The byte form takes the same input as having no tokens and returns the empty end marker.
    EXPECT_EQ(TokensA(";;", ";"), QList<QByteArray>{QByteArray()});
}

// The first input is "a", a backslash, the double-byte character with "b", a backslash and "c".
// The literals are cut before "b" because b is a hex digit and would otherwise be read as part of
// the escape.
TEST(StrTok, AnsiKeepsDoubleByteCharactersWhole)
{
    // 0x83 0x5C is "ソ": its trail byte is "\" and must not split the token.
    EXPECT_EQ(TokensA("a\\\x83\x5C" "b\\c", "\\"),
              (QList<QByteArray>{"a", "\x83\x5C" "b", "c", QByteArray()}));
    EXPECT_EQ(TokensA("a;;b;", ";"), (QList<QByteArray>{"a", "b", QByteArray()}));
}

TEST(Quotes, DequoteAndEnclosed)
{
    // Only a matching pair of quotes is removed, so a text opening with one kind and closing with
    // the other stays whole. The forms part on a lone quote: the wide one keeps it, the byte one
    // returns an empty string.
    const std::tuple<QString, QString, QByteArray> Cases[] = {
        // text, Dequote, DequoteA
        {QStringLiteral("\"abc\""), QStringLiteral("abc"), "abc"},
        {QStringLiteral("'abc'"), QStringLiteral("abc"), "abc"},
        {QStringLiteral("'abc\""), QStringLiteral("'abc\""), "'abc\""},
        {QStringLiteral("\""), QStringLiteral("\""), ""},
        {QStringLiteral("'"), QStringLiteral("'"), ""},
        {QStringLiteral("\"\""), QString(), ""},
        {QStringLiteral("abc"), QStringLiteral("abc"), "abc"},
        {QString(), QString(), ""},
    };
    for (const auto& [S, W, A] : Cases) {
        EXPECT_EQ(Dequote(S), W) << S.toStdString();
        EXPECT_EQ(DequoteA(S.toLatin1()), A) << S.toStdString();
    }
    EXPECT_TRUE(IsEnclosed(QStringLiteral("(x)"), u'(', u')'));
    // A single character may serve as both the first and the last, so "|" encloses itself while
    // "(" alone fails on the closing side.
    EXPECT_TRUE(IsEnclosed(QStringLiteral("|"), u'|', u'|'));
    EXPECT_FALSE(IsEnclosed(QStringLiteral("("), u'(', u')'));
    EXPECT_FALSE(IsEnclosed(QString(), u'(', u')'));
    EXPECT_FALSE(IsEnclosed(QStringLiteral("(x"), u'(', u')'));
    EXPECT_TRUE(IsEnclosedA("<a>", '<', '>'));
    EXPECT_FALSE(IsEnclosedA("<", '<', '>'));
}

TEST(Split, SplitStringAndNameValue)
{
    TWideStringList L;
    // Tokens are trimmed but not dropped when that leaves nothing: the blank between the
    // semicolons becomes an empty item.
    EXPECT_TRUE(SplitString(QStringLiteral("a; ;b"), ";", L));
    EXPECT_EQ(L.ToStringList(), (QStringList{QStringLiteral("a"), QString(), QStringLiteral("b")}));
    // Keep appends; the converter sees every trimmed token.
    EXPECT_TRUE(SplitString(QStringLiteral(" x\t; y "), ";", L, [](const QString& S) { return S.toUpper(); }, true));
    // The three items of the first call plus two appended ones make five. The new ones arrive
    // without their blanks and in upper case.
    EXPECT_EQ(L.Count(), 5);
    EXPECT_EQ(L[3], QStringLiteral("X"));
    EXPECT_EQ(L[4], QStringLiteral("Y"));
    // Empty text returns false and also clears the list, so no items of an earlier call remain.
    EXPECT_FALSE(SplitString(QString(), ";", L));
    EXPECT_EQ(L.Count(), 0);
    // Text made up of delimiters alone raises instead of returning false, so callers must tell it
    // apart from empty text.
    EXPECT_THROW(SplitString(QStringLiteral(";"), ";", L), Exception);

    QList<QByteArray> A;
    // Unlike the wide form, the byte form leaves the blanks around a token.
    EXPECT_TRUE(SplitStringA(" a ;b", ";", A));
    EXPECT_EQ(A, (QList<QByteArray>{" a ", "b"}));

    QString Name, Value;
    // The split is at the first "=", so a later one belongs to the value. Both parts are trimmed.
    EXPECT_TRUE(SplitNameValue(QStringLiteral(" key = va=lue "), Name, Value));
    EXPECT_EQ(Name, QStringLiteral("key"));
    EXPECT_EQ(Value, QStringLiteral("va=lue"));
    // Without a delimiter the whole text becomes the name, untrimmed, and the old value is
    // cleared.
    EXPECT_FALSE(SplitNameValue(QStringLiteral(" plain "), Name, Value));
    EXPECT_EQ(Name, QStringLiteral(" plain "));
    EXPECT_EQ(Value, QString());
    // The last argument replaces the default "=" as the delimiter.
    EXPECT_TRUE(SplitNameValue(QStringLiteral("a:b"), Name, Value, {}, ":"));
    EXPECT_EQ(Name + u'|' + Value, QStringLiteral("a|b"));

    // On failure the byte form leaves both outputs as they were, where the wide form overwrites
    // them. The old contents make that visible.
    QByteArray N = "old", V = "old";
    EXPECT_FALSE(SplitNameValueA("no delimiter", N, V));
    EXPECT_EQ(N + V, "oldold");
    // The trail byte 0x3D of a double-byte character is not taken for "=".
    EXPECT_FALSE(SplitNameValueA("\x81\x3D", N, V));
    EXPECT_TRUE(SplitNameValueA(" \x82\xA0 = 1 ", N, V));
    EXPECT_EQ(N, "\x82\xA0");
    EXPECT_EQ(V, "1");
}

TEST(Split, CommandLine)
{
    TWideStringList L;
    // Quotes keep a blank inside an item and remain part of it. The flags add up: 1 for a leading
    // "-" or "/", 2 for an "=", so "/x=1" has 3.
    SplitCommandLine(QStringLiteral("-a \"b c\" /x=1 y"), L);
    const std::pair<QString, int> Want[] = {
        {QStringLiteral("-a"), 1}, {QStringLiteral("\"b c\""), 0}, {QStringLiteral("/x=1"), 3}, {QStringLiteral("y"), 0}};
    // Stops here on a wrong count, because the loop indexes four items.
    ASSERT_EQ(L.Count(), 4);
    for (int I = 0; I < 4; ++I) {
        EXPECT_EQ(L[I], Want[I].first);
        EXPECT_EQ(CommandLineFlags(L, I), Want[I].second) << I;
    }

    // Inside one kind of quote the other is plain text, so the apostrophe in the third case opens
    // nothing. Blank or empty text gives an empty list without raising, and each call replaces
    // what the list held.
    const std::pair<QString, QStringList> Cases[] = {
        {QStringLiteral("  a\t\tb  "), {QStringLiteral("a"), QStringLiteral("b")}},
        {QStringLiteral("'it is' x"), {QStringLiteral("'it is'"), QStringLiteral("x")}},
        {QStringLiteral("\"a 'b\" c"), {QStringLiteral("\"a 'b\""), QStringLiteral("c")}},
        {QStringLiteral("   "), {}},
        {QString(), {}},
    };
    for (const auto& [S, Items] : Cases) {
        SplitCommandLine(S, L);
        EXPECT_EQ(L.ToStringList(), Items) << S.toStdString();
    }
    // "=" counts only before a quote, and only after the first character.
    SplitCommandLine(QStringLiteral("k=v \"a=b\" x\"=\" =z"), L);
    ASSERT_EQ(L.Count(), 4);
    // "k=v" has no switch character, so only the 2 for "=" is set.
    EXPECT_EQ(CommandLineFlags(L, 0), 2);
    EXPECT_EQ(CommandLineFlags(L, 1), 0);
    // This item is x"=", where the quote comes before the "=" and so the sign is ignored.
    EXPECT_EQ(CommandLineFlags(L, 2), 0);
    EXPECT_EQ(CommandLineFlags(L, 3), 0);
}

TEST(Append, InPlace)
{
    // AppendLine puts CR LF after its text, not before it. AppendLineStrs joins its pieces first
    // and ends them with one CR LF, hence "fg" on a single line.
    QString S = QStringLiteral("a");
    AppendStr(S, QStringLiteral("b"));
    AppendStrs(S, {QStringLiteral("c"), QStringLiteral("d")});
    AppendLine(S, QStringLiteral("e"));
    AppendLineStrs(S, {QStringLiteral("f"), QStringLiteral("g")});
    EXPECT_EQ(S, QStringLiteral("abcde\r\nfg\r\n"));
    QByteArray A = "x";
    AppendStrA(A, "y");
    AppendStrsA(A, {"z", "!"});
    EXPECT_EQ(A, "xyz!");
}

TEST(Helpers, SearchingAndSmallRoutines)
{
    // Positions count from 1, which leaves 0 free to mean not found, also for an empty string.
    EXPECT_EQ(CharPos(u'b', QStringLiteral("abcb")), 2);
    EXPECT_EQ(CharLastPos(u'b', QStringLiteral("abcb")), 4);
    EXPECT_EQ(CharPos(u'z', QStringLiteral("abc")), 0);
    EXPECT_EQ(CharLastPos(u'z', QString()), 0);
    EXPECT_EQ(LastCharA("abc"), 'c');
    // An empty string yields a null character, so the caller needs no length check first.
    EXPECT_EQ(LastCharA(""), '\0');
    // Five bytes make four characters: "a", the pair 82 A0, "b" and the single-byte katakana B1.
    EXPECT_EQ(AnsiCharLength("a\x82\xA0" "b\xB1"), 4);
    EXPECT_EQ(AnsiCharLength("a\x82"), 2);  // a lead byte at the end counts once
    // The explicit length keeps the null and the text behind it in the string; otherwise there
    // would be nothing to cut off.
    QString T = QString::fromUtf16(u"abc\0def", 7);
    TrimAtNull(T);
    EXPECT_EQ(T, QStringLiteral("abc"));
    EXPECT_EQ(BoolTexts[false], QStringLiteral("False"));
    EXPECT_EQ(BoolTexts[true], QStringLiteral("True"));
}

// One trim for the whole program: the splitters, the ini and tag readers and the tab strip's
// captions all drop every character up to U+0020 at both ends and nothing else.
TEST(Helpers, TrimBlanksDropsControlsAndBlanksAtTheEndsOnly)
{
    // The explicit length of 5 keeps the nulls at both ends of the third input. QString::trimmed
    // would not do here, since it also strips U+00A0 and U+3000. "!" is U+0021, the first
    // character that stays.
    const struct {
        QString In;
        QString Out;
    } Cases[] = {
        {QString(), QString()},
        {QStringLiteral(" \t\r\n"), QString()},
        {QString::fromUtf16(u"\0\u0001x\u001F\0", 5), QStringLiteral("x")},
        {QStringLiteral("\t a b \r\n"), QStringLiteral("a b")},
        {QStringLiteral("!x!"), QStringLiteral("!x!")},
        // Wider blanks are text: no-break space, ideographic space, DEL.
        {QStringLiteral("\u00A0x\u3000"), QStringLiteral("\u00A0x\u3000")},
        {QStringLiteral("\t a \u3000\r\n"), QStringLiteral("a \u3000")},
        {QStringLiteral("\u007Fx"), QStringLiteral("\u007Fx")},
    };
    for (const auto& C : Cases)
        EXPECT_EQ(TrimBlanks(C.In), C.Out) << qPrintable(C.In);
}

TEST(Numbers, WideTryStrToInt)
{
    // Leading blanks are skipped, trailing ones are an error. Hexadecimal is written with "$",
    // "0x", "x" or "X" but not "0X", takes no sign and fills the 32 bits as a pattern, so
    // $FFFFFFFF is -1 while decimal 2147483648 is out of range. Leading zeros do not count towards
    // the width. 4294967297 is 2^32 + 1 and would wrap to 1.
    const std::tuple<QString, bool, int32_t> Cases[] = {
        {QStringLiteral("  -12"), true, -12},
        {QStringLiteral("0"), true, 0},
        {QStringLiteral("$1F"), true, 31},
        {QStringLiteral("0x1F"), true, 31},
        {QStringLiteral("x1f"), true, 31},
        {QStringLiteral("X1f"), true, 31},
        {QStringLiteral("$8000000F"), true, int32_t(0x8000000F)},
        {QStringLiteral("$FFFFFFFF"), true, -1},
        {QStringLiteral("$00000000FFFFFFFF"), true, -1},
        {QStringLiteral("2147483647"), true, INT32_MAX},
        {QStringLiteral("-2147483648"), true, INT32_MIN},
        // Wider than 32 bits: no number, so the reader's default holds instead of a wrapped value.
        {QStringLiteral("4294967297"), false, 0},
        {QStringLiteral("99999999999999"), false, 0},
        {QStringLiteral("2147483648"), false, 0},
        {QStringLiteral("-2147483649"), false, 0},
        {QStringLiteral("$100000000"), false, 0},
        {QStringLiteral("0x1FFFFFFFF"), false, 0},
        {QStringLiteral("$1G"), false, 0},
        {QStringLiteral("12a"), false, 0},
        {QString(), false, 0},
        {QStringLiteral("0X1F"), false, 0},
        {QStringLiteral("12 "), false, 0},
        {QStringLiteral("   "), false, 0},
        {QStringLiteral("-"), false, 0},
        {QStringLiteral("$"), false, 0},
        {QStringLiteral("0x"), false, 0},
        {QStringLiteral("-$1"), false, 0},
        {QStringLiteral("+1"), false, 0},
        {QStringLiteral("１２"), false, 0},  // full-width digits are no digits
    };
    for (const auto& [S, Ok, V] : Cases) {
        // 77 is not a result of any case, so finding it again proves that a failed conversion
        // leaves the output alone. The default -5 below is chosen likewise.
        int32_t Got = 77;
        EXPECT_EQ(WideTryStrToInt(S, Got), Ok) << S.toStdString();
        EXPECT_EQ(Got, Ok ? V : 77) << S.toStdString();
        EXPECT_EQ(WideStrToIntDef(S, -5), Ok ? V : -5);
    }
    EXPECT_EQ(WideStrToInt(QStringLiteral("42")), 42);
    try {
        WideStrToInt(QStringLiteral("abc"));
        ADD_FAILURE();
    } catch (const EConvertError& E) {
        // The message starts with the rejected text itself.
        EXPECT_EQ(E.Message(), QStringLiteral("abc は数値に変換できません"));
    }
}

TEST(Numbers, IntArrays)
{
    const TIntArray A{1, 2};
    EXPECT_EQ(IntArrayToStr(A), QStringLiteral("1, 2"));
    EXPECT_EQ(IntArrayToStr({}), QString());
    EXPECT_EQ(IntArrayToStr({-7}), QStringLiteral("-7"));
    // B starts longer than the result, so leftovers would show if the array were not replaced.
    TIntArray B{9, 9, 9};
    StrToIntArray(IntArrayToStr(A), B);
    EXPECT_EQ(B, A);
    // Items that are no decimal number are left out without an error: "x", the empty one, the one
    // too large for 32 bits, and also "$5", although WideTryStrToInt accepts that notation.
    StrToIntArray(QStringLiteral("3,x, -4,$5,,99999999999,6"), B);
    EXPECT_EQ(B, (TIntArray{3, -4, 6}));
    StrToIntArray(QString(), B);
    EXPECT_TRUE(B.empty());
    // A lone delimiter raises, as in SplitString, whereas the empty string just gives an empty
    // array.
    EXPECT_THROW(StrToIntArray(QStringLiteral(","), B), Exception);
}

TEST(ByteSize, ScaleAndFormat)
{
    // Kilobytes are rounded up, so 500 bytes show as 1 KB and 1025 as 2 KB. A unit is left only
    // when its limit is exceeded: exactly 1024 * 1024 bytes is still 1,024 KB, and one byte more
    // gives 1.00 MB. 5000000 / 1048576 is about 4.768, shown as 4.77.
    const std::pair<int64_t, QString> Formats[] = {
        {0, QStringLiteral("0 KB (0 bytes)")},
        {500, QStringLiteral("1 KB (500 bytes)")},
        {1024, QStringLiteral("1 KB (1,024 bytes)")},
        {1025, QStringLiteral("2 KB (1,025 bytes)")},
        {1024 * 1024, QStringLiteral("1,024 KB (1,048,576 bytes)")},
        {1024 * 1024 + 1, QStringLiteral("1.00 MB (1,048,577 bytes)")},
        {5000000, QStringLiteral("4.77 MB (5,000,000 bytes)")},
        {1073741824, QStringLiteral("1,024.00 MB (1,073,741,824 bytes)")},
        {int64_t(3) << 40, QStringLiteral("3.00 TB (3,298,534,883,328 bytes)")},
    };
    for (const auto& [Bytes, Text] : Formats)
        EXPECT_EQ(FormatByteSize(Bytes), Text) << Bytes;

    // The columns are mode, bytes, expected unit and expected value. In mode 1, 1500 / 1024 is
    // rounded up to 2. Mode 9 ends at unit 4 for 2^40 because the value is down to 1 there. The
    // last case divides by 1024 five times: 2^62 / 2^50 = 4096.
    const std::tuple<int, int64_t, int, long double> Scales[] = {
        {0, 1500, 0, 1500.0L},
        {1, 1500, 1, 2.0L},
        {2, 1024 * 1024, 2, 1.0L},
        {3, int64_t(1) << 30, 3, 1.0L},
        {4, int64_t(1) << 40, 4, 1.0L},
        {9, int64_t(1) << 40, 4, 1.0L},
        {5, int64_t(1) << 62, 5, 4096.0L},  // the unit stops at "-"
    };
    for (const auto& [Mode, Bytes, Unit, Value] : Scales) {
        int Got = -1;
        // The long double values compare exactly, since the expected ones are small whole numbers.
        EXPECT_EQ(ScaleByteSize(Got, Mode, Bytes), Value) << Mode;
        EXPECT_EQ(Got, Unit) << Mode;
    }
    EXPECT_EQ(ByteSizeUnitNames[0], QStringLiteral("Byte"));
    EXPECT_EQ(ByteSizeUnitNames[5], QStringLiteral("-"));
}

namespace {

// A locale whose decimal point is a comma, built with localedef into a temporary folder from a
// definition written here (an ASCII character map and an LC_NUMERIC category), so the test
// needs no installed locale. Selected for LC_NUMERIC through LOCPATH for the object's life.
class CommaLocale {
public:
    // An early return leaves FActive false and FOldLocale empty, so the test can report the
    // failure and the destructor has nothing to undo.
    CommaLocale()
    {
        if (!FDir.isValid())
            return;
        QFile Map(FDir.filePath(QStringLiteral("ascii.map"))), Source(FDir.filePath(QStringLiteral("comma.def")));
        if (!Map.open(QIODevice::WriteOnly) || !Source.open(QIODevice::WriteOnly))
            return;
        QByteArray M = "<code_set_name> WLX_ASCII\n<comment_char> %\n<escape_char> /\n<mb_cur_min> 1\n"
                       "<mb_cur_max> 1\nCHARMAP\n";
        // Writes one line for each ASCII code, for example "<U002C> /x2c" for the comma.
        for (int C = 0; C < 128; ++C)
            M += "<U" + QByteArray::number(C, 16).rightJustified(4, '0').toUpper() + "> /x" +
                 QByteArray::number(C, 16).rightJustified(2, '0') + "\n";
        M += "END CHARMAP\n";
        Map.write(M);
        // Closing flushes the text to disk before localedef, a separate process, reads the file.
        Map.close();
        Source.write("comment_char %\nescape_char /\nLC_NUMERIC\ndecimal_point \"<U002C>\"\n"
                     "thousands_sep \"<U002E>\"\ngrouping 3;3\nEND LC_NUMERIC\n");
        Source.close();
        // -c writes the locale although the other categories are left undefined.
        QProcess P;
        P.start(QStringLiteral("localedef"), {QStringLiteral("-c"), QStringLiteral("-f"), Map.fileName(), QStringLiteral("-i"),
                                               Source.fileName(), FDir.filePath(QStringLiteral("wlxcomma"))});
        P.waitForFinished(60000);
        // Kept for the assertion message, for instance when localedef is not installed.
        FError = QString::fromLocal8Bit(P.readAllStandardError()) + P.errorString();
        // The file decides, not the exit status, because the undefined categories can make
        // localedef report a problem even when it has written the locale.
        if (!QFile::exists(FDir.filePath(QStringLiteral("wlxcomma/LC_NUMERIC"))))
            return;

        const char* OldPath = std::getenv("LOCPATH");
        FHadPath = OldPath != nullptr;
        // Copied into a string because setenv below may invalidate the pointer from getenv. The
        // name returned by setlocale is copied for the same reason: a later call may overwrite it.
        FOldPath = OldPath ? OldPath : "";
        FOldLocale = std::setlocale(LC_NUMERIC, nullptr);
        // LOCPATH must be set before setlocale, which looks there for the name. Both settings
        // apply to the whole process, so they have to be undone.
        setenv("LOCPATH", FDir.path().toLocal8Bit().constData(), 1);
        FActive = std::setlocale(LC_NUMERIC, "wlxcomma") != nullptr && std::localeconv()->decimal_point[0] == ',';
    }
    ~CommaLocale()
    {
        // An empty name means the constructor never got as far as changing the locale or the
        // environment.
        if (FOldLocale.empty())
            return;
        std::setlocale(LC_NUMERIC, FOldLocale.c_str());
        // A variable that was not set before is removed again instead of being left empty.
        if (FHadPath)
            setenv("LOCPATH", FOldPath.c_str(), 1);
        else
            unsetenv("LOCPATH");
    }
    // A copy would restore the locale and the environment a second time.
    CommaLocale(const CommaLocale&) = delete;
    CommaLocale& operator=(const CommaLocale&) = delete;

    bool Active() const { return FActive; }
    QString Error() const { return FError; }

private:
    // Deletes the folder after the destructor's body has run, when the locale is no longer
    // selected.
    QTemporaryDir FDir;
    bool FActive = false, FHadPath = false;
    std::string FOldPath, FOldLocale;
    QString FError;
};

}  // namespace

// The application object takes LC_NUMERIC from the environment; the byte-size text keeps "."
// and "," under a locale whose decimal point is a comma.
TEST(ByteSize, FormatKeepsItsNumberFormatUnderAnyLocale)
{
    // Declared outside the block so that the texts made under the comma locale can be compared
    // after it has been taken back.
    QString Mega, Giga;
    {
        CommaLocale Comma;
        ASSERT_TRUE(Comma.Active()) << "no locale with a decimal comma: " << Comma.Error().toStdString();
        char Probe[16];
        std::snprintf(Probe, sizeof Probe, "%.2f", 4.77);
        // Proves that the locale really is in force; otherwise the size checks would pass without
        // testing anything.
        ASSERT_STREQ(Probe, "4,77");  // the C library follows the locale
        Mega = FormatByteSize(5000000);
        Giga = FormatByteSize(1073741824);
    }
    EXPECT_EQ(Mega, QStringLiteral("4.77 MB (5,000,000 bytes)"));
    EXPECT_EQ(Giga, QStringLiteral("1,024.00 MB (1,073,741,824 bytes)"));
    // Confirms that leaving the block restored the old locale. It presumes that the test began
    // under one with a "." as decimal point.
    EXPECT_EQ(std::localeconv()->decimal_point[0], '.');
}
