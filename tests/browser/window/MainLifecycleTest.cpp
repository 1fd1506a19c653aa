// The main window's start and close with the files of the data folder, and hand-offs that meet
// the page limit.
#include "browser/window/Main.h"

#include "bookmarks/SearchEngines.h"
#include "browser/frame/HistoryView.h"
#include "browser/frame/MainFrame.h"
#include "browser/frame/MainStatusBar.h"
#include "browser/pages/EmbeddedWB.h"
#include "browser/window/MainMenus.h"
#include "browser/window/MainOptionIndexes.h"
#include "controls/MsgDlg.h"
#include "support/DataFolder.h"
#include "support/MainWindowFixture.h"
#include "support/MenuItems.h"
#include "support/SmallDisk.h"
#include "support/StoreTesting.h"
#include "RUV/RuvDateTime.h"
#include "settings/OutsideBrowser.h"
#include "support/BookmarkFiles.h"
#include "support/XdgFolders.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QSemaphore>
#include <QTimer>
#include <QStringDecoder>
#include <QTreeWidget>
#include <map>
#include <sys/stat.h>

namespace {

class MainLifecycleTest : public MainWindowFixture {
protected:
    std::unique_ptr<TformMain> NewWindowWith(const QStringList& Args)
    {
        static int Serial = 0;
        return KeepStartQuiet(std::make_unique<TformMain>(Profile, Args, nullptr,
                                                          QStringLiteral("wlx-test-life-%1.appinst").arg(++Serial)));
    }
};

QByteArray Utf16LEWithoutBOM(const QString& Text)
{
    return QByteArray(reinterpret_cast<const char*>(Text.utf16()), Text.size() * 2);
}

// An XML file of another program: no root element of ours.
const QByteArray ForeignXML = "<?xml version=\"1.0\"?><html><body>not ours</body></html>";

}  // namespace

// Every file the start reads, damaged: the window still comes up and runs the steps after the
// failing one (the argument page opens), and at close the damaged bytes are not lost: the file
// stays as it was, or it is kept beside the new one as "<name>.bak" or "<name>.bad".
TEST_F(MainLifecycleTest, DamagedFilesOfTheStartNeitherStopItNorAreLost)
{
    TPageServer Server;
    Server.Page("/after", "<html><head><title>after</title></head><body></body></html>");
    const QByteArray Ini = Utf16LEWithoutBOM(QStringLiteral("[MainMenu]\r\nItem=1\r\n"));
    const struct {
        const char* Name;
        QByteArray Bytes;
    } Cases[] = {
        {"Toolbar.ini", Ini},
        {"Wendlarix.ini", Ini},
        {"LastWnd.xml", ForeignXML},
        {"Groups.xml", ForeignXML},
        {"SearchEngine.xml", ForeignXML},
        {"SearchText.xml", ForeignXML},
        // The magic and a count of five records, none of which follows.
        {"History.dat", QByteArray::fromHex("42484C570230303105000000")},
        {"Recentry.xml", ForeignXML},
        {"Bookmark.xml", ForeignXML},
        {"headers.dat", QByteArray("\x00\x00\x00\x07garbage\xff\xff\xff\xff", 15)},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Name);
        TDataFolder D;
        const QString File = D.Data + QLatin1String(C.Name);
        ASSERT_TRUE(WriteFileBytes(File, C.Bytes));
        {
            auto Main = NewWindowWith({Server.URL("/after")});
            Main->show();
            EXPECT_TRUE(Main->ActivateInitDone());
            ASSERT_EQ(Main->Pages().BrowserCount(), 1);
            EXPECT_TRUE(Loaded(*Main, Main->Pages().Browser(0), QStringLiteral("after")));
            Main->Terminate();
        }
        const bool Kept = ReadFileBytes(File) == C.Bytes || ReadFileBytes(File + ".bak") == C.Bytes ||
                          ReadFileBytes(File + ".bad") == C.Bytes;
        EXPECT_TRUE(Kept);
        // The other stores were written as usual.
        if (QLatin1String(C.Name) != QLatin1String("Wendlarix.ini")) {
            EXPECT_TRUE(QFileInfo::exists(D.Data + "Wendlarix.ini"));
        }
        if (QLatin1String(C.Name) != QLatin1String("SearchEngine.xml")) {
            EXPECT_TRUE(QFileInfo::exists(D.Data + "SearchEngine.xml"));
        }
    }
}

// The window keeps the user's bookmark file as "<name>.bak" before its first save of a run
// rewrites it (here a UTF-8 file written again in the window's own form, with a visit marked),
// as the menu's save does.
TEST_F(MainLifecycleTest, BookmarkFileSavedByTheWindowKeepsTheUsersBytes)
{
    TDataFolder D;
    const QByteArray Users = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<xbel version=\"1.0\">"
                             "<bookmark href=\"http://127.0.0.1/a\"><title>Caf\xc3\xa9</title></bookmark></xbel>\n";
    ASSERT_TRUE(WriteFileBytes(D.Data + "Bookmark.xml", Users));
    {
        auto Main = NewWindowWith({});
        Main->show();
        ASSERT_NE(Main->BookmarkTree()->GetFirstNode(), nullptr);
        EXPECT_EQ(Main->BookmarkTree()->GetFirstNode()->GetCaption(), QStringLiteral("Café"));
        static_cast<TBookmarkItemNode*>(Main->BookmarkTree()->GetFirstNode())->MarkVisited();
        Main->Stores().SetBookmarksModified();
        Main->Terminate();
    }
    EXPECT_NE(ReadFileBytes(D.Data + "Bookmark.xml"), Users);
    EXPECT_EQ(ReadFileBytes(D.Data + "Bookmark.xml.bak"), Users);
}

// LastWnd.xml that cannot be read is kept as LastWnd.xml.bad when the close writes this run's
// pages, whether the start reopened the previous pages or not.
TEST_F(MainLifecycleTest, DamagedLastPagesFileIsKeptAtClose)
{
    for (const bool Restore : {false, true}) {
        SCOPED_TRACE(Restore);
        TDataFolder D;
        ASSERT_TRUE(WriteFileBytes(D.Data + "Wendlarix.ini", Restore ? "[Startup]\r\nRestoreLastBrowser=True\r\n"
                                                                       : "[Startup]\r\nRestoreLastBrowser=False\r\n"));
        ASSERT_TRUE(WriteFileBytes(D.Data + "LastWnd.xml", ForeignXML));
        {
            auto Main = NewWindowWith({});
            Main->show();
            Main->Terminate();
        }
        EXPECT_TRUE(QFileInfo::exists(D.Data + "LastWnd.xml"));
        EXPECT_EQ(ReadFileBytes(D.Data + "LastWnd.xml.bad"), ForeignXML);
    }
}

// A hand-off of more addresses than the page limit allows opens up to the limit; the others go
// to the recently-closed list in their order, and the status bar says how many were refused.
TEST_F(MainLifecycleTest, HandOffBeyondThePageLimitKeepsTheRefusedAddresses)
{
    TPageServer Server;
    auto Main = NewWindow();
    Main->show();
    TBrowserOptions* BO = Main->MainOptions()->Browser.get();
    BO->SetBoolean(OptionIndex::BrowserMaxBrowserCountEnabled, true);
    BO->SetInteger(OptionIndex::BrowserMaxBrowserCount, 3);
    QStringList Lines;
    for (int I = 0; I < 5; ++I)
        Lines.append(Server.URL("/p") + QString::number(I));
    Main->WMInstanceParams(Lines);
    EXPECT_EQ(Main->Pages().BrowserCount(), 3);
    EXPECT_EQ(TabURLs(*Main), Lines.mid(0, 3));
    ASSERT_NE(Main->StatusBar(), nullptr);
    EXPECT_EQ(Main->StatusBar()->StatusText(), QStringLiteral("2 件のページを開けませんでした"));
    EXPECT_TRUE(Main->StatusBar()->MessageShown());
    TBrowserRecentryList* Recentry = Main->Stores().RecentryList();
    EXPECT_EQ(Recentry->IndexOfURL(Lines[3]), 0);
    EXPECT_EQ(Recentry->IndexOfURL(Lines[4]), 1);
    EXPECT_EQ(Recentry->IndexOfURL(Lines[0]), -1);

    // Within the limit nothing is refused and no message is shown.
    BO->SetInteger(OptionIndex::BrowserMaxBrowserCount, 10);
    Main->WMInstanceParams({Server.URL("/q")});
    EXPECT_EQ(Main->Pages().BrowserCount(), 4);
    EXPECT_EQ(Recentry->IndexOfURL(Server.URL("/q")), -1);
}

// The question of the first start, on a desktop of the test's own where another browser is the
// system's default: asked only while the option is on and another program is the default, with
// its texts and check box; Yes makes this program the desktop's browser, the ticked box turns the
// option off for the next starts.
TEST_F(MainLifecycleTest, DefaultBrowserQuestionOfTheFirstStart)
{
    struct Case { const char* Name; bool OptionOn; bool AlreadyOurs; bool Yes; bool Tick; bool Asked; };
    const Case Cases[] = {
        {"another browser, Yes", true, false, true, false, true},
        {"another browser, No with the box ticked", true, false, false, true, true},
        {"already the desktop's browser", true, true, false, false, false},
        {"option off", false, false, false, false, false},
    };
    for (const Case& C : Cases) {
        TXdgFolders Desktop;
        TDataFolder Data;
        if (C.AlreadyOurs) {
            ASSERT_TRUE(RegisterProgramAsDefaultBrowser()) << C.Name;
        }
        ASSERT_EQ(IsProgramDefaultBrowser(), C.AlreadyOurs) << C.Name;
        auto Main = NewWindowWith({});
        Main->MainOptions()->General->SetBoolean(OptionIndex::General::AskDefaultBrowser, C.OptionOn);

        QString Title, Text, CheckCaption;
        int Asked = 0;
        QTimer Answer;
        QObject::connect(&Answer, &QTimer::timeout, &Answer, [&] {
            for (QMessageBox* Box : Main->findChildren<QMessageBox*>()) {
                if (!Box->isVisible() || !Box->checkBox())
                    continue;
                ++Asked;
                Title = Box->windowTitle();
                Text = Box->text();
                CheckCaption = Box->checkBox()->text();
                Box->checkBox()->setChecked(C.Tick);
                Box->button(C.Yes ? QMessageBox::Yes : QMessageBox::No)->click();
                return;
            }
        });
        Answer.start(0);
        // As the program starts: the first activation before the window shows.
        Main->ActivateBeforeShow();
        Main->show();
        ASSERT_TRUE(WaitUntil([&] { return Main->StartDone() && (Asked > 0 || !C.Asked); })) << C.Name;
        // A question would come on the turn after the window showed: one more turn passes.
        bool Turned = false;
        QTimer::singleShot(0, &Answer, [&] { Turned = true; });
        ASSERT_TRUE(WaitUntil([&] { return Turned; }));
        Answer.stop();

        EXPECT_EQ(Asked, C.Asked ? 1 : 0) << C.Name;
        if (C.Asked) {
            EXPECT_EQ(Title, u"情報") << C.Name;
            EXPECT_EQ(Text, u"Wendlarix を標準のブラウザに設定しますか？\nすべての機能を使うには、標準のブラウザにする必要があります。") << C.Name;
            EXPECT_EQ(CheckCaption, u"今後このメッセージを表示しない") << C.Name;
        }
        const bool Ours = C.AlreadyOurs || (C.Asked && C.Yes);
        EXPECT_EQ(QueryDefault(u"x-scheme-handler/http"_qs), Ours ? u"wendlarix.desktop"_qs : u"otherbrowser.desktop"_qs) << C.Name;
        EXPECT_EQ(QueryDefault(u"text/html"_qs), Ours ? u"wendlarix.desktop"_qs : u"otherbrowser.desktop"_qs) << C.Name;
        EXPECT_EQ(Main->MainOptions()->General->GetBoolean(OptionIndex::General::AskDefaultBrowser), C.OptionOn && !C.Tick)
            << C.Name;
    }
}

// A termination that comes while a close question is open (the unsaved bookmark file, the quit
// question) ends the run with every save, whatever the question would have answered.
TEST_F(MainLifecycleTest, TerminationWhileACloseQuestionIsOpenSavesEverything)
{
    for (const bool BookmarkQuestion : {false, true}) {
        SCOPED_TRACE(BookmarkQuestion);
        TDataFolder D;
        auto Main = NewWindowWith({});
        if (BookmarkQuestion) {
            // A file where the bookmark file's folder should be: the bookmark save fails.
            ASSERT_TRUE(WriteFileBytes(D.Data + "blocked", "x"));
            Main->MainOptions()->Bookmark->SetString(OptionIndex::Bookmark::FileName, D.Data + "blocked/Bookmark.xml");
        }
        Main->show();
        Main->MainOptions()->Confirm->SetBoolean(OptionIndex::Confirm::ApplicationTerminate, true);
        int Asked = 0;
        Main->SetAskQuitWithoutSaving([&](const QString&) {
            ++Asked;
            Main->Terminate();
            return false;
        });
        Main->SetExecuteDialog([&](TCheckMessageDialog&) {
            ++Asked;
            Main->Terminate();
            return int(mrNo);
        });
        EXPECT_TRUE(Main->close());
        EXPECT_EQ(Asked, 1);
        for (const char* Name : {"Wendlarix.ini", "SearchEngine.xml", "LastWnd.xml", "History.dat"})
            EXPECT_TRUE(QFileInfo::exists(D.Data + QLatin1String(Name))) << Name;
    }
}

namespace {

QStringList EngineTitles(TSearchEngineTree& Tree)
{
    QStringList Titles;
    for (int I = 0; I < Tree.Count(); ++I)
        if (auto* E = dynamic_cast<TSearchEngineNode*>(Tree.Nodes(I)))
            Titles << E->Title;
    return Titles;
}

QString CurrentEngineTitle(TformMain& Main)
{
    auto* E = dynamic_cast<TSearchEngineNode*>(Main.MainOptions()->CurrentSearchEngine);
    return E ? E->Title : QString();
}

}  // namespace

// SearchEngine.xml cut at half or three quarters still holds engines: the window uses them, the
// engine chosen last stays chosen when it is among them, and the close writes back what was
// read (the cut bytes kept as ".bad"). A file with no engine to read gives the shipped engines.
TEST_F(MainLifecycleTest, SearchEnginesOfADamagedFileAreKept)
{
    for (const double Part : {0.5, 0.75, 0.0}) {
        SCOPED_TRACE(Part);
        TDataFolder D;
        ASSERT_TRUE(QFile::copy(QStringLiteral(WLX_SHIPPED_DEFAULTS "/SearchEngine.xml$"), D.Defaults + QStringLiteral("SearchEngine.xml$")));
        const QString File = D.Data + QStringLiteral("SearchEngine.xml");
        QStringList Shipped;
        QString Chosen, Last;
        {
            auto Main = NewWindowWith({});
            Main->show();
            ASSERT_TRUE(Main->ActivateInitDone());
            TSearchEngineTree* Engines = Main->Stores().SearchEngineTree();
            Shipped = EngineTitles(*Engines);
            ASSERT_GE(Shipped.size(), 4);
            Main->MainOptions()->CurrentSearchEngine = Engines->Nodes(2);
            Chosen = CurrentEngineTitle(*Main);
            Main->Terminate();
            Last = Main->MainOptions()->Browser->GetString(OptionIndex::Browser::LastSearchEngine);
        }
        ASSERT_FALSE(Last.isEmpty());
        const QByteArray Whole = ReadFileBytes(File);
        const QByteArray Damaged = Part > 0 ? Whole.left(qsizetype(Whole.size() * Part) & ~qsizetype(1)) : ForeignXML;
        ASSERT_TRUE(WriteFileBytes(File, Damaged));
        QStringList Read;
        {
            auto Main = NewWindowWith({});
            Main->show();
            ASSERT_TRUE(Main->ActivateInitDone());
            Read = EngineTitles(*Main->Stores().SearchEngineTree());
            if (Part > 0) {
                EXPECT_GT(Read.size(), 2);
                EXPECT_LT(Read.size(), Shipped.size());
                EXPECT_EQ(Read, Shipped.mid(0, Read.size()));
            } else {
                EXPECT_EQ(Read, Shipped);
            }
            EXPECT_EQ(CurrentEngineTitle(*Main), Chosen);
            EXPECT_EQ(Main->MainOptions()->Browser->GetString(OptionIndex::Browser::LastSearchEngine), Last);
            Main->Terminate();
            EXPECT_EQ(Main->MainOptions()->Browser->GetString(OptionIndex::Browser::LastSearchEngine), Last);
        }
        EXPECT_EQ(ReadFileBytes(File + QStringLiteral(".bad")), Damaged);
        auto Saved = TCustomTree::New<TSearchEngineTree>();
        EXPECT_TRUE(Saved->Load(File));
        EXPECT_EQ(EngineTitles(*Saved), Read);
    }
}

// A store that another program rewrote while the window ran is not written over unseen: the
// close keeps the other program's bytes beside the store's new file as "<name>.theirs".
TEST_F(MainLifecycleTest, StoresChangedByAnotherProgramWhileRunningAreKeptBeside)
{
    TDataFolder D;
    {
        auto First = NewWindowWith({});
        First->show();
        ASSERT_TRUE(First->ActivateInitDone());
        First->Terminate();
    }
    const char* Names[] = {"Wendlarix.ini", "SearchEngine.xml", "SearchText.xml", "Groups.xml",
                           "History.dat",   "Recentry.xml",     "StartupURL.ini", "Toolbar.ini"};
    for (const char* Name : Names)
        ASSERT_TRUE(QFileInfo::exists(D.Data + QLatin1String(Name))) << Name;
    auto Main = NewWindowWith({});
    Main->show();
    ASSERT_TRUE(Main->ActivateInitDone());
    for (const char* Name : Names)
        ASSERT_TRUE(WriteFileBytes(D.Data + QLatin1String(Name), ReadFileBytes(D.Data + QLatin1String(Name)) + "\n"));
    Main->Terminate();
    for (const char* Name : Names) {
        SCOPED_TRACE(Name);
        const QByteArray Theirs = ReadFileBytes(D.Data + QLatin1String(Name) + ".theirs");
        EXPECT_FALSE(Theirs.isEmpty());
        EXPECT_TRUE(Theirs.endsWith("\n"));
    }
}

// A start with a page to open asks for the page before it reads the bookmarks, the history and
// the recently-closed list, which follow a turn later. Whatever comes in between finds them
// loaded: a store read through the window holds its file's records, and a session ended before
// that turn (SIGTERM at once) writes back what the files held. Once the start is done the
// bookmark menu holds the file's bookmark.
TEST_F(MainLifecycleTest, StoresOfAStartWithPagesAreLoadedBeforeAnythingUsesThem)
{
    TPageServer Server;
    Server.Page("/p", "<html><head><title>p</title></head><body></body></html>");
    const QByteArray Bookmarks = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<xbel version=\"1.0\">"
                                 "<bookmark href=\"http://127.0.0.1/a\"><title>Caf\xc3\xa9</title></bookmark></xbel>\n";
    const QString Visited = QStringLiteral("http://127.0.0.1/visited");
    const QString Closed = QStringLiteral("http://127.0.0.1/closed");
    for (const bool EndAtOnce : {false, true}) {
        SCOPED_TRACE(EndAtOnce);
        TDataFolder D;
        ASSERT_TRUE(WriteFileBytes(D.Data + "Bookmark.xml", Bookmarks));
        {
            auto First = NewWindowWith({});
            First->show();
            First->Stores().HistoryList()->AddVisit(std::make_unique<TBrowserHistoryRec>(TBrowserHistoryRec{"v", Visited}));
            auto Rec = std::make_unique<TBrowserRecentryRec>();
            Rec->Title = QStringLiteral("c");
            Rec->URL = Closed;
            First->Stores().RecentryList()->AddRecord(std::move(Rec));
            First->Stores().RecentryList()->Changed = true;
            First->Terminate();
        }
        auto Main = NewWindowWith({Server.URL("/p")});
        Main->show();
        ASSERT_EQ(Main->Pages().BrowserCount(), 1);
        if (EndAtOnce) {
            Main->Terminate();
        } else {
            int Index = -1;
            EXPECT_TRUE(Main->Stores().HistoryList()->Find(Visited, Index));
            EXPECT_EQ(Main->Stores().RecentryList()->IndexOfURL(Closed), 0);
            ASSERT_NE(Main->BookmarkTree()->GetFirstNode(), nullptr);
            EXPECT_EQ(Main->BookmarkTree()->GetFirstNode()->GetCaption(), QStringLiteral("Café"));
            ASSERT_TRUE(WaitUntil([&] { return Main->StartDone(); }));
            EXPECT_NE(FindItem(Main->Menus()->BookmarksMenu(), QStringLiteral("Café")), nullptr);
            EXPECT_TRUE(Loaded(*Main, Main->Pages().Browser(0), QStringLiteral("p")));
            Main->Terminate();
        }
        Main.reset();
        auto History = std::make_unique<TBrowserHistoryList>();
        ASSERT_TRUE(History->Load(D.Data + "History.dat"));
        int Index = -1;
        EXPECT_TRUE(History->Find(Visited, Index));
        TBrowserRecentryList Recentry;
        ASSERT_TRUE(Recentry.Load(D.Data + "Recentry.xml"));
        EXPECT_GE(Recentry.IndexOfURL(Closed), 0);
        auto Tree = TCustomTree::New<TBookmarkMenuTree>();
        Tree->LoadFromXMLFile(D.Data + "Bookmark.xml");
        ASSERT_NE(Tree->GetFirstNode(), nullptr);
        EXPECT_EQ(Tree->GetFirstNode()->GetCaption(), QStringLiteral("Café"));
    }
}

// The steps after the start's pages load the toolbars that the close writes. A window that ends
// before they ran (SIGTERM at once, shown or still waiting to show while its pages are asked for)
// writes back the user's Toolbar.ini, not the designed toolbars; a page asked for before the
// window shows loads and its tab takes its title all the same.
TEST_F(MainLifecycleTest, StartEndedBeforeItsLastStepsKeepsTheToolbarFile)
{
    TPageServer Server;
    Server.Page("/p", "<html><head><title>p</title></head><body></body></html>");
    const QByteArray Toolbars = "<toolbarBrowser.Items>\r\n19032: h\r\n---\r\n19030: b\r\n[toolbarBrowser]\r\nLayout=1\r\n";
    // The commands of the standard toolbar as Toolbar.ini names them.
    const auto StandardItems = [](const QByteArray& Ini) {
        // The window writes the file as UTF-16.
        const auto Encoding = QStringConverter::encodingForData(Ini);
        QStringDecoder Decode(Encoding.value_or(Ini.contains('\0') ? QStringConverter::Utf16LE : QStringConverter::Utf8));
        const QString Text = Decode(Ini);
        QStringList Items;
        bool In = false;
        for (const QString& Line : Text.split(u'\n')) {
            const QString L = Line.trimmed();
            if (L.startsWith(u'<') || L.startsWith(u'['))
                In = L == QLatin1String("<toolbarBrowser.Items>");
            else if (In && !L.isEmpty())
                Items.append(L.section(u':', 0, 0));
        }
        return Items;
    };
    ASSERT_EQ(StandardItems(Toolbars), (QStringList{"19032", "---", "19030"}));
    const struct {
        const char* Name;
        bool BeforeShow;
        bool Loads;
    } Cases[] = {
        {"shown, ended at once", false, false},
        {"pages asked for before the window shows, ended before it shows", true, false},
        {"pages asked for before the window shows, loaded, then shown", true, true},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Name);
        TDataFolder D;
        ASSERT_TRUE(WriteFileBytes(D.Data + "Toolbar.ini", Toolbars));
        {
            auto Main = NewWindowWith({Server.URL("/p")});
            if (C.BeforeShow)
                Main->ActivateBeforeShow();
            else
                Main->show();
            ASSERT_EQ(Main->Pages().BrowserCount(), 1);
            if (C.Loads) {
                EXPECT_FALSE(Main->isVisible());
                EXPECT_TRUE(Loaded(*Main, Main->Pages().Browser(0), QStringLiteral("p")));
                EXPECT_TRUE(WaitUntil([&] { return Main->Pages().TabStrip()->Tabs()->Strings(0) == QLatin1String("p"); }));
                Main->show();
                EXPECT_TRUE(WaitUntil([&] { return Main->StartDone(); }));
            }
            Main->Terminate();
        }
        EXPECT_EQ(StandardItems(ReadFileBytes(D.Data + "Toolbar.ini")), (QStringList{"19032", "---", "19030"}));
    }
}

namespace {

// What an end may not change in a file it has no reason to write: the file itself (its inode)
// and its bytes.
struct TFileState {
    uint64_t Inode = 0;
    QByteArray Bytes;
    bool operator==(const TFileState&) const = default;
};

// Every bookmark file and history of a start goes to a thread of its own; the bookmark file's
// waits until Release (a minute at most, so a test that fails early does not hang).
class THeldBookmarkRead {
public:
    THeldBookmarkRead() : FSize(TMainStores::BackgroundReadFrom, 0)
    {
        TMainStores::BeforeBackgroundRead = [this](TMainStores::TFirstLoad Which) {
            if (Which == TMainStores::flBookmarks)
                FGate.tryAcquire(1, 60000);
        };
    }
    ~THeldBookmarkRead()
    {
        TMainStores::BeforeBackgroundRead = nullptr;
        FGate.release(8);
    }
    void Release() { FGate.release(); }

private:
    QSemaphore FGate;
    QScopedValueRollback<int64_t> FSize;
};

TBookmarkItemNode* ItemCaptioned(TBookmarkMenuTree* Tree, const QString& Caption)
{
    for (TBaseBookmarkNode* N = Tree->GetFirstNode(); N; N = Tree->GetNextNode(N))
        if (auto* Item = dynamic_cast<TBookmarkItemNode*>(N); Item && Item->GetCaption() == Caption)
            return Item;
    return nullptr;
}

std::map<QString, TFileState> FilesOf(const QString& Folder)
{
    std::map<QString, TFileState> Files;
    for (const QFileInfo& I : QDir(Folder).entryInfoList(QDir::Files | QDir::Hidden)) {
        struct stat St {};
        if (::stat(QFile::encodeName(I.absoluteFilePath()).constData(), &St) == 0)
            Files[I.fileName()] = {uint64_t(St.st_ino), ReadFileBytes(I.absoluteFilePath())};
    }
    return Files;
}

}  // namespace

// A session that changes nothing writes none of its stores again: after a first session has
// written them all, a second one that only starts and ends leaves every file of the data folder
// as it was, the user's bookmark file (in a form other than the window's own) and the backup
// beside it included. A session that does change the bookmarks writes the file and keeps the
// user's bytes as the backup.
TEST_F(MainLifecycleTest, StoresThatDidNotChangeAreNotWrittenAgain)
{
    const QByteArray Users = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<xbel version=\"1.0\">"
                             "<bookmark href=\"http://127.0.0.1/a\"><title>Caf\xc3\xa9</title></bookmark></xbel>\n";
    const QByteArray OlderBackup = "<?xml version=\"1.0\"?>\n<xbel version=\"1.0\"></xbel>\n";
    TDataFolder D;
    ASSERT_TRUE(WriteFileBytes(D.Data + "Bookmark.xml", Users));
    ASSERT_TRUE(WriteFileBytes(D.Data + "Bookmark.xml.bak", OlderBackup));
    {
        auto First = NewWindowWith({});
        First->show();
        ASSERT_TRUE(WaitUntil([&] { return First->StartDone(); }));
        First->Stores().HistoryList()->AddVisit(
            std::make_unique<TBrowserHistoryRec>(TBrowserHistoryRec{"v", QStringLiteral("http://127.0.0.1/v")}));
        First->Terminate();
    }
    // The first session had nothing to add to the bookmarks either.
    EXPECT_EQ(ReadFileBytes(D.Data + "Bookmark.xml"), Users);
    EXPECT_EQ(ReadFileBytes(D.Data + "Bookmark.xml.bak"), OlderBackup);
    auto StartAndEnd = [&] {
        auto Main = NewWindowWith({});
        Main->show();
        ASSERT_TRUE(WaitUntil([&] { return Main->StartDone(); }));
        ASSERT_NE(Main->BookmarkTree()->GetFirstNode(), nullptr);
        Main->Terminate();
    };
    // The views' headers give back the state they were given only from its second round
    // through their file on.
    StartAndEnd();
    const std::map<QString, TFileState> Before = FilesOf(D.Data);
    for (const char* Store : {"Wendlarix.ini", "History.dat", "Recentry.xml", "Groups.xml", "LastWnd.xml",
                              "SearchEngine.xml", "SearchText.xml", "Toolbar.ini", "headers.dat"})
        EXPECT_TRUE(Before.count(QLatin1String(Store))) << Store;
    StartAndEnd();
    const std::map<QString, TFileState> After = FilesOf(D.Data);
    for (const auto& [Name, State] : Before) {
        ASSERT_TRUE(After.count(Name)) << Name.toStdString();
        EXPECT_EQ(After.at(Name).Inode, State.Inode) << Name.toStdString();
        EXPECT_TRUE(After.at(Name).Bytes == State.Bytes) << Name.toStdString();
    }
    for (const auto& [Name, State] : After)
        EXPECT_TRUE(Before.count(Name)) << "new file " << Name.toStdString();

    // A change is written, the user's file kept as the backup.
    {
        auto Main = NewWindowWith({});
        Main->show();
        ASSERT_TRUE(WaitUntil([&] { return Main->StartDone(); }));
        Main->BookmarkTree()->GetFirstNode()->SetCaption(QStringLiteral("Changed"));
        Main->Stores().SetBookmarksModified();
        Main->Terminate();
    }
    EXPECT_TRUE(BookmarkFileHolds(D.Data + "Bookmark.xml", QStringLiteral("Changed")));
    EXPECT_EQ(ReadFileBytes(D.Data + "Bookmark.xml.bak"), Users);
}

// A bookmark file read on its thread while the first page loads: the page neither waits for it
// nor loses its visit of a bookmark (noted while the file was read, with its time), and once the
// file is in place the bookmark menu, the link bar, the side bar's tree and a search in it show
// it as they show a file read at its step; the visit is saved with it.
TEST_F(MainLifecycleTest, BookmarkFileReadAfterTheFirstPageShowsAsOneReadAtItsStep)
{
    TPageServer Server;
    Server.Page("/p", "<html><head><title>p</title></head><body></body></html>");
    TDataFolder D;
    const QByteArray Bookmarks =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<xbel version=\"1.0\">\n"
        "<folder><title>Links</title><info><metadata owner=\"http://wendlarix.quendrel.example/folder/info/1.0/\" "
        "toolbar=\"1\"/></info><bookmark href=\"http://127.0.0.1/link\"><title>LinkA</title></bookmark></folder>\n"
        "<bookmark href=\"" + Server.URL("/p").toUtf8() + "\"><title>Caf\xc3\xa9</title></bookmark>\n"
        "<bookmark href=\"http://127.0.0.1/other\"><title>Other</title></bookmark>\n</xbel>\n";
    ASSERT_TRUE(WriteFileBytes(D.Data + "Bookmark.xml", Bookmarks));
    {
        TBrowserHistoryList History;
        History.AddVisit(std::make_unique<TBrowserHistoryRec>(TBrowserHistoryRec{"old", QStringLiteral("http://127.0.0.1/old")}));
        History.Save(D.Data + "History.dat");
    }
    THeldBookmarkRead Held;
    TDateTime Asked = 0;
    {
        auto Main = NewWindowWith({Server.URL("/p")});
        Asked = Now();
        Main->show();
        ASSERT_EQ(Main->Pages().BrowserCount(), 1);
        EXPECT_TRUE(Loaded(*Main, Main->Pages().Browser(0), QStringLiteral("p")));
        ASSERT_TRUE(WaitUntil([&] { return Main->StartDone(); }));
        EXPECT_TRUE(Main->Stores().BookmarksArriving());
        EXPECT_EQ(FindItem(Main->Menus()->BookmarksMenu(), QStringLiteral("Café")), nullptr);
        Held.Release();
        ASSERT_TRUE(WaitUntil([&] { return FindItem(Main->Menus()->BookmarksMenu(), QStringLiteral("Café")) != nullptr; }));
        EXPECT_FALSE(Main->Stores().BookmarksArriving());
        EXPECT_NE(FindItem(Main->Menus()->BookmarksMenu(), QStringLiteral("Other")), nullptr);
        EXPECT_TRUE(WaitUntil([&] { return LinkBarCaptions(TMainLinkBar::Of(*Main)) == QStringList{QStringLiteral("LinkA")}; }));
        auto* Cafe = ItemCaptioned(Main->BookmarkTree(), QStringLiteral("Café"));
        ASSERT_NE(Cafe, nullptr);
        EXPECT_EQ(Cafe->VisitCount, 1);
        EXPECT_GE(Cafe->Visited, Asked);
        TformBookmarkEdit* Editor = BoundBookmarkEditor(*Main);
        ASSERT_NE(Editor, nullptr);
        EXPECT_EQ(Editor->vtBookmark->model()->rowCount(), 3);
        Editor->editBookmarkQuery->setText(QStringLiteral("Caf"));
        Editor->RunQuery();
        EXPECT_TRUE(Editor->QueryShown());
        ASSERT_EQ(Editor->vtBookmarkQuery->topLevelItemCount(), 1);
        EXPECT_EQ(Editor->vtBookmarkQuery->topLevelItem(0)->text(0), QStringLiteral("Café"));
        // The side bar's history shows the file's visit beside the first page's.
        ASSERT_TRUE(WaitUntil([&] { return !Main->Stores().HistoryArriving(); }));
        THistoryView& H = Main->Frame().History();
        const auto ShownTitles = [&] {
            QStringList Titles;
            QAbstractItemModel* M = H.View()->model();
            for (int Day = 0; Day < M->rowCount(); ++Day)
                for (int Row = 0; Row < M->rowCount(M->index(Day, 0)); ++Row)
                    Titles << H.RecordOf(H.View()->Model()->NodeOf(M->index(Row, 0, M->index(Day, 0))))->Title;
            Titles.sort();
            return Titles;
        };
        EXPECT_TRUE(WaitUntil([&] { return ShownTitles() == QStringList({"old", "p"}); })) << ShownTitles().join(u',').toStdString();
        Main->Terminate();
    }
    auto Tree = TCustomTree::New<TBookmarkMenuTree>();
    Tree->LoadFromXMLFile(D.Data + "Bookmark.xml");
    auto* Saved = ItemCaptioned(Tree.get(), QStringLiteral("Café"));
    ASSERT_NE(Saved, nullptr);
    EXPECT_EQ(Saved->VisitCount, 1);
}

// The views of a file read on its thread are built once the start's pages have loaded, not while
// their first frames are drawn: a file handed over while the page still waits for its server shows
// in the bookmark menu when the page has come; a page that never comes holds the views up only
// for the wait's bound.
TEST_F(MainLifecycleTest, ViewsOfAFileReadApartWaitForTheStartPages)
{
    QSemaphore Answer;
    TTestServer Slow([&](TTestConn& C) {
        if (C.ReadHead().isEmpty() || !Answer.tryAcquire(1, 60000))
            return;
        const QByteArray Body = "<html><head><title>slow</title></head><body></body></html>";
        C.Send("HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nConnection: close\r\nCache-Control: no-store\r\n"
               "Content-Length: " + QByteArray::number(Body.size()) + "\r\n\r\n" + Body);
    });
    TDataFolder D;
    ASSERT_TRUE(WriteFileBytes(D.Data + "Bookmark.xml",
                               "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<xbel version=\"1.0\">"
                               "<bookmark href=\"http://127.0.0.1/a\"><title>Mark</title></bookmark></xbel>\n"));
    const auto MenuShowsIt = [](TformMain& Main) { return FindItem(Main.Menus()->BookmarksMenu(), QStringLiteral("Mark")) != nullptr; };
    const QString Address = QString::fromLatin1(Slow.Base() + "/slow");
    {
        const QScopedValueRollback<int> Wait(TformMain::StartPagesWaitMs, 600000);
        THeldBookmarkRead Held;
        auto Main = NewWindowWith({Address});
        Main->show();
        ASSERT_TRUE(WaitUntil([&] { return Main->StartDone(); }));
        Held.Release();
        ASSERT_TRUE(WaitUntil([&] { return !Main->Stores().BookmarksArriving(); }));
        // The handover's own turn has run: the tree is in the stores, the menu not built yet.
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
        EXPECT_NE(ItemCaptioned(Main->BookmarkTree(), QStringLiteral("Mark")), nullptr);
        EXPECT_FALSE(MenuShowsIt(*Main));
        Answer.release();
        EXPECT_TRUE(Loaded(*Main, Main->Pages().Browser(0), QStringLiteral("slow")));
        EXPECT_TRUE(WaitUntil([&] { return MenuShowsIt(*Main); }));
        Main->Terminate();
    }
    {
        // The page's server never answers: the wait ends by its bound.
        const QScopedValueRollback<int> Wait(TformMain::StartPagesWaitMs, 50);
        THeldBookmarkRead Held;
        auto Main = NewWindowWith({Address});
        Main->show();
        ASSERT_TRUE(WaitUntil([&] { return Main->StartDone(); }));
        Held.Release();
        EXPECT_TRUE(WaitUntil([&] { return MenuShowsIt(*Main); }));
        EXPECT_FALSE(Main->Pages().Browser(0)->DocumentComplete());
        Main->Terminate();
    }
    Answer.release(4);
}

// A window closed while its bookmark file is still on the thread ends without waiting for
// anything but the thread, and writes nothing over the file it never took in.
TEST_F(MainLifecycleTest, EndWhileTheBookmarkFileIsReadLeavesTheFile)
{
    TDataFolder D;
    const QByteArray Users = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<xbel version=\"1.0\">"
                             "<bookmark href=\"http://127.0.0.1/a\"><title>a</title></bookmark></xbel>\n";
    ASSERT_TRUE(WriteFileBytes(D.Data + "Bookmark.xml", Users));
    THeldBookmarkRead Held;
    {
        auto Main = NewWindowWith({});
        Main->show();
        ASSERT_TRUE(WaitUntil([&] { return Main->StartDone(); }));
        EXPECT_TRUE(Main->Stores().BookmarksArriving());
        Main->Terminate();
        // The thread reads once it may; the window's end waits for it.
        Held.Release();
    }
    EXPECT_EQ(ReadFileBytes(D.Data + "Bookmark.xml"), Users);
    EXPECT_FALSE(QFileInfo::exists(D.Data + "Bookmark.xml.bak"));
}

namespace {

// The text of every message box shown while it lives; each is answered with OK once it shows.
class TBoxesShown final : public QObject {
public:
    TBoxesShown() { qApp->installEventFilter(this); }
    QStringList Texts;

protected:
    bool eventFilter(QObject* Watched, QEvent* Event) override
    {
        auto* Box = Event->type() == QEvent::Show ? qobject_cast<QMessageBox*>(Watched) : nullptr;
        if (Box) {
            Texts << Box->text();
            QTimer::singleShot(0, Box, [Box] {
                if (QAbstractButton* Ok = Box->button(QMessageBox::Ok))
                    Ok->click();
                else
                    Box->reject();
            });
        }
        return false;
    }
};

}  // namespace

// The data folder on a disk that is full when the window closes. A close the user makes still
// tries every store, then one box names each file that was not written under its reason (the
// full disk), each name on a line of its own; an end by a signal shows no box. Either way every
// file of the data folder keeps its bytes and no temporary is left.
TEST_F(MainLifecycleTest, CloseOntoAFullDiskNamesTheFilesNotSavedAndKeepsThem)
{
    const QByteArray Users = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<xbel version=\"1.0\">"
                             "<bookmark href=\"http://127.0.0.1/a\"><title>a</title></bookmark></xbel>\n";
    for (const bool BySignal : {false, true}) {
        SCOPED_TRACE(BySignal);
        TDataFolder D;
        TSmallDisk Disk(4096, D.Data);
        if (!Disk.Mounted())
            GTEST_SKIP() << Disk.Why().toStdString();
        ASSERT_TRUE(WriteFileBytes(D.Data + "Bookmark.xml", Users));
        {
            auto First = NewWindowWith({});
            First->show();
            ASSERT_TRUE(WaitUntil([&] { return First->StartDone(); }));
            First->Terminate();
        }
        auto Main = NewWindowWith({});
        Main->show();
        ASSERT_TRUE(WaitUntil([&] { return Main->StartDone(); }));
        // Three stores the session changes, each to be written at the close; the column headers
        // are written at every close, under a lock file of their own.
        Main->Stores().GroupsTree()->AddGroup(QStringLiteral("on a full disk"));
        Main->Stores().HistoryList()->AddVisit(
            std::make_unique<TBrowserHistoryRec>(TBrowserHistoryRec{"v", QStringLiteral("http://127.0.0.1/v")}));
        TGeneralOptions* General = Main->MainOptions()->General.get();
        General->SetBoolean(OptionIndex::General::ActivateIfGetParams,
                            !General->GetBoolean(OptionIndex::General::ActivateIfGetParams));
        const std::map<QString, TFileState> Before = FilesOf(D.Data);
        ASSERT_TRUE(Disk.Fill());
        int AskedForBookmarks = 0;
        Main->SetAskQuitWithoutSaving([&](const QString&) { return ++AskedForBookmarks, true; });
        Main->SetExecuteDialog([](TCheckMessageDialog&) { return int(mrYes); });
        TBoxesShown Shown;
        if (BySignal)
            Main->Terminate();
        else
            EXPECT_TRUE(Main->close());
        EXPECT_TRUE(Main->StartClosed());
        EXPECT_EQ(AskedForBookmarks, 0);
        if (BySignal) {
            EXPECT_TRUE(Shown.Texts.isEmpty()) << Shown.Texts.join(u'|').toStdString();
        } else {
            ASSERT_EQ(Shown.Texts.size(), 1);
            const QString Told = Shown.Texts.front();
            const QStringList Lines = Told.split(u'\n');
            EXPECT_TRUE(Told.startsWith(QStringLiteral("終了時に次のファイルを保存できませんでした。")))
                << Told.toStdString();
            const QString Why = QStringLiteral("ディスクの空き容量が足りません（%1）")
                                    .arg(QString::fromLocal8Bit(std::strerror(ENOSPC)));
            EXPECT_TRUE(Lines.contains(Why)) << Told.toStdString();
            for (const char* Name : {"Groups.xml", "History.dat", "Wendlarix.ini", "headers.dat"})
                EXPECT_TRUE(Lines.contains(D.Data + QLatin1String(Name))) << Name << "\n" << Told.toStdString();
            // Nothing is named that is not a file of the data folder, nor twice.
            for (const QString& Line : Lines.mid(Lines.indexOf(Why) + 1)) {
                if (!Line.isEmpty() && Line != Why) {
                    EXPECT_TRUE(Line.startsWith(D.Data)) << Line.toStdString();
                    EXPECT_EQ(Lines.count(Line), 1) << Line.toStdString();
                }
            }
        }
        Main.reset();
        const std::map<QString, TFileState> After = FilesOf(D.Data);
        for (const auto& [Name, State] : Before) {
            ASSERT_TRUE(After.count(Name)) << Name.toStdString();
            EXPECT_TRUE(After.at(Name) == State) << Name.toStdString();
        }
        for (const auto& [Name, State] : After)
            EXPECT_TRUE(Before.count(Name) || Name == QLatin1String(".filler")) << "new file " << Name.toStdString();
    }
}
