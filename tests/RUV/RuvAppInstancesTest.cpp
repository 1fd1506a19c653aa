#include "RUV/RuvAppInstances.h"
#include "RUV/RuvArgumentSpool.h"

#include "platform/AppException.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QLocalServer>
#include <QScopeGuard>
#include <QEventLoop>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <QtEndian>
#include <gtest/gtest.h>
#include "support/WaitUntil.h"
#include <set>
#include <map>
#include <csignal>
#include <cstring>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <thread>
#include <atomic>
#include <unistd.h>

namespace {

// Names of blocks and locks that no running browser uses. They live in the test's own runtime
// folder, which goes with the test.
class TBlockNames {
public:
    QString Make()
    {
        static int Serial = 0;
        return QStringLiteral("wlxtest%1.%2.appinst").arg(::getpid()).arg(++Serial);
    }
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

// The block is a file of the session's runtime folder: another runtime folder (another session)
// has a block of its own under the same name, nothing goes to the system's shared memory, and a
// link in the block's place is not followed.
TEST_F(CommonMemoryStream, BlockBelongsToTheSessionsRuntimeFolder)
{
    const QByteArray Name = Names.Make().toLocal8Bit();
    TCommonMemoryStream A(Name, 64);
    EXPECT_EQ(TCommonMemoryStream::BlockPath(Name), FRuntime.path() + u'/' + QString::fromLatin1(Name));
    EXPECT_TRUE(QFileInfo(FRuntime.path() + u'/' + QString::fromLatin1(Name)).isFile());
    for (const QString& Entry : QDir(QStringLiteral("/dev/shm")).entryList(QDir::Files))
        EXPECT_FALSE(Entry.contains(QString::fromLatin1(Name))) << Entry.toStdString();
    A.WriteBuffer("abc", 3);

    QTemporaryDir Other;
    ::chmod(QFile::encodeName(Other.path()).constData(), 0700);
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(Other.path()));
    {
        TCommonMemoryStream B(Name, 64);
        EXPECT_FALSE(B.AlreadyExists());
        EXPECT_EQ(QByteArray(static_cast<const char*>(B.View()), 3), QByteArray(3, '\0'));
    }
    // A link in its place is replaced by a block of its own; what it pointed to stays as it was.
    const QByteArray Linked = Names.Make().toLocal8Bit();
    const QString LinkPath = Other.path() + u'/' + QString::fromLatin1(Linked);
    ASSERT_TRUE(QFile::link(FRuntime.path() + u'/' + QString::fromLatin1(Name), LinkPath));
    {
        TCommonMemoryStream C(Linked, 64);
        EXPECT_FALSE(C.AlreadyExists());
        EXPECT_EQ(QByteArray(static_cast<const char*>(C.View()), 3), QByteArray(3, '\0'));
        C.WriteBuffer("xyz", 3);
    }
    EXPECT_FALSE(QFileInfo(LinkPath).isSymLink());
    EXPECT_EQ(QByteArray(static_cast<const char*>(A.View()), 3), QByteArray("abc"));
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(FRuntime.path()));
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

// By default a slot counts as taken only while its process runs and has its window socket in
// this session's folder: an instance of another session, or a process that got the id of a
// gone one, never blocks the slot.
TEST_F(AppInstances, SlotOfAProcessWithoutASocketHereIsFree)
{
    TAppInstances R(Names.Make(), 1);
    const HWND Elsewhere = HWND(::getppid());  // runs, but listens in no folder of ours
    ASSERT_TRUE(IsWindow(Elsewhere));
    R.SetFirst(Elsewhere);
    ASSERT_TRUE(R.Add(Elsewhere));
    TWindowMessageServer Server;
    ASSERT_TRUE(Server.Listen());
    EXPECT_TRUE(R.Add(ProcessWindowHandle()));
    EXPECT_EQ(R.GetFirst(), ProcessWindowHandle());
    EXPECT_EQ(R.Slots(), std::vector<HWND>{ProcessWindowHandle()});
    EXPECT_FALSE(R.Add(HWND(::getppid())));  // this one is live here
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

TEST(AppInstancesText, MessageDataIsTheTextInUtf16)
{
    const QString Text = QStringLiteral("a\r\nファイル\r\n");
    QByteArray Data;
    for (QChar C : Text)
        Data.append(char(C.unicode() & 0xFF)).append(char(C.unicode() >> 8));
    EXPECT_EQ(TAppInstances::ReadMessage(Data), Text);
    EXPECT_TRUE(TAppInstances::ReadMessage(Data.left(Data.size() - 1)).isEmpty());  // half a character
    EXPECT_TRUE(TAppInstances::ReadMessage(QByteArray()).isEmpty());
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
    EXPECT_FALSE(QFileInfo::exists(TCommonMemoryStream::BlockPath(Big.toLocal8Bit())));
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

// Every argument travels with its length, so line breaks, blanks and empty arguments inside the
// list arrive as they were given.
TEST(AppInstancesText, HandOffTextKeepsEveryArgumentWhole)
{
    const QStringList Cases[] = {
        {QStringLiteral("a"), QStringLiteral("b c")},
        {QStringLiteral("a\r\nb"), QStringLiteral("c\nd\re")},
        {QStringLiteral("\r\n"), QString(), QStringLiteral(" x "), QStringLiteral("12:34")},
        {QStringLiteral("ファイル.html"), QString(3000, u'あ')},
        {},
    };
    for (const QStringList& Args : Cases) {
        const QString T = BuildHandOffText(Args);
        EXPECT_EQ(SplitHandOffText(T), Args) << T.toStdString();
    }
    // Each argument still ends with CR LF, after its length.
    EXPECT_EQ(BuildHandOffText({QStringLiteral("a"), QStringLiteral("b\nc")}), QStringLiteral("1:a\r\n3:b\nc\r\n"));
}

// A text that breaks the form gives the arguments before the break and nothing invented.
TEST(AppInstancesText, DamagedHandOffTextGivesOnlyTheWholeArguments)
{
    const std::pair<QString, QStringList> Cases[] = {
        {QString(), {}},
        {QStringLiteral("a\r\nb\r\n"), {}},
        {QStringLiteral("1:a\r\n9:short\r\n"), {QStringLiteral("a")}},
        {QStringLiteral("1:a\r\n1:bX\r\n"), {QStringLiteral("a")}},
        {QStringLiteral("1:a\r\n-1:\r\n"), {QStringLiteral("a")}},
        {QStringLiteral("1:a\r\n99999999999999999999:x"), {QStringLiteral("a")}},
        {QStringLiteral("1:a\r\n:x\r\n"), {QStringLiteral("a")}},
        {QStringLiteral("1:a"), {}},
        // A length is written without leading zeros; one that has them is not ours.
        {QStringLiteral("1:a\r\n01:b\r\n"), {QStringLiteral("a")}},
        {QStringLiteral("0:\r\n00:\r\n"), {QString()}},
    };
    for (const auto& [Text, Want] : Cases)
        EXPECT_EQ(SplitHandOffText(Text), Want) << Text.toStdString();
}

// ---------------------------------------------------------------- messages between instances

using InstanceMessages = RuntimeFolderTest;

// Runs Send on a thread of its own while this thread serves the event loop, so a server in this
// process can answer the blocking send.
bool SendFromThread(const std::function<bool()>& Send)
{
    bool Ok = false;
    std::atomic<bool> Done{false};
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
    QByteArray GotData;
    Server.OnMessage = [&](uint32_t M, uint64_t W, int64_t L, const QByteArray& Data) {
        Got.push_back({M, int64_t(W), L});
        GotData = Data;
        return int64_t(77);
    };
    // Data far beyond what the block could hold, and beyond one socket buffer.
    QByteArray Data(3 << 20, '\0');
    for (int I = 0; I < Data.size(); ++I)
        Data[I] = char(I * 7);
    int64_t Result = 0;
    TSendError Error = TSendError::NoAnswer;
    EXPECT_TRUE(SendFromThread([&] {
        return SendMessageW(ProcessWindowHandle(), WM_INSTANCE_PARAMS, 1, 0, &Result, 5000, Data, &Error);
    }));
    EXPECT_EQ(Error, TSendError::None);
    ASSERT_EQ(Got.size(), 1u);
    EXPECT_EQ(Got[0], (std::array<int64_t, 3>{0x7E8, 1, 0}));
    EXPECT_EQ(Result, 77);
    EXPECT_TRUE(GotData == Data);
    // More than a window takes is refused before anything is sent.
    EXPECT_FALSE(SendMessageW(ProcessWindowHandle(), 1, 0, 0, nullptr, 500,
                              QByteArray(int(MaxWindowMessageData) + 1, 'x'), &Error));
    EXPECT_EQ(Error, TSendError::TooLarge);
    EXPECT_EQ(Got.size(), 1u);
}

TEST_F(InstanceMessages, AnotherUsersConnectionIsDropped)
{
    TWindowMessageServer Server;
    ASSERT_TRUE(Server.Listen());
    Server.ExpectedUid = ::geteuid() + 1;  // this process now counts as a stranger
    bool Called = false;
    Server.OnMessage = [&](uint32_t, uint64_t, int64_t, const QByteArray&) { Called = true; return int64_t(0); };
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
    TSendError Error = TSendError::None;
    EXPECT_FALSE(SendMessageW(0, WM_INSTANCE_PARAMS, 1, 0, nullptr, 500, {}, &Error));
    EXPECT_EQ(Error, TSendError::NoWindow);
    EXPECT_FALSE(SendMessageW(ProcessWindowHandle(), WM_INSTANCE_PARAMS, 1, 0, nullptr, 500, {}, &Error));  // no server
    EXPECT_EQ(Error, TSendError::NoWindow);
    TAppInstances R(Names.Make(), 1);
    EXPECT_FALSE(R.SendMessage(QStringLiteral("a\r\n"), 500, &Error));  // nobody is First
    EXPECT_EQ(Error, TSendError::NoWindow);
}

// Hand-offs that come before the receiver is there wait, in order, for the activation that
// brings it; the program start leaves its registry to the window of the same block.
TEST_F(InstanceMessages, HandOffsBeforeTheReceiverWaitForIt)
{
    const QString Block = Names.Make();
    auto Early = std::make_unique<TFirstInstance>(Block);
    Early->Activated();
    ASSERT_TRUE(Early->Listening());
    for (const char* A : {"a", "b"})
        EXPECT_TRUE(SendFromThread([&] {
            return TAppInstances(Block, 1).SendMessage(BuildHandOffText({QString::fromLatin1(A)}), 5000);
        }));
    EXPECT_EQ(Early->QueuedCount(), 2);
    TFirstInstance* const Was = Early.get();
    TFirstInstance::SetProcessInstance(std::move(Early));
    EXPECT_NE(TFirstInstance::Take(Block + QStringLiteral(".other")).get(), Was);
    std::unique_ptr<TFirstInstance> Window = TFirstInstance::Take(Block);
    EXPECT_EQ(Window.get(), Was);
    EXPECT_NE(TFirstInstance::Take(Block).get(), Was);  // taken once
    QStringList Opened;
    Window->OnParams = [&](const QStringList& Lines) { Opened += Lines; };
    Window->Activated();
    EXPECT_EQ(Opened, (QStringList{QStringLiteral("a"), QStringLiteral("b")}));
    EXPECT_EQ(Window->QueuedCount(), 0);
}

TEST_F(InstanceMessages, MutexIsHeldByOneHolder)
{
    const QString Name = Names.Make();
    TNamedMutex A(Name), B(Name);
    EXPECT_TRUE(A.TryAcquire());
    EXPECT_FALSE(B.TryAcquire());
    // A second start without arguments just ends.
    EXPECT_EQ(SecondStart(B, {}, Name), TSecondStart::HandedOff);
    // With arguments but nobody registered to take them yet, they wait in the spool.
    EXPECT_EQ(SecondStart(B, {QStringLiteral("a")}, Name, 500), TSecondStart::HandedOff);
    QStringList Spooled;
    TArgumentSpool(Name).TakeSome([&](const QStringList& Args) { Spooled += Args; });
    EXPECT_EQ(Spooled, QStringList{QStringLiteral("a")});
    A.Release();
    EXPECT_TRUE(B.TryAcquire());
    EXPECT_TRUE(B.Held());
    // The waiting form.
    TNamedMutex C(Name);
    std::atomic<bool> Got{false};
    std::thread Waiter([&] { Got = C.Acquire(); });
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_FALSE(Got);
    B.Release();
    Waiter.join();
    EXPECT_TRUE(Got);
    EXPECT_TRUE(C.Held());
}

// Something else in the lock file's place never turns the one-instance rule off: a link (what
// it points to stays as it was), a FIFO, a folder, a file of another user or one of ours closed
// to us is replaced by a lock file, and two holders still exclude each other. What cannot be
// removed (a folder with something in it) leaves no lock, and a start then opens nothing.
TEST_F(InstanceMessages, LockFileInPlaceOfSomethingElseIsMadeAnew)
{
    QTemporaryDir Outside;
    const QString Target = Outside.filePath(QStringLiteral("target"));
    {
        QFile F(Target);
        ASSERT_TRUE(F.open(QIODevice::WriteOnly));
        F.write("keep");
    }
    const QByteArray Dangling = QFile::encodeName(Outside.filePath(QStringLiteral("none")));
    const struct {
        const char* Kind;
        std::function<bool(const QByteArray&)> Make;
        bool NeedsRoot = false;
    } Cases[] = {
        {"a FIFO", [](const QByteArray& P) { return ::mkfifo(P.constData(), 0600) == 0; }},
        {"a link", [&](const QByteArray& P) { return ::symlink(QFile::encodeName(Target).constData(), P.constData()) == 0; }},
        {"a dangling link", [&](const QByteArray& P) { return ::symlink(Dangling.constData(), P.constData()) == 0; }},
        {"an empty folder", [](const QByteArray& P) { return ::mkdir(P.constData(), 0700) == 0; }},
        {"a file closed to us",
         [](const QByteArray& P) {
             const int Fd = ::open(P.constData(), O_WRONLY | O_CREAT | O_EXCL, 0);
             return Fd >= 0 && ::close(Fd) == 0;
         }},
        {"a file of another user",
         [](const QByteArray& P) {
             const int Fd = ::open(P.constData(), O_WRONLY | O_CREAT | O_EXCL, 0644);
             return Fd >= 0 && ::fchown(Fd, 54321, 54321) == 0 && ::close(Fd) == 0;
         },
         true},
    };
    for (const auto& C : Cases) {
        if (C.NeedsRoot && ::geteuid() != 0)
            continue;
        const QString Name = Names.Make();
        const QByteArray Lock = QFile::encodeName(UserRuntimeDir() + u'/' + Name + QStringLiteral(".lock"));
        ASSERT_TRUE(C.Make(Lock)) << C.Kind;
        TNamedMutex A(Name), B(Name);
        EXPECT_TRUE(A.TryAcquire()) << C.Kind;
        EXPECT_TRUE(A.Held()) << C.Kind;
        EXPECT_EQ(A.Error().toStdString(), "") << C.Kind;
        EXPECT_FALSE(B.TryAcquire()) << C.Kind;
        EXPECT_EQ(B.Error().toStdString(), "") << C.Kind;
        EXPECT_EQ(SecondStart(B, {}, Name), TSecondStart::HandedOff) << C.Kind;
        struct stat St{};
        ASSERT_EQ(::lstat(Lock.constData(), &St), 0) << C.Kind;
        EXPECT_TRUE(S_ISREG(St.st_mode) && St.st_uid == ::geteuid()) << C.Kind;
    }
    QFile F(Target);
    ASSERT_TRUE(F.open(QIODevice::ReadOnly));
    EXPECT_EQ(F.readAll(), QByteArray("keep"));
    EXPECT_FALSE(QFileInfo::exists(QFile::decodeName(Dangling)));

    const QString Name = Names.Make();
    const QString Lock = UserRuntimeDir() + u'/' + Name + QStringLiteral(".lock");
    ASSERT_TRUE(QDir().mkpath(Lock + QStringLiteral("/inside")));
    TNamedMutex Stuck(Name);
    EXPECT_FALSE(Stuck.TryAcquire());
    EXPECT_FALSE(Stuck.Held());
    EXPECT_TRUE(Stuck.Error().contains(Lock)) << Stuck.Error().toStdString();
    EXPECT_EQ(SecondStart(Stuck, {QStringLiteral("a")}, Name), TSecondStart::NoLock);
    EXPECT_TRUE(QFileInfo(Lock + QStringLiteral("/inside")).isDir());
    QStringList Spooled;
    TArgumentSpool(Name).TakeSome([&](const QStringList& Args) { Spooled += Args; });
    EXPECT_TRUE(Spooled.isEmpty());
}

// The same holds for the other objects of the runtime folder: a FIFO in the registry block's
// place, a file in the spool folder's, a link in the socket folder's and a folder in the
// registry lock's are replaced, and hand-offs reach the window both ways.
TEST_F(InstanceMessages, RuntimeObjectsInPlaceOfSomethingElseAreMadeAnew)
{
    const QString Block = Names.Make();
    const QString Runtime = UserRuntimeDir();
    QTemporaryDir Outside;
    ASSERT_EQ(::mkfifo(QFile::encodeName(Runtime + u'/' + Block).constData(), 0600), 0);
    {
        QFile F(Runtime + u'/' + Block + QStringLiteral(".spool"));
        ASSERT_TRUE(F.open(QIODevice::WriteOnly));
    }
    ASSERT_TRUE(QFile::link(Outside.path(), Runtime + QStringLiteral("/hWendlarix")));
    ASSERT_TRUE(QDir().mkdir(Runtime + u'/' + Block + QStringLiteral(".table.lock")));

    TFirstInstance First(Block);
    QStringList Opened;
    First.OnParams = [&](const QStringList& Lines) { Opened += Lines; };
    First.Activated();
    ASSERT_NE(First.Instances(), nullptr);
    EXPECT_TRUE(First.Listening());
    EXPECT_FALSE(TArgumentSpool(Block).Put({QStringLiteral("spooled")}).isEmpty());
    EXPECT_TRUE(WaitUntil([&] { return Opened.contains(QStringLiteral("spooled")); }));
    EXPECT_TRUE(SendFromThread([&] {
        return TAppInstances(Block, 1).SendMessage(BuildHandOffText({QStringLiteral("sent")}), 5000);
    }));
    EXPECT_EQ(Opened, (QStringList{QStringLiteral("spooled"), QStringLiteral("sent")}));
    EXPECT_TRUE(QDir(Outside.path()).isEmpty());
}

// ---------------------------------------------------------------- the first instance

TEST_F(InstanceMessages, FirstInstanceRegistersOnActivationTakesHandOffsAndLeaves)
{
    const QString Block = Names.Make();
    QStringList Opened;
    {
        TFirstInstance First(Block);
        First.OnParams = [&](const QStringList& Lines) { Opened += Lines; };
        EXPECT_EQ(First.Instances(), nullptr);  // nothing before the first activation
        First.Activated();
        ASSERT_NE(First.Instances(), nullptr);
        EXPECT_TRUE(First.Listening());
        EXPECT_EQ(First.Instances()->Slots(), std::vector<HWND>{ProcessWindowHandle()});

        // Another instance was activated since: the next activation takes First back.
        TAppInstances Other(Block, 1);
        Other.SetFirst(HWND(::getppid()));
        First.Activated();
        EXPECT_EQ(Other.GetFirst(), ProcessWindowHandle());
        EXPECT_EQ(IntAt(Other.Memory(), 8), int32_t(ProcessWindowHandle()));  // added once

        // A long text arrives whole, an argument with a line break in it as one argument.
        const QString Long = QStringLiteral("http://127.0.0.1/?q=") + QString(5000, u'あ');
        const QString Broken = QStringLiteral("b\r\nc.html");
        bool Sent = SendFromThread([&] {
            TAppInstances Second(Block, 1);
            return Second.SendMessage(BuildHandOffText({Long, Broken}), 5000);
        });
        EXPECT_TRUE(Sent);
        EXPECT_EQ(Opened, (QStringList{Long, Broken}));

        // A handler that raises does not stop the next hand-off.
        std::vector<QString> Reported;
        const TExceptionEvent Old = SetApplicationOnException([&](const std::exception& E) {
            Reported.push_back(static_cast<const Exception&>(E).Message());
        });
        const auto Restore = qScopeGuard([&] { SetApplicationOnException(Old); });
        First.OnParams = [&](const QStringList&) { throw Exception(QStringLiteral("cannot open")); };
        EXPECT_TRUE(SendFromThread([&] { return TAppInstances(Block, 1).SendMessage(BuildHandOffText({QStringLiteral("x")}), 5000); }));
        EXPECT_EQ(Reported, std::vector<QString>{QStringLiteral("cannot open")});
    }
    // The window went: its slot is free and nobody listens any more.
    TAppInstances After(Block, 1);
    EXPECT_EQ(IntAt(After.Memory(), 8), 0);
    TSendError Error = TSendError::None;
    EXPECT_FALSE(After.SendMessage(QStringLiteral("late\r\n"), 500, &Error));
    EXPECT_EQ(Error, TSendError::NoWindow);
}

// The second process of the hand-off tests: this same executable, started with the block and
// mutex names in its environment and this test as its only filter. It prints its result.
TEST(AppInstancesHelper, SecondStart)
{
    const QByteArray Block = qgetenv("WLX_APPINST_HELPER_BLOCK");
    if (Block.isEmpty()) {
        GTEST_SKIP() << "runs only as the second process of the hand-off test";
    }
    const QStringList Args = QString::fromUtf8(qgetenv("WLX_APPINST_HELPER_ARGS")).split(u'\n');
    const int Timeout = qEnvironmentVariableIntValue("WLX_APPINST_HELPER_TIMEOUT");
    const QString Mark = QString::fromUtf8(qgetenv("WLX_APPINST_HELPER_MARK"));
    if (!Mark.isEmpty()) {
        QFile F(Mark);
        F.open(QIODevice::WriteOnly);
    }
    TNamedMutex Mutex(QString::fromUtf8(qgetenv("WLX_APPINST_HELPER_MUTEX")));
    const TSecondStart R = SecondStart(Mutex, Args, QString::fromUtf8(Block), Timeout > 0 ? Timeout : HandOffTimeoutMs);
    std::printf("second-start-result=%d\n", int(R));
    std::fflush(stdout);
    EXPECT_EQ(Mutex.Held(), R == TSecondStart::Run);
}

struct TChildResult {
    int Result = -1;  // TSecondStart, -1 when the child printed none
    QByteArray Output;
};

TChildResult ParseChild(QProcess& Child)
{
    TChildResult R;
    R.Output = Child.readAll();
    const qsizetype At = R.Output.indexOf("second-start-result=");
    if (At >= 0 && Child.exitStatus() == QProcess::NormalExit && Child.exitCode() == 0)
        R.Result = R.Output.mid(At + 20, 1).toInt();
    return R;
}

// Starts this executable as a second start with Args.
std::unique_ptr<QProcess> StartSecond(const QString& Block, const QString& MutexName, const QStringList& Args,
                                      int TimeoutMs = 0, const QString& Mark = QString())
{
    auto Child = std::make_unique<QProcess>();
    QProcessEnvironment Env = QProcessEnvironment::systemEnvironment();
    Env.insert(QStringLiteral("WLX_APPINST_HELPER_BLOCK"), Block);
    Env.insert(QStringLiteral("WLX_APPINST_HELPER_MUTEX"), MutexName);
    Env.insert(QStringLiteral("WLX_APPINST_HELPER_ARGS"), Args.join(u'\n'));
    Env.insert(QStringLiteral("WLX_APPINST_HELPER_TIMEOUT"), QString::number(TimeoutMs));
    Env.insert(QStringLiteral("WLX_APPINST_HELPER_MARK"), Mark);
    Child->setProcessEnvironment(Env);
    Child->setProcessChannelMode(QProcess::MergedChannels);
    Child->start(QCoreApplication::applicationFilePath(),
                 {QStringLiteral("--gtest_filter=AppInstancesHelper.SecondStart")});
    Child->waitForStarted(10000);
    return Child;
}

// Serves the event loop until every child has ended (or a minute has passed).
std::vector<TChildResult> WaitForChildren(std::vector<std::unique_ptr<QProcess>>& Children)
{
    QElapsedTimer T;
    T.start();
    auto Running = [&] {
        return std::any_of(Children.begin(), Children.end(),
                           [](const auto& C) { return C->state() != QProcess::NotRunning; });
    };
    while (Running() && T.elapsed() < 60000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    std::vector<TChildResult> R;
    for (auto& C : Children) {
        if (C->state() != QProcess::NotRunning) {
            C->kill();
            C->waitForFinished(5000);
        }
        R.push_back(ParseChild(*C));
    }
    return R;
}

TChildResult RunSecondStart(const QString& Block, const QString& MutexName, const QStringList& Args)
{
    std::vector<std::unique_ptr<QProcess>> One;
    One.push_back(StartSecond(Block, MutexName, Args));
    return WaitForChildren(One).front();
}

TEST_F(InstanceMessages, SecondProcessHandsItsArgumentsToTheFirst)
{
    const QString Block = Names.Make();
    const QString MutexName = Block + QStringLiteral(".mutex");
    TNamedMutex Mutex(MutexName);
    ASSERT_TRUE(Mutex.TryAcquire());
    TFirstInstance First(Block);
    QStringList Received;
    First.OnParams = [&](const QStringList& Lines) { Received += Lines; };
    First.Activated();

    const QStringList Args{QStringLiteral("http://127.0.0.1:8000/a"), QStringLiteral("ファイル b.html"),
                           QStringLiteral("javascript:alert(1)")};
    TChildResult R = RunSecondStart(Block, MutexName, Args);
    EXPECT_EQ(R.Result, int(TSecondStart::HandedOff)) << R.Output.constData();
    EXPECT_EQ(Received, Args);
    // The block keeps its instance list in place and carries no text.
    EXPECT_EQ(IntAt(First.Instances()->Memory(), 0), int32_t(ProcessWindowHandle()));
    EXPECT_EQ(IntAt(First.Instances()->Memory(), 4), 1);
    EXPECT_EQ(IntAt(First.Instances()->Memory(), 8), int32_t(ProcessWindowHandle()));
    EXPECT_EQ(IntAt(First.Instances()->Memory(), 12), 0);
}

// A second start that finds the mutex held before the instance has registered (it is still
// coming up) keeps trying until the instance answers; one that finds the holder gone runs.
TEST_F(InstanceMessages, SecondStartWaitsForAnInstanceStillComingUp)
{
    const QString Block = Names.Make();
    const QString MutexName = Block + QStringLiteral(".mutex");
    auto Mutex = std::make_unique<TNamedMutex>(MutexName);
    ASSERT_TRUE(Mutex->TryAcquire());
    QTemporaryDir Marks;
    const QString Mark = Marks.filePath(QStringLiteral("started"));
    std::vector<std::unique_ptr<QProcess>> Children;
    Children.push_back(StartSecond(Block, MutexName, {QStringLiteral("early")}, 60000, Mark));
    // Not registered until the second start is under way.
    QElapsedTimer T;
    T.start();
    while (!QFile::exists(Mark) && T.elapsed() < 60000)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    TFirstInstance First(Block);
    QStringList Received;
    First.OnParams = [&](const QStringList& Lines) { Received += Lines; };
    First.Activated();
    const TChildResult R = WaitForChildren(Children).front();
    EXPECT_EQ(R.Result, int(TSecondStart::HandedOff)) << R.Output.constData();
    EXPECT_EQ(Received, QStringList{QStringLiteral("early")});
    First.Close();

    // The holder is gone when (or while) the second start looks: the start runs on its own.
    Children.clear();
    Children.push_back(StartSecond(Block, MutexName, {QStringLiteral("alone")}, 60000));
    const QString Lock = UserRuntimeDir() + u'/' + MutexName + QStringLiteral(".lock");
    Mutex.reset();
    EXPECT_EQ(WaitForChildren(Children).front().Result, int(TSecondStart::Run));
    EXPECT_TRUE(QFileInfo::exists(Lock));
}

TEST_F(InstanceMessages, BusyFirstInstanceLosesNoHandOffAndOpensNoneTwice)
{
    // Forty second starts at once reach a first instance that is busy (its event loop stalls)
    // for longer than any of them would wait, with long texts. Every start ends while the
    // instance is still busy, and once it serves its loop again every text opens, once.
    const QString Block = Names.Make();
    const QString MutexName = Block + QStringLiteral(".mutex");
    TNamedMutex Mutex(MutexName);
    ASSERT_TRUE(Mutex.TryAcquire());
    TFirstInstance First(Block);
    std::map<QString, int> Opened;
    First.OnParams = [&](const QStringList& Lines) {
        for (const QString& L : Lines)
            ++Opened[L];
    };
    First.Activated();
    std::vector<std::unique_ptr<QProcess>> Children;
    QStringList Texts;
    for (int I = 0; I < 40; ++I) {
        Texts.append(QStringLiteral("http://127.0.0.1/%1?").arg(I) + QString(600, u'x'));
        Children.push_back(StartSecond(Block, MutexName, {Texts.last()}, 1000));
    }
    // Busy: no events until every second start has ended.
    for (auto& C : Children)
        EXPECT_TRUE(C->waitForFinished(120000));
    for (auto& C : Children) {
        const TChildResult R = ParseChild(*C);
        EXPECT_EQ(R.Result, int(TSecondStart::HandedOff)) << R.Output.constData();
    }
    EXPECT_TRUE(Opened.empty());
    EXPECT_TRUE(WaitUntil([&] { return Opened.size() == size_t(Texts.size()); }));
    for (const QString& T : Texts)
        EXPECT_EQ(Opened[T], 1) << T.left(24).toStdString();
    EXPECT_EQ(Opened.size(), size_t(Texts.size()));
    // The instance takes the next one as ever.
    Opened.clear();
    EXPECT_EQ(RunSecondStart(Block, MutexName, {QStringLiteral("after")}).Result, int(TSecondStart::HandedOff));
    EXPECT_TRUE(WaitUntil([&] { return !Opened.empty(); }));
    EXPECT_EQ(Opened, (std::map<QString, int>{{QStringLiteral("after"), 1}}));
}

// ---------------------------------------------------------------- the spool

TEST(ArgumentSpoolFile, OnlyAWholeFileOfTheKnownFormGivesArguments)
{
    const QStringList Args{QStringLiteral("http://127.0.0.1/a"), QStringLiteral("ファイル\r\nb.html"), QString()};
    const QByteArray Good = EncodeSpoolFile(Args);
    QStringList Read;
    ASSERT_TRUE(DecodeSpoolFile(Good, Read));
    EXPECT_EQ(Read, Args);
    struct TCase {
        const char* Name;
        QByteArray Bytes;
    };
    const qsizetype Head = Good.indexOf('\n') + 1;
    QByteArray BadUtf8 = Good;
    BadUtf8[Head + 3] = char(0xFF);  // inside the first argument
    const TCase Bad[] = {
        {"empty", QByteArray()},
        {"first line only", Good.left(Head)},
        {"other first line", QByteArray("Wendlarix arguments 2\n") + Good.mid(Head)},
        {"cut short", Good.left(Good.size() - 3)},
        {"more after the text", Good + "x"},
        {"not UTF-8", BadUtf8},
        {"too large", EncodeSpoolFile({QString(int(SpoolFileMaxSize), u'a')})},
    };
    for (const TCase& C : Bad) {
        Read = QStringList{QStringLiteral("left over")};
        EXPECT_FALSE(DecodeSpoolFile(C.Bytes, Read)) << C.Name;
        EXPECT_TRUE(Read.isEmpty()) << C.Name;
    }
}

class ArgumentSpool : public RuntimeFolderTest {};

TEST_F(ArgumentSpool, TakesEachFileOnceOldestFirstAndDropsWhatIsNotOne)
{
    TArgumentSpool Spool(Names.Make());
    const QString Dir = Spool.Folder();
    ASSERT_FALSE(Dir.isEmpty());
    EXPECT_EQ(QFileInfo(Dir).permissions() & (QFile::ReadGroup | QFile::ReadOther | QFile::ExeOther), 0);
    ASSERT_FALSE(Spool.Put({QStringLiteral("one")}).isEmpty());
    ASSERT_FALSE(Spool.Put({QStringLiteral("two"), QStringLiteral("three")}).isEmpty());
    auto Write = [&](const QString& Name, const QByteArray& Bytes) {
        QFile F(Dir + u'/' + Name);
        ASSERT_TRUE(F.open(QIODevice::WriteOnly));
        F.write(Bytes);
    };
    // Not of the form: removed and not opened. Other names: left alone.
    Write(QStringLiteral("9999999999999-1-1.args"), "http://127.0.0.1/forged\r\n");
    Write(QStringLiteral("notes.txt"), EncodeSpoolFile({QStringLiteral("not spooled")}));
    // A link in the spool is not followed, and what it points to stays.
    QTemporaryDir Outside;
    const QString Target = Outside.filePath(QStringLiteral("target"));
    {
        QFile F(Target);
        ASSERT_TRUE(F.open(QIODevice::WriteOnly));
        F.write(EncodeSpoolFile({QStringLiteral("through a link")}));
    }
    ASSERT_TRUE(QFile::link(Target, Dir + QStringLiteral("/9999999999998-1-1.args")));
    // A start killed while writing: its old temporary file goes, a fresh one stays.
    Write(QStringLiteral(".0000000000001-1-1.tmp"), "half");
    const QString Fresh =
        QStringLiteral(".%1-1-1.tmp").arg(QDateTime::currentMSecsSinceEpoch(), 13, 10, QLatin1Char('0'));
    Write(Fresh, "half");

    QStringList Opened;
    EXPECT_FALSE(Spool.TakeSome([&](const QStringList& Args) { Opened += Args; }));
    EXPECT_EQ(Opened, (QStringList{QStringLiteral("one"), QStringLiteral("two"), QStringLiteral("three")}));
    QStringList Left = QDir(Dir).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
    EXPECT_EQ(Left, (QStringList{Fresh, QStringLiteral("notes.txt")}));
    EXPECT_TRUE(QFileInfo::exists(Target));
    Opened.clear();
    EXPECT_FALSE(Spool.TakeSome([&](const QStringList& Args) { Opened += Args; }));
    EXPECT_TRUE(Opened.isEmpty());

    // More than one pass takes: the rest waits for the next pass, nothing twice.
    for (int I = 0; I < SpoolFilesPerPass + 5; ++I)
        ASSERT_FALSE(Spool.Put({QString::number(I)}).isEmpty());
    EXPECT_TRUE(Spool.TakeSome([&](const QStringList& Args) { Opened += Args; }));
    EXPECT_EQ(Opened.size(), SpoolFilesPerPass);
    EXPECT_FALSE(Spool.TakeSome([&](const QStringList& Args) { Opened += Args; }));
    std::set<QString> Distinct(Opened.begin(), Opened.end());
    EXPECT_EQ(Distinct.size(), size_t(SpoolFilesPerPass + 5));
}

// A window that is still coming up leaves the spool alone; the activation that can open the
// arguments takes them, and so does every later arrival while the loop runs.
TEST_F(ArgumentSpool, FirstInstanceTakesTheSpoolWhenItCanOpenIt)
{
    const QString Block = Names.Make();
    TArgumentSpool Spool(Block);
    ASSERT_FALSE(Spool.Put({QStringLiteral("before")}).isEmpty());
    TFirstInstance First(Block);
    First.Activated();
    EXPECT_EQ(QDir(Spool.Folder()).entryList(QDir::Files).size(), 1);
    QStringList Opened;
    First.OnParams = [&](const QStringList& Lines) { Opened += Lines; };
    First.Activated();
    EXPECT_EQ(Opened, QStringList{QStringLiteral("before")});
    ASSERT_FALSE(Spool.Put({QStringLiteral("later")}).isEmpty());
    EXPECT_TRUE(WaitUntil([&] { return Opened.size() == 2; }));
    EXPECT_EQ(Opened, (QStringList{QStringLiteral("before"), QStringLiteral("later")}));
}

// Arguments open in the instance they were handed to or nowhere. A start clears the spool of
// what no window will take: the arguments of starts before it (handed to an instance that has
// ended), dropped unopened, and whatever is no spool file, a folder named like one too. What
// the window did not take by its close is dropped then. A start still writing keeps its
// temporary file throughout.
TEST_F(ArgumentSpool, ArgumentsOpenInTheInstanceTheyWereHandedToOrNowhere)
{
    const QString Block = Names.Make();
    TArgumentSpool Spool(Block);
    const QString Dir = Spool.Folder();
    ASSERT_FALSE(Dir.isEmpty());
    auto Write = [&](const QString& Name, const QByteArray& Bytes) {
        QFile F(Dir + u'/' + Name);
        ASSERT_TRUE(F.open(QIODevice::WriteOnly));
        F.write(Bytes);
    };
    Write(QStringLiteral("0000000000002-1-1.args"), EncodeSpoolFile({QStringLiteral("days ago")}));
    ASSERT_TRUE(QDir().mkpath(Dir + QStringLiteral("/0000000000003-1-1.args/inside")));
    Write(QStringLiteral("notes.txt"), "x");
    const QString Writing =
        QStringLiteral(".%1-1-1.tmp").arg(QDateTime::currentMSecsSinceEpoch(), 13, 10, QLatin1Char('0'));
    Write(Writing, "half");
    ASSERT_FALSE(Spool.Put({QStringLiteral("now")}).isEmpty());
    const auto Left = [&] {
        return QDir(Dir).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
    };
    QStringList Opened;
    {
        TFirstInstance First(Block);
        First.OnParams = [&](const QStringList& Lines) { Opened += Lines; };
        First.Activated();
        EXPECT_EQ(Opened, QStringList{QStringLiteral("now")});
        EXPECT_EQ(Left(), QStringList{Writing});
        // The window is going: what comes now is not opened.
        First.OnParams = nullptr;
        ASSERT_FALSE(Spool.Put({QStringLiteral("too late")}).isEmpty());
        First.Activated();
        EXPECT_EQ(Left().size(), 2);
    }
    EXPECT_EQ(Opened, QStringList{QStringLiteral("now")});
    EXPECT_EQ(Left(), QStringList{Writing});
}

TEST_F(InstanceMessages, AnotherUsersBlockOrLockIsReplacedAndTheirSocketRefused)
{
    if (::geteuid() != 0) {
        GTEST_SKIP() << "needs root to hand files to another user";
    }
    constexpr uid_t Stranger = 54321;
    std::vector<QByteArray> Logged;
    const QtMessageHandler OldLog = qInstallMessageHandler(nullptr);
    static std::vector<QByteArray>* Sink = nullptr;
    Sink = &Logged;
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString& M) { Sink->push_back(M.toUtf8()); });
    const auto RestoreLog = qScopeGuard([&] { qInstallMessageHandler(OldLog); Sink = nullptr; });

    // A block of the registry's name made by another user.
    const QString Block = Names.Make();
    const int Fd = ::open(QFile::encodeName(TCommonMemoryStream::BlockPath(Block.toLocal8Bit())).constData(),
                          O_RDWR | O_CREAT | O_EXCL, 0644);
    ASSERT_GE(Fd, 0);
    ASSERT_EQ(::ftruncate(Fd, 1000), 0);
    ASSERT_EQ(::fchown(Fd, Stranger, Stranger), 0);
    ::close(Fd);
    TNamedMutex Held(Block + QStringLiteral(".mutex")), Second(Block + QStringLiteral(".mutex"));
    ASSERT_TRUE(Held.TryAcquire());
    TSecondStart R = TSecondStart::Failed;
    EXPECT_NO_THROW(R = SecondStart(Second, {QStringLiteral("a")}, Block, 500));
    // The spool is in the user's own folder: the arguments wait there, and the window takes
    // them; the block in the user's own runtime folder is replaced by one of the user's.
    EXPECT_EQ(R, TSecondStart::HandedOff);
    {
        TFirstInstance First(Block);
        QStringList Opened;
        First.OnParams = [&](const QStringList& Lines) { Opened += Lines; };
        EXPECT_NO_THROW(First.Activated());
        EXPECT_NE(First.Instances(), nullptr);
        EXPECT_EQ(Opened, QStringList{QStringLiteral("a")});
    }
    EXPECT_GE(Logged.size(), 1u);
    struct stat St{};
    ASSERT_EQ(::lstat(QFile::encodeName(TCommonMemoryStream::BlockPath(Block.toLocal8Bit())).constData(), &St), 0);
    EXPECT_EQ(St.st_uid, ::geteuid());

    // A lock file of another user in the runtime folder, held by that user: replaced, so the
    // start holds a lock of its own.
    const QString LockName = Names.Make();
    const QByteArray LockPath = QFile::encodeName(UserRuntimeDir() + u'/' + LockName + QStringLiteral(".lock"));
    const int LockFd = ::open(LockPath.constData(), O_RDWR | O_CREAT, 0644);
    ASSERT_GE(LockFd, 0);
    ASSERT_EQ(::fchown(LockFd, Stranger, Stranger), 0);
    ::flock(LockFd, LOCK_EX);  // as if the stranger held it
    TNamedMutex M(LockName);
    EXPECT_TRUE(M.TryAcquire());
    EXPECT_TRUE(M.Held());
    ::close(LockFd);

    // A window socket of another user: nothing is sent to it.
    const HWND Parent = HWND(::getppid());
    const QByteArray SocketPath = QFile::encodeName(WindowSocketPath(Parent));
    QLocalServer Fake;
    ASSERT_TRUE(Fake.listen(QFile::decodeName(SocketPath)));
    ASSERT_EQ(::lchown(SocketPath.constData(), Stranger, Stranger), 0);
    TSendError Error = TSendError::None;
    EXPECT_FALSE(SendMessageW(Parent, WM_INSTANCE_PARAMS, 1, 0, nullptr, 500, "x", &Error));
    EXPECT_EQ(Error, TSendError::Foreign);
    EXPECT_FALSE(Fake.hasPendingConnections());
}

TEST_F(InstanceMessages, ListenerOfAnotherUserBehindOurSocketIsRefused)
{
    if (::geteuid() != 0) {
        GTEST_SKIP() << "needs root to listen as another user";
    }
    // A child binds the socket as this user, then listens as another one: the file looks like
    // ours, the listener's credentials are not.
    const HWND Target = HWND(::getppid());
    const QByteArray Path = QFile::encodeName(WindowSocketPath(Target));
    ::unlink(Path.constData());
    int Ready[2];
    ASSERT_EQ(::pipe(Ready), 0);
    const pid_t Child = ::fork();
    ASSERT_GE(Child, 0);
    if (Child == 0) {
        const int S = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un A{};
        A.sun_family = AF_UNIX;
        std::strncpy(A.sun_path, Path.constData(), sizeof A.sun_path - 1);
        if (S < 0 || ::bind(S, reinterpret_cast<sockaddr*>(&A), sizeof A) != 0 || ::setgid(54321) != 0 ||
            ::setuid(54321) != 0 || ::listen(S, 4) != 0)
            ::_exit(1);
        char B = 'x';
        (void)!::write(Ready[1], &B, 1);
        ::pause();
        ::_exit(0);
    }
    ::close(Ready[1]);
    char B = 0;
    ASSERT_EQ(::read(Ready[0], &B, 1), 1);
    ::close(Ready[0]);
    TSendError Error = TSendError::None;
    EXPECT_FALSE(SendMessageW(Target, WM_INSTANCE_PARAMS, 1, 0, nullptr, 500, "x", &Error));
    EXPECT_EQ(Error, TSendError::Foreign);
    ::kill(Child, SIGKILL);
    ::waitpid(Child, nullptr, 0);
    ::unlink(Path.constData());
}

}  // namespace
