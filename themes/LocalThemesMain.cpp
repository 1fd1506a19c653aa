// The processors of the main window proper: command images, browser tab strip, side bar.
#include "themes/LocalThemes.h"

#include "RUV/RuvImages.h"
#include "controls/FlatSpdBtns.h"
#include "controls/FlatTabs.h"

#include <QPixmap>
#include <QScopeGuard>
#include <QWidget>

namespace {

// The six button colour keys, in the order "color", "colorBorder", "colorDown", "colorFocused",
// "colorHighlight", "colorShadow"; index -1 is the face colour.
constexpr int ButtonColorIndex[] = {-1, 2, 1, 0, 3, 4};

// Which is a position in ButtonColorIndex and must be 0 to 5, since it is not checked here. Which
// 0 maps to -1 and sets the face colour, while Which 3 ("colorFocused") maps to indexed colour 0.
// Null buttons in the array are passed over.
template <size_t N>
void SetButtonsColor(const std::array<TFlatSpeedButton*, N>& Buttons, int Which, TColor Color)
{
    for (TFlatSpeedButton* B : Buttons) {
        if (B == nullptr)
            continue;
        if (ButtonColorIndex[Which] < 0)
            B->SetColor(Color);
        else
            B->SetIndexedColor(ButtonColorIndex[Which], Color);
    }
}

// Runs the tab-strip keys of the whole section on each target, with the creator's folders.
template <class... Strips>
void ApplyTabKeys(const TThemeProcessor& Owner, TIniNode* Section, Strips*... Targets)
{
    // One tab processor serves all targets. It is a separate object, so it needs the owner's
    // program folder and error callback copied over; the fold below then runs the complete section
    // on each strip, from left to right.
    TThemeProcessor_FlatTabControl Tabs(Owner.ThemeFolder);
    Tabs.ProgramFolder = Owner.ProgramFolder;
    Tabs.OnShowError = Owner.OnShowError;
    (Tabs.Apply(Targets, Section), ...);
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Main

namespace {
enum { mkImages, mkImagesDisabled, mkImagesHighlight, mkWorkAreaColor, mkTaskTrayIcon };
}

TThemeProcessor_Main::TThemeProcessor_Main(const QString& AThemeFolder)
    : TThemeProcessor(AThemeFolder, QStringLiteral("TThemeProcessor_Main"))
{
    // The codes registered here come back from KeyCode in Apply, and the catch block there also
    // uses them to decide which keys may fail without ending the theme.
    AddKeys(TableName, {{"images", mkImages},
                        {"images.Disabled", mkImagesDisabled},
                        {"images.Highlight", mkImagesHighlight},
                        {"workArea.Color", mkWorkAreaColor},
                        {"TaskTray.Icon", mkTaskTrayIcon}});
}

void TThemeProcessor_Main::Apply(TThemeTargets& T, TIniNode* Section)
{
    // The update bracket has to open before any image list is touched, because the
    // "images.Highlight" key can destroy or create the hot list while the loop runs.
    T.BeginMainImagesUpdate();
    // The guard closes the bracket on every way out, including an exception rethrown from the
    // loop.
    const auto End = qScopeGuard([&T] { T.EndMainImagesUpdate(); });
    for (int I = 0; I < Section->ChildCount(); ++I) {
        auto* Key = static_cast<TIniNode*>(Section->Children(I));
        const int Code = KeyCode(TableName, Key);
        // The try block sits inside the loop, so a handled image error costs only the current key
        // and the loop goes on with the next one.
        try {
            switch (Code) {
            case mkImages:
                LoadImageList(Key->Value, DefaultFile(QStringLiteral("default/main.bmp")), T.imgsMain);
                break;
            case mkImagesDisabled:
                LoadImageList(Key->Value, DefaultFile(QStringLiteral("default/mainDisabled.bmp")), T.imgsMainDisabled);
                break;
            case mkImagesHighlight: {
                const QString Path = ThemeFile(Key);
                // An empty path means the theme has no highlight images, so the hot list is
                // removed instead of being left with the images of an earlier theme.
                if (Path.isEmpty()) {
                    T.FreeMainHotImages();
                } else {
                    // The result is dropped on purpose: reading the image first lets a bad file
                    // throw before a hot list is created or an existing one is changed.
                    ReadThemeImage(Path);
                    // An existing hot list is reused, so pointers to it stay valid; a new one is
                    // made only when there is none.
                    TImageList* Hot = T.MainHotImages() ? T.MainHotImages() : T.CreateMainHotImages();
                    LoadImageStrip(*Hot, Path, clNone);
                }
                break;
            }
            case mkWorkAreaColor: {
                TColor Color;
                if (ColorOf(Key, Color))
                    SetThemeWidgetColor(T.panelBrowser, Color);
                break;
            }
            case mkTaskTrayIcon: {
                const QString Path = ThemeFile(Key);
                if (!Path.isEmpty()) {
                    // The image is read before the icon and the tag are changed, so a file that
                    // cannot be read leaves both as they were.
                    T.SetTrayIcon(QIcon(QPixmap::fromImage(ReadThemeImage(Path))));
                    // Tag 1 records that the tray icon comes from a theme. The branch below
                    // restores the program's icon only when it finds that mark, so an empty value
                    // does nothing if no theme icon was set.
                    T.TrayIconTag = 1;
                } else if (T.TrayIconTag == 1) {
                    T.RestoreTrayIcon();
                }
                break;
            }
            default:
                break;
            }
        } catch (const EInvalidGraphic& E) {
            // Format errors of the other keys, "images.Highlight" among them, go on to the caller
            // and stop the rest of the theme. Exceptions of other types are not caught here at
            // all, whichever key raised them.
            if (Code != mkImages && Code != mkImagesDisabled && Code != mkTaskTrayIcon)
                throw;
            ShowError(E.Message(), Key->Value);
        }
    }
}

// ---------------------------------------------------------------------------------------------
// BrowserTab

namespace {
// bkImages has to stay directly above the last button colour, because Apply treats every code from
// bkButtonColor up to bkImages as a position for SetButtonsColor.
enum { bkButtonColor = 0, bkImages = 6 };  // 0..5 the button colours
}

TThemeProcessor_BrowserTab::TThemeProcessor_BrowserTab(const QString& AThemeFolder)
    : TThemeProcessor(AThemeFolder, QStringLiteral("TThemeProcessor_BrowserTab"))
{
    AddKeys(QStringLiteral("BrowserTab"), {{"button.color", 0},
                                           {"button.colorBorder", 1},
                                           {"button.colorDown", 2},
                                           {"button.colorFocused", 3},
                                           {"button.colorHighlight", 4},
                                           {"button.colorShadow", 5},
                                           {"Images", bkImages}});
}

void TThemeProcessor_BrowserTab::Apply(TThemeTargets& T, TIniNode* Section)
{
    // The strip takes its own keys first; the panel colour at the end is read back from it and
    // would otherwise be that of the previous theme.
    ApplyTabKeys(*this, Section, T.tabsBrowser);
    for (int I = 0; I < Section->ChildCount(); ++I) {
        auto* Key = static_cast<TIniNode*>(Section->Children(I));
        const int Code = KeyCode(QStringLiteral("BrowserTab"), Key);
        TColor Color;
        // The lower bound also keeps out the negative code of an unknown key. Such keys are
        // expected here, since the section is shared with the tab-strip keys. "button.colorDown"
        // has code 2, which SetButtonsColor turns into indexed colour 1.
        if (Code >= bkButtonColor && Code < bkImages) {
            if (ColorOf(Key, Color))
                SetButtonsColor(T.TabControlButtons, Code, Color);
        } else if (Code == bkImages && T.tabsBrowser != nullptr) {
            LoadImageList(Key->Value, DefaultFile(QStringLiteral("default/BrowserTab.bmp")), T.tabsBrowser->Images());
        }
    }
    // Done once after the loop and whatever keys the section holds, so the panel behind the strip
    // matches the strip's final control area colour.
    if (T.tabsBrowser != nullptr)
        SetThemeWidgetColor(T.panelTabsController, T.tabsBrowser->Colors()->ControlAreaColor());
}

// ---------------------------------------------------------------------------------------------
// SideBar

namespace {
enum {
    // The four caption colours must stay adjacent and in this order, because Apply subtracts
    // skColorActiveA to get the index for SetColor: skColorActiveC is 4 and gives 2,
    // skColorInactive is 5 and gives 3.
    skImages, skFillMode, skColorActiveA, skColorActiveB, skColorActiveC, skColorInactive,
    skActiveName, skInactiveName, skActiveSize, skInactiveSize, skActiveColor, skInactiveColor,
    skActiveStyle, skInactiveStyle,
    // The gap up to 20 leaves room for more caption codes; anything from 20 upwards is taken as a
    // button colour.
    skButtonColor = 20  // + 0..5 as for the browser tab buttons
};
// These are bit numbers in the mask that WordSet returns, so they must agree with the word order
// registered for "TFontStyle".
enum { fsBold, fsItalic, fsUnderline, fsStrikeOut };
}

TThemeProcessor_SideBar::TThemeProcessor_SideBar(const QString& AThemeFolder)
    : TThemeProcessor(AThemeFolder, QStringLiteral("TThemeProcessor_SideBar"))
{
    AddKeys(QStringLiteral("SideBar"), {{"images", skImages},
                                        {"caption.fillMode", skFillMode},
                                        {"caption.colorActiveA", skColorActiveA},
                                        {"caption.colorActiveB", skColorActiveB},
                                        {"caption.colorActiveC", skColorActiveC},
                                        {"caption.colorInactive", skColorInactive},
                                        {"caption.fontActive.name", skActiveName},
                                        {"caption.fontInactive.name", skInactiveName},
                                        {"caption.fontActive.size", skActiveSize},
                                        {"caption.fontInactive.size", skInactiveSize},
                                        {"caption.fontActive.color", skActiveColor},
                                        {"caption.fontInactive.color", skInactiveColor},
                                        {"caption.fontActive.style", skActiveStyle},
                                        {"caption.fontInactive.style", skInactiveStyle},
                                        {"caption.button.color", skButtonColor + 0},
                                        {"caption.button.colorBorder", skButtonColor + 1},
                                        {"caption.button.colorDown", skButtonColor + 2},
                                        {"caption.button.colorFocused", skButtonColor + 3},
                                        {"caption.button.colorHighlight", skButtonColor + 4},
                                        {"caption.button.colorShadow", skButtonColor + 5}});
    AddWords(QStringLiteral("TFontStyle"), {"Bold", "Italic", "Underline", "StrikeOut"});
}

void TThemeProcessor_SideBar::Apply(TThemeTargets& T, TIniNode* Section)
{
    // pagesSideBar is passed as a TCustomFlatTabControl, so both side bar controls go through the
    // same tab-strip keys before the caption keys are read.
    ApplyTabKeys(*this, Section, T.tabsSideBar, static_cast<TCustomFlatTabControl*>(T.pagesSideBar));
    TSideBarCaptionResources* C = T.SideBarCaptionResources;
    for (int I = 0; I < Section->ChildCount(); ++I) {
        auto* Key = static_cast<TIniNode*>(Section->Children(I));
        const int Code = KeyCode(QStringLiteral("SideBar"), Key);
        TColor Color;
        // Button colours and the image list are dealt with before C is tested, so they apply even
        // when there are no caption resources. "caption.button.colorShadow" is 25, which gives
        // position 5 and indexed colour 4.
        if (Code >= skButtonColor) {
            if (ColorOf(Key, Color))
                SetButtonsColor(T.SideBarCaptionButtons, Code - skButtonColor, Color);
            continue;
        }
        if (Code == skImages) {
            LoadImageList(Key->Value, DefaultFile(QStringLiteral("default/SideBar.bmp")), T.imgsSideBar);
            continue;
        }
        // Past this point every case writes to C, so a null C ends the key here, as does an
        // unknown name.
        if (C == nullptr || Code < 0)
            continue;
        // One case label serves both captions, and this flag picks the font it works on. For the
        // fill mode and colour keys F refers to the inactive font but is not used.
        const bool Active = Code == skActiveName || Code == skActiveSize || Code == skActiveColor || Code == skActiveStyle;
        TSideBarCaptionResources::TCaptionFont& F = Active ? C->ActiveFont : C->InactiveFont;
        switch (Code) {
        case skFillMode:
            // Any value other than "gradient", an empty one included, switches the gradient off.
            C->Gradient = Key->Value.trimmed().compare(u"gradient", Qt::CaseInsensitive) == 0;
            break;
        case skColorActiveA: case skColorActiveB: case skColorActiveC: case skColorInactive:
            if (ColorOf(Key, Color))
                C->SetColor(Code - skColorActiveA, Color);
            break;
        case skActiveName: case skInactiveName:
            F.Font.setFamily(Key->Value.trimmed());
            break;
        case skActiveSize: case skInactiveSize: {
            // The current size is the fallback, so unusable text changes nothing. The test below
            // is needed because QFont accepts only positive point sizes, and pointSize() itself is
            // -1 for a font set in pixels.
            const int Size = Lenient(Key, F.Font.pointSize());
            if (Size > 0)
                F.Font.setPointSize(Size);
            break;
        }
        case skActiveColor: case skInactiveColor:
            if (ColorOf(Key, Color))
                F.Color = Color;
            break;
        case skActiveStyle: case skInactiveStyle: {
            bool Any = false;
            const uint32_t Styles = WordSet(QStringLiteral("TFontStyle"), Key->Value, Any);
            // All four styles are written each time, so the value replaces the old style instead
            // of adding to it. Bold and Italic together give mask 3, which sets those two and
            // clears underline and strike-out; mask 0 clears everything.
            F.Font.setBold(Styles & (1u << fsBold));
            F.Font.setItalic(Styles & (1u << fsItalic));
            F.Font.setUnderline(Styles & (1u << fsUnderline));
            F.Font.setStrikeOut(Styles & (1u << fsStrikeOut));
            break;
        }
        default:
            break;
        }
    }
    // The caption is told to repaint once, after all keys, because changing the resources does not
    // by itself redraw the widget here.
    if (T.SideBarCaption != nullptr)
        T.SideBarCaption->update();
}
