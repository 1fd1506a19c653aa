#include "platform/InstanceIpc.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

TEST(InstanceIpc, PeerCheckComparesTheConnectedUsersId)
{
    int Fds[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, Fds), 0);
    EXPECT_TRUE(PeerUidMatches(Fds[0], ::geteuid()));
    EXPECT_FALSE(PeerUidMatches(Fds[0], ::geteuid() + 1));
    ::close(Fds[0]);
    ::close(Fds[1]);
    EXPECT_FALSE(PeerUidMatches(-1, ::geteuid()));  // no socket, no trust
}

TEST(InstanceIpc, RuntimeFolderMustBeClosedToOthers)
{
    QTemporaryDir Open;
    ASSERT_TRUE(Open.isValid());
    ::chmod(QFile::encodeName(Open.path()).constData(), 0777);
    const bool Had = qEnvironmentVariableIsSet("XDG_RUNTIME_DIR");
    const QByteArray Old = qgetenv("XDG_RUNTIME_DIR");
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(Open.path()));
    const QString Dir = UserRuntimeDir();
    if (Had)
        qputenv("XDG_RUNTIME_DIR", Old);
    else
        qunsetenv("XDG_RUNTIME_DIR");
    EXPECT_NE(Dir, Open.path());
    ASSERT_FALSE(Dir.isEmpty());
    struct stat St{};
    ASSERT_EQ(::lstat(QFile::encodeName(Dir).constData(), &St), 0);
    EXPECT_EQ(St.st_mode & 0777, 0700u);
    EXPECT_EQ(St.st_uid, ::geteuid());
}

TEST(InstanceIpc, WindowsAreProcesses)
{
    EXPECT_TRUE(IsWindow(ProcessWindowHandle()));
    EXPECT_FALSE(IsWindow(0));
    EXPECT_FALSE(IsWindow(-3));
    EXPECT_FALSE(IsWindow(HWND(1) << 40));
}

}  // namespace
