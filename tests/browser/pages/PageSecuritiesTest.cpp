// The security set of a page in its download switches, the links a document names, and find
// and highlight on a real document.
#include "browser/pages/PageSecurities.h"

#include "browser/pages/EmbeddedWB.h"
#include "support/WaitUntil.h"

#include <gtest/gtest.h>

#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineScript>

namespace {

using DL = TDownloadControlOption;

// Turns the asynchronous script call into a plain return value by waiting for the callback. If no
// answer comes within 20 seconds the result is an invalid QVariant, which reads as an empty string
// or as 0.
QVariant Eval(TEmbeddedWB& B, const QString& Script)
{
    QVariant R;
    bool Done = false;
    B.page()->runJavaScript(Script, QWebEngineScript::MainWorld, [&](const QVariant& V) {
        R = V;
        Done = true;
    });
    WaitUntil([&] { return Done; }, 20000);
    return R;
}

// Returns whether a load finished at all. The signal's own success flag is ignored.
bool ShowHtml(TEmbeddedWB& B, const QString& Html)
{
    bool Done = false;
    // Connected before setHtml, so that the signal cannot be missed.
    const auto C = QObject::connect(B.page(), &QWebEnginePage::loadFinished, [&](bool) { Done = true; });
    B.page()->setHtml(Html, QUrl(QStringLiteral("http://127.0.0.1:1/dir/page.html")));
    const bool Ok = WaitUntil([&] { return Done; });
    // The handler writes to Done, a local of this call. Left connected, the next load of the same
    // page would write to a variable that no longer exists.
    QObject::disconnect(C);
    return Ok;
}

// Found starts as false, so a search that gives no answer in time counts as not found.
bool Find(TEmbeddedWB& B, const QString& Text, int Flags = 0)
{
    bool Done = false, Found = false;
    FindInPage(&B, Text, Flags, [&](bool F) {
        Found = F;
        Done = true;
    });
    WaitUntil([&] { return Done; }, 20000);
    return Found;
}

QString Selection(TEmbeddedWB& B)
{
    return Eval(B, QStringLiteral("window.getSelection().toString()")).toString();
}

// The tests share one profile. Each test's TEmbeddedWB is a local of its body and is gone before
// TearDownTestSuite deletes the profile, which has to outlive the pages built on it.
class PageSecuritiesTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { Profile = new QWebEngineProfile; }
    static void TearDownTestSuite() { delete Profile; }
    static inline QWebEngineProfile* Profile = nullptr;
};

}  // namespace

// Every set reads back as written, and the other switches stay as they were.
TEST_F(PageSecuritiesTest, ApplyThenGetIsTheIdentityAndKeepsOtherSwitches)
{
    TEmbeddedWB B(Profile);
    // Two switches that are not part of the security set are turned on first, so that the loop can
    // show that writing a set leaves them alone.
    B.SetDownloadOptions(B.DownloadOptions() | OptionBit(DL::DLCTL_SILENT) | OptionBit(DL::DLCTL_PRAGMA_NO_CACHE));
    // Each number from 0 up to the full mask is written as a set, which takes in the empty set and
    // the full one.
    for (unsigned S = 0; S <= AllBrowserSecurities; ++S) {
        ApplySecuritiesToBrowser(&B, TBrowserSecurities(S));
        ASSERT_EQ(GetBrowserSecurities(&B), S);
        ASSERT_NE(B.DownloadOptions() & OptionBit(DL::DLCTL_SILENT), 0u);
        ASSERT_NE(B.DownloadOptions() & OptionBit(DL::DLCTL_PRAGMA_NO_CACHE), 0u);
    }
    ApplySecuritiesToBrowser(&B, SecurityBit(bsScript) | SecurityBit(bsDownloadImage));
    EXPECT_EQ(BrowserSecuritiesToText(GetBrowserSecurities(&B)), QStringLiteral("S---I--"));
    EXPECT_TRUE(IsBrowserSecurityEnabled(&B, bsScript));
    EXPECT_FALSE(IsBrowserSecurityEnabled(&B, bsVideo));
    // This bit is the reverse of its security: Java is not in the set just applied, so the NO bit
    // has to be on.
    EXPECT_EQ(B.DownloadOptions() & OptionBit(DL::DLCTL_NO_JAVA), OptionBit(DL::DLCTL_NO_JAVA));
    EXPECT_FALSE(IsPrivacyImpacted(&B));
    EXPECT_EQ(GetBrowserSecurities(nullptr), 0);
}

TEST(PageSecuritiesLinksTest, FeedsAndTheLastShortcutIcon)
{
    const QUrl Base(QStringLiteral("http://example.test/a/page.html"));
    // Builds one link entry as the list of type, relation and address, in that order.
    auto L = [](const char* Type, const char* Rel, const char* Href) {
        return QVariant(QVariantList{QString::fromLatin1(Type), QString::fromLatin1(Rel), QString::fromLatin1(Href)});
    };
    const TDocumentLinks R = ChooseDocumentLinks(
        {L("application/rss+xml", "alternate", "/feed1"), L("", "shortcut icon", "one.ico"),
         L("APPLICATION/RSS+XML", "SHORTCUT ICON", "/feed2"),  // a feed, not an icon
         L("application/rss+xml", "", ""),                  // no address: nothing
         L("", "icon", "bare.png"),                           // today's form is an icon link too
         L("", "SHORTCUT ICON", "../two.ico"), QVariant(QStringLiteral("junk")), QVariant(QVariantList{1, 2})},
        Base);
    // Feeds keep document order and their address as written, unlike the icon, which is resolved.
    // The type is compared without regard to case, which lets /feed2 in.
    EXPECT_EQ(R.Feeds, (QStringList{QStringLiteral("/feed1"), QStringLiteral("/feed2")}));
    // Three icon links are usable here: one.ico, bare.png and ../two.ico. The last one wins, and
    // from the folder /a/ it resolves to /two.ico. The entries that are no list of three strings
    // are passed over.
    EXPECT_EQ(R.FavIconURL, QStringLiteral("http://example.test/two.ico"));
    EXPECT_TRUE(ChooseDocumentLinks({}, Base).FavIconURL.isEmpty());
    // The relation is a list of words: "icon" among them makes an icon link, a longer word does not.
    EXPECT_EQ(ChooseDocumentLinks({L("", "shortcut icon", "one.ico"), L("", " Icon ", "/i.png"), L("", "iconic", "/no.png"),
                                   L("", "icon", "")},
                                  Base)
                  .FavIconURL,
              QStringLiteral("http://example.test/i.png"));
}

TEST(PageSecuritiesLinksTest, FindWordsSplitsAndDequotes)
{
    const struct {
        const char* Text;
        QStringList Words;
    } Cases[] = {
        {"foo bar", {"foo", "bar"}},
        {"\"two words\" x", {"two words", "x"}},
        {"  ", {}},
        {"\"\" a", {"a"}},
        {"'x' \"y\"", {"x", "y"}},
    };
    // Quotes of both kinds hold a word together and are dropped from it. Blank text and an empty
    // pair of quotes give no word.
    for (const auto& C : Cases)
        EXPECT_EQ(FindWords(QString::fromUtf8(C.Text)), C.Words) << C.Text;
}

// The topmost hit wins, then the leftmost; a selection makes the search start after it; words
// with markup characters are found as text.
TEST_F(PageSecuritiesTest, FindInPageSelectsTheTopmostThenLeftmostHit)
{
    TEmbeddedWB B(Profile);
    ASSERT_TRUE(ShowHtml(B, QStringLiteral("<html><body><p>zz bar qq foo</p><p>x</p><p>x</p><p>foo again</p>"
                                           "<p>a&lt;b &quot;q&quot; it's</p></body></html>")));
    EXPECT_TRUE(Find(B, QStringLiteral("foo bar")));
    EXPECT_EQ(Selection(B), QStringLiteral("bar"));  // same line: the left one
    EXPECT_TRUE(Find(B, QStringLiteral("foo")));     // after the selection: the foo of line 1
    EXPECT_EQ(Selection(B), QStringLiteral("foo"));
    EXPECT_TRUE(Find(B, QStringLiteral("foo")));
    // Both hits read "foo", so the text of the node around the selection is what tells the lower
    // one from the first.
    EXPECT_EQ(Eval(B, QStringLiteral("window.getSelection().anchorNode.data")).toString(), QStringLiteral("foo again"));
    EXPECT_FALSE(Find(B, QStringLiteral("foo")));  // nothing after: the selection stays
    EXPECT_EQ(Eval(B, QStringLiteral("window.getSelection().anchorNode.data")).toString(), QStringLiteral("foo again"));
    for (const QString& W : {QStringLiteral("a<b"), QStringLiteral("\"q\""), QStringLiteral("it's")}) {
        // With the selection cleared each word is searched from the top, whatever the search
        // before it left selected.
        Eval(B, QStringLiteral("window.getSelection().removeAllRanges()"));
        EXPECT_TRUE(Find(B, W)) << W.toStdString();
    }
    EXPECT_EQ(Selection(B), QStringLiteral("it's"));
    Eval(B, QStringLiteral("window.getSelection().removeAllRanges()"));
    EXPECT_FALSE(Find(B, QStringLiteral("FOO"), FindMatchCase));
    // The document has "fo" just as a part of "foo", so the whole-word search fails and the plain
    // one below succeeds.
    EXPECT_FALSE(Find(B, QStringLiteral("fo"), FindWholeWord));
    EXPECT_TRUE(Find(B, QStringLiteral("fo")));
    EXPECT_FALSE(Find(B, QStringLiteral("\"\"")));  // no word at all
}

// Spans are made as elements whatever the word and style hold; removing unwraps nested spans
// and gives the body its markup back.
TEST_F(PageSecuritiesTest, HighlightThenRemoveRestoresTheDocument)
{
    TEmbeddedWB B(Profile);
    ASSERT_TRUE(ShowHtml(B, QStringLiteral("<html><body><p>one <b>two</b> one&lt;x&gt;</p><p>tone one</p></body></html>")));
    // Taken from the browser and not from the source string, because the browser writes markup in
    // its own form.
    const QString Before = Eval(B, QStringLiteral("document.body.innerHTML")).toString();
    // Count starts at -1, so a result of 0 hits differs from no answer. The quote in the
    // identifier shows that it is not pasted into markup.
    auto Highlight = [&](const QString& Word, int Flags, const QString& Style) {
        int Count = -1;
        HighlightText(&B, Word, Flags, QStringLiteral("hl\"id"), Style, [&](int N) { Count = N; });
        WaitUntil([&] { return Count >= 0; }, 20000);
        return Count;
    };
    // Pasted into markup, this style would close its attribute and open an i element. The count of
    // i elements below shows that it does not.
    EXPECT_EQ(Highlight(QStringLiteral("one<x>"), 0, QStringLiteral("background-color: #ff0\"><i>")), 1);
    // The whole words are the first "one", the one before the x in brackets, which already lies in
    // a span, and the last. "tone" does not count.
    EXPECT_EQ(Highlight(QStringLiteral("one"), FindWholeWord, QStringLiteral("color: red")), 3);
    EXPECT_EQ(Highlight(QStringLiteral("one"), FindWholeWord, QStringLiteral("color: blue")), 3);  // nests
    EXPECT_EQ(Highlight(QString(), 0, QStringLiteral("color: red")), 0);
    EXPECT_EQ(Eval(B, QStringLiteral("document.querySelectorAll('i').length")).toInt(), 0);
    // 1 span for "one<x>", 3 red ones, 3 blue ones inside those and none for the empty word make
    // 7.
    EXPECT_EQ(Eval(B, QStringLiteral("document.querySelectorAll('span').length")).toInt(), 7);
    bool Done = false;
    RemoveHighlight(&B, QStringLiteral("hl\"id"), [&] { Done = true; });
    ASSERT_TRUE(WaitUntil([&] { return Done; }, 20000));
    EXPECT_EQ(Eval(B, QStringLiteral("document.body.innerHTML")).toString(), Before);
}
