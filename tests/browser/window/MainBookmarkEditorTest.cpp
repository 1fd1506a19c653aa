// The window's bookmark editor: docked in the side bar's bookmark page and bound to the
// bookmark file once the window is up; the add-bookmark command puts the shown page into it
// undoably; a rename in the editor reaches the file through the window's periodic save.
#include "bookmarks/BookmarkTrees.h"
#include "bookmarks/editor/BookmarkEditor.h"
#include "browser/frame/SideBar.h"
#include "browser/window/MainBookmarkEditor.h"
#include "browser/window/MainServiceOps.h"
#include "controls/MsgDlg.h"
#include "support/DataFolder.h"
#include "support/MainWindowFixture.h"
#include "support/StoreTesting.h"

namespace {

class MainBookmarkEditorTest : public MainWindowFixture {};

// Whether the bookmark file, read whole, holds a bookmark captioned Caption.
bool FileHolds(const QString& FileName, const QString& Caption)
{
    try {
        auto Tree = TCustomTree::New<TBookmarkMenuTree>();
        Tree->LoadFromXMLFile(FileName);
        for (TBaseBookmarkNode* N = Tree->GetFirstNode(); N; N = Tree->GetNextNode(N))
            if (N->GetCaption() == Caption)
                return true;
    } catch (const std::exception&) {
    }
    return false;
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
    EXPECT_TRUE(WaitUntil([&] { return FileHolds(File, QStringLiteral("new name")) && !Editor->IsModified(); }));
    Main->Terminate();
}
