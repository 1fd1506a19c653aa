/*
 * Reads and writes a page's security switches and runs scripts in its document to collect links,
 * find words and mark or unmark text. The document operations share one path: C++ values are
 * turned into script literals, put into a script template, and sent through RunDocumentScript,
 * which decides whether the caller still gets an answer. Answers arrive later through the Done
 * callbacks, except where an empty input or a missing page is settled at once. RemoveHighlight
 * finds the spans of HighlightText by their id, so both need the same SpanId.
 */
#include "browser/pages/PageSecurities.h"

#include "RUV/RuvStrings.h"
#include "browser/pages/EmbeddedWB.h"
#include "platform/WideStrings.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QPointer>
#include <QWebEnginePage>
#include <QWebEngineScript>

#include <algorithm>

using DL = TDownloadControlOption;

namespace {

// The most link elements and the longest attribute text read from a document.
constexpr int MaxLinks = 1000;

// Gives V as script source. A JSON document holds an array or object at its top, so V is wrapped
// in an array and the two brackets are cut off again: the word a"b becomes ["a\"b"] and then
// "a\"b", quotes included. The escaping keeps a quote or backslash in the text from ending the
// literal early.
QString ScriptLiteral(const QJsonValue& V)
{
    const QByteArray Doc = QJsonDocument(QJsonArray{V}).toJson(QJsonDocument::Compact);
    return QString::fromUtf8(Doc.mid(1, Doc.size() - 2));
}

// Runs Script in the program's world; Done gets the answer while the page still exists.
// Done runs with the script's answer while the page is there; with AnswerWhenGone also with
// no value when the page went first (a caller waits for it).
void RunDocumentScript(TEmbeddedWB* Browser, const QString& Script, std::function<void(const QVariant&)> Done,
                       bool AnswerWhenGone = false)
{
    // Here Done runs before this function returns, so a caller must be ready for an answer during
    // its own call. Without AnswerWhenGone nothing is called at all.
    if (!Browser) {
        if (AnswerWhenGone && Done)
            Done(QVariant());
        return;
    }
    // Kept as QObject: a page under destruction is no TEmbeddedWB any more.
    QPointer<QObject> Page(Browser);
    // The application world shares the document with the page but not its script variables, so
    // functions the page redefines do not affect these scripts.
    Browser->page()->runJavaScript(Script, QWebEngineScript::ApplicationWorld,
                                   [Page, AnswerWhenGone, Done = std::move(Done)](const QVariant& V) {
                                       // Checked when the answer arrives, not when the script is
                                       // sent. The cast gives null for a deleted page and also for
                                       // one whose destructor has already passed the TEmbeddedWB
                                       // level.
                                       const bool There = qobject_cast<TEmbeddedWB*>(Page.data()) != nullptr;
                                       if (Done && (There || AnswerWhenGone))
                                           Done(There ? V : QVariant());
                                   });
}

// Attributes are returned as written, so an href may still be relative; a missing one becomes an
// empty string, and an href is cut to 8192 characters. %1 takes the largest number of elements to
// read.
const char* const LinksScript = R"JS(
(function (max) {
  var out = [], list = document.querySelectorAll('link');
  for (var i = 0; i < list.length && i < max; ++i) {
    var e = list[i];
    out.push([e.getAttribute('type') || '', e.getAttribute('rel') || '', (e.getAttribute('href') || '').substring(0, 8192)]);
  }
  return out;
})(%1)
)JS";

// The text of the body as one string over its text nodes (scripts and styles left out); hits
// may run across elements. Each word is searched from the end of the selection when there is
// one; the best hit is the topmost, then leftmost; equal positions keep the earlier word.
const char* const FindScript = R"JS(
(function (words, flags) {
  var body = document.body;
  if (!body || !words.length) return false;
  var whole = (flags & 2) !== 0, matchCase = (flags & 4) !== 0;
  var nodes = [], starts = [], text = '';
  var walker = document.createTreeWalker(body, 4, null), t;
  while ((t = walker.nextNode())) {
    var p = t.parentNode && t.parentNode.nodeName;
    if (p === 'SCRIPT' || p === 'STYLE' || p === 'NOSCRIPT') continue;
    nodes.push(t); starts.push(text.length); text += t.data;
  }
  var hay = matchCase ? text : text.toLowerCase();
  var sel = window.getSelection(), from = 0, hasSel = sel && sel.rangeCount > 0 && !sel.isCollapsed;
  if (hasSel) {
    var r = sel.getRangeAt(0);
    from = text.length;
    for (var i = 0; i < nodes.length; ++i) {
      if (nodes[i] === r.endContainer) { from = starts[i] + r.endOffset; break; }
      if (r.comparePoint(nodes[i], 0) > 0) { from = starts[i]; break; }
    }
  }
  function locate(at) {
    var lo = 0, hi = nodes.length - 1;
    while (lo < hi) { var mid = (lo + hi + 1) >> 1; if (starts[mid] <= at) lo = mid; else hi = mid - 1; }
    return [nodes[lo], at - starts[lo]];
  }
  function rangeOf(at, len) {
    var a = locate(at), b = locate(at + len - 1), range = document.createRange();
    range.setStart(a[0], a[1]); range.setEnd(b[0], b[1] + 1);
    return range;
  }
  var wordChar = /[\p{L}\p{N}_]/u;
  function wholeAt(at, len) {
    return !(at > 0 && wordChar.test(text.charAt(at - 1))) && !(at + len < text.length && wordChar.test(text.charAt(at + len)));
  }
  var best = null, bestTop = 1e9, bestLeft = 1e9;
  words.forEach(function (word) {
    var needle = matchCase ? word : word.toLowerCase();
    var at = hay.indexOf(needle, from);
    for (var tries = 0; at >= 0 && tries < 5000; ++tries, at = hay.indexOf(needle, at + 1)) {
      if (whole && !wholeAt(at, needle.length)) continue;
      var range = rangeOf(at, needle.length), rect = range.getBoundingClientRect();
      var top = rect.top + window.scrollY, left = rect.left + window.scrollX;
      if (top < bestTop || (top === bestTop && left < bestLeft)) {
        best = range; bestTop = top; bestLeft = left;
        return;
      }
      if (!hasSel) return;
    }
  });
  if (!best) return false;
  sel.removeAllRanges();
  sel.addRange(best);
  var el = best.startContainer.parentElement;
  if (el && el.scrollIntoView) el.scrollIntoView({block: 'nearest'});
  return true;
})(%1, %2)
)JS";

// Wraps each occurrence inside one text node, in the document and in each reachable frame (at
// most 100); the spans are made as elements.
const char* const SecuritiesHighlightScript = R"JS(
(function (word, flags, id, style) {
  if (!word) return 0;
  var whole = (flags & 2) !== 0, matchCase = (flags & 4) !== 0;
  var needle = matchCase ? word : word.toLowerCase(), wordChar = /[\p{L}\p{N}_]/u, count = 0;
  function mark(doc) {
    if (!doc || !doc.body || !doc.createTreeWalker) return;
    var nodes = [], walker = doc.createTreeWalker(doc.body, 4, null), t;
    while ((t = walker.nextNode())) {
      var p = t.parentNode && t.parentNode.nodeName;
      if (p !== 'SCRIPT' && p !== 'STYLE' && p !== 'TEXTAREA' && p !== 'NOSCRIPT') nodes.push(t);
    }
    nodes.forEach(function (node) {
      var from = 0;
      while (count < 5000) {
        var data = matchCase ? node.data : node.data.toLowerCase(), at = data.indexOf(needle, from);
        if (at < 0) return;
        if (whole && ((at > 0 && wordChar.test(data.charAt(at - 1))) ||
                      (at + needle.length < data.length && wordChar.test(data.charAt(at + needle.length))))) {
          from = at + 1;
          continue;
        }
        var hit = node.splitText(at);
        node = hit.splitText(needle.length);
        var span = doc.createElement('span');
        span.setAttribute('id', id);
        span.setAttribute('style', style);
        hit.parentNode.replaceChild(span, hit);
        span.appendChild(hit);
        ++count;
        from = 0;
      }
    });
  }
  mark(document);
  for (var i = 0; i < window.frames.length && i < 100; ++i) {
    try { mark(window.frames[i].document); } catch (e) {}
  }
  return count;
})(%1, %2, %3, %4)
)JS";

// A static list, so nested spans are unwrapped too; the document and each reachable frame.
const char* const RemoveHighlightScript = R"JS(
(function (id) {
  var parents = [];
  function unmark(doc) {
    if (!doc || !doc.querySelectorAll) return;
    var list = doc.querySelectorAll('span');
    for (var i = 0; i < list.length; ++i) {
      var e = list[i];
      if (e.id !== id || e.tagName !== 'SPAN' || !e.parentNode) continue;
      var parent = e.parentNode;
      while (e.firstChild) parent.insertBefore(e.firstChild, e);
      parent.removeChild(e);
      parents.push(parent);
    }
  }
  unmark(document);
  for (var i = 0; i < window.frames.length && i < 100; ++i) {
    try { unmark(window.frames[i].document); } catch (e) {}
  }
  parents.forEach(function (p) { if (p.isConnected) p.normalize(); });
  return parents.length;
})(%1)
)JS";

}  // namespace

bool IsBrowserSecurityEnabled(const TEmbeddedWB* Browser, TBrowserSecurity Security)
{
    // A missing page has every switch off, so GetBrowserSecurities answers the empty set for it.
    if (!Browser)
        return false;
    const TDownloadControlOptions O = Browser->DownloadOptions();
    const auto Has = [&](DL Option) { return (O & OptionBit(Option)) != 0; };
    // The first four switches are stored as prohibitions and are on while their bit is absent; the
    // last three are on while their bit is present. Download switches of 0 therefore mean scripts,
    // Java and both ActiveX switches on, but images, sound and video off.
    switch (Security) {
    case bsScript: return !Has(DL::DLCTL_NO_SCRIPTS);
    case bsJava: return !Has(DL::DLCTL_NO_JAVA);
    case bsRunActiveX: return !Has(DL::DLCTL_NO_RUNACTIVEXCTLS);
    case bsDownloadActiveX: return !Has(DL::DLCTL_NO_DLACTIVEXCTLS);
    case bsDownloadImage: return Has(DL::DLCTL_DLIMAGES);
    case bsSound: return Has(DL::DLCTL_BGSOUNDS);
    case bsVideo: return Has(DL::DLCTL_VIDEOS);
    }
    return false;
}

TBrowserSecurities GetBrowserSecurities(const TEmbeddedWB* Browser)
{
    TBrowserSecurities Set = 0;
    // Relies on the enumerators running from 0 to BrowserSecurityCount - 1 without gaps; a new
    // switch also needs its case in IsBrowserSecurityEnabled, or it reads as off.
    for (int I = 0; I < BrowserSecurityCount; ++I)
        if (IsBrowserSecurityEnabled(Browser, TBrowserSecurity(I)))
            Set |= SecurityBit(TBrowserSecurity(I));
    return Set;
}

void ApplySecuritiesToBrowser(TEmbeddedWB* Browser, TBrowserSecurities Securities)
{
    if (Browser)
        Browser->SetSecurities(Securities);
}

void ApplySecuritiesToBrowsers(const std::vector<TEmbeddedWB*>& Browsers, TBrowserSecurities Securities)
{
    // Null entries are allowed; the single-page function passes over them.
    for (TEmbeddedWB* B : Browsers)
        ApplySecuritiesToBrowser(B, Securities);
}

namespace {

// "shortcut icon" as the older pages write it, and "icon" as today's do: the relation is a list
// of words, one of them "icon".
bool IsIconRel(const QString& Rel)
{
    // simplified() turns tabs and line breaks into single spaces, so splitting at the space is
    // enough. Whole words are compared: "apple-touch-icon" does not count as "icon".
    const QStringList Words = Rel.simplified().split(u' ', Qt::SkipEmptyParts);
    return std::any_of(Words.begin(), Words.end(),
                       [](const QString& W) { return W.compare(QLatin1String("icon"), Qt::CaseInsensitive) == 0; });
}

}  // namespace

TDocumentLinks ChooseDocumentLinks(const QVariantList& Links, const QUrl& Base)
{
    TDocumentLinks R;
    // The limit is applied here again because the list may come from a caller other than the
    // script.
    for (int I = 0; I < Links.size() && I < MaxLinks; ++I) {
        const QVariantList L = Links[I].toList();
        if (L.size() != 3)
            continue;
        const QString Type = L[0].toString(), Rel = L[1].toString(), Href = L[2].toString();
        // The type is tested before the relation, so an RSS link is never taken as the icon, even
        // with rel "icon". Feed addresses are kept as written; only the icon is resolved against
        // Base.
        if (Type.compare(QLatin1String("application/rss+xml"), Qt::CaseInsensitive) == 0) {
            if (!Href.isEmpty())
                R.Feeds.append(Href);
        } else if (IsIconRel(Rel) && !Href.isEmpty()) {
            // Each match overwrites the one before, which makes the last icon win. With a base
            // path of /a/b.html, "i.ico" becomes /a/i.ico.
            R.FavIconURL = Base.resolved(QUrl(Href)).toString();
        }
    }
    return R;
}

void FindDocumentLinks(TEmbeddedWB* Browser, std::function<void(const TDocumentLinks& Links)> Done)
{
    // The plain Page pointer is valid in the callback only because AnswerWhenGone stays false
    // here; passing true would let it dangle. The base address is read when the answer arrives.
    // With a null Browser, Done is not called.
    RunDocumentScript(Browser, QString::fromLatin1(LinksScript).arg(MaxLinks), [Page = Browser, Done](const QVariant& V) {
        // Called only while the page is there.
        TDocumentLinks Links = ChooseDocumentLinks(V.toList(), Page->url());
        // Without an icon link the engine's own choice stands in.
        if (Links.FavIconURL.isEmpty() && Page->page()->iconUrl().isValid())
            Links.FavIconURL = Page->page()->iconUrl().toString();
        if (Done)
            Done(Links);
    });
}

void ShowPrivacyReport(TEmbeddedWB*) {}

bool IsPrivacyImpacted(const TEmbeddedWB*)
{
    return false;
}

QStringList FindWords(const QString& Text)
{
    TWideStringList List;
    SplitCommandLine(Text, List);
    QStringList Words;
    for (int I = 0; I < List.Count(); ++I) {
        // Emptiness is tested after the quotes come off, so a piece that is just "" is dropped
        // too. An empty word would match at every position in the find script.
        const QString W = Dequote(List.Strings(I));
        if (!W.isEmpty())
            Words.append(W);
    }
    return Words;
}

void FindInPage(TEmbeddedWB* Browser, const QString& Text, int Flags, std::function<void(bool Found)> Done)
{
    const QStringList Words = FindWords(Text);
    // Without words the answer is given before this function returns.
    if (Words.isEmpty()) {
        if (Done)
            Done(false);
        return;
    }
    // The script joins the text nodes and maps hits back to them. For nodes "foo" and "bar"
    // (starts 0 and 3), "ob" is found at 2: its first character is offset 2 of "foo", its last is
    // offset 0 of "bar", so the range ends at offset 1 there. Without a selection each word offers
    // its first accepted hit; with one, a hit that loses to the best lets the word try later ones,
    // up to 5000 tries. Both values go into one arg() call, so a "%2" among the words is not
    // replaced.
    RunDocumentScript(Browser,
                      QString::fromLatin1(FindScript).arg(ScriptLiteral(QJsonArray::fromStringList(Words)), QString::number(Flags)),
                      [Done](const QVariant& V) {
                          // A page that is null or went meanwhile gives an invalid value, which
                          // reads as false; the final true argument makes sure that answer comes.
                          if (Done)
                              Done(V.toBool());
                      },
                      true);
}

void HighlightText(TEmbeddedWB* Browser, const QString& Word, int Flags, const QString& SpanId, const QString& Style,
                   std::function<void(int Count)> Done)
{
    // An empty word answers 0 at once, whereas a missing page gives no answer at all.
    if (Word.isEmpty()) {
        if (Done)
            Done(0);
        return;
    }
    // Nodes are collected before any is split, since wrapping changes the tree being walked. For
    // "a" in "xabay", the node is split into "x", "a" and "bay", the middle part goes into a span,
    // and the search goes on in "bay". A hit must lie inside one text node, and the whole-word
    // test sees only neighbours in that node. The limit of 5000 spans is shared by the document
    // and its frames. One arg() call fills all four places, so a "%3" in Word stays as it is.
    RunDocumentScript(Browser,
                      QString::fromLatin1(SecuritiesHighlightScript)
                          .arg(ScriptLiteral(Word), QString::number(Flags), ScriptLiteral(SpanId), ScriptLiteral(Style)),
                      [Done](const QVariant& V) {
                          if (Done)
                              Done(V.toInt());
                      });
}

void RemoveHighlight(TEmbeddedWB* Browser, const QString& SpanId, std::function<void()> Done)
{
    // Children move out in front of their span before it is removed, so the text keeps its order.
    // Normalizing the parents afterwards joins "x", "a" and "bay" to "xabay" again; without it a
    // later highlight of "ab" would miss, as it searches single text nodes.
    RunDocumentScript(Browser, QString::fromLatin1(RemoveHighlightScript).arg(ScriptLiteral(SpanId)),
                      [Done](const QVariant&) {
                          if (Done)
                              Done();
                      });
}
