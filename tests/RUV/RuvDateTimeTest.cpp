/*
 * Checks how date texts are parsed and written, how local time relates to UTC, and how TDateTime
 * values are encoded and decoded. A TDateTime counts days from 1899-12-30, with the time of day as
 * its fraction. Tests that depend on the zone install a fixed zone and a fixed current time in a
 * source shared by the whole program, and a scope object puts the previous source back. The tests
 * of the system clock change the TZ variable instead and restore it. Many results are turned into
 * text at millisecond precision before they are compared, which keeps the rounding of doubles out
 * of the comparison.
 */
#include "RUV/RuvDateTime.h"

#include <QScopeGuard>
#include <QThread>
#include <gtest/gtest.h>

// Readable QString values in failure messages.
static void PrintTo(const QString& S, std::ostream* Os)
{
    *Os << '"' << S.toStdString() << '"';
}

namespace {

// A fixed zone and a fixed "now", so results do not depend on the machine or the season.
class FixedZone : public TimeZoneSource {
public:
    FixedZone(QTimeZone Zone, QDateTime NowUtc) : FZone(std::move(Zone)), FNow(std::move(NowUtc)) {}
    QTimeZone Zone() const override { return FZone; }
    QDateTime CurrentUtc() const override { return FNow; }

private:
    QTimeZone FZone;
    QDateTime FNow;
};

// One moment on each side of New York's clock change, UTC-4 in July and UTC-5 in January. The year
// 2026 also stands in where a parsed text has none.
const QDateTime Summer(QDate(2026, 7, 1), QTime(12, 0), Qt::UTC);
const QDateTime Winter(QDate(2026, 1, 15), QTime(12, 0), Qt::UTC);

// Installs a zone for the life of the object.
class ZoneScope {
public:
    ZoneScope(const QByteArray& Id, const QDateTime& Now = Summer)
        : ZoneScope(QTimeZone(Id), Now) {}
    // SetTimeZoneSource returns the source it replaces, which is kept for the destructor to put
    // back. Nested scopes must therefore end in the reverse order of their creation.
    ZoneScope(const QTimeZone& Zone, const QDateTime& Now = Summer)
        : FOld(SetTimeZoneSource(std::make_unique<FixedZone>(Zone, Now))) {}
    ~ZoneScope() { SetTimeZoneSource(std::move(FOld)); }

private:
    std::unique_ptr<TimeZoneSource> FOld;
};

// Adding the time is right only for dates from 1899-12-30 on. Below zero the fraction counts by
// its absolute value, so the sum would mean another time.
TDateTime DT(int Y, int Mo, int D, int H = 0, int Mi = 0, int S = 0, int MS = 0)
{
    return EncodeDate(Y, Mo, D) + EncodeTime(H, Mi, S, MS);
}

QString Show(TDateTime V)
{
    int Y, Mo, D, H, Mi, S, MS;
    DecodeDate(V, Y, Mo, D);
    DecodeTime(V, H, Mi, S, MS);
    return QStringLiteral("%1-%2-%3 %4:%5:%6.%7")
        .arg(Y, 4, 10, QChar(u'0')).arg(Mo, 2, 10, QChar(u'0')).arg(D, 2, 10, QChar(u'0'))
        .arg(H, 2, 10, QChar(u'0')).arg(Mi, 2, 10, QChar(u'0')).arg(S, 2, 10, QChar(u'0'))
        .arg(MS, 3, 10, QChar(u'0'));
}

}  // namespace

// Short years are completed: 04, 30 and 69 become 20xx, 70 and 99 become 19xx, and 104 is added to
// 1900, giving 2004. A blank text is no error and gives day 0.
TEST(DateTimeTest, ParseEveryFormInTokyoAndNewYork)
{
    struct Case {
        const char* Text;
        const char* Tokyo;    // local result at UTC+9
        const char* NewYork;  // local result at UTC-4 (daylight time in force now)
    };
    // A nonzero zone is converted to local time: 07:08 at -05:00 is 12:08 UTC, so 21:08 in Tokyo
    // and 08:08 in New York. Texts with Z, GMT, +0000, an unknown zone name or no zone keep their
    // clock time. The local offset is the one in force now, not on the parsed date: 15:04 EST in
    // January is 20:04 UTC and becomes 16:04, not 15:04, in New York.
    const Case Cases[] = {
        // ISO 8601
        {"2004-05-06", "2004-05-06 00:00:00.000", "2004-05-06 00:00:00.000"},
        {"2004", "2004-01-01 00:00:00.000", "2004-01-01 00:00:00.000"},
        {"2004-05-06T07:08:09", "2004-05-06 07:08:09.000", "2004-05-06 07:08:09.000"},
        {"2004-05-06 07:08:09", "2004-05-06 07:08:09.000", "2004-05-06 07:08:09.000"},
        {"2004-05-06T07:08:09.123+09:00", "2004-05-06 07:08:09.123", "2004-05-05 18:08:09.123"},
        {"2004-05-06T07:08:09.5", "2004-05-06 07:08:09.500", "2004-05-06 07:08:09.500"},
        {"2004-05-06T07:08-05:00", "2004-05-06 21:08:00.000", "2004-05-06 08:08:00.000"},
        {"2004-05-06T07:08:09Z", "2004-05-06 07:08:09.000", "2004-05-06 07:08:09.000"},
        {"2004-05-06T07:08Z", "2004-05-06 07:08:00.000", "2004-05-06 07:08:00.000"},
        // RFC 822
        {"Thu, 06 May 2004 07:08:09 +0900", "2004-05-06 07:08:09.000", "2004-05-05 18:08:09.000"},
        {"Thu, 06 May 2004 07:08:09 JST", "2004-05-06 07:08:09.000", "2004-05-05 18:08:09.000"},
        {"6 May 2004 07:08:09 +0530", "2004-05-06 10:38:09.000", "2004-05-05 21:38:09.000"},
        {"Thu, 06 May 2004 07:08:09 GMT", "2004-05-06 07:08:09.000", "2004-05-06 07:08:09.000"},
        {"Thu, 06 May 2004 07:08:09 +0000", "2004-05-06 07:08:09.000", "2004-05-06 07:08:09.000"},
        {"Thu, 06 May 2004 07:08:09 XYZ", "2004-05-06 07:08:09.000", "2004-05-06 07:08:09.000"},
        {"06 May 04 07:08:09 -0500", "2004-05-06 21:08:09.000", "2004-05-06 08:08:09.000"},
        {"Thu, 06 May 99 07:08:09 GMT", "1999-05-06 07:08:09.000", "1999-05-06 07:08:09.000"},
        {"Thu, 06 May 69 07:08:09 GMT", "2069-05-06 07:08:09.000", "2069-05-06 07:08:09.000"},
        {"Thu, 06 May 70 07:08:09 GMT", "1970-05-06 07:08:09.000", "1970-05-06 07:08:09.000"},
        {"Thu, 06 May 104 07:08:09 GMT", "2004-05-06 07:08:09.000", "2004-05-06 07:08:09.000"},
        {"Wed, 01-Jan-30 00:00:00 GMT", "2030-01-01 00:00:00.000", "2030-01-01 00:00:00.000"},
        {"Thu, 06 May 2004", "2004-05-06 00:00:00.000", "2004-05-06 00:00:00.000"},
        {"Sunday, 06-September-2037 07:08:09 EST", "2037-09-06 21:08:09.000", "2037-09-06 08:08:09.000"},
        // month first (asctime)
        {"Thu May 06 07:08:09 2004", "2004-05-06 07:08:09.000", "2004-05-06 07:08:09.000"},
        {"Thu May 06 07:08:09 JST 2004", "2004-05-06 07:08:09.000", "2004-05-05 18:08:09.000"},
        {"Fri Jan  2 15:04:05 EST 2004", "2004-01-03 05:04:05.000", "2004-01-02 16:04:05.000"},
        {"Fri Jan  2 15:04:05 JST", "2026-01-02 15:04:05.000", "2026-01-02 02:04:05.000"},  // this year
        {"  ", "1899-12-30 00:00:00.000", "1899-12-30 00:00:00.000"},
    };
    for (const char* Zone : {"Asia/Tokyo", "America/New_York"}) {
        ZoneScope Scope(Zone);
        // Wrapped in a QByteArray to compare the characters; two plain char pointers would be
        // compared by address.
        const bool Tokyo = QByteArray(Zone) == "Asia/Tokyo";
        for (const Case& C : Cases) {
            const QString Text = QString::fromLatin1(C.Text);
            EXPECT_EQ(Show(ParseDate(Text)), QString::fromLatin1(Tokyo ? C.Tokyo : C.NewYork))
                << Zone << ": " << C.Text;
        }
    }
}

// A numeric zone is a signed decimal hhmm; anything else after the time is no zone and leaves
// the time as written (as an unknown zone name does).
TEST(DateTimeTest, NumericZoneIsSignedDecimalOnly)
{
    ZoneScope Scope("Asia/Tokyo");
    // Tokyo is 9 hours ahead, so an accepted zone moves the time and a rejected one shows as
    // 07:08:09 unchanged. With -0030 the time is 07:38:09 UTC and thus 16:38:09 local; the minus
    // must count although the hours are 00.
    const std::pair<const char*, const char*> Cases[] = {
        {"Thu, 06 May 2004 07:08:09 0x10", "2004-05-06 07:08:09.000"},
        {"Thu, 06 May 2004 07:08:09 +0x10", "2004-05-06 07:08:09.000"},
        {"Thu, 06 May 2004 07:08:09 -x10", "2004-05-06 07:08:09.000"},
        {"Thu, 06 May 2004 07:08:09 09x0", "2004-05-06 07:08:09.000"},
        {"Thu, 06 May 2004 07:08:09 +09000", "2004-05-06 07:08:09.000"},
        {"Thu, 06 May 2004 07:08:09 +", "2004-05-06 07:08:09.000"},
        {"Thu, 06 May 2004 07:08:09 +-0100", "2004-05-06 07:08:09.000"},
        // The forms that are numbers: with or without "+", with a colon, negative.
        {"Thu, 06 May 2004 07:08:09 0800", "2004-05-06 08:08:09.000"},
        {"Thu, 06 May 2004 07:08:09 +08:00", "2004-05-06 08:08:09.000"},
        {"Thu, 06 May 2004 07:08:09 -0030", "2004-05-06 16:38:09.000"},
        {"Thu, 06 May 2004 07:08:09 +0010", "2004-05-06 15:58:09.000"},
    };
    for (const auto& [Text, Want] : Cases)
        EXPECT_EQ(Show(ParseDate(QString::fromLatin1(Text))), QString::fromLatin1(Want)) << Text;
}

TEST(DateTimeTest, ParseErrors)
{
    ZoneScope Scope("Asia/Tokyo");
    struct Case {
        const char* Text;
        const char* Message;  // null: an EConvertError is enough
    };
    // A layout that fits no known form raises an error quoting the whole text. A known form with
    // an impossible value, such as February 30 or hour 25, raises EConvertError.
    const Case Cases[] = {
        {"May 06 07:08:09 2004", "ParseDate: Unknown format May 06 07:08:09 2004"},
        {"Foo 06 2004", "ParseDate: Unknown format Foo 06 2004"},
        {"Thu Xyz 06 07:08:09 2004", "ParseDate: Unknown format Thu Xyz 06 07:08:09 2004"},
        {"500", "ParseDate: Unknown format 500"},
        {",", "ParseDate: Unknown format ,"},
        {"2004-05-06T07:-", "ParseDate: Unknown format 2004-05-06T07:-"},
        {"6 May 2004 07:xx:09", nullptr},
        {"2004-02-30", nullptr},
        {"2004-05-06T25:00:00", nullptr},
    };
    for (const Case& C : Cases) {
        const QString Text = QString::fromLatin1(C.Text);
        try {
            ParseDate(Text);
            ADD_FAILURE() << "no exception for " << C.Text;
        } catch (const EConvertError& E) {
            // A row with an expected message must not end here, so a layout error raised as
            // EConvertError fails the test.
            EXPECT_EQ(C.Message, nullptr) << C.Text << ": " << E.what();
        } catch (const Exception& E) {
            ASSERT_NE(C.Message, nullptr) << C.Text << ": " << E.what();
            EXPECT_EQ(E.Message(), QString::fromLatin1(C.Message));
        }
    }
}

TEST(DateTimeTest, NameTables)
{
    TParamNames& Names = DateTimeNames();
    int32_t V = 0;
    struct Month {
        const char* Name;
        int32_t Value;  // 0: not found
    };
    // Case is ignored, and the short and full names as well as "SEPT" are found, but a mere
    // beginning such as "De" is not.
    for (const Month& M : {Month{"Jan", 1}, Month{"september", 9}, Month{"SEPT", 9}, Month{"Dec", 12},
                           Month{"De", 0}, Month{"", 0}, Month{"Foo", 0}}) {
        // Cleared so that the value of the previous month cannot pass for a result; a failed
        // search must leave 0.
        V = 0;
        EXPECT_EQ(FindMonth(QString::fromLatin1(M.Name), V), M.Value != 0) << M.Name;
        EXPECT_EQ(V, M.Value) << M.Name;
    }
    // Adding or removing a zone name changes this count, so the number has to follow the table.
    EXPECT_EQ(Names.GetCategory(QStringLiteral("TimeZone"))->Count(), 84);
    // Values are hours and minutes written as one decimal number, with the sign of UTC minus local
    // time. IST at +05:30 is -530, which means 5 hours 30 minutes and not 530 minutes.
    for (auto [Zone, Value] : {std::pair{"JST", -900}, {"est", 500}, {"IST", -530}, {"NDT", 230}, {"Z", 0}}) {
        ASSERT_TRUE(Names.Find(QStringLiteral("TimeZone"), QString::fromLatin1(Zone), V)) << Zone;
        EXPECT_EQ(V, Value) << Zone;
    }
}

TEST(DateTimeTest, LocalZoneAndIsoTexts)
{
    const TDateTime V = DT(2004, 5, 6, 7, 8, 9);
    struct Case {
        QTimeZone Zone;
        QDateTime Now;
        // Minutes from local time to UTC, so zones east of Greenwich are negative.
        int32_t Bias;
        const char* Text;
    };
    // The plain offsets are given to QTimeZone in seconds. A zone with daylight rules in force is
    // written by its abbreviation, the others as signed hhmm; -0030 checks that the sign survives
    // when the hour is 0.
    const Case Cases[] = {
        {QTimeZone("Asia/Tokyo"), Summer, -540, "+0900"},  // daylight time once, no rules now
        {QTimeZone("Asia/Kolkata"), Summer, -330, "+0530"},
        {QTimeZone("UTC"), Summer, 0, "+0000"},
        {QTimeZone(-5 * 3600), Summer, 300, "-0500"},
        {QTimeZone(-30 * 60), Summer, 30, "-0030"},
        {QTimeZone("America/New_York"), Summer, 240, "EDT"},
        {QTimeZone("America/New_York"), Winter, 300, "EST"},
    };
    for (const Case& C : Cases) {
        ZoneScope Scope(C.Zone, C.Now);
        EXPECT_EQ(LocalTimeBias(), C.Bias) << C.Text;
        EXPECT_EQ(LocalTimeZoneText(), QString::fromLatin1(C.Text));
        EXPECT_EQ(DateTimeToISOText(idkISO8601, V), QStringLiteral("2004-05-06T07:08:09") + QString::fromLatin1(C.Text));
        // The test of a text against that form, zones of every length among them.
        EXPECT_TRUE(IsISOTextOf(QStringLiteral("2004-05-06T07:08:09") + QString::fromLatin1(C.Text), idkISO8601, V));
        // "Z" does not match even in the UTC row, whose own suffix is "+0000".
        EXPECT_FALSE(IsISOTextOf(QStringLiteral("2004-05-06T07:08:09Z"), idkISO8601, V));
        EXPECT_FALSE(IsISOTextOf(QStringLiteral("2004-05-06T07:08:10") + QString::fromLatin1(C.Text), idkISO8601, V));
        // The bias is in minutes and a day has 1440, so Tokyo's -540 adds 0.375 of a day.
        EXPECT_DOUBLE_EQ(UTCToLocalTime(V), V - C.Bias / 1440.0);
    }
    // These forms carry no zone, so it does not matter that the fixed zones are gone by now.
    EXPECT_EQ(DateTimeToISOText(idkDate, V), QStringLiteral("2004-05-06"));
    EXPECT_EQ(DateTimeToISOText(idkDateMinutes, V), QStringLiteral("2004-05-06 07:08"));
    EXPECT_EQ(DateTimeToISOText(idkDateSeconds, V), QStringLiteral("2004-05-06 07:08:09"));
    EXPECT_TRUE(IsISOTextOf(QStringLiteral("2004-05-06 07:08"), idkDateMinutes, V));
    EXPECT_FALSE(IsISOTextOf(QStringLiteral("2004-05-06 07:08:09"), idkDateMinutes, V));
    // A kind outside the known ones gives an empty text, not an exception.
    EXPECT_EQ(DateTimeToISOText(4, V), QString());
    EXPECT_EQ(DateTimeToISOText(-1, V), QString());
    // The added 1e-9 days are about 0.09 ms, too little to reach the next millisecond. The 999 ms
    // are cut off, not rounded up to second 10.
    EXPECT_EQ(DateTimeToISOText(idkDateSeconds, DT(2004, 5, 6, 7, 8, 9, 999) + 1e-9),
              QStringLiteral("2004-05-06 07:08:09"));
}

TEST(DateTimeTest, SystemZoneFollowsTZ)
{
    // A null array means that TZ was not set, which differs from an empty value, so that state is
    // restored by unsetting it.
    const QByteArray Old = qgetenv("TZ");
    qputenv("TZ", "Asia/Tokyo");
    const int32_t Bias = LocalTimeBias();
    if (Old.isNull())
        qunsetenv("TZ");
    else
        qputenv("TZ", Old);
    EXPECT_EQ(Bias, -540);
}

// Now() on the system clock is the local time of the moment; a change of the system's zone
// shows from the next second on at the latest.
TEST(DateTimeTest, NowOnTheSystemClockIsLocalTimeAndFollowsTZ)
{
    const QByteArray Old = qgetenv("TZ");
    // A guard restores TZ on every way out of the test, an exception included.
    const auto Restore = qScopeGuard([&] {
        if (Old.isNull())
            qunsetenv("TZ");
        else
            qputenv("TZ", Old);
    });
    const auto Local = [](const QDateTime& T) {
        return DT(T.date().year(), T.date().month(), T.date().day(), T.time().hour(), T.time().minute(),
                  T.time().second(), T.time().msec());
    };
    // Tokyo comes twice, so a return to a zone used before is covered too.
    for (const char* Zone : {"UTC", "Asia/Tokyo", "America/New_York", "Asia/Tokyo"}) {
        // Called under the old zone first, so anything Now() keeps from an earlier call dates from
        // before the change.
        Now();
        qputenv("TZ", Zone);
        const qint64 Second = QDateTime::currentMSecsSinceEpoch() / 1000;
        // The old zone may still show until the second is over, so wait for the next one to begin.
        while (QDateTime::currentMSecsSinceEpoch() / 1000 == Second)
            QThread::msleep(5);
        for (int I = 0; I < 3; ++I) {
            const QDateTime Before = QDateTime::currentDateTime();
            const TDateTime N = Now();
            const QDateTime After = QDateTime::currentDateTime();
            // The two clock readings enclose the call. Equality is allowed because all three may
            // fall within the same millisecond.
            EXPECT_LE(Local(Before), N) << Zone << " " << Show(N).toStdString();
            EXPECT_GE(Local(After), N) << Zone << " " << Show(N).toStdString();
        }
    }
}

TEST(DateTimeTest, EncodeDecodeAndFileTime)
{
    EXPECT_EQ(EncodeDate(1899, 12, 30), 0);
    // 2 days to January 1, then 31 and 28: 1900 had no February 29.
    EXPECT_EQ(EncodeDate(1900, 3, 1), 61);
    EXPECT_EQ(EncodeDate(1, 1, 1), -693593);
    EXPECT_EQ(EncodeDate(9999, 12, 31), 2958465);
    EXPECT_THROW(EncodeDate(2003, 2, 29), EConvertError);
    EXPECT_THROW(EncodeDate(0, 1, 1), EConvertError);
    EXPECT_THROW(EncodeTime(24, 0, 0, 0), EConvertError);
    EXPECT_NO_THROW(EncodeDate(2000, 2, 29));

    // Decoding rounds to milliseconds, and the time of a negative value is its absolute fraction.
    EXPECT_EQ(Show(DT(2004, 5, 6, 7, 8, 59, 999) + 0.6 / 86400000), QStringLiteral("2004-05-06 07:09:00.000"));
    // 59.999 s plus 0.6 ms rounds to a full minute, so the second is 0 and never 60.
    EXPECT_EQ(SecondOfTime(DT(2004, 5, 6, 7, 8, 59, 999) + 0.6 / 86400000), 0);
    EXPECT_EQ(SecondOfTime(DT(2004, 5, 6, 7, 8, 42, 400)), 42);
    // Day -1 with the fraction 0.25 is 06:00 on December 29. Rounding down to day -2 would give
    // 18:00 on December 28 instead.
    EXPECT_EQ(Show(-1.25), QStringLiteral("1899-12-29 06:00:00.000"));

    // File times count 100 ns ticks from 1601-01-01, which lies 109205 days before day 0.
    EXPECT_EQ(FileTimeToDateTime(0), -109205);
    EXPECT_EQ(Show(FileTimeToDateTime(0)), QStringLiteral("1601-01-01 00:00:00.000"));
    const TDateTime V = DT(2004, 5, 6, 7, 8, 9);
    // The whole days in this tick count are 147318; less 109205 that is 38113, the day number of
    // 2004-05-06.
    EXPECT_EQ(DateTimeToFileTime(V), int64_t(127283008890000000));
    EXPECT_EQ(Show(FileTimeToDateTime(127283008890000000)), QStringLiteral("2004-05-06 07:08:09.000"));
    EXPECT_EQ(DateTimeToFileTime(FileTimeToDateTime(0)), 0);
    // Ticks below a millisecond survive the round trip, up to the precision of a double.
    const int64_t Fine = 127283008891234567;
    // Near day 38113 neighbouring doubles are about 6 ticks apart, so an exact match cannot be
    // asked for; 64 ticks are 6.4 microseconds.
    EXPECT_NEAR(double(DateTimeToFileTime(FileTimeToDateTime(Fine)) - Fine), 0, 64);

    struct Year {
        TDateTime Value;
        int Year, Month, Day;
    };
    // DecodeDateEx also takes days past the four-digit years: the day after 9999-12-31 is in year
    // 10000. YearOf has to agree with it on each row.
    for (const Year& Y : {Year{-693593, 1, 1, 1}, Year{2958465, 9999, 12, 31}, Year{2958466, 10000, 1, 1},
                          Year{2958466 + 400, 10001, 2, 5}, Year{-693594, -1, 12, 30}, Year{V, 2004, 5, 6}}) {
        int Yr, Mo, D;
        DecodeDateEx(Y.Value, Yr, Mo, D);
        EXPECT_EQ(std::tuple(Yr, Mo, D), std::tuple(Y.Year, Y.Month, Y.Day)) << Y.Value;
        EXPECT_EQ(YearOf(Y.Value), Y.Year);
    }
}

TEST(DateTimeTest, ClassifyTimeSpan)
{
    // Spans are in days, like the difference of two TDateTime values.
    const double Sec = 1.0 / 86400, Min = 1.0 / 1440, Hour = 1.0 / 24;
    struct Case {
        double Span;
        int Class;
    };
    // A negative span and half a second share -1. The rows sample points within the classes and so
    // only bracket the limits: class 1 gives way to 2 somewhere between 29.5 and 45 minutes, and 6
    // to 7 between 29.5 and 45 days.
    for (const Case& C : {Case{-1, -1}, Case{0.5 * Sec, -1}, Case{30 * Sec, 0}, Case{10 * Min, 1},
                          Case{29.5 * Min, 1}, Case{45 * Min, 2}, Case{3 * Hour, 3}, Case{23 * Hour, 3},
                          Case{1.5, 4}, Case{2.5, 5}, Case{10, 6}, Case{29.5, 6}, Case{45, 7}})
        EXPECT_EQ(ClassifyTimeSpan(C.Span), C.Class) << C.Span;
}
