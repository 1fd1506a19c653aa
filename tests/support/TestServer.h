#pragma once
// A small scripted server for the client tests: it listens on 127.0.0.1 on a free port and runs
// a handler on its own thread for every connection it accepts. Reads are bounded in time, so a
// handler always ends, and the destructor waits for all of them.

#include <QByteArray>
#include <QString>

#include <openssl/err.h>
#include <openssl/ssl.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <list>
#include <mutex>
#include <thread>
#include <vector>

class TTestConn {
public:
    explicit TTestConn(int Fd) : FFd(Fd)
    {
        timeval Tv{10, 0};
        setsockopt(FFd, SOL_SOCKET, SO_RCVTIMEO, &Tv, sizeof Tv);
        setsockopt(FFd, SOL_SOCKET, SO_SNDTIMEO, &Tv, sizeof Tv);
    }
    ~TTestConn()
    {
        if (FSSL) {
            SSL_shutdown(FSSL);
            SSL_free(FSSL);
        }
        if (FCtx)
            SSL_CTX_free(FCtx);
        ::close(FFd);
    }

    // Switches to TLS as the server side with a certificate and key from the fixtures.
    bool StartTLS(const QString& CertFile, const QString& KeyFile)
    {
        FCtx = SSL_CTX_new(TLS_server_method());
        if (SSL_CTX_use_certificate_file(FCtx, CertFile.toLocal8Bit().constData(), SSL_FILETYPE_PEM) != 1 ||
            SSL_CTX_use_PrivateKey_file(FCtx, KeyFile.toLocal8Bit().constData(), SSL_FILETYPE_PEM) != 1)
            return false;
        FSSL = SSL_new(FCtx);
        SSL_set_fd(FSSL, FFd);
        const bool Ok = SSL_accept(FSSL) == 1;
        ERR_clear_error();
        return Ok;
    }

    // Some bytes; 0 when the peer closed or 10 seconds passed.
    int Recv(char* Buf, int N)
    {
        if (FSSL)
            return std::max(0, SSL_read(FSSL, Buf, N));
        return int(std::max<ssize_t>(0, ::recv(FFd, Buf, size_t(N), 0)));
    }
    // The request head up to and including the empty line (empty when the peer went away).
    QByteArray ReadHead()
    {
        while (!FIn.contains("\r\n\r\n") && FIn.size() < (1 << 20)) {
            char Buf[4096];
            const int N = Recv(Buf, sizeof Buf);
            if (N <= 0)
                return QByteArray();
            FIn.append(Buf, N);
        }
        const qsizetype End = FIn.indexOf("\r\n\r\n") + 4;
        const QByteArray Head = FIn.left(End);
        FIn.remove(0, End);
        return Head;
    }
    QByteArray ReadBytes(int N)
    {
        while (FIn.size() < N) {
            char Buf[4096];
            const int Got = Recv(Buf, sizeof Buf);
            if (Got <= 0)
                break;
            FIn.append(Buf, Got);
        }
        const QByteArray R = FIn.left(N);
        FIn.remove(0, R.size());
        return R;
    }
    // Waits until the peer closes (or 10 seconds pass).
    void WaitClose()
    {
        char Buf[4096];
        while (Recv(Buf, sizeof Buf) > 0) {
        }
    }
    // Closes the connection now (the peer sees its end at once).
    void Close() { ::shutdown(FFd, SHUT_RDWR); }
    bool Send(const QByteArray& Data)
    {
        qsizetype Done = 0;
        while (Done < Data.size()) {
            const int N = FSSL ? SSL_write(FSSL, Data.constData() + Done, int(Data.size() - Done))
                               : int(::send(FFd, Data.constData() + Done, size_t(Data.size() - Done), MSG_NOSIGNAL));
            if (N <= 0)
                return false;
            Done += N;
        }
        return true;
    }

private:
    int FFd;
    SSL_CTX* FCtx = nullptr;
    SSL* FSSL = nullptr;
    QByteArray FIn;
};

class TTestServer {
public:
    using THandler = std::function<void(TTestConn&)>;

    explicit TTestServer(THandler Handler) : FHandler(std::move(Handler))
    {
        FListen = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        const int One = 1;
        setsockopt(FListen, SOL_SOCKET, SO_REUSEADDR, &One, sizeof One);
        sockaddr_in A{};
        A.sin_family = AF_INET;
        A.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        A.sin_port = 0;
        ::bind(FListen, reinterpret_cast<sockaddr*>(&A), sizeof A);
        ::listen(FListen, 16);
        socklen_t L = sizeof A;
        ::getsockname(FListen, reinterpret_cast<sockaddr*>(&A), &L);
        FPort = ntohs(A.sin_port);
        FAccept = std::thread([this] { AcceptLoop(); });
    }
    ~TTestServer()
    {
        FStop = true;
        ::shutdown(FListen, SHUT_RDWR);
        FAccept.join();
        ::close(FListen);
        for (std::thread& T : FWorkers)
            T.join();
    }

    int Port() const { return FPort; }
    QByteArray Base() const { return "http://127.0.0.1:" + QByteArray::number(FPort); }
    int Accepted() const { return FAccepted.load(); }

private:
    void AcceptLoop()
    {
        for (;;) {
            const int Fd = ::accept4(FListen, nullptr, nullptr, SOCK_CLOEXEC);
            if (Fd < 0 || FStop) {
                if (Fd >= 0)
                    ::close(Fd);
                return;
            }
            ++FAccepted;
            FWorkers.emplace_back([this, Fd] {
                TTestConn C(Fd);
                FHandler(C);
            });
        }
    }

    THandler FHandler;
    int FListen = -1;
    int FPort = 0;
    std::atomic<bool> FStop{false};
    std::atomic<int> FAccepted{0};
    std::thread FAccept;
    std::list<std::thread> FWorkers;
};

// Collects what handlers saw, across their threads.
class TRecorder {
public:
    void Add(const QByteArray& Data)
    {
        std::lock_guard<std::mutex> G(FLock);
        FItems.push_back(Data);
    }
    std::vector<QByteArray> Items()
    {
        std::lock_guard<std::mutex> G(FLock);
        return FItems;
    }
    QByteArray Last()
    {
        std::lock_guard<std::mutex> G(FLock);
        return FItems.empty() ? QByteArray() : FItems.back();
    }

private:
    std::mutex FLock;
    std::vector<QByteArray> FItems;
};
