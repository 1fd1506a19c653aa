// A plug-in for the host's tests. SetHost writes "plugin-marker.txt" into the data folder the
// host names: one line per host function it tried, with the answer and the host's error text.
// Built without the entry point (SAMPLE_PLUGIN_NO_ENTRY) it announces no plug-in; the other
// variants misbehave in SetHost (SAMPLE_PLUGIN_THROWS lets an exception out, SAMPLE_PLUGIN_CRASHES
// takes the process down) or open two pages there (SAMPLE_PLUGIN_OPENS_PAGES, their IDs in
// "plugin-pages.txt").
#include "browser/plugins/PluginHostAbi.h"

#include <cstdio>
#include <stdexcept>
#include <string>

namespace {

[[maybe_unused]] std::string Utf8(const char16_t* Text)
{
    std::string R;
    for (const char16_t* P = Text; P && *P; ++P) {
        char32_t C = *P;
        if (C >= 0xD800 && C < 0xDC00 && P[1] >= 0xDC00 && P[1] < 0xE000) {
            C = 0x10000 + ((C - 0xD800) << 10) + (P[1] - 0xDC00);
            ++P;
        }
        if (C < 0x80) {
            R += char(C);
        } else if (C < 0x800) {
            R += char(0xC0 | (C >> 6));
            R += char(0x80 | (C & 0x3F));
        } else if (C < 0x10000) {
            R += char(0xE0 | (C >> 12));
            R += char(0x80 | ((C >> 6) & 0x3F));
            R += char(0x80 | (C & 0x3F));
        } else {
            R += char(0xF0 | (C >> 18));
            R += char(0x80 | ((C >> 12) & 0x3F));
            R += char(0x80 | ((C >> 6) & 0x3F));
            R += char(0x80 | (C & 0x3F));
        }
    }
    return R;
}

}  // namespace

#ifndef SAMPLE_PLUGIN_NO_ENTRY
extern "C" __attribute__((visibility("default"))) int WendlarixPluginSetHost(const TWendlarixPluginHost* Host)
{
#if defined(SAMPLE_PLUGIN_THROWS)
    // Out of the plug-in, across the boundary.
    if (Host)
        throw std::runtime_error("broken on purpose");
#elif defined(SAMPLE_PLUGIN_CRASHES)
    if (Host)
        __builtin_trap();
#endif
    try {
        if (!Host || Host->Size < sizeof(TWendlarixPluginHost))
            return 1;
        void* C = Host->Context;
        const size_t Needed = Host->GetDataFolder(C, nullptr, 0);
        std::u16string Folder(Needed, u'\0');
        Host->GetDataFolder(C, Folder.data(), Folder.size());
        Folder.resize(Needed - 1);
        std::string Out = "folder=" + Utf8(Folder.c_str()) + "\n";
        const auto Line = [&](const char* Name, int Code) {
            Out += std::string(Name) + "=" + std::to_string(Code) + ":" + Utf8(Host->LastError(C)) + "\n";
        };
        Line("AddLogPage", Host->AddLogPage(C, u"log"));
        Line("RequestDock", Host->RequestDock(C, nullptr, 0));
        Line("RegisterActionUnion", Host->RegisterActionUnion(C, nullptr));
        Line("UnregisterActionUnion", Host->UnregisterActionUnion(C, nullptr));
        Line("HostIgnoreText", Host->HostIgnoreText(C, u"x"));
        Out += "zero=" + std::to_string(Host->HostReservedZero(C)) + "\n";
        void* Form = Host->HostForm(C);
        Out += std::string("forms=") +
               (Form && Form == Host->HostGetForm(C, nullptr) && Form == Host->HostGetFormEx(C, nullptr, nullptr) ? "same"
                                                                                                                  : "differ") +
               "\n";
#if defined(SAMPLE_PLUGIN_OPENS_PAGES)
        int32_t First = 0, Second = 0;
        Host->NewBrowser(C, u"about:blank", &First);
        Host->NewBrowser(C, u"about:blank", &Second);
        if (FILE* F = std::fopen((Utf8(Folder.c_str()) + "plugin-pages.txt").c_str(), "wb")) {
            std::fprintf(F, "%d %d\n", int(First), int(Second));
            std::fclose(F);
        }
#endif
        const std::string Path = Utf8(Folder.c_str()) + "plugin-marker.txt";
        if (FILE* F = std::fopen(Path.c_str(), "ab")) {
            std::fwrite(Out.data(), 1, Out.size(), F);
            std::fclose(F);
        }
        return 0;
    } catch (...) {
        return 2;
    }
}
#endif
