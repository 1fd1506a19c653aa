// The window's bookmark editor: docked in the side bar's bookmark page and bound to the
// bookmark file once the window is up; the add-bookmark command puts the shown page into it
// undoably; a rename in the editor reaches the file through the window's periodic save; opening
// another bookmark file from the editor or the file history binds it to that file's tree; while
// its tree has the focus the window's 編集 and 表示 menus carry the editor's items.
#include "bookmarks/BookmarkTrees.h"
#include "bookmarks/editor/BookmarkEditor.h"
#include "bookmarks/editor/BookmarkFind.h"
#include "bookmarks/editor/BookmarkItemEditor.h"
#include "browser/address/IEAddress.h"
#include "browser/address/MainAddressBar.h"
#include "browser/address/LinkBar.h"
#include "browser/commands/MainCommandSet.h"
#include "browser/frame/MainStatusBar.h"
#include "browser/frame/MainToolbars.h"
#include "browser/frame/SideBar.h"
#include "browser/window/MainBookmarkEditor.h"
#include "browser/window/MainMenus.h"
#include "browser/window/MainServiceOps.h"
#include "controls/MsgDlg.h"
#include "platform/AppException.h"
#include "support/BookmarkFiles.h"
#include "support/DataFolder.h"
#include "support/MainWindowFixture.h"
#include "support/MenuItems.h"
#include "support/SmallDisk.h"
#include "support/StoreTesting.h"
#include "support/WhenShown.h"

#include <QClipboard>
#include <QDir>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QComboBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <cerrno>
#include <cstring>
#include <sys/fsuid.h>

namespace {

class MainBookmarkEditorTest : public MainWindowFixture {
protected:
    // A window whose options name File as the bookmark file. Its clock stands until Moving is
    // set; from then on each look moves it, so the bookmark timer's save comes every few ticks.
    std::unique_ptr<TformMain> WindowOnBookmarkFile(TDataFolder& D, const QString& File)
    {
        EXPECT_TRUE(WriteFileBytes(D.Data + QStringLiteral("Wendlarix.ini"), "[Bookmark]\r\nFileName=" + File.toUtf8() + "\r\n"));
        auto Main = NewWindow();
        Main->SetClockSeconds([this] { return Moving ? (Ticks++ % 6) * 10 : 5; });
        return Main;
    }

    bool Moving = false;
    int Ticks = 0;
};

// An XBEL file with one top-level folder Folder holding the bookmark Item.
QByteArray XBEL(const char* Folder, const char* Item)
{
    return QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<xbel version=\"1.0\"><folder><title>") + Folder +
           "</title><bookmark href=\"http://127.0.0.1:1/a\"><title>" + Item + "</title></bookmark></folder></xbel>\n";
}

// The captions of the editor's top-level rows.
QStringList TopRows(TformBookmarkEdit* Editor)
{
    QStringList Rows;
    TVirtualTreeModel* M = Editor->vtBookmark->Model();
    for (int R = 0; R < M->rowCount(); ++R)
        Rows << Editor->CellText(Editor->NodeAt(M->index(R, 0)), 0);
    return Rows;
}

// Shows the window active, as a person has it, and waits until its editor is bound to the
// window's bookmark tree; null when that does not happen.
TformBookmarkEdit* ActiveWindowsEditor(TformMain& Main)
{
    Main.show();
    Main.activateWindow();
    if (!QTest::qWaitForWindowActive(&Main) || !Main.ActivateInitDone())
        return nullptr;
    TformBookmarkEdit* Editor = BookmarkEditorOf(Main);
    return Editor && WaitUntil([&] { return Editor->Tree() && Editor->Tree() == Main.BookmarkTree(); }) ? Editor : nullptr;
}

// Runs the editor's open command, the open dialog answered with FileName.
void OpenFromEditor(TformBookmarkEdit* Editor, const QString& FileName)
{
    WhenShown<QFileDialog>([FileName](QFileDialog& Dialog) {
        Dialog.selectFile(FileName);
        static_cast<QDialog&>(Dialog).accept();
    });
    Editor->Action(QStringLiteral("actionBookmarkLoadFromFile"))->trigger();
}

}  // namespace

TEST_F(MainBookmarkEditorTest, DockedBoundAddsThePageAndSavesRenames)
{
    TPageServer Server;
    Server.Page("/shown", "<html><head><title>shown page</title></head><body></body></html>");
    TDataFolder D;
    const QString File = D.Data + QStringLiteral("Bookmark.xml");
    ASSERT_TRUE(WriteFileBytes(File, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<xbel version=\"1.0\"><folder><title>F</title>"
                                     "<bookmark href=\"http://127.0.0.1:1/a\"><title>old name</title></bookmark></folder></xbel>\n"));
    auto Main = NewWindow();
    int Ticks = 0;
    Main->SetClockSeconds([&] { return (Ticks++ % 6) * 10; });
    Main->show();
    ASSERT_TRUE(Main->ActivateInitDone());
    TformBookmarkEdit* Editor = BookmarkEditorOf(*Main);
    ASSERT_NE(Editor, nullptr);
    EXPECT_EQ(Editor->parentWidget(), Main->Frame().SideBar().Page(sbpBookmark));
    ASSERT_TRUE(WaitUntil([&] { return Editor->Tree() && Editor->Tree() == Main->BookmarkTree(); }));
    TBookmarkMenuTree* T = Main->BookmarkTree();
    auto* Folder = T->GetRootNode()->Children(0);
    auto* Item = static_cast<TBookmarkItemNode*>(Folder->Children(0));
    ASSERT_EQ(Item->GetCaption(), QStringLiteral("old name"));

    TEmbeddedWB* B = Main->Pages().NewBrowser(Server.URL("/shown"));
    ASSERT_TRUE(B);
    ASSERT_TRUE(Loaded(*Main, B, QStringLiteral("shown page")));
    Main->CommandHandlers().Run(QStringLiteral("actionBrowserAddBookmark"));
    auto* Added = dynamic_cast<TBookmarkItemNode*>(T->GetRootNode()->Children(0));
    ASSERT_NE(Added, nullptr);
    EXPECT_EQ(Added->GetCaption(), QStringLiteral("shown page"));
    EXPECT_EQ(Added->Href, Server.URL("/shown"));
    Editor->Undo();
    EXPECT_EQ(T->GetRootNode()->Children(0), Folder);

    // The delete question can be switched off from its box.
    TMainServiceOps::Of(*Main).SetExecuteDialog([](TCheckMessageDialog& Dialog) {
        Dialog.SetChecked(true);
        return int(mrNo);
    });
    Editor->vtBookmark->selectionModel()->select(Editor->vtBookmark->Model()->IndexOf(Folder),
                                                 QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    Editor->DeleteSelection();
    EXPECT_EQ(T->GetRootNode()->Children(0), Folder);
    EXPECT_FALSE(Main->MainOptions()->Confirm->GetBoolean(OptionIndex::Confirm::DeleteBookmark));

    Editor->RenameBookmark(Item, QStringLiteral("new name"));
    EXPECT_TRUE(WaitUntil([&] { return BookmarkFileHolds(File, QStringLiteral("new name")) && !Editor->IsModified(); }));
    Main->Terminate();
}

// The editor's open command saves the current file first, then binds the editor to the chosen
// file's tree with an empty history; the link bar and the bookmark menu show the new file and
// the old one heads the file history. A file that cannot be read is not switched to and never
// written over; a file chosen in the history binds the editor the same way.
TEST_F(MainBookmarkEditorTest, AnotherFileOpensInTheEditorAndADamagedOneIsLeftAlone)
{
    TDataFolder D;
    const QString First = D.Data + QStringLiteral("Bookmark.xml");
    const QString Second = D.Data + QStringLiteral("Second.xml");
    const QString Damaged = D.Data + QStringLiteral("Damaged.xml");
    const QByteArray DamagedBytes = "<?xml version=\"1.0\"?>\n<xbel><folder><title>cut off";
    ASSERT_TRUE(WriteFileBytes(First, XBEL("FirstFolder", "first item")));
    ASSERT_TRUE(WriteFileBytes(Second, XBEL("SecondFolder", "second item")));
    ASSERT_TRUE(WriteFileBytes(Damaged, DamagedBytes));
    QStringList Errors;
    const TExceptionEvent Previous = SetApplicationOnException([&](const std::exception& E) { Errors << QString::fromUtf8(E.what()); });
    const auto Restore = qScopeGuard([&] { SetApplicationOnException(Previous); });
    {
        auto Main = NewWindow();
        Main->MainOptions()->Confirm->SetBoolean(OptionIndex::Confirm::ApplicationTerminate, false);
        Main->show();
        ASSERT_TRUE(Main->ActivateInitDone());
        TformBookmarkEdit* Editor = BookmarkEditorOf(*Main);
        ASSERT_NE(Editor, nullptr);
        ASSERT_TRUE(WaitUntil([&] { return Editor->Tree() && Editor->Tree() == Main->BookmarkTree(); }));
        TMainMenus* M = Main->Menus();
        auto* Item = static_cast<TBookmarkItemNode*>(Main->BookmarkTree()->GetRootNode()->Children(0)->Children(0));
        Editor->RenameBookmark(Item, QStringLiteral("renamed"));
        ASSERT_TRUE(Editor->Manager()->CanUndo());

        OpenFromEditor(Editor, Second);
        EXPECT_TRUE(Errors.isEmpty()) << Errors.join(u'\n').toStdString();
        EXPECT_TRUE(BookmarkFileHolds(First, QStringLiteral("renamed")));
        EXPECT_EQ(Main->BookmarkFileName(), Second);
        EXPECT_EQ(Main->MainOptions()->Bookmark->GetString(OptionIndex::Bookmark::FileName), Second);
        EXPECT_EQ(Editor->Tree(), Main->BookmarkTree());
        EXPECT_EQ(Editor->FileName(), Second);
        EXPECT_EQ(TopRows(Editor), QStringList{QStringLiteral("SecondFolder")});
        EXPECT_FALSE(Editor->Manager()->CanUndo());
        EXPECT_FALSE(Editor->IsModified());
        EXPECT_EQ(LinkBarCaptions(TMainLinkBar::Of(*Main)), QStringList{QStringLiteral("SecondFolder")});
        EXPECT_NE(FindItem(M->BookmarksMenu(), QStringLiteral("SecondFolder")), nullptr);
        EXPECT_EQ(FindItem(M->BookmarksMenu(), QStringLiteral("FirstFolder")), nullptr);
        EXPECT_EQ(ItemTexts(M->BookmarkFileHistoryMenu()), QStringList{QStringLiteral("&0 ") + First});

        // The damaged file is reported; the editor stays on the second file, which keeps its edits.
        Editor->AddBookmark(QStringLiteral("kept"), QStringLiteral("http://127.0.0.1:1/kept"));
        OpenFromEditor(Editor, Damaged);
        ASSERT_EQ(Errors.size(), 1);
        EXPECT_TRUE(Errors.front().contains(Damaged)) << Errors.front().toStdString();
        EXPECT_EQ(Main->BookmarkFileName(), Second);
        EXPECT_EQ(Editor->Tree(), Main->BookmarkTree());
        EXPECT_TRUE(BookmarkFileHolds(Second, QStringLiteral("kept")));
        EXPECT_EQ(ItemTexts(M->BookmarkFileHistoryMenu()), QStringList{QStringLiteral("&0 ") + First});

        // The first file again, from the history menu.
        TTBCustomItem* Choice = FindItem(M->BookmarkFileHistoryMenu(), QStringLiteral("&0 ") + First);
        ASSERT_NE(Choice, nullptr);
        Choice->trigger();
        EXPECT_EQ(Main->BookmarkFileName(), First);
        EXPECT_EQ(Editor->Tree(), Main->BookmarkTree());
        EXPECT_EQ(Editor->FileName(), First);
        EXPECT_EQ(TopRows(Editor), QStringList{QStringLiteral("FirstFolder")});
        EXPECT_FALSE(Editor->Manager()->CanUndo());
        EXPECT_EQ(LinkBarCaptions(TMainLinkBar::Of(*Main)), QStringList{QStringLiteral("FirstFolder")});
        EXPECT_EQ(ItemTexts(M->BookmarkFileHistoryMenu()), QStringList{QStringLiteral("&0 ") + Second});
        EXPECT_TRUE(Main->close());
    }
    EXPECT_EQ(ReadFileBytes(Damaged), DamagedBytes);
    EXPECT_TRUE(BookmarkFileHolds(First, QStringLiteral("renamed")));
    EXPECT_EQ(Errors.size(), 1);
}

// While the editor's tree has the focus, the window's 編集 and 表示 menus end with the editor's
// own items and their captions in the bar turn the highlight colour; leaving the tree, and the
// editor's close, take both back.
TEST_F(MainBookmarkEditorTest, TreeFocusLinksTheEditorsMenusIntoTheWindowsMenus)
{
    TDataFolder D;
    ASSERT_TRUE(WriteFileBytes(D.Data + QStringLiteral("Bookmark.xml"), XBEL("F", "item")));
    auto Main = NewWindow();
    Main->show();
    ASSERT_TRUE(Main->ActivateInitDone());
    TformBookmarkEdit* Editor = BookmarkEditorOf(*Main);
    ASSERT_NE(Editor, nullptr);
    ASSERT_TRUE(WaitUntil([&] { return Editor->Tree() == Main->BookmarkTree(); }));
    Main->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(Main.get()));

    QMenu* Edit = Main->CommandSet().MainMenu(QStringLiteral("mitemEdit"));
    QMenu* View = Main->CommandSet().MainMenu(QStringLiteral("mitemView"));
    ASSERT_TRUE(Edit && View);
    ASSERT_NE(Edit, Editor->mitemEdit);
    QWidget* EditCaption = Main->Toolbars().MainMenuBar()->widgetForAction(Edit->menuAction());
    ASSERT_NE(EditCaption, nullptr);
    const QList<QAction*> EditOwn = Edit->actions();
    const QList<QAction*> ViewOwn = View->actions();
    const QColor Plain = EditCaption->palette().color(QPalette::ButtonText);
    const QColor Highlight = QApplication::palette().color(QPalette::Highlight);
    ASSERT_NE(Plain, Highlight);
    const auto Linked = [&] {
        return Edit->actions().mid(EditOwn.size() + 1) == Editor->mitemEdit->actions() &&
               View->actions().mid(ViewOwn.size() + 1) == Editor->mitemView->actions() &&
               Edit->actions().value(EditOwn.size()) && Edit->actions().value(EditOwn.size())->isSeparator();
    };
    const auto Unlinked = [&] { return Edit->actions() == EditOwn && View->actions() == ViewOwn; };

    for (int Round = 0; Round < 2; ++Round) {
        Editor->vtBookmark->setFocus(Qt::MouseFocusReason);
        ASSERT_TRUE(WaitUntil([&] { return Editor->vtBookmark->hasFocus(); }));
        EXPECT_TRUE(Linked()) << Round;
        EXPECT_TRUE(Edit->actions().contains(Editor->Action(QStringLiteral("actionBookmarkLoadFromFile"))));
        EXPECT_EQ(EditCaption->palette().color(QPalette::ButtonText), Highlight);

        Editor->editBookmarkQuery->setFocus(Qt::MouseFocusReason);
        ASSERT_TRUE(WaitUntil([&] { return Editor->editBookmarkQuery->hasFocus(); }));
        EXPECT_TRUE(Unlinked()) << Round;
        EXPECT_EQ(EditCaption->palette().color(QPalette::ButtonText), Plain);
    }

    // The close runs the focus-loss handler and detaches both.
    Editor->vtBookmark->setFocus(Qt::MouseFocusReason);
    ASSERT_TRUE(WaitUntil([&] { return Linked(); }));
    CloseBookmarkEditorOf(*Main);
    EXPECT_EQ(BookmarkEditorOf(*Main), nullptr);
    EXPECT_TRUE(Unlinked());
    EXPECT_EQ(EditCaption->palette().color(QPalette::ButtonText), Plain);
    Main->Terminate();
}

// A bookmark file that could not be read at start is never written over, and no save reports
// success: the first save says that the session's bookmarks cannot go there and offers another
// file; the close offers it again, and the file chosen there holds them and becomes the
// bookmark file of the next start.
TEST_F(MainBookmarkEditorTest, UnreadableFileIsToldAtTheFirstSaveAndAtCloseWithAnotherFileOffered)
{
    TDataFolder D;
    const QString File = D.Data + QStringLiteral("Bookmark.xml");
    const QString Elsewhere = D.Data + QStringLiteral("Session.xml");
    const QByteArray Damaged = "<?xml version=\"1.0\"?>\n<xbel><folder><title>cut off";
    ASSERT_TRUE(WriteFileBytes(File, Damaged));
    {
        auto Main = NewWindow();
        // No periodic save in between: the saves are the test's.
        Main->SetClockSeconds([] { return 5; });
        Main->MainOptions()->Confirm->SetBoolean(OptionIndex::Confirm::ApplicationTerminate, false);
        Main->show();
        ASSERT_TRUE(Main->ActivateInitDone());
        TformBookmarkEdit* Editor = BookmarkEditorOf(*Main);
        ASSERT_NE(Editor, nullptr);
        ASSERT_TRUE(WaitUntil([&] { return Editor->Tree() && Editor->Tree() == Main->BookmarkTree(); }));
        Editor->AddBookmark(QStringLiteral("of this session"), QStringLiteral("http://127.0.0.1:1/s"));

        QString Told;
        WhenShown<QMessageBox>([&](QMessageBox& Box) {
            Told = Box.text();
            Box.button(QMessageBox::No)->click();
        });
        Editor->Action(QStringLiteral("actionBookmarkSaveToFile"))->trigger();
        EXPECT_TRUE(Told.contains(File)) << Told.toStdString();
        EXPECT_TRUE(Told.contains(QStringLiteral("別のファイルに保存しますか"))) << Told.toStdString();
        EXPECT_NE(Main->StatusBar()->StatusText(), QStringLiteral("ブックマークを保存しました"));
        EXPECT_TRUE(Editor->IsModified());
        // Told once: the next save fails quietly.
        EXPECT_FALSE(Editor->SaveBookmarks(false));
        EXPECT_EQ(ReadFileBytes(File), Damaged);

        // The close: the other file is chosen.
        WhenShown<QMessageBox>([&](QMessageBox& Box) {
            QAbstractButton* Save = nullptr;
            for (QAbstractButton* B : Box.buttons())
                if (B->text().startsWith(QStringLiteral("別のファイルに保存")))
                    Save = B;
            ASSERT_NE(Save, nullptr);
            WhenShown<QFileDialog>([&](QFileDialog& Dialog) {
                Dialog.selectFile(Elsewhere);
                static_cast<QDialog&>(Dialog).accept();
            });
            Save->click();
        });
        EXPECT_TRUE(Main->close());
    }
    EXPECT_EQ(ReadFileBytes(File), Damaged);
    EXPECT_TRUE(BookmarkFileHolds(Elsewhere, QStringLiteral("of this session")));
    auto Again = NewWindow();
    Again->show();
    ASSERT_TRUE(Again->ActivateInitDone());
    EXPECT_EQ(Again->BookmarkFileName(), Elsewhere);
    Again->Terminate();
}

// 名前を付けて保存 makes the new file the editor's and the window's: the save point is set and
// later saves write the new file, the old one keeping what it had.
TEST_F(MainBookmarkEditorTest, SaveAsMakesTheNewFileTheBookmarkFile)
{
    TDataFolder D;
    const QString Old = D.Data + QStringLiteral("Bookmark.xml");
    const QString New = D.Data + QStringLiteral("New.xml");
    ASSERT_TRUE(WriteFileBytes(Old, XBEL("F", "item")));
    const QByteArray OldBytes = ReadFileBytes(Old);
    auto Main = NewWindow();
    TformBookmarkEdit* Editor = BoundBookmarkEditor(*Main);
    ASSERT_NE(Editor, nullptr);
    Editor->AddBookmark(QStringLiteral("before"), QStringLiteral("http://127.0.0.1:1/b"));
    WhenShown<QFileDialog>([&](QFileDialog& Dialog) {
        Dialog.selectFile(New);
        static_cast<QDialog&>(Dialog).accept();
    });
    Editor->Action(QStringLiteral("actionBookmarkSaveAs"))->trigger();
    EXPECT_TRUE(BookmarkFileHolds(New, QStringLiteral("before")));
    EXPECT_FALSE(Editor->IsModified());
    EXPECT_EQ(Editor->FileName(), New);
    EXPECT_EQ(Main->BookmarkFileName(), New);
    EXPECT_EQ(Main->MainOptions()->Bookmark->GetString(OptionIndex::Bookmark::FileName), New);

    Editor->AddBookmark(QStringLiteral("after"), QStringLiteral("http://127.0.0.1:1/a"));
    ASSERT_TRUE(Editor->SaveBookmarks(false));
    EXPECT_TRUE(BookmarkFileHolds(New, QStringLiteral("after")));
    EXPECT_EQ(ReadFileBytes(Old), OldBytes);
    Main->Terminate();
}

// With the tree focused, the keys through the window's own key path run the editor's commands,
// not the window's menus, options, find or tab commands; F2 renames in place; a key only the
// window has (Alt+K) runs the window's command. Outside the editor the window's Alt+S focuses
// the search box, not the editor's query box.
TEST_F(MainBookmarkEditorTest, KeysInTheTreeRunTheEditorsCommandsAndOutsideTheWindows)
{
    TDataFolder D;
    ASSERT_TRUE(WriteFileBytes(D.Data + QStringLiteral("Bookmark.xml"), XBEL("F", "item")));
    auto Main = NewWindow();
    TformBookmarkEdit* Editor = ActiveWindowsEditor(*Main);
    ASSERT_NE(Editor, nullptr);
    TBaseBookmarkNode* Folder = static_cast<TBaseBookmarkNode*>(Main->BookmarkTree()->GetRootNode()->Children(0));
    // Two tabs: the window's own keys for them (F2 is 前のタブへ移動) are live.
    Main->Pages().OpenURLs(QStringList{QStringLiteral("about:blank#a"), QStringLiteral("about:blank#b")});
    ASSERT_EQ(Main->Pages().TabStrip()->Tabs()->Count(), 2);
    Main->Pages().ActivateBrowserTab(1);
    TEmbeddedWB* Shown = Main->Pages().ActiveBrowser();
    Main->CommandSet().UpdateStates();

    // Whatever opens is recorded and closed: the editor's dialogs, or a menu of the window.
    QStringList Opened;
    QTimer Answer;
    QObject::connect(&Answer, &QTimer::timeout, &Answer, [&] {
        if (QWidget* Popup = QApplication::activePopupWidget()) {
            Opened << QStringLiteral("menu ") + Popup->objectName();
            Popup->close();
        }
        if (auto* Item = qobject_cast<TformBookmarkItemEdit*>(QApplication::activeModalWidget())) {
            Opened << QStringLiteral("item dialog");
            Item->accept();
        } else if (auto* Find = qobject_cast<TformBookmarkFind*>(QApplication::activeModalWidget())) {
            Opened << QStringLiteral("find dialog");
            Find->reject();
        } else if (auto* Other = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
            Opened << QStringLiteral("dialog ") + Other->metaObject()->className();
            Other->reject();
        }
    });
    Answer.start(10);
    const auto KindsIn = [&](int Kind) {
        int N = 0;
        for (TBaseBookmarkNode* B = Main->BookmarkTree()->GetFirstNode(); B; B = Main->BookmarkTree()->GetNextNode(B))
            N += B->GetNodeType() == Kind;
        return N;
    };
    const struct {
        const char* Name;
        Qt::Key Key;
        Qt::KeyboardModifiers Mods;
        std::function<bool()> Done;
        const char* Opens;
    } Keys[] = {
        {"Alt+B", Qt::Key_B, Qt::AltModifier, [&] { return KindsIn(ntItem) == 2; }, "item dialog"},
        {"Alt+F", Qt::Key_F, Qt::AltModifier, [&] { return KindsIn(ntFolder) == 2; }, "item dialog"},
        {"Alt+S", Qt::Key_S, Qt::AltModifier, [&] { return KindsIn(ntSeparator) == 1; }, nullptr},
        {"Alt+O", Qt::Key_O, Qt::AltModifier,
         [&] { return Editor->Action(QStringLiteral("actionBookmarkOutline"))->isChecked(); }, nullptr},
        {"Ctrl+F", Qt::Key_F, Qt::ControlModifier, [&] { return Opened.contains(QStringLiteral("find dialog")); }, "find dialog"},
        {"F2", Qt::Key_F2, Qt::NoModifier,
         [&] { return Editor->vtBookmark->IsEditing() && Main->Pages().ActiveBrowser() == Shown; }, nullptr},
        // A key the editor does not have is the window's there too.
        {"Alt+K", Qt::Key_K, Qt::AltModifier,
         [&] { return Opened.contains(QStringLiteral("dialog TformShortCutEditor")); }, "dialog TformShortCutEditor"},
    };
    for (const auto& K : Keys) {
        SCOPED_TRACE(K.Name);
        Opened.clear();
        if (Editor->vtBookmark->IsEditing())
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        // A dialog that just closed may leave the window inactive.
        Main->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(Main.get()));
        Editor->vtBookmark->setFocus(Qt::OtherFocusReason);
        Editor->vtBookmark->setCurrentIndex(Editor->RowOf(Folder));
        ASSERT_TRUE(WaitUntil([&] { return Editor->vtBookmark->hasFocus(); }));
        QTest::keyClick(Editor->vtBookmark, K.Key, K.Mods);
        EXPECT_TRUE(WaitUntil([&] { return K.Done(); }, 5000));
        // A menu of the window opens in the same turn as the key, before the command's effect.
        EXPECT_EQ(Opened.filter(QStringLiteral("menu")), QStringList());
        if (K.Opens) {
            EXPECT_TRUE(Opened.contains(QString::fromLatin1(K.Opens))) << Opened.join(u',').toStdString();
        }
    }
    if (Editor->vtBookmark->IsEditing())
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);

    // Outside the editor Alt+S is the window's: the search box takes the focus.
    Main->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(Main.get()));
    Main->CommandHandlers().Run(QStringLiteral("actionFocusAddressBar"));
    ASSERT_TRUE(WaitUntil([&] { return QApplication::focusWidget() && !Editor->isAncestorOf(QApplication::focusWidget()); }));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_S, Qt::AltModifier);
    EXPECT_TRUE(WaitUntil([&] { return QApplication::focusWidget() == TMainAddressBar::Of(*Main)->SearchBox(); }, 5000));
    EXPECT_NE(QApplication::focusWidget(), Editor->editBookmarkQuery);
    Answer.stop();
    Main->Terminate();
}

// Another program writes the bookmark file while the editor's delete question is open, and the
// window's timer looks at the file meanwhile: the tree the question is about stays until it is
// answered, the delete is done in it, and the other program's file is then asked about (here
// read) rather than written over.
TEST_F(MainBookmarkEditorTest, FileChangedOutsideWaitsForTheOpenDeleteQuestion)
{
    TDataFolder D;
    const QString File = D.Data + QStringLiteral("Bookmark.xml");
    ASSERT_TRUE(WriteFileBytes(File, XBEL("F", "item")));
    auto Main = NewWindow();
    int Ticks = 0;
    Main->SetClockSeconds([&] { return (Ticks++ % 6) * 10; });
    TformBookmarkEdit* Editor = ActiveWindowsEditor(*Main);
    ASSERT_NE(Editor, nullptr);
    Main->MainOptions()->Confirm->SetBoolean(OptionIndex::Confirm::DeleteBookmark, true);
    TBaseBookmarkNode* Folder = static_cast<TBaseBookmarkNode*>(Main->BookmarkTree()->GetRootNode()->Children(0));
    const QByteArray Theirs = XBEL("Outside", "outside item");

    QStringList RowsWhileAsked, Asked;
    bool LookedWhileAsked = false;
    WhenShown<QMessageBox>([&](QMessageBox& Box) {
        Asked << Box.text();
        if (!WriteFileBytes(File, Theirs))
            return Box.reject();
        const int Later = Ticks + 3;
        LookedWhileAsked = WaitUntil([&] { return Ticks >= Later; }, 20000);
        RowsWhileAsked = TopRows(Editor);
        // The question about the two versions, once the delete has made this session's own.
        WhenShown<QMessageBox>([&](QMessageBox& Conflict) {
            Asked << Conflict.text();
            for (QAbstractButton* B : Conflict.buttons())
                if (B->text().startsWith(QStringLiteral("ディスクのファイルを読み込む")))
                    return B->click();
            Conflict.reject();
        });
        Box.button(QMessageBox::Yes)->click();
    });
    Editor->vtBookmark->setFocus(Qt::OtherFocusReason);
    Editor->vtBookmark->setCurrentIndex(Editor->RowOf(Folder));
    ASSERT_TRUE(WaitUntil([&] { return Editor->vtBookmark->hasFocus(); }));
    QTest::keyClick(Editor->vtBookmark, Qt::Key_Delete);
    ASSERT_FALSE(Asked.isEmpty());
    EXPECT_TRUE(Asked.first().contains(QStringLiteral("F を削除"))) << Asked.first().toStdString();
    EXPECT_TRUE(LookedWhileAsked);
    EXPECT_EQ(RowsWhileAsked, QStringList{QStringLiteral("F")});
    EXPECT_EQ(TopRows(Editor), QStringList());
    EXPECT_EQ(ReadFileBytes(File), Theirs);

    ASSERT_TRUE(WaitUntil([&] { return Asked.size() == 2 && TopRows(Editor) == QStringList{QStringLiteral("Outside")}; }, 20000))
        << Asked.join(u'|').toStdString();
    EXPECT_EQ(ReadFileBytes(File), Theirs);
    Main->Terminate();
}

// The window claims the keys its shortcut tables bind ahead of Qt's own shortcuts, but a text
// box keeps its editing keys: the address and search boxes (Esc and Ctrl+Left are the window's
// commands), the editor's query box and the row renamed in the editor's tree (Del is the
// editor's delete there). Each key edits the box and runs no command of either table.
TEST_F(MainBookmarkEditorTest, TextBoxesOfTheWindowKeepTheirEditingKeys)
{
    TDataFolder D;
    ASSERT_TRUE(WriteFileBytes(D.Data + QStringLiteral("Bookmark.xml"), XBEL("F", "item")));
    auto Main = NewWindow();
    TformBookmarkEdit* Editor = ActiveWindowsEditor(*Main);
    ASSERT_NE(Editor, nullptr);
    // An undoable change, and a row to rename.
    Editor->AddBookmark(QStringLiteral("kept"), QStringLiteral("http://127.0.0.1:1/k"));
    ASSERT_TRUE(Editor->Manager()->CanUndo());
    TBaseBookmarkNode* Kept = nullptr;
    int Nodes = 0;
    for (TBaseBookmarkNode* B = Main->BookmarkTree()->GetFirstNode(); B; B = Main->BookmarkTree()->GetNextNode(B)) {
        ++Nodes;
        if (B->GetCaption() == u"kept")
            Kept = B;
    }
    ASSERT_NE(Kept, nullptr);
    const auto Count = [&] {
        int N = 0;
        for (TBaseBookmarkNode* B = Main->BookmarkTree()->GetFirstNode(); B; B = Main->BookmarkTree()->GetNextNode(B))
            ++N;
        return N;
    };
    // Whatever the window runs for a key is counted: every command of both tables.
    QStringList Ran;
    std::vector<QAction*> Watched = Main->Actions().Actions();
    Watched.insert(Watched.end(), Editor->Actions().begin(), Editor->Actions().end());
    for (QAction* A : Watched)
        QObject::connect(A, &QAction::triggered, Main.get(), [&Ran, A] { Ran << A->objectName(); });

    TMainAddressBar* Bar = TMainAddressBar::Of(*Main);
    ASSERT_NE(Bar, nullptr);
    const auto Focused = [](QWidget* Box) -> QLineEdit* {
        Box->setFocus(Qt::OtherFocusReason);
        if (!WaitUntil([&] { return Box->hasFocus() || Box->isAncestorOf(QApplication::focusWidget()); }))
            return nullptr;
        // An editable combo box keeps the focus itself and hands the keys to its line edit.
        if (auto* Combo = qobject_cast<QComboBox*>(QApplication::focusWidget()))
            return Combo->lineEdit();
        return qobject_cast<QLineEdit*>(QApplication::focusWidget());
    };
    const struct {
        const char* Name;
        std::function<QLineEdit*()> Open;
    } Boxes[] = {
        {"address box", [&] { return Focused(Bar->AddressBox()); }},
        {"search box", [&] { return Focused(Bar->SearchBox()); }},
        {"editor's query box", [&] { return Focused(Editor->editBookmarkQuery); }},
        {"rename in the editor's tree",
         [&]() -> QLineEdit* {
             if (!Focused(Editor->vtBookmark) && !Editor->vtBookmark->hasFocus())
                 return nullptr;
             Editor->vtBookmark->setCurrentIndex(Editor->RowOf(Kept));
             QTest::keyClick(Editor->vtBookmark, Qt::Key_F2);
             if (!WaitUntil([&] { return Editor->vtBookmark->IsEditing(); }))
                 return nullptr;
             auto* Edit = qobject_cast<QLineEdit*>(QApplication::focusWidget());
             return Edit && Editor->vtBookmark->isAncestorOf(Edit) ? Edit : nullptr;
         }},
    };
    // From "abc" with the cursor at its end.
    const struct {
        Qt::Key Key;
        Qt::KeyboardModifiers Mods;
        const char* After;
    } Keys[] = {
        {Qt::Key_Home, Qt::NoModifier, "abc"},      {Qt::Key_X, Qt::NoModifier, "xabc"},
        {Qt::Key_End, Qt::NoModifier, "xabc"},      {Qt::Key_Backspace, Qt::NoModifier, "xab"},
        {Qt::Key_Left, Qt::NoModifier, "xab"},      {Qt::Key_Left, Qt::NoModifier, "xab"},
        {Qt::Key_Delete, Qt::NoModifier, "xb"},     {Qt::Key_Right, Qt::NoModifier, "xb"},
        {Qt::Key_Y, Qt::NoModifier, "xby"},         {Qt::Key_Left, Qt::ControlModifier, "xby"},
        {Qt::Key_Delete, Qt::NoModifier, "by"},     {Qt::Key_A, Qt::ControlModifier, "by"},
        {Qt::Key_C, Qt::ControlModifier, "by"},     {Qt::Key_End, Qt::NoModifier, "by"},
        {Qt::Key_V, Qt::ControlModifier, "byby"},   {Qt::Key_A, Qt::ControlModifier, "byby"},
        {Qt::Key_X, Qt::ControlModifier, ""},       {Qt::Key_Z, Qt::ControlModifier, "byby"},
    };
    for (const auto& B : Boxes) {
        SCOPED_TRACE(B.Name);
        QLineEdit* Edit = B.Open();
        ASSERT_NE(Edit, nullptr);
        Edit->setText(QStringLiteral("abc"));
        Edit->end(false);
        QApplication::clipboard()->clear();
        for (const auto& K : Keys) {
            // As a person types: to the focused widget, through the shortcut step and the
            // application's filters.
            QTest::keyClick(QApplication::focusWidget(), K.Key, K.Mods);
            EXPECT_EQ(Edit->text(), QString::fromLatin1(K.After)) << QKeySequence(K.Mods | K.Key).toString().toStdString();
        }
        EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("byby"));
        // Esc too stays with the box (it cancels the rename).
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        Edit->clear();
    }
    EXPECT_EQ(Ran, QStringList());
    EXPECT_FALSE(Editor->vtBookmark->IsEditing());
    EXPECT_EQ(Kept->GetCaption(), QStringLiteral("kept"));
    EXPECT_EQ(Count(), Nodes);
    EXPECT_TRUE(Editor->Manager()->CanUndo());
    Main->Terminate();
}

// Switching away from a bookmark file that could not be read at start (the file history, the
// editor's open command) would drop this session's bookmarks: another file is offered for them
// first, once, and the damaged file keeps its bytes.
TEST_F(MainBookmarkEditorTest, SwitchingAwayFromAnUnreadableFileOffersAnotherFileFirst)
{
    TDataFolder D;
    const QString File = D.Data + QStringLiteral("Bookmark.xml");
    const QString Other = D.Data + QStringLiteral("Other.xml");
    const QString Elsewhere = D.Data + QStringLiteral("Session.xml");
    const QByteArray Damaged = "<?xml version=\"1.0\"?>\n<xbel><folder><title>cut off";
    ASSERT_TRUE(WriteFileBytes(File, Damaged));
    ASSERT_TRUE(WriteFileBytes(Other, XBEL("O", "other's")));
    auto Main = NewWindow();
    Main->SetClockSeconds([] { return 5; });
    TformBookmarkEdit* Editor = BoundBookmarkEditor(*Main);
    ASSERT_NE(Editor, nullptr);
    Editor->AddBookmark(QStringLiteral("of this session"), QStringLiteral("http://127.0.0.1:1/s"));

    // Cancelled: the window stays with the session's bookmarks.
    QStringList Buttons;
    WhenShown<QMessageBox>([&](QMessageBox& Box) {
        for (QAbstractButton* B : Box.buttons())
            Buttons << B->text();
        ASSERT_NE(Box.escapeButton(), nullptr);
        Box.escapeButton()->click();
    });
    Main->Menus()->LoadBookmarkFile(Other);
    EXPECT_TRUE(Buttons.contains(QStringLiteral("保存せずに切り替え(&Q)"))) << Buttons.join(u',').toStdString();
    EXPECT_EQ(Main->BookmarkFileName(), File);
    EXPECT_TRUE(Editor->IsModified());

    // The editor's open command asks that one question too, once, after the open dialog: every
    // box shown is recorded and cancelled.
    QStringList Asked;
    QTimer Answer;
    QObject::connect(&Answer, &QTimer::timeout, [&] {
        if (auto* Box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget()); Box && Box->isVisible()) {
            QStringList Texts;
            for (QAbstractButton* B : Box->buttons())
                Texts << B->text();
            Asked << Texts.join(u'|');
            Box->escapeButton() ? Box->escapeButton()->click() : Box->reject();
        }
    });
    Answer.start(5);
    OpenFromEditor(Editor, Other);
    Answer.stop();
    ASSERT_EQ(Asked.size(), 1) << Asked.join(u',').toStdString();
    EXPECT_TRUE(Asked.front().contains(QStringLiteral("保存せずに切り替え(&Q)"))) << Asked.front().toStdString();
    EXPECT_EQ(Main->BookmarkFileName(), File);
    EXPECT_TRUE(Editor->IsModified());

    // The other file chosen: the session's bookmarks are there, then the switch goes on.
    WhenShown<QMessageBox>([&](QMessageBox& Box) {
        for (QAbstractButton* B : Box.buttons())
            if (B->text().startsWith(QStringLiteral("別のファイルに保存"))) {
                WhenShown<QFileDialog>([&](QFileDialog& Dialog) {
                    Dialog.selectFile(Elsewhere);
                    static_cast<QDialog&>(Dialog).accept();
                });
                B->click();
                return;
            }
    });
    Main->Menus()->LoadBookmarkFile(Other);
    EXPECT_TRUE(BookmarkFileHolds(Elsewhere, QStringLiteral("of this session")));
    EXPECT_EQ(ReadFileBytes(File), Damaged);
    EXPECT_EQ(Main->BookmarkFileName(), Other);
    ASSERT_TRUE(WaitUntil([&] { return Editor->Tree() && Editor->Tree() == Main->BookmarkTree(); }));
    EXPECT_EQ(TopRows(Editor), QStringList{QStringLiteral("O")});
    Main->Terminate();
}

// F2 and then Enter with nothing typed, in the caption and the address column, changes nothing:
// a caption "A &amp; B" (fetched titles are kept undecoded) stays, nothing is left to save,
// and the file the window wrote is byte for byte what it was after the close.
TEST_F(MainBookmarkEditorTest, InPlaceEditLeftAsItWasChangesNothing)
{
    TDataFolder D;
    const QString File = D.Data + QStringLiteral("Bookmark.xml");
    ASSERT_TRUE(WriteFileBytes(File, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<xbel version=\"1.0\">"
                                     "<bookmark href=\"http://127.0.0.1:1/?a=1&amp;amp;b=2\"><title>A &amp;amp; B</title>"
                                     "</bookmark></xbel>\n"));
    // The first session writes the file in the window's own form.
    {
        auto First = NewWindow();
        First->show();
        ASSERT_TRUE(First->ActivateInitDone());
        First->Terminate();
    }
    const QByteArray Before = ReadFileBytes(File);
    auto Main = NewWindow();
    TformBookmarkEdit* Editor = ActiveWindowsEditor(*Main);
    ASSERT_NE(Editor, nullptr);
    auto* Item = static_cast<TBookmarkItemNode*>(Main->BookmarkTree()->GetRootNode()->Children(0));
    ASSERT_EQ(Item->GetCaption(), QStringLiteral("A &amp; B"));
    for (const int Column : {0, 1}) {
        SCOPED_TRACE(Column);
        Editor->vtBookmark->setFocus(Qt::OtherFocusReason);
        Editor->vtBookmark->setCurrentIndex(Editor->RowOf(Item).siblingAtColumn(Column));
        ASSERT_TRUE(WaitUntil([&] { return Editor->vtBookmark->hasFocus(); }));
        QTest::keyClick(Editor->vtBookmark, Qt::Key_F2);
        ASSERT_TRUE(WaitUntil([&] { return Editor->vtBookmark->IsEditing(); }));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        ASSERT_TRUE(WaitUntil([&] { return !Editor->vtBookmark->IsEditing(); }));
    }
    EXPECT_EQ(Item->GetCaption(), QStringLiteral("A &amp; B"));
    EXPECT_EQ(Item->Href, QStringLiteral("http://127.0.0.1:1/?a=1&amp;b=2"));
    EXPECT_FALSE(Editor->IsModified());
    EXPECT_FALSE(Main->BookmarksUnsaved());
    Main->Terminate();
    EXPECT_EQ(ReadFileBytes(File), Before);
}

// 名前を付けて保存 with a name typed without an extension (or another one) writes an XBEL file
// with the ".xml" of the dialog's only filter, and that file is the bookmark file from then on.
TEST_F(MainBookmarkEditorTest, SaveAsWithoutTheExtensionWritesXBEL)
{
    TDataFolder D;
    ASSERT_TRUE(WriteFileBytes(D.Data + QStringLiteral("Bookmark.xml"), XBEL("F", "item")));
    auto Main = NewWindow();
    TformBookmarkEdit* Editor = BoundBookmarkEditor(*Main);
    ASSERT_NE(Editor, nullptr);
    const struct {
        const char* Typed;
        const char* Written;
    } Cases[] = {{"name", "name.xml"}, {"backup.dat", "backup.dat.xml"}, {"Upper.XML", "Upper.XML"}};
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Typed);
        Editor->AddBookmark(QString::fromLatin1(C.Typed), QStringLiteral("http://127.0.0.1:1/n"));
        WhenShown<QFileDialog>([&](QFileDialog& Dialog) {
            Dialog.selectFile(D.Data + QLatin1String(C.Typed));
            static_cast<QDialog&>(Dialog).accept();
        });
        Editor->Action(QStringLiteral("actionBookmarkSaveAs"))->trigger();
        const QString Written = D.Data + QLatin1String(C.Written);
        // The tree came from a file in UTF-8 and keeps it.
        EXPECT_TRUE(ReadFileBytes(Written).startsWith("<?xml version=\"1.0\" encoding=\"UTF-8\"")) << ReadFileBytes(Written).left(60).constData();
        EXPECT_TRUE(BookmarkFileHolds(Written, QString::fromLatin1(C.Typed)));
        EXPECT_EQ(Main->BookmarkFileName(), Written);
        if (QLatin1String(C.Typed) != QLatin1String(C.Written)) {
            EXPECT_FALSE(QFileInfo::exists(D.Data + QLatin1String(C.Typed)));
        }
    }
    Main->Terminate();
}

// A bookmark file in a folder that cannot be written: the timer's save tells in Japanese what
// was not saved and why, with the system's own reason, once for that kind of failure however
// often it tries again; and ブックマークファイルを開く still opens another file, once the user
// agrees to leave the unsaved changes. (The tests run as root, whom no mode stops: the save
// runs with the file-system identity of an ordinary user while the folder is read-only.)
TEST_F(MainBookmarkEditorTest, SaveIntoAReadOnlyFolderSaysWhyOnceAndAnotherFileStillOpens)
{
    TDataFolder D;
    // Outside the suite's own temporary folder, which only root may enter.
    QTemporaryDir Shared(QStringLiteral("/tmp/wlx-readonly-XXXXXX"));
    ASSERT_TRUE(Shared.isValid());
    const QString File = Shared.filePath(QStringLiteral("Bookmark.xml"));
    const QString Other = Shared.filePath(QStringLiteral("Other.xml"));
    ASSERT_TRUE(WriteFileBytes(File, XBEL("F", "item")));
    ASSERT_TRUE(WriteFileBytes(Other, XBEL("Other folder", "other item")));
    auto Main = WindowOnBookmarkFile(D, File);
    TformBookmarkEdit* Editor = BoundBookmarkEditor(*Main);
    ASSERT_NE(Editor, nullptr);
    ASSERT_EQ(Main->BookmarkFileName(), File);
    const QByteArray Before = ReadFileBytes(File);
    Editor->RenameBookmark(static_cast<TBaseBookmarkNode*>(Main->BookmarkTree()->GetRootNode()->Children(0)), QStringLiteral("renamed"));

    for (const QString& F : {File, Other})
        ASSERT_TRUE(QFile::setPermissions(F, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther));
    ASSERT_TRUE(QFile::setPermissions(Shared.path(), QFile::ReadOwner | QFile::ExeOwner | QFile::ReadOther | QFile::ExeOther));
    const uid_t Root = ::setfsuid(65534);
    auto Back = qScopeGuard([&] {
        ::setfsuid(Root);
        QFile::setPermissions(Shared.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    });
    Moving = true;
    const auto Boxes = [&] { return Editor->findChildren<QMessageBox*>(QStringLiteral("SaveFailureBox")); };
    ASSERT_TRUE(WaitUntil([&] { return !Boxes().isEmpty() && Boxes().front()->isVisible(); }, 20000));
    const QString Told = Boxes().front()->text();
    EXPECT_TRUE(Told.contains(QStringLiteral("ブックマークを保存できませんでした"))) << Told.toStdString();
    EXPECT_TRUE(Told.contains(QStringLiteral("書き込む権限がありません"))) << Told.toStdString();
    EXPECT_TRUE(Told.contains(QString::fromLocal8Bit(std::strerror(EACCES)))) << Told.toStdString();
    EXPECT_TRUE(Told.contains(File)) << Told.toStdString();
    EXPECT_FALSE(Told.contains(QStringLiteral("Cannot create"))) << Told.toStdString();
    EXPECT_TRUE(Main->StatusBar()->StatusText().contains(QStringLiteral("権限がありません")));
    // Told once: later slots fail the same way without another box.
    const int Later = Ticks + 15;
    ASSERT_TRUE(WaitUntil([&] { return Ticks >= Later; }, 30000));
    EXPECT_EQ(Boxes().size(), 1);
    EXPECT_TRUE(Main->BookmarksUnsaved());
    Boxes().front()->close();
    Back.dismiss();
    ::setfsuid(Root);
    QFile::setPermissions(Shared.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    EXPECT_EQ(ReadFileBytes(File), Before);
    // Still no save from here on, root or not: a folder stands where the save keeps its copy.
    ASSERT_TRUE(QDir().mkdir(File + QStringLiteral(".bak")));

    // The file cannot be written, and the user leaves the change to open another file.
    QString Asked;
    WhenShown<QMessageBox>([&](QMessageBox& Box) {
        Asked = Box.text();
        WhenShown<QFileDialog>([&](QFileDialog& Dialog) {
            Dialog.selectFile(Other);
            static_cast<QDialog&>(Dialog).accept();
        });
        Box.button(QMessageBox::Yes)->click();
    });
    Editor->Action(QStringLiteral("actionBookmarkLoadFromFile"))->trigger();
    EXPECT_TRUE(Asked.contains(QStringLiteral("保存せずに別のファイルを開きますか"))) << Asked.toStdString();
    EXPECT_EQ(Main->BookmarkFileName(), Other);
    ASSERT_TRUE(WaitUntil([&] { return Editor->Tree() == Main->BookmarkTree(); }));
    EXPECT_EQ(TopRows(Editor), QStringList{QStringLiteral("Other folder")});
    EXPECT_EQ(ReadFileBytes(File), Before);
    Main->Terminate();
}

// The bookmark file on a disk that is full: the timer's save leaves the file and its backup as
// they were and says what was not saved and why (never that it saved); once there is room
// again the next save writes the change and keeps the file it replaced as the backup.
TEST_F(MainBookmarkEditorTest, SaveOntoAFullDiskKeepsTheFileAndSaysWhyUntilThereIsRoom)
{
    TSmallDisk Disk(2048);
    if (!Disk.Mounted())
        GTEST_SKIP() << Disk.Why().toStdString();
    TDataFolder D;
    const QString File = Disk.Path() + QStringLiteral("Bookmark.xml");
    ASSERT_TRUE(WriteFileBytes(File, XBEL("F", "item")));
    ASSERT_TRUE(WriteFileBytes(File + QStringLiteral(".bak"), "an older backup\n"));
    auto Main = WindowOnBookmarkFile(D, File);
    TformBookmarkEdit* Editor = BoundBookmarkEditor(*Main);
    ASSERT_NE(Editor, nullptr);
    ASSERT_EQ(Main->BookmarkFileName(), File);
    auto* Top = static_cast<TBaseBookmarkNode*>(Main->BookmarkTree()->GetRootNode()->Children(0));
    const QByteArray Before = ReadFileBytes(File);
    Editor->RenameBookmark(Top, QStringLiteral("renamed on a full disk"));
    ASSERT_TRUE(Disk.Fill());
    Moving = true;
    const auto Boxes = [&] { return Editor->findChildren<QMessageBox*>(QStringLiteral("SaveFailureBox")); };
    ASSERT_TRUE(WaitUntil([&] { return !Boxes().isEmpty() && Boxes().front()->isVisible(); }, 30000));
    const QString Told = Boxes().front()->text();
    EXPECT_TRUE(Told.contains(QStringLiteral("ブックマークを保存できませんでした"))) << Told.toStdString();
    EXPECT_TRUE(Told.contains(QStringLiteral("ディスクの空き容量が足りません"))) << Told.toStdString();
    EXPECT_TRUE(Told.contains(QString::fromLocal8Bit(std::strerror(ENOSPC)))) << Told.toStdString();
    EXPECT_TRUE(Told.contains(File)) << Told.toStdString();
    EXPECT_TRUE(Main->StatusBar()->StatusText().contains(QStringLiteral("空き容量が足りません")))
        << Main->StatusBar()->StatusText().toStdString();
    // Later slots fail the same way: the file stays whole and nothing says it was saved.
    const int Later = Ticks + 12;
    ASSERT_TRUE(WaitUntil([&] { return Ticks >= Later; }, 30000));
    EXPECT_NE(Main->StatusBar()->StatusText(), QStringLiteral("ブックマークを保存しました"));
    EXPECT_TRUE(Main->BookmarksUnsaved());
    EXPECT_EQ(ReadFileBytes(File), Before);
    EXPECT_EQ(ReadFileBytes(File + QStringLiteral(".bak")), QByteArray("an older backup\n"));
    QStringList Names = Disk.Names();
    Names.sort();
    EXPECT_EQ(Names, (QStringList{QStringLiteral("Bookmark.xml"), QStringLiteral("Bookmark.xml.bak")}));
    // The save command asked for by the user tells it again, in the box's place.
    QPointer<QMessageBox> First = Boxes().front();
    Editor->Action(QStringLiteral("actionBookmarkSaveToFile"))->trigger();
    ASSERT_TRUE(WaitUntil([&] { return !First && Boxes().size() == 1 && Boxes().front()->isVisible(); }));
    EXPECT_TRUE(Boxes().front()->text().contains(QStringLiteral("ディスクの空き容量が足りません")));
    EXPECT_NE(Main->StatusBar()->StatusText(), QStringLiteral("ブックマークを保存しました"));
    Boxes().front()->close();

    Disk.Free();
    ASSERT_TRUE(WaitUntil([&] { return !Main->BookmarksUnsaved(); }, 30000));
    EXPECT_TRUE(BookmarkFileHolds(File, QStringLiteral("renamed on a full disk")));
    EXPECT_EQ(ReadFileBytes(File + QStringLiteral(".bak")), Before);
    Main->Terminate();
}
