#pragma once
// Dates and times: parsing the dates of HTTP headers, cookies, XBEL and history imports (RFC 822
// style, asctime style and ISO 8601), ISO-like texts for files and lists, UTC and local time,
// FILETIME values, and the classes of time spans that the history and bookmark views group by.
// A TDateTime counts days since 1899-12-30; its fraction is the time of day.

#include "RUV/RuvList.h"
#include "platform/SysUtils.h"

#include <QDateTime>
#include <QString>
#include <QTimeZone>
#include <cstdint>
#include <memory>

// ---- the local time zone

// Where the local time zone and the current time come from. The default answers the system's
// zone and clock; tests put a fixed zone in its place.
class TimeZoneSource {
public:
    virtual ~TimeZoneSource() = default;
    virtual QTimeZone Zone() const { return QTimeZone::systemTimeZone(); }
    virtual QDateTime CurrentUtc() const { return QDateTime::currentDateTimeUtc(); }
};
// Installs Source (nullptr: the system's) and answers the one it replaces.
std::unique_ptr<TimeZoneSource> SetTimeZoneSource(std::unique_ptr<TimeZoneSource> Source);
const TimeZoneSource& CurrentTimeZoneSource();

// Minutes with UTC = local time + bias, as in force now.
int32_t LocalTimeBias();
// The zone's name for the time now (standard or daylight) where the zone has daylight rules,
// else the offset as "+0900" / "-0500".
QString LocalTimeZoneText();
TDateTime UTCToLocalTime(TDateTime Value);
// The current local date and time.
TDateTime Now();

// ---- encoding and decoding (proleptic Gregorian calendar, days since 1899-12-30)

bool IsLeapYear(int Year);
int DaysInMonth(int Year, int Month);
// Raise EConvertError for an impossible date or time.
TDateTime EncodeDate(int Year, int Month, int Day);
TDateTime EncodeTime(int Hour, int Minute, int Second, int MSec);
// The value is rounded to milliseconds first.
void DecodeDate(TDateTime Value, int& Year, int& Month, int& Day);
void DecodeTime(TDateTime Value, int& Hour, int& Minute, int& Second, int& MSec);
// DecodeDate for -693593 (0001-01-01) up to 2958466 (excluded); an approximation outside.
void DecodeDateEx(TDateTime Value, int& Year, int& Month, int& Day);
int YearOf(TDateTime Value);
// The seconds (0-59) of the time of day.
int SecondOfTime(TDateTime Value);

// ---- texts

// The name tables: "Month" (Jan..Dec -> 1..12) and "TimeZone" (abbreviation -> hhmm to add to
// the zone's time to get UTC, e.g. JST -900, EST 500).
TParamNames& DateTimeNames();
// Month number of a name: only its first three letters count, shorter names are not found.
bool FindMonth(const QString& Name, int32_t& Month);

// Parses an RFC 822, asctime or ISO 8601 date into local time; 0 for an empty text. Raises
// Exception "ParseDate: Unknown format <text>" for an unknown month and EConvertError for
// bad numbers or impossible dates.
TDateTime ParseDate(const QString& Text);
// The same by the general reader alone, without ParseDate's shortcut for the common ISO form
// (the fuzz target holds the two to the same answers).
TDateTime ParseDateByTokens(const QString& Text);

enum TISODateKind {
    idkDate = 0,             // yyyy-MM-dd
    idkDateMinutes = 1,      // yyyy-MM-dd hh:nn
    idkDateSeconds = 2,      // yyyy-MM-dd hh:nn:ss
    idkISO8601 = 3,          // yyyy-MM-ddThh:nn:ss + the local zone text
};
QString DateTimeToISOText(int Kind, TDateTime Value);
// Whether Text is what DateTimeToISOText(Kind, Value) gives; a text of another length is told
// without writing that form.
bool IsISOTextOf(const QString& Text, int Kind, TDateTime Value);

// ---- FILETIME (100-ns ticks since 1601-01-01)

TDateTime FileTimeToDateTime(int64_t FileTime);
int64_t DateTimeToFileTime(TDateTime Value);

// ---- time spans

// -1 under a second; 0 under a minute; 1 up to 30 minutes; 2 up to 2 hours; 3 up to a day;
// 4 up to 2 days; 5 up to 3 days; 6 under 30 days; 7 from 30 days.
int ClassifyTimeSpan(TDateTime Span);
