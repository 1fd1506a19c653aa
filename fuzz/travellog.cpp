// The travel-log stream of a page (kept with recently closed pages and in LastWnd.xml): a read
// either refuses the bytes or gives two lists that, written again, read back the same.

#include "browser/pages/IETravelLog.h"
#include "RUV/RuvClasses.h"
#include "fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
    const QByteArray Bytes = FuzzBytes(Data, Size);
    FuzzRun([&] {
        TMemoryStream In(Bytes);
        TTravelLogEntries Back, Forward;
        ReadTravelLogStream(&In, Back, Forward);
        TMemoryStream Out;
        WriteTravelLogStream(&Out, Back, Forward);
        Out.SetPosition(0);
        TTravelLogEntries Back2, Forward2;
        ReadTravelLogStream(&Out, Back2, Forward2);
        if (Back2 != Back || Forward2 != Forward)
            FuzzFault("a written log reads back otherwise");
    });
    return 0;
}
