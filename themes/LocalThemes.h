#pragma once
// The theme manager and the processors of the main window's own components. A theme is a
// folder with theme.ini: one key section per component, applied in the ini tree's order (the
// section names compared without regard to case), each by the processor of its component. The
// first error a processor does not handle stops the rest of the theme and reaches the caller.

#include "themes/ThemeProcessors.h"
#include "themes/ThemeTargets.h"

class TRuvStatusPanel;
class TStream;

// Splitter resize styles (ordinals of the class library).
enum TResizeStyle { rsNone, rsLine, rsUpdate, rsPattern };

// "Main": the main command images, the work area and the tray icon. Image-format errors of
// "images", "images.Disabled" and "TaskTray.Icon" are shown with ShowError and the next key
// follows; the users of imgsMain are always re-attached and thawed.
class TThemeProcessor_Main : public TThemeProcessor {
public:
    explicit TThemeProcessor_Main(const QString& ThemeFolder);
    void Apply(TThemeTargets& Target, TIniNode* Section);
};

// "BrowserTab": the tab-strip keys on tabsBrowser, then its four buttons and image strip.
class TThemeProcessor_BrowserTab : public TThemeProcessor {
public:
    explicit TThemeProcessor_BrowserTab(const QString& ThemeFolder);
    void Apply(TThemeTargets& Target, TIniNode* Section);
};

// "SideBar": the tab-strip keys on tabsSideBar and pagesSideBar, then the caption settings and
// the caption buttons.
class TThemeProcessor_SideBar : public TThemeProcessor {
public:
    explicit TThemeProcessor_SideBar(const QString& ThemeFolder);
    void Apply(TThemeTargets& Target, TIniNode* Section);
};

// "Splitter": Splitter1. Properties the splitter has no use for on this platform (ParentColor,
// ParentShowHint, ShowHint, ResizeStyle, Cursor) are kept as properties of the widget of the
// same name; ResizeStyle rsUpdate also makes the resize opaque, AutoSnap lets children collapse.
class TThemeProcessor_Splitter : public TThemeProcessor {
public:
    explicit TThemeProcessor_Splitter(const QString& ThemeFolder);
    void Apply(TaltSplitter* Target, TThemeTargets& Targets, TIniNode* Section);
};

// "StatusBar": stbarMain and its two image lists. ParentColor, ParentFont, ParentShowHint and
// ShowHint are kept as widget properties of the same name.
class TThemeProcessor_StatusBar : public TThemeProcessor {
public:
    explicit TThemeProcessor_StatusBar(const QString& ThemeFolder);
    void Apply(TThemeTargets& Target, TIniNode* Section);
};

// The fifteen panel sections: one panel of stbarMain.
class TThemeProcessor_StatusPanel : public TThemeProcessor {
public:
    explicit TThemeProcessor_StatusPanel(const QString& ThemeFolder,
                                         const QString& TableName = QStringLiteral("TThemeProcessor_StatusPanel"));
    void ApplyPanel(TRuvStatusPanel* Target, TIniNode* Section);

protected:
    QString FPanelTable;
};

// "PROGRESS": the panel keys, then the gauge (table "TGaugePlus"; "Bar,ColorA" with a comma).
class TThemeProcessor_StatusPanel_Progress : public TThemeProcessor_StatusPanel {
public:
    explicit TThemeProcessor_StatusPanel_Progress(const QString& ThemeFolder);
    void Apply(TRuvStatusPanel* Panel, TGaugePlus* Gauge, TIniNode* Section);
};

// "Bookmark": the bookmark image lists, then the tree keys on vtBookmark.
class TThemeProcessor_Bookmark : public TThemeProcessor_VirtualTreeview {
public:
    explicit TThemeProcessor_Bookmark(const QString& ThemeFolder, TThemeTargets& Targets);
    void Apply(TThemeTree* Target, TIniNode* Section) override;

private:
    TThemeTargets& FTargets;
};

// Component codes of the "Components" table.
enum TThemeComponent {
    tcMain = 1, tcBrowserTab = 2, tcSideBar = 3, tcSplitter = 4, tcStatusBar = 5, tcToolbar = 6,
    tcBookmark = 10, tcGroups = 11, tcBrowserTree = 12, tcHistory = 13, tcRecentry = 14,
    tcSearchResult = 15, tcPanelFirst = 20, tcProgress = 22, tcPanelLast = 34
};

class TWendlarixThemeManager {
public:
    explicit TWendlarixThemeManager(TThemeTargets& Targets);
    ~TWendlarixThemeManager();

    std::unique_ptr<TParamNames> Components;

    // EFOpenError when the file cannot be opened.
    void ApplyFile(const QString& FileName);
    void ApplyStream(TStream* Stream);
    // Skips a section whose "@Enabled" is there and not true, or whose "@LoadSection" is there
    // and not true (the editor writes it for groups that are not to be loaded).
    void ApplySection(TIniNode* Section);

private:
    template <class P>
    std::unique_ptr<P> Make();
    TThemeTargets& FTargets;
};

// Applies the theme folder's theme.ini when there is one.
void LoadCurrentTheme(TThemeTargets& Targets);
