// The main window's toolbars: the command source and the standard toolbar, the toolbar popup
// menu, loading and saving the arrangement (Toolbar.ini and presets), the command filter, the
// visibility toggles of user toolbars, and the customizer run between a snapshot and its
// restore.
#include "browser/frame/MainToolbars.h"
#include "Common/TreeFiles.h"
#include "browser/window/MainServices.h"
#include "browser/commands/CommandHandlers.h"
#include "browser/stores/StoreSteps.h"

#include "Common/IniTrees.h"
#include "RUV/RuvPaths.h"
#include "browser/window/MainTexts.h"
#include "controls/TBXToolbarCustomizer.h"
#include "controls/uToolbarCustomizer.h"
#include "platform/AppException.h"
#include "platform/MenuCaptions.h"
#include "settings/SideFiles.h"
#include "themes/uNamingSaveDialog.h"

#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QMainWindow>
#include <QMenu>
#include <QToolBar>
#include <algorithm>

namespace {

// Appended both to a preset's name when its file path is built and to "*" when a folder is listed,
// so files saved here are the ones the preset menu finds again.
const QString PresetExtension = QStringLiteral(".tbp");
// The shipped arrangements: the default Toolbar.ini, offered as a preset under this name, and
// the presets of the defaults folder.
const QString StandardPresetName = QStringLiteral("標準");

QString ShippedToolbarFile()
{
    return DefaultFilesDir() + MainServicesTexts::ToolbarFileName;
}

// A preset name names a file of the data folder and nothing else.
bool IsPresetName(const QString& Name)
{
    // Separators and the two dot names would lead out of the folder the name is appended to.
    // "Work" passes and becomes Work.tbp in the data folder; "a/b", ".." and an empty name are
    // refused.
    return !Name.isEmpty() && Name != QLatin1String(".") && Name != QLatin1String("..") && !Name.contains(u'/')
           && !Name.contains(u'\\');
}

} // namespace

TMainToolbars::TMainToolbars(QMainWindow& Window, TMainServices& Services)
    : FWindow(Window), FServices(Services)
{
    CreateToolbars();
}

void TMainToolbars::CreateToolbars()
{
    toolbarMainMenu = new QToolBar(QStringLiteral("メニュー"), &FWindow);
    // The object name is more than a label: FillBarToggles looks bars up by it, and
    // RebuildToolbarToggles takes a docked bar with an empty name for a user toolbar. A built-in
    // bar left unnamed would turn up in the user submenu.
    toolbarMainMenu->setObjectName(QStringLiteral("toolbarMainMenu"));
    FWindow.addToolBar(Qt::TopToolBarArea, toolbarMainMenu);
    FWindow.addToolBarBreak(Qt::TopToolBarArea);
    toolbarBrowser = new QToolBar(QStringLiteral("標準ツールバー"), &FWindow);
    toolbarBrowser->setObjectName(QStringLiteral("toolbarBrowser"));
    SetToolbarTag(toolbarBrowser, 1);
    FWindow.addToolBar(Qt::TopToolBarArea, toolbarBrowser);

    actionToolbarShowLabel = new QAction(QStringLiteral("ラベルを表示する(&L)"), &FWindow);
    actionToolbarShowLabel->setObjectName(QStringLiteral("actionToolbarShowLabel"));
    actionToolbarShowLabel->setCheckable(true);
    actionToolbarSetup = new QAction(QStringLiteral("カスタマイズ(&C)"), &FWindow);
    actionToolbarSetup->setObjectName(QStringLiteral("actionToolbarSetup"));
    actionToolbarSetup->setStatusTip(QStringLiteral("ツールバーのカスタマイズを行います"));
    actionToolbarSaveAs = new QAction(QStringLiteral("ツールバー設定の保存(&S)..."), &FWindow);
    actionToolbarSaveAs->setObjectName(QStringLiteral("actionToolbarSaveAs"));

    pmenuToolBar = new QMenu(&FWindow);
    pmenuToolBar->setObjectName(QStringLiteral("pmenuToolBar"));
    mitemUserToolbarVisibilityToggles = pmenuToolBar->addMenu(QStringLiteral("ユーザーツールバー(&U)"));
    mitemUserToolbarVisibilityToggles->setObjectName(QStringLiteral("mitemUserToolbarVisibilityToggles"));
    // Hidden until RebuildToolbarToggles finds at least one user toolbar, so no empty submenu is
    // offered.
    mitemUserToolbarVisibilityToggles->menuAction()->setVisible(false);
    pmenuToolBar->addSeparator();
    pmenuToolBar->addAction(actionToolbarShowLabel);
    pmenuToolBar->addSeparator();
    mitemToolbarPresetList = pmenuToolBar->addMenu(QStringLiteral("プリセット(&P)"));
    mitemToolbarPresetList->setObjectName(QStringLiteral("mitemToolbarPresetList"));
    // The list is built anew on each opening, so a preset saved a moment ago appears without any
    // other refresh.
    connect(mitemToolbarPresetList, &QMenu::aboutToShow, this, &TMainToolbars::mitemToolbarPresetListPopup);
    pmenuToolBar->addAction(actionToolbarSaveAs);
    pmenuToolBar->addSeparator();
    pmenuToolBar->addAction(actionToolbarSetup);
    AttachToolbarPopup(toolbarMainMenu);
    AttachToolbarPopup(toolbarBrowser);
    // Must follow the creation of the user toolbar submenu, whose action is the anchor the toggles
    // are inserted before. This menu already holds the anchor, so no second separator is added.
    KeepBarToggles(pmenuToolBar, true);
    connect(mitemUserToolbarVisibilityToggles, &QMenu::aboutToShow, this, &TMainToolbars::GuardLastBar);
}

void TMainToolbars::AttachToolbarPopup(QToolBar* Toolbar)
{
    Toolbar->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(Toolbar, &QWidget::customContextMenuRequested, this, [this, Toolbar](const QPoint& Pos) {
        // Opening the popup does not wait for a choice, so the clicked bar is kept in a member;
        // actionToolbarSetupExecute picks it up to preselect that bar in the customizer.
        FPopupToolbar = Toolbar;
        pmenuToolBar->popup(Toolbar->mapToGlobal(Pos));
    });
}

// Prepares a menu once and then refills it on each opening. A menu without the user toolbar
// submenu gets it at its end after a separator; the same submenu action may stand in several menus
// at once, so its contents need building only once.
void TMainToolbars::KeepBarToggles(QMenu* Menu, bool MainMenuToo)
{
    QAction* Anchor = mitemUserToolbarVisibilityToggles->menuAction();
    if (!Menu->actions().contains(Anchor)) {
        Menu->addSeparator();
        Menu->addAction(Anchor);
    }
    connect(Menu, &QMenu::aboutToShow, this, [this, Menu, MainMenuToo] { FillBarToggles(Menu, MainMenuToo); });
}

void TMainToolbars::FillBarToggles(QMenu* Menu, bool MainMenuToo)
{
    // The bars that are always there, in the order they stand in the window at first.
    static const char* const OwnBars[] = {"toolbarMainMenu", "toolbarBrowser", "toolbarSearch", "toolbarAddress",
                                          "toolbarLink"};
    QAction* Anchor = mitemUserToolbarVisibilityToggles->menuAction();
    for (const char* Name : OwnBars) {
        // Looked up on every opening instead of being stored: a bar created later is picked up,
        // and one the window lacks is skipped.
        auto* Bar = FWindow.findChild<QToolBar*>(QLatin1String(Name), Qt::FindDirectChildrenOnly);
        if (!Bar || (Bar == toolbarMainMenu && !MainMenuToo))
            continue;
        // An action inserted again moves to its new place: the order holds on every opening.
        Menu->insertAction(Anchor, Bar->toggleViewAction());
    }
    GuardLastBar();
}

// Asks isHidden() and not isVisible(): the latter is false for every bar while the window itself
// is not on the screen, which would make the window look as if it had no bars at all.
std::vector<QToolBar*> TMainToolbars::ShownBars() const
{
    std::vector<QToolBar*> Shown;
    for (QToolBar* Bar : FWindow.findChildren<QToolBar*>(Qt::FindDirectChildrenOnly))
        if (!Bar->isHidden())
            Shown.push_back(Bar);
    return Shown;
}

bool TMainToolbars::IsLastShownBar(const QToolBar* Bar) const
{
    const std::vector<QToolBar*> Shown = ShownBars();
    // With two bars shown this is false for both; with one it is true for that bar alone; with
    // none it is false for every bar, so each can still be switched on.
    return Shown.size() == 1 && Shown.front() == Bar;
}

// Sets the enabled state of every toggle, not just one, so a toggle locked earlier is released as
// soon as a second bar is shown. Hidden bars keep an enabled toggle. It runs when a list opens,
// before the user can click in it.
void TMainToolbars::GuardLastBar()
{
    // The ticks are shared by every bar list; the one of the last bar shown cannot be taken off.
    for (QToolBar* Bar : FWindow.findChildren<QToolBar*>(Qt::FindDirectChildrenOnly))
        Bar->toggleViewAction()->setEnabled(!IsLastShownBar(Bar));
}

void TMainToolbars::ShowMenuBarWhenNoBarShown()
{
    // A window without any bar has no menu to bring one back from.
    if (ShownBars().empty())
        toolbarMainMenu->show();
}

// The explicitly set folder goes before the one of the services. A result that is not empty ends
// in a slash, so callers append file names directly; an empty one means there is no folder, and
// callers must check for that.
QString TMainToolbars::ToolbarFolder() const
{
    QString Data = ToolbarDataPath.isEmpty() ? FServices.DataPath() : ToolbarDataPath;
    if (!Data.isEmpty() && !Data.endsWith(u'/'))
        Data += u'/';
    return Data;
}

QString TMainToolbars::ResolveToolbarFile(const QString& FileName) const
{
    // Without a data folder a bare name has no place: nothing is read or written.
    const QString Data = ToolbarFolder();
    // The separators are unified on a copy, so "sets\a.tbp" counts as having a folder while
    // "a.tbp" does not. An empty name, which stands for the main file, is refused here as well.
    if (Data.isEmpty() && !QString(FileName).replace(u'\\', u'/').contains(u'/'))
        return QString();
    return ResolveToolbarFileName(FileName, Data);
}

// Built afresh for each load, save or customizer run, so it carries the launcher menu of that
// moment. Bars created while loading come back through OnToolbarCreated and get the same popup
// menu as the built-in ones.
TToolbarArrangement TMainToolbars::ToolbarArrangement()
{
    TToolbarArrangement A;
    A.Form = &FWindow;
    A.MainMenu = toolbarMainMenu;
    A.StandardToolbar = toolbarBrowser;
    A.ShowLabelAction = actionToolbarShowLabel;
    A.Launchers = LaunchMenu;
    A.OnFilterItem = [this](TTBItemTree* Sender, QAction* Item, bool& Accept) { AcceptToolbarCommand(Sender, Item, Accept); };
    A.OnToolbarCreated = [this](QToolBar* Toolbar) { AttachToolbarPopup(Toolbar); };
    return A;
}

// Reads from one of three sources: the given tree, the named file, or, with neither, the main
// Toolbar.ini. A file that does not exist is no error: the bars and the failure flag stay as they
// were. After a successful load the user toggles are rebuilt, since the set of bars may have
// changed.
void TMainToolbars::LoadToolbars(const QString& FileName, TIniTree* Tree)
{
    // Decided before Tree is pointed at the local tree below; afterwards a main load could no
    // longer be told from one with a given tree.
    const bool MainFile = !Tree && FileName.isEmpty();
    std::unique_ptr<TIniTree> Own;
    QString Path;
    try {
        if (!Tree) {
            Path = ResolveToolbarFile(FileName);
            // Without the user's own Toolbar.ini (a first start) the shipped one is read.
            if (MainFile && (Path.isEmpty() || !QFileInfo(Path).isFile()))
                Path = ShippedToolbarFile();
            if (Path.isEmpty() || !QFileInfo(Path).isFile())
                return;
            Own = TCustomTree::New<TIniTree>();
            Own->MergeOnLoad = false;
            Own->LoadFromFile(Path);
            Tree = Own.get();
        }
        LoadToolbarsFromTree(ToolbarArrangement(), Tree);
    } catch (...) {
        if (MainFile) {
            FToolbarsLoadFailed = true;
            // The user's file stays as it is; the toolbars take the shipped arrangement meanwhile.
            if (Path != ShippedToolbarFile())
                LoadShippedToolbars();
        }
        // The fallback does not hide the failure: the caller still gets the exception to report.
        throw;
    }
    // Only a main load that went through lifts the block on saving; loading a preset after a
    // failure leaves it in place.
    if (MainFile)
        FToolbarsLoadFailed = false;
    RebuildToolbarToggles();
    ShowMenuBarWhenNoBarShown();
}

// Fallback for a failed main load. It reads into a tree of its own, apart from the one that
// failed, and leaves the failure flag set. Without a shipped file the bars stay as the failed load
// left them.
void TMainToolbars::LoadShippedToolbars()
{
    const QString Shipped = ShippedToolbarFile();
    if (!QFileInfo(Shipped).isFile())
        return;
    RunStoreStep(QStringLiteral("not loaded: ") + Shipped, [&] {
        auto Tree = TCustomTree::New<TIniTree>();
        Tree->MergeOnLoad = false;
        Tree->LoadFromFile(Shipped);
        LoadToolbarsFromTree(ToolbarArrangement(), Tree.get());
        RebuildToolbarToggles();
    });
}

void TMainToolbars::SaveToolbarsTo(const QString& FileName, TIniTree* Tree)
{
    // Holds back the main file alone: presets and the customizer's in-memory snapshot can still be
    // saved after a failed load.
    if (!Tree && FileName.isEmpty() && FToolbarsLoadFailed)
        return;
    std::unique_ptr<TIniTree> Own;
    QString Path;
    if (!Tree) {
        Path = ResolveToolbarFile(FileName);
        if (Path.isEmpty())
            return;
        Own = TCustomTree::New<TIniTree>();
        Tree = Own.get();
    }
    // With a tree from the caller the work ends here and no file is touched; the customizer relies
    // on this for its snapshot.
    SaveToolbarsToTree(ToolbarArrangement(), Tree);
    // Toolbars as the file holds them already: it is not written again.
    if (Own && !TreeFileHolds(*Own, Path))
        Own->SaveToFile(Path);
}

std::vector<QToolBar*> TMainToolbars::GetCustomizableToolbars()
{
    // The qualifier is needed: the plain name would find this member, which takes no argument, and
    // not the free function.
    return ::GetCustomizableToolbars(&FWindow);
}

void TMainToolbars::AcceptToolbarCommand(TTBItemTree*, QAction* Item, bool& Accept)
{
    const TTBCommandKey Key = GetItemTag(Item);
    if (Key.IsLauncher()) {
        ITBLaunchers::TNodeInfo Info;
        // The order of the tests matters: the type is read only after Describe has succeeded in
        // filling Info. An unknown launcher, a separator or an absent launcher menu is refused.
        Accept = LaunchMenu && LaunchMenu->Describe(Key.Launcher, Info) && Info.Type != ITBLaunchers::ltSeparator;
        return;
    }
    // The items the bookmark and launcher menus generate are no commands.
    Accept = FServices.AcceptToolbarCommand(Key.Id) && !Item->property("GeneratedMenuItem").toBool();
}

void TMainToolbars::RebuildToolbarToggles()
{
    // Clearing does not destroy the toggles, because each belongs to its toolbar and not to this
    // menu.
    mitemUserToolbarVisibilityToggles->clear();
    std::vector<QToolBar*> User;
    // A bar counts as the user's when it has no object name and is docked in one of the window's
    // areas; floating bars are left out of the submenu.
    for (QToolBar* Toolbar : FWindow.findChildren<QToolBar*>(Qt::FindDirectChildrenOnly))
        if (Toolbar->objectName().isEmpty() && !Toolbar->isFloating() && FWindow.toolBarArea(Toolbar) != Qt::NoToolBarArea)
            User.push_back(Toolbar);
    // Bars with the same title keep the order the window lists them in, so their entries do not
    // swap places between rebuilds.
    std::stable_sort(User.begin(), User.end(),
                     [](QToolBar* A, QToolBar* B) { return A->windowTitle().localeAwareCompare(B->windowTitle()) < 0; });
    for (QToolBar* Toolbar : User) {
        QAction* Toggle = Toolbar->toggleViewAction();
        Toggle->setText(MenuCaption(Toolbar->windowTitle()));
        mitemUserToolbarVisibilityToggles->addAction(Toggle);
    }
    mitemUserToolbarVisibilityToggles->menuAction()->setVisible(!User.empty());
}

QStringList TMainToolbars::ListPresetNames(const QString& Pattern)
{
    TWideStringList Names;
    ::ListPresetNames(Pattern, Names);
    QStringList List;
    for (int I = 0; I < Names.Count(); ++I)
        List << Names.Strings(I);
    return List;
}

void TMainToolbars::mitemToolbarPresetListPopup()
{
    mitemToolbarPresetList->clear();
    const QString Data = ToolbarFolder();
    if (Data.isEmpty())
        return;
    auto AddPreset = [this](const QString& Name, const QString& File) {
        QAction* Item = mitemToolbarPresetList->addAction(MenuCaption(Name));
        // The path is captured by value because the action outlives the loops that add it.
        // Exceptions are handled inside the handler, as they must not pass through Qt's signal
        // delivery.
        connect(Item, &QAction::triggered, this, [this, File] {
            try {
                // The path is never empty here, so this is not a main load: a broken preset is
                // reported, but it neither brings in the shipped arrangement nor blocks saving of
                // Toolbar.ini.
                LoadToolbars(File, nullptr);
            } catch (const std::exception& E) {
                ApplicationHandleException(E);
            }
        });
    };
    const QStringList Own = ListPresetNames(Data + u'*' + PresetExtension);
    for (const QString& Name : Own)
        AddPreset(Name, Data + Name + PresetExtension);
    // The shipped ones after the user's, unless a preset of the user's has the name: the
    // standard arrangement of a first start, then the presets of the defaults folder.
    std::vector<std::pair<QString, QString>> Shipped;
    if (QFileInfo(ShippedToolbarFile()).isFile())
        Shipped.emplace_back(StandardPresetName, ShippedToolbarFile());
    for (const QString& Name : ListPresetNames(DefaultFilesDir() + u'*' + PresetExtension))
        Shipped.emplace_back(Name, DefaultFilesDir() + Name + PresetExtension);
    // Starts as true when the user has no presets, so the menu does not begin with a separator.
    // With the user's "Work" and a shipped "Work" and "Wide", the menu reads Work, separator,
    // Wide; if every shipped name is taken, no separator appears.
    bool Separated = Own.isEmpty();
    for (const auto& [Name, File] : Shipped) {
        if (Own.contains(Name))
            continue;
        if (!Separated)
            mitemToolbarPresetList->addSeparator();
        Separated = true;
        AddPreset(Name, File);
    }
}

void TMainToolbars::actionToolbarSetupExecute()
{
    // Taken and cleared at once, so the clicked bar serves this run only.
    QToolBar* Initial = FPopupToolbar;
    FPopupToolbar = nullptr;
    auto Snapshot = TCustomTree::New<TIniTree>();
    // The snapshot must be taken before the dialog opens, since the dialog works on the live
    // toolbars.
    SaveToolbarsTo(QString(), Snapshot.get());
    TformToolbarCustomizer Dialog(&FWindow);
    const TToolbarArrangement A = ToolbarArrangement();
    Dialog.Filter = A.OnFilterItem;
    Dialog.OnToolbarCreated = A.OnToolbarCreated;
    const std::vector<QToolBar*> Toolbars = GetCustomizableToolbars();
    // A bar that cannot be customized is not handed to the dialog as the initial choice.
    if (std::find(Toolbars.begin(), Toolbars.end(), Initial) == Toolbars.end())
        Initial = nullptr;
    const bool Accepted = Dialog.Execute(toolbarMainMenu, Toolbars, Initial);
    // After acceptance, or a cancel without changes, the bars already stand as wanted and only the
    // toggles are refreshed. A cancel after changes loads the snapshot instead, and that load
    // rebuilds the toggles itself.
    if (Accepted || !Dialog.Modified())
        RebuildToolbarToggles();
    else
        LoadToolbars(QString(), Snapshot.get());
}

void TMainToolbars::actionToolbarSaveAsExecute()
{
    const QString Data = ToolbarFolder();
    if (Data.isEmpty())
        return;
    const QStringList Presets = ListPresetNames(Data + u'*' + PresetExtension);
    // With a hook set, the name comes from it and is checked here; otherwise the naming dialog
    // supplies the file name itself.
    if (!OnToolbarPresetNameQuery) {
        // The naming dialog asks before an existing preset is replaced.
        QString FileName;
        if (ExecuteNamingSaveDialog(&FWindow, MainTexts::ToolbarSaveCaption, MainTexts::ToolbarSaveText, Data,
                                    PresetExtension, Presets, FileName))
            SaveToolbarsTo(FileName, nullptr);
        return;
    }
    QString Name;
    const bool Ok = OnToolbarPresetNameQuery(Presets, Name);
    // Trimmed before the check, so a name of blanks alone counts as empty and " Work " is saved as
    // Work.tbp. The hook was given the existing names; nothing on this path asks again before one
    // is replaced.
    Name = Name.trimmed();
    if (!Ok || !IsPresetName(Name))
        return;
    SaveToolbarsTo(Data + Name + PresetExtension, nullptr);
}

// The handlers keep a reference to Toolbars, so it must live as long as the table can run them.
void RegisterToolbarCommands(TCommandHandlers& Table, TMainToolbars& Toolbars)
{
    Table.Add(QStringLiteral("actionToolbarSetup"), [&Toolbars](const TCommandInvocation&) { Toolbars.actionToolbarSetupExecute(); });
    Table.Add(QStringLiteral("actionToolbarSaveAs"), [&Toolbars](const TCommandInvocation&) { Toolbars.actionToolbarSaveAsExecute(); });
}
