#pragma once
// The texts a download shows: the status of its phase, the text of its result and the elapsed
// time, speed and estimate of its progress. Result codes are the component's own 32-bit codes.

#include <QString>

#include <cstdint>

namespace DownloadResult {
constexpr int32_t Ok = 0;
constexpr int32_t Abort = int32_t(0x80004004u);
constexpr int32_t StorageAccess = int32_t(0x80030005u);
constexpr int32_t Syntax = int32_t(0x800401E4u);
constexpr int32_t InvalidURL = int32_t(0x800C0002u);
constexpr int32_t CannotConnect = int32_t(0x800C0004u);
constexpr int32_t ServerNotFound = int32_t(0x800C0005u);
constexpr int32_t ObjectNotFound = int32_t(0x800C0006u);
constexpr int32_t DataNotAvailable = int32_t(0x800C0007u);
constexpr int32_t DownloadFailure = int32_t(0x800C0008u);
constexpr int32_t AuthenticationRequired = int32_t(0x800C0009u);
constexpr int32_t ConnectionTimeout = int32_t(0x800C000Bu);
constexpr int32_t InvalidRequest = int32_t(0x800C000Cu);
constexpr int32_t SecurityProblem = int32_t(0x800C000Eu);
}  // namespace DownloadResult

// Status codes of the phases of a transfer.
namespace BindStatus {
constexpr uint32_t FindingResource = 1;
constexpr uint32_t Connecting = 2;
constexpr uint32_t Redirecting = 3;
constexpr uint32_t BeginDownloadData = 4;
constexpr uint32_t DownloadingData = 5;
constexpr uint32_t EndDownloadData = 6;
constexpr uint32_t SendingRequest = 11;
}  // namespace BindStatus

// "Finding resource..." and the other texts of codes 1-14, else "Bindstatus Unknown".
QString BindStatusText(uint32_t StatusCode);
// "Download complete..." and the other result texts, else "Error: " and the signed code.
QString DownloadResultText(int32_t Result);

// The three progress texts, empty where there is nothing to say yet.
struct TProgressTexts {
    QString ElapsedTime, Speed, EstimatedTime;
};
// Progress bytes of Max (0: unknown) after Elapsed milliseconds of data (negative: no data
// yet). Elapsed is "hh:mm:ss"; Speed is kilobytes (1000 bytes) per second cut after the second
// decimal ("1.25 kb/sec"); the estimate is the rest at that speed, empty while Max is unknown.
TProgressTexts ProgressTexts(int64_t Progress, int64_t Max, int64_t ElapsedMs);
// Seconds as "hh:mm:ss" of one day, the way a time of day is shown.
QString TimeText(double Seconds);
// Bytes per second as kilobytes per second, cut after the second decimal, with " kb/sec".
QString SpeedText(double BytesPerSecond);
