/*
 * Cuts, trims, converts and formats text without keeping state between calls: a tokenizer's
 * progress lives in the record its caller passes. The list splitters and StrToIntArray loop over
 * the StrTok pairs until an empty token comes back, so runs of delimiters count as one there too,
 * while the name/value and command-line splitters scan the text themselves. Where the byte forms
 * look for delimiters they step over a Shift_JIS double-byte character as a unit, since its second
 * byte can have the value of an ASCII character. FormatByteSize combines ScaleByteSize's number
 * and unit code with the digit grouping.
 */
#include "RUV/RuvStrings.h"

#include "platform/CodePage.h"

#include <algorithm>
#include <climits>

// Indexed by the unit code ScaleByteSize reports, so the order is fixed; the last entry serves
// sizes above 1024 TB, where the automatic mode stops at code 5.
const QString ByteSizeUnitNames[6] = {
    QStringLiteral("Byte"), QStringLiteral("KB"), QStringLiteral("MB"),
    QStringLiteral("GB"),   QStringLiteral("TB"), QStringLiteral("-"),
};

const QString BoolTexts[2] = {QStringLiteral("False"), QStringLiteral("True")};

namespace {

bool IsQuote(char16_t C)
{
    return C == u'"' || C == u'\'';
}

// Digit value of C in Base (10 or 16), -1 when C is no digit of it.
int DigitValue(char16_t C, int Base)
{
    if (C >= u'0' && C <= u'9')
        return C - u'0';
    if (Base == 16) {
        if (C >= u'A' && C <= u'F')
            return C - u'A' + 10;
        if (C >= u'a' && C <= u'f')
            return C - u'a' + 10;
    }
    return -1;
}

// Inserts "," between groups of three digits of the integer part of a plain number text.
QString GroupThousands(const QString& Number)
{
    qsizetype Start = Number.startsWith(u'-') ? 1 : 0;
    qsizetype End = Number.indexOf(u'.');
    if (End < 0)
        End = Number.size();
    QString Result = Number;
    // Commas go in from right to left, so an insertion never shifts the positions still to come.
    // "-1234567.89" has End 8: the comma at 5 gives "-1234,567.89", the one at 2 gives
    // "-1,234,567.89". Stopping above Start keeps "123456" from getting a comma before its first
    // digit.
    for (qsizetype I = End - 3; I > Start; I -= 3)
        Result.insert(I, u',');
    return Result;
}

// Fixed "." for decimals and "," for thousands whatever the process locale says: the C
// library's printf follows LC_NUMERIC, which the application object takes from the environment.
QString FormatFixed(long double Value, int Decimals)
{
    return GroupThousands(QString::number(double(Value), 'f', Decimals));
}

// Decimal integer with leading blanks and an optional "-"; false on anything else or overflow.
bool TryDecimalToInt(const QString& S, int32_t& Value)
{
    qsizetype I = 0;
    const qsizetype N = S.size();
    while (I < N && S[I] == u' ')
        ++I;
    bool Negative = false;
    if (I < N && S[I] == u'-') {
        Negative = true;
        ++I;
    }
    if (I >= N)
        return false;
    int64_t V = 0;
    for (; I < N; ++I) {
        const int D = DigitValue(S[I].unicode(), 10);
        if (D < 0)
            return false;
        V = V * 10 + D;
        // One more than INT32_MAX may pass here because "-2147483648" needs it; the range test
        // after the sign is applied turns down the positive 2147483648. Testing after each digit
        // also keeps a long run of digits from overflowing V.
        if (V > int64_t(INT32_MAX) + 1)
            return false;
    }
    if (Negative)
        V = -V;
    if (V > INT32_MAX || V < INT32_MIN)
        return false;
    Value = int32_t(V);
    return true;
}

} // namespace

// ---------------------------------------------------------------- quotes

bool IsEnclosed(const QString& S, QChar First, QChar Last)
{
    if (S.isEmpty())
        return false;
    if (S.size() == 1)
        return First == Last && S[0] == First;
    return S.front() == First && S.back() == Last;
}

bool IsEnclosedA(const QByteArray& S, char First, char Last)
{
    if (S.isEmpty())
        return false;
    if (S.size() == 1)
        return First == Last && S[0] == First;
    return S.front() == First && S.back() == Last;
}

QStringView DequoteView(QStringView S)
{
    if (S.size() > 1 && IsQuote(S.front().unicode()) && S.front() == S.back())
        return S.mid(1, S.size() - 2);
    return S;
}

QString Dequote(const QString& S)
{
    const QStringView V = DequoteView(S);
    return V.size() == S.size() ? S : V.toString();
}

QByteArray DequoteA(const QByteArray& S)
{
    if (S.size() == 1 && IsQuote(char16_t(uint8_t(S[0]))))
        return QByteArray();
    // Comparing single bytes is enough: the second byte of a Shift_JIS character is 0x40 or
    // higher, above both quote characters, so a closing quote cannot be half of a character.
    if (S.size() > 1 && IsQuote(char16_t(uint8_t(S.front()))) && S.front() == S.back())
        return S.mid(1, S.size() - 2);
    return S;
}

// ---------------------------------------------------------------- tokenizers

QString StrTokFirst(const QString& S, const TSysCharSet& Delims, TStrTokRecW& Rec)
{
    Rec.Text = S;
    Rec.Pos = 1;
    return StrTokNext(Delims, Rec);
}

QString StrTokNext(const TSysCharSet& Delims, TStrTokRecW& Rec)
{
    const qsizetype Len = Rec.Text.size();
    if (Rec.Pos > Len)
        return QString();
    qsizetype I = std::max<qsizetype>(Rec.Pos, 1) - 1;
    while (I < Len && Delims.Contains(Rec.Text[I]))
        ++I;
    const qsizetype Start = I;
    while (I < Len && !Delims.Contains(Rec.Text[I]))
        ++I;
    // After a returned token Pos never stands on a delimiter, so when the calls follow StrTokFirst
    // only a text made wholly of delimiters gets here.
    if (I == Start)
        throw Exception(QStringLiteral("StrTokNext: ") + Rec.Text);
    QString Token = Rec.Text.mid(Start, I - Start);
    // Skipping the trailing delimiters now lets the next call see the end: in "a,b," the token "b"
    // leaves Pos at 5, past the length 4, and the next call gives the empty string instead of
    // raising.
    while (I < Len && Delims.Contains(Rec.Text[I]))
        ++I;
    Rec.Pos = int32_t(I + 1);
    return Token;
}

QByteArray StrTokFirstA(const QByteArray& S, const TSysCharSet& Delims, TStrTokRec& Rec)
{
    Rec.Text = S;
    Rec.Pos = 1;
    return StrTokNextA(Delims, Rec);
}

QByteArray StrTokNextA(const TSysCharSet& Delims, TStrTokRec& Rec)
{
    const qsizetype Len = Rec.Text.size();
    if (Rec.Pos > Len)
        return QByteArray();
    const auto* P = reinterpret_cast<const uint8_t*>(Rec.Text.constData());
    auto IsDelim = [&](qsizetype I) { return !IsCP932LeadByte(P[I]) && Delims.Contains(P[I]); };
    qsizetype I = std::max<qsizetype>(Rec.Pos, 1) - 1;
    while (I < Len && IsDelim(I))
        ++I;
    const qsizetype Start = I;
    while (I < Len && !IsDelim(I))
        I += (IsCP932LeadByte(P[I]) && I + 1 < Len) ? 2 : 1;
    QByteArray Token = Rec.Text.mid(Start, I - Start);
    while (I < Len && IsDelim(I))
        ++I;
    Rec.Pos = int32_t(I + 1);
    return Token;
}

// ---------------------------------------------------------------- splitting

bool SplitString(const QString& S, const TSysCharSet& Delims, TWideStringList& List,
                 const TWideConverter& Converter, bool Keep)
{
    // Clearing comes before the first token is read, so a text that raises leaves List empty
    // unless Keep is set.
    if (!Keep)
        List.Clear();
    const int Before = List.Count();
    TStrTokRecW Rec;
    for (QString Token = StrTokFirst(S, Delims, Rec); !Token.isEmpty(); Token = StrTokNext(Delims, Rec)) {
        // The loop condition sees the token as it was cut, not this trimmed one, so the blank
        // middle item of "a, ,b" goes on as an empty string and does not end the loop.
        Token = TrimBlanks(Token);
        List.Add(Converter ? Converter(Token) : Token);
    }
    return List.Count() > Before;
}

bool SplitStringA(const QByteArray& S, const TSysCharSet& Delims, QList<QByteArray>& List,
                  const TAnsiConverter& Converter, bool Keep)
{
    if (!Keep)
        List.clear();
    const qsizetype Before = List.size();
    TStrTokRec Rec;
    for (QByteArray Token = StrTokFirstA(S, Delims, Rec); !Token.isEmpty(); Token = StrTokNextA(Delims, Rec))
        List.append(Converter ? Converter(Token) : Token);
    return List.size() > Before;
}

bool SplitNameValue(const QString& S, QString& Name, QString& Value, const TWideConverter& Converter,
                    const TSysCharSet& Delims)
{
    for (qsizetype I = 0; I < S.size(); ++I) {
        if (Delims.Contains(S[I])) {
            // Only the first delimiter divides: "a = b=c" gives "a" and "b=c". Name is written
            // before the value is cut out of S, so S and Name must be different strings.
            Name = TrimBlanks(S.left(I));
            Value = TrimBlanks(S.mid(I + 1));
            if (Converter)
                Value = Converter(Value);
            return true;
        }
    }
    Name = S;
    Value.clear();
    return false;
}

bool SplitNameValueA(const QByteArray& S, QByteArray& Name, QByteArray& Value, const TAnsiConverter& Converter,
                     const TSysCharSet& Delims)
{
    const auto* P = reinterpret_cast<const uint8_t*>(S.constData());
    for (qsizetype I = 0; I < S.size(); ++I) {
        if (IsCP932LeadByte(P[I])) {
            // Together with the loop's own step this passes over both bytes of the character.
            ++I;
            continue;
        }
        if (Delims.Contains(P[I])) {
            Name = TrimBlanksA(S.left(I));
            Value = TrimBlanksA(S.mid(I + 1));
            if (Converter)
                Value = Converter(Value);
            return true;
        }
    }
    return false;
}

void SplitCommandLine(const QString& S, TWideStringList& List)
{
    List.Clear();
    // Walk the line once, cutting it at blanks and TABs outside quotes; runs of separators
    // count as one, and a line of separators only gives no items.
    char16_t Quote = 0;
    QString Item;
    // Ends the current item, if there is one, and works out its flags from the trimmed text. The
    // item /f="a b" gets 3, for the leading slash and the "=" at index 2; an item that begins with
    // a quote gets 0, because the scan stops there.
    auto AddItem = [&] {
        if (Item.isEmpty())
            return;
        const QString Text = TrimBlanks(Item);
        int Flags = 0;
        if (Text.startsWith(u'-') || Text.startsWith(u'/'))
            Flags |= 1;
        for (qsizetype I = 0; I < Text.size(); ++I) {
            if (IsQuote(Text[I].unicode()))
                break;
            if (Text[I] == u'=' && I > 0) {
                Flags |= 2;
                break;
            }
        }
        List.AddObject(Text, reinterpret_cast<void*>(intptr_t(Flags)));
        Item.clear();
    };
    for (QChar Ch : S) {
        const char16_t C = Ch.unicode();
        if (Quote == 0) {
            if (C == u' ' || C == u'\t') {
                AddItem();
                continue;
            }
            // A quote opens only outside another pair, so the other kind is plain text inside it;
            // without a closing quote the rest of the line stays one item.
            if (IsQuote(C))
                Quote = C;
        } else if (C == Quote) {
            Quote = 0;
        }
        Item += Ch;
    }
    AddItem();
}

// ---------------------------------------------------------------- appending

void AppendStr(QString& S, const QString& T)
{
    S.append(T);
}

void AppendStrs(QString& S, const QStringList& Pieces)
{
    // The lengths are summed first so that one reserve covers every piece.
    qsizetype N = S.size();
    for (const QString& P : Pieces)
        N += P.size();
    S.reserve(N);
    for (const QString& P : Pieces)
        S.append(P);
}

void AppendLine(QString& S, const QString& T)
{
    S.reserve(S.size() + T.size() + 2);
    S.append(T);
    S.append(CRLF);
}

void AppendLineStrs(QString& S, const QStringList& Pieces)
{
    qsizetype N = S.size() + 2;
    for (const QString& P : Pieces)
        N += P.size();
    S.reserve(N);
    for (const QString& P : Pieces)
        S.append(P);
    S.append(CRLF);
}

void AppendStrA(QByteArray& S, const QByteArray& T)
{
    S.append(T);
}

void AppendStrsA(QByteArray& S, const QList<QByteArray>& Pieces)
{
    qsizetype N = S.size();
    for (const QByteArray& P : Pieces)
        N += P.size();
    S.reserve(N);
    for (const QByteArray& P : Pieces)
        S.append(P);
}

// ---------------------------------------------------------------- helpers

int CharPos(QChar C, const QString& S)
{
    return int(S.indexOf(C) + 1);
}

int CharLastPos(QChar C, const QString& S)
{
    return int(S.lastIndexOf(C) + 1);
}

char LastCharA(const QByteArray& S)
{
    return S.isEmpty() ? '\0' : S.back();
}

int AnsiCharLength(const QByteArray& S)
{
    const auto* P = reinterpret_cast<const uint8_t*>(S.constData());
    int Count = 0;
    for (qsizetype I = 0; I < S.size(); ++Count)
        I += (IsCP932LeadByte(P[I]) && I + 1 < S.size()) ? 2 : 1;
    return Count;
}

void TrimAtNull(QString& S)
{
    const qsizetype I = S.indexOf(QChar(u'\0'));
    if (I >= 0)
        S.truncate(I);
}

QString TrimBlanks(const QString& S)
{
    qsizetype B = 0, E = S.size();
    while (B < E && S[B].unicode() <= 0x20)
        ++B;
    while (E > B && S[E - 1].unicode() <= 0x20)
        --E;
    return (B == 0 && E == S.size()) ? S : S.mid(B, E - B);
}

QByteArray TrimBlanksA(const QByteArray& S)
{
    qsizetype B = 0, E = S.size();
    // The cast matters where char is signed: bytes from 0x80 up would compare as negative and be
    // trimmed. Bytes up to 0x20 are never the second half of a Shift_JIS character, so the trim
    // splits none.
    while (B < E && uint8_t(S[B]) <= 0x20)
        ++B;
    while (E > B && uint8_t(S[E - 1]) <= 0x20)
        --E;
    return (B == 0 && E == S.size()) ? S : S.mid(B, E - B);
}

// ---------------------------------------------------------------- numbers

bool WideTryStrToInt(const QString& S, int32_t& Value)
{
    const qsizetype N = S.size();
    qsizetype I = 0;
    while (I < N && S[I] == u' ')
        ++I;
    int Base = 10;
    bool Negative = false;
    // At most one prefix is taken, so a sign and a hexadecimal mark do not combine: "-$10" goes on
    // in base 10 and fails at the "$".
    if (I < N && S[I] == u'$') {
        Base = 16;
        ++I;
    } else if (I + 1 < N && S[I] == u'0' && S[I + 1] == u'x') {
        Base = 16;
        I += 2;
    } else if (I < N && (S[I] == u'x' || S[I] == u'X')) {
        Base = 16;
        ++I;
    } else if (I < N && S[I] == u'-') {
        Negative = true;
        ++I;
    }
    if (I >= N)
        return false;
    // A hexadecimal text is a 32-bit pattern (stored colour values such as $8000000F); a
    // decimal one must lie within the signed range. Anything wider is no number rather than
    // a wrapped one, so a reader falls back to its default.
    const uint64_t Limit = Base == 16 ? 0xFFFFFFFFu : Negative ? uint64_t(INT32_MAX) + 1 : uint64_t(INT32_MAX);
    uint64_t V = 0;
    for (; I < N; ++I) {
        const int D = DigitValue(S[I].unicode(), Base);
        if (D < 0)
            return false;
        V = V * uint64_t(Base) + uint64_t(D);
        // Checked after every digit, so V stays far below the 64-bit limit however long the text
        // is.
        if (V > Limit)
            return false;
    }
    // Negation is done in 64 bits so that 2147483648 can become the lowest int32_t. A hexadecimal
    // value keeps its bits: $FFFFFFFF gives -1 and $8000000F gives -2147483633.
    Value = Negative ? int32_t(-int64_t(V)) : int32_t(uint32_t(V));
    return true;
}

int32_t WideStrToInt(const QString& S)
{
    int32_t V = 0;
    if (!WideTryStrToInt(S, V))
        throw EConvertError(QStringLiteral("%1 は数値に変換できません").arg(S));
    return V;
}

int32_t WideStrToIntDef(const QString& S, int32_t Default)
{
    int32_t V = 0;
    return WideTryStrToInt(S, V) ? V : Default;
}

QString IntArrayToStr(const TIntArray& A)
{
    QString S;
    for (size_t I = 0; I < A.size(); ++I) {
        if (I > 0)
            S += QStringLiteral(", ");
        S += QString::number(A[I]);
    }
    return S;
}

void StrToIntArray(const QString& S, TIntArray& A)
{
    A.clear();
    const TSysCharSet Comma(",");
    TStrTokRecW Rec;
    for (QString Item = StrTokFirst(S, Comma, Rec); !Item.isEmpty(); Item = StrTokNext(Comma, Rec)) {
        int32_t V = 0;
        // An item that does not parse is left out and the later ones close up. Leading blanks are
        // accepted, so the text IntArrayToStr makes reads back; an item with a trailing blank or a
        // hexadecimal prefix is dropped.
        if (TryDecimalToInt(Item, V))
            A.push_back(V);
    }
}

// ---------------------------------------------------------------- byte sizes

long double ScaleByteSize(int& UnitCode, int Mode, int64_t Bytes)
{
    if (Mode == 0) {
        UnitCode = 0;
        return static_cast<long double>(Bytes);
    }
    // Kilobytes rounded up (integer division truncates toward zero, so only a positive
    // remainder needs the extra one).
    int64_t KB = Bytes / 1024;
    if (Bytes % 1024 > 0)
        ++KB;
    long double V = static_cast<long double>(KB);
    switch (Mode) {
    case 1: UnitCode = 1; return V;
    case 2: UnitCode = 2; return V / 1024;
    case 3: UnitCode = 3; return V / 1024 / 1024;
    case 5:
        UnitCode = 1;
        // 5,000,000 bytes are 4883 KB; one division gives about 4.77 and unit 2. The comparison is
        // strict, so exactly 1024 KB stays in KB. The limit of 5 keeps the code within
        // ByteSizeUnitNames, and a negative size never leaves KB.
        while (V > 1024 && UnitCode < 5) {
            V /= 1024;
            ++UnitCode;
        }
        return V;
    default: UnitCode = 4; return V / 1024 / 1024 / 1024;
    }
}

QString FormatByteSize(int64_t Bytes)
{
    int Unit = 0;
    // Mode 5 never reports unit 0, so even a single byte is shown as "1 KB (1 bytes)".
    const long double V = ScaleByteSize(Unit, 5, Bytes);
    const int Decimals = Unit <= 1 ? 0 : 2;
    return FormatFixed(V, Decimals) + u' ' + ByteSizeUnitNames[Unit] + QStringLiteral(" (") +
           GroupThousands(QString::number(Bytes)) + QStringLiteral(" bytes)");
}
