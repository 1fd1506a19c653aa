#include "bookmarks/editor/TitleFetch.h"

#include "RUV/RuvStrings.h"
#include "RUV/RuvThreadQueue.h"
#include "RUV/jconvert.h"
#include "bookmarks/BookmarkTrees.h"
#include "net/HTTPThreads.h"
#include "platform/Classes.h"
#include "platform/CodePage.h"

#include <cerrno>

namespace {

// Text in a charset by name through iconv; false when iconv has no such converter.
bool DecodeByIconv(const QByteArray& Bytes, const QByteArray& Charset, QString& Text)
{
    iconv_t Cd;
    try {
        Cd = OpenCodeConverter("UTF-16LE", Charset.constData());
    } catch (const ECodePage&) {
        return false;
    }
    QByteArray In = Bytes;
    QByteArray Out(In.size() * 4 + 16, '\0');
    char* InP = In.data();
    size_t InLeft = size_t(In.size());
    char* OutP = Out.data();
    size_t OutLeft = size_t(Out.size());
    while (InLeft > 0) {
        if (iconv(Cd, &InP, &InLeft, &OutP, &OutLeft) != size_t(-1))
            break;
        if (errno != EILSEQ || OutLeft < 2)
            break;  // a cut character at the end, or no room: keep what was decoded
        // A byte that is no character of the charset becomes U+FFFD.
        ++InP;
        --InLeft;
        *OutP++ = char(0xFD);
        *OutP++ = char(0xFF);
        OutLeft -= 2;
    }
    iconv_close(Cd);
    const qsizetype Written = Out.size() - qsizetype(OutLeft);
    Text = QString::fromUtf16(reinterpret_cast<const char16_t*>(Out.constData()), Written / 2);
    return true;
}

QString DecodeTitle(const QByteArray& Raw, const QByteArray& Lower, int Detected)
{
    const qsizetype Pos = Lower.indexOf("charset=");
    if (Pos < 0) {
        if (Detected == jeJIS || Detected == jeOldJIS)
            return AnsiToWide(JISToSJIS(Raw));
        if (Detected == jeEUC)
            return AnsiToWide(EUCToSJIS(Raw));
        return AnsiToWide(Raw);
    }
    const QByteArray Charset = DeclaredCharset(Lower, Pos);
    if (Charset.contains("iso-2022-jp"))
        return AnsiToWide(JISToSJIS(Raw));
    if (Charset.contains("euc-jp"))
        return AnsiToWide(EUCToSJIS(Raw));
    if (Charset == "utf-8" || Charset == "utf8")
        return QString::fromUtf8(Raw);
    QString Text;
    if (!Charset.isEmpty() && DecodeByIconv(Raw, Charset, Text))
        return Text;
    return AnsiToWide(Raw);
}

// What became of a request that brought no page: the server's status only when a server sent
// one; a refused or failed connection, no reply, or the client's own reason otherwise.
QString TitleFailureReason(const THTTPSend& HTTP, const QString& ClientError)
{
    if (HTTP.StatusReceived && ClientError.isEmpty())
        return QStringLiteral("%1 - [%2]").arg(HTTP.ResultCode).arg(QString::fromLatin1(HTTP.ResultString));
    if (HTTP.ConnectError == ECONNREFUSED)
        return QStringLiteral("接続が拒否されました");
    if (HTTP.ConnectError != 0)
        return QStringLiteral("接続できませんでした (%1)").arg(ClientError);
    // Connected, but no status line came: nothing at all, or something that is no HTTP reply.
    if (!HTTP.StatusReceived && HTTP.ResultCode == 0)
        return ClientError.isEmpty() ? QStringLiteral("HTTP の応答ではありません") : QStringLiteral("応答がありません");
    return ClientError;
}

}  // namespace

// A title request. Asked to stop (its bookmark freed, or asked for again) while it still waits
// in the queue, it tells the fetcher, which drops it unsent.
class TTitleRequest final : public THTTPThread {
public:
    using THTTPThread::THTTPThread;
    std::function<void(TTitleRequest* Request)> OnDroppedWaiting;

protected:
    void TerminateRequested() override
    {
        THTTPThread::TerminateRequested();
        if (Suspended() && QThread::currentThread() == thread() && OnDroppedWaiting)
            OnDroppedWaiting(this);
    }
};

QByteArray DeclaredCharset(const QByteArray& Lower, qsizetype Pos)
{
    qsizetype I = Pos + qsizetype(sizeof("charset=") - 1);
    while (I < Lower.size() && (Lower.at(I) == '"' || Lower.at(I) == '\'' || Lower.at(I) == ' '))
        ++I;
    QByteArray Name;
    // Charset names are short and of letters, digits and a few marks; anything else ends one.
    while (I < Lower.size() && Name.size() < 40) {
        const char C = Lower.at(I++);
        if (!((C >= 'a' && C <= 'z') || (C >= '0' && C <= '9') || C == '-' || C == '_' || C == '.' || C == ':'))
            break;
        Name += C;
    }
    return Name;
}

std::optional<QString> ExtractPageTitle(const QByteArray& Body)
{
    QByteArray B = Body.left(TBookmarkTitleFetcher::TitleBytes);
    // A double-byte character cut at the end loses its lead byte.
    for (qsizetype I = 0; I < B.size(); ++I) {
        if (IsCP932LeadByte(uint8_t(B.at(I)))) {
            if (I + 1 == B.size()) {
                B.chop(1);
                break;
            }
            ++I;
        }
    }
    const int Detected = DetectJapaneseEncoding(B);
    if (!B.contains('<') || Detected == jeBinary)
        return std::nullopt;
    const QByteArray Lower = B.toLower();
    QString Title;
    // The tag ends at its first '>' ("<title lang=ja>"); the title's own text may hold more of
    // them ("News > World").
    const qsizetype Open = Lower.indexOf("<title");
    const qsizetype Text = Open < 0 ? -1 : Lower.indexOf('>', Open + 6) + 1;
    const qsizetype End = Text <= 0 ? -1 : Lower.indexOf("</title>", Text);
    if (End > Text)
        Title = DecodeTitle(B.mid(Text, End - Text), Lower, Detected);
    if (Title.isEmpty())
        return QStringLiteral("[no title]");
    return TrimBlanks(Title);
}

// ---------------------------------------------------------------------------------------------

TBookmarkTitleFetcher::TBookmarkTitleFetcher(QObject* Parent) : QObject(Parent), FQueue(std::make_unique<TSemaphoreQueue>())
{
    FQueue->SetMaxCount(MaxRunning);
}

TBookmarkTitleFetcher::~TBookmarkTitleFetcher()
{
    // Detach every request from its bookmark and free it: a running one is aborted and waited
    // for by its own destructor, a waiting one never starts.
    const auto Requests = FRequests;
    FRequests.clear();
    for (const auto& [Thread, Item] : Requests) {
        Thread->disconnect(this);
        static_cast<TTitleRequest*>(Thread)->OnDroppedWaiting = nullptr;
        if (Thread->OnTerminate && Item)
            Item->SetTitleThread(nullptr);
        Thread->OnTerminate = nullptr;
        FQueue->Pop(Thread);
    }
    for (const auto& Entry : Requests)
        delete Entry.first;
}

void TBookmarkTitleFetcher::Fetch(const std::vector<TBookmarkItemNode*>& Items)
{
    for (TBookmarkItemNode* Item : Items) {
        if (!Item)
            continue;
        auto* Thread = new TTitleRequest(THTTPThread::hmGet, Item->Href);
        Thread->Output = std::make_unique<TMemoryStream>();
        Thread->HTTP->RangeStart = 0;
        Thread->HTTP->RangeEnd = TitleBytes;
        Thread->OnTerminate = [this](TThread* T) { RequestEnded(static_cast<THTTPThread*>(T)); };
        connect(Thread, &QObject::destroyed, this, [this, Thread] { RequestGone(Thread); });
        Thread->OnDroppedWaiting = [this](TTitleRequest* Request) { DropWaiting(Request); };
        // The bookmark's earlier request no longer reports, and leaves the queue; one that never
        // started is dropped unsent (a running one ends aborted and frees itself).
        auto* Old = qobject_cast<THTTPThread*>(Item->TitleThread());
        Item->SetTitleThread(Thread);
        if (Old && FRequests.count(Old))
            FQueue->Pop(Old);
        FRequests[Thread] = Item;
        FQueue->Push(Thread);
    }
}

void TBookmarkTitleFetcher::RequestEnded(THTTPThread* Thread)
{
    const auto It = FRequests.find(Thread);
    TBookmarkItemNode* Item = It != FRequests.end() ? It->second : nullptr;
    if (Item && Item->TitleThread() == Thread)
        Item->SetTitleThread(nullptr);
    Thread->OnTerminate = nullptr;
    FQueue->Pop(Thread);
    if (!Item)
        return;
    THTTPSend& HTTP = *Thread->HTTP;
    const QString ClientError = !Thread->ErrorMessage.isEmpty() ? Thread->ErrorMessage : HTTP.ErrorMessage;
    if (HTTP.ResultClass != 2 || !ClientError.isEmpty()) {
        if (OnFailure)
            OnFailure(Item, TitleFailureReason(HTTP, ClientError));
        return;
    }
    auto* Body = static_cast<TMemoryStream*>(Thread->Output.get());
    if (!Body || Body->Size() == 0)
        return;
    const std::optional<QString> Title = ExtractPageTitle(Body->Bytes());
    if (Title && OnTitle)
        OnTitle(Item, *Title);
}

void TBookmarkTitleFetcher::DropWaiting(THTTPThread* Thread)
{
    // Its bookmark is going (or asked again): it leaves the queue before it can start and goes
    // once the caller is done with it.
    if (!FRequests.erase(Thread))
        return;
    Thread->OnTerminate = nullptr;
    FQueue->Pop(Thread);
    Thread->deleteLater();
}

void TBookmarkTitleFetcher::RequestGone(THTTPThread* Thread)
{
    const bool Outstanding = FRequests.erase(Thread) > 0;
    FQueue->Pop(Thread);
    // A dropped request was no longer outstanding (others always are while one waits); the
    // last one that was tells.
    if (Outstanding && FRequests.empty() && OnIdle)
        OnIdle();
}
