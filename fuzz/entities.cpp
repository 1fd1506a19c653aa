// Entity decoding: the text is decoded (once, as a store reads it) and encoded; decoding what
// the encoder wrote must give the text back, so a stored text never changes on a load.

#include "RUV/RuvHTTP.h"
#include "fuzz/FuzzSupport.h"
#include "fuzz/FuzzText.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
    for (const QString& Text : FuzzTexts(FuzzBytes(Data, Size))) {
        EncodeHTMLEntities(DecodeHTMLEntities(Text));
        if (DecodeHTMLEntities(EncodeHTMLEntities(Text)) != Text)
            FuzzFault("decoding the encoded text does not give it back");
    }
    return 0;
}
