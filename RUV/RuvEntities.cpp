// HTML character references, kept apart from the URI code so that a conversion plug-in, which
// links none of the program's libraries, can compile this one file into itself.

#include "RUV/RuvEntities.h"

#include <QHash>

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
        if (S[I] != u'&') {
            // The run up to the next reference as it stands.
            qsizetype Next = S.indexOf(u'&', I);
            if (Next < 0)
                Next = N;
            R.append(QStringView(S).mid(I, Next - I));
            I = Next;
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
            // The references of XML itself, which nearly every file uses, without the table.
            char16_t Xml = 0;
            if (Semicolon) {
                auto Is = [Name](const char* Ascii) {
                    for (qsizetype K = 0; K < Name.size(); ++K)
                        if (Ascii[K] == 0 || Name[K].unicode() != char16_t(Ascii[K]))
                            return false;
                    return Ascii[Name.size()] == 0;
                };
                if (Is("amp"))
                    Xml = u'&';
                else if (Is("lt"))
                    Xml = u'<';
                else if (Is("gt"))
                    Xml = u'>';
                else if (Is("quot"))
                    Xml = u'"';
                else if (Is("apos"))
                    Xml = u'\'';
            }
            if (Xml != 0) {
                R += QChar(Xml);
                Done = true;
            } else if (Name[0] == u'#') {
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
