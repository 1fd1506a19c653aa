#pragma once
// The state rules of the window's commands: by its state key, each command is enabled or
// ticked from a few facts of the window, its active page and the options. The facts are read
// once per update pass through a small context, so the rules are plain functions that tests
// run against facts they set themselves.

#include "settings/BrowserSecurities.h"

#include <QString>
#include <optional>

// What the rules look at. The defaults are those of a window without a page and of the parts of
// the frame a window may not have (the side bar, the headline view): their rules then give a
// fixed answer.
struct TCommandStateFacts {
    // --- tabs and the active page
    int TabCount = 0;
    bool HasActivePage = false;
    // The active page holds an HTML document.
    bool HTMLDocument = false;
    QString LocationURL;
    bool HasBody = false;
    // The body's zoom style text ("" for none, "1.50" as the zoom commands write it).
    QString BodyZoom;
    // The page state holds a document, and the type of its selection ("None", "Text", ...).
    bool HasDocumentState = false;
    QString SelectionType = QStringLiteral("None");
    // Text size 0 (smallest) to 4 (largest).
    int FontSize = 2;
    bool NavigateLock = false;
    bool PageHighlight = false;
    int AutoRefreshSeconds = 0;
    TBrowserSecurities PageSecurities = 0;
    // The saved form data hold a record for the page's address.
    bool FormDataForPage = false;

    // --- window
    bool SearchEngineChosen = false;
    bool RecentlyClosed = false;
    bool GlobalOffline = false;
    bool LinkBarLabelVisible = false;
    bool MainMenuVisible = true;
    // The menu bar is the only bar shown (it cannot be hidden then).
    bool MainMenuOnlyBar = false;
    bool ControlsPanelHidden = false;
    bool BrowserMaximized = false;
    bool SideTabVisible = false;
    bool MainAndSideBarVisible = false;
    bool SideBarHidden = true;
    bool SideTabAlignedRight = false;
    bool ToolbarsFixed = false;
    bool ThemeFileExists = false;
    bool ThemeArchiveExists = false;
    // The privacy level last set (0 no cookies to 5 all); -1 when none was set.
    int PrivacyLevel = -1;
    bool CookiesAllowed = true;
    bool SessionCookiesAllowed = true;
    // The first selected node of the open-pages view: absent, and else its kind (0 group, 1 page,
    // 2 the entry that makes a new group), whether it has children and is the default group.
    bool OpenPagesSelected = false;
    int OpenPagesKind = 0;
    bool OpenPagesHasChildren = false;
    bool OpenPagesDefaultGroup = false;
    // The first selected node of the saved-groups view is a group.
    bool SavedGroupSelected = false;
    // The dialogs of other parts that commands open are part of the program.
    bool GroupRegisterDialog = false;
    bool OptionsDialog = false;
    bool ShortCutEditorDialog = false;
    bool UserToolsDialog = false;

    // --- options
    bool KillPopup = false;
    bool PragmaNoCache = false;
    bool ActiveNewTab = false;
    bool SilentMode = false;
    bool StatusTextOnlyURL = false;
    bool IgnoreChangeTitle = false;
    bool AntiDialog = false;
    bool Silent = false;
    bool PageRankEnabled = false;
    bool SecurityInherit = false;
    TBrowserSecurities DefaultSecurities = 0;
    bool ProxyCurrent = false;
    bool ProxySameAsInternetOption = false;
    bool DisableAutoUpdateIfOffline = false;
    bool DisableAutoUpdateIfCurrent = false;
    bool TabActiveNew = false;
    bool AllowScript = false;
    bool IgnoreTitleEnabled = false;
    bool IgnoreURLEnabled = false;
    bool MaxBrowserCountEnabled = false;
};

// What a rule sets; an absent value leaves the command's property as it is.
struct TCommandStateChange {
    std::optional<bool> Enabled;
    std::optional<bool> Checked;
};

// The rule of StateKey. Param is the command's number from the command table (the zoom
// percentage of a fixed zoom). Never throws.
TCommandStateChange CommandStateRule(int StateKey, int Param, const TCommandStateFacts& Facts);

// A body zoom as a percentage: 100 for "", the decimal factor times 100 (truncated), absent when
// the text is no decimal number (a page's own "150%").
std::optional<int> BodyZoomPercent(const QString& Zoom);

// Where the update pass reads its facts.
class ICommandStateContext {
public:
    virtual ~ICommandStateContext() = default;
    virtual void ReadFacts(TCommandStateFacts& Facts) const = 0;
};
