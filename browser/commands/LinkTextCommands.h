#pragma once
// The link and text commands: they take the shown page's address, title, selection or links and
// hand them on: to the bookmarks, the clipboard, an Internet shortcut file, the web search, the
// highlighting in the page, the translation and web-archive services, the link import window, a
// source file for an outside viewer, or an outside browser. The document-find commands are the
// page search's (PageSearchCommands.h).
//
// The window is reached through ILinkTextContext; the file names, texts and service addresses
// are pure functions.

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <functional>

class TCommandHandlers;
class TformMain;

namespace LinkTextNames {
inline const QString ShortcutCaption = QStringLiteral("ショートカットの作成");
inline const QString ShortcutPrompt = QStringLiteral("インターネットショートカットを作成する場所を指定してください");
inline const QString SelectionSourceFile = QStringLiteral("_SelSrc.txt");
// The services' base addresses (the hosts are this program's choice).
inline const QString TranslationBase = QStringLiteral("https://www.excite.co.jp");
inline const QString WebArchiveBase = QStringLiteral("https://web.archive.org");
}  // namespace LinkTextNames

// The file name of an Internet shortcut for a page titled Title: each of \ / : , ; * ? " < > |
// + becomes "_", control characters too, then ".url". The name is at most 255 bytes in UTF-8
// (cut at a character); a title that is empty, or only dots and blanks, is named after URL's
// host, else "shortcut".
QString InternetShortcutFileName(const QString& Title, const QString& URL);
// The file's text: "[InternetShortcut]" CR LF "URL=" URL CR LF, UTF-8. Line breaks in URL are
// dropped, so the address cannot add lines to the file.
QByteArray InternetShortcutText(const QString& URL);

// The translation address of URL: Base + "/world/english/web/body/?wb_url=" + URL
// percent-encoded + "&wb_lp=ENJA" (English to Japanese) or "&wb_lp=JAEN" +
// "&wb_dis=2&wb_co=excitejapan".
QString TranslationURL(const QString& Base, const QString& URL, bool EnglishToJapanese);
// Base + "/web/*/" + URL.
QString WebArchiveURL(const QString& Base, const QString& URL);

// What the copy commands put on the clipboard.
enum class TCopyKind { Location, Title, TitleWithLocation };
QString CopyText(TCopyKind Kind, const QString& Title, const QString& URL);

// The selection source file: FF FE, then Text as UTF-16LE.
QByteArray SelectionSourceBytes(const QString& Text);

// The search text without the characters up to code 32 at both ends.
QString TrimSearchText(const QString& Text);

// Only a selection of type "Range" is one (the engine reports "None", "Caret" or "Range").
bool IsRangeSelection(const QString& Type);

class ILinkTextContext {
public:
    virtual ~ILinkTextContext() = default;
    // The shown page's title (the document's, else its address) and address; false without one.
    virtual bool ActivePage(QString& Title, QString& URL) = 0;
    virtual bool HTMLDocument() = 0;
    virtual void SetClipboardText(const QString& Text) = 0;
    virtual void AddBookmark(const QString& Caption, const QString& URL) = 0;
    // The folder for an Internet shortcut; empty when cancelled.
    virtual QString AskShortcutFolder() = 0;

    virtual QString SearchText() = 0;
    virtual void SetSearchText(const QString& Text) = 0;
    // A web search with the current search engine.
    virtual void WebSearch(const QString& Text) = 0;

    // The selection of the shown page, answered later (by the page's script): its type and text;
    // its HTML; the links in it that are worth opening. Done is not called when the page went.
    virtual void SelectionText(std::function<void(const QString& Type, const QString& Text)> Done) = 0;
    virtual void SelectionHTML(std::function<void(const QString& Html)> Done) = 0;
    virtual void SelectionLinks(std::function<void(const QStringList& URLs)> Done) = 0;
    // The link import window over the shown page; true on OK with the chosen addresses.
    virtual bool ImportLinks(QStringList& URLs) = 0;

    virtual void NewBrowser(const QString& URL) = 0;
    virtual void OpenURLs(const QStringList& URLs) = 0;
    virtual QString DataPath() = 0;
    // Opens a file with the desktop's program for it.
    virtual void OpenFile(const QString& FileName) = 0;
    // Hands URL to the outside browser of the options.
    virtual void OpenExternal(const QString& URL) = 0;
    // A file a command meant to write was not written: Text names it and says why.
    virtual void TellNotSaved(const QString& Text);

    // The page's highlight flag; removing takes the marks out of the document and its frames
    // and clears the flag and the highlight text.
    virtual bool PageHighlighted() = 0;
    virtual void RemoveHighlight() = 0;
    virtual void HighlightWords(const QString& Words) = 0;
};

class TLinkTextCommands {
public:
    explicit TLinkTextCommands(ILinkTextContext& Context) : FContext(Context) {}

    // The services' bases; tests point them at a local server.
    QString TranslationBase = LinkTextNames::TranslationBase;
    QString WebArchiveBase = LinkTextNames::WebArchiveBase;

    void actionBrowserAddBookmarkExecute();
    void actionBrowserCopyLocationExecute(TCopyKind Kind);
    void actionBrowserCopyLinkSelectionExecute();
    // Writes the shortcut file; the answer is its name, empty when nothing was written.
    QString actionBrowserCreateInternetShortcutExecute();
    void actionBrowserSearchSelectionExecute();
    void actionBrowserWebSearchExecute();
    void actionBrowserPageHighlightExecute();
    void actionBrowserTranslationExecute(bool EnglishToJapanese);
    void actionBrowserSearchWebArchiveExecute();
    void actionBrowserImportLinkExecute();
    void actionBrowserViewSourceSelectionExecute();
    void actionBrowserOpenExternalExecute();

private:
    ILinkTextContext& FContext;
};

void RegisterLinkTextCommands(TCommandHandlers& Table, TformMain& Main);
// The window's link and text commands; absent before RegisterLinkTextCommands.
TLinkTextCommands* LinkTextCommandsOf(TformMain& Main);
