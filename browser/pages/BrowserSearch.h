#pragma once
// Page search: every word of the search box found in the active page's document, listed per
// word with all its hits in the side bar's search-result view. A page keeps its own result tree
// (a child of the page); the link object shows the active page's tree in the one view and
// carries a chosen hit back to the document, where it becomes the selection.
//
// The document is read by one script per word in the page's isolated world: it joins the
// body's text nodes, finds the word (case-insensitive unless the word was single-quoted) and
// answers each hit's offset in that text with the hit and the 32 characters after it. A hit is
// selected again from its offset; a document that changed since answers nothing.

#include "browser/pages/ProgressDialog.h"
#include "platform/SysUtils.h"
#include "platform/VirtualTree.h"

#include <QColor>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

class TEmbeddedWB;
class TProxyBrowserSearchTree;

WLX_EXCEPTION(EBrowserSearchTree, Exception);

struct TBrowserSearchNode {
    // Where the hit starts in the document's joined text, and its length.
    int32_t Offset = 0;
    int32_t Length = 0;
    QString Bookmark() const { return QString::number(Offset) + u':' + QString::number(Length); }
    // The hit and up to 32 characters after it, then "...".
    QString Text;
};

struct TBrowserSearchCaptionNode {
    QString Text;  // "[ word ]"
    QColor Colour;
    std::vector<std::unique_ptr<TBrowserSearchNode>> Hits;
};

// The words of a search text: split at blanks outside quotes, repeated and empty words dropped.
QStringList SearchWords(const QString& Text);

class TBrowserSearchTree : public QObject, public IVirtualTreeSource {
    Q_OBJECT
public:
    // The most hits one word lists.
    static constexpr int MaxHitsPerWord = 5000;

    TBrowserSearchTree(TEmbeddedWB* Browser, TProxyBrowserSearchTree* Proxy);
    ~TBrowserSearchTree() override;
    // The page's tree; Create makes it (bound to Proxy) when the page has none.
    static TBrowserSearchTree* Of(TEmbeddedWB* Browser, TProxyBrowserSearchTree* Proxy, bool Create);

    // False, doing nothing, when Text gives the words of the last search and the document has
    // the address it had then. Otherwise true: the tree is cleared and the search starts; its
    // words are searched one after the other as the document answers, and Finished is emitted
    // at the end. Raises EBrowserSearchTree without a link object.
    bool Search(const QString& Text);
    bool Searching() const { return FSearching; }

    const std::vector<std::unique_ptr<TBrowserSearchCaptionNode>>& Captions() const { return FCaptions; }
    const std::vector<TBrowserSearchNode*>& HitList() const { return FHitList; }
    TBrowserSearchNode* CurrentHit() const { return FCurrentHit; }
    void SetCurrentHit(TBrowserSearchNode* Hit) { FCurrentHit = Hit; }
    TBrowserSearchCaptionNode* CaptionOf(const TBrowserSearchNode* Hit) const;
    void Clear();
    TEmbeddedWB* Browser() const { return FBrowser; }
    void DetachProxy() { FProxy = nullptr; }
    // The progress window of the running search (none otherwise); its owner is the page's window.
    TformProgressDialog* Progress() const { return FProgress; }

    // IVirtualTreeSource: the tree itself is the root, captions its children, hits theirs.
    PVirtualNode RootNode() const override { return const_cast<TBrowserSearchTree*>(this); }
    int NodeChildCount(PVirtualNode Node) const override;
    PVirtualNode NodeChild(PVirtualNode Node, int Index) const override;

Q_SIGNALS:
    void Finished();

private:
    void SearchWord(int Index);
    void Finish();

    TEmbeddedWB* FBrowser;
    TProxyBrowserSearchTree* FProxy;
    std::vector<std::unique_ptr<TBrowserSearchCaptionNode>> FCaptions;
    std::vector<TBrowserSearchNode*> FHitList;
    TBrowserSearchNode* FCurrentHit = nullptr;
    QString FLastWords;
    QString FLastURL;
    QStringList FWords;
    bool FSearching = false;
    QPointer<TformProgressDialog> FProgress;
};

class TProxyBrowserSearchTree : public QObject {
    Q_OBJECT
public:
    explicit TProxyBrowserSearchTree(QObject* Owner = nullptr);
    ~TProxyBrowserSearchTree() override;

    TBrowserSearchTree* Tree() const { return FTree; }
    // The shown tree (nil allowed); a tree that is not registered raises "Unregistered Object!".
    void SetTree(TBrowserSearchTree* Tree);
    void SetView(TVirtualStringTree* View);
    TVirtualStringTree* View() const { return FView; }

    void Register(TBrowserSearchTree* Tree);
    void Unregister(TBrowserSearchTree* Tree);
    // A second BeginUpdate before EndUpdate raises "TProxyDocumentAndView.BeginUpdate が重複しました".
    void BeginUpdate(TBrowserSearchTree* Tree);
    void EndUpdate(TBrowserSearchTree* Tree);
    void Refresh(TBrowserSearchTree* Tree);
    void SelectHit(TBrowserSearchTree* Tree, TBrowserSearchNode* Hit);
    // The hit after the current one (the first after the last); nothing without a current hit.
    void NextHit();
    // The hit row before the focused row.
    void PreviousHit();

    // The colour of the caption of word Index.
    std::function<void(TProxyBrowserSearchTree* Sender, int Index, QColor& Colour)> OnGetColor;

private:
    void ViewChange(PVirtualNode Node);
    void SelectInDocument(TBrowserSearchTree* Tree, const TBrowserSearchNode* Hit);

    QPointer<TBrowserSearchTree> FTree;
    QPointer<TVirtualStringTree> FView;
    QList<TBrowserSearchTree*> FTrees;
    bool FUpdating = false;
    QMetaObject::Connection FChangeLink;
};
