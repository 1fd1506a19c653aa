#include "browser/commands/ActionRegistry.h"
#include "browser/commands/MainCommandSet.h"
#include "browser/pages/BrowserStates.h"
#include "support/MainWindowFixture.h"

#include <QAction>
#include <QLineEdit>

namespace {

class MainZoomTest : public MainWindowFixture {
protected:
    static int Number(const QVariant& V) { return V.isValid() ? V.toInt() : -1; }
};

const char* const Dangerous = "<img/src=x/onerror=window.ran=1>'\"z";

}  // namespace

// The body zoom steps from 100 when the page has none, is set absolutely, never goes to 0 or
// below, and reads a percentage the page wrote itself.
TEST_F(MainZoomTest, ZoomStepsAndSetsTheBodyZoom)
{
    TPageServer Server;
    Server.Page("/z", "<html><head><title>Z</title></head><body>text</body></html>");
    auto Main = NewWindow();
    TEmbeddedWB* B = Main->Pages().OpenURL(Server.URL("/z"), nullptr, true);
    ASSERT_TRUE(Loaded(*Main, B, "Z"));
    ASSERT_TRUE(WaitUntil([&] { return Main->Pages().HasActiveHTMLDocument(); }));

    const auto Expect = [&](const char* Text, double Factor) {
        EXPECT_TRUE(WaitUntil([&] { return Main->Pages().ZoomText() == QLatin1String(Text); }, 20000))
            << Main->Pages().ZoomText().toStdString() << " for " << Text;
        EXPECT_DOUBLE_EQ(Eval(B, "parseFloat(document.body.style.zoom)").toDouble(), Factor) << Text;
    };
    Main->Pages().ZoomBy(10);
    Expect("1.10", 1.1);
    Main->Pages().ZoomBy(10);
    Expect("1.20", 1.2);
    Main->Pages().SetZoom(150);
    Expect("1.50", 1.5);
    Main->Pages().ZoomBy(-1000);
    Expect("0.01", 0.01);
    Eval(B, "document.body.style.zoom = '150%'; 1");
    Main->Pages().ZoomBy(10);
    Expect("1.60", 1.6);
}

// Words are marked in the page and its frames, each in its colour, a quoted phrase as one word
// and an empty word taking no colour; a word holding markup and quotes is found as text and
// runs nothing. The marks come back after a reload.
TEST_F(MainZoomTest, HighlightingMarksWordsAsTextOnly)
{
    TPageServer Server;
    Server.Page("/h", "<html><head><title>H</title></head><body><p id=p>one two words three</p>"
                      "<p>a &lt;img/src=x/onerror=window.ran=1&gt;'\"z b &lt;img/src=x/onerror=window.ran=1&gt;'\"z</p>"
                      "<iframe id=f src='/inner'></iframe></body></html>");
    Server.Page("/inner", "<html><body>inner two words</body></html>");
    auto Main = NewWindow();
    TEmbeddedWB* B = Main->Pages().OpenURL(Server.URL("/h"), nullptr, true);
    ASSERT_TRUE(Loaded(*Main, B, "H"));
    ASSERT_TRUE(WaitUntil([&] { return Server.Count("/inner") == 1 && Main->Pages().HasActiveHTMLDocument(); }));

    const QString Words = QStringLiteral("\"two words\" \"\" ") + QString::fromUtf8(Dangerous);
    Main->Pages().HighlightWords(B, Words);
    const QString Count = QStringLiteral("document.querySelectorAll('span#Wendlarix').length");
    const QString FrameCount =
        QStringLiteral("document.getElementById('f').contentDocument.querySelectorAll('span#Wendlarix').length");
    ASSERT_TRUE(WaitUntil([&] { return Number(Eval(B, Count)) == 3; }, 20000)) << Number(Eval(B, Count));
    EXPECT_EQ(Number(Eval(B, FrameCount)), 1);
    const QStringList Marks = Eval(B, "Array.from(document.querySelectorAll('span#Wendlarix'))"
                                      ".map(function (s) { return s.textContent + '|' + s.getAttribute('style'); })")
                                  .toStringList();
    EXPECT_EQ(Marks, QStringList({QStringLiteral("two words|background-color: #80FFFF"),
                                  QString::fromUtf8(Dangerous) + QStringLiteral("|background-color: #FFFF80"),
                                  QString::fromUtf8(Dangerous) + QStringLiteral("|background-color: #FFFF80")}));
    EXPECT_EQ(Eval(B, "document.getElementsByTagName('img').length").toInt(), 0);
    EXPECT_EQ(Eval(B, "typeof window.ran").toString(), QStringLiteral("undefined"));
    EXPECT_TRUE(Main->Pages().BrowserStatesOf(B)->Highlight);
    EXPECT_EQ(Main->Pages().BrowserStatesOf(B)->HighlightText, Words);

    B->reload();
    ASSERT_TRUE(WaitUntil([&] { return Number(Eval(B, Count)) == 3; }, 20000));
    EXPECT_EQ(Eval(B, "typeof window.ran").toString(), QStringLiteral("undefined"));
}

// The window's highlight command marks the search box's words in the page and its frame (text
// inside noscript stays as it is); marking again nests the spans, and the command's second run
// unwraps every span of the page and the frame and gives both their markup back.
TEST_F(MainZoomTest, HighlightCommandNestsMarksAndTakesEveryOneAway)
{
    TPageServer Server;
    Server.Page("/h", "<html><head><title>H</title></head><body><p>alpha beta <b>alpha</b></p>"
                      "<noscript>alpha</noscript><iframe id=f src='/inner'></iframe></body></html>");
    Server.Page("/inner", "<html><body><p>inner alpha</p></body></html>");
    auto Main = NewWindow();
    TEmbeddedWB* B = Main->Pages().OpenURL(Server.URL("/h"), nullptr, true);
    ASSERT_TRUE(Loaded(*Main, B, "H"));
    ASSERT_TRUE(WaitUntil([&] { return Server.Count("/inner") == 1 && Main->Pages().HasActiveHTMLDocument(); }));
    ASSERT_TRUE(WaitUntil([&] {
        return Eval(B, "document.getElementById('f').contentDocument.body.textContent").toString() ==
               QLatin1String("inner alpha");
    }));
    const QString Body = QStringLiteral("document.body.innerHTML");
    const QString FrameBody = QStringLiteral("document.getElementById('f').contentDocument.body.innerHTML");
    const QString Before = Eval(B, Body).toString(), FrameBefore = Eval(B, FrameBody).toString();
    const QString Count = QStringLiteral("document.querySelectorAll('span#Wendlarix').length");
    const QString Nested = QStringLiteral("document.querySelectorAll('span#Wendlarix > span#Wendlarix').length");
    const QString FrameCount =
        QStringLiteral("document.getElementById('f').contentDocument.querySelectorAll('span#Wendlarix').length");

    auto* Box = Main->findChild<QLineEdit*>(QStringLiteral("comboSearchText"));
    ASSERT_TRUE(Box);
    Box->setText(QStringLiteral("alpha"));
    QAction* Command = Main->Actions().Action(u"actionBrowserPageHighlight");
    ASSERT_TRUE(Command);
    // The command runs as the menu offers it: after the state pass has enabled it.
    const auto Run = [&] {
        Main->CommandSet().UpdateStates();
        ASSERT_TRUE(Command->isEnabled());
        Command->trigger();
    };
    Run();
    ASSERT_TRUE(WaitUntil([&] { return Number(Eval(B, FrameCount)) == 1; }, 20000));
    EXPECT_EQ(Number(Eval(B, Count)), 2);
    EXPECT_EQ(Eval(B, "document.querySelector('noscript').innerHTML").toString(), QStringLiteral("alpha"));
    ASSERT_TRUE(Main->Pages().BrowserStatesOf(B)->Highlight);

    Main->Pages().HighlightWords(B, QStringLiteral("alpha"));
    ASSERT_TRUE(WaitUntil([&] { return Number(Eval(B, FrameCount)) == 2; }, 20000));
    EXPECT_EQ(Number(Eval(B, Count)), 4);
    EXPECT_EQ(Number(Eval(B, Nested)), 2);

    Run();
    ASSERT_TRUE(WaitUntil([&] { return Number(Eval(B, Count)) == 0 && Number(Eval(B, FrameCount)) == 0; }, 20000));
    EXPECT_EQ(Eval(B, Body).toString(), Before);
    EXPECT_EQ(Eval(B, FrameBody).toString(), FrameBefore);
    EXPECT_FALSE(Main->Pages().BrowserStatesOf(B)->Highlight);
}
