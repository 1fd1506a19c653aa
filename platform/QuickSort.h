#pragma once
// The class library's quicksort over the positions L..R of a list, middle element as pivot; not
// stable. Compare(I, P) compares the items at positions I and P; Exchange(I, J) swaps them. The
// pivot's position is followed as swaps move it, so every comparison is with the same item.

template <class TCompareAt, class TExchange>
void QuickSortRange(int L, int R, const TCompareAt& Compare, const TExchange& Exchange)
{
    int I, J;
    do {
        I = L;
        J = R;
        int P = (L + R) >> 1;
        do {
            while (Compare(I, P) < 0)
                ++I;
            while (Compare(J, P) > 0)
                --J;
            if (I <= J) {
                if (I != J)
                    Exchange(I, J);
                if (P == I)
                    P = J;
                else if (P == J)
                    P = I;
                ++I;
                --J;
            }
        } while (I <= J);
        if (L < J)
            QuickSortRange(L, J, Compare, Exchange);
        L = I;
    } while (I < R);
}
