// TStringReader: the bytes are opened as a stream, so the byte-order mark decides the charset;
// without a mark the charset handler answers each charset in turn. Each opening is read as lines,
// as tokens, and as a line followed by the rest in one piece.

#include "RUV/RuvStringReader.h"
#include "fuzz/FuzzSupport.h"

namespace {

enum TReadMode { rmLines, rmTokens, rmLineThenAll };

void Read(const QByteArray& Bytes, int Detected, TReadMode Mode)
{
    TMemoryStream M(Bytes);
    TStringReader R;
    if (Detected >= 0)
        R.OnDetectCharset = [Detected](TStream*, TStrCharset& Charset) { Charset = TStrCharset(Detected); };
    R.Open(&M);
    size_t Steps = 0;
    switch (Mode) {
    case rmLines:
        while (!R.Eof()) {
            FuzzStep(Steps, size_t(Bytes.size()));
            R.ReadLine();
        }
        break;
    case rmTokens:
        while (!R.Eof()) {
            FuzzStep(Steps, size_t(Bytes.size()));
            R.ReadToken(TTokenDelimitersW{u'<', u'>', u';'});
        }
        break;
    case rmLineThenAll:
        R.ReadLine();
        R.ReadAll();
        if (!R.Eof())
            FuzzFault("not at the end after ReadAll");
        break;
    }
    R.Close();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
    const QByteArray Bytes = FuzzBytes(Data, Size);
    for (int Detected = -1; Detected <= csUTF32LE; ++Detected)
        for (TReadMode Mode : {rmLines, rmTokens, rmLineThenAll})
            FuzzRun([&] { Read(Bytes, Detected, Mode); });
    return 0;
}
