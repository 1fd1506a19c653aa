/*
 * Scrolls the active page, changes its text size and zoom, replaces its style sheets and gives it
 * the focus. Registration creates one TViewCommands that the table's handlers hold through a
 * shared pointer, so it lives as long as any handler or the caller keeps it. The page is looked up
 * anew on each run, and without one the page commands do nothing. Scrolling and style sheets are
 * sent to the page as scripts with their arguments written into the text, while percentage zooms
 * go through the page set. A user sheet is also stored in the page's TBrowserStates, besides being
 * applied to the document shown.
 */
#include "browser/commands/ViewCommands.h"

#include "browser/commands/CommandHandlers.h"
#include "browser/pages/BrowserStates.h"
#include "browser/pages/EmbeddedWB.h"
#include "browser/pages/MainPages.h"
#include "browser/window/Main.h"
#include "RUV/RuvStringReader.h"
#include "platform/SysUtils.h"

#include <QInputDialog>
#include <QJsonArray>
#include <QJsonDocument>
#include <QFileInfo>
#include <QLocale>
#include <QWebEnginePage>
#include <QWebEngineScript>

// The user's locale is tried first and the C locale only when that fails. With a decimal comma in
// the user's locale, "1,5" is read as 1.5 by the first attempt.
std::optional<double> ParseCustomZoom(const QString& Text)
{
    const QString T = Text.trimmed();
    bool Ok = false;
    double V = QLocale().toDouble(T, &Ok);
    if (!Ok)
        V = QLocale::c().toDouble(T, &Ok);
    // The range test is negated as a whole so that a NaN is refused too: each comparison with NaN
    // is false, whereas testing V < 0.1 || V > 10.0 would let it through.
    if (!Ok || !(V >= 0.1 && V <= 10.0))
        return std::nullopt;
    return V;
}

namespace {

// The scripts run in the program's own world: the page's scripts neither see nor replace them.
const char* const ScrollScript = R"JS(
(function (how) {
  var root = document.scrollingElement || document.documentElement || document.body;
  if (!root) return;
  if (how === 0) window.scrollTo(window.scrollX, 0);
  else if (how === 1) window.scrollTo(window.scrollX, root.scrollHeight);
  else window.scrollBy(0, (how === 2 ? -1 : 1) * window.innerHeight);
})(%1)
)JS";

// Switches the page's own sheets off (or back on for an empty sheet) and keeps the user sheet
// in one style element of our own, which stays enabled.
const char* const StyleSheetScript = R"JS(
(function (sheet, id) {
  if (!document.documentElement) return;
  var own = document.getElementById(id);
  for (var i = 0; i < document.styleSheets.length; ++i) {
    var s = document.styleSheets[i];
    if (!own || s.ownerNode !== own) s.disabled = sheet !== '';
  }
  if (sheet === '') { if (own) own.remove(); return; }
  if (!own) {
    own = document.createElement('style');
    own.id = id;
    (document.head || document.documentElement).appendChild(own);
  }
  own.textContent = sheet;
})(%1, %2)
)JS";

// Turns S into a quoted script literal, so quotes and line breaks in it cannot end the string
// early. The text is wrapped in an array and the two brackets are cut off again: a"b becomes the 8
// bytes ["a\"b"], and the middle 6 are kept.
QString JsonText(const QString& S)
{
    const QByteArray Doc = QJsonDocument(QJsonArray{S}).toJson(QJsonDocument::Compact);
    return QString::fromUtf8(Doc.mid(1, Doc.size() - 2));
}

}  // namespace

void ApplyPageStyleSheet(TEmbeddedWB* Browser, const QString& Sheet)
{
    if (!Browser)
        return;
    // Both values go in with one arg call, which replaces %1 and %2 in a single pass. With two
    // chained calls, a %2 inside the sheet's own text would be replaced as well. The script
    // changes only the document loaded now, so a later document needs a new call.
    Browser->page()->runJavaScript(
        QString::fromLatin1(StyleSheetScript).arg(JsonText(Sheet), JsonText(QStringLiteral("WendlarixUserStyleSheet"))),
        QWebEngineScript::ApplicationWorld);
}

TViewCommands::TViewCommands(TformMain& Main) : Main(Main)
{
    // Ok tells a cancelled box from an empty answer. An empty answer returns true and is refused
    // later by ParseCustomZoom.
    AskZoom = [](QWidget* Parent, QString& Text) {
        bool Ok = false;
        Text = QInputDialog::getText(Parent, QStringLiteral("ズーム倍率の入力"), QStringLiteral("倍率を指定してください"),
                                     QLineEdit::Normal, QStringLiteral("1.0"), &Ok);
        return Ok;
    };
}

TEmbeddedWB* TViewCommands::Active() const
{
    return Main.Pages().ActiveBrowser();
}

void TViewCommands::actionBrowserScrollExecute(TPageScroll Scroll)
{
    TEmbeddedWB* B = Active();
    if (!B)
        return;
    B->setFocus();
    // The enum's order is part of the script: Top is 0, Bottom 1, PageUp 2 and PageDown 3. PageUp
    // thus scrolls by -1 times the window height, and any value the script does not test for
    // scrolls down.
    B->page()->runJavaScript(QString::fromLatin1(ScrollScript).arg(int(Scroll)), QWebEngineScript::ApplicationWorld);
}

// Serves both directions despite its name: Bigger adds one step to the page's current text size,
// otherwise one step is taken off.
void TViewCommands::actionBrowserFontSizeToSmallExecute(bool Bigger)
{
    if (TEmbeddedWB* B = Active())
        B->SetZoom(B->GetZoom() + (Bigger ? 1 : -1));
}

void TViewCommands::actionBrowserZoomExecute(const TCommandInvocation& I)
{
    // The last decimal digit of the state key is the size, so a key of 23 would give 3. This sets
    // the page's text size; percentages go to the page set's SetZoom instead.
    if (TEmbeddedWB* B = Active())
        B->SetZoom(I.StateKey % 10);
}

void TViewCommands::actionBrowserZoomInExecute(int Delta)
{
    Main.Pages().ZoomBy(Delta);
}

void TViewCommands::actionBrowserZoomPercentExecute(const TCommandInvocation& I)
{
    // Zero or a negative number is no percentage, so it is reported as an error instead of being
    // applied.
    if (I.Param <= 0)
        throw Exception(QStringLiteral("actionBrowserZoomPercentExecute"));
    Main.Pages().SetZoom(I.Param);
}

// The factor is written the way every zoom command writes it (a C-locale number with two
// decimals), so the status bar and the zoom ticks read it alike.
void TViewCommands::actionBrowserZoomCustomExecute()
{
    QString Text;
    // An empty hook counts as cancelled; calling an empty std::function would throw.
    if (!AskZoom || !AskZoom(&Main, Text))
        return;
    const std::optional<double> Factor = ParseCustomZoom(Text);
    if (!Factor || !Main.Pages().HasActiveHTMLDocument())
        return;
    // Rounded, not cut off, because the product can fall just below the whole number: 0.29 * 100
    // is slightly under 29 in floating point. The accepted factors give 10 to 1000.
    Main.Pages().SetZoom(qRound(*Factor * 100));
}

void TViewCommands::actionBrowserStyleSheetDefaultExecute()
{
    TEmbeddedWB* B = Active();
    if (!B)
        return;
    // The stored sheet is cleared before the reload, so the states no longer hold it when the
    // document comes back with its own styles.
    if (TBrowserStates* S = Main.Pages().BrowserStatesOf(B))
        S->UserStyleSheet.clear();
    B->page()->triggerAction(QWebEnginePage::Reload);
}

void TViewCommands::actionBrowserStyleSheetDisableExecute()
{
    TEmbeddedWB* B = Active();
    if (!B)
        return;
    // A single space and not an empty text, because the script takes an empty sheet as the order
    // to restore the page's styles. The space switches them off and adds a style element without
    // rules.
    if (TBrowserStates* S = Main.Pages().BrowserStatesOf(B))
        S->UserStyleSheet = QStringLiteral(" ");
    ApplyPageStyleSheet(B, QStringLiteral(" "));
}

void TViewCommands::actionFocusToDocumentExecute()
{
    if (TEmbeddedWB* B = Active())
        B->setFocus();
}

void TViewCommands::StyleSheetMenuClick(const QString& Caption)
{
    TEmbeddedWB* B = Active();
    const QString FileName = Main.DataPath() + QStringLiteral("css/") + Caption;
    // An empty data path is refused because the name would then begin with css/ and be looked up
    // relative to the current directory.
    if (!B || Main.DataPath().isEmpty() || !QFileInfo(FileName).isFile())
        return;
    TStringReader Reader;
    Reader.OnDetectCharset = DetectUTF8Charset;
    Reader.OpenFile(FileName);
    // An empty file gives an empty sheet, which the script treats as giving the page its own
    // styles back.
    const QString Sheet = Reader.ReadAll();
    if (TBrowserStates* S = Main.Pages().BrowserStatesOf(B))
        S->UserStyleSheet = Sheet;
    ApplyPageStyleSheet(B, Sheet);
}

std::shared_ptr<TViewCommands> RegisterViewCommands(TCommandHandlers& Table, TformMain& Main)
{
    auto C = std::make_shared<TViewCommands>(Main);
    // The helper borrows Table and C by reference but is used only within this function. The
    // handler it stores copies C and How, so it stays valid after the return.
    const auto Scroll = [&](const char16_t* Name, TPageScroll How) {
        Table.Add(QString::fromUtf16(Name), [C, How](const TCommandInvocation&) { C->actionBrowserScrollExecute(How); });
    };
    Scroll(u"actionBrowserScrollPageTop", TPageScroll::Top);
    Scroll(u"actionBrowserScrollPageBottom", TPageScroll::Bottom);
    Scroll(u"actionBrowserScrollPageUp", TPageScroll::PageUp);
    Scroll(u"actionBrowserScrollPageDown", TPageScroll::PageDown);
    Table.Add(u"actionBrowserFontSizeToBig"_qs,
              [C](const TCommandInvocation&) { C->actionBrowserFontSizeToSmallExecute(true); });
    Table.Add(u"actionBrowserFontSizeToSmall"_qs,
              [C](const TCommandInvocation&) { C->actionBrowserFontSizeToSmallExecute(false); });
    // The five names share one handler, which tells them apart by the invocation's StateKey and
    // not by name.
    Table.Add({u"actionBrowserFontSizeMinimize"_qs, u"actionBrowserFontSizeSmall"_qs, u"actionBrowserFontSizeNormal"_qs,
               u"actionBrowserFontSizeLarge"_qs, u"actionBrowserFontSizeMaximize"_qs},
              [C](const TCommandInvocation& I) { C->actionBrowserZoomExecute(I); });
    Table.Add({u"actionBrowserZoomIn"_qs, u"actionBrowserFontSize"_qs},
              [C](const TCommandInvocation&) { C->actionBrowserZoomInExecute(10); });
    Table.Add(u"actionBrowserZoomOut"_qs, [C](const TCommandInvocation&) { C->actionBrowserZoomInExecute(-10); });
    // The percentage comes from the invocation's Param, not from the name: a Param of 150 sets 150
    // percent.
    Table.Add({u"actionBrowserZoom50Percent"_qs, u"actionBrowserZoom80Percent"_qs, u"actionBrowserZoom90Percent"_qs,
               u"actionBrowserZoom100Percent"_qs, u"actionBrowserZoom120Percent"_qs, u"actionBrowserZoom150Percent"_qs,
               u"actionBrowserZoom200Percent"_qs},
              [C](const TCommandInvocation& I) { C->actionBrowserZoomPercentExecute(I); });
    Table.Add(u"actionBrowserZoomCustom"_qs, [C](const TCommandInvocation&) { C->actionBrowserZoomCustomExecute(); });
    Table.Add(u"actionBrowserStyleSheetDefault"_qs,
              [C](const TCommandInvocation&) { C->actionBrowserStyleSheetDefaultExecute(); });
    Table.Add(u"actionBrowserStyleSheetDisable"_qs,
              [C](const TCommandInvocation&) { C->actionBrowserStyleSheetDisableExecute(); });
    Table.Add(u"actionFocusToDocument"_qs, [C](const TCommandInvocation&) { C->actionFocusToDocumentExecute(); });
    return C;
}
