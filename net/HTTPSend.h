#pragma once
// The program's own blocking HTTP/1.x client. One request at a time on the calling thread: the
// request head is written in a fixed field order, the reply's status line and fields are read,
// and the body is read by length, by chunks or until the connection closes, decoding gzip on
// the fly. Abort may be called from another thread.
//
// Every reply is bounded: MaxBodySize caps the body (also a decoded gzip body), MaxHeadSize the
// status line and header fields together, a single line is capped by the socket, and
// RequestTimeout the time of the whole request. A reply over a limit, and a reply cut short or
// malformed (a close inside the head, fewer bytes than announced, a damaged chunk, a gzip body
// without its end), ends the request with ResultCode 500 and an ErrorMessage.

#include "net/BlockSocket.h"
#include "RUV/RuvList.h"
#include "platform/Classes.h"

#include <functional>
#include <memory>

class TCookieJar;
class TGzipDecompressStream;

// The parts of a URL the client needs.
struct THTTPURLParts {
    QByteArray Scheme, User, Pass, Host, Port, Path, Query;
};
// Splits a URL: the scheme defaults to http, the port to the scheme's (80 http, 443 https,
// 21 ftp), the path to "/". A fragment is dropped. An IPv6 host is given without brackets.
THTTPURLParts SplitHTTPURL(const QByteArray& URL);

class THTTPSend : public TObject {
public:
    WLX_CLASSNAME(THTTPSend)
    THTTPSend();
    ~THTTPSend() override;
    THTTPSend(const THTTPSend&) = delete;
    THTTPSend& operator=(const THTTPSend&) = delete;

    // Before a request: extra request fields; after it: the reply's fields.
    THeaderList Headers;
    QByteArray MimeType = "text/html";
    QByteArray Protocol = "1.0";
    bool KeepAlive = true;
    QByteArray UserAgent = "Mozilla/4.0 (compatible; MSIE 6.0; Win32)";
    QByteArray AuthUser, AuthPass;
    // The proxy of every request; with ProxyHost empty a request takes the process's proxy for
    // its address (the application proxy or proxy factory) with the login stored for it, and a
    // SOCKS one ends it. A login goes to the proxy with each request (Basic).
    QByteArray ProxyHost;
    QByteArray ProxyPort = "8080";
    QByteArray ProxyUser, ProxyPass;
    int ReadTimeout = 90000;
    // Overall time one request may take, from the start of Execute until the body has been
    // read (connect, head and body together); the per-receive ReadTimeout applies besides it.
    int RequestTimeout = 60000;
    int32_t RangeStart = 0, RangeEnd = 0;
    TCookieJar* CookieJar = nullptr;  // not owned
    // Limits of one reply.
    int64_t MaxBodySize = 64 * 1024 * 1024;
    int64_t MaxHeadSize = 256 * 1024;

    std::function<void(THTTPSend*)> OnBodyStart;
    std::function<void(THTTPSend*)> OnBodyEnd;
    // Called with the size of every block received from the peer.
    std::function<void(qsizetype)> OnReceive;

    int ResultCode = 500;
    int ResultClass = 5;
    int ResultDetail = 0;
    QByteArray ResultString;
    // Why the last request failed (connect, send, a reply cut short or malformed, a limit);
    // empty after a request that succeeded.
    QString ErrorMessage;
    // The server of the last request sent a status line (ResultCode is then its code, unless
    // the reply failed afterwards).
    bool StatusReceived = false;
    // The socket's error number when the last request could not connect (ECONNREFUSED,
    // ETIMEDOUT, ...), else 0.
    int ConnectError = 0;
    int64_t DownloadSize = 0;
    int64_t UploadSize = 0;

    // Resets the per-request settings: range, extra fields, MIME type.
    void Clear();

    bool Get(const QByteArray& URL, TStream* Response);
    bool Head(const QByteArray& URL);
    bool Post(const QByteArray& URL, TStream* Source, TStream* Response);
    // Method is the request method's text. True when the reply was read whole: its head, and
    // its body to the announced end (or to the peer's orderly close). False with ResultCode 500
    // and ErrorMessage when it failed, or ResultCode 0 when no reply came at all.
    bool Execute(const QByteArray& Method, const QByteArray& URL, TStream* Response, TStream* Source);
    // Thread-safe: makes a blocking receive on the owning thread return; the client makes no
    // further requests afterwards.
    void Abort();
    // Hands the client a descriptor already connected to the server of URL (an http address),
    // owned from now on: the next request to that server uses it instead of connecting. False
    // (and the descriptor closed) for an address the client would not connect to.
    bool UseConnection(int Fd, const QByteArray& URL);

    // Extra trust anchors (PEM) for https, besides the system's.
    QString CAFile;

private:
    // What one request is made of, worked out before anything is sent.
    struct TRequest {
        THTTPURLParts URL;
        bool Https = false;
        bool Proxied = false;
        bool Tunnelled = false;
        QByteArray ConnHost, ConnPort;  // where the connection goes
        QByteArray ProxyUser, ProxyPass;  // the login the proxy of the request is given
        QByteArray Key;                 // identifies that connection for reuse
        QByteArray Head;                // request line, fields and the empty line
        int64_t SourceSize = 0;
    };
    enum class TBodyMode { ByLength, Chunked, UntilClose };
    // What the reply head announced.
    struct TReply {
        TBodyMode Mode = TBodyMode::UntilClose;
        int64_t ContentLength = -1;
        bool CloseAfter = false;
        bool StatusLine = false;  // false: a reply without status line, or none at all
    };

    // The steps of Execute, in order. Each answers false when the request ends there.
    bool PrepareRequest(const QByteArray& Method, const QByteArray& URL, TStream* Source, TRequest& R);
    bool ConnectStep(const TRequest& R);
    bool SendRequest(const TRequest& R, TStream* Source);
    bool ReadReplyHead(TStream* Response, TReply& Reply);
    bool ReadStatusLine(TStream* Response, TReply& Reply, int64_t& HeadBytes);
    bool ReadFields(TStream* Response, TReply& Reply, int64_t& HeadBytes, bool Keep);
    bool ReadBody(TReply& Reply, TStream* Response);
    void FinishReply(const TRequest& R, const TReply& Reply, bool Result);

    void SetResultCode(int Code);
    bool ReadLength(int64_t N);
    bool ReadChunked();
    bool ReadUntilClose();
    bool WriteBody(const char* Data, qsizetype Count);
    bool LimitHit(const char* What);
    // Ends the request as failed: ResultCode 500 and ErrorMessage (the first reason is kept).
    bool Fail(const QString& Message);
    // The same with the socket's last error appended to Message.
    bool FailSocket(const char* Message);
    // One line of the reply head. False on a socket error (SockError set) or when the line
    // is too long or the head too large (the limit is recorded).
    bool RecvHeadLine(QByteArray& Line, int64_t& HeadBytes, bool& SockError, const char* What);
    QByteArray ConnectionKey(const THTTPURLParts& U, const QByteArray& PHost, const QByteArray& PPort) const;
    void Disconnect();

    std::unique_ptr<TBlockSocket> FSock;
    QByteArray FConnectedKey;
    bool FHandedOver = false;  // the connection came from UseConnection and is still unused
    TStream* FTarget = nullptr;        // the response or the gzip decoder in front of it
    TGzipDecompressStream* FDecoder = nullptr;
    std::unique_ptr<TGzipDecompressStream> FDecoderOwner;
    int64_t FBodyBytes = 0;
    bool FLimitHit = false;
    bool FFailed = false;
};
