// The answer of Trasklet's plug-in reader process about one plug-in (whatever the plug-in made
// of it): the frame is read whole or refused, the scan makes its list entries of it, and what
// was read is written and read back the same.
#include "converter/PluginHost.h"
#include "converter/PluginReader.h"

#include "fuzz/FuzzSupport.h"

#include <cstddef>
#include <cstdint>

using namespace Trasklet;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
    const std::optional<TPluginAnswer> Answer = DecodePluginAnswer(FuzzBytes(Data, Size));
    if (!Answer)
        return 0;
    TPluginScan Scan;
    std::array<QString, 2> Last{QStringLiteral("Sample  v1.0.1"), QString()};
    FuzzRun([&] { AddPluginEntries(QStringLiteral("/p/plugin/a.bcp"), *Answer, Scan, Last); });
    for (int Page = 0; Page < 2; ++Page) {
        if (Scan.Pages[Page].size() > 1
            || (!Scan.Pages[Page].isEmpty() && !(Answer->Exports & (1u << Page))))
            FuzzFault("a plug-in is listed on a page it has no export for");
        if (Scan.Selected[Page] >= int(Scan.Pages[Page].size()))
            FuzzFault("the selected entry is not in the list");
    }
    const std::optional<TPluginAnswer> Again = DecodePluginAnswer(EncodePluginAnswer(*Answer));
    if (!Again || Again->Listed != Answer->Listed || Again->Info != Answer->Info
        || Again->Version != Answer->Version || Again->Exports != Answer->Exports || Again->Icon != Answer->Icon)
        FuzzFault("an answer read does not read back the same");
    return 0;
}
