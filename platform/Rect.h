#pragma once
// TRect of the class library: Left, Top, Right, Bottom with the right and bottom edges
// exclusive (a rectangle from 0 to 100 is 100 pixels wide). QRect counts its right edge
// inclusively, so conversions go through the two helpers below.

#include <QPoint>
#include <QRect>

struct TRect {
    int Left = 0;
    int Top = 0;
    int Right = 0;
    int Bottom = 0;

    constexpr TRect() = default;
    constexpr TRect(int L, int T, int R, int B) : Left(L), Top(T), Right(R), Bottom(B) {}
    static TRect FromQRect(const QRect& R) { return TRect(R.x(), R.y(), R.x() + R.width(), R.y() + R.height()); }

    constexpr int Width() const { return Right - Left; }
    constexpr int Height() const { return Bottom - Top; }
    constexpr bool IsEmpty() const { return Right <= Left || Bottom <= Top; }
    // Left and top edges inclusive, right and bottom exclusive.
    constexpr bool Contains(int X, int Y) const { return X >= Left && X < Right && Y >= Top && Y < Bottom; }
    bool Contains(const QPoint& P) const { return Contains(P.x(), P.y()); }
    constexpr void Offset(int DX, int DY) { Left += DX; Right += DX; Top += DY; Bottom += DY; }
    QRect ToQRect() const { return QRect(Left, Top, Right - Left, Bottom - Top); }

    friend constexpr bool operator==(const TRect&, const TRect&) = default;
};
