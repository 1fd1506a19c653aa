/*
 * Searches a web page for several words by script and shows the hits as a two-level tree, word
 * captions above their hits. A TBrowserSearchTree belongs to one page and collects its results
 * word by word, as the script answers arrive asynchronously. TProxyBrowserSearchTree connects one
 * of the registered trees to the one view, and turns a selected row into a text selection in the
 * page. Captions own the hit nodes, while the hit list, the current hit and the view's model refer
 * to them by address, so these must let go of the nodes when a tree is cleared or destroyed.
 */
#include "browser/pages/BrowserSearch.h"

#include "RUV/RuvStrings.h"
#include "browser/frame/SearchResultView.h"
#include "browser/pages/EmbeddedWB.h"
#include "browser/pages/ProgressDialog.h"
#include "platform/AppException.h"
#include "platform/WideStrings.h"

#include <QItemSelectionModel>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPainter>
#include <QWebEngineScript>

namespace {

// Arguments reach the scripts as JSON, never as script text.
QString Json(const QJsonValue& V)
{
    // QJsonDocument takes an array or an object, not a bare value, so the value is wrapped and the
    // brackets are cut off again: ["foo"] becomes "foo", quotes included.
    const QByteArray Doc = QJsonDocument(QJsonArray{V}).toJson(QJsonDocument::Compact);
    return QString::fromUtf8(Doc.mid(1, Doc.size() - 2));
}

// The body's text as one string, script and style contents left out; shared by both scripts.
const char JoinedText[] = R"(
function wlxTextNodes() {
  var nodes = [], body = document.body;
  if (!body) return nodes;
  var walker = document.createTreeWalker(body, NodeFilter.SHOW_TEXT, {acceptNode: function(n) {
    var p = n.parentNode && n.parentNode.nodeName;
    return p === 'SCRIPT' || p === 'STYLE' || p === 'NOSCRIPT' ? NodeFilter.FILTER_REJECT : NodeFilter.FILTER_ACCEPT;
  }});
  var n;
  while ((n = walker.nextNode())) nodes.push(n);
  return nodes;
}
)";

// %1 word, %2 match case, %3 most hits: [[offset, sample], ...].
const char FindScript[] = R"((function(word, matchCase, max) {
  var nodes = wlxTextNodes(), text = '';
  for (var i = 0; i < nodes.length; ++i) text += nodes[i].data;
  var hay = matchCase ? text : text.toLowerCase(), needle = matchCase ? word : word.toLowerCase();
  var hits = [], at = 0;
  while (needle.length && hits.length < max) {
    var found = hay.indexOf(needle, at);
    if (found < 0) break;
    hits.push([found, text.substr(found, needle.length + 32)]);
    at = found + needle.length;
  }
  return hits;
})(%1, %2, %3))";

// %1 offset, %2 length: true when the range could be placed and selected.
const char SelectScript[] = R"((function(offset, length) {
  var nodes = wlxTextNodes(), at = 0, range = document.createRange(), started = false;
  for (var i = 0; i < nodes.length; ++i) {
    var n = nodes[i], len = n.data.length;
    if (!started && offset < at + len) { range.setStart(n, offset - at); started = true; }
    if (started && offset + length <= at + len) {
      range.setEnd(n, offset + length - at);
      var sel = window.getSelection();
      sel.removeAllRanges();
      sel.addRange(range);
      var e = n.parentElement;
      if (e && e.scrollIntoView) e.scrollIntoView({block: 'center'});
      return true;
    }
    at += len;
  }
  return false;
})(%1, %2))";

}  // namespace

QStringList SearchWords(const QString& Text)
{
    TWideStringList Items;
    SplitCommandLine(Text, Items);
    QStringList Words;
    for (int I = 0; I < Items.Count(); ++I) {
        // Duplicates are compared with their quotes on, so Foo and 'Foo' both stay: the first
        // ignores case, the second matches it.
        const QString W = Items.Strings(I);
        // A word that is only quotes would match everywhere.
        if (Dequote(W).isEmpty() || W == QLatin1String("'") || W == QLatin1String("''") || Words.contains(W))
            continue;
        Words.append(W);
    }
    return Words;
}

// ---------------------------------------------------------------- TBrowserSearchTree

TBrowserSearchTree::TBrowserSearchTree(TEmbeddedWB* Browser, TProxyBrowserSearchTree* Proxy)
    : QObject(Browser), FBrowser(Browser), FProxy(Proxy)
{
    setObjectName(QStringLiteral("BrowserSearchTree"));
    if (FProxy)
        FProxy->Register(this);
}

TBrowserSearchTree::~TBrowserSearchTree()
{
    // The nodes are freed after this body has run, so Unregister still gets the view's model off
    // them in time.
    delete FProgress.data();
    if (FProxy)
        FProxy->Unregister(this);
}

// The page is the tree's parent and the object name its key, which gives one tree per page. Proxy
// matters just for a newly created tree; an existing one keeps its own.
TBrowserSearchTree* TBrowserSearchTree::Of(TEmbeddedWB* Browser, TProxyBrowserSearchTree* Proxy, bool Create)
{
    if (!Browser)
        return nullptr;
    auto* Tree = Browser->findChild<TBrowserSearchTree*>(QStringLiteral("BrowserSearchTree"), Qt::FindDirectChildrenOnly);
    if (!Tree && Create)
        Tree = new TBrowserSearchTree(Browser, Proxy);
    return Tree;
}

// The root has the captions as children and a caption has its hits; a node that is neither is a
// hit and has none.
int TBrowserSearchTree::NodeChildCount(PVirtualNode Node) const
{
    if (Node == RootNode())
        return int(FCaptions.size());
    for (const auto& C : FCaptions)
        if (C.get() == Node)
            return int(C->Hits.size());
    return 0;
}

PVirtualNode TBrowserSearchTree::NodeChild(PVirtualNode Node, int Index) const
{
    if (Node == RootNode())
        return Index >= 0 && Index < int(FCaptions.size()) ? FCaptions[size_t(Index)].get() : nullptr;
    for (const auto& C : FCaptions)
        if (C.get() == Node)
            return Index >= 0 && Index < int(C->Hits.size()) ? C->Hits[size_t(Index)].get() : nullptr;
    return nullptr;
}

TBrowserSearchCaptionNode* TBrowserSearchTree::CaptionOf(const TBrowserSearchNode* Hit) const
{
    for (const auto& C : FCaptions)
        for (const auto& H : C->Hits)
            if (H.get() == Hit)
                return C.get();
    return nullptr;
}

void TBrowserSearchTree::Clear()
{
    // The plain pointers are dropped before FCaptions, which owns the nodes they point to.
    FCurrentHit = nullptr;
    FHitList.clear();
    FCaptions.clear();
}

bool TBrowserSearchTree::Search(const QString& Text)
{
    if (!FProxy)
        throw EBrowserSearchTree(QStringLiteral("Proxy を持たないツリーが検索を実行しました"));
    // A search still answering is left to finish; asking again changes nothing.
    if (FSearching)
        return false;
    const QStringList Words = SearchWords(Text);
    // A newline as separator keeps the single word "a b" apart from the two words "a" and "b" in
    // the comparison with the last search.
    const QString Joined = Words.join(u'\n');
    const QString URL = FBrowser->LocationURL();
    if (Joined == FLastWords && URL == FLastURL)
        return false;
    FLastWords = Joined;
    FLastURL = URL;
    FWords = Words;
    // The view is frozen before the nodes go, and Refresh then makes the model ask again, so it
    // keeps no rows of freed nodes.
    FProxy->BeginUpdate(this);
    Clear();
    FProxy->Refresh(this);
    FSearching = true;
    FProgress = new TformProgressDialog(FBrowser->window());
    FProgress->show();
    SearchWord(0);
    return true;
}

// Handles one word and starts the next from the script's answer, which keeps captions and hits in
// word order. For the words foo and 'Bar', index 0 searches foo ignoring case, index 1 strips the
// quotes and searches Bar matching case, and index 2 is past the end and calls Finish.
void TBrowserSearchTree::SearchWord(int Index)
{
    if (Index >= FWords.size()) {
        Finish();
        return;
    }
    QString Word = FWords[Index];
    const bool MatchCase = Word.size() >= 2 && Word.startsWith(u'\'') && Word.endsWith(u'\'');
    Word = MatchCase ? Word.mid(1, Word.size() - 2) : Dequote(Word);
    if (FProgress)
        FProgress->SetFindingText(Word);
    auto Caption = std::make_unique<TBrowserSearchCaptionNode>();
    Caption->Text = QStringLiteral("[ ") + Word + QStringLiteral(" ]");
    if (FProxy && FProxy->OnGetColor)
        FProxy->OnGetColor(FProxy, Index, Caption->Colour);
    // The address stays good for the callback: moving the unique_ptr does not move the node, and
    // Search refuses to start over, and so to clear, until Finish.
    TBrowserSearchCaptionNode* Node = Caption.get();
    FCaptions.push_back(std::move(Caption));
    // After an abort, the remaining words list their first hit only.
    const int Max = FProgress && FProgress->Aborted() ? 1 : MaxHitsPerWord;
    // QString and script strings both count UTF-16 units, so this size also serves as the length
    // of the range in the page.
    const int Length = int(Word.size());
    const QString Script = QString::fromLatin1(JoinedText) +
                           QString::fromLatin1(FindScript).arg(Json(Word), MatchCase ? QStringLiteral("true") : QStringLiteral("false"),
                                                               QString::number(Max));
    // The answer can come after the page and its child tree are gone; the guarded pointer is then
    // null and the search just ends.
    QPointer<TBrowserSearchTree> Self(this);
    FBrowser->page()->runJavaScript(Script, QWebEngineScript::ApplicationWorld, [Self, Node, Index, Length, Max](const QVariant& V) {
        if (!Self)
            return;
        GuardedCall([&] {
            // A script that fails gives no list, which counts as no hits, and the next word still
            // runs. Hits do not overlap: "aa" in "aaaa" is found at 0 and 2.
            const QVariantList Hits = V.toList();
            for (int I = 0; I < Hits.size() && I < Max; ++I) {
                const QVariantList H = Hits[I].toList();
                if (H.size() != 2)
                    continue;
                auto Hit = std::make_unique<TBrowserSearchNode>();
                Hit->Offset = H[0].toInt();
                Hit->Length = Length;
                Hit->Text = H[1].toString() + QStringLiteral("...");
                Self->FHitList.push_back(Hit.get());
                if (Self->FProgress)
                    Self->FProgress->AddSample(Hit->Text);
                Node->Hits.push_back(std::move(Hit));
            }
            Self->SearchWord(Index + 1);
        });
    });
}

void TBrowserSearchTree::Finish()
{
    // Cleared before Finished is emitted, so a listener can start another search. The proxy is
    // tested because it may have been destroyed while the answers were pending.
    FSearching = false;
    if (FProxy) {
        // The model has to know the new rows before SelectHit looks up the row of the first hit.
        FProxy->Refresh(this);
        if (!FHitList.empty())
            FProxy->SelectHit(this, FHitList.front());
    }
    delete FProgress.data();
    if (FProxy)
        FProxy->EndUpdate(this);
    Q_EMIT Finished();
}

// ---------------------------------------------------------------- TProxyBrowserSearchTree

TProxyBrowserSearchTree::TProxyBrowserSearchTree(QObject* Owner) : QObject(Owner) {}

TProxyBrowserSearchTree::~TProxyBrowserSearchTree()
{
    // The view's handlers capture this proxy and are removed first. The trees outlive the proxy,
    // and detaching keeps their destructors from calling Unregister on it.
    SetView(nullptr);
    for (TBrowserSearchTree* T : std::as_const(FTrees))
        T->DetachProxy();
}

void TProxyBrowserSearchTree::Register(TBrowserSearchTree* Tree)
{
    if (!FTrees.contains(Tree))
        FTrees.append(Tree);
}

void TProxyBrowserSearchTree::Unregister(TBrowserSearchTree* Tree)
{
    FTrees.removeAll(Tree);
    if (FTree == Tree) {
        FTree = nullptr;
        if (FView)
            FView->Model()->SetSource(nullptr);
    }
}

void TProxyBrowserSearchTree::SetTree(TBrowserSearchTree* Tree)
{
    if (Tree == FTree)
        return;
    // An unregistered tree would not tell the proxy of its end and could leave the view on freed
    // nodes. Null is accepted and shows an empty view.
    if (Tree && !FTrees.contains(Tree))
        throw EBrowserSearchTree(QStringLiteral("Unregistered Object!"));
    FTree = Tree;
    if (FView) {
        FView->Model()->SetSource(Tree);
        Refresh(Tree);
    }
}

void TProxyBrowserSearchTree::SetView(TVirtualStringTree* View)
{
    if (View == FView)
        return;
    if (FView) {
        // The old selection model must not report further changes, as the handler would resolve
        // its indexes against the new view.
        QObject::disconnect(FChangeLink);
        FView->Model()->OnGetText = nullptr;
        FView->OnBeforeCellPaint = nullptr;
        FView->Model()->SetSource(nullptr);
    }
    FView = View;
    if (!View)
        return;
    View->Model()->OnGetText = [this](TVirtualTreeModel*, PVirtualNode Node, int, TVSTTextType, QString& Text) {
        if (!FTree)
            return;
        for (const auto& C : FTree->Captions())
            if (C.get() == Node) {
                Text = C->Text + TSearchResultView::MatchCountText(int(C->Hits.size()));
                return;
            }
        // The cast holds because the loop has ruled out the captions; what remains is a hit.
        Text = static_cast<TBrowserSearchNode*>(Node)->Text;
    };
    View->OnBeforeCellPaint = [this](TVirtualStringTree*, QPainter* Canvas, PVirtualNode Node, int, const QRect& Cell,
                                     const QRect&, int) {
        if (!FTree)
            return;
        for (const auto& C : FTree->Captions())
            if (C.get() == Node && C->Colour.isValid())
                Canvas->fillRect(Cell, C->Colour);
    };
    // Filling the view comes before the connection below, so it does not trigger ViewChange and
    // select text in the page.
    View->Model()->SetSource(FTree);
    Refresh(FTree);
    FChangeLink = connect(View->selectionModel(), &QItemSelectionModel::currentChanged, this,
                          [this](const QModelIndex& Current) {
                              if (FView)
                                  GuardedCall([&] { ViewChange(FView->Model()->NodeOf(Current)); });
                          });
}

void TProxyBrowserSearchTree::BeginUpdate(TBrowserSearchTree* Tree)
{
    if (Tree != FTree || !FView)
        return;
    // Freezes do not nest: a second one before EndUpdate raises. A tree that is not shown returned
    // above without freezing the view.
    if (FUpdating)
        throw EAssertionFailed(QStringLiteral("TProxyDocumentAndView.BeginUpdate が重複しました"));
    FUpdating = true;
    FView->setUpdatesEnabled(false);
}

void TProxyBrowserSearchTree::EndUpdate(TBrowserSearchTree* Tree)
{
    if (!FUpdating || !FView)
        return;
    FUpdating = false;
    FView->setUpdatesEnabled(true);
}

void TProxyBrowserSearchTree::Refresh(TBrowserSearchTree* Tree)
{
    if (Tree != FTree || !FView)
        return;
    // The model asks its source again; the current hit's row is selected anew.
    FView->Model()->Reset();
    FView->FullExpand();
    if (Tree && Tree->CurrentHit()) {
        // Restoring the row must not reach ViewChange, which would select and scroll in the page
        // again.
        const QSignalBlocker Quiet(FView->selectionModel());
        FView->setCurrentIndex(FView->Model()->IndexOf(Tree->CurrentHit()));
    }
}

void TProxyBrowserSearchTree::SelectHit(TBrowserSearchTree* Tree, TBrowserSearchNode* Hit)
{
    if (!Tree || !Hit)
        return;
    // Without a row to select, the hit is recorded and selected in the page directly. Otherwise
    // the view's change signal leads to ViewChange, which does both.
    if (Tree != FTree || !FView) {
        Tree->SetCurrentHit(Hit);
        SelectInDocument(Tree, Hit);
        return;
    }
    const QModelIndex I = FView->Model()->IndexOf(Hit);
    // Setting the index that is already current sends no signal, so ViewChange is called by hand.
    // This happens when NextHit wraps around in a list of one hit.
    if (FView->currentIndex() == I)
        ViewChange(Hit);
    else
        FView->setCurrentIndex(I);
    FView->scrollTo(I);
}

void TProxyBrowserSearchTree::NextHit()
{
    if (!FTree || !FTree->CurrentHit())
        return;
    const auto& List = FTree->HitList();
    const auto It = std::find(List.begin(), List.end(), FTree->CurrentHit());
    if (It == List.end())
        return;
    // Wraps from the last hit to the first, whereas PreviousHit stops at the first.
    SelectHit(FTree, std::next(It) == List.end() ? List.front() : *std::next(It));
}

void TProxyBrowserSearchTree::PreviousHit()
{
    if (!FTree || !FTree->CurrentHit())
        return;
    const auto& List = FTree->HitList();
    const auto It = std::find(List.begin(), List.end(), FTree->CurrentHit());
    // The row above the current one, a caption row stepped over.
    if (It == List.end() || It == List.begin())
        return;
    SelectHit(FTree, *std::prev(It));
}

void TProxyBrowserSearchTree::ViewChange(PVirtualNode Node)
{
    if (!FTree || !Node)
        return;
    // A caption row leaves the current hit as it was, so NextHit and PreviousHit go on from the
    // last hit visited.
    for (const auto& C : FTree->Captions())
        if (C.get() == Node)
            return;
    auto* Hit = static_cast<TBrowserSearchNode*>(Node);
    FTree->SetCurrentHit(Hit);
    SelectInDocument(FTree, Hit);
}

// The offset counts through the joined text nodes, so a hit may span several. With nodes "ab" and
// "cd", offset 1 and length 2, the range starts at 1 in the first node and ends at 3 - 2 = 1 in
// the second, selecting "bc".
void TProxyBrowserSearchTree::SelectInDocument(TBrowserSearchTree* Tree, const TBrowserSearchNode* Hit)
{
    // A document that changed since the search answers false: nothing is selected.
    Tree->Browser()->page()->runJavaScript(QString::fromLatin1(JoinedText) +
                                               QString::fromLatin1(SelectScript).arg(Hit->Offset).arg(Hit->Length),
                                           QWebEngineScript::ApplicationWorld);
}
