#include "RUV/RuvHTTP.h"

#include "RUV/RuvStrings.h"

#include <QHash>
#include <QRegularExpression>
#include <QScopedValueRollback>

namespace {

// Blanks and control characters at both ends go.
QString TrimCtl(QStringView S)
{
    return TrimBlanks(S.toString());
}

// A port is 1-5 ASCII digits with a value of at most 65535; anything else is left to the host.
bool IsPortText(const QString& S)
{
    if (S.isEmpty() || S.size() > 5)
        return false;
    int V = 0;
    for (QChar C : S) {
        if (C < u'0' || C > u'9')
            return false;
        V = V * 10 + (C.unicode() - u'0');
    }
    return V <= 65535;
}

// A leading scheme: a letter, then letters, digits, "+", "-" or ".", then ":".
bool HasLeadingScheme(const QString& S)
{
    if (S.isEmpty() || !((S[0] >= u'a' && S[0] <= u'z') || (S[0] >= u'A' && S[0] <= u'Z')))
        return false;
    for (qsizetype I = 1; I < S.size(); ++I) {
        const QChar C = S[I];
        if (C == u':')
            return true;
        const bool Ok = (C >= u'a' && C <= u'z') || (C >= u'A' && C <= u'Z') || (C >= u'0' && C <= u'9')
                        || C == u'+' || C == u'-' || C == u'.';
        if (!Ok)
            return false;
    }
    return false;
}

const QString& MailPatternText()
{
    static const QString P = QStringLiteral("[_a-zA-Z\\d\\-\\.]+@[_a-zA-Z\\d\\-]+(\\.[_a-zA-Z\\d\\-]+)+");
    return P;
}

// One piece of the path text between slashes: its trimmed text and where the raw piece ends.
struct TPathPiece {
    QString Text;
    qsizetype End;
};

// Cuts S at "/"; runs of "/" give no pieces, a piece of blanks gives an empty one.
std::vector<TPathPiece> CutAtSlashes(const QString& S)
{
    std::vector<TPathPiece> Pieces;
    qsizetype I = 0;
    const qsizetype N = S.size();
    while (I < N) {
        while (I < N && S[I] == u'/')
            ++I;
        if (I >= N)
            break;
        const qsizetype Start = I;
        while (I < N && S[I] != u'/')
            ++I;
        Pieces.push_back({TrimCtl(QStringView(S).mid(Start, I - Start)), I});
    }
    return Pieces;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// TURI

TURI::TURI() : FSegments(std::make_unique<TWideStringList>())
{
    FSegments->OnChange = [this](TObject*) {
        if (!FParsing)
            FModified = true;
    };
    Clear();
}

TURI::~TURI()
{
    FSegments->OnChange = nullptr;
}

void TURI::Clear()
{
    FScheme.clear();
    FUser.clear();
    FPassword.clear();
    FHost.clear();
    FPort.clear();
    FDocument.clear();
    FQuery.clear();
    FFragment.clear();
    FSegments->Clear();
    FURI.clear();
    FModified = false;
    FComposeMask = ucmAll;
}

QString* TURI::PartField(int Index)
{
    switch (Index) {
    case upDocument: return &FDocument;
    case upFragment: return &FFragment;
    case upHost: return &FHost;
    case upPassword: return &FPassword;
    case upPort: return &FPort;
    case upScheme: return &FScheme;
    case upQuery: return &FQuery;
    case upUser: return &FUser;
    default: return nullptr;
    }
}

QString TURI::GetPart(int Index) const
{
    const QString* F = const_cast<TURI*>(this)->PartField(Index);
    return F ? *F : QString();
}

void TURI::SetPart(int Index, const QString& Value)
{
    QString* F = PartField(Index);
    if (!F)
        return;
    const QString V = Index == upScheme ? Value.toLower() : Value;
    if (*F != V) {
        *F = V;
        FModified = true;
    }
}

void TURI::SetComposeMask(uint8_t Mask)
{
    if (Mask != FComposeMask) {
        FComposeMask = Mask;
        FModified = true;
    }
}

QString TURI::GetPath() const
{
    QString R = QStringLiteral("/");
    for (int I = 0; I < FSegments->Count(); ++I) {
        R += FSegments->Strings(I);
        R += u'/';
    }
    R += FDocument;
    return R;
}

QString TURI::Compose(uint8_t Mask) const
{
    QString R;
    if (!FScheme.isEmpty())
        R += FScheme + QStringLiteral("://");
    if (!FUser.isEmpty() && (Mask & ucmUserInfo)) {
        R += FUser;
        if (!FPassword.isEmpty())
            R += u':' + FPassword;
        R += u'@';
    }
    R += FHost;
    if (!FPort.isEmpty() && (Mask & ucmPort)) {
        const bool Default = (FScheme == u"http" && FPort == u"80") || (FScheme == u"ftp" && FPort == u"21")
                             || (FScheme == u"https" && FPort == u"443");
        if (!(Default && (Mask & ucmNoDefaultPort)))
            R += u':' + FPort;
    }
    // A URI without a scheme has no path.
    if (!FScheme.isEmpty())
        R += GetPath();
    // The query comes before the fragment, and a fragment never travels without its mask bit,
    // so a request built with the bit cleared carries no fragment.
    if (!FQuery.isEmpty())
        R += u'?' + FQuery;
    if (!FFragment.isEmpty() && (Mask & ucmFragment))
        R += u'#' + FFragment;
    return R;
}

QString TURI::GetURI()
{
    if (FModified) {
        FURI = Compose(FComposeMask);
        FModified = false;
    }
    return FURI;
}

QString TURI::GetURIWith(uint8_t Mask)
{
    if (Mask == FComposeMask)
        return GetURI();
    return Compose(Mask);
}

void TURI::SetURI(const QString& S)
{
    Clear();
    FModified = true;
    if (S.isEmpty())
        return;
    const QScopedValueRollback<bool> Parsing(FParsing, true);

    // The fragment is cut off first, so a "?" inside it stays part of it; then the query.
    QString R = S;
    qsizetype P = R.indexOf(u'#');
    if (P >= 0) {
        FFragment = TrimCtl(QStringView(R).mid(P + 1));
        R = TrimCtl(QStringView(R).left(P));
    }
    P = R.indexOf(u'?');
    if (P >= 0) {
        FQuery = TrimCtl(QStringView(R).mid(P + 1));
        R = TrimCtl(QStringView(R).left(P));
    }
    R = TrimCtl(R);

    const std::vector<TPathPiece> Pieces = CutAtSlashes(R);
    size_t First = 0;   // index of the authority piece
    bool NoAuthority = false;
    if (!Pieces.empty() && Pieces[0].Text.endsWith(u':')
        && QStringView(R).mid(Pieces[0].End, 2) == u"//") {
        FScheme = Pieces[0].Text.left(Pieces[0].Text.size() - 1).toLower();
        if (FScheme == u"https")
            FPort = QStringLiteral("443");
        else if (FScheme == u"ftp")
            FPort = QStringLiteral("21");
        First = 1;
        // "scheme:///path" has an empty authority: the next piece already belongs to the path.
        NoAuthority = QStringView(R).mid(Pieces[0].End, 3) == u"///";
    }

    size_t Next = First;
    if (!NoAuthority && First < Pieces.size()) {
        QString HostPort = Pieces[First].Text;
        const qsizetype At = HostPort.indexOf(u'@');
        if (At >= 0) {
            const QString UserInfo = HostPort.left(At);
            HostPort = TrimCtl(QStringView(HostPort).mid(At + 1));
            const qsizetype C = UserInfo.indexOf(u':');
            if (C >= 0) {
                FUser = TrimCtl(QStringView(UserInfo).left(C));
                FPassword = TrimCtl(QStringView(UserInfo).mid(C + 1));
            } else {
                FUser = TrimCtl(UserInfo);
            }
        }
        const qsizetype C = HostPort.indexOf(u':');
        const QString PortText = C >= 0 ? TrimCtl(QStringView(HostPort).mid(C + 1)) : QString();
        if (C >= 0 && IsPortText(PortText)) {
            FHost = TrimCtl(QStringView(HostPort).left(C));
            FPort = PortText;
        } else {
            FHost = HostPort;
        }
        Next = First + 1;
    }

    bool EndsAsDirectory = R.endsWith(u'/');
    for (size_t I = Next; I < Pieces.size(); ++I) {
        const QString& Seg = Pieces[I].Text;
        const bool Last = I + 1 == Pieces.size();
        if (Seg == u".") {
            // "a/." names the directory a/, not a document "a".
            if (Last)
                EndsAsDirectory = true;
            continue;
        }
        if (Seg == u"..") {
            if (FSegments->Count() > 0) {
                FSegments->Delete(FSegments->Count() - 1);
                if (Last)
                    EndsAsDirectory = true;
                continue;
            }
            FSegments->Add(Seg);  // ".." at the top is kept
            if (Last)
                EndsAsDirectory = true;
            continue;
        }
        FSegments->Add(Seg);
    }
    if (FSegments->Count() > 0 && !EndsAsDirectory) {
        FDocument = FSegments->Strings(FSegments->Count() - 1);
        FSegments->Delete(FSegments->Count() - 1);
    }
}

bool TURI::IsMailAddress(const QString& S)
{
    static const QRegularExpression Re(MailPatternText());
    return Re.match(S).hasMatch();
}

void TURI::Resolve(const QString& Base, const QString& Ref)
{
    // Absolute: a reference that begins with a scheme, or that is a mail address as a whole.
    static const QRegularExpression WholeMail(QRegularExpression::anchoredPattern(MailPatternText()));
    if (HasLeadingScheme(Ref) || WholeMail.match(TrimCtl(Ref)).hasMatch()) {
        SetURI(Ref);
        return;
    }
    QString B = TrimCtl(Base);
    // A network-path reference ("//host/x") takes only the scheme of the base.
    if (Ref.startsWith(QStringLiteral("//"))) {
        SetURI(B);
        const QString S = FScheme;
        SetURI(S.isEmpty() ? Ref : S + u':' + Ref);
        return;
    }
    if (!B.isEmpty()) {
        if (!B.endsWith(u'/'))
            B += u'/';
        if (Ref.startsWith(u'/')) {
            SetURI(B);
            QString A = FScheme + QStringLiteral("://");
            if (!FUser.isEmpty()) {
                A += FUser;
                if (!FPassword.isEmpty())
                    A += u':' + FPassword;
                A += u'@';
            }
            A += FHost;
            if (!FPort.isEmpty())
                A += u':' + FPort;
            B = A;
        }
    }
    SetURI(B + Ref);
}

QString ExtractURLDir(const QString& S)
{
    const qsizetype P = S.lastIndexOf(u'/');
    return P < 0 ? S : S.left(P + 1);
}

QString ExtractURLFileName(const QString& S)
{
    QString R = S.mid(S.lastIndexOf(u'/') + 1);
    const qsizetype Q = R.lastIndexOf(u'?');
    if (Q >= 0)
        R.truncate(Q);
    return R;
}
