// The tag tokenizer and the attribute parser: the bytes are tokenized as a page is (the charset
// sniffed as the XML load does it) and read as UTF-16LE, and the tokenizer on bytes in memory
// must give every token that it gives on a reader; every tag is taken apart as its readers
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

// Every token of the tokenizer on a reader, and on the same bytes in memory where it takes their
// charset: the two must give the same tokens.
QStringList Tokens(TTagTokenizer& Tok, size_t Size)
{
    QStringList R;
    size_t Steps = 0;
    while (Tok.Next()) {
        const TTagData& T = *Tok.TagData();
        FuzzStep(Steps, Size);
        R << QStringLiteral("%1|%2|%3|%4|%5").arg(T.Kind).arg(T.Empty).arg(T.IsEndTag).arg(T.HasBracket).arg(T.Name)
          << T.Attributes.Text() << T.Text << T.TailText << T.SourceName << Tok.Text() << Tok.TagText();
    }
    return R;
}

void CompareWithBytes(const QByteArray& Bytes, TStrCharset Charset)
{
    if (!TTagTokenizer::TakesBytes(Charset, Bytes.size()))
        return;
    TMemoryStream M(Bytes);
    TStringReader R;
    R.OnDetectCharset = [Charset](TStream*, TStrCharset& C) { C = Charset; };
    R.Open(&M);
    if (R.Text()->Charset() != Charset)
        return;  // a byte-order mark named another charset
    QByteArray Rest(qsizetype(M.Size() - M.Position()), Qt::Uninitialized);
    M.ReadBuffer(Rest.data(), int32_t(Rest.size()));
    M.Seek(M.Size() - Rest.size(), soFromBeginning);
    if (!TTagTokenizer::TakesBytes(Charset, Rest.size()))
        return;
    TTagTokenizer OnReader, OnBytes;
    QString LeadReader, LeadBytes;
    OnReader.Open(&R, LeadReader);
    OnBytes.Open(Rest, Charset, LeadBytes);
    if (LeadReader != LeadBytes || Tokens(OnReader, size_t(Bytes.size())) != Tokens(OnBytes, size_t(Bytes.size())))
        FuzzFault("the tokenizer on bytes differs from the tokenizer on a reader");
}

// The rule of an element's quoted values character by character, as the completion scan of a
// growing tag applies it: the element check must agree with it on every text.
bool QuoteOpenByCharacters(const QString& Text)
{
    char16_t Quote = 0;
    bool AfterEq = false;
    for (const QChar Ch : Text) {
        const char16_t C = Ch.unicode();
        if (Quote) {
            if (C == Quote)
                Quote = 0;
        } else if (C == u'=') {
            AfterEq = true;
        } else if (AfterEq && (C == u'"' || C == u'\'')) {
            Quote = C;
            AfterEq = false;
        } else if (!(C == u' ' || C == u'\t' || C == u'\n' || C == u'\r')) {
            AfterEq = false;
        }
    }
    return Quote != 0;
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
    for (TStrCharset Charset : {csShiftJIS, csEUCJP, csUTF8, csUTF16LE, csUTF16BE})
        FuzzRun([&] { CompareWithBytes(Bytes, Charset); });

    const QString Text = QString::fromUtf8(Bytes);
    FuzzRun([&] {
        TTagData Element;
        Element.Kind = tkElement;
        if (Element.IsTagComplete(Text) == QuoteOpenByCharacters(Text))
            FuzzFault("an element's quoted values are judged apart from the completion scan");
    });
    FuzzRun([&] {
        TTagData Tag;
        Tag.Parse(Text);
        Inspect(Tag, Text);
        CharsetFromName(Text);
    });
    return 0;
}
