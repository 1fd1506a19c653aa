#pragma once
// Tolerant markup tag tokenizer.
//
// The XML stores and imports and the scan of web pages for link and meta tags use one small,
// forgiving tokenizer instead of a validating parser: it cuts a character stream into tags, each
// followed by the text up to the next "<", recognises five kinds of tag, splits an element into
// a name and attribute items, and guesses the character set of a stream without BOM from its
// XML declaration or its meta tags. Nothing here raises for malformed markup.

#include "platform/WideStrings.h"
#include "RUV/RuvStrStream.h"

#include <QString>
#include <array>
#include <cstdint>
#include <cstring>
#include <memory>

class TStringReader;

// Kinds of tag.
enum : uint8_t {
    tkElement = 0,      // start or end tag
    tkComment = 1,      // "!--...--"
    tkBracketed = 2,    // "![NAME[...]]", such as CDATA
    tkProcessing = 3,   // "?target ...?"
    tkDeclaration = 4,  // "!KEYWORD ...", such as DOCTYPE
};

// Letter case applied to a parsed name.
enum : uint8_t { ncLower = 0, ncUpper = 1, ncKeep = 2 };

// One parsed tag.
class TTagData : public TObject {
public:
    WLX_CLASSNAME(TTagData)
    TTagData();
    ~TTagData() override = default;
    TTagData(const TTagData&) = delete;
    TTagData& operator=(const TTagData&) = delete;

    // Attribute items in source order: name=value (the value as written, quotes kept) or a bare
    // name.
    TWideStringList Attributes;
    bool Empty = false;  // no content and no end tag of its own
    QString Text;        // content (element), tag text (comment), bracket content (2 and 4)
    uint8_t Kind = tkComment;
    bool IsEndTag = false;
    // comment: the trimmed text after it; start tag whose text is a CDATA section: the trimmed
    // text after the section
    QString TailText;
    bool HasBracket = false;
    QString Name;
    uint8_t NameCase = ncLower;
    // A declaration's keyword as it was written ("!DOCTYPE"), which GetSource writes back: XML
    // readers know the keywords only in capitals.
    QString SourceName;

    virtual bool QuotesBalanced(const QString& TagText) const;
    // An element is complete unless a quoted attribute value is still open.
    virtual bool IsTagComplete(const QString& TagText) const;

    // Empties the attributes, the text and the tail text and sets Kind to 1; the name and the
    // flags stay until the next Parse.
    void Clear();
    // Clear, and the name and the flags too: a token that starts from nothing.
    void Reset();
    // Classifies and parses the text between "<" and ">"; false when the tag is not complete
    // yet and more text must be appended.
    bool Parse(QString TagText);
    // The dequoted value of the first item named Name (any letter case); empty when absent or
    // bare.
    QString GetAttribute(const QString& AttrName) const;
    void AppendText(const QString& S) { Text += S; }
    void Assign(const TTagData& Source);
    // Takes every part that Parse sets from Source, which was parsed from nothing (after
    // Reset) with the same letter case; Source is left reset.
    void TakeParse(TTagData& Source);
    // The tag rebuilt as markup.
    QString GetSource() const;
};

// Splits the inside of a tag into its name and attribute items; true for an end tag.
bool ParseTagAttributes(const QString& TagText, TWideStringList& Attributes, QString& Name);
bool ParseTagAttributes(const QString& TagText, TTagData& TagData);
// 0-based index of the first "[" in S; -1 when there is none.
qsizetype FindBracket(const QString& S);
// The content of the bracket that opens at or after the third character, without its closing
// bracket (two closing brackets when S begins "![").
QString ExtractBracketText(const QString& S);
// Charset code for an encoding name (or a whole Content-Type value).
TStrCharset CharsetFromName(const QString& Name);
// The charset of a stream: its BOM, else the first XML declaration or meta charset among the
// first 100 tokens, else 0. The stream position is restored.
TStrCharset SniffCharset(TStream* Stream);
// The encoding a stream without BOM declares in its XML declaration or meta tag (among the
// first 100 tokens), as written; empty when it has a BOM or declares none. The stream position
// is restored.
QString SniffEncodingName(TStream* Stream);
// An encoding name that one of the charset codes stands for (CharsetFromName), so that the
// text stream reads it itself; other names are read through the system's converter.
bool IsOwnEncodingName(const QString& Name);

// The texts of short keys, decoded once: markup repeats its names, its end tags and the blanks
// between its lines hundreds of thousands of times, and each comes back as the same shared
// string instead of a new one.
class TShortTextCache {
public:
    static constexpr qsizetype MaxKey = 40;
    // The text Decode makes of the Size bytes at Key.
    template <class D>
    QString Get(const char* Key, qsizetype Size, D&& Decode)
    {
        if (Size > MaxKey)
            return Decode();
        uint32_t Hash = 2166136261u ^ uint32_t(Size);
        for (qsizetype I = 0; I < Size; ++I)
            Hash = (Hash ^ uint8_t(Key[I])) * 16777619u;
        TSlot& Slot = FSlots[Hash % FSlots.size()];
        if (Slot.Size != Size || std::memcmp(Slot.Key, Key, size_t(Size)) != 0) {
            Slot.Text = Decode();
            std::memcpy(Slot.Key, Key, size_t(Size));
            Slot.Size = Size;
        }
        return Slot.Text;
    }

private:
    struct TSlot {
        char Key[MaxKey];
        qsizetype Size = -1;
        QString Text;
    };
    std::array<TSlot, 509> FSlots;
};

class TTagTokenizer : public TObject {
public:
    WLX_CLASSNAME(TTagTokenizer)
    TTagTokenizer();
    ~TTagTokenizer() override;
    TTagTokenizer(const TTagTokenizer&) = delete;
    TTagTokenizer& operator=(const TTagTokenizer&) = delete;

    // Starts on Reader (not owned); LeadText receives the text before the first "<".
    void Open(TStringReader* Reader, QString& LeadText);
    // Starts on the bytes of a whole text in Charset (any of the byte codes, or UTF-16 of an
    // even length), as Open on a reader of those bytes would, token for token; each token is
    // cut out and decoded from the bytes at once instead of going through a stream.
    void Open(QByteArray Bytes, TStrCharset Charset, QString& LeadText);
    // Whether Open on bytes takes Charset and a text of Size bytes.
    static bool TakesBytes(TStrCharset Charset, qsizetype Size);
    // Reads the next tag and the text after it; false when nothing is left.
    bool Next();

    TTagData* TagData() const { return FTagData.get(); }
    const QString& Text() const { return FText; }        // raw text after the tag
    const QString& TagText() const { return FTagText; }  // raw tag, without "<" and ">"
    const QString& Pending() const { return FPending; }  // a tag read ahead

private:
    QString ReadTo(const TTokenDelimitersW& Delims);
    QString ReadBytesTo(const TTokenDelimitersW& Delims);
    bool AtEnd() const;
    // Reads a tag up to its ">" and parses it into Tag; while Tag reports it incomplete, the
    // ">" and the text up to the following ">" are appended. Completion is judged on the new
    // text only, so a tag that never completes costs time linear in its length. Answers the
    // tag text.
    QString ReadCompleteTag(TTagData& Tag);
    // The text up to the next "<", noting whether that "<" was there.
    QString ReadText();

    TTokenDelimitersW FOpenDelims;
    TTokenDelimitersW FCloseDelims;
    QString FPending;
    bool FHasPending = false;  // Pending holds a tag read ahead (it may be empty)
    bool FTagOpen = false;     // a "<" was read whose tag has not been read yet
    std::unique_ptr<TTagData> FTagData;
    std::unique_ptr<TTagData> FScratchTag;
    QString FText;
    QString FTagText;
    TStringReader* FReader = nullptr;
    // The text of Open on bytes, where the next token begins, and whether the last token
    // ended at a delimiter.
    QByteArray FBytes;
    qsizetype FBytePos = 0;
    TStrCharset FByteCharset = csUTF8;
    bool FOnBytes = false;
    bool FByteDelimited = false;
    std::unique_ptr<TShortTextCache> FShortTexts;
};
