// The raising forms of the whole-file writer, for the programs' own stores.

#include "platform/WholeFileWriter.h"

#include "platform/DamagedFiles.h"

#include <QFile>

#include <sys/stat.h>

void CommitOrRaise(TWholeFileWriter& File)
{
    if (File.Commit())
        return;
    throw EFileSaveError(QStringLiteral("Cannot write file \"%1\". %2").arg(File.FileName(), File.ErrorString()), File.Errno());
}

void SaveWholeFile(const QString& FileName, QByteArrayView Bytes, int Mode)
{
    TWholeFileWriter File(FileName, Mode);
    // The answers of Open and WriteAll can go unread here: the writer keeps its first error, and
    // Commit then fails with it.
    File.Open();
    File.WriteAll(Bytes);
    CommitOrRaise(File);
}

void SaveStateFile(const QString& FileName, QByteArrayView Bytes)
{
    KeepDamagedFile(FileName);
    SaveWholeFile(FileName, Bytes);
    // SaveWholeFile raises on failure, so a file that was not replaced is not noted.
    NoteFileWritten(FileName);
}

void CopyWholeFile(const QString& Source, const QString& Target)
{
    const auto CannotCopy = [&Target](const QString& Why) {
        return EFCreateError(QStringLiteral("Cannot create file \"%1\". %2").arg(Target, Why));
    };
    QFile In(Source);
    struct stat St {};
    if (!In.open(QIODevice::ReadOnly))
        throw CannotCopy(In.errorString());
    // Asked of the open handle, so type and permission bits belong to the very file that is read.
    if (::fstat(In.handle(), &St) != 0 || !S_ISREG(St.st_mode))
        throw CannotCopy(QStringLiteral("%1 is no file").arg(Source));
    TWholeFileWriter Out(Target, int(St.st_mode & 0777));
    // False without an error on In means that Out failed; CommitOrRaise then raises that.
    if (!CopyIntoWriter(In, Out) && In.error() != QFileDevice::NoError)
        throw CannotCopy(In.errorString());
    CommitOrRaise(Out);
}
