#include "RUV/jconvert.h"

#include <cstring>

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
// Appends the Shift_JIS pair of the JIS pair B1 B2.
void AppendSJISOfJIS(QByteArray& R, uint8_t B1, uint8_t B2)
{
    JISToSJISPair(B1, B2);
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
    for (qsizetype I = 0; I < N;) {
        const uint8_t B = P[I];
        if (B <= 0x80 || B == 0xFF) {
            R.append(char(B));
            ++I;
        } else if (B == 0x8E) {
            // Single shift 2: the half-width katakana byte after it stands as it is.
            if (I + 1 >= N)
                break;
            R.append(char(P[I + 1]));
            I += 2;
        } else {
            if (I + 1 >= N)
                break;
            AppendSJISOfJIS(R, B & 0x7F, P[I + 1] & 0x7F);
            I += 2;
        }
    }
    return R;
}

QByteArray SJISToEUC(const QByteArray& S)
{
    const qsizetype N = TextLength(S);
    const auto* P = reinterpret_cast<const uint8_t*>(S.constData());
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
            uint8_t B1 = B, B2 = P[I + 1];
            SJISToJISPair(B1, B2);
            R.append(char(B1 | 0x80));
            R.append(char(B2 | 0x80));
            I += 2;
        }
    }
    return R;
}

QByteArray JISToSJIS(const QByteArray& S)
{
    const qsizetype N = TextLength(S);
    const auto* P = reinterpret_cast<const uint8_t*>(S.constData());
    QByteArray R;
    R.reserve(N);
    bool TwoByte = false;
    for (qsizetype I = 0; I < N;) {
        const uint8_t B = P[I];
        if (B == 0x1B) {
            if (I + 2 >= N)
                break;
            if (P[I + 1] == '$')
                TwoByte = true;
            else if (P[I + 1] == '(')
                TwoByte = false;
            I += 3;
        } else if (!TwoByte) {
            R.append(char(B));
            ++I;
        } else {
            if (I + 1 >= N)
                break;
            AppendSJISOfJIS(R, B, P[I + 1]);
            I += 2;
        }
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
