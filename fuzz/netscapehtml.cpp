// Bookmark HTML as browsers export it, read by Trasklet's shipped plug-in: the whole input is
// the file. Any input is read or refused with a reason; what was read must make XBEL and HTML
// that read back with the same number of bookmarks, folders and separators.

#include "converter/plugins/NetscapeBookmarks.h"

#include "fuzz/FuzzSupport.h"

#include <cstddef>
#include <cstdint>

using namespace Trasklet::Netscape;

namespace {

bool SameCounts(const TItem& A, const TItem& B)
{
    const TItemCounts X = CountItems(A), Y = CountItems(B);
    return X.Bookmarks == Y.Bookmarks && X.Folders == Y.Folders && X.Separators == Y.Separators;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
    TBookmarkFile File;
    QString Error;
    if (!ReadNetscapeHTML(FuzzBytes(Data, Size), File, Error)) {
        if (Error.isEmpty())
            FuzzFault("refused without a reason");
        return 0;
    }
    TBookmarkFile Back;
    if (!ReadXBEL(WriteXBEL(File), Back, Error))
        FuzzFault(qPrintable(QStringLiteral("written XBEL does not read: ") + Error));
    if (!SameCounts(File.Root, Back.Root))
        FuzzFault("XBEL lost items");
    if (!ReadNetscapeHTML(WriteNetscapeHTML(File), Back, Error))
        FuzzFault(qPrintable(QStringLiteral("written HTML does not read: ") + Error));
    if (!SameCounts(File.Root, Back.Root))
        FuzzFault("HTML lost items");
    return 0;
}
