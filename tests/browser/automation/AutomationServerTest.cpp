// The automation object of a window on a bus of the test's own, called with gdbus as another
// program would call it, and .js scripts run in-process.
#include "browser/automation/AutomationApi.h"
#include "browser/automation/AutomationServer.h"
#include "browser/address/MainAddressBar.h"
#include "browser/pages/BrowserStates.h"
#include "browser/window/MainOptionIndexes.h"
#include "settings/WendlarixOptions.h"
#include "bookmarks/SearchTexts.h"
#include "support/MainWindowFixture.h"
#include "support/DataFolder.h"
#include "support/PrivateBus.h"
#include "support/BookmarkFiles.h"
#include "support/StoreTesting.h"
#include "support/WhenShown.h"
#include "bookmarks/editor/BookmarkItemEditor.h"

#include <QDBusConnectionInterface>
#include <QDBusInterface>
#include <QDBusReply>
#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QTest>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QMessageBox>
#include <QTimer>
#include <QMetaMethod>
#include <QPointer>
#include <QRegularExpression>
#include <QXmlStreamReader>

#include <set>
#include <unistd.h>

namespace {

// Acts once, inside the loop of the first visible message box whose text is Text: the zero-time
// poll runs on the box's own turns of the event loop.
class TBoxWatch {
public:
    // The text is compared in full, so other boxes of the window are left alone. The timer is also
    // the connection's context, so the poll ends when the watch is destroyed.
    TBoxWatch(const QString& Text, std::function<void(QMessageBox* Box)> Act) : FText(Text), FAct(std::move(Act))
    {
        QObject::connect(&FTimer, &QTimer::timeout, &FTimer, [this] {
            for (QWidget* W : QApplication::topLevelWidgets())
                if (auto* M = qobject_cast<QMessageBox*>(W); M && M->isVisible() && M->text() == FText) {
                    // Stopped before Act, because Act may run the event loop again, and another
                    // tick would find the same box and act twice.
                    FTimer.stop();
                    FAct(M);
                    // Set after Act has returned, so a test that waits for Done can read whatever
                    // Act stored.
                    Done = true;
                    return;
                }
        });
        FTimer.start(20);
    }
    bool Done = false;

private:
    QString FText;
    std::function<void(QMessageBox* Box)> FAct;
    QTimer FTimer;
};

// Each test gets its own bus, page server, window and automation object. Control goes out through
// a gdbus process and back into this process's event loop, where the object works on the window;
// the tests then compare the reply with the window's own state.
class AutomationServerTest : public MainWindowFixture {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(Bus.Running()) << "dbus-daemon did not start";
        Main = NewWindow();
        SetAllowScript(true);
        // The object gets a connection of its own, and Server2 is another one, so calls sent
        // through Server2 come from a different bus name than the object's.
        Server = std::make_unique<TAutomationServer>(*Main, Bus.Connect());
        ASSERT_TRUE(Server->Registered());
        Server2 = Bus.Connect();
        Pages.Page("/one", "<html><head><title>One</title></head><body>apple banana cherry</body></html>");
        Pages.Page("/two", "<html><head><title>Two</title></head><body>second</body></html>");
    }
    void TearDown() override
    {
        // The server was given a reference to the window, so it goes first. TearDown also runs
        // after a failed SetUp, where resetting an empty pointer does nothing.
        Server.reset();
        Main.reset();
    }
    // Changes the option of the running window; the object is not registered anew, so a change
    // must take effect at the next call.
    void SetAllowScript(bool On) { Main->MainOptions()->General->SetBoolean(OptionIndex::GeneralAllowScript, On); }
    // Finds the page through the window's own tabs, not through the interface under test. Null
    // when no tab has the ID, which also covers the -999 that IntOf gives for a failed call.
    TEmbeddedWB* PageOfID(int ID)
    {
        for (int I = 0; I < Main->Pages().TabStrip()->Tabs()->Count(); ++I)
            if (Main->Pages().BrowserStatesOf(Tab(*Main, I))->ID() == ID)
                return Tab(*Main, I);
        return nullptr;
    }
    // The pattern is tied to the end of the output, so a type word in front does not matter:
    // "(int64 3,)" gives 3 and "(-1,)" gives -1. No match gives -999, distinct from the -1 and 0
    // that the interface itself answers.
    static int IntOf(const TPrivateBus::TCall& C)
    {
        // "(3,)" or "(int64 3,)"
        const auto M = QRegularExpression(QStringLiteral("(-?\\d+),\\)$")).match(C.Out);
        return M.hasMatch() ? M.captured(1).toInt() : -999;
    }
    // "('One',)" gives One. An output of another form comes back inside a marker, so a failed
    // comparison shows what gdbus printed. GVariant's text form uses double quotes for a string
    // with an apostrophe, which this pattern does not match.
    static QString TextOf(const TPrivateBus::TCall& C)
    {
        const auto M = QRegularExpression(QStringLiteral("^\\('(.*)',\\)$")).match(C.Out);
        return M.hasMatch() ? M.captured(1) : QStringLiteral("<no text: %1>").arg(C.Out);
    }

    // Declared first and so destroyed last, after the server and the window that use it.
    TPrivateBus Bus;
    TPageServer Pages;
    std::unique_ptr<TformMain> Main;
    std::unique_ptr<TAutomationServer> Server;
    // QDBusConnection has no default constructor, so an unnamed one holds the place until SetUp
    // assigns the real connection.
    QDBusConnection Server2{QString()};
};

TEST_F(AutomationServerTest, GetCountFailsWhileScriptsAreOffAndWorksAfterTheToggle)
{
    SetAllowScript(false);
    // The object stays on the bus while scripts are off, so the caller gets an error with a name
    // and not a missing service.
    const auto Off = Bus.GdbusCall(QStringLiteral("GetCount"));
    EXPECT_FALSE(Off.Ok()) << Off.Out.toStdString();
    EXPECT_TRUE(Off.Err.contains(AutomationErrors::NotAllowed)) << Off.Err.toStdString();
    SetAllowScript(true);
    const auto On = Bus.GdbusCall(QStringLiteral("GetCount"));
    ASSERT_TRUE(On.Ok()) << On.Err.toStdString();
    // No page has been opened, so 0 is the true count; IntOf would give -999 for a refused call.
    EXPECT_EQ(IntOf(On), 0);
    SetAllowScript(false);
    EXPECT_FALSE(Bus.GdbusCall(QStringLiteral("GetCount")).Ok()) << "switched off again, refused again";
}

TEST_F(AutomationServerTest, NewWindowNavigateTitleAddressAndClose)
{
    const auto New = Bus.GdbusCall(QStringLiteral("NewWindow"), {Pages.URL("/one"), QStringLiteral("true")});
    ASSERT_TRUE(New.Ok()) << New.Err.toStdString();
    const int ID = IntOf(New);
    // The ID from the reply is looked up in the window's tabs, which ties the number the caller
    // holds to a real page.
    TEmbeddedWB* B = PageOfID(ID);
    ASSERT_NE(B, nullptr) << New.Out.toStdString();
    // NewWindow answers before the page has loaded, so the title can be asked for only after this
    // wait.
    ASSERT_TRUE(Loaded(*Main, B, QStringLiteral("One")));
    EXPECT_EQ(IntOf(Bus.GdbusCall(QStringLiteral("GetCount"))), 1);
    EXPECT_EQ(TextOf(Bus.GdbusCall(QStringLiteral("GetTitle"), {QString::number(ID)})), QStringLiteral("One"));
    EXPECT_EQ(TextOf(Bus.GdbusCall(QStringLiteral("GetURL"))), Pages.URL("/one"));
    EXPECT_EQ(IntOf(Bus.GdbusCall(QStringLiteral("GetDocumentID"), {QStringLiteral("0")})), ID);
    EXPECT_EQ(IntOf(Bus.GdbusCall(QStringLiteral("GetIndex"), {QString::number(ID)})), 0);

    // A second page in the background: the active tab stays.
    const int ID2 = IntOf(Bus.GdbusCall(QStringLiteral("NewWindow"), {Pages.URL("/two"), QStringLiteral("false")}));
    // Checked before Loaded is given the page, as a null one would mean that the call opened
    // nothing.
    ASSERT_NE(PageOfID(ID2), nullptr);
    ASSERT_TRUE(Loaded(*Main, PageOfID(ID2), QStringLiteral("Two")));
    EXPECT_EQ(IntOf(Bus.GdbusCall(QStringLiteral("GetActiveIndex"))), 0);
    EXPECT_EQ(IntOf(Bus.GdbusCall(QStringLiteral("GetIndex"), {QString::number(ID2)})), 1);

    const auto Nav = Bus.GdbusCall(QStringLiteral("Navigate"), {QString::number(ID), Pages.URL("/two")});
    ASSERT_TRUE(Nav.Ok()) << Nav.Err.toStdString();
    // B is still the page from the first call: Navigate loads into the existing page and does not
    // replace it.
    ASSERT_TRUE(Loaded(*Main, B, QStringLiteral("Two")));
    EXPECT_EQ(TextOf(Bus.GdbusCall(QStringLiteral("GetTitle"), {QString::number(ID)})), QStringLiteral("Two"));

    Bus.GdbusCall(QStringLiteral("SetAddressBarString"), {QStringLiteral("typed here")});
    EXPECT_EQ(TextOf(Bus.GdbusCall(QStringLiteral("GetAddressBarString"))), QStringLiteral("typed here"));
    // Read from the window as well, so a getter that merely echoed the last put would not pass.
    EXPECT_EQ(Main->Pages().AddressText(), QStringLiteral("typed here"));

    ASSERT_TRUE(Bus.GdbusCall(QStringLiteral("Close"), {QString::number(ID2)}).Ok());
    EXPECT_EQ(IntOf(Bus.GdbusCall(QStringLiteral("GetCount"))), 1);
    // The closed page's ID is not passed on to the page that is left; it answers -1 like an ID
    // that never existed.
    EXPECT_EQ(IntOf(Bus.GdbusCall(QStringLiteral("GetIndex"), {QString::number(ID2)})), -1);
    // A missing ID: nothing, and the fixed answers.
    EXPECT_TRUE(Bus.GdbusCall(QStringLiteral("Close"), {QStringLiteral("12345")}).Ok());
    EXPECT_EQ(IntOf(Bus.GdbusCall(QStringLiteral("GetCount"))), 1);
    EXPECT_EQ(IntOf(Bus.GdbusCall(QStringLiteral("GetAutoRefresh"), {QStringLiteral("12345")})), -1);
}

// The search-bar members work on the window's own search box, over the bus and from scripts.
TEST_F(AutomationServerTest, TheSearchBarMembersWorkOnTheWindowsSearchBox)
{
    TMainAddressBar* Bar = TMainAddressBar::Of(*Main);
    ASSERT_NE(Bar, nullptr);
    QLineEdit* Box = Bar->SearchBox();
    // Done before the window is shown: the put does not need a visible window.
    ASSERT_TRUE(Bus.GdbusCall(QStringLiteral("SetSearchBarString"), {QStringLiteral("x")}).Ok());
    EXPECT_EQ(Box->text(), QStringLiteral("x"));

    Main->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(Main.get()));
    // The box still holds "x" from the put above, and the typed keys would be added to it.
    Box->clear();
    Box->setFocus();
    // Key events and not setText, so the getter is tried on text that came in as a user's would.
    QTest::keyClicks(Box, QStringLiteral("typed"));
    ASSERT_EQ(Box->text(), QStringLiteral("typed"));
    EXPECT_EQ(TextOf(Bus.GdbusCall(QStringLiteral("GetSearchBarString"))), QStringLiteral("typed"));

    // A script sees the same box: what one run sets, the bus reads after it.
    QTemporaryDir Dir;
    const QString Path = Dir.filePath(QStringLiteral("search.js"));
    QFile F(Path);
    ASSERT_TRUE(F.open(QIODevice::WriteOnly));
    // The script checks the getter itself: a throw makes RunAutomationScript return false, and its
    // words reach the assertion through Error.
    F.write("if (API.GetSearchBarString() !== 'typed') throw new Error('not the box');\n"
            "API.SetSearchBarString('from js');\n");
    // Closing flushes the buffer; until then the script file on disk may still be empty.
    F.close();
    QString Error;
    ASSERT_TRUE(RunAutomationScript(*Main, Path, &Error)) << Error.toStdString();
    EXPECT_EQ(Box->text(), QStringLiteral("from js"));
    EXPECT_EQ(TextOf(Bus.GdbusCall(QStringLiteral("GetSearchBarString"))), QStringLiteral("from js"));
}

TEST_F(AutomationServerTest, SearchAnswersTheFindResultAndAddSearchBarHistoryRecords)
{
    // The order of the searches below matters, since each goes on from the last hit. The body
    // reads apple, banana, cherry, so cherry can still be found after banana.
    const int ID = IntOf(Bus.GdbusCall(QStringLiteral("NewWindow"), {Pages.URL("/one"), QStringLiteral("true")}));
    ASSERT_TRUE(Loaded(*Main, PageOfID(ID), QStringLiteral("One")));
    const auto Found = Bus.GdbusCall(QStringLiteral("Search"), {QString::number(ID), QStringLiteral("banana")});
    ASSERT_TRUE(Found.Ok()) << Found.Err.toStdString();
    // The raw output is compared because IntOf and TextOf read numbers and quoted texts, not the
    // bare true or false of a boolean.
    EXPECT_EQ(Found.Out, QStringLiteral("(true,)"));
    EXPECT_EQ(Bus.GdbusCall(QStringLiteral("Search"), {QString::number(ID), QStringLiteral("zucchini")}).Out,
              QStringLiteral("(false,)"));
    EXPECT_EQ(Bus.GdbusCall(QStringLiteral("Search"), {QString::number(ID), QStringLiteral("")}).Out,
              QStringLiteral("(false,)"));
    // Several words: the hit of any of them counts, not the whole text (the search goes on after
    // the banana selected above).
    EXPECT_EQ(Bus.GdbusCall(QStringLiteral("Search"), {QString::number(ID), QStringLiteral("zucchini cherry")}).Out,
              QStringLiteral("(true,)"));

    TSearchTextTree* Texts = Main->Stores().SearchTextTree();
    ASSERT_NE(Texts, nullptr);
    ASSERT_TRUE(Bus.GdbusCall(QStringLiteral("AddSearchBarHistory"), {QStringLiteral("recorded words")}).Ok());
    ASSERT_GE(Texts->Root()->ChildCount(), 1);
    // Item 0 is where the recorded text is expected; the checks before it keep an empty tree from
    // being read.
    ASSERT_NE(Texts->GetItem(0), nullptr);
    EXPECT_EQ(Texts->GetItem(0)->Text, QStringLiteral("recorded words"));
}

// A page closed over the bus while its own alert waits for the user: the box ends as if
// cancelled, the page goes once the box has returned, and the other page and the window work
// on.
TEST_F(AutomationServerTest, APageClosedWhileItsAlertShowsGoesAfterTheBox)
{
    Pages.Page("/alert", "<html><head><title>Alert</title></head><body>alert</body></html>");
    // The page's boxes show (by default they are suppressed).
    Main->MainOptions()->Browser->Security->SetBoolean(OptionIndex::SecurityAntiDialog, false);
    // Opened first and in the background, so it is there to take over as the active page once the
    // alert's page has gone.
    const int Other = IntOf(Bus.GdbusCall(QStringLiteral("NewWindow"), {Pages.URL("/two"), QStringLiteral("false")}));
    ASSERT_TRUE(Loaded(*Main, PageOfID(Other), QStringLiteral("Two")));
    const int ID = IntOf(Bus.GdbusCall(QStringLiteral("NewWindow"), {Pages.URL("/alert"), QStringLiteral("true")}));
    // QPointer turns null when the page object is destroyed, which is how the test sees that the
    // page has really gone and not merely left the tabs.
    QPointer<TEmbeddedWB> Page = PageOfID(ID);
    ASSERT_FALSE(Page.isNull());
    ASSERT_TRUE(Loaded(*Main, Page, QStringLiteral("Alert")));

    bool BoxHidden = false;
    int Count = -1;
    // This runs inside the box's own event loop, with the page's alert still waiting further up
    // the stack. The close must therefore return here without destroying that page.
    TBoxWatch Watch(QStringLiteral("from the page"), [&](QMessageBox* Box) {
        EXPECT_TRUE(Bus.GdbusCall(QStringLiteral("Close"), {QString::number(ID)}).Ok());
        BoxHidden = !Box->isVisible();
        Count = IntOf(Bus.GdbusCall(QStringLiteral("GetCount")));
        // Ends the box if the close did not, so the failure shows as an expectation below and not
        // as a wait that runs out.
        if (!BoxHidden)
            Box->reject();
    });
    // runJavaScript returns at once; the alert comes up later, in the event loop of the wait
    // below.
    Page->page()->runJavaScript(QStringLiteral("alert('from the page'); document.title = 'answered';"));
    // Both conditions are needed: Done says the calls inside the box have finished, and the null
    // pointer says that the page was deleted after the box returned.
    ASSERT_TRUE(WaitUntil([&] { return Watch.Done && Page.isNull(); }, 60000)) << "the box showed and the page went";
    EXPECT_TRUE(BoxHidden) << "the close ended the box";
    EXPECT_EQ(Count, 1) << "the page left the tabs while its box was still on the stack";
    EXPECT_EQ(IntOf(Bus.GdbusCall(QStringLiteral("GetIndex"), {QString::number(ID)})), -1);
    EXPECT_EQ(Main->Pages().ActiveBrowser(), PageOfID(Other));
    ASSERT_TRUE(Bus.GdbusCall(QStringLiteral("Navigate"), {QString::number(Other), Pages.URL("/one")}).Ok());
    EXPECT_TRUE(Loaded(*Main, PageOfID(Other), QStringLiteral("One")));
    // A new page after the close shows that the window can still open pages, not just use the one
    // that was left.
    const int Next = IntOf(Bus.GdbusCall(QStringLiteral("NewWindow"), {Pages.URL("/two"), QStringLiteral("true")}));
    ASSERT_NE(PageOfID(Next), nullptr);
    EXPECT_TRUE(Loaded(*Main, PageOfID(Next), QStringLiteral("Two")));
}

// A script run after a page's load waits in its message box while a caller on the bus closes
// that page: the load's handler goes on without the page, and the window works on.
TEST_F(AutomationServerTest, APageClosedOverTheBusWhileItsAfterLoadScriptWaitsInABox)
{
    QTemporaryDir Scripts;
    // Scripts after a load have an option of their own, needed besides the general one that SetUp
    // switches on.
    Main->MainOptions()->General->SetBoolean(OptionIndex::GeneralAllowScriptAtDocumentComplete, true);
    // The script is given by bare name in the address and looked up in this folder.
    Main->Pages().SetScriptsPath(Scripts.path());
    {
        QFile F(Scripts.filePath(QStringLiteral("waits.js")));
        ASSERT_TRUE(F.open(QIODevice::WriteOnly));
        // The GetCount after the box makes the script use the object once more when its page has
        // already gone.
        F.write("API.MessageBox(\"script waits\"); API.GetCount();");
    }
    // Becomes tab 0, so the page with the script is tab 1 in the watch below.
    const int Other = IntOf(Bus.GdbusCall(QStringLiteral("NewWindow"), {Pages.URL("/two"), QStringLiteral("true")}));
    ASSERT_TRUE(Loaded(*Main, PageOfID(Other), QStringLiteral("Two")));
    QPointer<TEmbeddedWB> Page;
    int Count = -1;
    TBoxWatch Watch(QStringLiteral("script waits"), [&](QMessageBox* Box) {
        ASSERT_EQ(Main->Pages().TabStrip()->Tabs()->Count(), 2);
        // OpenURLs hands back no ID, so the page and its ID are taken from the tab while the box
        // is up.
        Page = Tab(*Main, 1);
        const int ID = Main->Pages().BrowserStatesOf(Page)->ID();
        ASSERT_TRUE(Bus.GdbusCall(QStringLiteral("Close"), {QString::number(ID)}).Ok());
        Count = IntOf(Bus.GdbusCall(QStringLiteral("GetCount")));
        // The box is accepted last, so the script goes on when its page has already left the tabs.
        Box->accept();
    });
    Main->Pages().OpenURLs(QStringList{Pages.URL("/one") + QStringLiteral("<script=waits.js>")});
    ASSERT_TRUE(WaitUntil([&] { return Watch.Done && Page.isNull(); }, 60000));
    EXPECT_EQ(Count, 1);
    // An error in the script would leave a box of this name in the window, so finding none means
    // that GetCount worked after the close.
    EXPECT_EQ(Main->findChild<QMessageBox*>(QStringLiteral("ScriptError")), nullptr) << "the script ran to its end";
    ASSERT_TRUE(Bus.GdbusCall(QStringLiteral("Navigate"), {QString::number(Other), Pages.URL("/one")}).Ok());
    EXPECT_TRUE(Loaded(*Main, PageOfID(Other), QStringLiteral("One")));
}

// A script's message box of megabytes (many lines, one of them a megabyte long, markup in it):
// the box shows a bounded plain text, its start kept and its cut told, and is answered at once.
TEST_F(AutomationServerTest, AScriptsHugeMessageBoxTextIsBounded)
{
    QTemporaryDir Dir;
    const QString Path = Dir.filePath(QStringLiteral("huge.js"));
    // The text has three parts: a first line of 17 characters, a second of 1000004 with its "
    // end", and 50000 lines of 6, about 1.35 million characters in all.
    ASSERT_TRUE(WriteFileBytes(Path, "API.MessageBox('start <b>bold</b>\\n' + 'x'.repeat(1000000) + ' end\\n' + 'a line\\n'.repeat(50000));\n"));
    QString Shown;
    // Starts at another value than the one expected, so PlainText below must have been read from a
    // box.
    Qt::TextFormat Format = Qt::AutoText;
    QTimer Answer;
    // A poll of its own and not TBoxWatch, which compares the whole text: here the shown text is
    // not known in advance, just its start.
    QObject::connect(&Answer, &QTimer::timeout, &Answer, [&] {
        for (QWidget* W : QApplication::topLevelWidgets())
            if (auto* M = qobject_cast<QMessageBox*>(W); M && M->isVisible() && M->text().startsWith(u"start")) {
                Answer.stop();
                Shown = M->text();
                Format = M->textFormat();
                M->accept();
                return;
            }
    });
    // An interval of 0 fires on each turn of the event loop, so the box is answered as soon as it
    // is visible.
    Answer.start(0);
    QString Error;
    ASSERT_TRUE(RunAutomationScript(*Main, Path, &Error)) << Error.toStdString();
    ASSERT_FALSE(Shown.isEmpty()) << "no box showed";
    EXPECT_EQ(Format, Qt::PlainText);
    const QStringList Lines = Shown.split(u'\n');
    ASSERT_GE(Lines.size(), 3);
    // The tags arrive as typed characters; together with the plain text format they are shown and
    // not applied.
    EXPECT_EQ(Lines[0], u"start <b>bold</b>");
    // The megabyte line keeps its start and its end.
    EXPECT_TRUE(Lines[1].startsWith(u"xxx") && Lines[1].endsWith(u" end") && Lines[1].size() <= 1001) << Lines[1].size();
    EXPECT_EQ(Lines[2], u"a line");
    // More than 50000 lines went in and at most 41 may come out.
    EXPECT_LE(Lines.size(), 41);
    // 41 lines of 1001 characters with 40 breaks come to 41081, so the two limits together stay
    // below this one.
    EXPECT_LT(Shown.size(), 50000);
    // U+2026 is the ellipsis, expected as the very last character.
    EXPECT_TRUE(Shown.endsWith(QChar(0x2026))) << "the cut is told";
}

// FavoriteFile put over the bus switches the window to that file as its own open command does:
// the unsaved edit goes into the old file first, and the editor shows the new file's tree. While
// a bookmark's property dialog is open the put is refused with its reason, and the dialog's
// bookmark and the shown file stay; once it is closed the put works again.
TEST_F(AutomationServerTest, FavoriteFilePutSwitchesTheBookmarkFileAndNeverUnderAnOpenDialog)
{
    // The window from SetUp was made without this data folder. It goes, and a new one is made once
    // both bookmark files are in place.
    Server.reset();
    Main.reset();
    TDataFolder Data;
    const QString First = Data.Data + QStringLiteral("Bookmark.xml"), Second = Data.Data + QStringLiteral("Second.xml");
    // Builds a file with one folder and one bookmark in it. The folder names differ between the
    // two files, so the caption of the top folder tells which file is shown.
    const auto XBEL = [](const char* Folder, const char* Item) -> QByteArray {
        return QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<xbel version=\"1.0\"><folder><title>") + Folder +
               "</title><bookmark href=\"http://127.0.0.1:1/a\"><title>" + Item + "</title></bookmark></folder></xbel>\n";
    };
    ASSERT_TRUE(WriteFileBytes(First, XBEL("FirstFolder", "first item")));
    ASSERT_TRUE(WriteFileBytes(Second, XBEL("SecondFolder", "second item")));
    Main = NewWindow();
    SetAllowScript(true);
    Server = std::make_unique<TAutomationServer>(*Main, Bus.Connect());
    ASSERT_TRUE(Server->Registered());
    TformBookmarkEdit* Editor = BoundBookmarkEditor(*Main);
    ASSERT_NE(Editor, nullptr);
    // Looked up anew at each use: after a put the root's children are those of the other file, and
    // a node kept from before would belong to the old tree.
    const auto TopFolder = [&] { return static_cast<TBaseBookmarkNode*>(Main->BookmarkTree()->GetRootNode()->Children(0)); };
    // The edit is not saved by the test, so finding "renamed" in the first file later shows that
    // the switch wrote it.
    Editor->RenameBookmark(static_cast<TBaseBookmarkNode*>(TopFolder()->Children(0)), QStringLiteral("renamed"));

    const auto Put = Bus.GdbusCall(QStringLiteral("SetFavoriteFile"), {Second});
    ASSERT_TRUE(Put.Ok()) << Put.Err.toStdString();
    EXPECT_EQ(TextOf(Bus.GdbusCall(QStringLiteral("GetFavoriteFile"))), Second);
    EXPECT_TRUE(BookmarkFileHolds(First, QStringLiteral("renamed")));
    // The editor must follow the window to the new tree; one still bound to the old tree would
    // show and edit the wrong file.
    EXPECT_EQ(Editor->Tree(), Main->BookmarkTree());
    EXPECT_EQ(Editor->FileName(), Second);
    EXPECT_EQ(TopFolder()->GetCaption(), u"SecondFolder");

    // The property dialog of the folder holds its node while the put comes.
    Editor->vtBookmark->setCurrentIndex(Editor->RowOf(TopFolder()));
    TPrivateBus::TCall Refused;
    bool Open = false;
    QString Caption;
    // Set up before the action is triggered, since the trigger does not return until the dialog
    // has closed.
    WhenShown<TformBookmarkItemEdit>([&](TformBookmarkItemEdit& Dialog) {
        Refused = Bus.GdbusCall(QStringLiteral("SetFavoriteFile"), {First});
        // Read after the refused call, so it shows both that the dialog came up and that the put
        // did not close it.
        Open = Dialog.isVisible();
        Caption = TopFolder()->GetCaption();
        // Closes the dialog without a change, which lets the trigger below return.
        Dialog.reject();
    });
    Editor->Action(QStringLiteral("actionBookmarkEditProperty"))->trigger();
    ASSERT_TRUE(Open) << "the dialog did not show";
    EXPECT_FALSE(Refused.Ok());
    EXPECT_TRUE(Refused.Err.contains(QStringLiteral("a dialog or menu of the window is open"))) << Refused.Err.toStdString();
    EXPECT_EQ(Caption, u"SecondFolder");
    // The refused put must leave the window on the second file; a name changed ahead of the
    // refusal would show here.
    EXPECT_EQ(Main->BookmarkFileName(), Second);
    EXPECT_EQ(Editor->Tree(), Main->BookmarkTree());

    // The same put as the refused one, with no dialog open, so the refusal left no lasting state.
    ASSERT_TRUE(Bus.GdbusCall(QStringLiteral("SetFavoriteFile"), {First}).Ok());
    EXPECT_EQ(Main->BookmarkFileName(), First);
    EXPECT_EQ(Editor->Tree(), Main->BookmarkTree());
    EXPECT_EQ(TopFolder()->GetCaption(), u"FirstFolder");
    // The window goes before its data folder.
    Server.reset();
    Main.reset();
}

TEST_F(AutomationServerTest, TheObjectAnswersExactlyTheInterfaceOfTheXmlFile)
{
    // WLX_SOURCE_ROOT is joined to the path when the test is compiled, so the test needs the
    // source tree where it runs.
    QFile File(QStringLiteral(WLX_SOURCE_ROOT "/browser/automation/org.wendlarix.Wendlarix.API.xml"));
    ASSERT_TRUE(File.open(QIODevice::ReadOnly));
    // Method name, "in" signature, "out" signature.
    const auto Methods = [](const QByteArray& Xml, const QString& Interface) {
        // Each method becomes one string of name and type letters: Search with an int and a string
        // in and a boolean out is "Search(is)->b". Sets of such strings can be compared without
        // regard to the order in the XML.
        std::set<QString> R;
        QXmlStreamReader X(Xml);
        // Introspection data also lists standard interfaces such as Introspectable, whose methods
        // must not be counted; the flag is up just within the interface asked for.
        bool Inside = false;
        QString Name, In, Out;
        while (!X.atEnd()) {
            X.readNext();
            if (X.isStartElement() && X.name() == QLatin1String("interface"))
                Inside = X.attributes().value(QLatin1String("name")) == Interface;
            else if (Inside && X.isStartElement() && X.name() == QLatin1String("method")) {
                Name = X.attributes().value(QLatin1String("name")).toString();
                // The signatures grow argument by argument, so they are emptied at each method's
                // start. An argument without a direction is added to the "in" side, which is
                // D-Bus's default for methods.
                In.clear();
                Out.clear();
            } else if (Inside && X.isStartElement() && X.name() == QLatin1String("arg")) {
                (X.attributes().value(QLatin1String("direction")) == QLatin1String("out") ? Out : In) +=
                    X.attributes().value(QLatin1String("type")).toString();
            } else if (Inside && X.isEndElement() && X.name() == QLatin1String("method"))
                R.insert(Name + u'(' + In + QStringLiteral(")->") + Out);
            else if (X.isEndElement() && X.name() == QLatin1String("interface"))
                Inside = false;
        }
        return R;
    };
    const std::set<QString> Stated = Methods(File.readAll(), AutomationInterfaceName);
    // Asked asynchronously: the object answers from this thread's event loop.
    QDBusPendingCall Call = Server2.asyncCall(QDBusMessage::createMethodCall(
        AutomationServiceName, AutomationObjectPath, QStringLiteral("org.freedesktop.DBus.Introspectable"),
        QStringLiteral("Introspect")));
    // The wait runs the event loop in which the object answers; a blocking call from this thread
    // would wait for itself.
    ASSERT_TRUE(WaitUntil([&] { return Call.isFinished(); }));
    const QDBusReply<QString> Live(Call);
    ASSERT_TRUE(Live.isValid()) << Live.error().message().toStdString();
    // Comparing whole sets fails both ways: for a method that is stated but not offered, and for
    // one that is offered but not stated.
    EXPECT_EQ(Methods(Live.value().toUtf8(), AutomationInterfaceName), Stated);
    EXPECT_EQ(Stated.size(), 81u);
}

TEST_F(AutomationServerTest, InputBoxResultIsKeptPerCaller)
{
    // Two callers on their own connections; the window's dialog is answered by the main loop.
    QDBusConnection A = Server2;
    QDBusConnection C = Bus.Connect();
    // The parameter Bus hides the fixture's member of that name, so the call goes out on the
    // connection passed in.
    const auto Send = [](QDBusConnection& Bus, const QString& Method, const QVariantList& Args) {
        QDBusMessage M = QDBusMessage::createMethodCall(AutomationServiceName, AutomationObjectPath,
                                                        AutomationInterfaceName, Method);
        M.setArguments(Args);
        return Bus.asyncCall(M);
    };
    bool Answered = false;
    // The box opens inside the call (a local event loop of its own), so a timer of that loop
    // answers it.
    auto Answer = [&](bool Ok) {
        // A repeating timer, as the dialog is not up yet when it starts; it ticks until a modal
        // dialog is found.
        auto* T = new QTimer(Main.get());
        T->setInterval(10);
        QObject::connect(T, &QTimer::timeout, T, [T, Ok, &Answered] {
            if (auto* D = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
                Ok ? D->accept() : D->reject();
                Answered = true;
                // The timer is deleted later because this runs inside its own signal; the stop
                // keeps it from ticking again before then and answering the next dialog.
                T->deleteLater();
                T->stop();
            }
        });
        T->start();
    };
    // Sending does not block, and the object handles the call in this thread's event loop. The
    // dialog can therefore not open before the answering timer is set up on the next line.
    QDBusPendingCall P1 = Send(A, QStringLiteral("InputBox"), {QStringLiteral("Prompt"), QStringLiteral("def")});
    Answer(true);
    WaitUntil([&] { return P1.isFinished(); });
    ASSERT_TRUE(Answered);
    ASSERT_FALSE(P1.isError()) << P1.error().message().toStdString();
    // The second caller cancels after the first has confirmed, so one result shared by both would
    // read 0 for the first as well.
    QDBusPendingCall P2 = Send(C, QStringLiteral("InputBox"), {QStringLiteral("Prompt"), QStringLiteral("def")});
    Answer(false);
    WaitUntil([&] { return P2.isFinished(); });
    EXPECT_EQ(QDBusReply<QString>(P2).value(), QStringLiteral("def")) << "cancelled: the default";
    const auto ResultOf = [&](QDBusConnection& I) {
        QDBusPendingCall R = Send(I, QStringLiteral("GetResult"), {});
        WaitUntil([&] { return R.isFinished(); });
        return QDBusReply<int>(R).value();
    };
    // Asked after both boxes have been answered: the first caller still gets its own 1, the second
    // its 0.
    EXPECT_EQ(ResultOf(A), 1);
    EXPECT_EQ(ResultOf(C), 0);
}

TEST_F(AutomationServerTest, ACallFromAnotherUserIsRefused)
{
    // Changing to another user ID takes root's rights, so the test is skipped elsewhere.
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to run gdbus as a second user";
    // These words go in front of the gdbus command: setpriv changes the user and group IDs and
    // drops the extra groups, then runs what follows the "--".
    const QStringList AsNobody = {QStringLiteral("setpriv"), QStringLiteral("--reuid=65534"), QStringLiteral("--regid=65534"),
                                  QStringLiteral("--clear-groups"), QStringLiteral("--")};
    const auto Other = Bus.GdbusCall(QStringLiteral("GetCount"), {}, AsNobody);
    EXPECT_FALSE(Other.Ok()) << Other.Out.toStdString();
    EXPECT_TRUE(Other.Err.contains(AutomationErrors::AccessDenied)) << Other.Err.toStdString();
    // Besides the error's name the reason must reach the caller. This tells the refusal from the
    // one for scripts switched off, which SetUp has switched on.
    EXPECT_TRUE(Other.Err.contains(QStringLiteral("another user"))) << Other.Err.toStdString();
    // The same call from this user passes.
    EXPECT_TRUE(Bus.GdbusCall(QStringLiteral("GetCount")).Ok());
}

// Runs script files through RunAutomationScript with no bus involved. A script sees the automation
// object as API, and an error raised by a member arrives in the script as an exception.
class AutomationScriptTest : public MainWindowFixture {
protected:
    void SetUp() override
    {
        Main = NewWindow();
        Main->MainOptions()->General->SetBoolean(OptionIndex::GeneralAllowScript, true);
        Pages.Page("/js", "<html><head><title>From script</title></head><body>js</body></html>");
        Pages.Page("/start", "<html><head><title>Start</title></head><body>start</body></html>");
    }
    // Writes the text as UTF-8 and returns the path. The QFile is a local, so the file is flushed
    // and closed before the caller can run it.
    QString Script(const QString& Name, const QString& Text)
    {
        const QString Path = Dir.filePath(Name);
        QFile F(Path);
        F.open(QIODevice::WriteOnly);
        F.write(Text.toUtf8());
        return Path;
    }
    QTemporaryDir Dir;
    TPageServer Pages;
    // Declared last and so destroyed first, before the page server and the script folder its pages
    // and scripts come from.
    std::unique_ptr<TformMain> Main;
};

TEST_F(AutomationScriptTest, AJsScriptOpensAPageThroughTheObject)
{
    // The script checks the answers itself and throws on a wrong one. In an empty window the new
    // page must be the single one, at index 0.
    const QString Path = Script(QStringLiteral("open.js"),
                                QStringLiteral("var id = API.NewWindow(\"%1\", true);\n"
                                               "if (id <= 0 || API.GetCount() !== 1 || API.GetIndex(id) !== 0)\n"
                                               "    throw new Error(\"no page \" + id);\n"
                                               "API.SetNavigateLock(id, true);\n")
                                    .arg(Pages.URL("/js")));
    QString Error;
    ASSERT_TRUE(RunAutomationScript(*Main, Path, &Error)) << Error.toStdString();
    ASSERT_EQ(Main->Pages().TabStrip()->Tabs()->Count(), 1);
    TEmbeddedWB* B = Tab(*Main, 0);
    EXPECT_TRUE(Loaded(*Main, B, QStringLiteral("From script")));
    EXPECT_TRUE(Main->Pages().BrowserStatesOf(B)->NavigateLock) << "the ID the script got names this page";
    // A locked page stays open on a close, so the lock is taken off again before the window goes.
    Main->Pages().BrowserStatesOf(B)->NavigateLock = false;
}

TEST_F(AutomationScriptTest, ScriptsOffAnErrorInTheScriptAndVbsAreReported)
{
    QString Error;
    // Scripts are allowed at this point, so the refusal comes from the kind of file; the reason
    // names VBScript.
    EXPECT_FALSE(RunAutomationScript(*Main, Script(QStringLiteral("x.vbs"), QStringLiteral("MsgBox 1")), &Error));
    EXPECT_TRUE(Error.contains(QStringLiteral("VBScript"))) << Error.toStdString();
    // Calling a member that the object does not have is a script error, and it must reach the
    // caller as a failed run with a text.
    EXPECT_FALSE(RunAutomationScript(*Main, Script(QStringLiteral("bad.js"), QStringLiteral("API.NoSuch();")), &Error));
    EXPECT_FALSE(Error.isEmpty());
    // With scripts off the members raise inside the script; a script may catch it.
    Main->MainOptions()->General->SetBoolean(OptionIndex::GeneralAllowScript, false);
    // The first call raises and is caught, then GetCount raises in the catch block where nothing
    // catches it, so the run as a whole fails.
    const QString Catching = Script(QStringLiteral("catch.js"),
                                    QStringLiteral("try { API.NewWindow(\"%1\", true); } catch (e) { API.GetCount(); }")
                                        .arg(Pages.URL("/js")));
    EXPECT_FALSE(RunAutomationScript(*Main, Catching, &Error)) << "the second call raises too";
    EXPECT_TRUE(Error.contains(QStringLiteral("not allowed"))) << Error.toStdString();
    // The refused NewWindow opened nothing, even though the script went on after catching the
    // error.
    EXPECT_EQ(Main->Pages().TabStrip()->Tabs()->Count(), 0);
}

// A page opened with "<script=NAME>" runs the scripts folder's NAME after its load.
TEST_F(AutomationScriptTest, TheScriptNamedInAnAddressRunsAfterTheLoad)
{
    Main->MainOptions()->General->SetBoolean(OptionIndex::GeneralAllowScriptAtDocumentComplete, true);
    Main->Pages().SetScriptsPath(Dir.path());
    // The path returned is not needed: the address names the file alone, and SetScriptsPath gives
    // the folder.
    Script(QStringLiteral("after.js"), QStringLiteral("API.NewWindow(\"%1\", false);").arg(Pages.URL("/js")));
    Main->Pages().OpenURLs(QStringList{Pages.URL("/start") + QStringLiteral("<script=after.js>")});
    // Two tabs are the start page and the one the script opened, so the count itself shows that
    // the script ran.
    ASSERT_TRUE(WaitUntil([&] { return Main->Pages().TabStrip()->Tabs()->Count() == 2; }));
    EXPECT_TRUE(Loaded(*Main, Tab(*Main, 1), QStringLiteral("From script")));
}

// A script that never ends is stopped at its limit, the window works on, and the user is told
// which script was stopped; a script the user keeps waiting in a dialog is not.
TEST_F(AutomationScriptTest, AnEndlessScriptIsStoppedAtItsLimit)
{
    // The limit is in seconds; the error text checked below repeats the number.
    Main->MainOptions()->General->SetInteger(OptionIndex::General::ScriptTimeLimit, 1);
    QElapsedTimer Clock;
    Clock.start();
    QString Error;
    EXPECT_FALSE(RunAutomationScript(*Main, Script(QStringLiteral("loop.js"), QStringLiteral("while (true) {}")), &Error));
    // A bound far above the limit: it tells a stopped script from an endless one and does not
    // measure how exactly the limit is kept.
    EXPECT_LT(Clock.elapsed(), 20000) << "stopped long after its limit of one second";
    EXPECT_TRUE(Error.contains(QStringLiteral("1 秒"))) << Error.toStdString();
    // The box is a child of the window and RunAutomationScript has already returned, so the
    // message does not hold up the caller.
    auto* Box = Main->findChild<QMessageBox*>(QStringLiteral("ScriptError"));
    ASSERT_NE(Box, nullptr);
    EXPECT_TRUE(Box->text().contains(QStringLiteral("loop.js"))) << Box->text().toStdString();
    EXPECT_EQ(Box->informativeText(), Error);
    // Removed before the next steps, so the old message is not still up while the window is tried
    // out.
    delete Box;

    // The window answers again: a page opens and loads.
    Main->Pages().OpenURLs(QStringList{Pages.URL("/start")});
    EXPECT_TRUE(Loaded(*Main, Tab(*Main, 0), QStringLiteral("Start")));

    // Time the user takes over a message box of the script is not the script's.
    Clock.restart();
    QTimer Answer;
    QObject::connect(&Answer, &QTimer::timeout, Main.get(), [&] {
        // The box is left open for 1500 ms, longer than the limit of one second, so a clock that
        // ran on during the box would stop the script.
        if (Clock.elapsed() < 1500)
            return;
        for (QWidget* W : QApplication::topLevelWidgets())
            if (auto* M = qobject_cast<QMessageBox*>(W); M && M->isVisible() && M->text() == QStringLiteral("wait"))
                M->accept();
    });
    Answer.start(50);
    // The statement after the box has to run too; a script stopped while it waited would not get
    // that far, and the run would fail.
    const QString Waits = Script(QStringLiteral("waits.js"), QStringLiteral("API.MsgBox(\"wait\", \"t\", 0); var n = 0;"));
    EXPECT_TRUE(RunAutomationScript(*Main, Waits, &Error)) << Error.toStdString();
    // Confirms that the box was open beyond the limit; with a quicker answer the success above
    // would prove nothing.
    EXPECT_GE(Clock.elapsed(), 1500);
}

// A script run after its page's load that closes that page through the object: the load's
// handler goes on without the page, the script ends normally, and the window works on.
TEST_F(AutomationScriptTest, AnAfterLoadScriptThatClosesItsOwnPage)
{
    Main->MainOptions()->General->SetBoolean(OptionIndex::GeneralAllowScriptAtDocumentComplete, true);
    Main->Pages().SetScriptsPath(Dir.path());
    // The script is not told its page's ID, so it finds the page by title. It leaves the loop
    // right after the close, since the indexes have shifted by then, and throws if the page is
    // still counted.
    Script(QStringLiteral("closes.js"),
           QStringLiteral("for (var i = 0; i < API.GetCount(); ++i) {\n"
                          "    var id = API.GetDocumentID(i);\n"
                          "    if (API.GetTitle(id) === \"From script\") { API.Close(id); break; }\n"
                          "}\n"
                          "if (API.GetCount() !== 1) throw new Error(\"still open\");\n"));
    Main->Pages().OpenURLs(QStringList{Pages.URL("/start")});
    // The other page has to be loaded first: it is tab 0, keeps the window from being empty after
    // the close, and has a title the script does not match.
    ASSERT_TRUE(Loaded(*Main, Tab(*Main, 0), QStringLiteral("Start")));
    TEmbeddedWB* Other = Tab(*Main, 0);
    Main->Pages().OpenURLs(QStringList{Pages.URL("/js") + QStringLiteral("<script=closes.js>")});
    ASSERT_TRUE(WaitUntil([&] { return Main->Pages().TabStrip()->Tabs()->Count() == 2; }));
    // Taken as soon as the second tab exists, before the load ends and the script closes the page.
    QPointer<TEmbeddedWB> Page = Tab(*Main, 1);
    ASSERT_TRUE(WaitUntil([&] { return Page.isNull(); }, 60000));
    EXPECT_EQ(Main->Pages().TabStrip()->Tabs()->Count(), 1);
    // The script's own throw for "still open" would have left this box, so its absence also
    // confirms the count the script saw.
    EXPECT_EQ(Main->findChild<QMessageBox*>(QStringLiteral("ScriptError")), nullptr) << "the script ran to its end";
    Main->Pages().NavigateBrowser(Other, Pages.URL("/js"));
    EXPECT_TRUE(Loaded(*Main, Other, QStringLiteral("From script")));
}

// A loop of the object's calls counts against the limit as any loop does: it is stopped within
// a second of its limit, and the window answers at once.
TEST_F(AutomationScriptTest, ALoopOfCallsIsStoppedAtItsLimit)
{
    // Declared before the window, so the window is destroyed first at the end of the test and its
    // folder after it.
    TDataFolder Data;
    {
        QFile Ini(Data.Data + QStringLiteral("Wendlarix.ini"));
        ASSERT_TRUE(Ini.open(QIODevice::WriteOnly));
        Ini.write("[General]\nAllowScript=True\n");
    }
    // A window of its own and not the fixture's Main, since it has to be made after the data
    // folder and its ini file.
    auto Window = NewWindow();
    Window->MainOptions()->General->SetBoolean(OptionIndex::GeneralAllowScript, true);
    Window->MainOptions()->General->SetInteger(OptionIndex::General::ScriptTimeLimit, 2);
    // Each call writes the bookmark file (opened at the first activation): the time is spent
    // inside the object.
    Window->show();
    ASSERT_TRUE(Window->ActivateInitDone());
    // These checks come first because the test needs saves that really write: without a bookmark
    // file the loop's calls would not spend their time inside the object.
    ASSERT_FALSE(Window->Stores().BookmarkFileName().isEmpty());
    QString Error;
    ASSERT_TRUE(Window->Stores().SaveBookmarkFile(Error)) << Error.toStdString();
    const QString Loop = Script(QStringLiteral("saves.js"), QStringLiteral("while (true) { API.SaveFavorite(\"x\"); }"));
    QElapsedTimer Clock;
    Clock.start();
    EXPECT_FALSE(RunAutomationScript(*Window, Loop, &Error));
    // The limit of 2 seconds plus the one second allowed for stopping. This is tight on purpose of
    // the test: a stop that waited for more than a few calls to finish would miss it.
    EXPECT_LT(Clock.elapsed(), 3000);
    EXPECT_TRUE(Error.contains(QStringLiteral("2 秒"))) << Error.toStdString();
    Window->Pages().OpenURLs(QStringList{Pages.URL("/start")});
    EXPECT_TRUE(Loaded(*Window, Tab(*Window, 0), QStringLiteral("Start")));
}

// What cannot run, and what fails, is shown to the user with its reason.
TEST_F(AutomationScriptTest, AScriptThatCannotRunOrFailsIsShownInAMessage)
{
    // Three ways to fail, each with its own reason: a language that is not run, a member that does
    // not exist, and an error thrown by the script itself.
    const std::pair<QString, QString> Cases[] = {
        {Script(QStringLiteral("old.vbs"), QStringLiteral("MsgBox 1")), QStringLiteral("VBScript")},
        {Script(QStringLiteral("bad.js"), QStringLiteral("API.NoSuch();")), QStringLiteral("NoSuch")},
        {Script(QStringLiteral("throws.js"), QStringLiteral("throw new Error(\"own words\");")), QStringLiteral("own words")},
    };
    for (const auto& [Path, Reason] : Cases) {
        SCOPED_TRACE(Path.toStdString());
        // No error string is passed here; the message to the user must come without one.
        EXPECT_FALSE(RunAutomationScript(*Main, Path));
        auto* Box = Main->findChild<QMessageBox*>(QStringLiteral("ScriptError"));
        ASSERT_NE(Box, nullptr);
        // The run has returned and the box is still up, so it waits for the user without blocking
        // the window.
        EXPECT_TRUE(Box->isVisible());
        EXPECT_TRUE(Box->text().contains(QFileInfo(Path).fileName()));
        EXPECT_TRUE(Box->informativeText().contains(Reason)) << Box->informativeText().toStdString();
        // The reason can hold words from the script, so it must not be read as markup.
        EXPECT_EQ(Box->textFormat(), Qt::PlainText);
        // Needed between the cases: findChild would otherwise return the box of the case before.
        delete Box;
    }
}

}  // namespace
