// The program name of a desktop entry, as the question before handing an address to another
// program shows it: never longer than its bound, never a control character in it.
#include "browser/pages/OutsideSchemes.h"

#include "fuzz/FuzzSupport.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
    const QByteArray Text = FuzzBytes(Data, Size);
    for (const QString& Language : {QStringLiteral("ja_JP"), QString()}) {
        QString Name;
        FuzzRun([&] { Name = DesktopEntryName(Text, Language); });
        if (Name.size() > 200)
            FuzzFault("the name is longer than its bound");
        for (const QChar C : Name)
            if (C.unicode() < 0x20 || C.unicode() == 0x7F)
                FuzzFault("the name holds a control character");
        if (Name != Name.trimmed())
            FuzzFault("the name has blanks at an end");
    }
    return 0;
}
