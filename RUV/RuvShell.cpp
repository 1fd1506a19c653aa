#include "RUV/RuvShell.h"
#include "RUV/RuvStrings.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QProcess>
#include <QStandardPaths>
#include <QUrl>

std::function<bool(const QString& FileName)> OnConfirmRunnable;

namespace {

bool IsAddress(const QString& S)
{
    // "scheme:" of two characters or more, so "C:\x" stays a file name.
    const qsizetype Colon = S.indexOf(u':');
    if (Colon < 2)
        return false;
    for (qsizetype I = 0; I < Colon; ++I) {
        const QChar C = S[I];
        if (!(C.isLetterOrNumber() && C.unicode() < 128) && C != u'+' && C != u'-' && C != u'.')
            return false;
    }
    return S[0].isLetter();
}

QString ProgramPath(const QString& FileName)
{
    const QFileInfo FI(FileName);
    if (FileName.contains(u'/'))
        return FI.isFile() && FI.isExecutable() ? FI.absoluteFilePath() : QString();
    if (FI.isFile() && FI.isExecutable())
        return FI.absoluteFilePath();
    return QStandardPaths::findExecutable(FileName);
}

qint64 WaitFor(QProcess& P)
{
    const qint64 Pid = P.processId();
    while (P.state() != QProcess::NotRunning)
        if (!P.waitForFinished(20))
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return Pid > 0 ? Pid : 1;
}

}  // namespace

QStringList SplitParameters(const QString& Parameters)
{
    QStringList Args;
    if (Parameters.trimmed().isEmpty())
        return Args;
    TWideStringList L;
    SplitCommandLine(Parameters, L);
    for (int I = 0; I < L.Count(); ++I)
        Args.append(Dequote(L[I]));
    return Args;
}

namespace {

// The roots of the types whose opening runs code; every type that inherits one of them (a
// Python or shell script from application/x-executable, an Android package from the Java
// archive, a theme from the desktop entry) counts as well. Some names exist only in newer
// databases and are looked for all the same.
const char* const RunnableRoots[] = {
    "application/x-executable", "application/x-pie-executable", "application/x-sharedlib",
    "application/x-shellscript", "application/x-desktop", "application/vnd.appimage",
    "application/x-java-archive", "application/x-java", "application/x-java-jnlp-file",
    "application/x-msi", "application/x-ms-dos-executable", "application/x-msdownload",
    "application/x-ms-ne-executable", "application/vnd.microsoft.portable-executable",
    "application/x-ms-shortcut", "application/x-bat", "application/x-msdos-program",
    "application/x-perl", "application/x-php", "application/x-python-bytecode", "text/vbscript",
    "text/tcl",
};

bool RunsCode(const QMimeType& Type)
{
    for (const char* Root : RunnableRoots)
        if (Type.inherits(QString::fromLatin1(Root)))
            return true;
    return false;
}

}  // namespace

bool IsRunnableDocument(const QString& FileName)
{
    const QFileInfo FI(FileName);
    if (FI.isDir())
        return false;
    // The execute bit of anyone: the opener may run such a file whatever its name says.
    if (FI.permissions() & (QFileDevice::ExeOwner | QFileDevice::ExeGroup | QFileDevice::ExeOther))
        return true;
    // The type the desktop goes by (name first, then content) and the content's own type: a
    // program under a harmless name still runs when it reaches a loader that sniffs.
    const QMimeDatabase Db;
    return RunsCode(Db.mimeTypeForFile(FI)) || RunsCode(Db.mimeTypeForFile(FI, QMimeDatabase::MatchContent));
}

qint64 ShellExecuteFile(HWND, const QString& FileName, const QString& Parameters, const QString& Verb,
                        const QString& Directory, int, bool Wait)
{
    if (!Verb.isEmpty() && Verb.compare(QStringLiteral("open"), Qt::CaseInsensitive) != 0)
        return 0;
    const QString Name = Dequote(FileName.trimmed());
    if (Name.isEmpty())
        return 0;
    const QString Dir = Directory.isEmpty() ? QDir::currentPath() : Directory;

    QUrl Url;
    if (IsAddress(Name) && !QFileInfo::exists(Name)) {
        Url = QUrl(Name);
        if (!Url.isValid())
            return 0;
        if (Url.isLocalFile() && IsRunnableDocument(Url.toLocalFile()) &&
            !(OnConfirmRunnable && OnConfirmRunnable(Url.toLocalFile())))
            return 0;
    } else {
        QStringList Args;
        try {
            Args = SplitParameters(Parameters);
        } catch (const Exception&) {
            return 0;
        }
        const QString Program = ProgramPath(Name);
        if (!Program.isEmpty()) {
            if (!Wait) {
                QProcess::startDetached(Program, Args, Dir);
                return 0;
            }
            QProcess P;
            P.setWorkingDirectory(Dir);
            P.setProcessChannelMode(QProcess::ForwardedChannels);
            P.start(Program, Args);
            if (!P.waitForStarted(-1))
                return 0;
            return WaitFor(P);
        }
        const QFileInfo FI(QDir(Dir), Name);
        if (!FI.exists())
            return 0;
        if (IsRunnableDocument(FI.absoluteFilePath()) &&
            !(OnConfirmRunnable && OnConfirmRunnable(FI.absoluteFilePath())))
            return 0;
        Url = QUrl::fromLocalFile(FI.absoluteFilePath());
    }
    if (!Wait) {
        QDesktopServices::openUrl(Url);
        return 0;
    }
    // Waiting for a document: the opener runs as a child that is waited for.
    QProcess P;
    P.setWorkingDirectory(Dir);
    P.start(QStringLiteral("xdg-open"), {Url.toString(QUrl::FullyEncoded)});
    if (!P.waitForStarted(-1))
        return 0;
    return WaitFor(P);
}
