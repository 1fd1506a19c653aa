#include "bookmarks/BookmarkTrees.h"
#include "browser/pages/BrowserStates.h"
#include "browser/pages/PageBoxes.h"
#include "settings/OptionIndexes.h"
#include "settings/WendlarixOptions.h"
#include "support/MainWindowFixture.h"
#include "support/WhenShown.h"
#include "support/WindowKeys.h"

#include <QDialog>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QScopeGuard>
#include <QTimer>
#include <QWebEngineSettings>
#include <atomic>
#include <mutex>
#include <condition_variable>

namespace {

class MainPageEventsTest : public MainWindowFixture {};

constexpr int KillPopupIndex = 6;

}  // namespace

// A page opened with a bookmark's lock loads itself and its frame in place; a link clicked in it
// opens a new tab and the locked page stays where it is; a frame it sends elsewhere loads in
// place, a link with a page-chosen script suffix runs nothing.
TEST_F(MainPageEventsTest, LockedPageOpensLinksInNewTabsWhileFramesLoadInPlace)
{
    TPageServer Server;
    Server.Page("/locked", "<html><head><title>Locked</title></head><body>"
                           "<a id=l href='/target'>go</a><a id=s href='/target2<script=x.js>'>s</a>"
                           "<iframe id=f src='/frame'></iframe></body></html>");
    Server.Page("/frame", "<html><body>frame</body></html>");
    Server.Page("/frame2", "<html><body>frame two</body></html>");
    Server.Page("/target", "<html><head><title>Target</title></head><body></body></html>");
    auto Main = NewWindow();
    TBookmarkItemData Data;
    Data.UseOptions = true;
    Data.NavigateLock = true;
    Data.Securities = AllBrowserSecurities;
    TEmbeddedWB* Locked = Main->Pages().OpenURL(Server.URL("/locked"), &Data, true);
    ASSERT_TRUE(Locked);
    ASSERT_TRUE(Loaded(*Main, Locked, "Locked"));
    ASSERT_TRUE(WaitUntil([&] { return Server.Count("/frame") == 1; }));
    EXPECT_TRUE(Main->Pages().BrowserStatesOf(Locked)->NavigateLock);
    EXPECT_EQ(Main->Pages().TabStrip()->Tabs()->Count(), 1);
    EXPECT_EQ(Main->Pages().TabImageIndex(0), 3);  // locked and read

    Eval(Locked, "document.getElementById('f').contentWindow.location = '/frame2'; 1");
    ASSERT_TRUE(WaitUntil([&] { return Server.Count("/frame2") == 1; }));
    Eval(Locked, "document.getElementById('l').click(); 1");
    ASSERT_TRUE(WaitUntil([&] { return Main->Pages().TabStrip()->Tabs()->Count() == 2; }));
    TEmbeddedWB* Opened = Tab(*Main, 1) == Locked ? Tab(*Main, 0) : Tab(*Main, 1);
    ASSERT_TRUE(Loaded(*Main, Opened, "Target"));
    EXPECT_EQ(Locked->LocationURL(), Server.URL("/locked"));
    EXPECT_EQ(Main->Pages().TabStrip()->Tabs()->Count(), 2);

    // The suffix a page chose is no script of the user's: the address before it loads, nothing
    // is kept to run.
    Eval(Locked, "document.getElementById('s').click(); 1");
    ASSERT_TRUE(WaitUntil([&] { return Main->Pages().TabStrip()->Tabs()->Count() == 3; }));
    ASSERT_TRUE(WaitUntil([&] {
        const auto R = Server.Requests.Items();
        return std::any_of(R.begin(), R.end(), [](const QByteArray& T) { return T.startsWith("/target2"); });
    }));
    for (int I = 0; I < 3; ++I)
        EXPECT_TRUE(Main->Pages().BrowserStatesOf(Tab(*Main, I))->ScriptAfterLoad.isEmpty());
}

// With KillPopup on, a window a script opens with toolbar=no is refused before it asks for its
// address and counted; no page stays for it. An opener on the exception list may open it.
TEST_F(MainPageEventsTest, PopupsAreBlockedAndCountedUnlessTheOpenerIsExcepted)
{
    TPageServer Server;
    Server.Page("/opener", "<html><head><title>Opener</title></head><body></body></html>");
    Server.Page("/pop", "<html><head><title>Pop</title></head><body></body></html>");
    auto Main = NewWindow();
    ASSERT_TRUE(Main->MainOptions()->Browser->Security->GetBoolean(KillPopupIndex));
    TEmbeddedWB* Opener = Main->Pages().OpenURL(Server.URL("/opener"), nullptr, true);
    ASSERT_TRUE(Loaded(*Main, Opener, "Opener"));

    Eval(Opener, "window.open('/pop', 'x', 'toolbar=no'); 1");
    ASSERT_TRUE(WaitUntil([&] { return Main->Pages().BlockedPopupCount() == 1; }));
    ASSERT_TRUE(WaitUntil([&] {
        Main->HousekeepingTimer();
        return Main->Pages().BrowserCount() == 1;
    }));
    EXPECT_EQ(Main->Pages().TabStrip()->Tabs()->Count(), 1);

    Main->MainOptions()->Browser->Security->ExceptKillPopup.Add(Server.URL("/opener"));
    Eval(Opener, "window.open('/pop', 'y', 'toolbar=no'); 1");
    ASSERT_TRUE(WaitUntil([&] { return Main->Pages().TabStrip()->Tabs()->Count() == 2; }));
    ASSERT_TRUE(WaitUntil([&] { return Server.Count("/pop") == 1; }));
    EXPECT_EQ(Main->Pages().BlockedPopupCount(), 1);
}

// A pop-up the page opens on load is refused inside window.open: the page gets null, the
// window counts it and no page is made for it, also when the same page loads again and when
// the frame of a page asks. With suppression off the page gets its window and the pop-up loads.
TEST_F(MainPageEventsTest, PopupOnLoadAnswersNullAndIsCounted)
{
    TPageServer Server;
    const char* const Opens = "<script>var w = window.open('/pop', 'p', 'width=300,height=200');"
                              "top.document.title = (w === null ? 'null' : 'window') + ' ' + %1;</script>";
    Server.Page("/onload", "<html><head><title>-</title>" + QByteArray(Opens).replace("%1", "'top'") +
                               "</head><body></body></html>");
    Server.Page("/framed", "<html><head><title>-</title></head><body><iframe src='/inner'></iframe></body></html>");
    Server.Page("/inner", "<html><head>" + QByteArray(Opens).replace("%1", "'frame'") + "</head><body></body></html>");
    Server.Page("/pop", "<html><head><title>Pop</title></head><body></body></html>");
    auto Main = NewWindow();
    ASSERT_TRUE(Main->MainOptions()->Browser->Security->GetBoolean(KillPopupIndex));
    TEmbeddedWB* B = Main->Pages().OpenURL(Server.URL("/onload"), nullptr, true);
    ASSERT_TRUE(Loaded(*Main, B, "null top"));
    EXPECT_EQ(Main->Pages().BlockedPopupCount(), 1);

    B->reload();
    ASSERT_TRUE(WaitUntil([&] { return Main->Pages().BlockedPopupCount() == 2; }));
    ASSERT_TRUE(Loaded(*Main, B, "null top"));
    Main->Pages().NavigateBrowser(B, Server.URL("/framed"));
    ASSERT_TRUE(Loaded(*Main, B, "null frame"));
    EXPECT_EQ(Main->Pages().BlockedPopupCount(), 3);
    Main->HousekeepingTimer();
    EXPECT_EQ(Main->Pages().BrowserCount(), 1);
    EXPECT_EQ(Server.Count("/pop"), 0);

    Main->MainOptions()->Browser->Security->SetBoolean(KillPopupIndex, false);
    Main->Pages().NavigateBrowser(B, Server.URL("/onload"));
    ASSERT_TRUE(Loaded(*Main, B, "window top"));
    ASSERT_TRUE(WaitUntil([&] { return Server.Count("/pop") == 1; }));
    EXPECT_EQ(Main->Pages().BrowserCount(), 2);
    EXPECT_EQ(Main->Pages().BlockedPopupCount(), 3);
}

// The page learns at once what the window decides later: a features text that makes a pop-up
// answers null and is counted, one that makes a tab gets its window and is not counted.
TEST_F(MainPageEventsTest, PopupFeaturesDecideNullOrWindow)
{
    TPageServer Server;
    Server.Page("/opener", "<html><head><title>Opener</title></head><body></body></html>");
    Server.Page("/pop", "<html><head><title>Pop</title></head><body></body></html>");
    auto Main = NewWindow();
    TEmbeddedWB* Opener = Main->Pages().OpenURL(Server.URL("/opener"), nullptr, true);
    ASSERT_TRUE(Loaded(*Main, Opener, "Opener"));
    const struct {
        const char* Features;
        bool Popup;
    } Cases[] = {
        {"", false},
        {"width=300,height=200", true},
        {"toolbar=no", true},
        {"popup", true},
        {"location=yes,toolbar=yes,menubar=yes,resizable=yes,scrollbars=yes,status=yes", false},
        {"location=1,menubar=1,scrollbars=1,status=1", false},
        {"location=1,menubar=1,scrollbars=1", true},
    };
    int Blocked = 0, Pages = 1, Name = 0;
    for (const auto& C : Cases) {
        const QString Script = QStringLiteral("String(window.open('/pop', 'w%1', '%2') === null)")
                                   .arg(++Name)
                                   .arg(QLatin1String(C.Features));
        EXPECT_EQ(Eval(Opener, Script).toString(), C.Popup ? QStringLiteral("true") : QStringLiteral("false"))
            << C.Features;
        if (C.Popup)
            ++Blocked;
        else
            ++Pages;
        ASSERT_TRUE(WaitUntil([&] {
            Main->HousekeepingTimer();
            return Main->Pages().BrowserCount() == Pages;
        })) << C.Features << " " << Main->Pages().BrowserCount();
        EXPECT_EQ(Main->Pages().BlockedPopupCount(), Blocked) << C.Features;
    }
}

// An ignored address closes its page: a new page never gets a tab and goes at the next tick, an
// active page navigated to one closes at the next tick. A bad pattern of the list is skipped.
TEST_F(MainPageEventsTest, IgnoredAddressesCloseTheirPages)
{
    TPageServer Server;
    Server.Page("/keep", "<html><head><title>Keep</title></head><body><a id=l href='/ads/1'>x</a></body></html>");
    auto Main = NewWindow();
    Main->MainOptions()->Browser->SetBoolean(OptionIndex::Browser::IgnoreURLEnabled, true);
    Main->MainOptions()->Browser->IgnoreURLs.Add(QStringLiteral("(unclosed"));
    Main->MainOptions()->Browser->IgnoreURLs.Add(QStringLiteral("/ads/"));
    TEmbeddedWB* Keep = Main->Pages().OpenURL(Server.URL("/keep"), nullptr, true);
    ASSERT_TRUE(Loaded(*Main, Keep, "Keep"));

    EXPECT_TRUE(Main->Pages().OpenURL(Server.URL("/ads/2"), nullptr, true));
    EXPECT_EQ(Main->Pages().BrowserCount(), 2);
    Main->HousekeepingTimer();
    EXPECT_EQ(Main->Pages().BrowserCount(), 1);

    // A link to an ignored address is refused in place.
    // The page's request sent after the click has arrived: the link has been decided by then.
    Eval(Keep, "document.getElementById('l').click(); 1");
    Eval(Keep, "fetch('/sentinel'); 1");
    ASSERT_TRUE(WaitUntil([&] { return Server.Count("/sentinel") == 1; }));
    EXPECT_EQ(Keep->LocationURL(), Server.URL("/keep"));

    Main->Pages().NavigateBrowser(Keep, Server.URL("/ads/3"));
    EXPECT_EQ(Main->Pages().TabStrip()->Tabs()->Count(), 1);
    Main->HousekeepingTimer();
    EXPECT_EQ(Main->Pages().TabStrip()->Tabs()->Count(), 0);
    EXPECT_EQ(Main->Pages().BrowserCount(), 0);
    EXPECT_EQ(Server.Count("/ads/1") + Server.Count("/ads/2") + Server.Count("/ads/3"), 0);
}

// A mail address goes to the mailer as one argument of its parameters; an address that only
// holds a mail-like text loads as a page.
TEST_F(MainPageEventsTest, MailAddressesGoToTheMailerAndOtherAddressesLoad)
{
    TPageServer Server;
    Server.Page("/", "<html><head><title>Mail</title></head><body><a id=m href='mailto:a@b.cd'>m</a>"
                      "<a id=d href='mailto:--help@b.cd'>d</a></body></html>");
    QTemporaryDir Dir;
    const QString Log = Dir.filePath("log");
    const QString Script = Dir.filePath("mailer.sh");
    {
        QFile F(Script);
        ASSERT_TRUE(F.open(QIODevice::WriteOnly));
        F.write("#!/bin/sh\nfor a in \"$@\"; do echo \"[$a]\"; done >> \"" + Log.toUtf8() + "\"\n");
    }
    QFile::setPermissions(Script, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    auto Main = NewWindow();
    Main->MainOptions()->General->SetBoolean(OptionIndex::General::UseMailer, true);
    Main->MainOptions()->General->SetString(OptionIndex::General::MailerPath, Script);
    Main->MainOptions()->General->SetString(OptionIndex::General::MailerParams, QStringLiteral("--compose \"to=%M\" mailto:%M"));
    TEmbeddedWB* Page = Main->Pages().OpenURL(Server.URL("/?m=x@y.com"), nullptr, true);
    ASSERT_TRUE(Loaded(*Main, Page, "Mail"));
    EXPECT_EQ(Page->LocationURL(), Server.URL("/?m=x@y.com"));

    // The engine hands a page's mail link on only after a user's click; the test stands in
    // for the click by letting every unknown scheme through.
    Page->page()->settings()->setUnknownUrlSchemePolicy(QWebEngineSettings::AllowAllUnknownUrlSchemes);
    Eval(Page, "document.getElementById('m').click(); 1");
    ASSERT_TRUE(WaitUntil([&] { return QFile(Log).size() > 0; }, 20000));
    QFile F(Log);
    ASSERT_TRUE(F.open(QIODevice::ReadOnly));
    EXPECT_EQ(F.readAll(), QByteArray("[--compose]\n[to=a@b.cd]\n[mailto:a@b.cd]\n"));
    EXPECT_EQ(Page->LocationURL(), Server.URL("/?m=x@y.com"));

    // An address that would pass for an option of the mailer is refused (and not loaded): by the
    // time the page's later request has arrived it has been decided, and the mail link clicked
    // after that reaches the mailer while the refused one never does.
    Eval(Page, "document.getElementById('d').click(); 1");
    Eval(Page, "fetch('/sentinel'); 1");
    ASSERT_TRUE(WaitUntil([&] { return Server.Count("/sentinel") == 1; }));
    Eval(Page, "document.getElementById('m').click(); 1");
    ASSERT_TRUE(WaitUntil([&] { return QFile(Log).size() >= 80; }, 20000));
    QFile Again(Log);
    ASSERT_TRUE(Again.open(QIODevice::ReadOnly));
    EXPECT_EQ(Again.readAll(), QByteArray("[--compose]\n[to=a@b.cd]\n[mailto:a@b.cd]\n").repeated(2));
    EXPECT_EQ(Page->LocationURL(), Server.URL("/?m=x@y.com"));
}

namespace {

// A page that asks before it is left (its beforeunload handler), once the user has clicked it:
// the engine asks only pages the user has used.
const QByteArray TrapPage = "<html><head><title>Trap</title><script>"
                            "addEventListener('beforeunload', function (e) { e.preventDefault(); e.returnValue = 'stay'; });"
                            "</script></head><body style='height:2000px'>trap</body></html>";

class PageBoxesTest : public MainWindowFixture {
protected:
    void SetUp() override
    {
        Server.Page("/trap", TrapPage);
        Server.Page("/free", "<html><head><title>Free</title></head><body>free</body></html>");
        Main = NewWindow();
        Main->show();
        Main->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(Main.get()));
    }
    void TearDown() override
    {
        Main->Pages().CloseAllPages();
        Main->Terminate();
    }
    // The trap page, loaded and clicked.
    TEmbeddedWB* OpenTrap()
    {
        TEmbeddedWB* B = Main->Pages().OpenURL(Server.URL("/trap"), nullptr, true);
        EXPECT_TRUE(B && Loaded(*Main, B, "Trap"));
        if (B)
            Use(B);
        return B;
    }
    static void Use(TEmbeddedWB* B)
    {
        EXPECT_TRUE(Painted(B));
        QTest::mouseClick(B->focusProxy(), Qt::LeftButton, Qt::NoModifier, QPoint(50, 50));
        EXPECT_TRUE(WaitUntil([&] { return Eval(B, "navigator.userActivation.hasBeenActive").toBool(); }));
    }
    // The buttons of the box that shows, in order.
    static QStringList Buttons(QDialog& Box)
    {
        QStringList Texts;
        for (QPushButton* B : Box.findChildren<QPushButton*>())
            Texts << B->text();
        return Texts;
    }

    TPageServer Server;
    std::unique_ptr<TformMain> Main;
};

}  // namespace

// Under the default options (dialogs suppressed) the page's question never keeps the user on it:
// F5 reloads it, and an address typed after Alt+D loads.
TEST_F(PageBoxesTest, SuppressedLeaveQuestionLetsTheUserReloadAndLeave)
{
    ASSERT_TRUE(Main->MainOptions()->Browser->Security->GetBoolean(OptionIndex::BrowserSecurity::AntiDialog));
    TEmbeddedWB* B = OpenTrap();
    ASSERT_TRUE(B);
    WindowKey(*Main, Qt::Key_F5);
    ASSERT_TRUE(WaitUntil([&] { return Server.Count("/trap") == 2; }, 15000));
    ASSERT_TRUE(Loaded(*Main, B, "Trap"));
    Use(B);
    WindowKey(*Main, Qt::Key_D, Qt::AltModifier);
    WindowType(*Main, Server.URL("/free"));
    WindowKey(*Main, Qt::Key_Return);
    EXPECT_TRUE(Loaded(*Main, B, "Free"));
    EXPECT_EQ(Main->Pages().BrowserCount(), 1);
}

// With dialogs shown the page's boxes are the program's: Japanese captions naming the page's
// host, the program's buttons, the page's text as plain text; the leave question keeps the page
// on キャンセル and leaves it on OK.
TEST_F(PageBoxesTest, ShownBoxesCarryTheProgramsCaptionsAndButtons)
{
    Main->MainOptions()->Browser->Security->SetBoolean(OptionIndex::BrowserSecurity::AntiDialog, false);
    TEmbeddedWB* B = OpenTrap();
    ASSERT_TRUE(B);
    const QString Host = QStringLiteral("127.0.0.1");
    const struct {
        const char* Script;
        QString Caption;
        QStringList Buttons;
        const char* Answer;  // the button pressed; for the prompt a text is typed first
        QString Result;
    } Cases[] = {
        {"String(alert('<b>a</b>'))", u"情報 - "_qs + Host, {u"OK"_qs}, "OK", u"undefined"_qs},
        {"String(confirm('<b>c</b>'))", u"確認 - "_qs + Host, {u"OK"_qs, u"キャンセル"_qs}, "OK", u"true"_qs},
        {"String(confirm('c'))", u"確認 - "_qs + Host, {u"OK"_qs, u"キャンセル"_qs}, "キャンセル", u"false"_qs},
        {"String(prompt('<b>p</b>', 'd'))", u"入力 - "_qs + Host, {u"OK"_qs, u"キャンセル"_qs}, "OK", u"typed"_qs},
        {"String(prompt('p', 'd'))", u"入力 - "_qs + Host, {u"OK"_qs, u"キャンセル"_qs}, "キャンセル", u"null"_qs},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Script);
        QString Caption, Shown;
        QStringList Seen;
        WhenShown<QDialog>([&](QDialog& Box) {
            Caption = Box.windowTitle();
            Seen = Buttons(Box);
            for (QLabel* L : Box.findChildren<QLabel*>())
                if (L->text().contains(u'<'))
                    Shown = L->textFormat() == Qt::PlainText ? u"plain"_qs : u"rich"_qs;
            if (auto* Edit = Box.findChild<QLineEdit*>())
                Edit->setText(u"typed"_qs);
            for (QPushButton* Button : Box.findChildren<QPushButton*>())
                if (Button->text() == QString::fromUtf8(C.Answer))
                    Button->click();
        });
        EXPECT_EQ(Eval(B, QString::fromLatin1(C.Script)).toString(), C.Result);
        EXPECT_EQ(Caption, C.Caption);
        EXPECT_EQ(Seen, C.Buttons);
        if (QByteArray(C.Script).contains('<')) {
            EXPECT_EQ(Shown, u"plain"_qs);
        }
    }

    for (const char* Answer : {"キャンセル", "OK"}) {
        SCOPED_TRACE(Answer);
        QString Caption, Text;
        WhenShown<QMessageBox>([&](QMessageBox& Box) {
            Caption = Box.windowTitle();
            Text = Box.text();
            for (QPushButton* Button : Box.findChildren<QPushButton*>())
                if (Button->text() == QString::fromUtf8(Answer))
                    Button->click();
        });
        // A closed box hands the activation back to the window; the page asks only after a click
        // since the last question.
        Main->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(Main.get()));
        Use(B);
        WindowKey(*Main, Qt::Key_F5);
        ASSERT_TRUE(WaitUntil([&] { return !Caption.isEmpty(); }, 15000));
        EXPECT_EQ(Caption, u"確認 - "_qs + Host);
        EXPECT_TRUE(Text.startsWith(u"このページから移動しますか"_qs)) << Text.toStdString();
    }
    // The reload answered キャンセル sent nothing; the one answered OK did.
    ASSERT_TRUE(WaitUntil([&] { return Server.Count("/trap") == 2; }, 15000));
    EXPECT_TRUE(Loaded(*Main, B, "Trap"));
    EXPECT_EQ(Server.Count("/trap"), 2);
}

// A page closed while its box waits (its widget deleted inside the box's loop) takes the box
// along: the box ends as "no", and nothing of it is used or freed again afterwards.
TEST(PageBoxes, APageGoneWhileItsBoxWaitsEndsTheBox)
{
    for (const TPageBoxKind Kind : {TPageBoxKind::Alert, TPageBoxKind::Confirm, TPageBoxKind::LeavePage,
                                    TPageBoxKind::Prompt}) {
        SCOPED_TRACE(int(Kind));
        auto* Owner = new QWidget;
        Owner->show();
        WhenShown<QDialog>([&](QDialog&) { QTimer::singleShot(0, [&] { delete Owner; }); });
        const QUrl Origin(QStringLiteral("https://example.org/"));
        QString Answer = QStringLiteral("unchanged");
        const bool Yes = Kind == TPageBoxKind::Prompt
                             ? ShowPagePrompt(Owner, Origin, QStringLiteral("name?"), QStringLiteral("x"), &Answer)
                             : ShowPageBox(Owner, Kind, Origin, QStringLiteral("text"));
        EXPECT_FALSE(Yes);
        EXPECT_EQ(Answer, QStringLiteral("unchanged"));
    }
}

// A page that opens 1,000 windows gets null past the page limit at once, the windows it was
// given all load, and a place freed later can be taken again.
TEST_F(MainPageEventsTest, WindowsPastThePageLimitAnswerNullAndTheOthersLoad)
{
    TPageServer Server;
    Server.Page("/opener", "<html><head><title>Opener</title></head><body></body></html>");
    Server.Page("/child", "<html><head><title>Child</title></head><body></body></html>");
    auto Main = NewWindow();
    TBrowserOptions& BO = *Main->MainOptions()->Browser;
    BO.SetBoolean(OptionIndex::Browser::MaxBrowserCountEnabled, true);
    BO.SetInteger(OptionIndex::Browser::MaxBrowserCount, 6);
    TEmbeddedWB* Opener = Main->Pages().OpenURL(Server.URL("/opener"), nullptr, true);
    ASSERT_TRUE(Loaded(*Main, Opener, "Opener"));
    EXPECT_EQ(Eval(Opener, "var got = 0; for (var i = 0; i < 1000; ++i) if (window.open('/child?' + i)) ++got; got").toInt(), 5);
    ASSERT_TRUE(WaitUntil([&] { return Main->Pages().TabStrip()->Tabs()->Count() == 6; }));
    for (int I = 0; I < 6; ++I) {
        TEmbeddedWB* B = Tab(*Main, I);
        if (B != Opener) {
            EXPECT_TRUE(Loaded(*Main, B, "Child")) << I;
        }
    }
    EXPECT_EQ(Main->Pages().BrowserCount(), 6);
    EXPECT_EQ(Eval(Opener, "String(window.open('/child?full'))").toString(), u"null"_qs);

    Main->Pages().CloseBrowserTab(Main->Pages().BrowserTabIndex(Tab(*Main, 0) == Opener ? Tab(*Main, 1) : Tab(*Main, 0)), false);
    ASSERT_TRUE(WaitUntil([&] {
        Main->HousekeepingTimer();
        return Main->Pages().BrowserCount() == 5;
    }));
    EXPECT_EQ(Eval(Opener, "String(window.open('/child?again') !== null)").toString(), u"true"_qs);
    EXPECT_TRUE(WaitUntil([&] { return Server.Count("/child?again") == 1; }));
}

// A window window.open was allowed keeps its place until it comes, however long the page's
// script takes between the answer and the window (here the address's own text waits on a
// request the test holds): a page the user opens meanwhile finds the limit reached, and the
// allowed window then gets its page and loads, never a window object left without one. A call
// that names a frame makes no window and keeps no place once it has returned.
TEST_F(MainPageEventsTest, AnAllowedWindowKeepsItsPlaceUntilItComes)
{
    std::mutex Lock;
    std::condition_variable Released;
    bool Release = false;
    std::atomic<bool> Stalled{false};
    TRecorder Requests;
    TTestServer Server([&](TTestConn& C) {
        const QByteArray Head = C.ReadHead();
        if (Head.isEmpty())
            return;
        const QByteArray Path = Head.split(' ').value(1);
        Requests.Add(Path);
        QByteArray Body = "<html><head><title>" + Path.mid(1) + "</title></head><body>" +
                          (Path == "/opener" ? "<iframe name='f'></iframe>" : "") + "</body></html>";
        if (Path == "/stall") {
            Stalled = true;
            std::unique_lock<std::mutex> G(Lock);
            Released.wait_for(G, std::chrono::seconds(60), [&] { return Release; });
            Body = "/child";
        }
        C.Send("HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nConnection: close\r\nCache-Control: no-store\r\n"
               "Content-Length: " + QByteArray::number(Body.size()) + "\r\n\r\n" + Body);
    });
    const auto Asked = [&](const QByteArray& Path) {
        const auto R = Requests.Items();
        return std::count(R.begin(), R.end(), Path) > 0;
    };
    const auto Unstall = [&] {
        std::lock_guard<std::mutex> G(Lock);
        Release = true;
        Released.notify_all();
    };
    const auto UnstallAtEnd = qScopeGuard(Unstall);
    const auto URL = [&](const char* Path) { return QString::fromLatin1(Server.Base() + Path); };
    auto Main = NewWindow();
    TBrowserOptions& BO = *Main->MainOptions()->Browser;
    BO.SetBoolean(OptionIndex::Browser::MaxBrowserCountEnabled, true);
    BO.SetInteger(OptionIndex::Browser::MaxBrowserCount, 3);
    TEmbeddedWB* Opener = Main->Pages().OpenURL(URL("/opener"), nullptr, true);
    ASSERT_TRUE(Loaded(*Main, Opener, "opener"));
    EXPECT_EQ(Eval(Opener, "String(window.open('/framed', 'f') === window.frames[0])").toString(), u"true"_qs);
    ASSERT_TRUE(WaitUntil([&] { return Asked("/framed"); }));
    const auto Answer = std::make_shared<QVariant>();
    Opener->page()->runJavaScript(
        QStringLiteral("var address = { toString: function () {"
                       "  var x = new XMLHttpRequest(); x.open('GET', '/stall', false); x.send(); return x.responseText; } };"
                       "window.made = window.open(address); String(window.made !== null)"),
        QWebEngineScript::MainWorld, [Answer](const QVariant& V) { *Answer = V; });
    ASSERT_TRUE(WaitUntil([&] { return Stalled.load(); }));
    // The opener, the allowed window on its way, and room for one page of the user's (its tab
    // comes with its first address).
    TEmbeddedWB* User = Main->Pages().OpenURL(URL("/user"), nullptr, true);
    ASSERT_NE(User, nullptr);
    ASSERT_TRUE(WaitUntil([&] { return Main->Pages().TabStrip()->Tabs()->Count() == 2; }));
    EXPECT_EQ(Main->Pages().OpenURL(URL("/refused"), nullptr, true), nullptr);
    Unstall();
    ASSERT_TRUE(WaitUntil([&] { return Answer->isValid(); }));
    EXPECT_EQ(Answer->toString(), u"true"_qs);
    ASSERT_TRUE(WaitUntil([&] { return Asked("/child"); }));
    ASSERT_TRUE(WaitUntil([&] { return Main->Pages().TabStrip()->Tabs()->Count() == 3; }));
    TEmbeddedWB* Child = nullptr;
    for (int I = 0; I < 3; ++I)
        if (Tab(*Main, I) != Opener && Tab(*Main, I) != User)
            Child = Tab(*Main, I);
    ASSERT_NE(Child, nullptr);
    EXPECT_TRUE(Loaded(*Main, Child, "child"));
    EXPECT_EQ(Eval(Opener, "String(window.made.closed)").toString(), u"false"_qs);
    EXPECT_EQ(Main->Pages().BrowserCount(), 3);
    EXPECT_FALSE(Asked("/refused"));
}
