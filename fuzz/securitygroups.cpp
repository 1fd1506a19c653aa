// SecurityGroup.ini: the whole input is the file. What loads is written again; reading that
// back and writing it once more must give the same bytes, or a save would change the groups.
#include "settings/BrowserSecurities.h"

#include "fuzz/FuzzSupport.h"
#include "platform/Classes.h"

#include <cstddef>
#include <cstdint>

namespace {

QByteArray Saved(TBrowserSecuritiesList& List)
{
    TMemoryStream Out;
    List.SaveToStream(&Out);
    return Out.Bytes();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
    TBrowserSecuritiesList List;
    TMemoryStream In(FuzzBytes(Data, Size));
    bool Loaded = false;
    FuzzRun([&] {
        List.LoadFromStream(&In);
        Loaded = true;
    });
    if (!Loaded)
        return 0;
    for (const TBrowserSecuritiesRec* Rec : List)
        if (Rec->Options & ~AllBrowserSecurities)
            FuzzFault("a switch beyond the seven");
    const QByteArray First = Saved(List);
    TBrowserSecuritiesList Again;
    TMemoryStream Back(First);
    Again.LoadFromStream(&Back);
    if (Again.Count() != List.Count())
        FuzzFault("the saved groups read back as another number of groups");
    if (Saved(Again) != First)
        FuzzFault("the saved groups do not survive a second save");
    return 0;
}
