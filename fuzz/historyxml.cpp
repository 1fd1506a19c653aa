// The XML files of the history lists: the input is read as an XML history import (History.xml)
// and as Recentry.xml. Neither raises for what the file holds; the recently-closed list that
// loaded must save and load again to the same records (less the control characters XML cannot hold).

#include "Common/XMLTrees.h"
#include "bookmarks/HistoryLists.h"
#include "fuzz/FuzzSupport.h"
#include "support/StoreTesting.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
    FixedClock Clock(StoreTestUtc());
    const QByteArray Bytes = FuzzBytes(Data, Size);
    FuzzRun([&] {
        TBrowserHistoryList L;
        TMemoryStream Input(Bytes);
        L.ImportFromXMLStream(&Input);
        for (int I = 1; I < L.Count(); ++I)
            if (CompareHistoryURL(L.GetItem(I - 1)->URL, L.GetItem(I)->URL) >= 0)
                FuzzFault("the imported history is out of order");
    });
    FuzzRun([&] {
        TBrowserRecentryList L;
        TMemoryStream Input(Bytes);
        L.LoadFromStream(&Input);
        TMemoryStream Output;
        L.SaveToStream(&Output);
        Output.SetPosition(0);
        TBrowserRecentryList Again;
        Again.LoadFromStream(&Output);
        if (Again.Count() != L.Count())
            FuzzFault("a saved recently-closed list does not load again");
        // XML has no form for most control characters: the save leaves them out.
        qsizetype Dropped = 0;
        for (int I = 0; I < L.Count(); ++I)
            if (Again.GetItem(I)->URL != DropXMLControls(L.GetItem(I)->URL, Dropped))
                FuzzFault("a saved recently-closed list loads other addresses");
    });
    return 0;
}
