/*
 * Turns XML bytes into a stream of tokens and writes indented XML into a string. The reader
 * decodes the whole document once, then readNext steps a position through it; names, and text that
 * needs no change, are views into that decoded string, which must therefore stay as it is while
 * they are in use. A stack of open names checks the nesting. Markup outside the subset it handles
 * ends in the Invalid token, and reading does not go on from there. The writer leaves a start tag
 * unclosed until the next call, so attributes have to come before contents, and it indents only
 * where no text came just before.
 */
#include "converter/plugins/NetscapeQuickXml.h"

#include <QStringDecoder>

namespace Trasklet::Netscape {

namespace {

// Only the four blanks of XML: QChar::isSpace would take others too, such as the no-break space,
// which is ordinary text here.
bool IsSpace(char16_t C)
{
    return C == u' ' || C == u'\t' || C == u'\n' || C == u'\r';
}

// ASCII letters only. XML allows many more, but a name that holds one of those makes the reader
// fail instead of being read.
bool IsNameStart(char16_t C)
{
    return (C >= u'a' && C <= u'z') || (C >= u'A' && C <= u'Z') || C == u'_' || C == u':';
}

bool IsNameChar(char16_t C)
{
    return IsNameStart(C) || (C >= u'0' && C <= u'9') || C == u'-' || C == u'.';
}

// A character XML 1.0 allows as it stands: the controls but TAB, LF and CR, and U+FFFE and
// U+FFFF are not (the decoder has already refused unpaired surrogates).
bool IsBadChar(char16_t C)
{
    return (C < 0x20 && C != u'\t' && C != u'\n' && C != u'\r') || C == 0xFFFE || C == 0xFFFF;
}

}  // namespace

// Bytes that cannot be decoded leave the reader at Invalid, which readNext then returns on every
// call, so the failure shows up in the ordinary reading loop.
TQuickXmlReader::TQuickXmlReader(const QByteArray& Bytes)
{
    if (!Decode(Bytes))
        FToken = QXmlStreamReader::Invalid;
}

// UTF-8 (with or without its byte-order mark) and UTF-16 with its byte-order mark; the
// declaration, when there is one, must name the same encoding or none.
bool TQuickXmlReader::Decode(const QByteArray& Bytes)
{
    QStringDecoder::Encoding Encoding = QStringDecoder::Utf8;
    qsizetype Skip = 0;
    // UTF-16 without its mark is taken for UTF-8; the zero byte of an ASCII character in it then
    // gets it refused.
    if (Bytes.startsWith("\xEF\xBB\xBF")) {
        Skip = 3;
    } else if (Bytes.startsWith("\xFF\xFE")) {
        Encoding = QStringDecoder::Utf16LE;
        Skip = 2;
    } else if (Bytes.startsWith("\xFE\xFF")) {
        Encoding = QStringDecoder::Utf16BE;
        Skip = 2;
    }
    const bool Utf8 = Encoding == QStringDecoder::Utf8;
    // No NUL (in UTF-8 a NUL byte is the only way to write one).
    if (Utf8 && Bytes.contains('\0'))
        return false;
    // Stateless makes a sequence cut off at the end of the bytes an error, where a decoder with
    // state would wait for the rest in a next call.
    QStringDecoder Decoder(Encoding, QStringDecoder::Flag::Stateless);
    FDoc = Decoder.decode(QByteArrayView(Bytes).sliced(Skip));
    if (Decoder.hasError())
        return false;
    // The UTF-8 decoder refuses encoded surrogates; the UTF-16 one lets a NUL and a surrogate
    // without its pair through.
    for (qsizetype I = 0; !Utf8 && I < FDoc.size(); ++I) {
        const char16_t C = FDoc[I].unicode();
        if (C == 0)
            return false;
        // A proper pair is stepped over as a whole, so a low surrogate that the loop itself meets
        // has no high one before it.
        if (QChar::isHighSurrogate(C)) {
            if (I + 1 >= FDoc.size() || !FDoc[I + 1].isLowSurrogate())
                return false;
            ++I;
        } else if (QChar::isLowSurrogate(C)) {
            return false;
        }
    }
    // The blank tells the declaration from an instruction whose target merely begins with the same
    // letters, such as <?xml-stylesheet ...?>, which readNext handles later.
    if (FDoc.startsWith(QLatin1String("<?xml")) && FDoc.size() > 5 && IsSpace(FDoc[5].unicode())) {
        const qsizetype End = FDoc.indexOf(QLatin1String("?>"));
        if (End < 0)
            return false;
        const QStringView Decl = QStringView(FDoc).first(End);
        const qsizetype At = Decl.indexOf(QLatin1String("encoding"));
        if (At >= 0) {
            const bool Utf16 = Encoding != QStringDecoder::Utf8;
            const QStringView Rest = Decl.sliced(At);
            const bool Named = Rest.startsWith(QLatin1String("encoding=\"")) || Rest.startsWith(QLatin1String("encoding='"));
            if (!Named)
                return false;
            // The nine characters of encoding= and the quote at index 9 are behind us, so the name
            // starts at 10.
            const QStringView Name = Rest.sliced(10);
            const QLatin1String Expected = Utf16 ? QLatin1String("UTF-16") : QLatin1String("UTF-8");
            // The closing quote must follow the expected name at once and match the opening one:
            // "utf-8" passes in a UTF-8 document, while "UTF-16LE" is refused because an L stands
            // where the quote should be.
            if (!Name.startsWith(Expected, Qt::CaseInsensitive) || Name.size() <= Expected.size() ||
                Name[Expected.size()] != Rest[9])
                return false;
        }
        if (!ReadDeclaration())
            return false;
    }
    return true;
}

// <?xml version="1.0" encoding="..." standalone="..."?> in that order, as writers make it.
bool TQuickXmlReader::ReadDeclaration()
{
    // Just behind <?xml; Decode has checked that a blank follows, which the first Pseudo call
    // needs.
    FPos = 5;
    auto Pseudo = [this](QLatin1String Name, bool Required, auto Valid) {
        const qsizetype Start = FPos;
        if (!SkipSpace() || !QStringView(FDoc).sliced(FPos).startsWith(Name)) {
            // An absent optional part gives its blanks back, since the next part demands a blank
            // of its own before its name.
            FPos = Start;
            return !Required;
        }
        FPos += Name.size();
        SkipSpace();
        if (FPos >= FDoc.size() || FDoc[FPos] != u'=')
            return false;
        ++FPos;
        SkipSpace();
        if (FPos >= FDoc.size() || (FDoc[FPos] != u'"' && FDoc[FPos] != u'\''))
            return false;
        const QChar Quote = FDoc[FPos];
        const qsizetype End = FDoc.indexOf(Quote, FPos + 1);
        if (End < 0)
            return false;
        const QStringView Value = QStringView(FDoc).sliced(FPos + 1, End - FPos - 1);
        FPos = End + 1;
        return Valid(Value);
    };
    // The order of the calls is the order the parts must have. With standalone before encoding,
    // the encoding step finds nothing, standalone is read, and the leftover encoding then fails
    // the test for ?> below.
    const bool Ok =
        Pseudo(QLatin1String("version"), true, [](QStringView V) { return V == u"1.0"; }) &&
        Pseudo(QLatin1String("encoding"), false, [](QStringView V) { return !V.isEmpty(); }) &&
        Pseudo(QLatin1String("standalone"), false, [](QStringView V) { return V == u"yes" || V == u"no"; });
    if (!Ok)
        return false;
    SkipSpace();
    if (!QStringView(FDoc).sliced(FPos).startsWith(u"?>"))
        return false;
    FPos += 2;
    return true;
}

// Returns the token so that a caller can fail and return in one statement. The position is not
// wound back; readNext looks for Invalid first, so reading never resumes from a half-read place.
QXmlStreamReader::TokenType TQuickXmlReader::Fail()
{
    FToken = QXmlStreamReader::Invalid;
    FName = {};
    FText = {};
    return FToken;
}

// The result says whether there was at least one blank: callers test it where XML demands one and
// ignore it where blanks are optional.
bool TQuickXmlReader::SkipSpace()
{
    const qsizetype Start = FPos;
    while (FPos < FDoc.size() && IsSpace(FDoc[FPos].unicode()))
        ++FPos;
    return FPos > Start;
}

// Name becomes a view into the document. On failure the position may already have moved, so a
// caller has to give up and cannot try something else at the same place.
bool TQuickXmlReader::ReadName(QStringView& Name)
{
    const qsizetype Start = FPos;
    if (FPos >= FDoc.size() || !IsNameStart(FDoc[FPos].unicode()))
        return false;
    while (FPos < FDoc.size() && IsNameChar(FDoc[FPos].unicode()))
        ++FPos;
    Name = QStringView(FDoc).sliced(Start, FPos - Start);
    // One colon at most, with a name on either side that may start a name, as the reader with
    // namespaces takes it.
    const qsizetype Colon = Name.indexOf(u':');
    // So a:b is taken, while :a, a:, a:b:c and a:1 are refused.
    return Colon < 0 || (Colon > 0 && Colon < Name.size() - 1 && Name.indexOf(u':', Colon + 1) < 0 &&
                         IsNameStart(Name[Colon + 1].unicode()));
}

// A reference at FPos ('&'): the five predefined entities and character references.
bool TQuickXmlReader::ReadReference(QString& Out)
{
    const qsizetype Semi = FDoc.indexOf(u';', FPos + 1);
    // At most eleven characters may stand between & and ;, which is room enough for the highest
    // code point: #x10FFFF has eight. A longer reference, padded with zeros for instance, is
    // refused.
    if (Semi < 0 || Semi - FPos > 12)
        return false;
    const QStringView Ref = QStringView(FDoc).sliced(FPos + 1, Semi - FPos - 1);
    FPos = Semi + 1;
    if (Ref == u"amp")
        Out += u'&';
    else if (Ref == u"lt")
        Out += u'<';
    else if (Ref == u"gt")
        Out += u'>';
    else if (Ref == u"quot")
        Out += u'"';
    else if (Ref == u"apos")
        Out += u'\'';
    else if (Ref.startsWith(u'#')) {
        const bool Hex = Ref.size() > 1 && Ref[1] == u'x';
        const QStringView Digits = Ref.sliced(Hex ? 2 : 1);
        if (Digits.isEmpty())
            return false;
        char32_t Code = 0;
        for (QChar C : Digits) {
            const char16_t D = C.unicode();
            int V;
            if (D >= u'0' && D <= u'9')
                V = D - u'0';
            else if (Hex && D >= u'a' && D <= u'f')
                V = D - u'a' + 10;
            else if (Hex && D >= u'A' && D <= u'F')
                V = D - u'A' + 10;
            else
                return false;
            // Checking the limit after every digit also prevents overflow: the value before a step
            // is at most 0x10FFFF, and sixteen times that fits easily in 32 bits. For &#x41; the
            // value goes from 4 to 4 * 16 + 1 = 65, the letter A.
            Code = Code * (Hex ? 16 : 10) + char32_t(V);
            if (Code > 0x10FFFF)
                return false;
        }
        // The characters XML 1.0 permits. A reference is no way around that: &#0; and the lone
        // surrogate &#xD800; are refused as well.
        const bool Allowed = Code == 0x9 || Code == 0xA || Code == 0xD || (Code >= 0x20 && Code <= 0xD7FF) ||
                             (Code >= 0xE000 && Code <= 0xFFFD) || (Code >= 0x10000 && Code <= 0x10FFFF);
        if (!Allowed)
            return false;
        // QString holds UTF-16, so a code point above U+FFFF takes two units: &#x1F600; becomes
        // D83D DE00.
        if (Code >= 0x10000) {
            Out += QChar(QChar::highSurrogate(Code));
            Out += QChar(QChar::lowSurrogate(Code));
        } else {
            Out += QChar(char16_t(Code));
        }
    } else {
        return false;  // a declared entity, or none: the full reader decides
    }
    return true;
}

// Moves on by one token and returns it. Invalid and EndDocument are final: further calls return
// them again. The first call after a successful decode gives StartDocument without reading text;
// after that the stack of open names decides whether text is allowed at this place.
QXmlStreamReader::TokenType TQuickXmlReader::readNext()
{
    if (FToken == QXmlStreamReader::Invalid || FToken == QXmlStreamReader::EndDocument)
        return FToken;
    if (FToken == QXmlStreamReader::NoToken)
        return FToken = QXmlStreamReader::StartDocument;
    // The second half of a self-closing tag: <a/> gives a StartElement and, on the next call, an
    // EndElement without moving on. The name leaves the stack only now, so the element counts as
    // open while the caller looks at it.
    if (FPendingEnd) {
        FPendingEnd = false;
        FName = FOpen.back();
        FOpen.pop_back();
        FText = {};
        return FToken = QXmlStreamReader::EndElement;
    }
    for (;;) {
        if (FOpen.empty()) {
            // Outside the root only blanks, comments, processing instructions and, before
            // it, one DOCTYPE.
            SkipSpace();
            if (FPos >= FDoc.size()) {
                // A document with nothing but blanks, comments or a DOCTYPE has no root and is not
                // well formed.
                if (!FSeenRoot)
                    return Fail();
                FName = {};
                FText = {};
                return FToken = QXmlStreamReader::EndDocument;
            }
            if (FDoc[FPos] != u'<')
                return Fail();
            return ReadMarkup();
        }
        if (FPos >= FDoc.size())
            return Fail();  // cut short inside an element
        if (FDoc[FPos] == u'<')
            return ReadMarkup();
        return ReadCharacters();
    }
}

// Chooses by the first characters, with the start tag as what remains. A CDATA section matches
// none of the special forms and so reaches ReadTag, where the ! cannot start a name and the reader
// fails.
QXmlStreamReader::TokenType TQuickXmlReader::ReadMarkup()
{
    const QStringView Rest = QStringView(FDoc).sliced(FPos);
    FText = {};
    if (Rest.startsWith(u"<!--")) {
        if (!SkipComment())
            return Fail();
        return FToken = QXmlStreamReader::Comment;
    }
    if (Rest.startsWith(u"<?")) {
        if (!SkipProcessingInstruction())
            return Fail();
        return FToken = QXmlStreamReader::ProcessingInstruction;
    }
    if (Rest.startsWith(u"<!DOCTYPE")) {
        // The tests before SkipDoctype allow one DOCTYPE at most, and only ahead of the root
        // element.
        if (!FOpen.empty() || FSeenRoot || FSeenDoctype || !SkipDoctype())
            return Fail();
        FSeenDoctype = true;
        return FToken = QXmlStreamReader::DTD;
    }
    if (Rest.startsWith(u"</")) {
        if (!ReadEndTag())
            return Fail();
        return FToken = QXmlStreamReader::EndElement;
    }
    if (FOpen.empty() && FSeenRoot)
        return Fail();  // a second root
    if (!ReadTag())
        return Fail();
    FSeenRoot = true;
    return FToken = QXmlStreamReader::StartElement;
}

// Gives the index of the first Close at or after From, or -1 when there is none or when a
// character XML does not allow comes before it.
qsizetype TQuickXmlReader::CleanRunUntil(qsizetype From, QLatin1String Close) const
{
    const qsizetype End = FDoc.indexOf(Close, From);
    if (End < 0)
        return -1;
    for (qsizetype I = From; I < End; ++I)
        if (IsBadChar(FDoc[I].unicode()))
            return -1;
    return End;
}

bool TQuickXmlReader::SkipComment()
{
    // XML forbids two hyphens inside a comment, so the first pair must already belong to the
    // closing mark: <!-- a -- b --> is refused.
    const qsizetype End = CleanRunUntil(FPos + 4, QLatin1String("--"));
    if (End < 0 || End + 2 >= FDoc.size() || FDoc[End + 2] != u'>')
        return false;
    FPos = End + 3;
    return true;
}

bool TQuickXmlReader::SkipProcessingInstruction()
{
    FPos += 2;
    QStringView Target;
    // The target xml, in upper or lower case, is reserved; a declaration that is not at the very
    // start of the document ends here too.
    if (!ReadName(Target) || Target.contains(u':') || Target.compare(u"xml", Qt::CaseInsensitive) == 0)
        return false;
    const qsizetype End = CleanRunUntil(FPos, QLatin1String("?>"));
    // Data must be set off from the target by a blank, but there may be none: <?a?> and <?a b?>
    // pass, <?a+b?> does not.
    if (End < 0 || (End > FPos && !IsSpace(FDoc[FPos].unicode())))
        return false;
    FPos = End + 2;
    return true;
}

// <!DOCTYPE name PUBLIC "..." "..."> or SYSTEM "...", or the name alone; no internal subset.
bool TQuickXmlReader::SkipDoctype()
{
    FPos += 9;
    QStringView Name;
    if (!SkipSpace() || !ReadName(Name))
        return false;
    const bool Space = SkipSpace();
    // The public identifier in the characters XML allows there; the system one without the
    // markup characters, which the full reader may take otherwise.
    auto Literal = [this](bool Public) {
        // Each literal demands its own blank in front, so the two of a PUBLIC identifier cannot
        // touch each other.
        if (!SkipSpace() || FPos >= FDoc.size() || (FDoc[FPos] != u'"' && FDoc[FPos] != u'\''))
            return false;
        const qsizetype End = FDoc.indexOf(FDoc[FPos], FPos + 1);
        if (End < 0)
            return false;
        for (qsizetype I = FPos + 1; I < End; ++I) {
            const char16_t C = FDoc[I].unicode();
            const bool PublicChar = C == u' ' || C == u'\r' || C == u'\n' || (C >= u'a' && C <= u'z') ||
                                    (C >= u'A' && C <= u'Z') || (C >= u'0' && C <= u'9') ||
                                    QStringView(u"-'()+,./:=?;!*#@$_%").contains(QChar(C));
            if (Public ? !PublicChar : (IsBadChar(C) || C == u'<' || C == u'&' || C == u'>'))
                return false;
        }
        FPos = End + 1;
        return true;
    };
    const QStringView Rest = QStringView(FDoc).sliced(FPos);
    if (Space && Rest.startsWith(u"PUBLIC")) {
        FPos += 6;
        if (!Literal(true) || !Literal(false))
            return false;
    } else if (Space && Rest.startsWith(u"SYSTEM")) {
        FPos += 6;
        if (!Literal(false))
            return false;
    }
    SkipSpace();
    // The [ of an internal subset is refused here, so no entity declared in the document ever has
    // to be known to ReadReference.
    if (FPos >= FDoc.size() || FDoc[FPos] != u'>')
        return false;
    ++FPos;
    return true;
}

// Reads a start tag from its <, with its attributes. On success the name is on the stack even for
// a self-closing tag; FPendingEnd then makes readNext take it off again.
bool TQuickXmlReader::ReadTag()
{
    ++FPos;
    QStringView Name;
    if (!ReadName(Name))
        return false;
    // Only the count goes back to zero. The entries and their string buffers stay for reuse, so
    // the attributes of one tag are overwritten by the next tag's.
    FAttributes.FCount = 0;
    for (;;) {
        const bool Space = SkipSpace();
        if (FPos >= FDoc.size())
            return false;
        const char16_t C = FDoc[FPos].unicode();
        if (C == u'>' || C == u'/') {
            if (C == u'/') {
                if (FPos + 1 >= FDoc.size() || FDoc[FPos + 1] != u'>')
                    return false;
                FPendingEnd = true;
                ++FPos;
            }
            ++FPos;
            break;
        }
        QStringView AttrName;
        // The blank is needed before an attribute, not before > or />, hence the test comes only
        // here: a="1"b="2" is refused.
        if (!Space || !ReadName(AttrName))
            return false;
        // Names are compared as written, prefix included.
        for (const TAttribute& A : std::as_const(FAttributes))
            if (A.Name == AttrName)
                return false;  // redefined
        SkipSpace();
        if (FPos >= FDoc.size() || FDoc[FPos] != u'=')
            return false;
        ++FPos;
        SkipSpace();
        if (FPos >= FDoc.size() || (FDoc[FPos] != u'"' && FDoc[FPos] != u'\''))
            return false;
        const char16_t Quote = FDoc[FPos].unicode();
        ++FPos;
        if (FAttributes.FCount == FAttributes.FList.size())
            FAttributes.FList.emplace_back();
        TAttribute& A = FAttributes.FList[FAttributes.FCount++];
        A.Name = AttrName;
        // Keeps the allocated buffer for the new value, which clear would give up.
        A.Value.resize(0);
        for (;;) {
            const qsizetype Start = FPos;
            while (FPos < FDoc.size()) {
                const char16_t D = FDoc[FPos].unicode();
                // Everything that needs a decision stops the run: the closing quote, references,
                // <, and control characters, line ends and TAB among them. What lies between is
                // appended in one piece.
                if (D == Quote || D == u'&' || D == u'<' || D < 0x20 || D >= 0xFFFE)
                    break;
                ++FPos;
            }
            A.Value += QStringView(FDoc).sliced(Start, FPos - Start);
            if (FPos >= FDoc.size())
                return false;
            const char16_t D = FDoc[FPos].unicode();
            if (D == Quote) {
                ++FPos;
                break;
            }
            if (D == u'&') {
                // A referenced line end stays one: &#10; puts a real LF into the value, while a
                // raw LF below becomes a blank. The writer's Escaped relies on this difference.
                if (!ReadReference(A.Value))
                    return false;
            } else if (D == u'\r') {
                // A line end (CR LF, or CR alone) in a value is one blank, as a LF or TAB is.
                A.Value += u' ';
                ++FPos;
                if (FPos < FDoc.size() && FDoc[FPos] == u'\n')
                    ++FPos;
            } else if (D == u'\n' || D == u'\t') {
                A.Value += u' ';
                ++FPos;
            } else {
                return false;  // '<', or a character XML does not allow
            }
        }
    }
    FName = Name;
    FOpen.push_back(Name);
    return true;
}

// The name must equal the innermost open one, which enforces proper nesting. With nothing open, an
// end tag fails. Blanks may follow the name but not precede it.
bool TQuickXmlReader::ReadEndTag()
{
    FPos += 2;
    QStringView Name;
    if (!ReadName(Name) || FOpen.empty() || Name != FOpen.back())
        return false;
    SkipSpace();
    if (FPos >= FDoc.size() || FDoc[FPos] != u'>')
        return false;
    ++FPos;
    FName = Name;
    FOpen.pop_back();
    return true;
}

// Text up to the next markup: references resolved, line ends made LF. A run that holds
// references and reads as blanks only is left to the full reader.
QXmlStreamReader::TokenType TQuickXmlReader::ReadCharacters()
{
    const qsizetype Start = FPos;
    bool Plain = true;  // the run is the document's text as it stands
    // The buffer is shared by all runs that need changes, so FText from such a run holds only
    // until a later one overwrites it.
    FTextBuffer.resize(0);
    qsizetype CopiedTo = Start;
    bool HadReference = false;
    while (FPos < FDoc.size()) {
        const char16_t C = FDoc[FPos].unicode();
        if (C == u'<')
            break;
        if (C == u'&' || C == u'\r') {
            // Copies the untouched stretch before the special character; CopiedTo then marks where
            // the next one begins. For a&amp;b the buffer gets a, then &, and the b after the
            // loop.
            FTextBuffer += QStringView(FDoc).sliced(CopiedTo, FPos - CopiedTo);
            Plain = false;
            if (C == u'&') {
                if (!ReadReference(FTextBuffer))
                    return Fail();
                HadReference = true;
            } else {
                FTextBuffer += u'\n';
                ++FPos;
                // CR LF counts as one line end, so the LF behind a CR is swallowed.
                if (FPos < FDoc.size() && FDoc[FPos] == u'\n')
                    ++FPos;
            }
            CopiedTo = FPos;
            continue;
        }
        if (IsBadChar(C))
            return Fail();
        // The bound on FPos keeps the look back at two characters within this run of text.
        if (C == u'>' && FPos >= Start + 2 && FDoc[FPos - 1] == u']' && FDoc[FPos - 2] == u']')
            return Fail();  // "]]>" may not stand in text
        ++FPos;
    }
    if (Plain) {
        FText = QStringView(FDoc).sliced(Start, FPos - Start);
    } else {
        FTextBuffer += QStringView(FDoc).sliced(CopiedTo, FPos - CopiedTo);
        FText = FTextBuffer;
        if (HadReference && isWhitespace())
            return Fail();
    }
    FName = {};
    return FToken = QXmlStreamReader::Characters;
}

bool TQuickXmlReader::isWhitespace() const
{
    if (FToken != QXmlStreamReader::Characters)
        return false;
    for (QChar C : FText)
        if (!IsSpace(C.unicode()))
            return false;
    return true;
}

// Goes to the next child element. False means the end of the enclosing element, the end of the
// document or a failure, so a caller has to check for Invalid to tell them apart. Each child must
// be read to its end or skipped before the next call, or that call descends into it.
bool TQuickXmlReader::readNextStartElement()
{
    while (readNext() != QXmlStreamReader::Invalid) {
        if (isEndElement() || FToken == QXmlStreamReader::EndDocument)
            return false;
        if (isStartElement())
            return true;
    }
    return false;
}

// Leaves the reader at the end tag of the element that is open now. Depth starts at 1 for that
// element, so call this from inside one, as right after its StartElement.
void TQuickXmlReader::skipCurrentElement()
{
    int Depth = 1;
    while (Depth && readNext() != QXmlStreamReader::Invalid) {
        if (isEndElement())
            --Depth;
        else if (isStartElement())
            ++Depth;
    }
}

// As QXmlStreamReader's, but without a call per nested element, so that no depth of nesting
// inside a title runs the stack out.
QString TQuickXmlReader::readElementText(QXmlStreamReader::ReadElementTextBehaviour Behaviour)
{
    // Anywhere but at a start tag the text is empty and the reader does not move.
    if (!isStartElement())
        return QString();
    QString Result;
    int Depth = 0;
    for (;;) {
        switch (readNext()) {
        case QXmlStreamReader::Characters: Result += FText; break;
        case QXmlStreamReader::EndElement:
            // Depth counts the nested elements still open, so only an end tag met at 0 is the
            // element's own: <t>a<b>c</b>d</t> gives acd when children are included.
            if (Depth-- == 0)
                return Result;
            break;
        case QXmlStreamReader::ProcessingInstruction:
        case QXmlStreamReader::Comment: break;
        case QXmlStreamReader::StartElement:
            if (Behaviour == QXmlStreamReader::IncludeChildElements) {
                ++Depth;
                break;
            }
            [[fallthrough]];
        default:
            // Also reached when readNext has failed. The text gathered so far is returned all the
            // same, so only the token tells the caller that it is incomplete.
            Fail();
            return Result;
        }
    }
}

// ---- writing

bool TQuickXmlWriter::FinishStartElement(bool Contents)
{
    const bool Had = FWroteSomething;
    FWroteSomething = Contents;
    if (!FInStart)
        return Had;
    // An empty element gets no end call of its own, so its name leaves the stack here.
    if (FInEmpty) {
        FOut += QLatin1String("/>");
        FTags.pop_back();
        FLastWasStart = false;
    } else {
        FOut += u'>';
    }
    FInStart = FInEmpty = false;
    return Had;
}

void TQuickXmlWriter::Indent(qsizetype Level)
{
    FOut += u'\n';
    FOut.append(QString(Level * 2, u' '));
}

// Copies runs of ordinary characters in one piece and puts references between them. For a<b it
// appends a, then &lt;, then b after the loop. In attributes TAB, LF and CR are written as
// references too, because a reader turns the raw characters into blanks, as ReadTag does.
void TQuickXmlWriter::Escaped(QStringView Text, bool Attribute)
{
    qsizetype From = 0;
    for (qsizetype I = 0; I < Text.size(); ++I) {
        QLatin1String Reference;
        switch (Text[I].unicode()) {
        case u'<': Reference = QLatin1String("&lt;"); break;
        case u'>': Reference = QLatin1String("&gt;"); break;
        case u'&': Reference = QLatin1String("&amp;"); break;
        case u'"': Reference = QLatin1String("&quot;"); break;
        case u'\t':
            if (Attribute)
                Reference = QLatin1String("&#9;");
            break;
        case u'\n':
            if (Attribute)
                Reference = QLatin1String("&#10;");
            break;
        case u'\r':
            if (Attribute)
                Reference = QLatin1String("&#13;");
            break;
        default: break;
        }
        if (Reference.isEmpty())
            continue;
        FOut += Text.sliced(From, I - From);
        FOut += Reference;
        From = I + 1;
    }
    FOut += Text.sliced(From);
}

void TQuickXmlWriter::writeDTD(QStringView Dtd)
{
    FinishStartElement(false);
    FOut += u'\n';
    FOut += Dtd;
}

void TQuickXmlWriter::OpenElement(QStringView Name)
{
    // The previous tag has to be finished first: that may take an empty sibling off the stack,
    // whose size is the level to indent to.
    if (!FinishStartElement(false))
        Indent(qsizetype(FTags.size()));
    FOut += u'<';
    FOut += Name;
    // A copy of the name, since the caller's view need not last until the end tag is written.
    FTags.push_back(Name.toString());
    FInStart = true;
}

void TQuickXmlWriter::writeStartElement(QStringView Name)
{
    OpenElement(Name);
    FLastWasStart = true;
}

// Attributes may still follow. The element closes itself at the next write, and writeEndElement
// then ends its parent.
void TQuickXmlWriter::writeEmptyElement(QStringView Name)
{
    OpenElement(Name);
    FInEmpty = true;
}

void TQuickXmlWriter::writeEndElement()
{
    if (FTags.empty())
        return;
    // Nothing was written into the element, so its open start tag is simply turned into <a/>.
    if (FInStart && !FInEmpty) {
        FOut += QLatin1String("/>");
        FLastWasStart = FInStart = false;
        FTags.pop_back();
        return;
    }
    // Finishing comes first because it can close an empty child and clear FLastWasStart, which the
    // second test reads. After text there is no line break, so <a>b</a> stays on one line; after a
    // child the end tag goes on its own line at the level of its start tag.
    if (!FinishStartElement(false) && !FLastWasStart)
        Indent(qsizetype(FTags.size()) - 1);
    // The only element on the stack may have been an empty one, which has just been closed.
    if (FTags.empty())
        return;
    FLastWasStart = false;
    FOut += QLatin1String("</");
    FOut += FTags.back();
    FOut += u'>';
    FTags.pop_back();
}

// Closes whatever is still open, innermost first, so callers need not match every start
// themselves.
void TQuickXmlWriter::writeEndDocument()
{
    while (!FTags.empty())
        writeEndElement();
    FOut += u'\n';
}

// Writes straight into the open tag, without checking that there is one: call it after starting an
// element and before any contents. Only the value is escaped; the name goes out as given.
void TQuickXmlWriter::writeAttribute(QStringView Name, QStringView Value)
{
    FOut += u' ';
    FOut += Name;
    FOut += QLatin1String("=\"");
    Escaped(Value, true);
    FOut += u'"';
}

// Goes into the open tag like an attribute, so the same order of calls holds.
void TQuickXmlWriter::writeNamespace(QStringView Uri, QStringView Prefix)
{
    FOut += QLatin1String(" xmlns:");
    FOut += Prefix;
    FOut += QLatin1String("=\"");
    Escaped(Uri, true);
    FOut += u'"';
}

// Even an empty text closes the start tag and counts as contents, so writeTextElement with no text
// gives <t></t> and not <t/>.
void TQuickXmlWriter::writeCharacters(QStringView Text)
{
    FinishStartElement(true);
    Escaped(Text, false);
}

// Name comes without & and ; and is not escaped. The reader above understands only the five
// predefined names.
void TQuickXmlWriter::writeEntityReference(QStringView Name)
{
    FinishStartElement(true);
    FOut += u'&';
    FOut += Name;
    FOut += u';';
}

void TQuickXmlWriter::writeTextElement(QStringView Name, QStringView Text)
{
    writeStartElement(Name);
    writeCharacters(Text);
    writeEndElement();
}

}  // namespace Trasklet::Netscape
