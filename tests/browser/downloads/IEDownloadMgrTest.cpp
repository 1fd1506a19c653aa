#include "browser/downloads/DownloadForm.h"
#include "browser/downloads/DownloadTexts.h"
#include "browser/downloads/IEDownloadMgr.h"
#include "settings/WendlarixOptions.h"
#include "controls/MsgDlg.h"
#include "support/MainWindowFixture.h"
#include "support/WhenShown.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <atomic>

using namespace Qt::StringLiterals;

namespace {

constexpr qsizetype BigSize = 50 * 1024 * 1024;

QByteArray Pattern(qsizetype Size)
{
    QByteArray B(Size, Qt::Uninitialized);
    uint32_t X = 12345;
    for (qsizetype I = 0; I < Size; ++I) {
        X = X * 1103515245u + 12345u;
        B[I] = char(X >> 24);
    }
    return B;
}

QByteArray Attachment(const QByteArray& Disposition, const QByteArray& Body, int Status = 200)
{
    return "HTTP/1.1 " + QByteArray::number(Status) + (Status == 200 ? " OK" : " Not Found") +
           "\r\nContent-Type: application/octet-stream\r\nConnection: close\r\nContent-Disposition: " + Disposition +
           "\r\nContent-Length: " + QByteArray::number(Body.size()) + "\r\n\r\n" + Body;
}

// Serves the page with the links and the files behind them.
class TDownloadServer {
public:
    TDownloadServer()
        : Big(Pattern(BigSize)), FServer([this](TTestConn& C) { Serve(C); })
    {
    }
    QString URL(const char* Path) const { return QString::fromLatin1(FServer.Base() + Path); }
    const QByteArray Big;
    TRecorder Posted;
    std::atomic<bool> SlowStarted{false};
    std::atomic<int> ShortRequests{0};

private:
    void Serve(TTestConn& C)
    {
        const QByteArray Head = C.ReadHead();
        if (Head.isEmpty())
            return;
        const QByteArray Path = Head.split(' ').value(1);
        if (Path == "/page") {
            const QByteArray Body =
                "<html><head><title>Files</title></head><body>"
                "<a id=length href=/big-length>length</a> <a id=chunked href=/big-chunked>chunked</a>"
                "<a id=slow href=/slow>slow</a> <a id=missing href=/missing download>missing</a>"
                "<a id=evil href=/evil>evil</a> <a id=same href=/same>same</a>"
                "<a id=trickle href=/trickle>trickle</a> <a id=short href=/short>short</a>"
                "<a id=long href=/long>long</a> <a id=cd href=/cd>cd</a>"
                "<form id=f method=post action=/post><input name=q value='a b&c'></form></body></html>";
            C.Send("HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nConnection: close\r\nContent-Length: " +
                   QByteArray::number(Body.size()) + "\r\n\r\n" + Body);
        } else if (Path == "/big-length") {
            C.Send(Attachment("attachment; filename=\"big.bin\"", Big));
        } else if (Path == "/big-chunked") {
            C.Send("HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\nConnection: close\r\n"
                   "Content-Disposition: attachment; filename=\"chunked.bin\"\r\nTransfer-Encoding: chunked\r\n\r\n");
            for (qsizetype I = 0; I < Big.size(); I += 65536) {
                const QByteArray Piece = Big.mid(I, 65536);
                if (!C.Send(QByteArray::number(Piece.size(), 16) + "\r\n" + Piece + "\r\n"))
                    return;
            }
            C.Send("0\r\n\r\n");
        } else if (Path == "/post") {
            const qsizetype At = Head.toLower().indexOf("content-length:");
            const int Length = At < 0 ? 0 : Head.mid(At + 15, Head.indexOf('\r', At) - At - 15).trimmed().toInt();
            const QByteArray Body = C.ReadBytes(Length);
            Posted.Add(Head.left(Head.indexOf(' ')) + " " + Body);
            C.Send(Attachment("attachment; filename=\"post.txt\"", "posted:" + Body));
        } else if (Path == "/slow") {
            // Half the file, then nothing until the client goes away.
            C.Send("HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\nConnection: close\r\n"
                   "Content-Disposition: attachment; filename=\"slow.bin\"\r\nContent-Length: 4194304\r\n\r\n" +
                   Big.left(2097152));
            SlowStarted = true;
            C.WaitClose();
        } else if (Path == "/trickle") {
            // A file paced by the server, for a picture of a transfer under way.
            C.Send("HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\nConnection: close\r\n"
                   "Content-Disposition: attachment; filename=\"setup-2.4.1.tar.gz\"\r\nContent-Length: " +
                   QByteArray::number(Big.size()) + "\r\n\r\n");
            for (qsizetype I = 0; I < Big.size(); I += 262144) {
                if (!C.Send(Big.mid(I, 262144)))
                    return;
                std::this_thread::sleep_for(std::chrono::milliseconds(40));
            }
        } else if (Path == "/short") {
            // Promises 4 MB, sends 1 MB and goes: the engine retries such a transfer itself.
            ++ShortRequests;
            C.Send("HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\nConnection: close\r\n"
                   "Content-Disposition: attachment; filename=\"short.bin\"\r\nContent-Length: 4194304\r\n\r\n" +
                   Big.left(1048576));
            C.Close();
        } else if (Path == "/long") {
            C.Send(Attachment("attachment; filename=\"" + QByteArray(296, 'n') + ".txt\"", "long"));
        } else if (Path == "/cd") {
            C.Send(Attachment("attachment; filename=\"report.pdf\"", "report"));
        } else if (Path == "/missing") {
            C.Send(Attachment("attachment; filename=\"missing.bin\"", "not here", 404));
        } else if (Path == "/evil") {
            C.Send(Attachment("attachment; filename*=UTF-8''..%2F..%2F.%E6%97%A5%E6%9C%AC%E8%AA%9E.txt", "evil"));
        } else if (Path == "/same") {
            C.Send(Attachment("attachment; filename=\"same.txt\"", "second"));
        } else {
            C.Send("HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
        }
    }
    TTestServer FServer;
};

struct TFinished {
    QString FileName;
    int32_t Result = 0;
    QString Status;
};

class IEDownloadMgrTest : public MainWindowFixture {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(Folder.isValid());
        Main = NewWindow();
        Mgr = Main->findChild<TIEDownloadMgr*>();
        ASSERT_TRUE(Mgr);
        Mgr->SetDownloadFolder(Folder.path());
        Main->MainOptions()->Browser->SetBoolean(OptionIndex::Browser::UseDownloadManager, true);
        // The questions are answered on a later turn of the event loop, as a person answers
        // the real dialogs: the engine's download handler has returned by then.
        Mgr->SetAskFileName([this](TDownloadForm&, const QString& Proposed, std::function<void(const QString&)> Answer) {
            Proposals.append(Proposed);
            const QString Chosen = FileNameAnswer ? FileNameAnswer(Proposed) : Proposed;
            QTimer::singleShot(0, Mgr, [Answer, Chosen] { Answer(Chosen); });
        });
        Mgr->SetAskReplace([this](TDownloadForm&, const QString& Path, std::function<void(bool)> Answer) {
            ReplaceQuestions.append(Path);
            QTimer::singleShot(0, Mgr, [Answer, Replace = ReplaceAnswer] { Answer(Replace); });
        });
        QObject::connect(Mgr, &TIEDownloadMgr::FormOpened, Mgr, [this](TDownloadForm*) { ++Opened; });
        QObject::connect(Mgr, &TIEDownloadMgr::DownloadFinished, Mgr, [this](TDownloadForm* F, int32_t Result) {
            Finished.push_back({F->FileName(), Result, F->findChild<QLabel*>(u"labelStatus"_s)->text()});
        });
        Page = Main->Pages().OpenURL(Server.URL("/page"), nullptr, true);
        ASSERT_TRUE(Page);
        ASSERT_TRUE(Loaded(*Main, Page, u"Files"_s));
    }
    void TearDown() override
    {
        Page = nullptr;
        Main.reset();
    }

    // Runs a line of script in the page and waits for the download it starts to end.
    TFinished Download(const QString& Script)
    {
        const size_t Before = Finished.size();
        Eval(Page, Script);
        if (!WaitUntil([&] { return Finished.size() > Before; }, 120000))
            return {QString(), -1, u"no end"_s};
        return Finished.back();
    }
    // Starts the slow download and waits until its window shows data on the way.
    TDownloadForm* StartSlow()
    {
        Eval(Page, u"document.getElementById('slow').click()"_s);
        TDownloadForm* Form = nullptr;
        WaitUntil([&] {
            const auto Forms = Mgr->Forms();
            Form = Forms.isEmpty() ? nullptr : Forms.first();
            return Form && Form->findChild<QProgressBar*>(u"ProgressBar"_s)->value() > 0;
        });
        return Form;
    }
    QStringList FilesInFolder() const
    {
        QStringList R;
        QDirIterator It(Folder.path(), QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
        while (It.hasNext())
            R.append(QDir(Folder.path()).relativeFilePath(It.next()));
        R.sort();
        return R;
    }
    static QByteArray Content(const QString& File)
    {
        QFile F(File);
        return F.open(QIODevice::ReadOnly) ? F.readAll() : QByteArray();
    }

    TDownloadServer Server;
    QTemporaryDir Folder;
    std::unique_ptr<TformMain> Main;
    TIEDownloadMgr* Mgr = nullptr;
    TEmbeddedWB* Page = nullptr;
    QStringList Proposals, ReplaceQuestions;
    bool ReplaceAnswer = true;
    std::function<QString(const QString& Proposed)> FileNameAnswer;
    int Opened = 0;
    std::vector<TFinished> Finished;
};

}  // namespace

// A 50 MB file, sent with its length and sent in chunks, arrives whole under its own name, with
// nothing else left in the folder.
TEST_F(IEDownloadMgrTest, LargeFilesArriveWholeWithLengthAndChunked)
{
    const struct {
        const char* Link;
        const char* Name;
    } Cases[] = {{"length", "big.bin"}, {"chunked", "chunked.bin"}};
    QStringList Expected;
    for (const auto& C : Cases) {
        const TFinished F = Download(u"document.getElementById('%1').click()"_s.arg(QLatin1String(C.Link)));
        EXPECT_EQ(F.Result, DownloadResult::Ok) << C.Link << " " << F.Status.toStdString();
        EXPECT_EQ(F.Status, u"Download complete..."_s);
        EXPECT_EQ(F.FileName, QDir(Folder.path()).filePath(QLatin1String(C.Name)));
        const QByteArray Got = Content(F.FileName);
        EXPECT_EQ(Got.size(), BigSize) << C.Link;
        EXPECT_TRUE(Got == Server.Big) << C.Link;
        Expected.append(QLatin1String(C.Name));
    }
    Expected.sort();
    EXPECT_EQ(FilesInFolder(), Expected);
    EXPECT_EQ(Proposals.size(), 2);
}

// A form posted to an address that answers with a file: the download carries the form's method
// and body, not a second GET.
TEST_F(IEDownloadMgrTest, PostedFormDownloadsTheAnswer)
{
    const TFinished F = Download(u"document.getElementById('f').submit()"_s);
    ASSERT_EQ(F.Result, DownloadResult::Ok) << F.Status.toStdString();
    EXPECT_EQ(Content(F.FileName), QByteArray("posted:q=a+b%26c"));
    ASSERT_EQ(Server.Posted.Items().size(), 1u);
    EXPECT_EQ(Server.Posted.Last(), QByteArray("POST q=a+b%26c"));
}

// Cancel while the data flows: the window goes and no file, partial or whole, is left.
TEST_F(IEDownloadMgrTest, CancelMidwayLeavesNoFile)
{
    const size_t Before = Finished.size();
    Eval(Page, u"document.getElementById('slow').click()"_s);
    TDownloadForm* Form = nullptr;
    ASSERT_TRUE(WaitUntil([&] {
        const auto Forms = Mgr->Forms();
        Form = Forms.isEmpty() ? nullptr : Forms.first();
        return Form && Form->findChild<QProgressBar*>(u"ProgressBar"_s)->value() > 0;
    }));
    EXPECT_TRUE(Server.SlowStarted);
    EXPECT_FALSE(Form->TemporaryFileName().isEmpty());
    // Something of the transfer is on disk under the temporary name, never the target's.
    const QStringList During = FilesInFolder();
    ASSERT_FALSE(During.isEmpty());
    for (const QString& Name : During)
        EXPECT_TRUE(Name.startsWith(QFileInfo(Form->TemporaryFileName()).fileName())) << Name.toStdString();
    QPointer<TDownloadForm> Watch(Form);
    Form->findChild<QPushButton*>(u"btnCancel"_s)->click();
    ASSERT_TRUE(WaitUntil([&] { return Finished.size() > Before && !Watch; }));
    EXPECT_EQ(Finished.back().Result, DownloadResult::Abort);
    EXPECT_EQ(FilesInFolder(), QStringList());
}

// A 404 is a failure: the window stays open showing it, with OK, and no file is written.
TEST_F(IEDownloadMgrTest, NotFoundShowsTheFailureAndLeavesNoFile)
{
    const TFinished F = Download(u"document.getElementById('missing').click()"_s);
    EXPECT_NE(F.Result, DownloadResult::Ok);
    EXPECT_NE(F.Result, DownloadResult::Abort);
    EXPECT_EQ(F.Status, DownloadResultText(F.Result));
    ASSERT_EQ(Mgr->Forms().size(), 1);
    EXPECT_EQ(Mgr->Forms().first()->findChild<QPushButton*>(u"btnCancel"_s)->text(), u"OK"_s);
    EXPECT_EQ(FilesInFolder(), QStringList());
}

// A server's name that climbs folders, hides itself and is Japanese becomes a plain name in the
// download folder.
TEST_F(IEDownloadMgrTest, HostileNameBecomesASafeNameInTheFolder)
{
    const TFinished F = Download(u"document.getElementById('evil').click()"_s);
    ASSERT_EQ(F.Result, DownloadResult::Ok) << F.Status.toStdString();
    const QFileInfo Info(F.FileName);
    EXPECT_EQ(Info.absolutePath(), QFileInfo(Folder.path()).absoluteFilePath());
    EXPECT_FALSE(Info.fileName().startsWith(u'.')) << Info.fileName().toStdString();
    EXPECT_FALSE(Info.fileName().contains(u'/'));
    EXPECT_TRUE(Info.fileName().contains(u"日本語"_s)) << Info.fileName().toStdString();
    EXPECT_TRUE(Info.fileName().endsWith(u".txt"_s)) << Info.fileName().toStdString();
    EXPECT_EQ(Content(F.FileName), QByteArray("evil"));
    EXPECT_EQ(FilesInFolder(), QStringList{Info.fileName()});
}

// The same name twice: the second download asks; refused, the first file stays as it was and
// the window goes; agreed, the file is replaced.
TEST_F(IEDownloadMgrTest, SameNameTwiceAsksBeforeReplacing)
{
    const QString Target = QDir(Folder.path()).filePath(u"same.txt"_s);
    {
        QFile F(Target);
        ASSERT_TRUE(F.open(QIODevice::WriteOnly));
        F.write("first");
    }
    ReplaceAnswer = false;
    const size_t Before = Finished.size();
    Eval(Page, u"document.getElementById('same').click()"_s);
    ASSERT_TRUE(WaitUntil([&] { return ReplaceQuestions.size() == 1 && Mgr->Forms().isEmpty(); }));
    EXPECT_EQ(ReplaceQuestions.first(), Target);
    EXPECT_EQ(Content(Target), QByteArray("first"));

    ReplaceAnswer = true;
    const TFinished F = Download(u"document.getElementById('same').click()"_s);
    EXPECT_EQ(F.Result, DownloadResult::Ok);
    EXPECT_EQ(ReplaceQuestions.size(), 2);
    EXPECT_EQ(Content(Target), QByteArray("second"));
    EXPECT_EQ(Finished.size(), Before + 1);
    EXPECT_EQ(FilesInFolder(), QStringList{u"same.txt"_s});
}

// The same name with the option off (no save dialog): the replace question alone keeps the
// transfer waiting, and the answer decides what is left.
TEST_F(IEDownloadMgrTest, ReplaceQuestionWithoutTheSaveDialog)
{
    Main->MainOptions()->Browser->SetBoolean(OptionIndex::Browser::UseDownloadManager, false);
    const QString Target = QDir(Folder.path()).filePath(u"same.txt"_s);
    {
        QFile F(Target);
        ASSERT_TRUE(F.open(QIODevice::WriteOnly));
        F.write("first");
    }
    ReplaceAnswer = false;
    Eval(Page, u"document.getElementById('same').click()"_s);
    ASSERT_TRUE(WaitUntil([&] { return ReplaceQuestions.size() == 1 && Mgr->Forms().isEmpty(); }));
    EXPECT_EQ(Content(Target), QByteArray("first"));
    EXPECT_EQ(FilesInFolder(), QStringList{u"same.txt"_s});

    ReplaceAnswer = true;
    const TFinished F = Download(u"document.getElementById('same').click()"_s);
    EXPECT_EQ(F.Result, DownloadResult::Ok) << F.Status.toStdString();
    EXPECT_EQ(Content(Target), QByteArray("second"));
    EXPECT_EQ(FilesInFolder(), QStringList{u"same.txt"_s});
    EXPECT_TRUE(Proposals.isEmpty());
}

// The save dialog's answer decides where the file goes: another folder gets the whole file and
// the download folder keeps nothing; a cancelled dialog leaves nothing anywhere and reports no end.
TEST_F(IEDownloadMgrTest, SaveDialogAnswerMovesOrRemovesTheTransfer)
{
    QTemporaryDir Other;
    ASSERT_TRUE(Other.isValid());
    const QString Elsewhere = QDir(Other.path()).filePath(u"elsewhere.bin"_s);
    FileNameAnswer = [&](const QString&) { return Elsewhere; };
    const TFinished F = Download(u"document.getElementById('length').click()"_s);
    ASSERT_EQ(F.Result, DownloadResult::Ok) << F.Status.toStdString();
    EXPECT_EQ(F.FileName, Elsewhere);
    EXPECT_TRUE(Content(Elsewhere) == Server.Big);
    EXPECT_EQ(FilesInFolder(), QStringList());
    EXPECT_EQ(QDir(Other.path()).entryList(QDir::Files | QDir::Hidden), QStringList{u"elsewhere.bin"_s});
    ASSERT_EQ(Mgr->Forms().size(), 1);
    Mgr->Forms().first()->findChild<QPushButton*>(u"btnCancel"_s)->click();
    ASSERT_TRUE(WaitUntil([&] { return Mgr->Forms().isEmpty(); }));

    FileNameAnswer = [](const QString&) { return QString(); };
    const size_t Before = Finished.size();
    Eval(Page, u"document.getElementById('length').click()"_s);
    ASSERT_TRUE(WaitUntil([&] { return Proposals.size() == 2 && Mgr->Forms().isEmpty(); }));
    EXPECT_EQ(Finished.size(), Before);
    // The cancelled transfer may still be winding down in the engine: nothing of it appears.
    ASSERT_TRUE(WaitUntil([&] { return FilesInFolder().isEmpty(); }));
    EXPECT_EQ(QDir(Other.path()).entryList(QDir::Files | QDir::Hidden), QStringList{u"elsewhere.bin"_s});
}

// A reply shorter than it promised, which the engine retries underneath: one window follows the
// transfer to an end it shows, and nothing partial is left.
TEST_F(IEDownloadMgrTest, RetriedTransferKeepsOneWindowThatEnds)
{
    // Without a question: the retries alone are under test.
    Main->MainOptions()->Browser->SetBoolean(OptionIndex::Browser::UseDownloadManager, false);
    const TFinished F = Download(u"document.getElementById('short').click()"_s);
    EXPECT_NE(F.Result, DownloadResult::Ok) << F.Status.toStdString();
    EXPECT_EQ(F.Status, DownloadResultText(F.Result));
    EXPECT_EQ(Opened, 1) << Server.ShortRequests.load() << " requests";
    const auto Forms = Mgr->Forms();
    ASSERT_EQ(Forms.size(), 1);
    EXPECT_TRUE(Forms.first()->Finished());
    EXPECT_EQ(Forms.first()->findChild<QPushButton*>(u"btnCancel"_s)->text(), u"OK"_s);
    EXPECT_EQ(FilesInFolder(), QStringList());
}

// A server's name of 300 characters: the file is written under a name the file system takes.
TEST_F(IEDownloadMgrTest, OverlongNameIsWritten)
{
    Main->MainOptions()->Browser->SetBoolean(OptionIndex::Browser::UseDownloadManager, false);
    const TFinished F = Download(u"document.getElementById('long').click()"_s);
    ASSERT_EQ(F.Result, DownloadResult::Ok) << F.Status.toStdString();
    const QString Name = QFileInfo(F.FileName).fileName();
    EXPECT_LE(Name.toUtf8().size(), 255);
    EXPECT_TRUE(Name.endsWith(u".txt"_s)) << Name.toStdString();
    EXPECT_EQ(Content(F.FileName), QByteArray("long"));
    EXPECT_EQ(FilesInFolder(), QStringList{Name});
}

// With the option off the file goes to the download folder without the question.
TEST_F(IEDownloadMgrTest, WithoutTheOptionTheFileGoesToTheFolder)
{
    Main->MainOptions()->Browser->SetBoolean(OptionIndex::Browser::UseDownloadManager, false);
    const TFinished F = Download(u"document.getElementById('same').click()"_s);
    EXPECT_EQ(F.Result, DownloadResult::Ok);
    EXPECT_TRUE(Proposals.isEmpty());
    EXPECT_EQ(Content(QDir(Folder.path()).filePath(u"same.txt"_s)), QByteArray("second"));
}

// A file of this computer opened by its file: address is copied only where the user says, also
// with the option off: refused, a 2 GB sparse file leaves nothing in the download folder; taken,
// a file arrives whole. Its window names the file alone (there is no host).
TEST_F(IEDownloadMgrTest, LocalFileIsCopiedOnlyWhereTheUserSays)
{
    Main->MainOptions()->Browser->SetBoolean(OptionIndex::Browser::UseDownloadManager, false);
    QTemporaryDir Local;
    const QString Sparse = Local.filePath(u"sparse.bin"_s);
    {
        QFile F(Sparse);
        ASSERT_TRUE(F.open(QIODevice::WriteOnly));
        ASSERT_TRUE(F.resize(qint64(2) << 30));
    }
    const QString Small = Local.filePath(u"small.bin"_s);
    const QByteArray Bytes = Pattern(1 << 20);
    {
        QFile F(Small);
        ASSERT_TRUE(F.open(QIODevice::WriteOnly));
        ASSERT_EQ(F.write(Bytes), Bytes.size());
    }
    QString Shown;
    FileNameAnswer = [&](const QString&) {
        Shown = Mgr->Forms().value(0)->findChild<TPathLabel*>(u"labelLocation"_s)->Text();
        return QString();
    };
    Main->Pages().NavigateBrowser(Page, QUrl::fromLocalFile(Sparse).toString());
    ASSERT_TRUE(WaitUntil([&] { return !Proposals.isEmpty() && Mgr->Forms().isEmpty(); }, 60000));
    EXPECT_EQ(Proposals, QStringList{QDir(Folder.path()).filePath(u"sparse.bin"_s)});
    EXPECT_EQ(Shown, u"sparse.bin"_s);
    // The refused transfer's temporary goes with the engine's cancel, which ends on its own
    // thread: it is waited for.
    EXPECT_TRUE(WaitUntil([&] { return FilesInFolder().isEmpty(); })) << FilesInFolder().join(u' ').toStdString();
    EXPECT_TRUE(Finished.empty());

    const QString Chosen = QDir(Folder.path()).filePath(u"mine.bin"_s);
    FileNameAnswer = [&](const QString&) { return Chosen; };
    Main->Pages().NavigateBrowser(Page, QUrl::fromLocalFile(Small).toString());
    ASSERT_TRUE(WaitUntil([&] { return !Finished.empty(); }, 60000));
    EXPECT_EQ(Finished.back().Result, DownloadResult::Ok) << Finished.back().Status.toStdString();
    EXPECT_EQ(Proposals.size(), 2);
    EXPECT_TRUE(Content(Chosen) == Bytes);
    EXPECT_EQ(FilesInFolder(), QStringList{u"mine.bin"_s});
}

// During a real transfer on a clock that moves 250 ms per progress report, the time and speed
// labels change at most once a simulated second.
TEST_F(IEDownloadMgrTest, ProgressLabelsRefreshAtMostOnceASecond)
{
    int64_t Now = 0;
    int Reports = 0;
    Mgr->SetClock([&] {
        ++Reports;
        return Now += 250;
    });
    // A transfer the server paces over some seconds, so the engine reports it many times
    // however fast the machine is.
    const TFinished F = Download(u"document.getElementById('trickle').click()"_s);
    ASSERT_EQ(F.Result, DownloadResult::Ok);
    ASSERT_EQ(Mgr->Forms().size(), 1);
    const TDownloadForm* Form = Mgr->Forms().first();
    // Enough reports that refreshing on each would show.
    ASSERT_GE(Reports, 6);
    // One refresh per 1000 ms of the clock, plus the start and the end (not the data phase).
    EXPECT_LE(Form->LabelRefreshes(), Now / 1000 + 2) << Reports;
    EXPECT_LT(Form->LabelRefreshes(), Reports);
    EXPECT_GE(Form->LabelRefreshes(), 2);
}

// The refresh rule on its own, against a clock the test sets.
TEST(DownloadFormTest, LabelsRefreshOnFirstReportThenEverySecondOfData)
{
    TIEDownloadMgr Mgr(nullptr, nullptr, nullptr);
    int64_t Now = 0;
    Mgr.SetClock([&] { return Now; });
    TDownloadForm Form(Mgr);
    auto* Speed = Form.findChild<QLabel*>(u"labelSpeed"_s);
    const struct {
        int64_t At;
        int64_t Progress;
        uint32_t Status;
        int Refreshes;
    } Steps[] = {
        {0, 0, BindStatus::DownloadingData, 1},   {500, 500, BindStatus::DownloadingData, 1},
        {999, 999, BindStatus::DownloadingData, 1}, {1000, 2000, BindStatus::DownloadingData, 2},
        {1999, 3000, BindStatus::DownloadingData, 2}, {2000, 2500, BindStatus::DownloadingData, 3},
        {2001, 2600, BindStatus::DownloadingData, 3}, {2002, 2600, BindStatus::EndDownloadData, 4},
        {5000, 9000, BindStatus::DownloadingData, 5},
    };
    for (const auto& S : Steps) {
        Now = S.At;
        Form.DownloadProgress(S.Progress, 10000, S.Status);
        EXPECT_EQ(Form.LabelRefreshes(), S.Refreshes) << S.At;
    }
    EXPECT_EQ(Speed->text(), u"1.8 kb/sec"_s);
}

// Draws the download window in the middle of a transfer into $WLX_DOWNLOAD_SHOT (for the README:
// docs/download-window.png); skipped when the variable is not set.
TEST_F(IEDownloadMgrTest, DownloadWindowShot)
{
    const QString File = qEnvironmentVariable("WLX_DOWNLOAD_SHOT");
    if (File.isEmpty())
        GTEST_SKIP() << "WLX_DOWNLOAD_SHOT names the picture to write";
    Eval(Page, u"document.getElementById('trickle').click()"_s);
    TDownloadForm* Form = nullptr;
    ASSERT_TRUE(WaitUntil([&] {
        const auto Forms = Mgr->Forms();
        Form = Forms.isEmpty() ? nullptr : Forms.first();
        if (!Form)
            return false;
        const auto* Bar = Form->findChild<QProgressBar*>(u"ProgressBar"_s);
        return !Form->findChild<QLabel*>(u"labelEstimatedTime"_s)->text().isEmpty() && Bar->value() > Bar->maximum() / 5;
    }));
    QFont Font(u"Noto Sans CJK JP"_s);
    Font.setPixelSize(12);
    Form->setFont(Font);
    EXPECT_TRUE(Form->grab().save(File, "PNG"));
    Form->findChild<QPushButton*>(u"btnCancel"_s)->click();
    ASSERT_TRUE(WaitUntil([&] { return Mgr->Forms().isEmpty(); }));
}

// The window names the host and the file it writes, not the address's last segment: the
// server's name while the question is open, the chosen name once it is answered.
TEST_F(IEDownloadMgrTest, WindowNamesTheFileItWrites)
{
    QString WhileAsked;
    FileNameAnswer = [&](const QString&) {
        WhileAsked = Mgr->Forms().value(0)->findChild<TPathLabel*>(u"labelLocation"_s)->Text();
        return QDir(Folder.path()).filePath(u"mine.pdf"_s);
    };
    const TFinished F = Download(u"document.getElementById('cd').click()"_s);
    ASSERT_EQ(F.Result, DownloadResult::Ok) << F.Status.toStdString();
    EXPECT_EQ(WhileAsked, u"127.0.0.1 - report.pdf"_s);
    ASSERT_EQ(Mgr->Forms().size(), 1);
    const auto* Location = Mgr->Forms().first()->findChild<TPathLabel*>(u"labelLocation"_s);
    EXPECT_EQ(Location->Text(), u"127.0.0.1 - mine.pdf"_s);
    EXPECT_EQ(Location->toolTip(), Server.URL("/cd"));
    EXPECT_EQ(Content(QDir(Folder.path()).filePath(u"mine.pdf"_s)), QByteArray("report"));
}

// The real save dialog while the transfer already writes under its temporary name: the
// temporary is not offered, and a name equal to it is refused with a message and asked again;
// the file goes where the second answer says and nothing else is left.
TEST_F(IEDownloadMgrTest, SaveDialogRefusesTheTransfersTemporary)
{
    {
        QFile F(QDir(Folder.path()).filePath(u"other.txt"_s));
        ASSERT_TRUE(F.open(QIODevice::WriteOnly));
    }
    Mgr->SetAskFileName(nullptr);
    Eval(Page, u"document.getElementById('same').click()"_s);
    TDownloadForm* Form = nullptr;
    QFileDialog* Dialog = nullptr;
    ASSERT_TRUE(WaitUntil([&] {
        Form = Mgr->Forms().value(0);
        Dialog = Form ? Form->findChild<QFileDialog*>() : nullptr;
        return Dialog && Dialog->isVisible();
    }));
    const QString TempName = QFileInfo(Form->TemporaryFileName()).fileName();
    ASSERT_FALSE(TempName.isEmpty());
    // The folder as the dialog reads it holds the temporary (the name the engine writes).
    auto* Files = Dialog->findChild<QFileSystemModel*>();
    ASSERT_TRUE(Files);
    QString Written;
    ASSERT_TRUE(WaitUntil([&] {
        const QModelIndex Root = Files->index(Folder.path());
        QStringList Names;
        for (int Row = 0; Row < Files->rowCount(Root); ++Row)
            Names.append(Files->fileName(Files->index(Row, 0, Root)));
        for (const QString& Name : Names)
            if (Name.startsWith(TempName))
                Written = Name;
        return !Written.isEmpty() && Names.contains(u"other.txt"_s);
    }));
    // What the dialog lists.
    auto* List = Dialog->findChild<QListView*>(u"listView"_s);
    ASSERT_TRUE(List);
    QStringList Listed;
    ASSERT_TRUE(WaitUntil([&] {
        Listed.clear();
        for (int Row = 0; Row < List->model()->rowCount(List->rootIndex()); ++Row)
            Listed.append(List->model()->index(Row, 0, List->rootIndex()).data().toString());
        return Listed.contains(u"other.txt"_s);
    }));
    EXPECT_EQ(Listed, QStringList{u"other.txt"_s});

    // Chosen all the same (typed in): refused with a message that names it.
    QString Told;
    Mgr->SetTell([&](TDownloadForm&, const QString& Text, std::function<void()> Done) {
        Told = Text;
        QTimer::singleShot(0, Mgr, Done);
    });
    // The name typed into the dialog and Enter, as a person answers it.
    const auto Answer = [](QFileDialog* D, const QString& Name) {
        auto* Edit = D->findChild<QLineEdit*>(u"fileNameEdit"_s);
        ASSERT_TRUE(Edit);
        Edit->setText(Name);
        QTest::keyClick(Edit, Qt::Key_Return);
    };
    const QPointer<QFileDialog> First(Dialog);
    Answer(Dialog, Written);
    // The first dialog is closed (it goes once the event loop runs again) and a new one asks.
    ASSERT_TRUE(WaitUntil([&] {
        Dialog = nullptr;
        for (QFileDialog* D : Form->findChildren<QFileDialog*>())
            if (D != First && D->isVisible())
                Dialog = D;
        return !Told.isEmpty() && Dialog;
    })) << Told.toStdString();
    EXPECT_TRUE(Told.contains(Written)) << Told.toStdString();
    EXPECT_TRUE(ReplaceQuestions.isEmpty());

    const size_t Before = Finished.size();
    Answer(Dialog, u"mine.txt"_s);
    ASSERT_TRUE(WaitUntil([&] { return Finished.size() > Before; }));
    EXPECT_EQ(Finished.back().Result, DownloadResult::Ok) << Finished.back().Status.toStdString();
    EXPECT_EQ(Content(QDir(Folder.path()).filePath(u"mine.txt"_s)), QByteArray("second"));
    EXPECT_EQ(FilesInFolder(), (QStringList{u"mine.txt"_s, u"other.txt"_s}));
}

// A quit while a download runs asks once, and nothing else: キャンセル keeps the window and the
// transfer; 中止して終了 cancels it, removes its temporary and closes the window without the
// quit question.
TEST_F(IEDownloadMgrTest, QuitWithARunningDownloadAsksOnce)
{
    int QuitQuestions = 0;
    Main->SetExecuteDialog([&](TCheckMessageDialog&) { return ++QuitQuestions, mrYes; });
    TDownloadForm* Form = StartSlow();
    ASSERT_TRUE(Form);
    const QString TempName = QFileInfo(Form->TemporaryFileName()).fileName();
    ASSERT_FALSE(FilesInFolder().isEmpty());

    QStringList Asked;
    const auto Answer = [&](const char* Button) {
        WhenShown<QMessageBox>([&, Button](QMessageBox& Box) {
            Asked.append(Box.text());
            Box.findChild<QPushButton*>(QLatin1String(Button))->click();
        });
    };
    Answer("btnKeepWindow");
    EXPECT_FALSE(Main->close());
    ASSERT_EQ(Asked.size(), 1);
    EXPECT_TRUE(Asked.first().contains(u"1 件"_s)) << Asked.first().toStdString();
    ASSERT_EQ(Mgr->Forms().size(), 1);
    EXPECT_FALSE(Mgr->Forms().first()->Finished());
    const QStringList During = FilesInFolder();
    ASSERT_FALSE(During.isEmpty());
    EXPECT_TRUE(During.first().startsWith(TempName));

    Answer("btnCancelDownloadsAndQuit");
    EXPECT_TRUE(Main->close());
    EXPECT_EQ(Asked.size(), 2);
    EXPECT_EQ(QuitQuestions, 0);
    EXPECT_TRUE(Mgr->Forms().isEmpty());
    EXPECT_TRUE(WaitUntil([&] { return FilesInFolder().isEmpty(); })) << FilesInFolder().join(u' ').toStdString();
}

// The end of the session with a download running asks nothing: the download window goes with
// the main window, the transfer is cancelled and its temporary removed.
TEST_F(IEDownloadMgrTest, TerminationCancelsDownloadsWithoutAsking)
{
    int QuitQuestions = 0;
    Main->SetExecuteDialog([&](TCheckMessageDialog&) { return ++QuitQuestions, mrYes; });
    const QPointer<TDownloadForm> Form = StartSlow();
    ASSERT_TRUE(Form);
    // Any box that shows is counted and dismissed.
    int Boxes = 0;
    QTimer Watch;
    QObject::connect(&Watch, &QTimer::timeout, [&] {
        if (QWidget* Modal = QApplication::activeModalWidget()) {
            ++Boxes;
            Modal->close();
        }
    });
    Watch.start(5);
    Main->Terminate();
    EXPECT_FALSE(Form);
    EXPECT_EQ(QuitQuestions, 0);
    EXPECT_EQ(Boxes, 0);
    EXPECT_TRUE(WaitUntil([&] { return FilesInFolder().isEmpty(); })) << FilesInFolder().join(u' ').toStdString();
}

// The main window closes while a download's own save dialog is open, by a quit that cancels the
// download and by the end of the session: the dialog and its window go with the main window,
// and the transfer's temporary with them.
TEST_F(IEDownloadMgrTest, SaveDialogOpenWhenTheMainWindowClosesGoesWithIt)
{
    for (const bool Terminated : {false, true}) {
        SCOPED_TRACE(Terminated);
        if (!Main) {
            Main = NewWindow();
            Mgr = Main->findChild<TIEDownloadMgr*>();
            Mgr->SetDownloadFolder(Folder.path());
            Main->MainOptions()->Browser->SetBoolean(OptionIndex::Browser::UseDownloadManager, true);
            Page = Main->Pages().OpenURL(Server.URL("/page"), nullptr, true);
            ASSERT_TRUE(Loaded(*Main, Page, u"Files"_s));
        }
        Main->SetExecuteDialog([](TCheckMessageDialog&) { return mrYes; });
        Mgr->SetAskFileName(nullptr);
        Eval(Page, u"document.getElementById('slow').click()"_s);
        QPointer<TDownloadForm> Form;
        QPointer<QFileDialog> Dialog;
        ASSERT_TRUE(WaitUntil([&] {
            Form = Mgr->Forms().value(0);
            Dialog = Form ? Form->findChild<QFileDialog*>() : nullptr;
            return Dialog && Dialog->isVisible() && !FilesInFolder().isEmpty();
        }));
        if (Terminated) {
            Main->Terminate();
        } else {
            WhenShown<QMessageBox>([](QMessageBox& Box) { Box.findChild<QPushButton*>(u"btnCancelDownloadsAndQuit"_s)->click(); });
            EXPECT_TRUE(Main->close());
        }
        EXPECT_TRUE(WaitUntil([&] { return !Form && !Dialog; }));
        EXPECT_TRUE(WaitUntil([&] { return FilesInFolder().isEmpty(); })) << FilesInFolder().join(u' ').toStdString();
        Page = nullptr;
        Main.reset();
    }
}
