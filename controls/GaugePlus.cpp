// The progress gauge: range writers and the image (shape XOR-combined over black, the text
// XOR-inverted over the shape).
#include "controls/GaugePlus.h"
#include "RUV/RuvImages.h"

#include <QPainter>

#include <cmath>
#include <limits>

namespace {

// Holds a value within a range and renders it as a picture. The setters store a field and, where
// the picture may differ, go through Changed, which counts the request and schedules a repaint.
// Painting runs from paintEvent through PaintTo to MakeImage, which builds the picture afresh from
// the fields, so no cached image can go stale. MakeImage paints the shape on a black overlay, XORs
// it into a black image, then XORs a separate text image on top.
void RangeError(int64_t Low, int64_t High)
{
    throw EInvalidOperation(QStringLiteral("%1 から %2 の間の値でなければなりません").arg(Low).arg(High));
}

// Rounds halves to the even neighbour.
int RoundEven(double V) { return int(std::nearbyint(V)); }

// The angle of a radial point seen from the centre of Box, in 1/16 degrees counter-clockwise
// from three o'clock, as Qt's pie wants it.
int Angle16(const QRectF& Box, QPointF P)
{
    // The minus sign on Y turns Qt's downward axis into counter-clockwise angles: the top centre
    // of the box gives 90 degrees, returned as 1440.
    const QPointF C = Box.center();
    const double Rx = Box.width() / 2, Ry = Box.height() / 2;
    if (Rx <= 0 || Ry <= 0)
        return 0;
    // Scaled to a circle so the angle is the one of the ellipse's parameter.
    return int(std::lround(std::atan2(-(P.y() - C.y()) / Ry, (P.x() - C.x()) / Rx) * 180.0 / M_PI * 16));
}

// A pie on the box (GDI corners, right and bottom exclusive) from the radial through Start to
// the one through End, counter-clockwise.
void DrawPieFromPoints(QPainter& P, int L, int T, int R, int B, QPoint Start, QPoint End)
{
    const QRectF Box(L, T, R - L, B - T);
    const int A1 = Angle16(Box, Start), A2 = Angle16(Box, End);
    // The span is brought into 1 to 5760, so equal angles mean a full turn. From 180 to 90
    // degrees, -1440 becomes 4320, which is 270 degrees.
    int Span = A2 - A1;
    while (Span <= 0)
        Span += 360 * 16;
    // One pixel less each way, because the outline of a one-pixel pen reaches one pixel beyond the
    // rectangle's size.
    P.drawPie(QRect(L, T, R - L - 1, B - T - 1), A1, Span);
}

QImage Black(int W, int H)
{
    // At least 1 x 1, since a QImage with a zero side is null and cannot be painted on.
    QImage I(std::max(W, 1), std::max(H, 1), QImage::Format_RGB32);
    I.fill(Qt::black);
    return I;
}

// Both images must be 32-bit and Source at least as large as Target; the sizes are not checked.
// Alpha is forced to opaque because XOR would cancel it.
void XorInto(QImage& Target, const QImage& Source)
{
    for (int Y = 0; Y < Target.height(); ++Y) {
        auto* T = reinterpret_cast<QRgb*>(Target.scanLine(Y));
        const auto* S = reinterpret_cast<const QRgb*>(Source.constScanLine(Y));
        for (int X = 0; X < Target.width(); ++X)
            T[X] = 0xFF000000u | ((T[X] ^ S[X]) & 0xFFFFFF);
    }
}

}  // namespace

TGaugePlus::TGaugePlus(QWidget* Parent) : QWidget(Parent)
{
    // MakeImage returns an opaque picture of the whole control, so Qt need not erase the
    // background first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    resize(100, 100);
}

void TGaugePlus::Changed()
{
    // Counts requests, not paint events: Qt may merge several update() calls into one.
    ++FRepaintCount;
    update();
}

int TGaugePlus::Percentage() const
{
    // Widened before subtracting, as a range from -2000000000 to 2000000000 does not fit in an
    // int.
    const int64_t Range = int64_t(FMaxValue) - FMinValue;
    if (Range == 0)
        return 0;
    return int((int64_t(FProgress) - FMinValue) * 100 / Range);
}

void TGaugePlus::SetProgress(int Value)
{
    // std::clamp needs FMinValue not above FMaxValue, an order the range writers do not check
    // while loading.
    Value = std::clamp(Value, FMinValue, FMaxValue);
    if (Value == FProgress)
        return;
    // In a range of 0 to 1000, going from 500 to 504 stays at 50 %: the value is stored but no
    // repaint is asked for.
    const int Before = Percentage();
    FProgress = Value;
    if (Percentage() != Before)
        Changed();
}

void TGaugePlus::SetMinValue(int Value)
{
    if (Value == FMinValue)
        return;
    // Thrown before anything is stored, so a refused value leaves the gauge as it was. The 64-bit
    // bounds keep FMaxValue - 1 from overflowing.
    if (Value > FMaxValue && !FLoading)
        RangeError(-int64_t(std::numeric_limits<int>::max()), int64_t(FMaxValue) - 1);
    FMinValue = Value;
    // Progress is pulled along to stay inside the new range; the Changed below covers both fields.
    if (FProgress < Value)
        FProgress = Value;
    Changed();
}

void TGaugePlus::SetMaxValue(int Value)
{
    if (Value == FMaxValue)
        return;
    if (Value < FMinValue && !FLoading)
        RangeError(int64_t(FMinValue) + 1, std::numeric_limits<int>::max());
    FMaxValue = Value;
    if (FProgress > Value)
        FProgress = Value;
    Changed();
}

// Generates setters that ignore an equal value, so assigning the same setting again costs no
// repaint.
#define WLX_GAUGE_SETTER(Name, Field, Type, Repaint) \
    void TGaugePlus::Set##Name(Type Value)           \
    {                                                \
        if (Field == Value)                          \
            return;                                  \
        Field = Value;                               \
        if (Repaint)                                 \
            Changed();                               \
    }
WLX_GAUGE_SETTER(Kind, FKind, TGaugeKind, true)
WLX_GAUGE_SETTER(ShowText, FShowText, bool, true)
WLX_GAUGE_SETTER(BorderStyle, FBorderStyle, TGaugeBorderStyle, true)
WLX_GAUGE_SETTER(StartColor, FStartColor, TColor, true)
WLX_GAUGE_SETTER(RelayColor, FRelayColor, TColor, true)
WLX_GAUGE_SETTER(EndColor, FEndColor, TColor, true)
WLX_GAUGE_SETTER(BackColor, FBackColor, TColor, true)
WLX_GAUGE_SETTER(Alignment, FAlignment, TGaugeAlignment, true)
WLX_GAUGE_SETTER(Layout, FLayout, TGaugeLayout, true)
WLX_GAUGE_SETTER(Color, FColor, TColor, true)
#undef WLX_GAUGE_SETTER

void TGaugePlus::SetText(const QString& Value)
{
    if (Value == FText)
        return;
    FText = Value;
    // Hidden text does not affect the picture, so it is stored without a repaint.
    if (FShowText)
        Changed();
}

QImage TGaugePlus::MakeImage() const
{
    const int CW = width(), CH = height();
    QImage Image = Black(CW, CH);
    // GDI corners: right and bottom exclusive.
    int L = 0, T = 0, R = CW, B = CH;
    // The border is not drawn as lines: the fills start one pixel further in and the black of the
    // image shows around them.
    if (FBorderStyle == gbsSingle)
        ++L, ++T, --R, --B;
    const QRect PaintRect(L, T, std::max(R - L, 0), std::max(B - T, 0));
    const int Extra = FBorderStyle == gbsSingle ? 1 : 0;
    const int Pct = Percentage();

    QImage Overlay = Black(CW, CH);
    {
        // The enclosing block ends this painter before XorInto reads Overlay.
        QPainter P(&Overlay);
        P.setRenderHint(QPainter::Antialiasing, false);
        switch (FKind) {
        case gkText:
            P.fillRect(PaintRect, ColorToQColor(FBackColor));
            break;
        case gkHorizontalBar: {
            P.fillRect(PaintRect, ColorToQColor(FBackColor));
            // One more than the painted width, so truncation still reaches the end: for 100 pixels
            // without a border W is 101, 50 % fills 50, 99 % fills 99 and 100 % gives 101, which
            // leaves nothing to cover.
            const int W = (R - L) + 1;
            // The gradient spans the full width and the unfilled part is painted over, so a colour
            // keeps its place as progress grows.
            GradientRect(P, PaintRect, FStartColor, FRelayColor, FEndColor, 2);
            // Integer arithmetic: W * 29 / 100 must not lose a pixel to rounding.
            const int Fill = std::clamp(int(int64_t(W) * Pct / 100), L, W);
            if (Fill < R)
                P.fillRect(QRect(Fill, T, R - Fill, B - T), ColorToQColor(FBackColor));
            break;
        }
        case gkVerticalBar: {
            P.fillRect(PaintRect, ColorToQColor(FBackColor));
            const int W = (R - L) + 1, H = (B - T) + 1;
            int Fill = int(int64_t(H) * Pct / 100);
            if (Fill >= H)
                Fill = H - 1;
            // The bar stands on the bottom and grows upwards, its top edge being H - Fill.
            P.fillRect(QRect(L, H - Fill, W - L, Fill), ColorToQColor(FRelayColor));
            break;
        }
        case gkPie: {
            // Extra equals L and T here, so W and H are the exclusive right and bottom
            // coordinates, not sizes.
            const int W = (R - L) + Extra, H = (B - T) + Extra;
            P.fillRect(PaintRect, ColorToQColor(FColor));
            P.setPen(ColorToQColor(FRelayColor));
            P.setBrush(ColorToQColor(FBackColor));
            P.drawEllipse(QRect(L, T, W - L - 1, H - T - 1));
            // At 0 % both radials would hit the top point, and a zero span would be drawn as a
            // full turn.
            if (Pct > 0) {
                const int MX = W / 2, MY = H / 2;
                // Runs clockwise from the top: at 25 % A is pi, the start point lies at three
                // o'clock and the pie goes counter-clockwise from there back up to the top.
                const double A = M_PI * (Pct / 50.0 + 0.5);
                P.setBrush(ColorToQColor(FRelayColor));
                // A plain ellipse shows no radial line at 100 %.
                if (Pct >= 100)
                    P.drawEllipse(QRect(L, T, W - L - 1, H - T - 1));
                else
                    DrawPieFromPoints(P, L, T, W, H,
                                      QPoint(RoundEven(MX * (1 - std::cos(A))), RoundEven(MY * (1 - std::sin(A)))),
                                      QPoint(MX, 0));
            }
            break;
        }
        case gkNeedle: {
            const int X = L, Y = T;
            const int W = (R - L) + Extra, H = (B - T) + Extra;
            P.fillRect(PaintRect, ColorToQColor(FColor));
            P.setPen(ColorToQColor(FRelayColor));
            P.setBrush(ColorToQColor(FBackColor));
            // The box is about twice as high as the control, so the half from the right end over
            // the top to the left end forms a dome on the base line.
            DrawPieFromPoints(P, X, Y, W, 2 * H - 1, QPoint(X + W, B - 1), QPoint(X, B - 1));
            P.drawLine(X, B - 1, X + W, B - 1);
            if (Pct > 0) {
                const int MX = CW / 2;
                // Half a turn for the whole range: near 0 % the needle points left, at 50 %
                // straight up, at 100 % right.
                const double A = M_PI * Pct / 100.0;
                P.drawLine(MX, B - 1, RoundEven(MX * (1 - std::cos(A))), RoundEven((B - 1) * (1 - std::sin(A))));
            }
            break;
        }
        }
    }
    XorInto(Image, Overlay);

    if (FShowText) {
        QImage TextImage = Black(CW, CH);
        QPainter P(&TextImage);
        P.setFont(font());
        P.setPen(ColorToQColor(FTextColor));
        const QString S = FText.isEmpty() ? QString::number(Pct) + QLatin1Char('%') : FText;
        const int H = FAlignment == gaLeftJustify ? Qt::AlignLeft : FAlignment == gaRightJustify ? Qt::AlignRight : Qt::AlignHCenter;
        const int V = FLayout == glTop ? Qt::AlignTop : FLayout == glBottom ? Qt::AlignBottom : Qt::AlignVCenter;
        P.drawText(PaintRect, H | V | Qt::TextSingleLine, S);
        // Ended by hand because TextImage is read while P is still in scope.
        P.end();
        // Black leaves the shape alone and white inverts it, so white text on a white background
        // comes out black.
        XorInto(Image, TextImage);
    }
    return Image;
}

void TGaugePlus::PaintTo(QPainter& Canvas, int X, int Y) const
{
    Canvas.drawImage(QPoint(X, Y), MakeImage());
}

void TGaugePlus::paintEvent(QPaintEvent*)
{
    QPainter P(this);
    PaintTo(P, 0, 0);
}
