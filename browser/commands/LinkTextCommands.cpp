/*
 * Builds file names, file bytes, clipboard texts and service addresses from a page's title,
 * address or selection, and runs the commands that pass them on. The commands reach the window
 * through ILinkTextContext alone; those that need a page stop when ActivePage answers false. The
 * selection is answered later or not at all, so those commands finish inside callbacks that hold
 * references to the context, which must outlive them. Both files written here go through one
 * helper that reports a failure, and the caller then stops.
 */
#include "browser/commands/LinkTextCommands.h"

#include "platform/WholeFileWriter.h"

#include <QDebug>
#include <QDir>
#include <QUrl>

namespace {

// The usual limit for one name on Linux file systems counts bytes, not characters: at three UTF-8
// bytes each, only 85 kana fit.
constexpr int MaxFileNameBytes = 255;

// The slash matters most: QDir::filePath would read it as a folder separator, and a name starting
// with one would replace the chosen folder altogether.
bool IsShortcutForbidden(QChar C)
{
    static const QString Forbidden = QStringLiteral("\\/:,;*?\"<>|+");
    return Forbidden.contains(C) || C.unicode() < 32 || C.unicode() == 127;
}

// Cuts Text so that its UTF-8 form has at most Bytes bytes, never inside a character.
QString CutToBytes(const QString& Text, int Bytes)
{
    QString R;
    int Used = 0;
    for (int I = 0; I < Text.size();) {
        // A surrogate pair is one character of four UTF-8 bytes. It is measured and added whole,
        // since half of it has no valid UTF-8 form.
        const int Len = Text.at(I).isHighSurrogate() && I + 1 < Text.size() ? 2 : 1;
        const QString Char = Text.mid(I, Len);
        const int Size = int(Char.toUtf8().size());
        // With Bytes = 4, "aあい" uses 1, then 4; the next three bytes would make 7, so the result
        // is "aあ".
        if (Used + Size > Bytes)
            break;
        R += Char;
        Used += Size;
        I += Len;
    }
    return R;
}

// Writes a file of a command whole; when it cannot, the user is told which file and why.
bool WriteCommandFile(ILinkTextContext& Context, const QString& FileName, const QByteArray& Bytes)
{
    TWholeFileWriter File(FileName);
    // The steps run in this order and stop at the first that fails, so Errno is read with no later
    // step in between.
    if (File.Open() && File.WriteAll(Bytes) && File.Commit())
        return true;
    // Both values go into one arg call: chained calls would take a "%2" inside the file name for
    // the second placeholder.
    Context.TellNotSaved(QStringLiteral("%1 を保存できませんでした: %2").arg(FileName, FileWriteReason(File.Errno())));
    return false;
}

}  // namespace

void ILinkTextContext::TellNotSaved(const QString& Text)
{
    // The default only logs; a context with a window overrides this to show the text as well.
    qWarning().noquote() << Text;
}

QString InternetShortcutFileName(const QString& Title, const QString& URL)
{
    static const QString Ext = QStringLiteral(".url");
    QString Name;
    for (QChar C : Title)
        Name += IsShortcutForbidden(C) ? QChar(u'_') : C;
    // A name of dots and blanks only ("", ".", "..") names no file of its own.
    const bool Meaningless = Name.trimmed().isEmpty() || Name.trimmed().count(u'.') == Name.trimmed().size();
    if (Meaningless) {
        Name.clear();
        // A host can hold forbidden characters too: the IPv6 host "::1" becomes "__1".
        for (QChar C : QUrl(URL).host())
            Name += IsShortcutForbidden(C) ? QChar(u'_') : C;
        // An address without a host, such as about:blank, ends up here.
        if (Name.isEmpty())
            Name = QStringLiteral("shortcut");
    }
    // The cut leaves room for the four bytes of ".url", so the extension is never lost: 100 kana
    // (300 bytes) are cut to 83 (249 bytes), 253 with the extension.
    return CutToBytes(Name, MaxFileNameBytes - int(Ext.size())) + Ext;
}

QByteArray InternetShortcutText(const QString& URL)
{
    QString Line = URL;
    Line.remove(u'\r').remove(u'\n');
    return (QStringLiteral("[InternetShortcut]") + CRLF + QStringLiteral("URL=") + Line + CRLF).toUtf8();
}

// For example, "?x=1&y=2" in the page address goes in as "%3Fx%3D1%26y%3D2" and stays part of the
// one value.
QString TranslationURL(const QString& Base, const QString& URL, bool EnglishToJapanese)
{
    // The page address is one value of the service's query: "&", "#" or "=" in it must not
    // change the query.
    return Base + QStringLiteral("/world/english/web/body/?wb_url=") + QString::fromLatin1(QUrl::toPercentEncoding(URL)) +
           (EnglishToJapanese ? QStringLiteral("&wb_lp=ENJA") : QStringLiteral("&wb_lp=JAEN")) +
           QStringLiteral("&wb_dis=2&wb_co=excitejapan");
}

// Unlike the translation address, URL goes in unencoded, as the tail of the path.
QString WebArchiveURL(const QString& Base, const QString& URL) { return Base + QStringLiteral("/web/*/") + URL; }

QString CopyText(TCopyKind Kind, const QString& Title, const QString& URL)
{
    QString Text;
    // TitleWithLocation passes both tests, which gives the title line first and the address line
    // second. A single line ends in a line break too.
    if (Kind != TCopyKind::Location)
        Text += Title + CRLF;
    if (Kind != TCopyKind::Title)
        Text += URL + CRLF;
    return Text;
}

QByteArray SelectionSourceBytes(const QString& Text)
{
    // The mark FF FE tells a reader that the low byte comes first: "あ" (U+3042) follows as 42 30.
    // Surrogates are written unit by unit, which is already their UTF-16 form.
    QByteArray Bytes("\xFF\xFE", 2);
    for (QChar C : Text) {
        Bytes.append(char(C.unicode() & 0xFF));
        Bytes.append(char(C.unicode() >> 8));
    }
    return Bytes;
}

QString TrimSearchText(const QString& Text)
{
    int From = 0;
    int To = int(Text.size());
    // From < To ends the loop on a text of blanks only, and the result is empty. For " \tabc\n"
    // From stops at 2 and To at 5, which leaves "abc". The ideographic space (U+3000) lies above
    // 32 and stays.
    while (From < To && Text.at(From).unicode() <= 32)
        ++From;
    while (To > From && Text.at(To - 1).unicode() <= 32)
        --To;
    return Text.mid(From, To - From);
}

bool IsRangeSelection(const QString& Type) { return Type == QLatin1String("Range"); }

// --- the commands

void TLinkTextCommands::actionBrowserAddBookmarkExecute()
{
    QString Title;
    QString URL;
    if (FContext.ActivePage(Title, URL))
        FContext.AddBookmark(Title, URL);
}

void TLinkTextCommands::actionBrowserCopyLocationExecute(TCopyKind Kind)
{
    QString Title;
    QString URL;
    if (FContext.ActivePage(Title, URL))
        FContext.SetClipboardText(CopyText(Kind, Title, URL));
}

void TLinkTextCommands::actionBrowserCopyLinkSelectionExecute()
{
    ILinkTextContext& C = FContext;
    // The links are asked for only once the type is known, so a mere caret leaves the clipboard
    // alone.
    C.SelectionText([&C](const QString& Type, const QString&) {
        if (!IsRangeSelection(Type))
            return;
        C.SelectionLinks([&C](const QStringList& URLs) {
            QString Text;
            for (const QString& U : URLs)
                Text += U + CRLF;
            C.SetClipboardText(Text);
        });
    });
}

QString TLinkTextCommands::actionBrowserCreateInternetShortcutExecute()
{
    QString Title;
    QString URL;
    if (!FContext.ActivePage(Title, URL))
        return QString();
    // Title and address were read before the question, so the shortcut is for the page shown when
    // the command began.
    const QString Folder = FContext.AskShortcutFolder();
    if (Folder.isEmpty())
        return QString();
    const QString FileName = QDir(Folder).filePath(InternetShortcutFileName(Title, URL));
    if (!WriteCommandFile(FContext, FileName, InternetShortcutText(URL)))
        return QString();
    return FileName;
}

void TLinkTextCommands::actionBrowserSearchSelectionExecute()
{
    ILinkTextContext& C = FContext;
    C.SelectionText([this, &C](const QString&, const QString& Text) {
        // The selection goes through the search text, so it is trimmed like typed text; an empty
        // selection clears the search text and starts no search.
        C.SetSearchText(Text);
        actionBrowserWebSearchExecute();
    });
}

void TLinkTextCommands::actionBrowserWebSearchExecute()
{
    const QString Text = TrimSearchText(FContext.SearchText());
    // The trimmed text is put back before the test, so a box holding only blanks is emptied.
    FContext.SetSearchText(Text);
    if (!Text.isEmpty())
        FContext.WebSearch(Text);
}

void TLinkTextCommands::actionBrowserPageHighlightExecute()
{
    // The command is a toggle: a highlighted page only loses its marks, and new words need a
    // second call.
    if (FContext.PageHighlighted()) {
        FContext.RemoveHighlight();
        return;
    }
    const QString Words = FContext.SearchText();
    if (!Words.isEmpty())
        FContext.HighlightWords(Words);
}

void TLinkTextCommands::actionBrowserTranslationExecute(bool EnglishToJapanese)
{
    QString Title;
    QString URL;
    if (FContext.ActivePage(Title, URL))
        FContext.NewBrowser(TranslationURL(TranslationBase, URL, EnglishToJapanese));
}

void TLinkTextCommands::actionBrowserSearchWebArchiveExecute()
{
    QString Title;
    QString URL;
    if (FContext.ActivePage(Title, URL))
        FContext.NewBrowser(WebArchiveURL(WebArchiveBase, URL));
}

void TLinkTextCommands::actionBrowserImportLinkExecute()
{
    QStringList URLs;
    if (FContext.ImportLinks(URLs) && !URLs.isEmpty())
        FContext.OpenURLs(URLs);
}

void TLinkTextCommands::actionBrowserViewSourceSelectionExecute()
{
    // An empty data path must stop here, because QDir would take it as the current directory.
    if (!FContext.HTMLDocument() || FContext.DataPath().isEmpty())
        return;
    ILinkTextContext& C = FContext;
    C.SelectionHTML([&C](const QString& Html) {
        // The name is fixed, so each call replaces the previous selection's file.
        const QString FileName = QDir(C.DataPath()).filePath(LinkTextNames::SelectionSourceFile);
        if (WriteCommandFile(C, FileName, SelectionSourceBytes(Html)))
            C.OpenFile(FileName);
    });
}

void TLinkTextCommands::actionBrowserOpenExternalExecute()
{
    QString Title;
    QString URL;
    if (FContext.ActivePage(Title, URL))
        FContext.OpenExternal(URL);
}
