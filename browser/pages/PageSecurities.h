#pragma once
// Free operations on a page beside the host control: its security switches read from and
// written into its download switches, the feed and icon links of its document, the privacy
// report, find over several words at once and the highlighting of a word in styled spans.
// The document operations run in the program's own script world and answer asynchronously;
// an answer for a page that went meanwhile is not given.

#include "settings/BrowserSecurities.h"

#include <QString>
#include <QStringList>
#include <QUrl>
#include <QVariant>
#include <functional>
#include <vector>

class TEmbeddedWB;

// The rule of each switch on the page's download switches (scripts on while DLCTL_NO_SCRIPTS
// is absent, images on while DLCTL_DLIMAGES is present, ...).
bool IsBrowserSecurityEnabled(const TEmbeddedWB* Browser, TBrowserSecurity Security);
TBrowserSecurities GetBrowserSecurities(const TEmbeddedWB* Browser);
// Writes the set into the page's download switches; the other switches (silent, no-cache, ...)
// stay. GetBrowserSecurities answers the set again.
void ApplySecuritiesToBrowser(TEmbeddedWB* Browser, TBrowserSecurities Securities);
void ApplySecuritiesToBrowsers(const std::vector<TEmbeddedWB*>& Browsers, TBrowserSecurities Securities);

// The links of a document: the feeds (type "application/rss+xml", document order, repeats
// kept) and the icon (the last link whose rel holds the word "icon", as "SHORTCUT ICON" and
// "icon" do, resolved against the page address).
struct TDocumentLinks {
    QStringList Feeds;
    QString FavIconURL;
};
// Chooses from Links as the document script answers them: one list [type, rel, href] per link
// element; anything else in the list is skipped.
TDocumentLinks ChooseDocumentLinks(const QVariantList& Links, const QUrl& Base);
// The links of the page's document. Without an icon link the icon the engine found for the page
// stands in.
void FindDocumentLinks(TEmbeddedWB* Browser, std::function<void(const TDocumentLinks& Links)> Done);

// There are no privacy records to report: the report shows nothing and no page is impacted.
void ShowPrivacyReport(TEmbeddedWB* Browser);
bool IsPrivacyImpacted(const TEmbeddedWB* Browser);

// The find flags.
constexpr int FindWholeWord = 2;
constexpr int FindMatchCase = 4;
// The words of a find text: split like a command line, one pair of quotes removed from each;
// empty words are dropped.
QStringList FindWords(const QString& Text);
// Selects the topmost, then leftmost, first hit of the words of Text (after the selection
// when the page has one) and answers whether one was selected; nothing else changes when
// none is found.
void FindInPage(TEmbeddedWB* Browser, const QString& Text, int Flags, std::function<void(bool Found)> Done = {});
// Wraps every occurrence of Word in a span with the id SpanId and the style Style (made as
// elements, never as markup), in the document and in each frame it reaches; Done gets the
// number of spans. An empty word does nothing.
void HighlightText(TEmbeddedWB* Browser, const QString& Word, int Flags, const QString& SpanId, const QString& Style,
                   std::function<void(int Count)> Done = {});
// Unwraps every span with the id SpanId, nested ones included, in the document and its frames.
void RemoveHighlight(TEmbeddedWB* Browser, const QString& SpanId, std::function<void()> Done = {});
