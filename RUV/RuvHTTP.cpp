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

// ---------------------------------------------------------------------------------------------
// Character references

namespace {

struct TEntity {
    const char* Name;
    char16_t Code;
};

// The names of the HTML 4 character references that old files and pages carry; "trade" stands
// for two codes and reads as U+2122, and "apos" is known in addition.
const TEntity EntityTable[] = {
    {"quot", 34}, {"amp", 38}, {"lt", 60}, {"gt", 62}, {"trade", 153},
    // Latin-1
    {"nbsp", 160}, {"iexcl", 161}, {"cent", 162}, {"pound", 163}, {"curren", 164}, {"yen", 165},
    {"brvbar", 166}, {"sect", 167}, {"uml", 168}, {"copy", 169}, {"ordf", 170}, {"laquo", 171},
    {"not", 172}, {"shy", 173}, {"reg", 174}, {"macr", 175}, {"deg", 176}, {"plusmn", 177},
    {"sup2", 178}, {"sup3", 179}, {"acute", 180}, {"micro", 181}, {"para", 182}, {"middot", 183},
    {"cedil", 184}, {"sup1", 185}, {"ordm", 186}, {"raquo", 187}, {"frac14", 188}, {"frac12", 189},
    {"frac34", 190}, {"iquest", 191}, {"Agrave", 192}, {"Aacute", 193}, {"Acirc", 194},
    {"Atilde", 195}, {"Auml", 196}, {"Aring", 197}, {"AElig", 198}, {"Ccedil", 199},
    {"Egrave", 200}, {"Eacute", 201}, {"Ecirc", 202}, {"Euml", 203}, {"Igrave", 204},
    {"Iacute", 205}, {"Icirc", 206}, {"Iuml", 207}, {"ETH", 208}, {"Ntilde", 209}, {"Ograve", 210},
    {"Oacute", 211}, {"Ocirc", 212}, {"Otilde", 213}, {"Ouml", 214}, {"times", 215},
    {"Oslash", 216}, {"Ugrave", 217}, {"Uacute", 218}, {"Ucirc", 219}, {"Uuml", 220},
    {"Yacute", 221}, {"THORN", 222}, {"szlig", 223}, {"agrave", 224}, {"aacute", 225},
    {"acirc", 226}, {"atilde", 227}, {"auml", 228}, {"aring", 229}, {"aelig", 230},
    {"ccedil", 231}, {"egrave", 232}, {"eacute", 233}, {"ecirc", 234}, {"euml", 235},
    {"igrave", 236}, {"iacute", 237}, {"icirc", 238}, {"iuml", 239}, {"eth", 240}, {"ntilde", 241},
    {"ograve", 242}, {"oacute", 243}, {"ocirc", 244}, {"otilde", 245}, {"ouml", 246},
    {"divide", 247}, {"oslash", 248}, {"ugrave", 249}, {"uacute", 250}, {"ucirc", 251},
    {"uuml", 252}, {"yacute", 253}, {"thorn", 254}, {"yuml", 255},
    // Greek
    {"Alpha", 913}, {"Beta", 914}, {"Gamma", 915}, {"Delta", 916}, {"Epsilon", 917}, {"Zeta", 918},
    {"Eta", 919}, {"Theta", 920}, {"Iota", 921}, {"Kappa", 922}, {"Lambda", 923}, {"Mu", 924},
    {"Nu", 925}, {"Xi", 926}, {"Omicron", 927}, {"Pi", 928}, {"Rho", 929}, {"Sigma", 931},
    {"Tau", 932}, {"Upsilon", 933}, {"Phi", 934}, {"Chi", 935}, {"Psi", 936}, {"Omega", 937},
    {"alpha", 945}, {"beta", 946}, {"gamma", 947}, {"delta", 948}, {"epsilon", 949}, {"zeta", 950},
    {"eta", 951}, {"theta", 952}, {"iota", 953}, {"kappa", 954}, {"lambda", 955}, {"mu", 956},
    {"nu", 957}, {"xi", 958}, {"omicron", 959}, {"pi", 960}, {"rho", 961}, {"sigmaf", 962},
    {"sigma", 963}, {"tau", 964}, {"upsilon", 965}, {"phi", 966}, {"chi", 967}, {"psi", 968},
    {"omega", 969},
    // Symbols and punctuation
    {"ndash", 8211}, {"mdash", 8212}, {"lsquo", 8216}, {"rsquo", 8217}, {"sbquo", 8218},
    {"ldquo", 8220}, {"rdquo", 8221}, {"bdquo", 8222}, {"dagger", 8224}, {"Dagger", 8225},
    {"bull", 8226}, {"hellip", 8230}, {"permil", 8240}, {"prime", 8242}, {"Prime", 8243},
    {"lsaquo", 8249}, {"rsaquo", 8250}, {"oline", 8254}, {"frasl", 8260}, {"euro", 8364},
    {"image", 8465}, {"weierp", 8472}, {"real", 8476}, {"trade", 8482}, {"alefsym", 8501},
    {"larr", 8592}, {"rarr", 8594}, {"darr", 8595}, {"harr", 8596}, {"crarr", 8629},
    {"lArr", 8656}, {"uArr", 8657}, {"rArr", 8658}, {"dArr", 8659}, {"hArr", 8660},
    {"forall", 8704}, {"part", 8706}, {"exist", 8707}, {"empty", 8709}, {"nabla", 8711},
    {"isin", 8712}, {"notin", 8713}, {"ni", 8715}, {"prod", 8719}, {"sum", 8721}, {"minus", 8722},
    {"lowast", 8727}, {"radic", 8730}, {"prop", 8733}, {"infin", 8734}, {"ang", 8736},
    {"and", 8743}, {"or", 8744}, {"cap", 8745}, {"cup", 8746}, {"int", 8747}, {"there4", 8756},
    {"sim", 8764}, {"cong", 8773}, {"asymp", 8776}, {"ne", 8800}, {"equiv", 8801}, {"le", 8804},
    {"ge", 8805}, {"sub", 8834}, {"sup", 8835}, {"nsub", 8836}, {"sube", 8838}, {"supe", 8839},
    {"oplus", 8853}, {"otimes", 8855}, {"perp", 8869}, {"loz", 9674}, {"spades", 9824},
    {"clubs", 9827}, {"hearts", 9829}, {"diams", 9830},
};

struct TEntityTables {
    QHash<QString, char16_t> Decode;  // name -> code
    TEntityTables()
    {
        for (const TEntity& E : EntityTable) {
            const QString Name = QString::fromLatin1(E.Name);
            // "trade" is written for two codes but reads back as the trade mark sign.
            if (!Decode.contains(Name) || E.Code == 8482)
                Decode.insert(Name, E.Code);
        }
        Decode.insert(QStringLiteral("apos"), 39);
    }
};

const TEntityTables& EntityTables()
{
    static const TEntityTables T;
    return T;
}

bool IsRefChar(QChar C)
{
    return C == u'#' || (C >= u'0' && C <= u'9') || (C >= u'A' && C <= u'Z') || (C >= u'a' && C <= u'z');
}

// The code of a numeric reference's name ("#65", "#x41"); 0 when it is not a number or lies
// outside Unicode.
uint32_t NumericReference(QStringView Name)
{
    QStringView D = Name.mid(1);
    int Base = 10;
    if (D.startsWith(u"0x")) {
        D = D.mid(2);
        Base = 16;
    } else if (D.startsWith(u'x') || D.startsWith(u'X')) {
        D = D.mid(1);
        Base = 16;
    }
    if (D.isEmpty())
        return 0;
    uint32_t V = 0;
    for (QChar C : D) {
        int Digit;
        const char16_t U = C.unicode();
        if (U >= u'0' && U <= u'9')
            Digit = U - u'0';
        else if (Base == 16 && U >= u'a' && U <= u'f')
            Digit = U - u'a' + 10;
        else if (Base == 16 && U >= u'A' && U <= u'F')
            Digit = U - u'A' + 10;
        else
            return 0;
        V = V * Base + Digit;
        if (V > 0x10FFFF)
            return 0;
    }
    return V;
}

// Named references that may stand without their ";": the ones browsers still accept that way
// from old pages (quot, amp, lt, gt and the Latin-1 letters and signs). "not" is left out, as
// short names such as "or", "ne" and "and" are: in a query ("&not=1") they are parameters.
bool IsLegacyName(QStringView Name, char16_t Code)
{
    if (Code == 34 || Code == 38 || Code == 60 || Code == 62)
        return true;
    return Code >= 160 && Code <= 255 && Name != u"not";
}

} // namespace

QString EncodeHTMLEntities(const QString& S)
{
    // Only what markup needs: every other character is written as it is (the files that carry
    // these texts are Unicode), so any XML reader can read what was written.
    qsizetype I = 0;
    const qsizetype N = S.size();
    while (I < N) {
        const char16_t U = S[I].unicode();
        if (U == u'"' || U == u'&' || U == u'<' || U == u'>')
            break;
        ++I;
    }
    if (I == N)
        return S;
    QString R;
    R.reserve(N + N / 8 + 8);
    R.append(QStringView(S).left(I));
    for (; I < N; ++I) {
        const QChar C = S[I];
        switch (C.unicode()) {
        case u'"':
            R += QLatin1String("&quot;");
            break;
        case u'&':
            R += QLatin1String("&amp;");
            break;
        case u'<':
            R += QLatin1String("&lt;");
            break;
        case u'>':
            R += QLatin1String("&gt;");
            break;
        default:
            R += C;
        }
    }
    return R;
}

QString DecodeHTMLEntities(const QString& S)
{
    // One pass, each reference decoded exactly once: what a reference produces is never read
    // again, so "&amp;lt;" gives "&lt;".
    const qsizetype First = S.indexOf(u'&');
    if (First < 0)
        return S;
    const TEntityTables& T = EntityTables();
    QString R;
    R.reserve(S.size());
    R.append(QStringView(S).left(First));
    const qsizetype N = S.size();
    qsizetype I = First;
    while (I < N) {
        const QChar C = S[I];
        if (C != u'&') {
            R += C;
            ++I;
            continue;
        }
        qsizetype J = I + 1;
        while (J < N && IsRefChar(S[J]))
            ++J;
        const QStringView Ref = QStringView(S).mid(I, J - I);
        const bool Semicolon = J < N && S[J] == u';';
        bool Done = false;
        if (Ref.size() > 2) {
            const QStringView Name = Ref.mid(1);
            if (Name[0] == u'#') {
                const uint32_t V = NumericReference(Name);
                // Codes up to 8 stay as written, and so do lone surrogate codes.
                if (V > 8 && !(V >= 0xD800 && V <= 0xDFFF)) {
                    if (V > 0xFFFF) {
                        const char32_t Cp = V;
                        R += QString::fromUcs4(&Cp, 1);
                    } else {
                        R += QChar(char16_t(V));
                    }
                    Done = true;
                }
            } else {
                const auto It = T.Decode.constFind(Name.toString());
                // Without ";" only a legacy name counts, and not before "=" (a query
                // parameter such as "&copy=2"); the run of letters and digits already ends
                // at the next character that is neither.
                if (It != T.Decode.constEnd()
                    && (Semicolon || (IsLegacyName(Name, It.value()) && !(J < N && S[J] == u'=')))) {
                    R += QChar(It.value());
                    Done = true;
                }
            }
        }
        if (!Done) {
            R += Ref;
            I = J;
            continue;
        }
        I = Semicolon ? J + 1 : J;
    }
    return R;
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
