// The hand-off of a second start: the input is the message data (UTF-16LE text); the arguments
// read from it must build the same text again.
#include "RUV/RuvAppInstances.h"

#include "fuzz/FuzzSupport.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
    const QString Text = TAppInstances::ReadMessage(FuzzBytes(Data, Size));
    QStringList Args;
    FuzzRun([&] { Args = SplitHandOffText(Text); });
    const QString Again = BuildHandOffText(Args);
    if (!Text.startsWith(Again))
        FuzzFault("the arguments read do not build the text they came from");
    if (SplitHandOffText(Again) != Args)
        FuzzFault("a built text does not read back as its arguments");
    return 0;
}
