/*
 * Table-driven checks of the steps that turn a response header or an address into a file name for
 * the disk. ContentDispositionFileName and URLFileName extract and decode only, so a result such
 * as ../x can still climb folders; SafeDownloadName takes that out and limits the length in bytes.
 * With all three, an empty QString means there is no usable name.
 */
#include "browser/downloads/DownloadNames.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

TEST(DownloadNamesTest, ContentDispositionGivesTheNamedFile)
{
    const struct {
        QByteArray Value;
        // Qt compares a null and an empty QString as equal, so the QString() rows accept either.
        QString Name;
    } Cases[] = {
        {"attachment; filename=\"a.txt\"", u"a.txt"_s},
        {"attachment; filename=plain.bin", u"plain.bin"_s},
        {"attachment;filename = spaced.bin ", u"spaced.bin"_s},
        {"attachment; FILENAME=\"Up.TXT\"", u"Up.TXT"_s},
        // The extended form wins wherever it stands.
        {"attachment; filename*=UTF-8''%E6%97%A5%E6%9C%AC.txt; filename=\"fallback.txt\"", u"日本.txt"_s},
        {"attachment; filename=\"fallback.txt\"; filename*=utf-8'ja'x%20y.txt", u"x y.txt"_s},
        {"attachment; filename*=iso-8859-1'en'%E9t%E9.txt", u"été.txt"_s},
        // An extended value that is not valid in its charset, or of another charset, falls back.
        {"attachment; filename*=UTF-8''%FF%FE.txt; filename=ok.txt", u"ok.txt"_s},
        {"attachment; filename*=koi8-r''%C1.txt; filename=ok.txt", u"ok.txt"_s},
        {"attachment; filename*=broken; filename=ok.txt", u"ok.txt"_s},
        // Quoted strings keep their escaped quotes and the separators inside them.
        {"attachment; filename=\"a\\\"b.txt\"", u"a\"b.txt"_s},
        {"attachment; filename=\"semi;colon.txt\"; size=3", u"semi;colon.txt"_s},
        {"attachment; filename=\"unterminated.txt", u"unterminated.txt"_s},
        // Raw bytes: UTF-8 when they are, else Latin-1.
        {"attachment; filename=\"\xE6\x97\xA5.txt\"", u"日.txt"_s},
        {"attachment; filename=\"\xE9t\xE9.txt\"", u"été.txt"_s},
        // The name is not made safe here.
        {"attachment; filename=\"../x\"", u"../x"_s},
        {"inline", QString()},
        {"attachment; size=10", QString()},
        {"", QString()},
        {"filename=first.txt", QString()},
    };
    for (const auto& C : Cases)
        EXPECT_EQ(ContentDispositionFileName(C.Value), C.Name) << C.Value.constData();
}

// A slash in the query does not count, so x?y=/z gives x. An address ending in a slash gives no
// name, while one without slashes is a name as a whole.
TEST(DownloadNamesTest, AddressGivesItsLastSegmentDecoded)
{
    const struct {
        const char* URL;
        QString Name;
    } Cases[] = {
        {"http://h/dir/file.zip?x=1", u"file.zip"_s},
        {"http://h/dir/", QString()},
        {"http://h/a%20b.txt#part", u"a b.txt"_s},
        {"http://h/%E6%97%A5%E6%9C%AC.txt", u"日本.txt"_s},
        {"http://h/x?y=/z", u"x"_s},
        {"setup.exe", u"setup.exe"_s},
    };
    for (const auto& C : Cases)
        EXPECT_EQ(URLFileName(QString::fromLatin1(C.URL)), C.Name) << C.URL;
}

TEST(DownloadNamesTest, SafeNameStaysInItsFolderAndInView)
{
    // Separators are removed, not used to pick the last segment: ../../etc/passwd becomes
    // etcpasswd. Dots and spaces go only from the front, so keep.dots..txt is unchanged.
    const struct {
        QString Name, Safe;
    } Cases[] = {
        {u"normal.zip"_s, u"normal.zip"_s},
        {u"../../etc/passwd"_s, u"etcpasswd"_s},
        {u"..\\..\\win.ini"_s, u"win.ini"_s},
        {u".bashrc"_s, u"bashrc"_s},
        {u"...hidden"_s, u"hidden"_s},
        {u" . .x"_s, u"x"_s},
        {u"a\u0001b\u007f\nc\u0085.txt"_s, u"abc.txt"_s},
        {u"日本語/ファイル.txt"_s, u"日本語ファイル.txt"_s},
        {u"../.日本語.txt"_s, u"日本語.txt"_s},
        {u"keep.dots..txt"_s, u"keep.dots..txt"_s},
        {u"/"_s, QString()},
        {QString(), QString()},
    };
    for (const auto& C : Cases)
        EXPECT_EQ(SafeDownloadName(C.Name), C.Safe) << C.Name.toStdString();
}

TEST(DownloadNamesTest, LongNamesAreCutToTheByteLimitKeepingTheExtension)
{
    const struct {
        QString Name;
        QString Ends;
        // Expected size in UTF-8 bytes, at most 255. U+3042 takes 3 bytes: .txt leaves 251, room
        // for 83 whole characters, so the name ends at 253 bytes rather than splitting one to fill
        // the limit.
        int Bytes;
    } Cases[] = {
        {QString(300, u'a') + u".txt"_s, u"a.txt"_s, 255},
        {QString(300, QChar(0x3042)) + u".txt"_s, u"\u3042.txt"_s, 83 * 3 + 4},
        // Four-byte characters are never split between their two UTF-16 units.
        {QString::fromUcs4(std::u32string(100, U'\U0001F600').c_str()), QString::fromUcs4(U"\U0001F600"), 63 * 4},
        // An "extension" too long to be one is cut like the rest.
        {u"x."_s + QString(300, u'b'), u"bbb"_s, 255},
    };
    for (const auto& C : Cases) {
        const QString S = SafeDownloadName(C.Name);
        EXPECT_EQ(S.toUtf8().size(), C.Bytes) << S.toStdString();
        EXPECT_TRUE(S.endsWith(C.Ends)) << S.toStdString();
        // A high surrogate at the end would mean the cut fell inside a pair.
        EXPECT_FALSE(S.back().isHighSurrogate());
        // A lone surrogate does not survive the trip through UTF-8, so equality shows that the
        // whole name is well formed.
        EXPECT_EQ(QString::fromUtf8(S.toUtf8()), S);
    }
    // Called directly, the bound returns a name already within the limit unchanged.
    EXPECT_EQ(BoundFileName(u"short.txt"_s), u"short.txt"_s);
}
