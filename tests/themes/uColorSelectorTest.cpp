/*
 * Checks the colour selector from the bottom up: the arithmetic, the hue circle and colour map,
 * the state object, and last the window around that state. The state keeps red, green and blue
 * next to hue and saturation, and takes its input as slider positions, typed text or a chosen
 * preset. Select loads a node's colour into it and Apply writes the result back as an identifier
 * or a hex number, then calls OnValueChanged. Most tests drive the state directly without a
 * window; the last one sends clicks and signals to the controls and compares them with the state.
 */
#include "themes/uColorSelector.h"

#include "platform/Classes.h"
#include "themes/ThemeValueTree.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include <gtest/gtest.h>

using namespace ColorMath;

namespace {

// Builds a tree with one colour and two integers. N has the range 1..9 and M has none, which lets
// the integer test compare a clamped value with a free one.
std::unique_ptr<TThemeValueTree> ColorSchema()
{
    auto Tree = TCustomTree::New<TThemeValueTree>();
    TMemoryStream S(QByteArray("[G]\nC=Color:clBtnFace\nN=Integer:5,1..9\nM=Integer:5\n"));
    Tree->LoadFromStream(&S);
    return Tree;
}

} // namespace

TEST(ColorSelector, RoundingAndMulDiv)
{
    // Halves go to the even neighbour, so 0.5 gives 0 while both 1.5 and 2.5 give 2. qRound would
    // give 1 and 3 for the first and last of these.
    EXPECT_EQ(Round(0.5), 0);
    EXPECT_EQ(Round(1.5), 2);
    EXPECT_EQ(Round(2.5), 2);
    EXPECT_EQ(Round(-0.5), 0);
    EXPECT_EQ(MulDiv(68, 128, 255), 34);  // 34.13
    EXPECT_EQ(MulDiv(1, 1, 2), 1);        // a half goes away from zero
    EXPECT_EQ(MulDiv(-1, 1, 2), -1);
    EXPECT_EQ(MulDiv(360, 255, 255), 360);
}

TEST(ColorSelector, CirclePicksFollowTheHueOrientation)
{
    // Hue runs counter-clockwise from the right. Screen Y grows downward, so the point above the
    // centre is R - 34 and has hue 90.
    struct Case {
        int X, Y, Hue, Saturation;
    };
    const int R = TColorSelectorState::CircleRadius;
    const Case Cases[] = {
        {R + 34, R, 360, 128},   // right: hue 0 written as 360 (angle 0 + 360 is not above 360)
        {R, R - 34, 90, 128},    // up
        {R - 34, R, 180, 128},   // left
        {R, R + 34, 270, 128},   // down
        {R + 200, R, 360, 255},  // outside the radius: full saturation
        {R, R, 360, 0},          // the centre: angle 0, no saturation
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(testing::Message() << C.X << "," << C.Y);
        // -1 lies outside both result ranges, so a pick that failed to write its outputs would not
        // pass by chance.
        int Hue = -1, Sat = -1;
        PickCircle(C.X, C.Y, R, Hue, Sat);
        EXPECT_EQ(Hue, C.Hue);
        EXPECT_EQ(Sat, C.Saturation);
    }
    // The picture agrees: right of the centre is red, above it yellow-green (hue 90).
    const QImage Circle = CircleImage(137, 255);
    EXPECT_EQ(QColor(Circle.pixel(R + 60, R)).hue(), 0);
    EXPECT_EQ(QColor(Circle.pixel(R, R - 60)).hue(), 90);
    EXPECT_EQ(Circle.pixel(0, 0), ColorToQRgb(clBtnFace));
    // The reverse of a pick: hue 90 at full saturation lands on the top edge. At saturation 0 the
    // point passed in comes back, and (1, 1) is used because it cannot be mistaken for a computed
    // centre.
    EXPECT_EQ(CircleMarker(R, 90, 255, QPoint(1, 1)), QPoint(R, 0));
    EXPECT_EQ(CircleMarker(R, 90, 0, QPoint(1, 1)), QPoint(1, 1));
}

TEST(ColorSelector, MapCellsAndTexts)
{
    // The map has 8 rows of 32 cells, each 10 pixels square. For (15, 25) that is column 1 and row
    // 2, hence 1 + 2 * 32.
    EXPECT_EQ(MapCellAt(0, 0), 0);
    EXPECT_EQ(MapCellAt(319, 79), 255);
    EXPECT_EQ(MapCellAt(15, 25), 1 + 64);
    EXPECT_EQ(MapCellAt(0, 85), 0);  // row 8 wraps to row 0
    // The last cell of the top row is the grey 31 * 8 = 248, a little short of white.
    EXPECT_EQ(MapCellColor(31), RGBToColor(248, 248, 248));
    EXPECT_EQ(MapCellColor(7 * 32 + 31), RGBToColor(255, 0, 0));  // hue 360 at full saturation
    EXPECT_EQ(MapCellColor(7 * 32 + 7), RGBToColor(128, 255, 0));  // hue 8/32 * 360 = 90; 127.5 rounds to even
    EXPECT_EQ(MapText(RGBToColor(255, 128, 0)), QStringLiteral("RGB(255 128 0) HSV(30.1 1 1)"));

    TColorSelectorState S;
    S.Red = S.Green = S.Blue = 128;
    // The channels were assigned directly, so the hue has to be brought up to date by this call.
    S.RGBUpdate();
    EXPECT_EQ(S.Hue, 0);
    // A grey has no hue: the number is kept as 0, but the edit shows NAN.
    EXPECT_EQ(S.EditText(TColorSelectorState::tagHue), QStringLiteral("NAN"));
    EXPECT_EQ(S.RGBText(), QStringLiteral("RGB(128 128 128)"));
    EXPECT_EQ(S.HSVText(), QStringLiteral("HSV(0 0 0.502)"));
    S.RangeMode = 1;
    // In range mode 1 the channels are shown as fractions, here 128 / 255 = 0.502.
    EXPECT_EQ(S.EditText(TColorSelectorState::tagRed), QStringLiteral("0.502"));
}

TEST(ColorSelector, EditsKeepTheOldValueWhenUnreadableOrOutOfRange)
{
    TColorSelectorState S;
    S.RangeMode = 1;
    // 0.5 * 255 is 127.5, which rounds to the even 128. The two edits after it, one above 1 and
    // one not a number, leave that 128 in place.
    S.EditLeft(TColorSelectorState::tagGreen, QStringLiteral("0.5"));
    EXPECT_EQ(S.Green, 128);
    S.EditLeft(TColorSelectorState::tagGreen, QStringLiteral("2"));
    EXPECT_EQ(S.Green, 128);
    S.EditLeft(TColorSelectorState::tagGreen, QStringLiteral("x"));
    EXPECT_EQ(S.Green, 128);
    S.RangeMode = 0;
    S.EditLeft(TColorSelectorState::tagRed, QStringLiteral("10"));
    S.RGBUpdate();
    const int Hue = S.Hue;
    S.EditLeft(TColorSelectorState::tagHue, QStringLiteral("361"));
    EXPECT_EQ(S.Hue, Hue);
    S.EditLeft(TColorSelectorState::tagHue, QStringLiteral("-1"));
    EXPECT_EQ(S.Hue, Hue);
    // A slider position beyond either end is pulled to the limit, unlike a typed value, which is
    // dropped.
    S.SliderAt(TColorSelectorState::tagBlue, 400);
    EXPECT_EQ(S.Blue, 255);
    S.SliderAt(TColorSelectorState::tagBlue, -4);
    EXPECT_EQ(S.Blue, 0);
}

TEST(ColorSelector, SelectAndApplyStoreIdentifiersOrHex)
{
    auto Tree = ColorSchema();
    TThemeValueNode* C = Tree->FindValue(QStringLiteral("G"), QStringLiteral("C"));
    TThemeValueNode* Changed = nullptr;
    int Calls = 0;
    TColorSelectorState S;
    S.OnValueChanged = [&](TThemeValueNode* N) { Changed = N; ++Calls; };

    S.Select(C);
    EXPECT_EQ(S.CurrentColor, clBtnFace);
    EXPECT_EQ(TPresetColors::Instance().Names(S.PresetIndex), QStringLiteral("clBtnFace"));
    // CurrentColor keeps the system identifier, while the three channels hold the colour it
    // resolves to.
    EXPECT_EQ(RGBToColor(S.Red, S.Green, S.Blue), ColorToRGB(clBtnFace));
    S.Apply();  // the composed RGB: a basic colour's name or the hex form
    EXPECT_EQ(C->Value, ColorText(ColorToRGB(clBtnFace)));
    EXPECT_EQ(Changed, C);

    // The lookup ignores case, and the stored text uses the preset's own spelling.
    S.PresetChosen(TPresetColors::Instance().IndexOf(QStringLiteral("clwindow")));
    S.Apply();
    EXPECT_EQ(C->Value, QStringLiteral("clWindow"));
    // Moving a slider ends the preset's hold on the result, so Apply goes by the channels again.
    // Pure red has a name and is stored as clRed.
    S.SliderAt(TColorSelectorState::tagRed, 255);
    S.SliderAt(TColorSelectorState::tagGreen, 0);
    S.SliderAt(TColorSelectorState::tagBlue, 0);
    S.Apply();
    EXPECT_EQ(C->Value, QStringLiteral("clRed"));
    S.SliderAt(TColorSelectorState::tagGreen, 1);
    S.Apply();
    // With green at 1 no name fits, so the hex form is used. Its bytes run blue, green, red from
    // the left: 00, 01, FF.
    EXPECT_EQ(C->Value, QStringLiteral("$000001FF"));

    // A hand-edited value that is no colour selects clBtnFace instead of failing.
    C->Value = QStringLiteral("no colour at all");
    EXPECT_NO_THROW(S.Select(C));
    EXPECT_EQ(S.CurrentColor, clBtnFace);
    // The fallback colour is itself a preset, yet no preset is marked as chosen.
    EXPECT_EQ(S.PresetIndex, -1);

    EXPECT_EQ(TPresetColors::Instance().Count(), 42);
    EXPECT_EQ(TPresetColors::Instance().Names(41), QStringLiteral("clNone"));
    S.Node = nullptr;
    S.Apply();
    EXPECT_EQ(Changed, nullptr);
    // One report for each Apply above, including the last one, made without a node.
    EXPECT_EQ(Calls, 5);
}

TEST(ColorSelector, IntegerEditorsStartAtZeroForNonNumbers)
{
    auto Tree = ColorSchema();
    TThemeValueNode* N = Tree->FindValue(QStringLiteral("G"), QStringLiteral("N"));
    TThemeValueNode* M = Tree->FindValue(QStringLiteral("G"), QStringLiteral("M"));
    M->Value = QStringLiteral("wide");
    EXPECT_EQ(M->IntegerValue(), 0);
    M->Value = QStringLiteral("-7");
    // M has no range, so a negative number passes through unchanged.
    EXPECT_EQ(M->IntegerValue(), -7);
    N->Value = QStringLiteral("wide");
    EXPECT_EQ(N->IntegerValue(), 1);  // 0, kept inside the range
    N->Value = QStringLiteral("50");
    EXPECT_EQ(N->IntegerValue(), 9);
}

// The window forwards its input to the state and shows the result in its controls.
TEST(ColorSelector, WindowForwardsInputAndShowsTheState)
{
    TformColorSelector Form;
    EXPECT_EQ(Form.cmbPresets->count(), TPresetColors::Instance().Count());
    EXPECT_EQ(Form.Edits[TColorSelectorState::tagRed]->text(), QStringLiteral("255"));

    // A press on the green slider beyond its end clamps; the edits and read-outs follow.
    QTest::mouseClick(Form.Sliders[TColorSelectorState::tagGreen], Qt::LeftButton, {}, QPoint(300, 5));
    EXPECT_EQ(Form.State.Green, 255);
    QTest::mouseClick(Form.Sliders[TColorSelectorState::tagRed], Qt::LeftButton, {}, QPoint(0, 5));
    EXPECT_EQ(Form.State.Red, 0);
    EXPECT_EQ(Form.Edits[TColorSelectorState::tagRed]->text(), QStringLiteral("0"));
    EXPECT_EQ(Form.RGBReadout->text(), Form.State.RGBText());
    // Blue was not touched, so its 255 is the value the window started with.
    EXPECT_EQ(Form.SelectionColor(), RGBToColor(0, 255, 255));

    // The 0 to 1 range and an edit typed in it.
    Form.rbRange1->click();
    EXPECT_EQ(Form.Edits[TColorSelectorState::tagRed]->text(), QStringLiteral("0.000"));
    Form.Edits[TColorSelectorState::tagGreen]->setText(QStringLiteral("0.5"));
    // setText does not emit editingFinished, so the signal is raised by hand to make the form read
    // the edit.
    Form.Edits[TColorSelectorState::tagGreen]->editingFinished();
    EXPECT_EQ(Form.State.Green, 128);

    // A preset chosen and applied is stored by name and reported.
    int Changes = 0;
    Form.State.OnValueChanged = [&](TThemeValueNode*) { ++Changes; };
    const int Window = TPresetColors::Instance().IndexOf(QStringLiteral("clWindow"));
    // QComboBox emits activated for a user's choice and not for setCurrentIndex, so the signal is
    // emitted directly.
    Form.cmbPresets->activated(Window);
    EXPECT_EQ(Form.SelectionColor(), clWindow);
    Form.btnApply->click();
    EXPECT_EQ(Changes, 1);

    // A release on the current swatch copies it into the new one.
    QTest::mouseClick(Form.CurrentSwatch, Qt::LeftButton);
    EXPECT_EQ(Form.SelectionColor(), Form.State.CurrentColor);
}
