/*
 * Edits one colour value through sliders, text fields, a colour circle, a colour map and presets.
 * TColorSelectorState holds the colour and does the conversions with the ColorMath functions;
 * TformColorSelector passes user input to it and then calls Refresh to show the result. Red,
 * Green, Blue and Hue, Saturation, Value are two forms of the same colour: an input changes one
 * form, and RGBUpdate or HSVUpdate derives the other along with NewColor and Marker. The theme
 * value is written in Apply, so earlier steps affect the selector alone.
 */
#include "themes/uColorSelector.h"

#include "RUV/RuvImages.h"
#include "themes/ThemeValueTree.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QTabWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <array>
#include <cmath>

// Adds 16 basic colours, 25 system colours (0 to 24) and clNone, 42 in all. FNames is filled in
// the same order, so one index serves both lists and also the rows of cmbPresets.
TPresetColors::TPresetColors()
{
    static const TColor Basic[] = {clBlack, clMaroon, clGreen, clOlive, clNavy,  clPurple, clTeal,    clGray,
                                   clSilver, clRed,   clLime,  clYellow, clBlue, clFuchsia, clAqua, clWhite};
    for (TColor C : Basic)
        FColors.push_back(C);
    for (TColor I = 0; I <= 24; ++I)
        FColors.push_back(clSystemColor | I);
    FColors.push_back(clNone);
    for (TColor C : FColors)
        FNames.push_back(ColorToIdent(C));
}

const TPresetColors& TPresetColors::Instance()
{
    static const TPresetColors Presets;
    return Presets;
}

// Compares names, not colours, so a preset colour written as a hex number gives -1.
int TPresetColors::IndexOf(const QString& Name) const
{
    for (size_t I = 0; I < FNames.size(); ++I)
        if (FNames[I].compare(Name, Qt::CaseInsensitive) == 0)
            return int(I);
    return -1;
}

// ---------------------------------------------------------------------------------------------

namespace ColorMath {

int Round(double X)
{
    return int(std::nearbyint(X));  // the default rounding mode goes half to even
}

// Computes A * B / C in 64 bits and rounds halves away from zero, unlike Round. Working on
// absolute values and restoring the sign keeps this symmetric: 5 * 1 / 2 gives 3 and -5 * 1 / 2
// gives -3. A zero divisor gives -1.
int MulDiv(int A, int B, int C)
{
    if (C == 0)
        return -1;
    const int64_t P = int64_t(A) * B;
    const int64_t Q = (std::llabs(P) * 2 + std::llabs(C)) / (int64_t(std::llabs(C)) * 2);
    return int((P < 0) != (C < 0) ? -Q : Q);
}

// Takes components from 0 to 1 and returns H in degrees, with S and V from 0 to 1. A grey has no
// hue, which H = -1 reports; callers have to handle that value.
void RGBToHSV(double R, double G, double B, double& H, double& S, double& V)
{
    const double Max = std::max({R, G, B}), Min = std::min({R, G, B}), Delta = Max - Min;
    V = Max;
    S = Max > 0 ? Delta / Max : 0;
    if (S == 0) {
        H = -1;
        return;
    }
    // Delta is not 0 here, because greys have already returned. The largest component selects the
    // part of the colour wheel: for R = 1, G = 0, B = 0.5 the result is -0.5, so -30 degrees,
    // which becomes 330 below.
    if (R == Max)
        H = (G - B) / Delta;
    else if (G == Max)
        H = 2 + (B - R) / Delta;
    else
        H = 4 + (R - G) / Delta;
    H *= 60;
    if (H < 0)
        H += 360;
}

void HSVToRGB(double H, double S, double V, double& R, double& G, double& B)
{
    if (S == 0 || H < 0) {
        R = G = B = V;
        return;
    }
    // 360 is the same red as 0. Left as it is, it would give sector 6, and the default case would
    // turn full saturation into magenta.
    if (H >= 360)
        H = 0;
    H /= 60;
    const int I = int(std::floor(H));
    const double F = H - I, P = V * (1 - S), Q = V * (1 - S * F), T = V * (1 - S * (1 - F));
    switch (I) {
    case 0: R = V; G = T; B = P; break;
    case 1: R = Q; G = V; B = P; break;
    case 2: R = P; G = V; B = T; break;
    case 3: R = P; G = Q; B = V; break;
    case 4: R = T; G = P; B = V; break;
    default: R = V; G = P; B = Q; break;
    }
}

namespace {
TColor ColorOf(double R, double G, double B)
{
    return RGBToColor(Round(R * 255), Round(G * 255), Round(B * 255));
}
} // namespace

// Takes Hue in degrees, and Saturation and Value from 0 to 255, the units of the
// TColorSelectorState fields.
TColor HSVToColor(int Hue, int Saturation, int Value)
{
    double R, G, B;
    HSVToRGB(Saturation == 0 ? -1 : Hue, Saturation / 255.0, Value / 255.0, R, G, B);
    return ColorOf(R, G, B);
}

// X and Y are relative to the picture's top left corner. Screen Y grows downwards, so Dy is turned
// round to make hues run counter-clockwise from red at the right.
void PickCircle(int X, int Y, int Radius, int& Hue, int& Saturation)
{
    const double Dx = X - Radius, Dy = Radius - Y;
    const double Angle = std::atan2(Dy, Dx) * 180 / M_PI;
    // The angle lies between -180 and 180, so adding 360 makes it positive. A point straight above
    // the centre has 90, becomes 450 and ends as 90; one straight to the right stays at 360, which
    // HSVToRGB treats as 0.
    Hue = Round(Angle + 360);
    if (Hue < 0)
        Hue += 360;
    if (Hue > 360)
        Hue -= 360;
    const int D = Round(std::sqrt(Dx * Dx + Dy * Dy));
    // Points on or beyond the edge count as fully saturated, so a drag may leave the circle. With
    // Radius 68, a distance of 34 gives 128.
    Saturation = D < Radius ? MulDiv(D, 255, Radius) : 255;
}

// Uses the axes and the saturation scale of PickCircle, so a click picks the colour shown there,
// apart from rounding. Both must change together. Pixels outside the circle keep the button-face
// colour.
QImage CircleImage(int Size, int Value)
{
    const int R = Size / 2;
    QImage Image(Size, Size, QImage::Format_RGB32);
    Image.fill(ColorToQColor(clBtnFace));
    for (int Y = 0; Y < Size; ++Y)
        for (int X = 0; X < Size; ++X) {
            const double Dx = X - R, Dy = R - Y, D = std::sqrt(Dx * Dx + Dy * Dy);
            if (D > R)
                continue;
            double A = std::atan2(Dy, Dx) * 180 / M_PI;
            if (A < 0)
                A += 360;
            const int S = Round(D * 255 / R);
            double Rd, Gd, Bd;
            HSVToRGB(S == 0 ? -1 : A, S / 255.0, Value / 255.0, Rd, Gd, Bd);
            Image.setPixel(X, Y, ColorToQRgb(ColorOf(Rd, Gd, Bd)));
        }
    return Image;
}

// The inverse of PickCircle: with Radius 68, Hue 90 and Saturation 255 the marker is at (68, 0),
// the top. The angle is negated because screen Y grows downwards. At saturation 0 the marker stays
// at Old, since a grey has no direction from the centre.
QPoint CircleMarker(int Radius, int Hue, int Saturation, QPoint Old)
{
    if (Saturation == 0 || Hue < 0 || Hue > 360)
        return Old;
    const int B = MulDiv(Radius, Saturation, 255);
    const double A = -Hue * M_PI / 180;
    return QPoint(Radius + Round(std::cos(A) * B), Radius + Round(std::sin(A) * B));
}

// Index must be 0 to 255, read as 8 rows of 32. Row 0 holds greys from 0 to 248 in steps of 8.
// Rows 1 to 7 hold hues in steps of 11.25 degrees at full value, with saturation rising from 1/7
// to 1.
TColor MapCellColor(int Index)
{
    const int Row = Index / 32, Col = Index % 32;
    if (Row == 0)
        return RGBToColor(8 * Col, 8 * Col, 8 * Col);
    double R, G, B;
    HSVToRGB((Col + 1) / 32.0 * 360, Row / 7.0, 1, R, G, B);
    return ColorOf(R, G, B);
}

// Cells are 10 pixels square: (25, 13) gives 2 + 32 * 1 = 34, row 1 and column 2. A drag can
// report points outside the map, even negative ones; the double modulo wraps them into 0 to 255,
// so -1 becomes 255.
int MapCellAt(int X, int Y)
{
    return (((X / 10) + 32 * (Y / 10)) % 256 + 256) % 256;
}

QImage MapImage()
{
    QImage Image(320, 80, QImage::Format_RGB32);
    for (int Y = 0; Y < 80; ++Y)
        for (int X = 0; X < 320; ++X)
            Image.setPixel(X, Y, ColorToQRgb(MapCellColor(MapCellAt(X, Y))));
    return Image;
}

namespace {
// Resolves a system colour to its RGB first, then takes red from the lowest byte. The -1 of a grey
// becomes 0 for display.
void HSVOfColor(TColor Color, double& H, double& S, double& V)
{
    const TColor C = ColorToRGB(Color);
    RGBToHSV((C & 0xFF) / 255.0, ((C >> 8) & 0xFF) / 255.0, ((C >> 16) & 0xFF) / 255.0, H, S, V);
    if (H < 0)
        H = 0;
}
} // namespace

QString MapText(TColor Color)
{
    const TColor C = ColorToRGB(Color);
    double H, S, V;
    HSVOfColor(C, H, S, V);
    return QString::asprintf("RGB(%g %g %g) HSV(%.3g %.3g %.3g)", double(C & 0xFF), double((C >> 8) & 0xFF),
                             double((C >> 16) & 0xFF), H, S, V);
}

// A named colour is stored by name. Otherwise the digits follow TColor order with red last, so red
// 255, green 128, blue 0 gives "$000080FF" unless ColorToIdent has a name for it.
QString ColorText(TColor Color)
{
    const QString Ident = ColorToIdent(Color);
    if (!Ident.isEmpty())
        return Ident;
    return u'$' + QStringLiteral("%1").arg(Color, 8, 16, QLatin1Char('0')).toUpper();
}

} // namespace ColorMath

// ---------------------------------------------------------------------------------------------

using namespace ColorMath;

TColorSelectorState::TColorSelectorState()
{
    RGBUpdate();
}

void TColorSelectorState::Select(TThemeValueNode* ANode)
{
    Node = ANode;
    const QString Text = ANode ? ANode->Value : QString();
    try {
        CurrentColor = TextToColor(Text, clBtnFace);
    } catch (const Exception&) {
        // A hand-edited theme may hold anything; selecting its row must not fail.
        CurrentColor = clBtnFace;
    }
    // The match is made on the stored text, so a value written as a number selects no preset.
    PresetIndex = TPresetColors::Instance().IndexOf(Text);
    std::array<uint8_t, 3> Bytes;
    ColorToRGBBytes(CurrentColor, Bytes);
    // ColorToRGBBytes puts blue first. RGBUpdate must follow, because it brings the HSV fields,
    // NewColor and Marker in line with these three.
    Blue = Bytes[0];
    Green = Bytes[1];
    Red = Bytes[2];
    RGBUpdate();
}

// Run after a change to Red, Green or Blue. For 255, 128, 0 it gives Hue 30, Saturation 255 and
// Value 255. A grey sets Hue to 0 and leaves Marker where it was.
void TColorSelectorState::RGBUpdate()
{
    double H, S, V;
    RGBToHSV(Red / 255.0, Green / 255.0, Blue / 255.0, H, S, V);
    Hue = H < 0 ? 0 : Round(H);
    Saturation = Round(S * 255);
    Value = Round(V * 255);
    NewColor = RGBToColor(Red, Green, Blue);
    Marker = CircleMarker(CircleRadius, Hue, Saturation, Marker);
}

// Run after a change to Hue, Saturation or Value, which it leaves as they are. Going through
// RGBUpdate instead would lose the hue as soon as saturation or value reached 0, and a slider
// dragged back up would return to red.
void TColorSelectorState::HSVUpdate()
{
    double R, G, B;
    HSVToRGB(Saturation == 0 ? -1 : Hue, Saturation / 255.0, Value / 255.0, R, G, B);
    Red = Round(R * 255);
    Green = Round(G * 255);
    Blue = Round(B * 255);
    NewColor = RGBToColor(Red, Green, Blue);
    Marker = CircleMarker(CircleRadius, Hue, Saturation, Marker);
}

void TColorSelectorState::SliderAt(int Tag, int X)
{
    // A slider is 256 pixels wide, so X is the component itself. Clamping covers drags past either
    // end. Hue is stretched to 0 to 360, so X = 128 gives 181.
    const int V = std::clamp(X, 0, 255);
    switch (Tag) {
    case tagRed: Red = V; RGBUpdate(); break;
    case tagGreen: Green = V; RGBUpdate(); break;
    case tagBlue: Blue = V; RGBUpdate(); break;
    case tagHue: Hue = Round(V / 255.0 * 360); HSVUpdate(); break;
    case tagSaturation: Saturation = V; HSVUpdate(); break;
    case tagValue: Value = V; HSVUpdate(); break;
    default: break;
    }
}

void TColorSelectorState::EditLeft(int Tag, const QString& Text)
{
    // The C locale takes "." as the decimal point whatever the user's system uses, matching what
    // EditText writes.
    const QLocale C = QLocale::c();
    bool Ok = false;
    int N = 0;
    if (Tag == tagHue || RangeMode == 0) {
        N = C.toInt(Text.trimmed(), &Ok);
    } else {
        const double D = C.toDouble(Text.trimmed(), &Ok);
        // Limits the number before Round, because converting a double that does not fit an int is
        // undefined. In the 0 to 1 mode, 0.5 becomes 127.5 and is rounded to 128.
        Ok = Ok && std::isfinite(D) && std::fabs(D) < 1e6;
        if (Ok)
            N = Round(D * 255);
    }
    // A refused entry leaves the state alone, and the Refresh that follows puts the old text back.
    // This also covers the "NAN" shown as the hue of a grey.
    if (!Ok || N < 0 || N > (Tag == tagHue ? 360 : 255))
        return;
    switch (Tag) {
    case tagRed: Red = N; RGBUpdate(); break;
    case tagGreen: Green = N; RGBUpdate(); break;
    case tagBlue: Blue = N; RGBUpdate(); break;
    case tagHue: Hue = N; HSVUpdate(); break;
    case tagSaturation: Saturation = N; HSVUpdate(); break;
    case tagValue: Value = N; HSVUpdate(); break;
    default: break;
    }
}

// Value is kept, since the circle shows hue and saturation alone.
void TColorSelectorState::CirclePick(int X, int Y)
{
    PickCircle(X, Y, CircleRadius, Hue, Saturation);
    HSVUpdate();
}

void TColorSelectorState::MapPick(int X, int Y)
{
    const TColor C = MapCellColor(MapCellAt(X, Y));
    Red = int(C & 0xFF);
    Green = int((C >> 8) & 0xFF);
    Blue = int((C >> 16) & 0xFF);
    RGBUpdate();
}

// Sets NewColor and leaves the components alone, because a system colour or clNone would lose its
// identity in RGB and Apply could no longer write its name. The next slider, circle or map input
// computes NewColor from the components again.
void TColorSelectorState::PresetChosen(int Index)
{
    if (Index >= 0 && Index < TPresetColors::Instance().Count())
        NewColor = TPresetColors::Instance().Colors(Index);
}

// Takes the colour as selected, without going through the components, so sliders and marker keep
// their positions.
void TColorSelectorState::CurrentToNew()
{
    NewColor = CurrentColor;
}

void TColorSelectorState::Apply()
{
    if (Node != nullptr)
        Node->SetValue(ColorText(NewColor));
    // Called even when no value is selected, so the receiver has to accept a null Node.
    if (OnValueChanged)
        OnValueChanged(Node);
}

QString TColorSelectorState::EditText(int Tag) const
{
    // Indexed by Tag, so the order must match the tag constants.
    const int Components[] = {Red, Green, Blue, Hue, Saturation, Value};
    if (Tag < 0 || Tag > 5)
        return QString();
    if (Tag == tagHue) {
        if (Saturation == 0)
            return QStringLiteral("NAN");
        return RangeMode == 1 ? QString::asprintf("%.1f", double(Hue)) : QString::number(Hue);
    }
    // Three decimals are enough to read the same number back: the error of at most 0.0005 is about
    // 0.13 of a step in 255, which Round in EditLeft removes.
    return RangeMode == 1 ? QString::asprintf("%.3f", Components[Tag] / 255.0) : QString::number(Components[Tag]);
}

QString TColorSelectorState::RGBText() const
{
    return QString::asprintf("RGB(%g %g %g)", double(Red), double(Green), double(Blue));
}

QString TColorSelectorState::HSVText() const
{
    // Computed from the RGB components instead of the rounded fields, so the hue can show a
    // fraction. Saturation and value are shown from 0 to 1 in either range mode.
    double H, S, V;
    RGBToHSV(Red / 255.0, Green / 255.0, Blue / 255.0, H, S, V);
    return QString::asprintf("HSV(%.3g %.3g %.3g)", H < 0 ? 0.0 : H, S, V);
}

// ---------------------------------------------------------------------------------------------

TColorPicture::TColorPicture(QSize Size, QWidget* Parent) : QWidget(Parent)
{
    setFixedSize(Size);
}

void TColorPicture::paintEvent(QPaintEvent*)
{
    QPainter Painter(this);
    Painter.drawImage(0, 0, Picture);
    if (OnOverlay)
        OnOverlay(Painter);
}

void TColorPicture::mousePressEvent(QMouseEvent* Event)
{
    // Dragging starts with the left button alone. Qt keeps sending moves to the pressed widget, so
    // OnPick can receive points outside the picture and its receivers must cope with them.
    FTracking = Event->button() == Qt::LeftButton;
    if (FTracking && OnPick)
        OnPick(Event->position().toPoint().x(), Event->position().toPoint().y());
}

void TColorPicture::mouseMoveEvent(QMouseEvent* Event)
{
    const QPoint P = Event->position().toPoint();
    if (FTracking && OnPick)
        OnPick(P.x(), P.y());
    else if (OnHover)
        OnHover(P.x(), P.y());
}

void TColorPicture::mouseReleaseEvent(QMouseEvent*)
{
    FTracking = false;
}

namespace {
QString SwatchStyle(TColor Color)
{
    return QStringLiteral("background-color: %1; border: 1px solid black;").arg(ColorToQColor(Color).name());
}
} // namespace

TformColorSelector::TformColorSelector(QWidget* Parent) : QWidget(Parent, Qt::FramelessWindowHint)
{
    setWindowTitle(QStringLiteral("色の選択"));
    resize(677, 182);
    auto* Layout = new QHBoxLayout(this);
    Layout->setContentsMargins(2, 2, 2, 2);

    auto* SwatchBox = new QVBoxLayout;
    auto* SwatchRow = new QHBoxLayout;
    auto* CurrentBox = new QVBoxLayout;
    CurrentBox->addWidget(new QLabel(QStringLiteral("現在の色"), this));
    CurrentSwatch = new QLabel(this);
    CurrentSwatch->setFixedSize(49, 49);
    // A QLabel has no clicked signal, so eventFilter watches this one for mouse releases.
    CurrentSwatch->installEventFilter(this);
    CurrentBox->addWidget(CurrentSwatch);
    auto* NewBox = new QVBoxLayout;
    NewBox->addWidget(new QLabel(QStringLiteral("新しい色"), this));
    NewSwatch = new QLabel(this);
    NewSwatch->setFixedSize(49, 49);
    NewBox->addWidget(NewSwatch);
    SwatchRow->addLayout(CurrentBox);
    SwatchRow->addLayout(NewBox);
    SwatchBox->addLayout(SwatchRow);
    btnApply = new QPushButton(QStringLiteral("決定"), this);
    SwatchBox->addWidget(btnApply);
    SwatchBox->addWidget(new QLabel(QStringLiteral("プリセットカラー"), this));
    cmbPresets = new QComboBox(this);
    cmbPresets->setObjectName(QStringLiteral("cmbPresets"));
    cmbPresets->setMaxVisibleItems(16);
    const TPresetColors& Presets = TPresetColors::Instance();
    for (int I = 0; I < Presets.Count(); ++I) {
        QPixmap Swatch(32, 10);
        Swatch.fill(ColorToQColor(Presets.Colors(I)));
        // The temporary painter ends with this statement, before the pixmap is copied into the
        // icon. A one-pixel outline of 31 by 9 covers the edge of the 32 by 10 picture.
        QPainter(&Swatch).drawRect(0, 0, 31, 9);
        cmbPresets->addItem(QIcon(Swatch), Presets.Names(I));
    }
    cmbPresets->setIconSize(QSize(32, 10));
    SwatchBox->addWidget(cmbPresets);
    SwatchBox->addStretch();
    Layout->addLayout(SwatchBox);

    auto* Middle = new QVBoxLayout;
    Pages = new QTabWidget(this);
    static const char* const Labels[6] = {"R", "G", "B", "H", "S", "V"};
    for (int Page = 0; Page < 2; ++Page) {
        auto* Sheet = new QWidget;
        auto* Grid = new QGridLayout(Sheet);
        for (int Row = 0; Row < 3; ++Row) {
            // The first page gets tags 0 to 2 and the second 3 to 5, so the order of Labels and of
            // the tag constants must agree with this formula.
            const int Tag = Page * 3 + Row;
            Grid->addWidget(new QLabel(QString::fromLatin1(Labels[Tag]), Sheet), Row, 0);
            Sliders[Tag] = new TColorPicture(QSize(256, 19), Sheet);
            Sliders[Tag]->OnPick = [this, Tag](int X, int) {
                State.SliderAt(Tag, X);
                Refresh();
            };
            Grid->addWidget(Sliders[Tag], Row, 1);
            Edits[Tag] = new QLineEdit(Sheet);
            Edits[Tag]->setFixedWidth(56);
            connect(Edits[Tag], &QLineEdit::editingFinished, this, [this, Tag] {
                State.EditLeft(Tag, Edits[Tag]->text());
                Refresh();
            });
            Grid->addWidget(Edits[Tag], Row, 2);
        }
        Pages->addTab(Sheet, QString::fromLatin1(Page == 0 ? "RGB" : "HSV"));
    }
    for (int Tag = TColorSelectorState::tagRed; Tag <= TColorSelectorState::tagValue; ++Tag)
        Sliders[Tag]->OnOverlay = [this, Tag](QPainter& Painter) {
            // Converts each component to a pixel from 0 to 255. Hue is scaled down from 360, so
            // 180 is drawn at 128.
            const int X = Tag == TColorSelectorState::tagRed ? State.Red
                          : Tag == TColorSelectorState::tagGreen ? State.Green
                          : Tag == TColorSelectorState::tagBlue ? State.Blue
                          : Tag == TColorSelectorState::tagHue ? ColorMath::Round(State.Hue / 360.0 * 255)
                          : Tag == TColorSelectorState::tagSaturation ? State.Saturation : State.Value;
            // Inverts the pixels beneath, so the line needs no colour of its own.
            Painter.setCompositionMode(QPainter::RasterOp_NotDestination);
            Painter.drawLine(X, 0, X, 18);
        };
    auto* MapSheet = new QWidget;
    auto* MapBox = new QVBoxLayout(MapSheet);
    ColorMap = new TColorPicture(QSize(320, 80), MapSheet);
    ColorMap->Picture = ColorMath::MapImage();
    ColorMap->OnPick = [this](int X, int Y) {
        State.MapPick(X, Y);
        Refresh();
    };
    // MapReadout is created a few lines below; the handler reads the member when the mouse moves,
    // after the constructor has finished.
    ColorMap->OnHover = [this](int X, int Y) {
        MapReadout->setText(ColorMath::MapText(ColorMath::MapCellColor(ColorMath::MapCellAt(X, Y))));
    };
    ColorMap->setMouseTracking(true);
    MapReadout = new QLabel(MapSheet);
    MapBox->addWidget(ColorMap);
    MapBox->addWidget(MapReadout);
    Pages->addTab(MapSheet, QStringLiteral("カラーマップ"));
    Middle->addWidget(Pages);
    RGBReadout = new QLabel(this);
    HSVReadout = new QLabel(this);
    for (QLabel* Readout : {RGBReadout, HSVReadout}) {
        QFont Bold = Readout->font();
        Bold.setBold(true);
        Bold.setPixelSize(13);
        Readout->setFont(Bold);
        Middle->addWidget(Readout);
    }
    auto* RangeRow = new QHBoxLayout;
    rbRange255 = new QRadioButton(QStringLiteral("0 to 255"), this);
    rbRange1 = new QRadioButton(QStringLiteral("0 to 1"), this);
    rbRange255->setChecked(true);
    auto* Range = new QButtonGroup(this);
    Range->addButton(rbRange255, 0);
    Range->addButton(rbRange1, 1);
    // The button ids 0 and 1 are the RangeMode values themselves. Changing the mode alters how the
    // fields are written and read, not the colour.
    connect(Range, &QButtonGroup::idClicked, this, [this](int Mode) {
        State.RangeMode = Mode;
        Refresh();
    });
    RangeRow->addWidget(rbRange255);
    RangeRow->addWidget(rbRange1);
    Middle->addLayout(RangeRow);
    Layout->addLayout(Middle, 1);

    auto* CircleBox = new QVBoxLayout;
    CircleBox->addWidget(new QLabel(QStringLiteral("Hue and Saturation"), this));
    Circle = new TColorPicture(QSize(137, 137), this);
    Circle->OnPick = [this](int X, int Y) {
        State.CirclePick(X, Y);
        Refresh();
    };
    Circle->OnOverlay = [this](QPainter& Painter) {
        const QPoint P = State.Marker;
        Painter.setCompositionMode(QPainter::RasterOp_NotDestination);
        Painter.drawLine(P.x() - 3, P.y(), P.x() + 3, P.y());
        Painter.drawLine(P.x(), P.y() - 3, P.x(), P.y() + 3);
    };
    CircleBox->addWidget(Circle);
    CircleBox->addStretch();
    Layout->addLayout(CircleBox);

    // The activated signal comes from a user's choice, not from setCurrentIndex, so showing a
    // value in Select does not count as picking a preset.
    connect(cmbPresets, qOverload<int>(&QComboBox::activated), this, [this](int Index) {
        State.PresetChosen(Index);
        Refresh();
    });
    connect(btnApply, &QPushButton::clicked, this, [this] { State.Apply(); });
    // Has to come last, because Refresh uses the swatches, sliders, fields, readouts and circle
    // created above.
    Refresh();
}

void TformColorSelector::Select(TThemeValueNode* Node)
{
    State.Select(Node);
    const QSignalBlocker Block(cmbPresets);
    // An index of -1 leaves the box without a selection.
    cmbPresets->setCurrentIndex(State.PresetIndex);
    Refresh();
}

// Changes the new swatch alone; the components and the sliders stay as they are.
void TformColorSelector::SetSelectionColor(TColor Color)
{
    State.NewColor = Color;
    Refresh();
}

// The RGB sliders show their own component with the other two at 0 and so do not depend on State.
// The HSV sliders show the colour each position would give with the other two fields unchanged;
// the hue at X = 128 is 181, as in SliderAt.
QImage TformColorSelector::SliderImage(int Tag) const
{
    QImage Image(256, 19, QImage::Format_RGB32);
    for (int X = 0; X < 256; ++X) {
        TColor C;
        switch (Tag) {
        case TColorSelectorState::tagRed: C = TColor(X); break;
        case TColorSelectorState::tagGreen: C = TColor(X << 8); break;
        case TColorSelectorState::tagBlue: C = TColor(X << 16); break;
        case TColorSelectorState::tagHue: C = ColorMath::HSVToColor(ColorMath::MulDiv(360, X, 255), State.Saturation, State.Value); break;
        case TColorSelectorState::tagSaturation: C = ColorMath::HSVToColor(State.Hue, X, State.Value); break;
        default: C = ColorMath::HSVToColor(State.Hue, State.Saturation, X); break;
        }
        const QRgb Rgb = ColorToQRgb(C);
        for (int Y = 0; Y < 19; ++Y)
            Image.setPixel(X, Y, Rgb);
    }
    return Image;
}

void TformColorSelector::Refresh()
{
    CurrentSwatch->setStyleSheet(SwatchStyle(State.CurrentColor));
    NewSwatch->setStyleSheet(SwatchStyle(State.NewColor));
    for (int Tag = 0; Tag < 6; ++Tag) {
        // The RGB pictures are constant and drawn once. The HSV pictures depend on the current
        // colour and are drawn on each call.
        if (Sliders[Tag]->Picture.isNull() || Tag >= TColorSelectorState::tagHue)
            Sliders[Tag]->Picture = SliderImage(Tag);
        Sliders[Tag]->update();
        // Setting the text does not emit editingFinished, so this does not lead back into
        // EditLeft.
        Edits[Tag]->setText(State.EditText(Tag));
    }
    RGBReadout->setText(State.RGBText());
    HSVReadout->setText(State.HSVText());
    // The circle is drawn anew only when the value it is drawn at changed.
    if (FCircleValue != State.Value) {
        FCircleValue = State.Value;
        Circle->Picture = ColorMath::CircleImage(137, State.Value);
    }
    Circle->update();
}

bool TformColorSelector::eventFilter(QObject* Watched, QEvent* Event)
{
    if (Watched == CurrentSwatch && Event->type() == QEvent::MouseButtonRelease) {
        State.CurrentToNew();
        Refresh();
        // Ends the handling of this release; other events go on to the base class.
        return true;
    }
    return QWidget::eventFilter(Watched, Event);
}
