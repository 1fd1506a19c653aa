/*
 * Carries out the security, cookie, proxy and privacy commands of a window and builds the proxy
 * and security-group menus. A command typically changes the live state first (page switches,
 * security zone or proxy list), stores the matching option, then refreshes ticks, panels or
 * caption. RegisterSecurityCommands creates the single command object as a child of the window;
 * ApplyStartSecurities must come after it, since it finds that object to build the two menus.
 * Dialogs go through replaceable hooks set in the constructor.
 */
#include "browser/commands/SecurityCommands.h"

#include "browser/commands/CommandHandlers.h"
#include "browser/commands/MainCommandSet.h"
#include "browser/commands/MainMenuBar.h"
#include "browser/frame/MainStatusPanels.h"
#include "browser/pages/BrowserStates.h"
#include "browser/pages/EmbeddedWB.h"
#include "browser/pages/PageSecurities.h"
#include "browser/pages/SecurityZone.h"
#include "browser/window/Main.h"
#include "browser/window/MainServiceOps.h"
#include "browser/window/MainTexts.h"
#include "browser/window/PrivacyCleanup.h"
#include "settings/BrowserProxy.h"
#include "settings/OptionIndexes.h"
#include "settings/SetupBrowserProxy.h"
#include "settings/WendlarixOptions.h"
#include "platform/MenuCaptions.h"

#include <QAction>
#include <QActionGroup>
#include <QInputDialog>
#include <QMenu>
#include <QMessageBox>
#include <QNetworkProxyFactory>
#include <QPointer>

namespace I = OptionIndex;
using namespace SecurityCommandTexts;

namespace {

// The constructor gives the object this name and Of searches for it, so both must use the same
// constant.
const QString SObjectName = QStringLiteral("SecurityCommands");

// The page commands and the new-page commands, in the order of the seven switches.
const char16_t* const CurrentNames[BrowserSecurityCount] = {
    u"actionSecurityCurrentScript", u"actionSecurityCurrentJava", u"actionSecurityCurrentRunActiveX",
    u"actionSecurityCurrentDownloadActiveX", u"actionSecurityCurrentDownloadImage", u"actionSecurityCurrentSound",
    u"actionSecurityCurrentVideo"};
const char16_t* const DefaultNames[BrowserSecurityCount] = {
    u"actionSecurityDefaultScript", u"actionSecurityDefaultJava", u"actionSecurityDefaultRunActiveX",
    u"actionSecurityDefaultDownloadActiveX", u"actionSecurityDefaultDownloadImage", u"actionSecurityDefaultSound",
    u"actionSecurityDefaultVideo"};

// A command run by name has no action that Qt ticked: its tick is inverted here.
void InvertTickOfNamed(TformMain& Main, const TCommandInvocation& I)
{
    // With a Sender, Qt has already flipped the tick; flipping it again would undo the user's
    // choice.
    if (I.Sender)
        return;
    if (QAction* A = Main.FindAction(I.Name); A && A->isCheckable())
        A->setChecked(!A->isChecked());
}

TMainMenuBar* MenuBarOf(TformMain& Main)
{
    // Null when the command set has no menu bar; the rebuild methods then leave the menus alone.
    return Main.CommandSet().findChild<TMainMenuBar*>(QStringLiteral("MainMenuBar"));
}

void DefaultWarning(QWidget* Parent, const QString& Caption, const QString& Text)
{
    QMessageBox::warning(Parent, Caption, Text);
}

bool DefaultEditProxies(QWidget* Parent, TBrowserProxyList& Copy)
{
    TformSetupBrowserProxy Dialog(Parent);
    return Dialog.Execute(&Copy);
}

// Every entry by name; the chosen one is applied.
bool DefaultSelectProxy(QWidget* Parent, TBrowserProxyList& List)
{
    QStringList Names;
    // The entry in use is preselected by title; with the direct connection, where no title
    // matches, the first entry is.
    int Current = 0;
    for (int I = 0; I < List.Count(); ++I) {
        Names.append(List.GetItem(I)->Title);
        if (List.GetItem(I)->Title == List.Current)
            Current = I;
    }
    bool Ok = false;
    const QString Chosen = QInputDialog::getItem(Parent, MainTexts::ApplicationTitle, QStringLiteral("プロキシ:"), Names,
                                                 Current, false, &Ok);
    // A cancelled dialog is known by Ok and not by the returned text. An empty list ends here as
    // well, because indexOf gives -1.
    const int Index = int(Names.indexOf(Chosen));
    if (!Ok || Index < 0)
        return false;
    List.Apply(Index);
    return true;
}

}  // namespace

QString ProxyItemCaption(int Index, const QString& Name)
{
    // The access key is the hexadecimal index, so single-digit keys reach past nine: index 3 gives
    // "&3: " and index 10 gives "&A: " before the name.
    return u'&' + QString::number(Index, 16).toUpper() + QStringLiteral(": ") + MenuCaption(Name);
}

// The window owns the object. The hooks get working defaults here and may be replaced afterwards;
// the callers read them at each use.
TSecurityCommands::TSecurityCommands(TformMain& Main) : QObject(&Main), FMain(Main)
{
    setObjectName(SObjectName);
    ShowWarning = DefaultWarning;
    EditProxies = DefaultEditProxies;
    SelectProxy = DefaultSelectProxy;
    // Without a real dialog the user is told so, and 0 makes actionDeletePrivacyInfoExecute stop
    // before any cleanup. ShowWarning is looked up when this runs, so a replaced hook is honoured.
    AskPrivacyFlags = [this](QWidget* Parent) -> uint8_t {
        ShowWarning(Parent, MainTexts::ApplicationTitle, NoPrivacyDialog);
        return 0;
    };
}

TSecurityCommands* TSecurityCommands::Of(const TformMain& Main)
{
    // The search stops at direct children, which is enough because the constructor makes the
    // window the parent. Null before registration.
    return Main.findChild<TSecurityCommands*>(SObjectName, Qt::FindDirectChildrenOnly);
}

void TSecurityCommands::UpdateCaption()
{
    TMainServiceOps::Of(FMain).UpdateCaption();
}

// --- switches

void TSecurityCommands::actionSecurityCurrentExecute(const TCommandInvocation& I)
{
    // This must come first: the panels read the ticks further down, and a command run by name has
    // not changed its tick yet.
    InvertTickOfNamed(FMain, I);
    TEmbeddedWB* B = FMain.Pages().ActiveBrowser();
    TMainStatusPanels* Panels = TMainStatusPanels::Of(FMain);
    if (!B || !Panels)
        return;
    // Marks the page as having switches of its own, set by hand.
    if (TBrowserStates* S = FMain.Pages().BrowserStatesOf(B))
        S->SecurityCustomized = true;
    // The reload setting has to be on the browser before the switches change, because the change
    // is what it acts on.
    FollowUpdateOnChange(B);
    // The panels build the set from the seven ticks and apply it through the page set.
    Panels->ApplyCurrentSecurityActions();
}

void TSecurityCommands::actionSecurityDefaultExecute(const TCommandInvocation& I)
{
    // The same order as for the current page: correct the tick, then let the panels read the ticks
    // of the new-page commands.
    InvertTickOfNamed(FMain, I);
    if (TMainStatusPanels* Panels = TMainStatusPanels::Of(FMain))
        Panels->ApplyDefaultSecurityActions();
}

void TSecurityCommands::FollowUpdateOnChange(TEmbeddedWB* Browser)
{
    // The page reloads on a change when the option says so now, whatever it said at its creation.
    if (TWendlarixOptions* O = FMain.MainOptions())
        Browser->UpdateOnChange = O->Browser->Security->GetBoolean(I::BrowserSecurity::UpdateOnChange);
}

void TSecurityCommands::SetBrowserSecurity(TEmbeddedWB* Browser, TBrowserSecurities Securities)
{
    // A null browser is accepted and ignored, so callers may pass the active page without testing
    // it.
    if (!Browser)
        return;
    FollowUpdateOnChange(Browser);
    // The page set writes the switches and tells the panels.
    FMain.Pages().SetSecurities(Browser, Securities);
}

void TSecurityCommands::SetDefaultSecurities(TBrowserSecurities Securities)
{
    // The mask drops bits outside the known switches before the set is stored. The panels are
    // refreshed below even when there are no options.
    if (TWendlarixOptions* O = FMain.MainOptions())
        O->Browser->Security->SetDefaultSecurities(Securities & AllBrowserSecurities);
    if (TMainStatusPanels* P = TMainStatusPanels::Of(FMain))
        P->UpdateSecurityPanels();
}

void TSecurityCommands::SecurityGroupItemClick(int Index)
{
    TWendlarixOptions* O = FMain.MainOptions();
    // The index was fixed when the menu was built, and the group list may have become shorter
    // since, so it is checked at each click.
    if (!O || Index < 0 || Index >= O->Browser->Security->SecurityGroups.Count())
        return;
    // A group sets the switches for new pages; the pages already open are not written here.
    SetDefaultSecurities(O->Browser->Security->SecurityGroups.GetItem(Index)->Options);
}

void TSecurityCommands::actionSecurityInheritExecute()
{
    if (TWendlarixOptions* O = FMain.MainOptions()) {
        TBrowserSecurityOptions& S = *O->Browser->Security;
        // Flips the stored option; nothing else is changed at this point.
        S.SetBoolean(I::BrowserSecurity::Inherit, !S.GetBoolean(I::BrowserSecurity::Inherit));
    }
}

void TSecurityCommands::actionSecurityPrivacyReportExecute()
{
    ShowPrivacyReport(FMain.Pages().ActiveBrowser());
}

// --- cookies

void TSecurityCommands::actionBrowserCookiesIE6NoCookiesExecute(const TCommandInvocation& I)
{
    // The six level commands carry the state keys 4000 to 4005, so 4003 gives template 3. A key
    // outside that range gives a level the test below rejects.
    const int Level = I.StateKey - 4000;
    if (TIESecurityZone* Z = TIESecurityZone::Of(FMain); Z && Level >= 0 && Level <= 5)
        Z->SetPrivacyTemplate(uint32_t(Level));
}

void TSecurityCommands::actionBrowserCookiesExecute()
{
    TIESecurityZone* Z = TIESecurityZone::Of(FMain);
    if (!Z)
        return;
    // Reading "allowed" and writing it as "blocked" is what toggles the state: if cookies are
    // allowed now, Block is true and they become blocked.
    const bool Block = Z->CookiesAllowed();
    Z->SetCookiesBlocked(Block);
    // The option holds the block state despite its name: true is stored when cookies are blocked,
    // and ApplyStartSecurities reads it back in the same sense.
    if (TWendlarixOptions* O = FMain.MainOptions())
        O->Browser->Security->SetBoolean(I::BrowserSecurity::UseCookies, Block);
}

void TSecurityCommands::actionBrowserCookiesSessionExecute()
{
    TIESecurityZone* Z = TIESecurityZone::Of(FMain);
    if (!Z)
        return;
    // The same toggle as for cookies in general, kept in a policy and an option of its own so that
    // the two change independently.
    const bool Block = Z->SessionCookiesAllowed();
    Z->SetSessionCookiesBlocked(Block);
    if (TWendlarixOptions* O = FMain.MainOptions())
        O->Browser->Security->SetBoolean(I::BrowserSecurity::UseCookiesSection, Block);
}

// --- proxies

void TSecurityCommands::actionBrowserProxyDirectExecute()
{
    TWendlarixOptions* O = FMain.MainOptions();
    if (!O)
        return;
    // Index -1 selects no entry of the list, which stands for the direct connection.
    if (O->Browser->ProxyList)
        O->Browser->ProxyList->Apply(-1);
    // Cleared so that the next ApplyStartSecurities does not turn the system proxy configuration
    // on again.
    O->Browser->SetBoolean(I::Browser::ProxySameAsInternetOption, false);
    if (QMenu* M = FMain.CommandSet().MainMenu(QStringLiteral("mitemProxies"))) {
        const auto Items = M->actions();
        // Walks back from the end and unticks the proxy items until it meets the separator,
        // leaving the fixed items above it alone. K is tested before it is decremented, so three
        // items are visited as 2, 1, 0 and an empty menu is not entered.
        for (qsizetype K = Items.size(); K-- > 0 && Items[K]->objectName() != QLatin1String("mitemSeparatorProxy");)
            Items[K]->setChecked(false);
    }
    UpdateCaption();
}

void TSecurityCommands::ProxyItemClick(int Index)
{
    TWendlarixOptions* O = FMain.MainOptions();
    if (!O || !O->Browser->ProxyList || Index < 0 || Index >= O->Browser->ProxyList->Count())
        return;
    // Apply comes before the ticks, because TickCurrentProxy compares titles with the list's
    // Current.
    O->Browser->ProxyList->Apply(Index);
    TickCurrentProxy();
    O->Browser->SetBoolean(I::Browser::ProxySameAsInternetOption, false);
    UpdateCaption();
}

// Sets the ticks on the existing items without rebuilding the menu, which makes it usable from
// inside a click on one of them.
void TSecurityCommands::TickCurrentProxy()
{
    TWendlarixOptions* O = FMain.MainOptions();
    QMenu* M = FMain.CommandSet().MainMenu(QStringLiteral("mitemProxies"));
    if (!O || !O->Browser->ProxyList || !M)
        return;
    const TBrowserProxyList& List = *O->Browser->ProxyList;
    // The fixed items and the "more" item have no ProxyIndex and are skipped. An item is ticked
    // when its entry's title equals Current; an empty Current unticks them all, and the count is
    // tested before GetItem is called with an index that may be out of date.
    for (QAction* A : M->actions())
        if (const QVariant Index = A->property("ProxyIndex"); Index.isValid())
            A->setChecked(!List.Current.isEmpty() && Index.toInt() < List.Count() &&
                          List.GetItem(Index.toInt())->Title == List.Current);
}

void TSecurityCommands::MoreProxiesClick()
{
    TWendlarixOptions* O = FMain.MainOptions();
    if (!O || !O->Browser->ProxyList || !SelectProxy)
        return;
    // The hook applies the chosen entry itself and returns true; on false the option, ticks and
    // caption stay as they were.
    if (SelectProxy(&FMain, *O->Browser->ProxyList)) {
        O->Browser->SetBoolean(I::Browser::ProxySameAsInternetOption, false);
        // The items stay (this one is running): only their ticks follow.
        TickCurrentProxy();
        UpdateCaption();
    }
}

void TSecurityCommands::actionBrowserProxySameAsInternetOptionExecute()
{
    // Only the option is written here; ApplyStartSecurities acts on it, which is why the user is
    // told about a restart.
    if (TWendlarixOptions* O = FMain.MainOptions())
        O->Browser->SetBoolean(I::Browser::ProxySameAsInternetOption, true);
    if (ShowWarning)
        ShowWarning(&FMain, MainTexts::ApplicationTitle, QString(RestartMessage).replace(QStringLiteral("%s"), MainTexts::ApplicationTitle));
}

void TSecurityCommands::actionBrowserProxySetupExecute()
{
    TWendlarixOptions* O = FMain.MainOptions();
    if (!O || !EditProxies)
        return;
    // The dialog edits a copy, so a cancelled setup leaves the list in use untouched. Without a
    // list the copy starts empty.
    auto Copy = std::make_unique<TBrowserProxyList>();
    if (O->Browser->ProxyList)
        Copy->Assign(*O->Browser->ProxyList);
    if (!EditProxies(&FMain, *Copy))
        return;
    O->Browser->ProxyList = std::move(Copy);
    // The old list is gone after the move and the items hold indexes into it, so the menu has to
    // be rebuilt at once.
    RebuildProxyMenu();
}

void TSecurityCommands::actionDeletePrivacyInfoExecute()
{
    // A missing hook counts as 0, the same as choosing nothing.
    const uint8_t Flags = AskPrivacyFlags ? AskPrivacyFlags(&FMain) : 0;
    if (Flags == 0)
        return;
    // The cleanup returns its failures as texts; they are shown together in one message, one to a
    // line, and an empty list shows nothing.
    const QStringList Errors = RunPrivacyCleanup(FMain, Flags);
    if (!Errors.isEmpty() && ShowWarning)
        ShowWarning(&FMain, MainTexts::ApplicationTitle, PrivacyErrors + u'\n' + Errors.join(u'\n'));
}

// --- generated menus

void TSecurityCommands::RebuildProxyMenu()
{
    TMainMenuBar* Bar = MenuBarOf(FMain);
    QMenu* M = FMain.CommandSet().MainMenu(QStringLiteral("mitemProxies"));
    TWendlarixOptions* O = FMain.MainOptions();
    if (!Bar || !M)
        return;
    // The old items are cleared before the list is tested, so the menu ends up empty when there
    // are no options or no list.
    Bar->ClearProxiesMenu();
    if (!O || !O->Browser->ProxyList)
        return;
    TBrowserProxyList& List = *O->Browser->ProxyList;
    // Radio group 20: one entry ticked at most, none for the direct connection.
    auto* Group = M->findChild<QActionGroup*>(QStringLiteral("ProxyRadioGroup"));
    // The group is a named child of the menu and is found again at the next rebuild, so repeated
    // rebuilds use the same one. ExclusiveOptional matters: a strictly exclusive group would not
    // let the direct connection untick the last item.
    if (!Group) {
        Group = new QActionGroup(M);
        Group->setObjectName(QStringLiteral("ProxyRadioGroup"));
        Group->setExclusionPolicy(QActionGroup::ExclusionPolicy::ExclusiveOptional);
    }
    // Entries beyond MaxProxyItems get no item; if one of those is in use, no item is ticked.
    for (int K = 0; K < List.Count() && K < MaxProxyItems; ++K) {
        const QString Name = List.GetItem(K)->Title;
        auto* A = new QAction(ProxyItemCaption(K, Name), M);
        A->setCheckable(true);
        A->setChecked(!List.Current.isEmpty() && Name == List.Current);
        // TickCurrentProxy finds the item's entry through this property.
        A->setProperty("ProxyIndex", K);
        Group->addAction(A);
        connect(A, &QAction::triggered, this, [this, K] { ProxyItemClick(K); });
        M->addAction(A);
    }
    if (List.Count() > MaxProxyItems) {
        // The caption shows the size of the whole list, not the number of entries left out.
        auto* More = new QAction(QString(MoreProxies).replace(QStringLiteral("%d"), QString::number(List.Count())), M);
        More->setObjectName(QStringLiteral("mitemMoreProxies"));
        connect(More, &QAction::triggered, this, [this] { MoreProxiesClick(); });
        M->addAction(More);
    }
}

void TSecurityCommands::RebuildSecurityGroupMenu()
{
    TMainMenuBar* Bar = MenuBarOf(FMain);
    QMenu* M = FMain.CommandSet().MainMenu(QStringLiteral("mitemSecurityGroup"));
    TWendlarixOptions* O = FMain.MainOptions();
    if (!Bar || !M)
        return;
    // Cleared before the options are tested, as in the proxy menu.
    Bar->ClearSecurityGroupMenu();
    if (!O)
        return;
    const TBrowserSecuritiesList& Groups = O->Browser->Security->SecurityGroups;
    for (int K = 0; K < Groups.Count(); ++K) {
        const TBrowserSecuritiesRec* G = Groups.GetItem(K);
        auto* A = new QAction(MenuCaption(G->Title), M);
        A->setStatusTip(G->Hint);
        A->setToolTip(G->Hint);
        A->setProperty("SecurityGroupIndex", K);
        // K is copied into each handler. The items are not checkable: a click copies the group's
        // set into the defaults and is not remembered as a selection.
        connect(A, &QAction::triggered, this, [this, K] { SecurityGroupItemClick(K); });
        M->addAction(A);
    }
}

void ApplyStartSecurities(TformMain& Main)
{
    TWendlarixOptions* O = Main.MainOptions();
    if (!O)
        return;
    if (TIESecurityZone* Z = TIESecurityZone::Of(Main)) {
        TBrowserSecurityOptions& S = *O->Browser->Security;
        // The stored flag picks the policy: false takes entry 0 and true, stored when the user
        // blocked cookies, takes entry 1. The session cookies below follow the same rule with
        // their own flag.
        Z->SetActionPolicy(SecurityZone::URLACTION_COOKIES,
                           SecurityZone::CookieBlockPolicy[S.GetBoolean(I::BrowserSecurity::UseCookies) ? 1 : 0]);
        Z->SetActionPolicy(SecurityZone::URLACTION_COOKIES_SESSION,
                           SecurityZone::CookieBlockPolicy[S.GetBoolean(I::BrowserSecurity::UseCookiesSection) ? 1 : 0]);
    }
    // The desktop's proxy configuration is read, never changed.
    if (O->Browser->GetBoolean(I::Browser::ProxySameAsInternetOption))
        QNetworkProxyFactory::setUseSystemConfiguration(true);
    // Null when the commands have not been registered yet, and the two menus are then not built.
    if (TSecurityCommands* C = TSecurityCommands::Of(Main)) {
        C->RebuildProxyMenu();
        C->RebuildSecurityGroupMenu();
    }
}

void RegisterSecurityCommands(TCommandHandlers& Table, TformMain& Main)
{
    // An existing object is reused, so registering again for the same window does not add a second
    // one.
    TSecurityCommands* C = TSecurityCommands::Of(Main);
    if (!C)
        C = new TSecurityCommands(Main);
    // The table's handlers may outlive the window's child; the QPointer then turns null and they
    // do nothing.
    QPointer<TSecurityCommands> P(C);
    const auto Run = [P](void (TSecurityCommands::*Handler)()) {
        return [P, Handler](const TCommandInvocation&) {
            if (P)
                (P.data()->*Handler)();
        };
    };
    // The counterpart of Run for handlers that need the invocation, either to correct the tick of
    // a named command or to read its state key.
    const auto RunWith = [P](void (TSecurityCommands::*Handler)(const TCommandInvocation&)) {
        return [P, Handler](const TCommandInvocation& I) {
            if (P)
                (P.data()->*Handler)(I);
        };
    };
    // All seven switches of a kind share one handler, which need not know which was chosen because
    // the panels rebuild the set from all the ticks.
    for (int S = 0; S < BrowserSecurityCount; ++S) {
        Table.Add(QString::fromUtf16(CurrentNames[S]), RunWith(&TSecurityCommands::actionSecurityCurrentExecute));
        Table.Add(QString::fromUtf16(DefaultNames[S]), RunWith(&TSecurityCommands::actionSecurityDefaultExecute));
    }
    Table.Add(u"actionSecurityInherit"_qs, Run(&TSecurityCommands::actionSecurityInheritExecute));
    Table.Add(u"actionSecurityPrivacyReport"_qs, Run(&TSecurityCommands::actionSecurityPrivacyReportExecute));
    // There are no privacy records to report on (its state key is shared with the document
    // commands, so no state rule can disable it): the command is not shown.
    if (QAction* Report = Main.FindAction(QStringLiteral("actionSecurityPrivacyReport")))
        Report->setVisible(false);
    // One handler serves the six levels and tells them apart by state key, so these actions must
    // keep the keys 4000 to 4005.
    Table.Add({u"actionBrowserCookiesIE6NoCookies"_qs, u"actionBrowserCookiesIE6High"_qs,
               u"actionBrowserCookiesIE6MediumHigh"_qs, u"actionBrowserCookiesIE6Medium"_qs,
               u"actionBrowserCookiesIE6MediumLow"_qs, u"actionBrowserCookiesIE6Low"_qs},
              RunWith(&TSecurityCommands::actionBrowserCookiesIE6NoCookiesExecute));
    Table.Add(u"actionBrowserCookies"_qs, Run(&TSecurityCommands::actionBrowserCookiesExecute));
    Table.Add(u"actionBrowserCookiesSession"_qs, Run(&TSecurityCommands::actionBrowserCookiesSessionExecute));
    Table.Add(u"actionBrowserProxyDirect"_qs, Run(&TSecurityCommands::actionBrowserProxyDirectExecute));
    Table.Add(u"actionBrowserProxySameAsInternetOption"_qs,
              Run(&TSecurityCommands::actionBrowserProxySameAsInternetOptionExecute));
    Table.Add(u"actionBrowserProxySetup"_qs, Run(&TSecurityCommands::actionBrowserProxySetupExecute));
    Table.Add(u"actionDeletePrivacyInfo"_qs, Run(&TSecurityCommands::actionDeletePrivacyInfoExecute));
}
