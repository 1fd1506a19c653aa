// The check of a text file that was read (is it whole, or damaged?) over any bytes, and what a
// list of lines does with them: whatever a list read from damaged bytes writes back is whole
// text again, so the next start finds nothing to keep aside.
#include "platform/Classes.h"
#include "platform/DamagedFiles.h"
#include "platform/WideStrings.h"

#include "fuzz/FuzzSupport.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
    const QByteArray Bytes = FuzzBytes(Data, Size);
    FuzzRun([&] {
        (void)TextFileDamage(Bytes);
        TWideStringList List;
        TMemoryStream In(Bytes);
        List.LoadFromStream(&In);
        TMemoryStream Out;
        List.SaveToStream(&Out);
        const QString Why = TextFileDamage(Out.Bytes());
        if (!Why.isEmpty())
            FuzzFault(qPrintable(QStringLiteral("a list writes damaged text: ") + Why));
    });
    return 0;
}
