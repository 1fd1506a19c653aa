#pragma once
// The document-find commands: the words of the search box searched in the active page, the hits
// listed in the side bar's search-result view; the same words again step to the next hit (the
// previous one for the find-previous command).

#include <QString>

#include <functional>
#include <memory>

class TCommandHandlers;
class TProxyBrowserSearchTree;
class TformMain;

class TPageSearchCommands {
public:
    explicit TPageSearchCommands(TformMain& Main);
    ~TPageSearchCommands();

    // The words to search for; by default the text of the search box.
    std::function<QString()> SearchText;
    TProxyBrowserSearchTree& Proxy() const { return *FProxy; }

    void actionBrowserDocFindExecute(bool Previous);

private:
    TformMain& FMain;
    std::unique_ptr<TProxyBrowserSearchTree> FProxy;
};

std::shared_ptr<TPageSearchCommands> RegisterPageSearchCommands(TCommandHandlers& Table, TformMain& Main);
// The window's page-search commands (absent before they are registered).
TPageSearchCommands* PageSearchCommandsOf(const TformMain& Main);
