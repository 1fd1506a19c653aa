// The main window's handlers of page events: the navigation guard (ignore list, mailer, pop-up
// suppression, navigate lock, bookmark visits), new windows, document completion, progress,
// status texts, titles, close requests by script, script errors and the teardown of a page.
#include "browser/pages/MainPages.h"
#include "browser/stores/MainStores.h"
#include "browser/frame/MainStatusBar.h"

#include "RUV/RuvDateTime.h"
#include "RUV/RuvStrings.h"
#include "bookmarks/BookmarkTrees.h"
#include "browser/pages/BrowserStates.h"
#include "browser/pages/EmbeddedWB.h"
#include "browser/pages/PageRecords.h"
#include "browser/window/MainOptionIndexes.h"
#include "controls/FlatTabs.h"
#include "platform/AppException.h"
#include "platform/WideStrings.h"
#include "settings/WendlarixOptions.h"

#include <QCoreApplication>
#include <QProcess>
#include <QRegularExpression>
#include <QWebEngineNavigationRequest>
#include <QWebEngineNewWindowRequest>
#include <QWebEngineScript>
#include <cmath>

namespace {

const QRegularExpression& MailPattern()
{
    static const QRegularExpression R(QStringLiteral("[_a-zA-Z\\d\\-\\.]+@[_a-zA-Z\\d\\-]+(\\.[_a-zA-Z\\d\\-]+)+"));
    return R;
}

}  // namespace

// --- attaching

void TMainPages::AttachPageEvents(TEmbeddedWB* B)
{
    connect(B->page(), &QWebEnginePage::navigationRequested, this, [this, B](QWebEngineNavigationRequest& R) {
        bool Cancel = false;
        B->Dispatch([&] { BrowserBeforeNavigate2(B, R.url(), R.navigationType(), R.isMainFrame(), Cancel); });
        if (Cancel || B->Released())
            R.reject();
    });
    connect(B->page(), &QWebEnginePage::newWindowRequested, this, [this, B](QWebEngineNewWindowRequest& R) {
        B->Dispatch([&] { BrowserNewWindow2(B, R); });
    });
    B->OnCloseQuery = [this](TEmbeddedWB* Sender, bool& CanClose) { BrowserCloseQuery(Sender, CanClose); };
    B->OnScriptError = [this](TEmbeddedWB* Sender, int Line, const QString& Message) {
        BrowserScriptError(Sender, Line, Message);
    };
    B->SetPopupQuery([this](TEmbeddedWB* Sender, TWindowOpenStep Step) { return BrowserPopupQuery(Sender, Step); });
}

void TMainPages::AttachTabEvents(TEmbeddedWB* B)
{
    AttachStateEvents(BrowserStatesOf(B));
    B->OnTitleChange = [this](TEmbeddedWB* Sender, const QString& Text) { BrowserTitleChange(Sender, Text); };
    B->OnDocumentComplete = [this](TEmbeddedWB* Sender, const QUrl& URL, bool Ok) {
        BrowserDocumentComplete(Sender, URL, Ok);
    };
    connect(B->page(), &QWebEnginePage::loadProgress, this,
            [this, B](int P) { GuardedCall([&] { BrowserProgressChange(B, P); }); });
    connect(B->page(), &QWebEnginePage::linkHovered, this,
            [this, B](const QString& URL) { GuardedCall([&] { BrowserStatusTextChange(B, URL); }); });
    connect(B->page(), &QWebEnginePage::urlChanged, this, [this, B](const QUrl&) {
        if (TBrowserStates* S = BrowserStatesOf(B))
            S->NavigateComplete2();
        // Another document: its zoom is its own.
        if (B == FActiveBrowser)
            ReadShownZoom();
        // A move inside the document (a #fragment link, Back to it, a script's history entry)
        // completes no document: the address box follows it here.
        if (B == FActiveBrowser)
            SetAddressText(B->LocationURL());
    });
    connect(B->page(), &QWebEnginePage::loadFinished, this, [this, B](bool) {
        if (B == FActiveBrowser)
            ReadShownZoom();
    });
    connect(B->page(), &QWebEnginePage::loadStarted, this, [this, B] { RepaintTab(B); });
    connect(B->page(), &QWebEnginePage::iconChanged, this, [this, B](const QIcon& Icon) { Q_EMIT IconChanged(B, Icon); });
}

// --- navigation guard

void TMainPages::BrowserBeforeNavigate2(TEmbeddedWB* Sender, const QUrl& URL, int Type, bool IsMainFrame, bool& Cancel)
{
    using namespace OptionIndex;
    using NT = QWebEngineNavigationRequest;
    TBrowserStates* States = BrowserStatesOf(Sender);
    const QString U = URL.toString();
    // The load the window itself started (typed, bookmark, command line) is no page's choice.
    const bool Own = States && IsMainFrame && Type == NT::TypedNavigation && States->OwnNavigationPending;
    if (States && IsMainFrame && Type == NT::TypedNavigation)
        States->OwnNavigationPending = false;
    // A page that never got a tab and is refused its first address would stay hidden for good.
    const auto DropIfTabless = [&] {
        if (IsMainFrame && BrowserTabIndex(Sender) < 0 && !FCloseQueue.Contains(Sender))
            FCloseQueue.Add(Sender);
    };

    if (IsIgnoredURL(U)) {
        Cancel = true;
        DropIfTabless();
        return;
    }
    TGeneralOptions* General = Options()->General.get();
    if (URL.scheme().compare(QLatin1String("mailto"), Qt::CaseInsensitive) == 0 && General->GetBoolean(GeneralUseMailer)) {
        const QRegularExpressionMatch M = MailPattern().match(U);
        if (M.hasMatch()) {
            if (!General->GetString(GeneralMailerPath).isEmpty())
                RunMailer(M.captured(0));
            Cancel = true;
            DropIfTabless();
            return;
        }
    }
    if (States && !States->ToolBar && Options()->Browser->Security->GetBoolean(SecurityKillPopup) && !IsExceptedPopup(States)) {
        Cancel = true;
        CountBlockedPopup();
        DropIfTabless();
        return;
    }
    // A locked page keeps its place: its own link, typed and form navigations go to a new page.
    // Frames load in place, and a form without query text (a POST, whose data a new page could
    // not carry) is sent in place too.
    const bool Redirectable = Type == NT::LinkClickedNavigation || (Type == NT::TypedNavigation && !Own) ||
                              (Type == NT::FormSubmittedNavigation && URL.hasQuery());
    if (States && States->NavigateLock && IsMainFrame && Redirectable) {
        if (TEmbeddedWB* B = CreateBrowser())
            NavigateBrowser(B, U, false);
        Cancel = true;
        return;
    }
    // A bookmark file still being read gets the visit, with its time, once it is in place.
    TMainStores& Stores = FStores;
    Stores.WithBookmarkTree([&Stores, U, At = Now()](TBookmarkMenuTree* Tree) {
        if (!Tree)
            return;
        for (TBaseBookmarkNode* N = Tree->GetFirstNode(); N; N = Tree->GetNextNode(N))
            if (N->GetNodeType() == ntItem) {
                auto* Item = static_cast<TBookmarkItemNode*>(N);
                if (Item->Href.compare(U, Qt::CaseInsensitive) == 0) {
                    Item->MarkVisited(At);
                    Stores.SetBookmarksModified();
                }
            }
    });
    if (!IsMainFrame)
        return;
    if (States) {
        States->Document.clear();
        States->Feeds.clear();
    }
    AddBrowserTab(Sender, U);
    if (!Cancel && States)
        States->Read = false;
}

bool TMainPages::IsExceptedPopup(const TBrowserStates* States) const
{
    return IsExceptedPopupAddress(States->Browser()->LocationURL()) || IsExceptedPopupAddress(States->OpenerURL);
}

bool TMainPages::IsExceptedPopupAddress(const QString& URL) const
{
    return !URL.isEmpty() && Options()->Browser->Security->ExceptKillPopup.IndexOf(URL) >= 0;
}

// A page's script asks before window.open makes a window, while it still can answer null: a
// pop-up meets the rule of the first navigation of a pop-up page (the page that would open
// shows nothing yet, so only the opener can be excepted), and any window the page limit. A
// window refused later, when it comes, could no longer be answered: the page would hold a
// window that never loads. So an allowed window holds its place until it comes, or until its
// call returns without one (a target naming a frame makes none), however long the script
// takes in between.
bool TMainPages::BrowserPopupQuery(TEmbeddedWB* Opener, TWindowOpenStep Step)
{
    using S = TWindowOpenStep;
    TBrowserStates* States = BrowserStatesOf(Opener);
    if (Step == S::Returned) {
        if (States && States->WindowsAllowed > 0) {
            --States->WindowsAllowed;
            // Its window, if it made one, has come; one that came counts as a page now.
            if (States->WindowsCome > 0)
                --States->WindowsCome;
        }
        return false;
    }
    if (Step == S::Popup && Options()->Browser->Security->GetBoolean(OptionIndex::SecurityKillPopup) &&
        !IsExceptedPopupAddress(Opener->LocationURL())) {
        CountBlockedPopup();
        return true;
    }
    if (!States || !RoomForNewWindow())
        return true;
    ++States->WindowsAllowed;
    return false;
}

bool TMainPages::RoomForNewWindow() const
{
    using namespace OptionIndex;
    TBrowserOptions* BO = Options()->Browser.get();
    return !BO->GetBoolean(BrowserMaxBrowserCountEnabled) ||
           int(FBrowsers.size()) + AwaitedWindows() < BO->GetInteger(BrowserMaxBrowserCount);
}

int TMainPages::AwaitedWindows() const
{
    int Awaited = 0;
    for (const auto& [Page, States] : FStates)
        Awaited += States->WindowsAwaited();
    return Awaited;
}

// The mailer gets an argument list, never a shell line; the address is one argument and never
// passes for an option.
bool TMainPages::RunMailer(const QString& Address)
{
    if (Address.startsWith(u'-')) {
        qWarning("refused mail address %s", qPrintable(Address));
        return false;
    }
    TGeneralOptions* General = Options()->General.get();
    TWideStringList Items;
    SplitCommandLine(General->GetString(OptionIndex::GeneralMailerParams), Items);
    QStringList Args;
    for (int I = 0; I < Items.Count(); ++I)
        Args.append(Dequote(Items.Strings(I)).replace(QLatin1String("%M"), Address));
    return QProcess::startDetached(General->GetString(OptionIndex::GeneralMailerPath), Args,
                                   QCoreApplication::applicationDirPath());
}

void TMainPages::BrowserNewWindow2(TEmbeddedWB* Sender, QWebEngineNewWindowRequest& Request)
{
    // A window the page was let open takes the place it held.
    if (TBrowserStates* Opener = BrowserStatesOf(Sender); Opener && Opener->WindowsAwaited() > 0)
        ++Opener->WindowsCome;
    FNewWindowRequested = true;
    TEmbeddedWB* B = CreateBrowser();
    // Without a page the request stays unanswered and no window opens: past the limit, only a
    // window no script was let open (a link's target, a call the wrapper did not see).
    if (!B)
        return;
    TBrowserStates* States = BrowserStatesOf(B);
    States->ToolBar = Request.destination() != QWebEngineNewWindowRequest::InNewDialog;
    States->OpenerURL = Sender->LocationURL();
    Request.openIn(B->page());
}

// --- document and progress

void TMainPages::BrowserDocumentComplete(TEmbeddedWB* Sender, const QUrl& URL, bool)
{
    using namespace OptionIndex;
    TBrowserStates* States = BrowserStatesOf(Sender);
    if (!States)
        return;
    if (Sender == FActiveBrowser)
        States->Read = true;
    if (Options()->Browser->GetBoolean(BrowserIgnoreTitleEnabled) &&
        FIgnoreTitles.Matches(Options()->Browser->IgnoreTitles, Sender->DocumentTitle())) {
        if (!FCloseQueue.Contains(Sender))
            FCloseQueue.Add(Sender);
        return;
    }
    BrowserStatesPageRankChange(States);
    const QString Address = Sender->LocationURL();
    const QString Event = URL.toString();
    const bool Visited = !Sender->page()->isLoading() && !Address.startsWith(QLatin1String("about:")) &&
                         !Event.isEmpty() && (Event == Address || Address.startsWith(QLatin1String("file:")));
    if (Visited) {
        RecordVisit(FStores.HistoryList(), Sender->DocumentTitle(), Address);
        if (Sender == FActiveBrowser) {
            SetAddressText(Address);
            UpdateCaption();
        }
        States->LastCompleteTime = Now();
    }
    if (!States->ScriptAfterLoad.isEmpty() && Options()->General->GetBoolean(GeneralAllowScriptAtDocumentComplete) &&
        Options()->General->GetBoolean(GeneralAllowScript)) {
        const QString Path = std::exchange(States->ScriptAfterLoad, QString());
        if (FRunScriptFile)
            FRunScriptFile(Sender, Path);
        // The script may have closed this page (the control stays until this event has
        // returned, its state does not) or waited in a box while something else did.
        States = BrowserStatesOf(Sender);
        if (!States)
            return;
    }
    States->RestoreTravelLog();
    tabsBrowser->update();
    RequestPageStates(Sender, URL, Visited);
    Q_EMIT DocumentCompleted(Sender);

    // The document's kind arrives from the page; highlighting waits for it.
    const bool Http = Event.left(4).toLower() == QLatin1String("http");
    // A page being deleted answers its pending scripts with an invalid value.
    Sender->page()->runJavaScript(QStringLiteral("document.contentType"), QWebEngineScript::ApplicationWorld,
                                  [this, Sender, Http](const QVariant& V) {
                                      TBrowserStates* S = V.isValid() ? BrowserStatesOf(Sender) : nullptr;
                                      if (!S)
                                          return;
                                      GuardedCall([&] {
                                          S->Document = V.toString();
                                          // The caption and the status panels name the document now;
                                          // a PageRank that came first shows now too.
                                          if (Sender == FActiveBrowser) {
                                              UpdateCaption();
                                              if (S->PageRank > 0)
                                                  BrowserStatesPageRankChange(S);
                                          }
                                          if (Http && S->Highlight)
                                              HighlightWords(Sender, S->HighlightText);
                                      });
                                  });
}

void TMainPages::BrowserProgressChange(TEmbeddedWB* Sender, int Progress)
{
    Q_EMIT LoadProgress(Sender, Progress);
}

void TMainPages::BrowserStatusTextChange(TEmbeddedWB* Sender, const QString& Text)
{
    if (Sender != FActiveBrowser || FStatusBar->MessageShown())
        return;
    if (Options()->Browser->GetBoolean(OptionIndex::BrowserStatusTextOnlyURL) && !Text.contains(QLatin1String("://")))
        return;
    FStatusBar->ShowStatusText(Text);
}

void TMainPages::BrowserTitleChange(TEmbeddedWB* Sender, const QString& Text)
{
    const int Tab = BrowserTabIndex(Sender);
    if (Tab < 0 || tabsBrowser->Tabs()->Strings(Tab) == Text)
        return;
    tabsBrowser->Tabs()->SetStrings(Tab, Text);
    Q_EMIT TitleChanged(Sender, Text);
}

void TMainPages::BrowserCloseQuery(TEmbeddedWB* Sender, bool& CanClose)
{
    CanClose = false;
    if (!FCloseQueue.Contains(Sender))
        FCloseQueue.Add(Sender);
}

void TMainPages::BrowserScriptError(TEmbeddedWB*, int, const QString& Message)
{
    ShowStatusMessage(Message, 3);
}

void TMainPages::ShowStatusMessage(const QString& Text, int Seconds)
{
    FStatusBar->ShowMessage(Text, Seconds);
}

void TMainPages::RepaintTab(TEmbeddedWB* Browser)
{
    const int Tab = BrowserTabIndex(Browser);
    if (Tab >= 0)
        tabsBrowser->InvalidateTab(Tab);
}

// --- teardown

void TMainPages::BrowserDestroy(TEmbeddedWB* Browser)
{
    RecordClosedPage(FStores.RecentryList(), Browser, BrowserStatesOf(Browser));
    Browser->OnTitleChange = nullptr;
    Browser->OnDocumentComplete = nullptr;
    Browser->OnCloseQuery = nullptr;
    Browser->OnScriptError = nullptr;
    Browser->OnClose = nullptr;
    Browser->page()->disconnect(this);
    Browser->disconnect(this);
    // The state goes at the end, after everything that still reads it.
    auto Node = FStates.extract(Browser);

    const int Tab = BrowserTabIndex(Browser);
    if (Tab >= 0)
        tabsBrowser->Tabs()->Delete(Tab);
    FActiveOrder.Remove(Browser);
    if (FOnPageRemoving)
        FOnPageRemoving(Browser);
    FLayerManager->RemoveBrowser(Browser);
    FCloseQueue.Remove(Browser);
    if (FActiveBrowser == Browser) {
        SetActiveBrowser(nullptr);
        UpdateCaption();
    }
}
