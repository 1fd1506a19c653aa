/*
 * Connects the window's commands to the dialogs that serve them by filling in hooks.
 * RegisterDialogCommands sets the two hooks behind the options dialog, which D.Options later
 * reaches through ShowOptionsDialog; ConnectWindowDialogs fills the process-wide dialog table and
 * then the hooks of this window's security commands and status panels. Hooks in the shared table
 * receive their window as an argument and capture nothing, while the others hold a reference to
 * Main and must not be called after it is gone. Live options and the active page are looked up
 * when a hook runs, as either may be absent then.
 */
#include "browser/dialogs/DialogCommands.h"
#include "browser/window/ProgramVersion.h"

#include "browser/commands/ActionRegistry.h"
#include "browser/commands/CommandHandlers.h"
#include "browser/commands/CommandTable.h"
#include "bookmarks/GroupRegister.h"
#include "bookmarks/editor/BookmarkEditor.h"
#include "browser/commands/CommandDialogs.h"
#include "browser/dialogs/BugReport.h"
#include "browser/dialogs/ImportLink.h"
#include "browser/dialogs/PrivacyDeletion.h"
#include "browser/dialogs/ProxySelect.h"
#include "browser/dialogs/SecurityOptions.h"
#include "browser/dialogs/PopupCustomizer.h"
#include "browser/dialogs/SetupOption.h"
#include "browser/dialogs/SmallDialogs.h"
#include "browser/commands/SecurityCommands.h"
#include "browser/frame/MainStatusPanels.h"
#include "browser/input/ShortCutEditor.h"
#include "browser/pages/EmbeddedWB.h"
#include "browser/window/Main.h"
#include "browser/window/MainBookmarkEditor.h"
#include "browser/window/MainMenus.h"
#include "browser/window/MainServiceOps.h"
#include "browser/stores/MainStores.h"

#include <QPointer>

void actionSetupPopupMenuExecute(TformMain& Main)
{
    TWendlarixOptions* Live = Main.MainOptions();
    if (!Live)
        return;
    // The customizer gets one entry per registered action, in registry order; the action and its
    // definition are taken by the same index, so they belong together.
    std::vector<PopupMenus::TCommandEntry> Commands;
    const TActionRegistry& Actions = Main.Actions();
    for (int I = 0; I < Actions.Count(); ++I) {
        const TCommandDef& Def = Actions.Def(I);
        Commands.push_back({Actions.At(I), QString::fromUtf16(Def.Category), QString::fromUtf16(Def.Hint), Def.Tag});
    }
    PopupMenus::ShowPopupCustomizer(&Main, *Live, Main.DataPath(), Commands);
}

void RegisterDialogCommands(TCommandHandlers& Table, TformMain& Main)
{
    TMainServiceOps& Ops = TMainServiceOps::Of(Main);
    // Copy is the set being edited and Page is passed by reference, so the dialog can report the
    // page it was left on.
    Ops.ExecuteOptionsDialog = [&Main](TWendlarixOptions& Copy, int& Page) {
        // The default-browser state is taken from the live options, so the dialog starts from the
        // current value whatever Copy held.
        if (TWendlarixOptions* Live = Main.MainOptions())
            Copy.IsDefaultBrowser = Live->IsDefaultBrowser;
        // The address is supplied through a callback, so it is looked up when the dialog asks for
        // it; without an active page it is empty.
        return ExecuteOptionsDialog(&Main, Copy, Page, [&Main] {
            TEmbeddedWB* Browser = Main.Pages().ActiveBrowser();
            return Browser ? Browser->LocationURL() : QString();
        });
    };
    Ops.ApplyOptions = [&Main](TWendlarixOptions& Old, TWendlarixOptions&) { Main.ApplyOptions(&Old); };
    // The commands themselves are the setup and link families' (their dialog hooks below).
    (void)Table;
}

void ConnectWindowDialogs(TformMain& Main)
{
    // The families' hooks take the window they serve as an argument: set once for the process.
    TCommandDialogs& D = CommandDialogs();
    D.Options = [](TformMain& W, int& Page) {
        // Cancel ends here: the options file is not written and the caller gets false.
        if (!TMainServiceOps::Of(W).ShowOptionsDialog(Page))
            return false;
        // The file holds what OK took. The page shown last is the options command's to keep:
        // the commands that open the dialog on a page of their own leave it alone.
        W.Stores().SaveOptions(W.OptionsFileName());
        return true;
    };
    D.PopupCustomizer = [](TformMain& W) {
        actionSetupPopupMenuExecute(W);
        return true;
    };
    // The page answers asynchronously, so the links cannot be handed back through the list
    // argument. The hook returns false at once, and the callback opens the chosen addresses later.
    D.ImportLink = [](TformMain& W, bool, QStringList&) {
        // The window opens the chosen links itself when the page has answered.
        TEmbeddedWB* Browser = W.Pages().ActiveBrowser();
        TWendlarixOptions* Live = W.MainOptions();
        if (Browser && Live) {
            // The window may be closed before the callback runs; the QPointer is null then and
            // nothing is opened.
            QPointer<TformMain> Window(&W);
            RunImportLink(&W, Browser->page(), *Live, [Window](const QStringList& URLs) {
                if (Window)
                    Window->Pages().OpenURLs(URLs);
            });
        }
        return false;
    };
    D.About = [](TformMain& W) { ShowAbout(&W, WendlarixCredits()); };
    D.BugReport = [](TformMain& W, const QString&, const QString&) {
        if (TWendlarixOptions* Live = W.MainOptions())
            ShowBugReport(&W, *Live);
    };
    // Name and Language are written only after OK, so a cancelled choice leaves the caller's
    // values as they were.
    D.ScriptLanguage = [](TformMain& W, QString& Name, int& Language) {
        TformSelectScriptLanguage Dialog(&W);
        if (!Dialog.Execute())
            return false;
        Name = Dialog.ScriptName();
        Language = Dialog.Language();
        return true;
    };
    D.FolderDialog = [](TformMain& W, const QString& Caption, const QString& Prompt) {
        TformFolderDialog Dialog(&W);
        Dialog.setWindowTitle(Caption);
        Dialog.SetStatusText(Prompt);
        // An empty string tells the caller that no folder was chosen.
        return Dialog.Execute() ? Dialog.SelectedPath() : QString();
    };
    D.GroupRegister = [](TformMain& W, TBrowserGroupNode* Focused) {
        TWendlarixOptions* Live = W.MainOptions();
        TBrowserGroupTree* Groups = W.Stores().GroupsTree();
        // RegisterGroup runs only when the options, the group tree and a focused node all exist;
        // otherwise the result is false.
        return Live && Groups && Focused && RegisterGroup(&W, Live, Focused, Groups);
    };
    D.UserTools = [](TformMain& W) {
        if (TMainMenus* M = W.Menus(); M && M->LaunchMenu())
            M->LaunchMenu()->Edit();
    };
    D.ShortCutEditor = [](TformMain& W) {
        ShowShortcutEditor(W);
        return true;
    };
    D.AddBookmark = [](TformMain& W, const QString& Caption, const QString& URL) {
        if (TformBookmarkEdit* Editor = BookmarkEditorOf(W))
            Editor->AddBookmark(Caption, URL);
    };

    // These hooks belong to this window's own command object and are set only if it has one.
    if (TSecurityCommands* C = TSecurityCommands::Of(Main)) {
        C->AskPrivacyFlags = [&Main](QWidget* Parent) -> uint8_t {
            TWendlarixOptions* Live = Main.MainOptions();
            // Without live options the flags come back as 0, the value with no bit set.
            return Live ? uint8_t(RunPrivacyDialog(Parent, *Live)) : 0;
        };
        // The list argument is not used: the proxy dialog works on the live options directly.
        C->SelectProxy = [&Main](QWidget* Parent, TBrowserProxyList&) {
            TWendlarixOptions* Live = Main.MainOptions();
            return Live && RunProxySelect(Parent, *Live);
        };
    }
    if (TMainStatusPanels* Panels = TMainStatusPanels::Of(Main)) {
        Panels->SetOnSecurityDialog([&Main](int, const QRect& PanelGlobal) {
            // Taken once before the dialog opens, so the same answer picks both the commands
            // offered and, after OK, whether the current page's or the default security actions
            // are applied.
            const bool PageOpen = Main.Pages().ActiveBrowser() != nullptr;
            const std::array<QString, 7> Names = PageSecurityCommandNames(PageOpen);
            std::array<QAction*, 7> Commands{};
            // Names and Commands share their index, so the order of PageSecurityCommandNames
            // decides which action the dialog finds at each place.
            for (size_t I = 0; I < Names.size(); ++I)
                Commands[I] = Main.FindAction(Names[I]);
            if (!RunPageSecurityDialog(&Main, PanelGlobal, Commands))
                return;
            // The panels are looked up again, because the modal dialog ran in between and the
            // earlier pointer is not relied on.
            if (TMainStatusPanels* P = TMainStatusPanels::Of(Main))
                PageOpen ? P->ApplyCurrentSecurityActions() : P->ApplyDefaultSecurityActions();
        });
    }
}
