/*
 * Gives the option indexes a flat second name, group prefix plus key, so that window code can
 * write TabWheelClickAction where the settings header has BrowserTab::WheelClickAction. The values
 * are taken from that header at compile time, so a renumbering there carries over with the next
 * build and no number is kept here. They are all plain ints: the compiler cannot tell a Browser
 * index from a Security one, or a Boolean from an Integer, so the caller has to pair each with the
 * right options group and getter.
 */
#pragma once
// The short names under which the main window reads its options, by group: each is the name of
// settings/OptionIndexes.h for the same key.

#include "settings/OptionIndexes.h"

namespace OptionIndex {
// Browser, Booleans
constexpr int BrowserUseLinkTarget = Browser::UseLinkTarget;
constexpr int BrowserActiveNewTab = Browser::ActiveNewTab;
constexpr int BrowserStatusTextOnlyURL = Browser::StatusTextOnlyURL;
constexpr int BrowserIgnoreTitleEnabled = Browser::IgnoreTitleEnabled;
constexpr int BrowserIgnoreURLEnabled = Browser::IgnoreURLEnabled;
constexpr int BrowserMaxBrowserCountEnabled = Browser::MaxBrowserCountEnabled;
constexpr int BrowserUseBrowserHelperObject = Browser::UseBrowserHelperObject;
constexpr int BrowserSilent = Browser::Silent;
// Browser, Integers
constexpr int BrowserMaxBrowserCount = Browser::MaxBrowserCount;
// Browser.Tab, Booleans
constexpr int TabDisplayAlways = BrowserTab::DisplayAlways;
// Browser.Tab, Integers
constexpr int TabRightClickAction = BrowserTab::RightClickAction;
constexpr int TabDoubleClickAction = BrowserTab::DoubleClickAction;
constexpr int TabWheelClickAction = BrowserTab::WheelClickAction;
constexpr int TabNewTabPosition = BrowserTab::NewTabPosition;
constexpr int TabNextActiveTabPosition = BrowserTab::NextActiveTabPosition;
// Browser.Security, Booleans
constexpr int SecurityInherit = BrowserSecurity::Inherit;
constexpr int SecurityPragmaNoCache = BrowserSecurity::PragmaNoCache;
constexpr int SecuritySilentMode = BrowserSecurity::SilentMode;
constexpr int SecurityKillPopup = BrowserSecurity::KillPopup;
constexpr int SecurityAntiDialog = BrowserSecurity::AntiDialog;
// General, Booleans and strings
constexpr int GeneralAllowScript = General::AllowScript;
constexpr int GeneralAllowScriptAtDocumentComplete = General::AllowScriptAtDocumentComplete;
constexpr int GeneralUseMailer = General::UseMailer;
constexpr int GeneralMailerPath = General::MailerPath;
constexpr int GeneralMailerParams = General::MailerParams;
// Startup, Booleans
constexpr int StartupRestoreLastBrowser = Startup::RestoreLastBrowser;
constexpr int StartupNoRestoreIfParamExists = Startup::NoRestoreIfParamExists;
constexpr int StartupNoRestoreIfCtrlKeyDown = Startup::NoRestoreIfCtrlKeyDown;
constexpr int StartupThemeLoadEnabled = Startup::ThemeLoadEnabled;
// The key already begins with the group's name, so the prefix is not doubled here, whereas
// ThemeLoadEnabled became StartupThemeLoadEnabled.
constexpr int StartupURLEnabled = Startup::StartupURLEnabled;
}  // namespace OptionIndex
