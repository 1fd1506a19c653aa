#pragma once
// Comparisons of two timings that must hold on a busy machine: each side is measured twice, in
// turn, and the better of its two rounds counts, so one run slowed down by other work does not
// decide the comparison.

#include <algorithm>
#include <utility>

// Seconds(false) and Seconds(true) time the first and the second side; answers the better
// seconds of each.
template <class F>
std::pair<double, double> BetterOfTwoRoundsInTurn(F&& Seconds)
{
    double First = Seconds(false);
    double Second = Seconds(true);
    First = std::min(First, Seconds(false));
    Second = std::min(Second, Seconds(true));
    return {First, Second};
}
