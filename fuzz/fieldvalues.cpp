// TFieldValueList load: the bytes are read as the list's UTF-16LE lines, and as a "name=value;"
// text. A list that loads saves into a stream that loads and saves to the same bytes again.

#include "RUV/RuvList.h"
#include "platform/Classes.h"
#include "fuzz/FuzzSupport.h"

namespace {

QByteArray Save(TFieldValueList& List)
{
    TMemoryStream M;
    List.SaveToStream(&M);
    return M.Bytes();
}

void Load(TFieldValueList& List, const QByteArray& Bytes)
{
    TMemoryStream M(Bytes);
    List.LoadFromStream(&M);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
    const QByteArray Bytes = FuzzBytes(Data, Size);
    FuzzRun([&] {
        TFieldValueList List;
        Load(List, Bytes);
        const QByteArray First = Save(List);
        List.GetText();
        TFieldValueList Again;
        Load(Again, First);
        if (Save(Again) != First)
            FuzzFault("a saved field list reads back differently");
    });
    FuzzRun([&] {
        TFieldValueList List;
        List.SetText(QString::fromUtf8(Bytes));
        List.GetText();
    });
    return 0;
}
