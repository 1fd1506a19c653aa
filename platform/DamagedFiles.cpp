#include "platform/DamagedFiles.h"

#include "platform/Classes.h"
#include "platform/CodePage.h"
#include "platform/WholeFileWriter.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QLoggingCategory>
#include <QMutex>
#include <QStringDecoder>
#include <sys/stat.h>

namespace {

Q_LOGGING_CATEGORY(lcDamagedFiles, "wendlarix.files")

// Copies "<name>-2.bad" ... are tried up to this number before the save gives up.
constexpr int MaxDamagedCopies = 100;
// A file larger than this is not read for the text check (no side file comes near it).
constexpr qint64 MaxCheckedTextSize = 64 << 20;

struct TNotes {
    QMutex Lock;
    QHash<QString, QString> Why;         // absolute path -> reason
    QHash<QString, TFileIdentity> Seen;  // absolute path -> as last read or written
};

TNotes& Notes()
{
    static TNotes N;
    return N;
}

QString Absolute(const QString& FileName) { return QFileInfo(FileName).absoluteFilePath(); }

// The name of copy I (from 1) of Full with Suffix (".bad", ".theirs").
QString CopyName(const QString& Full, int I, const QString& Suffix = QStringLiteral(".bad"))
{
    return I == 1 ? QString(Full + Suffix) : QString(Full + QStringLiteral("-%1").arg(I) + Suffix);
}

bool NameFree(const QString& Name)
{
    const QFileInfo C(Name);
    return !C.exists() && !C.isSymLink();
}

QString Utf16Damage(QByteArrayView Body, bool BigEndian)
{
    if (Body.size() % 2 != 0)
        return QStringLiteral("cut inside a character");
    QString Text(Body.size() / 2, Qt::Uninitialized);
    for (qsizetype I = 0; I < Text.size(); ++I) {
        const auto A = uchar(Body[2 * I]), B = uchar(Body[2 * I + 1]);
        Text[I] = QChar(BigEndian ? char16_t(A << 8 | B) : char16_t(B << 8 | A));
    }
    for (qsizetype I = 0; I < Text.size(); ++I) {
        const QChar C = Text[I];
        if (C.unicode() == 0)
            return QStringLiteral("a NUL inside");
        if (C.isHighSurrogate() && (I + 1 == Text.size() || !Text[I + 1].isLowSurrogate()))
            return QStringLiteral("no UTF-16 text");
        if (C.isLowSurrogate() && (I == 0 || !Text[I - 1].isHighSurrogate()))
            return QStringLiteral("no UTF-16 text");
    }
    if (!Text.isEmpty() && !Text.endsWith(u'\n'))
        return QStringLiteral("cut short (no line break at the end)");
    return QString();
}

QString ByteTextDamage(QByteArrayView Body, bool Utf8Only)
{
    if (Body.contains('\0'))
        return QStringLiteral("a NUL inside");
    QStringDecoder Utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString Decoded = Utf8(Body);
    if (Utf8.hasError()) {
        if (Utf8Only)
            return QStringLiteral("no UTF-8 text");
        if (AnsiToWide(Body.data(), Body.size()).contains(QChar::ReplacementCharacter))
            return QStringLiteral("bytes that are no text");
    }
    if (!Body.isEmpty() && !Body.endsWith('\n'))
        return QStringLiteral("cut short (no line break at the end)");
    return QString();
}

TFileIdentity IdentityOf(const struct stat& St)
{
    TFileIdentity I;
    I.Known = I.Exists = true;
    I.Device = uint64_t(St.st_dev);
    I.Inode = uint64_t(St.st_ino);
    I.Size = int64_t(St.st_size);
    I.ModifiedNs = int64_t(St.st_mtim.tv_sec) * 1000000000 + St.st_mtim.tv_nsec;
    I.ChangedNs = int64_t(St.st_ctim.tv_sec) * 1000000000 + St.st_ctim.tv_nsec;
    return I;
}

void NoteSeen(const QString& Full, const TFileIdentity& Identity)
{
    TNotes& N = Notes();
    const QMutexLocker Locker(&N.Lock);
    N.Seen.insert(Full, Identity);
}

// Copies the bytes of Full to the first free name of its copies with Suffix. Empty when a copy
// of these bytes is there already. Raises EFCreateError when no copy can be made.
QString CopyAside(const QString& Full, const QString& Suffix)
{
    QFile Source(Full);
    if (!Source.open(QIODevice::ReadOnly))
        throw EFCreateError(QStringLiteral("Cannot keep a copy of \"%1\". %2").arg(Full, Source.errorString()));
    const QByteArray Bytes = Source.readAll();
    Source.close();
    QString Copy;
    for (int I = 1; I <= MaxDamagedCopies; ++I) {
        const QString Name = CopyName(Full, I, Suffix);
        const QFileInfo C(Name);
        if (NameFree(Name)) {
            Copy = Name;
            break;
        }
        // Kept once: a copy of these very bytes is there already.
        QFile Old(Name);
        if (C.isFile() && !C.isSymLink() && C.size() == Bytes.size() && Old.open(QIODevice::ReadOnly) &&
            Old.readAll() == Bytes)
            return QString();
    }
    if (Copy.isEmpty() || !QFile::copy(Full, Copy))
        throw EFCreateError(QStringLiteral("Cannot create file \"%1\".").arg(Copy.isEmpty() ? Full + Suffix : Copy));
    return Copy;
}

}  // namespace

TFileIdentity FileIdentityOf(const QString& FileName)
{
    struct stat St {};
    if (::stat(QFile::encodeName(FileName).constData(), &St) != 0 || !S_ISREG(St.st_mode)) {
        TFileIdentity None;
        None.Known = true;
        return None;
    }
    return IdentityOf(St);
}

TFileIdentity NotedFileIdentity(const QString& FileName)
{
    TNotes& N = Notes();
    const QMutexLocker Locker(&N.Lock);
    return N.Seen.value(Absolute(FileName));
}

void NoteFileRead(const QString& FileName)
{
    NoteSeen(Absolute(FileName), FileIdentityOf(FileName));
}

void NoteFileReadFrom(const QString& FileName, const struct stat& Status)
{
    if (S_ISREG(Status.st_mode))
        NoteSeen(Absolute(FileName), IdentityOf(Status));
}

void NoteFileWritten(const QString& FileName)
{
    NoteSeen(Absolute(FileName), FileIdentityOf(FileName));
}

QString KeepOutsideVersion(const QString& FileName, const QString& Why)
{
    const QString Full = Absolute(FileName);
    const QFileInfo Info(Full);
    if (!Info.isFile() || Info.isSymLink())
        return QString();
    const QString Copy = CopyAside(Full, QStringLiteral(".theirs"));
    if (!Copy.isEmpty())
        qCWarning(lcDamagedFiles).noquote() << "the version of another program kept as" << Copy
                                            << QStringLiteral("before it is written over (%1)").arg(Why);
    return Copy;
}

QString TextFileDamage(const QByteArray& Bytes)
{
    const QByteArrayView B(Bytes);
    if (B.startsWith("\xFF\xFE"))
        return Utf16Damage(B.sliced(2), false);
    if (B.startsWith("\xFE\xFF"))
        return Utf16Damage(B.sliced(2), true);
    if (B.startsWith("\xEF\xBB\xBF"))
        return ByteTextDamage(B.sliced(3), true);
    return ByteTextDamage(B, false);
}

void NoteDamagedFile(const QString& FileName, const QString& Why)
{
    const QString Full = Absolute(FileName);
    qCWarning(lcDamagedFiles).noquote() << "did not read cleanly:" << Full << QStringLiteral("(%1)").arg(Why);
    TNotes& N = Notes();
    const QMutexLocker Locker(&N.Lock);
    N.Why.insert(Full, Why);
}

bool CheckTextBytes(const QString& FileName, const QByteArray& Bytes)
{
    const QString Why = TextFileDamage(Bytes);
    if (Why.isEmpty()) {
        // A later read that found the file whole (mended, or written anew) ends an earlier note:
        // the next save has nothing to keep aside.
        TNotes& N = Notes();
        const QMutexLocker Locker(&N.Lock);
        N.Why.remove(Absolute(FileName));
        return false;
    }
    NoteDamagedFile(FileName, Why);
    return true;
}

bool CheckTextFile(const QString& FileName)
{
    QFile F(FileName);
    const QFileInfo Info(FileName);
    if (!Info.isFile() || Info.size() > MaxCheckedTextSize || !F.open(QIODevice::ReadOnly))
        return false;
    return CheckTextBytes(FileName, F.readAll());
}

bool IsNotedDamaged(const QString& FileName)
{
    TNotes& N = Notes();
    const QMutexLocker Locker(&N.Lock);
    return N.Why.contains(Absolute(FileName));
}

namespace {

QString KeepDamagedBytes(const QString& FileName)
{
    const QString Full = Absolute(FileName);
    TNotes& N = Notes();
    QString Why;
    bool Damaged = false;
    TFileIdentity Seen;
    {
        const QMutexLocker Locker(&N.Lock);
        Damaged = N.Why.contains(Full);
        Why = N.Why.value(Full);
        // The writer notes its own file once it is in place; one that does not is not checked
        // against a file it wrote itself.
        Seen = N.Seen.take(Full);
    }
    if (Seen.Known && Seen != FileIdentityOf(Full)) {
        try {
            KeepOutsideVersion(Full, QStringLiteral("changed since this program read or wrote it"));
        } catch (...) {
            NoteSeen(Full, Seen);
            throw;
        }
    }
    if (!Damaged)
        return QString();
    auto Forget = [&] {
        const QMutexLocker Locker(&N.Lock);
        N.Why.remove(Full);
    };
    const QFileInfo Info(Full);
    // Nothing to keep of an empty file; what is no file is not written over either.
    if (!Info.isFile() || Info.size() == 0) {
        Forget();
        return QString();
    }
    const QString Copy = CopyAside(Full, QStringLiteral(".bad"));
    if (!Copy.isEmpty())
        qCWarning(lcDamagedFiles).noquote() << "damaged file kept as" << Copy << QStringLiteral("before it is written over (%1)").arg(Why);
    Forget();
    return Copy;
}

}  // namespace

QString KeepDamagedFile(const QString& FileName)
{
    try {
        return KeepDamagedBytes(FileName);
    } catch (const Exception& E) {
        // The save that asked for the copy does not write over what it was to keep.
        TSaveFailureLog::Note(FileName, 0, E.Message());
        throw;
    }
}

QString MoveDamagedFileAside(const QString& FileName, const QString& Why)
{
    const QString Full = Absolute(FileName);
    for (int I = 1; I <= MaxDamagedCopies; ++I) {
        const QString Name = CopyName(Full, I);
        if (!NameFree(Name))
            continue;
        if (!QFile::rename(Full, Name))
            break;
        qCWarning(lcDamagedFiles).noquote() << "damaged file moved aside as" << Name << QStringLiteral("(%1)").arg(Why);
        const QMutexLocker Locker(&Notes().Lock);
        Notes().Why.remove(Full);
        return Name;
    }
    // Every name taken: the reader still starts afresh, and the last copy gives way (the earlier
    // ones stay).
    const QString Last = CopyName(Full, MaxDamagedCopies);
    QFile::remove(Last);
    if (QFile::rename(Full, Last)) {
        qCWarning(lcDamagedFiles).noquote() << "damaged file moved aside as" << Last << "in the place of an older copy"
                                            << QStringLiteral("(%1)").arg(Why);
        const QMutexLocker Locker(&Notes().Lock);
        Notes().Why.remove(Full);
        return Last;
    }
    qCWarning(lcDamagedFiles).noquote() << "damaged file could not be moved aside:" << Full << QStringLiteral("(%1)").arg(Why);
    return QString();
}
