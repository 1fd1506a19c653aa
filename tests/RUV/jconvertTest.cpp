#include "RUV/jconvert.h"
#include "platform/CodePage.h"
#include "platform/SysUtils.h"
#include "support/Iconv.h"

#include <gtest/gtest.h>
#include <iconv.h>

namespace {

QByteArray Hex(const char* H)
{
    return QByteArray::fromHex(QByteArray(H).replace(' ', ""));
}


QByteArray Bytes(std::initializer_list<int> L)
{
    QByteArray B;
    for (int V : L)
        B.append(char(V));
    return B;
}

// Every code that code page 932 assigns, as its bytes: the half-width katakana and every pair.
std::vector<QByteArray> EveryCP932Code()
{
    std::vector<QByteArray> Codes;
    for (int B = 0xA1; B <= 0xDF; ++B)
        Codes.push_back(QByteArray(1, char(B)));
    for (int Lead = 0x81; Lead <= 0xFC; ++Lead)
        for (int Trail = 0x40; Trail <= 0xFC; ++Trail)
            if (CP932ToWideChar(uint16_t(Lead << 8 | Trail)) != 0xFFFD)
                Codes.push_back(Bytes({Lead, Trail}));
    return Codes;
}

// Whether the bytes are well-formed EUC-JP: ASCII, 8E + half-width katakana, two bytes of
// A1-FE, or 8F + two bytes of A1-FE.
bool IsWellFormedEUC(const QByteArray& S)
{
    auto In = [](char C, int Lo, int Hi) { return uint8_t(C) >= Lo && uint8_t(C) <= Hi; };
    for (qsizetype I = 0; I < S.size();) {
        const uint8_t B = uint8_t(S[I]);
        if (B < 0x80) {
            ++I;
        } else if (B == 0x8E) {
            if (I + 1 >= S.size() || !In(S[I + 1], 0xA1, 0xDF))
                return false;
            I += 2;
        } else if (B == 0x8F) {
            if (I + 2 >= S.size() || !In(S[I + 1], 0xA1, 0xFE) || !In(S[I + 2], 0xA1, 0xFE))
                return false;
            I += 3;
        } else {
            if (I + 1 >= S.size() || !In(S[I], 0xA1, 0xFE) || !In(S[I + 1], 0xA1, 0xFE))
                return false;
            I += 2;
        }
    }
    return true;
}

} // namespace

TEST(JConvert, PairArithmetic)
{
    const std::tuple<uint8_t, uint8_t, uint8_t, uint8_t> Pairs[] = {
        // JIS, Shift_JIS
        {0x24, 0x22, 0x82, 0xA0},  // あ
        {0x25, 0x22, 0x83, 0x41},  // ア
        {0x21, 0x21, 0x81, 0x40},  // ideographic space
        {0x30, 0x21, 0x88, 0x9F},  // 亜
        {0x5E, 0x7E, 0x9F, 0xFC},  // last pair below the 0xE0 leads
        {0x5F, 0x21, 0xE0, 0x40},  // first pair from 0xE0
        {0x74, 0x26, 0xEA, 0xA4},  // 熙, last row of JIS X 0208
        {0x21, 0x60, 0x81, 0x80},  // odd row, trail at 0x60 steps over 0x7F
    };
    for (auto [J1, J2, S1, S2] : Pairs) {
        uint8_t A = J1, B = J2;
        JISToSJISPair(A, B);
        EXPECT_EQ(A, S1);
        EXPECT_EQ(B, S2);
        SJISToJISPair(A, B);
        EXPECT_EQ(A, J1);
        EXPECT_EQ(B, J2);
    }
}

TEST(JConvert, Conversions)
{
    const std::tuple<const char*, QByteArray (*)(const QByteArray&), const char*, const char*> Cases[] = {
        {"EUC kana", EUCToSJIS, "a4a2", "82a0"},
        {"EUC half-width", EUCToSJIS, "8eb1", "b1"},
        {"EUC mixed", EUCToSJIS, "41 a4a2 80 ff 8eb1 42", "41 82a0 80 ff b1 42"},
        {"EUC cut lead", EUCToSJIS, "41 a4", "41"},
        {"EUC cut shift", EUCToSJIS, "41 8e", "41"},
        {"EUC stops at NUL", EUCToSJIS, "41 00 a4a2", "41"},
        {"EUC lead before NUL", EUCToSJIS, "a4 00 a2", ""},
        {"SJIS half-width", SJISToEUC, "b1", "8eb1"},
        {"SJIS mixed", SJISToEUC, "41 82a0 b1 8341", "41 a4a2 8eb1 a5a2"},
        {"SJIS cut lead", SJISToEUC, "41 82", "41"},
        {"SJIS stops at NUL", SJISToEUC, "82a0 00 41", "a4a2"},
        {"JIS", JISToSJIS, "1b2442 2422 1b2842 41", "82a0 41"},
        {"JIS old", JISToSJIS, "1b2440 3021 2422 1b284a 41", "889f 82a0 41"},
        {"JIS unknown escape", JISToSJIS, "41 1b2e41 42", "41 42"},
        {"JIS cut escape", JISToSJIS, "41 1b24", "41"},
        {"JIS cut pair", JISToSJIS, "1b2442 2422 24", "82a0"},
        {"JIS plain", JISToSJIS, "616263", "616263"},
    };
    for (const auto& [Name, F, In, Out] : Cases)
        EXPECT_EQ(F(Hex(In)).toHex(' '), Hex(Out).toHex(' ')) << Name;
    EXPECT_EQ(EUCToSJIS(QByteArray()), QByteArray());
}

// Every Shift_JIS pair of the JIS X 0208 rows that code page 932 assigns converts to the EUC-JP
// pair that iconv's Microsoft EUC-JP table gives for the same character, and back.
TEST(JConvert, AgreesWithIconvOnJisX0208Rows)
{
    iconv_t Sj = iconv_open("EUC-JP-MS", "CP932");
    ASSERT_NE(Sj, iconv_t(-1)) << "iconv has no EUC-JP-MS";
    int Checked = 0;
    for (int Lead = 0x81; Lead <= 0xEA; ++Lead) {
        if ((Lead >= 0x85 && Lead <= 0x87) || (Lead >= 0xA0 && Lead <= 0xDF))
            continue;  // rows 9-15 hold no JIS X 0208 characters (0x87 is the vendor row)
        for (int Trail = 0x40; Trail <= 0xFC; ++Trail) {
            if (Trail == 0x7F)
                continue;
            char In[2] = {char(Lead), char(Trail)};
            char Out[8];
            char* InP = In;
            char* OutP = Out;
            size_t InLeft = 2, OutLeft = sizeof Out;
            iconv(Sj, nullptr, nullptr, nullptr, nullptr);
            if (iconv(Sj, &InP, &InLeft, &OutP, &OutLeft) == size_t(-1) || sizeof Out - OutLeft != 2)
                continue;  // unassigned
            const QByteArray Sjis(In, 2), Euc(Out, 2);
            EXPECT_EQ(SJISToEUC(Sjis).toHex(), Euc.toHex()) << Sjis.toHex().constData();
            EXPECT_EQ(EUCToSJIS(Euc).toHex(), Sjis.toHex()) << Euc.toHex().constData();
            ++Checked;
        }
    }
    iconv_close(Sj);
    EXPECT_GT(Checked, 6000);
}

TEST(JConvert, DetectJapaneseEncoding)
{
    const std::tuple<const char*, const char*, int> Cases[] = {
        {"empty", "", jeASCII},
        {"ASCII with TAB CR LF", "41 09 0d 0a 42 20 7e", jeASCII},
        {"binary 05", "41 05 42", jeBinary},
        {"binary 7F", "7f", jeBinary},
        {"binary 0B", "41 0b", jeBinary},
        {"0x1A is text", "41 1a", jeASCII},
        {"binary after a decided byte", "82a0 01", jeBinary},
        {"binary only before NUL", "41 00 05", jeASCII},
        {"JIS", "1b2442 2422 1b2842", jeJIS},
        {"old JIS", "1b2440 2422", jeOldJIS},
        {"ESC ( is no change", "1b2842 41", jeASCII},
        {"ESC $ at end", "41 1b24", jeASCII},
        {"ESC at end", "1b", jeASCII},
        {"UTF-16LE mark", "fffe 4100", jeUTF16LE},
        {"UTF-16BE mark", "feff 0041", jeUTF16BE},
        {"one FF", "ff", jeBinary},
        {"SJIS lead 81-9F", "41 82a0", jeSJIS},
        {"8E then SJIS trail", "8e 40", jeSJIS},
        {"8E then kana", "8e b1", jeEUCorSJIS},
        {"8E then 0xFD", "8e fd", jeASCII},
        {"8E at end", "8e", jeASCII},
        {"A1-DF pair", "b1 b2", jeEUCorSJIS},
        {"A1-DF then F0-FE", "a4 f0", jeEUC},
        {"A1-DF then low byte", "b1 41", jeSJIS},
        {"A1-DF at end", "41 b1", jeASCII},
        {"A1-DF then E0-EF, then SJIS lead", "b1 e0 41 82", jeSJIS},
        {"A1-DF then E0-EF, then EUC", "b1 e0 fd", jeEUC},
        {"A1-DF then E0-EF, ended by a low byte", "b1 e0 41 30 41", jeEUCorSJIS},
        {"the byte after the look-ahead is scanned afresh", "b1 e0 41 30 fd", jeEUC},
        {"A1-DF then E0-EF, cut", "b1 e0", jeEUCorSJIS},
        {"E0-EF then 40-7E", "e0 40", jeSJIS},
        {"E0-EF then A1-FC", "e0 a1", jeEUCorSJIS},
        {"E0-EF then FD", "e0 fd", jeEUC},
        {"E0-EF at end", "e0", jeASCII},
        {"F0-FE", "f5", jeEUC},
        {"EUC text", "a4a2 a4a4", jeEUCorSJIS},
        {"undecided, then SJIS", "a4a2 82a0", jeSJIS},
        {"80 and A0 change nothing", "80 a0 41", jeASCII},
        {"first decision holds", "82a0 f5", jeSJIS},
    };
    for (const auto& [Name, Bytes, Want] : Cases)
        EXPECT_EQ(DetectJapaneseEncoding(Hex(Bytes)), Want) << Name;
}

// Writing EUC-JP loses no character of code page 932: the IBM extensions and the user-defined
// rows, which the pair arithmetic takes beyond EUC-JP, come back as the same characters.
TEST(JConvert, EucRoundTripKeepsEveryCP932Character)
{
    const std::vector<QByteArray> Codes = EveryCP932Code();
    ASSERT_GT(Codes.size(), size_t(9600));
    int Broken = 0;
    for (const QByteArray& Code : Codes) {
        const QByteArray Euc = SJISToEUC(Code);
        const QByteArray Back = EUCToSJIS(Euc);
        const bool Ok = IsWellFormedEUC(Euc) && AnsiToWide(Back) == AnsiToWide(Code);
        if (!Ok && ++Broken <= 20)
            ADD_FAILURE() << Code.toHex(' ').constData() << " -> " << Euc.toHex(' ').constData() << " -> "
                          << Back.toHex(' ').constData();
    }
    EXPECT_EQ(Broken, 0);
    // Whole texts too: nothing between the characters is lost or joined.
    QByteArray All;
    for (const QByteArray& Code : Codes)
        All += Code + "\n";
    EXPECT_EQ(AnsiToWide(EUCToSJIS(SJISToEUC(All))), AnsiToWide(All));
}

// IBM extensions are written as CP51932 writes their characters: the JIS X 0208 code where the
// character has one, else the NEC row 13, else the NEC-selected rows (EUC F9-FC).
// User-defined characters go where eucJP-ms puts them, except the rows of F2 and F3, whose
// eucJP-ms place holds the NEC-selected rows.
TEST(JConvert, EucOfVendorAndUserDefinedRows)
{
    const std::pair<const char*, const char*> Pinned[] = {
        {"fa40", "fcf1"},      // small roman numeral one, NEC-selected EEEF
        {"fa4a", "adb5"},      // roman numeral one, NEC row 13
        {"fa54", "a2cc"},      // not sign, JIS X 0208
        {"fa58", "adea"},      // parenthesised kabushiki, NEC row 13
        {"fa5b", "a2e8"},      // because, JIS X 0208
        {"fa5c", "f9a1"},      // the first NEC-selected kanji (ED40)
        {"ed40", "f9a1"},
        {"8754", "adb5"},
        {"f040", "f5a1"},
        {"f0fc", "f6fe"},
        {"f49f", "fea1"},
        {"f4fc", "fefe"},
        {"f540", "8ff5a1"},
        {"f9fc", "8ffefe"},
        {"f240", "8feea1"},
        {"f3fc", "8ff1fe"},
    };
    for (const auto& [Sjis, Euc] : Pinned)
        EXPECT_EQ(SJISToEUC(Hex(Sjis)).toHex(), QByteArray(Euc)) << Sjis;

    // Every IBM extension against iconv: where EUC-JP-MS writes the character in two bytes of
    // JIS X 0208 or the NEC row 13 (below the user-defined rows F5-FE), that code; otherwise
    // (EUC-JP-MS takes it to JIS X 0212) a two-byte code of the NEC-selected rows F9-FC.
    const TestIconv ToUtf16("UTF-16LE", "CP932"), Ms("EUC-JP-MS", "UTF-16LE");
    ASSERT_TRUE(ToUtf16.Valid() && Ms.Valid());
    int Checked = 0, Selected = 0;
    for (int Code = 0xFA40; Code <= 0xFC4B; ++Code) {
        const QByteArray Sjis = Bytes({Code >> 8, Code & 0xFF});
        QByteArray U, Want;
        if (!ToUtf16.Convert(Sjis, U))
            continue;
        const QByteArray Got = SJISToEUC(Sjis);
        if (Ms.Convert(U, Want) && Want.size() == 2 && uint8_t(Want[0]) < 0xF5) {
            EXPECT_EQ(Got.toHex(), Want.toHex()) << Sjis.toHex().constData();
        } else {
            ASSERT_EQ(Got.size(), 2) << Sjis.toHex().constData();
            EXPECT_TRUE(uint8_t(Got[0]) >= 0xF9 && uint8_t(Got[0]) <= 0xFC) << Sjis.toHex().constData();
            ++Selected;
        }
        ++Checked;
    }
    EXPECT_EQ(Checked, 388);
    EXPECT_GT(Selected, 300);  // the kanji and most symbols

    // User-defined characters outside the rows of F2 and F3 as iconv's EUC-JP-MS writes them.
    const TestIconv ToMs("EUC-JP-MS", "CP932");
    int User = 0;
    for (int Lead = 0xF0; Lead <= 0xF9; ++Lead) {
        if (Lead == 0xF2 || Lead == 0xF3)
            continue;
        for (int Trail = 0x40; Trail <= 0xFC; ++Trail) {
            if (Trail == 0x7F)
                continue;
            const QByteArray Sjis = Bytes({Lead, Trail});
            QByteArray Want;
            ASSERT_TRUE(ToMs.Convert(Sjis, Want)) << Sjis.toHex().constData();
            EXPECT_EQ(SJISToEUC(Sjis).toHex(), Want.toHex()) << Sjis.toHex().constData();
            ++User;
        }
    }
    EXPECT_EQ(User, 8 * 188);
}

// A three-byte JIS X 0212 character is one unit: the code page 932 character that iconv's
// EUC-JP-MS gives, or "?"; a broken character never takes the byte after it.
TEST(JConvert, EucReadsThreeByteCharactersAsOneUnit)
{
    const std::tuple<const char*, const char*, const char*> Cases[] = {
        {"JIS X 0212 tilde", "8fa2b7", "8160"},
        {"and the line feed after it", "8fa2b7 0a 41", "8160 0a 41"},
        {"no code page 932 character", "8fb0a1 0a", "3f 0a"},
        {"IBM extension of eucJP-ms", "8ff3f3", "fa40"},
        {"user-defined, three bytes", "8ff5a1", "f540"},
        {"user-defined, two bytes", "f5a1 fefe", "f040 f4fc"},
        {"NEC-selected rows", "f9a1 fcfe", "ed40 eefc"},
        {"NEC row 13", "ada1", "8740"},
        {"8F before a line feed", "8f 0a 41", "3f 0a 41"},
        {"8F with one byte, then a line feed", "8fa2 0a 41", "3f 0a 41"},
        {"8F cut short", "41 8fa2", "41"},
        {"lead before a line feed", "a4 0a 41", "3f 0a 41"},
        {"single shift before ASCII", "8e 41", "3f 41"},
        {"byte that starts nothing", "90 41 a0", "3f 41 3f"},
        {"unassigned row", "a9a1 41", "3f 41"},
    };
    for (const auto& [Name, In, Out] : Cases)
        EXPECT_EQ(EUCToSJIS(Hex(In)).toHex(' '), Hex(Out).toHex(' ')) << Name;

    const TestIconv Ms("CP932", "EUC-JP-MS");
    ASSERT_TRUE(Ms.Valid());
    int Differ = 0;
    for (int B1 = 0xA1; B1 <= 0xFE; ++B1) {
        if (B1 >= 0xEE && B1 <= 0xF1)
            continue;  // the user-defined rows of F2 and F3, which iconv does not know
        for (int B2 = 0xA1; B2 <= 0xFE; ++B2) {
            const QByteArray Euc = Bytes({0x8F, B1, B2});
            QByteArray Want;
            if (!Ms.Convert(Euc, Want))
                Want = "?";
            if (EUCToSJIS(Euc + "\n") != Want + "\n" && ++Differ <= 20)
                ADD_FAILURE() << Euc.toHex(' ').constData() << " -> " << EUCToSJIS(Euc).toHex(' ').constData()
                              << " instead of " << Want.toHex(' ').constData();
        }
    }
    EXPECT_EQ(Differ, 0);
}

// Without the system's EUC-JP-MS converter the JIS X 0212 table cannot be built: the conversion
// raises instead of reading every three-byte character as "?".
TEST(JConvertDeathTest, MissingConverterRaises)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const TIconvWithout Missing{"EUC-JP-MS"};
    const auto Convert = [] {
        try {
            EUCToSJIS(Hex("8fb0a1"));
        } catch (const Exception&) {
            _exit(3);
        }
        _exit(0);
    };
    EXPECT_EXIT(Convert(), testing::ExitedWithCode(3), "");
}

TEST(JConvert, Iso2022JpEscapes)
{
    const std::tuple<const char*, const char*, const char*> Cases[] = {
        {"half-width katakana", "1b2849 3132 5f 1b2842 41", "b1b2 df 41"},
        {"katakana mode keeps line ends", "1b2849 31 0d0a 32", "b1 0d0a b2"},
        {"JIS X 0213 plane 1", "1b242851 2422 1b2842 0a", "82a0 0a"},
        {"JIS X 0213 2004", "1b24284f 3021 1b2842 0a 41", "889f 0a 41"},
        {"JIS X 0213 beyond JIS X 0208", "1b24284f 222f 2422 1b2842", "3f 82a0"},
        {"JIS X 0212", "1b242844 2237 3021 1b2842 0a", "8160 3f 0a"},
        {"JIS X 0208 after 0212", "1b242844 2237 1b2442 2422", "8160 82a0"},
        {"unknown four-byte escape", "1b242843 3021 1b2842 41", "3f 41"},
        {"GB 2312 is no JIS X 0208", "1b2441 3021 3021 1b2842 41", "3f 3f 41"},
        {"GB 2312 four-byte form", "1b242841 3021 1b2842 41", "3f 41"},
        {"JIS X 0208 again after GB 2312", "1b2441 3021 1b2442 3021", "3f 889f"},
        {"escape broken off by a line feed", "41 1b24 0a 42", "41 0a 42"},
        {"escape broken off by ESC", "41 1b 1b2842 42", "41 42"},
        {"half a character before an escape", "1b2442 24 1b2842 0a", "3f 0a"},
        {"line end inside two-byte mode", "1b2442 2422 0d0a 2424", "82a0 0d0a 82a2"},
        {"four-byte escape cut short", "41 1b2428", "41"},
    };
    for (const auto& [Name, In, Out] : Cases)
        EXPECT_EQ(JISToSJIS(Hex(In)).toHex(' '), Hex(Out).toHex(' ')) << Name;
}

// ESC $ ( O and ESC $ ( Q read every JIS X 0208 code as ESC $ B does, and nothing else: the
// JIS X 0208 codes are those that iconv's EUC-JP reads in two bytes.
TEST(JConvert, JisX0213ReadsTheCodesItSharesWithJisX0208)
{
    const TestIconv Jis("UTF-16LE", "EUC-JP");
    ASSERT_TRUE(Jis.Valid());
    int Shared = 0;
    for (int J1 = 0x21; J1 <= 0x7E; ++J1) {
        for (int J2 = 0x21; J2 <= 0x7E; ++J2) {
            const QByteArray Pair = Bytes({J1, J2});
            QByteArray U;
            const bool In0208 = Jis.Convert(Bytes({J1 | 0x80, J2 | 0x80}), U);
            const QByteArray Want = In0208 ? JISToSJIS("\x1b$B" + Pair) : QByteArray("?");
            for (const char* Esc : {"\x1b$(O", "\x1b$(Q"})
                EXPECT_EQ(JISToSJIS(Esc + Pair).toHex(), Want.toHex()) << Pair.toHex().constData();
            Shared += In0208;
        }
    }
    EXPECT_EQ(Shared, 6879);
}
