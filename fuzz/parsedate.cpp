// ParseDate: the text is parsed as a date of a header, a feed or a file; a date it accepts is
// taken apart again.

#include "RUV/RuvDateTime.h"
#include "fuzz/FuzzSupport.h"
#include "fuzz/FuzzText.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
    for (const QString& Text : FuzzTexts(FuzzBytes(Data, Size))) {
        FuzzRun([&] {
            const TDateTime T = ParseDate(Text);
            int Year, Month, Day;
            DecodeDateEx(T, Year, Month, Day);
            FindMonth(Text, Year);
        });
    }
    return 0;
}
