// The Japanese code conversions and the detector: the bytes go through every conversion as they
// are (each conversion is also fed the output of another, which is where its own output format
// meets it), the JIS pair arithmetic takes every byte pair, and code page 932 decodes the bytes
// and encodes them read as UTF-16.

#include "RUV/jconvert.h"
#include "platform/CodePage.h"
#include "fuzz/FuzzSupport.h"

#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
    const QByteArray Bytes = FuzzBytes(Data, Size);
    DetectJapaneseEncoding(Bytes);

    const QByteArray FromEUC = EUCToSJIS(Bytes);
    const QByteArray ToEUC = SJISToEUC(Bytes);
    const QByteArray FromJIS = JISToSJIS(Bytes);
    EUCToSJIS(ToEUC);
    SJISToEUC(FromEUC);
    SJISToEUC(FromJIS);
    DetectJapaneseEncoding(FromJIS);

    for (size_t i = 0; i + 1 < Size; i += 2) {
        uint8_t B1 = Data[i], B2 = Data[i + 1];
        JISToSJISPair(B1, B2);
        B1 = Data[i], B2 = Data[i + 1];
        SJISToJISPair(B1, B2);
    }

    const QString Wide = AnsiToWide(Bytes);
    WideToAnsi(Wide);
    QString Units(Bytes.size() / 2, Qt::Uninitialized);
    std::memcpy(Units.data(), Bytes.constData(), size_t(Units.size()) * 2);
    WideToAnsi(Units);
    return 0;
}
