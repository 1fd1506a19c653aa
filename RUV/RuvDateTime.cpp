#include "RUV/RuvDateTime.h"
#include "RUV/RuvStrings.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <typeinfo>

namespace {

constexpr int64_t MSecsPerDay = 86400000;
constexpr int64_t FileTimeTicksPerDay = 864000000000;
constexpr int FileTimeEpochDays = 109205;  // 1601-01-01 .. 1899-12-30
constexpr int DaysTo18991230 = 693594;    // days from 0001-01-01 (day 1) to 1899-12-30

std::unique_ptr<TimeZoneSource>& SourceSlot()
{
    static std::unique_ptr<TimeZoneSource> Slot = std::make_unique<TimeZoneSource>();
    return Slot;
}

// The system's own zone facts (the local time now, the zone's text) ask the system again each
// time (a look at /etc/localtime), which costs more than a page visit's record or a date
// written to a file; an offset holds for a whole second at least (zones change theirs on the
// second), so what was found for this second serves every later call within it, and a new
// zone is seen a second later at most.
bool IsSystemSource(const TimeZoneSource& S)
{
    return typeid(S) == typeid(TimeZoneSource);
}

int64_t SecondOf(int64_t Ms)
{
    return Ms >= 0 ? Ms / 1000 : (Ms - 999) / 1000;
}

// Milliseconds since 1970-01-01 of the local clock now.
int64_t SystemLocalMSecs()
{
    thread_local int64_t KnownSecond = std::numeric_limits<int64_t>::min();
    thread_local int KnownOffset = 0;
    const int64_t Ms = QDateTime::currentMSecsSinceEpoch();
    if (const int64_t Second = SecondOf(Ms); Second != KnownSecond) {
        KnownOffset = QDateTime::fromMSecsSinceEpoch(Ms, Qt::LocalTime).offsetFromUtc();
        KnownSecond = Second;
    }
    return Ms + int64_t(KnownOffset) * 1000;
}

// The offset from UTC in seconds in force now.
int CurrentOffset()
{
    const TimeZoneSource& S = CurrentTimeZoneSource();
    return S.Zone().offsetFromUtc(S.CurrentUtc());
}

// True when the zone switches between standard and daylight time (any transition ahead, or
// daylight time in force now). A zone that once had daylight time but keeps none now has no
// rules.
bool HasDaylightRules(const QTimeZone& Zone, const QDateTime& NowUtc)
{
    if (!Zone.hasDaylightTime())
        return false;
    if (Zone.isDaylightTime(NowUtc))
        return true;
    return Zone.hasTransitions() && Zone.nextTransition(NowUtc).atUtc.isValid();
}

const QString SDateEncodeError = QStringLiteral("Invalid argument to date encode");
const QString STimeEncodeError = QStringLiteral("Invalid argument to time encode");

// Days of a Gregorian date counted from 0001-01-01 as day 1.
int64_t DayNumber(int Year, int Month, int Day)
{
    static const int Before[12] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};
    const int64_t Y = Year - 1;
    int64_t N = Y * 365 + Y / 4 - Y / 100 + Y / 400 + Before[Month - 1] + Day;
    if (Month > 2 && IsLeapYear(Year))
        ++N;
    return N;
}

// Day number (1 = 0001-01-01) to a Gregorian date.
void DayNumberToDate(int64_t N, int& Year, int& Month, int& Day)
{
    int64_t D = N - 1;
    const int64_t Y400 = D / 146097;
    D %= 146097;
    int64_t Y100 = D / 36524;
    if (Y100 == 4)
        Y100 = 3;
    D -= Y100 * 36524;
    const int64_t Y4 = D / 1461;
    D %= 1461;
    int64_t Y1 = D / 365;
    if (Y1 == 4)
        Y1 = 3;
    D -= Y1 * 365;
    Year = int(Y400 * 400 + Y100 * 100 + Y4 * 4 + Y1 + 1);
    Month = 1;
    while (D >= DaysInMonth(Year, Month)) {
        D -= DaysInMonth(Year, Month);
        ++Month;
    }
    Day = int(D + 1);
}

// Milliseconds of Value, split into whole days (toward zero) and the time of day.
void SplitValue(TDateTime Value, int64_t& Days, int64_t& MSecOfDay)
{
    const int64_t MS = std::llround(Value * double(MSecsPerDay));
    Days = MS / MSecsPerDay;
    MSecOfDay = std::llabs(MS) % MSecsPerDay;
}

inline bool IsDigit(QChar C)
{
    return C >= u'0' && C <= u'9';
}

// A numeric zone: a sign ("+" may be left out) and the decimal digits hhmm, colons removed
// ("+09:00"). Nothing else is a number here: no hexadecimal, no blanks.
bool ZoneOffset(QString Z, int32_t& Value)
{
    Z.remove(u':');
    const bool Negative = Z.startsWith(u'-');
    if (Negative || Z.startsWith(u'+'))
        Z.remove(0, 1);
    if (Z.isEmpty() || Z.size() > 4)
        return false;
    int32_t V = 0;
    for (QChar C : Z) {
        if (!IsDigit(C))
            return false;
        V = V * 10 + (C.unicode() - u'0');
    }
    Value = Negative ? -V : V;
    return true;
}

[[noreturn]] void UnknownFormat(const QString& Text)
{
    throw Exception(QStringLiteral("ParseDate: Unknown format ") + Text);
}

// The tokenizer state with the character that ended the last token.
struct TDateTokens {
    explicit TDateTokens(const QString& Text) : Original(Text) {}

    const QString& Original;  // the text as given, for the error message
    TStrTokRecW Rec;
    QChar Ender;  // the character just after the last token; null at the end of the text

    QString Next(const TSysCharSet& Delims)
    {
        const int32_t From = Rec.Pos;
        // A rest made only of delimiters is a malformed date, not a tokenizer failure.
        if (From <= Rec.Text.size() &&
            std::all_of(Rec.Text.cbegin() + (std::max(From, 1) - 1), Rec.Text.cend(),
                        [&](QChar C) { return Delims.Contains(C); }))
            UnknownFormat(Original);
        const QString Token = StrTokNext(Delims, Rec);
        Ender = QChar();
        if (!Token.isEmpty()) {
            const qsizetype Start = Rec.Text.indexOf(Token, std::max<qsizetype>(From, 1) - 1);
            const qsizetype End = Start + Token.size();
            if (End < Rec.Text.size())
                Ender = Rec.Text[End];
            FEnd = End;
        }
        return Token;
    }
    // Puts the position back on the character that ended the last token.
    void StepBack() { Rec.Pos = int32_t(FEnd + 1); }
    bool AtEnd() const { return Rec.Pos > Rec.Text.size(); }

private:
    qsizetype FEnd = 0;
};

const TSysCharSet DelimBlank(" ");
const TSysCharSet DelimFirst(" ,-");
const TSysCharSet DelimBlankDash(" -");
const TSysCharSet DelimDash("-");
const TSysCharSet DelimBlankT(" T");
const TSysCharSet DelimColon(":");
const TSysCharSet DelimMinutes("+-:Z");
const TSysCharSet DelimSeconds(" +-Z");

// Milliseconds from a fraction of a second written after the point: ".5" is 500 ms.
int FractionToMSec(const QString& Digits)
{
    QString D = Digits.left(3);
    while (D.size() < 3)
        D += u'0';
    return WideStrToIntDef(D, 0);
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// time zone

std::unique_ptr<TimeZoneSource> SetTimeZoneSource(std::unique_ptr<TimeZoneSource> Source)
{
    std::unique_ptr<TimeZoneSource> Old = std::move(SourceSlot());
    SourceSlot() = Source ? std::move(Source) : std::make_unique<TimeZoneSource>();
    return Old;
}

const TimeZoneSource& CurrentTimeZoneSource()
{
    return *SourceSlot();
}

int32_t LocalTimeBias()
{
    return -CurrentOffset() / 60;
}

namespace {

QString ZoneTextOf(const TimeZoneSource& S)
{
    const QTimeZone Zone = S.Zone();
    const QDateTime NowUtc = S.CurrentUtc();
    if (HasDaylightRules(Zone, NowUtc)) {
        const QString Name = Zone.abbreviation(NowUtc);
        if (!Name.isEmpty())
            return Name;
    }
    const int32_t Bias = LocalTimeBias();
    const int32_t A = std::abs(Bias);
    return (Bias <= 0 ? QStringLiteral("+") : QStringLiteral("-")) +
           QStringLiteral("%1%2").arg(A / 60, 2, 10, QChar(u'0')).arg(A % 60, 2, 10, QChar(u'0'));
}

}  // namespace

QString LocalTimeZoneText()
{
    const TimeZoneSource& S = CurrentTimeZoneSource();
    if (!IsSystemSource(S))
        return ZoneTextOf(S);
    thread_local int64_t KnownSecond = std::numeric_limits<int64_t>::min();
    thread_local QString KnownText;
    if (const int64_t Second = SecondOf(QDateTime::currentMSecsSinceEpoch()); Second != KnownSecond) {
        KnownText = ZoneTextOf(S);
        KnownSecond = Second;
    }
    return KnownText;
}

TDateTime UTCToLocalTime(TDateTime Value)
{
    return Value - LocalTimeBias() / 1440.0;
}

TDateTime Now()
{
    const TimeZoneSource& S = CurrentTimeZoneSource();
    // The system's own source: the system's local clock answers at once, where building the
    // zone's rules for the conversion costs many times the rest on every call (a page visit,
    // a history record), and its milliseconds are the day and the time of day as they stand
    // (day 25569 is 1970-01-01): the same sum as the encoding below makes. A source put in its
    // place is asked for its zone and its time.
    if (IsSystemSource(S)) {
        const int64_t Local = SystemLocalMSecs();
        const int64_t Day = Local >= 0 ? Local / MSecsPerDay : (Local - MSecsPerDay + 1) / MSecsPerDay;
        return double(Day + 25569) + double(Local - Day * MSecsPerDay) / double(MSecsPerDay);
    }
    const QDateTime Local = S.CurrentUtc().toTimeZone(S.Zone());
    const QDate D = Local.date();
    const QTime T = Local.time();
    return EncodeDate(D.year(), D.month(), D.day()) + EncodeTime(T.hour(), T.minute(), T.second(), T.msec());
}

// ---------------------------------------------------------------------------------------------
// encoding and decoding

bool IsLeapYear(int Year)
{
    return Year % 4 == 0 && (Year % 100 != 0 || Year % 400 == 0);
}

int DaysInMonth(int Year, int Month)
{
    static const int Days[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return Month == 2 && IsLeapYear(Year) ? 29 : Days[Month - 1];
}

TDateTime EncodeDate(int Year, int Month, int Day)
{
    if (Year < 1 || Year > 9999 || Month < 1 || Month > 12 || Day < 1 || Day > DaysInMonth(Year, Month))
        throw EConvertError(SDateEncodeError);
    return double(DayNumber(Year, Month, Day) - DaysTo18991230);
}

TDateTime EncodeTime(int Hour, int Minute, int Second, int MSec)
{
    if (Hour < 0 || Hour > 23 || Minute < 0 || Minute > 59 || Second < 0 || Second > 59 || MSec < 0 || MSec > 999)
        throw EConvertError(STimeEncodeError);
    return double(((int64_t(Hour) * 60 + Minute) * 60 + Second) * 1000 + MSec) / double(MSecsPerDay);
}

void DecodeDate(TDateTime Value, int& Year, int& Month, int& Day)
{
    int64_t Days, MSec;
    SplitValue(Value, Days, MSec);
    const int64_t N = Days + DaysTo18991230;
    if (N < 1 || N > DayNumber(9999, 12, 31)) {
        Year = Month = Day = 0;
        return;
    }
    DayNumberToDate(N, Year, Month, Day);
}

void DecodeTime(TDateTime Value, int& Hour, int& Minute, int& Second, int& MSec)
{
    int64_t Days, MS;
    SplitValue(Value, Days, MS);
    MSec = int(MS % 1000);
    MS /= 1000;
    Second = int(MS % 60);
    MS /= 60;
    Minute = int(MS % 60);
    Hour = int(MS / 60);
}

void DecodeDateEx(TDateTime Value, int& Year, int& Month, int& Day)
{
    if (Value >= -693593 && Value < 2958466) {
        DecodeDate(Value, Year, Month, Day);
        return;
    }
    double V = Value;
    Year = int(std::trunc((V + 693593) / 365.2422454));
    if (Year > 0)
        V -= 1.7882454;
    else
        --Year;
    double M = (V + 693593) / 30.436853783333 - 12.0 * Year;
    if (M < 0) {
        M = 11;
        --Year;
    }
    Month = int(std::trunc(M)) + 1;
    Day = int(std::trunc((V + 693593) - 365.2422454 * Year - 30.436853783333 * std::trunc(M))) + 1;
    if (Year > 0)
        ++Year;
}

int YearOf(TDateTime Value)
{
    int Y, M, D;
    DecodeDateEx(Value, Y, M, D);
    return Y;
}

int SecondOfTime(TDateTime Value)
{
    int H, M, S, MS;
    DecodeTime(Value, H, M, S, MS);
    return S;
}

// ---------------------------------------------------------------------------------------------
// texts

TParamNames& DateTimeNames()
{
    static const std::unique_ptr<TParamNames> Names = [] {
        auto P = std::make_unique<TParamNames>();
        static const char* const Months[12] = {"January", "February", "March", "April", "May", "June", "July",
                                               "August", "September", "October", "November", "December"};
        for (int I = 0; I < 12; ++I)
            P->Add(QStringLiteral("Month"), QString::fromLatin1(Months[I]).left(3), I + 1);
        static const struct {
            const char* Name;
            int32_t Value;
        } Zones[] = {
            {"ACDT", -1030}, {"ACST", -930}, {"ADT", 300},    {"AEDT", -1100}, {"AEST", -1000}, {"AHDT", 900},
            {"AHST", 1000},  {"AST", 400},   {"AT", 200},     {"AWDT", -900},  {"AWST", -800},  {"BAT", -300},
            {"BDST", -200},  {"BET", 1100},  {"BST", -100},   {"BT", -300},    {"BZT2", 300},   {"CADT", -1030},
            {"CAST", -930},  {"CAT", 1000},  {"CCT", -800},   {"CDT", 500},    {"CED", -200},   {"CET", -100},
            {"CST", 600},    {"EAST", -1000}, {"EDT", 400},   {"EED", -300},   {"EET", -200},   {"EEST", -300},
            {"EST", 500},    {"FST", -200},  {"FWT", -100},   {"GMT", 0},      {"GST", -1000},  {"HDT", 900},
            {"HST", 1000},   {"IDLE", -1200}, {"IDLW", 1200}, {"IST", -530},   {"IT", -330},    {"JST", -900},
            {"JT", -700},    {"KST", -900},  {"MDT", 600},    {"MED", -200},   {"MET", -100},   {"MEST", -200},
            {"MEWT", -100},  {"MST", 700},   {"MT", -800},    {"NDT", 230},    {"NFT", 330},    {"NT", 1100},
            {"NST", -630},   {"NZ", -1100},  {"NZST", -1200}, {"NZDT", -1300}, {"NZT", -1200},  {"PDT", 700},
            {"PST", 800},    {"ROK", -900},  {"SAD", -1000},  {"SAST", -900},  {"SAT", -900},   {"SDT", -1000},
            {"SST", -200},   {"SWT", -100},  {"USZ3", -400},  {"USZ4", -500},  {"USZ5", -600},  {"USZ6", -700},
            {"UT", 0},       {"UTC", 0},     {"UZ10", -1100}, {"WAT", 100},    {"WET", 0},      {"WST", -800},
            {"YDT", 800},    {"YST", 900},   {"ZP4", -400},   {"ZP5", -500},   {"ZP6", -600},   {"Z", 0},
        };
        for (const auto& Z : Zones)
            P->Add(QStringLiteral("TimeZone"), QString::fromLatin1(Z.Name), Z.Value);
        return P;
    }();
    return *Names;
}

bool FindMonth(const QString& Name, int32_t& Month)
{
    if (Name.size() < 3)
        return false;
    return DateTimeNames().Find(QStringLiteral("Month"), Name.left(3), Month);
}

namespace {

// The digits of Text from From on, Count of them; -1 when one of them is no digit.
int QuickDigits(const QString& Text, qsizetype From, int Count)
{
    int V = 0;
    for (qsizetype I = From; I < From + Count; ++I) {
        const char16_t C = Text[I].unicode();
        if (C < u'0' || C > u'9')
            return -1;
        V = V * 10 + (C - u'0');
    }
    return V;
}

// The form nearly every file writes, "yyyy-MM-ddThh:nn:ss" with a fraction of a second, "Z" or a
// numeric zone ("+09:00", "-0500") after it, read at once to what the general reader makes of
// it. Answers false for any other text, which the general reader then takes.
bool ParseCommonISODate(const QString& Text, TDateTime& Result)
{
    const qsizetype Size = Text.size();
    if (Size < 19 || Text[4] != u'-' || Text[7] != u'-' || Text[10] != u'T' || Text[13] != u':' || Text[16] != u':')
        return false;
    const int Year = QuickDigits(Text, 0, 4), Month = QuickDigits(Text, 5, 2), Day = QuickDigits(Text, 8, 2);
    const int Hour = QuickDigits(Text, 11, 2), Minute = QuickDigits(Text, 14, 2), Second = QuickDigits(Text, 17, 2);
    if (Year < 1899 || Month < 0 || Day < 0 || Hour < 0 || Minute < 0 || Second < 0)
        return false;
    qsizetype P = 19;
    int MSec = 0;
    if (P < Size && Text[P] == u'.') {
        const qsizetype First = ++P;
        while (P < Size && Text[P] >= u'0' && Text[P] <= u'9')
            ++P;
        if (P == First)
            return false;
        // Milliseconds from the first three digits, as many as there are padded with zeros.
        for (qsizetype I = First; I < First + 3; ++I)
            MSec = MSec * 10 + (I < P ? Text[I].unicode() - u'0' : 0);
    }
    int32_t Zone = 0;
    if (P < Size && Text[P] == u'Z') {
        ++P;
    } else if (P < Size && (Text[P] == u'+' || Text[P] == u'-')) {
        const bool Negative = Text[P] == u'-';
        const qsizetype Rest = Size - P - 1;
        int H = -1, M = -1;
        if (Rest == 5 && Text[P + 3] == u':') {
            H = QuickDigits(Text, P + 1, 2);
            M = QuickDigits(Text, P + 4, 2);
        } else if (Rest == 4) {
            H = QuickDigits(Text, P + 1, 2);
            M = QuickDigits(Text, P + 3, 2);
        }
        if (H < 0 || M < 0)
            return false;
        Zone = (Negative ? -1 : 1) * (H * 100 + M);
        P = Size;
    }
    if (P != Size)
        return false;
    Result = EncodeDate(Year, Month, Day) + EncodeTime(Hour, Minute, Second, MSec);
    // Zones of value 0 keep the time as written, as in the general reader.
    if (Zone != 0)
        Result = UTCToLocalTime(Result - (Zone / 100) / 24.0 - (Zone % 100) / 1440.0);
    return true;
}

}  // namespace

TDateTime ParseDate(const QString& Text)
{
    TDateTime Quick;
    if (ParseCommonISODate(Text, Quick))
        return Quick;
    return ParseDateByTokens(Text);
}

TDateTime ParseDateByTokens(const QString& Text)
{
    TDateTokens T(Text);
    T.Rec.Text = Text.trimmed();
    T.Rec.Pos = 1;
    // 1. The first token; a day name in front is passed over.
    QString Token = T.Next(DelimFirst);
    if (Token.isEmpty())
        return 0;
    if (!IsDigit(Token[0]))
        Token = T.Next(DelimBlankDash);

    const int32_t N = WideStrToIntDef(Token, 0);
    int Year = 0, Month = 1, Day = 1, Hour = 0, Minute = 0, Second = 0, MSec = 0;
    bool HaveZone = false, NumericZone = false;
    int32_t Zone = 0;

    // An RFC 822 or month-first time: hh:nn:ss, each strictly a number; none at all is 00:00:00.
    auto ReadStrictTime = [&] {
        const QString H = T.Next(DelimColon);
        if (H.isEmpty())
            return;
        Hour = WideStrToInt(H);
        Minute = WideStrToInt(T.Next(DelimColon));
        Second = WideStrToInt(T.Next(DelimBlank));
    };

    if (N >= 1899) {
        // ISO 8601: 2004-05-06, 2004-05-06T07:08:09.123+09:00, 2004-05-06 07:08:09
        Year = N;
        [&] {
            const QString M = T.Next(DelimDash);
            if (M.isEmpty())
                return;
            Month = WideStrToIntDef(M, 1);
            const QString D = T.Next(DelimBlankT);
            if (D.isEmpty())
                return;
            Day = WideStrToIntDef(D, 1);
            while (!T.AtEnd() && !IsDigit(T.Rec.Text[T.Rec.Pos - 1]))
                ++T.Rec.Pos;
            if (T.AtEnd())
                return;  // a date alone is midnight
            Hour = WideStrToIntDef(T.Next(DelimColon), 1);
            Minute = WideStrToIntDef(T.Next(DelimMinutes), 0);
            if (T.Ender == u':') {
                const QString S = T.Next(DelimSeconds);
                const qsizetype Dot = S.indexOf(u'.');
                Second = WideStrToIntDef(Dot < 0 ? S : S.left(Dot), 0);
                MSec = Dot < 0 ? 0 : FractionToMSec(S.mid(Dot + 1));
            }
            if (T.Ender == u'+' || T.Ender == u'-')
                T.StepBack();  // the sign begins the zone
        }();
    } else if (N >= 1 && N <= 31) {
        // RFC 822: 6 May 2004 07:08:09 +0900, Thu, 06 May 04 07:08:09 GMT
        Day = N;
        int32_t M;
        if (!FindMonth(T.Next(DelimBlankDash), M))
            UnknownFormat(Text);
        Month = M;
        Year = WideStrToIntDef(T.Next(DelimBlank), 2020);
        // Two-digit years: 0-69 are 2000-2069, 70-99 are 1970-1999.
        if (Year < 70)
            Year += 2000;
        else if (Year < 999)
            Year += 1900;
        ReadStrictTime();
    } else {
        // Month first after a day name: Thu Jan 02 15:04:05 2004, Thu Jan  2 15:04:05 JST 2004
        int32_t M;
        if (!FindMonth(Token, M))
            UnknownFormat(Text);
        Month = M;
        Day = WideStrToIntDef(T.Next(DelimBlank), 1);
        ReadStrictTime();
        const QString Y = T.Next(DelimBlank);
        Year = WideStrToIntDef(Y, 0);
        if (Year == 0) {
            int32_t V;
            if (DateTimeNames().Find(QStringLiteral("TimeZone"), Y, V)) {
                HaveZone = true;
                Zone = V;
            }
            int CurrentYear, Mo, D;
            DecodeDate(Now(), CurrentYear, Mo, D);
            Year = WideStrToIntDef(T.Next(DelimBlank), CurrentYear);
        }
    }

    TDateTime Result = EncodeDate(Year, Month, Day) + EncodeTime(Hour, Minute, Second, MSec);

    if (N > 0) {
        QString Z = T.Next(DelimBlank);
        if (!Z.isEmpty()) {
            if (Z[0] == u'+' || Z[0] == u'-' || IsDigit(Z[0])) {
                int32_t V;
                if (ZoneOffset(Z, V)) {
                    HaveZone = true;
                    NumericZone = true;
                    Zone = V;
                }
            } else if (Z[0].isLetter()) {
                int32_t V;
                if (DateTimeNames().Find(QStringLiteral("TimeZone"), Z, V)) {
                    HaveZone = true;
                    Zone = V;
                }
            }
        }
    }

    // Zones of value 0 (GMT, UTC, Z, +0000) keep the time as written.
    if (HaveZone && Zone != 0) {
        const TDateTime Utc = NumericZone ? Result - (Zone / 100) / 24.0 - (Zone % 100) / 1440.0
                                          : Result + (Zone / 100) / 24.0 + (Zone % 100) / 1440.0;
        Result = UTCToLocalTime(Utc);
    }
    return Result;
}

QString DateTimeToISOText(int Kind, TDateTime Value)
{
    if (Kind < idkDate || Kind > idkISO8601)
        return QString();
    int Y, Mo, D, H, Mi, S, MS;
    DecodeDate(Value, Y, Mo, D);
    DecodeTime(Value, H, Mi, S, MS);
    // Every part is a number of its fixed width here (the year 0-9999, the rest two digits),
    // written digit by digit: files carry hundreds of thousands of dates.
    char16_t Buffer[19];
    auto Put = [&Buffer](int At, int V, int Width) {
        for (int I = At + Width - 1; I >= At; --I, V /= 10)
            Buffer[I] = char16_t(u'0' + V % 10);
    };
    Put(0, Y, 4);
    Buffer[4] = u'-';
    Put(5, Mo, 2);
    Buffer[7] = u'-';
    Put(8, D, 2);
    Buffer[10] = Kind == idkISO8601 ? u'T' : u' ';
    Put(11, H, 2);
    Buffer[13] = u':';
    Put(14, Mi, 2);
    Buffer[16] = u':';
    Put(17, S, 2);
    switch (Kind) {
    case idkDate:
        return QString(reinterpret_cast<const QChar*>(Buffer), 10);
    case idkDateMinutes:
        return QString(reinterpret_cast<const QChar*>(Buffer), 16);
    case idkDateSeconds:
        return QString(reinterpret_cast<const QChar*>(Buffer), 19);
    default:
        return QString(reinterpret_cast<const QChar*>(Buffer), 19) + LocalTimeZoneText();
    }
}

bool IsISOTextOf(const QString& Text, int Kind, TDateTime Value)
{
    static constexpr qsizetype Lengths[] = {10, 16, 19};
    if (Kind >= idkDate && Kind < idkISO8601 && Text.size() != Lengths[Kind])
        return false;
    if (Kind == idkISO8601 && Text.size() != 19 + LocalTimeZoneText().size())
        return false;
    return DateTimeToISOText(Kind, Value) == Text;
}

// ---------------------------------------------------------------------------------------------
// FILETIME

TDateTime FileTimeToDateTime(int64_t FileTime)
{
    return double(FileTime) / double(FileTimeTicksPerDay) - FileTimeEpochDays;
}

int64_t DateTimeToFileTime(TDateTime Value)
{
    return std::llround((Value + FileTimeEpochDays) * double(FileTimeTicksPerDay));
}

// ---------------------------------------------------------------------------------------------
// time spans

int ClassifyTimeSpan(TDateTime Span)
{
    if (Span < 1.0 / 86400)
        return -1;
    const double Minutes = std::trunc(Span / (1.0 / 1440));
    const double Hours = std::trunc(Span / (1.0 / 24));
    if (Minutes < 1)
        return 0;
    if (Minutes < 30)
        return 1;
    if (Hours < 2)
        return 2;
    if (Span <= 1)
        return 3;
    if (Span <= 2)
        return 4;
    if (Span <= 3)
        return 5;
    if (Span < 30)
        return 6;
    return 7;
}
