/*
 * Checks that loosely written security entries are read and saved back in one fixed form, and that
 * an option mask becomes a seven-place text. Load feeds UTF-8 behind its mark, and Saved returns
 * the UTF-16LE output without its own.
 */
#include "settings/BrowserSecurities.h"

#include "platform/Classes.h"

#include <gtest/gtest.h>

namespace {

QString Saved(TBrowserSecuritiesList& L)
{
    TMemoryStream S;
    L.SaveToStream(&S);
    const QByteArray B = S.Bytes();
    EXPECT_TRUE(B.startsWith("\xFF\xFE"));
    return QString::fromUtf16(reinterpret_cast<const char16_t*>(B.constData() + 2), (B.size() - 2) / 2);
}

void Load(TBrowserSecuritiesList& L, const QByteArray& Utf8)
{
    TMemoryStream S(QByteArray("\xEF\xBB\xBF") + Utf8);
    L.LoadFromStream(&S);
}

}  // namespace

TEST(BrowserSecuritiesTest, ReadsTolerantlyAndWritesCanonically)
{
    TBrowserSecuritiesList L;
    // Lines before the first Title are dropped, and an Options line closes its entry to further
    // Hint and Options lines. Names match in any case and the unknown Foo is skipped, leaving 0x22
    // for Safe.
    Load(L, "Hint=before any title\r\nOptions=Script\r\n"
            "Title=Safe\r\nHint=no script\r\nOptions=Java, sound, Foo\r\nHint=after options\r\nOptions=Video\r\n"
            "no equals sign\r\n  TITLE = Open \r\nOptions=script,,Video\r\nTitle=Empty\r\n");
    ASSERT_EQ(L.Count(), 3);
    EXPECT_EQ(L.GetItem(0)->Title, u"Safe");
    EXPECT_EQ(L.GetItem(0)->Hint, u"no script");
    EXPECT_EQ(L.GetItem(0)->Options, 0x02 | 0x20);
    EXPECT_EQ(L.GetItem(1)->Title, u"Open");
    EXPECT_EQ(L.GetItem(1)->Options, 0x01);  // tokens end at the first empty one
    EXPECT_EQ(L.GetItem(2)->Options, 0);
    EXPECT_EQ(Saved(L), u"Title=Safe\r\nHint=no script\r\nOptions=Java, Sound\r\n"
                        u"Title=Open\r\nHint=\r\nOptions=Script\r\n"
                        u"Title=Empty\r\nHint=\r\nOptions=\r\n");
}

TEST(BrowserSecuritiesTest, SecuritiesText)
{
    // Bit 0 is the leftmost place and a clear bit shows a dash: 0x11 sets bits 0 and 4.
    EXPECT_EQ(BrowserSecuritiesToText(0x11), u"S---I--");
    EXPECT_EQ(BrowserSecuritiesToText(0x7F), u"SJXDIMV");
    EXPECT_EQ(BrowserSecuritiesToText(0), u"-------");
}
