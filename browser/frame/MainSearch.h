#pragma once
// Web search from the main window: a search in a new page per engine, and the search-text
// history that remembers it.

#include <QString>

class TEmbeddedWB;
class TMainPages;
class TMainStores;
class TSearchEngineNode;

class TMainSearch {
public:
    TMainSearch(TMainStores& Stores, TMainPages& Pages) : FStores(Stores), FPages(Pages) {}

    // Searches Text with Engine in new pages: a "group:" engine searches with each engine it
    // names (one level deep). The text is recorded once in the search-text history with Engine
    // when a page opened and the text is not empty.
    void WebSearch(TSearchEngineNode* Engine, const QString& Text);

private:
    TEmbeddedWB* SearchInNewPage(TSearchEngineNode* Engine, const QString& Text);

    TMainStores& FStores;
    TMainPages& FPages;
};
