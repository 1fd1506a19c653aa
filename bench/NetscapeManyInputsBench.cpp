// Trasklet's shipped plug-in (netscape.bcp, loaded as Trasklet loads it) converting many small
// bookmark files in one run, 500 to 3,000 of them: before anything is written, every output is
// checked against every input for being the same file, so the time per file has to stay the same
// as the count grows (the complexity fit below reads "N"). The baseline does the plain file work
// of the same run with the library: each input read and written out whole through QSaveFile.

// Built where the plug-in is (the build defines its path).
#ifdef WLX_NETSCAPE_PLUGIN

#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <dlfcn.h>

#include <map>
#include <memory>

namespace {

using TConvert = char16_t* (*)(const char16_t* Input, const char16_t* Output);
using TFree = void (*)(char16_t* Text);
using TFailed = int (*)();

const QByteArray SmallFile = "<!DOCTYPE NETSCAPE-Bookmark-file-1>\n<TITLE>Bookmarks</TITLE>\n<H1>Bookmarks</H1>\n<DL><p>\n"
                             "<DT><H3 ADD_DATE=\"1600000000\">Folder</H3>\n<DL><p>\n"
                             "<DT><A HREF=\"https://example.com/a\" ADD_DATE=\"1600000001\">A</A>\n"
                             "<DT><A HREF=\"https://example.com/b\" ADD_DATE=\"1600000002\">B</A>\n</DL><p>\n</DL><p>\n";

// N input files and an output folder, made once for each count.
struct TManyInputs {
    QTemporaryDir Dir;
    QString List;
    QStringList Names;
    QString Out;
    bool Ok = true;
    explicit TManyInputs(int Count)
    {
        Out = Dir.filePath(QStringLiteral("out"));
        Ok = Dir.isValid() && QDir().mkpath(Out) && QDir().mkpath(Dir.filePath(QStringLiteral("in")));
        for (int I = 0; I < Count && Ok; ++I) {
            const QString Name = Dir.filePath(QStringLiteral("in/bookmarks-%1.html").arg(I));
            QFile F(Name);
            Ok = F.open(QIODevice::WriteOnly) && F.write(SmallFile) == SmallFile.size();
            Names << Name;
        }
        List = Names.join(QStringLiteral("\r\n"));
    }
};

TManyInputs& Inputs(int Count)
{
    static std::map<int, std::unique_ptr<TManyInputs>> Made;
    auto& P = Made[Count];
    if (!P)
        P = std::make_unique<TManyInputs>(Count);
    return *P;
}

struct TPlugin {
    void* Handle = ::dlopen(WLX_NETSCAPE_PLUGIN, RTLD_NOW | RTLD_LOCAL);
    TConvert Convert = Handle ? reinterpret_cast<TConvert>(::dlsym(Handle, "ConvertToXBEL")) : nullptr;
    TFree Free = Handle ? reinterpret_cast<TFree>(::dlsym(Handle, "FreeString")) : nullptr;
    TFailed Failed = Handle ? reinterpret_cast<TFailed>(::dlsym(Handle, "ConvertFailed")) : nullptr;
};

void BM_NetscapeManyInputs(benchmark::State& State)
{
    static TPlugin Plugin;
    TManyInputs& In = Inputs(int(State.range(0)));
    if (!Plugin.Convert || !Plugin.Free || !Plugin.Failed) {
        State.SkipWithError("the plug-in " WLX_NETSCAPE_PLUGIN " cannot be loaded");
        return;
    }
    if (!In.Ok) {
        State.SkipWithError("the input files cannot be written");
        return;
    }
    for (auto _ : State) {
        char16_t* Message = Plugin.Convert(reinterpret_cast<const char16_t*>(In.List.utf16()), reinterpret_cast<const char16_t*>(In.Out.utf16()));
        const bool Failed = Plugin.Failed();
        Plugin.Free(Message);
        if (Failed)
            State.SkipWithError("the conversion failed");
    }
    State.SetComplexityN(State.range(0));
    State.SetItemsProcessed(State.iterations() * State.range(0));
}

void BM_NetscapeManyInputsBaselineCopy(benchmark::State& State)
{
    TManyInputs& In = Inputs(int(State.range(0)));
    if (!In.Ok) {
        State.SkipWithError("the input files cannot be written");
        return;
    }
    for (auto _ : State)
        for (const QString& Name : In.Names) {
            QFile F(Name);
            QSaveFile Out(In.Out + u'/' + Name.section(u'/', -1));
            if (!F.open(QIODevice::ReadOnly) || !Out.open(QIODevice::WriteOnly) || Out.write(F.readAll()) < 0 || !Out.commit())
                State.SkipWithError("the baseline cannot copy");
        }
    State.SetComplexityN(State.range(0));
    State.SetItemsProcessed(State.iterations() * State.range(0));
}

}  // namespace

BENCHMARK(BM_NetscapeManyInputs)->Arg(500)->Arg(1000)->Arg(2000)->Arg(3000)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);
BENCHMARK(BM_NetscapeManyInputsBaselineCopy)->Arg(500)->Arg(1000)->Arg(2000)->Arg(3000)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);

#endif
