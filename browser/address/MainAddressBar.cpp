/*
 * Builds the main window's search bar and address bar and turns what is typed or chosen in them
 * into commands, opened pages and started programs. RegisterAddressCommands creates the objects;
 * StartAddressBar later finds the bar and has it load pictures and pick an engine. The address
 * text lives in both the box and the page set, and FSyncing keeps one from echoing the other. The
 * engine choices made in the menu, the drop-downs or at start end in SelectSearchEngine, which
 * updates the widgets and the options together. The address-bar menu comes from a file in the data
 * folder, and RunAddressBarCommand carries out its items.
 */
#include "browser/address/MainAddressBar.h"

#include "bookmarks/BookmarkTrees.h"
#include "bookmarks/SearchEngines.h"
#include "bookmarks/SearchTexts.h"
#include "browser/address/AddressBarMenu.h"
#include "browser/address/AddressList.h"
#include "browser/address/DropTargets.h"
#include "browser/address/GeneratedMenus.h"
#include "browser/automation/AutomationServer.h"
#include "browser/window/MainMenus.h"
#include "browser/address/IEAddress.h"
#include "browser/address/LinkBar.h"
#include "browser/address/SearchDropDown.h"
#include "browser/commands/CommandHandlers.h"
#include "browser/frame/MainSearch.h"
#include "browser/frame/MainToolbars.h"
#include "browser/frame/WebSearch.h"
#include "controls/FlatTabs.h"
#include "browser/pages/MainPages.h"
#include "browser/stores/MainStores.h"
#include "browser/window/Main.h"
#include "Common/IniTrees.h"
#include "platform/AppException.h"
#include "platform/ImageList.h"
#include "platform/WholeFileWriter.h"
#include "RUV/RuvImages.h"
#include "browser/stores/StoreSteps.h"
#include "settings/OptionIndexes.h"
#include "settings/OutsideBrowser.h"
#include "settings/SideFiles.h"
#include "settings/WendlarixOptions.h"
#include "platform/MenuCaptions.h"

#include <QAction>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QDrag>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QProcess>
#include <QStackedWidget>
#include <QStyle>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QScopedValueRollback>
#include <QUrl>

namespace {

// Stands in for the engine's title on the engine button and in the search button's hint while
// neither an engine nor a group is selected.
const QString SNoEngine = QStringLiteral("検索エンジンを選択してください");
// The user's copy has this name in the data folder; the default it is copied from has the same
// name with a "$" after it.
const QString SAddressBarMenuFile = QStringLiteral("AddressBarMenu.ini");

// Key handling of the search box: Enter searches, Shift+F4 toggles the drop-down.
class TSearchBoxKeys : public QObject {
public:
    // Parent is the watched line edit, so the filter is deleted along with it.
    TSearchBoxKeys(TMainAddressBar& Bar, QObject* Parent) : QObject(Parent), FBar(Bar) {}
    bool eventFilter(QObject* Watched, QEvent* Event) override
    {
        if (Event->type() == QEvent::KeyPress) {
            auto* K = static_cast<QKeyEvent*>(Event);
            const bool Enter = K->key() == Qt::Key_Return || K->key() == Qt::Key_Enter;
            // The modifiers must be exactly Shift, so Ctrl+Shift+F4 passes on to the box, while
            // Enter counts with whatever modifiers are held.
            const bool ShiftF4 = K->key() == Qt::Key_F4 && K->modifiers() == Qt::ShiftModifier;
            if (Enter || ShiftF4) {
                GuardedCall([&] { FBar.comboSearchTextKeyDown(K->key(), K->modifiers()); });
                // The key stops here: the line edit gets neither Enter nor Shift+F4, so nothing
                // else reacts to the same press.
                return true;
            }
        }
        return QObject::eventFilter(Watched, Event);
    }

private:
    TMainAddressBar& FBar;
};

}  // namespace

TMainAddressBar::TMainAddressBar(TformMain& Window) : QObject(&Window), FWindow(Window)
{
    // Of finds the bar by this name, so the two strings have to stay the same.
    setObjectName(QStringLiteral("MainAddressBar"));
    // One line below the standard toolbar: the search bar, then the address bar, which as the
    // line's last toolbar takes the rest of its width.
    FWindow.addToolBarBreak(Qt::TopToolBarArea);
    // Both bars must exist before the connections below, which use comboAddress.
    CreateSearchBar();
    CreateAddressBar();
    // The box and the page set hold the same text: typing goes to the page set (the go command
    // reads it there), a shown page's address comes back into the box.
    connect(&FWindow.Pages(), &TMainPages::AddressChanged, this, [this](const QString& Text) {
        // Setting the box's text emits editTextChanged, which would send the text straight back to
        // the page set; FSyncing breaks that loop. Equal text is left alone because setting it
        // again would move the cursor to the end.
        if (FSyncing || comboAddress->currentText() == Text)
            return;
        const QScopedValueRollback<bool> Guard(FSyncing, true);
        comboAddress->setEditText(Text);
    });
    connect(comboAddress, &QComboBox::editTextChanged, this, [this](const QString& Text) {
        if (FSyncing)
            return;
        // The same guard in the other direction: an AddressChanged sent while the page set takes
        // the text does not write into the box the user is typing in. The rollback restores the
        // flag on every way out, an exception included.
        const QScopedValueRollback<bool> Guard(FSyncing, true);
        FWindow.Pages().SetAddressText(Text);
    });
}

TMainAddressBar::~TMainAddressBar()
{
    // A drop-down still open goes without telling a half-destroyed bar.
    for (TSearchDropDown* D : {FTextDropDown.data(), FEngineDropDown.data()})
        if (D) {
            // The callback captures this bar and calls SearchDropDownClosed, so it has to be
            // cleared before the delete that could set it off.
            D->OnClosed = nullptr;
            delete D;
        }
}

TMainAddressBar* TMainAddressBar::Of(const TformMain& Window)
{
    // Gives null until the constructor has run for this window. Only direct children are looked
    // at, which is enough because the constructor makes the bar a child of the window.
    return Window.findChild<TMainAddressBar*>(QStringLiteral("MainAddressBar"), Qt::FindDirectChildrenOnly);
}

void TMainAddressBar::CreateAddressBar()
{
    toolbarAddress = new QToolBar(QStringLiteral("アドレスバー"), &FWindow);
    toolbarAddress->setObjectName(QStringLiteral("toolbarAddress"));
    FWindow.addToolBar(Qt::TopToolBarArea, toolbarAddress);
    // A right click outside its boxes opens the window's toolbar menu, as on the other toolbars.
    FWindow.Toolbars().AttachToolbarPopup(toolbarAddress);
    auto* labelAddress = new QLabel(QStringLiteral("アドレス "), toolbarAddress);
    labelAddress->setObjectName(QStringLiteral("labelAddress"));
    toolbarAddress->addWidget(labelAddress);
    comboAddress = new TIEAddress(toolbarAddress);
    comboAddress->setObjectName(QStringLiteral("comboAddress"));
    comboAddress->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // The box keeps no file of its own: it asks the bar for its items and reports changes through
    // these two callbacks, and the bar reads and writes the list.
    comboAddress->OnGetItems = [this](TIEAddress*) { comboAddressGetItems(); };
    comboAddress->OnUpdateItems = [this](TIEAddress*) { comboAddressUpdateItems(); };
    comboAddress->OnKeyDown = [this](TIEAddress*, int Key, Qt::KeyboardModifiers M) {
        GuardedCall([&] { comboAddressKeyDown(Key, M); });
    };
    comboAddress->OnIconDblClick = [this](TIEAddress*) { GuardedCall([&] { comboAddressIconDblClick(); }); };
    comboAddress->OnIconDragging = [this](TIEAddress*) { GuardedCall([&] { comboAddressIconDragging(); }); };
    toolbarAddress->addWidget(comboAddress);
    btnBrowserGo = new QToolButton(toolbarAddress);
    btnBrowserGo->setObjectName(QStringLiteral("btnBrowserGo"));
    btnBrowserGo->setText(QStringLiteral("移動"));
    btnBrowserGo->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    // Only the look is borrowed from the action. The click goes to btnBrowserGoClick instead,
    // since with the extended menu on the button opens a menu rather than going to the address.
    if (QAction* Go = FWindow.FindAction(QStringLiteral("actionBrowserGo"))) {
        btnBrowserGo->setIcon(Go->icon());
        btnBrowserGo->setToolTip(Go->statusTip());
    }
    connect(btnBrowserGo, &QToolButton::clicked, this, [this] { GuardedCall([&] { btnBrowserGoClick(); }); });
    toolbarAddress->addWidget(btnBrowserGo);
    pmenuAddressBar = new QMenu(&FWindow);
    pmenuAddressBar->setObjectName(QStringLiteral("pmenuAddressBar"));
    // The menu is still empty here; RebuildAddressBarMenu fills it. The one connection on the top
    // menu serves rebuilt items and those in submenus as well, so a rebuild needs no new
    // connection.
    connect(pmenuAddressBar, &QMenu::triggered, this, [this](QAction* A) { GuardedCall([&] { RunAddressBarCommand(A); }); });
}

void TMainAddressBar::CreateSearchBar()
{
    toolbarSearch = new QToolBar(QStringLiteral("検索バー"), &FWindow);
    toolbarSearch->setObjectName(QStringLiteral("toolbarSearch"));
    FWindow.addToolBar(Qt::TopToolBarArea, toolbarSearch);
    FWindow.Toolbars().AttachToolbarPopup(toolbarSearch);
    auto* labelSearchText = new QLabel(QStringLiteral("検索 "), toolbarSearch);
    labelSearchText->setObjectName(QStringLiteral("labelSearchText"));
    toolbarSearch->addWidget(labelSearchText);
    comboSearchEngine = new QToolButton(toolbarSearch);
    comboSearchEngine->setObjectName(QStringLiteral("comboSearchEngine"));
    comboSearchEngine->setText(SNoEngine);
    comboSearchEngine->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    comboSearchEngine->setArrowType(Qt::NoArrow);
    // Acts only with FForcePopup set; otherwise a left press is used up in eventFilter and the
    // mouse produces no click.
    connect(comboSearchEngine, &QToolButton::clicked, this, [this] {
        if (FForcePopup)
            GuardedCall([&] { comboSearchEnginePopup(); });
    });
    // Without ForcePopup the press itself opens the drop-down (eventFilter).
    comboSearchEngine->installEventFilter(this);
    comboSearchEngine->setContextMenuPolicy(Qt::CustomContextMenu);
    // The menu is read from the field at the moment of the right click, so the one made by
    // RecreateSearchEngineMenu is used without connecting again. This way to the menu is open in
    // both modes.
    connect(comboSearchEngine, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& At) { pmenuSearchEngine->popup(comboSearchEngine->mapToGlobal(At)); });
    // Empty until Start loads the strip. SelectSearchEngine checks the count, so it also works
    // with no pictures at all.
    imgsSearchEngine = new TImageList(16, 16, this);
    pmenuSearchEngine = NewSearchEngineMenu();
    toolbarSearch->addWidget(comboSearchEngine);
    comboSearchText = new QLineEdit(toolbarSearch);
    comboSearchText->setObjectName(QStringLiteral("comboSearchText"));
    // The address box takes the width of the line; the search box keeps its own.
    comboSearchText->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    comboSearchText->setFixedWidth(220);
    comboSearchText->setClearButtonEnabled(false);
    // The selected engine's picture inside the box. It starts hidden because it has no icon yet;
    // from then on UpdateSearchImage decides whether it shows.
    FSearchImage = comboSearchText->addAction(QIcon(), QLineEdit::LeadingPosition);
    FSearchImage->setVisible(false);
    // Without a desktop icon theme the style's arrow stands in: an action with no picture would
    // be a button nobody sees.
    QAction* Drop = comboSearchText->addAction(
        QIcon::fromTheme(QStringLiteral("go-down"), comboSearchText->style()->standardIcon(QStyle::SP_ArrowDown)),
        QLineEdit::TrailingPosition);
    Drop->setObjectName(QStringLiteral("actionSearchTextDropDown"));
    Drop->setText(QStringLiteral("▼"));
    connect(Drop, &QAction::triggered, this, [this] { GuardedCall([&] { ToggleSearchTextDropDown(); }); });
    comboSearchText->installEventFilter(new TSearchBoxKeys(*this, comboSearchText));
    toolbarSearch->addWidget(comboSearchText);
    btnBrowserWebSearch = new QToolButton(toolbarSearch);
    btnBrowserWebSearch->setObjectName(QStringLiteral("btnBrowserWebSearch"));
    btnBrowserWebSearch->setText(QStringLiteral("検索"));
    btnBrowserWebSearch->setToolTip(SNoEngine);
    connect(btnBrowserWebSearch, &QToolButton::clicked, this,
            [this] { GuardedCall([&] { actionBrowserWebSearchExecute(); }); });
    toolbarSearch->addWidget(btnBrowserWebSearch);
}

void TMainAddressBar::Start()
{
    TWendlarixOptions* O = FWindow.MainOptions();
    comboAddress->LoadItems();
    // The pictures are optional: without the strip the engines show none.
    if (const QString Strip = FWindow.DataPath() + QStringLiteral("SearchEngine.bmp");
        !FWindow.DataPath().isEmpty() && QFileInfo(Strip).isFile())
        RunStoreStep(QStringLiteral("not loaded: ") + Strip, [&] { LoadImageStrip(*imgsSearchEngine, Strip, 0xFF00FF); });
    // The strip is loaded by now, which matters because SelectSearchEngine below takes the
    // engine's picture from the image list and does not look again later.
    TSearchEngineTree* Engines = FWindow.Stores().SearchEngineTree();
    // Three sources are tried in turn: the engine already set in the options, the saved path, then
    // the first usable node of the tree. With nodes titled "-", a group and "Dictionary", the
    // first two are passed over and "Dictionary" is selected.
    TCustomNode* Current = O ? O->CurrentSearchEngine : nullptr;
    // The engine of the last session, by its path of titles.
    if (!Current && O && Engines)
        Current = Engines->FindByPath(O->Browser->GetString(OptionIndex::Browser::LastSearchEngine));
    // A user who never chose an engine searches with the first one.
    for (int I = 0; !Current && Engines && I < Engines->Count(); ++I)
        if (auto* E = dynamic_cast<TSearchEngineNode*>(Engines->Nodes(I)); E && E->Title != QLatin1String("-") && !IsSearchGroup(*E))
            Current = E;
    // Called with null too when no engine was found, so that the button and the hint show the
    // prompt to choose one.
    SelectSearchEngine(Current);
}

QString TMainAddressBar::AddressListFile() const
{
    // An empty result means there is no data folder, and the callers then leave the disk alone.
    // The name is appended directly, so DataPath has to end with its separator.
    const QString Data = FWindow.DataPath();
    return Data.isEmpty() ? QString() : Data + AddressListTexts::FileName;
}

void TMainAddressBar::comboAddressGetItems()
{
    const QString File = AddressListFile();
    // Without a file the box keeps the items it has. The box's own limit is passed on, so no more
    // is asked for than it can list.
    if (!File.isEmpty() && QFileInfo(File).isFile())
        comboAddress->SetItems(LoadAddressListFile(File, comboAddress->MaxDropDownCount));
}

void TMainAddressBar::comboAddressUpdateItems()
{
    const QString File = AddressListFile();
    // A failed write is only logged; the list in the box stays usable for this session.
    if (!File.isEmpty() && !SaveAddressListFile(File, comboAddress->Items()))
        qWarning("cannot write %s", qPrintable(File));
}

void TMainAddressBar::ClearTypedAddresses()
{
    // Both copies have to go: if the file stayed, the next comboAddressGetItems would bring the
    // old list back.
    comboAddress->SetItems({});
    if (const QString File = AddressListFile(); !File.isEmpty())
        QFile::remove(File);
}

void TMainAddressBar::comboAddressKeyDown(int Key, Qt::KeyboardModifiers Modifiers)
{
    if (Key != Qt::Key_Return && Key != Qt::Key_Enter)
        return;
    TWendlarixOptions* O = FWindow.MainOptions();
    // Enter on the number pad carries KeypadModifier, which is masked out so that Ctrl with either
    // Enter key counts. Ctrl+Shift+Enter still differs from plain Ctrl and goes to the address as
    // usual.
    const bool CtrlOnly = (Modifiers & ~Qt::KeypadModifier) == Qt::ControlModifier;
    if (CtrlOnly && O && O->AddressBar->GetBoolean(OptionIndex::AddressBar::UseExtendedMenu) &&
        HasAddressMenuItems(pmenuAddressBar)) {
        // Null asks for the menu's default command, so Ctrl+Enter runs it without opening the
        // menu.
        RunAddressBarCommand(nullptr);
        return;
    }
    FWindow.CommandHandlers().Run(QStringLiteral("actionBrowserGo"));
}

void TMainAddressBar::btnBrowserGoClick()
{
    TWendlarixOptions* O = FWindow.MainOptions();
    // The menu opens only when the option is on and the menu has items. In the other cases,
    // missing options included, the button goes to the address, so it never opens an empty menu.
    if (!O || !O->AddressBar->GetBoolean(OptionIndex::AddressBar::UseExtendedMenu) || !HasAddressMenuItems(pmenuAddressBar)) {
        FWindow.CommandHandlers().Run(QStringLiteral("actionBrowserGo"));
        return;
    }
    // The point (0, height) is the button's lower left corner, so the menu hangs below it.
    pmenuAddressBar->popup(btnBrowserGo->mapToGlobal(QPoint(0, btnBrowserGo->height())));
}

void TMainAddressBar::comboAddressIconDblClick()
{
    TWendlarixOptions* O = FWindow.MainOptions();
    // The double click does nothing unless LaunchIcon is set. What is handed over is the text in
    // the box, which may have been edited since the page was shown.
    if (!O || !O->AddressBar->GetBoolean(OptionIndex::AddressBar::LaunchIcon))
        return;
    OpenURLWithBrowser(&FWindow, comboAddress->currentText().trimmed(),
                       O->AddressBar->GetString(OptionIndex::AddressBar::ExternalBrowser),
                       O->AddressBar->GetBoolean(OptionIndex::AddressBar::ExternalBrowserUseDDE));
}

void TMainAddressBar::comboAddressIconDragging()
{
    const QString Text = comboAddress->currentText().trimmed();
    const QUrl URL(Text);
    // Only an address with a host can be dragged: "about:blank" or plain words give an empty host
    // and no drag starts.
    if (URL.host().isEmpty())
        return;
    auto* Data = new QMimeData;
    Data->setUrls({URL});
    Data->setText(Text);
    // The page's title travels with the link, as the host for want of a better one.
    Data->setData(QStringLiteral("text/x-moz-url"), (Text + u'\n' + URL.host()).toUtf8());
    // The drag takes over the mime data, and Qt disposes of the drag object itself after exec, so
    // neither is deleted here.
    auto* Drag = new QDrag(comboAddress);
    Drag->setMimeData(Data);
    Drag->setPixmap(comboAddress->IconAction()->icon().pixmap(16, 16));
    // Runs until the drop or its cancelling. Move is not offered, so a target cannot ask for the
    // address to be taken out of the box.
    Drag->exec(Qt::CopyAction | Qt::LinkAction);
}

void TMainAddressBar::comboSearchTextKeyDown(int Key, Qt::KeyboardModifiers Modifiers)
{
    // Enter goes through the command table just as the search button does, so both start the same
    // search.
    if (Key == Qt::Key_Return || Key == Qt::Key_Enter)
        FWindow.CommandHandlers().Run(QStringLiteral("actionBrowserWebSearch"));
    else if (Key == Qt::Key_F4 && Modifiers == Qt::ShiftModifier)
        ToggleSearchTextDropDown();
}

void TMainAddressBar::actionBrowserWebSearchExecute()
{
    FWindow.CommandHandlers().Run(QStringLiteral("actionBrowserWebSearch"));
}

void TMainAddressBar::SelectSearchEngine(TCustomNode* Node)
{
    QString Text = SNoEngine;
    // Picture 0 is the fallback for a group, for no selection and for an engine with a negative
    // Icon. With five pictures, Icon -1 gives picture 0, Icon 4 the last one, and Icon 7 an empty
    // icon.
    int Image = 0;
    if (auto* E = dynamic_cast<TSearchEngineNode*>(Node)) {
        Text = E->Title;
        Image = std::max(E->Icon, 0);
    } else if (auto* G = dynamic_cast<TGroupNode*>(Node)) {
        Text = G->Title;
    }
    // The engine's title is outside text: an "&" in it is shown, not taken as an accelerator.
    comboSearchEngine->setText(MenuCaption(Text));
    const QIcon Icon = Image < imgsSearchEngine->Count() ? QIcon(QPixmap::fromImage(imgsSearchEngine->Image(Image))) : QIcon();
    comboSearchEngine->setIcon(Icon);
    btnBrowserWebSearch->setToolTip(Text);
    FSearchImage->setIcon(Icon);
    // Has to follow setIcon, because the visibility depends on whether the new icon is empty.
    UpdateSearchImage();
    if (TWendlarixOptions* O = FWindow.MainOptions()) {
        // The node serves this session, and the path of titles lets Start find the engine again in
        // a newly loaded tree. With no node or no tree the path is saved empty.
        O->CurrentSearchEngine = Node;
        QString Path;
        if (TSearchEngineTree* Engines = FWindow.Stores().SearchEngineTree(); Engines && Node)
            Engines->GetNodePath(Node, Path);
        O->Browser->SetString(OptionIndex::Browser::LastSearchEngine, Path);
    }
}

void TMainAddressBar::ToggleSearchTextDropDown()
{
    // A second call closes the open drop-down instead of making another. Its OnClosed leads to
    // SearchDropDownClosed, which clears the field so that the next call opens a new one.
    if (FTextDropDown) {
        FTextDropDown->close();
        return;
    }
    auto* D = new TSearchDropDown(TSearchDropDown::dkSearchText, &FWindow);
    D->ToggleKey = QKeySequence(Qt::ShiftModifier | Qt::Key_F4);
    TWendlarixOptions* O = FWindow.MainOptions();
    D->LoadSettings(O ? O->Tree() : nullptr, FWindow.isMaximized());
    D->OnClosed = [this](TSearchDropDown* Sender) { SearchDropDownClosed(Sender); };
    // Set before DropDown runs, so that a close reported during that call already finds the field
    // to clear.
    FTextDropDown = D;
    D->DropDown(comboSearchText, imgsSearchEngine, FWindow.Stores().SearchTextTree());
}

void TMainAddressBar::comboSearchEngineDropDown()
{
    // Toggles like the search-text drop-down, with a field of its own. This one is also given the
    // current engine, or null without options.
    if (FEngineDropDown) {
        FEngineDropDown->close();
        return;
    }
    auto* D = new TSearchDropDown(TSearchDropDown::dkSearchEngine, &FWindow);
    TWendlarixOptions* O = FWindow.MainOptions();
    D->LoadSettings(O ? O->Tree() : nullptr, FWindow.isMaximized());
    D->OnClosed = [this](TSearchDropDown* Sender) { SearchDropDownClosed(Sender); };
    FEngineDropDown = D;
    D->DropDown(comboSearchEngine, imgsSearchEngine, O ? O->CurrentSearchEngine : nullptr, FWindow.Stores().SearchEngineTree());
}

void TMainAddressBar::comboSearchEnginePopup()
{
    pmenuSearchEngine->popup(comboSearchEngine->mapToGlobal(QPoint(0, comboSearchEngine->height())));
}

bool TMainAddressBar::eventFilter(QObject* Watched, QEvent* Event)
{
    const QEvent::Type T = Event->type();
    // The second press of a quick pair arrives as a double click, so both types are taken;
    // otherwise it would reach the button as an ordinary press. Other mouse buttons pass through,
    // which leaves the right-click menu working.
    if (Watched == comboSearchEngine && !FForcePopup && (T == QEvent::MouseButtonPress || T == QEvent::MouseButtonDblClick) &&
        static_cast<QMouseEvent*>(Event)->button() == Qt::LeftButton) {
        GuardedCall([&] { comboSearchEngineDropDown(); });
        // With the press used up the button never goes down, so no click follows from it.
        return true;
    }
    return QObject::eventFilter(Watched, Event);
}

// --- what the options set

void TMainAddressBar::SetEngineBoxForcePopup(bool ForcePopup)
{
    // The click handler and eventFilter both read the flag at each event, so the change holds from
    // the next click without connecting anything again.
    FForcePopup = ForcePopup;
}

QMenu* TMainAddressBar::NewSearchEngineMenu()
{
    // The menu is made without items. They come at its first showing, once AttachSearchEngineMenu
    // has been called for it.
    auto* Menu = new QMenu(&FWindow);
    Menu->setObjectName(QStringLiteral("pmenuSearchEngine"));
    // A choice in a group's submenu reaches the menu too.
    connect(Menu, &QMenu::triggered, this, [this](QAction* A) { GuardedCall([&] { EngineItemChosen(A); }); });
    return Menu;
}

void TMainAddressBar::AttachSearchEngineMenu()
{
    // One attachment per menu: a second would fill it twice and double the watch.
    // RecreateSearchEngineMenu resets the flag for its new menu.
    if (FEngineMenuAttached)
        return;
    FEngineMenuAttached = true;
    QMenu* Menu = pmenuSearchEngine;
    // The items are made at the first showing and, the connection being single-shot, not again. A
    // later change of the engines reaches the menu through RecreateSearchEngineMenu.
    connect(
        Menu, &QMenu::aboutToShow, this,
        [this, Menu] {
            // The tree of the moment: the window's engine tree may have been replaced since.
            if (TSearchEngineTree* Engines = FWindow.Stores().SearchEngineTree())
                GuardedCall([&] { Engines->PopupEngineMenu(Menu, FEngineMenuImages); });
        },
        Qt::SingleShotConnection);
    // Connected after the filling on purpose: Qt calls slots in the order they were connected, so
    // at the first showing the items exist before the watch gives them pictures and looks for
    // submenus.
    WatchEngineMenu(Menu);
}

void TMainAddressBar::RecreateSearchEngineMenu()
{
    // No item of the old menu may point at an engine once the menu is gone.
    std::vector<QMenu*> Menus{pmenuSearchEngine};
    // The list grows while it is walked: a menu with two groups takes it from one entry to three.
    // The index stays valid when push_back moves the storage, where an iterator would not.
    for (size_t I = 0; I < Menus.size(); ++I)
        for (QAction* A : Menus[I]->actions()) {
            A->setData(QVariant());
            if (A->menu())
                Menus.push_back(A->menu());
        }
    delete pmenuSearchEngine;
    pmenuSearchEngine = NewSearchEngineMenu();
    // Must come before AttachSearchEngineMenu, which would otherwise return at once and leave the
    // new menu without items.
    FEngineMenuAttached = false;
    AttachSearchEngineMenu();
}

// Items of a group submenu are made when the submenu first shows, after this watch was set on
// its parent: each menu takes the current pictures as it shows.
void TMainAddressBar::WatchEngineMenu(QMenu* Menu)
{
    connect(Menu, &QMenu::aboutToShow, this, [this, Menu] {
        ApplyEngineMenuImages(Menu);
        for (QAction* A : Menu->actions())
            if (QMenu* Sub = A->menu(); Sub && !Sub->property("EngineMenuWatched").toBool()) {
                // The slot runs at every showing, so the mark keeps a submenu from being connected
                // again each time its parent opens.
                Sub->setProperty("EngineMenuWatched", true);
                WatchEngineMenu(Sub);
            }
    });
}

void TMainAddressBar::ApplyEngineMenuImages(QMenu* Menu)
{
    for (QAction* A : Menu->actions()) {
        // A group's own item gets no picture; only the engines inside it do.
        if (A->menu()) {
            ApplyEngineMenuImages(A->menu());
            continue;
        }
        const auto* E = dynamic_cast<const TSearchEngineNode*>(TSearchEngineTree::NodeOfMenuItem(A));
        if (!E || A->isSeparator())
            continue;
        // With pictures switched off, or an Icon outside the list, the item gets an empty icon.
        // The same pass therefore removes pictures as well as setting them.
        const bool Has = FEngineMenuImages && E->Icon >= 0 && E->Icon < FEngineMenuImages->Count();
        A->setIcon(Has ? QIcon(QPixmap::fromImage(FEngineMenuImages->Image(E->Icon))) : QIcon());
    }
}

void TMainAddressBar::SetSearchEngineMenuImages(bool Show)
{
    // The field serves menus filled or shown later, while the call below changes the items that
    // already exist.
    FEngineMenuImages = Show ? imgsSearchEngine : nullptr;
    ApplyEngineMenuImages(pmenuSearchEngine);
}

void TMainAddressBar::SetSearchTextImages(bool Show)
{
    FSearchTextImages = Show;
    UpdateSearchImage();
}

void TMainAddressBar::UpdateSearchImage()
{
    // Both conditions count: a visible action with an empty icon would leave a blank gap at the
    // start of the box.
    FSearchImage->setVisible(FSearchTextImages && !FSearchImage->icon().isNull());
}

void TMainAddressBar::EngineItemChosen(QAction* Item)
{
    TSearchEngineTree* Engines = FWindow.Stores().SearchEngineTree();
    const TCustomNode* Node = TSearchEngineTree::NodeOfMenuItem(Item);
    // The item's node is only compared until it turns up in the window's present tree, so an item
    // left from a replaced tree selects nothing. Groups fail the cast and are passed over too.
    for (int I = 0; Engines && Node && I < Engines->Count(); ++I)
        if (Engines->Nodes(I) == Node && dynamic_cast<TSearchEngineNode*>(Engines->Nodes(I))) {
            SelectSearchEngine(Engines->Nodes(I));
            return;
        }
}

// The choice is taken while the drop-down still stands; its nodes are used only once they are
// found in the window's own trees.
void TMainAddressBar::SearchDropDownClosed(TSearchDropDown* DropDown)
{
    TWendlarixOptions* O = FWindow.MainOptions();
    if (DropDown->Chosen()) {
        if (DropDown->Kind() == TSearchDropDown::dkSearchEngine) {
            TSearchEngineTree* Engines = FWindow.Stores().SearchEngineTree();
            for (int I = 0; Engines && I < Engines->Count(); ++I)
                if (Engines->Nodes(I) == DropDown->ChosenNode()) {
                    SelectSearchEngine(Engines->Nodes(I));
                    break;
                }
        } else if (TSearchTextTree* Texts = FWindow.Stores().SearchTextTree()) {
            // GetItem ends the loop by returning null after the last entry.
            for (int I = 0; TSearchTextNode* N = Texts->GetItem(I); ++I)
                if (N == DropDown->ChosenNode()) {
                    // A remembered text brings back the engine stored with it; without one the
                    // present engine stays.
                    if (N->Engine)
                        SelectSearchEngine(N->Engine);
                    comboSearchText->setText(N->Text);
                    break;
                }
        }
    }
    // Saved on every close, with or without a choice, and with the window's maximized state, as
    // LoadSettings was given it.
    DropDown->SaveSettings(O ? O->Tree() : nullptr, FWindow.isMaximized());
    if (DropDown == FTextDropDown)
        FTextDropDown = nullptr;
    if (DropDown == FEngineDropDown)
        FEngineDropDown = nullptr;
}

// --- the address-bar menu

void TMainAddressBar::ClearAddressBarMenu()
{
    // Each item holds its command by value: freeing the items, and the submenus with theirs,
    // frees the commands. (QMenu::clear would free the items itself and leave the submenus.)
    const QList<QAction*> Items = pmenuAddressBar->actions();
    // Walks a copy of the list, because removeAction changes the menu's own.
    for (QAction* A : Items) {
        pmenuAddressBar->removeAction(A);
        // A submenu owns the action that stands for it, so deleting the submenu frees both, and
        // deleting the action as well would free it twice. Plain items are deleted only when this
        // menu is their parent.
        if (QMenu* Sub = A->menu(); Sub && Sub->parent() == pmenuAddressBar)
            delete Sub;
        else if (A->parent() == pmenuAddressBar)
            delete A;
    }
}

void TMainAddressBar::RebuildAddressBarMenu()
{
    // Cleared before the checks, so each early return below leaves an empty menu rather than the
    // items of an earlier file.
    ClearAddressBarMenu();
    const QString Data = FWindow.DataPath();
    if (Data.isEmpty())
        return;
    const QString File = Data + SAddressBarMenuFile;
    if (!QFileInfo(File).isFile()) {
        // With no file in the data folder the default is copied there first, and the menu is then
        // read from that copy, never from the default itself.
        const QString Default = DefaultFilesDir() + SAddressBarMenuFile + u'$';
        if (!QFileInfo(Default).isFile())
            return;
        // Copied whole or not at all: a half copy never stands as the file.
        try {
            CopyWholeFile(Default, File);
        } catch (const Exception& E) {
            qWarning("%s", qPrintable(E.Message()));
            return;
        }
    }
    QFile F(File);
    if (!F.open(QIODevice::ReadOnly))
        return;
    // Reads at most 1 << 20 bytes, that is 1,048,576; what lies beyond is ignored.
    BuildAddressBarMenu(pmenuAddressBar, ParseAddressBarMenu(F.read(1 << 20)));
}

void TMainAddressBar::RunAddressBarCommand(QAction* Item)
{
    // Ctrl+Enter comes in with null and gets the default command; a choice in the menu brings its
    // own item.
    if (!Item)
        Item = FindDefaultCommand(pmenuAddressBar);
    TAddressbarMenuCommand Store;
    const TAddressbarMenuCommand* C = CommandOfItem(Item, Store);
    const QString Address = comboAddress->currentText().trimmed();
    TWendlarixOptions* O = FWindow.MainOptions();
    // These commands take their text from the search box, so the address is put there before the
    // command runs, and it stays there afterwards.
    const auto SearchBox = [&](const char* Command) {
        comboSearchText->setText(Address);
        FWindow.CommandHandlers().Run(QString::fromLatin1(Command));
    };
    // When no command belongs to the item, the address is searched for on the web.
    if (!C) {
        SearchBox("actionBrowserWebSearch");
        return;
    }
    // Without options pages open in the present tab.
    const bool NewTab = O && O->AddressBar->GetBoolean(OptionIndex::AddressBar::NewTabOpen);
    if (C->Kind == akWendlarix) {
        switch (C->Builtin) {
        case abGo:
            FWindow.CommandHandlers().Run(QStringLiteral("actionBrowserGo"));
            break;
        case abSearchEngine:
            SearchBox("actionBrowserWebSearch");
            break;
        case abSearchPage:
            SearchBox("actionBrowserDocFind");
            break;
        case abHilight:
            SearchBox("actionBrowserPageHighlight");
            break;
        case abSearchFavorites:
            // Opens the first bookmark in tree order whose title or address contains the text,
            // then stops. The comparison minds case, so "news" does not find "News". An empty
            // address box is ruled out because it would match every bookmark.
            if (TBookmarkMenuTree* Tree = FWindow.BookmarkTree(); Tree && !Address.isEmpty())
                for (TBaseBookmarkNode* N = Tree->GetFirstNode(); N; N = Tree->GetNextNode(N)) {
                    TBookmarkItemNode* B = GetBookmarkItemNode(N);
                    if (!B || (!B->GetCaption().contains(Address) && !B->Href.contains(Address)))
                        continue;
                    TBookmarkItemData Data;
                    GetBookmarkItemData(B, Data);
                    FWindow.Pages().OpenURL(Data.URL, &Data, NewTab);
                    break;
                }
            break;
        case abReload:
            // Put off until control is back in the event loop: the rebuild deletes the menu's
            // items, among them the one whose trigger is being handled now.
            QTimer::singleShot(0, this, [this] { GuardedCall([&] { RebuildAddressBarMenu(); }); });
            break;
        }
        return;
    }
    TAddressMenuFolders Folders;
    // applicationDirPath has no slash at its end, so one is added; DataPath already brings its
    // own.
    Folders.ExeDir = QCoreApplication::applicationDirPath() + u'/';
    Folders.IniDir = FWindow.DataPath();
    if (C->Kind == akBrowser) {
        // A template that comes out blank opens nothing. Dollar or Bang on the command forces the
        // present page even when NewTabOpen is set.
        const QString Text = ComposeAddressTemplate(C->Text, Address, Folders).trimmed();
        if (!Text.isEmpty())
            FWindow.Pages().OpenURL(Text, nullptr, (C->Dollar || C->Bang) ? false : NewTab);
        return;
    }
    const TAddressMenuProgram P = ComposeApplicationCommand(C->Text, Address, Folders);
    if (P.Program.isEmpty())
        return;
    const QFileInfo Program(P.Program);
    // An existing file that cannot be executed and has no arguments counts as a document and goes
    // to the desktop's program for it. "notes.txt" alone takes this way, while the same file with
    // an argument is started as a program below.
    if (Program.isFile() && !Program.isExecutable() && P.Arguments.isEmpty()) {
        QDesktopServices::openUrl(QUrl::fromLocalFile(Program.absoluteFilePath()));
        return;
    }
    // Started detached, so the program keeps running when the browser closes. Its working folder
    // is the application's, and a failed start is only logged.
    if (!QProcess::startDetached(P.Program, P.Arguments, QCoreApplication::applicationDirPath()))
        qWarning("cannot start %s", qPrintable(P.Program));
}

void RegisterAddressCommands(TCommandHandlers& Table, TformMain& Window)
{
    // The search command itself is the link and text family's: it reads the search box below.
    (void)Table;
    // No pointer is kept: the bar makes itself a child of the window, which deletes it, and
    // StartAddressBar gets it back through Of.
    new TMainAddressBar(Window);
    new TMainLinkBar(Window);
    new TGeneratedMenus(Window);
}

void StartAddressBar(TformMain& Window)
{
    // Null when RegisterAddressCommands has not run for this window; then no script handler and no
    // drop targets are set up either.
    TMainAddressBar* Bar = TMainAddressBar::Of(Window);
    if (!Bar)
        return;
    Bar->Start();
    // Scripts of the scripts menu run inside the program through the automation object.
    if (TMainMenus* Menus = Window.Menus())
        Menus->SetOnRunScript([&Window](const QString& Path) {
            // A script that fails is only logged, with its path and the reason.
            QString Error;
            if (!RunAutomationScript(Window, Path, &Error))
                qWarning("script %s did not run: %s", qPrintable(Path), qPrintable(Error));
        });
    // One handler serves all the targets. Two of them are the bar's own boxes, so it can be set up
    // only once the bar exists.
    auto* Drops = new TMainDropTargets(Window);
    TMainPages& Pages = Window.Pages();
    for (QWidget* Target : {static_cast<QWidget*>(Pages.TabStrip()), static_cast<QWidget*>(Pages.LayerStrip()),
                            static_cast<QWidget*>(Pages.PageArea()), Window.PagePanel(),
                            static_cast<QWidget*>(Bar->AddressBox()), static_cast<QWidget*>(Bar->SearchBox())})
        Drops->Register(Target);
    Drops->RegisterSideTabs();
}
