#include "RUV/RuvTrash.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QUrl>
#include <functional>
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <unistd.h>

namespace {

// The home, the data folder and the working folder all lie in the test's temporary folder, so
// nothing of a run can land anywhere else.
class RuvTrash : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(Tmp.isValid());
        for (const char* Var : {"HOME", "XDG_DATA_HOME"})
            Saved.emplace_back(Var, qEnvironmentVariableIsSet(Var) ? qgetenv(Var) : QByteArray());
        OldCwd = QDir::currentPath();
        QDir().mkpath(P("home/.local/share"));
        QDir().mkpath(P("cwd"));
        qputenv("HOME", QFile::encodeName(P("home")));
        qputenv("XDG_DATA_HOME", QFile::encodeName(P("home/.local/share")));
        ASSERT_TRUE(QDir::setCurrent(P("cwd")));
    }
    void TearDown() override
    {
        for (const auto& [Var, Value] : Saved)
            Value.isNull() ? qunsetenv(Var) : qputenv(Var, Value);
        QDir::setCurrent(OldCwd);
    }
    QString P(const char* Rel) const { return Tmp.filePath(QString::fromUtf8(Rel)); }
    static void Write(const QString& Path, const QByteArray& Data)
    {
        QDir().mkpath(QFileInfo(Path).path());
        QFile F(Path);
        ASSERT_TRUE(F.open(QIODevice::WriteOnly));
        F.write(Data);
    }
    static QByteArray Read(const QString& Path)
    {
        QFile F(Path);
        return F.open(QIODevice::ReadOnly) ? F.readAll() : QByteArray("<missing>");
    }
    QStringList Cwd() const { return QDir(P("cwd")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden); }

    QTemporaryDir Tmp;
    std::vector<std::pair<const char*, QByteArray>> Saved;
    QString OldCwd;
};

} // namespace

// A folder goes into files/ of the home trash with its record in info/; a second item of the
// same name takes a free one, and its record points back to where it was.
TEST_F(RuvTrash, FolderGoesIntoTheHomeTrashWithItsRecord)
{
    const QString Trash = P("home/.local/share/Trash");
    Write(P("data/theme/theme.ini"), "[Main]\r\n");
    EXPECT_EQ(TrashFolderFor(P("data/theme")), Trash);
    QString Error;
    ASSERT_TRUE(MoveToTrashW(P("data/theme"), Error)) << Error.toStdString();
    EXPECT_FALSE(QFileInfo::exists(P("data/theme")));
    EXPECT_EQ(Read(Trash + "/files/theme/theme.ini"), "[Main]\r\n");
    const QByteArray Info = Read(Trash + "/info/theme.trashinfo");
    EXPECT_TRUE(Info.startsWith(QByteArray("[Trash Info]\nPath=" + QUrl::toPercentEncoding(P("data/theme"), "/") + "\nDeletionDate=")))
        << Info.toStdString();

    Write(P("data/theme/theme.ini"), "second");
    ASSERT_TRUE(MoveToTrashW(P("data/theme"), Error)) << Error.toStdString();
    EXPECT_EQ(Read(Trash + "/files/theme.2/theme.ini"), "second");
    EXPECT_TRUE(QFileInfo::exists(Trash + "/info/theme.2.trashinfo"));
    EXPECT_TRUE(Cwd().isEmpty());
}

// A trash that cannot be used stops the move: the item stays, the error names the trash, and
// no trash folder of its own appears anywhere (the working folder least of all).
TEST_F(RuvTrash, UnusableTrashLeavesTheItemWhereItWas)
{
    const struct {
        const char* Name;
        std::function<void()> Spoil;
    } Cases[] = {
        {"trash is a plain file", [&] { Write(P("home/.local/share/Trash"), "not a folder"); }},
        {"files is a plain file", [&] {
             QDir().mkpath(P("home/.local/share/Trash/info"));
             Write(P("home/.local/share/Trash/files"), "x");
         }},
    };
    for (const auto& C : Cases) {
        QDir(P("home/.local/share/Trash")).removeRecursively();
        QFile::remove(P("home/.local/share/Trash"));
        C.Spoil();
        Write(P("data/theme/theme.ini"), "old");
        QString Error;
        EXPECT_FALSE(MoveToTrashW(P("data/theme"), Error)) << C.Name;
        EXPECT_TRUE(Error.contains(P("home/.local/share/Trash"))) << C.Name << ": " << Error.toStdString();
        EXPECT_EQ(Read(P("data/theme/theme.ini")), "old") << C.Name;
        EXPECT_TRUE(Cwd().isEmpty()) << C.Name;
        EXPECT_FALSE(QFileInfo::exists(P("data/.Trash-") + QString::number(geteuid()))) << C.Name;
    }
}

// On another file system the item goes into that file system's own trash at its top folder;
// the administrator's shared ".Trash" counts only when it is sticky.
TEST_F(RuvTrash, OtherFileSystemUsesItsOwnTrash)
{
    const QString Mount = P("mnt");
    QDir().mkpath(Mount);
    if (::mount("tmpfs", QFile::encodeName(Mount).constData(), "tmpfs", 0, "size=1m") != 0)
        GTEST_SKIP() << "no tmpfs can be mounted here";
    const auto Unmount = qScopeGuard([&] { ::umount2(QFile::encodeName(Mount).constData(), MNT_DETACH); });
    const QString Uid = QString::number(geteuid());
    Write(Mount + "/theme/theme.ini", "other fs");
    EXPECT_EQ(TrashFolderFor(Mount + "/theme"), Mount + "/.Trash-" + Uid);
    QDir().mkpath(Mount + "/.Trash");
    EXPECT_EQ(TrashFolderFor(Mount + "/theme"), Mount + "/.Trash-" + Uid);
    QFile::setPermissions(Mount + "/.Trash", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    ASSERT_EQ(::chmod(QFile::encodeName(Mount + "/.Trash").constData(), 01777), 0);
    EXPECT_EQ(TrashFolderFor(Mount + "/theme"), Mount + "/.Trash/" + Uid);

    QString Error;
    ASSERT_TRUE(MoveToTrashW(Mount + "/theme", Error)) << Error.toStdString();
    EXPECT_EQ(Read(Mount + "/.Trash/" + Uid + "/files/theme/theme.ini"), "other fs");
    EXPECT_FALSE(QFileInfo::exists(P("home/.local/share/Trash/files/theme")));
}
