// TStrStream reading: the same bytes are read in every charset, as lines, as tokens and as raw
// units, through a tiny buffer (every character straddles a refill) and an ordinary one, and are
// decoded whole by DecodeStrCharset.

#include "RUV/RuvStrStream.h"
#include "fuzz/FuzzSupport.h"

namespace {

void ReadLines(const QByteArray& Bytes, TStrCharset Cs, int32_t BufferSize)
{
    TMemoryStream M(Bytes);
    TStrStream S(&M, BufferSize);
    S.SetCharset(Cs);
    size_t Steps = 0;
    while (!S.Eof()) {
        FuzzStep(Steps, size_t(Bytes.size()));
        S.ReadLine();
    }
    if (!S.ReadLine().isEmpty())
        FuzzFault("ReadLine at the end is not empty");
}

void ReadTokens(const QByteArray& Bytes, TStrCharset Cs, int32_t BufferSize)
{
    TMemoryStream M(Bytes);
    TStrStream S(&M, BufferSize);
    S.SetCharset(Cs);
    const TTokenDelimitersW Delims{u'<', u'>', u'\n', u'=', u' '};
    size_t Steps = 0;
    while (!S.Eof()) {
        FuzzStep(Steps, size_t(Bytes.size()));
        S.ReadToken(Delims);
    }
}

void ReadUnits(const QByteArray& Bytes, int32_t BufferSize)
{
    TMemoryStream M(Bytes);
    TStrStream S(&M, BufferSize);
    size_t Steps = 0;
    while (!S.Eof()) {
        FuzzStep(Steps, size_t(Bytes.size()));
        if (Steps % 2)
            S.ReadByte();
        else
            S.ReadWord();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
    const QByteArray Bytes = FuzzBytes(Data, Size);
    for (TStrCharset Cs = csShiftJIS; Cs <= csUTF32LE; ++Cs) {
        for (int32_t BufferSize : {3, 4096}) {
            FuzzRun([&] { ReadLines(Bytes, Cs, BufferSize); });
            FuzzRun([&] { ReadTokens(Bytes, Cs, BufferSize); });
        }
        DecodeStrCharset(Bytes, Cs);
    }
    FuzzRun([&] { ReadUnits(Bytes, 3); });
    return 0;
}
