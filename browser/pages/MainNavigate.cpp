// Opening and navigating pages: a new page or the active one, "javascript:" texts in the active
// document, bookmark settings, ignored addresses, the script-name suffix and bare words that
// become a web search.
#include "browser/pages/MainPages.h"
#include "browser/stores/MainStores.h"

#include "RUV/RuvStrings.h"
#include "bookmarks/BookmarkTrees.h"
#include "browser/frame/WebSearch.h"
#include "browser/pages/BrowserStates.h"
#include "browser/pages/EmbeddedWB.h"
#include "browser/pages/ProxyProbe.h"
#include "browser/window/MainOptionIndexes.h"
#include "controls/FlatTabs.h"
#include "platform/WideStrings.h"
#include "settings/WendlarixOptions.h"

#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QPointer>
#include <QScopeGuard>
#include <QWebEngineScript>

namespace {

bool IsScriptAddress(const QString& URL)
{
    return URL.startsWith(QLatin1String("javascript:"), Qt::CaseInsensitive);
}

// The scripts folder's file NAME, or empty: only a bare file name that exists in the folder after
// following links is taken, and only from a source the user controls.
QString ResolveScriptName(const QString& ScriptsPath, const QString& Name, bool Trusted)
{
    const bool Bare = !Name.isEmpty() && Name != QLatin1String(".") && Name != QLatin1String("..") &&
                      !Name.contains(u'/') && !Name.contains(u'\\') && !Name.contains(QChar(0));
    QString Path;
    if (Trusted && Bare && !ScriptsPath.isEmpty()) {
        const QString Folder = QFileInfo(ScriptsPath).canonicalFilePath();
        const QFileInfo File(QDir(ScriptsPath).filePath(Name));
        const QString Canonical = File.canonicalFilePath();
        if (!Folder.isEmpty() && File.isFile() && QFileInfo(Canonical).absolutePath() == Folder)
            Path = Canonical;
    }
    if (Path.isEmpty())
        qWarning("rejected script name %s", qPrintable(Name));
    return Path;
}

}  // namespace

bool TMainPages::IsIgnoredURL(const QString& URL)
{
    if (!Options()->Browser->GetBoolean(OptionIndex::BrowserIgnoreURLEnabled))
        return false;
    return FIgnoreURLs.Matches(Options()->Browser->IgnoreURLs, URL);
}

TEmbeddedWB* TMainPages::GetBrowserForNavigate()
{
    return HasActiveHTMLDocument() ? FActiveBrowser : CreateBrowser();
}

void TMainPages::ApplyBookmarkData(TEmbeddedWB* Browser, const TBookmarkItemData* Data)
{
    if (!Data || !Data->UseOptions)
        return;
    SetSecurities(Browser, Data->Securities);
    if (TBrowserStates* S = BrowserStatesOf(Browser))
        S->SetAutoRefresh(Data->AutoUpdateInterval);
}

TEmbeddedWB* TMainPages::OpenURL(const QString& URL, const TBookmarkItemData* Data, bool NewPage)
{
    if (IsScriptAddress(URL)) {
        if (!HasActiveHTMLDocument() || !(FActiveBrowser->Securities() & SecurityBit(bsScript)))
            return nullptr;
        // "javascript:" reads as a label, so the whole text runs as it stands.
        FActiveBrowser->page()->runJavaScript(URL, QWebEngineScript::MainWorld);
        return FActiveBrowser;
    }
    const bool Shift = (QGuiApplication::queryKeyboardModifiers() & Qt::ShiftModifier) != 0;
    TEmbeddedWB* B = NewPage != Shift ? CreateBrowser() : GetBrowserForNavigate();
    if (!B)
        return nullptr;
    ApplyBookmarkData(B, Data);
    NavigateBrowser(B, URL);
    if (Data && Data->UseOptions && Data->NavigateLock) {
        if (TBrowserStates* S = BrowserStatesOf(B))
            S->NavigateLock = true;
        RepaintTab(B);
    }
    return B;
}

TEmbeddedWB* TMainPages::NewBrowser(const QString& URL)
{
    return OpenURL(URL, nullptr, true);
}

void TMainPages::OpenURLs(const QStringList& URLs)
{
    TWideStringList List;
    List.AddStrings(URLs);
    OpenURLs(List);
}

void TMainPages::OpenURLs(TWideStringList& List)
{
    // The batch goes to consecutive places from the first one, so the tabs stand in list order
    // wherever new tabs are put.
    int Next = NewTabIndex();
    {
        TTabWideStringList* Tabs = tabsBrowser->Tabs();
        Tabs->BeginUpdate();
        const auto End = qScopeGuard([&] { Tabs->EndUpdate(); });
        for (int I = 0; I < List.Count(); ++I) {
            std::unique_ptr<TBookmarkItemData> Data(static_cast<TBookmarkItemData*>(List.Objects(I)));
            List.SetObjects(I, nullptr);
            const QString URL = TrimBlanks(List.Strings(I));
            const QString Caption = Data && !Data->Caption.isEmpty() ? Data->Caption : URL;
            TEmbeddedWB* B = nullptr;
            if (!URL.isEmpty() && !IsScriptAddress(URL) && !IsIgnoredURL(URL))
                B = CreateBrowser();
            if (B) {
                ApplyBookmarkData(B, Data.get());
                AddBrowserTab(B, Caption, Next++);
                if (Data && Data->UseOptions && Data->NavigateLock)
                    BrowserStatesOf(B)->NavigateLock = true;
                // Each page asks for its address as soon as it exists, before the next is made.
                NavigateBrowser(B, URL);
            }
            List.SetObjects(I, B);
        }
    }
    for (int I = 0; I < List.Count(); ++I)
        if (auto* B = static_cast<TEmbeddedWB*>(List.Objects(I)))
            RepaintTab(B);
}

void TMainPages::NavigateBrowser(TEmbeddedWB* Browser, const QString& URL, bool Trusted)
{
    if (!Browser)
        return;
    QString U = TrimBlanks(URL);
    if (IsIgnoredURL(U)) {
        if (!FCloseQueue.Contains(Browser))
            FCloseQueue.Add(Browser);
        return;
    }
    QString Script;
    if (!U.startsWith(QLatin1String("about:"), Qt::CaseInsensitive)) {
        const qsizetype P = U.indexOf(QLatin1String("<script="));
        if (P >= 0) {
            const qsizetype NameStart = P + 8;
            const qsizetype Close = U.indexOf(u'>', NameStart);
            const QString Name = Close < 0 ? U.mid(NameStart) : U.mid(NameStart, Close - NameStart);
            Script = ResolveScriptName(FScriptsPath, Name, Trusted);
            U = U.left(P);
        } else if (!U.isEmpty() && !U.contains(QLatin1String("://")) && !U.contains(u'.') && !QFileInfo::exists(U)) {
            U = TypedWordsSearchURL(U, Options()->CurrentSearchEngine);
        }
    }
    const int Tab = BrowserTabIndex(Browser);
    if (Tab >= 0)
        tabsBrowser->Tabs()->SetStrings(Tab, U);
    if (TBrowserStates* S = BrowserStatesOf(Browser)) {
        S->ScriptAfterLoad = Script;
        S->OwnNavigationPending = true;
    }
    // Just after a change of the proxy the load waits until the engine has taken it.
    if (TProxyProbe* Probe = TProxyProbe::Of(this); Probe && Probe->Settling()) {
        Probe->After([Page = QPointer<TEmbeddedWB>(Browser), U] {
            if (Page)
                Page->NavigateTo(U);
        });
        return;
    }
    Browser->NavigateTo(U);
}
