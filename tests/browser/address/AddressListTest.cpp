#include "browser/address/AddressList.h"

#include "platform/Classes.h"
#include "platform/WideStrings.h"
#include "support/StoreTesting.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

QByteArray Utf16LE(const QString& Text)
{
    QByteArray B;
    for (const QChar C : Text) {
        B.append(char(C.unicode() & 0xFF));
        B.append(char(C.unicode() >> 8));
    }
    return B;
}

}  // namespace

// The file is FF FE and UTF-16LE lines ended by CR LF, and reads back as written.
TEST(AddressListTest, WrittenAsUtf16LEWithCRLFAndReadBack)
{
    const QStringList Items{QStringLiteral("http://a.example/"), QStringLiteral("日本語.example")};
    const QByteArray Bytes = EncodeAddressList(Items);
    EXPECT_EQ(Bytes, QByteArray("\xFF\xFE", 2) + Utf16LE(QStringLiteral("http://a.example/\r\n日本語.example\r\n")));
    EXPECT_TRUE(Bytes.endsWith(QByteArray("\x0D\x00\x0A\x00", 4)));
    EXPECT_EQ(DecodeAddressList(Bytes), Items);
    EXPECT_EQ(EncodeAddressList({}), QByteArray("\xFF\xFE", 2));

    QTemporaryDir Dir;
    const QString File = Dir.filePath(AddressListTexts::FileName);
    EXPECT_TRUE(LoadAddressListFile(File).isEmpty());
    ASSERT_TRUE(SaveAddressListFile(File, Items));
    EXPECT_EQ(ReadFileBytes(File), Bytes);
    EXPECT_EQ(LoadAddressListFile(File), Items);
    EXPECT_FALSE(SaveAddressListFile(Dir.filePath(QStringLiteral("missing/AddressList.ini")), Items));
}

// Every encoding a file may come in gives the same list; lines are trimmed, and empty, repeated
// and overlong lines are left out; the list stops at its bound.
TEST(AddressListTest, ReadsEachEncodingAndKeepsOnlyUsableLines)
{
    const QStringList Want{QStringLiteral("あ.example"), QStringLiteral("b.example")};
    QByteArray BE("\xFE\xFF", 2);
    for (const QChar C : QStringLiteral("あ.example\r\nb.example\r\n")) {
        BE.append(char(C.unicode() >> 8));
        BE.append(char(C.unicode() & 0xFF));
    }
    struct Case {
        const char* Name;
        QByteArray Bytes;
    };
    const Case Cases[] = {
        {"utf-16le", QByteArray("\xFF\xFE", 2) + Utf16LE(QStringLiteral("あ.example\r\nb.example"))},
        {"utf-16be", BE},
        {"utf-8 with mark", QByteArray("\xEF\xBB\xBF") + QStringLiteral("あ.example\nb.example\n").toUtf8()},
        {"utf-8", QStringLiteral("あ.example\r\nb.example").toUtf8()},
        {"cp932", QByteArray("\x82\xA0.example\r\nb.example\r\n")},
        {"blanks, empty and repeated lines", QByteArray("  \x82\xA0.example \r\n\r\n\t\r\nb.example\r\n\x82\xA0.example\r\n")},
        {"an overlong line", QByteArray("\x82\xA0.example\r\n") + QByteArray(AddressListMaxLength + 1, 'x') + "\r\nb.example"},
    };
    for (const Case& C : Cases)
        EXPECT_EQ(DecodeAddressList(C.Bytes), Want) << C.Name;

    QByteArray Many;
    for (int I = 0; I < 80; ++I)
        Many += "a" + QByteArray::number(I) + ".example\r\n";
    const QStringList Read = DecodeAddressList(Many);
    ASSERT_EQ(Read.size(), AddressListMaxCount);
    EXPECT_EQ(Read.first(), QStringLiteral("a0.example"));
    EXPECT_EQ(DecodeAddressList(Many, 3).size(), 3);
}

// The box takes the lines of a file as the line list reads a text file (split at CR LF, LF or
// CR, a NUL dropped, a lone surrogate replaced), whatever the line ends. A long list keeps each
// address once however far apart its repeats stand, and letter case keeps addresses apart.
TEST(AddressListTest, LinesAreThoseOfTheLineListWhateverTheLineEnds)
{
    const auto ByLineList = [](const QByteArray& Bytes, int Max) {
        TMemoryStream S(Bytes);
        TWideStringList Lines;
        Lines.LoadFromStream(&S);
        QStringList R;
        for (int I = 0; I < Lines.Count() && R.size() < Max; ++I) {
            const QString Line = Lines.Strings(I).trimmed();
            if (!Line.isEmpty() && Line.size() <= AddressListMaxLength && !R.contains(Line))
                R << Line;
        }
        return R;
    };
    const QByteArray Mark("\xFF\xFE", 2);
    const QByteArray Cases[] = {
        Mark + Utf16LE(u"a\rb\nc\r\nd\r\r\ne\n\rf"_qs),
        Mark + Utf16LE(u"\r\n\r\n  a \t\r\n\u3000b\u3000\r\na\r\nA\r\n"_qs),
        Mark + Utf16LE(u"x\u2028y\r\nx\r\ny\r\n"_qs),
        Mark + Utf16LE(QStringLiteral("a") + QChar(0) + u"b\r\n" + QChar(0xD800) + u"c\r\n" + QChar(0xDC00) + u"\r\n𐐀\r\n"),
        // A NUL or a lone surrogate among the last few units, after the last whole group of four.
        Mark + Utf16LE(QStringLiteral("abcde") + QChar(0)),
        Mark + Utf16LE(QStringLiteral("xy\r\nz") + QChar(0xD800)),
        Mark + Utf16LE(QStringLiteral("xy\r\nz") + QChar(0xDC00) + u"\r\nz"),
        QByteArray("a\r\n\r\nb\rc\nc\n"),
        QByteArray("\xEF\xBB\xBF a\r\nb \r\n"),
        QByteArray(),
        Mark,
    };
    for (const QByteArray& B : Cases)
        EXPECT_EQ(DecodeAddressList(B), ByLineList(B, AddressListMaxCount)) << B.toHex().toStdString();

    QString Long;
    for (int I = 0; I < 3000; ++I) {
        const QString U = QStringLiteral("http://h%1.example/").arg(I % 1000);
        Long += (I % 7 == 0 ? U.toUpper() : U) + u"\r\n";
    }
    const QByteArray LongBytes = Mark + Utf16LE(Long);
    const QStringList Read = DecodeAddressList(LongBytes, 5000);
    EXPECT_EQ(Read, ByLineList(LongBytes, 5000));
    EXPECT_EQ(Read.size(), 1000 + 429);
    EXPECT_EQ(DecodeAddressList(LongBytes, 1200), Read.mid(0, 1200));
}

// A listed address moves to the top without growing the list; "about:blank" and empty text are
// never added; a full list drops its last entry.
TEST(AddressListTest, TypedAddressesAreMostRecentFirst)
{
    QStringList Items;
    for (int I = 0; I < 6; ++I)
        Items << QStringLiteral("u%1").arg(I);
    EXPECT_TRUE(AddToAddressItems(Items, QStringLiteral(" u5 ")));
    EXPECT_EQ(Items, (QStringList{"u5", "u0", "u1", "u2", "u3", "u4"}));
    for (const char* Ignored : {"about:blank", "ABOUT:BLANK", "  ", ""})
        EXPECT_FALSE(AddToAddressItems(Items, QString::fromLatin1(Ignored))) << Ignored;
    EXPECT_FALSE(AddToAddressItems(Items, QStringLiteral("u5")));

    QStringList Full;
    for (int I = 0; I < AddressListMaxCount; ++I)
        Full << QStringLiteral("f%1").arg(I);
    EXPECT_TRUE(AddToAddressItems(Full, QStringLiteral("new")));
    EXPECT_EQ(Full.size(), AddressListMaxCount);
    EXPECT_EQ(Full.first(), QStringLiteral("new"));
    EXPECT_EQ(Full.last(), QStringLiteral("f48"));
}

// One limit for the list and its file: the longest address the list takes comes back from the
// file after a restart; a longer one is not listed at all.
TEST(AddressListTest, WhatTheListTakesComesBackFromItsFile)
{
    QTemporaryDir Dir;
    const QString Head = QStringLiteral("http://a.example/?");
    const QString Longest = Head + QString(AddressListMaxLength - Head.size(), u'q');
    QStringList Items{QStringLiteral("http://b.example/")};
    EXPECT_TRUE(AddToAddressItems(Items, Longest));
    EXPECT_FALSE(AddToAddressItems(Items, Longest + u'q'));
    EXPECT_FALSE(AddToAddressItems(Items, u' ' + Longest + QStringLiteral("qq ")));
    EXPECT_EQ(Items, (QStringList{Longest, QStringLiteral("http://b.example/")}));
    const QString File = Dir.filePath(AddressListTexts::FileName);
    ASSERT_TRUE(SaveAddressListFile(File, Items));
    EXPECT_EQ(LoadAddressListFile(File), Items);
}

TEST(AddressListTest, SpecialFolderNamesCompareUpperCased)
{
    EXPECT_EQ(SpecialFolderID(QStringLiteral("my computer")), 17);
    EXPECT_EQ(SpecialFolderID(QStringLiteral("Desktop Directory")), 16);
    EXPECT_EQ(SpecialFolderID(QStringLiteral("printhood")), 27);
    EXPECT_EQ(SpecialFolderID(QStringLiteral("my computer ")), NoSpecialFolder);
    EXPECT_EQ(SpecialFolderID(QStringLiteral("http://example.org/")), NoSpecialFolder);
}
