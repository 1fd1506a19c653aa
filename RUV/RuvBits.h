#pragma once
// TRuvBits: a growable set of bits, most significant bit first: bit i lives in byte i / 8 at the
// mask 0x80 >> (i % 8). Bits at Size or above are always 0. The keyword store hands out the
// lowest free identifier with FirstClear.

#include "platform/SysUtils.h"

#include <cstdint>
#include <vector>

WLX_EXCEPTION(EBitsError, Exception);

class TRuvBits : public TObject {
public:
    WLX_CLASSNAME(TRuvBits)

    int Size() const { return FSize; }
    const std::vector<uint8_t>& Data() const { return FData; }

    // False for any index at Size or above; a negative index raises EBitsError.
    bool GetBit(int Index) const;
    // Grows the set when Index >= Size; a negative index raises EBitsError.
    void SetBit(int Index, bool Value);
    // A negative size raises EBitsError; shrinking clears the bits beyond the new size.
    void SetSize(int N);
    void Clear() { SetSize(0); }
    // The lowest index whose bit is 0; Size when every bit is set.
    int FirstClear() const;
    virtual void Assign(const TRuvBits& Source);

private:
    std::vector<uint8_t> FData;
    int FSize = 0;
};
