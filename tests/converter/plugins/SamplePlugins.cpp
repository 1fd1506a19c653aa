// The sample conversion plug-ins of the tests, one shared library per variant (chosen by a
// define at build time):
//   SAMPLE_PLUGIN_FULL       sample.bcp: every export; converts <A HREF> lists in HTML to XBEL
//                            (converted.xml) and XBEL bookmarks back to HTML (bookmarks.html)
//   SAMPLE_PLUGIN_TWO_LINES  two-lines.bcp: an information text of two lines only
//   SAMPLE_PLUGIN_THROWS     throws.bcp: its conversion to XBEL throws
//   SAMPLE_PLUGIN_NULL       null.bcp: both conversions return no result; no FreeString
#include "converter/PluginAbi.h"

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

std::string ToUtf8(const std::u16string& S)
{
    std::string Out;
    for (size_t I = 0; I < S.size(); ++I) {
        uint32_t C = S[I];
        if (C >= 0xD800 && C < 0xDC00 && I + 1 < S.size() && S[I + 1] >= 0xDC00 && S[I + 1] < 0xE000)
            C = 0x10000 + ((C - 0xD800) << 10) + (S[++I] - 0xDC00);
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
    return Out;
}

// Only ASCII messages are built from bytes; the texts below are written as UTF-16 literals.
[[maybe_unused]] std::u16string FromAscii(const std::string& S) { return std::u16string(S.begin(), S.end()); }

char16_t* Alloc(const std::u16string& S)
{
    auto* P = static_cast<char16_t*>(std::calloc(S.size() + 1, sizeof(char16_t)));
    std::memcpy(P, S.data(), S.size() * sizeof(char16_t));
    return P;
}

[[maybe_unused]] std::vector<std::string> InputFiles(const char16_t* Input)
{
    std::vector<std::string> Files;
    std::u16string Line;
    for (const char16_t* P = Input; P && *P; ++P) {
        if (*P == u'\r' || *P == u'\n') {
            if (!Line.empty())
                Files.push_back(ToUtf8(Line));
            Line.clear();
        } else {
            Line += *P;
        }
    }
    if (!Line.empty())
        Files.push_back(ToUtf8(Line));
    return Files;
}

[[maybe_unused]] std::string ReadFile(const std::string& Name)
{
    std::ifstream In(Name, std::ios::binary);
    std::ostringstream S;
    S << In.rdbuf();
    return S.str();
}

[[maybe_unused]] std::string Lower(std::string S)
{
    for (char& C : S)
        if (C >= 'A' && C <= 'Z')
            C = char(C - 'A' + 'a');
    return S;
}

struct TLink {
    std::string Href, Title;
};

// Every <a href="...">title</a> of an HTML text.
[[maybe_unused]] std::vector<TLink> HtmlLinks(const std::string& Html)
{
    std::vector<TLink> Links;
    const std::string L = Lower(Html);
    for (size_t P = L.find("<a href=\""); P != std::string::npos; P = L.find("<a href=\"", P + 1)) {
        const size_t H = P + 9, HE = L.find('"', H);
        const size_t T = HE == std::string::npos ? HE : L.find('>', HE);
        const size_t TE = T == std::string::npos ? T : L.find("</a>", T);
        if (TE == std::string::npos)
            break;
        Links.push_back({Html.substr(H, HE - H), Html.substr(T + 1, TE - T - 1)});
    }
    return Links;
}

// Every <bookmark href="..."><title>...</title> of an XBEL text.
[[maybe_unused]] std::vector<TLink> XbelLinks(const std::string& Xml)
{
    std::vector<TLink> Links;
    for (size_t P = Xml.find("<bookmark href=\""); P != std::string::npos;
         P = Xml.find("<bookmark href=\"", P + 1)) {
        const size_t H = P + 16, HE = Xml.find('"', H);
        const size_t T = HE == std::string::npos ? HE : Xml.find("<title>", HE);
        const size_t TE = T == std::string::npos ? T : Xml.find("</title>", T);
        if (TE == std::string::npos)
            break;
        Links.push_back({Xml.substr(H, HE - H), Xml.substr(T + 7, TE - T - 7)});
    }
    return Links;
}

}  // namespace

extern "C" {

#if defined(SAMPLE_PLUGIN_FULL)

char16_t* GetPluginInfo() { return Alloc(u"HTML\r\nsample\r\nthird line"); }

char16_t* GetPluginVersionInfo()
{
    return Alloc(u"ProductName=Sample\r\nFileVersion=1.0.1.0\r\nCompanyName=Tollimar\r\n"
                 u"FileDescription=HTML のリンクと XBEL の相互変換\r\n");
}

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

void FreeString(char16_t* Text) { std::free(Text); }

char16_t* ConvertToXBEL(const char16_t* Input, const char16_t* Output)
{
    if (!Input)
        return nullptr;
    std::vector<TLink> Links;
    for (const std::string& F : InputFiles(Input))
        for (const TLink& L : HtmlLinks(ReadFile(F)))
            Links.push_back(L);
    std::ofstream Out(ToUtf8(Output) + "converted.xml", std::ios::binary);
    Out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<xbel version=\"1.0\">\n";
    for (const TLink& L : Links)
        Out << "  <bookmark href=\"" << L.Href << "\"><title>" << L.Title << "</title></bookmark>\n";
    Out << "</xbel>\n";
    if (!Out)
        return Alloc(u"converted.xml を書けません");
    return Alloc(FromAscii(std::to_string(Links.size())) + u" 件のブックマークを変換しました");
}

char16_t* ConvertFromXBEL(const char16_t* Input, const char16_t* Output)
{
    if (!Input)
        return nullptr;
    std::vector<TLink> Links;
    for (const std::string& F : InputFiles(Input))
        for (const TLink& L : XbelLinks(ReadFile(F)))
            Links.push_back(L);
    std::ofstream Out(ToUtf8(Output) + "bookmarks.html", std::ios::binary);
    Out << "<!DOCTYPE NETSCAPE-Bookmark-file-1>\n<DL><p>\n";
    for (const TLink& L : Links)
        Out << "    <DT><A HREF=\"" << L.Href << "\">" << L.Title << "</A>\n";
    Out << "</DL><p>\n";
    return Alloc(FromAscii(std::to_string(Links.size())) + u" 件のブックマークを変換しました");
}

#elif defined(SAMPLE_PLUGIN_TWO_LINES)

char16_t* GetPluginInfo() { return Alloc(u"two\r\nlines"); }
char16_t* ConvertToXBEL(const char16_t*, const char16_t*) { return Alloc(u"never"); }

#elif defined(SAMPLE_PLUGIN_THROWS)

char16_t* GetPluginInfo() { return Alloc(u"[]\nthrows\nthird"); }
char16_t* ConvertToXBEL(const char16_t*, const char16_t*) { throw std::runtime_error("broken input"); }

#elif defined(SAMPLE_PLUGIN_NULL)

char16_t* GetPluginInfo() { return Alloc(u"null\r\nreturns\r\nnothing\r\n"); }
char16_t* ConvertToXBEL(const char16_t*, const char16_t*) { return nullptr; }
char16_t* ConvertFromXBEL(const char16_t*, const char16_t*) { return nullptr; }

#endif

}  // extern "C"
