// Menu captions cut to a width: the same text as the font's own eliding, whatever the caption.
#include "controls/CaptionText.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFont>

#include <random>

namespace {

// Every width from nothing to somewhat beyond the caption's own: the cutter's answer is the
// font's.
void ExpectCutsAsTheFont(const QFont& Font, const QStringList& Captions)
{
    TCaptionCutter Cutter(Font);
    const QFontMetrics Metrics(Font);
    for (const QString& Caption : Captions) {
        const int Whole = Metrics.horizontalAdvance(Caption);
        for (int Width = 0; Width <= Whole + 60; Width += (Width < Whole - 40 ? 7 : 1))
            ASSERT_EQ(Cutter.Cut(Caption, Width).toStdString(),
                      Metrics.elidedText(Caption, Qt::ElideRight, Width, Qt::TextShowMnemonic).toStdString())
                << qPrintable(Caption) << " in " << qPrintable(Font.toString()) << " at " << Width << " of " << Whole;
    }
}

}  // namespace

TEST(CaptionCutter, CutsAsTheFontDoes)
{
    const QStringList Captions = {
        QString(),
        QStringLiteral("a"),
        QStringLiteral("Wendlarix - the start page"),
        QStringLiteral("AVAVAVAV To Ty Wa We Yo LT"),  // kerned pairs
        QStringLiteral("iiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiii"),  // narrow: rounding adds up
        QStringLiteral("WWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWW"),
        QStringLiteral("グループ 12 の ブックマーク (34)"),
        QStringLiteral("東京都の天気予報 - 日本気象協会 tenki.jp"),
        QStringLiteral("ｶﾀｶﾅ ﾊﾝｶｸ ﾃﾞｽ"),                     // half-width kana with their sound marks
        QStringLiteral("か\u3099き\u309Aく"),                 // combining sound marks
        QStringLiteral("Tom && Jerry & friends"),             // a doubled "&" shows once, a single one marks a key
        QStringLiteral("Cafe\u0301 cre\u0300me bru\u0302le\u0301e"),  // combining accents
        QStringLiteral("مرحبا بالعالم"),                       // joined letters
        QStringLiteral("ภาษาไทย สวัสดี"),                       // marks above and below
        QStringLiteral("😀 emoji 👍🏽 flags 🇯🇵"),               // surrogate pairs, a modifier
        QStringLiteral("e\u200Df\u200Cf\uFE0F"),              // joiners, a variation selector
        QStringLiteral("Ünïcödé Lätïn Ēxtended Ŧext"),
        QStringLiteral("full-width ＡＢＣ１２３！？"),
    };
    QFont Bold = QApplication::font("QMenu");
    Bold.setPointSize(15);
    Bold.setBold(true);
    QFont Serif(QStringLiteral("Serif"), 11);
    for (const QFont& Font : {QApplication::font("QMenu"), Bold, Serif})
        ExpectCutsAsTheFont(Font, Captions);
}

TEST(CaptionCutter, CutsMixedTextAsTheFontDoes)
{
    // Captions drawn from a mix of what a bookmark title holds, letters that take their glyph
    // alone among letters that do not.
    const QString Pool = QStringLiteral("abcdefgijlmrtwxyzAVWT.,-_/:&&   0189あいうアイウー漢字語日本ｱｲｳﾞﾟ\u3099é\u0301ßÆﾞ・「」（）ＡＢ한글");
    std::mt19937 Random(20261218);
    QStringList Captions;
    for (int I = 0; I < 150; ++I) {
        QString Caption;
        const int Length = int(Random() % 48) + 1;
        for (int J = 0; J < Length; ++J)
            Caption += Pool.at(qsizetype(Random() % Pool.size()));
        Captions << Caption;
    }
    ExpectCutsAsTheFont(QApplication::font("QMenu"), Captions);
}
