/*
 * Bit reads, writes, resizing and the lowest-clear search work on a byte vector that holds just
 * enough bytes for FSize bits. SetBit grows the set through SetSize, which also keeps the unused
 * tail of the last byte zero.
 */
#include "RUV/RuvBits.h"

#include <climits>

namespace {
const QString SBitsIndexError = QStringLiteral("インデックスが範囲を超えました");

inline uint8_t Mask(int Index)
{
    return uint8_t(0x80u >> (Index % 8));
}
}  // namespace

bool TRuvBits::GetBit(int Index) const
{
    if (Index < 0)
        throw EBitsError(SBitsIndexError);
    if (Index >= FSize)
        return false;
    return (FData[size_t(Index / 8)] & Mask(Index)) != 0;
}

void TRuvBits::SetBit(int Index, bool Value)
{
    // INT_MAX is refused because Index + 1 would overflow below.
    if (Index < 0 || Index == INT_MAX)
        throw EBitsError(SBitsIndexError);
    if (Index >= FSize)
        SetSize(Index + 1);
    uint8_t& B = FData[size_t(Index / 8)];
    if (Value)
        B |= Mask(Index);
    else
        B &= uint8_t(~Mask(Index));
}

void TRuvBits::SetSize(int N)
{
    if (N < 0)
        throw EBitsError(SBitsIndexError);
    if (N == FSize)
        return;
    FData.resize(size_t((int64_t(N) + 7) / 8), 0);
    // Without this, bits cut off in the last byte would reappear when the set grows again.
    if (N < FSize && N % 8 != 0)
        FData.back() &= uint8_t(0xFF00u >> (N % 8));  // keep the N % 8 leading bits
    FSize = N;
}

int TRuvBits::FirstClear() const
{
    for (size_t I = 0; I < FData.size(); ++I) {
        const uint8_t B = FData[I];
        if (B == 0xFF)
            continue;
        int Bit = 0;
        while (B & (0x80u >> Bit))
            ++Bit;
        const int Index = int(I) * 8 + Bit;
        // The clear bit may lie in the unused tail.
        return Index < FSize ? Index : FSize;
    }
    return FSize;
}

void TRuvBits::Assign(const TRuvBits& Source)
{
    FData = Source.FData;
    FSize = Source.FSize;
}
