// History.dat: the whole input is the file. Any input loads (what cannot be read is left out,
// never raised); what loaded must save and load again to the same records. The clock is fixed,
// so the 15-day rule keeps the same records on every run.

#include "bookmarks/HistoryLists.h"
#include "fuzz/FuzzSupport.h"
#include "support/StoreTesting.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
    FixedClock Clock(StoreTestUtc());
    FuzzRun([&] {
        TBrowserHistoryList L;
        TMemoryStream Input(FuzzBytes(Data, Size));
        L.LoadFromStream(&Input);
        TMemoryStream Output;
        L.SaveToStream(&Output);
        Output.SetPosition(0);
        TBrowserHistoryList Again;
        Again.LoadFromStream(&Output);
        if (!Again.LoadComplete() || Again.Count() != L.Count())
            FuzzFault("a saved history does not load again");
        for (int I = 0; I < L.Count(); ++I)
            if (Again.GetItem(I)->URL != L.GetItem(I)->URL || Again.GetItem(I)->Title != L.GetItem(I)->Title)
                FuzzFault("a saved history loads other records");
    });
    return 0;
}
