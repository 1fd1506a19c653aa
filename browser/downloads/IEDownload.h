#pragma once
// Downloads one address into a file (or into memory) with the program's own HTTP client, on a
// worker thread of its own, and reports the server's answer, the progress and the end of the
// transfer as events on the main thread. An existing target file can be resumed with a byte
// range; the transfer can be cancelled and ends by itself after TimeOut milliseconds without
// data.
//
// The file on disk is only ever the whole answer: a fresh download is written under a
// temporary name beside the target and renamed into place when complete; a resumed one is
// appended only when the server answers 206 from the file's end, and cut back to its old size
// when the transfer fails. An answer of 400 or above is a failure and never written.

#include "browser/downloads/DownloadTexts.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class TBSCB;

// The request fields of a download, in order: "User-agent: " (when there is one), the range
// ("Range: bytes=Begin-" and End when it is not 0; none when both are 0), then the extra lines.
QByteArrayList DownloadRequestHeaders(const QString& UserAgent, int64_t RangeBegin, int64_t RangeEnd,
                                      const QStringList& AdditionalHeader);

// The result of an answer's status: 0 for 2xx, else the code of the failure.
int32_t HTTPStatusResult(int Status);

class TIEDownload : public QObject {
    Q_OBJECT
public:
    enum TBindVerbOption { Get = 0, Post = 1 };
    // Answers of OnResume.
    enum : uint32_t { ResumeContinue = 0, ResumeAnew = 1, ResumeCancel = 2 };

    explicit TIEDownload(QObject* Parent = nullptr);
    ~TIEDownload() override;

    int TimeOut = 0;  // ms without data before the transfer ends; 0: none
    int64_t RangeBegin = 0, RangeEnd = 0;
    QString UserAgent;
    QStringList AdditionalHeader;
    TBindVerbOption Method = Get;
    QByteArray PostData;  // the body of a Post, as it is sent

    // Asked when the target file exists: ResumeContinue (also when unassigned) resumes from its
    // size, ResumeAnew downloads the whole file again, ResumeCancel ends with Abort.
    std::function<void(TIEDownload* Sender, const QString& FileName, uint32_t& Action)> OnResume;
    // The answer's status and fields, before any data.
    std::function<void(TIEDownload* Sender, int Status, const QString& ResponseHeaders)> OnResponse;
    // Progress and Max include the range start; the texts as ProgressTexts makes them.
    std::function<void(TIEDownload* Sender, int64_t Progress, int64_t Max, uint32_t StatusCode, const QString& StatusText,
                       const QString& ElapsedTime, const QString& Speed, const QString& EstimatedTime)>
        OnProgress;
    // The end of the transfer: Data holds the answer of a download into memory (else null).
    std::function<void(TIEDownload* Sender, const QByteArray* Data, int32_t Result)> OnComplete;

    // Starts a download of URL into FileName (empty: into memory).
    void Go(const QString& URL, const QString& FileName);
    // Ends every running download with Abort.
    void Cancel();
    bool Cancelled() const { return FCancelled; }
    int RunningCount() const { return int(FRunning.size()); }

    // Milliseconds of a steady clock for the progress texts; replaceable in tests.
    std::function<int64_t()> Clock;

private:
    friend class TBSCB;
    void Finished(TBSCB* Callback);
    bool FCancelled = false;
    std::vector<std::unique_ptr<TBSCB>> FRunning;
};
