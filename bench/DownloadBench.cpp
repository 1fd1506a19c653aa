// A 200 MB file from a loopback server, downloaded by a page of the main window through its
// download window, beside curl fetching the same address into a file in the same run, and beside
// the floor of the engine's own download path: a plain page of a profile of its own whose
// download request is accepted at once into the folder, with no window. The counters give the
// three times, the ratios to curl and how much the resident size of this process grew during the
// window's download, peak included: the file must stream to disk.
#include "browser/downloads/DownloadForm.h"
#include "browser/downloads/IEDownloadMgr.h"
#include "browser/pages/EmbeddedWB.h"
#include "browser/window/Main.h"
#include "settings/WendlarixOptions.h"
#include "bench/ChildMeasure.h"
#include "support/TestServer.h"
#include "support/WaitUntil.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QWebEngineDownloadRequest>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <unistd.h>

namespace {

constexpr int64_t FileSize = 200LL * 1024 * 1024;
// FileSize is exactly 200 of these blocks, so the loop in Serve sends just as many bytes as its
// Content-Length announces.
constexpr int Block = 1024 * 1024;

// What all rounds share: the loopback server and two browser profiles. Members are destroyed in
// reverse order, so the profiles go before the server they fetch from, the server before the Piece
// it sends, and the runtime directory last.
struct TDownloadSetup {
    TDownloadSetup()
        : Server([this](TTestConn& C) { Serve(C); })
    {
        // The engine reads these variables as it starts, so they are set before the first profile
        // is made. Flags already given from outside are kept. Chromium refuses to start as root
        // with its sandbox on, hence the extra flag for user 0.
        if (qEnvironmentVariableIsEmpty("QTWEBENGINE_CHROMIUM_FLAGS"))
            qputenv("QTWEBENGINE_CHROMIUM_FLAGS", geteuid() == 0 ? "--no-sandbox --disable-gpu" : "--disable-gpu");
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(Runtime.path()));
        QFile::setPermissions(Runtime.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        Profile = std::make_unique<QWebEngineProfile>();
        FloorProfile = std::make_unique<QWebEngineProfile>();
        Piece.resize(Block);
        // The shift changes the pattern every 512 bytes: byte 0 is 0, while byte 512 is 1, so the
        // block is not one short run repeated. The largest product, about 137 million, fits an
        // int.
        for (int I = 0; I < Block; ++I)
            Piece[I] = char((I * 131) ^ (I >> 9));
    }
    void Serve(TTestConn& C)
    {
        const QByteArray Head = C.ReadHead();
        if (Head.isEmpty())
            return;
        // The space after the path makes this an exact match; a request for anything else gets the
        // file.
        if (Head.startsWith("GET /page ")) {
            const QByteArray Body = "<html><head><title>Bench</title></head><body><a id=f href=/file>f</a></body></html>";
            C.Send("HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nConnection: close\r\nContent-Length: " +
                   QByteArray::number(Body.size()) + "\r\n\r\n" + Body);
            return;
        }
        // The attachment header makes the engine ask for a download instead of showing the reply,
        // and its file name is the one the benchmark looks for in the folder afterwards.
        if (!C.Send("HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\nConnection: close\r\n"
                    "Content-Disposition: attachment; filename=\"file.bin\"\r\nContent-Length: " +
                    QByteArray::number(FileSize) + "\r\n\r\n"))
            return;
        for (int64_t Sent = 0; Sent < FileSize; Sent += Block)
            if (!C.Send(Piece))
                return;
    }
    QString URL(const char* Path) const { return QString::fromLatin1(Server.Base() + Path); }
    QTemporaryDir Runtime;
    QByteArray Piece;
    TTestServer Server;
    std::unique_ptr<QWebEngineProfile> Profile;
    std::unique_ptr<QWebEngineProfile> FloorProfile;
};

// The engine's download of the file into Folder with nothing of the program's around it: the
// request accepted as it arrives. Answers the milliseconds, or a negative value on a failure.
double EngineFloorMs(TDownloadSetup& S, const QString& Folder)
{
    QWebEnginePage Page(S.FloorProfile.get());
    bool Done = false, Ok = false;
    // The handler writes to locals of this call while the profile lives on into the next round, so
    // it is disconnected before the function returns. With a profile of its own, this request does
    // not reach handlers connected to the window's profile.
    const auto C = QObject::connect(S.FloorProfile.get(), &QWebEngineProfile::downloadRequested, &Page,
                                    [&](QWebEngineDownloadRequest* R) {
                                        R->setDownloadDirectory(Folder);
                                        R->setDownloadFileName(QStringLiteral("floor.bin"));
                                        // Finished also covers cancelled and interrupted
                                        // downloads, so the state decides whether it counts as a
                                        // success.
                                        QObject::connect(R, &QWebEngineDownloadRequest::isFinishedChanged, &Page, [&, R] {
                                            Done = true;
                                            Ok = R->state() == QWebEngineDownloadRequest::DownloadCompleted;
                                        });
                                        R->accept();
                                    });
    QElapsedTimer T;
    T.start();
    Page.load(QUrl(S.URL("/file")));
    // Waits for the download and not for the page, because a navigation that turns into a download
    // shows no document. The limit is ten minutes.
    const bool Finished = WaitUntil([&] { return Done; }, 600000);
    const double Ms = double(T.nsecsElapsed()) / 1e6;
    QObject::disconnect(C);
    // A missing file has size 0 here, so it fails the same check as a short one.
    const bool Whole = QFileInfo(QDir(Folder).filePath(QStringLiteral("floor.bin"))).size() == FileSize;
    return Finished && Ok && Whole ? Ms : -1;
}

void BM_DownloadWindowAgainstCurl(benchmark::State& State)
{
    const QString Curl = QStandardPaths::findExecutable(QStringLiteral("curl"));
    if (Curl.isEmpty())
        qFatal("curl is not installed (scripts/deps.sh installs it); the comparison cannot run");
    // Static, so the server and the engine's profiles are set up once, outside the timed loop,
    // even if the benchmark function is called again.
    static TDownloadSetup S;
    TformMain Main(S.Profile.get(), {}, nullptr, QStringLiteral("wlx-bench-download.appinst"));
    auto* Mgr = Main.findChild<TIEDownloadMgr*>();
    Main.MainOptions()->Browser->SetBoolean(OptionIndex::Browser::UseDownloadManager, false);
    TEmbeddedWB* Page = Main.Pages().OpenURL(S.URL("/page"), nullptr, true);
    // The click below needs the link in the document, so the title and the end of loading are both
    // awaited.
    if (!WaitUntil([&] { return Page->DocumentTitle() == QStringLiteral("Bench") && !Page->page()->isLoading(); })) {
        State.SkipWithError("the page did not load");
        return;
    }
    double WindowMs = 0, CurlMs = 0, FloorMs = 0;
    int64_t Growth = 0, PeakGrowth = 0;
    for (auto _ : State) {
        // A new folder each round keeps the name file.bin free, and its destructor removes the
        // round's three files, about 600 MB together.
        QTemporaryDir Folder;
        Mgr->SetDownloadFolder(Folder.path());
        bool Done = false;
        int32_t Result = -1;
        const auto C = QObject::connect(Mgr, &TIEDownloadMgr::DownloadFinished, Mgr, [&](TDownloadForm* F, int32_t R) {
            Done = true;
            Result = R;
            F->close();
        });
        // Hands freed heap back to the system first. Otherwise the download could fill memory
        // already counted as resident, and its growth would read too low.
        malloc_trim(0);
        const int64_t Before = StatusBytes("VmRSS:");
        // Without this the peak could date from start-up or an earlier round; now VmHWM less
        // Before covers this download alone.
        ResetPeak();
        QElapsedTimer T;
        T.start();
        Page->page()->runJavaScript(QStringLiteral("document.getElementById('f').click()"), QWebEngineScript::MainWorld);
        const bool Ok = WaitUntil([&] { return Done; }, 600000);
        const double Ms = double(T.nsecsElapsed()) / 1e6;
        // The worst round is kept, not the mean: growths of 12 MB and -3 MB leave 12, and as the
        // start is 0 a shrinking process reports 0.
        Growth = std::max(Growth, StatusBytes("VmRSS:") - Before);
        PeakGrowth = std::max(PeakGrowth, StatusBytes("VmHWM:") - Before);
        // The handler refers to Done and Result of this round, so it must go before they do.
        QObject::disconnect(C);
        const QString Got = QDir(Folder.path()).filePath(QStringLiteral("file.bin"));
        if (!Ok || Result != 0 || QFileInfo(Got).size() != FileSize) {
            State.SkipWithError("the window's download did not complete");
            return;
        }
        WindowMs += Ms;

        QProcess P;
        const QString Out = QDir(Folder.path()).filePath(QStringLiteral("curl.bin"));
        // Curl's time includes starting its process, just as the window's includes the click and
        // the form.
        T.restart();
        P.start(Curl, {QStringLiteral("-s"), QStringLiteral("-o"), Out, S.URL("/file")});
        if (!P.waitForFinished(600000) || P.exitCode() != 0 || QFileInfo(Out).size() != FileSize)
            qFatal("curl did not fetch the file");
        CurlMs += double(T.nsecsElapsed()) / 1e6;

        const double Floor = EngineFloorMs(S, Folder.path());
        if (Floor < 0) {
            State.SkipWithError("the engine's plain download did not complete");
            return;
        }
        FloorMs += Floor;
    }
    // Times are means per round. The ratios divide the sums, which gives the same as dividing the
    // means: 1500 ms against 1200 ms is 1.25 either way.
    const double N = double(State.iterations());
    State.counters["WindowMs"] = WindowMs / N;
    State.counters["CurlMs"] = CurlMs / N;
    State.counters["EngineFloorMs"] = FloorMs / N;
    State.counters["WindowToCurl"] = CurlMs > 0 ? WindowMs / CurlMs : 0;
    State.counters["EngineFloorToCurl"] = CurlMs > 0 ? FloorMs / CurlMs : 0;
    State.counters["WindowToEngineFloor"] = FloorMs > 0 ? WindowMs / FloorMs : 0;
    State.counters["RSSGrowthMB"] = double(Growth) / (1024.0 * 1024.0);
    State.counters["PeakRSSGrowthMB"] = double(PeakGrowth) / (1024.0 * 1024.0);
}

}  // namespace

// Each round moves the file three times, so the time the library reports covers all three
// downloads; the separate times are in the counters. Real time is used because much of the work is
// waiting or runs in other processes, which this thread's CPU time would miss.
BENCHMARK(BM_DownloadWindowAgainstCurl)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();
