// Bookmark HTML as browsers export it, read by Trasklet's shipped plug-in: the whole input is
// the file. Any input is read or refused with a reason (a file cut short is read, with a
// warning); what was read must make XBEL and HTML that read back with the same items, are
// written again the same, and whose HTML is never taken for a file cut short.

#include "converter/plugins/NetscapeBookmarks.h"

#include "fuzz/FuzzSupport.h"
#include "fuzz/NetscapeRoundTrip.h"

#include <cstddef>
#include <cstdint>

using namespace Trasklet::Netscape;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
    TBookmarkFile File;
    QString Error, Warning;
    if (!ReadNetscapeHTML(FuzzBytes(Data, Size), File, Error, Warning)) {
        if (Error.isEmpty())
            FuzzFault("refused without a reason");
        return 0;
    }
    FuzzWritersReadBack(File);
    return 0;
}
