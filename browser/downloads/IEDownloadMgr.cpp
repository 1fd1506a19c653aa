/*
 * Gives each accepted download a window of its own and keeps the list of those windows, which
 * counting, lookup and shutdown all walk. A request is first offered to the listed windows and
 * gets a new one when none takes it. The questions a window may put to the user go to a
 * replaceable function if one is set, else to a Qt dialog that does not block, so an answer can
 * arrive after the call has returned. The list holds guarded pointers: a destroyed window reads as
 * null there and has to be skipped or pruned.
 */
#include "browser/downloads/IEDownloadMgr.h"

#include "browser/downloads/DownloadForm.h"
#include "settings/WendlarixOptions.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QMessageBox>
#include <QSortFilterProxyModel>
#include <QStandardPaths>
#include <QWebEngineDownloadRequest>
#include <QWebEngineProfile>

using namespace Qt::StringLiterals;

namespace {

// The save dialog's list without the files the running transfers write to.
class TNoTemporaries : public QSortFilterProxyModel {
public:
    TNoTemporaries(const TIEDownloadMgr& Mgr, QObject* Parent) : QSortFilterProxyModel(Parent), FMgr(Mgr) {}

protected:
    bool filterAcceptsRow(int Row, const QModelIndex& Parent) const override
    {
        // Row and Parent belong to the source model, so the path is taken from there and not from
        // the proxy. While the source is not a file system model, all rows pass.
        const auto* Files = qobject_cast<const QFileSystemModel*>(sourceModel());
        return !Files || !FMgr.IsTemporary(Files->filePath(Files->index(Row, 0, Parent)));
    }

private:
    const TIEDownloadMgr& FMgr;
};

}  // namespace

TIEDownloadMgr::TIEDownloadMgr(QWebEngineProfile* Profile, TWendlarixOptions* Options, QObject* Parent)
    : QObject(Parent), FOptions(Options)
{
    // Only the starting value: DownloadFormClose overwrites it with the state of the window that
    // closes.
    if (FOptions && FOptions->Browser)
        CloseOnComplete = FOptions->Browser->GetBoolean(OptionIndex::Browser::DownloadFormCloseOnComplete);
    if (Profile)
        connect(Profile, &QWebEngineProfile::downloadRequested, this, &TIEDownloadMgr::Download);
}

TIEDownloadMgr::~TIEDownloadMgr()
{
    CloseAll();
}

void TIEDownloadMgr::CloseAll()
{
    // Each window cancels its transfer and removes its temporary as it goes.
    const QList<QPointer<TDownloadForm>> Forms = FForms;
    // The loop walks a copy because DownloadFormClose removes entries from FForms, which would
    // upset an iteration over the member itself. Deleting a null pointer does nothing, so windows
    // already gone need no test.
    for (const QPointer<TDownloadForm>& F : Forms)
        delete F.data();
    FForms.clear();
}

int TIEDownloadMgr::RunningCount() const
{
    int N = 0;
    for (const QPointer<TDownloadForm>& F : FForms)
        if (F && F->Running())
            ++N;
    return N;
}

bool TIEDownloadMgr::IsTemporary(const QString& Path) const
{
    for (const QPointer<TDownloadForm>& F : FForms)
        if (F && F->OwnsTemporary(Path))
            return true;
    return false;
}

void TIEDownloadMgr::Download(QWebEngineDownloadRequest* Request)
{
    // Saving a page as a file is the page commands' business, not a download window's.
    if (!Request || Request->isSavePageDownload() || Request->state() != QWebEngineDownloadRequest::DownloadRequested)
        return;
    // Drops the entries of windows that were destroyed without passing through DownloadFormClose.
    FForms.removeAll(nullptr);
    // A transfer the engine starts again underneath keeps its window.
    for (const QPointer<TDownloadForm>& F : FForms)
        if (F && F->Resume(Request))
            return;
    auto* Form = new TDownloadForm(*this);
    // The window is listed and announced before it starts, so IsTemporary and RunningCount already
    // cover it when Start runs, and listeners of FormOpened can connect before the transfer does
    // anything.
    FForms.append(Form);
    Q_EMIT FormOpened(Form);
    Form->Start(Request);
}

bool TIEDownloadMgr::AskWhereToSave() const
{
    return FOptions && FOptions->Browser && FOptions->Browser->GetBoolean(OptionIndex::Browser::UseDownloadManager);
}

QString TIEDownloadMgr::DownloadFolder() const
{
    // A folder set by SetDownloadFolder wins unchecked; the system's download folder counts only
    // if it exists as a directory, and the home folder is the last resort.
    if (!FFolder.isEmpty())
        return FFolder;
    const QString Folder = QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
    if (!Folder.isEmpty() && QFileInfo(Folder).isDir())
        return Folder;
    return QDir::homePath();
}

void TIEDownloadMgr::AskFileName(TDownloadForm& Form, const QString& Proposed, std::function<void(const QString&)> Answer)
{
    if (FAskFileName) {
        FAskFileName(Form, Proposed, std::move(Answer));
        return;
    }
    // The overwrite question is the window's own, asked after the choice.
    auto* Dialog = new QFileDialog(&Form, Form.windowTitle(), Proposed);
    Dialog->setAcceptMode(QFileDialog::AcceptSave);
    Dialog->setOption(QFileDialog::DontConfirmOverwrite);
    // The program's own dialog: a desktop's dialog would list the temporaries.
    Dialog->setOption(QFileDialog::DontUseNativeDialog);
    Dialog->setProxyModel(new TNoTemporaries(*this, Dialog));
    Dialog->setAttribute(Qt::WA_DeleteOnClose);
    auto Shared = std::make_shared<std::function<void(const QString&)>>(std::move(Answer));
    // The signal comes for a cancelled dialog too, which answers with an empty path. With the form
    // as context, the answer is not called once the form is gone.
    connect(Dialog, &QFileDialog::finished, &Form, [Dialog, Shared](int Result) {
        const QStringList Files = Dialog->selectedFiles();
        (*Shared)(Result == QDialog::Accepted && !Files.isEmpty() ? Files.first() : QString());
    });
    Dialog->open();
}

void TIEDownloadMgr::AskReplace(TDownloadForm& Form, const QString& Path, std::function<void(bool)> Answer)
{
    if (FAskReplace) {
        FAskReplace(Form, Path, std::move(Answer));
        return;
    }
    auto* Box = new QMessageBox(QMessageBox::Question, u"確認"_s,
                                u"%1 は既に存在します。\n置き換えますか?"_s.arg(QDir::toNativeSeparators(Path)),
                                QMessageBox::Yes | QMessageBox::No, &Form);
    // Enter keeps the existing file, and any result other than Yes counts as a refusal.
    Box->setDefaultButton(QMessageBox::No);
    Box->setAttribute(Qt::WA_DeleteOnClose);
    connect(Box, &QMessageBox::finished, &Form, [Answer = std::move(Answer)](int Result) { Answer(Result == QMessageBox::Yes); });
    Box->open();
}

void TIEDownloadMgr::Tell(TDownloadForm& Form, const QString& Text, std::function<void()> Done)
{
    if (FTell) {
        FTell(Form, Text, std::move(Done));
        return;
    }
    auto* Box = new QMessageBox(QMessageBox::Warning, Form.windowTitle(), Text, QMessageBox::Ok, &Form);
    Box->setAttribute(Qt::WA_DeleteOnClose);
    // Done runs however the box is closed, unless the form is destroyed first.
    connect(Box, &QMessageBox::finished, &Form, [Done = std::move(Done)](int) { Done(); });
    Box->open();
}

int64_t TIEDownloadMgr::Tick() const
{
    if (FClock)
        return FClock();
    // Started by the first call and shared by all managers, so only the difference between two
    // ticks means anything.
    static QElapsedTimer Steady = [] {
        QElapsedTimer T;
        T.start();
        return T;
    }();
    return Steady.elapsed();
}

QList<TDownloadForm*> TIEDownloadMgr::Forms() const
{
    QList<TDownloadForm*> R;
    for (const QPointer<TDownloadForm>& F : FForms)
        if (F)
            R.append(F.data());
    return R;
}

void TIEDownloadMgr::DownloadFormClose(TDownloadForm& Form, bool CheckState)
{
    CloseOnComplete = CheckState;
    FForms.removeAll(&Form);
}
