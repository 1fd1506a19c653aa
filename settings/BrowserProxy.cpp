/*
 * Keeps a list of named proxy entries, stores it as an ini section and turns the chosen entry into
 * the proxy of the whole process. Apply flattens a record into a TProxySettings and passes it to
 * SetProcessProxy, by default ApplyProcessProxy, which installs a TBrowserProxyFactory whose
 * queryProxy then answers Qt's requests. Loading and assigning fill the list and Current but apply
 * nothing, so Apply or SelectByTitle has to follow. The loader and the factory both read server
 * texts with SplitProxyServer.
 */
#include "settings/BrowserProxy.h"

#include "Common/IniTrees.h"
#include "RUV/RuvStrings.h"

#include <QHostAddress>
#include <QRegularExpression>

namespace {

constexpr int MaxProxyEntries = 1000;
constexpr int MaxPort = 65535;

// Same order as the fields in ServerField, because loader and saver use one index for both. The
// spelling is part of the stored keys, so a changed name no longer finds values saved before.
const char16_t* const ServerNames[5] = {u"HTTP", u"Secue", u"FTP", u"Gopher", u"Socks"};

QString* ServerField(TBrowserProxyRec& Rec, int I)
{
    QString* Fields[5] = {&Rec.HTTP, &Rec.Secue, &Rec.FTP, &Rec.Gopher, &Rec.Socks};
    return Fields[I];
}

QString Prefix(int I)
{
    return QStringLiteral("Proxy%1_").arg(I);
}

// The bypass texts of the memo kept in one value: lines joined by ";".
QString JoinBypass(const QString& Lines)
{
    QStringList Items;
    for (const QString& L : Lines.split(QRegularExpression(QStringLiteral("[;\r\n]"))))
        if (!L.trimmed().isEmpty())
            Items << L.trimmed();
    return Items.join(u';');
}

QString SplitBypass(const QString& Value)
{
    QStringList Items;
    for (const QString& L : Value.split(QRegularExpression(QStringLiteral("[;\r\n]"))))
        if (!L.trimmed().isEmpty())
            Items << L.trimmed();
    return Items.join(QStringLiteral("\r\n"));
}

// Gives -1 when no key matches, so that the caller's + 1 yields zero records.
int HighestEntry(TIniTree* Tree, TIniNode* Section)
{
    // Nine digits at most keep the number inside an int.
    static const QRegularExpression Re(QStringLiteral("^Proxy(\\d{1,9})_"), QRegularExpression::CaseInsensitiveOption);
    int Highest = -1;
    for (int I = 0; I < Section->ChildCount(); ++I) {
        const auto M = Re.match(Tree->GetIniChild(Section, I)->Name);
        if (M.hasMatch())
            Highest = std::max(Highest, M.captured(1).toInt());
    }
    return Highest;
}

// An entry without a host or a valid port gives NoProxy, which the factory treats as not set; the
// loader's default ":80" is one.
QNetworkProxy MakeProxy(QNetworkProxy::ProxyType Type, const QString& Server)
{
    QString Host, User, Password;
    int Port = 0;
    if (!SplitProxyServer(Server, Host, Port, &User, &Password) || Host.isEmpty())
        return QNetworkProxy(QNetworkProxy::NoProxy);
    if (Host.startsWith(u'[') && Host.endsWith(u']'))
        Host = Host.mid(1, Host.size() - 2);
    return QNetworkProxy(Type, Host, quint16(Port), User, Password);
}

}  // namespace

std::unique_ptr<TBrowserProxyRec> NewProxyRecord()
{
    return std::make_unique<TBrowserProxyRec>();
}

// Host is written even when the result is false, while Port is then left as it was. The loader
// relies on this to complete a bare host.
bool SplitProxyServer(const QString& Entry, QString& Host, int& Port, QString* User, QString* Password)
{
    // "user:password@" in front of the host is the proxy's login, not part of the address.
    const qsizetype At = Entry.lastIndexOf(u'@');
    // The last "@" ends the login, so a password may contain one: "u:a@b@host:80" has the login
    // "u:a@b".
    const QString Login = At < 0 ? QString() : Entry.left(At).trimmed();
    const QString Server = At < 0 ? Entry : Entry.mid(At + 1);
    if (User || Password) {
        // The first colon ends the user name; further ones belong to the password.
        const qsizetype Split = Login.indexOf(u':');
        if (User)
            *User = Split < 0 ? Login : Login.left(Split);
        if (Password)
            *Password = Split < 0 ? QString() : Login.mid(Split + 1);
    }
    // Colons inside brackets belong to the address, so the search starts at the "]": in
    // "[::1]:8080" it finds the one at index 5.
    qsizetype Colon;
    if (Server.startsWith(u'[') && Server.contains(u']'))
        Colon = Server.indexOf(u':', Server.indexOf(u']'));
    else
        Colon = Server.indexOf(u':');
    if (Colon < 0) {
        Host = Server.trimmed();
        return false;
    }
    Host = Server.left(Colon).trimmed();
    int32_t N = 0;
    const QString PortText = Server.mid(Colon + 1).trimmed();
    if (PortText.isEmpty() || !WideTryStrToInt(PortText, N) || N < 0 || N > MaxPort)
        return false;
    Port = N;
    return true;
}

namespace {
const QString SLoginMask = QStringLiteral("****");
}

QString ProxyDisplayText(const QString& Proxy)
{
    const qsizetype At = Proxy.lastIndexOf(u'@');
    return At < 0 ? Proxy : SLoginMask + Proxy.mid(At);
}

// Only the mask is cut from Shown, and its "@" stays: with "u:p@old:80" stored, "****@new:81"
// gives "u:p@new:81".
QString ProxyTextOfDisplay(const QString& Shown, const QString& Stored)
{
    const qsizetype At = Stored.lastIndexOf(u'@');
    if (At < 0 || !Shown.startsWith(SLoginMask + u'@'))
        return Shown;
    return Stored.left(At) + Shown.mid(SLoginMask.size());
}

// ---- applying

std::function<void(const TProxySettings&)> SetProcessProxy = ApplyProcessProxy;

// Reads the text ProxyText builds. With no "=" in it, one HTTP proxy serves http, https and ftp,
// and FSocks stays unset.
TBrowserProxyFactory::TBrowserProxyFactory(const TProxySettings& Settings) : FSettings(Settings)
{
    const QString& T = Settings.Text;
    if (!T.contains(u'=')) {
        FHTTP = FHTTPS = FFTP = MakeProxy(QNetworkProxy::HttpProxy, T.trimmed());
        return;
    }
    for (const QString& Part : T.split(u';')) {
        QString Name, Value;
        if (!SplitNameValue(Part, Name, Value))
            continue;
        if (Name.compare(u"http", Qt::CaseInsensitive) == 0)
            FHTTP = MakeProxy(QNetworkProxy::HttpProxy, Value);
        else if (Name.compare(u"https", Qt::CaseInsensitive) == 0)
            FHTTPS = MakeProxy(QNetworkProxy::HttpProxy, Value);
        else if (Name.compare(u"ftp", Qt::CaseInsensitive) == 0)
            FFTP = MakeProxy(QNetworkProxy::HttpProxy, Value);
        else if (Name.compare(u"socks", Qt::CaseInsensitive) == 0)
            FSocks = MakeProxy(QNetworkProxy::Socks5Proxy, Value);
    }
}

bool TBrowserProxyFactory::Bypassed(const QString& Host) const
{
    if (Host.isEmpty())
        return false;
    if (FSettings.BypassLocal) {
        QHostAddress Addr;
        // A plain name without a dot counts as local. The colon test keeps out IPv6 addresses,
        // which may have no dot either; they go on to the loopback test.
        if (!Host.contains(u'.') && !Host.contains(u':'))
            return true;
        if (Host.compare(u"localhost", Qt::CaseInsensitive) == 0 || (Addr.setAddress(Host) && Addr.isLoopback()))
            return true;
    }
    for (const QString& Pattern : FSettings.BypassList) {
        const QRegularExpression Re(QRegularExpression::wildcardToRegularExpression(Pattern, QRegularExpression::UnanchoredWildcardConversion),
                                    QRegularExpression::CaseInsensitiveOption);
        const auto M = Re.match(Host);
        if (M.hasMatch() && M.capturedStart() == 0 && M.capturedLength() == Host.size())
            return true;
    }
    return false;
}

QList<QNetworkProxy> TBrowserProxyFactory::queryProxy(const QNetworkProxyQuery& Query)
{
    const QNetworkProxy None(QNetworkProxy::NoProxy);
    const QString Scheme = Query.url().scheme().toLower();
    // A query without URL is the application-wide proxy of the pages.
    if (Scheme.isEmpty())
        return {FHTTP.type() != QNetworkProxy::NoProxy ? FHTTP : FSocks.type() != QNetworkProxy::NoProxy ? FSocks : None};
    if (Bypassed(Query.peerHostName()))
        return {None};
    QNetworkProxy P = None;
    if (Scheme == u"http")
        P = FHTTP;
    else if (Scheme == u"https")
        P = FHTTPS;
    else if (Scheme == u"ftp")
        P = FFTP;
    // SOCKS steps in for a scheme whose own proxy is unset and for schemes not named above; if it
    // is unset too, the connection is direct.
    if (P.type() == QNetworkProxy::NoProxy)
        P = FSocks;
    return {P};
}

void ApplyProcessProxy(const TProxySettings& Settings)
{
    // Setting a plain application proxy also removes a factory installed earlier, so its rules end
    // here.
    if (Settings.Text.trimmed().isEmpty())
        QNetworkProxy::setApplicationProxy(QNetworkProxy(QNetworkProxy::NoProxy));
    else
        // Takes ownership of the factory; it replaces the earlier one.
        QNetworkProxyFactory::setApplicationProxyFactory(new TBrowserProxyFactory(Settings));
    Q_EMIT ProcessProxyChanges().Changed();
}

TProcessProxyChanges& ProcessProxyChanges()
{
    static TProcessProxyChanges Changes;
    return Changes;
}

// ---- the list

QString TBrowserProxyList::ProxyText(const TBrowserProxyRec& Rec)
{
    // The bare server text, without "=", is what tells the factory to use it for http, https and
    // ftp alike.
    if (Rec.SameSettings)
        return Rec.HTTP;
    QString S;
    auto Part = [&](const char16_t* Word, const QString& Server) {
        if (!Server.isEmpty())
            S += QString::fromUtf16(Word) + u'=' + Server + u"; ";
    };
    Part(u"http", Rec.HTTP);
    // An empty Secue borrows the HTTP server: HTTP "a:80" alone gives "http=a:80; https=a:80; ".
    Part(u"https", Rec.Secue.isEmpty() ? Rec.HTTP : Rec.Secue);
    Part(u"ftp", Rec.FTP);
    Part(u"gopher", Rec.Gopher);
    Part(u"socks", Rec.Socks);
    return S;
}

void TBrowserProxyList::Apply(int Index)
{
    TProxySettings Settings;
    if (Index < 0 || Index >= Count()) {
        Current.clear();
    } else {
        const TBrowserProxyRec* Rec = GetItem(Index);
        Current = Rec->Title;
        Settings.Text = ProxyText(*Rec);
        Settings.BypassLocal = Rec->DisableLocal;
        // Without SkipEmptyParts an empty DisableURL would give a list holding one empty pattern.
        Settings.BypassList = JoinBypass(Rec->DisableURL).split(u';', Qt::SkipEmptyParts);
    }
    if (SetProcessProxy)
        SetProcessProxy(Settings);
}

void TBrowserProxyList::SelectByTitle(const QString& Title)
{
    if (Title.isEmpty()) {
        Apply(-1);
        return;
    }
    for (int I = 0; I < Count(); ++I)
        if (GetItem(I)->Title == Title) {
            Apply(I);
            return;
        }
}

void TBrowserProxyList::Assign(const TBrowserProxyList& Source)
{
    // Clear would empty the source before it is copied.
    if (&Source == this)
        return;
    Clear();
    for (const TBrowserProxyRec* Rec : Source)
        Add(std::make_unique<TBrowserProxyRec>(*Rec));
    Current = Source.Current;
}

void TBrowserProxyList::LoadFromStream(TStream* Stream)
{
    Clear();
    Current.clear();
    auto Tree = TCustomTree::New<TIniTree>();
    Tree->MergeOnLoad = false;
    Tree->LoadFromStream(Stream);
    TIniNode* Section = nullptr;
    if (!Tree->FindSection(QStringLiteral("Proxy"), Section))
        return;
    Tree->SetCurrent(Section);
    Current = Tree->ReadString(QStringLiteral("Current"), QString());
    // The smallest limit wins: Count 50 with Proxy2_ as the highest key gives 3 records. A gap in
    // the numbering still makes a record, filled with the defaults below.
    const int N = std::min({Tree->ReadInteger(QStringLiteral("Count"), 0), HighestEntry(Tree.get(), Section) + 1,
                            MaxProxyEntries});
    for (int I = 0; I < N; ++I) {
        auto Rec = NewProxyRecord();
        const QString P = Prefix(I);
        Rec->Title = Tree->ReadString(P + u"Title", QString());
        for (int F = 0; F < 5; ++F) {
            QString& Field = *ServerField(*Rec, F);
            // The default has an empty host but a valid port, so it passes SplitProxyServer and
            // the old port key is not asked for.
            Field = Tree->ReadString(P + QString::fromUtf16(ServerNames[F]), QStringLiteral(":80"));
            QString Host;
            int Port = 0;
            if (!SplitProxyServer(Field, Host, Port)) {
                // The old key has no ProxyN_ prefix, so one port, such as HTTPPort, serves every
                // entry that lacks its own.
                int OldPort = Tree->ReadInteger(QString::fromUtf16(ServerNames[F]) + u"Port", 80);
                if (OldPort < 0 || OldPort > MaxPort)
                    OldPort = 80;
                // A login in front stays with the entry.
                const qsizetype At = Field.lastIndexOf(u'@');
                // Puts login, host and port together again: "u:p@host" with old port 8080 becomes
                // "u:p@host:8080".
                Field = (At < 0 ? QString() : Field.left(At + 1)) + Host + u':' + QString::number(OldPort);
            }
        }
        // A missing key reads as true for both switches, although a new record starts with
        // DisableLocal off.
        Rec->SameSettings = Tree->ReadBool(P + u"SameSettings", true);
        Rec->DisableLocal = Tree->ReadBool(P + u"DisableLocal", true);
        Rec->DisableURL = SplitBypass(Tree->ReadString(P + u"DisableURL", QString()));
        Add(std::move(Rec));
    }
}

void TBrowserProxyList::SaveToStream(TStream* Stream)
{
    auto Tree = TCustomTree::New<TIniTree>();
    TIniNode* Section = Tree->OpenSection(QStringLiteral("Proxy"));
    // Unsorted, so the keys are written in the order they are appended.
    Section->ChildList()->SetCompare({});
    auto Append = [&](const QString& Key, const QString& Value) { Tree->AddNode(Section, Key)->Value = Value; };
    auto Bool = [](bool B) { return B ? QStringLiteral("True") : QStringLiteral("False"); };
    Append(QStringLiteral("Count"), QString::number(Count()));
    Append(QStringLiteral("Current"), Current);
    for (int I = 0; I < Count(); ++I) {
        TBrowserProxyRec& Rec = *GetItem(I);
        const QString P = Prefix(I);
        Append(P + u"Title", Rec.Title);
        // The five servers are written even when SameSettings makes only HTTP count, so the others
        // survive a save and load.
        for (int F = 0; F < 5; ++F)
            Append(P + QString::fromUtf16(ServerNames[F]), *ServerField(Rec, F));
        Append(P + u"SameSettings", Bool(Rec.SameSettings));
        Append(P + u"DisableLocal", Bool(Rec.DisableLocal));
        Append(P + u"DisableURL", JoinBypass(Rec.DisableURL));
    }
    Tree->SaveToStream(Stream);
}
