// A file of the argument spool as the running window reads it: the arguments taken from it
// must write the very same file again, and anything else is refused whole.
#include "RUV/RuvArgumentSpool.h"

#include "fuzz/FuzzSupport.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
    const QByteArray Bytes = FuzzBytes(Data, Size);
    QStringList Args;
    bool Read = false;
    FuzzRun([&] { Read = DecodeSpoolFile(Bytes, Args); });
    if (!Read && !Args.isEmpty())
        FuzzFault("a refused file left arguments behind");
    if (Read && EncodeSpoolFile(Args) != Bytes)
        FuzzFault("the arguments read do not write the file they came from");
    return 0;
}
