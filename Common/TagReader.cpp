#include "Common/TagReader.h"

#include "RUV/RuvStringReader.h"
#include "RUV/RuvStrings.h"

#include <QScopeGuard>

#include <algorithm>
#include <cstring>

namespace {

bool IsWhite(QChar C)
{
    const char16_t U = C.unicode();
    return U == u' ' || U == u'\t' || U == u'\n' || U == u'\r';
}

// The name part of an attribute item ("name=value" or a bare name).
QStringView ItemName(const QString& Item)
{
    const qsizetype Eq = Item.indexOf(u'=');
    return Eq < 0 ? QStringView(Item) : QStringView(Item).left(Eq);
}

// An item that carries a value other than two double quotes.
bool ItemHasWrittenValue(const QString& Item)
{
    const qsizetype Eq = Item.indexOf(u'=');
    return Eq >= 0 && QStringView(Item).mid(Eq + 1) != u"\"\"";
}

// The quoted attribute value of an element tag: a quote opens one only where a value begins
// (after "=" and any whitespace), and only the same quote closes it. A ">" inside it is text, as
// XML has it (KDE writes href="javascript:if(a>b)..." so).
class TElementQuotes {
public:
    void Feed(char16_t C)
    {
        if (FQuote) {
            if (C == FQuote)
                FQuote = 0;
            return;
        }
        if (C == u'=')
            FAfterEq = true;
        else if (FAfterEq && (C == u'"' || C == u'\''))
            FQuote = C, FAfterEq = false;
        else if (!IsWhite(QChar(C)))
            FAfterEq = false;
    }
    bool Open() const { return FQuote != 0; }

private:
    char16_t FQuote = 0;
    bool FAfterEq = false;
};

bool ElementQuoteOpen(QStringView TagText)
{
    // TElementQuotes over the whole text, taken in strides: only a quote right after "=" (and
    // any whitespace) opens a value, and only the same quote closes it.
    const qsizetype N = TagText.size();
    qsizetype I = TagText.indexOf(QChar(u'='));
    while (I >= 0) {
        ++I;
        while (I < N && IsWhite(TagText[I]))
            ++I;
        if (I >= N)
            return false;
        const char16_t C = TagText[I].unicode();
        if (C == u'=')
            continue;
        if (C == u'"' || C == u'\'') {
            const qsizetype Close = TagText.indexOf(QChar(C), I + 1);
            if (Close < 0)
                return true;
            I = TagText.indexOf(QChar(u'='), Close + 1);
        } else {
            I = TagText.indexOf(QChar(u'='), I + 1);
        }
    }
    return false;
}

// The completion rule of TTagData::IsTagComplete for a tag text that only grows at its end:
// the quote and bracket state is carried over, so every character is looked at once.
class TCompletionScan {
public:
    // Takes in TagText from From on; answers whether the whole text is a complete tag.
    bool Feed(const QString& TagText, qsizetype From)
    {
        const qsizetype N = TagText.size();
        for (qsizetype I = From; I < N; ++I) {
            const char16_t C = TagText[I].unicode();
            FElement.Feed(C);
            if (C == u'"' && !FInSingle)
                FInDouble = !FInDouble;
            else if (C == u'\'' && !FInDouble)
                FInSingle = !FInSingle;
            else if (C == u'[')
                FBracket = true;
        }
        if (TagText.startsWith(u'!')) {
            if (N < 3)
                return false;
            if (TagText.startsWith(u"!--"))
                return TagText.endsWith(u"--");
            if (TagText[1] == u'[')
                return TagText.endsWith(u"]]");
            if (FBracket)
                return TagText.endsWith(u']');
            return !FInDouble && !FInSingle;
        }
        if (TagText.startsWith(u'?'))
            return N >= 2 && (TagText.endsWith(u'?') || TagText.endsWith(u'/'));
        return !FElement.Open();
    }

private:
    TElementQuotes FElement;
    bool FInDouble = false;
    bool FInSingle = false;
    bool FBracket = false;
};

void ApplyNameCase(QString& Name, uint8_t NameCase)
{
    if (NameCase == ncLower) {
        // Names are nearly always lower-case ASCII already.
        if (std::all_of(Name.cbegin(), Name.cend(), [](QChar C) { return C.unicode() < 0x80 && !(C >= u'A' && C <= u'Z'); }))
            return;
        Name = Name.toLower();
    } else if (NameCase == ncUpper) {
        Name = Name.toUpper();
    }
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Free routines

bool ParseTagAttributes(const QString& TagText, TWideStringList& Attributes, QString& Name)
{
    Name.clear();
    Attributes.Clear();
    const QStringView S(TagText);
    const qsizetype N = S.size();
    qsizetype I = 0;
    auto SkipWhite = [&] {
        while (I < N && IsWhite(S[I]))
            ++I;
    };

    SkipWhite();
    if (I >= N)
        return false;
    const bool IsEnd = S[I] == u'/';
    if (S[I] == u'/' || S[I] == u'?')
        ++I;

    // Names and the short items repeat from tag to tag: they are shared.
    thread_local TShortTextCache Shared;
    auto Text = [](QStringView V) {
        return Shared.Get(reinterpret_cast<const char*>(V.utf16()), V.size() * 2, [V] { return V.toString(); });
    };
    qsizetype Start = I;
    while (I < N && !IsWhite(S[I]))
        ++I;
    Name = Text(S.mid(Start, I - Start));

    Attributes.BeginUpdate();
    while (true) {
        SkipWhite();
        if (I >= N)
            break;
        Start = I;
        while (I < N && !IsWhite(S[I]) && S[I] != u'=')
            ++I;
        const QStringView AttrName = S.mid(Start, I - Start);
        SkipWhite();
        QStringView Value;
        bool HasValue = false;
        if (I < N && S[I] == u'=') {
            ++I;
            SkipWhite();
            Start = I;
            if (I < N && (S[I] == u'"' || S[I] == u'\'')) {
                const qsizetype Close = S.indexOf(S[I], I + 1);
                // The closing quote belongs to the value; an unclosed one takes the rest.
                I = Close < 0 ? N : Close + 1;
            } else {
                while (I < N && !IsWhite(S[I]))
                    ++I;
            }
            Value = S.mid(Start, I - Start);
            HasValue = !Value.isEmpty();
            SkipWhite();
        }
        if (HasValue && Value.data() == AttrName.data() + AttrName.size() + 1) {
            // name=value as the tag has it, with nothing between.
            Attributes.Add(Text(QStringView(AttrName.data(), Value.data() + Value.size() - AttrName.data())));
        } else if (HasValue) {
            QString Item;
            Item.reserve(AttrName.size() + 1 + Value.size());
            Item.append(AttrName).append(u'=').append(Value);
            Attributes.Add(Item);
        } else {
            Attributes.Add(Text(AttrName));
        }
    }
    Attributes.EndUpdate();
    return IsEnd;
}

bool ParseTagAttributes(const QString& TagText, TTagData& TagData)
{
    return ParseTagAttributes(TagText, TagData.Attributes, TagData.Name);
}

qsizetype FindBracket(const QString& S)
{
    return S.indexOf(u'[');
}

QString ExtractBracketText(const QString& S)
{
    if (S.size() < 3)
        return QString();
    const qsizetype T = S[1] == u'[' ? 2 : 1;
    const qsizetype P = S.indexOf(u'[', 2);  // 0-based; the 1-based position is P + 1
    if (P < 0)
        return QString();
    const qsizetype Count = S.size() - (T + P + 1);
    if (Count <= 0)
        return QString();
    return S.mid(P + 1, Count);
}

TStrCharset CharsetFromName(const QString& Name)
{
    if (Name.isEmpty())
        return 0;
    const QString L = Name.toLower();
    if (L.contains(u"utf-16"))
        return 4;
    if (L.contains(u"shift_jis") || L.contains(u"x-sjis") || L.contains(u"iso-2022-jp"))
        return 0;
    // "EUC_JP" is what the XML writer itself declares.
    if (L.contains(u"euc-jp") || L.contains(u"euc_jp"))
        return 1;
    return 2;
}

QString SniffEncodingName(TStream* Stream)
{
    const int64_t Start = Stream->Position();
    const auto RestorePosition = qScopeGuard([Stream, Start] { Stream->Seek(Start, soFromBeginning); });

    TStringReader Reader;
    Reader.Open(Stream);
    if (Reader.Text()->Charset() != 0)
        return QString();
    TTagTokenizer Tokens;
    QString Lead;
    Tokens.Open(&Reader, Lead);
    for (int Count = 0; Count < 100 && Tokens.Next(); ++Count) {
        const TTagData* T = Tokens.TagData();
        if (T->Kind == tkProcessing && T->Name.compare(u"xml", Qt::CaseInsensitive) == 0)
            return T->GetAttribute(QStringLiteral("encoding")).trimmed();
        if (T->Kind == tkElement && !T->IsEndTag && T->Name.compare(u"meta", Qt::CaseInsensitive) == 0) {
            if (T->GetAttribute(QStringLiteral("http-equiv")).compare(u"Content-Type", Qt::CaseInsensitive) == 0) {
                const QString Content = T->GetAttribute(QStringLiteral("content"));
                const qsizetype At = Content.indexOf(QStringLiteral("charset="), 0, Qt::CaseInsensitive);
                return At < 0 ? QString() : Content.mid(At + 8).section(u';', 0, 0).trimmed();
            }
            const QString Charset = T->GetAttribute(QStringLiteral("charset"));
            if (!Charset.isEmpty())
                return Charset.trimmed();
        }
    }
    return QString();
}

bool IsOwnEncodingName(const QString& Name)
{
    const QString L = Name.toLower();
    return L.isEmpty() || L.contains(u"utf-16") || L.contains(u"shift_jis") || L.contains(u"x-sjis")
           || L.contains(u"euc-jp") || L.contains(u"euc_jp") || L.contains(u"utf-8") || L == u"us-ascii"
           || L == u"ascii";
}

TStrCharset SniffCharset(TStream* Stream)
{
    const int64_t Start = Stream->Position();
    const auto RestorePosition = qScopeGuard([Stream, Start] { Stream->Seek(Start, soFromBeginning); });

    TStringReader Reader;
    Reader.Open(Stream);
    const TStrCharset Bom = Reader.Text()->Charset();
    if (Bom != 0)
        return Bom;

    TTagTokenizer Tokens;
    QString Lead;
    Tokens.Open(&Reader, Lead);
    // A stream whose markup could be read byte by byte cannot be UTF-16, whatever it says:
    // such a page is read as UTF-8, as browsers do.
    auto ByteCharset = [](const QString& Name) {
        const TStrCharset C = CharsetFromName(Name);
        return C == 4 ? TStrCharset(2) : C;
    };
    for (int Count = 0; Count < 100 && Tokens.Next(); ++Count) {
        const TTagData* T = Tokens.TagData();
        if (T->Kind == tkProcessing && T->Name.compare(u"xml", Qt::CaseInsensitive) == 0)
            return ByteCharset(T->GetAttribute(QStringLiteral("encoding")));
        if (T->Kind == tkElement && !T->IsEndTag && T->Name.compare(u"meta", Qt::CaseInsensitive) == 0) {
            if (T->GetAttribute(QStringLiteral("http-equiv")).compare(u"Content-Type", Qt::CaseInsensitive) == 0)
                return ByteCharset(T->GetAttribute(QStringLiteral("content")));
            // The short form of newer pages: <meta charset="...">.
            const QString Charset = T->GetAttribute(QStringLiteral("charset"));
            if (!Charset.isEmpty())
                return ByteCharset(Charset);
        }
    }
    // Nothing names the charset: bytes that are valid UTF-8 beyond ASCII are UTF-8 (what other
    // programs and every editor here write); anything else keeps the Shift_JIS default.
    TStrCharset Charset = csShiftJIS;
    Stream->Seek(Start, soFromBeginning);
    DetectUTF8Charset(Stream, Charset);
    return Charset;
}

// ---------------------------------------------------------------------------------------------
// TTagData

TTagData::TTagData()
{
    Clear();
}

void TTagData::Clear()
{
    Attributes.Clear();
    Kind = tkComment;
    Text.clear();
    TailText.clear();
}

void TTagData::Reset()
{
    Clear();
    Name.clear();
    SourceName.clear();
    Empty = false;
    IsEndTag = false;
    HasBracket = false;
}

bool TTagData::QuotesBalanced(const QString& TagText) const
{
    bool InDouble = false, InSingle = false;
    for (QChar C : TagText) {
        if (C == u'"' && !InSingle)
            InDouble = !InDouble;
        else if (C == u'\'' && !InDouble)
            InSingle = !InSingle;
    }
    return !InDouble && !InSingle;
}

bool TTagData::IsTagComplete(const QString& TagText) const
{
    const qsizetype N = TagText.size();
    switch (Kind) {
    case tkComment:
        return N >= 2 && TagText.endsWith(u"--");
    case tkBracketed:
        return N >= 2 && TagText.endsWith(u"]]");
    case tkProcessing:
        return N >= 2 && (TagText.endsWith(u'?') || TagText.endsWith(u'/'));
    case tkDeclaration:
        if (HasBracket)
            return N >= 2 && TagText.endsWith(u']');
        return QuotesBalanced(TagText);
    default:
        return !ElementQuoteOpen(TagText);
    }
}

bool TTagData::Parse(QString TagText)
{
    if (TagText.startsWith(u'!')) {
        if (TagText.size() < 3)
            return false;
        if (TagText.startsWith(u"!--")) {
            Kind = tkComment;
            HasBracket = false;
        } else if (TagText[1] == u'[') {
            Kind = tkBracketed;
            HasBracket = true;
        } else {
            Kind = tkDeclaration;
            HasBracket = TagText.contains(u'[');
        }
    } else if (TagText.startsWith(u'?')) {
        Kind = tkProcessing;
        HasBracket = false;
    } else {
        Kind = tkElement;
        HasBracket = false;
    }

    if (Kind != tkElement && !IsTagComplete(TagText))
        return false;

    bool Complete = true;
    switch (Kind) {
    case tkElement:
        // Parsed also while a quoted value is still open, so that a tag cut off by the end of
        // the stream keeps what it has.
        Complete = IsTagComplete(TagText);
        Empty = TagText.endsWith(u'/');
        if (Empty)
            TagText[TagText.size() - 1] = u' ';
        IsEndTag = ParseTagAttributes(TagText, Attributes, Name);
        break;
    case tkComment:
        Attributes.Clear();
        Name = QStringLiteral("!--");
        Text = TagText;
        Empty = true;
        IsEndTag = false;
        break;
    case tkBracketed: {
        Attributes.Clear();
        const qsizetype Second = TagText.indexOf(u'[', 2);
        if (Second >= 0) {
            Name = TagText.mid(2, Second - 2);
            const qsizetype Len = TagText.size() - 2 - (Second + 1);
            Text = Len > 0 ? TagText.mid(Second + 1, Len) : QString();
        }
        Empty = true;
        IsEndTag = false;
        break;
    }
    case tkProcessing:
        TagText[TagText.size() - 1] = u' ';
        IsEndTag = ParseTagAttributes(TagText, Attributes, Name);
        Empty = true;
        break;
    case tkDeclaration:
        if (HasBracket) {
            Text = ExtractBracketText(TagText);
            TagText.truncate(FindBracket(TagText));
        }
        ParseTagAttributes(TagText, Attributes, Name);
        Empty = true;
        IsEndTag = false;
        break;
    }
    SourceName = Kind == tkDeclaration ? Name : QString();
    ApplyNameCase(Name, NameCase);
    return Complete;
}

QString TTagData::GetAttribute(const QString& AttrName) const
{
    for (int I = 0; I < Attributes.Count(); ++I) {
        const QString& Item = Attributes.Strings(I);
        if (ItemName(Item).compare(AttrName, Qt::CaseInsensitive) == 0) {
            const qsizetype Eq = Item.indexOf(u'=');
            return Eq < 0 ? QString() : Dequote(Item.mid(Eq + 1));
        }
    }
    return QString();
}

void TTagData::TakeParse(TTagData& Source)
{
    Attributes.Assign(Source.Attributes);
    Empty = Source.Empty;
    Text = std::move(Source.Text);
    Kind = Source.Kind;
    IsEndTag = Source.IsEndTag;
    TailText = std::move(Source.TailText);
    HasBracket = Source.HasBracket;
    Name = std::move(Source.Name);
    SourceName = std::move(Source.SourceName);
    Source.Reset();
}

void TTagData::Assign(const TTagData& Source)
{
    Empty = Source.Empty;
    Text = Source.Text;
    Kind = Source.Kind;
    IsEndTag = Source.IsEndTag;
    Name = Source.Name;
    Attributes.Assign(Source.Attributes);
    NameCase = Source.NameCase;
    SourceName = Source.SourceName;
    // Without the flag a declaration's internal subset would be lost when it is written back.
    HasBracket = Source.HasBracket;
}

QString TTagData::GetSource() const
{
    QString R;
    switch (Kind) {
    case tkElement:
        if (IsEndTag) {
            R = u"</" + Name + u'>' + TailText;
            break;
        }
        R = u'<' + Name;
        for (int I = 0; I < Attributes.Count(); ++I) {
            const QString& Item = Attributes.Strings(I);
            if (ItemHasWrittenValue(Item))
                R += u' ' + Item;
        }
        if (Empty)
            R += QStringLiteral(" />");
        else
            R += u'>' + Text;
        break;
    case tkComment:
        R = u'<' + Text + u'>';
        break;
    case tkBracketed:
        R = QStringLiteral("<![") + Name + u'[' + Text + QStringLiteral("]]>");
        break;
    case tkProcessing:
        R = QStringLiteral("<?") + Name;
        for (int I = 0; I < Attributes.Count(); ++I)
            R += u' ' + Attributes.Strings(I);
        R += QStringLiteral("?>");
        break;
    case tkDeclaration:
        R = u'<' + (SourceName.isEmpty() ? Name : SourceName);
        for (int I = 0; I < Attributes.Count(); ++I)
            R += u' ' + Attributes.Strings(I);
        if (HasBracket)
            R += QStringLiteral(" [") + Text + u']';
        R += u'>';
        break;
    }
    return R;
}

// ---------------------------------------------------------------------------------------------
// TTagTokenizer

TTagTokenizer::TTagTokenizer()
    : FOpenDelims{u'<'}, FCloseDelims{u'>'}, FTagData(std::make_unique<TTagData>()),
      FScratchTag(std::make_unique<TTagData>())
{
}

TTagTokenizer::~TTagTokenizer() = default;

QString TTagTokenizer::ReadTo(const TTokenDelimitersW& Delims)
{
    return FOnBytes ? ReadBytesTo(Delims) : FReader->ReadToken(Delims);
}

// What the text stream's ReadToken answers for the same bytes: the units up to the first
// delimiter (in the byte codes, the first byte equal to a delimiter's low byte), decoded in
// the charset, the delimiter consumed.
QString TTagTokenizer::ReadBytesTo(const TTokenDelimitersW& Delims)
{
    FByteDelimited = false;
    const qsizetype Size = FBytes.size();
    if (FBytePos >= Size)
        return QString();
    const char* Data = FBytes.constData();
    const qsizetype From = FBytePos;
    qsizetype End = Size;
    if (FByteCharset == csUTF16LE || FByteCharset == csUTF16BE) {
        const bool BigEndian = FByteCharset == csUTF16BE;
        for (qsizetype I = From; I + 1 < Size; I += 2) {
            const auto* P = reinterpret_cast<const uint8_t*>(Data + I);
            const char16_t U = BigEndian ? char16_t(P[0] << 8 | P[1]) : char16_t(P[1] << 8 | P[0]);
            if (std::find(Delims.begin(), Delims.end(), U) != Delims.end()) {
                End = I;
                break;
            }
        }
        FBytePos = End == Size ? Size : End + 2;
    } else {
        if (Delims.size() == 1) {
            if (const void* Hit = std::memchr(Data + From, Delims.front() & 0xFF, size_t(Size - From)))
                End = static_cast<const char*>(Hit) - Data;
        } else {
            bool Set[256] = {};
            for (char16_t D : Delims)
                Set[D & 0xFF] = true;
            for (qsizetype I = From; I < Size; ++I)
                if (Set[uint8_t(Data[I])]) {
                    End = I;
                    break;
                }
        }
        FBytePos = End == Size ? Size : End + 1;
    }
    FByteDelimited = End != Size;
    return FShortTexts->Get(Data + From, End - From,
                            [&] { return DecodeStrCharset(Data + From, End - From, FByteCharset); });
}

bool TTagTokenizer::AtEnd() const
{
    return FOnBytes ? FBytePos >= FBytes.size() : FReader->Eof();
}

QString TTagTokenizer::ReadText()
{
    QString S = ReadTo(FOpenDelims);
    // A "<" read here opens the next tag, even when the stream ends right after it.
    FTagOpen = FOnBytes ? FByteDelimited : FReader->Text() && FReader->Text()->TokenDelimited();
    return S;
}

bool TTagTokenizer::TakesBytes(TStrCharset Charset, qsizetype Size)
{
    return Charset == csShiftJIS || Charset == csEUCJP || Charset == csUTF8
           || ((Charset == csUTF16LE || Charset == csUTF16BE) && Size % 2 == 0);
}

void TTagTokenizer::Open(QByteArray Bytes, TStrCharset Charset, QString& LeadText)
{
    if (!TakesBytes(Charset, Bytes.size()))
        throw Exception(ClassName() + QStringLiteral(".Open: charset %1 is not read from bytes").arg(Charset));
    FReader = nullptr;
    FBytes = std::move(Bytes);
    FBytePos = 0;
    FByteCharset = Charset;
    FOnBytes = true;
    FByteDelimited = false;
    if (!FShortTexts)
        FShortTexts = std::make_unique<TShortTextCache>();
    FPending.clear();
    FHasPending = false;
    FOpenDelims = TTokenDelimitersW{u'<'};
    FCloseDelims = TTokenDelimitersW{u'>'};
    LeadText = ReadText();
}

void TTagTokenizer::Open(TStringReader* Reader, QString& LeadText)
{
    FReader = Reader;
    FOnBytes = false;
    FBytes.clear();
    FPending.clear();
    FHasPending = false;
    FOpenDelims = TTokenDelimitersW{u'<'};
    FCloseDelims = TTokenDelimitersW{u'>'};
    LeadText = ReadText();
}

QString TTagTokenizer::ReadCompleteTag(TTagData& Tag)
{
    QString S = ReadTo(FCloseDelims);
    if (S.isEmpty() || Tag.Parse(S))
        return S;
    // A ">" inside a comment, a quoted declaration, a section or a quoted attribute value is
    // text.
    TCompletionScan Scan;
    Scan.Feed(S, 0);
    bool Appended = false;
    while (!AtEnd()) {
        const qsizetype From = S.size();
        S += u'>';
        S += ReadTo(FCloseDelims);
        Appended = true;
        if (Scan.Feed(S, From) && Tag.Parse(S))
            return S;
    }
    // Unterminated at the end of the stream: the tag takes the rest, as far as it goes.
    if (Appended)
        Tag.Parse(S);
    return S;
}

bool TTagTokenizer::Next()
{
    // Something is left while a tag was read ahead or a "<" still waits for its tag: a stream
    // that ends right after "<" gives one last, empty token (of kind 1, as Reset leaves it).
    if ((!FReader && !FOnBytes) || (AtEnd() && !FHasPending && !FTagOpen))
        return false;
    TTagData& T = *FTagData;
    // Every token starts from nothing: an empty tag ("<>") must not show the previous name.
    T.Reset();

    if (FHasPending) {
        // A tag read ahead was read through the same completion as every other tag.
        FTagText = FPending;
        FPending.clear();
        FHasPending = false;
        // The completion parsed it already, from nothing and ending on this text: that parse
        // is taken over unless the names are to come in another letter case.
        if (!FTagText.isEmpty()) {
            if (FScratchTag->NameCase == T.NameCase)
                T.TakeParse(*FScratchTag);
            else
                T.Parse(FTagText);
        }
    } else {
        FTagOpen = false;
        FTagText = ReadCompleteTag(T);
    }

    if (AtEnd()) {
        FText.clear();
        return true;
    }

    switch (T.Kind) {
    case tkElement:
        FText = ReadText();
        T.Text = TrimBlanks(FText);
        if (!T.IsEndTag && T.Text.isEmpty() && FTagOpen) {
            // The next tag is read now: a CDATA section right after the start tag becomes the
            // element's content; any other tag waits in Pending for the next call.
            FTagOpen = false;
            FScratchTag->Reset();
            FPending = ReadCompleteTag(*FScratchTag);
            FHasPending = true;
            if (FPending.startsWith(u"![CDATA[")) {
                // The text after the section is the rest of the element's text.
                T.TailText = TrimBlanks(ReadText());
                FText = FPending;
                T.Text = ExtractBracketText(FPending);
                FPending.clear();
                FHasPending = false;
            }
        }
        break;
    case tkComment:
        FText = ReadText();
        T.TailText = TrimBlanks(FText);
        break;
    default:
        FText = ReadText();
        break;
    }
    return true;
}
