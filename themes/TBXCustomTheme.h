#pragma once
// The menu theme "Custom": a style whose colours, pictures and flags come from an ini section.
// Menus and tool bars here are Qt's, so the theme is a QProxyStyle that paints menus (their
// panel, items and separators) from its colour table; the theme registry maps a name to a
// factory of such styles. Nothing in the program selects "Custom": menus keep the
// application's style unless someone asks the registry for it.

#include "Common/IniTrees.h"
#include "platform/Graphics.h"

#include <QImage>
#include <QProxyStyle>
#include <QString>
#include <QStringList>

#include <array>
#include <functional>
#include <memory>

// The settings all instances share, with the defaults of the unit.
struct TTBXCustomThemeSettings {
    bool AltCaption = false;
    bool AltButton = true;
    bool CaptionOutline = true;
    bool DottedGrip = false;
    bool SelGradient = true;
    bool BarLines = true;
    int MenuButtons = 1;
    TColor BaseColor = 0x0020D090;
    TColor BaseShade = 0x00C0C0C0;
};
extern TTBXCustomThemeSettings TBXCustomThemeSettings;
// The section and picture folder a new instance reads; unset by the program, so the defaults
// stay.
extern TIniNode* TBXCustomThemeSection;
extern QString TBXCustomThemeFolder;

enum TTBXPopupShadowType { pstNone, pstWindowsXP, pstOfficeXP, pstWindows2K };

// Colour groups, parts and states; a colour key "group.part.state" has the code
// group * 100 + part * 10 + state.
enum TTBXColorGroup { cgWinFrame = 1, cgPnlFrame = 2, cgMenuItem = 3, cgBtnItem = 4 };
enum TTBXFramePart { fpBorder, fpCaption, fpCaptionText };
enum TTBXFrameState { ftsActive, ftsInactive };  // the key word is "Activel"
enum TTBXMenuPart { mpBody, mpTextBody, mpFrame };
enum TTBXMenuState { misNormal, misDisabled, misHot, misDisabledHot };
enum TTBXBtnPart { bpBody, bpText, bpFrame };
enum TTBXBtnState { bisNormal, bisDisabled, bisSelected, bisPressed, bisHot, bisDisabledHot, bisSelectedHot, bisPopupParent };

class TTBXCustomTheme : public QProxyStyle {
    Q_OBJECT
public:
    TTBXCustomTheme();
    ~TTBXCustomTheme() override;

    // The colour of a key code (clNone for an unknown one); SetColor ignores unknown codes.
    TColor Color(int Code) const;
    void SetColor(int Code, TColor Value);
    // Derives every colour from the base colour and shade.
    virtual void SetupColors();
    // Reads the settings from Section (pictures relative to Folder); a null section keeps the
    // defaults. Colour texts that cannot be read raise as everywhere in a theme.
    void LoadSettings(TIniNode* Section, const QString& Folder);
    // The key table: key -> code, also for the words of the shadow types.
    static const QList<std::pair<QString, int>>& ColorKeys();

    QImage Background, MenuBackground, GripTop, GripMiddle, GripBottom;
    int PopupShadowType = pstWindows2K;

    void drawPrimitive(PrimitiveElement Element, const QStyleOption* Option, QPainter* Painter,
                       const QWidget* Widget = nullptr) const override;
    void drawControl(ControlElement Element, const QStyleOption* Option, QPainter* Painter,
                     const QWidget* Widget = nullptr) const override;

private:
    std::array<TColor, 500> FColors;
};

// The theme registry of menus and tool bars: "Custom" is registered from the start.
using TTBXThemeFactory = std::function<std::unique_ptr<QStyle>()>;
void RegisterTBXTheme(const QString& Name, TTBXThemeFactory Factory);
QStringList TBXThemeNames();
// Null for a name that is not registered.
std::unique_ptr<QStyle> CreateTBXTheme(const QString& Name);
