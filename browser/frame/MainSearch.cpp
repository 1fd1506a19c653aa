// Web search from the main window: a search in a new page per engine, and the search-text
// history that remembers it.
#include "browser/frame/MainSearch.h"
#include "browser/pages/MainPages.h"
#include "browser/stores/MainStores.h"

#include "browser/pages/BrowserStates.h"
#include "browser/pages/EmbeddedWB.h"
#include "browser/frame/WebSearch.h"
#include "settings/BrowserSecurities.h"

TEmbeddedWB* TMainSearch::SearchInNewPage(TSearchEngineNode* Engine, const QString& Text)
{
    TEmbeddedWB* B = FPages.CreateBrowser();
    if (!B)
        return nullptr;
    TBrowserStates* States = FPages.BrowserStatesOf(B);
    // Pages opened from a search page do not inherit its switches.
    States->SecurityCustomized = true;
    if (Engine->BHO)
        States->AttachHelperObjects();
    if (!Engine->Securities.isEmpty())
        FPages.SetSecurities(B, TextToBrowserSecurities(Engine->Securities));
    // The query is the user's text: it never names a script to run after the load.
    FPages.NavigateBrowser(B, SearchURL(*Engine, Text), false);
    return B;
}

void TMainSearch::WebSearch(TSearchEngineNode* Engine, const QString& Text)
{
    if (!Engine)
        return;
    bool Opened = false;
    if (IsSearchGroup(*Engine)) {
        if (FStores.SearchEngineTree())
            for (TSearchEngineNode* Member : SearchGroupMembers(*FStores.SearchEngineTree(), *Engine))
                Opened = SearchInNewPage(Member, Text) != nullptr || Opened;
    } else {
        Opened = SearchInNewPage(Engine, Text) != nullptr;
    }
    // One search is one entry, also for a group; nothing opened, nothing recorded.
    if (Opened && FStores.SearchTextTree() && !Text.isEmpty())
        FStores.SearchTextTree()->AddSearchText(Text, Engine);
}
