#include "RUV/RuvAppInstances.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <QtEndian>
#include <gtest/gtest.h>
#include <set>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <thread>
#include <atomic>
#include <unistd.h>

namespace {

// Names of blocks and locks that no running browser and no other test run uses; the blocks
// are removed again at the end of each test.
class TBlockNames {
public:
    QString Make()
    {
        static int Serial = 0;
        const QString N = QStringLiteral("wlxtest%1.%2.appinst").arg(::getpid()).arg(++Serial);
        FNames.push_back(N);
        return N;
    }
    ~TBlockNames()
    {
        for (const QString& N : FNames)
            ::shm_unlink(TCommonMemoryStream::SharedName(N.toLocal8Bit()).constData());
    }

private:
    std::vector<QString> FNames;
};

// Every test here runs with its own private runtime folder, which child processes inherit.
class RuntimeFolderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(FRuntime.isValid());
        FHadRuntime = qEnvironmentVariableIsSet("XDG_RUNTIME_DIR");
        FOldRuntime = qgetenv("XDG_RUNTIME_DIR");
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(FRuntime.path()));
    }
    void TearDown() override
    {
        if (FHadRuntime)
            qputenv("XDG_RUNTIME_DIR", FOldRuntime);
        else
            qunsetenv("XDG_RUNTIME_DIR");
    }
    QTemporaryDir FRuntime;
    TBlockNames Names;
    bool FHadRuntime = false;
    QByteArray FOldRuntime;
};

int32_t IntAt(TCommonMemoryStream* M, int Offset)
{
    return qFromLittleEndian<int32_t>(static_cast<const uchar*>(M->View()) + Offset);
}

// ---------------------------------------------------------------- the shared-memory stream

class TCountingStream : public TCommonMemoryStream {
public:
    using TCommonMemoryStream::TCommonMemoryStream;
    std::vector<int> Kinds;

protected:
    void Accessed(int Kind) override { Kinds.push_back(Kind); }
};

using CommonMemoryStream = RuntimeFolderTest;

TEST_F(CommonMemoryStream, NewBlockIsZeroPrivateAndSharedWithTheNextOpener)
{
    const QByteArray Name = Names.Make().toLocal8Bit();
    TCommonMemoryStream A(Name, 64);
    EXPECT_FALSE(A.AlreadyExists());
    EXPECT_EQ(A.Size(), 64);
    const QByteArray Zero(64, '\0');
    EXPECT_EQ(QByteArray(static_cast<const char*>(A.View()), 64), Zero);
    struct stat St{};
    ASSERT_EQ(::fstat(A.Mapping(), &St), 0);
    EXPECT_EQ(St.st_mode & 0777, 0600u);
    EXPECT_EQ(St.st_uid, ::geteuid());

    A.WriteBuffer("abc", 3);
    TCommonMemoryStream B(Name, 64);
    EXPECT_TRUE(B.AlreadyExists());
    char Buf[3];
    B.ReadBuffer(Buf, 3);
    EXPECT_EQ(QByteArray(Buf, 3), QByteArray("abc"));
}

TEST_F(CommonMemoryStream, ReadWriteSeekBounds)
{
    TCountingStream S(Names.Make().toLocal8Bit(), 16);
    char Buf[32] = {};
    EXPECT_EQ(S.Seek(0, soFromEnd), 16);
    EXPECT_EQ(S.Read(Buf, 1), 0);  // at Size
    EXPECT_EQ(S.Seek(-4, soFromCurrent), 12);
    EXPECT_EQ(S.Read(Buf, 10), 4);  // clamped to what is left
    EXPECT_EQ(S.Position(), 16);
    S.Seek(-1, soFromBeginning);
    EXPECT_EQ(S.Read(Buf, 1), 0);
    EXPECT_EQ(S.Write("x", 1), 0);
    S.Seek(0, soFromBeginning);
    EXPECT_EQ(S.Read(Buf, -1), 0);
    EXPECT_EQ(S.Write("x", 0), 0);  // Position + Count = 0
    EXPECT_EQ(S.Write("0123456789", 10), 10);
    S.SetSize(1000);  // fixed size
    EXPECT_EQ(S.Size(), 16);
    EXPECT_EQ(S.Kinds, (std::vector<int>{0, 1}));

    // A write past the end raises and leaves the block as it was.
    S.Seek(10, soFromBeginning);
    try {
        S.Write("abcdefg", 7);
        FAIL() << "no exception";
    } catch (const EAccessViolation& E) {
        EXPECT_EQ(E.Message(), QStringLiteral("共有メモリを逸脱した書き込み"));
    }
    EXPECT_EQ(S.Position(), 10);
    EXPECT_EQ(QByteArray(static_cast<const char*>(S.View()) + 10, 6), QByteArray(6, '\0'));
    EXPECT_EQ(S.Write("abcdef", 6), 6);  // up to the end exactly
}

TEST_F(CommonMemoryStream, BadNamesRaiseTheOpenError)
{
    for (const char* N : {"", "a/b"}) {
        try {
            TCommonMemoryStream S(N, 16);
            FAIL() << N;
        } catch (const EFCreateError& E) {
            EXPECT_EQ(E.Message(), QStringLiteral("共有メモリ[") + QString::fromLatin1(N) + QStringLiteral("]を開けません"));
        }
    }
}

// ---------------------------------------------------------------- the registry block

class AppInstances : public RuntimeFolderTest {
protected:
    std::set<HWND> Live;
    std::unique_ptr<TAppInstances> Open(const QString& Name, int Capacity)
    {
        auto R = std::make_unique<TAppInstances>(Name, Capacity);
        R->WindowExists = [this](HWND W) { return Live.count(W) > 0; };
        return R;
    }
};

TEST_F(AppInstances, FreshBlockAndStoredCapacity)
{
    const QString Name = Names.Make();
    auto A = Open(Name, 3);
    EXPECT_FALSE(A->AlreadyExists());
    EXPECT_EQ(A->GetFirst(), 0);
    EXPECT_EQ(A->Capacity(), 3);
    EXPECT_EQ(IntAt(A->Memory(), 4), 3);
    EXPECT_EQ(A->Memory()->Size(), 1000);
    EXPECT_EQ(A->LiveCount(), 0);
    EXPECT_EQ(A->Slots(), (std::vector<HWND>{0, 0, 0}));
    // A later opener takes the creator's capacity, not its own.
    auto B = Open(Name, 1);
    EXPECT_TRUE(B->AlreadyExists());
    EXPECT_EQ(B->Capacity(), 3);
}

TEST_F(AppInstances, AddReusesDeadSlotsOnly)
{
    auto R = Open(Names.Make(), 1);
    Live = {101, 202};
    EXPECT_TRUE(R->Add(101));
    EXPECT_EQ(R->GetFirst(), 101);
    EXPECT_FALSE(R->Add(202));  // 101 still lives
    EXPECT_EQ(IntAt(R->Memory(), 8), 101);
    Live.erase(101);
    EXPECT_TRUE(R->Add(202));
    EXPECT_EQ(R->GetFirst(), 202);
    EXPECT_EQ(IntAt(R->Memory(), 8), 202);
}

TEST_F(AppInstances, RemovePromotesTheNextWindow)
{
    auto R = Open(Names.Make(), 3);
    Live = {1, 2, 3};
    ASSERT_TRUE(R->Add(1));
    ASSERT_TRUE(R->Add(2));
    ASSERT_TRUE(R->Add(3));
    R->SetFirst(2);
    R->Remove(1);  // not First: First stays
    EXPECT_EQ(R->GetFirst(), 2);
    R->Remove(2);
    EXPECT_EQ(R->GetFirst(), 3);
    R->Remove(3);  // none left: First stays as it was
    EXPECT_EQ(R->GetFirst(), 3);
    EXPECT_EQ(R->LiveCount(), 0);
    EXPECT_EQ(IntAt(R->Memory(), 8), 0);
}

TEST_F(AppInstances, MessageFitsUpTo492CharactersWithOneSlot)
{
    auto R = Open(Names.Make(), 1);
    const QString Fits(492, u'あ');
    R->SendMessage(Fits);  // no receiver: not sent, but left in the block
    EXPECT_EQ(IntAt(R->Memory(), 8 + 4), 492);
    EXPECT_EQ(qFromLittleEndian<uint16_t>(static_cast<const uchar*>(R->Memory()->View()) + 16), 0x3042);
    EXPECT_EQ(R->ReadMessage(), Fits);
    try {
        R->SendMessage(QString(493, u'x'));
        FAIL() << "no exception";
    } catch (const EAccessViolation& E) {
        EXPECT_EQ(E.Message(), QStringLiteral("共有メモリを逸脱した書き込み"));
    }
    EXPECT_EQ(R->ReadMessage(), Fits);  // nothing of the long text was written
}

TEST_F(AppInstances, CorruptLengthReadsAsEmpty)
{
    auto R = Open(Names.Make(), 1);
    uchar* V = static_cast<uchar*>(R->Memory()->View());
    for (int32_t Bad : {-5, 495, 0x7FFFFFFF}) {
        qToLittleEndian<int32_t>(Bad, V + 12);
        EXPECT_TRUE(R->ReadMessage().isEmpty()) << Bad;
    }
}

TEST_F(AppInstances, CorruptCapacityIsRefused)
{
    const QString Name = Names.Make();
    auto R = Open(Name, 1);
    qToLittleEndian<int32_t>(5000, static_cast<uchar*>(R->Memory()->View()) + 4);
    EXPECT_THROW(TAppInstances(Name, 1), EFCreateError);
    // A table too big for the block leaves no block behind.
    const QString Big = Names.Make();
    EXPECT_THROW(TAppInstances(Big, AppInstancesMaxCapacity + 1), EFCreateError);
    EXPECT_LT(::shm_open(TCommonMemoryStream::SharedName(Big.toLocal8Bit()).constData(), O_RDONLY, 0), 0);
    auto Largest = Open(Big, AppInstancesMaxCapacity);
    EXPECT_EQ(Largest->Capacity(), 247);
}

TEST_F(AppInstances, ConcurrentRegistrationsLoseNoSlot)
{
    // Each registration reads the whole table and writes it back; registries adding at the
    // same time must not overwrite each other's slots.
    const QString Name = Names.Make();
    auto First = Open(Name, AppInstancesMaxCapacity);
    constexpr int Workers = 4, PerWorker = 60;
    std::atomic<int> Ready{0};
    std::atomic<int> Failed{0};
    std::vector<std::thread> Threads;
    for (int T = 0; T < Workers; ++T)
        Threads.emplace_back([&, T] {
            TAppInstances R(Name, 1);
            R.WindowExists = [](HWND W) { return W != 0; };
            ++Ready;
            while (Ready < Workers)
                std::this_thread::yield();
            for (int I = 1; I <= PerWorker; ++I)
                if (!R.Add(HWND(T * 1000 + I)))
                    ++Failed;
        });
    for (std::thread& T : Threads)
        T.join();
    EXPECT_EQ(Failed, 0);
    First->WindowExists = [](HWND W) { return W != 0; };
    EXPECT_EQ(First->LiveCount(), Workers * PerWorker);
}

TEST(AppInstancesText, HandOffTextIsOneLinePerArgument)
{
    const QString T = BuildHandOffText({QStringLiteral("a"), QStringLiteral("b c")});
    EXPECT_EQ(T, QStringLiteral("a\r\nb c\r\n"));
    EXPECT_EQ(SplitHandOffText(T), (QStringList{QStringLiteral("a"), QStringLiteral("b c")}));
    EXPECT_TRUE(SplitHandOffText(QString()).isEmpty());
}

// ---------------------------------------------------------------- messages between instances

using InstanceMessages = RuntimeFolderTest;

// Runs Send on a thread of its own while this thread serves the event loop, so a server in this
// process can answer the blocking send.
bool SendFromThread(const std::function<bool()>& Send)
{
    bool Ok = false;
    bool Done = false;
    std::thread T([&] { Ok = Send(); Done = true; });
    QEventLoop Loop;
    QTimer Poll;
    QObject::connect(&Poll, &QTimer::timeout, &Loop, [&] { if (Done) Loop.quit(); });
    Poll.start(5);
    Loop.exec();
    T.join();
    return Ok;
}

TEST_F(InstanceMessages, MessageReachesTheWindowAndItsAnswerComesBack)
{
    TWindowMessageServer Server;
    ASSERT_TRUE(Server.Listen());
    struct stat St{};
    ASSERT_EQ(::stat(QFile::encodeName(WindowSocketDir()).constData(), &St), 0);
    EXPECT_EQ(St.st_mode & 0777, 0700u);
    std::vector<std::array<int64_t, 3>> Got;
    Server.OnMessage = [&](uint32_t M, uint64_t W, int64_t L) {
        Got.push_back({M, int64_t(W), L});
        return int64_t(77);
    };
    int64_t Result = 0;
    EXPECT_TRUE(SendFromThread([&] {
        return SendMessageW(ProcessWindowHandle(), WM_INSTANCE_PARAMS, 1, 0, &Result, 5000);
    }));
    ASSERT_EQ(Got.size(), 1u);
    EXPECT_EQ(Got[0], (std::array<int64_t, 3>{0x7E8, 1, 0}));
    EXPECT_EQ(Result, 77);
}

TEST_F(InstanceMessages, AnotherUsersConnectionIsDropped)
{
    TWindowMessageServer Server;
    ASSERT_TRUE(Server.Listen());
    Server.ExpectedUid = ::geteuid() + 1;  // this process now counts as a stranger
    bool Called = false;
    Server.OnMessage = [&](uint32_t, uint64_t, int64_t) { Called = true; return int64_t(0); };
    EXPECT_FALSE(SendFromThread([&] {
        return SendMessageW(ProcessWindowHandle(), WM_INSTANCE_PARAMS, 1, 0, nullptr, 3000);
    }));
    EXPECT_FALSE(Called);
    // Dropping a stranger does not stop the server: the user's own message still arrives.
    Server.ExpectedUid = ::geteuid();
    EXPECT_TRUE(SendFromThread([&] {
        return SendMessageW(ProcessWindowHandle(), WM_INSTANCE_PARAMS, 1, 0, nullptr, 3000);
    }));
    EXPECT_TRUE(Called);
}

TEST_F(InstanceMessages, UnreachableWindowsFailQuietly)
{
    EXPECT_FALSE(SendMessageW(0, WM_INSTANCE_PARAMS, 1, 0));
    EXPECT_FALSE(SendMessageW(ProcessWindowHandle(), WM_INSTANCE_PARAMS, 1, 0, nullptr, 500));  // no server
    TBlockNames N;
    TAppInstances R(N.Make(), 1);
    EXPECT_FALSE(R.SendMessage(QStringLiteral("a\r\n")));  // nobody is First
}

TEST_F(InstanceMessages, MutexIsHeldByOneHolder)
{
    const QString Name = Names.Make();
    TNamedMutex A(Name), B(Name);
    EXPECT_TRUE(A.TryAcquire());
    EXPECT_FALSE(B.TryAcquire());
    // A second start without arguments just ends.
    EXPECT_TRUE(SecondStart(B, {}, Name));
    // A hand-off that does not fit the block raises in the second start and sends nothing.
    TAppInstances Block(Name, 1);
    EXPECT_THROW(SecondStart(B, {QString(491, u'x')}, Name), EAccessViolation);  // 493 with CR LF
    EXPECT_TRUE(Block.ReadMessage().isEmpty());
    A.Release();
    EXPECT_TRUE(B.TryAcquire());
    EXPECT_TRUE(B.Held());
}

// The second process of the hand-off test: this same executable, started with the block and
// mutex names in its environment and this test as its only filter.
TEST(AppInstancesHelper, SecondStart)
{
    const QByteArray Block = qgetenv("WLX_APPINST_HELPER_BLOCK");
    if (Block.isEmpty())
        GTEST_SKIP() << "runs only as the second process of the hand-off test";
    const QStringList Args = QString::fromUtf8(qgetenv("WLX_APPINST_HELPER_ARGS")).split(u'\n');
    TNamedMutex Mutex(QString::fromUtf8(qgetenv("WLX_APPINST_HELPER_MUTEX")));
    EXPECT_TRUE(SecondStart(Mutex, Args, QString::fromUtf8(Block)));
    EXPECT_FALSE(Mutex.Held());
}

// Starts this executable as a second start with Args and serves the event loop until it ends.
// Returns the child's output; Ended tells whether it ended normally with exit code 0.
QByteArray RunSecondStart(const QString& Block, const QString& MutexName, const QStringList& Args, bool& Ended)
{
    QProcess Child;
    QProcessEnvironment Env = QProcessEnvironment::systemEnvironment();
    Env.insert(QStringLiteral("WLX_APPINST_HELPER_BLOCK"), Block);
    Env.insert(QStringLiteral("WLX_APPINST_HELPER_MUTEX"), MutexName);
    Env.insert(QStringLiteral("WLX_APPINST_HELPER_ARGS"), Args.join(u'\n'));
    Child.setProcessEnvironment(Env);
    Child.setProcessChannelMode(QProcess::MergedChannels);
    Child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--gtest_filter=AppInstancesHelper.SecondStart")});
    Ended = false;
    if (!Child.waitForStarted(10000))
        return "not started";
    QEventLoop Loop;
    QObject::connect(&Child, &QProcess::finished, &Loop, &QEventLoop::quit);
    QTimer::singleShot(60000, &Loop, &QEventLoop::quit);
    if (Child.state() != QProcess::NotRunning)
        Loop.exec();
    if (Child.state() != QProcess::NotRunning) {
        Child.kill();
        Child.waitForFinished(5000);
        return Child.readAll() + "\n(still running: killed)";
    }
    Ended = Child.exitStatus() == QProcess::NormalExit && Child.exitCode() == 0;
    return Child.readAll();
}

TEST_F(InstanceMessages, SecondProcessHandsItsArgumentsToTheFirst)
{
    const QString Block = Names.Make();
    const QString MutexName = Block + QStringLiteral(".mutex");
    TNamedMutex Mutex(MutexName);
    ASSERT_TRUE(Mutex.TryAcquire());
    TAppInstances Registry(Block, 1);
    ASSERT_TRUE(Registry.Add(ProcessWindowHandle()));
    TWindowMessageServer Server;
    ASSERT_TRUE(Server.Listen());
    QStringList Received;
    std::vector<uint64_t> Params;
    Server.OnMessage = [&](uint32_t M, uint64_t W, int64_t L) {
        if (M == WM_INSTANCE_PARAMS)
            Received = SplitHandOffText(Registry.ReadMessage());
        Params = {M, W, uint64_t(L)};
        return int64_t(0);
    };

    const QStringList Args{QStringLiteral("http://127.0.0.1:8000/a"), QStringLiteral("ファイル b.html"),
                           QStringLiteral("javascript:alert(1)")};
    bool Ended = false;
    QByteArray Out = RunSecondStart(Block, MutexName, Args, Ended);
    EXPECT_TRUE(Ended) << Out.constData();
    EXPECT_EQ(Received, Args);
    EXPECT_EQ(Params, (std::vector<uint64_t>{WM_INSTANCE_PARAMS, 1, 0}));
    // The block holds the text in its place: length after the one slot, then UTF-16LE.
    const QString Text = BuildHandOffText(Args);
    EXPECT_EQ(IntAt(Registry.Memory(), 12), int32_t(Text.size()));
    EXPECT_EQ(QByteArray(static_cast<const char*>(Registry.Memory()->View()) + 16, int(Text.size() * 2)),
              QByteArray(reinterpret_cast<const char*>(Text.utf16()), int(Text.size() * 2)));

    // The same second start seen as another user's process: its message is dropped unread and
    // the second start still just ends.
    Received.clear();
    Params.clear();
    Server.ExpectedUid = ::geteuid() + 1;
    Out = RunSecondStart(Block, MutexName, {QStringLiteral("http://127.0.0.1:8000/evil")}, Ended);
    EXPECT_TRUE(Ended) << Out.constData();
    EXPECT_TRUE(Received.isEmpty());
    EXPECT_TRUE(Params.empty());
    Registry.Remove(ProcessWindowHandle());
}

}  // namespace
