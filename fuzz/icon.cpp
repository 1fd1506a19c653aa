// Favicons and icon files: the whole input is the .ico stream. The chosen image is rendered and
// rebuilt (with and without colour reduction, by the input's length) and every image of the
// file is decoded.
#include "controls/IconObjs.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
    const QByteArray Bytes(reinterpret_cast<const char*>(Data), qsizetype(Size));
    TMemoryStream Stream(Bytes);
    TAdvancedIcon Icon;
    LoadIconFromStream(Stream, 16, 16, Icon, (Size & 1) != 0);

    TMemoryStream Again(Bytes);
    TMultiIcon Icons;
    if (Icons.LoadFromStream(Again))
        for (int I = 0; I < Icons.Images().Count(); ++I)
            Icons.Images().Items(I)->GetHandle();
    return 0;
}
