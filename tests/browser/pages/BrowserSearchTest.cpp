#include "browser/pages/BrowserSearch.h"

#include "browser/commands/PageSearchCommands.h"
#include "browser/frame/SearchResultView.h"
#include "browser/pages/ProgressDialog.h"
#include "support/MainWindowFixture.h"

#include <QPushButton>
#include <QStackedWidget>

// The words of a search text: blanks split outside quotes, repeats and empty words go.
TEST(BrowserSearchTest, SearchWords)
{
    const struct {
        const char* Text;
        QStringList Words;
    } Cases[] = {
        {"foo bar foo", {"foo", "bar"}},
        {"'Bar' \"two words\"\tx", {"'Bar'", "\"two words\"", "x"}},
        {"\"\" a ''", {"a"}},
        {"", {}},
        {"  ", {}},
    };
    for (const auto& C : Cases)
        EXPECT_EQ(SearchWords(QString::fromUtf8(C.Text)), C.Words) << C.Text;
}

namespace {

class BrowserSearchWindowTest : public MainWindowFixture {
protected:
    void SetUp() override
    {
        Main = NewWindow();
        Main->show();
        Commands = PageSearchCommandsOf(*Main);
        ASSERT_NE(Commands, nullptr);
        Commands->SearchText = [this] { return Words; };
    }
    TEmbeddedWB* Open(const char* Path, const QByteArray& Body, const QString& Title)
    {
        Server.Page(Path, Body);
        TEmbeddedWB* B = Main->Pages().NewBrowser(Server.URL(Path));
        EXPECT_TRUE(B && Loaded(*Main, B, Title));
        // The find commands wait for the document's kind.
        EXPECT_TRUE(WaitUntil([&] { return Main->Pages().HasActiveHTMLDocument(); }));
        return B;
    }
    void Find(const QString& Text, bool Previous = false)
    {
        Words = Text;
        Main->CommandHandlers().Run(Previous ? QStringLiteral("actionBrowserDocFindPrevious")
                                             : QStringLiteral("actionBrowserDocFind"));
    }
    static bool Done(TBrowserSearchTree* T) { return T && WaitUntil([&] { return !T->Searching(); }); }
    static QStringList Captions(const TBrowserSearchTree* T)
    {
        QStringList R;
        for (const auto& C : T->Captions())
            R.append(C->Text + u'=' + QString::number(C->Hits.size()));
        return R;
    }
    static QString Selection(TEmbeddedWB* B) { return Eval(B, QStringLiteral("String(window.getSelection())")).toString(); }

    TPageServer Server;
    std::unique_ptr<TformMain> Main;
    TPageSearchCommands* Commands = nullptr;
    QString Words;
};

}  // namespace

// Every word gets a caption row with its hits; a single-quoted word matches its case only, a
// double-quoted phrase is one word, a repeat is searched once and script text is not read.
// The first hit becomes the page's selection; the same search again steps forward, the find-
// previous command back; after the page navigated, the same words are searched anew.
TEST_F(BrowserSearchWindowTest, WordsHitsAndSteppingThroughThem)
{
    TEmbeddedWB* B = Open("/s", "<title>s</title><p>foo &lt;x&gt; Foo \"q\" it's</p><p>Bar bar BAR</p>"
                                "<p>two words</p><script>var foo = 1;</script>",
                          QStringLiteral("s"));
    Find(QStringLiteral("foo 'Bar' \"two words\" foo \"it's\" <x>"));
    TBrowserSearchTree* Tree = TBrowserSearchTree::Of(B, nullptr, false);
    ASSERT_TRUE(Done(Tree));
    EXPECT_EQ(Captions(Tree), (QStringList{"[ foo ]=2", "[ Bar ]=1", "[ two words ]=1", "[ it's ]=1", "[ <x> ]=1"}));
    EXPECT_EQ(Tree->HitList().size(), 6u);
    EXPECT_TRUE(Tree->HitList()[0]->Text.startsWith(QStringLiteral("foo <x> Foo \"q\" it's")));
    EXPECT_TRUE(Tree->HitList()[0]->Text.endsWith(QStringLiteral("...")));
    // The view shows this tree: a caption row per word with its count.
    TVirtualTreeModel* Model = Main->Frame().SearchResult().View()->Model();
    ASSERT_EQ(Model->rowCount(), 5);
    EXPECT_EQ(Model->index(0, 0).data().toString(), QStringLiteral("[ foo ]") + TSearchResultView::MatchCountText(2));
    EXPECT_EQ(Model->rowCount(Model->index(0, 0)), 2);
    EXPECT_EQ(Tree->CurrentHit(), Tree->HitList()[0]);
    EXPECT_TRUE(WaitUntil([&] { return Selection(B) == QStringLiteral("foo"); }));

    Find(QStringLiteral("foo 'Bar' \"two words\" foo \"it's\" <x>"));
    EXPECT_EQ(Tree->CurrentHit(), Tree->HitList()[1]);
    EXPECT_TRUE(WaitUntil([&] { return Selection(B) == QStringLiteral("Foo"); }));
    Find(QStringLiteral("foo 'Bar' \"two words\" foo \"it's\" <x>"), true);
    EXPECT_EQ(Tree->CurrentHit(), Tree->HitList()[0]);
    // The last hit wraps to the first.
    for (int I = 0; I < 5; ++I)
        Find(QStringLiteral("foo 'Bar' \"two words\" foo \"it's\" <x>"));
    EXPECT_EQ(Tree->CurrentHit(), Tree->HitList()[5]);
    Find(QStringLiteral("foo 'Bar' \"two words\" foo \"it's\" <x>"));
    EXPECT_EQ(Tree->CurrentHit(), Tree->HitList()[0]);

    Server.Page("/t", "<title>t</title><p>foo foo foo</p>");
    Main->Pages().NavigateBrowser(B, Server.URL("/t"));
    ASSERT_TRUE(Loaded(*Main, B, QStringLiteral("t")));
    ASSERT_TRUE(WaitUntil([&] { return Main->Pages().HasActiveHTMLDocument(); }));
    Find(QStringLiteral("foo"));
    ASSERT_TRUE(Done(Tree));
    EXPECT_EQ(Captions(Tree), QStringList{"[ foo ]=3"});
}

// The progress window shows while the words are searched; stopped during the first word, every
// later word lists only its first hit.
TEST_F(BrowserSearchWindowTest, AbortLeavesLaterWordsOneHit)
{
    TEmbeddedWB* B = Open("/a", "<title>a</title><p>x x x y y y z z z</p>", QStringLiteral("a"));
    Find(QStringLiteral("x y z"));
    TBrowserSearchTree* Tree = TBrowserSearchTree::Of(B, nullptr, false);
    ASSERT_TRUE(Tree && Tree->Searching());
    TformProgressDialog* Progress = Tree->Progress();
    ASSERT_NE(Progress, nullptr);
    EXPECT_EQ(Progress->windowTitle(), QStringLiteral("検索中..."));
    EXPECT_TRUE(Progress->isVisible());
    Progress->btnAbort->click();
    ASSERT_TRUE(Done(Tree));
    EXPECT_EQ(Captions(Tree), (QStringList{"[ x ]=3", "[ y ]=1", "[ z ]=1"}));
    EXPECT_EQ(Tree->Progress(), nullptr);
}

// Over twenty tabs each page keeps its own results, and the view follows the shown tab.
TEST_F(BrowserSearchWindowTest, TwentyTabsKeepTheirOwnResults)
{
    std::vector<TEmbeddedWB*> Pages;
    for (int I = 0; I < 20; ++I) {
        const QByteArray Path = "/p" + QByteArray::number(I);
        QByteArray Body = "<title>p" + QByteArray::number(I) + "</title><p>";
        for (int J = 0; J <= I; ++J)
            Body += "hit ";
        Pages.push_back(Open(Path.constData(), Body + "</p>", QStringLiteral("p%1").arg(I)));
        Main->Pages().TabStrip()->SetActiveIndex(Main->Pages().BrowserTabIndex(Pages.back()));
        ASSERT_TRUE(WaitUntil([&] { return Main->Pages().ActiveBrowser() == Pages.back() && Main->Pages().HasActiveHTMLDocument(); }));
        Find(QStringLiteral("hit"));
        ASSERT_TRUE(Done(TBrowserSearchTree::Of(Pages.back(), nullptr, false)));
        EXPECT_EQ(Captions(TBrowserSearchTree::Of(Pages.back(), nullptr, false)),
                  QStringList{QStringLiteral("[ hit ]=%1").arg(I + 1)});
    }
    TVirtualTreeModel* Model = Main->Frame().SearchResult().View()->Model();
    Main->Pages().TabStrip()->SetActiveIndex(Main->Pages().BrowserTabIndex(Pages[6]));
    ASSERT_TRUE(WaitUntil([&] { return Main->Pages().ActiveBrowser() == Pages[6]; }));
    ASSERT_EQ(Model->rowCount(), 1);
    EXPECT_EQ(Model->rowCount(Model->index(0, 0)), 7);
}
