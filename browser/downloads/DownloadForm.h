#pragma once
// One download's window: it accepts the page's download request at once into a temporary name
// in the download folder, asks where to save the file (and whether to replace one), moves the
// file there once the answers and the data are in, shows the status, the progress, the elapsed and
// remaining time and the speed, and ends with the file renamed into place (or removed on
// cancel and failure). Cancel becomes OK at the end. The window has its own taskbar entry.

#include <QPointer>
#include <QString>
#include <QWidget>

#include <cstdint>

class QCheckBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QWebEngineDownloadRequest;
class TIEDownloadMgr;

// A one-line text drawn with an ellipsis in the middle of the path when it is too long.
class TPathLabel : public QWidget {
public:
    using QWidget::QWidget;
    void SetText(const QString& Text);
    QString Text() const { return FText; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* Event) override;

private:
    QString FText;
};

class TDownloadForm : public QWidget {
    Q_OBJECT
public:
    explicit TDownloadForm(TIEDownloadMgr& Owner);
    ~TDownloadForm() override;

    // Shows the window for the page's request and asks where to save (when the owner says
    // so); the answer starts the transfer or, when refused, closes the window.
    void Start(QWebEngineDownloadRequest* Request);
    // The source address; the window names its host, " - " and the name of the file it writes
    // (the address's document part until there is a file name).
    void SetLocation(const QString& URL);
    void SetFileName(const QString& Path);

    // The progress of the transfer: the bar and caption on every call, the three time and speed
    // labels on the first call, on a status other than the data phase, and otherwise at most
    // once every 1000 ms of the owner's clock.
    void DownloadProgress(int64_t Progress, int64_t Max, uint32_t StatusCode);
    // The end of the transfer with its result code.
    void DownloadComplete(int32_t Result);

    QString FileName() const { return FFileName; }
    // The name the transfer writes to until it is complete (empty before it starts).
    QString TemporaryFileName() const { return FTempPath; }
    bool Finished() const { return FDone; }
    // The transfer has not ended yet (it may still wait for the questions' answers).
    bool Running() const { return !FDone && !FRefused; }
    // Whether Path is the name the running transfer writes to, or one the engine made of it.
    bool OwnsTemporary(const QString& Path) const;
    int32_t Result() const { return FResult; }
    // How often the time and speed labels were set.
    int LabelRefreshes() const { return FRefreshes; }

    // Follows the engine's new request for the transfer this window shows (a retry); false
    // when the window is not that transfer's or its end is shown already.
    bool Resume(QWebEngineDownloadRequest* Request);

private:
    void Attach(QWebEngineDownloadRequest* Request);
    void AskWhere(const QString& Proposed);
    void ShowLocation();
    void Chosen(const QString& Path);
    void Go(const QString& Path, bool Replace);
    void RequestStateChanged();
    void RequestProgress();
    void btnCancelClick();
    void Refuse();
    void RemoveTemporary();

    TIEDownloadMgr& FOwner;
    QPointer<QWebEngineDownloadRequest> FRequest;
    QString FURL, FFileName, FTempPath, FCaptionFormat;
    int64_t FLastRefresh = 0;
    bool FRefreshed = false;
    int64_t FDataStart = -1;
    int FRefreshes = 0;
    bool FReplace = false;
    bool FChosen = false;   // the questions are answered: FFileName is where the file goes
    bool FLocal = false;    // a file of this computer: nothing is copied before the answer
    bool FRefused = false;
    uint32_t FRequestId = 0;
    bool FDone = false;
    int32_t FResult = 0;

    QLabel* labelStatus;
    TPathLabel* labelLocation;
    QProgressBar* ProgressBar;
    QLabel* labelEstimatedTime;
    QLabel* labelElapsedTime;
    TPathLabel* labelFileName;
    QLabel* labelSpeed;
    QCheckBox* checkCloseOnComplete;
    QPushButton* btnCancel;
};
