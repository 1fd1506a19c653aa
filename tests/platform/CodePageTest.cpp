#include "platform/CodePage.h"
#include "platform/SysUtils.h"
#include "support/Iconv.h"

#include <gtest/gtest.h>

#include <functional>

TEST(CodePage932, VendorRowsUndecodableAndUnencodable)
{
    // 0x87 0x40 is a vendor row that plain Shift_JIS lacks.
    EXPECT_EQ(AnsiToWide(QByteArray("\x87\x40", 2)), QStringLiteral("①"));
    EXPECT_EQ(AnsiToWide(QByteArray("\x82\xA0" "A", 3)), QStringLiteral("あA"));
    // A lead byte at the end, or before a byte that cannot trail, is undecodable on its own.
    EXPECT_EQ(AnsiToWide(QByteArray("a\x82", 2)), QStringLiteral("a\uFFFD"));
    EXPECT_EQ(AnsiToWide(QByteArray("\x82" "1", 2)), QStringLiteral("\uFFFD" "1"));
    // Single bytes the code page leaves unassigned read as U+FFFD too; 0x5C and 0x7E stay ASCII.
    EXPECT_EQ(AnsiToWide(QByteArray("\x80\xA0\xFD\xFE\xFF\x5C\x7E", 7)),
              QStringLiteral("\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD\\~"));
    EXPECT_EQ(WideToAnsi(QStringLiteral("あ①")), QByteArray("\x82\xA0\x87\x40", 4));
    EXPECT_EQ(WideToAnsi(QStringLiteral("a\u00E9\U0001F600b")), QByteArray("a???b"));
    EXPECT_EQ(WideToAnsi(QStringLiteral("ｱ")), QByteArray("\xB1", 1));
}

// A system whose iconv cannot open the code page: every conversion raises instead of turning
// 日本 into replacement characters and "??".
TEST(CodePage932DeathTest, MissingConverterRaises)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const TIconvWithout Missing{"CP932"};
    const auto CountRaises = [] {
        int Raised = 0;
        const std::function<void()> Calls[] = {
            [] { AnsiToWide(QByteArray("\x93\xfa\x96\x7b", 4)); },
            [] { WideToAnsi(QStringLiteral("日本")); },
            [] { CP932ToWideChar(0x93FA); },
            [] { WideCharToCP932(u'日'); },
        };
        for (const auto& Call : Calls) {
            try {
                Call();
            } catch (const Exception&) {
                ++Raised;
            }
        }
        _exit(Raised);
    };
    EXPECT_EXIT(CountRaises(), testing::ExitedWithCode(4), "");
}

namespace {

QByteArray Bytes(std::initializer_list<int> L)
{
    QByteArray B;
    for (int V : L)
        B.append(char(V));
    return B;
}

}  // namespace

TEST(CodePage932, BrokenPairReplacesOnlyTheLeadByte)
{
    const std::pair<QByteArray, QString> Cases[] = {
        {Bytes({0x85, 0x41}), QStringLiteral("\uFFFDA")},          // unassigned pair
        {Bytes({0x82, 0x7F, 0x41}), QStringLiteral("\uFFFD\x7F" "A")},  // 0x7F never trails
        {Bytes({0xEB, 0x40, 0x0A}), QStringLiteral("\uFFFD@\n")},
        {Bytes({0x85, 0xB1}), QStringLiteral("\uFFFDｱ")},          // the byte after it may be kana
        {Bytes({0x85, 0x82, 0xA0}), QStringLiteral("\uFFFDあ")},   // or the lead of the next pair
        {Bytes({0xFC, 0xFC}), QStringLiteral("\uFFFD\uFFFD")},
    };
    for (const auto& [In, Want] : Cases)
        EXPECT_EQ(AnsiToWide(In), Want) << In.toHex(' ').constData();
}

TEST(CodePage932, OneWayMappingsEncodeAsIconvDoes)
{
    // Characters that code page 932 does not decode to but iconv's converter still writes.
    const std::pair<char16_t, QByteArray> Cases[] = {
        {u'\u301C', Bytes({0x81, 0x60})}, {u'\u2212', Bytes({0x81, 0x7C})}, {u'\u2016', Bytes({0x81, 0x61})},
        {u'\u00A2', Bytes({0x81, 0x91})}, {u'\u00A3', Bytes({0x81, 0x92})}, {u'\u00AC', Bytes({0x81, 0xCA})},
        {u'\u2014', Bytes({0x81, 0x5C})}, {u'\u00A5', Bytes({0x5C})},       {u'\u203E', Bytes({0x7E})},
    };
    for (const auto& [U, Want] : Cases) {
        EXPECT_EQ(WideToAnsi(QString(QChar(U))).toHex(' '), Want.toHex(' ')) << std::hex << int(U);
        EXPECT_EQ(WideCharToCP932(U), Want.size() == 1 ? uint8_t(Want[0]) : (uint8_t(Want[0]) << 8 | uint8_t(Want[1])));
    }
    // The decoding side keeps the round-trip characters.
    EXPECT_EQ(AnsiToWide(Bytes({0x81, 0x60, 0x5C, 0x7E})), QStringLiteral("\uFF5E\\~"));
}

// Every character of the basic plane encodes as iconv's "CP932" encodes it ("?" where iconv
// refuses), and every text of one or two bytes decodes as iconv decodes it, a byte that iconv
// refuses becoming U+FFFD.
TEST(CodePage932, WholeBasicPlaneAgreesWithIconv)
{
    const TestIconv Enc("CP932", "UTF-16LE"), Dec("UTF-16LE", "CP932");
    ASSERT_TRUE(Enc.Valid() && Dec.Valid());
    int Encoded = 0, Differ = 0;
    for (uint32_t U = 1; U < 0x10000; ++U) {
        if (U >= 0xD800 && U <= 0xDFFF)
            continue;
        const char16_t C = char16_t(U);
        QByteArray Want;
        if (!Enc.Convert(QByteArray(reinterpret_cast<const char*>(&C), 2), Want))
            Want = "?";
        else
            ++Encoded;
        const QByteArray Got = WideToAnsi(QString(QChar(C)));
        if (Got != Want && ++Differ <= 20)
            ADD_FAILURE() << "U+" << std::hex << U << ": " << Got.toHex(' ').constData() << " instead of "
                          << Want.toHex(' ').constData();
    }
    EXPECT_EQ(Differ, 0);
    EXPECT_GT(Encoded, 9000);

    Differ = 0;
    for (int B1 = 0; B1 < 256; ++B1) {
        for (int B2 = -1; B2 < 256; ++B2) {
            const QByteArray In = B2 < 0 ? Bytes({B1}) : Bytes({B1, B2});
            const QString Want = Dec.DecodeReplacing(In), Got = AnsiToWide(In);
            if (Got != Want && ++Differ <= 20)
                ADD_FAILURE() << In.toHex(' ').constData() << ": " << Got.toStdString() << " instead of "
                              << Want.toStdString();
        }
    }
    EXPECT_EQ(Differ, 0);
}

TEST(UTF8Detector, ValidUtf8BeyondAsciiOnly)
{
    const std::tuple<const char*, QByteArray, bool> Cases[] = {
        {"Japanese", QStringLiteral("名前=値\r\n").toUtf8(), true},
        {"four bytes", QStringLiteral("\U0001F600").toUtf8(), true},
        {"last code point", Bytes({0xF4, 0x8F, 0xBF, 0xBF}), true},
        {"ASCII only", QByteArray("a=1\r\n"), false},
        {"empty", QByteArray(), false},
        {"Shift_JIS", Bytes({0x96, 0xBC, 0x91, 0x4F}), false},
        {"Shift_JIS kana that looks like a lead", Bytes({0xC3, 0xB1, 0xC3, 0x41}), false},
        {"overlong two bytes", Bytes({0xC0, 0xAF}), false},
        {"overlong three bytes", Bytes({0xE0, 0x80, 0xAF}), false},
        {"overlong four bytes", Bytes({0xF0, 0x80, 0x80, 0xAF}), false},
        {"surrogate", Bytes({0xED, 0xA0, 0x80}), false},
        {"beyond U+10FFFF", Bytes({0xF4, 0x90, 0x80, 0x80}), false},
        {"F5 lead", Bytes({0xF5, 0x80, 0x80, 0x80}), false},
        {"cut at the end", Bytes({0x61, 0xE3, 0x81}), false},
        {"lone continuation", Bytes({0x61, 0x80}), false},
        {"lead before ASCII", Bytes({0xE3, 0x41, 0x41}), false},
    };
    for (const auto& [Name, Data, Want] : Cases) {
        EXPECT_EQ(IsUTF8Text(Data), Want) << Name;
        // Fed in pieces of one byte, a sequence split over pieces is still seen whole.
        TUTF8Detector D;
        for (char C : Data)
            D.Add(&C, 1);
        EXPECT_EQ(D.IsUTF8(), Want) << Name;
    }
}
