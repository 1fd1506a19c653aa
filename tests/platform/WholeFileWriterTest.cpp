#include "platform/WholeFileWriter.h"

#include "platform/DamagedFiles.h"

#include "support/SmallDisk.h"
#include "support/StoreTesting.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <optional>
#include <functional>
#include <sys/resource.h>
#include <sys/stat.h>

namespace {

mode_t ModeOf(const QString& Path)
{
    struct stat St {};
    return ::stat(QFile::encodeName(Path).constData(), &St) == 0 ? St.st_mode & 07777 : 0;
}

// A file-size limit for the process while it lives; the signal that would end the process at
// the limit is ignored, so the write fails with EFBIG instead.
class TFileSizeLimit {
public:
    explicit TFileSizeLimit(rlim_t Bytes)
    {
        ::getrlimit(RLIMIT_FSIZE, &FOld);
        FOldSignal = std::signal(SIGXFSZ, SIG_IGN);
        const struct rlimit Limit{Bytes, FOld.rlim_max};
        ::setrlimit(RLIMIT_FSIZE, &Limit);
    }
    ~TFileSizeLimit()
    {
        ::setrlimit(RLIMIT_FSIZE, &FOld);
        std::signal(SIGXFSZ, FOldSignal);
    }

private:
    struct rlimit FOld {};
    void (*FOldSignal)(int) = nullptr;
};

}  // namespace

// A write that the disk does not take whole fails the save: the old file keeps its bytes, no
// temporary is left, and the reason is the system's. Whether the bytes go in one block or in
// many small writes (as a stream writer hands them over), and whether the room ends at the
// first byte or in the middle of the last write.
TEST(WholeFileWriter, AWriteTheDiskDoesNotTakeLeavesTheOldFile)
{
    TSmallDisk Disk(1024);
    if (!Disk.Mounted())
        GTEST_SKIP() << Disk.Why().toStdString();
    const QByteArray Old("the old file\n");
    const QByteArray New(200 * 1024, 'n');
    const std::function<void(TWholeFileWriter&)> OneBlock = [&](TWholeFileWriter& W) { W.WriteAll(New); };
    const std::function<void(TWholeFileWriter&)> Pieces = [&](TWholeFileWriter& W) {
        for (qsizetype I = 0; I < New.size(); I += 100)
            W.write(New.constData() + I, 100);
    };
    const struct {
        const char* Name;
        int RoomKiB;  // what the disk still takes; -1: not full, a file-size limit of 64 KiB stands
        const std::function<void(TWholeFileWriter&)>& Write;
        int Errno;
    } Cases[] = {
        {"full disk, one block", 0, OneBlock, ENOSPC},
        {"full disk, small writes", 0, Pieces, ENOSPC},
        {"disk full 64 KiB in, one block", 64, OneBlock, ENOSPC},
        {"disk full 64 KiB in, small writes", 64, Pieces, ENOSPC},
        {"size limit, one block", -1, OneBlock, EFBIG},
        {"size limit, small writes", -1, Pieces, EFBIG},
    };
    const QString Name = Disk.Path() + QStringLiteral("store.xml");
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Name);
        Disk.Free();
        ASSERT_TRUE(WriteFileBytes(Name, Old));
        if (C.RoomKiB >= 0) {
            ASSERT_TRUE(Disk.Fill(C.RoomKiB));
        }
        std::optional<TFileSizeLimit> Limit;
        if (C.RoomKiB < 0)
            Limit.emplace(64 * 1024);
        TWholeFileWriter W(Name);
        ASSERT_TRUE(W.Open()) << W.ErrorString().toStdString();
        C.Write(W);
        EXPECT_FALSE(W.Commit());
        Limit.reset();
        EXPECT_EQ(W.Errno(), C.Errno) << W.ErrorString().toStdString();
        EXPECT_EQ(W.ErrorString(), QString::fromLocal8Bit(std::strerror(C.Errno)));
        EXPECT_FALSE(W.WriteAll("more")) << "a writer that failed takes nothing more";
        EXPECT_EQ(ReadFileBytes(Name), Old);
        EXPECT_EQ(Disk.Names(), QStringList{QStringLiteral("store.xml")});
    }
    // With room again the same file is replaced whole.
    Disk.Free();
    TWholeFileWriter W(Name);
    EXPECT_TRUE(W.Open() && W.WriteAll(New) && W.Commit()) << W.ErrorString().toStdString();
    EXPECT_EQ(ReadFileBytes(Name), New);
    EXPECT_EQ(Disk.Names(), QStringList{QStringLiteral("store.xml")});
}

// The new file takes the old one's permission bits, a new file the writer's mode less the
// umask; a link is written through and stays a link; a writer that goes uncommitted, or is
// discarded, leaves the old file as it was; a folder in the file's place is refused.
TEST(WholeFileWriter, ReplacesTheFileThroughLinksWithItsModeOrNotAtAll)
{
    QTemporaryDir Dir;
    const QString Target = Dir.filePath(QStringLiteral("target.ini"));
    const QString Link = Dir.filePath(QStringLiteral("link.ini"));
    ASSERT_TRUE(WriteFileBytes(Target, "old\n"));
    ASSERT_TRUE(QFile::setPermissions(Target, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup));
    ASSERT_TRUE(QFile::link(QStringLiteral("target.ini"), Link));

    SaveWholeFile(Link, "new\n");
    EXPECT_TRUE(QFileInfo(Link).isSymLink());
    EXPECT_EQ(ReadFileBytes(Target), QByteArray("new\n"));
    EXPECT_EQ(ModeOf(Target), mode_t(0640));

    const mode_t Mask = ::umask(022);
    SaveWholeFile(Dir.filePath(QStringLiteral("fresh.ini")), "x\n");
    SaveWholeFile(Dir.filePath(QStringLiteral("private.key")), "k", 0600);
    ::umask(Mask);
    EXPECT_EQ(ModeOf(Dir.filePath(QStringLiteral("fresh.ini"))), mode_t(0644));
    EXPECT_EQ(ModeOf(Dir.filePath(QStringLiteral("private.key"))), mode_t(0600));

    {
        TWholeFileWriter Gone(Target);
        ASSERT_TRUE(Gone.Open());
        Gone.WriteAll("half");
    }
    TWholeFileWriter Dropped(Target);
    ASSERT_TRUE(Dropped.Open());
    Dropped.WriteAll("half");
    Dropped.Discard();
    EXPECT_FALSE(Dropped.Commit());
    EXPECT_EQ(ReadFileBytes(Target), QByteArray("new\n"));

    ASSERT_TRUE(QDir(Dir.path()).mkdir(QStringLiteral("folder.ini")));
    try {
        SaveWholeFile(Dir.filePath(QStringLiteral("folder.ini")), "x");
        ADD_FAILURE() << "a folder was written over";
    } catch (const EFileSaveError& E) {
        EXPECT_EQ(E.Errno(), EISDIR);
        EXPECT_TRUE(E.Message().contains(Dir.filePath(QStringLiteral("folder.ini")))) << E.Message().toStdString();
    }
    QStringList Names = QDir(Dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
    Names.sort();
    EXPECT_EQ(Names, (QStringList{QStringLiteral("folder.ini"), QStringLiteral("fresh.ini"), QStringLiteral("link.ini"),
                                  QStringLiteral("private.key"), QStringLiteral("target.ini")}));
}

// The backup a save asks for is made beside the old one and renamed over it, once the new bytes
// are in: a save that the disk does not take leaves the file and its old backup as they were.
TEST(WholeFileWriter, ABackupIsMadeOnlyByASaveThatTakesPlace)
{
    TSmallDisk Disk(1024);
    if (!Disk.Mounted())
        GTEST_SKIP() << Disk.Why().toStdString();
    const QString File = Disk.Path() + QStringLiteral("Bookmark.xml");
    const QByteArray Now(200 * 1024, 'b');
    ASSERT_TRUE(WriteFileBytes(File, Now));
    ASSERT_TRUE(WriteFileBytes(File + QStringLiteral(".bak"), "the last backup\n"));
    {
        TBackupAtNextSave Backup(File);
        ASSERT_TRUE(Disk.Fill());
        EXPECT_THROW(SaveWholeFile(File, "new\n"), EFileSaveError);
        EXPECT_FALSE(Backup.Made());
        EXPECT_EQ(ReadFileBytes(File + QStringLiteral(".bak")), QByteArray("the last backup\n"));
        EXPECT_EQ(ReadFileBytes(File), Now);
        Disk.Free();
        SaveWholeFile(File, "new\n");
        EXPECT_TRUE(Backup.Made());
    }
    EXPECT_EQ(ReadFileBytes(File + QStringLiteral(".bak")), Now);
    EXPECT_EQ(ReadFileBytes(File), QByteArray("new\n"));
    // Asked for no more, none is made.
    SaveWholeFile(File, "newer\n");
    EXPECT_EQ(ReadFileBytes(File + QStringLiteral(".bak")), Now);
    QStringList Names = Disk.Names();
    Names.sort();
    EXPECT_EQ(Names, (QStringList{QStringLiteral("Bookmark.xml"), QStringLiteral("Bookmark.xml.bak")}));
    // A file that is not there yet has nothing to keep.
    TBackupAtNextSave Fresh(Disk.Path() + QStringLiteral("new.xml"));
    SaveWholeFile(Disk.Path() + QStringLiteral("new.xml"), "x\n");
    EXPECT_FALSE(QFileInfo::exists(Disk.Path() + QStringLiteral("new.xml.bak")));
}

// A log of the saves that failed takes each file that could not be written once, with the
// errno that stopped it: a save refused by the size limit, one whose backup could not be made
// (under the file's name, not the backup's), one over a damaged file whose copy could not be
// kept. A later save of the run that writes the file takes it off; nothing is noted outside a
// log, and an inner log keeps its notes from the outer one.
TEST(WholeFileWriter, ALogOfFailedSavesNamesEachFileNotWritten)
{
    QTemporaryDir Dir;
    const QString Big = Dir.filePath(QStringLiteral("big.dat"));
    const QString Backed = Dir.filePath(QStringLiteral("backed.xml"));
    const QString Damaged = Dir.filePath(QStringLiteral("damaged.ini"));
    const QString Fine = Dir.filePath(QStringLiteral("fine.ini"));
    const QByteArray Large(200 * 1024, 'l');
    ASSERT_TRUE(WriteFileBytes(Backed, Large));
    ASSERT_TRUE(WriteFileBytes(Damaged, Large));
    NoteDamagedFile(Damaged, QStringLiteral("cut short"));
    const auto Names = [](const TSaveFailureLog& Log) {
        QStringList L;
        for (const TSaveFailureLog::TFailure& F : Log.Failures())
            L << QFileInfo(F.FileName).fileName() + u':' + QString::number(F.Errno);
        return L;
    };
    {
        TFileSizeLimit Limit(64 * 1024);
        // Before any log lives, a failure is noted nowhere.
        EXPECT_THROW(SaveWholeFile(Big, Large), EFileSaveError);
        const TSaveFailureLog Log;
        EXPECT_THROW(SaveWholeFile(Big, Large), EFileSaveError);
        EXPECT_THROW(SaveWholeFile(Big, Large), EFileSaveError);
        {
            const TBackupAtNextSave Backup(Backed);
            EXPECT_THROW(SaveWholeFile(Backed, "new\n"), EFileSaveError);
        }
        EXPECT_THROW(SaveStateFile(Damaged, "new\n"), Exception);
        SaveWholeFile(Fine, "fine\n");
        {
            const TSaveFailureLog Inner;
            EXPECT_THROW(SaveWholeFile(Fine + QStringLiteral(".big"), Large), EFileSaveError);
            EXPECT_EQ(Names(Inner), QStringList{QStringLiteral("fine.ini.big:%1").arg(EFBIG)});
        }
        EXPECT_EQ(Names(Log),
                  (QStringList{QStringLiteral("big.dat:%1").arg(EFBIG), QStringLiteral("backed.xml:%1").arg(EFBIG),
                               QStringLiteral("damaged.ini:0")}));
        EXPECT_FALSE(Log.Failures().back().Message.isEmpty());
        EXPECT_EQ(Log.Failures().front().FileName, QFileInfo(Big).absoluteFilePath());
        // The same file written once there is room: it was saved after all.
        SaveWholeFile(Big, "small\n");
        EXPECT_EQ(Names(Log),
                  (QStringList{QStringLiteral("backed.xml:%1").arg(EFBIG), QStringLiteral("damaged.ini:0")}));
    }
    EXPECT_EQ(ReadFileBytes(Backed), Large);
    EXPECT_EQ(ReadFileBytes(Damaged), Large);
}

TEST(WholeFileWriter, OnlyItsOwnTemporariesAreNamedAsItsTemporaries)
{
    const struct {
        const char* Name;
        bool Ours;
    } Cases[] = {
        {"Bookmark.xml.wlxsave-Ab12Cd", true},
        {"ShortCut.ini.wlxsave-000000", true},
        {"notes.txt.Ab12Cd", false},
        {"user.doc.Zz9Yy8", false},
        {"Bookmark.xml.wlxsave-Ab12C", false},
        {"Bookmark.xml.wlxsave-Ab12Cd.bak", false},
        {".wlxsave-Ab12Cd", false},
    };
    for (const auto& C : Cases)
        EXPECT_EQ(IsWholeFileTemporaryName(QString::fromLatin1(C.Name)), C.Ours) << C.Name;
}
