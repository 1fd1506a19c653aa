// The information and version texts a conversion plug-in hands to Trasklet: UTF-16 lines,
// split into lines and read as Key=Value pairs.
#include "converter/PluginHost.h"

#include <cstddef>
#include <cstdint>

using namespace Trasklet;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
    const QString Text = QString::fromUtf16(reinterpret_cast<const char16_t*>(Data), qsizetype(Size / 2));
    const QStringList Lines = SplitInfoLines(Text);
    const QMap<QString, QString> Values = ParseVersionInfo(Text);
    const QString Title = PluginTitle(Values.value(QStringLiteral("ProductName")),
                                      Values.value(QStringLiteral("FileVersion")));
    return Lines.size() + Title.size() >= 0 ? 0 : 1;
}
