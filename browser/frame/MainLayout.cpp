/*
 * Moves the window's arrangement between the options and the live widgets. Restoring compares most
 * saved switches with the present state and runs a layout command only where they differ, while
 * sizes and indexes are set directly. The side bar comes first, then the main area, then the
 * option groups. Saving runs no command: it reads the widgets and writes the same keys. FKept
 * joins the two, holding from restore to save what the window cannot apply, so a save without an
 * earlier restore writes its defaults.
 */
#include "browser/frame/MainLayout.h"
#include "browser/frame/SideBar.h"
#include "browser/frame/MainPanels.h"
#include "browser/frame/MainToolbars.h"
#include "browser/pages/MainPages.h"
#include "browser/stores/MainStores.h"
#include "browser/window/Main.h"
#include "bookmarks/SearchEngines.h"
#include "controls/FlatTabs.h"

#include "Common/IniTrees.h"
#include "controls/altSplitter.h"
#include "settings/WendlarixOptions.h"

#include <QSplitter>
#include <QStackedWidget>
#include <QToolBar>
#include <QToolButton>

namespace {

// Restore and save share these keys. Changing a text loses the value saved under the old one, and
// the next restore takes the default given at the read.
const QString SMain = QStringLiteral("Main");
const QString SMainMenuVisible = QStringLiteral("MainMenu.Visible");
const QString SLastActiveTab = QStringLiteral("pagesSideBar.LastActiveTab");
const QString SControlsPage = QStringLiteral("pagesControls.ActivePageIndex");
const QString SSideTabVisible = QStringLiteral("tabsSideBar.Visible");
const QString SSplitter1Tag = QStringLiteral("Splitter1.Tag");
const QString SSplitter2Tag = QStringLiteral("Splitter2.Tag");
const QString SControlsTag = QStringLiteral("panelControls.Tag");
const QString SHeadlineTag = QStringLiteral("panelHeadline.Tag");
const QString SSideBarVisible = QStringLiteral("panelSideBar.Visible");
const QString SMainVisible = QStringLiteral("panelMain.Visible");
const QString SHeadlineVisible = QStringLiteral("panelHeadline.Visible");
const QString SControlsVisible = QStringLiteral("panelControls.Visible");
const QString SVerticalStyle = QStringLiteral("VerticalStyle");
const QString SSplitter1Minimized = QStringLiteral("Splitter1.Minimized");
const QString SSplitter1RestorePos = QStringLiteral("Splitter1.RestorePos");
const QString SSplitter2Minimized = QStringLiteral("Splitter2.Minimized");
const QString SSplitter2RestorePos = QStringLiteral("Splitter2.RestorePos");
const QString SSplitter1AlignRight = QStringLiteral("Splitter1.AlignRight");

enum { btnSingleClickMode = 0 };

}  // namespace

// States are read back right after a command, as RightSide is in RestoreSideBar, so a RunCommand
// set from outside has to carry the command out before it returns; a queued one would leave the
// old state to be read.
void TMainLayout::Run(const char* Name)
{
    const QString N = QLatin1String(Name);
    if (RunCommand)
        RunCommand(N);
    else
        FMain.CommandHandlers().Run(N);
}

void TMainLayout::RestoreLayout(TWendlarixOptions* Options)
{
    if (!Options)
        return;
    TIniTree* T = Options->Tree();
    // A missing section reads as the defaults.
    T->OpenSection(SMain);
    // Only hiding is replayed; a saved true leaves the bar as it is. isHidden reports an explicit
    // hide even before the window is on screen, when isVisible would still be false.
    if (!T->ReadBool(SMainMenuVisible, true) && !FMain.Toolbars().MainMenuBar()->isHidden())
        Run("actionVisibilityToggleMainMenu");

    // The page is kept by its caption, so its number may change between sessions. A caption that
    // matches no page leaves the active one alone.
    const QString LastTab = T->ReadString(SLastActiveTab, QString());
    for (int I = 0; I < SideBarPageCount; ++I)
        if (TSideBar::PageCaption(I) == LastTab) {
            FSideBar.SetActivePageIndex(I);
            break;
        }
    // Kept as read, because the panels ignore an index outside their sheets and SaveLayout needs
    // the original to write it back.
    FKept.ControlsActivePageIndex = T->ReadInteger(SControlsPage, 0);
    FPanels.SetControlsActivePageIndex(FKept.ControlsActivePageIndex);
    if (T->ReadBool(SSideTabVisible, false) != FSideBar.SideTabVisible())
        Run("actionVisibilityToggleSideTab");

    RestoreSideBar(T);
    RestorePanels(T);

    TaltSplitter* S1 = FSideBar.Splitter();
    S1->SetMinimized(T->ReadBool(SSplitter1Minimized, false));
    S1->SetRestorePos(T->ReadInteger(SSplitter1RestorePos, 260));
    FKept.Splitter2Minimized = T->ReadBool(SSplitter2Minimized, false);
    FKept.Splitter2RestorePos = T->ReadInteger(SSplitter2RestorePos, 260);
    RestoreOthers(Options);
}

// The side first: the width and the splitter belong to the side the bar stands on. Filling the
// client area and hiding are each one step toward the side's middle or edge.
void TMainLayout::RestoreSideBar(TIniTree* T)
{
    if (T->ReadBool(SSplitter1AlignRight, false) != FSideBar.RightSide())
        Run("actionVisualToggleAlignSideBar");
    // Asked again after the toggle, because the step that fills the client area leads away from
    // the bar's own edge: left for a bar on the right, right for one on the left.
    const bool Right = FSideBar.RightSide();
    const int Width = T->ReadInteger(SSplitter1Tag, 280);
    if (T->ReadBool(SSideBarVisible, true)) {
        if (!FSideBar.SideBarVisible())
            Run("actionOpenSideBar");
        if (!T->ReadBool(SMainVisible, true) && !FSideBar.Maximized())
            Run(Right ? "actionVisualChangePanelSizeLeft" : "actionVisualChangePanelSizeRight");
    } else if (FSideBar.SideBarVisible()) {
        Run("actionCloseSideBar");
    }
    FSideBar.SetSideBarWidth(Width);
}

void TMainLayout::RestorePanels(TIniTree* T)
{
    FPanels.ControlsTag = T->ReadInteger(SControlsTag, 0);
    const bool Vertical = T->ReadBool(SVerticalStyle, false);
    if (Vertical != FPanels.VerticalStyle()) {
        Run("actionVisualToggleVerticalStyle");
        // Set after the style command, so the saved height stands whatever the command stored
        // there.
        FPanels.HeadlineTag = T->ReadInteger(SHeadlineTag, 0);
    } else {
        FPanels.HeadlineTag = T->ReadInteger(SHeadlineTag, 0);
    }
    const bool Headline = T->ReadBool(SHeadlineVisible, true);
    const bool Controls = T->ReadBool(SControlsVisible, true);
    // Two shown panels share the area by a size; otherwise one command gives it to a single panel.
    // Headline true with controls false runs the Below command, headline false the Above one.
    if (Headline && Controls) {
        if (!Vertical)
            FPanels.SetControlsSize(T->ReadInteger(SSplitter2Tag, 280));
    } else {
        Run(Headline ? "actionVisualChangePanelSizeBelow" : "actionVisualChangePanelSizeAbove");
        FPanels.Splitter2Tag = T->ReadInteger(SSplitter2Tag, 280);
    }
}

// The tab strip, the current search engine and the side bar's two toggles. The cookie keys of
// Browser.Security and the download window's close flag are read by their own owners.
void TMainLayout::RestoreOthers(TWendlarixOptions* Options)
{
    namespace I = OptionIndex;
    TFlatTabControl* Tabs = FMain.Pages().TabStrip();
    Tabs->SetTabWidth(Options->Browser->Tab->GetInteger(I::BrowserTab::Width));
    Tabs->SetMultiLine(Options->Browser->Tab->GetBoolean(I::BrowserTab::MultiLine));

    if (TSearchEngineTree* Engines = FMain.Stores().SearchEngineTree()) {
        // The path is the one SaveLayout took from GetNodePath. If it leads nowhere, the first
        // node that is a search engine is used, and nodes of other types are passed over; with
        // none left the current engine becomes null.
        TCustomNode* Engine = Engines->FindByPath(Options->Browser->GetString(I::Browser::LastSearchEngine));
        for (int N = 0; !Engine && N < Engines->Count(); ++N)
            if (dynamic_cast<TSearchEngineNode*>(Engines->Nodes(N)))
                Engine = Engines->Nodes(N);
        Options->CurrentSearchEngine = Engine;
    }

    if (Options->SideBar->GetBoolean(I::SideBar::AutoHide))
        FSideBar.SetFloating(true);
    const bool SingleClick = Options->Bookmark->GetBoolean(I::Bookmark::SingleClickMode);
    FSideBar.CaptionButtons()[btnSingleClickMode]->setChecked(SingleClick);
}

void TMainLayout::SaveLayout(TWendlarixOptions* Options)
{
    if (!Options)
        return;
    TIniTree* T = Options->Tree();
    T->OpenSection(SMain);
    T->WriteBool(SMainMenuVisible, !FMain.Toolbars().MainMenuBar()->isHidden());
    T->WriteString(SLastActiveTab, TSideBar::PageCaption(FSideBar.ActivePageIndex()));
    // A sheet index this window does not have goes back as it was read.
    const int Controls = FPanels.ControlsActivePageIndex();
    // With one sheet, a kept index of 0 passes 0 < 1 and the live index is written; a kept 3 fails
    // 3 < 1 and 3 is written again.
    T->WriteInteger(SControlsPage, FKept.ControlsActivePageIndex < FPanels.Controls()->count() ? Controls
                                                                                                : FKept.ControlsActivePageIndex);
    T->WriteBool(SSplitter1Minimized, FSideBar.Splitter()->Minimized());
    T->WriteInteger(SSplitter1RestorePos, FSideBar.Splitter()->RestorePos());
    T->WriteBool(SSplitter2Minimized, FKept.Splitter2Minimized);
    T->WriteInteger(SSplitter2RestorePos, FKept.Splitter2RestorePos);
    T->WriteBool(SSideTabVisible, FSideBar.SideTabVisible());
    T->WriteInteger(SSplitter1Tag, FSideBar.SideBarWidth());
    // While both panels are on, this is the browser area's live size; with either off, it is the
    // size remembered in the tag.
    T->WriteInteger(SSplitter2Tag, FPanels.SplitterVisible() ? FPanels.ControlsSize() : FPanels.Splitter2Tag);
    T->WriteInteger(SControlsTag, FPanels.ControlsTag);
    T->WriteInteger(SHeadlineTag, FPanels.HeadlineTag);
    T->WriteBool(SSideBarVisible, FSideBar.SideBarVisible());
    T->WriteBool(SMainVisible, !FSideBar.Maximized());
    T->WriteBool(SHeadlineVisible, FPanels.HeadlineVisible());
    T->WriteBool(SControlsVisible, FPanels.ControlsVisible());
    T->WriteBool(SVerticalStyle, FPanels.VerticalStyle());
    T->WriteBool(SSplitter1AlignRight, FSideBar.RightSide());

    // Without an engine to name, the one named last is kept for a later session that has it.
    if (TSearchEngineTree* Engines = FMain.Stores().SearchEngineTree(); Engines && Options->CurrentSearchEngine) {
        QString Path;
        Engines->GetNodePath(Options->CurrentSearchEngine, Path);
        Options->Browser->SetString(OptionIndex::Browser::LastSearchEngine, Path);
    }
}
