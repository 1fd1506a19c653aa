#pragma once
// String routines shared by the whole program: delimiter tokenizers, name/value and list
// splitting, quote removal, in-place appending, command-line splitting, integer parsing of wide
// text, integer-array text and the human-readable byte-size text.
//
// Most routines come in a wide form (QString) and an ANSI form whose name ends in "A"
// (QByteArray holding Shift_JIS). Delimiter sets are sets of byte values: a wide character above
// 255 is never a delimiter.

#include "platform/WideStrings.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <vector>

// A set of byte values (0-255).
class TSysCharSet {
public:
    constexpr TSysCharSet() = default;
    // Every byte of the NUL-terminated text Chars.
    TSysCharSet(const char* Chars)
    {
        for (const char* P = Chars; P && *P; ++P)
            Include(uint8_t(*P));
    }
    TSysCharSet(std::initializer_list<int> Bytes)
    {
        for (int B : Bytes)
            Include(uint8_t(B));
    }
    void Include(uint8_t B) { FBits[B >> 6] |= uint64_t(1) << (B & 63); }
    bool Contains(uint8_t B) const { return (FBits[B >> 6] >> (B & 63)) & 1; }
    bool Contains(QChar C) const { return C.unicode() <= 0xFF && Contains(uint8_t(C.unicode())); }
    bool Contains(char C) const { return Contains(uint8_t(C)); }

private:
    uint64_t FBits[4] = {0, 0, 0, 0};
};

// Tokenizer state: the text and the 1-based position of the next character to examine.
struct TStrTokRec {
    QByteArray Text;
    int32_t Pos = 1;
};
struct TStrTokRecW {
    QString Text;
    int32_t Pos = 1;
};

using TIntArray = std::vector<int32_t>;
using TWideConverter = std::function<QString(const QString&)>;
using TAnsiConverter = std::function<QByteArray(const QByteArray&)>;

// Byte-size unit names by unit code: "Byte", "KB", "MB", "GB", "TB", "-".
extern const QString ByteSizeUnitNames[6];
// The Boolean texts, indexed by the Boolean: "False", "True".
extern const QString BoolTexts[2];

// ---- quotes and enclosure

// S begins with First and ends with Last (a one-character S counts when First = Last = S).
bool IsEnclosed(const QString& S, QChar First, QChar Last);
bool IsEnclosedA(const QByteArray& S, char First, char Last);
// S without one pair of enclosing double or single quotes, when it has more than one character
// and begins and ends with the same quote kind; otherwise S unchanged.
QString Dequote(const QString& S);
// The same as a view into S.
QStringView DequoteView(QStringView S);
// As Dequote, except that a lone quote character gives the empty string.
QByteArray DequoteA(const QByteArray& S);

// ---- tokenizers

// Rec := {S, 1}, then StrTokNext.
QString StrTokFirst(const QString& S, const TSysCharSet& Delims, TStrTokRecW& Rec);
// The next token between delimiters; empty when nothing is left. A rest made only of
// delimiters raises Exception "StrTokNext: " + the text.
QString StrTokNext(const TSysCharSet& Delims, TStrTokRecW& Rec);
// The same on bytes; a double-byte character is kept whole, and a rest made only of delimiters
// gives the empty token instead of raising.
QByteArray StrTokFirstA(const QByteArray& S, const TSysCharSet& Delims, TStrTokRec& Rec);
QByteArray StrTokNextA(const TSysCharSet& Delims, TStrTokRec& Rec);

// ---- splitting

// Adds every token of S, trimmed of blanks and control characters and passed through Converter
// when given (a blank token becomes an empty item); clears List first unless Keep. True when
// List grew. A text made only of delimiters raises as StrTokNext does.
bool SplitString(const QString& S, const TSysCharSet& Delims, TWideStringList& List,
                 const TWideConverter& Converter = {}, bool Keep = false);
// The same on ANSI text; tokens are not trimmed.
bool SplitStringA(const QByteArray& S, const TSysCharSet& Delims, QList<QByteArray>& List,
                  const TAnsiConverter& Converter = {}, bool Keep = false);
// Name := the trimmed text before the first delimiter, Value := the trimmed text after it
// (through Converter when given); true. Without a delimiter: Name := S, Value := empty, false.
bool SplitNameValue(const QString& S, QString& Name, QString& Value, const TWideConverter& Converter = {},
                    const TSysCharSet& Delims = TSysCharSet("="));
// The same on ANSI text, skipping double-byte characters; without a delimiter it returns false
// and leaves Name and Value unchanged.
bool SplitNameValueA(const QByteArray& S, QByteArray& Name, QByteArray& Value,
                     const TAnsiConverter& Converter = {}, const TSysCharSet& Delims = TSysCharSet("="));
// Splits a command line at blanks and TABs outside double or single quotes (the quotes stay in
// the items). Each item's object holds flags: 1 when it begins with "-" or "/", 2 added when an
// "=" follows its first character before any quote. Read them with CommandLineFlags.
void SplitCommandLine(const QString& S, TWideStringList& List);
inline int CommandLineFlags(const TWideStringList& List, int Index)
{
    return int(reinterpret_cast<intptr_t>(List.Objects(Index)));
}

// ---- appending in place (one growth per call)

void AppendStr(QString& S, const QString& T);
void AppendStrs(QString& S, const QStringList& Pieces);
// T, then CR LF.
void AppendLine(QString& S, const QString& T);
// The pieces, then CR LF.
void AppendLineStrs(QString& S, const QStringList& Pieces);
void AppendStrA(QByteArray& S, const QByteArray& T);
void AppendStrsA(QByteArray& S, const QList<QByteArray>& Pieces);

// ---- searching and small helpers

// 1-based position of the first (last) C in S; 0 when absent.
int CharPos(QChar C, const QString& S);
int CharLastPos(QChar C, const QString& S);
// The last byte of S; '\0' when S is empty.
char LastCharA(const QByteArray& S);
// Characters of S, a double-byte character counting once.
int AnsiCharLength(const QByteArray& S);
// Cuts S at its first NUL character.
void TrimAtNull(QString& S);
// Removes the characters up to U+0020 (blanks and control characters) from both ends; wider
// blanks (U+00A0, U+3000) are kept. The program's one trim, the tab strip's captions included.
QString TrimBlanks(const QString& S);
QByteArray TrimBlanksA(const QByteArray& S);

// ---- numbers

// Decimal with an optional "-", or hexadecimal after "$", "0x", "x" or "X"; leading blanks
// (U+0020) are skipped. A decimal text must fit the signed 32-bit range, a hexadecimal one 32
// bits (taken as the bit pattern); a wider text is no number. Value is set only on success.
bool WideTryStrToInt(const QString& S, int32_t& Value);
// Raises EConvertError "<S> は数値に変換できません" when S is no number.
int32_t WideStrToInt(const QString& S);
int32_t WideStrToIntDef(const QString& S, int32_t Default);
// "1, 2, 3"; an empty array gives an empty text.
QString IntArrayToStr(const TIntArray& A);
// Splits S at "," and keeps the items that are decimal integers (leading blanks allowed).
// A text made only of commas raises as StrTokNext does.
void StrToIntArray(const QString& S, TIntArray& A);

// ---- byte sizes

// Mode 0: bytes (unit 0); 1: KB, rounded up; 2: MB; 3: GB; 4 and any other: TB; 5: automatic,
// starting from KB and stepping up while the value is above 1024.
long double ScaleByteSize(int& UnitCode, int Mode, int64_t Bytes);
// "4.77 MB (5,000,000 bytes)": the automatic unit, no decimals for bytes and KB, two from MB on.
QString FormatByteSize(int64_t Bytes);
