/*
 * Works out from one set of facts whether a command is enabled and whether it is ticked.
 * CommandStateRule looks for the row of Rules whose key range holds the state key and calls that
 * row's function with the key, the command's number and the facts. Simple rules are written in the
 * table itself, the longer ones as named functions above it. The rules read nothing but their
 * arguments and constants, so they can run in any order. A value left absent differs from false:
 * it keeps what the command already has.
 */
#include "browser/commands/CommandStates.h"

#include <cmath>

namespace {

using TRule = TCommandStateChange (*)(int Key, int Param, const TCommandStateFacts& F);

// Leaves the tick absent, so a command with this rule keeps whatever tick it has.
TCommandStateChange Enable(bool On) { return {On, std::nullopt}; }
// Leaves the enabled state absent: a command with this rule is neither enabled nor disabled by the
// pass.
TCommandStateChange Check(bool On) { return {std::nullopt, On}; }
// Enabled as On; ticked as Tick only while enabled.
TCommandStateChange EnableThenCheck(bool On, bool Tick)
{
    // When disabled, the tick is left absent rather than cleared, so the command keeps the tick it
    // had before.
    return On ? TCommandStateChange{true, Tick} : TCommandStateChange{false, std::nullopt};
}

bool NotBlank(const TCommandStateFacts& F)
{
    // Just the exact address counts as blank, in upper or lower case. An empty address passes as
    // not blank, so callers test HTMLDocument as well.
    return F.LocationURL.compare(QLatin1String("about:blank"), Qt::CaseInsensitive) != 0;
}

bool HasSelection(const TCommandStateFacts& F)
{
    // All three facts are needed: the type is looked at only when the page state holds a document,
    // and any type other than "None" counts as a selection.
    return F.HTMLDocument && F.HasDocumentState && F.SelectionType.compare(QLatin1String("None"), Qt::CaseInsensitive) != 0;
}

// Shared by the fixed zoom commands, which have the same key and differ in Percent. With a body
// zoom of "1.50" the command with 150 is ticked and the one with 100 is unticked; with "" the one
// with 100 is ticked.
TCommandStateChange ZoomRule(int, int Percent, const TCommandStateFacts& F)
{
    TCommandStateChange C = Enable(F.HTMLDocument);
    // Without a body, or with a zoom text that is no number, such as "150%", Checked stays absent
    // and the earlier ticks remain.
    if (F.HTMLDocument && F.HasBody)
        if (const std::optional<int> Body = BodyZoomPercent(F.BodyZoom))
            C.Checked = *Body == Percent;
    return C;
}

TCommandStateChange FixedFontSizeRule(int Key, int, const TCommandStateFacts& F)
{
    // The last digit of the key is the text size: 330 stands for 0 and 334 for 4, so key 333 is
    // ticked when FontSize is 3. Without a document the tick is cleared, not left as it was.
    return {F.HTMLDocument, F.HTMLDocument && F.FontSize == Key % 10};
}

TCommandStateChange AutoRefreshRule(int Key, int, const TCommandStateFacts& F)
{
    // The position in this list is the offset of the key from 6000, so the order must follow the
    // keys. With 60 seconds the match is at index 3, which ticks key 6003 and unticks the other
    // five.
    static constexpr int Intervals[] = {0, 15, 30, 60, 120, 300};
    TCommandStateChange C = Enable(F.HTMLDocument);
    if (!F.HTMLDocument)
        return C;
    // An interval that is not in the list matches nothing, so Checked stays absent and the ticks
    // do not change.
    for (int I = 0; I < int(std::size(Intervals)); ++I)
        if (F.AutoRefreshSeconds == Intervals[I])
            C.Checked = Key == 6000 + I;
    return C;
}

// Narrows down step by step: first the selection, then the kind of node, then what the single key
// needs. For a group without children that is not the default one, 5022 is enabled, while 5003
// fails on the kind and 5002 on the missing children.
TCommandStateChange OpenPagesRule(int Key, int, const TCommandStateFacts& F)
{
    if (!F.OpenPagesSelected || F.OpenPagesKind == 2)
        return Enable(false);
    // Keys 5002 and 5021 skip the test of the kind, so they work on a page as well as on a group.
    // Of the rest, those below 5020 need a page and those above it a group; 5020 itself meets
    // neither comparison and takes both.
    if (Key != 5002 && Key != 5021) {
        if (Key < 5020 && F.OpenPagesKind != 1)
            return Enable(false);
        if (Key > 5020 && F.OpenPagesKind != 0)
            return Enable(false);
    }
    if (Key == 5020 && !F.GroupRegisterDialog)
        return Enable(false);
    // Key 5020 gets here only when its dialog exists, so it needs both the dialog and a node with
    // children.
    if (Key == 5002 || Key == 5003 || Key == 5020)
        return Enable(F.OpenPagesHasChildren);
    if (Key == 5021 || Key == 5022)
        return Enable(!F.OpenPagesDefaultGroup);
    return Enable(true);
}

// One rule per key (or per range of keys, the first and last key of it).
struct TRuleRow {
    // Both ends belong to the range; a row for a single key repeats it.
    int First;
    int Last;
    TRule Rule;
};

// Wraps an expression in a lambda without captures, which converts to the plain function pointer
// TRule. The expression may use Key, Param and F. A braced value with a comma in it needs a second
// pair of parentheses, since the preprocessor would otherwise split it into two macro arguments.
#define RULE(Expr) [](int Key, int Param, const TCommandStateFacts& F) -> TCommandStateChange { \
    (void)Key; (void)Param; return Expr; }

// The ranges do not overlap, so the order of the rows does not change a result; a new row must
// keep clear of the others, as the first match wins. The empty rules of 301 and 306 are needed:
// without a row these keys would fall through to the default and be enabled on each pass. In the
// rows for 3000 to 3006 and 3100 to 3106 the offset of the key is a bit number: 3002 tests bit 2
// of PageSecurities.
const TRuleRow Rules[] = {
    // Back and forward follow the page's history, set where it changes.
    {301, 301, RULE(TCommandStateChange{})},
    {306, 306, RULE(TCommandStateChange{})},
    {302, 302, RULE(Enable(F.TabCount >= 1))},
    {303, 303, RULE(Enable(F.TabCount > 1))},
    {304, 304, RULE(Enable(true))},
    {305, 305, RULE(Enable(F.HTMLDocument && NotBlank(F)))},
    {307, 307, RULE(Enable(F.HTMLDocument && F.FormDataForPage))},
    {313, 313, RULE(Enable(F.HasActivePage))},
    {314, 314, ZoomRule},
    {315, 315, RULE(Enable(F.HTMLDocument))},
    {316, 316, RULE(Enable(F.HTMLDocument && NotBlank(F)))},
    {320, 320, RULE(Enable(F.HTMLDocument && F.FontSize < 4))},
    {321, 321, RULE(Enable(F.HTMLDocument && F.FontSize > 0))},
    {325, 325, RULE(Check(F.KillPopup))},
    {326, 326, RULE(Check(F.PragmaNoCache))},
    {330, 334, FixedFontSizeRule},
    {340, 340, RULE(Check(F.ActiveNewTab))},
    {341, 341, RULE((TCommandStateChange{F.HTMLDocument, F.HTMLDocument && F.PageHighlight}))},
    {342, 342, RULE(Enable(F.SearchEngineChosen))},
    {343, 343, RULE(Enable(F.RecentlyClosed))},
    {344, 344, RULE(Check(F.SilentMode))},
    {345, 345, RULE(Check(F.GlobalOffline))},
    {346, 346, RULE(Enable(HasSelection(F)))},
    {347, 347, RULE(Check(F.StatusTextOnlyURL))},
    {348, 348, RULE(Check(F.IgnoreChangeTitle))},
    {349, 349, RULE(Check(F.AntiDialog))},
    {350, 350, RULE(Check(F.Silent))},
    {351, 351, RULE(EnableThenCheck(F.HasActivePage, F.NavigateLock))},
    {352, 352, RULE(Check(F.PageRankEnabled))},
    {353, 353, RULE(Check(F.LinkBarLabelVisible))},
    {701, 701, RULE(Enable(F.OptionsDialog))},
    {702, 702, RULE(Enable(F.ShortCutEditorDialog))},
    {703, 703, RULE(Enable(F.UserToolsDialog))},
    {1102, 1102, RULE((TCommandStateChange{!F.MainMenuOnlyBar, F.MainMenuVisible}))},
    {1107, 1107, RULE(Check(F.ControlsPanelHidden))},
    {1108, 1108, RULE(Check(F.BrowserMaximized))},
    {1110, 1110, RULE(Check(F.SideTabVisible))},
    {1113, 1113, RULE(Enable(F.MainAndSideBarVisible))},
    {1114, 1114, RULE(Enable(F.SideBarHidden))},
    {1115, 1115, RULE(Check(F.SideTabAlignedRight))},
    {1320, 1320, RULE(Check(F.ToolbarsFixed))},
    {2000, 2000, RULE(Enable(F.ThemeFileExists))},
    {2001, 2001, RULE(Enable(F.ThemeArchiveExists))},
    {3000, 3006, RULE(EnableThenCheck(F.HasActivePage, (F.PageSecurities >> (Key - 3000)) & 1))},
    {3010, 3010, RULE(Check(F.SecurityInherit))},
    {3100, 3106, RULE(Check((F.DefaultSecurities >> (Key - 3100)) & 1))},
    {3200, 3200, RULE(Check(!F.ProxyCurrent && !F.ProxySameAsInternetOption))},
    {3201, 3201, RULE(Check(F.ProxySameAsInternetOption))},
    {4000, 4005, RULE(Check(F.PrivacyLevel == Key - 4000))},
    {4006, 4006, RULE(Check(F.CookiesAllowed))},
    {4007, 4007, RULE(Check(F.SessionCookiesAllowed))},
    {5000, 5029, OpenPagesRule},
    {5030, 5030, RULE(Enable(F.SavedGroupSelected))},
    {6000, 6005, AutoRefreshRule},
    {6010, 6010, RULE(Check(F.DisableAutoUpdateIfOffline))},
    {6011, 6011, RULE(Check(F.DisableAutoUpdateIfCurrent))},
    {7000, 7000, RULE(Check(F.TabActiveNew))},
    {7001, 7001, RULE(Check(F.AllowScript))},
    {7002, 7002, RULE(Check(F.IgnoreTitleEnabled))},
    {7003, 7003, RULE(Check(F.IgnoreURLEnabled))},
    {7004, 7004, RULE(Check(F.MaxBrowserCountEnabled))},
};

#undef RULE

}  // namespace

std::optional<int> BodyZoomPercent(const QString& Zoom)
{
    const QString Text = Zoom.trimmed();
    // A body with no zoom style is shown at its normal size, so the command for 100 is the one to
    // tick.
    if (Text.isEmpty())
        return 100;
    bool Ok = false;
    const double Factor = Text.toDouble(&Ok);
    // The limit keeps the conversion to int in range: a factor of 1e6 gives 100000000, which still
    // fits. Infinity and NaN are turned away here too, since converting them to int is undefined.
    if (!Ok || !std::isfinite(Factor) || std::fabs(Factor) > 1e6)
        return std::nullopt;
    // A hair above the product, so a factor such as 0.29 is not read as 28 for its binary
    // rounding.
    return int(std::trunc(Factor * 100 + (Factor >= 0 ? 1e-7 : -1e-7)));
}

TCommandStateChange CommandStateRule(int StateKey, int Param, const TCommandStateFacts& Facts)
{
    // Goes through the rows from the top and stops at the first range that holds the key. Key
    // 1103, for example, lies between the rows for 1102 and 1107 and gets the default below.
    for (const TRuleRow& R : Rules)
        if (StateKey >= R.First && StateKey <= R.Last)
            return R.Rule(StateKey, Param, Facts);
    // Every other key, 0 included: always enabled.
    return Enable(true);
}
