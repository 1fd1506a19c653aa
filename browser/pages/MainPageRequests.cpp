// The favicon and PageRank of pages: what a completed document asks for, and the window's
// answers when the answers come (the icon for bookmarks of the page's address, the PageRank
// panel of the status bar).

#include "browser/pages/MainPages.h"

#include "bookmarks/BookmarkServices.h"
#include "bookmarks/BookmarkTrees.h"
#include "browser/frame/MainStatusBar.h"
#include "browser/pages/BrowserStates.h"
#include "browser/pages/BrowserStatesThreads.h"
#include "browser/pages/EmbeddedWB.h"
#include "browser/pages/PageSecurities.h"
#include "browser/stores/MainStores.h"
#include "browser/window/MainServices.h"
#include "controls/RuvStatusBar.h"
#include "net/PageRank.h"
#include "platform/VirtualTree.h"
#include "settings/OptionIndexes.h"
#include "settings/WendlarixOptions.h"

#include <QPointer>
#include <QWebEngineProfile>

namespace {

// The user agent the program's own requests send: the option's text without control characters
// (they would split the request's head), else the engine's.
QByteArray RequestUserAgent(const TWendlarixOptions* Options, const QWebEngineProfile* Profile)
{
    QString Agent = Options ? Options->Browser->GetString(OptionIndex::Browser::UserAgent) : QString();
    Agent.removeIf([](QChar C) { return C.unicode() < 0x20 || C.unicode() == 0x7f; });
    Agent = Agent.trimmed();
    if (Agent.isEmpty() && Profile)
        Agent = Profile->httpUserAgent();
    return Agent.toLatin1();
}

// The PageRank service's address ([Main] PageRankHost); empty (the default) sends nothing.
QString PageRankHost(TWendlarixOptions* Options)
{
    if (!Options || !Options->Tree() || !Options->Tree()->SelectSection(QStringLiteral("Main")))
        return QString();
    QString Host = Options->Tree()->ReadString(QStringLiteral("PageRankHost"), QString()).trimmed();
    if (!Host.isEmpty() && !Host.endsWith(u'/'))
        Host += u'/';
    return Host;
}

}  // namespace

void TMainPages::AttachStateEvents(TBrowserStates* States)
{
    if (!States)
        return;
    States->OnFavIconChange = [this](TBrowserStates* S) { BrowserStatesFavIconChange(S); };
    States->OnPageRankChange = [this](TBrowserStates* S) { BrowserStatesPageRankChange(S); };
}

void TMainPages::RequestPageStates(TEmbeddedWB* Browser, const QUrl& URL, bool Visited)
{
    using namespace OptionIndex;
    TBrowserStates* States = BrowserStatesOf(Browser);
    if (!States || !States->HasInternalObjects())
        return;
    TWendlarixOptions* O = Options();
    BrowserStatesThreadManager().UserAgent = RequestUserAgent(O, FProfile);
    const QString Address = Browser->LocationURL();
    if (Visited && O->Browser->GetBoolean(Browser::PageRank) && O->GetBoolean(PageRankEnabled)) {
        WebServiceSettings().PageRankBase = PageRankHost(O);
        States->RequestPageRank(Address);
    }
    // The links of the top document only: its feeds, and its favicon.
    if (URL.toString().left(4).toLower() != QLatin1String("http") || URL.toString() != Address)
        return;
    // The document's icon link, else the site's /favicon.ico. The links come on a later turn:
    // a document that ended while working offline asks for no icon, also when the switch is
    // back online by the time its links are there.
    const bool Offline = TEmbeddedWB::IsGlobalOffline();
    FindDocumentLinks(Browser, [this, Page = Browser, Address, Offline](const TDocumentLinks& Links) {
        // The answer comes only while the page is there.
        TBrowserStates* S = BrowserStatesOf(Page);
        if (!S || !S->HasInternalObjects() || Page->LocationURL() != Address)
            return;
        S->Feeds = Links.Feeds;
        if (Offline || !Options()->Bookmark->GetBoolean(OptionIndex::Bookmark::DownloadFavIcon))
            return;
        const QString Icon = FavIconAddress(Links.FavIconURL, Address);
        if (!Icon.isEmpty())
            S->RequestFavIcon(Icon, Options()->Bookmark->GetBoolean(OptionIndex::Bookmark::ReduceFavIcon));
    });
}

void TMainPages::BrowserStatesFavIconChange(TBrowserStates* States)
{
    if (!States || States->FavIconBytes.isEmpty())
        return;
    Q_EMIT IconChanged(States->Browser(), States->FavIcon);
    // A bookmark file still being read gets the icon once it is in place.
    FStores.WithBookmarkTree([Pages = QPointer<TMainPages>(this), Address = States->Browser()->LocationURL(),
                              Bytes = States->FavIconBytes](TBookmarkMenuTree* Tree) {
        if (Pages && Tree)
            Pages->SetBookmarkIcons(Tree, Address, Bytes);
    });
}

void TMainPages::SetBookmarkIcons(TBookmarkMenuTree* Tree, const QString& Address, const QByteArray& Bytes)
{
    // Only bookmarks without an icon of their own; the visit was counted when the page was
    // opened, so the icon alone is set here.
    bool Changed = false, OnLinkBar = false;
    TBookmarkRootNode* Root = Tree->GetRootNode();
    const TCustomNode* LinkFolder = Root ? Root->ShownFolder(2) : nullptr;
    for (TBaseBookmarkNode* N = Tree->GetFirstNode(); N; N = Tree->GetNextNode(N)) {
        if (N->GetNodeType() != ntItem)
            continue;
        auto* Item = static_cast<TBookmarkItemNode*>(N);
        if (Item->Href != Address || Item->HasIcon())
            continue;
        try {
            Item->GetIcon()->LoadFromBytes(Bytes);
            Changed = true;
            for (const TCustomNode* P = Item->Parent(); P && LinkFolder && !OnLinkBar; P = P->Parent())
                OnLinkBar = P == LinkFolder;
        } catch (const Exception&) {
            Item->FreeIcon();
        }
    }
    if (!Changed)
        return;
    FStores.SetBookmarksModified();
    // The rows and buttons that show those bookmarks show the icon now: the editor's tree is
    // repainted, the link bar rebuilt when one of them is on it.
    if (IBookmarkEditForm* Editor = formBookmarkEdit(); Editor && Editor->vtBookmark())
        Editor->vtBookmark()->viewport()->update();
    if (OnLinkBar && Root->OnSpecialFolderModified)
        Root->OnSpecialFolderModified(Root, 2);
}

void TMainPages::BrowserStatesPageRankChange(TBrowserStates* States)
{
    TRuvStatusPanel* Panel = FStatusBar->Panels().Items(spPageRank);
    if (States && States->HasInternalObjects() && HasActiveHTMLDocument()) {
        if (States->Browser() != FActiveBrowser)
            return;
        Panel->SetHint(QStringLiteral("Google PageRank = ") + QString::number(States->PageRank));
    } else {
        Panel->SetHint(QStringLiteral("Google PageRank"));
    }
    FStatusBar->InvalidatePanel(Panel);
}
