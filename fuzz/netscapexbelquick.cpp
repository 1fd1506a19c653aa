// The two XML readers under Trasklet's XBEL reading: the quick one may leave a file to the
// full one, but what it takes the full one takes too, with the same tree.

#include "converter/plugins/NetscapeBookmarks.h"

#include "fuzz/FuzzSupport.h"

#include <cstddef>
#include <cstdint>

using namespace Trasklet::Netscape;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
    const QByteArray Bytes = FuzzBytes(Data, Size);
    TBookmarkFile Quick;
    if (!ReadXBELQuickly(Bytes, Quick))
        return 0;
    TBookmarkFile Full;
    QString Error;
    if (!ReadXBELFully(Bytes, Full, Error))
        FuzzFault(qPrintable(QStringLiteral("the quick reader takes what the full one refuses: ") + Error));
    if (!(Quick == Full))
        FuzzFault("the two readers read another tree");
    return 0;
}
