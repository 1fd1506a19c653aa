#pragma once
// The indexes that the option groups serve, named after the keys they read. Each list below is
// the index table of its group: settings/WendlarixOptions.cpp builds the group's tables from it,
// so a name and the key it reads are one entry and cannot part.
//
// An entry X(Index, Key): the index the group's accessor of that kind serves, and the key of the
// group's section it reads (an identifier, which names the constant too).

// AddressBar (section "AddressBar")
#define WLX_OPTIONS_ADDRESSBAR_BOOLEANS(X) \
    X(0, NewTabOpen) X(1, UseExtendedMenu) X(2, LaunchIcon) X(3, ExternalBrowserUseDDE)
#define WLX_OPTIONS_ADDRESSBAR_INTEGERS(X) X(0, MaxCount)
#define WLX_OPTIONS_ADDRESSBAR_STRINGS(X) X(0, ExternalBrowser)

// LinkBar (section "LinkBar")
#define WLX_OPTIONS_LINKBAR_BOOLEANS(X) X(0, NewTabOpen) X(1, ShowImage)

// SearchBar (section "SearchBar")
#define WLX_OPTIONS_SEARCHBAR_BOOLEANS(X) X(0, ForcePopup) X(1, PopupShowImage) X(2, ComboShowImage)
#define WLX_OPTIONS_SEARCHBAR_INTEGERS(X) X(0, MaxCount)

// Confirm (section "Confirms")
#define WLX_OPTIONS_CONFIRM_BOOLEANS(X) \
    X(0, ApplicationTerminate) X(2, ApplicationTerminateDownloading) X(3, CloseRightAll) X(4, CloseLeftAll) \
    X(5, CloseDeactiveAll) X(6, CloseRead) X(7, CloseAll) X(8, DeleteBookmark) X(9, DeleteGroup) \
    X(10, DeleteHistory) X(11, GroupRegister)

// SideBar (section "SideBar")
#define WLX_OPTIONS_SIDEBAR_BOOLEANS(X) X(0, SensorEnabled) X(1, AutoHide)

// Startup (section "Startup")
#define WLX_OPTIONS_STARTUP_BOOLEANS(X) \
    X(0, RestoreLastBrowser) X(1, NoRestoreIfParamExists) X(2, NoRestoreIfCtrlKeyDown) X(3, ThemeLoadEnabled) \
    X(4, StartupURLEnabled)

// Finally (section "Finally")
#define WLX_OPTIONS_FINALLY_BOOLEANS(X) \
    X(0, DeleteHistory) X(1, DeleteSearchText) X(2, DeleteRecentry) X(3, DeleteIETemporary) X(4, DeleteIEHistory) \
    X(5, DeleteIECookie) X(6, DeleteVisitCount) X(7, DeleteAddressBar)

// BrowserTab (section "Browser.Tab")
#define WLX_OPTIONS_BROWSERTAB_BOOLEANS(X) \
    X(0, AcceptWheel) X(1, BottomStyle) X(2, DisplayAlways) X(3, MultiLine) X(4, ActiveNew)
#define WLX_OPTIONS_BROWSERTAB_INTEGERS(X) \
    X(0, Width) X(1, RightClickAction) X(2, DoubleClickAction) X(3, WheelClickAction) X(4, NewTabPosition) \
    X(5, NextActiveTabPosition)

// BrowserMouse (section "Browser.Mouse")
#define WLX_OPTIONS_BROWSERMOUSE_BOOLEANS(X) X(0, GestureAllow) X(1, DoubleClickScroll)
#define WLX_OPTIONS_BROWSERMOUSE_INTEGERS(X) X(0, WheelAction) X(1, GestureThreshold) X(2, DoubleClickScrollThreshold)

// BrowserSecurity (section "Browser.Security")
#define WLX_OPTIONS_BROWSERSECURITY_BOOLEANS(X) \
    X(0, UpdateOnChange) X(1, Inherit) X(2, UseCookies) X(3, UseCookiesSection) X(4, PragmaNoCache) X(5, SilentMode) \
    X(6, KillPopup) X(7, AntiDialog)

// Browser (section "Browser")
#define WLX_OPTIONS_BROWSER_BOOLEANS(X) \
    X(1, PageRank) X(2, UseLinkTarget) X(4, UseFlatScrollBar) X(5, DisplayProxyToCaption) X(6, NewTabOpen) \
    X(7, ActiveNewTab) X(8, StatusTextOnlyURL) X(9, IgnoreChangeTitle) X(10, DisableAutoUpdateIfOffline) \
    X(11, DisableAutoUpdateIfCurrent) X(12, IgnoreTitleEnabled) X(13, IgnoreURLEnabled) \
    X(14, MaxBrowserCountEnabled) X(15, DownloadFormCloseOnComplete) X(16, UseDownloadManager) \
    X(17, ProxySameAsInternetOption) X(18, UseBrowserHelperObject) X(19, Silent) X(20, EnableDDE) \
    X(21, ExternalBrowserUseDDE)
#define WLX_OPTIONS_BROWSER_INTEGERS(X) \
    X(0, MaxDropdownHistory) X(2, MaxDropdownRecentry) X(3, MaxBrowserCount) X(4, MaxDropdownTravelLog)
#define WLX_OPTIONS_BROWSER_STRINGS(X) X(0, HomePage) X(1, UserAgent) X(2, ExternalBrowser) X(3, LastSearchEngine)

// Bookmark (section "Bookmark")
#define WLX_OPTIONS_BOOKMARK_BOOLEANS(X) \
    X(0, SingleClick) X(1, CloseAllIfOpenGroup) X(3, CloseAllIfOpenFolder) X(4, NewTabOpen) X(5, DownloadFavIcon) \
    X(6, ReduceFavIcon) X(7, SingleClickMode) X(8, CaseSensitive)
#define WLX_OPTIONS_BOOKMARK_STRINGS(X) X(0, FileName)

// General (section "General")
#define WLX_OPTIONS_GENERAL_BOOLEANS(X) \
    X(0, AllowScript) X(1, AllowScriptAtDocumentComplete) X(2, MinimizeToTray) X(3, AskDefaultBrowser) \
    X(4, UseMailer) X(5, ActivateIfGetParams) X(6, ShowTaskTrayIcon) X(7, UseAddressBarMenu)
#define WLX_OPTIONS_GENERAL_INTEGERS(X) X(0, MaxRecentryCount) X(1, ScriptTimeLimit)
#define WLX_OPTIONS_GENERAL_STRINGS(X) X(0, MailerPath) X(1, MailerParams)

#define WLX_OPTION_INDEX_CONSTANT(Index, Key) constexpr int Key = Index;
// A table entry of the group's accessor: {Index, u"Key"}.
#define WLX_OPTION_INDEX_ENTRY(Index, Key) {Index, u"" #Key},

namespace OptionIndex {
namespace AddressBar {
WLX_OPTIONS_ADDRESSBAR_BOOLEANS(WLX_OPTION_INDEX_CONSTANT)
WLX_OPTIONS_ADDRESSBAR_INTEGERS(WLX_OPTION_INDEX_CONSTANT)
WLX_OPTIONS_ADDRESSBAR_STRINGS(WLX_OPTION_INDEX_CONSTANT)
}  // namespace AddressBar

namespace LinkBar {
WLX_OPTIONS_LINKBAR_BOOLEANS(WLX_OPTION_INDEX_CONSTANT)
}  // namespace LinkBar

namespace SearchBar {
WLX_OPTIONS_SEARCHBAR_BOOLEANS(WLX_OPTION_INDEX_CONSTANT)
WLX_OPTIONS_SEARCHBAR_INTEGERS(WLX_OPTION_INDEX_CONSTANT)
}  // namespace SearchBar

namespace Confirm {
WLX_OPTIONS_CONFIRM_BOOLEANS(WLX_OPTION_INDEX_CONSTANT)
}  // namespace Confirm

namespace SideBar {
WLX_OPTIONS_SIDEBAR_BOOLEANS(WLX_OPTION_INDEX_CONSTANT)
}  // namespace SideBar

namespace Startup {
WLX_OPTIONS_STARTUP_BOOLEANS(WLX_OPTION_INDEX_CONSTANT)
}  // namespace Startup

namespace Finally {
WLX_OPTIONS_FINALLY_BOOLEANS(WLX_OPTION_INDEX_CONSTANT)
}  // namespace Finally

namespace BrowserTab {
WLX_OPTIONS_BROWSERTAB_BOOLEANS(WLX_OPTION_INDEX_CONSTANT)
WLX_OPTIONS_BROWSERTAB_INTEGERS(WLX_OPTION_INDEX_CONSTANT)
}  // namespace BrowserTab

namespace BrowserMouse {
WLX_OPTIONS_BROWSERMOUSE_BOOLEANS(WLX_OPTION_INDEX_CONSTANT)
WLX_OPTIONS_BROWSERMOUSE_INTEGERS(WLX_OPTION_INDEX_CONSTANT)
}  // namespace BrowserMouse

namespace BrowserSecurity {
WLX_OPTIONS_BROWSERSECURITY_BOOLEANS(WLX_OPTION_INDEX_CONSTANT)
}  // namespace BrowserSecurity

namespace Browser {
WLX_OPTIONS_BROWSER_BOOLEANS(WLX_OPTION_INDEX_CONSTANT)
WLX_OPTIONS_BROWSER_INTEGERS(WLX_OPTION_INDEX_CONSTANT)
WLX_OPTIONS_BROWSER_STRINGS(WLX_OPTION_INDEX_CONSTANT)
}  // namespace Browser

namespace Bookmark {
WLX_OPTIONS_BOOKMARK_BOOLEANS(WLX_OPTION_INDEX_CONSTANT)
WLX_OPTIONS_BOOKMARK_STRINGS(WLX_OPTION_INDEX_CONSTANT)
}  // namespace Bookmark

namespace General {
WLX_OPTIONS_GENERAL_BOOLEANS(WLX_OPTION_INDEX_CONSTANT)
WLX_OPTIONS_GENERAL_INTEGERS(WLX_OPTION_INDEX_CONSTANT)
WLX_OPTIONS_GENERAL_STRINGS(WLX_OPTION_INDEX_CONSTANT)
}  // namespace General

// The option set itself: whether the PageRank query is on (key "PageRankEnabled" of "Main").
constexpr int PageRankEnabled = 100;
}  // namespace OptionIndex
