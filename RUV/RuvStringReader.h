#pragma once
// The one entry point through which text files and streams are read: opens a stream,
// recognises its charset by the byte-order mark (or asks a callback), and hands out lines,
// tokens or the whole rest of the text as wide strings.

#include "RUV/RuvStrStream.h"

#include <functional>
#include <memory>

WLX_EXCEPTION(EStringReader, Exception);

class TStringReader : public TObject {
public:
    WLX_CLASSNAME(TStringReader)
    // Asked when the stream has no byte-order mark; Charset comes in as 0 (Shift_JIS).
    using TDetectCharsetEvent = std::function<void(TStream* Stream, TStrCharset& Charset)>;

    TStringReader() = default;
    ~TStringReader() override;
    TStringReader(const TStringReader&) = delete;
    TStringReader& operator=(const TStringReader&) = delete;

    // Reads Stream from its position on, after the byte-order mark when there is one. Raises
    // EStringReader when the reader is already open (it then stays on its old source). When
    // the detection raises, the reader stays closed.
    void Open(TStream* Stream);
    // Opens the file for reading and reads it as Open does; the reader owns that stream. A file
    // that cannot be opened raises the file stream's error.
    void OpenFile(const QString& FileName);
    // Frees the text stream, and the source when the reader opened it.
    void Close();

    bool Eof();
    QString ReadLine();
    QString ReadToken(const TTokenDelimitersW& Delimiters);
    // The rest of the text, from the logical reading position, decoded in one piece with no
    // terminating character; an odd last byte is dropped in the 16-bit codes.
    QString ReadAll();

    // Recognises FE FF (3), FF FE (4, so FF FE 00 00 is 4 too), EF BB BF (2) and 00 00 FE FF (5)
    // and leaves Stream after the mark; otherwise Stream stays where it was and the result is
    // what OnDetectCharset leaves, else 0.
    TStrCharset DetectBOM(TStream* Stream);

    bool OwnsSource() const { return FOwnedSource != nullptr; }
    TStream* Source() const { return FSource; }
    // The text stream over Source while the reader is open; the caller may set its charset.
    TStrStream* Text() const { return FText.get(); }
    bool IsOpen() const { return FText != nullptr; }

    TDetectCharsetEvent OnDetectCharset;

private:
    std::unique_ptr<TStream> FOwnedSource;
    TStream* FSource = nullptr;
    std::unique_ptr<TStrStream> FText;
};

// An OnDetectCharset handler for files that editors write without a byte-order mark: reads the
// rest of Stream and picks UTF-8 when its bytes are valid UTF-8 beyond ASCII; anything else
// keeps the charset it was given. The reader puts the stream back afterwards.
void DetectUTF8Charset(TStream* Stream, TStrCharset& Charset);
