/*
 * Runs HTTP requests over one TBlockSocket, directly or through an HTTP proxy, with TLS for https.
 * Execute drives them: PrepareRequest builds the head, ConnectStep reuses or opens the connection,
 * SendRequest writes, ReadReplyHead and ReadBody take in the reply, and FinishReply settles the
 * connection and the cookies. Headers serves both directions: the caller's fields before sending
 * and the reply's fields afterwards, with Clear in between. Steps report failure by returning
 * false, mostly through Fail, which keeps the first message; decoding errors travel as exceptions.
 */
#include "net/HTTPSend.h"

#include "net/Cookies.h"
#include "net/GzipStream.h"

#include <QNetworkProxyFactory>
#include <QScopeGuard>
#include <QUrl>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <unistd.h>

namespace {

// Size of the buffers for receiving a body and for sending one; it also keeps the int32_t casts on
// block lengths in range.
constexpr qsizetype BlockSize = 256 * 1024;

// The header list's text type is kept behind these two so the client reads in bytes.
void AddHeaderLine(THeaderList& List, const QByteArray& Line)
{
    List.Add(QString::fromLatin1(Line));
}

// Latin-1 maps each byte to one character and back, so a line comes out with the bytes it went in
// with.
QByteArray HeaderLine(const THeaderList& List, int Index)
{
    return List.GetLine(Index).toLatin1();
}

bool StartsWithNoCase(const QByteArray& Text, const char* Prefix)
{
    const qsizetype N = qsizetype(std::strlen(Prefix));
    return Text.size() >= N && qstrnicmp(Text.constData(), Prefix, N) == 0;
}

// The value of a header line: the text after its first space.
QByteArray LineValue(const QByteArray& Line)
{
    const qsizetype Sp = Line.indexOf(' ');
    return Sp < 0 ? QByteArray() : Line.mid(Sp + 1);
}

// Bytes that would break the request line (controls, blanks) are percent-encoded.
QByteArray SafeTarget(const QByteArray& Target)
{
    static const char Hex[] = "0123456789ABCDEF";
    QByteArray Out;
    Out.reserve(Target.size());
    for (const char Ch : Target) {
        // Compared as unsigned: where char is signed, bytes from 0x80 up would otherwise count as
        // below 0x20 and be encoded. A space becomes "%20".
        const auto B = uint8_t(Ch);
        if (B <= 0x20 || B == 0x7F) {
            Out.append('%');
            Out.append(Hex[B >> 4]);
            Out.append(Hex[B & 15]);
        } else {
            Out.append(Ch);
        }
    }
    return Out;
}

// Refuses an empty host and characters that would end the host in a URL or split a header line. A
// colon is allowed, because IPv6 addresses arrive here without their brackets.
bool ValidHost(const QByteArray& Host)
{
    if (Host.isEmpty())
        return false;
    for (const char Ch : Host) {
        const auto B = uint8_t(Ch);
        if (B <= 0x20 || B == 0x7F || Ch == '/' || Ch == '@' || Ch == '?' || Ch == '#')
            return false;
    }
    return true;
}

// Puts back the brackets that SplitHTTPURL removed: "::1" becomes "[::1]", so that a port can
// follow without ambiguity.
QByteArray HostText(const QByteArray& Host)
{
    return Host.contains(':') ? "[" + Host + "]" : Host;
}

// A port is 1 to 5 ASCII digits no greater than 65535: anything else could carry text into the
// Host field, the request target or a CONNECT line.
bool ValidPort(const QByteArray& Port)
{
    if (Port.isEmpty() || Port.size() > 5)
        return false;
    int V = 0;
    for (const char Ch : Port) {
        if (Ch < '0' || Ch > '9')
            return false;
        V = V * 10 + (Ch - '0');
    }
    return V <= 65535;
}

// The process's proxy for an address: the application proxy, or the application proxy factory's
// answer for that address (its bypass hosts included; loopback addresses are never proxied),
// with the login stored for it. Host stays empty for a direct connection; false for a proxy
// this client cannot speak.
bool ProcessProxyFor(const THTTPURLParts& U, QByteArray& Host, QByteArray& Port, QByteArray& User, QByteArray& Pass)
{
    QUrl Address;
    Address.setScheme(QString::fromLatin1(U.Scheme));
    Address.setHost(QString::fromLatin1(U.Host));
    Address.setPort(U.Port.toInt());
    const QList<QNetworkProxy> Proxies = QNetworkProxyFactory::proxyForQuery(QNetworkProxyQuery(Address));
    // Host is left empty here, which the caller reads as a direct connection.
    if (Proxies.isEmpty())
        return true;
    const QNetworkProxy& P = Proxies.first();
    switch (P.type()) {
    case QNetworkProxy::HttpProxy:
    case QNetworkProxy::HttpCachingProxy:
        Host = QUrl::toAce(P.hostName());
        Port = QByteArray::number(P.port());
        User = P.user().toUtf8();
        Pass = P.password().toUtf8();
        return true;
    case QNetworkProxy::Socks5Proxy:
    case QNetworkProxy::FtpCachingProxy:
        return false;
    default:
        return true;
    }
}

// A chunk size: 1 to 15 hex digits and nothing else.
bool ParseChunkSize(const QByteArray& Text, int64_t& Size)
{
    if (Text.isEmpty())
        return false;
    Size = 0;
    for (const char Ch : Text) {
        int D;
        if (Ch >= '0' && Ch <= '9')
            D = Ch - '0';
        else if (Ch >= 'a' && Ch <= 'f')
            D = Ch - 'a' + 10;
        else if (Ch >= 'A' && Ch <= 'F')
            D = Ch - 'A' + 10;
        else
            return false;
        // "1a" gives 1 * 16 + 10 = 26. The length is not checked here: ReadChunked lets at most 15
        // digits through, which is 60 bits and cannot overflow Size.
        Size = Size * 16 + D;
    }
    return true;
}

// Returns Bad for text that is not a decimal number as well as for one too large for 64 bits.
int64_t ParseDecimal(const QByteArray& Text, int64_t Bad)
{
    bool Ok = false;
    const qlonglong V = Text.trimmed().toLongLong(&Ok, 10);
    return Ok ? V : Bad;
}

}  // namespace

// Only splits and fills in defaults; whether host and port are usable is for ValidHost and
// ValidPort to decide, so callers check them before connecting.
THTTPURLParts SplitHTTPURL(const QByteArray& URL)
{
    THTTPURLParts P;
    QByteArray S = URL.trimmed();
    const qsizetype Hash = S.indexOf('#');
    if (Hash >= 0)
        S.truncate(Hash);
    const qsizetype Sep = S.indexOf("://");
    const qsizetype FirstSlash = S.indexOf('/');
    if (Sep > 0 && (FirstSlash < 0 || Sep < FirstSlash)) {
        P.Scheme = S.left(Sep).toLower();
        S = S.mid(Sep + 3);
    } else {
        P.Scheme = "http";
    }
    qsizetype AuthEnd = S.size();
    // A question mark ends the authority too: "host?x=1" gives host "host", path "/" and query
    // "x=1".
    for (qsizetype I = 0; I < S.size(); ++I)
        if (S[I] == '/' || S[I] == '?') {
            AuthEnd = I;
            break;
        }
    QByteArray Auth = S.left(AuthEnd);
    QByteArray Rest = S.mid(AuthEnd);
    // The last "@" separates the login, while the first colon splits it: "u:p@q@host" gives user
    // "u", password "p@q" and host "host".
    const qsizetype At = Auth.lastIndexOf('@');
    if (At >= 0) {
        const QByteArray UserInfo = Auth.left(At);
        Auth = Auth.mid(At + 1);
        const qsizetype C = UserInfo.indexOf(':');
        P.User = C < 0 ? UserInfo : UserInfo.left(C);
        P.Pass = C < 0 ? QByteArray() : UserInfo.mid(C + 1);
    }
    // Colons inside the brackets belong to the address: "[::1]:8080" gives host "::1" and port
    // "8080". An unclosed bracket takes the rest as the host, without a port.
    if (Auth.startsWith('[')) {
        const qsizetype Close = Auth.indexOf(']');
        P.Host = Auth.mid(1, Close < 0 ? -1 : Close - 1);
        if (Close >= 0 && Auth.size() > Close + 1 && Auth[Close + 1] == ':')
            P.Port = Auth.mid(Close + 2);
    } else {
        const qsizetype C = Auth.lastIndexOf(':');
        P.Host = C < 0 ? Auth : Auth.left(C);
        if (C >= 0)
            P.Port = Auth.mid(C + 1);
    }
    // Also covers an address that ends in a bare colon, such as "host:".
    if (P.Port.isEmpty())
        P.Port = P.Scheme == "https" ? "443" : P.Scheme == "ftp" ? "21" : "80";
    const qsizetype Q = Rest.indexOf('?');
    P.Path = Q < 0 ? Rest : Rest.left(Q);
    if (Q >= 0)
        P.Query = Rest.mid(Q + 1);
    if (P.Path.isEmpty())
        P.Path = "/";
    return P;
}

// The lambda looks at OnReceive on each call, so the handler may be set or changed after
// construction.
THTTPSend::THTTPSend() : FSock(std::make_unique<TBlockSocket>())
{
    FSock->OnReceived = [this](qsizetype N) {
        if (OnReceive)
            OnReceive(N);
    };
    Clear();
}

THTTPSend::~THTTPSend() = default;

// Resets what describes one request. Execute calls this after sending and when preparing,
// connecting or sending fails, so a caller sets its header fields, range and MIME type anew for
// each request.
void THTTPSend::Clear()
{
    RangeStart = 0;
    RangeEnd = 0;
    Headers.Clear();
    MimeType = "text/html";
}

// 404 is split into class 4 and detail 4.
void THTTPSend::SetResultCode(int Code)
{
    ResultCode = Code;
    ResultClass = Code / 100;
    ResultDetail = Code % 100;
}

void THTTPSend::Abort()
{
    FSock->Abort();
}

bool THTTPSend::Get(const QByteArray& URL, TStream* Response)
{
    Assert(Response != nullptr, QStringLiteral("Response must not be nil!"));
    return Execute("GET", URL, Response, nullptr);
}

// Without a response stream ReadFields sets up no decoder, and Execute does not read a body for
// this method.
bool THTTPSend::Head(const QByteArray& URL)
{
    return Execute("HEAD", URL, nullptr, nullptr);
}

bool THTTPSend::Post(const QByteArray& URL, TStream* Source, TStream* Response)
{
    Assert(Source != nullptr, QStringLiteral("Source must not be nil!"));
    Assert(Response != nullptr, QStringLiteral("Response must not be nil!"));
    return Execute("POST", URL, Response, Source);
}

// Returns false so that a step can fail and leave in one statement. The first message wins: a
// later failure is often just a consequence of the first.
bool THTTPSend::Fail(const QString& Message)
{
    FFailed = true;
    SetResultCode(500);
    if (ErrorMessage.isEmpty())
        ErrorMessage = Message;
    return false;
}

bool THTTPSend::FailSocket(const char* Message)
{
    // Read before the caller closes the socket, so that the text still belongs to the error being
    // reported.
    const QString Desc = FSock->LastErrorDesc();
    return Fail(QString::fromLatin1(Message) + (Desc.isEmpty() ? QString() : QStringLiteral(": ") + Desc));
}

bool THTTPSend::LimitHit(const char* What)
{
    // Tells ReadStatusLine and ReadFields that the failure has been reported already and must not
    // be taken for a broken connection.
    FLimitHit = true;
    ResultString = QByteArray("Reply exceeds the size limit: ") + What;
    return Fail(QString::fromLatin1(ResultString));
}

void THTTPSend::Disconnect()
{
    FSock->CloseSocket();
    // With an empty key the next ConnectStep finds no match and opens a new connection.
    FConnectedKey.clear();
    FHandedOver = false;
}

// Names the peer an open connection leads to; equal keys mean it can be reused. Plain http through
// a proxy gives "p|proxy|8080|", so one connection serves many hosts. A tunnel is tied to its
// target and gives "s|proxy|8080|host|443".
QByteArray THTTPSend::ConnectionKey(const THTTPURLParts& U, const QByteArray& PHost, const QByteArray& PPort) const
{
    const bool Https = U.Scheme == "https";
    const bool Proxied = !PHost.isEmpty();
    const bool Tunnelled = Https && Proxied;
    return (Https ? "s|" : "p|") + (Proxied ? PHost : U.Host) + "|" + (Proxied ? PPort : U.Port) + "|" +
           (Tunnelled ? U.Host + "|" + U.Port : QByteArray());
}

// Takes over Fd in either case: it is closed when the address is refused and attached to the
// socket otherwise. Only plain http is accepted. The connection is used if the next request yields
// the same key; otherwise ConnectStep replaces it.
bool THTTPSend::UseConnection(int Fd, const QByteArray& URL)
{
    const THTTPURLParts U = SplitHTTPURL(URL);
    if (U.Scheme != "http" || !ValidHost(U.Host) || !ValidPort(U.Port)) {
        ::close(Fd);
        return false;
    }
    Disconnect();
    FSock->Attach(Fd);
    FConnectedKey = ConnectionKey(U, ProxyHost, ProxyPort);
    FHandedOver = true;
    return true;
}

// Reads one line of the reply head and counts it, with 2 bytes for its line end, against
// MaxHeadSize. On a socket error SockError is set and Line may hold the part that arrived, which
// ReadStatusLine uses to tell a broken reply from none.
bool THTTPSend::RecvHeadLine(QByteArray& Line, int64_t& HeadBytes, bool& SockError, const char* What)
{
    Line = FSock->RecvLine(ReadTimeout);
    HeadBytes += Line.size() + 2;
    if (FSock->LastError() != 0) {
        SockError = true;
        if (FSock->LastError() == EMSGSIZE)
            LimitHit(What);
        return false;
    }
    if (HeadBytes > MaxHeadSize)
        return LimitHit("head");
    return true;
}

// The limit is counted on the bytes as received; the decoder has a limit of its own for what they
// expand to. Returns false only when the limit is hit, while a decoding error comes out as an
// exception.
bool THTTPSend::WriteBody(const char* Data, qsizetype Count)
{
    if (Count <= 0)
        return true;
    if (FBodyBytes + Count > MaxBodySize)
        return LimitHit("body");
    FBodyBytes += Count;
    // The decoder writes to the response stream itself, so FTarget is left out. Its return value
    // is not needed, because it keeps unfinished input pending until the next call.
    if (FDecoder)
        FDecoder->Write(Data, int32_t(Count));
    else if (FTarget)
        FTarget->WriteBuffer(Data, int32_t(Count));
    return true;
}

// Receives exactly N bytes and refuses a size over the limit before reading any of them.
// ReadChunked calls this for each chunk, so DownloadSize then holds the size of that chunk and
// OnBodyStart runs once per chunk.
bool THTTPSend::ReadLength(int64_t N)
{
    if (N < 1)
        return true;
    if (FBodyBytes + N > MaxBodySize)
        return LimitHit("Content-Length");
    DownloadSize = N;
    if (OnBodyStart)
        OnBodyStart(this);
    // The body is received block by block rather than into a buffer of the announced size, so
    // memory follows what actually arrives.
    QByteArray Block(qsizetype(std::min<int64_t>(N, BlockSize)), Qt::Uninitialized);
    while (N > 0) {
        // Never asks for more than what is left of the body, since further bytes belong to what
        // follows. 300000 bytes are asked for as 262144 and then, if these arrive in one go,
        // 37856.
        const qsizetype Want = qsizetype(std::min<int64_t>(N, Block.size()));
        const qsizetype Got = FSock->RecvPacket(Block.data(), Want, ReadTimeout);
        if (Got <= 0)
            return FailSocket("The reply ended before its announced length");
        if (!WriteBody(Block.constData(), Got))
            return false;
        N -= Got;
    }
    return true;
}

// Alternates between a size line and that many bytes of data until a size of 0. ReadLength adds
// the data to the same counter as the chunk lines, so framing and data share one limit.
bool THTTPSend::ReadChunked()
{
    // One line of the chunk framing; chunk lines count against the body's limit, so empty ones
    // cannot go on forever.
    auto ChunkLine = [this](QByteArray& Line) {
        Line = FSock->RecvLine(ReadTimeout);
        if (FSock->LastError() != 0)
            return FSock->LastError() == EMSGSIZE ? LimitHit("chunk line") : FailSocket("The reply ended before its last chunk");
        FBodyBytes += Line.size() + 2;
        if (FBodyBytes > MaxBodySize)
            return LimitHit("chunk lines");
        return true;
    };
    for (;;) {
        QByteArray Line;
        do {
            if (!ChunkLine(Line))
                return false;
        } while (Line.isEmpty());
        // Anything after the first space or semicolon is an extension and is ignored: "1a;name=x"
        // is read as "1a".
        const qsizetype Sp = Line.indexOf(' ');
        QByteArray SizeText = (Sp < 0 ? Line : Line.left(Sp)).trimmed();
        const qsizetype Semi = SizeText.indexOf(';');
        if (Semi >= 0)
            SizeText.truncate(Semi);
        // More than 15 hex digits cannot be a size this client accepts.
        if (SizeText.size() > 15)
            return LimitHit("chunk size");
        int64_t Size = 0;
        if (!ParseChunkSize(SizeText, Size))
            return Fail(QStringLiteral("Malformed chunk size: ") + QString::fromLatin1(SizeText.left(32)));
        if (Size == 0)
            return true;  // trailer fields are not read
        if (!ReadLength(Size))
            return false;
        // The chunk's data ends with its own line end.
        if (!ChunkLine(Line))
            return false;
        // Text before the line end means that size and data disagree, and the next size line could
        // not be found reliably.
        if (!Line.isEmpty())
            return Fail(QStringLiteral("A chunk is longer than its size"));
    }
}

// Used when the reply announces no length. DownloadSize stays 0, so a handler of OnBodyStart
// cannot learn the size from it.
bool THTTPSend::ReadUntilClose()
{
    if (OnBodyStart)
        OnBodyStart(this);
    QByteArray Block(BlockSize, Qt::Uninitialized);
    for (;;) {
        const qsizetype Got = FSock->RecvPacket(Block.data(), Block.size(), ReadTimeout);
        if (Got <= 0) {
            // Only the peer's orderly close ends such a body; a timeout, an abort or a reset
            // leaves it incomplete.
            if (FSock->PeerClosed())
                return true;
            return FailSocket("The reply ended before the connection closed");
        }
        if (!WriteBody(Block.constData(), Got))
            return false;
    }
}

// Checks the address, chooses the route and builds the complete head in R. Request fields are
// appended to Headers itself, so the list has to be cleared before the reply's fields go into it.
// Returns false before any connection is opened.
bool THTTPSend::PrepareRequest(const QByteArray& Method, const QByteArray& URL, TStream* Source, TRequest& R)
{
    THTTPURLParts& U = R.URL;
    U = SplitHTTPURL(URL);
    // A login in the URL goes before AuthUser and AuthPass; the two are not mixed.
    if (U.User.isEmpty()) {
        U.User = AuthUser;
        U.Pass = AuthPass;
    }
    if (U.Scheme != "http" && U.Scheme != "https") {
        ResultString = "Unsupported protocol: " + U.Scheme.left(32);
        return Fail(QString::fromLatin1(ResultString));
    }
    if (!ValidHost(U.Host)) {
        ResultString = "Invalid host";
        return Fail(QString::fromLatin1(ResultString));
    }
    if (!ValidPort(U.Port))
        return Fail(QStringLiteral("Invalid port"));
    R.Https = U.Scheme == "https";
    // Without a proxy of its own the client goes the way of the process's proxy: never around
    // it, so a proxy it cannot speak ends the request.
    QByteArray PHost = ProxyHost, PPort = ProxyPort;
    R.ProxyUser = ProxyUser;
    R.ProxyPass = ProxyPass;
    if (PHost.isEmpty() && !ProcessProxyFor(U, PHost, PPort, R.ProxyUser, R.ProxyPass))
        return Fail(QStringLiteral("The proxy in use is not an HTTP proxy"));
    R.Proxied = !PHost.isEmpty();
    // An https request through a proxy runs inside a tunnel, so the proxy sees neither its request
    // line nor its fields. The proxy login then goes to Tunnel in ConnectStep and is kept out of
    // the head.
    R.Tunnelled = R.Https && R.Proxied;
    if (R.Proxied && (!ValidHost(PHost) || !ValidPort(PPort)))
        return Fail(QStringLiteral("Invalid proxy address"));
    R.ConnHost = R.Proxied ? PHost : U.Host;
    R.ConnPort = R.Proxied ? PPort : U.Port;
    R.Key = ConnectionKey(U, PHost, PPort);
    QByteArray Target = SafeTarget(U.Path + (U.Query.isEmpty() ? QByteArray() : "?" + U.Query));

    // Request fields, appended after the caller's.
    R.SourceSize = Source ? Source->Size() : 0;
    // An empty source still announces a length of 0, while the content type is left out because
    // there is no content.
    if (Source)
        AddHeaderLine(Headers, "Content-Length: " + QByteArray::number(qlonglong(R.SourceSize)));
    if (R.SourceSize > 0 && !MimeType.isEmpty())
        AddHeaderLine(Headers, "Content-Type: " + MimeType);
    {
        const QByteArray File = U.Path.mid(U.Path.lastIndexOf('/') + 1);
        const qsizetype Dot = File.lastIndexOf('.');
        if (Dot >= 0 && File.mid(Dot).toLower() == ".gz" && Headers.GetValue(QStringLiteral("Accept-Encoding")).isEmpty())
            AddHeaderLine(Headers, "Accept-Encoding: compress, gzip");
    }
    if (!UserAgent.isEmpty())
        AddHeaderLine(Headers, "User-Agent: " + UserAgent);
    // Both ends are inclusive: 0 and 99 ask for the first 100 bytes. With RangeEnd at 0 no Range
    // field is sent.
    if (RangeEnd > 0)
        AddHeaderLine(Headers, "Range: bytes=" + QByteArray::number(RangeStart) + "-" + QByteArray::number(RangeEnd));
    if (CookieJar) {
        // Held until the last cookie has been copied into Headers: GetCookies returns pointers
        // into the shared list, and another thread's lookup could delete what they point to.
        std::lock_guard<std::mutex> L(CookieJar->Mutex());
        QList<TCookie*> Cookies;
        if (CookieJar->List().GetCookies(QString::fromLatin1(URL), Cookies))
            for (TCookie* C : Cookies)
                if (!C->CookieText().isEmpty())
                    AddHeaderLine(Headers, "Cookie: " + C->CookieText().toLatin1());
    }
    if (!KeepAlive)
        AddHeaderLine(Headers, "Connection: close");
    if (!U.User.isEmpty())
        AddHeaderLine(Headers, "Authorization: Basic " + QByteArray(U.User + ':' + U.Pass).toBase64());
    if (R.Proxied && !R.ProxyUser.isEmpty() && !R.Tunnelled)
        AddHeaderLine(Headers, "Proxy-Authorization: Basic " + QByteArray(R.ProxyUser + ':' + R.ProxyPass).toBase64());
    // The port is left out only when it is 80, so https on its usual port is sent as "host:443".
    AddHeaderLine(Headers, "Host: " + HostText(U.Host) + (U.Port != "80" ? ":" + U.Port : QByteArray()));

    if (R.Proxied && !R.Tunnelled)
        Target = U.Scheme + "://" + HostText(U.Host) + ":" + U.Port + Target;
    if (Target == "/*")
        Target = "*";

    R.Head = Method + " " + Target;
    if (Protocol != "0.9")
        R.Head += " HTTP/" + Protocol;
    R.Head += "\r\n";
    // A 0.9 request is the request line alone, without version, fields or closing blank line.
    if (Protocol != "0.9") {
        for (int I = 0; I < Headers.Count(); ++I)
            R.Head += HeaderLine(Headers, I) + "\r\n";
        R.Head += "\r\n";
    }
    return true;
}

bool THTTPSend::ConnectStep(const TRequest& R)
{
    // The open connection is reused only for the same peer and while it shows nothing unasked;
    // one handed over by UseConnection is taken as it is.
    FSock->CAFile = CAFile;
    // Taken and reset at once, so that the exemption covers a single request.
    const bool HandedOver = FHandedOver;
    FHandedOver = false;
    // Bytes waiting on an idle connection would be read as the start of the next reply, so such a
    // connection is replaced.
    if (R.Key == FConnectedKey && FSock->Connected() && (HandedOver || !FSock->CanReadNow()))
        return true;
    // Must be worked out before Disconnect, which clears the key it compares with.
    const bool NewPeer = R.Key != FConnectedKey;
    Disconnect();
    // The order matters: the tunnel has to stand before TLS starts, because the handshake is with
    // the target host and not with the proxy.
    bool Ok = FSock->Connect(R.ConnHost, R.ConnPort, ReadTimeout);
    if (Ok && R.Tunnelled)
        Ok = FSock->Tunnel(R.URL.Host, R.URL.Port, R.ProxyUser, R.ProxyPass, ReadTimeout);
    if (Ok && R.Https)
        Ok = FSock->StartTLS(R.URL.Host, ReadTimeout);
    if (!Ok) {
        // Falls back to a refused connection when the socket holds no code, so that ConnectError
        // is not 0 after a failed connect.
        ConnectError = FSock->LastError() != 0 ? FSock->LastError() : ECONNREFUSED;
        if (NewPeer)
            ResultString = FSock->LastErrorDesc().trimmed().left(255).toLocal8Bit();
        FailSocket("Connection failed");
        FSock->CloseSocket();
        return false;
    }
    // Stored only after all steps have succeeded, so a half-made connection is not reused.
    FConnectedKey = R.Key;
    return true;
}

bool THTTPSend::SendRequest(const TRequest& R, TStream* Source)
{
    if (!FSock->SendBuffer(R.Head.constData(), R.Head.size(), ReadTimeout))
        return FailSocket("Sending the request failed");
    if (R.SourceSize <= 0)
        return true;
    UploadSize = R.SourceSize;
    // The body is sent from the start of the stream wherever it stood. Content-Length was taken
    // from its size in PrepareRequest, so the source must not change in between.
    Source->SetPosition(0);
    QByteArray Block(BlockSize, Qt::Uninitialized);
    for (;;) {
        const int32_t N = Source->Read(Block.data(), int32_t(Block.size()));
        if (N <= 0)
            return true;
        if (!FSock->SendBuffer(Block.constData(), N, ReadTimeout))
            return FailSocket("Sending the request body failed");
    }
}

// Ends in one of three ways: a status line was read, the reply starts without one and counts as
// code 0 with a body, or false for an error. When nothing arrived the code is 0 rather than 500,
// and ErrorMessage says so.
bool THTTPSend::ReadStatusLine(TStream* Response, TReply& Reply, int64_t& HeadBytes)
{
    bool SockError = false;
    QByteArray Line;
    // Skips blank lines before the status line, such as the one left unread at the end of a
    // chunked body. Each counts towards the head's limit, so the loop ends.
    while (RecvHeadLine(Line, HeadBytes, SockError, "status line") && Line.isEmpty()) {
    }
    if (FLimitHit)
        return false;
    if (SockError && !Line.isEmpty())
        return FailSocket("The reply ended inside its status line");
    Reply.StatusLine = !SockError && StartsWithNoCase(Line, "HTTP/");
    StatusReceived = Reply.StatusLine;
    if (!Reply.StatusLine) {
        // A reply without status line (nothing at all when none came in time): its text so far
        // is the start of the body.
        if (Response) {
            Response->WriteBuffer(Line.constData(), int32_t(Line.size()));
            Response->WriteBuffer("\r\n", 2);
        }
        SetResultCode(0);
        if (SockError) {
            const QString Desc = FSock->LastErrorDesc();
            ErrorMessage = QStringLiteral("No reply") + (Desc.isEmpty() ? QString() : QStringLiteral(": ") + Desc);
            return false;
        }
        return true;
    }
    // In "HTTP/1.1 404 Not Found" the spaces are at 8 and 12, so the code is the 3 characters from
    // 9 and the rest is the text. Without a second space the text stays empty; an unreadable code
    // becomes 0.
    const qsizetype Sp1 = Line.indexOf(' ');
    const qsizetype Sp2 = Sp1 < 0 ? -1 : Line.indexOf(' ', Sp1 + 1);
    const QByteArray CodeText = Sp1 < 0 ? QByteArray() : Line.mid(Sp1 + 1, Sp2 < 0 ? -1 : Sp2 - Sp1 - 1);
    bool Ok = false;
    const int Code = CodeText.toInt(&Ok, 10);
    SetResultCode(Ok && Code >= 0 ? Code : 0);
    ResultString = Sp2 < 0 ? QByteArray() : Line.mid(Sp2 + 1);
    return true;
}

// Reads up to the blank line that ends the head and takes from the fields how the body is framed.
// With Keep false the lines are still read, so that the next status line is found, but leave no
// trace.
bool THTTPSend::ReadFields(TStream* Response, TReply& Reply, int64_t& HeadBytes, bool Keep)
{
    bool SockError = false;
    QByteArray Line;
    while (RecvHeadLine(Line, HeadBytes, SockError, "header line") && !Line.isEmpty()) {
        if (!Keep)
            continue;
        AddHeaderLine(Headers, Line);
        if (StartsWithNoCase(Line, "Content-Length:")) {
            Reply.ContentLength = ParseDecimal(LineValue(Line), -1);
            if (Reply.ContentLength >= 0)
                Reply.Mode = TBodyMode::ByLength;
        } else if (StartsWithNoCase(Line, "Content-Type:")) {
            MimeType = LineValue(Line);
        } else if (StartsWithNoCase(Line, "Transfer-Encoding:")) {
            if (StartsWithNoCase(LineValue(Line), "chunked"))
                Reply.Mode = TBodyMode::Chunked;
        } else if (StartsWithNoCase(Line, "Connection:")) {
            Reply.CloseAfter = true;
        } else if (StartsWithNoCase(Line, "Content-Encoding:")) {
            const QByteArray V = LineValue(Line).trimmed().toLower();
            // Only one decoder is made, even if the field is repeated. It writes straight into
            // Response, and MaxBodySize bounds the decoded size as well.
            if ((V == "gzip" || V == "x-gzip") && Response && !FDecoderOwner) {
                FDecoderOwner = std::make_unique<TGzipDecompressStream>(Response, MaxBodySize);
                FDecoder = FDecoderOwner.get();
            }
        }
    }
    if (FLimitHit)
        return false;
    if (SockError)
        return FailSocket("The reply ended inside its head");
    return true;
}

bool THTTPSend::ReadReplyHead(TStream* Response, TReply& Reply)
{
    // Counted across all interim replies, so a server that keeps sending them runs into
    // MaxHeadSize. 101 is not interim: no further status line follows it.
    int64_t HeadBytes = 0;
    for (;;) {
        if (!ReadStatusLine(Response, Reply, HeadBytes))
            return false;
        if (!Reply.StatusLine || ResultCode <= 0)
            return true;
        // An interim reply (100 Continue, 103 Early Hints) comes before the real one; its
        // fields are read past and not kept.
        const bool Interim = ResultClass == 1 && ResultCode != 101;
        if (!ReadFields(Response, Reply, HeadBytes, !Interim))
            return false;
        if (!Interim)
            return true;
    }
}

bool THTTPSend::ReadBody(TReply& Reply, TStream* Response)
{
    bool Result;
    switch (Reply.Mode) {
    case TBodyMode::ByLength:
        Result = ReadLength(Reply.ContentLength);
        break;
    case TBodyMode::Chunked:
        Result = ReadChunked();
        break;
    default:
        Result = ReadUntilClose();
        // The peer has closed the connection or the read has failed, so it cannot carry another
        // request.
        Reply.CloseAfter = true;
        break;
    }
    // A compressed body must have arrived whole: the decoder has seen its trailer.
    if (Result && FDecoder && FBodyBytes > 0 && !FDecoder->Done())
        Result = Fail(QStringLiteral("The compressed body ended before its end"));
    // Also called after a failed read, but not when decoding throws.
    if (OnBodyEnd)
        OnBodyEnd(this);
    // Rewound so that the caller can read the body from the start of the stream.
    if (Response)
        Response->SetPosition(0);
    return Result;
}

// Cookies are stored even if the body failed, since the head had arrived whole by then. The host
// is passed with its IPv6 brackets, which the cookie code's address test accepts.
void THTTPSend::FinishReply(const TRequest& R, const TReply& Reply, bool Result)
{
    if (Reply.CloseAfter || !Result)
        Disconnect();
    if (CookieJar && ResultCode > 0) {
        std::lock_guard<std::mutex> L(CookieJar->Mutex());
        StoreSetCookies(QString::fromLatin1(HostText(R.URL.Host)), QString::fromLatin1(R.URL.Path), Headers, CookieJar->List());
    }
}

bool THTTPSend::Execute(const QByteArray& Method, const QByteArray& URL, TStream* Response, TStream* Source)
{
    // Starts from failure: a request that ends before a status line is read leaves 500 rather than
    // the previous reply's code.
    SetResultCode(500);
    ResultString.clear();
    ErrorMessage.clear();
    StatusReceived = false;
    ConnectError = 0;
    DownloadSize = 0;
    UploadSize = 0;
    FBodyBytes = 0;
    FLimitHit = false;
    FFailed = false;
    FSock->SetDeadline(RequestTimeout);
    // Runs on every way out, exceptions included. The decoder and FTarget refer to the caller's
    // stream, which may be gone by the next request.
    const auto EndOfRequest = qScopeGuard([this] {
        FSock->ClearDeadline();
        FDecoder = nullptr;
        FDecoderOwner.reset();
        FTarget = nullptr;
    });

    TRequest R;
    if (!PrepareRequest(Method, URL, Source, R) || !ConnectStep(R)) {
        Clear();
        return false;
    }
    if (!SendRequest(R, Source)) {
        Disconnect();
        Clear();
        return false;
    }
    // From here on Headers collects the reply's fields; without this they would mix with those
    // just sent.
    Clear();

    FTarget = Response;
    TReply Reply;
    // Only 1.1 keeps a connection open by default; ReadFields and ReadBody can still turn this to
    // true.
    Reply.CloseAfter = Protocol != "1.1";
    bool Result = true;
    try {
        if (!ReadReplyHead(Response, Reply)) {
            Disconnect();
            return false;
        }
        // These replies have no body even if their fields announce one; reading would wait until
        // the timeout.
        if (Method.toUpper() != "HEAD" && ResultCode != 204 && ResultCode != 304)
            Result = ReadBody(Reply, Response);
    } catch (...) {
        // A decoding error leaves no usable reply: callers that judge by the code see a failure.
        try {
            throw;
        } catch (const Exception& E) {
            ResultString = E.Message().toLocal8Bit().left(255);
            Fail(E.Message());
        } catch (...) {
            Fail(QStringLiteral("Unknown exception"));
        }
        Disconnect();
        throw;
    }
    // FFailed is checked besides Result, so any failure noted through Fail also closes the
    // connection.
    FinishReply(R, Reply, Result && !FFailed);
    return Result && !FFailed;
}
