#include "settings/HTMLFormData.h"

#include "RUV/RuvClasses.h"
#include "platform/Classes.h"

#include <QFile>
#include <QRegularExpression>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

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
    L.SetKeyProvider(FixedKey());
    EXPECT_EQ(Saved(L).toHex(' '), QByteArray("57 46 44 0c 02 00 00 00 00"));
}

TEST(HTMLFormDataTest, LegacyCipherRoundTripsAndIsDeterministic)
{
    EXPECT_EQ(EncryptForUser(QString()), QString());
    const QString Text = u"パスワード secret 123"_qs;
    const QString E = EncryptForUser(Text);
    EXPECT_EQ(E, EncryptForUser(Text));
    EXPECT_NE(E, Text);
    EXPECT_TRUE(QRegularExpression(u"^[A-Za-z0-9+/]+=*$"_qs).match(E).hasMatch());
    EXPECT_EQ(DecryptForUser(E), Text);
    // Another key deciphers to bytes that are no UTF-8: an empty text.
    bool Ok = true;
    const QString Other = DecryptForUser(EncryptForUser(u"ああああああああ"_qs), QByteArray(20, 'x'), &Ok);
    EXPECT_FALSE(Ok);
    EXPECT_TRUE(Other.isEmpty());
}

TEST(HTMLFormDataTest, ListKeepsOneRecordPerURLWithoutRegardToCase)
{
    THTMLFormDataList L;
    L.AddRecord(Rec(u"http://b.example/"_qs, u"B"_qs, {u"1"_qs}));
    L.AddRecord(Rec(u"http://a.example/"_qs, u"A"_qs, {u"2"_qs}));
    EXPECT_EQ(L.FindOrAdd(u"HTTP://A.example/"_qs), L.GetItem(0));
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
    EXPECT_TRUE(Bytes.startsWith(QByteArray("WFD\x0C\x02", 5)));
    QTemporaryDir Dir;
    const QString File = Dir.filePath(u"Forms.dat"_qs);
    {
        QFile F(File);
        ASSERT_TRUE(F.open(QIODevice::WriteOnly));
        F.write(Bytes);
    }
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
    const QByteArray Now = Saved(R);
    EXPECT_EQ(Now[4], '\x02');
    THTMLFormDataList Again;
    Again.SetKeyProvider(FixedKey());
    Load(Again, Now);
    ASSERT_EQ(Again.Count(), 1);
    EXPECT_EQ(Again.GetItem(0)->URL, u"http://old.example/");
}

TEST(HTMLFormDataTest, DamagedFilesStopQuietly)
{
    THTMLFormDataList L;
    L.SetKeyProvider(FixedKey());
    L.AddRecord(Rec(u"http://1/"_qs, u"1"_qs, {u"x"_qs}));
    L.AddRecord(Rec(u"http://2/"_qs, u"2"_qs, {u"y"_qs}));
    QByteArray Bytes = Saved(L);
    // Count 3 with two records present.
    Bytes[5] = 3;
    THTMLFormDataList R;
    R.SetKeyProvider(FixedKey());
    Load(R, Bytes);
    EXPECT_EQ(R.Count(), 2);

    struct Case { const char* Name; QByteArray Bytes; int Count; bool Failed; };
    QByteArray HugeLength = QByteArray("WFD\x0C\x02", 5) + QByteArray("\x01\x00\x00\x00", 4) + QByteArray("\xFF\xFF\xFF\x7F", 4);
    const Case Cases[] = {
        {"wrong magic", QByteArray("XYZ\x0C\x02\x00\x00\x00\x00", 9), 0, true},
        {"unknown version", QByteArray("WFD\x0C\x07\x00\x00\x00\x00", 9), 0, true},
        {"empty file", QByteArray(), 0, false},
        {"length beyond the end", HugeLength, 0, false},
        {"truncated second record", Saved(L).left(Saved(L).size() - 3), 1, false},
    };
    for (const Case& K : Cases) {
        THTMLFormDataList D;
        D.SetKeyProvider(FixedKey());
        Load(D, K.Bytes);
        EXPECT_EQ(D.Count(), K.Count) << K.Name;
        EXPECT_EQ(D.LoadFailed(), K.Failed) << K.Name;
    }
}

TEST(HTMLFormDataTest, SaveWithoutKeyWritesNothing)
{
    THTMLFormDataList L;
    L.AddRecord(Rec(u"http://1/"_qs, u"1"_qs, {u"x"_qs}));
    TMemoryStream S;
    EXPECT_THROW(L.SaveToStream(&S), Exception);
    EXPECT_EQ(S.Size(), 0);
}

TEST(HTMLFormDataTest, KeyFileIsMadeOnceWithMode0600)
{
    QTemporaryDir Dir;
    TFileFormDataKey P(Dir.path() + u"/data/"_qs);
    EXPECT_TRUE(P.Key(false).isEmpty());
    const QByteArray K = P.Key(true);
    ASSERT_EQ(K.size(), 32);
    struct stat St{};
    ASSERT_EQ(::stat(QFile::encodeName(P.FileName()).constData(), &St), 0);
    EXPECT_EQ(St.st_mode & 0777, 0600u);
    EXPECT_EQ(TFileFormDataKey(Dir.path() + u"/data"_qs).Key(false), K);
    EXPECT_EQ(P.Key(true), K);

    // With no session bus the default provider uses the same key file.
    const QByteArray Bus = qgetenv("DBUS_SESSION_BUS_ADDRESS");
    qunsetenv("DBUS_SESSION_BUS_ADDRESS");
    EXPECT_EQ(TDefaultFormDataKey(Dir.path() + u"/data/"_qs).Key(true), K);
    if (!Bus.isEmpty())
        qputenv("DBUS_SESSION_BUS_ADDRESS", Bus);
}
