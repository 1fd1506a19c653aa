#include "browser/downloads/IEDownload.h"

#include "support/TestServer.h"
#include "support/WaitUntil.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

using namespace Qt::StringLiterals;

TEST(IEDownloadTest, RequestHeadersInOrder)
{
    const struct {
        QString UserAgent;
        int64_t Begin, End;
        QStringList Extra;
        QByteArrayList Lines;
    } Cases[] = {
        {u"UA/1"_s, 0, 0, {}, {"User-agent: UA/1"}},
        {u"UA/1"_s, 1000, 0, {}, {"User-agent: UA/1", "Range: bytes=1000-"}},
        {QString(), 0, 499, {}, {"Range: bytes=0-499"}},
        {QString(), 5000000000LL, 6000000000LL, {}, {"Range: bytes=5000000000-6000000000"}},
        {u"U"_s, 0, 0, {u"Content-Type: application/x-www-form-urlencoded"_s, u"X-A: 1"_s},
         {"User-agent: U", "Content-Type: application/x-www-form-urlencoded", "X-A: 1"}},
        // The extra lines count only when the first is not empty.
        {u"U"_s, 0, 0, {QString(), u"X-A: 1"_s}, {"User-agent: U"}},
    };
    for (const auto& C : Cases)
        EXPECT_EQ(DownloadRequestHeaders(C.UserAgent, C.Begin, C.End, C.Extra), C.Lines) << C.Begin;
}

namespace {

QByteArray Source()
{
    QByteArray B(2000, Qt::Uninitialized);
    for (int I = 0; I < B.size(); ++I)
        B[I] = char('a' + I % 23);
    return B;
}

QByteArray Reply(const QByteArray& Status, const QByteArray& Fields, const QByteArray& Body)
{
    return "HTTP/1.1 " + Status + "\r\nConnection: close\r\n" + Fields + "Content-Length: " + QByteArray::number(Body.size()) +
           "\r\n\r\n" + Body;
}

// Answers by path; a range request on /ranges gets 206 from where it asks.
class TRangeServer {
public:
    TRangeServer() : FServer([this](TTestConn& C) { Serve(C); }) {}
    QString URL(const char* Path) const { return QString::fromLatin1(FServer.Base() + Path); }
    int Accepted() const { return FServer.Accepted(); }
    TRecorder Heads;
    const QByteArray Data = Source();

private:
    void Serve(TTestConn& C)
    {
        QByteArray Head = C.ReadHead();
        if (Head.isEmpty())
            return;
        const QByteArray Path = Head.split(' ').value(1);
        if (Head.startsWith("POST")) {
            const qsizetype At = Head.indexOf("Content-Length: ");
            Head += C.ReadBytes(Head.mid(At + 16, Head.indexOf('\r', At) - At - 16).toInt());
        }
        Heads.Add(Head);
        const qsizetype R = Head.indexOf("Range: bytes=");
        const int64_t From = R < 0 ? 0 : Head.mid(R + 13, Head.indexOf('-', R) - R - 13).toLongLong();
        if (Path == "/ranges") {
            if (From >= Data.size())
                C.Send(Reply("416 Range Not Satisfiable", "Content-Range: bytes */2000\r\n", ""));
            else if (R >= 0)
                C.Send(Reply("206 Partial Content", "Content-Range: bytes " + QByteArray::number(From) + "-1999/2000\r\n",
                             Data.mid(From)));
            else
                C.Send(Reply("200 OK", "Accept-Ranges: bytes\r\n", Data));
        } else if (Path == "/whole") {
            // Announces ranges but answers every request with the whole file.
            C.Send(Reply("200 OK", "Accept-Ranges: bytes\r\n", Data));
        } else if (Path == "/chunked") {
            C.Send("HTTP/1.1 200 OK\r\nConnection: close\r\nTransfer-Encoding: chunked\r\n\r\n3e8\r\n" + Data.left(1000) +
                   "\r\n3e8\r\n" + Data.mid(1000) + "\r\n0\r\n\r\n");
        } else if (Path == "/empty") {
            C.Send(Reply("200 OK", "", ""));
        } else if (Path == "/missing") {
            C.Send(Reply("404 Not Found", "", "no such file"));
        } else if (Path == "/broken") {
            C.Send(Reply("500 Internal Server Error", "", "server error page"));
        } else if (Path == "/post") {
            C.Send(Reply("200 OK", "", "got:" + Head.mid(Head.indexOf("\r\n\r\n") + 4)));
        } else if (Path == "/stall") {
            C.Send("HTTP/1.1 200 OK\r\nConnection: close\r\nContent-Length: 2000\r\n\r\n" + Data.left(500));
            C.WaitClose();
        } else if (Path == "/stall-long-head") {
            // A head long enough that reading it takes the client a while, sent in one block
            // with the first body bytes; then nothing more.
            QByteArray Fields;
            for (int I = 0; I < 1200; ++I)
                Fields += "X-Filler-" + QByteArray::number(I) + ": " + QByteArray(24, 'f') + "\r\n";
            C.Send("HTTP/1.1 200 OK\r\nConnection: close\r\n" + Fields + "Content-Length: 2000\r\n\r\n" + Data.left(500));
            C.WaitClose();
        }
    }
    TTestServer FServer;
};

struct TRun {
    bool Done = false;
    int32_t Result = -1;
    QByteArray Memory;
    std::vector<int64_t> Progress;
    int Status = 0;
};

// Runs one download to its end.
TRun RunDownload(TIEDownload& D, const QString& URL, const QString& File, const std::function<void()>& OnData = {})
{
    TRun R;
    D.OnComplete = [&](TIEDownload*, const QByteArray* Data, int32_t Result) {
        R.Done = true;
        R.Result = Result;
        if (Data)
            R.Memory = *Data;
    };
    D.OnProgress = [&](TIEDownload*, int64_t P, int64_t, uint32_t Code, const QString&, const QString&, const QString&,
                       const QString&) {
        if (Code == BindStatus::DownloadingData) {
            R.Progress.push_back(P);
            if (OnData)
                OnData();
        }
    };
    D.OnResponse = [&](TIEDownload*, int Status, const QString&) { R.Status = Status; };
    D.Go(URL, File);
    EXPECT_TRUE(WaitUntil([&] { return R.Done; }));
    EXPECT_TRUE(WaitUntil([&] { return D.RunningCount() == 0; }));
    return R;
}

QByteArray Content(const QString& File)
{
    QFile F(File);
    return F.open(QIODevice::ReadOnly) ? F.readAll() : QByteArray("<none>");
}

void Write(const QString& File, const QByteArray& Data)
{
    QFile F(File);
    ASSERT_TRUE(F.open(QIODevice::WriteOnly | QIODevice::Truncate));
    F.write(Data);
}

}  // namespace

// Every answer against an absent and a present target: what the file holds afterwards, the
// result, where progress starts and what range was asked for.
TEST(IEDownloadTest, AnswersLeaveTheFileWholeOrAsItWas)
{
    TRangeServer Server;
    const QByteArray Full = Server.Data;
    const struct {
        const char* Path;
        QByteArray Existing;  // "<none>": no file before
        int32_t Result;
        QByteArray After;
        const char* Range;  // the range line asked for, or ""
        int64_t FirstProgressAtLeast;
    } Cases[] = {
        {"/ranges", "<none>", DownloadResult::Ok, Full, "", 0},
        {"/chunked", "<none>", DownloadResult::Ok, Full, "", 0},
        // Resumed: appended from the file's end, progress counted from there.
        {"/ranges", Full.left(1000), DownloadResult::Ok, Full, "Range: bytes=1000-", 1000},
        // A server that sends the whole file again: the file holds it once, not appended.
        {"/whole", Full.left(1000), DownloadResult::Ok, Full, "Range: bytes=1000-", 0},
        // Asked for the rest of a complete file.
        {"/ranges", Full, DownloadResult::Ok, Full, "Range: bytes=2000-", 0},
        // An empty answer makes an empty file, also over an old one.
        {"/empty", "<none>", DownloadResult::Ok, "", "", 0},
        {"/empty", "old", DownloadResult::Ok, "", "Range: bytes=3-", 0},
        // Failures write nothing and leave an old file as it was.
        {"/missing", "<none>", DownloadResult::ObjectNotFound, "<none>", "", 0},
        {"/missing", Full.left(700), DownloadResult::ObjectNotFound, Full.left(700), "Range: bytes=700-", 0},
        {"/broken", "<none>", DownloadResult::DataNotAvailable, "<none>", "", 0},
    };
    for (const auto& C : Cases) {
        QTemporaryDir Folder;
        const QString File = Folder.filePath(u"target.bin"_s);
        if (C.Existing != "<none>")
            Write(File, C.Existing);
        TIEDownload D;
        D.UserAgent = u"Wendlarix-Test"_s;
        const TRun R = RunDownload(D, Server.URL(C.Path), File);
        EXPECT_EQ(R.Result, C.Result) << C.Path << " " << C.Existing.size();
        EXPECT_TRUE(Content(File) == C.After) << C.Path << " " << C.Existing.size() << " holds " << Content(File).size();
        EXPECT_EQ(QDir(Folder.path()).entryList(QDir::Files | QDir::Hidden).size(), C.After == "<none>" ? 0 : 1) << C.Path;
        const QByteArray Head = Server.Heads.Last();
        EXPECT_TRUE(Head.contains("\r\nUser-agent: Wendlarix-Test\r\n")) << Head.constData();
        EXPECT_FALSE(Head.contains("User-Agent:")) << Head.constData();
        if (*C.Range) {
            EXPECT_TRUE(Head.contains(QByteArray("\r\n" + QByteArray(C.Range) + "\r\n"))) << C.Path << Head.constData();
        } else {
            EXPECT_FALSE(Head.contains("Range:")) << C.Path << Head.constData();
        }
        if (!R.Progress.empty()) {
            EXPECT_GE(R.Progress.front(), C.FirstProgressAtLeast) << C.Path;
        }
    }
}

// Into memory with a range; a post with its body; the resume question answered "anew" and
// "cancel" (which sends nothing).
TEST(IEDownloadTest, MemoryPostAndTheResumeQuestion)
{
    TRangeServer Server;
    {
        TIEDownload D;
        D.RangeBegin = 0;
        D.RangeEnd = 499;
        const TRun R = RunDownload(D, Server.URL("/ranges"), QString());
        EXPECT_EQ(R.Result, DownloadResult::Ok);
        EXPECT_TRUE(Server.Heads.Last().contains("\r\nRange: bytes=0-499\r\n"));
        EXPECT_EQ(R.Status, 206);
    }
    {
        TIEDownload D;
        D.Method = TIEDownload::Post;
        D.PostData = "q=1&r=%E6";
        const TRun R = RunDownload(D, Server.URL("/post"), QString());
        EXPECT_EQ(R.Memory, QByteArray("got:q=1&r=%E6"));
        EXPECT_TRUE(Server.Heads.Last().startsWith("POST /post "));
    }
    QTemporaryDir Folder;
    const QString File = Folder.filePath(u"target.bin"_s);
    Write(File, "partial");
    {
        TIEDownload D;
        D.OnResume = [](TIEDownload*, const QString&, uint32_t& Action) { Action = TIEDownload::ResumeAnew; };
        RunDownload(D, Server.URL("/ranges"), File);
        EXPECT_TRUE(Content(File) == Server.Data);
        EXPECT_FALSE(Server.Heads.Last().contains("Range:"));
    }
    {
        const int Before = Server.Accepted();
        TIEDownload D;
        D.OnResume = [](TIEDownload*, const QString&, uint32_t& Action) { Action = TIEDownload::ResumeCancel; };
        const TRun R = RunDownload(D, Server.URL("/ranges"), File);
        EXPECT_EQ(R.Result, DownloadResult::Abort);
        // A later request shows that the cancelled one never reached the server.
        TIEDownload Next;
        RunDownload(Next, Server.URL("/empty"), QString());
        EXPECT_EQ(Server.Accepted(), Before + 1);
    }
}

// A stalled transfer ends by its time-out, a cancelled one by the cancel; neither leaves a file.
// The cancel comes from the first report of body bytes, so that report must come also when the
// first body bytes arrive in one block with a head that takes a while to read (the report that
// block asks for runs before the body has started).
TEST(IEDownloadTest, TimeOutAndCancelLeaveNoFile)
{
    TRangeServer Server;
    for (const char* Path : {"/stall", "/stall-long-head"})
        for (const bool Cancel : {false, true}) {
            QTemporaryDir Folder;
            const QString File = Folder.filePath(u"stalled.bin"_s);
            TIEDownload D;
            D.TimeOut = Cancel ? 0 : 300;
            const TRun R = RunDownload(D, Server.URL(Path), File, [&] {
                if (Cancel)
                    D.Cancel();
            });
            EXPECT_EQ(R.Result, Cancel ? DownloadResult::Abort : DownloadResult::ConnectionTimeout) << Path;
            if (Cancel) {
                EXPECT_FALSE(R.Progress.empty()) << Path << ": the body's bytes were never reported";
            }
            EXPECT_EQ(QDir(Folder.path()).entryList(QDir::Files | QDir::Hidden), QStringList()) << Path;
        }
}
