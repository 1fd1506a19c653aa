/*
 * Reads text from a stream or file whose charset is found when it is opened. DetectBOM looks for a
 * byte-order mark, or else asks OnDetectCharset, and leaves the source where the text begins; a
 * TStrStream built on that position then does the reading. FText decides whether the reader is
 * open, and a closed reader answers as an empty text.
 */
#include "RUV/RuvStringReader.h"

#include "platform/CodePage.h"

#include <algorithm>
#include <cstring>

namespace {
// An odd size: a full buffer of UTF-16 holds 32767 units and one byte, a split the text stream
// copes with.
constexpr int32_t ReaderBufferSize = 65535;
}

TStringReader::~TStringReader()
{
    Close();
}

void TStringReader::Open(TStream* Stream)
{
    if (FText)
        throw EStringReader(ClassName() + QStringLiteral(".Open: ストリームが開かれています"));
    // The charset is settled before the reader counts as open: when the detection raises
    // (a failing stream, a raising OnDetectCharset), the reader stays closed.
    const TStrCharset Charset = DetectBOM(Stream);
    auto Text = std::make_unique<TStrStream>(Stream, ReaderBufferSize);
    Text->SetCharset(Charset);
    // The stream stays the caller's and has to outlive the reading; only OpenFile fills
    // FOwnedSource.
    FSource = Stream;
    FText = std::move(Text);
}

void TStringReader::OpenFile(const QString& FileName)
{
    // Tested here as well, so that a reader already in use fails before the file is opened.
    if (FText)
        throw EStringReader(ClassName() + QStringLiteral(".Open: ストリームが開かれています"));
    auto File = std::make_unique<TFileStream>(FileName, fmOpenRead | fmShareDenyWrite);
    Open(File.get());
    // Ownership is taken only after Open has succeeded. If it raises, File closes the file on the
    // way out.
    FOwnedSource = std::move(File);
}

void TStringReader::Close()
{
    // The text stream works on the source, so it has to go first.
    FText.reset();
    FOwnedSource.reset();
    FSource = nullptr;
}

bool TStringReader::Eof()
{
    return !FText || FText->Eof();
}

QString TStringReader::ReadLine()
{
    return FText ? FText->ReadLine() : QString();
}

QString TStringReader::ReadToken(const TTokenDelimitersW& Delimiters)
{
    return FText ? FText->ReadToken(Delimiters) : QString();
}

QString TStringReader::ReadAll()
{
    if (!FText)
        return QString();
    // Read through the text stream, so that whatever it has buffered ahead of the source's own
    // position is not skipped.
    const int64_t Remaining = std::max<int64_t>(FText->Size() - FText->Position(), 0);
    QByteArray Bytes(Remaining, Qt::Uninitialized);
    qsizetype Got = 0;
    while (Got < Bytes.size()) {
        // Read counts in 32 bits, so large texts are taken in pieces: 3 GiB remaining needs at
        // least three reads of 1 GiB.
        const int32_t Want = int32_t(std::min<qsizetype>(Bytes.size() - Got, 1 << 30));
        const int32_t N = FText->Read(Bytes.data() + Got, Want);
        if (N <= 0)
            break;
        Got += N;
    }
    // Only the Got bytes are decoded, since after a short read the rest of Bytes is uninitialized.
    return DecodeStrCharset(Bytes.constData(), Got, FText->Charset());
}

TStrCharset TStringReader::DetectBOM(TStream* Stream)
{
    if (!Stream)
        return csShiftJIS;
    const int64_t Start = Stream->Position();
    uint8_t B[4] = {};
    const int32_t N = Stream->Read(B, 4);
    if (N >= 2) {
        struct Mark {
            const char* Bytes;
            int32_t Len;
            TStrCharset Charset;
        };
        static const Mark Marks[] = {
            {"\xFE\xFF", 2, csUTF16BE},
            {"\xFF\xFE", 2, csUTF16LE},
            {"\xEF\xBB\xBF", 3, csUTF8},
            {"\x00\x00\xFE\xFF", 4, csUTF32BE},
        };
        for (const Mark& M : Marks) {
            if (N >= M.Len && std::memcmp(B, M.Bytes, size_t(M.Len)) == 0) {
                // Counted from Start, not from zero: a UTF-8 mark at position 100 leaves the
                // stream at 103.
                Stream->Seek(Start + M.Len, soFromBeginning);
                return M.Charset;
            }
        }
    }
    Stream->Seek(Start, soFromBeginning);
    TStrCharset Charset = csShiftJIS;
    if (OnDetectCharset) {
        OnDetectCharset(Stream, Charset);
        // The handler may read as far as it likes, because the stream is put back before the text
        // is read.
        Stream->Seek(Start, soFromBeginning);
    }
    return Charset;
}

// Can serve as an OnDetectCharset handler. It reads from the current position until UTF-8 is ruled
// out or the data ends, does not rewind, and leaves Charset alone unless the answer is UTF-8.
void DetectUTF8Charset(TStream* Stream, TStrCharset& Charset)
{
    if (!Stream)
        return;
    TUTF8Detector Detector;
    char Chunk[16384];
    while (Detector.Possible()) {
        const int32_t N = Stream->Read(Chunk, sizeof Chunk);
        if (N <= 0)
            break;
        Detector.Add(Chunk, N);
    }
    if (Detector.IsUTF8())
        Charset = csUTF8;
}
