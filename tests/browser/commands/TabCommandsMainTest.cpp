// The tab commands on a real window: pages from a loopback server, commands run by name.
#include "browser/commands/TabCommandsMain.h"

#include "bookmarks/HistoryLists.h"
#include "browser/frame/MainFrame.h"
#include "browser/frame/TabStripButtons.h"
#include "browser/pages/BrowserStates.h"
#include "browser/pages/IETravelLog.h"
#include "browser/stores/MainStores.h"
#include "browser/window/MainOptionIndexes.h"
#include "controls/FlatSpdBtns.h"
#include "controls/MsgDlg.h"
#include "support/MainWindowFixture.h"
#include "support/WhenShown.h"

#include <QApplication>
#include <QClipboard>
#include <QMenu>
#include <QTest>
#include <QTimer>
#include <QGuiApplication>
#include <QWebEngineHistory>

namespace {

// Gives each test a page server, a new window and that window's tab commands. Tabs are told apart
// by page title, so the tests compare strings such as "a b c".
class TabCommandsMainTest : public MainWindowFixture {
protected:
    void SetUp() override
    {
        // Each page has its own letter as title and body: /a is titled "a". Loaded, Titles and
        // ActiveTitle all depend on this.
        for (const char* Name : {"a", "b", "c", "d", "e", "p", "q", "s", "x", "y", "z"})
            Server.Page(QByteArray("/") + Name,
                        QByteArray("<html><head><title>") + Name + "</title></head><body>" + Name + "</body></html>");
        Main = NewWindow();
        Commands = TMainTabCommands::Of(*Main);
        // A fatal failure in SetUp keeps the test body from running, so the tests can use Commands
        // without checking it again.
        ASSERT_TRUE(Commands);
        // Answers Yes to each question and keeps its text, several lines joined by a line break.
        // The checks inside hold for every question asked through it: the same title, the same
        // check box caption, and a box that starts unticked. A test can put in its own answer, as
        // TickedQuestionIsNotAskedAgain does.
        Commands->SetExecuteDialog([this](TCheckMessageDialog& Dialog) {
            Asked.append(Dialog.Text().join(u'\n'));
            EXPECT_EQ(Dialog.Title(), QStringLiteral("確認"));
            EXPECT_EQ(Dialog.CheckCaption(), QStringLiteral("今後このメッセージを表示しない"));
            EXPECT_FALSE(Dialog.Checked());
            return int(mrYes);
        });
    }

    // Goes through the window's handlers by name instead of calling Commands, so the link from
    // name to command is tested too. A false result fails the test but does not stop it.
    void Run(const QString& Name) { EXPECT_TRUE(Main->CommandHandlers().Run(TCommandInvocation{nullptr, Name, 0, 0})); }

    // Tabs a to e, loaded, the first one active, the second one navigate-locked.
    void OpenFiveTabs()
    {
        // The table test calls this once per row, so whatever the last row left open has to go
        // first.
        Main->Pages().CloseAllPages();
        QStringList URLs;
        for (const char* Name : {"/a", "/b", "/c", "/d", "/e"})
            URLs.append(Server.URL(Name));
        Main->Pages().OpenURLs(URLs);
        // An ASSERT here returns only from this helper; the test that called it goes on.
        ASSERT_EQ(Main->Pages().TabStrip()->Tabs()->Count(), 5);
        // The index gives the title to wait for: tab 3 waits for u'a' + 3, which is "d". When the
        // loop ends all five titles can be compared.
        for (int I = 0; I < 5; ++I)
            ASSERT_TRUE(Loaded(*Main, Tab(*Main, I), QString(QChar(u'a' + I))));
        // The lock belongs to the tab's own state, so it has to be set again for each new set of
        // tabs. It is why b survives the commands that close several tabs.
        Main->Pages().BrowserStatesOf(Tab(*Main, 1))->NavigateLock = true;
    }

    // Reads the tabs in strip order, so one string shows both which tabs are left and how they are
    // arranged.
    QString Titles()
    {
        QStringList R;
        for (int I = 0; I < Main->Pages().TabStrip()->Tabs()->Count(); ++I)
            R.append(Tab(*Main, I)->DocumentTitle());
        return R.join(u' ');
    }
    // An empty string means that no page is active.
    QString ActiveTitle() { return Main->Pages().ActiveBrowser() ? Main->Pages().ActiveBrowser()->DocumentTitle() : QString(); }

    // Keeps what the page told from now on, for a failure's message.
    void Watch(TEmbeddedWB* B)
    {
        // The page is also the context object of each connection, so the connections end with it.
        // Only signals after this call are kept, which is why the tests call it straight after
        // opening a page.
        QWebEnginePage* P = B->page();
        QObject::connect(P, &QWebEnginePage::loadStarted, P, [this, B] { Seen[B].append(u"started"_qs); });
        QObject::connect(P, &QWebEnginePage::loadFinished, P,
                         [this, B](bool Ok) { Seen[B].append(Ok ? u"finished"_qs : u"failed"_qs); });
        QObject::connect(P, &QWebEnginePage::urlChanged, P,
                         [this, B](const QUrl& U) { Seen[B].append(u"url "_qs + U.toString()); });
        QObject::connect(P, &QWebEnginePage::titleChanged, P,
                         [this, B](const QString& T) { Seen[B].append(u"title "_qs + T); });
        // Lets a failure message tell a renderer that ended from a page that is merely slow.
        QObject::connect(P, &QWebEnginePage::renderProcessTerminated, P,
                         [this, B](QWebEnginePage::RenderProcessTerminationStatus S, int Code) {
                             Seen[B].append(u"renderer ended (%1, %2)"_qs.arg(int(S)).arg(Code));
                         });
    }
    // Puts together the page's present state, the signals Watch kept and every request the server
    // saw, from all pages. It is streamed into ASSERT_TRUE, which evaluates it only on failure.
    // For a page that was not watched the list of signals is simply empty.
    std::string Note(TEmbeddedWB* B)
    {
        QStringList Requests;
        for (const QByteArray& R : Server.Requests.Items())
            Requests.append(QString::fromLatin1(R));
        return QString(u"page: \""_qs + B->DocumentTitle() + u"\" "_qs + B->url().toString() +
                (B->page()->isLoading() ? u" loading"_qs : QString()) +
                u" (renderer pid %1)"_qs.arg(B->page()->renderProcessPid()) + u"; told: "_qs + Seen[B].join(u", "_qs) +
                u"; the server saw: "_qs + Requests.join(u' '))
            .toStdString();
    }

    TPageServer Server;
    // Declared before Main and so destroyed after it: signals that pages send while the window
    // goes down still find a live map. The server outlives the window for the same reason.
    std::map<TEmbeddedWB*, QStringList> Seen;
    std::unique_ptr<TformMain> Main;
    // Belongs to the window and is valid only as long as Main is.
    TMainTabCommands* Commands = nullptr;
    QStringList Asked;
};

}  // namespace

// The close commands on tabs a b* c d e (b locked): which tabs stay, which one is active, and
// the question each asked.
TEST_F(TabCommandsMainTest, CloseCommandsOnFiveTabsWithALockedOne)
{
    struct TCase {
        const char* Command;
        int Active;
        // The tab the command is aimed at, which may differ from the active one; -1 names none.
        int Target;
        // The tabs that have been shown (besides the active one).
        std::vector<int> Read;
        const char* Remaining;
        const char* ActiveAfter;
        // Null means the command must not ask at all.
        const char* Question;
    };
    // Close-others with target d closes a, c and e; b stays because it is locked, and d becomes
    // active. Close-read meets a, b, d and e as read: b is locked and c unread, so "b c" is left.
    // The last three rows tell the single closes apart: actionBrowserTabClose takes target d
    // although a is active, actionBrowserTabClose2 has no target and takes the active c, and
    // actionTabControlClose takes the active d although the target is a.
    const TCase Cases[] = {
        {"actionBrowserTabCloseLeft", 4, 3, {}, "b c d e", "e",
         "対象のウインドウの左にあるウインドウをすべて閉じます。よろしいですか？"},
        {"actionBrowserTabCloseRight", 0, 2, {}, "a b c", "a",
         "対象のウインドウの右にあるウインドウをすべて閉じます。よろしいですか？"},
        {"actionBrowserTabCloseDeactiveAll", 0, 3, {}, "b d", "d", "対象のウインドウ以外をすべて閉じます。よろしいですか？"},
        {"actionBrowserTabCloseRead", 4, -1, {0, 1, 3}, "b c", "c", "既読のウインドウをすべて閉じます。よろしいですか？"},
        {"actionBrowserTabCloseAll", 2, -1, {}, "b", "b", "すべてのウインドウを閉じます。よろしいですか？"},
        {"actionBrowserTabClose", 0, 3, {}, "a b c e", "a", nullptr},
        {"actionBrowserTabClose2", 2, -1, {}, "a b d e", "b", nullptr},
        {"actionTabControlClose", 3, 0, {}, "a b c e", "c", nullptr},
    };
    // All five questions are switched on for every row, so the silence of the three single closes
    // is not due to an option that is off.
    for (int Option : {OptionIndex::Confirm::CloseAll, OptionIndex::Confirm::CloseDeactiveAll, OptionIndex::Confirm::CloseLeftAll,
                       OptionIndex::Confirm::CloseRightAll, OptionIndex::Confirm::CloseRead})
        Main->MainOptions()->Confirm->SetBoolean(Option, true);
    for (const TCase& C : Cases) {
        // Adds the command's name to each failure in this row.
        SCOPED_TRACE(C.Command);
        OpenFiveTabs();
        Main->Pages().ActivateBrowserTab(C.Active);
        // Written after the activation, so the table decides what counts as read, whatever
        // activating a tab did to the flag. The active tab is always marked as read.
        for (int I = 0; I < 5; ++I)
            Main->Pages().BrowserStatesOf(Tab(*Main, I))->Read =
                I == C.Active || std::find(C.Read.begin(), C.Read.end(), I) != C.Read.end();
        Main->Pages().TabStates().TargetIndex = C.Target;
        // Asked collects over the whole test, so it is emptied before each command.
        Asked.clear();
        Run(QString::fromLatin1(C.Command));
        EXPECT_EQ(Titles(), QString::fromLatin1(C.Remaining));
        EXPECT_EQ(ActiveTitle(), QString::fromLatin1(C.ActiveAfter));
        // Compares the whole list, so a second question in the same run fails as well as a missing
        // one.
        EXPECT_EQ(Asked, C.Question ? QStringList{QString::fromUtf8(C.Question)} : QStringList());
        // The pages and the tab strip are counted separately; they must still agree after the
        // closing.
        EXPECT_EQ(Main->Pages().BrowserCount(), Main->Pages().TabStrip()->Tabs()->Count());
    }
    // Close all asked only its own question and gave close-others its question back.
    EXPECT_TRUE(Main->MainOptions()->Confirm->GetBoolean(OptionIndex::Confirm::CloseDeactiveAll));
}

// A ticked box turns its question off at once, also when the answer is No, and No closes
// nothing.
TEST_F(TabCommandsMainTest, TickedQuestionIsNotAskedAgain)
{
    OpenFiveTabs();
    Main->MainOptions()->Confirm->SetBoolean(OptionIndex::Confirm::CloseRightAll, true);
    // Replaces the fixture's answer: tick the box, then say No.
    Commands->SetExecuteDialog([this](TCheckMessageDialog& Dialog) {
        Asked.append(Dialog.Text().join(u'\n'));
        Dialog.SetChecked(true);
        return int(mrNo);
    });
    Run(QStringLiteral("actionBrowserTabCloseRight"));
    EXPECT_EQ(Asked.size(), 1);
    EXPECT_EQ(Titles(), QStringLiteral("a b c d e"));
    EXPECT_FALSE(Main->MainOptions()->Confirm->GetBoolean(OptionIndex::Confirm::CloseRightAll));
    Run(QStringLiteral("actionBrowserTabCloseRight"));
    // Still one question in total: the second run went ahead without asking.
    EXPECT_EQ(Asked.size(), 1);
    // c, d and e are gone; b also lies to the right of a, but it is locked.
    EXPECT_EQ(Titles(), QStringLiteral("a b"));
}

// Next and previous go round at both ends.
TEST_F(TabCommandsMainTest, NextAndPreviousWrap)
{
    OpenFiveTabs();
    // Starts on e, the last of the five. Next wraps to a, previous wraps back to e, and then one
    // plain step each way, to d and back, shows that moves inside the row still work.
    Main->Pages().ActivateBrowserTab(4);
    Run(QStringLiteral("actionBrowserTabNext"));
    EXPECT_EQ(ActiveTitle(), QStringLiteral("a"));
    Run(QStringLiteral("actionBrowserTabPrev"));
    EXPECT_EQ(ActiveTitle(), QStringLiteral("e"));
    Run(QStringLiteral("actionBrowserTabPrev"));
    EXPECT_EQ(ActiveTitle(), QStringLiteral("d"));
    Run(QStringLiteral("actionBrowserTabNext"));
    EXPECT_EQ(ActiveTitle(), QStringLiteral("e"));
}

// The page closed last comes back with its back entries; at the page limit nothing opens and
// the record stays at the head of the list.
TEST_F(TabCommandsMainTest, ReopenTheClosedPageAndThePageLimit)
{
    TBrowserRecentryList* Closed = Main->Stores().RecentryList();
    ASSERT_TRUE(Closed);
    // This page stays open throughout, so one page is already there when the limit is set to 1
    // below.
    TEmbeddedWB* Keep = Main->Pages().OpenURL(Server.URL("/z"), nullptr, true);
    ASSERT_TRUE(Keep);
    Watch(Keep);
    ASSERT_TRUE(Loaded(*Main, Keep, QStringLiteral("z"))) << Note(Keep);
    TEmbeddedWB* B = Main->Pages().OpenURL(Server.URL("/a"), nullptr, true);
    ASSERT_TRUE(B);
    Watch(B);
    ASSERT_TRUE(Loaded(*Main, B, QStringLiteral("a"))) << Note(B) << " (the first tab: " << Note(Keep) << ")";
    Main->Pages().NavigateBrowser(B, Server.URL("/b"));
    ASSERT_TRUE(Loaded(*Main, B, QStringLiteral("b"))) << Note(B);
    // The history must hold /a and /b before the close, since the entry for /a is what the
    // reopened page is checked for.
    ASSERT_EQ(B->history()->count(), 2);
    Main->Pages().CloseBrowserTab(Main->Pages().BrowserTabIndex(B), false);
    ASSERT_EQ(Closed->Count(), 1);
    // The record holds the address the page had when it closed, not the one it was opened with.
    ASSERT_EQ(Closed->GetItem(0)->URL, Server.URL("/b"));

    Main->MainOptions()->Browser->SetBoolean(OptionIndex::BrowserMaxBrowserCountEnabled, true);
    Main->MainOptions()->Browser->SetInteger(OptionIndex::BrowserMaxBrowserCount, 1);
    // Closing a page may have set the flag already. Cleared here, a true value at the end has to
    // come from the reopening.
    Closed->Changed = false;
    Run(QStringLiteral("actionBrowserOpenRecentry"));
    EXPECT_EQ(Main->Pages().BrowserCount(), 1);
    ASSERT_EQ(Closed->Count(), 1);
    EXPECT_EQ(Closed->GetItem(0)->URL, Server.URL("/b"));
    // The refused run must not use up any part of the record, because the next run reopens the
    // page from it.
    EXPECT_TRUE(Closed->GetItem(0)->Data);

    // One page is open, so a limit of 2 leaves room for exactly one more.
    Main->MainOptions()->Browser->SetInteger(OptionIndex::BrowserMaxBrowserCount, 2);
    Run(QStringLiteral("actionBrowserOpenRecentry"));
    EXPECT_EQ(Closed->Count(), 0);
    EXPECT_TRUE(Closed->Changed);
    EXPECT_EQ(Main->Pages().BrowserCount(), 2);
    // The page count is checked at once, but the tab is waited for, as it may appear in the strip
    // later.
    ASSERT_TRUE(WaitUntil([&] { return Main->Pages().TabStrip()->Tabs()->Count() == 2; }));
    TEmbeddedWB* Back = Tab(*Main, 1);
    TIETravelLog Log;
    Log.SetBrowser(Back);
    // Waits for the back entry as well as the end of loading, since the title and the travel log
    // are both read next.
    ASSERT_TRUE(WaitUntil([&] { return Log.HasBack() && !Back->page()->isLoading(); }));
    EXPECT_EQ(Back->DocumentTitle(), QStringLiteral("b"));
    // Entry 0 is the nearest one back. With an empty list value(0) gives a default entry, so the
    // comparison fails instead of crashing.
    EXPECT_EQ(Log.Entries(TIETravelLog::TLEF_RELATIVE_BACK).value(0).Url, Server.URL("/a"));

    // An empty list opens nothing.
    Run(QStringLiteral("actionBrowserOpenRecentry"));
    EXPECT_EQ(Main->Pages().BrowserCount(), 2);
}

// The clipboard's addresses open once each: the same address on two lines is one request, a
// misspelt scheme is read as http.
TEST_F(TabCommandsMainTest, PagesFromTheClipboard)
{
    const QString P = Server.URL("/p");
    // mid(1) cuts the first letter, which turns "http" into "ttp" on the third line. Three lines
    // thus make two pages, p and q.
    QGuiApplication::clipboard()->setText(P + u'\n' + P + u'\n' + Server.URL("/q").mid(1));
    Run(QStringLiteral("actionBrowserCreateNewFromClipBoard"));
    ASSERT_EQ(Main->Pages().TabStrip()->Tabs()->Count(), 2);
    ASSERT_TRUE(Loaded(*Main, Tab(*Main, 0), QStringLiteral("p")));
    ASSERT_TRUE(Loaded(*Main, Tab(*Main, 1), QStringLiteral("q")));
    // Counted at the server, so a second request for /p would be noticed even if it made no tab.
    EXPECT_EQ(Server.Count("/p"), 1);
    EXPECT_EQ(Server.Count("/q"), 1);

    QGuiApplication::clipboard()->setText(QStringLiteral("no address here"));
    Run(QStringLiteral("actionBrowserCreateNewFromClipBoard"));
    // Text without an address must open nothing, not even a blank page; the two tabs from before
    // are still the only ones.
    EXPECT_EQ(Main->Pages().BrowserCount(), 2);
}

// A new blank page, and a copy of the active page with its back entries.
TEST_F(TabCommandsMainTest, NewPageAndCopyOfTheActivePage)
{
    // No page is open yet, so there is nothing to copy and no page may appear.
    Run(QStringLiteral("actionBrowserCreateNewCopy"));
    EXPECT_EQ(Main->Pages().BrowserCount(), 0);
    Run(QStringLiteral("actionBrowserCreateNew"));
    EXPECT_EQ(Main->Pages().BrowserCount(), 1);
    ASSERT_TRUE(WaitUntil([&] { return Main->Pages().TabStrip()->Tabs()->Count() == 1; }));
    TEmbeddedWB* B = Tab(*Main, 0);
    // The blank page has to finish loading before the next navigation, because it is counted as a
    // back entry further down.
    ASSERT_TRUE(WaitUntil([&] { return B->url() == QUrl(QStringLiteral("about:blank")) && !B->page()->isLoading(); }));

    Main->Pages().NavigateBrowser(B, Server.URL("/a"));
    ASSERT_TRUE(Loaded(*Main, B, QStringLiteral("a")));
    Main->Pages().NavigateBrowser(B, Server.URL("/c"));
    ASSERT_TRUE(Loaded(*Main, B, QStringLiteral("c")));
    Run(QStringLiteral("actionBrowserCreateNewCopy"));
    ASSERT_TRUE(WaitUntil([&] { return Main->Pages().TabStrip()->Tabs()->Count() == 2; }));
    TEmbeddedWB* Copy = Tab(*Main, 1);
    TIETravelLog Log;
    Log.SetBrowser(Copy);
    // The original went from about:blank to /a to /c, so its copy has two entries behind it: /a as
    // the nearest, then about:blank.
    ASSERT_TRUE(WaitUntil([&] {
        return Log.Entries(TIETravelLog::TLEF_RELATIVE_BACK).size() == 2 && !Copy->page()->isLoading();
    }));
    EXPECT_EQ(Copy->DocumentTitle(), QStringLiteral("c"));
    EXPECT_EQ(Log.Entries(TIETravelLog::TLEF_RELATIVE_BACK).value(0).Url, Server.URL("/a"));

    // At the page limit no copy is made.
    Main->MainOptions()->Browser->SetBoolean(OptionIndex::BrowserMaxBrowserCountEnabled, true);
    // The original and its copy are open, so a limit of 2 is already reached.
    Main->MainOptions()->Browser->SetInteger(OptionIndex::BrowserMaxBrowserCount, 2);
    Run(QStringLiteral("actionBrowserCreateNewCopy"));
    EXPECT_EQ(Main->Pages().BrowserCount(), 2);
}

// The selected text's addresses, and the links inside the selection (no image, no mail
// address, each once, relative ones against the page's address; a link outside stays).
TEST_F(TabCommandsMainTest, SelectedTextAndTheLinksOfTheSelection)
{
    // Paragraph t holds an address as plain text. Paragraph l holds four links and an image, of
    // which two addresses should remain: /x, listed twice, and the relative y, which against /sel
    // becomes /y. The mail link and the image drop out, and /z lies outside the paragraph.
    Server.Page("/sel", "<html><head><title>sel</title></head><body>"
                        "<p id=t>go to " + Server.URL("/s").toLatin1() + " now</p>"
                        "<p id=l><a href='/x'>X</a> <a href='mailto:me@mail.example'>m</a> <img src='/i.png'>"
                        " <a href='y'>Y</a> <a href='/x'>X again</a></p><a href='/z'>outside</a></body></html>");
    TEmbeddedWB* B = Main->Pages().OpenURL(Server.URL("/sel"), nullptr, true);
    ASSERT_TRUE(Loaded(*Main, B, QStringLiteral("sel")));
    // Selects the contents of one element by script, then waits until the page object reports
    // selected text, because that news arrives after the script has run.
    const auto Select = [&](const char* Id) {
        Eval(B, QStringLiteral("(function(){var r=document.createRange();r.selectNodeContents(document.getElementById('%1'));"
                               "var s=window.getSelection();s.removeAllRanges();s.addRange(r);return s.toString();})()")
                    .arg(QLatin1String(Id)));
        ASSERT_TRUE(WaitUntil([&] { return !B->page()->selectedText().isEmpty(); }));
    };
    Select("t");
    Run(QStringLiteral("actionBrowserCreateNewFromSelText"));
    ASSERT_EQ(Main->Pages().TabStrip()->Tabs()->Count(), 2);
    ASSERT_TRUE(Loaded(*Main, Tab(*Main, 1), QStringLiteral("s")));

    // The links are to be taken from the active page, so the tab with the selection is made active
    // before the command runs.
    Main->Pages().ActivateBrowserTab(0);
    Select("l");
    Run(QStringLiteral("actionBrowserCreateNewSelection"));
    // Two tabs were open, sel and s; the two links bring them to four.
    ASSERT_TRUE(WaitUntil([&] { return Main->Pages().TabStrip()->Tabs()->Count() == 4; }));
    EXPECT_EQ(Commands->SelectionURLs(), (QStringList{Server.URL("/x"), Server.URL("/y")}));
    // The new tabs stand beside the active one, in the list's order.
    EXPECT_EQ(TabURLs(*Main), (QStringList{Server.URL("/sel"), Server.URL("/x"), Server.URL("/y"), Server.URL("/s")}));
    ASSERT_TRUE(Loaded(*Main, Tab(*Main, 1), QStringLiteral("x")));
    ASSERT_TRUE(Loaded(*Main, Tab(*Main, 2), QStringLiteral("y")));
    // The link outside the selection must not even have been requested.
    EXPECT_EQ(Server.Count("/z"), 0);
}

// The tab-list menu's entries name their pages: a tab that closes while the menu is open leaves
// its entry activating nothing, and the entries after it still activate their own tabs.
TEST_F(TabCommandsMainTest, TabListEntriesNameTheirPages)
{
    // The button is clicked with the mouse later on, so the window has to be on screen.
    Main->show();
    Main->Pages().OpenURLs(QStringList{Server.URL("/a"), Server.URL("/b"), Server.URL("/c")});
    for (int I = 0; I < 3; ++I)
        ASSERT_TRUE(Loaded(*Main, Tab(*Main, I), QString(QChar(u'a' + I))));
    Main->Pages().ActivateBrowserTab(0);
    // The button that opens the tab list is picked by its position among the strip's buttons; a
    // change in their order has to be followed here.
    TFlatSpeedButton* List = Main->Frame().TabButtons().Buttons()[3];
    ASSERT_TRUE(WaitUntil([&] { return List->isVisible(); }));
    // Filled in while the menu is open and compared only after the click has returned.
    QString AfterClosedEntry, AfterLastEntry;
    // Set up before the click, since the menu opens from within it.
    WhenMenuShown([&](QMenu& Menu) {
        // What a script's window.close does by the next tick of the window's timer.
        Main->Pages().CloseBrowserTab(1, false);
        // Entry 1 stands for b, which has just closed, so a stays active.
        Menu.actions().value(1)->trigger();
        AfterClosedEntry = ActiveTitle();
        // Entry 2 stands for c, which has moved from index 2 to index 1. An entry that kept its
        // old index would miss it.
        Menu.actions().value(2)->trigger();
        AfterLastEntry = ActiveTitle();
        // trigger() runs an entry without closing the menu, so it is closed by hand to end the
        // menu's run.
        Menu.close();
    });
    QTest::mouseClick(List, Qt::LeftButton, Qt::NoModifier, List->rect().center());
    EXPECT_EQ(AfterClosedEntry, u"a"_qs);
    EXPECT_EQ(AfterLastEntry, u"c"_qs);
    EXPECT_EQ(Titles(), u"a c"_qs);
}
