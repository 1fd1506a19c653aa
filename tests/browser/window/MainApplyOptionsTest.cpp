// The options carried into a running window: the tab strip's place and form, the PageRank
// panel, list capacities, and the user agent the server sees.
#include "browser/frame/MainStatusBar.h"
#include "controls/FlatTabs.h"
#include "settings/OptionIndexes.h"
#include "support/DataFolder.h"
#include "support/MainWindowFixture.h"

#include <QBoxLayout>
#include <QStackedWidget>

namespace {

namespace I = OptionIndex;

class MainApplyOptionsTest : public MainWindowFixture {
protected:
    void SetUp() override { Main = NewWindow(); }
    void TearDown() override
    {
        if (Main)
            Main->Pages().CloseAllPages();
        Main.reset();
    }
    // Whether the tab strip stands below the page area.
    bool StripBelow()
    {
        auto* L = qobject_cast<QBoxLayout*>(Main->PagePanel()->layout());
        return L->indexOf(Main->Pages().TabStrip()) > L->indexOf(Main->Pages().PageArea());
    }
    TDataFolder D;
    std::unique_ptr<TformMain> Main;
};

}  // namespace

TEST_F(MainApplyOptionsTest, StripPanelAndCapacitiesFollowTheOptions)
{
    TWendlarixOptions& O = *Main->MainOptions();
    EXPECT_FALSE(StripBelow());
    O.Browser->Tab->SetBoolean(I::BrowserTab::BottomStyle, true);
    O.Browser->Tab->SetBoolean(I::BrowserTab::MultiLine, true);
    O.Browser->Tab->SetBoolean(I::BrowserTab::AcceptWheel, true);
    O.Browser->Tab->SetInteger(I::BrowserTab::Width, 90);
    O.Browser->SetBoolean(I::Browser::PageRank, false);
    O.General->SetInteger(I::General::MaxRecentryCount, 3);
    O.SearchBar->SetInteger(I::SearchBar::MaxCount, 1);
    TSearchTextTree& Texts = *Main->Stores().SearchTextTree();
    Texts.AddSearchText(QStringLiteral("a"), nullptr);
    Texts.AddSearchText(QStringLiteral("b"), nullptr);
    Main->ApplyOptions();
    TFlatTabControl* Strip = Main->Pages().TabStrip();
    EXPECT_TRUE(StripBelow());
    EXPECT_EQ(Strip->TabPosition(), tpBottom);
    EXPECT_TRUE(Strip->MultiLine());
    EXPECT_TRUE(Strip->WheelTabChange());
    EXPECT_EQ(Strip->TabWidth(), 90);
    EXPECT_FALSE(Main->StatusBar()->Panels().Items(spPageRank)->Visible());
    EXPECT_EQ(Main->Stores().RecentryList()->MaxCount(), 3);
    EXPECT_EQ(Texts.Root()->ChildCount(), 1);

    O.Browser->Tab->SetBoolean(I::BrowserTab::BottomStyle, false);
    O.Browser->SetBoolean(I::Browser::PageRank, true);
    Main->ApplyOptions();
    EXPECT_FALSE(StripBelow());
    EXPECT_EQ(Strip->TabPosition(), tpTop);
    EXPECT_TRUE(Main->StatusBar()->Panels().Items(spPageRank)->Visible());
}

// The user agent reaches the server without control characters; an empty one is the engine's.
TEST_F(MainApplyOptionsTest, UserAgentReachesPageRequests)
{
    TRecorder Agents;
    TTestServer Server([&](TTestConn& C) {
        const QByteArray Head = C.ReadHead();
        if (Head.isEmpty())
            return;
        for (const QByteArray& L : Head.split('\n'))
            if (L.toLower().startsWith("user-agent:"))
                Agents.Add(Head.split(' ').value(1) + " " + L.mid(11).trimmed());
        const QByteArray Body = "<html><head><title>" + Head.split(' ').value(1).mid(1) + "</title></head></html>";
        C.Send("HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nConnection: close\r\nContent-Length: " +
               QByteArray::number(Body.size()) + "\r\n\r\n" + Body);
    });
    // The user agent the last request of Path carried (the engine fetches the icon beside).
    auto AgentOf = [&](const QByteArray& Path) {
        QByteArray R;
        for (const QByteArray& L : Agents.Items())
            if (L.startsWith(QByteArray(Path + " ")))
                R = L.mid(Path.size() + 1);
        return R;
    };
    const QString Engine = Profile->httpUserAgent();
    const QString Base = QString::fromLatin1(Server.Base());
    Main->MainOptions()->Browser->SetString(I::Browser::UserAgent, QStringLiteral("TestUA/1\r\n\x01"));
    Main->ApplyOptions();
    TEmbeddedWB* B = Main->Pages().OpenURL(Base + QStringLiteral("/one"), nullptr, true);
    ASSERT_TRUE(B && Loaded(*Main, B, QStringLiteral("one")));
    EXPECT_EQ(AgentOf("/one"), "TestUA/1");

    Main->MainOptions()->Browser->SetString(I::Browser::UserAgent, QString());
    Main->ApplyOptions();
    EXPECT_EQ(Profile->httpUserAgent(), Engine);
    B->NavigateTo(Base + QStringLiteral("/two"));
    ASSERT_TRUE(Loaded(*Main, B, QStringLiteral("two")));
    EXPECT_EQ(AgentOf("/two"), Engine.toUtf8());
}
