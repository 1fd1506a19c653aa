/*
 * Checks the "Custom" toolbar theme: the defaults it starts with, the numeric codes behind its
 * colour keys, and the way an ini section changes its colours, pictures and flags before a menu
 * item is painted. Part of what a section sets lands in the theme object and part in the global
 * TBXCustomThemeSettings. The tests share that global, so one that loads a section must put the
 * old values back, or the defaults test could fail depending on the order of the run.
 */
#include "themes/TBXCustomTheme.h"

#include "themes/ThemeFixture.h"

#include <QPainter>
#include <QScopeGuard>
#include <QStyleOptionMenuItem>

namespace {

TEST(TBXCustomThemeTest, RegisteredAsCustomWithItsDefaults)
{
    EXPECT_TRUE(TBXThemeNames().contains(QStringLiteral("Custom")));
    EXPECT_EQ(CreateTBXTheme(QStringLiteral("Default")), nullptr);
    auto Style = CreateTBXTheme(QStringLiteral("Custom"));
    // qobject_cast passes null through, so the assertion below catches both a theme that was not
    // created and one of another class.
    auto* Theme = qobject_cast<TTBXCustomTheme*>(Style.get());
    ASSERT_NE(Theme, nullptr);
    EXPECT_EQ(Theme->PopupShadowType, pstWindows2K);
    const TTBXCustomThemeSettings& S = TBXCustomThemeSettings;
    EXPECT_FALSE(S.AltCaption);
    EXPECT_TRUE(S.AltButton);
    EXPECT_TRUE(S.CaptionOutline);
    EXPECT_FALSE(S.DottedGrip);
    EXPECT_TRUE(S.SelGradient);
    EXPECT_TRUE(S.BarLines);
    EXPECT_EQ(S.MenuButtons, 1);
    EXPECT_EQ(S.BaseColor, 0x0020D090u);
    EXPECT_EQ(S.BaseShade, 0x00C0C0C0u);
}

TEST(TBXCustomThemeTest, ColourKeysCarryTheirCodes)
{
    const auto& Keys = TTBXCustomTheme::ColorKeys();
    EXPECT_EQ(Keys.size(), 6 + 6 + 12 + 24);
    // The hundreds digit picks the colour group, the tens digit the part and the units digit the
    // state: 413 is BtnItemColors (4), Text (1), Pressed (3).
    const std::pair<QString, int> Expected[] = {{"WinFrameColors.Border.Activel", 100},
                                                {"WinFrameColors.CaptionText.Inactive", 121},
                                                {"PnlFrameColors.Caption.Activel", 210},
                                                {"MenuItemColors.Body.Hot", 302},
                                                {"MenuItemColors.Frame.DisabledHot", 323},
                                                {"BtnItemColors.Text.Pressed", 413},
                                                {"BtnItemColors.Frame.PopupParent", 427}};
    for (const auto& E : Expected)
        EXPECT_TRUE(Keys.contains(E)) << qPrintable(E.first);
}

TEST(TBXCustomThemeTest, SectionSetsColoursPicturesAndFlagsAndPaintsMenus)
{
    const TTBXCustomThemeSettings Saved = TBXCustomThemeSettings;
    const auto Restore = qScopeGuard([&] { TBXCustomThemeSettings = Saved; });
    TThemeFolderFixture F;
    TThemeFolderFixture::WriteStrip(F.Theme() + "menu.bmp", 2);
    // This picture does exist, so a null Background further down comes from its place outside the
    // theme folder, not from an absent file.
    TThemeFolderFixture::WriteStrip(F.Root() + "outside.bmp", 2);
    auto Tree = TThemeFolderFixture::Ini("[Menu]\nBaseColor=#0000FF\nMenuItemColors.Body.Hot=#FF0000\n"
                                         "MenuItemColors.Body.Normal=clNone\nPopupShadowType=officexp\n"
                                         "AltCaption=True\nBarLines=yes\nMenuButtons=abc\n"
                                         "Menu.Background=menu.bmp\nBackground=..\\outside.bmp\n");
    TTBXCustomTheme Theme;
    // Read before loading, while key 300 still follows the old base shade.
    const TColor DerivedNormal = Theme.Color(300);
    Theme.LoadSettings(TThemeFolderFixture::Section(*Tree, QStringLiteral("Menu")), F.Theme());
    // The ini text is in red-green-blue order, but TColor holds blue in its highest colour byte,
    // so #0000FF becomes 0x00FF0000.
    EXPECT_EQ(TBXCustomThemeSettings.BaseColor, clBlue);
    EXPECT_EQ(TBXCustomThemeSettings.BaseShade, clBtnFace) << "a section without the key reads clBtnFace";
    EXPECT_EQ(Theme.Color(302), clRed);
    EXPECT_NE(Theme.Color(300), clNone) << "clNone skips the key";
    EXPECT_NE(Theme.Color(300), DerivedNormal) << "the colours follow the new base shade";
    EXPECT_EQ(Theme.PopupShadowType, pstOfficeXP);
    EXPECT_TRUE(TBXCustomThemeSettings.AltCaption);
    // "yes" does not count as true, and it turns the flag off instead of leaving the default of
    // true.
    EXPECT_FALSE(TBXCustomThemeSettings.BarLines);
    EXPECT_EQ(TBXCustomThemeSettings.MenuButtons, 1);
    EXPECT_EQ(Theme.MenuBackground.size(), QSize(32, 16));
    EXPECT_TRUE(Theme.Background.isNull()) << "a picture outside the theme folder is missing";

    QImage Canvas(120, 24, QImage::Format_RGB32);
    Canvas.fill(Qt::white);
    QStyleOptionMenuItem Item;
    Item.rect = QRect(0, 0, 120, 24);
    // Enabled plus Selected makes the item hot, which selects code 302, set to #FF0000 above.
    Item.state = QStyle::State_Enabled | QStyle::State_Selected;
    Item.menuItemType = QStyleOptionMenuItem::Normal;
    Item.text = QStringLiteral("項目");
    {
        // The inner block ends the painter before the canvas is read.
        QPainter P(&Canvas);
        Theme.drawControl(QStyle::CE_MenuItem, &Item, &P);
    }
    EXPECT_EQ(Canvas.pixelColor(60, 2), QColor(255, 0, 0)) << "a hot item has the hot body colour";
}

} // namespace
