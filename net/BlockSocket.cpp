/*
 * Opens a TCP connection and moves bytes over it, plain or through OpenSSL, on a non-blocking
 * descriptor whose calls are retried after a poll. Connect or Attach comes first, then Tunnel if a
 * proxy is used, then StartTLS if the connection is to be encrypted; sends and reads pick the TLS
 * path once the session object exists. Line reads go through a buffer that the other reads empty
 * before they touch the connection. Failures are left in the last error, and the abort flag is
 * tested around the waits. One mutex guards the descriptor between the owning thread and Abort.
 */
#include "net/BlockSocket.h"

#include <QFile>

#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>

#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <map>
#include <thread>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <csignal>
#include <mutex>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// How much one Fill asks the connection for, and so how far the line buffer grows per read.
constexpr int BufferSize = 65535;

// This strerror_r returns a pointer that need not point into Buf, so the text is taken from the
// result and not from the array.
QString ErrnoText(int Code)
{
    char Buf[256];
    const char* Msg = strerror_r(Code, Buf, sizeof Buf);
    return QString::fromLocal8Bit(Msg).trimmed().left(255);
}

// Takes the oldest entry of this thread's OpenSSL error queue and drops the rest, so a later
// failure is not reported with text left from this one.
QString TLSErrorText()
{
    const unsigned long E = ERR_get_error();
    ERR_clear_error();
    if (E == 0)
        return QStringLiteral("TLS error");
    char Buf[256];
    ERR_error_string_n(E, Buf, sizeof Buf);
    return QString::fromLatin1(Buf);
}

// Expects an IPv6 literal without brackets, the form inet_pton reads. StartTLS uses the answer to
// choose between matching an address and matching a DNS name in the certificate.
bool IsIPAddress(const QByteArray& Host)
{
    in6_addr A6;
    in_addr A4;
    return inet_pton(AF_INET, Host.constData(), &A4) == 1 || inet_pton(AF_INET6, Host.constData(), &A6) == 1;
}

using Clock = std::chrono::steady_clock;

const QString DeadlineText = QStringLiteral("The request took longer than its time limit");

// A name lookup on its helper thread. The waiter may give up on it; the thread then frees what
// it found itself.
struct TLookup {
    // Guards the fields below. Done and Abandoned are only changed under it, so exactly one side
    // ends up owning the list: the waiter if Done came first, the helper thread if Abandoned did.
    std::mutex Lock;
    std::condition_variable Ready;
    bool Done = false;
    bool Abandoned = false;
    int Rc = 0;
    // errno belongs to a thread, so the helper has to carry its value over to the waiter.
    int Errno = 0;
    addrinfo* List = nullptr;
};

// TLS client contexts, one per set of trust anchors: building one reads the system's CA bundle,
// which is far too slow to repeat for every connection. Contexts are configured once and then
// only used to create connections, which OpenSSL allows from several threads. They live until
// the process ends.
SSL_CTX* SharedTLSContext(const QString& CAFile, QString& Error)
{
    // Held while a context is built as well, so two threads asking for the same CAFile cannot both
    // build one.
    static std::mutex Lock;
    // Allocated and never deleted, so no destructor runs at exit while another thread may still
    // use a context.
    static auto* Contexts = new std::map<QString, SSL_CTX*>;
    std::lock_guard<std::mutex> G(Lock);
    const auto It = Contexts->find(CAFile);
    if (It != Contexts->end())
        return It->second;
    ERR_clear_error();
    SSL_CTX* Ctx = SSL_CTX_new(TLS_client_method());
    if (!Ctx) {
        Error = TLSErrorText();
        return nullptr;
    }
    SSL_CTX_set_min_proto_version(Ctx, TLS1_2_VERSION);
    // With this mode a client handshake fails when the peer's chain does not verify. The host name
    // is a separate check that StartTLS sets up for each connection.
    SSL_CTX_set_verify(Ctx, SSL_VERIFY_PEER, nullptr);
    SSL_CTX_set_default_verify_paths(Ctx);
    // Adds to the system's anchors loaded above and does not replace them.
    if (!CAFile.isEmpty() && SSL_CTX_load_verify_locations(Ctx, QFile::encodeName(CAFile).constData(), nullptr) != 1) {
        Error = TLSErrorText();
        SSL_CTX_free(Ctx);
        return nullptr;  // not kept: the file may be readable next time
    }
    Contexts->emplace(CAFile, Ctx);
    return Ctx;
}

}  // namespace

TBlockSocket::TResolveFunction TBlockSocket::ResolveFunction = &::getaddrinfo;

TBlockSocket::TBlockSocket() = default;

TBlockSocket::~TBlockSocket()
{
    CloseSocket();
}

// The error stays until ResetLastError runs. A later success does not clear it by itself, which is
// why the reads and Connect reset it when they start.
void TBlockSocket::SetError(int Code, const QString& Desc)
{
    FLastError = Code;
    FLastErrorDesc = Desc;
}

void TBlockSocket::SetErrno(int Code)
{
    SetError(Code, ErrnoText(Code));
}

// SSL_free leaves the descriptor open, because SSL_set_fd does not hand over its ownership.
// CloseSocket therefore frees the session first and closes the descriptor afterwards.
void TBlockSocket::FreeTLS()
{
    if (FSSL) {
        SSL_free(FSSL);
        FSSL = nullptr;
    }
}

void TBlockSocket::SetDeadline(int Ms)
{
    FHasDeadline = Ms > 0;
    if (FHasDeadline)
        FDeadline = Clock::now() + std::chrono::milliseconds(Ms);
}

int64_t TBlockSocket::Bounded(int TimeoutMs) const
{
    int64_t Ms = std::max(TimeoutMs, 0);
    if (FHasDeadline) {
        const auto Left = std::chrono::duration_cast<std::chrono::milliseconds>(FDeadline - Clock::now()).count();
        if (Left <= 0)
            return -1;
        Ms = std::min<int64_t>(Ms, Left);
    }
    return Ms;
}

void TBlockSocket::Attach(int Fd)
{
    // Must run before FLock is taken below: CloseSocket locks the same mutex, which is not
    // recursive.
    CloseSocket();
    ResetLastError();
    ::fcntl(Fd, F_SETFL, ::fcntl(Fd, F_GETFL) | O_NONBLOCK);
    ::fcntl(Fd, F_SETFD, FD_CLOEXEC);
    std::lock_guard<std::mutex> G(FLock);
    FFd = Fd;
    // An Abort that came before there was a descriptor could only set the flag, so its shutdown is
    // made up for here.
    if (FAborted)
        ::shutdown(FFd, SHUT_RDWR);
}

void TBlockSocket::CloseSocket()
{
    FreeTLS();
    // Closing and resetting FFd under the lock keeps Abort from shutting down a number that the
    // system has already given to another file.
    std::lock_guard<std::mutex> G(FLock);
    if (FFd >= 0) {
        ::close(FFd);
        FFd = -1;
    }
    // Unread bytes belong to the old connection and must not turn up in the first read of the next
    // one.
    FBuf.clear();
    FBufPos = 0;
}

// The flag is set before the shutdown, so a poll woken by it finds the flag already true. The
// descriptor is only shut down here; closing it is left to the owning thread, which may still be
// using it.
void TBlockSocket::Abort()
{
    std::lock_guard<std::mutex> G(FLock);
    FAborted = true;
    if (FFd >= 0)
        ::shutdown(FFd, SHUT_RDWR);
}

// 1 ready, 0 timed out, -1 error or aborted (LastError set for both of the latter).
int TBlockSocket::Wait(short Events, int TimeoutMs)
{
    if (FAborted) {
        SetError(ECANCELED, QStringLiteral("Connection aborted"));
        return -1;
    }
    const int64_t Ms = Bounded(TimeoutMs);
    if (Ms < 0) {
        SetError(ETIMEDOUT, DeadlineText);
        return 0;
    }
    // Each Wait starts its own timeout. An operation that waits several times can thus last longer
    // than TimeoutMs in total; only FDeadline bounds the whole of it.
    const auto Deadline = Clock::now() + std::chrono::milliseconds(Ms);
    for (;;) {
        pollfd P{FFd, Events, 0};
        // Worked out again on each pass, so a poll interrupted by a signal goes on with the time
        // that is left and not with the full timeout.
        const auto Left = std::chrono::duration_cast<std::chrono::milliseconds>(Deadline - Clock::now()).count();
        const int Rc = ::poll(&P, 1, int(std::max<int64_t>(Left, 0)));
        // Tested before the result of poll, because the shutdown made by Abort also makes the
        // descriptor look ready.
        if (FAborted) {
            SetError(ECANCELED, QStringLiteral("Connection aborted"));
            return -1;
        }
        if (Rc > 0)
            return 1;
        if (Rc == 0) {
            if (FHasDeadline && Clock::now() >= FDeadline)
                SetError(ETIMEDOUT, DeadlineText);
            else
                SetError(ETIMEDOUT, ErrnoText(ETIMEDOUT));
            return 0;
        }
        if (errno != EINTR) {
            SetErrno(errno);
            return -1;
        }
    }
}

// Tries the addresses in the order of the lookup until one connects. The timeout applies to the
// lookup and then to each address anew. If all fail, the error of the last attempt that set one
// remains.
bool TBlockSocket::Connect(const QByteArray& Host, const QByteArray& Port, int TimeoutMs)
{
    CloseSocket();
    ResetLastError();
    if (FAborted) {
        SetError(ECANCELED, QStringLiteral("Connection aborted"));
        return false;
    }
    addrinfo* List = Resolve(Host, Port, TimeoutMs);
    if (!List)
        return false;
    bool Ok = false;
    for (addrinfo* A = List; A && !Ok; A = A->ai_next) {
        const int Fd = ::socket(A->ai_family, A->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, A->ai_protocol);
        if (Fd < 0) {
            SetErrno(errno);
            continue;
        }
        {
            // From here on Abort can reach the descriptor. An Abort that came just before is
            // caught by the flag test in Wait or by the one after the attempt.
            std::lock_guard<std::mutex> L(FLock);
            FFd = Fd;
        }
        // The kernel's own buffer sizing is left alone: fixing SO_RCVBUF turns off its
        // autotuning and halves throughput on fast links.
        const int One = 1;
        ::setsockopt(Fd, IPPROTO_TCP, TCP_NODELAY, &One, sizeof One);
        int Rc = ::connect(Fd, A->ai_addr, A->ai_addrlen);
        if (Rc != 0 && errno == EINPROGRESS) {
            if (Wait(POLLOUT, TimeoutMs) == 1) {
                // Being writable only says that the attempt has ended. SO_ERROR tells whether it
                // succeeded, and holds the reason if it did not.
                int Err = 0;
                socklen_t Len = sizeof Err;
                ::getsockopt(Fd, SOL_SOCKET, SO_ERROR, &Err, &Len);
                if (Err == 0)
                    Rc = 0;
                else
                    SetErrno(Err);
            }
        } else if (Rc != 0) {
            SetErrno(errno);
        }
        if (Rc == 0 && !FAborted) {
            Ok = true;
            // Clears what earlier addresses in the list left behind, so a success does not carry
            // an old error.
            ResetLastError();
        } else {
            std::lock_guard<std::mutex> L(FLock);
            ::close(FFd);
            FFd = -1;
        }
    }
    ::freeaddrinfo(List);
    if (!Ok && FLastError == 0)
        SetError(ECONNREFUSED, ErrnoText(ECONNREFUSED));
    return Ok;
}

// The list returned belongs to the caller, who frees it with freeaddrinfo; null means that the
// last error is set.
addrinfo* TBlockSocket::Resolve(const QByteArray& Host, const QByteArray& Port, int TimeoutMs)
{
    addrinfo Hints{};
    Hints.ai_family = AF_UNSPEC;
    Hints.ai_socktype = SOCK_STREAM;
    // An address needs no lookup.
    addrinfo NumericHints = Hints;
    NumericHints.ai_flags = AI_NUMERICHOST | AI_NUMERICSERV;
    addrinfo* List = nullptr;
    if (::getaddrinfo(Host.constData(), Port.constData(), &NumericHints, &List) == 0)
        return List;

    // Shared by both threads, so whichever finishes last releases it. The waiter can return while
    // the lookup still hangs.
    auto L = std::make_shared<TLookup>();
    try {
        // Host, Port and Hints are captured by value, since the caller's objects may be gone
        // before the lookup returns.
        std::thread([L, Host, Port, Hints] {
            addrinfo* Found = nullptr;
            const int Rc = ResolveFunction(Host.constData(), Port.constData(), &Hints, &Found);
            // Read at once, before taking the lock or any other call can change it.
            const int Errno = errno;
            std::lock_guard<std::mutex> G(L->Lock);
            // Nobody is left to take the list, so it is freed here.
            if (L->Abandoned) {
                if (Rc == 0 && Found)
                    ::freeaddrinfo(Found);
                return;
            }
            L->Rc = Rc;
            L->Errno = Errno;
            L->List = Rc == 0 ? Found : nullptr;
            L->Done = true;
            L->Ready.notify_all();
        }).detach();
    } catch (const std::system_error&) {
        SetError(EAGAIN, QStringLiteral("No thread for the name lookup"));
        return nullptr;
    }
    // Waited for in short slices, so Abort from another thread is seen soon.
    const auto Until = Clock::now() + std::chrono::milliseconds(std::max(TimeoutMs, 0));
    std::unique_lock<std::mutex> G(L->Lock);
    while (!L->Done) {
        const int64_t Ms = Bounded(TimeoutMs);
        if (FAborted || Ms < 0 || Clock::now() >= Until) {
            L->Abandoned = true;
            if (FAborted)
                SetError(ECANCELED, QStringLiteral("Connection aborted"));
            else
                SetError(ETIMEDOUT, Ms < 0 ? DeadlineText : QStringLiteral("Name lookup timed out"));
            return nullptr;
        }
        // wait_for gives up the lock while it sleeps, which lets the helper store its result. With
        // 5000 ms left it still wakes after at most about 20 ms to look at FAborted; an early
        // wake-up does no harm, as the loop tests Done again.
        L->Ready.wait_for(G, std::chrono::milliseconds(std::min<int64_t>(Ms, 20)));
    }
    if (L->Rc != 0) {
        // EAI_SYSTEM means that the real cause is in errno, so the helper's copy is used. The
        // other resolver codes are not errno values and are reported as EHOSTUNREACH, with their
        // own text.
        SetError(L->Rc == EAI_SYSTEM ? L->Errno : EHOSTUNREACH, QString::fromLocal8Bit(gai_strerror(L->Rc)).trimmed());
        return nullptr;
    }
    if (!L->List)
        SetError(EHOSTUNREACH, QStringLiteral("Host not found"));
    return L->List;
}

bool TBlockSocket::Tunnel(const QByteArray& Host, const QByteArray& Port, const QByteArray& User,
                          const QByteArray& Pass, int TimeoutMs)
{
    // An IPv6 literal needs brackets to set its colons apart from the port: "::1" and "443" give
    // "[::1]:443".
    const QByteArray Target = (Host.contains(':') ? "[" + Host + "]" : Host) + ':' + Port;
    QByteArray Head = "CONNECT " + Target + " HTTP/1.0\r\nHost: " + Target + "\r\n";
    if (!User.isEmpty())
        Head += "Proxy-Authorization: Basic " + QByteArray(User + ':' + Pass).toBase64() + "\r\n";
    Head += "\r\n";
    if (!SendBuffer(Head.constData(), Head.size(), TimeoutMs))
        return false;
    const QByteArray Status = RecvLine(TimeoutMs);
    // RecvLine also returns text on failure, so only the last error tells a complete line from a
    // broken one.
    if (FLastError != 0)
        return false;
    // Skip the proxy's header fields up to the empty line.
    for (int I = 0; I < 256; ++I) {
        const QByteArray Line = RecvLine(TimeoutMs);
        if (FLastError != 0)
            return false;
        if (Line.isEmpty())
            break;
    }
    // "HTTP/1.1 200 OK" splits into "HTTP/1.1", "200" and "OK", and the second part has to begin
    // with 2. A status line without a second part is refused as well.
    const QList<QByteArray> Parts = Status.split(' ');
    if (Parts.size() < 2 || !Status.toUpper().startsWith("HTTP/") || !Parts[1].startsWith('2')) {
        SetError(ECONNREFUSED, QStringLiteral("Proxy refused the tunnel: ") + QString::fromLatin1(Status).left(200));
        return false;
    }
    return true;
}

// Needs a connected descriptor. The timeout applies to each wait of the handshake, not to the
// handshake as a whole.
bool TBlockSocket::StartTLS(const QByteArray& HostName, int TimeoutMs)
{
    // OpenSSL writes with write(), which raises SIGPIPE when the peer has gone; the plain path
    // uses MSG_NOSIGNAL. Unless the program handles the signal itself, it is ignored so a
    // closed connection is an error return and not the end of the process.
    static std::once_flag PipeOnce;
    std::call_once(PipeOnce, [] {
        struct sigaction Old {};
        if (sigaction(SIGPIPE, nullptr, &Old) == 0 && Old.sa_handler == SIG_DFL)
            std::signal(SIGPIPE, SIG_IGN);
    });
    FreeTLS();
    QString CtxError;
    SSL_CTX* Ctx = SharedTLSContext(CAFile, CtxError);
    if (!Ctx) {
        SetError(EPROTO, CtxError);
        return false;
    }
    // SSL_get_error also looks at this thread's error queue, so entries left from earlier calls
    // could make it misjudge the handshake.
    ERR_clear_error();
    FSSL = SSL_new(Ctx);
    if (!FSSL || SSL_set_fd(FSSL, FFd) != 1) {
        SetError(EPROTO, TLSErrorText());
        return false;
    }
    // An address is matched against the certificate's IP entries and is not sent as a server name,
    // since that extension carries DNS names only.
    if (IsIPAddress(HostName)) {
        X509_VERIFY_PARAM_set1_ip_asc(SSL_get0_param(FSSL), HostName.constData());
    } else {
        SSL_set_tlsext_host_name(FSSL, HostName.constData());
        // A wildcard must stand for a whole label: "*.example.com" can match, "w*.example.com"
        // cannot.
        SSL_set_hostflags(FSSL, X509_CHECK_FLAG_NO_PARTIAL_WILDCARDS);
        SSL_set1_host(FSSL, HostName.constData());
    }
    for (;;) {
        const int Rc = SSL_connect(FSSL);
        if (Rc == 1)
            break;
        const int E = SSL_get_error(FSSL, Rc);
        // Not a failure: the handshake needs the descriptor to be readable or writable before it
        // can go on, and SSL_connect is then called again to continue.
        if (E == SSL_ERROR_WANT_READ || E == SSL_ERROR_WANT_WRITE) {
            if (Wait(E == SSL_ERROR_WANT_READ ? POLLIN : POLLOUT, TimeoutMs) != 1)
                return false;
            continue;
        }
        // A rejected certificate has a reason of its own, such as an expired date or a wrong name,
        // which says more than the general handshake error in the queue.
        const long V = SSL_get_verify_result(FSSL);
        if (V != X509_V_OK)
            SetError(EPROTO, QString::fromLatin1(X509_verify_cert_error_string(V)));
        else
            SetError(EPROTO, TLSErrorText());
        return false;
    }
    return true;
}

// Returns true only when all Count bytes have been handed over. After a failure part of them may
// already be sent, and the caller is not told how many.
bool TBlockSocket::SendBuffer(const char* Data, qsizetype Count, int TimeoutMs)
{
    if (FFd < 0) {
        SetError(ENOTCONN, ErrnoText(ENOTCONN));
        return false;
    }
    while (Count > 0) {
        if (FAborted) {
            SetError(ECANCELED, QStringLiteral("Connection aborted"));
            return false;
        }
        qsizetype N;
        if (FSSL) {
            // The length is an int here, so larger data goes out in pieces of at most 1 MiB: 2.5
            // MiB takes three writes.
            const int Rc = SSL_write(FSSL, Data, int(std::min<qsizetype>(Count, 1 << 20)));
            if (Rc <= 0) {
                const int E = SSL_get_error(FSSL, Rc);
                // TLS may have to read before it can write, so the direction to wait for comes
                // from OpenSSL. Data and Count stay unchanged for the retry, as SSL_write expects
                // the same arguments again.
                if (E == SSL_ERROR_WANT_READ || E == SSL_ERROR_WANT_WRITE) {
                    if (Wait(E == SSL_ERROR_WANT_READ ? POLLIN : POLLOUT, TimeoutMs) != 1)
                        return false;
                    continue;
                }
                SetError(EPIPE, TLSErrorText());
                return false;
            }
            N = Rc;
        } else {
            N = ::send(FFd, Data, size_t(Count), MSG_NOSIGNAL);
            if (N < 0) {
                if (errno == EAGAIN || errno == EWOULDBLOCK) {
                    if (Wait(POLLOUT, TimeoutMs) != 1)
                        return false;
                    continue;
                }
                if (errno == EINTR)
                    continue;
                SetErrno(errno);
                return false;
            }
        }
        // A plain send may take only part of the data; the loop goes on with the rest.
        Data += N;
        Count -= N;
    }
    return true;
}

// Reads at most Count bytes straight from the connection; 0 with LastError set on close,
// error, abort or timeout.
qsizetype TBlockSocket::RawRecv(char* Data, qsizetype Count, int TimeoutMs)
{
    if (FFd < 0) {
        SetError(ENOTCONN, ErrnoText(ENOTCONN));
        return 0;
    }
    // Reads first and waits only when nothing is there. With TLS this order matters: decrypted
    // bytes may already be held inside OpenSSL, where poll cannot see them.
    for (;;) {
        if (FAborted) {
            SetError(ECANCELED, QStringLiteral("Connection aborted"));
            return 0;
        }
        if (FSSL) {
            const int Rc = SSL_read(FSSL, Data, int(std::min<qsizetype>(Count, 1 << 20)));
            if (Rc > 0) {
                if (OnReceived)
                    OnReceived(Rc);
                return Rc;
            }
            const int E = SSL_get_error(FSSL, Rc);
            if (E == SSL_ERROR_WANT_READ || E == SSL_ERROR_WANT_WRITE) {
                if (Wait(E == SSL_ERROR_WANT_READ ? POLLIN : POLLOUT, TimeoutMs) != 1)
                    return 0;
                continue;
            }
            // The peer ended the TLS session with its closing message. A connection that drops
            // without it takes the other branch and leaves FPeerClosed false, so a caller can tell
            // a complete end from a cut-off one.
            if (E == SSL_ERROR_ZERO_RETURN) {
                SetError(ECONNRESET, QStringLiteral("Connection closed gracefully"));
                FPeerClosed = true;
            } else
                SetError(ECONNRESET, TLSErrorText());
            return 0;
        }
        const ssize_t N = ::recv(FFd, Data, size_t(Count), 0);
        if (N > 0) {
            if (OnReceived)
                OnReceived(N);
            return N;
        }
        // recv also returns 0 when asked for 0 bytes, so Count has to be above zero for this to
        // mean a close.
        if (N == 0) {
            SetError(ECONNRESET, QStringLiteral("Connection closed gracefully"));
            FPeerClosed = true;
            return 0;
        }
        if (errno == EAGAIN || errno == EWOULDBLOCK) {
            if (Wait(POLLIN, TimeoutMs) != 1)
                return 0;
            continue;
        }
        if (errno != EINTR) {
            SetErrno(errno);
            return 0;
        }
    }
}

// Appends one block to the line buffer, first starting it afresh if everything in it has been
// read. The buffer is enlarged for the read and then cut to what came, so a failed read, where N
// is 0, leaves it as it was.
bool TBlockSocket::Fill(int TimeoutMs)
{
    if (FBufPos >= FBuf.size()) {
        FBuf.clear();
        FBufPos = 0;
    }
    const qsizetype Old = FBuf.size();
    FBuf.resize(Old + BufferSize);
    const qsizetype N = RawRecv(FBuf.data() + Old, BufferSize, TimeoutMs);
    FBuf.resize(Old + N);
    return N > 0;
}

// An empty result is an empty line if the last error is 0, and otherwise a failure before any text
// came.
QByteArray TBlockSocket::RecvLine(int TimeoutMs)
{
    ResetLastError();
    QByteArray Line;
    for (;;) {
        const qsizetype Nl = FBuf.indexOf('\n', FBufPos);
        const qsizetype End = Nl < 0 ? FBuf.size() : Nl;
        Line.append(FBuf.constData() + FBufPos, End - FBufPos);
        FBufPos = Nl < 0 ? FBuf.size() : Nl + 1;
        if (Nl >= 0) {
            // Tested on the assembled line, not on the block, so an end split over two reads is
            // still removed: "abc\r" followed by "\nxyz" gives "abc", and "xyz" stays in the
            // buffer.
            if (Line.endsWith('\r'))
                Line.chop(1);
            return Line;
        }
        if (Line.size() > MaxLineLength) {
            SetError(EMSGSIZE, QStringLiteral("Line too long"));
            return Line;
        }
        if (!Fill(TimeoutMs))
            return Line;
    }
}

// Uses up what RecvLine read ahead, then reads straight into the caller's memory. With 10 bytes
// buffered and Count 100, it copies 10 and asks the connection for at most 90, so nothing beyond
// Count is consumed.
qsizetype TBlockSocket::RecvBufferEx(char* Data, qsizetype Count, int TimeoutMs)
{
    ResetLastError();
    qsizetype Done = 0;
    while (Done < Count) {
        const qsizetype Have = FBuf.size() - FBufPos;
        if (Have > 0) {
            const qsizetype N = std::min(Have, Count - Done);
            std::memcpy(Data + Done, FBuf.constData() + FBufPos, size_t(N));
            FBufPos += N;
            Done += N;
            continue;
        }
        const qsizetype N = RawRecv(Data + Done, Count - Done, TimeoutMs);
        if (N <= 0)
            break;
        Done += N;
    }
    return Done;
}

// Buffered bytes are returned by themselves, without a read to top them up, so the call does not
// block while any are left.
qsizetype TBlockSocket::RecvPacket(char* Data, qsizetype Count, int TimeoutMs)
{
    ResetLastError();
    const qsizetype Have = FBuf.size() - FBufPos;
    if (Have > 0) {
        const qsizetype N = std::min(Have, Count);
        std::memcpy(Data, FBuf.constData() + FBufPos, size_t(N));
        FBufPos += N;
        return N;
    }
    return RawRecv(Data, Count, TimeoutMs);
}

bool TBlockSocket::CanReadNow()
{
    if (FBufPos < FBuf.size())
        return true;
    if (FFd < 0)
        return false;
    // Bytes that OpenSSL has already decrypted are no longer in the descriptor, so poll would not
    // report them.
    if (FSSL && SSL_pending(FSSL) > 0)
        return true;
    pollfd P{FFd, POLLIN, 0};
    // A zero timeout makes this a mere look. A hang-up or an error also counts as readable, since
    // a read would then return at once.
    return ::poll(&P, 1, 0) > 0;
}
