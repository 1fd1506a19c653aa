#include "platform/InstanceIpc.h"

#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <algorithm>
#include <climits>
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

TEST(InstanceIpc, RuntimeFolderIsPrivateAndNeverAPredictableSharedName)
{
    // Without a usable XDG_RUNTIME_DIR the folder lies under the user's own cache folder, where
    // nobody else can take its name first; a shared temporary folder is never used.
    QTemporaryDir Open, Cache, Foreign;
    ASSERT_TRUE(Open.isValid() && Cache.isValid() && Foreign.isValid());
    ::chmod(QFile::encodeName(Open.path()).constData(), 0777);
    const bool Root = ::geteuid() == 0;
    if (Root) {
        ASSERT_EQ(::chown(QFile::encodeName(Foreign.path()).constData(), 54321, 54321), 0);
    }
    std::vector<std::pair<const char*, QByteArray>> Saved;
    for (const char* Var : {"XDG_RUNTIME_DIR", "XDG_CACHE_HOME"})
        Saved.emplace_back(Var, qEnvironmentVariableIsSet(Var) ? qgetenv(Var) : QByteArray());
    const auto Restore = qScopeGuard([&] {
        for (const auto& [Var, Value] : Saved)
            Value.isNull() ? qunsetenv(Var) : qputenv(Var, Value);
    });
    qputenv("XDG_CACHE_HOME", QFile::encodeName(Cache.path()));
    std::vector<QByteArray> Runtimes{QByteArray(), QFile::encodeName(Open.path()), "relative/run"};
    if (Root)
        Runtimes.push_back(QFile::encodeName(Foreign.path()));
    for (const QByteArray& Runtime : Runtimes) {
        Runtime.isNull() ? qunsetenv("XDG_RUNTIME_DIR") : qputenv("XDG_RUNTIME_DIR", Runtime);
        const QString Dir = UserRuntimeDir();
        ASSERT_FALSE(Dir.isEmpty()) << Runtime.constData();
        EXPECT_TRUE(Dir.startsWith(Cache.path() + u'/')) << Dir.toStdString();
        struct stat St{};
        ASSERT_EQ(::lstat(QFile::encodeName(Dir).constData(), &St), 0);
        EXPECT_TRUE(S_ISDIR(St.st_mode));
        EXPECT_EQ(St.st_mode & 0777, 0700u);
        EXPECT_EQ(St.st_uid, ::geteuid());
    }
    // A private folder of this user is taken as it is.
    QTemporaryDir Private;
    ::chmod(QFile::encodeName(Private.path()).constData(), 0700);
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(Private.path()));
    EXPECT_EQ(UserRuntimeDir(), Private.path());
}

// A frame is read whole however its bytes arrive, never past its end, and one that announces
// more data than a window takes is refused before any of it is read.
TEST(InstanceIpc, FramesAreReadWholeAndOnlyThemselves)
{
    const TWindowMessage Cases[] = {
        {0x7E8, 1, 0, QByteArray("a\0b\0")},
        {1, ~uint64_t(0), INT64_MIN, QByteArray()},
        {0xFFFFFFFFu, 0, -1, QByteArray(70000, 'x')},
    };
    for (const TWindowMessage& M : Cases) {
        const QByteArray Frame = EncodeWindowMessage(M);
        ASSERT_EQ(Frame.size(), WindowMessageHeadSize + M.Data.size());
        for (const qint64 Chunk : {qint64(1), qint64(7), qint64(1) << 20}) {
            TWindowFrameReader R;
            const QByteArray Stream = Frame + "C-after";
            qint64 Pos = 0;
            while (R.State() == TWindowFrameReader::TState::More) {
                const qint64 N = std::min(Chunk, R.Wanted());
                R.Feed(Stream.mid(Pos, N));
                Pos += N;
            }
            ASSERT_EQ(R.State(), TWindowFrameReader::TState::Whole) << Chunk;
            EXPECT_EQ(Pos, Frame.size()) << Chunk;
            EXPECT_EQ(R.Message().Msg, M.Msg);
            EXPECT_EQ(R.Message().WParam, M.WParam);
            EXPECT_EQ(R.Message().LParam, M.LParam);
            EXPECT_TRUE(R.Message().Data == M.Data);
            EXPECT_EQ(R.Wanted(), 0);
        }
    }
    // Too long a frame: refused at its head.
    QByteArray Head = EncodeWindowMessage({1, 0, 0, QByteArray()});
    const uint32_t TooLong = MaxWindowMessageData + 1;
    for (int I = 0; I < 4; ++I)
        Head[20 + I] = char((TooLong >> (8 * I)) & 0xFF);
    TWindowFrameReader R;
    EXPECT_EQ(R.Feed(Head), TWindowFrameReader::TState::Refused);
    EXPECT_EQ(R.Wanted(), 0);
    // More bytes than it asked for: refused, nothing taken.
    TWindowFrameReader Greedy;
    EXPECT_EQ(Greedy.Feed(QByteArray(WindowMessageHeadSize + 1, '\0')), TWindowFrameReader::TState::Refused);
}

TEST(InstanceIpc, WindowsAreProcesses)
{
    EXPECT_TRUE(IsWindow(ProcessWindowHandle()));
    EXPECT_FALSE(IsWindow(0));
    EXPECT_FALSE(IsWindow(-3));
    EXPECT_FALSE(IsWindow(HWND(1) << 40));
}

}  // namespace
