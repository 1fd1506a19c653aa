// The sample conversion plug-ins of the tests, one shared library per variant (chosen by a
// define at build time):
//   SAMPLE_PLUGIN_FULL       sample.bcp: every export; converts the <A HREF> links of HTML files
//                            to XBEL bookmarks (converted.xml) and the bookmarks of XBEL files
//                            back to HTML links (bookmarks.html). Links only: folders,
//                            separators and descriptions are not carried over.
//   SAMPLE_PLUGIN_TWO_LINES  two-lines.bcp: an information text of two lines only
//   SAMPLE_PLUGIN_THROWS     throws.bcp: its conversion to XBEL throws
//   SAMPLE_PLUGIN_NULL       null.bcp: both conversions return no result; no FreeString
//   SAMPLE_PLUGIN_CRASHES    crashes.bcp: its information export crashes
#include "converter/PluginAbi.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace {

// Appends one code point as one to four bytes: U+3042 becomes E3 81 82. The range is not checked
// here, so callers pass values up to 0x10FFFF.
void AppendUtf8(std::string& Out, uint32_t C)
{
    if (C < 0x80) {
        Out += char(C);
    } else if (C < 0x800) {
        Out += char(0xC0 | (C >> 6));
        Out += char(0x80 | (C & 0x3F));
    } else if (C < 0x10000) {
        Out += char(0xE0 | (C >> 12));
        Out += char(0x80 | ((C >> 6) & 0x3F));
        Out += char(0x80 | (C & 0x3F));
    } else {
        Out += char(0xF0 | (C >> 18));
        Out += char(0x80 | ((C >> 12) & 0x3F));
        Out += char(0x80 | ((C >> 6) & 0x3F));
        Out += char(0x80 | (C & 0x3F));
    }
}

// The conversion helpers are compiled into each variant but used by the full sample alone, hence
// the attribute here and below.
[[maybe_unused]] std::string ToUtf8(const std::u16string& S)
{
    std::string Out;
    for (size_t I = 0; I < S.size(); ++I) {
        uint32_t C = S[I];
        // Joins a surrogate pair and steps over its second half: D83D DE00 gives 0x10000 + (0x3D
        // << 10) + 0x200 = 0x1F600. The size check keeps a high surrogate at the end from reading
        // past the text.
        if (C >= 0xD800 && C < 0xDC00 && I + 1 < S.size() && S[I + 1] >= 0xDC00 && S[I + 1] < 0xE000)
            C = 0x10000 + ((C - 0xD800) << 10) + (S[++I] - 0xDC00);
        AppendUtf8(Out, C);
    }
    return Out;
}

// The next code point of UTF-8 text at I (advanced past it); 0xFFFD for a byte that starts no
// valid sequence (an overlong form, a surrogate, a cut sequence), which is then skipped alone.
[[maybe_unused]] uint32_t NextCodePoint(const std::string& S, size_t& I)
{
    // char may be signed, and then a byte such as 0xE3 would be negative and the mask comparisons
    // would fail.
    const auto B = [&](size_t K) { return uint8_t(S[K]); };
    const uint8_t C = B(I);
    int Count = 0;
    // Min is the smallest code that needs a sequence of this length; anything below it was written
    // in an overlong form.
    uint32_t Code = 0, Min = 0;
    if (C < 0x80) {
        ++I;
        return C;
    } else if ((C & 0xE0) == 0xC0) {
        Count = 1, Code = C & 0x1F, Min = 0x80;
    } else if ((C & 0xF0) == 0xE0) {
        Count = 2, Code = C & 0x0F, Min = 0x800;
    } else if ((C & 0xF8) == 0xF0) {
        Count = 3, Code = C & 0x07, Min = 0x10000;
    } else {
        ++I;
        return 0xFFFD;
    }
    for (int K = 1; K <= Count; ++K) {
        if (I + K >= S.size() || (B(I + K) & 0xC0) != 0x80) {
            ++I;
            return 0xFFFD;
        }
        Code = (Code << 6) | (B(I + K) & 0x3F);
    }
    // Example: C0 80 has the shape of a two-byte sequence but yields 0, which is below 0x80, so it
    // is rejected.
    if (Code < Min || Code > 0x10FFFF || (Code >= 0xD800 && Code < 0xE000)) {
        ++I;
        return 0xFFFD;
    }
    I += Count + 1;
    return Code;
}

[[maybe_unused]] std::u16string FromUtf8(const std::string& S)
{
    std::u16string Out;
    for (size_t I = 0; I < S.size();) {
        const uint32_t C = NextCodePoint(S, I);
        if (C >= 0x10000) {
            // The reverse of ToUtf8: 0x1F600 minus 0x10000 is 0xF600, whose upper ten bits 0x3D
            // give D83D and lower ten bits 0x200 give DE00.
            Out += char16_t(0xD800 + ((C - 0x10000) >> 10));
            Out += char16_t(0xDC00 + ((C - 0x10000) & 0x3FF));
        } else {
            Out += char16_t(C);
        }
    }
    return Out;
}

// Strings handed to the host are made here. calloc clears the extra unit, which is the terminator,
// and its block is what the free in FreeString expects. Null is returned when there is no memory.
char16_t* Alloc(const std::u16string& S)
{
    auto* P = static_cast<char16_t*>(std::calloc(S.size() + 1, sizeof(char16_t)));
    if (P)
        std::memcpy(P, S.data(), S.size() * sizeof(char16_t));
    return P;
}

// Changes ASCII letters only and keeps the length, so a position found in the lowered copy is
// valid in the original too. ForEachElement depends on that.
[[maybe_unused]] std::string Lower(std::string S)
{
    for (char& C : S)
        if (C >= 'A' && C <= 'Z')
            C = char(C - 'A' + 'a');
    return S;
}

[[maybe_unused]] bool IsSpace(char C) { return C == ' ' || C == '\t' || C == '\r' || C == '\n' || C == '\f'; }

// ---- character references

struct TEntity {
    // Without "&" and ";". Case matters, as Agrave and agrave are different characters.
    const char* Name;
    uint32_t Code;
};

// The character references of HTML 4 and XML's "apos".
const TEntity Entities[] = {
    {"quot", 34}, {"amp", 38}, {"apos", 39}, {"lt", 60}, {"gt", 62},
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
    {"OElig", 338}, {"oelig", 339}, {"Scaron", 352}, {"scaron", 353}, {"Yuml", 376}, {"fnof", 402},
    {"circ", 710}, {"tilde", 732},
    {"Alpha", 913}, {"Beta", 914}, {"Gamma", 915}, {"Delta", 916}, {"Epsilon", 917}, {"Zeta", 918},
    {"Eta", 919}, {"Theta", 920}, {"Iota", 921}, {"Kappa", 922}, {"Lambda", 923}, {"Mu", 924},
    {"Nu", 925}, {"Xi", 926}, {"Omicron", 927}, {"Pi", 928}, {"Rho", 929}, {"Sigma", 931},
    {"Tau", 932}, {"Upsilon", 933}, {"Phi", 934}, {"Chi", 935}, {"Psi", 936}, {"Omega", 937},
    {"alpha", 945}, {"beta", 946}, {"gamma", 947}, {"delta", 948}, {"epsilon", 949}, {"zeta", 950},
    {"eta", 951}, {"theta", 952}, {"iota", 953}, {"kappa", 954}, {"lambda", 955}, {"mu", 956},
    {"nu", 957}, {"xi", 958}, {"omicron", 959}, {"pi", 960}, {"rho", 961}, {"sigmaf", 962},
    {"sigma", 963}, {"tau", 964}, {"upsilon", 965}, {"phi", 966}, {"chi", 967}, {"psi", 968},
    {"omega", 969}, {"thetasym", 977}, {"upsih", 978}, {"piv", 982},
    {"ensp", 8194}, {"emsp", 8195}, {"thinsp", 8201}, {"zwnj", 8204}, {"zwj", 8205}, {"lrm", 8206},
    {"rlm", 8207}, {"ndash", 8211}, {"mdash", 8212}, {"lsquo", 8216}, {"rsquo", 8217},
    {"sbquo", 8218}, {"ldquo", 8220}, {"rdquo", 8221}, {"bdquo", 8222}, {"dagger", 8224},
    {"Dagger", 8225}, {"bull", 8226}, {"hellip", 8230}, {"permil", 8240}, {"prime", 8242},
    {"Prime", 8243}, {"lsaquo", 8249}, {"rsaquo", 8250}, {"oline", 8254}, {"frasl", 8260},
    {"euro", 8364}, {"image", 8465}, {"weierp", 8472}, {"real", 8476}, {"trade", 8482},
    {"alefsym", 8501}, {"larr", 8592}, {"uarr", 8593}, {"rarr", 8594}, {"darr", 8595},
    {"harr", 8596}, {"crarr", 8629}, {"lArr", 8656}, {"uArr", 8657}, {"rArr", 8658},
    {"dArr", 8659}, {"hArr", 8660}, {"forall", 8704}, {"part", 8706}, {"exist", 8707},
    {"empty", 8709}, {"nabla", 8711}, {"isin", 8712}, {"notin", 8713}, {"ni", 8715},
    {"prod", 8719}, {"sum", 8721}, {"minus", 8722}, {"lowast", 8727}, {"radic", 8730},
    {"prop", 8733}, {"infin", 8734}, {"ang", 8736}, {"and", 8743}, {"or", 8744}, {"cap", 8745},
    {"cup", 8746}, {"int", 8747}, {"there4", 8756}, {"sim", 8764}, {"cong", 8773},
    {"asymp", 8776}, {"ne", 8800}, {"equiv", 8801}, {"le", 8804}, {"ge", 8805}, {"sub", 8834},
    {"sup", 8835}, {"nsub", 8836}, {"sube", 8838}, {"supe", 8839}, {"oplus", 8853},
    {"otimes", 8855}, {"perp", 8869}, {"sdot", 8901}, {"lceil", 8968}, {"rceil", 8969},
    {"lfloor", 8970}, {"rfloor", 8971}, {"lang", 9001}, {"rang", 9002}, {"loz", 9674},
    {"spades", 9824}, {"clubs", 9827}, {"hearts", 9829}, {"diams", 9830},
};

// The code of the reference that starts with "&" at I, and its length; 0 when none starts there
// (the "&" is then text). Named references need their ";", numeric ones may go without.
[[maybe_unused]] uint32_t Reference(const std::string& S, size_t I, size_t& Length)
{
    size_t J = I + 1;
    if (J < S.size() && S[J] == '#') {
        ++J;
        const bool Hex = J < S.size() && (S[J] == 'x' || S[J] == 'X');
        if (Hex)
            ++J;
        // Remembered to tell "&#;" or "&#x" without digits from a number: if J has not moved,
        // there is no reference.
        const size_t Digits = J;
        uint64_t Code = 0;
        for (; J < S.size(); ++J) {
            const char C = S[J];
            int V = -1;
            if (C >= '0' && C <= '9')
                V = C - '0';
            else if (Hex && C >= 'a' && C <= 'f')
                V = C - 'a' + 10;
            else if (Hex && C >= 'A' && C <= 'F')
                V = C - 'A' + 10;
            if (V < 0)
                break;
            Code = Code * (Hex ? 16 : 10) + uint64_t(V);
            // Held one above the last code point, so a long run of digits cannot overflow and
            // still ends as U+FFFD below.
            if (Code > 0x110000)
                Code = 0x110000;
        }
        if (J == Digits)
            return 0;
        // A closing ";" belongs to the reference when present, so "&#x3042;" has length 8 and
        // "&#x3042" length 7.
        if (J < S.size() && S[J] == ';')
            ++J;
        Length = J - I;
        // No character for these: the reference stands for the replacement character.
        if (Code == 0 || Code > 0x10FFFF || (Code >= 0xD800 && Code < 0xE000))
            return 0xFFFD;
        // Zero cannot be returned here, as it was replaced above; so 0 stays free to mean that
        // there is no reference.
        return uint32_t(Code);
    }
    const size_t Semi = S.find(';', J);
    // The longest name in the table has 8 characters, so the limit cuts off none of them. It stops
    // a distant ";" from turning a bare "&" and the text after it into a name.
    if (Semi == std::string::npos || Semi - J > 10)
        return 0;
    const std::string Name = S.substr(J, Semi - J);
    for (const TEntity& E : Entities)
        if (Name == E.Name) {
            // Counts from the "&" through the ";": 5 for "&amp;".
            Length = Semi + 1 - I;
            return E.Code;
        }
    return 0;
}

// Text of HTML or XML with its character references decoded.
[[maybe_unused]] std::string DecodeReferences(const std::string& S)
{
    std::string Out;
    for (size_t I = 0; I < S.size();) {
        size_t Length = 0;
        // One pass, and what was decoded is not looked at again: "&amp;lt;" gives the text "&lt;"
        // and not "<".
        const uint32_t Code = S[I] == '&' ? Reference(S, I, Length) : 0;
        if (Code) {
            AppendUtf8(Out, Code);
            I += Length;
        } else {
            // An "&" that starts no reference is copied like any other byte, which is how
            // "&bogus;" survives.
            Out += S[I++];
        }
    }
    return Out;
}

// UTF-8 text made fit for XML or HTML text and double-quoted attributes: the markup characters
// escaped, invalid bytes replaced, characters that XML has no form for left out.
[[maybe_unused]] std::string Escape(const std::string& S)
{
    std::string Out;
    for (size_t I = 0; I < S.size();) {
        // Reading by code point is what replaces invalid bytes and encoded surrogates with U+FFFD,
        // so neither gets into the output.
        const uint32_t C = NextCodePoint(S, I);
        switch (C) {
        case '&': Out += "&amp;"; break;
        case '<': Out += "&lt;"; break;
        case '>': Out += "&gt;"; break;
        case '"': Out += "&quot;"; break;
        default:
            if ((C < 0x20 && C != '\t' && C != '\n' && C != '\r') || C == 0xFFFE || C == 0xFFFF)
                break;
            AppendUtf8(Out, C);
        }
    }
    return Out;
}

// ---- reading

struct TLink {
    // Both are UTF-8 with references decoded; they are escaped again when written.
    std::string Href, Title;
};

// The attributes of the tag whose name ends before P, up to its closing ">": names in lower
// case, values as written (double-, single- or unquoted). End is set after the ">", or to npos
// when the tag is not closed.
[[maybe_unused]] std::vector<std::pair<std::string, std::string>> Attributes(const std::string& S, size_t P,
                                                                             size_t& End)
{
    std::vector<std::pair<std::string, std::string>> Attrs;
    // Set before anything can return, so each early return below reports a tag that is not closed.
    End = std::string::npos;
    while (P < S.size()) {
        // A slash between attributes or before the ">" is skipped like a blank, so "<a/>" ends
        // normally.
        while (P < S.size() && (IsSpace(S[P]) || S[P] == '/'))
            ++P;
        if (P >= S.size())
            return Attrs;
        if (S[P] == '>') {
            End = P + 1;
            return Attrs;
        }
        const size_t N = P;
        while (P < S.size() && !IsSpace(S[P]) && S[P] != '=' && S[P] != '>' && S[P] != '/')
            ++P;
        std::string Name = Lower(S.substr(N, P - N));
        while (P < S.size() && IsSpace(S[P]))
            ++P;
        std::string Value;
        if (P < S.size() && S[P] == '=') {
            ++P;
            while (P < S.size() && IsSpace(S[P]))
                ++P;
            if (P < S.size() && (S[P] == '"' || S[P] == '\'')) {
                // Looks for the same kind of quote that opened the value, so the other kind and a
                // ">" may stand inside it.
                const size_t Close = S.find(S[P], P + 1);
                if (Close == std::string::npos)
                    return Attrs;
                Value = S.substr(P + 1, Close - P - 1);
                P = Close + 1;
            } else {
                const size_t V = P;
                while (P < S.size() && !IsSpace(S[P]) && S[P] != '>')
                    ++P;
                Value = S.substr(V, P - V);
            }
        }
        // A stray "=" gives an empty name. The pair is dropped, but P has moved past the "=", so
        // the loop goes on. An attribute without a value is kept with an empty one.
        if (!Name.empty())
            Attrs.emplace_back(std::move(Name), std::move(Value));
    }
    return Attrs;
}

// The elements named Tag (lower case, e.g. "a") of Text: each element's attributes and the text
// up to Close (lower case, e.g. "</a"). A tag name is matched without regard to case and only
// as a whole name.
template <class F>
[[maybe_unused]] void ForEachElement(const std::string& Text, const std::string& Tag, const std::string& Close, F&& Fn)
{
    // Searching is done in the lowered copy, while attributes and text are cut from the original
    // so that they keep their case.
    const std::string L = Lower(Text);
    const std::string Open = "<" + Tag;
    for (size_t P = L.find(Open); P != std::string::npos; P = L.find(Open, P + 1)) {
        const size_t After = P + Open.size();
        // Makes "<abbr" no match for "a"; the search then goes on one character further.
        if (After < L.size() && !IsSpace(L[After]) && L[After] != '>' && L[After] != '/')
            continue;
        size_t End = 0;
        const auto Attrs = Attributes(Text, After, End);
        // Without a ">" there is no telling where this tag ends, so the scan stops. Elements
        // already passed to Fn stay counted.
        if (End == std::string::npos)
            return;
        const size_t C = L.find(Close, End);
        if (C == std::string::npos)
            return;
        // The text is passed as written, with nested markup and references still in it.
        Fn(Attrs, Text.substr(End, C - End));
        // Goes on from the closing tag, so an element with the same name inside this one is not
        // reported separately.
        P = C;
    }
}

// Returns the first match, or null when the attribute is missing, which differs from an empty
// value. Name must be lower case, as Attributes stores it, and the pointer is valid as long as
// Attrs.
[[maybe_unused]] const std::string* Attribute(const std::vector<std::pair<std::string, std::string>>& Attrs,
                                              const char* Name)
{
    for (const auto& A : Attrs)
        if (A.first == Name)
            return &A.second;
    return nullptr;
}

// The same line twice: UTF-16 for the messages and UTF-8 for the system calls.
struct TInputFile {
    std::u16string Name;
    std::string Path;
};

// One path per line, with CR and LF each ending a line. The empty line that CRLF produces between
// the two is dropped, so "a\r\nb" gives two files; a null Input gives none.
[[maybe_unused]] std::vector<TInputFile> InputFiles(const char16_t* Input)
{
    std::vector<TInputFile> Files;
    std::u16string Line;
    const auto Add = [&] {
        if (!Line.empty())
            Files.push_back({Line, ToUtf8(Line)});
        Line.clear();
    };
    for (const char16_t* P = Input; P && *P; ++P) {
        if (*P == u'\r' || *P == u'\n')
            Add();
        else
            Line += *P;
    }
    // The last line may come without a break.
    Add();
    return Files;
}

[[maybe_unused]] std::u16string ErrnoText(int Error) { return FromUtf8(std::strerror(Error)); }

// The whole text of an input file; false with Error set when it is no readable text file.
[[maybe_unused]] bool ReadInput(const TInputFile& File, std::string& Text, std::u16string& Error)
{
    const std::u16string Name = u"入力ファイル " + File.Name;
    // Opening a folder for reading succeeds, which is why the kind of file is checked after this
    // and not through errno.
    const int Fd = ::open(File.Path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
    if (Fd < 0) {
        Error = errno == ENOENT ? Name + u" が見つかりません" : Name + u" を開けません: " + ErrnoText(errno);
        return false;
    }
    struct stat St;
    // Asked of the descriptor and not of the path, so the answer is about the very file that will
    // be read.
    if (::fstat(Fd, &St) != 0 || !S_ISREG(St.st_mode)) {
        Error = S_ISDIR(St.st_mode) ? Name + u" はフォルダです" : Name + u" は通常のファイルではありません";
        ::close(Fd);
        return false;
    }
    Text.clear();
    char Buffer[65536];
    for (;;) {
        const ssize_t N = ::read(Fd, Buffer, sizeof Buffer);
        // A read interrupted by a signal has failed in no lasting way and is repeated.
        if (N < 0 && errno == EINTR)
            continue;
        if (N < 0) {
            // The message is built before the close, which could change errno.
            Error = Name + u" を読めません: " + ErrnoText(errno);
            ::close(Fd);
            return false;
        }
        if (N == 0)
            break;
        Text.append(Buffer, size_t(N));
    }
    ::close(Fd);
    // Text files hold no NUL bytes; pictures, archives and programs do.
    if (Text.find('\0') != std::string::npos) {
        Error = Name + u" はテキストファイルではありません";
        return false;
    }
    return true;
}

// ---- writing

// Writes Text as Folder + Name through a temporary file that is renamed over it, so a failed
// write never leaves half a file.
[[maybe_unused]] bool WriteOutput(const std::u16string& Folder, const char* Name, const std::string& Text,
                                  std::u16string& Error)
{
    // There is no separator between the two, so Folder has to end in a slash; the host passes it
    // that way.
    const std::string Target = ToUtf8(Folder) + Name;
    // The temporary file is in the target's own folder because rename works only within one file
    // system.
    std::string Temp = Target + ".XXXXXX";
    const std::u16string Where = u"出力先 " + Folder + u" に " + FromUtf8(Name) + u" を書けません: ";
    // mkstemp replaces the X characters in Temp itself, so from here on Temp is the real name for
    // the rename and the unlink.
    const int Fd = ::mkstemp(Temp.data());
    if (Fd < 0) {
        Error = Where + ErrnoText(errno);
        return false;
    }
    // Holds the first error. Later steps are skipped once it is set, except the close, which has
    // to happen in any case.
    int Failure = 0;
    for (size_t Done = 0; Done < Text.size() && !Failure;) {
        // A write may take only part of the data, so Done advances by what was accepted. After
        // EINTR the loop repeats the same range.
        const ssize_t N = ::write(Fd, Text.data() + Done, Text.size() - Done);
        if (N < 0 && errno != EINTR)
            Failure = errno;
        else if (N > 0)
            Done += size_t(N);
    }
    // mkstemp creates the file readable for its owner alone; the result should have the usual mode
    // of a document.
    if (!Failure && ::fchmod(Fd, 0644) != 0)
        Failure = errno;
    // Some file systems report a write error only on close. An earlier error is not overwritten by
    // this one.
    if (::close(Fd) != 0 && !Failure)
        Failure = errno;
    // Last step, once the data is complete: an older file of this name is replaced in one go. It
    // fails when a folder has the name.
    if (!Failure && ::rename(Temp.c_str(), Target.c_str()) != 0)
        Failure = errno;
    if (Failure) {
        ::unlink(Temp.c_str());
        // Uses the saved number, because errno may have changed in the unlink.
        Error = Where + ErrnoText(Failure);
        return false;
    }
    return true;
}

[[maybe_unused]] std::u16string CountText(size_t Count)
{
    const std::string N = std::to_string(Count);
    return std::u16string(N.begin(), N.end()) + u" 件のブックマークを変換しました";
}

#if defined(SAMPLE_PLUGIN_FULL)
// Whether the conversion of this load failed; asked through ConvertFailed right after it.
bool Failed = false;

// An error text and a success text are both plain strings to the host; the flag set here is what
// tells them apart.
char16_t* Failure(const std::u16string& Message)
{
    Failed = true;
    return Alloc(Message);
}

// Reads every input file; false (with Error) at the first one that cannot be read.
template <class F>
bool ReadInputs(const char16_t* Input, std::u16string& Error, F&& Each)
{
    // Each has already run for the files before the one that fails, so the caller has to discard
    // what it collected. No input lines at all count as success.
    for (const TInputFile& File : InputFiles(Input)) {
        std::string Text;
        if (!ReadInput(File, Text, Error))
            return false;
        Each(Text);
    }
    return true;
}
#endif

}  // namespace

extern "C" {

#if defined(SAMPLE_PLUGIN_FULL)

// Three lines are the least a plug-in needs to be listed; two-lines.bcp shows the other side.
char16_t* GetPluginInfo() { return Alloc(u"HTML\r\nsample\r\nthird line"); }

char16_t* GetPluginVersionInfo()
{
    return Alloc(u"ProductName=Sample\r\nFileVersion=1.0.1.0\r\nCompanyName=Tollimar\r\n"
                 u"FileDescription=HTML のリンクと XBEL の相互変換\r\n");
}

// The bytes are static data of the library: the caller must not free them and has to copy them
// before the library is unloaded.
const unsigned char* GetPluginIcon(size_t* Size)
{
    static const unsigned char Png[] = {
        0x89,0x50,0x4e,0x47,0x0d,0x0a,0x1a,0x0a,0x00,0x00,0x00,0x0d,0x49,0x48,0x44,0x52,0x00,0x00,
        0x00,0x04,0x00,0x00,0x00,0x04,0x08,0x06,0x00,0x00,0x00,0xa9,0xf1,0x9e,0x7e,0x00,0x00,0x00,
        0x12,0x49,0x44,0x41,0x54,0x78,0x9c,0x63,0x50,0x48,0x38,0xf0,0x1f,0x19,0x33,0x90,0x2e,0x00,
        0x00,0xae,0x78,0x23,0xf1,0x1c,0x1c,0x4e,0x56,0x00,0x00,0x00,0x00,0x49,0x45,0x4e,0x44,0xae,
        0x42,0x60,0x82};
    *Size = sizeof Png;
    return Png;
}

// Releases what Alloc made; free accepts null, so a missing result needs no special case.
void FreeString(char16_t* Text) { std::free(Text); }

int ConvertFailed() { return Failed; }

char16_t* ConvertToXBEL(const char16_t* Input, const char16_t* Output)
{
    // Cleared on each call, so the failure of an earlier conversion is not reported for this one.
    Failed = false;
    // Null is the answer for no conversion. It is no failure, so the flag stays clear.
    if (!Input)
        return nullptr;
    std::vector<TLink> Links;
    std::u16string Error;
    const bool Read = ReadInputs(Input, Error, [&](const std::string& Html) {
        ForEachElement(Html, "a", "</a", [&](const auto& Attrs, const std::string& Title) {
            // Anchors without an address are left out. References are decoded here since Escape
            // would otherwise turn "&amp;" into "&amp;amp;".
            if (const std::string* Href = Attribute(Attrs, "href"))
                Links.push_back({DecodeReferences(*Href), DecodeReferences(Title)});
        });
    });
    // Returns before anything is written, so one bad input means no output for the good ones
    // either.
    if (!Read)
        return Failure(Error);
    std::string Xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<xbel version=\"1.0\">\n";
    for (const TLink& L : Links)
        Xml += "  <bookmark href=\"" + Escape(L.Href) + "\"><title>" + Escape(L.Title) + "</title></bookmark>\n";
    Xml += "</xbel>\n";
    // A null Output leaves the bare file name, which is then relative to the current directory.
    if (!WriteOutput(Output ? std::u16string(Output) : std::u16string(), "converted.xml", Xml, Error))
        return Failure(Error);
    return Alloc(CountText(Links.size()));
}

char16_t* ConvertFromXBEL(const char16_t* Input, const char16_t* Output)
{
    Failed = false;
    if (!Input)
        return nullptr;
    std::vector<TLink> Links;
    std::u16string Error;
    const bool Read = ReadInputs(Input, Error, [&](const std::string& Xml) {
        ForEachElement(Xml, "bookmark", "</bookmark", [&](const auto& Attrs, const std::string& Body) {
            const std::string* Href = Attribute(Attrs, "href");
            // A bookmark without an address gives no link and is not counted.
            if (!Href)
                return;
            std::string Title;
            const size_t T = Body.find("<title>");
            // Passes npos on when there is no opening tag, so a single check covers both tags.
            // Without a complete pair the title stays empty.
            const size_t TE = T == std::string::npos ? T : Body.find("</title>", T);
            // 7 is the length of "<title>": for "<title>Example</title>" T is 0 and TE is 14,
            // which leaves seven characters from position 7.
            if (TE != std::string::npos)
                Title = Body.substr(T + 7, TE - T - 7);
            Links.push_back({DecodeReferences(*Href), DecodeReferences(Title)});
        });
    });
    if (!Read)
        return Failure(Error);
    std::string Html = "<!DOCTYPE NETSCAPE-Bookmark-file-1>\n"
                       "<META HTTP-EQUIV=\"Content-Type\" CONTENT=\"text/html; charset=UTF-8\">\n<DL><p>\n";
    for (const TLink& L : Links)
        Html += "    <DT><A HREF=\"" + Escape(L.Href) + "\">" + Escape(L.Title) + "</A>\n";
    Html += "</DL><p>\n";
    if (!WriteOutput(Output ? std::u16string(Output) : std::u16string(), "bookmarks.html", Html, Error))
        return Failure(Error);
    return Alloc(CountText(Links.size()));
}

#elif defined(SAMPLE_PLUGIN_TWO_LINES)

// One line short of being listed, though the plug-in does export a conversion.
char16_t* GetPluginInfo() { return Alloc(u"two\r\nlines"); }
char16_t* ConvertToXBEL(const char16_t*, const char16_t*) { return Alloc(u"never"); }

#elif defined(SAMPLE_PLUGIN_THROWS)

// Separated by bare line feeds, which the host has to split just as it does CRLF.
char16_t* GetPluginInfo() { return Alloc(u"[]\nthrows\nthird"); }
// The exception leaves through the exported function; the host is expected to catch it and show
// its text.
char16_t* ConvertToXBEL(const char16_t*, const char16_t*) { throw std::runtime_error("broken input"); }

#elif defined(SAMPLE_PLUGIN_NULL)

// The break at the end adds no fourth line.
char16_t* GetPluginInfo() { return Alloc(u"null\r\nreturns\r\nnothing\r\n"); }
// Exported and callable, but without a result: the host must report that as no conversion and not
// as a failure.
char16_t* ConvertToXBEL(const char16_t*, const char16_t*) { return nullptr; }
char16_t* ConvertFromXBEL(const char16_t*, const char16_t*) { return nullptr; }

#elif defined(SAMPLE_PLUGIN_CRASHES)

char16_t* GetPluginInfo()
{
    // Ends the process that asks for the text, as long as the signal is not handled.
    std::raise(SIGSEGV);
    // A text of three lines, enough to be listed, so the entry would show up if the crash did not
    // happen.
    return Alloc(u"never\r\nlisted\r\n.");
}
char16_t* ConvertToXBEL(const char16_t*, const char16_t*) { return Alloc(u"never"); }

#endif

}  // extern "C"
