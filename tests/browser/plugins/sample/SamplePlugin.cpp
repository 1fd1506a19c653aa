// A plug-in for the host's tests. SetHost writes "plugin-marker.txt" into the data folder the
// host names: one line per host function it tried, with the answer and the host's error text.
// Built without the entry point (SAMPLE_PLUGIN_NO_ENTRY) it announces no plug-in; the other
// variants misbehave in SetHost (SAMPLE_PLUGIN_THROWS lets an exception out, SAMPLE_PLUGIN_CRASHES
// takes the process down) or open two pages there (SAMPLE_PLUGIN_OPENS_PAGES, their IDs in
// "plugin-pages.txt"). SAMPLE_PLUGIN_THREAD_CALLS calls the host from a thread of its own after
// SetHost has returned, as a plug-in with a timer would: it opens a page and the lines of
// "plugin-thread-urls.txt" of the data folder, refuses an empty list, and writes the answers
// into "plugin-thread.txt" (the file appears whole); then it calls on until the host refuses,
// writes that answer into "plugin-thread-end.txt" and ends, and is joined when the plug-in is
// unloaded. SAMPLE_PLUGIN_SLOW takes 20 seconds in SetHost after it has written its marker, as a
// plug-in that waits for a server would.
#include "browser/plugins/PluginHostAbi.h"

#include <chrono>
#include <cstdio>
#include <stdexcept>
#include <string>
#include <thread>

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

#if defined(SAMPLE_PLUGIN_THREAD_CALLS)
std::string ReadFile(const std::string& Path)
{
    std::string R;
    if (FILE* F = std::fopen(Path.c_str(), "rb")) {
        char Buffer[4096];
        for (size_t N; (N = std::fread(Buffer, 1, sizeof Buffer, F)) > 0;)
            R.append(Buffer, N);
        std::fclose(F);
    }
    return R;
}

void WriteFile(const std::string& Path, const std::string& Text)
{
    const std::string Part = Path + ".part";
    if (FILE* F = std::fopen(Part.c_str(), "wb")) {
        std::fwrite(Text.data(), 1, Text.size(), F);
        std::fclose(F);
        std::rename(Part.c_str(), Path.c_str());
    }
}

// Joined at unload, when the library's static objects go.
struct TJoinedThread {
    std::thread Thread;
    ~TJoinedThread()
    {
        if (Thread.joinable())
            Thread.join();
    }
} Worker;

void CallFromThread(const TWendlarixPluginHost* Host, std::string Folder)
{
    void* C = Host->Context;
    std::string Out;
    // The code is had before the text is read.
    const auto Line = [&](const char* Name, int Code) {
        Out += std::string(Name) + "=" + std::to_string(Code) + ":" + Utf8(Host->LastError(C)) + "\n";
    };
    int32_t ID = 0;
    Line("NewBrowser", Host->NewBrowser(C, u"about:blank", &ID));
    Out += "id=" + std::to_string(ID) + "\n";
    // The refusal's text is this thread's.
    Line("OpenURLs-null", Host->OpenURLs(C, nullptr));
    std::u16string List;
    for (char Ch : ReadFile(Folder + "plugin-thread-urls.txt"))
        List += char16_t(static_cast<unsigned char>(Ch));
    Line("OpenURLs", Host->OpenURLs(C, List.c_str()));
    Line("AddLogPage", Host->AddLogPage(C, u"x"));
    const size_t Needed = Host->GetDataFolder(C, nullptr, 0);
    std::u16string Again(Needed, u'\0');
    Host->GetDataFolder(C, Again.data(), Again.size());
    Again.resize(Needed ? Needed - 1 : 0);
    Out += "folder=" + Utf8(Again.c_str()) + "\n";
    Out += std::string("form=") + (Host->HostForm(C) ? "set" : "null") + "\n";
    WriteFile(Folder + "plugin-thread.txt", Out);
    // Then it calls on until the host, unloading, answers no more.
    int Code = WLX_PLUGIN_OK;
    while ((Code = Host->HostIgnoreText(C, u"x")) == WLX_PLUGIN_OK)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    Out.clear();
    Line("HostIgnoreText", Code);
    WriteFile(Folder + "plugin-thread-end.txt", Out);
}
#endif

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
#if defined(SAMPLE_PLUGIN_THREAD_CALLS)
        Worker.Thread = std::thread(CallFromThread, Host, Utf8(Folder.c_str()));
#endif
        const std::string Path = Utf8(Folder.c_str()) + "plugin-marker.txt";
        if (FILE* F = std::fopen(Path.c_str(), "ab")) {
            std::fwrite(Out.data(), 1, Out.size(), F);
            std::fclose(F);
        }
#if defined(SAMPLE_PLUGIN_SLOW)
        std::this_thread::sleep_for(std::chrono::seconds(20));
#endif
        return 0;
    } catch (...) {
        return 2;
    }
}
#endif
