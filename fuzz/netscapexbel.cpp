// XBEL read by Trasklet's shipped plug-in (UTF-8, UTF-16 with its byte-order mark, other
// programs' metadata): the whole input is the file. Any input is read or refused with a reason;
// what was read must make HTML that reads back with the same number of items.

#include "converter/plugins/NetscapeBookmarks.h"

#include "fuzz/FuzzSupport.h"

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
    TBookmarkFile Back;
    if (!ReadNetscapeHTML(WriteNetscapeHTML(File), Back, Error))
        FuzzFault(qPrintable(QStringLiteral("written HTML does not read: ") + Error));
    const TItemCounts X = CountItems(File.Root), Y = CountItems(Back.Root);
    if (X.Bookmarks != Y.Bookmarks || X.Folders != Y.Folders || X.Separators != Y.Separators)
        FuzzFault("HTML lost items");
    if (!ReadXBEL(WriteXBEL(File), Back, Error))
        FuzzFault(qPrintable(QStringLiteral("written XBEL does not read: ") + Error));
    return 0;
}
