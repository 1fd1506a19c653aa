/*
 * Builds the side bar's views, each inside its own page, and ties them to the window's pages,
 * stores and commands. The constructor makes the shared group images first, then the views, the
 * layout and the popup menus. It hands no tree or list to a view; the life-cycle steps do that
 * later, each asking the stores for the current one when it is called.
 */
#include "browser/frame/MainFrame.h"
#include "browser/frame/BrowsersView.h"
#include "browser/frame/GroupsView.h"
#include "browser/frame/HistoryView.h"
#include "browser/frame/MainLayout.h"
#include "browser/frame/MainPanels.h"
#include "browser/commands/LayoutCommands.h"
#include "browser/frame/RecentryView.h"
#include "browser/frame/SearchResultView.h"
#include "browser/frame/SideBar.h"
#include "browser/frame/TabStripButtons.h"

#include "RUV/RuvImages.h"
#include "browser/stores/StoreSteps.h"
#include "browser/window/Main.h"
#include "browser/commands/ActionRegistry.h"
#include "browser/commands/MainCommandSet.h"
#include "platform/ImageList.h"
#include "settings/SideFiles.h"

#include <QFileInfo>
#include <QMenu>

namespace {
const QString SGroupStrip = QStringLiteral("Group.bmp");
const QString SNewGroup = QStringLiteral("新規グループ");
}  // namespace

TMainFrame::TMainFrame(TformMain& Main, TSideBar& SideBar, TMainPanels& Panels)
    : FMain(Main), FSideBar(SideBar), FPanels(Panels)
{
    // Made before the two group views because both take this pointer in their constructors. The
    // side bar is its parent and deletes it, so the frame must not.
    imgsGroup = new TImageList(16, 16, &SideBar);
    imgsGroup->setObjectName(QStringLiteral("imgsGroup"));
    const QString Strip = DefaultFilesDir() + SGroupStrip;
    // Without the strip file the list simply stays empty and the views are built all the same.
    if (QFileInfo(Strip).isFile())
        RunStoreStep(QStringLiteral("not loaded: ") + Strip, [&] { LoadImageStrip(*imgsGroup, Strip, clFuchsia); });

    FGroups = std::make_unique<TGroupsView>(Main.Pages(), Main.Groups(), imgsGroup, SideBar.Page(sbpGroup));
    FBrowsers = std::make_unique<TBrowsersView>(Main.Pages(), Main.Groups(), imgsGroup, SideBar.Page(sbpBrowsers));
    // The registered command goes first. Only when Run returns false is a group with the fixed
    // title added straight to the open-pages tree, and nothing happens if that tree does not
    // exist.
    FBrowsers->OnCreateGroup = [this] {
        if (FMain.CommandHandlers().Run(QStringLiteral("actionGroupCreate")))
            return;
        if (TBrowserGroupTree* Tree = FMain.Stores().OpenPagesTree())
            Tree->AddGroup(SNewGroup);
    };
    FHistory = std::make_unique<THistoryView>(SideBar.Page(sbpHistory));
    FHistory->OnOpen = [this](const QString& URL) { FMain.Pages().NewBrowser(URL); };
    FRecentry = std::make_unique<TRecentryView>(SideBar.Page(sbpRecentry));
    FRecentry->OnOpen = [this](const QString& URL) { FMain.Pages().NewBrowser(URL); };
    FSearchResult = std::make_unique<TSearchResultView>(SideBar.Page(sbpSearchResult));
    FLayout = std::make_unique<TMainLayout>(Main, SideBar, Panels);
    FTabButtons = new TTabStripButtons(Main);
    // A headline sheet belongs to the side-bar page whose index it carries as its tag.
    SideBar.OnPageChange = [this](int Index) { FPanels.ShowHeadlineForTag(Index); };
    FBrowsers->SetPopupMenu(NewViewMenu("pmenuBrowsers",
        {u"actionGroupBrowserUpdate", u"actionGroupBrowserUpdateFully", u"actionGroupBrowserAbort", u"-",
         u"actionGroupBrowserCopyTitle", u"actionGroupBrowserCopyLocation", u"actionGroupBrowserCopyTitleWithLocation", u"-",
         u"actionGroupBrowserAddBookmark", u"actionGroupBrowserSaveToFile", u"actionGroupBrowserNavigateLock", u"-",
         u"actionGroupBrowserCloseChildren", u"actionGroupBrowserCloseWithChildren", u"-", u"actionGroupCreate",
         u"actionGroupRename", u"actionGroupClose", u"actionGroupRegister"}));
    FHistory->SetPopupMenu(NewViewMenu("pmenuHistory", {u"actionHistoryDelete"}));
    FGroups->SetPopupMenu(NewViewMenu("pmenuGroups", {u"actionGroupOpen", u"-", u"actionGroupCreate",
                                                      u"actionGroupAddActivePage", u"actionGroupClone", u"actionGroupDelete"}));
}

// The commands' states are brought up to date as the menu opens.
QMenu* TMainFrame::NewViewMenu(const char* Name, std::initializer_list<const char16_t*> Commands)
{
    // The side bar owns the menu; the views only receive the pointer.
    auto* Menu = new QMenu(&FSideBar);
    Menu->setObjectName(QLatin1String(Name));
    // A "-" becomes a separator. A name without a registered action is left out silently, so the
    // actions must be registered before the frame is made.
    for (const char16_t* C : Commands) {
        if (QStringView(C) == u"-")
            Menu->addSeparator();
        else if (QAction* A = FMain.Actions().Action(QStringView(C)))
            Menu->addAction(A);
    }
    QObject::connect(Menu, &QMenu::aboutToShow, Menu, [this] { FMain.CommandSet().UpdateStates(); });
    return Menu;
}

// Defaulted here because the header only declares the view classes, and unique_ptr needs the
// complete types to delete them. Members go in reverse order of declaration: the layout commands
// first, the browsers view last.
TMainFrame::~TMainFrame() = default;

void TMainFrame::SetLayoutCommands(std::unique_ptr<TLayoutCommands> Commands) { FLayoutCommands = std::move(Commands); }

void TMainFrame::GroupTreesCreated()
{
    FGroups->Bind(FMain.Stores().GroupsTree());
    FBrowsers->RebuildBrowsersView(FMain.Stores().OpenPagesTree());
}

// Restoring reloads only the open-pages tree, so the saved groups need no new binding.
void TMainFrame::OpenPagesRestored() { FBrowsers->RebuildBrowsersView(FMain.Stores().OpenPagesTree()); }

// The view follows the list's add and update events after this, so single visits need no further
// call.
void TMainFrame::HistoryLoaded() { FHistory->Fill(FMain.Stores().HistoryList()); }

void TMainFrame::RecentryChanged()
{
    FRecentry->Fill(FMain.Stores().RecentryList());
}
