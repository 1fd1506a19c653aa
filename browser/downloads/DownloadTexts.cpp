/*
 * Formats the state of a transfer as text for display. Status and result codes are looked up in
 * fixed tables with a fallback for unknown codes. Progress is worked out from byte counts and
 * elapsed milliseconds: one function derives the average speed and the remaining time, then hands
 * the numbers to the time and speed formatters. The functions keep no state of a transfer, so
 * callers supply the totals on each call.
 */
#include "browser/downloads/DownloadTexts.h"

#include <QLocale>

#include <cmath>
#include <map>

QString BindStatusText(uint32_t StatusCode)
{
    static const char16_t* const Texts[] = {
        u"Finding resource...",
        u"Connecting...",
        u"Server redirecting client...",
        u"Beginning to Download data...",
        u"Downloading data...",
        u"Ending data Download...",
        u"Beginning to Download components...",
        u"Installing components...",
        u"Ending component Download...",
        u"Using cached copy...",
        u"Sending request...",
        u"CLSID available...",
        u"MIME type available...",
        u"Cache file name available...",
    };
    // Codes start at 1 and the table at 0, so code 5 reads Texts[4], "Downloading data...". The
    // upper bound must stay equal to the number of entries, or the lookup runs past the table.
    if (StatusCode >= 1 && StatusCode <= 14)
        return QString::fromUtf16(Texts[StatusCode - 1]);
    return QStringLiteral("Bindstatus Unknown");
}

QString DownloadResultText(int32_t Result)
{
    static const std::map<uint32_t, const char16_t*> Texts = {
        {0x00000000u, u"Download complete..."},
        {0x80004004u, u"Cancelled ..."},
        {0x80030005u, u"Unable to access the storage object."},
        {0x800401E0u, u"The operation was unable to connect to the storage, possibly because a network device could not "
                      u"be connected to. For more information, see IMoniker::BindToObject."},
        {0x800401E1u, u"The operation could not be completed within the time limit specified by the bind context's "
                      u"BIND_OPTS structure."},
        {0x800401E4u, u"A moniker could not be Created because of invalid URL syntax."},
        {0x800401E7u, u"An intermediate object was found but it did not support an interface required for an operation. "
                      u"For example, an item moniker returns this value if its container does not support the "
                      u"IOleItemContainer interface."},
        {0x800401EDu, u"The object identified by the moniker does not have its own storage."},
        {0x8007000Eu, u"There was insufficient memory ..."},
        {0x80070057u, u"One or more parameters are invalid."},
        {0x800C0002u, u"The URL could not be parsed."},
        {0x800C0003u, u"No Internet session was established."},
        {0x800C0004u, u"The attempt to connect to the Internet has failed."},
        {0x800C0005u, u"The server or proxy was not found."},
        {0x800C0006u, u"The object was not found."},
        {0x800C0007u, u"An Internet connection was established, but the data cannot be retrieved."},
        {0x800C0008u, u"The Download has failed (the connection was interrupted)."},
        {0x800C0009u, u"Authentication is needed to access the object."},
        {0x800C000Au, u"The object is not in one of the acceptable MIME types."},
        {0x800C000Bu, u"The Internet connection has timed out."},
        {0x800C000Cu, u"The request was invalid."},
        {0x800C000Du, u"The protocol is not known and no pluggable protocols have been entered that match."},
        {0x800C000Eu, u"A security problem was encountered."},
        {0x800C000Fu, u"The object could not be loaded."},
        {0x800C0010u, u"CoCreateInstance failed."},
        {0x800C0011u, u"Use the default action."},
        {0x800C0013u, u"The requested option is unknown."},
        {0x800C0014u, u"The request is being redirected."},
        {0x800C0015u, u"The request is being redirected to a directory."},
        {0x800C0016u, u"The requested resource could not be locked."},
    };
    // The keys are unsigned while results are signed, so the cast is what makes them match:
    // -2147467260 is 0x80004004 and finds "Cancelled ...". A code without an entry is shown in
    // signed decimal.
    const auto It = Texts.find(uint32_t(Result));
    if (It != Texts.end())
        return QString::fromUtf16(It->second);
    return QStringLiteral("Error: ") + QString::number(Result);
}

QString TimeText(double Seconds)
{
    // Negative input counts as zero, fractions are dropped and whole days fall away: 90061 seconds
    // leave 3661, shown as "01:01:01".
    const int64_t S = int64_t(std::floor(std::max(0.0, Seconds))) % 86400;
    return QStringLiteral("%1:%2:%3")
        .arg(S / 3600, 2, 10, QLatin1Char('0'))
        .arg(S / 60 % 60, 2, 10, QLatin1Char('0'))
        .arg(S % 60, 2, 10, QLatin1Char('0'));
}

QString SpeedText(double BytesPerSecond)
{
    // The shortest text of the number, cut (not rounded) after the second decimal.
    QString T = QString::number(BytesPerSecond / 1000.0, 'f', QLocale::FloatingPointShortest);
    // Dot + 3 keeps the point and two digits: 1259 bytes per second is 1.259 and shows as "1.25
    // kb/sec". Shorter numbers stay as they are, so 1500 gives "1.5 kb/sec" and 2000 gives "2
    // kb/sec".
    if (const qsizetype Dot = T.indexOf(u'.'); Dot >= 0)
        T.truncate(Dot + 3);
    return T + QStringLiteral(" kb/sec");
}

TProgressTexts ProgressTexts(int64_t Progress, int64_t Max, int64_t ElapsedMs)
{
    TProgressTexts R;
    if (ElapsedMs < 0)
        return R;
    R.ElapsedTime = TimeText(double(ElapsedMs) / 1000.0);
    // No time has passed yet, so a speed would divide by zero; only the elapsed text is set.
    if (ElapsedMs == 0)
        return R;
    // This is the average since the data began, not the current rate. 500000 of 2000000 bytes
    // after 4000 ms make 125000 per second, "125 kb/sec", and the remaining 1500000 bytes take 12
    // seconds, "00:00:12".
    const double PerSecond = double(Progress) * 1000.0 / double(ElapsedMs);
    R.Speed = SpeedText(PerSecond);
    // Before the first byte the speed is zero and would be a zero divisor, so the estimate stays
    // empty. When more bytes arrived than Max announced, the rest is held at zero and the estimate
    // reads "00:00:00".
    if (Max > 0 && PerSecond > 0)
        R.EstimatedTime = TimeText(double(std::max<int64_t>(0, Max - Progress)) / PerSecond);
    return R;
}
