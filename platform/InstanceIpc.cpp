#include "platform/InstanceIpc.h"

#include <QDir>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QPointer>
#include <QtEndian>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Message frame: message number (4 bytes), wParam (8), lParam (8), little-endian; the answer
// is the handler's result (8 bytes).
constexpr int FrameSize = 20;
constexpr int AnswerSize = 8;

bool IsPrivateFolder(const QByteArray& Path)
{
    struct stat St{};
    if (::lstat(Path.constData(), &St) != 0)
        return false;
    return S_ISDIR(St.st_mode) && St.st_uid == ::geteuid() && (St.st_mode & 077) == 0;
}

// Creates Path with mode 0700 when missing and accepts it only when it is private to the user.
bool EnsurePrivateFolder(const QString& Path)
{
    const QByteArray P = QFile::encodeName(Path);
    if (::mkdir(P.constData(), 0700) != 0 && errno != EEXIST)
        return false;
    return IsPrivateFolder(P);
}

int OpenLockFile(const QString& Name)
{
    const QString Dir = UserRuntimeDir();
    if (Dir.isEmpty() || Name.isEmpty() || Name.contains(u'/'))
        return -1;
    const QByteArray P = QFile::encodeName(Dir + u'/' + Name + QStringLiteral(".lock"));
    return ::open(P.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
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
    const QString Fallback = QDir::tempPath() + QStringLiteral("/wendlarix-runtime-%1").arg(::geteuid());
    return EnsurePrivateFolder(Fallback) ? Fallback : QString();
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

bool PeerUidMatches(int Fd, uid_t Uid)
{
    struct ucred Cred{};
    socklen_t Len = sizeof(Cred);
    if (::getsockopt(Fd, SOL_SOCKET, SO_PEERCRED, &Cred, &Len) != 0 || Len != sizeof(Cred))
        return false;
    return Cred.uid == Uid;
}

// ---------------------------------------------------------------- TNamedMutex

TNamedMutex::TNamedMutex(const QString& Name) : FPath(Name) {}

TNamedMutex::~TNamedMutex() { Release(); }

bool TNamedMutex::TryAcquire()
{
    if (FHeld)
        return true;
    if (FFd < 0)
        FFd = OpenLockFile(FPath);
    if (FFd < 0)
        return true;  // no lock file at all: nobody can hold the mutex either
    FHeld = ::flock(FFd, LOCK_EX | LOCK_NB) == 0;
    return FHeld;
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

// ---------------------------------------------------------------- TFileLockGuard

TFileLockGuard::TFileLockGuard(const QString& Name)
{
    FFd = OpenLockFile(Name);
    if (FFd < 0)
        return;
    int Rc;
    do
        Rc = ::flock(FFd, LOCK_EX);
    while (Rc != 0 && errno == EINTR);
    if (Rc != 0) {
        ::close(FFd);
        FFd = -1;
    }
}

TFileLockGuard::~TFileLockGuard()
{
    if (FFd >= 0) {
        ::flock(FFd, LOCK_UN);
        ::close(FFd);
    }
}

// ---------------------------------------------------------------- TWindowMessageServer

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
    // A socket left by a crashed process of the same id is ours to replace.
    QLocalServer::removeServer(Path);
    FServer = std::make_unique<QLocalServer>();
    FServer->setSocketOptions(QLocalServer::UserAccessOption);
    connect(FServer.get(), &QLocalServer::newConnection, this, &TWindowMessageServer::NewConnection);
    if (!FServer->listen(Path)) {
        FServer.reset();
        return false;
    }
    return true;
}

void TWindowMessageServer::Close()
{
    if (FServer) {
        FServer->close();
        FServer.reset();
    }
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
        connect(Socket, &QLocalSocket::disconnected, Socket, &QObject::deleteLater);
        connect(Socket, &QLocalSocket::readyRead, this, [this, Socket] { ReadFrame(Socket); });
        if (Socket->bytesAvailable() >= FrameSize)
            ReadFrame(Socket);
    }
}

void TWindowMessageServer::ReadFrame(QLocalSocket* Connection)
{
    // The handler may run an event loop of its own (a dialog), in which the connection can go.
    const QPointer<QLocalSocket> Socket(Connection);
    while (Socket && Socket->bytesAvailable() >= FrameSize) {
        uchar F[FrameSize];
        if (Socket->read(reinterpret_cast<char*>(F), FrameSize) != FrameSize)
            return;
        const uint32_t Msg = qFromLittleEndian<uint32_t>(F);
        const uint64_t WParam = qFromLittleEndian<uint64_t>(F + 4);
        const int64_t LParam = qFromLittleEndian<int64_t>(F + 12);
        const int64_t Result = OnMessage ? OnMessage(Msg, WParam, LParam) : 0;
        if (!Socket)
            return;
        uchar A[AnswerSize];
        qToLittleEndian<int64_t>(Result, A);
        Socket->write(reinterpret_cast<const char*>(A), AnswerSize);
        Socket->flush();
    }
}

bool SendMessageW(HWND Wnd, uint32_t Msg, uint64_t WParam, int64_t LParam, int64_t* Result,
                  int TimeoutMs)
{
    if (!IsWindow(Wnd))
        return false;
    const QString Path = WindowSocketPath(Wnd);
    if (Path.isEmpty())
        return false;
    QLocalSocket Socket;
    Socket.connectToServer(Path);
    if (!Socket.waitForConnected(TimeoutMs))
        return false;
    uchar F[FrameSize];
    qToLittleEndian<uint32_t>(Msg, F);
    qToLittleEndian<uint64_t>(WParam, F + 4);
    qToLittleEndian<int64_t>(LParam, F + 12);
    if (Socket.write(reinterpret_cast<const char*>(F), FrameSize) != FrameSize)
        return false;
    if (!Socket.waitForBytesWritten(TimeoutMs) && Socket.bytesToWrite() > 0)
        return false;
    while (Socket.bytesAvailable() < AnswerSize) {
        if (Socket.state() != QLocalSocket::ConnectedState && Socket.bytesAvailable() < AnswerSize)
            return false;
        if (!Socket.waitForReadyRead(TimeoutMs))
            return false;
    }
    uchar A[AnswerSize];
    Socket.read(reinterpret_cast<char*>(A), AnswerSize);
    if (Result)
        *Result = qFromLittleEndian<int64_t>(A);
    Socket.disconnectFromServer();
    return true;
}
