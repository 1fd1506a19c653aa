#include "browser/dialogs/DialogCommands.h"

#include "browser/commands/ActionRegistry.h"
#include "browser/commands/CommandHandlers.h"
#include "browser/commands/CommandTable.h"
#include "browser/dialogs/BugReport.h"
#include "browser/dialogs/ImportLink.h"
#include "browser/dialogs/PopupCustomizer.h"
#include "browser/dialogs/SetupOption.h"
#include "browser/dialogs/SmallDialogs.h"
#include "browser/pages/EmbeddedWB.h"
#include "browser/window/Main.h"

namespace {
const QString SMain = QStringLiteral("Main");
const QString SLastPage = QStringLiteral("SetupOptions.LastPageIndex");
}  // namespace

void actionSetupOptionExecute(TformMain& Main)
{
    TWendlarixOptions* Live = Main.MainOptions();
    if (!Live)
        return;
    Live->Tree()->SelectSection(SMain);
    int Page = Live->Tree()->ReadInteger(SLastPage, 0);
    auto Address = [&Main] {
        TEmbeddedWB* Browser = Main.Pages().ActiveBrowser();
        return Browser ? Browser->LocationURL() : QString();
    };
    if (!ShowOptionsDialog(&Main, *Live, Page, Address))
        return;
    Live->Tree()->SelectSection(SMain);
    Live->Tree()->WriteInteger(SLastPage, Page);
    // The window takes most changed values at its next start; the file holds them from now on.
    Main.Stores().SaveOptions(Main.OptionsFileName());
}

void actionSetupPopupMenuExecute(TformMain& Main)
{
    TWendlarixOptions* Live = Main.MainOptions();
    if (!Live)
        return;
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
    Table.Add(QStringLiteral("actionSetupOption"),
              [&Main](const TCommandInvocation&) { actionSetupOptionExecute(Main); });
    Table.Add(QStringLiteral("actionSetupPopupMenu"),
              [&Main](const TCommandInvocation&) { actionSetupPopupMenuExecute(Main); });
    Table.Add(QStringLiteral("actionBrowserImportLink"), [&Main](const TCommandInvocation&) {
        TEmbeddedWB* Browser = Main.Pages().ActiveBrowser();
        TWendlarixOptions* Live = Main.MainOptions();
        if (!Browser || !Live)
            return;
        QPointer<TformMain> Window(&Main);
        RunImportLink(&Main, Browser->page(), *Live, [Window](const QStringList& URLs) {
            if (Window)
                Window->Pages().OpenURLs(URLs);
        });
    });
    Table.Add(QStringLiteral("actionAbout"), [&Main](const TCommandInvocation&) { ShowAbout(&Main); });
    Table.Add(QStringLiteral("actionShowBugReport"), [&Main](const TCommandInvocation&) {
        if (TWendlarixOptions* Live = Main.MainOptions())
            ShowBugReport(&Main, *Live);
    });
}
