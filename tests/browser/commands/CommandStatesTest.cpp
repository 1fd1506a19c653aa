// The state rules over facts set by each case: no page, a loading page, a complete page, a
// blank page, a locked page, an empty layer, the frame's fixed defaults, the options.

#include "browser/commands/CommandStates.h"
#include "browser/commands/CommandTable.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>

namespace {

using TFacts = std::function<void(TCommandStateFacts&)>;

// Stands for a state the rule leaves alone, which is not the same as false. An empty optional
// equals only another empty one, so a row expecting Unset fails if the rule answers false, and a
// row expecting false fails if the rule gives no answer.
const std::optional<bool> Unset;

// Changes nothing, so its cases run on freshly constructed facts. Rows using it therefore also pin
// the defaults: the main menu row expects a tick and the side bar row expects opening to be
// enabled with nothing set, and a changed default breaks them.
void NoPage(TCommandStateFacts&) {}
// Sets a tab and an address but leaves the document flags at their defaults. That gap is what the
// loading rows rely on: stop and refresh are enabled while find is still greyed.
void Loading(TCommandStateFacts& F)
{
    F.TabCount = 1;
    F.HasActivePage = true;
    // Any address other than about:blank will do. With the blank one, saving and climbing a
    // directory would be greyed in the complete-page rows too.
    F.LocationURL = u"http://127.0.0.1/a"_qs;
}
// The base for most page cases. A case calls this first and then changes the one fact it is about;
// the other order would lose changes to the tab count, the address or the three document flags,
// since they are all assigned here.
void Complete(TCommandStateFacts& F)
{
    Loading(F);
    // The three flags are separate facts, and a case can clear one alone. Without a body the 100
    // percent zoom command stays enabled but its tick is left alone; without document state,
    // viewing the selection's source is greyed even when text is selected.
    F.HTMLDocument = F.HasBody = F.HasDocumentState = true;
}
void TwoTabs(TCommandStateFacts& F)
{
    Complete(F);
    // Must follow Complete, which sets the count to 1. The second tab is the only difference from
    // the one-tab cases, so the enabled state of moving to the next tab and closing those to the
    // right depends on this number.
    F.TabCount = 2;
}

// One row is one command in one situation, with both of its results. A situation that matters to
// several commands is repeated, once for each.
struct TCase {
    // Used only in the failure message. It need not be unique, and many rows share one.
    const char* Situation;
    // Holds either a named function such as Complete or a lambda without captures, and is run on
    // new facts for its row.
    TFacts Facts;
    // Must be the exact name in the command table, letter case included, because the row finds its
    // state key and parameter through it.
    const char16_t* Command;
    // Three-valued: true or false is a state the rule must give, Unset means it must give none.
    // Back and forward with no page are Unset, while refresh with no page is false.
    std::optional<bool> Enabled;
    // Independent of Enabled. The main menu as the only bar is greyed and still ticked, and the
    // quick options expect a tick with no enabled state at all.
    std::optional<bool> Checked;
};

}  // namespace

// Runs each row through the same path: name to table entry, entry to state key and parameter, then
// the rule on that row's facts. A new rule can be covered by adding rows alone.
TEST(CommandStates, RulesGiveTheStateOfEachSituation)
{
    // Several rows work in pairs, so that a rule answering the same for every command fails. Body
    // zoom 1.5 means 150 percent: the 150 command must be ticked and the 100 command unticked,
    // while the text 150% is no number and leaves the tick Unset. Likewise 30 seconds ticks its
    // own command and unticks the none command, but 45 matches no listed interval and gives Unset.
    // Default securities of 0x40 tick video and untick script. Font size 4 greys only the step up,
    // and 0 only the step down.
    const TCase Cases[] = {
        // No tab: the page commands are off, a new page can be made, back is left to the page.
        {"no page", NoPage, u"actionBrowserTabClose", false, Unset},
        {"no page", NoPage, u"actionBrowserSearchWebArchive", false, Unset},
        {"no page", NoPage, u"actionBrowserTabNext", false, Unset},
        {"no page", NoPage, u"actionBrowserClimbDir", false, Unset},
        {"no page", NoPage, u"actionBrowserRefresh", false, Unset},
        {"no page", NoPage, u"actionBrowserFind", false, Unset},
        {"no page", NoPage, u"actionBrowserZoom100Percent", false, Unset},
        {"no page", NoPage, u"actionBrowserSaveToFile", false, Unset},
        {"no page", NoPage, u"actionBrowserCreateNew", true, Unset},
        {"no page", NoPage, u"actionBrowserNavigateLock", false, Unset},
        {"no page", NoPage, u"actionSecurityCurrentScript", false, Unset},
        {"no page", NoPage, u"actionBrowserBack", Unset, Unset},
        {"no page", NoPage, u"actionBrowserForward", Unset, Unset},
        {"no page", NoPage, u"actionExit", true, Unset},
        {"options dialog", [](TCommandStateFacts& F) { F.OptionsDialog = true; }, u"actionSetupOption", true, Unset},
        {"no options dialog", NoPage, u"actionSetupOption", false, Unset},
        {"no shortcut editor", NoPage, u"actionSetupAction", false, Unset},
        {"no tool settings", NoPage, u"actionSetupUserDefineToolz", false, Unset},
        {"no page", NoPage, u"actionVisualChangePanelSizeLeft", true, Unset},
        // A page still loading has no document yet.
        {"loading", Loading, u"actionBrowserStop", true, Unset},
        {"loading", Loading, u"actionBrowserRefresh", true, Unset},
        {"loading", Loading, u"actionBrowserFind", false, Unset},
        {"loading", Loading, u"actionBrowserFontSizeNormal", false, false},
        {"loading", Loading, u"actionBrowserUpdateAuto15Second", false, Unset},
        // One complete page: close works, moving between tabs does not.
        {"one tab", Complete, u"actionBrowserTabClose", true, Unset},
        {"one tab", Complete, u"actionBrowserTabCloseRead", true, Unset},
        {"one tab", Complete, u"actionBrowserTabCloseDeactiveAll", false, Unset},
        {"one tab", Complete, u"actionBrowserTabCloseLeft", false, Unset},
        {"one tab", Complete, u"actionBrowserTabPrev", false, Unset},
        {"one tab", Complete, u"actionBrowserClimbDir", true, Unset},
        {"one tab", Complete, u"actionBrowserSaveToFile", true, Unset},
        {"one tab", Complete, u"actionBrowserPrint", true, Unset},
        {"one tab", Complete, u"actionBrowserNavigateLock", true, false},
        {"two tabs", TwoTabs, u"actionBrowserTabNext", true, Unset},
        {"two tabs", TwoTabs, u"actionBrowserTabCloseRight", true, Unset},
        // An empty layer shows no tab although pages exist elsewhere.
        {"empty layer", [](TCommandStateFacts& F) { Complete(F); F.TabCount = 0; }, u"actionBrowserTabCloseAll", false, Unset},
        // The blank page, in any letter case.
        {"blank", [](TCommandStateFacts& F) { Complete(F); F.LocationURL = u"About:Blank"_qs; }, u"actionBrowserSaveToFile", false, Unset},
        {"blank", [](TCommandStateFacts& F) { Complete(F); F.LocationURL = u"about:blank"_qs; }, u"actionBrowserClimbDir", false, Unset},
        {"blank", [](TCommandStateFacts& F) { Complete(F); F.LocationURL = u"ABOUT:BLANK"_qs; }, u"actionBrowserImportLink", false, Unset},
        {"blank", [](TCommandStateFacts& F) { Complete(F); F.LocationURL = u"about:blank"_qs; }, u"actionGetFormData", false, Unset},
        {"blank", [](TCommandStateFacts& F) { Complete(F); F.LocationURL = u"about:blank"_qs; }, u"actionBrowserFind", true, Unset},
        {"blank", [](TCommandStateFacts& F) { Complete(F); F.LocationURL = u"about:blank"_qs; }, u"actionBrowserZoomIn", true, Unset},
        // Locked page and page state.
        {"locked", [](TCommandStateFacts& F) { Complete(F); F.NavigateLock = true; }, u"actionBrowserNavigateLock", true, true},
        {"highlight", [](TCommandStateFacts& F) { Complete(F); F.PageHighlight = true; }, u"actionBrowserPageHighlight", true, true},
        {"form data", [](TCommandStateFacts& F) { Complete(F); F.FormDataForPage = true; }, u"actionSetFormData", true, Unset},
        {"no form data", Complete, u"actionSetFormData", false, Unset},
        // Zoom ticks from the body's zoom text; a text that is no number leaves the ticks.
        {"zoom 1.5", [](TCommandStateFacts& F) { Complete(F); F.BodyZoom = u"1.5"_qs; }, u"actionBrowserZoom150Percent", true, true},
        {"zoom 1.5", [](TCommandStateFacts& F) { Complete(F); F.BodyZoom = u"1.5"_qs; }, u"actionBrowserZoom100Percent", true, false},
        {"zoom empty", Complete, u"actionBrowserZoom100Percent", true, true},
        {"zoom 0.80", [](TCommandStateFacts& F) { Complete(F); F.BodyZoom = u"0.80"_qs; }, u"actionBrowserZoom80Percent", true, true},
        {"zoom 150%", [](TCommandStateFacts& F) { Complete(F); F.BodyZoom = u"150%"_qs; }, u"actionBrowserZoom150Percent", true, Unset},
        {"zoom no body", [](TCommandStateFacts& F) { Complete(F); F.HasBody = false; }, u"actionBrowserZoom100Percent", true, Unset},
        // Text size.
        {"largest", [](TCommandStateFacts& F) { Complete(F); F.FontSize = 4; }, u"actionBrowserFontSizeToBig", false, Unset},
        {"largest", [](TCommandStateFacts& F) { Complete(F); F.FontSize = 4; }, u"actionBrowserFontSizeToSmall", true, Unset},
        {"largest", [](TCommandStateFacts& F) { Complete(F); F.FontSize = 4; }, u"actionBrowserFontSizeMaximize", true, true},
        {"smallest", [](TCommandStateFacts& F) { Complete(F); F.FontSize = 0; }, u"actionBrowserFontSizeToSmall", false, Unset},
        {"smallest", [](TCommandStateFacts& F) { Complete(F); F.FontSize = 0; }, u"actionBrowserFontSizeMinimize", true, true},
        {"smallest", [](TCommandStateFacts& F) { Complete(F); F.FontSize = 0; }, u"actionBrowserFontSizeNormal", true, false},
        // Automatic refresh: a listed interval ticks its command, another leaves the ticks.
        {"refresh 30", [](TCommandStateFacts& F) { Complete(F); F.AutoRefreshSeconds = 30; }, u"actionBrowserUpdateAuto30Second", true, true},
        {"refresh 30", [](TCommandStateFacts& F) { Complete(F); F.AutoRefreshSeconds = 30; }, u"actionBrowserUpdateAutoNone", true, false},
        {"refresh off", Complete, u"actionBrowserUpdateAutoNone", true, true},
        {"refresh 45", [](TCommandStateFacts& F) { Complete(F); F.AutoRefreshSeconds = 45; }, u"actionBrowserUpdateAutoNone", true, Unset},
        {"refresh 45", [](TCommandStateFacts& F) { Complete(F); F.AutoRefreshSeconds = 45; }, u"actionBrowserUpdateAuto5Minute", true, Unset},
        // Selection.
        {"no selection", Complete, u"actionBrowserCopyLinkSelection", false, Unset},
        {"selection none", [](TCommandStateFacts& F) { Complete(F); F.SelectionType = u"none"_qs; }, u"actionBrowserSearchSelection", false, Unset},
        {"selection", [](TCommandStateFacts& F) { Complete(F); F.SelectionType = u"Text"_qs; }, u"actionBrowserCreateNewSelection", true, Unset},
        {"selection, no document state", [](TCommandStateFacts& F) { Complete(F); F.SelectionType = u"Text"_qs; F.HasDocumentState = false; }, u"actionBrowserViewSourceSelection", false, Unset},
        // The frame's defaults: the side bar is hidden, so it can be opened and not closed.
        {"side bar hidden", NoPage, u"actionOpenSideBar", true, Unset},
        {"side bar hidden", NoPage, u"actionCloseSideBar", false, Unset},
        {"side bar shown", [](TCommandStateFacts& F) { F.SideBarHidden = false; F.MainAndSideBarVisible = true; }, u"actionCloseSideBar", true, Unset},
        {"main menu", NoPage, u"actionVisibilityToggleMainMenu", true, true},
        {"main menu hidden", [](TCommandStateFacts& F) { F.MainMenuVisible = false; }, u"actionVisibilityToggleMainMenu", true, false},
        // The only bar left stays: its command is greyed.
        {"main menu only bar", [](TCommandStateFacts& F) { F.MainMenuOnlyBar = true; }, u"actionVisibilityToggleMainMenu", false, true},
        {"no theme", NoPage, u"actionThemeReload", false, Unset},
        {"theme", [](TCommandStateFacts& F) { F.ThemeFileExists = true; }, u"actionThemeSaveAs", true, Unset},
        {"archive", [](TCommandStateFacts& F) { F.ThemeArchiveExists = true; }, u"actionThemeLoad", true, Unset},
        {"no engine", NoPage, u"actionBrowserWebSearch", false, Unset},
        {"nothing closed", NoPage, u"actionBrowserOpenRecentry", false, Unset},
        {"closed page", [](TCommandStateFacts& F) { F.RecentlyClosed = true; }, u"actionBrowserOpenRecentry", true, Unset},
        // Options and page switches.
        {"kill popup", [](TCommandStateFacts& F) { F.KillPopup = true; }, u"actionBrowserKillPopup", Unset, true},
        {"offline", [](TCommandStateFacts& F) { F.GlobalOffline = true; }, u"actionBrowserOfflineToggle", Unset, true},
        {"allow script", [](TCommandStateFacts& F) { F.AllowScript = true; }, u"actionQuickOptionAllowScript", Unset, true},
        {"tab active new", [](TCommandStateFacts& F) { F.TabActiveNew = true; }, u"actionQuickOptionActiveNew", Unset, true},
        {"default video", [](TCommandStateFacts& F) { F.DefaultSecurities = 0x40; }, u"actionSecurityDefaultVideo", Unset, true},
        {"default video", [](TCommandStateFacts& F) { F.DefaultSecurities = 0x40; }, u"actionSecurityDefaultScript", Unset, false},
        {"page script", [](TCommandStateFacts& F) { Complete(F); F.PageSecurities = 0x01; }, u"actionSecurityCurrentScript", true, true},
        {"page script", [](TCommandStateFacts& F) { Complete(F); F.PageSecurities = 0x01; }, u"actionSecurityCurrentVideo", true, false},
        {"direct", NoPage, u"actionBrowserProxyDirect", Unset, true},
        {"proxy chosen", [](TCommandStateFacts& F) { F.ProxyCurrent = true; }, u"actionBrowserProxyDirect", Unset, false},
        {"as system", [](TCommandStateFacts& F) { F.ProxySameAsInternetOption = true; }, u"actionBrowserProxyDirect", Unset, false},
        {"privacy medium", [](TCommandStateFacts& F) { F.PrivacyLevel = 3; }, u"actionBrowserCookiesIE6Medium", Unset, true},
        {"privacy medium", [](TCommandStateFacts& F) { F.PrivacyLevel = 3; }, u"actionBrowserCookiesIE6High", Unset, false},
        // The open-pages view.
        {"nothing selected", NoPage, u"actionGroupBrowserAbort", false, Unset},
        {"new-group entry", [](TCommandStateFacts& F) { F.OpenPagesSelected = true; F.OpenPagesKind = 2; }, u"actionGroupRegister", false, Unset},
        {"page", [](TCommandStateFacts& F) { F.OpenPagesSelected = true; F.OpenPagesKind = 1; }, u"actionGroupBrowserCopyTitle", true, Unset},
        {"page", [](TCommandStateFacts& F) { F.OpenPagesSelected = true; F.OpenPagesKind = 1; }, u"actionGroupBrowserCloseChildren", false, Unset},
        {"page", [](TCommandStateFacts& F) { F.OpenPagesSelected = true; F.OpenPagesKind = 1; }, u"actionGroupRename", false, Unset},
        {"page with children", [](TCommandStateFacts& F) { F.OpenPagesSelected = true; F.OpenPagesKind = 1; F.OpenPagesHasChildren = true; }, u"actionGroupBrowserCloseWithChildren", true, Unset},
        {"group", [](TCommandStateFacts& F) { F.OpenPagesSelected = true; F.OpenPagesKind = 0; F.OpenPagesHasChildren = true; }, u"actionGroupBrowserCloseChildren", true, Unset},
        {"group", [](TCommandStateFacts& F) { F.OpenPagesSelected = true; F.OpenPagesKind = 0; }, u"actionGroupBrowserCopyTitle", false, Unset},
        {"group", [](TCommandStateFacts& F) { F.OpenPagesSelected = true; F.OpenPagesKind = 0; F.OpenPagesHasChildren = true; F.GroupRegisterDialog = true; }, u"actionGroupRegister", true, Unset},
        {"group, no registration dialog", [](TCommandStateFacts& F) { F.OpenPagesSelected = true; F.OpenPagesKind = 0; F.OpenPagesHasChildren = true; }, u"actionGroupRegister", false, Unset},
        {"default group", [](TCommandStateFacts& F) { F.OpenPagesSelected = true; F.OpenPagesKind = 0; F.OpenPagesDefaultGroup = true; }, u"actionGroupClose", false, Unset},
        {"default group", [](TCommandStateFacts& F) { F.OpenPagesSelected = true; F.OpenPagesKind = 0; F.OpenPagesDefaultGroup = true; }, u"actionGroupRename", false, Unset},
        {"other group", [](TCommandStateFacts& F) { F.OpenPagesSelected = true; F.OpenPagesKind = 0; }, u"actionGroupRename", true, Unset},
        {"saved group", [](TCommandStateFacts& F) { F.SavedGroupSelected = true; }, u"actionGroupClone", true, Unset},
    };
    for (const TCase& C : Cases) {
        const TCommandDef* D = FindCommandDef(C.Command);
        // A fatal check, since the entry is dereferenced below. It ends the whole test, so rows
        // after an unknown name are not run.
        ASSERT_NE(D, nullptr) << QString::fromUtf16(C.Command).toStdString();
        // Built anew inside the loop, so facts set by one row cannot leak into the next.
        TCommandStateFacts F;
        C.Facts(F);
        // The parameter tells apart commands of one family: it is 100 for the 100 percent zoom and
        // 30 for the 30 second refresh, and the rule needs it to decide which of them is ticked.
        const TCommandStateChange R = CommandStateRule(D->StateKey(), D->Param, F);
        // Joins situation and command because neither alone identifies a row.
        const std::string Where = std::string(C.Situation) + ": " + QString::fromUtf16(C.Command).toStdString();
        // Not fatal, so one run reports both results of a row and carries on with the rest.
        EXPECT_EQ(R.Enabled, C.Enabled) << Where;
        EXPECT_EQ(R.Checked, C.Checked) << Where;
    }
}

// Every command's rule runs on facts of every kind without raising, the odd ones included.
TEST(CommandStates, EveryRuleRunsOnOddFacts)
{
    TCommandStateFacts Odd;
    // A page, a document and a body are present so that the odd values below are not hidden behind
    // the answers for a missing page.
    Odd.HasActivePage = Odd.HTMLDocument = Odd.HasBody = true;
    Odd.BodyZoom = u"calc(1px)"_qs;
    // A negative interval matches no listed refresh command.
    Odd.AutoRefreshSeconds = -5;
    // Far above 4, the size at which the largest text command is ticked.
    Odd.FontSize = 99;
    Odd.PrivacyLevel = 77;
    Odd.OpenPagesSelected = true;
    // The cases above use 0 for a group, 1 for a page and 2 for the new-group entry; 9 is none of
    // them.
    Odd.OpenPagesKind = 9;
    // Goes over the whole table, so a newly added command is covered without a new row. The
    // returned states are discarded: only an exception fails here, and the message names the
    // command that raised it.
    for (const TCommandDef& D : CommandTable())
        EXPECT_NO_THROW(CommandStateRule(D.StateKey(), D.Param, Odd)) << D.NameText().toStdString();
}

// The text is a factor, so the percentage is 100 times its value, and empty text counts as
// unzoomed. Text that is not entirely a finite number must give no value rather than 0 or 100.
TEST(CommandStates, BodyZoomPercent)
{
    // 0.29 guards the rounding: in floating point, 0.29 times 100 comes out just below 29, and
    // cutting off the fraction would give 28. Spaces around the number are accepted, a decimal
    // comma or a percent sign is not. The words nan and inf are listed because common number
    // parsers accept them although they have no integer value, and 1e400 because it is beyond the
    // range of a double.
    const std::pair<const char16_t*, std::optional<int>> Cases[] = {
        {u"", 100},  {u"1.5", 150}, {u"1.50", 150}, {u" 2 ", 200}, {u"0.8", 80},       {u"0.29", 29},
        {u"1.1", 110}, {u"150%", std::nullopt}, {u"abc", std::nullopt}, {u"1,5", std::nullopt},
        {u"nan", std::nullopt}, {u"inf", std::nullopt}, {u"1e400", std::nullopt},
    };
    for (const auto& [Text, Percent] : Cases)
        EXPECT_EQ(BodyZoomPercent(QString::fromUtf16(Text)), Percent) << QString::fromUtf16(Text).toStdString();
}
