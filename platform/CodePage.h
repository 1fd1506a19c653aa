#pragma once
// The ANSI code page of the system, 932 (Shift_JIS with the vendor rows): the stand-in for
// MultiByteToWideChar and WideCharToMultiByte. Bytes that do not decode become U+FFFD;
// characters that do not encode become "?". Bytes of a pair that is not assigned are read as
// iconv reads them: the lead byte alone becomes U+FFFD and the next byte is read afresh.
// The tables come from the system's iconv on first use; when it has no such converter the
// conversions raise ECodePage rather than answer with replacement characters.

#include "platform/SysUtils.h"

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <iconv.h>

WLX_EXCEPTION(ECodePage, Exception);

// iconv_open that raises ECodePage naming both codes when the system cannot convert between them.
iconv_t OpenCodeConverter(const char* ToCode, const char* FromCode);

inline bool IsCP932LeadByte(uint8_t B) { return (B >= 0x81 && B <= 0x9F) || (B >= 0xE0 && B <= 0xFC); }

QString AnsiToWide(const char* Data, qsizetype Len);
inline QString AnsiToWide(const QByteArray& S) { return AnsiToWide(S.constData(), S.size()); }
QByteArray WideToAnsi(const QChar* Data, qsizetype Len);
inline QByteArray WideToAnsi(const QString& S) { return WideToAnsi(S.constData(), S.size()); }

// One double-byte or single-byte code of code page 932 for a UTF-16 unit; -1 when unmappable.
int WideCharToCP932(char16_t C);
// The UTF-16 unit for a code (single byte < 0x100, else lead << 8 | trail); 0xFFFD when none.
char16_t CP932ToWideChar(uint16_t Code);

// Decides whether a text without a byte-order mark is UTF-8: its bytes form valid UTF-8 (no
// overlong forms, no surrogates, nothing beyond U+10FFFF, no sequence cut at the end) and hold
// at least one character beyond ASCII. Pure ASCII reads the same either way and is left to the
// caller's default. Feed the bytes in pieces of any size, then ask IsUTF8.
class TUTF8Detector {
public:
    void Add(const char* Data, qsizetype Len);
    // Whether the bytes so far can still be UTF-8; once false, more bytes change nothing.
    bool Possible() const { return !FInvalid; }
    bool IsUTF8() const { return !FInvalid && FPending == 0 && FNonASCII; }

private:
    bool FInvalid = false;
    bool FNonASCII = false;
    int FPending = 0;         // continuation bytes still expected
    uint8_t FLow = 0x80;      // allowed range of the next continuation byte
    uint8_t FHigh = 0xBF;
};

// The detector over one whole text.
bool IsUTF8Text(const char* Data, qsizetype Len);
inline bool IsUTF8Text(const QByteArray& S) { return IsUTF8Text(S.constData(), S.size()); }
