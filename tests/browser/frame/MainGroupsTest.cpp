#include "bookmarks/BrowserGroups.h"
#include "browser/commands/MainCommandSet.h"
#include "browser/window/MainOptionIndexes.h"
#include "support/DataFolder.h"
#include "settings/WendlarixOptions.h"
#include "support/MainWindowFixture.h"

#include <QApplication>
#include <QGuiApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>

namespace {

class MainGroupsTest : public MainWindowFixture {
protected:
    static QString Blank(const char* Name) { return QStringLiteral("about:blank#") + QLatin1String(Name); }

    // The titles of Group's children, with the addresses of the sites ("title=location").
    static QStringList Entries(const TCustomNode* Group)
    {
        QStringList R;
        for (int I = 0; I < Group->ChildCount(); ++I) {
            const TCustomNode* C = Group->Children(I);
            if (auto* Site = dynamic_cast<const TBrowserSiteNode*>(C))
                R.append(Site->Title + u'=' + Site->GetLocation());
            else
                R.append(static_cast<const TBrowserGroupNode*>(C)->Title);
        }
        return R;
    }
    static TBrowserSiteNode* AddSite(TBrowserGroupTree* Tree, TCustomNode* Parent, const QString& Title, const QString& URL)
    {
        Tree->CurrentClassID = 1;
        auto* Site = static_cast<TBrowserSiteNode*>(Tree->TCustomTree::AddChild(Parent));
        Site->Title = Title;
        Site->Location = URL;
        return Site;
    }
    static void EnableRestore(TformMain& Main)
    {
        Main.MainOptions()->Startup->SetBoolean(OptionIndex::StartupRestoreLastBrowser, true);
        Main.MainOptions()->Confirm->SetBoolean(OptionIndex::Confirm::ApplicationTerminate, false);
    }
};

}  // namespace

// Pages opened in a window become site nodes of the default group in tab order; a closed page
// leaves the tree; a page that navigated elsewhere is kept with its current address. The next
// window with restoring on opens them again in that order, bound to their entries, with the
// placeholder last.
TEST_F(MainGroupsTest, RestartRestoresTheLastPagesInOrder)
{
    TDataFolder D;
    const QString LastWnd = D.Data + "LastWnd.xml";
    {
        auto Main = NewWindow();
        EnableRestore(*Main);
        Main->show();
        Main->MainOptions()->Browser->Tab->SetInteger(OptionIndex::BrowserTab::NewTabPosition, 4);
        Main->Pages().OpenURLs(QStringList{Blank("a"), Blank("b"), Blank("c")});
        ASSERT_EQ(Main->Pages().TabStrip()->Tabs()->Count(), 3);
        TBrowserGroupNode* Node = nullptr;
        ASSERT_TRUE(Main->Groups().FindSiteNodeOfPage(Tab(*Main, 1), Node, 0));
        ASSERT_NE(Node, nullptr);
        EXPECT_EQ(Node, Main->Groups().SiteNodeOfBrowser(Tab(*Main, 1)));
        EXPECT_EQ(Node->Parent(), Main->Groups().DefaultGroup());

        Main->Pages().CloseBrowserTab(1, false);
        Main->Pages().NavigateBrowser(Tab(*Main, 1), Blank("d"));
        ASSERT_TRUE(WaitUntil([&] { return Tab(*Main, 1)->LocationURL() == Blank("d"); }));
        const TCustomNode* Default = Main->Groups().DefaultGroup();
        ASSERT_NE(Default, nullptr);
        EXPECT_EQ(Entries(Default).size(), 2);
        EXPECT_TRUE(Entries(Default).value(0).endsWith(u'=' + Blank("a")));
        EXPECT_TRUE(Entries(Default).value(1).endsWith(u'=' + Blank("d")));
        ASSERT_FALSE(QFileInfo::exists(LastWnd));
        EXPECT_TRUE(Main->close());
    }
    // The close-time save of the open pages wrote it.
    ASSERT_TRUE(QFileInfo(LastWnd).isFile());

    auto Again = NewWindow();
    EXPECT_TRUE(Again->MainOptions()->Startup->GetBoolean(OptionIndex::StartupRestoreLastBrowser));
    Again->show();
    ASSERT_EQ(Again->Pages().BrowserCount(), 2);
    EXPECT_EQ(Again->Pages().Browser(0)->NavigatedURL().toString(), Blank("a"));
    EXPECT_EQ(Again->Pages().Browser(1)->NavigatedURL().toString(), Blank("d"));
    ASSERT_EQ(Again->Pages().TabStrip()->Tabs()->Count(), 2);
    EXPECT_EQ(TabURLs(*Again), (QStringList{Blank("a"), Blank("d")}));

    TBrowserGroupTree* Tree = Again->Stores().OpenPagesTree();
    ASSERT_EQ(Tree->Root()->ChildCount(), 2);
    EXPECT_EQ(Tree->Root()->Children(0), Again->Groups().DefaultGroup());
    EXPECT_EQ(Tree->Root()->Children(1), Tree->FactoryNode());
    EXPECT_TRUE(Again->Groups().DefaultGroup()->GetExpanded());
    // Each page keeps the entry it was opened for: none got a second one on its first load.
    EXPECT_EQ(Again->Groups().DefaultGroup()->ChildCount(), 2);
    EXPECT_EQ(Again->Groups().SiteNodeOfBrowser(Again->Pages().Browser(0)), Again->Groups().DefaultGroup()->Children(0));
    EXPECT_EQ(Again->Groups().SiteNodeOfBrowser(Again->Pages().Browser(1)), Again->Groups().DefaultGroup()->Children(1));
}

// A copy made with Ctrl+N stands beside its page in the strip, in the open-pages tree (the
// ウインドウ view) and in LastWnd.xml, so the next start opens the pages in the strip's order; the
// start-up pages then go right of the active first tab, and their sites stand there too.
TEST_F(MainGroupsTest, RestartKeepsTheStripsOrderWithACopyAmongTheTabs)
{
    TDataFolder D;
    TPageServer Server;
    for (const char* P : {"/a", "/b", "/c", "/s1", "/s2"})
        Server.Page(P, QByteArray("<html><head><title>") + (P + 1) + "</title></head><body>" + (P + 1) + "</body></html>");
    const auto Locations = [](const TCustomNode* Group) {
        QStringList R;
        for (const QString& E : Entries(Group))
            R.append(E.section(u'=', 1));
        return R;
    };
    ASSERT_TRUE(QFile::copy(QStringLiteral(WLX_SOURCE_ROOT "/default/DefaultShortCut.ini$"), D.Defaults + "DefaultShortCut.ini$"));
    const QString A = Server.URL("/a"), B = Server.URL("/b"), C = Server.URL("/c");
    {
        auto Main = NewWindow();
        EnableRestore(*Main);
        Main->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(Main.get()));
        QApplication::setActiveWindow(Main.get());
        Main->Pages().OpenURLs(QStringList{A, B, C});
        for (int I = 0; I < 3; ++I)
            ASSERT_TRUE(Loaded(*Main, Tab(*Main, I), QString(QChar(u'a' + I))));
        Main->Pages().ActivateBrowserTab(1);
        TEmbeddedWB* Second = Tab(*Main, 1);
        ASSERT_TRUE(WaitUntil([&] { return Main->Pages().HasActiveHTMLDocument() && Second->focusProxy(); }));
        Second->focusProxy()->setFocus();
        ASSERT_TRUE(WaitUntil([&] { return Second->focusProxy()->hasFocus(); }));
        Main->CommandSet().UpdateStates();
        QTest::keyClick(Main->windowHandle(), Qt::Key_N, Qt::ControlModifier);
        // The click leaves Ctrl held for the application, which would stop the next start's
        // restore: a key event without it puts the state back.
        QTest::keyRelease(Main->windowHandle(), Qt::Key_Shift, Qt::NoModifier);
        ASSERT_FALSE(QGuiApplication::queryKeyboardModifiers() & Qt::ControlModifier);
        ASSERT_TRUE(WaitUntil([&] { return Main->Pages().TabStrip()->Tabs()->Count() == 4; }));
        ASSERT_TRUE(Loaded(*Main, Tab(*Main, 2), u"b"_qs));
        const QStringList Strip{A, B, B, C};
        EXPECT_EQ(TabURLs(*Main), Strip);
        EXPECT_EQ(Locations(Main->Groups().DefaultGroup()), Strip);
        Main->MainOptions()->Startup->SetBoolean(OptionIndex::StartupURLEnabled, true);
        Main->MainOptions()->Startup->StartupURLs.AddStrings(QStringList{Server.URL("/s1"), Server.URL("/s2")});
        EXPECT_TRUE(Main->close());
    }
    auto Again = NewWindow();
    Again->show();
    const QStringList Strip{A, Server.URL("/s1"), Server.URL("/s2"), B, B, C};
    EXPECT_EQ(TabURLs(*Again), Strip);
    EXPECT_EQ(Locations(Again->Groups().DefaultGroup()), Strip);
    Again->Pages().CloseAllPages();
}

// A stored script address and an ignored one open no page and stay in the file's tree; when the
// first group is not "標準" a default group is appended. With arguments and NoRestoreIfParamExists
// nothing is restored, and the default group is there all the same.
TEST_F(MainGroupsTest, RestoreSkipsScriptAndIgnoredAddressesAndMakesSureOfTheDefaultGroup)
{
    TDataFolder D;
    {
        auto Tree = TCustomTree::New<TBrowserGroupTree>();
        TBrowserGroupNode* Work = Tree->AddGroup(QStringLiteral("Work"));
        AddSite(Tree.get(), Work, QStringLiteral("js"), QStringLiteral("javascript:document.title='ran'"));
        AddSite(Tree.get(), Work, QStringLiteral("ad"), Blank("ads"));
        AddSite(Tree.get(), Work, QStringLiteral("keep"), Blank("keep"));
        Tree->Save(D.Data + "LastWnd.xml");
    }
    {
        auto Main = NewWindow();
        EnableRestore(*Main);
        Main->MainOptions()->Browser->SetBoolean(OptionIndex::Browser::IgnoreURLEnabled, true);
        Main->MainOptions()->Browser->IgnoreURLs.Add(QStringLiteral("#ads"));
        Main->show();
        ASSERT_EQ(Main->Pages().BrowserCount(), 1);
        EXPECT_EQ(Main->Pages().Browser(0)->NavigatedURL().toString(), Blank("keep"));
        TBrowserGroupTree* Tree = Main->Stores().OpenPagesTree();
        ASSERT_EQ(Tree->Root()->ChildCount(), 3);
        const TCustomNode* Work = Tree->Root()->Children(0);
        EXPECT_EQ(Entries(Work), (QStringList{"js=javascript:document.title='ran'", "ad=" + Blank("ads"), "keep=" + Blank("keep")}));
        EXPECT_EQ(Tree->Root()->Children(1), Main->Groups().DefaultGroup());
        EXPECT_EQ(Main->Groups().DefaultGroup()->Title, QStringLiteral("標準"));
        EXPECT_TRUE(Main->Groups().DefaultGroup()->Selected);
        EXPECT_EQ(Tree->Root()->Children(2), Tree->FactoryNode());
        EXPECT_TRUE(Main->close());
    }

    auto WithArgs = KeepStartQuiet(std::make_unique<TformMain>(Profile, QStringList{Blank("arg")}, nullptr,
                                                               QStringLiteral("wlx-groups-args.appinst")));
    EnableRestore(*WithArgs);
    WithArgs->show();
    ASSERT_EQ(WithArgs->Pages().BrowserCount(), 1);
    EXPECT_EQ(WithArgs->Pages().Browser(0)->NavigatedURL().toString(), Blank("arg"));
    TBrowserGroupTree* Tree = WithArgs->Stores().OpenPagesTree();
    ASSERT_EQ(Tree->Root()->ChildCount(), 2);
    EXPECT_EQ(Tree->Root()->Children(0), WithArgs->Groups().DefaultGroup());
    ASSERT_EQ(WithArgs->Groups().DefaultGroup()->ChildCount(), 1);
    EXPECT_EQ(WithArgs->Groups().SiteNodeOfBrowser(WithArgs->Pages().Browser(0)), WithArgs->Groups().DefaultGroup()->Children(0));
}

// A saved group opens as a copy before the placeholder: the copy and its nodes keep the saved
// titles and addresses in their order and are expanded, and every site opens a page bound to its
// copy (a nested group's sites too). A closing page takes its entry out; a page without one is
// answered with the default group.
TEST_F(MainGroupsTest, OpenGroupCopiesTheGroupAndOpensItsSites)
{
    auto Main = NewWindow();
    Main->show();
    TBrowserGroupTree* Saved = Main->Stores().GroupsTree();
    ASSERT_NE(Saved, nullptr);
    TBrowserGroupNode* Group = Saved->AddGroup(QStringLiteral("Reading"));
    AddSite(Saved, Group, QStringLiteral("One"), Blank("one"));
    Saved->CurrentClassID = 0;
    auto* Inner = static_cast<TBrowserGroupNode*>(Saved->TCustomTree::AddChild(Group));
    Inner->Title = QStringLiteral("Inner");
    AddSite(Saved, Inner, QStringLiteral("Two"), Blank("two"));
    AddSite(Saved, Group, QStringLiteral("Three"), Blank("three"));

    Main->Groups().OpenGroup(Group);
    TBrowserGroupTree* Open = Main->Stores().OpenPagesTree();
    ASSERT_EQ(Open->Root()->ChildCount(), 3);
    EXPECT_EQ(Open->Root()->Children(2), Open->FactoryNode());
    auto* Copy = static_cast<TBrowserGroupNode*>(Open->Root()->Children(1));
    EXPECT_EQ(Copy->Title, QStringLiteral("Reading"));
    EXPECT_TRUE(Copy->GetExpanded());
    ASSERT_EQ(Entries(Copy), (QStringList{"One=" + Blank("one"), "Inner", "Three=" + Blank("three")}));
    EXPECT_TRUE(static_cast<TCustomVTNode*>(Copy->Children(1))->GetExpanded());
    EXPECT_EQ(Entries(Copy->Children(1)), (QStringList{"Two=" + Blank("two")}));
    // The saved group stays as it was.
    EXPECT_EQ(Group->ChildCount(), 3);

    ASSERT_EQ(Main->Pages().BrowserCount(), 3);
    const QStringList Expected{Blank("one"), Blank("two"), Blank("three")};
    const TCustomNode* Sites[] = {Copy->Children(0), Copy->Children(1)->Children(0), Copy->Children(2)};
    for (int I = 0; I < 3; ++I) {
        EXPECT_EQ(Main->Pages().Browser(I)->NavigatedURL().toString(), Expected[I]);
        EXPECT_EQ(Main->Groups().SiteNodeOfBrowser(Main->Pages().Browser(I)), Sites[I]) << I;
    }
    EXPECT_EQ(TabURLs(*Main), Expected);
    EXPECT_EQ(Entries(Main->Groups().DefaultGroup()), QStringList());

    TEmbeddedWB* Second = Main->Pages().Browser(1);
    Main->Pages().CloseBrowserTab(Main->Pages().BrowserTabIndex(Second), false);
    EXPECT_EQ(Entries(Copy->Children(1)), QStringList());

    TEmbeddedWB* Bare = Main->Pages().CreateBrowser();
    TBrowserGroupNode* Node = nullptr;
    EXPECT_TRUE(Main->Groups().FindSiteNodeOfPage(Bare, Node, 1));
    EXPECT_EQ(Node, Main->Groups().DefaultGroup());
    EXPECT_TRUE(Main->Groups().FindSiteNodeOfPage(Main->Pages().Browser(0), Node, 1));
    EXPECT_EQ(Node, nullptr);
    EXPECT_EQ(Entries(Copy), (QStringList{"Inner", "Three=" + Blank("three")}));
}
