#pragma once
// Japanese code conversions between Shift_JIS, EUC-JP and ISO-2022-JP (JIS), and a guesser of
// the code of a fetched text. The conversions work on bytes with the JIS X 0208 pair
// arithmetic; each stops at the first NUL byte of its input and raises only when the system's
// iconv lacks a converter its tables are built from (ECodePage): a truncated character ends the
// output, a broken or unknown one becomes "?" without taking the bytes after it.

#include <QByteArray>
#include <cstdint>

// Results of DetectJapaneseEncoding.
enum : int {
    jeASCII = 0,         // nothing but ASCII, or empty
    jeBinary = 1,
    jeJIS = 2,           // ESC $ B
    jeOldJIS = 3,        // ESC $ @
    jeEUC = 4,
    jeSJIS = 5,
    jeEUCorSJIS = 6,     // undecided
    jeUTF16LE = 7,       // by its byte-order mark
    jeUTF16BE = 8,
};

// One two-byte character in place: the JIS bytes (0x21-0x7E each) to Shift_JIS and back.
void JISToSJISPair(uint8_t& B1, uint8_t& B2);
void SJISToJISPair(uint8_t& B1, uint8_t& B2);

// EUC-JP to code page 932: JIS X 0208 and the NEC rows by the pair arithmetic, three-byte JIS X
// 0212 characters (0x8F) where code page 932 has them, the user-defined rows as SJISToEUC
// writes them.
QByteArray EUCToSJIS(const QByteArray& S);
// Code page 932 to EUC-JP: IBM extensions (FA40-FC4B) as their equal characters in JIS X 0208,
// the NEC row 13 or the NEC-selected rows (as CP51932 writes them), user-defined characters
// (F040-F9FC) in the user-defined rows of eucJP-ms, so every code page 932 character comes back
// through EUCToSJIS.
QByteArray SJISToEUC(const QByteArray& S);
// ISO-2022-JP to code page 932: ESC ( B / ESC ( J ASCII, ESC ( I half-width katakana, ESC $ @ /
// ESC $ B JIS X 0208, ESC $ ( O / ESC $ ( Q JIS X 0213 where it equals JIS X 0208, ESC $ ( D
// JIS X 0212 as in EUCToSJIS; the pairs of any other set (ESC $ A GB 2312 among them) become "?".
QByteArray JISToSJIS(const QByteArray& S);
int DetectJapaneseEncoding(const QByteArray& S);
