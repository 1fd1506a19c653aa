#pragma once
// The download manager of the window: every file download a page starts (the profile's
// download request, which keeps the request's method, body, cookies and authentication) gets
// a download window of its own. With the option Browser/UseDownloadManager the window asks
// where to save; without it the file goes to the download folder. An existing file is never
// replaced without asking. A downloaded file is never opened or run.

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <cstdint>
#include <functional>

class QWebEngineDownloadRequest;
class QWebEngineProfile;
class TDownloadForm;
class TWendlarixOptions;

class TIEDownloadMgr : public QObject {
    Q_OBJECT
public:
    // Serves the downloads of Profile while it lives; Options are the window's live options.
    TIEDownloadMgr(QWebEngineProfile* Profile, TWendlarixOptions* Options, QObject* Parent);
    ~TIEDownloadMgr() override;

    // The state the next window's check box starts with; each closed window leaves its own.
    bool CloseOnComplete = false;
    QString UserAgent;

    // Opens a download window for the request.
    void Download(QWebEngineDownloadRequest* Request);

    // Whether a window asks where to save (the option; a file of this computer is asked for
    // always), and the folder it proposes.
    bool AskWhereToSave() const;
    QString DownloadFolder() const;
    void SetDownloadFolder(const QString& Folder) { FFolder = Folder; }

    // The questions, answered through Answer (at once or later); by default a save dialog and
    // a message box, replaced in tests. An empty path answers that the user cancelled.
    using TAskFileName = std::function<void(TDownloadForm& Form, const QString& Proposed,
                                            std::function<void(const QString& Chosen)> Answer)>;
    using TAskReplace = std::function<void(TDownloadForm& Form, const QString& Path, std::function<void(bool Replace)> Answer)>;
    // A message shown over a window; Done runs once it has been read.
    using TTell = std::function<void(TDownloadForm& Form, const QString& Text, std::function<void()> Done)>;
    void SetAskFileName(TAskFileName Ask) { FAskFileName = std::move(Ask); }
    void SetAskReplace(TAskReplace Ask) { FAskReplace = std::move(Ask); }
    void SetTell(TTell Tell) { FTell = std::move(Tell); }
    // The save dialog offers no running transfer's temporary.
    void AskFileName(TDownloadForm& Form, const QString& Proposed, std::function<void(const QString&)> Answer);
    void AskReplace(TDownloadForm& Form, const QString& Path, std::function<void(bool)> Answer);
    void Tell(TDownloadForm& Form, const QString& Text, std::function<void()> Done);

    // Whether Path is the temporary a running transfer writes to.
    bool IsTemporary(const QString& Path) const;

    // Milliseconds of a steady clock the windows refresh their labels by; replaceable in tests.
    void SetClock(std::function<int64_t()> Clock) { FClock = std::move(Clock); }
    int64_t Tick() const;

    // The download windows open now.
    QList<TDownloadForm*> Forms() const;
    // How many of them have a transfer that has not ended.
    int RunningCount() const;
    // The end of the main window: every download window closes, a running transfer is
    // cancelled and its temporary removed.
    void CloseAll();

    // A window is closing: its check box becomes the next window's start.
    void DownloadFormClose(TDownloadForm& Form, bool CheckState);

Q_SIGNALS:
    void FormOpened(TDownloadForm* Form);
    // The transfer of a window ended with Result (before the window may close itself).
    void DownloadFinished(TDownloadForm* Form, int32_t Result);

private:
    friend class TDownloadForm;
    TWendlarixOptions* FOptions;
    QString FFolder;
    TAskFileName FAskFileName;
    TAskReplace FAskReplace;
    TTell FTell;
    std::function<int64_t()> FClock;
    QList<QPointer<TDownloadForm>> FForms;
};
