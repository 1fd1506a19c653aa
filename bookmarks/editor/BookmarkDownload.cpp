#include "bookmarks/editor/BookmarkDownload.h"

#include "net/HTTPThreads.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUrl>

QString DownloadFileName(const QString& URL)
{
    QString Path = URL;
    const int Cut = int(std::min<qsizetype>(Path.indexOf(QLatin1Char('?')) < 0 ? Path.size() : Path.indexOf(QLatin1Char('?')),
                                             Path.indexOf(QLatin1Char('#')) < 0 ? Path.size() : Path.indexOf(QLatin1Char('#'))));
    Path.truncate(Cut);
    QString Name = QUrl::fromPercentEncoding(Path.mid(Path.lastIndexOf(QLatin1Char('/')) + 1).toUtf8());
    Name = Name.mid(Name.lastIndexOf(QLatin1Char('\\')) + 1);
    QString Safe;
    for (const QChar C : Name)
        if (C.unicode() >= 0x20 && C != QLatin1Char('/') && C != QLatin1Char('\\') && C.unicode() != 0x7F)
            Safe += C;
    Safe = Safe.trimmed().left(200);
    while (Safe.startsWith(QLatin1Char('.')) || Safe.startsWith(QLatin1Char('-')))
        Safe.remove(0, 1);
    return Safe.isEmpty() ? QStringLiteral("index.htm") : Safe;
}

QString UniqueFileName(const QString& Folder, const QString& Name)
{
    const QDir Dir(Folder);
    QString Candidate = Dir.filePath(Name);
    const QFileInfo Info(Name);
    const QString Base = Info.completeBaseName();
    const QString Ext = Info.suffix().isEmpty() ? QString() : QLatin1Char('.') + Info.suffix();
    for (int N = 2; QFileInfo::exists(Candidate) || QFileInfo::exists(Candidate + QStringLiteral(".part")); ++N)
        Candidate = Dir.filePath(QStringLiteral("%1 (%2)%3").arg(Base).arg(N).arg(Ext));
    return Candidate;
}

void StartBookmarkDownload(const QString& URL, const QString& Folder, std::function<void(const QString&, const QString&)> Done)
{
    const QString Target = UniqueFileName(Folder, DownloadFileName(URL));
    const QString Part = Target + QStringLiteral(".part");
    auto* Thread = new THTTPThread(THTTPThread::hmGet, URL);
    try {
        Thread->Output = std::make_unique<TFileStream>(Part, fmCreate);
    } catch (const std::exception& E) {
        delete Thread;
        QFile::remove(Part);
        Done(QString(), QString::fromUtf8(E.what()));
        return;
    }
    Thread->OnTerminate = [Target, Part, Done](TThread* Sender) {
        auto* T = static_cast<THTTPThread*>(Sender);
        T->Output.reset();  // closes the file
        const int Code = T->HTTP ? T->HTTP->ResultCode : 500;
        QString Error = T->ErrorMessage;
        if (Error.isEmpty() && (Code < 200 || Code >= 300))
            Error = QStringLiteral("HTTP %1").arg(Code);
        if (Error.isEmpty() && !QFile::rename(Part, Target))
            Error = QStringLiteral("Cannot create file \"%1\".").arg(Target);
        if (!Error.isEmpty()) {
            QFile::remove(Part);
            Done(QString(), Error);
            return;
        }
        Done(Target, QString());
    };
    Thread->Resume();
}
