// The link bar rebuilds from the tree (an edit, a favicon that came for one of its bookmarks)
// only while none of its menus is open: a folder's menu or the bar's right-click menu stays
// under the user, and the bar follows once the menu has closed.
#include "bookmarks/BookmarkTrees.h"
#include "bookmarks/editor/BookmarkEditor.h"
#include "bookmarks/editor/BookmarkItemEditor.h"
#include "browser/address/LinkBar.h"
#include "browser/window/MainBookmarkEditor.h"
#include "support/BookmarkFiles.h"
#include "support/DataFolder.h"
#include "support/MainWindowFixture.h"
#include "support/StoreTesting.h"
#include "support/WhenShown.h"

#include <QFileDialog>

#include <QMenu>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

namespace {

class LinkBarRebuildTest : public MainWindowFixture {};

// Writes a bookmark file whose link-bar folder holds a folder "Sub" with one bookmark in it.
void WriteFolderOnTheBar(const QString& FileName)
{
    auto T = TCustomTree::New<TBookmarkMenuTree>();
    TBaseBookmarkNode* Links = T->AddNode(nullptr, amAddChildLast, ntFolder);
    Links->SetCaption(QStringLiteral("Links"));
    TBaseBookmarkNode* Sub = T->AddNode(Links, amAddChildLast, ntFolder);
    Sub->SetCaption(QStringLiteral("Sub"));
    auto* B = static_cast<TBookmarkItemNode*>(T->AddNode(Sub, amAddChildLast, ntItem));
    B->SetCaption(QStringLiteral("inside"));
    B->Href = QStringLiteral("http://127.0.0.1:1/inside");
    T->GetRootNode()->SetSpecialFolderSilently(2, static_cast<TBookmarkFolderNode*>(Links));
    T->SaveToXMLFile(FileName);
}

}  // namespace

// A file without a link-bar folder, opened from the editor: the bar shows its top level, and a
// bookmark the editor's 追加 puts there shows on the bar at once (and goes with an undo).
TEST_F(LinkBarRebuildTest, BookmarkAddedToTheRootOfAFileOpenedInTheEditorShowsAtOnce)
{
    TDataFolder D;
    WriteFolderOnTheBar(D.Data + QStringLiteral("Bookmark.xml"));
    const QString Other = D.Data + QStringLiteral("Other.xml");
    ASSERT_TRUE(WriteFileBytes(Other, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<xbel version=\"1.0\">"
                                      "<bookmark href=\"http://127.0.0.1:1/t\"><title>top</title></bookmark></xbel>\n"));
    auto Main = NewWindow();
    TformBookmarkEdit* Editor = BoundBookmarkEditor(*Main);
    ASSERT_NE(Editor, nullptr);
    TMainLinkBar* Bar = TMainLinkBar::Of(*Main);
    WhenShown<QFileDialog>([Other](QFileDialog& Dialog) {
        Dialog.selectFile(Other);
        static_cast<QDialog&>(Dialog).accept();
    });
    Editor->Action(QStringLiteral("actionBookmarkLoadFromFile"))->trigger();
    ASSERT_TRUE(WaitUntil([&] { return LinkBarCaptions(Bar) == QStringList{QStringLiteral("top")}; }))
        << LinkBarCaptions(Bar).join(u',').toStdString();
    ASSERT_TRUE(WaitUntil([&] { return Editor->Tree() && Editor->Tree() == Main->BookmarkTree(); }));

    // Nothing chosen in the tree: the new bookmark goes to the top level.
    Editor->vtBookmark->clearSelection();
    Editor->vtBookmark->setCurrentIndex(QModelIndex());
    WhenShown<TformBookmarkItemEdit>([](TformBookmarkItemEdit& Dialog) { Dialog.accept(); });
    Editor->btnBookmarkAdd->click();
    EXPECT_TRUE(WaitUntil([&] { return Bar->Buttons().size() == 2; })) << LinkBarCaptions(Bar).join(u',').toStdString();
    Editor->Action(QStringLiteral("actionBookmarkUndo"))->trigger();
    EXPECT_TRUE(WaitUntil([&] { return LinkBarCaptions(Bar) == QStringList{QStringLiteral("top")}; }))
        << LinkBarCaptions(Bar).join(u',').toStdString();
    Main->Terminate();
}

// The folder's drop-down (run by the button, in a loop of its own) and the right-click menu:
// the link-bar folder reports a change while the menu shows, as a favicon that came does. The
// menu and the button it belongs to stay; once the menu closes the bar is built again.
TEST_F(LinkBarRebuildTest, WaitsUntilItsMenuHasClosed)
{
    TDataFolder D;
    WriteFolderOnTheBar(D.Data + QStringLiteral("Bookmark.xml"));
    auto Main = NewWindow();
    Main->show();
    ASSERT_TRUE(Main->ActivateInitDone());
    TMainLinkBar* Bar = TMainLinkBar::Of(*Main);
    const struct {
        const char* Name;
        bool RightPress;
    } Cases[] = {{"folder menu", false}, {"right-click menu", true}};
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Name);
        ASSERT_EQ(Bar->Buttons().size(), 1);
        QPointer<QToolButton> Button = Bar->Buttons().front();
        QPointer<QMenu> Menu = C.RightPress ? Bar->PopupMenu() : Button->menu();
        ASSERT_FALSE(Menu.isNull());
        bool Reported = false, MenuStayed = false, ButtonStayed = false;
        QTimer Watch;
        QObject::connect(&Watch, &QTimer::timeout, &Watch, [&] {
            if (Reported || !Menu || !Menu->isVisible())
                return;
            Reported = true;
            TBookmarkRootNode* Root = Main->BookmarkTree()->GetRootNode();
            ASSERT_TRUE(Root->OnSpecialFolderModified);
            Root->OnSpecialFolderModified(Root, 2);
            // Queued behind the rebuild the report asks for.
            QTimer::singleShot(0, Main.get(), [&] {
                MenuStayed = Menu && Menu->isVisible();
                ButtonStayed = !Button.isNull();
                if (Menu)
                    Menu->hide();
            });
        });
        Watch.start(5);
        // The left press opens the folder's menu and returns once it has closed; the right
        // press pops the bar's menu up and returns at once.
        const Qt::MouseButton Press = C.RightPress ? Qt::RightButton : Qt::LeftButton;
        QTest::mousePress(Button, Press, Qt::NoModifier, Button->rect().center());
        ASSERT_TRUE(WaitUntil([&] { return Reported && (!Menu || !Menu->isVisible()); }));
        Watch.stop();
        // The release goes to the bar: the button may be gone by now.
        QTest::mouseRelease(Bar->Toolbar(), Press);
        EXPECT_TRUE(MenuStayed);
        EXPECT_TRUE(ButtonStayed);
        // Built again once the menu is gone.
        EXPECT_TRUE(WaitUntil([&] { return Button.isNull(); }));
        ASSERT_EQ(Bar->Buttons().size(), 1);
        EXPECT_EQ(Bar->Buttons().front()->text(), QStringLiteral("Sub"));
    }
    Main->Terminate();
}
