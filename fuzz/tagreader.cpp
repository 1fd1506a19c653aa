// The tag tokenizer and the attribute parser: the bytes are tokenized as a page is (the charset
// sniffed as the XML load does it) and read as UTF-16LE; every tag is taken apart as its readers
// do (attributes, brackets, markup rebuilt), and the whole text goes through the attribute
// parser and the tag parser as if it were one tag.

#include "Common/TagReader.h"
#include "RUV/RuvStringReader.h"
#include "fuzz/FuzzSupport.h"

namespace {

void Inspect(const TTagData& Tag, const QString& TagText)
{
    Tag.GetAttribute(QStringLiteral("href"));
    Tag.GetAttribute(QStringLiteral("charset"));
    Tag.GetSource();
    TWideStringList Attributes;
    QString Name;
    ParseTagAttributes(TagText, Attributes, Name);
    FindBracket(TagText);
    ExtractBracketText(TagText);
}

void Tokenize(const QByteArray& Bytes, bool Sniff)
{
    TMemoryStream M(Bytes);
    TStringReader R;
    R.OnDetectCharset = [Sniff](TStream* Stream, TStrCharset& Charset) {
        Charset = Sniff ? SniffCharset(Stream) : TStrCharset(csUTF16LE);
    };
    R.Open(&M);
    TTagTokenizer Tok;
    QString Lead;
    Tok.Open(&R, Lead);
    size_t Steps = 0;
    while (Tok.Next()) {
        FuzzStep(Steps, size_t(Bytes.size()));
        Inspect(*Tok.TagData(), Tok.TagText());
        Tok.Text();
        Tok.Pending();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
    const QByteArray Bytes = FuzzBytes(Data, Size);
    FuzzRun([&] { Tokenize(Bytes, true); });
    FuzzRun([&] {
        TMemoryStream M(Bytes);
        IsOwnEncodingName(SniffEncodingName(&M));
    });
    FuzzRun([&] { Tokenize(Bytes, false); });

    const QString Text = QString::fromUtf8(Bytes);
    FuzzRun([&] {
        TTagData Tag;
        Tag.Parse(Text);
        Inspect(Tag, Text);
        CharsetFromName(Text);
    });
    return 0;
}
