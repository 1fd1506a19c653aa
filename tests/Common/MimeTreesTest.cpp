/*
 * Checks the shared name-to-code tables behind MimeNames() and the extension-to-type map
 * TMimeTypes. The map is tested first on a local instance filled by hand, then through
 * MimeTypes(), whose contents depend on the MIME database of the machine. The hand-filled test
 * runs its rows in order on one map, so its counts and its overwrite check rest on the rows before
 * them.
 */
#include "Common/MimeTrees.h"

#include <QMimeDatabase>
#include <gtest/gtest.h>

TEST(Mime, NameTables)
{
    struct Case {
        const char* Category;
        const char* Name;
        int Code;
    };
    // A code has meaning only within its category: "binary" is 5 under MimeEncode but 0 under
    // ContentPrimary.
    const Case Cases[] = {
        {"HeaderField", "BCC", 0},          {"HeaderField", "subject", 11},
        {"HeaderField", "Content-Type", 12}, {"ContentHeader", "Content-Disposition", 0},
        {"ContentHeader", "Content-Description", 3}, {"MimeEncode", "7bit", 0},
        {"MimeEncode", "BASE64", 3},        {"MimeEncode", "binary", 5},
        {"ContentPrimary", "binary", 0},    {"ContentPrimary", "text", 3},
        {"ContentPrimary", "x-conference", 10}, {"ContentSubtype", "alternative", 2},
        {"ContentSubtype", "digest", 3},    {"ContentParam", "filename", 1},
        {"ContentDisposition", "inline", 1}, {"ContentDisposition", "attachment", 2},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(std::string(C.Category) + "/" + C.Name);
        // No row expects -1, so a Find that reports success without writing V fails the
        // comparison, even where the code is 0.
        int32_t V = -1;
        ASSERT_TRUE(MimeNames().Find(QString::fromLatin1(C.Category), QString::fromLatin1(C.Name), V));
        EXPECT_EQ(V, C.Code);
    }
    int32_t V;
    EXPECT_FALSE(MimeNames().Find(QStringLiteral("ContentSubtype"), QStringLiteral("alterative"), V));
    EXPECT_FALSE(MimeNames().Find(QStringLiteral("ContentDisposition"), QStringLiteral("none"), V));
    EXPECT_EQ(MimeNames().GetCategoryCount(), 7);
    QString Name;
    int Total = 0;
    for (int I = 0; I < MimeNames().GetCategoryCount(); ++I)
        Total += MimeNames().GetCategoryByIndex(I, Name)->Count();
    // One term per category, 42 names in all; adding a name to any table changes this sum.
    EXPECT_EQ(Total, 13 + 4 + 6 + 11 + 4 + 2 + 2);
}

TEST(Mime, ContentTypesAddAndOverwrite)
{
    struct Case {
        const char* Ext;
        const char* Type;
        bool Added;
        int Primary;
        const char* SubType;
    };
    // The type is split at the slash and blanks around both halves are dropped, so " text / html "
    // gives 3 and "html". A type without a slash, an empty type or an empty extension is refused.
    const Case Cases[] = {
        {"txt", "text/plain", true, 3, "plain"},
        {"sis", "x-epoc/x-sisx-app", true, 4, "x-sisx-app"},
        {"htm", " text / html ", true, 3, "html"},
        {"svgz", "image/svg+xml-compressed", true, 5, "svg+xml-compressed"},
        {"none", "", false, 0, ""},
        {"bad", "textplain", false, 0, ""},
        {"", "text/plain", false, 0, ""},
    };
    TMimeTypes M;
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Ext);
        EXPECT_EQ(M.AddContentType(QString::fromLatin1(C.Ext), QString::fromLatin1(C.Type)), C.Added);
        TMimeType T;
        // A refused row must also leave nothing behind to be found.
        ASSERT_EQ(M.Find(C.Ext, T), C.Added);
        if (C.Added) {
            EXPECT_EQ(T.Primary, C.Primary);
            EXPECT_EQ(T.SubType, QByteArray(C.SubType));
            EXPECT_EQ(T.Source, msRegistry);
        }
    }
    // Seven rows less the three refused.
    EXPECT_EQ(M.Count(), 4);
    // Lookups ignore letter case, and adding again overwrites.
    M.Add("TXT", 4, 1, "x-text");
    TMimeType T;
    ASSERT_TRUE(M.Find("Txt", T));
    EXPECT_EQ(T.Primary, 4);
    EXPECT_EQ(T.SubType, QByteArray("x-text"));
    EXPECT_EQ(T.Source, 1);
    EXPECT_EQ(M.Count(), 4);
}

TEST(Mime, FilledFromMimeDatabase)
{
    const QMimeDatabase Db;
    // MatchExtension goes by the name alone, so x.txt need not exist.
    if (Db.mimeTypeForFile(QStringLiteral("x.txt"), QMimeDatabase::MatchExtension).name() != u"text/plain") {
        GTEST_SKIP() << "no MIME database on this machine";
    }
    TMimeType T;
    ASSERT_TRUE(MimeTypes().Find("txt", T));
    EXPECT_EQ(T.Primary, 3);
    EXPECT_EQ(T.SubType, QByteArray("plain"));
    EXPECT_EQ(T.Source, 2);
    ASSERT_TRUE(MimeTypes().Find("PNG", T));
    EXPECT_EQ(T.Primary, 5);
    EXPECT_EQ(T.SubType, QByteArray("png"));
    // Only a lower bound, because the number of known extensions differs between databases.
    EXPECT_GT(MimeTypes().Count(), 100);
}
