#include "browser/downloads/DownloadForm.h"

#include "browser/downloads/DownloadNames.h"
#include "browser/downloads/DownloadTexts.h"
#include "browser/downloads/IEDownloadMgr.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGridLayout>
#include <QGuiApplication>
#include <QLabel>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QUrl>
#include <QWebEngineDownloadRequest>

#include <algorithm>

using namespace Qt::StringLiterals;

void TPathLabel::SetText(const QString& Text)
{
    FText = Text;
    setToolTip(Text);
    update();
}

QSize TPathLabel::sizeHint() const
{
    return QSize(100, fontMetrics().height());
}

void TPathLabel::paintEvent(QPaintEvent*)
{
    QPainter P(this);
    P.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
               fontMetrics().elidedText(FText, Qt::ElideMiddle, width()));
}

namespace {

QLabel* Caption(const QString& Text, QWidget* Parent, const char* Name)
{
    auto* L = new QLabel(Text, Parent);
    L->setObjectName(QString::fromLatin1(Name));
    return L;
}

// The window's result for how the page's transfer was interrupted.
int32_t InterruptResult(QWebEngineDownloadRequest::DownloadInterruptReason Reason)
{
    using R = QWebEngineDownloadRequest;
    switch (Reason) {
    case R::UserCanceled: return DownloadResult::Abort;
    case R::NetworkTimeout: return DownloadResult::ConnectionTimeout;
    case R::NetworkServerDown:
    case R::ServerUnreachable: return DownloadResult::ServerNotFound;
    case R::NetworkInvalidRequest: return DownloadResult::InvalidRequest;
    case R::ServerBadContent: return DownloadResult::ObjectNotFound;
    case R::ServerUnauthorized: return DownloadResult::AuthenticationRequired;
    case R::ServerCertProblem: return DownloadResult::SecurityProblem;
    case R::ServerFailed:
    case R::ServerForbidden: return DownloadResult::DataNotAvailable;
    case R::NetworkFailed:
    case R::NetworkDisconnected: return DownloadResult::DownloadFailure;
    default: break;
    }
    if (Reason >= R::FileFailed && Reason < R::NetworkFailed)
        return DownloadResult::StorageAccess;
    return DownloadResult::DownloadFailure;
}

QString TemporaryRefusedText(const QString& Path)
{
    return u"%1 はダウンロード中のファイルの一時ファイルです。\n別の名前を指定してください。"_s.arg(
        QDir::toNativeSeparators(Path));
}

// Room left for the suffix the engine adds to the name while it writes (".download", and a
// counter when that name is taken).
constexpr int EngineSuffixBytes = 24;

}  // namespace

// A window of its own with its own taskbar entry, so without a parent widget: it belongs to the
// main window through the manager, which closes it when the main window closes.
TDownloadForm::TDownloadForm(TIEDownloadMgr& Owner) : QWidget(nullptr, Qt::Window), FOwner(Owner)
{
    setObjectName(u"DownloadForm"_s);
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(u"ファイルのダウンロード"_s);
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    resize(430, 192);

    auto* Grid = new QGridLayout(this);
    labelStatus = Caption(u"ダウンロード先の確認"_s, this, "labelStatus");
    labelLocation = new TPathLabel(this);
    labelLocation->setObjectName(u"labelLocation"_s);
    ProgressBar = new QProgressBar(this);
    ProgressBar->setObjectName(u"ProgressBar"_s);
    ProgressBar->setTextVisible(false);
    ProgressBar->setRange(0, 1);
    ProgressBar->setValue(0);
    labelEstimatedTime = Caption(u"00:00:00"_s, this, "labelEstimatedTime");
    labelElapsedTime = Caption(u"00:00:00"_s, this, "labelElapsedTime");
    labelFileName = new TPathLabel(this);
    labelFileName->setObjectName(u"labelFileName"_s);
    labelSpeed = Caption(QString(), this, "labelSpeed");
    checkCloseOnComplete = new QCheckBox(u"ダウンロードの完了後、 このダイアログを閉じる"_s, this);
    checkCloseOnComplete->setObjectName(u"checkCloseOnComplete"_s);
    checkCloseOnComplete->setChecked(FOwner.CloseOnComplete);
    btnCancel = new QPushButton(u"キャンセル"_s, this);
    btnCancel->setObjectName(u"btnCancel"_s);
    connect(btnCancel, &QPushButton::clicked, this, &TDownloadForm::btnCancelClick);

    int Row = 0;
    Grid->addWidget(labelStatus, Row++, 0, 1, 4);
    Grid->addWidget(labelLocation, Row++, 0, 1, 4);
    Grid->addWidget(ProgressBar, Row++, 0, 1, 4);
    Grid->addWidget(Caption(u"推定残り時間: "_s, this, "labeEstimatedTimeCaption"), Row, 0);
    Grid->addWidget(labelEstimatedTime, Row, 1);
    Grid->addWidget(Caption(u"実行時間:"_s, this, "labelElapsedTimeCaption"), Row, 2);
    Grid->addWidget(labelElapsedTime, Row++, 3);
    Grid->addWidget(Caption(u"ダウンロード先"_s, this, "labelFileNameCaption"), Row, 0);
    Grid->addWidget(labelFileName, Row++, 1, 1, 3);
    Grid->addWidget(Caption(u"転送速度:"_s, this, "labelSpeedCaption"), Row, 0);
    Grid->addWidget(labelSpeed, Row++, 1, 1, 3);
    Grid->addWidget(checkCloseOnComplete, Row, 0, 1, 3);
    Grid->addWidget(btnCancel, Row++, 3, Qt::AlignRight);
    Grid->setColumnStretch(1, 1);
    Grid->setColumnStretch(3, 1);
}

TDownloadForm::~TDownloadForm()
{
    // A window that goes while its transfer runs takes the transfer and its partial file along.
    if (FRequest && !FDone && !FRequest->isFinished()) {
        disconnect(FRequest, nullptr, this, nullptr);
        FRequest->cancel();
    }
    if (!FDone)
        RemoveTemporary();
    FOwner.DownloadFormClose(*this, checkCloseOnComplete->isChecked());
}

void TDownloadForm::SetLocation(const QString& URL)
{
    FURL = URL;
    ShowLocation();
}

void TDownloadForm::SetFileName(const QString& Path)
{
    FFileName = Path;
    labelFileName->SetText(QDir::toNativeSeparators(Path));
    ShowLocation();
}

// The host and the name of the file the transfer writes (the address's last segment names a
// script as often as a file, "download.php" or "cd"); the whole address is the tool tip.
void TDownloadForm::ShowLocation()
{
    const QString Name = FFileName.isEmpty() ? URLFileName(FURL) : QFileInfo(FFileName).fileName();
    // A file of this computer has no host to name.
    const QString Host = QUrl(FURL).host();
    labelLocation->SetText(Host.isEmpty() ? Name : Host + u" - "_s + Name);
    labelLocation->setToolTip(FURL);
}

void TDownloadForm::Start(QWebEngineDownloadRequest* Request)
{
    SetLocation(Request->url().toString());
    QString Name = SafeDownloadName(Request->suggestedFileName());
    if (Name.isEmpty())
        Name = SafeDownloadName(URLFileName(Request->url().toString(QUrl::FullyEncoded)));
    const QString Folder = FOwner.DownloadFolder();
    const QString Proposed = QDir(Folder).filePath(Name);
    SetFileName(Proposed);
    if (const QScreen* Screen = QGuiApplication::primaryScreen())
        move(Screen->availableGeometry().center() - rect().center());
    show();
    // The engine drops a request that is not accepted before this handler returns, and the
    // questions are answered later: the transfer starts now under a temporary name in the
    // download folder, and the answer moves or removes that file.
    FTempPath = QDir(Folder).filePath(PartFileName(Folder, Name.isEmpty() ? u"download"_s : Name, EngineSuffixBytes));
    // A file of this computer is the user's already: a copy of it (a disk image, a sparse file
    // of gigabytes) is made only where the user says, and the transfer waits for the answer.
    FLocal = Request->url().isLocalFile();
    Attach(Request);
    if (!FOwner.AskWhereToSave() && !FLocal) {
        Chosen(Name.isEmpty() ? QDir(Folder).filePath(u"download"_s) : Proposed);
        return;
    }
    AskWhere(Proposed);
}

void TDownloadForm::AskWhere(const QString& Proposed)
{
    QPointer<TDownloadForm> Self(this);
    FOwner.AskFileName(*this, Proposed, [Self](const QString& Path) {
        if (!Self)
            return;
        if (Path.isEmpty())
            Self->Refuse();
        else
            Self->Chosen(Path);
    });
}

void TDownloadForm::Attach(QWebEngineDownloadRequest* Request)
{
    if (FRequest)
        disconnect(FRequest, nullptr, this, nullptr);
    FRequest = Request;
    FRequestId = Request->id();
    const QFileInfo Temp(FTempPath);
    Request->setDownloadDirectory(Temp.absolutePath());
    Request->setDownloadFileName(Temp.fileName());
    connect(Request, &QWebEngineDownloadRequest::receivedBytesChanged, this, &TDownloadForm::RequestProgress);
    connect(Request, &QWebEngineDownloadRequest::totalBytesChanged, this, &TDownloadForm::RequestProgress);
    connect(Request, &QWebEngineDownloadRequest::stateChanged, this, &TDownloadForm::RequestStateChanged);
    Request->accept();
    if (FLocal && !FChosen && !Request->isFinished())
        Request->pause();
    // A request can end inside accept (an answer already failed).
    if (FRequest && FRequest->isFinished())
        RequestStateChanged();
}

bool TDownloadForm::Resume(QWebEngineDownloadRequest* Request)
{
    // The engine asks again for a transfer it retries: the same window follows it, unless the
    // user has ended it already.
    if (FDone || FRefused || Request->id() != FRequestId)
        return false;
    Attach(Request);
    return true;
}

void TDownloadForm::Chosen(const QString& Path)
{
    // The transfer failed while the question was open; the window shows why. (It cannot have
    // ended well: a complete file waits for the answer.)
    if (FDone)
        return;
    QPointer<TDownloadForm> Self(this);
    // A running transfer's temporary (this one's or another window's) is no place for a file:
    // the transfer would write over it, or remove it at its end. The question is asked again.
    if (FOwner.IsTemporary(Path)) {
        const QString Proposed = FFileName;
        FOwner.Tell(*this, TemporaryRefusedText(Path), [Self, Proposed] {
            if (Self && !Self->FDone)
                Self->AskWhere(Proposed);
        });
        return;
    }
    if (!QFileInfo::exists(Path)) {
        Go(Path, false);
        return;
    }
    FOwner.AskReplace(*this, Path, [Self, Path](bool Replace) {
        if (!Self)
            return;
        if (Replace)
            Self->Go(Path, true);
        else
            Self->Refuse();
    });
}

void TDownloadForm::Refuse()
{
    // A refused question is no download: nothing of it stays and no end is reported.
    FRefused = true;
    if (FRequest) {
        disconnect(FRequest, nullptr, this, nullptr);
        if (!FRequest->isFinished())
            FRequest->cancel();
    }
    RemoveTemporary();
    close();
}

void TDownloadForm::Go(const QString& Path, bool Replace)
{
    const QFileInfo Target(Path);
    FReplace = Replace;
    FChosen = true;
    FCaptionFormat = u"%1% / "_s + Target.fileName();
    SetFileName(Target.absoluteFilePath());
    if (FDone)
        return;
    if (FRequest && FRequest->state() == QWebEngineDownloadRequest::DownloadCompleted) {
        RequestStateChanged();
        return;
    }
    if (FRequest && FRequest->isPaused())
        FRequest->resume();
    if (FRequest)
        RequestProgress();
    else
        DownloadProgress(0, 0, BindStatus::BeginDownloadData);
}

void TDownloadForm::RequestProgress()
{
    if (FRequest && !FDone)
        DownloadProgress(FRequest->receivedBytes(), std::max<int64_t>(0, FRequest->totalBytes()), BindStatus::DownloadingData);
}

void TDownloadForm::DownloadProgress(int64_t Progress, int64_t Max, uint32_t StatusCode)
{
    const int64_t Now = FOwner.Tick();
    if (FDataStart < 0 && StatusCode == BindStatus::DownloadingData)
        FDataStart = Now;
    if (StatusCode != BindStatus::DownloadingData || !FRefreshed || Now - FLastRefresh >= 1000) {
        const TProgressTexts T = ProgressTexts(Progress, Max, FDataStart < 0 ? -1 : Now - FDataStart);
        labelSpeed->setText(T.Speed);
        labelEstimatedTime->setText(T.EstimatedTime);
        labelElapsedTime->setText(T.ElapsedTime);
        FLastRefresh = Now;
        FRefreshed = true;
        ++FRefreshes;
    }
    // The bar counts in kilobytes once the size would not fit its range.
    const int Shift = Max > 0x7FFFFFFF ? 10 : 0;
    ProgressBar->setMaximum(int(std::max<int64_t>(1, Max >> Shift)));
    ProgressBar->setValue(int(std::min<int64_t>(Progress, std::max<int64_t>(Max, Progress)) >> Shift));
    labelStatus->setText(BindStatusText(StatusCode));
    const int Percent = int(double(Progress) / double(Max > 0 ? Max : 1) * 100.0);
    if (!FCaptionFormat.isEmpty())
        setWindowTitle(FCaptionFormat.arg(Max > 0 ? std::clamp(Percent, 0, 100) : 0));
}

void TDownloadForm::RequestStateChanged()
{
    if (!FRequest || FDone)
        return;
    using R = QWebEngineDownloadRequest;
    switch (FRequest->state()) {
    case R::DownloadCompleted: {
        // The whole file waits under its temporary name until the questions are answered.
        if (!FChosen) {
            RequestProgress();
            break;
        }
        int32_t Result = DownloadResult::Ok;
        if (FReplace && QFileInfo::exists(FFileName))
            QFile::remove(FFileName);
        // rename never replaces a file that appeared meanwhile.
        if (!QFile::rename(FTempPath, FFileName))
            Result = DownloadResult::StorageAccess;
        DownloadComplete(Result);
        break;
    }
    case R::DownloadCancelled: DownloadComplete(DownloadResult::Abort); break;
    case R::DownloadInterrupted: DownloadComplete(InterruptResult(FRequest->interruptReason())); break;
    default: break;
    }
}

bool TDownloadForm::OwnsTemporary(const QString& Path) const
{
    if (FTempPath.isEmpty() || FDone || FRefused)
        return false;
    // The folders as the file system sees them, so another spelling of the same folder is the same.
    const QFileInfo Chosen(Path), Temp(FTempPath);
    const auto Folder = [](const QFileInfo& F) {
        const QString Real = QFileInfo(F.absolutePath()).canonicalFilePath();
        return Real.isEmpty() ? QDir::cleanPath(F.absolutePath()) : Real;
    };
    return Chosen.fileName().startsWith(Temp.fileName()) && Folder(Chosen) == Folder(Temp);
}

void TDownloadForm::RemoveTemporary()
{
    if (FTempPath.isEmpty())
        return;
    // The engine writes to a name of its own made from ours (ours with a suffix) until it hands
    // the complete file over; the random part of ours makes every such name this window's.
    const QFileInfo Temp(FTempPath);
    QDir Folder = Temp.absoluteDir();
    for (const QString& Name : Folder.entryList(QDir::Files | QDir::Hidden | QDir::System))
        if (Name.startsWith(Temp.fileName()))
            Folder.remove(Name);
}

void TDownloadForm::DownloadComplete(int32_t Result)
{
    FDone = true;
    FResult = Result;
    if (Result != DownloadResult::Ok)
        RemoveTemporary();
    if (Result == DownloadResult::Ok && FRequest)
        DownloadProgress(FRequest->receivedBytes(), FRequest->receivedBytes(), BindStatus::EndDownloadData);
    btnCancel->setText(u"OK"_s);
    labelStatus->setText(DownloadResultText(Result));
    setWindowTitle(u"ダウンロードの完了"_s);
    Q_EMIT FOwner.DownloadFinished(this, Result);
    // Cancelled by the user: the window goes; a failure stays open with its text and OK.
    if (Result == DownloadResult::Abort || (Result == DownloadResult::Ok && checkCloseOnComplete->isChecked()))
        close();
}

void TDownloadForm::btnCancelClick()
{
    if (FDone) {
        close();
        return;
    }
    if (!FChosen || !FRequest || FRequest->isFinished()) {
        Refuse();
        return;
    }
    FRequest->cancel();
}
