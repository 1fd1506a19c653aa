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
#include "browser/pages/PageSecurities.h"
#include "browser/window/MainTexts.h"
#include "platform/WideStrings.h"
#include "settings/WendlarixOptions.h"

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
    // The status bar repaints its zoom panel on the signal.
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
    int Colour = 0;
    for (int I = 0; I < List.Count(); ++I) {
        const QString Word = Dequote(List.Strings(I));
        // An empty word would match everywhere; it is skipped and takes no colour.
        if (Word.isEmpty())
            continue;
        HighlightText(Browser, Word, 0, MainTexts::ApplicationTitle,
                      QStringLiteral("background-color: ") + ColorToHexText(Options()->Color->GetColor(Colour++)));
    }
    States->Highlight = true;
    States->HighlightText = Words;
}
