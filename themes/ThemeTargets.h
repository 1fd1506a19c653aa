#pragma once
// What a theme styles: the main window's and the bookmark editor's components as the theme
// processors see them. The main window fills a TThemeTargets (it sits above this layer); tests
// fill one with loose controls. A null pointer means the component does not exist: the keys
// that act on it are skipped.

#include "platform/Graphics.h"
#include "platform/ImageList.h"
#include "themes/ThemeTree.h"

#include <QFont>
#include <QIcon>
#include <QString>

#include <array>
#include <memory>

class QWidget;
class TCustomFlatTabControl;
class TFlatPageControl;
class TFlatSpeedButton;
class TGaugePlus;
class TRuvStatusBar;
class TaltSplitter;

// The side-bar caption settings: the main window paints its caption from them.
struct TSideBarCaptionResources {
    struct TCaptionFont {
        QFont Font;
        TColor Color = clCaptionText;
    };
    TSideBarCaptionResources();

    TCaptionFont ActiveFont;
    TCaptionFont InactiveFont;
    bool Gradient = true;
    // 0..2 start, middle and end of the active gradient; 3 the inactive caption. An index
    // outside 0..3 is ignored on set and answers clNone on get. No repaint.
    void SetColor(int Index, TColor Color)
    {
        if (Index >= 0 && Index < int(FColors.size()))
            FColors[size_t(Index)] = Color;
    }
    TColor GetColor(int Index) const
    {
        return Index >= 0 && Index < int(FColors.size()) ? FColors[size_t(Index)] : clNone;
    }

private:
    std::array<TColor, 4> FColors;
};

class TThemeTargets {
public:
    virtual ~TThemeTargets() = default;

    // The theme folder (theme.ini and its pictures) and the program folder (the default strips
    // under "default/", "Group.bmp"), each with a trailing "/".
    virtual QString ThemeFolder() const = 0;
    virtual QString ProgramFolder() const = 0;

    // An error box (caption "エラー", Text1 CR LF Text2).
    virtual void ShowThemeError(const QString& Text1, const QString& Text2);
    // Looks the components up again before a theme or a section is applied: a window may have
    // replaced or made some since (the splitter of the other side, a view made later).
    virtual void Refresh() {}

    // --- main command images and their users
    TImageList* imgsMain = nullptr;
    TImageList* imgsMainDisabled = nullptr;
    // The hot-image list of imgsMain: absent until a theme names one.
    virtual TImageList* MainHotImages() { return FMainHotImages.get(); }
    virtual TImageList* CreateMainHotImages();
    virtual void FreeMainHotImages();
    // Freeze the users of imgsMain and detach it from them; the matching end re-attaches it and
    // ends the updates. Called in pairs, also when applying fails.
    virtual void BeginMainImagesUpdate() {}
    virtual void EndMainImagesUpdate() {}
    // panelBrowser, the work area behind the pages.
    QWidget* panelBrowser = nullptr;

    // The tray icon: the theme's icon (Tag 1) or the application's again.
    virtual void SetTrayIcon(const QIcon& Icon) { FTrayIcon = Icon; }
    virtual void RestoreTrayIcon() { FTrayIcon = QIcon(); }
    int TrayIconTag = 0;

    // --- browser tab strip
    TCustomFlatTabControl* tabsBrowser = nullptr;
    std::array<TFlatSpeedButton*, 4> TabControlButtons{};  // scroll left, scroll right, close, pages
    QWidget* panelTabsController = nullptr;

    // --- side bar
    TCustomFlatTabControl* tabsSideBar = nullptr;
    TFlatPageControl* pagesSideBar = nullptr;
    TImageList* imgsSideBar = nullptr;
    TSideBarCaptionResources* SideBarCaptionResources = nullptr;
    std::array<TFlatSpeedButton*, 4> SideBarCaptionButtons{};
    QWidget* SideBarCaption = nullptr;

    // --- splitter and status bar
    TaltSplitter* Splitter1 = nullptr;
    TRuvStatusBar* stbarMain = nullptr;
    TImageList* imgsStatusBar = nullptr;
    TImageList* imgsStatusBarDisabled = nullptr;
    TGaugePlus* ProgressBar = nullptr;

    // --- trees
    TThemeTree* vtGroups = nullptr;
    TThemeTree* vtBrowsers = nullptr;
    TThemeTree* vtHistory = nullptr;
    TThemeTree* vtRecentry = nullptr;
    TThemeTree* vtSearchResult = nullptr;
    TThemeTree* vtBookmark = nullptr;
    TImageList* imgsBookmark = nullptr;
    TImageList* imgsBookmarkHot = nullptr;

    const QIcon& TrayIcon() const { return FTrayIcon; }

protected:
    std::unique_ptr<TImageList> FMainHotImages;
    QIcon FTrayIcon;
};
