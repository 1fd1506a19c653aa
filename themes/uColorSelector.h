#pragma once
// The colour picker of the theme editor: its arithmetic and state. A colour is composed in RGB
// (0 to 255 each) or in HSV (hue 0 to 360 degrees, saturation and value 0 to 255), picked on a
// hue/saturation circle, from an 8 x 32 colour map or from the preset list of the 42 named
// colours. The HSV conversions are the float hexcone model; round() goes half to even and
// MulDiv rounds to nearest in 64 bits, so a pick on the circle gives the colour drawn under the
// pointer.

#include "platform/Graphics.h"

#include <QImage>
#include <QPoint>
#include <QString>

#include <cstdint>
#include <functional>
#include <vector>

class TThemeValueNode;

// The 16 basic colours, the 25 system colours and clNone, in that order, with their names.
class TPresetColors {
public:
    static const TPresetColors& Instance();
    int Count() const { return int(FNames.size()); }
    const QString& Names(int Index) const { return FNames[size_t(Index)]; }
    TColor Colors(int Index) const { return FColors[size_t(Index)]; }
    // The index of the preset named Name (letter case ignored), or -1.
    int IndexOf(const QString& Name) const;

private:
    TPresetColors();
    std::vector<QString> FNames;
    std::vector<TColor> FColors;
};

namespace ColorMath {
// The nearest integer, a half going to the even neighbour.
int Round(double X);
// A * B / C in 64 bits, rounded to nearest (halves away from zero).
int MulDiv(int A, int B, int C);
// R, G, B in 0..1 -> H in degrees (negative when undefined: a grey), S and V in 0..1.
void RGBToHSV(double R, double G, double B, double& H, double& S, double& V);
// H in degrees (negative: undefined, only with S = 0), S and V in 0..1 -> R, G, B in 0..1.
void HSVToRGB(double H, double S, double V, double& R, double& G, double& B);
// The colour of the integer triple hue 0..360, saturation and value 0..255.
TColor HSVToColor(int Hue, int Saturation, int Value);
// The hue (0 to 360) and saturation (0 to 255) picked at (X, Y) on a circle of radius Radius.
void PickCircle(int X, int Y, int Radius, int& Hue, int& Saturation);
// The circle picture: clBtnFace outside the radius, hue and saturation inside at Value.
QImage CircleImage(int Size, int Value);
// The marker of (Hue, Saturation); Old when the saturation is 0 or the hue out of range.
QPoint CircleMarker(int Radius, int Hue, int Saturation, QPoint Old);
// The colour of cell Index (0..255) of the colour map, and the cell under (X, Y).
TColor MapCellColor(int Index);
int MapCellAt(int X, int Y);
QImage MapImage();
// "RGB(%g %g %g) HSV(%.3g %.3g %.3g)" of a colour (the map's read-out).
QString MapText(TColor Color);
// What Apply stores: the colour's identifier when it has one, else "$" and 8 upper-case hex digits.
QString ColorText(TColor Color);
} // namespace ColorMath

// The picker's state and operations; the window shows it and forwards its input.
class TColorSelectorState {
public:
    TColorSelectorState();

    // Slider and edit tags.
    enum { tagRed, tagGreen, tagBlue, tagHue, tagSaturation, tagValue };
    static constexpr int CircleRadius = 68;

    int Red = 255, Green = 255, Blue = 255;
    int Hue = 0, Saturation = 0, Value = 255;
    // 0: the edits show 0 to 255, 1: 0 to 1.
    int RangeMode = 0;
    TColor CurrentColor = clBtnFace;
    TColor NewColor = clWhite;
    // The preset matching the selected value, -1 when none.
    int PresetIndex = -1;
    QPoint Marker{CircleRadius, CircleRadius};
    TThemeValueNode* Node = nullptr;

    // Called by Apply with the edited node (absent when none).
    std::function<void(TThemeValueNode* Node)> OnValueChanged;

    // A Color value became the selected row. An unreadable value selects clBtnFace.
    void Select(TThemeValueNode* ANode);
    void RGBUpdate();
    void HSVUpdate();
    // Slider press or drag at X (clamped to 0..255).
    void SliderAt(int Tag, int X);
    // An edit was left with Text; unreadable or out-of-range text keeps the old value.
    void EditLeft(int Tag, const QString& Text);
    void CirclePick(int X, int Y);
    void MapPick(int X, int Y);
    void PresetChosen(int Index);
    // The current swatch was clicked: it becomes the new colour.
    void CurrentToNew();
    // "決定": the node's value becomes ColorText(NewColor); then OnValueChanged.
    void Apply();

    QString EditText(int Tag) const;
    QString RGBText() const;
    QString HSVText() const;
};

#include <QWidget>

class QButtonGroup;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTabWidget;

// A picture that forwards presses and drags (with the button held) to OnPick; a slider, the
// circle or the colour map of the colour selector.
class TColorPicture : public QWidget {
public:
    explicit TColorPicture(QSize Size, QWidget* Parent = nullptr);
    QImage Picture;
    std::function<void(int X, int Y)> OnPick;
    std::function<void(int X, int Y)> OnHover;
    // Drawn over the picture (markers).
    std::function<void(QPainter& Painter)> OnOverlay;

protected:
    void paintEvent(QPaintEvent* Event) override;
    void mousePressEvent(QMouseEvent* Event) override;
    void mouseMoveEvent(QMouseEvent* Event) override;
    void mouseReleaseEvent(QMouseEvent* Event) override;

private:
    bool FTracking = false;
};

// The colour picker window (677 x 182, no border, embedded by the editor). It shows a
// TColorSelectorState and forwards every input to it; after each change the controls are
// refreshed from the state.
class TformColorSelector : public QWidget {
public:
    explicit TformColorSelector(QWidget* Parent = nullptr);

    TColorSelectorState State;
    QLabel* CurrentSwatch = nullptr;
    QLabel* NewSwatch = nullptr;
    QPushButton* btnApply = nullptr;
    QComboBox* cmbPresets = nullptr;
    QTabWidget* Pages = nullptr;
    TColorPicture* Sliders[6] = {};
    QLineEdit* Edits[6] = {};
    TColorPicture* ColorMap = nullptr;
    QLabel* MapReadout = nullptr;
    QLabel* RGBReadout = nullptr;
    QLabel* HSVReadout = nullptr;
    QRadioButton* rbRange255 = nullptr;
    QRadioButton* rbRange1 = nullptr;
    TColorPicture* Circle = nullptr;

    void Select(TThemeValueNode* Node);
    TColor SelectionColor() const { return State.NewColor; }
    void SetSelectionColor(TColor Color);
    // Shows the state in every control.
    void Refresh();

protected:
    bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
    QImage SliderImage(int Tag) const;
    int FCircleValue = -1;
};
