#include "RUV/jconvert.h"

#include "platform/CodePage.h"

#include <cstring>
#include <iconv.h>
#include <unordered_map>
#include <vector>

namespace {

// Length of S up to its first NUL byte.
qsizetype TextLength(const QByteArray& S)
{
    const void* Nul = std::memchr(S.constData(), 0, size_t(S.size()));
    return Nul ? static_cast<const char*>(Nul) - S.constData() : S.size();
}

inline bool InRange(uint8_t B, uint8_t Lo, uint8_t Hi)
{
    return B >= Lo && B <= Hi;
}

} // namespace

void JISToSJISPair(uint8_t& B1, uint8_t& B2)
{
    const int J1 = B1, J2 = B2;
    const int S1 = ((J1 + 1) >> 1) + (J1 <= 0x5E ? 0x70 : 0xB0);
    int S2;
    if ((J1 & 1) == 0)
        S2 = J2 + 0x7E;
    else
        S2 = J2 < 0x60 ? J2 + 0x1F : J2 + 0x20;
    B1 = uint8_t(S1);
    B2 = uint8_t(S2);
}

void SJISToJISPair(uint8_t& B1, uint8_t& B2)
{
    int S1 = B1, S2 = B2;
    S1 -= S1 >= 0xA0 ? 0xB0 : 0x70;
    S1 *= 2;
    if (S2 <= 0x9E) {
        S1 -= 1;
        S2 -= S2 >= 0x80 ? 0x20 : 0x1F;
    } else {
        S2 -= 0x7E;
    }
    B1 = uint8_t(S1);
    B2 = uint8_t(S2);
}

namespace {

inline bool IsJISByte(uint8_t B)
{
    return B >= 0x21 && B <= 0x7E;
}

inline bool IsEUCByte(uint8_t B)
{
    return B >= 0xA1 && B <= 0xFE;
}

// Whether code page 932 assigns a character to the pair.
inline bool IsAssignedSJIS(uint8_t B1, uint8_t B2)
{
    return CP932ToWideChar(uint16_t(B1 << 8 | B2)) != 0xFFFD;
}

// The cells of JIS X 0208 (1990) that hold a character, by row; rows 9-15 and 85-94 are empty.
bool IsJISX0208(uint8_t J1, uint8_t J2)
{
    struct Span {
        uint8_t From, To;
    };
    static const std::vector<Span> Rows[9] = {
        {},
        {{1, 94}},
        {{1, 14}, {26, 33}, {42, 48}, {60, 74}, {82, 89}, {94, 94}},
        {{16, 25}, {33, 58}, {65, 90}},
        {{1, 83}},
        {{1, 86}},
        {{1, 24}, {33, 56}},
        {{1, 33}, {49, 81}},
        {{1, 32}},
    };
    if (!IsJISByte(J1) || !IsJISByte(J2))
        return false;
    const int Row = J1 - 0x20, Cell = J2 - 0x20;
    if (Row <= 8) {
        for (const Span& S : Rows[Row])
            if (Cell >= S.From && Cell <= S.To)
                return true;
        return false;
    }
    if (Row == 47)
        return Cell <= 51;
    if (Row == 84)
        return Cell <= 6;
    return Row >= 16 && Row <= 83;
}

// Code page 932 puts its user-defined characters in F040-F9FC, which the pair arithmetic
// takes to the rows 0x7F-0x92 beyond JIS. In EUC-JP they go where eucJP-ms puts them: the rows
// of F0, F1 and F4 into the two-byte rows 0x75-0x78 and 0x7D-0x7E, those of F5-F9 into the
// three-byte rows 0x75-0x7E. The two-byte rows 0x79-0x7C hold the NEC-selected IBM extensions
// (as CP51932 has them), so the rows of F2 and F3 go to the three-byte rows 0x6E-0x71, which
// neither JIS X 0212 nor eucJP-ms uses.
constexpr int UserRowFirst = 0x7F, UserRowLast = 0x92;

// The EUC-JP bytes of a user-defined character whose pair arithmetic gave the row J1.
void AppendUserDefinedEUC(QByteArray& R, int J1, uint8_t J2)
{
    const int Virtual = J1 - UserRowFirst;  // 0..19
    if (Virtual < 4 || (Virtual >= 8 && Virtual < 10)) {
        R.append(char((0x75 + Virtual) | 0x80));
    } else {
        R.append(char(0x8F));
        R.append(char((Virtual < 8 ? 0x6E + Virtual - 4 : 0x75 + Virtual - 10) | 0x80));
    }
    R.append(char(J2 | 0x80));
}

// Two-byte EUC rows 0x75-0x78 and 0x7D-0x7E: the row of the pair arithmetic of the user-defined
// character; 0 for any other row.
int UserDefinedRowOfEUC(int J1)
{
    if ((J1 >= 0x75 && J1 <= 0x78) || (J1 >= 0x7D && J1 <= 0x7E))
        return J1 - 0x75 + UserRowFirst;
    return 0;
}

// Code page 932 codes of the JIS X 0212 plane (three-byte EUC-JP, ESC $ ( D), as iconv's
// EUC-JP-MS converter reads them into code page 932 (the JIS X 0212 characters, the IBM
// extensions of rows 0x73-0x74, the user-defined rows 0x75-0x7E), plus the rows 0x6E-0x71 of
// the user-defined characters written above. 0: code page 932 has no such character.
class TJISX0212Table {
public:
    TJISX0212Table() : FCodes(94 * 94, 0)
    {
        iconv_t Cd = OpenCodeConverter("CP932", "EUC-JP-MS");
        for (int J1 = 0x21; J1 <= 0x7E; ++J1) {
            for (int J2 = 0x21; J2 <= 0x7E; ++J2) {
                char In[3] = {char(0x8F), char(J1 | 0x80), char(J2 | 0x80)};
                char Out[4];
                char* InP = In;
                char* OutP = Out;
                size_t InLeft = 3, OutLeft = sizeof Out;
                iconv(Cd, nullptr, nullptr, nullptr, nullptr);
                if (iconv(Cd, &InP, &InLeft, &OutP, &OutLeft) == size_t(-1) || InLeft != 0)
                    continue;
                const size_t N = sizeof Out - OutLeft;
                uint16_t Code = 0;
                if (N == 1)
                    Code = uint8_t(Out[0]);
                else if (N == 2)
                    Code = uint16_t(uint8_t(Out[0]) << 8 | uint8_t(Out[1]));
                FCodes[size_t((J1 - 0x21) * 94 + J2 - 0x21)] = Code;
            }
        }
        iconv_close(Cd);
    }

    uint16_t Code(uint8_t J1, uint8_t J2) const
    {
        if (J1 >= 0x6E && J1 <= 0x71) {
            uint8_t B1 = uint8_t(J1 - 0x6E + UserRowFirst + 4), B2 = J2;
            JISToSJISPair(B1, B2);
            return uint16_t(B1 << 8 | B2);
        }
        return FCodes[size_t((J1 - 0x21) * 94 + J2 - 0x21)];
    }

private:
    std::vector<uint16_t> FCodes;
};

const TJISX0212Table& JISX0212()
{
    static const TJISX0212Table T;
    return T;
}

// Appends the Shift_JIS bytes of a JIS X 0212 character, or "?" when code page 932 lacks it.
void AppendSJISOfJISX0212(QByteArray& R, uint8_t J1, uint8_t J2)
{
    const uint16_t Code = JISX0212().Code(J1, J2);
    if (Code == 0) {
        R.append('?');
    } else if (Code < 0x100) {
        R.append(char(Code));
    } else {
        R.append(char(Code >> 8));
        R.append(char(Code & 0xFF));
    }
}

// The IBM extensions FA40-FC4B each have an equal character in a lower row: JIS X 0208, the
// NEC row 13 or the NEC-selected rows ED-EE. EUC-JP is written with that lower code, as
// CP51932 does; IBM extensions are no part of EUC-JP.
class TIBMExtensionTable {
public:
    static constexpr uint16_t First = 0xFA40, Last = 0xFC4B;

    TIBMExtensionTable() : FCodes(size_t(Last - First + 1), 0)
    {
        std::unordered_map<char16_t, uint16_t> Lowest;
        for (int Lead = 0x81; Lead <= 0xEF; ++Lead) {
            if (Lead >= 0xA0 && Lead <= 0xDF)
                continue;
            for (int Trail = 0x40; Trail <= 0xFC; ++Trail) {
                const uint16_t Code = uint16_t(Lead << 8 | Trail);
                const char16_t U = CP932ToWideChar(Code);
                if (U != 0xFFFD)
                    Lowest.emplace(U, Code);  // the first, lowest code of each character stays
            }
        }
        for (uint16_t Code = First; Code <= Last; ++Code) {
            const auto It = Lowest.find(CP932ToWideChar(Code));
            if (It != Lowest.end())
                FCodes[Code - First] = It->second;
        }
    }

    // The lower code of an IBM extension; the code itself for any other code.
    uint16_t Lower(uint16_t Code) const
    {
        if (Code < First || Code > Last || FCodes[Code - First] == 0)
            return Code;
        return FCodes[Code - First];
    }

private:
    std::vector<uint16_t> FCodes;
};

const TIBMExtensionTable& IBMExtensions()
{
    static const TIBMExtensionTable T;
    return T;
}

// Appends the Shift_JIS pair of the JIS pair B1 B2, or "?" when code page 932 assigns nothing
// there.
void AppendSJISOfJIS(QByteArray& R, uint8_t B1, uint8_t B2)
{
    JISToSJISPair(B1, B2);
    if (!IsAssignedSJIS(B1, B2)) {
        R.append('?');
        return;
    }
    R.append(char(B1));
    R.append(char(B2));
}

}  // namespace

QByteArray EUCToSJIS(const QByteArray& S)
{
    const qsizetype N = TextLength(S);
    const auto* P = reinterpret_cast<const uint8_t*>(S.constData());
    QByteArray R;
    R.reserve(N);
    // A byte that cannot start or continue a character becomes "?" and the byte after it is
    // read afresh, so a broken character never takes a line end or an ASCII byte with it. A
    // character cut short by the end of the text ends the conversion.
    for (qsizetype I = 0; I < N;) {
        const uint8_t B = P[I];
        if (B <= 0x80 || B == 0xFF) {
            R.append(char(B));
            ++I;
        } else if (B == 0x8E) {
            // Single shift 2: the half-width katakana byte after it stands as it is.
            if (I + 1 >= N)
                break;
            if (P[I + 1] >= 0xA1 && P[I + 1] <= 0xDF) {
                R.append(char(P[I + 1]));
                I += 2;
            } else {
                R.append('?');
                ++I;
            }
        } else if (B == 0x8F) {
            // Single shift 3: one JIS X 0212 character of three bytes.
            if (I + 1 < N && !IsEUCByte(P[I + 1])) {
                R.append('?');
                ++I;
            } else if (I + 2 >= N) {
                break;
            } else if (!IsEUCByte(P[I + 2])) {
                R.append('?');
                I += 2;
            } else {
                AppendSJISOfJISX0212(R, P[I + 1] & 0x7F, P[I + 2] & 0x7F);
                I += 3;
            }
        } else if (!IsEUCByte(B)) {
            R.append('?');
            ++I;
        } else {
            if (I + 1 >= N)
                break;
            if (!IsEUCByte(P[I + 1])) {
                R.append('?');
                ++I;
                continue;
            }
            const int J1 = B & 0x7F;
            const int User = UserDefinedRowOfEUC(J1);
            AppendSJISOfJIS(R, uint8_t(User ? User : J1), P[I + 1] & 0x7F);
            I += 2;
        }
    }
    return R;
}

QByteArray SJISToEUC(const QByteArray& S)
{
    const qsizetype N = TextLength(S);
    const auto* P = reinterpret_cast<const uint8_t*>(S.constData());
    const TIBMExtensionTable& IBM = IBMExtensions();
    QByteArray R;
    R.reserve(N * 2);
    for (qsizetype I = 0; I < N;) {
        const uint8_t B = P[I];
        if (B < 0x80) {
            R.append(char(B));
            ++I;
        } else if (InRange(B, 0xA1, 0xDF)) {
            R.append(char(0x8E));
            R.append(char(B));
            ++I;
        } else {
            if (I + 1 >= N)
                break;
            const uint16_t Code = IBM.Lower(uint16_t(B << 8 | P[I + 1]));
            uint8_t B1 = uint8_t(Code >> 8), B2 = uint8_t(Code & 0xFF);
            SJISToJISPair(B1, B2);
            if (B >= 0xF0 && B <= 0xF9 && B1 >= UserRowFirst && B1 <= UserRowLast) {
                AppendUserDefinedEUC(R, B1, B2);
            } else {
                R.append(char(B1 | 0x80));
                R.append(char(B2 | 0x80));
            }
            I += 2;
        }
    }
    return R;
}

namespace {

// The character sets that ISO-2022-JP escapes designate.
enum class TJISSet {
    ASCII,     // ESC ( B, ESC ( J and other one-byte sets: bytes copied
    Katakana,  // ESC ( I: JIS X 0201 katakana, 0x21-0x5F stand for 0xA1-0xDF
    X0208,     // ESC $ @, ESC $ B: JIS X 0208 and the rows code page 932 adds
    X0213,     // ESC $ ( O, ESC $ ( Q: JIS X 0213 plane 1, read where it equals JIS X 0208
    X0212,     // ESC $ ( D
    Unknown,   // any other two-byte set (ESC $ A GB 2312, ESC $ ( C KS C 5601, ...): each pair becomes "?"
};

// The set an escape designates (intermediate bytes, final byte); false when the escape
// changes nothing.
bool DesignatedSet(const QByteArray& Intermediates, uint8_t Final, TJISSet& Set)
{
    if (Intermediates == "(") {
        Set = Final == 'I' ? TJISSet::Katakana : TJISSet::ASCII;
        return true;
    }
    if (Intermediates == "$") {
        // The short form names only the sets of the three oldest finals: @ and B are JIS X 0208,
        // A is GB 2312, whose characters code page 932 cannot stand for by the pair arithmetic.
        Set = Final == '@' || Final == 'B' ? TJISSet::X0208 : TJISSet::Unknown;
        return true;
    }
    if (Intermediates == "$(") {
        if (Final == '@' || Final == 'B')
            Set = TJISSet::X0208;
        else if (Final == 'O' || Final == 'Q')
            Set = TJISSet::X0213;
        else if (Final == 'D')
            Set = TJISSet::X0212;
        else
            Set = TJISSet::Unknown;
        return true;
    }
    return false;
}

}  // namespace

QByteArray JISToSJIS(const QByteArray& S)
{
    const qsizetype N = TextLength(S);
    const auto* P = reinterpret_cast<const uint8_t*>(S.constData());
    QByteArray R;
    R.reserve(N);
    TJISSet Set = TJISSet::ASCII;
    for (qsizetype I = 0; I < N;) {
        const uint8_t B = P[I];
        if (B == 0x1B) {
            // An escape is ESC, intermediate bytes 0x20-0x2F and one final byte 0x30-0x7E.
            // One that breaks off before its final byte is dropped, and the byte that broke it
            // off is read afresh; one cut short by the end ends the conversion.
            qsizetype J = I + 1;
            while (J < N && P[J] >= 0x20 && P[J] <= 0x2F && J - I <= 4)
                ++J;
            if (J >= N)
                break;
            if (P[J] >= 0x30 && P[J] <= 0x7E) {
                TJISSet NewSet;
                if (DesignatedSet(QByteArray(reinterpret_cast<const char*>(P + I + 1), J - I - 1), P[J], NewSet))
                    Set = NewSet;
                I = J + 1;
            } else {
                I = J;
            }
            continue;
        }
        if (Set == TJISSet::ASCII || !IsJISByte(B)) {
            R.append(char(B));
            ++I;
            continue;
        }
        if (Set == TJISSet::Katakana) {
            R.append(B <= 0x5F ? char(B | 0x80) : '?');
            ++I;
            continue;
        }
        if (I + 1 >= N)
            break;
        const uint8_t C = P[I + 1];
        if (!IsJISByte(C)) {
            // Half a character: it is lost, the byte after it is not.
            R.append('?');
            ++I;
            continue;
        }
        switch (Set) {
        case TJISSet::X0208: AppendSJISOfJIS(R, B, C); break;
        case TJISSet::X0213:
            if (IsJISX0208(B, C))
                AppendSJISOfJIS(R, B, C);
            else
                R.append('?');
            break;
        case TJISSet::X0212: AppendSJISOfJISX0212(R, B, C); break;
        default: R.append('?'); break;
        }
        I += 2;
    }
    return R;
}

int DetectJapaneseEncoding(const QByteArray& S)
{
    const qsizetype N = TextLength(S);
    const auto* P = reinterpret_cast<const uint8_t*>(S.constData());
    if (N == 0)
        return jeASCII;
    if (N >= 2 && P[0] == 0xFF && P[1] == 0xFE)
        return jeUTF16LE;
    if (N >= 2 && P[0] == 0xFE && P[1] == 0xFF)
        return jeUTF16BE;
    for (qsizetype I = 0; I < N; ++I) {
        const uint8_t B = P[I];
        if (InRange(B, 0x01, 0x08) || B == 0x0B || B == 0x0C || InRange(B, 0x0E, 0x19) || B == 0x7F)
            return jeBinary;
    }

    int R = jeASCII;
    qsizetype I = 0;
    // Every look-ahead checks the end first: a rule whose next byte is missing changes nothing
    // (or, for a byte of 0xA1-0xDF, ends the scan with the result so far).
    while ((R == jeASCII || R == jeEUCorSJIS) && I < N) {
        const uint8_t B = P[I++];
        if (B == 0x1B) {
            if (I < N) {
                const uint8_t C = P[I++];
                if (C == '$' && I < N) {
                    const uint8_t D = P[I++];
                    if (D == '@')
                        R = jeOldJIS;
                    else if (D == 'B')
                        R = jeJIS;
                }
            }
        } else if (B <= 0x7F || B == 0x80 || B == 0xA0) {
            // no change
        } else if (InRange(B, 0x81, 0x8D) || InRange(B, 0x8F, 0x9F)) {
            R = jeSJIS;
        } else if (B == 0x8E) {
            if (I < N) {
                const uint8_t C = P[I++];
                if (InRange(C, 0x40, 0x7E) || InRange(C, 0x80, 0xA0) || InRange(C, 0xE0, 0xFC))
                    R = jeSJIS;
                else if (InRange(C, 0xA1, 0xDF))
                    R = jeEUCorSJIS;
            }
        } else if (InRange(B, 0xA1, 0xDF)) {
            if (I >= N)
                return R;
            const uint8_t C = P[I++];
            if (InRange(C, 0xA1, 0xDF)) {
                R = jeEUCorSJIS;
            } else if (InRange(C, 0xF0, 0xFE)) {
                R = jeEUC;
            } else if (InRange(C, 0x01, 0x9F)) {
                R = jeSJIS;
            } else if (InRange(C, 0xE0, 0xEF)) {
                R = jeEUCorSJIS;
                while (I < N) {
                    const uint8_t D = P[I++];
                    if (D < 0x40)
                        break;
                    if (InRange(D, 0x81, 0x8D) || InRange(D, 0x8F, 0x9C))
                        R = jeSJIS;
                    else if (InRange(D, 0xFD, 0xFE))
                        R = jeEUC;
                    if (R != jeEUCorSJIS)
                        break;
                }
            }
        } else if (InRange(B, 0xE0, 0xEF)) {
            if (I < N) {
                const uint8_t C = P[I++];
                if (InRange(C, 0x40, 0x7E) || InRange(C, 0x80, 0xA0))
                    R = jeSJIS;
                else if (InRange(C, 0xA1, 0xFC))
                    R = jeEUCorSJIS;
                else if (InRange(C, 0xFD, 0xFE))
                    R = jeEUC;
            }
        } else if (InRange(B, 0xF0, 0xFE)) {
            R = jeEUC;
        } else {  // 0xFF
            R = jeBinary;
        }
    }
    return R;
}
