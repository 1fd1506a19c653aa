// Page titles from servers: the input is the beginning of a page as it arrives. Whatever the
// bytes and their charset declaration, the title comes out trimmed (no blank or control
// character at either end) and never longer than the bytes it was cut from allow.
#include "bookmarks/editor/TitleFetch.h"

#include "fuzz/FuzzSupport.h"

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
    const QByteArray Input = FuzzBytes(Data, Size);
    const std::optional<QString> Title = ExtractPageTitle(Input);
    if (!Title)
        return 0;
    if (!Title->isEmpty() && (Title->front() <= u' ' || Title->back() <= u' '))
        FuzzFault("untrimmed title");
    // Every decoder gives at most one UTF-16 unit per byte, two for UTF-8's four-byte forms.
    if (Title->size() > 2 * TBookmarkTitleFetcher::TitleBytes)
        FuzzFault("title longer than its bytes");
    return 0;
}
