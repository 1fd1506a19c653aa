#pragma once
// What the other parts of the program ask of the main window: the proxy and securities
// routines, the options file, its actions and the controls and image lists a theme touches, the
// side-bar caption settings and the toolbar routines. The main window implements these; an
// answer whose part of the window is not built yet is the fixed default written here, so a
// caller never needs to know how far the window has come. Lower folders do not include this
// header: each declares the small hook it needs and the window hands it the answer from here.

#include "platform/Graphics.h"
#include "platform/WideStrings.h"
#include "settings/BrowserSecurities.h"
#include "themes/ThemeTargets.h"

#include <QFont>
#include <QList>
#include <QString>
#include <QStringList>
#include <array>
#include <vector>

class QAction;
class QToolBar;
class QWidget;
class TIniTree;
class TImageList;
class TWendlarixOptions;

// Status-bar panels of the main window, in their order.
enum TMainStatusPanel {
    spHint, spConnection, spProgress, spScript, spJava, spRunActiveX, spDownloadActiveX, spDownloadImage,
    spSound, spVideo, spPrivacy, spSecurity, spZoom, spPageRank, spBlockCount
};
constexpr int MainStatusPanelCount = 15;

// The image lists a theme replaces.
enum TMainImageList {
    ilMain, ilMainDisabled, ilMainHot, ilSideBar, ilStatusBar, ilStatusBarDisabled, ilBookmark, ilBookmarkHot,
    ilBrowserState, ilGroup
};

namespace MainServicesTexts {
// Menu items of the main menu are tagged from here; the standard toolbar carries Tag 1.
constexpr int MainMenuFirstTag = 10000;
constexpr int CustomizableToolbarTag = 1;
inline const QString StandardToolbarCaption = QStringLiteral("標準ツールバー");
inline const QString ToolbarFileName = QStringLiteral("Toolbar.ini");
inline const QString ToolbarPresetExtension = QStringLiteral(".tbp");
// User toolbars carry these names only while they are being saved, numbered from 1.
inline const QString CustomToolbarName = QStringLiteral("toolbarCustom%1");
inline const QString FavIconErrorCaption = QStringLiteral("ThreadTerminateFavIcon");
// What the mouse-action options name by default.
inline const QStringList DefaultMouseActionNames = {QStringLiteral("actionOpenNewBrowser"),
                                                     QStringLiteral("actionBrowserTabBack"),
                                                     QStringLiteral("actionBrowserTabForward")};
}  // namespace MainServicesTexts

// A toolbar file name as the toolbar routines take it: a name without folder lies in DataPath,
// a folder without file name gets "Toolbar.ini".
QString ResolveToolbarFileName(const QString& FileName, const QString& DataPath);
// The names of the files matching Pattern (a folder and a wildcard name), without extension,
// sorted; folders are left out.
void ListPresetNames(const QString& Pattern, TWideStringList& Names);

class TMainServices {
public:
    virtual ~TMainServices() = default;

    // --- settings
    // The process-wide proxy (empty: direct connections).
    virtual void SetWinInetProxy(const QString& Text);
    virtual QString BrowserSecuritiesToText(TBrowserSecurities Securities) const;
    // The per-user data folder with "/", and the options file in it.
    virtual QString DataPath() const { return QString(); }
    virtual QString OptionsFileName() const;
    // The live options; absent until the window has created them.
    virtual TWendlarixOptions* MainOptions() const { return nullptr; }
    // An action of the window by component name; absent for an unknown name.
    virtual QAction* FindAction(const QString& Name) const { return nullptr; }

    // --- what a theme touches
    virtual QWidget* ThemeControl(const QString& Name) const { return nullptr; }
    virtual TImageList* ImageList(TMainImageList Which) const { return nullptr; }
    virtual TSideBarCaptionResources* SideBarCaptionResources() { return nullptr; }
    virtual void LoadCurrentTheme() {}

    // --- toolbars
    virtual void LoadToolbars(const QString& FileName, TIniTree* Tree) {}
    virtual void SaveToolbarsTo(const QString& FileName, TIniTree* Tree) {}
    virtual std::vector<QToolBar*> GetCustomizableToolbars() { return {}; }
    // Whether the customizer offers a main-menu command: only those tagged from 10000.
    virtual bool AcceptToolbarCommand(int Tag) const { return Tag >= MainServicesTexts::MainMenuFirstTag; }
    virtual void RebuildToolbarToggles() {}
};

// The program's main window as the other parts see it: set before the window loads its
// options, cleared when it goes. Without a window the answers are the defaults above.
TMainServices* MainServices();
void SetMainServices(TMainServices* Services);
