#include "platform/Graphics.h"

#include <QGuiApplication>
#include <QPalette>
#include <iterator>

namespace {

// Classic desktop colours, used when no GUI application (and so no palette) exists.
constexpr TColor SysColorTable[] = {
    0xC8C8C8,  //  0 scroll bar
    0xA56E3A,  //  1 desktop
    0x6A240A,  //  2 active caption
    0x808080,  //  3 inactive caption
    0xC8D0D4,  //  4 menu
    0xFFFFFF,  //  5 window
    0x000000,  //  6 window frame
    0x000000,  //  7 menu text
    0x000000,  //  8 window text
    0xFFFFFF,  //  9 caption text
    0xC8D0D4,  // 10 active border
    0xC8D0D4,  // 11 inactive border
    0x808080,  // 12 application work space
    0x6A240A,  // 13 highlight
    0xFFFFFF,  // 14 highlighted text
    0xC8D0D4,  // 15 button face
    0x808080,  // 16 button shadow
    0x808080,  // 17 grey text
    0x000000,  // 18 button text
    0xC8D0D4,  // 19 inactive caption text
    0xFFFFFF,  // 20 button highlight
    0x404040,  // 21 3D dark shadow
    0xC8D0D4,  // 22 3D light
    0x000000,  // 23 tool tip text
    0xE1FFFF,  // 24 tool tip background
};

struct TPaletteRole {
    QPalette::ColorGroup Group;
    QPalette::ColorRole Role;
};

// The palette role that plays the part of each system colour.
constexpr TPaletteRole SysColorRoles[] = {
    {QPalette::Active, QPalette::Button},           //  0 scroll bar
    {QPalette::Active, QPalette::Dark},             //  1 desktop
    {QPalette::Active, QPalette::Highlight},        //  2 active caption
    {QPalette::Inactive, QPalette::Mid},            //  3 inactive caption
    {QPalette::Active, QPalette::Window},           //  4 menu
    {QPalette::Active, QPalette::Base},             //  5 window
    {QPalette::Active, QPalette::Shadow},           //  6 window frame
    {QPalette::Active, QPalette::WindowText},       //  7 menu text
    {QPalette::Active, QPalette::Text},             //  8 window text
    {QPalette::Active, QPalette::HighlightedText},  //  9 caption text
    {QPalette::Active, QPalette::Window},           // 10 active border
    {QPalette::Inactive, QPalette::Window},         // 11 inactive border
    {QPalette::Active, QPalette::Dark},             // 12 application work space
    {QPalette::Active, QPalette::Highlight},        // 13 highlight
    {QPalette::Active, QPalette::HighlightedText},  // 14 highlighted text
    {QPalette::Active, QPalette::Button},           // 15 button face
    {QPalette::Active, QPalette::Dark},             // 16 button shadow
    {QPalette::Disabled, QPalette::Text},           // 17 grey text
    {QPalette::Active, QPalette::ButtonText},       // 18 button text
    {QPalette::Disabled, QPalette::WindowText},     // 19 inactive caption text
    {QPalette::Active, QPalette::Light},            // 20 button highlight
    {QPalette::Active, QPalette::Shadow},           // 21 3D dark shadow
    {QPalette::Active, QPalette::Midlight},         // 22 3D light
    {QPalette::Active, QPalette::ToolTipText},      // 23 tool tip text
    {QPalette::Active, QPalette::ToolTipBase},      // 24 tool tip background
};

static_assert(std::size(SysColorTable) == std::size(SysColorRoles));

struct TColorIdent {
    TColor Value;
    const char16_t* Name;
};

constexpr TColorIdent ColorIdents[] = {
    {clBlack, u"clBlack"},
    {clMaroon, u"clMaroon"},
    {clGreen, u"clGreen"},
    {clOlive, u"clOlive"},
    {clNavy, u"clNavy"},
    {clPurple, u"clPurple"},
    {clTeal, u"clTeal"},
    {clGray, u"clGray"},
    {clSilver, u"clSilver"},
    {clRed, u"clRed"},
    {clLime, u"clLime"},
    {clYellow, u"clYellow"},
    {clBlue, u"clBlue"},
    {clFuchsia, u"clFuchsia"},
    {clAqua, u"clAqua"},
    {clWhite, u"clWhite"},
    {clScrollBar, u"clScrollBar"},
    {clBackground, u"clBackground"},
    {clActiveCaption, u"clActiveCaption"},
    {clInactiveCaption, u"clInactiveCaption"},
    {clMenu, u"clMenu"},
    {clWindow, u"clWindow"},
    {clWindowFrame, u"clWindowFrame"},
    {clMenuText, u"clMenuText"},
    {clWindowText, u"clWindowText"},
    {clCaptionText, u"clCaptionText"},
    {clActiveBorder, u"clActiveBorder"},
    {clInactiveBorder, u"clInactiveBorder"},
    {clAppWorkSpace, u"clAppWorkSpace"},
    {clHighlight, u"clHighlight"},
    {clHighlightText, u"clHighlightText"},
    {clBtnFace, u"clBtnFace"},
    {clBtnShadow, u"clBtnShadow"},
    {clGrayText, u"clGrayText"},
    {clBtnText, u"clBtnText"},
    {clInactiveCaptionText, u"clInactiveCaptionText"},
    {clBtnHighlight, u"clBtnHighlight"},
    {cl3DDkShadow, u"cl3DDkShadow"},
    {cl3DLight, u"cl3DLight"},
    {clInfoText, u"clInfoText"},
    {clInfoBk, u"clInfoBk"},
    {clNone, u"clNone"},
};

}  // namespace

TColor DefaultSysColor(int Index)
{
    if (Index < 0 || Index >= int(std::size(SysColorTable)))
        return 0;
    return SysColorTable[Index];
}

TColor ColorToRGB(TColor Color)
{
    if ((Color & 0xFF000000u) != clSystemColor)
        return Color;
    const int Index = int(Color & 0xFF);
    if (Index >= int(std::size(SysColorRoles)))
        return 0;
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()) == nullptr)
        return SysColorTable[Index];
    const TPaletteRole& R = SysColorRoles[Index];
    return QRgbToColor(QGuiApplication::palette().color(R.Group, R.Role).rgb());
}

bool IdentToColor(const QString& Ident, TColor& Color)
{
    for (const TColorIdent& E : ColorIdents) {
        if (Ident.compare(QStringView(E.Name), Qt::CaseInsensitive) == 0) {
            Color = E.Value;
            return true;
        }
    }
    return false;
}

QString ColorToIdent(TColor Color)
{
    for (const TColorIdent& E : ColorIdents)
        if (E.Value == Color)
            return QString::fromUtf16(E.Name);
    return QString();
}
