/*
 * Holds the process-wide dialog table and the folder where file dialogs open, remembered only for
 * this run.
 */
#include "browser/commands/CommandDialogs.h"

#include <QDir>
#include <QFileInfo>
#include <QMessageBox>

namespace {

QString& LastFileDialogFolder()
{
    static QString Folder;
    return Folder;
}

}  // namespace

TCommandDialogs& CommandDialogs()
{
    static TCommandDialogs Dialogs;
    return Dialogs;
}

void ShowDialogNotThereYet(QWidget* Parent, const QString& Command)
{
    QMessageBox::information(Parent, QStringLiteral("情報"),
                             QStringLiteral("「%1」の画面はまだありません。").arg(Command));
}

QString FileDialogFolder()
{
    const QString& Last = LastFileDialogFolder();
    // Tested at each call, because the folder may have been deleted since it was noted.
    return !Last.isEmpty() && QFileInfo(Last).isDir() ? Last : QDir::homePath();
}

void NoteFileDialogChoice(const QString& Path)
{
    if (Path.isEmpty())
        return;
    const QFileInfo Info(Path);
    // "/a/b.txt" notes "/a", even if the file does not exist yet.
    LastFileDialogFolder() = Info.isDir() ? Info.absoluteFilePath() : Info.absolutePath();
}
