#include "platform/InstanceIpc.h"

#include "platform/AppException.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QPointer>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QtEndian>
#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

// After the message frame (TWindowMessage) the receiver answers one byte when it has the whole
// frame; the sender commits with one byte; the answer is the handler's result (8 bytes).
constexpr int HeadSize = WindowMessageHeadSize;
constexpr int AnswerSize = 8;
constexpr char ReadyByte = 'R';
constexpr char CommitByte = 'C';

bool IsPrivateFolder(const QByteArray& Path)
{
    struct stat St{};
    if (::lstat(Path.constData(), &St) != 0)
        return false;
    return S_ISDIR(St.st_mode) && St.st_uid == ::geteuid() && (St.st_mode & 077) == 0;
}

QString SystemError(int Errno) { return QString::fromLocal8Bit(std::strerror(Errno)); }

// What an entry is, for the log.
QString EntryKind(const struct stat& St)
{
    const QString Owner = St.st_uid == ::geteuid() ? QString() : QStringLiteral(" of user %1").arg(St.st_uid);
    const QString Kind = S_ISLNK(St.st_mode)    ? QStringLiteral("a link")
                         : S_ISFIFO(St.st_mode) ? QStringLiteral("a FIFO")
                         : S_ISDIR(St.st_mode)  ? QStringLiteral("a folder")
                         : S_ISSOCK(St.st_mode) ? QStringLiteral("a socket")
                         : S_ISREG(St.st_mode)  ? QStringLiteral("a file")
                                                : QStringLiteral("a device");
    return Kind + Owner;
}

bool Fits(const struct stat& St, TRuntimeEntry Kind)
{
    if (St.st_uid != ::geteuid())
        return false;
    switch (Kind) {
    case TRuntimeEntry::File: return S_ISREG(St.st_mode);
    case TRuntimeEntry::Folder: return S_ISDIR(St.st_mode);
    case TRuntimeEntry::None: return false;
    }
    return false;
}

// An entry of ours that fits gets the mode its use needs: in a private folder nobody else can
// have reached it.
bool Mend(const QByteArray& P, const struct stat& St, TRuntimeEntry Kind)
{
    if (Kind == TRuntimeEntry::Folder)
        return (St.st_mode & 0777) == 0700 || ::chmod(P.constData(), 0700) == 0;
    return (St.st_mode & 0600) == 0600 || ::chmod(P.constData(), (St.st_mode & 0777) | 0600) == 0;
}

// The clean-up of a runtime folder may remove what has gone untouched for 6 hours, unless it
// carries the sticky bit: every entry of ours there carries it while it is in use.
void KeepFd(int Fd)
{
    struct stat St{};
    if (::fstat(Fd, &St) == 0 && !(St.st_mode & S_ISVTX))
        ::fchmod(Fd, (St.st_mode & 07777) | S_ISVTX);
}

// The lock of the folder that holds Path, for the turns of ClearRuntimeEntry: a short wait,
// so that another program's lock on the folder never holds up a start. -1 when it cannot
// be had; the replacement then goes ahead without it.
int LockFolderOf(const QByteArray& P)
{
    const QByteArray Folder = QFile::encodeName(QFileInfo(QFile::decodeName(P)).path());
    const int Fd = ::open(Folder.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (Fd < 0)
        return -1;
    const QDeadlineTimer Deadline(5000);
    while (::flock(Fd, LOCK_EX | LOCK_NB) != 0) {
        if ((errno != EWOULDBLOCK && errno != EINTR) || Deadline.hasExpired()) {
            ::close(Fd);
            return -1;
        }
        ::usleep(2000);
    }
    return Fd;
}

// Creates Path with mode 0700 when missing, in place of anything else there, and accepts it
// only when it is private to the user.
bool EnsurePrivateFolder(const QString& Path)
{
    if (!ClearRuntimeEntry(Path, TRuntimeEntry::Folder))
        return false;
    const QByteArray P = QFile::encodeName(Path);
    if (::mkdir(P.constData(), 0700) != 0 && errno != EEXIST)
        return false;
    if (!IsPrivateFolder(P))
        return false;
    KeepRuntimeEntry(Path);
    return true;
}

QString HostName()
{
    char Buf[256] = {};
    if (::gethostname(Buf, sizeof Buf - 1) != 0)
        return QStringLiteral("localhost");
    QString H = QString::fromLatin1(Buf);
    for (QChar& C : H)
        if (!(C.isLetterOrNumber() && C.unicode() < 128) && C != u'-' && C != u'.' && C != u'_')
            C = u'_';
    return H.isEmpty() || H.startsWith(u'.') ? QStringLiteral("localhost") : H;
}

// A lock file of this user, or -1 with the reason in Why. Anything else in its place is replaced
// by a new lock file: a start that took something else there as "held" would run without the
// rule the lock serves.
int OpenLockFile(const QString& Name, QString& Why)
{
    const QString Dir = UserRuntimeDir();
    if (Dir.isEmpty()) {
        Why = QStringLiteral("no private runtime folder");
        return -1;
    }
    if (Name.isEmpty() || Name.contains(u'/')) {
        Why = QStringLiteral("no lock of that name");
        return -1;
    }
    const QString Path = Dir + u'/' + Name + QStringLiteral(".lock");
    const QByteArray P = QFile::encodeName(Path);
    for (int Try = 0; Try < 5; ++Try) {
        // A FIFO in its place would block an open for reading or writing alone.
        int Fd = ::open(P.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0600);
        if (Fd >= 0) {
            struct stat St{};
            if (::fstat(Fd, &St) == 0 && Fits(St, TRuntimeEntry::File)) {
                KeepFd(Fd);
                return Fd;
            }
            ::close(Fd);
        }
        if (!ClearRuntimeEntry(Path, TRuntimeEntry::File, &Why))
            return -1;
        Fd = ::open(P.constData(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (Fd >= 0) {
            KeepFd(Fd);
            return Fd;
        }
        // Another start of ours made it first: the next turn opens that one.
        if (errno != EEXIST) {
            Why = Path + QStringLiteral(": ") + SystemError(errno);
            return -1;
        }
    }
    Why = Path + QStringLiteral(" keeps changing");
    return -1;
}

int Remaining(const QDeadlineTimer& Deadline)
{
    return Deadline.isForever() ? -1 : int(std::max<qint64>(0, Deadline.remainingTime()));
}

}  // namespace

HWND ProcessWindowHandle() { return HWND(::getpid()); }

bool IsWindow(HWND Wnd)
{
    if (Wnd <= 0 || Wnd > HWND(INT32_MAX))
        return false;
    return ::kill(pid_t(Wnd), 0) == 0;
}

QString UserRuntimeDir()
{
    const QByteArray Xdg = qgetenv("XDG_RUNTIME_DIR");
    if (!Xdg.isEmpty() && Xdg.startsWith('/') && IsPrivateFolder(Xdg))
        return QFile::decodeName(Xdg);
    // Under the user's own cache folder, where nobody else can take the name first; one folder
    // per host, as a home folder may be shared between machines.
    const QString Cache = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
    if (Cache.isEmpty() || !QDir::isAbsolutePath(Cache) || !QDir().mkpath(Cache))
        return QString();
    const QString Base = Cache + QStringLiteral("/Wendlarix");
    if (::mkdir(QFile::encodeName(Base).constData(), 0700) != 0 && errno != EEXIST)
        return QString();
    const QString Dir = Base + QStringLiteral("/runtime-") + HostName();
    return EnsurePrivateFolder(Dir) ? Dir : QString();
}

QString WindowSocketDir()
{
    const QString Dir = UserRuntimeDir();
    if (Dir.isEmpty())
        return QString();
    const QString Sub = Dir + QStringLiteral("/hWendlarix");
    return EnsurePrivateFolder(Sub) ? Sub : QString();
}

QString WindowSocketPath(HWND Wnd)
{
    const QString Dir = WindowSocketDir();
    if (Dir.isEmpty())
        return QString();
    return Dir + QStringLiteral("/hWendlarix.%1.%2").arg(::geteuid()).arg(qint64(Wnd));
}

bool SocketPathFits(const QString& Path)
{
    return size_t(QFile::encodeName(Path).size()) < sizeof(sockaddr_un::sun_path);
}

bool ClearRuntimeEntry(const QString& Path, TRuntimeEntry Kind, QString* Why)
{
    QString Ignored;
    QString& Reason = Why ? *Why : Ignored;
    const QByteArray P = QFile::encodeName(Path);
    struct stat St{};
    int Folder = -1;
    const auto Unlock = qScopeGuard([&Folder] {
        if (Folder >= 0)
            ::close(Folder);
    });
    // Looked at again in turn, after the folder's lock: the entry another start replaced just
    // now is one that fits.
    for (int Turn = 0; Turn < 2; ++Turn) {
        if (Turn == 1)
            Folder = LockFolderOf(P);
        if (::lstat(P.constData(), &St) != 0) {
            if (errno == ENOENT)
                return true;
            Reason = Path + QStringLiteral(": ") + SystemError(errno);
            return false;
        }
        if (Fits(St, Kind))
            return Mend(P, St, Kind);
    }
    const QString Was = EntryKind(St);
    const bool Removed = S_ISDIR(St.st_mode) ? ::rmdir(P.constData()) == 0 : ::unlink(P.constData()) == 0;
    if (!Removed && errno != ENOENT) {
        Reason = QStringLiteral("%1 is %2 and cannot be removed: %3").arg(Path, Was, SystemError(errno));
        qWarning("%s", qPrintable(Reason));
        return false;
    }
    if (Kind != TRuntimeEntry::None || !S_ISSOCK(St.st_mode) || St.st_uid != ::geteuid())
        qWarning("%s was %s; removed, to be made anew", qPrintable(Path), qPrintable(Was));
    return true;
}

bool EnsurePrivateRuntimeFolder(const QString& Path) { return EnsurePrivateFolder(Path); }

bool PeerUidMatches(int Fd, uid_t Uid)
{
    struct ucred Cred{};
    socklen_t Len = sizeof(Cred);
    if (::getsockopt(Fd, SOL_SOCKET, SO_PEERCRED, &Cred, &Len) != 0 || Len != sizeof(Cred))
        return false;
    return Cred.uid == Uid;
}

void KeepRuntimeEntry(const QString& Path)
{
    const QByteArray P = QFile::encodeName(Path);
    struct stat St{};
    if (::lstat(P.constData(), &St) != 0 || St.st_uid != ::geteuid() || S_ISLNK(St.st_mode) || (St.st_mode & S_ISVTX))
        return;
    if (S_ISREG(St.st_mode) || S_ISDIR(St.st_mode) || S_ISSOCK(St.st_mode))
        ::chmod(P.constData(), (St.st_mode & 07777) | S_ISVTX);
}

bool WindowAnswers(HWND Wnd, int TimeoutMs)
{
    if (!IsWindow(Wnd))
        return false;
    const QString Path = WindowSocketPath(Wnd);
    struct stat St{};
    if (Path.isEmpty() || !SocketPathFits(Path) || ::lstat(QFile::encodeName(Path).constData(), &St) != 0 ||
        !S_ISSOCK(St.st_mode) || St.st_uid != ::geteuid())
        return false;
    QLocalSocket Socket;
    Socket.connectToServer(Path);
    if (!Socket.waitForConnected(TimeoutMs))
        return false;
    const bool Ours = PeerUidMatches(int(Socket.socketDescriptor()), ::geteuid());
    Socket.abort();
    return Ours;
}

// ---------------------------------------------------------------- TNamedMutex

TNamedMutex::TNamedMutex(const QString& Name) : FPath(Name) {}

TNamedMutex::~TNamedMutex() { Release(); }

bool TNamedMutex::Open()
{
    if (FFd < 0) {
        FError.clear();
        FFd = OpenLockFile(FPath, FError);
    }
    return FFd >= 0;
}

bool TNamedMutex::TryAcquire()
{
    if (FHeld)
        return true;
    if (!Open())
        return false;
    FHeld = ::flock(FFd, LOCK_EX | LOCK_NB) == 0;
    return FHeld;
}

bool TNamedMutex::Acquire()
{
    if (FHeld)
        return true;
    if (!Open())
        return false;
    int Rc;
    do
        Rc = ::flock(FFd, LOCK_EX);
    while (Rc != 0 && errno == EINTR);
    FHeld = Rc == 0;
    return FHeld;
}

bool TNamedMutex::Renew()
{
    if (!FHeld)
        return false;
    const QString Path = UserRuntimeDir() + u'/' + FPath + QStringLiteral(".lock");
    struct stat Held{}, There{};
    if (::fstat(FFd, &Held) == 0 && ::lstat(QFile::encodeName(Path).constData(), &There) == 0 &&
        Held.st_dev == There.st_dev && Held.st_ino == There.st_ino) {
        KeepFd(FFd);
        return true;
    }
    // Removed or replaced: a lock file in its place, taken before the old one is let go. A
    // start that holds the new one just now finds this instance answering and lets it go.
    QString Why;
    const int Fd = OpenLockFile(FPath, Why);
    if (Fd < 0) {
        qWarning("the lock file %s is gone and cannot be made again: %s", qPrintable(Path), qPrintable(Why));
        return false;
    }
    if (::flock(Fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(Fd);
        return false;
    }
    qWarning("the lock file %s was removed or replaced; taken again", qPrintable(Path));
    ::close(FFd);
    FFd = Fd;
    return true;
}

void TNamedMutex::Release()
{
    if (FFd >= 0) {
        if (FHeld)
            ::flock(FFd, LOCK_UN);
        ::close(FFd);
    }
    FFd = -1;
    FHeld = false;
}

// ---------------------------------------------------------------- frames

QByteArray EncodeWindowMessage(const TWindowMessage& M)
{
    QByteArray B(HeadSize, Qt::Uninitialized);
    uchar* H = reinterpret_cast<uchar*>(B.data());
    qToLittleEndian<uint32_t>(M.Msg, H);
    qToLittleEndian<uint64_t>(M.WParam, H + 4);
    qToLittleEndian<int64_t>(M.LParam, H + 12);
    qToLittleEndian<uint32_t>(uint32_t(M.Data.size()), H + 20);
    return B + M.Data;
}

qint64 TWindowFrameReader::Wanted() const
{
    if (FState != TState::More)
        return 0;
    if (!FHaveHead)
        return HeadSize - FHead.size();
    return qint64(FLength) - FMessage.Data.size();
}

TWindowFrameReader::TState TWindowFrameReader::Feed(const QByteArray& Bytes)
{
    if (FState != TState::More)
        return FState;
    if (Bytes.size() > Wanted())
        return FState = TState::Refused;
    if (!FHaveHead) {
        FHead += Bytes;
        if (FHead.size() < HeadSize)
            return FState;
        const uchar* H = reinterpret_cast<const uchar*>(FHead.constData());
        FMessage.Msg = qFromLittleEndian<uint32_t>(H);
        FMessage.WParam = qFromLittleEndian<uint64_t>(H + 4);
        FMessage.LParam = qFromLittleEndian<int64_t>(H + 12);
        FLength = qFromLittleEndian<uint32_t>(H + 20);
        FHaveHead = true;
        if (FLength > MaxWindowMessageData)
            return FState = TState::Refused;
    } else {
        // Taken as it comes, so the buffer grows only with bytes that arrived.
        FMessage.Data += Bytes;
    }
    if (FMessage.Data.size() == qint64(FLength))
        FState = TState::Whole;
    return FState;
}

void TWindowFrameReader::Reset()
{
    *this = TWindowFrameReader();
}

// ---------------------------------------------------------------- TWindowMessageServer

// One sender's connection and how far its message has come.
class TWindowMessageServer::TConnection : public QObject {
public:
    TConnection(QObject* Parent, QLocalSocket* S) : QObject(Parent), Socket(S) { S->setParent(this); }

    // Handling: the handler runs (it may run an event loop of its own, which may call Advance).
    enum class TStage { Frame, Commit, Handling } Stage = TStage::Frame;
    QLocalSocket* Socket;
    TWindowFrameReader Frame;

    void Drop()
    {
        Socket->abort();
        deleteLater();
    }
};

TWindowMessageServer::TWindowMessageServer(QObject* Parent)
    : QObject(Parent), ExpectedUid(::geteuid())
{
}

TWindowMessageServer::~TWindowMessageServer() { Close(); }

bool TWindowMessageServer::Listen(HWND Wnd)
{
    Close();
    const QString Path = WindowSocketPath(Wnd);
    if (Path.isEmpty())
        return false;
    if (!SocketPathFits(Path)) {
        qWarning("%s is too long for a socket; not listening", qPrintable(Path));
        return false;
    }
    // Whatever is at this process's own socket path is stale: a socket left by a crashed
    // process of the same id, or something else in its place.
    QString Why;
    if (!ClearRuntimeEntry(Path, TRuntimeEntry::None, &Why)) {
        qWarning("%s; not listening", qPrintable(Why));
        return false;
    }
    FServer = std::make_unique<QLocalServer>();
    FServer->setSocketOptions(QLocalServer::UserAccessOption);
    connect(FServer.get(), &QLocalServer::newConnection, this, &TWindowMessageServer::NewConnection);
    if (!FServer->listen(Path)) {
        FServer.reset();
        return false;
    }
    FPath = Path;
    KeepRuntimeEntry(Path);
    return true;
}

void TWindowMessageServer::Close()
{
    if (FServer) {
        FServer->close();
        FServer.reset();
    }
    FPath.clear();
}

bool TWindowMessageServer::IsListening() const { return FServer && FServer->isListening(); }

void TWindowMessageServer::NewConnection()
{
    while (FServer && FServer->hasPendingConnections()) {
        QLocalSocket* Socket = FServer->nextPendingConnection();
        if (!PeerUidMatches(int(Socket->socketDescriptor()), ExpectedUid)) {
            Socket->abort();
            Socket->deleteLater();
            continue;
        }
        auto* C = new TConnection(this, Socket);
        connect(Socket, &QLocalSocket::disconnected, C, &QObject::deleteLater);
        connect(Socket, &QLocalSocket::readyRead, C, [this, C] { Advance(C); });
        Advance(C);
    }
}

void TWindowMessageServer::Advance(TConnection* C)
{
    // The handler may run an event loop of its own (a dialog), in which the connection can go.
    const QPointer<TConnection> Alive(C);
    while (Alive) {
        QLocalSocket* S = C->Socket;
        switch (C->Stage) {
        case TConnection::TStage::Frame: {
            // The head and the data may have come in one piece.
            for (qint64 Have; (Have = std::min(C->Frame.Wanted(), S->bytesAvailable())) > 0;)
                C->Frame.Feed(S->read(Have));
            if (C->Frame.State() == TWindowFrameReader::TState::Refused)
                return C->Drop();
            if (C->Frame.State() != TWindowFrameReader::TState::Whole)
                return;
            S->putChar(ReadyByte);
            S->flush();
            C->Stage = TConnection::TStage::Commit;
            break;
        }
        case TConnection::TStage::Commit: {
            if (S->bytesAvailable() < 1)
                return;
            char B = 0;
            if (!S->getChar(&B) || B != CommitByte)
                return C->Drop();
            C->Stage = TConnection::TStage::Handling;
            int64_t Result = 0;
            try {
                const TWindowMessage& M = C->Frame.Message();
                if (OnMessage)
                    Result = OnMessage(M.Msg, M.WParam, M.LParam, M.Data);
            } catch (const std::exception& E) {
                ApplicationHandleException(E);
            }
            if (!Alive)
                return;
            uchar A[AnswerSize];
            qToLittleEndian<int64_t>(Result, A);
            S->write(reinterpret_cast<const char*>(A), AnswerSize);
            S->flush();
            C->Frame.Reset();
            C->Stage = TConnection::TStage::Frame;
            break;
        }
        case TConnection::TStage::Handling:
            return;
        }
    }
}

bool SendMessageW(HWND Wnd, uint32_t Msg, uint64_t WParam, int64_t LParam, int64_t* Result, int TimeoutMs,
                  const QByteArray& Data, TSendError* Error)
{
    TSendError Ignored;
    TSendError& Err = Error ? *Error : Ignored;
    Err = TSendError::TooLarge;
    if (uint64_t(Data.size()) > MaxWindowMessageData)
        return false;
    Err = TSendError::NoWindow;
    if (!IsWindow(Wnd))
        return false;
    const QString Path = WindowSocketPath(Wnd);
    if (Path.isEmpty())
        return false;
    if (!SocketPathFits(Path)) {
        Err = TSendError::NoSocket;
        return false;
    }
    struct stat St{};
    if (::lstat(QFile::encodeName(Path).constData(), &St) != 0)
        return false;
    if (St.st_uid != ::geteuid()) {
        Err = TSendError::Foreign;
        return false;
    }
    if (!S_ISSOCK(St.st_mode))
        return false;

    const QDeadlineTimer Deadline(TimeoutMs < 0 ? -1 : qint64(TimeoutMs));
    QLocalSocket Socket;
    Socket.connectToServer(Path);
    if (!Socket.waitForConnected(Remaining(Deadline)))
        return false;
    // The listener must be this user's too, not just its socket file.
    if (!PeerUidMatches(int(Socket.socketDescriptor()), ::geteuid())) {
        Err = TSendError::Foreign;
        return false;
    }
    Err = TSendError::NoAnswer;
    const QByteArray Frame = EncodeWindowMessage({Msg, WParam, LParam, Data});
    if (Socket.write(Frame) != Frame.size())
        return false;
    while (Socket.bytesToWrite() > 0)
        if (!Socket.waitForBytesWritten(Remaining(Deadline)))
            return false;
    // The window has the whole message once it says so; a sender that does not hear that in
    // time closes the connection, and the message is dropped unhandled.
    while (Socket.bytesAvailable() < 1)
        if (!Socket.waitForReadyRead(Remaining(Deadline)))
            return false;
    char Ready = 0;
    if (!Socket.getChar(&Ready) || Ready != ReadyByte)
        return false;
    // Committed: the handler runs now, so the answer is waited for as long as the window lives.
    if (!Socket.putChar(CommitByte))
        return false;
    while (Socket.bytesToWrite() > 0)
        if (!Socket.waitForBytesWritten(-1))
            return false;
    while (Socket.bytesAvailable() < AnswerSize)
        if (!Socket.waitForReadyRead(-1))
            return false;
    uchar A[AnswerSize];
    if (Socket.read(reinterpret_cast<char*>(A), AnswerSize) != AnswerSize)
        return false;
    if (Result)
        *Result = qFromLittleEndian<int64_t>(A);
    Socket.disconnectFromServer();
    Err = TSendError::None;
    return true;
}
