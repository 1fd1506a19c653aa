// XBEL read by Trasklet's shipped plug-in (UTF-8, UTF-16 with its byte-order mark, other
// programs' metadata, prefixes their files use without declaring them, GLib's groups and the
// markup kept of its other metadata): the whole input is the file. Any input is read or refused with a reason;
// what was read must make HTML and XBEL that read back with the same items and are written
// again the same.

#include "converter/plugins/NetscapeBookmarks.h"

#include "fuzz/FuzzSupport.h"
#include "fuzz/NetscapeRoundTrip.h"

#include <cstddef>
#include <cstdint>

using namespace Trasklet::Netscape;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
    TBookmarkFile File;
    QString Error;
    if (!ReadXBEL(FuzzBytes(Data, Size), File, Error)) {
        if (Error.isEmpty())
            FuzzFault("refused without a reason");
        return 0;
    }
    FuzzWritersReadBack(File);
    return 0;
}
