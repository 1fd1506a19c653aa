#pragma once
// The main window's toolbars: the command source and the standard toolbar, the toolbar popup
// menu, loading and saving the arrangement (Toolbar.ini and presets), the command filter, the
// visibility toggles of user toolbars, and the customizer run between a snapshot and its
// restore.

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

class ITBLaunchers;
class QAction;
class QMainWindow;
class QMenu;
class QToolBar;
class TIniTree;
class TMainServices;
class TTBItemTree;
struct TToolbarArrangement;

class TMainToolbars : public QObject {
    Q_OBJECT
public:
    // The toolbars go into Window; Services answers the data folder and the command filter.
    TMainToolbars(QMainWindow& Window, TMainServices& Services);

    // --- components
    // The command source: its actions are the main menu, submenus as QAction::menu().
    QToolBar* MainMenuBar() const { return toolbarMainMenu; }
    // The standard toolbar; user toolbars are made at run time, all with Tag 1.
    QToolBar* StandardToolbar() const { return toolbarBrowser; }
    QMenu* ToolbarMenu() const { return pmenuToolBar; }
    QMenu* PresetMenu() const { return mitemToolbarPresetList; }
    QMenu* UserToolbarToggles() const { return mitemUserToolbarVisibilityToggles; }
    QAction* ShowLabelAction() const { return actionToolbarShowLabel; }
    QAction* SetupAction() const { return actionToolbarSetup; }
    QAction* SaveAsAction() const { return actionToolbarSaveAs; }

    // The launcher menu's nodes, once there is a launcher menu; without it launcher lines of a
    // toolbar file are skipped.
    void SetLaunchMenu(const ITBLaunchers* Menu) { LaunchMenu = Menu; }
    const ITBLaunchers* LaunchMenuSource() const { return LaunchMenu; }
    // The folder of Toolbar.ini and the presets; empty: the user data folder once it is chosen.
    void SetToolbarDataPath(const QString& Path) { ToolbarDataPath = Path; }
    // The preset name prompt of the save-as command (tests replace it); false: cancelled.
    void SetOnToolbarPresetNameQuery(std::function<bool(const QStringList& Presets, QString& Name)> Query)
    {
        OnToolbarPresetNameQuery = std::move(Query);
    }

    // FileName without folder gets the data folder in front, without file part "Toolbar.ini";
    // with a Tree no file is touched. A missing file changes nothing.
    void LoadToolbars(const QString& FileName, TIniTree* Tree);
    // Writes the arrangement; the close-time save (no name, no tree) is skipped after the
    // arrangement failed to load, so a damaged Toolbar.ini is not written over.
    void SaveToolbarsTo(const QString& FileName, TIniTree* Tree);
    std::vector<QToolBar*> GetCustomizableToolbars();
    void AcceptToolbarCommand(TTBItemTree* Sender, QAction* Item, bool& Accept);
    void RebuildToolbarToggles();
    // FileName resolved against the data folder, empty while none is known (then no toolbar
    // file is read or written).
    QString ResolveToolbarFile(const QString& FileName) const;
    // File names matching Pattern (folders skipped), without extension, sorted.
    static QStringList ListPresetNames(const QString& Pattern);
    void mitemToolbarPresetListPopup();
    void actionToolbarSetupExecute();
    void actionToolbarSaveAsExecute();
    // A right click on Toolbar outside its items opens pmenuToolBar for it.
    void AttachToolbarPopup(QToolBar* Toolbar);
    // Each time Menu opens it shows a tick for each of the window's own bars (the menu bar's
    // only with MainMenuToo) and the user toolbars' submenu, so a bar hidden once can be shown
    // again from it. The submenu goes to Menu's end, after a separator, unless Menu holds it.
    void KeepBarToggles(QMenu* Menu, bool MainMenuToo);
    // The window always keeps a bar to open the bar lists from: the tick of the last bar shown
    // is greyed in every list (set each time a list opens), and an arrangement that shows no bar
    // (a toolbar file of an older run) gets the menu bar back.
    bool IsLastShownBar(const QToolBar* Bar) const;
    void GuardLastBar();
    void ShowMenuBarWhenNoBarShown();

private:
    void CreateToolbars();
    // The shipped Toolbar.ini in the place of the user's that could not be read.
    void LoadShippedToolbars();
    void FillBarToggles(QMenu* Menu, bool MainMenuToo);
    // The window's bars (its own and the user toolbars) that are not hidden.
    std::vector<QToolBar*> ShownBars() const;
    // The data folder with "/", empty while none is known.
    QString ToolbarFolder() const;
    // This window's toolbars, commands and launcher menu, for the toolbar file routines.
    TToolbarArrangement ToolbarArrangement();

    QMainWindow& FWindow;
    TMainServices& FServices;
    QToolBar* toolbarMainMenu = nullptr;
    QToolBar* toolbarBrowser = nullptr;
    QMenu* pmenuToolBar = nullptr;
    QMenu* mitemToolbarPresetList = nullptr;
    QMenu* mitemUserToolbarVisibilityToggles = nullptr;
    QAction* actionToolbarShowLabel = nullptr;
    QAction* actionToolbarSetup = nullptr;
    QAction* actionToolbarSaveAs = nullptr;
    const ITBLaunchers* LaunchMenu = nullptr;
    QString ToolbarDataPath;
    std::function<bool(const QStringList& Presets, QString& Name)> OnToolbarPresetNameQuery;
    bool FToolbarsLoadFailed = false;
    QPointer<QToolBar> FPopupToolbar;  // the toolbar pmenuToolBar was last opened on
};

class TCommandHandlers;
// The toolbar commands by name: the customizer and saving the arrangement as a preset.
void RegisterToolbarCommands(TCommandHandlers& Table, TMainToolbars& Toolbars);
