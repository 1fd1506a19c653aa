#pragma once
// Colour values of the class library: the 32-bit TColor ($00BBGGRR, red in the low byte), the
// named colours, the system colours (high byte $80, low byte the system colour index) and their
// resolution to RGB.

#include "platform/SysUtils.h"
#include <QColor>
#include <QRgb>
#include <cstdint>

using TColor = uint32_t;

// The 16 basic colours.
constexpr TColor clBlack = 0x000000;
constexpr TColor clMaroon = 0x000080;
constexpr TColor clGreen = 0x008000;
constexpr TColor clOlive = 0x008080;
constexpr TColor clNavy = 0x800000;
constexpr TColor clPurple = 0x800080;
constexpr TColor clTeal = 0x808000;
constexpr TColor clGray = 0x808080;
constexpr TColor clSilver = 0xC0C0C0;
constexpr TColor clRed = 0x0000FF;
constexpr TColor clLime = 0x00FF00;
constexpr TColor clYellow = 0x00FFFF;
constexpr TColor clBlue = 0xFF0000;
constexpr TColor clFuchsia = 0xFF00FF;
constexpr TColor clAqua = 0xFFFF00;
constexpr TColor clWhite = 0xFFFFFF;

// System colours: $80000000 + the system colour index.
constexpr TColor clSystemColor = 0x80000000u;
constexpr TColor clScrollBar = clSystemColor | 0;
constexpr TColor clBackground = clSystemColor | 1;
constexpr TColor clActiveCaption = clSystemColor | 2;
constexpr TColor clInactiveCaption = clSystemColor | 3;
constexpr TColor clMenu = clSystemColor | 4;
constexpr TColor clWindow = clSystemColor | 5;
constexpr TColor clWindowFrame = clSystemColor | 6;
constexpr TColor clMenuText = clSystemColor | 7;
constexpr TColor clWindowText = clSystemColor | 8;
constexpr TColor clCaptionText = clSystemColor | 9;
constexpr TColor clActiveBorder = clSystemColor | 10;
constexpr TColor clInactiveBorder = clSystemColor | 11;
constexpr TColor clAppWorkSpace = clSystemColor | 12;
constexpr TColor clHighlight = clSystemColor | 13;
constexpr TColor clHighlightText = clSystemColor | 14;
constexpr TColor clBtnFace = clSystemColor | 15;
constexpr TColor clBtnShadow = clSystemColor | 16;
constexpr TColor clGrayText = clSystemColor | 17;
constexpr TColor clBtnText = clSystemColor | 18;
constexpr TColor clInactiveCaptionText = clSystemColor | 19;
constexpr TColor clBtnHighlight = clSystemColor | 20;
constexpr TColor cl3DDkShadow = clSystemColor | 21;
constexpr TColor cl3DLight = clSystemColor | 22;
constexpr TColor clInfoText = clSystemColor | 23;
constexpr TColor clInfoBk = clSystemColor | 24;

// "No colour": passed through unchanged by every colour routine.
constexpr TColor clNone = 0x1FFFFFFF;

WLX_EXCEPTION(EInvalidGraphic, Exception);
WLX_EXCEPTION(EInvalidGraphicOperation, Exception);

// A system colour becomes the RGB of the matching role of the application's palette (a fixed
// table when no GUI application runs); every other value is returned as it is.
TColor ColorToRGB(TColor Color);

// The RGB colour of a system colour taken from the fixed table, whatever the palette says.
TColor DefaultSysColor(int Index);

// Looks a colour identifier up without regard to letter case ("clBtnFace" -> $8000000F).
bool IdentToColor(const QString& Ident, TColor& Color);
// The identifier of a colour of the table, or an empty text.
QString ColorToIdent(TColor Color);

// Conversions between TColor ($00BBGGRR) and Qt's colour types; system colours are resolved.
inline TColor RGBToColor(int R, int G, int B)
{
    return TColor(R & 0xFF) | (TColor(G & 0xFF) << 8) | (TColor(B & 0xFF) << 16);
}
inline TColor QRgbToColor(QRgb C) { return RGBToColor(qRed(C), qGreen(C), qBlue(C)); }
inline QRgb ColorToQRgb(TColor Color)
{
    const TColor C = ColorToRGB(Color);
    return qRgb(int(C & 0xFF), int((C >> 8) & 0xFF), int((C >> 16) & 0xFF));
}
inline QColor ColorToQColor(TColor Color) { return QColor(ColorToQRgb(Color)); }
