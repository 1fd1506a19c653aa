// Forms.dat: the whole input is the file, read with a fixed key; what loads is written again.
#include "settings/HTMLFormData.h"

#include "platform/Classes.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
    static const auto Key = std::make_shared<TFixedFormDataKey>(QByteArray(32, 'k'));
    THTMLFormDataList List;
    List.SetKeyProvider(Key);
    TMemoryStream In(QByteArray(reinterpret_cast<const char*>(Data), qsizetype(Size)));
    List.LoadFromStream(&In);
    TMemoryStream Out;
    List.SaveToStream(&Out);
    return 0;
}
