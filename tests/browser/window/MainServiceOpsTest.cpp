// The window's small service operations: the caption, the link list of a selection, the two
// confirmations, the page of a tab, page serial numbers, the automatic
// refresh and the highlight colours.
#include "browser/window/MainServiceOps.h"

#include "bookmarks/SearchEngines.h"
#include "bookmarks/SearchTexts.h"
#include "browser/pages/BrowserStates.h"
#include "controls/MsgDlg.h"
#include "settings/OptionIndexes.h"
#include "settings/WendlarixOptions.h"
#include "support/MainWindowFixture.h"

#include <QMenu>
#include <QTest>

TEST(MainServiceOps, MainCaptionTable)
{
    struct TCase {
        const char* Proxy;
        bool ShowProxy;
        bool HTML;
        const char* Title;
        const char* Caption;
    };
    const TCase Cases[] = {
        {"", false, false, "", "Wendlarix"},
        {"", true, false, "A", "Wendlarix"},
        {"Office", true, true, "A", "Wendlarix <Office> - [A]"},
        {"Office", false, true, "A", "Wendlarix - [A]"},
        {"Office", true, false, "A", "Wendlarix <Office>"},
        {"", true, true, "http://127.0.0.1/x", "Wendlarix - [http://127.0.0.1/x]"},
        {"", false, true, "", "Wendlarix - []"},
    };
    for (const TCase& C : Cases)
        EXPECT_EQ(MainCaption(QStringLiteral("Wendlarix"), QString::fromUtf8(C.Proxy), C.ShowProxy, C.HTML, QString::fromUtf8(C.Title)),
                  QString::fromUtf8(C.Caption))
            << C.Caption;
}

// A selection with a mail link, an image link and two equal links gives one entry; an address
// with user info matches the mail pattern and is left out as well.
TEST(MainServiceOps, CollectLinkSkipsImagesMailAndDuplicates)
{
    struct TCase {
        const char* URL;
        const char* Text;
        bool Added;
    };
    const TCase Cases[] = {
        {"http://127.0.0.1/a", "A", true},
        {"mailto:someone@example.com", "mail", false},
        {"http://127.0.0.1/img", "<IMG>", false},
        {"http://127.0.0.1/a", "A again", false},
        {"http://user@host.example/", "user info", false},
        {"http://127.0.0.1/b", "<img>", true},
        {"http://127.0.0.1/at@", "trailing at", true},
    };
    QStringList Links;
    for (const TCase& C : Cases)
        EXPECT_EQ(CollectLinkInto(Links, QString::fromUtf8(C.URL), QString::fromUtf8(C.Text)), C.Added) << C.URL;
    EXPECT_EQ(Links, (QStringList{"http://127.0.0.1/a", "http://127.0.0.1/b", "http://127.0.0.1/at@"}));
}

namespace {
class MainServiceOpsTest : public MainWindowFixture {};
}  // namespace

TEST_F(MainServiceOpsTest, ConfirmationsAskYesOrNo)
{
    auto Main = NewWindow();
    TMainServiceOps& Ops = TMainServiceOps::Of(*Main);
    EXPECT_EQ(&Ops, &TMainServiceOps::Of(*Main));
    int Answer = mrYes;
    bool Tick = false;
    QStringList Titles, Checks;
    QList<QStringList> Texts;
    Ops.SetExecuteDialog([&](TCheckMessageDialog& D) {
        Titles << D.Title();
        Checks << D.CheckCaption();
        Texts << D.Text();
        EXPECT_EQ(D.Buttons(), MsgDlgButton(mbYes) | MsgDlgButton(mbNo));
        EXPECT_FALSE(D.Checked());
        D.SetChecked(Tick);
        return Answer;
    });
    EXPECT_TRUE(Ops.Confirm(QStringLiteral("削除しますか？")));
    Answer = mrNo;
    EXPECT_FALSE(Ops.Confirm(QStringLiteral("二行\n目")));
    bool AskAgain = false;
    Answer = mrYes;
    EXPECT_TRUE(Ops.ConfirmWithCheck(QStringLiteral("閉じますか？"), AskAgain));
    EXPECT_TRUE(AskAgain);
    Tick = true;
    Answer = mrNo;
    EXPECT_FALSE(Ops.ConfirmWithCheck(QStringLiteral("閉じますか？"), AskAgain));
    EXPECT_FALSE(AskAgain);
    EXPECT_EQ(Titles, (QStringList{"確認", "確認", "確認", "確認"}));
    EXPECT_EQ(Checks, (QStringList{"", "", "今後このメッセージを表示しない", "今後このメッセージを表示しない"}));
    EXPECT_EQ(Texts[1], (QStringList{"二行", "目"}));
}

// Pages by tab, their serial numbers (from 1, never reused), the caption with a proxy, the
// automatic refresh of the shown page and the highlight colours.
TEST_F(MainServiceOpsTest, PagesCaptionAndRefresh)
{
    TPageServer Server;
    Server.Page("/a", "<html><head><title>A</title></head><body>a</body></html>");
    Server.Page("/b", "<html><head><title>B</title></head><body>b</body></html>");
    auto Main = NewWindow();
    TMainServiceOps& Ops = TMainServiceOps::Of(*Main);
    TEmbeddedWB* A = Main->Pages().OpenURL(Server.URL("/a"), nullptr, true);
    TEmbeddedWB* B = Main->Pages().OpenURL(Server.URL("/b"), nullptr, true);
    ASSERT_TRUE(A && B && Loaded(*Main, A, QStringLiteral("A")) && Loaded(*Main, B, QStringLiteral("B")));
    EXPECT_EQ(Ops.PageOfTab(Main->Pages().BrowserTabIndex(A)), A);
    EXPECT_EQ(Ops.PageOfTab(Main->Pages().BrowserTabIndex(B)), B);
    EXPECT_EQ(Ops.PageOfTab(-1), nullptr);
    EXPECT_EQ(Ops.PageOfTab(2), nullptr);
    EXPECT_EQ(Main->Pages().BrowserStatesOf(A)->ID(), 1);
    EXPECT_EQ(Main->Pages().BrowserStatesOf(B)->ID(), 2);
    Main->Pages().CloseBrowserTab(Main->Pages().BrowserTabIndex(B), true);
    ASSERT_TRUE(WaitUntil([&] { return Main->Pages().BrowserCount() == 1; }));
    TEmbeddedWB* C = Main->Pages().OpenURL(Server.URL("/b"), nullptr, true);
    ASSERT_TRUE(C && Loaded(*Main, C, QStringLiteral("B")));
    EXPECT_EQ(Main->Pages().BrowserStatesOf(C)->ID(), 3);

    Main->Pages().ActivateBrowserTab(Main->Pages().BrowserTabIndex(A));
    TWendlarixOptions* O = Main->MainOptions();
    O->Browser->ProxyList->Current = QStringLiteral("Office");
    O->Browser->SetBoolean(OptionIndex::Browser::DisplayProxyToCaption, true);
    Ops.UpdateCaption();
    EXPECT_EQ(Main->windowTitle(), QStringLiteral("Wendlarix <Office> - [A]"));
    O->Browser->SetBoolean(OptionIndex::Browser::DisplayProxyToCaption, false);
    Ops.UpdateCaption();
    EXPECT_EQ(Main->windowTitle(), QStringLiteral("Wendlarix - [A]"));

    Ops.SetActivePageAutoRefresh(30);
    EXPECT_EQ(Main->Pages().BrowserStatesOf(A)->AutoRefreshInterval, 30);
    EXPECT_EQ(Main->Pages().BrowserStatesOf(C)->AutoRefreshInterval, 0);
    Ops.SetActivePageAutoRefresh(0);
    EXPECT_EQ(Main->Pages().BrowserStatesOf(A)->AutoRefreshInterval, 0);

    EXPECT_EQ(Ops.HighlightColour(1), O->Color->GetColor(1));

    Main->Pages().CloseAllPages();
}

// An engine menu item makes its engine current; an item of another tree's engine does not.
TEST_F(MainServiceOpsTest, SelectEngineItemClickTakesTheItemsEngine)
{
    auto Engines = TCustomTree::New<TSearchEngineTree>();
    auto Texts = TCustomTree::New<TSearchTextTree>();
    Texts->EngineTree = Engines.get();
    auto Add = [](TSearchEngineTree* T, const QString& Title) {
        T->CurrentClassID = TSearchEngineNode::EngineClassID;
        auto* E = static_cast<TSearchEngineNode*>(T->TCustomTree::AddChild(nullptr));
        E->Title = Title;
        return E;
    };
    Add(Engines.get(), QStringLiteral("One"));
    TSearchEngineNode* Two = Add(Engines.get(), QStringLiteral("Two"));
    auto Stranger = TCustomTree::New<TSearchEngineTree>();
    Add(Stranger.get(), QStringLiteral("Stranger"));
    auto Main = NewWindow();
    TSearchEngineTree* Tree = Engines.get();
    Main->Stores().ReplaceSearchTrees(std::move(Engines), std::move(Texts));
    QMenu Menu, Other;
    Tree->AddEngineMenuItems(&Menu, Tree->Root(), nullptr);
    Stranger->AddEngineMenuItems(&Other, Stranger->Root(), nullptr);
    ASSERT_EQ(Menu.actions().size(), 2);
    TMainServiceOps& Ops = TMainServiceOps::Of(*Main);
    Ops.SelectEngineItemClick(Menu.actions().at(1));
    EXPECT_EQ(Main->MainOptions()->CurrentSearchEngine, Two);
    Ops.SelectEngineItemClick(Other.actions().at(0));
    Ops.SelectEngineItemClick(nullptr);
    EXPECT_EQ(Main->MainOptions()->CurrentSearchEngine, Two);
}

// Keys reach the shown page's document: a press and release of End arrive as key events in the
// page and scroll it to its end.
TEST_F(MainServiceOpsTest, SendKeyToPageReachesTheDocument)
{
    TPageServer Server;
    Server.Page("/k", "<html><head><title>k</title><script>"
                      "addEventListener('keydown', function (e) { document.title = 'down:' + e.key; });"
                      "addEventListener('keyup', function (e) { document.title += ' up:' + e.key; });"
                      "</script></head><body><div style='height:5000px'>tall</div></body></html>");
    auto Main = NewWindow();
    Main->resize(800, 600);
    Main->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(Main.get()));
    TEmbeddedWB* Page = Main->Pages().OpenURL(Server.URL("/k"), nullptr, true);
    ASSERT_TRUE(Page && Loaded(*Main, Page, QStringLiteral("k")));
    Main->Pages().ActivateBrowserTab(Main->Pages().BrowserTabIndex(Page));
    ASSERT_TRUE(WaitUntil([&] { return Page->focusProxy() != nullptr; }));
    ASSERT_TRUE(Painted(Page));
    TMainServiceOps::Of(*Main).SendKeyToPage(Qt::Key_End);
    EXPECT_TRUE(WaitUntil([&] { return Page->DocumentTitle() == QStringLiteral("down:End up:End"); }, 20000))
        << Page->DocumentTitle().toStdString();
    EXPECT_TRUE(WaitUntil([&] { return Eval(Page, QStringLiteral("window.scrollY")).toInt() > 0; }, 20000));
    Main->Pages().CloseAllPages();
}

// The options dialog works on a copy: Cancel leaves every live value as it was, OK takes the
// copy's values into the live object (the one the window's parts hold) and applies them with the
// old values beside; without a dialog nothing opens.
TEST_F(MainServiceOpsTest, OptionsDialogOnACopy)
{
    auto Main = NewWindow();
    TMainServiceOps& Ops = TMainServiceOps::Of(*Main);
    TWendlarixOptions* Live = Main->MainOptions();
    int Page = 3;
    // The window gives the service its dialog; without one nothing opens.
    EXPECT_TRUE(Ops.ExecuteOptionsDialog);
    Ops.ExecuteOptionsDialog = nullptr;
    EXPECT_FALSE(Ops.ShowOptionsDialog(Page));

    std::vector<std::pair<bool, bool>> Applied;
    Ops.ApplyOptions = [&](TWendlarixOptions& Old, TWendlarixOptions& New) {
        Applied.emplace_back(Old.Browser->GetBoolean(OptionIndex::Browser::DisplayProxyToCaption),
                             New.Browser->GetBoolean(OptionIndex::Browser::DisplayProxyToCaption));
    };
    for (bool OK : {false, true}) {
        Ops.ExecuteOptionsDialog = [&](TWendlarixOptions& Copy, int& Index) {
            EXPECT_NE(&Copy, Live);
            EXPECT_EQ(Index, 3);
            Index = 5;
            Copy.Browser->SetBoolean(OptionIndex::Browser::DisplayProxyToCaption, true);
            return OK;
        };
        Page = 3;
        EXPECT_EQ(Ops.ShowOptionsDialog(Page), OK);
        EXPECT_EQ(Page, 5);
        EXPECT_EQ(Main->MainOptions(), Live);
        EXPECT_EQ(Live->Browser->GetBoolean(OptionIndex::Browser::DisplayProxyToCaption), OK);
    }
    EXPECT_EQ(Applied, (std::vector<std::pair<bool, bool>>{{false, true}}));
}
