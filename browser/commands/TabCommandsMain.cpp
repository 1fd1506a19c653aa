// The tab commands on the main window: the tab model over the page set, the commands that create
// pages, and the registration of the family.
#include "browser/commands/TabCommandsMain.h"
#include "browser/frame/MainFrame.h"

#include "bookmarks/HistoryLists.h"
#include "browser/commands/CommandHandlers.h"
#include "browser/commands/LinkExtraction.h"
#include "browser/pages/BrowserStates.h"
#include "browser/pages/EmbeddedWB.h"
#include "browser/window/Main.h"
#include "browser/window/MainServiceOps.h"
#include "browser/window/MainTexts.h"
#include "controls/FlatTabs.h"
#include "controls/MsgDlg.h"
#include "platform/AppException.h"
#include "platform/Classes.h"

#include <QApplication>
#include <QClipboard>
#include <QCursor>
#include <QJsonArray>
#include <QJsonDocument>
#include <QMenu>
#include <QPointer>
#include <QWebEngineHistory>
#include <QWebEngineScript>
#include <QWidget>

namespace {

// The links of the selection, each [address, text], as a JSON text. The base address is the
// nearest BASE before the selection (stepping to the previous sibling, else the parent), else
// the document's own; the selection's markup is walked in a DIV outside the document, where a
// BASE sets the base for what follows.
const QString CollectSelectionLinksScript = QStringLiteral(R"((function () {
  var Sel = window.getSelection();
  if (!Sel || Sel.rangeCount === 0 || Sel.isCollapsed) return '[]';
  var Range = Sel.getRangeAt(0);
  var Node = Range.commonAncestorContainer;
  if (Node.nodeType !== 1) Node = Node.parentNode;
  var Base = document.baseURI;
  for (var N = Node; N; N = N.previousSibling ? N.previousSibling : N.parentNode) {
    if (N.nodeType === 1 && N.tagName.toLowerCase() === 'base') {
      try { Base = new URL(N.getAttribute('href') || '', document.baseURI).href; } catch (e) {}
      break;
    }
  }
  var Holder = document.createElement('div');
  Holder.appendChild(Range.cloneContents());
  var Resolve = function (Href) {
    try { return new URL(Href, Base).href; } catch (e) { return Href; }
  };
  var Links = [];
  var All = Holder.getElementsByTagName('*');
  for (var I = 0; I < All.length; ++I) {
    var E = All[I];
    var Tag = E.tagName.toLowerCase();
    if (Tag === 'a' && E.hasAttribute('href')) Links.push([Resolve(E.getAttribute('href')), E.textContent]);
    else if (Tag === 'base' && E.hasAttribute('href')) Base = Resolve(E.getAttribute('href'));
    else if (Tag === 'img' && E.hasAttribute('src')) Links.push([Resolve(E.getAttribute('src')), '<IMG>']);
  }
  return JSON.stringify(Links);
})())");

}  // namespace

// The window is the QObject parent, so this object is deleted together with it. FCommands is given
// this object as its tab model; FMain is declared before FCommands and is therefore already bound
// when FCommands is built.
TMainTabCommands::TMainTabCommands(TformMain& Main) : QObject(&Main), FMain(Main), FCommands(*this)
{
    // Of finds the object by this name, so the two strings must stay equal. If they differed, Of
    // would answer null and RegisterTabCommands would create another object on every call.
    setObjectName(QStringLiteral("TabCommands"));
}

TMainTabCommands* TMainTabCommands::Of(TformMain& Main)
{
    // The search stops at the window's direct children, so an object of the same name deeper in
    // the widget tree is not taken for this one.
    return Main.findChild<TMainTabCommands*>(QStringLiteral("TabCommands"), Qt::FindDirectChildrenOnly);
}

// --- the tab model

TEmbeddedWB* TMainTabCommands::TabPage(int Index) const
{
    TTabWideStringList* Tabs = FMain.Pages().TabStrip()->Tabs();
    // Each tab carries its page as the object of its list entry, and the cast relies on nothing
    // else being stored there. An index out of range, such as -1 for no tab, gives null instead of
    // reaching into the list.
    return Index >= 0 && Index < Tabs->Count() ? static_cast<TEmbeddedWB*>(Tabs->Objects(Index)) : nullptr;
}

int TMainTabCommands::TabCount() const
{
    return FMain.Pages().TabStrip()->Tabs()->Count();
}

int TMainTabCommands::ActiveIndex() const
{
    return FMain.Pages().TabStrip()->ActiveIndex();
}

int TMainTabCommands::TargetIndex() const
{
    // The target lives in the page set's tab states and not in this object, so there is no second
    // copy to keep in step.
    return FMain.Pages().TabStates().TargetIndex;
}

void TMainTabCommands::SetTargetIndex(int Index)
{
    FMain.Pages().TabStates().TargetIndex = Index;
}

bool TMainTabCommands::IsRead(int Index) const
{
    const TBrowserStates* S = FMain.Pages().BrowserStatesOf(TabPage(Index));
    // A page that has no states counts as unread.
    return S && S->Read;
}

void TMainTabCommands::CloseTab(int Index, bool SelectLeft)
{
    FMain.Pages().CloseBrowserTab(Index, SelectLeft);
}

void TMainTabCommands::ActivateTab(int Index)
{
    FMain.Pages().ActivateBrowserTab(Index);
}

bool TMainTabCommands::ShowsSeveralLines() const
{
    const TFlatTabControl* Strip = FMain.Pages().TabStrip();
    // Both conditions are needed: a strip in multi-line mode whose tabs still fit on one line
    // answers false.
    return Strip->MultiLine() && Strip->LineCount() > 1;
}

void TMainTabCommands::ScrollStrip(int Delta)
{
    FMain.Pages().TabStrip()->ScrollTabs(Delta);
}

bool TMainTabCommands::Destroying() const
{
    return FMain.Pages().Destroying();
}

bool TMainTabCommands::ConfirmEnabled(int Option) const
{
    TWendlarixOptions* O = FMain.MainOptions();
    // While the window has no options, every confirmation counts as switched off, and
    // SetConfirmEnabled drops the value it is given.
    return O && O->Confirm->GetBoolean(Option);
}

void TMainTabCommands::SetConfirmEnabled(int Option, bool Value)
{
    if (TWendlarixOptions* O = FMain.MainOptions())
        O->Confirm->SetBoolean(Option, Value);
}

bool TMainTabCommands::ConfirmWithCheck(const QString& Text, bool& AskAgain)
{
    return TMainServiceOps::Of(FMain).ConfirmWithCheck(Text, AskAgain);
}

void TMainTabCommands::SetExecuteDialog(std::function<int(TCheckMessageDialog& Dialog)> Execute)
{
    TMainServiceOps::Of(FMain).SetExecuteDialog(std::move(Execute));
}

// --- creating pages

// Through the list opening, which gives the page its tab at once (a blank page reports no
// navigation that would give it one) and never turns the new page into the active one when the
// command's own Shift is held.
void TMainTabCommands::actionBrowserCreateNewExecute()
{
    FMain.Pages().OpenURLs(QStringList{QStringLiteral("about:blank")});
}

// The copy shows the active page's address (loaded as it stands, without the address box's
// processing) and gets the page's back and forward entries once it has loaded.
void TMainTabCommands::actionBrowserCreateNewCopyExecute()
{
    TEmbeddedWB* Active = FMain.Pages().ActiveBrowser();
    if (!Active)
        return;
    const QString URL = Active->LocationURL();
    const QByteArray TravelLog = TBrowserStates::SaveTravelLog(Active);
    TEmbeddedWB* B = FMain.Pages().CreateBrowser();
    // Without a new page the command ends here; up to this point it has only read from the active
    // page.
    if (!B)
        return;
    // The count includes the current entry, so 1 means there is nothing to go back or forward to
    // and the copy gets no stream. From 2 on the saved bytes are handed over. This comes before
    // NavigateTo, so the states already hold the stream when the load ends.
    if (TBrowserStates* S = FMain.Pages().BrowserStatesOf(B); S && Active->history()->count() > 1)
        S->SetTravelLogStream(TravelLog);
    B->NavigateTo(URL);
}

// Shared by the clipboard and the selected-text commands. Text in which ExtractURLs finds no
// address opens nothing.
void TMainTabCommands::OpenFoundURLs(const QString& Text)
{
    QStringList URLs;
    ExtractURLs(Text, URLs);
    if (!URLs.isEmpty())
        FMain.Pages().OpenURLs(URLs);
}

void TMainTabCommands::actionBrowserCreateNewFromClipBoardExecute()
{
    OpenFoundURLs(QGuiApplication::clipboard()->text());
}

void TMainTabCommands::actionBrowserCreateNewFromSelTextExecute()
{
    // selectedText gives plain text without markup, so an address is found here only when it is
    // written out in the text. The target behind a link's caption is what CollectSelectionLinks
    // reads.
    if (TEmbeddedWB* Active = FMain.Pages().ActiveBrowser())
        OpenFoundURLs(Active->page()->selectedText());
}

// Starts the script in the page and returns at once; the answer arrives later in the callback,
// which turns the JSON pairs into URLs. Done also runs when no link was found, with an empty list,
// but it is never called when Page is null.
void CollectSelectionLinks(TEmbeddedWB* Page, QObject* Receiver, std::function<void(const QStringList& URLs)> Done)
{
    if (!Page)
        return;
    // The callback can outlive the receiver. The QPointer turns null when the receiver is
    // destroyed, and Done, which may use the receiver, is then skipped.
    QPointer<QObject> Alive(Receiver);
    // The application world shares the document with the page but not its script variables, so
    // functions the page has redefined do not affect the collecting.
    Page->page()->runJavaScript(CollectSelectionLinksScript, QWebEngineScript::ApplicationWorld,
                                [Alive, Done = std::move(Done)](const QVariant& Result) {
                                    if (!Alive)
                                        return;
                                    QStringList URLs;
                                    // An answer of '[]', or one that is no JSON array at all,
                                    // gives an empty array here, so the loop does not run and URLs
                                    // stays empty.
                                    const QJsonArray Links = QJsonDocument::fromJson(Result.toString().toUtf8()).array();
                                    for (const QJsonValue& Link : Links) {
                                        const QJsonArray Pair = Link.toArray();
                                        // Only a pair of exactly two items whose first is a string
                                        // is passed on; anything else is skipped without ending
                                        // the loop. CollectLink then decides whether the address
                                        // goes into URLs.
                                        if (Pair.size() == 2 && Pair[0].isString())
                                            CollectLink(URLs, Pair[0].toString(), Pair[1].toString());
                                    }
                                    // This runs inside a callback from the web engine, and Qt does
                                    // not support exceptions passing through its own code, so Done
                                    // is run through GuardedCall.
                                    GuardedCall([&] { Done(URLs); });
                                });
}

void TMainTabCommands::actionBrowserCreateNewSelectionExecute()
{
    // Cleared before the page is asked, so SelectionURLs does not show the previous run's
    // addresses while the answer is pending, or when there is no active page.
    FSelectionURLs.clear();
    // The lambda uses this, which is why this is also passed as the receiver: once the object is
    // gone, the answer is dropped.
    CollectSelectionLinks(FMain.Pages().ActiveBrowser(), this, [this](const QStringList& URLs) {
        FSelectionURLs = URLs;
        if (!FSelectionURLs.isEmpty())
            FMain.Pages().OpenURLs(FSelectionURLs);
    });
}

void TMainTabCommands::actionBrowserOpenRecentryExecute()
{
    TBrowserRecentryList* List = FMain.Stores().RecentryList();
    if (!List)
        return;
    // The record leaves the list here and Rec owns it. Each path below must either put it back or
    // use it up.
    std::unique_ptr<TBrowserRecentryRec> Rec = List->ExtractFirst();
    if (!Rec)
        return;
    TEmbeddedWB* B = FMain.Pages().CreateBrowser();
    if (!B) {
        // At the page limit nothing is lost: the record goes back to the head of the list.
        List->Insert(0, std::move(Rec));
        return;
    }
    // The view shows the list's rows: the reopened one leaves it now.
    FMain.Frame().RecentryChanged();
    // Set only once the page exists; the path that puts the record back returns before this line.
    List->Changed = true;
    // A record without Data is still reopened, at its address but without the earlier history. The
    // stream is set before the navigation, as in the copy command.
    if (Rec->Data)
        if (TBrowserStates* S = FMain.Pages().BrowserStatesOf(B))
            S->SetTravelLogStream(Rec->Data->Bytes());
    // The saved history has been dealt with by now, so it is released; only the record's URL is
    // still needed.
    Rec->Data.reset();
    FMain.Pages().NavigateBrowser(B, Rec->URL);
}

// --- the tab-list button

void btnTabControlPagesClick(TformMain& Main, QMenu& Menu, QWidget* Button)
{
    // Builds a menu with one entry per tab, shows it and waits until it closes. Choosing an entry
    // makes that page's tab the active one.
    TTabWideStringList* Tabs = Main.Pages().TabStrip()->Tabs();
    if (Tabs->Count() == 0)
        return;
    QStringList Captions;
    // An entry names its page: tabs may close or move while the menu is open.
    QList<QPointer<TEmbeddedWB>> Pages;
    // Captions and Pages grow together, so the entry number the menu reports is also the position
    // in Pages.
    for (int I = 0; I < Tabs->Count(); ++I) {
        Captions.append(Tabs->Strings(I));
        Pages.append(static_cast<TEmbeddedWB*>(Tabs->Objects(I)));
    }
    QPointer<TformMain> Window(&Main);
    FillTabListMenu(Menu, Captions, Main.Pages().TabStrip()->ActiveIndex(), [Window, Pages](int Entry) {
        // Three things are checked when the choice arrives: the window still exists, the entry
        // lies within the list, and its page still exists. The page's tab index is then looked up
        // afresh. If tab 0 of three was closed meanwhile, entry 2 still finds its page, now at
        // index 1.
        TEmbeddedWB* B = Window && Entry < Pages.size() ? Pages[Entry].data() : nullptr;
        if (const int Index = B ? Window->Pages().BrowserTabIndex(B) : -1; Index >= 0)
            Window->Pages().TabStrip()->SetActiveIndex(Index);
    });
    // Without a button to hang from, the menu opens at the mouse pointer.
    const QPoint At = Button ? Button->mapToGlobal(Button->rect().bottomLeft()) : QCursor::pos();
    Menu.exec(At);
    // The items go once the choice has run.
    QMetaObject::invokeMethod(&Menu, [M = QPointer<QMenu>(&Menu)] {
        if (M)
            M->clear();
    }, Qt::QueuedConnection);
}

// --- registration

void RegisterTabCommands(TCommandHandlers& Table, TformMain& Main)
{
    // An object from an earlier registration is reused, so a window has one set of tab commands.
    // The handlers keep the plain pointer C and the reference T into it, both valid only while the
    // window lives, so the table must not run them after that.
    auto* C = TMainTabCommands::Of(Main);
    if (!C)
        C = new TMainTabCommands(Main);
    // Commands that create pages run on C itself. Those that close, step or scroll tabs run on T,
    // which works back through C as its tab model.
    TTabCommands& T = C->Commands();
    Table.Add(QStringLiteral("actionBrowserCreateNew"), [C](const TCommandInvocation&) { C->actionBrowserCreateNewExecute(); });
    Table.Add(QStringLiteral("actionBrowserCreateNewCopy"), [C](const TCommandInvocation&) { C->actionBrowserCreateNewCopyExecute(); });
    Table.Add(QStringLiteral("actionBrowserCreateNewFromClipBoard"),
              [C](const TCommandInvocation&) { C->actionBrowserCreateNewFromClipBoardExecute(); });
    Table.Add(QStringLiteral("actionBrowserCreateNewFromSelText"),
              [C](const TCommandInvocation&) { C->actionBrowserCreateNewFromSelTextExecute(); });
    Table.Add(QStringLiteral("actionBrowserCreateNewSelection"),
              [C](const TCommandInvocation&) { C->actionBrowserCreateNewSelectionExecute(); });
    Table.Add(QStringLiteral("actionBrowserOpenRecentry"), [C](const TCommandInvocation&) { C->actionBrowserOpenRecentryExecute(); });
    Table.Add(QStringLiteral("actionBrowserTabClose"), [&T](const TCommandInvocation&) { T.actionBrowserTabCloseExecute(); });
    Table.Add(QStringLiteral("actionBrowserTabClose2"), [&T](const TCommandInvocation&) { T.actionBrowserTabClose2Execute(); });
    Table.Add(QStringLiteral("actionBrowserTabCloseAll"), [&T](const TCommandInvocation&) { T.actionBrowserTabCloseAllExecute(); });
    Table.Add(QStringLiteral("actionBrowserTabCloseDeactiveAll"),
              [&T](const TCommandInvocation&) { T.actionBrowserTabCloseDeactiveAllExecute(); });
    Table.Add(QStringLiteral("actionBrowserTabCloseLeft"), [&T](const TCommandInvocation&) { T.actionBrowserTabCloseLeftExecute(); });
    Table.Add(QStringLiteral("actionBrowserTabCloseRight"), [&T](const TCommandInvocation&) { T.actionBrowserTabCloseRightExecute(); });
    Table.Add(QStringLiteral("actionBrowserTabCloseRead"), [&T](const TCommandInvocation&) { T.actionBrowserTabCloseReadExecute(); });
    // Next and previous share one method and differ only in the sign of the step.
    Table.Add(QStringLiteral("actionBrowserTabNext"), [&T](const TCommandInvocation&) { T.actionBrowserTabNextExecute(1); });
    Table.Add(QStringLiteral("actionBrowserTabPrev"), [&T](const TCommandInvocation&) { T.actionBrowserTabNextExecute(-1); });
    Table.Add(QStringLiteral("actionTabControlClose"), [&T](const TCommandInvocation&) { T.actionTabControlCloseExecute(); });
    Table.Add(QStringLiteral("actionTabControlScrollLeft"), [&T](const TCommandInvocation&) { T.actionScrollleftexecute(); });
    Table.Add(QStringLiteral("actionTabControlScrollRight"),
              [&T](const TCommandInvocation&) { T.actionTabControlScrollRightExecute(); });
}
