#include "browser/commands/ViewCommands.h"

#include "browser/commands/ActionRegistry.h"
#include "browser/commands/MainCommandSet.h"
#include "browser/pages/BrowserStates.h"
#include "support/DataFolder.h"
#include "support/MainWindowFixture.h"

#include <QLocale>

#include <optional>

namespace {

class ViewCommandsTest : public MainWindowFixture {
protected:
    static void Run(TformMain& Main, const QString& Name, int Key = 0, int Param = 0)
    {
        EXPECT_TRUE(Main.CommandHandlers().Run(TCommandInvocation{nullptr, Name, Key, Param})) << Name.toStdString();
    }
    static QByteArray Html(const char* Title, const char* Head, const char* Body)
    {
        return QByteArray("<html><head><title>") + Title + "</title>" + Head + "</head><body>" + Body + "</body></html>";
    }
};

}  // namespace

// The custom zoom takes a factor from 0.1 to 10 inclusive, as a C-locale number or in the
// user's own notation; anything else is no factor.
TEST(ParseCustomZoomTest, AcceptsFactorsInRange)
{
    const struct {
        const char* Text;
        std::optional<double> Factor;
    } Cases[] = {
        {"2", 2.0},       {"1.0", 1.0},    {" 1.5 ", 1.5},          {"0.1", 0.1},   {"10", 10.0},
        {"12", {}},       {"0.05", {}},    {"10.0001", {}},         {"0", {}},      {"-2", {}},
        {"", {}},         {"abc", {}},     {"1.5x", {}},            {"nan", {}},    {"inf", {}},
    };
    for (const auto& C : Cases)
        EXPECT_EQ(ParseCustomZoom(QString::fromLatin1(C.Text)), C.Factor) << C.Text;

    // A comma locale reads its own notation and the C one.
    const QLocale Saved;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    const auto Restore = qScopeGuard([&] { QLocale::setDefault(Saved); });
    EXPECT_EQ(ParseCustomZoom(QStringLiteral("1,5")), 1.5);
    EXPECT_EQ(ParseCustomZoom(QStringLiteral("1.5")), 1.5);
    EXPECT_EQ(ParseCustomZoom(QStringLiteral("12,0")), std::nullopt);
}

// The text size steps by one within 0 to 4; the fixed sizes take the state key mod 10.
TEST_F(ViewCommandsTest, TextSizeStepsAndFixedSizes)
{
    TPageServer Server;
    Server.Page("/t", Html("T", "", "text"));
    auto Main = NewWindow();
    TEmbeddedWB* B = Main->Pages().NewBrowser(Server.URL("/t"));
    ASSERT_TRUE(Loaded(*Main, B, "T"));
    Main->Pages().ActivateBrowserTab(Main->Pages().BrowserTabIndex(B));
    ASSERT_EQ(Main->Pages().ActiveBrowser(), B);
    // The menu's rules need the page's document kind, which comes after the load.
    ASSERT_TRUE(WaitUntil([&] { return Main->Pages().HasActiveHTMLDocument(); }));
    ASSERT_EQ(B->GetZoom(), 2);
    const struct {
        const char* Name;
        int Key;
        int Size;
    } Steps[] = {
        {"actionBrowserFontSizeToBig", 0x140, 3},    {"actionBrowserFontSizeToBig", 0x140, 4},
        {"actionBrowserFontSizeToBig", 0x140, 4},    {"actionBrowserFontSizeMinimize", 0x14A, 0},
        {"actionBrowserFontSizeToSmall", 0x141, 0},  {"actionBrowserFontSizeSmall", 0x14B, 1},
        {"actionBrowserFontSizeNormal", 0x14C, 2},   {"actionBrowserFontSizeLarge", 0x14D, 3},
        {"actionBrowserFontSizeMaximize", 0x14E, 4}, {"actionBrowserFontSizeToSmall", 0x141, 3},
    };
    // The menu reads the page's size back: the fixed size ticked, the steps enabled within range.
    const char* const Fixed[] = {"actionBrowserFontSizeMinimize", "actionBrowserFontSizeSmall", "actionBrowserFontSizeNormal",
                                 "actionBrowserFontSizeLarge", "actionBrowserFontSizeMaximize"};
    for (const auto& S : Steps) {
        Run(*Main, QString::fromLatin1(S.Name), S.Key);
        EXPECT_EQ(B->GetZoom(), S.Size) << S.Name;
        Main->CommandSet().UpdateStates();
        for (int Size = 0; Size < 5; ++Size)
            EXPECT_EQ(Main->Actions().Action(QString::fromLatin1(Fixed[Size]))->isChecked(), Size == S.Size)
                << S.Name << " " << Fixed[Size];
        EXPECT_EQ(Main->Actions().Action(u"actionBrowserFontSizeToBig")->isEnabled(), S.Size < 4) << S.Name;
        EXPECT_EQ(Main->Actions().Action(u"actionBrowserFontSizeToSmall")->isEnabled(), S.Size > 0) << S.Name;
    }
}

// The fixed zooms set the table's percentage, zoom in and out step by 10, the custom zoom sets
// a factor in range and leaves the page alone for anything else; each reads back as the
// status bar reads it.
TEST_F(ViewCommandsTest, ZoomReadsBack)
{
    TPageServer Server;
    Server.Page("/z", Html("Z", "", "text"));
    auto Main = NewWindow();
    TEmbeddedWB* B = Main->Pages().OpenURL(Server.URL("/z"), nullptr, true);
    ASSERT_TRUE(Loaded(*Main, B, "Z"));
    ASSERT_TRUE(WaitUntil([&] { return Main->Pages().HasActiveHTMLDocument(); }));
    auto View = RegisterViewCommands(Main->CommandHandlers(), *Main);
    QString Answer;
    bool Accept = true;
    View->AskZoom = [&](QWidget*, QString& Text) {
        Text = Answer;
        return Accept;
    };

    const struct {
        const char* Name;
        int Param;
        const char* Typed;
        bool Accept;
        const char* Zoom;
    } Steps[] = {
        {"actionBrowserZoom150Percent", 150, "", true, "1.50"},
        {"actionBrowserZoomIn", 0, "", true, "1.60"},
        {"actionBrowserFontSize", 0, "", true, "1.70"},
        {"actionBrowserZoomOut", 0, "", true, "1.60"},
        {"actionBrowserZoom50Percent", 50, "", true, "0.50"},
        {"actionBrowserZoomCustom", 0, "2", true, "2.00"},
        {"actionBrowserZoomCustom", 0, "12", true, "2.00"},
        {"actionBrowserZoomCustom", 0, "0.05", true, "2.00"},
        {"actionBrowserZoomCustom", 0, "abc", true, "2.00"},
        {"actionBrowserZoomCustom", 0, "0.5", false, "2.00"},
        {"actionBrowserZoomCustom", 0, "0.1", true, "0.10"},
        {"actionBrowserZoom100Percent", 100, "", true, "1.00"},
    };
    for (const auto& S : Steps) {
        Answer = QString::fromLatin1(S.Typed);
        Accept = S.Accept;
        Run(*Main, QString::fromLatin1(S.Name), 0x13A, S.Param);
        // The script of a zoom runs before this one, so a zoom that was set shows here.
        EXPECT_EQ(Eval(B, "Math.round(parseFloat(document.body.style.zoom) * 100)").toInt(),
                  qRound(QString::fromLatin1(S.Zoom).toDouble() * 100))
            << S.Name << " " << S.Typed;
        EXPECT_TRUE(WaitUntil([&] { return Main->Pages().ZoomText() == QLatin1String(S.Zoom); }, 20000))
            << S.Name << " " << S.Typed << ": " << Main->Pages().ZoomText().toStdString();
    }
}

// The scroll commands go to the top, the bottom and a page up or down.
TEST_F(ViewCommandsTest, ScrollCommands)
{
    TPageServer Server;
    Server.Page("/long", Html("Long", "", "<div style='height:20000px'>tall</div>"));
    auto Main = NewWindow();
    Main->resize(800, 600);
    TEmbeddedWB* B = Main->Pages().OpenURL(Server.URL("/long"), nullptr, true);
    ASSERT_TRUE(Loaded(*Main, B, "Long"));
    const int Page = Eval(B, "window.innerHeight").toInt();
    ASSERT_GT(Page, 0);
    const int Bottom = Eval(B, "document.scrollingElement.scrollHeight - window.innerHeight").toInt();
    const struct {
        const char* Name;
        int Y;
    } Steps[] = {
        {"actionBrowserScrollPageDown", Page},     {"actionBrowserScrollPageDown", 2 * Page},
        {"actionBrowserScrollPageUp", Page},       {"actionBrowserScrollPageBottom", Bottom},
        {"actionBrowserScrollPageTop", 0},
    };
    for (const auto& S : Steps) {
        Run(*Main, QString::fromLatin1(S.Name));
        EXPECT_TRUE(WaitUntil([&] { return Eval(B, "Math.round(window.scrollY)").toInt() == S.Y; }, 20000))
            << S.Name << ": " << Eval(B, "window.scrollY").toInt() << " for " << S.Y;
    }
}

// Disabling the style sheets takes the page's own styles away; the default sheet reloads the
// page with them.
TEST_F(ViewCommandsTest, StyleSheetDisableAndDefault)
{
    TPageServer Server;
    Server.Page("/s", Html("S", "<style>body { color: rgb(255, 0, 0) }</style>"
                                "<link rel=stylesheet href='data:text/css,p{color:rgb(0,0,255)}'>",
                           "<p id=p>styled</p>"));
    auto Main = NewWindow();
    TEmbeddedWB* B = Main->Pages().OpenURL(Server.URL("/s"), nullptr, true);
    ASSERT_TRUE(Loaded(*Main, B, "S"));
    const QString Body = QStringLiteral("getComputedStyle(document.body).color");
    const QString P = QStringLiteral("getComputedStyle(document.getElementById('p')).color");
    ASSERT_TRUE(WaitUntil([&] { return Eval(B, P).toString() == QLatin1String("rgb(0, 0, 255)"); }));
    ASSERT_EQ(Eval(B, Body).toString(), QStringLiteral("rgb(255, 0, 0)"));

    Run(*Main, u"actionBrowserStyleSheetDisable"_qs);
    EXPECT_TRUE(WaitUntil([&] { return Eval(B, Body).toString() == QLatin1String("rgb(0, 0, 0)"); }, 20000));
    EXPECT_EQ(Eval(B, P).toString(), QStringLiteral("rgb(0, 0, 0)"));
    EXPECT_EQ(Main->Pages().BrowserStatesOf(B)->UserStyleSheet, QStringLiteral(" "));

    Run(*Main, u"actionBrowserStyleSheetDefault"_qs);
    EXPECT_TRUE(WaitUntil([&] { return Server.Count("/s") == 2; }));
    ASSERT_TRUE(WaitUntil([&] { return !B->page()->isLoading(); }));
    EXPECT_TRUE(WaitUntil([&] { return Eval(B, Body).toString() == QLatin1String("rgb(255, 0, 0)"); }, 20000));
    EXPECT_EQ(Main->Pages().BrowserStatesOf(B)->UserStyleSheet, QString());
}

// A style sheet of the css folder becomes the page's user sheet in place of its own sheets; a
// file that is not there changes nothing.
TEST_F(ViewCommandsTest, StyleSheetMenuItem)
{
    TDataFolder D;
    ASSERT_TRUE(QDir().mkpath(D.Data + QStringLiteral("css")));
    {
        QFile F(D.Data + QStringLiteral("css/green.css"));
        ASSERT_TRUE(F.open(QIODevice::WriteOnly));
        F.write("/* 緑の段落 */ p { color: rgb(0, 128, 0) }");
    }
    TPageServer Server;
    Server.Page("/s", Html("S", "<style>body { color: rgb(255, 0, 0) }</style>", "<p id=p>styled</p>"));
    auto Main = NewWindow();
    ASSERT_EQ(Main->DataPath(), D.Data);
    TEmbeddedWB* B = Main->Pages().OpenURL(Server.URL("/s"), nullptr, true);
    ASSERT_TRUE(Loaded(*Main, B, "S"));
    auto View = RegisterViewCommands(Main->CommandHandlers(), *Main);
    const QString Body = QStringLiteral("getComputedStyle(document.body).color");
    const QString P = QStringLiteral("getComputedStyle(document.getElementById('p')).color");

    View->StyleSheetMenuClick(QStringLiteral("none.css"));
    EXPECT_EQ(Main->Pages().BrowserStatesOf(B)->UserStyleSheet, QString());
    View->StyleSheetMenuClick(QStringLiteral("green.css"));
    EXPECT_EQ(Main->Pages().BrowserStatesOf(B)->UserStyleSheet, QStringLiteral("/* 緑の段落 */ p { color: rgb(0, 128, 0) }"));
    EXPECT_TRUE(WaitUntil([&] { return Eval(B, P).toString() == QLatin1String("rgb(0, 128, 0)"); }, 20000));
    EXPECT_EQ(Eval(B, Body).toString(), QStringLiteral("rgb(0, 0, 0)"));
}
