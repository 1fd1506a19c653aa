// The running window saves the bookmark file by itself once its bookmarks changed: a visit to a
// bookmarked address is in the file before the window closes.
#include "bookmarks/BookmarkTrees.h"
#include "support/DataFolder.h"
#include "support/MainWindowFixture.h"
#include "support/StoreTesting.h"

#include <QFileInfo>

namespace {

class MainBookmarkSaveTest : public MainWindowFixture {};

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
    auto Main = std::make_unique<TformMain>(Profile, QStringList(), nullptr, QStringLiteral("wlx-test-bmsave.appinst"));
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
