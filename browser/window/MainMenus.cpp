#include "browser/window/MainMenus.h"
#include "browser/automation/AutomationServer.h"

#include "browser/commands/ActionRegistry.h"
#include "browser/commands/MainCommandSet.h"

#include "RUV/RuvFileUtils.h"
#include "RUV/RuvImages.h"
#include "bookmarks/FolderMenus.h"
#include "bookmarks/LaunchToolSettings.h"
#include "bookmarks/SystemMenus.h"
#include "bookmarks/editor/BookmarkEditor.h"
#include "browser/pages/BrowserStates.h"
#include "browser/pages/EmbeddedWB.h"
#include "browser/pages/MainPages.h"
#include "browser/frame/MainFrame.h"
#include "browser/frame/MainStatusPanels.h"
#include "browser/frame/MainToolbars.h"
#include "browser/frame/SideBar.h"
#include "browser/stores/StoreSteps.h"
#include "browser/address/LinkBar.h"
#include "browser/window/Main.h"
#include "browser/window/MainBookmarkEditor.h"
#include "browser/window/MainOptionIndexes.h"
#include "controls/FlatTabs.h"
#include "platform/AppException.h"
#include "settings/SideFiles.h"

#include <QAction>
#include <QApplication>
#include <QDesktopServices>
#include <QEvent>
#include <QFocusEvent>
#include <QFileInfo>
#include <QMenu>
#include <QToolBar>
#include <QToolButton>
#include <QUrl>
#include <utility>

namespace {

const QString SToolsFile = QStringLiteral("Tools.dat");
const QString SBookmarkHistoryFile = QStringLiteral("BookmarkHistory.ini");
const QString SBookmarkStrip = QStringLiteral("Bookmark.bmp");

// Command ids of the main-menu items: a top menu at 10000 + 1000 k, its entries after it.
constexpr int BookmarksMenuTag = 14000;
constexpr int ToolsMenuTag = 15000;

// The bookmark menu's items are as wide as this at most.
constexpr int BookmarkMenuMaxWidth = 300;

QMenu* NewMenu(const QString& Title, const char* Name, QWidget* Parent)
{
    auto* M = new QMenu(Title, Parent);
    M->setObjectName(QLatin1String(Name));
    return M;
}

// A top-level menu of the bar opens at a click, as a menu bar's do.
void AddToBar(QToolBar* Bar, QMenu* Menu, QAction* Before)
{
    Bar->insertAction(Before, Menu->menuAction());
    if (auto* Button = qobject_cast<QToolButton*>(Bar->widgetForAction(Menu->menuAction())))
        Button->setPopupMode(QToolButton::InstantPopup);
}

// The scripts menu lists script files; folders pass so their scripts are found.
void ScriptFilter(TFindDataTree*, const QString&, const TWin32FindData& Entry, bool& Accept)
{
    if (Entry.IsFolder())
        return;
    const QString Ext = QFileInfo(Entry.FileName).suffix().toLower();
    Accept = Ext == QLatin1String("js") || Ext == QLatin1String("vbs");
}

// Folders left without scripts, and the folders scripts keep their own files in, are no menus.
void PruneScriptFolders(TFindDataTree& Tree)
{
    for (int I = Tree.Count(); I-- > 0;) {
        TFindDataNode* Node = Tree.GetFindNode(I);
        if (!Node->FindData.IsFolder())
            continue;
        const QString& Name = Node->FindData.FileName;
        if (Node->ChildCount() == 0 || Name.compare(QLatin1String("$working"), Qt::CaseInsensitive) == 0 ||
            Name.compare(QLatin1String("$OnDoubleClick"), Qt::CaseInsensitive) == 0)
            Tree.DeleteNode(Node);
    }
}

// Widgets get the window's tooltip time when they first show a tooltip.
class THintHidePause : public QObject {
public:
    THintHidePause(QWidget* Window, int Milliseconds) : QObject(Window), FWindow(Window), FPause(Milliseconds) {}
    bool eventFilter(QObject* Watched, QEvent* Event) override
    {
        if (Event->type() == QEvent::ToolTip)
            if (auto* W = qobject_cast<QWidget*>(Watched); W && W->toolTipDuration() < 0 && W->window() == FWindow)
                W->setToolTipDuration(FPause);
        return false;
    }

private:
    QWidget* FWindow;
    int FPause;
};

}  // namespace

void InstallHintHidePause(QWidget* Window, int Milliseconds)
{
    qApp->installEventFilter(new THintHidePause(Window, Milliseconds));
}

TMainMenus::TMainMenus(TformMain& Window) : QObject(&Window), FWindow(Window)
{
    setObjectName(QStringLiteral("MainMenus"));
    CreateBookmarkMenus();
    CreateToolMenus();
    CreateSystemMenu();
    CreateTabMenu();
    InstallHintHidePause(&Window, MainHintHidePause);
}

TMainMenus::~TMainMenus()
{
    // The bookmark menu belongs to the stores and may outlive this host.
    if (FBookmarkMenu) {
        FBookmarkMenu->OnSelected = nullptr;
        FBookmarkMenu->SetTargetMenuItem(static_cast<QWidget*>(nullptr));
    }
    if (FWindow.Toolbars().LaunchMenuSource() == this)
        FWindow.Toolbars().SetLaunchMenu(nullptr);
}

QString TMainMenus::DataFile(const QString& Name) const
{
    const QString Data = FWindow.DataPath();
    return Data.isEmpty() ? QString() : Data + Name;
}

// --- creation

void TMainMenus::CreateBookmarkMenus()
{
    imgsBookmark = new TImageList(16, 16, this);
    imgsBookmark->setObjectName(QStringLiteral("imgsBookmark"));
    const QString Strip = DefaultFilesDir() + SBookmarkStrip;
    if (QFileInfo(Strip).isFile())
        RunStoreStep(QStringLiteral("not loaded: ") + Strip, [&] { LoadImageStrip(*imgsBookmark, Strip, clNone); });

    mitemBookmarks = NewMenu(QStringLiteral("ブックマーク(&B)"), "mitemBookmarks", &FWindow);
    SetItemTag(mitemBookmarks->menuAction(), TTBCommandKey{BookmarksMenuTag});
    mitemBookmarkFileRecentry = NewMenu(QStringLiteral("最近使ったブックマークファイル(&R)"), "mitemBookmarkFileRecentry", &FWindow);
    SetItemTag(mitemBookmarkFileRecentry->menuAction(), TTBCommandKey{BookmarksMenuTag + 1});
    mitemBookmarks->addMenu(mitemBookmarkFileRecentry);
    AddToBar(FWindow.Toolbars().MainMenuBar(), mitemBookmarks, FWindow.ToolsMenu() ? FWindow.ToolsMenu()->menuAction() : nullptr);

    FHistoryMenu = std::make_unique<TTBHistoryMenu>();
    FHistoryMenu->AutoClimb = false;
    FHistoryMenu->SetIconSize(icSmall);
    FHistoryMenu->SetTargetMenuItem(mitemBookmarkFileRecentry);
    KeepInDataFile(*FHistoryMenu, SBookmarkHistoryFile);
}

void TMainMenus::KeepInDataFile(TBaseMenuCreator& Menu, const QString& Name)
{
    Menu.OnOpen = [this, Name](TBaseMenuCreator* Sender) {
        const QString File = DataFile(Name);
        if (!File.isEmpty() && QFileInfo(File).isFile())
            Sender->LoadFromFile(File);
    };
    Menu.OnClose = [this, Name](TBaseMenuCreator* Sender) {
        const QString File = DataFile(Name);
        if (!File.isEmpty())
            Sender->SaveToFile(File);
    };
}

void TMainMenus::CreateToolMenus()
{
    QMenu* Tools = FWindow.ToolsMenu();
    SetItemTag(Tools->menuAction(), TTBCommandKey{ToolsMenuTag});
    if (FWindow.ThemeEditAction() && GetItemTag(FWindow.ThemeEditAction()).IsEmpty())
        SetItemTag(FWindow.ThemeEditAction(), TTBCommandKey{ToolsMenuTag + 1});
    Tools->addSeparator();
    mitemUserDefineTools = NewMenu(QStringLiteral("ユーザー定義ツール(&U)"), "mitemUserDefineTools", &FWindow);
    SetItemTag(mitemUserDefineTools->menuAction(), TTBCommandKey{ToolsMenuTag + 2});
    Tools->addMenu(mitemUserDefineTools);
    mitemScripts = NewMenu(QStringLiteral("スクリプト(&S)"), "mitemScripts", &FWindow);
    SetItemTag(mitemScripts->menuAction(), TTBCommandKey{ToolsMenuTag + 3});
    Tools->addMenu(mitemScripts);
    connect(mitemScripts, &QMenu::aboutToShow, this, [this] {
        if (FScriptsCleared)
            GuardedCall([this] { RebuildScriptsMenu(); });
    });

    FLaunchMenu = std::make_unique<TTBLaunchMenu>();
    FLaunchMenu->FullyBuild = true;
    FLaunchMenu->AutoReduction = true;
    FLaunchMenu->SetIconSize(icSmall);
    const TLaunchMacroList Macros = StandardLaunchMacros();
    FLaunchMenu->SetMacros(&Macros);
    FLaunchMenu->SetTargetMenuItem(mitemUserDefineTools);
    KeepInDataFile(*FLaunchMenu, SToolsFile);
    FLaunchMenu->OnEdit = [this](TBaseMenuCreator*, bool& Modified) { LaunchMenuEdit(Modified); };
    // The tools stand in the main menu as commands of their own: each item's Tag is its node,
    // so a toolbar can carry it.
    FLaunchMenu->OnCreatedMenuItems = [this](TBaseMenuCreator*, TTBMenuItemList& List) { TagLauncherItems(List); };
    FLaunchMenu->OnCreatedSubItems = [this](TBaseMenuCreator*, TCustomNode*, TTBMenuItemList& List) { TagLauncherItems(List); };
    ConnectMenuHost(this, nullptr, FLaunchMenu.get(), FHistoryMenu.get());
    FWindow.Toolbars().SetLaunchMenu(this);

    FScripts = TCustomTree::New<TFindDataTree>();
    FScripts->FilterProc = &ScriptFilter;
    FScripts->OnClick = [this](TTBCustomItem* Item) { RunScript(Item); };
    FScripts->OnCreatedMenuItem = [this](TFindDataTree*, TTBCustomItem* Item, TFindDataNode* Node) {
        if (Node->FindData.IsFolder())
            return;
        const TWendlarixOptions* O = FWindow.MainOptions();
        Item->setEnabled(O && O->General->GetBoolean(OptionIndex::GeneralAllowScript));
        // Chosen, it says so again in a message.
        if (const QString Why = ScriptCannotRunReason(Node->FindData.FileName); !Why.isEmpty()) {
            Item->setToolTip(Why);
            Item->setStatusTip(Why);
            // A menu shows its items' hints only when told to (the item stands in it by now).
            for (QObject* Shown : Item->associatedObjects())
                if (auto* Menu = qobject_cast<QMenu*>(Shown))
                    Menu->setToolTipsVisible(true);
        }
    };
}

void TMainMenus::CreateSystemMenu()
{
    actionVisibilityToggleMainMenu = FWindow.Actions().Action(u"actionVisibilityToggleMainMenu");
    // Its handler is the layout commands' (LayoutCommands.cpp).
    pmenuSystem = NewMenu(QString(), "pmenuSystem", &FWindow);
    pmenuSystem->addAction(actionVisibilityToggleMainMenu);
    // The desktop's window menu is not the program's: the items go to the window itself (their
    // shortcuts work while the main menu is hidden) and to the tray icon's menu, which the tray
    // icon hands over when the window makes it.
    FSystemMenu = new TSystemMenu(&FWindow);
    FSystemMenu->SetPosition(5);
    FSystemMenu->SetPopupMenu(pmenuSystem);
    FSystemMenu->Loaded();
}

// The tab commands the window has so far; each works on the tab the menu was opened on.
void TMainMenus::CreateTabMenu()
{
    QMenu* Menu = FWindow.Pages().TabMenu();
    TCommandHandlers& Handlers = FWindow.CommandHandlers();
    QAction* Close = FWindow.Actions().Action(u"actionBrowserTabClose");
    Handlers.Add(QStringLiteral("actionBrowserTabClose"), [this](const TCommandInvocation&) { FWindow.Pages().CloseBrowserTab(TargetTab(), false); });
    QAction* Close2 = FWindow.Actions().Action(u"actionBrowserTabClose2");
    Handlers.Add(QStringLiteral("actionBrowserTabClose2"), [this](const TCommandInvocation&) { FWindow.Pages().CloseBrowserTab(TargetTab(), true); });
    QAction* Lock = FWindow.Actions().Action(u"actionBrowserNavigateLock");
    Handlers.Add(QStringLiteral("actionBrowserNavigateLock"), [this](const TCommandInvocation&) { FWindow.Pages().actionBrowserNavigateLockExecute(); });
    QAction* Next = FWindow.Actions().Action(u"actionBrowserTabNext");
    Handlers.Add(QStringLiteral("actionBrowserTabNext"), [this](const TCommandInvocation&) {
        FWindow.Pages().ActivateBrowserTab((FWindow.Pages().TabStrip()->ActiveIndex() + 1) % std::max(1, FWindow.Pages().TabStrip()->Tabs()->Count()));
    });
    QAction* Prev = FWindow.Actions().Action(u"actionBrowserTabPrev");
    Handlers.Add(QStringLiteral("actionBrowserTabPrev"), [this](const TCommandInvocation&) {
        const int Count = FWindow.Pages().TabStrip()->Tabs()->Count();
        FWindow.Pages().ActivateBrowserTab(Count ? (FWindow.Pages().TabStrip()->ActiveIndex() + Count - 1) % Count : -1);
    });
    Menu->addAction(Close);
    Menu->addAction(Close2);
    Menu->addSeparator();
    Menu->addAction(Lock);
    Menu->addSeparator();
    Menu->addAction(Next);
    Menu->addAction(Prev);
    // The lock's check shows the state of the tab the menu opens on.
    connect(Menu, &QMenu::aboutToShow, this, [this, Lock] {
        const int Target = FWindow.Pages().TabStates().TargetIndex;
        const int Index = Target >= 0 ? Target : FWindow.Pages().TabStrip()->ActiveIndex();
        auto* B = Index >= 0 ? static_cast<TEmbeddedWB*>(FWindow.Pages().TabStrip()->Tabs()->Objects(Index)) : nullptr;
        const TBrowserStates* S = B ? FWindow.Pages().BrowserStatesOf(B) : nullptr;
        Lock->setChecked(S && S->NavigateLock);
    });
    // A menu closed without a choice leaves no target for the next command.
    connect(Menu, &QMenu::aboutToHide, this, [this] {
        QMetaObject::invokeMethod(this, [this] { FWindow.Pages().TabStates().TargetIndex = -1; }, Qt::QueuedConnection);
    });
}

int TMainMenus::TargetTab()
{
    const int Target = std::exchange(FWindow.Pages().TabStates().TargetIndex, -1);
    return Target >= 0 ? Target : FWindow.Pages().TabStrip()->ActiveIndex();
}

// --- first activation and close

void TMainMenus::Open()
{
    OpenBookmarkMenu();
    OpenOtherMenus();
}

void TMainMenus::OpenOtherMenus()
{
    RunStoreStep(QStringLiteral("not loaded: ") + DataFile(SBookmarkHistoryFile), [&] { FHistoryMenu->Open(); });
    RunStoreStep(QStringLiteral("not loaded: ") + DataFile(SToolsFile), [&] { FLaunchMenu->Open(); });
    RebuildScriptsMenu();
}

void TMainMenus::OpenBookmarkMenu()
{
    FBookmarkMenu = FWindow.Stores().BookmarkMenu();
    if (!FBookmarkMenu)
        return;
    FBookmarkMenu->MaxWidth = BookmarkMenuMaxWidth;
    FBookmarkMenu->SetImages(imgsBookmark);
    // Bookmark items are generated: no toolbar takes them as commands.
    FBookmarkMenu->OnCreateMenuItem = [this](TBaseMenuCreator*, TItemType Type, TTBCustomItem*& Result) {
        Result = new TTBCustomItem(Type == ntFolder || Type == ntSeparator ? Type : TItemType(ntItem), FBookmarkMenu);
        Result->setProperty("GeneratedMenuItem", true);
    };
    FBookmarkMenu->SetTargetMenuItem(mitemBookmarks);
    ConnectMenuHost(this, FBookmarkMenu, nullptr, nullptr);
    FBookmarkMenu->Open();
    FBookmarkMenu->Rebuild();
}

void TMainMenus::Close()
{
    if (FBookmarkMenu)
        FBookmarkMenu->Close();
    FHistoryMenu->Close();
}

void TMainMenus::ClearScriptsMenu()
{
    for (QAction* A : mitemScripts->actions())
        if (auto* Item = qobject_cast<TTBCustomItem*>(A); Item && Item->parent() == mitemScripts)
            delete Item;
    FScripts->Clear();
    FScriptsCleared = true;
}

void TMainMenus::RebuildScriptsMenu()
{
    ClearScriptsMenu();
    FScriptsCleared = false;
    if (FWindow.Pages().ScriptsPath().isEmpty())
        return;
    FScripts->ScanFolder(FWindow.Pages().ScriptsPath());
    PruneScriptFolders(*FScripts);
    FScripts->BuildMenu(mitemScripts);
}

void TMainMenus::TagLauncherItems(TTBMenuItemList& List)
{
    for (int I = 0; I < List.Count(); ++I) {
        auto* Item = qobject_cast<TTBCustomItem*>(List.GetItem(I));
        if (Item && Item->Tag && Item->ItemType() != ntSeparator)
            SetItemTag(Item, TTBCommandKey{0, Item->Tag});
    }
}

void TMainMenus::RunScript(TTBCustomItem* Item)
{
    if (!Item || !Item->Tag)
        return;
    const QString Path = FScripts->GetFullPath(Item->Tag);
    if (!QFileInfo(Path).isFile())
        return;
    if (OnRunScript)
        OnRunScript(Path);
    else
        QDesktopServices::openUrl(QUrl::fromLocalFile(Path));
}

// --- the host

QString TMainMenus::ActivePageURL() const
{
    const TEmbeddedWB* B = FWindow.Pages().ActiveBrowser();
    return B ? B->LocationURL() : QString();
}

QString TMainMenus::BookmarkFileName() const
{
    return FWindow.BookmarkFileName();
}

void TMainMenus::OpenBookmark(const TBookmarkItemData& Data)
{
    FWindow.Pages().OpenURL(Data.URL, &Data, true);
}

void TMainMenus::LoadBookmarkFile(const QString& FileName)
{
    TMainStores& Stores = FWindow.Stores();
    TWendlarixOptions* O = FWindow.MainOptions();
    if (!O || FileName.trimmed().isEmpty())
        return;
    // The edits of the current file are not dropped by the switch (a file with none is left as
    // it is: another program may have written it).
    QString Error;
    if (FWindow.BookmarksUnsaved() && !Stores.SaveBookmarkFile(Error)) {
        if (!Stores.BookmarkFileUnreadable())
            throw Exception(QStringLiteral("ブックマークファイル %1 を保存できませんでした。\n%2").arg(Stores.BookmarkFileName(), Error));
        // A file that could not be read at start is left as it is; this session's bookmarks
        // would go with the switch, so another file is offered for them first.
        if (FWindow.BookmarksUnsaved() && !OfferBookmarksElsewhere(FWindow, false))
            return;
    }
    ReplaceBookmarksFromFile(FileName);
}

void TMainMenus::ReplaceBookmarksFromFile(const QString& FileName)
{
    TMainStores& Stores = FWindow.Stores();
    TWendlarixOptions* O = FWindow.MainOptions();
    if (!O || FileName.trimmed().isEmpty())
        return;
    // A file that cannot be read is not switched to: the browser stays with the current file and
    // its tree, and the unreadable one is never written over.
    if (QFileInfo(FileName).isFile())
        CheckBookmarkFileReadable(FileName);

    // Nothing keeps a node of the tree that the load replaces: the editor lets go of it (its
    // undo history, marks, query rows and title requests) and is bound to the new one after.
    TformBookmarkEdit* Editor = BookmarkEditorOf(FWindow);
    const bool EditorBound = Editor && Editor->Tree();
    if (Editor)
        Editor->Unbind();
    const QString Old = Stores.BookmarkFileName();
    if (!Old.isEmpty())
        FHistoryMenu->AddHistory(Old);
    O->Bookmark->SetString(OptionIndex::Bookmark::FileName, FileName);
    Stores.OpenBookmarks();
    if (QFileInfo(FileName).isFile())
        FHistoryMenu->RemoveHistory(FileName);
    // An editor not bound yet is bound once the window has docked it.
    if (EditorBound && Stores.BookmarkMenu()) {
        Editor->ShowEditor(Stores.BookmarkMenu());
        Editor->SetFileName(Stores.BookmarkFileName());
    }
    RebuildLinkBar(FWindow);
}

void TMainMenus::CheckBookmarkFileReadable(const QString& FileName)
{
    // Read by the bookmark menu's own rules into a menu of its own, so the shown tree stays.
    TTBBookmarkMenu Trial;
    try {
        Trial.LoadFromFile(FileName);
    } catch (const std::exception& E) {
        throw Exception(QStringLiteral("ブックマークファイル %1 を読み込めませんでした。\n%2").arg(FileName, StoreErrorMessage(E)));
    }
}

void TMainMenus::StartProgram(const TLaunchCommand& Command)
{
    const bool Started = OnStartProgram ? OnStartProgram(Command) : StartLaunchCommand(Command);
    if (!Started)
        qCWarning(lcMain).noquote() << "cannot start" << Command.Program;
}

// --- the bookmark-tree focus handlers

void TMainMenus::InstallBookmarkTreeFocusHandlers(TformBookmarkEdit* Editor)
{
    DetachBookmarkTreeFocusHandlers();
    FFocusEditor = Editor;
    if (Editor)
        Editor->vtBookmark->installEventFilter(this);
}

void TMainMenus::DetachBookmarkTreeFocusHandlers()
{
    vtBookmarkExit();
    if (FFocusEditor)
        FFocusEditor->vtBookmark->removeEventFilter(this);
    FFocusEditor = nullptr;
}

bool TMainMenus::eventFilter(QObject* Watched, QEvent* Event)
{
    if (FFocusEditor && Watched == FFocusEditor->vtBookmark) {
        if (Event->type() == QEvent::FocusIn)
            GuardedCall([this] { vtBookmarkEnter(); });
        else if (Event->type() == QEvent::FocusOut && static_cast<QFocusEvent*>(Event)->reason() != Qt::PopupFocusReason)
            GuardedCall([this] { vtBookmarkExit(); });
    }
    return QObject::eventFilter(Watched, Event);
}

void TMainMenus::vtBookmarkEnter()
{
    if (!FFocusEditor || !FLinkedMenus.empty())
        return;
    LinkSubitems(QStringLiteral("mitemEdit"), FFocusEditor->mitemEdit);
    LinkSubitems(QStringLiteral("mitemView"), FFocusEditor->mitemView);
}

void TMainMenus::vtBookmarkExit()
{
    for (TLinkedMenu& L : FLinkedMenus) {
        if (!L.Menu)
            continue;
        for (const QPointer<QAction>& A : L.Items) {
            if (!A)
                continue;
            L.Menu->removeAction(A);
            // The separator was the main menu's own; the editor's items stay the editor's.
            if (A->parent() == L.Menu)
                delete A.data();
        }
        if (QWidget* Caption = BarCaptionOf(L.Menu))
            Caption->setPalette(L.CaptionPalette);
    }
    FLinkedMenus.clear();
}

void TMainMenus::LinkSubitems(const QString& MainMenuName, QMenu* Items)
{
    QMenu* Menu = FWindow.CommandSet().MainMenu(MainMenuName);
    if (!Menu || !Items)
        return;
    TLinkedMenu L;
    L.Menu = Menu;
    L.Items.append(Menu->addSeparator());
    for (QAction* A : Items->actions()) {
        Menu->addAction(A);
        L.Items.append(A);
    }
    if (QWidget* Caption = BarCaptionOf(Menu)) {
        L.CaptionPalette = Caption->palette();
        QPalette P = Caption->palette();
        const QColor Highlight = QApplication::palette().color(QPalette::Highlight);
        P.setColor(QPalette::ButtonText, Highlight);
        P.setColor(QPalette::WindowText, Highlight);
        Caption->setPalette(P);
    }
    FLinkedMenus.push_back(std::move(L));
}

QWidget* TMainMenus::BarCaptionOf(QMenu* Menu) const
{
    QToolBar* Bar = FWindow.Toolbars().MainMenuBar();
    return Bar && Menu ? Bar->widgetForAction(Menu->menuAction()) : nullptr;
}

// --- the launcher's nodes for the toolbars

bool TMainMenus::Describe(TTBLauncherRef Node, TNodeInfo& Info) const
{
    TLaunchMenuTree* Tree = FLaunchMenu ? FLaunchMenu->GetTree() : nullptr;
    if (!Tree || !Node)
        return false;
    for (int I = 0; I < Tree->Count(); ++I) {
        TBaseLaunchNode* N = Tree->GetLaunchNode(I);
        if (N != Node)
            continue;
        Info = TNodeInfo();
        Info.Type = N->GetNodeType();
        Info.Caption = N->GetCaption();
        if (auto* Item = dynamic_cast<TLaunchItemNode*>(N)) {
            Info.Program = Item->Program;
            Info.Parameters = Item->Params;
            Info.WorkingDir = Item->Directory;
        }
        return true;
    }
    return false;
}

std::vector<TTBLauncherRef> TMainMenus::Nodes() const
{
    std::vector<TTBLauncherRef> R;
    TTBMenuItemTree* Items = FLaunchMenu ? FLaunchMenu->ItemTree() : nullptr;
    if (!Items)
        return R;
    for (int I = 0; I < Items->Count(); ++I)
        if (auto* Item = qobject_cast<TTBCustomItem*>(Items->GetMenuItem(I)); Item && Item->Tag)
            R.push_back(Item->Tag);
    return R;
}

// --- the window's image lists, as a theme reaches them

TImageList* TformMain::ImageList(TMainImageList Which) const
{
    switch (Which) {
    case ilMain:
        return FCommandSet ? FCommandSet->MainImages() : nullptr;
    case ilMainDisabled:
        return FCommandSet ? FCommandSet->MainDisabledImages() : nullptr;
    case ilSideBar:
        return FFrame ? FFrame->SideBar().Images() : nullptr;
    case ilStatusBar:
    case ilStatusBarDisabled: {
        TMainStatusPanels* Panels = TMainStatusPanels::Of(*this);
        return !Panels ? nullptr : Which == ilStatusBar ? Panels->Images() : Panels->DisabledImages();
    }
    case ilBrowserState:
        return FPages->StateImages();
    case ilBookmark:
        return FMenus ? FMenus->BookmarkImages() : nullptr;
    default:
        return nullptr;
    }
}

void TMainMenus::LaunchMenuEdit(bool& Modified)
{
    TWendlarixOptions* Options = FWindow.MainOptions();
    TformTBToolSetting Dialog(&FWindow);
    if (Options)
        Dialog.LoadSettings(Options);
    Modified = Dialog.Execute(FLaunchMenu.get());
    if (Options)
        Dialog.SaveSettings(Options);
    if (!Modified)
        return;
    const QString File = DataFile(SToolsFile);
    if (!File.isEmpty())
        FLaunchMenu->SaveToFile(File);
}
