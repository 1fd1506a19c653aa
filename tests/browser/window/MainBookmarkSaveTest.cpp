// The running window saves the bookmark file by itself once its bookmarks changed: a visit to a
// bookmarked address is in the file before the window closes.
#include "bookmarks/BookmarkTrees.h"
#include "bookmarks/editor/TreeOperations.h"
#include "browser/frame/MainStatusBar.h"
#include "browser/window/MainBookmarkSave.h"
#include "browser/window/MainOptionIndexes.h"
#include "controls/MsgDlg.h"
#include "support/BookmarkFiles.h"
#include "support/DataFolder.h"
#include "support/MainWindowFixture.h"
#include "support/StoreTesting.h"
#include "support/WhenShown.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QTimer>

namespace {

class MainBookmarkSaveTest : public MainWindowFixture {
protected:
    // A window over the data folder's bookmark file whose editor renamed the first bookmark
    // "renamed", unsaved; the window's clock gives no save slot until Moving is set.
    std::unique_ptr<TformMain> RenamedSession(const QString& BlockName)
    {
        Moving = false;
        Ticks = 0;
        auto Main = KeepStartQuiet(std::make_unique<TformMain>(Profile, QStringList(), nullptr, BlockName));
        Main->SetClockSeconds([this] { return Moving ? (Ticks++ % 6) * 10 : 5; });
        Editor = BoundBookmarkEditor(*Main);
        if (Editor)
            Editor->RenameBookmark(Main->BookmarkTree()->GetFirstNode(), QStringLiteral("renamed"));
        return Main;
    }
    bool Moving = false;
    int Ticks = 0;
    TformBookmarkEdit* Editor = nullptr;
};

// The visit data of the bookmark in FileName; false while the file cannot be read whole.
bool ReadVisit(const QString& FileName, TDateTime& Visited, int& Count)
{
    try {
        auto Tree = TCustomTree::New<TBookmarkMenuTree>();
        Tree->LoadFromXMLFile(FileName);
        for (TBaseBookmarkNode* N = Tree->GetFirstNode(); N; N = Tree->GetNextNode(N))
            if (N->GetNodeType() == ntItem) {
                Visited = static_cast<TBookmarkItemNode*>(N)->Visited;
                Count = static_cast<TBookmarkItemNode*>(N)->VisitCount;
                return true;
            }
    } catch (const std::exception&) {
    }
    return false;
}

QByteArray XBELWith(const QStringList& Captions)
{
    QByteArray X = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<xbel version=\"1.0\">";
    for (const QString& C : Captions)
        X += "<bookmark href=\"http://127.0.0.1:1/" + C.toUtf8() + "\"><title>" + C.toUtf8() + "</title></bookmark>";
    return X + "</xbel>\n";
}

QAbstractButton* ButtonStarting(QMessageBox& Box, const QString& Text)
{
    for (QAbstractButton* B : Box.buttons())
        if (B->text().startsWith(Text))
            return B;
    return nullptr;
}

}  // namespace

TEST_F(MainBookmarkSaveTest, VisitedBookmarkIsSavedByTheHousekeepingTimer)
{
    TPageServer Server;
    Server.Page("/marked", "<html><head><title>marked</title></head><body></body></html>");
    TDataFolder D;
    const QByteArray Users = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<xbel version=\"1.0\"><bookmark href=\"" +
                             Server.URL("/marked").toUtf8() + "\"><title>m</title></bookmark></xbel>\n";
    const QString File = D.Data + QStringLiteral("Bookmark.xml");
    ASSERT_TRUE(WriteFileBytes(File, Users));
    auto Main = KeepStartQuiet(std::make_unique<TformMain>(Profile, QStringList(), nullptr, QStringLiteral("wlx-test-bmsave.appinst")));
    // Every tick of the window's own timer falls into a new 10-second slot.
    int Ticks = 0;
    Main->SetClockSeconds([&] { return (Ticks++ % 6) * 10; });
    Main->show();
    ASSERT_TRUE(Main->ActivateInitDone());

    TEmbeddedWB* B = Main->Pages().NewBrowser(Server.URL("/marked"));
    ASSERT_TRUE(B);
    ASSERT_TRUE(Loaded(*Main, B, QStringLiteral("marked")));
    TDateTime Visited = 0;
    int Count = 0;
    EXPECT_TRUE(WaitUntil([&] { return QFileInfo::exists(File + QStringLiteral(".bak")) && ReadVisit(File, Visited, Count) && Count == 1; }));
    EXPECT_GT(Visited, 0);
    // The user's own bytes are kept beside the first save.
    EXPECT_EQ(ReadFileBytes(File + QStringLiteral(".bak")), Users);
    EXPECT_FALSE(Main->Stores().BookmarksModified());
    Main->Terminate();
}

// Another program writes the bookmark file while this session holds a rename it has not saved:
// the timer's save does not write over it, and the user is asked once, on a later turn, what
// becomes of the two versions. Each answer loses nothing the user did not choose to drop.
TEST_F(MainBookmarkSaveTest, FileChangedOutsideIsNotWrittenOverAndTheUserIsAsked)
{
    const struct {
        const char* Answer;
        bool FileHoldsMine, FileHoldsTheirs, TheirsBeside;
    } Cases[] = {
        {"このセッションの内容で上書き", true, false, true},
        {"ディスクのファイルを読み込む", false, true, false},
        {"別の名前で保存", false, true, false},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Answer);
        TDataFolder D;
        const QString File = D.Data + QStringLiteral("Bookmark.xml");
        const QString Elsewhere = D.Data + QStringLiteral("Elsewhere.xml");
        ASSERT_TRUE(WriteFileBytes(File, XBELWith({QStringLiteral("mine")})));
        auto Main = RenamedSession(QStringLiteral("wlx-test-bmconflict.appinst"));
        ASSERT_NE(Editor, nullptr);
        ASSERT_TRUE(Main->BookmarksUnsaved());

        const QByteArray Theirs = XBELWith({QStringLiteral("mine"), QStringLiteral("outside")});
        ASSERT_TRUE(WriteFileBytes(File, Theirs));
        int Asked = 0;
        bool KeptWhileAsked = false;
        WhenShown<QMessageBox>([&](QMessageBox& Box) {
            ++Asked;
            KeptWhileAsked = ReadFileBytes(File) == Theirs;
            QAbstractButton* B = ButtonStarting(Box, QString::fromUtf8(C.Answer));
            ASSERT_NE(B, nullptr);
            if (QString::fromUtf8(C.Answer).startsWith(QStringLiteral("別の名前"))) {
                WhenShown<QFileDialog>([&](QFileDialog& Dialog) {
                    Dialog.selectFile(Elsewhere);
                    static_cast<QDialog&>(Dialog).accept();
                });
            }
            B->click();
        });
        Moving = true;
        ASSERT_TRUE(WaitUntil([&] { return Asked == 1 && !Main->BookmarksUnsaved(); }, 20000));
        EXPECT_TRUE(KeptWhileAsked);
        // Asked once: more ticks pass without a second question.
        const int Later = Ticks + 3;
        ASSERT_TRUE(WaitUntil([&] { return Ticks >= Later; }, 20000));
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
        EXPECT_EQ(Asked, 1);

        EXPECT_EQ(BookmarkFileHolds(File, QStringLiteral("renamed")), C.FileHoldsMine);
        EXPECT_EQ(BookmarkFileHolds(File, QStringLiteral("outside")), C.FileHoldsTheirs);
        EXPECT_EQ(ReadFileBytes(File + QStringLiteral(".theirs")) == Theirs, C.TheirsBeside);
        if (QString::fromUtf8(C.Answer).startsWith(QStringLiteral("別の名前"))) {
            EXPECT_TRUE(BookmarkFileHolds(Elsewhere, QStringLiteral("renamed")));
            EXPECT_EQ(Main->BookmarkFileName(), Elsewhere);
        }
        if (QString::fromUtf8(C.Answer).startsWith(QStringLiteral("ディスク"))) {
            // The tree is the other program's now, and the editor's undo history ended.
            ASSERT_TRUE(WaitUntil([&] { return Editor->Tree() == Main->BookmarkTree(); }));
            EXPECT_FALSE(Editor->Manager()->CanUndo());
            EXPECT_TRUE(Main->StatusBar()->StatusText().contains(QStringLiteral("読み込み直しました"))) << Main->StatusBar()->StatusText().toStdString();
        }
        Main->Terminate();
        // The close does not write over what the user chose to keep either.
        EXPECT_EQ(BookmarkFileHolds(File, QStringLiteral("outside")), C.FileHoldsTheirs);
    }
}

// The quit comes before the bookmark file's question at the close: answered いいえ, the window
// stays and nothing of the bookmark question is asked or carried out (the other program's file
// is not written over); answered はい, the bookmark question follows and its answer is done.
// After 後で to that question the editor's 上書き保存 says what happens to the changes.
TEST_F(MainBookmarkSaveTest, TheQuitIsAskedBeforeTheBookmarkFilesQuestion)
{
    for (const bool QuitYes : {false, true}) {
        SCOPED_TRACE(QuitYes ? "quit: Yes" : "quit: No");
        TDataFolder D;
        const QString File = D.Data + QStringLiteral("Bookmark.xml");
        ASSERT_TRUE(WriteFileBytes(File, XBELWith({QStringLiteral("mine")})));
        auto Main = NewWindow();
        Main->MainOptions()->Confirm->SetBoolean(OptionIndex::Confirm::ApplicationTerminate, true);
        // No save slot of the timer comes.
        Main->SetClockSeconds([] { return 5; });
        TformBookmarkEdit* Editor = BoundBookmarkEditor(*Main);
        ASSERT_NE(Editor, nullptr);
        QStringList Asked;
        Main->SetExecuteDialog([&](TCheckMessageDialog&) {
            Asked << QStringLiteral("quit");
            return QuitYes ? mrYes : mrNo;
        });
        if (!QuitYes) {
            // A declined quit with nothing in the way still saves the bookmarks, unasked.
            Editor->RenameBookmark(Main->BookmarkTree()->GetFirstNode(), QStringLiteral("first edit"));
            EXPECT_FALSE(Main->close());
            EXPECT_TRUE(BookmarkFileHolds(File, QStringLiteral("first edit")));
            EXPECT_FALSE(Main->BookmarksUnsaved());
            Asked.clear();
        }
        Editor->RenameBookmark(Main->BookmarkTree()->GetFirstNode(), QStringLiteral("renamed"));
        const QByteArray Theirs = XBELWith({QStringLiteral("mine"), QStringLiteral("outside")});
        ASSERT_TRUE(WriteFileBytes(File, Theirs));
        // The bookmark question, answered with the button that starts with Choice; a timer of
        // this scope, so it ends with it.
        QString Choice = QStringLiteral("このセッションの内容で上書き");
        QTimer Answer;
        QObject::connect(&Answer, &QTimer::timeout, &Answer, [&] {
            auto* Box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!Box || !Box->isVisible())
                return;
            Asked << QStringLiteral("bookmarks");
            if (QAbstractButton* B = ButtonStarting(*Box, Choice))
                B->click();
            else
                Box->reject();
        });
        Answer.start(5);
        const bool Closed = Main->close();
        EXPECT_EQ(Closed, QuitYes);
        if (!QuitYes) {
            EXPECT_EQ(Asked, QStringList{QStringLiteral("quit")});
            EXPECT_EQ(ReadFileBytes(File), Theirs) << "the other program's file was written over";
            EXPECT_TRUE(Main->BookmarksUnsaved());

            // The question of the running window, left for later: the editor's 上書き保存 then
            // tells that its saves leave the file alone until the user decides.
            Asked.clear();
            Choice = QStringLiteral("後で");
            CheckBookmarkFileOnDisk(*Main);
            ASSERT_TRUE(WaitUntil([&] { return !Asked.isEmpty(); }));
            Editor->Action(QStringLiteral("actionBookmarkSaveToFile"))->trigger();
            auto* Told = Editor->findChild<QMessageBox*>(QStringLiteral("SaveFailureBox"));
            ASSERT_NE(Told, nullptr);
            EXPECT_FALSE(Told->text().contains(QStringLiteral("保存を続けて試みます"))) << Told->text().toStdString();
            EXPECT_TRUE(Told->text().contains(QStringLiteral("終了するときに、どちらを残すかをたずねます"))) << Told->text().toStdString();
            EXPECT_EQ(ReadFileBytes(File), Theirs);
            delete Told;
        } else {
            EXPECT_EQ(Asked, (QStringList{QStringLiteral("quit"), QStringLiteral("bookmarks")}));
            EXPECT_TRUE(BookmarkFileHolds(File, QStringLiteral("renamed")));
        }
        Answer.stop();
        Main->Terminate();
    }
}

// With nothing unsaved in this session, a bookmark file another program changed is read again:
// the window shows the other program's bookmarks, the editor's undo history ends with a line
// saying so, and nothing is kept beside the file: nothing of the other program was written over.
TEST_F(MainBookmarkSaveTest, FileChangedOutsideWithNothingUnsavedIsReadAgain)
{
    TDataFolder D;
    const QString File = D.Data + QStringLiteral("Bookmark.xml");
    ASSERT_TRUE(WriteFileBytes(File, XBELWith({QStringLiteral("mine")})));
    auto Main = KeepStartQuiet(std::make_unique<TformMain>(Profile, QStringList(), nullptr, QStringLiteral("wlx-test-bmreread.appinst")));
    int Ticks = 0;
    Main->SetClockSeconds([&] { return (Ticks++ % 6) * 10; });
    TformBookmarkEdit* Editor = BoundBookmarkEditor(*Main);
    ASSERT_NE(Editor, nullptr);
    // An edit saved by the timer leaves an undo history.
    Editor->RenameBookmark(Main->BookmarkTree()->GetFirstNode(), QStringLiteral("renamed"));
    ASSERT_TRUE(WaitUntil([&] { return !Main->BookmarksUnsaved() && BookmarkFileHolds(File, QStringLiteral("renamed")); }, 20000));
    ASSERT_TRUE(Editor->Manager()->CanUndo());

    const QByteArray Theirs = XBELWith({QStringLiteral("outside")});
    ASSERT_TRUE(WriteFileBytes(File, Theirs));
    ASSERT_TRUE(WaitUntil([&] {
        TBaseBookmarkNode* First = Main->BookmarkTree() ? Main->BookmarkTree()->GetFirstNode() : nullptr;
        return First && First->GetCaption() == QStringLiteral("outside");
    }, 20000));
    ASSERT_TRUE(WaitUntil([&] { return Editor->Tree() == Main->BookmarkTree(); }));
    EXPECT_FALSE(Editor->Manager()->CanUndo());
    EXPECT_TRUE(Main->StatusBar()->StatusText().contains(QStringLiteral("元に戻す履歴は消去されました")));
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    Main->Terminate();
    EXPECT_TRUE(BookmarkFileHolds(File, QStringLiteral("outside")));
    EXPECT_FALSE(QFileInfo::exists(File + QStringLiteral(".theirs")));
}

// Another program leaves the bookmark file cut short while this session holds a rename it has
// not saved. ディスクのファイルを読み込む cannot take it: the user is told why, the rename stays
// in the tree and unsaved, and the question comes again (answered 後で); the close asks once
// more, where keeping the other program's cut file is refused the same way, and this session's
// bookmarks are written over it with the cut bytes kept beside.
TEST_F(MainBookmarkSaveTest, ACutFileOnDiskIsNotTakenOverTheSessionsChanges)
{
    TDataFolder D;
    const QString File = D.Data + QStringLiteral("Bookmark.xml");
    ASSERT_TRUE(WriteFileBytes(File, XBELWith({QStringLiteral("mine"), QStringLiteral("second")})));
    auto Main = RenamedSession(QStringLiteral("wlx-test-bmcut.appinst"));
    ASSERT_NE(Editor, nullptr);
    ASSERT_TRUE(Main->BookmarksUnsaved());

    const QByteArray Cut = XBELWith({QStringLiteral("mine"), QStringLiteral("outside")}).left(90);
    ASSERT_TRUE(WriteFileBytes(File, Cut));
    // The answers in the order the boxes come; a box that is not a question is an error text.
    const QStringList Answers{QStringLiteral("ディスクのファイルを読み込む"), QString(), QStringLiteral("後で"),
                              QStringLiteral("他のプログラムの内容を残す"), QString(), QStringLiteral("このセッションの内容で上書き")};
    QStringList Texts;
    std::function<void(QMessageBox&)> Answer = [&](QMessageBox& Box) {
        const int I = int(Texts.size());
        Texts.append(Box.text());
        ASSERT_LT(I, Answers.size());
        if (I + 1 < Answers.size())
            WhenShown<QMessageBox>(Answer);
        QAbstractButton* B = Answers[I].isEmpty() ? Box.button(QMessageBox::Ok) : ButtonStarting(Box, Answers[I]);
        ASSERT_NE(B, nullptr) << I;
        B->click();
    };
    WhenShown<QMessageBox>(Answer);
    Moving = true;
    ASSERT_TRUE(WaitUntil([&] { return Texts.size() == 3; }, 20000));
    EXPECT_TRUE(Texts[1].contains(QStringLiteral("読み込めませんでした"))) << Texts[1].toStdString();
    EXPECT_EQ(Texts[2], Texts[0]);
    // Nothing was dropped, nothing written.
    EXPECT_EQ(Main->BookmarkTree()->GetFirstNode()->GetCaption(), QStringLiteral("renamed"));
    EXPECT_TRUE(Main->BookmarksUnsaved());
    EXPECT_EQ(ReadFileBytes(File), Cut);

    Main->SetExecuteDialog([](TCheckMessageDialog&) { return mrYes; });
    EXPECT_TRUE(Main->close());
    EXPECT_EQ(Texts.size(), Answers.size());
    EXPECT_TRUE(BookmarkFileHolds(File, QStringLiteral("renamed")));
    EXPECT_TRUE(BookmarkFileHolds(File, QStringLiteral("second")));
    EXPECT_EQ(ReadFileBytes(File + QStringLiteral(".theirs")), Cut);
}

// With nothing unsaved, a bookmark file another program left cut short is not taken either: the
// window keeps its tree, says so on the status line, and counts it as unsaved, so the close asks
// what becomes of it instead of leaving only the fragment for the next start.
TEST_F(MainBookmarkSaveTest, ACutFileOnDiskWithNothingUnsavedLeavesTheTreeToTheClosesQuestion)
{
    TDataFolder D;
    const QString File = D.Data + QStringLiteral("Bookmark.xml");
    ASSERT_TRUE(WriteFileBytes(File, XBELWith({QStringLiteral("mine"), QStringLiteral("second")})));
    auto Main = KeepStartQuiet(std::make_unique<TformMain>(Profile, QStringList(), nullptr, QStringLiteral("wlx-test-bmcut2.appinst")));
    int Ticks = 0;
    Main->SetClockSeconds([&] { return (Ticks++ % 6) * 10; });
    ASSERT_NE(BoundBookmarkEditor(*Main), nullptr);
    ASSERT_FALSE(Main->BookmarksUnsaved());

    const QByteArray Cut = XBELWith({QStringLiteral("mine")}).left(90);
    ASSERT_TRUE(WriteFileBytes(File, Cut));
    ASSERT_TRUE(WaitUntil([&] { return Main->StatusBar()->StatusText().contains(QStringLiteral("読み込めませんでした")); }, 20000));
    EXPECT_EQ(Main->BookmarkTree()->GetFirstNode()->GetCaption(), QStringLiteral("mine"));
    EXPECT_TRUE(Main->BookmarksUnsaved());
    EXPECT_EQ(ReadFileBytes(File), Cut);

    int Asked = 0;
    WhenShown<QMessageBox>([&](QMessageBox& Box) {
        ++Asked;
        ButtonStarting(Box, QStringLiteral("このセッションの内容で上書き"))->click();
    });
    Main->SetExecuteDialog([](TCheckMessageDialog&) { return mrYes; });
    EXPECT_TRUE(Main->close());
    EXPECT_EQ(Asked, 1);
    EXPECT_TRUE(BookmarkFileHolds(File, QStringLiteral("second")));
    EXPECT_EQ(ReadFileBytes(File + QStringLiteral(".theirs")), Cut);
}
