/*
 * Checks list containers, record and field lists, integer lists, name tables, header lines,
 * renumbering and a bit array against fixed results. Most tests build a small list, run a few
 * calls in a set order and compare the contents through helpers that flatten a list into keys or
 * joined tags. The counted items share one static counter, which the fixture resets before a test
 * and expects to be back at zero afterwards. Ownership is therefore checked in each test that uses
 * those items, even where the body says nothing about it. Streaming tests write to memory or to a
 * temporary directory, then read back into a second list.
 */
#include "RUV/RuvBits.h"
#include "RUV/RuvList.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

// Readable QString values in failure messages.
static void PrintTo(const QString& S, std::ostream* Os)
{
    *Os << '"' << S.toStdString() << '"';
}

namespace {

// A counted item: the tests see every construction and destruction, so a leak or a double free
// of an owning list shows as a wrong count (and ASan reports the double free).
struct Item : TObject {
    // Shared by all tests in the process, so it must be zero at the start of each one; SetUp sees
    // to that.
    static inline int Alive = 0;
    int Key;
    QString Tag;
    // Only this constructor counts up, while the destructor counts down, so the tests hand items
    // round by pointer and do not copy them.
    explicit Item(int K, QString T = {}) : Key(K), Tag(std::move(T)) { ++Alive; }
    ~Item() override { --Alive; }
};

// Appends through Add, so the list holds exactly Values only if it was empty before.
void Fill(TIntList& L, std::initializer_list<int32_t> Values)
{
    for (int32_t V : Values)
        L.Add(V);
}

struct Rec {
    int A;
    QString B;
};

// Orders by Key alone. Items with equal keys are duplicates to a sorted list even when their tags
// differ, which lets the tests tell equal items apart by Tag. Comparing instead of subtracting
// avoids integer overflow.
int CompareKeys(const Item* A, const Item* B)
{
    return A->Key < B->Key ? -1 : (A->Key > B->Key ? 1 : 0);
}

std::vector<int> Keys(const TListPersistent<Item>& L)
{
    std::vector<int> K;
    for (const Item* I : L)
        K.push_back(I->Key);
    return K;
}

// Joins the tags in list order; with one-letter tags the order of a list reads as a word such as
// "bcad".
QString Tags(const TListPersistent<Item>& L)
{
    QString S;
    for (const Item* I : L)
        S += I->Tag;
    return S;
}

class ListTest : public ::testing::Test {
protected:
    void SetUp() override { Item::Alive = 0; }
    // Runs after the locals of the test body are destroyed, so lists and stack items are already
    // gone. A positive count means a leak, a negative one a double free.
    void TearDown() override { EXPECT_EQ(Item::Alive, 0) << "items leaked or freed twice"; }
};

}  // namespace

// ---------------------------------------------------------------------------------------------
// TListPersistent

TEST_F(ListTest, MoveItemsTable)
{
    // Index is the target position counted before the move, and the items named by Indexes land in
    // front of it in the order given. For {2, {3, 0}} on "abcd", d and then a go before c, giving
    // "bdac". Both -1 and the count, 4, mean the end. Changed is false when the order stays as it
    // was, as when a is moved before b.
    struct Case {
        int Index;
        std::vector<int32_t> Indexes;
        const char* Expected;
        bool Changed;
    };
    const Case Cases[] = {
        {3, {0}, "bcad", true},
        {-1, {0}, "bcda", true},
        {4, {0}, "bcda", true},
        {0, {3, 1}, "dbac", true},
        {2, {3, 0}, "bdac", true},
        {1, {0}, "abcd", false},
        {-1, {3}, "abcd", false},
        {0, {}, "abcd", false},
    };
    // The items live on the stack and outlast each list. TListPersistent does not own them, so the
    // same four serve every case.
    Item A(0, "a"), B(1, "b"), C(2, "c"), D(3, "d");
    for (const Case& K : Cases) {
        TListPersistent<Item> L;
        for (Item* I : {&A, &B, &C, &D})
            L.Add(I);
        EXPECT_EQ(L.MoveItems(K.Index, K.Indexes), K.Changed) << K.Expected;
        EXPECT_EQ(Tags(L), QString::fromLatin1(K.Expected));
        EXPECT_FALSE(L.SuppressNotify);
    }
}

TEST_F(ListTest, MoveItemsRejectsBadPositionsAndFreesNothing)
{
    TSortedList<Item> L;  // owning, unsorted
    for (int I = 0; I < 4; ++I)
        L.Add(std::make_unique<Item>(I));
    // With four items, 4 is just past the end. A position out of range or named twice raises, and
    // the order checked below shows that nothing was moved before the error.
    EXPECT_THROW(L.MoveItems(0, {4}), EListError);
    EXPECT_THROW(L.MoveItems(0, {-1}), EListError);
    EXPECT_THROW(L.MoveItems(0, {1, 1}), EListError);
    EXPECT_EQ(Keys(L), (std::vector<int>{0, 1, 2, 3}));
    TIntList Block;
    Fill(Block, {2, 3});
    // The same move with the positions in a TIntList. The count of 4 below shows that shifting
    // items inside an owning list frees none of them.
    EXPECT_TRUE(L.MoveItems(0, Block));
    EXPECT_EQ(Keys(L), (std::vector<int>{2, 3, 0, 1}));
    EXPECT_EQ(Item::Alive, 4);
}

TEST_F(ListTest, NotifySortCopyAndEquals)
{
    Item A(3), B(1), C(2);
    TListPersistent<Item> L;
    std::vector<std::pair<int, TListNotification>> Log;
    L.OnNotify = [&](Item* I, TListNotification N) { Log.push_back({I->Key, N}); };
    L.Add(&A);
    L.Add(&B);
    L.Add(&C);
    // The delete and the insert put A back where it was and leave no entry in the log. A survives
    // the delete because this list does not own its items.
    L.SuppressNotify = true;
    L.Delete(0);
    L.Insert(0, &A);
    L.SuppressNotify = false;
    L.Remove(&B);
    const std::vector<std::pair<int, TListNotification>> Want{
        {3, lnAdded}, {1, lnAdded}, {2, lnAdded}, {1, lnDeleted}};
    EXPECT_EQ(Log, Want);

    // B was removed above, so the list now holds keys 3, 2, 1 and the sort has real work to do.
    L.Add(&B);
    L.Sort(CompareKeys);
    EXPECT_EQ(Keys(L), (std::vector<int>{1, 2, 3}));

    TListPersistent<Item> Copy;
    Copy.CopyFrom(L);
    EXPECT_TRUE(Copy.Equals(L));
    // Equals depends on order: the same three pointers with two of them swapped no longer match.
    Copy.Exchange(0, 1);
    EXPECT_FALSE(Copy.Equals(L));
    EXPECT_THROW(L.Items(3), EListError);

    // An owning list never shares items with another list.
    TSortedList<Item> Owner;
    EXPECT_THROW(Owner.CopyFrom(L), EListError);
    EXPECT_EQ(Owner.Count(), 0);

    // Silenced, an owning list runs no hook but still frees what it deletes.
    int Hooks = 0;
    Owner.OnNotify = [&](Item*, TListNotification) { ++Hooks; };
    Owner.Add(std::make_unique<Item>(1));
    Owner.Add(std::make_unique<Item>(2));
    Owner.SuppressNotify = true;
    Owner.Delete(0);
    // Both calls come from the two Adds; the silenced Delete adds none.
    EXPECT_EQ(Hooks, 2);
    EXPECT_EQ(Item::Alive, 4);  // A, B, C and the one left in Owner
}

TEST_F(ListTest, OwningListsKeepOneOwnerWhenAHookRaises)
{
    // The item is in the list when the hook raises: the list owns it, the caller does not.
    auto Raise = [](Item*, TListNotification N) {
        // Deletion passes quietly, so the lists can free what is left when they go out of scope.
        // Additions and extractions raise.
        if (N != lnDeleted)
            throw Exception(QStringLiteral("hook"));
    };
    TSortedList<Item> Plain;
    TSortedList<Item> Sorted(CompareKeys);
    for (TSortedList<Item>* L : {&Plain, &Sorted}) {
        L->OnNotify = Raise;
        auto P = std::make_unique<Item>(1);
        EXPECT_THROW(L->Add(std::move(P)), Exception);
        // Add took the item before the hook raised, so the caller's pointer is empty and cannot
        // free it a second time.
        EXPECT_FALSE(P);
        // The qualified name bypasses TSortedList's own Add and reaches the one of its base class.
        EXPECT_THROW(L->TObjectList<Item>::Add(std::make_unique<Item>(2)), Exception);
        EXPECT_THROW(L->Insert(0, std::make_unique<Item>(3)), Exception);
        EXPECT_EQ(L->Count(), 3);
        EXPECT_THROW(L->Extract(0), Exception);  // out of the list: freed, not leaked
        EXPECT_EQ(L->Count(), 2);
    }
    TRecordList<Rec> Records;
    Records.OnNotify = [](Rec*, TListNotification N) {
        if (N == lnAdded)
            throw Exception(QStringLiteral("hook"));
    };
    // The record stays in the list although Add raised. The Insert at 5 below fails on its
    // position instead, so the count remains 1.
    EXPECT_THROW(Records.Add(std::make_unique<Rec>(Rec{1, {}})), Exception);
    EXPECT_EQ(Records.Count(), 1);
    EXPECT_THROW(Records.Insert(5, std::make_unique<Rec>(Rec{2, {}})), EListError);
    EXPECT_EQ(Records.Count(), 1);
    // Each of the two lists took three items and lost one to Extract, which leaves 2 * 2 = 4.
    EXPECT_EQ(Item::Alive, 4);
}

// ---------------------------------------------------------------------------------------------
// TSortedList

TEST_F(ListTest, SortedFindGivesLeftmostMatchOrInsertionPoint)
{
    TSortedList<Item> L(CompareKeys);
    L.AllowDuplicates = true;
    for (int K : {5, 1, 3, 3, 3, 9})
        L.Add(std::make_unique<Item>(K));
    ASSERT_EQ(Keys(L), (std::vector<int>{1, 3, 3, 3, 5, 9}));
    struct Case {
        // Index is the leftmost equal item if Found, else the place where the key would go. In 1,
        // 3, 3, 3, 5, 9 the key 3 gives 1, the absent 4 gives 4, just before the 5, and 10 gives
        // 6, the count.
        int Key;
        bool Found;
        int Index;
    };
    for (const Case& C : {Case{3, true, 1}, Case{1, true, 0}, Case{9, true, 5}, Case{0, false, 0},
                          Case{4, false, 4}, Case{10, false, 6}}) {
        Item Probe(C.Key);
        // No case expects -2, so a Find that left Index untouched would fail the check below.
        int Index = -2;
        EXPECT_EQ(L.Find(&Probe, Index), C.Found) << C.Key;
        EXPECT_EQ(Index, C.Index) << C.Key;
    }
}

TEST_F(ListTest, SortedAddWithAndWithoutDuplicates)
{
    TSortedList<Item> Unique(CompareKeys);
    auto First = Unique.Add(std::make_unique<Item>(2, "x"));
    EXPECT_TRUE(First.Inserted);
    EXPECT_FALSE(First.Duplicate);
    auto Again = Unique.Add(std::make_unique<Item>(2, "y"));
    EXPECT_FALSE(Again.Inserted);
    EXPECT_TRUE(Again.Duplicate);
    ASSERT_TRUE(Again.Refused);  // handed back, not leaked
    EXPECT_EQ(Again.Refused->Tag, QStringLiteral("y"));
    EXPECT_EQ(Unique.Count(), 1);

    // With duplicates allowed the equal item is inserted before the existing ones, and the
    // result says so even though a duplicate existed.
    TSortedList<Item> Dups(CompareKeys);
    Dups.AllowDuplicates = true;
    Dups.Add(std::make_unique<Item>(2, "x"));
    Dups.Add(std::make_unique<Item>(1, "a"));
    auto R = Dups.Add(std::make_unique<Item>(2, "y"));
    EXPECT_TRUE(R.Inserted);
    EXPECT_TRUE(R.Duplicate);
    EXPECT_FALSE(R.Refused);
    // The list was "ax" with keys 1 and 2. The new key 2 goes to the leftmost equal position, 1,
    // which gives "ayx".
    EXPECT_EQ(R.Index, 1);
    EXPECT_EQ(Tags(Dups), QStringLiteral("ayx"));

    // Raw pointers go only into lists that do not own, unique_ptr only into owning ones.
    Item Loose(7);
    EXPECT_THROW(Dups.Add(&Loose), EListError);
    // The second argument makes this list non-owning, so it may hold the stack item Loose without
    // freeing it.
    TSortedList<Item> View(CompareKeys, false);
    EXPECT_TRUE(View.Add(&Loose).Inserted);
    auto P = std::make_unique<Item>(8);
    EXPECT_THROW(View.Add(std::move(P)), EListError);
    EXPECT_TRUE(P);  // still the caller's
}

TEST_F(ListTest, SortedDescendingAndRemove)
{
    TSortedList<Item> L(CompareKeys);
    L.SetCompare(CompareKeys, true);
    for (int K : {2, 7, 4})
        L.Add(std::make_unique<Item>(K));
    EXPECT_EQ(Keys(L), (std::vector<int>{7, 4, 2}));
    // In descending order 7, 4, 2 the absent key 5 belongs between 7 and 4, hence index 1 below.
    Item Probe(5);
    int Index;
    EXPECT_FALSE(L.Find(&Probe, Index));
    EXPECT_EQ(Index, 1);
    // Changing the direction reorders the items already held, with no separate call to Sort.
    L.SetDescending(false);
    EXPECT_EQ(Keys(L), (std::vector<int>{2, 4, 7}));

    // Remove takes the very item when several equal items are held.
    L.AllowDuplicates = true;
    auto Twin = std::make_unique<Item>(4, "twin");
    Item* TwinPtr = Twin.get();
    // The twin goes in front of the equal item, giving 2, twin, 4, 7. The older 4 is therefore at
    // index 2, and removing it must return 2 and not 1, where a search by key would stop.
    L.Add(std::move(Twin));
    L.Items(2)->Tag = QStringLiteral("old");
    EXPECT_EQ(L.Remove(L.Items(2)), 2);
    EXPECT_EQ(L.Count(), 3);
    EXPECT_EQ(L.Items(1), TwinPtr);
    EXPECT_EQ(L.Remove(&Probe), -1);

    // Ownership passes to Out, which frees the item at the end of the test.
    auto Out = L.Extract(TwinPtr);
    EXPECT_EQ(Out.get(), TwinPtr);
    EXPECT_EQ(Keys(L), (std::vector<int>{2, 7}));
}

TEST_F(ListTest, UnsortedListAppendsAndFindsByIdentity)
{
    TSortedList<Item> L;
    L.Add(std::make_unique<Item>(3));
    L.Add(std::make_unique<Item>(1));
    EXPECT_EQ(Keys(L), (std::vector<int>{3, 1}));
    // It has the key of the first item but another address. Without a comparison function only the
    // address counts, and a miss gives -1, not an insertion point.
    Item Other(3);
    int Index;
    EXPECT_FALSE(L.Find(&Other, Index));
    EXPECT_EQ(Index, -1);
    EXPECT_TRUE(L.Find(L.Items(1), Index));
    EXPECT_EQ(Index, 1);
}

// ---------------------------------------------------------------------------------------------
// Record lists

namespace {

// A record list that streams its records as count, then (int, text) pairs.
class TTestRecordList : public TRecordList<Rec> {
public:
    using TRecordList<Rec>::TRecordList;
    int Loads = 0;
    // Writes each record as the decimal number, a colon, the text in UTF-8 and a line feed, so
    // record 2 becomes "2:two". The text must hold no line feed, because loading splits there.
    void SaveToStream(TStream* Stream) override
    {
        QByteArray Out;
        for (const Rec* R : *this)
            Out += QByteArray::number(R->A) + ':' + R->B.toUtf8() + '\n';
        Stream->WriteBuffer(Out.constData(), int32_t(Out.size()));
    }
    // Reads as many bytes as the whole stream holds, so the position must be at the start. Records
    // are added to those already in the list.
    void LoadFromStream(TStream* Stream) override
    {
        ++Loads;
        QByteArray In(int(Stream->Size()), '\0');
        Stream->ReadBuffer(In.data(), int32_t(In.size()));
        // The line feed after the last record leaves an empty piece at the end of the split, which
        // is skipped.
        for (const QByteArray& Line : In.split('\n'))
            if (!Line.isEmpty()) {
                // Only the first colon separates the fields, so the text itself may contain
                // colons.
                const int P = int(Line.indexOf(':'));
                Add(std::make_unique<Rec>(Rec{Line.left(P).toInt(), QString::fromUtf8(Line.mid(P + 1))}));
            }
    }
};
}  // namespace

TEST_F(ListTest, RecordListHooksAndFileRoundTrip)
{
    QTemporaryDir Dir;
    const QString File = Dir.filePath(QStringLiteral("records.dat"));
    // Declared before the list because the list's destructor still runs the hook that writes here.
    std::vector<int> Deleted;
    {
        TTestRecordList L;
        L.OnDeleteRecord = [&](Rec* R) { Deleted.push_back(R->A); };
        L.Add(std::make_unique<Rec>(Rec{1, QStringLiteral("一")}));
        L.Add(std::make_unique<Rec>(Rec{2, QStringLiteral("two")}));
        L.Add(std::make_unique<Rec>(Rec{3, QStringLiteral("three")}));
        // Saved before the delete below, so the file holds all three records when it is loaded
        // again.
        L.SaveToFile(File);
        L.Delete(1);
        EXPECT_EQ(Deleted, (std::vector<int>{2}));
        auto Kept = L.Extract(0);  // leaves without the hook
        EXPECT_EQ(Kept->A, 1);
        EXPECT_EQ(Deleted, (std::vector<int>{2}));
    }
    EXPECT_EQ(Deleted, (std::vector<int>{2, 3}));  // destruction passes every record through the hook

    TTestRecordList Back;
    Back.LoadFromFile(File);
    ASSERT_EQ(Back.Count(), 3);
    EXPECT_EQ(Back.Items(0)->B, QStringLiteral("一"));
    EXPECT_EQ(Back.Items(2)->A, 3);
    EXPECT_THROW(Back.LoadFromFile(Dir.filePath(QStringLiteral("missing"))), EFOpenError);
    EXPECT_THROW(Back.SaveToFile(Dir.filePath(QStringLiteral("no/such/dir/f"))), EFCreateError);
}

TEST_F(ListTest, RecordListFreesEvenWhenHookThrows)
{
    TRecordList<Rec> L;
    L.OnDeleteRecord = [](Rec* R) {
        if (R->A == 1)
            throw Exception(QStringLiteral("hook"));
    };
    L.Add(std::make_unique<Rec>(Rec{1, {}}));
    // The exception reaches the caller, yet the entry has already left the list, as the count of 0
    // shows.
    EXPECT_THROW(L.Delete(0), Exception);
    EXPECT_EQ(L.Count(), 0);  // and ASan sees no leak
}

// ---------------------------------------------------------------------------------------------
// TFieldValueList

TEST_F(ListTest, FieldValueListTextAndNames)
{
    TFieldValueList L;
    EXPECT_EQ(L.GetText(), QString());
    L.SetText(QStringLiteral(";;;"));  // delimiters only: nothing, no error
    EXPECT_EQ(L.Count(), 0);
    // Pieces are cut at semicolons and split at their first "=", and blanks around name and value
    // are trimmed. The empty piece and "junk", which has no "=", are dropped. " c = x=y " gives
    // the name c with the value x=y, and the result is ordered by name.
    L.SetText(QStringLiteral("b=2; a=1;; junk ; c = x=y "));
    EXPECT_EQ(L.GetText(), QStringLiteral("a=1; b=2; c=x=y;"));
    // "A" matches the existing "a": the value is replaced while the stored spelling of the name
    // stays.
    L.SetValue(QStringLiteral("A"), QStringLiteral("9"));
    EXPECT_EQ(L.GetText(), QStringLiteral("a=9; b=2; c=x=y;"));
    // An empty value still makes an entry, so the count goes from 3 to 4.
    L.SetValue(QStringLiteral("aa"), QString());
    EXPECT_EQ(L.Count(), 4);

    // Only ASCII letters fold: Ä and ä are two names.
    L.SetValue(QStringLiteral("Ä"), QStringLiteral("1"));
    L.SetValue(QStringLiteral("ä"), QStringLiteral("2"));
    EXPECT_EQ(L.Count(), 6);
    int Index;
    EXPECT_TRUE(L.Find(QStringLiteral("B"), Index));
    EXPECT_EQ(L.Items(Index)->Value, QStringLiteral("2"));

    EXPECT_LT(CompareText(QStringLiteral("abc"), QStringLiteral("ABD")), 0);
    EXPECT_EQ(CompareText(QStringLiteral("abc"), QStringLiteral("ABC")), 0);
    // "_" is 0x5F, above "A" at 0x41 but below "a" at 0x61, so comparing in lower case would
    // reverse this result.
    EXPECT_GT(CompareText(QStringLiteral("_"), QStringLiteral("a")), 0);  // compared upper-cased
    EXPECT_LT(CompareText(QStringLiteral("ab"), QStringLiteral("abc")), 0);
}

TEST_F(ListTest, FieldValueListStreamsUtf16LeLines)
{
    TFieldValueList L;
    TMemoryStream Empty;
    L.SaveToStream(&Empty);
    // An empty list writes nothing at all, not even a byte order mark.
    EXPECT_EQ(Empty.Size(), 0);

    L.Add(QStringLiteral("名"), QStringLiteral("値"));
    L.Add(QStringLiteral("a"), QStringLiteral("1"));
    TMemoryStream S;
    L.SaveToStream(&S);
    // Each line is five UTF-16 units, 10 bytes. The length is passed because the data contains
    // zero bytes. In "\0001" the octal escape ends after three digits, so the 1 is a character of
    // its own.
    const QByteArray Want = QByteArray("a\0=\0001\0\r\0\n\0", 10) + QByteArray("\x0d\x54=\0\x24\x50\r\0\n\0", 10);
    EXPECT_EQ(S.Bytes(), Want);

    TFieldValueList Back;
    Back.Add(QStringLiteral("kept"), QStringLiteral("yes"));
    // Saving left the position at the end, so it must be set back before the load. Loading merges
    // into the list, and "kept" is still there afterwards.
    S.SetPosition(0);
    Back.LoadFromStream(&S);
    EXPECT_EQ(Back.GetText(), QStringLiteral("a=1; kept=yes; 名=値;"));
}

// Every line end of the text stream ends a line here too: CR LF, LF CR, a lone CR, a lone LF.
TEST_F(ListTest, FieldValueListLoadEndsLinesAtEveryLineEnd)
{
    // The two CRs in a row enclose an empty line, which adds no entry, and the last line counts
    // although no line end follows it.
    const QString Text = QStringLiteral("a=1\rb=2\r\nc=3\n\rd=4\r\re=5\nf=6");
    // The size is in 16-bit units, hence times 2 for bytes.
    TMemoryStream S(QByteArray(reinterpret_cast<const char*>(Text.utf16()), Text.size() * 2));
    TFieldValueList L;
    L.LoadFromStream(&S);
    EXPECT_EQ(L.GetText(), QStringLiteral("a=1; b=2; c=3; d=4; e=5; f=6;"));
}

// ---------------------------------------------------------------------------------------------
// TIntList

TEST_F(ListTest, IntListSortedOwnedAndAssign)
{
    TIntList L;
    // Set before the adds, since a list that does not own its objects refuses a unique_ptr, as
    // Plain shows further down.
    L.SetOwnsObjects(true);
    L.AddObject(5, std::make_unique<Item>(5));
    L.AddObject(1, std::make_unique<Item>(1));
    L.AddObject(3, new Item(3));
    EXPECT_EQ(L.Values(), (std::vector<int32_t>{5, 1, 3}));
    L.SetSorted(true);
    EXPECT_EQ(L.Values(), (std::vector<int32_t>{1, 3, 5}));
    // A sorted list ignores the given index 0 and puts 4 in its place, between 3 and 5.
    L.Insert(0, 4);
    EXPECT_EQ(L.Values(), (std::vector<int32_t>{1, 3, 4, 5}));
    EXPECT_EQ(L.First(), 1);
    EXPECT_EQ(L.Last(), 5);
    int Index;
    EXPECT_TRUE(L.Find(4, Index));
    EXPECT_EQ(Index, 2);
    // For a missing value Index is the insertion point: 2 would go at 1, after the 1.
    EXPECT_FALSE(L.Find(2, Index));
    EXPECT_EQ(Index, 1);
    EXPECT_EQ(L.Remove(2), -1);
    EXPECT_EQ(L.Remove(3), 1);  // frees its object
    EXPECT_EQ(Item::Alive, 2);

    // The copy shares the objects but never owns them.
    {
        TIntList Copy;
        // Ownership is switched on first to show that Assign switches it off. Otherwise both lists
        // would free the same objects.
        Copy.SetOwnsObjects(true);
        Copy.Assign(&L);
        EXPECT_FALSE(Copy.OwnsObjects());
        EXPECT_TRUE(Copy.Sorted());
        EXPECT_TRUE(Copy.Equals(L));
        EXPECT_EQ(Copy.Objects(0), L.Objects(0));
        Item Other(0);
        Copy.Assign(&Other);  // another class is ignored
        EXPECT_EQ(Copy.Count(), 3);
    }
    EXPECT_EQ(Item::Alive, 2);

    TIntList Plain;
    EXPECT_THROW(Plain.First(), EListError);
    EXPECT_THROW(Plain.AddObject(1, std::make_unique<Item>(1)), EListError);
    Plain.Add(2);
    Plain.Add(2);
    // An unsorted list honours the index, giving 7, 2, 2. IndexOf and Remove below then take the
    // first of the two equal values, at 1.
    Plain.Insert(0, 7);
    EXPECT_EQ(Plain.IndexOf(2), 1);
    EXPECT_EQ(Plain.Remove(2), 1);
    EXPECT_EQ(Plain.Values(), (std::vector<int32_t>{7, 2}));
}

TEST_F(ListTest, IntListValuesStreaming)
{
    TIntList L, Same;
    Fill(L, {9, -3, 9, 2});
    Fill(Same, {9, -3, 9, 2});
    TIntList Empty;
    // Without an ancestor, values are stored only if there are some. With one, they are stored
    // only if they differ, so an empty list against a filled ancestor must be stored too. An
    // object of another class counts as different.
    EXPECT_TRUE(L.ShouldStoreValues(nullptr));
    EXPECT_FALSE(Empty.ShouldStoreValues(nullptr));
    EXPECT_FALSE(L.ShouldStoreValues(&Same));
    EXPECT_TRUE(Empty.ShouldStoreValues(&Same));
    Item Foreign(0);
    EXPECT_TRUE(L.ShouldStoreValues(&Foreign));

    TMemoryStream S;
    L.WriteValues(&S);
    // A 4-byte count and four 4-byte values make 20 bytes.
    EXPECT_EQ(S.Size(), 4 + 4 * 4);
    TIntList Back;
    // This value is gone after the read: ReadValues replaces the contents and does not append.
    Back.Add(1);
    S.SetPosition(0);
    Back.ReadValues(&S);
    EXPECT_EQ(Back.Values(), (std::vector<int32_t>{9, -3, 9, 2}));

    // The count announces two values but only one follows, so the read runs out of data.
    TMemoryStream Short(QByteArray("\x02\0\0\0\x01\0\0\0", 8));
    EXPECT_THROW(Back.ReadValues(&Short), EReadError);
}

// ---------------------------------------------------------------------------------------------
// Name tables, header lines, renumbering

TEST_F(ListTest, ParamNames)
{
    TParamNames P;
    P.Add(QStringLiteral("Month"), QStringLiteral("Jan"), 1);
    P.Add(QStringLiteral("Month"), QStringLiteral("Feb"), 2);
    P.Add(QStringLiteral("Zone"), QStringLiteral("JST"), -900);
    int32_t V = 0;
    EXPECT_TRUE(P.Find(QStringLiteral("month"), QStringLiteral("FEB"), V));
    EXPECT_EQ(V, 2);
    EXPECT_TRUE(P.Find(QStringLiteral("Zone"), QStringLiteral("jst"), V));
    EXPECT_EQ(V, -900);
    EXPECT_FALSE(P.Find(QStringLiteral("Month"), QStringLiteral("Mar"), V));
    EXPECT_FALSE(P.Find(QStringLiteral("Nothing"), QStringLiteral("Jan"), V));
    EXPECT_EQ(P.GetCategoryCount(), 2);  // the failed lookup created nothing
    // Differs from "Jan" only in letter case, so it counts as a duplicate within the category.
    EXPECT_THROW(P.Add(QStringLiteral("Month"), QStringLiteral("JAN"), 13), EStringListError);

    QString Name;
    TWideStringList* Table = P.GetCategoryByIndex(0, Name);
    EXPECT_EQ(Name, QStringLiteral("Month"));
    ASSERT_EQ(Table->Count(), 2);
    // Names in a category are kept sorted, so Feb comes before Jan although it was added later.
    // ValueOf takes this sorted index.
    EXPECT_EQ(Table->Strings(0), QStringLiteral("Feb"));
    EXPECT_EQ(TParamNames::ValueOf(*Table, 0), 2);
    EXPECT_EQ(P.GetCategory(QStringLiteral("ZONE")), P.GetCategoryByIndex(1, Name));
}

TEST_F(ListTest, HeaderListFoldsAndAssigns)
{
    THeaderList H;
    // A line with a leading blank continues the header before it, keeping its blank after a CR LF.
    // The first line has nothing before it and so starts a header itself. The empty line and the
    // one without a colon are dropped, which leaves three.
    for (const char* Line : {" leading blank: ignored? no", "X-A: 1", " continued", "\tmore", "",
                             "no colon here", "Content-Type : text/html; charset=x"})
        H.Add(QString::fromLatin1(Line));
    ASSERT_EQ(H.Count(), 3);
    EXPECT_EQ(H.Items(0).Name, QStringLiteral("leading blank"));
    EXPECT_EQ(H.Items(1).Value, QStringLiteral("1\r\n continued\r\n\tmore"));
    EXPECT_EQ(H.GetLine(2), QStringLiteral("Content-Type: text/html; charset=x"));
    EXPECT_EQ(H.GetValue(QStringLiteral("content-type")), QStringLiteral("text/html; charset=x"));
    EXPECT_EQ(H.GetValue(QStringLiteral("missing")), QString());
    H.Insert(0, QStringLiteral(" at the top: 0"));  // index 0: not a continuation
    EXPECT_EQ(H.Items(0).Name, QStringLiteral("at the top"));
    EXPECT_THROW(H.Insert(9, QStringLiteral("A: b")), EListError);

    THeaderList Copy;
    Copy.Assign(&H);
    EXPECT_EQ(Copy.GetText(), H.GetText());
    TWideStringList Lines;
    // Gives one string per header, so a folded header stays a single entry with its line breaks
    // inside.
    Copy.AssignTo(Lines);
    EXPECT_EQ(Lines.Count(), 4);
    EXPECT_EQ(Lines.Strings(2), QStringLiteral("X-A: 1\r\n continued\r\n\tmore"));

    TWideStringList Raw;
    Raw.Add(QStringLiteral("A: 1"));
    Raw.Add(QStringLiteral("  2"));
    // Plain lines go through the same folding as Add: the second starts with blanks and joins the
    // first.
    Copy.Assign(&Raw);
    EXPECT_EQ(Copy.GetText(), QStringLiteral("A: 1\r\n  2\r\n"));
    Copy.Assign(QStringList{QStringLiteral("B: 2")});
    EXPECT_EQ(Copy.GetText(), QStringLiteral("B: 2\r\n"));

    TIntList Wrong;
    try {
        // The error must come before Copy is cleared, as the count of 1 after the catch shows;
        // assigning null, by contrast, empties the list.
        Copy.Assign(&Wrong);
        FAIL() << "no exception";
    } catch (const Exception& E) {
        EXPECT_EQ(E.Message(), QStringLiteral("THeaderList.Assign: TIntListは Assign できません"));
    }
    EXPECT_EQ(Copy.Count(), 1);
    Copy.Assign(nullptr);
    EXPECT_EQ(Copy.Count(), 0);
}

TEST_F(ListTest, Renumber)
{
    TRenumber R(100);
    std::vector<int32_t> Got;
    for (int32_t Key : {7, 3, 7, 9, 3})
        Got.push_back(R.GetNumber(Key));
    // A new key takes the next number and a known key gets its old one back: 7 gives 100, 3 gives
    // 101, 7 again 100, 9 gives 102 and 3 again 101.
    EXPECT_EQ(Got, (std::vector<int32_t>{100, 101, 100, 102, 101}));
    EXPECT_EQ(R.Next(), 103);
}

// ---------------------------------------------------------------------------------------------
// TRuvBits

TEST_F(ListTest, BitsLayoutGrowthAndFirstClear)
{
    TRuvBits B;
    B.SetBit(0, true);
    // Setting a bit past the end grows the array to index + 1, here 10 bits in two bytes. Bit 9 is
    // the second bit of the second byte, hence 0x40.
    B.SetBit(9, true);
    EXPECT_EQ(B.Size(), 10);
    EXPECT_EQ(B.Data(), (std::vector<uint8_t>{0x80, 0x40}));  // most significant bit first
    EXPECT_EQ(B.FirstClear(), 1);
    EXPECT_FALSE(B.GetBit(10));  // past Size
    EXPECT_FALSE(B.GetBit(1000));
    EXPECT_THROW(B.GetBit(-1), EBitsError);
    EXPECT_THROW(B.SetBit(-1, true), EBitsError);

    for (int I = 0; I < 10; ++I)
        B.SetBit(I, true);
    // With every bit set the answer is the size, the index at which a new bit would be added.
    EXPECT_EQ(B.FirstClear(), 10);
    B.SetBit(4, false);
    EXPECT_EQ(B.FirstClear(), 4);

    // Shrinking clears the tail, so growing again shows zeros.
    B.SetSize(3);
    // Bits 0 to 2 are left at the top of one byte: binary 11100000 is 0xE0.
    EXPECT_EQ(B.Data(), (std::vector<uint8_t>{0xE0}));
    B.SetSize(10);
    for (int I = 3; I < 10; ++I)
        EXPECT_FALSE(B.GetBit(I)) << I;
    EXPECT_EQ(B.FirstClear(), 3);

    TRuvBits Copy;
    Copy.Assign(B);
    EXPECT_EQ(Copy.Size(), 10);
    EXPECT_EQ(Copy.Data(), B.Data());
    B.Clear();
    EXPECT_EQ(B.Size(), 0);
    EXPECT_EQ(B.FirstClear(), 0);
    try {
        // A negative size raises and leaves the size as it was, 0 after the Clear.
        B.SetSize(-1);
        FAIL() << "no exception";
    } catch (const EBitsError& E) {
        EXPECT_EQ(E.Message(), QStringLiteral("インデックスが範囲を超えました"));
    }
    EXPECT_EQ(B.Size(), 0);
}
