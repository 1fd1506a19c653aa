#include "platform/WideStrings.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

TEST(WideStringList, TextNamesValuesAndCommaText)
{
    TWideStringList L;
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
    for (const char* S : {"b", "A", "c", "a"})
        L.Add(QString::fromLatin1(S));
    EXPECT_EQ(L.ToStringList(), (QStringList{QStringLiteral("A"), QStringLiteral("b"), QStringLiteral("c")}));
    L.Duplicates = dupError;
    EXPECT_THROW(L.Add(QStringLiteral("B")), EStringListError);
    int Index;
    EXPECT_FALSE(L.Find(QStringLiteral("bb"), Index));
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
    F.write("\x93\xfa\x96\x7b\r\nq");
    F.close();
    R.LoadFromFile(Name);
    EXPECT_EQ(R.ToStringList(), (QStringList{QStringLiteral("日本"), QStringLiteral("q")}));
}

// A first line that begins with U+FEFF or U+FFFE is text: it reads back as it was saved.
TEST(WideStringList, FirstLineBeginningWithAByteOrderMarkReadsBack)
{
    QTemporaryDir D;
    const QString Name = D.filePath(QStringLiteral("l.txt"));
    for (const char16_t First : {u'\uFEFF', u'\uFFFE'}) {
        TWideStringList L;
        L.Add(QString(QChar(First)) + QStringLiteral("a.xbel"));
        L.Add(QStringLiteral("b"));
        L.SaveToFile(Name);
        TWideStringList R;
        R.LoadFromFile(Name);
        EXPECT_EQ(R.ToStringList(), L.ToStringList()) << int(First);
    }
}

// Editors write UTF-8 without a byte-order mark; such a file must not turn into mojibake, and
// a Shift_JIS file that is no valid UTF-8 still reads as Shift_JIS.
TEST(WideStringList, FileWithoutBomReadsUtf8WhenItIsUtf8)
{
    QTemporaryDir D;
    const QString Name = D.filePath(QStringLiteral("l.txt"));
    const std::pair<QByteArray, QStringList> Cases[] = {
        {QStringLiteral("名前=値\nｶﾅ\r\n").toUtf8(), {QStringLiteral("名前=値"), QStringLiteral("ｶﾅ")}},
        {QByteArray("\x96\xBC\x91\x4F=\x92\x6C\n", 7), {QStringLiteral("名前=値")}},
        {QByteArray("plain\n"), {QStringLiteral("plain")}},
    };
    for (const auto& [Data, Want] : Cases) {
        QFile F(Name);
        ASSERT_TRUE(F.open(QIODevice::WriteOnly));
        F.write(Data);
        F.close();
        TWideStringList L;
        L.LoadFromFile(Name);
        EXPECT_EQ(L.ToStringList(), Want) << Data.toHex(' ').constData();
        // What the list writes keeps its UTF-16LE form with the mark.
        L.SaveToFile(Name);
        ASSERT_TRUE(F.open(QIODevice::ReadOnly));
        EXPECT_TRUE(F.readAll().startsWith("\xFF\xFE"));
        F.close();
    }
}

// A lone surrogate becomes U+FFFD and a pair stays, wherever it lies among the units: the text
// is passed over several units at a time, so each place within such a step and across two of
// them is tried, beside a plain unit-by-unit model.
TEST(DecodeTextBytes, LoneSurrogatesBecomeReplacementsAtEveryPlace)
{
    const auto Model = [](QString T) {
        for (qsizetype I = 0; I < T.size(); ++I) {
            if (!T[I].isSurrogate())
                continue;
            if (T[I].isHighSurrogate() && I + 1 < T.size() && T[I + 1].isLowSurrogate())
                ++I;
            else
                T[I] = QChar::ReplacementCharacter;
        }
        return T;
    };
    const auto Utf16 = [](const QString& T) -> QByteArray {
        return QByteArray("\xFF\xFE", 2) + QByteArray(reinterpret_cast<const char*>(T.utf16()), T.size() * 2);
    };
    const QString Base = QStringLiteral("abcdefghijkl");
    const std::vector<std::pair<const char*, QString>> Inserts = {
        {"lone high", QString(QChar(0xD83D))},
        {"lone low", QString(QChar(0xDE00))},
        {"pair", QString::fromUcs4(U"\U0001F600", 1)},
        {"low then high", QString(QChar(0xDE00)) + QChar(0xD83D)},
        {"two pairs", QString::fromUcs4(U"\U0001F600\U0001F601", 2)},
        {"D7FF and E000 are no surrogates", QString(QChar(0xD7FF)) + QChar(0xE000)},
    };
    for (const auto& [Name, Insert] : Inserts)
        for (qsizetype At = 0; At <= Base.size(); ++At) {
            const QString Text = QString(Base).insert(At, Insert);
            EXPECT_EQ(DecodeTextBytes(Utf16(Text)), Model(Text)) << Name << " at " << At;
        }
    // At the very end, alone.
    EXPECT_EQ(DecodeTextBytes(Utf16(QString(QChar(0xD83D)))), QString(QChar::ReplacementCharacter));
}
