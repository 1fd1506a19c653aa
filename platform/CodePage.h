#pragma once
// The ANSI code page of the system, 932 (Shift_JIS with the vendor rows): the stand-in for
// MultiByteToWideChar and WideCharToMultiByte. Bytes that do not decode become U+FFFD;
// characters that do not encode become "?".

#include <QByteArray>
#include <QString>
#include <cstdint>

inline bool IsCP932LeadByte(uint8_t B) { return (B >= 0x81 && B <= 0x9F) || (B >= 0xE0 && B <= 0xFC); }

QString AnsiToWide(const char* Data, qsizetype Len);
inline QString AnsiToWide(const QByteArray& S) { return AnsiToWide(S.constData(), S.size()); }
QByteArray WideToAnsi(const QChar* Data, qsizetype Len);
inline QByteArray WideToAnsi(const QString& S) { return WideToAnsi(S.constData(), S.size()); }

// One double-byte or single-byte code of code page 932 for a UTF-16 unit; -1 when unmappable.
int WideCharToCP932(char16_t C);
// The UTF-16 unit for a code (single byte < 0x100, else lead << 8 | trail); 0xFFFD when none.
char16_t CP932ToWideChar(uint16_t Code);
