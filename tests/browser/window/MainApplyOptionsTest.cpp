// The options carried into a running window: the tab strip's place and form, the PageRank
// panel, list capacities, the user agent the server sees, the address and search bars, the
// link bar's pictures, the tray icon, gestures and the generated menus, also when the options
// dialog replaced the options.
#include "bookmarks/BookmarkTrees.h"
#include "bookmarks/SearchEngines.h"
#include "bookmarks/SearchTexts.h"
#include "browser/address/IEAddress.h"
#include "browser/address/LinkBar.h"
#include "browser/address/MainAddressBar.h"
#include "browser/frame/MainStatusBar.h"
#include "browser/input/MainInput.h"
#include "browser/window/MainMenus.h"
#include "browser/window/MainTrayIcon.h"
#include "controls/FlatTabs.h"
#include "platform/ImageList.h"
#include "settings/OptionIndexes.h"
#include "support/DataFolder.h"
#include "support/MainWindowFixture.h"
#include "support/StoreTesting.h"
#include "support/TrayIconChecks.h"

#include <QBoxLayout>
#include <QDir>
#include <QMenu>
#include <QStackedWidget>
#include <QSystemTrayIcon>
#include <QTest>
#include <QToolButton>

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
    // What the options dialog's OK does: the live options become New (Change made on a copy),
    // and the window is told with the options they replaced.
    void ApplyChanged(const std::function<void(TWendlarixOptions& New)>& Change)
    {
        TWendlarixOptions* Live = Main->MainOptions();
        auto Old = std::make_unique<TWendlarixOptions>();
        Old->AssignOptions(Live);
        Change(*Live);
        Main->ApplyOptions(Old.get());
    }
    // A window made anew over the data folder as it now is.
    void Restart()
    {
        Main->Pages().CloseAllPages();
        Main.reset();
        Main = NewWindow();
    }
    TMainAddressBar& Bar() { return *TMainAddressBar::Of(*Main); }
    // Whether the tab strip (the panel's row that holds it) stands below the page area.
    bool StripBelow()
    {
        QWidget* Row = Main->Pages().TabStrip();
        while (Row->parentWidget() != Main->PagePanel())
            Row = Row->parentWidget();
        auto* L = qobject_cast<QBoxLayout*>(Main->PagePanel()->layout());
        return L->indexOf(Row) > L->indexOf(Main->Pages().PageArea());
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

namespace {

// A link-bar folder of two bookmarks with the shipped bookmark pictures, an address-bar menu of
// two items and a submenu, and a script in the data folder.
void WriteWindowFiles(const TDataFolder& D)
{
    QFile::copy(QStringLiteral(WLX_SHIPPED_DEFAULTS "/Bookmark.bmp"), D.Defaults + QStringLiteral("Bookmark.bmp"));
    auto T = TCustomTree::New<TBookmarkMenuTree>();
    TBaseBookmarkNode* Links = T->AddNode(nullptr, amAddChildLast, ntFolder);
    Links->SetCaption(QStringLiteral("Links"));
    for (int I = 0; I < 2; ++I) {
        auto* B = static_cast<TBookmarkItemNode*>(T->AddNode(Links, amAddChildLast, ntItem));
        B->SetCaption(QStringLiteral("Link %1").arg(I));
        B->Href = QStringLiteral("http://127.0.0.1:9/%1").arg(I);
    }
    T->GetRootNode()->SetSpecialFolderSilently(2, static_cast<TBookmarkFolderNode*>(Links));
    T->SaveToXMLFile(D.Data + QStringLiteral("Bookmark.xml"));
    WriteFileBytes(D.Data + QStringLiteral("AddressBarMenu.ini"),
                   "Open | http://127.0.0.1:9/?{URL}\r\nAgain | http://127.0.0.1:9/again?{URL}\r\n"
                   "[Sub\r\nInner | http://127.0.0.1:9/inner?{URL}\r\n]\r\n");
    QDir().mkpath(D.Data + QStringLiteral("scripts"));
    WriteFileBytes(D.Data + QStringLiteral("scripts/one.js"), "// nothing\n");
}

// Captions and whether each item shows a picture, in menu order.
QStringList MenuShape(QMenu* Menu)
{
    QStringList R;
    for (QAction* A : Menu->actions())
        R << A->text() + (A->icon().isNull() ? QString() : QStringLiteral(" [image]"));
    return R;
}

}  // namespace

// Every step that sets a property of the window shows the option it reads, switched one way
// and then the other through the options dialog's path (with the replaced options).
TEST_F(MainApplyOptionsTest, EachStepShowsItsOptionInTheWindow)
{
    WriteWindowFiles(D);
    Restart();
    Main->show();
    ASSERT_TRUE(WaitUntil([&] { return Main->ActivateInitDone(); }));
    TMainTrayIcon* Tray = TMainTrayIcon::Of(*Main);
    TMainLinkBar* Links = TMainLinkBar::Of(*Main);
    ASSERT_TRUE(Tray && Links && TMainInput::Of(*Main));
    ASSERT_EQ(Links->Buttons().size(), 2);
    Tray->SetTrayAvailable(true);
    Bar().AddressBox()->SetItems({QStringLiteral("a.example"), QStringLiteral("b.example"), QStringLiteral("c.example")});
    struct TStep {
        const char* Name;
        std::function<void(TWendlarixOptions&, bool On)> Set;
        std::function<bool(bool On)> Shown;
    };
    const TStep Steps[] = {
        // A shorter list loses its oldest addresses; a longer limit brings none back.
        {"5 typed addresses kept", [](TWendlarixOptions& O, bool On) { O.Browser->SetInteger(I::Browser::MaxDropdownHistory, On ? 2 : 40); },
         [&](bool On) {
             TIEAddress* Box = Bar().AddressBox();
             return Box->MaxDropDownCount == (On ? 2 : 40) && Box->Items().size() == (On ? 2 : 3) &&
                    Box->Items().first() == u"a.example";
         }},
        {"7/18 minimize to tray", [](TWendlarixOptions& O, bool On) { O.General->SetBoolean(I::General::MinimizeToTray, On); },
         [&](bool On) { return Tray->MinimizeToTray() == On; }},
        {"10 tab strip below", [](TWendlarixOptions& O, bool On) { O.Browser->Tab->SetBoolean(I::BrowserTab::BottomStyle, On); },
         [&](bool On) { return StripBelow() == On && Main->Pages().TabStrip()->TabPosition() == (On ? tpBottom : tpTop); }},
        {"12 gestures", [](TWendlarixOptions& O, bool On) { O.Browser->Mouse->SetBoolean(I::BrowserMouse::GestureAllow, On); },
         [&](bool On) { return TMainInput::Of(*Main)->Gestures().Enabled() == On; }},
        {"17 address rows", [](TWendlarixOptions& O, bool On) { O.AddressBar->SetInteger(I::AddressBar::MaxCount, On ? 7 : 40); },
         [&](bool On) { return Bar().AddressBox()->maxVisibleItems() == (On ? 7 : 40); }},
        {"18 tray icon", [](TWendlarixOptions& O, bool On) { O.General->SetBoolean(I::General::ShowTaskTrayIcon, On); },
         [&](bool On) { return Tray->Icon()->isVisible() == On; }},
        {"19 address-bar menu", [](TWendlarixOptions& O, bool On) { O.AddressBar->SetBoolean(I::AddressBar::UseExtendedMenu, On); },
         [&](bool On) { return Bar().AddressBarMenu()->actions().size() == (On ? 3 : 0); }},
        {"20 engine box pops the menu", [](TWendlarixOptions& O, bool On) { O.SearchBar->SetBoolean(I::SearchBar::ForcePopup, On); },
         [&](bool On) { return Bar().EngineBoxForcePopup() == On; }},
        {"22 engine menu pictures", [](TWendlarixOptions& O, bool On) { O.SearchBar->SetBoolean(I::SearchBar::PopupShowImage, On); },
         [&](bool On) { return Bar().SearchEngineMenuHasImages() == On; }},
        {"23 search box picture", [](TWendlarixOptions& O, bool On) { O.SearchBar->SetBoolean(I::SearchBar::ComboShowImage, On); },
         [&](bool On) { return Bar().SearchTextHasImages() == On; }},
        {"24 link bar pictures", [](TWendlarixOptions& O, bool On) { O.LinkBar->SetBoolean(I::LinkBar::ShowImage, On); },
         [&](bool On) {
             const QList<QToolButton*> Buttons = Links->Buttons();
             return Links->ShowImages() == On &&
                    std::all_of(Buttons.begin(), Buttons.end(), [&](QToolButton* Button) { return Button->icon().isNull() != On; });
         }},
    };
    for (const bool On : {false, true}) {
        ApplyChanged([&](TWendlarixOptions& O) {
            for (const TStep& S : Steps)
                S.Set(O, On);
        });
        for (const TStep& S : Steps)
            EXPECT_TRUE(S.Shown(On)) << S.Name << (On ? " on" : " off");
    }
    Main->Terminate();
}

// At start the address-bar menu is built when the extended menu is on; with it off and no
// options replaced, a menu that stands is left as it is.
TEST_F(MainApplyOptionsTest, AddressBarMenuAtStartIsBuiltOnlyWhenSwitchedOn)
{
    WriteWindowFiles(D);
    Restart();
    ASSERT_EQ(Bar().AddressBarMenu()->actions().size(), 3);
    Main->MainOptions()->AddressBar->SetBoolean(I::AddressBar::UseExtendedMenu, false);
    Main->ApplyOptions();
    EXPECT_EQ(Bar().AddressBarMenu()->actions().size(), 3);

    WriteFileBytes(D.Data + QStringLiteral("Wendlarix.ini"), "[AddressBar]\r\nUseExtendedMenu=False\r\n");
    Restart();
    EXPECT_TRUE(Bar().AddressBarMenu()->actions().isEmpty());
}

// Switching scripts on or off empties the scripts menu; it is filled again, its items enabled
// by the new switch, when it next opens. Options that leave the switch alone keep the menu.
TEST_F(MainApplyOptionsTest, AllowScriptChangeEmptiesTheScriptsMenuUntilItOpens)
{
    WriteWindowFiles(D);
    Restart();
    TMainMenus* Menus = Main->Menus();
    ASSERT_TRUE(Menus);
    QMenu* Scripts = Menus->ScriptsMenu();
    Menus->RebuildScriptsMenu();
    ASSERT_EQ(Scripts->actions().size(), 1);
    EXPECT_FALSE(Scripts->actions().first()->isEnabled());

    ApplyChanged([](TWendlarixOptions& O) { O.Browser->SetBoolean(I::Browser::PageRank, false); });
    EXPECT_EQ(Scripts->actions().size(), 1);
    ApplyChanged([](TWendlarixOptions& O) { O.General->SetBoolean(I::General::AllowScript, true); });
    EXPECT_TRUE(Scripts->actions().isEmpty());
    Scripts->popup(QPoint(10, 10));
    ASSERT_TRUE(WaitUntil([&] { return Scripts->isVisible(); }));
    ASSERT_EQ(Scripts->actions().size(), 1);
    EXPECT_EQ(Scripts->actions().first()->text(), QStringLiteral("one.js"));
    EXPECT_TRUE(Scripts->actions().first()->isEnabled());
    Scripts->close();
    // Opened once more, it is not built a second time.
    Scripts->popup(QPoint(10, 10));
    ASSERT_TRUE(WaitUntil([&] { return Scripts->isVisible(); }));
    EXPECT_EQ(Scripts->actions().size(), 1);
    Scripts->close();
}

// Engine menu: before the first activation a change of PopupShowImage makes the menu anew;
// after it only the pictures change, and the captions keep the form they were built with.
TEST_F(MainApplyOptionsTest, EngineMenuIsMadeAnewOnlyBeforeTheFirstActivation)
{
    WriteFileBytes(D.Data + QStringLiteral("Wendlarix.ini"), "[SearchBar]\r\nPopupShowImage=False\r\n");
    Restart();
    auto Engines = TCustomTree::New<TSearchEngineTree>();
    Engines->CurrentClassID = TSearchEngineNode::EngineClassID;
    for (const char* Title : {"A", "B"}) {
        auto* E = static_cast<TSearchEngineNode*>(Engines->TCustomTree::AddChild(nullptr));
        E->Title = QString::fromLatin1(Title);
        E->First = QStringLiteral("http://127.0.0.1:9/?q=");
        E->Icon = 0;
    }
    Main->Stores().ReplaceSearchTrees(std::move(Engines), TCustomTree::New<TSearchTextTree>());
    QImage Red(16, 16, QImage::Format_ARGB32);
    Red.fill(Qt::red);
    Bar().SearchEngineImages()->Add(Red);

    QMenu* First = Bar().SearchEngineMenu();
    EXPECT_FALSE(Bar().SearchEngineMenuAttached());
    ApplyChanged([](TWendlarixOptions& O) { O.SearchBar->SetBoolean(I::SearchBar::PopupShowImage, true); });
    QMenu* Second = Bar().SearchEngineMenu();
    EXPECT_NE(Second, First);
    EXPECT_TRUE(Bar().SearchEngineMenuAttached());
    EXPECT_TRUE(Bar().SearchEngineMenuHasImages());

    Main->show();
    ASSERT_TRUE(WaitUntil([&] { return Main->ActivateInitDone(); }));
    ApplyChanged([](TWendlarixOptions& O) { O.SearchBar->SetBoolean(I::SearchBar::PopupShowImage, false); });
    EXPECT_EQ(Bar().SearchEngineMenu(), Second);
    EXPECT_FALSE(Bar().SearchEngineMenuHasImages());
    // Built without pictures when it first shows, once: the captions carry their keys.
    Bar().comboSearchEnginePopup();
    ASSERT_TRUE(WaitUntil([&] { return Second->isVisible(); }));
    Second->close();
    const QStringList Plain{QStringLiteral("&0: A"), QStringLiteral("&1: B")};
    EXPECT_EQ(MenuShape(Second), Plain);
    ApplyChanged([](TWendlarixOptions& O) { O.SearchBar->SetBoolean(I::SearchBar::PopupShowImage, true); });
    EXPECT_EQ(Bar().SearchEngineMenu(), Second);
    EXPECT_EQ(MenuShape(Second), (QStringList{QStringLiteral("&0: A [image]"), QStringLiteral("&1: B [image]")}));
    Bar().comboSearchEnginePopup();
    ASSERT_TRUE(WaitUntil([&] { return Second->isVisible(); }));
    Second->close();
    EXPECT_EQ(Second->actions().size(), 2);
    Main->Terminate();
}

// Without ForcePopup a left press on the engine box opens the engine list and a second press
// closes it; with it a click pops up the engine menu and opens no list.
TEST_F(MainApplyOptionsTest, EngineBoxOpensTheListOrPopsTheMenu)
{
    Main->show();
    ASSERT_TRUE(WaitUntil([&] { return Main->ActivateInitDone(); }));
    QToolButton* Box = Bar().EngineBox();
    QTest::mousePress(Box, Qt::LeftButton);
    ASSERT_NE(Bar().SearchEngineDropDown(), nullptr);
    QTest::mouseRelease(Box, Qt::LeftButton);
    EXPECT_NE(Bar().SearchEngineDropDown(), nullptr);
    Bar().comboSearchEngineDropDown();
    EXPECT_TRUE(WaitUntil([&] { return Bar().SearchEngineDropDown() == nullptr; }));

    ApplyChanged([](TWendlarixOptions& O) { O.SearchBar->SetBoolean(I::SearchBar::ForcePopup, true); });
    QTest::mouseClick(Box, Qt::LeftButton);
    ASSERT_TRUE(WaitUntil([&] { return Bar().SearchEngineMenu()->isVisible(); }));
    EXPECT_EQ(Bar().SearchEngineDropDown(), nullptr);
    Bar().SearchEngineMenu()->close();
    Main->Terminate();
}

// With MinimizeToTray the minimized window hides into the tray icon and a click on the icon
// brings it back; without a notification area it only minimizes, and without the option the
// icon never shows.
TEST_F(MainApplyOptionsTest, MinimizingHidesTheWindowIntoTheTrayIcon)
{
    Main->show();
    ASSERT_TRUE(WaitUntil([&] { return Main->ActivateInitDone(); }));
    TMainTrayIcon* Tray = TMainTrayIcon::Of(*Main);
    ASSERT_TRUE(Tray);
    Tray->SetTrayAvailable(true);
    // Whatever is queued now has run once this returns.
    const auto Settle = [&] {
        bool Done = false;
        QMetaObject::invokeMethod(Main.get(), [&] { Done = true; }, Qt::QueuedConnection);
        return WaitUntil([&] { return Done; });
    };

    Main->showMinimized();
    ASSERT_TRUE(Settle());
    EXPECT_TRUE(Main->isVisible());
    EXPECT_FALSE(Tray->Icon()->isVisible());
    Main->showNormal();

    ApplyChanged([](TWendlarixOptions& O) { O.General->SetBoolean(I::General::MinimizeToTray, true); });
    Main->showMinimized();
    ASSERT_TRUE(WaitUntil([&] { return !Main->isVisible(); }));
    ExpectHiddenInTray(*Main, *Tray);
    ExpectClickBringsBack(*Main, *Tray);

    Tray->SetTrayAvailable(false);
    Main->showMinimized();
    ASSERT_TRUE(Settle());
    EXPECT_TRUE(Main->isVisible());
    EXPECT_TRUE(Main->isMinimized());
    Main->showNormal();
    Main->Terminate();
}
