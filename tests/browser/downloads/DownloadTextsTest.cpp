/*
 * Checks the texts a download window shows: the status line for a bind status, the closing line
 * for a result code, and the elapsed, speed and estimate labels. Codes without a text of their own
 * still give a line to show, whereas a progress value that cannot be worked out gives an empty
 * string.
 */
#include "browser/downloads/DownloadTexts.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

TEST(DownloadTextsTest, StatusAndResultTexts)
{
    EXPECT_EQ(BindStatusText(1), u"Finding resource..."_s);
    EXPECT_EQ(BindStatusText(5), u"Downloading data..."_s);
    EXPECT_EQ(BindStatusText(14), u"Cache file name available..."_s);
    // 0 and 15 lie just outside the known codes 1 and 14 tested above.
    for (uint32_t Unknown : {0u, 15u, 0xFFFFFFFFu})
        EXPECT_EQ(BindStatusText(Unknown), u"Bindstatus Unknown"_s);

    const struct {
        uint32_t Code;
        QString Text;
    } Results[] = {
        {0, u"Download complete..."_s},
        {0x80004004u, u"Cancelled ..."_s},
        {0x800C0006u, u"The object was not found."_s},
        {0x800C000Bu, u"The Internet connection has timed out."_s},
        {0x800C0016u, u"The requested resource could not be locked."_s},
        // No text of its own: the signed number.
        {0x800C0012u, u"Error: -2146697198"_s},
        {1u, u"Error: 1"_s},
    };
    // The table holds the codes unsigned so they read as hex; the cast gives the signed value the
    // function takes, 0x800C0012 becoming -2146697198.
    for (const auto& R : Results)
        EXPECT_EQ(DownloadResultText(int32_t(R.Code)), R.Text) << R.Code;
}

TEST(DownloadTextsTest, ProgressTextsOfElapsedSpeedAndEstimate)
{
    const struct {
        // Bytes per millisecond equal kb/sec with 1000 bytes to the kb. For 8000 of 10000 bytes in
        // 4000 ms the speed is 2, and the 2000 bytes left need 1000 ms, hence 00:00:01. A Max of 0
        // gives no estimate.
        int64_t Progress, Max, ElapsedMs;
        QString Elapsed, Speed, Estimated;
    } Cases[] = {
        {2000, 0, 2000, u"00:00:02"_s, u"1 kb/sec"_s, QString()},
        {2500, 0, 2000, u"00:00:02"_s, u"1.25 kb/sec"_s, QString()},
        {1000, 0, 3000, u"00:00:03"_s, u"0.33 kb/sec"_s, QString()},
        {8000, 10000, 4000, u"00:00:04"_s, u"2 kb/sec"_s, u"00:00:01"_s},
        {10000, 10000, 4000, u"00:00:04"_s, u"2.5 kb/sec"_s, u"00:00:00"_s},
        {50'000'000, 100'000'000, 3'725'000, u"01:02:05"_s, u"13.42 kb/sec"_s, u"01:02:05"_s},
        // Cut, not rounded, and zeros the cut leaves stay.
        {2010, 0, 2000, u"00:00:02"_s, u"1.00 kb/sec"_s, QString()},
        {1999, 0, 1000, u"00:00:01"_s, u"1.99 kb/sec"_s, QString()},
        // No data yet, or no time since it began.
        {0, 100, -1, QString(), QString(), QString()},
        {100, 100, 0, u"00:00:00"_s, QString(), QString()},
        // Nothing received yet after a while: no speed to estimate with.
        {0, 100, 1000, u"00:00:01"_s, u"0 kb/sec"_s, QString()},
    };
    for (const auto& C : Cases) {
        const TProgressTexts T = ProgressTexts(C.Progress, C.Max, C.ElapsedMs);
        EXPECT_EQ(T.ElapsedTime, C.Elapsed) << C.Progress << "/" << C.ElapsedMs;
        EXPECT_EQ(T.Speed, C.Speed) << C.Progress << "/" << C.ElapsedMs;
        EXPECT_EQ(T.EstimatedTime, C.Estimated) << C.Progress << "/" << C.ElapsedMs;
    }
    // The argument is in seconds, and whole days drop out: a day and 61 seconds shows as 00:01:01.
    EXPECT_EQ(TimeText(86400 + 61), u"00:01:01"_s);
}
