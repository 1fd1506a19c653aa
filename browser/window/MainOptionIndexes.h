#pragma once
// The indexes of the options the main window reads, by group.

namespace OptionIndex {
// Browser, Booleans
constexpr int BrowserUseLinkTarget = 2;
constexpr int BrowserActiveNewTab = 7;
constexpr int BrowserStatusTextOnlyURL = 8;
constexpr int BrowserIgnoreTitleEnabled = 12;
constexpr int BrowserIgnoreURLEnabled = 13;
constexpr int BrowserMaxBrowserCountEnabled = 14;
constexpr int BrowserUseBrowserHelperObject = 18;
constexpr int BrowserSilent = 19;
// Browser, Integers
constexpr int BrowserMaxBrowserCount = 3;
// Browser.Tab, Booleans
constexpr int TabDisplayAlways = 2;
// Browser.Tab, Integers
constexpr int TabRightClickAction = 1;
constexpr int TabDoubleClickAction = 2;
constexpr int TabWheelClickAction = 3;
constexpr int TabNewTabPosition = 4;
constexpr int TabNextActiveTabPosition = 5;
// Browser.Security, Booleans
constexpr int SecurityInherit = 1;
constexpr int SecurityPragmaNoCache = 4;
constexpr int SecuritySilentMode = 5;
constexpr int SecurityKillPopup = 6;
constexpr int SecurityAntiDialog = 7;
// General, Booleans and strings
constexpr int GeneralAllowScript = 0;
constexpr int GeneralAllowScriptAtDocumentComplete = 1;
constexpr int GeneralUseMailer = 4;
constexpr int GeneralMailerPath = 0;
constexpr int GeneralMailerParams = 1;
// Startup, Booleans
constexpr int StartupRestoreLastBrowser = 0;
constexpr int StartupNoRestoreIfParamExists = 1;
constexpr int StartupNoRestoreIfCtrlKeyDown = 2;
constexpr int StartupThemeLoadEnabled = 3;
constexpr int StartupURLEnabled = 4;
}  // namespace OptionIndex
