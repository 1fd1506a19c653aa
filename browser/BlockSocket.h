#pragma once
// Blocking TCP client socket for the HTTP client: connect with a timeout, TLS with certificate
// and host-name checks, an HTTP CONNECT tunnel through a proxy, line reads, exact-length reads,
// reads of whatever arrives, and Abort, which may be called from any thread and makes a
// blocking call on the owning thread return with an error.
//
// The descriptor is non-blocking underneath; every wait is a poll() bounded by the timeout the
// caller gives. Abort shuts the descriptor down under a mutex, which wakes such a poll.

#include <QByteArray>
#include <QString>

#include <atomic>
#include <functional>
#include <mutex>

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
    void ResetLastError() { FLastError = 0; FLastErrorDesc.clear(); }

    // Extra trust anchors (a PEM file) besides the system's; empty: the system's only.
    QString CAFile;
    qsizetype MaxLineLength = 64 * 1024;
    // Status hook: called with the size of every block received from the peer.
    std::function<void(qsizetype)> OnReceived;

private:
    int Wait(short Events, int TimeoutMs);
    bool Fill(int TimeoutMs);
    qsizetype RawRecv(char* Data, qsizetype Count, int TimeoutMs);
    void SetError(int Code, const QString& Desc);
    void SetErrno(int Code);
    void FreeTLS();

    std::mutex FLock;
    int FFd = -1;
    std::atomic<bool> FAborted{false};
    ssl_st* FSSL = nullptr;
    ssl_ctx_st* FCtx = nullptr;
    QByteArray FBuf;
    qsizetype FBufPos = 0;
    int FLastError = 0;
    QString FLastErrorDesc;
};
