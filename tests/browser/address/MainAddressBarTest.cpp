// The address bar, the search bar, the link bar and the drop targets on the real window, with
// pages from a loopback server.
#include "browser/address/MainAddressBar.h"

#include "Common/IniTrees.h"
#include "bookmarks/BookmarkTrees.h"
#include "bookmarks/LaunchMenus.h"
#include "bookmarks/SearchEngines.h"
#include "bookmarks/SearchTexts.h"
#include "browser/address/AddressList.h"
#include "browser/address/DropTargets.h"
#include "browser/address/IEAddress.h"
#include "browser/address/LinkBar.h"
#include "browser/commands/ActionRegistry.h"
#include "browser/commands/CommandHandlers.h"
#include "browser/commands/MainCommandSet.h"
#include "browser/frame/SideBar.h"
#include "browser/frame/WebSearch.h"
#include "browser/pages/BrowserStates.h"
#include "browser/pages/EmbeddedWB.h"
#include "browser/pages/MainPages.h"
#include "browser/window/MainMenus.h"
#include "browser/window/MainOptionIndexes.h"
#include "controls/FlatTabs.h"
#include "settings/WendlarixOptions.h"
#include "support/DataFolder.h"
#include "support/MainWindowFixture.h"
#include "support/Pictures.h"
#include "support/StoreTesting.h"
#include "support/WindowKeys.h"

#include <QAction>
#include <QApplication>
#include <QCompleter>
#include <QMenu>
#include <QUrl>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QStackedWidget>
#include <QTest>
#include <QToolBar>
#include <QToolButton>
#include <QTimer>
#include <QTabBar>
#include <QTreeWidget>
#include <QScreen>
#include <QAbstractItemView>
#include <QWebEnginePage>

namespace {

const QByteArray PageBody(const char* Title)
{
    return QByteArray("<html><head><title>") + Title + "</title></head><body>" + Title + "</body></html>";
}

class MainAddressBarTest : public MainWindowFixture {
protected:
    static TMainAddressBar& Bar(TformMain& Main) { return *TMainAddressBar::Of(Main); }
    // Types Text (key clicks for ASCII, the input method's way for the rest) and Enter.
    static void Type(QLineEdit* Edit, const QString& Text, Qt::KeyboardModifiers Modifiers = Qt::NoModifier)
    {
        bool Ascii = true;
        for (const QChar C : Text)
            Ascii = Ascii && C.unicode() < 0x7F && C.unicode() >= 0x20;
        if (Ascii)
            QTest::keyClicks(Edit, Text);
        else
            Edit->insert(Text);
        QTest::keyClick(Edit, Qt::Key_Return, Modifiers);
        ReleaseModifiers(Edit);
    }
    // A key click with modifiers leaves them held for the application (its releases carry them):
    // one key event without any puts the state back, so nothing that follows sees Shift or Ctrl.
    static void ReleaseModifiers(QWidget* W) { QTest::keyRelease(W, Qt::Key_Shift, Qt::NoModifier); }
    // Keys as the window system hands them over: to the open pop-up when one shows, else to the
    // focus, through the window's input hook.
    std::unique_ptr<TformMain> ActiveWindow()
    {
        auto Main = NewWindow();
        Main->show();
        Main->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(Main.get()));
        return Main;
    }
    static void TypeAddress(TformMain& Main, const QString& Text, Qt::KeyboardModifiers Modifiers = Qt::NoModifier)
    {
        TIEAddress* Box = Bar(Main).AddressBox();
        Box->setEditText(QString());
        Type(Box->lineEdit(), Text, Modifiers);
    }
    // Ends a drag that entered Target and is not dropped. The application keeps the widget that
    // took a drag's enter as the drag's target until a leave or a drop, and hands later drag
    // events to it: a target left behind by one test would be a freed widget in the next.
    static void LeaveDrag(QWidget* Target)
    {
        QDragLeaveEvent Leave;
        QCoreApplication::sendEvent(Target, &Leave);
    }
    // Drags Data over Target at Point and drops it; answers whether the drop was taken.
    static bool DropOn(QWidget* Target, QMimeData& Data, QPoint Point = QPoint(-1, -1), Qt::KeyboardModifiers Mods = {})
    {
        if (Point.x() < 0)
            Point = Target->rect().center();
        QDragEnterEvent Enter(Point, Qt::CopyAction | Qt::LinkAction, &Data, Qt::LeftButton, Mods);
        QCoreApplication::sendEvent(Target, &Enter);
        if (!Enter.isAccepted() || Enter.dropAction() == Qt::IgnoreAction) {
            LeaveDrag(Target);
            return false;
        }
        QDropEvent Drop(QPointF(Point), Qt::CopyAction | Qt::LinkAction, &Data, Qt::LeftButton, Mods);
        QCoreApplication::sendEvent(Target, &Drop);
        return Drop.isAccepted() && Drop.dropAction() == Qt::CopyAction;
    }
    // A program that writes each of its arguments on a line of its own into Out.
    static QString ArgumentWriter(const QString& Folder, const QString& Out)
    {
        const QString Script = Folder + QStringLiteral("/args.sh");
        WriteFileBytes(Script, "#!/bin/sh\nprintf '%s\\n' \"$@\" > \"" + Out.toUtf8() + ".part\" && mv \"" + Out.toUtf8() +
                                   ".part\" \"" + Out.toUtf8() + "\"\n");
        QFile::setPermissions(Script, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        return Script;
    }
};

}  // namespace

// A typed address opens with or without a scheme and with blanks around it; the drop-down lists
// the typed addresses, the latest first, and they come back after a restart from AddressList.ini.
TEST_F(MainAddressBarTest, TypedAddressesOpenAndSurviveARestart)
{
    TPageServer Server;
    for (const char* P : {"/a", "/b", "/c"})
        Server.Page(P, PageBody(P + 1));
    const QString Host = Server.URL("").mid(QStringLiteral("http://").size());
    TDataFolder D;
    auto Main = NewWindow();
    Main->show();
    const QStringList Typed{u"  " + Server.URL("/a") + u"  ", Host + QStringLiteral("/b"), u'\t' + Host + QStringLiteral("/c ")};
    const char* Paths[] = {"/a", "/b", "/c"};
    for (int I = 0; I < Typed.size(); ++I) {
        TypeAddress(*Main, Typed[I]);
        EXPECT_TRUE(WaitUntil([&] { return Server.Count(Paths[I]) == 1; })) << Typed[I].toStdString();
    }
    ASSERT_GE(Main->Pages().BrowserCount(), 1);
    EXPECT_TRUE(WaitUntil([&] {
        for (int I = 0; I < Main->Pages().BrowserCount(); ++I)
            if (Main->Pages().Browser(I)->DocumentTitle() == u"c")
                return true;
        return false;
    }));
    const QStringList Want{Host + QStringLiteral("/c"), Host + QStringLiteral("/b"), Server.URL("/a")};
    EXPECT_EQ(Bar(*Main).AddressBox()->Items(), Want);
    // Typing a listed address again moves it up without growing the list.
    TypeAddress(*Main, Host + QStringLiteral("/b"));
    EXPECT_TRUE(WaitUntil([&] { return Server.Count("/b") == 2; }));
    const QStringList Again{Host + QStringLiteral("/b"), Host + QStringLiteral("/c"), Server.URL("/a")};
    EXPECT_EQ(Bar(*Main).AddressBox()->Items(), Again);
    EXPECT_EQ(ReadFileBytes(D.Data + AddressListTexts::FileName), EncodeAddressList(Again));
    Main->Terminate();
    Main.reset();

    auto Next = NewWindow();
    EXPECT_EQ(Bar(*Next).AddressBox()->Items(), Again);
    // A row chosen in the open list opens and goes to the top.
    Next->show();
    TIEAddress* Box = Bar(*Next).AddressBox();
    QString Selected;
    Box->OnUrlSelected = [&](TIEAddress*, const QString& U) { Selected = U; };
    Box->activated(2);
    EXPECT_EQ(Selected, Server.URL("/a"));
    EXPECT_EQ(Box->Items().first(), Server.URL("/a"));
    // The privacy clean-up takes the list and its file together.
    Bar(*Next).ClearTypedAddresses();
    EXPECT_TRUE(Box->Items().isEmpty());
    EXPECT_FALSE(QFile::exists(D.Data + AddressListTexts::FileName));
    Next->Terminate();
}

// While the completion list shows, one Enter loads: the typed address that matches an earlier
// one, and a row picked in the list with Down.
TEST_F(MainAddressBarTest, OneEnterLoadsWhileTheCompletionListShows)
{
    TPageServer Server;
    Server.Page("/alpha", PageBody("alpha"));
    Server.Page("/beta", PageBody("beta"));
    TDataFolder D;
    auto Main = ActiveWindow();
    TIEAddress* Box = Bar(*Main).AddressBox();
    Box->SetItems({Server.URL("/alpha"), Server.URL("/beta")});
    QAbstractItemView* List = Box->completer()->popup();
    const auto Start = [&] {
        Box->setEditText(QString());
        Box->lineEdit()->setFocus();
        return WaitUntil([&] { return Box->lineEdit()->hasFocus(); });
    };

    ASSERT_TRUE(Start());
    WindowType(*Main, Server.URL("/alpha"));
    ASSERT_TRUE(WaitUntil([&] { return List->isVisible(); }));
    WindowKey(*Main, Qt::Key_Return);
    EXPECT_TRUE(WaitUntil([&] { return Server.Count("/alpha") == 1; }, 15000));
    EXPECT_FALSE(List->isVisible());

    ASSERT_TRUE(Start());
    WindowType(*Main, QStringLiteral("bet"));
    ASSERT_TRUE(WaitUntil([&] { return List->isVisible(); }));
    WindowKey(*Main, Qt::Key_Down);
    WindowKey(*Main, Qt::Key_Return);
    EXPECT_TRUE(WaitUntil([&] { return Server.Count("/beta") == 1; }, 15000));
    // The row went to the top of the list as the address that was gone to.
    EXPECT_EQ(Box->Items().first(), Server.URL("/beta"));
    Main->Pages().CloseAllPages();
    Main->Terminate();
}

// The same address gone to again from the box: the tab shows the page's title once the page is
// there again, not the address the navigation put on the tab meanwhile.
TEST_F(MainAddressBarTest, SameAddressAgainShowsItsTitleOnTheTab)
{
    TPageServer Server;
    Server.Page("/same", PageBody("Same"));
    TDataFolder D;
    auto Main = ActiveWindow();
    TIEAddress* Box = Bar(*Main).AddressBox();
    int Loads = 0;
    const auto Go = [&] {
        Box->setEditText(QString());
        Box->lineEdit()->setFocus();
        ASSERT_TRUE(WaitUntil([&] { return Box->lineEdit()->hasFocus(); }));
        WindowType(*Main, Server.URL("/same"));
        WindowKey(*Main, Qt::Key_Return);
    };
    const auto TabText = [&] {
        TEmbeddedWB* B = Main->Pages().ActiveBrowser();
        const int Tab = B ? Main->Pages().BrowserTabIndex(B) : -1;
        return Tab < 0 ? QString() : Main->Pages().TabStrip()->Tabs()->Strings(Tab);
    };

    Go();
    ASSERT_TRUE(WaitUntil([&] {
        TEmbeddedWB* B = Main->Pages().ActiveBrowser();
        return B && !B->page()->isLoading() && TabText() == u"Same";
    }, 15000));
    TEmbeddedWB* Page = Main->Pages().ActiveBrowser();
    QObject::connect(Page->page(), &QWebEnginePage::loadFinished, Page, [&] { ++Loads; });
    Go();
    ASSERT_TRUE(WaitUntil([&] { return Server.Count("/same") == 2 && Loads >= 1; }, 15000));
    EXPECT_EQ(Main->Pages().ActiveBrowser(), Page);
    EXPECT_EQ(TabText(), QStringLiteral("Same"));
    Main->Pages().CloseAllPages();
    Main->Terminate();
}

// Alt+D and Alt+S select the whole text of their box each time, the second time too, when the
// focus is there already: what is typed next replaces the text, and Enter loads only that.
TEST_F(MainAddressBarTest, AltDAgainSelectsTheAddressSoTypingReplacesIt)
{
    TPageServer Server;
    Server.Page("/b", PageBody("b"));
    Server.Page("/c", PageBody("c"));
    TDataFolder D;
    auto Main = ActiveWindow();
    TEmbeddedWB* B = Main->Pages().OpenURL(Server.URL("/b"), nullptr, true);
    ASSERT_TRUE(Loaded(*Main, B, QStringLiteral("b")));
    TIEAddress* Box = Bar(*Main).AddressBox();
    ASSERT_TRUE(WaitUntil([&] { return Box->currentText() == Server.URL("/b"); }));

    WindowKey(*Main, Qt::Key_D, Qt::AltModifier);
    ASSERT_TRUE(WaitUntil([&] { return Box->lineEdit()->hasFocus(); }));
    // The caret put at the end, as a click would leave it: the second Alt+D selects again.
    Box->lineEdit()->end(false);
    WindowKey(*Main, Qt::Key_D, Qt::AltModifier);
    EXPECT_EQ(Box->lineEdit()->selectedText(), Server.URL("/b"));
    WindowType(*Main, Server.URL("/c"));
    EXPECT_EQ(Box->currentText(), Server.URL("/c"));
    WindowKey(*Main, Qt::Key_Return);
    ASSERT_TRUE(WaitUntil([&] { return Server.Count("/c") == 1; }, 15000));
    for (const QByteArray& Target : Server.Requests.Items())
        EXPECT_FALSE(Target.contains("127.0.0.1")) << Target.toStdString();

    QLineEdit* Search = Bar(*Main).SearchBox();
    Search->setText(QStringLiteral("old words"));
    WindowKey(*Main, Qt::Key_S, Qt::AltModifier);
    ASSERT_TRUE(WaitUntil([&] { return Search->hasFocus(); }));
    Search->end(false);
    WindowKey(*Main, Qt::Key_S, Qt::AltModifier);
    WindowType(*Main, QStringLiteral("new"));
    EXPECT_EQ(Search->text(), QStringLiteral("new"));
    Main->Pages().CloseAllPages();
    Main->Terminate();
}

// Ctrl+Shift+Enter in the address box goes to the typed address while a page is shown; from the
// page the same keys run the highlight, their shortcut.
TEST_F(MainAddressBarTest, CtrlShiftEnterInTheAddressBoxGoes)
{
    TPageServer Server;
    Server.Page("/p", PageBody("p"));
    Server.Page("/q", PageBody("q"));
    TDataFolder D;
    auto Main = ActiveWindow();
    int Highlights = 0;
    Main->CommandHandlers().Add(QStringLiteral("actionBrowserPageHighlight"), [&](const TCommandInvocation&) { ++Highlights; });
    TEmbeddedWB* B = Main->Pages().OpenURL(Server.URL("/p"), nullptr, true);
    ASSERT_TRUE(Loaded(*Main, B, QStringLiteral("p")));
    ASSERT_TRUE(WaitUntil([&] { return Main->Pages().HasActiveHTMLDocument(); }));
    Main->CommandSet().UpdateStates();
    ASSERT_TRUE(Main->Actions().Action(u"actionBrowserPageHighlight")->isEnabled());
    TIEAddress* Box = Bar(*Main).AddressBox();
    Box->lineEdit()->setFocus();
    ASSERT_TRUE(WaitUntil([&] { return Box->lineEdit()->hasFocus(); }));
    Box->setEditText(QString());
    WindowType(*Main, Server.URL("/q"));
    WindowKey(*Main, Qt::Key_Return, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_TRUE(WaitUntil([&] { return Server.Count("/q") == 1; }, 15000));
    EXPECT_EQ(Highlights, 0);

    ASSERT_TRUE(WaitUntil([&] {
        TEmbeddedWB* A = Main->Pages().ActiveBrowser();
        return A && !A->page()->isLoading() && Main->Pages().HasActiveHTMLDocument() && A->focusProxy();
    }));
    TEmbeddedWB* Shown = Main->Pages().ActiveBrowser();
    ASSERT_TRUE(Painted(Shown));
    Main->CommandSet().UpdateStates();
    Shown->focusProxy()->setFocus();
    ASSERT_TRUE(WaitUntil([&] { return Shown->focusProxy()->hasFocus(); }));
    WindowKey(*Main, Qt::Key_Return, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(Highlights, 1);
    Main->Pages().CloseAllPages();
    Main->Terminate();
}

// Enter runs the go command; Ctrl alone with the extended menu runs the menu's default command
// (here an outside program, which gets the address as one argument whatever it holds);
// Ctrl+Shift+Enter goes; without a default Ctrl+Enter searches the web.
TEST_F(MainAddressBarTest, CtrlEnterRunsTheDefaultCommandOfTheAddressBarMenu)
{
    TPageServer Server;
    Server.Page("/go", PageBody("go"));
    Server.Page("/s", PageBody("s"));
    TDataFolder D;
    const QString Out = D.Data + QStringLiteral("args.txt");
    const QString Script = ArgumentWriter(D.Data, Out);
    WriteFileBytes(D.Data + QStringLiteral("AddressBarMenu.ini"),
                   "# test\r\nOpen | " + Server.URL("/go?{URL}").toUtf8() + "\r\n[Tools\r\n>Echo | application:" +
                       Script.toUtf8() + " {URL}\r\n]\r\n");
    auto Main = NewWindow();
    Main->MainOptions()->AddressBar->SetBoolean(OptionIndex::AddressBar::UseExtendedMenu, true);
    Main->show();
    const QString Nasty = QStringLiteral("a\" b; $(id) 'c'");
    TypeAddress(*Main, Nasty, Qt::ControlModifier);
    ASSERT_TRUE(WaitUntil([&] { return QFile::exists(Out); }, 20000));
    EXPECT_EQ(ReadFileBytes(Out), Nasty.toUtf8() + '\n');
    EXPECT_EQ(Main->Pages().BrowserCount(), 0);

    TypeAddress(*Main, Server.URL("/go"), Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_TRUE(WaitUntil([&] { return Server.Count("/go") == 1; }));

    // The menu's browser item composes its address from the text.
    QAction* Open = Bar(*Main).AddressBarMenu()->actions().value(0);
    ASSERT_NE(Open, nullptr);
    Bar(*Main).AddressBox()->setEditText(QStringLiteral("word"));
    Open->trigger();
    EXPECT_TRUE(WaitUntil([&] { return Server.Count("/go?word") == 1; }));
    Main->Terminate();
}

// In the search box Shift+F4 opens the search-text drop-down and a second Shift+F4 closes it;
// F4 alone opens nothing.
TEST_F(MainAddressBarTest, ShiftF4TogglesTheSearchTextDropDown)
{
    TDataFolder D;
    auto Main = ActiveWindow();
    TMainAddressBar& B = Bar(*Main);
    B.SearchBox()->setFocus();
    ASSERT_TRUE(WaitUntil([&] { return B.SearchBox()->hasFocus(); }));
    WindowKey(*Main, Qt::Key_F4);
    EXPECT_EQ(B.SearchTextDropDown(), nullptr);
    WindowKey(*Main, Qt::Key_F4, Qt::ShiftModifier);
    ASSERT_NE(B.SearchTextDropDown(), nullptr);
    ASSERT_TRUE(WaitUntil([&] { return B.SearchTextDropDown()->isVisible(); }));
    WindowKey(*Main, Qt::Key_F4, Qt::ShiftModifier);
    EXPECT_TRUE(WaitUntil([&] { return B.SearchTextDropDown() == nullptr; }, 5000));
    WindowKey(*Main, Qt::Key_F4, Qt::ShiftModifier);
    EXPECT_NE(B.SearchTextDropDown(), nullptr);
    WindowKey(*Main, Qt::Key_Escape);
    EXPECT_TRUE(WaitUntil([&] { return B.SearchTextDropDown() == nullptr; }, 5000));
    Main->Terminate();
}

// The search box's drop-down button is seen with or without a desktop icon theme: its
// picture is the theme's arrow or the style's.
TEST_F(MainAddressBarTest, SearchTextDropDownButtonHasAPicture)
{
    TDataFolder D;
    auto Main = ActiveWindow();
    auto* Drop = Bar(*Main).SearchBox()->findChild<QAction*>(QStringLiteral("actionSearchTextDropDown"));
    ASSERT_NE(Drop, nullptr);
    EXPECT_FALSE(Drop->icon().pixmap(16, 16).isNull());
    Main->Terminate();
}

// A drop-down closed while it still unrolls keeps the size it unrolls to, not the height of
// the moment; the next one opens at that size.
TEST_F(MainAddressBarTest, SearchTextDropDownClosedEarlyKeepsItsSize)
{
    TDataFolder D;
    auto Main = ActiveWindow();
    TMainAddressBar& B = Bar(*Main);
    B.SearchBox()->setFocus();
    ASSERT_TRUE(WaitUntil([&] { return B.SearchBox()->hasFocus(); }));
    TIniTree* Options = Main->MainOptions()->Tree();
    const auto Stored = [&](const char* Key) {
        return Options->SelectSection(QStringLiteral("SearchTextDropdown")) ? Options->ReadInteger(QLatin1String(Key), 0) : 0;
    };
    // Opened and closed at once: no turn of the event loop lets it unroll.
    WindowKey(*Main, Qt::Key_F4, Qt::ShiftModifier);
    ASSERT_NE(B.SearchTextDropDown(), nullptr);
    const int Unrolled = B.SearchTextDropDown()->List()->window()->height();
    WindowKey(*Main, Qt::Key_Escape);
    ASSERT_TRUE(WaitUntil([&] { return B.SearchTextDropDown() == nullptr; }, 5000));
    EXPECT_LT(Unrolled, 271);
    EXPECT_EQ(Stored("Height"), 271);
    EXPECT_GE(Stored("Width"), 439);
    WindowKey(*Main, Qt::Key_F4, Qt::ShiftModifier);
    ASSERT_NE(B.SearchTextDropDown(), nullptr);
    EXPECT_TRUE(WaitUntil([&] { return B.SearchTextDropDown()->height() == 271; }, 5000))
        << B.SearchTextDropDown()->height();
    WindowKey(*Main, Qt::Key_Escape);
    Main->Terminate();
}

// An "&" in an engine's title is shown in the engine box and the engine menu, not taken as an
// accelerator.
TEST_F(MainAddressBarTest, AmpersandInAnEngineTitleIsShown)
{
    // The text a caption shows: "&&" is one "&", a single "&" marks the next letter and is not shown.
    const auto Shown = [](const QString& Caption) {
        QString R;
        for (qsizetype I = 0; I < Caption.size(); ++I) {
            if (Caption[I] == u'&') {
                if (I + 1 < Caption.size() && Caption[I + 1] == u'&')
                    R += Caption[++I];
                continue;
            }
            R += Caption[I];
        }
        return R;
    };
    auto Engines = TCustomTree::New<TSearchEngineTree>();
    Engines->CurrentClassID = TGroupNode::GroupClassID;
    auto* G = static_cast<TGroupNode*>(Engines->TCustomTree::AddChild(nullptr));
    G->Title = QStringLiteral("G&H");
    Engines->CurrentClassID = TSearchEngineNode::EngineClassID;
    auto* E = static_cast<TSearchEngineNode*>(Engines->TCustomTree::AddChild(nullptr));
    E->Title = QStringLiteral("A&B");
    E->First = QStringLiteral("http://127.0.0.1:9/?q=");
    auto Main = NewWindow();
    Main->Stores().ReplaceSearchTrees(std::move(Engines), TCustomTree::New<TSearchTextTree>());
    Main->show();
    TMainAddressBar& B = Bar(*Main);
    B.SelectSearchEngine(E);
    EXPECT_EQ(Shown(B.EngineBox()->text()), QStringLiteral("A&B"));
    B.AttachSearchEngineMenu();
    QMenu* Menu = B.SearchEngineMenu();
    Menu->popup(QPoint(0, 0));
    ASSERT_TRUE(WaitUntil([&] { return Menu->actions().size() == 2; }));
    QStringList Items;
    for (QAction* A : Menu->actions())
        Items.append(Shown(A->text()));
    EXPECT_EQ(Items, (QStringList{QStringLiteral("G&H"), QStringLiteral("A&B")}));
    Menu->close();
    Main->Terminate();
}

// The address goes into the menu's template as it is: macros are read from the template alone,
// so a typed text naming a folder's macro reaches the server as typed, not as the folder.
TEST_F(MainAddressBarTest, TypedMacroNamesAreNotExpanded)
{
    TPageServer Server;
    Server.Page("/go", PageBody("go"));
    TDataFolder D;
    WriteFileBytes(D.Data + QStringLiteral("AddressBarMenu.ini"), ">Open | " + Server.URL("/go?{URL}&{INI_DIR}").toUtf8() + "\r\n");
    auto Main = ActiveWindow();
    Main->MainOptions()->AddressBar->SetBoolean(OptionIndex::AddressBar::UseExtendedMenu, true);
    TIEAddress* Box = Bar(*Main).AddressBox();
    Box->lineEdit()->setFocus();
    ASSERT_TRUE(WaitUntil([&] { return Box->lineEdit()->hasFocus(); }));
    WindowType(*Main, QStringLiteral("x{INI_DIR}{URL}"));
    WindowKey(*Main, Qt::Key_Return, Qt::ControlModifier);
    ASSERT_TRUE(WaitUntil([&] { return Server.Requests.Items().size() > 0; }, 15000));
    const QByteArray Target = Server.Requests.Items().front();
    const QByteArray Folder = QUrl::toPercentEncoding(D.Data, "/");
    EXPECT_TRUE(Target.startsWith("/go?x")) << Target.toStdString();
    EXPECT_EQ(Target.count(Folder), 1) << Target.toStdString();
    EXPECT_EQ(QUrl::fromPercentEncoding(Target.mid(0, Target.indexOf('&'))), QStringLiteral("/go?x{INI_DIR}{URL}"))
        << Target.toStdString();
    Main->Pages().CloseAllPages();
    Main->Terminate();
}

// Each engine of the shipped SearchEngine.xml asks for the address it defines (its host moved
// to the test server) with the text in its encoding; the texts are listed by the drop-down, and
// a row chosen there fills the search box and makes its engine current.
TEST_F(MainAddressBarTest, EveryShippedEngineGetsItsRequestAndTheDropDownListsTheTexts)
{
    TPageServer Server;
    auto Engines = TCustomTree::New<TSearchEngineTree>();
    ASSERT_TRUE(Engines->Load(QStringLiteral(WLX_SOURCE_ROOT "/default/SearchEngine.xml$")));
    const QString Base = Server.URL("");
    std::vector<std::pair<TSearchEngineNode*, QByteArray>> Wanted;
    for (int I = 0; I < Engines->Count(); ++I) {
        auto* E = dynamic_cast<TSearchEngineNode*>(Engines->Nodes(I));
        if (!E || E->Title == u"-" || IsSearchGroup(*E) || E->First.isEmpty())
            continue;
        const QUrl Original(E->First);
        ASSERT_FALSE(Original.host().isEmpty()) << E->Title.toStdString();
        E->First = Base + E->First.mid(E->First.indexOf(u'/', Original.scheme().size() + 3));
        Wanted.emplace_back(E, (SearchURL(*E, QStringLiteral("あ b")).mid(Base.size())).toUtf8());
    }
    ASSERT_GE(Wanted.size(), 3u);
    auto Texts = TCustomTree::New<TSearchTextTree>();
    Texts->EngineTree = Engines.get();
    auto Main = NewWindow();
    Main->Stores().ReplaceSearchTrees(std::move(Engines), std::move(Texts));
    Main->show();
    TMainAddressBar& B = Bar(*Main);
    for (auto& [Engine, Request] : Wanted) {
        B.SelectSearchEngine(Engine);
        EXPECT_EQ(B.EngineBox()->text(), Engine->Title);
        B.SearchBox()->setText(QString());
        Type(B.SearchBox(), QStringLiteral("あ b"));
        const QByteArray Want = QByteArray::fromPercentEncoding(Request);
        EXPECT_TRUE(WaitUntil([&] {
            const auto R = Server.Requests.Items();
            return std::any_of(R.begin(), R.end(), [&](const QByteArray& T) { return QByteArray::fromPercentEncoding(T) == Want; });
        })) << Engine->Title.toStdString() << ' ' << Request.toStdString();
    }
    // The same text with every engine is one entry, with the engine searched last.
    TSearchTextTree* History = Main->Stores().SearchTextTree();
    History->AddSearchText(QStringLiteral("older"), Wanted[0].first);
    ASSERT_NE(History->GetItem(1), nullptr);

    QTest::keyClick(B.SearchBox(), Qt::Key_F4, Qt::ShiftModifier);
    ReleaseModifiers(B.SearchBox());
    ASSERT_NE(B.SearchTextDropDown(), nullptr);
    QTreeWidget* List = B.SearchTextDropDown()->List();
    ASSERT_EQ(List->topLevelItemCount(), 2);
    EXPECT_EQ(List->topLevelItem(0)->text(0), QStringLiteral("older"));
    EXPECT_EQ(List->topLevelItem(0)->text(1), Wanted[0].first->Title);
    EXPECT_EQ(List->topLevelItem(1)->text(0), QStringLiteral("あ b"));
    EXPECT_GE(B.SearchTextDropDown()->width(), B.SearchBox()->width());
    // Shift+F4 again closes it with no choice; F4 alone does nothing.
    QTest::keyClick(B.SearchBox(), Qt::Key_F4, Qt::ShiftModifier);
    ReleaseModifiers(B.SearchBox());
    EXPECT_TRUE(WaitUntil([&] { return B.SearchTextDropDown() == nullptr; }));
    QTest::keyClick(B.SearchBox(), Qt::Key_F4);
    EXPECT_EQ(B.SearchTextDropDown(), nullptr);

    B.SelectSearchEngine(Wanted[1].first);
    B.SearchBox()->setText(QString());
    B.ToggleSearchTextDropDown();
    ASSERT_NE(B.SearchTextDropDown(), nullptr);
    List = B.SearchTextDropDown()->List();
    List->setCurrentItem(List->topLevelItem(0));
    QTest::keyClick(List, Qt::Key_Return);
    EXPECT_TRUE(WaitUntil([&] { return B.SearchTextDropDown() == nullptr; }));
    EXPECT_EQ(B.SearchBox()->text(), QStringLiteral("older"));
    EXPECT_EQ(Main->MainOptions()->CurrentSearchEngine, Wanted[0].first);
    EXPECT_EQ(B.EngineBox()->text(), Wanted[0].first->Title);
    Main->Terminate();
}

// The engine list chooses engines only: a group row leaves it open.
TEST_F(MainAddressBarTest, EngineDropDownChoosesEnginesOnly)
{
    auto Engines = TCustomTree::New<TSearchEngineTree>();
    Engines->CurrentClassID = TSearchEngineNode::EngineClassID;
    auto* A = static_cast<TSearchEngineNode*>(Engines->TCustomTree::AddChild(nullptr));
    A->Title = QStringLiteral("A");
    A->First = QStringLiteral("http://127.0.0.1:9/?q=");
    Engines->CurrentClassID = TGroupNode::GroupClassID;
    auto* G = static_cast<TGroupNode*>(Engines->TCustomTree::AddChild(nullptr));
    G->Title = QStringLiteral("Group");
    Engines->CurrentClassID = TSearchEngineNode::EngineClassID;
    auto* Inner = static_cast<TSearchEngineNode*>(Engines->TCustomTree::AddChild(G));
    Inner->Title = QStringLiteral("Inner");
    auto Texts = TCustomTree::New<TSearchTextTree>();
    auto Main = NewWindow();
    Main->Stores().ReplaceSearchTrees(std::move(Engines), std::move(Texts));
    Main->show();
    TMainAddressBar& B = Bar(*Main);
    B.SelectSearchEngine(A);
    B.comboSearchEngineDropDown();
    ASSERT_NE(B.SearchEngineDropDown(), nullptr);
    QTreeWidget* List = B.SearchEngineDropDown()->List();
    ASSERT_EQ(List->topLevelItemCount(), 2);
    EXPECT_EQ(List->currentItem(), List->topLevelItem(0));
    QTreeWidgetItem* Group = List->topLevelItem(1);
    ASSERT_EQ(Group->childCount(), 1);
    List->setCurrentItem(Group);
    QTest::keyClick(List, Qt::Key_Return);
    ASSERT_NE(B.SearchEngineDropDown(), nullptr);
    List->setCurrentItem(Group->child(0));
    QTest::keyClick(List, Qt::Key_Space);
    EXPECT_TRUE(WaitUntil([&] { return B.SearchEngineDropDown() == nullptr; }));
    EXPECT_EQ(Main->MainOptions()->CurrentSearchEngine, Inner);
    EXPECT_EQ(B.EngineBox()->text(), QStringLiteral("Inner"));
    Main->Terminate();
}

// Placement: under the box, 2 pixels left and down, moved back onto the screen.
TEST(SearchDropDownTest, OpensUnderTheBoxAndStaysOnTheScreen)
{
    const QRect Screen(0, 0, 1280, 900);
    EXPECT_EQ(TSearchDropDown::Placement(QRect(100, 50, 200, 20), QSize(439, 271), Screen), QPoint(98, 72));
    EXPECT_EQ(TSearchDropDown::Placement(QRect(1100, 50, 150, 20), QSize(439, 271), Screen), QPoint(1280 - 439, 72));
    EXPECT_EQ(TSearchDropDown::Placement(QRect(100, 800, 150, 20), QSize(439, 271), Screen), QPoint(98, 900 - 271));
}

// The lines of a drop: its links in order, else its files, else its text; nothing that would run
// in the shown page, and no script names.
TEST(DropTargetsTest, DroppedLinesAreLinksFilesOrText)
{
    struct Case {
        const char* Name;
        std::function<void(QMimeData&)> Fill;
        QStringList Lines;
    };
    const Case Cases[] = {
        {"uri list", [](QMimeData& M) { M.setUrls({QUrl("http://a.example/1"), QUrl("https://b.example/2"), QUrl("file:///tmp/x")}); },
         {"http://a.example/1", "https://b.example/2"}},
        {"files", [](QMimeData& M) { M.setUrls({QUrl("file:///tmp/a b.html"), QUrl("file:///tmp/c")}); }, {"/tmp/a b.html", "/tmp/c"}},
        {"moz url utf-16",
         [](QMimeData& M) {
             const QString S = QStringLiteral("http://m.example/\nTitle");
             M.setData(QStringLiteral("text/x-moz-url"), QByteArray(reinterpret_cast<const char*>(S.utf16()), S.size() * 2));
         },
         {"http://m.example/"}},
        {"text", [](QMimeData& M) { M.setText(QStringLiteral(" one \r\n\r\njavascript:alert(1)\nDATA:text/html,x\ntwo<script=x.js>\n")); },
         {"one", "two"}},
        {"javascript link", [](QMimeData& M) { M.setUrls({QUrl("javascript:alert(1)")}); }, {}},
    };
    for (const Case& C : Cases) {
        QMimeData M;
        C.Fill(M);
        EXPECT_EQ(DroppedLines(M), C.Lines) << C.Name;
    }
    QMimeData Huge;
    QString Text;
    for (int I = 0; I < 1000; ++I)
        Text += QStringLiteral("l%1\n").arg(I);
    Huge.setText(Text);
    EXPECT_EQ(DroppedLines(Huge).size(), DropMaxLines);
}

// A URL list dropped on the empty page area opens its links in new pages in order; a file
// dropped on the tab strip's free space opens the file; a drop on the address box only fills
// the box; a locked page's tab refuses the drop.
TEST_F(MainAddressBarTest, DropsOpenLinksAndFiles)
{
    TPageServer Server;
    for (const char* P : {"/1", "/2", "/3"})
        Server.Page(P, PageBody(P + 1));
    QTemporaryDir Dir;
    const QString File = Dir.filePath(QStringLiteral("dropped page.html"));
    WriteFileBytes(File, PageBody("dropped"));
    auto Main = NewWindow();
    Main->show();
    TMainPages& Pages = Main->Pages();

    QMimeData Links;
    Links.setUrls({QUrl(Server.URL("/1")), QUrl(Server.URL("/2")), QUrl(Server.URL("/3"))});
    ASSERT_TRUE(DropOn(Pages.PageArea(), Links));
    ASSERT_TRUE(WaitUntil([&] { return Pages.TabStrip()->Tabs()->Count() == 3; }));
    EXPECT_EQ(TabURLs(*Main), (QStringList{Server.URL("/1"), Server.URL("/2"), Server.URL("/3")}));
    for (const char* P : {"/1", "/2", "/3"})
        EXPECT_TRUE(WaitUntil([&] { return Server.Count(P) == 1; })) << P;

    QMimeData Address;
    Address.setUrls({QUrl(Server.URL("/2"))});
    ASSERT_TRUE(DropOn(Bar(*Main).AddressBox(), Address));
    EXPECT_EQ(Bar(*Main).AddressBox()->currentText(), Server.URL("/2"));
    EXPECT_EQ(Pages.AddressText(), Server.URL("/2"));
    EXPECT_EQ(Pages.BrowserCount(), 3);

    // The strip's free space is right of the last tab.
    TFlatTabControl* Strip = Pages.TabStrip();
    const QPoint Free(Strip->width() - 4, Strip->height() / 2);
    ASSERT_LT(Strip->IndexOfTabAt(Free.x(), Free.y()), 0);
    QMimeData Files;
    Files.setUrls({QUrl::fromLocalFile(File)});
    ASSERT_TRUE(DropOn(Strip, Files, Free));
    ASSERT_TRUE(WaitUntil([&] { return Pages.BrowserCount() == 4; }));
    EXPECT_TRUE(Loaded(*Main, Pages.Browser(3), QStringLiteral("dropped")));
    EXPECT_EQ(Pages.Browser(3)->url(), QUrl::fromLocalFile(File));

    // A line longer than an address the box keeps is refused wherever it is dropped, and the
    // source is told that nothing was done.
    QMimeData Overlong;
    Overlong.setText(Server.URL("/") + QString(AddressListMaxLength, u'x'));
    const QString Shown = Bar(*Main).AddressBox()->currentText();
    EXPECT_FALSE(DropOn(Bar(*Main).AddressBox(), Overlong));
    EXPECT_EQ(Bar(*Main).AddressBox()->currentText(), Shown);
    EXPECT_FALSE(DropOn(Pages.PageArea(), Overlong));
    EXPECT_FALSE(DropOn(Strip, Overlong, Free));
    EXPECT_EQ(Pages.BrowserCount(), 4);

    TEmbeddedWB* First = Tab(*Main, 0);
    Pages.BrowserStatesOf(First)->NavigateLock = true;
    QPoint OnFirst;
    for (int X = 0; X < Strip->width() && OnFirst.isNull(); ++X)
        if (Strip->IndexOfTabAt(X, Strip->height() / 2) == 0)
            OnFirst = QPoint(X + 2, Strip->height() / 2);
    ASSERT_FALSE(OnFirst.isNull());
    QMimeData Refused;
    Refused.setUrls({QUrl(Server.URL("/3"))});
    EXPECT_EQ(Strip->IndexOfTabAt(OnFirst.x(), OnFirst.y()), 0);
    EXPECT_TRUE(Pages.BrowserStatesOf(static_cast<TEmbeddedWB*>(Strip->Tabs()->Objects(0)))->NavigateLock);
    EXPECT_FALSE(DropOn(Strip, Refused, OnFirst));

    // Over the side tab strip only the bookmark tab takes the drag, and opens its page.
    auto* Side = Main->findChild<TSideBar*>();
    ASSERT_NE(Side, nullptr);
    Side->SetSideTabVisible(true);
    Side->SetActivePageIndex(2);
    TFlatTabControl* SideTabs = Side->SideTabs();
    ASSERT_GE(SideTabs->GetTabCount(), 2);
    QMimeData Over;
    Over.setUrls({QUrl(Server.URL("/1"))});
    EXPECT_FALSE(DropOn(SideTabs, Over, SideTabs->GetTabRect(1).ToQRect().center()));
    EXPECT_EQ(Side->ActivePageIndex(), 2);
    QDragEnterEvent Enter(SideTabs->GetTabRect(0).ToQRect().center(), Qt::CopyAction, &Over, Qt::LeftButton, {});
    QCoreApplication::sendEvent(SideTabs, &Enter);
    EXPECT_TRUE(Enter.isAccepted() && Enter.dropAction() == Qt::CopyAction);
    LeaveDrag(SideTabs);
    EXPECT_EQ(Side->ActivePageIndex(), 0);
    EXPECT_TRUE(Side->SideBarVisible());
    Main->Terminate();
}

// A tab dragged within the strip is named by its page: when tabs close during the drag, the
// dragged tab moves from wherever it stands now, and a drag whose tab closed moves nothing (nor
// navigates the tab it is dropped on).
TEST_F(MainAddressBarTest, ATabDropMovesTheDraggedTabOrNothing)
{
    struct TCase {
        const char* What;
        int Dragged;
        int Closed;  // the tab closed during the drag
        QStringList After;
        QString Active;
    };
    const TCase Cases[] = {
        {"the dragged tab closed", 1, 1, {u"#a"_qs, u"#c"_qs}, u"#a"_qs},
        {"a tab left of it closed", 2, 0, {u"#c"_qs, u"#b"_qs}, u"#c"_qs},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.What);
        auto Main = NewWindow();
        Main->show();
        TMainPages& Pages = Main->Pages();
        Pages.OpenURLs(QStringList{u"about:blank#a"_qs, u"about:blank#b"_qs, u"about:blank#c"_qs});
        TFlatTabControl* Strip = Pages.TabStrip();
        ASSERT_EQ(Strip->Tabs()->Count(), 3);
        ASSERT_TRUE(WaitUntil([&] {
            for (int I = 0; I < 3; ++I)
                if (!Tab(*Main, I)->url().hasFragment())
                    return false;
            return Strip->isVisible() && Strip->GetTabRect(2).ToQRect().isValid();
        }));
        Pages.ActivateBrowserTab(0);
        std::unique_ptr<QMimeData> Drag(Pages.CreateTabMimeData(C.Dragged));
        ASSERT_TRUE(Drag);
        Pages.CloseBrowserTab(C.Closed, false);
        ASSERT_EQ(Strip->Tabs()->Count(), 2);
        const auto Fragments = [&] {
            QStringList F;
            for (int I = 0; I < Strip->Tabs()->Count(); ++I)
                F << static_cast<TEmbeddedWB*>(Strip->Tabs()->Objects(I))->url().fragment(QUrl::FullyEncoded).prepend(u'#');
            return F;
        };
        const QStringList Before = Fragments();
        DropOn(Strip, *Drag, Strip->GetTabRect(0).ToQRect().center());
        EXPECT_EQ(Fragments(), C.After) << "before the drop: " << Before.join(u' ').toStdString();
        ASSERT_NE(Pages.ActiveBrowser(), nullptr);
        EXPECT_EQ(Pages.ActiveBrowser()->url().fragment().prepend(u'#'), C.Active);
        EXPECT_EQ(Pages.BrowserCount(), 2);
        Pages.CloseAllPages();
        Main->Terminate();
    }
}

// The link bar shows the first 128 entries of the link-bar folder with their addresses as
// hints, opens a bookmark, and copies a folder's caption alone.
TEST_F(MainAddressBarTest, LinkBarShowsTheLinkBarFolderAndOpensItsItems)
{
    TPageServer Server;
    Server.Page("/l0", PageBody("l0"));
    TDataFolder D;
    {
        auto T = TCustomTree::New<TBookmarkMenuTree>();
        TBaseBookmarkNode* Links = T->AddNode(nullptr, amAddChildLast, ntFolder);
        Links->SetCaption(QStringLiteral("Links"));
        TBaseBookmarkNode* Sub = T->AddNode(Links, amAddChildLast, ntFolder);
        Sub->SetCaption(QStringLiteral("Sub & more"));
        for (int I = 0; I < 199; ++I) {
            auto* B = static_cast<TBookmarkItemNode*>(T->AddNode(Links, amAddChildLast, ntItem));
            B->SetCaption(QStringLiteral("Link %1").arg(I));
            B->Href = Server.URL("/l") + QString::number(I);
        }
        T->GetRootNode()->SetSpecialFolderSilently(2, static_cast<TBookmarkFolderNode*>(Links));
        T->SaveToXMLFile(D.Data + QStringLiteral("Bookmark.xml"));
    }
    auto Main = NewWindow();
    Main->show();
    TMainLinkBar* LinkBar = TMainLinkBar::Of(*Main);
    ASSERT_NE(LinkBar, nullptr);
    const QList<QToolButton*> Buttons = LinkBar->Buttons();
    ASSERT_EQ(Buttons.size(), LinkBarMaxButtons);
    EXPECT_EQ(Buttons[0]->text(), QStringLiteral("Sub && more"));
    EXPECT_NE(Buttons[0]->menu(), nullptr);
    EXPECT_EQ(Buttons[1]->text(), QStringLiteral("Link 0"));
    EXPECT_EQ(Buttons[1]->toolTip(), Server.URL("/l0"));
    EXPECT_LE(Buttons[1]->maximumWidth(), LinkBarButtonMaxWidth);
    EXPECT_TRUE(LinkBar->Toolbar()->isVisible());

    Buttons[1]->click();
    ASSERT_TRUE(WaitUntil([&] { return Server.Count("/l0") == 1; }));
    TBookmarkMenuTree* Tree = Main->BookmarkTree();
    TBaseBookmarkNode* Sub = nullptr;
    for (int I = 0; I < Tree->Count() && !Sub; ++I)
        if (Tree->GetBookmarkNode(I)->GetCaption() == u"Sub & more")
            Sub = Tree->GetBookmarkNode(I);
    ASSERT_NE(Sub, nullptr);
    EXPECT_EQ(TMainLinkBar::NameWithLocation(Sub), QStringLiteral("Sub & more\r\n"));
    EXPECT_EQ(TMainLinkBar::NameWithLocation(Sub->GetBookmarkParent()->GetBookmarkChild(1)),
              QStringLiteral("Link 0\r\n") + Server.URL("/l0") + QStringLiteral("\r\n"));
    Main->Terminate();
}

// A launcher item starts its program with exactly its arguments: ";", "$(...)" and quotes
// reach it unchanged, with the page's address in one argument.
TEST_F(MainAddressBarTest, LauncherItemsStartWithExactlyTheirArguments)
{
    TDataFolder D;
    const QString Out = D.Data + QStringLiteral("launched.txt");
    const QString Script = ArgumentWriter(D.Data, Out);
    {
        auto T = TCustomTree::New<TLaunchMenuTree>();
        auto* Item = static_cast<TLaunchItemNode*>(T->AddNode(nullptr, ntItem));
        Item->SetCaption(QStringLiteral("Args"));
        Item->Program = Script;
        Item->Params = QStringLiteral("\"a; b\" $(id) \"say 'hi'\" 'q' `id` $URL");
        T->SaveToFile(D.Data + QStringLiteral("Tools.dat"));
    }
    auto Main = NewWindow();
    Main->show();
    Main->Pages().SetAddressText(QString());
    QAction* Args = nullptr;
    for (QAction* A : Main->Menus()->UserToolsMenu()->actions())
        if (A->text() == u"Args")
            Args = A;
    ASSERT_NE(Args, nullptr);
    Args->trigger();
    ASSERT_TRUE(WaitUntil([&] { return QFile::exists(Out); }, 20000));
    EXPECT_EQ(ReadFileBytes(Out), QByteArray("a; b\n$(id)\nsay 'hi'\n'q'\n`id`\n"));
    Main->Terminate();
}

// Draws docs/address-bar.png (or $WLX_ADDRESS_BAR_SHOT): the window with its address drop-down
// open over the typed addresses and the link bar showing the link-bar folder.
TEST_F(MainAddressBarTest, DISABLED_AddressDropDownShot)
{
    QString File = qEnvironmentVariable("WLX_ADDRESS_BAR_SHOT");
    if (File.isEmpty())
        File = QStringLiteral(WLX_SOURCE_ROOT "/docs/address-bar.png");
    TPageServer Server;
    Server.Page("/", "<html><head><title>ホーム</title></head><body style='font-family: sans-serif'><h1>ホーム</h1>"
                     "<p>127.0.0.1 から配信されたページです。</p></body></html>");
    TDataFolder D;
    CopyShippedDefaults(D.Defaults);
    QFile::copy(QStringLiteral(WLX_SHIPPED_DEFAULTS "/Bookmark.bmp"), D.Defaults + "Bookmark.bmp");
    for (const char* Name : {"SearchEngine.xml$", "SearchEngine.bmp", "SideBar.bmp"})
        QFile::copy(QStringLiteral(WLX_SHIPPED_DEFAULTS "/") + QLatin1String(Name), D.Defaults + QLatin1String(Name));
    {
        auto T = TCustomTree::New<TBookmarkMenuTree>();
        TBaseBookmarkNode* Links = T->AddNode(nullptr, amAddChildLast, ntFolder);
        Links->SetCaption(QStringLiteral("リンク"));
        const char16_t* Captions[] = {u"ニュース", u"天気予報", u"辞書", u"地図"};
        TBaseBookmarkNode* Folder = T->AddNode(Links, amAddChildLast, ntFolder);
        Folder->SetCaption(QStringLiteral("ツール"));
        for (const char16_t* C : Captions) {
            auto* B = static_cast<TBookmarkItemNode*>(T->AddNode(Links, amAddChildLast, ntItem));
            B->SetCaption(QString::fromUtf16(C));
            B->Href = Server.URL("/");
        }
        T->GetRootNode()->SetSpecialFolderSilently(2, static_cast<TBookmarkFolderNode*>(Links));
        T->SaveToXMLFile(D.Data + QStringLiteral("Bookmark.xml"));
    }
    SaveAddressListFile(D.Data + AddressListTexts::FileName,
                        {Server.URL("/"), QStringLiteral("https://www.example.org/"), QStringLiteral("https://ja.wikipedia.org/wiki/ブラウザ"),
                         QStringLiteral("my computer"), QDir::homePath()});
    QFont F(QStringLiteral("Noto Sans CJK JP"));
    F.setPixelSize(12);
    QApplication::setFont(F);
    auto Main = NewWindow();
    Main->resize(900, 560);
    Main->move(0, 0);
    Main->show();
    Main->Pages().OpenURLs(QStringList{Server.URL("/")});
    ASSERT_TRUE(Loaded(*Main, Tab(*Main, 0), QStringLiteral("ホーム")));
    TIEAddress* Box = Bar(*Main).AddressBox();
    Box->showPopup();
    QWidget* Popup = Box->view()->window();
    ASSERT_TRUE(WaitUntil([&] { return Popup->isVisible(); }));
    bool Saved = false;
    QTimer::singleShot(800, Main.get(), [&] {
        const QRect Area = Main->frameGeometry().united(Popup->geometry());
        Saved = Main->screen()->grabWindow(0, Area.x(), Area.y(), Area.width(), Area.height()).save(File, "PNG");
        Box->hidePopup();
    });
    ASSERT_TRUE(WaitUntil([&] { return Saved; }));
    Main->Pages().CloseAllPages();
    Main->Terminate();
}

// The focus commands put the keyboard into the address box and the search box.
TEST_F(MainAddressBarTest, FocusCommandsFocusTheBoxes)
{
    auto Main = NewWindow();
    Main->show();
    Main->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(Main.get()));
    TMainAddressBar& B = Bar(*Main);
    Main->CommandHandlers().Run(QStringLiteral("actionFocusAddressBar"));
    EXPECT_TRUE(WaitUntil([&] {
        QWidget* F = QApplication::focusWidget();
        return F == B.AddressBox() || F == B.AddressBox()->lineEdit();
    }));
    Main->CommandHandlers().Run(QStringLiteral("actionFocusSearchBar"));
    EXPECT_TRUE(WaitUntil([&] { return QApplication::focusWidget() == B.SearchBox(); }));
    Main->Terminate();
}
