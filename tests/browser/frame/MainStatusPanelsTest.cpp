// The window's status panels on real pages from 127.0.0.1: the texts, the security switches
// they show, zoom, PageRank and pop-up panels, the clicks that run a panel's command, the popup
// menus built from the commands the window has, and the application's hints.
#include "browser/frame/MainStatusPanels.h"
#include "browser/commands/ActionRegistry.h"
#include "browser/commands/MainCommandSet.h"
#include "browser/frame/MainStatusBar.h"
#include "browser/frame/StatusPanels.h"
#include "browser/window/MainServices.h"
#include "platform/ImageList.h"
#include "settings/BrowserSecurities.h"
#include "settings/WendlarixOptions.h"
#include "support/DataFolder.h"
#include "support/MainWindowFixture.h"
#include "support/Pictures.h"

#include <QAction>
#include <QApplication>
#include <QFontMetrics>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QMenu>
#include <QStatusTipEvent>
#include <QTest>

namespace {

using namespace StatusPanels;

TEST(StatusPanels, ZoomPanelTextReadsTheBodyZoom)
{
    const std::pair<const char*, const char*> Cases[] = {
        {"", "100%"},       {"1.5", "150%"},  {"1.1", "110%"},   {"1", "100%"},     {"0.25", "25%"},
        {" 2 ", "200%"},    {"1.10", "110%"}, {".5", "50%"},     {"150%", "150%"},  {"abc", "100%"},
        {"normal", "100%"}, {"1.5.2", "100%"}, {"-1", "100%"},   {"1.00", "100%"},  {"3.333", "333.3%"},
    };
    for (auto [Zoom, Text] : Cases)
        EXPECT_EQ(ZoomPanelText(QString::fromLatin1(Zoom)), QString::fromLatin1(Text)) << Zoom;
}

TEST(StatusPanels, PanelCommandsWidthsAndHints)
{
    struct TCase {
        int Panel;
        const char* WithPage;
        const char* WithoutPage;
        int Image;
    };
    const TCase Cases[] = {
        {spHint, "", "", -1},
        {spConnection, "actionBrowserOfflineToggle", "actionBrowserOfflineToggle", 0},
        {spProgress, "", "", -1},
        {spScript, "actionSecurityCurrentScript", "actionSecurityDefaultScript", 1},
        {spJava, "actionSecurityCurrentJava", "actionSecurityDefaultJava", 2},
        {spRunActiveX, "actionSecurityCurrentRunActiveX", "actionSecurityDefaultRunActiveX", 3},
        {spDownloadActiveX, "actionSecurityCurrentDownloadActiveX", "actionSecurityDefaultDownloadActiveX", 4},
        {spDownloadImage, "actionSecurityCurrentDownloadImage", "actionSecurityDefaultDownloadImage", 5},
        {spSound, "actionSecurityCurrentSound", "actionSecurityDefaultSound", 6},
        {spVideo, "actionSecurityCurrentVideo", "actionSecurityDefaultVideo", 7},
        {spPrivacy, "actionSecurityPrivacyReport", "actionSecurityPrivacyReport", 11},
        {spSecurity, "", "", -1},
        {spZoom, "", "", -1},
        {spPageRank, "", "", -1},
        {spBlockCount, "", "", -1},
    };
    for (const TCase& C : Cases) {
        EXPECT_EQ(PanelCommandName(C.Panel, true), QLatin1String(C.WithPage)) << C.Panel;
        EXPECT_EQ(PanelCommandName(C.Panel, false), QLatin1String(C.WithoutPage)) << C.Panel;
        EXPECT_EQ(PanelCommand(C.Panel).Image, C.Image) << C.Panel;
    }
    QList<int> Widths;
    QStringList Hints;
    for (int I = 0; I < MainStatusPanelCount; ++I) {
        Widths << PanelWidth(I);
        Hints << PanelHint(I);
    }
    EXPECT_EQ(Widths, (QList<int>{0, 20, 56, 21, 21, 21, 21, 21, 21, 21, 21, 21, 66, 50, 50}));
    EXPECT_EQ(Hints, (QStringList{"", "接続状態", "進捗率", "", "", "", "", "", "", "", "プライバシーレポート", "セキュア",
                                  "ズーム倍率", "Google PageRank", "ブロックしたポップアップ広告の数"}));
}

class MainStatusPanelsTest : public MainWindowFixture {
protected:
    void SetUp() override
    {
        CopyStatusBarStrips(D.Defaults);
        Main = NewWindow();
        Panels = TMainStatusPanels::Of(*Main);
        ASSERT_TRUE(Panels);
    }
    void TearDown() override
    {
        if (Main)
            Main->Pages().CloseAllPages();
        Main.reset();
    }
    // The seven switch panels as security letters: a lit panel shows its letter.
    QString Letters()
    {
        QString L;
        for (int P = spScript; P <= spVideo; ++P)
            L += Panels->PanelView(P).Lit ? QStringLiteral("SJXDIMV").at(P - spScript) : QChar(u'-');
        return L;
    }
    TEmbeddedWB* Open(TPageServer& Server, const char* Path, const QString& Title)
    {
        TEmbeddedWB* B = Main->Pages().OpenURL(Server.URL(Path), nullptr, true);
        EXPECT_TRUE(B && Loaded(*Main, B, Title));
        if (B)
            Main->Pages().ActivateBrowserTab(Main->Pages().BrowserTabIndex(B));
        return B;
    }
    // The window's command of that name.
    QAction* Action(const char* Name, bool Checkable = false)
    {
        QAction* A = Main->FindAction(QString::fromLatin1(Name));
        EXPECT_TRUE(A) << Name;
        if (A && Checkable)
            A->setCheckable(true);
        return A;
    }
    // A click of Button on the panel, as the user makes it.
    void ClickPanel(int Panel, Qt::MouseButton Button)
    {
        TMainStatusBar* Bar = Main->StatusBar();
        Bar->resize(900, 22);
        Bar->LayoutPanels();
        const QRect R = Bar->Panels().Items(Panel)->Rect();
        ASSERT_FALSE(R.isEmpty()) << Panel;
        QTest::mouseClick(Bar, Button, Qt::NoModifier, R.center());
    }

    TDataFolder D;
    std::unique_ptr<TformMain> Main;
    TMainStatusPanels* Panels = nullptr;
};

}  // namespace

// A page loaded from 127.0.0.1: the caption carries its title, the switch panels its security
// letters (and follow a change), the zoom panel the body's zoom and a zoom command, the
// PageRank panel its hint and no rank, the pop-up panel the count of blocked pop-ups.
TEST_F(MainStatusPanelsTest, PanelsShowTheShownPage)
{
    EXPECT_EQ(Panels->Images()->Count(), 14);
    EXPECT_EQ(Panels->DisabledImages()->Count(), 14);
    // Without a page the switches are those of new pages.
    Main->MainOptions()->Browser->Security->SetDefaultSecurities(SecurityBit(bsScript) | SecurityBit(bsSound));
    EXPECT_EQ(Letters(), QStringLiteral("S----M-"));
    EXPECT_TRUE(Panels->PanelView(spZoom).Text.isEmpty());
    EXPECT_FALSE(Panels->PanelView(spZoom).Lit);

    TPageServer Server;
    Server.Page("/zoomed", "<html><head><title>Zoomed page</title></head><body style=\"zoom: 1.5\">z</body></html>");
    Server.Page("/plain", "<html><head><title>Plain page</title></head><body>p</body></html>");
    TEmbeddedWB* B = Open(Server, "/zoomed", QStringLiteral("Zoomed page"));
    ASSERT_TRUE(B);
    ASSERT_TRUE(WaitUntil([&] { return Main->windowTitle() == QStringLiteral("Wendlarix - [Zoomed page]"); }))
        << Main->windowTitle().toStdString();
    Main->Pages().SetSecurities(B, SecurityBit(bsScript) | SecurityBit(bsDownloadImage) | SecurityBit(bsVideo));
    EXPECT_EQ(Letters(), BrowserSecuritiesToText(B->Securities()));
    EXPECT_EQ(Letters(), QStringLiteral("S---I-V"));
    Main->Pages().SetSecurities(B, AllBrowserSecurities);
    EXPECT_EQ(Letters(), QStringLiteral("SJXDIMV"));

    EXPECT_FALSE(Panels->PanelView(spSecurity).Lit);  // http
    ASSERT_TRUE(WaitUntil([&] { return Panels->PanelView(spZoom).Text == QStringLiteral("150%"); }))
        << Panels->PanelView(spZoom).Text.toStdString();
    EXPECT_TRUE(Panels->PanelView(spZoom).Lit);
    Main->Pages().SetZoom(120);
    ASSERT_TRUE(WaitUntil([&] { return Panels->PanelView(spZoom).Text == QStringLiteral("120%"); }));

    // No rank: the bare hint, or rank 0 once the page's document kind has come in (which of the
    // two depends on whether it came before the tab was shown).
    const QString RankHint = Panels->PanelHint(spPageRank);
    EXPECT_TRUE(RankHint == QStringLiteral("Google PageRank") || RankHint == QStringLiteral("Google PageRank = 0"))
        << RankHint.toStdString();
    EXPECT_EQ(Panels->PanelView(spPageRank).PageRank, 0);
    // Off by default.
    EXPECT_FALSE(Panels->PanelView(spPageRank).PageRankEnabled);
    Main->MainOptions()->SetBoolean(OptionIndex::PageRankEnabled, true);
    EXPECT_TRUE(Panels->PanelView(spPageRank).PageRankEnabled);
    Main->MainOptions()->SetBoolean(OptionIndex::PageRankEnabled, false);
    EXPECT_FALSE(Panels->PanelView(spPageRank).PageRankEnabled);
    EXPECT_TRUE(Panels->PanelView(spPageRank).Text.isEmpty());

    EXPECT_EQ(Panels->PanelView(spBlockCount).Text, QStringLiteral("0"));
    Main->Pages().CountBlockedPopup();
    Main->Pages().CountBlockedPopup();
    EXPECT_EQ(Panels->PanelView(spBlockCount).Text, QStringLiteral("2"));
    EXPECT_EQ(Panels->PanelView(spProgress).Text, QStringLiteral("完了"));

    // A page without zoom in another tab: "100%" once it is shown.
    TEmbeddedWB* Plain = Open(Server, "/plain", QStringLiteral("Plain page"));
    ASSERT_TRUE(Plain);
    Main->Pages().ActivateBrowserTab(Main->Pages().BrowserTabIndex(Plain));
    ASSERT_TRUE(WaitUntil([&] { return Panels->PanelView(spZoom).Text == QStringLiteral("100%"); }))
        << Panels->PanelView(spZoom).Text.toStdString();
    EXPECT_EQ(Main->windowTitle(), QStringLiteral("Wendlarix - [Plain page]"));
}

// The zoom panel and the zoom tick of the menu follow the document shown, not the last zoom
// command: a link in the zoomed tab shows 100 %, and a tab switch shows each tab's own zoom.
TEST_F(MainStatusPanelsTest, ZoomFollowsTheShownDocument)
{
    TPageServer Server;
    Server.Page("/first", "<html><head><title>First</title></head><body><a id=next href=/second>next</a></body></html>");
    Server.Page("/second", "<html><head><title>Second</title></head><body>s</body></html>");
    Server.Page("/zoomed", "<html><head><title>Zoomed page</title></head><body style=\"zoom: 1.5\">z</body></html>");
    TEmbeddedWB* B = Open(Server, "/first", QStringLiteral("First"));
    ASSERT_TRUE(B);
    ASSERT_TRUE(WaitUntil([&] { return Main->Pages().HasActiveHTMLDocument(); }));
    // What the menu ticks, and what the panel shows, for the shown page.
    const auto Shows = [&](int Percent) {
        Main->CommandSet().UpdateStates();
        const QString Text = QString::number(Percent) + u'%';
        return Panels->PanelView(spZoom).Text == Text &&
               Action(Percent == 150 ? "actionBrowserZoom150Percent" : "actionBrowserZoom100Percent")->isChecked() &&
               !Action(Percent == 150 ? "actionBrowserZoom100Percent" : "actionBrowserZoom150Percent")->isChecked();
    };
    ASSERT_TRUE(WaitUntil([&] { return Shows(100); }));
    Action("actionBrowserZoom150Percent")->trigger();
    ASSERT_TRUE(WaitUntil([&] { return Shows(150); })) << Panels->PanelView(spZoom).Text.toStdString();

    Eval(B, QStringLiteral("document.getElementById('next').click(); 0"));
    ASSERT_TRUE(Loaded(*Main, B, QStringLiteral("Second")));
    EXPECT_TRUE(WaitUntil([&] { return Shows(100); })) << Panels->PanelView(spZoom).Text.toStdString();

    TEmbeddedWB* Zoomed = Open(Server, "/zoomed", QStringLiteral("Zoomed page"));
    ASSERT_TRUE(Zoomed);
    EXPECT_TRUE(WaitUntil([&] { return Shows(150); })) << Panels->PanelView(spZoom).Text.toStdString();
    Main->Pages().ActivateBrowserTab(Main->Pages().BrowserTabIndex(B));
    EXPECT_TRUE(WaitUntil([&] { return Shows(100); })) << Panels->PanelView(spZoom).Text.toStdString();
    Main->Pages().ActivateBrowserTab(Main->Pages().BrowserTabIndex(Zoomed));
    EXPECT_TRUE(WaitUntil([&] { return Shows(150); })) << Panels->PanelView(spZoom).Text.toStdString();
}

// The status text panel: page texts, a message that holds it, and the application's hints,
// with the icon of the command whose hint it shows.
TEST_F(MainStatusPanelsTest, StatusTextPanelShowsHintsAndMessages)
{
    QAction* Home = Action("actionBrowserHomePage");
    Home->setStatusTip(QStringLiteral("ホームページを開きます"));
    QPixmap Icon(16, 16);
    Icon.fill(Qt::red);
    Home->setIcon(QIcon(Icon));
    Main->Actions().FillHints();  // the first activation runs it
    QStatusTipEvent Tip(QStringLiteral("ホームページを開きます"));
    QApplication::sendEvent(Main.get(), &Tip);
    TMainStatusPanels::TPanelView V = Panels->PanelView(spHint);
    EXPECT_EQ(V.Text, QStringLiteral("ホームページを開きます"));
    EXPECT_EQ(V.HintAction, Home);

    QStatusTipEvent Other(QStringLiteral("どのコマンドでもない"));
    QApplication::sendEvent(Main.get(), &Other);
    V = Panels->PanelView(spHint);
    EXPECT_EQ(V.HintAction, nullptr);
    EXPECT_EQ(V.Image, imgStatusText);

    Panels->ShowStatusMessage(QStringLiteral("ブックマークを保存しました"), 3);
    QApplication::sendEvent(Main.get(), &Tip);
    EXPECT_EQ(Panels->PanelView(spHint).Text, QStringLiteral("ブックマークを保存しました"));
    EXPECT_EQ(Main->StatusBar()->Panels().Items(spHint)->Hint(), QStringLiteral("ブックマークを保存しました"));
}

// A left click runs the panel's command: the page's while a page is shown, the new-page one
// without; a command the window has no action for runs its handler by name.
TEST_F(MainStatusPanelsTest, ClickRunsThePanelCommand)
{
    QStringList Ran;
    for (const char* Name : {"actionSecurityCurrentScript", "actionSecurityDefaultScript", "actionBrowserOfflineToggle"})
        QObject::connect(Action(Name), &QAction::triggered, Main.get(), [&Ran, Name] { Ran << QLatin1String(Name); });
    Main->CommandHandlers().Add(QStringLiteral("actionSecurityDefaultJava"), [&](const TCommandInvocation& I) { Ran << I.Name; });
    ClickPanel(spScript, Qt::LeftButton);
    ClickPanel(spJava, Qt::LeftButton);
    ClickPanel(spConnection, Qt::LeftButton);
    ClickPanel(spZoom, Qt::LeftButton);  // no command
    EXPECT_EQ(Ran, (QStringList{"actionSecurityDefaultScript", "actionSecurityDefaultJava", "actionBrowserOfflineToggle"}));
    // The offline command switched the program offline; back online for the page below.
    EXPECT_TRUE(TEmbeddedWB::IsGlobalOffline());
    TEmbeddedWB::SetGlobalOffline(false);

    TPageServer Server;
    Server.Page("/p", "<html><head><title>P</title></head><body>p</body></html>");
    ASSERT_TRUE(Open(Server, "/p", QStringLiteral("P")));
    Ran.clear();
    ClickPanel(spScript, Qt::LeftButton);
    EXPECT_EQ(Ran, (QStringList{"actionSecurityCurrentScript"}));

    // The switch panels' tip follows the command a click runs.
    Main->FindAction(QStringLiteral("actionSecurityCurrentScript"))->setStatusTip(QStringLiteral("このページのスクリプト"));
    Main->FindAction(QStringLiteral("actionSecurityDefaultScript"))->setStatusTip(QStringLiteral("新しいページのスクリプト"));
    EXPECT_EQ(Panels->PanelHint(spScript), QStringLiteral("このページのスクリプト"));
    Main->Pages().CloseAllPages();
    EXPECT_EQ(Panels->PanelHint(spScript), QStringLiteral("新しいページのスクリプト"));
}

// A right click opens the panel's menu through the popup hook: the zoom menu lists the zoom
// commands the window has, in order, with its separator; a panel whose commands are all absent
// and a panel without a menu open nothing; a switch panel asks for the page-security dialog at
// its own place.
TEST_F(MainStatusPanelsTest, RightClickOpensThePanelPopup)
{
    std::vector<QMenu*> Shown;
    Panels->SetOnPopup([&](QMenu* Menu, const QPoint&) { Shown.push_back(Menu); });
    std::vector<std::pair<int, QRect>> Dialogs;
    Panels->SetOnSecurityDialog([&](int Panel, const QRect& R) { Dialogs.emplace_back(Panel, R); });
    ClickPanel(spZoom, Qt::RightButton);
    ASSERT_EQ(Shown.size(), 1u);
    EXPECT_EQ(Shown[0]->objectName(), QStringLiteral("pmenuZoom"));
    const QList<QAction*> Items = Shown[0]->actions();
    ASSERT_EQ(Items.size(), 11);
    const char* Zooms[] = {"actionBrowserZoom50Percent",  "actionBrowserZoom80Percent",  "actionBrowserZoom90Percent",
                           "actionBrowserZoom100Percent", "actionBrowserZoom120Percent", "actionBrowserZoom150Percent",
                           "actionBrowserZoom200Percent"};
    for (int I = 0; I < 7; ++I)
        EXPECT_EQ(Items[I], Action(Zooms[I])) << I;
    EXPECT_TRUE(Items[7]->isSeparator());
    EXPECT_EQ(Items[8], Action("actionBrowserZoomIn"));
    EXPECT_EQ(Items[9], Action("actionBrowserZoomOut"));
    EXPECT_EQ(Items[10], Action("actionBrowserZoomCustom"));

    ClickPanel(spConnection, Qt::RightButton);  // a panel without a menu
    EXPECT_EQ(Shown.size(), 1u);
    ClickPanel(spBlockCount, Qt::RightButton);
    ASSERT_EQ(Shown.size(), 2u);
    EXPECT_TRUE(Shown[1]->actions().contains(Action("actionBrowserKillPopup")));
    // The PageRank panel is hidden by default; shown, it has its menu.
    Main->StatusBar()->Panels().Items(spPageRank)->SetVisible(true);
    ClickPanel(spPageRank, Qt::RightButton);
    ASSERT_EQ(Shown.size(), 3u);
    EXPECT_EQ(Shown[2]->objectName(), QStringLiteral("pmenuPageRank"));
    EXPECT_EQ(Shown[2]->actions(), (QList<QAction*>{Action("actionPageRankEnabled")}));

    ClickPanel(spRunActiveX, Qt::RightButton);
    ASSERT_EQ(Dialogs.size(), 1u);
    EXPECT_EQ(Dialogs[0].first, int(spRunActiveX));
    const QRect PanelRect = Main->StatusBar()->Panels().Items(spRunActiveX)->Rect();
    EXPECT_EQ(Dialogs[0].second.topLeft(), Main->StatusBar()->mapToGlobal(PanelRect.topLeft()));
    EXPECT_EQ(Shown.size(), 3u);
}

// The security commands' checked states made into sets: the page's own, and that of new pages.
TEST_F(MainStatusPanelsTest, ApplySecurityActionsTakesTheCheckedStates)
{
    const char* Kinds[] = {"Script", "Java", "RunActiveX", "DownloadActiveX", "DownloadImage", "Sound", "Video"};
    // Checks the switches of Scope ("Default" or "Current") whose letter stands in Pattern.
    auto Check = [&](const char* Scope, const QString& Pattern) {
        for (int I = 0; I < 7; ++I) {
            QAction* A = Action(QByteArray(QByteArray("actionSecurity") + Scope + Kinds[I]).constData(), true);
            ASSERT_TRUE(A);
            A->setChecked(Pattern[I] != u'-');
        }
    };
    Main->MainOptions()->Browser->Security->SetDefaultSecurities(SecurityBit(bsScript) | SecurityBit(bsJava));
    Check("Default", QStringLiteral("-J--I--"));
    Panels->ApplyDefaultSecurityActions();
    EXPECT_EQ(BrowserSecuritiesToText(Main->MainOptions()->Browser->Security->GetDefaultSecurities()), QStringLiteral("-J--I--"));

    TPageServer Server;
    Server.Page("/p", "<html><head><title>P</title></head><body>p</body></html>");
    TEmbeddedWB* B = Open(Server, "/p", QStringLiteral("P"));
    ASSERT_TRUE(B);
    Main->Pages().SetSecurities(B, AllBrowserSecurities);
    Check("Current", QStringLiteral("SJXDI-V"));
    Panels->ApplyCurrentSecurityActions();
    EXPECT_EQ(BrowserSecuritiesToText(B->Securities()), QStringLiteral("SJXDI-V"));
    EXPECT_EQ(Letters(), QStringLiteral("SJXDI-V"));
}

// Each panel holds what it shows: the PageRank panel its whole logo word, in the window's font
// (a wide one here), the zoom and pop-up panels their picture and text.
TEST_F(MainStatusPanelsTest, PanelsHoldTheirContent)
{
    const QFont Before = QApplication::font();
    const auto Restore = qScopeGuard([&] { QApplication::setFont(Before); });
    QApplication::setFont(QFont(QStringLiteral("DejaVu Sans"), 9));
    Main = NewWindow();
    // The PageRank panel shows only with its switch on (off by default).
    Main->MainOptions()->Browser->SetBoolean(OptionIndex::Browser::PageRank, true);
    Main->ApplyOptions();
    TMainStatusBar* Bar = Main->StatusBar();
    Bar->resize(1200, 22);
    Bar->LayoutPanels();
    const QImage Shot = Bar->grab().toImage();
    const QRect Rank = Bar->Panels().Items(spPageRank)->Rect();
    ASSERT_FALSE(Rank.isEmpty());
    // The logo's word, drawn in its blue: where its last column lies against where the word ends.
    QFont Logo;
    Logo.setPixelSize(8);
    Logo.setBold(true);
    const int WordEnd = Rank.left() + 3 + QFontMetrics(Logo).horizontalAdvance(QStringLiteral("PageRank"));
    int LastBlue = -1;
    for (int X = Rank.left(); X <= Rank.right(); ++X)
        for (int Y = Rank.top(); Y <= Rank.bottom(); ++Y) {
            const QColor C = Shot.pixelColor(X, Y);
            if (C.blue() > 150 && C.red() < 120 && C.blue() - C.red() > 60)
                LastBlue = X;
        }
    EXPECT_GE(LastBlue, WordEnd - 3) << "word ends at " << WordEnd << " in a panel " << Rank.left() << ".." << Rank.right();
    EXPECT_LT(WordEnd, Rank.right());

    const QFontMetrics Text(Bar->font());
    for (auto [Panel, Shown] : {std::pair{spZoom, "1000%"}, {spBlockCount, "999"}}) {
        const int Needed = 2 + 16 + 4 + Text.horizontalAdvance(QLatin1String(Shown));
        EXPECT_LE(Needed, Bar->Panels().Items(Panel)->Rect().width()) << Panel;
    }
}

// Draws docs/status-bar.png (or $WLX_STATUSBAR_SHOT): the window with a page loaded from
// 127.0.0.1, zoomed, with two blocked pop-ups. Run by hand under a display.
TEST_F(MainStatusPanelsTest, DISABLED_StatusBarShot)
{
    TPageServer Server;
    Server.Page("/", "<html><head><title>ホーム</title></head><body style='font-family: sans-serif; zoom: 1.2'>"
                     "<h1>ホーム</h1><p>127.0.0.1 から配信されたページです。</p></body></html>");
    UsePictureFont();
    Main.reset();
    CopyShippedDefaults(D.Defaults);
    Main = NewWindow();
    Panels = TMainStatusPanels::Of(*Main);
    Main->resize(900, 360);
    Main->move(0, 0);
    Main->show();
    TEmbeddedWB* B = Main->Pages().OpenURL(Server.URL("/"), nullptr, true);
    ASSERT_TRUE(B && Loaded(*Main, B, QStringLiteral("ホーム")));
    Main->Pages().SetSecurities(B, SecurityBit(bsScript) | SecurityBit(bsDownloadImage) | SecurityBit(bsSound));
    Main->Pages().CountBlockedPopup();
    Main->Pages().CountBlockedPopup();
    Main->StatusBar()->ShowStatusText(Server.URL("/"));
    ASSERT_TRUE(WaitUntil([&] { return Panels->PanelView(spZoom).Text == QStringLiteral("120%"); }));
    Main->StatusBar()->repaint();
    QTest::qWait(300);
    EXPECT_TRUE(Main->grab().save(PictureFile("WLX_STATUSBAR_SHOT", "status-bar.png"), "PNG"));
    Main->Terminate();
}
