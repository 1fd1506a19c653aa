#pragma once
// Three-way comparisons used as the compare callbacks of the sorted lists.

#include <cstdint>

// -1 when A < B, 0 when equal, 1 when A > B.
inline int CompareInt(int32_t A, int32_t B)
{
    return A < B ? -1 : (A > B ? 1 : 0);
}

inline int CompareFloat(long double A, long double B)
{
    return A < B ? -1 : (A > B ? 1 : 0);
}
