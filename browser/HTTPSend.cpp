/*
 * Runs HTTP and HTTPS requests over one socket, directly or through a proxy, and streams the reply
 * body into the caller's stream. Get, Head and Post all end in Execute, which splits the address,
 * builds the head, reuses or opens a connection, sends, and reads the reply. The body readers pass
 * their bytes to WriteBody, which counts them against MaxBodySize and hands them to the gzip
 * decoder or straight to the target. Headers serves both directions, the caller's fields until the
 * request is out and the reply's afterwards, so request fields must be set anew before each call.
 */
#include "browser/HTTPSend.h"

#include "browser/Cookies.h"
#include "browser/GzipStream.h"

#include <algorithm>

namespace {

constexpr qsizetype BlockSize = 256 * 1024;

// The header list's text type is kept behind these two so the client reads in bytes.
void AddHeaderLine(THeaderList& List, const QByteArray& Line)
{
    List.Add(QString::fromLatin1(Line));
}

QByteArray HeaderLine(const THeaderList& List, int Index)
{
    return List.GetLine(Index).toLatin1();
}

bool StartsWithNoCase(const QByteArray& Text, const char* Prefix)
{
    const qsizetype N = qsizetype(std::strlen(Prefix));
    // The size test comes first, so the comparison stays inside Text when the line is shorter than
    // the prefix.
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
        const auto B = uint8_t(Ch);
        if (B <= 0x20 || B == 0x7F) {
            Out.append('%');
            Out.append(Hex[B >> 4]);
            Out.append(Hex[B & 15]);
        } else {
            // A percent sign and bytes from 0x80 up pass unchanged, so a target that is already
            // encoded is not encoded twice; a blank becomes %20.
            Out.append(Ch);
        }
    }
    return Out;
}

bool ValidHost(const QByteArray& Host)
{
    if (Host.isEmpty())
        return false;
    for (const char Ch : Host) {
        const auto B = uint8_t(Ch);
        // A colon is let through because an IPv6 host arrives here without its brackets.
        if (B <= 0x20 || B == 0x7F || Ch == '/' || Ch == '@' || Ch == '?' || Ch == '#')
            return false;
    }
    return true;
}

// SplitHTTPURL strips the brackets of an IPv6 host; they go back on wherever host and port are
// joined, or the port's colon could not be told from the address.
QByteArray HostText(const QByteArray& Host)
{
    return Host.contains(':') ? "[" + Host + "]" : Host;
}

// Text that is no number, or one too large for 64 bits, gives Bad.
int64_t ParseDecimal(const QByteArray& Text, int64_t Bad)
{
    bool Ok = false;
    const qlonglong V = Text.trimmed().toLongLong(&Ok, 10);
    return Ok ? V : Bad;
}

}  // namespace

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
    // A query may follow the host without a path: "host?x=1" ends the authority at the question
    // mark, and the path becomes "/" below.
    for (qsizetype I = 0; I < S.size(); ++I)
        if (S[I] == '/' || S[I] == '?') {
            AuthEnd = I;
            break;
        }
    QByteArray Auth = S.left(AuthEnd);
    QByteArray Rest = S.mid(AuthEnd);
    // The last at sign divides user data from host, so one inside the password stays with the
    // password.
    const qsizetype At = Auth.lastIndexOf('@');
    if (At >= 0) {
        const QByteArray UserInfo = Auth.left(At);
        Auth = Auth.mid(At + 1);
        const qsizetype C = UserInfo.indexOf(':');
        P.User = C < 0 ? UserInfo : UserInfo.left(C);
        P.Pass = C < 0 ? QByteArray() : UserInfo.mid(C + 1);
    }
    if (Auth.startsWith('[')) {
        const qsizetype Close = Auth.indexOf(']');
        // For "[::1]:8080" the bracket closes at index 4, so three characters from index 1 are the
        // host and the port starts at index 6.
        P.Host = Auth.mid(1, Close < 0 ? -1 : Close - 1);
        if (Close >= 0 && Auth.size() > Close + 1 && Auth[Close + 1] == ':')
            P.Port = Auth.mid(Close + 2);
    } else {
        const qsizetype C = Auth.lastIndexOf(':');
        P.Host = C < 0 ? Auth : Auth.left(C);
        if (C >= 0)
            P.Port = Auth.mid(C + 1);
    }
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

THTTPSend::THTTPSend() : FSock(std::make_unique<TBlockSocket>())
{
    // OnReceive is looked up at each call, so it may be assigned or changed after construction.
    FSock->OnReceived = [this](qsizetype N) {
        if (OnReceive)
            OnReceive(N);
    };
    Clear();
}

THTTPSend::~THTTPSend() = default;

// Resets what belongs to a single request: range, fields and body type. Results, credentials and
// the connection stay, so Execute can call it on its failure paths without losing ResultString.
void THTTPSend::Clear()
{
    RangeStart = 0;
    RangeEnd = 0;
    Headers.Clear();
    MimeType = "text/html";
}

// Splits the code for callers that test only its class: 404 gives class 4 and detail 4.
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

// The result is false in every case, so a reader can return this call directly. FLimitHit tells
// Execute that the stop was a limit and not the socket, and the 500 replaces a code the server may
// already have sent.
bool THTTPSend::LimitHit(const char* What)
{
    FLimitHit = true;
    SetResultCode(500);
    ResultString = QByteArray("Reply exceeds the size limit: ") + What;
    return false;
}

void THTTPSend::Disconnect()
{
    FSock->CloseSocket();
    // Real keys begin with "s|" or "p|", so an empty one matches no peer and the next Execute must
    // connect.
    FConnectedKey.clear();
}

bool THTTPSend::RecvHeadLine(QByteArray& Line, int64_t& HeadBytes, bool& SockError, const char* What)
{
    Line = FSock->RecvLine(ReadTimeout);
    // The two extra bytes stand for the line end, so empty lines use up the limit as well.
    // HeadBytes runs on from the status line through all header lines.
    HeadBytes += Line.size() + 2;
    if (FSock->LastError() != 0) {
        SockError = true;
        // EMSGSIZE, a line too long for the socket, is reported both as a socket error and as a
        // limit hit.
        if (FSock->LastError() == EMSGSIZE)
            LimitHit(What);
        return false;
    }
    if (HeadBytes > MaxHeadSize)
        return LimitHit("head");
    return true;
}

bool THTTPSend::WriteBody(const char* Data, qsizetype Count)
{
    if (Count <= 0)
        return true;
    // Tested before writing, so no byte past the limit reaches the target. With a decoder this
    // counts packed bytes; the decoder gets MaxBodySize separately when it is created.
    if (FBodyBytes + Count > MaxBodySize)
        return LimitHit("body");
    FBodyBytes += Count;
    if (FDecoder)
        FDecoder->Write(Data, int32_t(Count));
    else if (FTarget)
        FTarget->WriteBuffer(Data, int32_t(Count));
    return true;
}

// Receives exactly N bytes, for a whole body or for one chunk, and fails if the socket ends
// earlier. An announced size over the limit is refused before anything is read.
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
        // The last block is cut to the remainder, so nothing belonging to the next chunk line is
        // taken. 600000 bytes are asked for as 262144, 262144 and 75712 if each packet comes in
        // full.
        const qsizetype Want = qsizetype(std::min<int64_t>(N, Block.size()));
        const qsizetype Got = FSock->RecvPacket(Block.data(), Want, ReadTimeout);
        if (Got <= 0)
            return false;
        if (!WriteBody(Block.constData(), Got))
            return false;
        N -= Got;
    }
    return true;
}

bool THTTPSend::ReadChunked()
{
    for (;;) {
        QByteArray Line;
        // The line end that closes a chunk's data arrives here as an empty line; the loop skips it
        // to reach the next size line.
        do {
            Line = FSock->RecvLine(ReadTimeout);
            if (FSock->LastError() != 0)
                return FSock->LastError() == EMSGSIZE ? LimitHit("chunk line") : false;
            // Chunk lines count against the body's limit, so empty ones cannot go on forever.
            FBodyBytes += Line.size() + 2;
            if (FBodyBytes > MaxBodySize)
                return LimitHit("chunk lines");
        } while (Line.isEmpty());
        const qsizetype Sp = Line.indexOf(' ');
        QByteArray SizeText = (Sp < 0 ? Line : Line.left(Sp)).trimmed();
        // A chunk extension is cut off: "1A;x=1" leaves "1A", which is 26 bytes.
        const qsizetype Semi = SizeText.indexOf(';');
        if (Semi >= 0)
            SizeText.truncate(Semi);
        // More than 15 hex digits cannot be a size this client accepts.
        int64_t Size = 0;
        // Fifteen hex digits stay below 2^60, so neither the conversion nor the addition in
        // ReadLength can overflow.
        if (SizeText.size() > 15)
            return LimitHit("chunk size");
        bool Ok = false;
        Size = SizeText.toLongLong(&Ok, 16);
        if (!Ok)
            Size = 0;
        if (Size <= 0)
            return true;
        if (!ReadLength(Size))
            return false;
    }
}

// Used when the reply gives neither a length nor chunks: the end of the connection marks the end
// of the body, so Execute does not reuse the connection afterwards.
bool THTTPSend::ReadUntilClose()
{
    if (OnBodyStart)
        OnBodyStart(this);
    QByteArray Block(BlockSize, Qt::Uninitialized);
    for (;;) {
        const qsizetype Got = FSock->RecvPacket(Block.data(), Block.size(), ReadTimeout);
        if (Got <= 0)
            return true;
        if (!WriteBody(Block.constData(), Got))
            return false;
    }
}

bool THTTPSend::Execute(const QByteArray& Method, const QByteArray& URL, TStream* Response, TStream* Source)
{
    // Failure is assumed from the start, so an exit before the status line is read leaves 500 and
    // not the code of the previous request.
    SetResultCode(500);
    ResultString.clear();
    DownloadSize = 0;
    UploadSize = 0;
    FBodyBytes = 0;
    FLimitHit = false;

    THTTPURLParts U = SplitHTTPURL(URL);
    // A user in the address takes precedence; AuthUser and AuthPass step in together only when it
    // has none.
    if (U.User.isEmpty()) {
        U.User = AuthUser;
        U.Pass = AuthPass;
    }
    if (U.Scheme != "http" && U.Scheme != "https") {
        ResultString = "Unsupported protocol: " + U.Scheme.left(32);
        Clear();
        return false;
    }
    if (!ValidHost(U.Host)) {
        ResultString = "Invalid host";
        Clear();
        return false;
    }
    QByteArray Target = SafeTarget(U.Path + (U.Query.isEmpty() ? QByteArray() : "?" + U.Query));
    const bool Https = U.Scheme == "https";
    const bool Proxied = !ProxyHost.isEmpty();
    // HTTPS through a proxy runs in a tunnel. The proxy then sees only the tunnel request, so its
    // credentials go to Tunnel and are kept out of the header fields, which travel on to the host.
    const bool Tunnelled = Https && Proxied;

    // Request fields, appended after the caller's.
    const int64_t SourceSize = Source ? Source->Size() : 0;
    // An empty source still announces a length of 0, while a content type is added only when there
    // are bytes to send.
    if (Source)
        AddHeaderLine(Headers, "Content-Length: " + QByteArray::number(qlonglong(SourceSize)));
    if (SourceSize > 0 && !MimeType.isEmpty())
        AddHeaderLine(Headers, "Content-Type: " + MimeType);
    {
        const QByteArray File = U.Path.mid(U.Path.lastIndexOf('/') + 1);
        const qsizetype Dot = File.lastIndexOf('.');
        if (Dot >= 0 && File.mid(Dot).toLower() == ".gz" && Headers.GetValue(QStringLiteral("Accept-Encoding")).isEmpty())
            AddHeaderLine(Headers, "Accept-Encoding: compress, gzip");
    }
    if (!UserAgent.isEmpty())
        AddHeaderLine(Headers, "User-Agent: " + UserAgent);
    if (RangeEnd > 0)
        AddHeaderLine(Headers, "Range: bytes=" + QByteArray::number(RangeStart) + "-" + QByteArray::number(RangeEnd));
    if (CookieJar) {
        // The lock is held until the cookie pointers have been used, since they are taken from the
        // shared list.
        TCookieJar::TLock L(*CookieJar);
        QList<TCookie*> Cookies;
        if (L.List().GetCookies(QString::fromLatin1(URL), Cookies))
            for (TCookie* C : Cookies)
                AddHeaderLine(Headers, "Cookie: " + C->CookieText().toLatin1());
    }
    if (!KeepAlive)
        AddHeaderLine(Headers, "Connection: close");
    if (!U.User.isEmpty())
        AddHeaderLine(Headers, "Authorization: Basic " + QByteArray(U.User + ':' + U.Pass).toBase64());
    if (Proxied && !ProxyUser.isEmpty() && !Tunnelled)
        AddHeaderLine(Headers, "Proxy-Authorization: Basic " + QByteArray(ProxyUser + ':' + ProxyPass).toBase64());
    AddHeaderLine(Headers, "Host: " + HostText(U.Host) + (U.Port != "80" ? ":" + U.Port : QByteArray()));

    if (Proxied && !Tunnelled)
        Target = U.Scheme + "://" + HostText(U.Host) + ":" + U.Port + Target;
    if (Target == "/*")
        Target = "*";

    QByteArray Head = Method + " " + Target;
    if (Protocol != "0.9")
        Head += " HTTP/" + Protocol;
    Head += "\r\n";
    // Version 0.9 knows only the request line, so no fields and no closing empty line follow.
    if (Protocol != "0.9") {
        for (int I = 0; I < Headers.Count(); ++I)
            Head += HeaderLine(Headers, I) + "\r\n";
        Head += "\r\n";
    }

    // Connection: reuse the open one only for the same peer and while it shows nothing unasked.
    const QByteArray ConnHost = Proxied ? ProxyHost : U.Host;
    const QByteArray ConnPort = Proxied ? ProxyPort : U.Port;
    // The key names the peer at the far end of the socket. Direct HTTP gives "p|site|80|", a
    // tunnel "s|proxy|8080|site|443". Plain requests through one proxy share a key whatever their
    // host, so they can share the connection.
    const QByteArray Key = (Https ? "s|" : "p|") + ConnHost + "|" + ConnPort + "|" + (Tunnelled ? U.Host + "|" + U.Port : QByteArray());
    FSock->CAFile = CAFile;
    // Bytes already waiting on an idle connection would be read as the start of the next reply, so
    // such a connection is replaced.
    if (Key != FConnectedKey || !FSock->Connected() || FSock->CanReadNow()) {
        // Must be taken before Disconnect, which empties FConnectedKey and would make every peer
        // look new.
        const bool NewPeer = Key != FConnectedKey;
        Disconnect();
        bool Ok = FSock->Connect(ConnHost, ConnPort, ReadTimeout);
        // The tunnel comes before TLS: the proxy is addressed in plain text, and the handshake
        // then runs through it with the real host, not with the proxy.
        if (Ok && Tunnelled)
            Ok = FSock->Tunnel(U.Host, U.Port, ProxyUser, ProxyPass, ReadTimeout);
        if (Ok && Https)
            Ok = FSock->StartTLS(U.Host, ReadTimeout);
        if (!Ok) {
            if (NewPeer)
                ResultString = FSock->LastErrorDesc().trimmed().left(255).toLocal8Bit();
            FSock->CloseSocket();
            Clear();
            return false;
        }
        FConnectedKey = Key;
    }

    if (!FSock->SendBuffer(Head.constData(), Head.size(), ReadTimeout)) {
        Disconnect();
        Clear();
        return false;
    }
    if (SourceSize > 0) {
        UploadSize = SourceSize;
        // Content-Length was taken from the full size, so the source is sent from its beginning
        // wherever its position stood.
        Source->SetPosition(0);
        QByteArray Block(BlockSize, Qt::Uninitialized);
        bool Ok = true;
        for (;;) {
            const int32_t N = Source->Read(Block.data(), int32_t(Block.size()));
            if (N <= 0)
                break;
            if (!FSock->SendBuffer(Block.constData(), N, ReadTimeout)) {
                Ok = false;
                break;
            }
        }
        if (!Ok) {
            Disconnect();
            Clear();
            return false;
        }
    }
    // The request is out, so its fields make room for the reply's, and MimeType falls back to
    // "text/html" for a reply without a Content-Type.
    Clear();
    int64_t ContentLength = -1;
    enum { ByLength, Chunked, UntilClose } Mode = UntilClose;

    // Reply.
    int64_t HeadBytes = 0;
    bool SockError = false;
    QByteArray Line;
    // Empty lines before the status line are skipped; the head limit keeps this from running on
    // forever.
    while (RecvHeadLine(Line, HeadBytes, SockError, "status line") && Line.isEmpty()) {
    }
    FTarget = Response;
    std::unique_ptr<TGzipDecompressStream> Decoder;
    bool CloseAfter = Protocol != "1.1";
    bool Result = false;
    if (FLimitHit) {
        Disconnect();
        return false;
    }
    // A reply without a status line is treated as bare body: the line already read is put back
    // into the response with its line end, and code 0 skips the header loop.
    if (!StartsWithNoCase(Line, "HTTP/")) {
        if (Response) {
            Response->WriteBuffer(Line.constData(), int32_t(Line.size()));
            Response->WriteBuffer("\r\n", 2);
        }
        SetResultCode(0);
    } else {
        const qsizetype Sp1 = Line.indexOf(' ');
        const qsizetype Sp2 = Sp1 < 0 ? -1 : Line.indexOf(' ', Sp1 + 1);
        // In "HTTP/1.1 404 Not Found" the blanks are at 8 and 12, so three characters from index 9
        // are the code and the rest from 13 is ResultString.
        const QByteArray CodeText = Sp1 < 0 ? QByteArray() : Line.mid(Sp1 + 1, Sp2 < 0 ? -1 : Sp2 - Sp1 - 1);
        bool Ok = false;
        const int Code = CodeText.toInt(&Ok, 10);
        SetResultCode(Ok && Code >= 0 ? Code : 0);
        ResultString = Sp2 < 0 ? QByteArray() : Line.mid(Sp2 + 1);
    }

    try {
        if (ResultCode > 0) {
            while (RecvHeadLine(Line, HeadBytes, SockError, "header line") && !Line.isEmpty()) {
                AddHeaderLine(Headers, Line);
                if (StartsWithNoCase(Line, "Content-Length:")) {
                    ContentLength = ParseDecimal(LineValue(Line), -1);
                    if (ContentLength >= 0)
                        Mode = ByLength;
                } else if (StartsWithNoCase(Line, "Content-Type:")) {
                    MimeType = LineValue(Line);
                } else if (StartsWithNoCase(Line, "Transfer-Encoding:")) {
                    if (StartsWithNoCase(LineValue(Line), "chunked"))
                        Mode = Chunked;
                } else if (StartsWithNoCase(Line, "Connection:")) {
                    CloseAfter = true;
                } else if (StartsWithNoCase(Line, "Content-Encoding:")) {
                    const QByteArray V = LineValue(Line).trimmed().toLower();
                    if ((V == "gzip" || V == "x-gzip") && Response && !Decoder) {
                        // From here on WriteBody feeds the decoder, which writes the unpacked
                        // bytes to Response. Without a Response there is nowhere to unpack to.
                        Decoder = std::make_unique<TGzipDecompressStream>(Response, MaxBodySize);
                        FDecoder = Decoder.get();
                    }
                }
            }
        }
        if (FLimitHit) {
            // Replies to HEAD and those with 204 or 304 carry no body; waiting for one would block
            // until the timeout.
            Result = false;
        } else if (Method.toUpper() != "HEAD" && ResultCode != 204 && ResultCode != 304) {
            if (SockError) {
                Result = false;
            } else if (Mode == ByLength) {
                Result = ReadLength(ContentLength);
            } else if (Mode == Chunked) {
                Result = ReadChunked();
            } else {
                Result = ReadUntilClose();
                CloseAfter = true;
            }
            if (OnBodyEnd)
                OnBodyEnd(this);
            // Rewound so the caller can read the body from its start.
            if (Response)
                Response->SetPosition(0);
        } else {
            Result = !SockError;
        }
    } catch (...) {
        // A decoding error leaves no usable reply: callers that judge by the code see a failure.
        SetResultCode(500);
        try {
            // Rethrown inside its own handler only to learn the type and take the message; the
            // outer throw below then passes the original exception on.
            throw;
        } catch (const Exception& E) {
            ResultString = E.Message().toLocal8Bit().left(255);
        } catch (...) {
        }
        FDecoder = nullptr;
        Decoder.reset();
        FTarget = nullptr;
        Disconnect();
        throw;
    }
    // FDecoder and FTarget only borrow objects of this call, so both are cleared before Execute
    // returns.
    FDecoder = nullptr;
    Decoder.reset();
    FTarget = nullptr;
    if (FLimitHit)
        Result = false;
    // After a failure, unread parts of this reply may still be on the way and would be taken for
    // the next one, so the connection is not kept.
    if (CloseAfter || !Result || SockError) {
        Disconnect();
    }
    if (CookieJar && ResultCode > 0) {
        TCookieJar::TLock L(*CookieJar);
        StoreSetCookies(QString::fromLatin1(HostText(U.Host)), QString::fromLatin1(U.Path), Headers, L.List());
    }
    return Result;
}
