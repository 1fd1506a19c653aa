#pragma once
// Blocking TCP client socket for the HTTP client: connect with a timeout, TLS with certificate
// and host-name checks, an HTTP CONNECT tunnel through a proxy, line reads, exact-length reads,
// reads of whatever arrives, and Abort, which may be called from any thread and makes a
// blocking call on the owning thread return with an error.
//
// The descriptor is non-blocking underneath; every wait is a poll() bounded by the timeout the
// caller gives and by the socket's deadline, when one is set. Abort shuts the descriptor down
// under a mutex, which wakes such a poll. Name lookups run on a helper thread that the caller
// waits for within the same bounds, so a hanging resolver cannot hold the caller.

#include <QByteArray>
#include <QString>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>

struct addrinfo;
struct ssl_st;
struct ssl_ctx_st;

class TBlockSocket {
public:
    TBlockSocket();
    ~TBlockSocket();
    TBlockSocket(const TBlockSocket&) = delete;
    TBlockSocket& operator=(const TBlockSocket&) = delete;

    // Connects to Host:Port (name or address; an IPv6 literal without brackets).
    bool Connect(const QByteArray& Host, const QByteArray& Port, int TimeoutMs);
    // Takes over a descriptor that is already connected (owned from now on), in place of
    // Connect.
    void Attach(int Fd);

    // A point in time after which every wait fails with ETIMEDOUT, whatever its own timeout;
    // Ms <= 0 removes it.
    void SetDeadline(int Ms);
    void ClearDeadline() { FHasDeadline = false; }
    // True when the last error was the peer closing the connection in order (not a timeout,
    // an abort or a reset).
    bool PeerClosed() const { return FPeerClosed; }
    // Asks the connected proxy to open a tunnel to Host:Port; True when it answered 2xx.
    bool Tunnel(const QByteArray& Host, const QByteArray& Port, const QByteArray& User,
                const QByteArray& Pass, int TimeoutMs);
    // Switches the connection to TLS; the peer's certificate must chain to a trusted root and
    // name HostName (a DNS name or an IP address).
    bool StartTLS(const QByteArray& HostName, int TimeoutMs);

    bool SendBuffer(const char* Data, qsizetype Count, int TimeoutMs);
    // One line without its end (CR LF or a lone LF). On an error the text so far is returned
    // and LastError is set; a line longer than MaxLineLength is an error as well.
    QByteArray RecvLine(int TimeoutMs);
    // Up to Count bytes, fewer only on an error (LastError set).
    qsizetype RecvBufferEx(char* Data, qsizetype Count, int TimeoutMs);
    // Whatever arrives next (at most Count bytes); 0 with LastError set on close or error.
    qsizetype RecvPacket(char* Data, qsizetype Count, int TimeoutMs);
    // True when reading would not block: buffered data, data from the peer, or its close.
    bool CanReadNow();

    void CloseSocket();
    // Thread-safe. The socket stays unusable afterwards: later connects fail too.
    void Abort();
    bool Aborted() const { return FAborted.load(); }
    bool Connected() const { return FFd >= 0; }

    int LastError() const { return FLastError; }
    const QString& LastErrorDesc() const { return FLastErrorDesc; }
    void ResetLastError()
    {
        FLastError = 0;
        FLastErrorDesc.clear();
        FPeerClosed = false;
    }

    // The name lookup used by Connect (getaddrinfo); replaceable so tests can stand in a slow one.
    using TResolveFunction = int (*)(const char* Host, const char* Port, const addrinfo* Hints, addrinfo** Result);
    static TResolveFunction ResolveFunction;

    // Extra trust anchors (a PEM file) besides the system's; empty: the system's only.
    QString CAFile;
    qsizetype MaxLineLength = 64 * 1024;
    // Status hook: called with the size of every block received from the peer.
    std::function<void(qsizetype)> OnReceived;

private:
    int Wait(short Events, int TimeoutMs);
    // Milliseconds a wait of TimeoutMs may last under the deadline; < 0 when it has passed.
    int64_t Bounded(int TimeoutMs) const;
    struct addrinfo* Resolve(const QByteArray& Host, const QByteArray& Port, int TimeoutMs);
    bool Fill(int TimeoutMs);
    qsizetype RawRecv(char* Data, qsizetype Count, int TimeoutMs);
    void SetError(int Code, const QString& Desc);
    void SetErrno(int Code);
    void FreeTLS();

    std::mutex FLock;
    int FFd = -1;
    std::atomic<bool> FAborted{false};
    ssl_st* FSSL = nullptr;
    bool FHasDeadline = false;
    std::chrono::steady_clock::time_point FDeadline;
    bool FPeerClosed = false;
    QByteArray FBuf;
    qsizetype FBufPos = 0;
    int FLastError = 0;
    QString FLastErrorDesc;
};
