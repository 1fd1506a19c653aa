#include "bookmarks/HistoryLists.h"

#include "RUV/RuvClasses.h"
#include "RUV/RuvDateTime.h"
#include "support/StoreTesting.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <random>
#include <sys/stat.h>

namespace {

// History.dat written field by field, as a second opinion on the format.
class DatBuilder {
public:
    DatBuilder& Magic(const QByteArray& M = QByteArray("BHLW\x02" "001", 8))
    {
        Bytes += M;
        return *this;
    }
    DatBuilder& Int(int32_t V)
    {
        TMemoryStream S;
        StreamWriteInteger(&S, V);
        Bytes += S.Bytes();
        return *this;
    }
    DatBuilder& Double(double V)
    {
        TMemoryStream S;
        StreamWriteDouble(&S, V);
        Bytes += S.Bytes();
        return *this;
    }
    DatBuilder& Wide(const QString& W)
    {
        Int(int32_t(W.size()));
        Bytes.append(reinterpret_cast<const char*>(W.utf16()), W.size() * 2);
        return *this;
    }
    DatBuilder& Record(const QString& Title, const QString& URL, double First, double Last, int32_t Visits)
    {
        return Wide(Title).Wide(URL).Double(First).Double(Last).Int(Visits);
    }
    QByteArray Bytes;
};

TDateTime NowAtTest()
{
    return EncodeDate(2026, 12, 16) + EncodeTime(12, 0, 0, 0);
}

std::unique_ptr<TBrowserHistoryRec> Visit(const QString& Title, const QString& URL)
{
    auto R = std::make_unique<TBrowserHistoryRec>();
    R->Title = Title;
    R->URL = URL;
    return R;
}

void LoadBytes(TBrowserHistoryList& L, const QByteArray& Bytes)
{
    TMemoryStream S(Bytes);
    L.LoadFromStream(&S);
}

QStringList URLs(const TBrowserHistoryList& L)
{
    QStringList R;
    for (const TBrowserHistoryRec* Rec : L.List())
        R << Rec->URL;
    return R;
}

// A visit of URL to Model, a plain list of the addresses as first visited in address order: the
// index the history should answer for it.
int ModelVisit(std::vector<QString>& Model, const QString& URL)
{
    const auto Place = std::lower_bound(Model.begin(), Model.end(), URL,
                                        [](const QString& A, const QString& B) { return CompareHistoryURL(A, B) < 0; });
    const int Index = int(Place - Model.begin());
    if (Place == Model.end() || CompareHistoryURL(*Place, URL) != 0)
        Model.insert(Place, URL);
    return Index;
}

}  // namespace

// The stream and the file that Save writes hold the same bytes, a title beyond ASCII and an
// empty one among them.
TEST(HistoryDat, SavesTheGoldenBytes)
{
    TBrowserHistoryList L;
    auto R = Visit(QStringLiteral("T"), QStringLiteral("a"));
    R->FirstVisit = 1.0;
    R->LastVisit = 2.0;
    R->VisitCount = 3;
    L.Add(std::move(R));
    R = Visit(QStringLiteral("題"), QStringLiteral("b"));
    R->FirstVisit = 1.0;
    R->LastVisit = 2.0;
    R->VisitCount = 1;
    L.Add(std::move(R));
    R = Visit(QString(), QStringLiteral("c"));
    R->VisitCount = -1;
    L.Add(std::move(R));
    const QByteArray Expected = QByteArray::fromHex(
        "42484C57" "02303031" "03000000"
        "01000000" "5400" "01000000" "6100"
        "000000000000F03F" "0000000000000040" "03000000"
        "01000000" "4C98" "01000000" "6200"
        "000000000000F03F" "0000000000000040" "01000000"
        "00000000" "01000000" "6300"
        "0000000000000000" "0000000000000000" "FFFFFFFF");
    EXPECT_EQ(SavedBytes([&](TStream* S) { L.SaveToStream(S); }).toHex(), Expected.toHex());
    QTemporaryDir Dir;
    const QString Name = Dir.filePath(u"History.dat"_qs);
    L.Save(Name);
    EXPECT_EQ(ReadFileBytes(Name).toHex(), Expected.toHex());
}

// Records exactly 15 days old leave, one a second younger stays; of two addresses that differ
// only in letter case the first in the file wins; the list comes out in address order whatever
// the file's order, and is saved as it was loaded (no age filter on save).
TEST(HistoryDat, LoadKeepsRecentRecordsAndTheFirstOfCaseTwins)
{
    FixedClock Clock(StoreTestUtc());
    const TDateTime Now0 = NowAtTest();
    const TDateTime Second = 1.0 / 86400;
    DatBuilder In;
    In.Magic().Int(5)
        .Record(u"Old"_qs, u"http://b/"_qs, Now0 - 20, Now0 - 15.0, 4)
        .Record(u"Young"_qs, u"http://c/"_qs, Now0 - 20, Now0 - 15.0 + Second, 5)
        .Record(u"First twin"_qs, u"HTTP://A/"_qs, Now0 - 1, Now0 - 1, 6)
        .Record(u"Second twin"_qs, u"http://a/"_qs, Now0, Now0, 7)
        .Record(u"日本語"_qs, u"http://Ä/"_qs, Now0, Now0, 1);
    TBrowserHistoryList L;
    LoadBytes(L, In.Bytes);
    EXPECT_TRUE(L.LoadComplete());
    EXPECT_EQ(URLs(L), (QStringList{u"HTTP://A/"_qs, u"http://c/"_qs, u"http://Ä/"_qs}));
    EXPECT_EQ(L.GetItem(0)->Title, u"First twin"_qs);
    EXPECT_EQ(L.GetItem(0)->VisitCount, 6);

    DatBuilder Out;
    Out.Magic().Int(3)
        .Record(u"First twin"_qs, u"HTTP://A/"_qs, Now0 - 1, Now0 - 1, 6)
        .Record(u"Young"_qs, u"http://c/"_qs, Now0 - 20, Now0 - 15.0 + Second, 5)
        .Record(u"日本語"_qs, u"http://Ä/"_qs, Now0, Now0, 1);
    EXPECT_EQ(SavedBytes([&](TStream* S) { L.SaveToStream(S); }).toHex(), Out.Bytes.toHex());

    int Index = -1;
    EXPECT_TRUE(L.Find(u"http://a/"_qs, Index));
    EXPECT_EQ(Index, 0);
    EXPECT_TRUE(L.Find(u"http://ä/"_qs, Index));
    EXPECT_EQ(Index, 2);
    EXPECT_FALSE(L.Find(u"http://b/"_qs, Index));
    EXPECT_EQ(Index, 1);
}

// A file in address order, as the list writes it, loads in one pass: saved again it gives the
// same bytes, less the records a load drops (the later of two case twins, one too old). The
// bytes are built field by field, so they hold whatever the list's own writer does.
TEST(HistoryDat, FileInAddressOrderIsSavedAgainByteForByte)
{
    FixedClock Clock(StoreTestUtc());
    const TDateTime N = NowAtTest();
    const struct {
        QString Title, URL;
        double First, Last;
        int32_t Visits;
        bool Kept;
    } Records[] = {
        {u""_qs, u"file:///home/u/a.html"_qs, N - 3, N - 2, 1, true},
        {u"Example"_qs, u"http://example.com/"_qs, N - 10, N - 0.5, 12, true},
        {u"Twin"_qs, u"HTTP://EXAMPLE.COM/"_qs, N - 1, N - 1, 2, false},
        {u"Old"_qs, u"http://example.com/old"_qs, N - 30, N - 15, 9, false},
        {u"日本語のページ"_qs, u"http://example.com/ページ?q=1&r=2"_qs, N - 1, N, 3, true},
        {u"𐐀 Deseret"_qs, u"http://example.com/𐐀"_qs, N, N, 1, true},
        {u"Twin of a pair"_qs, u"http://example.com/𐐨"_qs, N, N, 4, false},
        {u"Zed"_qs, u"https://z.example/"_qs, N - 14, N - 14, INT32_MAX, true},
    };
    DatBuilder In, Out;
    In.Magic().Int(int32_t(std::size(Records)));
    Out.Magic().Int(5);
    for (const auto& R : Records) {
        In.Record(R.Title, R.URL, R.First, R.Last, R.Visits);
        if (R.Kept)
            Out.Record(R.Title, R.URL, R.First, R.Last, R.Visits);
    }
    TBrowserHistoryList L;
    LoadBytes(L, In.Bytes);
    EXPECT_TRUE(L.LoadComplete());
    EXPECT_EQ(SavedBytes([&](TStream* S) { L.SaveToStream(S); }).toHex(), Out.Bytes.toHex());
    // And once more: what the list wrote it reads back unchanged.
    TBrowserHistoryList Again;
    LoadBytes(Again, Out.Bytes);
    EXPECT_EQ(SavedBytes([&](TStream* S) { Again.SaveToStream(S); }).toHex(), Out.Bytes.toHex());
}

// The order of the history is Qt's case-folded comparison, however long the common start of two
// addresses and wherever it ends (also between the halves of a surrogate pair).
TEST(HistoryList, AddressOrderIsTheCaseFoldedComparison)
{
    const struct {
        QString A, B;
    } Pairs[] = {
        {u""_qs, u""_qs},
        {u""_qs, u"a"_qs},
        {u"http://a/"_qs, u"http://a/"_qs},
        {u"http://a/x"_qs, u"HTTP://A/X"_qs},
        {u"http://a/x"_qs, u"http://a/"_qs},
        {u"http://a/B"_qs, u"http://a/a"_qs},
        {u"http://a/_"_qs, u"http://a/a"_qs},
        {u"http://a/Ä"_qs, u"http://a/ä"_qs},
        {u"http://a/ß"_qs, u"http://a/ss"_qs},
        {u"http://a/𐐀"_qs, u"http://a/𐐨"_qs},
        {u"http://a/𐐀x"_qs, u"http://a/𐐨y"_qs},
        {u"http://a/𐐀"_qs, u"http://a/𐑏"_qs},
        {u"http://a/\xd801"_qs, u"http://a/𐐀"_qs},
        {u"http://a/ページ"_qs, u"http://a/ペーシ"_qs},
        // ASCII units decided where they first differ: folded, "Z" comes after "[" and "_".
        {u"http://a/Z"_qs, u"http://a/["_qs},
        {u"http://a/Z"_qs, u"http://a/_"_qs},
        {u"http://a/a"_qs, u"http://a/`"_qs},
        {u"http://a/A1"_qs, u"http://a/a2"_qs},
        {u"HTTP://a"_qs, u"http://b"_qs},
        {u"http://example.org/0123456789"_qs, u"http://example.org/0123456789/"_qs},
        {u"http://example.org/abcdefgh"_qs, u"http://example.org/abcdefgH"_qs},
    };
    const auto Sign = [](int V) { return (V > 0) - (V < 0); };
    for (const auto& P : Pairs)
        for (const auto& [A, B] : {std::pair(P.A, P.B), std::pair(P.B, P.A)})
            EXPECT_EQ(Sign(CompareHistoryURL(A, B)), Sign(QString::compare(A, B, Qt::CaseInsensitive)))
                << A.toStdString() << " / " << B.toStdString();
    // The case pair of Deseret letters is one address.
    EXPECT_EQ(CompareHistoryURL(u"http://a/𐐀"_qs, u"http://a/𐐨"_qs), 0);
}

TEST(HistoryDat, AnotherMagicGivesAnEmptyListSilently)
{
    FixedClock Clock(StoreTestUtc());
    const QByteArray Record = DatBuilder().Int(1).Record(u"T"_qs, u"u"_qs, NowAtTest(), NowAtTest(), 1).Bytes;
    for (const QByteArray& Head : {QByteArray(), QByteArray("BHLW"), QByteArray("BHLW\x02" "002", 8),
                                   QByteArray("bhlw\x02" "001", 8), QByteArray(8, '\0')}) {
        TBrowserHistoryList L;
        L.Add(Visit(u"stale"_qs, u"x"_qs));
        EXPECT_NO_THROW(LoadBytes(L, Head + Record)) << Head.toHex().constData();
        EXPECT_EQ(L.Count(), 0) << Head.toHex().constData();
        EXPECT_FALSE(L.LoadComplete());
    }
}

// Cut at every byte: nothing raises, the records that lie wholly before the cut stay, the load
// is reported incomplete.
TEST(HistoryDat, TruncatedFileKeepsTheRecordsBeforeTheCut)
{
    FixedClock Clock(StoreTestUtc());
    const TDateTime N = NowAtTest();
    DatBuilder B;
    B.Magic().Int(3);
    std::vector<int> Ends;
    for (const QString& U : {u"http://a/"_qs, u"http://b/"_qs, u"http://c/"_qs}) {
        B.Record(u"タイトル"_qs, U, N, N, 2);
        Ends.push_back(int(B.Bytes.size()));
    }
    for (int Cut = 0; Cut < B.Bytes.size(); ++Cut) {
        TBrowserHistoryList L;
        ASSERT_NO_THROW(LoadBytes(L, B.Bytes.left(Cut))) << Cut;
        int Whole = 0;
        for (int E : Ends)
            Whole += E <= Cut ? 1 : 0;
        EXPECT_EQ(L.Count(), Whole) << Cut;
        EXPECT_FALSE(L.LoadComplete()) << Cut;
    }
    TBrowserHistoryList L;
    LoadBytes(L, B.Bytes);
    EXPECT_EQ(L.Count(), 3);
    EXPECT_TRUE(L.LoadComplete());
}

// Counts and lengths beyond the bytes left are refused before anything is allocated; a record
// with an impossible date is skipped and the records after it still load.
TEST(HistoryDat, HostileCountsLengthsAndDatesAreRefused)
{
    FixedClock Clock(StoreTestUtc());
    const TDateTime N = NowAtTest();
    const QByteArray Good = DatBuilder().Record(u"g"_qs, u"http://good/"_qs, N, N, 1).Bytes;
    const QByteArray Later = DatBuilder().Record(u"l"_qs, u"http://later/"_qs, N, N, 1).Bytes;
    const double NaN = std::numeric_limits<double>::quiet_NaN();
    const double Inf = std::numeric_limits<double>::infinity();
    struct Case {
        const char* Name;
        QByteArray Bytes;
        int Kept;
    };
    const Case Cases[] = {
        {"huge count", DatBuilder().Magic().Int(INT32_MAX).Bytes + Good, 1},
        {"negative count", DatBuilder().Magic().Int(-1).Bytes + Good, 0},
        {"huge title length", DatBuilder().Magic().Int(2).Bytes + Good + DatBuilder().Int(0x7FFFFFFF).Bytes + Later, 1},
        {"negative URL length", DatBuilder().Magic().Int(2).Bytes + Good + DatBuilder().Wide(u"t"_qs).Int(-5).Bytes + Later, 1},
        {"NaN last visit", DatBuilder().Magic().Int(3).Bytes + Good + DatBuilder().Record(u"n"_qs, u"http://nan/"_qs, N, NaN, 1).Bytes + Later, 2},
        {"infinite last visit", DatBuilder().Magic().Int(3).Bytes + Good + DatBuilder().Record(u"i"_qs, u"http://inf/"_qs, N, Inf, 1).Bytes + Later, 2},
        {"first visit out of range", DatBuilder().Magic().Int(3).Bytes + Good + DatBuilder().Record(u"o"_qs, u"http://o/"_qs, -1e300, N, 1).Bytes + Later, 2},
    };
    for (const Case& C : Cases) {
        TBrowserHistoryList L;
        ASSERT_NO_THROW(LoadBytes(L, C.Bytes)) << C.Name;
        EXPECT_EQ(L.Count(), C.Kept) << C.Name;
        EXPECT_FALSE(L.LoadComplete()) << C.Name;
        for (const TBrowserHistoryRec* R : L.List())
            EXPECT_TRUE(R->URL == u"http://good/"_qs || R->URL == u"http://later/"_qs) << C.Name;
    }
}

TEST(HistoryList, AddVisitInsertsNewAddressesInOrderAndUpdatesKnownOnes)
{
    FixedClock Clock(StoreTestUtc());
    TBrowserHistoryList L;
    std::vector<std::pair<QString, QString>> Events;
    L.OnAdd = [&](TBrowserHistoryList* List, TBrowserHistoryRec* R) {
        EXPECT_EQ(List, &L);
        Events.emplace_back(u"add"_qs, R->URL);
    };
    L.OnUpdate = [&](TBrowserHistoryList*, TBrowserHistoryRec* R) { Events.emplace_back(u"update"_qs, R->URL); };

    EXPECT_EQ(L.AddVisit(Visit(u"M"_qs, u"http://m/"_qs)), 0);
    EXPECT_EQ(L.AddVisit(Visit(u"Z"_qs, u"http://z/"_qs)), 1);
    EXPECT_EQ(L.AddVisit(Visit(u"A"_qs, u"http://a/"_qs)), 0);
    EXPECT_EQ(L.AddVisit(Visit(u"Z again"_qs, u"HTTP://Z/"_qs)), 2);
    EXPECT_EQ(URLs(L), (QStringList{u"http://a/"_qs, u"http://m/"_qs, u"http://z/"_qs}));
    const TBrowserHistoryRec* Z = L.GetItem(2);
    EXPECT_EQ(Z->Title, u"Z again"_qs);
    EXPECT_EQ(Z->VisitCount, 2);
    EXPECT_EQ(Z->FirstVisit, NowAtTest());
    EXPECT_EQ(Z->LastVisit, NowAtTest());
    EXPECT_EQ(Events.size(), 4u);
    EXPECT_EQ(Events.back(), std::make_pair(u"update"_qs, u"http://z/"_qs));
}

// A run of visits in which a new first or last address shares a shorter start with the other
// end than the addresses before it did: every visit after it, new or known, answers the index of
// a plain ordered list.
TEST(HistoryList, NewFirstOrLastAddressOfARunKeepsTheIndexesTrue)
{
    FixedClock Clock(StoreTestUtc());
    const struct {
        const char* Name;
        QStringList Visits;
    } Cases[] = {
        {"a new first", {u"http://a/m1"_qs, u"http://a/m9"_qs, u"http://a/m5"_qs, u"http://a/b"_qs, u"http://a/a"_qs,
                         u"http://a/c"_qs, u"http://a/b"_qs, u"http://a/m5"_qs}},
        {"a new last", {u"http://a/m1"_qs, u"http://a/m9"_qs, u"http://a/m5"_qs, u"http://a/z"_qs, u"http://a/y"_qs,
                        u"http://a/m7"_qs, u"http://a/Z"_qs}},
        {"a new first in another case", {u"http://a/m1"_qs, u"http://a/m9"_qs, u"http://a/m5"_qs, u"HTTP://A/M0"_qs,
                                         u"http://a/m3"_qs, u"http://a/m0"_qs, u"http://a/m6"_qs}},
    };
    for (const auto& C : Cases) {
        TBrowserHistoryList L;
        std::vector<QString> Model;
        for (const QString& U : C.Visits) {
            const int Expected = ModelVisit(Model, U);
            EXPECT_EQ(L.AddVisit(Visit(u"t"_qs, U)), Expected) << C.Name << ": " << U.toStdString();
        }
        EXPECT_EQ(URLs(L).join(u' ').toStdString(), QStringList(Model.begin(), Model.end()).join(u' ').toStdString())
            << C.Name;
    }
}

// A visit count read from a file may stand at the top of its range; another visit keeps it there
// instead of overflowing.
TEST(HistoryList, VisitCountAtTheTopStaysThere)
{
    FixedClock Clock(StoreTestUtc());
    TBrowserHistoryList L;
    LoadBytes(L, DatBuilder().Magic().Int(1).Record(u"t"_qs, u"http://a/"_qs, NowAtTest(), NowAtTest(), INT32_MAX).Bytes);
    ASSERT_EQ(L.Count(), 1);
    L.AddVisit(Visit(u"t"_qs, u"http://a/"_qs));
    EXPECT_EQ(L.GetItem(0)->VisitCount, INT32_MAX);
}

// New addresses wait beside the list until it is next read by position. Whatever the mix, every
// read answers as if each visit had gone into its place at once: visits to new and known
// addresses (letter-case twins among them) interleaved with reads, look-ups, deletions and
// saves by position, over a loaded history of some thousand records (the list is cut into
// blocks while visits come), each checked against a plain ordered list.
TEST(HistoryList, ReadsByPositionStayInOrderBetweenVisits)
{
    FixedClock Clock(StoreTestUtc());
    const auto Less = [](const QString& A, const QString& B) { return CompareHistoryURL(A, B) < 0; };
    std::mt19937 Random(54);
    const auto Pick = [&](int N) { return int(std::uniform_int_distribution<int>(0, N - 1)(Random)); };
    QStringList Pool;
    for (int I = 0; I < 3000; ++I)
        Pool << QStringLiteral("http://host%1.example/%2").arg(I % 37).arg(I);
    const auto AnyAddress = [&] {
        QString U = Pool[Pick(int(Pool.size()))];
        return Pick(3) == 0 ? U.toUpper() : U;
    };

    TBrowserHistoryList L;
    std::vector<QString> Model;  // addresses as first visited, in address order
    DatBuilder Dat;
    Dat.Magic().Int(1000);
    for (int I = 0; I < 1000; ++I) {
        const QString U = Pool[I * 3];
        Dat.Record(u"loaded"_qs, U, NowAtTest(), NowAtTest(), 1);
        Model.insert(std::upper_bound(Model.begin(), Model.end(), U, Less), U);
    }
    LoadBytes(L, Dat.Bytes);
    ASSERT_EQ(L.Count(), 1000);

    const auto Check = [&](int Step) {
        ASSERT_EQ(L.Count(), int(Model.size())) << Step;
        for (int I = 0; I < L.Count(); ++I)
            ASSERT_EQ(L.GetItem(I)->URL, Model[size_t(I)]) << Step << " at " << I;
    };
    for (int Step = 0; Step < 4000; ++Step) {
        const QString U = AnyAddress();
        const auto Place = std::lower_bound(Model.begin(), Model.end(), U, Less);
        const bool Known = Place != Model.end() && CompareHistoryURL(*Place, U) == 0;
        const int Expected = int(Place - Model.begin());
        switch (Pick(10)) {
        case 0: {  // a look-up by address
            int Index = -1;
            ASSERT_EQ(L.Find(U, Index), Known) << Step;
            ASSERT_EQ(Index, Expected) << Step;
            break;
        }
        case 1:  // one record read by position
            if (!Model.empty()) {
                const int I = Pick(int(Model.size()));
                ASSERT_EQ(L.GetItem(I)->URL, Model[size_t(I)]) << Step;
            }
            break;
        case 2:  // a deletion by position, as the history view deletes
            if (!Model.empty()) {
                const int I = Pick(int(Model.size()));
                L.Delete(I);
                Model.erase(Model.begin() + I);
            }
            break;
        case 3:
            if (Step % 4 == 0)
                Check(Step);
            break;
        default: {
            const int Answered = L.AddVisit(Visit(u"t"_qs, U));
            ASSERT_EQ(Answered, Expected) << Step;
            if (!Known)
                Model.insert(Place, U);
            ASSERT_EQ(L.GetItem(Answered)->URL, Model[size_t(Expected)]) << Step;
            break;
        }
        }
        // Now and then a run of visits with no read between them.
        if (Step % 500 == 0)
            for (int I = 0; I < 300; ++I) {
                const QString V = AnyAddress();
                const auto P = std::lower_bound(Model.begin(), Model.end(), V, Less);
                if (P == Model.end() || CompareHistoryURL(*P, V) != 0)
                    Model.insert(P, V);
                L.AddVisit(Visit(u"run"_qs, V));
            }
    }
    Check(-1);

    // What is saved right after a run of visits reads back as the same ordered list.
    for (int I = 0; I < 30; ++I)
        L.AddVisit(Visit(u"last"_qs, QStringLiteral("http://last.example/%1").arg(I)));
    TBrowserHistoryList Again;
    LoadBytes(Again, SavedBytes([&](TStream* S) { L.SaveToStream(S); }));
    const QStringList Saved = URLs(Again);
    EXPECT_EQ(Saved, URLs(L));
    EXPECT_EQ(Saved.size(), qsizetype(Model.size()) + 30);
    EXPECT_TRUE(std::is_sorted(Saved.begin(), Saved.end(), Less));
}

// A long run of visits with no read between them cuts the list into many blocks and cuts those
// again: the index each visit answers is the one of a plain ordered list, whether the address is
// new or known (in another letter case too), at the front, the end or between blocks.
TEST(HistoryList, EveryVisitOfALongRunAnswersItsIndex)
{
    FixedClock Clock(StoreTestUtc());
    const auto Less = [](const QString& A, const QString& B) { return CompareHistoryURL(A, B) < 0; };
    std::mt19937 Random(62);
    const auto Pick = [&](int N) { return int(std::uniform_int_distribution<int>(0, N - 1)(Random)); };
    TBrowserHistoryList L;
    std::vector<QString> Model;
    // First a short settled list, then the run: mostly new addresses in random order, now and
    // then the first or last address so far, or a known one spelled in capitals.
    for (int I = 0; I < 20; ++I) {
        const QString U = QStringLiteral("http://start.example/%1").arg(I);
        L.AddVisit(Visit(u"t"_qs, U));
        Model.insert(std::upper_bound(Model.begin(), Model.end(), U, Less), U);
    }
    ASSERT_EQ(L.Count(), 20);
    for (int Step = 0; Step < 12000; ++Step) {
        QString U;
        switch (Pick(8)) {
        case 0:
            U = Model[size_t(Pick(int(Model.size())))].toUpper();
            break;
        case 1:
            U = QStringLiteral("http://0%1.example/").arg(12000 - Step, 5, 10, QLatin1Char('0'));
            break;
        case 2:
            U = QStringLiteral("http://~%1.example/").arg(Step, 5, 10, QLatin1Char('0'));
            break;
        default:
            U = QStringLiteral("http://host%1.example/%2").arg(Pick(50)).arg(Pick(1000000));
        }
        const int Expected = ModelVisit(Model, U);
        ASSERT_EQ(L.AddVisit(Visit(u"t"_qs, U)), Expected) << Step << " " << U.toStdString();
    }
    ASSERT_EQ(L.Count(), int(Model.size()));
    for (int I = 0; I < L.Count(); ++I)
        ASSERT_EQ(CompareHistoryURL(L.GetItem(I)->URL, Model[size_t(I)]), 0) << I;
}

// A run of visits whose addresses differ first in units beyond ASCII (letters that fold to ASCII
// ones or to each other, the halves of surrogate pairs, a lone half) or where one address ends
// and another goes on, within a few units or many units after a long common start: each visit
// answers the index of a plain ordered list, a known address is met in any of its spellings,
// and the list comes out in order.
TEST(HistoryList, VisitsDifferingBeyondASCIIOrInLengthAnswerTheirIndex)
{
    FixedClock Clock(StoreTestUtc());
    std::mt19937 Random(71);
    const auto Pick = [&](int N) { return int(std::uniform_int_distribution<int>(0, N - 1)(Random)); };
    const QString Pieces[] = {
        u"k"_qs, u"K"_qs, u"\u212a"_qs,  // the Kelvin sign folds to "k"
        u"s"_qs, u"S"_qs, u"\u017f"_qs,  // the long s folds to "s"
        u"ß"_qs, u"ss"_qs, u"ä"_qs, u"Ä"_qs, u"é"_qs,
        u"𐐀"_qs, u"𐐨"_qs, u"\xd801"_qs,  // a Deseret pair in both cases, a lone high half
        u"z"_qs, u"_"_qs, u"~"_qs, u"0"_qs, u"/"_qs,
    };
    const auto AnyAddress = [&] {
        QString U = QStringLiteral("http://h%1.example/").arg(Pick(3));
        if (Pick(4) == 0)
            U += QStringLiteral("a-long-common-path/of/many/units/");
        for (int N = 1 + Pick(6); N > 0; --N)
            U += Pieces[Pick(int(std::size(Pieces)))];
        if (Pick(3) == 0)
            U += QString::number(Pick(100));
        return U;
    };
    TBrowserHistoryList L;
    std::vector<QString> Model;
    for (int Step = 0; Step < 8000; ++Step) {
        const QString U = AnyAddress();
        const int Expected = ModelVisit(Model, U);
        ASSERT_EQ(L.AddVisit(Visit(u"t"_qs, U)), Expected) << Step << " " << U.toStdString();
    }
    ASSERT_EQ(L.Count(), int(Model.size()));
    for (int I = 0; I < L.Count(); ++I)
        ASSERT_EQ(L.GetItem(I)->URL, Model[size_t(I)]) << I;
}

// A record that never went into the list by position still leaves it as every other one does:
// when the list is cleared and when it is destroyed.
TEST(HistoryList, WaitingRecordsLeaveWithTheList)
{
    FixedClock Clock(StoreTestUtc());
    int Deleted = 0;
    {
        TBrowserHistoryList L;
        L.OnDeleteRecord = [&](TBrowserHistoryRec*) { ++Deleted; };
        L.AddVisit(Visit(u"a"_qs, u"http://a/"_qs));
        L.AddVisit(Visit(u"b"_qs, u"http://b/"_qs));
        L.Clear();
        EXPECT_EQ(Deleted, 2);
        EXPECT_EQ(L.Count(), 0);
        L.AddVisit(Visit(u"c"_qs, u"http://c/"_qs));
        EXPECT_EQ(L.AddVisit(Visit(u"a"_qs, u"http://a/"_qs)), 0);
        EXPECT_EQ(L.AddVisit(Visit(u"a"_qs, u"http://A/"_qs)), 0);
    }
    EXPECT_EQ(Deleted, 4);
}

// ---- XML import

namespace {

void Import(TBrowserHistoryList& L, const QString& Text)
{
    TMemoryStream S(Utf16File(Text));
    L.ImportFromXMLStream(&S);
}

QString Item(const QString& Href, const QString& Last, const QString& Title, const QString& Extra = {})
{
    return QStringLiteral("<item href=\"%1\" lastVisit=\"%2\" firstVisit=\"2026-12-10T09:00:00+0900\"%3>%4</item>\r\n")
        .arg(Href, Last, Extra, Title);
}

}  // namespace

// Addresses are decoded before the lookup: an encoded and a plain spelling of one address give
// one record, and the list is in the order of the decoded addresses, so Find meets every one.
TEST(HistoryImport, DecodesAddressesBeforeLookingThemUp)
{
    FixedClock Clock(StoreTestUtc());
    const QString Recent = u"2026-12-15T10:00:00+0900"_qs;
    TBrowserHistoryList L;
    Import(L, u"<?xml version=\"1.0\" encoding=\"UTF-16\" ?>\r\n<document>\r\n"_qs
                  + Item(u"http://x/?a=1&b=2"_qs, Recent, u"plain"_qs)
                  + Item(u"http://x/?a=1&amp;b=2"_qs, Recent, u"encoded"_qs)
                  + Item(u"http://x/;"_qs, Recent, u"semicolon"_qs)
                  + Item(u"http://x/&lt;"_qs, Recent, u"lt"_qs)
                  + Item(u"http://x/="_qs, Recent, u"equals"_qs) + u"</document>\r\n"_qs);
    EXPECT_EQ(URLs(L), (QStringList{u"http://x/;"_qs, u"http://x/<"_qs, u"http://x/="_qs, u"http://x/?a=1&b=2"_qs}));
    int Index = -1;
    ASSERT_TRUE(L.Find(u"http://x/?a=1&b=2"_qs, Index));
    EXPECT_EQ(L.GetItem(Index)->Title, u"plain"_qs);
    for (const QString& U : URLs(L))
        EXPECT_TRUE(L.Find(U, Index)) << U.toStdString();
}

// Dates that cannot be read skip their record only; old records are dropped; the visit count
// defaults to 1; the title is decoded.
TEST(HistoryImport, SkipsBadRecordsAndKeepsTheRest)
{
    FixedClock Clock(StoreTestUtc());
    const QString Recent = u"2026-12-15T10:00:00+0900"_qs;
    TBrowserHistoryList L;
    Import(L, u"<document>\r\n"_qs + Item(u"http://a/"_qs, Recent, u"A &amp; &lt;B&gt;"_qs, u" visitCount=\"7\""_qs)
                  + Item(u"http://bad/"_qs, u"yesterday-ish"_qs, u"bad"_qs)
                  + Item(u"http://b/"_qs, Recent, u"B"_qs, u" visitCount=\"many\""_qs)
                  + Item(u"http://old/"_qs, u"2026-11-01T10:00:00+0900"_qs, u"old"_qs)
                  + Item(u"http://c/"_qs, Recent, u"C"_qs) + u"</document>"_qs);
    EXPECT_EQ(URLs(L), (QStringList{u"http://a/"_qs, u"http://b/"_qs, u"http://c/"_qs}));
    EXPECT_EQ(L.GetItem(0)->Title, u"A & <B>"_qs);
    EXPECT_EQ(L.GetItem(0)->VisitCount, 7);
    EXPECT_EQ(L.GetItem(1)->VisitCount, 1);
    EXPECT_EQ(L.GetItem(2)->VisitCount, 1);
    EXPECT_EQ(L.GetItem(2)->LastVisit, EncodeDate(2026, 12, 15) + EncodeTime(10, 0, 0, 0));
    EXPECT_EQ(L.GetItem(2)->FirstVisit, EncodeDate(2026, 12, 10) + EncodeTime(9, 0, 0, 0));
    EXPECT_FALSE(L.LoadComplete());

    // Markup that breaks off keeps the records before the break.
    Import(L, u"<document>\r\n"_qs + Item(u"http://a/"_qs, Recent, u"A"_qs) + u"<item href=\"http://b/\"></wrong>"_qs
                  + Item(u"http://c/"_qs, Recent, u"C"_qs) + u"</document>"_qs);
    EXPECT_EQ(URLs(L), QStringList{u"http://a/"_qs});
    EXPECT_FALSE(L.LoadComplete());

    // From a file: true when it was there and read completely.
    QTemporaryDir Dir;
    const QString Name = Dir.filePath(u"History.xml"_qs);
    EXPECT_FALSE(L.Import(Name));
    ASSERT_TRUE(WriteFileBytes(Name, (u"<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<document>\n"_qs
                                      + Item(u"http://a/"_qs, Recent, u"日本語"_qs) + u"</document>\n"_qs).toUtf8()));
    EXPECT_TRUE(L.Import(Name));
    ASSERT_EQ(L.Count(), 1);
    EXPECT_EQ(L.GetItem(0)->Title, u"日本語"_qs);

    // Without a document element the list is empty.
    Import(L, u"<other>"_qs + Item(u"http://a/"_qs, Recent, u"A"_qs) + u"</other>"_qs);
    EXPECT_EQ(L.Count(), 0);
}

// ---- The store

// A file that did not load completely is kept as History.dat.bad before the first save over
// it; a complete or a missing file leaves no backup.
TEST(HistoryStore, FileThatDidNotLoadCompletelyIsKeptAsBad)
{
    FixedClock Clock(StoreTestUtc());
    QTemporaryDir Dir;
    const QString Name = Dir.filePath(u"History.dat"_qs);
    const QString Bak = Name + u".bad"_qs;
    const TDateTime N = NowAtTest();
    const QByteArray Whole = DatBuilder().Magic().Int(2).Record(u"a"_qs, u"http://a/"_qs, N, N, 1)
                                 .Record(u"b"_qs, u"http://b/"_qs, N, N, 1).Bytes;

    TBrowserHistoryList L;
    EXPECT_FALSE(L.Load(Name));
    EXPECT_FALSE(L.StoreFile().Damaged());
    L.AddVisit(Visit(u"x"_qs, u"http://x/"_qs));
    L.Save(Name);
    EXPECT_FALSE(QFile::exists(Bak));

    ASSERT_TRUE(WriteFileBytes(Name, Whole));
    EXPECT_TRUE(L.Load(Name));
    EXPECT_EQ(L.Count(), 2);
    L.Save(Name);
    EXPECT_FALSE(QFile::exists(Bak));

    for (const QByteArray& Damaged : {Whole.left(Whole.size() - 3), QByteArray("not a history file")}) {
        QFile::remove(Bak);
        ASSERT_TRUE(WriteFileBytes(Name, Damaged));
        EXPECT_FALSE(L.Load(Name));
        EXPECT_TRUE(L.StoreFile().Damaged());
        EXPECT_FALSE(L.StoreFile().LoadError().isEmpty());
        L.Save(Name);
        EXPECT_EQ(ReadFileBytes(Bak), Damaged);
        TBrowserHistoryList Again;
        EXPECT_TRUE(Again.Load(Name));
        EXPECT_EQ(Again.Count(), L.Count());
        // The backup is made once: a later save leaves it alone.
        ASSERT_TRUE(WriteFileBytes(Bak, "kept"));
        L.Save(Name);
        EXPECT_EQ(ReadFileBytes(Bak), QByteArray("kept"));
    }
}

// A save over the file the list was read from: a file that holds the list stays as it is (its
// inode too); a change to any record (through the record itself, the list sees nothing of it),
// a title longer than the parts the comparison works in among them, and a file that has gained or
// lost a byte since are written whole. The history is long enough that the file is compared in
// several parts.
TEST(HistoryStore, ASaveWritesTheFileOnlyWhenItDoesNotHoldTheList)
{
    FixedClock Clock(StoreTestUtc());
    const TDateTime N = NowAtTest();
    constexpr int Count = 4000;
    constexpr int Long = 1500;  // the record with a title of 40,000 units
    DatBuilder Dat;
    Dat.Magic().Int(Count);
    for (int I = 0; I < Count; ++I)
        Dat.Record(I == Long ? QString(40000, QChar(0x9577)) : QStringLiteral("題名 %1").arg(I),
                   QStringLiteral("http://h.example/p%1").arg(I, 5, 10, QChar(u'0')), N - 1, N, I + 1);
    ASSERT_GT(Dat.Bytes.size(), 300 * 1024);
    const auto InodeOf = [](const QString& Name) {
        struct stat St {};
        return ::stat(QFile::encodeName(Name).constData(), &St) == 0 ? uint64_t(St.st_ino) : 0;
    };
    const auto AppendToFile = [](const QString& Name, const QByteArray& More) {
        QFile F(Name);
        return F.open(QIODevice::Append) && F.write(More) == More.size();
    };
    struct TCase {
        const char* What;
        std::function<void(TBrowserHistoryList& L, const QString& File)> Change;
        bool Written;
    };
    const TCase Cases[] = {
        {"nothing", [](TBrowserHistoryList&, const QString&) {}, false},
        {"the visit count of the last record", [](TBrowserHistoryList& L, const QString&) { ++L.GetItem(Count - 1)->VisitCount; }, true},
        {"a letter of a title in the middle", [](TBrowserHistoryList& L, const QString&) { L.GetItem(Count / 2)->Title[0] = u'x'; }, true},
        {"the last letter of the long title", [](TBrowserHistoryList& L, const QString&) { L.GetItem(Long)->Title.back() = u'x'; }, true},
        {"the first visit of the first record", [](TBrowserHistoryList& L, const QString&) { L.GetItem(0)->FirstVisit -= 1; }, true},
        {"a byte added to the file", [&](TBrowserHistoryList&, const QString& File) { ASSERT_TRUE(AppendToFile(File, "x")); }, true},
        {"the file's last byte cut", [](TBrowserHistoryList&, const QString& File) { ASSERT_TRUE(QFile::resize(File, QFileInfo(File).size() - 1)); }, true},
    };
    for (const TCase& C : Cases) {
        QTemporaryDir Dir;
        const QString File = Dir.filePath(u"History.dat"_qs);
        ASSERT_TRUE(WriteFileBytes(File, Dat.Bytes));
        TBrowserHistoryList L;
        ASSERT_TRUE(L.Load(File)) << C.What;
        ASSERT_EQ(L.Count(), Count);
        const uint64_t Before = InodeOf(File);
        C.Change(L, File);
        L.Save(File);
        EXPECT_EQ(InodeOf(File) != Before, C.Written) << C.What;
        TMemoryStream Stream;
        L.SaveToStream(&Stream);
        EXPECT_TRUE(ReadFileBytes(File) == Stream.Bytes()) << C.What;
        if (!C.Written) {
            EXPECT_TRUE(ReadFileBytes(File) == Dat.Bytes) << C.What;
        }
    }
}
