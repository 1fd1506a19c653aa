// File names from a server: the input is a Content-Disposition field value (bytes as they
// arrive). The name it gives, and the input itself read as an address and as a name, must come
// out of the safe-name step without a path separator, a control character or a leading dot,
// within the byte limit, and unchanged by a second pass.
#include "browser/downloads/DownloadNames.h"

#include "fuzz/FuzzSupport.h"

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <cstdint>

namespace {

void CheckSafe(const QString& Name)
{
    const QString S = SafeDownloadName(Name);
    if (S.toUtf8().size() > MaxFileNameBytes || S.contains(u'/') || S.contains(u'\\') || S.startsWith(u'.'))
        FuzzFault("unsafe name");
    for (char32_t C : S.toUcs4())
        if (C < 0x20 || C == 0x7F)
            FuzzFault("control character in a name");
    if (SafeDownloadName(S) != S)
        FuzzFault("a second pass changes the name");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
    const QByteArray Input = FuzzBytes(Data, Size);
    CheckSafe(ContentDispositionFileName(Input));
    CheckSafe(URLFileName(QString::fromUtf8(Input)));
    CheckSafe(QString::fromUtf8(Input));
    CheckSafe(QString::fromLatin1(Input));
    return 0;
}
