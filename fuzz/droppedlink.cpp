// A link dropped or pasted from another program: the input is split at 0x1F bytes into the
// text/x-moz-url, text/html, text/uri-list and text/plain parts; whatever it holds must be
// answered without a crash, and an address that is found never starts with "-".
#include "bookmarks/editor/BookmarkEditor.h"

#include <QByteArray>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
    const QList<QByteArray> Parts = QByteArray(reinterpret_cast<const char*>(Data), qsizetype(Size)).split('\x1f');
    QString URL, Title;
    if (ReadDroppedLinkBytes(Parts.value(0), Parts.value(1), Parts.value(2), Parts.value(3), URL, Title)
        && (URL.isEmpty() || URL.startsWith(QLatin1Char('-')) || Title.isEmpty()))
        std::abort();
    return 0;
}
