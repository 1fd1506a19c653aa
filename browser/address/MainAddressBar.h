#pragma once
// The window's address bar and search bar: the address box (comboAddress) with its Go button,
// the typed-address list kept in AddressList.ini, the search-text box (comboSearchText) with the
// engine box (comboSearchEngine) and the search button, the two search drop-downs, and the
// address-bar menu (pmenuAddressBar) the Go button and Ctrl+Enter run.

#include <QObject>
#include <QPointer>
#include <QString>

class QAction;
class QLineEdit;
class QMenu;
class QToolBar;
class QToolButton;
class TCommandHandlers;
class TCustomNode;
class TIEAddress;
class TImageList;
#include "browser/address/SearchDropDown.h"
class TformMain;

class TMainAddressBar : public QObject {
    Q_OBJECT
public:
    // Puts the bars into Window's top toolbar area, below the standard toolbar.
    explicit TMainAddressBar(TformMain& Window);
    ~TMainAddressBar() override;
    static TMainAddressBar* Of(const TformMain& Window);

    // --- components
    TIEAddress* AddressBox() const { return comboAddress; }
    QLineEdit* SearchBox() const { return comboSearchText; }
    QToolButton* EngineBox() const { return comboSearchEngine; }
    QToolButton* GoButton() const { return btnBrowserGo; }
    QToolBar* AddressToolbar() const { return toolbarAddress; }
    QToolBar* SearchToolbar() const { return toolbarSearch; }
    QMenu* AddressBarMenu() const { return pmenuAddressBar; }
    // The engines' pictures (SearchEngine.bmp of the data folder), and the engine menu the
    // engine box pops up instead of its list when SearchBar/ForcePopup is on.
    TImageList* SearchEngineImages() const { return imgsSearchEngine; }
    QMenu* SearchEngineMenu() const { return pmenuSearchEngine; }
    // The drop-downs while open; absent otherwise.
    TSearchDropDown* SearchTextDropDown() const { return FTextDropDown; }
    TSearchDropDown* SearchEngineDropDown() const { return FEngineDropDown; }

    // Once the options exist: the typed addresses come from AddressList.ini and the engine box
    // shows the current engine (the first engine when none is chosen).
    void Start();

    // --- what the options set
    // With ForcePopup a click on the engine box pops up the engine menu; otherwise a left press
    // on it opens (or closes) the engine drop-down.
    void SetEngineBoxForcePopup(bool ForcePopup);
    bool EngineBoxForcePopup() const { return FForcePopup; }
    // The engine menu fills itself from the engine tree when it first shows, once per menu.
    // Until the builder is attached (the window's first activation) the menu may be made anew.
    bool SearchEngineMenuAttached() const { return FEngineMenuAttached; }
    void AttachSearchEngineMenu();
    // A new, empty engine menu with the builder attached, in place of the old one (whose items
    // let go of their engines first); it is also the engine box's right-click menu.
    void RecreateSearchEngineMenu();
    // Whether the engine menu shows the engines' pictures; its items follow at once, the
    // captions stay as they were built.
    void SetSearchEngineMenuImages(bool Show);
    bool SearchEngineMenuHasImages() const { return FEngineMenuImages != nullptr; }
    // Whether the search box shows the current engine's picture in front of its text.
    void SetSearchTextImages(bool Show);
    bool SearchTextHasImages() const { return FSearchTextImages; }

    // --- handlers
    void comboAddressGetItems();
    void comboAddressUpdateItems();
    // The privacy clean-up of typed addresses: the list and AddressList.ini go together.
    void ClearTypedAddresses();
    void comboAddressKeyDown(int Key, Qt::KeyboardModifiers Modifiers);
    void comboSearchTextKeyDown(int Key, Qt::KeyboardModifiers Modifiers);
    void btnBrowserGoClick();
    void comboAddressIconDblClick();
    void comboAddressIconDragging();
    void ToggleSearchTextDropDown();
    void comboSearchEngineDropDown();
    void comboSearchEnginePopup();
    // Makes Node the current engine (absent: none) and shows it in the engine box.
    void SelectSearchEngine(TCustomNode* Node);
    // The web search of the search box's text with the current engine.
    void actionBrowserWebSearchExecute();
    // Empties the address-bar menu; every item's command goes with its item.
    void ClearAddressBarMenu();
    // Reads AddressBarMenu.ini of the data folder, copied from the shipped default when missing.
    void RebuildAddressBarMenu();
    // Runs the command of Item; absent: the default command, else a web search of the address.
    void RunAddressBarCommand(QAction* Item);

private:
    void CreateAddressBar();
    void CreateSearchBar();
    void SearchDropDownClosed(TSearchDropDown* DropDown);
    bool eventFilter(QObject* Watched, QEvent* Event) override;
    QMenu* NewSearchEngineMenu();
    void WatchEngineMenu(QMenu* Menu);
    void ApplyEngineMenuImages(QMenu* Menu);
    void UpdateSearchImage();
    void EngineItemChosen(QAction* Item);
    QString AddressListFile() const;

    TformMain& FWindow;
    QToolBar* toolbarAddress = nullptr;
    QToolBar* toolbarSearch = nullptr;
    TIEAddress* comboAddress = nullptr;
    QToolButton* btnBrowserGo = nullptr;
    QLineEdit* comboSearchText = nullptr;
    QToolButton* comboSearchEngine = nullptr;
    QToolButton* btnBrowserWebSearch = nullptr;
    QAction* FSearchImage = nullptr;
    QMenu* pmenuAddressBar = nullptr;
    QMenu* pmenuSearchEngine = nullptr;
    TImageList* imgsSearchEngine = nullptr;
    QPointer<TSearchDropDown> FTextDropDown;
    QPointer<TSearchDropDown> FEngineDropDown;
    bool FSyncing = false;
    bool FForcePopup = false;
    bool FEngineMenuAttached = false;
    // imgsSearchEngine while the engine menu shows pictures, else absent.
    const TImageList* FEngineMenuImages = nullptr;
    bool FSearchTextImages = true;
};

// Makes the bars of Window and registers the commands they answer (the web search).
void RegisterAddressCommands(TCommandHandlers& Table, TformMain& Window);
// Once the options exist: reads the typed addresses and the address-bar menu, shows the current
// engine and registers the window's drop targets.
void StartAddressBar(TformMain& Window);
