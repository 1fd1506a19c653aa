/*
 * Draws menus in colours and pictures taken from a theme's settings section, and keeps a registry
 * of theme factories by name. LoadSettings first derives a full set of colours from two base
 * colours, then lets single keys of the section replace them. Colours sit in one array under a
 * number packed from group, part and state, which the key table, the setup and the drawing code
 * all share. The base colours and flags live in the global TBXCustomThemeSettings, so instances
 * share them, while colours and pictures belong to each instance.
 */
#include "themes/TBXCustomTheme.h"

#include "RUV/RuvStrings.h"
#include "themes/ThemeProcessors.h"

#include <QMap>
#include <QPainter>
#include <QStyleOption>

TTBXCustomThemeSettings TBXCustomThemeSettings;
// Read by the constructor together with TBXCustomThemeFolder, so both must be set before a theme
// is created. When null, the theme is coloured from the current global settings.
TIniNode* TBXCustomThemeSection = nullptr;
QString TBXCustomThemeFolder;

namespace {

// A name's position in Parts or States is its number in the colour code, so reordering a list
// would attach the keys to other colours.
struct TGroup {
    const char* Name;
    int Code;
    std::vector<const char*> Parts;
    std::vector<const char*> States;
};

const std::vector<TGroup>& Groups()
{
    static const std::vector<TGroup> G = {
        {"WinFrameColors", cgWinFrame, {"Border", "Caption", "CaptionText"}, {"Activel", "Inactive"}},
        {"PnlFrameColors", cgPnlFrame, {"Border", "Caption", "CaptionText"}, {"Activel", "Inactive"}},
        {"MenuItemColors", cgMenuItem, {"Body", "TextBody", "Frame"}, {"Normal", "Disabled", "Hot", "DisabledHot"}},
        {"BtnItemColors", cgBtnItem, {"Body", "Text", "Frame"},
         {"Normal", "Disabled", "Selected", "Pressed", "Hot", "DisabledHot", "SelectedHot", "PopupParent"}}};
    return G;
}

// Packs three numbers into decimal digits: group 2, part 1, state 3 gives 213. Part and state must
// stay below 10 or codes would collide; the longest list of states has 8.
int Code(int Group, int Part, int State)
{
    return Group * 100 + Part * 10 + State;
}

// A + (B - A) * Percent / 100 per channel, after resolving system colours.
TColor Blend(TColor A, TColor B, int Percent)
{
    // System colours are resolved first because their raw values hold an index, not channels.
    const TColor X = ColorToRGB(A), Y = ColorToRGB(B);
    auto Ch = [&](int Shift) {
        const int P = int((X >> Shift) & 0xFF), Q = int((Y >> Shift) & 0xFF);
        // Percent should lie in 0..100 to keep the channel within its byte. The division drops the
        // fraction: from 192 towards 255 at 70 percent gives 192 + 4410 / 100 = 236.
        return TColor(P + (Q - P) * Percent / 100) << Shift;
    };
    return Ch(0) | Ch(8) | Ch(16);
}

// The map is created on first use, so a registration made during static initialisation elsewhere
// finds it ready, with "Custom" already in it.
QMap<QString, TTBXThemeFactory>& Registry()
{
    static QMap<QString, TTBXThemeFactory> R = {
        {QStringLiteral("Custom"), [] { return std::unique_ptr<QStyle>(new TTBXCustomTheme()); }}};
    return R;
}

} // namespace

const QList<std::pair<QString, int>>& TTBXCustomTheme::ColorKeys()
{
    // Built once from Groups. The first entry pairs "WinFrameColors.Border.Activel" with part 0
    // and state 0 of its group; the key must be spelled in the section as it is in the table.
    static const QList<std::pair<QString, int>> Keys = [] {
        QList<std::pair<QString, int>> K;
        for (const TGroup& G : Groups())
            for (int P = 0; P < int(G.Parts.size()); ++P)
                for (int S = 0; S < int(G.States.size()); ++S)
                    K.append({QStringLiteral("%1.%2.%3").arg(QLatin1String(G.Name), QLatin1String(G.Parts[size_t(P)]),
                                                              QLatin1String(G.States[size_t(S)])),
                              Code(G.Code, P, S)});
        return K;
    }();
    return Keys;
}

TTBXCustomTheme::TTBXCustomTheme()
{
    // Marks the colours as unset before loading. The default shadow type must also be set first,
    // because LoadSettings changes it only for a word it knows.
    FColors.fill(clNone);
    PopupShadowType = pstWindows2K;
    LoadSettings(TBXCustomThemeSection, TBXCustomThemeFolder);
}

TTBXCustomTheme::~TTBXCustomTheme() = default;

TColor TTBXCustomTheme::Color(int C) const
{
    // An unknown code reads as clNone, which the callers in drawControl take as "do not paint".
    return C >= 0 && C < int(FColors.size()) ? FColors[size_t(C)] : clNone;
}

void TTBXCustomTheme::SetColor(int C, TColor Value)
{
    // A code outside the array is ignored.
    if (C >= 0 && C < int(FColors.size()))
        FColors[size_t(C)] = Value;
}

void TTBXCustomTheme::SetupColors()
{
    // The base colours must be settled before this point; later changes to them have no effect
    // until SetupColors runs again.
    const TColor Base = TBXCustomThemeSettings.BaseColor, Shade = TBXCustomThemeSettings.BaseShade;
    const TColor Light = Blend(Shade, clWhite, 70), Dark = Blend(Shade, clBlack, 45);
    for (int G : {cgWinFrame, cgPnlFrame}) {
        SetColor(Code(G, fpBorder, ftsActive), Blend(Base, clBlack, 30));
        SetColor(Code(G, fpBorder, ftsInactive), Dark);
        SetColor(Code(G, fpCaption, ftsActive), Base);
        SetColor(Code(G, fpCaption, ftsInactive), Shade);
        SetColor(Code(G, fpCaptionText, ftsActive), clWhite);
        SetColor(Code(G, fpCaptionText, ftsInactive), clBlack);
    }
    SetColor(Code(cgMenuItem, mpBody, misNormal), Light);
    SetColor(Code(cgMenuItem, mpBody, misDisabled), Light);
    SetColor(Code(cgMenuItem, mpBody, misHot), Blend(Base, clWhite, 60));
    SetColor(Code(cgMenuItem, mpBody, misDisabledHot), Blend(Shade, clWhite, 40));
    SetColor(Code(cgMenuItem, mpTextBody, misNormal), clBlack);
    SetColor(Code(cgMenuItem, mpTextBody, misDisabled), Dark);
    SetColor(Code(cgMenuItem, mpTextBody, misHot), clBlack);
    SetColor(Code(cgMenuItem, mpTextBody, misDisabledHot), Dark);
    // Only the hot item gets a frame. The loop relies on the state constants being consecutive, as
    // does the one for buttons below.
    for (int S = misNormal; S <= misDisabledHot; ++S)
        SetColor(Code(cgMenuItem, mpFrame, S), S == misHot ? Blend(Base, clBlack, 30) : clNone);
    for (int S = bisNormal; S <= bisPopupParent; ++S) {
        // These three states get the stronger tint, 50 percent towards white against 75 for the
        // other painted ones. Normal and disabled buttons get neither body nor frame.
        const bool Hot = S == bisHot || S == bisSelectedHot || S == bisPressed;
        SetColor(Code(cgBtnItem, bpBody, S), S == bisNormal || S == bisDisabled ? clNone
                                             : Hot ? Blend(Base, clWhite, 50) : Blend(Base, clWhite, 75));
        SetColor(Code(cgBtnItem, bpText, S), S == bisDisabled || S == bisDisabledHot ? Dark : clBlack);
        SetColor(Code(cgBtnItem, bpFrame, S), S == bisNormal || S == bisDisabled ? clNone : Blend(Base, clBlack, 30));
    }
}

void TTBXCustomTheme::LoadSettings(TIniNode* Section, const QString& Folder)
{
    TTBXCustomThemeSettings& S = TBXCustomThemeSettings;
    // Returns the first child whose trimmed name matches, ignoring case, or null when there is
    // none or no section.
    auto Find = [Section](const QString& Key) -> TIniNode* {
        for (int I = 0; Section != nullptr && I < Section->ChildCount(); ++I) {
            auto* N = static_cast<TIniNode*>(Section->Children(I));
            if (N->Name.trimmed().compare(Key, Qt::CaseInsensitive) == 0)
                return N;
        }
        return nullptr;
    };
    // With a section, a missing base colour falls back to clBtnFace, so that the value of a theme
    // loaded earlier does not linger in the shared settings. Without one, the settings stay as
    // they are.
    if (Section != nullptr) {
        const TIniNode* Base = Find(QStringLiteral("BaseColor"));
        const TIniNode* Shade = Find(QStringLiteral("BaseShade"));
        S.BaseColor = Base ? TextToColor(Base->Value.trimmed(), clBtnFace) : clBtnFace;
        S.BaseShade = Shade ? TextToColor(Shade->Value.trimmed(), clBtnFace) : clBtnFace;
    }
    // Must run before the single colour keys are read below, since it would overwrite them.
    SetupColors();
    if (Section == nullptr)
        return;

    const std::pair<const char*, QImage*> Pictures[] = {{"Background", &Background},
                                                        {"Menu.Background", &MenuBackground},
                                                        {"Grip.Top", &GripTop},
                                                        {"Grip.Middle", &GripMiddle},
                                                        {"Grip.Bottom", &GripBottom}};
    // A key that is missing keeps the present picture; a key whose file cannot be resolved clears
    // it.
    for (const auto& [Key, Image] : Pictures)
        if (const TIniNode* N = Find(QLatin1String(Key))) {
            const QString Path = ResolveThemeFile(Folder, N->Value);
            try {
                *Image = Path.isEmpty() ? QImage() : ReadThemeImage(Path);
            } catch (const EInvalidGraphic&) {
                *Image = QImage();  // an unreadable picture is dropped
            }
        }
    // A missing key or a value that is no number keeps the current setting.
    if (const TIniNode* N = Find(QStringLiteral("MenuButtons")))
        S.MenuButtons = WideStrToIntDef(N->Value.trimmed(), S.MenuButtons);
    const std::pair<const char*, bool*> Flags[] = {{"AltCaption", &S.AltCaption}, {"AltButton", &S.AltButton},
                                                   {"CaptionOutline", &S.CaptionOutline}, {"DottedGrip", &S.DottedGrip},
                                                   {"SelGradient", &S.SelGradient}, {"BarLines", &S.BarLines}};
    // Anything but "True" in a key that is present turns the flag off; a missing key leaves it
    // alone.
    for (const auto& [Key, Flag] : Flags)
        if (const TIniNode* N = Find(QLatin1String(Key)))
            *Flag = N->Value.trimmed().compare(u"True", Qt::CaseInsensitive) == 0;
    if (const TIniNode* N = Find(QStringLiteral("PopupShadowType"))) {
        const QStringList Words = {QStringLiteral("NONE"), QStringLiteral("WINDOWSXP"), QStringLiteral("OFFICEXP"),
                                   QStringLiteral("WINDOWS2K")};
        // The position of the word is the stored number, so the list must keep its order. An
        // unknown word changes nothing.
        for (int I = 0; I < Words.size(); ++I)
            if (N->Value.trimmed().compare(Words[I], Qt::CaseInsensitive) == 0)
                PopupShadowType = I;
    }
    for (const auto& [Key, C] : ColorKeys())
        if (const TIniNode* N = Find(Key)) {
            // clNone does not replace the derived colour, so a key cannot switch a colour off this
            // way.
            const TColor Value = N->GetAsColor();
            if (Value != clNone)
                SetColor(C, Value);
        }
}

void TTBXCustomTheme::drawPrimitive(PrimitiveElement Element, const QStyleOption* Option, QPainter* Painter,
                                    const QWidget* Widget) const
{
    // Both elements get the border, but the background is filled for the panel alone, so drawing
    // the frame does not wipe out what is already there.
    if (Element == PE_PanelMenu || Element == PE_FrameMenu) {
        if (Element == PE_PanelMenu) {
            if (!MenuBackground.isNull())
                Painter->drawTiledPixmap(Option->rect, QPixmap::fromImage(MenuBackground));
            else
                Painter->fillRect(Option->rect, ColorToQColor(Color(Code(cgMenuItem, mpBody, misNormal))));
        }
        Painter->setPen(ColorToQColor(Color(Code(cgPnlFrame, fpBorder, ftsActive))));
        // A one-pixel pen draws one pixel beyond the rectangle's width and height, so it is shrunk
        // by one to stay inside.
        Painter->drawRect(Option->rect.adjusted(0, 0, -1, -1));
        return;
    }
    QProxyStyle::drawPrimitive(Element, Option, Painter, Widget);
}

void TTBXCustomTheme::drawControl(ControlElement Element, const QStyleOption* Option, QPainter* Painter,
                                  const QWidget* Widget) const
{
    // The cast gives null for an option of another type, and the base style then draws the
    // element.
    const auto* Item = qstyleoption_cast<const QStyleOptionMenuItem*>(Option);
    if (Element != CE_MenuItem || Item == nullptr) {
        QProxyStyle::drawControl(Element, Option, Painter, Widget);
        return;
    }
    const bool Enabled = (Item->state & State_Enabled) != 0;
    const bool Hot = (Item->state & State_Selected) != 0;
    // A disabled item under the cursor has its own state, misDisabledHot, and so its own body and
    // text colours.
    const int State = Enabled ? (Hot ? misHot : misNormal) : (Hot ? misDisabledHot : misDisabled);
    Painter->save();
    const TColor Body = Color(Code(cgMenuItem, mpBody, State));
    // With no body colour, the menu background painted earlier shows through.
    if (Body != clNone)
        Painter->fillRect(Item->rect, ColorToQColor(Body));
    // A separator is finished here: a line inset by 4 pixels on both sides in the disabled text
    // colour. It has to restore the painter itself, because it returns early.
    if (Item->menuItemType == QStyleOptionMenuItem::Separator) {
        const int Y = Item->rect.center().y();
        Painter->setPen(ColorToQColor(Color(Code(cgMenuItem, mpTextBody, misDisabled))));
        Painter->drawLine(Item->rect.left() + 4, Y, Item->rect.right() - 4, Y);
        Painter->restore();
        return;
    }
    const TColor Frame = Color(Code(cgMenuItem, mpFrame, State));
    if (Frame != clNone) {
        Painter->setPen(ColorToQColor(Frame));
        Painter->drawRect(Item->rect.adjusted(0, 0, -1, -1));
    }
    // Qt's own item painting draws the check, icon, text and shortcut over the body.
    QStyleOptionMenuItem Text = *Item;
    const QColor Ink = ColorToQColor(Color(Code(cgMenuItem, mpTextBody, State)));
    // The same ink goes into several roles, because the base style may take the text colour from
    // any of them depending on the item's state.
    Text.palette.setColor(QPalette::Text, Ink);
    Text.palette.setColor(QPalette::ButtonText, Ink);
    Text.palette.setColor(QPalette::WindowText, Ink);
    Text.palette.setColor(QPalette::HighlightedText, Ink);
    // The fills are made transparent so that the base style does not paint over the body and frame
    // drawn above.
    Text.palette.setColor(QPalette::Highlight, Qt::transparent);
    Text.palette.setColor(QPalette::Window, Qt::transparent);
    Text.palette.setColor(QPalette::Button, Qt::transparent);
    // Restored before handing over, so that the base style does not inherit the frame's pen.
    Painter->restore();
    QProxyStyle::drawControl(Element, &Text, Painter, Widget);
}

void RegisterTBXTheme(const QString& Name, TTBXThemeFactory Factory)
{
    // A name that is already registered gets the new factory, and this goes for "Custom" as well.
    Registry().insert(Name, std::move(Factory));
}

QStringList TBXThemeNames()
{
    // The map is ordered by key, so the names come out sorted and not in order of registration.
    return Registry().keys();
}

std::unique_ptr<QStyle> CreateTBXTheme(const QString& Name)
{
    // Each call builds a new style that the caller owns; an unknown name gives null, which the
    // caller has to check for.
    const auto It = Registry().constFind(Name);
    return It == Registry().constEnd() ? nullptr : (*It)();
}
