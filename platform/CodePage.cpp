#include "platform/CodePage.h"

#include <array>
#include <cerrno>
#include <cstring>
#include <iconv.h>
#include <memory>
#include <vector>

namespace {

// Both directions are tables built once from iconv's "CP932" converter, so a conversion is a
// lookup per character and iconv's error handling never enters a hot loop.
struct CP932Tables {
    std::array<char16_t, 256> Single{};
    std::vector<char16_t> Double;     // (lead - 0x80) * 256 + trail
    std::vector<uint16_t> Encode;     // UTF-16 unit -> code, 0 = none (0x00 is handled apart)

    CP932Tables() : Double(128 * 256, 0xFFFD), Encode(65536, 0)
    {
        iconv_t Cd = OpenCodeConverter("UTF-16LE", "CP932");
        auto Decode = [&](const char* In, size_t Len) -> char16_t {
            char Out[8];
            char* InP = const_cast<char*>(In);
            char* OutP = Out;
            size_t InLeft = Len, OutLeft = sizeof Out;
            iconv(Cd, nullptr, nullptr, nullptr, nullptr);
            if (iconv(Cd, &InP, &InLeft, &OutP, &OutLeft) == size_t(-1) || InLeft != 0 ||
                sizeof Out - OutLeft != 2)
                return 0xFFFD;
            return char16_t(uint8_t(Out[0]) | (uint8_t(Out[1]) << 8));
        };
        for (int B = 0; B < 256; ++B) {
            const char C = char(B);
            Single[B] = IsCP932LeadByte(uint8_t(B)) ? char16_t(0xFFFD) : (B == 0 ? char16_t(0) : Decode(&C, 1));
        }
        for (int Lead = 0x81; Lead <= 0xFC; ++Lead) {
            if (!IsCP932LeadByte(uint8_t(Lead)))
                continue;
            for (int Trail = 0x40; Trail <= 0xFC; ++Trail) {
                const char In[2] = {char(Lead), char(Trail)};
                Double[size_t((Lead - 0x80) * 256 + Trail)] = Decode(In, 2);
            }
        }
        iconv_close(Cd);

        // The encoder asks iconv for every character of the basic plane, so that duplicates
        // (NEC and IBM rows) encode the way the converter prefers and its one-way mappings
        // (U+301C, U+2212, U+00A5, ...) are kept.
        iconv_t Ce = OpenCodeConverter("CP932", "UTF-16LE");
        for (uint32_t U = 1; U < 0x10000; ++U) {
            if (U >= 0xD800 && U <= 0xDFFF)
                continue;
            char In[2] = {char(U & 0xFF), char(U >> 8)};
            char Out[4];
            char* InP = In;
            char* OutP = Out;
            size_t InLeft = 2, OutLeft = sizeof Out;
            iconv(Ce, nullptr, nullptr, nullptr, nullptr);
            if (iconv(Ce, &InP, &InLeft, &OutP, &OutLeft) == size_t(-1))
                continue;
            const size_t N = sizeof Out - OutLeft;
            if (N == 1)
                Encode[U] = uint8_t(Out[0]);
            else if (N == 2)
                Encode[U] = uint16_t((uint8_t(Out[0]) << 8) | uint8_t(Out[1]));
        }
        iconv_close(Ce);
    }
};

const CP932Tables& Tables()
{
    static const CP932Tables T;
    return T;
}

} // namespace

iconv_t OpenCodeConverter(const char* ToCode, const char* FromCode)
{
    const iconv_t Cd = iconv_open(ToCode, FromCode);
    if (Cd == iconv_t(-1))
        throw ECodePage(QStringLiteral("文字コード %1 から %2 への変換を開けません: %3")
                            .arg(QLatin1String(FromCode), QLatin1String(ToCode),
                                 QString::fromLocal8Bit(std::strerror(errno))));
    return Cd;
}

char16_t CP932ToWideChar(uint16_t Code)
{
    const CP932Tables& T = Tables();
    if (Code < 0x100)
        return T.Single[Code];
    const int Lead = Code >> 8, Trail = Code & 0xFF;
    if (!IsCP932LeadByte(uint8_t(Lead)) || Trail < 0x40 || Trail > 0xFC)
        return 0xFFFD;
    return T.Double[size_t((Lead - 0x80) * 256 + Trail)];
}

int WideCharToCP932(char16_t C)
{
    if (C == 0)
        return 0;
    const uint16_t Code = Tables().Encode[C];
    return Code == 0 ? -1 : Code;
}

QString AnsiToWide(const char* Data, qsizetype Len)
{
    const CP932Tables& T = Tables();
    QString Result;
    Result.resize(Len);
    char16_t* Out = reinterpret_cast<char16_t*>(Result.data());
    qsizetype N = 0;
    const auto* P = reinterpret_cast<const uint8_t*>(Data);
    for (qsizetype I = 0; I < Len; ++I) {
        const uint8_t B = P[I];
        if (B < 0x80) {
            Out[N++] = B;
        } else if (IsCP932LeadByte(B)) {
            const char16_t U = I + 1 < Len ? T.Double[size_t((B - 0x80) * 256 + P[I + 1])] : char16_t(0xFFFD);
            Out[N++] = U;
            // A pair that is not assigned (a lead byte at the end, before 0x7F or before a
            // byte that cannot trail) replaces only the lead byte: the next byte is read
            // afresh, as iconv reports the error at the lead byte.
            if (U != 0xFFFD)
                ++I;
        } else {
            Out[N++] = T.Single[B];
        }
    }
    Result.truncate(N);
    return Result;
}

QByteArray WideToAnsi(const QChar* Data, qsizetype Len)
{
    const CP932Tables& T = Tables();
    QByteArray Result;
    Result.reserve(Len * 2);
    for (qsizetype I = 0; I < Len; ++I) {
        const char16_t U = Data[I].unicode();
        if (U < 0x80) {
            Result.append(char(U));
            continue;
        }
        const uint16_t Code = T.Encode[U];
        if (Code == 0)
            Result.append('?');
        else if (Code < 0x100)
            Result.append(char(Code));
        else {
            Result.append(char(Code >> 8));
            Result.append(char(Code & 0xFF));
        }
    }
    return Result;
}

void TUTF8Detector::Add(const char* Data, qsizetype Len)
{
    const auto* P = reinterpret_cast<const uint8_t*>(Data);
    for (qsizetype I = 0; I < Len && !FInvalid; ++I) {
        const uint8_t B = P[I];
        if (FPending > 0) {
            if (B < FLow || B > FHigh) {
                FInvalid = true;
                break;
            }
            FLow = 0x80;
            FHigh = 0xBF;
            --FPending;
            continue;
        }
        if (B < 0x80)
            continue;
        FNonASCII = true;
        // The ranges of the second byte exclude overlong forms (E0, F0), surrogates (ED) and
        // code points beyond U+10FFFF (F4).
        if (B >= 0xC2 && B <= 0xDF) {
            FPending = 1;
        } else if (B >= 0xE0 && B <= 0xEF) {
            FPending = 2;
            FLow = B == 0xE0 ? 0xA0 : 0x80;
            FHigh = B == 0xED ? 0x9F : 0xBF;
        } else if (B >= 0xF0 && B <= 0xF4) {
            FPending = 3;
            FLow = B == 0xF0 ? 0x90 : 0x80;
            FHigh = B == 0xF4 ? 0x8F : 0xBF;
        } else {
            FInvalid = true;
        }
    }
}

bool IsUTF8Text(const char* Data, qsizetype Len)
{
    TUTF8Detector D;
    D.Add(Data, Len);
    return D.IsUTF8();
}
