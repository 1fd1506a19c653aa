#pragma once
// Japanese code conversions between Shift_JIS, EUC-JP and ISO-2022-JP (JIS), and a guesser of
// the code of a fetched text. The conversions work on bytes with the JIS X 0208 pair
// arithmetic; each stops at the first NUL byte of its input and never raises: a truncated
// character ends the output.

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

QByteArray EUCToSJIS(const QByteArray& S);
QByteArray SJISToEUC(const QByteArray& S);
QByteArray JISToSJIS(const QByteArray& S);
int DetectJapaneseEncoding(const QByteArray& S);
