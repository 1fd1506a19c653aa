#include "browser/downloads/IEDownload.h"

#include "browser/downloads/DownloadNames.h"
#include "net/HTTPSend.h"
#include "platform/Classes.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QThread>
#include <QTimer>

#include <atomic>
#include <mutex>

using namespace Qt::StringLiterals;

QByteArrayList DownloadRequestHeaders(const QString& UserAgent, int64_t RangeBegin, int64_t RangeEnd,
                                      const QStringList& AdditionalHeader)
{
    QByteArrayList R;
    if (!UserAgent.isEmpty())
        R.append("User-agent: " + UserAgent.toUtf8());
    if (RangeBegin != 0 || RangeEnd != 0)
        R.append("Range: bytes=" + QByteArray::number(qlonglong(RangeBegin)) + "-" +
                 (RangeEnd != 0 ? QByteArray::number(qlonglong(RangeEnd)) : QByteArray()));
    if (!AdditionalHeader.isEmpty() && !AdditionalHeader.first().isEmpty())
        for (const QString& L : AdditionalHeader)
            R.append(L.toUtf8());
    return R;
}

int32_t HTTPStatusResult(int Status)
{
    if (Status >= 200 && Status < 300)
        return DownloadResult::Ok;
    if (Status == 401 || Status == 407)
        return DownloadResult::AuthenticationRequired;
    if (Status == 404 || Status == 410)
        return DownloadResult::ObjectNotFound;
    if (Status >= 400 && Status < 500)
        return DownloadResult::InvalidRequest;
    if (Status >= 500)
        return DownloadResult::DataNotAvailable;
    return DownloadResult::DownloadFailure;
}

namespace {

// The first number of "bytes N-M/T" (or -1).
int64_t ContentRangeStart(const QString& Value)
{
    QString V = Value.trimmed();
    if (!V.startsWith(u"bytes"_s, Qt::CaseInsensitive))
        return -1;
    V = V.mid(5).trimmed();
    bool Ok = false;
    const int64_t N = V.left(V.indexOf(u'-')).toLongLong(&Ok);
    return Ok ? N : -1;
}

// The total of "bytes */T" (or -1).
int64_t ContentRangeTotal(const QString& Value)
{
    const qsizetype Slash = Value.indexOf(u'/');
    bool Ok = false;
    const int64_t N = Slash < 0 ? -1 : Value.mid(Slash + 1).trimmed().toLongLong(&Ok);
    return Ok ? N : -1;
}

}  // namespace

// The answer's body on its way to disk or memory. Where it goes is decided at its first byte,
// when the status and fields are known; the worker thread writes, the main thread reads the
// count.
class TDownloadSink : public TStream {
public:
    WLX_CLASSNAME(TDownloadSink)
    QString Target;           // empty: memory
    int64_t ExistingSize = -1;  // the target's size when resuming, else -1
    THTTPSend* HTTP = nullptr;

    // Decided by Open: the bytes go to the end of Target, or to Temp.
    std::atomic<bool> Appending{false};
    QString Temp;
    QByteArray Memory;
    std::atomic<int64_t> Written{0};
    // Set once everything above is decided, so that the main thread, seeing it, sees them.
    std::atomic<bool> Opened{false};
    std::atomic<bool> Refused{false};  // a failure status: the body is dropped
    // Called on the worker thread after bytes have been written.
    std::function<void()> OnWritten;

    int32_t Read(void*, int32_t) override { return 0; }
    int64_t Seek(int64_t, int) override { return Written.load(); }
    int32_t Write(const void* Buffer, int32_t Count) override
    {
        if (!Opened)
            Open();
        if (Refused)
            return Count;
        if (Target.isEmpty())
            Memory.append(static_cast<const char*>(Buffer), Count);
        else
            File->WriteBuffer(Buffer, Count);
        Written += Count;
        if (OnWritten)
            OnWritten();
        return Count;
    }
    void Open()
    {
        Decide();
        Opened = true;
    }
    void Decide()
    {
        const int Status = HTTP->ResultCode;
        if (HTTPStatusResult(Status) != DownloadResult::Ok) {
            Refused = true;
            return;
        }
        if (Target.isEmpty())
            return;
        Appending = ExistingSize > 0 && Status == 206 &&
                    ContentRangeStart(HTTP->Headers.GetValue(u"Content-Range"_s)) == ExistingSize;
        if (Appending) {
            File = std::make_unique<TFileStream>(Target, fmOpenReadWrite);
            File->Seek(0, soFromEnd);
            return;
        }
        const QFileInfo Info(Target);
        Temp = Info.absoluteDir().filePath(PartFileName(Info.absolutePath(), Info.fileName()));
        File = std::make_unique<TFileStream>(Temp, fmCreate);
    }
    // Ends the file: in place when Ok, else as if the transfer never ran. Answers the result.
    int32_t Finish(int32_t Result)
    {
        File.reset();
        if (Target.isEmpty())
            return Result;
        if (Result != DownloadResult::Ok) {
            if (!Temp.isEmpty())
                QFile::remove(Temp);
            else if (Appending)
                QFile(Target).resize(ExistingSize);
            return Result;
        }
        if (Appending)
            return Result;
        QFile::remove(Target);
        if (!QFile::rename(Temp, Target)) {
            QFile::remove(Temp);
            return DownloadResult::StorageAccess;
        }
        return Result;
    }

private:
    std::unique_ptr<TFileStream> File;
};

// One started download: its client on a worker thread, its sink, its time-out.
class TBSCB : public QObject {
public:
    TBSCB(TIEDownload& Owner, const QString& URL, const QString& FileName)
        : FOwner(Owner), FURL(URL), FFileName(FileName)
    {
        FSink.Target = FileName;
        FSink.HTTP = &FHTTP;
        FTimer.setSingleShot(true);
        connect(&FTimer, &QTimer::timeout, this, [this] {
            FTimedOut = true;
            FHTTP.Abort();
        });
    }
    ~TBSCB() override
    {
        if (FWorker) {
            FHTTP.Abort();
            FWorker->wait();
        }
    }

    void Start()
    {
        FRangeBegin = FOwner.RangeBegin;
        FRangeEnd = FOwner.RangeEnd;
        if (FFileName.isEmpty() || !QFileInfo::exists(FFileName)) {
            if (!FFileName.isEmpty())
                FRangeBegin = FRangeEnd = 0;
        } else {
            FRangeEnd = 0;
            uint32_t Action = TIEDownload::ResumeContinue;
            if (FOwner.OnResume)
                FOwner.OnResume(&FOwner, FFileName, Action);
            if (Action == TIEDownload::ResumeCancel) {
                End(DownloadResult::Abort);
                return;
            }
            FRangeBegin = Action == TIEDownload::ResumeAnew ? 0 : QFileInfo(FFileName).size();
            FSink.ExistingSize = FRangeBegin;
        }
        for (const QByteArray& Line : DownloadRequestHeaders(FOwner.UserAgent, FRangeBegin, FRangeEnd, FOwner.AdditionalHeader))
            FHTTP.Headers.Add(QString::fromUtf8(Line));
        FHTTP.UserAgent.clear();
        FHTTP.MaxBodySize = std::numeric_limits<int64_t>::max() / 2;
        FHTTP.RequestTimeout = 0;
        FHTTP.MimeType = "application/x-www-form-urlencoded";
        FPost = std::make_unique<TMemoryStream>(FOwner.PostData);
        // Called before the body (again before each chunk): the sink is decided before any of
        // its bytes, and the answer reported once.
        FHTTP.OnBodyStart = [this](THTTPSend* H) {
            if (FSink.Opened)
                return;
            FSink.Open();
            QString Fields;
            for (int I = 0; I < H->Headers.Count(); ++I)
                Fields += H->Headers.GetLine(I) + u"\r\n"_s;
            const int Status = H->ResultCode;
            // The length of the whole answer (a chunked one has none).
            const int64_t Length = H->Headers.GetValue(u"Content-Length"_s).trimmed().toLongLong();
            QMetaObject::invokeMethod(this, [this, Status, Fields, Length] { Response(Status, Fields, Length); }, Qt::QueuedConnection);
        };
        // A block from the peer may hold the answer's head and the first bytes of its body:
        // the report it asks for can run before the body starts, so every write asks again.
        FHTTP.OnReceive = [this](qsizetype) { AskReport(); };
        FSink.OnWritten = [this] { AskReport(); };
        const QByteArray Method = FOwner.Method == TIEDownload::Post ? "POST" : "GET";
        const QByteArray URL = FURL.toUtf8();
        FWorker.reset(QThread::create([this, Method, URL] {
            // A file that cannot be created or written ends the transfer, not the program.
            try {
                FHTTP.Execute(Method, URL, &FSink, Method == "POST" ? FPost.get() : nullptr);
            } catch (...) {
                FStorageError = true;
            }
            QMetaObject::invokeMethod(this, [this] { Stopped(); }, Qt::QueuedConnection);
        }));
        if (FOwner.TimeOut > 0)
            FTimer.start(FOwner.TimeOut);
        Report(BindStatus::SendingRequest, 0, 0);
        FWorker->start();
    }
    void Abort() { FHTTP.Abort(); }

private:
    int64_t Now() const { return FOwner.Clock ? FOwner.Clock() : FSteady.elapsed(); }
    // From the worker thread: one report waiting on the main thread at a time.
    void AskReport()
    {
        if (!FReportPending.exchange(true))
            QMetaObject::invokeMethod(this, [this] { Progress(); }, Qt::QueuedConnection);
    }
    void Response(int Status, const QString& Fields, int64_t Length)
    {
        FStatus = Status;
        FMax = Length;
        if (FOwner.OnResponse)
            FOwner.OnResponse(&FOwner, Status, Fields);
    }
    void Progress()
    {
        FReportPending = false;
        if (FOwner.TimeOut > 0)
            FTimer.start(FOwner.TimeOut);
        // Only the body counts: blocks of the answer's head come before the sink is open.
        if (!FSink.Opened || FSink.Refused)
            return;
        if (FDataStart < 0)
            FDataStart = Now();
        Report(BindStatus::DownloadingData, FSink.Written.load(), FMax);
    }
    void Report(uint32_t Status, int64_t Progress, int64_t Max)
    {
        if (!FOwner.OnProgress)
            return;
        const int64_t Base = FSink.Appending ? FRangeBegin : 0;
        TProgressTexts T;
        if (Status == BindStatus::DownloadingData)
            T = ProgressTexts(Progress, Max, FDataStart < 0 ? -1 : Now() - FDataStart);
        FOwner.OnProgress(&FOwner, Progress + Base, Max > 0 ? Max + Base : 0, Status, BindStatusText(Status), T.ElapsedTime,
                          T.Speed, T.EstimatedTime);
    }
    void Stopped()
    {
        FWorker->wait();
        FWorker.reset();
        FTimer.stop();
        const int Status = FHTTP.ResultCode;
        int32_t Result = DownloadResult::Ok;
        if (FStorageError)
            Result = DownloadResult::StorageAccess;
        else if (FTimedOut)
            Result = DownloadResult::ConnectionTimeout;
        else if (FOwner.Cancelled())
            Result = DownloadResult::Abort;
        else if (Status == 416 && FSink.ExistingSize > 0 &&
                 ContentRangeTotal(FHTTP.Headers.GetValue(u"Content-Range"_s)) == FSink.ExistingSize) {
            // Asked for the rest of a file that is complete already: it stays as it is.
            End(DownloadResult::Ok);
            return;
        } else if (Status <= 0 || (Status == 500 && !FHTTP.ErrorMessage.isEmpty()))
            Result = Status <= 0 ? DownloadResult::CannotConnect : DownloadResult::DownloadFailure;
        else
            Result = HTTPStatusResult(Status);
        // An answer without a body still makes its file.
        if (!FSink.Opened && Result == DownloadResult::Ok) {
            try {
                FSink.Open();
            } catch (const Exception&) {
                Result = DownloadResult::StorageAccess;
            }
        }
        End(FSink.Finish(Result));
    }
    void End(int32_t Result)
    {
        if (FOwner.OnComplete)
            FOwner.OnComplete(&FOwner, FFileName.isEmpty() && Result == DownloadResult::Ok ? &FSink.Memory : nullptr, Result);
        FOwner.Finished(this);
    }

    TIEDownload& FOwner;
    QString FURL, FFileName;
    THTTPSend FHTTP;
    TDownloadSink FSink;
    std::unique_ptr<TMemoryStream> FPost;
    std::unique_ptr<QThread> FWorker;
    QTimer FTimer;
    QElapsedTimer FSteady = [] {
        QElapsedTimer T;
        T.start();
        return T;
    }();
    std::atomic<bool> FReportPending{false};
    bool FTimedOut = false;
    std::atomic<bool> FStorageError{false};
    int FStatus = 0;
    int64_t FMax = 0, FDataStart = -1, FRangeBegin = 0, FRangeEnd = 0;
};

TIEDownload::TIEDownload(QObject* Parent) : QObject(Parent) {}

TIEDownload::~TIEDownload() = default;

void TIEDownload::Go(const QString& URL, const QString& FileName)
{
    FCancelled = false;
    FRunning.push_back(std::make_unique<TBSCB>(*this, URL, FileName));
    FRunning.back()->Start();
}

void TIEDownload::Cancel()
{
    FCancelled = true;
    for (const auto& C : FRunning)
        C->Abort();
}

void TIEDownload::Finished(TBSCB* Callback)
{
    // Freed once its last event has returned.
    for (auto It = FRunning.begin(); It != FRunning.end(); ++It)
        if (It->get() == Callback) {
            It->release()->deleteLater();
            FRunning.erase(It);
            return;
        }
}
