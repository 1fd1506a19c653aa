#include "browser/pages/BrowserStates.h"
#include "platform/Graphics.h"
#include "settings/WendlarixOptions.h"
#include "support/MainWindowFixture.h"

#include <QMenu>
#include <QMimeData>
#include <QStackedWidget>
#include <QTest>
#include <thread>

namespace {

class MainTabsTest : public MainWindowFixture {
protected:
    static QPoint Centre(TformMain& Main, int Index) { return Main.Pages().TabStrip()->GetTabRect(Index).ToQRect().center(); }
};

}  // namespace

// The default mouse actions on tabs: a double click switches the tab's lock, a locked tab shows
// the lock image on the locked-tab colour, a middle click closes a tab (a locked one stays), the
// right button opens the tab menu for that tab, and the hint follows the tab under the pointer.
TEST_F(MainTabsTest, MouseActionsAndTheLockedTabsLook)
{
    auto Main = NewWindow();
    Main->show();
    Main->Pages().OpenURLs(QStringList{QStringLiteral("about:blank#a"), QStringLiteral("about:blank#b"),
                               QStringLiteral("about:blank#c")});
    ASSERT_EQ(Main->Pages().TabStrip()->Tabs()->Count(), 3);
    ASSERT_TRUE(Main->Pages().TabStrip()->isVisible());
    ASSERT_TRUE(WaitUntil([&] { return !Tab(*Main, 0)->page()->isLoading() && !Tab(*Main, 2)->page()->isLoading(); }));
    EXPECT_EQ(Main->Pages().TabImageIndex(0), 1);  // shown, so read
    EXPECT_EQ(Main->Pages().TabImageIndex(1), 0);

    QTest::mouseDClick(Main->Pages().TabStrip(), Qt::LeftButton, {}, Centre(*Main, 1));
    TEmbeddedWB* Second = Tab(*Main, 1);
    EXPECT_TRUE(Main->Pages().BrowserStatesOf(Second)->NavigateLock);
    EXPECT_EQ(Main->Pages().TabStates().TargetIndex, -1);
    EXPECT_EQ(Main->Pages().TabImageIndex(1), 3);

    ASSERT_TRUE(WaitUntil([&] { return Main->Pages().TabStrip()->height() > 0 && Main->Pages().TabStrip()->width() > 0; }));
    const QImage Strip = Main->Pages().TabStrip()->grab().toImage();
    const QRect Locked = Main->Pages().TabStrip()->GetTabRect(1).ToQRect();
    const QRect Plain = Main->Pages().TabStrip()->GetTabRect(2).ToQRect();
    const QColor LockedColour = ColorToQColor(Main->Pages().TabStrip()->Colors()->LockedTabColor());
    EXPECT_EQ(Strip.pixelColor(Locked.right() - 3, Locked.bottom() - 3).rgb(), LockedColour.rgb());
    EXPECT_NE(Strip.pixelColor(Plain.right() - 3, Plain.bottom() - 3).rgb(), LockedColour.rgb());

    QTest::mouseClick(Main->Pages().TabStrip(), Qt::MiddleButton, {}, Centre(*Main, 1));
    EXPECT_EQ(Main->Pages().TabStrip()->Tabs()->Count(), 3);
    QTest::mouseClick(Main->Pages().TabStrip(), Qt::MiddleButton, {}, Centre(*Main, 2));
    EXPECT_EQ(Main->Pages().TabStrip()->Tabs()->Count(), 2);
    EXPECT_EQ(Main->Pages().BrowserCount(), 2);

    QTest::mouseClick(Main->Pages().TabStrip(), Qt::RightButton, {}, Centre(*Main, 0));
    EXPECT_TRUE(Main->Pages().TabMenu()->isVisible());
    EXPECT_EQ(Main->Pages().TabStates().TargetIndex, 0);
    Main->Pages().TabMenu()->hide();

    QTest::mouseMove(Main->Pages().TabStrip(), Centre(*Main, 1));
    EXPECT_EQ(Main->Pages().TabStrip()->Hint(), Main->Pages().TabStrip()->Tabs()->Strings(1));
    // A press and a move inside the drag distance start no drag.
    QTest::mousePress(Main->Pages().TabStrip(), Qt::LeftButton, {}, Centre(*Main, 0));
    EXPECT_EQ(Main->Pages().DragStart(), Centre(*Main, 0));
    QTest::mouseMove(Main->Pages().TabStrip(), Centre(*Main, 0) + QPoint(1, 0));
    EXPECT_EQ(Main->Pages().DragStart(), Centre(*Main, 0));
    QTest::mouseRelease(Main->Pages().TabStrip(), Qt::LeftButton, {}, Centre(*Main, 0) + QPoint(1, 0));
    EXPECT_EQ(Main->Pages().DragStart(), QPoint(-1, -1));
}

// A dragged tab carries its address as a URL and as text, its title in the Mozilla URL form
// (UTF-16, so nothing is lost) and the mark of this process's strip.
TEST_F(MainTabsTest, DraggedTabCarriesAddressAndTitle)
{
    TPageServer Server;
    Server.Page("/t", "<html><head><title>日本語 title</title></head><body></body></html>");
    auto Main = NewWindow();
    TEmbeddedWB* B = Main->Pages().OpenURL(Server.URL("/t"), nullptr, true);
    ASSERT_TRUE(Loaded(*Main, B, QStringLiteral("日本語 title")));
    std::unique_ptr<QMimeData> Data(Main->Pages().CreateTabMimeData(0));
    ASSERT_TRUE(Data);
    EXPECT_EQ(Data->urls(), QList<QUrl>{QUrl(Server.URL("/t"))});
    EXPECT_EQ(Data->text(), Server.URL("/t"));
    const QByteArray Moz = Data->data(QStringLiteral("text/x-moz-url"));
    EXPECT_EQ(QString::fromUtf16(reinterpret_cast<const char16_t*>(Moz.constData()), Moz.size() / 2),
              Server.URL("/t") + QStringLiteral("\n日本語 title"));
    EXPECT_TRUE(Data->hasFormat(QStringLiteral("application/x-wendlarix-tab")));
    EXPECT_EQ(Main->Pages().CreateTabMimeData(1), nullptr);
}

// The update the changing event begins ends with the change, and also when no change follows.
TEST_F(MainTabsTest, ChangingIsBalancedWithOrWithoutAChange)
{
    auto Main = NewWindow();
    Main->Pages().OpenURLs(QStringList{QStringLiteral("about:blank#a"), QStringLiteral("about:blank#b")});
    bool Allow = true;
    Main->Pages().FlatTabsChanging(Main->Pages().TabStrip(), Allow);
    EXPECT_EQ(Main->Pages().TabStrip()->Tabs()->UpdateDepth(), 1);
    Main->Pages().TabStrip()->SetActiveIndex(1);
    EXPECT_EQ(Main->Pages().TabStrip()->Tabs()->UpdateDepth(), 0);

    Main->Pages().FlatTabsChanging(Main->Pages().TabStrip(), Allow);
    EXPECT_EQ(Main->Pages().TabStrip()->Tabs()->UpdateDepth(), 1);
    QCoreApplication::processEvents();
    EXPECT_EQ(Main->Pages().TabStrip()->Tabs()->UpdateDepth(), 0);
    Main->Pages().TabStrip()->SetActiveIndex(0);
    EXPECT_EQ(Main->Pages().TabStrip()->Tabs()->UpdateDepth(), 0);
    EXPECT_EQ(Main->Pages().PageArea()->currentWidget(), Tab(*Main, 0));
}

// Draws docs/pages.png (or $WLX_PAGES_SHOT): a window with several tabs, one still loading and
// one navigate-locked. Run by hand under a display (see the README).
TEST_F(MainTabsTest, DISABLED_PagesShot)
{
    QString File = qEnvironmentVariable("WLX_PAGES_SHOT");
    if (File.isEmpty())
        File = QStringLiteral(WLX_SOURCE_ROOT "/docs/pages.png");
    TPageServer Server;
    const std::pair<const char*, const char*> Pages[] = {
        {"/home", "ホーム"}, {"/news", "ニュース - 今日の話題"}, {"/weather", "天気予報"}, {"/about", "Wendlarix について"}};
    for (const auto& [Path, Title] : Pages)
        Server.Page(Path, QByteArray("<html><head><title>") + Title +
                              "</title></head><body style='font-family: sans-serif'><h1>" + Title +
                              "</h1><p>127.0.0.1 から配信されたページです。</p></body></html>");
    TTestServer Slow([](TTestConn& C) {
        if (C.ReadHead().isEmpty())
            return;
        std::this_thread::sleep_for(std::chrono::seconds(8));
    });
    auto Main = NewWindow();
    QFont F(QStringLiteral("Noto Sans CJK JP"));
    F.setPixelSize(12);
    Main->setFont(F);
    Main->Pages().TabStrip()->setFont(F);
    Main->resize(900, 520);
    Main->show();
    QStringList URLs;
    for (const auto& [Path, Title] : Pages)
        URLs.append(Server.URL(Path));
    URLs.insert(2, QString::fromLatin1(Slow.Base() + "/slow"));
    Main->Pages().OpenURLs(URLs);
    for (int I : {0, 1, 3, 4})
        ASSERT_TRUE(WaitUntil([&] { return !Tab(*Main, I)->page()->isLoading(); }));
    for (int I : {0, 1, 3, 4})
        ASSERT_TRUE(Loaded(*Main, Tab(*Main, I), QString::fromUtf8(Pages[I > 2 ? I - 1 : I].second)))
            << Tab(*Main, I)->DocumentTitle().toStdString();
    Main->Pages().BrowserStatesOf(Tab(*Main, 1))->NavigateLock = true;
    Main->Pages().ActivateBrowserTab(3);
    QTest::qWait(1500);
    ASSERT_EQ(Main->Pages().TabImageIndex(2), 4);
    ASSERT_TRUE(Main->grab().save(File, "PNG"));
    Main->Pages().CloseAllPages();
}
