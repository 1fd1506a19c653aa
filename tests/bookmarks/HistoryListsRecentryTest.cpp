#include "bookmarks/HistoryLists.h"

#include "RUV/RuvDateTime.h"
#include "support/StoreTesting.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

std::unique_ptr<TBrowserRecentryRec> Closed(const QString& Title, const QString& URL, TDateTime Last = 0,
                                            const QByteArray& Log = {})
{
    auto R = std::make_unique<TBrowserRecentryRec>();
    R->Title = Title;
    R->URL = URL;
    R->LastVisit = Last;
    if (!Log.isEmpty())
        R->Data = std::make_unique<TMemoryStream>(Log);
    return R;
}

QStringList URLs(const TBrowserRecentryList& L)
{
    QStringList R;
    for (const TBrowserRecentryRec* Rec : L.List())
        R << Rec->URL;
    return R;
}

void Load(TBrowserRecentryList& L, const QString& Text)
{
    TMemoryStream S(Utf16File(Text));
    L.LoadFromStream(&S);
}

const QString Declaration = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-16\" ?>\r\n");

}  // namespace

// The file byte for byte; "&", "<", ">" and quotes in addresses and titles survive a round trip.
TEST(RecentryXml, SavesTheGoldenFormAndReadsItBack)
{
    FixedClock Clock(StoreTestUtc());
    const TDateTime T1 = EncodeDate(2026, 12, 1) + EncodeTime(10, 20, 30, 0);
    const TDateTime T2 = EncodeDate(2026, 12, 16) + EncodeTime(8, 5, 0, 0);
    TBrowserRecentryList L;
    L.Add(Closed(u"A & <B> \"q\""_qs, u"http://x/?a=1&b=<2>&c=\"3\""_qs, T1, "log"));
    L.Add(Closed(u"日本語のページ"_qs, u"http://例え.jp/"_qs, T2));
    const QByteArray Bytes = SavedBytes([&](TStream* S) { L.SaveToStream(S); });
    const QString Expected = Declaration + u"<document>\r\n"_qs
                             + u"  <item href=\"http://x/?a=1&amp;b=&lt;2&gt;&amp;c=&quot;3&quot;\" "
                               "lastVisit=\"2026-12-01T10:20:30+0900\">A &amp; &lt;B&gt; &quot;q&quot;</item>\r\n"_qs
                             + u"  <item href=\"http://例え.jp/\" lastVisit=\"2026-12-16T08:05:00+0900\">日本語のページ</item>\r\n"_qs
                             + u"</document>\r\n"_qs;
    EXPECT_EQ(Bytes.toHex(), Utf16File(Expected).toHex());

    TBrowserRecentryList Again;
    TMemoryStream S(Bytes);
    Again.LoadFromStream(&S);
    EXPECT_TRUE(Again.LoadComplete());
    ASSERT_EQ(Again.Count(), 2);
    for (int I = 0; I < 2; ++I) {
        EXPECT_EQ(Again.GetItem(I)->Title, L.GetItem(I)->Title);
        EXPECT_EQ(Again.GetItem(I)->URL, L.GetItem(I)->URL);
        EXPECT_EQ(Again.GetItem(I)->LastVisit, L.GetItem(I)->LastVisit);
        EXPECT_EQ(Again.GetItem(I)->Data, nullptr);
    }
}

// The address is decoded before it is looked up: two spellings of one address give one record.
TEST(RecentryXml, DecodesAddressesBeforeLookingThemUp)
{
    FixedClock Clock(StoreTestUtc());
    TBrowserRecentryList L;
    Load(L, Declaration + u"<document>\r\n"
                          "  <item href=\"http://x/?a=1&b=2\" lastVisit=\"2026-12-01T10:20:30+0900\">first</item>\r\n"
                          "  <item href=\"http://x/?a=1&amp;b=2\" lastVisit=\"2026-12-02T10:20:30+0900\">second</item>\r\n"
                          "  <item href=\"http://y/\" lastVisit=\"2026-12-03T10:20:30+0900\">third</item>\r\n"
                          "</document>\r\n"_qs);
    EXPECT_EQ(URLs(L), (QStringList{u"http://x/?a=1&b=2"_qs, u"http://y/"_qs}));
    EXPECT_EQ(L.GetItem(0)->Title, u"first"_qs);

    // A control character the save cannot hold is left out on load, so the list that loaded is
    // the list that loads again after a save.
    Load(L, Declaration + u"<document>\r\n"
                          "  <item href=\"http://c/\u0001\" lastVisit=\"2026-12-01T10:20:30+0900\">first</item>\r\n"
                          "  <item href=\"http://c/\" lastVisit=\"2026-12-02T10:20:30+0900\">second</item>\r\n"
                          "</document>\r\n"_qs);
    EXPECT_EQ(URLs(L), QStringList{u"http://c/"_qs});
    const QByteArray Bytes = SavedBytes([&](TStream* S) { L.SaveToStream(S); });
    TBrowserRecentryList Again;
    TMemoryStream S(Bytes);
    Again.LoadFromStream(&S);
    EXPECT_EQ(URLs(Again), URLs(L));
}

// A date that cannot be read skips its item only, and the load counts as incomplete; broken
// markup keeps the items before the break; no document element gives an empty list.
TEST(RecentryXml, SkipsBadItemsAndKeepsTheRest)
{
    FixedClock Clock(StoreTestUtc());
    TBrowserRecentryList L;
    Load(L, u"<document>\r\n"
            "  <item href=\"http://a/\" lastVisit=\"2026-12-01T10:20:30+0900\">a</item>\r\n"
            "  <item href=\"http://bad/\" lastVisit=\"Smarch 40\">bad</item>\r\n"
            "  <item href=\"http://c/\" lastVisit=\"2026-12-03T10:20:30+0900\">c</item>\r\n"
            "</document>\r\n"_qs);
    EXPECT_EQ(URLs(L), (QStringList{u"http://a/"_qs, u"http://c/"_qs}));
    EXPECT_FALSE(L.LoadComplete());

    Load(L, u"<document>\r\n  <item href=\"http://a/\" lastVisit=\"2026-12-01T10:20:30+0900\">a</item>\r\n"
            "  </bad>\r\n  <item href=\"http://c/\" lastVisit=\"2026-12-03T10:20:30+0900\">c</item>\r\n</document>"_qs);
    EXPECT_EQ(URLs(L), QStringList{u"http://a/"_qs});
    EXPECT_FALSE(L.LoadComplete());

    // A file cut short keeps the items read whole and counts as incomplete.
    const QString Whole = Declaration + u"<document>\r\n"
                                        "  <item href=\"http://a/\" lastVisit=\"2026-12-01T10:20:30+0900\">a</item>\r\n"
                                        "  <item href=\"http://b/\" lastVisit=\"2026-12-02T10:20:30+0900\">b</item>\r\n"
                                        "</document>\r\n"_qs;
    Load(L, Whole);
    EXPECT_TRUE(L.LoadComplete());
    for (const QString& Cut : {Whole.left(Whole.indexOf(u">b<"_qs)), Whole.left(Whole.size() - 4)}) {
        Load(L, Cut);
        EXPECT_GE(L.Count(), 1);
        EXPECT_EQ(L.GetItem(0)->URL, u"http://a/"_qs);
        EXPECT_FALSE(L.LoadComplete());
    }

    Load(L, u"<items><item href=\"http://a/\" lastVisit=\"2026-12-01T10:20:30+0900\">a</item></items>"_qs);
    EXPECT_EQ(L.Count(), 0);
}

// A date of the older mail form may lie before the years the file's own form reads; it is read
// as the earliest of them, so the saved list loads again whole.
TEST(RecentryXml, DatesBeforeTheFileFormReadAsItsEarliest)
{
    FixedClock Clock(StoreTestUtc());
    TBrowserRecentryList L;
    Load(L, u"<document>\r\n"
            "  <item href=\"http://old/\" lastVisit=\"Tue, 30 Dec 1013 10:00:00 GMT\">old</item>\r\n"
            "  <item href=\"http://new/\" lastVisit=\"Wed, 16 Dec 2026 10:00:00 GMT\">new</item>\r\n"
            "</document>\r\n"_qs);
    ASSERT_EQ(URLs(L), (QStringList{u"http://old/"_qs, u"http://new/"_qs}));
    EXPECT_EQ(L.GetItem(0)->LastVisit, EncodeDate(1899, 1, 1));
    const TDateTime New = L.GetItem(1)->LastVisit;

    const QByteArray Bytes = SavedBytes([&](TStream* S) { L.SaveToStream(S); });
    TBrowserRecentryList Again;
    TMemoryStream S(Bytes);
    Again.LoadFromStream(&S);
    EXPECT_TRUE(Again.LoadComplete());
    ASSERT_EQ(URLs(Again), URLs(L));
    EXPECT_EQ(Again.GetItem(0)->LastVisit, EncodeDate(1899, 1, 1));
    EXPECT_EQ(Again.GetItem(1)->LastVisit, New);
}

TEST(RecentryList, ReAddingAClosedPageMovesItFirstWithTheNewState)
{
    FixedClock Clock(StoreTestUtc());
    TBrowserRecentryList L;
    for (const char* U : {"http://4/", "http://3/", "http://2/", "http://1/", "http://0/"})
        EXPECT_EQ(L.AddRecord(Closed(u"old"_qs, QString::fromLatin1(U), 1.0, "old log")), -1);
    ASSERT_EQ(URLs(L), (QStringList{u"http://0/"_qs, u"http://1/"_qs, u"http://2/"_qs, u"http://3/"_qs, u"http://4/"_qs}));
    const TBrowserRecentryRec* Was3 = L.GetItem(3);

    EXPECT_EQ(L.AddRecord(Closed(u"new"_qs, u"http://3/"_qs, 2.0, "new log")), 3);
    EXPECT_EQ(URLs(L), (QStringList{u"http://3/"_qs, u"http://0/"_qs, u"http://1/"_qs, u"http://2/"_qs, u"http://4/"_qs}));
    EXPECT_EQ(L.GetItem(0), Was3);
    EXPECT_EQ(L.GetItem(0)->Title, u"new"_qs);
    EXPECT_EQ(L.GetItem(0)->LastVisit, EncodeDate(2026, 12, 16) + EncodeTime(12, 0, 0, 0));
    ASSERT_NE(L.GetItem(0)->Data, nullptr);
    EXPECT_EQ(L.GetItem(0)->Data->Bytes(), QByteArray("new log"));
    EXPECT_EQ(L.GetItem(1)->Title, u"old"_qs);
    EXPECT_EQ(L.IndexOfURL(u"HTTP://3/"_qs), -1);
}

TEST(RecentryList, MaxCountBoundsTheListAndTheFile)
{
    FixedClock Clock(StoreTestUtc());
    TBrowserRecentryList L;
    EXPECT_EQ(L.MaxCount(), 50);
    for (int I = 0; I < 50; ++I)
        L.AddRecord(Closed(u"t"_qs, u"http://%1/"_qs.arg(I)));
    L.AddRecord(Closed(u"t"_qs, u"http://new/"_qs));
    EXPECT_EQ(L.Count(), 50);
    EXPECT_EQ(L.GetItem(0)->URL, u"http://new/"_qs);
    EXPECT_EQ(L.IndexOfURL(u"http://0/"_qs), -1);

    // Lowered below the count: one add drops one record; a save writes MaxCount of them, and a
    // load reads at most MaxCount.
    L.SetMaxCount(10);
    L.AddRecord(Closed(u"t"_qs, u"http://newer/"_qs));
    EXPECT_EQ(L.Count(), 50);
    const QByteArray Bytes = SavedBytes([&](TStream* S) { L.SaveToStream(S); });
    EXPECT_EQ(Utf16Text(Bytes).count(u"<item "_qs), 10);
    TBrowserRecentryList Few;
    Few.SetMaxCount(3);
    TMemoryStream S(Bytes);
    Few.LoadFromStream(&S);
    EXPECT_EQ(URLs(Few), (QStringList{u"http://newer/"_qs, u"http://new/"_qs, u"http://49/"_qs}));
    EXPECT_TRUE(Few.LoadComplete());

    // A negative capacity counts as none.
    TBrowserRecentryList None;
    None.SetMaxCount(-5);
    EXPECT_EQ(None.MaxCount(), 0);
    None.AddRecord(Closed(u"t"_qs, u"http://z/"_qs));
    EXPECT_EQ(None.Count(), 0);
}

TEST(RecentryList, ExtractFirstHandsTheRecordOver)
{
    TBrowserRecentryList L;
    EXPECT_EQ(L.ExtractFirst(), nullptr);
    L.Add(Closed(u"a"_qs, u"http://a/"_qs, 0, "log"));
    L.Add(Closed(u"b"_qs, u"http://b/"_qs));
    std::unique_ptr<TBrowserRecentryRec> First = L.ExtractFirst();
    ASSERT_NE(First, nullptr);
    EXPECT_EQ(First->URL, u"http://a/"_qs);
    EXPECT_EQ(First->Data->Bytes(), QByteArray("log"));
    EXPECT_EQ(URLs(L), QStringList{u"http://b/"_qs});
    // Given back when it cannot be opened.
    EXPECT_EQ(L.AddRecord(std::move(First)), -1);
    EXPECT_EQ(URLs(L), (QStringList{u"http://a/"_qs, u"http://b/"_qs}));
}

TEST(RecentryStore, FileThatDidNotLoadCompletelyIsKeptAsBad)
{
    FixedClock Clock(StoreTestUtc());
    QTemporaryDir Dir;
    const QString Name = Dir.filePath(u"Recentry.xml"_qs);
    const QByteArray Damaged = Utf16File(u"<document>\r\n  <item href=\"http://a/\" lastVisit=\"2026-12-01T10:20:30+0900\">a</item>\r\n"
                                         "  <item href=\"http://b/\" lastVisit=\"bad\">b</item>\r\n</document>\r\n"_qs);
    ASSERT_TRUE(WriteFileBytes(Name, Damaged));
    TBrowserRecentryList L;
    EXPECT_FALSE(L.Load(Name));
    EXPECT_EQ(L.Count(), 1);
    L.Save(Name);
    EXPECT_EQ(ReadFileBytes(Name + u".bad"_qs), Damaged);
    EXPECT_TRUE(L.Load(Name));
    QFile::remove(Name + u".bad"_qs);
    L.Save(Name);
    EXPECT_FALSE(QFile::exists(Name + u".bad"_qs));
}
