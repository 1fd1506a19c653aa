// The main window's theme: what a theme styles of the window, the current theme applied at the
// first activation, and the theme editor opened from the tools menu.
#include "browser/window/Main.h"
#include "browser/commands/ActionRegistry.h"
#include "browser/window/MainOptionIndexes.h"

#include "bookmarks/editor/BookmarkEditor.h"
#include "browser/frame/BrowsersView.h"
#include "browser/frame/GroupsView.h"
#include "browser/frame/HistoryView.h"
#include "browser/frame/MainFrame.h"
#include "browser/frame/MainStatusBar.h"
#include "browser/frame/RecentryView.h"
#include "browser/frame/SearchResultView.h"
#include "browser/frame/MainStatusPanels.h"
#include "browser/frame/SideBar.h"
#include "browser/frame/TabStripButtons.h"
#include "browser/window/MainBookmarkEditor.h"
#include "browser/window/MainMenus.h"
#include "controls/FlatTabs.h"
#include "platform/AppException.h"
#include "settings/DataModule.h"
#include "settings/SideFiles.h"
#include "themes/LocalThemes.h"
#include "themes/uThemeEditor.h"

#include <QAction>
#include <QFileInfo>
#include <QMenu>
#include <QToolBar>
#include <QToolButton>

#include <array>
#include <memory>
#include <tuple>

namespace {

// The window's components as the theme processors see them. The theme folder is the data
// module's; without a data module (a window made by a test) there is none.
class TMainThemeTargets : public TThemeTargets {
public:
    explicit TMainThemeTargets(TformMain& Window) : FWindow(Window)
    {
        imgsMain = Window.ImageList(ilMain);
        imgsMainDisabled = Window.ImageList(ilMainDisabled);
        imgsSideBar = Window.ImageList(ilSideBar);
        panelBrowser = Window.PagePanel();
        tabsBrowser = Window.Pages().TabStrip();
        stbarMain = Window.StatusBar();
        SideBarCaptionResources = Window.SideBarCaptionResources();
        if (auto* Panels = TMainStatusPanels::Of(Window))
            std::tie(imgsStatusBar, imgsStatusBarDisabled, ProgressBar) = std::tuple(Panels->Images(), Panels->DisabledImages(), Panels->Gauge());
        panelTabsController = Window.Frame().TabButtons().Panel();
        TabControlButtons = Window.Frame().TabButtons().Buttons();
        Refresh();
    }
    // The side bar's parts and the views, as they are now: the splitter is replaced when the
    // bar changes sides, the bookmark editor and its images come with the first activation.
    void Refresh() override
    {
        TSideBar& Bar = FWindow.Frame().SideBar();
        tabsSideBar = Bar.SideTabs();
        pagesSideBar = Bar.Pages();
        Splitter1 = Bar.Splitter();
        SideBarCaption = Bar.Caption();
        SideBarCaptionResources = FWindow.SideBarCaptionResources();
        TMainFrame& Frame = FWindow.Frame();
        vtGroups = TreeOf(0, Frame.Groups().View());
        vtBrowsers = TreeOf(1, Frame.Browsers().View());
        vtHistory = TreeOf(2, Frame.History().View());
        vtRecentry = TreeOf(3, Frame.Recentry().View());
        vtSearchResult = TreeOf(4, Frame.SearchResult().View());
        TformBookmarkEdit* Editor = BookmarkEditorOf(FWindow);
        vtBookmark = TreeOf(5, Editor ? Editor->vtBookmark : nullptr);
        imgsBookmark = FWindow.Menus() ? FWindow.Menus()->BookmarkImages() : nullptr;
    }
    QString ThemeFolder() const override
    {
        const TDataModule1* D = TDataModule1::Instance();
        return D ? D->ThemePath : QString();
    }
    // The folder that holds the shipped defaults ("default/").
    QString ProgramFolder() const override
    {
        QString Defaults = DefaultFilesDir();
        Defaults.chop(1);
        return QFileInfo(Defaults).path() + u'/';
    }

private:
    // A view's theme state lives as long as the view: a theme changes only what its keys name.
    TThemeTree* TreeOf(size_t Index, TVirtualStringTree* View)
    {
        std::unique_ptr<TThemeTree>& Tree = FTrees[Index];
        if (!View)
            return nullptr;
        if (!Tree || Tree->View() != View) {
            Tree = std::make_unique<TThemeTree>(View);
            Tree->TakeFromView();
        }
        return Tree.get();
    }
    TformMain& FWindow;
    std::array<std::unique_ptr<TThemeTree>, 6> FTrees;
};

} // namespace

TThemeTargets& TformMain::ThemeTargets()
{
    if (!FThemeTargets)
        FThemeTargets = std::make_unique<TMainThemeTargets>(*this);
    return *FThemeTargets;
}

void TformMain::CreateThemeActions()
{
    actionThemeEdit = Actions().Action(u"actionThemeEdit");
    FCommandHandlers.Add(QStringLiteral("actionThemeEdit"), [this](const TCommandInvocation&) { actionThemeEditExecute(); });
    mitemTools = new QMenu(QStringLiteral("ツール(&T)"), this);
    mitemTools->setObjectName(QStringLiteral("mitemTools"));
    mitemTools->addAction(actionThemeEdit);
    FToolbars->MainMenuBar()->addAction(mitemTools->menuAction());
    if (auto* Button = qobject_cast<QToolButton*>(FToolbars->MainMenuBar()->widgetForAction(mitemTools->menuAction())))
        Button->setPopupMode(QToolButton::InstantPopup);
}

// The current theme, at the first activation when the start-up options ask for it. A theme that
// fails is reported and the window comes up all the same.
void TformMain::LoadTheme()
{
    if (Options() && !Options()->Startup->GetBoolean(OptionIndex::StartupThemeLoadEnabled))
        return;
    GuardedCall([this] { LoadCurrentTheme(); });
}

void TformMain::LoadCurrentTheme()
{
    TThemeTargets& Targets = ThemeTargets();
    if (!Targets.ThemeFolder().isEmpty())
        ::LoadCurrentTheme(Targets);
}

// One editor at a time: made on the first use, shown again while it is open; it stores its
// settings into the options and frees itself when it closes. A theme.ini the editor cannot read
// frees the unshown editor with its dialogs, and the error goes on to the error box.
void TformMain::actionThemeEditExecute()
{
    if (!FThemeEditor) {
        auto Editor = std::make_unique<TformThemeEditor>(ThemeTargets(), this);
        if (Options())
            Editor->LoadSettings(Options());
        Editor->OnClose = [this](TformThemeEditor* Sender) {
            if (Options())
                Sender->SaveSettings(Options());
        };
        const QString Folder = ThemeTargets().ThemeFolder();
        if (!Folder.isEmpty())
            Editor->LoadTheme(Folder + QStringLiteral("theme.ini"));
        FThemeEditor = Editor.release();
    }
    FThemeEditor->show();
    FThemeEditor->raise();
    FThemeEditor->activateWindow();
}

TformThemeEditor* TformMain::ThemeEditor() const
{
    return static_cast<TformThemeEditor*>(FThemeEditor.data());
}
