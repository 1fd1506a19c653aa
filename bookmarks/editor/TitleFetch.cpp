#include "bookmarks/editor/TitleFetch.h"

#include "RUV/RuvStrings.h"
#include "RUV/RuvThreadQueue.h"
#include "RUV/jconvert.h"
#include "bookmarks/BookmarkTrees.h"
#include "net/HTTPThreads.h"
#include "platform/Classes.h"
#include "platform/CodePage.h"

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

}  // namespace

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
    const qsizetype Open = Lower.indexOf("<title");
    const qsizetype End = Lower.indexOf("</title>");
    if (Open >= 0 && End >= 0 && Open + 7 < End) {
        QByteArray Raw = B.mid(Open + 7, End - Open - 7);
        QByteArray RawLower = Lower.mid(Open + 7, End - Open - 7);
        // "<title lang=ja>": the text starts after the tag's end.
        if (const qsizetype Gt = RawLower.indexOf('>'); Gt >= 0)
            Raw = Raw.mid(Gt + 1);
        Title = DecodeTitle(Raw, Lower, Detected);
    }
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
        auto* Thread = new THTTPThread(THTTPThread::hmGet, Item->Href);
        Thread->Output = std::make_unique<TMemoryStream>();
        Thread->HTTP->RangeStart = 0;
        Thread->HTTP->RangeEnd = TitleBytes;
        Thread->OnTerminate = [this](TThread* T) { RequestEnded(static_cast<THTTPThread*>(T)); };
        connect(Thread, &QObject::destroyed, this, [this, Thread] { RequestGone(Thread); });
        // The bookmark's earlier request no longer reports, and leaves the queue; one that never
        // started is freed at once (a running one ends aborted and frees itself).
        auto* Old = qobject_cast<THTTPThread*>(Item->TitleThread());
        Item->SetTitleThread(Thread);
        if (Old && FRequests.count(Old)) {
            FQueue->Pop(Old);
            if (Old->Suspended()) {
                Old->disconnect(this);
                FRequests.erase(Old);
                delete Old;
            }
        }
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
    if (HTTP.ResultClass != 2) {
        // A reply gives its status line; no reply (refused, timed out, cut short) the client's reason.
        QString Reason = QStringLiteral("%1 - [%2]").arg(HTTP.ResultCode).arg(QString::fromLatin1(HTTP.ResultString));
        if (HTTP.ResultCode == 0 || HTTP.ResultString.isEmpty())
            Reason = HTTP.ErrorMessage.isEmpty() ? QStringLiteral("応答がありません") : HTTP.ErrorMessage;
        if (OnFailure)
            OnFailure(Item, Reason);
        return;
    }
    auto* Body = static_cast<TMemoryStream*>(Thread->Output.get());
    if (!Body || Body->Size() == 0)
        return;
    const std::optional<QString> Title = ExtractPageTitle(Body->Bytes());
    if (Title && OnTitle)
        OnTitle(Item, *Title);
}

void TBookmarkTitleFetcher::RequestGone(THTTPThread* Thread)
{
    FRequests.erase(Thread);
    FQueue->Pop(Thread);
    if (FRequests.empty() && OnIdle)
        OnIdle();
}
