// The percentage zoom of the active page's body and the highlighting of words in a page and
// its frames. Both work through scripts in the application's own script world, so the page's
// scripts neither see nor change them; the words reach the page as JSON data and the marks are
// built node by node, never from markup.
#include "browser/pages/MainPages.h"
#include "browser/stores/MainStores.h"
#include "browser/frame/MainStatusBar.h"

#include "RUV/RuvImages.h"
#include "RUV/RuvStrings.h"
#include "browser/pages/BrowserStates.h"
#include "browser/pages/EmbeddedWB.h"
#include "browser/window/MainTexts.h"
#include "platform/WideStrings.h"
#include "settings/WendlarixOptions.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QWebEngineScript>

namespace {

// Reads the body's zoom as a percentage ("" = 100, "1.5" = 150, "150%" = 150, anything else
// 100), adds the step, writes it back as a factor with two decimals and answers that text.
// %1 is the absolute percentage or null, %2 the step.
const char* const ZoomScript = R"JS(
(function (absolute, delta) {
  var body = document.body;
  if (!body) return null;
  var percent;
  if (absolute !== null) {
    percent = absolute;
  } else {
    var current = body.style.zoom, m = /^\s*([0-9]*\.?[0-9]+)\s*(%?)\s*$/.exec(current);
    var base = current === '' || !m ? 100 : parseFloat(m[1]) * (m[2] ? 1 : 100);
    percent = base + delta;
  }
  if (percent < 1) percent = 1;
  var text = (Math.round(percent) / 100).toFixed(2);
  body.style.zoom = text;
  return text;
})(%1, %2)
)JS";

// Marks every occurrence of each word (case ignored) in the document and in each reachable
// frame (at most 100), each document once. Answers the number of marks.
const char* const HighlightScript = R"JS(
(function (items, id) {
  function mark(doc) {
    if (!doc || !doc.body || !doc.createTreeWalker) return 0;
    var count = 0;
    items.forEach(function (item) {
      var word = item.w.toLowerCase(), nodes = [], walker = doc.createTreeWalker(doc.body, 4, null), t;
      while ((t = walker.nextNode())) {
        var p = t.parentNode && t.parentNode.nodeName;
        if (p !== 'SCRIPT' && p !== 'STYLE' && p !== 'TEXTAREA') nodes.push(t);
      }
      nodes.forEach(function (node) {
        var at = node.data.toLowerCase().indexOf(word);
        while (at >= 0) {
          var hit = node.splitText(at);
          node = hit.splitText(word.length);
          var span = doc.createElement('span');
          span.id = id;
          span.setAttribute('style', 'background-color: ' + item.c);
          hit.parentNode.replaceChild(span, hit);
          span.appendChild(hit);
          ++count;
          at = node.data.toLowerCase().indexOf(word);
        }
      });
    });
    return count;
  }
  var total = mark(document);
  for (var i = 0; i < window.frames.length && i < 100; ++i) {
    try { total += mark(window.frames[i].document); } catch (e) {}
  }
  return total;
})(%1, %2)
)JS";

QString JsonLiteral(const QJsonValue& V)
{
    // An array wrapper gives a valid document for any value; the brackets are cut off again.
    const QByteArray Doc = QJsonDocument(QJsonArray{V}).toJson(QJsonDocument::Compact);
    return QString::fromUtf8(Doc.mid(1, Doc.size() - 2));
}

}  // namespace

void TMainPages::RunZoomScript(const QString& Script)
{
    if (!HasActiveHTMLDocument())
        return;
    TEmbeddedWB* Page = FActiveBrowser;
    // A page being deleted answers with an invalid value.
    FActiveBrowser->page()->runJavaScript(Script, QWebEngineScript::ApplicationWorld, [this, Page](const QVariant& V) {
        if (!V.isValid() || V.isNull() || Page != FActiveBrowser)
            return;
        SetZoomText(V.toString());
    });
}

void TMainPages::ReadShownZoom()
{
    TEmbeddedWB* Page = FActiveBrowser;
    if (!Page) {
        SetZoomText(QString());
        return;
    }
    // Read in the application's own script world: the page's scripts do not see the read. A
    // later read or zoom of the same page answers after this one, so the last answer holds.
    Page->page()->runJavaScript(QStringLiteral("document.body ? String(document.body.style.zoom) : null"),
                                QWebEngineScript::ApplicationWorld, [this, Page](const QVariant& V) {
                                    if (!V.isValid() || Page != FActiveBrowser)
                                        return;
                                    SetZoomText(V.isNull() ? QString() : V.toString());
                                });
}

void TMainPages::SetZoomText(const QString& Text)
{
    if (Text == FZoomText)
        return;
    FZoomText = Text;
    FStatusBar->update();
    Q_EMIT ZoomChanged();
}

void TMainPages::SetZoom(int Percent)
{
    RunZoomScript(QString::fromLatin1(ZoomScript).arg(Percent).arg(0));
}

void TMainPages::ZoomBy(int Delta)
{
    RunZoomScript(QString::fromLatin1(ZoomScript).arg(QStringLiteral("null")).arg(Delta));
}

void TMainPages::HighlightWords(TEmbeddedWB* Browser, const QString& Words)
{
    TBrowserStates* States = BrowserStatesOf(Browser);
    if (!States)
        return;
    TWideStringList List;
    SplitCommandLine(Words, List);
    QJsonArray Items;
    int Colour = 0;
    for (int I = 0; I < List.Count(); ++I) {
        const QString Word = Dequote(List.Strings(I));
        // An empty word would match everywhere; it is skipped and takes no colour.
        if (Word.isEmpty())
            continue;
        Items.append(QJsonObject{{QStringLiteral("w"), Word},
                                 {QStringLiteral("c"), ColorToHexText(Options()->Color->GetColor(Colour++))}});
    }
    if (!Items.isEmpty())
        Browser->page()->runJavaScript(
            QString::fromLatin1(HighlightScript).arg(JsonLiteral(Items), JsonLiteral(MainTexts::ApplicationTitle)),
            QWebEngineScript::ApplicationWorld);
    States->Highlight = true;
    States->HighlightText = Words;
}
