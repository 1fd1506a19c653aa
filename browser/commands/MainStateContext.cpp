/*
 * Gathers the facts the command state rules work from, out of the window's active page, options,
 * security zone, frame, dialogs and theme folders. ReadFacts takes the page first, then lets
 * ReadOptions, the frame queries and ReadGroupViews fill in the rest. A part that is absent (no
 * page, options not loaded, no zone) is skipped, so its fields keep the values the facts came in
 * with. The order counts in one place: the form data lookup uses the address that the page step
 * stored.
 */
#include "browser/commands/MainStateContext.h"
#include "browser/frame/ToolbarLabels.h"

#include "bookmarks/BrowserGroups.h"
#include "browser/commands/CommandDialogs.h"
#include "browser/frame/BrowsersView.h"
#include "browser/frame/GroupsView.h"
#include "browser/frame/MainFrame.h"
#include "browser/frame/MainPanels.h"
#include "browser/frame/SideBar.h"
#include "platform/VirtualTree.h"

#include "browser/pages/BrowserStates.h"
#include "controls/TBXToolbarCustomizer.h"
#include "browser/pages/EmbeddedWB.h"
#include "browser/pages/SecurityZone.h"
#include "browser/window/Main.h"
#include "browser/window/MainOptionIndexes.h"
#include "controls/FlatTabs.h"
#include "settings/BrowserProxy.h"
#include "settings/DataModule.h"
#include "settings/HTMLFormData.h"
#include "settings/WendlarixOptions.h"

#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QToolBar>
#include <QWebEnginePage>

namespace {

// The Browser and General groups, with Security and Tab inside Browser, must exist, since they are
// used without a test. The proxy list and the current search engine may be absent and then count
// as not chosen.
void ReadOptions(TWendlarixOptions& O, TCommandStateFacts& F)
{
    namespace I = OptionIndex;
    TBrowserOptions& B = *O.Browser;
    F.KillPopup = B.Security->GetBoolean(I::SecurityKillPopup);
    F.PragmaNoCache = B.Security->GetBoolean(I::SecurityPragmaNoCache);
    F.SilentMode = B.Security->GetBoolean(I::SecuritySilentMode);
    F.AntiDialog = B.Security->GetBoolean(I::SecurityAntiDialog);
    F.SecurityInherit = B.Security->GetBoolean(I::SecurityInherit);
    F.DefaultSecurities = B.Security->GetDefaultSecurities();
    F.ActiveNewTab = B.GetBoolean(I::BrowserActiveNewTab);
    F.StatusTextOnlyURL = B.GetBoolean(I::BrowserStatusTextOnlyURL);
    F.IgnoreChangeTitle = B.GetBoolean(I::Browser::IgnoreChangeTitle);
    F.Silent = B.GetBoolean(I::BrowserSilent);
    F.ProxySameAsInternetOption = B.GetBoolean(I::Browser::ProxySameAsInternetOption);
    // False both without a proxy list and with a list whose current entry is empty, so true means
    // a proxy is really picked.
    F.ProxyCurrent = B.ProxyList && !B.ProxyList->Current.isEmpty();
    F.DisableAutoUpdateIfOffline = B.GetBoolean(I::Browser::DisableAutoUpdateIfOffline);
    F.DisableAutoUpdateIfCurrent = B.GetBoolean(I::Browser::DisableAutoUpdateIfCurrent);
    F.IgnoreTitleEnabled = B.GetBoolean(I::BrowserIgnoreTitleEnabled);
    F.IgnoreURLEnabled = B.GetBoolean(I::BrowserIgnoreURLEnabled);
    F.MaxBrowserCountEnabled = B.GetBoolean(I::BrowserMaxBrowserCountEnabled);
    F.TabActiveNew = B.Tab->GetBoolean(I::BrowserTab::ActiveNew);
    F.AllowScript = O.General->GetBoolean(I::GeneralAllowScript);
    F.PageRankEnabled = O.GetBoolean(I::PageRankEnabled);
    F.SearchEngineChosen = O.CurrentSearchEngine != nullptr;
}

// The first selected row of a group view in the order of its tree.
TBrowserGroupNode* FirstSelected(TVirtualStringTree* View, TBrowserGroupTree* Tree)
{
    // With nothing selected the answer comes before the walk below, which could otherwise visit
    // the whole tree for no result.
    if (!Tree || !View->selectionModel() || !View->selectionModel()->hasSelection())
        return nullptr;
    // The tree is walked instead of the selection, because a selection model does not keep its
    // indexes in row order. If rows 5 and 2 are selected, in that order, row 2 is the answer.
    for (TCustomVTNode* N = Tree->GetFirst(); N; N = Tree->GetNext(N)) {
        const QModelIndex Index = View->Model()->IndexOf(static_cast<TCustomNode*>(N));
        // A node without a row in the view's model is passed over. The first selected node ends
        // the walk even if it is of another class; the cast then gives null and later selected
        // rows are not tried.
        if (Index.isValid() && View->selectionModel()->isSelected(Index))
            return dynamic_cast<TBrowserGroupNode*>(N);
    }
    return nullptr;
}

// Both views are judged by their first selected row alone, so further rows of a multiple selection
// do not change the facts.
void ReadGroupViews(TformMain& Main, TCommandStateFacts& F)
{
    // Without a selected row the four open-pages fields stay as they came in.
    if (TBrowserGroupNode* N = FirstSelected(Main.Frame().Browsers().View(), Main.Stores().OpenPagesTree())) {
        F.OpenPagesSelected = true;
        F.OpenPagesKind = N->GetClassID();
        F.OpenPagesHasChildren = N->HasChildren();
        F.OpenPagesDefaultGroup = N == Main.Groups().DefaultGroup();
    }
    TBrowserGroupNode* Saved = FirstSelected(Main.Frame().Groups().View(), Main.Stores().GroupsTree());
    // Only a node of class 0 counts; any other kind leaves the fact false, as does an empty
    // selection.
    F.SavedGroupSelected = Saved && Saved->GetClassID() == 0;
    const TCommandDialogs& D = CommandDialogs();
    // These four only ask whether a dialog is provided; none is opened here.
    F.GroupRegisterDialog = bool(D.GroupRegister);
    F.OptionsDialog = bool(D.Options);
    F.ShortCutEditorDialog = bool(D.ShortCutEditor);
    F.UserToolsDialog = bool(D.UserTools);
}

// Any regular file named *.cab in the folder.
bool HasThemeArchive(const QString& Folder)
{
    // QDir takes an empty path as the current directory, so without this test archives there would
    // count as themes.
    if (Folder.isEmpty())
        return false;
    // QDir matches name filters without regard to case unless told otherwise, so "A.CAB" counts
    // too. Files the program may not read are left out.
    return !QDir(Folder).entryList({QStringLiteral("*.cab")}, QDir::Files | QDir::Readable).isEmpty();
}

}  // namespace

void TMainStateContext::ReadFacts(TCommandStateFacts& F) const
{
    TMainPages& Pages = FWindow.Pages();
    F.TabCount = Pages.TabStrip()->Tabs()->Count();
    TEmbeddedWB* B = Pages.ActiveBrowser();
    F.HasActivePage = B != nullptr;
    // Without an active page all fields of this block keep their incoming values, which is why B
    // is tested again further down.
    if (B) {
        F.HTMLDocument = Pages.HasActiveHTMLDocument();
        F.LocationURL = B->LocationURL();
        F.HasBody = F.HTMLDocument;
        F.BodyZoom = Pages.ZoomText();
        F.FontSize = B->GetZoom();
        F.PageSecurities = TBrowserSecurities(B->Securities());
        F.SelectionType = B->page() && B->page()->hasSelection() ? QStringLiteral("Text") : QStringLiteral("None");
        // A page may have no state record; its lock, highlight and refresh interval then stay at
        // the defaults.
        if (const TBrowserStates* S = Pages.BrowserStatesOf(B)) {
            F.HasDocumentState = !S->Document.isEmpty();
            F.NavigateLock = S->NavigateLock;
            F.PageHighlight = S->Highlight;
            F.AutoRefreshSeconds = S->AutoRefreshInterval;
        }
    }
    if (TWendlarixOptions* O = FWindow.MainOptions()) {
        ReadOptions(*O, F);
        int Index = 0;
        // B is tested first because LocationURL is filled only for an active page. Index just
        // receives the position from Find; the fact needs only the yes or no.
        F.FormDataForPage = B && O->Browser->FormDatas && O->Browser->FormDatas->Find(F.LocationURL, Index);
    }
    F.RecentlyClosed = FWindow.Stores().RecentryList() && FWindow.Stores().RecentryList()->Count() > 0;
    F.GlobalOffline = TEmbeddedWB::IsGlobalOffline();
    if (const TIESecurityZone* Z = TIESecurityZone::Of(FWindow)) {
        F.PrivacyLevel = Z->PrivacyLevel();
        F.CookiesAllowed = Z->CookiesAllowed();
        F.SessionCookiesAllowed = Z->SessionCookiesAllowed();
    }
    // Until the link bar exists, the label command keeps the tick the toolbars gave it.
    F.LinkBarLabelVisible = LinkBarLabelShown(FWindow);
    // isHidden tells whether the bar itself was hidden. isVisible would also be false while the
    // window around it is not shown, and the menu would then lose its tick.
    F.MainMenuVisible = !FWindow.Toolbars().MainMenuBar()->isHidden();
    F.MainMenuOnlyBar = FWindow.Toolbars().IsLastShownBar(FWindow.Toolbars().MainMenuBar());
    const TSideBar& Side = FWindow.Frame().SideBar();
    const TMainPanels& Panels = FWindow.Frame().Panels();
    F.ControlsPanelHidden = !Panels.ControlsVisible();
    // Both must hold: the headline is out of sight and the browser sheet is the one shown. A
    // hidden headline over another sheet is not maximized.
    F.BrowserMaximized = !Panels.HeadlineVisible() && Panels.ShowsBrowserSheet();
    F.SideTabVisible = Side.SideTabVisible();
    F.MainAndSideBarVisible = Side.Docked();
    F.SideBarHidden = !Side.SideBarVisible();
    F.SideTabAlignedRight = Side.RightSide();
    // The top dock alone decides; the other docks are not asked.
    F.ToolbarsFixed = !DockAllowDrag(&FWindow, "dockTop");
    ReadGroupViews(FWindow, F);
    if (const TDataModule1* D = TDataModule1::Instance()) {
        // The empty path is ruled out first, as it would mean the current directory. isFile also
        // turns down a folder named theme.ini.
        F.ThemeFileExists = !D->ThemePath.isEmpty() && QFileInfo(QDir(D->ThemePath).filePath(QStringLiteral("theme.ini"))).isFile();
        F.ThemeArchiveExists = HasThemeArchive(D->ThemeArchivePath);
    }
}
