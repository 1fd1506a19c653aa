/*
 * Checks the commands that copy, save, search or hand on a page's address, title and selection.
 * The first tests call the text builders directly: file names, service addresses, clipboard and
 * search texts. The next ones drive TLinkTextCommands over a fake context that answers at once and
 * logs what it is asked to do, with real files where a command writes one. The last ones run the
 * same commands by name on a real window, against a local page server, with the folder dialog and
 * the outside programs replaced.
 */
#include "browser/commands/LinkTextCommands.h"
#include "platform/WholeFileWriter.h"
#include "support/SmallDisk.h"

#include "bookmarks/SearchEngines.h"
#include "bookmarks/SearchTexts.h"

#include "browser/commands/CommandDialogs.h"
#include "browser/pages/BrowserStates.h"
#include "browser/window/MainMenus.h"
#include "settings/OptionIndexes.h"
#include "support/DataFolder.h"
#include "support/MainWindowFixture.h"
#include "support/StoreTesting.h"

#include <gtest/gtest.h>

#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QUrlQuery>

// The shortcut file name: the forbidden characters become "_"; an empty or dots-only title
// takes the host; a long title is cut to 255 bytes at a character.
TEST(LinkTextCommandsTest, InternetShortcutFileNames)
{
    // Forbidden characters are replaced one for one and blanks inside the title stay, so "A/B: C?"
    // gives "A_B_ C_". The comma, semicolon, plus and tab count as forbidden too. A title of dots
    // and blanks leaves no usable name and falls back to the host.
    const struct {
        const char16_t* Title;
        const char16_t* Name;
    } Cases[] = {
        {u"A/B: C?", u"A_B_ C_.url"},
        {u"a\\b,c;d*e\"f<g>h|i+j", u"a_b_c_d_e_f_g_h_i_j.url"},
        {u"日本語のページ", u"日本語のページ.url"},
        {u"", u"example.org.url"},
        {u"..", u"example.org.url"},
        {u" . ", u"example.org.url"},
        {u"tab\there", u"tab_here.url"},
    };
    for (const auto& C : Cases)
        EXPECT_EQ(InternetShortcutFileName(QString::fromUtf16(C.Title), QStringLiteral("http://example.org/x")),
                  QString::fromUtf16(C.Name));
    // about:blank has no host to fall back to, so a fixed name takes its place.
    EXPECT_EQ(InternetShortcutFileName(QString(), QStringLiteral("about:blank")), QStringLiteral("shortcut.url"));
    // U+3042 takes three bytes in UTF-8, so the title alone is 900 bytes. With four bytes for
    // ".url", 251 remain: at most 83 whole characters, 249 bytes.
    const QString Long = InternetShortcutFileName(QString(300, QChar(0x3042)), QString());
    EXPECT_LE(Long.toUtf8().size(), 255);
    // A cut in the middle of a character would leave a broken one before the suffix.
    EXPECT_TRUE(Long.endsWith(QStringLiteral("\u3042.url")));
    // A line break inside the address is dropped; kept, it would end the URL line early and start
    // another line in the file.
    EXPECT_EQ(InternetShortcutText(QStringLiteral("http://h/a\r\nb")), QByteArray("[InternetShortcut]\r\nURL=http://h/ab\r\n"));
}

// The page address is one value of the translation service's query, whatever it holds; the
// archive address takes it as it is.
TEST(LinkTextCommandsTest, ServiceAddresses)
{
    // The page has its own "?", "&" and "#". Unescaped, "&b=2" would become a parameter of the
    // service and "#frag" would fall out of the query.
    const QString Page = QStringLiteral("http://h/p?a=1&b=2#frag");
    const QString EJ = TranslationURL(QStringLiteral("http://t"), Page, true);
    EXPECT_TRUE(EJ.startsWith(QStringLiteral("http://t/world/english/web/body/?wb_url=")));
    // query() stops at a bare "#", so getting the whole page address back also proves that its "#"
    // was escaped.
    const QUrlQuery Q(QUrl(EJ).query());
    EXPECT_EQ(Q.queryItemValue(QStringLiteral("wb_url"), QUrl::FullyDecoded), Page);
    EXPECT_EQ(Q.queryItemValue(QStringLiteral("wb_lp")), QStringLiteral("ENJA"));
    EXPECT_EQ(Q.queryItemValue(QStringLiteral("wb_dis")), QStringLiteral("2"));
    EXPECT_EQ(Q.queryItemValue(QStringLiteral("wb_co")), QStringLiteral("excitejapan"));
    // The flag changes just the language pair; the fixed tail pins the order of the parameters as
    // well.
    EXPECT_TRUE(TranslationURL(QStringLiteral("http://t"), Page, false).endsWith(QStringLiteral("&wb_lp=JAEN&wb_dis=2&wb_co=excitejapan")));
    EXPECT_EQ(WebArchiveURL(QStringLiteral("http://a"), QStringLiteral("http://h/p")), QStringLiteral("http://a/web/*/http://h/p"));
}

TEST(LinkTextCommandsTest, TextsOfTheCommands)
{
    // Each copied part ends with CR LF, the last one too.
    EXPECT_EQ(CopyText(TCopyKind::Location, "T", "U"), QStringLiteral("U\r\n"));
    EXPECT_EQ(CopyText(TCopyKind::Title, "T", "U"), QStringLiteral("T\r\n"));
    EXPECT_EQ(CopyText(TCopyKind::TitleWithLocation, "T", "U"), QStringLiteral("T\r\nU\r\n"));
    // UTF-16, low byte first, after the mark FF FE: "a" is 61 00 and U+3042 is 42 30. The length
    // is given because the bytes hold a zero, and the literal is split because "a" right after
    // \xFE would be read as a further hex digit.
    EXPECT_EQ(SelectionSourceBytes(QStringLiteral("a\u3042")), QByteArray("\xFF\xFE" "a\x00" "\x42\x30", 6));
    EXPECT_EQ(TrimSearchText(QStringLiteral("\t  two words \r\n")), QStringLiteral("two words"));
    // A control character is trimmed like a blank, so nothing is left to search for.
    EXPECT_EQ(TrimSearchText(QStringLiteral(" \x01 ")), QString());
    EXPECT_TRUE(IsRangeSelection(QStringLiteral("Range")));
    EXPECT_FALSE(IsRangeSelection(QStringLiteral("Caret")));
    EXPECT_FALSE(IsRangeSelection(QStringLiteral("None")));
}

namespace {

// Plays the window for the commands. Calls that would act outside append an entry ending in ";" to
// Log, so one comparison checks what was done, how often and in which order. The selection
// callbacks run before the call returns, so these tests need no event loop.
class TFakeLinkText : public ILinkTextContext {
public:
    // Title and address are filled in even when there is no page: a command has to go by the
    // result, not by the texts.
    bool ActivePage(QString& T, QString& U) override
    {
        T = Title;
        U = URL;
        return HasPage;
    }
    bool HTMLDocument() override { return HasPage; }
    void SetClipboardText(const QString& Text) override { Clipboard = Text; }
    void AddBookmark(const QString& Caption, const QString& U) override { Log += "bookmark " + Caption + ' ' + U + ';'; }
    // An empty Folder plays a dialog left without a choice. The same field is the data folder in
    // DataPath.
    QString AskShortcutFolder() override { return Folder; }
    QString SearchText() override { return Search; }
    void SetSearchText(const QString& Text) override { Search = Text; }
    void WebSearch(const QString& Text) override { Log += "search " + Text + ';'; }
    // The type travels beside the text, whereas SelectionLinks hands over its links whatever
    // SelType says.
    void SelectionText(std::function<void(const QString&, const QString&)> Done) override { Done(SelType, SelText); }
    void SelectionHTML(std::function<void(const QString&)> Done) override { Done(SelText); }
    void SelectionLinks(std::function<void(const QStringList&)> Done) override { Done(Links); }
    bool ImportLinks(QStringList& URLs) override
    {
        URLs = Links;
        return true;
    }
    void NewBrowser(const QString& U) override { Log += "new " + U + ';'; }
    void OpenURLs(const QStringList& URLs) override { Log += "open " + URLs.join(',') + ';'; }
    QString DataPath() override { return Folder; }
    // Logs the bare name, as the folder is a temporary one with a different path on each run.
    void OpenFile(const QString& FileName) override { Log += "file " + QFileInfo(FileName).fileName() + ';'; }
    void OpenExternal(const QString& U) override { Log += "external " + U + ';'; }
    void TellNotSaved(const QString& Text) override { Log += "not saved: " + Text + ';'; }
    bool PageHighlighted() override { return Highlighted; }
    void RemoveHighlight() override
    {
        // The flag changes along with the log, so the next press of the command sees the state the
        // last one left.
        Highlighted = false;
        Log += "unmark;";
    }
    void HighlightWords(const QString& Words) override
    {
        Highlighted = true;
        Log += "mark " + Words + ';';
    }

    bool HasPage = true;
    QString Title = "T";
    QString URL = "http://h/";
    QString Clipboard;
    QString Folder;
    QString Search;
    QString SelType = "Range";
    QString SelText;
    QStringList Links;
    bool Highlighted = false;
    QString Log;
};

}  // namespace

// Highlight marks the search words, a second press removes them; an empty box marks nothing.
TEST(LinkTextCommandsTest, HighlightToggles)
{
    TFakeLinkText F;
    TLinkTextCommands C(F);
    // With an empty box the page must not count as highlighted either; otherwise the next press
    // would log "unmark" instead of "mark".
    C.actionBrowserPageHighlightExecute();
    EXPECT_TRUE(F.Log.isEmpty());
    F.Search = "a b";
    C.actionBrowserPageHighlightExecute();
    C.actionBrowserPageHighlightExecute();
    EXPECT_EQ(F.Log, QStringLiteral("mark a b;unmark;"));
}

// The other commands hand the page on; without a page, or without a range selection, nothing.
TEST(LinkTextCommandsTest, HandingThePageOn)
{
    TFakeLinkText F;
    TLinkTextCommands C(F);
    C.TranslationBase = "http://t";
    C.WebArchiveBase = "http://a";
    F.Links = QStringList{"http://l1/", "http://l2/"};
    C.actionBrowserCopyLinkSelectionExecute();
    EXPECT_EQ(F.Clipboard, QStringLiteral("http://l1/\r\nhttp://l2/\r\n"));
    // The links are still there and just the type changes, so an empty clipboard shows that the
    // type was asked. The clipboard is cleared first because it holds the earlier copy.
    F.SelType = "Caret";
    F.Clipboard.clear();
    C.actionBrowserCopyLinkSelectionExecute();
    EXPECT_TRUE(F.Clipboard.isEmpty());

    // SelType is still "Caret" here and the search runs all the same: it goes by the text. The
    // trimmed words also land in the search box.
    F.SelText = "  selected words ";
    C.actionBrowserSearchSelectionExecute();
    EXPECT_EQ(F.Search, QStringLiteral("selected words"));
    C.actionBrowserAddBookmarkExecute();
    C.actionBrowserSearchWebArchiveExecute();
    C.actionBrowserImportLinkExecute();
    C.actionBrowserOpenExternalExecute();
    EXPECT_EQ(F.Log, QStringLiteral("search selected words;bookmark T http://h/;new http://a/web/*/http://h/;"
                                    "open http://l1/,http://l2/;external http://h/;"));

    F.Log.clear();
    // The title and address keep their values, so a command that overlooks the missing page would
    // show up in the log.
    F.HasPage = false;
    C.actionBrowserAddBookmarkExecute();
    C.actionBrowserTranslationExecute(true);
    C.actionBrowserOpenExternalExecute();
    C.actionBrowserCopyLocationExecute(TCopyKind::Title);
    EXPECT_TRUE(F.Log.isEmpty());
    EXPECT_TRUE(C.actionBrowserCreateInternetShortcutExecute().isEmpty());
}

// The shortcut file holds the address; the selection source file is rewritten each time.
TEST(LinkTextCommandsTest, ShortcutAndSelectionSourceFiles)
{
    QTemporaryDir Dir;
    TFakeLinkText F;
    TLinkTextCommands C(F);
    F.Title = "A/B: C?";
    // There is a page but no folder yet: nothing is written and the empty result says so.
    EXPECT_TRUE(C.actionBrowserCreateInternetShortcutExecute().isEmpty());
    F.Folder = Dir.path();
    const QString Name = C.actionBrowserCreateInternetShortcutExecute();
    EXPECT_EQ(Name, Dir.filePath("A_B_ C_.url"));
    QFile Url(Name);
    ASSERT_TRUE(Url.open(QIODevice::ReadOnly));
    EXPECT_EQ(Url.readAll(), QByteArray("[InternetShortcut]\r\nURL=http://h/\r\n"));

    // The longer text goes first: 21 characters make 44 bytes with the mark, the second text's 8
    // make 18. Writing over the file without cutting it would leave 26 old bytes at its end.
    F.SelText = "<b>long selection</b>";
    C.actionBrowserViewSourceSelectionExecute();
    F.SelText = "<i>x</i>";
    C.actionBrowserViewSourceSelectionExecute();
    QFile Src(Dir.filePath("_SelSrc.txt"));
    ASSERT_TRUE(Src.open(QIODevice::ReadOnly));
    EXPECT_EQ(Src.readAll(), SelectionSourceBytes("<i>x</i>"));
    EXPECT_EQ(F.Log, QStringLiteral("file _SelSrc.txt;file _SelSrc.txt;"));
}

// Onto a full disk neither file is cut: the old selection source stays and is not opened, no
// shortcut appears, and the user is told which file was not saved and why.
TEST(LinkTextCommandsTest, FilesThatTheDiskDoesNotTakeAreToldNotSaved)
{
    TSmallDisk Disk(1024);
    // Where the small disk cannot be mounted the test is skipped with the reason, not failed.
    if (!Disk.Mounted())
        GTEST_SKIP() << Disk.Why().toStdString();
    TFakeLinkText F;
    TLinkTextCommands C(F);
    F.Folder = Disk.Path();
    const QString Source = Disk.Path() + QStringLiteral("_SelSrc.txt");
    // Has to come before Fill(), since the disk takes no more data afterwards.
    ASSERT_TRUE(WriteFileBytes(Source, SelectionSourceBytes("<b>the last selection</b>")));
    ASSERT_TRUE(Disk.Fill());
    F.SelText = "<i>x</i>";
    C.actionBrowserViewSourceSelectionExecute();
    EXPECT_TRUE(C.actionBrowserCreateInternetShortcutExecute().isEmpty());
    // The old bytes survive whole, so a failed save must not have emptied the file first.
    EXPECT_EQ(ReadFileBytes(Source), SelectionSourceBytes("<b>the last selection</b>"));
    // Neither T.url nor a partly written helper file may stay behind.
    EXPECT_EQ(Disk.Names(), QStringList{QStringLiteral("_SelSrc.txt")});
    // ENOSPC is the system's error for a full disk. Taking the text from the same function keeps
    // the test free of the system's wording.
    const QString Why = FileWriteReason(ENOSPC);
    // The reason %2 appears in both messages. As the log is compared whole, a "file" entry for
    // opening the old source would fail here.
    EXPECT_EQ(F.Log, QStringLiteral("not saved: %1 を保存できませんでした: %2;not saved: %3 を保存できませんでした: %2;")
                         .arg(Source, Why, Disk.Path() + QStringLiteral("T.url")));
}

// --- on the real window

namespace {

class LinkTextCommandsWindowTest : public MainWindowFixture {
protected:
    static void Run(TformMain& Main, const char* Name)
    {
        EXPECT_TRUE(Main.CommandHandlers().Run(QString::fromLatin1(Name))) << Name;
    }
};

}  // namespace

// Copy location and title, the .url file of a page, the translation page asked of a local host
// with the exact query, the selection's source file.
TEST_F(LinkTextCommandsWindowTest, CopyShortcutTranslationAndSelectionSource)
{
    // Folder and server are declared before the window, so they are destroyed after it and still
    // exist while it closes.
    TDataFolder D;
    TPageServer S;
    S.Page("/p", "<html><head><title>A/B: C?</title></head><body><p id=p>some <b>bold</b> text</p></body></html>");
    S.Page("/world/english/web/body/", "<html><head><title>Translated</title></head><body></body></html>");
    auto Main = NewWindow();
    TEmbeddedWB* B = Main->Pages().OpenURL(S.URL("/p?x=1&y=2"), nullptr, true);
    ASSERT_TRUE(Loaded(*Main, B, "A/B: C?"));
    ASSERT_TRUE(WaitUntil([&] { return Main->Pages().HasActiveHTMLDocument(); }));

    Run(*Main, "actionBrowserCopyLocation");
    EXPECT_EQ(QGuiApplication::clipboard()->text(), S.URL("/p?x=1&y=2") + "\r\n");
    Run(*Main, "actionBrowserCopyTitleWithLocation");
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "A/B: C?\r\n" + S.URL("/p?x=1&y=2") + "\r\n");
    Run(*Main, "actionBrowserCopyTitle");
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("A/B: C?\r\n"));

    QTemporaryDir Folder;
    // Answers in place of the folder dialog, which would wait for a user.
    CommandDialogs().FolderDialog = [&](TformMain&, const QString& Caption, const QString&) {
        EXPECT_EQ(Caption, QStringLiteral("ショートカットの作成"));
        return Folder.path();
    };
    // The hook refers to the local Folder and must not outlive it. The guard is declared later, so
    // it runs before Folder goes, also when an ASSERT leaves the test early.
    const auto Reset = qScopeGuard([] { CommandDialogs().FolderDialog = nullptr; });
    Run(*Main, "actionBrowserCreateInternetShortcut");
    QFile Url(Folder.filePath("A_B_ C_.url"));
    ASSERT_TRUE(Url.open(QIODevice::ReadOnly));
    EXPECT_EQ(Url.readAll(), "[InternetShortcut]\r\nURL=" + S.URL("/p?x=1&y=2").toUtf8() + "\r\n");

    TLinkTextCommands* C = LinkTextCommandsOf(*Main);
    ASSERT_NE(C, nullptr);
    // Sends the translation request to the local server instead of the real service.
    C->TranslationBase = S.URL("");
    const int Before = Main->Pages().BrowserCount();
    Run(*Main, "actionBrowserTranslationEtoJ");
    ASSERT_EQ(Main->Pages().BrowserCount(), Before + 1);
    // The page address must arrive fully escaped: "/p?x=1&y=2" is sent as "%2Fp%3Fx%3D1%26y%3D2".
    ASSERT_TRUE(WaitUntil([&] { return S.Count("/world/english/web/body/?wb_url=" +
                                               QUrl::toPercentEncoding(S.URL("/p?x=1&y=2")) +
                                               "&wb_lp=ENJA&wb_dis=2&wb_co=excitejapan") == 1; }));

    // The translation opened a further page; the selection command works on the active one, so the
    // first page has to be active again.
    Main->Pages().ActivateBrowserTab(Main->Pages().BrowserTabIndex(B));
    ASSERT_TRUE(WaitUntil([&] { return Main->Pages().ActiveBrowser() == B && Main->Pages().HasActiveHTMLDocument(); }));
    // selectNodeContents takes what is inside the paragraph, not its tag, which is why the source
    // expected below has no <p>.
    Eval(B, "var R = document.createRange(); R.selectNodeContents(document.getElementById('p'));"
            "getSelection().removeAllRanges(); getSelection().addRange(R); 1");
    // The desktop's application for plain text opens the file (not the opener, which judges
    // the HTML inside by its content).
    QTemporaryDir Config;
    const QString Apps = qEnvironmentVariable("XDG_DATA_HOME") + "/applications";
    ASSERT_TRUE(QDir().mkpath(Apps));
    ASSERT_TRUE(WriteFileBytes(Apps + "/wlx-text-viewer.desktop",
                               "[Desktop Entry]\nType=Application\nName=Text\nExec=true %f\nMimeType=text/plain;\n"));
    ASSERT_TRUE(WriteFileBytes(Config.filePath("mimeapps.list"), "[Default Applications]\ntext/plain=wlx-text-viewer.desktop\n"));
    const QByteArray OldConfig = qgetenv("XDG_CONFIG_HOME");
    // The environment belongs to the whole process, so this value must not outlast the test, even
    // when an ASSERT returns early.
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(Config.path()));
    const auto RestoreConfig = qScopeGuard([&] { qputenv("XDG_CONFIG_HOME", OldConfig); });
    std::vector<TLaunchCommand> Opened;
    // Records the command and reports it as started, so no program is run.
    Main->Menus()->SetOnStartProgram([&](const TLaunchCommand& Command) {
        Opened.push_back(Command);
        return true;
    });
    Run(*Main, "actionBrowserViewSourceSelection");
    ASSERT_TRUE(WaitUntil([&] { return !Opened.empty(); }));
    EXPECT_EQ(Opened[0].Program, QStringLiteral("gio"));
    EXPECT_EQ(Opened[0].Arguments, (QStringList{"launch", Apps + "/wlx-text-viewer.desktop", D.Data + "_SelSrc.txt"}));
    QFile Src(D.Data + "_SelSrc.txt");
    ASSERT_TRUE(Src.open(QIODevice::ReadOnly));
    const QByteArray Bytes = Src.readAll();
    EXPECT_TRUE(Bytes.startsWith("\xFF\xFE"));
    EXPECT_EQ(Bytes, SelectionSourceBytes("some <b>bold</b> text"));

    // A page without a title is named by its address (as the engine writes it, without the scheme).
    S.Page("/untitled", "<html><body>no title</body></html>");
    B->NavigateTo(S.URL("/untitled"));
    ASSERT_TRUE(WaitUntil([&] {
        // The request alone is too early a sign: the title still has to change from the earlier
        // page's to the address.
        return S.Count("/untitled") == 1 && !B->page()->isLoading() && B->DocumentTitle().endsWith(QStringLiteral("/untitled"));
    }));
    Run(*Main, "actionBrowserCopyTitle");
    EXPECT_EQ(QGuiApplication::clipboard()->text(), B->DocumentTitle() + "\r\n");
}

// The outside browser gets the address as its one argument, blanks and quotes kept.
TEST_F(LinkTextCommandsWindowTest, OutsideBrowserGetsTheAddressAsOneArgument)
{
    TPageServer S;
    S.Page("/a%20b", "<html><head><title>Blank</title></head><body></body></html>");
    QTemporaryDir Dir;
    const QString Script = Dir.filePath("browser.sh");
    const QString Out = Dir.filePath("args");
    {
        // The block closes the file before the script is used: that flushes it, and Linux refuses
        // to run a file still open for writing.
        QFile F(Script);
        ASSERT_TRUE(F.open(QIODevice::WriteOnly));
        // The script writes the argument count, then one argument per line. It fills a .tmp file
        // and renames it, so once the awaited file exists it is complete.
        F.write(("#!/bin/sh\nprintf '%s\\n' \"$#\" \"$@\" > '" + Out + ".tmp' && mv '" + Out + ".tmp' '" + Out + "'\n").toUtf8());
        F.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    auto Main = NewWindow();
    Main->MainOptions()->Browser->SetString(OptionIndex::Browser::ExternalBrowser, Script);
    const QString Address = S.URL("/a b") + "?q=\"quoted\" 'single'";
    TEmbeddedWB* B = Main->Pages().OpenURL(Address, nullptr, true);
    ASSERT_TRUE(Loaded(*Main, B, "Blank"));
    Run(*Main, "actionBrowserOpenExternal");
    ASSERT_TRUE(WaitUntil([&] { return QFileInfo::exists(Out); }, 20000));
    QFile F(Out);
    ASSERT_TRUE(F.open(QIODevice::ReadOnly));
    const QStringList Lines = QString::fromUtf8(F.readAll()).split('\n', Qt::SkipEmptyParts);
    ASSERT_EQ(Lines.size(), 2);
    EXPECT_EQ(Lines[0], "1");
    // Compared with the address the page reports, as the engine may escape characters of the one
    // typed in.
    EXPECT_EQ(Lines[1], B->LocationURL());
    EXPECT_FALSE(Lines[1].startsWith('-'));
}

// The selected words become the search text and are searched with the current engine, in a
// new page at the engine's address (a local server plays the engine).
TEST_F(LinkTextCommandsWindowTest, SelectionSearchUsesTheCurrentEngine)
{
    TPageServer S;
    S.Page("/sel", "<html><head><title>Sel</title></head><body><p id=p>two words</p></body></html>");
    S.Page("/search", "<html><head><title>Found</title></head><body></body></html>");
    auto Engines = TCustomTree::New<TSearchEngineTree>();
    auto Texts = TCustomTree::New<TSearchTextTree>();
    // The raw pointer stays good after the trees are moved into the window's stores: the move
    // passes on ownership, the tree itself stays where it is.
    Texts->EngineTree = Engines.get();
    // Set before AddChild, because the cast below relies on the new node being a
    // TSearchEngineNode.
    Engines->CurrentClassID = TSearchEngineNode::EngineClassID;
    auto* Engine = static_cast<TSearchEngineNode*>(Engines->TCustomTree::AddChild(nullptr));
    Engine->Title = "Local";
    Engine->First = S.URL("/search?q=");
    Engine->Encode = 2;
    auto Main = NewWindow();
    Main->Stores().ReplaceSearchTrees(std::move(Engines), std::move(Texts));
    // Points into the tree handed over just above, so the engine chosen belongs to the window's
    // own stores.
    Main->MainOptions()->CurrentSearchEngine = Engine;
    TEmbeddedWB* B = Main->Pages().OpenURL(S.URL("/sel"), nullptr, true);
    ASSERT_TRUE(Loaded(*Main, B, "Sel"));
    ASSERT_TRUE(WaitUntil([&] { return Main->Pages().HasActiveHTMLDocument(); }));
    Eval(B, "var R = document.createRange(); R.selectNodeContents(document.getElementById('p'));"
            "getSelection().removeAllRanges(); getSelection().addRange(R); 1");
    Run(*Main, "actionBrowserSearchSelection");
    // The blank between the words is sent as "+", and the search goes out exactly once.
    ASSERT_TRUE(WaitUntil([&] { return S.Count("/search?q=two+words") == 1; }));
    EXPECT_EQ(Main->Pages().BrowserCount(), 2);
}
