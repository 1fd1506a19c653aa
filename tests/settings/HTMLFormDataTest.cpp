/*
 * Tests the store of saved form data: its rule of one record per address, the legacy and sealed
 * stream layouts, what becomes of damaged files, and where the key comes from. Most tests build
 * records with Rec, turn a list into bytes through Saved, sometimes cut or rearrange those bytes
 * by means of Fields, and read them into a second list through Load. A key provider is set before
 * sealing, since SaveToStream throws without one. After a load, Count, LoadFailed and LoadDamaged
 * together tell how the file fared.
 */
#include "settings/HTMLFormData.h"

#include "RUV/RuvClasses.h"
#include "platform/Classes.h"

#include <QFile>
#include <QRegularExpression>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstring>

namespace {

// Repeats one character to 32 bytes, the length TFileFormDataKey also gives. Two providers made
// with the same Fill hold equal keys, so one list reads what another sealed; a different Fill
// serves as the wrong key.
std::shared_ptr<IFormDataKeyProvider> FixedKey(char Fill = 'k')
{
    return std::make_shared<TFixedFormDataKey>(QByteArray(32, Fill));
}

std::unique_ptr<THTMLFormDataRec> Rec(const QString& URL, const QString& Title, const QStringList& Values, double Date = 1)
{
    auto R = std::make_unique<THTMLFormDataRec>();
    R->URL = URL;
    R->Title = Title;
    R->Date = Date;
    R->Values.AddStrings(Values);
    return R;
}

QByteArray Saved(THTMLFormDataList& L, bool Legacy = false)
{
    TMemoryStream S;
    if (Legacy)
        L.SaveToStreamLegacy(&S);
    else
        L.SaveToStream(&S);
    return S.Bytes();
}

// The fields of a whole Forms.dat after its nine-byte head, each with its length: title, address,
// date and values of every record in turn.
std::vector<QByteArray> Fields(const QByteArray& File)
{
    std::vector<QByteArray> F;
    // Nine bytes of head: three letters, a 0C byte, the version byte, then the record count in
    // four bytes.
    qsizetype P = 9;
    // Takes one length-prefixed text. The prefix counts UTF-16 units, not bytes, so N = 3 takes 4
    // + 3 * 2 = 10 bytes. The prefix is copied out with memcpy because P need not be aligned;
    // already the first one stands at offset 9.
    auto WideString = [&] {
        int32_t N = 0;
        std::memcpy(&N, File.constData() + P, 4);
        F.push_back(File.mid(P, 4 + qsizetype(N) * 2));
        P += 4 + qsizetype(N) * 2;
    };
    while (P < File.size()) {
        WideString();
        WideString();
        // The date is eight bytes without a length. With it each record gives four fields, so
        // record n starts at index 4 * n.
        F.push_back(File.mid(P, 8));
        P += 8;
        WideString();
    }
    return F;
}

void Load(THTMLFormDataList& L, const QByteArray& Bytes)
{
    TMemoryStream S(Bytes);
    L.LoadFromStream(&S);
}

}  // namespace

TEST(HTMLFormDataTest, LegacyEmptyListIsNineBytes)
{
    THTMLFormDataList L;
    EXPECT_EQ(Saved(L, true).toHex(' '), QByteArray("57 46 44 0c 01 00 00 00 00"));
    // The legacy form above was written without a key; the sealed form needs one. For an empty
    // list the two differ only in the version byte, 01 against 03.
    L.SetKeyProvider(FixedKey());
    EXPECT_EQ(Saved(L).toHex(' '), QByteArray("57 46 44 0c 03 00 00 00 00"));
}

TEST(HTMLFormDataTest, LegacyCipherRoundTripsAndIsDeterministic)
{
    EXPECT_EQ(EncryptForUser(QString()), QString());
    const QString Text = u"パスワード secret 123"_qs;
    const QString E = EncryptForUser(Text);
    // Equal texts give equal legacy ciphertext, unlike the sealed form with its fresh nonce per
    // field.
    EXPECT_EQ(E, EncryptForUser(Text));
    EXPECT_NE(E, Text);
    EXPECT_TRUE(QRegularExpression(u"^[A-Za-z0-9+/]+=*$"_qs).match(E).hasMatch());
    EXPECT_EQ(DecryptForUser(E), Text);
    // Another key deciphers to bytes that are no UTF-8: an empty text.
    bool Ok = true;
    // Ok starts true, so a false can only come from the call. The flag is what tells a failure
    // from an empty text, which also deciphers to an empty string.
    const QString Other = DecryptForUser(EncryptForUser(u"ああああああああ"_qs), QByteArray(20, 'x'), &Ok);
    EXPECT_FALSE(Ok);
    EXPECT_TRUE(Other.isEmpty());
}

TEST(HTMLFormDataTest, ListKeepsOneRecordPerURLWithoutRegardToCase)
{
    THTMLFormDataList L;
    L.AddRecord(Rec(u"http://b.example/"_qs, u"B"_qs, {u"1"_qs}));
    L.AddRecord(Rec(u"http://a.example/"_qs, u"A"_qs, {u"2"_qs}));
    // The address added second stands at index 0, ahead of b.example, and FindOrAdd returns that
    // record instead of adding a third.
    EXPECT_EQ(L.FindOrAdd(u"HTTP://A.example/"_qs), L.GetItem(0));
    // The newcomer replaces the whole record: two values remain, not the old one plus two.
    L.AddRecord(Rec(u"http://A.EXAMPLE/"_qs, u"A2"_qs, {u"x"_qs, u"y"_qs}, 5));
    ASSERT_EQ(L.Count(), 2);
    EXPECT_EQ(L.GetItem(0)->Title, u"A2");
    EXPECT_EQ(L.GetItem(0)->Date, 5);
    EXPECT_EQ(L.GetItem(0)->Values.Count(), 2);
    L.Delete(u"http://b.EXAMPLE/"_qs);
    EXPECT_EQ(L.Count(), 1);
}

// Values never appear in clear; a fresh nonce per field makes equal texts differ.
TEST(HTMLFormDataTest, SealedFileHoldsNoClearTextAndReadsBack)
{
    THTMLFormDataList L;
    L.SetKeyProvider(FixedKey());
    L.AddRecord(Rec(u"https://bank.example/login"_qs, u"Bank"_qs, {u"hunter2password"_qs, u"hunter2password"_qs}));
    L.AddRecord(Rec(u"https://shop.example/"_qs, u"ショップ"_qs, {u"住所です"_qs}, 45000.5));
    const QByteArray Bytes = Saved(L);
    EXPECT_TRUE(Bytes.startsWith(QByteArray("WFD\x0C\x03", 5)));
    QTemporaryDir Dir;
    const QString File = Dir.filePath(u"Forms.dat"_qs);
    {
        QFile F(File);
        ASSERT_TRUE(F.open(QIODevice::WriteOnly));
        F.write(Bytes);
    }
    // The first option makes strings look for 16-bit little-endian text, which is how the texts
    // are stored; the second scans the whole file for single-byte text.
    for (const char* Enc : {"-el", "-a"}) {
        QProcess P;
        P.start(u"strings"_qs, {QString::fromLatin1(Enc), File});
        ASSERT_TRUE(P.waitForFinished());
        const QString Out = QString::fromUtf8(P.readAllStandardOutput());
        EXPECT_FALSE(Out.contains(u"hunter2"_qs)) << Out.toStdString();
        EXPECT_FALSE(Out.contains(u"bank"_qs, Qt::CaseInsensitive)) << Out.toStdString();
    }
    EXPECT_FALSE(QString::fromUtf16(reinterpret_cast<const char16_t*>(Bytes.constData()), Bytes.size() / 2).contains(u"住所"_qs));

    THTMLFormDataList R;
    R.SetKeyProvider(FixedKey());
    Load(R, Bytes);
    EXPECT_FALSE(R.LoadFailed());
    ASSERT_EQ(R.Count(), 2);
    EXPECT_EQ(R.GetItem(0)->Values.Text(), u"hunter2password\r\nhunter2password\r\n");
    EXPECT_EQ(R.GetItem(1)->Title, u"ショップ");
    EXPECT_EQ(R.GetItem(1)->Date, 45000.5);

    // Another key reads nothing and marks the file as not to be replaced.
    THTMLFormDataList W;
    W.SetKeyProvider(FixedKey('z'));
    Load(W, Bytes);
    EXPECT_EQ(W.Count(), 0);
    EXPECT_TRUE(W.LoadFailed());
}

TEST(HTMLFormDataTest, LegacyFileReadsAndIsRewrittenSealed)
{
    THTMLFormDataList L;
    L.AddRecord(Rec(u"http://old.example/"_qs, u"古い"_qs, {u"a"_qs, u"b"_qs}, 3));
    const QByteArray Legacy = Saved(L, true);
    EXPECT_EQ(Legacy[4], '\x01');
    THTMLFormDataList R;
    R.SetKeyProvider(FixedKey());
    Load(R, Legacy);
    ASSERT_EQ(R.Count(), 1);
    EXPECT_FALSE(R.LoadFailed());
    EXPECT_EQ(R.GetItem(0)->Title, u"古い");
    EXPECT_EQ(R.GetItem(0)->Values.Count(), 2);
    // The version read does not stick to the list: a plain save writes version 3 whatever was
    // loaded.
    const QByteArray Now = Saved(R);
    EXPECT_EQ(Now[4], '\x03');
    THTMLFormDataList Again;
    Again.SetKeyProvider(FixedKey());
    Load(Again, Now);
    ASSERT_EQ(Again.Count(), 1);
    EXPECT_EQ(Again.GetItem(0)->URL, u"http://old.example/");
}

// A file that gives no record is failed (and so never replaced); one that loses records after
// good ones is damaged (set aside before it is rewritten); neither raises.
TEST(HTMLFormDataTest, DamagedFilesAreFailedOrDamaged)
{
    THTMLFormDataList L;
    L.SetKeyProvider(FixedKey());
    L.AddRecord(Rec(u"http://1/"_qs, u"1"_qs, {u"x"_qs}));
    L.AddRecord(Rec(u"http://2/"_qs, u"2"_qs, {u"y"_qs}));
    L.AddRecord(Rec(u"http://3/"_qs, u"3"_qs, {u"z"_qs}));
    const QByteArray Good = Saved(L);
    const std::vector<QByteArray> F = Fields(Good);
    ASSERT_EQ(F.size(), 12u);
    // The head still announces three records, but only the eight fields of two follow.
    QByteArray ThreeOfTwo = Good.left(9) + F[0] + F[1] + F[2] + F[3] + F[4] + F[5] + F[6] + F[7];
    // One Base64 character of the second record's title changed.
    QByteArray Flipped = Good;
    // Skips the head, the four fields of record one, the length of the next title (4 bytes) and
    // two UTF-16 characters (4 bytes), and so lands on the low byte of the third character. A and
    // B are both Base64 characters, so the text still decodes and it is the field's check that
    // fails.
    const qsizetype At = 9 + F[0].size() + F[1].size() + F[2].size() + F[3].size() + 4 + 4;
    Flipped[At] = Flipped[At] == 'A' ? 'B' : 'A';

    // Failed means no record could be read although some were due; Damaged means some were read
    // and others lost. No case expects both.
    struct Case { const char* Name; QByteArray Bytes; int Count; bool Failed; bool Damaged; };
    const QByteArray Head("WFD\x0C\x03", 5);
    // The explicit lengths keep the zero bytes at which a C string would end. An empty file and a
    // count of zero are sound, as nothing is lost. FF FF FF 7F is a length of 2147483647 units,
    // far past the end. In the last case reading goes on after the bad record, so records one and
    // three make the count of 2.
    const Case Cases[] = {
        {"intact", Good, 3, false, false},
        {"empty file", QByteArray(), 0, false, false},
        {"no records", Head + QByteArray(4, '\0'), 0, false, false},
        {"wrong magic", QByteArray("XYZ\x0C\x02\x00\x00\x00\x00", 9), 0, true, false},
        {"unknown version", QByteArray("WFD\x0C\x07\x00\x00\x00\x00", 9), 0, true, false},
        {"header without count", Head + QByteArray("\x01\x00", 2), 0, true, false},
        {"first length beyond the end", Head + QByteArray("\x01\x00\x00\x00\xFF\xFF\xFF\x7F", 8), 0, true, false},
        {"negative count", Head + QByteArray("\xFF\xFF\xFF\xFF", 4) + Good.mid(9), 0, true, false},
        {"cut inside the first record", Good.left(9 + F[0].size() + 3), 0, true, false},
        {"count 3, two records present", ThreeOfTwo, 2, false, true},
        {"third record cut", Good.left(Good.size() - 3), 2, false, true},
        {"one record fails its check", Flipped, 2, false, true},
    };
    for (const Case& K : Cases) {
        THTMLFormDataList D;
        D.SetKeyProvider(FixedKey());
        Load(D, K.Bytes);
        EXPECT_EQ(D.Count(), K.Count) << K.Name;
        EXPECT_EQ(D.LoadFailed(), K.Failed) << K.Name;
        EXPECT_EQ(D.LoadDamaged(), K.Damaged) << K.Name;
    }
}

// Each enciphered field is bound to its record's address: a title, an address or the values
// moved into another record fail their check, so saved values are never offered to another
// site. Files of the previous version, whose fields are not bound, still read.
TEST(HTMLFormDataTest, FieldsAreBoundToTheirRecord)
{
    THTMLFormDataList L;
    L.SetKeyProvider(FixedKey());
    L.AddRecord(Rec(u"https://bank.example/"_qs, u"Bank"_qs, {u"bank-password"_qs}));
    L.AddRecord(Rec(u"https://evil.example/"_qs, u"Evil"_qs, {u"nothing"_qs}));
    const QByteArray Bytes = Saved(L);
    EXPECT_EQ(Bytes[4], '\x03');
    const std::vector<QByteArray> F = Fields(Bytes);
    ASSERT_EQ(F.size(), 8u);
    struct Case { const char* Name; int Field; };
    const Case Cases[] = {{"titles swapped", 0}, {"addresses swapped", 1}, {"values swapped", 3}};
    for (const Case& K : Cases) {
        std::vector<QByteArray> G = F;
        // Swaps the same field between the two records: for the values, F[3] and F[7]. Both
        // ciphertexts stay whole and were sealed with the same key, so only the binding to the
        // address can reject them.
        std::swap(G[size_t(K.Field)], G[size_t(4 + K.Field)]);
        QByteArray Swapped = Bytes.left(9);
        for (const QByteArray& Field : G)
            Swapped += Field;
        THTMLFormDataList R;
        R.SetKeyProvider(FixedKey());
        Load(R, Swapped);
        // Each record now holds one foreign field, so both are dropped, and a load that yields
        // nothing counts as failed, not damaged.
        EXPECT_EQ(R.Count(), 0) << K.Name;
        EXPECT_TRUE(R.LoadFailed()) << K.Name;
    }

    TMemoryStream Old;
    L.SaveToStreamVersion(&Old, THTMLFormDataList::fvSealed);
    EXPECT_EQ(Old.Bytes()[4], '\x02');
    THTMLFormDataList R;
    R.SetKeyProvider(FixedKey());
    Load(R, Old.Bytes());
    EXPECT_FALSE(R.LoadFailed());
    EXPECT_FALSE(R.LoadDamaged());
    ASSERT_EQ(R.Count(), 2);
    EXPECT_EQ(R.GetItem(0)->URL, u"https://bank.example/");
    EXPECT_EQ(R.GetItem(0)->Values.Text(), u"bank-password\r\n");
    EXPECT_EQ(Saved(R)[4], '\x03');
}

TEST(HTMLFormDataTest, SaveWithoutKeyWritesNothing)
{
    THTMLFormDataList L;
    L.AddRecord(Rec(u"http://1/"_qs, u"1"_qs, {u"x"_qs}));
    TMemoryStream S;
    // The exception has to come before the head goes out, or nine bytes or more would already be
    // in the stream.
    EXPECT_THROW(L.SaveToStream(&S), Exception);
    EXPECT_EQ(S.Size(), 0);
}

TEST(HTMLFormDataTest, KeyFileIsMadeOnceWithMode0600)
{
    QTemporaryDir Dir;
    TFileFormDataKey P(Dir.path() + u"/data/"_qs);
    // With false the key is only looked up, and a missing file gives an empty one; with true it is
    // made, along with the folder.
    EXPECT_TRUE(P.Key(false).isEmpty());
    const QByteArray K = P.Key(true);
    ASSERT_EQ(K.size(), 32);
    struct stat St{};
    ASSERT_EQ(::stat(QFile::encodeName(P.FileName()).constData(), &St), 0);
    EXPECT_EQ(St.st_mode & 0777, 0600u);
    // A new object, given the folder without its trailing slash, must find the same key, which
    // proves it was read from disk.
    EXPECT_EQ(TFileFormDataKey(Dir.path() + u"/data"_qs).Key(false), K);
    // Asking again must not make a new key, as files sealed with the first would become
    // unreadable.
    EXPECT_EQ(P.Key(true), K);

    // With no session bus the default provider uses the same key file.
    const QByteArray Bus = qgetenv("DBUS_SESSION_BUS_ADDRESS");
    // The environment is shared by the whole process, so the address kept in Bus is put back below
    // for the tests that follow.
    qunsetenv("DBUS_SESSION_BUS_ADDRESS");
    EXPECT_EQ(TDefaultFormDataKey(Dir.path() + u"/data/"_qs).Key(true), K);
    if (!Bus.isEmpty())
        qputenv("DBUS_SESSION_BUS_ADDRESS", Bus);
}
