// The binary field readers: the bytes are read as a run of one field type at a time (byte,
// integer, double, ANSI string, wide string) and as the five in turn, from a memory stream and
// through a buffered stream with a tiny buffer, until the stream is used up or a reader refuses.

#include "RUV/RuvClasses.h"
#include "fuzz/FuzzSupport.h"

namespace {

enum TField { fdByte, fdInteger, fdDouble, fdString, fdWideString, fdCount };

void ReadField(TStream* S, TField F)
{
    switch (F) {
    case fdByte:
        StreamReadByte(S);
        break;
    case fdInteger:
        StreamReadInteger(S);
        break;
    case fdDouble:
        StreamReadDouble(S);
        break;
    case fdString:
        StreamReadString(S);
        break;
    case fdWideString:
        StreamReadWideString(S);
        break;
    case fdCount:
        break;
    }
}

// Field is fdCount for the five in turn.
void ReadRun(TStream* S, int64_t Size, int Field)
{
    size_t Steps = 0;
    for (int i = 0; S->Position() < Size; ++i) {
        FuzzStep(Steps, size_t(Size));
        ReadField(S, TField(Field == fdCount ? i % fdCount : Field));
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
    const QByteArray Bytes = FuzzBytes(Data, Size);
    for (int Field = fdByte; Field <= fdCount; ++Field) {
        FuzzRun([&] {
            TMemoryStream M(Bytes);
            ReadRun(&M, M.Size(), Field);
        });
        FuzzRun([&] {
            TMemoryStream M(Bytes);
            TBufferedStream B(&M, 3);
            ReadRun(&B, B.Size(), Field);
        });
    }
    return 0;
}
