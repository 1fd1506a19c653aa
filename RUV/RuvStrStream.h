#pragma once
// The text stream: lines and tokens of a byte stream turned into wide strings and back in a
// chosen character set, with the byte-order mark and the XML declaration of that set.

#include "RUV/RuvClasses.h"

#include <vector>

// Character-set codes, shared with the string reader, the tag tokenizer and the XML trees.
// Text is written in codes 0, 1, 2 and 4; 3, 5 and 6 are read only.
using TStrCharset = uint8_t;
enum : TStrCharset {
    csShiftJIS = 0,
    csEUCJP = 1,
    csUTF8 = 2,
    csUTF16BE = 3,
    csUTF16LE = 4,
    csUTF32BE = 5,
    csUTF32LE = 6,
};

// The characters that end a token.
using TTokenDelimitersW = std::vector<char16_t>;

// Name of a charset in the XML declaration: "Shift_JIS", "EUC_JP", "UTF-8", "UTF-16"; empty for
// the codes that are not written.
QString StrCharsetXMLName(TStrCharset Charset);
// The byte-order mark written for a charset (empty for 0, 1, 5 and 6).
QByteArray StrCharsetBOM(TStrCharset Charset);
// Decodes a whole text in a charset: 0 through code page 932, 1 through EUCToSJIS and then code
// page 932, 2 as UTF-8, 3 and 4 as UTF-16 (an odd last byte is dropped), 5 and 6 as UTF-32 (an
// incomplete last unit is dropped; units that are no character become U+FFFD). Never raises.
QString DecodeStrCharset(const char* Data, qsizetype Len, TStrCharset Charset);
inline QString DecodeStrCharset(const QByteArray& Bytes, TStrCharset Charset)
{
    return DecodeStrCharset(Bytes.constData(), Bytes.size(), Charset);
}

class TStrStream : public TByteOrderStream {
public:
    WLX_CLASSNAME(TStrStream)
    // As the buffered stream; the charset starts as UTF-16LE (4).
    TStrStream(TStream* Stream, int32_t BufferSize);

    TStrCharset Charset() const { return FCharset; }
    // Every code 0-6 is taken as it is.
    void SetCharset(TStrCharset Code) { FCharset = Code; }
    // The lines written end with LF alone instead of CR LF.
    bool LineFeedOnly() const { return FLineFeedOnly; }
    void SetLineFeedOnly(bool Value) { FLineFeedOnly = Value; }

    // One unit through the buffer, as stored (little-endian for the word); 0 at the end.
    uint8_t ReadByte();
    uint16_t ReadWord();

    // The next line, decoded. CR LF, LF CR, a lone CR and a lone LF each end one line; the
    // line end is not returned. At the end of the stream: empty.
    QString ReadLine();
    // The text up to the next delimiter, decoded; the delimiter is consumed. In the byte codes
    // the low byte of each delimiter is compared with each byte, without regard to multi-byte
    // characters, so only delimiters below 0x40 are safe in Shift_JIS. At the end: empty.
    QString ReadToken(const TTokenDelimitersW& Delimiters);
    // Whether the last ReadToken stopped at a delimiter (false when it ran to the end), so a
    // caller can tell a text that ends with a delimiter from one that just ends.
    bool TokenDelimited() const { return FTokenDelimited; }
    // The raw line readers behind ReadLine: bytes for the byte codes, and 16-bit units (put
    // into native order for code 3) for the 16-bit codes.
    QByteArray ReadAnsiLine();
    QString ReadWideLine();

    // The byte-order mark of the charset (nothing for 0, 1, 5, 6).
    void WriteBOM();
    // The bytes of S, then CR LF (LF alone with LineFeedOnly, here and below).
    void WriteAnsiLine(const QByteArray& S);
    // S as UTF-16LE, then CR LF as two UTF-16LE units.
    void WriteWideLine(const QString& S);
    // S in the charset, then CR LF. Codes 3, 5 and 6 cannot be written and raise
    // EBufStreamError.
    void WriteLine(const QString& S);
    // <?xml version="Version" encoding="name" ?> as one line; raises as WriteLine for codes
    // without a name.
    void WriteXMLDeclaration(const QString& Version);

private:
    bool NextByte(uint8_t& B);
    bool NextUnit16(uint16_t& U);
    bool NextUnit32(uint32_t& U);
    QString ReadUnit32Line();
    [[noreturn]] void RaiseUnwritable(const QString& Method);

    TStrCharset FCharset = csUTF16LE;
    bool FLineFeedOnly = false;
    bool FTokenDelimited = false;
};
