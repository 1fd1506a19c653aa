#pragma once
// The results of the in-page search in the side bar ("検索結果"): one caption row per searched
// word with its hits below. The page-search commands (actionBrowserDocFind and its next and
// previous) give the view the active page's results; a page never searched shows none.

#include <QObject>
#include <QString>

class TVirtualStringTree;

class TSearchResultView final : public QObject {
    Q_OBJECT
public:
    explicit TSearchResultView(QWidget* Page);
    TVirtualStringTree* View() const { return vtSearchResult; }
    // The text after a word's caption: " (1,234 matches)".
    static QString MatchCountText(int Count);

private:
    TVirtualStringTree* vtSearchResult;
};
