/*
 * Builds the main menu bar from the registry's commands and answers for the parts of it that
 * change at run time. Build runs once, in the constructor: it makes the menus, puts them on the
 * toolbar in order, hooks their aboutToShow signals and numbers their entries for the customizer.
 * Most rows are the commands themselves, but page items are separate actions that mirror a
 * command, so they can be hidden in a menu without hiding the command elsewhere. When a menu
 * opens, the owner's OnBeforeShow hook, the page items and the history lists bring it up to date.
 * Menus and separators are found again by object name, so those names tie the construction to the
 * later lookups and clearing.
 */
#include "browser/commands/MainMenuBar.h"
#include "browser/frame/SideBar.h"

#include "browser/commands/ActionRegistry.h"
#include "browser/frame/MainToolbars.h"
#include "browser/pages/EmbeddedWB.h"
#include "browser/pages/IETravelLog.h"
#include "browser/window/Main.h"
#include "browser/window/MainMenus.h"
#include "controls/TBXToolbarCustomizer.h"
#include "platform/AppException.h"
#include "settings/OptionIndexes.h"
#include "settings/WendlarixOptions.h"

#include <QAction>
#include <QMenu>
#include <QShortcut>
#include <QToolBar>
#include <QToolButton>
#include <QWebEngineHistory>
#include <QWebEnginePage>

#include <algorithm>

namespace {

// Command ids of the bar's menus for the toolbar customizer: a top menu at 10000 + 1000 k, its
// entries after it. The bookmark menu (14000) and the tools menu (15000) have theirs.
constexpr int FileMenuTag = 10000;
constexpr int EditMenuTag = 11000;
constexpr int ViewMenuTag = 12000;
constexpr int GoMenuTag = 13000;
constexpr int WindowMenuTag = 16000;
constexpr int HelpMenuTag = 17000;

// The history lists show this many entries at most.
constexpr int HistoryMenuCount = 20;

// The highest id of Block (its thousands) among the items of Menu at any depth.
int LastTagIn(const QMenu* Menu, int Block)
{
    // Zero means that no item of the block has an id; the caller takes the larger of its own start
    // and this result plus one, so zero changes nothing.
    int Last = 0;
    for (const QAction* A : Menu->actions()) {
        // Integer division picks the block: 12075 / 1000 is 12, so it counts for the view menu and
        // for no other.
        if (const int Id = GetItemTag(A).Id; Id / 1000 == Block)
            Last = std::max(Last, Id);
        if (A->menu())
            Last = std::max(Last, LastTagIn(A->menu(), Block));
    }
    return Last;
}

}  // namespace

// Copies a command's look and state to its page item. The tick is set after checkable, since only
// a checkable action can be ticked. The PageItemHidden flag outweighs the command's own
// visibility; without it, the next change of the command would bring back an item that
// ShowPageItems had hidden.
void MirrorCommand(QAction* Item, const QAction* Command)
{
    Item->setText(Command->text());
    Item->setIcon(Command->icon());
    Item->setStatusTip(Command->statusTip());
    Item->setCheckable(Command->isCheckable());
    Item->setChecked(Command->isChecked());
    Item->setEnabled(Command->isEnabled());
    Item->setVisible(Command->isVisible() && !Item->property("PageItemHidden").toBool());
}

// The whole bar is built here, so the window's toolbars, generated menus and side bar must exist
// before this object is made.
TMainMenuBar::TMainMenuBar(TformMain& Window, TActionRegistry& Actions, QObject* Parent)
    : QObject(Parent), FWindow(Window), FActions(Actions)
{
    Build();
}

QMenu* TMainMenuBar::Top(const char* Name, const QString& Title, int Tag)
{
    // A menu the window already has under this name is reused with its items, and Title is then
    // ignored.
    auto* M = FWindow.findChild<QMenu*>(QLatin1String(Name));
    if (!M) {
        M = new QMenu(Title, &FWindow);
        M->setObjectName(QLatin1String(Name));
    }
    // A Tag of 0 leaves the numbering of the menu alone, and an id that is already set is kept,
    // since toolbar files name these ids.
    if (Tag && GetItemTag(M->menuAction()).IsEmpty())
        SetItemTag(M->menuAction(), TTBCommandKey{Tag});
    // The hook is read when the menu opens, not now: the owner can set OnBeforeShow only after the
    // constructor, and so Build, has finished.
    connect(M, &QMenu::aboutToShow, this, [this] {
        if (OnBeforeShow)
            OnBeforeShow();
    });
    // The order of these calls is the order of the menus on the bar.
    FTop.push_back(M);
    return M;
}

// The new menu is a child of Parent, which is what lets ClearAfter recognise a submenu it may
// delete.
QMenu* TMainMenuBar::Sub(QMenu* Parent, const char* Name, const QString& Title)
{
    auto* M = new QMenu(Title, Parent);
    M->setObjectName(QLatin1String(Name));
    Parent->addMenu(M);
    return M;
}

// Appends the named commands in order, with "-" for a separator. The registry's own action goes
// into the menu, so a change to it shows here without any copying. For a command left out because
// it has no caption, the position it would have had is noted, counted in items including
// separators, and TagItems uses it later.
void TMainMenuBar::Add(QMenu* Menu, std::initializer_list<const char16_t*> Names)
{
    for (const char16_t* Name : Names) {
        if (QStringView(Name) == u"-") {
            Menu->addSeparator();
            continue;
        }
        QAction* A = FActions.Action(QStringView(Name));
        Q_ASSERT(A);
        // A debug build stops at an unknown name; a release build skips the row and reserves no id
        // for it.
        if (!A)
            continue;
        // A command the table gives no caption has no row: it would be a live blank item. Its
        // place keeps its customizer id, so the ids of the rows after it, which toolbar files
        // name, stay what they were.
        if (A->text().isEmpty())
            FKeptIds[Menu].push_back(int(Menu->actions().size()));
        else
            Menu->addAction(A);
    }
}

QAction* TMainMenuBar::PageItem(QMenu* Menu, const char* Name, const char16_t* Command)
{
    QAction* C = FActions.Action(QStringView(Command));
    auto* Item = new QAction(Menu);
    Item->setObjectName(QLatin1String(Name));
    Item->setProperty("Command", C->objectName());
    // The shortcut is shown here and works while this menu has the focus; elsewhere the command's
    // own shortcut runs it.
    Item->setShortcut(C->shortcut());
    Item->setShortcutContext(Qt::WidgetShortcut);
    MirrorCommand(Item, C);
    // Item is the context object, so the connection ends when the item is deleted.
    connect(C, &QAction::changed, Item, [Item, C] { MirrorCommand(Item, C); });
    // A click toggles a checkable item before the command runs. If the command then ends in the
    // state it had, it may announce no change, so the item is mirrored again here; otherwise its
    // tick could differ from the command's.
    connect(Item, &QAction::triggered, C, [Item, C] {
        C->trigger();
        MirrorCommand(Item, C);
    });
    Menu->addAction(Item);
    return Item;
}

// The name marks where generated entries begin: the Clear methods remove what follows the
// separator and stop at it.
QAction* TMainMenuBar::Separator(QMenu* Menu, const char* Name)
{
    QAction* S = Menu->addSeparator();
    S->setObjectName(QLatin1String(Name));
    return S;
}

// The order of the steps matters. Menus are filled first, then put on the bar, then hooked, and
// numbered after that, because an id depends on a row's place. The side-bar pages and bar toggles
// are added last so that they do not shift those ids.
void TMainMenuBar::Build()
{
    QToolBar* Bar = FWindow.Toolbars().MainMenuBar();

    QMenu* File = Top("mitemFile", QStringLiteral("ファイル(&F)"), FileMenuTag);
    Add(File, {u"actionBrowserCreateNew", u"actionBrowserCreateNewCopy", u"actionBrowserCreateNewFromClipBoard",
               u"actionBrowserCreateNewFromSelText", u"actionBrowserCreateNewSelection", u"actionBrowserOpenRecentry", u"-",
               u"actionBrowserLoadFromFile", u"actionBrowserSaveToFile", u"actionBrowserCreateInternetShortcut", u"-",
               u"actionBrowserPrint", u"actionBrowserPrintPreview", u"actionBrowserPrintOptions", u"-",
               u"actionBrowserProperties", u"actionBrowserInternetOption", u"-", u"actionBrowserTabClose",
               u"actionExit"});

    QMenu* Edit = Top("mitemEdit", QStringLiteral("編集(&E)"), EditMenuTag);
    Add(Edit, {u"actionEditUndo", u"-", u"actionEditCut", u"actionEditCopy", u"actionEditPaste", u"-",
               u"actionEditSelectAll", u"-"});
    // PageItem also adds the row to the menu, and a braced list is evaluated from left to right,
    // so the order here is the order on screen.
    std::vector<QAction*> EditPage{PageItem(Edit, "mitemBrowserFind", u"actionBrowserFind"),
                                   PageItem(Edit, "mitemBrowserSearchSelection", u"actionBrowserSearchSelection")};
    Edit->addSeparator();
    EditPage.push_back(PageItem(Edit, "mitemCopyLocation", u"actionBrowserCopyLocation"));
    EditPage.push_back(PageItem(Edit, "mitemCopyTitle", u"actionBrowserCopyTitle"));
    EditPage.push_back(PageItem(Edit, "mitemCopyTitleWithLocation", u"actionBrowserCopyTitleWithLocation"));
    EditPage.push_back(PageItem(Edit, "mitemExtractLocation", u"actionBrowserCopyLinkSelection"));
    QMenu* SearchBar = Sub(Edit, "mitemSearchBarOperations", QStringLiteral("検索バー(&B)"));
    Add(SearchBar, {u"actionBrowserDocFind", u"actionBrowserDocFindNext", u"actionBrowserDocFindPrevious",
                    u"actionBrowserPageHighlight", u"-", u"actionBrowserWebSearch"});
    // A submenu is shown or hidden through its menu action, so that action stands in the list
    // beside the plain items.
    EditPage.push_back(SearchBar->menuAction());
    Edit->addSeparator();
    EditPage.push_back(PageItem(Edit, "mitemBrowserTranslationJtoE", u"actionBrowserTranslationJtoE"));
    EditPage.push_back(PageItem(Edit, "mitemBrowserTranslationEtoJ", u"actionBrowserTranslationEtoJ"));
    EditPage.push_back(PageItem(Edit, "mitemBrowserSearchWebArchive", u"actionBrowserSearchWebArchive"));
    // From here ShowPageItems can switch all these rows together whenever the menu opens.
    FPageItems.emplace_back(Edit, std::move(EditPage));

    QMenu* View = Top("mitemView", QStringLiteral("表示(&V)"), ViewMenuTag);
    QMenu* Bars = Sub(View, "mitemToolbars", QStringLiteral("ツールバー(&T)"));
    Add(Bars, {u"actionVisibilityToggleMainMenu", u"actionToolbarShowLabel", u"actionVisibilityToggleFixedToolbar", u"-",
               u"actionToolbarSaveAs", u"actionToolbarSetup"});
    QMenu* Side = Sub(View, "mitemSideBar", QStringLiteral("サイドバー(&S)"));
    Add(Side, {u"actionVisibilityToggleSideBar", u"actionOpenSideBar", u"actionCloseSideBar",
               u"actionVisibilityToggleAutoHideSideBar", u"actionVisibilityToggleSideTab",
               u"actionVisualToggleAlignSideBar"});
    QMenu* Layout = Sub(View, "mitemPanels", QStringLiteral("パネル(&P)"));
    Add(Layout, {u"actionVisualChangePanelSizeLeft", u"actionVisualChangePanelSizeRight", u"actionVisualChangePanelSizeAbove",
                 u"actionVisualChangePanelSizeBelow", u"-", u"actionVisualMaximizeBrowser",
                 u"actionVisualMaximizeHeadlineView", u"actionVisualMaximizeSideBar", u"actionVisualToggleVerticalStyle"});
    QMenu* Focus = Sub(View, "mitemFocus", QStringLiteral("フォーカス(&C)"));
    Add(Focus, {u"actionFocusToDocument", u"actionFocusAddressBar", u"actionFocusSearchBar", u"actionFocusSideBar"});
    View->addSeparator();
    QMenu* Goes = Sub(View, "mitemGoes", QStringLiteral("移動(&G)"));
    Add(Goes, {u"actionBrowserBack", u"actionBrowserForward", u"actionBrowserHomePage", u"actionBrowserClimbDir",
               u"actionBrowserGo"});
    QMenu* Stops = Sub(View, "mitemStops", QStringLiteral("中止(&T)"));
    Add(Stops, {u"actionBrowserStop", u"actionBrowserStopAll"});
    // The two submenus already have their rows; only the PageItem calls add new ones at this
    // point.
    std::vector<QAction*> ViewPage{Goes->menuAction(), Stops->menuAction(),
                                   PageItem(View, "mitemBrowserRefresh", u"actionBrowserRefresh"),
                                   PageItem(View, "mitemBrowserRefreshAll", u"actionBrowserRefreshAll"),
                                   PageItem(View, "mitemBrowserUpdateNoCache", u"actionBrowserUpdateNoCache"),
                                   PageItem(View, "mitemBrowserUpdateNoCacheAll", u"actionBrowserUpdateNoCacheAll")};
    QMenu* Auto = Sub(View, "mitemAutoRefreshes", QStringLiteral("自動更新(&U)"));
    // The submenu has an entry of its own, so its rows are switched when it opens itself,
    // separately from those of the view menu.
    FPageItems.emplace_back(Auto, std::vector<QAction*>{
        PageItem(Auto, "mitemBrowserUpdateAutoNone", u"actionBrowserUpdateAutoNone"),
        PageItem(Auto, "mitemBrowserUpdateAuto15Second", u"actionBrowserUpdateAuto15Second"),
        PageItem(Auto, "mitemBrowserUpdateAuto30Second", u"actionBrowserUpdateAuto30Second"),
        PageItem(Auto, "mitemBrowserUpdateAuto1Minute", u"actionBrowserUpdateAuto1Minute"),
        PageItem(Auto, "mitemBrowserUpdateAuto2Minute", u"actionBrowserUpdateAuto2Minute"),
        PageItem(Auto, "mitemBrowserUpdateAuto5Minute", u"actionBrowserUpdateAuto5Minute")});
    Add(Auto, {u"-", u"actionBrowserUpdateAutoDisableIfCurrent", u"actionBrowserUpdateAutoDisableIfOffline",
               u"actionBrowserUpdateAutoStopAll"});
    View->addSeparator();
    QMenu* Fonts = Sub(View, "mitemBrowserFontSizes", QStringLiteral("文字のサイズ(&X)"));
    Add(Fonts, {u"actionBrowserFontSizeToBig", u"actionBrowserFontSizeToSmall", u"-", u"actionBrowserFontSizeMaximize",
                u"actionBrowserFontSizeLarge", u"actionBrowserFontSizeNormal", u"actionBrowserFontSizeSmall",
                u"actionBrowserFontSizeMinimize", u"-", u"actionBrowserFontSize"});
    QMenu* Zooms = Sub(View, "mitemZooms", QStringLiteral("ズーム(&Z)"));
    Add(Zooms, {u"actionBrowserZoomIn", u"actionBrowserZoomOut", u"-", u"actionBrowserZoom50Percent",
                u"actionBrowserZoom80Percent", u"actionBrowserZoom90Percent", u"actionBrowserZoom100Percent",
                u"actionBrowserZoom120Percent", u"actionBrowserZoom150Percent", u"actionBrowserZoom200Percent", u"-",
                u"actionBrowserZoomCustom"});
    QMenu* Sheets = Sub(View, "mitemStyleSheets", QStringLiteral("スタイルシート(&Y)"));
    Add(Sheets, {u"actionBrowserStyleSheetDefault", u"actionBrowserStyleSheetDisable"});
    Separator(Sheets, "mitemSeparatorStyleSheet");
    QMenu* Sources = Sub(View, "mitemBrowserViewSources", QStringLiteral("ソース(&R)"));
    Add(Sources, {u"actionBrowserViewSource", u"actionBrowserViewSourceSelection"});
    // The submenus were added above, so the two new page items come after the source submenu. The
    // scroll submenu and the maximize command follow later and are not in the list, so they stay
    // without an HTML document.
    ViewPage.insert(ViewPage.end(), {Fonts->menuAction(), Zooms->menuAction(), Sheets->menuAction(), Sources->menuAction(),
                                     PageItem(View, "mitemBrowserOpenExternal", u"actionBrowserOpenExternal"),
                                     PageItem(View, "mitemBrowserNavigateLock", u"actionBrowserNavigateLock")});
    FPageItems.emplace_back(View, std::move(ViewPage));
    QMenu* Scroll = Sub(View, "mitemScrolls", QStringLiteral("スクロール(&L)"));
    Add(Scroll, {u"actionBrowserScrollPageTop", u"actionBrowserScrollPageUp", u"actionBrowserScrollPageDown",
                 u"actionBrowserScrollPageBottom"});
    Add(View, {u"-", u"actionMaximize"});

    QMenu* Go = Top("mitemGo", QStringLiteral("移動(&G)"), GoMenuTag);
    Add(Go, {u"actionBrowserBack", u"actionBrowserForward"});
    for (bool Forward : {false, true}) {
        QMenu* List = Sub(Go, Forward ? "mitemBrowserForward" : "mitemBrowserBack",
                          Forward ? QStringLiteral("次のページの一覧(&N)") : QStringLiteral("前のページの一覧(&R)"));
        // The hidden first item stands for the command itself (a toolbar button's drop-down runs it).
        QAction* First = PageItem(List, Forward ? "mitemBrowserForwardA" : "mitemBrowserBackA",
                                  Forward ? u"actionBrowserForward" : u"actionBrowserBack");
        // The flag keeps MirrorCommand from showing the item again when the command changes;
        // setVisible hides it now, since PageItem has already mirrored it as the command stands.
        First->setProperty("PageItemHidden", true);
        First->setVisible(false);
        // The list is rebuilt at each opening, so it fits the page that is active at that moment.
        connect(List, &QMenu::aboutToShow, this, [this, Forward] { FillHistoryMenu(Forward); });
    }
    Add(Go, {u"-", u"actionBrowserHomePage", u"actionBrowserClimbDir", u"actionBrowserGo"});

    // The bookmark menu of the window is the bar's bookmark menu; its commands go first.
    QMenu* Bookmarks = FWindow.Menus()->BookmarksMenu();
    // The first present item is the anchor, and each insertion goes right before it, so the rows
    // stand in the order of the calls. In an empty menu the anchor is null and Qt appends instead.
    QAction* FirstBookmark = Bookmarks->actions().value(0);
    Bookmarks->insertAction(FirstBookmark, FActions.Action(u"actionBrowserAddBookmark"));
    Bookmarks->insertAction(FirstBookmark, FActions.Action(u"actionBrowserOrganizeFavorite"));
    Bookmarks->insertSeparator(FirstBookmark);
    // This menu does not pass through Top, so it is put in the bar's order and given the
    // OnBeforeShow hook by hand.
    FTop.push_back(Bookmarks);
    connect(Bookmarks, &QMenu::aboutToShow, this, [this] {
        if (OnBeforeShow)
            OnBeforeShow();
    });

    // The empty title and the 0 rely on the window already having this menu with a title and an id
    // of its own.
    QMenu* Tools = Top("mitemTools", QString(), 0);
    // Taken before anything is added: what is inserted before this item precedes the menu's former
    // content, while Add puts its rows after it.
    QAction* ToolsFirst = Tools->actions().value(0);
    // Unlike Sub, this places the submenu before the anchor instead of at the end. Its commands
    // are added with Add, so blank captions are noted for the numbering here too.
    auto ToolsSub = [&](const char* Name, const QString& Title, std::initializer_list<const char16_t*> Names) {
        auto* M = new QMenu(Title, Tools);
        M->setObjectName(QLatin1String(Name));
        Add(M, Names);
        Tools->insertMenu(ToolsFirst, M);
        return M;
    };
    ToolsSub("mitemCurrentSecurities", QStringLiteral("このページのセキュリティ(&C)"),
             {u"actionSecurityCurrentScript", u"actionSecurityCurrentJava", u"actionSecurityCurrentRunActiveX",
              u"actionSecurityCurrentDownloadActiveX", u"actionSecurityCurrentDownloadImage", u"actionSecurityCurrentSound",
              u"actionSecurityCurrentVideo"});
    QMenu* Defaults = ToolsSub("mitemDefaultSecurities", QStringLiteral("既定のセキュリティ(&D)"),
             {u"actionSecurityDefaultScript", u"actionSecurityDefaultJava", u"actionSecurityDefaultRunActiveX",
              u"actionSecurityDefaultDownloadActiveX", u"actionSecurityDefaultDownloadImage", u"actionSecurityDefaultSound",
              u"actionSecurityDefaultVideo", u"-", u"actionSecurityInherit"});
    // Left empty here; ClearSecurityGroupMenu treats everything in it as generated.
    Sub(Defaults, "mitemSecurityGroup", QStringLiteral("セキュリティグループ(&G)"));
    ToolsSub("mitemCookies", QStringLiteral("クッキー(&K)"),
             {u"actionBrowserCookies", u"actionBrowserCookiesSession", u"-", u"actionBrowserCookiesIE6NoCookies",
              u"actionBrowserCookiesIE6High", u"actionBrowserCookiesIE6MediumHigh", u"actionBrowserCookiesIE6Medium",
              u"actionBrowserCookiesIE6MediumLow", u"actionBrowserCookiesIE6Low"});
    QMenu* Proxies = ToolsSub("mitemProxies", QStringLiteral("プロキシ(&P)"),
                              {u"actionBrowserProxyDirect", u"actionBrowserProxySameAsInternetOption", u"actionBrowserProxySetup"});
    Separator(Proxies, "mitemSeparatorProxy");
    ToolsSub("mitemBrowserOptions", QStringLiteral("ブラウザの動作(&B)"),
             {u"actionBrowserActiveNewWindow", u"actionBrowserKillPopup", u"actionBrowserAntiDialog",
              u"actionBrowserSilentMode", u"actionBrowserIgnoreChangeTitle", u"actionBrowserStatusTextOnlyAcceptURL",
              u"actionBrowserPragmaNoCache", u"actionBrowserSilent", u"actionBrowserOfflineToggle", u"actionPageRankEnabled"});
    ToolsSub("mitemQuickOptions", QStringLiteral("クイックオプション(&Q)"),
             {u"actionQuickOptionActiveNew", u"actionQuickOptionAllowScript", u"actionQuickOptionIgnoreTitleEnabled",
              u"actionQuickOptionIgnoreURLEnabled", u"actionQuickOptionMaxBrowserCountEnabled"});
    Tools->insertSeparator(ToolsFirst);
    Tools->insertAction(ToolsFirst, FActions.Action(u"actionGetFormData"));
    Tools->insertAction(ToolsFirst, FActions.Action(u"actionSetFormData"));
    QAction* Import = PageItem(Tools, "mitemBrowserImportLink", u"actionBrowserImportLink");
    // PageItem can only append, so the item is taken out and put in again before the anchor.
    // Removing an action from a menu does not delete it.
    Tools->removeAction(Import);
    Tools->insertAction(ToolsFirst, Import);
    Tools->insertAction(ToolsFirst, FActions.Action(u"actionSecurityPrivacyReport"));
    Tools->insertAction(ToolsFirst, FActions.Action(u"actionDeletePrivacyInfo"));
    Tools->insertSeparator(ToolsFirst);
    // The theme commands stand together, around the theme editor.
    for (const char16_t* Name : {u"actionThemeReload", u"actionThemeLoad", u"actionThemeSaveAs"})
        Tools->insertAction(ToolsFirst, FActions.Action(Name));
    Add(Tools, {u"-", u"actionScriptCreateNew", u"actionScriptReload", u"actionScriptViewFolder", u"-",
                u"actionSetupOption", u"actionSetupAction", u"actionSetupUserDefineToolz", u"actionSetupPopupMenu",
                u"actionSetupPopupBlockExcept", u"actionSetupPopupBlockIgnoreTitle"});
    FPageItems.emplace_back(Tools, std::vector<QAction*>{Import});

    QMenu* Window = Top("mitemWindow", QStringLiteral("ウインドウ(&W)"), WindowMenuTag);
    Add(Window, {u"actionBrowserTabClose", u"actionBrowserTabClose2", u"actionBrowserTabCloseAll",
                 u"actionBrowserTabCloseDeactiveAll", u"actionBrowserTabCloseLeft", u"actionBrowserTabCloseRight",
                 u"actionBrowserTabCloseRead", u"-", u"actionBrowserTabNext", u"actionBrowserTabPrev", u"-",
                 u"actionTabControlClose", u"actionTabControlScrollLeft", u"actionTabControlScrollRight", u"-"});
    QMenu* Groups = Sub(Window, "mitemGroups", QStringLiteral("グループ(&G)"));
    Add(Groups, {u"actionGroupCreate", u"actionGroupOpen", u"actionGroupAddActivePage", u"actionGroupRegister",
                 u"actionGroupRename", u"actionGroupClose", u"actionGroupClone", u"actionGroupDelete"});
    Separator(Groups, "mitemSeparatorGroup");
    QMenu* Pages = Sub(Window, "mitemGroupBrowsers", QStringLiteral("開いているページ(&P)"));
    Add(Pages, {u"actionGroupBrowserAbort", u"actionGroupBrowserAddBookmark", u"actionGroupBrowserCloseChildren",
                u"actionGroupBrowserCloseWithChildren", u"actionGroupBrowserCopyLocation", u"actionGroupBrowserCopyTitle",
                u"actionGroupBrowserCopyTitleWithLocation", u"actionGroupBrowserNavigateLock",
                u"actionGroupBrowserSaveToFile", u"actionGroupBrowserUpdate", u"actionGroupBrowserUpdateFully", u"-",
                u"actionHistoryDelete"});
    Add(Window, {u"-", u"actionMinimizeMainForm", u"actionShowMainForm", u"actionToTaskTray", u"actionExtendedMenuPopup",
                 u"actionOpenNewBrowser"});

    QMenu* Help = Top("mitemHelp", QStringLiteral("ヘルプ(&H)"), HelpMenuTag);
    Add(Help, {u"actionShowBugReport", u"-", u"actionAbout"});

    // The bar in this order; a menu already in it moves to its place.
    for (QMenu* M : FTop) {
        // Each menu is taken out and appended again, so after the loop the bar's menus stand in
        // the order of FTop, whatever their places were before.
        Bar->removeAction(M->menuAction());
        Bar->addAction(M->menuAction());
        // With InstantPopup a click anywhere on the button opens the menu, with no separate arrow
        // to hit.
        if (auto* Button = qobject_cast<QToolButton*>(Bar->widgetForAction(M->menuAction())))
            Button->setPopupMode(QToolButton::InstantPopup);
        // The bar's buttons show no mnemonic of their own: Alt and the letter open the menu below
        // its button, as a menu bar's do.
        const QKeySequence Mnemonic = QKeySequence::mnemonic(M->title());
        // A title such as ファイル(&F) gives Alt+F; a title without a marked letter gives an empty
        // sequence and gets no shortcut.
        if (Mnemonic.isEmpty())
            continue;
        auto* Key = new QShortcut(Mnemonic, &FWindow);
        Key->setObjectName(M->objectName() + u"Mnemonic"_qs);
        connect(Key, &QShortcut::activated, M, [Bar, M] {
            // The button is looked up at each key press, not kept, since the toolbar owns it and
            // may replace it. The point (0, height) is its lower left corner, where the menu
            // opens. On a hidden bar the key does nothing.
            QWidget* Button = Bar->widgetForAction(M->menuAction());
            if (Button && Bar->isVisible())
                M->popup(Button->mapToGlobal(QPoint(0, Button->height())));
        });
    }
    // Qt calls slots in the order of connection, so for a top menu the OnBeforeShow pass has
    // updated the commands before the page items are shown or hidden.
    for (auto& [Menu, Items] : FPageItems)
        connect(Menu, &QMenu::aboutToShow, this, [this, M = Menu] { ShowPageItems(M, FWindow.Pages().HasActiveHTMLDocument()); });
    for (QMenu* M : FTop)
        if (M != Bookmarks) {
            // The file menu has 10000, so its entries start at 10001. If items of a menu already
            // hold ids of its block, up to 15003 for example, the numbering goes on from 15004 and
            // gives no id twice.
            int Next = GetItemTag(M->menuAction()).Id + 1;
            // After the ids the menu's items already have.
            Next = std::max(Next, LastTagIn(M, Next / 1000) + 1);
            TagItems(M, Next);
        }
    // The side-bar page items keep their own ids, outside the numbering above.
    FWindow.Frame().SideBar().AddPageItems(View, Layout->menuAction(), &FWindow);
    // The bars' ticks come after the numbering too: they are no commands, and the rows that
    // toolbar files name keep their ids.
    FWindow.Toolbars().KeepBarToggles(Bars, false);
}

// Entries of the customizer: the commands of a top menu after its own id; an item that already
// has an id (the theme editor, the tools' submenus) keeps it.
void TMainMenuBar::TagItems(QMenu* Menu, int& Next)
{
    // The side-bar page items keep 12070..12075, as toolbar files name them; the numbering
    // steps over those.
    const auto SkipPageIds = [&Next] {
        // With the ids 12070 to 12075 reserved, a Next of 12070 becomes 12076; a number outside
        // the range stays as it is.
        while (Next >= SideBarFirstPageTag && Next < SideBarFirstPageTag + SideBarPageCount)
            ++Next;
    };
    const auto It = FKeptIds.find(Menu);
    // A named empty list, so the reference below has something to bind to when the menu left no
    // rows out.
    const std::vector<int> NoKept;
    const std::vector<int>& Kept = It != FKeptIds.end() ? It->second : NoKept;
    auto NextKept = Kept.begin();
    // The ids of the rows left out before position Row.
    const auto TakeKept = [&](int Row) {
        // Each row left out uses up one id. With a kept position of 2 and Next at 11001, rows 0
        // and 1 get 11001 and 11002, 11003 is passed over and row 2 gets 11004. Two rows left out
        // at the same place use up two ids.
        for (; NextKept != Kept.end() && *NextKept <= Row; ++NextKept) {
            SkipPageIds();
            // Next stops at a multiple of 1000, because that number is the id of another top menu:
            // after 10999 it stays at 11000 and no more ids are given.
            if (Next % 1000 != 0)
                ++Next;
        }
    };
    const QList<QAction*> Items = Menu->actions();
    for (int Row = 0; Row < Items.size(); ++Row) {
        QAction* A = Items[Row];
        TakeKept(Row);
        // A separator takes no id, but it counts as a row here just as it did when Add noted the
        // positions.
        if (A->isSeparator())
            continue;
        SkipPageIds();
        // The id belongs to the action, not to the row. A command named for two menus, as
        // actionBrowserTabClose is for File and Window, is numbered where the walk meets it first
        // and keeps that id in the second.
        if (GetItemTag(A).IsEmpty() && Next % 1000 != 0)
            SetItemTag(A, TTBCommandKey{Next++});
        // Next is passed by reference, so a submenu's entries follow its own id and the parent's
        // next row goes on after them. The two menus named here get an id themselves, but their
        // contents are not numbered.
        if (A->menu() && A->menu()->objectName() != QLatin1String("mitemScripts") &&
            A->menu()->objectName() != QLatin1String("mitemUserDefineTools"))
            TagItems(A->menu(), Next);
    }
    // Rows left out at the very end have the item count as their position, which the loop does not
    // reach. They must still use up their ids, since the parent menu goes on counting from Next.
    TakeKept(int(Items.size()));
}

namespace {

// Looks at the menu itself and then depth first through its submenus, so the first match in menu
// order wins. Null means that there is none.
QMenu* FindMenu(QMenu* Menu, const QString& ObjectName)
{
    if (Menu->objectName() == ObjectName)
        return Menu;
    for (QAction* A : Menu->actions())
        if (A->menu())
            if (QMenu* Found = FindMenu(A->menu(), ObjectName))
                return Found;
    return nullptr;
}

}  // namespace

QMenu* TMainMenuBar::Menu(const QString& ObjectName) const
{
    // Covers the bookmark menu and the reused tools menu as well, as both stand in FTop.
    for (QMenu* M : FTop)
        if (QMenu* Found = FindMenu(M, ObjectName))
            return Found;
    return nullptr;
}

// Shows or hides the page items of one menu, depending on whether the active page is an HTML
// document. Menus without page items are left alone.
void TMainMenuBar::ShowPageItems(QMenu* Menu, bool HTMLDocument)
{
    for (auto& [M, Items] : FPageItems) {
        if (M != Menu)
            continue;
        for (QAction* Item : Items) {
            // The flag is stored along with the visibility, so that a later MirrorCommand comes to
            // the same result while the menu is open or closed.
            Item->setProperty("PageItemHidden", !HTMLDocument);
            Item->setVisible(HTMLDocument);
        }
    }
    // The form commands follow everywhere they are bound.
    if (Menu->objectName() == QLatin1String("mitemTools"))
        for (const char16_t* Name : {u"actionGetFormData", u"actionSetFormData"})
            FActions.Action(QStringView(Name))->setVisible(HTMLDocument);
}

// Rebuilds the list of back or forward pages of the active browser. The hidden command item stays
// first, and the entries of the last opening are replaced.
void TMainMenuBar::FillHistoryMenu(bool Forward)
{
    QMenu* List = Menu(Forward ? QStringLiteral("mitemBrowserForward") : QStringLiteral("mitemBrowserBack"));
    if (!List)
        return;
    const auto Items = List->actions();
    // Runs from the last item down to index 1: with three items it deletes 2 and then 1, and
    // leaves the hidden item at 0. Deleting an action also takes it out of the menu.
    for (qsizetype I = Items.size(); I-- > 1;)
        delete Items[I];
    // With no active page the list stays empty but for the hidden item.
    TEmbeddedWB* B = FWindow.Pages().ActiveBrowser();
    if (!B)
        return;
    const TWendlarixOptions* O = FWindow.MainOptions();
    // The user's limit applies when there are options, otherwise the constant of 20.
    const int Max = O ? O->Browser->GetInteger(OptionIndex::Browser::MaxDropdownTravelLog) : HistoryMenuCount;
    TIETravelLog Log;
    Log.SetBrowser(B);
    // The nearest entry first; an item's offset is the number of items before it (the hidden
    // command item counts), negative for back entries.
    Log.OnEntry = [&](TIETravelLog*, const QString& Title, const QString& Url, bool& Cancel) {
        // Only the hidden item is there at the first entry, so its offset is 1, the next one's is
        // 2, and so on; going back they become -1 and -2.
        const int Offset = int(List->actions().size());
        // Matters for a limit below 1: the first offset is already too large, and nothing is
        // added.
        if (Offset > Max) {
            Cancel = true;
            return;
        }
        // A page without a title is listed by its address. Doubling the ampersand makes a menu
        // show "A&B" as written, instead of taking the B as a mnemonic.
        QString Caption = Title.isEmpty() ? Url : Title;
        QAction* Item = List->addAction(Caption.replace(u'&', QStringLiteral("&&")));
        Item->setStatusTip(Url);
        Item->setProperty("GeneratedMenuItem", true);
        // Captured by value, because the click comes long after this method has returned. The
        // offset counts within the history of B, so the click does nothing when another page has
        // become active.
        connect(Item, &QAction::triggered, this, [this, B, Offset, Forward] {
            if (FWindow.Pages().ActiveBrowser() != B)
                return;
            TIETravelLog Travel;
            Travel.SetBrowser(B);
            Travel.TravelTo(Forward ? Offset : -Offset);
        });
        // Stops the walk once the list is full: with a limit of 20, the entry at offset 20 is
        // added and is the last.
        Cancel = Offset >= Max;
    };
    if (Forward)
        Log.EnumerateForward();
    else
        Log.EnumerateBack();
}

namespace {

// Frees the items after Separator (all of them when it is absent), from the last one back.
void ClearAfter(QMenu* Menu, const QString& SeparatorName)
{
    // The menu comes from a lookup by name, which gives null when it is not in the bar.
    if (!Menu)
        return;
    const auto Items = Menu->actions();
    for (qsizetype I = Items.size(); I-- > 0;) {
        // The separator itself stays, so the menu can be filled and cleared again. An empty name
        // matches nothing, and the whole menu is cleared.
        if (!SeparatorName.isEmpty() && Items[I]->objectName() == SeparatorName)
            break;
        Menu->removeAction(Items[I]);
        // A submenu goes with its item; an item owned elsewhere only leaves the menu.
        QObject* Owned = Items[I]->menu() ? static_cast<QObject*>(Items[I]->menu()) : Items[I];
        // Only children of this menu are deleted, so a command that belongs to another object
        // survives. For a submenu the menu is deleted and not its action, since a QMenu owns its
        // menu action and takes it along.
        if (Owned->parent() == Menu)
            delete Owned;
    }
}

}  // namespace

// The fixed group commands and the open pages' separator-free rows above the mark are kept; only
// rows added after the mark go.
void TMainMenuBar::ClearGroupsMenu() { ClearAfter(Menu(QStringLiteral("mitemGroups")), QStringLiteral("mitemSeparatorGroup")); }
void TMainMenuBar::ClearProxiesMenu() { ClearAfter(Menu(QStringLiteral("mitemProxies")), QStringLiteral("mitemSeparatorProxy")); }
void TMainMenuBar::ClearStyleSheetMenu()
{
    ClearAfter(Menu(QStringLiteral("mitemStyleSheets")), QStringLiteral("mitemSeparatorStyleSheet"));
}
// This submenu is made without fixed rows, so no separator is named and everything in it is
// removed.
void TMainMenuBar::ClearSecurityGroupMenu() { ClearAfter(Menu(QStringLiteral("mitemSecurityGroup")), QString()); }
